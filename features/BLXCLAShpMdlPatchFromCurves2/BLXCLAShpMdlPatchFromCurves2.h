// The patch-from-curves feature model, late type "BLXPatchFromCurves2LT":
// a patch bounded by up to four prepared edges (prepare-curves sub-features)
// with supports, per-edge projection, linear and reparametrization flags,
// and the deviations reached along each edge and at each corner. Its
// component key, attribute definition, feature class, display properties,
// selection-set properties, edge sub-feature creator, build and modelling
// inspection. Loading the library registers everything.
#pragma once

#include "BLXApproximationAttributeDefinition.h"
#include "BLXCLAShpMdlPatchFromCurves2Export.h"
#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXFeaturePropertyBase.h"

#define DRX_GUID(name, text) BLX_SHP_MDL_PATCH_FROM_CURVES2_API DRX_GUID_DECLARE(name, text)
#include "BLXPatchFromCurves2FeatureIdentifiers.def"
#undef DRX_GUID

// Component key (no methods).
class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXIPatchFromCurves2 : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromCurves2)
};

// Attribute indices of the major component.
namespace BLXPatchFromCurves2Attributes {
// Spec objects 0-3 "Edge1".."Edge4", spec-object lists 0-3 "Support1".."Support4".
constexpr int Edge1 = 0, Support1 = 0;
// Bools 0-3 "Project", 4-7 "Linear", 8 "Adapt", 9-12 "Reparam".
constexpr int Project1 = 0, Linear1 = 4, Adapt = 8, Reparam1 = 9;
constexpr int Alternative = 0, ResAlternative = 1, EdgeCount = 2, FormulaAlignment = 3;
// Parameters: 0 G0, 4 G1, 8 G2, 12 G3 edge deviations; 16 G0, 20 G1, 24 T1 corner deviations.
constexpr int G0DeviationEdge1 = 0, G1DeviationEdge1 = 4, G2DeviationEdge1 = 8, G3DeviationEdge1 = 12,
              G0DeviationCorner1 = 16, G1DeviationCorner1 = 20, T1DeviationCorner1 = 24;
// Points: 0 G0, 4 G1, 8 G2, 12 G3 edge positions; 16 corner positions.
constexpr int G0DeviationPositionEdge1 = 0, G1DeviationPositionEdge1 = 4, G2DeviationPositionEdge1 = 8,
              G3DeviationPositionEdge1 = 12, PositionCorner1 = 16;
}  // namespace BLXPatchFromCurves2Attributes

// The major component's definition, head 0.2.
class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXPatchFromCurves2AttributeDefinition
    : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override;
  short MinorHeadVersion() const override { return 2; }
  HRESULT ConvertToHeadVersion(BLXIAttributeAccess* access, short major, short minor, short revision,
                               BLXAttributeConversionSlots& slots) override;
  int n_bool_attributes(short major, short minor) const override;
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override;
  int n_int_attributes(short major, short minor) const override;
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override;
  int n_specobj_attributes(short major, short minor) const override;
  const BLXAttributeDefData* const* specobj_attribute_data_as_array(short, short) const override;
  int n_listofspecobj_attributes(short major, short minor) const override;
  const BLXAttributeDefData* const* listofspecobj_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short major, short minor) const override;
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
  int n_math_attributes(short major, short minor) const override;
  const BLXAttributeDefData* const* math_attribute_data_as_array(short, short) const override;
  int GetNComponentSelectionSets() const override { return 8; }
};

// Whether a selection set of the feature is in use: the sets of edge 3 and
// its supports (2 and 6) while "EdgeCount" is above 2, those of edge 4 (3
// and 7) while it is above 3, every other set always.
class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXPatchFromCurves2SelectionSetPropertiesAccess
    : public BLXSelectionSetPropertiesAccess {
 public:
  HRESULT IsSelectionSetUsed(const BLXIAttributeAccess_var& feature, int set, int& used) const override;
};

// Creates the prepare-curves sub-feature of an edge.
class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXPfc2CurvesPreprocessingSubFeatureDefinition
    : public BLXSubFeatureDefinition {
 public:
  BLXPfc2CurvesPreprocessingSubFeatureDefinition();
  ~BLXPfc2CurvesPreprocessingSubFeatureDefinition() override;
  HRESULT CreateSubFeature(DRXBaseUnknown* mainFeature, DRXBaseUnknown_var& subFeature) override;
};

class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXEPatchFromCurves2 : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
  HRESULT GetMajorComponentId(const GUID*& component) override;
  // Approximation off and the cell-fusion defaults.
  HRESULT SetSubFeatureDefaults() override;

  HRESULT GetResultTypeDescription(DRXUnicodeString& description);
  HRESULT MayResultBeMultidimensional(int& may);
  // While one edge is selected, the inputs of the other three edges.
  HRESULT GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& objects, BLXListOfSpecObj& second,
                                         const GUID* component);
  HRESULT NDeviationTypes(int& count);
  HRESULT GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind);
  HRESULT GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points, BLXListOfParm& parameters, int& kind);
  bool IsValueKindAvailable(BLXITopologyValues::ValueKind valueKind);
  HRESULT GetTopologyValue(BLXITopologyValues::ValueKind valueKind, DRXCkeParm_var& parameter, double& value);
  HRESULT SetTopologyValue(BLXITopologyValues::ValueKind valueKind, double value);

  // The four cell-fusion values (G0 0.01, G1 0.5 degree, G2 5, G3 15 degrees,
  // replaced in order by the host's tolerances for topology creation up to
  // the first that cannot be read): 0 when all four were read, else 1.
  static HRESULT GetCellFusionComponentDefaults(double& g0, double& g1, double& g2, double& g3);
  // Writes them into the feature's cell-fusion component (and its ints 0 and
  // 1 as 1): the first failing write, or 1 for a feature without that component.
  static HRESULT SetCellFusionComponentDefaults(const double& g0, const double& g1, const double& g2, const double& g3,
                                                BLXIAttributeAccess_var& feature);
  static HRESULT SetCellFusionComponentDefaults(BLXIAttributeAccess_var& feature);

  // Kind (1 G0, 3 G1, 4 G2 and T1, 5 G3; 0 outside 0 to 27), parameter
  // index and position index (-1 outside 0 to 27) of a deviation type.
  static int get_dev_value_kind(int type);
  static int get_dev_index(int type);
  static int get_pos_index(int type);
};

// Display properties: 30 bools at head 1.2 (18 at 1.0 and 1.1, none at 0.x).
class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXEPatchFromCurves2Property : public BLXFeaturePropertyBase {
 public:
  using BLXFeaturePropertyBase::BLXFeaturePropertyBase;
  short MajorHeadVersion() const override { return 1; }
  short MinorHeadVersion() const override { return 2; }
  int n_bool_properties(short major, short minor) const override;
  const char* const* bool_property_names_as_array(short, short) const override;
  const bool* default_bool_values_as_array(short, short) const override;
  HRESULT ConvertToHeadVersion(short major, short minor, std::vector<int>& bools) override;
};

// The build: the operator runs on the prepared edges (the first "EdgeCount",
// at most 4), their supports and the per-edge flags; the corner results are
// written whatever the run state, the edge results and "ResAlternative" only
// after a clean run.
class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXEPatchFromCurves2Build : public BLXFeatureBuildBase {
 public:
  using BLXFeatureBuildBase::BLXFeatureBuildBase;
  GUID GetAlgorithmId() override;
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void** extra) override;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override;
};

// Modelling type 7; the result's faces; no count pair; the continuity codes
// (prepared continuity + 1) of edges 1, 2, 3, 4 answered in c, b, d, a.
class BLX_SHP_MDL_PATCH_FROM_CURVES2_API BLXEPatchFromCurves2FeatureModelingInspection
    : public DRXExtension<BLXIFeatureModelingInspection> {
 public:
  using DRXExtension<BLXIFeatureModelingInspection>::DRXExtension;
  HRESULT GetFeatureModelingType(int& type) override;
  HRESULT GetResultFaces(int& count, BLXListOfCells* faces) override;
  HRESULT GetCountPair(int& first, int& second) override;
  HRESULT GetEdgeContinuities(int& a, int& b, int& c, int& d) override;
};
