// The global surface-offset operator plug-in module: BLXCLAKorGlobalSurfaceOffset,
// its run and the kernel call per shell, served by
// CLSID_BLXFactoryAccessKorGlobalSurfaceOffset.
#include "BLXCLAKorGlobalSurfaceOffset.h"

#include <cstdlib>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "DRXEnvironment.h"
#include "KorBrContainer.h"
#include "KorBrShell.h"
#include "KorBtShellOffsetOperator.h"
#include "KorObjectDependency.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtStepFailed = 120;
constexpr int kAtNullOffsetShell = 146;
constexpr int kAtResultNotAdded = 210;
constexpr int kAtRestructuringRefused = 222;

// The environment switch of offset algorithm 5, read for every shell.
constexpr const char* kAlgorithm5Variable = "WKTR19HF10GlobalOffset";

// The largest value above 0 (the first of equal ones) and its index, else -1.
int LargestPositive(const KorArray<double>& values) {
  // For 0.2, 0.5, 0.5 this ends at index 1, as the second 0.5 is not larger. For -1 and 0, for an
  // empty list or for NaN entries it stays -1, so callers must test the index before using it.
  int at = -1;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] > 0.0 && (at < 0 || values[i] > values[static_cast<std::size_t>(at)])) at = static_cast<int>(i);
  return at;
}
}  // namespace

// What one run builds: the collected offset shells (released unless the
// result container takes them) and the output lists (freed unless handed to
// the input/output class).
struct BLXCLAKorGlobalSurfaceOffset::RunLists {
  // Shells are gathered here and reach the result container only after every shell has been
  // offset, so a failure on a later shell leaves no half-filled result.
  std::vector<std::unique_ptr<KorBrShell>> shells;
  std::unique_ptr<DRXRawColldouble> deviations = std::make_unique<DRXRawColldouble>();
  std::unique_ptr<DRXListValDRXMathPoint> positions = std::make_unique<DRXListValDRXMathPoint>();
  std::unique_ptr<DRXRawColldouble> edgeDeviations[2] = {std::make_unique<DRXRawColldouble>(),
                                                         std::make_unique<DRXRawColldouble>()};
  std::unique_ptr<DRXListValDRXMathPoint> edgePositions[2] = {std::make_unique<DRXListValDRXMathPoint>(),
                                                              std::make_unique<DRXListValDRXMathPoint>()};
  // Starts at 0, so a run in which no shell deviates reports 0. The edge values start at -1, which
  // marks that no positive deviation was found.
  double largest = 0.0;
  double largestEdge[2] = {-1.0, -1.0};
  bool edgesObtained = false;
  Kor3dPoint lastPosition;  // the origin until a shell has a deviation
};

BLXCLAKorGlobalSurfaceOffset::BLXCLAKorGlobalSurfaceOffset() = default;

BLXCLAKorGlobalSurfaceOffset::~BLXCLAKorGlobalSurfaceOffset() = default;

HRESULT BLXCLAKorGlobalSurfaceOffset::AttachOperatorComponentParameters() {
  // The localization copies the inputs as they are now; later changes reach
  // the runs but not the localization.
  auto* localization = DRXNew<BLXGlobalSurfaceOffsetApproximationMappingParametersLocalization>(
      GetSpecificApproximationFlag() == 1, GetResultConstraint(), GetApproximationToleranceLength());
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {CellRestructuringMapping},
                        {ApproximationMapping, localization},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

int BLXCLAKorGlobalSurfaceOffset::Run() {
  BeginRun();
  // A failed check does not return here. The shell loop and the later stages all test the state,
  // so the run falls through to FinishRun without offsetting anything.
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  BLXTopAdaptor& adaptor = GetAdaptor();

  KorArray<KorBtContainer*> containers;
  const KorResult converted = adaptor.get_containers(GetSurfaceList(), containers, BLXTopAdaptor::PlaneMapAsHeld);
  // Set after the early checks, so unusable bodies take precedence over whatever state those gave.
  if (converted.failed() || containers.empty()) state = BLXOperatorState::UnusableInput;

  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();

  RunLists lists;
  const DRXRawCollint* directions = GetChangeOffsetDirectionList();
  for (std::size_t i = 0; i < containers.size(); ++i) {
    KorBtContainer* container = containers[i];
    if (!container) {
      state = BLXOperatorState::ResultFailure;
      break;
    }
    KorArray<KorCgEntity*> members;
    container->get_members_in_order_of_addition(members);
    // A body without members is no error and adds no entry to the output lists.
    if (members.empty()) continue;
    // Entry i + 1 (1-based) belongs to body i; a missing entry does not flip.
    const int position = static_cast<int>(i) + 1;
    // Only a negative entry flips; 0 and positive entries keep the direction, and so does a
    // missing list. The flag holds for all shells of the body.
    const bool flip = directions && directions->IsValidPosition(position) && (*directions)[position] < 0;
    for (KorCgEntity* member : members) {
      if (state != BLXOperatorState::Success) break;
      // The lists grow per shell, not per body: a first body with two shells and a second with one
      // give three deviation entries. Members of another type are skipped.
      if (auto* shell = dynamic_cast<KorBrShell*>(member)) state = OffsetShell(shell, flip, lists);
    }
  }

  if (state == BLXOperatorState::Success) {
    KorBtContainer* result = adaptor.result_container();
    for (std::unique_ptr<KorBrShell>& shell : lists.shells) {
      if (!result || result->add_member(shell.get()).failed()) {
        BLXSoftAssertion(IsA(), kAtResultNotAdded);
        state = BLXOperatorState::ResultFailure;
        break;
      }
      // Released only after add_member has succeeded. Releasing earlier would leak a refused
      // shell, and not releasing would delete a shell that the container holds.
      shell.release();  // held by the result container
    }
  }
  // Works on the result container, so it must follow the adding of the shells and come before the
  // result body is made from that container. Only a negative return counts as a refusal.
  if (state == BLXOperatorState::Success &&
      ApplyCellRestructuring(adaptor.result_container(), GetCellRestructuringParameters(),
                             adaptor.temporary_container(), recorder) < 0) {
    BLXSoftAssertion(IsA(), kAtRestructuringRefused);
    state = BLXOperatorState::ResultFailure;
  }
  if (state == BLXOperatorState::Success) {
    BLXBody_var body;
    if (adaptor.get_result_body(body).failed() || !body) {
      state = BLXOperatorState::ResultFailure;
    } else {
      // The outputs are set only once there is a result body, so a failed run hands over no new
      // lists and RunLists frees them.
      CreateResultBody(body);
      SetLargestDeviation(lists.largest);
      SetDeviationList(lists.deviations.release());
      SetDeviationPositionList(lists.positions.release());
      // The edge outputs are left alone unless at least one shell delivered edge deviations.
      if (lists.edgesObtained) {
        SetLargestEdgeDeviation(lists.largestEdge[0], lists.largestEdge[1]);
        SetEdgeDeviationList(lists.edgeDeviations[0].release(), lists.edgeDeviations[1].release());
        SetEdgeDeviationPositionList(lists.edgePositions[0].release(), lists.edgePositions[1].release());
      }
    }
  }
  return FinishRun(state);
}

// Offsets one shell with an operator of its own, adds the made shells and their deviations to the
// lists and returns the state. Run stops at the first state other than success, so lists may then
// be partly filled and must not be delivered.
int BLXCLAKorGlobalSurfaceOffset::OffsetShell(KorBrShell* shell, bool flip, RunLists& lists) {
  BLXTopAdaptor& adaptor = GetAdaptor();
  KorBtShellOffsetOperator offset(nullptr, false, nullptr, 0.0, 3, false, 0.01, 0.02618, 0.05, KorGt::SHAPE_BIASED,
                                  KorCg::C2, 0.1, 0.05, 0, 0);
  offset.set_object_dependency(adaptor.dependency_recorder());
  offset.set_transition_flat_limit_angle_tolerance(GetG1ToleranceAngle());
  offset.set_side_surface_flag(GetCreateSideSurfaces() != 0);
  offset.set_offset_distance(GetOffsetDistance());
  BLXMapApproximationOptions(GetApproximationParameters(), offset.approximation_options(), 0);

  const BLXGlobalSurfaceOffsetParameters* own = GetOwnParameters();
  if (own && own->OffsetAlgorithm4Enabled) offset.set_offset_algorithm(4);
  // Comes after algorithm 4 and so wins when both apply. Only the presence of the variable counts,
  // not its value, and the parameter must allow it too.
  if (own && own->OffsetAlgorithm5Allowed && DRXGetEnv(kAlgorithm5Variable) != nullptr) offset.set_offset_algorithm(5);

  if (GetSpecificApproximationFlag() != 0) {
    offset.set_approximation_type(0);
    offset.set_order_increase(GetDeltaOrder(), GetDeltaOrder());
  }
  offset.set_shell(shell);
  // The call names no shell, so it has to follow set_shell.
  if (flip) offset.flip_shell_normal();

  KorResult result = offset.perform_operation_step(3);
  // A result can be neither ok nor failed. Such a result is reported here, but the full operation
  // still runs; only a failed one stops the work.
  if (!result.ok()) BLXSoftAssertion(IsA(), kAtStepFailed);
  if (!result.failed()) {
    if (offset.n_problem_shells() <= 0)
      for (int k = 0; k < 3; ++k)
        if (offset.n_bend_contours(k) > 0) break;
    result = offset.perform_operation();
  }

  if (!result.failed() && offset.perform_operation_done()) {
    KorArray<KorBrShell*> made;
    result = offset.get_offset_entities(made);
    // Ours from here: kept in the collection, released unless the result
    // container takes them.
    bool complete = !result.failed();
    for (KorBrShell* entry : made) {
      // After a failed fetch or a null entry nothing more is collected, and the remaining entries
      // are deleted here because no one else would free them. Shells collected before the null
      // entry stay in the lists and go when Run ends.
      if (!entry || !complete) {
        if (complete) {
          BLXSoftAssertion(IsA(), kAtNullOffsetShell);
          result = KorResult::failure("a null offset shell");
        }
        complete = false;
        delete entry;
        continue;
      }
      lists.shells.emplace_back(entry);
    }
    if (complete) {
      KorArray<Kor3dPoint> exact, at;
      KorArray<double> values;
      result = offset.get_deviations(exact, at, values);
      if (!result.failed()) {
        const int largest = LargestPositive(values);
        double deviation = 0.0;
        // The index is also checked against the positions, as the two arrays could differ in
        // length. Without a usable deviation the shell gets 0 and repeats the position of the
        // shell before it, so both lists still grow by one entry.
        if (largest >= 0 && static_cast<std::size_t>(largest) < at.size()) {
          deviation = values[static_cast<std::size_t>(largest)];
          lists.lastPosition = at[static_cast<std::size_t>(largest)];
        }
        lists.deviations->Append(deviation);
        lists.positions->Append(BLXConvert3d::Point(lists.lastPosition));
        if (deviation > lists.largest) lists.largest = deviation;
      }
      KorArray<Kor3dPoint> points[2];
      KorArray<double> edgeValues[2];
      // Edge deviations are optional: when they cannot be had, the result stays as it is and the
      // shell does not fail.
      if (offset.get_edge_deviations(points[0], edgeValues[0], points[1], edgeValues[1]).ok()) {
        for (int kind = 0; kind < 2; ++kind) {
          const int largest = LargestPositive(edgeValues[kind]);
          // Unlike above, a shell without a positive edge deviation is marked with -1 and a
          // default point, not with 0 and the previous position.
          double value = -1.0;
          Kor3dPoint where;
          if (largest >= 0 && static_cast<std::size_t>(largest) < points[kind].size()) {
            value = edgeValues[kind][static_cast<std::size_t>(largest)];
            where = points[kind][static_cast<std::size_t>(largest)];
          }
          lists.edgeDeviations[kind]->Append(value);
          lists.edgePositions[kind]->Append(BLXConvert3d::Point(where));
          if (value > lists.largestEdge[kind]) lists.largestEdge[kind] = value;
        }
        lists.edgesObtained = true;
      }
    }
  } else if (!result.failed()) {
    // An operation that reports no failure but is not done either has made no shell, so it is
    // turned into a failure instead of passing as an empty success.
    result = KorResult::failure("the offset was not made");
  }

  int state = result.failed() ? BLXOperatorState::ResultFailure : BLXOperatorState::Success;
  // Done after failures too, so that the temporary objects find an owner in either case; one that
  // the container refuses is deleted here.
  if (KorBtContainer* temporary = adaptor.temporary_container()) {
    KorArray<KorCgEntity*> objects;
    offset.get_temporary_objects(objects);
    for (KorCgEntity* object : objects)
      if (temporary->add_member(object).failed()) delete object;
  }
  // The quality check can still turn a finished offset into another state, which ends the loop in
  // Run; it must not replace the state of an offset that already failed.
  if (state == BLXOperatorState::Success)
    state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(offset.get_result_qualities()));
  return state;
}

BLX_PLUGIN_MODULE(BLXCLAKorGlobalSurfaceOffset, BLXCLAGlobalSurfaceOffset, CLSID_BLXFactoryAccessKorGlobalSurfaceOffset,
                  BLXIGlobalSurfaceOffsetOperator)
