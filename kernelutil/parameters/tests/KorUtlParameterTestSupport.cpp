// Helpers shared by the parameter tests: the decimal-comma locale.
#include "KorUtlParameterTestSupport.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
// Switches the process to a decimal-comma locale on construction and undoes it on destruction.
// Each candidate counts only if formatted output really shows a comma. Locale and environment are
// process-wide, so nested instances must end in reverse order, and other threads must not use
// either meanwhile.
constexpr const char* kCommaLocale = "de_DE.UTF-8";

bool comma_is_in_force() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 1.5);
  return std::string(text) == "1,5";
}
}  // namespace

KorUtlCommaLocale::KorUtlCommaLocale() {
  // Copied into a string because later setlocale calls may overwrite the returned buffer.
  saved_locale_ = std::setlocale(LC_ALL, nullptr);
  if (const char* locpath = std::getenv("LOCPATH")) {
    had_locpath_ = true;
    saved_locpath_ = locpath;
  }
  if (std::setlocale(LC_ALL, kCommaLocale) && comma_is_in_force()) {
    active_ = true;
    return;
  }
#ifdef BLIXUTL_LOCALE_DIR
  if (try_folder(BLIXUTL_LOCALE_DIR)) return;
#endif
  namespace fs = std::filesystem;
  std::error_code ec;
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path folder = fs::temp_directory_path(ec) / ("korutl_locale_" + std::to_string(::getpid()));
  fs::create_directories(folder, ec);
  if (ec) return;
  // Recorded before localedef runs, so the destructor removes the folder even if generation fails.
  temporary_ = folder.string();
  const std::string command = "localedef -i de_DE -f UTF-8 '" + (folder / kCommaLocale).string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) == 0) try_folder(temporary_);
}

bool KorUtlCommaLocale::try_folder(const std::string& folder) {
  setenv("LOCPATH", folder.c_str(), 1);
  active_ = std::setlocale(LC_ALL, kCommaLocale) != nullptr && comma_is_in_force();
  return active_;
}

KorUtlCommaLocale::~KorUtlCommaLocale() {
  std::setlocale(LC_ALL, saved_locale_.c_str());
  if (had_locpath_) {
    setenv("LOCPATH", saved_locpath_.c_str(), 1);
  } else {
    // An unset LOCPATH differs from an empty one, hence the flag.
    unsetenv("LOCPATH");
  }
  if (!temporary_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(temporary_, ec);
  }
}

std::string KorUtlCommaLocale::numeric_name() {
  const char* name = std::setlocale(LC_NUMERIC, nullptr);
  return name ? name : "";
}
