// The feature framework's attribute access, values: bools, ints, doubles,
// mathematical values and strings.
#include "BLXFeatureAttributeBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BLXCkeParmAttributeServices.h"
#include "BLXErrors.h"
#include "BLXFeatureAttributeBaseInternal.h"
#include "BLXFeaturePropertyBase.h"

// ---- numbers: bools, ints, doubles, mathematical values

HRESULT BLXFeatureAttributeBase::SetNumbers(BLXAttrDefType type, int index, const std::vector<double>& numbers,
                                            const GUID* component) {
  // The typed number setters all funnel into this method as a flat list of doubles, so one place
  // does the checking, storing and notifying. The values are tested before the slot is resolved,
  // and if either step fails nothing is stored and the reactor is not called.
  Slot slot;
  if (!Finite(numbers) || FAILED(Address(component, type, index, slot))) return E_FAIL;
  // The reactor hears a change, not a write of the value already held.
  std::vector<double> before;
  // The old value has to be read before Store replaces it. GetNumbers falls back to the record's
  // default, so writing 5 over an unset integer whose default is 5 counts as unchanged. If there
  // is no old value to read, the write counts as a change. The comparison is exact, with no
  // tolerance.
  const bool unchanged = !IsList(type) && SUCCEEDED(GetNumbers(type, index, before, component)) && before == numbers;
  // The store happens even when the value is unchanged, so a value that merely equalled the
  // default becomes an explicitly stored one.
  Store(slot, type, index, DRXAttrValue{numbers, {}, {}, {}});
  // List types never reach the reactor. For the others it receives only the first number,
  // truncated to an integer: 2.7 is passed on as 2, and a point by its X alone.
  if (!IsList(type) && !numbers.empty() && !unchanged) React(slot, type, index, static_cast<int>(numbers[0]));
  return S_OK;
}

// Reads a value in two stages, first what is stored in the slot, then the default in the
// attribute's definition record. A success for a non-list type guarantees at least one number,
// which the scalar getters rely on when they take element 0 without a check.
HRESULT BLXFeatureAttributeBase::GetNumbers(BLXAttrDefType type, int index, std::vector<double>& numbers,
                                            const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, type, index, slot))) return E_FAIL;
  if (const DRXAttrValue* v = Stored(slot, type, index)) {
    // A stored entry without numbers fails for a single value and does not fall through to the
    // default. For a list it is simply an empty list.
    if (!IsList(type) && v->numbers.empty()) return E_FAIL;
    numbers = v->numbers;
    return S_OK;
  }
  numbers.clear();
  // Lists take no default from the record: one that was never set reads as empty and succeeds.
  if (IsList(type)) return S_OK;
  // The record's concrete class decides which default applies, not the type argument. The default
  // for a mathematical value is an array whose length comes from MathWidth, and a null array
  // leaves the result empty.
  if (auto* b = dynamic_cast<const BLXBoolAttributeDefData*>(slot.record))
    numbers.push_back(b->GetDefault() ? 1 : 0);
  else if (auto* n = dynamic_cast<const BLXIntAttributeDefData*>(slot.record))
    numbers.push_back(n->GetDefault());
  else if (auto* d = dynamic_cast<const BLXDoubleAttributeDefData*>(slot.record))
    numbers.push_back(d->GetDefault());
  else if (auto* m = dynamic_cast<const BLXMathAttributeDefData*>(slot.record); m && m->GetDefaults())
    numbers.assign(m->GetDefaults(), m->GetDefaults() + MathWidth(m));
  // Empty here means that the record matched none of the classes above or had no mathematical
  // defaults, so there is no value to give.
  return numbers.empty() ? E_FAIL : S_OK;
}

// Any nonzero byte is normalized to 1, so writing 1 and then 255 stores the same number and the
// second write is not seen as a change.
HRESULT BLXFeatureAttributeBase::SetBoolAttrib(int index, unsigned char value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Bool, index, {value ? 1.0 : 0.0}, component);
}
HRESULT BLXFeatureAttributeBase::GetBoolAttrib(int index, unsigned char& value, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::Bool, index, n, component))) return E_FAIL;
  // Element 0 exists because GetNumbers fails rather than return an empty single value.
  value = n[0] != 0.0 ? 1 : 0;
  return S_OK;
}
// Each entry is reduced to 0 or 1 on the way in, so {7, 0, -2} is stored as {1, 0, 1}.
HRESULT BLXFeatureAttributeBase::SetListOfBoolAttrib(int index, const BLXListOfInt& values, const GUID* component) {
  std::vector<double> n;
  for (int v : values) n.push_back(v ? 1.0 : 0.0);
  return SetNumbers(BLXAttrDefType::BoolList, index, n, component);
}
// The size is found by reading the whole list. A list never set gives 0 with success, while a slot
// that cannot be resolved gives a failure and leaves size untouched.
HRESULT BLXFeatureAttributeBase::GetListOfBoolSize(int index, int& size, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::BoolList, index, n, component))) return E_FAIL;
  size = static_cast<int>(n.size());
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfBoolAttrib(int index, BLXListOfInt& values, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::BoolList, index, n, component))) return E_FAIL;
  values.assign(n.begin(), n.end());
  return S_OK;
}
// A double represents every 32-bit integer exactly, so the trip through the shared number storage
// loses nothing.
HRESULT BLXFeatureAttributeBase::SetIntAttrib(int index, int value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Int, index, {static_cast<double>(value)}, component);
}
HRESULT BLXFeatureAttributeBase::GetIntAttrib(int index, int& value, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::Int, index, n, component))) return E_FAIL;
  value = static_cast<int>(n[0]);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfIntAttrib(int index, const BLXListOfInt& values, const GUID* component) {
  return SetNumbers(BLXAttrDefType::IntList, index, std::vector<double>(values.begin(), values.end()), component);
}
HRESULT BLXFeatureAttributeBase::GetListOfIntSize(int index, int& size, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::IntList, index, n, component))) return E_FAIL;
  size = static_cast<int>(n.size());
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfIntAttrib(int index, BLXListOfInt& values, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::IntList, index, n, component))) return E_FAIL;
  // The caller's list is cleared only after the read has succeeded, so a failure leaves its old
  // contents in place.
  values.clear();
  for (double d : n) values.push_back(static_cast<int>(d));
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetDoubleAttrib(int index, double value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Double, index, {value}, component);
}
HRESULT BLXFeatureAttributeBase::GetDoubleAttrib(int index, double& value, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::Double, index, n, component))) return E_FAIL;
  value = n[0];
  return S_OK;
}
// Unlike the integer and bool lists, this one can be refused for its contents: a single entry that
// does not pass the Finite test rejects the whole list.
HRESULT BLXFeatureAttributeBase::SetListOfDoubleAttrib(int index, const BLXListOfDouble& values,
                                                       const GUID* component) {
  return SetNumbers(BLXAttrDefType::DoubleList, index, values, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfDoubleSize(int index, int& size, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::DoubleList, index, n, component))) return E_FAIL;
  size = static_cast<int>(n.size());
  return S_OK;
}
// The caller's vector goes straight to GetNumbers with no conversion or temporary, as the element
// types already match.
HRESULT BLXFeatureAttributeBase::GetListOfDoubleAttrib(int index, BLXListOfDouble& values, const GUID* component) {
  return GetNumbers(BLXAttrDefType::DoubleList, index, values, component);
}

// Points, vectors, directions and planes share the one Math type and are stored as bare
// coordinates. Nothing records which kind was written, so a reader has to ask for the kind the
// writer used.
HRESULT BLXFeatureAttributeBase::SetPointAttrib(int index, const DRXMathPoint& value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Math, index, {value.GetX(), value.GetY(), value.GetZ()}, component);
}
HRESULT BLXFeatureAttributeBase::GetPointAttrib(int index, DRXMathPoint& value, const GUID* component) {
  std::vector<double> n;
  // Only a minimum length is tested. Fewer than three numbers fail, but a plane's nine numbers
  // pass and would be read as its origin.
  if (FAILED(GetNumbers(BLXAttrDefType::Math, index, n, component)) || n.size() < 3) return E_FAIL;
  value = DRXMathPoint(n[0], n[1], n[2]);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfPointAttrib(int index, const std::vector<DRXMathPoint>& values,
                                                      const GUID* component) {
  std::vector<double> n;
  // The list is flattened to X, Y, Z per point with no separators, so two points become six
  // numbers and the grouping is recovered purely from position.
  for (const DRXMathPoint& p : values) n.insert(n.end(), {p.GetX(), p.GetY(), p.GetZ()});
  return SetNumbers(BLXAttrDefType::MathList, index, n, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfPointSize(int index, int& size, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  // Integer division ignores an incomplete last triple, in step with FromTriples: seven numbers
  // count as two points, and two points are what the list getter returns.
  size = static_cast<int>(n.size() / 3);
  return S_OK;
}
namespace {
// Flattens anything with GetX, GetY and GetZ, so vectors and directions get the same layout as a
// point list. FromTriples is its inverse.
template <class V>
std::vector<double> TripleNumbers(const std::vector<V>& values) {
  std::vector<double> n;
  for (const V& v : values) n.insert(n.end(), {v.GetX(), v.GetY(), v.GetZ()});
  return n;
}
// The values of a list of triples (a trailing incomplete triple is dropped).
template <class V>
void FromTriples(const std::vector<double>& n, std::vector<V>& values) {
  values.clear();
  // The bound adds to k rather than subtracting from the size, because the size is unsigned and an
  // empty list would wrap around to a huge limit. With seven numbers k takes 0 and 3, then stops
  // at 6 since 8 is not below 7.
  for (std::size_t k = 0; k + 2 < n.size(); k += 3) values.emplace_back(n[k], n[k + 1], n[k + 2]);
}
}  // namespace
HRESULT BLXFeatureAttributeBase::GetListOfPointAttrib(int index, std::vector<DRXMathPoint>& values,
                                                      const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  FromTriples(n, values);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetVectorAttrib(int index, const DRXMathVector& value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Math, index, {value.GetX(), value.GetY(), value.GetZ()}, component);
}
// Reads the same slot as GetPointAttrib at this index, so a stored point comes back here with its
// coordinates as the components.
HRESULT BLXFeatureAttributeBase::GetVectorAttrib(int index, DRXMathVector& value, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::Math, index, n, component)) || n.size() < 3) return E_FAIL;
  value = DRXMathVector(n[0], n[1], n[2]);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetDirectionAttrib(int index, const DRXMathDirection& value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Math, index, {value.GetX(), value.GetY(), value.GetZ()}, component);
}
HRESULT BLXFeatureAttributeBase::GetDirectionAttrib(int index, DRXMathDirection& value, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::Math, index, n, component)) || n.size() < 3) return E_FAIL;
  value = DRXMathDirection(n[0], n[1], n[2]);
  return S_OK;
}
// A plane takes nine numbers in a fixed order: origin, first direction, second direction.
// GetPlaneAttrib and the plane list methods depend on exactly this order.
HRESULT BLXFeatureAttributeBase::SetPlaneAttrib(int index, const DRXMathPlane& value, const GUID* component) {
  const DRXMathPoint& o = value.GetOrigin();
  const DRXMathDirection& u = value.GetFirstDirection();
  const DRXMathDirection& v = value.GetSecondDirection();
  return SetNumbers(BLXAttrDefType::Math, index,
                    {o.GetX(), o.GetY(), o.GetZ(), u.GetX(), u.GetY(), u.GetZ(), v.GetX(), v.GetY(), v.GetZ()},
                    component);
}
HRESULT BLXFeatureAttributeBase::GetPlaneAttrib(int index, DRXMathPlane& value, const GUID* component) {
  std::vector<double> n;
  // Nine numbers are required, so a point, vector or direction stored at this index, having only
  // three, fails here instead of giving a partial plane.
  if (FAILED(GetNumbers(BLXAttrDefType::Math, index, n, component)) || n.size() < 9) return E_FAIL;
  // The two directions are passed to the constructor as vectors built from the stored components.
  value =
      DRXMathPlane(DRXMathPoint(n[0], n[1], n[2]), DRXMathVector(n[3], n[4], n[5]), DRXMathVector(n[6], n[7], n[8]));
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::SetListOfVectorAttrib(int index, const std::vector<DRXMathVector>& values,
                                                       const GUID* component) {
  return SetNumbers(BLXAttrDefType::MathList, index, TripleNumbers(values), component);
}
// Vector lists share type and stride with point lists, so the point count is also the vector
// count. A change to the point layout must keep this true.
HRESULT BLXFeatureAttributeBase::GetListOfVectorSize(int index, int& size, const GUID* component) {
  return GetListOfPointSize(index, size, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfVectorAttrib(int index, std::vector<DRXMathVector>& values,
                                                       const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  FromTriples(n, values);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfDirectionAttrib(int index, const std::vector<DRXMathDirection>& values,
                                                          const GUID* component) {
  return SetNumbers(BLXAttrDefType::MathList, index, TripleNumbers(values), component);
}
// Works for directions for the same reason as for vectors: three numbers per entry in the same
// list type.
HRESULT BLXFeatureAttributeBase::GetListOfDirectionSize(int index, int& size, const GUID* component) {
  return GetListOfPointSize(index, size, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfDirectionAttrib(int index, std::vector<DRXMathDirection>& values,
                                                          const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  FromTriples(n, values);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfPlaneAttrib(int index, const std::vector<DRXMathPlane>& values,
                                                      const GUID* component) {
  std::vector<double> n;
  // Planes go into the same list type as points but with a stride of nine, so a list of one plane
  // would be counted as three by GetListOfPointSize.
  for (const DRXMathPlane& p : values) {
    const DRXMathPoint& o = p.GetOrigin();
    const DRXMathDirection& u = p.GetFirstDirection();
    const DRXMathDirection& v = p.GetSecondDirection();
    n.insert(n.end(), {o.GetX(), o.GetY(), o.GetZ(), u.GetX(), u.GetY(), u.GetZ(), v.GetX(), v.GetY(), v.GetZ()});
  }
  return SetNumbers(BLXAttrDefType::MathList, index, n, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfPlaneSize(int index, int& size, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  // Leftover numbers that do not fill a plane are ignored: 20 numbers count as two planes.
  size = static_cast<int>(n.size() / 9);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfPlaneAttrib(int index, std::vector<DRXMathPlane>& values,
                                                      const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  values.clear();
  // Stops at the last complete group of nine. With 20 numbers k takes 0 and 9, then ends at 18
  // because 26 is not below 20.
  for (std::size_t k = 0; k + 8 < n.size(); k += 9)
    values.emplace_back(DRXMathPoint(n[k], n[k + 1], n[k + 2]), DRXMathVector(n[k + 3], n[k + 4], n[k + 5]),
                        DRXMathVector(n[k + 6], n[k + 7], n[k + 8]));
  return S_OK;
}

// Takes away the attribute instead of writing an empty value. The slot must be resolved first, as
// its id is dereferenced for the removal. React is not called here.
HRESULT BLXFeatureAttributeBase::UnsetMathAttrib(int index, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::Math, index, slot))) return E_FAIL;
  GetSpecObject()->RemoveAttribute(*slot.id, DRXAttrType::Point, index);
  return S_OK;
}

// ---- strings

HRESULT BLXFeatureAttributeBase::SetStringAttrib(int index, const DRXUnicodeString& value, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::String, index, slot))) return E_FAIL;
  // Strings bypass SetNumbers: the text goes in the second member of the value, the numbers stay
  // empty, and no reactor call is made even when the text changes.
  Store(slot, BLXAttrDefType::String, index, DRXAttrValue{{}, {value.str()}, {}, {}});
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetStringAttrib(int index, DRXUnicodeString& value, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::String, index, slot))) return E_FAIL;
  // A stored text wins over the record's default, and a stored empty string still counts as
  // stored. An entry with no texts at all falls through to the default. With neither, the result
  // is an empty string and success, where GetNumbers would fail.
  if (const DRXAttrValue* v = Stored(slot, BLXAttrDefType::String, index); v && !v->texts.empty())
    value = DRXUnicodeString(v->texts[0]);
  else if (auto* r = dynamic_cast<const BLXStringAttributeDefData*>(slot.record))
    value = DRXUnicodeString(r->GetDefault());
  else
    value = DRXUnicodeString();
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfStringAttrib(int index, const BLXListOfString& values,
                                                       const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::StringList, index, slot))) return E_FAIL;
  DRXAttrValue v;
  // An empty list is stored as an entry without texts, which reads back as an empty list.
  for (const DRXUnicodeString& s : values) v.texts.push_back(s.str());
  Store(slot, BLXAttrDefType::StringList, index, v);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfStringSize(int index, int& size, const GUID* component) {
  BLXListOfString values;
  // Counts by fetching the list, so the size and the contents follow the same rules, including 0
  // for a list never set.
  if (FAILED(GetListOfStringAttrib(index, values, component))) return E_FAIL;
  size = static_cast<int>(values.size());
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfStringAttrib(int index, BLXListOfString& values, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::StringList, index, slot))) return E_FAIL;
  // Clearing before the lookup is what makes an unset list come back empty instead of keeping the
  // caller's old entries. No default is consulted.
  values.clear();
  if (const DRXAttrValue* v = Stored(slot, BLXAttrDefType::StringList, index))
    for (const std::string& s : v->texts) values.emplace_back(s);
  return S_OK;
}
