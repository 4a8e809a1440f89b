// The feature framework's attribute access over the object modeller's storage.
#include "BLXFeatureAttributeBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BLXCkeParmAttributeServices.h"
#include "BLXErrors.h"
#include "BLXFeaturePropertyBase.h"

namespace {
bool Finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double d) { return std::isfinite(d); });
}

bool IsList(BLXAttrDefType type) {
  switch (type) {
    case BLXAttrDefType::BoolList:
    case BLXAttrDefType::IntList:
    case BLXAttrDefType::DoubleList:
    case BLXAttrDefType::StringList:
    case BLXAttrDefType::SpecObjList:
    case BLXAttrDefType::ParmList:
    case BLXAttrDefType::MathList:
      return true;
    default:
      return false;
  }
}

int MathWidth(const BLXAttributeDefData* record) {
  auto* math = dynamic_cast<const BLXMathAttributeDefData*>(record);
  return math && math->GetMathType() == 3 ? 9 : 3;
}

DRXCkeParmFactory* FactoryOf(DRXSpecObject* spec) {
  return BLXCkeParmAttributeAcc::RetrieveParmFactory(spec);
}

// A stored value copied for another feature (parameters copied, not shared).
DRXAttrValue CopyValue(const DRXAttrValue& value, DRXCkeParmFactory* factory) {
  DRXAttrValue copy = value;
  for (DRXCkeParm_var& p : copy.parms) p = DRXAdopt(BLXCkeParmAttributeAcc::CopyCkeParm(factory, p, false));
  return copy;
}
}  // namespace

DRXAttrType BLXStorageType(BLXAttrDefType type) {
  switch (type) {
    case BLXAttrDefType::Bool:
      return DRXAttrType::Bool;
    case BLXAttrDefType::BoolList:
      return DRXAttrType::BoolList;
    case BLXAttrDefType::Int:
      return DRXAttrType::Int;
    case BLXAttrDefType::IntList:
      return DRXAttrType::IntList;
    case BLXAttrDefType::Double:
      return DRXAttrType::Double;
    case BLXAttrDefType::DoubleList:
      return DRXAttrType::DoubleList;
    case BLXAttrDefType::String:
      return DRXAttrType::String;
    case BLXAttrDefType::StringList:
      return DRXAttrType::StringList;
    case BLXAttrDefType::SpecObj:
      return DRXAttrType::SpecObj;
    case BLXAttrDefType::SpecObjList:
      return DRXAttrType::SpecObjList;
    case BLXAttrDefType::Parm:
      return DRXAttrType::Parm;
    case BLXAttrDefType::ParmList:
      return DRXAttrType::ParmList;
    case BLXAttrDefType::Math:
      return DRXAttrType::Point;
    case BLXAttrDefType::MathList:
      return DRXAttrType::PointList;
    default:
      return DRXAttrType::Count;
  }
}

DRXSpecObject* BLXGetSpecObject(DRXBaseUnknown* object) {
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

BLXFeatureAttributeBase::BLXFeatureAttributeBase(DRXBaseUnknown* extended)
    : DRXExtension<BLXIAttributeAccess>(extended) {}

BLXFeatureAttributeBase::~BLXFeatureAttributeBase() {
  if (count_ > 0) BLXDeleteComponents(count_, components_);
}

DRXSpecObject* BLXFeatureAttributeBase::GetSpecObject() const {
  auto* spec = dynamic_cast<DRXSpecObject*>(GetExtendedObject());
  return spec && !spec->IsRemoved() ? spec : nullptr;
}

void BLXFeatureAttributeBase::LoadComponents() {
  if (count_ >= 0) return;
  int count = 0;
  BLXFeatureAttributeDefinitionComponent** components = nullptr;
  if (FAILED(GetComponents(count, components)) || count <= 0 || !components) {
    BLXDeleteComponents(count, components);
    count_ = 0;
    return;
  }
  count_ = count;
  components_ = components;
}

int BLXFeatureAttributeBase::GetNDefinitionComponents() {
  LoadComponents();
  return count_;
}

const GUID* BLXFeatureAttributeBase::GetDefinitionComponentAccessKey(int index) {
  LoadComponents();
  return index >= 0 && index < count_ ? components_[index]->GetComponentId() : nullptr;
}

HRESULT BLXFeatureAttributeBase::GetMajorComponentId(const GUID*& component) {
  LoadComponents();
  for (int i = 0; i < count_; ++i)
    if (components_[i]->GetType() == 0 && components_[i]->GetPropagationProperties().empty()) {
      component = components_[i]->GetComponentId();
      return S_OK;
    }
  return E_FAIL;
}

HRESULT BLXFeatureAttributeBase::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  count = 0;
  components = nullptr;
  return E_NOTIMPL;
}

BLXFeatureAttributeDefinitionComponent* BLXFeatureAttributeBase::FindComponent(const GUID* component) {
  LoadComponents();
  if (!component && FAILED(GetMajorComponentId(component))) return nullptr;
  if (!component) return nullptr;
  for (int i = 0; i < count_; ++i) {
    const GUID* id = components_[i]->GetComponentId();
    if (id && *id == *component) return components_[i];  // all 16 bytes
  }
  return nullptr;
}

HRESULT BLXFeatureAttributeBase::EnsureHead(BLXFeatureAttributeDefinitionComponent* component) {
  DRXSpecObject* spec = GetSpecObject();
  BLXFeatureAttributeDefinition* def = component->GetDefinition();
  const GUID& id = *component->GetComponentId();
  if (!spec || !def) return E_FAIL;
  if (!spec->HasComponentVersion(id)) return S_OK;
  const DRXComponentVersion stored = spec->GetComponentVersion(id);
  const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
  if (stored.major > major || (stored.major == major && stored.minor > minor)) return E_FAIL;
  if (stored.major == major && stored.minor == minor) return S_OK;

  // Older data: the values of the stored version, the rest defaults, completed
  // by the definition.
  BLXListOfInt bools, ints;
  BLXListOfDouble doubles, parms;
  BLXListOfString strings;
  auto fill = [&](BLXAttrDefType type, auto& slot, auto read) {
    const int head = def->n_attributes(type, major, minor);
    const int old = std::min(head, def->n_attributes(type, stored.major, stored.minor));
    for (int i = 0; i < head; ++i) slot.push_back(read(i, i < old));
  };
  auto number = [&](BLXAttrDefType type, int i, bool old, double fallback) {
    const DRXAttrValue* v = old ? spec->FindAttribute(id, BLXStorageType(type), i) : nullptr;
    return v && !v->numbers.empty() ? v->numbers[0] : fallback;
  };
  fill(BLXAttrDefType::Bool, bools, [&](int i, bool old) {
    auto* r =
        dynamic_cast<const BLXBoolAttributeDefData*>(def->attribute_data_def(BLXAttrDefType::Bool, i, major, minor));
    return static_cast<int>(number(BLXAttrDefType::Bool, i, old, r && r->GetDefault() ? 1.0 : 0.0));
  });
  fill(BLXAttrDefType::Int, ints, [&](int i, bool old) {
    auto* r =
        dynamic_cast<const BLXIntAttributeDefData*>(def->attribute_data_def(BLXAttrDefType::Int, i, major, minor));
    return static_cast<int>(number(BLXAttrDefType::Int, i, old, r ? r->GetDefault() : 0));
  });
  fill(BLXAttrDefType::Double, doubles, [&](int i, bool old) {
    auto* r = dynamic_cast<const BLXDoubleAttributeDefData*>(
        def->attribute_data_def(BLXAttrDefType::Double, i, major, minor));
    return number(BLXAttrDefType::Double, i, old, r ? r->GetDefault() : 0.0);
  });
  fill(BLXAttrDefType::Parm, parms, [&](int i, bool old) {
    auto* r =
        dynamic_cast<const BLXParmAttributeDefData*>(def->attribute_data_def(BLXAttrDefType::Parm, i, major, minor));
    double value = r ? r->GetDefault() : 0.0;
    const DRXAttrValue* v = old ? spec->FindAttribute(id, DRXAttrType::Parm, i) : nullptr;
    if (v && !v->parms.empty()) BLXCkeParmAttributeAcc::ConvertParmToDouble(v->parms[0], value);
    return value;
  });
  fill(BLXAttrDefType::String, strings, [&](int i, bool old) {
    const DRXAttrValue* v = old ? spec->FindAttribute(id, DRXAttrType::String, i) : nullptr;
    auto* r = dynamic_cast<const BLXStringAttributeDefData*>(
        def->attribute_data_def(BLXAttrDefType::String, i, major, minor));
    return DRXUnicodeString(v && !v->texts.empty() ? v->texts[0] : r ? r->GetDefault() : std::string());
  });
  // Points the stored version lacks stay unset unless the conversion makes
  // them: they start as NaN, and only finite ones are kept.
  std::vector<DRXMathPoint> points;
  {
    const int head = def->n_attributes(BLXAttrDefType::Math, major, minor);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int i = 0; i < head; ++i) {
      DRXMathPoint p(nan, nan, nan);
      const bool old = i < def->n_attributes(BLXAttrDefType::Math, stored.major, stored.minor);
      if (const DRXAttrValue* v = old ? spec->FindAttribute(id, BLXStorageType(BLXAttrDefType::Math), i) : nullptr;
          v && v->numbers.size() == 3)
        p = DRXMathPoint(v->numbers[0], v->numbers[1], v->numbers[2]);
      points.push_back(p);
    }
  }
  const std::vector<DRXMathPoint> pointsRead = points;
  BLXAttributeConversionSlots slots;
  slots.points = &points;
  slots.bools = &bools;
  slots.ints = &ints;
  slots.doubles = &doubles;
  slots.parms = &parms;
  slots.strings = &strings;
  if (FAILED(def->ConvertToHeadVersion(this, stored.major, stored.minor, stored.revision, slots))) return E_FAIL;

  // Keep the completed values (those the stored version lacked) and the head version.
  auto keep = [&](BLXAttrDefType type, auto& slot, auto make) {
    const int head = def->n_attributes(type, major, minor);
    const int old = def->n_attributes(type, stored.major, stored.minor);
    for (int i = std::max(0, old); i < head && i < static_cast<int>(slot.size()); ++i)
      spec->SetAttribute(id, BLXStorageType(type), i, make(i, slot[static_cast<std::size_t>(i)]), false);
  };
  auto numberValue = [](int, double d) { return DRXAttrValue{{d}, {}, {}, {}}; };
  keep(BLXAttrDefType::Bool, bools, [&](int i, int b) { return numberValue(i, b != 0 ? 1.0 : 0.0); });
  keep(BLXAttrDefType::Int, ints, [&](int i, int n) { return numberValue(i, n); });
  keep(BLXAttrDefType::Double, doubles, numberValue);
  keep(BLXAttrDefType::String, strings, [](int, const DRXUnicodeString& s) {
    return DRXAttrValue{{}, {s.str()}, {}, {}};
  });
  keep(BLXAttrDefType::Parm, parms, [&](int i, double d) {
    auto* r =
        dynamic_cast<const BLXParmAttributeDefData*>(def->attribute_data_def(BLXAttrDefType::Parm, i, major, minor));
    DRXAttrValue v;
    v.parms.push_back(DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(
        FactoryOf(spec), r ? r->GetName() : "", d, r ? r->GetKind() : 0, 0, r ? r->GetRange() : nullptr)));
    return v;
  });
  // Points the conversion made or changed (also of the stored version's).
  for (std::size_t i = 0; i < points.size(); ++i) {
    const DRXMathPoint& p = points[i];
    const DRXMathPoint& was = pointsRead[i];
    auto* r = dynamic_cast<const BLXMathAttributeDefData*>(
        def->attribute_data_def(BLXAttrDefType::Math, static_cast<int>(i), major, minor));
    const bool finite = std::isfinite(p.GetX()) && std::isfinite(p.GetY()) && std::isfinite(p.GetZ());
    const bool same = p.GetX() == was.GetX() && p.GetY() == was.GetY() && p.GetZ() == was.GetZ();
    if (r && r->GetMathType() == 0 && finite && !same)
      spec->SetAttribute(id, BLXStorageType(BLXAttrDefType::Math), static_cast<int>(i),
                         DRXAttrValue{{p.GetX(), p.GetY(), p.GetZ()}, {}, {}, {}}, false);
  }
  spec->SetComponentVersion(id, DRXComponentVersion{major, minor, BLXFeatureStorageRevision});
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::Address(const GUID* component, BLXAttrDefType type, int index, Slot& slot) {
  if (!GetSpecObject()) return E_FAIL;
  BLXFeatureAttributeDefinitionComponent* c = FindComponent(component);
  if (!c || !c->GetDefinition()) return E_FAIL;
  if (FAILED(EnsureHead(c))) {
    // Data this build cannot read: the feature is in error until it is rewritten.
    GetSpecObject()->SetUpdateError(new BLXInternalError(8, -1));
    GetSpecObject()->SetResultStatus(0);
    return E_FAIL;
  }
  BLXFeatureAttributeDefinition* def = c->GetDefinition();
  const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
  if (index < 0 || index >= def->n_attributes(type, major, minor)) return E_FAIL;
  slot.component = c;
  slot.record = def->attribute_data_def(type, index, major, minor);
  slot.id = c->GetComponentId();
  return S_OK;
}

const DRXAttrValue* BLXFeatureAttributeBase::Stored(const Slot& slot, BLXAttrDefType type, int index) const {
  DRXSpecObject* spec = GetSpecObject();
  return spec ? spec->FindAttribute(*slot.id, BLXStorageType(type), index) : nullptr;
}

void BLXFeatureAttributeBase::Store(const Slot& slot, BLXAttrDefType type, int index, DRXAttrValue value) {
  DRXSpecObject* spec = GetSpecObject();
  BLXFeatureAttributeDefinition* def = slot.component->GetDefinition();
  spec->SetAttribute(*slot.id, BLXStorageType(type), index, value);
  if (!spec->HasComponentVersion(*slot.id))
    spec->SetComponentVersion(
        *slot.id, DRXComponentVersion{def->MajorHeadVersion(), def->MinorHeadVersion(), BLXFeatureStorageRevision});
  // Propagation to the sub-features of the listed lists.
  for (const BLXAttributePropagationProperty& p : slot.component->GetPropagationProperties()) {
    BLXListOfSpecObj subs;
    if (FAILED(GetListOfSpecObjAttrib(p.listIndex, subs, p.listComponent, BLX_Objects))) continue;
    for (const DRXBaseUnknown_var& sub : subs) {
      DRXSpecObject* target = BLXGetSpecObject(sub);
      if (!target || target == spec) continue;
      target->SetAttribute(*slot.id, BLXStorageType(type), index, CopyValue(value, FactoryOf(spec)));
      if (!target->HasComponentVersion(*slot.id))
        target->SetComponentVersion(*slot.id, spec->GetComponentVersion(*slot.id));
    }
  }
}

void BLXFeatureAttributeBase::React(const Slot& slot, BLXAttrDefType type, int index, int value) {
  if (type == BLXAttrDefType::Bool)
    if (auto* r = dynamic_cast<const BLXBoolAttributeDefData*>(slot.record); r && r->GetReactor())
      r->GetReactor()->react_on_bool_attrib_change(this, index, static_cast<unsigned char>(value));
  if (type == BLXAttrDefType::Int)
    if (auto* r = dynamic_cast<const BLXIntAttributeDefData*>(slot.record); r && r->GetReactor())
      r->GetReactor()->react_on_int_attrib_change(this, index, value);
}

// ---- numbers: bools, ints, doubles, mathematical values

HRESULT BLXFeatureAttributeBase::SetNumbers(BLXAttrDefType type, int index, const std::vector<double>& numbers,
                                            const GUID* component) {
  Slot slot;
  if (!Finite(numbers) || FAILED(Address(component, type, index, slot))) return E_FAIL;
  // The reactor hears a change, not a write of the value already held.
  std::vector<double> before;
  const bool unchanged = !IsList(type) && SUCCEEDED(GetNumbers(type, index, before, component)) && before == numbers;
  Store(slot, type, index, DRXAttrValue{numbers, {}, {}, {}});
  if (!IsList(type) && !numbers.empty() && !unchanged) React(slot, type, index, static_cast<int>(numbers[0]));
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetNumbers(BLXAttrDefType type, int index, std::vector<double>& numbers,
                                            const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, type, index, slot))) return E_FAIL;
  if (const DRXAttrValue* v = Stored(slot, type, index)) {
    if (!IsList(type) && v->numbers.empty()) return E_FAIL;
    numbers = v->numbers;
    return S_OK;
  }
  numbers.clear();
  if (IsList(type)) return S_OK;
  if (auto* b = dynamic_cast<const BLXBoolAttributeDefData*>(slot.record))
    numbers.push_back(b->GetDefault() ? 1 : 0);
  else if (auto* n = dynamic_cast<const BLXIntAttributeDefData*>(slot.record))
    numbers.push_back(n->GetDefault());
  else if (auto* d = dynamic_cast<const BLXDoubleAttributeDefData*>(slot.record))
    numbers.push_back(d->GetDefault());
  else if (auto* m = dynamic_cast<const BLXMathAttributeDefData*>(slot.record); m && m->GetDefaults())
    numbers.assign(m->GetDefaults(), m->GetDefaults() + MathWidth(m));
  return numbers.empty() ? E_FAIL : S_OK;
}

HRESULT BLXFeatureAttributeBase::SetBoolAttrib(int index, unsigned char value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Bool, index, {value ? 1.0 : 0.0}, component);
}
HRESULT BLXFeatureAttributeBase::GetBoolAttrib(int index, unsigned char& value, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::Bool, index, n, component))) return E_FAIL;
  value = n[0] != 0.0 ? 1 : 0;
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfBoolAttrib(int index, const BLXListOfInt& values, const GUID* component) {
  std::vector<double> n;
  for (int v : values) n.push_back(v ? 1.0 : 0.0);
  return SetNumbers(BLXAttrDefType::BoolList, index, n, component);
}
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
HRESULT BLXFeatureAttributeBase::GetListOfDoubleAttrib(int index, BLXListOfDouble& values, const GUID* component) {
  return GetNumbers(BLXAttrDefType::DoubleList, index, values, component);
}

HRESULT BLXFeatureAttributeBase::SetPointAttrib(int index, const DRXMathPoint& value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Math, index, {value.GetX(), value.GetY(), value.GetZ()}, component);
}
HRESULT BLXFeatureAttributeBase::GetPointAttrib(int index, DRXMathPoint& value, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::Math, index, n, component)) || n.size() < 3) return E_FAIL;
  value = DRXMathPoint(n[0], n[1], n[2]);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfPointAttrib(int index, const std::vector<DRXMathPoint>& values,
                                                      const GUID* component) {
  std::vector<double> n;
  for (const DRXMathPoint& p : values) n.insert(n.end(), {p.GetX(), p.GetY(), p.GetZ()});
  return SetNumbers(BLXAttrDefType::MathList, index, n, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfPointSize(int index, int& size, const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  size = static_cast<int>(n.size() / 3);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfPointAttrib(int index, std::vector<DRXMathPoint>& values,
                                                      const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  values.clear();
  for (std::size_t k = 0; k + 2 < n.size(); k += 3) values.emplace_back(n[k], n[k + 1], n[k + 2]);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetVectorAttrib(int index, const DRXMathVector& value, const GUID* component) {
  return SetNumbers(BLXAttrDefType::Math, index, {value.GetX(), value.GetY(), value.GetZ()}, component);
}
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
  if (FAILED(GetNumbers(BLXAttrDefType::Math, index, n, component)) || n.size() < 9) return E_FAIL;
  value =
      DRXMathPlane(DRXMathPoint(n[0], n[1], n[2]), DRXMathVector(n[3], n[4], n[5]), DRXMathVector(n[6], n[7], n[8]));
  return S_OK;
}
namespace {
template <class V>
std::vector<double> TripleNumbers(const std::vector<V>& values) {
  std::vector<double> n;
  for (const V& v : values) n.insert(n.end(), {v.GetX(), v.GetY(), v.GetZ()});
  return n;
}
}  // namespace

HRESULT BLXFeatureAttributeBase::SetListOfVectorAttrib(int index, const std::vector<DRXMathVector>& values,
                                                       const GUID* component) {
  return SetNumbers(BLXAttrDefType::MathList, index, TripleNumbers(values), component);
}
HRESULT BLXFeatureAttributeBase::GetListOfVectorSize(int index, int& size, const GUID* component) {
  return GetListOfPointSize(index, size, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfVectorAttrib(int index, std::vector<DRXMathVector>& values,
                                                       const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  values.clear();
  for (std::size_t k = 0; k + 2 < n.size(); k += 3) values.emplace_back(n[k], n[k + 1], n[k + 2]);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfDirectionAttrib(int index, const std::vector<DRXMathDirection>& values,
                                                          const GUID* component) {
  return SetNumbers(BLXAttrDefType::MathList, index, TripleNumbers(values), component);
}
HRESULT BLXFeatureAttributeBase::GetListOfDirectionSize(int index, int& size, const GUID* component) {
  return GetListOfPointSize(index, size, component);
}
HRESULT BLXFeatureAttributeBase::GetListOfDirectionAttrib(int index, std::vector<DRXMathDirection>& values,
                                                          const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  values.clear();
  for (std::size_t k = 0; k + 2 < n.size(); k += 3) values.emplace_back(n[k], n[k + 1], n[k + 2]);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::SetListOfPlaneAttrib(int index, const std::vector<DRXMathPlane>& values,
                                                      const GUID* component) {
  std::vector<double> n;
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
  size = static_cast<int>(n.size() / 9);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfPlaneAttrib(int index, std::vector<DRXMathPlane>& values,
                                                      const GUID* component) {
  std::vector<double> n;
  if (FAILED(GetNumbers(BLXAttrDefType::MathList, index, n, component))) return E_FAIL;
  values.clear();
  for (std::size_t k = 0; k + 8 < n.size(); k += 9)
    values.emplace_back(DRXMathPoint(n[k], n[k + 1], n[k + 2]), DRXMathVector(n[k + 3], n[k + 4], n[k + 5]),
                        DRXMathVector(n[k + 6], n[k + 7], n[k + 8]));
  return S_OK;
}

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
  Store(slot, BLXAttrDefType::String, index, DRXAttrValue{{}, {value.str()}, {}, {}});
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetStringAttrib(int index, DRXUnicodeString& value, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::String, index, slot))) return E_FAIL;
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
  for (const DRXUnicodeString& s : values) v.texts.push_back(s.str());
  Store(slot, BLXAttrDefType::StringList, index, v);
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfStringSize(int index, int& size, const GUID* component) {
  BLXListOfString values;
  if (FAILED(GetListOfStringAttrib(index, values, component))) return E_FAIL;
  size = static_cast<int>(values.size());
  return S_OK;
}
HRESULT BLXFeatureAttributeBase::GetListOfStringAttrib(int index, BLXListOfString& values, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::StringList, index, slot))) return E_FAIL;
  values.clear();
  if (const DRXAttrValue* v = Stored(slot, BLXAttrDefType::StringList, index))
    for (const std::string& s : v->texts) values.emplace_back(s);
  return S_OK;
}

// ---- spec objects

HRESULT BLXFeatureAttributeBase::SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::SpecObj, index, slot))) return E_FAIL;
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
  object = v && !v->objects.empty() ? GetSpecObject()->Resolve(v->objects[0]) : nullptr;
  if (list) list->clear();
  // An attribute holding a sub-feature stands for the sub-feature's inputs
  // (spec-object list 0 of its major component), handed out in the list.
  auto* record = dynamic_cast<const BLXSpecObjectAttributeDefData*>(slot.record);
  if (list && object && mode == BLX_Elements && record && record->GetSubFeatureDefinition()) {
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
  for (int id : v ? v->objects : std::vector<int>()) {
    DRXBaseUnknown_var o = GetSpecObject()->Resolve(id);
    if (subFeatures && mode == BLX_Elements) {
      // The input the sub-feature stands for: spec object 0 of its major component.
      BLXIAttributeAccess_var sub(o.get());
      DRXBaseUnknown_var input;
      if (sub) sub->GetSpecObjAttrib(0, input, nullptr, BLX_Objects, nullptr);
      o = input;
    }
    objects.push_back(o);
  }
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetListOfSpecObjSize(int index, int& size, const GUID* component, int mode) {
  BLXListOfSpecObj objects;
  if (FAILED(GetListOfSpecObjAttrib(index, objects, component, mode))) return E_FAIL;
  size = static_cast<int>(objects.size());
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::WriteSubFeatureList(const Slot& slot, int index, const BLXListOfSpecObj& objects) {
  auto* record = static_cast<const BLXSpecObjectListAttributeDefData*>(slot.record);
  DRXSpecObject* spec = GetSpecObject();
  BLXListOfSpecObj oldSubs, oldInputs;
  GetListOfSpecObjAttrib(index, oldSubs, slot.id, BLX_Objects);
  GetListOfSpecObjAttrib(index, oldInputs, slot.id, BLX_Elements);
  std::vector<bool> kept(oldSubs.size(), false);
  std::vector<int> ids;
  HRESULT status = S_OK;
  for (const DRXBaseUnknown_var& input : objects) {
    DRXSpecObject* in = BLXGetSpecObject(input);
    if (!in || in->GetModel() != spec->GetModel()) return E_FAIL;
    int found = -1;
    for (std::size_t k = 0; k < oldSubs.size() && found < 0; ++k)
      if (!kept[k] && oldInputs[k] && BLXGetSpecObject(oldInputs[k]) == in) found = static_cast<int>(k);
    if (found >= 0) {
      kept[static_cast<std::size_t>(found)] = true;
      ids.push_back(BLXGetSpecObject(oldSubs[static_cast<std::size_t>(found)])->GetId());
      continue;
    }
    DRXBaseUnknown_var created;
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
    for (int c = 0; c < count_; ++c)
      for (const BLXAttributePropagationProperty& p : components_[c]->GetPropagationProperties())
        if (p.listIndex == index && p.listComponent && *p.listComponent == *slot.id) {
          const GUID* shared = components_[c]->GetComponentId();
          PropagateFeatureAttributes(created, 1, &shared, 1, nullptr);
        }
    BLXIAttributeAccess_var subAccess(created.get());
    if (subAccess) subAccess->SetSpecObjAttrib(0, in, nullptr);
    ids.push_back(sub->GetId());
    if (auto* base = dynamic_cast<BLXFeatureAttributeBase*>(subAccess.get())) base->PostProcessSubfeatureCreation();
  }
  if (FAILED(status)) return status;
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
  if (record && record->GetSubFeatureDefinition()) return WriteSubFeatureList(slot, index, objects);
  std::vector<int> ids;
  for (const DRXBaseUnknown_var& o : objects) {
    DRXSpecObject* s = BLXGetSpecObject(o);
    if (o && (!s || s->GetModel() != GetSpecObject()->GetModel())) return E_FAIL;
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
  if (FAILED(sub->SetParent(GetSpecObject()))) return E_FAIL;
  const DRXAttrValue* v = Stored(slot, BLXAttrDefType::SpecObjList, index);
  DRXAttrValue value = v ? *v : DRXAttrValue{};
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
  if (first < 1 || second < 1 || first > n || second > n) return E_FAIL;
  DRXAttrValue value = *v;
  std::swap(value.objects[static_cast<std::size_t>(first - 1)], value.objects[static_cast<std::size_t>(second - 1)]);
  Store(slot, BLXAttrDefType::SpecObjList, index, value);
  return S_OK;
}

// ---- knowledge parameters

HRESULT BLXFeatureAttributeBase::ReadParm(const Slot& slot, int index, DRXCkeParm_var& parameter) {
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
  spec->SetAttribute(*slot.id, DRXAttrType::Parm, index, value, false);
  if (!spec->HasComponentVersion(*slot.id)) {
    BLXFeatureAttributeDefinition* def = slot.component->GetDefinition();
    spec->SetComponentVersion(
        *slot.id, DRXComponentVersion{def->MajorHeadVersion(), def->MinorHeadVersion(), BLXFeatureStorageRevision});
  }
  parameter = made;
  return S_OK;
}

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
    if (current == value) return S_OK;
    const double stored = kind == BLX_ParmLength ? value * 0.001 : kind == BLX_ParmArea ? value * 0.000001 : value;
    if (FAILED(v->parms[0]->SetValue(stored))) return E_FAIL;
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

HRESULT BLXFeatureAttributeBase::SetParmList(int index, const BLXListOfDouble& values, const GUID* component,
                                             int kind) {
  Slot slot;
  if (!Finite(values) || FAILED(Address(component, BLXAttrDefType::ParmList, index, slot))) return E_FAIL;
  auto* r = dynamic_cast<const BLXParmAttributeDefData*>(slot.record);
  DRXAttrValue stored;
  for (std::size_t k = 0; k < values.size(); ++k) {
    DRXCkeParm_var made =
        DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(FactoryOf(GetSpecObject()), r ? r->GetName() : "", values[k],
                                                       kind, static_cast<int>(k), r ? r->GetRange() : nullptr));
    if (!made) return E_FAIL;
    stored.parms.push_back(made);
  }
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
  DRXAttrValue stored = v ? *v : DRXAttrValue{};
  if (position < 1 || position > static_cast<int>(stored.parms.size()) + 1) return E_FAIL;
  auto* r = dynamic_cast<const BLXParmAttributeDefData*>(slot.record);
  const int kind = r ? r->GetKind() : BLX_ParmLength;
  DRXCkeParm_var made = DRXAdopt(BLXCkeParmAttributeAcc::CreateCkeParm(
      FactoryOf(GetSpecObject()), r ? r->GetName() : "", value, kind, position - 1, r ? r->GetRange() : nullptr));
  if (!made) return E_FAIL;
  stored.parms.insert(stored.parms.begin() + (position - 1), made);
  Store(slot, BLXAttrDefType::ParmList, index, stored);
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetParmAttrib(int index, DRXCkeParm_var& parameter, const GUID* component, bool) {
  Slot slot;
  if (FAILED(Address(component, BLXAttrDefType::Parm, index, slot))) return E_FAIL;
  return ReadParm(slot, index, parameter);
}

HRESULT BLXFeatureAttributeBase::GetParmAttrib(int index, double& value, const GUID* component) {
  DRXCkeParm_var parameter;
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
  parameters = v ? v->parms : BLXListOfParm();
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::GetListOfParmAttrib(int index, BLXListOfDouble& values, const GUID* component) {
  BLXListOfParm parameters;
  if (FAILED(GetListOfParmAttrib(index, parameters, component, false))) return E_FAIL;
  BLXListOfDouble read;
  for (const DRXCkeParm_var& p : parameters) {
    double d = 0.0;
    if (FAILED(BLXCkeParmAttributeAcc::ConvertParmToDouble(p, d))) return E_FAIL;
    read.push_back(d);
  }
  values = read;
  return S_OK;
}

HRESULT BLXFeatureAttributeBase::ListAllParmAttributes(BLXListOfParm& parameters, int direction,
                                                       const GUID* const* components, int count) {
  LoadComponents();
  parameters.clear();
  for (int c = 0; c < count_; ++c) {
    const GUID* id = components_[c]->GetComponentId();
    bool listed = count <= 0;
    for (int k = 0; k < count && components; ++k) listed = listed || (components[k] && *components[k] == *id);
    if (!listed) continue;
    BLXFeatureAttributeDefinition* def = components_[c]->GetDefinition();
    const int n = def->n_attributes(BLXAttrDefType::Parm, def->MajorHeadVersion(), def->MinorHeadVersion());
    for (int i = 0; i < n; ++i) {
      Slot slot;
      DRXCkeParm_var p;
      if (FAILED(Address(id, BLXAttrDefType::Parm, i, slot))) return E_FAIL;
      if (direction >= 0 && slot.record && slot.record->GetDirection() != direction) continue;
      if (SUCCEEDED(ReadParm(slot, i, p))) parameters.push_back(p);
    }
  }
  return S_OK;
}

// ---- defaults and propagation

HRESULT BLXFeatureAttributeBase::SetDefaults() {
  LoadComponents();
  DRXSpecObject* spec = GetSpecObject();
  if (!spec || count_ <= 0) return E_FAIL;
  for (int c = 0; c < count_; ++c) {
    BLXFeatureAttributeDefinition* def = components_[c]->GetDefinition();
    const GUID* id = components_[c]->GetComponentId();
    const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
    spec->SetComponentVersion(*id, DRXComponentVersion{major, minor, BLXFeatureStorageRevision});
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

HRESULT BLXFeatureAttributeBase::PropagateFeatureAttributes(DRXBaseUnknown* target, int, const GUID* const* components,
                                                            int count, const BLXListOfInt* filter) {
  DRXSpecObject* from = GetSpecObject();
  DRXSpecObject* to = BLXGetSpecObject(target);
  if (!from || !to || (count > 0 && !components)) return E_FAIL;
  // The filter names definition types by their number (bool 0 ... mathematical lists 13).
  auto wanted = [filter](DRXAttrType stored) {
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
    for (int t : *filter)
      if ((math && t == static_cast<int>(BLXAttrDefType::Math)) ||
          (mathList && t == static_cast<int>(BLXAttrDefType::MathList)))
        return true;
    return false;
  };
  for (int k = 0; k < count; ++k) {
    if (!components[k]) return E_FAIL;
    const GUID& id = *components[k];
    for (const auto& [key, value] : from->GetAttributes())
      if (key.component == id && wanted(key.type))
        to->SetAttribute(id, key.type, key.index, CopyValue(value, FactoryOf(from)));
    if (from->HasComponentVersion(id)) to->SetComponentVersion(id, from->GetComponentVersion(id));
  }
  return S_OK;
}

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
