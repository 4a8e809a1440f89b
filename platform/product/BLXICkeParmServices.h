// BLXICkeParmServices: the knowledge-parameter services component, which turns
// a value into the text the host's knowledge parameter of that kind displays,
// and its creator BLXCreateCkeParmServices.
#pragma once

#include "BLXProductServicesExport.h"
#include "DRXBaseUnknown.h"
#include "DRXUnicodeString.h"

#define DRX_GUID(name, text) BLX_PRODUCT_SERVICES_API DRX_GUID_DECLARE(name, text)
#include "BLXCkeParmServicesIdentifiers.def"
#undef DRX_GUID

class BLX_PRODUCT_SERVICES_API BLXICkeParmServices : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXICkeParmServices)
 public:
  // Kinds of value.
  enum ValueKind : int { Length = 0, Angle = 1, Real = 2, Area = 3 };
  // The value (in the host's internal units) as the knowledge parameter of
  // that kind displays it; empty when it cannot be made.
  virtual DRXUnicodeString GetValueAsText(int kind, double value) = 0;
};
DRX_DECLARE_HANDLE(BLXICkeParmServices)

// Creates the services component through the host's component runtime
// (CLSID_BLXFactoryAccessCkeParmServicesComponent). On failure the handle is null and the host's
// code is returned (E_NOTIMPL while no module serves the class).
BLX_PRODUCT_SERVICES_API HRESULT BLXCreateCkeParmServices(BLXICkeParmServices_var& services);
