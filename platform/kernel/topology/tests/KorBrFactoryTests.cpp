// Checked construction through the factory: what it builds, and the bad
// input it refuses with a clear result (open loops, edges whose curve misses
// their vertices, curves off the face's surface, bad numbers).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "KorTopologyTestSupport.h"

using namespace breptest;

namespace {

// Tests that build small B-rep pieces, either through a builder or by attaching them by hand, and
// then read back the results, messages and links between them. Construction runs from the face
// down to boundary, loop, vertices, edges and directed edges, since each step needs the object
// made before it. Most tests pair a good build with refused ones and check that a refusal leaves
// the output pointer null. Ownership is part of what is tested: geometry goes to the new object on
// success and stays with the test on failure, which then deletes it.
bool mentions(const KorResult& r, const char* text) {
  return std::string(r.message().c_str()).find(text) != std::string::npos;
}

// Builds the square [0, 1]^2 on the unit plane through the factory; with
// `gap` the third side ends short of the fourth side's start.
KorBrFace* build_square(KorBrBuilder& b, double gap = 0.0, KorResult* result = nullptr) {
  // Builds from the top down: the boundary needs the face, the loop needs the boundary, and each
  // directed edge needs its edge and the loop. The caller owns the returned face.
  KorBrFace* face = nullptr;
  KorResult r = b.construct_face(face, unit_plane(), nullptr, 0, KorBrFace::TrimmedBoundary);
  EXPECT_TRUE(r.ok());
  KorBrBoundary* boundary = nullptr;
  b.construct_boundary(boundary, face, nullptr, nullptr);
  KorBrLoop* loop = nullptr;
  b.construct_loop(loop, boundary);
  const KorUVPar c[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1)};
  KorBrVertex* v[4];
  for (int i = 0; i < 4; ++i) b.construct_vertex(v[i], Kor3dPoint(c[i].u(), c[i].v(), 0), 1e-6);
  for (int i = 0; i < 4; ++i) {
    KorUVPar from = c[i], to = c[(i + 1) % 4];
    // Side 2 runs from (1, 1) to (0, 1). A gap of 0.25 ends it at (0.25, 1) while side 3 still
    // starts at (0, 1), so the loop is open there.
    if (i == 2) to = KorUVPar(to.u() + gap, to.v());
    KorBrEdge* edge = nullptr;
    // The shortened side gets no end vertex. With v[3] its curve would end 0.25 away from that
    // vertex, far beyond the 1e-6 tolerance, and the edge would be refused before the loop could
    // be checked.
    KorBrVertex* end = (i == 2 && gap != 0.0) ? nullptr : v[(i + 1) % 4];
    r = b.construct_edge(edge, segment(Kor3dPoint(from.u(), from.v(), 0), Kor3dPoint(to.u(), to.v(), 0)),
                         KorInterval(0, 1), 1e-6, false, v[i], end);
    EXPECT_TRUE(r.ok()) << r.message().c_str();
    KorBrDirEdge* d = nullptr;
    // The uv segment uses the same corners and the same range 0 to 1 as the 3d segment, so curve
    // and edge agree at equal parameters.
    r = b.construct_diredge(d, KorBrSplSurfaceCurve::make_segment(face->geometry(), from, to, 0, 1), KorInterval(0, 1),
                            edge, loop, false, false);
    EXPECT_TRUE(r.ok()) << r.message().c_str();
  }
  // Handed back without an expectation, because a caller that passes a gap wants to see the
  // failure.
  if (result) *result = face->check_validity();
  return face;
}

}  // namespace

TEST(BrepConstruction, FactoryBuildsAValidSquareAndListsWhatItBuilt) {
  KorBrBuilder builder;
  Owned<KorBrFace> face(build_square(builder));
  EXPECT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  // face, boundary, loop, 4 vertices, 4 edges, 4 directed edges
  EXPECT_EQ(builder.built().size(), 15u);
  std::size_t n = 0;
  for (builder.entities().reset(); !builder.entities().done(); builder.entities().next()) ++n;
  EXPECT_EQ(n, 15u);
  EXPECT_TRUE(face->param_in_face(KorUVPar(0.5, 0.5)));
  // Every vertex is shared by two edges.
  KorArray<KorBrEdge*> edges;
  face->get_edges(edges);
  // Side i starts at corner i, so the four start vertices cover all four corners; each one also
  // ends the side before it.
  for (const KorBrEdge* e : edges) EXPECT_EQ(e->start_vertex()->n_edges(), 2u);
}

TEST(BrepConstruction, FaceWhoseLoopIsNotClosedIsRefused) {
  KorBrBuilder builder;
  KorResult check;
  Owned<KorBrFace> face(build_square(builder, 0.25, &check));
  ASSERT_TRUE(check.failed());
  EXPECT_TRUE(mentions(check, "not closed")) << check.message().c_str();
  EXPECT_EQ(check.code(), KorResult::Error);
  // Neither a shell nor the factory takes it; the face stays with the caller.
  KorBrShell* shell = nullptr;
  // The open face is tried on both routes to a shell, and each must leave the shell pointer null.
  // The face gets no shell, so its Owned holder can still delete it at the end.
  KorResult r = KorBr_CreateShell(face.get(), shell);
  EXPECT_TRUE(r.failed());
  EXPECT_TRUE(mentions(r, "not closed")) << r.message().c_str();
  EXPECT_EQ(shell, nullptr);
  EXPECT_EQ(face->shell(), nullptr);
  KorArray<KorBrFace*> faces{face.get()};
  r = builder.construct_shell(shell, faces, 1e-6, 1e-6);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(shell, nullptr);
}

TEST(BrepConstruction, EdgeWhoseCurveMissesItsVerticesIsRefused) {
  KorBrBuilder builder;
  KorBrVertex* a = nullptr;
  KorBrVertex* b = nullptr;
  builder.construct_vertex(a, Kor3dPoint(0, 0, 0), 1e-6);
  builder.construct_vertex(b, Kor3dPoint(1, 0, 0), 1e-6);
  // The test holds the vertices while edges come and go (a holder's last
  // release would delete them).
  a->add_ref();
  b->add_ref();
  struct Case {
    Kor3dPoint from, to;
    bool ok;
    bool reversed;
  };
  // All cases use vertices (0, 0, 0) and (1, 0, 0) and tolerance 1e-6: an end off by 0.001 is
  // refused, one off by 5e-7 passes.
  const Case cases[] = {
      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), true, false},
      {Kor3dPoint(1, 0, 0), Kor3dPoint(0, 0, 0), true, true},        // runs the other way: taken reversed
      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0.001, 0), false, false},  // misses the end vertex
      {Kor3dPoint(0, 0, 1), Kor3dPoint(1, 0, 1), false, false},      // misses both
      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 5e-7, 0), true, false},    // within the tolerance
  };
  for (const Case& c : cases) {
    KorBrEdge* edge = nullptr;
    // A new curve for each case, because an accepted edge takes it over and deletes it with
    // itself.
    KorCgSplineCurve* curve = segment(c.from, c.to);
    KorResult r = builder.construct_edge(edge, curve, KorInterval(0, 1), 1e-6, false, a, b);
    EXPECT_EQ(r.ok(), c.ok) << r.message().c_str();
    if (!c.ok) {
      EXPECT_EQ(edge, nullptr);
      EXPECT_TRUE(mentions(r, "does not reach its vertices")) << r.message().c_str();
      delete curve;  // not taken on failure
      continue;
    }
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->geometry_reversed_from_edge(), c.reversed);
    EXPECT_TRUE(edge->check_validity().ok()) << edge->check_validity().message().c_str();
    // Deleting the edge also detaches it from both vertices, so the next case starts clean and the
    // counts after the loop can be exact.
    delete edge;
  }
  EXPECT_EQ(a->n_edges(), 0u);
  // Only the reference added by the test is left, so the release below deletes the vertex.
  EXPECT_EQ(a->n_refs(), 1);
  KorBr_release(a);
  KorBr_release(b);
}

TEST(BrepConstruction, EdgeCheckReportsAVertexMovedAway) {
  auto* a = new KorBrVertex(Kor3dPoint(0, 0, 0));
  auto* b = new KorBrVertex(Kor3dPoint(1, 0, 0));
  Owned<KorBrEdge> edge(new KorBrEdge(segment(a->geometry(), b->geometry()), KorInterval(0, 1), false, a, b));
  EXPECT_TRUE(edge->check_validity().ok());
  // Only the vertex moves. The curve still ends at (1, 0, 0), now a distance of 1 away from it.
  b->set_geometry(Kor3dPoint(1, 1, 0));
  const KorResult r = edge->check_validity();
  EXPECT_TRUE(r.failed());
  EXPECT_TRUE(mentions(r, "end vertex")) << r.message().c_str();
}

TEST(BrepConstruction, BadNumbersAndMismatchesAreRefused) {
  KorBrBuilder builder;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KorBrVertex* v = nullptr;
  EXPECT_TRUE(builder.construct_vertex(v, Kor3dPoint(nan, 0, 0), 1e-6).failed());
  // A finite coordinate can be refused too: 2e6 is too large, just as NaN and a negative tolerance
  // are not accepted.
  EXPECT_TRUE(builder.construct_vertex(v, Kor3dPoint(2e6, 0, 0), 1e-6).failed());
  EXPECT_TRUE(builder.construct_vertex(v, Kor3dPoint(0, 0, 0), -1.0).failed());
  EXPECT_EQ(v, nullptr);

  KorBrEdge* e = nullptr;
  KorCgSplineCurve* curve = segment(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  // The segment is defined over 0 to 1, so an interval up to 2 runs past its end. The same curve
  // goes into all three calls because a refusal does not take it; it is deleted once afterwards.
  EXPECT_TRUE(builder.construct_edge(e, curve, KorInterval(0, 2), 1e-6, false, nullptr, nullptr).failed());
  EXPECT_TRUE(builder.construct_edge(e, curve, KorInterval(0, 1), nan, false, nullptr, nullptr).failed());
  EXPECT_TRUE(builder.construct_edge(e, curve, KorInterval(), 1e-6, false, nullptr, nullptr).failed());
  delete curve;

  KorBrFace* face = nullptr;
  EXPECT_TRUE(builder.construct_face(face, nullptr, nullptr, 0, 2).failed());
  KorCgPlane* plane = unit_plane();
  // Orientation 2 is refused and 1 accepted, the latter meaning reversed to the shell normal. The
  // plane survives the refusal and is passed again; after the success it belongs to the face.
  EXPECT_TRUE(builder.construct_face(face, plane, nullptr, 2, 2).failed());
  ASSERT_TRUE(builder.construct_face(face, plane, nullptr, 1, 2).ok());
  Owned<KorBrFace> own(face);
  EXPECT_TRUE(face->reversed_to_shell_normal());
  KorBrBoundary* boundary = nullptr;
  KorBrLoop* loop = nullptr;
  builder.construct_boundary(boundary, face, nullptr, nullptr);
  builder.construct_loop(loop, boundary);
  KorBrLoop* second = nullptr;
  // A boundary has room for two loops; the second lands in loop2 and a third is refused.
  ASSERT_TRUE(builder.construct_loop(second, boundary).ok());
  EXPECT_EQ(boundary->loop2(), second);
  KorBrLoop* third = nullptr;
  EXPECT_TRUE(builder.construct_loop(third, boundary).failed());
  // A surface curve on another surface.
  Owned<KorCgPlane> other(unit_plane());
  // This plane comes from the same helper as the face's but is a separate object, so equal shape
  // is not enough to be accepted.
  KorBrSurfaceCurve* off = KorBrSplSurfaceCurve::make_segment(other.get(), KorUVPar(0, 0), KorUVPar(1, 0), 0, 1);
  KorBrDirEdge* d = nullptr;
  KorResult r = builder.construct_diredge(d, off, KorInterval(0, 1), nullptr, loop, false, false);
  EXPECT_TRUE(r.failed());
  EXPECT_TRUE(mentions(r, "face's surface")) << r.message().c_str();
  // An interval beyond the curve.
  off->set_surface_ref(face->geometry());
  EXPECT_TRUE(builder.construct_diredge(d, off, KorInterval(0, 3), nullptr, loop, false, false).failed());
  // An edge whose vertices the surface curve does not reach.
  auto* a = new KorBrVertex(Kor3dPoint(0, 1, 0));
  auto* b = new KorBrVertex(Kor3dPoint(1, 1, 0));
  // The edge lies at y = 1 while the surface curve runs along v = 0, so their ends are 1 apart.
  Owned<KorBrEdge> far(new KorBrEdge(segment(a->geometry(), b->geometry()), KorInterval(0, 1), false, a, b));
  r = builder.construct_diredge(d, off, KorInterval(0, 1), far.get(), loop, false, false);
  EXPECT_TRUE(r.failed());
  EXPECT_TRUE(mentions(r, "does not reach")) << r.message().c_str();
  EXPECT_EQ(d, nullptr);
  // Every attempt was refused, so the curve still belongs to the test and the loop stayed empty.
  delete off;
  EXPECT_EQ(loop->n_diredges(), 0u);
}

TEST(BrepConstruction, TopologyAttachmentsRefuseDoubleMembership) {
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  KorBrLoop* loop = face->boundary(0)->loop1();
  KorBrDirEdge* d = loop->diredge(1);
  KorBrLoop other;
  // The directed edge already sits in the face's loop; a second loop must not take it as well.
  EXPECT_TRUE(other.attach_diredge(d).failed());
  EXPECT_TRUE(loop->attach_diredge(nullptr).failed());
  KorBrDirEdge stranger;
  EXPECT_TRUE(loop->detach_diredge(&stranger).failed());
  EXPECT_TRUE(face->attach_boundary(face->boundary(0)).failed());
  KorBrShell shell;
  ASSERT_TRUE(shell.add_face(face.get()).ok());
  KorBrShell second;
  EXPECT_TRUE(second.add_face(face.get()).failed());
  // Without this the shell and the Owned holder would both claim the face when the test ends.
  ASSERT_TRUE(shell.remove_face(face.get()).ok());  // hand back: the test owns it again
  EXPECT_EQ(face->shell(), nullptr);
  EXPECT_EQ(face->n_refs(), 0);
}

TEST(BrepConstruction, ShellFactoryStitchesFacesAndSurfacesIntoPieces) {
  KorArray<KorBrFace*> cube;
  KorBrTest_make_unit_cube_faces(cube);
  KorArray<KorCgEntity*> list;
  for (KorBrFace* f : cube) list.append(f);
  // A surface of its own, away from the cube, and a curve that stays.
  list.append(new KorCgPlane(Kor3dPoint(5, 5, 5), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  KorCgSplineCurve* curve = segment(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  // List positions matter below: 0 to 5 are the cube's faces, 6 is the plane and 7 the curve.
  list.append(curve);
  KorBrShellFactory factory(list);
  // Settings go in before stitch, which works only once per factory.
  factory.stitch_controller().set_stitch_tolerance(1e-6);
  factory.stitch_controller().set_n_check_points(5);
  ASSERT_TRUE(factory.stitch().normal());
  EXPECT_TRUE(factory.stitch().failed());  // once only
  // Faces and the surface were taken; the curve stays.
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(list[i], nullptr);
  EXPECT_EQ(list[7], curve);
  // The six cube faces join into one closed shell, while the distant plane shares no edge with
  // them and becomes an open shell of one face.
  ASSERT_EQ(factory.shells().size(), 2u);
  std::size_t n = 0;
  for (factory.entities().reset(); !factory.entities().done(); factory.entities().next()) ++n;
  EXPECT_EQ(n, 2u);
  Owned<KorBrShell> closed(KorBrShell::cast(factory.shells()[0]));
  Owned<KorBrShell> single(KorBrShell::cast(factory.shells()[1]));
  EXPECT_EQ(closed->shape(), KorBrShell::Closed);
  EXPECT_EQ(closed->n_faces(), 6u);
  // Measured from the cube's centre, a positive value means the face normal points outward.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_GT(outwardness(closed->face(i), Kor3dPoint(0.5, 0.5, 0.5)), 0.0);
  EXPECT_EQ(single->n_faces(), 1u);
  EXPECT_EQ(single->shape(), KorBrShell::Open);
  delete curve;
  KorArray<KorCgEntity*> none;
  KorBrShellFactory bad(none);
  bad.stitch_controller().set_n_check_points(0);
  EXPECT_TRUE(bad.stitch().failed());
}

TEST(BrepConstruction, OrientationConflictFailsAndChangesNothing) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  // One use of one edge claims the wrong direction: no orientation fits.
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  KorBrDirEdge* d = edges[0]->diredge(0);
  // Flipping one of the edge's two uses makes its two faces demand opposite orientations, while
  // the paths round the cube's other edges still demand the old ones.
  d->set_reversed_from_edge(!d->reversed_from_edge());
  unsigned char before[6];
  for (std::size_t i = 0; i < 6; ++i) before[i] = shell->face(i)->orientation();
  const KorResult r = shell->orientate_normal(0);
  EXPECT_TRUE(r.failed());
  EXPECT_TRUE(mentions(r, "cannot be oriented")) << r.message().c_str();
  // A failed orientation must not leave some faces turned, so each one is compared with the value
  // saved before the call.
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(shell->face(i)->orientation(), before[i]);
  EXPECT_TRUE(shell->check_validity().failed());
}
