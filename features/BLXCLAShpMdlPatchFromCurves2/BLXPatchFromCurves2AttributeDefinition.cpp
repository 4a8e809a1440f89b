// The patch-from-curves component's attribute definition and its conversion,
// the selection-set properties and the edge sub-feature creator.
#include <string>

#include "BLXAssertion.h"
#include "BLXCLAShpMdlPatchFromCurves2.h"
#include "BLXFeatureBuildBase.h"
#include "BLXGeoUtils.h"
#include "BLXPrepareFeatures.h"

namespace {
// Passed with one of the positions below in each assertion report, so the pair identifies where
// the report came from.
constexpr const char* kPfc2DefinitionSource = "BLXPatchFromCurves2AttributeDefinition";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPfc2MajorVersion = 212;
constexpr int kAtPfc2ConversionMajor = 247;
constexpr int kAtPfc2ConversionVersion = 268;
constexpr int kAtPfc2SubFeatureNotCreated = 331;

namespace A = BLXPatchFromCurves2Attributes;

// Has static storage, so the pointer GetComponentName returns stays valid while the program runs.
const std::string kPfc2ComponentName = "BLXPatchFromCurves2LT";

// Shared by the attributes of edges 3 and 4 and their supports.
const BLXPatchFromCurves2SelectionSetPropertiesAccess g_pfc2SelectionSetProperties;
// One creator per edge.
BLXPfc2CurvesPreprocessingSubFeatureDefinition g_pfc2Edge1;
BLXPfc2CurvesPreprocessingSubFeatureDefinition g_pfc2Edge2;
BLXPfc2CurvesPreprocessingSubFeatureDefinition g_pfc2Edge3;
BLXPfc2CurvesPreprocessingSubFeatureDefinition g_pfc2Edge4;

// The numbers 0 to 3 here and 4 to 7 in the support lists are the set numbers IsSelectionSetUsed
// tests: 2 and 6 belong to edge 3, 3 and 7 to edge 4. Edges 1 and 2 get no properties object,
// because their sets are in use whatever EdgeCount is.
const BLXSpecObjectAttributeDefData kPfc2Edge1("Edge1", 1, nullptr, 0, &g_pfc2Edge1, nullptr);
const BLXSpecObjectAttributeDefData kPfc2Edge2("Edge2", 1, nullptr, 1, &g_pfc2Edge2, nullptr);
const BLXSpecObjectAttributeDefData kPfc2Edge3("Edge3", 1, nullptr, 2, &g_pfc2Edge3, &g_pfc2SelectionSetProperties);
const BLXSpecObjectAttributeDefData kPfc2Edge4("Edge4", 1, nullptr, 3, &g_pfc2Edge4, &g_pfc2SelectionSetProperties);
// The position in this array is the attribute's index. The build reaches the edges as A::Edge1 +
// i, so they must stay adjacent and in this order; the same goes for the other arrays below.
const BLXAttributeDefData* const kPfc2SpecObjs[] = {&kPfc2Edge1, &kPfc2Edge2, &kPfc2Edge3, &kPfc2Edge4};

// Shared by the four support lists; the 2 passed beside it is its length and has to follow any
// change.
const int kPfc2SupportTypes[] = {5, 3};
const BLXSpecObjectListAttributeDefData kPfc2Support1("Support1", 4, kPfc2SupportTypes, 2, nullptr, 0, -1, nullptr,
                                                      false, nullptr, false, nullptr);
const BLXSpecObjectListAttributeDefData kPfc2Support2("Support2", 5, kPfc2SupportTypes, 2, nullptr, 0, -1, nullptr,
                                                      false, nullptr, false, nullptr);
const BLXSpecObjectListAttributeDefData kPfc2Support3("Support3", 6, kPfc2SupportTypes, 2, nullptr, 0, -1, nullptr,
                                                      false, nullptr, false, &g_pfc2SelectionSetProperties);
const BLXSpecObjectListAttributeDefData kPfc2Support4("Support4", 7, kPfc2SupportTypes, 2, nullptr, 0, -1, nullptr,
                                                      false, nullptr, false, &g_pfc2SelectionSetProperties);
const BLXAttributeDefData* const kPfc2Lists[] = {&kPfc2Support1, &kPfc2Support2, &kPfc2Support3, &kPfc2Support4};

// The 1 marks an attribute the build only reads; those it writes, such as ResAlternative and the
// deviations, are defined with 0. The value after it is the default, here false.
#define PFC2_BOOL(var, name) const BLXBoolAttributeDefData var(name, 1, false, nullptr, 0, -1, nullptr)
PFC2_BOOL(kPfc2Project1, "Project1");
PFC2_BOOL(kPfc2Project2, "Project2");
PFC2_BOOL(kPfc2Project3, "Project3");
PFC2_BOOL(kPfc2Project4, "Project4");
PFC2_BOOL(kPfc2Linear1, "Linear1");
PFC2_BOOL(kPfc2Linear2, "Linear2");
PFC2_BOOL(kPfc2Linear3, "Linear3");
PFC2_BOOL(kPfc2Linear4, "Linear4");
PFC2_BOOL(kPfc2Adapt, "Adapt");
PFC2_BOOL(kPfc2Reparam1, "Reparam1");
PFC2_BOOL(kPfc2Reparam2, "Reparam2");
PFC2_BOOL(kPfc2Reparam3, "Reparam3");
PFC2_BOOL(kPfc2Reparam4, "Reparam4");
#undef PFC2_BOOL
// The order carries the version history: the first nine, up to Adapt, are what minor versions 0
// and 1 have, and the four Reparam entries follow because minor version 2 added them. Sorting the
// list would give old parts the wrong attributes.
const BLXAttributeDefData* const kPfc2Bools[] = {
    &kPfc2Project1, &kPfc2Project2, &kPfc2Project3, &kPfc2Project4, &kPfc2Linear1,  &kPfc2Linear2, &kPfc2Linear3,
    &kPfc2Linear4,  &kPfc2Adapt,    &kPfc2Reparam1, &kPfc2Reparam2, &kPfc2Reparam3, &kPfc2Reparam4};

// With both alternatives at their default of -1, a new feature asks the operator for -1 with the
// next flag clear.
const BLXIntAttributeDefData kPfc2Alternative("Alternative", 1, -1, nullptr, -1, nullptr);
// Both input and output of the build, which writes the alternative it obtained here. Setting it
// back to -1 lets Alternative take effect again.
const BLXIntAttributeDefData kPfc2ResAlternative("ResAlternative", 0, -1, nullptr, -1, nullptr);
// Defaults to 4, which is also the largest count the build accepts.
const BLXIntAttributeDefData kPfc2EdgeCount("EdgeCount", 1, 4, nullptr, -1, nullptr);
// Last in its array because minor version 0 lacks it. The default 2 is the same value
// ConvertToHeadVersion gives to such parts.
const BLXIntAttributeDefData kPfc2FormulaAlignment("FormulaAlignment", 1, 2, nullptr, -1, nullptr);
const BLXAttributeDefData* const kPfc2Ints[] = {&kPfc2Alternative, &kPfc2ResAlternative, &kPfc2EdgeCount,
                                                &kPfc2FormulaAlignment};

// The default -1.0 tells a deviation that was never written from a measured one, which is zero or
// more; the tests rely on this.
#define PFC2_PARM(var, name, kind) const BLXParmAttributeDefData var(name, 0, kind, -1.0, true, false)
// Four consecutive entries for each measure, so that the build can address them as base + edge.
// The kind must agree with the setter used there: length for G0, angle for G1 and G3, real for G2.
PFC2_PARM(kPfc2G0E1, "G0DeviationEdge1", BLX_ParmLength);
PFC2_PARM(kPfc2G0E2, "G0DeviationEdge2", BLX_ParmLength);
PFC2_PARM(kPfc2G0E3, "G0DeviationEdge3", BLX_ParmLength);
PFC2_PARM(kPfc2G0E4, "G0DeviationEdge4", BLX_ParmLength);
PFC2_PARM(kPfc2G1E1, "G1DeviationEdge1", BLX_ParmAngle);
PFC2_PARM(kPfc2G1E2, "G1DeviationEdge2", BLX_ParmAngle);
PFC2_PARM(kPfc2G1E3, "G1DeviationEdge3", BLX_ParmAngle);
PFC2_PARM(kPfc2G1E4, "G1DeviationEdge4", BLX_ParmAngle);
PFC2_PARM(kPfc2G2E1, "G2DeviationEdge1", BLX_ParmReal);
PFC2_PARM(kPfc2G2E2, "G2DeviationEdge2", BLX_ParmReal);
PFC2_PARM(kPfc2G2E3, "G2DeviationEdge3", BLX_ParmReal);
PFC2_PARM(kPfc2G2E4, "G2DeviationEdge4", BLX_ParmReal);
PFC2_PARM(kPfc2G3E1, "G3DeviationEdge1", BLX_ParmAngle);
PFC2_PARM(kPfc2G3E2, "G3DeviationEdge2", BLX_ParmAngle);
PFC2_PARM(kPfc2G3E3, "G3DeviationEdge3", BLX_ParmAngle);
PFC2_PARM(kPfc2G3E4, "G3DeviationEdge4", BLX_ParmAngle);
// The corner values start at index 16, after the four groups of edge values. Minor version 0 stops
// just before them.
PFC2_PARM(kPfc2G0C1, "G0DeviationCorner1", BLX_ParmLength);
PFC2_PARM(kPfc2G0C2, "G0DeviationCorner2", BLX_ParmLength);
PFC2_PARM(kPfc2G0C3, "G0DeviationCorner3", BLX_ParmLength);
PFC2_PARM(kPfc2G0C4, "G0DeviationCorner4", BLX_ParmLength);
PFC2_PARM(kPfc2G1C1, "G1DeviationCorner1", BLX_ParmAngle);
PFC2_PARM(kPfc2G1C2, "G1DeviationCorner2", BLX_ParmAngle);
PFC2_PARM(kPfc2G1C3, "G1DeviationCorner3", BLX_ParmAngle);
PFC2_PARM(kPfc2G1C4, "G1DeviationCorner4", BLX_ParmAngle);
PFC2_PARM(kPfc2T1C1, "T1DeviationCorner1", BLX_ParmReal);
PFC2_PARM(kPfc2T1C2, "T1DeviationCorner2", BLX_ParmReal);
PFC2_PARM(kPfc2T1C3, "T1DeviationCorner3", BLX_ParmReal);
PFC2_PARM(kPfc2T1C4, "T1DeviationCorner4", BLX_ParmReal);
#undef PFC2_PARM
// An index is the group's start plus the edge or corner number from zero: G2DeviationEdge3 is at 8
// + 2 = 10 and T1DeviationCorner4 at 24 + 3 = 27, the last of 28.
const BLXAttributeDefData* const kPfc2Parms[] = {&kPfc2G0E1, &kPfc2G0E2, &kPfc2G0E3, &kPfc2G0E4, &kPfc2G1E1, &kPfc2G1E2,
                                                 &kPfc2G1E3, &kPfc2G1E4, &kPfc2G2E1, &kPfc2G2E2, &kPfc2G2E3, &kPfc2G2E4,
                                                 &kPfc2G3E1, &kPfc2G3E2, &kPfc2G3E3, &kPfc2G3E4, &kPfc2G0C1, &kPfc2G0C2,
                                                 &kPfc2G0C3, &kPfc2G0C4, &kPfc2G1C1, &kPfc2G1C2, &kPfc2G1C3, &kPfc2G1C4,
                                                 &kPfc2T1C1, &kPfc2T1C2, &kPfc2T1C3, &kPfc2T1C4};

// Points have no default that marks them as unset, unlike the deviations with their -1.0.
#define PFC2_POINT(var, name) const BLXMathAttributeDefData var(name, 0, 0, nullptr, 0)
PFC2_POINT(kPfc2P0E1, "G0DeviationPositionEdge1");
PFC2_POINT(kPfc2P0E2, "G0DeviationPositionEdge2");
PFC2_POINT(kPfc2P0E3, "G0DeviationPositionEdge3");
PFC2_POINT(kPfc2P0E4, "G0DeviationPositionEdge4");
PFC2_POINT(kPfc2P1E1, "G1DeviationPositionEdge1");
PFC2_POINT(kPfc2P1E2, "G1DeviationPositionEdge2");
PFC2_POINT(kPfc2P1E3, "G1DeviationPositionEdge3");
PFC2_POINT(kPfc2P1E4, "G1DeviationPositionEdge4");
PFC2_POINT(kPfc2P2E1, "G2DeviationPositionEdge1");
PFC2_POINT(kPfc2P2E2, "G2DeviationPositionEdge2");
PFC2_POINT(kPfc2P2E3, "G2DeviationPositionEdge3");
PFC2_POINT(kPfc2P2E4, "G2DeviationPositionEdge4");
PFC2_POINT(kPfc2P3E1, "G3DeviationPositionEdge1");
PFC2_POINT(kPfc2P3E2, "G3DeviationPositionEdge2");
PFC2_POINT(kPfc2P3E3, "G3DeviationPositionEdge3");
PFC2_POINT(kPfc2P3E4, "G3DeviationPositionEdge4");
PFC2_POINT(kPfc2PC1, "PositionCorner1");
PFC2_POINT(kPfc2PC2, "PositionCorner2");
PFC2_POINT(kPfc2PC3, "PositionCorner3");
PFC2_POINT(kPfc2PC4, "PositionCorner4");
#undef PFC2_POINT
// Edge positions take indexes 0 to 15 and corners 16 to 19. The corners come last because minor
// version 0 has the first 16 only.
const BLXAttributeDefData* const kPfc2Maths[] = {&kPfc2P0E1, &kPfc2P0E2, &kPfc2P0E3, &kPfc2P0E4, &kPfc2P1E1,
                                                 &kPfc2P1E2, &kPfc2P1E3, &kPfc2P1E4, &kPfc2P2E1, &kPfc2P2E2,
                                                 &kPfc2P2E3, &kPfc2P2E4, &kPfc2P3E1, &kPfc2P3E2, &kPfc2P3E3,
                                                 &kPfc2P3E4, &kPfc2PC1,  &kPfc2PC2,  &kPfc2PC3,  &kPfc2PC4};

// The count of a type for a stored version: columns minor 0, 1, 2. Another
// major version reports to the assertion hook and gets the head's count.
int Pfc2Count(short major, short minor, int minor0, int minor1, int minor2) {
  // The report does not stop the caller: it still gets a usable count, which keeps the array
  // accessors and the counts consistent.
  if (major != 0) {
    BLXSoftAssertion(kPfc2DefinitionSource, kAtPfc2MajorVersion);
    return minor2;
  }
  // A minor version above 2 is treated like 2. For the booleans, minor 1 gives 9 and minor 2 gives
  // 13.
  return minor <= 0 ? minor0 : minor == 1 ? minor1 : minor2;
}
}  // namespace

const char* BLXPatchFromCurves2AttributeDefinition::GetComponentName() const {
  return kPfc2ComponentName.c_str();
}
int BLXPatchFromCurves2AttributeDefinition::n_bool_attributes(short major, short minor) const {
  // The step from 9 to 13 is the four Reparam flags.
  return Pfc2Count(major, minor, 9, 9, 13);
}
const BLXAttributeDefData* const* BLXPatchFromCurves2AttributeDefinition::bool_attribute_data_as_array(short,
                                                                                                       short) const {
  // The version is ignored because an older version's attributes are the first entries of the same
  // array, cut off by the count. This holds as long as new attributes are appended and the counts
  // for older versions stay as they are.
  return kPfc2Bools;
}
int BLXPatchFromCurves2AttributeDefinition::n_int_attributes(short major, short minor) const {
  // FormulaAlignment is the fourth, present from minor version 1 on.
  return Pfc2Count(major, minor, 3, 4, 4);
}
const BLXAttributeDefData* const* BLXPatchFromCurves2AttributeDefinition::int_attribute_data_as_array(short,
                                                                                                      short) const {
  return kPfc2Ints;
}
int BLXPatchFromCurves2AttributeDefinition::n_specobj_attributes(short major, short minor) const {
  // The same in the three minor versions; going through Pfc2Count still reports an unknown major
  // version.
  return Pfc2Count(major, minor, 4, 4, 4);
}
const BLXAttributeDefData* const* BLXPatchFromCurves2AttributeDefinition::specobj_attribute_data_as_array(short,
                                                                                                          short) const {
  return kPfc2SpecObjs;
}
int BLXPatchFromCurves2AttributeDefinition::n_listofspecobj_attributes(short major, short minor) const {
  return Pfc2Count(major, minor, 4, 4, 4);
}
const BLXAttributeDefData* const* BLXPatchFromCurves2AttributeDefinition::listofspecobj_attribute_data_as_array(
    short, short) const {
  return kPfc2Lists;
}
int BLXPatchFromCurves2AttributeDefinition::n_parm_attributes(short major, short minor) const {
  // The twelve corner deviations raise the count from 16 to 28 in minor version 1.
  return Pfc2Count(major, minor, 16, 28, 28);
}
const BLXAttributeDefData* const* BLXPatchFromCurves2AttributeDefinition::parm_attribute_data_as_array(short,
                                                                                                       short) const {
  return kPfc2Parms;
}
int BLXPatchFromCurves2AttributeDefinition::n_math_attributes(short major, short minor) const {
  // The four corner positions make the difference between 16 and 20.
  return Pfc2Count(major, minor, 16, 20, 20);
}
const BLXAttributeDefData* const* BLXPatchFromCurves2AttributeDefinition::math_attribute_data_as_array(short,
                                                                                                       short) const {
  return kPfc2Maths;
}

// Fills the attributes an older part lacks, directly in the value slots and not through the
// attribute access. Each step has its own version condition, so one part can need several: minor 0
// with revision 0 gets the alignment, the Reparam flags and the corner points.
HRESULT BLXPatchFromCurves2AttributeDefinition::ConvertToHeadVersion(BLXIAttributeAccess*, short major, short minor,
                                                                     short revision,
                                                                     BLXAttributeConversionSlots& slots) {
  // Nothing is touched for a foreign major version.
  if (major != 0) {
    BLXSoftAssertion(kPfc2DefinitionSource, kAtPfc2ConversionMajor);
    return E_FAIL;
  }
  // A null slot list or one too short for the index is passed over without failing the conversion.
  if (minor == 0 && slots.ints && slots.ints->size() > A::FormulaAlignment) (*slots.ints)[A::FormulaAlignment] = 2;
  // Covers minor versions 0 and 1, both of which lack the Reparam flags. The size test in the loop
  // keeps a shorter list within bounds.
  if (minor < 2 && slots.bools)
    for (std::size_t i = A::Reparam1; i < A::Reparam1 + 4u && i < slots.bools->size(); ++i) (*slots.bools)[i] = 0;
  // Depends on the revision and not on the minor version, so corner points of such a part are
  // reset even where minor version 1 already lists them.
  if (revision == 0 && slots.points)
    for (std::size_t i = A::PositionCorner1; i < A::PositionCorner1 + 4u && i < slots.points->size(); ++i)
      (*slots.points)[i] = DRXMathPoint(0.0, 0.0, 0.0);
  // Accepts minor versions below 2 with revisions up to 2. Anything else, such as minor 1 with
  // revision 3, is reported and fails, although the steps above may already have changed the
  // slots.
  if (minor < 2 && revision <= 2) return S_OK;
  BLXSoftAssertion(kPfc2DefinitionSource, kAtPfc2ConversionVersion);
  return E_FAIL;
}

// ---- selection-set properties

HRESULT BLXPatchFromCurves2SelectionSetPropertiesAccess::IsSelectionSetUsed(const BLXIAttributeAccess_var& feature,
                                                                            int set, int& used) const {
  // On this and the next failure `used` is left as the caller set it.
  if (!feature) return E_FAIL;
  int edges = 0;
  const HRESULT hr = feature->GetIntAttrib(A::EdgeCount, edges, &IID_BLXIPatchFromCurves2);
  if (FAILED(hr)) return hr;
  // With EdgeCount 3, sets 2 and 6 are used while 3 and 7 are not; with 2, all four are unused.
  // Every other set answers 1 without looking at the count.
  if (set == 2 || set == 6)
    used = edges > 2 ? 1 : 0;
  else if (set == 3 || set == 7)
    used = edges > 3 ? 1 : 0;
  else
    used = 1;
  return S_OK;
}

// ---- edge sub-feature creator

namespace {
// The creators of the four edges are constructed earlier in this source than this array is
// defined. That works because the array has a constant initialiser and is therefore filled before
// any constructor of a global runs.
const int kPfc2SubFeatureArray[] = {6};
}  // namespace

BLXPfc2CurvesPreprocessingSubFeatureDefinition::BLXPfc2CurvesPreprocessingSubFeatureDefinition()
    : BLXSubFeatureDefinition(&IID_BLXIPrepareCurves, 0, 1, kPfc2SubFeatureArray, 1, -1, -1) {}

BLXPfc2CurvesPreprocessingSubFeatureDefinition::~BLXPfc2CurvesPreprocessingSubFeatureDefinition() = default;

// Creates the prepare-curves feature of an edge and gives it its starting values. The output is
// assigned only once everything succeeded, so a caller never receives a half-prepared feature.
HRESULT BLXPfc2CurvesPreprocessingSubFeatureDefinition::CreateSubFeature(DRXBaseUnknown* mainFeature,
                                                                         DRXBaseUnknown_var& subFeature) {
  BLXIAttributeAccess_var main(mainFeature);
  DRXBaseUnknown_var made;
  // Made under the feature, which holds it.
  if (!main || FAILED(BLXCreateFeatureUnder(mainFeature, IID_BLXIPrepareCurves, made))) return E_FAIL;
  BLXIAttributeAccess_var sub(made.get());
  double g0 = 0.0, g1 = 0.0;
  // From here on the first failure skips the remaining steps and ends in the clean-up below; a
  // missing attribute access takes the same path.
  HRESULT hr = sub ? sub->SetBoolAttrib(BLXPrepareCurvesAttributes::JoinCurves, 1, &IID_BLXIPrepareCurves) : E_FAIL;
  // The tolerances are copied from the global options at creation. A later change of the options
  // does not alter this sub-feature, whose own values the build reads when it looks for the
  // largest gap and angle.
  if (SUCCEEDED(hr)) hr = BLXGlobalOptions::GetG0ToleranceForTopologyCreation(g0);
  if (SUCCEEDED(hr))
    hr = sub->SetParmLengthAttrib(BLXPrepareCurvesAttributes::GapTolerance, g0, &IID_BLXIPrepareCurves);
  if (SUCCEEDED(hr)) hr = BLXGlobalOptions::GetG1ToleranceForTopologyCreation(g1);
  if (SUCCEEDED(hr))
    hr = sub->SetParmAngleAttrib(BLXPrepareCurvesAttributes::AngleTolerance, g1, &IID_BLXIPrepareCurves);
  if (FAILED(hr)) {
    // Releasing the reference would not be enough, since the main feature already holds the new
    // one; it has to be removed from there.
    if (DRXSpecObject* half = BLXGetSpecObject(made)) half->Remove();
    BLXSoftAssertion(kPfc2DefinitionSource, kAtPfc2SubFeatureNotCreated);
    return hr;
  }
  subFeature = made;
  return S_OK;
}
