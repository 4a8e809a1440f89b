// The display properties and the result description of a multi-selection:
// properties read from the current element and written to every element;
// results gathered over the elements.
#include "BLXAssertion.h"
#include "BLXGSMMultiSelExtension.h"

namespace {
constexpr const char* kPropertyAccessSource = "BLXEGSMMultiSelPropertyAccess";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoProperties = 44;
constexpr int kAtSetFailed = 97;
constexpr int kAtOtherAnswered = 103;
// One position per kind of report, though several methods can share one: kAtListFlag is used by
// the attribute lookup, the read and the write of the selection class, while the positions here
// belong to one place each.
constexpr int kAtPropertyAccessSetDefaults = 131;

// Picks the typed setter from the kind stored in the value, so that the loop in SetOnElements
// needs no knowledge of the property's type. A kind without a case gives E_FAIL before the element
// is touched.
HRESULT SetOn(BLXIPropertyAccess* properties, int index, const CORBAAny& value) {
  switch (value.GetKind()) {
    case CORBAAny::Kind::Long:
      return properties->SetDRXLONG32Property(index, value.AsLong());
    case CORBAAny::Kind::UShort:
      // Booleans travel as UShort and are reduced to 0 or 1 here: a stored 5 would reach the
      // element as 1.
      return properties->SetBoolProperty(index, static_cast<unsigned char>(value.AsUShort() != 0));
    case CORBAAny::Kind::Double:
      return properties->SetDoubleProperty(index, value.AsDouble());
    case CORBAAny::Kind::String:
      return properties->SetDRXUnicodeStringProperty(index, value.AsString());
    default:
      return E_FAIL;
  }
}
}  // namespace

// Shared by the four getters. A current element without the property interface is reported here
// and comes back as an empty handle, so callers test the handle and need not report again.
BLXIPropertyAccess_var BLXEGSMMultiSelPropertyAccess::CurrentProperties() {
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXIAttributeAccess_var current;
  retrieve.GetCurrentElement(current);
  BLXIPropertyAccess_var properties(current.get());
  if (!properties) BLXSoftAssertion(kPropertyAccessSource, kAtNoProperties);
  return properties;
}

// The caller's value is written on every path: the element's answer on success, otherwise 0. A
// missing property interface counts as success and gives S_OK with 0, while a failing element's
// code is passed on together with 0.
HRESULT BLXEGSMMultiSelPropertyAccess::GetBoolProperty(int index, unsigned char& value) {
  BLXIPropertyAccess_var p = CurrentProperties();
  CORBAAny any = CORBAAny::FromBoolean(0);
  unsigned char v = 0;
  const HRESULT hr = p ? p->GetBoolProperty(index, v) : S_OK;
  if (SUCCEEDED(hr)) any = CORBAAny::FromBoolean(v);
  value = static_cast<unsigned char>(any.AsUShort());
  return hr;
}

HRESULT BLXEGSMMultiSelPropertyAccess::GetDoubleProperty(int index, double& value) {
  BLXIPropertyAccess_var p = CurrentProperties();
  double v = 0.0;
  const HRESULT hr = p ? p->GetDoubleProperty(index, v) : S_OK;
  // `v` counts only after success; whatever a failing element may have left in it is replaced by
  // 0.0.
  value = CORBAAny::FromDouble(SUCCEEDED(hr) ? v : 0.0).AsDouble();
  return hr;
}

HRESULT BLXEGSMMultiSelPropertyAccess::GetDRXLONG32Property(int index, int& value) {
  BLXIPropertyAccess_var p = CurrentProperties();
  int v = 0;
  const HRESULT hr = p ? p->GetDRXLONG32Property(index, v) : S_OK;
  value = CORBAAny::FromLong(SUCCEEDED(hr) ? v : 0).AsLong();
  return hr;
}

HRESULT BLXEGSMMultiSelPropertyAccess::GetDRXUnicodeStringProperty(int index, DRXUnicodeString& value) {
  BLXIPropertyAccess_var p = CurrentProperties();
  DRXUnicodeString v;
  // With no property interface the text stays empty and the result is S_OK, so a caller cannot
  // tell this case from an element whose text is empty.
  const HRESULT hr = p ? p->GetDRXUnicodeStringProperty(index, v) : S_OK;
  value = CORBAAny::FromString(SUCCEEDED(hr) ? v : DRXUnicodeString()).AsString();
  return hr;
}

// Writes the current element first and the others in list order, and stops at the first answer
// that is not S_OK. Nothing is rolled back: if the third of five elements fails, the first two
// keep the new value and the last two keep the old one.
HRESULT BLXEGSMMultiSelPropertyAccess::SetOnElements(int index, const CORBAAny& value) {
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXIAttributeAccess_var current;
  // Checked before the first write, so a missing current element or one without a spec object
  // leaves all elements unchanged.
  if (FAILED(retrieve.GetCurrentElement(current)) || !BLXGetSpecObject(current)) return E_FAIL;
  BLXListOfSpecObj* elements = nullptr;
  HRESULT hr = retrieve.GetElements(elements);
  if (FAILED(hr)) return hr;
  // Starting with the current element and skipping it in the loop below writes it once, and first.
  // With elements A, B, C and B current, the order is B, A, C.
  BLXListOfSpecObj order{DRXBaseUnknown_var(current.get())};
  for (const DRXBaseUnknown_var& e : *elements)
    if (!(e && e->IsEqual(current))) order.push_back(e);
  HRESULT result = S_OK;
  // The test is for S_OK, not for success in general: an element that answers 1 (S_FALSE) also
  // ends the loop, and 1 is returned.
  for (std::size_t i = 0; i < order.size() && result == S_OK; ++i) {
    BLXIPropertyAccess_var properties(order[i].get());
    result = properties ? SetOn(properties, index, value) : E_FAIL;
    if (FAILED(result)) BLXSoftAssertion(kPropertyAccessSource, kAtSetFailed);
    // Reaching i > 0 means that the current element answered S_OK, so a 1 here shows that the
    // elements disagree. A 1 from the current element itself ends the loop without a report.
    if (result == 1 && i > 0) BLXSoftAssertion(kPropertyAccessSource, kAtOtherAnswered);
  }
  return result;
}

HRESULT BLXEGSMMultiSelPropertyAccess::SetBoolProperty(int index, unsigned char value) {
  return SetOnElements(index, CORBAAny::FromBoolean(value));
}
HRESULT BLXEGSMMultiSelPropertyAccess::SetDoubleProperty(int index, double value) {
  return SetOnElements(index, CORBAAny::FromDouble(value));
}
HRESULT BLXEGSMMultiSelPropertyAccess::SetDRXLONG32Property(int index, int value) {
  return SetOnElements(index, CORBAAny::FromLong(value));
}
HRESULT BLXEGSMMultiSelPropertyAccess::SetDRXUnicodeStringProperty(int index, const DRXUnicodeString& value) {
  return SetOnElements(index, CORBAAny::FromString(value));
}

// Defaults cannot be set through a multi-selection: the call is reported, fails, and changes no
// element.
HRESULT BLXEGSMMultiSelPropertyAccess::SetDefaults() {
  BLXSoftAssertion(kPropertyAccessSource, kAtPropertyAccessSetDefaults);
  return E_FAIL;
}

// ---- result description

HRESULT BLXEGSMMultiSelResultDescription::GetResultTypeDescription(DRXUnicodeString& description) {
  description = DRXUnicodeString("Wireframe");
  return S_OK;
}

HRESULT BLXEGSMMultiSelResultDescription::MayResultBeMultidimensional(int& may) {
  may = 1;
  return S_OK;
}

HRESULT BLXEGSMMultiSelResultDescription::GetListOfResultObjects(BLXListOfSpecObj& results, int) {
  // The gathering method appends, so without this a list passed in twice would hold every element
  // twice. The option is ignored.
  results.clear();
  return GetListOfAdditionalResultSpecObjects(results, 0);
}

// Collects the elements that have a result, not the result objects themselves. An element without
// a spec object, or whose GetResult is null, is left out without an error.
HRESULT BLXEGSMMultiSelResultDescription::GetResultBodies(BLXListOfSpecObj& bodies) {
  bodies.clear();
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXListOfSpecObj* elements = nullptr;
  const HRESULT hr = retrieve.GetElements(elements);
  if (FAILED(hr)) return hr;
  for (const DRXBaseUnknown_var& e : *elements)
    if (DRXSpecObject* spec = BLXGetSpecObject(e); spec && spec->GetResult()) bodies.push_back(e);
  return S_OK;
}

// Appends to what the list already holds and skips null entries. The filter is ignored.
HRESULT BLXEGSMMultiSelResultDescription::GetListOfAdditionalResultSpecObjects(BLXListOfSpecObj& objects, int) {
  BLXMultiSelRetrieveObj retrieve(GetExtendedObject());
  BLXListOfSpecObj* elements = nullptr;
  const HRESULT hr = retrieve.GetElements(elements);
  if (FAILED(hr)) return hr;
  for (const DRXBaseUnknown_var& e : *elements)
    if (e) objects.push_back(e);
  return S_OK;
}
