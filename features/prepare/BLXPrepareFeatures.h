// The product's preparation features that other features hold as
// sub-features, as far as this system relies on them:
//   "BLXPrepareCurvesLT"    (major component BLXIPrepareCurves): boundary
//                           curves joined into one wire;
//   "BLXPrepareSurfacesLT"  (major component BLXIPrepareSurfaces): faces sewn
//                           into shells.
// BLXRegisterPrepareFeatures registers both late types (once per process);
// the features that use them call it when they register themselves.
//
// Prepare curves, attributes of its major component:
//   spec-object list 0 "InputCurves" (edges, wires or features with wires)
//   bool 0 "JoinCurves"              (set by the features that create it)
//   int lists 0 "CurveOrder" and 1 "CurveSenses" (written by the build: the
//     input curve of each wire edge in wire order, and 1 where the edge runs
//     along its curve, -1 against it)
//   int list 2 "Continuities"        (codes 0 to 3; the first is the edge's,
//     the others those of its supports)
//   parameters 0 "GapTolerance" (length, 0.001 mm), 1 "AngleTolerance" (angle,
//     0.5 degree)
// Its build joins the curves of every input (each edge's curve over the
// edge's range) into wires whose ends meet within the gap tolerance, growing
// at both ends; its result is the one wire. No input, a curve that cannot be
// used, or more than one wire (a gap above the tolerance) fails the build
// with input error 1.
//
// Prepare surfaces, attributes of its major component:
//   spec-object list 0 "InputSurfaces" (faces, or features and datums with faces)
//   int 0 "FaceCount" and int 1 "ShellCount" (written by the build)
//   parameter 0 "G0Tolerance" (length, 0.001 mm)
// Its build sews the faces of every input within the G0 tolerance and makes
// one shell of each connected group; its result holds the shells (several
// shells are a result, not an error: the features reading "ShellCount"
// decide). No input or a face that cannot be sewn fails with input error 1.
#pragma once

#include "BLXFeatureAttributeBase.h"
#include "BLXFeatureBuildBase.h"
#include "BLXFeaturePrepareExport.h"

namespace BLXPrepareCurvesAttributes {
constexpr int InputCurves = 0;
constexpr int JoinCurves = 0;
constexpr int CurveOrder = 0, CurveSenses = 1, Continuities = 2;
constexpr int GapTolerance = 0, AngleTolerance = 1;
}  // namespace BLXPrepareCurvesAttributes

namespace BLXPrepareSurfacesAttributes {
constexpr int InputSurfaces = 0;
constexpr int FaceCount = 0, ShellCount = 1;
constexpr int G0Tolerance = 0;
}  // namespace BLXPrepareSurfacesAttributes

class BLX_FEATURE_PREPARE_API BLXPrepareCurvesAttributeDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXPrepareCurvesLT"; }
  int n_listofspecobj_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* listofspecobj_attribute_data_as_array(short, short) const override;
  int n_bool_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override;
  int n_listofint_attributes(short, short) const override { return 3; }
  const BLXAttributeDefData* const* listofint_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
  int GetNComponentSelectionSets() const override { return 1; }
};

class BLX_FEATURE_PREPARE_API BLXPrepareSurfacesAttributeDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXPrepareSurfacesLT"; }
  int n_listofspecobj_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* listofspecobj_attribute_data_as_array(short, short) const override;
  int n_int_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* int_attribute_data_as_array(short, short) const override;
  int n_parm_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override;
  int GetNComponentSelectionSets() const override { return 1; }
};

class BLX_FEATURE_PREPARE_API BLXEPrepareCurves : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
  HRESULT GetMajorComponentId(const GUID*& component) override;
};

class BLX_FEATURE_PREPARE_API BLXEPrepareSurfaces : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override;
  HRESULT GetMajorComponentId(const GUID*& component) override;
};

class BLX_FEATURE_PREPARE_API BLXEPrepareCurvesBuild : public BLXFeatureBuildBase {
 public:
  using BLXFeatureBuildBase::BLXFeatureBuildBase;
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void** extra) override;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override;
};

class BLX_FEATURE_PREPARE_API BLXEPrepareSurfacesBuild : public BLXFeatureBuildBase {
 public:
  using BLXFeatureBuildBase::BLXFeatureBuildBase;
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void** extra) override;
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override;
};

// Registers both late types; true once they are registered (also on later calls).
BLX_FEATURE_PREPARE_API bool BLXRegisterPrepareFeatures();
