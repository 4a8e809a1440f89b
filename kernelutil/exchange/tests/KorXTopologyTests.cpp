// KorXTransObj, records to kernel topology: round trips of the kernel test
// shapes (cube, an edge whose curve runs against it, wires of line, ellipse
// and spline edges, lone edges, vertices and faces, digitised parameter
// curves, names), the shell mapper hook, and references outside the run or
// of the wrong kind.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"
#include "KorXRecords.h"
#include "KorXTransObj.h"
#include "KorXTransObjTestSupport.h"

using namespace xtest;

// ---------------------------------------------------------------- round trips

namespace {

// Compares two surfaces exactly, with no tolerance, so it only suits copies whose numbers came
// back bit for bit. Both are evaluated at parameters taken from `a`, so a shifted domain in `b`
// shows up as different points too.
void expect_same_surface(const KorCgSurface* a, const KorCgSurface* b) {
  // A fatal gtest assertion in a void helper leaves that helper only. The calling test runs on,
  // but the null pointers are not dereferenced below.
  ASSERT_TRUE(a && b);
  const KorUVPar lo = a->uv_min(), hi = a->uv_max();
  EXPECT_EQ(lo.u(), b->uv_min().u());
  EXPECT_EQ(hi.v(), b->uv_max().v());
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) {
      // Splits the domain into quarters with both ends included. For u over [-1, 2] the samples
      // are -1, -0.25, 0.5, 1.25 and 2.
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 4.0, lo.v() + (hi.v() - lo.v()) * j / 4.0);
      const Kor3dPoint p = a->position(uv), q = b->position(uv);
      EXPECT_EQ(p.x(), q.x());
      EXPECT_EQ(p.y(), q.y());
      EXPECT_EQ(p.z(), q.z());
    }
}

// Topology and geometry of two shells, face by face in order.
void expect_same_shell(const KorBrShell* a, const KorBrShell* b) {
  // The counts are fatal checks because the loops below index both shells by the same number. A
  // shorter second shell would otherwise be read past its end.
  ASSERT_EQ(a->n_faces(), b->n_faces());
  KorArray<KorBrEdge*> ea, eb;
  // Edges and vertices are paired by their position in these arrays, so the comparison also
  // demands that the copy lists them in the original's order. A correct but reordered copy would
  // fail.
  a->get_edges(ea);
  b->get_edges(eb);
  ASSERT_EQ(ea.size(), eb.size());
  KorArray<KorBrVertex*> va, vb;
  a->get_vertices(va);
  b->get_vertices(vb);
  ASSERT_EQ(va.size(), vb.size());
  for (std::size_t i = 0; i < va.size(); ++i) EXPECT_LE(dist(va[i]->geometry(), vb[i]->geometry()), 1e-15);
  for (std::size_t i = 0; i < ea.size(); ++i) {
    EXPECT_EQ(ea[i]->n_diredges(), eb[i]->n_diredges());
    // The bound 1e-15 is absolute and allows only a few units in the last place near 1, where
    // doubles lie about 2.2e-16 apart. It suits the small fixtures used here, not coordinates in
    // the thousands.
    EXPECT_LE(std::fabs(ea[i]->range().start() - eb[i]->range().start()), 1e-15);
    EXPECT_LE(std::fabs(ea[i]->range().end() - eb[i]->range().end()), 1e-15);
    // The flag and the start point are checked together: turning the curve without the flag, or
    // the flag without the curve, would move the start to the edge's other end.
    EXPECT_EQ(ea[i]->geometry_reversed_from_edge(), eb[i]->geometry_reversed_from_edge());
    Kor3dPoint p, q;
    ASSERT_TRUE(ea[i]->start_point(p) && eb[i]->start_point(q));
    EXPECT_LE(dist(p, q), 1e-15);
  }
  for (std::size_t f = 0; f < a->n_faces(); ++f) {
    const KorBrFace* fa = a->face(f);
    const KorBrFace* fb = b->face(f);
    expect_same_surface(fa->geometry(), fb->geometry());
    EXPECT_EQ(fa->reversed_to_shell_normal(), fb->reversed_to_shell_normal());
    EXPECT_EQ(fa->natural_boundary(), fb->natural_boundary());
    ASSERT_EQ(fa->n_boundaries(), fb->n_boundaries());
    for (std::size_t k = 0; k < fa->n_boundaries(); ++k) {
      // Only loop1 of the boundary is walked, and directed edges are matched by position, so a
      // loop that began at another edge would count as different.
      const KorBrLoop* la = fa->boundary(k)->loop1();
      const KorBrLoop* lb = fb->boundary(k)->loop1();
      ASSERT_EQ(la->n_diredges(), lb->n_diredges());
      for (std::size_t d = 0; d < la->n_diredges(); ++d) {
        const KorBrDirEdge* da = la->diredge(d);
        const KorBrDirEdge* db = lb->diredge(d);
        // The two flags are independent: one relates the directed edge to its loop, the other to
        // its edge. A copy could get the start point right with one of them wrong, so both are
        // compared.
        EXPECT_EQ(da->reversed_from_loop(), db->reversed_from_loop());
        EXPECT_EQ(da->reversed_from_edge(), db->reversed_from_edge());
        EXPECT_LE(std::fabs(da->range().start() - db->range().start()), 1e-15);
        EXPECT_LE(std::fabs(da->range().end() - db->range().end()), 1e-15);
        KorUVPar ua, ub;
        Kor3dPoint pa, pb;
        ASSERT_TRUE(da->get_start_point(ua, pa) && db->get_start_point(ub, pb));
        EXPECT_LE(dist(pa, pb), 1e-15);
      }
    }
  }
}

}  // namespace

// Writes a closed solid, reads it back and checks the copy on its own terms (counts, closure,
// normals) before comparing it with the original. The first group would still catch a fault that
// both shells had in common.
TEST(KorXTopologyRoundTrip, UnitCube) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  // Puts a name on a shell, a face, a surface and an edge, so that the transfer of names is tested
  // for four kinds of entity. The indices 2, 3 and 5 must be looked up again in the same order on
  // the copy.
  cube->set_name(KorString("s1"));
  cube->face(2)->set_name(KorString("f1"));
  cube->face(3)->geometry()->set_name(KorString("srf"));
  KorArray<KorBrEdge*> edges;
  cube->get_edges(edges);
  edges[5]->set_name(KorString("e5"));
  const std::string text =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), 0); });
  // Read parses the text into records at once. Kernel objects come into being only when map is
  // called, and the caller then owns the result.
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  ASSERT_EQ(r.x.number_of_top_level_objects(), 1);
  std::unique_ptr<KorBrShell> back(r.map<KorBrShell>(1));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->n_faces(), 6u);
  KorArray<KorBrEdge*> be;
  back->get_edges(be);
  // Six faces with four sides give 24 directed edges, which must pair up into 12 edges. 24 edges
  // here would mean that the faces came back unsewn.
  EXPECT_EQ(be.size(), 12u);
  for (const KorBrEdge* e : be) {
    ASSERT_EQ(e->n_diredges(), 2u);
    // Two faces share the edge and its vertices.
    EXPECT_NE(e->diredge(0)->face(), e->diredge(1)->face());
  }
  KorArray<KorBrVertex*> bv;
  back->get_vertices(bv);
  EXPECT_EQ(bv.size(), 8u);
  EXPECT_EQ(back->evaluate_shape(), KorBrShell::Closed);
  EXPECT_TRUE(back->check_validity().ok());
  // Outward normals: at each face's middle the normal points away from the
  // cube's centre.
  for (std::size_t f = 0; f < back->n_faces(); ++f) {
    const KorBrFace* face = back->face(f);
    const KorUVPar mid((face->uv_min().u() + face->uv_max().u()) / 2, (face->uv_min().v() + face->uv_max().v()) / 2);
    Kor3dVector n;
    ASSERT_TRUE(face->oriented_normal(mid, n));
    const Kor3dPoint p = face->geometry()->position(mid);
    // This is the dot product of the normal with the vector from the centre (0.5, 0.5, 0.5) to the
    // face's middle. For a middle of (0.5, 0.5, 1) with normal (0, 0, 1) it gives 0.5; an inward
    // normal would give -0.5.
    EXPECT_GT(n.x() * (p.x() - 0.5) + n.y() * (p.y() - 0.5) + n.z() * (p.z() - 0.5), 0.0);
  }
  expect_same_shell(cube.get(), back.get());
  ASSERT_NE(back->name(), nullptr);
  EXPECT_STREQ(back->name()->c_str(), "s1");
  ASSERT_NE(back->face(2)->name(), nullptr);
  EXPECT_STREQ(back->face(2)->name()->c_str(), "f1");
  ASSERT_NE(back->face(3)->geometry()->name(), nullptr);
  EXPECT_STREQ(back->face(3)->geometry()->name()->c_str(), "srf");
  ASSERT_NE(be[5]->name(), nullptr);
  EXPECT_STREQ(be[5]->name()->c_str(), "e5");
  // Mapping again builds new objects.
  std::unique_ptr<KorBrShell> again(r.map<KorBrShell>(1));
  ASSERT_TRUE(again);
  EXPECT_NE(again.get(), back.get());
  // The second mapping shares no edge with the first (edges and vertices are
  // shared only within one mapping) and outlives it.
  KorArray<KorBrEdge*> ae;
  again->get_edges(ae);
  ASSERT_EQ(ae.size(), 12u);
  // The first copy must still be alive here. Its edges keep their addresses occupied, so an equal
  // pointer can only mean a shared edge and not memory used again.
  for (const KorBrEdge* e : ae) EXPECT_EQ(std::find(be.begin(), be.end(), e), be.end());
  // From here on the pointers in `be` and `bv` dangle. Destroying the first copy before checking
  // the second shows that the second depends on nothing the first owned.
  back.reset();
  EXPECT_TRUE(again->check_validity().ok());
  EXPECT_EQ(again->evaluate_shape(), KorBrShell::Closed);
}

TEST(KorXTopologyRoundTrip, EdgeWhoseCurveRunsAgainstIt) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  KorArray<KorBrEdge*> edges;
  cube->get_edges(edges);
  // Only this one edge is altered, so the checks on the copy can tell a flag that travelled with
  // its edge from one set on the whole shell.
  KorBrEdge* e = edges[0];
  // The same edge, with its curve turned round and marked reversed.
  KorCgCurve* curve = e->detach_geometry();
  ASSERT_TRUE(curve->reverse().ok());
  const KorInterval range = e->range();
  // Turning the curve round sends parameter t to start + end - t, so an interval [a, b] becomes
  // [sum - b, sum - a]. On a curve over [0, 1] the range [0, 0.25] turns into [0.75, 1]; the ends
  // swap so that the interval stays increasing.
  const double sum = curve->start_param() + curve->end_param();
  e->attach_geometry(curve, KorInterval(sum - range.end(), sum - range.start()));
  Kor3dPoint s;
  // The flag makes the edge start at the far end of its curve range. It has to be set before
  // start_point is asked, or the point would come from the wrong end of the turned curve.
  e->set_geometry_reversed_from_edge(true);
  ASSERT_TRUE(e->start_point(s));
  ASSERT_LE(dist(s, e->start_vertex()->geometry()), 1e-12);  // the fixture edge is consistent
  const std::string text =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), 0); });
  Read r(text);
  ASSERT_TRUE(r.result.ok());
  std::unique_ptr<KorBrShell> back(r.map<KorBrShell>(1));
  ASSERT_TRUE(back);
  KorArray<KorBrEdge*> be;
  back->get_edges(be);
  ASSERT_EQ(be.size(), 12u);
  EXPECT_TRUE(be[0]->geometry_reversed_from_edge());
  for (std::size_t i = 1; i < be.size(); ++i) EXPECT_FALSE(be[i]->geometry_reversed_from_edge());
  expect_same_shell(cube.get(), back.get());
  EXPECT_TRUE(back->check_validity().ok());
}

TEST(KorXTopologyRoundTrip, WireOfLineEllipseAndSplineEdges) {
  const Kor3dPoint A(0, 0, 0), B(1, 0, 0), C(1, 1, 0), D(0, 1, 0);
  auto* va = new KorBrVertex(A, 0.001);
  auto* vb = new KorBrVertex(B, 0.001);
  auto* vc = new KorBrVertex(C, 0.001);
  auto* vd = new KorBrVertex(D, 0.001);
  // A -> B on a line; B -> C on a half circle, recorded from C to B with its
  // curve running against the edge; C -> D on a cubic.
  auto* e1 = new KorBrEdge(new KorCgLine(A, Kor3dVector(1, 0, 0)), KorInterval(0, 1), false, va, vb, 0.001);
  // The angle 0 gives the centre plus the first axis, (1, 0, 0), and the angle pi gives the centre
  // minus it, (1, 1, 0). Halfway the arc passes through (1.5, 0.5, 0).
  auto* arc = new KorCgEllipse(0.0, M_PI, Kor3dPoint(1, 0.5, 0), Kor3dVector(0, -0.5, 0), Kor3dVector(0.5, 0, 0));
  ASSERT_LE(dist(arc->position(0.0), B), 1e-12);
  ASSERT_LE(dist(arc->position(M_PI), C), 1e-12);
  // The edge starts at C and ends at B while its curve runs from B to C. Without the reversed flag
  // set next, its start point would be B although its start vertex lies at C.
  auto* e2 = new KorBrEdge(arc, KorInterval(0, M_PI), false, vc, vb, 0.001);
  e2->set_geometry_reversed_from_edge(true);
  auto* e3 = new KorBrEdge(cubic_curve(C, Kor3dPoint(0.7, 1.2, 0), Kor3dPoint(0.3, 1.2, 0), D), KorInterval(0, 1),
                           false, vc, vd, 0.001);
  KorArray<KorBrEdge*> edges;
  edges.append(e1);
  edges.append(e2);
  edges.append(e3);
  std::unique_ptr<KorBrWire> wire(new KorBrWire(edges, 0.001));
  // The shape is worked out before writing because the copy's shape is later compared with it.
  wire->evaluate_shape(false);
  const std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  // Looks for the record names in the text, which shows that the line and the ellipse are written
  // as what they are and not turned into splines.
  EXPECT_NE(text.find("line{"), std::string::npos);
  EXPECT_NE(text.find("ellipse{"), std::string::npos);
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  std::unique_ptr<KorBrWire> back(r.map<KorBrWire>(1));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->n_edges(), 3u);
  EXPECT_EQ(back->shape(), wire->shape());
  EXPECT_TRUE(dynamic_cast<const KorCgLine*>(back->edge(0)->geometry()) != nullptr);
  EXPECT_TRUE(dynamic_cast<const KorCgEllipse*>(back->edge(1)->geometry()) != nullptr);
  EXPECT_TRUE(dynamic_cast<const KorCgSplineCurve*>(back->edge(2)->geometry()) != nullptr);
  // Shared vertices stay shared.
  EXPECT_EQ(back->edge(0)->end_vertex(), back->edge(1)->end_vertex());
  // The middle edge runs from C to B, against the wire, so C is the start vertex of both edges and
  // B was the end vertex of both in the check before.
  EXPECT_EQ(back->edge(1)->start_vertex(), back->edge(2)->start_vertex());
  for (std::size_t i = 0; i < 3; ++i) {
    const KorBrEdge* o = wire->edge(i);
    const KorBrEdge* b = back->edge(i);
    EXPECT_EQ(b->geometry_reversed_from_edge(), o->geometry_reversed_from_edge()) << i;
    // Since the middle edge lies backwards in the wire, this flag has to differ between edges.
    // Copying one value for the whole wire would not pass.
    EXPECT_EQ(back->is_forward(i), wire->is_forward(i)) << i;
    Kor3dPoint p, q;
    ASSERT_TRUE(b->start_point(p) && b->end_point(q));
    EXPECT_LE(dist(p, b->start_vertex()->geometry()), 1e-12);
    EXPECT_LE(dist(q, b->end_vertex()->geometry()), 1e-12);
    for (int k = 0; k <= 4; ++k) {
      const double t = o->range().start() + (o->range().end() - o->range().start()) * k / 4.0;
      // Both curves are evaluated at the same parameter, so the copy must keep the parametrisation
      // as well as the path. The loop covers five values over the original edge's range.
      EXPECT_LE(dist(o->geometry()->position(t), b->geometry()->position(t)), 1e-15);
    }
  }
}

TEST(KorXTopologyRoundTrip, LoneEdgesVerticesAndCurves) {
  auto* curve = cubic_curve(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, -1, 0), Kor3dPoint(3, 0, 1));
  curve->set_name(KorString("c1"));
  // The range covers only the middle half of the curve, so a copy that took the curve's full
  // domain as the edge's range would be noticed. The null vertices test an edge that has no end
  // points to share.
  KorBrEdge edge(curve, KorInterval(0.25, 0.75), false, nullptr, nullptr, 0.002);
  edge.set_name(KorString("e1"));
  KorBrVertex vertex(Kor3dPoint(4, 5, 6), 0.003);
  vertex.set_name(KorString("v1"));
  KorCgLine line(Kor3dPoint(1, 1, 1), Kor3dVector(0, 0, 2));
  const std::string text = write_text([&](KorXTransObj& x) {
    EXPECT_EQ(x.add_KorCgEntity(&edge, false, 0, nullptr), 0);
    EXPECT_EQ(x.add_KorCgEntity(&vertex, false, 0, nullptr), 0);
    EXPECT_EQ(x.add_KorCgEntity(&line, false, 0, nullptr), 0);
    // Three entities are added at top level, and the edge's curve goes in as a sub entry. The
    // expected seq values are 1, 2 and 2, so seq is not a running number of the top entries.
    EXPECT_EQ(x.top_entry(1)->seq, 1);
    EXPECT_EQ(x.sub_entry(1)->type, KorXIoBspCurve);
    EXPECT_EQ(x.top_entry(2)->seq, 2);
    EXPECT_EQ(x.top_entry(3)->seq, 2);
  });
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  // The count stays at three although the text also holds the edge's curve: that curve is reached
  // through its edge and is not a top-level object.
  ASSERT_EQ(r.x.number_of_top_level_objects(), 3);
  std::unique_ptr<KorBrEdge> e(r.map<KorBrEdge>(1));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->start_vertex(), nullptr);
  EXPECT_EQ(e->range().start(), 0.25);
  EXPECT_EQ(e->range().end(), 0.75);
  // 0.002 has no exact binary form, so equality here holds only if the text carries enough digits
  // to give back the very same double.
  EXPECT_EQ(e->tolerance(), 0.002);
  EXPECT_STREQ(e->name()->c_str(), "e1");
  ASSERT_NE(e->geometry()->name(), nullptr);
  EXPECT_STREQ(e->geometry()->name()->c_str(), "c1");
  // `curve` belongs to the stack object `edge`, which is still alive, so the original can be
  // evaluated directly beside the copy.
  for (double t : {0.25, 0.5, 0.75}) EXPECT_LE(dist(e->geometry()->position(t), curve->position(t)), 1e-15);
  std::unique_ptr<KorBrVertex> v(r.map<KorBrVertex>(2));
  ASSERT_TRUE(v);
  EXPECT_EQ(dist(v->geometry(), Kor3dPoint(4, 5, 6)), 0.0);
  EXPECT_EQ(v->tolerance(), 0.003);
  EXPECT_STREQ(v->name()->c_str(), "v1");
  std::unique_ptr<KorCgLine> l(r.map<KorCgLine>(3));
  ASSERT_TRUE(l);
  // The end position depends on the length of the direction, here 2, and not just on where it
  // points. A direction scaled to unit length without adjusting the range would miss it.
  EXPECT_LE(dist(l->end_position(), line.end_position()), 1e-15);
}

TEST(KorXTopologyRoundTrip, BicubicFaceAndSquareWithHoleInShells) {
  struct Case {
    const char* what;
    KorBrFace* (*make)();
  };
  // Lambdas without captures convert to plain function pointers, which is what the `make` field
  // holds. A lambda that captured anything would not compile here.
  const Case cases[] = {
      {"bicubic", [] { return KorBrTest_make_bicubic_face(); }},
      {"hole on a plane", [] { return KorBrTest_make_square_with_hole(0.25, false); }},
      {"hole on a spline", [] { return KorBrTest_make_square_with_hole(0.25, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(c.make()));
    ASSERT_TRUE(shell);
    const std::string text =
        write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(shell.get(), false, 0, nullptr), 0); });
    Read r(text);
    ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
    std::unique_ptr<KorBrShell> back(r.map<KorBrShell>(1));
    ASSERT_TRUE(back);
    // The helper returns early on a fatal mismatch, but control comes back here, so the inside
    // test still runs after a reported difference.
    expect_same_shell(shell.get(), back.get());
    EXPECT_TRUE(back->face(0)->check_validity().ok());
    // The inside test of the copy agrees with the original's.
    for (double u : {0.1, 0.5, 0.6, 0.9})
      for (double v : {0.1, 0.5, 0.55, 0.9})
        EXPECT_EQ(back->face(0)->param_in_face(KorUVPar(u, v)), shell->face(0)->param_in_face(KorUVPar(u, v)));
  }
}

TEST(KorXTopologyRoundTrip, LoneFaceAskedWithoutEdgesTravelsWithoutThem) {
  // Collects assertions from here to the end of the test. The final check that its list is empty
  // therefore covers both faces with a hole and the plain square.
  KorAssertionRecorder recorder;
  for (bool spline : {false, true}) {
    std::unique_ptr<KorBrFace> face(KorBrTest_make_square_with_hole(0.25, spline));
    face->set_name(KorString("f1"));
    const std::string text = write_text([&](KorXTransObj& x) {
      // The last argument, false, leaves the edges out. The loop after it confirms this by finding
      // no edge record among the collected entries, which are numbered from 1 up to and including
      // the count.
      EXPECT_EQ(x.add_KorBrFace(face.get(), false, 0, nullptr, false), 0);
      for (int i = 1; i <= x.number_of_objects(); ++i) EXPECT_NE(x.sub_entry(i)->type, KorXIoEdge);
    });
    Read r(text);
    ASSERT_TRUE(r.result.ok());
    std::unique_ptr<KorBrFace> back(r.map<KorBrFace>(1));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->name()->c_str(), "f1");
    EXPECT_TRUE(back->check_validity().ok());
    ASSERT_EQ(back->n_boundaries(), 2u);
    // With no edge behind it, a directed edge has only its own data to go by. The validity check
    // and the inside test must therefore work without any edge.
    EXPECT_EQ(back->boundary(0)->loop1()->diredge(0)->edge(), nullptr);
    for (double u : {0.1, 0.5, 0.6, 0.9})
      for (double v : {0.1, 0.5, 0.55, 0.9})
        EXPECT_EQ(back->param_in_face(KorUVPar(u, v)), face->param_in_face(KorUVPar(u, v)));
  }
  // A plane face with its natural boundary keeps the flag.
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square(2.0));
  const std::string text =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrFace(square.get(), false, 0, nullptr, false), 0); });
  Read r(text);
  std::unique_ptr<KorBrFace> back(r.map<KorBrFace>(1));
  ASSERT_TRUE(back);
  // The flag has to travel in the record itself, because this face was written without edges too.
  EXPECT_TRUE(back->natural_boundary());
  EXPECT_TRUE(recorder.records().empty());
}

TEST(KorXTopologyRoundTrip, DigitisedParameterCurvesOfAShell) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_square_with_hole(0.25, true)));
  // The level is the third argument of add_KorBrShell. Level 0 must bring no digitised curves and
  // level 1 must bring one for each directed edge, so the two runs test both sides of the same
  // condition.
  for (int level : {0, 1}) {
    SCOPED_TRACE(level);
    const std::string text =
        write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(shell.get(), false, level, nullptr), 0); });
    Read r(text);
    ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
    std::unique_ptr<KorBrShell> back(r.map<KorBrShell>(1));
    ASSERT_TRUE(back);
    KorArray<KorBrDirEdge*> diredges;
    back->face(0)->get_diredges(diredges);
    // The face with a hole has five directed edges over its two boundaries. The fixed count also
    // keeps the loop below from passing with nothing to check.
    ASSERT_EQ(diredges.size(), 5u);
    for (const KorBrDirEdge* d : diredges) {
      ASSERT_EQ(d->tol_dig() != nullptr, level > 0);
      if (!d->tol_dig()) continue;
      // The points lie on the directed edge's parameter curve.
      const KorBrTolDig& dig = *d->tol_dig();
      ASSERT_GE(dig.n_points(), 2u);
      for (std::size_t k = 0; k < dig.n_points(); ++k) {
        // The points lie flat in `tuv` as triples: point k has t at 3k, u at 3k + 1 and v at 3k +
        // 2, so point 2 uses the entries 6, 7 and 8.
        const Kor3dPoint p = d->geometry()->position(dig.tuv[3 * k]);
        const Kor3dPoint q = back->face(0)->geometry()->position(KorUVPar(dig.tuv[3 * k + 1], dig.tuv[3 * k + 2]));
        // The same point is reached by two different evaluations, the directed edge's curve at t
        // and the surface at (u, v). They agree only up to rounding and fitting, hence a looser
        // bound than in the plain copies.
        EXPECT_LE(dist(p, q), 1e-9);
      }
    }
  }
}

namespace {
// Ignores the records it is given and hands back a new face, which is the wrong kind of entity for
// a shell record.
void face_mapper(bool, KorXIoObj*, KorXIoObj*, KorCgEntity** out) {
  *out = KorBrTest_make_planar_square();
}
}  // namespace

TEST(KorXTopologyHooks, ShellMapperThatReturnsAFace) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorBrShell> square(KorBrTest_make_shell(KorBrTest_make_planar_square()));
  const std::string text =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(square.get(), false, 0, nullptr), 0); });
  Read r(text);
  ASSERT_TRUE(r.result.ok());
  // The hook is global, so it stays in force for later reads until it is reset. The checks between
  // setting and resetting are EXPECT and not ASSERT, so a failure cannot skip the reset and
  // disturb other tests.
  KorUtl_set_x_shell_mapper(face_mapper);
  KorCgEntity* e = nullptr;
  // Calls get_KorCgEntity directly, because Read::map would itself report a failed mapping as a
  // test failure. The out pointer must stay null so that the caller has nothing to delete.
  EXPECT_FALSE(r.x.get_KorCgEntity(1, e).ok());
  EXPECT_EQ(e, nullptr);
  KorUtl_set_x_shell_mapper(nullptr);
  // Maps the same records again without the hook. The refused attempt must leave them usable.
  std::unique_ptr<KorBrShell> back(r.map<KorBrShell>(1));
  EXPECT_TRUE(back);
}

TEST(KorXTopologyBadInput, ReferencesOutsideTheRunOrOfTheWrongKind) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorBrWire> wire(example_wire());
  const std::string wtext = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  const std::string shell =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), 0); });
  struct Case {
    const char* what;
    const std::string* text;
    const char* from;
    const char* to;
  };
  // In the edge record the third number names the curve (2) and the next two the vertices (3 and
  // 4), so putting 2 in a vertex place makes a vertex that is a curve. The wire and shell records
  // end with a count and the first member: "6 1" changed to "7 1" asks for a seventh face that the
  // cube's six cannot supply.
  const Case cases[] = {
      {"curve beyond the run", &wtext, "0 -1 2 3 4 f", "0 -1 9 3 4 f"},
      {"negative vertex", &wtext, "0 -1 2 3 4 f", "0 -1 2 -7 4 f"},
      {"vertex is a curve", &wtext, "0 -1 2 3 4 f", "0 -1 2 2 4 f"},
      {"vertex 0", &wtext, "0 -1 2 3 4 f", "0 -1 2 0 4 f"},
      {"chain short of its count", &wtext, "wire(w1){ 0 -1 -1 -1 1 1", "wire(w1){ 0 -1 -1 -1 3 1"},
      {"first face beyond the run", &shell, "shell{ 0 -1 -1 -1 6 1", "shell{ 0 -1 -1 -1 6 100000"},
      {"face chain loops", &shell, "shell{ 0 -1 -1 -1 6 1", "shell{ 0 -1 -1 -1 7 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Works on a copy, so that the changes of one case do not pile up in the next.
    std::string text = *c.text;
    const std::size_t at = text.find(c.from);
    // Ties the cases to the writer's layout. If the layout changed, the search would fail here
    // with a clear message; without the check, replace would throw on npos.
    ASSERT_NE(at, std::string::npos);
    // Only the first match is changed. The old and new pieces may differ in length, as with 1 and
    // 100000, so the length of the old one decides how much is cut out.
    text.replace(at, std::strlen(c.from), c.to);
    Read r(text);
    // Reading must succeed even with the bad number in place: references are resolved when an
    // object is mapped, and that is where the failure is expected.
    ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
    KorCgEntity* e = nullptr;
    EXPECT_FALSE(r.x.get_KorCgEntity(1, e).ok());
    EXPECT_EQ(e, nullptr);
  }
}

TEST(KorXTopologyRoundTrip, NamesWithWhiteSpaceKeepTheirEntity) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  cube->set_name(KorString("my shell"));
  cube->face(1)->set_name(KorString("f 1"));
  // The names in this test hold a blank, a tab and a line break, so that three kinds of white
  // space are covered, on entities of different kinds.
  cube->face(4)->geometry()->set_name(KorString("side\tsurface"));
  KorArray<KorBrEdge*> edges;
  cube->get_edges(edges);
  edges[3]->set_name(KorString("edge\nthree"));
  const std::string text =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(cube.get(), false, 0, nullptr), 0); });
  // A name sits in brackets between the record's type and its opening brace. White space is
  // replaced by an underscore on writing, and reading does not turn it back.
  EXPECT_NE(text.find("shell(my_shell){"), std::string::npos);
  EXPECT_NE(text.find("face(f_1){"), std::string::npos);
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  std::unique_ptr<KorBrShell> back(r.map<KorBrShell>(1));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->n_faces(), 6u);
  EXPECT_TRUE(back->check_validity().ok());
  // This helper does not look at names, so it passes although the names now differ. It shows that
  // the odd names did not shift any of the data after them.
  expect_same_shell(cube.get(), back.get());
  EXPECT_STREQ(back->name()->c_str(), "my_shell");
  ASSERT_NE(back->face(1)->name(), nullptr);
  EXPECT_STREQ(back->face(1)->name()->c_str(), "f_1");
  ASSERT_NE(back->face(4)->geometry()->name(), nullptr);
  EXPECT_STREQ(back->face(4)->geometry()->name()->c_str(), "side_surface");
  KorArray<KorBrEdge*> be;
  back->get_edges(be);
  ASSERT_NE(be[3]->name(), nullptr);
  EXPECT_STREQ(be[3]->name()->c_str(), "edge_three");
  // A wire and a vertex with blanks in their names, at top level.
  std::unique_ptr<KorBrWire> wire(example_wire());
  wire->set_name(KorString("wire one"));
  wire->edge(0)->start_vertex()->set_name(KorString("start point"));
  const std::string wtext = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  // Uses a transfer object of its own, so record 1 here is the wire and has nothing to do with the
  // shell read above.
  Read w(wtext);
  ASSERT_TRUE(w.result.ok()) << w.result.message().c_str();
  std::unique_ptr<KorBrWire> wback(w.map<KorBrWire>(1));
  ASSERT_TRUE(wback);
  EXPECT_STREQ(wback->name()->c_str(), "wire_one");
  ASSERT_NE(wback->edge(0)->start_vertex()->name(), nullptr);
  EXPECT_STREQ(wback->edge(0)->start_vertex()->name()->c_str(), "start_point");
}

namespace {

// A wire of one line edge over `range` of the line through `root` along
// `direction`.
KorBrWire* line_wire(const Kor3dPoint& root, const Kor3dVector& direction, const KorInterval& range) {
  auto* line = new KorCgLine(root, direction, range);
  // The vertices are taken from the line's own evaluated ends and not computed separately, so they
  // match the edge's ends exactly and the tests can ask for a distance of 0.
  auto* a = new KorBrVertex(line->start_position(), 0.001);
  auto* b = new KorBrVertex(line->end_position(), 0.001);
  KorArray<KorBrEdge*> edges;
  edges.append(new KorBrEdge(line, range, false, a, b, 0.001));
  // The caller owns the returned wire; the callers here put it straight into a unique_ptr.
  return new KorBrWire(edges, 0.001);
}

}  // namespace

TEST(KorXTopologyRoundTrip, LineEdgesKeepTheirRange) {
  // None of the ranges is [0, 1]: one ends beyond it, one also starts below 0 and one lies inside.
  // A reader that assumed [0, 1] for lines would fail in each case.
  struct Case {
    const char* what;
    KorInterval range;
  } cases[] = {{"[0, 2]", KorInterval(0, 2)}, {"[-1, 2]", KorInterval(-1, 2)}, {"[0.25, 0.5]", KorInterval(0.25, 0.5)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<KorBrWire> wire(line_wire(Kor3dPoint(0.5, 1, 0), Kor3dVector(1.0 / 3.0, 0.5, 0), c.range));
    const std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
    Read r(text);
    ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
    std::unique_ptr<KorBrWire> back(r.map<KorBrWire>(1));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->check_validity().ok()) << back->check_validity().message().c_str();
    const KorBrEdge* e = back->edge(0);
    EXPECT_EQ(e->range().start(), c.range.start());
    EXPECT_EQ(e->range().end(), c.range.end());
    // The line carries a range of its own beside the edge's range. Both are checked, since an edge
    // range outside its curve's range would make the edge invalid.
    EXPECT_EQ(e->geometry()->start_param(), c.range.start());
    EXPECT_EQ(e->geometry()->end_param(), c.range.end());
    Kor3dPoint p, q;
    ASSERT_TRUE(e->start_point(p) && e->end_point(q));
    EXPECT_EQ(dist(p, wire->edge(0)->start_vertex()->geometry()), 0.0);
    EXPECT_EQ(dist(q, wire->edge(0)->end_vertex()->geometry()), 0.0);
  }
  // Random lines and ranges: every wire comes back valid, its edge range,
  // line range and vertices bit for bit.
  const std::uint64_t seed = 20261213;
  // The fixed seed gives the same 200 instances on each run of one build. They may differ between
  // standard libraries, because the standard fixes the engine's output but not the distribution's,
  // and the order in which the arguments below draw their numbers is unspecified.
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> coordinate(-50.0, 50.0), magnitude(-3.0, 3.0);
  for (int k = 0; k < 200; ++k) {
    SCOPED_TRACE("seed " + std::to_string(seed) + ", instance " + std::to_string(k));
    const Kor3dPoint root(coordinate(gen), coordinate(gen), coordinate(gen));
    const Kor3dVector direction(coordinate(gen), coordinate(gen), coordinate(gen));
    // Scaling by a power of ten between -3 and 3 spreads the start over many magnitudes, up to
    // about 50000 on either side of zero, which tests the number format harder than evenly spread
    // values would.
    const double a = coordinate(gen) * std::pow(10.0, magnitude(gen));
    // The added 1e-3 keeps the interval from being empty even when the random length is close to
    // 0. Doubles near 50000 lie about 7e-12 apart, so the addition is not lost in rounding.
    const double b = a + std::fabs(coordinate(gen)) * std::pow(10.0, magnitude(gen)) + 1e-3;
    std::unique_ptr<KorBrWire> wire(line_wire(root, direction, KorInterval(a, b)));
    const std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
    Read r(text);
    ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
    std::unique_ptr<KorBrWire> back(r.map<KorBrWire>(1));
    ASSERT_TRUE(back);
    // A fatal check, so the test stops at the first bad instance. The trace then names its seed
    // and index, which is enough to find it again.
    ASSERT_TRUE(back->check_validity().ok()) << back->check_validity().message().c_str();
    const KorBrEdge* e = back->edge(0);
    EXPECT_EQ(e->range().start(), a);
    EXPECT_EQ(e->range().end(), b);
    EXPECT_EQ(e->geometry()->start_param(), a);
    EXPECT_EQ(e->geometry()->end_param(), b);
    EXPECT_EQ(e->start_vertex()->geometry(), wire->edge(0)->start_vertex()->geometry());
    EXPECT_EQ(e->end_vertex()->geometry(), wire->edge(0)->end_vertex()->geometry());
  }
  // A plane face whose natural boundary runs on lines beyond [0, 1], written
  // alone, comes back valid with the same edges.
  const KorInterval ur(-1, 2), vr(0, 3);
  // The domain [-1, 2] by [0, 3] leaves [0, 1] in both directions, and in u on both sides. The
  // intervals are locals passed by address, so they must live at least until the plane has been
  // built.
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(
      new KorBrFace(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur, &vr), true)));
  const std::string text =
      write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrShell(shell.get(), false, 0, nullptr), 0); });
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  std::unique_ptr<KorBrShell> back(r.map<KorBrShell>(1));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->check_validity().ok()) << back->check_validity().message().c_str();
  expect_same_shell(shell.get(), back.get());
}

TEST(KorXTopologyRoundTrip, LineRecordsWrittenWithoutRangeStillRead) {
  // Files written before line records carried their range: the line stands
  // for [0, 1], widened to every edge's range on it, so that edges stay
  // valid and the line keeps the points it had.
  std::unique_ptr<KorBrWire> wire(line_wire(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), KorInterval(0.5, 2)));
  std::string text = write_text([&](KorXTransObj& x) { EXPECT_EQ(x.add_KorBrWire(wire.get(), nullptr), 0); });
  const std::size_t at = text.find("range ");
  ASSERT_NE(at, std::string::npos);
  // Cuts from the word "range" through the line break: with the word at 100 and the break at 120,
  // 21 characters go. Leaving the break behind would put an empty line into the record.
  text.erase(at, text.find('\n', at) + 1 - at);
  // The wire has a single line edge, so one cut must be enough. A second range line would mean
  // that the text is not in the older form this test wants.
  ASSERT_EQ(text.find("range "), std::string::npos);
  Read r(text);
  ASSERT_TRUE(r.result.ok()) << r.result.message().c_str();
  std::unique_ptr<KorBrWire> back(r.map<KorBrWire>(1));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->check_validity().ok()) << back->check_validity().message().c_str();
  // The default [0, 1] joined with the edge's [0.5, 2] gives [0, 2] for the line, while the edge
  // keeps its own narrower range.
  EXPECT_EQ(back->edge(0)->geometry()->start_param(), 0.0);
  EXPECT_EQ(back->edge(0)->geometry()->end_param(), 2.0);
  EXPECT_EQ(back->edge(0)->range().start(), 0.5);
  EXPECT_EQ(back->edge(0)->range().end(), 2.0);
  // A lone line record without range reads over [0, 1].
  const std::string lone = "\nline{\nversion 0\nattrib 0\nstart_point 1 2 3\nvector 0 0 2\n}line\n";
  Read l(lone);
  ASSERT_TRUE(l.result.ok()) << l.result.message().c_str();
  std::unique_ptr<KorCgLine> line(l.map<KorCgLine>(1));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->start_param(), 0.0);
  EXPECT_EQ(line->end_param(), 1.0);
  // Start z 3 plus 1 times the direction's 2 gives 5, which confirms that the end is taken at
  // parameter 1.
  EXPECT_EQ(line->end_position().z(), 5.0);
}

TEST(KorXTopologyRoundTrip, FacesWrittenAloneComeBackWithTheirEdges) {
  // Every face of a sewn cube (edges shared with faces not written), the
  // square with a hole on a plane and on a spline, the bicubic face.
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  // Owns the faces that belong to no shell. `faces` holds plain pointers into this vector's
  // objects and into the cube, so both must outlive the loop.
  std::vector<std::unique_ptr<KorBrFace>> own;
  own.emplace_back(KorBrTest_make_square_with_hole(0.25, false));
  own.emplace_back(KorBrTest_make_square_with_hole(0.25, true));
  own.emplace_back(KorBrTest_make_bicubic_face());
  std::vector<const KorBrFace*> faces;
  for (std::size_t f = 0; f < cube->n_faces(); ++f) faces.push_back(cube->face(f));
  for (auto& f : own) faces.push_back(f.get());
  std::size_t diredges = 0;
  for (const KorBrFace* face : faces) {
    TempFile file;
    // KorXUtilities is used through static calls, so it is cleared before writing and again before
    // reading. What is read back should come from the file and not from anything left over from
    // the write.
    KorXUtilities::clear();
    ASSERT_TRUE(KorXUtilities::write_KorBrFace(file.get(), face, 0, false).ok());
    KorXUtilities::clear();
    KorBrFace* read = nullptr;
    // Writing leaves the file position at the end, so reading must start again from the beginning.
    file.rewind();
    const KorResult r = KorXUtilities::read_KorBrFace(file.get(), read);
    ASSERT_TRUE(r.ok()) << r.message().c_str();
    std::unique_ptr<KorBrFace> back(read);
    EXPECT_TRUE(back->check_validity().ok());
    KorArray<KorBrDirEdge*> a, b;
    face->get_diredges(a);
    back->get_diredges(b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      ++diredges;
      const KorBrEdge* ea = a[i]->edge();
      const KorBrEdge* eb = b[i]->edge();
      ASSERT_NE(eb, nullptr) << i;
      EXPECT_EQ(eb->range().start(), ea->range().start());
      EXPECT_EQ(eb->range().end(), ea->range().end());
      EXPECT_EQ(eb->tolerance(), ea->tolerance());
      // In the cube this edge serves two faces, but only one of them was written. The copy must
      // therefore have one directed edge and no trace of the neighbour.
      EXPECT_EQ(eb->n_diredges(), 1u);
      ASSERT_TRUE(eb->start_vertex() && eb->end_vertex());
      EXPECT_EQ(dist(eb->start_vertex()->geometry(), ea->start_vertex()->geometry()), 0.0);
      EXPECT_EQ(dist(eb->end_vertex()->geometry(), ea->end_vertex()->geometry()), 0.0);
    }
  }
  // Six cube faces with 4 directed edges, two faces with a hole with 5 and the bicubic face with 4
  // make 24 + 10 + 4 = 38. The total proves that the inner loop really ran for each face.
  EXPECT_EQ(diredges, 6u * 4u + 2u * 5u + 4u);
}
