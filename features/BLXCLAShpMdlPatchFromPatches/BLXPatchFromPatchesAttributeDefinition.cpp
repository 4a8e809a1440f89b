// The patch-from-patches component's attribute definition and its
// conversion, and the shell sub-feature creator.
#include <string>

#include "BLXAssertion.h"
#include "BLXCLAShpMdlPatchFromPatches.h"
#include "BLXFeatureBuildBase.h"
#include "BLXGeoUtils.h"
#include "BLXPrepareFeatures.h"

namespace {
constexpr const char* kPfpDefinitionSource = "BLXPatchFromPatchesAttributeDefinition";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPfpConversionMajor = 132;
constexpr int kAtPfpConversionHead = 138;
constexpr int kAtPfpSubFeatureNotCreated = 187;

// A string with static lifetime, so the pointer that GetComponentName returns stays valid after
// the call.
const std::string kPfpComponentName = "BLXPatchFromPatchesLT";

// Defined ahead of the attribute data because kPfpPrepareSurfaces takes its address; in this order
// the creator is fully constructed before anything here refers to it.
BLXPfPShellPreprocessingSubFeatureDefinition g_pfpShell;

const int kPfpCornerTypes[] = {0};
// The fourth argument runs from 0 here to 4 at the last corner, in step with the attribute indices
// and with the selection sets that GetObjectSelectionRestrictions tells apart.
const BLXSpecObjectAttributeDefData kPfpPrepareSurfaces("PrepareSurfaces", 1, nullptr, 0, &g_pfpShell, nullptr);
const BLXSpecObjectAttributeDefData kPfpCorner1("PatchCorner1", 1, nullptr, 1, kPfpCornerTypes, 1, false, -1, nullptr,
                                                nullptr);
const BLXSpecObjectAttributeDefData kPfpCorner2("PatchCorner2", 1, nullptr, 2, kPfpCornerTypes, 1, false, -1, nullptr,
                                                nullptr);
const BLXSpecObjectAttributeDefData kPfpCorner3("PatchCorner3", 1, nullptr, 3, kPfpCornerTypes, 1, false, -1, nullptr,
                                                nullptr);
const BLXSpecObjectAttributeDefData kPfpCorner4("PatchCorner4", 1, nullptr, 4, kPfpCornerTypes, 1, false, -1, nullptr,
                                                nullptr);
// The position in this array is the attribute index: PrepareSurfaces is 0 and the corners are 1 to
// 4, which the loops over PatchCorner1 + k rely on. The header returns the count 5 separately, so
// a new entry has to be counted there too.
const BLXAttributeDefData* const kPfpSpecObjs[] = {&kPfpPrepareSurfaces, &kPfpCorner1, &kPfpCorner2, &kPfpCorner3,
                                                   &kPfpCorner4};

const BLXIntAttributeDefData kPfpExtension("G0ExtensionFactor", 1, 20, nullptr, -1, nullptr);
const BLXAttributeDefData* const kPfpInts[] = {&kPfpExtension};

// SetSubFeatureDefaults writes the host's tolerance over this default when it can be read.
const BLXParmAttributeDefData kPfpG1("G1ToleranceAngle", 1, BLX_ParmAngle, 0.02618, true, false);
const BLXParmAttributeDefData kPfpSurface("DeviationValueSurface", 0, BLX_ParmLength, 0.0, true, false);
const BLXParmAttributeDefData kPfpBoundary("DeviationValueBoundary", 0, BLX_ParmLength, 0.0, true, false);
// The order must follow the index constants 0, 1 and 2. The two deviations have to stay
// neighbours, because the feature class reaches the boundary value by adding 1 to the surface
// index.
const BLXAttributeDefData* const kPfpParms[] = {&kPfpG1, &kPfpSurface, &kPfpBoundary};

const BLXMathAttributeDefData kPfpSurfacePosition("DeviationPositionSurface", 0, 0, nullptr, 0);
const BLXMathAttributeDefData kPfpBoundaryPosition("DeviationPositionBoundary", 0, 0, nullptr, 0);
// Surface before boundary, the same order as the deviation values, so that one type number picks
// both a value and its position.
const BLXAttributeDefData* const kPfpMaths[] = {&kPfpSurfacePosition, &kPfpBoundaryPosition};
}  // namespace

const char* BLXPatchFromPatchesAttributeDefinition::GetComponentName() const {
  return kPfpComponentName.c_str();
}
const BLXAttributeDefData* const* BLXPatchFromPatchesAttributeDefinition::specobj_attribute_data_as_array(short,
                                                                                                          short) const {
  return kPfpSpecObjs;
}
const BLXAttributeDefData* const* BLXPatchFromPatchesAttributeDefinition::int_attribute_data_as_array(short,
                                                                                                      short) const {
  return kPfpInts;
}
const BLXAttributeDefData* const* BLXPatchFromPatchesAttributeDefinition::parm_attribute_data_as_array(short,
                                                                                                       short) const {
  return kPfpParms;
}
const BLXAttributeDefData* const* BLXPatchFromPatchesAttributeDefinition::math_attribute_data_as_array(short,
                                                                                                       short) const {
  return kPfpMaths;
}

HRESULT BLXPatchFromPatchesAttributeDefinition::ConvertToHeadVersion(BLXIAttributeAccess*, short major, short minor,
                                                                     short, BLXAttributeConversionSlots&) {
  // The two refusals report different positions, which tells a foreign major version from a stored
  // 0.0. An accepted version such as 0.3 needs no slot moved, as the attribute arrays are the same
  // for each version.
  if (major != 0) {
    BLXSoftAssertion(kPfpDefinitionSource, kAtPfpConversionMajor);
    return E_FAIL;
  }
  if (minor == 0) {
    BLXSoftAssertion(kPfpDefinitionSource, kAtPfpConversionHead);
    return E_FAIL;
  }
  return S_OK;
}

// ---- shell sub-feature creator

namespace {
// The creator object is constructed further up in this file and already uses this array. That
// works because the array is initialised from constants, before any constructor runs; values
// computed at run time would not be ready by then.
const int kPfpSubFeatureArray[] = {7, 3};
}  // namespace

BLXPfPShellPreprocessingSubFeatureDefinition::BLXPfPShellPreprocessingSubFeatureDefinition()
    : BLXSubFeatureDefinition(&IID_BLXIPrepareSurfaces, 0, 1, kPfpSubFeatureArray, 2, -1, -1) {}

BLXPfPShellPreprocessingSubFeatureDefinition::~BLXPfPShellPreprocessingSubFeatureDefinition() = default;

HRESULT BLXPfPShellPreprocessingSubFeatureDefinition::CreateSubFeature(DRXBaseUnknown* mainFeature,
                                                                       DRXBaseUnknown_var& subFeature) {
  BLXIAttributeAccess_var main(mainFeature);
  DRXBaseUnknown_var made;
  // Made under the feature, which holds it.
  if (!main || FAILED(BLXCreateFeatureUnder(mainFeature, IID_BLXIPrepareSurfaces, made))) return E_FAIL;
  BLXIAttributeAccess_var sub(made.get());
  double g0 = 0.0;
  // A missing attribute access is turned into E_FAIL here, so that it takes the same clean-up path
  // as a failed option read or a failed write.
  HRESULT hr = sub ? BLXGlobalOptions::GetG0ToleranceForTopologyCreation(g0) : E_FAIL;
  if (SUCCEEDED(hr))
    hr = sub->SetParmLengthAttrib(BLXPrepareSurfacesAttributes::G0Tolerance, g0, &IID_BLXIPrepareSurfaces);
  if (FAILED(hr)) {
    // The feature already holds the new sub-feature, so leaving now without removing it would keep
    // a half-made one, with no tolerance set, under the feature.
    if (DRXSpecObject* half = BLXGetSpecObject(made)) half->Remove();
    BLXSoftAssertion(kPfpDefinitionSource, kAtPfpSubFeatureNotCreated);
    return hr;
  }
  // Assigned only on success; on every failure path the caller's variable is left untouched.
  subFeature = made;
  return S_OK;
}
