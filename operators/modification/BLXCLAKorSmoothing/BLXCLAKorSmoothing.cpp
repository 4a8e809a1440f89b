// The smoothing operator plug-in module: BLXCLAKorSmoothing, its preparation,
// its run and its kernel set-up, served by CLSID_BLXFactoryAccessKorSmoothing.
#include "BLXCLAKorSmoothing.h"

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXISmoothingOperator.h"
#include "BLXMapApproximationOptions.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorGtSmoothingOperator.h"

namespace {
// Reported to the assertion hook together with one of the positions below. The tests look up such
// a pair (this text with 148), so changing either half breaks them.
constexpr const char* kSource = "BLXCLAKorSmoothing";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtSmoothingFailed = 148;
constexpr int kAtNoDeviation = 153;
constexpr int kAtNoResultSurface = 171;
constexpr int kAtSurfaceNotReplaced = 174;
constexpr int kAtNoResultCurve = 181;
constexpr int kAtCurveNotReplaced = 184;

// Brings a Bezier or spline surface to the orders (0 keeps a direction);
// other kinds stay as they are. The results are not looked at: a degree that
// cannot be reached leaves the surface as the kernel left it.
void ChangeSurfaceOrders(KorCgSurface* surface, int u, int v) {
  auto* cp = dynamic_cast<KorCgControlPointSurface*>(surface);
  if (!cp) return;
  // An order is the degree plus one: an asked order of 4 becomes degree 3.
  if (u != 0) cp->change_degree_u(u - 1);
  if (v != 0) cp->change_degree_v(v - 1);
}

// Works as ChangeSurfaceOrders does, for one parameter direction: order 4 asks for degree 3, while
// order 0 or a curve without control points changes nothing.
void ChangeCurveOrder(KorCgCurve* curve, int order) {
  auto* cp = dynamic_cast<KorCgControlPointCurve*>(curve);
  if (cp && order != 0) cp->change_degree(order - 1);
}
}  // namespace

// Zeros here mean that GetDeviation gives the origin and 0 until a run has stored a deviation.
BLXCLAKorSmoothing::BLXCLAKorSmoothing() : deviationPosition_{0.0, 0.0, 0.0}, deviationValue_(0.0) {}

BLXCLAKorSmoothing::~BLXCLAKorSmoothing() = default;

HRESULT BLXCLAKorSmoothing::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

int BLXCLAKorSmoothing::TransitionQuality(int code) {
  return BLXMapContinuityCode(code);
}

int BLXCLAKorSmoothing::QualityMeasure(int criterion) {
  return criterion == 1 ? 0 : (criterion == 2 ? 1 : 2);
}

// Takes the body set at the time of the call and leaves the outcome in prepared_. Setting another
// body afterwards does not renew it; Run compares prepared_ with its copy of the body that is
// current then.
int BLXCLAKorSmoothing::PrepareEntity() {
  return PrepareEntityStep(GetBodyToSmooth(), prepared_);
}

// May be repeated and reports success each time. A later Run is refused with 2 until PrepareEntity
// has succeeded again.
int BLXCLAKorSmoothing::ReleaseEntity() {
  prepared_.Release();
  return BLXOperatorState::Success;
}

void BLXCLAKorSmoothing::GetDeviation(DRXMathPoint& position, double& value) {
  position = DRXMathPoint(deviationPosition_[0], deviationPosition_[1], deviationPosition_[2]);
  value = deviationValue_;
}

bool BLXCLAKorSmoothing::SetUpFace(KorGtSmoothingOperator& smoothing, std::unique_ptr<KorCgSurface>& surface) {
  // Sides 0..3 are the natural boundary directions 1, 4, 3, 2.
  static const int kNatural[4] = {1, 4, 3, 2};
  for (int side = 0; side < 4; ++side)
    smoothing.set_boundary_condition(kNatural[side], TransitionQuality(GetEdgeTransition(side)));
  // The face is read without a null test: Run gets here only after Match has succeeded and kind()
  // has given Face.
  const KorCgSurface* basic = prepared_.face()->geometry();
  if (!basic) return false;
  // The prepared copy stays as it was prepared: a later run starts from it again.
  surface.reset(basic->clone());
  int u = 0, v = 0;
  GetSurfaceOrders(u, v);
  ChangeSurfaceOrders(surface.get(), u, v);
  // Handed over after the order change, so the operator is given the surface in its final degrees.
  // The caller's unique_ptr remains the owner.
  smoothing.set_surface(surface.get());
  return true;
}

// The edge counterpart of SetUpFace, with the same precondition: Match has succeeded and the
// prepared kind is not Face. The clone again protects the prepared geometry for later runs.
bool BLXCLAKorSmoothing::SetUpEdge(KorGtSmoothingOperator& smoothing, std::unique_ptr<KorCgCurve>& curve) {
  const KorCgCurve* basic = prepared_.edge()->geometry();
  if (!basic) return false;
  curve.reset(basic->clone());
  smoothing.set_curve(curve.get());
  smoothing.set_boundary_condition(1, TransitionQuality(GetVertexTransition(0)));
  smoothing.set_boundary_condition(2, TransitionQuality(GetVertexTransition(1)));
  smoothing.set_derivative_available(true);
  int order = 0;
  GetCurveOrder(order);
  ChangeCurveOrder(curve.get(), order);
  // ChangeCurveOrder may have altered the curve since the first set_curve, so it is handed over
  // again in its final degree.
  smoothing.set_curve(curve.get());
  return true;
}

// Steps that fail before the kernel set-up leave through FinishRunWithoutPostRun; from the
// smoothing on, each way out goes through FinishRun.
int BLXCLAKorSmoothing::Run() {
  BeginRun();
  int state = RunEarlyChecks({BLXPluginCheck::Factory, BLXPluginCheck::Output, BLXPluginCheck::Input});
  // The state is looked at only after this, so a run refused by the early checks clears the model
  // too.
  GetAdaptor().clear_model();
  if (state == BLXOperatorState::Success) state = CopyBodyToResult(GetBodyToSmooth());
  if (state != BLXOperatorState::Success) return FinishRunWithoutPostRun(state);

  KorCgEntity* listed = nullptr;
  // On success listed is the entity of the copied body that corresponds to the prepared one. The
  // static casts further down rely on its kind agreeing with prepared_.kind().
  state = prepared_.Match(GetAdaptor().result_container(), listed);
  if (state != BLXOperatorState::Success) return FinishRunWithoutPostRun(state);

  KorGtSmoothingOperator smoothing(nullptr, nullptr, 1, 0.5, 1.0, 1.0, 1.0, 0);
  smoothing.set_parameter_fit(false);
  // At most one of these two is filled, depending on the prepared kind. They own the working
  // clones until Run returns.
  std::unique_ptr<KorCgSurface> surface;
  std::unique_ptr<KorCgCurve> curve;
  const bool face = prepared_.kind() == BLXPreparedEntity::Face;
  // A false is acted on only at the smoothing call below, where the short circuit skips
  // perform_operation. The setters in between run either way.
  const bool ready = face ? SetUpFace(smoothing, surface) : SetUpEdge(smoothing, curve);

  smoothing.set_smoothing_factor(GetSmoothingFactor());
  smoothing.set_blend_factor(GetBlendFactor());
  smoothing.set_smoothing_direction(GetSmoothingDirection());
  smoothing.set_quality_criterion(QualityMeasure(GetQualityCriterion()));
  // Turns the two on/off flags into a list of method indices: the default flags 1 and 0 give {0},
  // both set give {0, 1}, none gives an empty list.
  KorArray<int> methods;
  if (GetParametrizationMethod(0)) methods.push_back(0);
  if (GetParametrizationMethod(1)) methods.push_back(1);
  smoothing.set_parametrization_methods(methods);
  smoothing.set_smoothing_algorithm(KorGtSmoothingOperator::kFairingAlgorithm);

  // A failed smoothing has nothing to hand back: the copy would carry the
  // unsmoothed geometry as if it were the result.
  if (!ready || smoothing.perform_operation().failed()) {
    BLXSoftAssertion(kSource, kAtSmoothingFailed);
    // Returning before the deviation members are written is what keeps the values of the last
    // successful run.
    return FinishRun(BLXOperatorState::KernelFailure);
  }
  Kor3dPoint point, position;
  double value = 0.0;
  // The second point is the one published through GetDeviation; the face test expects it to lie on
  // the smoothed surface.
  if (smoothing.get_deviation(point, position, value).failed()) {
    BLXSoftAssertion(kSource, kAtNoDeviation);
  } else {
    const DRXMathPoint where = BLXConvert3d::Point(position);
    deviationPosition_[0] = where.GetX();
    deviationPosition_[1] = where.GetY();
    deviationPosition_[2] = where.GetZ();
    deviationValue_ = value;
  }

  if (face) {
    KorCgSurface* result = nullptr;
    // A null surface counts as a failure even when the call succeeds. Neither failure changes the
    // state: it is reported and the run goes on to deliver the body.
    if (smoothing.get_result_surface(result).failed() || !result)
      BLXSoftAssertion(kSource, kAtNoResultSurface);
    else if (KorBr_replace_geometry(static_cast<KorBrFace*>(listed), result, true).failed())
      BLXSoftAssertion(kSource, kAtSurfaceNotReplaced);
  } else {
    KorCgCurve* result = nullptr;
    if (smoothing.get_result_curve(result).failed() || !result)
      BLXSoftAssertion(kSource, kAtNoResultCurve);
    else if (KorBr_replace_geometry(static_cast<KorBrEdge*>(listed), result, true).failed())
      BLXSoftAssertion(kSource, kAtCurveNotReplaced);
  }
  // The run's final state is that of the delivery, so a body that cannot be delivered still fails
  // the run here.
  return FinishRun(DeliverResultBody());
}

BLX_PLUGIN_MODULE(BLXCLAKorSmoothing, BLXCLASmoothing, CLSID_BLXFactoryAccessKorSmoothing, BLXISmoothingOperator)
