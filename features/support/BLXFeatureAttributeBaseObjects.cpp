// The feature framework's attribute access, objects: spec objects and
// knowledge parameters.
#include "BLXFeatureAttributeBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BLXCkeParmAttributeServices.h"
#include "BLXErrors.h"
#include "BLXFeatureAttributeBaseInternal.h"
#include "BLXFeaturePropertyBase.h"

// ---- spec objects

HRESULT BLXFeatureAttributeBase::SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::SpecObj, index, slot))) return E_FAIL;
  // A null object is allowed and clears the attribute, which then holds the id 0. An object with
  // no spec object behind it, or one from another model, is refused, because only the id is stored
  // and it is resolved through this feature's own spec object.
  DRXSpecObject* target = BLXGetSpecObject(object);
  if (object && (!target || target->GetModel() != GetSpecObject()->GetModel())) return E_FAIL;
  Store(slot, BLXAttrDefType::SpecObj, index, DRXAttrValue{{}, {}, {target ? target->GetId() : 0}, {}});
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetSpecObjAttrib(int index, DRXBaseUnknown_var& object, const GUID* component,
                                                  int mode, BLXListOfSpecObj* list) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::SpecObj, index, slot))) return E_FAIL;
  const DRXAttrValue* v = Stored(slot, BLXAttrDefType::SpecObj, index);
  // An unwritten attribute still answers S_OK with a null object, so callers have to test the
  // object as well as the result.
  object = v && !v->objects.empty() ? GetSpecObject()->Resolve(v->objects[0]) : nullptr;
  // The list is emptied before the mode is looked at, so a caller never finds old entries in it
  // when there is no sub-feature to open.
  if (list) list->clear();
  // An attribute holding a sub-feature stands for the sub-feature's inputs
  // (spec-object list 0 of its major component), handed out in the list.
  auto* record = dynamic_cast<const BLXSpecObjectAttributeDefData*>(slot.record);
  if (list && object && mode == BLX_Elements && record && record->GetSubFeatureDefinition()) {
    // The null component makes the sub-feature use its own major component. A failure of this
    // inner reading does not change the result of the outer one.
    BLXIAttributeAccess_var sub(object.get());
    if (sub) sub->GetListOfSpecObjAttrib(0, *list, nullptr, BLX_Objects);
  }
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetListOfSpecObjAttrib(int index, BLXListOfSpecObj& objects, const GUID* component,
                                                        int mode) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::SpecObjList, index, slot))) return E_FAIL;
  objects.clear();
  const DRXAttrValue* v = Stored(slot, BLXAttrDefType::SpecObjList, index);
  auto* record = dynamic_cast<const BLXSpecObjectListAttributeDefData*>(slot.record);
  const bool subFeatures = record && record->GetSubFeatureDefinition();
  // The conditional yields a copy of the ids, which lives for the whole loop, so the calls made
  // inside it do not depend on the stored value staying where it is.
  for (int id : v ? v->objects : std::vector<int>()) {
    DRXBaseUnknown_var o = GetSpecObject()->Resolve(id);
    if (subFeatures && mode == BLX_Elements) {
      // The input the sub-feature stands for: spec object 0 of its major component.
      BLXIAttributeAccess_var sub(o.get());
      DRXBaseUnknown_var input;
      if (sub) sub->GetSpecObjAttrib(0, input, nullptr, BLX_Objects, nullptr);
      // A sub-feature without a readable input gives a null entry instead of being left out. Both
      // modes therefore return one entry per stored id in the same order, which
      // WriteSubFeatureList needs to pair sub-features with their inputs.
      o = input;
    }
    objects.push_back(o);
  }
  return S_OK;
}

// The size comes from a full reading, so null entries count too. On failure size keeps the
// caller's value.
HRESULT BLXFeatureAttributeBase::GetListOfSpecObjSize(int index, int& size, const GUID* component, int mode) {
  BLXListOfSpecObj objects;
  if (FAILED(GetListOfSpecObjAttrib(index, objects, component, mode))) return E_FAIL;
  size = static_cast<int>(objects.size());
  return S_OK;
}

// Brings the sub-features in line with the new inputs. With old inputs A, B, C and new objects B,
// D, the sub-feature of B is kept, one is made for D, the stored list becomes those two in that
// order, and the sub-features of A and C are removed. The caller must have checked that the record
// is a spec object list with a sub-feature definition, because the cast below is unchecked.
HRESULT BLXFeatureAttributeBase::WriteSubFeatureList(const Slot& slot, int index, const BLXListOfSpecObj& objects) {
  auto* record = static_cast<const BLXSpecObjectListAttributeDefData*>(slot.record);
  DRXSpecObject* spec = GetSpecObject();
  BLXListOfSpecObj oldSubs, oldInputs;
  // The same list is read twice, first as sub-features and then as the inputs they stand for, so
  // that oldInputs[k] is the input of oldSubs[k].
  GetListOfSpecObjAttrib(index, oldSubs, slot.id, BLX_Objects);
  GetListOfSpecObjAttrib(index, oldInputs, slot.id, BLX_Elements);
  // Each old sub-feature can be claimed once. If A is listed twice and had one sub-feature, the
  // first A keeps it and the second gets a new one.
  std::vector<bool> kept(oldSubs.size(), false);
  std::vector<int> ids;
  HRESULT status = S_OK;
  for (const DRXBaseUnknown_var& input : objects) {
    // A null input is refused here, whereas a plain spec object list stores it as 0: a sub-feature
    // has to stand for something.
    DRXSpecObject* in = BLXGetSpecObject(input);
    if (!in || in->GetModel() != spec->GetModel()) return E_FAIL;
    int found = -1;
    // Spec objects are compared, not the pointers handed in, since two different views can lead to
    // the same spec object.
    for (std::size_t k = 0; k < oldSubs.size() && found < 0; ++k)
      if (!kept[k] && oldInputs[k] && BLXGetSpecObject(oldInputs[k]) == in) found = static_cast<int>(k);
    if (found >= 0) {
      kept[static_cast<std::size_t>(found)] = true;
      ids.push_back(BLXGetSpecObject(oldSubs[static_cast<std::size_t>(found)])->GetId());
      continue;
    }
    DRXBaseUnknown_var created;
    // A failed creation leaves the loop before Store and the removals, so the stored list and the
    // old sub-features it names stay as they were.
    if (FAILED(record->GetSubFeatureDefinition()->CreateSubFeature(this, created)) || !created) {
      status = E_FAIL;
      break;
    }
    DRXSpecObject* sub = BLXGetSpecObject(created);
    if (!sub) {
      status = E_FAIL;
      break;
    }
    sub->SetParent(spec);
    // The components the sub-features share with the feature.
    LoadComponents();
    // A component is shared when one of its propagation properties names this very list, by both
    // index and component. A property for list 2 has no effect while list 1 is being written.
    for (int c = 0; c < count_; ++c)
      for (const BLXAttributePropagationProperty& p : components_[c]->GetPropagationProperties())
        if (p.listIndex == index && p.listComponent && *p.listComponent == *slot.id) {
          const GUID* shared = components_[c]->GetComponentId();
          PropagateFeatureAttributes(created, 1, &shared, 1, nullptr);
        }
    BLXIAttributeAccess_var subAccess(created.get());
    // The input is written after the shared components, so a copied value can't replace it. It is
    // also what the BLX_Elements reading returns, and so what the next writing of the list matches
    // against.
    if (subAccess) subAccess->SetSpecObjAttrib(0, in, nullptr);
    ids.push_back(sub->GetId());
    // The hook runs with the shared values and the input already in place, but before the
    // feature's stored list names the new sub-feature. An override must not look for it there.
    if (auto* base = dynamic_cast<BLXFeatureAttributeBase*>(subAccess.get())) base->PostProcessSubfeatureCreation();
  }
  if (FAILED(status)) return status;
  // The new list is stored before anything is removed, so it never names a sub-feature that has
  // just gone.
  Store(slot, BLXAttrDefType::SpecObjList, index, DRXAttrValue{{}, {}, ids, {}});
  for (std::size_t k = 0; k < oldSubs.size(); ++k)
    if (!kept[k])
      if (DRXSpecObject* gone = BLXGetSpecObject(oldSubs[k])) gone->Remove();
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::SetListOfSpecObjAttrib(int index, const BLXListOfSpecObj& objects,
                                                        const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::SpecObjList, index, slot))) return E_FAIL;
  auto* record = dynamic_cast<const BLXSpecObjectListAttributeDefData*>(slot.record);
  // With a sub-feature definition the objects given are inputs, and the ids stored are those of
  // the sub-features made for them. Without one, the ids of the objects themselves are stored.
  if (record && record->GetSubFeatureDefinition()) return WriteSubFeatureList(slot, index, objects);
  // The ids are gathered first and stored only after each object has passed, so a refused object
  // leaves the old list unchanged.
  std::vector<int> ids;
  for (const DRXBaseUnknown_var& o : objects) {
    DRXSpecObject* s = BLXGetSpecObject(o);
    if (o && (!s || s->GetModel() != GetSpecObject()->GetModel())) return E_FAIL;
    // A null entry keeps its place as id 0, so the positions of the other entries do not shift.
    ids.push_back(s ? s->GetId() : 0);
  }
  Store(slot, BLXAttrDefType::SpecObjList, index, DRXAttrValue{{}, {}, ids, {}});
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::ReaggregateSubFeatureToListOfSpecObjAttrib(int index, DRXBaseUnknown* subFeature,
                                                                            const GUID* component) {
  Slot slot;
  DRXSpecObject* sub = BLXGetSpecObject(subFeature);
  if (!sub || FAILED(Address(component, BLXAttrDefType::SpecObjList, index, slot))) return E_FAIL;
  // The parent is changed before the list, so if the new parent is refused the list remains
  // untouched.
  if (FAILED(sub->SetParent(GetSpecObject()))) return E_FAIL;
  const DRXAttrValue* v = Stored(slot, BLXAttrDefType::SpecObjList, index);
  DRXAttrValue value = v ? *v : DRXAttrValue{};
  // A sub-feature already in the list keeps its position and is not added twice; a new one goes to
  // the end.
  if (std::find(value.objects.begin(), value.objects.end(), sub->GetId()) == value.objects.end())
    value.objects.push_back(sub->GetId());
  Store(slot, BLXAttrDefType::SpecObjList, index, value);
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::SwapObjectsInList(int index, int first, int second, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::SpecObjList, index, slot))) return E_FAIL;
  const DRXAttrValue* v = Stored(slot, BLXAttrDefType::SpecObjList, index);
  const int n = v ? static_cast<int>(v->objects.size()) : 0;
  // The check also covers an unwritten list: n is then 0, no position from 1 up passes, and v is
  // not dereferenced below.
  if (first < 1 || second < 1 || first > n || second > n) return E_FAIL;
  DRXAttrValue value = *v;
  // Positions count from 1 and the vector from 0. Swapping 1 and 3 in the ids 10, 20, 30 exchanges
  // elements 0 and 2 and gives 30, 20, 10.
  std::swap(value.objects[static_cast<std::size_t>(first - 1)], value.objects[static_cast<std::size_t>(second - 1)]);
  Store(slot, BLXAttrDefType::SpecObjList, index, value);
  return S_OK;
}

// ---- knowledge parameters

HRESULT BLXFeatureAttributeBase::ReadParm(const Slot& slot, int index, DRXCkeParm_var& parameter) {
  // The stored object itself is handed out, not a copy, so a change made to it by the caller is a
  // change to the feature's own parameter.
  if (const DRXAttrValue* v = Stored(slot, BLXAttrDefType::Parm, index); v && !v->parms.empty() && v->parms[0]) {
    parameter = v->parms[0];
    return S_OK;
  }
  auto* r = dynamic_cast<const BLXParmAttributeDefData*>(slot.record);
  if (!r) return E_FAIL;
  DRXSpecObject* spec = GetSpecObject();
  DRXCkeParm_var made = DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(FactoryOf(spec), r->GetName(), r->GetDefault(),
                                                                       r->GetKind(), 0, r->GetRange()));
  if (!made) return E_FAIL;
  DRXAttrValue value;
  value.parms.push_back(made);
  // The new parameter is stored at once, so the next reading returns the same object and not
  // another one made from the default. This goes directly to the spec object instead of through
  // Store.
  spec->SetAttribute(*slot.id, DRXAttrType::Parm, index, value, false);
  // A stored value needs a version beside it to be read by. A version already recorded is left
  // alone, as only a component without one gets the head version here.
  if (!spec->HasComponentVersion(*slot.id)) {
    BLXFeatureAttributeDefinition* def = slot.component->GetDefinition();
    spec->SetComponentVersion(
        *slot.id, DRXComponentVersion{def->MajorHeadVersion(), def->MinorHeadVersion(), BLXFeatureStorageRevision});
  }
  parameter = made;
  return S_OK;
}

// Writes one parameter in one of two ways: a stored parameter gets the new value in place, so
// those who hold the object see the change, and otherwise a new one is made with the definition's
// name and range. The kind must be that of the definition, so an angle setter fails on a length
// attribute.
HRESULT BLXFeatureAttributeBase::SetParm(int index, double value, const GUID* component, int kind) {
  Slot slot;
  if (!std::isfinite(value) || FAILED(Address(component, BLXAttrDefType::Parm, index, slot))) return E_FAIL;
  auto* r = dynamic_cast<const BLXParmAttributeDefData*>(slot.record);
  if (!r || r->GetKind() != kind) return E_FAIL;
  if (const DRXAttrValue* v = Stored(slot, BLXAttrDefType::Parm, index); v && !v->parms.empty() && v->parms[0]) {
    // The exact value is written (not within DRXEpsilon as ChangeCkeParm
    // compares): a value clamped to an exclusive bound differs from the bound
    // by DRXEpsilon only and must not be lost.
    double current = 0.0;
    if (FAILED(BLXCkeParmAttributeAcc::ConvertParmToDouble(v->parms[0], current))) return E_FAIL;
    // Both numbers are in system units here. An equal value returns early, without touching the
    // parameter or calling Store.
    if (current == value) return S_OK;
    // SetValue takes lengths scaled by 0.001 and areas by the square of that. A length of 250 goes
    // in as 0.25 and an area of 250 as 0.00025, while angles and reals go in unchanged.
    // CreateCkeParm below takes the unscaled value.
    const double stored = kind == BLX_ParmLength ? value * 0.001 : kind == BLX_ParmArea ? value * 0.000001 : value;
    if (FAILED(v->parms[0]->SetValue(stored))) return E_FAIL;
    // The parameter object has already changed. Storing the same value again is still needed so
    // that this counts as a writing of the component, with its version brought to the head.
    Store(slot, BLXAttrDefType::Parm, index, *v);
    return S_OK;
  }
  DRXCkeParm_var made = DRXAdopt(
      BLXCkeParmAttributeAcc::CreateCkeParm(FactoryOf(GetSpecObject()), r->GetName(), value, kind, 0, r->GetRange()));
  if (!made) return E_FAIL;
  DRXAttrValue stored;
  stored.parms.push_back(made);
  Store(slot, BLXAttrDefType::Parm, index, stored);
  return S_OK;
}

// Makes a fresh parameter for each value, even where the list already held some. Objects read from
// the list earlier are then no longer part of it, unlike with SetParm. An empty list of values is
// valid and stores an empty list.
HRESULT BLXFeatureAttributeBase::SetParmList(int index, const BLXListOfDouble& values, const GUID* component,
                                             int kind) {
  Slot slot;
  // One value that is not finite refuses the whole list.
  if (!Finite(values) || FAILED(Address(component, BLXAttrDefType::ParmList, index, slot))) return E_FAIL;
  auto* r = dynamic_cast<const BLXParmAttributeDefData*>(slot.record);
  DRXAttrValue stored;
  for (std::size_t k = 0; k < values.size(); ++k) {
    // The parameter is given its place in the list, counted from 0.
    DRXCkeParm_var made =
        DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(FactoryOf(GetSpecObject()), r ? r->GetName() : "", values[k],
                                                       kind, static_cast<int>(k), r ? r->GetRange() : nullptr));
    if (!made) return E_FAIL;
    stored.parms.push_back(made);
  }
  // Reached only when each parameter could be made; until then the old list stays in force.
  Store(slot, BLXAttrDefType::ParmList, index, stored);
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::SetParmLengthAttrib(int index, double value, const GUID* component) {
  return SetParm(index, value, component, BLX_ParmLength);
}
HRESULT BLXFeatureAttributeBase::SetListOfParmLengthAttrib(int index, const BLXListOfDouble& values,
                                                           const GUID* component) {
  return SetParmList(index, values, component, BLX_ParmLength);
}
HRESULT BLXFeatureAttributeBase::SetParmAngleAttrib(int index, double value, const GUID* component) {
  return SetParm(index, value, component, BLX_ParmAngle);
}
HRESULT BLXFeatureAttributeBase::SetListOfParmAngleAttrib(int index, const BLXListOfDouble& values,
                                                          const GUID* component) {
  return SetParmList(index, values, component, BLX_ParmAngle);
}
HRESULT BLXFeatureAttributeBase::SetParmRealAttrib(int index, double value, const GUID* component) {
  return SetParm(index, value, component, BLX_ParmReal);
}
HRESULT BLXFeatureAttributeBase::SetListOfParmRealAttrib(int index, const BLXListOfDouble& values,
                                                         const GUID* component) {
  return SetParmList(index, values, component, BLX_ParmReal);
}
HRESULT BLXFeatureAttributeBase::SetParmAreaAttrib(int index, double value, const GUID* component) {
  return SetParm(index, value, component, BLX_ParmArea);
}
HRESULT BLXFeatureAttributeBase::SetListOfParmAreaAttrib(int index, const BLXListOfDouble& values,
                                                         const GUID* component) {
  return SetParmList(index, values, component, BLX_ParmArea);
}

HRESULT BLXFeatureAttributeBase::SetParmAttribAsCopy(int index, DRXCkeParm* parameter, const GUID* component,
                                                     bool flag) {
  Slot slot;
  if (!parameter || FAILED(Address(component, BLXAttrDefType::Parm, index, slot))) return E_FAIL;
  // The attribute gets a copy, so the caller's parameter stays independent of the feature. The
  // copy takes the place of the stored object, where SetParm would have kept that object and
  // changed its value.
  DRXCkeParm_var copy = DRXAdopt(BLXCkeParmAttributeAcc::CopyCkeParm(FactoryOf(GetSpecObject()), parameter, flag));
  if (!copy) return E_FAIL;
  DRXAttrValue stored;
  stored.parms.push_back(copy);
  Store(slot, BLXAttrDefType::Parm, index, stored);
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::SetListOfParmAttribAsCopy(int index, const BLXListOfParm& parameters,
                                                           const GUID* component, bool flag) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::ParmList, index, slot))) return E_FAIL;
  // The copies are gathered apart from the stored list, so one that fails leaves the old list as
  // it was.
  DRXAttrValue stored;
  for (const DRXCkeParm_var& p : parameters) {
    DRXCkeParm_var copy = DRXAdopt(BLXCkeParmAttributeAcc::CopyCkeParm(FactoryOf(GetSpecObject()), p, flag));
    if (!copy) return E_FAIL;
    stored.parms.push_back(copy);
  }
  Store(slot, BLXAttrDefType::ParmList, index, stored);
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::InsertIntoListOfParmAttrib(int index, int position, double value,
                                                            const GUID* component) {
  Slot slot;
  if (!std::isfinite(value) || FAILED(Address(component, BLXAttrDefType::ParmList, index, slot))) return E_FAIL;
  const DRXAttrValue* v = Stored(slot, BLXAttrDefType::ParmList, index);
  // Copying the value copies the references, so the parameters already in the list stay the same
  // objects after the insertion.
  DRXAttrValue stored = v ? *v : DRXAttrValue{};
  // One past the end is allowed and appends. With three parameters, position 2 puts the new one
  // before the former second, 4 adds it at the end, and 5 is refused. An unwritten list accepts
  // position 1 alone.
  if (position < 1 || position > static_cast<int>(stored.parms.size()) + 1) return E_FAIL;
  auto* r = dynamic_cast<const BLXParmAttributeDefData*>(slot.record);
  // Without a parameter record the new entry is made as a length.
  const int kind = r ? r->GetKind() : BLX_ParmLength;
  DRXCkeParm_var made = DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(
      FactoryOf(GetSpecObject()), r ? r->GetName() : "", value, kind, position - 1, r ? r->GetRange() : nullptr));
  if (!made) return E_FAIL;
  stored.parms.insert(stored.parms.begin() + (position - 1), made);
  Store(slot, BLXAttrDefType::ParmList, index, stored);
  return S_OK;
}

// This reading can also write: ReadParm makes and stores a missing parameter. The unnamed flag has
// no effect.
HRESULT BLXFeatureAttributeBase::GetParmAttrib(int index, DRXCkeParm_var& parameter, const GUID* component, bool) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::Parm, index, slot))) return E_FAIL;
  return ReadParm(slot, index, parameter);
}

HRESULT BLXFeatureAttributeBase::GetParmAttrib(int index, double& value, const GUID* component) {
  DRXCkeParm_var parameter;
  // The number is read into a local first, so the caller's value is unchanged when the reading or
  // the conversion fails.
  double read = 0.0;
  if (FAILED(GetParmAttrib(index, parameter, component, false)) ||
      FAILED(BLXCkeParmAttributeAcc::ConvertParmToDouble(parameter, read)))
    return E_FAIL;
  value = read;
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetListOfParmSize(int index, int& size, const GUID* component) {
  BLXListOfParm parameters;
  if (FAILED(GetListOfParmAttrib(index, parameters, component, false))) return E_FAIL;
  size = static_cast<int>(parameters.size());
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetListOfParmAttrib(int index, BLXListOfParm& parameters, const GUID* component,
                                                     bool) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::ParmList, index, slot))) return E_FAIL;
  const DRXAttrValue* v = Stored(slot, BLXAttrDefType::ParmList, index);
  // An unwritten list reads as empty with S_OK. No parameters are made from defaults here, unlike
  // in ReadParm for a single one.
  parameters = v ? v->parms : BLXListOfParm();
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetListOfParmAttrib(int index, BLXListOfDouble& values, const GUID* component) {
  BLXListOfParm parameters;
  if (FAILED(GetListOfParmAttrib(index, parameters, component, false))) return E_FAIL;
  // The numbers are collected apart, so a parameter that can't be converted fails the call without
  // leaving a partly filled list in values.
  BLXListOfDouble read;
  for (const DRXCkeParm_var& p : parameters) {
    double d = 0.0;
    if (FAILED(BLXCkeParmAttributeAcc::ConvertParmToDouble(p, d))) return E_FAIL;
    read.push_back(d);
  }
  values = read;
  return S_OK;
}

// Lists single parameters, not parameter lists, in the order of the feature's own components and
// then by index; the order of the identifiers passed in plays no part. A count of 0 or less takes
// all components, and a negative direction takes parameters of any direction.
HRESULT BLXFeatureAttributeBase::ListAllParmAttributes(BLXListOfParm& parameters, int direction,
                                                       const GUID* const* components, int count) {
  LoadComponents();
  parameters.clear();
  for (int c = 0; c < count_; ++c) {
    const GUID* id = components_[c]->GetComponentId();
    bool listed = count <= 0;
    // With a positive count but a null array nothing matches, so the result is an empty list and
    // S_OK.
    for (int k = 0; k < count && components; ++k) listed = listed || (components[k] && *components[k] == *id);
    if (!listed) continue;
    BLXFeatureAttributeDefinition* def = components_[c]->GetDefinition();
    const int n = def->n_attributes(BLXAttrDefType::Parm, def->MajorHeadVersion(), def->MinorHeadVersion());
    for (int i = 0; i < n; ++i) {
      Slot slot;
      DRXCkeParm_var p;
      // A component that can't be addressed ends the whole listing with E_FAIL, and the parameters
      // found up to then remain in the list.
      if (FAILED(Address(id, BLXAttrDefType::Parm, i, slot))) return E_FAIL;
      if (direction >= 0 && slot.record && slot.record->GetDirection() != direction) continue;
      // A parameter that can't be read is left out without failing the call. As ReadParm makes
      // missing parameters, listing can store new ones on the feature, but not those the direction
      // test has already skipped.
      if (SUCCEEDED(ReadParm(slot, i, p))) parameters.push_back(p);
    }
  }
  return S_OK;
}
