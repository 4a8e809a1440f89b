// The curve of a wire, its lengths and closest points, checked on polylines
// and an arc whose lengths and feet are known in closed form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorArray.h"
#include "KorBrEdge.h"
#include "KorBrOperations.h"
#include "KorBrWire.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorXgPiecewiseCurve.h"

namespace {

// A wire chained from segments given by their end points (in list order).
std::unique_ptr<KorBrWire> PolylineWire(std::initializer_list<std::pair<Kor3dPoint, Kor3dPoint>> segments) {
  KorArray<KorCgCurve*> curves;
  // The line vector is the full difference of the end points, so each line spans exactly its
  // segment.
  for (const auto& s : segments) curves.append(new KorCgLine(s.first, s.second - s.first));
  KorArray<KorBrWire*> wires;
  // More than one wire means that the segments did not chain into a single path. The null result
  // is for the caller to assert.
  if (KorBr_CreateWires(curves, wires, 1e-6, 0).failed() || wires.size() != 1) return nullptr;
  return std::unique_ptr<KorBrWire>(wires[0]);
}

TEST(KorXgPiecewiseCurve, OpenPolylineRunsInWireOrderWithReversedEdges) {
  // The second segment is given backwards: the wire runs it reversed.
  auto wire = PolylineWire({{Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 0)}, {Kor3dPoint(3, 4, 0), Kor3dPoint(3, 0, 0)}});
  ASSERT_TRUE(wire);
  KorXgPiecewiseCurve* made = nullptr;
  ASSERT_TRUE(korxt_piecewise_get_curve_from_wire(wire.get(), made, 0.0));
  std::unique_ptr<KorXgPiecewiseCurve> curve(made);
  // Each edge takes one unit of parameter whatever its length, so segments of length 3 and 4 end
  // at 2.0 and the corner sits at 1.0.
  EXPECT_EQ(curve->end_param(), 2.0);
  EXPECT_NEAR(curve->position(0.0).distance(Kor3dPoint(0, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(curve->position(2.0).distance(Kor3dPoint(3, 4, 0)), 0.0, 1e-12);
  EXPECT_FALSE(curve->closed());
  // The tangent jumps at the corner, so the side has to be named: +x arriving, +y leaving. The +y
  // also shows the reversal, because the second segment was given running towards -y.
  const Kor3dVector before = curve->direction(1.0, KorEvalFromLeft), after = curve->direction(1.0, KorEvalFromRight);
  EXPECT_NEAR((before - Kor3dVector(1, 0, 0)).length(), 0.0, 1e-12);
  EXPECT_NEAR((after - Kor3dVector(0, 1, 0)).length(), 0.0, 1e-12);

  KorGtCurveLengthMeasurer measurer(curve.get(), 0.01, 0);
  double length = 0.0, t = 0.0;
  ASSERT_TRUE(measurer.length(length, nullptr));
  EXPECT_NEAR(length, 7.0, 1e-9);
  // Parameter 1.5 is the whole first segment plus half of the second: 3 + 0.5 * 4 = 5.
  const double half = 1.5;
  ASSERT_TRUE(measurer.length(length, &half));
  EXPECT_NEAR(length, 5.0, 1e-9);
  // The inverse of the call above: length 5 lies 2 beyond the corner, at (3, 2, 0).
  ASSERT_TRUE(measurer.param(5.0, t));
  EXPECT_NEAR(curve->position(t).distance(Kor3dPoint(3, 2, 0)), 0.0, 1e-9);
  // 7.5 is more than the total length of 7, and the request is refused instead of clamped to the
  // end.
  EXPECT_FALSE(measurer.param(7.5, t));
  // The measurer works with 0 as its last argument; with 1 its length query fails.
  EXPECT_FALSE(KorGtCurveLengthMeasurer(curve.get(), 0.01, 1).length(length, nullptr));
}

TEST(KorXgPiecewiseCurve, ClosedSquareAndArcLength) {
  auto square = PolylineWire({{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)},
                              {Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)},
                              {Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)},
                              {Kor3dPoint(0, 1, 0), Kor3dPoint(0, 0, 0)}});
  ASSERT_TRUE(square);
  KorXgPiecewiseCurve* made = nullptr;
  ASSERT_TRUE(korxt_piecewise_get_curve_from_wire(square.get(), made, 0.0));
  std::unique_ptr<KorXgPiecewiseCurve> curve(made);
  EXPECT_TRUE(curve->closed());
  double length = 0.0;
  ASSERT_TRUE(KorGtCurveLengthMeasurer(curve.get(), 0.01, 0).length(length, nullptr));
  EXPECT_NEAR(length, 4.0, 1e-9);

  KorArray<KorCgCurve*> arcs;
  // A quarter circle of radius 2, so its length is 2 * pi / 2 = pi.
  arcs.append(new KorCgEllipse(0.0, 0.5 * M_PI, Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0)));
  KorArray<KorBrWire*> wires;
  ASSERT_TRUE(KorBr_CreateWires(arcs, wires, 1e-6, 0).ok());
  std::unique_ptr<KorBrWire> arc(wires[0]);
  ASSERT_TRUE(korxt_piecewise_get_curve_from_wire(arc.get(), made, 0.0));
  // Until this reset `curve` still owns the curve of the square, while `made` already holds the
  // new one. The measurer of the square was a temporary and is gone by now, so nothing refers to
  // the curve deleted here.
  curve.reset(made);
  KorGtCurveLengthMeasurer measurer(curve.get(), 0.01, 0);
  ASSERT_TRUE(measurer.length(length, nullptr));
  EXPECT_NEAR(length, M_PI, 1e-9);
  double t = 0.0;
  ASSERT_TRUE(measurer.param(0.5 * M_PI, t));
  // Half the length is an angle of 45 degrees, where both coordinates are 2 * cos(45) = sqrt(2).
  EXPECT_NEAR(curve->position(t).distance(Kor3dPoint(std::sqrt(2.0), std::sqrt(2.0), 0)), 0.0, 1e-8);
}

TEST(KorXgPiecewiseCurve, ClosestPointGlobalAndFromAStartParameter) {
  auto wire = PolylineWire({{Kor3dPoint(0, 0, 0), Kor3dPoint(3, 0, 0)}, {Kor3dPoint(3, 0, 0), Kor3dPoint(3, 4, 0)}});
  KorXgPiecewiseCurve* made = nullptr;
  ASSERT_TRUE(korxt_piecewise_get_curve_from_wire(wire.get(), made, 0.0));
  std::unique_ptr<KorXgPiecewiseCurve> curve(made);
  Kor3dPoint foot;
  double t = 0.0, d = 0.0;
  // The seventh argument selects the global search; with false the value of t on entry is the
  // start. The foot (3, 2, 0) lies halfway along the second segment, so t = 1 + 2 / 4 = 1.5 and
  // the distance is 5 - 3 = 2.
  ASSERT_TRUE(KorCg_distance(Kor3dPoint(5, 2, 0), curve.get(), 1e-6, t, &foot, &d, true, nullptr, 8).ok());
  EXPECT_NEAR(t, 1.5, 1e-9);
  EXPECT_NEAR(d, 2.0, 1e-9);
  // From the start, the search walks over the joint into the nearer piece.
  t = 0.0;
  // The nearest point of the first piece is its end (3, 0, 0), about 2.83 away. A search that
  // stayed in the piece holding the start would stop there.
  ASSERT_TRUE(KorCg_distance(Kor3dPoint(5, 2, 0), curve.get(), 1e-6, t, &foot, &d, false, nullptr, 8).ok());
  EXPECT_NEAR(foot.distance(Kor3dPoint(3, 2, 0)), 0.0, 1e-9);
  // Beyond the end: the end point; an interval bounds the answer.
  ASSERT_TRUE(KorCg_distance(Kor3dPoint(3, 9, 0), curve.get(), 1e-6, t, &foot, &d, true, nullptr, 8).ok());
  EXPECT_NEAR(t, 2.0, 1e-9);
  const KorInterval firstPiece(0.0, 1.0);
  // Limited to the first piece, the best point is the corner at t = 1, although the curve itself
  // comes nearer further on.
  ASSERT_TRUE(KorCg_distance(Kor3dPoint(3, 9, 0), curve.get(), 1e-6, t, &foot, &d, true, &firstPiece, 8).ok());
  EXPECT_NEAR(t, 1.0, 1e-9);
  // Refusals leave the outputs.
  t = 0.25;
  EXPECT_FALSE(KorCg_distance(Kor3dPoint(NAN, 0, 0), curve.get(), 1e-6, t, &foot, &d, true, nullptr, 8).ok());
  EXPECT_FALSE(KorCg_distance(Kor3dPoint(0, 0, 0), nullptr, 1e-6, t, &foot, &d, true, nullptr, 8).ok());
  EXPECT_EQ(t, 0.25);
  // A non-null placeholder that is never dereferenced: it shows that a failed call sets the output
  // pointer to null and does not merely leave it alone, unlike the closest-point outputs above.
  KorXgPiecewiseCurve* none = reinterpret_cast<KorXgPiecewiseCurve*>(&t);
  EXPECT_FALSE(korxt_piecewise_get_curve_from_wire(nullptr, none, 0.0));
  EXPECT_EQ(none, nullptr);
}

}  // namespace
