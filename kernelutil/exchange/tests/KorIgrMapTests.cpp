// KorIgrMap: break points, records to kernel objects and back, polylines,
// make_uvbox, and the surface tables (indices, clear, destroyed surfaces).
#include <cmath>
#include <cstring>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorIgrMap.h"

using namespace xtest;

namespace {

// Checks the mapping between exchange records and kernel curves and surfaces in both directions,
// mostly by building one side, mapping it and comparing the fields or the evaluated points.
// Mapping a spline or Bezier surface to a record also enters it in tables shared by the whole
// process, and a curve record whose surface_index points into them comes back as a curve on that
// surface. The order of mapping calls therefore decides the indices, and the fixture empties the
// tables around each test. Records come from the fixture's memory and go back to it, while mapped
// kernel objects belong to the test and are held in Owned.
const KorSbQrtBSpline& cubic_on_2_6() {
  // The multiplicities 4 + 1 + 4 make 9 knots, so degree 3 leaves 9 - 4 = 5 coefficients. The
  // range starts at 2 and has length 4, which makes written and normalised knots differ.
  static const KorSbQrtBSpline b(3, {2.0, 3.0, 6.0}, {4, 1, 4});
  return b;
}

// Makes one pole and one weight per coefficient, so it fits whatever basis is passed. The weights
// start at 0.5 and grow by 0.25, so they are positive and all different, and a swapped or lost
// weight shows up. The caller owns the curve.
KorCgSplineCurve* space_curve(const KorSbQrtBSpline& basis, bool rational) {
  KorArray<Kor3dPoint> pts;
  KorArray<double> w;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
    pts.append(Kor3dPoint(0.5 * i, std::sin(0.7 * i), 0.1 * i * i));
    w.append(0.5 + 0.25 * i);
  }
  return new KorCgSplineCurve(basis, pts, rational ? &w : nullptr);
}

// A bicubic surface on [0, 1] x [0, 2] with 4 x 5 poles, z = z0 + bumps.
KorCgSplineSurface* map_spline_surface(bool rational, double z0 = 0.0, bool flat = false) {
  // The pole counts must match the loops below: 4 + 4 knots of degree 3 give 4 poles in u, and 3 +
  // 2 + 3 knots of degree 2 give 5 in v.
  const KorSbQrtBSpline bu(3, {0.0, 1.0}, {4, 4});
  const KorSbQrtBSpline bv(2, {0.0, 0.5, 2.0}, {3, 2, 3});
  KorArray<Kor3dPoint> pts;
  KorArray<double> w;
  // u is the inner loop, so the poles of one v row lie next to each other.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 4; ++i) {
      // The bumps cycle through 0, 0.1, 0.2 and 0.3; pole (1, 0), for example, gets (3 + 0) % 4 =
      // 3 and so 0.3. With flat set, every pole stays at z0, which the planarity test needs.
      pts.append(Kor3dPoint(i, j * 0.5, flat ? z0 : z0 + 0.1 * ((i * 3 + j) % 4)));
      w.append(1.0 + 0.125 * ((i + j) % 3));
    }
  return new KorCgSplineSurface(bu, bv, pts, rational ? &w : nullptr, true);
}

// Positions of two curves agree at many parameters of the first's range.
double max_distance(const KorCgCurve& a, const KorCgCurve& b) {
  double worst = 0.0;
  // Takes 65 samples, both ends included. b is evaluated at a's own parameter without rescaling,
  // so the result means something only when both curves have the same parameter range.
  for (int i = 0; i <= 64; ++i) {
    const double t = a.start_param() + (a.end_param() - a.start_param()) * i / 64.0;
    worst = std::max(worst, a.position(t).distance(b.position(t)));
  }
  return worst;
}

// Copies the knots into a vector so that a single comparison covers both their number and their
// exact values.
std::vector<double> knots_of(const KorXBspCurve* c) {
  return std::vector<double>(c->knots, c->knots + c->num_knots);
}

// The surface tables outlive a test, and tests rely on fixed indices and counts such as
// n_surfaces() == 1. Clearing on both sides keeps entries of one test out of the next. Locals of a
// test body are destroyed before TearDown runs, and memory outlives both.
struct MapFixture : ::testing::Test {
  void SetUp() override { KorXUtilities::clear(); }
  void TearDown() override { KorXUtilities::clear(); }
  KorMalloc memory;
};

}  // namespace

TEST(IgrBSplineView, BreakPointsOfAKnotVector) {
  int mults[] = {3, 1, 3};
  double values[] = {0.0, 0.5, 1.0};
  // 3 + 1 + 3 = 7 knots of degree 2 give 7 - 3 = 4 coefficients. An end multiplicity of degree + 1
  // is what makes the vector clamped.
  const IgrBSpline b(2, 3, mults, values);
  EXPECT_EQ(b.degree(), 2);
  EXPECT_EQ(b.n_bp(), 3u);
  EXPECT_EQ(b.n_coeff(), 4u);
  EXPECT_EQ(b.bp_mult(1), 1);
  EXPECT_EQ(b.bp_val(2), 1.0);
  EXPECT_TRUE(b.is_clamped());
  EXPECT_FALSE(b.is_periodic());
  // A single break point of multiplicity 3 spans no interval: 3 - 3 = 0 coefficients.
  const IgrBSpline one(2, 1, mults, values);
  EXPECT_EQ(one.n_coeff(), 0u);
  const IgrBSpline copy(b);
  EXPECT_EQ(copy.bp_val(1), 0.5);
}

TEST_F(MapFixture, KnotsBecomeBreakPointsWithMultiplicities) {
  KorXBspCurve* rec = nullptr;
  // The arguments are the number of poles, the order and the rational flag. Four poles of order 3
  // need 4 + 3 = 7 knots and 4 * 3 = 12 pole coordinates, which the next lines fill in completely.
  ASSERT_EQ(Access::alloc_curve(&memory, 4, 3, 0, &rec), 1);
  const double knots[] = {0, 0, 0, 0.5, 1, 1, 1};
  std::copy(knots, knots + 7, rec->knots);
  for (int i = 0; i < 12; ++i) rec->poles[i] = i;
  KorCgCurve* curve = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(rec, curve, nullptr).ok());
  Owned<KorCgCurve> owned(curve);
  const auto* spline = dynamic_cast<const KorCgSplineCurve*>(curve);
  ASSERT_NE(spline, nullptr);
  const KorSbQrtBSpline& b = spline->basis();
  EXPECT_EQ(b.degree(), 2);
  ASSERT_EQ(b.n_bp(), 3u);
  // Runs of equal knots collapse into one break point, so 0, 0, 0 becomes value 0 with
  // multiplicity 3.
  EXPECT_EQ(b.bp_mult(0), 3);
  EXPECT_EQ(b.bp_mult(1), 1);
  EXPECT_EQ(b.bp_mult(2), 3);
  EXPECT_EQ(b.n_coeff(), 4u);
  // The curve interpolates its end poles (clamped).
  EXPECT_EQ(curve->start_position(), Kor3dPoint(0, 1, 2));
  EXPECT_LT(curve->end_position().distance(Kor3dPoint(9, 10, 11)), 1e-14);
  memory.Free(rec);
}

TEST_F(MapFixture, SurfaceIndexPicksAnEntryOfTheTable) {
  KorXBspCurve* rec = nullptr;
  ASSERT_EQ(Access::alloc_curve(&memory, 2, 2, 0, &rec), 1);
  const double knots[] = {0, 0, 1, 1};
  const double poles[] = {0.1, 0.2, 0, 0.8, 0.9, 0};
  std::copy(knots, knots + 4, rec->knots);
  std::copy(poles, poles + 6, rec->poles);
  // The index counts from 1, so 2 means the second surface mapped. While just one is in the table
  // the index points past its end, and the mapping still succeeds.
  rec->surface_index = 2;
  Owned<KorCgSplineSurface> first(map_spline_surface(false));
  Owned<KorCgSplineSurface> second(map_spline_surface(false, 1.0));
  KorXBspSurface* srec = nullptr;
  // Called for its side effect as well: mapping the surface makes it entry 1 of the table.
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, first.get(), &srec, false).ok());
  {
    KorCgCurve* curve = nullptr;
    ASSERT_TRUE(KorIgrMap::map_entity(rec, curve, nullptr).ok());
    Owned<KorCgCurve> owned(curve);
    EXPECT_NE(dynamic_cast<KorCgSplineCurve*>(curve), nullptr);  // one surface: a space curve
  }
  KorXBspSurface* srec2 = nullptr;
  // Fills entry 2, so the very same curve record now resolves to a surface.
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, second.get(), &srec2, false).ok());
  {
    KorCgCurve* curve = nullptr;
    ASSERT_TRUE(KorIgrMap::map_entity(rec, curve, nullptr).ok());
    Owned<KorCgCurve> owned(curve);
    const auto* on = dynamic_cast<const KorBrSplSurfaceCurve*>(curve);
    ASSERT_NE(on, nullptr);
    EXPECT_EQ(on->surface_ref(), second.get());
    // The returned spline is the caller's to delete. Its dimension is 2 because only u and v are
    // taken from each pole; the third coordinate of the record is dropped.
    Owned<KorSbQrt1Spline> uv(on->get_spl1_map());
    EXPECT_EQ(uv->dim(), 2);
    // The curve runs on the surface: its point at t is S(u(t), v(t)).
    EXPECT_LT(curve->position(0.3).distance(second->position(KorUVPar(0.1 + 0.3 * 0.7, 0.2 + 0.3 * 0.7))), 1e-14);
  }
  // A rational record on a surface gives (w*u, w*v, w).
  KorXBspCurve* rat = nullptr;
  ASSERT_EQ(Access::alloc_curve(&memory, 2, 2, 1, &rat), 1);
  std::copy(knots, knots + 4, rat->knots);
  std::copy(poles, poles + 6, rat->poles);
  rat->weights[0] = 1.0;
  rat->weights[1] = 2.0;
  KorCgCurve* curve = nullptr;
  // Here the surface is passed directly, so no index is set in the record.
  ASSERT_TRUE(KorIgrMap::map_entity(rat, curve, first.get()).ok());
  Owned<KorCgCurve> owned(curve);
  Owned<KorSbQrt1Spline> uv(dynamic_cast<const KorBrSurfaceCurve*>(curve)->get_spl1_map());
  EXPECT_EQ(uv->dim(), 3);
  // The record's poles already contain the weight, so 0.8 is taken over as it stands and not
  // multiplied by 2. The parameter point at that end is (0.8 / 2, 0.9 / 2) = (0.4, 0.45).
  EXPECT_EQ(uv->coeff(1, 0), 0.8);
  EXPECT_EQ(uv->coeff(1, 2), 2.0);
  for (void* r :
       {static_cast<void*>(rec), static_cast<void*>(rat), static_cast<void*>(srec), static_cast<void*>(srec2)})
    memory.Free(r);
}

TEST_F(MapFixture, KernelLinesGiveTwoPoleRecords) {
  struct Case {
    // The second case has a zero direction, so both ends fall on one point and the record must be
    // marked closed.
    KorCgLine line;
    short closed;
  } cases[] = {
      {KorCgLine(Kor3dPoint(1, 2, 3), Kor3dVector(4, 0, -1), KorInterval(-2.0, 5.0)), 0},
      {KorCgLine(Kor3dPoint(1, 2, 3), Kor3dVector(0, 0, 0)), 1},
  };
  for (const Case& k : cases) {
    KorXBspCurve* rec = nullptr;
    ASSERT_TRUE(KorIgrMap::map_entity(&memory, &k.line, &rec, false).ok());
    // The knots are 0 and 1 even for the line with range -2 to 5 and with normalising off. The
    // range survives only in the poles, which are the line's two end points.
    EXPECT_EQ(knots_of(rec), (std::vector<double>{0, 0, 1, 1}));
    EXPECT_EQ(rec->order, 2);
    EXPECT_EQ(rec->planar, 1);
    EXPECT_EQ(rec->phy_closed, k.closed);
    EXPECT_EQ(Kor3dPoint(rec->poles[0], rec->poles[1], rec->poles[2]), k.line.start_position());
    EXPECT_EQ(Kor3dPoint(rec->poles[3], rec->poles[4], rec->poles[5]), k.line.end_position());
    memory.Free(rec);
  }
}

TEST_F(MapFixture, SplineKnotsAsWrittenOrNormalised) {
  Owned<KorCgSplineCurve> c(space_curve(cubic_on_2_6(), false));
  KorXBspCurve* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, c.get(), &rec, false).ok());
  EXPECT_EQ(knots_of(rec), (std::vector<double>{2, 2, 2, 2, 3, 6, 6, 6, 6}));
  EXPECT_EQ(rec->planar, 0);
  EXPECT_EQ(rec->periodic, 0);
  EXPECT_EQ(rec->non_uniform, 1);
  // The next call stores a new record in the same pointer, so this one has to be freed first.
  memory.Free(rec);
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, c.get(), &rec, true).ok());
  // Each knot k becomes (k - 2) / (6 - 2), which takes the inner knot 3 to 0.25.
  EXPECT_EQ(knots_of(rec), (std::vector<double>{0, 0, 0, 0, 0.25, 1, 1, 1, 1}));
  memory.Free(rec);
  // A two-pole space curve is planar.
  Owned<KorCgSplineCurve> two(space_curve(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), false));
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, two.get(), &rec, false).ok());
  EXPECT_EQ(rec->planar, 1);
  memory.Free(rec);
}

TEST_F(MapFixture, RationalCurvesKeepTheirHomogeneousValues) {
  Owned<KorCgSplineCurve> c(space_curve(cubic_on_2_6(), true));
  KorXBspCurve* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, c.get(), &rec, false).ok());
  ASSERT_EQ(rec->rational, 1);
  // The kernel keeps four values per coefficient with the weight last, while the record splits
  // them into poles with three values and a separate weights array.
  const double* h = c->spl1_map().coeff_data();
  for (int i = 0; i < rec->num_poles; ++i) {
    for (int k = 0; k < 3; ++k) EXPECT_EQ(rec->poles[3 * i + k], h[4 * i + k]);
    EXPECT_EQ(rec->weights[i], h[4 * i + 3]);
  }
  KorCgCurve* back = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(rec, back, nullptr).ok());
  Owned<KorCgCurve> owned(back);
  const auto* spline = dynamic_cast<const KorCgSplineCurve*>(back);
  ASSERT_NE(spline, nullptr);
  EXPECT_TRUE(spline->is_rational());
  // Exact equality is possible because the values are carried over without multiplying or dividing
  // by the weights on either way.
  EXPECT_EQ(spline->spl1_map().coeffs(), c->spl1_map().coeffs());
  EXPECT_TRUE(spline->basis() == c->basis());
  memory.Free(rec);
}

TEST_F(MapFixture, PeriodicSplinesAreWrittenClampedWithTheSameShape) {
  const KorSbQrtBSpline periodic(3, {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}, {1, 1, 1, 1, 1, 1});
  ASSERT_TRUE(periodic.is_periodic());
  Owned<KorCgSplineCurve> c(space_curve(periodic, true));
  ASSERT_TRUE(c->is_valid());
  KorXBspCurve* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, c.get(), &rec, false).ok());
  EXPECT_EQ(rec->periodic, 0);
  // Four more knots than poles is the count for a clamped cubic, order 4.
  EXPECT_EQ(rec->num_knots, rec->num_poles + 4);
  KorCgCurve* back = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(rec, back, nullptr).ok());
  Owned<KorCgCurve> owned(back);
  // The clamped form has poles and knots of its own, so points are compared instead of
  // coefficients, with a tolerance for the rounding of the conversion.
  EXPECT_LT(max_distance(*c, *back), 1e-12);
  memory.Free(rec);
}

TEST_F(MapFixture, RefusedCurvesAndArguments) {
  KorAssertionRecorder recorder;
  KorCgEllipse ellipse(0.0, 1.0, Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  // A non-null dummy value, compared but never followed. It lets the test see that a refused
  // mapping resets the output to null.
  KorXBspCurve* rec = reinterpret_cast<KorXBspCurve*>(&memory);
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, &ellipse, &rec, false).failed());
  EXPECT_EQ(rec, nullptr);
  EXPECT_TRUE(KorIgrMap::map_entity(nullptr, &ellipse, &rec, false).failed());
  KorCgBezierCurve empty_bezier;
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, &empty_bezier, &rec, false).failed());
  KorCgCurve* out = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(static_cast<const KorXBspCurve*>(nullptr), out, nullptr).failed());
  KorCgLine line;
  // Mapping a record to a kernel curve requires an output pointer that is null on entry; otherwise
  // the call is refused and the pointer keeps its value. The record itself is filled in properly,
  // so the output is the one reason left for the refusal.
  KorCgCurve* set = &line;
  KorXBspCurve* good = nullptr;
  ASSERT_EQ(Access::alloc_curve(&memory, 2, 2, 0, &good), 1);
  const double knots[] = {0, 0, 1, 1};
  std::copy(knots, knots + 4, good->knots);
  std::fill(good->poles, good->poles + 6, 0.5);
  EXPECT_TRUE(KorIgrMap::map_entity(good, set, nullptr).failed());
  EXPECT_EQ(set, &line);
  memory.Free(good);
  for (const KorAssertionRecord& r : recorder.records()) EXPECT_EQ(r.stem, "utl_xigrmap_map");
  EXPECT_GE(recorder.count(), 4u);
}

TEST_F(MapFixture, BezierCurvesAndSurfaces) {
  // The first and last poles coincide, hence phy_closed below. Four poles mean degree 3 and order
  // 4.
  KorArray<Kor3dPoint> pts{{0, 0, 0}, {1, 2, 0}, {3, 1, 1}, {0, 0, 0}};
  KorArray<double> w{1.0, 0.5, 2.0, 1.0};
  const KorCgBezierCurve bez(pts, &w);
  KorXBspCurve* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, &bez, &rec, true).ok());
  EXPECT_EQ(rec->order, 4);
  EXPECT_EQ(knots_of(rec), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(rec->phy_closed, 1);
  EXPECT_EQ(rec->weights[2], 2.0);
  KorCgCurve* back = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(rec, back, nullptr).ok());
  Owned<KorCgCurve> owned(back);
  EXPECT_LT(max_distance(bez, *back), 1e-15);
  memory.Free(rec);

  KorArray<Kor3dPoint> net;
  // u runs fastest again: 2 poles in u and 3 in v match the degrees 1 and 2, and give the orders 2
  // and 3.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 2; ++i) net.append(Kor3dPoint(i, j, i * j));
  const KorCgBezierSurface patch(1, 2, net, nullptr, true);
  KorXBspSurface* srec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, &patch, &srec, false).ok());
  EXPECT_EQ(srec->u_order, 2);
  EXPECT_EQ(srec->v_order, 3);
  EXPECT_EQ(std::vector<double>(srec->v_knots, srec->v_knots + 6), (std::vector<double>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(KorIgrMap::korcg_surface(srec), &patch);
  // Removes the entry while the record still exists, so that the table does not go on holding the
  // address of freed memory.
  KorIgrMap::forget_record(srec);
  memory.Free(srec);
  KorCgBezierSurface none;
  KorAssertionRecorder quiet;
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, &none, &srec, false).failed());
}

TEST_F(MapFixture, SurfaceRecordsAndPlanarity) {
  // All poles lie at z = 5 while the weights vary between 1, 1.125 and 1.25. The record must be
  // planar in spite of the unequal weights.
  Owned<KorCgSplineSurface> flat(map_spline_surface(true, 5.0, true));
  KorXBspSurface* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, flat.get(), &rec, false).ok());
  EXPECT_EQ(rec->planar, 1);
  EXPECT_EQ(rec->u_num_poles, 4);
  EXPECT_EQ(rec->v_num_poles, 5);
  EXPECT_EQ(rec->num_boundaries, 0);
  EXPECT_EQ(rec->pos_orient, 1);
  EXPECT_EQ(KorIgrMap::igr_surface(flat.get()), rec);
  EXPECT_EQ(KorIgrMap::korcg_surface(rec), flat.get());
  EXPECT_EQ(KorIgrMap::n_surfaces(), 1u);
  Owned<KorCgSplineSurface> bumpy(map_spline_surface(true));
  KorXBspSurface* rec2 = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, bumpy.get(), &rec2, true).ok());
  EXPECT_EQ(rec2->planar, 0);
  // The v range 0 to 2 is normalised, so the double break point 0.5 becomes 0.25 and is written
  // twice.
  EXPECT_EQ(std::vector<double>(rec2->v_knots, rec2->v_knots + 8), (std::vector<double>{0, 0, 0, 0.25, 0.25, 1, 1, 1}));
  // A kernel surface that is neither spline nor Bezier is refused.
  KorAssertionRecorder recorder;
  KorCgPlane plane;
  KorXBspSurface* none = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, &plane, &none, false).failed());
  EXPECT_EQ(recorder.count(), 1u);
  // A spline surface without spline function is refused too.
  KorCgSplineSurface empty;
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, &empty, &none, false).failed());
  EXPECT_EQ(none, nullptr);
  memory.Free(rec);
  memory.Free(rec2);
}

TEST_F(MapFixture, PolylineRecords) {
  // Chord length: (0,0), (1,0), (3,0) give 0, 0, 1/3, 1, 1.
  const double collinear[] = {0, 0, 1, 0, 3, 0};
  KorXBspCurve* rec = nullptr;
  // The first number picks the parametrisation: 0 is chord length, 1 uniform, 2 the given
  // parameters. The coordinates per point and the number of points follow.
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, 0, 2, 3, collinear, nullptr, &rec).ok());
  EXPECT_EQ(knots_of(rec), (std::vector<double>{0, 0, 1.0 / 3.0, 1, 1}));
  EXPECT_EQ(rec->phy_closed, 0);
  EXPECT_EQ(rec->planar, 1);
  memory.Free(rec);
  // The same point three times: uniform.
  const double same[] = {1, 2, 3, 1, 2, 3, 1, 2, 3};
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, 0, 3, 3, same, nullptr, &rec).ok());
  // The total chord length is zero and cannot be divided by, so the inner knot falls back to the
  // uniform 1/2.
  EXPECT_EQ(knots_of(rec), (std::vector<double>{0, 0, 0.5, 1, 1}));
  EXPECT_EQ(rec->phy_closed, 1);
  memory.Free(rec);
  // Uniform and given parameters.
  const double four[] = {0, 0, 0, 5, 0, 0, 5, 1, 0, 0, 0, 0};
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, 1, 3, 4, four, nullptr, &rec).ok());
  EXPECT_EQ(knots_of(rec), (std::vector<double>{0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}));
  EXPECT_EQ(rec->phy_closed, 1);
  memory.Free(rec);
  const double params[] = {-1, 0.5, 2, 7};
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, 2, 3, 4, four, params, &rec).ok());
  // Given parameters are used as they are, without normalising. The first and last are doubled,
  // which gives the 4 + 2 = 6 knots of a polyline with 4 poles.
  EXPECT_EQ(knots_of(rec), (std::vector<double>{-1, -1, 0.5, 2, 7, 7}));
  memory.Free(rec);
  // Parameter-space points (t, u, v).
  const double tuv[] = {0.0, 0.1, 0.2, 0.5, 0.4, 0.2, 2.0, 0.1, 0.2};
  // In this overload each point carries its own parameter: t goes to the knots, and (u, v, 0)
  // becomes the pole. Closedness therefore compares (u, v) alone, and the different end parameters
  // 0 and 2 do not matter.
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, 3, tuv, &rec).ok());
  EXPECT_EQ(knots_of(rec), (std::vector<double>{0, 0, 0.5, 2, 2}));
  EXPECT_EQ(std::vector<double>(rec->poles, rec->poles + 9),
            (std::vector<double>{0.1, 0.2, 0, 0.4, 0.2, 0, 0.1, 0.2, 0}));
  EXPECT_EQ(rec->phy_closed, 1);
  memory.Free(rec);
  // Refusals.
  KorAssertionRecorder recorder;
  // The refusals in turn: kind 2 without parameters, a single point, 4 coordinates per point, kind
  // 1 in the (t, u, v) overload, and null points.
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, 2, 3, 4, four, nullptr, &rec).failed());
  EXPECT_TRUE(recorder.contains("utl_xigrmap_map", 107));
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, 0, 3, 1, four, nullptr, &rec).failed());
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, 0, 4, 2, four, nullptr, &rec).failed());
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, 1, tuv, &rec).failed());
  EXPECT_TRUE(KorIgrMap::map_entity(&memory, 3, nullptr, &rec).failed());
  // rec still held the address of the record freed above, so null here proves that a refused call
  // resets the output.
  EXPECT_EQ(rec, nullptr);
}

TEST_F(MapFixture, UvBox) {
  KorCgCurve* box = nullptr;
  ASSERT_TRUE(KorIgrMap::make_uvbox(KorUVPar(0, 0), KorUVPar(2, 1), box).ok());
  Owned<KorCgCurve> owned(box);
  const auto* spline = dynamic_cast<const KorCgSplineCurve*>(box);
  ASSERT_NE(spline, nullptr);
  KorArray<double> knots;
  spline->basis().get_knots(knots);
  // The sides 2, 1, 2, 1 add up to 6, so the corners come at 2/6, 3/6 and 5/6. Five poles of
  // degree 1, the last repeating the first, need 7 knots. A parameter step of 0.1 covers a length
  // of 0.6.
  const std::vector<double> expected{0, 0, 1.0 / 3.0, 0.5, 5.0 / 6.0, 1, 1};
  ASSERT_EQ(knots.size(), expected.size());
  for (std::size_t i = 0; i < knots.size(); ++i) EXPECT_NEAR(knots[i], expected[i], 1e-15) << i;
  // Counter-clockwise through the corners at the chord-length parameters.
  const struct {
    double t;
    Kor3dPoint p;
  } corners[] = {{0, {0, 0, 0}}, {1.0 / 3.0, {2, 0, 0}}, {0.5, {2, 1, 0}}, {5.0 / 6.0, {0, 1, 0}}, {1, {0, 0, 0}}};
  for (const auto& c : corners) EXPECT_LT(box->position(c.t).distance(c.p), 1e-14) << c.t;
  // The parametrisation is by chord length: equal parameter steps, equal arcs.
  EXPECT_LT(std::fabs(box->position(0.1).distance(box->position(0.0)) - 0.6), 1e-14);
  KorCgCurve* none = nullptr;
  // Equal corners give a box of zero length, which has no chord-length parameters.
  EXPECT_TRUE(KorIgrMap::make_uvbox(KorUVPar(1, 1), KorUVPar(1, 1), none).failed());
  EXPECT_EQ(none, nullptr);
}

TEST_F(MapFixture, SimpleRecordsBothWays) {
  const KorCgLine line(Kor3dPoint(1, 2, 3), Kor3dVector(0.5, -1, 2));
  KorXLine* lrec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, &line, &lrec).ok());
  KorCgLine* lback = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(lrec, lback).ok());
  Owned<KorCgLine> l(lback);
  EXPECT_EQ(l->root_point(), line.root_point());
  EXPECT_EQ(l->direction(), line.direction());
  memory.Free(lrec);

  const KorCgEllipse ellipse(0.25, 2.5, Kor3dPoint(1, 1, 1), Kor3dVector(0, 2, 0), Kor3dVector(0, 0, 0.5));
  KorXEllipse* erec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, &ellipse, &erec).ok());
  // The axes have lengths 2 and 0.5, so the ratio is 0.25. Their cross product is (1, 0, 0), and
  // normal x major axis x ratio gives back the minor axis (0, 0, 0.5).
  EXPECT_EQ(erec->ratio, 0.25);
  EXPECT_EQ(Kor3dVector(erec->normal[0], erec->normal[1], erec->normal[2]), Kor3dVector(1, 0, 0));
  EXPECT_EQ(erec->range[0], 0.25);
  EXPECT_EQ(erec->range[1], 2.5);
  KorCgEllipse* eback = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(erec, eback).ok());
  Owned<KorCgEllipse> e(eback);
  EXPECT_LT(max_distance(ellipse, *e), 1e-15);
  memory.Free(erec);

  const KorInterval ur(-1.0, 2.0), vr(0.5, 0.75);
  // The second axis is not of unit length, so the exact comparison of positions below also shows
  // that axis lengths survive the round trip.
  const KorCgPlane plane(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 1), &ur, &vr);
  KorXPlane* prec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, &plane, &prec).ok());
  EXPECT_EQ(prec->u_range[0], -1.0);
  EXPECT_EQ(prec->v_range[1], 0.75);
  KorCgPlane* pback = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(prec, pback).ok());
  Owned<KorCgPlane> p(pback);
  EXPECT_EQ(p->position(KorUVPar(0.3, 0.6)), plane.position(KorUVPar(0.3, 0.6)));
  EXPECT_EQ(p->range_u().end(), 2.0);
  memory.Free(prec);

  KorAssertionRecorder recorder;
  KorCgLine* set = l.get();
  EXPECT_TRUE(KorIgrMap::map_entity(static_cast<const KorXLine*>(nullptr), set).failed());
  KorXLine filled{{0, 0, 0}, {1, 0, 0}, {0, 0}, 0};
  // A valid record is still refused when the output already points to a line, and that pointer is
  // left alone.
  EXPECT_TRUE(KorIgrMap::map_entity(&filled, set).failed());
  EXPECT_EQ(set, l.get());
  // Another dummy pointer that is only compared. Without memory this overload returns before it
  // writes to the output.
  KorXPlane* untouched = reinterpret_cast<KorXPlane*>(&recorder);
  EXPECT_TRUE(KorIgrMap::map_entity(nullptr, &plane, &untouched).failed());
  EXPECT_EQ(untouched, reinterpret_cast<KorXPlane*>(&recorder));
  EXPECT_EQ(recorder.count(), 3u);
}

TEST_F(MapFixture, ClearEmptiesTheTables) {
  Owned<KorCgSplineSurface> s(map_spline_surface(false));
  KorXBspSurface* rec = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, s.get(), &rec, false).ok());
  // Empties both lookup directions but deletes neither the surface nor the record, which the test
  // still has to release.
  KorIgrMap::clear();
  EXPECT_EQ(KorIgrMap::korcg_surface(rec), nullptr);
  EXPECT_EQ(KorIgrMap::igr_surface(s.get()), nullptr);
  EXPECT_EQ(KorIgrMap::n_surfaces(), 0u);
  KorXBspCurve* c = nullptr;
  ASSERT_EQ(Access::alloc_curve(&memory, 2, 2, 0, &c), 1);
  const double knots[] = {0, 0, 1, 1};
  std::copy(knots, knots + 4, c->knots);
  std::fill(c->poles, c->poles + 6, 0.25);
  // Index 1 was valid before the clear. With an empty table it is out of range, and the result is
  // a plain space curve.
  c->surface_index = 1;
  KorCgCurve* curve = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(c, curve, nullptr).ok());
  Owned<KorCgCurve> owned(curve);
  EXPECT_NE(dynamic_cast<KorCgSplineCurve*>(curve), nullptr);
  memory.Free(c);
  memory.Free(rec);
}

TEST_F(MapFixture, DestroyedSurfacesAreForgottenWithoutMovingIndices) {
  // Held as a raw pointer because the test deletes it halfway through, while b lives to the end.
  auto* a = map_spline_surface(false);
  Owned<KorCgSplineSurface> b(map_spline_surface(false, 2.0));
  KorXBspSurface* ra = nullptr;
  KorXBspSurface* rb = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, a, &ra, false).ok());
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, b.get(), &rb, false).ok());
  ASSERT_EQ(KorIgrMap::n_surfaces(), 2u);
  // Destroying the surface blanks its table entry but keeps the slot. Records store positions, so
  // closing the gap would make index 2 miss b and index 1 find it by mistake.
  delete a;
  EXPECT_EQ(KorIgrMap::n_surfaces(), 2u);
  EXPECT_EQ(KorIgrMap::surface_at(0), nullptr);
  EXPECT_EQ(KorIgrMap::surface_at(1), b.get());
  EXPECT_EQ(KorIgrMap::korcg_surface(ra), nullptr);
  EXPECT_EQ(KorIgrMap::korcg_surface(rb), b.get());
  // A curve record on the destroyed surface's index becomes a space curve;
  // one on the second index still finds its surface.
  KorXBspCurve* c = nullptr;
  ASSERT_EQ(Access::alloc_curve(&memory, 2, 2, 0, &c), 1);
  const double knots[] = {0, 0, 1, 1};
  std::copy(knots, knots + 4, c->knots);
  std::fill(c->poles, c->poles + 6, 0.25);
  for (short index : {1, 2}) {
    // The index counts from 1 and surface_at from 0: index 1 reaches the blank slot 0, index 2
    // reaches b in slot 1.
    c->surface_index = index;
    KorCgCurve* curve = nullptr;
    ASSERT_TRUE(KorIgrMap::map_entity(c, curve, nullptr).ok());
    Owned<KorCgCurve> owned(curve);
    const auto* on = dynamic_cast<const KorBrSurfaceCurve*>(curve);
    if (index == 1) {
      EXPECT_EQ(on, nullptr);
    } else {
      ASSERT_NE(on, nullptr);
      EXPECT_EQ(on->surface_ref(), b.get());
    }
  }
  memory.Free(c);
  // The record outlives its surface: destroying the surface drops the table entry, but the
  // record's memory still has to be freed here.
  memory.Free(ra);
  memory.Free(rb);
}
