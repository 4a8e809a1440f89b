// The first-generation patch-from-curves operator plug-in module:
// BLXCLAKorPatchFromCurves and its run, served by
// CLSID_BLXFactoryAccessKorPatchFromCurves.
#include "BLXCLAKorPatchFromCurves.h"

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIPatchFromCurvesOperator.h"
#include "BLXMapApproximationOptions.h"
#include "KorObjectDependency.h"
#include "KorPatchFromCurves.h"

namespace {
// Names this module in each soft assertion, next to one of the fixed positions below.
constexpr const char* kSource = "BLXCLAKorPatchFromCurves";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtRestructuringType = 70;
// Reported together with a ResultFailure state, when the cell restructuring answers with a
// negative number.
constexpr int kAtRestructuringRefused = 71;
constexpr int kAtResultBody = 72;
constexpr int kAtResultEdge = 73;

// The journal output type of the cell-restructuring parameters.
int JournalOutputType(const BLXCellRestructuringParameters& cells) {
  // The type counts only if restructuring is enabled and the specialized and generic operator is
  // used; otherwise it is not even looked at, and the answer is 0.
  if (!cells.GetCellRestructuringEnabled() || !cells.UseSpecializedAndGenericOperator()) return 0;
  const int type = static_cast<int>(cells.GetRestructuringType());
  if (type >= 0 && type <= 2) return type;
  // A type outside 0 to 2 is reported and then treated as 0, so the run continues.
  BLXSoftAssertion(kSource, kAtRestructuringType);
  return 0;
}
}  // namespace

// Fills the tables with -1 and the origin, so the getters give defined answers before a successful
// run. The first index is the order, the second the edge counted from 0.
BLXCLAKorPatchFromCurves::BLXCLAKorPatchFromCurves() {
  for (int o = 0; o < 4; ++o)
    for (int k = 0; k < 4; ++k) {
      deviation_[o][k] = -1.0;
      position_[o][k] = DRXMathPoint(0.0, 0.0, 0.0);
    }
}

BLXCLAKorPatchFromCurves::~BLXCLAKorPatchFromCurves() = default;

HRESULT BLXCLAKorPatchFromCurves::AttachOperatorComponentParameters() {
  // Gap and angle are read at this moment to build the approximation localization, so they must
  // already hold their intended values when the components are attached.
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {CellRestructuringMapping, BLXMakePatchFromCurvesCellRestructuringLocalization()},
                        {ApproximationMapping, BLXMakePatchFromCurvesApproximationLocalization(GetGap(), GetAngle())},
                        {OpaqueOperationBehaviour}});
}

// Edges are numbered from 1 outside and from 0 in the table, so edge 4 reads column 3. A refused
// edge gives -1, the same answer as an edge without a measurement.
double BLXCLAKorPatchFromCurves::Value(int order, int edge) {
  if (!EdgeOk(edge, kAtResultEdge)) return -1.0;
  return deviation_[order][edge - 1];
}

DRXMathPoint BLXCLAKorPatchFromCurves::Position(int order, int edge) {
  if (!EdgeOk(edge, kAtResultEdge)) return DRXMathPoint(0.0, 0.0, 0.0);
  return position_[order][edge - 1];
}

// Scales the order 2 deviation to percent: 0.05 becomes 5. Negative values pass unscaled,
// otherwise the marker -1 would turn into -100.
double BLXCLAKorPatchFromCurves::GetG2DeviationEdge(int edge) {
  const double value = Value(2, edge);
  return value < 0.0 ? value : value * 100.0;
}

int BLXCLAKorPatchFromCurves::Run() {
  BeginRun(true);
  // The component check must come before BuildPatch, which uses the own parameters without testing
  // for null.
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  if (state == BLXOperatorState::Success) state = BuildPatch();
  return FinishRun(state);
}

// Converts the curves, sets up and runs the kernel, stores its measurements, restructures the
// cells and only then fetches the body. Each step that fails returns its state at once.
int BLXCLAKorPatchFromCurves::BuildPatch() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  KorBtContainer* curves = nullptr;
  const int converted = InputContainer(GetCurves(), curves);
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  if (recorder) recorder->new_separator();
  // Returned only after the separator has been written, so the recorder gets one for a failed
  // conversion too.
  if (converted != BLXOperatorState::Success) return converted;

  const BLXPatchFromCurvesParameters* own = GetOwnParameters();
  KorPatchFromCurves kernel(1, 3, recorder, adaptor.result_container(), adaptor.temporary_container(), curves, GetGap(),
                            GetAngle());
  // Asked before the remaining settings are made, so inconsistent curves cost no further work.
  if (!kernel.input_consistent(GetAdapt() != 0, own->ConsistencyOption)) return BLXOperatorState::UnusableInput;

  const BLXApproximationParameters& approximation = GetApproximationParameters();
  KorAp2MApproximationParameters mapped;
  BLXMapApproximationParameters(approximation, mapped);
  kernel.set_approximation_parameters(mapped);
  const BLXCellRestructuringParameters& cells = GetCellRestructuringParameters();
  kernel.set_journal_output_type(JournalOutputType(cells));
  kernel.set_qualify_copy_targets_flag(own->QualifyCopyTargets);

  int transitions[4];
  // The operator counts transitions from 1 and the kernel from 0, so a transition of 1 is passed
  // as 0; the edges are shifted in the same way.
  for (int edge = 1; edge <= 4; ++edge) transitions[edge - 1] = GetTransition(edge) - 1;
  double values[4][4];
  Kor3dPoint points[4][4];
  // Writes into local arrays, one row of four edges per order. Members are updated only after
  // success, so a failed kernel leaves the earlier measurements in place.
  const KorResult made =
      kernel.make_result(transitions, !approximation.GetApproxEnabled(), GetAlternative(), own->JournalingMethod,
                         values[0], values[1], values[2], values[3], points[0], points[1], points[2], points[3],
                         KorGt_DevSurface, cells.UseSpecializedAndGenericOperator(), own->ResultOption, false);
  if (made.failed()) return BLXOperatorState::KernelFailure;
  for (int o = 0; o < 4; ++o)
    for (int k = 0; k < 4; ++k) {
      deviation_[o][k] = values[o][k];
      position_[o][k] = BLXConvert3d::Point(points[o][k]);
    }
  // Works on the result container itself and so has to run before the body is fetched from it. The
  // measurements are already stored by then and remain readable even if this step refuses.
  if (ApplyCellRestructuring(adaptor.result_container(), cells, adaptor.temporary_container(), recorder) < 0) {
    BLXSoftAssertion(kSource, kAtRestructuringRefused);
    return BLXOperatorState::ResultFailure;
  }
  BLXBody_var body;
  if (adaptor.get_result_body(body).failed() || !body) return BLXOperatorState::ResultFailure;
  if (!CreateResultBody(body)) BLXSoftAssertion(kSource, kAtResultBody);
  return BLXOperatorState::Success;
}

BLX_PLUGIN_MODULE(BLXCLAKorPatchFromCurves, BLXCLAPatchFromCurves, CLSID_BLXFactoryAccessKorPatchFromCurves,
                  BLXIPatchFromCurvesOperator)
