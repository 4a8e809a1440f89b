// Kernel curves and surfaces through the exchange text: write, clear, read,
// and compare poles, knots and weights exactly; the surface registry; curves
// on surfaces; point sets; and the number text under a foreign locale.
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorIgrMap.h"

using namespace xtest;

namespace {

// Non-uniform cubic with an inner double knot (C1 there) on [-1, 4].
const KorSbQrtBSpline& cubic() {
  // The multiplicities add up to 11 knots, so degree 3 gives 11 - 4 = 7 coefficients. The basis is
  // built on the first call and shared by reference from then on.
  static const KorSbQrtBSpline b(3, {-1.0, 0.3, 1.7, 4.0}, {4, 2, 1, 4});
  return b;
}

// The caller owns the new curve. Cosines, thirds and square roots mostly have no short decimal
// form, so a writer with too few digits would show up in the bitwise comparison. The weights fall
// from 1.0 at i = 0 to 0.4 at i = 6, well above the 0.001 below which the reader refuses a weight.
KorCgSplineCurve* space_spline(bool rational) {
  KorArray<Kor3dPoint> pts;
  KorArray<double> w;
  for (std::size_t i = 0; i < cubic().n_coeff(); ++i) {
    pts.append(Kor3dPoint(std::cos(0.9 * i) * 3.1, 0.37 * i - 1.0 / 3.0, std::sqrt(2.0 + i)));
    w.append(0.3 + 0.7 / (1.0 + i));
  }
  return new KorCgSplineCurve(cubic(), pts, rational ? &w : nullptr);
}

// The directions differ in degree (3 and 2) and in coefficient count (9 - 4 = 5 and 9 - 3 = 6), so
// mixing up u and v on the way through the file cannot go unnoticed. lift moves the whole surface
// in z and gives distinct surfaces for the registry tests. The caller owns the result.
KorCgSplineSurface* spline_surface(bool rational, double lift = 0.0) {
  const KorSbQrtBSpline bu(3, {0.0, 0.4, 1.0}, {4, 1, 4});
  const KorSbQrtBSpline bv(2, {-2.0, 0.1, 0.2, 3.0}, {3, 2, 1, 3});
  KorArray<Kor3dPoint> pts;
  KorArray<double> w;
  // The u index runs fastest: 5 points for j = 0, then 5 for j = 1, up to 30. The weights are
  // appended in the same order and lie between 1.0 and 1.4.
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (std::size_t i = 0; i < bu.n_coeff(); ++i) {
      pts.append(Kor3dPoint(i / 3.0, j * 0.7, lift + std::sin(1.0 + i * j) / 7.0));
      w.append(1.0 + 0.1 * ((i * 7 + j) % 5));
    }
  return new KorCgSplineSurface(bu, bv, pts, rational ? &w : nullptr, true);
}

// Exact equality of two spline functions: basis (degree, break points,
// multiplicities) and every coefficient bit.
void expect_same_spline(const KorSbQrt1Spline& a, const KorSbQrt1Spline& b) {
  // A failed ASSERT leaves only this helper and not the calling test. The size check has to come
  // before memcmp, which would otherwise read past the shorter array. Comparing bytes is stricter
  // than == on doubles: 0.0 and -0.0 count as different.
  ASSERT_EQ(a.dim(), b.dim());
  EXPECT_TRUE(a.b_spline() == b.b_spline());
  ASSERT_EQ(a.coeffs().size(), b.coeffs().size());
  EXPECT_EQ(std::memcmp(a.coeffs().data(), b.coeffs().data(), a.coeffs().size() * sizeof(double)), 0);
}

// The same for surfaces, with the bases compared separately for u and v, since equal coefficients
// over swapped or altered knots would be a different surface.
void expect_same_spline(const KorSbQrt2Spline& a, const KorSbQrt2Spline& b) {
  ASSERT_EQ(a.dim(), b.dim());
  EXPECT_TRUE(a.qrt_bspline_u() == b.qrt_bspline_u());
  EXPECT_TRUE(a.qrt_bspline_v() == b.qrt_bspline_v());
  ASSERT_EQ(a.coeffs().size(), b.coeffs().size());
  EXPECT_EQ(std::memcmp(a.coeffs().data(), b.coeffs().data(), a.coeffs().size() * sizeof(double)), 0);
}

// The surface registry is state of the whole process. Without clearing it on both sides of a test,
// surfaces written or read earlier would shift the indices that the tests below expect to start at
// 1.
struct GeometryIo : ::testing::Test {
  void SetUp() override { KorXUtilities::clear(); }
  void TearDown() override { KorXUtilities::clear(); }
};

// A failed read is reported but does not stop the test, and null may come back. Callers therefore
// check the dynamic_cast result, which is null for a null pointer too, before they use it. The
// caller owns the curve.
KorCgCurve* read_curve(TempFile& f) {
  KorCgCurve* c = nullptr;
  const KorResult r = KorXUtilities::read_KorCgCurve(f.get(), c);
  EXPECT_TRUE(r.ok()) << r.message().c_str();
  return c;
}

}  // namespace

TEST_F(GeometryIo, SplineCurvesRoundTripExactly) {
  for (bool rational : {false, true}) {
    Owned<KorCgSplineCurve> c(space_spline(rational));
    TempFile f;
    ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), c.get()).ok());
    // Forgets everything the writer left behind, so the read depends on the file alone, as in a
    // new process.
    KorXUtilities::clear();
    f.rewind();
    Owned<KorCgCurve> back(read_curve(f));
    const auto* spline = dynamic_cast<const KorCgSplineCurve*>(back.get());
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->is_rational(), rational);
    expect_same_spline(spline->spl1_map(), c->spl1_map());
  }
}

// Both records go into one file and are read back in the order written, so the line reader must
// leave the stream where the ellipse can still be found.
TEST_F(GeometryIo, LinesAndEllipsesRoundTripExactly) {
  const KorCgLine line(Kor3dPoint(0.1, -7.25, 1e-9), Kor3dVector(1.0 / 3.0, 2.0, -0.5));
  const KorCgEllipse ellipse(-0.5, 2.75, Kor3dPoint(1, 2, 3), Kor3dVector(0.2, 1.1, 0), Kor3dVector(0, 0, 0.3));
  TempFile f;
  ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), &line).ok());
  ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), &ellipse).ok());
  f.rewind();
  KorCgLine* l = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorCgLine(f.get(), l).ok());
  Owned<KorCgLine> lo(l);
  EXPECT_EQ(l->root_point(), line.root_point());
  EXPECT_EQ(l->direction(), line.direction());
  KorCgEllipse* e = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorCgEllipse(f.get(), e).ok());
  // Ownership is taken right after the read, so an ASSERT failing further down does not leak the
  // object.
  Owned<KorCgEllipse> eo(e);
  EXPECT_EQ(e->center(), ellipse.center());
  EXPECT_EQ(e->axis_1(), ellipse.axis_1());
  EXPECT_EQ(e->axis_2(), ellipse.axis_2());
  EXPECT_EQ(e->start_param(), -0.5);
  EXPECT_EQ(e->end_param(), 2.75);
  // The line was built without a range, and [0, 1] is what it has to come back with.
  EXPECT_EQ(l->start_param(), 0.0);
  EXPECT_EQ(l->end_param(), 1.0);
  // A line over another range keeps it, and with it its points.
  const KorCgLine longer(Kor3dPoint(0.1, -7.25, 1e-9), Kor3dVector(1.0 / 3.0, 2.0, -0.5), KorInterval(-1.0, 2.0));
  TempFile g;
  ASSERT_TRUE(KorXUtilities::write_KorCgCurve(g.get(), &longer).ok());
  g.rewind();
  KorCgLine* back = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorCgLine(g.get(), back).ok());
  Owned<KorCgLine> bo(back);
  EXPECT_EQ(back->start_param(), -1.0);
  EXPECT_EQ(back->end_param(), 2.0);
  EXPECT_EQ(back->start_position(), longer.start_position());
  EXPECT_EQ(back->end_position(), longer.end_position());
  // A non-null output is refused by the mapping and left as it was.
  f.rewind();
  // lo still owns this line; set only borrows it. The file has been rewound to a good line record,
  // so the refusal comes from the output being set and not from the text.
  KorCgLine* set = lo.get();
  KorAssertionRecorder recorder;
  EXPECT_TRUE(KorXUtilities::read_KorCgLine(f.get(), set).failed());
  EXPECT_EQ(set, lo.get());
}

// Goes through the record by hand: kernel plane to record, record to text, text to record, record
// to plane. The entry points that write surfaces have no record for a plane, as
// RefusedCurvesWriteNothing shows.
TEST_F(GeometryIo, PlanesRoundTripAtRecordLevel) {
  const KorInterval ur(-1.5, 2.0 / 3.0), vr(0.0, 9.5);
  const KorCgPlane plane(Kor3dPoint(1, 1, 1), Kor3dVector(0.6, 0.8, 0), Kor3dVector(-0.8, 0.6, 1e-3), &ur, &vr);
  KorMalloc memory;
  KorXPlane* rec = nullptr;
  // With a pool as its first argument the mapping fills a new record from the kernel object; the
  // form with two arguments below goes from record to kernel object. The test frees both records,
  // and the plane is used after its record is gone.
  ASSERT_TRUE(KorIgrMap::map_entity(&memory, &plane, &rec).ok());
  TempFile f;
  ASSERT_TRUE(Access::write(f.get(), rec).ok());
  memory.Free(rec);
  f.rewind();
  KorXPlane* back = nullptr;
  ASSERT_TRUE(Access::read(f.get(), &memory, &back).ok());
  KorCgPlane* p = nullptr;
  ASSERT_TRUE(KorIgrMap::map_entity(back, p).ok());
  memory.Free(back);
  Owned<KorCgPlane> owned(p);
  EXPECT_EQ(p->basepoint(), plane.basepoint());
  EXPECT_EQ(p->u_axis(), plane.u_axis());
  EXPECT_EQ(p->v_axis(), plane.v_axis());
  EXPECT_EQ(p->range_u().start(), ur.start());
  EXPECT_EQ(p->range_u().end(), ur.end());
  EXPECT_EQ(p->range_v().end(), vr.end());
}

// The exchange text knows only spline records for these shapes, so the class changes from Bezier
// to spline while the basis and coefficients must stay equal to the bit.
TEST_F(GeometryIo, BezierCurvesAndSurfacesComeBackAsSplinesOfTheSameShape) {
  KorArray<Kor3dPoint> pts{{0, 0, 0}, {1, 3, 0.5}, {2.5, -1, 1}, {4, 0.25, 0}};
  KorArray<double> w{1.0, 0.25, 3.0, 1.0};
  const KorCgBezierCurve bez(pts, &w);
  KorArray<Kor3dPoint> net;
  // Degrees 2 and 3 need 3 * 4 = 12 points, again with the u index running fastest.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) net.append(Kor3dPoint(i, j, std::cos(i + 2.0 * j)));
  const KorCgBezierSurface patch(2, 3, net, nullptr, true);
  TempFile f;
  ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), &bez).ok());
  ASSERT_TRUE(KorXUtilities::write_KorCgSurface(f.get(), &patch).ok());
  KorXUtilities::clear();
  f.rewind();
  Owned<KorCgCurve> c(read_curve(f));
  const auto* sc = dynamic_cast<const KorCgSplineCurve*>(c.get());
  ASSERT_NE(sc, nullptr);
  expect_same_spline(sc->spl1_map(), bez.spl1_map());
  KorCgSurface* s = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorCgSurface(f.get(), s).ok());
  Owned<KorCgSurface> so(s);
  const auto* ss = dynamic_cast<const KorCgSplineSurface*>(s);
  ASSERT_NE(ss, nullptr);
  expect_same_spline(ss->spl2_map(), patch.spl2_map());
}

TEST_F(GeometryIo, SplineSurfacesRoundTripExactly) {
  for (bool rational : {false, true}) {
    Owned<KorCgSplineSurface> s(spline_surface(rational));
    TempFile f;
    ASSERT_TRUE(KorXUtilities::write_KorCgSurface(f.get(), s.get()).ok());
    KorXUtilities::clear();
    f.rewind();
    KorCgSurface* back = nullptr;
    ASSERT_TRUE(KorXUtilities::read_KorCgSurface(f.get(), back).ok());
    // Owned before the ASSERT below, which would otherwise return without deleting the surface.
    Owned<KorCgSurface> owned(back);
    const auto* ss = dynamic_cast<const KorCgSplineSurface*>(back);
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(ss->is_rational(), rational);
    expect_same_spline(ss->spl2_map(), s->spl2_map());
  }
}

// A curve on a surface stores only the surface's index, so the writer has to put the surface into
// the file first, and just once for the two curves. The reader must build up the same numbering to
// find the surface again.
TEST_F(GeometryIo, SurfaceCurveWritesItsSurfaceFirstAndReadsBackOntoIt) {
  for (bool rational : {false, true}) {
    KorXUtilities::clear();
    Owned<KorCgSplineSurface> s(spline_surface(true));
    // Multiplicities 3 + 2 + 3 = 8 at degree 2 give 5 coefficients, matching the five uv points
    // and five weights. The uv points lie inside the surface's domain, [0, 1] by [-2, 3], and with
    // positive weights the curve stays inside it too.
    const KorSbQrtBSpline basis(2, {0.0, 0.6, 1.0}, {3, 2, 3});
    KorArray<KorUVPar> uv{KorUVPar(0.05, -1.5), KorUVPar(0.3, 0.0), KorUVPar(0.9, 0.15), KorUVPar(0.5, 2.0),
                          KorUVPar(0.95, 2.9)};
    KorArray<double> w{1.0, 2.0, 0.5, 1.5, 1.0};
    Owned<KorBrSplSurfaceCurve> c(new KorBrSplSurfaceCurve(s.get(), basis, uv, rational ? &w : nullptr));
    ASSERT_TRUE(c->is_valid());
    TempFile f;
    ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), c.get()).ok());
    // A second curve on the same surface writes only its own record.
    ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), c.get()).ok());
    const std::string text = f.text();
    // Together these say that the text begins with a surface record and that no second one
    // follows.
    EXPECT_EQ(text.rfind("bspsurf{\n", 0), 0u);
    EXPECT_EQ(text.find("bspsurf{", 1), std::string::npos);
    const std::vector<std::string> lines = lines_of(text);
    int curves = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == "}bspcurv\n") {
        ++curves;
        EXPECT_EQ(lines[i - 1], "surface_index 1\n");
      }
    EXPECT_EQ(curves, 2);
    EXPECT_EQ(Access::surface_index(s.get()), 1u);

    // After this the registry is empty, so the surface has to be read before the curves: reading
    // it gives it index 1 again. Otherwise the index would lead nowhere and a space curve would
    // come back, as CurveIndexWithoutSurfaceGivesASpaceCurve shows. There is no rewind here; the
    // read starts where f.text() left the stream.
    KorXUtilities::clear();
    KorCgSurface* surface = nullptr;
    ASSERT_TRUE(KorXUtilities::read_KorCgSurface(f.get(), surface).ok());
    Owned<KorCgSurface> so(surface);
    for (int i = 0; i < 2; ++i) {
      Owned<KorCgCurve> back(read_curve(f));
      const auto* on = dynamic_cast<const KorBrSplSurfaceCurve*>(back.get());
      ASSERT_NE(on, nullptr);
      // The curve must refer to the surface just read and not to s, which is still alive and has
      // the same shape.
      EXPECT_EQ(on->surface_ref(), surface);
      // get_spl1_map() hands out an object that the caller must delete, unlike spl1_map() in the
      // space curve tests.
      Owned<KorSbQrt1Spline> a(on->get_spl1_map());
      Owned<KorSbQrt1Spline> b(c->get_spl1_map());
      expect_same_spline(*a, *b);
      // And the curve lies on the surface read: S(uv(t)) at the curve's point.
      EXPECT_LT(back->position(0.7).distance(surface->position(on->uv(0.7))), 1e-15);
      EXPECT_LT(back->position(0.7).distance(c->position(0.7)), 1e-14);
    }
  }
}

// The file holds three records: a plain curve, the surface, and a curve that refers to the surface
// by index. Both curves must end up on the surface passed in, whatever their record says.
TEST_F(GeometryIo, SurfaceCurveReaderMakesACurveOnTheGivenSurface) {
  Owned<KorCgSplineSurface> s(spline_surface(false));
  // A space curve whose x and y are parameters, and a surface curve record.
  const KorSbQrtBSpline basis(1, {0.0, 2.0}, {2, 2});
  KorArray<Kor3dPoint> pts{{0.1, 0.2, 0.0}, {0.8, 1.9, 0.0}};
  // The weight 4 at the second pole brings a missing division to light: the weighted coordinates
  // would be (3.2, 7.6) and not (0.8, 1.9).
  KorArray<double> w{1.0, 4.0};
  const KorCgSplineCurve uv_curve(basis, pts, &w);
  Owned<KorBrSplSurfaceCurve> on(new KorBrSplSurfaceCurve(s.get(), uv_curve));
  TempFile f;
  ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), &uv_curve).ok());
  ASSERT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), on.get()).ok());
  KorXUtilities::clear();
  f.rewind();
  KorCgSurface* surface = nullptr;
  KorBrSurfaceCurve* first = nullptr;
  KorCgSurface* given = s.get();
  ASSERT_TRUE(KorXUtilities::read_KorBrSurfaceCurve(f.get(), given, first).ok());
  Owned<KorBrSurfaceCurve> fo(first);
  // Reading the surface also registers it, so the next curve's index has a surface to lead to.
  // That curve must still be placed on the given one.
  ASSERT_TRUE(KorXUtilities::read_KorCgSurface(f.get(), surface).ok());
  Owned<KorCgSurface> so(surface);
  KorBrSurfaceCurve* second = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorBrSurfaceCurve(f.get(), given, second).ok());
  Owned<KorBrSurfaceCurve> sco(second);
  for (const KorBrSurfaceCurve* c : {first, second}) {
    EXPECT_EQ(c->surface_ref(), s.get());
    EXPECT_EQ(c->iso_kind(), KorBrSrfCrvNoIso);
    EXPECT_TRUE(c->is_rational());
    // The uv points are the curve's x and y: the rational pole (0.8, 1.9)
    // with weight 4 stays (0.8, 1.9).
    EXPECT_LT(c->control_point(1).distance(KorUVPar(0.8, 1.9)), 1e-15);
    EXPECT_LT(c->position(1.3).distance(on->position(1.3)), 1e-14);
  }
  // A stream without a curve record fails; the output stays null.
  TextStream in(golden("line.txt"));
  KorBrSurfaceCurve* none = nullptr;
  const KorResult r = KorXUtilities::read_KorBrSurfaceCurve(in.get(), given, none);
  EXPECT_EQ(r.message(), "--e: did not find: bspcurv{\n");
  EXPECT_EQ(none, nullptr);
  // No surface: reported, nothing read.
  KorAssertionRecorder recorder;
  KorCgSurface* null_surface = nullptr;
  TextStream again(golden("bspcurv_poly.txt"));
  // The text is a good curve, so the null surface is the only reason to fail.
  EXPECT_TRUE(KorXUtilities::read_KorBrSurfaceCurve(again.get(), null_surface, none).failed());
  EXPECT_TRUE(recorder.contains("utl_xutilities2", 803));
}

// Registering a second time keeps the first index: after a, b, a, c the surface c has 3 and not 4.
// Index 0 means not registered, and looking up 0 or a number past the end gives null.
TEST_F(GeometryIo, RegistryIndices) {
  Owned<KorCgSplineSurface> a(spline_surface(false)), b(spline_surface(false, 1)), c(spline_surface(false, 2));
  Access::register_surface(a.get());
  Access::register_surface(b.get());
  Access::register_surface(a.get());
  Access::register_surface(c.get());
  EXPECT_EQ(Access::surface_index(a.get()), 1u);
  EXPECT_EQ(Access::surface_index(b.get()), 2u);
  EXPECT_EQ(Access::surface_index(c.get()), 3u);
  EXPECT_EQ(Access::surface(2), b.get());
  EXPECT_EQ(Access::surface(0), nullptr);
  EXPECT_EQ(Access::surface(4), nullptr);
  KorAssertionRecorder recorder;
  Access::register_surface(nullptr);
  EXPECT_TRUE(recorder.contains("utl_xutilities", 701));
  KorXUtilities::clear();
  EXPECT_EQ(Access::surface_index(a.get()), 0u);
  // After clear() the numbering starts again at 1.
  Access::register_surface(c.get());
  EXPECT_EQ(Access::surface_index(c.get()), 1u);
}

TEST_F(GeometryIo, DestroyedSurfacesLeaveTheirIndexEmpty) {
  // Held by a raw pointer because the test deletes it halfway.
  auto* doomed = spline_surface(false);
  Owned<KorCgSplineSurface> kept(spline_surface(false, 1));
  TempFile f;
  ASSERT_TRUE(KorXUtilities::write_KorCgSurface(f.get(), doomed).ok());
  ASSERT_TRUE(KorXUtilities::write_KorCgSurface(f.get(), kept.get()).ok());
  delete doomed;
  EXPECT_EQ(Access::surface(1), nullptr);
  // The slot of the deleted surface stays empty and later ones do not move up. The index is the
  // surface's position in the file, so moving them would make later curves refer to the wrong
  // record.
  EXPECT_EQ(Access::surface(2), kept.get());
  EXPECT_EQ(KorIgrMap::surface_at(0), nullptr);
  // A new surface (perhaps at the freed address) gets a new index.
  Owned<KorCgSplineSurface> fresh(spline_surface(false, 2));
  ASSERT_TRUE(KorXUtilities::write_KorCgSurface(f.get(), fresh.get()).ok());
  // Reusing slot 1 would point a curve on this surface at the deleted surface's record, which is
  // still the first in the file.
  EXPECT_EQ(Access::surface_index(fresh.get()), 3u);
  EXPECT_EQ(Access::surface_index(kept.get()), 2u);
  // The records released by the writer are not kept in the mapping's tables.
  EXPECT_EQ(KorIgrMap::igr_surface(kept.get()), nullptr);
}

TEST_F(GeometryIo, CurveIndexWithoutSurfaceGivesASpaceCurve) {
  const std::string text = golden("bspcurv_poly.txt");
  // Replaces the last body line by an index while no surface is registered. The index leads to
  // nothing, and the read must fall back to a space curve and not fail.
  const std::string with_index = text.substr(0, text.find("num_boundaries 0\n")) + "surface_index 5\n}bspcurv\n";
  TextStream in(with_index);
  KorCgCurve* c = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorCgCurve(in.get(), c).ok());
  Owned<KorCgCurve> owned(c);
  EXPECT_NE(dynamic_cast<KorCgSplineCurve*>(c), nullptr);
}

// Refusals have to come before the first byte is written. A curve on a surface normally writes its
// surface first, so the empty file shows that not even the head of a record went out. The recorder
// tells the two reasons apart by number: 802 for the polygon, 801 for the curve whose surface
// cannot be written.
TEST_F(GeometryIo, RefusedCurvesWriteNothing) {
  KorAssertionRecorder recorder;
  const KorCgPolygon polygon(KorArray<Kor3dPoint>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  TempFile f;
  EXPECT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), &polygon).failed());
  EXPECT_TRUE(recorder.contains("utl_xutilities", 802));
  // A curve on a plane: the plane has no record, so the curve is not written
  // (it would read back as a space curve).
  Owned<KorCgPlane> plane(new KorCgPlane());
  // Declared after the plane and so destroyed before it; the curve refers to the plane.
  Owned<KorBrSplSurfaceCurve> on(KorBrSplSurfaceCurve::make_segment(plane.get(), KorUVPar(0, 0), KorUVPar(1, 1), 0, 1));
  EXPECT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), on.get()).failed());
  EXPECT_TRUE(recorder.contains("utl_xutilities", 801));
  EXPECT_EQ(f.text(), "");
  EXPECT_TRUE(KorXUtilities::write_KorCgCurve(nullptr, &polygon).failed());
  EXPECT_TRUE(KorXUtilities::write_KorCgSurface(f.get(), nullptr).failed());
  KorCgCurve* c = nullptr;
  EXPECT_TRUE(KorXUtilities::read_KorCgCurve(nullptr, c).failed());
}

// The set has three points and the curve runs over [0, 2], so one unit of parameter lies between
// neighbouring points. At t = 1.5 the curve is halfway along the second leg.
TEST_F(GeometryIo, PointSetsBecomeDegreeOneSplines) {
  TextStream in(golden("pset.txt"));
  KorCgCurve* c = nullptr;
  ASSERT_TRUE(KorXUtilities::read_KorCgCurve_as_pointset(in.get(), 1, c).ok());
  Owned<KorCgCurve> owned(c);
  EXPECT_EQ(c->degree(), 1);
  EXPECT_EQ(c->start_param(), 0.0);
  EXPECT_EQ(c->end_param(), 2.0);
  // Chord-length pieces of one half each: t = 1.5 is the inserted point.
  EXPECT_LT(c->position(1.5).distance(Kor3dPoint(2, 1, 0)), 1e-15);
  EXPECT_LT(c->position(0.25).distance(Kor3dPoint(0.5, 0, 0)), 1e-15);
}

// Writes a reference text first, then repeats write and read under a locale whose decimal
// separator is a comma. The locale belongs to the whole process, so results are only collected
// while it is in force and judged after it has been put back. An ASSERT in between would return
// early and leave the comma to the tests that follow.
TEST_F(GeometryIo, NumbersUseTheCSyntaxUnderAnyLocale) {
  Owned<KorCgSplineCurve> c(space_spline(true));
  TempFile reference;
  ASSERT_TRUE(KorXUtilities::write_KorCgCurve(reference.get(), c.get()).ok());
  const std::string expected = reference.text();

  // Copied into a string, since the next setlocale call may overwrite the storage behind the
  // returned pointer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
  if (!german) {
    // The decimal-comma locale generated into the build tree; the search path
    // is put back once the locale is loaded, as the other cases of this
    // process expect it.
    const char* path = std::getenv("LOCPATH");
    // Also copied: the pointer from getenv need not stay valid after setenv. The optional keeps an
    // unset variable apart from an empty one, because the two are restored differently.
    const std::optional<std::string> savedPath = path ? std::optional<std::string>(path) : std::nullopt;
    setenv("LOCPATH", BLIXUTL_LOCALE_DIR, 1);
    german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (savedPath)
      setenv("LOCPATH", savedPath->c_str(), 1);
    else
      unsetenv("LOCPATH");
  }
  // Leaving here without restoring is correct: a setlocale call that returns null has changed
  // nothing.
  if (!german) GTEST_SKIP() << "no locale with a decimal comma could be set up";
  char check[16];
  std::snprintf(check, sizeof(check), "%.1f", 1.5);
  EXPECT_STREQ(check, "1,5");  // the locale is really in force

  KorXUtilities::clear();
  TempFile f;
  const KorResult written = KorXUtilities::write_KorCgCurve(f.get(), c.get());
  KorXUtilities::clear();
  f.rewind();
  KorCgCurve* back = nullptr;
  const KorResult read = KorXUtilities::read_KorCgCurve(f.get(), back);
  Owned<KorCgCurve> owned(back);
  // The weight diagnostic prints its real in the C syntax too.
  StderrCapture err;
  // "rational 1\n" is 11 characters long, so the replacement starts right behind it. The first
  // weight with its leading blank takes 24 characters. The new value 0.0009 is just below the
  // bound of 0.001.
  TextStream low(
      golden("bspcurv_rational.txt").replace(golden("bspcurv_rational.txt").find("rational 1\n") + 11, 24, " 0.0009"));
  KorCgCurve* none = nullptr;
  KorXUtilities::read_KorCgCurve(low.get(), none);
  // Fetched while the comma is still in force, though compared later; the diagnostic must print
  // 0.001000 with a point even so.
  const std::string diagnostic = KorXUtilities::last_diagnostic();
  const std::string stderr_text = err.text();
  std::setlocale(LC_ALL, saved.c_str());

  ASSERT_TRUE(written.ok());
  EXPECT_EQ(f.text(), expected);
  // Has to be an ASSERT: the next line dereferences the cast of back, which would be null after a
  // failed read.
  ASSERT_TRUE(read.ok()) << read.message().c_str();
  expect_same_spline(dynamic_cast<const KorCgSplineCurve*>(back)->spl1_map(), c->spl1_map());
  EXPECT_EQ(diagnostic, "--failed, weight[0] lower to 0.001000\n");
  EXPECT_EQ(stderr_text, "");  // nothing on the error stream
}

// An index may be given only to a surface whose data really reached the file. Otherwise the
// writer's count would run ahead of the reader's, and curves written later would be read onto the
// wrong surface or none.
TEST_F(GeometryIo, SurfacesThatCannotBeWrittenGetNoIndex) {
  // A weight below what the readers accept: the surface record is written
  // empty, the surface gets no index, and a curve on it is not written.
  Owned<KorCgSplineSurface> light(spline_surface(true));
  // 0.0005 is positive, so the kernel accepts it, but it is below the 0.001 that the exchange
  // reader demands.
  ASSERT_TRUE(light->set_weight(1, 1, 0.0005).ok());
  Owned<KorBrSplSurfaceCurve> on(
      KorBrSplSurfaceCurve::make_segment(light.get(), KorUVPar(0.1, 0.0), KorUVPar(0.9, 1.0), 0, 1));
  KorAssertionRecorder recorder;
  TempFile f;
  EXPECT_TRUE(KorXUtilities::write_KorCgCurve(f.get(), on.get()).failed());
  // Unlike the plane, which writes nothing, this surface leaves a complete frame with no body. The
  // curve is missing altogether.
  EXPECT_EQ(f.text(), "bspsurf{\nversion 0\nattrib 0\n}bspsurf\n");
  EXPECT_EQ(Access::surface_index(light.get()), 0u);
  EXPECT_TRUE(recorder.contains("utl_xutilities", 801));
  // The next surface written still gets index 1, as its reader will count it.
  Owned<KorCgSplineSurface> good(spline_surface(false));
  ASSERT_TRUE(KorXUtilities::write_KorCgSurface(f.get(), good.get()).ok());
  EXPECT_EQ(Access::surface_index(good.get()), 1u);
}
