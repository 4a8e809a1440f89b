// The fill operator plug-in module: BLXCLAKorFill and its run, served by
// CLSID_BLXFactoryAccessKorFill.
#include "BLXCLAKorFill.h"

#include <memory>
#include <string>

#include "BLXAssertion.h"
#include "BLXCLAProject.h"
#include "BLXConvert3d.h"
#include "BLXIFillOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorBrContainer.h"
#include "KorFill.h"
#include "KorObjectDependency.h"

namespace {
constexpr const char* kSource = "BLXCLAKorFill";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtConversion = 100;
constexpr int kAtRestructuringRefused = 101;
constexpr int kAtResultBody = 102;
constexpr int kAtOutputBody = 103;

// Kernel error numbers and their states.
constexpr int kFirstNumberedError = 100;
// The nine numbers 100 to 108 map one to one onto states 21 to 29. Raising this limit would also
// move 109 out of the collective state 33.
constexpr int kLastNumberedError = 108;
constexpr int kFirstNumberedState = 21;
constexpr int kOtherKernelErrorState = 33;
}  // namespace

BLXCLAKorFill::BLXCLAKorFill() = default;
BLXCLAKorFill::~BLXCLAKorFill() = default;

HRESULT BLXCLAKorFill::AttachOperatorComponentParameters() {
  // Two of the six components carry a localization that sets their switches by stored version. Run
  // reads the results through GetApproximationParameters and GetCellRestructuringParameters.
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping, BLXMakeFillApproximationLocalization()},
                        {CellRestructuringMapping, BLXMakeFillCellRestructuringLocalization()},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

// The table keeps the order of the numbers: 104 gives 21 + (104 - 100) = 25, while 109 lies past
// its end and gives 33. Zero and below are caught first and give the general kernel failure.
int BLXCLAKorFill::StateOfKernelError(int number) {
  if (number <= 0) return BLXOperatorState::KernelFailure;
  if (number >= kFirstNumberedError && number <= kLastNumberedError)
    return kFirstNumberedState + (number - kFirstNumberedError);
  return kOtherKernelErrorState;
}

// One state is carried through the whole run instead of returning early, so each path reaches the
// Set calls and FinishRun at the end. Work that needs usable input is guarded by the state still
// being Success.
int BLXCLAKorFill::Run() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  BeginRun(true);
  const int fillType = static_cast<int>(GetFillType());
  // Early states: a later rule wins over an earlier one.
  int state = BLXOperatorState::Success;
  const BLXFillParameters* parameters = GetOwnParameters();
  if (!parameters) state = BLXOperatorState::ParametersMissing;
  if (GetOutputBody()) state = BLXOperatorState::OutputPresent;
  if (!GetFactory()) state = BLXOperatorState::UnusableInput;

  KorBtContainer* curves = nullptr;
  KorBtContainer* reference = nullptr;
  KorArray<KorBtContainer*> projectionBase;
  if (state == BLXOperatorState::Success) {
    if (adaptor.get_container(GetCurves(), curves, 0).failed()) BLXSoftAssertion(kSource, kAtConversion);
    // The reference and the projection base are optional, so they are converted only when given. A
    // conversion that fails raises a soft assertion but leaves the state alone.
    if (GetReference() && adaptor.get_container(GetReference(), reference, 0).failed())
      BLXSoftAssertion(kSource, kAtConversion);
    if (GetProjBase().Size() > 0 && adaptor.get_containers(GetProjBase(), projectionBase, 0).failed())
      BLXSoftAssertion(kSource, kAtConversion);
    // This test, not the outcome of the conversion, decides whether the curves are usable.
    if (!curves || curves->empty()) state = BLXOperatorState::UnusableInput;
  }
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // The separator is set for early states too, since this stands outside the Success block.
  if (recorder) recorder->new_separator();
  // The last early rule overrides all earlier ones: without parameters and without a factory the
  // state is 4, not 2. It also guarantees that parameters is not null wherever the state is still
  // Success, which the kernel block below relies on.
  if (!parameters || parameters->SurfaceJournalType == 0) state = BLXOperatorState::ParametersMissing;

  const int domainMode = static_cast<int>(GetDomainMode()) == 1 ? 1 : 0;
  DRXRawCollint codes;
  DRXListValDRXMathPoint codePositions;
  GetRequiredContinuities(codes, codePositions);
  KorArray<int> kernelCodes;
  // The DRX collections count from 1, so the loop runs up to and including Size().
  for (int i = 1; i <= codes.Size(); ++i) kernelCodes.append(codes[i]);
  KorArray<Kor3dPoint> kernelPositions;
  // Stored versions 0 to 3 leave the positions empty even if the caller gave some; the kernel then
  // assigns the codes in loop order.
  if (parameters && parameters->UseContinuityPositions) BLXConvert3d::PointArray(codePositions, kernelPositions);
  KorGtApproximationOptions approximation;
  BLXMapApproximationParameters(GetApproximationParameters(), approximation);

  // Outputs as an early state leaves them.
  DRXListValDRXMathPoint starPositions;
  DRXListValDRXMathPlane starPlanes;
  DRXListValDRXMathVector starNormals;
  double scaling = 1.0;
  DRXRawCollint states;
  // A maximum of -1.0 marks deviations that were not measured, as a real one is zero or more.
  double pointMax = -1.0, angleMax = -1.0;
  DRXRawColldouble pointValues, angleValues;
  DRXListValDRXMathPoint pointPositions, anglePositions;
  BLXBody_var body;

  if (state == BLXOperatorState::Success) {
    auto kernel = std::make_unique<KorFill>(
        parameters->SurfaceJournalType, recorder, adaptor.result_container(), adaptor.temporary_container(),
        parameters->UseTargetQualifierForFaceCreation, parameters->RecognizeShellTopology,
        parameters->CheckReferenceInput, parameters->BehaviourOfVersion5, parameters->BehaviourOfVersion6);
    kernel->set_domain_mode(domainMode);
    kernel->set_parameter(fillType, GetMaxGap(), GetMaxKink());
    kernel->set_curves(curves, kernelCodes, kernelPositions);
    // Type 1 is the one case that hands over the reference, and type 2 gets neither reference nor
    // projection base. Every other value falls to the last branch and is filled as a single
    // surface without a reference.
    if (fillType == 1) {
      kernel->set_reference(reference);
      kernel->set_projection_base(projectionBase);
      kernel->set_single_surface(GetTrim() != 0, GetMinKink(), -1);
    } else if (fillType == 2) {
      DRXListValDRXMathPoint positions;
      DRXListValDRXMathPlane planes;
      GetStarPositions(positions);
      GetStarPlanes(planes);
      KorArray<Kor3dPoint> kernelStars;
      KorArray<Kor3dPlane> kernelPlanes;
      BLXConvert3d::PointArray(positions, kernelStars);
      BLXConvert3d::PlaneArray(planes, kernelPlanes);
      kernel->set_multiple_surface(GetOrder(), GetEdgeInfluence(), GetFlatness(), kernelStars, kernelPlanes,
                                   GetScalingFactor());
    } else {
      kernel->set_projection_base(projectionBase);
      kernel->set_single_surface(GetTrim() != 0, GetMinKink(), -1);
    }
    kernel->set_approximation_parameters(approximation);
    const BLXCellRestructuringParameters& cells = GetCellRestructuringParameters();
    // Output type 1 needs all three conditions: restructuring enabled, restructuring type 1 and
    // the Bezier cells left to the specialised operator. If one fails, the type is 2.
    kernel->set_journal_output_type(cells.GetCellRestructuringEnabled() &&
                                            static_cast<int>(cells.GetRestructuringType()) == 1 &&
                                            cells.IsBezierSingleCellsHandledBySpecializedOperator()
                                        ? 1
                                        : 2);
    kernel->set_qualify_copy_targets_flag(parameters->QualifyCopyTargets);
    const KorResult ran = kernel->run();
    if (ran.failed()) {
      SetErrorClassification(BLXTopOperator::InputErrorClass);
      state = StateOfKernelError(kernel->error_number());
      // The kernel's reason ("fill: <reason>") goes with the state's message.
      const std::string message = ran.message().c_str();
      // The prefix is cut only at the very start of the message: "fill: unusable gap or kink"
      // becomes "unusable gap or kink", and a message without it is passed on whole.
      const std::string prefix = "fill: ";
      SetErrorDetail(DRXUnicodeString(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message));
    }
    KorArray<int> kernelStates;
    // Taken before the state is looked at, so that a failed run still reports what it reached at
    // each curve.
    kernel->continuity_states(kernelStates);
    for (int s : kernelStates) states.Append(s);
    if (!kernel->selection_ok()) {
      // A kernel error found above is more precise and is kept; the selection decides only if the
      // run itself succeeded.
      if (state == BLXOperatorState::Success) state = BLXOperatorState::UnusableInput;
    } else if (state == BLXOperatorState::Success) {
      state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(kernel->result_qualities()));
      // The star data and deviations are fetched only after the quality check, so a refused result
      // leaves the empty lists and -1.0 set up above.
      if (state == BLXOperatorState::Success) {
        KorArray<Kor3dPoint> kernelStars, points;
        KorArray<Kor3dPlane> kernelPlanes;
        KorArray<Kor3dVector> normals;
        KorArray<double> values;
        kernel->star_position(kernelStars);
        BLXConvert3d::PointArray(kernelStars, starPositions);
        // This call also overwrites the scaling factor with the kernel's value.
        kernel->star_plane(kernelPlanes, scaling);
        BLXConvert3d::PlaneArray(kernelPlanes, starPlanes);
        kernel->star_normal_direction(normals);
        BLXConvert3d::VectorArray(normals, starNormals);
        pointMax = kernel->point_deviations(points, values);
        BLXConvert3d::PointArray(points, pointPositions);
        BLXCopy::DoubleArray(values, pointValues);
        // The two arrays are used again for the angles, so the point values must have been copied
        // out before this call.
        angleMax = kernel->angle_deviations(points, values);
        BLXConvert3d::PointArray(points, anglePositions);
        BLXCopy::DoubleArray(values, angleValues);
      }
    }
    // A refused type 2 run gives the caller's scaling factor back, for example 2.5 stays 2.5,
    // while the other types keep 1.0.
    if (state != BLXOperatorState::Success && fillType == 2) scaling = GetScalingFactor();
    // The kernel was given the result and temporary containers. It is destroyed before
    // restructuring works on the same two.
    kernel.reset();
    if (state == BLXOperatorState::Success) {
      // Only a negative answer counts as a refusal; zero and above go on to the result body.
      if (ApplyCellRestructuring(adaptor.result_container(), cells, adaptor.temporary_container(), recorder) < 0) {
        BLXSoftAssertion(kSource, kAtRestructuringRefused);
        state = BLXOperatorState::ResultFailure;
      } else {
        if (adaptor.get_result_body(body).failed()) BLXSoftAssertion(kSource, kAtResultBody);
        if (!body) state = BLXOperatorState::ResultFailure;
      }
    }
  }
  if (body) {
    CreateResultBody(body);
    // A missing output body is reported here but does not change the state.
    if (!GetOutputBody()) BLXSoftAssertion(kSource, kAtOutputBody);
  }
  // The star lists and the scaling factor are input and output in one: the type 2 branch reads
  // them and these calls replace them. After a failed run the lists are empty, so a caller must
  // set them again before another run.
  SetStarPositions(starPositions);
  SetStarPlanes(starPlanes);
  SetScalingFactor(scaling);
  SetStarNormals(starNormals);
  SetContinuityStates(states);
  SetPointDeviation(pointMax, pointValues, pointPositions);
  SetAngleDeviation(angleMax, angleValues, anglePositions);
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorFill, BLXCLAFill, CLSID_BLXFactoryAccessKorFill, BLXIFillOperator)
