// The knowledge-parameter services component module: serves
// CLSID_BLXFactoryAccessCkeParmServicesComponent, whose object
// (BLXECkeParmServices) answers BLXICkeParmServices through a tie object that
// the module registers in the dictionary when it is loaded.
#include "BLXAssertion.h"
#include "BLXCkeParmAttributeServices.h"
#include "BLXICkeParmServices.h"
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"

namespace {
constexpr const char* kSource = "BLXECkeParmServices";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUnknownKind = 85;
}  // namespace

// The component: no state; the tie forwards GetValueAsText here.
class BLXECkeParmServices : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(BLXECkeParmServices)
 public:
  // The value as the volatile knowledge parameter of the kind displays it;
  // empty without a volatile factory or when no parameter can be made. An
  // unknown kind is formatted as a length.
  DRXUnicodeString GetValueAsText(int kind, double value) {
    DRXUnicodeString result;
    DRXCkeParmFactory* factory = DRXGetVolatileParmFactory();
    if (!factory) return result;
    static const char* const kNames[] = {"Length_Parm", "Angle_Parm", "Real_Parm", "Area_Parm"};
    const char* name = "";
    if (kind >= 0 && kind <= 3) {
      name = kNames[kind];
    } else {
      BLXSoftAssertion(kSource, kAtUnknownKind);
      kind = BLX_ParmLength;
    }
    DRXCkeParm_var parameter = DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(factory, name, value, kind, 0, nullptr));
    if (parameter) result = DRXUnicodeString(parameter->GetValueText());
    return result;
  }
};
DRX_IMPLEMENT_CLASS(BLXECkeParmServices, DRXBaseUnknown)

class BLXECkeParmServicesTie : public DRXExtension<BLXICkeParmServices> {
 public:
  using DRXExtension<BLXICkeParmServices>::DRXExtension;
  DRXUnicodeString GetValueAsText(int kind, double value) override {
    return static_cast<BLXECkeParmServices*>(GetExtendedObject())->GetValueAsText(kind, value);
  }
};

static DRXBaseUnknown* CreateTIEBLXICkeParmServicesBLXECkeParmServices(DRXBaseUnknown* object) {
  return DRXNew<BLXECkeParmServicesTie>(object);
}
DRXFillDictionary(BLXECkeParmServices, BLXICkeParmServices, CreateTIEBLXICkeParmServicesBLXECkeParmServices)

    extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<BLXECkeParmServices>>(
      clsid, CLSID_BLXFactoryAccessCkeParmServicesComponent, iid, out);
}
