// The knowledge-parameter services interface and its creator.
#include "BLXICkeParmServices.h"

#include "DRXComponentRuntime.h"

// Defines the services interface and creates its component through the runtime, handing the caller
// either an owning handle or an empty one with a failure code.
#define DRX_GUID(name, text) BLX_PRODUCT_SERVICES_API DRX_GUID_DEFINE(name, text)
#include "BLXCkeParmServicesIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXICkeParmServices, DRXBaseUnknown)

HRESULT BLXCreateCkeParmServices(BLXICkeParmServices_var& services) {
  services = NULL_var;
  void* pointer = nullptr;
  const HRESULT hr =
      DRXCreateInstance(CLSID_BLXFactoryAccessCkeParmServicesComponent, nullptr, 0, IID_BLXICkeParmServices, &pointer);
  if (FAILED(hr)) {
    // A pointer delivered despite the failure carries a reference that would otherwise leak.
    if (pointer) static_cast<BLXICkeParmServices*>(pointer)->Release();
    return hr;
  }
  // The handle takes over the creation reference.
  services = DRXAdopt(static_cast<BLXICkeParmServices*>(pointer));
  // Success without an object is reported as E_FAIL.
  return services ? hr : E_FAIL;
}
