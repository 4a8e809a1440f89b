// The patch-from-patches build: the operator runs on the shell of the
// prepare-surfaces sub-feature and the four corner vertices.
#include "BLXCLAShpMdlPatchFromPatches.h"
#include "BLXErrors.h"
#include "BLXFeatureModelFrame.h"
#include "BLXIPatchFromPatchesOperator.h"
#include "BLXPrepareFeatures.h"
#include "DRXError.h"

namespace {
namespace A = BLXPatchFromPatchesAttributes;

// The reads, setters and output writes of the build protocol; the prepared
// shell's body is made before (none when its shell count was not read).
class PfpSteps : public BLXOperatorBuildSteps {
 public:
  // The preparation is kept as a plain pointer and the input bodies as a reference, so both must
  // outlive this object. The shell may be null.
  PfpSteps(BLXIAttributeAccess* preparation, BLXBody_var shell, BLXBuildInputBodies& inputs)
      : preparation_(preparation), shell_(shell), inputs_(inputs) {}

  HRESULT ReadInputs(BLXIAttributeAccess* f, DRXGeoFactory_var&) override {
    HRESULT status = S_OK;
    for (int k = 0; k < 4; ++k) {
      DRXBaseUnknown_var vertex;
      const HRESULT read =
          f->GetSpecObjAttrib(A::PatchCorner1 + k, vertex, nullptr, BLXIAttributeAccess::BLX_Elements, nullptr);
      // A corner that cannot be read, or is empty, keeps its null body.
      if (SUCCEEDED(read) && vertex) corners_[k] = inputs_.Make(vertex);
      // Corners 1 to 3 without a body go on to the operator, which reports them.
      if (k == 3) status = read;
    }
    // From here each read runs only if the one before succeeded, and the first failure is
    // returned. The G0 tolerance comes from the preparation, the angle and the extension factor
    // from the feature itself.
    if (SUCCEEDED(status))
      status = preparation_->GetParmAttrib(BLXPrepareSurfacesAttributes::G0Tolerance, g0_, nullptr);
    if (SUCCEEDED(status)) status = f->GetParmAttrib(A::G1ToleranceAngle, g1_, nullptr);
    if (SUCCEEDED(status)) status = f->GetIntAttrib(A::G0ExtensionFactor, extension_, nullptr);
    return status;
  }

  // Passes on what ReadInputs stored, so it has to run after it. Corner k of the array goes to
  // setter k + 1.
  void SetInputs(DRXBaseUnknown* operation) override {
    BLXIPatchFromPatchesOperator_var op(operation);
    op->SetPrepareSurfaces(shell_);
    op->SetPatchCorner1(corners_[0]);
    op->SetPatchCorner2(corners_[1]);
    op->SetPatchCorner3(corners_[2]);
    op->SetPatchCorner4(corners_[3]);
    op->SetG0ToleranceLength(g0_);
    op->SetG1ToleranceAngle(g1_);
    op->SetG0ExtensionFactor(extension_);
  }

  HRESULT WriteOutputs(BLXIAttributeAccess* f, DRXBaseUnknown* operation) override {
    BLXIPatchFromPatchesOperator_var op(operation);
    // The writes stop at the first failure, and values written before it stay. These four
    // attributes are what GetMaxDeviation and GetGraphicalDeviations of the feature class read
    // back later.
    HRESULT hr = f->SetParmLengthAttrib(A::DeviationValueSurface, op->GetDeviationSurface(), nullptr);
    if (SUCCEEDED(hr)) hr = f->SetPointAttrib(A::DeviationPositionSurface, op->GetDeviationPositionSurface(), nullptr);
    if (SUCCEEDED(hr)) hr = f->SetParmLengthAttrib(A::DeviationValueBoundary, op->GetDeviationBoundary(), nullptr);
    if (SUCCEEDED(hr))
      hr = f->SetPointAttrib(A::DeviationPositionBoundary, op->GetDeviationPositionBoundary(), nullptr);
    return hr;
  }

 private:
  BLXIAttributeAccess* preparation_;
  BLXBody_var shell_;
  BLXBuildInputBodies& inputs_;
  BLXBody_var corners_[4];
  // The zeros only give the members a defined value until ReadInputs fills them.
  double g0_ = 0.0, g1_ = 0.0;
  int extension_ = 0;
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
  BLXBuildInputBodies inputs(factory);
  DRXBaseUnknown_var object;
  // The status is not looked at here. What counts is whether the object turns out to be a
  // prepare-surfaces feature; if not, the preparation below is null and the build ends with
  // internal error 8.
  access->GetSpecObjAttrib(A::PrepareSurfaces, object, &IID_BLXIPatchFromPatches, BLXIAttributeAccess::BLX_Objects,
                           nullptr);
  DRX_var<BLXIPrepareSurfaces> prepared(object.get());
  BLXIAttributeAccess_var preparation(prepared ? object.get() : nullptr);
  // No preparation to read: nothing is called through it.
  if (!preparation) return new BLXInternalError(8, -1);
  int shells = 0;
  const HRESULT shellRead = preparation->GetIntAttrib(BLXPrepareSurfacesAttributes::ShellCount, shells, nullptr);
  // The operator takes a single shell. A count of 0 or 1 goes on, while 2 stops here, before any
  // body is made.
  if (SUCCEEDED(shellRead) && shells > 1) return new BLXInputError(2, -1);
  BLXBody_var shell;
  // When the count could not be read the shell stays null, and the build still goes on to the
  // operator with it.
  if (SUCCEEDED(shellRead)) shell = inputs.Make(object);
  // The steps borrow the preparation and the input bodies, both locals of this method, which live
  // until the operator build has returned.
  PfpSteps steps(preparation, shell, inputs);
  return BLXRunOperatorBuild(feature, geoFactory, topData, IID_BLXIPatchFromPatchesOperator, result, steps);
}

HRESULT BLXEPatchFromPatchesBuild::ListBuildInputs(DRXBaseUnknown* feature, std::vector<DRXSpecObject*>& inputs) {
  BLXIAttributeAccess_var access(feature);
  if (!access) return S_OK;
  DRXBaseUnknown_var object;
  // Lists the preparation feature itself rather than the surfaces gathered in it. An unreadable or
  // empty slot adds nothing and is still a success.
  if (SUCCEEDED(access->GetSpecObjAttrib(A::PrepareSurfaces, object, &IID_BLXIPatchFromPatches,
                                         BLXIAttributeAccess::BLX_Objects, nullptr)) &&
      object)
    if (DRXSpecObject* spec = BLXGetSpecObject(object)) inputs.push_back(spec);
  return S_OK;
}
