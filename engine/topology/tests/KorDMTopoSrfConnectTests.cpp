// Connecting surfaces through the manager: level raising, connecting two
// squares along picked edges and dissolving the connection again, a picked
// middle-third range, levels 1 gluing nothing, refusals, undo and redo of a
// connection under a cache, removing a connected surface, and two surfaces
// joined tangentially to the two halves of one side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoParams.h"
#include "KorSb.h"
#include "KorScMesh.h"

namespace {

KorDMParam::Topo connect_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A flat clamped bicubic of 7 x 7 control points over [0, 1]^2 covering
// [x0, x0 + 6] x [y0, y0 + height] in the plane z = 0.
KorDMObject* connect_square(double x0, double y0 = 0.0, double height = 6.0, KorCMCache* cache = nullptr,
                            double z = 0.0) {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 5, 1);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(x0 + i, y0 + height * j / 6.0, z));
  KorCgEntity* entity = new KorCgSplineSurface(b, b, pts, nullptr, true);
  return new KorDMObject(entity, cache);
}

KorDMSrfCont* connect_rec(const KorScEdge* edge) {
  auto* a = edge ? dynamic_cast<KorDMSrfContAttrib*>(edge->attribute()) : nullptr;
  return a ? &a->srf_cont() : nullptr;
}

KorScFace* connect_face_of(const KorDMObject* o) {
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(o->get_topo_adjuster());
  return adjuster && !adjuster->get_faces().is_empty() ? adjuster->get_faces()[0] : nullptr;
}

// The inner edges of the mesh.
std::vector<KorScEdge*> connect_inner_edges(const KorDMObject* o) {
  std::vector<KorScEdge*> inner;
  const KorScFace* f = connect_face_of(o);
  for (std::size_t i = 0; f && i < f->n_edges(); ++i)
    if (f->edge(i)->is_inner()) inner.push_back(f->edge(i));
  return inner;
}

struct ConnectPair {
  explicit ConnectPair(double b_y0 = 0.0, double b_height = 6.0, double b_z = 0.0)
      : b(connect_square(6.0, b_y0, b_height, nullptr, b_z)) {
    topo->set_parameter(connect_settings());
    topo->connect_all(1, 1, 1, 1, nullptr);
    topo->add_object(a, false);
    topo->add_object(b, false);
  }
  ~ConnectPair() {
    topo->remove_object(a, false);
    topo->remove_object(b, false);
    a->delete_object(false);
    b->delete_object(false);
    topo->delete_object(false);
  }
  // A's u-max side and B's u-min side.
  bool connect(KorDMTopoConnectPar pa, KorDMTopoConnectPar pb, KorDM::PosInfo pos, KorDM::TanInfo tan,
               KorDM::CurInfo cur, KorDM::TorInfo tor, KorDMObject* other_or_null = nullptr, bool use_other = true) {
    KorDMTopoAdjustInfo* info = nullptr;
    objects.clear();
    const bool done = topo->connect_single(a, use_other ? (other_or_null ? other_or_null : b) : nullptr, pa, pb, true,
                                           pos, Kor3dVector(), tan, 0.0, cur, tor, info, objects);
    // A prepared adjustment comes back exactly for a connection that asks for something.
    EXPECT_EQ(info != nullptr, done && !(pos == 1 && tan == 1 && cur == 1 && tor == 1));
    last_info.reset(info);
    return done;
  }
  KorScMesh* mesh() const { return topo->surface_topo(); }
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  KorDMObject* a = connect_square(0.0);
  KorDMObject* b;
  KorArray<KorDMObject*> objects;
  std::unique_ptr<KorDMTopoAdjustInfo> last_info;
};

}  // namespace

TEST(KorDMTopoSrfConnectLevels, RequestedLevelsAreRaisedInOrder) {
  struct Case {
    int tan, cur, tor, want_tan, want_cur;
  };
  const Case cases[] = {
      {2, 1, 3, 5, 3},  // torsion 3: curvature 3, tangent 5
      {2, 3, 1, 5, 3},  // curvature 3: tangent 5
      {4, 2, 1, 2, 2},  // curvature 2 with tangent 4: tangent 2
      {3, 1, 2, 2, 2},  // torsion 2 with curvature 1: curvature 2, then tangent 2
      {1, 1, 1, 1, 1},  // nothing asked
      {6, 1, 4, 6, 2},  // plane tangent stays; torsion 4 asks for curvature 2
  };
  for (const Case& c : cases) {
    KorDM::TanInfo tan = c.tan;
    KorDM::CurInfo cur = c.cur;
    KorDMTopoRaiseLevels(tan, cur, c.tor);
    EXPECT_EQ(tan, c.want_tan) << c.tan << c.cur << c.tor;
    EXPECT_EQ(cur, c.want_cur) << c.tan << c.cur << c.tor;
  }
}

TEST(KorDMTopoSrfConnectSingle, TwoSquaresAreConnectedChangedAndDissolvedThroughTheManager) {
  KorAssertionRecorder recorder;
  ConnectPair p;
  // Levels 1 on two different edges glue nothing.
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 1, 1, 1, 1));
  EXPECT_EQ(p.mesh()->n_vertices(), 8u);
  // Tangent 4 with curvature 2 is recorded as tangent 2.
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 4, 2, 1));
  EXPECT_EQ(p.mesh()->n_vertices(), 6u);
  std::vector<KorScEdge*> inner = connect_inner_edges(p.a);
  ASSERT_EQ(inner.size(), 1u);
  const KorDMSrfCont* r = connect_rec(inner[0]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->cont_info.pos_info, 2);
  EXPECT_EQ(r->cont_info.tan_info, 2);
  EXPECT_EQ(r->cont_info.cur_info, 2);
  EXPECT_EQ(r->cont_info.tor_info, 1);
  // The sides run opposite ways (A's up, B's down): the pairing must match
  // points, checked on the surfaces themselves.
  const auto* sa = dynamic_cast<const KorCgSurface*>(p.a->get_working_entity());
  const auto* sb = dynamic_cast<const KorCgSurface*>(p.b->get_working_entity());
  for (const KorDMSrfContSingleData* d : r->data.samples)
    EXPECT_LT(sa->position(d->par1->get_uv()).distance(sb->position(d->par2->get_uv())), 1e-9);
  ASSERT_EQ(p.objects.size(), 2u);
  EXPECT_TRUE((p.objects[0] == p.a && p.objects[1] == p.b) || (p.objects[0] == p.b && p.objects[1] == p.a));

  // A shared edge cannot take a third face.
  KorDMObject* c = connect_square(-6.0);
  p.topo->add_object(c, false);
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5)), pc(KorUVPar(1.0, 0.5));
  KorDMTopoAdjustInfo* info = nullptr;
  std::unique_ptr<KorDMTopoAdjustInfo> owned;
  KorArray<KorDMObject*> list;
  EXPECT_FALSE(p.topo->connect_single(p.a, c, pa, pc, true, 2, Kor3dVector(), 2, 0.0, 1, 1, info, list));
  owned.reset(info);
  p.topo->remove_object(c, false);
  c->delete_object(false);

  // Without the other object: the existing connection changes ...
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(), 2, 1, 1, 1, nullptr, false));
  EXPECT_EQ(connect_rec(connect_inner_edges(p.a)[0])->cont_info.tan_info, 1);
  // ... and with levels 1 it is taken apart.
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(), 1, 1, 1, 1, nullptr, false));
  EXPECT_EQ(p.mesh()->n_vertices(), 8u);
  EXPECT_TRUE(connect_inner_edges(p.a).empty());
  EXPECT_TRUE(p.mesh()->check().ok());
  // A free boundary edge without other object: nothing to change.
  EXPECT_FALSE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(), 2, 2, 1, 1, nullptr, false));
  EXPECT_TRUE(recorder.empty());
}

// A neighbour whose geometry holds a control point that is no number (the
// surface comes out empty and invalid) is refused by the connection, and an
// adjustment pass that would move by such a neighbour answers false; neither
// leaves a surface of the pass without finite values.
TEST(KorDMTopoSrfConnectSingle, NeighboursWithoutFiniteGeometryAreRefusedWithAReport) {
  const auto nan_surface = [] {
    const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 5, 1);
    KorArray<Kor3dPoint> pts;
    for (int j = 0; j < 7; ++j)
      for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(6.0 + i, j, 0.0));
    pts[24] = Kor3dPoint(std::nan(""), 3.0, 0.0);
    return KorCgSplineSurface(basis, basis, pts, nullptr, true);
  };
  const auto a_finite = [](const ConnectPair& p) {
    const auto* sa = dynamic_cast<const KorCgSurface*>(p.a->get_working_entity());
    if (!sa || !sa->is_valid()) return false;
    for (int m = 0; m <= 10; ++m)
      for (int n = 0; n <= 10; ++n) {
        const Kor3dPoint q = sa->position(KorUVPar(m / 10.0, n / 10.0));
        if (!std::isfinite(q.x()) || !std::isfinite(q.y()) || !std::isfinite(q.z())) return false;
      }
    return true;
  };
  const KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5)), pb(KorUVPar(0.0, 0.5));
  {
    KorAssertionRecorder recorder;
    ConnectPair p;
    *static_cast<KorCgSplineSurface*>(p.b->get_working_entity()) = nan_surface();
    const std::size_t vertices = p.mesh()->n_vertices();
    EXPECT_FALSE(p.connect(pa, pb, 2, 2, 1, 1));
    EXPECT_TRUE(recorder.contains("kordmtopo", 1097));
    EXPECT_EQ(p.mesh()->n_vertices(), vertices);  // nothing glued
    EXPECT_TRUE(a_finite(p));
  }
  {
    // Connected while both are sound; the neighbour loses its geometry before
    // the adjustment runs.
    KorAssertionRecorder recorder;
    ConnectPair p(0.0, 6.0, 0.3);
    ASSERT_TRUE(p.connect(pa, pb, 2, 2, 1, 1));
    ASSERT_NE(p.last_info, nullptr);
    *static_cast<KorCgSplineSurface*>(p.b->get_working_entity()) = nan_surface();
    const auto* sa = dynamic_cast<const KorCgSplineSurface*>(p.a->get_working_entity());
    ASSERT_NE(sa, nullptr);
    KorArray<Kor3dPoint> before, after;
    sa->get_control_points(before);
    EXPECT_FALSE(p.topo->adjust(*p.last_info));
    EXPECT_TRUE(recorder.contains("kordmtopo", 1437));
    EXPECT_TRUE(a_finite(p));
    sa->get_control_points(after);
    EXPECT_EQ(after, before);  // nothing moved
  }
}

TEST(KorDMTopoSrfConnectSingle, AMiddleThirdRangeInsertsTwoVerticesAndConnectsOnlyBetweenThem) {
  KorAssertionRecorder recorder;
  ConnectPair p(2.0, 2.0);  // B's u-min side covers y in [2, 4] of A's u-max side
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5), KorUVPar(1.0, 1.0 / 3.0), KorUVPar(1.0, 2.0 / 3.0));
  ASSERT_TRUE(p.connect(pa, KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1));
  KorScFace* fa = connect_face_of(p.a);
  ASSERT_EQ(fa->n_vertices(), 6u);
  EXPECT_EQ(p.mesh()->n_vertices(), 8u);  // 4 + 2 new on A; B's two merged away
  std::vector<KorScEdge*> inner = connect_inner_edges(p.a);
  ASSERT_EQ(inner.size(), 1u);
  const KorDMSrfCont* r = connect_rec(inner[0]);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->srf_edge_info1, 2);
  EXPECT_EQ(r->srf_edge_info2, 4);
  for (const KorDMSrfContSingleData* d : r->data.samples) {
    EXPECT_GE(d->par1->get_uv().v(), 1.0 / 3.0 - 1e-9);
    EXPECT_LE(d->par1->get_uv().v(), 2.0 / 3.0 + 1e-9);
  }
  // The two outer thirds stay free boundary pieces of A's side 2.
  int pieces = 0;
  for (std::size_t i = 0; i < fa->n_edges(); ++i) {
    const KorDMSrfCont* x = connect_rec(fa->edge(i));
    ASSERT_NE(x, nullptr);
    if (x->srf_edge_info1 == 2 && fa->edge(i)->is_boundary()) ++pieces;
  }
  EXPECT_EQ(pieces, 2);
  EXPECT_TRUE(p.mesh()->check().ok());
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMTopoSrfConnectSingle, AMiddleThirdJoinedAboveItsSideIsAdjustedWithTheFreeThirdsAround) {
  // B's u-min side lies 0.3 above the middle third of A's u-max side: the
  // adjustment joins them there, and A's side stripe takes its rows from the
  // shared third and from the two free thirds around it.
  ConnectPair p(2.0, 2.0, 0.3);
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5), KorUVPar(1.0, 1.0 / 3.0), KorUVPar(1.0, 2.0 / 3.0));
  ASSERT_TRUE(p.connect(pa, KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1));
  ASSERT_NE(p.last_info, nullptr);
  ASSERT_TRUE(p.topo->adjust(*p.last_info));
  const auto* sa = dynamic_cast<const KorCgSurface*>(p.a->get_working_entity());
  const auto* sb = dynamic_cast<const KorCgSurface*>(p.b->get_working_entity());
  ASSERT_NE(sa, nullptr);
  ASSERT_NE(sb, nullptr);
  double gap = 0.0, angle = 0.0, lifted = 0.0;
  for (int m = 0; m <= 50; ++m) {
    const double w = m / 50.0;
    const KorUVPar on_a(1.0, (1.0 + w) / 3.0), on_b(0.0, w);
    gap = std::max(gap, sa->position(on_a).distance(sb->position(on_b)));
    Kor3dVector na, nb;
    ASSERT_TRUE(sa->normal(on_a, na) && sb->normal(on_b, nb));
    angle = std::max(angle, na.normalized().cross(nb.normalized()).length());
    lifted = std::max(lifted, std::fabs(sa->position(on_a).z()));
  }
  // One pass on these 7 x 7 nets closes a third of a side only roughly (it
  // leaves about 0.06 of the 0.3 step and about 3 degrees); rows missing
  // from the free thirds would tear A's side apart instead.
  EXPECT_LE(gap, 0.1);
  EXPECT_LE(angle, 0.1);
  EXPECT_GE(lifted, 0.1);  // A's side rose to meet B
  // The free thirds follow the lifted middle without a kink at the new
  // vertices: A's boundary row along the side turns smoothly there.
  for (double v : {1.0 / 3.0, 2.0 / 3.0}) {
    const double h = 1e-4;
    const Kor3dVector before = sa->position(KorUVPar(1.0, v)) - sa->position(KorUVPar(1.0, v - h));
    const Kor3dVector after = sa->position(KorUVPar(1.0, v + h)) - sa->position(KorUVPar(1.0, v));
    EXPECT_LE(before.normalized().cross(after.normalized()).length(), 1e-2) << v;
  }
}

TEST(KorDMTopoSrfConnectSingle, ARangeThatCollapsesConnectsNothing) {
  ConnectPair p;
  KorAssertionRecorder recorder;
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5), KorUVPar(1.0, 0.5), KorUVPar(1.0, 0.5));
  EXPECT_FALSE(p.connect(pa, KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1));
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 6203));
  EXPECT_EQ(p.mesh()->n_vertices(), 8u);
  EXPECT_EQ(connect_face_of(p.a)->n_vertices(), 4u);
  EXPECT_TRUE(connect_inner_edges(p.a).empty());
}

TEST(KorDMTopoSrfConnectSingle, AConnectionIsUndoneAndRedoneWithMeshRecordsAndAdjusters) {
  KorCMCache cache;
  ASSERT_TRUE(cache.open_step(1));
  auto* topo = new KorDMTopo(14, &cache);
  topo->set_parameter(connect_settings());
  topo->connect_all(1, 1, 1, 1, nullptr);
  KorDMObject* a = connect_square(0.0, 0.0, 6.0, &cache);
  KorDMObject* b = connect_square(6.0, 0.0, 6.0, &cache);
  topo->add_object(a, false);
  topo->add_object(b, false);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5)), pb(KorUVPar(0.0, 0.5));
  KorDMTopoAdjustInfo* info = nullptr;
  std::unique_ptr<KorDMTopoAdjustInfo> owned;
  KorArray<KorDMObject*> list;
  ASSERT_TRUE(topo->connect_single(a, b, pa, pb, true, 2, Kor3dVector(), 2, 0.0, 1, 1, info, list));
  owned.reset(info);
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(topo->surface_topo()->n_vertices(), 6u);
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(topo->surface_topo()->n_vertices(), 8u);
  EXPECT_TRUE(connect_inner_edges(a).empty());
  ASSERT_TRUE(cache.undo_redo(2));
  const KorScMesh* mesh = topo->surface_topo();
  EXPECT_EQ(mesh->n_vertices(), 6u);
  for (KorDMObject* o : {a, b}) {
    const KorScFace* f = connect_face_of(o);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->mesh(), mesh);
    const std::vector<KorScEdge*> inner = connect_inner_edges(o);
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(connect_rec(inner[0])->cont_info.pos_info, 2);
  }
  ASSERT_TRUE(cache.open_step(3));
  topo->delete_object(false);
  a->delete_object(false);
  b->delete_object(false);
  cache.close_step();
}

TEST(KorDMTopoSrfConnectSingle, RemovingAConnectedSurfaceFreesItsNeighbour) {
  KorAssertionRecorder recorder;
  auto* topo = new KorDMTopo(14, nullptr);
  topo->set_parameter(connect_settings());
  topo->connect_all(1, 1, 1, 1, nullptr);
  KorDMObject* a = connect_square(0.0);
  KorDMObject* b = connect_square(6.0);
  topo->add_object(a, false);
  topo->add_object(b, false);
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5)), pb(KorUVPar(0.0, 0.5));
  KorDMTopoAdjustInfo* info = nullptr;
  std::unique_ptr<KorDMTopoAdjustInfo> owned;
  KorArray<KorDMObject*> list;
  ASSERT_TRUE(topo->connect_single(a, b, pa, pb, true, 2, Kor3dVector(), 2, 0.0, 1, 1, info, list));
  owned.reset(info);
  topo->remove_object(a, false);
  a->delete_object(false);
  const KorScMesh* mesh = topo->surface_topo();
  EXPECT_EQ(mesh->n_faces(), 1u);
  EXPECT_EQ(mesh->n_vertices(), 4u);
  const KorScFace* f = connect_face_of(b);
  for (std::size_t i = 0; i < 4; ++i) {
    const KorDMSrfCont* r = connect_rec(f->edge(i));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->object1, b);
    EXPECT_EQ(r->object2, nullptr);
  }
  EXPECT_TRUE(recorder.empty());
  topo->remove_object(b, false);
  b->delete_object(false);
  topo->delete_object(false);
}

TEST(KorDMTopoSrfConnectFix, FixingOnePieceOrTheWholeSideOfASurfaceEdge) {
  ConnectPair p(2.0, 2.0);
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5), KorUVPar(1.0, 1.0 / 3.0), KorUVPar(1.0, 2.0 / 3.0));
  ASSERT_TRUE(p.connect(pa, KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1));
  // A's flags on the three pieces of its side 2, in face order.
  const auto side2_flags = [&]() {
    std::vector<std::vector<bool>> flags;
    const KorScFace* f = connect_face_of(p.a);
    for (std::size_t i = 0; i < f->n_edges(); ++i) {
      const KorDMSrfCont* r = connect_rec(f->edge(i));
      if (r->object1 == p.a && r->srf_edge_info1 == 2)
        flags.push_back({r->cont_info.fixed1[0], r->cont_info.fixed1[1]});
      else if (r->object2 == p.a && r->srf_edge_info2 == 2)
        flags.push_back({r->cont_info.fixed2[0], r->cont_info.fixed2[1]});
    }
    return flags;
  };
  ASSERT_EQ(side2_flags().size(), 3u);
  const KorArray<bool> position{true, false, false, false};
  KorAssertionRecorder recorder;
  // A flag array of another length is refused.
  p.topo->fix_modify(p.a, KorDMSurfacePar(KorUVPar(1.0, 0.1)), KorArray<bool>{true, true, true}, false);
  EXPECT_TRUE(recorder.contains("kordmtopo", 1290));
  recorder.clear();
  // One piece: the lower third only.
  p.topo->fix_modify(p.a, KorDMSurfacePar(KorUVPar(1.0, 0.1)), position, false);
  int fixed = 0;
  for (const auto& f : side2_flags()) fixed += f[0] ? 1 : 0;
  EXPECT_EQ(fixed, 1);
  // The whole side: all three pieces, the shared middle one on A's side only.
  p.topo->fix_modify(p.a, KorDMSurfacePar(KorUVPar(1.0, 0.1)), position, true);
  for (const auto& f : side2_flags()) EXPECT_EQ(f, (std::vector<bool>{true, false}));
  const KorDMSrfCont* shared = connect_rec(connect_inner_edges(p.a)[0]);
  const bool a_first = shared->object1 == p.a;
  EXPECT_FALSE((a_first ? shared->cont_info.fixed2 : shared->cont_info.fixed1)[0]);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMTopoSrfConnectRigid, RigidSurfacesGluedAlongAnEdgeMoveTogetherUnlessFixed) {
  ConnectPair p;
  for (KorDMObject* o : {p.a, p.b}) {
    KorDMProperty* rigid = new KorDMProperty(2);
    o->set_property(rigid);
  }
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1));
  KorDMObject* lone = connect_square(20.0);
  KorDMProperty* rigid = new KorDMProperty(2);
  lone->set_property(rigid);
  p.topo->add_object(lone, false);
  KorArray<KorScHashMap<KorDMObject*, void*>*> components;
  p.topo->get_movable_rigid_components(components, false);
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0]->size(), 2u);
  EXPECT_TRUE(components[0]->find(p.a) && components[0]->find(p.b));
  EXPECT_TRUE(components[1]->find(lone));
  // Tangent fixed on the shared edge: the pair only moves when position alone counts.
  connect_rec(connect_inner_edges(p.a)[0])->cont_info.fixed1[1] = true;
  p.topo->get_movable_rigid_components(components, false);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_TRUE(components[0]->find(lone));
  p.topo->get_movable_rigid_components(components, true);
  EXPECT_EQ(components.size(), 2u);
  for (auto* c : components) delete c;
  p.topo->remove_object(lone, false);
  lone->delete_object(false);
}

TEST(KorDMTopoSrfConnectFix, FixingAllAlongTheOuterBoundaryOfTwoJoinedSurfacesAndFreeingBothSides) {
  ConnectPair p;
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1));
  KorScEdge* shared = connect_inner_edges(p.a)[0];
  // The position flag of each object's side of every edge of both faces.
  const auto own_flag = [&](KorScEdge* e, KorDMObject* o) {
    const KorDMSrfCont* r = connect_rec(e);
    return r->object1 == o ? r->cont_info.fixed1[0] : r->cont_info.fixed2[0];
  };
  const auto count_fixed = [&]() {
    int outer = 0, inner = 0;
    for (KorDMObject* o : {p.a, p.b}) {
      const KorScFace* f = connect_face_of(o);
      for (std::size_t i = 0; i < f->n_edges(); ++i)
        if (own_flag(f->edge(i), o)) (f->edge(i) == shared ? inner : outer) += 1;
    }
    return std::pair<int, int>(outer, inner);
  };
  KorAssertionRecorder recorder;
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> both;
  both.enter(p.a, 0);
  both.enter(p.b, 0);
  p.topo->fix_all(both, KorArray<bool>{true, false, false, false});
  EXPECT_EQ(count_fixed(), (std::pair<int, int>(6, 0)));
  // Value 2: A's side 2 only, which is the shared edge, on A's side.
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> side;
  side.enter(p.a, 2);
  p.topo->fix_all(side, KorArray<bool>{true, false, false, false});
  EXPECT_EQ(count_fixed(), (std::pair<int, int>(6, 1)));
  EXPECT_FALSE(own_flag(shared, p.b));
  // All flags clear: every edge of both, both sides of the shared edge.
  KorDMSrfCont* r = connect_rec(shared);
  r->cont_info.fixed1[0] = true;
  r->cont_info.fixed2[0] = true;
  p.topo->fix_all(both, KorArray<bool>{false, false, false, false});
  EXPECT_EQ(count_fixed(), (std::pair<int, int>(0, 0)));
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMTopoSrfConnectQueries, ConnectParametersOfTwoOverlappingEdgesCoverTheOverlap) {
  ConnectPair p(3.0, 6.0);  // B's u-min side covers y in [3, 9], A's u-max side [0, 6]
  auto* par1 = new KorDMTopoConnectPar(KorUVPar(1.0, 0.75));
  KorDMTopoConnectPar* par2 = nullptr;
  p.topo->find_connect_par(true, p.a, par1, p.b, par2);
  ASSERT_NE(par2, nullptr);
  EXPECT_TRUE(par1->partial() && par2->partial());
  // On A the overlap is v in [0.5, 1], on B v in [0, 0.5].
  const auto span = [](const KorDMTopoConnectPar& q) {
    return std::pair<double, double>(std::min(q.edge_restriction_param1().v(), q.edge_restriction_param2().v()),
                                     std::max(q.edge_restriction_param1().v(), q.edge_restriction_param2().v()));
  };
  EXPECT_NEAR(span(*par1).first, 0.5, 1e-9);
  EXPECT_NEAR(span(*par1).second, 1.0, 1e-9);
  EXPECT_NEAR(span(*par2).first, 0.0, 1e-9);
  EXPECT_NEAR(span(*par2).second, 0.5, 1e-9);
  EXPECT_NEAR(par1->edge_param().u(), 1.0, 1e-12);
  EXPECT_NEAR(par2->edge_param().u(), 0.0, 1e-12);
  // Connecting with them glues the overlap only.
  KorDMTopoAdjustInfo* info = nullptr;
  std::unique_ptr<KorDMTopoAdjustInfo> owned;
  KorArray<KorDMObject*> list;
  ASSERT_TRUE(p.topo->connect_single(p.a, p.b, *par1, *par2, true, 2, Kor3dVector(), 1, 0.0, 1, 1, info, list));
  owned.reset(info);
  EXPECT_EQ(connect_inner_edges(p.a).size(), 1u);
  EXPECT_EQ(connect_face_of(p.a)->n_vertices(), 5u);
  EXPECT_EQ(connect_face_of(p.b)->n_vertices(), 5u);
  EXPECT_TRUE(p.mesh()->check().ok());
  delete par1;
  delete par2;
}

TEST(KorDMTopoSrfConnectPlane, APlaneOnABoundaryEdgeTakesAnyLevelsAndIsFreedByLevelsOne) {
  ConnectPair p;
  const Kor3dCoordSys frame(Kor3dPoint(6, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), Kor3dVector(1, 0, 0));
  KorCgEntity* plane_entity = new KorDMCoordSys(frame);
  KorDMObject* plane = new KorDMObject(plane_entity, nullptr);
  KorAssertionRecorder recorder;
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(), 2, 6, 1, 1, plane));
  // The plane is the topology's own copy on A's side 2; the caller's object is not kept.
  const KorScFace* fa = connect_face_of(p.a);
  const KorDMSrfCont* on_plane = nullptr;
  for (std::size_t i = 0; i < fa->n_edges(); ++i) {
    const KorDMSrfCont* r = connect_rec(fa->edge(i));
    if (r->srf_edge_info1 == 2) on_plane = r;
  }
  ASSERT_NE(on_plane, nullptr);
  ASSERT_NE(on_plane->object2, nullptr);
  EXPECT_TRUE(on_plane->object2->is_coord_sys());
  EXPECT_NE(on_plane->object2, plane);
  EXPECT_EQ(on_plane->cont_info.tan_info, 6);
  EXPECT_EQ(p.topo->n_coord_systems(), 1);
  // Without other object, a plane across the edge only accepts a freeing level set.
  EXPECT_FALSE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(), 2, 2, 2, 2, nullptr, false));
  EXPECT_EQ(on_plane->cont_info.tan_info, 6);
  ASSERT_TRUE(p.connect(KorDMTopoConnectPar(KorUVPar(1.0, 0.5)), KorDMTopoConnectPar(), 1, 1, 1, 1, nullptr, false));
  EXPECT_EQ(on_plane->object2, nullptr);
  EXPECT_EQ(on_plane->cont_info.tan_info, 1);
  // The corner refresh reports the plane's corner length ratio (5367); nothing else.
  EXPECT_EQ(recorder.count(), recorder.count_of("kordmtoposrf", 5367));
  plane->delete_object(false);
}

TEST(KorDMTopoSrfConnectSingle, PickedRangeEndsSnapToTheEdgeVerticesAndCollapseWhenTheyMeet) {
  struct Case {
    const char* name;
    double v1, v2;     // A's range on its u-max side
    double b_y0, b_h;  // B's u-min side
    bool connected;
    std::size_t a_vertices;  // of A's face afterwards
  };
  const Case cases[] = {
      {"whole edge within the tolerance", 1e-7, 1.0 - 1e-7, 0.0, 6.0, true, 4},
      {"one end at a vertex", 1e-7, 0.5, 0.0, 3.0, true, 5},
      {"both ends on one point", 0.5, 0.5 + 1e-7, 0.0, 6.0, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    ConnectPair p(c.b_y0, c.b_h);
    KorDMTopoConnectPar pa(KorUVPar(1.0, (c.v1 + c.v2) / 2.0), KorUVPar(1.0, c.v1), KorUVPar(1.0, c.v2));
    EXPECT_EQ(p.connect(pa, KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1), c.connected);
    EXPECT_EQ(connect_face_of(p.a)->n_vertices(), c.a_vertices);
    EXPECT_EQ(connect_inner_edges(p.a).size(), c.connected ? 1u : 0u);
    EXPECT_EQ(recorder.contains("kordmtoposrf", 6203), !c.connected);
    EXPECT_TRUE(p.mesh()->check().ok());
  }
}

TEST(KorDMTopoSrfConnectSingle, APickedRangeEndNearAC0BreakpointSnapsOntoIt) {
  // A: [0, 6]^2 with a C0 breakpoint at v = 0.5 (triple inner knot).
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 5, 1);
  const KorSbQrtBSpline bv(3, {0.0, 0.5, 1.0}, {4, 3, 4});
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(i, 6.0 * j / (bv.n_coeff() - 1.0), 0.0));
  ConnectPair p(3.0, 2.4);  // B's side covers y in [3, 5.4]: A's v in [0.5, 0.9]
  p.topo->remove_object(p.a, false);
  p.a->delete_object(false);
  KorCgEntity* entity = new KorCgSplineSurface(bu, bv, pts, nullptr, true);
  p.a = new KorDMObject(entity, nullptr);
  p.topo->add_object(p.a, false);
  KorAssertionRecorder recorder;
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.7), KorUVPar(1.0, 0.5 + 1e-7), KorUVPar(1.0, 0.9));
  ASSERT_TRUE(p.connect(pa, KorDMTopoConnectPar(KorUVPar(0.0, 0.5)), 2, 2, 1, 1));
  const std::vector<KorScEdge*> inner = connect_inner_edges(p.a);
  ASSERT_EQ(inner.size(), 1u);
  std::vector<double> vs;
  for (KorScVertex* v : {inner[0]->start_vertex(), inner[0]->end_vertex()}) vs.push_back(KorDMTopoGetUVPar(p.a, v).v());
  std::sort(vs.begin(), vs.end());
  EXPECT_EQ(vs[0], 0.5);  // exactly the breakpoint
  EXPECT_NEAR(vs[1], 0.9, 1e-9);
}

namespace {

// A bicubic of one span (4 x 4 control points) over [0, 1]^2 above
// [x0, x0 + 6] x [y0, y0 + height], the control points evenly spaced in plan
// at height z(x, y): its edges run at even speed in plan.
KorDMObject* connect_graph(double x0, double y0, double height, const std::function<double(double, double)>& z) {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double x = x0 + 2.0 * i, y = y0 + height * j / 3.0;
      pts.append(Kor3dPoint(x, y, z(x, y)));
    }
  KorCgEntity* entity = new KorCgSplineSurface(b, b, pts, nullptr, true);
  return new KorDMObject(entity, nullptr);
}

// The point of a surface's edge (uv from `from` to `to`) nearest to p: dense
// samples, then the best one refined by ternary search.
KorUVPar connect_nearest_on_edge(const KorCgSurface* s, const KorUVPar& from, const KorUVPar& to, const Kor3dPoint& p) {
  auto at = [&](double t) { return KorUVPar::interpolate(from, to, t); };
  constexpr int kSteps = 200;
  int best = 0;
  for (int k = 1; k <= kSteps; ++k)
    if (p.distance(s->position(at(double(k) / kSteps))) < p.distance(s->position(at(double(best) / kSteps)))) best = k;
  double lo = std::max(0.0, (best - 1.0) / kSteps), hi = std::min(1.0, (best + 1.0) / kSteps);
  for (int it = 0; it < 80; ++it) {
    const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
    if (p.distance(s->position(at(m1))) < p.distance(s->position(at(m2))))
      hi = m2;
    else
      lo = m1;
  }
  return at(0.5 * (lo + hi));
}

}  // namespace

TEST(KorDMTopoSrfConnectSingle, TwoSurfacesJoinedTangentToTheHalvesOfOneSideMeetItTangentially) {
  // A's u-max side (x = 6) is joined to B's u-min side on its lower half and
  // to C's on its upper half, tangent; B and C are joined to each other, so
  // their corners meet inside A's side. B and C start tilted and apart from
  // A. Three passes close both halves with one tangent plane across them:
  // A's one edge cannot follow two neighbours, they follow it (each half of
  // a cubic edge is a cubic). Nothing is reported.
  KorAssertionRecorder recorder;
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  topo->set_parameter(connect_settings());
  topo->connect_all(1, 1, 1, 1, nullptr);
  KorDMObject* a = connect_graph(0.0, 0.0, 6.0, [](double x, double y) { return 0.01 * x * (y - 2.0) * (y - 2.0); });
  KorDMObject* b = connect_graph(6.0, 0.0, 3.0, [](double x, double y) { return 0.3 + 0.08 * (x - 6.0) + 0.02 * y; });
  KorDMObject* c = connect_graph(6.0, 3.0, 3.0, [](double x, double y) { return 0.2 - 0.05 * (x - 6.0) + 0.03 * y; });
  for (KorDMObject* o : {a, b, c}) topo->add_object(o, false);
  auto join = [&](KorDMObject* o1, KorDMObject* o2, KorDMTopoConnectPar p1, KorDMTopoConnectPar p2) {
    KorDMTopoAdjustInfo* info = nullptr;
    KorArray<KorDMObject*> involved;
    const bool done = topo->connect_single(o1, o2, p1, p2, true, 2, Kor3dVector(), 2, 0.0, 1, 1, info, involved);
    delete info;
    return done;
  };
  EXPECT_TRUE(join(a, b, KorDMTopoConnectPar(KorUVPar(1.0, 0.25), KorUVPar(1.0, 0.0), KorUVPar(1.0, 0.5)),
                   KorDMTopoConnectPar(KorUVPar(0.0, 0.5))));
  EXPECT_TRUE(join(a, c, KorDMTopoConnectPar(KorUVPar(1.0, 0.75), KorUVPar(1.0, 0.5), KorUVPar(1.0, 1.0)),
                   KorDMTopoConnectPar(KorUVPar(0.0, 0.5))));
  EXPECT_TRUE(join(b, c, KorDMTopoConnectPar(KorUVPar(0.5, 1.0)), KorDMTopoConnectPar(KorUVPar(0.5, 0.0))));
  KorDMTopoAdjustInfo info(false);
  topo->prepare_adjust(KorArray<KorDMObject*>{a, b, c}, true, true, info, nullptr);
  for (int pass = 0; pass < 3; ++pass) EXPECT_TRUE(topo->adjust(info));

  const auto* sa = dynamic_cast<const KorCgSurface*>(a->get_working_entity());
  ASSERT_NE(sa, nullptr);
  for (KorDMObject* half : {b, c}) {
    const auto* s = dynamic_cast<const KorCgSurface*>(half->get_working_entity());
    ASSERT_NE(s, nullptr);
    double gap = 0.0, angle = 0.0;
    for (int k = 0; k <= 20; ++k) {
      const KorUVPar on_half(0.0, k / 20.0);
      const Kor3dPoint p = s->position(on_half);
      const KorUVPar on_a = connect_nearest_on_edge(sa, KorUVPar(1.0, 0.0), KorUVPar(1.0, 1.0), p);
      gap = std::max(gap, p.distance(sa->position(on_a)));
      Kor3dVector na, nh;
      ASSERT_TRUE(sa->normal(on_a, na) && s->normal(on_half, nh));
      angle = std::max(angle, na.normalized().angle(nh.normalized()));
    }
    EXPECT_LT(gap, 1e-6) << (half == b ? "lower half" : "upper half");
    EXPECT_LT(angle, 1e-3) << (half == b ? "lower half" : "upper half");
  }
  EXPECT_TRUE(recorder.empty());
  for (KorDMObject* o : {a, b, c}) {
    topo->remove_object(o, false);
    o->delete_object(false);
  }
  topo->delete_object(false);
}
