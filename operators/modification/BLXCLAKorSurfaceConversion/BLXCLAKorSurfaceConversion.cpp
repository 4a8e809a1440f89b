// The surface-conversion operator plug-in module: BLXCLAKorSurfaceConversion,
// its run and the kernel calls per container member, served by
// CLSID_BLXFactoryAccessKorSurfaceConversion.
#include "BLXCLAKorSurfaceConversion.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "Kor3dResObj.h"
#include "KorBrContainer.h"
#include "KorBrShell.h"
#include "KorBtChessboardShellApproximationOperator.h"
#include "KorBtCopyFactory.h"
#include "KorGtShellApproximateGeometryOperator.h"
#include "KorObjectDependency.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtMemberNotCopied = 140;
// Reported from two places, a pass shell the temporary container refuses and a final shell the
// result container refuses, so the number alone does not tell which.
constexpr int kAtShellNotAdded = 188;

// The code of an in-place approximation that fails.
constexpr int kInPlaceFailed = 21;
}  // namespace

// The largest deviation of the run (-1 until one is measured) and where.
struct BLXCLAKorSurfaceConversion::Largest {
  double value = -1.0;
  Kor3dPoint position;
  // The first offer is taken whatever its value; later ones must be strictly larger, so with equal
  // deviations the earliest position stays.
  void Offer(double deviation, const Kor3dPoint& where) {
    if (value < 0.0 || deviation > value) {
      value = deviation;
      position = where;
    }
  }
};

BLXCLAKorSurfaceConversion::BLXCLAKorSurfaceConversion() = default;

BLXCLAKorSurfaceConversion::~BLXCLAKorSurfaceConversion() = default;

HRESULT BLXCLAKorSurfaceConversion::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {CellRestructuringMapping},
                        {ApproximationMapping},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

// Leaves through FinishRun on each path once BeginRun has been called. The two deviation lists are
// set only at the end, so a run that stops early leaves those outputs as they were.
int BLXCLAKorSurfaceConversion::Run() {
  BeginRun();
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  if (state != BLXOperatorState::Success) return FinishRun(state);
  BLXTopAdaptor& adaptor = GetAdaptor();

  KorBtContainer* container = nullptr;
  const KorResult converted = adaptor.get_container(GetPrepareSurfaces(), container, BLXTopAdaptor::PlaneMapAsHeld);
  if (converted.failed() || !container) return FinishRun(BLXOperatorState::UnusableInput);

  Largest largest;
  // Shared by all members: once it holds a failure, later shells skip the chessboard loop, and the
  // check after the walk turns it into ResultFailure.
  KorResult conversion;
  KorBtContainer* result = adaptor.result_container();
  if (container->empty()) {
    // Nothing measured: -1.
  } else if (!GetApproximationParameters().GetApproxEnabled()) {
    if (KorBr_copy_container_contents(container, result).failed()) return FinishRun(BLXOperatorState::ResultFailure);
    // A plain copy deviates by nothing, and the position keeps its default, which the tests expect
    // to be the origin.
    largest.value = 0.0;
  } else {
    const BLXSurfaceConversionParameters* own = GetOwnParameters();
    // Both conditions are needed: a component of stored version 0 has the flag off and takes the
    // chessboard path even with fusion type 0. The split flag is used on the chessboard path only.
    const bool inPlace = GetApproximationParameters().GetCellFusionType() == 0 && own->ShellApproximationEnabled;
    const bool split =
        GetCellRestructuringParameters().GetRestructuringType() == 1 && own->SplitIntoSingleSegmentsEnabled;
    // In place, the walk goes over the copies in the result container, so the approximation
    // changes those and not the input body's shells. Otherwise it goes over the input, and
    // ConvertMember fills the result.
    const KorBtContainer* walk = container;
    if (inPlace) {
      KorBtCopyFactory copier(adaptor.dependency_recorder());
      copier.set_dependency_options(true, own->CopyDependencyOption != 0, 0);
      if (copier.copy_container(container, result).failed()) return FinishRun(BLXOperatorState::UnusableInput);
      walk = result;
    }
    KorArray<KorCgEntity*> members;
    walk->get_members_in_order_of_addition(members);
    for (KorCgEntity* member : members) {
      state = ConvertMember(member, inPlace, split, largest, conversion);
      if (state != BLXOperatorState::Success) return FinishRun(state);
    }
  }

  if (conversion.failed()) return FinishRun(BLXOperatorState::ResultFailure);
  if (ApplyCellRestructuring(result, GetCellRestructuringParameters(), adaptor.temporary_container(),
                             adaptor.dependency_recorder()) < 0)
    return FinishRun(BLXOperatorState::ResultFailure);
  BLXBody_var body;
  // A missing body sets the state but does not leave, so the lists are still written: an empty
  // container ends with ResultFailure and the deviation -1.
  if (adaptor.get_result_body(body).failed() || !body)
    state = BLXOperatorState::ResultFailure;
  else
    CreateResultBody(body);
  auto deviations = std::make_unique<DRXRawColldouble>();
  deviations->Append(largest.value);
  auto positions = std::make_unique<DRXListValDRXMathPoint>();
  positions->Append(BLXConvert3d::Point(largest.position));
  SetDeviationList(deviations.release());
  SetDeviationPositionList(positions.release());
  return FinishRun(state);
}

// Returns Success or the code that ends the walk. A failed chessboard operation can still come
// back as Success with the failure held in `conversion`, so the caller must check both.
int BLXCLAKorSurfaceConversion::ConvertMember(KorCgEntity* member, bool inPlace, bool split, Largest& largest,
                                              KorResult& conversion) {
  BLXTopAdaptor& adaptor = GetAdaptor();
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  auto* shell = dynamic_cast<KorBrShell*>(member);
  const double modelResolution = GetUsableModelResolution();
  double resolution = modelResolution;
  if (shell) {
    double first = 0.0, second = 0.0;
    shell->get_tolerances(first, second);
    // Takes the larger of the two tolerances if positive, else the same-point tolerance: 0.001 and
    // 0.01 give 0.01, 0.01 and 0 give 0.01, 0 and 0 give the fallback.
    resolution = second > first && second > 0.0 ? second : first > 0.0 ? first : Kor3dResObj::same_point_tol();
  }
  KorBtChessboardShellApproximationOperator chessboard(recorder, resolution, 0.026, 0.1, KorCg::G2, true, false);
  BLXMapApproximationOptions(GetApproximationParameters(), chessboard.approximation_options(), 0);
  const double samePoint = Kor3dResObj::same_point_tol();
  KorGtShellApproximateGeometryOperator inPlaceOperator(nullptr, samePoint, samePoint, 0.02, 0.026, 0.1, KorCg::G2);
  inPlaceOperator.set_model_resolution(resolution);
  // Raised only after the chessboard and the in-place model resolution have taken the shell's own
  // value. With a shell tolerance of 0.001 and a model resolution of 0.01, those two use 0.001,
  // while the edge and vertex limits below and the later merge use 0.01.
  if (modelResolution > resolution) resolution = modelResolution;
  inPlaceOperator.set_max_shell_edge_tolerance(resolution);
  inPlaceOperator.set_max_shell_vertex_tolerance(resolution);
  BLXMapApproximationOptions(GetApproximationParameters(), inPlaceOperator.approximation_options(), 0);

  if (inPlace) {
    // A member that is no shell is already in the result container as it is.
    if (!shell) return BLXOperatorState::Success;
    inPlaceOperator.set_shell(shell);
    if (inPlaceOperator.perform_operation().failed()) {
      SetErrorClassification(1);
      return kInPlaceFailed;
    }
    // Checked before the deviation is offered, so a rejected shell does not count towards the
    // largest one.
    const int quality =
        CheckOperatorResultQualities(BLXMapOperatorResultQualities(inPlaceOperator.get_result_qualities()));
    if (quality != BLXOperatorState::Success) return quality;
    Kor3dPoint point, position;
    const double deviation = inPlaceOperator.get_maximum_deviation_per_shell(point, position);
    largest.Offer(deviation, position);
    return BLXOperatorState::Success;
  }

  KorBtContainer* result = adaptor.result_container();
  if (!shell) {
    // Passes into the result unchanged.
    KorBtCopyFactory copier(recorder);
    std::unique_ptr<KorCgEntity> copy(copier.make_copy(member));
    // The copy stays owned here until the container has accepted it; on failure the unique_ptr
    // deletes it.
    if (!copy || !result || result->add_member(copy.get()).failed()) {
      BLXSoftAssertion(IsA(), kAtMemberNotCopied);
      return BLXOperatorState::ResultFailure;
    }
    copy.release();  // held by the result container
    return BLXOperatorState::Success;
  }

  chessboard.add_shell(shell);
  chessboard.set_split_into_single_segments(split);
  // The collected shells are ours until a container holds them.
  KorArray<KorBrShell*> collected;
  auto release = [&collected]() {
    for (KorBrShell* s : collected) delete s;
    collected.set_size(0);
  };
  KorBtContainer* temporary = adaptor.temporary_container();
  int state = BLXOperatorState::Success;
  // The largest deviation of the passes before: a repeated pass measures
  // against the previous one, so its deviations count on top of it.
  double before = 0.0;
  // Negative means no pass yet, so the first pass can be repeated whatever its shell count.
  int previous = -1;
  while (!conversion.failed()) {
    conversion.merge(chessboard.perform_operation());
    state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(chessboard.get_result_qualities()));
    if (state != BLXOperatorState::Success) break;
    release();
    const int n = chessboard.n_result_shells();
    double passLargest = before;
    bool single = true;
    for (int i = 0; i < n; ++i) {
      KorBrShell* made = chessboard.get_result_shell(i);
      if (!made) continue;
      Kor3dPoint point, position;
      // If the first pass deviates by at most 3e-5 and the second measures 2e-5 against it, 5e-5
      // is offered.
      const double deviation = before + chessboard.get_maximum_deviation(i, point, position);
      largest.Offer(deviation, position);
      passLargest = std::max(passLargest, deviation);
      single = single && made->n_faces() < 2;
      collected.append(made);
    }
    // The count must drop strictly after the first repeat, which also guarantees an end:
    // single-face passes giving 3, 2 and 2 shells stop after the third, since 2 is not below 2.
    // One shell, or any shell with several faces, stops at once.
    if (!(n > 1 && (previous < 0 || n < previous) && single)) break;
    previous = n;
    // Already contains the earlier passes, because each deviation was summed with `before`; adding
    // them again would count them twice.
    before = passLargest;
    chessboard.clear();
    // Taking face 0 alone is enough because `single` ruled out shells with a second face.
    for (KorBrShell* s : collected) chessboard.add_surface(s->face(0));
    // The faces stay alive in the temporary container for the next pass.
    for (KorBrShell*& s : collected)
      if (temporary && temporary->add_member(s).ok()) s = nullptr;
    // Shells the temporary container took are null by now. Dropping them leaves those still owned
    // here, so an empty list means the next pass starts with nothing to free.
    KorArray<KorBrShell*> kept;
    for (KorBrShell* s : collected)
      if (s) kept.append(s);
    collected = kept;
    if (!collected.empty()) {
      // A shell no container took would go with its faces: stop here.
      BLXSoftAssertion(IsA(), kAtShellNotAdded);
      release();
      return BLXOperatorState::ResultFailure;
    }
  }
  if (state != BLXOperatorState::Success) {
    release();
    return state;
  }

  KorArray<KorBrShell*> merged;
  // A merge that does not succeed is no error: the unmerged shells go into the result. After a
  // successful one the inputs are not deleted here; the tests count them among the temporary
  // container's shells.
  if (collected.size() > 1 && KorBt_merge_result_shells(collected, merged, recorder, temporary, resolution).ok()) {
    collected = merged;
  }
  for (std::size_t i = 0; i < collected.size(); ++i) {
    if (!result || result->add_member(collected[i]).failed()) {
      BLXSoftAssertion(IsA(), kAtShellNotAdded);
      // Shells before i already belong to the result; the refused one and those after it are still
      // ours. If the second of three is refused, indices 1 and 2 are deleted and index 0 stays.
      for (std::size_t k = i; k < collected.size(); ++k) delete collected[k];
      collected.set_size(0);
      return BLXOperatorState::ResultFailure;
    }
  }
  // Emptied without deleting, since the result container now holds the shells.
  collected.set_size(0);
  return BLXOperatorState::Success;
}

BLX_PLUGIN_MODULE(BLXCLAKorSurfaceConversion, BLXCLASurfaceConversion, CLSID_BLXFactoryAccessKorSurfaceConversion,
                  BLXISurfaceConversionOperator)
