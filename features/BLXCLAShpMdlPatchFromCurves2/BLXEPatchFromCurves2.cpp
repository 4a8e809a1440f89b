// The patch-from-curves feature class, its display properties and the
// registration of the late type's extensions.
#include <cmath>
#include <vector>

#include "BLXAssertion.h"
#include "BLXCLAShpMdlPatchFromCurves2.h"
#include "BLXFeatureModelFrame.h"
#include "BLXGeoUtils.h"
#include "BLXPrepareFeatures.h"

// Implements the feature behind the late type, whose data lies in attribute components and not in
// members of its own. Results, selection limits, deviations and topology values are answered from
// those attributes, and topology values are passed on to the prepare-curves sub-features that the
// edge attributes hold. One numbering of deviation types, 0 to 27, yields the value kind, the
// parameter index and the point index. A static initializer at the end registers the extensions
// when the library loads. The identifier list is included again here so that the macro now defines
// what the header declared.
#define DRX_GUID(name, text) BLX_SHP_MDL_PATCH_FROM_CURVES2_API DRX_GUID_DEFINE(name, text)
#include "BLXPatchFromCurves2FeatureIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXIPatchFromCurves2, DRXBaseUnknown)

namespace {
// Passed with one of the positions below to each soft assertion of the feature class.
constexpr const char* kEPfc2Source = "BLXEPatchFromCurves2";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPfc2ApproximationDefault = 418;
// When a write fails while the defaults are set, 471 is reported first and then 436, because the
// failure is returned to SetSubFeatureDefaults.
constexpr int kAtPfc2CellFusionDefaults = 436;
constexpr int kAtPfc2CellFusionWrite = 471;
constexpr int kAtPfc2MaxDeviation = 529;
constexpr int kAtPfc2GraphicalType = 551;
constexpr int kAtPfc2GraphicalRead = 566;

namespace A = BLXPatchFromCurves2Attributes;
constexpr const char* kPfc2LateType = "BLXPatchFromCurves2LT";
constexpr double kPfc2Pi = 3.14159265358979323846;
// Four edges with four kinds each make 16 types, four corners with three kinds each make 12 more.
constexpr int kPfc2DeviationTypes = 28;

// The prepare-curves sub-feature an edge attribute holds, or null.
BLXIAttributeAccess_var Pfc2EdgeSubFeature(BLXIAttributeAccess* feature, int edge) {
  DRXBaseUnknown_var object;
  // A failed read and an empty attribute both end as null, so callers need only one test.
  if (FAILED(feature->GetSpecObjAttrib(A::Edge1 + edge, object, &IID_BLXIPatchFromCurves2,
                                       BLXIAttributeAccess::BLX_Objects, nullptr)) ||
      !object)
    return BLXIAttributeAccess_var();
  // Callers write the gap and angle attributes under the prepare-curves key, so an object that
  // does not answer that interface is refused here.
  DRX_var<BLXIPrepareCurves> prepared(object.get());
  if (!prepared) return BLXIAttributeAccess_var();
  return BLXIAttributeAccess_var(object.get());
}
}  // namespace

// ---- components and defaults

HRESULT BLXEPatchFromCurves2::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  count = 4;
  // The array and its entries are allocated here and handed over through the reference; this
  // method keeps no pointer to them.
  components = new BLXFeatureAttributeDefinitionComponent*[4];
  // This key must stay the one that GetMajorComponentId returns and that the late type is
  // registered with. Each of the four component keys also has its own view in the registration
  // below, so a new component needs both entries and a higher count.
  components[0] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXIPatchFromCurves2,
                                                             new BLXPatchFromCurves2AttributeDefinition(), 0);
  components[1] =
      new BLXFeatureAttributeDefinitionComponent(&IID_BLXIApproximation, new BLXApproximationAttributeDefinition(), 0);
  components[2] = new BLXFeatureAttributeDefinitionComponent(
      &IID_BLXIApproximationCellFusionExtension, new BLXApproximationCellFusionExtensionAttributeDefinition(), 0);
  components[3] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXICellRestructuring,
                                                             new BLXCellRestructuringAttributeDefinition(), 0);
  return S_OK;
}

HRESULT BLXEPatchFromCurves2::GetMajorComponentId(const GUID*& component) {
  // Points at the global identifier, so the caller has nothing to free.
  component = &IID_BLXIPatchFromCurves2;
  return S_OK;
}

HRESULT BLXEPatchFromCurves2::SetSubFeatureDefaults() {
  // A failure here is reported but does not stop the defaults; only the cell-fusion result is
  // returned.
  if (FAILED(SetBoolAttrib(BLXApproximationAttributes::ApproxEnabled, 0, &IID_BLXIApproximation)))
    BLXSoftAssertion(kEPfc2Source, kAtPfc2ApproximationDefault);
  BLXIAttributeAccess_var self(static_cast<BLXIAttributeAccess*>(this));
  const HRESULT hr = SetCellFusionComponentDefaults(self);
  if (FAILED(hr)) BLXSoftAssertion(kEPfc2Source, kAtPfc2CellFusionDefaults);
  return hr;
}

HRESULT BLXEPatchFromCurves2::GetCellFusionComponentDefaults(double& g0, double& g1, double& g2, double& g3) {
  g0 = 0.01;
  // Angles are in radians: 0.5 degree becomes about 0.00873, and the 15 degrees below become about
  // 0.2618.
  g1 = kPfc2Pi * 0.5 / 180.0;
  g2 = 5.0;
  g3 = kPfc2Pi * 15.0 / 180.0;
  // Replaced in order; the first tolerance that cannot be read keeps it and
  // the rest at their start values.
  const bool all = SUCCEEDED(BLXGlobalOptions::GetG0ToleranceForTopologyCreation(g0)) &&
                   SUCCEEDED(BLXGlobalOptions::GetG1ToleranceForTopologyCreation(g1)) &&
                   SUCCEEDED(BLXGlobalOptions::GetG2ToleranceForTopologyCreation(g2)) &&
                   SUCCEEDED(BLXGlobalOptions::GetG3ToleranceForTopologyCreation(g3));
  // The chain stops at the first failure. If the G1 tolerance cannot be read, g0 is already the
  // host's value while g1, g2 and g3 keep their start values, and the answer is 1.
  return all ? 0 : 1;
}

HRESULT BLXEPatchFromCurves2::SetCellFusionComponentDefaults(const double& g0, const double& g1, const double& g2,
                                                             const double& g3, BLXIAttributeAccess_var& feature) {
  // Asking for the component's interface tells whether the feature carries the component at all.
  DRX_var<BLXIApproximationCellFusionExtension> fusion(feature.get());
  if (!feature || !fusion) return 1;
  // The indices below count inside the cell-fusion component; without this key they would not
  // address it.
  const GUID* key = &IID_BLXIApproximationCellFusionExtension;
  // Each setter has to fit its value: G0 is a length, G1 and G3 are angles and G2 is a plain
  // number. The chain ends at the first failure, and values written before it stay written.
  HRESULT hr = feature->SetParmLengthAttrib(0, g0, key);
  if (SUCCEEDED(hr)) hr = feature->SetParmAngleAttrib(1, g1, key);
  if (SUCCEEDED(hr)) hr = feature->SetParmRealAttrib(2, g2, key);
  if (SUCCEEDED(hr)) hr = feature->SetParmAngleAttrib(3, g3, key);
  if (SUCCEEDED(hr)) hr = feature->SetIntAttrib(0, 1, key);
  if (SUCCEEDED(hr)) hr = feature->SetIntAttrib(1, 1, key);
  if (FAILED(hr)) BLXSoftAssertion(kEPfc2Source, kAtPfc2CellFusionWrite);
  return hr;
}

HRESULT BLXEPatchFromCurves2::SetCellFusionComponentDefaults(BLXIAttributeAccess_var& feature) {
  double g0 = 0.0, g1 = 0.0, g2 = 0.0, g3 = 0.0;
  // The result is not needed: even when a tolerance cannot be read, all four values are filled
  // with usable start values.
  GetCellFusionComponentDefaults(g0, g1, g2, g3);
  return SetCellFusionComponentDefaults(g0, g1, g2, g3, feature);
}

// ---- result description and selection

HRESULT BLXEPatchFromCurves2::GetResultTypeDescription(DRXUnicodeString& description) {
  description = DRXUnicodeString("Surface");
  return S_OK;
}

HRESULT BLXEPatchFromCurves2::MayResultBeMultidimensional(int& may) {
  may = 1;
  return S_OK;
}

HRESULT BLXEPatchFromCurves2::GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& objects, BLXListOfSpecObj&,
                                                             const GUID*) {
  // Sets 0 to 3 select the edges. The support sets and unknown numbers add no restriction, which
  // is not an error.
  if (set < 0 || set > 3) return S_OK;
  for (int edge = 0; edge < 4; ++edge) {
    if (edge == set) continue;
    DRXBaseUnknown_var subFeature;
    BLXListOfSpecObj inputs;
    // The list receives the inputs of the edge. An edge that cannot be read, is empty or has no
    // inputs adds nothing. For set 1 the inputs of edges 1, 3 and 4 are appended behind what the
    // caller's list already holds, and an element used by two of them appears twice.
    if (SUCCEEDED(GetSpecObjAttrib(A::Edge1 + edge, subFeature, nullptr, BLX_Elements, &inputs)) && subFeature &&
        !inputs.empty())
      objects.insert(objects.end(), inputs.begin(), inputs.end());
  }
  return S_OK;
}

// ---- deviations

int BLXEPatchFromCurves2::get_dev_value_kind(int type) {
  // Kind 0 is the sign for an invalid type that the deviation methods test. The check also keeps
  // the table index below at 27 / 4 = 6 or less.
  if (type < 0 || type >= kPfc2DeviationTypes) return 0;
  static const int kinds[] = {1, 3, 4, 5, 1, 3, 4};
  // Types come in blocks of four, one for each edge or corner: type 17 gives 17 / 4 = 4 and so
  // kind 1, type 26 gives 6 and so kind 4.
  return kinds[type / 4];
}

int BLXEPatchFromCurves2::get_dev_index(int type) {
  // The parameters are laid out in the order of the deviation types, so the index is the type
  // itself. Reordering the attributes would break this.
  return type < 0 || type >= kPfc2DeviationTypes ? -1 : type;
}

int BLXEPatchFromCurves2::get_pos_index(int type) {
  if (type < 0 || type >= kPfc2DeviationTypes) return -1;
  // Each edge type has its own point, but the three types of a corner share one: 16, 20 and 24 all
  // give 16, and 23 gives 16 + 7 % 4 = 19.
  return type < 16 ? type : A::PositionCorner1 + (type - 16) % 4;
}

HRESULT BLXEPatchFromCurves2::NDeviationTypes(int& count) {
  count = kPfc2DeviationTypes;
  return S_OK;
}

HRESULT BLXEPatchFromCurves2::GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind) {
  // Stays 0.0 on every path; the deviation is handed over as the parameter.
  value = 0.0;
  kind = get_dev_value_kind(type);
  // An invalid type fails quietly here, while GetGraphicalDeviations also reports it.
  if (kind == 0) return E_FAIL;
  const HRESULT hr = GetParmAttrib(get_dev_index(type), parameter, nullptr, false);
  if (FAILED(hr)) BLXSoftAssertion(kEPfc2Source, kAtPfc2MaxDeviation);
  return hr;
}

HRESULT BLXEPatchFromCurves2::GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points,
                                                     BLXListOfParm& parameters, int& kind) {
  kind = get_dev_value_kind(type);
  if (kind == 0) {
    BLXSoftAssertion(kEPfc2Source, kAtPfc2GraphicalType);
    return E_FAIL;
  }
  DRXCkeParm_var parameter;
  DRXMathPoint point;
  // Both reads must succeed before anything is appended, so that points and parameters stay paired
  // and a failure leaves both lists untouched.
  if (FAILED(GetParmAttrib(get_dev_index(type), parameter, nullptr, false)) ||
      FAILED(GetPointAttrib(get_pos_index(type), point, nullptr))) {
    BLXSoftAssertion(kEPfc2Source, kAtPfc2GraphicalRead);
    return E_FAIL;
  }
  points.push_back(point);
  parameters.push_back(parameter);
  return S_OK;
}

// ---- topology values

bool BLXEPatchFromCurves2::IsValueKindAvailable(BLXITopologyValues::ValueKind valueKind) {
  // Both the reading and the writing method refuse other kinds through this test.
  return valueKind == BLXITopologyValues::GapTolerance || valueKind == BLXITopologyValues::AngleTolerance;
}

HRESULT BLXEPatchFromCurves2::SetTopologyValue(BLXITopologyValues::ValueKind valueKind, double value) {
  if (!IsValueKindAvailable(valueKind)) return E_FAIL;
  // One value goes to every edge that has a sub-feature. Edges without one are skipped, so the
  // answer is S_OK even when nothing was written.
  for (int edge = 0; edge < 4; ++edge) {
    BLXIAttributeAccess_var sub = Pfc2EdgeSubFeature(this, edge);
    if (!sub) continue;
    // A failing write leaves that edge as it was.
    if (valueKind == BLXITopologyValues::GapTolerance)
      sub->SetParmLengthAttrib(BLXPrepareCurvesAttributes::GapTolerance, value, &IID_BLXIPrepareCurves);
    else
      sub->SetParmAngleAttrib(BLXPrepareCurvesAttributes::AngleTolerance, value, &IID_BLXIPrepareCurves);
  }
  return S_OK;
}

HRESULT BLXEPatchFromCurves2::GetTopologyValue(BLXITopologyValues::ValueKind valueKind, DRXCkeParm_var& parameter,
                                               double& value) {
  // Cleared first and left null: the result travels through value alone.
  parameter = nullptr;
  if (!IsValueKindAvailable(valueKind)) return E_FAIL;
  // Only the first edge is asked, as SetTopologyValue gives all edges the same value. The edges
  // can still differ after a failed write or a change made directly on a sub-feature.
  BLXIAttributeAccess_var sub = Pfc2EdgeSubFeature(this, 0);
  if (!sub) return E_FAIL;
  const int index = valueKind == BLXITopologyValues::GapTolerance ? BLXPrepareCurvesAttributes::GapTolerance
                                                                  : BLXPrepareCurvesAttributes::AngleTolerance;
  return FAILED(sub->GetParmAttrib(index, value, &IID_BLXIPrepareCurves)) ? E_FAIL : S_OK;
}

// ---- display properties

namespace {
// The order is part of the stored format: 1.0 and 1.1 use the first 18 entries, so new names
// belong at the end. Up to 15 the index equals the deviation type, but two general properties
// follow, so corner type 16 is found at index 18.
const char* const kPfc2PropertyNames[] = {
    "BLXPatchFromCurves2DisplayG0DeviationEdge1Property",   "BLXPatchFromCurves2DisplayG0DeviationEdge2Property",
    "BLXPatchFromCurves2DisplayG0DeviationEdge3Property",   "BLXPatchFromCurves2DisplayG0DeviationEdge4Property",
    "BLXPatchFromCurves2DisplayG1DeviationEdge1Property",   "BLXPatchFromCurves2DisplayG1DeviationEdge2Property",
    "BLXPatchFromCurves2DisplayG1DeviationEdge3Property",   "BLXPatchFromCurves2DisplayG1DeviationEdge4Property",
    "BLXPatchFromCurves2DisplayG2DeviationEdge1Property",   "BLXPatchFromCurves2DisplayG2DeviationEdge2Property",
    "BLXPatchFromCurves2DisplayG2DeviationEdge3Property",   "BLXPatchFromCurves2DisplayG2DeviationEdge4Property",
    "BLXPatchFromCurves2DisplayG3DeviationEdge1Property",   "BLXPatchFromCurves2DisplayG3DeviationEdge2Property",
    "BLXPatchFromCurves2DisplayG3DeviationEdge3Property",   "BLXPatchFromCurves2DisplayG3DeviationEdge4Property",
    "BLXPatchFromCurves2DisplayDeviationProperty",          "BLXPatchFromCurves2UVDisplayProperty",
    "BLXPatchFromCurves2DisplayG0DeviationCorner1Property", "BLXPatchFromCurves2DisplayG0DeviationCorner2Property",
    "BLXPatchFromCurves2DisplayG0DeviationCorner3Property", "BLXPatchFromCurves2DisplayG0DeviationCorner4Property",
    "BLXPatchFromCurves2DisplayG1DeviationCorner1Property", "BLXPatchFromCurves2DisplayG1DeviationCorner2Property",
    "BLXPatchFromCurves2DisplayG1DeviationCorner3Property", "BLXPatchFromCurves2DisplayG1DeviationCorner4Property",
    "BLXPatchFromCurves2DisplayT1DeviationCorner1Property", "BLXPatchFromCurves2DisplayT1DeviationCorner2Property",
    "BLXPatchFromCurves2DisplayT1DeviationCorner3Property", "BLXPatchFromCurves2DisplayT1DeviationCorner4Property"};
// Runs parallel to the names. Switched on are the G0 deviations of the four edges (0 to 3) and the
// general deviation display (16).
const bool kPfc2PropertyDefaults[] = {true,  true,  true,  true,  false, false, false, false, false, false,
                                      false, false, false, false, false, false, true,  false, false, false,
                                      false, false, false, false, false, false, false, false, false, false};
// Must match the length of both tables, as it is not derived from them.
constexpr int kPfc2PropertyCount = 30;
}  // namespace

int BLXEPatchFromCurves2Property::n_bool_properties(short major, short minor) const {
  if (major <= 0) return 0;
  if (major == 1 && minor < 2) return 18;
  return kPfc2PropertyCount;
}
const char* const* BLXEPatchFromCurves2Property::bool_property_names_as_array(short, short) const {
  // One table serves every version, because the shorter lists are its beginning; callers take the
  // valid length from n_bool_properties.
  return kPfc2PropertyNames;
}
const bool* BLXEPatchFromCurves2Property::default_bool_values_as_array(short, short) const {
  return kPfc2PropertyDefaults;
}

HRESULT BLXEPatchFromCurves2Property::ConvertToHeadVersion(short major, short minor, std::vector<int>& bools) {
  // Accepts any 0.x, 1.0 and 1.1. The head version 1.2 itself is refused, as there is nothing to
  // convert.
  if (!(major == 0 || (major == 1 && (minor == 0 || minor == 1)))) return E_FAIL;
  const int from = n_bool_properties(major, minor);
  // Grows the list and never shortens it. If a 1.1 list arrives with only 10 entries, slots 10 to
  // 17 become 0 and not their defaults.
  if (bools.size() < static_cast<std::size_t>(kPfc2PropertyCount)) bools.resize(kPfc2PropertyCount, 0);
  // From 1.1 this fills slots 18 to 29 and keeps the first 18; from 0.x it starts at 0 and so
  // overwrites all 30.
  for (int i = from; i < kPfc2PropertyCount; ++i) bools[static_cast<std::size_t>(i)] = kPfc2PropertyDefaults[i];
  return S_OK;
}

// ---- registration

namespace {
using Pfc2 = BLXEPatchFromCurves2;

bool RegisterPatchFromCurves2() {
  // The edges hold prepare-curves sub-features, so those features are registered together with
  // this type.
  BLXRegisterPrepareFeatures();
  const char* t = kPfc2LateType;
  BLXRegisterFeatureExtension(t, IID_BLXIAttributeAccess, BLXCreateExtension<Pfc2>);
  BLXRegisterFeatureExtension(t, IID_BLXIPatchFromCurves2,
                              BLXCreateExtension<BLXComponentKeyView<BLXIPatchFromCurves2>>);
  BLXRegisterFeatureExtension(t, IID_BLXIApproximation, BLXCreateExtension<BLXComponentKeyView<BLXIApproximation>>);
  // SetCellFusionComponentDefaults asks the feature for this interface before it writes.
  BLXRegisterFeatureExtension(t, IID_BLXIApproximationCellFusionExtension,
                              BLXCreateExtension<BLXComponentKeyView<BLXIApproximationCellFusionExtension>>);
  BLXRegisterFeatureExtension(t, IID_BLXICellRestructuring,
                              BLXCreateExtension<BLXComponentKeyView<BLXICellRestructuring>>);
  // The methods served by the tie classes override nothing in the feature class; these
  // registrations connect them to their interfaces, so their signatures must keep fitting the
  // ties.
  BLXRegisterFeatureExtension(t, IID_BLXIResultDescription, BLXCreateExtension<BLXTieResultDescription<Pfc2>>);
  BLXRegisterFeatureExtension(t, IID_BLXISelection, BLXCreateExtension<BLXTieSelectionRestrictions<Pfc2>>);
  BLXRegisterFeatureExtension(t, IID_DRXIReplacable, BLXCreateExtension<BLXFeatureReplacable>);
  BLXRegisterFeatureExtension(t, IID_BLXIDeviation, BLXCreateExtension<BLXTieDeviation<Pfc2>>);
  BLXRegisterFeatureExtension(t, IID_BLXITopologyValues, BLXCreateExtension<BLXTieTopologyValues<Pfc2>>);
  BLXRegisterFeatureExtension(t, IID_BLXIPropertyAccess, BLXCreateExtension<BLXEPatchFromCurves2Property>);
  BLXRegisterFeatureExtension(t, IID_DRXIBuild, BLXCreateExtension<BLXEPatchFromCurves2Build>);
  BLXRegisterFeatureExtension(t, IID_BLXIFeatureModelingInspection,
                              BLXCreateExtension<BLXEPatchFromCurves2FeatureModelingInspection>);
  return BLXRegisterFeatureLateType(t, IID_BLXIPatchFromCurves2);
}

// Exists for its initializer, which runs the registration while the library is loaded.
const bool g_pfc2Registered = RegisterPatchFromCurves2();
}  // namespace
