// The inspection framework: BLXIBaseInspection (the geometry factory of an
// inspection component), BLXBaseInspection (the base every component derives
// from) and the inspection factory BLXCreateBaseInspection, which makes the
// component serving an inspection interface through the host's component
// runtime.
//
// Choices callers rely on:
// - The factory knows the nine inspection interfaces and the function
//   evaluation (BLXIInspectionFunctionsInspection), and the class identifier
//   serving each (BLXInspectionClassFor). An interface it does not know gives
//   E_NOINTERFACE; a component that cannot be made gives the runtime's code
//   (E_NOTIMPL while no module serves the class); the handle is then null.
// - GetFactory answers S_OK with the factory, E_FAIL (and a null handle) while
//   none was given.
#pragma once

#include "BLXBody.h"
#include "BLXInspectExport.h"
#include "DRXBaseUnknown.h"
#include "DRXGuid.h"

#define DRX_GUID(name, text) BLX_INSPECT_API DRX_GUID_DECLARE(name, text)
#include "BLXInspectionIdentifiers.def"
#undef DRX_GUID

class BLX_INSPECT_API BLXIBaseInspection : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIBaseInspection)
 public:
  virtual void SetFactory(DRXGeoFactory_var& factory) = 0;
  virtual HRESULT GetFactory(DRXGeoFactory_var& factory) = 0;
};
DRX_DECLARE_HANDLE(BLXIBaseInspection)

// The base of every inspection component: keeps the geometry factory.
class BLX_INSPECT_API BLXBaseInspection : public BLXIBaseInspection {
  DRX_DECLARE_CLASS(BLXBaseInspection)
 public:
  void SetFactory(DRXGeoFactory_var& factory) override { factory_ = factory; }
  HRESULT GetFactory(DRXGeoFactory_var& factory) override;

 private:
  DRXGeoFactory_var factory_;
};

// The class identifier serving an inspection interface, or null.
BLX_INSPECT_API const CLSID* BLXInspectionClassFor(const IID& inspection);

// Makes the component serving `inspection` and gives it the geometry factory.
BLX_INSPECT_API HRESULT BLXCreateBaseInspection(const IID& inspection, BLXIBaseInspection_var& out,
                                                DRXGeoFactory_var& factory);
BLX_INSPECT_API HRESULT BLXCreateBaseInspectionWithoutGeoFactory(const IID& inspection, BLXIBaseInspection_var& out);
