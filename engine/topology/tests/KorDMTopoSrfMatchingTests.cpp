// The continuity reached by two pieces of one smooth surface along their
// common edge, measured through the manager's compute_matching: a table of
// requested levels, a kink made by pushing the control column next to the
// edge, and the refusals (nothing to measure, no edge curve).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <string>
#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoParams.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorSb.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

struct MatchingPair {
  explicit MatchingPair(double push = 0.0) : b(basics_quadric_piece(1.0, 0.0, push)) {
    topo->set_parameter(basics_quadric_settings());
    topo->connect_all(1, 1, 1, 1, nullptr);
    topo->add_object(a, false);
    topo->add_object(b, false);
  }
  ~MatchingPair() {
    topo->remove_object(a, false);
    topo->remove_object(b, false);
    a->delete_object(false);
    b->delete_object(false);
    topo->delete_object(false);
  }
  std::vector<int> measure(int pos, int tan, int cur, int tor, bool* result = nullptr) {
    KorDM::PosInfo p = 0;
    KorDM::TanInfo t = 0;
    KorDM::CurInfo c = 0;
    KorDM::TorInfo r = 0;
    const bool done = topo->compute_matching(a, b, KorDMTopoConnectPar(KorUVPar(1.0, 0.5)),
                                             KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), pos, tan, cur, tor, p, t, c, r);
    if (result) *result = done;
    return {p, t, c, r};
  }
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  KorDMObject* a = basics_quadric_piece(0.0, 0.0);
  KorDMObject* b;
};

}  // namespace

TEST(KorDMTopoSrfMatching, PiecesOfOneSmoothSurfaceReachWhatIsAsked) {
  // The pieces really are one surface: checked on their own evaluation.
  MatchingPair pair;
  const auto* sa = dynamic_cast<const KorCgSurface*>(pair.a->get_working_entity());
  for (double u : {0.1, 0.5, 0.9})
    for (double v : {0.2, 0.7}) {
      const double f = 0.2 * (u - 1) * (u - 1) + 0.15 * (v - 1) * (v - 1) + 0.1 * u * v;
      EXPECT_NEAR(sa->position(KorUVPar(u, v)).z(), f, 1e-12);
    }
  struct Case {
    int pos, tan, cur, tor;
    std::vector<int> want;
    bool result;
  };
  const Case cases[] = {
      {2, 2, 2, 1, {2, 2, 2, 1}, true},  {2, 2, 2, 2, {2, 2, 2, 2}, true},  {2, 5, 3, 3, {2, 5, 3, 3}, true},
      {1, 1, 1, 1, {1, 1, 1, 1}, false}, {4, 3, 4, 4, {1, 1, 1, 1}, false}, {2, 4, 1, 1, {2, 1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    bool result = !c.result;
    EXPECT_EQ(pair.measure(c.pos, c.tan, c.cur, c.tor, &result), c.want) << c.pos << c.tan << c.cur << c.tor;
    EXPECT_EQ(result, c.result) << c.pos << c.tan << c.cur << c.tor;
  }
}

TEST(KorDMTopoSrfMatching, APushedControlColumnNextToTheEdgeBreaksTangency) {
  MatchingPair pair(0.05);
  EXPECT_EQ(pair.measure(2, 2, 2, 1), (std::vector<int>{2, 1, 1, 1}));
}

TEST(KorDMTopoSrfMatching, WithoutAnEdgeCurveNothingIsReached) {
  KorDMObject* a = basics_quadric_piece(0.0, 0.0);
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points{Kor3dPoint(1, 0, 0), Kor3dPoint(1, 0.3, 0), Kor3dPoint(1, 0.6, 0), Kor3dPoint(1, 1, 0)};
  KorCgEntity* curve = new KorCgSplineCurve(basis, points);
  auto* c = new KorDMObject(curve, nullptr);
  KorDMTopoConnectPar p1(KorUVPar(1.0, 0.5)), p2(KorUVPar(0.5, 0.0));
  KorDM::PosInfo p = 0;
  KorDM::TanInfo t = 0;
  KorDM::CurInfo k = 0;
  KorDM::TorInfo r = 0;
  EXPECT_FALSE(compute_surface_matching(a, c, p1, p2, 2, 2, 1, 1, 1e-6, 1e-3, 0.05, 1e-3, 3, p, t, k, r));
  EXPECT_EQ((std::vector<int>{p, t, k, r}), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_FALSE(compute_surface_matching(a, nullptr, p1, p2, 2, 2, 1, 1, 1e-6, 1e-3, 0.05, 1e-3, 3, p, t, k, r));
  a->delete_object(false);
  c->delete_object(false);
}

namespace {

std::vector<int> record_levels(const KorDMSrfCont* r) {
  return {r->cont_info.pos_info, r->cont_info.tan_info, r->cont_info.cur_info, r->cont_info.tor_info};
}

}  // namespace

TEST(KorDMTopoSrfConnectAll, FourPiecesOfOneSurfaceAreStitchedAtTheLevelsTheyReach) {
  KorAssertionRecorder recorder;
  BasicsPatchwork p;
  const KorScMesh* mesh = p.topo->surface_topo();
  EXPECT_EQ(mesh->n_faces(), 4u);
  EXPECT_EQ(mesh->n_vertices(), 9u);
  EXPECT_EQ(mesh->n_edges(), 12u);
  EXPECT_TRUE(mesh->check().ok());
  const std::vector<const KorDMSrfCont*> shared = p.shared();
  ASSERT_EQ(shared.size(), 4u);
  for (const KorDMSrfCont* r : shared) EXPECT_EQ(record_levels(r), (std::vector<int>{2, 2, 2, 1}));
  std::size_t boundary = 0, inner_vertices = 0;
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) boundary += it.current_item()->is_boundary() ? 1 : 0;
  EXPECT_EQ(boundary, 8u);
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
    if (it.current_item()->is_boundary()) continue;
    ++inner_vertices;
    auto* corner = dynamic_cast<KorDMSrfCornerAttrib*>(it.current_item()->attribute());
    ASSERT_NE(corner, nullptr);
    std::vector<KorDMObject*> ring;
    for (const KorDMCornerObjData* e : corner->srf_corner().objects)
      if (e && e->object) ring.push_back(e->object);
    EXPECT_EQ(ring.size(), 4u);
    for (KorDMObject* o : {p.a, p.b, p.c, p.d}) EXPECT_NE(std::find(ring.begin(), ring.end(), o), ring.end());
  }
  EXPECT_EQ(inner_vertices, 1u);
  EXPECT_TRUE(recorder.empty());
  // Connecting all again first dissolves and then finds the same.
  p.topo->connect_all(2, 2, 2, 1, nullptr);
  EXPECT_EQ(p.shared().size(), 4u);
  EXPECT_EQ(p.topo->surface_topo()->n_vertices(), 9u);
  // Levels 1 only dissolve.
  p.topo->connect_all(1, 1, 1, 1, nullptr);
  EXPECT_TRUE(p.shared().empty());
  EXPECT_EQ(p.topo->surface_topo()->n_vertices(), 16u);
}

TEST(KorDMTopoSrfConnectAll, APushedColumnNextToASharedEdgeLowersOnlyThatEdge) {
  BasicsPatchwork p(0.05);
  const std::vector<const KorDMSrfCont*> shared = p.shared();
  ASSERT_EQ(shared.size(), 4u);
  int kinked = 0;
  for (const KorDMSrfCont* r : shared) {
    const bool ab = (r->object1 == p.a && r->object2 == p.b) || (r->object1 == p.b && r->object2 == p.a);
    const bool touches_b = r->object1 == p.b || r->object2 == p.b;
    if (ab) {
      EXPECT_EQ(record_levels(r), (std::vector<int>{2, 1, 1, 1}));
      ++kinked;
    } else if (!touches_b) {
      EXPECT_EQ(record_levels(r), (std::vector<int>{2, 2, 2, 1}));
    } else {
      // B's edge with D: the pushed points next to their common corner bend
      // B near that edge as well, so only position is certain there.
      EXPECT_EQ(r->cont_info.pos_info, 2);
    }
  }
  EXPECT_EQ(kinked, 1);
}

TEST(KorDMTopoSrfConnectAll, MatchLevelsAndNeighboursOfThePatchwork) {
  BasicsPatchwork p;
  // Shared edges (also at the inner corner) report 3, a free outer edge 0.
  EXPECT_EQ(p.topo->get_srf_match_level(p.b, 4, KorUVPar(1.0, 0.5)), 3);
  EXPECT_EQ(p.topo->get_srf_match_level(p.a, 2, KorUVPar(1.0, 0.5)), 3);
  EXPECT_EQ(p.topo->get_srf_match_level(p.a, 2, KorUVPar(1.0, 1.0)), 3);
  EXPECT_EQ(p.topo->get_srf_match_level(p.d, 1, KorUVPar(1.0, 1.0)), 3);
  EXPECT_EQ(p.topo->get_srf_match_level(p.a, 1, KorUVPar(0.5, 0.0)), 0);
  EXPECT_EQ(p.topo->get_srf_match_level(p.a, 7, KorUVPar(0.5, 0.0)), 0);
  KorArray<KorDMTopoConnectInfo> infos;
  ASSERT_TRUE(p.topo->get_neighbors(p.a, infos, true));
  ASSERT_EQ(infos.size(), 4u);
  int with_neighbour = 0;
  for (const KorDMTopoConnectInfo& info : infos) {
    EXPECT_EQ(info.object, p.a);
    EXPECT_TRUE(info.par.partial());
    if (!info.neighbor) continue;
    ++with_neighbour;
    EXPECT_TRUE(info.neighbor == p.b || info.neighbor == p.c);
    EXPECT_EQ(info.cont_info.pos_info, 2);
    // Mid-edge points of both sides are the same point of the surface.
    const auto* sa = dynamic_cast<const KorCgSurface*>(p.a->get_working_entity());
    const auto* sn = dynamic_cast<const KorCgSurface*>(info.neighbor->get_working_entity());
    EXPECT_LT(sa->position(info.par.edge_param()).distance(sn->position(info.neighbor_par.edge_param())), 1e-9);
    const KorUVPar from = info.par.edge_restriction_param1(), to = info.par.edge_restriction_param2();
    EXPECT_NEAR(KorDMTopoUVDistance(from, to), 1.0, 1e-12);
    EXPECT_NEAR(info.par.edge_param().u(), info.neighbor == p.b ? 1.0 : 0.5, 1e-12);
    EXPECT_NEAR(info.par.edge_param().v(), info.neighbor == p.b ? 0.5 : 1.0, 1e-12);
  }
  EXPECT_EQ(with_neighbour, 2);
}

TEST(KorDMTopoSrfConnectAll, ConnectedSurfaceEdgesCarryMarkers) {
  BasicsPatchwork p;
  KorDiDraw view;
  KorDMParam::Topo settings = basics_quadric_settings();
  settings.display_switch = true;
  p.topo->set_parameter(settings);
  p.topo->attach_view(&view);
  p.topo->draw();
  const KorArray<KorString>& texts = p.topo->get_marker_texts();
  ASSERT_EQ(texts.size(), 4u);
  for (const KorString& t : texts) EXPECT_EQ(std::string(t.c_str()), "PTC");
  p.topo->attach_view(nullptr);
}

TEST(KorDMTopoSrfConnectAll, ParameterNeighboursAtTheInnerCornerAndAlongAnEdge) {
  BasicsPatchwork p;
  const auto neighbours_at = [&](const KorUVPar& uv, double distance) {
    KorScHashMap<KorDMObject*, int> found;
    KorDMSurfacePar par(uv);
    p.topo->get_parameter_neighbors(p.a, &par, distance, found);
    std::vector<KorDMObject*> list;
    for (const auto& entry : found) list.push_back(entry.first);
    std::sort(list.begin(), list.end());
    return list;
  };
  std::vector<KorDMObject*> corner{p.b, p.c, p.d};
  std::sort(corner.begin(), corner.end());
  EXPECT_EQ(neighbours_at(KorUVPar(0.99, 0.99), 0.05), corner);
  EXPECT_EQ(neighbours_at(KorUVPar(0.99, 0.5), 0.05), std::vector<KorDMObject*>{p.b});
  EXPECT_TRUE(neighbours_at(KorUVPar(0.5, 0.5), 0.05).empty());
  EXPECT_TRUE(neighbours_at(KorUVPar(0.01, 0.5), 0.05).empty());  // a free edge
}

TEST(KorDMTopoSrfConnectAll, LiftingOneSurfaceShowsLaddersOnItsSharedEdgesUntilItIsPutBack) {
  BasicsPatchwork p;
  KorDiDraw view;
  KorDMParam::Topo settings = basics_quadric_settings();
  settings.display_flags[0] = true;
  p.topo->set_parameter(settings);
  p.topo->attach_view(&view);
  const KorString point_items("KorDi3dPointArrayItem");
  EXPECT_TRUE(view.items_of_kind(point_items).is_empty());

  auto* surface = dynamic_cast<KorCgSplineSurface*>(p.d->get_working_entity());
  ASSERT_NE(surface, nullptr);
  const auto lift = [surface](double dz) {
    for (std::size_t i = 0; i < 7; ++i)
      for (std::size_t j = 0; j < 7; ++j)
        ASSERT_TRUE(surface->set_control_point(i, j, surface->control_point(i, j) + Kor3dVector(0.0, 0.0, dz)).ok());
  };
  lift(0.1);
  p.topo->draw();
  // D shares one edge with B and one with C: a ladder of 2n + 4(n - 1) points each.
  std::size_t want = 0;
  for (const KorDMSrfCont* r : p.shared()) {
    if (r->object1 != p.d && r->object2 != p.d) continue;
    const std::size_t n = r->data.samples.size();
    ASSERT_GE(n, 2u);
    want += 2 * n + 4 * (n - 1);
  }
  const KorArray<const KorDiRecordedItem*> items = view.items_of_kind(point_items);
  ASSERT_EQ(items.size(), 1u);
  const auto* ladders = items[0]->content_as<KorDi3dPointArrayItem>();
  ASSERT_NE(ladders, nullptr);
  EXPECT_EQ(ladders->representation_mode(), 1);
  ASSERT_EQ(ladders->points().size(), want);
  // The rungs of the first ladder join the two sides: 0.1 apart, straight up.
  const KorDMSrfCont* first = nullptr;
  for (const KorDMSrfCont* r : p.shared())
    if (!first && (r->object1 == p.d || r->object2 == p.d)) first = r;
  const std::size_t n = first->data.samples.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dPoint& p1 = ladders->points()[2 * i];
    const Kor3dPoint& p2 = ladders->points()[2 * i + 1];
    EXPECT_NEAR(p1.distance(p2), 0.1, 1e-9);
    EXPECT_NEAR(std::abs(p1.z() - p2.z()), 0.1, 1e-9);
  }
  // Put back and redrawn: no ladder stays.
  lift(-0.1);
  p.topo->draw();
  EXPECT_TRUE(view.items_of_kind(point_items).is_empty());
  p.topo->attach_view(nullptr);
}

TEST(KorDMTopoSrfConnectAll, MeasuringAFreeEdgeUsesSideOneOrItsFrozenPoints) {
  BasicsPatchwork p;
  KorDMSrfCont* free_edge = nullptr;
  for (KorScMeshEdgeIterator it(p.topo->surface_topo()); !it.done(); it.next()) {
    auto* attribute = dynamic_cast<KorDMSrfContAttrib*>(it.current_item()->attribute());
    if (!free_edge && it.current_item()->is_boundary() && attribute) free_edge = &attribute->srf_cont();
  }
  ASSERT_NE(free_edge, nullptr);
  ASSERT_EQ(free_edge->object2, nullptr);
  const std::size_t n = free_edge->data.samples.size();
  ASSERT_GE(n, 2u);
  struct Case {
    const char* name;
    bool fix_position;
    double frozen_shift;
  };
  const Case cases[] = {{"nothing fixed", false, 0.0}, {"position fixed, frozen 0.2 higher", true, 0.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    free_edge->cont_info.fixed1[0] = c.fix_position;
    free_edge->data.fill_fix_data(free_edge->object1->get_working_entity(), nullptr);
    for (KorDMSrfContSingleData* s : free_edge->data.samples)
      s->fix_set1.point = s->fix_set1.point + Kor3dVector(0.0, 0.0, c.frozen_shift);
    KorArray<bool> measured;
    KorArray<double> deviations;
    KorArray<Kor3dPoint> points;
    KorDMTopoMeasureSrfCont(*free_edge, measured, deviations, points);
    ASSERT_EQ(points.size(), 2 * n);
    EXPECT_EQ(measured[0], c.fix_position);
    if (c.fix_position)
      EXPECT_NEAR(deviations[0], c.frozen_shift, 1e-12);
    else
      EXPECT_EQ(deviations[0], -1.0);
    for (std::size_t i = 0; i < n; ++i) {
      // Side 1's point lies on the quadric over its own uv.
      const Kor3dPoint& p1 = points[2 * i];
      const double f = 0.2 * (p1.x() - 1) * (p1.x() - 1) + 0.15 * (p1.y() - 1) * (p1.y() - 1) + 0.1 * p1.x() * p1.y();
      EXPECT_NEAR(p1.z(), f, 1e-9);
      EXPECT_NEAR(points[2 * i + 1].distance(p1), c.frozen_shift, 1e-12);
    }
  }
}

TEST(KorDMTopoSrfMatching, ARangeEndOffTheEdgeMovesTheOtherSidesEndAndRewritesBothParameters) {
  MatchingPair pair;
  // A's range starts 0.1 inside A (off the edge u = 1) and ends on it.
  KorDMTopoConnectPar p1(KorUVPar(1.0, 0.4), KorUVPar(0.9, 0.2), KorUVPar(1.0, 0.6));
  KorDMTopoConnectPar p2(KorUVPar(1.0, 0.5));
  KorDM::PosInfo p = 0;
  KorDM::TanInfo t = 0;
  KorDM::CurInfo c = 0;
  KorDM::TorInfo r = 0;
  EXPECT_TRUE(compute_surface_matching(pair.a, pair.b, p1, p2, 2, 2, 2, 1, 1e-6, 1e-3, 0.05, 1e-3, 3, p, t, c, r));
  EXPECT_EQ((std::vector<int>{p, t, c, r}), (std::vector<int>{2, 2, 2, 1}));
  // A's parameters now lie on its edge: the start's foot point, the same end, the middle.
  EXPECT_TRUE(p1.partial());
  EXPECT_NEAR(p1.edge_restriction_param1().u(), 1.0, 1e-9);
  EXPECT_NEAR(p1.edge_restriction_param1().v(), 0.2, 1e-6);
  EXPECT_NEAR(p1.edge_restriction_param2().u(), 1.0, 1e-9);
  EXPECT_NEAR(p1.edge_restriction_param2().v(), 0.6, 1e-6);
  EXPECT_NEAR(p1.edge_param().v(), 0.4, 1e-6);
  // B's range keeps its own far end and takes the moved one at v = 0.2.
  EXPECT_FALSE(p2.partial());
  const double b1 = p2.edge_restriction_param1().v(), b2 = p2.edge_restriction_param2().v();
  EXPECT_NEAR(p2.edge_restriction_param1().u(), 1.0, 1e-9);
  EXPECT_NEAR(p2.edge_restriction_param2().u(), 1.0, 1e-9);
  EXPECT_NEAR(std::min(std::abs(b1 - 0.2), std::abs(b2 - 0.2)), 0.0, 1e-6);
  const double far = std::abs(b1 - 0.2) < 1e-6 ? b2 : b1;
  EXPECT_TRUE(std::abs(far) < 1e-9 || std::abs(far - 1.0) < 1e-9) << far;
  EXPECT_NEAR(p2.edge_param().v(), (b1 + b2) / 2.0, 1e-9);
  // Ranges on the edge move nothing.
  KorDMTopoConnectPar q1(KorUVPar(1.0, 0.4), KorUVPar(1.0, 0.2), KorUVPar(1.0, 0.6));
  KorDMTopoConnectPar q2(KorUVPar(1.0, 0.5));
  EXPECT_TRUE(compute_surface_matching(pair.a, pair.b, q1, q2, 2, 2, 2, 1, 1e-6, 1e-3, 0.05, 1e-3, 3, p, t, c, r));
  EXPECT_DOUBLE_EQ(q1.edge_restriction_param1().v(), 0.2);
  EXPECT_DOUBLE_EQ(q2.edge_param().v(), 0.5);
}

TEST(KorDMTopoSrfConnectAll, TheCornerStepGivesTheInnerCornerOnePointAndOneTangentPlaneAfterALift) {
  BasicsPatchwork p;
  // Tangent continuity only: the curvature rows of this tilt would leave the
  // neighbours' own edges worse and the pass would be refused.
  for (const KorDMSrfCont* r : p.shared()) const_cast<KorDMSrfCont*>(r)->cont_info.cur_info = 1;
  // Lift every control point (i, j) of A by 0.1 (1 + i j / 36): A's corner at
  // (1, 1) rises by 0.2 and tilts.
  auto* surface = dynamic_cast<KorCgSplineSurface*>(p.a->get_working_entity());
  ASSERT_NE(surface, nullptr);
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j) {
      const double dz = 0.1 * (1.0 + static_cast<double>(i * j) / 36.0);
      ASSERT_TRUE(surface->set_control_point(i, j, surface->control_point(i, j) + Kor3dVector(0.0, 0.0, dz)).ok());
    }
  KorArray<KorDMObject*> moved;
  moved.append(p.a);
  p.topo->objects_are_modified(moved, false);
  KorDMTopoAdjustInfo info;
  p.topo->prepare_adjust(moved, false, true, info, nullptr);
  KorScVertex* inner = basics_patchwork_inner_vertex(p.topo);
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(info.srf_vertices.contains(inner));
  KorDMSrfCorner& corner = dynamic_cast<KorDMSrfCornerAttrib*>(inner->attribute())->srf_corner();

  // A's own geometry at (1, 1), evaluated on the surface itself.
  Kor3dPoint a_point;
  Kor3dVector a_du, a_dv;
  surface->evaluate(KorUVPar(1.0, 1.0), &a_point, &a_du, &a_dv);
  const Kor3dVector a_normal = (a_du * a_dv).normalized();
  // f(1, 1) = 0.1, lifted by 0.2.
  ASSERT_NEAR(a_point.z(), 0.1 + 0.2, 1e-12);

  ASSERT_TRUE(p.topo->adjust(info));
  // A leads (it is the one that moved): every corner entry takes A's point
  // and A's tangent plane, while the orientation of each piece stays.
  for (int k = 0; k < 4; ++k) {
    const KorDMCornerObjData* d = corner[k];
    ASSERT_NE(d, nullptr);
    SCOPED_TRACE(k);
    EXPECT_LE(d->position.distance(a_point), 1e-9);
    EXPECT_LE(d->normal.vector().angle(a_normal), 1e-6);
    // Both tangents lie in the common plane.
    EXPECT_NEAR(d->d1.normalized() % a_normal, 0.0, 1e-9);
    EXPECT_NEAR(d->d2.normalized() % a_normal, 0.0, 1e-9);
  }
  // The tangents of both sides of every shared edge leave the corner in one
  // direction with the lengths of the two parametrisations.
  for (int k = 0; k < 4; ++k) {
    const KorDMCornerContData* cont = corner(k);
    EXPECT_LE(corner[k]->d2.angle(corner[k + 1]->d1), 1e-9);
    EXPECT_NEAR(corner[k + 1]->d1.length(), cont->length_ratio * corner[k]->d2.length(), 1e-9);
  }
}

// A wave in the boundary control points of one side (every other one pushed
// up or down, the corners left) opens the edge between the sides' corners:
// the answer is no continuity, however few interior samples are asked for
// and whatever the amplitude above the position tolerance.
TEST(KorDMTopoSrfMatching, AWaveInOneSidesBoundaryControlPointsIsNoPositionContinuity) {
  for (double amplitude : {1e-3, 1e-5}) {
    MatchingPair pair;
    auto* b = dynamic_cast<KorCgSplineSurface*>(pair.b->get_working_entity());
    ASSERT_NE(b, nullptr);
    const std::size_t nv = b->n_control_points_v();
    ASSERT_GE(nv, 4u);
    for (std::size_t j = 1; j + 1 < nv; ++j) {
      Kor3dPoint p = b->control_point(0, j);
      ASSERT_NEAR(p.x(), 1.0, 1e-12);
      p = Kor3dPoint(p.x(), p.y(), p.z() + ((j % 2) ? amplitude : -amplitude));
      ASSERT_TRUE(b->set_control_point(0, j, p).ok());
    }
    EXPECT_EQ(pair.measure(2, 2, 2, 1), (std::vector<int>{1, 1, 1, 1})) << "amplitude " << amplitude;
    EXPECT_EQ(pair.measure(2, 1, 1, 1), (std::vector<int>{1, 1, 1, 1})) << "amplitude " << amplitude;
  }
}
