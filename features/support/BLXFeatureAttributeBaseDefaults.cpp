// The feature framework's attribute access, defaults and their propagation.
#include "BLXFeatureAttributeBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BLXCkeParmAttributeServices.h"
#include "BLXErrors.h"
#include "BLXFeatureAttributeBaseInternal.h"
#include "BLXFeaturePropertyBase.h"

// ---- defaults and propagation

HRESULT BLXFeatureAttributeBase::SetDefaults() {
  // Bool, int, double and single parameter attributes are written here. Strings, spec objects,
  // lists and mathematical values are left unwritten.
  LoadComponents();
  DRXSpecObject* spec = GetSpecObject();
  if (!spec || count_ <= 0) return E_FAIL;
  for (int c = 0; c < count_; ++c) {
    BLXFeatureAttributeDefinition* def = components_[c]->GetDefinition();
    const GUID* id = components_[c]->GetComponentId();
    const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
    // The loops below take their counts and records at the head version, so the component has to
    // carry that same version. With another one stored, a later reading would take these values
    // through the wrong counts.
    spec->SetComponentVersion(*id, DRXComponentVersion{major, minor, BLXFeatureStorageRevision});
    // In this loop and the three after it, a record of an unexpected class is passed over without
    // shifting the rest, because i stays the attribute's own index.
    for (int i = 0; i < def->n_attributes(BLXAttrDefType::Bool, major, minor); ++i)
      if (auto* r = dynamic_cast<const BLXBoolAttributeDefData*>(
              def->attribute_data_def(BLXAttrDefType::Bool, i, major, minor)))
        spec->SetAttribute(*id, DRXAttrType::Bool, i, DRXAttrValue{{r->GetDefault() ? 1.0 : 0.0}, {}, {}, {}});
    for (int i = 0; i < def->n_attributes(BLXAttrDefType::Int, major, minor); ++i)
      if (auto* r = dynamic_cast<const BLXIntAttributeDefData*>(
              def->attribute_data_def(BLXAttrDefType::Int, i, major, minor)))
        spec->SetAttribute(*id, DRXAttrType::Int, i, DRXAttrValue{{static_cast<double>(r->GetDefault())}, {}, {}, {}});
    for (int i = 0; i < def->n_attributes(BLXAttrDefType::Double, major, minor); ++i)
      if (auto* r = dynamic_cast<const BLXDoubleAttributeDefData*>(
              def->attribute_data_def(BLXAttrDefType::Double, i, major, minor)))
        spec->SetAttribute(*id, DRXAttrType::Double, i, DRXAttrValue{{r->GetDefault()}, {}, {}, {}});
    for (int i = 0; i < def->n_attributes(BLXAttrDefType::Parm, major, minor); ++i)
      if (auto* r = dynamic_cast<const BLXParmAttributeDefData*>(
              def->attribute_data_def(BLXAttrDefType::Parm, i, major, minor))) {
        // A parameter attribute gets a real parameter object, not a bare number, built with the
        // name, kind and range of its definition. If one can't be made, the method stops with
        // E_FAIL, and what was written before it stays.
        DRXCkeParm_var made = DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(
            FactoryOf(spec), r->GetName(), r->GetDefault(), r->GetKind(), 0, r->GetRange()));
        if (!made) return E_FAIL;
        DRXAttrValue v;
        v.parms.push_back(made);
        spec->SetAttribute(*id, DRXAttrType::Parm, i, v);
      }
  }
  return S_OK;
}

// Copies stored values as they are, without the definition checks of the setters. Attributes the
// source never stored are not copied, so the target keeps its own value for them. A null entry in
// components ends the copy with E_FAIL after the earlier components have already gone over.
HRESULT BLXFeatureAttributeBase::PropagateFeatureAttributes(DRXBaseUnknown* target, int, const GUID* const* components,
                                                            int count, const BLXListOfInt* filter) {
  DRXSpecObject* from = GetSpecObject();
  DRXSpecObject* to = BLXGetSpecObject(target);
  if (!from || !to || (count > 0 && !components)) return E_FAIL;
  // The filter names definition types by their number (bool 0 ... mathematical lists 13).
  auto wanted = [filter](DRXAttrType stored) {
    // A null filter lets everything through, while an empty one lets nothing through.
    if (!filter) return true;
    for (int t : *filter)
      if (t >= 0 && t < static_cast<int>(BLXAttrDefType::Count) &&
          BLXStorageType(static_cast<BLXAttrDefType>(t)) == stored)
        return true;
    // Mathematical values are stored per kind (points, vectors, directions, planes).
    const bool math = stored == DRXAttrType::Point || stored == DRXAttrType::Vector ||
                      stored == DRXAttrType::Direction || stored == DRXAttrType::Plane;
    const bool mathList = stored == DRXAttrType::PointList || stored == DRXAttrType::VectorList ||
                          stored == DRXAttrType::DirectionList || stored == DRXAttrType::PlaneList;
    // One definition type covers four storage types here, so comparing with a single storage type
    // is not enough. A filter naming Math also passes a stored plane, and one naming MathList a
    // stored list of directions.
    for (int t : *filter)
      if ((math && t == static_cast<int>(BLXAttrDefType::Math)) ||
          (mathList && t == static_cast<int>(BLXAttrDefType::MathList)))
        return true;
    return false;
  };
  for (int k = 0; k < count; ++k) {
    if (!components[k]) return E_FAIL;
    const GUID& id = *components[k];
    // CopyValue gives the target its own parameter objects. Shared ones would let a later change
    // on one feature show up in the other.
    for (const auto& [key, value] : from->GetAttributes())
      if (key.component == id && wanted(key.type))
        to->SetAttribute(id, key.type, key.index, CopyValue(value, FactoryOf(from)));
    // The values were copied without conversion, so the version they were stored with goes along;
    // it tells later readings how to interpret them.
    if (from->HasComponentVersion(id)) to->SetComponentVersion(id, from->GetComponentVersion(id));
  }
  return S_OK;
}

// Properties the target holds and the source lacks are left in place, since nothing is removed
// first.
HRESULT BLXFeatureAttributeBase::PropagateGraphicProperties(DRXBaseUnknown* target) {
  DRXSpecObject* from = GetSpecObject();
  DRXSpecObject* to = BLXGetSpecObject(target);
  if (!from || !to) return E_FAIL;
  // The display properties are the values of the property component.
  for (const auto& [key, value] : from->GetAttributes())
    if (key.component == IID_BLXIPropertyAccess) to->SetAttribute(key.component, key.type, key.index, value);
  if (from->HasComponentVersion(IID_BLXIPropertyAccess))
    to->SetComponentVersion(IID_BLXIPropertyAccess, from->GetComponentVersion(IID_BLXIPropertyAccess));
  return S_OK;
}
