// Multi-object extrapolation: a chained neighbour follows the picked edge's
// moved corner; unchained, ignored and ring neighbours do not become
// followers; the tolerance stays below half the shortest edge.
#include <gtest/gtest.h>

#include <cmath>

#include "KorAssertionRecorder.h"
#include "KorDMMoveExtrapolationMulti.h"
#include "MoveTestSupport.h"

namespace {

// A plane patch with corner (0, 0) at `origin` and the parameter directions along du and dv.
KorCgSplineSurface* multi_patch(const Kor3dPoint& origin, const Kor3dVector& du, const Kor3dVector& dv) {
  return move_spline_surface(4, 4, [&](double s, double t) { return origin + s * du + t * dv; });
}

}  // namespace

TEST(KorDMMoveExtrapolationMulti, ChainedNeighbourFollowsTheMovedCornerAndOthersStay) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // A: x, y in [0, 1]; its v-min edge runs along y = 0 from x = 0 to 1.
  KorDMObject* a = objects.add(multi_patch(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  // B: its u-min edge continues A's v-min edge from x = 1 to 2.
  KorDMObject* b = objects.add(multi_patch(Kor3dPoint(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(1, 0, 0)));
  // C: far away; D: B's neighbour but given with edge 0 (ignored); E: no surface object.
  KorDMObject* c = objects.add(multi_patch(Kor3dPoint(5, 5, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  KorDMObject* d = objects.add(multi_patch(Kor3dPoint(2, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  KorDMObject* e = objects.add(move_spline_curve(4, [](double s) { return Kor3dPoint(2 + s, 0, 0); }));
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> neighbours;
  neighbours.enter(b, 4);
  neighbours.enter(c, 4);
  neighbours.enter(d, 0);
  neighbours.enter(e, 1);
  neighbours.enter(a, 2);  // the picked surface itself: skipped
  const std::unique_ptr<KorCgSurface> b_start(move_surface_of(b)->clone());
  const std::unique_ptr<KorCgSurface> c_start(move_surface_of(c)->clone());
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.5, 0.0));
  KorDMMoveExtrapolationMulti move(a, par, false, false, false, neighbours, 1.0);
  EXPECT_LE(move.get_tolerance(), 0.5);
  ASSERT_EQ(move.n_followers(), 1u);
  EXPECT_EQ(move.get_follower_object(0), b);
  EXPECT_EQ(move.get_leader(0), a);
  for (double down : {0.3, 0.1, 0.5}) {
    SCOPED_TRACE(down);
    move.modify(Kor3dVector(0, -down, 0), 0.0, {}, nullptr, nullptr);
    const Kor3dPoint a_corner = move_surface_of(a)->position(KorUVPar(1, 0));
    EXPECT_LT(a_corner.distance(Kor3dPoint(1, -down, 0)), Kor3dResObj::same_point_tol());
    EXPECT_LT(move_surface_of(b)->position(KorUVPar(0, 0)).distance(a_corner), Kor3dResObj::same_point_tol());
    // B's far corner stays; C does not move at all.
    EXPECT_LT(move_surface_of(b)->position(KorUVPar(1, 1)).distance(b_start->position(KorUVPar(1, 1))), 1e-9);
    EXPECT_LT(move_surface_of(c)->position(KorUVPar(0.5, 0.5)).distance(c_start->position(KorUVPar(0.5, 0.5))), 1e-12);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveExtrapolationMulti, RingsAndPicksWithoutAnEdgeMakeNoFollowerForThePickedSurface) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  // Four unit patches around a square hole: their inner edges form a ring.
  KorDMObject* a = objects.add(multi_patch(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, -1, 0)));
  KorDMObject* b = objects.add(multi_patch(Kor3dPoint(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(1, 0, 0)));
  KorDMObject* c = objects.add(multi_patch(Kor3dPoint(1, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 1, 0)));
  KorDMObject* d = objects.add(multi_patch(Kor3dPoint(0, 1, 0), Kor3dVector(0, -1, 0), Kor3dVector(-1, 0, 0)));
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> neighbours;
  for (KorDMObject* o : {b, c, d}) neighbours.enter(o, 1);
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.5, 0.0));
  KorDMMoveExtrapolationMulti ring(a, par, false, false, false, neighbours, 1.0);
  EXPECT_EQ(ring.n_followers(), 3u);
  for (std::size_t i = 0; i < ring.n_followers(); ++i) EXPECT_NE(ring.get_follower_object(i), a);
  // Without a parameter the picked surface has no edge: a single extrapolation.
  KorDMPar* none = nullptr;
  KorDMMoveExtrapolationMulti lone(a, none, false, false, false, neighbours, 1.0);
  EXPECT_EQ(lone.n_followers(), 0u);
  EXPECT_TRUE(recorder.contains("kordmmove", 661));
  // A neighbour map holding a null object reports it and goes on.
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> with_null;
  with_null.enter(nullptr, 4);
  with_null.enter(b, 1);
  KorDMPar* par2 = new KorDMSurfacePar(KorUVPar(0.5, 0.0));
  KorDMMoveExtrapolationMulti guarded(a, par2, false, false, false, with_null, 1.0);
  EXPECT_TRUE(recorder.contains("kordmmove", 1622));
  EXPECT_EQ(guarded.n_followers(), 1u);
}

TEST(KorDMMoveExtrapolationMulti, FollowerOfALeaderWithoutGeometryIsSkipped) {
  KorAssertionRecorder recorder;
  MoveObjects objects;
  KorDMObject* a = objects.add(multi_patch(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  KorDMObject* b = objects.add(multi_patch(Kor3dPoint(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(1, 0, 0)));
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> neighbours;
  neighbours.enter(b, 4);
  const std::unique_ptr<KorCgSurface> b_start(move_surface_of(b)->clone());
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.5, 0.0));
  KorDMMoveExtrapolationMulti move(a, par, false, false, false, neighbours, 1.0);
  ASSERT_EQ(move.n_followers(), 1u);
  // The leader loses its geometry: its corner cannot be evaluated.
  std::unique_ptr<KorCgEntity> released(a->release_entity());
  move.modify(Kor3dVector(0, -0.3, 0), 0.0, {}, nullptr, nullptr);
  EXPECT_TRUE(recorder.contains("kordmmove", 1763));
  EXPECT_LT(move_surface_of(b)->position(KorUVPar(0, 0)).distance(b_start->position(KorUVPar(0, 0))), 1e-12);
}
