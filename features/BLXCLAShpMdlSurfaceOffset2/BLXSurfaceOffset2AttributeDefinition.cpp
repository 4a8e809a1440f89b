// The surface-offset components' attribute definitions, the reactor on the
// offset type and the sub-feature creators.
#include <string>

#include "BLXAssertion.h"
#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXCkeParmAttributeServices.h"
#include "BLXGeoUtils.h"

namespace {
constexpr const char* kSource = "BLXSurfaceOffset2AttributeDefinition";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSharedMajorVersion = 118;
constexpr int kAtSharedConversion = 141;
constexpr int kAtSubFeatureNotCreated = 207;
constexpr int kAtVariableSubFeatureNotCreated = 233;
constexpr int kAtVariableDistances = 247;

namespace A = BLXSurfaceOffset2Attributes;

// Names built at load, after the late types.
const std::string kOwnName = "BLXSurfaceOffset2LT";
const std::string kVariableName = "BLXSurfaceOffset2VariableLT";
const std::string kSharedName = "BLXSurfaceOffset2SharedLT";
const std::string kMainName = "BLXSurfaceOffset2MainLT";

// The tables below store the addresses of these three objects: the reactor in the offset type, the
// creators in the two surface lists. Static storage keeps those addresses valid for as long as the
// tables are used.
BLXSurfaceOffset2SharedAttributeChangedReactor g_sharedReactor;
BLXSurfaceOffset2SubFeatureDefinition g_constantSubFeatures;
BLXSurfaceOffset2VariableSubFeatureDefinition g_variableSubFeatures;

// The lengths of these arrays are passed by hand in the definitions below, 2, 3 and 1, and have to
// change together with the arrays. The reactor repeats the variable list as literal values in its
// selection check.
const int kSurfaceTypes[] = {5, 13};
const int kVariableSurfaceTypes[] = {5, 13, 14};
const int kEdgeTypes[] = {4};
// The lower bound 0.0 is itself allowed, and the upper side is unbounded, so the 9999.0 beside
// BLX_NoBound sets no limit. The constant distance and the four variable distances share this
// range.
const BLXCkeParmRangeDefData kDistanceRange(BLX_InclusiveBound, 0.0, BLX_NoBound, 9999.0, true, 1.0);

// Constant feature.
const BLXSpecObjectAttributeDefData kSurface("Surface", 1, nullptr, 0, kSurfaceTypes, 2, false, -1, nullptr, nullptr);
const BLXBoolAttributeDefData kInvert("OffsetInvertFlagConstant", 1, false, nullptr, 0, -1, nullptr);
// Used by the constant and the variable component alike, at different places: index 0 in
// kOwnParms, index 4 in kVariableParms.
const BLXParmAttributeDefData kDeviation("DeviationValue", 0, BLX_ParmLength, 0.0, true, false);
const BLXMathAttributeDefData kDeviationPosition("DeviationPosition", 0, 0, nullptr, -1);
const BLXAttributeDefData* const kOwnSpecObjs[] = {&kSurface};
const BLXAttributeDefData* const kOwnBools[] = {&kInvert};
const BLXAttributeDefData* const kOwnParms[] = {&kDeviation};
const BLXAttributeDefData* const kOwnMaths[] = {&kDeviationPosition};

// Variable feature.
const BLXSpecObjectAttributeDefData kVariableSurface("Surface", 1, nullptr, 0, kVariableSurfaceTypes, 3, false, -1,
                                                     nullptr, nullptr);
const BLXSpecObjectAttributeDefData kUDirection("BoundaryUDirection", 1, nullptr, 1, kEdgeTypes, 1, false, -1, nullptr,
                                                nullptr);
const BLXSpecObjectAttributeDefData kVDirection("BoundaryVDirection", 1, nullptr, 2, kEdgeTypes, 1, false, -1, nullptr,
                                                nullptr);
const BLXBoolAttributeDefData kInvert1("OffsetInvertFlagVariable1", 1, false, nullptr, 0, -1, nullptr);
const BLXBoolAttributeDefData kInvert2("OffsetInvertFlagVariable2", 1, false, nullptr, 0, -1, nullptr);
const BLXBoolAttributeDefData kInvert3("OffsetInvertFlagVariable3", 1, false, nullptr, 0, -1, nullptr);
const BLXBoolAttributeDefData kInvert4("OffsetInvertFlagVariable4", 1, false, nullptr, 0, -1, nullptr);
// The default of 1.0 holds for an element created on its own; for a sub-feature of a main feature
// the variable creator overwrites all four distances.
const BLXParmAttributeDefData kDistance1("OffsetDistanceVariable1", 1, BLX_ParmLength, 1.0, &kDistanceRange, true,
                                         false);
const BLXParmAttributeDefData kDistance2("OffsetDistanceVariable2", 1, BLX_ParmLength, 1.0, &kDistanceRange, true,
                                         false);
const BLXParmAttributeDefData kDistance3("OffsetDistanceVariable3", 1, BLX_ParmLength, 1.0, &kDistanceRange, true,
                                         false);
const BLXParmAttributeDefData kDistance4("OffsetDistanceVariable4", 1, BLX_ParmLength, 1.0, &kDistanceRange, true,
                                         false);
// The place in each array is the attribute index used for access. The variable build reads 0, 1
// and 2 as surface, U and V direction, so reordering this array would swap its inputs.
const BLXAttributeDefData* const kVariableSpecObjs[] = {&kVariableSurface, &kUDirection, &kVDirection};
const BLXAttributeDefData* const kVariableBools[] = {&kInvert1, &kInvert2, &kInvert3, &kInvert4};
// The distances must keep indices 0 to 3, because the build, the reactor and the sub-feature
// creator all loop over that range. The deviation therefore comes last.
const BLXAttributeDefData* const kVariableParms[] = {&kDistance1, &kDistance2, &kDistance3, &kDistance4, &kDeviation};

// Shared component.
const BLXBoolAttributeDefData kOnePerInput("CreateOneOutputPerInputElement", 1, true, nullptr, 1, -1, nullptr);
// New features start with false, whereas data stored at version 0.0 is set to true in
// ConvertToHeadVersion.
const BLXBoolAttributeDefData kUseBasic("UseBasicSurfaceForVariableOffset", 1, false, nullptr, 0, -1, nullptr);
// Starts at 1, the constant offset. Changes go to the reactor, which adapts the visible distances
// and, on a main feature, moves the surfaces to the other list.
const BLXIntAttributeDefData kOffsetType("OffsetTypeValue", 1, 1, &g_sharedReactor, -1, nullptr);
const BLXParmAttributeDefData kConstantDistance("OffsetDistanceConstant", 1, BLX_ParmLength, 1.0, &kDistanceRange,
                                                false, false);
// The order carries the version history: version 0.0 knows only the first entry, so a new flag has
// to be appended at the end.
const BLXAttributeDefData* const kSharedBools[] = {&kOnePerInput, &kUseBasic};
const BLXAttributeDefData* const kSharedInts[] = {&kOffsetType};
const BLXAttributeDefData* const kSharedParms[] = {&kConstantDistance};

// Main feature.
const BLXSpecObjectListAttributeDefData kSurfaces("Surfaces", 0, kSurfaceTypes, 2, &g_constantSubFeatures, 0, -1,
                                                  nullptr, 0, &IID_BLXISurfaceOffset2Shared, 0, nullptr);
// This list has the variable creator and also accepts type 14; the constant list has its own
// creator and the two shorter types. The surface lists of the main feature differ in index as
// well, and the offset type tells which one is in use.
const BLXSpecObjectListAttributeDefData kSurfacesVariable("SurfacesVariable", 1, kVariableSurfaceTypes, 3,
                                                          &g_variableSubFeatures, 0, -1, nullptr, 0,
                                                          &IID_BLXISurfaceOffset2Shared, 0, nullptr);
// Filled by the main build with the largest deviation among its sub-features, together with the
// position below.
const BLXParmAttributeDefData kMaxDeviation("ResMaxDeviation", 0, BLX_ParmLength, 0.0, true, false);
const BLXMathAttributeDefData kMaxDeviationPosition("ResMaxDeviationPosition", 0, 0, nullptr, -1);
const BLXAttributeDefData* const kMainLists[] = {&kSurfaces, &kSurfacesVariable};
const BLXAttributeDefData* const kMainParms[] = {&kMaxDeviation};
const BLXAttributeDefData* const kMainMaths[] = {&kMaxDeviationPosition};
}  // namespace

// ---- definitions

const char* BLXSurfaceOffset2AttributeDefinition::GetComponentName() const {
  // The pointer belongs to a constant string of this file, so the caller must not free it. It is
  // valid only once the strings of this file have been constructed, which rules out calls from
  // static initialisation that runs earlier.
  return kOwnName.c_str();
}
// The version arguments are ignored and the same array serves every version. The array has no
// terminating null, so a caller needs the attribute count to know where it ends.
const BLXAttributeDefData* const* BLXSurfaceOffset2AttributeDefinition::specobj_attribute_data_as_array(short,
                                                                                                        short) const {
  return kOwnSpecObjs;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2AttributeDefinition::bool_attribute_data_as_array(short,
                                                                                                     short) const {
  return kOwnBools;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2AttributeDefinition::parm_attribute_data_as_array(short,
                                                                                                     short) const {
  return kOwnParms;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2AttributeDefinition::math_attribute_data_as_array(short,
                                                                                                     short) const {
  return kOwnMaths;
}

const char* BLXSurfaceOffset2VariableAttributeDefinition::GetComponentName() const {
  return kVariableName.c_str();
}
const BLXAttributeDefData* const* BLXSurfaceOffset2VariableAttributeDefinition::specobj_attribute_data_as_array(
    short, short) const {
  return kVariableSpecObjs;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2VariableAttributeDefinition::bool_attribute_data_as_array(
    short, short) const {
  return kVariableBools;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2VariableAttributeDefinition::parm_attribute_data_as_array(
    short, short) const {
  return kVariableParms;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2VariableAttributeDefinition::math_attribute_data_as_array(
    short, short) const {
  // The constant component's array is returned on purpose of sharing: both components hold the
  // position at the same index, and the builds write and read it through one constant.
  return kOwnMaths;
}

const char* BLXSurfaceOffset2SharedAttributeDefinition::GetComponentName() const {
  return kSharedName.c_str();
}
// The count depends on the stored version: 0.0 gives 1 and 0.1 gives 2. A major version other than
// 0 is reported and then treated like the newest layout.
int BLXSurfaceOffset2SharedAttributeDefinition::n_bool_attributes(short major, short minor) const {
  if (major != 0) {
    BLXSoftAssertion(kSource, kAtSharedMajorVersion);
    return 2;
  }
  return minor == 0 ? 1 : 2;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2SharedAttributeDefinition::bool_attribute_data_as_array(
    short, short) const {
  // The full array is returned for version 0.0 too; the count of 1 from n_bool_attributes keeps
  // the second entry out of use there.
  return kSharedBools;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2SharedAttributeDefinition::int_attribute_data_as_array(short,
                                                                                                          short) const {
  return kSharedInts;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2SharedAttributeDefinition::parm_attribute_data_as_array(
    short, short) const {
  return kSharedParms;
}

HRESULT BLXSurfaceOffset2SharedAttributeDefinition::ConvertToHeadVersion(BLXIAttributeAccess*, short major, short minor,
                                                                         short revision,
                                                                         BLXAttributeConversionSlots& slots) {
  // Only data of version 0.0 passes, with a revision up to BLXFeatureStorageRevision. Version 0.1
  // already has the second flag, so a request to convert it is reported and refused.
  if (major > 0 || minor >= 1 || revision > BLXFeatureStorageRevision) {
    BLXSoftAssertion(kSource, kAtSharedConversion);
    return E_FAIL;
  }
  // Data stored at 0.0 offset the basic surface.
  if (slots.bools && slots.bools->size() > A::UseBasicSurfaceForVariableOffset)
    (*slots.bools)[A::UseBasicSurfaceForVariableOffset] = 1;
  // Success is also returned when the slots hold no flag array or one too short for the second
  // flag; nothing is changed then.
  return S_OK;
}

const char* BLXSurfaceOffset2MainAttributeDefinition::GetComponentName() const {
  return kMainName.c_str();
}
const BLXAttributeDefData* const* BLXSurfaceOffset2MainAttributeDefinition::listofspecobj_attribute_data_as_array(
    short, short) const {
  return kMainLists;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2MainAttributeDefinition::parm_attribute_data_as_array(short,
                                                                                                         short) const {
  return kMainParms;
}
const BLXAttributeDefData* const* BLXSurfaceOffset2MainAttributeDefinition::math_attribute_data_as_array(short,
                                                                                                         short) const {
  return kMainMaths;
}

// ---- reactor on the offset type

HRESULT BLXSurfaceOffset2SharedAttributeChangedReactor::react_on_int_attrib_change(BLXIAttributeAccess* feature,
                                                                                   int index, int value) {
  // Only a change of the offset type is handled; another index or a null feature is an error, not
  // a change to ignore.
  if (!feature || index != A::OffsetTypeValue) return E_FAIL;
  HRESULT status = S_OK;
  bool changed = false;
  DRXBaseUnknown_var mainKey;
  void* out = nullptr;
  if (SUCCEEDED(feature->QueryInterface(IID_BLXISurfaceOffset2Main, &out)) && out) {
    // The query hands over a reference, which mainKey adopts and releases at the end of the
    // function.
    mainKey = DRXAdopt(static_cast<DRXBaseUnknown*>(out));
    if (BLXCkeParmAttributeVis::ChangeCkeParmVisibility(feature, A::OffsetDistanceConstant,
                                                        &IID_BLXISurfaceOffset2Shared, value == 1) == S_OK)
      changed = true;
    // The value is the new type, so the old list is the one of the other type. A change from 1 to
    // 2 arrives as 2: the surfaces leave Surfaces and go to SurfacesVariable.
    const int oldList = value == 1 ? A::SurfacesVariable : A::Surfaces;
    const int newList = value == 1 ? A::Surfaces : A::SurfacesVariable;
    BLXListOfSpecObj oldSubs, surfaces, newSubs;
    // The same list is read twice: once for the sub-features, once for the surfaces they stand on.
    // Entry i of one belongs to entry i of the other, hence the size check after the reads.
    status = feature->GetListOfSpecObjAttrib(oldList, oldSubs, &IID_BLXISurfaceOffset2Main,
                                             BLXIAttributeAccess::BLX_Objects);
    if (SUCCEEDED(status))
      status = feature->GetListOfSpecObjAttrib(oldList, surfaces, &IID_BLXISurfaceOffset2Main,
                                               BLXIAttributeAccess::BLX_Elements);
    if (SUCCEEDED(status) && oldSubs.size() != surfaces.size()) status = E_FAIL;
    if (SUCCEEDED(status) && value == 2)
      BLXCheckSelectionForSelectionSet({5, 13, 14}, surfaces, true, false, false);  // answer not used
    // The new list is filled while the old one still exists, because moving a surface needs both
    // its old and its new sub-feature.
    if (SUCCEEDED(status)) status = feature->SetListOfSpecObjAttrib(newList, surfaces, &IID_BLXISurfaceOffset2Main);
    if (SUCCEEDED(status))
      status = feature->GetListOfSpecObjAttrib(newList, newSubs, &IID_BLXISurfaceOffset2Main,
                                               BLXIAttributeAccess::BLX_Objects);
    if (SUCCEEDED(status) && newSubs.size() != surfaces.size()) status = E_FAIL;
    for (std::size_t i = 0; SUCCEEDED(status) && i < surfaces.size(); ++i) {
      // A surface owned by its old sub-feature is moved under the new one with the same index.
      // Were the old list emptied first, oldSubs[i] could no longer be relied on as the owner to
      // move from.
      const HRESULT moved = BLXReaggregationTools::ReaggregateObjectIfOwned(surfaces[i], oldSubs[i], newSubs[i]);
      if (FAILED(moved)) status = moved;
    }
    // The old sub-features are replaced: once the surfaces moved, the old list is emptied.
    if (SUCCEEDED(status))
      status = feature->SetListOfSpecObjAttrib(oldList, BLXListOfSpecObj(), &IID_BLXISurfaceOffset2Main);
    // Counts as a change even if the lists were empty.
    if (SUCCEEDED(status)) changed = true;
  } else if (SUCCEEDED(feature->QueryInterface(IID_BLXISurfaceOffset2Variable, &out)) && out) {
    // Only the presence of the interface matters in this branch, so the reference is given back at
    // once.
    static_cast<DRXBaseUnknown*>(out)->Release();
    // On a variable element the four distances are shown for type 2 and hidden for any other
    // value. No surfaces are moved, as the lists exist on the main feature only.
    for (int i = 0; i < 4; ++i)
      if (BLXCkeParmAttributeVis::ChangeCkeParmVisibility(feature, i, &IID_BLXISurfaceOffset2Variable, value == 2) ==
          S_OK)
        changed = true;
  }
  if (FAILED(status)) return status;
  // The result 1 means that nothing changed. It still passes SUCCEEDED, so a caller that cares
  // about the difference has to compare with S_OK.
  return changed ? status : 1;
}

// ---- sub-feature creators

BLXSurfaceOffset2SubFeatureDefinition::BLXSurfaceOffset2SubFeatureDefinition()
    : BLXSubFeatureDefinition(&IID_BLXISurfaceOffset2, 0, 0, nullptr, 0, -1, -1) {}

HRESULT BLXSurfaceOffset2SubFeatureDefinition::CreateSubFeature(DRXBaseUnknown* mainFeature,
                                                                DRXBaseUnknown_var& subFeature) {
  // Created under the main feature, so that the factory makes a plain element
  // (a sub-feature of a main feature is never a multi-selection).
  if (!mainFeature || FAILED(BLXCreateFeatureUnder(mainFeature, IID_BLXISurfaceOffset2, subFeature))) {
    // A missing main feature and a failed creation end in the same report and the same E_FAIL; the
    // factory's own code is not passed on.
    BLXSoftAssertion(kSource, kAtSubFeatureNotCreated);
    return E_FAIL;
  }
  return S_OK;
}

BLXSurfaceOffset2VariableSubFeatureDefinition::BLXSurfaceOffset2VariableSubFeatureDefinition()
    : BLXSubFeatureDefinition(&IID_BLXISurfaceOffset2Variable, 0, 0, nullptr, 0, -1, -1) {}

// Beyond creating the element, this copies the main feature's constant distance into all four
// corner distances. With a constant distance of 2.5 the new element starts with 2.5 at each of
// them, so switching the type begins from an even offset. The invert flags are not touched.
HRESULT BLXSurfaceOffset2VariableSubFeatureDefinition::CreateSubFeature(DRXBaseUnknown* mainFeature,
                                                                        DRXBaseUnknown_var& subFeature) {
  if (!mainFeature || FAILED(BLXCreateFeatureUnder(mainFeature, IID_BLXISurfaceOffset2Variable, subFeature))) {
    BLXSoftAssertion(kSource, kAtVariableSubFeatureNotCreated);
    return E_FAIL;
  }
  BLXIAttributeAccess_var main(mainFeature);
  BLXIAttributeAccess_var sub(subFeature.get());
  double distance = 0.0;
  // Missing attribute access on either feature counts as a failure, which also keeps the loop
  // below from using a null sub.
  HRESULT hr =
      main && sub ? main->GetParmAttrib(A::OffsetDistanceConstant, distance, &IID_BLXISurfaceOffset2Shared) : E_FAIL;
  for (int i = 0; SUCCEEDED(hr) && i < 4; ++i)
    hr = sub->SetParmLengthAttrib(i, distance, &IID_BLXISurfaceOffset2Variable);
  // When copying a distance fails, subFeature is already set and stays so; the caller gets both
  // the element and the error code.
  if (FAILED(hr)) BLXSoftAssertion(kSource, kAtVariableDistances);
  return hr;
}
