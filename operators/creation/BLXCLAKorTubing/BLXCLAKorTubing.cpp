// The tubing operator plug-in module: BLXCLAKorTubing and its run, served by
// CLSID_BLXFactoryAccessKorTubing.
#include "BLXCLAKorTubing.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXCLAProject.h"
#include "BLXConvert3d.h"
#include "BLXITubingOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorBrContainer.h"
#include "KorBtTubing.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"

namespace {
constexpr const char* kSource = "BLXCLAKorTubing";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtConversion = 100;
constexpr int kAtRestructuringRefused = 101;
constexpr int kAtResultBody = 102;
constexpr int kAtOutputBody = 103;
constexpr int kAtAuxiliaryCount = 104;
constexpr int kAtAuxiliaryIndex = 105;

// Run creates this many containers and GetAuxiliaryBody accepts no other count, so both have to
// keep using the same constant.
constexpr int kAuxiliaryBodies = 4;
}  // namespace

BLXCLAKorTubing::BLXCLAKorTubing() = default;
BLXCLAKorTubing::~BLXCLAKorTubing() = default;

// The own component stands first because the localizations attached after it select their rows by
// the tubing operator's stored version.
HRESULT BLXCLAKorTubing::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping, BLXMakeTubingApproximationLocalization()},
                        {CellRestructuringMapping, BLXMakeTubingCellRestructuringLocalization()},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

std::uint64_t BLXCLAKorTubing::GetNumberOfAuxiliaryBodies() {
  return static_cast<std::uint64_t>(GetAdaptor().n_auxiliary_containers());
}

bool BLXCLAKorTubing::GetAuxiliaryBody(std::uint64_t index, BLXBody_var& body) {
  BLXTopAdaptor& adaptor = GetAdaptor();
  // The count is tested before the index, so when no auxiliary containers were made the report
  // concerns the count, whatever index was asked for.
  if (adaptor.n_auxiliary_containers() != kAuxiliaryBodies) {
    BLXSoftAssertion(kSource, kAtAuxiliaryCount);
    return false;
  }
  // The index is unsigned, so an upper bound is enough; 3 is the last one accepted. The test comes
  // before the cast to size_t, which could otherwise shorten a large index into a valid one.
  if (index >= static_cast<std::uint64_t>(kAuxiliaryBodies)) {
    BLXSoftAssertion(kSource, kAtAuxiliaryIndex);
    return false;
  }
  // A failure of the adaptor itself yields false without a soft assertion.
  return !adaptor.get_auxiliary_body(static_cast<std::size_t>(index), body).failed();
}

int BLXCLAKorTubing::Run() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  BeginRun(true);
  // The containers must exist before the loop further down collects them for the kernel.
  if (GetUseAuxiliaryBodies()) adaptor.make_auxiliary_containers(kAuxiliaryBodies);
  // No check returns early. A problem is only noted in state, later steps are skipped by testing
  // it, and every path ends in FinishRun.
  int state = BLXOperatorState::Success;
  const BLXTubingParameters* parameters = GetOwnParameters();
  if (!parameters) state = BLXOperatorState::ParametersMissing;
  if (GetOutputBody()) state = BLXOperatorState::OutputPresent;
  if (!GetFactory()) state = BLXOperatorState::UnusableInput;

  BLXBody_var guideBody;
  double first = 0.0, second = 1.0;
  GetGuide(guideBody, first, second);
  KorBtContainer* guide = nullptr;
  KorBtContainer* frames = nullptr;
  KorArray<KorBtContainer*> supports;
  if (state == BLXOperatorState::Success) {
    // A failed conversion does not set the state by itself; the test for a missing or empty
    // container on the next line decides. The same pattern is used for the moving frames.
    if (guideBody && adaptor.get_container(guideBody, guide).failed()) BLXSoftAssertion(kSource, kAtConversion);
    if (!guide || guide->empty()) state = BLXOperatorState::UnusableInput;
  }
  if (state == BLXOperatorState::Success) {
    if (GetMovingFrames() && adaptor.get_container(GetMovingFrames(), frames).failed())
      BLXSoftAssertion(kSource, kAtConversion);
    if (!frames || frames->empty()) state = BLXOperatorState::UnusableInput;
  }
  // Supports are optional: an empty list skips the conversion, and after a failed one the run goes
  // on with whatever supports holds.
  if (state == BLXOperatorState::Success && GetSupportSurface().Size() > 0 &&
      adaptor.get_containers(GetSupportSurface(), supports).failed())
    BLXSoftAssertion(kSource, kAtConversion);
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();
  // This test is not guarded by Success, so journal type 0 with an empty guide ends as 4, not 2.
  // It also ensures that parameters is not null wherever state is still Success, which the kernel
  // block below relies on.
  if (!parameters || parameters->SurfaceJournalType == 0) state = BLXOperatorState::ParametersMissing;

  // The arc, normalised for the kernel only; a non-finite angle is refused.
  double start = 0.0, end = 0.0;
  GetArcAngles(start, end);
  // Normalizing is tried only while state is Success, so a bad angle cannot replace an earlier
  // error. It changes the local copies, not the angles held by the operator.
  if (state == BLXOperatorState::Success && !BLXTubingNormalizeArc(start, end)) state = BLXOperatorState::UnusableInput;

  BLXBody_var body;
  if (state == BLXOperatorState::Success) {
    // With the centre flag set, the offset is minus the tube radius: a radius of 5 gives -5.
    // Otherwise it is 0.
    const double offset = GetCenterFlag() ? -GetTubeRadius() : 0.0;
    KorArray<KorBtContainer*> auxiliary;
    for (int k = 0; k < adaptor.n_auxiliary_containers(); ++k) auxiliary.append(adaptor.auxiliary_container(k));
    KorGtApproximationOptions approximation;
    BLXMapApproximationParameters(GetApproximationParameters(), approximation);
    double tolerances[4];
    BLXTubingTolerances(parameters->UseMinKink, GetMinKink(), tolerances);

    // Held by a smart pointer so that the kernel can be destroyed before cell restructuring
    // starts, well ahead of the end of the block.
    auto kernel = std::make_unique<KorBtTubing>();
    kernel->set_surface_journal_type(parameters->SurfaceJournalType);
    kernel->set_dependency_recorder(recorder);
    kernel->set_use_target_qualifier_for_face_creation(parameters->UseTargetQualifierForFaceCreation);
    kernel->set_recognize_shell_topology(parameters->RecognizeShellTopology);
    kernel->set_tolerance(tolerances[0], tolerances[1], tolerances[2], tolerances[3]);
    // Any domain mode other than 1 is passed on as 0.
    kernel->set_domain_mode(static_cast<int>(GetDomainMode()) == 1 ? 1 : 0);
    kernel->set_guide(guide, first, second);
    kernel->set_reference(supports);
    kernel->set_moving_frame(frames);
    auto flag = [this](BLXITubingOperator::AdditionalResult kind) { return GetAdditionalCurveCreationFlag(kind) != 0; };
    // The four additional-result flags are matched by position, in the order end section, trim
    // curves, axis, start section. They are all bool, so a swap would still compile.
    kernel->set_parameter(GetTubeRadius(), GetCloseFlag() != 0, start, end, GetBlendFlag() != 0, GetBlendDistance(),
                          offset, flag(BLXITubingOperator::EndSection), flag(BLXITubingOperator::TrimCurves),
                          flag(BLXITubingOperator::Axis), flag(BLXITubingOperator::StartSection),
                          parameters->BehaviourOfVersion6);
    kernel->set_auxiliary_containers(auxiliary);
    kernel->set_approximation_parameters(approximation);
    const BLXCellRestructuringParameters& cells = GetCellRestructuringParameters();
    // Type 1 needs all three conditions: restructuring enabled, restructuring type 1, and single
    // cells handled by the specialized operator. If one is missing the type is 2.
    kernel->set_journal_output_type(cells.GetCellRestructuringEnabled() &&
                                            static_cast<int>(cells.GetRestructuringType()) == 1 &&
                                            cells.IsBezierSingleCellsHandledBySpecializedOperator()
                                        ? 1
                                        : 2);
    // A failure only sets the classification and the state. The objects, deviations and plane
    // below are still fetched, so nothing there may assume success.
    if (kernel->perform_operation().failed()) {
      SetErrorClassification(BLXTopOperator::InputErrorClass);
      state = BLXTubingStateOfKernelError(kernel->error_number());
    } else {
      state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(kernel->result_qualities()));
    }
    if (adaptor.result_container()) kernel->get_result_objects(adaptor.result_container());
    if (adaptor.temporary_container()) kernel->get_temporary_objects(adaptor.temporary_container());
    KorArray<Kor3dPoint> points;
    KorArray<double> values;
    DRXListValDRXMathPoint positions;
    DRXRawColldouble collected;
    // The same points, values and converted collections serve both deviation reports, so the
    // circular ones have to be handed over before the reference call refills them.
    double maximum = kernel->get_deviation_circular(points, values);
    BLXConvert3d::PointArray(points, positions);
    BLXCopy::DoubleArray(values, collected);
    SetDeviationCircular(maximum, collected, positions);
    maximum = kernel->get_deviation_reference(points, values);
    BLXConvert3d::PointArray(points, positions);
    BLXCopy::DoubleArray(values, collected);
    SetDeviationReference(maximum, collected, positions);
    // The caller owns the returned plane, and the smart pointer frees it. The references taken
    // below point into it and are valid only while it lives.
    std::unique_ptr<KorCgPlane> plane(kernel->get_local_plane());
    if (plane) {
      const Kor3dPoint& b = plane->basepoint();
      const Kor3dVector &u = plane->u_axis(), &v = plane->v_axis();
      const DRXMathPlane local(DRXMathPoint(b.x(), b.y(), b.z()), DRXMathVector(u.x(), u.y(), u.z()),
                               DRXMathVector(v.x(), v.y(), v.z()));
      SetLocalPlane(&local);
    } else {
      // Without a plane from the kernel, null is set explicitly instead of leaving the setting
      // untouched.
      SetLocalPlane(nullptr);
    }
    // Everything needed from the kernel has to be read above this line; cell restructuring then
    // works on the adaptor's containers without it.
    kernel.reset();
    if (state == BLXOperatorState::Success) {
      // Only a negative return counts as a refusal; zero and positive values go on to the result
      // body.
      if (ApplyCellRestructuring(adaptor.result_container(), cells, adaptor.temporary_container(), recorder) < 0) {
        BLXSoftAssertion(kSource, kAtRestructuringRefused);
        state = BLXOperatorState::ResultFailure;
      } else {
        if (adaptor.get_result_body(body).failed()) BLXSoftAssertion(kSource, kAtResultBody);
        // The state depends on the body itself, not on the return code, which is merely reported.
        if (!body) state = BLXOperatorState::ResultFailure;
      }
    }
  }
  // body is filled only on the successful path, so a failed run creates no result body.
  if (body) {
    CreateResultBody(body);
    if (!GetOutputBody()) BLXSoftAssertion(kSource, kAtOutputBody);
  }
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorTubing, BLXCLATubing, CLSID_BLXFactoryAccessKorTubing, BLXITubingOperator)
