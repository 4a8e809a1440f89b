// KorDecimalCommaLocale: for the life of the object the process's numeric
// locale is one whose decimal mark is a comma (de_DE.UTF-8), so that a test
// shows a number reader that follows the locale. When the locale is not
// installed it is built from the system's locale sources (localedef, package
// locales) into a folder of its own and found through LOCPATH; active() is
// false, and why() says so, only when neither works. The previous numeric
// locale and LOCPATH are restored on destruction. Not for tests that run
// threads: the locale belongs to the whole process.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

class KorDecimalCommaLocale {
 public:
  KorDecimalCommaLocale() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = current ? current : "C";
    if (const char* path = std::getenv("LOCPATH")) saved_path_ = path, had_path_ = true;
    if (Enter()) return;
    char folder[] = "/tmp/kor-locale-XXXXXX";
    if (!mkdtemp(folder)) {
      why_ = "no decimal-comma locale: de_DE.UTF-8 is not installed and no folder could be made to build it";
      return;
    }
    folder_ = folder;
    const std::string build = "localedef -i de_DE -f UTF-8 '" + folder_ + "/de_DE.UTF-8' >/dev/null 2>&1";
    const int status = std::system(build.c_str());
    setenv("LOCPATH", folder_.c_str(), 1);
    if (!Enter())
      why_ = "no decimal-comma locale: de_DE.UTF-8 is not installed and localedef could not build it (status " +
             std::to_string(status) + "; install the package locales)";
  }
  ~KorDecimalCommaLocale() {
    std::setlocale(LC_NUMERIC, saved_.c_str());
    if (had_path_)
      setenv("LOCPATH", saved_path_.c_str(), 1);
    else
      unsetenv("LOCPATH");
    if (!folder_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  KorDecimalCommaLocale(const KorDecimalCommaLocale&) = delete;
  KorDecimalCommaLocale& operator=(const KorDecimalCommaLocale&) = delete;

  bool active() const { return active_; }
  const std::string& why() const { return why_; }

 private:
  bool Enter() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') return active_ = true;
    }
    std::setlocale(LC_NUMERIC, saved_.c_str());
    return false;
  }

  std::string saved_;
  std::string saved_path_;
  bool had_path_ = false;
  std::string folder_;
  bool active_ = false;
  std::string why_;
};
