// The selection sets of a multi-selection: those of its current element, with
// the attribute that holds the elements' inputs read and written as the list of
// all inputs through the multi-selection's own attribute access.
#include "BLXAssertion.h"
#include "BLXGSMMultiSelExtension.h"

namespace {
constexpr const char* kMultiSelSelectionSource = "BLXEGSMMultiSelSelection";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSelectionTypes = 58;
constexpr int kAtMultipleFlag = 77;
constexpr int kAtListFlag = 121;
constexpr int kAtCallerListFlag = 150;
constexpr int kAtSet = 188;
constexpr int kAtRestrictions = 262;
constexpr int kAtNotImplemented = 290;

// What one call needs to know about the current element. `selection` and `configuration` can be
// empty even after FindCurrent succeeds, so they are tested before use.
struct Current {
  BLXIAttributeAccess_var element;
  BLXISelection_var selection;
  BLXIGSMMultiSelAccessConfiguration_var configuration;
};

// Fails only when the current element cannot be retrieved. A missing interface is no failure here,
// which lets each method choose its own answer for it: -1, S_OK, E_FAIL or a fixed bool.
HRESULT FindCurrent(DRXBaseUnknown* ms, const GUID* component, Current& current) {
  BLXMultiSelRetrieveObj retrieve(ms);
  const HRESULT hr = retrieve.GetCurrentElement(current.element, component);
  if (FAILED(hr)) return hr;
  current.selection = BLXISelection_var(current.element.get());
  current.configuration = BLXIGSMMultiSelAccessConfiguration_var(current.element.get());
  return S_OK;
}

// Tells whether the attribute stands for the list of all inputs. Without an access configuration
// the answer is false and the attribute is handled like an ordinary one. The type is required by
// the call and dropped.
bool IsInputAttribute(Current& c, int attribute, const GUID* component) {
  int type = 0;
  return c.configuration && c.configuration->IsAMultiSelAttribute(attribute, component, type);
}
}  // namespace

int BLXEGSMMultiSelSelection::GetNSelectionSets(const GUID* component) {
  Current c;
  // The return value is a count, so failure is signalled by -1, which no real count can equal. A
  // null component is not refused here, unlike in the set methods.
  if (FAILED(FindCurrent(GetExtendedObject(), component, c)) || !c.selection) return -1;
  return c.selection->GetNSelectionSets(component);
}

HRESULT BLXEGSMMultiSelSelection::GetSelectionTypes(int set, std::vector<int>& types, const GUID* component,
                                                    bool* multiple, bool*) {
  // Both outputs are reset before the first check, so that an early return leaves an empty list
  // and false instead of old values.
  types.clear();
  if (multiple) *multiple = false;
  if (!component) {
    BLXSoftAssertion(kMultiSelSelectionSource, kAtSelectionTypes);
    return E_INVALIDARG;
  }
  Current c;
  HRESULT hr = FindCurrent(GetExtendedObject(), component, c);
  if (FAILED(hr)) return hr;
  int attribute = -1;
  bool list = false;
  // The attribute behind the set is needed to recognise the input set below; the list flag is not
  // used.
  if (!c.selection || FAILED(c.selection->GetSelectionSetAttribute(set, attribute, list, component))) return E_FAIL;
  hr = c.selection->GetSelectionTypes(set, types, component, multiple, nullptr);
  if (multiple && IsInputAttribute(c, attribute, component)) {
    // An element holds one input and should answer false; a true is reported. Either way the
    // caller gets true, because the set of the multi-selection stands for all inputs.
    if (*multiple) BLXSoftAssertion(kMultiSelSelectionSource, kAtMultipleFlag);
    *multiple = true;
  }
  return hr;
}

HRESULT BLXEGSMMultiSelSelection::GetSelectionSetAttribute(int set, int& attribute, bool& list, const GUID* component) {
  if (!component) return E_INVALIDARG;
  Current c;
  HRESULT hr = FindCurrent(GetExtendedObject(), component, c);
  if (FAILED(hr)) return hr;
  if (!c.selection) return E_FAIL;
  // Locals take the element's answer, so the caller's variables change only when the lookup
  // succeeds.
  int a = -1;
  bool l = false;
  if (FAILED(hr = c.selection->GetSelectionSetAttribute(set, a, l, component))) return hr;
  // The element describes its input as a single object, the multi-selection as a list: attribute 3
  // with list false leaves here as attribute 3 with list true.
  if (IsInputAttribute(c, a, component)) {
    if (l) BLXSoftAssertion(kMultiSelSelectionSource, kAtListFlag);
    l = true;
  }
  attribute = a;
  list = l;
  return hr;
}

HRESULT BLXEGSMMultiSelSelection::GetAttributeSelectionSet(int attribute, bool list, const GUID* component, int& set) {
  if (!component) return E_INVALIDARG;
  Current c;
  const HRESULT hr = FindCurrent(GetExtendedObject(), component, c);
  if (FAILED(hr)) return hr;
  if (!c.selection) return E_FAIL;
  // The reverse of GetSelectionSetAttribute: the caller asks for a list, but the element knows the
  // attribute as a single object, so the flag is turned off before the element is asked. Passing
  // true on would look for a set the element does not describe.
  if (IsInputAttribute(c, attribute, component)) {
    if (!list) BLXSoftAssertion(kMultiSelSelectionSource, kAtCallerListFlag);
    list = false;
  }
  return c.selection->GetAttributeSelectionSet(attribute, list, component, set);
}

HRESULT BLXEGSMMultiSelSelection::GetSelectionSet(int set, BLXListOfSpecObj& objects, const GUID* component) {
  if (!component) return E_INVALIDARG;
  DRXBaseUnknown* ms = GetExtendedObject();
  Current c;
  HRESULT hr = FindCurrent(ms, component, c);
  if (FAILED(hr)) return hr;
  // No selection interface means nothing to read: S_OK, with the caller's list left as it came.
  if (!c.selection) return S_OK;
  int attribute = -1;
  bool list = false;
  if (FAILED(hr = c.selection->GetSelectionSetAttribute(set, attribute, list, component))) return hr;
  // The current element alone knows just its own input, so the full list is read through the
  // multi-selection's own attribute access.
  if (IsInputAttribute(c, attribute, component)) {
    if (list) BLXSoftAssertion(kMultiSelSelectionSource, kAtListFlag);
    BLXIAttributeAccess_var own(ms);
    if (!own) return E_FAIL;
    return own->GetListOfSpecObjAttrib(attribute, objects, component, BLXIAttributeAccess::BLX_Elements);
  }
  // Other sets are answered by the current element on behalf of all, which holds only for a shared
  // component. Any other answer, E_NOINTERFACE included, becomes E_FAIL.
  if (BLXCheckSharedComponent(c.element, component) != S_OK) return E_FAIL;
  return c.selection->GetSelectionSet(set, objects, component);
}

// An input set is handed over whole to the multi-selection's own attribute access. Any other set
// must belong to a shared component and is written to the current element first, then to the
// elements, stopping at the first failure without undoing earlier writes.
HRESULT BLXEGSMMultiSelSelection::SetSelectionSet(int set, const BLXListOfSpecObj& objects, const GUID* component) {
  if (!component) return E_INVALIDARG;
  DRXBaseUnknown* ms = GetExtendedObject();
  Current c;
  HRESULT hr = FindCurrent(ms, component, c);
  if (FAILED(hr)) return hr;
  if (!c.selection) return S_OK;
  int attribute = -1;
  bool list = false;
  if (FAILED(hr = c.selection->GetSelectionSetAttribute(set, attribute, list, component))) return hr;
  if (IsInputAttribute(c, attribute, component)) {
    if (list) BLXSoftAssertion(kMultiSelSelectionSource, kAtListFlag);
    BLXIAttributeAccess_var own(ms);
    if (!own) return E_FAIL;
    return own->SetListOfSpecObjAttrib(attribute, objects, component);
  }
  if (BLXCheckSharedComponent(c.element, component) != S_OK) return E_FAIL;
  HRESULT result = c.selection->SetSelectionSet(set, objects, component);
  // Comes after the current element has accepted the objects and before the other elements refer
  // to them, since it moves objects that the current element owns out from under it. A success
  // code other than S_OK skips this step but not the loop below.
  if (result == S_OK) result = BLXContextualReaggregateObjects(ms, objects);
  if (SUCCEEDED(result)) {
    BLXMultiSelRetrieveObj retrieve(ms);
    BLXListOfSpecObj all;
    result = retrieve.GetAllElements(all);
    for (const DRXBaseUnknown_var& element : all) {
      // Tested before each write, so it covers both a failed GetAllElements and a failure of the
      // previous element.
      if (FAILED(result)) break;
      BLXISelection_var selection(element.get());
      result = selection ? selection->SetSelectionSet(set, objects, component) : E_FAIL;
    }
  }
  if (FAILED(result)) BLXSoftAssertion(kMultiSelSelectionSource, kAtSet);
  return result;
}

// Asks the first element of the list, not the current one; the current element is used only when
// the list is missing or empty. Failing to get the list is reported but does not end the call.
HRESULT BLXEGSMMultiSelSelection::GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& allowed,
                                                                 BLXListOfSpecObj& refused, const GUID* component) {
  DRXBaseUnknown* ms = GetExtendedObject();
  BLXMultiSelRetrieveObj retrieve(ms);
  BLXListOfSpecObj* elements = nullptr;
  if (FAILED(retrieve.GetElements(elements))) BLXSoftAssertion(kMultiSelSelectionSource, kAtRestrictions);
  DRXBaseUnknown_var target;
  if (elements && !elements->empty()) {
    target = elements->front();
  } else {
    BLXIAttributeAccess_var current;
    retrieve.GetCurrentElement(current);
    target = DRXBaseUnknown_var(current.get());
  }
  BLXISelection_var selection(target.get());
  if (!selection) {
    BLXSoftAssertion(kMultiSelSelectionSource, kAtRestrictions);
    return E_FAIL;
  }
  return selection->GetObjectSelectionRestrictions(set, allowed, refused, component);
}

bool BLXEGSMMultiSelSelection::BRepSelectionAllowed(int set, const GUID* component) {
  Current c;
  // With no element to ask, the answer is permissive here, while MultipleObjectsAllowed answers
  // false in the same case.
  if (!component || FAILED(FindCurrent(GetExtendedObject(), component, c)) || !c.selection) return true;
  return c.selection->BRepSelectionAllowed(set, component);
}

bool BLXEGSMMultiSelSelection::MultipleObjectsAllowed(int set, const GUID* component) {
  Current c;
  if (!component || FAILED(FindCurrent(GetExtendedObject(), component, c)) || !c.selection) return false;
  return c.selection->MultipleObjectsAllowed(set, component);
}

HRESULT BLXEGSMMultiSelSelection::GetRoleSelectionSet(int, int&) {
  // GetRequestedBehavior reports the same position, so a logged report does not tell which of the
  // two was called. Both leave their output unset.
  BLXSoftAssertion(kMultiSelSelectionSource, kAtNotImplemented);
  return E_NOTIMPL;
}

HRESULT BLXEGSMMultiSelSelection::GetRequestedBehavior(int, int&) {
  BLXSoftAssertion(kMultiSelSelectionSource, kAtNotImplemented);
  return E_NOTIMPL;
}

// The element's state and flag are passed on unchanged. On the early returns neither output is
// written.
HRESULT BLXEGSMMultiSelSelection::GetSelectionSetState(int set, const GUID* component, int& state, bool& flag) {
  if (!component) return E_INVALIDARG;
  Current c;
  const HRESULT hr = FindCurrent(GetExtendedObject(), component, c);
  if (FAILED(hr)) return hr;
  if (!c.selection) return E_FAIL;
  return c.selection->GetSelectionSetState(set, component, state, flag);
}
