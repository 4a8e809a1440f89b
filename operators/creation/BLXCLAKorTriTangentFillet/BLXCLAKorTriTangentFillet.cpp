// The tri-tangent fillet operator plug-in module: BLXCLAKorTriTangentFillet
// and its run, served by CLSID_BLXFactoryAccessKorTriTangentFillet.
#include "BLXCLAKorTriTangentFillet.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXITriTangentFilletOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorBrContainer.h"
#include "KorBrShell.h"
#include "KorBtFilletOperator.h"
#include "KorObjectDependency.h"

namespace {
// The source name given with each soft assertion of this module.
constexpr const char* kSource = "BLXCLAKorTriTangentFillet";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtChangeListSize = 100;
// Raised for a Parametrization outside 0 to 5. The run goes on with segment type 0.
constexpr int kAtSegmentType = 101;
constexpr int kAtKernelFailed = 102;
constexpr int kAtRestructuringRefused = 103;
constexpr int kAtResultBody = 104;
// Raised when no output body is present after CreateResultBody. It leaves the state as it is,
// unlike the two reports before it.
constexpr int kAtOutputBody = 105;

// The first value of a change list set the kernel's change flag when it is
// positive; an empty list has no first value and counts as not positive.
bool TriTangentFilletChangeFlag(const DRXRawCollint& list) {
  // The size is tested first because element 1, the first one of this 1-based list, does not exist
  // in an empty list. A list of 0 and 1 gives false, since the second value is not read.
  return list.Size() > 0 && list[1] > 0;
}

// Deletes the shells and empties the array, so a later pass over it cannot delete them again.
void TriTangentFilletDeleteShells(KorArray<KorBrShell*>& shells) {
  for (KorBrShell* s : shells) delete s;
  shells.clear();
}
}  // namespace

BLXCLAKorTriTangentFillet::BLXCLAKorTriTangentFillet() = default;
BLXCLAKorTriTangentFillet::~BLXCLAKorTriTangentFillet() = default;

// Cell restructuring is the one component attached with a localization of its own here; the others
// are attached without one.
HRESULT BLXCLAKorTriTangentFillet::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {CellRestructuringMapping, BLXMakeTriTangentFilletCellRestructuringLocalization()},
                        {ApproximationMapping},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

// Turns one body list into shells and answers a state code, which Run takes over directly. The
// shells stay property of the bodies' containers: Run hands them to the kernel and does not delete
// them.
int BLXCLAKorTriTangentFillet::CollectShells(const DRXListValBLXBody_var& bodies, KorArray<KorBrShell*>& shells) {
  KorArray<KorBtContainer*> containers;
  if (GetAdaptor().get_containers(bodies, containers, BLXTopAdaptor::PlaneMapAsHeld).failed() || containers.size() == 0)
    return BLXOperatorState::UnusableInput;
  for (KorBtContainer* container : containers) {
    // A null container is passed over. If nothing else yields a shell, the list ends with the code
    // for no shell, not with the one for a failed conversion.
    if (!container) continue;
    KorArray<KorCgEntity*> entities;
    KorBt_extract_from_container(container, entities, nullptr, false, false);
    // Entities of other kinds, such as the line of a wire body, are dropped by the cast, so a list
    // of wires alone ends as ResultFailure.
    for (KorCgEntity* entity : entities)
      if (auto* shell = dynamic_cast<KorBrShell*>(entity)) shells.append(shell);
  }
  return shells.size() == 0 ? BLXOperatorState::ResultFailure : BLXOperatorState::Success;
}

// The state works as a gate: each step runs only while it is still Success, and the first failing
// step decides the code. There is no early return, so each path ends in FinishRun.
int BLXCLAKorTriTangentFillet::Run() {
  SetErrorClassification(BLXTopOperator::InputErrorClass);
  BLXTopAdaptor& adaptor = GetAdaptor();
  // A fresh model: the cut-off pieces and conversions of an earlier run do
  // not reach this one.
  BeginRun(true);
  const BLXTriTangentFilletParameters* parameters = GetOwnParameters();
  int state = parameters ? BLXOperatorState::Success : BLXOperatorState::ParametersMissing;
  // Placed after the parameter test so that it overrides ParametersMissing, and before Check so
  // that Check is skipped when an earlier output is still present.
  if (GetOutputBody()) state = BLXOperatorState::OutputPresent;
  if (state == BLXOperatorState::Success) state = Check();

  // Shells of the three lists.
  KorArray<KorBrShell*> supports1, supports2, limits;
  if (state == BLXOperatorState::Success) state = CollectShells(GetSupport1List(), supports1);
  if (state == BLXOperatorState::Success) state = CollectShells(GetSupport2List(), supports2);
  if (state == BLXOperatorState::Success) state = CollectShells(GetLimitList(), limits);
  // CollectShells has already refused empty arrays, so past this test each array holds exactly one
  // shell and index 0 is valid below.
  if (state == BLXOperatorState::Success && (supports1.size() > 1 || supports2.size() > 1 || limits.size() > 1))
    state = BLXOperatorState::UnusableInput;

  // The change lists: one value per shell expected, the first one read.
  const DRXRawCollint change1 = GetChangeSupport1(), change2 = GetChangeSupport2(), changeLimit = GetChangeLimit();
  // A wrong count is reported but does not stop the run. One shell with an empty change list, for
  // example, goes on with the flag false.
  if (change1.Size() != static_cast<int>(supports1.size()) || change2.Size() != static_cast<int>(supports2.size()) ||
      changeLimit.Size() != static_cast<int>(limits.size()))
    BLXSoftAssertion(kSource, kAtChangeListSize);

  // The recorder may be null. It is also handed to the kernel and to the cell restructuring, so
  // the separator has to be set before either of them uses it.
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();

  // Stays null when an early state stops the run; the blocks below use that to tell whether a
  // kernel was built.
  std::unique_ptr<KorBtFilletOperator> kernel;
  if (state == BLXOperatorState::Success && parameters) {
    // The offset value counts only with its switch: without UseOffset the kernel gets 0.0,
    // whatever GetOffset holds.
    kernel = std::make_unique<KorBtFilletOperator>(
        supports1[0], supports2[0], limits[0], recorder, GetUseOffset() ? GetOffset() : 0.0,
        TriTangentFilletChangeFlag(change1), TriTangentFilletChangeFlag(change2),
        TriTangentFilletChangeFlag(changeLimit));
    if (GetExtrapolate1() || GetExtrapolate2()) kernel->set_extend(GetExtrapolate1() != 0, GetExtrapolate2() != 0);
    if (GetMatchEnd1() || GetMatchEnd2()) {
      kernel->set_match_edgecurves(GetMatchEnd1() != 0, GetMatchEnd2() != 0);
      // Nested on purpose: face limitation 2 has no effect unless at least one end is matched.
      if (GetFaceLimitation() == 2) kernel->set_match_edgecurves_natural(true);
    }
    const int quality = BLXTriTangentFilletTransitionQuality(GetGkValue());
    kernel->set_continuity_to_shell(0, quality);
    kernel->set_continuity_to_shell(1, quality);
    if (GetUseMinRadius()) kernel->set_midradius(GetMinRadius());
    const int segmentType = BLXTriTangentFilletSegmentType(GetParametrization());
    // The 0 is reported and still passed on, so an unknown Parametrization does not fail the run
    // here.
    if (segmentType == 0) BLXSoftAssertion(kSource, kAtSegmentType);
    kernel->set_segment_type(segmentType);
    // Segment types 4 to 6 come from Parametrization 3 to 5. For the other types the
    // simplification value is not passed.
    if (segmentType >= 4 && segmentType <= 6) kernel->set_seg_tolerance(GetSimplification());
    BLXMapApproximationOptions(GetApproximationParameters(), kernel->approximation_options(), 0);
    if (GetTrimSupport1()) kernel->set_trim_underlying_shell(0, true);
    if (GetTrimSupport2()) kernel->set_trim_underlying_shell(1, true);
    kernel->set_detailed_dependency_result(true);
    kernel->set_G1_assured(true);
    // Set for stored versions 0 to 4 and below -1. At the head and at version 5 the kernel keeps
    // the version it was built with.
    if (parameters->ResetKernelVersion) kernel->reset_version(parameters->KernelVersion);
    // A failure only sets the state. The kernel object stays, because its error condition is read
    // further down.
    if (kernel->perform_operation().failed()) {
      BLXSoftAssertion(kSource, kAtKernelFailed);
      state = BLXOperatorState::KernelFailure;
    }
  }

  // Everything below reads the kernel operator, so only a built one: an
  // early state stands as it is.
  KorArray<KorBrShell*> merged;
  KorArray<KorCgEntity*> intermediate;
  KorArray<double> values;
  KorArray<Kor3dPoint> points;
  KorArray<Kor3dPlane> planes;
  const bool trimmed = GetTrimSupport1() || GetTrimSupport2();
  if (kernel) {
    // Taken here even after a failed run, but applied to the state only once the merged shells
    // have been fetched without error.
    const int quality = CheckOperatorResultQualities(BLXMapOperatorResultQualities(kernel->get_result_qualities()));
    if (trimmed) {
      KorArray<KorBrShell*> shells;
      kernel->get_result_shells(shells);
      // A local container used just for counting. A shell it refuses has no owner and is deleted
      // at once; the count is taken before the container goes out of scope.
      KorBtContainer counted;
      for (KorBrShell* shell : shells)
        if (counted.add_member(shell).failed()) delete shell;
      adaptor.count_container(&counted, GetCellRestructuringParameters());
    }
    // The merged shells of a fillet the kernel made; a failed run keeps its
    // own error condition for the refinement below.
    bool mergeFailed = false;
    if (state == BLXOperatorState::Success) {
      const KorResult result = kernel->get_merged_results(merged);
      // An empty merge without an error is a failure too, but mergeFailed stays false then, so the
      // refinement reads the general error condition and not that of the merge.
      if (!result.ok() || merged.size() == 0) {
        mergeFailed = !result.ok();
        state = BLXOperatorState::KernelFailure;
      }
      if (trimmed) kernel->get_intermediate_entities(intermediate);
    }
    if (state == BLXOperatorState::Success) {
      kernel->get_deviation_values(values);
      kernel->get_deviation_points(points);
      kernel->get_manipulator_planes(planes);
    } else if (state == BLXOperatorState::KernelFailure) {
      // Example: condition 5 with 10 as its first indicator gives 22 + 3 = 25. Later indicators
      // are not read, and an empty list is passed as null because it has no front element.
      const KorBtFilletOperator::ErrorCondition& condition =
          mergeFailed ? kernel->get_merge_error_condition() : kernel->get_error_condition();
      state = BLXTriTangentFilletStateOfKernelError(
          condition.number, condition.indicators.empty() ? nullptr : &condition.indicators.front());
    }
    if (state == BLXOperatorState::Success) {
      state = quality;
      if (quality == BLXOperatorState::Success) {
        KorBtContainer* results = adaptor.result_container();
        std::size_t k = 0;
        // The container takes over each shell it accepts. On a refusal the loop stops with k still
        // on the refused shell: with three shells and the second refused, k is 1, and the loop
        // below deletes shells 1 and 2.
        for (; k < merged.size(); ++k) {
          const KorResult added = results->add_member(merged[k]);
          if (added.failed()) {
            state = BLXOperatorState::ResultFailure;
            break;
          }
        }
        for (; k < merged.size(); ++k) delete merged[k];
        // Cleared because the accepted shells now belong to the result container; without this the
        // clean-up below would delete them a second time.
        merged.clear();
        if (trimmed && state == BLXOperatorState::Success) {
          for (KorCgEntity* entity : intermediate)
            if (adaptor.temporary_container()->add_member(entity).failed()) delete entity;
          intermediate.clear();
        }
      }
    }
    // Reached with shells still in the arrays when the quality check refused the result or the run
    // failed after filling them. Nobody else owns them at this point.
    TriTangentFilletDeleteShells(merged);
    for (KorCgEntity* entity : intermediate) delete entity;
    intermediate.clear();
  }

  if (kernel && state == BLXOperatorState::Success) {
    const BLXCellRestructuringParameters& cells = GetCellRestructuringParameters();
    BLXBody_var body;
    // Works on the result container in place, so it must come before the result body is fetched
    // from that container.
    if (ApplyCellRestructuring(adaptor.result_container(), cells, adaptor.temporary_container(), recorder) < 0) {
      BLXSoftAssertion(kSource, kAtRestructuringRefused);
      state = BLXOperatorState::ResultFailure;
    } else if (adaptor.get_result_body(body).failed() || !body) {
      BLXSoftAssertion(kSource, kAtResultBody);
      state = BLXOperatorState::ResultFailure;
    } else {
      CreateResultBody(body);
      if (!GetOutputBody()) BLXSoftAssertion(kSource, kAtOutputBody);
      // The three lists are created on the heap and given to the setters below, which take them
      // over; they must not be deleted or used here afterwards.
      auto* deviations = new DRXRawColldouble();
      for (double v : values) deviations->Append(v);
      auto* positions = new DRXListValDRXMathPoint();
      BLXConvert3d::PointArray(points, *positions);
      auto* arcPlanes = new DRXListValDRXMathPlane();
      BLXConvert3d::PlaneArray(planes, *arcPlanes);
      SetLargestDeviation(BLXTriTangentFilletLargestDeviation(values));
      SetDeviationList(deviations);
      SetDeviationPositionList(positions);
      SetArcPlanes(arcPlanes);
    }
  }
  // The deviation values, points and planes were copied to local arrays, so nothing below needs
  // the kernel any more.
  kernel.reset();
  return FinishRun(state);
}

BLX_PLUGIN_MODULE(BLXCLAKorTriTangentFillet, BLXCLATriTangentFillet, CLSID_BLXFactoryAccessKorTriTangentFillet,
                  BLXITriTangentFilletOperator)
