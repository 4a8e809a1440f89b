// Structure of the B-rep: the unit cube and its sewing, natural faces, the
// face with a hole, orientation, shapes, the inside test and iterators.
#include <gtest/gtest.h>

#include <set>

#include "KorAssertionRecorder.h"
#include "KorTopologyTestSupport.h"

using namespace breptest;

namespace {

// Builds cubes, natural faces, a face with a hole and a face put together by hand, and checks
// their connections, orientation and geometry. The cube tests compare sewn, unsewn and open
// shells, since sharing edges is what lets neighbouring faces agree on a side. The face tests
// cover the uv side: loop direction, the inside test, exchanging u and v, and deep copies.
// expect_outward is the common check that each face of a unit cube points away from its centre.
void expect_outward(const KorBrShell* shell) {
  const Kor3dPoint centre(0.5, 0.5, 0.5);
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    EXPECT_NEAR(centre_normal(shell->face(i)).length(), 1.0, 1e-12);
    // Each face lies 0.5 from the centre of the cube, so the bound sits just below that distance.
    EXPECT_GT(outwardness(shell->face(i), centre), 0.49) << "face " << i << " points inward";
  }
}

}  // namespace

TEST(BrepCube, SewnCubeHasTwelveSharedEdgesAndEightVertices) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  ASSERT_TRUE(shell);
  EXPECT_TRUE(shell->check_validity().ok()) << shell->check_validity().message().c_str();
  EXPECT_EQ(shell->n_faces(), 6u);
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  // Six faces with four sides make 24 uses; shared in pairs they leave 12 edges.
  ASSERT_EQ(edges.size(), 12u);
  for (const KorBrEdge* e : edges) {
    EXPECT_EQ(e->n_diredges(), 2u);
    EXPECT_EQ(shell->n_uses(e), 2u);
    // The two uses lie on different faces and traverse the edge in opposite
    // directions relative to their normals.
    const KorBrDirEdge* a = e->diredge(0);
    const KorBrDirEdge* b = e->diredge(1);
    EXPECT_NE(a->face(), b->face());
    // The loop's direction along the edge is multiplied by the face's orientation in the shell. If
    // one use gives 1, the other must give -1: it either runs against the edge on an unreversed
    // face or along it on a reversed one.
    const int sa = (a->loop_runs_along_edge() ? 1 : -1) * a->face()->orientation_to_shell();
    const int sb = (b->loop_runs_along_edge() ? 1 : -1) * b->face()->orientation_to_shell();
    EXPECT_EQ(sa, -sb);
    EXPECT_TRUE(e->check_validity().ok()) << e->check_validity().message().c_str();
  }
  KorArray<KorBrVertex*> vertices;
  shell->get_vertices(vertices);
  ASSERT_EQ(vertices.size(), 8u);
  // A set of coordinates shows that the 8 vertices are 8 different corners, with no two at the
  // same place.
  std::set<std::tuple<double, double, double>> corners;
  for (const KorBrVertex* v : vertices) {
    EXPECT_EQ(v->n_edges(), 3u);
    corners.insert({v->geometry().x(), v->geometry().y(), v->geometry().z()});
  }
  EXPECT_EQ(corners.size(), 8u);
  EXPECT_EQ(shell->shape(), KorBrShell::Closed);
  expect_outward(shell.get());
  const Kor3dBBox box = shell->bbox();
  EXPECT_NEAR(box.min().x(), 0.0, 1e-12);
  EXPECT_NEAR(box.max().z(), 1.0, 1e-12);
}

TEST(BrepCube, UnsewnFacesKeepTheirOwnEdges) {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  ASSERT_EQ(faces.size(), 6u);
  Owned<KorBrShell> shell = unsewn_shell(faces);
  ASSERT_NE(shell, nullptr);
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  // Nothing is shared, so each of the 6 faces keeps 4 edges of its own.
  EXPECT_EQ(edges.size(), 24u);
  EXPECT_EQ(shell->evaluate_shape(), KorBrShell::Multiple);
  // Without sewing nothing connects the faces: each keeps its orientation.
  int inward = 0;
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    if (outwardness(shell->face(i), Kor3dPoint(0.5, 0.5, 0.5)) < 0.0) ++inward;
  }
  // The cube's faces are made with three normals pointing inward; sewing is what turns these
  // outward in the test above.
  EXPECT_EQ(inward, 3);
}

TEST(BrepCube, OrientateNormalTurnsAClosedShellInwardOrOutward) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  ASSERT_TRUE(shell);
  // 1 asks for normals pointing inward, 0 for outward.
  ASSERT_TRUE(shell->orientate_normal(1).ok());
  const Kor3dPoint centre(0.5, 0.5, 0.5);
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    EXPECT_LT(outwardness(shell->face(i), centre), 0.0);
  }
  // Flipping one face by hand and orienting again gives all outward.
  shell->face(2)->set_reversed_to_shell_normal(!shell->face(2)->reversed_to_shell_normal());
  ASSERT_TRUE(shell->orientate_normal(0).ok());
  expect_outward(shell.get());
}

TEST(BrepCube, EnclosedVolumeIsSignedByTheShellNormal) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  ASSERT_TRUE(shell);
  EXPECT_NEAR(shell->enclosed_volume(), 1.0, 1e-12);
  // the box centre does not matter: moved far and scaled by 3
  ASSERT_TRUE(shell->transform(Kor3dTransform::translation(Kor3dVector(-4e5, 2e5, 7.0))).ok());
  // Scaling about the moved corner leaves that corner in place and multiplies the volume by 3
  // cubed, 27.
  ASSERT_TRUE(shell->transform(Kor3dTransform::scaling(Kor3dPoint(-4e5, 2e5, 7.0), 3.0)).ok());
  // The tolerance is looser than above because coordinates of some 4e5 leave fewer digits for the
  // small cube.
  EXPECT_NEAR(shell->enclosed_volume(), 27.0, 1e-6);
  ASSERT_TRUE(shell->orientate_normal(1).ok());
  // With the normals inward the same volume comes out negative.
  EXPECT_NEAR(shell->enclosed_volume(), -27.0, 1e-6);
}

TEST(BrepCube, OpenShellKeepsTheFirstFaceAndAgreesAcrossEdges) {
  KorArray<KorBrFace*> faces;
  KorBrTest_make_unit_cube_faces(faces);
  // Bottom (inward normal), front and left: an open corner.
  KorArray<KorBrFace*> three{faces[0], faces[2], faces[4]};
  // The faces left out are not handed to any shell, so the test deletes them.
  for (std::size_t i : {1u, 3u, 5u}) delete faces[i];
  KorBrShell* raw = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(three, raw).ok());
  Owned<KorBrShell> shell(raw);
  EXPECT_EQ(shell->shape(), KorBrShell::Open);
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  // Three faces bring 12 sides, and each of the three pairs shares one: 12 - 3 = 9.
  EXPECT_EQ(edges.size(), 9u);
  const Kor3dPoint centre(0.5, 0.5, 0.5);
  for (std::size_t i = 0; i < 3; ++i) {
    // The first face points inward and stays so, because an open shell encloses nothing that would
    // fix a side; the other two are turned to agree with it.
    EXPECT_LT(outwardness(shell->face(i), centre), 0.0) << "face " << i;
  }
}

TEST(BrepFace, NaturalFaceBuildsFourSidesCounterClockwise) {
  Owned<KorBrFace> face(KorBrTest_make_bicubic_face());
  ASSERT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  EXPECT_TRUE(face->natural_boundary());
  ASSERT_EQ(face->n_boundaries(), 1u);
  const KorBrLoop* loop = face->boundary(0)->loop1();
  ASSERT_EQ(loop->n_diredges(), 4u);
  EXPECT_EQ(face->boundary(0)->loop2(), nullptr);
  const int sides[4] = {1, 2, 3, 4};
  // A counter-clockwise walk round the uv rectangle goes against the rising parameter on two of
  // its four sides. The side curves themselves all run with the rising parameter, so the last two
  // are reversed from the loop.
  const bool rev_loop[4] = {false, false, true, true};
  for (std::size_t i = 0; i < 4; ++i) {
    const KorBrDirEdge* d = loop->diredge(i);
    int side = 0;
    bool reversed = true;
    ASSERT_TRUE(d->surface_curve(0)->is_natural_boundary(side, reversed));
    EXPECT_EQ(side, sides[i]);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(d->reversed_from_loop(), rev_loop[i]);
    EXPECT_FALSE(d->reversed_from_edge());
    EXPECT_EQ(loop->junction_gap(i) < 1e-12, true);
    // The edge's spline curve follows the surface curve in space.
    const KorBrEdge* e = d->edge();
    ASSERT_TRUE(e->geometry());
    EXPECT_TRUE(e->geometry()->isA(KorCgSplineCurve::type_id()));
    for (double f : {0.0, 0.3, 1.0}) {
      // The edge curve and the surface curve share one parameter, so they are compared at the same
      // t and not by nearest point.
      const double t = d->interval().param(f);
      EXPECT_LT(e->geometry()->position(t).distance(d->surface_curve(0)->position(t)), 1e-12);
    }
  }
  KorArray<KorArray<KorUVPar>> polys;
  KorArray<double> areas;
  face->get_uv_polygons(polys, &areas);
  ASSERT_EQ(areas.size(), 1u);
  // The positive sign confirms the counter-clockwise loop, and 1 is the whole uv square.
  EXPECT_NEAR(areas[0], 1.0, 1e-12);
  KorBrFaceEdgeItr edges(face.get());
  EXPECT_EQ(edges.count(), 4u);
  KorArray<KorBrVertex*> seen;
  for (edges.reset(); !edges.done(); edges.next()) {
    for (KorBrVertex* v : {edges.current()->start_vertex(), edges.current()->end_vertex()})
      if (!seen.contains(v)) seen.append(v);
  }
  // Neighbouring sides share their end vertices: 4 and not 8.
  EXPECT_EQ(seen.size(), 4u);
}

TEST(BrepFace, SquareWithHoleHasTwoBoundariesAndAnExactInsideTest) {
  // The hole is built in two forms, and both must give the same answers.
  for (bool spline : {false, true}) {
    Owned<KorBrFace> face(KorBrTest_make_square_with_hole(0.25, spline));
    ASSERT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
    EXPECT_FALSE(face->natural_boundary());
    ASSERT_EQ(face->n_boundaries(), 2u);
    const KorBrLoop* hole = face->boundary(1)->loop1();
    ASSERT_EQ(hole->n_diredges(), 1u);
    // One edge closes on itself to form the hole.
    EXPECT_TRUE(hole->diredge(0)->edge()->is_closed());
    KorArray<KorArray<KorUVPar>> polys;
    KorArray<double> areas;
    face->get_uv_polygons(polys, &areas);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_NEAR(areas[0], 1.0, 1e-12);
    const double pi = 3.14159265358979323846;
    // The hole runs the other way round, so its area is negative: pi times 0.25 squared, with pi *
    // 0.0625 = 0.19635.
    EXPECT_NEAR(areas[1], -pi * 0.0625, 1e-6);
    struct Case {
      KorUVPar uv;
      bool inside;
    };
    // The hole has radius 0.25 about (0.5, 0.5): 0.76 is 0.26 away and in the face, 0.74 is 0.24
    // away and in the hole. Points exactly on the circle or on the outer side count as inside.
    const Case cases[] = {
        {KorUVPar(0.1, 0.1), true},  {KorUVPar(0.5, 0.5), false},
        {KorUVPar(0.5, 0.76), true}, {KorUVPar(0.5, 0.74), false},
        {KorUVPar(1.2, 0.5), false}, {KorUVPar(0.5 + 0.25 * std::cos(1.0), 0.5 + 0.25 * std::sin(1.0)), true},
        {KorUVPar(0.0, 0.5), true},  {KorUVPar(-1e-3, 0.5), false}};
    for (const Case& c : cases) {
      EXPECT_EQ(face->param_in_face(c.uv), c.inside) << c.uv.u() << ", " << c.uv.v();
    }
    bool on = false;
    // (0.75, 0.5) lies on the rim of the hole, which the optional output reports.
    EXPECT_TRUE(face->param_in_face(KorUVPar(0.75, 0.5), &on));
    EXPECT_TRUE(on);
    KorInterval u, v;
    ASSERT_TRUE(face->get_uv_ranges(u, v).ok());
    EXPECT_NEAR(u.start(), 0.0, 1e-12);
    EXPECT_NEAR(v.end(), 1.0, 1e-12);
  }
}

TEST(BrepFace, OrientationFlagIsOneByteForThreeViews) {
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  EXPECT_EQ(face->orientation(), 0);
  EXPECT_FALSE(face->reversed_to_shell_normal());
  EXPECT_EQ(face->orientation_to_shell(), 1);
  Kor3dVector n;
  ASSERT_TRUE(face->oriented_normal(KorUVPar(0.5, 0.5), n));
  EXPECT_NEAR(n.z(), 1.0, 1e-12);
  // Setting the orientation changes the reversed flag, the sign towards the shell and the normal
  // together.
  ASSERT_TRUE(face->set_orientation(1).ok());
  EXPECT_TRUE(face->reversed_to_shell_normal());
  EXPECT_EQ(face->orientation_to_shell(), -1);
  ASSERT_TRUE(face->oriented_normal(KorUVPar(0.5, 0.5), n));
  EXPECT_NEAR(n.z(), -1.0, 1e-12);
  EXPECT_TRUE(face->set_orientation(2).failed());
  // The refused value leaves the earlier orientation in place.
  EXPECT_EQ(face->orientation(), 1);
}

TEST(BrepFace, FlipUVKeepsTheFaceAndItsNormal) {
  Owned<KorBrFace> face(KorBrTest_make_square_with_hole(0.2, true));
  Kor3dVector before;
  ASSERT_TRUE(face->oriented_normal(KorUVPar(0.1, 0.3), before));
  ASSERT_TRUE(face->flip_u_v().ok());
  EXPECT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  Kor3dVector after;
  // After the exchange the point (0.1, 0.3) is found at (0.3, 0.1). Exchanging the parameters
  // reverses the cross product of the derivatives, so an equal oriented normal means that the
  // orientation was turned to match.
  ASSERT_TRUE(face->oriented_normal(KorUVPar(0.3, 0.1), after));
  EXPECT_LT((before - after).length(), 1e-12);
  EXPECT_TRUE(face->param_in_face(KorUVPar(0.3, 0.1)));
  // The middle of the hole has equal u and v, so it stays where it was.
  EXPECT_FALSE(face->param_in_face(KorUVPar(0.5, 0.5)));
}

TEST(BrepFace, CloneIsDeepAndIndependent) {
  Owned<KorBrFace> face(KorBrTest_make_square_with_hole());
  face->set_name("plate");
  Owned<KorBrFace> copy(face->clone());
  ASSERT_TRUE(copy->check_validity().ok()) << copy->check_validity().message().c_str();
  EXPECT_NE(copy->geometry(), face->geometry());
  ASSERT_NE(copy->name(), nullptr);
  EXPECT_EQ(*copy->name(), "plate");
  KorArray<KorBrDirEdge*> a, b;
  face->get_diredges(a);
  copy->get_diredges(b);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NE(a[i], b[i]);
    EXPECT_NE(a[i]->edge(), b[i]->edge());
    // The copied curves must lie on the copy's own surface; on the original's they would stay
    // behind when the copy is moved below.
    EXPECT_EQ(b[i]->surface_curve(0)->surface_ref(), copy->geometry());
  }
  // Moving the copy leaves the original.
  ASSERT_TRUE(copy->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 2))).ok());
  EXPECT_NEAR(face->bbox().max().z(), 0.0, 1e-12);
  EXPECT_NEAR(copy->bbox().min().z(), 2.0, 1e-12);
  EXPECT_TRUE(copy->check_validity().ok()) << copy->check_validity().message().c_str();
}

TEST(BrepEntity, DeletingAHeldEntityIsReportedAndUnlinked) {
  // Created before the delete, so that it is in place when the assertion is raised.
  KorAssertionRecorder recorder;
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  KorBrLoop* loop = face->boundary(0)->loop1();
  KorBrDirEdge* d = loop->diredge(0);
  delete d;  // misuse: the loop still holds it
  EXPECT_TRUE(recorder.contains("korbrentity", 60));
  // The entity took itself out of the loop, which now holds three of its four uses.
  EXPECT_EQ(loop->n_diredges(), 3u);
}

TEST(BrepIterators, ShellIteratorsVisitFacesAndEdgesInOrder) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  KorBrShellFaceItr faces(shell.get());
  std::size_t i = 0;
  // The index advances together with the iterator, so a wrong order or a surplus face shows at
  // once.
  for (faces.reset(); !faces.done(); faces.next(), ++i) EXPECT_EQ(faces.current_item(), shell->face(i));
  EXPECT_EQ(i, 6u);
  KorBrShellEdgeItr edges(shell.get());
  EXPECT_EQ(edges.count(), 12u);
  KorBrFaceDirEdgeItr uses(shell->face(0));
  EXPECT_EQ(uses.count(), 4u);
  // The walk starts with the first use in the loop of the face's first boundary.
  EXPECT_EQ(uses.first(), shell->face(0)->boundary(0)->loop1()->diredge(0));
}

TEST(BrepFace, NaturalFaceOnASurfaceWithAPoleHasADegeneratedSide) {
  // A bilinear patch whose two corners at v = 1 coincide: a triangle.
  const KorSbQrtBSpline linear(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(0, 1, 0)};
  Owned<KorBrFace> face(new KorBrFace(new KorCgSplineSurface(linear, linear, pts, nullptr, true), true));
  ASSERT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  KorArray<KorBrEdge*> edges;
  face->get_edges(edges);
  ASSERT_EQ(edges.size(), 4u);
  int degenerated = 0;
  for (const KorBrEdge* e : edges) {
    // The side at v = 1 shrinks to a point, so its edge starts and ends at the same vertex and
    // counts as closed.
    if (!e->is_degenerated()) continue;
    ++degenerated;
    EXPECT_TRUE(e->is_closed());
  }
  EXPECT_EQ(degenerated, 1);
  KorArray<KorBrVertex*> vertices;
  for (const KorBrEdge* e : edges)
    for (KorBrVertex* v : {e->start_vertex(), e->end_vertex()})
      if (!vertices.contains(v)) vertices.append(v);
  // The coinciding corners share one vertex, so 4 edges have 3 vertices between them.
  EXPECT_EQ(vertices.size(), 3u);
  // The face evaluates as its surface.
  EXPECT_EQ(face->position(KorUVPar(1, 0)), Kor3dPoint(1, 0, 0));
  EXPECT_EQ(face->uv_max(), KorUVPar(1, 1));
  Kor3dPoint p;
  Kor3dVector su, sv, suv;
  // Null stands for a derivative that is not wanted.
  face->evaluate(KorUVPar(0.5, 0.5), &p, &su, &sv, nullptr, &suv, nullptr);
  EXPECT_EQ(face->du(KorUVPar(0.5, 0.5)), su);
  EXPECT_EQ(face->dv(KorUVPar(0.5, 0.5)), sv);
  // S = (u (1 - v), v, 0): Su = (1 - v, 0, 0), Sv = (-u, 1, 0), Suv = (-1, 0, 0).
  EXPECT_LT((su - Kor3dVector(0.5, 0, 0)).length(), 1e-12);
  EXPECT_LT((sv - Kor3dVector(-0.5, 1, 0)).length(), 1e-12);
  EXPECT_LT((suv - Kor3dVector(-1, 0, 0)).length(), 1e-12);
}

TEST(BrepFace, FacesAndShellsAssembleFromParts) {
  // The parts of a square face, as a reader of stored topology assembles them.
  KorCgPlane* plane = unit_plane();
  auto* a = new KorBrVertex(Kor3dPoint(0, 0, 0));
  auto* b = new KorBrVertex(Kor3dPoint(1, 0, 0));
  auto* c = new KorBrVertex(Kor3dPoint(1, 1, 0));
  KorBrVertex* corners[3] = {a, b, c};
  auto* loop = new KorBrLoop();
  const KorUVPar uv[3] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1)};
  for (int i = 0; i < 3; ++i) {
    // Wraps from the last corner to the first, so 2 is followed by 0 and the loop closes.
    const int j = (i + 1) % 3;
    // Neighbouring edges are given the same vertex object, which is what joins them; equal
    // coordinates alone would leave them apart.
    auto* edge = new KorBrEdge(segment(corners[i]->geometry(), corners[j]->geometry()), KorInterval(0, 1), false,
                               corners[i], corners[j]);
    ASSERT_TRUE(loop->attach_diredge(new KorBrDirEdge(KorBrSplSurfaceCurve::make_segment(plane, uv[i], uv[j], 0, 1),
                                                      KorInterval(0, 1), edge, false, false),
                                     nullptr, false)
                    .ok());
  }
  auto* boundary = new KorBrBoundary();
  ASSERT_TRUE(boundary->attach_loop1(loop).ok());
  KorArray<KorBrBoundary*> boundaries{boundary};
  KorArrayValueIterator<KorBrBoundary*> it(boundaries);
  // The constructor takes the orientation as a sign, where -1 means reversed to the shell normal.
  auto* face = new KorBrFace(plane, it, -1, KorBrFace::TrimmedBoundary);
  EXPECT_TRUE(face->reversed_to_shell_normal());
  EXPECT_FALSE(face->natural_boundary());
  ASSERT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  // The three segments bound the half of the uv square where v is below u: (0.9, 0.2) lies in it,
  // (0.2, 0.9) does not.
  EXPECT_TRUE(face->param_in_face(KorUVPar(0.9, 0.2)));
  EXPECT_FALSE(face->param_in_face(KorUVPar(0.2, 0.9)));
  KorArray<KorBrFace*> faces{face};
  KorArrayValueIterator<KorBrFace*> fit(faces);
  // The shell takes over the face, so the test does not delete the face itself.
  Owned<KorBrShell> shell(new KorBrShell(fit, 1e-5, 1e-4));
  EXPECT_EQ(shell->n_faces(), 1u);
  double first = 0.0, second = 0.0;
  shell->get_tolerances(first, second);
  // The tolerances come back in the order the constructor took them.
  EXPECT_EQ(first, 1e-5);
  EXPECT_EQ(second, 1e-4);
  // No edge of the single face is shared, so the shell is open.
  EXPECT_EQ(shell->shape(), KorBrShell::Open);
  ASSERT_TRUE(shell->orientate_normal(0).ok());
  EXPECT_TRUE(face->reversed_to_shell_normal());  // an open piece keeps its first face
}
