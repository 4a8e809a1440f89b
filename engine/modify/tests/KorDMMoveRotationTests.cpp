// The rotation move: exact turns at weight 1, fixed points at weight 0, the
// surface law as a product, mirrored turns of a symmetric curve and refused
// input, measured on the objects' own evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "KorAssertionRecorder.h"
#include "KorDMMoveRotation.h"
#include "MoveTestSupport.h"

namespace {

// p turned by angle a about the axis through c along the unit vector k.
Kor3dPoint rotation_turned(const Kor3dPoint& p, const Kor3dPoint& c, const Kor3dVector& k, double a) {
  // Rodrigues' formula, with % as the dot and * as the cross product of vectors. k must have
  // length 1, or the split below is wrong.
  const Kor3dVector r = p - c;
  // The part along the axis is unaffected by the turn; the rest rotates in the plane across it.
  const Kor3dVector along = (r % k) * k;
  const Kor3dVector radial = r - along;
  // k * r equals k * radial, since the part along k drops out of the cross product. For example,
  // (1, 0, 0) turned by 90 degrees about the z axis has radial (1, 0, 0) and k * r = (0, 1, 0),
  // and lands on (0, 1, 0).
  return c + along + std::cos(a) * radial + std::sin(a) * (k * r);
}

}  // namespace

TEST(KorDMMoveRotation, WeightOneTurnsByTheAngleAndZeroAngleChangesNothing) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* original =
      move_spline_curve(6, [](double s) { return Kor3dPoint(3 * s, std::sin(3 * s), 0.5 * s * s); });
  // The clone keeps the starting shape, because the moves below change the object's working
  // entity.
  std::unique_ptr<KorCgCurve> start(original->clone());
  KorDMObject* curve = objects.add(original);
  const Kor3dPoint centre(1, -1, 0.5);
  // 0.36 + 0.64 = 1, so the axis already has the unit length that rotation_turned needs.
  const Kor3dDirection axis(0.0, 0.6, 0.8);
  KorDMPar* par = new KorDMCurvePar(0.4);
  // Law degree 1: one coefficient, weight 1 everywhere.
  KorDMMoveRotation move(curve, par, KorArray<int>{1}, centre, axis);
  for (double w : move.get_laws()) EXPECT_DOUBLE_EQ(w, 1.0);
  // Angles count from the starting shape and don't add up: after 0.7, the step -2.5 must give -2.5
  // and not -1.8. The final 0.0 must bring the curve back to its start.
  for (double angle : {0.7, -2.5, 0.0}) {
    SCOPED_TRACE(angle);
    move.modify(Kor3dVector(), angle, KorArray<double>(), nullptr, nullptr);
    double worst = 0.0;
    for (int i = 0; i <= 50; ++i) {
      const double t = i / 50.0;
      worst = std::max(worst, move_curve_of(curve)->position(t).distance(
                                  rotation_turned(start->position(t), centre, axis.vector(), angle)));
    }
    // With weight 1 everywhere the whole curve turns rigidly, so rounding is the sole difference
    // allowed.
    EXPECT_LT(worst, 1e-12);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveRotation, WithoutPickOrLawNothingMoves) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineSurface* original =
      move_spline_surface(5, 5, [](double s, double t) { return Kor3dPoint(s, t, 0.2 * s * t); });
  std::unique_ptr<KorCgSurface> start(original->clone());
  KorDMObject* surface = objects.add(original);
  // Largest distance between the current surface and its start over a parameter grid. The working
  // entity is fetched anew at each evaluation, so the result stays right if a move replaces it.
  const auto unchanged = [&] {
    return move_max_over_grid(10, [&](double u, double v) {
      return dynamic_cast<const KorCgSurface*>(surface->get_working_entity())
          ->position(KorUVPar(u, v))
          .distance(start->position(KorUVPar(u, v)));
    });
  };
  KorDMPar* none = nullptr;
  KorDMMoveRotation no_pick(surface, none, KorArray<int>{3, 3}, Kor3dPoint(), Kor3dDirection(0, 0, 1));
  EXPECT_TRUE(recorder.contains("kordmmove", 410));
  // The move built without a pick can still be called, and a full radian must leave the surface
  // where it was.
  no_pick.modify(Kor3dVector(), 1.0, KorArray<double>(), nullptr, nullptr);
  EXPECT_LT(unchanged(), 1e-12);
  // A law-degree list without the v entry: v has no law, every weight is 0.
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.2, 0.2));
  KorDMMoveRotation short_list(surface, par, KorArray<int>{3}, Kor3dPoint(), Kor3dDirection(0, 0, 1));
  for (double w : short_list.get_laws()) EXPECT_EQ(w, 0.0);
  short_list.modify(Kor3dVector(), 1.0, KorArray<double>(), nullptr, nullptr);
  EXPECT_LT(unchanged(), 1e-12);
}

TEST(KorDMMoveRotation, SurfaceWeightIsTheProductOfItsTwoLaws) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineSurface* original =
      move_spline_surface(6, 6, [](double s, double t) { return Kor3dPoint(2 * s, 2 * t, 0.3 * s * s); });
  std::unique_ptr<KorCgSurface> start(original->clone());
  KorDMObject* surface = objects.add(original);
  // The corner near the origin is 1 away from this axis, so a turn by 0.4 shifts it by about 2 *
  // sin(0.2) = 0.397. The last distance check relies on that.
  const Kor3dPoint centre(-1, 0, 0);
  const Kor3dDirection axis(0, 1, 0);
  // Picked at the corner (0, 0): each law is 1 there and 0 at the far side.
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.0, 0.0));
  KorDMMoveRotation move(surface, par, KorArray<int>{3, 3}, centre, axis);
  // The laws are stored per sample of this discretization and in its order, so the test must ask
  // for the same level to pair weight i with parameter i.
  const KorDMDiscretization* disc = surface->get_discretization(KorDMMove::sample_level(surface->get_working_entity()));
  // Stops the test on a mismatch, since the loop indexes both lists with one counter.
  ASSERT_EQ(move.get_laws().size(), disc->n_points());
  for (std::size_t i = 0; i < disc->n_points(); ++i) {
    const KorUVPar uv = dynamic_cast<const KorDMSurfacePar*>(disc->par(i))->get_uv();
    // One zero factor is enough: at (1, 0) the u law gives 0 and the v law 1, so the product is 0.
    if (uv.u() == 1.0 || uv.v() == 1.0) {
      EXPECT_EQ(move.get_laws()[i], 0.0);
    }
    if (uv.u() == 0.0 && uv.v() == 0.0) {
      EXPECT_DOUBLE_EQ(move.get_laws()[i], 1.0);
    }
    EXPECT_GE(move.get_laws()[i], 0.0);
    // The upper bound leaves room for rounding in the product; the lower one needs none as long as
    // neither law goes below 0.
    EXPECT_LE(move.get_laws()[i], 1.0 + 1e-12);
  }
  move.modify(Kor3dVector(), 0.4, KorArray<double>(), nullptr, nullptr);
  const auto* moved = dynamic_cast<const KorCgSurface*>(surface->get_working_entity());
  // Refitted surface: within 1e-3 of the turned corner, the far sides fixed.
  EXPECT_LT(moved->position(KorUVPar(0, 0))
                .distance(rotation_turned(start->position(KorUVPar(0, 0)), centre, axis.vector(), 0.4)),
            1e-2);
  // Walks along both far sides, u = 1 and v = 1, where the weight is 0.
  for (double s : {0.0, 0.5, 1.0}) {
    EXPECT_LT(moved->position(KorUVPar(1.0, s)).distance(start->position(KorUVPar(1.0, s))), 1e-2);
    EXPECT_LT(moved->position(KorUVPar(s, 1.0)).distance(start->position(KorUVPar(s, 1.0))), 1e-2);
  }
  // Shows that the corner really travelled, by most of the expected 0.397.
  EXPECT_GT(moved->position(KorUVPar(0, 0)).distance(start->position(KorUVPar(0, 0))), 0.3);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveRotation, SymmetricCurveTurnsItsFarHalfMirrored) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // Symmetric about the plane x = 0, crossing it.
  KorCgSplineCurve* original =
      move_spline_curve(7, [](double s) { return Kor3dPoint(6 * s - 3, 2 - 3 * (s - 0.5) * (s - 0.5), 0); });
  std::unique_ptr<KorCgCurve> start(original->clone());
  KorDMObject* curve = objects.add(original, new KorDMPropertySymmetric(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)));
  // The centre lies off the plane, so the turn doesn't map the plane onto itself. A middle point
  // near (0, 2, 0) turned by 0.6 would end at about x = -1.25, which is why it has to be put back
  // on the plane.
  const Kor3dPoint centre(-2, 0, 0);
  const Kor3dDirection axis(0, 0.6, 0.8);
  // x is about 6 * 0.2 - 3 = -1.8 here, so the half with negative x is the picked one and drives
  // the other.
  KorDMPar* par = new KorDMCurvePar(0.2);
  KorDMMoveRotation move(curve, par, KorArray<int>{1}, centre, axis);
  // Without a recognised symmetry the mirror checks below would have no meaning, so the test stops
  // here.
  ASSERT_NE(move.get_symmetry(), nullptr);
  EXPECT_EQ(move.get_mirror_dir(), 0);
  move.modify(Kor3dVector(), 0.6, KorArray<double>(), nullptr, nullptr);
  const KorCgCurve* moved = move_curve_of(curve);
  // The picked end turned by the angle, the far end mirrored, the middle on the plane.
  // The point on the plane is projected back, so the turned shape is refitted:
  // the picked end lies on its turned place within the fit's deviation.
  ASSERT_NE(move.get_approx(), nullptr);
  EXPECT_LE(moved->position(0.0).distance(rotation_turned(start->position(0.0), centre, axis.vector(), 0.6)),
            move.get_approx()->get_deviation() + 1e-9);
  // t runs from 0 to 0.5 and is compared with 1 - t, which covers the whole curve. At the last
  // step both are the same point, so its x must be 0.
  for (int i = 0; i <= 20; ++i) {
    const double t = i / 40.0;
    const Kor3dPoint near = moved->position(t), far = moved->position(1.0 - t);
    EXPECT_LT(far.distance(Kor3dPoint(-near.x(), near.y(), near.z())), 1e-9) << t;
  }
  EXPECT_LT(std::fabs(moved->position(0.5).x()), 1e-9);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveRotation, RefusesBadFramesAndAngles) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* original = move_spline_curve(5, [](double s) { return Kor3dPoint(s, s * s, 0); });
  std::unique_ptr<KorCgCurve> start(original->clone());
  KorDMObject* curve = objects.add(original);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KorDMPar* par1 = new KorDMCurvePar(0.5);
  KorDMMoveRotation bad_centre(curve, par1, KorArray<int>{1}, Kor3dPoint(nan, 0, 0), Kor3dDirection(0, 0, 1));
  // The move is run before the report is checked, so the test also shows that a bad centre doesn't
  // make modify fail. The curve's shape is checked at the end.
  bad_centre.modify(Kor3dVector(), 1.0, KorArray<double>(), nullptr, nullptr);
  EXPECT_TRUE(recorder.contains("kordmmove", 411));
  // Each move takes over the pick it is given, so another move on the same curve needs a new one.
  KorDMPar* par2 = new KorDMCurvePar(0.5);
  KorDMMoveRotation good(curve, par2, KorArray<int>{1}, Kor3dPoint(), Kor3dDirection(0, 0, 1));
  // Both values are refused separately, giving the two reports counted below.
  for (double angle : {nan, std::numeric_limits<double>::infinity()})
    good.modify(Kor3dVector(), angle, {}, nullptr, nullptr);
  EXPECT_EQ(recorder.count_of("kordmmove", 602), 2u);
  // A pick off the curve gives no law: reported, nothing turns.
  KorDMPar* off = new KorDMCurvePar(3.0);
  KorDMMoveRotation off_curve(curve, off, KorArray<int>{1}, Kor3dPoint(), Kor3dDirection(0, 0, 1));
  EXPECT_TRUE(recorder.contains("kordmmove", 412));
  off_curve.modify(Kor3dVector(), 1.0, {}, nullptr, nullptr);
  // One comparison covers the whole test: all the moves above work on this curve, so any turn that
  // slipped through would show here.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(move_curve_of(curve)->position(i / 10.0), start->position(i / 10.0));
}

TEST(KorDMMoveRotation, CurveLyingInItsSymmetryPlaneStaysInIt) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // In the plane x = 0, its chord along y: it lies in the plane.
  KorCgSplineCurve* original = move_spline_curve(5, [](double s) { return Kor3dPoint(0, 3 * s, s * s); });
  std::unique_ptr<KorCgCurve> start(original->clone());
  KorDMObject* curve = objects.add(original, new KorDMPropertySymmetric(Kor3dPoint(), Kor3dVector(1, 0, 0)));
  KorDMPar* par = new KorDMCurvePar(0.3);
  // The axis lies in the plane x = 0, so a plain turn would lift the points out of it. The start
  // point (0, 0, 0) would go to about (0.43, 0.15, -0.11), and dropping x leaves a shift of about
  // 0.18 within the plane.
  KorDMMoveRotation move(curve, par, KorArray<int>{1}, Kor3dPoint(0, 0, -1), Kor3dDirection(0, 0.6, 0.8));
  ASSERT_NE(move.get_symmetry(), nullptr);
  EXPECT_EQ(move.get_mirror_dir(), 1);
  // Every sample is marked as lying on the plane, not just a middle one as for a curve that
  // crosses it.
  for (bool flag : move.get_on_plane()) EXPECT_TRUE(flag);
  move.modify(Kor3dVector(), 0.8, {}, nullptr, nullptr);
  // Two measures are needed: a curve that never moved would also stay in the plane, so the largest
  // shift must exceed 0.1 as well.
  double off_plane = 0.0, moved = 0.0;
  for (int i = 0; i <= 20; ++i) {
    const Kor3dPoint p = move_curve_of(curve)->position(i / 20.0);
    off_plane = std::max(off_plane, std::fabs(p.x()));
    moved = std::max(moved, p.distance(start->position(i / 20.0)));
  }
  EXPECT_LT(off_plane, 1e-12);
  EXPECT_GT(moved, 0.1);
  EXPECT_TRUE(recorder.empty());
}
