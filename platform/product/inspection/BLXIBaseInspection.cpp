// The inspection factory and the base of the inspection components.
#include "BLXIBaseInspection.h"

#include "DRXComponentRuntime.h"

// Defines the inspection identifiers and creates components from them. An interface identifier is
// looked up in a fixed table, the class found is instantiated through the component runtime as
// BLXIBaseInspection, and the geometry factory is set on the result.
// BLXCreateBaseInspectionWithoutGeoFactory skips that last step.
#define DRX_GUID(name, text) BLX_INSPECT_API DRX_GUID_DEFINE(name, text)
#include "BLXInspectionIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXIBaseInspection, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(BLXBaseInspection, BLXIBaseInspection)

HRESULT BLXBaseInspection::GetFactory(DRXGeoFactory_var& factory) {
  // Assigned before the check, so the caller's old handle becomes null when no factory was set.
  factory = factory_;
  return factory_ ? S_OK : E_FAIL;
}

const CLSID* BLXInspectionClassFor(const IID& inspection) {
  struct Entry {
    const IID* itf;
    const CLSID* cls;
  };
  // Rows hold addresses, but the search compares identifier values, so a caller's own copy of an
  // IID matches. An interface without a row cannot be created and gives E_NOINTERFACE.
  static const Entry kTable[] = {
      {&IID_BLXISurfaceOffset2PreviewInspection, &CLSID_BLXFactoryAccessKorSurfaceOffset2Preview},
      {&IID_BLXIShellPositionInspection, &CLSID_BLXFactoryAccessKorShellPosition},
      {&IID_BLXIWirePositionInspection, &CLSID_BLXFactoryAccessKorWirePosition},
      {&IID_BLXISweepPreviewInspection, &CLSID_BLXFactoryAccessKorSweepPreview},
      {&IID_BLXIMvfLocalPlaneInspection, &CLSID_BLXFactoryAccessKorMvfLocalPlane},
      {&IID_BLXIPatchFromPatchesPreviewInspection, &CLSID_BLXFactoryAccessKorPatchFromPatchesPreview},
      {&IID_BLXIDiffVectorInspection, &CLSID_BLXFactoryAccessKorDiffVector},
      {&IID_BLXINormalAlignmentInspection, &CLSID_BLXFactoryAccessKorNormalAlignment},
      {&IID_BLXIFacePositionInspection, &CLSID_BLXFactoryAccessKorFacePosition},
      {&IID_BLXIInspectionFunctionsInspection, &CLSID_BLXFactoryAccessKorInspectionFunctions},
  };
  for (const Entry& e : kTable)
    if (*e.itf == inspection) return e.cls;
  return nullptr;
}

HRESULT BLXCreateBaseInspectionWithoutGeoFactory(const IID& inspection, BLXIBaseInspection_var& out) {
  // Cleared first so that each failure path leaves the handle null.
  out = NULL_var;
  const CLSID* cls = BLXInspectionClassFor(inspection);
  if (!cls) return E_NOINTERFACE;
  void* pointer = nullptr;
  const HRESULT hr = DRXCreateInstance(*cls, nullptr, 0, IID_BLXIBaseInspection, &pointer);
  if (FAILED(hr)) {
    // Gives back a reference that arrived together with a failure code.
    if (pointer) static_cast<BLXIBaseInspection*>(pointer)->Release();
    return hr;
  }
  out = DRXAdopt(static_cast<BLXIBaseInspection*>(pointer));
  // Success without an object becomes E_FAIL; otherwise the runtime's own success code is passed
  // on.
  return out ? hr : E_FAIL;
}

HRESULT BLXCreateBaseInspection(const IID& inspection, BLXIBaseInspection_var& out, DRXGeoFactory_var& factory) {
  const HRESULT hr = BLXCreateBaseInspectionWithoutGeoFactory(inspection, out);
  if (SUCCEEDED(hr) && out) out->SetFactory(factory);
  return hr;
}
