// The edge step of the surface adjust pass on the 2 x 2 quadric patchwork:
// after one piece is lifted, the whole pass (corners, edges, adjusters) makes
// every shared edge meet again, measured on the surfaces' own evaluation; the
// edge step's rules and guards on the records of that patchwork.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorCMCache.h"
#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoParams.h"
#include "KorDMTopoUtils.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorHashMap.h"
#include "KorMap.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

KorCgSplineSurface* edge_t_surface(KorDMObject* o) {
  return dynamic_cast<KorCgSplineSurface*>(o->get_working_entity());
}

// Lifts every control point (i, j) by scale 0.1 (1 + i j / 36) in z.
void edge_t_lift(KorDMObject* o, double scale) {
  KorCgSplineSurface* s = edge_t_surface(o);
  ASSERT_NE(s, nullptr);
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j) {
      const double dz = scale * 0.1 * (1.0 + static_cast<double>(i * j) / 36.0);
      ASSERT_TRUE(s->set_control_point(i, j, s->control_point(i, j) + Kor3dVector(0.0, 0.0, dz)).ok());
    }
}

std::vector<Kor3dPoint> edge_t_points(KorDMObject* o) {
  std::vector<Kor3dPoint> points;
  const KorCgSplineSurface* s = edge_t_surface(o);
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j) points.push_back(s->control_point(i, j));
  return points;
}

double edge_t_max_distance(const std::vector<Kor3dPoint>& a, const std::vector<Kor3dPoint>& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) d = std::max(d, a[k].distance(b[k]));
  return d;
}

// Normal curvature of the surface at uv in the tangent direction t (3D).
double edge_t_normal_curvature(const KorCgSurfaceJet& jet, const Kor3dVector& n, const Kor3dVector& t) {
  // t = a Su + b Sv, solved in the tangent plane.
  const Kor3dVector& su = jet.du();
  const Kor3dVector& sv = jet.dv();
  const double e = su % su, f = su % sv, g = sv % sv;
  const double det = e * g - f * f;
  const double a = (g * (t % su) - f * (t % sv)) / det;
  const double b = (e * (t % sv) - f * (t % su)) / det;
  const double second = a * a * (jet.duu() % n) + 2.0 * a * b * (jet.duv() % n) + b * b * (jet.dvv() % n);
  const double first = a * a * e + 2.0 * a * b * f + b * b * g;
  return second / first;
}

// Normal curvature across the edge, perpendicular to it in the tangent
// plane of normal n, of one side's rows at a sample: the edge tangent T and
// second derivative S of row 0, the cubic across the edge (D1 = 3 A,
// D2 = 6 B - 12 A) and the mixed derivative 3 (row-1 tangent - T).
double edge_t_row_curvature(const Kor3dVector& t, const Kor3dVector& s, const Kor3dVector& a,
                            const Kor3dVector& a_along, const Kor3dVector& b, const Kor3dVector& n) {
  const Kor3dVector d1 = 3.0 * a, d2 = 6.0 * b - 12.0 * a, dst = 3.0 * a_along;
  const Kor3dVector across = (n * t).normalized();
  // across = x T + y D1.
  const double e = t % t, f = t % d1, g = d1 % d1, det = e * g - f * f;
  const double x = (g * (across % t) - f * (across % d1)) / det;
  const double y = (e * (across % d1) - f * (across % t)) / det;
  return x * x * (s % n) + 2.0 * x * y * (dst % n) + y * y * (d2 % n);
}

// The worst gap, normal angle and relative difference of the normal
// curvatures across the edge over 50 points of each shared edge.
struct EdgeTMeasure {
  double gap = 0.0;
  double angle = 0.0;
  double curvature = 0.0;
};

// One shared edge: the two pieces, the edge at u = c (along_v) or v = c,
// running over [from, from + 1].
struct EdgeTSeam {
  KorDMObject* first;
  KorDMObject* second;
  bool along_v;
  double c;
  double from;
};

EdgeTMeasure edge_t_measure(const std::vector<EdgeTSeam>& seams, double required_angle = 0.0) {
  EdgeTMeasure m;
  for (const EdgeTSeam& seam : seams)
    for (int k = 0; k < 50; ++k) {
      const double t = seam.from + static_cast<double>(k) / 49.0;
      const KorUVPar uv = seam.along_v ? KorUVPar(seam.c, t) : KorUVPar(t, seam.c);
      KorCgSurfaceJet j1, j2;
      edge_t_surface(seam.first)->evaluate_jet(uv, j1, 2);
      edge_t_surface(seam.second)->evaluate_jet(uv, j2, 2);
      const Kor3dVector n1 = (j1.du() * j1.dv()).normalized();
      const Kor3dVector n2 = (j2.du() * j2.dv()).normalized();
      m.gap = std::max(m.gap, j1.position().distance(j2.position()));
      m.angle = std::max(m.angle, std::fabs(n1.angle(n2) - required_angle));
      // Across the edge, in side 1's tangent plane.
      const Kor3dVector along = seam.along_v ? j1.dv() : j1.du();
      const Kor3dVector across = (n1 * along).normalized();
      const double k1 = edge_t_normal_curvature(j1, n1, across);
      const double k2 = edge_t_normal_curvature(j2, n2, across - (across % n2) * n2);
      const double scale = std::max(std::fabs(k1), std::fabs(k2));
      if (scale > 0.0) m.curvature = std::max(m.curvature, std::fabs(k1 - k2) / scale);
    }
  return m;
}

std::vector<EdgeTSeam> edge_t_seams(const BasicsPatchwork& p) {
  return {
      {p.a, p.b, true, 1.0, 0.0}, {p.a, p.c, false, 1.0, 0.0}, {p.b, p.d, false, 1.0, 1.0}, {p.c, p.d, true, 1.0, 1.0}};
}

// The (last) edge whose record has `first` on side 1 and `second` on side 2
// (null: a free edge of `first`).
KorScEdge* edge_t_edge(const BasicsPatchwork& p, const KorDMObject* first, const KorDMObject* second) {
  KorScEdge* found = nullptr;
  for (KorScMeshEdgeIterator it(p.topo->surface_topo()); !it.done(); it.next()) {
    auto* attribute = dynamic_cast<KorDMSrfContAttrib*>(it.current_item()->attribute());
    if (attribute && attribute->srf_cont().object1 == first && attribute->srf_cont().object2 == second)
      found = it.current_item();
  }
  return found;
}

// Before the change and after it, as a modelling function does.
struct EdgeTPass {
  explicit EdgeTPass(BasicsPatchwork& p, bool modify_neighbours = true) : work(p) {
    objects.append(p.a);
    prepare_adjust_aux(false, modify_neighbours, false, false, objects, *p.topo, info, faces, p.a, nullptr);
  }
  ~EdgeTPass() {
    for (auto& entry : faces) delete entry.second;
  }
  bool adjust() { return adjust_aux(*work.topo, info, faces); }
  BasicsPatchwork& work;
  KorArray<KorDMObject*> objects;
  KorDMTopoAdjustInfo info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
};

}  // namespace

TEST(KorDMTopoSrfEdgeAdjust, ALiftedPieceOfThePatchworkIsJoinedAgainByItsNeighbours) {
  BasicsPatchwork p;
  const std::vector<EdgeTSeam> seams = edge_t_seams(p);
  ASSERT_LE(edge_t_measure(seams).gap, 1e-12);

  EdgeTPass pass(p);
  edge_t_lift(p.a, 1.0);
  const std::vector<Kor3dPoint> lifted = edge_t_points(p.a);
  EXPECT_GE(edge_t_measure(seams).gap, 0.09);

  ASSERT_TRUE(pass.adjust());
  // Every shared edge closes, is tangent again and has one normal curvature
  // across it, edge by edge (measured 0.032, 0.032, 0.037, 0.036).
  for (int k = 0; k < 4; ++k) {
    const EdgeTMeasure m = edge_t_measure({seams[k]});
    EXPECT_LE(m.gap, 1e-9) << k;
    EXPECT_LE(m.angle, 1e-3) << k;
    EXPECT_LE(m.curvature, 0.05) << k;
  }
  // The manager's own measure finds position, tangent and curvature
  // continuity on every shared edge again.
  const KorUVPar middle[4] = {KorUVPar(1.0, 0.5), KorUVPar(0.5, 1.0), KorUVPar(1.5, 1.0), KorUVPar(1.0, 1.5)};
  for (int k = 0; k < 4; ++k) {
    KorDM::PosInfo pos = 0;
    KorDM::TanInfo tan = 0;
    KorDM::CurInfo cur = 0;
    KorDM::TorInfo tor = 0;
    EXPECT_TRUE(p.topo->compute_matching(seams[k].first, seams[k].second, KorDMTopoConnectPar(middle[k]),
                                         KorDMTopoConnectPar(middle[k]), 2, 2, 2, 1, pos, tan, cur, tor));
    EXPECT_EQ(pos, 2) << k;
    EXPECT_EQ(tan, 2) << k;
    EXPECT_EQ(cur, 2) << k;
  }
  // A led: it keeps its lifted control points.
  EXPECT_LE(edge_t_max_distance(edge_t_points(p.a), lifted), 1e-10);

  // The four pieces meet at the inner corner in one point and one plane.
  KorCgSurfaceJet corner[4];
  KorDMObject* pieces[4] = {p.a, p.b, p.c, p.d};
  for (int k = 0; k < 4; ++k) edge_t_surface(pieces[k])->evaluate_jet(KorUVPar(1.0, 1.0), corner[k], 1);
  const Kor3dVector n0 = (corner[0].du() * corner[0].dv()).normalized();
  for (int k = 1; k < 4; ++k) {
    EXPECT_LE(corner[k].position().distance(corner[0].position()), 1e-9);
    EXPECT_LE((corner[k].du() * corner[k].dv()).normalized().angle(n0), 1e-6);
  }

  // Every shared edge imposes rows 0 to 2 on both sides. The rows of every
  // shared edge meet in one tangent plane and with one normal curvature
  // across the edge at every sample. The two sides' cross offsets need not
  // be parallel, so the curvature is taken on each side in one direction,
  // perpendicular to the edge.
  for (const KorDMSrfCont* r : p.shared()) {
    const KorDMSrfContWorkData& w = r->work_data;
    EXPECT_EQ(w.level_done1, 3);
    EXPECT_EQ(w.level_done2, 3);
    for (std::size_t i = 0; i < w.points1.size(); ++i) {
      EXPECT_LE(w.points1[i].distance(w.points2[i]), 1e-12);
      const Kor3dVector m1 = (w.tangents1[i] * w.row1_offsets1[i]).normalized();
      const Kor3dVector m2 = (w.tangents2[i] * w.row1_offsets2[i]).normalized();
      EXPECT_LE((m1 * m2).length(), 1e-3);
      const double k1 = edge_t_row_curvature(w.tangents1[i], w.second_derivs1[i], w.row1_offsets1[i],
                                             w.row1_tangent_diffs1[i], w.row2_offsets1[i], m1);
      const double k2 = edge_t_row_curvature(w.tangents2[i], w.second_derivs2[i], w.row1_offsets2[i],
                                             w.row1_tangent_diffs2[i], w.row2_offsets2[i], m1);
      EXPECT_LE(std::fabs(k1 - k2), 0.02 * std::max(std::fabs(k1), std::fabs(k2))) << i;
    }
  }
}

TEST(KorDMTopoSrfEdgeAdjust, ADragBackRestoresTheNeighboursFromTheSameStart) {
  BasicsPatchwork p;
  const std::vector<Kor3dPoint> b0 = edge_t_points(p.b), c0 = edge_t_points(p.c), d0 = edge_t_points(p.d);
  EdgeTPass pass(p);
  edge_t_lift(p.a, 1.0);
  ASSERT_TRUE(pass.adjust());
  const std::vector<Kor3dPoint> b1 = edge_t_points(p.b);
  EXPECT_GE(edge_t_max_distance(b1, b0), 0.09);
  // Lifted further and adjusted again with the same preparation: the pass
  // starts from the neighbours as they were before the first lift.
  edge_t_lift(p.a, 1.0);
  ASSERT_TRUE(pass.adjust());
  EXPECT_LE(edge_t_measure(edge_t_seams(p)).gap, 1e-9);
  // Put back where it was: the neighbours come back too.
  edge_t_lift(p.a, -2.0);
  ASSERT_TRUE(pass.adjust());
  EXPECT_LE(edge_t_max_distance(edge_t_points(p.b), b0), 1e-9);
  EXPECT_LE(edge_t_max_distance(edge_t_points(p.c), c0), 1e-9);
  EXPECT_LE(edge_t_max_distance(edge_t_points(p.d), d0), 1e-9);
}

namespace {

// The A-B edge of a patchwork prepared for a pass, then A lifted, and the
// edge's corners taken off, so that the edge step runs without aligning
// the rows' ends: the refitted rows then hold exactly what the rules left.
struct EdgeTRecordFixture {
  EdgeTRecordFixture() : pass(p) {
    edge_t_lift(p.a, 1.0);
    edge = edge_t_edge(p, p.a, p.b);
    if (!edge) return;
    record = &dynamic_cast<KorDMSrfContAttrib*>(edge->attribute())->srf_cont();
    for (KorScVertex* v : {edge->start_vertex(), edge->end_vertex()}) v->remove_attribute();
  }
  // Levels with nothing above position, the lead and the position flags.
  void set(KorDM::PosInfo pos, int lead, bool fixed1, bool fixed2) {
    record->cont_info.pos_info = pos;
    record->cont_info.tan_info = 1;
    record->cont_info.cur_info = 1;
    record->cont_info.tor_info = 1;
    record->cont_info.fixed1 = KorArray<bool>(4, false);
    record->cont_info.fixed2 = KorArray<bool>(4, false);
    record->cont_info.fixed1[0] = fixed1;
    record->cont_info.fixed2[0] = fixed2;
    record->mod_info[0].lead = lead;
  }
  // The sample's point on each side's own surface.
  Kor3dPoint own1(std::size_t i) const {
    return edge_t_surface(p.a)->position(record->data.samples[i]->par1->get_uv());
  }
  Kor3dPoint own2(std::size_t i) const {
    return edge_t_surface(p.b)->position(record->data.samples[i]->par2->get_uv());
  }
  BasicsPatchwork p;
  EdgeTPass pass;
  KorScEdge* edge = nullptr;
  KorDMSrfCont* record = nullptr;
};

struct EdgeTPositionCase {
  const char* name;
  int lead;
  bool fixed1, fixed2;
  double offset_z;
  double weight1;  // the joined point: weight1 * own1 + (1 - weight1) * own2
};

}  // namespace

TEST(KorDMTopoSrfEdgeAdjust, PositionRuleJoinsTheSidesAtTheLeaderOrTheMidpoint) {
  const EdgeTPositionCase cases[] = {
      {"midpoint", 1, false, false, 0.0, 0.5},
      {"midpoint with offset", 1, false, false, 0.2, 0.5},
      {"side 1 leads", 2, false, false, 0.0, 1.0},
      {"side 2 leads", 3, false, false, 0.0, 0.0},
      {"side 2 leads with offset", 3, false, false, 0.2, 0.0},
      {"lead 2 beats a fixed side 2", 2, false, true, 0.0, 1.0},
      {"lead 3 yields to a fixed side 1", 3, true, false, 0.0, 1.0},
      {"fixed side 1 leads without lead", 4, true, false, 0.0, 1.0},
      {"fixed side 2 leads without lead", 1, false, true, 0.0, 0.0},
  };
  for (const EdgeTPositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeTRecordFixture f;
    ASSERT_NE(f.record, nullptr);
    f.set(2, c.lead, c.fixed1, c.fixed2);
    const Kor3dVector offset(0.0, 0.0, c.offset_z);
    for (KorDMSrfContSingleData* s : f.record->data.samples) s->offset = offset;
    // A fixed side keeps the points the preparation froze (before the lift).
    const KorArray<Kor3dPoint> frozen1 = f.record->work_data.points1;
    const KorArray<Kor3dPoint> frozen2 = f.record->work_data.points2;
    f.p.topo->adjust_srf_edge(f.edge, false);
    const KorDMSrfContWorkData& w = f.record->work_data;
    EXPECT_EQ(w.level_done1, 1);
    EXPECT_EQ(w.level_done2, 1);
    const std::size_t n = f.record->data.samples.size();
    ASSERT_GE(n, 3u);
    for (std::size_t i = 0; i < n; ++i) {
      const Kor3dPoint p1 = c.fixed1 ? frozen1[i] : f.own1(i);
      const Kor3dPoint p2 = c.fixed2 ? frozen2[i] : f.own2(i);
      const Kor3dPoint joined = c.weight1 * p1 + (1.0 - c.weight1) * p2;
      EXPECT_LE(w.points1[i].distance(joined - (1.0 - c.weight1) * offset), 1e-9);
      EXPECT_LE(w.points2[i].distance(joined + c.weight1 * offset), 1e-9);
    }
    // The lift made the sides differ, so every case moved something.
    EXPECT_GE(f.own1(n / 2).distance(f.own2(n / 2)), 0.09);
  }
}

TEST(KorDMTopoSrfEdgeAdjust, PositionLevelsThatJoinNothingLeaveThePointsAndRaiseOnlyFixedSides) {
  struct Case {
    const char* name;
    KorDM::PosInfo pos;
    bool fixed1;
    int done1;
    bool reported;
  };
  const Case cases[] = {
      {"free", 1, false, 0, false}, {"free, side 1 fixed", 1, true, 1, false}, {"unknown level", 7, false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EdgeTRecordFixture f;
    ASSERT_NE(f.record, nullptr);
    f.set(c.pos, 2, c.fixed1, false);
    const KorArray<Kor3dPoint> frozen1 = f.record->work_data.points1;
    KorAssertionRecorder recorder;
    f.p.topo->adjust_srf_edge(f.edge, false);
    const KorDMSrfContWorkData& w = f.record->work_data;
    EXPECT_EQ(w.level_done1, c.done1);
    EXPECT_EQ(w.level_done2, 0);
    EXPECT_EQ(recorder.contains("kordmtoposrf", 7964), c.reported);
    for (std::size_t i = 0; i < w.points1.size(); ++i) {
      EXPECT_LE(w.points1[i].distance(c.fixed1 ? frozen1[i] : f.own1(i)), 1e-9);
      EXPECT_LE(w.points2[i].distance(f.own2(i)), 1e-9);
    }
  }
}

TEST(KorDMTopoSrfEdgeAdjust, NothingUncomputedReachesTheStripes) {
  {
    SCOPED_TRACE("no samples");
    EdgeTRecordFixture f;
    ASSERT_NE(f.record, nullptr);
    f.set(2, 2, false, false);
    f.record->data.clear_samples();
    KorAssertionRecorder recorder;
    f.p.topo->adjust_srf_edge(f.edge, false);
    EXPECT_EQ(f.record->work_data.level_done1, 0);
    EXPECT_EQ(f.record->work_data.level_done2, 0);
    EXPECT_TRUE(recorder.contains("kordmtoposrf", 7967));
  }
  {
    SCOPED_TRACE("a side whose rows cannot be refitted");
    EdgeTRecordFixture f;
    ASSERT_NE(f.record, nullptr);
    f.set(2, 2, false, false);
    KorDMSrfContWorkData& w = f.record->work_data;
    const KorArray<Kor3dPoint> before = w.points2;
    w.params2[3] = std::nan("");
    KorAssertionRecorder recorder;
    f.p.topo->adjust_srf_edge(f.edge, false);
    EXPECT_TRUE(recorder.contains("kordmtoposrf", 7965));
    EXPECT_EQ(w.level_done1, 1);
    EXPECT_EQ(w.level_done2, 0);
    for (std::size_t i = 0; i < w.points2.size(); ++i)
      EXPECT_TRUE(std::isfinite(w.points2[i].x()) && std::isfinite(w.tangents2[i].x()));
  }
  {
    SCOPED_TRACE("side 2's rows not prepared");
    EdgeTRecordFixture f;
    ASSERT_NE(f.record, nullptr);
    f.set(2, 2, true, false);
    f.record->work_data.points2.set_size(0, Kor3dPoint());
    KorAssertionRecorder recorder;
    f.p.topo->adjust_srf_edge(f.edge, false);
    EXPECT_TRUE(recorder.contains("kordmtoposrf", 7968));
    EXPECT_EQ(f.record->work_data.level_done1, 0);
    EXPECT_EQ(f.record->work_data.level_done2, 0);
    EXPECT_TRUE(f.record->work_data.points2.is_empty());
  }
  {
    SCOPED_TRACE("null edge");
    KorAssertionRecorder recorder;
    EdgeTRecordFixture f;
    f.p.topo->adjust_srf_edge(nullptr, false);
    f.p.topo->initialize_outer_edge(nullptr, f.p.a, 1, nullptr);
    EXPECT_TRUE(recorder.contains("kordmtoposrf", 7971));
  }
}

TEST(KorDMTopoSrfEdgeAdjust, AFreeEdgeRaisesItsFixedOrdersAndReportsRequiredOnes) {
  BasicsPatchwork p;
  KorScEdge* free_edge = edge_t_edge(p, p.a, nullptr);
  ASSERT_NE(free_edge, nullptr);
  KorDMSrfCont& r = dynamic_cast<KorDMSrfContAttrib*>(free_edge->attribute())->srf_cont();
  // Position and tangent of A's side frozen, as fixing does.
  r.cont_info.fixed1 = KorArray<bool>{true, true, false, false};
  r.data.fill_fix_data(p.a->get_working_entity(), nullptr);
  EdgeTPass pass(p);
  ASSERT_TRUE(r.mod_info.size() > 0);
  r.mod_info[0].active = true;
  p.topo->init_edge(free_edge, false);
  p.topo->adjust_srf_edge(free_edge, false);
  EXPECT_EQ(r.work_data.level_done1, 2);
  EXPECT_EQ(r.work_data.level_done2, 0);
  // A required order cannot be met with no second side: reported, not raised.
  r.cont_info.cur_info = 2;
  KorAssertionRecorder recorder;
  p.topo->adjust_srf_edge(free_edge, false);
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 7972));
  EXPECT_EQ(r.work_data.level_done1, 2);
}

TEST(KorDMTopoSrfEdgeAdjust, AnOuterEdgeGetsAFreshRecordFilledFromItsObject) {
  BasicsPatchwork p;
  KorScEdge* free_edge = edge_t_edge(p, p.a, nullptr);
  ASSERT_NE(free_edge, nullptr);
  const KorDM::SrfEdgeInfo number =
      dynamic_cast<KorDMSrfContAttrib*>(free_edge->attribute())->srf_cont().srf_edge_info1;
  dynamic_cast<KorDMSrfContAttrib*>(free_edge->attribute())->srf_cont().cont_info.pos_info = 3;
  p.topo->initialize_outer_edge(free_edge, p.a, number, nullptr);
  const KorDMSrfCont& r = dynamic_cast<KorDMSrfContAttrib*>(free_edge->attribute())->srf_cont();
  EXPECT_EQ(r.object1, p.a);
  EXPECT_EQ(r.object2, nullptr);
  EXPECT_EQ(r.srf_edge_info1, number);
  EXPECT_EQ((std::vector<int>{r.cont_info.pos_info, r.cont_info.tan_info, r.cont_info.cur_info, r.cont_info.tor_info}),
            (std::vector<int>{1, 1, 1, 1}));
  ASSERT_GE(r.data.samples.size(), 2u);
  // The samples lie on A's boundary.
  for (const KorDMSrfContSingleData* s : r.data.samples) {
    const KorUVPar uv = s->par1->get_uv();
    EXPECT_TRUE(std::fabs(uv.u()) < 1e-12 || std::fabs(uv.v()) < 1e-12 || std::fabs(uv.u() - 1.0) < 1e-12 ||
                std::fabs(uv.v() - 1.0) < 1e-12);
  }
}

TEST(KorDMTopoSrfEdgeAdjust, UnderACacheThePassIsUndoneAndRedoneExactly) {
  KorCMCache cache;
  ASSERT_TRUE(cache.open_step(1));
  auto* topo = new KorDMTopo(14, &cache);
  topo->set_parameter(basics_quadric_settings());
  KorDMObject* pieces[4] = {basics_quadric_piece(0.0, 0.0, 0.0, &cache), basics_quadric_piece(1.0, 0.0, 0.0, &cache),
                            basics_quadric_piece(0.0, 1.0, 0.0, &cache), basics_quadric_piece(1.0, 1.0, 0.0, &cache)};
  for (KorDMObject* o : pieces) topo->add_object(o, false);
  topo->connect_all(2, 2, 2, 1, nullptr);
  ASSERT_TRUE(cache.close_step());
  std::vector<std::vector<Kor3dPoint>> before;
  for (KorDMObject* o : pieces) before.push_back(edge_t_points(o));

  ASSERT_TRUE(cache.open_step(2));
  {
    KorArray<KorDMObject*> objects;
    objects.append(pieces[0]);
    KorDMTopoAdjustInfo info;
    KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
    prepare_adjust_aux(false, true, false, true, objects, *topo, info, faces, pieces[0], nullptr);
    ASSERT_TRUE(pieces[0]->prepare_for_geometry_modification());
    edge_t_lift(pieces[0], 1.0);
    ASSERT_TRUE(adjust_aux(*topo, info, faces));
    for (auto& entry : faces) delete entry.second;
  }
  ASSERT_TRUE(cache.close_step());
  std::vector<std::vector<Kor3dPoint>> after;
  for (KorDMObject* o : pieces) after.push_back(edge_t_points(o));
  ASSERT_GE(edge_t_max_distance(after[1], before[1]), 0.09);

  ASSERT_TRUE(cache.undo_redo(1));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(edge_t_max_distance(edge_t_points(pieces[k]), before[k]), 0.0) << k;
  ASSERT_TRUE(cache.undo_redo(2));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(edge_t_max_distance(edge_t_points(pieces[k]), after[k]), 0.0) << k;

  ASSERT_TRUE(cache.open_step(3));
  for (KorDMObject* o : pieces) {
    topo->remove_object(o, false);
    o->delete_object(false);
  }
  topo->delete_object(false);
  cache.close_step();
}

TEST(KorDMTopoSrfEdgeAdjust, WithoutNeighboursTheLiftedPieceFollowsThemAlone) {
  BasicsPatchwork p;
  const std::vector<Kor3dPoint> b0 = edge_t_points(p.b), c0 = edge_t_points(p.c), d0 = edge_t_points(p.d);
  EdgeTPass pass(p, false);
  edge_t_lift(p.a, 1.0);
  const std::vector<EdgeTSeam> seams = edge_t_seams(p);
  ASSERT_GE(edge_t_measure({seams[0], seams[1]}).gap, 0.09);
  ASSERT_TRUE(pass.adjust());
  EXPECT_EQ(edge_t_max_distance(edge_t_points(p.b), b0), 0.0);
  EXPECT_EQ(edge_t_max_distance(edge_t_points(p.c), c0), 0.0);
  EXPECT_EQ(edge_t_max_distance(edge_t_points(p.d), d0), 0.0);
  // A's shared edges meet them within the same bounds (curvature measured
  // 0.045, 0.044).
  for (int k = 0; k < 2; ++k) {
    const EdgeTMeasure m = edge_t_measure({seams[k]});
    EXPECT_LE(m.gap, 1e-9) << k;
    EXPECT_LE(m.angle, 1e-3) << k;
    EXPECT_LE(m.curvature, 0.05) << k;
  }
}

TEST(KorDMTopoSrfEdgeAdjust, TangentContinuityAloneImposesTwoRows) {
  BasicsPatchwork p;
  for (const KorDMSrfCont* r : p.shared()) const_cast<KorDMSrfCont*>(r)->cont_info.cur_info = 1;
  EdgeTPass pass(p);
  edge_t_lift(p.a, 1.0);
  ASSERT_TRUE(pass.adjust());
  const std::vector<EdgeTSeam> seams = edge_t_seams(p);
  EXPECT_LE(edge_t_measure(seams).gap, 1e-9);
  EXPECT_LE(edge_t_measure({seams[0], seams[1]}).angle, 1e-3);
  for (const KorDMSrfCont* r : p.shared()) {
    EXPECT_EQ(r->work_data.level_done1, 2);
    EXPECT_EQ(r->work_data.level_done2, 2);
  }
}

TEST(KorDMTopoSrfEdgeAdjust, TheLiftedPieceKeepsItsFixedOuterBoundary) {
  BasicsPatchwork p;
  KorMap<KorDMObject*, KorDM::SrfEdgeInfo> all;
  for (KorDMObject* o : {p.a, p.b, p.c, p.d}) all.enter(o, 0);
  p.topo->fix_all(all, KorArray<bool>{true, false, false, false});
  EdgeTPass pass(p);
  edge_t_lift(p.a, 1.0);
  const std::vector<EdgeTSeam> seams = edge_t_seams(p);
  std::vector<EdgeTMeasure> before;
  for (const EdgeTSeam& seam : seams) before.push_back(edge_t_measure({seam}));
  // With A's outer boundary held, rows imposed one neighbour at a time pull
  // the curvature and angle of the neighbours' own edges B-D and C-D along
  // (to 0.19 and 2.1e-3 rad); solved together, the neighbours close A's
  // edges and keep their own within the targets.
  EXPECT_TRUE(pass.adjust());
  for (std::size_t k = 0; k < seams.size(); ++k) {
    const EdgeTMeasure m = edge_t_measure({seams[k]});
    EXPECT_LE(m.gap, 1e-6) << k;
    EXPECT_LE(m.angle, 1e-3) << k;
    EXPECT_LE(m.curvature, 0.05) << k;
  }
  // The patchwork's outer boundary, corners included, against the quadric
  // itself: the lift is taken back on A's outer sides, and the neighbours'
  // outer sides stay where they were, while the shared edges close.
  struct Outer {
    KorDMObject* piece;
    double u0, v0;  // the piece's lower left corner
    double u, v;    // its outer sides u = u and v = v
  };
  const Outer outer[4] = {{p.a, 0, 0, 0, 0}, {p.b, 1, 0, 2, 0}, {p.c, 0, 1, 0, 2}, {p.d, 1, 1, 2, 2}};
  for (const Outer& o : outer) {
    KorDMObject* original = basics_quadric_piece(o.u0, o.v0);
    double worst = 0.0;
    for (int m = 0; m < 50; ++m)
      for (const KorUVPar& uv : {KorUVPar(o.u, o.v0 + m / 49.0), KorUVPar(o.u0 + m / 49.0, o.v)})
        worst = std::max(worst, edge_t_surface(o.piece)->position(uv).distance(edge_t_surface(original)->position(uv)));
    EXPECT_LE(worst, 1e-9) << "piece at " << o.u0 << ", " << o.v0;
    original->delete_object(false);
  }
}

TEST(KorDMTopoSrfEdgeAdjust, ATangentAngleOfThreeTenthsTurnsTheFollowerAboutTheEdge) {
  // Two pieces alone: in the patchwork the follower's other shared edges
  // would open by its turn and the pass would be refused.
  KorDMObject* a = basics_quadric_piece(0.0, 0.0);
  KorDMObject* b = basics_quadric_piece(1.0, 0.0);
  auto* topo = new KorDMTopo(14, nullptr);
  topo->set_parameter(basics_quadric_settings());
  topo->add_object(a, false);
  topo->add_object(b, false);
  topo->connect_all(2, 2, 2, 1, nullptr);
  const EdgeTSeam seam{a, b, true, 1.0, 0.0};
  EXPECT_LE(edge_t_measure({seam}).angle, 1e-6);
  KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5)), pb(KorUVPar(1.0, 0.5));
  KorDMTopoAdjustInfo* info = nullptr;
  KorArray<KorDMObject*> list;
  EXPECT_TRUE(topo->connect_single(a, b, pa, pb, false, 2, Kor3dVector(), 3, 0.3, 1, 1, info, list));
  EXPECT_NE(info, nullptr);
  const std::unique_ptr<KorDMTopoAdjustInfo> owned(info);
  if (info) {
    EXPECT_TRUE(topo->adjust(*info));
  }
  const EdgeTMeasure m = edge_t_measure({seam}, 0.3);
  EXPECT_LE(m.gap, 1e-9);
  EXPECT_LE(m.angle, 1e-3);
  for (KorDMObject* o : {a, b}) {
    topo->remove_object(o, false);
    o->delete_object(false);
  }
  topo->delete_object(false);
}
