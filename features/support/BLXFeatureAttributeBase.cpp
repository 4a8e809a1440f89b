// The feature framework's attribute access over the object modeller's
// storage: storage types, the attribute table, lists, the reactors.
#include "BLXFeatureAttributeBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BLXCkeParmAttributeServices.h"
#include "BLXErrors.h"
#include "BLXFeatureAttributeBaseInternal.h"
#include "BLXFeaturePropertyBase.h"

// Gives a feature typed attributes that live on its DRXSpecObject under a component id, a storage
// type and an index. Components are loaded once, on first need. Address comes first in an access:
// it finds the component, brings older stored data up to the head version through EnsureHead,
// checks the index and fills a Slot. Stored and Store then work from that Slot, Store also copying
// the value to listed sub-features, and React calls the reactor of a bool or int record. The type
// mapping that opens the code yields Count for a type without storage.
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
    // Math attributes are stored as points, which EnsureHead reads and writes as three numbers.
    case BLXAttrDefType::Math:
      return DRXAttrType::Point;
    case BLXAttrDefType::MathList:
      return DRXAttrType::PointList;
    default:
      return DRXAttrType::Count;
  }
}

// Gives nullptr for a null object as well as for one whose implementation is not a DRXSpecObject,
// so callers need a single check.
DRXSpecObject* BLXGetSpecObject(DRXBaseUnknown* object) {
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

BLXFeatureAttributeBase::BLXFeatureAttributeBase(DRXBaseUnknown* extended)
    : DRXExtension<BLXIAttributeAccess>(extended) {}

// A negative count means not loaded and zero means none; in both cases there is no array to
// release.
BLXFeatureAttributeBase::~BLXFeatureAttributeBase() {
  if (count_ > 0) BLXDeleteComponents(count_, components_);
}

// A removed object is treated like a missing one, so attribute access on it fails rather than
// changing it.
DRXSpecObject* BLXFeatureAttributeBase::GetSpecObject() const {
  auto* spec = dynamic_cast<DRXSpecObject*>(GetExtendedObject());
  return spec && !spec->IsRemoved() ? spec : nullptr;
}

// Runs GetComponents once and keeps the outcome, even a failure: count_ becomes 0 and later calls
// do not try again.
void BLXFeatureAttributeBase::LoadComponents() {
  if (count_ >= 0) return;
  int count = 0;
  BLXFeatureAttributeDefinitionComponent** components = nullptr;
  if (FAILED(GetComponents(count, components)) || count <= 0 || !components) {
    // A failed call may still have handed over a partial array, so it is released here.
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

// An index outside the loaded range gives nullptr.
const GUID* BLXFeatureAttributeBase::GetDefinitionComponentAccessKey(int index) {
  LoadComponents();
  return index >= 0 && index < count_ ? components_[index]->GetComponentId() : nullptr;
}

// The major component is the first one of type 0 without propagation properties, so the order in
// which GetComponents lists them matters. Without such a component the call fails and leaves the
// argument unchanged.
HRESULT BLXFeatureAttributeBase::GetMajorComponentId(const GUID*& component) {
  LoadComponents();
  for (int i = 0; i < count_; ++i)
    if (components_[i]->GetType() == 0 && components_[i]->GetPropagationProperties().empty()) {
      component = components_[i]->GetComponentId();
      return S_OK;
    }
  return E_FAIL;
}

// The base supplies no components; with this result LoadComponents settles on a count of 0 and
// lookups by key find nothing.
HRESULT BLXFeatureAttributeBase::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  count = 0;
  components = nullptr;
  return E_NOTIMPL;
}

BLXFeatureAttributeDefinitionComponent* BLXFeatureAttributeBase::FindComponent(const GUID* component) {
  LoadComponents();
  // GetMajorComponentId takes the pointer by reference, so on success the null key is replaced by
  // the major component's id and the search below goes on with it.
  if (!component && FAILED(GetMajorComponentId(component))) return nullptr;
  if (!component) return nullptr;
  for (int i = 0; i < count_; ++i) {
    const GUID* id = components_[i]->GetComponentId();
    if (id && *id == *component) return components_[i];  // all 16 bytes
  }
  return nullptr;
}

// Brings the stored values of a component up to the definition's head version. It reads old values
// and defaults into slots, lets the definition convert them, then writes back what the older
// version lacked. Attributes of list and object types do not take part and stay as stored.
HRESULT BLXFeatureAttributeBase::EnsureHead(BLXFeatureAttributeDefinitionComponent* component) {
  DRXSpecObject* spec = GetSpecObject();
  BLXFeatureAttributeDefinition* def = component->GetDefinition();
  const GUID& id = *component->GetComponentId();
  if (!spec || !def) return E_FAIL;
  // No recorded version means that nothing has been stored for this component yet; Store notes the
  // version with the first write.
  if (!spec->HasComponentVersion(id)) return S_OK;
  const DRXComponentVersion stored = spec->GetComponentVersion(id);
  const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
  // Data newer than this definition is refused: with head 1.2, stored 1.3 and 2.0 both fail.
  if (stored.major > major || (stored.major == major && stored.minor > minor)) return E_FAIL;
  // The revision is not compared; a difference there alone starts no conversion.
  if (stored.major == major && stored.minor == minor) return S_OK;

  // Older data: the values of the stored version, the rest defaults, completed
  // by the definition.
  BLXListOfInt bools, ints;
  BLXListOfDouble doubles, parms;
  BLXListOfString strings;
  // Fills a slot in index order, so slot[i] is attribute i. With 5 attributes at head and 3 in the
  // stored version, 0 to 2 are read from storage and 3 and 4 take defaults. The minimum matters
  // when the old version had more than the head.
  auto fill = [&](BLXAttrDefType type, auto& slot, auto read) {
    const int head = def->n_attributes(type, major, minor);
    const int old = std::min(head, def->n_attributes(type, stored.major, stored.minor));
    for (int i = 0; i < head; ++i) slot.push_back(read(i, i < old));
  };
  // The default also steps in for an old attribute that was never set or holds no number.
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
    // Parameters are stored as objects, but the conversion works on plain doubles, so the value is
    // taken out here and wrapped again when it is kept.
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
  // Copy of the points before the conversion, needed below to tell which ones it made or changed.
  const std::vector<DRXMathPoint> pointsRead = points;
  BLXAttributeConversionSlots slots;
  slots.points = &points;
  slots.bools = &bools;
  slots.ints = &ints;
  slots.doubles = &doubles;
  slots.parms = &parms;
  slots.strings = &strings;
  // This method has written nothing up to here, so after a failure the old version number still
  // stands.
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
  // Wraps the number in a new parameter object with the name, kind and range of its record;
  // DRXAdopt takes over the reference from its creation.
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
    // NaN is unequal to itself, so a point that was unset never counts as the same and is stored
    // as soon as it is finite.
    const bool same = p.GetX() == was.GetX() && p.GetY() == was.GetY() && p.GetZ() == was.GetZ();
    if (r && r->GetMathType() == 0 && finite && !same)
      spec->SetAttribute(id, BLXStorageType(BLXAttrDefType::Math), static_cast<int>(i),
                         DRXAttrValue{{p.GetX(), p.GetY(), p.GetZ()}, {}, {}, {}}, false);
  }
  // Comes last, so that the version rises after all values are in place; the next access then
  // returns early.
  spec->SetComponentVersion(id, DRXComponentVersion{major, minor, BLXFeatureStorageRevision});
  return S_OK;
}

// Resolves a key, type and index to a Slot. The slot is written on success alone, so callers must
// check the result before using it.
HRESULT BLXFeatureAttributeBase::Address(const GUID* component, BLXAttrDefType type, int index, Slot& slot) {
  if (!GetSpecObject()) return E_FAIL;
  BLXFeatureAttributeDefinitionComponent* c = FindComponent(component);
  if (!c || !c->GetDefinition()) return E_FAIL;
  if (FAILED(EnsureHead(c))) {
    // Data this build cannot read: the feature is in error until it is rewritten.
    GetSpecObject()->SetUpdateError(new BLXInternalError(8, -1));
    // Status 0 marks the feature as failed, alongside the error set just above.
    GetSpecObject()->SetResultStatus(0);
    return E_FAIL;
  }
  BLXFeatureAttributeDefinition* def = c->GetDefinition();
  const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
  // The bound is that of the head version, which the data has reached once EnsureHead succeeds.
  if (index < 0 || index >= def->n_attributes(type, major, minor)) return E_FAIL;
  slot.component = c;
  slot.record = def->attribute_data_def(type, index, major, minor);
  slot.id = c->GetComponentId();
  return S_OK;
}

// A null result means that no value has been stored or that the object is gone. The slot must come
// from a successful Address.
const DRXAttrValue* BLXFeatureAttributeBase::Stored(const Slot& slot, BLXAttrDefType type, int index) const {
  DRXSpecObject* spec = GetSpecObject();
  return spec ? spec->FindAttribute(*slot.id, BLXStorageType(type), index) : nullptr;
}

// Writes the value on this feature, then a copy on each sub-feature in the component's propagation
// lists.
void BLXFeatureAttributeBase::Store(const Slot& slot, BLXAttrDefType type, int index, DRXAttrValue value) {
  DRXSpecObject* spec = GetSpecObject();
  BLXFeatureAttributeDefinition* def = slot.component->GetDefinition();
  spec->SetAttribute(*slot.id, BLXStorageType(type), index, value);
  // The first write records the head version; without it EnsureHead could not tell later which
  // version the data belongs to.
  if (!spec->HasComponentVersion(*slot.id))
    spec->SetComponentVersion(
        *slot.id, DRXComponentVersion{def->MajorHeadVersion(), def->MinorHeadVersion(), BLXFeatureStorageRevision});
  // Propagation to the sub-features of the listed lists.
  for (const BLXAttributePropagationProperty& p : slot.component->GetPropagationProperties()) {
    BLXListOfSpecObj subs;
    // A list that cannot be read is skipped and the remaining ones are still served.
    if (FAILED(GetListOfSpecObjAttrib(p.listIndex, subs, p.listComponent, BLX_Objects))) continue;
    for (const DRXBaseUnknown_var& sub : subs) {
      DRXSpecObject* target = BLXGetSpecObject(sub);
      // Entries that are no spec objects are passed over, as is the feature itself, which already
      // has the value.
      if (!target || target == spec) continue;
      // Each sub-feature gets its own copy under the same id, type and index. It is set directly
      // and not through Store, so propagation goes one level deep.
      target->SetAttribute(*slot.id, BLXStorageType(type), index, CopyValue(value, FactoryOf(spec)));
      if (!target->HasComponentVersion(*slot.id))
        target->SetComponentVersion(*slot.id, spec->GetComponentVersion(*slot.id));
    }
  }
}

// Tells the record's reactor about a changed value; types other than bool and int have no reactor
// call here. The reactor receives this object, so it can access the feature's other attributes.
void BLXFeatureAttributeBase::React(const Slot& slot, BLXAttrDefType type, int index, int value) {
  if (type == BLXAttrDefType::Bool)
    if (auto* r = dynamic_cast<const BLXBoolAttributeDefData*>(slot.record); r && r->GetReactor())
      r->GetReactor()->react_on_bool_attrib_change(this, index, static_cast<unsigned char>(value));
  if (type == BLXAttrDefType::Int)
    if (auto* r = dynamic_cast<const BLXIntAttributeDefData*>(slot.record); r && r->GetReactor())
      r->GetReactor()->react_on_int_attrib_change(this, index, value);
}
