// Scoped state of the exchange-options tests: an empty repository, a fresh
// controller, the extension switch as the test sets it; all put back at the end.
#pragma once

#include <string>

#include "BLXExtIOOptions.h"
#include "DRXEnvironment.h"
#include "DRXSettingRepository.h"

class ScopedExtIOState {
 public:
  explicit ScopedExtIOState(bool extensions = false) {
    const char* old = DRXGetEnv(kSwitch);
    hadSwitch_ = old != nullptr;
    if (hadSwitch_) oldSwitch_ = old;
    SetExtensions(extensions);
    DRXSettingRepository::ResetAllForTests();
    BLXExtIOResetControllerForTests();
  }
  ~ScopedExtIOState() {
    DRXPutEnv(hadSwitch_ ? (std::string(kSwitch) + "=" + oldSwitch_).c_str() : (std::string(kSwitch) + "=").c_str());
    BLXExtIOResetControllerForTests();
    DRXSettingRepository::ResetAllForTests();
  }
  static void SetExtensions(bool on) {
    DRXPutEnv(on ? (std::string(kSwitch) + "=1").c_str() : (std::string(kSwitch) + "=").c_str());
  }
  static DRXSettingRepository* Repository() { return DRXSettingRepository::GetRepository("BLXExtIOOptions"); }
  static void Store(const char* key, int value) { Repository()->WriteSetting(key, &value, 1); }
  static int Stored(const char* key, int fallback = -99) {
    int v = fallback;
    Repository()->ReadSetting(key, &v, 1);
    return v;
  }

 private:
  static constexpr const char* kSwitch = "WKTR19HF8BLIXDBExtensions";
  bool hadSwitch_ = false;
  std::string oldSwitch_;
};
