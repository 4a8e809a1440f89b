// The face factory: a half-edge split running with and against its loop
// (face-info order, position-level-2 connections), a refused split, an edge
// curve replaced, a face split along u and along v (pieces sorted by their
// minimum, the face ended only without a database key, kept when nothing
// splits), and a Bezier face re-parameterised onto the unit square with its
// boundary curves following.
#include "KorDMFaceFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrFactory.h"
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"

namespace {

using FactoryLines = std::vector<std::pair<std::string, int>>;

// Wraps a face in an object without a cache. Tests that split a face inside a set keep the raw
// pointer, since the factory may end the object; the others hold it in a unique_ptr.
KorDMObject* factory_face(KorBrFace* face) {
  KorCgEntity* entity = face;
  return new KorDMObject(entity, nullptr);
}

// The rectangle [lo, hi] trimmed from the surface, loop counter-clockwise.
KorBrFace* rectangle_face(KorCgSurface* surface, const KorUVPar& lo, const KorUVPar& hi) {
  // Builds the face from the top down: face, boundary, loop, then four edges. The steps use EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  KorBrBuilder builder;
  KorBrFace* face = nullptr;
  EXPECT_TRUE(builder.construct_face(face, surface, nullptr, 0, KorBrFace::TrimmedBoundary).ok());
  KorBrBoundary* boundary = nullptr;
  KorBrLoop* loop = nullptr;
  EXPECT_TRUE(builder.construct_boundary(boundary, face, nullptr, nullptr).ok());
  EXPECT_TRUE(builder.construct_loop(loop, boundary).ok());
  // The first corner is repeated at the end so that edge k can run from corner k to corner k + 1
  // and the fourth edge closes the loop. For (0.2, 0.1) and (0.8, 0.9) the corners are (0.2, 0.1),
  // (0.8, 0.1), (0.8, 0.9), (0.2, 0.9).
  const KorUVPar corners[5] = {lo, KorUVPar(hi.u(), lo.v()), hi, KorUVPar(lo.u(), hi.v()), lo};
  for (int k = 0; k < 4; ++k) {
    KorBrDirEdge* diredge = nullptr;
    EXPECT_TRUE(builder
                    .construct_diredge(
                        diredge, KorBrSplSurfaceCurve::make_segment(surface, corners[k], corners[k + 1], 0.0, 1.0),
                        KorInterval(0.0, 1.0), nullptr, loop, false, false)
                    .ok());
  }
  return face;
}

// The square whose first edge's curve runs against the loop.
KorBrFace* square_with_reversed_first_edge() {
  // The first edge's curve is replaced by one from (1, 0) to (0, 0), while the loop still passes
  // that side from (0, 0) to (1, 0).
  KorBrFace* face = KorBrTest_make_planar_square(1.0);
  KorBrDirEdge* first = face->boundary(0)->loop1()->diredge(0);
  KorBrSurfaceCurve* reversed =
      KorBrSplSurfaceCurve::make_segment(face->geometry(), KorUVPar(1, 0), KorUVPar(0, 0), 0.0, 1.0);
  EXPECT_TRUE(KorBr_replace_geometry(first, reversed, KorInterval(0.0, 1.0), false).ok());
  first->set_reversed_from_loop(true);
  // Turning the curve round changes its sense against the edge as well as against the loop. Both
  // flags must follow the new curve, or the validity check below would be given contradictory
  // directions.
  first->set_reversed_from_edge(!first->reversed_from_edge());
  EXPECT_TRUE(face->check_validity().ok());
  return face;
}

// The position level of the connection between the two objects (0: none).
int connection_level(const KorDMTopo* topo, const KorDMObject* a, const KorDMObject* b) {
  // Either object may be stored first in a joint, so both orders are compared. Free ends are not
  // in the list, which is why a missing connection gives 0.
  for (const BasicsTopoJoint& c : basics_topo_joints(*topo))
    if ((c.object1 == a && c.object2 == b) || (c.object1 == b && c.object2 == a)) return c.cont.pos_info;
  return 0;
}

// The ends are those of the curve itself, not of the loop: on a reversed half-edge the start point
// is where the loop leaves it. The cast is unchecked, so the object must hold a curve.
Kor3dPoint curve_point(const KorDMObject* half_edge, bool at_end) {
  const auto* curve = static_cast<const KorCgCurve*>(half_edge->get_working_entity());
  return curve->position(at_end ? curve->end_param() : curve->start_param());
}

}  // namespace

TEST(KorDMFaceFactory, SplittingAHalfEdgeWithItsLoopPutsThePieceAfterIt) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMObject> face(factory_face(KorBrTest_make_planar_square(2.0)));
  // A copy of the list, so that the old order can still be compared after the split.
  const KorArray<KorDMObject*> before = face->get_half_edges();
  KorDMObject* split = before[0];
  const Kor3dPoint start = curve_point(split, false);
  const Kor3dPoint end = curve_point(split, true);
  // The factory does its work in its constructor and hands the new half-edge back through this
  // pointer; the braces end the factory before anything is checked.
  KorDMObject* piece = nullptr;
  { KorDMFaceFactory factory(split, 0.25, piece); }
  ASSERT_NE(piece, nullptr);
  // The edge runs from (0, 0) to (2, 0), so t = 0.25 cuts it at x = 0.5. The split half-edge keeps
  // the part up to there, and the piece with the rest follows it in loop order.
  EXPECT_EQ(face->get_half_edges(), (KorArray<KorDMObject*>{split, piece, before[1], before[2], before[3]}));
  EXPECT_EQ(piece->get_mother_face(), face.get());
  EXPECT_TRUE(piece->is_half_edge());
  EXPECT_NEAR(curve_point(split, false).distance(start), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(split, true).distance(Kor3dPoint(0.5, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(piece, false).distance(Kor3dPoint(0.5, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(piece, true).distance(end), 0.0, 1e-12);
  // The same pointer is expected, not an equal curve: the object and its directed edge must share
  // one geometry after the split.
  EXPECT_EQ(split->get_working_entity(), split->get_related_dir_edge()->geometry());
  EXPECT_EQ(piece->get_working_entity(), piece->get_related_dir_edge()->geometry());
  const KorDMTopo* topo = face->get_face_topo();
  EXPECT_EQ(connection_level(topo, split, piece), 2);
  // The piece now ends where the old edge ended, so it takes over the connection to the next
  // half-edge.
  EXPECT_EQ(connection_level(topo, piece, before[1]), 2);
  EXPECT_TRUE(KorBrFace::cast(face->get_working_entity())->check_validity().ok());
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFaceFactory, SplittingAHalfEdgeAgainstItsLoopPutsThePieceBeforeIt) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMObject> face(factory_face(square_with_reversed_first_edge()));
  const KorArray<KorDMObject*> before = face->get_half_edges();
  KorDMObject* split = before[0];
  KorDMObject* piece = nullptr;
  { KorDMFaceFactory factory(split, 0.25, piece); }
  ASSERT_NE(piece, nullptr);
  // The curve runs from x = 1 to x = 0, so the part after t = 0.25 is the one the loop meets
  // first. The piece therefore stands before the split half-edge in the list.
  EXPECT_EQ(face->get_half_edges(), (KorArray<KorDMObject*>{piece, split, before[1], before[2], before[3]}));
  // The split half-edge keeps the curve up to t: from (1, 0) to (0.75, 0).
  EXPECT_NEAR(curve_point(split, true).distance(Kor3dPoint(0.75, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(piece, false).distance(Kor3dPoint(0.75, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(piece, true).distance(Kor3dPoint(0, 0, 0)), 0.0, 1e-12);
  const KorDMTopo* topo = face->get_face_topo();
  EXPECT_EQ(connection_level(topo, split, piece), 2);
  // The piece ends at (0, 0), where the loop's last half-edge arrives, so its outer neighbour is
  // before[3] and not before[1].
  EXPECT_EQ(connection_level(topo, piece, before[3]), 2);
  EXPECT_TRUE(KorBrFace::cast(face->get_working_entity())->check_validity().ok());
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFaceFactory, ASplitOutsideTheEdgeOrOfAnUnlistedHalfEdgeChangesNothing) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMObject> face(factory_face(KorBrTest_make_planar_square(1.0)));
  const KorArray<KorDMObject*> before = face->get_half_edges();
  const std::size_t versions = face->n_versions();
  // The ends 0 and 1 are refused just like values outside, since a split there would leave a piece
  // without length.
  for (double t : {-0.5, 0.0, 1.0, 2.0}) {
    // Starts with a real half-edge so that the null afterwards shows that the factory cleared it.
    KorDMObject* piece = before[1];
    { KorDMFaceFactory factory(before[1], t, piece); }
    EXPECT_EQ(piece, nullptr) << t;
  }
  EXPECT_EQ(face->get_half_edges(), before);
  // A refused split must not even leave a new version of the face behind.
  EXPECT_EQ(face->n_versions(), versions);
  EXPECT_EQ(recorder.count_of("kordmfacefactory", 214), 4u);
  // Without a half-edge there is nothing to split, and the result stays null.
  KorDMObject* none = nullptr;
  { KorDMFaceFactory factory(nullptr, 0.5, none); }
  EXPECT_EQ(none, nullptr);
}

TEST(KorDMFaceFactory, ReplacingAnEdgeCurveHandsTheCurveToTheEdge) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMObject> face(factory_face(KorBrTest_make_planar_square(1.0)));
  KorDMObject* half_edge = face->get_half_edges()[0];
  const KorCgSurface* surface = KorBrFace::cast(face->get_working_entity())->geometry();
  // A degree-2 curve along the same edge, bulging inside the face.
  KorBrSurfaceCurve* curve =
      new KorBrBezSurfaceCurve(surface, KorArray<KorUVPar>{KorUVPar(0, 0), KorUVPar(0.5, 0.2), KorUVPar(1, 0)});
  // Keeps the address, because the factory takes the curve over and clears the pointer it is
  // given.
  KorBrSurfaceCurve* given = curve;
  { KorDMFaceFactory factory(half_edge, curve, true); }
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(half_edge->get_related_dir_edge()->geometry(), given);
  // Directed edge, working entity and stored entity must all point to the one curve handed over,
  // not to copies.
  EXPECT_EQ(half_edge->get_working_entity(), given);
  EXPECT_EQ(half_edge->get_stored_entity(), given);
  EXPECT_TRUE(recorder.empty());
  // A curve on another surface is reported while the hook is installed.
  std::unique_ptr<KorBrFace> other(KorBrTest_make_planar_square(1.0));
  KorBrSurfaceCurve* foreign =
      KorBrSplSurfaceCurve::make_segment(other->geometry(), KorUVPar(0, 0), KorUVPar(1, 0), 0.0, 1.0);
  { KorDMFaceFactory factory(half_edge, foreign, true); }
  // The foreign curve is taken over too: the report does not give ownership back to the caller.
  EXPECT_EQ(foreign, nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (FactoryLines{{"kordmfacefactory", 110}}));
  KorBrSurfaceCurve* spare = nullptr;
  { KorDMFaceFactory factory(face.get(), spare, true); }
  // A face with a null curve in place of a half-edge with a curve. Only the presence of this
  // report is checked, because the recorder still holds the one from above.
  EXPECT_TRUE(recorder.contains("kordmfacefactory", 101));
}

TEST(KorDMFaceFactory, SplittingAFaceAlongUOrVSortsThePiecesByTheirMinimum) {
  struct Row {
    KorUVPar uv;
    Kor3dPoint first_corner;   // the first list's piece at its surface's (max u, max v)
    Kor3dPoint second_corner;  // the second list's piece at its surface's (min u, min v)
  };
  // The square has side 2 and is parametrised over [0, 1] each way. In the first row u = 0.5 cuts
  // at x = 1 and v is not used. In the second u lies on the border, so v = 0.25 cuts at y = 0.5.
  const Row rows[] = {
      {KorUVPar(0.5, 0.3), Kor3dPoint(1, 2, 0), Kor3dPoint(1, 0, 0)},       // along u
      {KorUVPar(1.0, 0.25), Kor3dPoint(2, 0.5, 0), Kor3dPoint(0, 0.5, 0)},  // u on the border: along v
  };
  for (const Row& row : rows) {
    KorAssertionRecorder recorder;
    KorDMControl control;
    auto* set = new KorDMObjectSet(&control, 1, 1);
    // A second pointer is handed over, so that set stays at hand for the membership checks.
    KorDMObjectSet* handed = set;
    ASSERT_TRUE(control.add_object_set(handed));
    KorDMObject* face = factory_face(KorBrTest_make_planar_square(2.0));
    ASSERT_TRUE(set->add_object(face, false, false));
    // The first list starts with the face itself. Its size of 1 after the split shows that the
    // factory replaced the face by the lower piece instead of adding to it.
    KorArray<KorDMObject*> first{face};
    KorArray<KorDMObject*> second;
    { KorDMFaceFactory factory(face, row.uv, first, second); }
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // Without a database key the face leaves its set and ends; the pieces join it.
    EXPECT_FALSE(KorDMObject::is_registered(face));
    EXPECT_TRUE(set->is_member(first[0]) && set->is_member(second[0]));
    for (KorDMObject* piece : {first[0], second[0]}) {
      const KorBrFace* brep = KorBrFace::cast(piece->get_working_entity());
      ASSERT_NE(brep, nullptr);
      EXPECT_TRUE(brep->check_validity().ok());
      EXPECT_EQ(piece->get_half_edges().size(), 4u);
    }
    Kor3dPoint p, q;
    const KorCgSurface* s1 = KorBrFace::cast(first[0]->get_working_entity())->geometry();
    const KorCgSurface* s2 = KorBrFace::cast(second[0]->get_working_entity())->geometry();
    // The corners are taken from the pieces' surfaces, not from their loops, so this also shows
    // that each surface was cut at the split.
    s1->evaluate(s1->uv_max(), &p);
    s2->evaluate(s2->uv_min(), &q);
    EXPECT_NEAR(p.distance(row.first_corner), 0.0, 1e-12);
    EXPECT_NEAR(q.distance(row.second_corner), 0.0, 1e-12);
    EXPECT_TRUE(recorder.empty());
  }
}

TEST(KorDMFaceFactory, AFaceThatDoesNotSplitOrHasAKeyStays) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMObjectSet set(&control, 1, 1);
  KorDMObject* face = factory_face(KorBrTest_make_planar_square(1.0));
  ASSERT_TRUE(set.add_object(face, false, false));
  KorArray<KorDMObject*> first;
  // Both values lie on the border, u at its minimum and v at its maximum, so neither direction can
  // be split and the face stays in its set.
  KorArray<KorDMObject*> second;
  { KorDMFaceFactory factory(face, KorUVPar(0.0, 1.0), first, second); }
  EXPECT_TRUE(first.empty() && second.empty());
  EXPECT_EQ(recorder.stems_and_lines(), (FactoryLines{{"kordmfacefactory", 398}}));
  EXPECT_TRUE(set.is_member(face));
  EXPECT_TRUE(face->is_valid());

  KorDbItemKey* key = new BasicsTestItemKey(3);
  // The key alone changes the outcome: the same face is now split, but it is kept beside its
  // pieces.
  face->set_db_item_key(key, true);
  { KorDMFaceFactory factory(face, KorUVPar(0.5, 0.5), first, second); }
  EXPECT_EQ(first.size() + second.size(), 2u);
  EXPECT_TRUE(set.is_member(face));
  // The kept face and its two pieces.
  EXPECT_EQ(set.n_objects(), 3);
}

TEST(KorDMFaceFactory, ABezierFaceIsReparameterisedOntoTheUnitSquare) {
  KorAssertionRecorder recorder;
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  // The control points are evenly spaced, which gives the surface x = 3u, y = 3v, z = 0.9uv,
  // curved enough that a wrong parameter map shows up in the points.
  KorArray<Kor3dPoint> net;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) net.append(Kor3dPoint(i, j, 0.1 * i * j));
  auto* bezier = new KorCgBezierSurface(3, 3, net, nullptr, true);
  // Copied before the factory changes the face's surface, as the reference for all comparisons
  // below.
  std::unique_ptr<KorCgSurface> original(bezier->clone());
  std::unique_ptr<KorDMObject> face(factory_face(rectangle_face(bezier, KorUVPar(0.2, 0.1), KorUVPar(0.8, 0.9))));
  std::vector<std::vector<Kor3dPoint>> boundary;
  // Records nine points along each half-edge before the change, at equal fractions of its curve's
  // own range.
  for (KorDMObject* half_edge : face->get_half_edges()) {
    const auto* curve = static_cast<const KorCgCurve*>(half_edge->get_working_entity());
    std::vector<Kor3dPoint> points;
    for (int i = 0; i <= 8; ++i)
      points.push_back(curve->position(curve->start_param() + i / 8.0 * (curve->end_param() - curve->start_param())));
    boundary.push_back(points);
  }
  KorArray<KorDMObject*> modified;
  { KorDMFaceFactory factory(face.get(), modified); }
  KorArray<KorDMObject*> expected = face->get_half_edges();
  // The factory lists the changed half-edges in loop order and the face itself last.
  expected.append(face.get());
  EXPECT_EQ(modified, expected);
  const KorCgSurface* surface = KorBrFace::cast(face->get_working_entity())->geometry();
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.6, 1.0}) {
      Kor3dPoint now, before;
      surface->evaluate(KorUVPar(u, v), &now);
      // Maps the unit square back to the old trimmed range: u = 0.3 was 0.38 and v = 0.6 was 0.58.
      original->evaluate(KorUVPar(0.2 + 0.6 * u, 0.1 + 0.8 * v), &before);
      EXPECT_NEAR(now.distance(before), 0.0, 1e-12);
    }
  // The boundary follows: same 3D points, uv on the unit square's border.
  for (std::size_t k = 0; k < face->get_half_edges().size(); ++k) {
    const auto* curve = static_cast<const KorBrSurfaceCurve*>(face->get_half_edges()[k]->get_working_entity());
    for (int i = 0; i <= 8; ++i) {
      // The range is read again because it may differ from the one before; equal fractions must
      // still give the same points.
      const double t = curve->start_param() + i / 8.0 * (curve->end_param() - curve->start_param());
      EXPECT_NEAR(curve->position(t).distance(boundary[k][static_cast<std::size_t>(i)]), 0.0, 1e-12);
    }
  }
  // The first half-edge must still start at the old corner (0.2, 0.1), which is the point (0.6,
  // 0.3, 0.018).
  EXPECT_NEAR(curve_point(face->get_half_edges()[0], false).distance(original->position(KorUVPar(0.2, 0.1))), 0.0,
              1e-12);
  EXPECT_TRUE(recorder.empty());

  // A plane is re-parameterised alone.
  std::unique_ptr<KorDMObject> plane(factory_face(KorBrTest_make_planar_square(1.0)));
  KorArray<KorDMObject*> only;
  { KorDMFaceFactory factory(plane.get(), only); }
  // For a plane the list holds the face only; its half-edges are not listed as modified.
  EXPECT_EQ(only, (KorArray<KorDMObject*>{plane.get()}));
  // Only a face can be re-parameterised: handing over a half-edge is reported. It is the only
  // report of the whole test, since the list was empty up to the plane.
  KorArray<KorDMObject*> none;
  { KorDMFaceFactory factory(plane->get_half_edges()[0], none); }
  EXPECT_EQ(recorder.stems_and_lines(), (FactoryLines{{"kordmfacefactory", 446}}));
}

TEST(KorDMFaceFactory, SplittingABezierHalfEdgeGivesEachPieceTheIntervalOfItsCurve) {
  KorAssertionRecorder recorder;
  std::unique_ptr<KorDMObject> face(factory_face(KorBrTest_make_planar_square(1.0)));
  KorDMObject* split = face->get_half_edges()[0];
  const KorCgSurface* surface = KorBrFace::cast(face->get_working_entity())->geometry();
  // A cubic along the first edge, unevenly parametrised: the split point is not at the quarter of the length.
  std::unique_ptr<KorBrBezSurfaceCurve> original(new KorBrBezSurfaceCurve(
      surface, KorArray<KorUVPar>{KorUVPar(0, 0), KorUVPar(0.1, 0), KorUVPar(0.2, 0), KorUVPar(1, 0)}));
  // The edge gets a clone, so the original stays with the test and can give the expected cut
  // point.
  KorBrSurfaceCurve* curve = original->clone();
  { KorDMFaceFactory factory(split, curve, true); }
  KorDMObject* piece = nullptr;
  { KorDMFaceFactory factory(split, 0.25, piece); }
  ASSERT_NE(piece, nullptr);
  for (KorDMObject* half_edge : {split, piece}) {
    const KorBrDirEdge* edge = half_edge->get_related_dir_edge();
    const auto* own = static_cast<const KorCgCurve*>(half_edge->get_working_entity());
    // Compared exactly, without a tolerance: the edge's interval must be its own curve's range,
    // whatever range the split gave that curve, and not a share of the old one.
    EXPECT_EQ(edge->interval().start(), own->start_param());
    EXPECT_EQ(edge->interval().end(), own->end_param());
  }
  // With u control values 0, 0.1, 0.2 and 1, t = 0.25 gives u = 0.0859375. A split by length would
  // cut at 0.25 and fail here.
  const Kor3dPoint cut = original->position(0.25);
  EXPECT_NEAR(curve_point(split, false).distance(Kor3dPoint(0, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(split, true).distance(cut), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(piece, false).distance(cut), 0.0, 1e-12);
  EXPECT_NEAR(curve_point(piece, true).distance(Kor3dPoint(1, 0, 0)), 0.0, 1e-12);
  EXPECT_TRUE(KorBrFace::cast(face->get_working_entity())->check_validity().ok());
  EXPECT_TRUE(recorder.empty());
}
