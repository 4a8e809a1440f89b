// The typed attribute values that the multi-selection's attribute access
// applies to one element at a time; spec objects are written as duplicates of
// B-rep references of other features, one per element.
#include "BLXAssertion.h"
#include "BLXGSMMultiSelExtension.h"

namespace {
// Carries one typed value to or from one attribute of one element: Set passes what value_ points
// to on to the access it is given, Get lets the access fill that same storage, and Size asks for a
// list's length. Types whose calls share one shape are generated by two macros; those that depend
// on a kind, flag or mode are written out. Spec objects take a longer path, in which B-rep
// references standing on another feature are replaced by duplicates before the attribute is
// written.
constexpr const char* kAttribAnyTypeSource = "BLXAttribAnyType";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSingleSpecObject = 171;
constexpr int kAtSpecObjectList = 233;

// The object a B-rep reference stands on, when it is not `element`; null otherwise.
bool ForeignBRep(DRXBaseUnknown* value, DRXBaseUnknown* element, DRXIMfBRep_var& brep) {
  // brep stays set when the function returns false for a reference on the element itself; it is
  // null only when the value is no B-rep reference.
  brep = DRXIMfBRep_var(value);
  if (!brep) return false;
  // The owner arrives with a reference for the caller, which adopting it releases on return.
  DRXBaseUnknown_var owner = DRXAdopt(brep->GetOwnerObject());
  // A reference without an owner is not foreign. With a null element, a reference that has an
  // owner is.
  return owner && !(element && element->IsEqual(owner));
}

// Success does not guarantee an object, so both callers test the status and the pointer.
HRESULT Duplicate(DRXBaseUnknown* value, DRXBaseUnknown_var& duplicate) {
  DRXIFeaturize_var featurize(value);
  if (!featurize) return E_FAIL;
  return featurize->Featurize(DRXIFeaturize::MfDuplicateFeature, duplicate);
}
}  // namespace

// Fits only setters and getters that take index, value and component in this order.
#define BLX_SCALAR(Name, Setter, Getter)                                        \
  HRESULT Name::Set(BLXIAttributeAccess* a, int index, const GUID* component) { \
    return a->Setter(index, *value_, component);                                \
  }                                                                             \
  HRESULT Name::Get(BLXIAttributeAccess* a, int index, const GUID* component) { \
    return a->Getter(index, *value_, component);                                \
  }
// Expands BLX_SCALAR for Set and Get and adds Size, so both macros must stay defined until the
// last use below.
#define BLX_LIST(Name, Setter, Getter, Sizer)                                               \
  BLX_SCALAR(Name, Setter, Getter)                                                          \
  HRESULT Name::Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) { \
    return a->Sizer(index, size, component);                                                \
  }

BLX_SCALAR(BLXBoolAttribType, SetBoolAttrib, GetBoolAttrib)
BLX_SCALAR(BLXIntAttribType, SetIntAttrib, GetIntAttrib)
BLX_SCALAR(BLXDoubleAttribType, SetDoubleAttrib, GetDoubleAttrib)
BLX_SCALAR(BLXStringAttribType, SetStringAttrib, GetStringAttrib)
BLX_SCALAR(BLXPointAttribType, SetPointAttrib, GetPointAttrib)
BLX_SCALAR(BLXVectorAttribType, SetVectorAttrib, GetVectorAttrib)
BLX_SCALAR(BLXDirectionAttribType, SetDirectionAttrib, GetDirectionAttrib)
BLX_SCALAR(BLXPlaneAttribType, SetPlaneAttrib, GetPlaneAttrib)
BLX_LIST(BLXDoubleListAttribType, SetListOfDoubleAttrib, GetListOfDoubleAttrib, GetListOfDoubleSize)
BLX_LIST(BLXStringListAttribType, SetListOfStringAttrib, GetListOfStringAttrib, GetListOfStringSize)
BLX_LIST(BLXPointListAttribType, SetListOfPointAttrib, GetListOfPointAttrib, GetListOfPointSize)

BLX_LIST(BLXVectorListAttribType, SetListOfVectorAttrib, GetListOfVectorAttrib, GetListOfVectorSize)
BLX_LIST(BLXDirectionListAttribType, SetListOfDirectionAttrib, GetListOfDirectionAttrib, GetListOfDirectionSize)
BLX_LIST(BLXPlaneListAttribType, SetListOfPlaneAttrib, GetListOfPlaneAttrib, GetListOfPlaneSize)
#undef BLX_SCALAR
#undef BLX_LIST

HRESULT BLXParmDoubleAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  // The kind picks the setter that knows the unit: 0 length, 1 angle, 2 real, 3 area. Any other
  // kind fails without touching the attribute.
  switch (kind_) {
    case 0:
      return a->SetParmLengthAttrib(index, *value_, component);
    case 1:
      return a->SetParmAngleAttrib(index, *value_, component);
    case 2:
      return a->SetParmRealAttrib(index, *value_, component);
    case 3:
      return a->SetParmAreaAttrib(index, *value_, component);
    default:
      return E_FAIL;
  }
}
HRESULT BLXParmDoubleAttribType::Get(BLXIAttributeAccess* a, int index, const GUID* component) {
  // Reading needs no kind, as one getter serves all four.
  return a->GetParmAttrib(index, *value_, component);
}

HRESULT BLXParmDoubleListInsertAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  // index selects the list attribute and position_ the place within that list. Set adds an entry
  // here instead of replacing the list.
  return a->InsertIntoListOfParmAttrib(index, position_, *value_, component);
}

HRESULT BLXParmAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  return a->SetParmAttribAsCopy(index, value_->get(), component, flag_);
}
HRESULT BLXParmAttribType::Get(BLXIAttributeAccess* a, int index, const GUID* component) {
  return a->GetParmAttrib(index, *value_, component, flag_);
}

HRESULT BLXIntListAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  // Bool and int lists share one value type, so boolList_ alone tells which attribute the index
  // means. Set, Get and Size must all test it, or the size would belong to a different attribute
  // than the values.
  return boolList_ ? a->SetListOfBoolAttrib(index, *value_, component)
                   : a->SetListOfIntAttrib(index, *value_, component);
}
HRESULT BLXIntListAttribType::Get(BLXIAttributeAccess* a, int index, const GUID* component) {
  return boolList_ ? a->GetListOfBoolAttrib(index, *value_, component)
                   : a->GetListOfIntAttrib(index, *value_, component);
}
HRESULT BLXIntListAttribType::Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) {
  return boolList_ ? a->GetListOfBoolSize(index, size, component) : a->GetListOfIntSize(index, size, component);
}

HRESULT BLXParmDoubleListAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  // The same kind numbers as for single parameters, applied to the whole list in one call.
  switch (kind_) {
    case 0:
      return a->SetListOfParmLengthAttrib(index, *value_, component);
    case 1:
      return a->SetListOfParmAngleAttrib(index, *value_, component);
    case 2:
      return a->SetListOfParmRealAttrib(index, *value_, component);
    case 3:
      return a->SetListOfParmAreaAttrib(index, *value_, component);
    default:
      return E_FAIL;
  }
}
HRESULT BLXParmDoubleListAttribType::Get(BLXIAttributeAccess* a, int index, const GUID* component) {
  return a->GetListOfParmAttrib(index, *value_, component);
}
HRESULT BLXParmDoubleListAttribType::Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) {
  // Parameter lists of every kind are counted by the same call, so kind_ plays no part.
  return a->GetListOfParmSize(index, size, component);
}

HRESULT BLXParmListAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  return a->SetListOfParmAttribAsCopy(index, *value_, component, flag_);
}
HRESULT BLXParmListAttribType::Get(BLXIAttributeAccess* a, int index, const GUID* component) {
  return a->GetListOfParmAttrib(index, *value_, component, flag_);
}
HRESULT BLXParmListAttribType::Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) {
  return a->GetListOfParmSize(index, size, component);
}

// ---- spec objects

HRESULT BLXSpecObjectAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  // The access is turned into its base object so that it can be compared with the owner of the
  // reference.
  DRXBaseUnknown_var element(static_cast<DRXBaseUnknown*>(a));
  DRXIMfBRep_var brep;
  DRXBaseUnknown_var duplicate;
  // The order matters: a duplicate is made only once the value is known to stand on another
  // feature. A null value, an object that is no B-rep reference, a reference on the element itself
  // and a failed duplication all end in E_FAIL with the attribute unwritten.
  if (!value_->get() || !ForeignBRep(*value_, element, brep) || FAILED(Duplicate(*value_, duplicate)) || !duplicate) {
    BLXSoftAssertion(kAttribAnyTypeSource, kAtSingleSpecObject);
    return E_FAIL;
  }
  return a->SetSpecObjAttrib(index, duplicate, component);
}
HRESULT BLXSpecObjectAttribType::Get(BLXIAttributeAccess* a, int index, const GUID* component) {
  return a->GetSpecObjAttrib(index, *value_, component, BLXIAttributeAccess::BLX_Elements, nullptr);
}

HRESULT BLXSpecObjectListAttribType::Set(BLXIAttributeAccess* a, int index, const GUID* component) {
  // An empty list is written directly, which needs neither the element nor its present entries.
  if (value_->empty()) return a->SetListOfSpecObjAttrib(index, *value_, component);
  DRXBaseUnknown_var element(static_cast<DRXBaseUnknown*>(a));
  if (!element) return E_FAIL;
  BLXListOfSpecObj present;
  // The present entries are read before anything is written, so that references the element
  // already has can be reused.
  HRESULT hr = a->GetListOfSpecObjAttrib(index, present, component, BLXIAttributeAccess::BLX_Elements);
  if (FAILED(hr)) return hr;
  BLXListOfSpecObj list;
  // Builds the complete list first, keeping order and count. If the element holds B' for the same
  // B-rep as B, the values own edge A, foreign B and foreign C become A, B' and a duplicate of C.
  for (const DRXBaseUnknown_var& value : *value_) {
    DRXIMfBRep_var brep;
    // Unlike the single form, values that are not foreign B-rep references are accepted and passed
    // through as they are.
    if (!ForeignBRep(value, element, brep)) {
      list.push_back(value);
      continue;
    }
    // The element keeps its own entry for the same B-rep reference.
    DRXBaseUnknown_var kept;
    // Entries that are no B-rep references are skipped before the comparison, and the first match
    // wins.
    for (const DRXBaseUnknown_var& entry : present)
      if (DRXIMfBRep_var(entry.get()) && brep->IsSameAs(entry)) {
        kept = entry;
        break;
      }
    // Duplication runs only without a reusable entry. Setting hr to E_FAIL also covers a call that
    // succeeds but returns no object, which the check after the loop would otherwise miss.
    if (!kept && (FAILED(hr = Duplicate(value, kept)) || !kept)) {
      hr = E_FAIL;
      break;
    }
    list.push_back(kept);
  }
  // A failure at any value ends here, before the write, so the element keeps its old list whole.
  if (FAILED(hr)) {
    BLXSoftAssertion(kAttribAnyTypeSource, kAtSpecObjectList);
    return hr;
  }
  return a->SetListOfSpecObjAttrib(index, list, component);
}
HRESULT BLXSpecObjectListAttribType::Get(BLXIAttributeAccess* a, int index, const GUID* component) {
  // Get and Size must use the same mode_, so that the count fits the list that is read; Set
  // compares against BLX_Elements whatever mode_ is.
  return a->GetListOfSpecObjAttrib(index, *value_, component, mode_);
}
HRESULT BLXSpecObjectListAttribType::Size(BLXIAttributeAccess* a, int index, const GUID* component, int& size) {
  return a->GetListOfSpecObjSize(index, size, component, mode_);
}
