// Wire approximation: a traced circle becomes one smooth edge whose reported
// deviation is the distance measured independently between the two wires; a
// square keeps its corners; old-to-new edge records, qualities, temporary
// objects and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtWireApproximationOperator.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorObjectDependency.h"

namespace {
// A closed wire of `pieces` polygon edges through n points of the circle of
// radius r in z = 0.
KorBrWire* CircleWire(double r, int n, int pieces) {
  auto* wire = new KorBrWire(1e-6);
  KorBrVertex* first = new KorBrVertex(Kor3dPoint(r, 0, 0));
  KorBrVertex* start = first;
  // Integer division, so n must be a multiple of pieces or the last points are dropped. 96 points
  // in 3 pieces give 32 steps each.
  const int per = n / pieces;
  for (int k = 0; k < pieces; ++k) {
    KorArray<Kor3dPoint> pts;
    // Both bounds are included, so neighbouring pieces share a point: 0 to 32, 32 to 64 and 64 to
    // 96, with 33 points each.
    for (int i = k * per; i <= (k + 1) * per; ++i) {
      const double a = 2.0 * M_PI * i / n;
      pts.append(Kor3dPoint(r * std::cos(a), r * std::sin(a), 0.0));
    }
    auto* polygon = new KorCgPolygon(pts);
    // The last piece ends in the first vertex object instead of a new one at the same place, which
    // closes the wire by topology.
    KorBrVertex* end = k + 1 == pieces ? first : new KorBrVertex(pts[pts.size() - 1]);
    wire->add_edge(new KorBrEdge(polygon, polygon->range(), false, start, end));
    start = end;
  }
  wire->evaluate_shape(false);
  return wire;
}

// Largest distance between a curve and a polyline, both ways.
double TwoWayDistance(const KorCgCurve& curve, const KorArray<Kor3dPoint>& polyline) {
  // One direction is not enough: a curve can pass through the polyline's points and still bulge
  // between them, so the second loop samples the curve and measures back.
  double worst = 0.0;
  for (const Kor3dPoint& p : polyline) {
    double t = 0.0, d = 0.0;
    EXPECT_TRUE(KelCgCrvDistPt(&curve, p, 1e-9, t, d).ok());
    worst = std::max(worst, d);
  }
  const KorInterval r = curve.range();
  for (int k = 0; k <= 2000; ++k) {
    const Kor3dPoint x = curve.position(r.start() + (r.end() - r.start()) * k / 2000.0);
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
      const Kor3dVector ab = polyline[i + 1] - polyline[i];
      // The dot product gives the foot of the perpendicular as a fraction of the segment, and the
      // clamp keeps it between the ends. Consecutive points must differ, or the division is by
      // zero.
      const double s = std::clamp(((x - polyline[i]) % ab) / ab.sq_length(), 0.0, 1.0);
      best = std::min(best, x.distance(polyline[i] + ab * s));
    }
    worst = std::max(worst, best);
  }
  return worst;
}

TEST(KorBtWireApproximationOperator, TracedCircleBecomesOneEdgeWithTheMeasuredDeviation) {
  KorBtContainer input;
  KorBrWire* wire = CircleWire(10.0, 96, 3);
  input.add_member(wire);
  KorBrTopologicalObjDependency recorder;
  // Built without an input; the container, recorder and tolerance are set afterwards and must be
  // in place before perform_operation. They are declared before the operator and so outlive it.
  KorBtWireApproximationOperator op(nullptr, nullptr, 0.02, 0.026, 0.1, KorGt::SHAPE_BIASED, 5, 0.005, 0.2);
  op.set_input_container(&input);
  op.set_dependency_recorder(&recorder);
  op.set_tolerance(0.01);
  ASSERT_TRUE(op.perform_operation().normal());
  KorBrContainer* result = op.get_result_container();
  ASSERT_EQ(result->size(), 1u);
  const auto* made = dynamic_cast<const KorBrWire*>(result->member(0));
  ASSERT_NE(made, nullptr);
  // The three polygon edges join smoothly on the circle, so no vertex between them has to survive.
  EXPECT_EQ(made->n_edges(), 1u);
  EXPECT_EQ(made->shape(), KorBrWire::Closed);
  // The deviation is the distance between the new curve and the traced polygon.
  KorArray<Kor3dPoint> polyline;
  for (int i = 0; i <= 96; ++i) {
    const double a = 2.0 * M_PI * i / 96;
    polyline.append(Kor3dPoint(10.0 * std::cos(a), 10.0 * std::sin(a), 0.0));
  }
  // The polyline is computed afresh from the circle's formula, so the check does not rest on
  // anything the operator reports.
  const double measured = TwoWayDistance(*made->edge(0)->geometry(), polyline);
  const double reported = op.get_resulting_max_deviation(made);
  EXPECT_LE(reported, 0.01);
  // The measurement samples the curve at 2001 places and can miss the exact peak, hence the margin
  // of five percent.
  EXPECT_NEAR(reported, measured, 0.05 * measured + 1e-6);
  EXPECT_LE(op.get_resulting_max_dev_position_on_result_wire(made).vector().length() - 10.0, 0.011);
  // Every old edge went into the new one.
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    // The old edges are looked up by address, and all three must lead to the same new edge.
    KorArray<const KorObject*> targets;
    ASSERT_TRUE(recorder.get_target_objects(wire->edge(k), targets).ok());
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], made->edge(0));
  }
  const KorGtOperatorResultQualities& q = op.get_result_qualities();
  EXPECT_TRUE(q.has_g0_deviation());
  EXPECT_DOUBLE_EQ(q.get_g0_deviation(), reported);
  EXPECT_TRUE(q.has_orders());
  // Order is degree plus one, so an order of 4 means cubic pieces.
  EXPECT_EQ(q.get_max_order_u(), 4);
  // The sampled runs are handed over as temporary objects.
  KorBtContainer temporary;
  op.get_temporary_objects(&temporary);
  EXPECT_EQ(temporary.size(), 1u);
}

TEST(KorBtWireApproximationOperator, CornersAboveTheBendAngleStayVertices) {
  KorBtContainer input;
  auto* wire = new KorBrWire(1e-6);
  const Kor3dPoint corners[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
  // Neighbouring edges share these vertex objects, and the index (i + 1) % 4 leads the last edge
  // back to the first vertex.
  KorBrVertex* v[4];
  for (int i = 0; i < 4; ++i) v[i] = new KorBrVertex(corners[i]);
  for (int i = 0; i < 4; ++i) {
    const Kor3dPoint& a = corners[i];
    const Kor3dPoint& b = corners[(i + 1) % 4];
    // The direction b - a is not normalised, so the parameter range 0 to 1 covers the side
    // exactly.
    wire->add_edge(new KorBrEdge(new KorCgLine(a, b - a), KorInterval(0, 1), false, v[i], v[(i + 1) % 4]));
  }
  input.add_member(wire);
  KorBtWireApproximationOperator op(&input, nullptr, 0.02, 0.026, 0.1, KorGt::SHAPE_BIASED, 5, 0.005, 0.2);
  ASSERT_TRUE(op.perform_operation().ok());
  const auto* made = dynamic_cast<const KorBrWire*>(op.get_result_container()->member(0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->n_edges(), 4u);
  // Straight sides can be reproduced without error, so the deviation is held to rounding level.
  EXPECT_LE(op.get_resulting_max_deviation(made), 1e-9);
}

TEST(KorBtWireApproximationOperator, RefusesAGapAndAMissingInput) {
  KorBtWireApproximationOperator none(nullptr, nullptr, 0.02, 0.026, 0.1, KorGt::SHAPE_BIASED, 5, 0.005, 0.2);
  EXPECT_TRUE(none.perform_operation().failed());

  KorBtContainer input;
  auto* wire = new KorBrWire(1e-6);
  wire->add_edge(new KorBrEdge(new KorCgLine({0, 0, 0}, {1, 0, 0}), KorInterval(0, 1), false,
                               new KorBrVertex({0, 0, 0}), new KorBrVertex({1, 0, 0})));
  // The second argument of the line is a direction, so this edge runs from x = 1.5 to 2.5. The
  // first ends at x = 1, leaving a gap of 0.5 against a wire tolerance of 1e-6.
  wire->add_edge(new KorBrEdge(new KorCgLine({1.5, 0, 0}, {1, 0, 0}), KorInterval(0, 1), false,
                               new KorBrVertex({1.5, 0, 0}), new KorBrVertex({2.5, 0, 0})));
  input.add_member(wire);
  KorBtWireApproximationOperator gap(&input, nullptr, 0.02, 0.026, 0.1, KorGt::SHAPE_BIASED, 5, 0.005, 0.2);
  EXPECT_TRUE(gap.perform_operation().failed());
  // The result container can still be asked for after a failure, and it is empty.
  EXPECT_EQ(gap.get_result_container()->size(), 0u);
}
}  // namespace
