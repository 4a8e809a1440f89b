// The surface-offset builds: constant and variable offsets run the
// surface-offset operator through the build protocol; the main feature
// records the largest deviation of its sub-features.
#include "BLXAssertion.h"
#include "BLXCLAShpMdlSurfaceOffset2.h"
#include "BLXErrors.h"
#include "BLXFeatureModelFrame.h"
#include "BLXGeoUtils.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXOperatorVersionServices.h"
#include "DRXError.h"

namespace {
constexpr const char* kESurfaceOffset2BuildSource = "BLXESurfaceOffset2Build";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtExtraNotEmpty = 96;
constexpr int kAtVariableExtraNotEmpty = 171;
constexpr int kAtCandidates = 302;

namespace A = BLXSurfaceOffset2Attributes;

// Leaves the slot null on return, whatever it held before. A slot that arrives filled is reported
// at the caller's position but not released here, since ownership of the old pointer is unknown to
// this function. A null extra is allowed and ends the call at once.
void ClearExtra(void** extra, int position) {
  if (!extra) return;
  if (*extra) BLXSoftAssertion(kESurfaceOffset2BuildSource, position);
  *extra = nullptr;
}

// The status runs through a chain of calls: after a failed read the following calls do nothing, so
// the caller can append several attributes without testing in between. An empty attribute, or an
// object that yields no spec object, adds nothing and leaves the status successful.
void AppendIfSet(BLXIAttributeAccess* access, int index, const GUID& component, std::vector<DRXSpecObject*>& inputs,
                 HRESULT& status) {
  if (FAILED(status)) return;
  DRXBaseUnknown_var object;
  status = access->GetSpecObjAttrib(index, object, &component, BLXIAttributeAccess::BLX_Elements, nullptr);
  if (SUCCEEDED(status) && object)
    if (DRXSpecObject* spec = BLXGetSpecObject(object)) inputs.push_back(spec);
}

// The input bodies a build made in the part's geometry factory go back to it
// when the build ends.
class InputBodies {
 public:
  // Looks through the registered addresses at the moment of destruction, so a variable that was
  // never filled is skipped and one filled after Keep is still found.
  ~InputBodies() {
    for (BLXBody_var* body : bodies_)
      if (*body) DestroyBLXBody(factory_, *body);
  }
  // Takes the address of the body variable, not the body, so a variable can be registered before
  // it is filled. The variable must therefore outlive this object and must not move.
  void Keep(DRXGeoFactory_var& factory, BLXBody_var* body) {
    factory_ = factory;
    bodies_.push_back(body);
  }

 private:
  // Holds the factory of the latest Keep call, and the destructor uses it for every body. One
  // InputBodies object can thus serve one factory only.
  DRXGeoFactory_var factory_;
  std::vector<BLXBody_var*> bodies_;
};

// Constant offset.
class ConstantSteps : public BLXOperatorBuildSteps {
 public:
  // The surface is registered before the first read, so a body obtained here goes back to the
  // factory even when a later read fails. Each read runs only if the previous one succeeded, and
  // the first failure is the one returned.
  HRESULT ReadInputs(BLXIAttributeAccess* f, DRXGeoFactory_var& factory) override {
    inputs_.Keep(factory, &surface_);
    DRXBaseUnknown_var object;
    HRESULT status =
        f->GetSpecObjAttrib(A::Surface, object, &IID_BLXISurfaceOffset2, BLXIAttributeAccess::BLX_Objects, nullptr);
    if (SUCCEEDED(status)) surface_ = BLXFeatureBuildBase::GetBodyFromSpecObj(object, factory);
    int type = 1;
    if (SUCCEEDED(status)) status = f->GetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared);
    // Any value other than 1 counts as 2, so a stored 7 gives 2. The variable steps fall back the
    // other way: there 7 gives 1.
    if (SUCCEEDED(status)) type_ = type == 1 ? 1 : 2;
    if (SUCCEEDED(status))
      status = f->GetParmAttrib(A::OffsetDistanceConstant, distance_, &IID_BLXISurfaceOffset2Shared);
    // The distance belongs to the shared component, but the invert flag belongs to the constant
    // component, hence the different interface id.
    if (SUCCEEDED(status)) status = f->GetBoolAttrib(A::OffsetInvertFlagConstant, invert_, &IID_BLXISurfaceOffset2);
    return status;
  }
  // The cast is unchecked; it holds because ComputeResult names IID_BLXISurfaceOffset2Operator
  // when it starts the run.
  void SetInputs(DRXBaseUnknown* operation) override {
    auto* o = static_cast<BLXISurfaceOffset2Operator*>(operation);
    o->SetSurface(surface_);
    o->SetOffsetType(static_cast<BLXISurfaceOffset2Operator::OffsetType>(type_));
    o->SetOffsetDistanceConstant(distance_);
    o->SetOffsetInvertFlagConstant(invert_);
  }
  // The position is written only after the value was accepted, and a failure of either write is
  // returned.
  HRESULT WriteOutputs(BLXIAttributeAccess* f, DRXBaseUnknown* operation) override {
    auto* o = static_cast<BLXISurfaceOffset2Operator*>(operation);
    HRESULT hr = f->SetParmLengthAttrib(A::DeviationValue, o->GetDeviationValue(), nullptr);
    if (SUCCEEDED(hr)) hr = f->SetPointAttrib(A::DeviationPosition, o->GetDeviationPosition(), nullptr);
    return hr;
  }

 private:
  BLXBody_var surface_;
  int type_ = 1;
  double distance_ = 0.0;
  unsigned char invert_ = 0;
  // C++ destroys members in reverse order of declaration, and this one holds the address of
  // surface_. Declared above surface_, it would read a variable that is already destroyed.
  InputBodies inputs_;  // last: goes first
};

// Variable offset.
class VariableSteps : public BLXOperatorBuildSteps {
 public:
  HRESULT ReadInputs(BLXIAttributeAccess* f, DRXGeoFactory_var& factory) override {
    const GUID& own = IID_BLXISurfaceOffset2Variable;
    // The place in this table is the attribute index: 0 surface, 1 U direction, 2 V direction. It
    // has to match the order of kVariableSpecObjs in the attribute definitions.
    BLXBody_var* bodies[] = {&surface_, &u_, &v_};
    for (BLXBody_var* body : bodies) inputs_.Keep(factory, body);
    HRESULT status = S_OK;
    for (int i = 0; i < 3; ++i) {
      DRXBaseUnknown_var object;
      const HRESULT read = f->GetSpecObjAttrib(i, object, &own, BLXIAttributeAccess::BLX_Objects, nullptr);
      if (SUCCEEDED(read)) *bodies[i] = BLXFeatureBuildBase::GetBodyFromSpecObj(object, factory);
      if (i == 2) status = read;  // the first two reads' statuses are not kept
    }
    int type = 1;
    if (SUCCEEDED(status)) status = f->GetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared);
    if (SUCCEEDED(status)) type_ = type == 2 ? 2 : 1;
    // Indices 0 to 3 are the four distances. The variable component's parameter list has a fifth
    // entry, the deviation, which is an output and so is not read here.
    for (int i = 0; i < 4 && SUCCEEDED(status); ++i) status = f->GetParmAttrib(i, distances_[i], &own);
    for (int i = 0; i < 4 && SUCCEEDED(status); ++i) status = f->GetBoolAttrib(i, inverts_[i], &own);
    if (SUCCEEDED(status))
      status = f->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic_, &IID_BLXISurfaceOffset2Shared);
    return status;
  }
  void SetInputs(DRXBaseUnknown* operation) override {
    auto* o = static_cast<BLXISurfaceOffset2Operator*>(operation);
    o->SetSurface(surface_);
    o->SetBoundaryUDirection(u_);
    o->SetBoundaryVDirection(v_);
    o->SetOffsetType(static_cast<BLXISurfaceOffset2Operator::OffsetType>(type_));
    o->SetOffsetDistanceVariable1(distances_[0]);
    o->SetOffsetDistanceVariable2(distances_[1]);
    o->SetOffsetDistanceVariable3(distances_[2]);
    o->SetOffsetDistanceVariable4(distances_[3]);
    o->SetOffsetInvertFlagVariable1(inverts_[0]);
    o->SetOffsetInvertFlagVariable2(inverts_[1]);
    o->SetOffsetInvertFlagVariable3(inverts_[2]);
    o->SetOffsetInvertFlagVariable4(inverts_[3]);
    o->SetUseBasicSurfaceForVariableOffset(basic_);
  }
  // The deviation value has its own index here because it comes after the four distances in the
  // variable component, while it is the first parameter of the constant one. The position has the
  // same index in both.
  HRESULT WriteOutputs(BLXIAttributeAccess* f, DRXBaseUnknown* operation) override {
    auto* o = static_cast<BLXISurfaceOffset2Operator*>(operation);
    HRESULT hr = f->SetParmLengthAttrib(A::VariableDeviationValue, o->GetDeviationValue(), nullptr);
    if (SUCCEEDED(hr)) hr = f->SetPointAttrib(A::DeviationPosition, o->GetDeviationPosition(), nullptr);
    return hr;
  }

 private:
  BLXBody_var surface_, u_, v_;
  int type_ = 1;
  double distances_[4] = {0.0, 0.0, 0.0, 0.0};
  unsigned char inverts_[4] = {0, 0, 0, 0};
  unsigned char basic_ = 0;
  // The same order rule covers three bodies here: surface_, u_ and v_ must stay declared above
  // this member.
  InputBodies inputs_;  // last: goes first
};
}  // namespace

// ---- configuration info (the same in the three builds)

HRESULT BLXESurfaceOffset2BuildBase::CreateAlgorithmVersion(BLXUtlAlgorithmVersion*& version) {
  // A pointer that is already set is refused, so an existing version object is not overwritten.
  // GetAlgorithmId returns a different id in each of the three builds, which is how this shared
  // code gives each its own version.
  if (version) return E_FAIL;
  version = CreateVersionClassInstance(GetBuildVersion(), GetAlgorithmId());
  return S_OK;
}

HRESULT BLXESurfaceOffset2BuildBase::GetBuildOperatorVersion(const BLXUtlAlgorithmVersion*& version) {
  return BLXOperatorVersionServices::GetOperatorVersion(IID_BLXISurfaceOffset2Operator, version);
}

HRESULT BLXESurfaceOffset2BuildBase::GetBuildOperatorComponentVersions(DRXRawCollPV& versions) {
  return BLXOperatorVersionServices::GetAllOperatorComponentVersions(IID_BLXISurfaceOffset2Operator, versions);
}

// ---- constant

GUID BLXESurfaceOffset2Build::GetAlgorithmId() {
  return DRXGuidFromText("09190302-E108-418B-A61D-BE225B13690E");
}

// The steps object lives on the stack for the whole run, so its input bodies are destroyed only
// after the operator build has returned its result and error.
DRXError* BLXESurfaceOffset2Build::ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory,
                                                 DRXTopData* topData, BLXBody_var& result, void** extra) {
  ClearExtra(extra, kAtExtraNotEmpty);
  ConstantSteps steps;
  return BLXRunOperatorBuild(feature, geoFactory, topData, IID_BLXISurfaceOffset2Operator, result, steps);
}

// Succeeds even when the feature gives no attribute access or the read fails; the input is then
// just absent from the list.
HRESULT BLXESurfaceOffset2Build::ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return S_OK;
  HRESULT status = S_OK;
  AppendIfSet(access, A::Surface, IID_BLXISurfaceOffset2, inputs, status);
  return S_OK;
}

// ---- variable

GUID BLXESurfaceOffset2VariableBuild::GetAlgorithmId() {
  return DRXGuidFromText("C97572A2-E36E-49F9-AC0D-B975DCFF493A");
}

DRXError* BLXESurfaceOffset2VariableBuild::ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory,
                                                         DRXTopData* topData, BLXBody_var& result, void** extra) {
  ClearExtra(extra, kAtVariableExtraNotEmpty);
  VariableSteps steps;
  return BLXRunOperatorBuild(feature, geoFactory, topData, IID_BLXISurfaceOffset2Operator, result, steps);
}

HRESULT BLXESurfaceOffset2VariableBuild::ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return S_OK;
  HRESULT status = S_OK;
  // Walks the surface and the two boundary directions in index order. The status is shared, so a
  // failed read also leaves out the inputs after it.
  for (int i = 0; i < 3; ++i) AppendIfSet(access, i, IID_BLXISurfaceOffset2Variable, inputs, status);
  return S_OK;
}

// ---- main

GUID BLXESurfaceOffset2MainBuild::GetAlgorithmId() {
  return DRXGuidFromText("159E4883-E54B-4D26-8840-65D6B22B59CF");
}

// Adds no inputs and reports success; ComputeResult reads the sub-features and their states
// itself.
HRESULT BLXESurfaceOffset2MainBuild::ListBuildInputs(DRXBaseUnknown*, std::vector<DRXSpecObject*>&) {
  return S_OK;
}

HRESULT BLXSurfaceOffset2MaximumDeviation(BLXIAttributeAccess* main, const BLXListOfSpecObj& subFeatures,
                                          const BLXListOfInt& states, double& maximum, DRXMathPoint& position) {
  // The two lists are parallel, with states[i] belonging to subFeatures[i], so unequal lengths are
  // refused. The output arguments are written only on success; after a failure they keep the
  // caller's values.
  if (!main || subFeatures.size() != states.size()) return E_FAIL;
  int type = 1;
  HRESULT status = main->GetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared);
  std::vector<double> values;
  std::vector<DRXMathPoint> points;
  for (std::size_t i = 0; SUCCEEDED(status) && i < subFeatures.size(); ++i) {
    if (states[i] == 2) continue;
    double value = 0.0;
    DRXMathPoint point(0.0, 0.0, 0.0);
    BLXIAttributeAccess_var sub(subFeatures[i].get());
    if (!sub) {
      status = E_FAIL;
      break;
    }
    DRXGeoFactory_var factory = BLXGetPartGeoFactory(subFeatures[i]);
    // The body is fetched just to count its cells and is destroyed before the count is tested, so
    // the skip below leaves nothing behind.
    BLXBody_var body = BLXGeoUtils::GetBLXBody(subFeatures[i], factory);
    const int cells = BLXGeoUtils::GetNumberOfCells(body, false, 0);
    if (body) DestroyBLXBody(factory, body);
    // A sub-feature without cells is no candidate, but it is not an error either.
    if (cells == 0) continue;
    bool read = false;
    // The type decides which component and which parameter index hold the deviation. With a type
    // other than 1 or 2 nothing is read, and the function ends with 0.0 at the origin.
    if (type == 1) {
      status = sub->GetParmAttrib(A::DeviationValue, value, &IID_BLXISurfaceOffset2);
      if (SUCCEEDED(status)) status = sub->GetPointAttrib(A::DeviationPosition, point, &IID_BLXISurfaceOffset2);
      read = true;
    } else if (type == 2) {
      status = sub->GetParmAttrib(A::VariableDeviationValue, value, &IID_BLXISurfaceOffset2Variable);
      if (SUCCEEDED(status)) status = sub->GetPointAttrib(A::DeviationPosition, point, &IID_BLXISurfaceOffset2Variable);
      read = true;
    }
    if (SUCCEEDED(status) && read) {
      values.push_back(value);
      points.push_back(point);
    }
  }
  if (FAILED(status) || values.size() != points.size()) BLXSoftAssertion(kESurfaceOffset2BuildSource, kAtCandidates);
  if (FAILED(status)) return status;
  // No candidate: 0.0 at the origin.
  maximum = 0.0;
  position = DRXMathPoint(0.0, 0.0, 0.0);
  // The first candidate is taken whatever its sign, so -0.3 and -0.1 give -0.1 and not the initial
  // 0.0. The comparison is strict: for 0.02, 0.05, 0.05 the position is that of the second
  // candidate.
  for (std::size_t i = 0; i < values.size(); ++i)
    if (i == 0 || values[i] > maximum) {
      maximum = values[i];
      position = points[i];
    }
  return S_OK;
}

DRXError* BLXESurfaceOffset2MainBuild::ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown*, DRXTopData*,
                                                     BLXBody_var& result, void**) {
  BLXIAttributeAccess_var access(feature);
  void* key = nullptr;
  // The query serves only to prove that the feature is a main one; the reference it returns is
  // released right after.
  if (!access || FAILED(feature->QueryInterface(IID_BLXISurfaceOffset2Main, &key)) || !key)
    return new BLXInternalError(8, -1);
  static_cast<DRXBaseUnknown*>(key)->Release();
  int type = 1;
  HRESULT status = access->GetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared);
  const int list = type == 1 ? A::Surfaces : A::SurfacesVariable;
  BLXListOfSpecObj subs;
  if (SUCCEEDED(status))
    status = access->GetListOfSpecObjAttrib(list, subs, &IID_BLXISurfaceOffset2Main, BLXIAttributeAccess::BLX_Objects);
  // States start at 0, the value treated as failure below, so a sub-feature that offers no results
  // interface stops the build too.
  BLXListOfInt states(subs.size(), 0);
  DRXError* error = nullptr;
  for (std::size_t i = 0; SUCCEEDED(status) && i < subs.size(); ++i) {
    BLXIAdditionalResults_var results(subs[i].get());
    if (results) status = results->GetResultStatus(states[i]);
    if (SUCCEEDED(status) && states[i] == 0) {
      // The first sub-feature in state 0 supplies the error and ends the loop, so no deviation is
      // computed or stored.
      error = RetrieveUpdateError(subs[i]);
      status = E_FAIL;
    }
  }
  double maximum = 0.0;
  DRXMathPoint position(0.0, 0.0, 0.0);
  if (SUCCEEDED(status)) status = BLXSurfaceOffset2MaximumDeviation(access, subs, states, maximum, position);
  if (SUCCEEDED(status)) status = access->SetParmLengthAttrib(A::ResMaxDeviation, maximum, nullptr);
  if (SUCCEEDED(status)) status = access->SetPointAttrib(A::ResMaxDeviationPosition, position, nullptr);
  if (SUCCEEDED(status)) {
    // The main feature has no body of its own. The returned error is null on this path, since it
    // is set only together with a failed status.
    result = nullptr;
    return error;
  }
  // A failed step without an error object, or a sub-feature whose retrieved error is null, still
  // has to end in an error, because null would mean success.
  return error ? error : new BLXInternalError(8, -1);
}
