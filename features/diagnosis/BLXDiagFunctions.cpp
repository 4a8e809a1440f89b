// The diagnosis-function factory and the head-impact diagnosis function: its
// attribute components, display properties, build and registration.
#include "BLXDiagFunctions.h"

#include <set>

#include "BLXApproximationAttributeDefinition.h"
#include "BLXErrors.h"
#include "BLXFeatureBuildBase.h"
#include "BLXFeatureModelFrame.h"
#include "BLXGSMMultiSelAccessBase.h"
#include "BLXGeoUtils.h"
#include "BLXIDiagHeadImpactOperator.h"
#include "DRXDictionary.h"
#include "DRXError.h"
#include "KorBrFace.h"
#include "KorCgSurface.h"

// The header expands the same .def list with DRX_GUID_DECLARE; this pass uses DRX_GUID_DEFINE, so
// an identifier added to the list is declared there and defined here without a further edit.
#define DRX_GUID(name, text) BLX_DIAGNOSIS_API DRX_GUID_DEFINE(name, text)
#include "BLXDiagnosisIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE(BLXIDiagFunction, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIDiagHeadImpact, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(BLXIDiagFunctionFactory, DRXBaseUnknown)

namespace {

namespace H = BLXDiagHeadImpactAttributes;
// Used both as the component name of the head-impact definition and as the type under which all
// its extensions are registered, so the two can't drift apart.
constexpr const char* kDiagHeadImpactLateType = "BLXDiagHeadImpactLT";

// The kinds the factory makes.
std::set<GUID>& DiagKinds() {
  // Built on first use, so a registration that runs while the library's globals are still being
  // initialised finds a constructed set. It is never deleted, so it also stays usable while other
  // globals are destroyed.
  static auto* kinds = new std::set<GUID>;
  return *kinds;
}

// ---- main component

const int kDiagObjectTypes[] = {5, 3};
// The number after the name is the selection set: 1 here, 2 for the individual objects. Set 0
// belongs to the "Objects" list of the head-impact component.
const BLXSpecObjectListAttributeDefData kDiagSeparate("SeparateObjects", 1, kDiagObjectTypes, 2, nullptr, 0, -1,
                                                      nullptr, 0, nullptr, 0, nullptr);
const BLXSpecObjectListAttributeDefData kDiagIndividual("IndividualObjects", 2, kDiagObjectTypes, 2, nullptr, 0, -1,
                                                        nullptr, 0, nullptr, 0, nullptr);
// The position in each of these arrays is the attribute index that callers pass, so the order must
// agree with the constants in BLXDiagHeadImpactAttributes.
const BLXAttributeDefData* const kDiagMainLists[] = {&kDiagSeparate, &kDiagIndividual};

const BLXBoolAttributeDefData kDiagLengthEnabled("LengthEnabled", 1, false, nullptr, 0, -1, nullptr);
const BLXBoolAttributeDefData kDiagSeparateEnabled("SeparateEnabled", 1, false, nullptr, 0, -1, nullptr);
const BLXBoolAttributeDefData kDiagIndividualEnabled("IndividualEnabled", 1, false, nullptr, 0, -1, nullptr);
// ReadInputs fetches these by the plain numbers 0 to 2 and SetInputs relies on the same order, so
// a reordering has to be made in all three places.
const BLXAttributeDefData* const kDiagBools[] = {&kDiagLengthEnabled, &kDiagSeparateEnabled, &kDiagIndividualEnabled};

const BLXParmAttributeDefData kDiagSeparateDistances("SeparateDistances", 1, BLX_ParmLength, 0.0, true, false);
const BLXParmAttributeDefData kDiagIndividualDistances("IndividualDistances", 1, BLX_ParmLength, 0.0, true, false);
// Parallel to the object lists: distance list 0 goes with SeparateObjects, distance list 1 with
// IndividualObjects.
const BLXAttributeDefData* const kDiagParmLists[] = {&kDiagSeparateDistances, &kDiagIndividualDistances};

const BLXIntAttributeDefData kDiagVertexCounts("MeshVertexCounts", 0, 0, nullptr, -1, nullptr);
const BLXIntAttributeDefData kDiagShellFlags("InvertShellFlags", 1, 0, nullptr, -1, nullptr);
const BLXIntAttributeDefData kDiagSeparateFlags("SeparateOrientation", 1, 0, nullptr, -1, nullptr);
const BLXIntAttributeDefData kDiagIndividualFlags("IndividualOrientation", 1, 0, nullptr, -1, nullptr);
// Index 0 is filled by the build; indices 1 to 3 are read by it.
const BLXAttributeDefData* const kDiagIntLists[] = {&kDiagVertexCounts, &kDiagShellFlags, &kDiagSeparateFlags,
                                                    &kDiagIndividualFlags};

const BLXDoubleAttributeDefData kDiagVertexValues("VertexValues", 0, 0.0);
const BLXAttributeDefData* const kDiagDoubleLists[] = {&kDiagVertexValues};

// Describes the main component to the attribute framework. Each count is a literal that must equal
// the length of the array returned beside it, so a new attribute needs its data, its array entry
// and its count changed together. Both arguments are ignored, so the answers are the same for
// every call.
class DiagFunctionDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return "BLXDiagFunction"; }
  int n_bool_attributes(short, short) const override { return 3; }
  const BLXAttributeDefData* const* bool_attribute_data_as_array(short, short) const override { return kDiagBools; }
  int n_listofspecobj_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* listofspecobj_attribute_data_as_array(short, short) const override {
    return kDiagMainLists;
  }
  int n_listofparm_attributes(short, short) const override { return 2; }
  const BLXAttributeDefData* const* listofparm_attribute_data_as_array(short, short) const override {
    return kDiagParmLists;
  }
  int n_listofint_attributes(short, short) const override { return 4; }
  const BLXAttributeDefData* const* listofint_attribute_data_as_array(short, short) const override {
    return kDiagIntLists;
  }
  int n_listofdouble_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* listofdouble_attribute_data_as_array(short, short) const override {
    return kDiagDoubleLists;
  }
  // Covers sets 0 to 2, although the lists of this component use only 1 and 2.
  int GetNComponentSelectionSets() const override { return 3; }
};

// ---- head-impact component

const BLXSpecObjectListAttributeDefData kDiagObjects("Objects", 0, kDiagObjectTypes, 2, nullptr, 0, -1, nullptr, 0,
                                                     nullptr, 0, nullptr);
const BLXAttributeDefData* const kDiagHeadImpactLists[] = {&kDiagObjects};

const BLXParmAttributeDefData kDiagLength("Length", 1, BLX_ParmLength, 10.0, true, false);
const BLXParmAttributeDefData kDiagTolerance("Tolerance", 1, BLX_ParmLength, 0.1, true, false);
const BLXParmAttributeDefData kDiagRadius("Radius", 1, BLX_ParmLength, 80.0, true, false);
const BLXParmAttributeDefData kDiagCurvatureRadius("CurvatureRadius", 1, BLX_ParmLength, 10.0, true, false);
// ReadInputs copies these in the same order into values_, so Length ends up in values_[0] and
// CurvatureRadius in values_[3].
const BLXAttributeDefData* const kDiagParms[] = {&kDiagLength, &kDiagTolerance, &kDiagRadius, &kDiagCurvatureRadius};

class DiagHeadImpactDefinition : public BLXFeatureAttributeDefinitionAdapter {
 public:
  const char* GetComponentName() const override { return kDiagHeadImpactLateType; }
  int n_listofspecobj_attributes(short, short) const override { return 1; }
  const BLXAttributeDefData* const* listofspecobj_attribute_data_as_array(short, short) const override {
    return kDiagHeadImpactLists;
  }
  int n_parm_attributes(short, short) const override { return 4; }
  const BLXAttributeDefData* const* parm_attribute_data_as_array(short, short) const override { return kDiagParms; }
  int GetNComponentSelectionSets() const override { return 1; }
};

class DiagHeadImpactFunction : public BLXFeatureAttributeBase {
 public:
  using BLXFeatureAttributeBase::BLXFeatureAttributeBase;
  // Builds a fresh array with fresh definitions on each call and keeps no pointer to them. The
  // count must match the number of slots filled below.
  HRESULT GetComponents(int& count, BLXFeatureAttributeDefinitionComponent**& components) override {
    // The approximation and cell-restructuring components every operator build reads.
    count = 4;
    components = new BLXFeatureAttributeDefinitionComponent*[4];
    components[0] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXIDiagFunction, new DiagFunctionDefinition(), 0);
    components[1] =
        new BLXFeatureAttributeDefinitionComponent(&IID_BLXIDiagHeadImpact, new DiagHeadImpactDefinition(), 0);
    components[2] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXIApproximation,
                                                               new BLXApproximationAttributeDefinition(), 0);
    components[3] = new BLXFeatureAttributeDefinitionComponent(&IID_BLXICellRestructuring,
                                                               new BLXCellRestructuringAttributeDefinition(), 0);
    return S_OK;
  }
  HRESULT GetMajorComponentId(const GUID*& component) override {
    // Makes this the component that a null identifier addresses, which is why the build passes
    // nullptr when it reads the switches and the separate and individual lists.
    component = &IID_BLXIDiagFunction;
    return S_OK;
  }
};

// ---- properties

const char* const kDiagBoolPropertyNames[] = {"SharpBend", "Edge"};
// Parallel to the names above: entry i is the starting value of property i.
const bool kDiagBoolPropertyDefaults[] = {false, false};
const char* const kDiagLongPropertyNames[] = {"IgnoredFaces"};
const int kDiagLongPropertyDefaults[] = {0};

// Supplies names and defaults for the display properties. As with the attribute definitions,
// counts and array lengths must be changed together. WriteOutputs stores the build's ignored-face
// count in the integer property.
class DiagHeadImpactProperty : public BLXFeaturePropertyBase {
 public:
  using BLXFeaturePropertyBase::BLXFeaturePropertyBase;
  int n_bool_properties(short, short) const override { return 2; }
  const char* const* bool_property_names_as_array(short, short) const override { return kDiagBoolPropertyNames; }
  const bool* default_bool_values_as_array(short, short) const override { return kDiagBoolPropertyDefaults; }
  int n_long_properties(short, short) const override { return 1; }
  const char* const* long_property_names_as_array(short, short) const override { return kDiagLongPropertyNames; }
  const int* default_long_values_as_array(short, short) const override { return kDiagLongPropertyDefaults; }
};

// ---- build

// Bodies of a spec-object list, in order; false when one has none.
bool DiagBodies(BLXBuildInputBodies& inputs, const BLXListOfSpecObj& objects, DRXListValBLXBody_var& bodies) {
  // An empty list succeeds and leaves bodies empty. On failure the bodies appended so far stay in
  // the output, so the caller has to go by the return value. Keeping the order matters because
  // distances and flags are matched to bodies by position.
  for (const DRXBaseUnknown_var& object : objects) {
    BLXBody_var body = inputs.Make(object.get());
    if (!body) return false;
    bodies.Append(body);
  }
  return true;
}

DRXRawColldouble DiagDoubles(const BLXListOfDouble& values) {
  DRXRawColldouble out;
  for (double v : values) out.Append(v);
  return out;
}

// Orientation flags as the operator takes them: 1 reversed, 0 not.
DRXRawCollint DiagFlags(const BLXListOfInt& values, bool anyNonZero) {
  DRXRawCollint out;
  // With anyNonZero, {0, -1, 5} becomes {0, 1, 1}; without it the values pass unchanged, which the
  // shell flags need because -1 has its own meaning there.
  for (int v : values) out.Append(anyNonZero ? (v != 0 ? 1 : 0) : v);
  return out;
}

// Carries one build's data through the operator: ReadInputs fills the members from the feature,
// SetInputs hands them to the operator, and WriteOutputs copies the computed values back to the
// feature. SetInputs depends on the members, so ReadInputs must have succeeded first.
class DiagHeadImpactSteps : public BLXOperatorBuildSteps {
 public:
  explicit DiagHeadImpactSteps(BLXBuildInputBodies& inputs) : inputs_(inputs) {}

  HRESULT ReadInputs(BLXIAttributeAccess* f, DRXGeoFactory_var&) override {
    // The first failing read stops all later ones through the status checks, and that status is
    // what the method returns.
    BLXListOfSpecObj objects, separate, individual;
    HRESULT status =
        f->GetListOfSpecObjAttrib(H::Objects, objects, &IID_BLXIDiagHeadImpact, BLXIAttributeAccess::BLX_Elements);
    // With any other number of objects, object_ stays null and the status remains a success;
    // ComputeResult turns that case away before the steps are run.
    if (SUCCEEDED(status) && objects.size() == 1) {
      object_ = inputs_.Make(objects.front().get());
      DRXMathPoint foot;
      DRXMathVector normal;
      // Only the point is kept; the normal is dropped. An object without a usable foot point
      // leaves footPoints_ empty and doesn't fail the read.
      if (BLXDiagShellFootPoint(objects.front().get(), foot, normal)) footPoints_.Append(foot);
    }
    // The loop index is the attribute index: 0 length, 1 separate, 2 individual. The null
    // component selects the main component.
    for (int i = 0; i < 3 && SUCCEEDED(status); ++i) status = f->GetBoolAttrib(i, switches_[i], nullptr);
    // Fixes the order of values_ that SetInputs unpacks: length, tolerance, radius, curvature
    // radius.
    const int parms[] = {H::Length, H::Tolerance, H::Radius, H::CurvatureRadius};
    for (int i = 0; i < 4 && SUCCEEDED(status); ++i)
      status = f->GetParmAttrib(parms[i], values_[i], &IID_BLXIDiagHeadImpact);
    BLXListOfDouble separateDistances, individualDistances;
    BLXListOfInt separateFlags, individualFlags, shellFlags;
    if (SUCCEEDED(status))
      status = f->GetListOfSpecObjAttrib(H::SeparateObjects, separate, nullptr, BLXIAttributeAccess::BLX_Elements);
    if (SUCCEEDED(status))
      status = f->GetListOfSpecObjAttrib(H::IndividualObjects, individual, nullptr, BLXIAttributeAccess::BLX_Elements);
    if (SUCCEEDED(status)) status = f->GetListOfParmAttrib(H::SeparateDistances, separateDistances, nullptr);
    if (SUCCEEDED(status)) status = f->GetListOfParmAttrib(H::IndividualDistances, individualDistances, nullptr);
    if (SUCCEEDED(status)) status = f->GetListOfIntAttrib(H::SeparateOrientation, separateFlags, nullptr);
    if (SUCCEEDED(status)) status = f->GetListOfIntAttrib(H::IndividualOrientation, individualFlags, nullptr);
    if (SUCCEEDED(status)) status = f->GetListOfIntAttrib(H::InvertShellFlags, shellFlags, nullptr);
    // A single object without a body in either list fails the whole read, since leaving it out
    // would shift later bodies against their distances and flags.
    if (SUCCEEDED(status) &&
        (!DiagBodies(inputs_, separate, separate_) || !DiagBodies(inputs_, individual, individual_)))
      status = E_FAIL;
    // The conversions run even after a failure, on lists that may be empty, so the members mean
    // something only when the returned status is a success.
    separateDistances_ = DiagDoubles(separateDistances);
    individualDistances_ = DiagDoubles(individualDistances);
    separateFlags_ = DiagFlags(separateFlags, true);
    individualFlags_ = DiagFlags(individualFlags, true);
    // Passed through unchanged so that -1 reaches the operator; the two orientation lists above
    // are reduced to 0 and 1.
    shellFlags_ = DiagFlags(shellFlags, false);
    return status;
  }

  void SetInputs(DRXBaseUnknown* operation) override {
    BLXIDiagHeadImpactOperator_var op(operation);
    op->SetObject(object_);
    op->SetSeparateObjects(separate_);
    op->SetIndividualObjects(individual_);
    // The indices here repeat the read order of ReadInputs; nothing but that order ties a number
    // to its meaning.
    op->SetLengthEnabled(switches_[0]);
    op->SetSeparateParamEnabled(switches_[1]);
    op->SetIndividualParamEnabled(switches_[2]);
    op->SetLength(values_[0]);
    op->SetTolerance(values_[1]);
    op->SetRadius(values_[2]);
    op->SetCurvatureRadius(values_[3]);
    op->SetSeparateParams(separateDistances_);
    op->SetIndividualParams(individualDistances_);
    op->SetInvertSeparateNormalFlags(separateFlags_);
    op->SetInvertIndividualNormalFlags(individualFlags_);
    op->SetInvertNormalFlags(shellFlags_);
    // Goes together with the shell flags set just before: the foot point tells which shell a flag
    // applies to.
    op->SetShellNormalFootPoints(footPoints_);
  }

  HRESULT WriteOutputs(BLXIAttributeAccess* f, DRXBaseUnknown* operation) override {
    BLXIDiagHeadImpactOperator_var op(operation);
    BLXListOfDouble values;
    const DRXRawColldouble& computed = op->GetVertexCurvatures();
    // The operator's collections count from 1 and include Size(), while the feature's lists start
    // at 0, so computed[1] becomes values[0].
    for (int i = 1; i <= computed.Size(); ++i) values.push_back(computed[i]);
    BLXListOfInt counts;
    const DRXRawCollint& perMesh = op->GetVertexCurvaturesPerMesh();
    for (int i = 1; i <= perMesh.Size(); ++i) counts.push_back(perMesh[i]);
    HRESULT hr = f->SetListOfDoubleAttrib(H::VertexValues, values, nullptr);
    if (SUCCEEDED(hr)) hr = f->SetListOfIntAttrib(H::MeshVertexCounts, counts, nullptr);
    // Properties are reached through a separate interface of the same feature. If it is missing
    // the result is E_FAIL, though both lists have already been written by then.
    BLXIPropertyAccess_var properties(f);
    if (SUCCEEDED(hr))
      hr = properties ? properties->SetDRXLONG32Property(H::IgnoredFaces, op->GetNumberOfIgnoredFaces()) : E_FAIL;
    return hr;
  }

  bool HasObject() const { return object_ != nullptr; }

 private:
  // Held by reference, so the input bodies must outlive the steps.
  BLXBuildInputBodies& inputs_;
  BLXBody_var object_;
  DRXListValBLXBody_var separate_, individual_;
  unsigned char switches_[3] = {0, 0, 0};
  double values_[4] = {0.0, 0.0, 0.0, 0.0};
  DRXRawColldouble separateDistances_, individualDistances_;
  DRXRawCollint separateFlags_, individualFlags_, shellFlags_;
  DRXListValDRXMathPoint footPoints_;
};

// Connects the feature to the operator build: ListBuildInputs names the objects the result depends
// on, and ComputeResult checks the input and runs the steps.
class DiagHeadImpactBuild : public BLXFeatureBuildBase {
 public:
  using BLXFeatureBuildBase::BLXFeatureBuildBase;
  GUID GetAlgorithmId() override { return DRXGuidFromText("3A6E0D91-5C2B-4F87-B4E3-71D9C2A58F06"); }
  DRXError* ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory, DRXTopData* topData, BLXBody_var& result,
                          void**) override {
    BLXIAttributeAccess_var access(feature);
    if (!access) return new BLXInternalError(8, -1);
    // Checked before any body is made or operator run. A failed read and a count other than one
    // give the same input error.
    BLXListOfSpecObj objects;
    if (FAILED(access->GetListOfSpecObjAttrib(H::Objects, objects, &IID_BLXIDiagHeadImpact,
                                              BLXIAttributeAccess::BLX_Elements)) ||
        objects.size() != 1)
      return new BLXInputError(2, -1);
    DRXGeoFactory_var factory = dynamic_cast<DRXGeoFactory*>(geoFactory);
    // Declared before steps, which keeps a reference to it, and so destroyed after it.
    BLXBuildInputBodies inputs(factory);
    DiagHeadImpactSteps steps(inputs);
    return BLXRunOperatorBuild(feature, geoFactory, topData, IID_BLXIDiagHeadImpactOperator, result, steps);
  }
  HRESULT ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) override {
    BLXIAttributeAccess_var access(feature);
    if (!access) return S_OK;
    BLXListOfSpecObj objects;
    // Asks for BLX_Objects, where the compute path asks for BLX_Elements, because the entries are
    // turned into spec objects below.
    access->GetListOfSpecObjAttrib(H::Objects, objects, &IID_BLXIDiagHeadImpact, BLXIAttributeAccess::BLX_Objects);
    // Indices 0 and 1 are SeparateObjects and IndividualObjects of the main component. The enable
    // switches aren't consulted, so objects of a switched-off list are listed too.
    for (int list = 0; list < 2; ++list) {
      BLXListOfSpecObj more;
      access->GetListOfSpecObjAttrib(list, more, nullptr, BLXIAttributeAccess::BLX_Objects);
      objects.insert(objects.end(), more.begin(), more.end());
    }
    for (const DRXBaseUnknown_var& object : objects)
      if (DRXSpecObject* spec = BLXGetSpecObject(object)) inputs.push_back(spec);
    return S_OK;
  }
};

// ---- factory

class DiagFunctionFactory : public DRXExtension<BLXIDiagFunctionFactory> {
 public:
  using DRXExtension<BLXIDiagFunctionFactory>::DRXExtension;
  DRXBaseUnknown_var CreateDiagFunction(const IID& kind, DRXBaseUnknown* reserved1,
                                        DRXBaseUnknown* reserved2) override {
    BLXIFeatureFactory_var features(GetExtendedObject());
    DRXBaseUnknown_var made;
    // The tests run from left to right, so CreateFeature is reached only with null reserved
    // arguments, a feature factory and a registered kind; a refused request creates nothing.
    if (reserved1 || reserved2 || !features || !DiagKinds().count(kind) || FAILED(features->CreateFeature(kind, made)))
      return DRXBaseUnknown_var();
    return made;
  }
};

DRXBaseUnknown* CreateDiagFunctionFactory(DRXBaseUnknown* extended) {
  return DRXNew<DiagFunctionFactory>(extended);
}
// Ties the factory to the feature container type, whose object CreateDiagFunction then reaches
// through GetExtendedObject.
DRXFillDictionaryText("DRXFeatureContainer", BLXIDiagFunctionFactory, CreateDiagFunctionFactory)

}  // namespace

// Both outputs are written only after the last test has passed, so a false return leaves the
// caller's values untouched.
bool BLXDiagShellFootPoint(DRXBaseUnknown* object, DRXMathPoint& point, DRXMathVector& normal) {
  const KorBrFace* face = BLXGeoUtils::GetFace(object);
  const KorCgSurface* surface = face ? face->geometry() : nullptr;
  if (!surface) return false;
  // A range of u from 0 to 4 and v from -1 to 1 gives (2, 0). The range is the surface's, and the
  // point isn't tested against the boundary of the face.
  const KorUVPar mid(0.5 * (surface->uv_min().u() + surface->uv_max().u()),
                     0.5 * (surface->uv_min().v() + surface->uv_max().v()));
  Kor3dVector n;
  if (!surface->normal(mid, n)) return false;
  // A face against its surface's orientation turns the normal.
  if (face->reversed_to_shell_normal()) n = -n;
  const Kor3dPoint p = surface->position(mid);
  point = DRXMathPoint(p.x(), p.y(), p.z());
  normal = DRXMathVector(n.x(), n.y(), n.z());
  return true;
}

bool BLXRegisterDiagHeadImpact() {
  // The initialiser runs once, on the first call, and later calls return the stored result. A
  // failed registration is therefore remembered, not tried again.
  static const bool registered = [] {
    const char* t = kDiagHeadImpactLateType;
    BLXRegisterFeatureExtension(t, IID_BLXIAttributeAccess, BLXCreateExtension<DiagHeadImpactFunction>);
    // The component interfaces registered with BLXComponentKeyView serve as keys: answering them
    // lets the feature be recognised by component, while the data goes through
    // BLXIAttributeAccess.
    BLXRegisterFeatureExtension(t, IID_BLXIDiagFunction, BLXCreateExtension<BLXComponentKeyView<BLXIDiagFunction>>);
    BLXRegisterFeatureExtension(t, IID_BLXIDiagHeadImpact, BLXCreateExtension<BLXComponentKeyView<BLXIDiagHeadImpact>>);
    BLXRegisterFeatureExtension(t, IID_BLXIApproximation, BLXCreateExtension<BLXComponentKeyView<BLXIApproximation>>);
    BLXRegisterFeatureExtension(t, IID_BLXICellRestructuring,
                                BLXCreateExtension<BLXComponentKeyView<BLXICellRestructuring>>);
    BLXRegisterFeatureExtension(t, IID_BLXISelection, BLXCreateExtension<BLXFeatureSelection>);
    BLXRegisterFeatureExtension(t, IID_DRXIBuild, BLXCreateExtension<DiagHeadImpactBuild>);
    BLXRegisterFeatureExtension(t, IID_BLXIPropertyAccess, BLXCreateExtension<DiagHeadImpactProperty>);
    // Without this entry the factory would refuse the kind, even with the type itself registered.
    DiagKinds().insert(IID_BLXIDiagHeadImpact);
    return BLXRegisterFeatureLateType(t, IID_BLXIDiagHeadImpact);
  }();
  return registered;
}

namespace {
// Its initialisation triggers the registration at library load. It stands after the identifiers
// and definitions of this file, which are initialised in order of appearance.
const bool g_diagHeadImpactRegistered = BLXRegisterDiagHeadImpact();
}  // namespace
