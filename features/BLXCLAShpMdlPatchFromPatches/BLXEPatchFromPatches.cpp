// The patch-from-patches feature class, its display properties and the
// registration of the late type's extensions.
#include <vector>

#include "BLXAssertion.h"
#include "BLXCLAShpMdlPatchFromPatches.h"
#include "BLXFeatureModelFrame.h"
#include "BLXGeoUtils.h"
#include "BLXPrepareFeatures.h"

// The feature header includes the same .def with DRX_GUID expanding to a declaration; here it
// expands to a definition, so this is the one place where the identifiers get their storage. The
// same expansion in a second source file would define them twice and break the link.
#define DRX_GUID(name, text) BLX_SHP_MDL_PATCH_FROM_PATCHES_API DRX_GUID_DEFINE(name, text)
#include "BLXPatchFromPatchesFeatureIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXIPatchFromPatches, DRXBaseUnknown)

namespace {
constexpr const char* kEPfpSource = "BLXEPatchFromPatches";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPfpG1Default = 244;
constexpr int kAtPfpExtensionDefault = 251;

namespace A = BLXPatchFromPatchesAttributes;
// Each registration below is keyed by this text. The attribute definition returns the same text as
// its component name from a constant of its own, so a change here does not reach that one.
constexpr const char* kPfpLateType = "BLXPatchFromPatchesLT";

// The prepare-surfaces sub-feature of "PrepareSurfaces", or null.
BLXIAttributeAccess_var PfpPreparation(BLXIAttributeAccess* feature) {
  DRXBaseUnknown_var object;
  // A failed read and an empty slot are treated alike: both give null, and the callers answer
  // E_FAIL.
  if (FAILED(feature->GetSpecObjAttrib(A::PrepareSurfaces, object, &IID_BLXIPatchFromPatches,
                                       BLXIAttributeAccess::BLX_Objects, nullptr)) ||
      !object)
    return BLXIAttributeAccess_var();
  DRX_var<BLXIPrepareSurfaces> prepared(object.get());
  // The typed pointer serves only as a test. An object that does not answer to BLXIPrepareSurfaces
  // gives null, so no tolerance is read from or written to a feature of another kind.
  return prepared ? BLXIAttributeAccess_var(object.get()) : BLXIAttributeAccess_var();
}
}  // namespace

HRESULT BLXEPatchFromPatches::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  count = 3;
  // The array and its three entries are allocated here and not released here, so they pass to the
  // caller. The count above must agree with the array size and with the entries filled in below.
  components = new BLXFeatureAttributeDefinitionComponent*[3];
  // The major component, the same key that GetMajorComponentId returns. The index constants of
  // BLXPatchFromPatchesAttributes refer to its attributes, not to those of the two components that
  // follow.
  components[0] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXIPatchFromPatches,
                                                             new BLXPatchFromPatchesAttributeDefinition(), 0);
  components[1] =
      new BLXFeatureAttributeDefinitionComponent(&IID_BLXIApproximation, new BLXApproximationAttributeDefinition(), 0);
  components[2] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXICellRestructuring,
                                                             new BLXCellRestructuringAttributeDefinition(), 0);
  return S_OK;
}

HRESULT BLXEPatchFromPatches::GetMajorComponentId(const GUID*& component) {
  component = &IID_BLXIPatchFromPatches;
  return S_OK;
}

HRESULT BLXEPatchFromPatches::SetSubFeatureDefaults() {
  double g1 = 0.0;
  // The two conditions are chained so that the attribute is written only with a tolerance that was
  // really read. If the option cannot be read, the attribute is left as it is and nothing is
  // reported; if the write fails, that is reported but does not fail the method.
  if (SUCCEEDED(BLXGlobalOptions::GetG1ToleranceForTopologyCreation(g1)) &&
      FAILED(SetParmAngleAttrib(A::G1ToleranceAngle, g1, nullptr)))
    BLXSoftAssertion(kEPfpSource, kAtPfpG1Default);
  // This write alone decides the return value. The number repeats the default in the attribute
  // definition, so the two need changing together.
  const HRESULT hr = SetIntAttrib(A::G0ExtensionFactor, 20, nullptr);
  if (FAILED(hr)) BLXSoftAssertion(kEPfpSource, kAtPfpExtensionDefault);
  return hr;
}

HRESULT BLXEPatchFromPatches::GetResultTypeDescription(DRXUnicodeString& description) {
  description = DRXUnicodeString("Surface");
  return S_OK;
}

HRESULT BLXEPatchFromPatches::MayResultBeMultidimensional(int& may) {
  may = 1;
  return S_OK;
}

HRESULT BLXEPatchFromPatches::GetObjectSelectionRestrictions(int set, BLXListOfSpecObj& objects, BLXListOfSpecObj&,
                                                             const GUID*) {
  // Selection sets 1 to 4 are the corners, numbered like their attribute indices. Any other set,
  // such as 0 for the surfaces, is not restricted and succeeds with nothing added.
  if (set < 1 || set > 4) return S_OK;
  for (int corner = 1; corner <= 4; ++corner) {
    if (corner == set) continue;
    DRXBaseUnknown_var vertex;
    // Corner numbers start at 1 and PatchCorner1 is index 1, hence the subtraction: for set 2 the
    // loop reads indices 1, 3 and 4. Corners not yet chosen are skipped, so the list can hold
    // fewer than three vertices.
    if (SUCCEEDED(GetSpecObjAttrib(A::PatchCorner1 + corner - 1, vertex, nullptr, BLX_Elements, nullptr)) && vertex)
      objects.push_back(vertex);
  }
  return S_OK;
}

HRESULT BLXEPatchFromPatches::NDeviationTypes(int& count) {
  // Type 0 is the deviation inside the surface and type 1 the one along the boundary. The two
  // getters below accept just these numbers, so a further type has to be added there as well.
  count = 2;
  return S_OK;
}

HRESULT BLXEPatchFromPatches::GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind) {
  // The outputs are cleared before the type is checked, so a refused type or a failed read leaves
  // kind 0, a null parameter and 0.0. On success the deviation is handed over in the parameter,
  // while the value stays 0.0.
  kind = 0;
  value = 0.0;
  parameter = nullptr;
  if (type != 0 && type != 1) return E_FAIL;
  DRXCkeParm_var read;
  // The type is used as an offset from the surface attribute: type 1 gives index 1 + 1 = 2, the
  // boundary value. This works only while the two indices stay adjacent and in this order.
  const HRESULT hr = GetParmAttrib(A::DeviationValueSurface + type, read, nullptr, false);
  if (SUCCEEDED(hr)) {
    kind = 1;
    parameter = read;
  }
  return hr;
}

HRESULT BLXEPatchFromPatches::GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points,
                                                     BLXListOfParm& parameters, int& kind) {
  kind = 0;
  if (type != 0 && type != 1) return E_FAIL;
  // Set before the reads, so kind is 1 even when one of them fails; the caller has to go by the
  // returned status.
  kind = 1;
  DRXMathPoint point;
  // The same offset as in GetMaxDeviation, but among the point attributes, where surface and
  // boundary are 0 and 1. Results are appended without clearing the lists, so one call for each
  // type can gather both deviations.
  HRESULT hr = GetPointAttrib(A::DeviationPositionSurface + type, point, nullptr);
  if (FAILED(hr)) return hr;
  points.push_back(point);
  DRXCkeParm_var parameter;
  hr = GetParmAttrib(A::DeviationValueSurface + type, parameter, nullptr, false);
  if (SUCCEEDED(hr)) parameters.push_back(parameter);
  return hr;
}

bool BLXEPatchFromPatches::IsValueKindAvailable(BLXITopologyValues::ValueKind valueKind) {
  // These are the two kinds that SetTopologyValue and GetTopologyValue handle; they answer E_FAIL
  // for others, so the three methods must change together.
  return valueKind == BLXITopologyValues::GapTolerance || valueKind == BLXITopologyValues::AngleTolerance;
}

HRESULT BLXEPatchFromPatches::SetTopologyValue(BLXITopologyValues::ValueKind valueKind, double value) {
  if (valueKind == BLXITopologyValues::GapTolerance) {
    // The gap tolerance is not kept on this feature but on its prepare-surfaces sub-feature, where
    // the build reads it too. Without a preparation there is nowhere to store it, and the call
    // fails.
    BLXIAttributeAccess_var sub = PfpPreparation(this);
    if (!sub ||
        FAILED(sub->SetParmLengthAttrib(BLXPrepareSurfacesAttributes::G0Tolerance, value, &IID_BLXIPrepareSurfaces)))
      return E_FAIL;
    return S_OK;
  }
  if (valueKind == BLXITopologyValues::AngleTolerance)
    return FAILED(SetParmAngleAttrib(A::G1ToleranceAngle, value, nullptr)) ? E_FAIL : S_OK;
  return E_FAIL;
}

HRESULT BLXEPatchFromPatches::GetTopologyValue(BLXITopologyValues::ValueKind valueKind, DRXCkeParm_var& parameter,
                                               double& value) {
  parameter = nullptr;
  value = 0.0;
  // Read into a local first, so the caller's parameter stays null unless the read succeeds.
  DRXCkeParm_var read;
  if (valueKind == BLXITopologyValues::GapTolerance) {
    BLXIAttributeAccess_var sub = PfpPreparation(this);
    if (!sub ||
        FAILED(sub->GetParmAttrib(BLXPrepareSurfacesAttributes::G0Tolerance, read, &IID_BLXIPrepareSurfaces, false)))
      return E_FAIL;
  } else if (valueKind == BLXITopologyValues::AngleTolerance) {
    if (FAILED(GetParmAttrib(A::G1ToleranceAngle, read, nullptr, false))) return E_FAIL;
  } else {
    return E_FAIL;
  }
  parameter = read;
  return S_OK;
}

// ---- display properties

namespace {
// Names and defaults are matched by position. Their length, 5, is written out again in
// n_bool_properties and ConvertToHeadVersion, so a new property means changing all four places.
const char* const kPfpPropertyNames[] = {"DisplayCornerMarkers", "DisplayUVDirection", "DisplayDeviations",
                                         "DisplayDeviationSurface", "DisplayDeviationBoundary"};
const bool kPfpPropertyDefaults[] = {true, true, true, true, true};
}  // namespace

int BLXEPatchFromPatchesProperty::n_bool_properties(short major, short minor) const {
  return major == 0 && minor == 0 ? 5 : 0;
}
const char* const* BLXEPatchFromPatchesProperty::bool_property_names_as_array(short major, short minor) const {
  return major == 0 && minor == 0 ? kPfpPropertyNames : nullptr;
}
const bool* BLXEPatchFromPatchesProperty::default_bool_values_as_array(short major, short minor) const {
  return major == 0 && minor == 0 ? kPfpPropertyDefaults : nullptr;
}
HRESULT BLXEPatchFromPatchesProperty::ConvertToHeadVersion(short major, short minor, std::vector<int>& bools) {
  if (major != 0 || minor != 0) return E_FAIL;
  // Whatever the vector held is replaced by the five defaults, each true stored as 1.
  bools.assign(kPfpPropertyDefaults, kPfpPropertyDefaults + 5);
  return S_OK;
}

// ---- registration

namespace {
using Pfp = BLXEPatchFromPatches;

// Ties the late type to its extensions. The prepare features are registered first, since this
// feature's surfaces come from one of them, and the late type itself comes last, when its
// extensions are in place.
bool RegisterPatchFromPatches() {
  BLXRegisterPrepareFeatures();
  const char* t = kPfpLateType;
  BLXRegisterFeatureExtension(t, IID_BLXIAttributeAccess, BLXCreateExtension<Pfp>);
  BLXRegisterFeatureExtension(t, IID_BLXIPatchFromPatches,
                              BLXCreateExtension<BLXComponentKeyView<BLXIPatchFromPatches>>);
  BLXRegisterFeatureExtension(t, IID_BLXIApproximation, BLXCreateExtension<BLXComponentKeyView<BLXIApproximation>>);
  // The result description, selection, deviation and topology value interfaces are served by
  // templates instantiated on the feature class. That is why the matching methods of the class are
  // plain members and not overrides; changing a signature there affects the template.
  BLXRegisterFeatureExtension(t, IID_BLXIResultDescription, BLXCreateExtension<BLXTieResultDescription<Pfp>>);
  BLXRegisterFeatureExtension(t, IID_BLXISelection, BLXCreateExtension<BLXTieSelectionRestrictions<Pfp>>);
  BLXRegisterFeatureExtension(t, IID_DRXIReplacable, BLXCreateExtension<BLXFeatureReplacable>);
  BLXRegisterFeatureExtension(t, IID_BLXIDeviation, BLXCreateExtension<BLXTieDeviation<Pfp>>);
  BLXRegisterFeatureExtension(t, IID_BLXICellRestructuring,
                              BLXCreateExtension<BLXComponentKeyView<BLXICellRestructuring>>);
  BLXRegisterFeatureExtension(t, IID_BLXITopologyValues, BLXCreateExtension<BLXTieTopologyValues<Pfp>>);
  BLXRegisterFeatureExtension(t, IID_DRXIBuild, BLXCreateExtension<BLXEPatchFromPatchesBuild>);
  BLXRegisterFeatureExtension(t, IID_BLXIPropertyAccess, BLXCreateExtension<BLXEPatchFromPatchesProperty>);
  return BLXRegisterFeatureLateType(t, IID_BLXIPatchFromPatches);
}

// The initialiser runs the registration when the library is loaded. Objects at namespace scope are
// initialised in order within a source file, so this line belongs below the identifiers defined at
// the top.
const bool g_pfpRegistered = RegisterPatchFromPatches();
}  // namespace
