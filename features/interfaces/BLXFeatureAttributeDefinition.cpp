// Attribute definitions: records, the adapter's dispatch, components; and the
// identifiers and meta objects of the feature framework's interfaces.
#include "BLXFeatureAttributeDefinition.h"

#include "BLXAssertion.h"
#include "BLXIGSMMultiSel.h"

// Defines the identifiers and meta objects of the framework's interfaces and the common behaviour
// of attribute definitions. The identifier list is included with DRX_GUID set to emit definitions.
// The adapter turns a question about a type and version into a call of the method for that type,
// so a concrete definition overrides only the methods for types it has. A component ties an
// identifier to a definition it owns, and BLXDeleteComponents frees a whole array of them.
#define DRX_GUID(name, text) BLX_FEATURE_ITF_API DRX_GUID_DEFINE(name, text)
#include "BLXFeatureIdentifiers.def"
#undef DRX_GUID

// An interface added to the framework needs its line here, which gives it its meta object with
// DRXBaseUnknown as the base.
DRX_IMPLEMENT_INTERFACE(BLXIAttributeAccess, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIAdditionalResults, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIFeatureFactory, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIConfigurationInfo, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIDeviation, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIResultDescription, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIFeatureDataPropagation, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXISpecObjectVisibility, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIGSMMultiSelVariant, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIAlias, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXICCPable, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIApproximation, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXICellRestructuring, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXISubFeature, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIGSMMultiSelAccessConfiguration, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIMatrixConfiguration, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIGSMMultiSelVariantManager, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXISelection, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIConvertToNewFeature, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIApproximationAccess, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIApproximationCellFusionExtension, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIPrepareCurves, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIPrepareSurfaces, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXITopologyValues, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIReplacable, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIFeatureModelingInspection, DRXBaseUnknown)

namespace {
// Goes into the soft assertion together with a fixed position, and the pair identifies the place
// of a report.
constexpr const char* kSource = "BLXFeatureAttributeDefinition";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNothingToConvert = 61;
}  // namespace

// The destructors are defined here and not in the class bodies, so code using these classes links
// to this one definition.
BLXAttributeDefData::~BLXAttributeDefData() = default;
BLXSubFeatureDefinition::~BLXSubFeatureDefinition() = default;
BLXSelectionSetPropertiesAccess::~BLXSelectionSetPropertiesAccess() = default;
BLXAttributeChangedReactor::~BLXAttributeChangedReactor() = default;
// Components delete concrete definitions through this base class, which requires the destructor to
// be virtual.
BLXFeatureAttributeDefinition::~BLXFeatureAttributeDefinition() = default;

// Reached when a definition without a conversion of its own is asked to convert. It reports the
// call and fails, leaving the feature and the slots as they were; a definition that is to read
// older versions by converting them has to override it.
HRESULT BLXFeatureAttributeDefinitionAdapter::ConvertToHeadVersion(BLXIAttributeAccess*, short, short, short,
                                                                   BLXAttributeConversionSlots&) {
  BLXSoftAssertion(kSource, kAtNothingToConvert);
  return E_FAIL;
}

// Passes the version on, so the count may differ between versions of one component. A value that
// is no attribute type, such as Count, gives 0, which puts every index out of range. A new type
// needs a case here and in attribute_data_def; without one here its attributes are never found.
int BLXFeatureAttributeDefinitionAdapter::n_attributes(BLXAttrDefType type, short major, short minor) const {
  switch (type) {
    case BLXAttrDefType::Bool:
      return n_bool_attributes(major, minor);
    case BLXAttrDefType::BoolList:
      return n_listofbool_attributes(major, minor);
    case BLXAttrDefType::Int:
      return n_int_attributes(major, minor);
    case BLXAttrDefType::IntList:
      return n_listofint_attributes(major, minor);
    case BLXAttrDefType::Double:
      return n_double_attributes(major, minor);
    case BLXAttrDefType::DoubleList:
      return n_listofdouble_attributes(major, minor);
    case BLXAttrDefType::String:
      return n_string_attributes(major, minor);
    case BLXAttrDefType::StringList:
      return n_listofstring_attributes(major, minor);
    case BLXAttrDefType::SpecObj:
      return n_specobj_attributes(major, minor);
    case BLXAttrDefType::SpecObjList:
      return n_listofspecobj_attributes(major, minor);
    case BLXAttrDefType::Parm:
      return n_parm_attributes(major, minor);
    case BLXAttrDefType::ParmList:
      return n_listofparm_attributes(major, minor);
    case BLXAttrDefType::Math:
      return n_math_attributes(major, minor);
    case BLXAttrDefType::MathList:
      return n_listofmath_attributes(major, minor);
    default:
      return 0;
  }
}

// Returns null for an index outside the version's table, for an unknown type and for a missing
// table, so callers must test the result. The record stays the property of the definition's table.
const BLXAttributeDefData* BLXFeatureAttributeDefinitionAdapter::attribute_data_def(BLXAttrDefType type, int index,
                                                                                    short major, short minor) const {
  // The count has to be checked before the table is read, because a table method may ignore the
  // version. A definition can return the same one-entry array for all versions and report 0
  // entries for the oldest; index 0 then yields null there and not a record that version lacks.
  if (index < 0 || index >= n_attributes(type, major, minor)) return nullptr;
  const BLXAttributeDefData* const* table = nullptr;
  switch (type) {
    case BLXAttrDefType::Bool:
      table = bool_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::BoolList:
      table = listofbool_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::Int:
      table = int_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::IntList:
      table = listofint_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::Double:
      table = double_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::DoubleList:
      table = listofdouble_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::String:
      table = string_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::StringList:
      table = listofstring_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::SpecObj:
      table = specobj_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::SpecObjList:
      table = listofspecobj_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::Parm:
      table = parm_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::ParmList:
      table = listofparm_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::Math:
      table = math_attribute_data_as_array(major, minor);
      break;
    case BLXAttrDefType::MathList:
      table = listofmath_attribute_data_as_array(major, minor);
      break;
    default:
      break;
  }
  // Covers a definition that reports a count but supplies no array for the type.
  return table ? table[index] : nullptr;
}

// Takes ownership of the definition but keeps only the address of the identifier, so the GUID must
// outlive the component; a namespace-scope constant does.
BLXFeatureAttributeDefinitionComponent::BLXFeatureAttributeDefinitionComponent(
    const GUID* component, BLXFeatureAttributeDefinition* definition, int type)
    : component_(component), definition_(definition), type_(type) {}

// Here the third argument is a number of properties and the type is fixed at 1, whereas in the
// three-argument constructor that position is the type.
BLXFeatureAttributeDefinitionComponent::BLXFeatureAttributeDefinitionComponent(
    const GUID* component, BLXFeatureAttributeDefinition* definition, int propertyCount,
    const BLXAttributePropagationProperty* properties)
    : component_(component), definition_(definition), type_(1) {
  // Copies the properties, so the caller's array need not outlive the call. A null array or a
  // count of 0 or less leaves the list empty.
  if (properties && propertyCount > 0) properties_.assign(properties, properties + propertyCount);
}

// Since the definition is deleted here, two components must never share one.
BLXFeatureAttributeDefinitionComponent::~BLXFeatureAttributeDefinitionComponent() {
  delete definition_;
}

// Frees what GetComponents handed out. The array must come from new[] and each entry from new, and
// count must not exceed the array's length. A null array is accepted, and null entries do no harm
// to delete.
void BLXDeleteComponents(int count, BLXFeatureAttributeDefinitionComponent** components) {
  if (!components) return;
  for (int i = 0; i < count; ++i) delete components[i];
  delete[] components;
}
