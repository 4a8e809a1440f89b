// The attribute access of a multi-selection: reads from the current element,
// writes of shared components to every element, and the input attribute as the
// list of all inputs.
#include <algorithm>

#include "BLXAssertion.h"
#include "BLXGSMMultiSelExtension.h"

namespace {
constexpr const char* kMultiSelAccessSource = "BLXEGSMMultiSelAttributeAccess";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSetDefaults = 88;
constexpr int kAtListSize = 301;
constexpr int kAtListRead = 342;
constexpr int kAtListWrite = 410;

// Null equals nothing here, not even another null, so a missing object is treated as a different
// one.
bool SameAccessObject(DRXBaseUnknown* a, DRXBaseUnknown* b) {
  return a && b && a->IsEqual(b);
}
}  // namespace

// The current element is written first and acts as the gate: the other elements are touched after
// it has returned exactly S_OK. There is no rollback, so if a later element fails, those written
// before it keep the new value and the caller gets E_FAIL.
HRESULT BLXEGSMMultiSelAttributeAccess::WriteToElements(BLXAttribAnyType& value, int index, const GUID* component) {
  if (!component) return E_INVALIDARG;
  DRXBaseUnknown* ms = GetExtendedObject();
  BLXMultiSelRetrieveObj retrieve(ms);
  BLXIAttributeAccess_var current;
  if (FAILED(retrieve.GetCurrentElement(current))) return E_FAIL;
  BLXIGSMMultiSelAccessConfiguration_var configuration(current.get());
  // This check has to come before the first write. A component that the current element does not
  // declare as shared must not be spread over the selection, so the call is refused with nothing
  // changed.
  if (!configuration || !configuration->IsASharedComponent(component)) return E_FAIL;
  const HRESULT first = value.SetOnElement(DRXBaseUnknown_var(current.get()), index, component);
  // Success codes other than S_OK also stop here and go back unchanged. If the current element
  // answers 1, for example, no other element is written and the caller sees 1.
  if (first != S_OK) return first;
  bool failed = false;
  BLXListOfSpecObj all;
  if (FAILED(retrieve.GetAllElements(all))) failed = true;
  for (const DRXBaseUnknown_var& element : all) {
    if (failed) break;
    // Elements without attribute access are passed over without counting as failures. The current
    // element is in this list too and is skipped because it has already been written above.
    if (!BLXIAttributeAccess_var(element.get()) || SameAccessObject(element, current)) continue;
    if (FAILED(value.SetOnElement(element, index, component))) failed = true;
  }
  // The update runs even when one of the writes failed, because elements before the failing one
  // already carry the new value. Without a failed write, the result of GetElements becomes the
  // result of the whole call.
  BLXListOfSpecObj* elements = nullptr;
  HRESULT result = retrieve.GetElements(elements);
  if (SUCCEEDED(result) && elements) retrieve.UpdateElements();
  return failed ? E_FAIL : result;
}

// The wrapper holds the address of the caller's variable, so the value lands there directly and
// just the status is returned. One element is enough for reading, since writes of shared
// components go to all elements.
HRESULT BLXEGSMMultiSelAttributeAccess::ReadFromCurrent(BLXAttribAnyType& value, int index, const GUID* component) {
  if (!component) return E_INVALIDARG;
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXIAttributeAccess_var current;
  HRESULT hr = retrieve.GetCurrentElement(current);
  if (FAILED(hr)) return hr;
  // Unlike the write path, which turns a refused component into E_FAIL, reading hands the code of
  // the check on to the caller.
  if (FAILED(hr = BLXCheckSharedComponent(current, component))) return hr;
  return value.GetFromElement(DRXBaseUnknown_var(current.get()), index, component);
}

// Follows the same steps as ReadFromCurrent but asks for the length of a list. The wrapper passed
// in merely selects the list type; its own list is an empty placeholder.
HRESULT BLXEGSMMultiSelAttributeAccess::ReadSizeFromCurrent(BLXAttribAnyType& value, int index, const GUID* component,
                                                            int& size) {
  if (!component) return E_INVALIDARG;
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXIAttributeAccess_var current;
  HRESULT hr = retrieve.GetCurrentElement(current);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = BLXCheckSharedComponent(current, component))) return hr;
  return value.GetSizeFromElement(DRXBaseUnknown_var(current.get()), index, component, size);
}

HRESULT BLXEGSMMultiSelAttributeAccess::SetDefaults() {
  // A call is reported but answered with S_OK, and no attribute is changed.
  BLXSoftAssertion(kMultiSelAccessSource, kAtSetDefaults);
  return S_OK;
}

HRESULT BLXEGSMMultiSelAttributeAccess::GetMajorComponentId(const GUID*& component) {
  // The output is nulled before the failure is returned, so a caller that ignores the result does
  // not go on with a stale pointer.
  component = nullptr;
  return E_FAIL;
}

HRESULT BLXEGSMMultiSelAttributeAccess::GetComponents(int& count,
                                                      BLXFeatureAttributeDefinitionComponent**& components) {
  // Both outputs are reset before failing, so a loop over count runs zero times even if the result
  // is not checked.
  count = 0;
  components = nullptr;
  return E_FAIL;
}

// ---- typed values

#define BLX_RW(SetName, GetName, Type, Class)                                                    \
  HRESULT BLXEGSMMultiSelAttributeAccess::SetName(int index, const Type& value, const GUID* c) { \
    Type copy = value;                                                                           \
    Class v(&copy);                                                                              \
    return WriteToElements(v, index, c);                                                         \
  }                                                                                              \
  HRESULT BLXEGSMMultiSelAttributeAccess::GetName(int index, Type& value, const GUID* c) {       \
    Class v(&value);                                                                             \
    return ReadFromCurrent(v, index, c);                                                         \
  }
// The by-value form needs no extra copy: the parameter is already private to the call, so its
// address can go to the wrapper. BLX_RW has to copy first because its parameter is a const
// reference and the wrapper takes a non-const pointer.
#define BLX_RW_BY_VALUE(SetName, GetName, Type, Class)                                     \
  HRESULT BLXEGSMMultiSelAttributeAccess::SetName(int index, Type value, const GUID* c) {  \
    Class v(&value);                                                                       \
    return WriteToElements(v, index, c);                                                   \
  }                                                                                        \
  HRESULT BLXEGSMMultiSelAttributeAccess::GetName(int index, Type& value, const GUID* c) { \
    Class v(&value);                                                                       \
    return ReadFromCurrent(v, index, c);                                                   \
  }
// The trailing arguments become extra constructor arguments, and the empty fourth argument
// supplies their leading comma. With ", , true" at the end, the wrapper line expands to v(&none ,
// true); with three arguments it is just v(&none).
#define BLX_SIZE(SizeName, Type, Class, ...)                                              \
  HRESULT BLXEGSMMultiSelAttributeAccess::SizeName(int index, int& size, const GUID* c) { \
    Type none;                                                                            \
    Class v(&none __VA_ARGS__);                                                           \
    return ReadSizeFromCurrent(v, index, c, size);                                        \
  }

// The macro chosen must match the declaration in the class: bool, int and double are set by value,
// the other types by const reference. The size getters that need a wrapper flag pass it as
// trailing arguments.
BLX_RW_BY_VALUE(SetBoolAttrib, GetBoolAttrib, unsigned char, BLXBoolAttribType)
BLX_RW_BY_VALUE(SetIntAttrib, GetIntAttrib, int, BLXIntAttribType)
BLX_RW_BY_VALUE(SetDoubleAttrib, GetDoubleAttrib, double, BLXDoubleAttribType)
BLX_RW(SetStringAttrib, GetStringAttrib, DRXUnicodeString, BLXStringAttribType)
BLX_RW(SetListOfDoubleAttrib, GetListOfDoubleAttrib, BLXListOfDouble, BLXDoubleListAttribType)
BLX_RW(SetListOfStringAttrib, GetListOfStringAttrib, BLXListOfString, BLXStringListAttribType)
BLX_RW(SetPointAttrib, GetPointAttrib, DRXMathPoint, BLXPointAttribType)
BLX_RW(SetVectorAttrib, GetVectorAttrib, DRXMathVector, BLXVectorAttribType)
BLX_RW(SetDirectionAttrib, GetDirectionAttrib, DRXMathDirection, BLXDirectionAttribType)
BLX_RW(SetPlaneAttrib, GetPlaneAttrib, DRXMathPlane, BLXPlaneAttribType)
BLX_RW(SetListOfPointAttrib, GetListOfPointAttrib, std::vector<DRXMathPoint>, BLXPointListAttribType)
BLX_RW(SetListOfVectorAttrib, GetListOfVectorAttrib, std::vector<DRXMathVector>, BLXVectorListAttribType)
BLX_RW(SetListOfDirectionAttrib, GetListOfDirectionAttrib, std::vector<DRXMathDirection>, BLXDirectionListAttribType)
BLX_RW(SetListOfPlaneAttrib, GetListOfPlaneAttrib, std::vector<DRXMathPlane>, BLXPlaneListAttribType)
BLX_SIZE(GetListOfVectorSize, std::vector<DRXMathVector>, BLXVectorListAttribType)
BLX_SIZE(GetListOfDirectionSize, std::vector<DRXMathDirection>, BLXDirectionListAttribType)
BLX_SIZE(GetListOfPlaneSize, std::vector<DRXMathPlane>, BLXPlaneListAttribType)
BLX_SIZE(GetListOfDoubleSize, BLXListOfDouble, BLXDoubleListAttribType)
BLX_SIZE(GetListOfStringSize, BLXListOfString, BLXStringListAttribType)
BLX_SIZE(GetListOfPointSize, std::vector<DRXMathPoint>, BLXPointListAttribType)
BLX_SIZE(GetListOfBoolSize, BLXListOfInt, BLXIntListAttribType, , true)
BLX_SIZE(GetListOfIntSize, BLXListOfInt, BLXIntListAttribType, , false)
BLX_SIZE(GetListOfParmSize, BLXListOfDouble, BLXParmDoubleListAttribType, , 0)
#undef BLX_RW
#undef BLX_RW_BY_VALUE
#undef BLX_SIZE

HRESULT BLXEGSMMultiSelAttributeAccess::SetListOfBoolAttrib(int index, const BLXListOfInt& values, const GUID* c) {
  // Bool and int lists share the type BLXListOfInt and the same wrapper class, so the second
  // constructor argument is what tells them apart: true for bools, false for ints. BLX_RW has no
  // place for such an argument, hence the written-out methods.
  BLXListOfInt copy = values;
  BLXIntListAttribType v(&copy, true);
  return WriteToElements(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::GetListOfBoolAttrib(int index, BLXListOfInt& values, const GUID* c) {
  BLXIntListAttribType v(&values, true);
  return ReadFromCurrent(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::SetListOfIntAttrib(int index, const BLXListOfInt& values, const GUID* c) {
  // The copy is needed because the wrapper takes a non-const pointer; the caller's list stays out
  // of reach of the writes.
  BLXListOfInt copy = values;
  BLXIntListAttribType v(&copy, false);
  return WriteToElements(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::GetListOfIntAttrib(int index, BLXListOfInt& values, const GUID* c) {
  BLXIntListAttribType v(&values, false);
  return ReadFromCurrent(v, index, c);
}

// Kind is the number by which the wrapper distinguishes the parameter types: 0 for length, 1 for
// angle, 2 for real and 3 for area. SetParmAngleAttrib(i, 0.5, c), for example, writes 0.5 with
// kind 1 to the elements.
#define BLX_PARM(SetName, SetListName, Kind)                                                                     \
  HRESULT BLXEGSMMultiSelAttributeAccess::SetName(int index, double value, const GUID* c) {                      \
    BLXParmDoubleAttribType v(&value, Kind);                                                                     \
    return WriteToElements(v, index, c);                                                                         \
  }                                                                                                              \
  HRESULT BLXEGSMMultiSelAttributeAccess::SetListName(int index, const BLXListOfDouble& values, const GUID* c) { \
    BLXListOfDouble copy = values;                                                                               \
    BLXParmDoubleListAttribType v(&copy, Kind);                                                                  \
    return WriteToElements(v, index, c);                                                                         \
  }
BLX_PARM(SetParmLengthAttrib, SetListOfParmLengthAttrib, 0)
BLX_PARM(SetParmAngleAttrib, SetListOfParmAngleAttrib, 1)
BLX_PARM(SetParmRealAttrib, SetListOfParmRealAttrib, 2)
BLX_PARM(SetParmAreaAttrib, SetListOfParmAreaAttrib, 3)
#undef BLX_PARM

HRESULT BLXEGSMMultiSelAttributeAccess::SetParmAttribAsCopy(int index, DRXCkeParm* parameter, const GUID* c,
                                                            bool flag) {
  // The wrapper wants the address of a smart pointer, so the raw pointer is put into a local
  // handle that outlives the writes. The flag is passed on to the wrapper without being looked at
  // here.
  DRXCkeParm_var p(parameter);
  BLXParmAttribType v(&p, flag);
  return WriteToElements(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::SetListOfParmAttribAsCopy(int index, const BLXListOfParm& parameters,
                                                                  const GUID* c, bool flag) {
  BLXListOfParm copy = parameters;
  BLXParmListAttribType v(&copy, flag);
  return WriteToElements(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::InsertIntoListOfParmAttrib(int index, int position, double value,
                                                                   const GUID* c) {
  // Value and position travel together in the wrapper, so each element written gets the same value
  // with the same position in its own list.
  BLXParmDoubleListInsertAttribType v(&value, position);
  return WriteToElements(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::GetParmAttrib(int index, DRXCkeParm_var& parameter, const GUID* c, bool flag) {
  BLXParmAttribType v(&parameter, flag);
  return ReadFromCurrent(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::GetParmAttrib(int index, double& value, const GUID* c) {
  // The getter has no kind argument, so parameters of the four kinds are read through this one
  // method, which passes 0 as the length setters do.
  BLXParmDoubleAttribType v(&value, 0);
  return ReadFromCurrent(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::GetListOfParmAttrib(int index, BLXListOfParm& parameters, const GUID* c,
                                                            bool flag) {
  BLXParmListAttribType v(&parameters, flag);
  return ReadFromCurrent(v, index, c);
}
HRESULT BLXEGSMMultiSelAttributeAccess::GetListOfParmAttrib(int index, BLXListOfDouble& values, const GUID* c) {
  BLXParmDoubleListAttribType v(&values, 0);
  return ReadFromCurrent(v, index, c);
}

// ---- spec objects

HRESULT BLXEGSMMultiSelAttributeAccess::SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) {
  DRXBaseUnknown_var value(object);
  BLXSpecObjectAttribType v(&value);
  // Reaggregation follows a write that returned exactly S_OK, and its result then replaces that of
  // the write. Any other code, including a success code such as 1, is returned and leaves the
  // ownership of the object untouched.
  const HRESULT hr = WriteToElements(v, index, component);
  return hr == S_OK ? BLXContextualReaggregateObject(GetExtendedObject(), object) : hr;
}

HRESULT BLXEGSMMultiSelAttributeAccess::GetSpecObjAttrib(int index, DRXBaseUnknown_var& object, const GUID* component,
                                                         int mode, BLXListOfSpecObj* list) {
  // Just the plain object form is served. A request with a list or with another mode fails before
  // the current element is even looked up, and object keeps its value.
  if (list || mode != BLX_Objects) return E_FAIL;
  BLXSpecObjectAttribType v(&object);
  return ReadFromCurrent(v, index, component);
}

// There are two sources for the size. For an input attribute it is the number of inputs over the
// whole multi-selection, for any other attribute the list length on the current element. It must
// agree with what GetListOfSpecObjAttrib would deliver for the same arguments.
HRESULT BLXEGSMMultiSelAttributeAccess::GetListOfSpecObjSize(int index, int& size, const GUID* component, int mode) {
  if (!component) return E_INVALIDARG;
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXIAttributeAccess_var current;
  bool switched = false;
  HRESULT hr = retrieve.GetCurrentElement(current, component, &switched);
  if (FAILED(hr)) {
    BLXSoftAssertion(kMultiSelAccessSource, kAtListSize);
    return hr;
  }
  BLXIGSMMultiSelAccessConfiguration_var configuration(current.get());
  int type = 0;
  if (configuration && configuration->IsAMultiSelAttribute(index, component, type)) {
    // When the lookup reports a switch, the input attribute counts as empty and the inputs are not
    // consulted. The reading method answers with an empty list in the same case.
    if (switched) {
      size = 0;
      return S_OK;
    }
    // The type was filled in by IsAMultiSelAttribute and limits the count to the inputs belonging
    // to this attribute.
    hr = retrieve.CountInputs(type, size);
    if (FAILED(hr)) BLXSoftAssertion(kMultiSelAccessSource, kAtListSize);
    return hr;
  }
  BLXListOfSpecObj none;
  BLXSpecObjectListAttribType v(&none, mode);
  // This looks the current element up again and also checks that the component is shared, a check
  // the input path above does not make.
  hr = ReadSizeFromCurrent(v, index, component, size);
  if (FAILED(hr)) BLXSoftAssertion(kMultiSelAccessSource, kAtListSize);
  return hr;
}

HRESULT BLXEGSMMultiSelAttributeAccess::GetListOfSpecObjAttrib(int index, BLXListOfSpecObj& objects,
                                                               const GUID* component, int mode) {
  if (!component) return E_INVALIDARG;
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXIAttributeAccess_var current;
  bool switched = false;
  HRESULT hr = retrieve.GetCurrentElement(current, component, &switched);
  if (FAILED(hr)) {
    BLXSoftAssertion(kMultiSelAccessSource, kAtListRead);
    return hr;
  }
  BLXIGSMMultiSelAccessConfiguration_var configuration(current.get());
  int type = 0;
  if (configuration && configuration->IsAMultiSelAttribute(index, component, type)) {
    // Clearing comes first so that the switched case can return S_OK with an empty list instead of
    // whatever the caller had in it.
    objects.clear();
    if (switched) return S_OK;
    // The mode decides what the attribute stands for: BLX_Objects yields the elements of the
    // multi-selection themselves, any other mode the inputs of the given type.
    if (mode == BLX_Objects) {
      BLXListOfSpecObj* elements = nullptr;
      hr = retrieve.GetElements(elements);
      // A success without a list is turned into a failure here, because the next line dereferences
      // the pointer.
      if (SUCCEEDED(hr) && !elements) hr = E_FAIL;
      if (SUCCEEDED(hr)) objects = *elements;
    } else {
      hr = retrieve.GetInputs(type, objects);
    }
    if (FAILED(hr)) BLXSoftAssertion(kMultiSelAccessSource, kAtListRead);
    return hr;
  }
  BLXSpecObjectListAttribType v(&objects, mode);
  hr = ReadFromCurrent(v, index, component);
  if (FAILED(hr)) BLXSoftAssertion(kMultiSelAccessSource, kAtListRead);
  return hr;
}

// For an input attribute the wanted list is compared with the present inputs and just the
// difference is applied: matching inputs stay, then one is replaced, or empty elements are filled,
// surplus inputs removed and new ones added. If elements were added, they are afterwards aligned
// with the current element. Other attributes take the ordinary shared write.
HRESULT BLXEGSMMultiSelAttributeAccess::SetListOfSpecObjAttrib(int index, const BLXListOfSpecObj& objects,
                                                               const GUID* component) {
  if (!component) return E_INVALIDARG;
  DRXBaseUnknown* ms = GetExtendedObject();
  BLXMultiSelRetrieveObj retrieve(ms);
  BLXIAttributeAccess_var current;
  bool switched = false;
  HRESULT result = retrieve.GetCurrentElement(current, component, &switched);
  if (FAILED(result)) {
    BLXSoftAssertion(kMultiSelAccessSource, kAtListWrite);
    return result;
  }
  BLXIGSMMultiSelAccessConfiguration_var configuration(current.get());
  bool single = true;
  int type = 0;
  // The order of the tests matters: single and type are outputs of these calls and are used
  // further down. If either call declines, the attribute is handled as an ordinary one.
  const bool inputPath = configuration && SUCCEEDED(configuration->UsesOneMultiSelElementTypeOnly(single)) &&
                         configuration->IsAMultiSelAttribute(index, component, type);
  if (!inputPath) {
    BLXListOfSpecObj copy = objects;
    BLXSpecObjectListAttribType v(&copy, BLX_Elements);
    result = WriteToElements(v, index, component);
    if (result == S_OK) result = BLXContextualReaggregateObjects(ms, objects);
    if (FAILED(result)) BLXSoftAssertion(kMultiSelAccessSource, kAtListWrite);
    return result;
  }

  // The flag leads to the alignment of new elements at the end, and the snapshot keeps the
  // elements from before the addition so that the new ones can be told apart.
  bool added = false;
  BLXListOfSpecObj snapshot;
  if (objects.empty()) {
    int count = 0;
    if (switched) {
      // The value 1 is a success code that stands for nothing to do. It skips the synchronization
      // with the template and is returned to the caller as it is.
      result = 1;
    } else {
      result = retrieve.CountInputs(type, count);
      if (SUCCEEDED(result)) result = count < 1 ? 1 : retrieve.RemoveAllInputs(type);
    }
  } else if (switched) {
    // Inputs cannot be set while the lookup reports a switch; clearing is accepted because the
    // list already counts as empty then.
    BLXSoftAssertion(kMultiSelAccessSource, kAtListWrite);
    return E_FAIL;
  } else {
    BLXListOfSpecObj existing;
    BLXListOfSpecObj fresh;
    result = retrieve.GetInputs(type, existing);
    if (SUCCEEDED(result)) {
      // Each match uses up one present input, so duplicates are paired one to one. With inputs {A,
      // B} and wanted {A, C, C}, A drops out, leaving B to be removed and both Cs as new. A null
      // entry matches nothing and is treated as new.
      for (const DRXBaseUnknown_var& o : objects) {
        auto at = std::find_if(existing.begin(), existing.end(),
                               [&](const DRXBaseUnknown_var& e) { return e && o && e->IsEqual(o); });
        if (at != existing.end())
          existing.erase(at);
        else
          fresh.push_back(o);
      }
      // Position plays no part in the comparison, so {B, A} against present inputs {A, B} also
      // ends here as unchanged.
      if (existing.empty() && fresh.empty()) {
        result = 1;
      } else if (existing.size() == 1 && fresh.size() == 1) {
        // One gone and one new is handled as an exchange. Neither removal nor addition takes
        // place, and the alignment of new elements below is skipped.
        result = retrieve.ReplaceInput(existing.front(), fresh.front(), type);
      } else {
        int used = 0;
        if (!fresh.empty()) {
          result = retrieve.FillEmptyElements(fresh, type, used);
          // The count returned in used refers to the front of the list, so those entries are
          // dropped and the rest goes on to AddInputs. With three new inputs and two placed, one
          // is left.
          if (SUCCEEDED(result)) fresh.erase(fresh.begin(), fresh.begin() + used);
        }
        if (SUCCEEDED(result) && !existing.empty()) result = retrieve.RemoveInputs(existing, type);
        if (SUCCEEDED(result) && !fresh.empty()) {
          BLXListOfSpecObj* elements = nullptr;
          result = retrieve.GetElements(elements);
          if (SUCCEEDED(result) && elements) {
            // The list itself is copied, not the pointer, since the snapshot must keep the state
            // from before AddInputs.
            snapshot = *elements;
            result = retrieve.AddInputs(fresh, type, single);
            added = true;
          }
        }
      }
    }
  }
  // The synchronization is tied to exactly S_OK, so an unchanged selection, reported as 1, does
  // not trigger it. Its own outcome does not affect the result.
  if (result == S_OK) retrieve.SynchronizeWithTemplate();
  if (FAILED(result)) {
    BLXSoftAssertion(kMultiSelAccessSource, kAtListWrite);
    return result;
  }
  if (!added) return result;

  // New elements take the current element's own components and its parameters.
  BLXListOfSpecObj* elements = nullptr;
  // The elements are fetched again so that those just added are included. The return value may be
  // ignored, as a missing list is caught by the check two lines below.
  retrieve.GetElements(elements);
  BLXIFeatureDataPropagation_var propagation(current.get());
  if (!elements || elements->empty() || !propagation || !configuration) result = E_FAIL;
  std::vector<const GUID*> ids;
  if (SUCCEEDED(result)) {
    const DRXBaseUnknown_var first = elements->front();
    BLXIGSMMultiSelAccessConfiguration_var firstConfiguration(first.get());
    for (int i = 0; i < current->GetNDefinitionComponents() && SUCCEEDED(result); ++i) {
      const GUID* id = current->GetDefinitionComponentAccessKey(i);
      if (!id) {
        result = E_FAIL;
        break;
      }
      void* out = nullptr;
      const bool answers = SUCCEEDED(first->QueryInterface(*id, &out)) && out;
      // A successful QueryInterface hands out a reference. Just the answer matters here, so the
      // reference is given back at once to avoid a leak.
      if (answers) static_cast<DRXBaseUnknown*>(out)->Release();
      // A component id is collected unless the first element both implements it and declares it
      // shared. If X is implemented and shared while Y is not shared, ids holds just Y.
      if (!answers || !firstConfiguration || !firstConfiguration->IsASharedComponent(id)) ids.push_back(id);
    }
  }
  const BLXListOfInt parameters{10, 11};
  for (std::size_t i = 0; SUCCEEDED(result) && i < elements->size(); ++i)
    result = propagation->PropagateFeatureAttributes((*elements)[i], 0, ids.data(), static_cast<int>(ids.size()),
                                                     &parameters);
  if (SUCCEEDED(result)) {
    // A second retriever reads the list after the propagation. With a snapshot of {E1, E2} and
    // {E1, E2, E3} now, just E3 is post-processed.
    BLXMultiSelRetrieveObj again(ms);
    BLXListOfSpecObj* now = nullptr;
    result = again.GetElements(now);
    if (SUCCEEDED(result) && !now) result = E_FAIL;
    for (std::size_t i = 0; SUCCEEDED(result) && i < now->size(); ++i) {
      const DRXBaseUnknown_var& element = (*now)[i];
      const bool old = std::any_of(snapshot.begin(), snapshot.end(),
                                   [&](const DRXBaseUnknown_var& s) { return SameAccessObject(s, element); });
      if (old) continue;
      BLXIGSMMultiSelAccessConfiguration_var made(element.get());
      // A new element without the access configuration cannot be completed and fails the call; the
      // loop then stops at it.
      result = made ? made->PostProcessSubfeatureCreation() : E_FAIL;
    }
  }
  if (FAILED(result)) BLXSoftAssertion(kMultiSelAccessSource, kAtListWrite);
  return result;
}
