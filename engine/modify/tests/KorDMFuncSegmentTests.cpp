/*
 * Exercises KorDMFuncSegment with googletest, from the free functions compute_segment_parameters
 * and refine_point_list up to complete runs on curves, polygons, surfaces, faces and edges. A
 * typical run sets up a request (insertion, removal, trimming, refining or filtering), attaches
 * the modifier, calls init, doit and exit in that order, and then collects the created pieces with
 * get_new_objects. The helpers build geometry with known breaks and measure the largest gap
 * between a result and an untouched copy of its source. KorAssertionRecorder captures the reports
 * raised on the way, so tests can demand either silence or one particular report. Pieces stay on
 * the function's list until they are handed over, and several tests pin down who holds them
 * before, during and after that step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrFactory.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncSegment.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTestDatabase.h"
#include "KorSbQrt1Spline.h"
#include "MoveTestSupport.h"

namespace {

// Source stem under which the recorder files this module's reports. It is matched together with a
// line number, so numbers such as 1815 or 351 in the tests name the reporting line in that source
// and have to follow when code there moves.
constexpr const char* kSegStem = "kordmfuncsegment";

// The parameters a request produced (owned, deleted with the holder).
struct SegParams {
  // Filled by compute_segment_parameters with heap objects of mixed dynamic type. The accessors
  // below sort them by dynamic_cast.
  KorArray<KorDMPar*> list;
  SegParams() = default;
  // The destructor deletes the listed pointers, so a copied holder would delete them a second
  // time.
  SegParams(const SegParams&) = delete;
  SegParams& operator=(const SegParams&) = delete;
  ~SegParams() {
    for (std::size_t i = 0; i < list.size(); ++i) delete list[i];
  }
  // Flattens curve and polygon parameters into plain numbers in list order. Surface parameters
  // match neither cast and are left out, so a list of the wrong kind shows up as a size mismatch
  // in seg_expect_values.
  std::vector<double> curve_values() const {
    std::vector<double> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (const auto* c = dynamic_cast<const KorDMCurvePar*>(list[i])) out.push_back(c->get_param());
      if (const auto* p = dynamic_cast<const KorDMPolygonPar*>(list[i])) out.push_back(p->get_param());
    }
    return out;
  }
  // Counterpart of curve_values for surfaces: it keeps the list order, which the subdivision test
  // relies on to tell u cuts from v cuts.
  std::vector<KorUVPar> uvs() const {
    std::vector<KorUVPar> out;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (const auto* s = dynamic_cast<const KorDMSurfacePar*>(list[i])) out.push_back(s->get_uv());
    return out;
  }
};

KorArray<Kor3dPoint> seg_points(std::initializer_list<Kor3dPoint> points) {
  KorArray<Kor3dPoint> out;
  for (const Kor3dPoint& p : points) out.append(p);
  return out;
}

// A cubic spline along a wave with 4 segments, breaks at 0, 1/4, 1/2, 3/4, 1.
KorCgSplineCurve* seg_wave_curve() {
  // Seven control points on a cubic with simple inner knots give 7 - 3 = 4 segments.
  return move_spline_curve(7, [](double s) { return Kor3dPoint(10.0 * s, std::sin(3.0 * s), 0.5 * s * s); });
}

// A cubic Bezier straight line of the given length, parametrised by arc length.
KorCgBezierCurve* seg_line(double length) {
  KorArray<Kor3dPoint> points;
  // Evenly spaced control points make the cubic linear in its parameter: position(t) is length * t
  // along x. Equal parameter steps are therefore equal lengths, and a cut at 1/3 of a line of
  // length 25 lies at x = 25/3.
  for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(length * i / 3.0, 0.0, 0.0));
  return new KorCgBezierCurve(points);
}

// Point i sits at parameter i, so n points give the range 0 to n - 1, and 2.25 is a quarter of the
// way from point 2 to point 3. The parabola keeps neighbouring segments at different lengths and
// directions, which makes closest-point projection onto it distinctive.
KorCgPolygon* seg_polygon(int n) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) points.append(Kor3dPoint(i, 0.2 * i * i, 0.0));
  return new KorCgPolygon(points);
}

// A cubic spline surface with 3 x 3 segments over [0, 1]^2 (breaks at thirds):
// the bilinear patch (4 u, 3 v, 0.3 u v), control points at the Greville abscissae.
KorCgSplineSurface* seg_surface() {
  // Each entry is the mean of three consecutive knots of 0, 0, 0, 1/3, 2/3, 1, 1, 1, for example
  // (0 + 0 + 1/3) / 3 = 1/9 and (0 + 1/3 + 2/3) / 3 = 1/3. With these as coefficients a cubic
  // spline reproduces u itself, so the surface equals the bilinear formula exactly and expected
  // points can be worked out by hand.
  static const double greville[6] = {0.0, 1.0 / 9.0, 1.0 / 3.0, 2.0 / 3.0, 8.0 / 9.0, 1.0};
  return move_spline_surface(6, 6, [](double s, double r) {
    // Turns a fraction back into a table index: 0.4 becomes 2. Rounding rather than truncating
    // keeps a value such as 0.5999999 at index 3.
    const double u = greville[static_cast<int>(std::lround(5.0 * s))];
    const double v = greville[static_cast<int>(std::lround(5.0 * r))];
    return Kor3dPoint(4.0 * u, 3.0 * v, 0.3 * u * v);
  });
}

// A cubic with inner breaks at 1/3 and 2/3 that are not needed: one polynomial.
KorCgCurve* seg_plain_cubic() {
  KorCgCurve* curve =
      new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, -1, 1), Kor3dPoint(4, 1, 0)});
  KorArray<double> values;
  values.append(1.0 / 3.0);
  values.append(2.0 / 3.0);
  KorArray<int> continuities;
  // Continuity 2 on a cubic means a simple knot, so the curve ends up with breaks 0, 1/3, 2/3, 1
  // and three segments that still belong to one polynomial. Taking such a knot out again costs no
  // shape, which is what the tolerance test needs.
  continuities.append(2);
  continuities.append(2);
  EXPECT_TRUE(KelCgCrvInsertKnots(curve, values, continuities, 0.1).ok());
  return curve;
}

// The size check comes first because the loop indexes both vectors. A failing ASSERT leaves only
// this helper, so the calling test carries on after it.
void seg_expect_values(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i], want[i], 1e-12) << i;
  }
}

// Attaches the function to the modifier and runs init, doit and exit.
bool seg_apply(KorDMFuncSegment& function, KorDMModify& modifier) {
  // Attaching has to come before init: without a modifier init answers false, as the refused-runs
  // test shows.
  function.attach_modifier(&modifier);
  bool first = false;
  bool references = false;
  // The chain stops at the first step that answers false, so doit does not run after a failed init
  // and exit does not run after a failed doit. The references flag that init receives is passed on
  // to doit.
  return function.init(first, references) && function.doit(references) && function.exit();
}

// A modifier whose objects to modify are one set (the set keeps its objects).
struct SegScene {
  // The set is declared last because it is built with the address of control and later attached to
  // modifier. Members are destroyed in reverse order, so the set goes while both of them still
  // exist.
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  // Makes the object without a cache (the null second argument) and adds it to the set. The
  // returned pointer is for looking at the object only; the caller must not delete it.
  KorDMObject* add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, nullptr);
    objects.add_object(object, true, false);
    return object;
  }
  // Called once the objects have been added. The 1 is the pick number; the edge split test reads
  // the same pick back through get_pick(1).
  void attach() { objects.attach_to_modifier(&modifier, 1); }
  bool run(KorDMFuncSegment& function) { return seg_apply(function, modifier); }
};

// Gives null when the object holds something other than a curve. The set split test uses this to
// check that the new pieces are curves.
const KorCgCurve* seg_curve_of(const KorDMObject* object) {
  return dynamic_cast<const KorCgCurve*>(object->get_working_entity());
}

// Largest distance between the piece and the original over [a, b], sampled
// along both (a Bezier piece runs over [0, 1], a spline piece over [a, b]).
double seg_piece_gap(const KorCgCurve& original, const KorCgCurve& piece, double a, double b) {
  double gap = 0.0;
  for (int k = 0; k <= 50; ++k) {
    // One fraction is mapped linearly into both ranges, so the check covers the parametrisation as
    // well as the shape. For a piece cut from [1/3, 5/12], s = 0.5 compares the piece's midpoint
    // with the original at 0.375, whether the piece itself runs over [0, 1] or over [1/3, 5/12].
    const double s = k / 50.0;
    const double t = piece.start_param() + s * (piece.end_param() - piece.start_param());
    gap = std::fmax(gap, piece.position(t).distance(original.position(a + s * (b - a))));
  }
  return gap;
}

// Largest distance from points of the original (n + 1 samples over [0, 1]) to the curve, by closest-point projection.
double seg_worst_distance(const KorCgCurve* curve, const KorCgCurve& original, int n, double tolerance) {
  // Knot removal can shift the parametrisation, so comparing at equal parameters would count
  // harmless sliding along the curve as error. Projection measures distance in space alone, and
  // only from the original towards the curve.
  double worst = 0.0;
  for (int k = 0; k <= n; ++k) {
    double t = 0.0;
    double d = 0.0;
    // A failed projection yields infinity, so a check against an upper bound fails instead of
    // passing on the maximum of the samples before it.
    if (KelCgCrvDistPt(curve, original.position(k / static_cast<double>(n)), tolerance, t, d).failed())
      return std::numeric_limits<double>::infinity();
    worst = std::fmax(worst, d);
  }
  return worst;
}

// Surface counterpart of seg_piece_gap: 9 x 9 samples over the piece's whole range are compared
// with the original over the box from a to b. For the box (0, 0) to (1/6, 1/6), i = j = 4 pairs
// the piece's centre with the original at (1/12, 1/12).
double seg_patch_gap(const KorCgSurface& original, const KorCgSurface& piece, const KorUVPar& a, const KorUVPar& b) {
  double gap = 0.0;
  const KorUVPar lo = piece.uv_min();
  const KorUVPar hi = piece.uv_max();
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const double s = i / 8.0;
      const double r = j / 8.0;
      const Kor3dPoint p = piece.position(KorUVPar(lo.u() + s * (hi.u() - lo.u()), lo.v() + r * (hi.v() - lo.v())));
      const Kor3dPoint q = original.position(KorUVPar(a.u() + s * (b.u() - a.u()), a.v() + r * (b.v() - a.v())));
      gap = std::fmax(gap, p.distance(q));
    }
  return gap;
}

// An object that holds no polygon gives an empty vector, which seg_expect_points then rejects by
// its size check wherever points are expected.
std::vector<Kor3dPoint> seg_polygon_points(const KorDMObject* object) {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(object->get_working_entity());
  std::vector<Kor3dPoint> out;
  if (polygon)
    for (std::size_t i = 0; i < polygon->n_points(); ++i) out.push_back(polygon->get_point(i));
  return out;
}

// Compares in order, so the same points listed the other way round fail. As in seg_expect_values,
// a size mismatch leaves only the helper.
void seg_expect_points(const std::vector<Kor3dPoint>& got, const std::vector<Kor3dPoint>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_LT(got[i].distance(want[i]), 1e-12) << i;
  }
}

}  // namespace

// Without points the request covers the whole object, so the expected values follow from the
// breaks and the count alone.
TEST(KorDMFuncSegmentParams, UniformSubdivisionOfCurvesAndPolygons) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorDMObject* wave = objects.add(seg_wave_curve());
  KorDMObject* polygon = objects.add(seg_polygon(4));
  {
    // Every break segment of a spline is divided into three.
    SegParams out;
    // The three flags are, in order, insert rather than remove, split the object, and polygon
    // mode. After them come the count of pieces and the spacing; a count of -1 hands the decision
    // to the spacing.
    EXPECT_TRUE(compute_segment_parameters(wave, KorArray<Kor3dPoint>(), true, false, false, 3, 0.0, out.list));
    // Four segments with two inner cuts make eight values in ascending order. For s = 1 and k = 2
    // the value is 0.25 + 0.25 * 2 / 3 = 0.41667. The breaks themselves are not listed.
    std::vector<double> want;
    for (int s = 0; s < 4; ++s)
      for (int k = 1; k < 3; ++k) want.push_back(0.25 * s + 0.25 * k / 3.0);
    seg_expect_values(out.curve_values(), want);
  }
  {
    // A polygon's last segment stays undivided.
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(polygon, KorArray<Kor3dPoint>(), true, false, false, 2, 0.0, out.list));
    // Four points span 0 to 3. Count 2 halves [0, 1] and [1, 2], giving 0.5 and 1.5, while [2, 3]
    // contributes nothing.
    seg_expect_values(out.curve_values(), {0.5, 1.5});
    // A polygon parameter splits into a segment index and a fraction along it: 1.5 is index 1 and
    // fraction 0.5.
    const auto* second = dynamic_cast<const KorDMPolygonPar*>(out.list[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->get_index(), 1);
    EXPECT_NEAR(second->get_fraction(), 0.5, 1e-15);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, SpacingCountsPiecesByArcLength) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  struct Row {
    double length;
    std::vector<double> want;
  };
  // Spacing 10: length 25 gives three pieces, 9.99 a single one.
  for (const Row& row : {Row{25.0, {1.0 / 3.0, 2.0 / 3.0}}, Row{9.99, {}}, Row{40.0, {0.2, 0.4, 0.6, 0.8}}}) {
    SCOPED_TRACE(row.length);
    KorDMObject* line = objects.add(seg_line(row.length));
    SegParams out;
    // The count is floor(length / spacing) + 1. A length of 40 is an exact multiple of 10 and
    // therefore gets five pieces of 8, not four of 10, with cuts at 0.2, 0.4, 0.6 and 0.8. A
    // single piece means no cut, and the call then answers false with an empty list.
    EXPECT_EQ(compute_segment_parameters(line, KorArray<Kor3dPoint>(), true, false, false, -1, 10.0, out.list),
              !row.want.empty());
    seg_expect_values(out.curve_values(), row.want);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, SpacingCountsPiecesOfACurvedSplineByTheirArcLength) {
  // Each break segment of the wave gets floor(length / spacing) + 1 equal pieces; the lengths are measured
  // here on a fine polyline of the curve.
  KorAssertionRecorder recorder;
  MoveObjects objects;
  std::unique_ptr<KorCgSplineCurve> wave(seg_wave_curve());
  KorDMObject* curve = objects.add(wave->clone());
  // Refers into wave, which has to stay alive for the whole loop. The object works on a clone, so
  // nothing done to the object can disturb the measuring copy.
  const KorSbQrt1Spline& spline = wave->spl1_map();
  for (const double spacing : {0.45, 0.8, 1.3, 2.2, 3.1}) {
    SCOPED_TRACE(spacing);
    std::vector<double> want;
    for (std::size_t i = 0; i + 1 < spline.n_bp(); ++i) {
      const double lo = spline.bp_val(i);
      const double hi = spline.bp_val(i + 1);
      double length = 0.0;
      // The sum of 4000 chords comes out marginally shorter than the true arc. That is good enough
      // here because only the floor of length / spacing is used.
      for (int k = 0; k < 4000; ++k)
        length +=
            wave->position(lo + (hi - lo) * (k + 1) / 4000.0).distance(wave->position(lo + (hi - lo) * k / 4000.0));
      // A segment of length 2 at spacing 0.8 would give floor(2.5) + 1 = 3 pieces and hence two
      // cuts, which the loop below places at thirds of its parameter range. The pieces are equal
      // in parameter, not in arc length.
      const double pieces = std::floor(length / spacing) + 1.0;
      // The floor jumps at whole multiples. Close to one, the chord sum and the length computed by
      // the function could fall on different sides and disagree by a piece, so the test insists on
      // staying away from such spacings.
      ASSERT_GT(std::fabs(length / spacing - std::round(length / spacing)), 1e-6);  // clear of a whole multiple
      for (int k = 1; k < static_cast<int>(pieces); ++k) want.push_back(lo + k * (hi - lo) / pieces);
    }
    SegParams out;
    EXPECT_EQ(compute_segment_parameters(curve, KorArray<Kor3dPoint>(), true, false, false, -1, spacing, out.list),
              !want.empty());
    seg_expect_values(out.curve_values(), want);
  }
  EXPECT_TRUE(recorder.empty());
}

// Covers both uses of a point: with count 0 the projected point itself is the new parameter, and
// with a positive count the point merely selects the segment to divide.
TEST(KorDMFuncSegmentParams, InsertionAtPoints) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* curve = seg_wave_curve();
  const Kor3dPoint inner = curve->position(0.4);
  // The offsets of 1e-7 from the break at 0.5 and 1e-9 from the end are small enough to count as
  // lying on them. All three points are taken from the curve before it is handed to the object.
  const Kor3dPoint at_break = curve->position(0.5 + 1e-7);
  const Kor3dPoint near_end = curve->position(1.0 - 1e-9);
  KorDMObject* wave = objects.add(curve);
  struct Row {
    const char* name;
    Kor3dPoint point;
    bool split;
    int count;
    std::vector<double> want;
  };
  // A value at an existing break adds no new knot, so without split the result is empty; with
  // split the same break is a real place to cut and the value is reported. The end yields nothing
  // even with split, since a cut there would leave no second piece.
  const Row rows[] = {
      {"inner point", inner, false, 0, {0.4}},
      {"next to a break, no split", at_break, false, 0, {}},
      {"next to a break, split", at_break, true, 0, {0.5 + 1e-7}},
      {"next to the end, split", near_end, true, 0, {}},
      // The point picks its break segment [0.25, 0.5], divided into three.
      {"segment by count", inner, false, 3, {0.25 + 0.25 / 3.0, 0.25 + 0.5 / 3.0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SegParams out;
    EXPECT_EQ(
        compute_segment_parameters(wave, seg_points({row.point}), true, row.split, false, row.count, 0.0, out.list),
        !row.want.empty());
    const std::vector<double> got = out.curve_values();
    ASSERT_EQ(got.size(), row.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      // Looser than the 1e-12 used elsewhere because these values come out of a projection, yet
      // tighter than the 1e-7 offset: a result pulled onto the break at 0.5 would fail the split
      // row.
      EXPECT_NEAR(got[i], row.want[i], 1e-8);
    }
  }
  {
    // A Bezier line keeps its whole range as the segment.
    KorDMObject* line = objects.add(seg_line(9.0));
    SegParams out;
    EXPECT_TRUE(
        compute_segment_parameters(line, seg_points({Kor3dPoint(2, 1, 0)}), true, false, false, 3, 0.0, out.list));
    // The point projects to x = 2 on the line of length 9, parameter 2/9, and that value does not
    // appear. It only picks the segment [0, 1], which the count divides into thirds.
    seg_expect_values(out.curve_values(), {1.0 / 3.0, 2.0 / 3.0});
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, PolygonModeProjectsEveryPoint) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorDMObject* polygon = objects.add(seg_polygon(5));
  const auto* geometry = dynamic_cast<const KorCgPolygon*>(polygon->get_working_entity());
  const Kor3dPoint a = geometry->position(2.25);
  const Kor3dPoint b = geometry->position(0.5);
  SegParams out;
  // Here the insert flag is off and the polygon-mode flag is on. With both off, two points would
  // be read as the ends of a removal range instead of as two separate parameters.
  EXPECT_TRUE(compute_segment_parameters(polygon, seg_points({a, b}), false, false, true, 0, 0.0, out.list));
  const std::vector<double> got = out.curve_values();
  ASSERT_EQ(got.size(), 2u);
  // The results keep the order of the points given, 2.25 before 0.5; they are not sorted.
  EXPECT_NEAR(got[0], 2.25, 1e-6);
  EXPECT_NEAR(got[1], 0.5, 1e-6);
  // The parameters land on the points they came from.
  Kor3dPoint at;
  ASSERT_TRUE(out.list[0]->evaluate(*geometry, at));
  EXPECT_LT(at.distance(a), 1e-6);
  // With no points polygon mode still succeeds on a polygon.
  SegParams none;
  // In polygon mode true does not mean that something was found: an empty request succeeds with an
  // empty list, unlike the insertion and removal calls above, which answer false when they produce
  // nothing.
  EXPECT_TRUE(compute_segment_parameters(polygon, KorArray<Kor3dPoint>(), false, false, true, 0, 0.0, none.list));
  EXPECT_EQ(none.list.size(), 0u);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncSegmentParams, RemovalPicksInnerBreaks) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineCurve* curve = seg_wave_curve();
  // Lies off the curve and off the break, near parameter 0.52. Removal takes the nearest inner
  // break, 0.5, so the result is an exact break value and not the projected one.
  const Kor3dPoint near_half = curve->position(0.52) + Kor3dVector(0, 0.01, 0);
  const Kor3dPoint from = curve->position(0.2);
  const Kor3dPoint to = curve->position(0.8);
  KorDMObject* wave = objects.add(curve);
  KorDMObject* polygon = objects.add(seg_polygon(6));
  KorDMObject* bezier = objects.add(seg_line(5.0));
  struct Row {
    const char* name;
    KorDMObject* object;
    KorArray<Kor3dPoint> points;
    std::vector<double> want;
  };
  // One point picks the nearest inner break, two points pick the inner breaks between them, in
  // ascending order even when the points are given the other way round. On the polygon (3.1, 1.9)
  // is nearest to point 3 at (3, 1.8), and a range from inside segment 0 to inside segment 2
  // covers points 1 and 2. A Bezier line has no inner break, so its row answers false.
  const Row rows[] = {
      {"spline, one point", wave, seg_points({near_half}), {0.5}},
      {"spline, range", wave, seg_points({to, from}), {0.25, 0.5, 0.75}},
      {"polygon, one point", polygon, seg_points({Kor3dPoint(3.1, 1.9, 0)}), {3.0}},
      {"polygon, range", polygon, seg_points({Kor3dPoint(0.4, 0, 0), Kor3dPoint(2.5, 1.25, 0)}), {1.0, 2.0}},
      {"bezier", bezier, seg_points({Kor3dPoint(2, 0, 0)}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SegParams out;
    EXPECT_EQ(compute_segment_parameters(row.object, row.points, false, false, false, 0, 0.0, out.list),
              !row.want.empty());
    seg_expect_values(out.curve_values(), row.want);
  }
  {
    // Three points do not describe a removal.
    SegParams out;
    EXPECT_FALSE(
        compute_segment_parameters(wave, seg_points({from, to, near_half}), false, false, false, 0, 0.0, out.list));
    // This refusal leaves a report, whereas the Bezier row above answers false silently: finding
    // nothing is a normal outcome, but a wrong number of points is a faulty request.
    EXPECT_TRUE(recorder.contains(kSegStem, 1815));
  }
}

TEST(KorDMFuncSegmentParams, SurfaceInsertionAndRemoval) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorCgSplineSurface* geometry = seg_surface();
  // Points on the v-min edge, at a corner, and beside the surface off an inner break.
  const Kor3dPoint on_edge = geometry->position(KorUVPar(0.5, 0.0)) + Kor3dVector(0, -0.5, 0);
  // The corner (4, 3, 0.3) is moved outwards in both directions, so the closest point of the
  // surface is the corner itself and both parameters lie on the range boundary.
  const Kor3dPoint corner = geometry->position(KorUVPar(1.0, 1.0)) + Kor3dVector(0.3, 0.3, 0);
  const Kor3dPoint inner_break = geometry->position(KorUVPar(1.0 / 3.0, 2.0 / 3.0));
  KorDMObject* surface = objects.add(geometry);
  {
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, seg_points({on_edge}), true, false, false, 0, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 1u);
    EXPECT_NEAR(uvs[0].u(), 0.5, 1e-6);
    // Compared exactly: a boundary value is how a parameter pair says that nothing is to be cut in
    // that direction. The point gives a cut in u at 0.5 and none in v.
    EXPECT_EQ(uvs[0].v(), 0.0);
  }
  {
    SegParams out;
    // Both directions are on the boundary here, so no cut remains and the answer is false, even
    // with the split flag set.
    EXPECT_FALSE(compute_segment_parameters(surface, seg_points({corner}), true, true, false, 0, 0.0, out.list));
  }
  {
    // On the v-min edge with a count: the break segment [1/3, 2/3] in u divided in two.
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, seg_points({on_edge}), true, false, false, 2, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 1u);
    // The value now comes from halving [1/3, 2/3], not from the projection, so it holds to 1e-12
    // where the case above allows 1e-6.
    EXPECT_NEAR(uvs[0].u(), 0.5, 1e-12);
    EXPECT_EQ(uvs[0].v(), 0.0);
  }
  {
    // Uniform subdivision: each of three u and three v segments in two.
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, KorArray<Kor3dPoint>(), true, false, false, 2, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 6u);
    for (int k = 0; k < 3; ++k) {
      // The list holds the three u cuts first and the three v cuts after them. For k = 0, 1, 2 the
      // expected values are 1/6, 1/2 and 5/6, the middles of the three break segments.
      EXPECT_NEAR(uvs[k].u(), (k + 0.5) / 3.0, 1e-12);
      EXPECT_NEAR(uvs[3 + k].v(), (k + 0.5) / 3.0, 1e-12);
    }
  }
  {
    SegParams out;
    EXPECT_TRUE(compute_segment_parameters(surface, seg_points({inner_break}), false, false, false, 0, 0.0, out.list));
    const std::vector<KorUVPar> uvs = out.uvs();
    ASSERT_EQ(uvs.size(), 1u);
    // The tight bound shows that the stored breaks are returned, not the projected parameters.
    // Both directions are inner here, so the single pair removes a break in u and one in v.
    EXPECT_NEAR(uvs[0].u(), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(uvs[0].v(), 2.0 / 3.0, 1e-12);
    // The nearest break pair of a corner point is a corner: nothing.
    SegParams at_corner;
    EXPECT_FALSE(
        compute_segment_parameters(surface, seg_points({corner}), false, false, false, 0, 0.0, at_corner.list));
  }
  EXPECT_TRUE(recorder.empty());
}

// Refusals have to be complete: false as the answer, an empty list, and a report whose line
// identifies the check that caught the request.
TEST(KorDMFuncSegmentParams, BadRequestsAreRefused) {
  MoveObjects objects;
  KorDMObject* wave = objects.add(seg_wave_curve());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    KorDMObject* object;
    KorArray<Kor3dPoint> points;
    int count;
    double spacing;
    int line;
  };
  // The last two rows are well formed but ask for too much. A count of 40000 on four segments
  // means 4 * 39999 = 159996 parameters, and a spacing of 1e-12 would need more pieces than an int
  // can count on this curve, so the limit has to be applied before the number is converted.
  const Row rows[] = {
      {"no object", nullptr, KorArray<Kor3dPoint>(), 2, 0.0, 1550},
      {"count below -1", wave, KorArray<Kor3dPoint>(), -2, 1.0, 1551},
      {"zero spacing", wave, KorArray<Kor3dPoint>(), -1, 0.0, 1551},
      {"NaN spacing", wave, KorArray<Kor3dPoint>(), -1, nan, 1551},
      {"NaN point", wave, seg_points({Kor3dPoint(nan, 0, 0)}), 0, 0.0, 1551},
      {"too many parameters", wave, KorArray<Kor3dPoint>(), 40000, 0.0, 1552},
      {"spacing far too fine", wave, KorArray<Kor3dPoint>(), -1, 1e-12, 1552},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A recorder for each row, so a report left by one row cannot satisfy the check of the next.
    KorAssertionRecorder recorder;
    SegParams out;
    EXPECT_FALSE(
        compute_segment_parameters(row.object, row.points, true, false, false, row.count, row.spacing, out.list));
    EXPECT_EQ(out.list.size(), 0u);
    EXPECT_TRUE(recorder.contains(kSegStem, row.line));
  }
}

TEST(KorDMFuncSegment, KnotInsertionKeepsTheShapeWithTheQualitysContinuity) {
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSplineCurve> original(seg_wave_curve());
  struct Row {
    KorCg::TransitionQuality quality;
    int multiplicity;  // degree 3 minus the continuity kept
    KorDMObject* object;
  };
  // The quality becomes a parametric continuity. C2 and G2 keep two derivatives and give a simple
  // knot, G1 and C1 keep one and give a double knot. C0, DC and also G3 and Max end at
  // multiplicity 3, which on a cubic guarantees position only.
  std::vector<Row> rows = {{KorCg::C2, 1, nullptr}, {KorCg::G2, 1, nullptr}, {KorCg::G1, 2, nullptr},
                           {KorCg::C1, 2, nullptr}, {KorCg::C0, 3, nullptr}, {KorCg::DC, 3, nullptr},
                           {KorCg::G3, 3, nullptr}, {KorCg::Max, 3, nullptr}};
  for (Row& row : rows) row.object = scene.add(original->clone());
  scene.attach();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.quality);
    KorDMFuncSegment function;
    // The point at 0.4 selects the break segment [0.25, 0.5]; the count of 3 places two knots in
    // it, at 1/3 and 5/12.
    function.set_insertion(row.object, original->position(0.4), row.quality, false, 3);
    ASSERT_TRUE(scene.run(function));
    EXPECT_EQ(function.new_objects().size(), 0u);
    const auto* changed = dynamic_cast<const KorCgSplineCurve*>(row.object->get_working_entity());
    ASSERT_NE(changed, nullptr);
    const KorSbQrt1Spline& spline = changed->spl1_map();
    // Five breaks plus two new ones. Multiplicity is counted apart from the breaks, so this number
    // is the same for each quality. Index 2 is the first new break, after 0 and 0.25.
    ASSERT_EQ(spline.n_bp(), 7u);
    EXPECT_NEAR(spline.bp_val(2), 0.25 + 0.25 / 3.0, 1e-12);
    EXPECT_EQ(spline.bp_mult(2), row.multiplicity);
    // Knot insertion refines the description without moving the curve, also where the continuity
    // requested at the new knots is lower than the curve really has.
    EXPECT_LT(seg_piece_gap(*original, *changed, 0.0, 1.0), 1e-12);
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, SplitAndTrimOfACurve) {
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSplineCurve> original(seg_wave_curve());
  KorDMObject* split = scene.add(original->clone());
  KorDMObject* trimmed = scene.add(original->clone());
  // The split curve's attributes: a symmetry property, a modelling mode and a second set.
  KorDMObjectSet second(&scene.control, 1, 1);
  // The object now belongs to two sets. The second one is declared after the scene, so it is
  // destroyed first, while the scene's control and objects still exist.
  ASSERT_TRUE(second.add_object(split, false, false));
  KorDMProperty* property = new KorDMPropertySymmetric(Kor3dPoint(0, 0, 1), Kor3dVector(0, 0, 1));
  split->set_property(property);
  // set_property takes the pointer over and sets the caller's variable to null, so the property
  // must not be deleted or reused here.
  ASSERT_EQ(property, nullptr);
  split->set_modeling_mode(3);
  scene.attach();
  {
    // Two cuts in [0.25, 0.5]: three pieces reproducing the curve.
    KorDMFuncSegment function;
    function.set_insertion(split, original->position(0.3), KorCg::C2, true, 3);
    ASSERT_TRUE(scene.run(function));
    const double a = 0.25 + 0.25 / 3.0;
    const double b = 0.25 + 0.5 / 3.0;
    // The split object itself keeps the piece from the start. The two others are new objects,
    // listed in parameter order: [1/3, 5/12] and then [5/12, 1].
    ASSERT_EQ(function.new_objects().size(), 2u);
    EXPECT_LT(seg_piece_gap(*original, *seg_curve_of(split), 0.0, a), 1e-12);
    EXPECT_LT(seg_piece_gap(*original, *seg_curve_of(function.new_objects()[0]), a, b), 1e-12);
    EXPECT_LT(seg_piece_gap(*original, *seg_curve_of(function.new_objects()[1]), b, 1.0), 1e-12);
    for (KorDMObject* piece : function.new_objects()) {
      const auto* symmetric = dynamic_cast<const KorDMPropertySymmetric*>(piece->get_property());
      ASSERT_NE(symmetric, nullptr);
      // Same values at another address: the piece has a copy of its own and not a second pointer
      // to the property that the split curve took over.
      EXPECT_NE(piece->get_property(), split->get_property());
      EXPECT_EQ(symmetric->get_point().distance(Kor3dPoint(0, 0, 1)), 0.0);
      EXPECT_EQ(symmetric->get_normal().angle(Kor3dVector(0, 0, 1)), 0.0);
      EXPECT_EQ(piece->get_modeling_mode(), 3);
      EXPECT_TRUE(second.is_member(piece));
    }
    KorArray<KorDMObject*> out;
    function.get_new_objects(out, &scene.objects, false);
    ASSERT_EQ(out.size(), 2u);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(scene.objects.is_member(out[i]));
    }
    // The hand-over moves the pieces from the function's list to the output, so code that needs
    // the list afterwards has to copy it first.
    EXPECT_EQ(function.new_objects().size(), 0u);
  }
  {
    // The side parameter below every cut keeps the piece from the start.
    KorArray<Kor3dPoint> cuts = seg_points({original->position(0.7), original->position(0.4)});
    // The cuts are given out of order, at 0.7 and then 0.4. The side value 0.1 lies in [0, 0.4],
    // so that interval is kept.
    const KorDMCurvePar side(0.1);
    KorDMFuncSegment function;
    function.set_trimming(trimmed, cuts, &side);
    ASSERT_TRUE(scene.run(function));
    EXPECT_EQ(function.new_objects().size(), 0u);
    // Trimming changes the object in place and makes no new one. The bound is 1e-9 because the cut
    // at 0.4 is found by projecting a point, while the split above cuts at computed fractions.
    EXPECT_LT(seg_piece_gap(*original, *seg_curve_of(trimmed), 0.0, 0.4), 1e-9);
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, KnotRemovalStaysWithinItsTolerance) {
  SegScene scene;
  std::unique_ptr<KorCgSplineCurve> original(seg_wave_curve());
  std::unique_ptr<KorCgCurve> plain(seg_plain_cubic());
  KorDMObject* loose = scene.add(plain->clone());
  KorDMObject* strict = scene.add(original->clone());
  KorDMObject* unbounded = scene.add(original->clone());
  scene.attach();
  const KorArray<Kor3dPoint> at_half = seg_points({original->position(0.5)});
  {
    KorDMFuncSegment function;
    // The flag switches the tolerance on. The negative value is accepted, and the result is
    // checked against its magnitude, 1e-3. The point near 0.3 selects the break at 1/3.
    function.set_removal(loose, true, -1e-3, seg_points({plain->position(0.3)}));
    ASSERT_TRUE(scene.run(function));
    const auto* changed = seg_curve_of(loose);
    EXPECT_LE(seg_worst_distance(changed, *plain, 200, 1e-9), 1e-3);
    // One break left inside.
    const auto* spline = dynamic_cast<const KorCgSplineCurve*>(changed);
    ASSERT_NE(spline, nullptr);
    // The curve started with breaks 0, 1/3, 2/3, 1, and removing one leaves three. It is still a
    // spline, since the break at 2/3 was not asked for.
    EXPECT_EQ(spline->spl1_map().n_bp(), 3u);
  }
  {
    // A tolerance the wave cannot keep: refused, the curve unchanged, init false.
    KorAssertionRecorder recorder;
    KorDMFuncSegment function;
    function.set_removal(strict, true, 1e-12, at_half);
    EXPECT_FALSE(scene.run(function));
    EXPECT_LT(seg_piece_gap(*original, *seg_curve_of(strict), 0.0, 1.0), 1e-15);
    EXPECT_TRUE(recorder.contains(kSegStem, 1141));
  }
  {
    // Without a tolerance the same break goes whatever the shape loses.
    KorAssertionRecorder recorder;
    KorDMFuncSegment function;
    // With the flag off the 1e-12 has no effect, although the same value caused the refusal just
    // above.
    function.set_removal(unbounded, false, 1e-12, at_half);
    ASSERT_TRUE(scene.run(function));
    const auto* spline = dynamic_cast<const KorCgSplineCurve*>(seg_curve_of(unbounded));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->spl1_map().n_bp(), 4u);
    // A real loss of shape is demanded here: it shows that the break at 0.5 was needed, so the run
    // above had a reason to refuse. Breaks went from five to four.
    EXPECT_GT(seg_worst_distance(spline, *original, 200, 1e-9), 1e-6);
    EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
  }
}

TEST(KorDMFuncSegment, ASurfacePointOnTheRangeBoundaryGivesNoKnotInThatDirection) {
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSplineSurface> original(seg_surface());
  KorDMObject* surface = scene.add(original->clone());
  scene.attach();
  // A point on the v-min edge: a knot at u = 0.5, none at v = 0.
  KorDMFuncSegment function;
  // A count of 0 puts the knot at the projected point itself instead of dividing the segment
  // around it.
  function.set_insertion(surface, original->position(KorUVPar(0.5, 0.0)), KorCg::C2, false, 0);
  ASSERT_TRUE(scene.run(function));
  const auto* changed = dynamic_cast<const KorCgSplineSurface*>(surface->get_working_entity());
  ASSERT_NE(changed, nullptr);
  const KorSbQrt2Spline& map = changed->spl2_map();
  // In u the breaks become 0, 1/3, 1/2, 2/3, 1, with the new one at index 2. In v they stay at
  // thirds: a knot at v = 0 would raise the end multiplicity and break the form of the knot
  // vector.
  ASSERT_EQ(map.n_bp_u(), 5u);
  EXPECT_NEAR(map.bp_val_u(2), 0.5, 1e-9);
  ASSERT_EQ(map.n_bp_v(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(map.bp_val_v(i), i / 3.0, 1e-15) << i;
  }
  EXPECT_LT(seg_patch_gap(*original, *changed, KorUVPar(0, 0), KorUVPar(1, 1)), 1e-12);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, SurfaceSplitIntoAGrid) {
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSplineSurface> original(seg_surface());
  KorDMObject* surface = scene.add(original->clone());
  scene.attach();
  // Segments of 4/3 in u and 1 in v against a spacing of 0.9: each in two.
  KorDMFuncSegment function;
  // This form takes a whole set. Its three flags switch on kinds of object, and the last argument
  // is a spacing, which turns 4/3 and 1 into floor(1.48) + 1 = 2 and floor(1.11) + 1 = 2 pieces.
  function.set_insertion(&scene.objects, false, true, true, KorCg::C2, true, 0.9);
  ASSERT_TRUE(scene.run(function));
  // Three cuts in each direction give 4 x 4 = 16 patches. The surface object keeps the first, so
  // 15 are new.
  ASSERT_EQ(function.new_objects().size(), 15u);
  // The surface is cut only at the new values 1/6, 1/2 and 5/6. The old breaks at 1/3 and 2/3 are
  // no cuts; they stay as inner knots of the patches that contain them.
  const double cuts[5] = {0.0, 1.0 / 6.0, 0.5, 5.0 / 6.0, 1.0};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      // The list runs through v fastest and leaves out patch (0, 0), hence the - 1: patch (1, 0)
      // is at index 3 and patch (3, 3) at index 14.
      const KorDMObject* piece = i == 0 && j == 0 ? surface : function.new_objects()[4 * i + j - 1];
      const auto* patch = dynamic_cast<const KorCgSurface*>(piece->get_working_entity());
      ASSERT_NE(patch, nullptr);
      EXPECT_LT(seg_patch_gap(*original, *patch, KorUVPar(cuts[i], cuts[j]), KorUVPar(cuts[i + 1], cuts[j + 1])), 1e-12)
          << i << " " << j;
    }
  KorArray<KorDMObject*> out;
  function.get_new_objects(out, &scene.objects, false);
  EXPECT_EQ(scene.objects.n_objects(), 16);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, PolygonRefineRemovalTrimInsertionAndSplit) {
  KorAssertionRecorder recorder;
  SegScene scene;
  const std::vector<Kor3dPoint> base = {Kor3dPoint(0, 0, 0), Kor3dPoint(2.5, 0, 0), Kor3dPoint(3.5, 0, 0),
                                        Kor3dPoint(3.5, 2, 0), Kor3dPoint(3.5, 3, 0)};
  auto make = [&]() {
    KorArray<Kor3dPoint> pts;
    for (const Kor3dPoint& p : base) pts.append(p);
    return scene.add(new KorCgPolygon(pts));
  };
  KorDMObject* refined = make();
  KorDMObject* removed = make();
  KorDMObject* trimmed = make();
  KorDMObject* inserted = make();
  KorDMObject* split = make();
  scene.attach();
  {
    // Whole polygon: 2.5 in three parts, 1 and 1 left alone, 2 in two parts.
    KorDMFuncSegment function;
    // Refining uses the fewest parts no longer than the distance, so a segment of exactly 2 gets
    // two parts and one of exactly 1 stays whole. This differs from the insertion spacing, where
    // an exact multiple gets one piece more.
    function.set_polygon_refine(refined, 1.0, KorArray<Kor3dPoint>());
    ASSERT_TRUE(scene.run(function));
    seg_expect_points(seg_polygon_points(refined), {base[0], Kor3dPoint(2.5 / 3, 0, 0), Kor3dPoint(5.0 / 3, 0, 0),
                                                    base[1], base[2], Kor3dPoint(3.5, 1, 0), base[3], base[4]});
  }
  {
    KorDMFuncSegment function;
    // The point is nearest to (3.5, 0), so that point goes and its neighbours are joined directly.
    // With the tolerance flag off, the cut corner is accepted.
    function.set_removal(removed, false, 0.0, seg_points({Kor3dPoint(3.4, 0.1, 0)}));
    ASSERT_TRUE(scene.run(function));
    seg_expect_points(seg_polygon_points(removed), {base[0], base[1], base[3], base[4]});
  }
  {
    // Cut at 1.0 on the first segment and 1.0 up the fourth; keep the middle.
    const KorDMPolygonPar side(2);
    KorDMFuncSegment function;
    // The cuts project to parameters 0.4 and 2.5. The side value 2 lies between them, so the
    // middle part stays: points 1 and 2, with a new end point at each cut.
    function.set_trimming(trimmed, seg_points({Kor3dPoint(1, 0, 0), Kor3dPoint(3.5, 1, 0)}), &side);
    ASSERT_TRUE(scene.run(function));
    seg_expect_points(seg_polygon_points(trimmed), {Kor3dPoint(1, 0, 0), base[1], base[2], Kor3dPoint(3.5, 1, 0)});
  }
  {
    KorDMFuncSegment function;
    // The point is 0.3 away from the polygon and picks the first segment, which is cut into three
    // parts of 2.5 / 3. The other points are carried over unchanged.
    function.set_insertion(inserted, Kor3dPoint(1.25, 0.3, 0), KorCg::C0, false, 3);
    ASSERT_TRUE(scene.run(function));
    seg_expect_points(seg_polygon_points(inserted), {base[0], Kor3dPoint(2.5 / 3, 0, 0), Kor3dPoint(5.0 / 3, 0, 0),
                                                     base[1], base[2], base[3], base[4]});
  }
  {
    KorDMFuncSegment function;
    function.set_insertion(split, Kor3dPoint(3.6, 1.0, 0), KorCg::C0, true, 2);
    ASSERT_TRUE(scene.run(function));
    // The point picks the segment from (3.5, 0) to (3.5, 2), and two pieces put the cut at its
    // middle. Both polygons contain the cut point, one as its last and the other as its first, so
    // no gap opens between them.
    seg_expect_points(seg_polygon_points(split), {base[0], base[1], base[2], Kor3dPoint(3.5, 1, 0)});
    ASSERT_EQ(function.new_objects().size(), 1u);
    seg_expect_points(seg_polygon_points(function.new_objects()[0]), {Kor3dPoint(3.5, 1, 0), base[3], base[4]});
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, RefinePointList) {
  struct Row {
    const char* name;
    std::vector<Kor3dPoint> in;
    double distance;
    std::vector<Kor3dPoint> want;
  };
  // Besides the plain case the rows hold what must leave the list alone: an empty list, segments
  // no longer than the distance, a distance of zero, which allows no division, and a request for
  // about 1e9 points, which is turned down as a whole instead of being partly carried out.
  const Row rows[] = {
      {"empty", {}, 1.0, {}},
      {"short segments", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}, 1.0, {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}},
      {"2.5 in three",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(0, 2.5, 0)},
       1.0,
       {Kor3dPoint(0, 0, 0), Kor3dPoint(0, 2.5 / 3, 0), Kor3dPoint(0, 5.0 / 3, 0), Kor3dPoint(0, 2.5, 0)}},
      {"zero distance", {Kor3dPoint(0, 0, 0), Kor3dPoint(5, 0, 0)}, 0.0, {Kor3dPoint(0, 0, 0), Kor3dPoint(5, 0, 0)}},
      {"far too many points",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1e9, 0, 0)},
       1.0,
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1e9, 0, 0)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KorArray<Kor3dPoint> points;
    for (const Kor3dPoint& p : row.in) points.append(p);
    // The answer says whether points were added, so an unchanged list gives false for harmless and
    // refused input alike.
    EXPECT_EQ(refine_point_list(row.distance, points), row.want.size() > row.in.size());
    std::vector<Kor3dPoint> got;
    for (std::size_t i = 0; i < points.size(); ++i) got.push_back(points[i]);
    seg_expect_points(got, row.want);
  }
}

TEST(KorDMFuncSegment, RefusedRunsLeaveObjectsUnchanged) {
  SegScene scene;
  std::unique_ptr<KorCgSplineCurve> original(seg_wave_curve());
  KorDMObject* wave = scene.add(original->clone());
  KorCgEntity* outsider_curve = original->clone();
  // Kept out of the scene's set, so the modifier does not know it. No set looks after it either,
  // which is why the test deletes it itself at the end.
  KorDMObject* outsider = new KorDMObject(outsider_curve, nullptr);
  scene.attach();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    // The set-up is stored as a callable so that each row can apply it to a fresh function,
    // without state from the row before.
    std::function<void(KorDMFuncSegment&)> setup;
    bool attach;
    int line;  // 0: no report expected
  };
  // The rows share one wave, so a row that changed it would also spoil the rows after it. A
  // spacing of 1e6 leaves each segment of the wave in one piece, and a run that would change
  // nothing is refused with a report.
  const Row rows[] = {
      {"no modifier", [&](KorDMFuncSegment& f) { f.set_insertion(wave, original->position(0.4), KorCg::C2, false, 3); },
       false, 0},
      {"not the modifier's",
       [&](KorDMFuncSegment& f) { f.set_insertion(outsider, original->position(0.4), KorCg::C2, false, 3); }, true, 0},
      {"count below -1",
       [&](KorDMFuncSegment& f) { f.set_insertion(wave, original->position(0.4), KorCg::C2, false, -2); }, true, 351},
      {"NaN spacing",
       [&](KorDMFuncSegment& f) { f.set_insertion(wave, original->position(0.4), KorCg::C2, false, nan); }, true, 351},
      {"refine of a curve", [&](KorDMFuncSegment& f) { f.set_polygon_refine(wave, 1.0, KorArray<Kor3dPoint>()); }, true,
       350},
      {"filter of a curve", [&](KorDMFuncSegment& f) { f.set_polygon_filter(wave, 1.0, KorArray<Kor3dPoint>()); }, true,
       368},
      {"a spacing longer than every segment",
       [&](KorDMFuncSegment& f) { f.set_insertion(&scene.objects, true, false, false, KorCg::C2, false, 1e6); }, true,
       576},
      {"no set", [&](KorDMFuncSegment& f) { f.set_insertion(nullptr, true, true, true, KorCg::C2, false, 1.0); }, true,
       256},
      {"no kinds",
       [&](KorDMFuncSegment& f) { f.set_insertion(&scene.objects, false, false, false, KorCg::C2, false, 1.0); }, true,
       258},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KorAssertionRecorder recorder;
    KorDMFuncSegment function;
    row.setup(function);
    if (row.attach) function.attach_modifier(&scene.modifier);
    bool first = true;
    bool references = true;
    EXPECT_FALSE(function.init(first, references));
    // A caller may go on to doit in spite of a failed init. It has to answer false and must not
    // work on a half-prepared request.
    EXPECT_FALSE(function.doit(references));
    EXPECT_LT(seg_piece_gap(*original, *seg_curve_of(wave), 0.0, 1.0), 1e-15);
    if (row.line) {
      EXPECT_TRUE(recorder.contains(kSegStem, row.line));
    }
  }
  outsider->delete_object(false);
}

TEST(KorDMFuncSegment, CopiesOwnTheirSideAndCreateNothing) {
  static_assert(std::is_copy_constructible_v<KorDMFuncSegment>);
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSplineCurve> original(seg_wave_curve());
  KorDMObject* wave = scene.add(original->clone());
  scene.attach();
  std::unique_ptr<KorDMFuncSegment> copy;
  {
    const KorDMCurvePar side(0.1);
    KorDMFuncSegment source;
    source.set_trimming(wave, seg_points({original->position(0.4)}), &side);
    copy = std::make_unique<KorDMFuncSegment>(source);
    ASSERT_NE(copy->get_trim_side(), nullptr);
    // The copy needs a side parameter of its own. A shared pointer would be deleted by both
    // functions, and the copy would be left with a dangling one once the source is gone at the end
    // of this block.
    EXPECT_NE(copy->get_trim_side(), source.get_trim_side());
    KorDMFuncSegment assigned;
    // Assignment into an existing function has to follow the same rule as the copy constructor, so
    // it is checked separately.
    assigned = source;
    EXPECT_NE(assigned.get_trim_side(), source.get_trim_side());
  }
  // The copy outlives its source and still runs with its own side parameter.
  ASSERT_TRUE(scene.run(*copy));
  // The side value 0.1 lies below the cut at 0.4, so the start of the curve is kept. Getting the
  // right part shows that the copied parameter still carries its value.
  EXPECT_LT(seg_piece_gap(*original, *seg_curve_of(wave), 0.0, 0.4), 1e-9);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, PolygonFilterThinsOnlyTheRange) {
  KorAssertionRecorder recorder;
  SegScene scene;
  KorArray<Kor3dPoint> wave;
  for (int i = 0; i < 200; ++i) wave.append(Kor3dPoint(0.05 * i, std::sin(0.05 * i), 0.0));
  KorDMObject* polygon = scene.add(new KorCgPolygon(wave));
  scene.attach();
  // The range runs from point 50 to point 150.
  KorDMFuncSegment function;
  function.set_polygon_filter(polygon, 0.05, seg_points({wave[50], wave[150]}));
  ASSERT_TRUE(scene.run(function));
  const std::vector<Kor3dPoint> got = seg_polygon_points(polygon);
  // Points 0 to 50 and 150 to 199 must survive, which makes 101 the smallest possible result. The
  // upper bound of 170 demands that at least 31 of the 99 points in between were dropped.
  ASSERT_GT(got.size(), 100u);
  ASSERT_LT(got.size(), 170u);
  // The points outside the range stay as they were, at both ends.
  for (int i = 0; i <= 50; ++i) {
    EXPECT_EQ(got[i].distance(wave[i]), 0.0) << i;
  }
  // The number of points removed in the middle is not fixed, so the tail is addressed from the
  // back: its last 50 points are the input points 150 to 199.
  const std::size_t tail = got.size() - 50;
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(got[tail + i].distance(wave[150 + i]), 0.0) << i;
  }
  // Every removed point lies within the distance of the thinned polygon.
  const auto* thinned = dynamic_cast<const KorCgPolygon*>(polygon->get_working_entity());
  for (int i = 50; i <= 150; ++i) {
    double t = 0.0;
    double d = 0.0;
    ASSERT_TRUE(KelCgCrvDistPt(thinned, wave[i], 1e-12, t, d).ok());
    // The bound has to hold for the input points against the thinned polygon, which is the
    // direction that shows lost shape. The small extra term absorbs rounding in the projection.
    EXPECT_LE(d, 0.05 + 1e-12) << i;
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

namespace {

// A polyline in uv running in u from 0 to 1 and cutting v.
KorArray<KorUVPar>* seg_trim_line(std::initializer_list<KorUVPar> points) {
  // Returned as a bare pointer because set_reapprox_trimming takes the array over and sets the
  // caller's pointer to null, even when it refuses the polyline.
  auto* line = new KorArray<KorUVPar>();
  for (const KorUVPar& p : points) line->append(p);
  return line;
}

// The cut value of the polyline at u (piecewise linear), measured here.
double seg_cut_at(const std::vector<KorUVPar>& line, double u) {
  for (std::size_t k = 0; k + 1 < line.size(); ++k)
    if (line[k].u() <= u && u <= line[k + 1].u()) {
      // For the line (0, 0.4), (0.5, 0.5), (1, 0.6) and u = 0.25 the fraction is t = 0.5 and the
      // result 0.45. At an inner point both neighbouring segments match and agree, so taking the
      // first is enough. Values outside the line's range fall through to 0.
      const double t = (u - line[k].u()) / (line[k + 1].u() - line[k].u());
      return (1 - t) * line[k].v() + t * line[k + 1].v();
    }
  return 0.0;
}

// Largest distance along the piece's side v = v_side from the original's cut.
double seg_boundary_gap(const KorCgSurface& original, const KorCgSurface& piece, double v_side,
                        const std::vector<KorUVPar>& line) {
  double gap = 0.0;
  for (int k = 0; k <= 40; ++k) {
    const double u = k / 40.0;
    // The piece may have a u range of its own, so u is scaled into it. The test expects the side v
    // = v_side to follow the cut with u running in step along both.
    const double pu = piece.uv_min().u() + u * (piece.uv_max().u() - piece.uv_min().u());
    gap = std::fmax(gap,
                    piece.position(KorUVPar(pu, v_side)).distance(original.position(KorUVPar(u, seg_cut_at(line, u)))));
  }
  return gap;
}

}  // namespace

TEST(KorDMFuncSegment, ReapproximatedTrimmingOfABezierPatch) {
  KorAssertionRecorder recorder;
  SegScene scene;
  auto shape = [](double u, double v) { return Kor3dPoint(3 * u, 2 * v, 0.4 * u * v + 0.2 * u * u); };
  std::unique_ptr<KorCgSurface> original(move_bezier_patch(shape));
  KorDMObject* both = scene.add(original->clone());
  KorDMObject* below = scene.add(original->clone());
  KorDMObject* above = scene.add(original->clone());
  scene.attach();
  // A straight cut: the squeezed patch is a polynomial of the patch's degrees,
  // so the re-fit reproduces it.
  const std::vector<KorUVPar> cut = {KorUVPar(0, 0.4), KorUVPar(0.5, 0.5), KorUVPar(1, 0.6)};
  {
    KorArray<KorUVPar>* line = seg_trim_line({cut[0], cut[1], cut[2]});
    KorDMFuncSegment function;
    // The true flag asks for both parts, so no side parameter is needed. With false, the side
    // parameter selects the one part to keep.
    function.set_reapprox_trimming(both, 0, line, true, nullptr);
    EXPECT_EQ(line, nullptr);
    ASSERT_TRUE(scene.run(function));
    ASSERT_EQ(function.new_objects().size(), 1u);
    const auto* lower = dynamic_cast<const KorCgSurface*>(both->get_working_entity());
    const auto* upper = dynamic_cast<const KorCgSurface*>(function.new_objects()[0]->get_working_entity());
    EXPECT_LT(function.get_fit_deviation(), 1e-9);
    // The lower part has been stretched to the full range [0, 1], so its side v = 1 lies on the
    // cut; for the upper part this is v = 0.
    EXPECT_LT(seg_boundary_gap(*original, *lower, 1.0, cut), 1e-9);
    EXPECT_LT(seg_boundary_gap(*original, *upper, 0.0, cut), 1e-9);
    // The far sides stay where they were.
    EXPECT_LT(lower->position(KorUVPar(0.3, 0.0)).distance(original->position(KorUVPar(0.3, 0.0))), 1e-9);
    EXPECT_LT(upper->position(KorUVPar(0.3, 1.0)).distance(original->position(KorUVPar(0.3, 1.0))), 1e-9);
    KorArray<KorDMObject*> out;
    function.get_new_objects(out, &scene.objects, false);
  }
  struct Row {
    const char* name;
    KorDMObject* object;
    KorUVPar side;
    double boundary;  // the kept part's side that follows the cut
  };
  // At u = 0.5 the cut is at v = 0.5, so 0.1 is clearly below and 0.9 clearly above. Keeping one
  // part changes the object in place and creates no new one.
  for (const Row& row :
       {Row{"side below", below, KorUVPar(0.5, 0.1), 1.0}, Row{"side above", above, KorUVPar(0.5, 0.9), 0.0}}) {
    SCOPED_TRACE(row.name);
    KorArray<KorUVPar>* line = seg_trim_line({cut[0], cut[1], cut[2]});
    const KorDMSurfacePar side(row.side);
    KorDMFuncSegment function;
    function.set_reapprox_trimming(row.object, 0, line, false, &side);
    ASSERT_TRUE(scene.run(function));
    EXPECT_EQ(function.new_objects().size(), 0u);
    const auto* kept = dynamic_cast<const KorCgSurface*>(row.object->get_working_entity());
    EXPECT_LT(seg_boundary_gap(*original, *kept, row.boundary, cut), 1e-9);
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, ReapproximatedTrimmingOfASplineBand) {
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSplineSurface> original(seg_surface());
  KorDMObject* cut_object = scene.add(original->clone());
  KorDMObject* crossing = scene.add(original->clone());
  scene.attach();
  // Inside the middle band [1/3, 2/3] of v.
  const std::vector<KorUVPar> cut = {KorUVPar(0, 0.4), KorUVPar(0.6, 0.55), KorUVPar(1, 0.45)};
  {
    KorArray<KorUVPar>* line = seg_trim_line({cut[0], cut[1], cut[2]});
    KorDMFuncSegment function;
    function.set_reapprox_trimming(cut_object, 0, line, true, nullptr);
    ASSERT_TRUE(scene.run(function));
    ASSERT_EQ(function.new_objects().size(), 1u);
    const auto* lower = dynamic_cast<const KorCgSurface*>(cut_object->get_working_entity());
    const auto* upper = dynamic_cast<const KorCgSurface*>(function.new_objects()[0]->get_working_entity());
    // The parts keep the spline's own breaks. The lower part ends at 2/3 and the upper begins at
    // 1/3, the far edges of the band that holds the cut, so just that band is squeezed until its
    // edge follows the cut.
    EXPECT_NEAR(lower->uv_max().v(), 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(upper->uv_min().v(), 1.0 / 3.0, 1e-12);
    // The band's kinks are not representable: the boundary follows the cut
    // as closely as the re-fit's measured deviation says.
    const double deviation = function.get_fit_deviation();
    // The deviation must be above zero because a bent polyline is not a smooth spline boundary. It
    // then serves as the bound below, so those checks test the reported figure as well as the fit.
    EXPECT_GT(deviation, 0.0);
    EXPECT_LT(deviation, 0.1);
    EXPECT_LE(seg_boundary_gap(*original, *lower, 2.0 / 3.0, cut), deviation + 1e-12);
    EXPECT_LE(seg_boundary_gap(*original, *upper, 1.0 / 3.0, cut), deviation + 1e-12);
    // Outside the band the parts were fitted to their own positions: they stay on the original there.
    double outside = 0.0;
    for (int i = 0; i <= 12; ++i)
      for (const double v : {0.0, 0.1, 0.2}) {
        // The values 0, 0.1, 0.2 for the lower part and 1, 0.9, 0.8 for the upper lie outside
        // [1/3, 2/3]. Parameters there are not remapped, so both surfaces can be compared at the
        // same uv.
        const double u = i / 12.0;
        outside = std::fmax(outside, lower->position(KorUVPar(u, v)).distance(original->position(KorUVPar(u, v))));
        outside =
            std::fmax(outside, upper->position(KorUVPar(u, 1 - v)).distance(original->position(KorUVPar(u, 1 - v))));
      }
    EXPECT_LE(outside, deviation);
    KorArray<KorDMObject*> out;
    function.get_new_objects(out, &scene.objects, false);
  }
  // Checked before the last block, which is meant to raise a report.
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
  {
    // Across the break line at v = 2/3: refused, the geometry stays.
    KorArray<KorUVPar>* line = seg_trim_line({KorUVPar(0, 0.5), KorUVPar(1, 0.8)});
    KorDMFuncSegment function;
    function.set_reapprox_trimming(crossing, 0, line, true, nullptr);
    EXPECT_FALSE(scene.run(function));
    // The line reaches v = 2/3 at about u = 0.56 and so runs through two bands, while squeezing
    // works within a single one.
    EXPECT_TRUE(recorder.contains(kSegStem, 766));
    EXPECT_LT(seg_patch_gap(*original, *dynamic_cast<const KorCgSurface*>(crossing->get_working_entity()),
                            KorUVPar(0, 0), KorUVPar(1, 1)),
              1e-15);
  }
}

TEST(KorDMFuncSegment, ReapproximatedTrimmingRefusesBadPolylines) {
  SegScene scene;
  KorDMObject* surface = scene.add(seg_surface());
  KorDMObject* curve = scene.add(seg_wave_curve());
  scene.attach();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    KorDMObject* object;
    std::vector<KorUVPar> line;
    int line_at;
  };
  // The polyline needs at least two points whose u values strictly increase and cover the whole
  // range of the surface. A repeated 0.5, a NaN and an end at 0.8 all break that rule and are
  // caught by the same check.
  const Row rows[] = {
      {"curve object", curve, {KorUVPar(0, 0.4), KorUVPar(1, 0.5)}, 308},
      {"empty", surface, {}, 309},
      {"one point", surface, {KorUVPar(0, 0.4)}, 310},
      {"F not increasing", surface, {KorUVPar(0, 0.4), KorUVPar(0.5, 0.5), KorUVPar(0.5, 0.6), KorUVPar(1, 0.5)}, 310},
      {"NaN", surface, {KorUVPar(0, 0.4), KorUVPar(nan, 0.5), KorUVPar(1, 0.5)}, 310},
      {"short of the range", surface, {KorUVPar(0, 0.4), KorUVPar(0.8, 0.5)}, 310},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KorAssertionRecorder recorder;
    auto* line = new KorArray<KorUVPar>();
    for (const KorUVPar& p : row.line) line->append(p);
    KorDMFuncSegment function;
    function.set_reapprox_trimming(row.object, 0, line, true, nullptr);
    // The array is taken over in the refused case too; the caller must not delete it after the
    // call.
    EXPECT_EQ(line, nullptr);
    EXPECT_TRUE(recorder.contains(kSegStem, row.line_at));
    // The modifier is attached so that the false from init comes from the refused set-up and not
    // from a missing modifier.
    function.attach_modifier(&scene.modifier);
    bool first = false;
    bool references = false;
    EXPECT_FALSE(function.init(first, references));
  }
}

TEST(KorDMFuncSegment, HandOverNeedsASetAndAnEmptyRunOnlyEmptiesTheOutput) {
  SegScene scene;
  std::unique_ptr<KorCgSplineCurve> original(seg_wave_curve());
  KorDMObject* wave = scene.add(original->clone());
  scene.attach();
  KorDMFuncSegment function;
  {
    KorArray<KorDMObject*> out;
    // A stale entry makes the clearing visible. The wave is only dropped from the output array;
    // the test goes on using the object.
    out.append(wave);
    function.get_new_objects(out, &scene.objects, false);
    EXPECT_EQ(out.size(), 0u);
  }
  function.set_insertion(wave, original->position(0.3), KorCg::C2, true, 2);
  ASSERT_TRUE(scene.run(function));
  ASSERT_EQ(function.new_objects().size(), 1u);
  KorAssertionRecorder recorder;
  KorArray<KorDMObject*> out;
  function.get_new_objects(out, nullptr, false);
  // Without a set the pieces are listed in the output but not given away: the function keeps them,
  // and the same request can be repeated with a set. Only that second call empties the function's
  // list.
  EXPECT_TRUE(recorder.contains(kSegStem, 392));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(function.new_objects().size(), 1u);
  function.get_new_objects(out, &scene.objects, false);
  EXPECT_TRUE(scene.objects.is_member(out[0]));
  EXPECT_EQ(function.new_objects().size(), 0u);
}

namespace {

// A one-segment patch, cubic in u and quadratic in v.
KorCgSurface* seg_face_patch() {
  // Full end multiplicities, 4 for degree 3 and 3 for degree 2, with no inner break: two breaks in
  // each direction. The set split test counts on that total of 4 to see whether knots were added.
  const KorSbQrtBSpline bu(3, {0.0, 1.0}, {4, 4});
  const KorSbQrtBSpline bv(2, {0.0, 1.0}, {3, 3});
  KorArray<Kor3dPoint> net;
  // The net is filled with u running fastest, 4 points for each of the 3 rows in v.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) net.append(Kor3dPoint(i, 1.5 * j, 0.4 * i * j - 0.2 * i * i));
  return new KorCgSplineSurface(bu, bv, net, nullptr, true);
}

}  // namespace

// The face over the whole of a one-segment patch, its boundary counter-clockwise. The first edge (from (0, 0) to
// (1, 0)) is `first` when given (running against the loop when `reversed`), else straight like the others.
KorDMObject* seg_face_object(KorCgSurface* surface, KorBrSurfaceCurve* first = nullptr, bool reversed = false) {
  // The topology is built from the outside in, since each step needs the one before: face,
  // boundary, loop, then the four edges attached to the loop.
  KorBrBuilder builder;
  KorBrFace* face = nullptr;
  EXPECT_TRUE(builder.construct_face(face, surface, nullptr, 0, KorBrFace::TrimmedBoundary).ok());
  KorBrBoundary* boundary = nullptr;
  KorBrLoop* loop = nullptr;
  EXPECT_TRUE(builder.construct_boundary(boundary, face, nullptr, nullptr).ok());
  EXPECT_TRUE(builder.construct_loop(loop, boundary).ok());
  // The first corner is repeated at the end so that edge k can run from c[k] to c[k + 1] and the
  // fourth edge closes the loop.
  const KorUVPar c[5] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1), KorUVPar(0, 0)};
  for (int k = 0; k < 4; ++k) {
    // The curves are made on the very surface that the face was given. A curve passed in as
    // `first` has to be built on that same object as well, and must end at the corners c[0] and
    // c[1].
    KorBrSurfaceCurve* curve =
        k == 0 && first ? first : KorBrSplSurfaceCurve::make_segment(surface, c[k], c[k + 1], 0.0, 1.0);
    const bool against = k == 0 && first && reversed;
    KorBrDirEdge* diredge = nullptr;
    EXPECT_TRUE(builder.construct_diredge(diredge, curve, KorInterval(0.0, 1.0), nullptr, loop, against, against).ok());
  }
  EXPECT_TRUE(face->check_validity().ok());
  KorCgEntity* entity = face;
  return new KorDMObject(entity, nullptr);
}

namespace {

// Projects 7 x 7 samples of the piece onto the original: the box of their parameters on the original, and the
// largest distance (infinite when a projection fails).
double seg_piece_box(const KorCgSurface& original, const KorCgSurface& piece, KorUVPar& lo, KorUVPar& hi) {
  // Starting from an inverted, infinite box lets the first sample set both corners. Projection is
  // used because a piece's own parameters need not say where it lies on the original.
  lo = KorUVPar(std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
  hi = KorUVPar(-lo.u(), -lo.v());
  double worst = 0.0;
  const KorUVPar a = piece.uv_min();
  const KorUVPar b = piece.uv_max();
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) {
      const KorUVPar at(a.u() + (b.u() - a.u()) * i / 6.0, a.v() + (b.v() - a.v()) * j / 6.0);
      KorUVPar uv;
      double d = 1.0;
      if (KelCgSrfDistPt(&original, piece.position(at), 1e-12, uv, d).failed())
        return std::numeric_limits<double>::infinity();
      worst = std::fmax(worst, d);
      lo = KorUVPar(std::fmin(lo.u(), uv.u()), std::fmin(lo.v(), uv.v()));
      hi = KorUVPar(std::fmax(hi.u(), uv.u()), std::fmax(hi.v(), uv.v()));
    }
  return worst;
}

}  // namespace

TEST(KorDMFuncSegment, AFaceSplitInUIsReplacedByItsPiecesInTheSetAndTheDatabase) {
  KorAssertionRecorder recorder;
  KorDMTestDatabase db;
  KorDMControl control(&db, nullptr, nullptr, nullptr);
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  std::unique_ptr<KorCgSurface> original(seg_face_patch());
  KorDMObject* face = seg_face_object(original->clone());
  face->set_modeling_mode(1);  // the face is modelled through its surface
  ASSERT_TRUE(objects.add_object(face, true, false));
  objects.attach_to_modifier(&modifier, 1);
  KorDMFuncSegment function;
  // A point on the v-min edge and four pieces: three cuts in u at 1/4, 1/2, 3/4.
  function.set_insertion(face, original->position(KorUVPar(0.4, 0.0)), KorCg::C2, true, 4);
  ASSERT_TRUE(seg_apply(function, modifier)) << ::testing::PrintToString(recorder.stems_and_lines());
  // A split face counts differently from a split curve: the face object does not turn into the
  // first piece but is replaced, so four pieces mean four new objects.
  ASSERT_EQ(function.new_objects().size(), 4u);
  // Each piece lies on the original surface and covers one quarter of its u range.
  std::vector<std::pair<double, double>> spans;
  for (KorDMObject* piece : function.new_objects()) {
    const KorBrFace* brep = KorBrFace::cast(piece->get_working_entity());
    ASSERT_NE(brep, nullptr);
    EXPECT_TRUE(brep->check_validity().ok());
    KorUVPar lo;
    KorUVPar hi;
    EXPECT_LT(seg_piece_box(*original, *brep->geometry(), lo, hi), 1e-9);
    spans.emplace_back(lo.u(), hi.u());
  }
  // The order of the pieces is not part of what is tested, so the spans are sorted before being
  // matched with the quarters.
  std::sort(spans.begin(), spans.end());
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(spans[k].first, 0.25 * k, 1e-9) << k;
    EXPECT_NEAR(spans[k].second, 0.25 * (k + 1), 1e-9) << k;
  }
  // Copied first, because the hand-over empties the function's list.
  const KorArray<KorDMObject*> pieces = function.new_objects();
  KorArray<KorDMObject*> out;
  // The true flag also stores the pieces in the database, which gives each of them a key. The set
  // then holds the four pieces and no longer the face.
  function.get_new_objects(out, &objects, true);
  EXPECT_EQ(out.size(), 4u);
  EXPECT_EQ(objects.n_objects(), 4);
  for (KorDMObject* piece : pieces) {
    EXPECT_TRUE(objects.is_member(piece));
    EXPECT_NE(piece->get_db_item_key(true), nullptr);
  }
  EXPECT_FALSE(objects.is_member(face));
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, KnotInsertionIntoAFaceKeepsItsShapeAndItsPlace) {
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSurface> original(seg_surface());
  KorDMObject* face = seg_face_object(original->clone());
  face->set_modeling_mode(1);
  ASSERT_TRUE(scene.objects.add_object(face, true, false));
  scene.attach();
  const auto* before = dynamic_cast<const KorCgSplineSurface*>(KorBrFace::cast(face->get_working_entity())->geometry());
  ASSERT_NE(before, nullptr);
  // Noted before the run, which may exchange the surface that `before` points to.
  const std::size_t n_before = before->n_control_points();
  KorDMFuncSegment function;
  function.set_insertion(face, original->position(KorUVPar(0.4, 0.0)), KorCg::C2, false, 2);
  ASSERT_TRUE(scene.run(function)) << ::testing::PrintToString(recorder.stems_and_lines());
  EXPECT_EQ(function.new_objects().size(), 0u);
  EXPECT_TRUE(scene.objects.is_member(face));
  const KorCgSurface* now = KorBrFace::cast(face->get_working_entity())->geometry();
  const auto* spline = dynamic_cast<const KorCgSplineSurface*>(now);
  ASSERT_NE(spline, nullptr);
  // The point at u = 0.4 selects [1/3, 2/3], and two pieces add one knot at 0.5. On a 6 x 6 net
  // that is one more line of six control points.
  EXPECT_GT(spline->n_control_points(), n_before);
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j) {
      const KorUVPar uv(0.1 * i, 0.1 * j);
      // Knot insertion leaves the parametrisation alone, so both surfaces can be compared directly
      // at the same uv. Unlike a split, it also leaves the face object in its set.
      EXPECT_NEAR(now->position(uv).distance(original->position(uv)), 0.0, 1e-12);
    }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

namespace {

// A bilinear-like cubic patch over [0, 1]^2 for faces with a curved edge.
KorCgSurface* seg_edge_surface() {
  return move_bezier_patch([](double u, double v) { return Kor3dPoint(2 * u, 1.5 * v, 0.3 * u * v - 0.2 * u * u); });
}

// The cubic uv curve of the first edge, from (0, 0) to (1, 0) bulging into the face; reversed: from (1, 0) to (0, 0).
KorBrBezSurfaceCurve* seg_bulging_edge(const KorCgSurface* surface, bool reversed) {
  KorArray<KorUVPar> points{KorUVPar(0, 0), KorUVPar(0.3, 0.2), KorUVPar(0.7, 0.1), KorUVPar(1, 0)};
  // The new array is built from copies of the four points before it is assigned, so reading and
  // overwriting do not get mixed up. The curve keeps its shape and changes direction.
  if (reversed) points = KorArray<KorUVPar>{points[3], points[2], points[1], points[0]};
  return new KorBrBezSurfaceCurve(surface, points);
}

// The face over the whole patch whose first edge is the bulging cubic (its curve running against the loop when
// reversed), modelled through its edges.
KorDMObject* seg_edge_face(KorCgSurface* surface, bool reversed) {
  // The same surface pointer goes to the edge curve and to the face, as seg_face_object requires.
  // The reversed flag goes to both calls, so the curve's direction and its orientation in the loop
  // agree.
  KorDMObject* object = seg_face_object(surface, seg_bulging_edge(surface, reversed), reversed);
  object->set_modeling_mode(2);
  return object;
}

const KorBrSurfaceCurve* seg_edge_curve(const KorDMObject* half_edge) {
  return KorBrSurfaceCurve::cast(half_edge->get_working_entity());
}

bool seg_face_valid(const KorDMObject* face) {
  const KorBrFace* brep = KorBrFace::cast(face->get_working_entity());
  // An object that holds no face counts as not valid, and the null test keeps it from being
  // dereferenced.
  return brep && brep->check_validity().ok();
}

// Largest distance between two edge curves at the same parameters over [a, b], in uv and in space.
double seg_edge_gap(const KorBrSurfaceCurve& a, const KorBrSurfaceCurve& b, double lo, double hi) {
  double gap = 0.0;
  for (int k = 0; k <= 60; ++k) {
    const double t = lo + (hi - lo) * k / 60.0;
    // Compares at equal parameters in uv and in space, so a curve that lies in the right place but
    // runs at another speed is noticed too.
    gap = std::fmax(gap, a.uv(t).distance(b.uv(t)));
    gap = std::fmax(gap, a.position(t).distance(b.position(t)));
  }
  return gap;
}

}  // namespace

TEST(KorDMFuncSegment, EdgeKnotInsertionKeepsTheEdgeWithTheQualitysContinuity) {
  KorAssertionRecorder recorder;
  SegScene scene;
  std::unique_ptr<KorCgSurface> surface(seg_edge_surface());
  std::unique_ptr<KorBrSurfaceCurve> original(seg_bulging_edge(surface.get(), false));
  struct Row {
    KorCg::TransitionQuality quality;
    int multiplicity;  // degree 3 minus the continuity kept
  };
  for (const Row& row : {Row{KorCg::C2, 1}, Row{KorCg::G1, 2}, Row{KorCg::C0, 3}}) {
    SCOPED_TRACE(row.quality);
    KorDMObject* face = seg_edge_face(surface->clone(), false);
    ASSERT_TRUE(scene.objects.add_object(face, true, false));
    scene.objects.attach_to_modifier(&scene.modifier, 1);
    // The edge object is reached through its face; index 0 is the bulging first edge built by
    // seg_bulging_edge.
    KorDMObject* edge = face->get_half_edges()[0];
    KorDMFuncSegment function;
    // Three pieces in the edge's one segment: knots at 1/3 and 2/3.
    function.set_insertion(edge, original->position(0.4), row.quality, false, 3);
    ASSERT_TRUE(scene.run(function)) << ::testing::PrintToString(recorder.stems_and_lines());
    EXPECT_EQ(function.new_objects().size(), 0u);
    EXPECT_EQ(face->get_half_edges().size(), 4u);
    const auto* changed = KorBrSplSurfaceCurve::cast(seg_edge_curve(edge));
    ASSERT_NE(changed, nullptr);
    const KorSbQrt1Spline& spline = changed->spline_curve().spl1_map();
    // The edge starts as a Bezier curve with breaks 0 and 1. Two new knots turn it into a spline
    // with four breaks, hence the cast to the spline type above.
    ASSERT_EQ(spline.n_bp(), 4u);
    EXPECT_NEAR(spline.bp_val(1), 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(spline.bp_val(2), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(spline.bp_mult(1), row.multiplicity);
    EXPECT_EQ(spline.bp_mult(2), row.multiplicity);
    EXPECT_LT(seg_edge_gap(*original, *changed, 0.0, 1.0), 1e-12);
    // The edge object and the face's topology must refer to the same curve. If just one of them
    // were exchanged, the face would go on using the old edge.
    EXPECT_EQ(edge->get_related_dir_edge()->geometry(), changed);
    EXPECT_TRUE(seg_face_valid(face));
    // Detached at the end of each round, because the next one adds another face and attaches the
    // set again.
    scene.objects.detach_from_modifier(&scene.modifier);
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

namespace {

// A scene whose object is the face over the edge patch with the bulging first edge, modelled through its edges.
struct SegEdgeScene : SegScene {
  // Declared before the curve that is built on it: members are initialised in this order and
  // destroyed in the reverse one. The face works on a clone, so these two stay as undisturbed
  // references.
  std::unique_ptr<KorCgSurface> surface{seg_edge_surface()};
  std::unique_ptr<KorBrSurfaceCurve> original{seg_bulging_edge(surface.get(), false)};
  KorDMObject* face = nullptr;
  KorDMObject* edge = nullptr;
  SegEdgeScene() {
    face = seg_edge_face(surface->clone(), false);
    // EXPECT and not ASSERT, because an ASSERT returns from the function on failure, which
    // googletest does not support in a constructor.
    EXPECT_TRUE(objects.add_object(face, true, false));
    attach();
    edge = face->get_half_edges()[0];
  }
};

}  // namespace

TEST(KorDMFuncSegment, EdgeKnotRemovalStaysWithinItsToleranceAndKeepsTheEdgeRange) {
  KorAssertionRecorder recorder;
  SegEdgeScene scene;
  const std::unique_ptr<KorCgSurface>& surface = scene.surface;
  const std::unique_ptr<KorBrSurfaceCurve>& original = scene.original;
  KorDMObject* face = scene.face;
  KorDMObject* edge = scene.edge;
  // Each run gets a function of its own, so a result cannot depend on what a previous request left
  // behind.
  auto run = [&](auto setup) {
    KorDMFuncSegment function;
    setup(function);
    return scene.run(function);
  };
  // Knots in, then out again between two points: the edge is its cubic again.
  ASSERT_TRUE(run([&](KorDMFuncSegment& f) { f.set_insertion(edge, original->position(0.4), KorCg::C2, false, 3); }));
  ASSERT_TRUE(run([&](KorDMFuncSegment& f) {
    f.set_removal(edge, true, 1e-3, seg_points({original->position(0.1), original->position(0.9)}));
  }));
  const KorBrSurfaceCurve* back = seg_edge_curve(edge);
  // The range from 0.1 to 0.9 covers both knots, at 1/3 and 2/3. With them gone the curve is a
  // single segment over [0, 1] and is a Bezier curve again.
  EXPECT_NE(KorBrBezSurfaceCurve::cast(back), nullptr);
  EXPECT_LE(seg_worst_distance(back, *original, 100, 1e-12), 1e-3);
  EXPECT_TRUE(seg_face_valid(face));
  // The second half of a split straight (spline) edge runs over [0.5, 1]: after knots in and out it keeps that range
  // (a Bezier form over [0, 1] would no longer fit the edge's interval).
  std::unique_ptr<KorBrSurfaceCurve> side(
      KorBrSplSurfaceCurve::make_segment(surface.get(), KorUVPar(1, 0), KorUVPar(1, 1), 0.0, 1.0));
  KorDMObject* half = nullptr;
  {
    KorDMFuncSegment split;
    // Half-edge 1 is the straight edge from (1, 0) to (1, 1), and `side` is a copy of it for
    // measuring. Two pieces cut it at 0.5, so the new half runs over [0.5, 1].
    split.set_insertion(face->get_half_edges()[1], side->position(0.4), KorCg::C2, true, 2);
    ASSERT_TRUE(scene.run(split));
    ASSERT_EQ(split.new_objects().size(), 1u);
    half = split.new_objects()[0];
  }
  // Never handed over: the new half-edge stays with its face all the same.
  ASSERT_EQ(face->get_half_edges().size(), 5u);
  EXPECT_EQ(face->get_half_edges()[2], half);
  ASSERT_EQ(seg_edge_curve(half)->start_param(), 0.5);
  // Halving [0.5, 1] puts the knot at 0.75. The removal range from 0.55 to 0.95 below encloses
  // exactly that knot.
  ASSERT_TRUE(run([&](KorDMFuncSegment& f) { f.set_insertion(half, side->position(0.7), KorCg::C0, false, 2); }));
  ASSERT_TRUE(run([&](KorDMFuncSegment& f) {
    f.set_removal(half, true, 1e-3, seg_points({side->position(0.55), side->position(0.95)}));
  })) << ::testing::PrintToString(recorder.stems_and_lines());
  const KorBrSurfaceCurve* rest = seg_edge_curve(half);
  EXPECT_EQ(rest->start_param(), 0.5);
  EXPECT_EQ(rest->end_param(), 1.0);
  EXPECT_LT(seg_edge_gap(*side, *rest, 0.5, 1.0), 1e-12);
  // The topology step after each run left the joint of the two halves where the cut put it.
  EXPECT_LT(seg_edge_gap(*side, *seg_edge_curve(face->get_half_edges()[1]), 0.0, 0.5), 1e-12);
  EXPECT_TRUE(seg_face_valid(face));
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, AnEdgeSplitAtTwoValuesStaysWithItsFaceInTheSetAndTheDatabase) {
  std::unique_ptr<KorCgSurface> surface(seg_edge_surface());
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "edge against its loop" : "edge along its loop");
    KorAssertionRecorder recorder;
    KorDMTestDatabase db;
    KorDMControl control(&db, nullptr, nullptr, nullptr);
    KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
    KorDMObjectSet objects(&control, 1, 1);
    std::unique_ptr<KorBrSurfaceCurve> original(seg_bulging_edge(surface.get(), reversed));
    KorDMObject* face = seg_edge_face(surface->clone(), reversed);
    ASSERT_TRUE(objects.add_object(face, true, false));
    // Stored before the run so that the database already holds an item that the hand-over has to
    // replace.
    ASSERT_TRUE(face->store_in_db(control.get_db_obj(), false));
    objects.attach_to_modifier(&modifier, 1);
    KorDMObject* edge = face->get_half_edges()[0];
    KorDMFuncSegment function;
    function.set_insertion(edge, original->position(0.4), KorCg::C2, true, 3);
    ASSERT_TRUE(seg_apply(function, modifier)) << ::testing::PrintToString(recorder.stems_and_lines());
    ASSERT_EQ(function.new_objects().size(), 2u);
    // Two cuts add two half-edges to the four. Unlike a split face, the split edge stays and keeps
    // one of the three pieces.
    EXPECT_EQ(face->get_half_edges().size(), 6u);
    EXPECT_TRUE(seg_face_valid(face));
    // The three pieces lie on the edge and cover thirds of it, measured by projection onto the original.
    std::vector<std::pair<double, double>> spans;
    for (KorDMObject* piece : function.new_objects()) {
      // The new half-edges are already in the modifier's pick before any hand-over.
      EXPECT_TRUE(modifier.get_pick(1)->contains(piece));
    }
    for (KorDMObject* piece : {edge, function.new_objects()[0], function.new_objects()[1]}) {
      EXPECT_EQ(piece->get_mother_face(), face);
      const KorBrSurfaceCurve* curve = seg_edge_curve(piece);
      // Starting values outside [0, 1], the wrong way round, so the first sample sets both ends.
      // Projection gives the span in the original's parameters and works for both directions of
      // the edge.
      double lo = 2.0;
      double hi = -1.0;
      for (int k = 0; k <= 20; ++k) {
        double t = 0.0;
        double d = 1.0;
        const double s = curve->start_param() + (curve->end_param() - curve->start_param()) * k / 20.0;
        ASSERT_TRUE(KelCgCrvDistPt(original.get(), curve->position(s), 1e-12, t, d).ok());
        EXPECT_LT(d, 1e-9);
        lo = std::fmin(lo, t);
        hi = std::fmax(hi, t);
      }
      spans.emplace_back(lo, hi);
    }
    std::sort(spans.begin(), spans.end());
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(spans[k].first, k / 3.0, 1e-9) << k;
      EXPECT_NEAR(spans[k].second, (k + 1) / 3.0, 1e-9) << k;
    }
    // The id is read before the hand-over, which stores the changed face as a new item and removes
    // the old one.
    const int old_id = dynamic_cast<const KorDMTestDbKey*>(face->get_db_item_key(true))->id();
    const KorArray<KorDMObject*> made = function.new_objects();
    KorArray<KorDMObject*> out;
    function.get_new_objects(out, &objects, true);
    EXPECT_EQ(out, made);
    EXPECT_TRUE(objects.is_member(face));
    // The set still holds just the face: half-edges belong to it and are not members of their own.
    EXPECT_EQ(objects.n_objects(), 1);
    // The database holds the face with its six edges.
    const auto* key = dynamic_cast<const KorDMTestDbKey*>(face->get_db_item_key(true));
    ASSERT_NE(key, nullptr);
    const KorBrFace* stored = KorBrFace::cast(db.item_entity(key->id()));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->boundary(0)->loop1()->n_diredges(), 6u);
    EXPECT_FALSE(db.has_item(old_id));
    EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
    objects.detach_from_modifier(&modifier);
  }
}

TEST(KorDMFuncSegment, AFaceTrimmedToOneSideIsReplacedByThatSide) {
  std::unique_ptr<KorCgSurface> original(seg_face_patch());
  struct Row {
    const char* name;
    KorUVPar at;      // where the cut is asked for, on the boundary
    KorUVPar side;    // the part to keep holds this
    KorUVPar lo, hi;  // the kept part's parameter box on the original
  };
  // The requested point lies on the boundary, so the cut runs in one direction only: (0.4, 0) cuts
  // at u = 0.4 and (0, 0.3) cuts at v = 0.3. The side point then chooses the part. For (0.2, 0.5)
  // that is the box from (0, 0) to (0.4, 1).
  const Row rows[] = {
      {"u cut, lower side", KorUVPar(0.4, 0.0), KorUVPar(0.2, 0.5), KorUVPar(0.0, 0.0), KorUVPar(0.4, 1.0)},
      {"u cut, upper side", KorUVPar(0.4, 0.0), KorUVPar(0.7, 0.5), KorUVPar(0.4, 0.0), KorUVPar(1.0, 1.0)},
      {"v cut, upper side", KorUVPar(0.0, 0.3), KorUVPar(0.5, 0.6), KorUVPar(0.0, 0.3), KorUVPar(1.0, 1.0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KorAssertionRecorder recorder;
    KorDMTestDatabase db;
    KorDMControl control(&db, nullptr, nullptr, nullptr);
    KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
    KorDMObjectSet objects(&control, 1, 1);
    KorDMObject* face = seg_face_object(original->clone());
    face->set_modeling_mode(1);
    ASSERT_TRUE(objects.add_object(face, true, false));
    objects.attach_to_modifier(&modifier, 1);
    const KorDMSurfacePar side(row.side);
    KorDMFuncSegment function;
    function.set_trimming(face, seg_points({original->position(row.at)}), &side);
    ASSERT_TRUE(seg_apply(function, modifier)) << ::testing::PrintToString(recorder.stems_and_lines());
    // Trimming a curve changes its object, but a trimmed face is replaced: the kept part is a new
    // object even though there is just one.
    ASSERT_EQ(function.new_objects().size(), 1u);
    KorDMObject* kept = function.new_objects()[0];
    const KorBrFace* brep = KorBrFace::cast(kept->get_working_entity());
    ASSERT_NE(brep, nullptr);
    EXPECT_TRUE(brep->check_validity().ok());
    // The kept piece lies on the original and spans the expected box, measured by projection.
    KorUVPar lo;
    KorUVPar hi;
    EXPECT_LT(seg_piece_box(*original, *brep->geometry(), lo, hi), 1e-9);
    EXPECT_LT(lo.distance(row.lo), 1e-9);
    EXPECT_LT(hi.distance(row.hi), 1e-9);
    KorArray<KorDMObject*> out;
    function.get_new_objects(out, &objects, true);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_FALSE(objects.is_member(face));
    EXPECT_TRUE(objects.is_member(kept));
    EXPECT_NE(kept->get_db_item_key(true), nullptr);
    EXPECT_EQ(objects.n_objects(), 1);
    EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
    objects.detach_from_modifier(&modifier);
  }
  {
    // Without a surface parameter as side nothing is cut: init fails, the face stays.
    KorAssertionRecorder recorder;
    SegScene scene;
    KorDMObject* face = seg_face_object(original->clone());
    face->set_modeling_mode(1);
    ASSERT_TRUE(scene.objects.add_object(face, true, false));
    scene.attach();
    const KorDMCurvePar not_a_surface_side(0.5);
    KorDMFuncSegment function;
    // A curve parameter has no uv pair and so cannot say which part of a face to keep.
    function.set_trimming(face, seg_points({original->position(KorUVPar(0.4, 0.0))}), &not_a_surface_side);
    EXPECT_FALSE(scene.run(function));
    EXPECT_TRUE(recorder.contains(kSegStem, 1347));
    EXPECT_EQ(function.new_objects().size(), 0u);
    EXPECT_TRUE(scene.objects.is_member(face));
    EXPECT_LT(seg_patch_gap(*original, *KorBrFace::cast(face->get_working_entity())->geometry(), KorUVPar(0, 0),
                            KorUVPar(1, 1)),
              1e-15);
  }
}

TEST(KorDMFuncSegment, AFailedRefitOfTheTrimmingLeavesTheSurfaceAndAnswersFalse) {
  // A rational patch cannot be re-fitted on its own basis: both the one-side and the two-side trimming fail.
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      points.append(Kor3dPoint(i, j, 0.3 * i * j));
      // The weights alternate between 1 and 1.5. Equal weights would cancel out and leave an
      // ordinary polynomial patch, which could be re-fitted.
      weights.append(1.0 + 0.5 * ((i + j) % 2));
    }
  std::unique_ptr<KorCgSurface> original(new KorCgBezierSurface(3, 3, points, &weights, true));
  SegScene scene;
  KorDMObject* both = scene.add(original->clone());
  KorDMObject* one = scene.add(original->clone());
  scene.attach();
  const KorDMSurfacePar side(KorUVPar(0.5, 0.1));
  for (KorDMObject* object : {both, one}) {
    KorAssertionRecorder recorder;
    KorArray<KorUVPar>* line = seg_trim_line({KorUVPar(0, 0.4), KorUVPar(1, 0.6)});
    KorDMFuncSegment function;
    // The flag is true for the first object and false for the second, so both ways of trimming run
    // into the same report.
    function.set_reapprox_trimming(object, 0, line, object == both, &side);
    EXPECT_FALSE(scene.run(function));
    EXPECT_TRUE(recorder.contains(kSegStem, 703));
    EXPECT_EQ(function.new_objects().size(), 0u);
    const auto* now = dynamic_cast<const KorCgSurface*>(object->get_working_entity());
    ASSERT_NE(now, nullptr);
    EXPECT_LT(seg_patch_gap(*original, *now, KorUVPar(0, 0), KorUVPar(1, 1)), 1e-15);
  }
}

TEST(KorDMFuncSegment, PiecesNeverHandedOverGoAtTheNextSetUpAndAtTheEnd) {
  // A face split leaves its pieces outside every set until get_new_objects; a curve split's pieces join the curve's
  // sets at once. Neither is handed over here. Without a cache the dropped pieces are freed (LeakSanitizer checks
  // that none is lost); under a cache they end as an undo step and come back when it is undone.
  std::unique_ptr<KorCgSurface> original(seg_face_patch());
  std::unique_ptr<KorCgSplineCurve> wave(seg_wave_curve());
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cache" : "no cache");
    KorAssertionRecorder recorder;
    KorCMCache cache;
    // The same pointer goes to the modifier and to the curve's object; null stands for working
    // without a cache.
    KorCMCache* used = cached ? &cache : nullptr;
    KorDMControl control;
    KorDMModify modifier(nullptr, nullptr, nullptr, used);
    KorDMObjectSet objects(&control, 1, 1);
    if (cached) {
      // The step has to be open before the objects are changed, so that the changes are recorded
      // in it. Step 1 holds the curve split, step 2 the face split, and step 3 what follows.
      ASSERT_TRUE(cache.open_step(1));
    }
    KorDMObject* face = seg_face_object(original->clone());
    face->set_modeling_mode(1);
    ASSERT_TRUE(objects.add_object(face, true, false));
    KorCgEntity* wave_entity = wave->clone();
    auto* curve = new KorDMObject(wave_entity, used);
    ASSERT_TRUE(objects.add_object(curve, true, false));
    objects.attach_to_modifier(&modifier, 1);
    // Plain copies of the pointers, kept outside the block so that they can still be examined
    // after the function is destroyed.
    std::vector<KorDMObject*> face_pieces;
    std::vector<KorDMObject*> curve_pieces;
    std::vector<KorDMObject*> last_pieces;
    {
      KorDMFuncSegment function;
      function.set_insertion(curve, wave->position(0.3), KorCg::C2, true, 3);
      ASSERT_TRUE(seg_apply(function, modifier));
      for (KorDMObject* piece : function.new_objects()) curve_pieces.push_back(piece);
      ASSERT_EQ(curve_pieces.size(), 2u);
      if (cached) {
        ASSERT_TRUE(cache.close_step());
        ASSERT_TRUE(cache.open_step(2));
      }
      // The next set-up drops the curve's pieces, which stay with the set.
      function.set_insertion(face, original->position(KorUVPar(0.4, 0.0)), KorCg::C2, true, 4);
      for (KorDMObject* piece : curve_pieces) {
        EXPECT_TRUE(piece->is_valid());
        EXPECT_TRUE(objects.is_member(piece));
      }
      ASSERT_TRUE(seg_apply(function, modifier));
      for (KorDMObject* piece : function.new_objects()) face_pieces.push_back(piece);
      ASSERT_EQ(face_pieces.size(), 4u);
      if (cached) {
        ASSERT_TRUE(cache.close_step());
        ASSERT_TRUE(cache.open_step(3));
      }
      // And the one after drops the face's pieces: they belong to nobody.
      function.set_insertion(curve, wave->position(0.8), KorCg::C2, false, 2);
      // Tested only with a cache. There the dropped pieces still exist as invalid objects, but
      // without one they have been freed and must not be touched.
      if (cached)
        for (KorDMObject* piece : face_pieces) {
          EXPECT_FALSE(piece->is_valid());
        }
      ASSERT_TRUE(seg_apply(function, modifier));
      // A second face split, never handed over, ends with the function.
      function.set_insertion(face, original->position(KorUVPar(0.4, 0.0)), KorCg::C2, true, 2);
      ASSERT_TRUE(seg_apply(function, modifier));
      for (KorDMObject* piece : function.new_objects()) last_pieces.push_back(piece);
      // Nothing collects these two pieces, so the end of this block, where the function is
      // destroyed, has to drop them.
      ASSERT_EQ(last_pieces.size(), 2u);
    }
    if (cached)
      for (KorDMObject* piece : last_pieces) {
        EXPECT_FALSE(piece->is_valid());
      }
    // The face itself was never touched by its split and keeps its place.
    EXPECT_TRUE(face->is_valid());
    EXPECT_TRUE(objects.is_member(face));
    EXPECT_LT(seg_patch_gap(*original, *KorBrFace::cast(face->get_working_entity())->geometry(), KorUVPar(0, 0),
                            KorUVPar(1, 1)),
              1e-15);
    if (cached) {
      ASSERT_TRUE(cache.close_step());
      // Undoing the later set-ups brings the face's pieces back whole.
      ASSERT_TRUE(cache.undo_redo(2));
      for (KorDMObject* piece : face_pieces) {
        ASSERT_TRUE(piece->is_valid());
        const KorBrFace* brep = KorBrFace::cast(piece->get_working_entity());
        ASSERT_NE(brep, nullptr);
        KorUVPar lo;
        KorUVPar hi;
        EXPECT_LT(seg_piece_box(*original, *brep->geometry(), lo, hi), 1e-9);
      }
      ASSERT_TRUE(cache.undo_redo(3));
      for (KorDMObject* piece : face_pieces) {
        EXPECT_FALSE(piece->is_valid());
      }
    }
    objects.detach_from_modifier(&modifier);
    EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
  }
}

TEST(KorDMFuncSegment, RepeatedRunsOnAnEdgeFreeTheFaceRecordsOfTheRunBefore) {
  // Each init prepares one adjust record for the edge's face; LeakSanitizer checks that the record of the init
  // before goes, and the edge keeps its shape through every run.
  KorAssertionRecorder recorder;
  SegEdgeScene scene;
  const std::unique_ptr<KorBrSurfaceCurve>& original = scene.original;
  KorDMObject* face = scene.face;
  KorDMObject* edge = scene.edge;
  KorDMFuncSegment function;
  // Each point halves the segment it falls in: 0.4 gives a knot at 0.5, then 0.8 halves [0.5, 1]
  // at 0.75, and 0.15 halves [0, 0.5] at 0.25.
  for (const double at : {0.4, 0.8, 0.15}) {
    SCOPED_TRACE(at);
    function.set_insertion(edge, original->position(at), KorCg::C2, false, 2);
    ASSERT_TRUE(scene.run(function)) << ::testing::PrintToString(recorder.stems_and_lines());
    // A second doit repeats the adjust step of the same init.
    EXPECT_TRUE(function.doit(false));
    const auto* changed = KorBrSplSurfaceCurve::cast(seg_edge_curve(edge));
    ASSERT_NE(changed, nullptr);
    EXPECT_LT(seg_edge_gap(*original, *changed, 0.0, 1.0), 1e-12);
    EXPECT_TRUE(seg_face_valid(face));
  }
  // Each run halved the break segment around its point.
  const auto* changed = KorBrSplSurfaceCurve::cast(seg_edge_curve(edge));
  ASSERT_NE(changed, nullptr);
  // Breaks 0, 0.25, 0.5, 0.75 and 1. Repeating doit without a new init added none, or the count
  // would be higher.
  EXPECT_EQ(changed->spline_curve().spl1_map().n_bp(), 5u);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncSegment, ASetSplitLeavesItsFacesAloneWhileASetInsertionTakesThem) {
  std::unique_ptr<KorCgSurface> original(seg_face_patch());
  std::unique_ptr<KorCgSplineCurve> wave(seg_wave_curve());
  for (const bool split : {true, false}) {
    SCOPED_TRACE(split ? "split" : "knot insertion");
    KorAssertionRecorder recorder;
    SegScene scene;
    KorDMObject* face = seg_face_object(original->clone());
    face->set_modeling_mode(1);
    ASSERT_TRUE(scene.objects.add_object(face, true, false));
    KorDMObject* curve = scene.add(wave->clone());
    scene.attach();
    KorDMFuncSegment function;
    // Every segment of the curve and of the face's surface is longer than the spacing.
    function.set_insertion(&scene.objects, true, false, true, KorCg::C2, split, 1.0);
    ASSERT_TRUE(scene.run(function)) << ::testing::PrintToString(recorder.stems_and_lines());
    for (KorDMObject* piece : function.new_objects()) {
      EXPECT_NE(seg_curve_of(piece), nullptr);
    }
    // A split makes new curve pieces, while knot insertion changes the objects in place and leaves
    // the list empty.
    EXPECT_EQ(function.new_objects().is_empty(), !split);
    // The curve keeps its shape in any case (over its first piece when split).
    const KorCgCurve* now = seg_curve_of(curve);
    ASSERT_NE(now, nullptr);
    if (!split) {
      EXPECT_LT(seg_piece_gap(*wave, *now, 0.0, 1.0), 1e-12);
    }
    const auto* surface =
        dynamic_cast<const KorCgSplineSurface*>(KorBrFace::cast(face->get_working_entity())->geometry());
    ASSERT_NE(surface, nullptr);
    EXPECT_LT(seg_patch_gap(*original, *surface, KorUVPar(0, 0), KorUVPar(1, 1)), 1e-12);
    // Split: the face is left as it was; knot insertion: its surface gains breaks.
    const std::size_t breaks = surface->spl2_map().n_bp_u() + surface->spl2_map().n_bp_v();
    if (split) {
      EXPECT_EQ(breaks, 4u);
    } else {
      EXPECT_GT(breaks, 4u);
    }
    EXPECT_TRUE(scene.objects.is_member(face));
    KorArray<KorDMObject*> out;
    function.get_new_objects(out, &scene.objects, false);
    EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
  }
}
