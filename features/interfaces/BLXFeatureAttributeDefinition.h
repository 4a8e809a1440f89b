// Attribute definitions of feature components: the definition records (one
// per attribute, built once at load), the definition base and its adapter
// (counts and tables per type and stored version, head version, conversion
// of older data), the components a feature hands out (identifier,
// definition, type or propagation properties), sub-feature definitions and
// attribute reactors.
#pragma once

#include <string>
#include <vector>

#include "BLXIAttributeAccess.h"

// Attribute types of the definitions, in the order of the definition's tables.
enum class BLXAttrDefType : int {
  Bool = 0,
  BoolList,
  Int,
  IntList,
  Double,
  DoubleList,
  String,
  StringList,
  SpecObj,
  SpecObjList,
  Parm,
  ParmList,
  Math,
  MathList,
  Count
};

// Knowledge-parameter kinds.
enum BLX_ParmType : int { BLX_ParmLength = 0, BLX_ParmAngle = 1, BLX_ParmReal = 2, BLX_ParmArea = 3 };
// Range restriction modes: 0 no bound, 1 a bound the value may reach, 2 a bound it stays away from.
enum BLX_ParmRestrictionMode : int { BLX_NoBound = 0, BLX_InclusiveBound = 1, BLX_ExclusiveBound = 2 };

class BLXAttributeChangedReactor;
class BLXSubFeatureDefinition;
class BLXSelectionSetPropertiesAccess;

class BLX_FEATURE_ITF_API BLXAttributeDefData {
 public:
  BLXAttributeDefData(const char* name, int direction) : name_(name ? name : ""), direction_(direction) {}
  virtual ~BLXAttributeDefData();
  const char* GetName() const noexcept { return name_.c_str(); }
  // 1 set by the user and commands, 0 written by the build.
  int GetDirection() const noexcept { return direction_; }

 private:
  std::string name_;
  int direction_;
};

class BLX_FEATURE_ITF_API BLXBoolAttributeDefData : public BLXAttributeDefData {
 public:
  BLXBoolAttributeDefData(const char* name, int direction, bool value, BLXAttributeChangedReactor* reactor,
                          int remodelization, int unused, const GUID* component)
      : BLXAttributeDefData(name, direction),
        default_(value),
        reactor_(reactor),
        remodelization_(remodelization),
        component_(component) {
    (void)unused;
  }
  bool GetDefault() const noexcept { return default_; }
  BLXAttributeChangedReactor* GetReactor() const noexcept { return reactor_; }
  int GetRemodelizationMode() const noexcept { return remodelization_; }
  const GUID* GetComponent() const noexcept { return component_; }

 private:
  bool default_;
  BLXAttributeChangedReactor* reactor_;
  int remodelization_;
  const GUID* component_;
};

class BLX_FEATURE_ITF_API BLXIntAttributeDefData : public BLXAttributeDefData {
 public:
  BLXIntAttributeDefData(const char* name, int direction, int value, BLXAttributeChangedReactor* reactor, int unused,
                         const GUID* component)
      : BLXAttributeDefData(name, direction), default_(value), reactor_(reactor), component_(component) {
    (void)unused;
  }
  int GetDefault() const noexcept { return default_; }
  BLXAttributeChangedReactor* GetReactor() const noexcept { return reactor_; }
  const GUID* GetComponent() const noexcept { return component_; }

 private:
  int default_;
  BLXAttributeChangedReactor* reactor_;
  const GUID* component_;
};

class BLX_FEATURE_ITF_API BLXDoubleAttributeDefData : public BLXAttributeDefData {
 public:
  BLXDoubleAttributeDefData(const char* name, int direction, double value)
      : BLXAttributeDefData(name, direction), default_(value) {}
  double GetDefault() const noexcept { return default_; }

 private:
  double default_;
};

class BLX_FEATURE_ITF_API BLXStringAttributeDefData : public BLXAttributeDefData {
 public:
  BLXStringAttributeDefData(const char* name, int direction, const char* value)
      : BLXAttributeDefData(name, direction), default_(value ? value : "") {}
  const std::string& GetDefault() const noexcept { return default_; }

 private:
  std::string default_;
};

class BLX_FEATURE_ITF_API BLXCkeParmRangeDefData {
 public:
  BLXCkeParmRangeDefData(int lowMode, double low, int highMode, double high, bool hasStep, double step)
      : lowMode_(lowMode), low_(low), highMode_(highMode), high_(high), hasStep_(hasStep), step_(step) {}
  int lowerRestrictionMode() const noexcept { return lowMode_; }
  double lower_bound() const noexcept { return low_; }
  int upperRestrictionMode() const noexcept { return highMode_; }
  double upper_bound() const noexcept { return high_; }
  bool has_stepwise_increment() const noexcept { return hasStep_; }
  double stepwise_increment() const noexcept { return step_; }

 private:
  int lowMode_;
  double low_;
  int highMode_;
  double high_;
  bool hasStep_;
  double step_;
};

class BLX_FEATURE_ITF_API BLXParmAttributeDefData : public BLXAttributeDefData {
 public:
  BLXParmAttributeDefData(const char* name, int direction, int kind, double value, bool flag1, bool flag2)
      : BLXParmAttributeDefData(name, direction, kind, value, nullptr, flag1, flag2) {}
  BLXParmAttributeDefData(const char* name, int direction, int kind, double value, const BLXCkeParmRangeDefData* range,
                          bool flag1, bool flag2)
      : BLXAttributeDefData(name, direction),
        kind_(kind),
        default_(value),
        range_(range),
        flag1_(flag1),
        flag2_(flag2) {}
  int GetKind() const noexcept { return kind_; }
  double GetDefault() const noexcept { return default_; }
  const BLXCkeParmRangeDefData* GetRange() const noexcept { return range_; }
  bool GetFirstFlag() const noexcept { return flag1_; }
  bool GetSecondFlag() const noexcept { return flag2_; }

 private:
  int kind_;
  double default_;
  const BLXCkeParmRangeDefData* range_;
  bool flag1_, flag2_;
};

// Mathematical types: 0 point, 1 vector, 2 direction, 3 plane.
class BLX_FEATURE_ITF_API BLXMathAttributeDefData : public BLXAttributeDefData {
 public:
  BLXMathAttributeDefData(const char* name, int direction, int mathType, const double* defaults, int unused)
      : BLXAttributeDefData(name, direction), mathType_(mathType), defaults_(defaults) {
    (void)unused;
  }
  int GetMathType() const noexcept { return mathType_; }
  const double* GetDefaults() const noexcept { return defaults_; }

 private:
  int mathType_;
  const double* defaults_;
};

// Tells whether a selection set of a feature is in use (a set may lie idle
// while another attribute leaves its input unused).
class BLX_FEATURE_ITF_API BLXSelectionSetPropertiesAccess {
 public:
  virtual ~BLXSelectionSetPropertiesAccess();
  // `used` 1 or 0; a failure leaves it alone.
  virtual HRESULT IsSelectionSetUsed(const BLXIAttributeAccess_var& feature, int set, int& used) const = 0;
};

class BLX_FEATURE_ITF_API BLXSpecObjectAttributeDefData : public BLXAttributeDefData {
 public:
  BLXSpecObjectAttributeDefData(const char* name, int direction, DRXBaseUnknown* value, int selectionSet,
                                const int* types, int typeCount, bool flag, int unused, const GUID* component,
                                const BLXSelectionSetPropertiesAccess* properties)
      : BLXAttributeDefData(name, direction),
        selectionSet_(selectionSet),
        types_(types, types + typeCount),
        component_(component),
        properties_(properties) {
    (void)value, (void)flag, (void)unused;
  }
  // An attribute holding a sub-feature that the definition creates (its
  // selection types are those of the sub-feature's inputs).
  BLXSpecObjectAttributeDefData(const char* name, int direction, DRXBaseUnknown* value, int selectionSet,
                                BLXSubFeatureDefinition* subFeature, const BLXSelectionSetPropertiesAccess* properties)
      : BLXAttributeDefData(name, direction),
        selectionSet_(selectionSet),
        component_(nullptr),
        subFeature_(subFeature),
        properties_(properties) {
    (void)value;
  }
  int GetSelectionSet() const noexcept { return selectionSet_; }
  const std::vector<int>& GetSelectionTypes() const noexcept { return types_; }
  // The creator of the attribute's sub-feature; null for a plain object.
  BLXSubFeatureDefinition* GetSubFeatureDefinition() const noexcept { return subFeature_; }
  const BLXSelectionSetPropertiesAccess* GetSelectionSetProperties() const noexcept { return properties_; }

 private:
  int selectionSet_;
  std::vector<int> types_;
  [[maybe_unused]] const GUID* component_;
  BLXSubFeatureDefinition* subFeature_ = nullptr;
  const BLXSelectionSetPropertiesAccess* properties_;
};

class BLX_FEATURE_ITF_API BLXSpecObjectListAttributeDefData : public BLXAttributeDefData {
 public:
  BLXSpecObjectListAttributeDefData(const char* name, int selectionSet, const int* types, int typeCount,
                                    BLXSubFeatureDefinition* subFeature, int definitionType, int unused1,
                                    BLXSubFeatureDefinition* second, int unused2, const GUID* component,
                                    int parallelization, const BLXSelectionSetPropertiesAccess* properties)
      : BLXAttributeDefData(name, 1),
        selectionSet_(selectionSet),
        types_(types, types + typeCount),
        subFeature_(subFeature),
        component_(component),
        properties_(properties) {
    (void)definitionType, (void)unused1, (void)second, (void)unused2, (void)parallelization;
  }
  int GetSelectionSet() const noexcept { return selectionSet_; }
  const std::vector<int>& GetSelectionTypes() const noexcept { return types_; }
  // The creator of the list's sub-features; null for a plain list.
  BLXSubFeatureDefinition* GetSubFeatureDefinition() const noexcept { return subFeature_; }
  // The component whose values the list's sub-features share with the feature.
  const GUID* GetComponent() const noexcept { return component_; }
  const BLXSelectionSetPropertiesAccess* GetSelectionSetProperties() const noexcept { return properties_; }

 private:
  int selectionSet_;
  std::vector<int> types_;
  BLXSubFeatureDefinition* subFeature_;
  const GUID* component_;
  const BLXSelectionSetPropertiesAccess* properties_;
};

// Creates the sub-features of a sub-feature list.
class BLX_FEATURE_ITF_API BLXSubFeatureDefinition {
 public:
  // The array and its count, the type and the other numbers are the
  // framework's; they are kept as passed.
  BLXSubFeatureDefinition(const GUID* component, int unused1, int specObjType, const int* array, int count, int unused3,
                          int unused4)
      : component_(component), array_(array, array + (array && count > 0 ? count : 0)) {
    (void)unused1, (void)specObjType, (void)unused3, (void)unused4;
  }
  virtual ~BLXSubFeatureDefinition();
  // One new sub-feature for the main feature's list.
  virtual HRESULT CreateSubFeature(DRXBaseUnknown* mainFeature, DRXBaseUnknown_var& subFeature) = 0;
  const GUID* GetComponent() const noexcept { return component_; }
  const std::vector<int>& GetArray() const noexcept { return array_; }

 private:
  const GUID* component_;
  std::vector<int> array_;
};

// Called by the framework after an attribute changed.
class BLX_FEATURE_ITF_API BLXAttributeChangedReactor {
 public:
  virtual ~BLXAttributeChangedReactor();
  virtual HRESULT react_on_bool_attrib_change(BLXIAttributeAccess* feature, int index, unsigned char value) = 0;
  virtual HRESULT react_on_int_attrib_change(BLXIAttributeAccess* feature, int index, int value) = 0;
};

class BLX_FEATURE_ITF_API BLXAttributeChangedReactorAdapter : public BLXAttributeChangedReactor {
 public:
  HRESULT react_on_bool_attrib_change(BLXIAttributeAccess*, int, unsigned char) override { return 0; }
  HRESULT react_on_int_attrib_change(BLXIAttributeAccess*, int, int) override { return 0; }
};

// What ConvertToHeadVersion completes, one slot per attribute type (null:
// the caller has no such values). Each slot holds the values of the head
// version's table: those of the stored version read, the rest defaults.
struct BLXAttributeConversionSlots {
  BLXListOfString* strings = nullptr;
  std::vector<BLXListOfString>* stringLists = nullptr;
  BLXListOfInt* bools = nullptr;
  std::vector<BLXListOfInt>* boolLists = nullptr;
  BLXListOfInt* ints = nullptr;
  std::vector<BLXListOfInt>* intLists = nullptr;
  BLXListOfDouble* doubles = nullptr;
  std::vector<BLXListOfDouble>* doubleLists = nullptr;
  BLXListOfSpecObj* specObjects = nullptr;
  std::vector<BLXListOfSpecObj>* specObjectLists = nullptr;
  BLXListOfDouble* parms = nullptr;
  std::vector<BLXListOfDouble>* parmLists = nullptr;
  std::vector<DRXMathPoint>* points = nullptr;
  void* pointLists = nullptr;
  std::vector<DRXMathVector>* vectors = nullptr;
  void* vectorLists = nullptr;
  void* directions = nullptr;
  void* directionLists = nullptr;
  void* planes = nullptr;
  void* planeLists = nullptr;
  void* aggregation = nullptr;
};

// The storage revision the framework writes with each component it stores:
// 1 now, 0 for data stored before revisions were written.
inline constexpr short BLXFeatureStorageRevision = 1;

// The description of one component.
class BLX_FEATURE_ITF_API BLXFeatureAttributeDefinition {
 public:
  virtual ~BLXFeatureAttributeDefinition();
  virtual const char* GetComponentName() const = 0;
  virtual short MajorHeadVersion() const = 0;
  virtual short MinorHeadVersion() const = 0;
  virtual HRESULT ConvertToHeadVersion(BLXIAttributeAccess* access, short major, short minor, short revision,
                                       BLXAttributeConversionSlots& slots) = 0;
#define BLX_DEFINITION_PAIR(type)                                        \
  virtual int n_##type##_attributes(short major, short minor) const = 0; \
  virtual const BLXAttributeDefData* const* type##_attribute_data_as_array(short major, short minor) const = 0;
  BLX_DEFINITION_PAIR(bool)
  BLX_DEFINITION_PAIR(listofbool)
  BLX_DEFINITION_PAIR(int)
  BLX_DEFINITION_PAIR(listofint)
  BLX_DEFINITION_PAIR(double)
  BLX_DEFINITION_PAIR(listofdouble)
  BLX_DEFINITION_PAIR(string)
  BLX_DEFINITION_PAIR(listofstring)
  BLX_DEFINITION_PAIR(specobj)
  BLX_DEFINITION_PAIR(listofspecobj)
  BLX_DEFINITION_PAIR(parm)
  BLX_DEFINITION_PAIR(listofparm)
  BLX_DEFINITION_PAIR(math)
  BLX_DEFINITION_PAIR(listofmath)
#undef BLX_DEFINITION_PAIR
  virtual int GetNComponentSelectionSets() const = 0;
  virtual bool IsBRepSelectionAllowed(int set) const = 0;
  // The count and the records of a type for a stored version (dispatching to the pairs).
  virtual int n_attributes(BLXAttrDefType type, short major, short minor) const = 0;
  virtual const BLXAttributeDefData* attribute_data_def(BLXAttrDefType type, int index, short major,
                                                        short minor) const = 0;
};

// Zero attributes of every type; a definition overrides the pairs of the
// types it has. Head version 0.0 by default.
class BLX_FEATURE_ITF_API BLXFeatureAttributeDefinitionAdapter : public BLXFeatureAttributeDefinition {
 public:
  short MajorHeadVersion() const override { return 0; }
  short MinorHeadVersion() const override { return 0; }
  // Head 0.0 has nothing to convert: the assertion hook and E_FAIL.
  HRESULT ConvertToHeadVersion(BLXIAttributeAccess* access, short major, short minor, short revision,
                               BLXAttributeConversionSlots& slots) override;
#define BLX_DEFINITION_PAIR(type)                                                                 \
  int n_##type##_attributes(short, short) const override {                                        \
    return 0;                                                                                     \
  }                                                                                               \
  const BLXAttributeDefData* const* type##_attribute_data_as_array(short, short) const override { \
    return nullptr;                                                                               \
  }
  BLX_DEFINITION_PAIR(bool)
  BLX_DEFINITION_PAIR(listofbool)
  BLX_DEFINITION_PAIR(int)
  BLX_DEFINITION_PAIR(listofint)
  BLX_DEFINITION_PAIR(double)
  BLX_DEFINITION_PAIR(listofdouble)
  BLX_DEFINITION_PAIR(string)
  BLX_DEFINITION_PAIR(listofstring)
  BLX_DEFINITION_PAIR(specobj)
  BLX_DEFINITION_PAIR(listofspecobj)
  BLX_DEFINITION_PAIR(parm)
  BLX_DEFINITION_PAIR(listofparm)
  BLX_DEFINITION_PAIR(math)
  BLX_DEFINITION_PAIR(listofmath)
#undef BLX_DEFINITION_PAIR
  int GetNComponentSelectionSets() const override {
    return 0;
  }
  bool IsBRepSelectionAllowed(int) const override {
    return false;
  }
  int n_attributes(BLXAttrDefType type, short major, short minor) const override;
  const BLXAttributeDefData* attribute_data_def(BLXAttrDefType type, int index, short major,
                                                short minor) const override;
};

// A sub-feature list attribute of a feature to whose sub-features a
// component's values propagate.
struct BLXAttributePropagationProperty {
  const GUID* listComponent;
  int listIndex;
  bool flag;
};

// One component of a feature: identifier, definition (owned), type (0 own,
// 1 shared) and propagation properties.
class BLX_FEATURE_ITF_API BLXFeatureAttributeDefinitionComponent {
 public:
  BLXFeatureAttributeDefinitionComponent(const GUID* component, BLXFeatureAttributeDefinition* definition, int type);
  BLXFeatureAttributeDefinitionComponent(const GUID* component, BLXFeatureAttributeDefinition* definition,
                                         int propertyCount, const BLXAttributePropagationProperty* properties);
  ~BLXFeatureAttributeDefinitionComponent();
  BLXFeatureAttributeDefinitionComponent(const BLXFeatureAttributeDefinitionComponent&) = delete;
  BLXFeatureAttributeDefinitionComponent& operator=(const BLXFeatureAttributeDefinitionComponent&) = delete;
  const GUID* GetComponentId() const noexcept { return component_; }
  BLXFeatureAttributeDefinition* GetDefinition() const noexcept { return definition_; }
  int GetType() const noexcept { return type_; }
  const std::vector<BLXAttributePropagationProperty>& GetPropagationProperties() const noexcept { return properties_; }

 private:
  const GUID* component_;
  BLXFeatureAttributeDefinition* definition_;
  int type_;
  std::vector<BLXAttributePropagationProperty> properties_;
};

// Deletes what GetComponents handed out.
BLX_FEATURE_ITF_API void BLXDeleteComponents(int count, BLXFeatureAttributeDefinitionComponent** components);
