// Preparing the surface step of an adjust pass: the leads a connection hands
// back in its info, the leads and drawn-in neighbours of prepare_adjust by
// modified objects, properties and driver, corner references, the work data
// of an edge (bases, parameters, targets, frozen data, a degenerate span) and
// renewing the records of a surface that moved.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoAttribs.h"
#include "KorSbQrtBSpline.h"
#include "KorScMesh.h"

namespace {

KorDMParam::Topo prep_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A flat clamped bicubic of 7 x `nv` control points over [0, 1]^2 covering
// [x0, x0 + 6] x [0, 6] in the plane z = 0.
KorDMObject* prep_square(double x0, int nv = 7) {
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 5, 1);
  const KorSbQrtBSpline bv(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(nv - 2), 1);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(x0 + i, 6.0 * j / (nv - 1), 0.0));
  KorCgEntity* entity = new KorCgSplineSurface(bu, bv, pts, nullptr, true);
  return new KorDMObject(entity, nullptr);
}

KorDMSrfCont* prep_rec(const KorScEdge* edge) {
  auto* a = edge ? dynamic_cast<KorDMSrfContAttrib*>(edge->attribute()) : nullptr;
  return a ? &a->srf_cont() : nullptr;
}

KorScFace* prep_face(const KorDMObject* o) {
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjust*>(o->get_topo_adjuster());
  return adjuster && !adjuster->get_faces().is_empty() ? adjuster->get_faces()[0] : nullptr;
}

KorDMSrfCorner* prep_corner(const KorScVertex* v) {
  auto* a = v ? dynamic_cast<KorDMSrfCornerAttrib*>(v->attribute()) : nullptr;
  return a ? &a->srf_corner() : nullptr;
}

// The lead of the record's side on which `o` lies.
int prep_side_of(const KorDMSrfCont& r, const KorDMObject* o) {
  return r.object1 == o ? 2 : 3;
}

// Two squares A = [0, 6]^2 and B = [6, 12] x [0, 6] glued along x = 6 at
// position 2, tangent 2; the connection's info is kept.
struct PrepPair {
  explicit PrepPair(int rows_v = 7) : a(prep_square(0.0, rows_v)), b(prep_square(6.0, rows_v)) {
    topo->set_parameter(prep_settings());
    topo->connect_all(1, 1, 1, 1, nullptr);
    topo->add_object(a, false);
    topo->add_object(b, false);
  }
  ~PrepPair() {
    info.reset();
    topo->remove_object(a, false);
    topo->remove_object(b, false);
    a->delete_object(false);
    b->delete_object(false);
    topo->delete_object(false);
  }
  bool connect(bool both_move, int tan = 2) {
    KorDMTopoConnectPar pa(KorUVPar(1.0, 0.5)), pb(KorUVPar(0.0, 0.5));
    KorDMTopoAdjustInfo* made = nullptr;
    objects.clear();
    const bool done = topo->connect_single(a, b, pa, pb, both_move, 2, Kor3dVector(), tan, 0.0, 1, 1, made, objects);
    info.reset(made);
    return done;
  }
  KorScEdge* shared() const {
    const KorScFace* f = prep_face(a);
    for (std::size_t i = 0; f && i < f->n_edges(); ++i)
      if (f->edge(i)->is_inner()) return f->edge(i);
    return nullptr;
  }
  KorDMTopo* topo = new KorDMTopo(14, nullptr);
  KorDMObject* a;
  KorDMObject* b;
  KorArray<KorDMObject*> objects;
  std::unique_ptr<KorDMTopoAdjustInfo> info;
};

}  // namespace

TEST(KorDMTopoSrfPrepare, AConnectionHandsBackItsLeadsInTheInfo) {
  for (bool both_move : {true, false}) {
    SCOPED_TRACE(both_move);
    PrepPair p;
    ASSERT_TRUE(p.connect(both_move));
    ASSERT_NE(p.info, nullptr);
    KorScEdge* shared = p.shared();
    ASSERT_NE(shared, nullptr);
    const KorDMTopoAdjustInfo& info = *p.info;
    EXPECT_FALSE(info.second_slot());
    // Both squares were around the connection, so both were prepared.
    EXPECT_TRUE(info.srf_objects.contains(p.a));
    EXPECT_TRUE(info.srf_objects.contains(p.b));
    EXPECT_TRUE(info.drawn_in_objects.empty());
    EXPECT_EQ(info.srf_edges.size(), p.topo->surface_topo()->n_edges());
    EXPECT_EQ(info.srf_vertices.size(), p.topo->surface_topo()->n_vertices());
    for (const auto& entry : info.srf_edges) {
      const KorDMSrfCont* r = prep_rec(entry.first);
      ASSERT_NE(r, nullptr);
      EXPECT_TRUE(r->mod_info[0].active);
      // A free edge of a modified object leads itself; the shared edge has
      // both sides modified: no leader, unless the other keeps its shape.
      const int want = entry.first != shared ? 2 : both_move ? 4 : prep_side_of(*r, p.b);
      EXPECT_EQ(r->mod_info[0].lead, want);
    }
    // Every corner object counts as leading (pass 5 with both in the set).
    for (const auto& entry : info.srf_vertices) {
      const KorDMSrfCorner* c = prep_corner(entry.first);
      ASSERT_NE(c, nullptr);
      EXPECT_TRUE(c->adjusting[0]);
      for (const KorDMCornerObjData* d : c->objects)
        if (d) {
          EXPECT_TRUE(d->reference[0]);
        }
    }
    EXPECT_EQ(p.objects.size(), both_move ? 2u : 1u);
  }
}

TEST(KorDMTopoSrfPrepare, LeadsAndDrawnInNeighboursFollowModifiedObjectsPropertiesAndDriver) {
  enum Who { kNone, kA, kB };
  struct Case {
    const char* name;
    bool b_modified;
    bool modify_neighbours;
    int b_kind;
    Who driver;
    Who lead_side;  // the side that must lead on the shared edge (kNone: lead 4)
    bool b_drawn_in;
  };
  const Case cases[] = {
      {"A alone, neighbours kept", false, false, 0, kNone, kB, false},
      {"A alone, neighbour may follow", false, true, 0, kNone, kA, true},
      {"A alone, neighbour fixed", false, true, 1, kNone, kB, false},
      {"A alone, neighbour rigid, kept", false, false, 2, kNone, kB, false},
      {"both, no driver", true, false, 0, kNone, kNone, false},
      {"both, driver B", true, false, 0, kB, kB, false},
      {"both, driver A", true, false, 0, kA, kA, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepPair p;
    ASSERT_TRUE(p.connect(true));
    if (c.b_kind != 0) {
      KorDMProperty* property = new KorDMProperty(c.b_kind);
      p.b->set_property(property);
    }
    KorArray<KorDMObject*> modified;
    modified.append(p.a);
    if (c.b_modified) modified.append(p.b);
    KorDMObject* driver = c.driver == kA ? p.a : c.driver == kB ? p.b : nullptr;
    KorDMTopoAdjustInfo info;
    p.topo->prepare_adjust(modified, false, c.modify_neighbours, info, driver);
    const KorDMSrfCont* r = prep_rec(p.shared());
    ASSERT_NE(r, nullptr);
    const int want = c.lead_side == kNone ? 4 : prep_side_of(*r, c.lead_side == kA ? p.a : p.b);
    EXPECT_EQ(r->mod_info[0].lead, want);
    EXPECT_TRUE(r->mod_info[0].active);
    EXPECT_EQ(info.drawn_in_objects.contains(p.b), c.b_drawn_in);
    EXPECT_EQ(info.srf_objects.contains(p.b), c.b_modified || c.b_drawn_in);
    // A vertex of A is taken alone only when all its edges are prepared.
    std::size_t of_a = 0;
    const KorScFace* fa = prep_face(p.a);
    for (std::size_t i = 0; i < fa->n_vertices(); ++i) of_a += info.srf_vertices.contains(fa->vertex(i)) ? 1 : 0;
    EXPECT_EQ(of_a, c.b_modified || c.modify_neighbours ? 4u : 2u);
    // At the driver's vertices its corner entry alone is the reference.
    if (driver)
      for (const auto& entry : info.srf_vertices) {
        const KorArray<KorDMCornerObjData*>& entries = prep_corner(entry.first)->objects;
        bool at_driver = false;
        for (const KorDMCornerObjData* d : entries) at_driver = at_driver || (d && d->object == driver);
        if (!at_driver) continue;
        for (const KorDMCornerObjData* d : entries)
          if (d) {
            EXPECT_EQ(d->reference[0], d->object == driver);
          }
      }
  }
}

TEST(KorDMTopoSrfPrepare, AnImmovableObjectAtACornerIsTheOnlyReference) {
  PrepPair p;
  ASSERT_TRUE(p.connect(true));
  KorDMProperty* property = new KorDMProperty(1);
  p.b->set_property(property);
  KorArray<KorDMObject*> modified;
  modified.append(p.a);
  modified.append(p.b);
  KorDMTopoAdjustInfo info;
  p.topo->prepare_adjust(modified, false, false, info, nullptr);
  const KorScEdge* shared = p.shared();
  for (const KorScVertex* v : {shared->start_vertex(), shared->end_vertex()}) {
    const KorDMSrfCorner* c = prep_corner(v);
    ASSERT_NE(c, nullptr);
    std::size_t entries = 0;
    for (const KorDMCornerObjData* d : c->objects)
      if (d) {
        ++entries;
        EXPECT_EQ(d->reference[0], d->object == p.b);
      }
    EXPECT_EQ(entries, 2u);
  }
}

TEST(KorDMTopoSrfPrepare, EdgeWorkDataFollowTheSamplesAndTheFrozenSides) {
  PrepPair p;
  ASSERT_TRUE(p.connect(true));
  KorDMSrfCont* r = prep_rec(p.shared());
  ASSERT_NE(r, nullptr);
  const std::size_t n = r->data.samples.size();
  ASSERT_GE(n, 2u);
  // Different edge bases on the two sides: 4 and 7 coefficients.
  delete r->data.edge_basis1;
  delete r->data.edge_basis2;
  r->data.edge_basis1 = new KorSbQrtBSpline(3, {0.0, 1.0}, {4, 4});
  r->data.edge_basis2 = new KorSbQrtBSpline(3, {0.0, 0.25, 0.5, 0.75, 1.0}, {4, 1, 1, 1, 4});
  // Side 1 keeps frozen points one unit above the squares.
  r->cont_info.fixed1[0] = true;
  r->data.fill_fix_data(r->object1->get_working_entity(), nullptr);
  for (KorDMSrfContSingleData* s : r->data.samples) s->fix_set1.point = s->fix_set1.point + Kor3dVector(0.0, 0.0, 1.0);

  struct Case {
    const char* name;
    KorDMObject* driver;
    bool coarser_on_both;
  };
  const Case cases[] = {{"no leader", nullptr, true}, {"A drives", p.a, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorArray<KorDMObject*> modified;
    modified.append(p.a);
    modified.append(p.b);
    KorDMTopoAdjustInfo info;
    p.topo->prepare_adjust(modified, false, false, info, c.driver);
    const KorDMSrfContWorkData& w = r->work_data;
    EXPECT_EQ(w.work_basis1, r->data.edge_basis1);
    EXPECT_EQ(w.work_basis2, c.coarser_on_both ? r->data.edge_basis1 : r->data.edge_basis2);
    for (const KorArray<KorCgCurve*>* curves : {&w.side_curves1, &w.side_curves2})
      for (const KorCgCurve* curve : *curves) EXPECT_NE(curve, nullptr);
    ASSERT_EQ(w.params1.size(), n);
    ASSERT_EQ(w.params2.size(), n);
    EXPECT_DOUBLE_EQ(w.params1[0], 0.0);
    EXPECT_DOUBLE_EQ(w.params1[n - 1], 1.0);
    ASSERT_EQ(w.points1.size(), n);
    ASSERT_EQ(w.points2.size(), n);
    EXPECT_EQ(w.lambda12.size(), n);
    EXPECT_EQ(w.mu21.size(), n);
    for (std::size_t j = 0; j < n; ++j) {
      if (j > 0) {
        EXPECT_GT(w.params1[j], w.params1[j - 1]);
      }
      // Side 1 reads its frozen points, side 2 evaluates: both on x = 6.
      EXPECT_NEAR(w.points1[j].x(), 6.0, 1e-9);
      EXPECT_NEAR(w.points1[j].z(), 1.0, 1e-9);
      EXPECT_NEAR(w.points2[j].x(), 6.0, 1e-9);
      EXPECT_NEAR(w.points2[j].z(), 0.0, 1e-9);
      EXPECT_NEAR(w.points1[j].y(), w.points2[j].y(), 1e-9);
      // Flat squares: normals along z, first offsets across the edge in the plane.
      EXPECT_NEAR(std::abs(w.normals2[j].z()), 1.0, 1e-9);
      EXPECT_NEAR(w.row1_offsets2[j].z(), 0.0, 1e-9);
      EXPECT_GT(w.row1_offsets2[j].length(), 0.0);
    }
  }
}

TEST(KorDMTopoSrfPrepare, AnEdgeWithoutSpanPutsEveryParameterAtTheRangeStart) {
  PrepPair p;
  ASSERT_TRUE(p.connect(true));
  KorDMSrfCont* r = prep_rec(p.shared());
  ASSERT_NE(r, nullptr);
  for (KorDMSrfContSingleData* s : r->data.samples) s->t1 = r->data.samples[0]->t1;
  r->mod_info[0].active = true;
  KorAssertionRecorder recorder;
  p.topo->init_edge(p.shared(), false);
  EXPECT_EQ(recorder.count_of("kordmtoposrf", 7928), 1u);
  const double start = r->work_data.work_basis1->start_param();
  ASSERT_EQ(r->work_data.params1.size(), r->data.samples.size());
  for (double t : r->work_data.params1) EXPECT_EQ(t, start);
  // Side 2 still spans its range.
  EXPECT_LT(r->work_data.params2[0], r->work_data.params2.last());
  // A null edge or a vertex without corner changes nothing and reports nothing.
  p.topo->init_edge(nullptr, false);
  KorScHashMap<KorDMObject*, int> leading;
  p.topo->init_vertex(nullptr, false, leading, nullptr);
  EXPECT_EQ(recorder.count(), 1u);
}

TEST(KorDMTopoSrfPrepare, AMovedSurfaceRenewsItsRecordsAndLeavesThemActive) {
  PrepPair p;
  ASSERT_TRUE(p.connect(true));
  // A preparation without objects leaves every edge inactive.
  KorDMTopoAdjustInfo cleared;
  p.topo->prepare_adjust(KorArray<KorDMObject*>(), false, false, cleared, nullptr);
  // Lift B by 0.1 (its shared edge no longer meets A's).
  auto* surface = dynamic_cast<KorCgSplineSurface*>(p.b->get_working_entity());
  ASSERT_NE(surface, nullptr);
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j)
      ASSERT_TRUE(surface->set_control_point(i, j, surface->control_point(i, j) + Kor3dVector(0.0, 0.0, 0.1)).ok());
  KorArray<KorDMObject*> moved;
  moved.append(p.b);
  p.topo->objects_are_modified(moved, false);
  const KorScFace* fb = prep_face(p.b);
  ASSERT_NE(fb, nullptr);
  for (std::size_t i = 0; i < fb->n_edges(); ++i) {
    const KorDMSrfCont* r = prep_rec(fb->edge(i));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->mod_info[0].active);
    const bool b_first = r->object1 == p.b;
    const KorArray<Kor3dPoint>& points = b_first ? r->work_data.points1 : r->work_data.points2;
    ASSERT_EQ(points.size(), r->data.samples.size());
    for (const Kor3dPoint& q : points) EXPECT_NEAR(q.z(), 0.1, 1e-9);
    // The frozen data follow B too.
    for (const KorDMSrfContSingleData* s : r->data.samples) {
      const KorDMSet* f = b_first ? &s->fix_set1 : s->fix_set2;
      ASSERT_NE(f, nullptr);
      EXPECT_NEAR(f->point.z(), 0.1, 1e-9);
    }
  }
  // A's free edges were not touched.
  const KorScFace* fa = prep_face(p.a);
  for (std::size_t i = 0; i < fa->n_edges(); ++i)
    if (fa->edge(i)->is_boundary()) {
      EXPECT_FALSE(prep_rec(fa->edge(i))->mod_info[0].active);
    }
}

TEST(KorDMTopoSrfPrepare, APassWhoseNeighbourHasNothingToSolveDoesNotClaimAnOpenEdgeClosed) {
  // B has four control points along the shared edge, and its two free
  // sides across it hold two rows each: every control point of B is held,
  // so the neighbours' joint solve has no unknown. The edge's rows move B
  // along the shared edge; what the pass leaves is either closed there or
  // reported as not done.
  PrepPair p(4);
  ASSERT_TRUE(p.connect(true, 1));
  const KorScFace* fb = prep_face(p.b);
  ASSERT_NE(fb, nullptr);
  for (std::size_t i = 0; i < fb->n_edges(); ++i) {
    KorDMSrfCont* r = prep_rec(fb->edge(i));
    if (!r || r->object2 || (r->srf_edge_info1 != 1 && r->srf_edge_info1 != 3)) continue;
    for (std::size_t l = 0; l < 2; ++l) r->cont_info.fixed1[l] = true;
  }
  KorArray<KorDMObject*> modified;
  modified.append(p.a);
  KorDMTopoAdjustInfo info;
  p.topo->prepare_adjust(modified, false, true, info, p.a);
  ASSERT_TRUE(info.drawn_in_objects.contains(p.b));
  auto* sa = dynamic_cast<KorCgSplineSurface*>(p.a->get_working_entity());
  auto* sb = dynamic_cast<KorCgSplineSurface*>(p.b->get_working_entity());
  ASSERT_TRUE(sa && sb);
  // A's side along the shared edge rises in its middle.
  (void)p.a->prepare_for_geometry_modification();
  for (std::size_t j = 1; j + 1 < sa->n_control_points_v(); ++j)
    (void)sa->set_control_point(6, j, sa->control_point(6, j) + Kor3dVector(0.0, 0.0, 0.5));
  const bool done = p.topo->adjust(info);
  double gap = 0.0;
  for (int k = 0; k <= 20; ++k) {
    const double v = k / 20.0;
    gap = std::max(gap, (sa->point_at(1.0, v) - sb->point_at(0.0, v)).length());
  }
  EXPECT_TRUE(!done || gap < 1e-3) << "the pass answers true with a gap of " << gap;
}
