// The patch-from-patches operator plug-in module: BLXCLAKorPatchFromPatches
// and its run, served by CLSID_BLXFactoryAccessKorPatchFromPatches.
#include "BLXCLAKorPatchFromPatches.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIPatchFromPatchesOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorBrContainer.h"
#include "KorBrShell.h"
#include "KorBrVertex.h"
#include "KorBtSurfaceFromShellOperator.h"
#include "KorCgSurface.h"
#include "KorObjectDependency.h"

namespace {
// Turns the input bodies into a kernel shell and four points, validates them, and hands them to a
// second method that drives the kernel. One state value gates the stages: conversion, lookup and
// the shell check can spoil it, and the patch is made only while it is still Success. Run has no
// early return, so BeginRun is always matched by FinishRun. The second method depends on its
// order: options before step 2, corners chosen before step 3, and surface, deviations and
// qualities read before the kernel object is destroyed.
constexpr const char* kSource = "BLXCLAKorPatchFromPatches";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtNoShell = 100;
constexpr int kAtVertexWithoutPoint = 101;
constexpr int kAtStepTwo = 102;
constexpr int kAtTooFewCorners = 103;
constexpr int kAtCornersRefused = 104;
constexpr int kAtNoSurface = 105;
constexpr int kAtSurfaceNotAdded = 106;
constexpr int kAtRestructuringRefused = 107;

// Only a starting value for the kernel's constructor; MakePatch replaces it with the G1 tolerance
// before the first step runs.
constexpr double kBuildBendAngle = 0.02618;
// Multiplied by the G0 tolerance and compared with a squared distance: a tolerance of 0.1 gives
// 1.0, so a corner 0.9 away (0.81) is found and one 1.5 away (2.25) is not.
constexpr double kCornerSearchFactor = 10.0;
// An order is the degree plus one, so 4 asks for at least cubic surfaces in both directions.
constexpr int kLeastOrderWithoutTolerance = 4;
}  // namespace

BLXCLAKorPatchFromPatches::BLXCLAKorPatchFromPatches()
    : BLXOperatorPlugin<BLXCLAPatchFromPatches, BLXPatchFromPatchesParameters>() {}
BLXCLAKorPatchFromPatches::~BLXCLAKorPatchFromPatches() = default;

HRESULT BLXCLAKorPatchFromPatches::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping},
                        {CellRestructuringMapping},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

int BLXCLAKorPatchFromPatches::Run() {
  BeginRun(false);
  int state = BLXOperatorState::Success;
  if (GetOutputBody()) state = BLXOperatorState::OutputPresent;
  KorBtContainer* containers[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  if (state == BLXOperatorState::Success) {
    BLXBody_var* bodies[5] = {&GetPrepareSurfaces(), &GetPatchCorner1(), &GetPatchCorner2(), &GetPatchCorner3(),
                              &GetPatchCorner4()};
    // The loop does not stop at a failure: the remaining bodies are still converted, and a later
    // success cannot reset the state because only failures assign it.
    for (int i = 0; i < 5; ++i)
      if (InputContainer(*bodies[i], containers[i]) != BLXOperatorState::Success)
        state = BLXOperatorState::UnusableInput;
  }
  const KorBrShell* shell = nullptr;
  Kor3dPoint corners[4];
  if (state == BLXOperatorState::Success) {
    shell = BLXFirstMemberOf<KorBrShell>(containers[0]);
    if (!shell) {
      BLXSoftAssertion(kSource, kAtNoShell);
      state = BLXOperatorState::UnusableInput;
    }
    // Runs on after a missing shell or a bad corner, so one run reports each vertex that has no
    // point, not just the first.
    for (int i = 0; i < 4; ++i) {
      const KorBrVertex* vertex = BLXFirstMemberOf<KorBrVertex>(containers[i + 1]);
      if (!vertex) {
        // Without a vertex the corner would stay at the origin, where it may
        // match a surface corner: refused.
        state = BLXOperatorState::UnusableInput;
      } else if (!vertex->geometry_attached()) {
        BLXSoftAssertion(kSource, kAtVertexWithoutPoint);
        state = BLXOperatorState::UnusableInput;
      } else {
        corners[i] = vertex->geometry();
      }
    }
  }
  const double g1 = GetG1ToleranceAngle(), g0 = GetG0ToleranceLength();
  const int extension = GetG0ExtensionFactor();
  // A working copy: the raised orders take effect only through SetApproximationParameters below,
  // and MakePatch reads the parameters afresh. This block does not look at the state, so the
  // orders are raised even in a run that ends as OutputPresent or UnusableInput. Orders 3 and 5
  // become 4 and 5.
  BLXApproximationParameters approximation = GetApproximationParameters();
  if (!approximation.GetToleranceEnabled() && (approximation.GetMinOrderU() < kLeastOrderWithoutTolerance ||
                                               approximation.GetMinOrderV() < kLeastOrderWithoutTolerance)) {
    if (approximation.GetMinOrderU() < kLeastOrderWithoutTolerance)
      approximation.SetMinOrderU(kLeastOrderWithoutTolerance);
    if (approximation.GetMinOrderV() < kLeastOrderWithoutTolerance)
      approximation.SetMinOrderV(kLeastOrderWithoutTolerance);
    SetApproximationParameters(approximation);
  }
  // The shell check runs only with a shell; without one the earlier state stays.
  if (shell && !BLXPatchFromPatchesShellCheck(shell, corners, g0, g1, extension, kSource))
    state = BLXOperatorState::UnusableInput;
  if (state == BLXOperatorState::Success) state = MakePatch(shell, corners, g0, g1);
  return FinishRun(state);
}

// Expects a non-null shell and corners that passed the shell check. The deviations are stored on
// the operator as a side effect, also when a later stage fails.
int BLXCLAKorPatchFromPatches::MakePatch(const KorBrShell* shell, const Kor3dPoint corners[4], double g0, double g1) {
  BLXTopAdaptor& adaptor = GetAdaptor();
  // May be null; only the separator call needs the guard, the kernel is given the pointer either
  // way.
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();
  auto kernel = std::make_unique<KorBtSurfaceFromShellOperator>(shell, nullptr, kBuildBendAngle, 3, 3, 0.1, 0.1);
  kernel->clear();
  kernel->set_object_dependency(recorder);
  kernel->set_bend_angle(g1);
  kernel->set_boundary_as_polygon_flag(false);
  BLXMapApproximationOptions(GetApproximationParameters(), kernel->approximation_options(), 0);
  // Step 2 must end normal, whereas step 3 below is stopped only by an outright failure and goes
  // on with a lesser result.
  if (!kernel->perform_operation(2).normal()) {
    BLXSoftAssertion(kSource, kAtStepTwo);
    return BLXOperatorState::ResultFailure;
  }
  KorArray<Kor3dPoint> surfaceCorners;
  kernel->get_surface_corners(surfaceCorners);
  // Four distinct corner positions have to be chosen below, which a shorter list cannot supply.
  if (surfaceCorners.size() < 4) {
    BLXSoftAssertion(kSource, kAtTooFewCorners);
    return BLXOperatorState::ResultFailure;
  }
  int index[4];
  // The indices count from 1, and 0 means that no surface corner was near enough. The shell check
  // used the extension factor instead of this one, so a point accepted there can still get 0 here;
  // the kernel call below then decides.
  for (int i = 0; i < 4; ++i)
    index[i] = BLXPatchFromPatchesNearestCorner(corners[i], surfaceCorners, kCornerSearchFactor * g0);
  if (!kernel->set_surface_corners(index[0], index[1], index[2], index[3])) {
    BLXSoftAssertion(kSource, kAtCornersRefused);
    return BLXOperatorState::ResultFailure;
  }
  if (kernel->perform_operation(3).failed()) return BLXOperatorState::ResultFailure;
  // Takes ownership at once, so each return before the release below frees the surface.
  std::unique_ptr<KorCgSurface> surface(kernel->get_surface());
  // A null surface is reported here but does not end the run yet: the deviations and the quality
  // code still come first, and a bad quality code is returned in preference to the plain failure.
  if (!surface) BLXSoftAssertion(kSource, kAtNoSurface);
  Kor3dPoint a, b, c, d;
  double deviation = 0.0, boundary = 0.0;
  if (!kernel->get_deviation(a, b, deviation, c, d, boundary).normal()) return BLXOperatorState::ResultFailure;
  // Written before the quality check, so a caller whose run ends with a quality code can still
  // read how far the surface is off. Of the four points only the second of each pair is published.
  SetDeviationSurface(deviation);
  SetDeviationPositionSurface(BLXConvert3d::Point(b));
  SetDeviationBoundary(boundary);
  SetDeviationPositionBoundary(BLXConvert3d::Point(d));
  const int state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(kernel->get_result_qualities()));
  // The qualities have been read by now, and the surface is held by its own pointer, so the kernel
  // can go before the result is built.
  kernel.reset();
  if (state != BLXOperatorState::Success) return state;
  if (!surface) return BLXOperatorState::ResultFailure;
  KorBtContainer* result = adaptor.result_container();
  if (!result) return BLXOperatorState::ResultFailure;
  // The container gets the raw pointer while the unique_ptr still owns the surface; ownership is
  // given up only after a result that did not fail, so a refused surface is freed on return.
  const KorResult added = result->add_member(surface.get());
  // A result that is neither normal nor failed is reported, yet the surface counts as added and
  // the run goes on.
  if (!added.normal()) BLXSoftAssertion(kSource, kAtSurfaceNotAdded);
  if (added.failed()) return BLXOperatorState::ResultFailure;
  surface.release();  // held by the result container
  return DeliverResult(kAtRestructuringRefused);
}

BLX_PLUGIN_MODULE_KEEPING_BASE_ID(BLXCLAKorPatchFromPatches, BLXCLAPatchFromPatches,
                                  CLSID_BLXFactoryAccessKorPatchFromPatches, BLXIPatchFromPatchesOperator)
