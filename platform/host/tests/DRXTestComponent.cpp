// A component module for the host runtime's tests: serves CLSID_DRXTestComponent,
// whose object answers DRXITestGreeter itself and DRXITestCounter through a tie
// object registered in the dictionary when the module is loaded.
#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"
#include "DRXTestComponentItf.h"

namespace {
int g_live = 0;
}

class DRXTestComponentImpl : public DRXITestGreeter {
  DRX_DECLARE_CLASS(DRXTestComponentImpl)
 public:
  DRXTestComponentImpl() { ++g_live; }
  ~DRXTestComponentImpl() override { --g_live; }

  DRXString Greet(const DRXString& name) override { return "Hello, " + name; }
  int LiveInstances() override { return g_live; }

  int count = 0;
};
DRX_IMPLEMENT_CLASS(DRXTestComponentImpl, DRXITestGreeter)

class DRXTestComponentCounterTie : public DRXExtension<DRXITestCounter> {
 public:
  using DRXExtension<DRXITestCounter>::DRXExtension;
  int Increment() override { return ++Impl().count; }
  int Value() override { return Impl().count; }

 private:
  DRXTestComponentImpl& Impl() { return *static_cast<DRXTestComponentImpl*>(GetExtendedObject()); }
};

static DRXBaseUnknown* CreateTIEDRXITestCounterDRXTestComponentImpl(DRXBaseUnknown* object) {
  return DRXNew<DRXTestComponentCounterTie>(object);
}
DRXFillDictionary(DRXTestComponentImpl, DRXITestCounter, CreateTIEDRXITestCounterDRXTestComponentImpl)

    using DRXTestComponentClassFactory = DRXClassFactoryOf<DRXTestComponentImpl>;

extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXTestComponentClassFactory>(clsid, CLSID_DRXTestComponent, iid, out);
}
