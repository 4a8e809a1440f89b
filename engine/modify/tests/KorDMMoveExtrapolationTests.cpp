// The extrapolation move on curves and surfaces, and its corner mode with the
// parameter map, measured against the saved entity's own analytic
// continuation (curves and spline surfaces evaluate beyond their range).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "KelCgDist.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorDMMoveExtrapolation.h"
#include "MoveTestSupport.h"

namespace {

// Each call builds a new curve of the same shape, so a test can give one to an object and still
// measure against an unmoved copy.
KorCgSplineCurve* extrapolation_curve() {
  return move_spline_curve(6, [](double s) { return Kor3dPoint(4 * s, std::sin(2 * s), 0.3 * s * s); });
}

// A bicubic sheet with 5 x 5 control points over [0, 1]^2, curved in z.
KorCgSplineSurface* extrapolation_sheet() {
  return move_spline_surface(5, 5,
                             [](double s, double t) { return Kor3dPoint(3 * s, 2 * t, 0.4 * s * s - 0.3 * s * t); });
}

// The largest distance between the object's surface and f(u, v) over a grid.
template <class F>
double extrapolation_surface_gap(const KorDMObject* object, F f) {
  // The function f receives the parameters of the object's current surface, so a caller whose
  // surface has grown must map them to the saved surface itself.
  return move_max_over_grid(
      10, [&](double u, double v) { return move_surface_of(object)->position(KorUVPar(u, v)).distance(f(u, v)); });
}

}  // namespace

// The test drags the end of one curve three times: outward, back inside, and far past the start.
// Each displacement is measured from the end of the saved curve, not from where the previous step
// left it, so a step replaces the one before instead of adding to it.
TEST(KorDMMoveExtrapolation, CurveDraggedToItsContinuationEndsThereAndDraggingBackShortensIt) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* original = extrapolation_curve();
  // The clone must be taken before the object is moved, because the moves change the object's
  // geometry and the clone is the only fixed measure left.
  std::unique_ptr<KorCgCurve> start(original->clone());
  KorDMObject* curve = objects.add(original);
  KorDMPar* par = new KorDMCurvePar(1.0);
  // Of the three flags, the first selects corner mode, the second is true in the tests that steer
  // by ratio and false in those that drag, and the third moves both sides. The last argument names
  // an edge to leave out, with 0 for none.
  KorDMMoveExtrapolation move(curve, par, false, false, false, 0);
  EXPECT_FALSE(move.get_picked_lower_half());
  EXPECT_EQ(move.get_picked_point(), start->position(1.0));
  move.modify(start->position(1.2) - start->position(1.0), 0.0, {}, nullptr, nullptr);
  const KorCgCurve* moved = move_curve_of(curve);
  EXPECT_LT(moved->end_position().distance(start->position(1.2)), Kor3dResObj::same_point_tol());
  EXPECT_LT(moved->start_position().distance(start->position(0.0)), 1e-12);
  // The old part is unchanged: the curve over [0, 1] runs through the old points.
  const double scale = move.get_extent().end();
  // The new end is found by following the cursor, so 1.2 is only met to 1e-6. The loop below
  // divides by the extent actually found and can therefore demand 1e-12.
  EXPECT_NEAR(scale, 1.2, 1e-6);
  for (int i = 0; i <= 20; ++i) {
    // The curve keeps its own range [0, 1] while covering [0, 1.2] of the saved one, so a saved
    // parameter t is now found at t / scale. For example, the old point at 0.6 lies at 0.5.
    const double t = i / 20.0;
    EXPECT_LT(moved->position(t / scale).distance(start->position(t)), 1e-12) << t;
  }
  // Back inside: shorter, ending at the target.
  move.modify(start->position(0.7) - start->position(1.0), 0.0, {}, nullptr, nullptr);
  EXPECT_LT(move_curve_of(curve)->end_position().distance(start->position(0.7)), Kor3dResObj::same_point_tol());
  // Far beyond the start: never shorter than ten parameter tolerances.
  move.modify(Kor3dPoint(-50, 0, 0) - start->position(1.0), 0.0, {}, nullptr, nullptr);
  // This is the smallest parameter length a curve is left with. The next two checks belong
  // together: the end sits at that length, and it does not coincide with the start.
  const double w = 10.0 * start->same_par_tol();
  EXPECT_LT(move_curve_of(curve)->end_position().distance(start->position(w)), 1e-9);
  EXPECT_GT(move_curve_of(curve)->end_position().distance(start->position(0.0)), 0.0);
  EXPECT_TRUE(recorder.empty());
}

// A ratio scales the parameter length as measured from the end that is not picked, so the picked
// end moves and the other one stays unless the object is symmetric.
TEST(KorDMMoveExtrapolation, RatiosSetTheParameterLength) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  struct Row {
    const char* name;
    double pick;
    double ratio;
    bool symmetric;
    double start, end;  // the saved curve's parameters at the new ends
  };
  // Ratio 1.5 at the start keeps the end at 1 and puts the start at 1 - 1.5 = -0.5. In the
  // symmetric row the picked end goes to 2 and its mirror image to 1 - 2 = -1, so the total length
  // becomes 3 rather than 2. The mirror plane x = 2 lies midway between the curve's ends at x = 0
  // and x = 4.
  for (const Row& row : {Row{"ratio 1 keeps the curve", 1.0, 1.0, false, 0.0, 1.0},
                         Row{"ratio 2 at the end doubles it there", 1.0, 2.0, false, 0.0, 2.0},
                         Row{"ratio 1.5 at the start", 0.0, 1.5, false, -0.5, 1.0},
                         Row{"symmetric in itself: both ends", 1.0, 2.0, true, -1.0, 2.0}}) {
    SCOPED_TRACE(row.name);
    KorCgSplineCurve* original = extrapolation_curve();
    std::unique_ptr<KorCgCurve> start(original->clone());
    // The plane x = 2 with normal along the chord: the curve crosses it.
    KorDMObject* curve = objects.add(
        original, row.symmetric ? new KorDMPropertySymmetric(Kor3dPoint(2, 0, 0), Kor3dVector(1, 0, 0)) : nullptr);
    KorDMPar* par = new KorDMCurvePar(row.pick);
    KorDMMoveExtrapolation move(curve, par, false, true, false, 0);
    move.modify(Kor3dVector(), 0.0, KorArray<double>{row.ratio}, nullptr, nullptr);
    const KorCgCurve* moved = move_curve_of(curve);
    EXPECT_LT(moved->start_position().distance(start->position(row.start)), 1e-9);
    EXPECT_LT(moved->end_position().distance(start->position(row.end)), 1e-9);
    // The saved point at 0.5 is looked up at its fraction of the new range, which shows that the
    // interior is kept and not only the ends. For the range from -0.5 to 1 the fraction is 1 /
    // 1.5, about 0.667; for -1 to 2 it is 1.5 / 3 = 0.5.
    EXPECT_LT(moved
                  ->position(moved->start_param() +
                             (moved->end_param() - moved->start_param()) * (0.5 - row.start) / (row.end - row.start))
                  .distance(start->position(0.5)),
              1e-9);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveExtrapolation, SurfaceEdgesFollowRatiosAndTheCursor) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  std::unique_ptr<KorCgSurface> s(extrapolation_sheet());
  const auto at = [&](double u, double v) { return s->position(KorUVPar(u, v)); };
  struct Row {
    const char* name;
    KorUVPar pick;
    int edge;
    bool both_sides;
    double ru, rv;
    double lou, lov, hiu, hiv;  // the new range in the saved surface's parameters
  };
  // The surface has the same lower limit as the curve, ten parameter tolerances, here taken in u.
  const double wu = 10.0 * s->same_par_tol().u();
  // A pick inside touches no edge, so its ratios have no effect. At the corner each ratio moves
  // its own edge, and excluding edge 3 holds u-max while v-max still goes to 1.2. With both sides,
  // the picked edge moves by the ratio and the opposite one by the same amount: ratio 1.2 gives
  // [-0.2, 1.2]. Ratio 0.4 would move each edge inward by 0.6 and make them cross, so the range
  // stops at the width wu around the middle, 0.5.
  for (const Row& row : {
           Row{"inside: unchanged", KorUVPar(0.5, 0.5), 0, false, 2.0, 2.0, 0, 0, 1, 1},
           Row{"corner: both edges", KorUVPar(1.0, 1.0), 0, false, 1.5, 1.2, 0, 0, 1.5, 1.2},
           Row{"edge excluded", KorUVPar(1.0, 1.0), 3, false, 1.5, 1.2, 0, 0, 1, 1.2},
           Row{"both sides outward", KorUVPar(0.0, 0.5), 0, true, 1.2, 1.0, -0.2, 0, 1.2, 1},
           Row{"both sides below the width", KorUVPar(0.0, 0.5), 0, true, 0.4, 1.0, 0.5 - wu / 2, 0, 0.5 + wu / 2, 1},
       }) {
    SCOPED_TRACE(row.name);
    KorDMObject* sheet = objects.add(extrapolation_sheet());
    KorDMPar* par = new KorDMSurfacePar(row.pick);
    KorDMMoveExtrapolation move(sheet, par, false, true, row.both_sides, row.edge);
    move.modify(Kor3dVector(), 0.0, KorArray<double>{row.ru, row.rv}, nullptr, nullptr);
    EXPECT_LT(extrapolation_surface_gap(sheet,
                                        [&](double u, double v) {
                                          // This carries the new surface's [0, 1] linearly onto
                                          // the expected range of the saved surface, so one check
                                          // covers the moved edges, the fixed ones and everything
                                          // between.
                                          return at(row.lou + u * (row.hiu - row.lou),
                                                    row.lov + v * (row.hiv - row.lov));
                                        }),
              1e-9);
  }
  // Dragged: the u-max edge follows the cursor to the continuation at u = 1.3.
  KorDMObject* sheet = objects.add(extrapolation_sheet());
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(1.0, 0.5));
  KorDMMoveExtrapolation move(sheet, par, false, false, false, 0);
  // The pick lies at the middle of v, so the drag concerns the u-max edge alone; the last distance
  // check confirms that the opposite edge stays.
  move.modify(at(1.3, 0.5) - at(1.0, 0.5), 0.0, {}, nullptr, nullptr);
  EXPECT_LT(move_surface_of(sheet)->position(KorUVPar(1.0, 0.5)).distance(at(1.3, 0.5)), Kor3dResObj::same_point_tol());
  EXPECT_LT(move_surface_of(sheet)->position(KorUVPar(0.0, 0.2)).distance(at(0.0, 0.2)), 1e-9);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveExtrapolation, TransformParIsTheIdentityOnARectangleAndMapsTheCorners) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorDMObject* sheet = objects.add(extrapolation_sheet());
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.0, 0.8));
  KorDMMoveExtrapolation move(sheet, par, true, true, false, 0);
  auto* surface = const_cast<KorCgSurface*>(move_surface_of(sheet));
  // The sides are ordered v-min, u-max, v-max, u-min. Opposite sides run in the same direction,
  // with the parameter rising, which is why the third goes from n3 to n2 and not from n2 to n3.
  const auto sides_of = [](KorUVPar n0, KorUVPar n1, KorUVPar n2, KorUVPar n3) {
    KorArray<KorArray<KorUVPar>> sides;
    sides.append(KorArray<KorUVPar>{n0, n1});
    sides.append(KorArray<KorUVPar>{n1, n2});
    sides.append(KorArray<KorUVPar>{n3, n2});
    sides.append(KorArray<KorUVPar>{n0, n3});
    return sides;
  };
  const auto rectangle = sides_of(KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1));
  for (const KorUVPar uv : {KorUVPar(0.3, 0.7), KorUVPar(0, 0), KorUVPar(1, 0.25), KorUVPar(0.9, 0.1)}) {
    // transform_par overwrites its argument, so it works on a copy and uv remains for the
    // comparison.
    KorUVPar image = uv;
    move.transform_par(image, surface, rectangle);
    EXPECT_LT(image.distance(uv), 1e-12);
  }
  // Only n0 and n2 leave the unit square's corners. n1 and n3 stay, so the test covers moved and
  // unmoved corners in one map.
  const KorUVPar n0(-0.2, 0.1), n1(1.0, 0.0), n2(1.3, 1.1), n3(0.0, 1.0);
  const auto moved = sides_of(n0, n1, n2, n3);
  KorUVPar c0(0, 0), c2(1, 1), c1(1, 0), c3(0, 1);
  for (KorUVPar* c : {&c0, &c1, &c2, &c3}) move.transform_par(*c, surface, moved);
  EXPECT_LT(c0.distance(n0), 1e-12);
  EXPECT_LT(c2.distance(n2), 1e-12);
  EXPECT_LT(c1.distance(n1), 1e-12);
  EXPECT_LT(c3.distance(n3), 1e-12);
  // The recorder has to be checked here, before the degenerate case below adds its report.
  EXPECT_TRUE(recorder.empty());
  // Parallel cross chords (every side on one segment): reported, parameter unchanged.
  const auto flat = sides_of(KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 0), KorUVPar(0, 0));
  KorUVPar kept(0.4, 0.6);
  move.transform_par(kept, surface, flat);
  // The comparison is exact on purpose: the parameter must be left as it was, not recomputed to
  // something close.
  EXPECT_EQ(kept.u(), 0.4);
  EXPECT_EQ(kept.v(), 0.6);
  EXPECT_TRUE(recorder.contains("kordmmove", 1549));
}

// The pick at v = 0.8 selects the upper corner of the u-min edge. Ratio 1.3 moves that corner to u
// = 1 - 1.3 = -0.3 while the lower one stays, which leaves a slanted edge. With the symmetry
// property the corner at (1, 1) must go out to 1.3 as well.
TEST(KorDMMoveExtrapolation, CornerModeMovesOnlyThePickedCornerAndItsMirror) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // A plane sheet x = 2u - 1, y = v: symmetric about x = 0 across u.
  const auto plane = [](double s, double t) { return Kor3dPoint(2 * s - 1, t, 0.0); };
  std::unique_ptr<KorCgSurface> s(move_spline_surface(5, 5, plane));
  const auto at = [&](double u, double v) { return s->position(KorUVPar(u, v)); };
  for (bool symmetric : {false, true}) {
    SCOPED_TRACE(symmetric);
    KorDMObject* sheet =
        objects.add(move_spline_surface(5, 5, plane),
                    symmetric ? new KorDMPropertySymmetric(Kor3dPoint(), Kor3dVector(1, 0, 0)) : nullptr);
    // Picked on the u-min edge in the upper half of v, moved out by 0.3.
    KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.0, 0.8));
    KorDMMoveExtrapolation move(sheet, par, true, true, false, 0);
    move.modify(Kor3dVector(), 0.0, KorArray<double>{1.3, 1.0}, nullptr, nullptr);
    ASSERT_NE(move.get_approx(), nullptr);
    // In corner mode the surface is an approximation, so the corners can only be held to its
    // reported deviation plus a little rounding.
    const double fit = move.get_approx()->get_deviation() + 1e-9;
    const KorCgSurface* moved = move_surface_of(sheet);
    EXPECT_LE(moved->position(KorUVPar(0, 1)).distance(at(-0.3, 1.0)), fit);
    EXPECT_LE(moved->position(KorUVPar(0, 0)).distance(at(0.0, 0.0)), fit);
    EXPECT_LE(moved->position(KorUVPar(1, 0)).distance(at(1.0, 0.0)), fit);
    EXPECT_LE(moved->position(KorUVPar(1, 1)).distance(at(symmetric ? 1.3 : 1.0, 1.0)), fit);
    // Without this bound a poor approximation would widen the tolerance of the four checks above
    // and let them pass.
    EXPECT_LT(fit, 1e-3);
    // The outside evaluation is put back.
    EXPECT_EQ(dynamic_cast<const KorCgControlPointSurface*>(moved)->outside_evaluation_method(), 4);
  }
  EXPECT_TRUE(recorder.empty());
}

// The steps build on each other, because all moves but the last two act on the same curve. What a
// step must leave alone is therefore compared with the state just before it.
TEST(KorDMMoveExtrapolation, RefusesNonFiniteStepsAndWorksWithoutObject) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* original = extrapolation_curve();
  std::unique_ptr<KorCgCurve> start(original->clone());
  KorDMObject* curve = objects.add(original);
  KorDMPar* par = new KorDMCurvePar(1.0);
  KorDMMoveExtrapolation move(curve, par, false, true, false, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  move.modify(Kor3dVector(nan, 0, 0), 0.0, {}, nullptr, nullptr);
  move.modify(Kor3dVector(), 0.0, KorArray<double>{std::numeric_limits<double>::infinity()}, nullptr, nullptr);
  // The NaN displacement and the infinite ratio are both refused at the same place, so two reports
  // are expected and the curve's end must be exactly the saved one.
  EXPECT_EQ(recorder.count_of("kordmmove", 760), 2u);
  EXPECT_EQ(move_curve_of(curve)->end_position(), start->end_position());
  // A target far outside the model space: the search stops, the curve stays finite.
  KorDMPar* par2 = new KorDMCurvePar(1.0);
  KorDMMoveExtrapolation far(curve, par2, false, false, false, 0);
  far.modify(Kor3dVector(1e12, 0, 0), 0.0, {}, nullptr, nullptr);
  // The test fixes no particular end point for this step, only that the result stays within the
  // range the point class accepts.
  EXPECT_FALSE(move_curve_of(curve)->end_position().out_of_range());
  // A pick off the curve or off the surface: reported, the steps do nothing.
  KorDMPar* beyond = new KorDMCurvePar(1.5);
  KorDMMoveExtrapolation off_curve(curve, beyond, false, true, false, 0);
  // The end is read again here because the far drag may have moved it, so the saved start curve no
  // longer serves as the reference.
  const Kor3dPoint end_before = move_curve_of(curve)->end_position();
  off_curve.modify(Kor3dVector(1, 0, 0), 0.0, KorArray<double>{2.0}, nullptr, nullptr);
  EXPECT_EQ(move_curve_of(curve)->end_position(), end_before);
  KorDMObject* sheet = objects.add(extrapolation_sheet());
  const std::unique_ptr<KorCgSurface> sheet_start(move_surface_of(sheet)->clone());
  KorDMPar* off = new KorDMSurfacePar(KorUVPar(1.5, 0.5));
  KorDMMoveExtrapolation off_sheet(sheet, off, false, true, false, 0);
  off_sheet.modify(Kor3dVector(), 0.0, KorArray<double>{2.0, 2.0}, nullptr, nullptr);
  EXPECT_EQ(move_surface_of(sheet)->position(KorUVPar(1, 1)), sheet_start->position(KorUVPar(1, 1)));
  // One report comes from the curve pick at 1.5 and one from the surface pick at u = 1.5, both
  // outside the range [0, 1].
  EXPECT_EQ(recorder.count_of("kordmmove", 662), 2u);
  KorDMPar* none = nullptr;
  KorDMMoveExtrapolation orphan(nullptr, none, false, false, false, 0);
  // With neither an object nor a parameter, the step has nothing to act on and must simply return.
  orphan.modify(Kor3dVector(1, 0, 0), 0.0, {}, nullptr, nullptr);
  EXPECT_TRUE(recorder.contains("kordmmove", 661));
}

TEST(KorDMMoveExtrapolation, FacesInModeOneCarryTheirBoundaryAndNeverCutIntoIt) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  const auto sheet = [](double s, double t) { return Kor3dPoint(3 * s, 2 * t, 0.4 * s * s - 0.3 * s * t); };
  std::unique_ptr<KorCgSurface> s(move_bezier_patch(sheet));
  struct Row {
    const char* name;
    double ratio;
    double hiu;  // the new u range is [0, hiu] of the saved surface
  };
  // Outward, the surface grows to u = 1.5. Inward, ratio 0.5 asks for u = 0.5, but the face's
  // boundary reaches u = 1, so the range stops there and the surface keeps its extent.
  for (const Row& row : {Row{"outward", 1.5, 1.5}, Row{"inward stops at the face box", 0.5, 1.0}}) {
    SCOPED_TRACE(row.name);
    KorDMObject* face = objects.add(new KorBrFace(move_bezier_patch(sheet), true));
    face->set_modeling_mode(1);
    KorDMPar* par = new KorDMSurfacePar(KorUVPar(1.0, 0.5));
    KorDMMoveExtrapolation move(face, par, false, true, false, 0);
    move.modify(Kor3dVector(), 0.0, KorArray<double>{row.ratio, 1.0}, nullptr, nullptr);
    const auto* moved = dynamic_cast<const KorCgSurface*>(KorDMMove::working_entity(face));
    ASSERT_NE(moved, nullptr);
    EXPECT_LT(
        move_max_over_grid(8,
                           [&](double u, double v) {
                             return moved->position(KorUVPar(u, v)).distance(s->position(KorUVPar(u * row.hiu, v)));
                           }),
        1e-9);
    // Every half-edge still runs along the old boundary in space.
    for (KorDMObject* half_edge : face->get_half_edges()) {
      const auto* curve = dynamic_cast<const KorCgCurve*>(half_edge->get_working_entity());
      ASSERT_NE(curve, nullptr);
      for (int i = 0; i <= 4; ++i) {
        const Kor3dPoint p =
            curve->position(curve->start_param() + (curve->end_param() - curve->start_param()) * i / 4);
        // The distance starts at 1.0 so that a call which left it unset would fail the 1e-9 check
        // below.
        double d = 1.0;
        KorUVPar uv;
        ASSERT_TRUE(KelCgSrfDistPt(s.get(), p, 1e-12, uv, d).ok());
        EXPECT_LT(d, 1e-9);
        // A small distance shows only that the point lies on the saved surface. This check adds
        // that it lies on one of the four edges, so a half-edge that drifted into the interior
        // would be caught.
        EXPECT_TRUE(uv.u() < 1e-9 || uv.u() > 1 - 1e-9 || uv.v() < 1e-9 || uv.v() > 1 - 1e-9);
      }
    }
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveExtrapolation, FaceInModeZeroExtendsItsSurfaceCutToTheFaceBox) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  std::unique_ptr<KorCgSurface> s(extrapolation_sheet());
  KorDMObject* face = objects.add(new KorBrFace(extrapolation_sheet(), true));
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.0, 0.3));
  KorDMMoveExtrapolation move(face, par, false, true, false, 0);
  // The pick is on u-min, so ratio 1.25 moves that edge to u = 1 - 1.25 = -0.25. The v ratio is 1,
  // and v = 0.3 is on no edge.
  move.modify(Kor3dVector(), 0.0, KorArray<double>{1.25, 1.0}, nullptr, nullptr);
  const auto* moved = dynamic_cast<const KorCgSurface*>(KorDMMove::working_entity(face));
  ASSERT_NE(moved, nullptr);
  // The surface now spans u in [-0.25, 1] of the saved one, over its own old range.
  EXPECT_LT(
      move_max_over_grid(8,
                         [&](double u, double v) {
                           // The parameter range stays [0, 1] although the surface has grown, so
                           // old positions shift: u = 0 gives -0.25, the old edge at 0 is now
                           // found at u = 0.2, and u = 1 stays at 1.
                           return moved->position(KorUVPar(u, v)).distance(s->position(KorUVPar(-0.25 + 1.25 * u, v)));
                         }),
      1e-9);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveExtrapolation, CornerModeReplacesTheHalfEdgesOfASplineFaceInModeOne) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  const auto plane = [](double s, double t) { return Kor3dPoint(2 * s, t, 0.0); };
  std::unique_ptr<KorCgSurface> s(move_spline_surface(5, 5, plane));
  KorDMObject* face = objects.add(new KorBrFace(move_spline_surface(5, 5, plane), true));
  face->set_modeling_mode(1);
  // The pick at v = 0.2 is in the lower half of the u-max edge, so the corner at (1, 0) moves and
  // the one at (1, 1) stays.
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(1.0, 0.2));
  KorDMMoveExtrapolation move(face, par, true, true, false, 0);
  move.modify(Kor3dVector(), 0.0, KorArray<double>{1.2, 1.0}, nullptr, nullptr);
  const auto* moved = dynamic_cast<const KorCgSurface*>(KorDMMove::working_entity(face));
  ASSERT_NE(moved, nullptr);
  ASSERT_NE(move.get_approx(), nullptr);
  // The lower corner of the u-max edge went out to u = 1.2; the half-edges
  // stay on the old boundary in space, within the refit of their uv curves
  // (a straight edge in uv meets the bent image of the old edge).
  EXPECT_LT(moved->position(KorUVPar(1, 0)).distance(s->position(KorUVPar(1.2, 0))), 1e-3);
  EXPECT_LT(moved->position(KorUVPar(1, 1)).distance(s->position(KorUVPar(1, 1))), 1e-3);
  for (KorDMObject* half_edge : face->get_half_edges()) {
    const auto* curve = dynamic_cast<const KorCgCurve*>(half_edge->get_working_entity());
    ASSERT_NE(curve, nullptr);
    for (int i = 0; i <= 8; ++i) {
      const Kor3dPoint p = curve->position(curve->start_param() + (curve->end_param() - curve->start_param()) * i / 8);
      // The old boundary is the rectangle x from 0 to 2, y from 0 to 1. Had the u-max half-edge
      // followed the surface's slanted edge from x = 2.4 down to x = 2, its middle would lie near
      // (2.2, 0.5) and fail. The wide tolerance allows for the refitted uv curves.
      const bool on_boundary = std::fabs(p.x()) < 2e-2 || std::fabs(p.x() - 2) < 2e-2 || std::fabs(p.y()) < 2e-2 ||
                               std::fabs(p.y() - 1) < 2e-2;
      EXPECT_TRUE(on_boundary) << p.x() << " " << p.y();
    }
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveExtrapolation, SurfaceCurveIsExtendedInItsFaceAndRestoredWhenItWouldLeaveIt) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  const KorInterval unit(0.0, 1.0);
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 1, 0), &unit, &unit);
  const KorSbQrtBSpline basis(2, KorInterval(0.0, 1.0), 3, 1);
  KorDMObject* curve = objects.add(new KorBrSplSurfaceCurve(
      &plane, basis,
      KorArray<KorUVPar>{KorUVPar(0.1, 0.5), KorUVPar(0.25, 0.55), KorUVPar(0.4, 0.5), KorUVPar(0.6, 0.5)}, nullptr,
      KorBrSrfCrvNoIso, false));
  const std::unique_ptr<KorBrSurfaceCurve> start(KorBrSurfaceCurve::cast(curve->get_working_entity())->clone());
  KorDMPar* par = new KorDMCurvePar(1.0);
  KorDMMoveExtrapolation move(curve, par, false, true, false, 0);
  // The pointer is fetched once and read after both steps, so the test relies on the steps
  // changing the curve in place and not replacing the working entity.
  const auto* sc = KorBrSurfaceCurve::cast(curve->get_working_entity());
  // Ratio 1.2: the end goes on along the curve's own continuation in uv, inside the face.
  move.modify(Kor3dVector(), 0.0, KorArray<double>{1.2}, nullptr, nullptr);
  const KorUVPar end = sc->uv(sc->end_param());
  // The uv curve is evaluated as a point in space whose x and y hold u and v.
  const Kor3dPoint continued = start->uv_curve().position(1.2);
  // This is a precondition of the test itself: if the continuation left the unit range, the step
  // would be undone and the comparison would mean nothing.
  ASSERT_LT(continued.x(), 1.0);
  EXPECT_LT(end.distance(KorUVPar(continued.x(), continued.y())), 1e-9);
  EXPECT_LT(sc->uv(sc->start_param()).distance(KorUVPar(0.1, 0.5)), 1e-12);
  const KorUVPar inside_end = end;
  // Ratio 4 would carry the end beyond u = 1: the curve stays as after the last step.
  move.modify(Kor3dVector(), 0.0, KorArray<double>{4.0}, nullptr, nullptr);
  // The curve is compared with the end reached at ratio 1.2, not with the original end at u = 0.6,
  // so a failed step goes back by one step only.
  EXPECT_LT(sc->uv(sc->end_param()).distance(inside_end), 1e-12);
  // Leaving the face is handled by restoring the curve and is not reported.
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveExtrapolation, CornerSidesAreResampledOnlyWhereACornerMovedAcrossThem) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // A plane bicubic Bezier patch: 4 control points a direction.
  const auto plane = [](double s, double t) { return Kor3dPoint(2 * s, t, 0.0); };
  std::unique_ptr<KorCgSurface> s(move_bezier_patch(plane));
  KorDMObject* patch = objects.add(move_bezier_patch(plane));
  // Picked on the v-min edge in the lower half of u; the edge moves inward to v = 0.2.
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.3, 0.0));
  // The pick at u = 0.3 selects the lower corner of the v-min edge. Ratio 0.8 leaves a v length of
  // 0.8, which puts that corner at (0, 0.2).
  KorDMMoveExtrapolation move(patch, par, true, true, false, 0);
  move.modify(Kor3dVector(), 0.0, KorArray<double>{1.0, 0.8}, nullptr, nullptr);
  const KorArray<KorArray<KorUVPar>>& sides = move.get_last_sides();
  ASSERT_EQ(sides.size(), 4u);
  // Side 0 (v-min): its start corner moved across it: 2 corners and the 7 fractions 1/8 .. 7/8.
  ASSERT_EQ(sides[0].size(), 9u);
  EXPECT_LT(sides[0][0].distance(KorUVPar(0.0, 0.2)), 1e-12);
  for (std::size_t k = 1; k < 8; ++k) {
    const double f = k / 8.0;
    // The resampled side runs straight from (0, 0.2) to (1, 0), so v falls evenly as u rises: k =
    // 4 gives (0.5, 0.1).
    EXPECT_LT(sides[0][k].distance(KorUVPar(f, 0.2 * (1 - f))), 1e-9) << k;
  }
  // Side 3 (u-min): the corner moved along it: a straight pair. Sides 1 and 2 unchanged.
  EXPECT_EQ(sides[3].size(), 2u);
  EXPECT_EQ(sides[1].size(), 2u);
  EXPECT_EQ(sides[2].size(), 2u);
  ASSERT_NE(move.get_approx(), nullptr);
  EXPECT_LE(move_surface_of(patch)->position(KorUVPar(0, 0)).distance(s->position(KorUVPar(0.0, 0.2))),
            move.get_approx()->get_deviation() + 1e-9);
  EXPECT_TRUE(recorder.empty());
}
