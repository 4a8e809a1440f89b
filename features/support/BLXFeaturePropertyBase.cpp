// Display properties of features over their spec objects' attribute storage.
#include "BLXFeaturePropertyBase.h"

#include <algorithm>
#include <cmath>

#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "DRXDictionary.h"

// Reads and writes the typed display values of a feature, answers its alias, and finds which lists
// of a main feature type hold elements of a given type. The property getters and setters share one
// path: EnsureHeadVersion brings the stored values up to the head version, Slot checks the index,
// and only then is the attribute touched. That order matters because the index check and the
// defaults both use the tables of the head version. SetDefaults skips the first step and writes
// the complete head tables with their version stamp. The list search works from the registered
// type's definition, not from a live feature.
DRX_IMPLEMENT_INTERFACE(BLXIPropertyAccess, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIStProtectedCutAndPastable, DRXBaseUnknown)

namespace {
// The spec object when the index lies in the head table of `count` entries.
DRXSpecObject* Slot(DRXBaseUnknown* extended, int index, int count) {
  // Answers null for an object without a spec object, for a removed one, and for an index outside
  // 0 to count - 1, so a type with an empty table refuses every index.
  DRXSpecObject* spec = BLXGetSpecObject(extended);
  return spec && !spec->IsRemoved() && index >= 0 && index < count ? spec : nullptr;
}
}  // namespace

HRESULT BLXFeaturePropertyBase::ConvertToHeadVersion(short, short, std::vector<int>&) {
  // The base refuses conversion, so a feature type that raises its head version must override this
  // hook, or features stored with the older version can no longer be read or written.
  return E_FAIL;
}

HRESULT BLXFeaturePropertyBase::EnsureHeadVersion() {
  DRXSpecObject* spec = BLXGetSpecObject(GetExtendedObject());
  const GUID& id = IID_BLXIPropertyAccess;
  // Without a version stamp there is nothing to convert: the accessors then work directly on
  // whatever attributes exist and fall back to the defaults.
  if (!spec || !spec->HasComponentVersion(id)) return S_OK;
  const DRXComponentVersion stored = spec->GetComponentVersion(id);
  const short major = MajorHeadVersion(), minor = MinorHeadVersion();
  if (stored.major == major && stored.minor == minor) return S_OK;
  // The major number decides first and the minor only on a tie. With a head of 2.0, a stored 1.9
  // is older and goes on to conversion, while 2.1 and 3.0 are newer and fail here.
  if (stored.major > major || (stored.major == major && stored.minor > minor)) return E_FAIL;
  // Older values: the stored version's bools, the rest completed by the hook.
  const int head = n_bool_properties(major, minor);
  // The number of bools both versions have, clamped so that a shrunken table cannot overrun the
  // head array. With 3 stored bools and a head of 5, old is 3: entries 0 to 2 are read back, and 3
  // and 4 start at 0 for the hook to fill.
  const int old = std::min(head, std::max(0, n_bool_properties(stored.major, stored.minor)));
  std::vector<int> bools(static_cast<std::size_t>(head), 0);
  for (int i = 0; i < old; ++i) {
    const DRXAttrValue* v = spec->FindAttribute(id, DRXAttrType::Bool, i);
    // A bool that was never written takes the head version's default, so the hook sees a value for
    // each of the old entries.
    bools[static_cast<std::size_t>(i)] =
        v && !v->numbers.empty() ? (v->numbers[0] != 0.0) : default_bool_values_as_array(major, minor)[i];
  }
  // Refusal returns before anything is written, so the old values and the old stamp stay as they
  // were and the next access tries the conversion again.
  if (FAILED(ConvertToHeadVersion(stored.major, stored.minor, bools))) return E_FAIL;
  // Only the entries the old version lacked are stored, so what the hook changes below old is not
  // kept. The second bound covers a hook that shortens the array.
  for (int i = old; i < head && i < static_cast<int>(bools.size()); ++i)
    spec->SetAttribute(id, DRXAttrType::Bool, i,
                       DRXAttrValue{{bools[static_cast<std::size_t>(i)] ? 1.0 : 0.0}, {}, {}, {}}, false);
  // The stamp comes last and ends the conversion: the next call finds equal versions and returns
  // early, without running the hook again.
  spec->SetComponentVersion(id, DRXComponentVersion{major, minor, BLXFeatureStorageRevision});
  return S_OK;
}

// Overwrites whatever is stored, whatever its version, because it does not go through
// EnsureHeadVersion. A type that leaves a count at 0 never has that default table indexed, so the
// table may stay null.
HRESULT BLXFeaturePropertyBase::SetDefaults() {
  DRXSpecObject* spec = BLXGetSpecObject(GetExtendedObject());
  if (!spec) return E_FAIL;
  const short major = MajorHeadVersion(), minor = MinorHeadVersion();
  const GUID& id = IID_BLXIPropertyAccess;
  for (int i = 0; i < n_bool_properties(major, minor); ++i)
    spec->SetAttribute(id, DRXAttrType::Bool, i,
                       DRXAttrValue{{default_bool_values_as_array(major, minor)[i] ? 1.0 : 0.0}, {}, {}, {}}, false);
  for (int i = 0; i < n_long_properties(major, minor); ++i)
    spec->SetAttribute(id, DRXAttrType::Int, i,
                       DRXAttrValue{{static_cast<double>(default_long_values_as_array(major, minor)[i])}, {}, {}, {}},
                       false);
  for (int i = 0; i < n_string_properties(major, minor); ++i)
    spec->SetAttribute(id, DRXAttrType::String, i,
                       DRXAttrValue{{}, {default_string_values_as_array(major, minor)[i]}, {}, {}}, false);
  for (int i = 0; i < n_double_properties(major, minor); ++i)
    spec->SetAttribute(id, DRXAttrType::Double, i,
                       DRXAttrValue{{default_double_values_as_array(major, minor)[i]}, {}, {}, {}}, false);
  // Stamping the head version lets later accesses recognise these values as current, and lets a
  // later head version see that they need converting.
  spec->SetComponentVersion(id, DRXComponentVersion{major, minor, BLXFeatureStorageRevision});
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::SetBoolProperty(int index, unsigned char value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  // The count is taken from the head tables, which is valid only because the conversion above has
  // already succeeded.
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_bool_properties(MajorHeadVersion(), MinorHeadVersion()));
  if (!spec) return E_FAIL;
  // Any nonzero byte is stored as 1.0, so a value of 7 reads back as 1.
  spec->SetAttribute(IID_BLXIPropertyAccess, DRXAttrType::Bool, index, DRXAttrValue{{value ? 1.0 : 0.0}, {}, {}, {}},
                     false);
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::GetBoolProperty(int index, unsigned char& value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  const short major = MajorHeadVersion(), minor = MinorHeadVersion();
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_bool_properties(major, minor));
  if (!spec) return E_FAIL;
  const DRXAttrValue* v = spec->FindAttribute(IID_BLXIPropertyAccess, DRXAttrType::Bool, index);
  // An attribute that is missing or holds no number reads as the table default. The read does not
  // store that default, so a changed table shows through for values never written.
  value = v && !v->numbers.empty() ? (v->numbers[0] != 0.0) : default_bool_values_as_array(major, minor)[index];
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::SetDoubleProperty(int index, double value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_double_properties(MajorHeadVersion(), MinorHeadVersion()));
  // NaN and the infinities are refused before storage, so the previous value stays in place.
  if (!spec || !std::isfinite(value)) return E_FAIL;
  spec->SetAttribute(IID_BLXIPropertyAccess, DRXAttrType::Double, index, DRXAttrValue{{value}, {}, {}, {}}, false);
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::GetDoubleProperty(int index, double& value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  const short major = MajorHeadVersion(), minor = MinorHeadVersion();
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_double_properties(major, minor));
  if (!spec) return E_FAIL;
  const DRXAttrValue* v = spec->FindAttribute(IID_BLXIPropertyAccess, DRXAttrType::Double, index);
  value = v && !v->numbers.empty() ? v->numbers[0] : default_double_values_as_array(major, minor)[index];
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::SetDRXLONG32Property(int index, int value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_long_properties(MajorHeadVersion(), MinorHeadVersion()));
  if (!spec) return E_FAIL;
  // Integers share the numeric storage of doubles. A double represents every 32-bit integer
  // exactly, so the cast back in GetDRXLONG32Property loses nothing.
  spec->SetAttribute(IID_BLXIPropertyAccess, DRXAttrType::Int, index,
                     DRXAttrValue{{static_cast<double>(value)}, {}, {}, {}}, false);
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::GetDRXLONG32Property(int index, int& value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  const short major = MajorHeadVersion(), minor = MinorHeadVersion();
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_long_properties(major, minor));
  if (!spec) return E_FAIL;
  const DRXAttrValue* v = spec->FindAttribute(IID_BLXIPropertyAccess, DRXAttrType::Int, index);
  value =
      v && !v->numbers.empty() ? static_cast<int>(v->numbers[0]) : default_long_values_as_array(major, minor)[index];
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::SetDRXUnicodeStringProperty(int index, const DRXUnicodeString& value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_string_properties(MajorHeadVersion(), MinorHeadVersion()));
  if (!spec) return E_FAIL;
  spec->SetAttribute(IID_BLXIPropertyAccess, DRXAttrType::String, index, DRXAttrValue{{}, {value.str()}, {}, {}},
                     false);
  return S_OK;
}

HRESULT BLXFeaturePropertyBase::GetDRXUnicodeStringProperty(int index, DRXUnicodeString& value) {
  if (FAILED(EnsureHeadVersion())) return E_FAIL;
  const short major = MajorHeadVersion(), minor = MinorHeadVersion();
  DRXSpecObject* spec = Slot(GetExtendedObject(), index, n_string_properties(major, minor));
  if (!spec) return E_FAIL;
  const DRXAttrValue* v = spec->FindAttribute(IID_BLXIPropertyAccess, DRXAttrType::String, index);
  // Strings live in the texts array rather than in numbers, so the test for a stored value looks
  // there. A stored empty string counts as a value and does not fall back to the default.
  value = DRXUnicodeString(v && !v->texts.empty() ? v->texts[0] : default_string_values_as_array(major, minor)[index]);
  return S_OK;
}

DRXUnicodeString BLXAliasAdapter::GetAlias() {
  DRXSpecObject* spec = BLXGetSpecObject(GetExtendedObject());
  if (!spec) return DRXUnicodeString();
  return DRXUnicodeString(spec->GetAliasName().empty() ? spec->GetName() : spec->GetAliasName());
}

bool BLXAliasAdapter::HasAliasName() const {
  DRXSpecObject* spec = BLXGetSpecObject(GetExtendedObject());
  return spec && !spec->GetAliasName().empty();
}

// Looks up the late type registered for the main component, makes its attribute view, and scans
// that component's definition for lists whose sub-feature component equals element_.
HRESULT BLXMultiResultCutAndPastableAdapter::GetAllMainSubFeatureListAttribIDs(BLXListOfInt& indices) {
  indices.clear();
  const char* lateType = BLXFindFeatureType(main_);
  if (!lateType) return E_FAIL;
  // The main type's definition of its own component, through a feature view of no object.
  DRXCreator creator = DRXDictionary::Lookup(lateType, IID_BLXIAttributeAccess);
  // The view is made with no extended object, so it serves only to ask for definitions and holds
  // no attribute values.
  DRXBaseUnknown* made = creator ? creator(nullptr) : nullptr;
  auto* view = dynamic_cast<BLXFeatureAttributeBase*>(made);
  HRESULT hr = E_FAIL;
  int count = 0;
  BLXFeatureAttributeDefinitionComponent** components = nullptr;
  if (view && SUCCEEDED(view->GetComponents(count, components))) {
    for (int c = 0; c < count; ++c) {
      // The view may list other components as well; their list indices belong to other tables and
      // must not be mixed in.
      if (!components[c]->GetComponentId() || *components[c]->GetComponentId() != main_) continue;
      BLXFeatureAttributeDefinition* def = components[c]->GetDefinition();
      const short major = def->MajorHeadVersion(), minor = def->MinorHeadVersion();
      for (int i = 0; i < def->n_attributes(BLXAttrDefType::SpecObjList, major, minor); ++i) {
        auto* list = dynamic_cast<const BLXSpecObjectListAttributeDefData*>(
            def->attribute_data_def(BLXAttrDefType::SpecObjList, i, major, minor));
        const GUID* sub =
            list && list->GetSubFeatureDefinition() ? list->GetSubFeatureDefinition()->GetComponent() : nullptr;
        // The index is the position in the spec-object list table. If lists 0 and 2 out of three
        // create this element type, the result is 0 and 2.
        if (sub && *sub == element_) indices.push_back(i);
      }
      // Finding the main component is enough for success, even if no list matches and indices
      // stays empty. E_FAIL means the type or its component was not found.
      hr = S_OK;
    }
    // The definitions are used only inside the loop above, so the components can go now, before
    // the view that supplied them.
    BLXDeleteComponents(count, components);
  }
  delete made;
  return hr;
}
