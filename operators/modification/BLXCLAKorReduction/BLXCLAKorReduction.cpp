// The reduction operator plug-in module: BLXCLAKorReduction, its preparation
// and its run, served by CLSID_BLXFactoryAccessKorReduction.
#include "BLXCLAKorReduction.h"

#include <memory>

#include "BLXAssertion.h"
#include "BLXConvert3d.h"
#include "BLXIReductionOperator.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorGtReductionOperator.h"

namespace {
// Passed with a position to each soft assertion here, so that a report is identified by module and
// position together.
constexpr const char* kSource = "BLXCLAKorReduction";

// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtNoDeviation = 131;
constexpr int kAtNoSurface = 152;
constexpr int kAtSurfaceNotReplaced = 156;
constexpr int kAtNoCurve = 163;
constexpr int kAtCurveNotReplaced = 166;
}  // namespace

// The getters may be called before the first run, so all outputs start at zero.
BLXCLAKorReduction::BLXCLAKorReduction() : deviationPosition_{0.0, 0.0, 0.0}, deviationValue_(0.0) {
  ZeroCounts();
}

BLXCLAKorReduction::~BLXCLAKorReduction() = default;

HRESULT BLXCLAKorReduction::AttachOperatorComponentParameters() {
  return AttachInOrder({{OwnParameters}, {DataMapping}, {OpaqueOperationBehaviour}});
}

// Touches the counts only; the deviation members keep their values, also when ReleaseEntity calls
// this.
void BLXCLAKorReduction::ZeroCounts() {
  for (int k = 0; k < 2; ++k) pointsBefore_[k] = pointsAfter_[k] = segmentsBefore_[k] = segmentsAfter_[k] = 0;
}

int BLXCLAKorReduction::PrepareEntity() {
  return PrepareEntityStep(GetBodyToReduce(), prepared_);
}

// After this, Run ends with state 2 until PrepareEntity is called again, even if the body is still
// set.
int BLXCLAKorReduction::ReleaseEntity() {
  prepared_.Release();
  ZeroCounts();
  return BLXOperatorState::Success;
}

void BLXCLAKorReduction::GetDeviation(DRXMathPoint& position, double& value) {
  position = DRXMathPoint(deviationPosition_[0], deviationPosition_[1], deviationPosition_[2]);
  value = deviationValue_;
}

// Multiplies the U and V counts: a 16 x 16 surface gives 256, a curve of 7 poles gives 7 * 1. A V
// count of 0 would wipe out the curve's number, so Run zeroes only the segment counts for an edge.
void BLXCLAKorReduction::GetNumberOfControlPoints(int& before, int& after) {
  before = pointsBefore_[0] * pointsBefore_[1];
  after = pointsAfter_[0] * pointsAfter_[1];
}

void BLXCLAKorReduction::GetNumberOfSegments(int& beforeU, int& beforeV, int& afterU, int& afterV) {
  beforeU = segmentsBefore_[0];
  beforeV = segmentsBefore_[1];
  afterU = segmentsAfter_[0];
  afterV = segmentsAfter_[1];
}

int BLXCLAKorReduction::Run() {
  BeginRun();
  int state = RunEarlyChecks({BLXPluginCheck::Factory, BLXPluginCheck::Output, BLXPluginCheck::Input});
  // Done before the state is looked at, so that a run refused by the checks does not keep the
  // model of the run before.
  GetAdaptor().clear_model();
  if (state == BLXOperatorState::Success) state = CopyBodyToResult(GetBodyToReduce());
  if (state != BLXOperatorState::Success) return FinishRunWithoutPostRun(state);

  // Match sets this to the face or edge of the copy and fails if its kind is not the prepared one;
  // the static_casts further down rely on that.
  KorCgEntity* listed = nullptr;
  state = prepared_.Match(GetAdaptor().result_container(), listed);
  if (state != BLXOperatorState::Success) return FinishRunWithoutPostRun(state);

  // The kernel reads the geometry of the prepared entity, while the result goes to the listed one
  // in the copy. Replacing the copy's geometry therefore does not disturb the source.
  const bool face = prepared_.kind() == BLXPreparedEntity::Face;
  const KorCgEntity* entity = face ? static_cast<const KorCgEntity*>(prepared_.face()->geometry())
                                   : static_cast<const KorCgEntity*>(prepared_.edge()->geometry());
  KorGtReductionOperator reduction(entity, KorGtReductionOperator::kKnotRemovalAndDegreeLowering, GetMaximumDeviation(),
                                   GetMinimumBendAngle(), GetSegmentPreservationFlag() == 1);
  KorCgEntity* model = nullptr;
  if (entity) {
    reduction.perform_operation();
    reduction.get_result_model(model);
  }
  // Owns the model from here on, so the return below and a failed cast later both delete it.
  std::unique_ptr<KorCgEntity> result(model);
  if (!entity || !result) return FinishRun(BLXOperatorState::ResultFailure);

  Kor3dPoint point, position;
  double value = 0.0;
  // A missing deviation is reported but does not end the run; the stored deviation then stays as
  // it was.
  if (reduction.get_deviation(entity, point, position, value).failed()) {
    BLXSoftAssertion(kSource, kAtNoDeviation);
  } else {
    const DRXMathPoint where = BLXConvert3d::Point(position);
    deviationPosition_[0] = where.GetX();
    deviationPosition_[1] = where.GetY();
    deviationPosition_[2] = where.GetZ();
    deviationValue_ = value;
  }
  // The counts are taken while the result model is still held here, before it is handed to the
  // face or edge.
  KorGtReductionOperator::get_number_of_segments(entity, segmentsBefore_[0], segmentsBefore_[1]);
  KorGtReductionOperator::get_number_of_controlpoints(entity, pointsBefore_[0], pointsBefore_[1]);
  KorGtReductionOperator::get_number_of_segments(result.get(), segmentsAfter_[0], segmentsAfter_[1]);
  KorGtReductionOperator::get_number_of_controlpoints(result.get(), pointsAfter_[0], pointsAfter_[1]);
  if (!face) segmentsBefore_[1] = segmentsAfter_[1] = 0;

  if (face) {
    // If the model is of the wrong kind, it stays with the unique_ptr, and the copy goes on to
    // delivery with the geometry it was copied with.
    KorCgSurface* surface = dynamic_cast<KorCgSurface*>(result.get());
    if (!surface) {
      BLXSoftAssertion(kSource, kAtNoSurface);
    } else {
      result.release();  // the face takes it over whatever the outcome
      if (KorBr_replace_geometry(static_cast<KorBrFace*>(listed), surface, true).failed())
        BLXSoftAssertion(kSource, kAtSurfaceNotReplaced);
    }
  } else {
    KorCgCurve* curve = dynamic_cast<KorCgCurve*>(result.get());
    if (!curve) {
      BLXSoftAssertion(kSource, kAtNoCurve);
    } else {
      // Given up before the call, as in the face branch, so that the curve is not deleted twice.
      result.release();
      if (KorBr_replace_geometry(static_cast<KorBrEdge*>(listed), curve, true).failed())
        BLXSoftAssertion(kSource, kAtCurveNotReplaced);
    }
  }
  // The soft assertions above do not change the state: once the outputs are stored, only the
  // delivery of the body decides it.
  return FinishRun(DeliverResultBody());
}

BLX_PLUGIN_MODULE(BLXCLAKorReduction, BLXCLAReduction, CLSID_BLXFactoryAccessKorReduction, BLXIReductionOperator)
