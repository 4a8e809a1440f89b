// Helpers shared by the parameter tests: an owning parameter list and the
// single value text of a parameter.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "KorUtlParameter.h"

// Owns the parameters of a list (a KorArray<KorUtlParameter*> owns nothing).
class KorUtlOwnedParameters {
 public:
  KorUtlOwnedParameters() = default;
  KorUtlOwnedParameters(const KorUtlOwnedParameters&) = delete;
  KorUtlOwnedParameters& operator=(const KorUtlOwnedParameters&) = delete;
  ~KorUtlOwnedParameters() { clear(); }

  KorArray<KorUtlParameter*>& list() { return list_; }
  // Takes the parameters that `list` holds now (after a conversion filled it).
  void adopt() {
    for (KorUtlParameter* p : list_) owned_.emplace_back(p);
  }
  KorUtlParameter* add(KorUtlParameter* p) {
    owned_.emplace_back(p);
    list_.append(p);
    return p;
  }
  void clear() {
    list_.set_size(0);
    owned_.clear();
  }

 private:
  KorArray<KorUtlParameter*> list_;
  std::vector<std::unique_ptr<KorUtlParameter>> owned_;
};

// The value text of a parameter (its one string from get_value_string).
// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
inline std::string korutl_value_text(const KorUtlParameter& p) {
  KorArray<KorString> out;
  p.get_value_string(out);
  return out.size() == 1 ? out[0].str() : std::string("<") + std::to_string(out.size()) + " strings>";
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Puts a locale with a decimal comma (de_DE.UTF-8) in force for the whole
// process while alive, and then restores the locale and LOCPATH that were in
// force before. It takes the installed locale, else the one the build
// generated (BLIXUTL_LOCALE_DIR), else generates one with localedef into a
// temporary folder; active() is false only when all three fail.
class KorUtlCommaLocale {
 public:
  KorUtlCommaLocale();
  ~KorUtlCommaLocale();
  KorUtlCommaLocale(const KorUtlCommaLocale&) = delete;
  KorUtlCommaLocale& operator=(const KorUtlCommaLocale&) = delete;

  bool active() const { return active_; }
  // The numeric locale's name right now.
  static std::string numeric_name();

 private:
  bool try_folder(const std::string& folder);

  std::string saved_locale_;
  bool had_locpath_ = false;
  std::string saved_locpath_;
  std::string temporary_;
  bool active_ = false;
};
