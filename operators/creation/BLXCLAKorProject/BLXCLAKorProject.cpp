// The project operator plug-in module: BLXCLAKorProject and its run, served
// by CLSID_BLXFactoryAccessKorProject.
#include "BLXCLAKorProject.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIProjectOperator.h"
#include "BLXMapApproximationOptions.h"
#include "BLXMapOperatorResultQualities.h"
#include "KorBrContainer.h"
#include "KorBtCopyFactory.h"
#include "KorBtProject.h"
#include "KorGtApproximationOptions.h"
#include "KorGtOperatorResultQualities.h"
#include "KorObjectDependency.h"

namespace {
// Converts the operator's input bodies to kernel containers, projects the points and then the
// curve onto the supports, and hands the outcome back to the host side. Run brackets Project
// between BeginRun and FinishRun. Both kernel operators pass their entities through Collect into
// the adaptor's result container, so cell restructuring and the result body work on points and
// curve pieces together. Success or failure travels along as a state code, and the curve outputs
// are written before that code is tested.
constexpr const char* kSource = "BLXCLAKorProject";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtConversion = 90;
constexpr int kAtRestructuringRefused = 91;
constexpr int kAtResultBody = 92;

// Type 1 needs all three conditions at once. With restructuring enabled and restructuring type 1,
// but the Bezier flag off, the result is still 2.
int JournalOutputType(const BLXCellRestructuringParameters& cells) {
  return cells.GetCellRestructuringEnabled() && static_cast<int>(cells.GetRestructuringType()) == 1 &&
                 cells.IsBezierSingleCellsHandledBySpecializedOperator()
             ? 1
             : 2;
}

// Takes over the entities that op produced. Each one ends in the result container or, when there
// is no container or it refuses the entity, is deleted here, so none is left without an owner.
// Project calls this after a failed operation too.
void Collect(KorBtProjectBase& op, BLXTopAdaptor& adaptor) {
  KorArray<KorCgEntity*> objects;
  op.get_result_objects(objects);
  for (KorCgEntity* e : objects)
    if (!adaptor.result_container() || adaptor.result_container()->add_member(e).failed()) delete e;
}
}  // namespace

BLXCLAKorProject::BLXCLAKorProject() = default;
BLXCLAKorProject::~BLXCLAKorProject() = default;

HRESULT BLXCLAKorProject::AttachOperatorComponentParameters() {
  // The approximation and cell restructuring entries each bring a localization that adjusts their
  // settings to the stored version; the other entries are attached without one.
  return AttachInOrder({{OwnParameters},
                        {DataMapping},
                        {ApproximationMapping, BLXMakeProjectApproximationLocalization()},
                        {CellRestructuringMapping, BLXMakeProjectCellRestructuringLocalization()},
                        {ResultQualitiesMapping},
                        {OpaqueOperationBehaviour}});
}

int BLXCLAKorProject::Run() {
  BeginRun(true);
  int state = RunEarlyChecks({BLXPluginCheck::Output, BLXPluginCheck::Component, BLXPluginCheck::Input});
  // Project runs only after the early checks succeed, but FinishRun gets the state in either case,
  // so a rejected run is closed as well.
  if (state == BLXOperatorState::Success) state = Project();
  return FinishRun(state);
}

int BLXCLAKorProject::Project() {
  BLXTopAdaptor& adaptor = GetAdaptor();
  KorBtContainer* curve = nullptr;
  // A failed conversion is only reported, here and for the other inputs. The emptiness tests below
  // decide whether the run can go on: if curve stays null but points were given, the run continues
  // with the points alone.
  if (GetElement() && adaptor.get_container(GetElement(), curve, 0).failed()) BLXSoftAssertion(kSource, kAtConversion);
  KorArray<KorBtContainer*> points, supports;
  if (GetPoint().Size() > 0 && adaptor.get_containers(GetPoint(), points, 0).failed())
    BLXSoftAssertion(kSource, kAtConversion);
  if (GetSupport().Size() > 0 && adaptor.get_containers(GetSupport(), supports, 0).failed())
    BLXSoftAssertion(kSource, kAtConversion);
  KorBtContainer* directionInput = nullptr;
  if (GetDirection() && adaptor.get_container(GetDirection(), directionInput, 0).failed())
    BLXSoftAssertion(kSource, kAtConversion);
  std::unique_ptr<KorBtContainer> direction;
  if (directionInput) {
    // The plane is inserted into a copy so that the caller's direction element stays as it was.
    // When copying fails, direction goes back to null, which is rejected below for direction type
    // 2 and has no effect for the other types.
    direction = std::make_unique<KorBtContainer>();
    KorBtCopyFactory copier;
    if (copier.copy_container(directionInput, direction.get()).ok())
      KorBt_insert_plane_direction_in_container(direction.get(), adaptor.temporary_container());
    else
      direction.reset();
  }
  const bool haveCurve = curve && !curve->empty();
  if (!haveCurve && points.empty()) return BLXOperatorState::UnusableInput;
  if (supports.empty()) return BLXOperatorState::UnusableInput;
  if (GetProjDirection() == 2 && (!direction || direction->empty())) return BLXOperatorState::UnusableInput;
  KorObjectDependency* recorder = adaptor.dependency_recorder();
  // One separator covers both projections, which share this recorder; input rejected above does
  // not add one.
  if (recorder) recorder->new_separator();
  const BLXProjectParameters* own = GetOwnParameters();

  // Settings.
  const bool basic = GetBasicSurface() == 1;
  // Values outside 1 to 3 fall back to 0, so a domain of 4 becomes 0 while 3 is kept.
  const int domain = (GetDomain() >= 1 && GetDomain() <= 3) ? GetDomain() : 0;
  const bool adapt = GetAdaptMode() == 1;
  // Only a flag of exactly 1 activates the limit. With flag 2 and a distance of 1.0 the kernel
  // operators receive 0.0, which stands for no limit.
  const double maxDistance = GetUseMaxDist() == 1 ? GetMaxDist() : 0.0;
  const int directionType = GetProjDirection();
  const Kor3dVector vector = BLXConvert3d::Vector(GetVector());
  const bool extrapolation = GetStoredVersion() > 1;
  KorApParameterMappingParameters mapping;
  BLXMapReparametrizationParameters(GetApproximationParameters().GetReparametrizationParameters(), mapping);
  // Has to follow the mapping call, which fills the structure first. In the version table only
  // stored version 5 turns the setting off, so domain 3 loses its curve reparametrization there
  // and keeps the mapped value otherwise.
  if (domain == 3 && !own->CurveReparametrizationOnDomain3) mapping.curve_reparametrization = 0;
  KorGtApproximationOptions approximation;
  BLXMapApproximationParameters(GetApproximationParameters(), approximation);
  const int journal = JournalOutputType(GetCellRestructuringParameters());

  int state = BLXOperatorState::Success;
  bool pointFailed = false;
  if (!points.empty()) {
    KorBtProjectPoint op;
    op.set_curve_journal_type(own->CurveJournalType);
    op.set_dependency_recorder(recorder);
    op.set_qualify_copy_targets_flag(own->QualifyCopyTargets);
    op.set_point(points);
    op.set_support(supports);
    op.set_maximal_distance(maxDistance);
    op.set_basic_surface(basic);
    // Direction types 1 and 2 both become kernel type 1; they differ in whether the vector or the
    // prepared direction container is supplied.
    if (directionType == 0) {
      op.set_direction_type(0);
    } else if (directionType == 1) {
      op.set_direction_type(1);
      op.set_vector(vector);
    } else if (directionType == 2) {
      op.set_direction_type(1);
      op.set_direction(direction.get());
    }
    op.set_approximation_parameters(approximation);
    op.set_journal_output_type(journal);
    if (op.perform_operation().failed()) {
      state = BLXOperatorState::KernelFailure;
      // Remembered separately because the curve projection below still runs and replaces state
      // with its own outcome.
      pointFailed = true;
    }
    Collect(op, adaptor);
  }
  // The value -1.0 means that there is no curve deviation. It stays when no curve is given or its
  // projection fails.
  double maxDeviation = -1.0;
  KorArray<double> values;
  KorArray<Kor3dPoint> positions, begins, ends;
  if (haveCurve) {
    KorBtProjectCurve op;
    op.set_curve_journal_type(own->CurveJournalType);
    op.set_dependency_recorder(recorder);
    op.set_qualify_copy_targets_flag(own->QualifyCopyTargets);
    op.set_curve(curve);
    op.set_support(supports);
    op.set_merge_separate_wires(own->MergeSeparateWires);
    op.set_refine_on_divide_parameters(own->RefineOnDivideParameters);
    op.set_maximal_distance(maxDistance);
    op.set_force_adapt(adapt);
    op.set_basic_surface(basic);
    op.set_use_intermediate_root(own->UseIntermediateRoot);
    op.set_domain(domain);
    if (directionType == 1) op.set_vector(vector);
    if (directionType == 2) op.set_direction(direction.get());
    op.set_extrapolation(GetExtrapolationStart(), GetExtrapolationEnd(), extrapolation);
    op.set_parameter_mapping_parameters(mapping);
    op.set_approximation_parameters(approximation);
    op.set_journal_output_type(journal);
    int curveState = BLXOperatorState::Success;
    if (op.perform_operation().failed()) {
      if (op.kor_error_number() == 100) {
        SetErrorClassification(BLXTopOperator::InputErrorClass);
        curveState = 21;
      } else {
        curveState = BLXOperatorState::KernelFailure;
      }
    } else {
      maxDeviation = op.get_deviation(values, positions);
      KorGtOperatorResultQualities qualities;
      qualities.set_g0_deviation(maxDeviation);
      // A projection that the kernel completed can still fail the run here: its largest deviation
      // is checked as the G0 value, and the code returned becomes the curve's state.
      curveState = CheckOperatorResultQualities(BLXMapOperatorResultQualities(qualities));
    }
    Collect(op, adaptor);
    op.get_begin_end_positions(begins, ends);
    // A failed point projection is not undone by the curve's success.
    state = pointFailed && curveState == BLXOperatorState::Success ? BLXOperatorState::KernelFailure : curveState;
  }
  // These outputs are set before the state is tested, so after a failed projection the caller
  // reads this run's values and not those of an earlier one.
  SetMaxDeviation(maxDeviation);
  DRXRawColldouble hostValues;
  BLXCopy::DoubleArray(values, hostValues);
  SetDeviationValues(hostValues);
  DRXListValDRXMathPoint hostPositions, hostBegins, hostEnds;
  BLXConvert3d::PointArray(positions, hostPositions);
  BLXConvert3d::PointArray(begins, hostBegins);
  BLXConvert3d::PointArray(ends, hostEnds);
  SetDeviationPositions(hostPositions);
  SetMaxNoOfSeg(0);
  SetBeginPositions(hostBegins);
  SetEndPositions(hostEnds);
  if (state != BLXOperatorState::Success) return state;
  // Works on the result container itself and therefore comes before the result body is taken from
  // it. Only a negative return counts as a refusal.
  if (ApplyCellRestructuring(adaptor.result_container(), GetCellRestructuringParameters(),
                             adaptor.temporary_container(), recorder) < 0) {
    BLXSoftAssertion(kSource, kAtRestructuringRefused);
    return BLXOperatorState::ResultFailure;
  }
  BLXBody_var body;
  if (adaptor.get_result_body(body).failed()) BLXSoftAssertion(kSource, kAtResultBody);
  // The body decides, not the return code above: a reported failure that still delivered a body
  // goes on, while a missing body ends the run.
  if (!body) return BLXOperatorState::ResultFailure;
  CreateResultBody(body);
  return BLXOperatorState::Success;
}

BLX_PLUGIN_MODULE(BLXCLAKorProject, BLXCLAProject, CLSID_BLXFactoryAccessKorProject, BLXIProjectOperator)
