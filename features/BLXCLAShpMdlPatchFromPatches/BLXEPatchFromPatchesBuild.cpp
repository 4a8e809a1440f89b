// The patch-from-patches build: the operator runs on the shell of the
// prepare-surfaces sub-feature and the four corner vertices.
#include "BLXCLAShpMdlPatchFromPatches.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXIPatchFromPatchesOperator.h"
#include "BLXPrepareFeatures.h"
#include "DRXError.h"

namespace {
namespace A = BLXPatchFromPatchesAttributes;

// The bodies the build made in the part's geometry factory go back to it
// when the build ends.
class PfpInputBodies {
 public:
  explicit PfpInputBodies(DRXGeoFactory_var& factory) : factory_(factory) {}
  ~PfpInputBodies() {
    for (BLXBody_var& body : bodies_)
      if (body) DestroyBLXBody(factory_, body);
  }
  PfpInputBodies(const PfpInputBodies&) = delete;
  PfpInputBodies& operator=(const PfpInputBodies&) = delete;
  BLXBody_var Make(DRXBaseUnknown* object) {
    BLXBody_var body = BLXFeatureBuildBase::GetBodyFromSpecObj(object, factory_);
    if (body) bodies_.push_back(body);
    return body;
  }

 private:
  DRXGeoFactory_var factory_;
  std::vector<BLXBody_var> bodies_;
};
}  // namespace

GUID BLXEPatchFromPatchesBuild::GetAlgorithmId() {
  return DRXGuidFromText("50DFEE48-E739-4037-8F3D-2B6976A3D585");
}

DRXError* BLXEPatchFromPatchesBuild::ComputeResult(DRXBaseUnknown* feature, DRXBaseUnknown* geoFactory,
                                                   DRXTopData* topData, BLXBody_var& result, void**) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return new BLXInternalError(8, -1);
  DRXGeoFactory_var factory = dynamic_cast<DRXGeoFactory*>(geoFactory);
  PfpInputBodies inputs(factory);

  DRXBaseUnknown_var object;
  access->GetSpecObjAttrib(A::PrepareSurfaces, object, &IID_BLXIPatchFromPatches, BLXIAttributeAccess::BLX_Objects,
                           nullptr);
  DRX_var<BLXIPrepareSurfaces> prepared(object.get());
  BLXIAttributeAccess_var sub(prepared ? object.get() : nullptr);
  // No preparation to read: nothing is called through it.
  if (!sub) return new BLXInternalError(8, -1);
  int shells = 0;
  const HRESULT shellRead = sub->GetIntAttrib(BLXPrepareSurfacesAttributes::ShellCount, shells, nullptr);
  if (SUCCEEDED(shellRead) && shells > 1) return new BLXInputError(2, -1);
  BLXBody_var shell;
  if (SUCCEEDED(shellRead)) shell = inputs.Make(object);

  BLXBody_var corners[4];
  HRESULT status = S_OK;
  for (int k = 0; k < 4; ++k) {
    DRXBaseUnknown_var vertex;
    const HRESULT read =
        access->GetSpecObjAttrib(A::PatchCorner1 + k, vertex, nullptr, BLXIAttributeAccess::BLX_Elements, nullptr);
    if (SUCCEEDED(read) && vertex) corners[k] = inputs.Make(vertex);
    // Corners 1 to 3 without a body go on to the operator, which reports them.
    if (k == 3) status = read;
  }
  double g0 = 0.0, g1 = 0.0;
  int extension = 0;
  if (SUCCEEDED(status)) status = sub->GetParmAttrib(BLXPrepareSurfacesAttributes::G0Tolerance, g0, nullptr);
  if (SUCCEEDED(status)) status = access->GetParmAttrib(A::G1ToleranceAngle, g1, nullptr);
  if (SUCCEEDED(status)) status = access->GetIntAttrib(A::G0ExtensionFactor, extension, nullptr);
  BLXApproximationParameters approximation;
  BLXCellRestructuringParameters cells;
  if (SUCCEEDED(status)) status = BLXApproximationMapToTopOperator(access, approximation);
  if (SUCCEEDED(status)) status = BLXCellRestructuringMapToTopOperator(access, cells);
  BLXITopologicalOperator_var op;
  BLXIPatchFromPatchesOperator_var operation;
  if (SUCCEEDED(status)) status = BLXCreateTopologicalOperator(IID_BLXIPatchFromPatchesOperator, op, factory, topData);
  if (SUCCEEDED(status) && op) operation = BLXIPatchFromPatchesOperator_var(op.get());
  if (FAILED(status) || !op || !operation) return new BLXInternalError(8, -1);

  operation->SetPrepareSurfaces(shell);
  operation->SetPatchCorner1(corners[0]);
  operation->SetPatchCorner2(corners[1]);
  operation->SetPatchCorner3(corners[2]);
  operation->SetPatchCorner4(corners[3]);
  operation->SetG0ToleranceLength(g0);
  operation->SetG1ToleranceAngle(g1);
  operation->SetG0ExtensionFactor(extension);
  op->SetApproximationParameters(approximation);
  op->SetCellRestructuringParameters(cells);
  const int state = op->Run();
  op->GetResult(result);
  DRXError* error = op->GetState();
  if (state != 0) return error ? error : new BLXInternalError(8, -1);
  HRESULT writes = access->SetParmLengthAttrib(A::DeviationValueSurface, operation->GetDeviationSurface(), nullptr);
  if (SUCCEEDED(writes))
    writes = access->SetPointAttrib(A::DeviationPositionSurface, operation->GetDeviationPositionSurface(), nullptr);
  if (SUCCEEDED(writes))
    writes = access->SetParmLengthAttrib(A::DeviationValueBoundary, operation->GetDeviationBoundary(), nullptr);
  if (SUCCEEDED(writes))
    writes = access->SetPointAttrib(A::DeviationPositionBoundary, operation->GetDeviationPositionBoundary(), nullptr);
  if (SUCCEEDED(writes)) return error;
  if (error) error->Release();
  return new BLXInternalError(8, -1);
}

HRESULT BLXEPatchFromPatchesBuild::ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return S_OK;
  DRXBaseUnknown_var object;
  if (SUCCEEDED(access->GetSpecObjAttrib(A::PrepareSurfaces, object, &IID_BLXIPatchFromPatches,
                                         BLXIAttributeAccess::BLX_Objects, nullptr)) &&
      object)
    if (DRXSpecObject* spec = BLXGetSpecObject(object)) inputs.push_back(spec);
  return S_OK;
}
