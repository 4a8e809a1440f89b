// The sweep operator plug-in module: BLXCLAKorSweep and its run, served by
// CLSID_BLXFactoryAccessKorSweep.
#include "BLXCLAKorSweep.h"

#include <cmath>
#include <memory>

#include "BLXAssertion.h"
#include "BLXCLAProject.h"
#include "BLXConvert3d.h"
#include "BLXISweepOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"
#include "KorSweep.h"

namespace {
constexpr const char* kSource = "BLXCLAKorSweep";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtConversion = 100;
// Reported when a profiles-plane container is there but yields no plane; the run then goes on with
// the default plane.
constexpr int kAtProfilesPlane = 101;
constexpr int kAtRestructuringRefused = 102;
constexpr int kAtResultBody = 103;
constexpr int kAtOutputBody = 104;

// The plane of a profiles-plane container: a bare plane, or the plane of the
// only face of a shell (the first member).
bool ProfilesPlaneOf(const KorBtContainer* container, Kor3dPlane& plane) {
  // Each false return leaves `plane` untouched, so the caller keeps the default plane it passed
  // in.
  if (!container || container->empty()) return false;
  const KorCgEntity* first = container->member(0);
  const KorCgPlane* geometry = dynamic_cast<const KorCgPlane*>(first);
  // For a shell the cast above gave null, and `geometry` stays null unless the shell has exactly
  // one face. A shell of two faces, even coplanar ones, therefore ends in the null check below.
  if (const auto* shell = dynamic_cast<const KorBrShell*>(first))
    if (shell->n_faces() == 1) geometry = dynamic_cast<const KorCgPlane*>(shell->face(0)->geometry());
  if (!geometry) return false;
  const Kor3dVector u = geometry->u_axis().normalized(), v = geometry->v_axis().normalized();
  const Kor3dVector n = (u * v).normalized();
  // A proper unit normal has length 1, so the limit of 0.5 leaves ample room for rounding while
  // turning away axes that span no plane.
  if (n.length() < 0.5) return false;
  plane = Kor3dPlane(geometry->basepoint(), Kor3dDirection(n), u);
  return true;
}

// Which constraints a sweep type requires.
struct Required {
  // The order of the fields is the order of the braces in RequiredBy; swapping two of them would
  // silently change the table.
  bool attachDirection, touchPoint, attachSurfaces, touchSurfaces;
};
// Types without a case, such as 0, 1 and 2, require nothing here. Run reads the columns in two
// ways: the direction and touch point columns count only together with the caller's use flag,
// while the surface columns count by themselves.
Required RequiredBy(int type) {
  switch (type) {
    case 3:
      return {false, true, false, false};
    case 4:
      return {false, false, false, true};
    case 5:
      return {false, true, false, true};
    case 6:
    case 7:
      return {true, false, true, false};
    case 8:
      return {true, false, true, true};
    case 9:
      return {true, true, true, true};
    default:
      return {false, false, false, false};
  }
}

// Run passes the same two destinations for all four deviations, so both conversions have to
// replace the old content, not append to it.
void Write(const KorArray<Kor3dPoint>& points, const KorArray<double>& values, DRXListValDRXMathPoint& positions,
           DRXRawColldouble& out) {
  BLXConvert3d::PointArray(points, positions);
  BLXCopy::DoubleArray(values, out);
}
}  // namespace

BLXCLAKorSweep::BLXCLAKorSweep() = default;
BLXCLAKorSweep::~BLXCLAKorSweep() = default;

// Components with a second entry in their braces get the version-dependent adjustments built in
// BLXSweepParameters.cpp; the others are attached without any.
HRESULT BLXCLAKorSweep::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping, BLXMakeSweepDataLocalization()},
                        {ApproximationMapping, BLXMakeSweepApproximationLocalization()},
                        {CellRestructuringMapping, BLXMakeSweepCellRestructuringLocalization()},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

// The run has no early return: `state` steers it, later stages are skipped once it is not Success,
// and every path leaves through FinishRun.
int BLXCLAKorSweep::Run() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  BeginRun(true);
  int state = BLXOperatorState::Success;
  const BLXSweepParameters* parameters = GetOwnParameters();
  // Deliberately no else chain. With an output present and no factory, for example, the state
  // becomes 3 and is then overwritten by 2.
  if (!parameters) state = BLXOperatorState::ParametersMissing;
  if (GetOutputBody()) state = BLXOperatorState::OutputPresent;
  if (!GetFactory()) state = BLXOperatorState::UnusableInput;

  const int type = static_cast<int>(GetSweepType());
  const Required required = RequiredBy(type);
  // A null body is passed over without a report and leaves the pointer at its initial null.
  // Whether that matters is decided by the caller through `missing`, not here.
  auto convert = [&](const BLXBody_var& body, KorBtContainer*& container, int mode) {
    if (body && adaptor.get_container(body, container, mode).failed()) BLXSoftAssertion(kSource, kAtConversion);
  };
  auto convertList = [&](DRXListValBLXBody_var& bodies, KorArray<KorBtContainer*>& containers) {
    if (bodies.Size() > 0 && adaptor.get_containers(bodies, containers).failed())
      BLXSoftAssertion(kSource, kAtConversion);
  };
  // A body that was never set and a body without members count as the same lack of input.
  auto missing = [](const KorBtContainer* c) { return !c || c->empty(); };

  KorBtContainer *guide = nullptr, *frames = nullptr, *profile = nullptr, *planeContainer = nullptr;
  KorBtContainer *attachPoint = nullptr, *attachDirection = nullptr, *touchPoint = nullptr, *guide2 = nullptr;
  KorArray<KorBtContainer*> attachSurfaces, touchSurfaces;
  BLXBody_var guideBody, guide2Body, attachPointBody, attachDirectionBody, touchPointBody;
  double guideFirst = 0.0, guideSecond = 1.0, guide2First = 0.0, guide2Second = 1.0;
  unsigned char useAttachPoint = 0, useAttachDirection = 0, useTouchPoint = 0;
  GetGuide(guideBody, guideFirst, guideSecond);
  GetGuide2(guide2Body, guide2First, guide2Second);
  GetAttachPoint(useAttachPoint, attachPointBody);
  GetAttachDirection(useAttachDirection, attachDirectionBody);
  GetTouchPoint(useTouchPoint, touchPointBody);
  Kor3dPlane profilesPlane;
  // `ok` is a snapshot taken before the conversions, while `still` reads the state anew at each
  // call. The first missing input thus stops the conversions that follow it.
  const bool ok = state == BLXOperatorState::Success;
  auto still = [&] { return state == BLXOperatorState::Success; };
  // Type 0 skins through the profiles alone, so guide and frames are not even converted and both
  // pointers stay null for the kernel.
  if (ok && type != 0) {
    convert(guideBody, guide, BLXTopAdaptor::PlaneMapAsHeld);
    if (missing(guide)) state = BLXOperatorState::UnusableInput;
    if (still()) {
      convert(GetMovingFrames(), frames, BLXTopAdaptor::PlaneMapAsHeld);
      if (missing(frames)) state = BLXOperatorState::UnusableInput;
    }
  }
  if (ok && still()) {
    convert(GetProfile(), profile, BLXTopAdaptor::PlaneMapAsHeld);
    // Skinning needs at least two members in the profile container: one circle with type 0 gives
    // 2, two circles pass.
    if (missing(profile) || (type == 0 && profile->size() < 2)) state = BLXOperatorState::UnusableInput;
  }
  if (ok && still()) {
    // This conversion uses the plane mode because ProfilesPlaneOf looks for a KorCgPlane by
    // dynamic cast.
    convert(GetProfilesPlane(), planeContainer, BLXTopAdaptor::PlaneMapAsPlane);
    // Adjust 2 makes the plane mandatory, except for type 0, whose adjust value is replaced by 1
    // when the kernel is set up. A container that has members but no usable plane does not stop
    // the run.
    if (type != 0 && static_cast<int>(GetAdjust()) == 2 && missing(planeContainer))
      state = BLXOperatorState::UnusableInput;
    else if (planeContainer && !ProfilesPlaneOf(planeContainer, profilesPlane))
      BLXSoftAssertion(kSource, kAtProfilesPlane);
  }
  if (ok && still()) {
    convert(attachPointBody, attachPoint, BLXTopAdaptor::PlaneMapAsHeld);
    // The attach point has no column in the table: its use flag alone makes it mandatory, whatever
    // the sweep type.
    if (useAttachPoint && missing(attachPoint)) state = BLXOperatorState::UnusableInput;
  }
  if (ok && still()) {
    convert(attachDirectionBody, attachDirection, BLXTopAdaptor::PlaneMapAsHeld);
    // Both the type and the flag must ask for the direction. With type 9 and the flag set an empty
    // body gives 2; with the flag clear the same body goes on to the kernel marked as unused.
    if (required.attachDirection && useAttachDirection && missing(attachDirection))
      state = BLXOperatorState::UnusableInput;
  }
  if (ok && still()) {
    convert(touchPointBody, touchPoint, BLXTopAdaptor::PlaneMapAsHeld);
    if (required.touchPoint && useTouchPoint && missing(touchPoint)) state = BLXOperatorState::UnusableInput;
  }
  if (ok && still()) {
    convertList(GetAttachSurfs(), attachSurfaces);
    // The surface lists have no use flag, so the type alone decides, and one surface is enough.
    if (required.attachSurfaces && attachSurfaces.size() == 0) state = BLXOperatorState::UnusableInput;
  }
  // The second guide is optional for every type: its absence never changes the state, and the
  // kernel then receives null.
  if (ok && still()) convert(guide2Body, guide2, BLXTopAdaptor::PlaneMapAsHeld);
  if (ok && still()) {
    convertList(GetTouchSurfs(), touchSurfaces);
    if (required.touchSurfaces && touchSurfaces.size() == 0) state = BLXOperatorState::UnusableInput;
  }
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // The separator is set even when an input was refused, but only if there is a recorder.
  if (recorder) recorder->new_separator();
  // Repeats the parameter check because the output and factory checks may have overwritten its
  // result. It has to stay ahead of the next block, which dereferences `parameters` on the
  // strength of the state alone. Level 0 is the initial value in BLXSweepBehaviour, so settings
  // that were never filled in end here too.
  if (!parameters || parameters->KernelLevel == 0) state = BLXOperatorState::ParametersMissing;

  BLXBody_var body;
  if (state == BLXOperatorState::Success) {
    auto kernel = std::make_unique<KorSweep>(parameters->KernelLevel, recorder, adaptor.result_container(),
                                             adaptor.temporary_container(), parameters->BehaviourOfVersion1,
                                             parameters->BehaviourOfVersion1Second);
    kernel->set_domain_mode(static_cast<int>(GetDomainMode()) == 1 ? 1 : 0);
    double tolerances[4];
    BLXSweepTolerances(parameters->UseMinKink, GetMinKink(), tolerances);
    kernel->set_tolerance(tolerances[0], tolerances[1], tolerances[2], tolerances[3]);
    // Type 0 hands over a null guide with the neutral range 0 to 1, even if the caller set a guide
    // with other limits.
    if (type != 0)
      kernel->guides(guide, guideFirst, guideSecond);
    else
      kernel->guides(nullptr, 0.0, 1.0);
    kernel->profiles(profile);
    kernel->att_pnt(useAttachPoint != 0, attachPoint);
    kernel->att_vec(useAttachDirection != 0, attachDirection);
    kernel->tch_pnt(useTouchPoint != 0, touchPoint);
    kernel->att_srfs(attachSurfaces);
    kernel->guide2s(guide2, guide2First, guide2Second);
    kernel->tch_srfs(touchSurfaces);
    kernel->moving_frame(frames);
    // For type 0 the adjust value is forced to 1, which is why a missing profiles plane could be
    // accepted above.
    kernel->parameter(parameters->BehaviourOfVersion4, type, type == 0 ? 1 : static_cast<int>(GetAdjust()),
                      profilesPlane, parameters->LegacyBeforeVersion5, parameters->LegacyBeforeVersion7);
    kernel->approximation(static_cast<int>(GetShapeType()), static_cast<int>(GetSpineSegmentationType()),
                          static_cast<int>(GetProfileSegmentationType()));
    KorGtApproximationOptions approximation;
    BLXMapApproximationParameters(GetApproximationParameters(), approximation);
    kernel->set_approximation_parameters(approximation);
    const BLXCellRestructuringParameters& cells = GetCellRestructuringParameters();
    // Type 1 needs all three conditions at once; if any of them fails, the journal output is of
    // type 2.
    kernel->set_journal_output_type(cells.GetCellRestructuringEnabled() &&
                                            static_cast<int>(cells.GetRestructuringType()) == 1 &&
                                            cells.IsBezierSingleCellsHandledBySpecializedOperator()
                                        ? 1
                                        : 2);
    // The outcome is only stored at first, so that the deviations are handed over before a failure
    // is dealt with.
    const bool failed = kernel->run().failed();
    // The deviations, whatever the outcome.
    KorArray<Kor3dPoint> points;
    KorArray<double> values;
    DRXListValDRXMathPoint positions;
    DRXRawColldouble collected;
    double maximum = kernel->deviation_curve(points, values);
    Write(points, values, positions, collected);
    SetDeviationProfile(maximum, collected, positions);
    // The names differ between the two sides: the kernel's stringer deviation is published as that
    // of the guide, and its trimming deviation further down as that of the second guide.
    maximum = kernel->deviation_stringer(points, values);
    Write(points, values, positions, collected);
    SetDeviationGuide(maximum, collected, positions);
    maximum = kernel->deviation_trimming(points, values);
    Write(points, values, positions, collected);
    SetDeviationGuide2(maximum, collected, positions);
    maximum = kernel->deviation_surf(points, values);
    Write(points, values, positions, collected);
    SetDeviationSurface(maximum, collected, positions);
    if (failed) {
      SetErrorClassification(BLXTopOperator::InputErrorClass);
      state = BLXSweepStateOfKernelError(kernel->error_number());
    } else {
      // A kernel run that succeeded can still end in another state here, and restructuring is then
      // skipped.
      state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(kernel->result_qualities()));
    }
    // The kernel goes before its result container is restructured. Error number and result
    // qualities have been read by now; nothing below may use it.
    kernel.reset();
    if (state == BLXOperatorState::Success) {
      // Restructuring works on the container from which the result body is taken afterwards, so
      // the order of the two calls matters. A negative answer means refusal and ends the run
      // without a body.
      if (ApplyCellRestructuring(adaptor.result_container(), cells, adaptor.temporary_container(), recorder) < 0) {
        BLXSoftAssertion(kSource, kAtRestructuringRefused);
        state = BLXOperatorState::ResultFailure;
      } else {
        // A failed call is only reported; the state depends on whether a body came out.
        if (adaptor.get_result_body(body).failed()) BLXSoftAssertion(kSource, kAtResultBody);
        if (!body) state = BLXOperatorState::ResultFailure;
      }
    }
  }
  if (body && state == BLXOperatorState::Success) {
    CreateResultBody(body);
    // An output that is still absent after the creation is reported, but the state stays Success.
    if (!GetOutputBody()) BLXSoftAssertion(kSource, kAtOutputBody);
  }
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorSweep, BLXCLASweep, CLSID_BLXFactoryAccessKorSweep, BLXISweepOperator)
