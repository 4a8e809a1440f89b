// The patch-from-curves operator plug-in module (second generation):
// BLXCLAKorPatchFromCurves2 and its run, served by
// CLSID_BLXFactoryAccessKorPatchFromCurves2.
#include "BLXCLAKorPatchFromCurves2.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIPatchFromCurves2Operator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "BLXPatchFromCurves2Errors.h"
#include "KorBrContainer.h"
#include "KorObjectDependency.h"
#include "KorPatchFromCurves2.h"

namespace {
// Passed with a report position to each soft assertion; the pair identifies the place in the log.
constexpr const char* kSource = "BLXCLAKorPatchFromCurves2";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtEdgeConversion = 60;
constexpr int kAtSupportConversion = 61;
constexpr int kAtRestructuringType = 62;
constexpr int kAtRestructuringRefused = 63;
constexpr int kAtResultBody = 64;
constexpr int kAtResultIndex = 65;
constexpr int kAtNoResultBody = 66;

DRXMathPoint Origin() {
  return DRXMathPoint(0.0, 0.0, 0.0);
}
}  // namespace

// A negative value marks "not written yet". GetG2DeviationEdge and GetT1DeviationCorner rely on it
// to tell the marker from a real deviation, so another start value would be scaled to percent.
BLXCLAKorPatchFromCurves2::BLXCLAKorPatchFromCurves2() {
  for (int o = 0; o < 4; ++o)
    for (int k = 0; k < 4; ++k) {
      edge_[o][k] = -1.0;
      edgePosition_[o][k] = Origin();
    }
  for (int k = 0; k < 4; ++k) {
    cornerG0_[k] = cornerG1_[k] = cornerT1_[k] = -1.0;
    cornerPosition_[k] = Origin();
  }
}

BLXCLAKorPatchFromCurves2::~BLXCLAKorPatchFromCurves2() = default;

// The own parameters lead the list, ahead of the mapping components. Only cell restructuring gets
// a localization here; approximation and result qualities use their mapping components without
// one.
HRESULT BLXCLAKorPatchFromCurves2::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {CellRestructuringMapping, BLXMakePatchFromCurves2CellRestructuringLocalization()},
                        {ApproximationMapping},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

// The index goes straight into the array, so edges count from 0 here, unlike the first generation
// with its [edge - 1]. A refused index returns the same -1.0 as a field that no run has written.
double BLXCLAKorPatchFromCurves2::Edge(int order, int index) {
  if (!IndexOk(index, kAtResultIndex)) return -1.0;
  return edge_[order][index];
}

DRXMathPoint BLXCLAKorPatchFromCurves2::EdgePosition(int order, int index) {
  if (!IndexOk(index, kAtResultIndex)) return Origin();
  return edgePosition_[order][index];
}

double BLXCLAKorPatchFromCurves2::GetG2DeviationEdge(int index) {
  const double value = Edge(2, index);
  // A deviation of 0.025 reads as 2.5, while the marker -1.0 passes through unscaled.
  return value < 0.0 ? value : value * 100.0;
}

double BLXCLAKorPatchFromCurves2::GetG0DeviationCorner(int index) {
  return IndexOk(index, kAtResultIndex) ? cornerG0_[index] : -1.0;
}

double BLXCLAKorPatchFromCurves2::GetG1DeviationCorner(int index) {
  return IndexOk(index, kAtResultIndex) ? cornerG1_[index] : -1.0;
}

double BLXCLAKorPatchFromCurves2::GetT1DeviationCorner(int index) {
  if (!IndexOk(index, kAtResultIndex)) return -1.0;
  return cornerT1_[index] < 0.0 ? cornerT1_[index] : cornerT1_[index] * 100.0;
}

DRXMathPoint BLXCLAKorPatchFromCurves2::GetPositionCorner(int index) {
  return IndexOk(index, kAtResultIndex) ? cornerPosition_[index] : Origin();
}

// BuildPatch is entered only after the early checks succeed, and whatever it returns comes back
// here. FinishRun thus closes every run, so a new exit from BuildPatch should return a state.
int BLXCLAKorPatchFromCurves2::Run() {
  BeginRun(true);
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  if (state == BLXOperatorState::Success) state = BuildPatch();
  return FinishRun(state);
}

int BLXCLAKorPatchFromCurves2::BuildPatch() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // The recorder may be null. The kernel and the cell restructuring then receive the null pointer
  // as well.
  if (recorder) recorder->new_separator();

  // The edge containers are obtained from the adaptor and not released here, while the support
  // containers belong to this function. The kernel gets raw pointers to both; it is declared after
  // the supports and is therefore destroyed before them.
  KorBtContainer* edges[4] = {nullptr, nullptr, nullptr, nullptr};
  std::unique_ptr<KorBtContainer> supports[4];
  bool project[4] = {false, false, false, false};
  bool linear[4] = {false, false, false, false};
  bool reparam[4] = {false, false, false, false};
  int transitions[4] = {-1, -1, -1, -1};
  for (int i = 0; i < 4; ++i) {
    const KorResult converted = adaptor.get_container(GetEdgeBody(i), edges[i], BLXTopAdaptor::PlaneMapAsHeld);
    // A failed conversion is reported only if a container was nevertheless delivered, and the loop
    // goes on in either case. An edge without a container is legitimate at this point, because a
    // patch may have fewer than four edges.
    if (converted.failed() && edges[i]) BLXSoftAssertion(kSource, kAtEdgeConversion);
    supports[i] = std::make_unique<KorBtContainer>();
    DRXListValBLXBody_var& bodies = GetSupportBodies(i);
    // The body list counts from 1, unlike the edge arrays around it.
    for (int j = 1; j <= bodies.Size(); ++j) {
      KorBtContainer* support = nullptr;
      const KorResult made = adaptor.get_container(bodies[j], support, BLXTopAdaptor::PlaneMapAsHeld);
      if (!support) continue;
      if (made.failed()) BLXSoftAssertion(kSource, kAtSupportConversion);
      // The supports of all bodies of an edge are merged into one container. The membership test
      // keeps an entity that occurs in two of the bodies from being entered twice.
      for (KorCgEntity* member : *support)
        if (!supports[i]->is_member(member)) supports[i]->add_member(member);
    }
    project[i] = GetProject(i) != 0;
    linear[i] = GetLinear(i) != 0;
    reparam[i] = GetReparam(i) != 0;
    transitions[i] = GetTransition(i);
  }
  // Only the first two edges are mandatory; the other two may go to the kernel as null. This
  // return comes before the consistency check, so the corner fields keep their earlier values.
  if (!edges[0] || !edges[1]) return BLXOperatorState::UnusableInput;

  KorPatchFromCurves2 kernel(1, 3, recorder, adaptor.result_container(), adaptor.temporary_container(), edges[0],
                             edges[1], edges[2], edges[3], supports[0].get(), supports[1].get(), supports[2].get(),
                             supports[3].get());
  const BLXApproximationParameters& approximation = GetApproximationParameters();
  kernel.set_tolerance(GetGap(), GetAngle(), 0.0, 0.0);
  kernel.set_approximation_enabled(approximation.GetApproxEnabled());
  KorAp2MApproximationParameters mapped;
  BLXMapApproximationParameters(approximation, mapped);
  kernel.set_approximation_parameters(mapped);
  kernel.set_deviation_type(KorGt_DevSurface);
  const BLXPatchFromCurves2Parameters* own = GetOwnParameters();
  kernel.set_new_journaling(own->NewJournaling);

  Kor3dPoint corners[4];
  // A local copy, because the kernel can change it during the consistency check. It goes back to
  // the operator only after that check has passed.
  int alternative = GetAlternative();
  int error = 0;
  int state = BLXOperatorState::Success;
  // The three corner deviation arrays are members and are filled directly by the kernel, so they
  // are updated even when the input is refused. The error mapping below depends on this, as it
  // reads the G0 and G1 values.
  if (!kernel.input_consistent(transitions, project, linear, GetAdapt() != 0, cornerG0_, cornerG1_, cornerT1_, corners,
                               alternative, GetNextAlternative() != 0, error)) {
    const BLXPatchFromCurves2Error mapped_error =
        BLXPatchFromCurves2MapConsistencyCode(error, GetGap(), cornerG0_, cornerG1_, approximation);
    // Classified errors carry an input-error class and arguments along with their state; others
    // return the mapped state alone.
    if (mapped_error.classified) {
      SetErrorClassification(BLXTopOperator::InputErrorClass);
      SetErrorArguments(mapped_error.arguments);
    }
    state = mapped_error.state;
  } else {
    const BLXCellRestructuringParameters& cells = GetCellRestructuringParameters();
    // The journal type stays 0 when cell restructuring is disabled or its type is not 0, 1 or 2.
    // Type 2 gives 2, for instance, while type 3 is reported and the build goes on with 0.
    int journal = 0;
    if (cells.GetCellRestructuringEnabled()) {
      switch (static_cast<int>(cells.GetRestructuringType())) {
        case 0:
        case 1:
        case 2:
          journal = static_cast<int>(cells.GetRestructuringType());
          break;
        default:
          BLXSoftAssertion(kSource, kAtRestructuringType);
          break;
      }
    }
    // The settings from here to set_crown have to be made before make_result, which builds with
    // them.
    kernel.set_journal_output_type(journal);
    kernel.set_qualify_copy_targets_flag(own->QualifyCopyTargets);
    kernel.set_formula_depth(GetFormulaAlignment());
    kernel.set_reparam(reparam);
    kernel.set_twist(true);
    kernel.set_crown(false);
    Kor3dPoint positions[4][4];
    // Each row of edge_ receives one order, G0 to G3, directly. The positions take a detour
    // through kernel points because the fields hold another point type.
    const KorResult made = kernel.make_result(edge_[0], edge_[1], edge_[2], edge_[3], positions[0], positions[1],
                                              positions[2], positions[3]);
    for (int o = 0; o < 4; ++o)
      for (int k = 0; k < 4; ++k) edgePosition_[o][k] = BLXConvert3d::Point(positions[o][k]);
    // The alternative is written back even if the build failed, since the consistency check that
    // may have changed it has already passed. The positions above are likewise copied before the
    // result is tested.
    SetAlternative(alternative);
    if (made.failed()) {
      state = BLXOperatorState::KernelFailure;
    } else {
      // The order matters: a result that fails the quality check is not restructured, because the
      // && stops before the call. Restructuring works on the adaptor's result container and so has
      // to be finished before the result body is taken from it.
      state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(kernel.get_result_qualities()));
      if (state == BLXOperatorState::Success &&
          ApplyCellRestructuring(adaptor.result_container(), GetCellRestructuringParameters(),
                                 adaptor.temporary_container(), recorder) < 0) {
        BLXSoftAssertion(kSource, kAtRestructuringRefused);
        state = BLXOperatorState::ResultFailure;
      }
    }
  }
  // Placed after both branches so that the corner positions match the corner deviations, which are
  // also written when the consistency check fails.
  for (int k = 0; k < 4; ++k) cornerPosition_[k] = BLXConvert3d::Point(corners[k]);
  if (state == BLXOperatorState::Success) {
    BLXBody_var body;
    // A success code without a body counts as a failure too, so the caller is never told of
    // success with nothing to fetch from the adaptor.
    if (adaptor.get_result_body(body).failed() || !body) {
      BLXSoftAssertion(kSource, kAtNoResultBody);
      return BLXOperatorState::ResultFailure;
    }
    if (!CreateResultBody(body)) BLXSoftAssertion(kSource, kAtResultBody);
  }
  return state;
}

BLX_PLUGIN_MODULE(BLXCLAKorPatchFromCurves2, BLXCLAPatchFromCurves2, CLSID_BLXFactoryAccessKorPatchFromCurves2,
                  BLXIPatchFromCurves2Operator)
