// The patch-from-patches feature model, late type "BLXPatchFromPatchesLT":
// one surface in place of a set of patches gathered by a prepare-surfaces
// sub-feature, through four corner vertices, with the deviations inside and
// along the boundary. Its component key, attribute definition, shell
// sub-feature creator, feature class, display properties and build.
// Loading the library registers everything.
#pragma once

#include "BLXApproximationAttributeDefinition.h"
#include "BLXCLAShpMdlPatchFromPatchesExport.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXFeaturePropertyBase.h"

#define DRX_GUID(name, text) BLX_SHP_MDL_PATCH_FROM_PATCHES_API DRX_GUID_DECLARE(name, text)
#include "BLXPatchFromPatchesFeatureIdentifiers.def"
#undef DRX_GUID

// Component key (no methods).
class BLX_SHP_MDL_PATCH_FROM_PATCHES_API BLXIPatchFromPatches : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromPatches)
};

// Attribute indices of the major component.
namespace BLXPatchFromPatchesAttributes {
constexpr int PrepareSurfaces = 0, PatchCorner1 = 1;
constexpr int G0ExtensionFactor = 0;
constexpr int G1ToleranceAngle = 0, DeviationValueSurface = 1, DeviationValueBoundary = 2;
constexpr int DeviationPositionSurface = 0, DeviationPositionBoundary = 1;
}  // namespace BLXPatchFromPatchesAttributes

// Head 0.0, counts independent of the stored version.
class BLX_SHP_MDL_PATCH_FROM_PATCHES_API BLXPatchFromPatchesAttributeDefinition
    : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override;
  // 0.0 itself and other major versions are refused (assertion hook, E_FAIL);
  // a stored 0.n above 0 is accepted unchanged.
  HRESULT ConvertToHeadVersion(BLXIAttributeAccess* access, short major, short minor, short revision,
                               BLXAttributeConversionSlots& slots) override;
  int n_specobj_attributes(short, short) const override { return 5; }
  const BLXAttributeDefData* const* specobj_attribute_data_as_array(short, short) const override;
  int n_int_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 3; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
  int n_math_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* math_attribute_data_as_array(short, short) const override;
  int GetNComponentSelectionSets() const override { return 5; }
};

// Creates the prepare-surfaces sub-feature with the host's G0 tolerance.
class BLX_SHP_MDL_PATCH_FROM_PATCHES_API BLXPfPShellPreprocessingSubFeatureDefinition : public BLXSubFeatureDefinition {
 public:
  BLXPfPShellPreprocessingSubFeatureDefinition();
  ~BLXPfPShellPreprocessingSubFeatureDefinition() override;
  HRESULT CreateSubFeature(DRXBaseUnknown* mainFeature, DRXBaseUnknown_var& subFeature) override;
};

class BLX_SHP_MDL_PATCH_FROM_PATCHES_API BLXEPatchFromPatches : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
  HRESULT GetMajorComponentId(const GUID*& component) override;
  // "G1ToleranceAngle" from the host when it can be read, "G0ExtensionFactor" 20.
  HRESULT SetSubFeatureDefaults() override;

  HRESULT GetResultTypeDescription(DRXUnicodeString& description);
  HRESULT MayResultBeMultidimensional(int& may);
  // While one corner is selected, the vertices of the other three.
  HRESULT GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& objects, BLXListOfSpecObj& second,
                                         const GUID* component);
  HRESULT NDeviationTypes(int& count);
  HRESULT GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind);
  HRESULT GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points, BLXListOfParm& parameters, int& kind);
  bool IsValueKindAvailable(BLXITopologyValues::ValueKind valueKind);
  HRESULT GetTopologyValue(BLXITopologyValues::ValueKind valueKind, DRXCkeParm_var& parameter, double& value);
  HRESULT SetTopologyValue(BLXITopologyValues::ValueKind valueKind, double value);
};

// Display properties: five bools at head 0.0, all true; none for any other version.
class BLX_SHP_MDL_PATCH_FROM_PATCHES_API BLXEPatchFromPatchesProperty : public BLXFeaturePropertyBase {
 public:
  using BLXFeaturePropertyBase::BLXFeaturePropertyBase;
  int n_bool_properties(short major, short minor) const override;
  const char* const* bool_property_names_as_array(short major, short minor) const override;
  const bool* default_bool_values_as_array(short major, short minor) const override;
  HRESULT ConvertToHeadVersion(short major, short minor, std::vector<int>& bools) override;
};

// The build: the operator runs on the prepared shell and the four corners;
// a preparation that made more than one shell is input error 2.
class BLX_SHP_MDL_PATCH_FROM_PATCHES_API BLXEPatchFromPatchesBuild : public BLXFeatureBuildBase {
 public:
  using BLXFeatureBuildBase::BLXFeatureBuildBase;
  GUID GetAlgorithmId() override;
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void** extra) override;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override;
};
