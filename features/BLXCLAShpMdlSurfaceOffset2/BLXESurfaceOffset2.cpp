// The surface-offset feature classes, their registration on the three late
// types, the multi-selection variants and the exported test of the older
// modelling.
#include <vector>

#include "BLXAssertion.h"
#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXCkeParmAttributeServices.h"
#include "BLXFeatureModelFrame.h"
#include "BLXGeoUtils.h"
#include "DRXEnvironment.h"
#include "DRXMsgCatalog.h"
#include "KorBrEdge.h"

// The .def file is read with DRX_GUID defined this way, so its entries written as DRX_GUID(name,
// text) become exported definitions in this unit. The macro is removed right after, which leaves
// the name free for another reading of the list with a different meaning.
#define DRX_GUID(name, text) BLX_SHP_MDL_SURFACE_OFFSET2_API DRX_GUID_DEFINE(name, text)
#include "BLXSurfaceOffset2FeatureIdentifiers.def"
#undef DRX_GUID

// These give the four key interfaces their implementation on DRXBaseUnknown. The constant,
// variable and main interfaces each act as the major component of one feature class, while the
// shared one is carried by all three.
DRX_IMPLEMENT_INTERFACE(BLXISurfaceOffset2, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXISurfaceOffset2Variable, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXISurfaceOffset2Main, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXISurfaceOffset2Shared, DRXBaseUnknown)

namespace {
constexpr const char* kESurfaceOffset2Source = "BLXESurfaceOffset2";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMaxDeviation = 402;
constexpr int kAtGraphicalDeviations = 431;
constexpr int kAtESurfaceOffset2VariableDistances = 517;
constexpr int kAtVariant = 560;
constexpr int kAtPropertyConversion = 611;
constexpr int kAtCarriedComponentId = 655;
constexpr int kAtCarriedComponentCode = 668;
constexpr int kAtCarriedComponentFlag = 681;

namespace A = BLXSurfaceOffset2Attributes;
constexpr const char* kConstantType = "BLXSurfaceOffset2LT";
constexpr const char* kVariableType = "BLXSurfaceOffset2VariableLT";
constexpr const char* kMainType = "BLXSurfaceOffset2MainLT";

// Tests for an interface without keeping it. A successful QueryInterface adds a reference, so it
// is released at once and the object's count ends where it began. A null object, a failed query
// and a null result all give false.
bool Answers(DRXBaseUnknown* object, const IID& iid) {
  void* out = nullptr;
  if (!object || FAILED(object->QueryInterface(iid, &out)) || !out) return false;
  static_cast<DRXBaseUnknown*>(out)->Release();
  return true;
}

// Builds the component list common to the three features: the caller's own component in slot 0,
// then shared, approximation and cell restructuring. The array and its elements are allocated here
// and left to whoever receives the list. A null properties pointer selects the form without
// attribute propagation, which the sub-features use.
BLXFeatureAttributeDefinitionComponent** SharedComponents(BLXFeatureAttributeDefinitionComponent* own,
                                                          const BLXAttributePropagationProperty* properties,
                                                          int propertyCount) {
  // The size is not returned, so it must agree with the count of 4 that MakeComponents and the
  // main feature's GetComponents report. A fifth component means changing all three places.
  auto** components = new BLXFeatureAttributeDefinitionComponent*[4];
  components[0] = own;
  if (properties) {
    // The same property table goes to all three common components, but not to slot 0, whose
    // component the caller has already built.
    components[1] = new BLXFeatureAttributeDefinitionComponent(
        &IID_BLXISurfaceOffset2Shared, new BLXSurfaceOffset2SharedAttributeDefinition(), propertyCount, properties);
    components[2] = new BLXFeatureAttributeDefinitionComponent(
        &IID_BLXIApproximation, new BLXApproximationAttributeDefinition(), propertyCount, properties);
    components[3] = new BLXFeatureAttributeDefinitionComponent(
        &IID_BLXICellRestructuring, new BLXCellRestructuringAttributeDefinition(), propertyCount, properties);
  } else {
    components[1] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXISurfaceOffset2Shared,
                                                               new BLXSurfaceOffset2SharedAttributeDefinition(), 1);
    components[2] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXIApproximation,
                                                               new BLXApproximationAttributeDefinition(), 1);
    components[3] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXICellRestructuring,
                                                               new BLXCellRestructuringAttributeDefinition(), 1);
  }
  return components;
}
}  // namespace

// ---- sub-features (constant and variable)

HRESULT BLXESurfaceOffset2SubFeature::GetMajorComponentId(const GUID*& component) {
  // Hands out the address of the member, not a copy, so the caller must not free it. own_ is also
  // what the deviation and multi-selection methods below use, which lets one base class serve both
  // the constant and the variable feature.
  component = &own_;
  return S_OK;
}

// Common tail of the two GetComponents methods below. They differ only in the attribute definition
// they allocate, which becomes the component filed under own_.
HRESULT BLXESurfaceOffset2SubFeature::MakeComponents(BLXFeatureAttributeDefinition* own, int& count,
                                                     BLXFeatureAttributeDefinitionComponent**& components) {
  count = 4;
  components = SharedComponents(new BLXFeatureAttributeDefinitionComponent(&own_, own, 0), nullptr, 0);
  return S_OK;
}

HRESULT BLXESurfaceOffset2::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  return MakeComponents(new BLXSurfaceOffset2AttributeDefinition(), count, components);
}

HRESULT BLXESurfaceOffset2Variable::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  return MakeComponents(new BLXSurfaceOffset2VariableAttributeDefinition(), count, components);
}

// The state is the reverse of the flag: one output per input element gives 0, otherwise 1. An
// attribute that cannot be read also counts as 1. The argument plays no part.
int BLXESurfaceOffset2SubFeature::GetVisibilityState(int) {
  unsigned char one = 0;
  if (FAILED(GetBoolAttrib(A::CreateOneOutputPerInputElement, one, &IID_BLXISurfaceOffset2Shared))) return 1;
  return one ? 0 : 1;
}

// Only object type 1 is accepted; for other types the outputs are left untouched. The index is
// meaningful only together with the component, because indexes are counted per component.
HRESULT BLXESurfaceOffset2SubFeature::GetMultiSelElementAttributeId(int objectType, int& index,
                                                                    const GUID*& component) {
  if (objectType != 1) return E_FAIL;
  index = A::Surface;
  component = &own_;
  return S_OK;
}

HRESULT BLXESurfaceOffset2SubFeature::UsesOneMultiSelElementTypeOnly(bool& flag) {
  flag = true;
  return S_OK;
}

HRESULT BLXESurfaceOffset2SubFeature::GetResultTypeDescription(DRXUnicodeString& description) {
  description = DRXUnicodeString("Surface");
  return S_OK;
}

HRESULT BLXESurfaceOffset2SubFeature::MayResultBeMultidimensional(int& may) {
  may = 1;
  return S_OK;
}

// The count of 1 means that type 0 is the sole valid index, which is why the two methods below
// fail for other types.
HRESULT BLXESurfaceOffset2SubFeature::NDeviationTypes(int& count) {
  count = 1;
  return S_OK;
}

// Delivers the deviation as a parameter and leaves value at 0.0 even on success; the main feature
// does the reverse and fills value. Callers can tell success by kind being 1. A type other than 0
// keeps the initial E_FAIL and so takes the same asserting path as a failed read.
HRESULT BLXESurfaceOffset2SubFeature::GetMaxDeviation(int type, DRXCkeParm_var& parameter, double& value, int& kind) {
  value = 0.0;
  kind = 0;
  HRESULT hr = E_FAIL;
  if (type == 0) hr = GetParmAttrib(deviation_, parameter, &own_, false);
  if (FAILED(hr)) {
    BLXSoftAssertion(kESurfaceOffset2Source, kAtMaxDeviation);
    return hr;
  }
  kind = 1;
  return S_OK;
}

// Appends one point and its parameter. Both are read before either list is touched, so a failure
// adds nothing and the two lists grow in step. Entries already in the lists are kept.
HRESULT BLXESurfaceOffset2SubFeature::GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points,
                                                             BLXListOfParm& parameters, int& kind) {
  kind = 0;
  HRESULT hr = E_FAIL;
  DRXCkeParm_var parameter;
  DRXMathPoint point;
  if (type == 0) {
    hr = GetParmAttrib(deviation_, parameter, &own_, false);
    if (SUCCEEDED(hr)) hr = GetPointAttrib(A::DeviationPosition, point, &own_);
    // A read can succeed and still yield no parameter; this turns that case into a failure so that
    // no null entry is paired with a point.
    if (SUCCEEDED(hr) && !parameter) hr = E_FAIL;
  }
  if (FAILED(hr)) {
    BLXSoftAssertion(kESurfaceOffset2Source, kAtGraphicalDeviations);
    return hr;
  }
  points.push_back(point);
  parameters.push_back(parameter);
  kind = 1;
  return S_OK;
}

HRESULT BLXESurfaceOffset2SubFeature::CanBeCopied(const BLXListOfSpecObj&, int& allowed, DRXUnicodeString& message) {
  allowed = 1;
  message = DRXUnicodeString();
  return S_OK;
}

// The verdict is in allowed, not in the return code, which is S_OK either way. An element is
// refused when its parent is a multi-selection or a main surface-offset feature. A feature without
// a parent, or without a spec object, may be deleted.
HRESULT BLXESurfaceOffset2SubFeature::CanBeDeleted(const BLXListOfSpecObj&, int& allowed, DRXUnicodeString& message) {
  DRXSpecObject* spec = GetSpecObject();
  DRXSpecObject* parent = spec ? spec->GetParent() : nullptr;
  if (parent && (Answers(parent, IID_DRXIGSMMultiSel) || Answers(parent, IID_BLXISurfaceOffset2Main))) {
    allowed = 0;
    message = DRXMsgCatalog::BuildMessage("BLXESurfaceOffset2CCPableNLS", "SurfaceOffset2ElementsCannotBeDeleted",
                                          nullptr, 0, nullptr);
  } else {
    allowed = 1;
    message = DRXUnicodeString();
  }
  return S_OK;
}

// ---- variable feature

HRESULT BLXESurfaceOffset2Variable::SetSpecObjAttrib(int index, DRXBaseUnknown* object, const GUID* component) {
  // The surface is written first, through the base class, and the boundary directions are derived
  // from it afterwards. For the other attributes this override adds nothing to the base behaviour.
  const HRESULT written = BLXESurfaceOffset2SubFeature::SetSpecObjAttrib(index, object, component);
  // The component is compared by value (all 16 bytes); null is the major
  // component, which is this one.
  const bool own = !component || *component == IID_BLXISurfaceOffset2Variable;
  // The test is for S_OK exactly, so another success code also returns here without deriving.
  // Writing a null surface is passed on as well, and this method then leaves the two directions
  // alone.
  if (written != S_OK || !own || index != A::Surface || !object) return written;
  DRXBaseUnknown_var u, v;
  // From here on the result reports the derivation and the direction writes, since the surface
  // itself has been written by now. Each step runs only if the one before it succeeded.
  HRESULT hr = DeriveBoundaryDirections(object, u, v);
  if (SUCCEEDED(hr))
    hr = BLXESurfaceOffset2SubFeature::SetSpecObjAttrib(A::BoundaryUDirection, u, &IID_BLXISurfaceOffset2Variable);
  if (SUCCEEDED(hr))
    hr = BLXESurfaceOffset2SubFeature::SetSpecObjAttrib(A::BoundaryVDirection, v, &IID_BLXISurfaceOffset2Variable);
  return hr;
}

// Finds two boundary edges of the surface's face and turns them into features that serve as U and
// V directions. On success both outputs are set; a missing face, an edge count other than two or a
// failed featurization gives a failure code.
HRESULT BLXESurfaceOffset2Variable::DeriveBoundaryDirections(DRXBaseUnknown* surface, DRXBaseUnknown_var& uDirection,
                                                             DRXBaseUnknown_var& vDirection) {
  uDirection = nullptr;
  vDirection = nullptr;
  const KorBrFace* face = BLXGeoUtils::GetFace(surface);
  if (!face) return E_FAIL;
  // The extraction allocates this vector and passes it over through the reference, so it is
  // deleted here on the failure path as well as the normal one. Deleting it while still null is
  // harmless.
  std::vector<const KorBrEdge*>* cells = nullptr;
  HRESULT hr = BLXExtractBoundaryCells::ExtractMinUVEdgesOfCellFromSpecObject(surface, face, cells);
  if (FAILED(hr)) {
    delete cells;
    return hr;
  }
  const KorBrEdge* first = nullptr;
  const KorBrEdge* second = nullptr;
  // Exactly two edges are required. With zero, one or three, both pointers stay null and the
  // method ends in E_FAIL below. The pointers are copied out before the vector goes; deleting it
  // frees the list, not the edges it points to.
  if (cells && cells->size() == 2) {
    first = (*cells)[0];
    second = (*cells)[1];
  }
  delete cells;
  if (!first || !second) return E_FAIL;
  // The edges are featurized against the master object if the surface has one, otherwise against
  // the surface itself.
  DRXBaseUnknown* master = BLXGeoUtils::GetMasterObject(surface);
  DRXBaseUnknown* reference = master ? master : surface;
  // The assignment is crosswise: for cells {e0, e1}, U comes from e1 and V from e0. Swapping the
  // two calls would exchange the boundary directions.
  if (FAILED(BLXFeaturizeCell::FeaturizeCellFromSpecObject(reference, second, uDirection, false)) || !uDirection)
    return E_FAIL;
  if (FAILED(BLXFeaturizeCell::FeaturizeCellFromSpecObject(reference, first, vDirection, false)) || !vDirection) {
    // The U feature exists by now, so it is removed when V fails; otherwise it would stay behind
    // in the model with nothing referring to it.
    if (DRXSpecObject* u = BLXGetSpecObject(uDirection)) u->Remove();
    uDirection = nullptr;
    return E_FAIL;
  }
  return S_OK;
}

// Gives a new variable feature its starting distances by copying the shared constant distance into
// all four. With a constant of 2.0, attributes 0 to 3 of the variable component each become 2.0.
// The loop counter is itself the attribute index, so those four distances must keep the indexes 0
// to 3.
HRESULT BLXESurfaceOffset2Variable::PostProcessSubfeatureCreation() {
  double distance = 0.0;
  HRESULT hr = GetParmAttrib(A::OffsetDistanceConstant, distance, &IID_BLXISurfaceOffset2Shared);
  // The status is checked before each pass: a failed read skips the loop altogether, and a failed
  // write stops it, leaving the remaining distances unset.
  for (int i = 0; SUCCEEDED(hr) && i < 4; ++i) hr = SetParmLengthAttrib(i, distance, &IID_BLXISurfaceOffset2Variable);
  if (FAILED(hr)) BLXSoftAssertion(kESurfaceOffset2Source, kAtESurfaceOffset2VariableDistances);
  return hr;
}

// ---- main feature

HRESULT BLXESurfaceOffset2Main::GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) {
  // The table names the two input lists, constant and variable surfaces, through which attributes
  // propagate. It is static so that the pointer given to the components stays valid after this
  // call. The 2 passed below is its length and must follow any change to it.
  static const BLXAttributePropagationProperty properties[] = {
      {&IID_BLXISurfaceOffset2Main, A::Surfaces, true}, {&IID_BLXISurfaceOffset2Main, A::SurfacesVariable, true}};
  count = 4;
  components = SharedComponents(new BLXFeatureAttributeDefinitionComponent(
                                    &IID_BLXISurfaceOffset2Main, new BLXSurfaceOffset2MainAttributeDefinition(), 0),
                                properties, 2);
  return S_OK;
}

HRESULT BLXESurfaceOffset2Main::GetMajorComponentId(const GUID*& component) {
  component = &IID_BLXISurfaceOffset2Main;
  return S_OK;
}

HRESULT BLXESurfaceOffset2Main::GetResultTypeDescription(DRXUnicodeString& description) {
  description = DRXUnicodeString("Surface");
  return S_OK;
}

HRESULT BLXESurfaceOffset2Main::MayResultBeMultidimensional(int& may) {
  may = 1;
  return S_OK;
}

HRESULT BLXESurfaceOffset2Main::NDeviationTypes(int& count) {
  count = 1;
  return S_OK;
}

// Here the number itself is read into value and the parameter argument is left untouched, unlike
// in the sub-features. Failures return E_FAIL without a soft assertion.
HRESULT BLXESurfaceOffset2Main::GetMaxDeviation(int type, DRXCkeParm_var&, double& value, int& kind) {
  kind = 0;
  value = 0.0;
  if (type != 0) return E_FAIL;
  if (FAILED(GetParmAttrib(A::ResMaxDeviation, value, nullptr))) return E_FAIL;
  kind = 1;
  return S_OK;
}

// Works like the sub-feature version but on the main feature's overall maximum deviation and its
// position. The lists are extended only after both reads succeed.
HRESULT BLXESurfaceOffset2Main::GetGraphicalDeviations(int type, std::vector<DRXMathPoint>& points,
                                                       BLXListOfParm& parameters, int& kind) {
  kind = 0;
  if (type != 0) return E_FAIL;
  DRXMathPoint point;
  DRXCkeParm_var parameter;
  if (FAILED(GetPointAttrib(A::ResMaxDeviationPosition, point, nullptr)) ||
      FAILED(GetParmAttrib(A::ResMaxDeviation, parameter, nullptr, false)))
    return E_FAIL;
  points.push_back(point);
  parameters.push_back(parameter);
  kind = 1;
  return S_OK;
}

// ---- variants and the older modelling

HRESULT BLXESurfaceOffset2GSMMultiSelVariant::GetNumberOfVariants(int& count) {
  count = 2;
  return S_OK;
}

HRESULT BLXESurfaceOffset2GSMMultiSelVariant::GetVariantComponent(int variant, const GUID*& component) {
  // 1 selects the constant feature and 2 the variable one. Anything else, 0 included, sets the
  // component to null, asserts and fails.
  if (variant == 1)
    component = &IID_BLXISurfaceOffset2;
  else if (variant == 2)
    component = &IID_BLXISurfaceOffset2Variable;
  else {
    component = nullptr;
    BLXSoftAssertion(kESurfaceOffset2Source, kAtVariant);
    return E_FAIL;
  }
  return S_OK;
}

// ---- display properties and alias

namespace {
// Names and defaults are parallel arrays matched by position: deviations and normals start on,
// scaled normals and UV start off. A name added here needs its default at the same position in the
// array below.
const char* const kPropertyBools[] = {
    "BLXSurfaceOffset2DisplayDeviationsProperty", "BLXSurfaceOffset2DisplayNormalsProperty",
    "BLXSurfaceOffset2DisplayNormalScaledProperty", "BLXSurfaceOffset2DisplayUVProperty"};
const bool kPropertyBoolDefaults[] = {true, true, false, false};
const char* const kPropertyDoubles[] = {"BLXSurfaceOffset2DisplayNormalsScaleValueProperty"};
// Default for the single scale property above, matched by position in the same way.
const double kPropertyDoubleDefaults[] = {1.0};
}  // namespace

const char* const* BLXESurfaceOffset2MainProperty::bool_property_names_as_array(short, short) const {
  return kPropertyBools;
}
const bool* BLXESurfaceOffset2MainProperty::default_bool_values_as_array(short, short) const {
  return kPropertyBoolDefaults;
}
const char* const* BLXESurfaceOffset2MainProperty::double_property_names_as_array(short, short) const {
  return kPropertyDoubles;
}
const double* BLXESurfaceOffset2MainProperty::default_double_values_as_array(short, short) const {
  return kPropertyDoubleDefaults;
}
// There is no conversion between property versions: a request for one asserts and fails, and the
// vector stays as it was.
HRESULT BLXESurfaceOffset2MainProperty::ConvertToHeadVersion(short, short, std::vector<int>&) {
  BLXSoftAssertion(kESurfaceOffset2Source, kAtPropertyConversion);
  return E_FAIL;
}

// Replaces the type part of the name for elements that sit under a main feature. Features without
// a spec object, with an alias name of their own, or outside a main feature keep the base class
// alias.
DRXUnicodeString BLXESurfaceOffset2Alias::GetAlias() {
  DRXBaseUnknown* feature = GetExtendedObject();
  DRXSpecObject* spec = BLXGetSpecObject(feature);
  if (!spec || HasAliasName() || !BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(feature))
    return BLXAliasAdapter::GetAlias();
  std::string name = spec->GetName();
  const std::size_t dot = name.find('.');
  // Only the text before the first dot is replaced, and the dot and number stay. A name such as
  // "BLXSurfaceOffset2LT.3" becomes the catalog text followed by ".3". A name without a dot, or
  // starting with one, is returned unchanged.
  if (dot != std::string::npos && dot > 0)
    name.replace(
        0, dot,
        DRXMsgCatalog::BuildMessage("BLXCLAFeatureCatalogNLS", "BLXSurfaceOffset2LTOld", nullptr, 0, nullptr).str());
  return DRXUnicodeString(name);
}

// ---- cut and paste

bool BLXESurfaceOffset2CutAndPastableBase::IsElementOfMainFeature(DRXBaseUnknown* element) {
  return BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(element);
}

// The factory is taken from the container of the element, so the main feature is created where the
// element lives. With no spec object there is no factory, and the call fails before creating
// anything.
HRESULT BLXESurfaceOffset2CutAndPastableBase::CreateMainFeature(DRXBaseUnknown* element,
                                                                DRXBaseUnknown_var& mainFeature) {
  DRXSpecObject* spec = BLXGetSpecObject(element);
  BLXIFeatureFactory_var factory(static_cast<DRXBaseUnknown*>(spec ? spec->GetContainer() : nullptr));
  if (!factory) return E_FAIL;
  return factory->CreateFeature(IID_BLXISurfaceOffset2Main, mainFeature);
}

// Index 0 to 2 runs over the components that travel with an element on cut and paste. This method
// and the two after it must agree on that order. An index outside the range asserts and falls back
// to the answer for 0.
const GUID* BLXESurfaceOffset2CutAndPastableBase::GetCarriedComponentId(int index) {
  switch (index) {
    case 0:
      return &IID_BLXISurfaceOffset2Shared;
    case 1:
      return &IID_BLXIApproximation;
    case 2:
      return &IID_BLXICellRestructuring;
    default:
      BLXSoftAssertion(kESurfaceOffset2Source, kAtCarriedComponentId);
      return &IID_BLXISurfaceOffset2Shared;
  }
}

// The codes do not follow the index: 0, 1 and 2 give 1, 3 and 2. Approximation, for example, is
// index 1 here but has code 3.
int BLXESurfaceOffset2CutAndPastableBase::GetCarriedComponentCode(int index) {
  switch (index) {
    case 0:
      return 1;
    case 1:
      return 3;
    case 2:
      return 2;
    default:
      BLXSoftAssertion(kESurfaceOffset2Source, kAtCarriedComponentCode);
      return 1;
  }
}

// The flag is 0 for every index; the range check only reports a bad one and does not change the
// result.
int BLXESurfaceOffset2CutAndPastableBase::GetCarriedComponentFlag(int index) {
  if (index < 0 || index > 2) BLXSoftAssertion(kESurfaceOffset2Source, kAtCarriedComponentFlag);
  return 0;
}

// True when the object's direct parent is a main surface-offset feature, whatever the object's own
// type. A null parent gives false. Alias, cut and paste and the multi-selection test all rest on
// this one answer.
bool BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(DRXBaseUnknown* object) {
  DRXSpecObject* spec = BLXGetSpecObject(object);
  DRXSpecObject* parent = spec ? spec->GetParent() : nullptr;
  return parent && Answers(parent, IID_BLXISurfaceOffset2Main);
}

namespace {
// Each switch caches the variable on its own first call.
bool SurfaceOffsetVariableSet() {
  // Only the presence of the variable counts; its value is not looked at.
  return DRXGetEnv("WKTR19HF10SurfaceOffset") != nullptr;
}
}  // namespace

bool BLXCLAShpSurfaceOffset2IsGSMMultiSelSupported(DRXBaseUnknown* object) {
  // Initialized once per process, so changing the environment after the first call has no effect
  // on this test.
  static const bool set = SurfaceOffsetVariableSet();
  // Multi-selection needs both conditions: the variable is set and the object is not an element of
  // a main feature. The object is tested on every call, while the variable's state is fixed.
  return !BLXCLAShpSurfaceOffset2HasNotMultiSelModelization(object) && set;
}

// Depends on the environment alone, with no object involved, so the answer is the same for the
// whole process.
bool BLXCLAShpSurfaceOffset2MainIsConversionSupported() {
  static const bool set = SurfaceOffsetVariableSet();
  return set;
}

// ---- registration

namespace {
// Gives a sub-feature type its full set of extensions, so the constant and variable types answer
// the same interfaces and differ only in the classes behind them. An extension added here reaches
// both. The caller must pass the identifier that belongs to Key, and must keep build before
// configuration: both have the same type, so the compiler would accept them swapped.
template <class Feature, class Key, class CutAndPastable>
void RegisterSubFeature(const char* lateType, const IID& ownKey, DRXCreator build, DRXCreator configuration) {
  BLXRegisterFeatureExtension(lateType, IID_DRXIStProtectedCutAndPastable, BLXCreateExtension<CutAndPastable>);
  BLXRegisterFeatureExtension(lateType, IID_BLXIAttributeAccess, BLXCreateExtension<Feature>);
  BLXRegisterFeatureExtension(lateType, ownKey, BLXCreateExtension<BLXComponentKeyView<Key>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXISurfaceOffset2Shared,
                              BLXCreateExtension<BLXComponentKeyView<BLXISurfaceOffset2Shared>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXIResultDescription,
                              BLXCreateExtension<BLXTieResultDescription<Feature>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXISubFeature, BLXCreateExtension<BLXComponentKeyView<BLXISubFeature>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXISpecObjectVisibility,
                              BLXCreateExtension<BLXTieSpecObjectVisibility<Feature>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXIApproximation,
                              BLXCreateExtension<BLXComponentKeyView<BLXIApproximation>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXICellRestructuring,
                              BLXCreateExtension<BLXComponentKeyView<BLXICellRestructuring>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXIDeviation, BLXCreateExtension<BLXTieDeviation<Feature>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXIFeatureDataPropagation,
                              BLXCreateExtension<BLXTieFeatureDataPropagation<Feature>>);
  BLXRegisterFeatureExtension(lateType, IID_DRXICCPable, BLXCreateExtension<BLXTieCCPable<Feature>>);
  BLXRegisterFeatureExtension(lateType, IID_DRXIBuild, build);
  BLXRegisterFeatureExtension(lateType, IID_BLXIConfigurationInfo, configuration);
  BLXRegisterFeatureExtension(lateType, IID_BLXIGSMMultiSelVariant,
                              BLXCreateExtension<BLXESurfaceOffset2GSMMultiSelVariant>);
  BLXRegisterFeatureExtension(lateType, IID_DRXIAlias, BLXCreateExtension<BLXESurfaceOffset2Alias>);
  BLXRegisterFeatureExtension(lateType, IID_BLXIPropertyAccess, BLXCreateExtension<BLXESurfaceOffset2MainProperty>);
  BLXRegisterFeatureExtension(lateType, IID_BLXIGSMMultiSelAccessConfiguration,
                              BLXCreateExtension<BLXTieGSMMultiSelAccessConfiguration<Feature>>);
  BLXRegisterFeatureExtension(lateType, IID_DRXIGSMMultiSelAccess,
                              BLXCreateExtension<BLXTieGSMMultiSelAccess<Feature>>);
  BLXRegisterFeatureExtension(lateType, IID_BLXISelection, BLXCreateExtension<BLXFeatureSelection>);
  BLXRegisterFeatureLateType(lateType, ownKey);
  // Passes the function itself, not its result, so the environment variable is read when the test
  // is first called and not during registration.
  BLXRegisterGSMMultiSelTest(lateType, BLXCLAShpSurfaceOffset2IsGSMMultiSelSupported);
}

// Registers the two sub-feature types through the template and the main type by hand, because its
// set differs. The main type has no cut and paste, visibility, alias, variant or multi-selection
// access entries, but adds the conversion to the new feature.
bool RegisterAll() {
  RegisterSubFeature<BLXESurfaceOffset2, BLXISurfaceOffset2, BLXESurfaceOffset2CutAndPastable>(
      kConstantType, IID_BLXISurfaceOffset2, BLXCreateExtension<BLXESurfaceOffset2Build>,
      BLXCreateExtension<BLXTieConfigurationInfo<BLXESurfaceOffset2Build>>);
  RegisterSubFeature<BLXESurfaceOffset2Variable, BLXISurfaceOffset2Variable, BLXESurfaceOffset2VariableCutAndPastable>(
      kVariableType, IID_BLXISurfaceOffset2Variable, BLXCreateExtension<BLXESurfaceOffset2VariableBuild>,
      BLXCreateExtension<BLXTieConfigurationInfo<BLXESurfaceOffset2VariableBuild>>);
  using Main = BLXESurfaceOffset2Main;
  BLXRegisterFeatureExtension(kMainType, IID_BLXIAttributeAccess, BLXCreateExtension<Main>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXISurfaceOffset2Main,
                              BLXCreateExtension<BLXComponentKeyView<BLXISurfaceOffset2Main>>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXISurfaceOffset2Shared,
                              BLXCreateExtension<BLXComponentKeyView<BLXISurfaceOffset2Shared>>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXIResultDescription, BLXCreateExtension<BLXTieResultDescription<Main>>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXICellRestructuring,
                              BLXCreateExtension<BLXComponentKeyView<BLXICellRestructuring>>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXIApproximation,
                              BLXCreateExtension<BLXComponentKeyView<BLXIApproximation>>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXIFeatureDataPropagation,
                              BLXCreateExtension<BLXTieFeatureDataPropagation<Main>>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXIDeviation, BLXCreateExtension<BLXTieDeviation<Main>>);
  BLXRegisterFeatureExtension(kMainType, IID_DRXIBuild, BLXCreateExtension<BLXESurfaceOffset2MainBuild>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXIConfigurationInfo,
                              BLXCreateExtension<BLXTieConfigurationInfo<BLXESurfaceOffset2MainBuild>>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXIPropertyAccess, BLXCreateExtension<BLXESurfaceOffset2MainProperty>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXISelection, BLXCreateExtension<BLXFeatureSelection>);
  BLXRegisterFeatureExtension(kMainType, IID_BLXIConvertToNewFeature,
                              BLXCreateExtension<BLXESurfaceOffset2MainConvertToNewFeature>);
  BLXRegisterFeatureLateType(kMainType, IID_BLXISurfaceOffset2Main);
  // The constant result exists only so that the call can initialize a variable.
  return true;
}

// Initializing this variable runs the registration when the library is loaded, with no explicit
// call. Within one unit, initialization follows the order of definition, so the identifiers
// defined at the top of the file are ready before this line uses them.
const bool g_registered = RegisterAll();
}  // namespace
