// Tests of KorBtWireExtendOperator: a segment lengthened by values at both
// ends, a curvature-continuous continuation, a curve extended up to a face,
// and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtWireExtendOperator.h"
#include "KorCgSplineCurve.h"
#include "KorSbQrtBSpline.h"

namespace {

// These cases check that a wire can be lengthened at either end by a given length, up to a
// bounding object, or to the edge of a face, surface or shell. Each one builds a wire from a
// single spline curve, hands the operator a plain pointer to it, sets the ends and the tolerance,
// and only then runs the operation. The result is read back through the operator, so the operator
// has to outlive every check on it. Expected end points are worked out by hand from lines,
// parabolas and circles, and the last case covers refused input and the input model.
std::unique_ptr<KorBrWire> extend_wire_of(KorCgCurve* curve) {
  KorArray<KorCgCurve*> curves{curve};
  KorArray<KorBrWire*> wires;
  EXPECT_TRUE(KorBr_CreateWires(curves, wires, 1e-6, 0).ok());
  return std::unique_ptr<KorBrWire>(wires.empty() ? nullptr : wires[0]);
}

// Degree 1 with end knots of multiplicity 2 gives 2 + 2 - 1 - 1 = 2 poles, matching the two
// points, and makes the parameter equal to x on the segment.
std::unique_ptr<KorBrWire> unit_segment() {
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)};
  return extend_wire_of(new KorCgSplineCurve(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), pts, nullptr));
}

// Sums 400 chords per edge. Chords cannot be longer than their arc, so the sum is exact up to
// rounding on straight edges, which allows the 1e-9 check, and slightly short on curved ones,
// where the checks allow 1e-3.
double wire_length(const KorBrWire* wire) {
  double length = 0.0;
  for (std::size_t i = 0; i < wire->n_edges(); ++i) {
    const KorCgCurve* c = wire->edge(i)->geometry();
    const KorInterval r = wire->edge(i)->range();
    Kor3dPoint prev = c->position(r.start());
    for (int k = 1; k <= 400; ++k) {
      const Kor3dPoint p = c->position(r.param(k / 400.0));
      length += p.distance(prev);
      prev = p;
    }
  }
  return length;
}

TEST(KorBtWireExtendOperator, LengthensASegmentByValuesAtBothEnds) {
  auto wire = unit_segment();
  KorBtWireExtendOperator op(wire.get(), KorBt::ByValue, KorBt::ByValue);
  // The values are lengths added beyond each end: the start moves from x = 0 to -0.5 and the end
  // from 1 to 2, so the total is 0.5 + 1 + 1 = 2.5.
  op.set_extension_value_at_start(0.5);
  op.set_extension_value_at_end(1.0);
  ASSERT_TRUE(op.perform_operation().ok());
  const KorBrWire* result = op.get_result_wire();
  ASSERT_NE(result, nullptr);
  // Each extension becomes an edge of its own beside the original one; the original edge is not
  // stretched.
  EXPECT_EQ(result->n_edges(), 3u);
  EXPECT_LE(result->start_vertex()->geometry().distance(Kor3dPoint(-0.5, 0, 0)), 1e-12);
  EXPECT_LE(result->end_vertex()->geometry().distance(Kor3dPoint(2, 0, 0)), 1e-12);
  EXPECT_NEAR(wire_length(result), 2.5, 1e-9);
  EXPECT_TRUE(result->check_validity().ok());
  EXPECT_EQ(wire->n_edges(), 1u);  // the input stays
}

TEST(KorBtWireExtendOperator, CurvatureContinuousContinuationKeepsTheEndCurvature) {
  // y = x^2 over [0, 1] as a quadratic: curvature 2 / 5^1.5 at its end.
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(0.5, 0, 0), Kor3dPoint(1, 1, 0)};
  // With poles (0, 0), (0.5, 0), (1, 1) the quadratic gives x = 2t(1 - t) * 0.5 + t^2 = t and y =
  // t^2, so it is the parabola exactly.
  auto wire = extend_wire_of(new KorCgSplineCurve(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), pts, nullptr));
  KorBtWireExtendOperator op(wire.get(), KorBt::None, KorBt::ByValue, KorBt::G1_Continuation, KorBt::G2_Continuation);
  op.set_extension_value_at_end(0.5);
  op.set_tolerance(1e-5);
  ASSERT_TRUE(op.perform_operation().ok());
  const KorBrWire* result = op.get_result_wire();
  // The start is set to None, so just one edge is added, and edge 1 is the extension checked
  // below.
  ASSERT_EQ(result->n_edges(), 2u);
  const KorCgCurve* c = result->edge(1)->geometry();
  Kor3dPoint p;
  Kor3dVector d1, d2;
  // Evaluated from the right at the extension's own start, so the derivatives belong to the new
  // edge at the join and not to the parabola.
  c->evaluate(c->start_param(), KorEvalFromRight, &p, &d1, &d2);
  // Here * is the cross product and % the dot product. The quotient |d1 x d2| / |d1|^3 does not
  // depend on the parametrization, so the extension may run at another speed than the parabola;
  // about 0.179 is expected.
  const double kappa = (d1 * d2).length() / std::pow(d1.length(), 3);
  EXPECT_NEAR(kappa, 2.0 / std::pow(5.0, 1.5), 0.01);
  EXPECT_NEAR((d1.normalized() % Kor3dVector(1, 2, 0).normalized()), 1.0, 1e-6);  // tangent kept
  // The value asked for is arc length, also on a curved extension, not a parameter step or a
  // straight distance.
  EXPECT_NEAR(wire_length(result) - wire_length(wire.get()), 0.5, 1e-3);
}

TEST(KorBtWireExtendOperator, ExtendsUpToABoundingFace) {
  auto wire = unit_segment();
  // The unit square turned into the plane x = 3 (y in [0, 1] turned to z).
  std::unique_ptr<KorBrFace> wall(KorBrTest_make_planar_square(2.0));
  // The quarter turn about y stands the square up in the plane x = 0, and the shift then carries
  // it to x = 3 and centres it on the x axis. The order matters, because turning after the shift
  // would swing the plane away from x = 3.
  wall->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0), -M_PI / 2));
  wall->transform(Kor3dTransform::translation(Kor3dVector(3, -1, -1)));
  // No extension value is set: the length of 2 has to come from where the wall is met.
  KorBtWireExtendOperator op(wire.get(), KorBt::None, KorBt::ToObject);
  op.set_bounding_element_at_end(wall.get());
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.ok()) << r.message().c_str();
  EXPECT_LE(op.get_result_wire()->end_vertex()->geometry().distance(Kor3dPoint(3, 0, 0)), 1e-6);
}

TEST(KorBtWireExtendOperator, CurvedContinuationReachesABoundingFace) {
  // y = x^2 over [0, 1]: its osculating circle at (1, 1) has radius
  // 5^1.5 / 2 about (1, 1) + R (-2, 1) / sqrt(5).
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(0.5, 0, 0), Kor3dPoint(1, 1, 0)};
  auto wire = extend_wire_of(new KorCgSplineCurve(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), pts, nullptr));
  std::unique_ptr<KorBrFace> wall(KorBrTest_make_planar_square(4.0));
  wall->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0), -M_PI / 2));
  wall->transform(Kor3dTransform::translation(Kor3dVector(1.3, 0, -2)));  // x = 1.3, y in [0, 4]
  KorBtWireExtendOperator op(wire.get(), KorBt::None, KorBt::ToObject, KorBt::G1_Continuation, KorBt::G2_Continuation);
  op.set_bounding_element_at_end(wall.get());
  op.set_tolerance(1e-6);
  const KorResult r = op.perform_operation();
  ASSERT_TRUE(r.ok()) << r.message().c_str();
  const Kor3dPoint end = op.get_result_wire()->end_vertex()->geometry();
  // The radius is about 5.59 and the centre (-4, 3.5). At x = 1.3 the circle has y = 3.5 -
  // sqrt(31.25 - 5.3^2), about 1.72, which lies inside the wall.
  const double radius = std::pow(5.0, 1.5) / 2.0;
  const Kor3dPoint centre = Kor3dPoint(1, 1, 0) + Kor3dVector(-2, 1, 0).normalized() * radius;
  EXPECT_NEAR(end.x(), 1.3, 1e-6);
  // This tells the circle from a straight extension, which would reach the wall at (1.3, 1.6),
  // about 0.04 too far from the centre.
  EXPECT_NEAR(end.distance(centre), radius, 1e-5);
}

TEST(KorBtWireExtendOperator, ContinuesInTheFaceUpToItsLoopOrTheSurfaceBox) {
  // Along y = 0.5 towards the hole of radius 0.25 about (0.5, 0.5).
  KorArray<Kor3dPoint> pts{Kor3dPoint(0.05, 0.5, 0), Kor3dPoint(0.1, 0.5, 0)};
  auto wire = extend_wire_of(new KorCgSplineCurve(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), pts, nullptr));
  std::unique_ptr<KorBrFace> holed(KorBrTest_make_square_with_hole(0.25, true));
  // The same wire and face serve both types, so a difference in the end point can only come from
  // the type.
  for (KorBt::WireExtendType type : {KorBt::ToFaceBoundary, KorBt::ToSurfaceBoundary}) {
    KorBtWireExtendOperator op(wire.get(), KorBt::None, type);
    op.set_bounding_element_at_end(holed.get());
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.ok()) << r.message().c_str();
    const Kor3dPoint end = op.get_result_wire()->end_vertex()->geometry();
    // The face's loop stops the line at the near side of the hole, 0.5 - 0.25 = 0.25, while the
    // surface has no hole and carries it on to x = 1.
    const double x = type == KorBt::ToFaceBoundary ? 0.25 : 1.0;
    EXPECT_LE(end.distance(Kor3dPoint(x, 0.5, 0)), 1e-6) << type;
  }
  // On the curved bicubic face: a piece of the line v = 0.5 continued to the
  // surface's edge u = 1 stays on the surface.
  std::unique_ptr<KorBrFace> bump(KorBrTest_make_bicubic_face());
  KorCgCurve* iso = nullptr;
  ASSERT_TRUE(bump->geometry()->extract_isoparametric_curve(1, 0.5, iso).ok());
  // Keeps u from 0.2 to 0.5, which leaves the stretch from 0.5 to 1 for the extension to cover.
  iso->trim_extend(KorInterval(0.2, 0.5));
  auto on_bump = extend_wire_of(iso);
  KorBtWireExtendOperator op(on_bump.get(), KorBt::None, KorBt::ToSurfaceBoundary);
  op.set_bounding_element_at_end(bump.get());
  op.set_tolerance(1e-5);
  ASSERT_TRUE(op.perform_operation().ok());
  EXPECT_LE(op.get_result_wire()->end_vertex()->geometry().distance(bump->geometry()->position(KorUVPar(1.0, 0.5))),
            1e-6);
  EXPECT_GT(op.get_deviation(), 0.0);
  EXPECT_LE(op.get_deviation(), 1e-5);
}

TEST(KorBtWireExtendOperator, ContinuesAcrossTheShellToItsFreeBoundary) {
  // Two unit squares side by side, sewn: [0, 1] x [0, 1] and [1, 2] x [0, 1].
  KorArray<KorBrFace*> faces{KorBrTest_make_planar_square(), KorBrTest_make_planar_square()};
  // Moves the second square so that the two share the edge x = 1, which sewing turns into an inner
  // edge of the shell.
  faces[1]->transform(Kor3dTransform::translation(Kor3dVector(1, 0, 0)));
  KorBrShell* made = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, made).ok());
  std::unique_ptr<KorBrShell> shell(made);
  KorArray<Kor3dPoint> pts{Kor3dPoint(0.2, 0.5, 0), Kor3dPoint(0.4, 0.5, 0)};
  auto wire = extend_wire_of(new KorCgSplineCurve(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), pts, nullptr));
  for (KorBt::WireExtendType type : {KorBt::ToShellBoundary, KorBt::ToFaceBoundary}) {
    KorBtWireExtendOperator op(wire.get(), KorBt::None, type);
    op.set_bounding_element_at_end(shell.get());
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.ok()) << r.message().c_str();
    // Both types receive the whole shell. The shell boundary is reached across the seam at x = 2,
    // whereas the face boundary is the seam itself at x = 1.
    const double x = type == KorBt::ToShellBoundary ? 2.0 : 1.0;
    EXPECT_LE(op.get_result_wire()->end_vertex()->geometry().distance(Kor3dPoint(x, 0.5, 0)), 1e-6) << type;
    EXPECT_LE(op.get_deviation(), op.get_tolerance());
  }
}

TEST(KorBtWireExtendOperator, FailuresCarryTheirNumbers) {
  auto wire = unit_segment();
  std::unique_ptr<KorBrFace> away(KorBrTest_make_planar_square());
  away->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 5)));  // parallel above: never hit
  // Each row breaks one thing and names the error number it must give. NaN has its own row because
  // a comparison such as value < 0 is false for it and would let it through.
  struct Row {
    const char* name;
    KorBrWire* wire;
    KorBt::WireExtendType type;
    double value;
    const KorCgEntity* bound;
    int number;
  } rows[] = {
      {"no wire", nullptr, KorBt::ByValue, 1.0, nullptr, KorBtErr::NoInput},
      {"negative value", wire.get(), KorBt::ByValue, -1.0, nullptr, KorBtErr::BadSetting},
      {"NaN value", wire.get(), KorBt::ByValue, std::nan(""), nullptr, KorBtErr::BadSetting},
      {"no bounding element", wire.get(), KorBt::ToObject, 0.0, nullptr, KorBtErr::NoInput},
      {"missed bounding element", wire.get(), KorBt::ToObject, 0.0, away.get(), KorBtErr::GeometryFailed},
      {"face boundary without face", wire.get(), KorBt::ToFaceBoundary, 0.0, nullptr, KorBtErr::NoInput},
      {"shell boundary without shell", wire.get(), KorBt::ToShellBoundary, 0.0, nullptr, KorBtErr::NoInput},
  };
  for (const Row& row : rows) {
    // The start stays None, so a failure can only stem from the wire or from the end's settings.
    KorBtWireExtendOperator op(row.wire, KorBt::None, row.type);
    op.set_extension_value_at_end(row.value);
    op.set_bounding_element_at_end(row.bound);
    const KorResult r = op.perform_operation();
    EXPECT_TRUE(r.failed()) << row.name;
    EXPECT_EQ(KorBtErr::error_number(r), row.number) << row.name << ": " << r.message().c_str();
  }
  // The input model names a bounding element shared by both ends "Bnd".
  KorBtWireExtendOperator op(wire.get());
  op.set_bounding_element_at_start(away.get());
  op.set_bounding_element_at_end(away.get());
  KorBrContainer input;
  ASSERT_TRUE(op.get_input_model(&input).ok());
  // The face is set at both ends but listed once, giving two members with the wire first. The
  // operation need not have run for this.
  ASSERT_EQ(input.size(), 2u);
  EXPECT_EQ(*input.member(0)->name(), KorString("Wire"));
  EXPECT_EQ(*input.member(1)->name(), KorString("Bnd"));
}

}  // namespace
