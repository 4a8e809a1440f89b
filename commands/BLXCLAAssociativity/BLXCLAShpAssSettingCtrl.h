// The associativity settings: the settings interface of the repository
// "BLXCLAShpAss" ("Local" and one key per associative command, each "1" or
// "0"), and the process-wide setting controller that serves it together with
// the repository's management.
#pragma once

#include "BLXCLAAssociativityExport.h"
#include "DRXBaseUnknown.h"
#include "DRXString.h"

#define DRX_GUID(name, text) BLX_CLA_ASSOCIATIVITY_API DRX_GUID_DECLARE(name, text)
#include "BLXCLAAssociativityIdentifiers.def"
#undef DRX_GUID

class BLX_CLA_ASSOCIATIVITY_API BLXICLAShpAssSettingAtt : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICLAShpAssSettingAtt)
 public:
  virtual HRESULT InitSetting() = 0;
  // Reads `key` (a missing key reads "1"): 0 with 0x40000 for "1" and 0x80000
  // for any other text, or E_FAIL with `state` unchanged.
  virtual HRESULT GetSettingState(const DRXString& key, int& state) = 0;
  // Writes "1" for 0x40000 and "0" for any other state (not saved): 0, or E_FAIL.
  virtual HRESULT SetSettingState(const DRXString& key, const int& state) = 0;
};
DRX_DECLARE_HANDLE(BLXICLAShpAssSettingAtt)

// An interface of the process-wide controller (created on first use and kept
// in the library's registry): the controller's QueryInterface, E_FAIL for a
// null out-pointer or when no controller can be made, E_OUTOFMEMORY when its
// allocation fails.
BLX_CLA_ASSOCIATIVITY_API HRESULT BLXCLAShpAssGetSettingInterface(const IID& iid, void** out);

// Test support: the controller is dropped and made anew at the next use; the
// creation step named fails while set.
enum class BLXCLAShpAssControllerFailure { None, Allocation, SettingAtt, Management };
BLX_CLA_ASSOCIATIVITY_API void BLXCLAShpAssResetControllerForTests(
    BLXCLAShpAssControllerFailure failure = BLXCLAShpAssControllerFailure::None);
