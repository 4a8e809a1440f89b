// The single-cell operator plug-in module: BLXCLAKorSingleCell and its run,
// served by CLSID_BLXFactoryAccessKorSingleCell.
#include "BLXCLAKorSingleCell.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXCLAProject.h"
#include "BLXConvert3d.h"
#include "BLXISingleCellOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorBrContainer.h"
#include "KorBtSingleCell.h"
#include "KorObjectDependency.h"

namespace {
// Makes a single cell on one support body, with an optional reference body, through the kernel
// operator KorBtSingleCell. Run brackets MakeCell between BeginRun and FinishRun. MakeCell
// converts and tests the inputs, passes the settings to the kernel operator and moves the entities
// it produced into the adaptor's result container. The deviations on the support and the boundary
// are written before the state is tested; cell restructuring and the result body follow only on
// success.
constexpr const char* kSource = "BLXCLAKorSingleCell";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtConversion = 100;
// Reported for a continuity setting other than 0 or 1.
constexpr int kAtContinuity = 101;
constexpr int kAtRestructuringRefused = 102;
constexpr int kAtResultBody = 103;
}  // namespace

BLXCLAKorSingleCell::BLXCLAKorSingleCell() = default;
BLXCLAKorSingleCell::~BLXCLAKorSingleCell() = default;

HRESULT BLXCLAKorSingleCell::AttachOperatorComponentParameters() {
  // Only the cell restructuring entry carries a version-dependent localization here; the
  // approximation entry is attached without one.
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping},
                        {CellRestructuringMapping, BLXMakeSingleCellCellRestructuringLocalization()},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

int BLXCLAKorSingleCell::Run() {
  BeginRun(true);
  int state = RunEarlyChecks({BLXPluginCheck::Factory, BLXPluginCheck::Output, BLXPluginCheck::Input});
  if (state == BLXOperatorState::Success) state = MakeCell();
  return FinishRun(state);
}

int BLXCLAKorSingleCell::MakeCell() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  KorArray<KorBtContainer*> supports;
  KorBtContainer* support = nullptr;
  // A failure is reported only if a container was delivered all the same. A null support raises no
  // assertion and is turned into UnusableInput below.
  if (adaptor.get_container(GetSupport(), support, 0).failed() && support) BLXSoftAssertion(kSource, kAtConversion);
  if (support) supports.append(support);
  unsigned char use = 0;
  // The call also fills use, so the flag must not be read before it.
  BLXBody_var& referenceBody = GetReference(use);
  KorBtContainer* reference = nullptr;
  if (referenceBody && adaptor.get_container(referenceBody, reference, 0).failed() && reference)
    BLXSoftAssertion(kSource, kAtConversion);
  int state = BLXOperatorState::Success;
  // The list is tested first because supports[0] must not be read when nothing was appended.
  if (supports.empty() || supports[0]->empty()) state = BLXOperatorState::UnusableInput;
  // A missing or empty reference matters only when use is 1; otherwise the cell is made without
  // it.
  if (use == 1 && (!reference || reference->empty())) state = BLXOperatorState::UnusableInput;
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // Set before the early return, so a run with unusable input still adds a separator.
  if (recorder) recorder->new_separator();
  if (state != BLXOperatorState::Success) return state;

  auto kernel = std::make_unique<KorBtSingleCell>();
  kernel->set_surface_journal_type(3);
  kernel->set_dependency_recorder(recorder);
  kernel->set_support(supports);
  kernel->set_reference(use == 1, reference);
  kernel->set_trim(static_cast<int>(GetTrimMode()) == 1);
  const int continuity = static_cast<int>(GetContinuity());
  // Other values are reported but do not stop the run: a continuity of 2 raises the assertion and
  // is then passed on as 1.
  if (continuity != 0 && continuity != 1) BLXSoftAssertion(kSource, kAtContinuity);
  kernel->set_continuity(continuity == 0 ? 0 : 1);
  kernel->set_maximal_iterations(GetMaximalIterations());
  kernel->set_approximate_support(GetApproximateSupport() == 1);
  KorGtApproximationOptions approximation;
  BLXMapApproximationParameters(GetApproximationParameters(), approximation);
  kernel->set_approximation_parameters(approximation);
  const BLXCellRestructuringParameters& cells = GetCellRestructuringParameters();
  kernel->set_journal_output_type(cells.GetCellRestructuringEnabled() &&
                                          static_cast<int>(cells.GetRestructuringType()) == 1 &&
                                          cells.IsBezierSingleCellsHandledBySpecializedOperator()
                                      ? 1
                                      : 2);
  // Lives from just before the kernel operation until its results have been read, and is released
  // ahead of the kernel operator.
  auto journal = std::make_unique<BLXSingleCellJournal>();
  if (kernel->perform_operation().failed()) state = BLXOperatorState::KernelFailure;
  // A bad selection takes precedence: if the operation failed as well, the caller gets
  // UnusableInput and not KernelFailure. The result qualities are checked only when both the
  // selection and the operation are good.
  if (!kernel->is_selection_ok()) {
    state = BLXOperatorState::UnusableInput;
  } else if (state == BLXOperatorState::Success) {
    state = CheckOperatorResultQualities(BLXMapOperatorResultQualities(kernel->get_result_qualities()));
  }
  KorArray<KorCgEntity*> objects;
  // Done after a failure too, since the entities need an owner: the result container takes them,
  // or they are deleted here.
  kernel->get_result_objects(objects);
  for (KorCgEntity* e : objects)
    if (!adaptor.result_container() || adaptor.result_container()->add_member(e).failed()) delete e;
  KorArray<Kor3dPoint> supportPoints, boundaryPoints;
  KorArray<double> supportValues, boundaryValues;
  // Both deviation sets have to be fetched before the kernel operator is destroyed below.
  const double supportMax = kernel->get_deviation_support(supportPoints, supportValues);
  const double boundaryMax = kernel->get_deviation_boundary(boundaryPoints, boundaryValues);
  journal.reset();
  kernel.reset();
  DRXRawColldouble values;
  DRXListValDRXMathPoint points;
  BLXCopy::DoubleArray(supportValues, values);
  BLXConvert3d::PointArray(supportPoints, points);
  SetDeviationSupport(supportMax, values, points);
  // The two host arrays are used again for the boundary, so the support values must have been
  // handed over by now.
  BLXCopy::DoubleArray(boundaryValues, values);
  BLXConvert3d::PointArray(boundaryPoints, points);
  SetDeviationBoundary(boundaryMax, values, points);
  if (state != BLXOperatorState::Success) return state;
  // Changes the collected result in place and so has to precede the creation of the body. A
  // negative return is a refusal and ends the run without a result.
  if (ApplyCellRestructuring(adaptor.result_container(), cells, adaptor.temporary_container(), recorder) < 0) {
    BLXSoftAssertion(kSource, kAtRestructuringRefused);
    return BLXOperatorState::ResultFailure;
  }
  BLXBody_var body;
  if (adaptor.get_result_body(body).failed()) BLXSoftAssertion(kSource, kAtResultBody);
  // A failed extraction is only reported above; the run fails when there is no body to return.
  if (!body) return BLXOperatorState::ResultFailure;
  CreateResultBody(body);
  return BLXOperatorState::Success;
}

BLX_PLUGIN_MODULE(BLXCLAKorSingleCell, BLXCLASingleCell, CLSID_BLXFactoryAccessKorSingleCell, BLXISingleCellOperator)
