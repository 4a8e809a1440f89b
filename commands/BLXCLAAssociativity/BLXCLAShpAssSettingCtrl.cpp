// The associativity setting controller and its two extensions.
#include "BLXCLAShpAssSettingCtrl.h"

#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXIniSetting.h"
#include "DRXSettingRepository.h"

// Serves the associativity settings and the management of their repository through one shared
// controller object. BLXCLAShpAssGetSettingInterface takes the controller from the registry
// assController, or has MakeAssController build one and stores it there, and then queries it for
// the wanted interface. The dictionary entries connect each interface to a creator function that
// makes the matching extension. Both extensions name the same repository, so management acts on
// the values written through the settings interface.
#define DRX_GUID(name, text) BLX_CLA_ASSOCIATIVITY_API DRX_GUID_DEFINE(name, text)
#include "BLXCLAAssociativityIdentifiers.def"
#undef DRX_GUID

namespace {
constexpr const char* kAssRepository = "BLXCLAShpAss";
constexpr int kAssChecked = 0x40000;
constexpr int kAssUnchecked = 0x80000;
}  // namespace

DRX_IMPLEMENT_INTERFACE(BLXICLAShpAssSettingAtt, DRXBaseUnknown)

// The component whose late type carries the two extensions; it holds no data.
class BLXCLAShpAssSettingCtrl : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(BLXCLAShpAssSettingCtrl)
};
DRX_IMPLEMENT_CLASS(BLXCLAShpAssSettingCtrl, DRXBaseUnknown)

class BLXECLAShpAssSettingAtt : public DRXExtension<BLXICLAShpAssSettingAtt> {
 public:
  // The repository pointer is borrowed from the host; if it is null, reading and writing both
  // return E_FAIL.
  explicit BLXECLAShpAssSettingAtt(DRXBaseUnknown* extended)
      : DRXExtension<BLXICLAShpAssSettingAtt>(extended),
        repository_(DRXSettingRepository::GetRepository(kAssRepository, 0, 1, nullptr)) {}
  ~BLXECLAShpAssSettingAtt() override { repository_ = nullptr; }

  HRESULT InitSetting() override { return S_OK; }

  HRESULT GetSettingState(const DRXString& key, int& state) override {
    if (!repository_) return E_FAIL;
    // The preset is the value a missing key reads as.
    DRXString text("1");
    // The repository reports success as 1, not as S_OK, so its result cannot go through SUCCEEDED.
    if (repository_->ReadSetting(key.c_str(), text) != 1) return E_FAIL;
    state = text == "1" ? kAssChecked : kAssUnchecked;
    return S_OK;
  }

  HRESULT SetSettingState(const DRXString& key, const int& state) override {
    if (!repository_) return E_FAIL;
    // Any third state is stored as "0" and therefore reads back as 0x80000.
    const DRXString text(state == kAssChecked ? "1" : "0");
    return repository_->WriteSetting(key.c_str(), text, 0) == 1 ? S_OK : E_FAIL;
  }

 private:
  DRXSettingRepository* repository_;  // the host's; not owned
};

class BLXECLAShpAssSettingManagment : public DRXEIniSettingManagment {
 public:
  explicit BLXECLAShpAssSettingManagment(DRXBaseUnknown* extended)
      : DRXEIniSettingManagment(extended, kAssRepository) {}
};

namespace {

// Changed only by BLXCLAShpAssResetControllerForTests; at None every creation step runs normally.
BLXCLAShpAssControllerFailure assFailure = BLXCLAShpAssControllerFailure::None;

DRXBaseUnknown* CreateAssSettingAtt(DRXBaseUnknown* extended) {
  // A null extension makes the query in MakeAssController come back empty, which ends there as
  // E_FAIL.
  if (assFailure == BLXCLAShpAssControllerFailure::SettingAtt) return nullptr;
  return extended ? DRXNew<BLXECLAShpAssSettingAtt>(extended) : nullptr;
}
DRXBaseUnknown* CreateAssSettingManagment(DRXBaseUnknown* extended) {
  if (assFailure == BLXCLAShpAssControllerFailure::Management) return nullptr;
  return extended ? DRXNew<BLXECLAShpAssSettingManagment>(extended) : nullptr;
}

}  // namespace

DRXFillDictionary(BLXCLAShpAssSettingCtrl, BLXICLAShpAssSettingAtt, CreateAssSettingAtt)
    DRXFillDictionary(BLXCLAShpAssSettingCtrl, DRXIIniSettingManagment, CreateAssSettingManagment)

        namespace {
  // The library's registry of its controller, from load to unload.
  DRXIniCleanerSettingCtrl assController;

  // A new controller, initialised and committed (one reference), or null with `hr` saying why.
  DRXBaseUnknown* MakeAssController(HRESULT & hr) {
    auto* controller =
        assFailure == BLXCLAShpAssControllerFailure::Allocation ? nullptr : DRXNew<BLXCLAShpAssSettingCtrl>();
    if (!controller) {
      hr = E_OUTOFMEMORY;
      return nullptr;
    }
    BLXICLAShpAssSettingAtt* att = nullptr;
    hr = controller->QueryInterface(IID_BLXICLAShpAssSettingAtt, reinterpret_cast<void**>(&att));
    // A success code with a null pointer counts as failure too.
    if (SUCCEEDED(hr) && att) {
      hr = att->InitSetting();
      att->Release();
    } else {
      hr = E_FAIL;
    }
    if (SUCCEEDED(hr)) {
      DRXIIniSettingManagment* management = nullptr;
      hr = controller->QueryInterface(IID_DRXIIniSettingManagment, reinterpret_cast<void**>(&management));
      if (SUCCEEDED(hr) && management) {
        // The commit's result does not enter hr, so it has no say in whether the controller is
        // kept.
        management->Commit();
        management->Release();
      } else {
        hr = E_FAIL;
      }
    }
    if (FAILED(hr)) {
      // The interface references were released above, so this gives up the creation reference of
      // the half-made controller.
      controller->Release();
      return nullptr;
    }
    return controller;
  }

}  // namespace

HRESULT BLXCLAShpAssGetSettingInterface(const IID& iid, void** out) {
  // The out-pointer is cleared before anything can fail; the page and editor constructors ignore
  // the result and rely on finding null.
  if (!out) return E_FAIL;
  *out = nullptr;
  DRXBaseUnknown* controller = assController.GetController();
  if (!controller) {
    HRESULT hr = S_OK;
    controller = MakeAssController(hr);
    if (!controller) return hr;
    assController.SetController(controller);  // the registry takes over the creation reference
  }
  // The caller must release the interface it receives; the registry's own reference keeps the
  // controller for later calls.
  return controller->QueryInterface(iid, out);
}

void BLXCLAShpAssResetControllerForTests(BLXCLAShpAssControllerFailure failure) {
  // Dropping the controller forces the next request through MakeAssController, where the chosen
  // failure takes effect.
  assController.Clear();
  assFailure = failure;
}
