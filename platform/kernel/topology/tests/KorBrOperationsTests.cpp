// Edits of the B-rep: geometry replacement of faces, edges and directed
// edges (with the ownership of the geometry passed in), the split of a
// directed edge, alone and on an edge shared by two faces, what sewing
// keeps when non-manifold edges are not permitted, and sewing at hostile
// scales (far coordinates, tolerances not small against the model).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KorTopologyTestSupport.h"

using namespace breptest;

namespace {

// A factory that offers the protected split for the tests.
class SplitFactory : public KorBrFactory {
 public:
  KorDynIterator<KorCgEntity>& entities() override { return none_; }
  using KorBrFactory::split_diredge;

 private:
  KorArray<KorCgEntity*> empty_;
  KorDynListIterator<KorCgEntity> none_{empty_};
};

// The face of the cube at z = 1 (the top).
KorBrFace* top_face(const KorBrShell* shell) {
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    Kor3dPoint p;
    centre_normal(shell->face(i), &p);
    if (std::fabs(p.z() - 1.0) < 1e-12) return shell->face(i);
  }
  return nullptr;
}

}  // namespace

TEST(BrepReplaceGeometry, FaceTakesAnOffsetSurfaceAndItsEdgesFollow) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  KorBrFace* top = top_face(shell.get());
  ASSERT_NE(top, nullptr);
  // The offset of the top: the same surface lifted by 0.5.
  KorCgSurface* lifted = top->geometry()->clone();
  ASSERT_TRUE(lifted->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 0.5))).ok());
  ASSERT_TRUE(KorBr_replace_geometry(top, lifted, true).ok());
  EXPECT_EQ(top->geometry(), lifted);
  KorArray<KorBrDirEdge*> diredges;
  top->get_diredges(diredges);
  for (const KorBrDirEdge* d : diredges) {
    EXPECT_EQ(d->surface_curve(0)->surface_ref(), lifted);
    const KorBrEdge* e = d->edge();
    for (double f : {0.0, 0.5, 1.0}) {
      const double t = d->interval().param(f);
      EXPECT_LT(e->geometry()->position(t).distance(d->surface_curve(0)->position(t)), 1e-9);
    }
    EXPECT_NEAR(e->start_vertex()->geometry().z(), 1.5, 1e-12);
    EXPECT_TRUE(e->check_validity().ok()) << e->check_validity().message().c_str();
  }
  EXPECT_TRUE(top->check_validity().ok()) << top->check_validity().message().c_str();
  // The side faces now miss the moved edges: the shell reports it.
  EXPECT_TRUE(shell->check_validity().failed());
}

// Faces of wave shells (cut from one bicubic wave; the turned shell has faces
// reversed in u and with u and v exchanged) take moved and turned copies of
// their surfaces: every edge rebuilt from its directed edge follows the
// surface curve on the new surface along its whole interval, measured at 65
// points, and its vertices sit at the curve's ends.
TEST(BrepReplaceGeometry, SplineFacesRebuildTheirBoundaryEdgesOnTheNewSurface) {
  for (int seed = 0; seed < 6; ++seed) {
    const bool turned = seed % 2 == 1;
    Owned<KorBrShell> shell(KorBrTest_make_wave_shell(9 + seed, 6.0 + seed, 2 + seed % 3, turned));
    ASSERT_TRUE(shell) << "seed " << seed;
    const Kor3dVector shift(0.3 * seed - 0.7, 1.1 - 0.2 * seed, 0.5 + 0.1 * seed);
    const Kor3dTransform move = Kor3dTransform::translation(shift);
    for (std::size_t i = 0; i < shell->n_faces(); ++i) {
      KorBrFace* face = shell->face(i);
      KorCgSurface* moved = face->geometry()->clone();
      ASSERT_TRUE(moved->transform(move).ok());
      ASSERT_TRUE(KorBr_replace_geometry(face, moved, true).ok()) << "seed " << seed << " face " << i;
      KorArray<KorBrDirEdge*> diredges;
      face->get_diredges(diredges);
      for (const KorBrDirEdge* d : diredges) {
        const KorBrEdge* e = d->edge();
        ASSERT_TRUE(e && e->geometry());
        double worst = 0.0;
        for (int k = 0; k <= 64; ++k) {
          const double t = d->interval().param(k / 64.0);
          worst = std::max(worst, e->geometry()->position(t).distance(d->surface_curve(0)->position(t)));
        }
        EXPECT_LT(worst, 1e-9) << "seed " << seed << " face " << i;
        const double t0 = d->interval().param(0.0), t1 = d->interval().param(1.0);
        const Kor3dPoint a = d->surface_curve(0)->position(t0), b = d->surface_curve(0)->position(t1);
        const Kor3dPoint v0 = e->start_vertex()->geometry(), v1 = e->end_vertex()->geometry();
        EXPECT_LT(std::min(v0.distance(a) + v1.distance(b), v0.distance(b) + v1.distance(a)), 1e-9)
            << "seed " << seed << " face " << i;
      }
    }
  }
}

TEST(BrepReplaceGeometry, FaceWithoutTopologyUpdateKeepsItsEdges) {
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  const KorInterval ur(0.0, 2.0), vr(-1.0, 1.0);
  KorCgSurface* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur, &vr);
  ASSERT_TRUE(KorBr_replace_geometry(face.get(), plane, false).ok());
  // A natural face's boundary curves follow the new uv box.
  KorInterval u, v;
  ASSERT_TRUE(face->get_uv_ranges(u, v).ok());
  EXPECT_EQ(u, ur);
  EXPECT_EQ(v, vr);
  KorArray<KorArray<KorUVPar>> polys;
  face->get_uv_polygons(polys);
  for (const KorUVPar& p : polys[0]) {
    EXPECT_TRUE(std::fabs(p.u()) < 1e-12 || std::fabs(p.u() - 2.0) < 1e-12 || std::fabs(p.v() + 1.0) < 1e-12 ||
                std::fabs(p.v() - 1.0) < 1e-12);
  }
  // The edges were not touched.
  KorArray<KorBrEdge*> edges;
  face->get_edges(edges);
  EXPECT_NEAR(edges[0]->end_vertex()->geometry().x(), 1.0, 1e-12);
}

TEST(BrepReplaceGeometry, RefusedGeometryIsDeleted) {
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  // An invalid surface is refused and deleted (the leak check would see it).
  EXPECT_TRUE(KorBr_replace_geometry(face.get(), new KorCgSplineSurface(), true).failed());
  EXPECT_TRUE(KorBr_replace_geometry(static_cast<KorBrFace*>(nullptr), unit_plane(), true).failed());
  KorArray<KorBrEdge*> edges;
  face->get_edges(edges);
  EXPECT_TRUE(
      KorBr_replace_geometry(edges[0], segment(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)), KorInterval(0, 2), true)
          .failed());
  KorArray<KorBrDirEdge*> diredges;
  face->get_diredges(diredges);
  EXPECT_TRUE(
      KorBr_replace_geometry(diredges[0],
                             KorBrSplSurfaceCurve::make_segment(face->geometry(), KorUVPar(0, 0), KorUVPar(1, 0), 0, 1),
                             KorInterval(0, 3), true)
          .failed());
  EXPECT_TRUE(face->check_validity().ok());
}

TEST(BrepReplaceGeometry, EdgeAndDirectedEdgeTakeNewCurves) {
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  KorArray<KorBrDirEdge*> diredges;
  face->get_diredges(diredges);
  KorBrDirEdge* d = diredges[0];  // v = 0, u from 0 to 1
  // A bowed curve from (0, 0) to (1, 0) in uv, over [0, 2].
  KorArray<KorUVPar> pts{KorUVPar(0, 0), KorUVPar(0.5, 0.2), KorUVPar(1, 0)};
  auto* bowed = new KorBrSplSurfaceCurve(nullptr, KorSbQrtBSpline(2, {0.0, 2.0}, {3, 3}), pts);
  ASSERT_TRUE(KorBr_replace_geometry(d, bowed, KorInterval(0, 2), true).ok());
  EXPECT_EQ(d->surface_curve(0), bowed);
  EXPECT_EQ(bowed->surface_ref(), face->geometry());
  EXPECT_EQ(d->interval(), KorInterval(0, 2));
  const KorBrEdge* e = d->edge();
  EXPECT_NEAR(e->geometry()->position(1.0).y(), 0.1, 1e-9);
  EXPECT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  EXPECT_FALSE(face->param_in_face(KorUVPar(0.5, 0.05)));

  KorArray<KorBrEdge*> edges;
  face->get_edges(edges);
  KorBrEdge* side = edges[1];
  ASSERT_TRUE(KorBr_replace_geometry(side, segment(Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0.5)), true).ok());
  EXPECT_NEAR(side->end_vertex()->geometry().z(), 0.5, 1e-12);
}

TEST(BrepSplit, SplittingASharedEdgeSplitsBothFacesConsistently) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  KorBrFace* top = top_face(shell.get());
  ASSERT_NE(top, nullptr);
  KorBrLoop* loop = top->boundary(0)->loop1();
  const std::size_t index = 2;  // a directed edge that runs reversed to its loop
  KorBrDirEdge* d = loop->diredge(index);
  ASSERT_TRUE(d->reversed_from_loop());
  KorBrEdge* edge = d->edge();
  KorBrDirEdge* partner = edge->diredge(0) == d ? edge->diredge(1) : edge->diredge(0);
  KorBrLoop* partner_loop = partner->loop();
  const Kor3dPoint split_point = d->surface_curve(0)->position(d->interval().param(0.3));
  SplitFactory factory;
  KorBrDirEdge* second = nullptr;
  const double t = d->interval().param(0.3);
  const KorInterval before = d->interval();
  ASSERT_TRUE(factory.split_diredge(d, t, second).ok());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(d->interval(), KorInterval(before.start(), t));
  EXPECT_EQ(second->interval(), KorInterval(t, before.end()));
  EXPECT_NE(second->surface_curve(0), d->surface_curve(0));
  // In loop order the piece [t, end] comes first because d runs reversed.
  EXPECT_EQ(loop->n_diredges(), 5u);
  EXPECT_EQ(loop->diredge(index), second);
  EXPECT_EQ(loop->diredge(index + 1), d);
  EXPECT_EQ(partner_loop->n_diredges(), 5u);
  // 13 edges, 9 vertices, each edge still used twice, all valid and closed.
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  EXPECT_EQ(edges.size(), 13u);
  for (const KorBrEdge* e : edges) EXPECT_EQ(shell->n_uses(e), 2u);
  KorArray<KorBrVertex*> vertices;
  shell->get_vertices(vertices);
  EXPECT_EQ(vertices.size(), 9u);
  EXPECT_TRUE(shell->check_validity().ok()) << shell->check_validity().message().c_str();
  EXPECT_EQ(shell->evaluate_shape(), KorBrShell::Closed);
  // The new vertex lies at the split point and joins the two pieces.
  const KorBrVertex* v = d->edge()->vertex(!d->reversed_from_edge());
  ASSERT_NE(v, nullptr);
  EXPECT_LT(v->geometry().distance(split_point), 1e-9);
  EXPECT_EQ(v->n_edges(), 2u);
  EXPECT_NE(d->edge(), second->edge());
  // Orientation still agrees across every edge.
  Owned<KorBrShell> copy(shell->clone());
  ASSERT_TRUE(shell->orientate_normal(0).ok());
  for (std::size_t i = 0; i < shell->n_faces(); ++i)
    EXPECT_EQ(shell->face(i)->orientation(), copy->face(i)->orientation());
}

TEST(BrepSplit, SplittingAForwardDirectedEdgeWithoutEdge) {
  Owned<KorCgPlane> keep(unit_plane());
  Owned<KorBrFace> face(new KorBrFace(keep->clone(), false));
  auto* loop = new KorBrLoop();
  const KorUVPar c[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1)};
  for (int i = 0; i < 4; ++i)
    loop->attach_diredge(
        new KorBrDirEdge(KorBrSplSurfaceCurve::make_segment(face->geometry(), c[i], c[(i + 1) % 4], 0, 1),
                         KorInterval(0, 1), nullptr, false, false));
  auto* boundary = new KorBrBoundary();
  boundary->attach_loop1(loop);
  face->attach_boundary(boundary);
  ASSERT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  SplitFactory factory;
  KorBrDirEdge* second = nullptr;
  ASSERT_TRUE(factory.split_diredge(loop->diredge(1), 0.5, second).ok());
  EXPECT_EQ(loop->n_diredges(), 5u);
  EXPECT_EQ(loop->diredge(2), second);
  EXPECT_EQ(second->edge(), nullptr);
  EXPECT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  // Parameters at or beyond the ends are refused and change nothing.
  for (double t : {0.0, 0.5, -1.0, 2.0}) {
    KorBrDirEdge* none = nullptr;
    EXPECT_TRUE(factory.split_diredge(second, t, none).failed()) << t;
    EXPECT_EQ(none, nullptr);
  }
  KorBrDirEdge* none = nullptr;
  EXPECT_TRUE(factory.split_diredge(nullptr, 0.5, none).failed());
  EXPECT_EQ(loop->n_diredges(), 5u);
}

// Three unit squares turned about the x axis share their edge on it: all
// three take one edge there, or only the first two when non-manifold edges
// are not permitted (the third's edge is counted as refused).
TEST(BrepSewing, ThirdFaceAtAnEdgeOnlyWhenNonManifoldEdgesArePermitted) {
  for (bool permitted : {false, true}) {
    KorArray<KorBrFace*> faces;
    for (double angle : {0.0, 2.0, 4.0}) {
      KorBrFace* face = KorBrTest_make_planar_square();
      face->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), angle));
      faces.append(face);
    }
    const KorBrSewing sewing = KorBr_sew_faces(faces, 1e-6, 3, permitted);
    EXPECT_EQ(sewing.vertices.size(), 8u) << permitted;
    EXPECT_EQ(sewing.edges.size(), permitted ? 10u : 11u) << permitted;
    EXPECT_EQ(sewing.refused_edges, permitted ? 0 : 1) << permitted;
    // The refused merge names the kept edge it would have joined.
    ASSERT_EQ(sewing.non_manifold_edges.size(), permitted ? 0u : 1u) << permitted;
    if (!permitted) {
      EXPECT_EQ(sewing.non_manifold_edges[0]->n_diredges(), 2u);
    }
    std::size_t shared = 0;
    for (const KorBrEdge* e : sewing.edges) shared = std::max(shared, e->n_diredges());
    EXPECT_EQ(shared, permitted ? 3u : 2u) << permitted;
    const Owned<KorBrShell> shell = unsewn_shell(faces);  // takes the faces
    EXPECT_NE(shell, nullptr);
  }
}

// Far from the origin against a fine tolerance the vertex grid's cell index
// overflowed its integer; the sewing itself still merges what coincides.
TEST(BrepSewing, FarCoordinatesAgainstAFineToleranceKeepTheGridInTheIntegers) {
  for (double x : {1e13, -1e15, 4e15}) {  // x + 1 is still a double of its own
    KorArray<KorBrFace*> faces;
    for (double angle : {0.0, 2.0}) {
      KorBrFace* face = KorBrTest_make_planar_square();
      face->transform(Kor3dTransform::rotation(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), angle));
      faces.append(face);
    }
    // moved vertex by vertex: only the positions matter to the grid
    std::vector<KorBrVertex*> moved;
    for (KorBrFace* f : faces) {
      KorArray<KorBrEdge*> edges;
      f->get_edges(edges);
      for (KorBrEdge* e : edges)
        for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
          if (std::find(moved.begin(), moved.end(), v) == moved.end()) {
            moved.push_back(v);
            v->set_geometry(Kor3dPoint(v->geometry().x() + x, v->geometry().y(), v->geometry().z()));
          }
    }
    const KorBrSewing sewing = KorBr_sew_faces(faces, 1e-6, 3);
    EXPECT_EQ(sewing.vertices.size(), 6u) << x;
    EXPECT_EQ(sewing.edges.size(), 7u) << x;
    for (KorBrFace* f : faces) delete f;
  }
}

// A shell is refused before anything changes when a face lies beyond the
// model space or the tolerance would merge two vertices of one face (the
// cube's edges are 1 long).
TEST(BrepSewing, ShellsAtScalesBeyondTheModelAreRefused) {
  struct Row {
    const char* name;
    Kor3dVector at;
    double tolerance;
    const char* why;  // null: a closed shell
  } rows[] = {
      {"HalfTheEdge", Kor3dVector(0, 0, 0), 0.5, nullptr},
      {"InsideTheModel", Kor3dVector(-5e5, 5e5, 0), 1e-6, nullptr},
      {"TheEdge", Kor3dVector(0, 0, 0), 1.0, "not small against the model"},
      {"Two", Kor3dVector(0, 0, 0), 2.0, "not small against the model"},
      {"LargestDoubles", Kor3dVector(0, 0, 0), 1e300, "not small against the model"},
      {"BeyondTheModel", Kor3dVector(0, 0, 2e6), 1e-6, "outside the model space"},
      {"FarBeyondTheModel", Kor3dVector(1e13, 0, 0), 1e-6, "outside the model space"},
  };
  for (const Row& row : rows) {
    KorArray<KorBrFace*> faces;
    KorBrTest_make_unit_cube_faces(faces);
    for (KorBrFace* f : faces) ASSERT_TRUE(f->transform(Kor3dTransform::translation(row.at)).ok()) << row.name;
    KorBrShellOptions options;
    options.tolerance = row.tolerance;
    KorBrShell* shell = nullptr;
    const KorResult r = KorBr_CreateShell(faces, shell, &options);
    if (!row.why) {
      ASSERT_TRUE(r.ok()) << row.name << ": " << r.message().c_str();
      const Owned<KorBrShell> owned(shell);
      EXPECT_EQ(shell->shape(), KorBrShell::Closed) << row.name;
      continue;
    }
    EXPECT_TRUE(r.failed()) << row.name;
    EXPECT_EQ(shell, nullptr) << row.name;
    EXPECT_NE(std::string(r.message().c_str()).find(row.why), std::string::npos)
        << row.name << ": " << r.message().c_str();
    // nothing was sewn: the faces share no edge
    KorArray<KorBrEdge*> edges, all;
    for (const KorBrFace* f : faces) {
      f->get_edges(edges);
      for (KorBrEdge* e : edges) EXPECT_EQ(e->n_diredges(), 1u) << row.name;
    }
    const Owned<KorBrShell> owned = unsewn_shell(faces);
  }
}
