// The conversion of an old surface-offset main feature into a multi-selection
// of surface-offset elements: shared components, offset type as variant,
// surfaces, display properties, and the data of each old sub-feature (its own
// flags, distances and boundary directions included) carried to the element
// on the same surface.
#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXGeoUtils.h"
#include "DRXGSMMultiSel.h"

namespace {
namespace A = BLXSurfaceOffset2Attributes;

bool Same(DRXBaseUnknown* a, DRXBaseUnknown* b) {
  return a && b && a->IsEqual(b);
}

// The old sub-feature's own values carried to its new element: the invert
// flags and the distances, and for a variable offset the two boundary
// directions that order the four corner distances. The surface is the new
// element's input already and stays. A direction that stands for the same
// edge as the one the new element derived leaves the element's own; another
// one replaces it (the derived one, made for the element alone, is deleted)
// and moves under the new element when the old sub-feature owned it.
HRESULT CarryElementValues(DRXBaseUnknown* oldSub, DRXBaseUnknown* newElement, const GUID* element) {
  BLXIFeatureDataPropagation_var propagation(oldSub);
  BLXIAttributeAccess_var from(oldSub);
  BLXIAttributeAccess_var to(newElement);
  if (!propagation || !from || !to) return E_FAIL;
  const BLXListOfInt values{static_cast<int>(BLXAttrDefType::Bool), static_cast<int>(BLXAttrDefType::Parm)};
  HRESULT status = propagation->PropagateFeatureAttributes(newElement, 1, &element, 1, &values);
  if (FAILED(status) || *element != IID_BLXISurfaceOffset2Variable) return status;
  for (int index : {A::BoundaryUDirection, A::BoundaryVDirection}) {
    DRXBaseUnknown_var kept, derived;
    if (FAILED(from->GetSpecObjAttrib(index, kept, element, 1, nullptr)) || !kept) continue;
    to->GetSpecObjAttrib(index, derived, element, 1, nullptr);
    DRXIMfBRep_var same(derived.get());
    if (Same(kept, derived) || (same && same->IsSameAs(kept))) continue;
    status = to->SetSpecObjAttrib(index, kept, element);
    if (FAILED(status)) return status;
    DRXSpecObject* old = BLXGetSpecObject(derived);
    if (old && old->GetKind() == DRXSpecObject::Kind::BRepRef) old->Remove();
    const HRESULT moved = BLXReaggregationTools::ReaggregateObjectIfOwned(kept, oldSub, newElement);
    if (FAILED(moved)) return moved;
  }
  return S_OK;
}
}  // namespace

bool BLXESurfaceOffset2MainConvertToNewFeature::IsSubFeatureComponentId(const GUID* component) {
  return component && (*component == IID_BLXISurfaceOffset2 || *component == IID_BLXISurfaceOffset2Variable);
}

HRESULT BLXESurfaceOffset2MainConvertToNewFeature::CreateFeatureFactoryServant(DRXBaseUnknown_var& servant) {
  return BLXCreateCLAShpFactoryServant(IID_BLXIFeatureFactory, servant);
}

HRESULT BLXESurfaceOffset2MainConvertToNewFeature::TransferToNewFeature(DRXBaseUnknown* oldFeature,
                                                                        DRXBaseUnknown* newFeature,
                                                                        BLXListOfSpecObj& oldSubFeatures,
                                                                        BLXListOfSpecObj& newElements) {
  // 1. to 3. Shared components; the new feature does not use basic surfaces.
  HRESULT status = PropagateSharedComponentsToGSMMultiSelMatrixFeature(oldFeature, newFeature);
  BLXIAttributeAccess_var oldAccess(oldFeature);
  BLXIAttributeAccess_var newAccess(newFeature);
  if (SUCCEEDED(status) && newAccess)
    status = newAccess->SetBoolAttrib(A::UseBasicSurfaceForVariableOffset, false, &IID_BLXISurfaceOffset2Shared);
  if (!oldAccess || !newAccess) status = E_FAIL;

  // 4. The offset type as variant.
  int offsetType = -1;
  if (SUCCEEDED(status)) {
    oldAccess->GetIntAttrib(A::OffsetTypeValue, offsetType, &IID_BLXISurfaceOffset2Shared);
    BLXIGSMMultiSelVariantManager_var variants(newFeature);
    status = variants ? variants->SetVariant(offsetType == 1 ? 1 : 2) : E_FAIL;
  }
  // 5. and 6. The surfaces become the elements' inputs.
  const int oldList = offsetType == 1 ? A::Surfaces : A::SurfacesVariable;
  const GUID* element = offsetType == 1 ? &IID_BLXISurfaceOffset2 : &IID_BLXISurfaceOffset2Variable;
  BLXListOfSpecObj surfaces;
  if (SUCCEEDED(status))
    status = oldAccess->GetListOfSpecObjAttrib(oldList, surfaces, &IID_BLXISurfaceOffset2Main,
                                               BLXIAttributeAccess::BLX_Elements);
  if (SUCCEEDED(status)) status = newAccess->SetListOfSpecObjAttrib(A::Surface, surfaces, element);

  // 7. Display properties.
  BLXIPropertyAccess_var oldProperties(oldFeature);
  BLXIPropertyAccess_var newProperties(newFeature);
  if (!oldProperties || !newProperties) status = E_FAIL;
  for (int i = 0; i < 4 && SUCCEEDED(status); ++i) {
    unsigned char value = 0;
    oldProperties->GetBoolProperty(i, value);
    status = newProperties->SetBoolProperty(i, value);
  }
  if (SUCCEEDED(status)) {
    double value = 0.0;
    oldProperties->GetDoubleProperty(0, value);
    status = newProperties->SetDoubleProperty(0, value);
  }

  // 8. Old sub-features, new elements and their surfaces.
  BLXListOfSpecObj oldSubs, newSubs, newSurfaces;
  if (SUCCEEDED(status))
    status = oldAccess->GetListOfSpecObjAttrib(oldList, oldSubs, &IID_BLXISurfaceOffset2Main,
                                               BLXIAttributeAccess::BLX_Objects);
  if (SUCCEEDED(status))
    status = newAccess->GetListOfSpecObjAttrib(A::Surface, newSubs, element, BLXIAttributeAccess::BLX_Objects);
  if (SUCCEEDED(status))
    status = newAccess->GetListOfSpecObjAttrib(A::Surface, newSurfaces, element, BLXIAttributeAccess::BLX_Elements);
  if (SUCCEEDED(status) &&
      (oldSubs.size() != surfaces.size() || newSubs.size() != surfaces.size() || newSurfaces.size() != surfaces.size()))
    status = E_FAIL;

  // 9. The components of the old sub-features to carry whole; the element's own
  // component is carried value by value in step 10.
  std::vector<const GUID*> ids;
  if (SUCCEEDED(status)) {
    oldSubFeatures.clear();
    newElements.clear();
    if (!oldSubs.empty()) {
      BLXIAttributeAccess_var first(oldSubs.front().get());
      if (!first) status = E_FAIL;
      for (int i = 0; first && i < first->GetNDefinitionComponents(); ++i) {
        const GUID* id = first->GetDefinitionComponentAccessKey(i);
        if (!id) {
          status = E_FAIL;
          break;
        }
        if (*id != *element) ids.push_back(id);
      }
    }
  }
  // 10. Each old sub-feature to the element on its surface; the surface, when
  // the old sub-feature owns it, moves under the new element, so that deleting
  // the old feature keeps the new elements' inputs.
  for (std::size_t j = 0; j < surfaces.size() && SUCCEEDED(status); ++j) {
    if (!surfaces[j]) continue;
    for (std::size_t k = 0; k < newSurfaces.size() && SUCCEEDED(status); ++k) {
      if (!Same(surfaces[j], newSurfaces[k])) continue;
      oldSubFeatures.push_back(oldSubs[j]);
      newElements.push_back(newSubs[k]);
      BLXIFeatureDataPropagation_var propagation(oldSubs[j].get());
      if (!propagation) {
        status = E_FAIL;
        break;
      }
      status = propagation->PropagateGraphicProperties(newSubs[k]);
      if (SUCCEEDED(status))
        status =
            propagation->PropagateFeatureAttributes(newSubs[k], 1, ids.data(), static_cast<int>(ids.size()), nullptr);
      if (SUCCEEDED(status)) status = CarryElementValues(oldSubs[j], newSubs[k], element);
      if (SUCCEEDED(status)) {
        const HRESULT moved = BLXReaggregationTools::ReaggregateObjectIfOwned(surfaces[j], oldSubs[j], newSubs[k]);
        if (FAILED(moved)) status = moved;
      }
      break;
    }
  }
  return status;
}
