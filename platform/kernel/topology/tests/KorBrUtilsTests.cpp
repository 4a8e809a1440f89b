// Wires from curves (chaining, senses, shapes, rotation) and the services on
// faces and directed edges (uv ranges, inside points, digitisation, trimmed
// rectangles, planar resizing, space curves of directed edges).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"
#include "KorTopologyTestSupport.h"

using namespace breptest;

namespace {

// Owns the wires that KorBr_CreateWires puts in the list, so that they are deleted even when an
// ASSERT leaves the test early.
struct Wires {
  KorArray<KorBrWire*> list;
  ~Wires() {
    for (KorBrWire* w : list) delete w;
  }
};

// Gives the four sides of the unit square as new curves, either head to tail from the origin or
// out of order with two of them turned round.
KorArray<KorCgCurve*> square_curves(bool shuffle_and_reverse) {
  const Kor3dPoint p[4] = {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
  KorArray<KorCgCurve*> c;
  if (!shuffle_and_reverse) {
    for (int i = 0; i < 4; ++i) c.append(segment(p[i], p[(i + 1) % 4]));
  } else {
    c.append(segment(p[0], p[1]));
    c.append(segment(p[3], p[2]));  // reversed, not adjacent to the previous one in list order
    c.append(segment(p[2], p[1]));  // reversed
    // This side runs from (0, 1) to the origin, the same way as the first one goes round, so
    // exactly two of the four curves are reversed.
    c.append(segment(p[3], p[0]));
  }
  return c;
}

}  // namespace

TEST(BrepWire, CurvesInOrderMakeOneClosedWire) {
  Wires w;
  // The last argument picks the way of chaining: 0 keeps to the list order, 1 may take the curves
  // in any order.
  ASSERT_TRUE(KorBr_CreateWires(square_curves(false), w.list, 1e-6, 0).ok());
  ASSERT_EQ(w.list.size(), 1u);
  KorBrWire* wire = w.list[0];
  EXPECT_EQ(wire->n_edges(), 4u);
  EXPECT_EQ(wire->shape(), KorBrWire::Closed);
  KorBrVertex* s = nullptr;
  KorBrVertex* e = nullptr;
  ASSERT_TRUE(KorBr_get_wire_end_vertices(wire, s, e).ok());
  // Closed means that both ends are the same vertex object, not merely two vertices at the same
  // place.
  EXPECT_EQ(s, e);
  EXPECT_EQ(s->geometry(), Kor3dPoint(0, 0, 0));
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(KorBr_is_forward_edge(wire->edge(i), wire));
  EXPECT_TRUE(wire->check_validity().ok()) << wire->check_validity().message().c_str();
  // Rotation to the vertex at (1, 1).
  KorBrVertex* corner = wire->edge(2)->start_vertex();
  ASSERT_TRUE(KorBr_rotate_closed_wire(wire, corner).ok());
  EXPECT_EQ(wire->start_vertex(), corner);
  // A vertex that is not on the wire cannot become its start, so this rotation must fail.
  KorBrVertex stranger(Kor3dPoint(7, 7, 7));
  EXPECT_TRUE(KorBr_rotate_closed_wire(wire, &stranger).failed());
}

TEST(BrepWire, SortersChainReversedCurves) {
  {
    // In list order: the second curve does not meet the first, so a new wire
    // starts; the rest chains on.
    Wires w;
    ASSERT_TRUE(KorBr_CreateWires(square_curves(true), w.list, 1e-6, 0).ok());
    // The first curve has its ends at (0, 0) and (1, 0), the second at (0, 1) and (1, 1), so they
    // share no point. The third meets the second at (1, 1) and the fourth meets it at (0, 1), its
    // other end.
    ASSERT_EQ(w.list.size(), 2u);
    EXPECT_EQ(w.list[0]->n_edges(), 1u);
    EXPECT_EQ(w.list[1]->n_edges(), 3u);
    // The three-edge wire runs between (1, 0) and (0, 0). It stays open because the side that
    // would close it is already a wire of its own.
    EXPECT_EQ(w.list[1]->shape(), KorBrWire::Open);
  }
  {
    // Free chaining finds the closed square.
    Wires w;
    ASSERT_TRUE(KorBr_CreateWires(square_curves(true), w.list, 1e-6, 1).ok());
    ASSERT_EQ(w.list.size(), 1u);
    KorBrWire* wire = w.list[0];
    EXPECT_EQ(wire->shape(), KorBrWire::Closed);
    KorArray<bool> senses;
    wire->get_senses(senses);
    int backward = 0;
    for (bool f : senses) backward += f ? 0 : 1;
    // Going round as (0, 0), (1, 0), (1, 1), (0, 1), the curves 2 to 1 and 3 to 2 run backward.
    // Going round the other way would turn the other two backward, so the count is 2 in either
    // case.
    EXPECT_EQ(backward, 2);
    // Each edge runs with its curve: the curve starts at the edge's start.
    for (std::size_t i = 0; i < wire->n_edges(); ++i) {
      const KorBrEdge* edge = wire->edge(i);
      EXPECT_EQ(edge->geometry()->start_position(), edge->start_vertex()->geometry());
    }
  }
}

TEST(BrepWire, ShapesFromEdges) {
  auto* a = new KorBrVertex(Kor3dPoint(0, 0, 0));
  auto* b = new KorBrVertex(Kor3dPoint(1, 0, 0));
  auto* c = new KorBrVertex(Kor3dPoint(1, 0, 0));  // where b is, but another vertex
  auto* d = new KorBrVertex(Kor3dPoint(2, 0, 0));
  auto* e1 = new KorBrEdge(segment(a->geometry(), b->geometry()), KorInterval(0, 1), false, a, b);
  auto* e2 = new KorBrEdge(segment(c->geometry(), d->geometry()), KorInterval(0, 1), false, c, d);
  KorArray<KorBrEdge*> edges{e1, e2};
  KorBrWire wire(edges, 1e-6);
  // With false, edges are joined only where they share a vertex object, and b and c are two
  // objects. With true, vertices at the same place count as joined, which links e1 to e2 at (1, 0,
  // 0).
  EXPECT_EQ(wire.evaluate_shape(false), KorBrWire::Disconnected);
  EXPECT_EQ(wire.evaluate_shape(true), KorBrWire::Open);
  // The wire already holds e1, and adding it a second time is refused.
  EXPECT_TRUE(wire.add_edge(e1).failed());
  KorBrWire empty;
  EXPECT_EQ(empty.evaluate_shape(true), KorBrWire::Unknown);
  auto* p = new KorBrVertex(Kor3dPoint(3, 3, 3));
  // An edge without a curve whose two ends are one vertex; a wire made of it alone has the shape
  // Point.
  KorArray<KorBrEdge*> point_edges{new KorBrEdge(nullptr, KorInterval(0, 1), true, p, p)};
  KorBrWire dot(point_edges, 1e-6);
  EXPECT_EQ(dot.evaluate_shape(false), KorBrWire::Point);
}

TEST(BrepWire, BadCurveListsAreRefusedWithoutTakingTheCurves) {
  Wires w;
  // The same curve goes into several refused calls and is deleted at the end of the test. If a
  // refusal took or deleted it, the later uses and the final delete would touch freed memory.
  KorCgSplineCurve* good = segment(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  KorArray<KorCgCurve*> with_null{good, nullptr};
  EXPECT_TRUE(KorBr_CreateWires(with_null, w.list, 1e-6, 0).failed());
  KorArray<KorCgCurve*> twice{good, good};
  // A curve listed twice would end up belonging to two edges, so the list is refused.
  EXPECT_TRUE(KorBr_CreateWires(twice, w.list, 1e-6, 0).failed());
  KorArray<KorCgCurve*> one{good};
  EXPECT_TRUE(KorBr_CreateWires(one, w.list, -1.0, 0).failed());
  EXPECT_TRUE(KorBr_CreateWires(KorArray<KorCgCurve*>(), w.list, 1e-6, 0).failed());
  EXPECT_TRUE(w.list.is_empty());
  delete good;
}

TEST(BrepUtils, UvRangesAndInsidePoints) {
  Owned<KorBrFace> face(KorBrTest_make_square_with_hole(0.3));
  KorInterval u, v;
  ASSERT_TRUE(KorBrUtils::KorBrFace_GetUVRanges(face.get(), u, v).ok());
  EXPECT_EQ(u, KorInterval(0, 1));
  EXPECT_TRUE(KorBrUtils::KorBrFace_GetUVRanges(nullptr, u, v).failed());
  struct Case {
    KorUVPar in;
    // Whether the point has to be changed to lie in the face.
    bool moves;
  };
  // The first point is the centre of the hole, the second is already in the face (about 0.57 from
  // the centre, beyond the radius 0.3), and the third lies outside the uv range.
  const Case cases[] = {{KorUVPar(0.5, 0.5), true}, {KorUVPar(0.1, 0.1), false}, {KorUVPar(3, 3), true}};
  for (const Case& c : cases) {
    KorUVPar uv = c.in;
    ASSERT_TRUE(KorBrUtils::KorBrFace_GetInsideUv(face.get(), uv).ok());
    EXPECT_TRUE(face->param_in_face(uv));
    // A point already in the face must come back exactly as it went in; the others must differ.
    EXPECT_EQ(uv == c.in, !c.moves);
  }
  // The point moved out of the hole lands near the hole's rim.
  KorUVPar centre(0.5, 0.5);
  KorBrUtils::KorBrFace_GetInsideUv(face.get(), centre);
  EXPECT_NEAR(centre.distance(KorUVPar(0.5, 0.5)), 0.3, 0.02);
}

TEST(BrepUtils, DigitisationStaysWithinTheTolerance) {
  Owned<KorBrFace> face(KorBrTest_make_square_with_hole(0.25));
  // Boundary 1 is the hole, and a single directed edge is the whole rim, with the parameter
  // running from 0 to 4.
  KorBrDirEdge* hole = face->boundary(1)->loop1()->diredge(0);
  for (double tol : {1e-2, 1e-4}) {
    int n = 0;
    // Receives n points as flat triples (t, u, v), so point i starts at index 3 * i and the last
    // parameter is at 3 * (n - 1).
    double* tuv = nullptr;
    ASSERT_TRUE(KorBrUtils::KorBrDiredge_GetTolDig(hole, n, tuv, tol).ok());
    ASSERT_GE(n, 3);
    const KorBrSurfaceCurve* c = hole->surface_curve(0);
    EXPECT_DOUBLE_EQ(tuv[0], 0.0);
    EXPECT_DOUBLE_EQ(tuv[3 * (n - 1)], 4.0);
    for (int i = 0; i + 1 < n; ++i) {
      EXPECT_LT(tuv[3 * i], tuv[3 * (i + 1)]);
      const KorUVPar uv = c->uv(tuv[3 * i]);
      EXPECT_EQ(uv, KorUVPar(tuv[3 * i + 1], tuv[3 * i + 2]));
      // The chord's middle against the curve's middle.
      const double tm = 0.5 * (tuv[3 * i] + tuv[3 * (i + 1)]);
      const Kor3dPoint chord = Kor3dPoint::interpolate(c->position(tuv[3 * i]), c->position(tuv[3 * (i + 1)]), 0.5);
      // The factor 1.01 leaves one percent of slack over the tolerance asked for.
      EXPECT_LE(chord.distance(c->position(tm)), tol * 1.01);
    }
    // The array belongs to the caller and has to be released with delete[].
    delete[] tuv;
  }
  int n = 5;
  // Both outputs start with junk, a count of 5 and a non-null pointer, to show that a refused call
  // resets them. The pointer is compared but not read through.
  double* tuv = reinterpret_cast<double*>(&n);
  EXPECT_TRUE(KorBrUtils::KorBrDiredge_GetTolDig(hole, n, tuv, 0.0).failed());
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tuv, nullptr);
}

TEST(BrepUtils, ExternalDigitisationsAreCheckedBeforeTheyAreAttached) {
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  KorBrDirEdge* d = face->boundary(0)->loop1()->diredge(0);
  double tol = -1.0;
  EXPECT_FALSE(KorBrUtils::KorBrDiredge_HasTolDig(d, tol));
  const double nan = std::nan("");
  struct Case {
    KorArray<double> tuv;
    double tol;
    bool taken;
  };
  // The first row is good: two triples with t going from 0 to 1. The refused ones have a single
  // point, equal parameters, falling parameters, a NaN coordinate, a negative tolerance, and five
  // numbers, which make no whole triples.
  const Case cases[] = {{{0, 0, 0, 1, 1, 0}, 0.001, true},    {{0, 0, 0}, 0.001, false},
                        {{0, 0, 0, 0, 1, 0}, 0.001, false},   {{1, 0, 0, 0, 1, 0}, 0.001, false},
                        {{0, 0, 0, 1, nan, 0}, 0.001, false}, {{0, 0, 0, 1, 1, 0}, -1.0, false},
                        {{0, 0, 0, 1, 1}, 0.001, false}};
  for (const Case& c : cases) {
    const KorBrTolDig* dig = KorBrUtils::KorBrDiredge_AttachExternalTolDig(d, c.tol, c.tuv);
    EXPECT_EQ(dig != nullptr, c.taken);
  }
  // The accepted row came first, so this also shows that the six refusals after it left its
  // digitisation attached, with its two points.
  ASSERT_TRUE(KorBrUtils::KorBrDiredge_HasTolDig(d, tol));
  EXPECT_DOUBLE_EQ(tol, 0.001);
  EXPECT_EQ(d->tol_dig()->n_points(), 2u);
  EXPECT_EQ(KorBrUtils::KorBrDiredge_AttachExternalTolDig(nullptr, 0.1, cases[0].tuv), nullptr);
}

TEST(BrepUtils, TrimmedRectanglesAndPlanarResizing) {
  KorInterval u, v;
  Owned<KorBrFace> natural(KorBrTest_make_planar_square(2.0));
  // The last argument says whether a face with natural boundaries counts as trimmed at isocurves.
  // Once the flag is cleared below, the same face passes with false as well.
  EXPECT_FALSE(KorBr_face_is_trimmed_at_isocurves(natural.get(), u, v, false));
  EXPECT_TRUE(KorBr_face_is_trimmed_at_isocurves(natural.get(), u, v, true));
  natural->set_natural_boundary(false);
  EXPECT_TRUE(KorBr_face_is_trimmed_at_isocurves(natural.get(), u, v, false));
  EXPECT_EQ(u, KorInterval(0, 1));
  Owned<KorBrFace> holed(KorBrTest_make_square_with_hole());
  // A hole rules the face out even when natural boundaries are allowed.
  EXPECT_FALSE(KorBr_face_is_trimmed_at_isocurves(holed.get(), u, v, true));

  Owned<KorBrFace> plate(KorBrTest_make_planar_square(2.0));
  const Kor3dBBox box(Kor3dPoint(-1, 3, -5), Kor3dPoint(4, 5, 5));
  ASSERT_TRUE(KorBr_resize_planar_face(plate.get(), box).ok());
  ASSERT_TRUE(plate->check_validity().ok()) << plate->check_validity().message().c_str();
  const Kor3dBBox after = plate->bbox();
  EXPECT_NEAR(after.min().x(), -1.0, 1e-12);
  EXPECT_NEAR(after.max().y(), 5.0, 1e-12);
  // The box reaches from z = -5 to 5, but the plate stays in its own plane: resizing follows the
  // box within the plane only.
  EXPECT_NEAR(after.max().z(), 0.0, 1e-12);
  // A face with a hole and a curved face are both refused.
  EXPECT_TRUE(KorBr_resize_planar_face(holed.get(), box).failed());
  Owned<KorBrFace> curved(KorBrTest_make_bicubic_face());
  EXPECT_TRUE(KorBr_resize_planar_face(curved.get(), box).failed());
}

TEST(BrepUtils, SpaceCurveOfADirectedEdgeRunsWithIt) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  KorArray<KorBrDirEdge*> diredges;
  for (std::size_t f = 0; f < shell->n_faces(); ++f) {
    shell->face(f)->get_diredges(diredges);
    for (const KorBrDirEdge* d : diredges) {
      KorCgCurve* c = nullptr;
      ASSERT_TRUE(KorBr_get_curve3d_from_diredge(d, 1e-6, c).ok());
      Owned<KorCgCurve> own(c);
      KorUVPar uv;
      Kor3dPoint start, end;
      // The ends are taken from the directed edge, which knows its sense, so a curve left in the
      // direction of the underlying edge would fail where the two run opposite ways.
      d->get_start_point(uv, start);
      d->get_end_point(uv, end);
      // The ends are held to 1e-9 although the curve is asked for with 1e-6: the tolerance must
      // not loosen them.
      EXPECT_LT(c->start_position().distance(start), 1e-9);
      EXPECT_LT(c->end_position().distance(end), 1e-9);
    }
  }
  KorCgCurve* c = nullptr;
  EXPECT_TRUE(KorBr_get_curve3d_from_diredge(nullptr, 1e-6, c).failed());
}

namespace {

// A bicubic over [0, 2] x [1, 3], two segments each way, with a curved graph.
KorCgSplineSurface* edge_curve_surface() {
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 2.0), 2, 2);
  const KorSbQrtBSpline bv(3, KorInterval(1.0, 3.0), 2, 2);
  KorArray<Kor3dPoint> points;
  // The control points are listed with the u index running fastest, so u has to be the inner loop.
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (std::size_t i = 0; i < bu.n_coeff(); ++i) {
      const double x = 0.4 * static_cast<double>(i), y = 1.0 + 0.4 * static_cast<double>(j);
      // The x * x, sine and x * y terms make the space point differ from (u, v), so a mix-up of
      // parameters and positions shows in the tests.
      points.append(Kor3dPoint(x, y + 0.1 * x * x, 0.3 * std::sin(x) + 0.2 * x * y));
    }
  return new KorCgSplineSurface(bu, bv, points, nullptr, true);
}

}  // namespace

TEST(BrepSurfaceEdgeCurve, EachNaturalEdgeFollowsItsSideOfTheSurface) {
  std::unique_ptr<KorCgSplineSurface> surface(edge_curve_surface());
  ASSERT_TRUE(surface->is_valid());
  // k, fixed u (or NaN), fixed v (or NaN), range of the running parameter.
  struct Case {
    int k;
    double u, v, t0, t1;
  };
  // NaN marks the coordinate that runs along the side. Zero could not serve, since side 3 is fixed
  // at u = 0.
  const double free = std::nan("");
  // Every side runs in rising parameter, so the four do not follow each other head to tail: sides
  // 1 and 2 both end at (2, 3).
  const Case cases[] = {
      {0, free, 1.0, 0.0, 2.0}, {1, 2.0, free, 1.0, 3.0}, {2, free, 3.0, 0.0, 2.0}, {3, 0.0, free, 1.0, 3.0}};
  for (const Case& c : cases) {
    std::unique_ptr<KorBrSurfaceCurve> edge(surface_edge_curve(surface.get(), c.k));
    ASSERT_NE(edge, nullptr) << c.k;
    EXPECT_TRUE(edge->natural_boundary_flag());
    // The curve refers to the surface instead of copying it, so the surface must outlive the
    // curve; here it is declared first and destroyed last.
    EXPECT_EQ(edge->surface_ref(), surface.get());
    EXPECT_DOUBLE_EQ(edge->start_param(), c.t0) << c.k;
    EXPECT_DOUBLE_EQ(edge->end_param(), c.t1) << c.k;
    double polyline = 0.0;
    Kor3dPoint previous;
    for (int s = 0; s <= 200; ++s) {
      const double t = c.t0 + (c.t1 - c.t0) * s / 200.0;
      const KorUVPar expected(std::isnan(c.u) ? t : c.u, std::isnan(c.v) ? t : c.v);
      KorUVPar uv;
      edge->evaluate_uv(t, uv);
      EXPECT_NEAR(uv.u(), expected.u(), 1e-14) << c.k << " " << t;
      EXPECT_NEAR(uv.v(), expected.v(), 1e-14) << c.k << " " << t;
      const Kor3dPoint on_surface = surface->position(expected);
      EXPECT_LE(edge->position(t).distance(on_surface), 1e-12) << c.k << " " << t;
      // Adds up the 200 chords between the samples as an independent measure of the length. Chords
      // cut corners, so the sum can fall slightly short of the arc length, hence the relative
      // tolerance of 1e-4 below.
      if (s > 0) polyline += on_surface.distance(previous);
      previous = on_surface;
    }
    double length = 0.0;
    ASSERT_TRUE(KelCgCrvArcLength(edge.get(), c.t0, c.t1, length).ok());
    EXPECT_NEAR(length, polyline, 1e-4 * polyline) << c.k;
  }
}

TEST(BrepSurfaceEdgeCurve, BadSideNumbersAndMissingSurfacesGiveNothing) {
  std::unique_ptr<KorCgSplineSurface> surface(edge_curve_surface());
  // The sides are numbered 0 to 3; both neighbours of that range and a number far outside give
  // null.
  for (int k : {-1, 4, 100}) EXPECT_EQ(surface_edge_curve(surface.get(), k), nullptr) << k;
  EXPECT_EQ(surface_edge_curve(nullptr, 0), nullptr);
  // A surface without a definition has no parameter range to take a side from, and is treated like
  // a missing one.
  const KorCgSplineSurface empty;
  EXPECT_EQ(surface_edge_curve(&empty, 0), nullptr);
}
