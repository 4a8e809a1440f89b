// The moving-frames operator plug-in module: BLXCLAKorMovingFrames and its
// run, served by CLSID_BLXFactoryAccessKorMovingFrames.
#include "BLXCLAKorMovingFrames.h"

#include <cmath>
#include <memory>

#include "BLXAssertion.h"
#include "BLXIMovingFramesOperator.h"
#include "KorBrContainer.h"
#include "KorBtMovingFrame.h"
#include "KorBtProject.h"
#include "KorObjectDependency.h"

namespace {
// Passed with a fixed position to each soft assertion of the run, so the pair tells which step
// reported.
constexpr const char* kSource = "BLXCLAKorMovingFrames";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtConversion = 100;
// Reported when the adaptor fails to hand out the result body; the run then goes on to test the
// body pointer itself.
constexpr int kAtResultBody = 101;
constexpr int kAtOutputBody = 102;

}  // namespace

BLXCLAKorMovingFrames::BLXCLAKorMovingFrames() = default;
BLXCLAKorMovingFrames::~BLXCLAKorMovingFrames() = default;

// Attaches the operator's own parameters ahead of the data mapping and the opaque behaviour. The
// data mapping gets a localization that turns reparametrization off for every stored version.
HRESULT BLXCLAKorMovingFrames::AttachOperatorComponentParameters() {
  return AttachInOrder(
      {{OwnParameters}, {DataMapping, BLXMakeMovingFramesDataLocalization()}, {OpaqueOperationBehaviour}});
}

// Carries one state through the whole run: each stage works only while it is Success, and a body
// exists only if it still is at the end. Early refusals leave through FinishRunWithoutPostRun,
// everything later through FinishRun, so a new exit must choose the matching one.
int BLXCLAKorMovingFrames::Run() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  BeginRun(true);
  const BLXMovingFramesParameters* parameters = GetOwnParameters();
  // Tested before the parameters and before Check(), so a second run on the same operator answers
  // OutputPresent whatever its inputs have become.
  if (GetOutputBody()) return FinishRunWithoutPostRun(BLXOperatorState::OutputPresent);
  if (!parameters) return FinishRunWithoutPostRun(BLXOperatorState::ParametersMissing);
  if (const int checked = Check(); checked != BLXOperatorState::Success) return FinishRunWithoutPostRun(checked);

  int state = BLXOperatorState::Success;
  BLXBody_var spineBody, secondBody;
  // Start values give the kernel call defined ranges even if a getter leaves them untouched.
  double spineFirst = 0.0, spineSecond = 1.0, secondFirst = 0.0, secondSecond = 1.0;
  GetSpine(spineBody, spineFirst, spineSecond);
  GetSecondCurve(secondBody, secondFirst, secondSecond);
  KorBtContainer* spine = nullptr;
  // A failed conversion is only reported here; the pointer and emptiness test that follows decides
  // whether the run can continue.
  if (adaptor.get_container(spineBody, spine, BLXTopAdaptor::PlaneMapAsHeld).failed())
    BLXSoftAssertion(kSource, kAtConversion);
  if (!spine || spine->empty()) state = BLXOperatorState::UnusableInput;

  KorBtContainer* plane = nullptr;
  KorBtContainer* second = nullptr;
  KorBtContainer* direction = nullptr;
  KorArray<KorBtContainer*> alignSurfaces, couplingVertices;
  // Any nonzero value enables coupling, unlike the flips below, which need exactly 1.
  const bool coupling = GetCouplingEnabled() != 0;
  // With an unusable spine the other inputs are not converted, so they add no reports of their
  // own.
  if (state == BLXOperatorState::Success) {
    // Planes are asked for as planes here, while the curves and the direction are taken as held; a
    // one-face planar shell therefore reaches the kernel as a plane.
    if (GetPlane() && adaptor.get_container(GetPlane(), plane, BLXTopAdaptor::PlaneMapAsPlane).failed())
      BLXSoftAssertion(kSource, kAtConversion);
    if (secondBody && adaptor.get_container(secondBody, second, BLXTopAdaptor::PlaneMapAsHeld).failed())
      BLXSoftAssertion(kSource, kAtConversion);
    if (GetAlignSurface().Size() > 0 && adaptor.get_containers(GetAlignSurface(), alignSurfaces).failed())
      BLXSoftAssertion(kSource, kAtConversion);
    if (GetAlignmentDirection() &&
        adaptor.get_container(GetAlignmentDirection(), direction, BLXTopAdaptor::PlaneMapAsHeld).failed())
      BLXSoftAssertion(kSource, kAtConversion);
    if (direction) KorBt_insert_plane_direction_in_container(direction, adaptor.temporary_container());
    if (coupling && GetCouplingVertices().Size() > 0 &&
        adaptor.get_containers(GetCouplingVertices(), couplingVertices).failed())
      BLXSoftAssertion(kSource, kAtConversion);
  }
  const int type = static_cast<int>(GetMovingFrameType());
  // Only a null container is refused. An empty second curve passes and is left to the kernel to
  // reject.
  if (type == BLXIMovingFramesOperator::SecondCurveFrames && !second) state = BLXOperatorState::UnusableInput;
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // Written even when the state is already a failure, so the recorder gets a separator from each
  // run that passes the early checks.
  if (recorder) recorder->new_separator();
  // Zero is the construction value, which no row of the version table uses, so it marks parameters
  // that were never adapted. It replaces an UnusableInput set above.
  if (parameters->SurfaceJournalType == 0) state = BLXOperatorState::ParametersMissing;

  BLXBody_var body;
  if (state == BLXOperatorState::Success) {
    // The kernel lives only inside this block, so its result and temporary objects must be fetched
    // before the block ends.
    auto kernel = std::make_unique<KorBtMovingFrame>();
    kernel->set_surface_journal_type(parameters->SurfaceJournalType);
    kernel->set_dependency_recorder(recorder);
    // Just the value 1 selects domain mode 1; anything else becomes 0.
    kernel->set_domain_mode(static_cast<int>(GetDomainMode()) == 1 ? 1 : 0);
    double tolerances[4];
    BLXMovingFramesTolerances(parameters->UseMinKink, GetMinKink(), tolerances);
    kernel->set_tolerance(tolerances[0], tolerances[1], tolerances[2], tolerances[3]);
    // Lets modes 1 and 2 through and maps everything else to 0, so an unknown mode such as 7
    // reaches the kernel as 0.
    auto trim = [](int mode) { return mode == 1 || mode == 2 ? mode : 0; };
    kernel->set_spine(spine, spineFirst, spineSecond, trim(static_cast<int>(GetSpineTrimMode())));
    kernel->set_plane(plane, parameters->PlaneVector);
    kernel->set_second_curve(second, secondFirst, secondSecond, trim(static_cast<int>(GetSecondCurveTrimMode())));
    kernel->set_align_surface(alignSurfaces);
    kernel->set_alignment_direction(direction, parameters->AlignmentVector);
    // Types 0, 2 and 3 pass unchanged; type 1 and any unknown type become 1, so type 5 runs as
    // mode 1.
    const int mode = type == 0 || type == 2 || type == 3 ? type : 1;
    kernel->set_parameter(mode, static_cast<int>(GetPriority()) == 1, static_cast<int>(GetAlignment()) == 1);
    kernel->set_flip(GetFlipXAxis() == 1, GetFlipYAxis() == 1);
    kernel->set_bend_smooth_type(parameters->BendSmoothType);
    // Without coupling the setter is not called at all, so the kernel keeps its own unset state.
    if (coupling) {
      const BLXMovingFramesCoupling c = BLXMovingFramesCouplingOf(static_cast<int>(GetCouplingMode()));
      kernel->set_coupling(couplingVertices, c.couplingType, c.mappingType, c.continuity, c.parameterType, c.algorithm);
    }
    kernel->set_consider_shell_normal(parameters->ConsiderShellNormal);
    kernel->set_journal_output_type(parameters->JournalOutputType);
    // A failure changes the state but does not leave the block: the objects the kernel made are
    // still collected below.
    if (kernel->perform_operation().failed()) {
      SetErrorClassification(BLXTopOperator::InputErrorClass);
      state = BLXMovingFramesStateOfKernelError(kernel->error_number());
    }
    if (adaptor.result_container()) kernel->get_result_objects(adaptor.result_container());
    if (adaptor.temporary_container()) kernel->get_temporary_objects(adaptor.temporary_container());
    if (state == BLXOperatorState::Success) {
      // Has to follow get_result_objects, which is what fills the adaptor's result container.
      if (adaptor.get_result_body(body).failed()) BLXSoftAssertion(kSource, kAtResultBody);
      if (!body) state = BLXOperatorState::ResultFailure;
    }
  }
  // The body is set only on success, so a failed run creates no output.
  if (body) {
    CreateResultBody(body);
    if (!GetOutputBody()) BLXSoftAssertion(kSource, kAtOutputBody);
  }
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorMovingFrames, BLXCLAMovingFrames, CLSID_BLXFactoryAccessKorMovingFrames,
                  BLXIMovingFramesOperator)
