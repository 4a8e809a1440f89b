// The surface-offset feature model: three late types,
//   "BLXSurfaceOffset2LT"          constant offset (BLXESurfaceOffset2)
//   "BLXSurfaceOffset2VariableLT"  variable offset (BLXESurfaceOffset2Variable)
//   "BLXSurfaceOffset2MainLT"      main feature of the older modelling (BLXESurfaceOffset2Main)
// their component keys, attribute definitions, feature classes, builds, the
// reactor on the offset type, the sub-feature creators, and the exported test
// of the older modelling. Loading the library registers everything.
#pragma once

#include "BLXApproximationAttributeDefinition.h"
#include "BLXCLAShpMdlSurfaceOffset2Export.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXFeaturePropertyBase.h"
#include "BLXGSMMultiSelAccessBase.h"

#define DRX_GUID(name, text) BLX_SHP_MDL_SURFACE_OFFSET2_API DRX_GUID_DECLARE(name, text)
#include "BLXSurfaceOffset2FeatureIdentifiers.def"
#undef DRX_GUID

// Component keys (no methods).
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXISurfaceOffset2 : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceOffset2)
};
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXISurfaceOffset2Variable : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceOffset2Variable)
};
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXISurfaceOffset2Main : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceOffset2Main)
};
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXISurfaceOffset2Shared : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceOffset2Shared)
};

// Attribute indices.
namespace BLXSurfaceOffset2Attributes {
// BLXISurfaceOffset2: spec object 0, bool 0, parameter 0, point 0.
constexpr int Surface = 0, OffsetInvertFlagConstant = 0, DeviationValue = 0, DeviationPosition = 0;
// BLXISurfaceOffset2Variable: spec objects 0-2, bools 0-3, parameters 0-3 and 4, point 0.
constexpr int BoundaryUDirection = 1, BoundaryVDirection = 2, VariableDeviationValue = 4;
// BLXISurfaceOffset2Shared: bools 0-1, int 0, parameter 0.
constexpr int CreateOneOutputPerInputElement = 0, UseBasicSurfaceForVariableOffset = 1, OffsetTypeValue = 0,
              OffsetDistanceConstant = 0;
// BLXISurfaceOffset2Main: spec-object lists 0-1, parameter 0, point 0.
constexpr int Surfaces = 0, SurfacesVariable = 1, ResMaxDeviation = 0, ResMaxDeviationPosition = 0;
}  // namespace BLXSurfaceOffset2Attributes

// ---- attribute definitions

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXSurfaceOffset2AttributeDefinition
    : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override;
  int n_specobj_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* specobj_attribute_data_as_array(short, short) const override;
  int n_bool_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
  int n_math_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* math_attribute_data_as_array(short, short) const override;
  int GetNComponentSelectionSets() const override { return 1; }
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXSurfaceOffset2VariableAttributeDefinition
    : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override;
  int n_specobj_attributes(short, short) const override { return 3; }
  const BLXAttributeDefData* const* specobj_attribute_data_as_array(short, short) const override;
  int n_bool_attributes(short, short) const override { return 4; }
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 5; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
  int n_math_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* math_attribute_data_as_array(short, short) const override;
  int GetNComponentSelectionSets() const override { return 3; }
};

// Head 0.1: "UseBasicSurfaceForVariableOffset" came with 0.1.
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXSurfaceOffset2SharedAttributeDefinition
    : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override;
  short MinorHeadVersion() const override { return 1; }
  HRESULT ConvertToHeadVersion(BLXIAttributeAccess* access, short major, short minor, short revision,
                               BLXAttributeConversionSlots& slots) override;
  int n_bool_attributes(short major, short minor) const override;
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override;
  int n_int_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXSurfaceOffset2MainAttributeDefinition
    : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override;
  int n_listofspecobj_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* listofspecobj_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
  int n_math_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* math_attribute_data_as_array(short, short) const override;
  int GetNComponentSelectionSets() const override { return 2; }
};

// ---- feature classes

// What the constant and the variable feature share; `Own` is the identifier of
// their own component and `deviation` the index of its "DeviationValue".
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2SubFeature : public BLXGSMMultiSelAccessBase {
 public:
  BLXESurfaceOffset2SubFeature(DRXBaseUnknown* extended, const GUID& own, int deviation)
      : BLXGSMMultiSelAccessBase(extended), own_(own), deviation_(deviation) {}
  HRESULT GetMajorComponentId(const GUID*& component) override;

  // 0 when the shared "CreateOneOutputPerInputElement" reads true, else 1.
  int GetVisibilityState(int index);
  HRESULT GetMultiSelElementAttributeId(int objectType, int& index, const GUID*& component) override;
  HRESULT UsesOneMultiSelElementTypeOnly(bool& flag) override;
  HRESULT GetResultTypeDescription(DRXUnicodeString& description);
  HRESULT MayResultBeMultidimensional(int& may);
  HRESULT NDeviationTypes(int& count);
  HRESULT GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind);
  HRESULT GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points, BLXListOfParm& parameters, int& kind);
  HRESULT CanBeCopied(const BLXListOfSpecObj& objects, int& allowed, DRXUnicodeString& message);
  HRESULT CanBeDeleted(const BLXListOfSpecObj& objects, int& allowed, DRXUnicodeString& message);

 protected:
  HRESULT MakeComponents(BLXFeatureAttributeDefinition* own, int& count,
                         BLXFeatureAttributeDefinitionComponent**& components);

 private:
  const GUID& own_;
  int deviation_;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2 : public BLXESurfaceOffset2SubFeature {
 public:
  explicit BLXESurfaceOffset2(DRXBaseUnknown* extended)
      : BLXESurfaceOffset2SubFeature(extended, IID_BLXISurfaceOffset2, 0) {}
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2Variable : public BLXESurfaceOffset2SubFeature {
 public:
  explicit BLXESurfaceOffset2Variable(DRXBaseUnknown* extended)
      : BLXESurfaceOffset2SubFeature(extended, IID_BLXISurfaceOffset2Variable, 4) {}
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
  // The framework's write; writing the surface (index 0 of the own component,
  // or of the major one, which is the same) also derives and writes both
  // boundary directions, and the result is then that of the derivation.
  HRESULT SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) override;
  // The four distances start with the shared "OffsetDistanceConstant".
  HRESULT PostProcessSubfeatureCreation() override;
  // The U and V direction objects derived from a surface object (B-rep
  // references of its minimum-UV boundary edges).
  static HRESULT DeriveBoundaryDirections(DRXBaseUnknown* surface, DRXBaseUnknown_var& uDirection,
                                          DRXBaseUnknown_var& vDirection);
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2Main : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
  HRESULT GetMajorComponentId(const GUID*& component) override;
  HRESULT GetResultTypeDescription(DRXUnicodeString& description);
  HRESULT MayResultBeMultidimensional(int& may);
  HRESULT NDeviationTypes(int& count);
  HRESULT GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind);
  HRESULT GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points, BLXListOfParm& parameters, int& kind);
};

// ---- builds

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2BuildBase : public BLXFeatureBuildBase {
 public:
  using BLXFeatureBuildBase::BLXFeatureBuildBase;
  HRESULT CreateAlgorithmVersion(BLXUtlAlgorithmVersion*& version);
  HRESULT GetBuildOperatorVersion(const BLXUtlAlgorithmVersion*& version);
  HRESULT GetBuildOperatorComponentVersions(DRXRawCollPV& versions);
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2Build : public BLXESurfaceOffset2BuildBase {
 public:
  using BLXESurfaceOffset2BuildBase::BLXESurfaceOffset2BuildBase;
  GUID GetAlgorithmId() override;
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void** extra) override;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2VariableBuild : public BLXESurfaceOffset2BuildBase {
 public:
  using BLXESurfaceOffset2BuildBase::BLXESurfaceOffset2BuildBase;
  GUID GetAlgorithmId() override;
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void** extra) override;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2MainBuild : public BLXESurfaceOffset2BuildBase {
 public:
  using BLXESurfaceOffset2BuildBase::BLXESurfaceOffset2BuildBase;
  GUID GetAlgorithmId() override;
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void** extra) override;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override;
};

// The largest deviation among the sub-features (states: their result
// states; those of state 2, or without cells, are left out). E_FAIL for lists
// of different sizes. With no candidate the maximum is 0.0 at the origin.
BLX_SHP_MDL_SURFACE_OFFSET2_API HRESULT BLXSurfaceOffset2MaximumDeviation(BLXIAttributeAccess* main,
                                                                          const BLXListOfSpecObj& subFeatures,
                                                                          const BLXListOfInt& states, double& maximum,
                                                                          DRXMathPoint& position);

// ---- reactor and sub-feature creators

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXSurfaceOffset2SharedAttributeChangedReactor
    : public BLXAttributeChangedReactorAdapter {
 public:
  HRESULT react_on_int_attrib_change(BLXIAttributeAccess* feature, int index, int value) override;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXSurfaceOffset2SubFeatureDefinition : public BLXSubFeatureDefinition {
 public:
  BLXSurfaceOffset2SubFeatureDefinition();
  HRESULT CreateSubFeature(DRXBaseUnknown* mainFeature, DRXBaseUnknown_var& subFeature) override;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXSurfaceOffset2VariableSubFeatureDefinition : public BLXSubFeatureDefinition {
 public:
  BLXSurfaceOffset2VariableSubFeatureDefinition();
  HRESULT CreateSubFeature(DRXBaseUnknown* mainFeature, DRXBaseUnknown_var& subFeature) override;
};

// Multi-selection variants of the sub-feature types: 1 constant, 2 variable.
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2GSMMultiSelVariant
    : public DRXExtension<BLXIGSMMultiSelVariant> {
 public:
  using DRXExtension<BLXIGSMMultiSelVariant>::DRXExtension;
  HRESULT GetNumberOfVariants(int& count) override;
  HRESULT GetVariantComponent(int variant, const GUID*& component) override;
};

// Display properties of the three late types: bools "...DisplayDeviations"
// (true), "...DisplayNormals" (true), "...DisplayNormalScaled" (false),
// "...DisplayUV" (false), double "...DisplayNormalsScaleValue" (1.0).
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2MainProperty : public BLXFeaturePropertyBase {
 public:
  using BLXFeaturePropertyBase::BLXFeaturePropertyBase;
  int n_bool_properties(short, short) const override { return 4; }
  const char* const* bool_property_names_as_array(short, short) const override;
  const bool* default_bool_values_as_array(short, short) const override;
  int n_double_properties(short, short) const override { return 1; }
  const char* const* double_property_names_as_array(short, short) const override;
  const double* default_double_values_as_array(short, short) const override;
  // Nothing to convert (head 0.0): the assertion hook and E_FAIL.
  HRESULT ConvertToHeadVersion(short major, short minor, std::vector<int>& bools) override;
};

// The alias of the sub-feature types: for a sub-feature of a main feature
// without a name of the user's, the feature's name with the part before its
// first "." (when there is one after the first character) replaced by the
// catalogue text of "BLXSurfaceOffset2LTOld"; otherwise the adapter's alias.
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2Alias : public BLXAliasAdapter {
 public:
  using BLXAliasAdapter::BLXAliasAdapter;
  DRXUnicodeString GetAlias() override;
};

// Cut and paste of the sub-feature types: an element of a main feature is
// pasted with a new main feature, and carries the shared, approximation and
// cell-restructuring components (codes 1, 3, 2).
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2CutAndPastableBase
    : public BLXMultiResultCutAndPastableAdapter {
 public:
  using BLXMultiResultCutAndPastableAdapter::BLXMultiResultCutAndPastableAdapter;
  bool IsElementOfMainFeature(DRXBaseUnknown* element) override;
  HRESULT CreateMainFeature(DRXBaseUnknown* element, DRXBaseUnknown_var& mainFeature) override;
  int GetPasteMode() override { return 0; }
  int GetNumberOfCarriedComponents() override { return 3; }
  const GUID* GetCarriedComponentId(int index) override;
  int GetCarriedComponentCode(int index) override;
  int GetCarriedComponentFlag(int index) override;
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2CutAndPastable : public BLXESurfaceOffset2CutAndPastableBase {
 public:
  explicit BLXESurfaceOffset2CutAndPastable(DRXBaseUnknown* extended)
      : BLXESurfaceOffset2CutAndPastableBase(extended, IID_BLXISurfaceOffset2Main, IID_BLXISurfaceOffset2, 0) {}
};

class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2VariableCutAndPastable
    : public BLXESurfaceOffset2CutAndPastableBase {
 public:
  explicit BLXESurfaceOffset2VariableCutAndPastable(DRXBaseUnknown* extended)
      : BLXESurfaceOffset2CutAndPastableBase(extended, IID_BLXISurfaceOffset2Main, IID_BLXISurfaceOffset2Variable, 0) {}
};

// True when the object is a spec object whose parent answers
// BLXISurfaceOffset2Main (a sub-feature of an old main feature); false
// otherwise, also for null.
extern "C" BLX_SHP_MDL_SURFACE_OFFSET2_API bool BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(
    DRXBaseUnknown* object);
// True when "WKTR19HF10SurfaceOffset" is set (read on the first call of the
// process only) and the object's parent is no main feature. The factory asks it
// for every new constant or variable feature, which then comes back as a
// multi-selection.
extern "C" BLX_SHP_MDL_SURFACE_OFFSET2_API bool BLXCLAShpSurfaceOffset2IsGSMMultiSelSupported(DRXBaseUnknown* object);
// True when "WKTR19HF10SurfaceOffset" is set (read on the first call of the process only).
extern "C" BLX_SHP_MDL_SURFACE_OFFSET2_API bool BLXCLAShpSurfaceOffset2MainIsConversionSupported();

// The conversion of a main feature into a multi-selection of elements.
class BLX_SHP_MDL_SURFACE_OFFSET2_API BLXESurfaceOffset2MainConvertToNewFeature : public BLXConvertToNewFeatureAdapter {
 public:
  using BLXConvertToNewFeatureAdapter::BLXConvertToNewFeatureAdapter;
  // BLXISurfaceOffset2 and BLXISurfaceOffset2Variable (compared by value).
  bool IsSubFeatureComponentId(const GUID* component) override;
  HRESULT CreateFeatureFactoryServant(DRXBaseUnknown_var& servant) override;
  HRESULT TransferToNewFeature(DRXBaseUnknown* oldFeature, DRXBaseUnknown* newFeature, BLXListOfSpecObj& oldSubFeatures,
                               BLXListOfSpecObj& newElements) override;
};
