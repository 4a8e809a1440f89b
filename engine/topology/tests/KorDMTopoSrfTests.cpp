// The surface half of the topology manager: the mesh of surfaces and trimmed
// faces with its records, corners and adjusters; the edge update and the
// corner refresh on meshes built here; orientation, the deep copy under undo,
// removal and the reports of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorCMCache.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMStripe.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoParams.h"
#include "KorDiDraw.h"
#include "KorSb.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

KorDMParam::Topo srf_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A clamped bicubic of n x n control points over [0, 1] x [0, vmax]; `closed`
// makes its u-min and u-max edges coincide.
KorCgSplineSurface* srf_bicubic(double vmax = 2.0, double lift = 0.3, bool closed = false, int n = 7,
                                Kor3dVector shift = Kor3dVector()) {
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  const KorSbQrtBSpline bv(3, KorInterval(0.0, vmax), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double a = 6.283185307179586 * i / (n - 1);
      const Kor3dPoint p = closed ? Kor3dPoint(std::cos(a), std::sin(a), 1.0 * j)
                                  : Kor3dPoint(1.0 * i, 1.0 * j, lift * std::sin(0.9 * i + 0.6 * j));
      pts.append(p + shift);
    }
  return new KorCgSplineSurface(bu, bv, pts, nullptr, true);
}

KorDMObject* srf_object(KorCgEntity* entity, KorCMCache* cache = nullptr) {
  return new KorDMObject(entity, cache);
}

KorDMSrfCont* edge_rec(const KorScEdge* edge) {
  auto* a = edge ? dynamic_cast<KorDMSrfContAttrib*>(edge->attribute()) : nullptr;
  return a ? &a->srf_cont() : nullptr;
}

KorDMSrfCorner* vertex_corner(const KorScVertex* v) {
  auto* a = v ? dynamic_cast<KorDMSrfCornerAttrib*>(v->attribute()) : nullptr;
  return a ? &a->srf_corner() : nullptr;
}

KorDMSrfTopoAdjust* srf_adjuster(const KorDMObject* o) {
  return dynamic_cast<KorDMSrfTopoAdjust*>(o->get_topo_adjuster());
}

// A topology with built (empty) meshes.
std::unique_ptr<KorDMTopo, void (*)(KorDMTopo*)> srf_topo(KorCMCache* cache = nullptr) {
  auto* topo = new KorDMTopo(14, cache);
  topo->set_parameter(srf_settings());
  topo->connect_all(1, 1, 1, 1, nullptr);
  return {topo, [](KorDMTopo* t) { t->delete_object(false); }};
}

}  // namespace

// ---- mesh tables ------------------------------------------------------------------------------

TEST(KorDMTopoSrfMesh, ASurfaceGetsFourCornersOneFaceAndEdgesOneToFour) {
  KorAssertionRecorder recorder;
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic(2.0));
  ASSERT_TRUE(topo->add_object(s, false));
  const KorScMesh* mesh = topo->surface_topo();
  ASSERT_EQ(mesh->n_vertices(), 4u);
  ASSERT_EQ(mesh->n_faces(), 1u);
  ASSERT_EQ(mesh->n_edges(), 4u);
  const KorScFace* face = mesh->first_face();
  const KorUVPar corners[4] = {KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 2), KorUVPar(0, 2)};
  for (std::size_t j = 0; j < 4; ++j) {
    EXPECT_NEAR(KorDMTopoUVDistance(KorDMTopoGetUVPar(s, face->vertex(j)), corners[j]), 0.0, 1e-15) << j;
    const KorScEdge* edge = face->vertex(j)->find_adj_edge(face->vertex((j + 1) % 4));
    const KorDMSrfCont* r = edge_rec(edge);
    ASSERT_NE(r, nullptr) << j;
    EXPECT_EQ(edge->start_vertex(), face->vertex(j));
    EXPECT_EQ(r->object1, s);
    EXPECT_EQ(r->object2, nullptr);
    EXPECT_EQ(r->srf_edge_info1, static_cast<int>(j + 1));
    EXPECT_EQ(r->cont_info.pos_info, 1);
    EXPECT_EQ(r->cont_info.tor_info, 1);
    ASSERT_GE(r->data.samples.size(), 2u);
    // The samples run from the edge's start vertex to its end vertex.
    EXPECT_NEAR(KorDMTopoUVDistance(r->data.samples[0]->par1->get_uv(), corners[j]), 0.0, 1e-12);
    EXPECT_NEAR(KorDMTopoUVDistance(r->data.samples.last()->par1->get_uv(), corners[(j + 1) % 4]), 0.0, 1e-12);
    EXPECT_EQ(r->data.samples[0]->cos_angle, 1.0);
  }
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjustSurface*>(s->get_topo_adjuster());
  ASSERT_NE(adjuster, nullptr);
  ASSERT_EQ(adjuster->get_faces().size(), 1u);
  EXPECT_EQ(adjuster->get_faces()[0], face);
  ASSERT_EQ(adjuster->get_stripes().size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(adjuster->get_stripes()[static_cast<std::size_t>(k)]->side(), k + 1);
  EXPECT_TRUE(recorder.empty());
  topo->remove_object(s, false);
  s->delete_object(false);
}

TEST(KorDMTopoSrfMesh, AClosedSurfaceStillGetsFourDistinctVertices) {
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic(1.0, 0.0, true));
  ASSERT_TRUE(topo->add_object(s, false));
  EXPECT_EQ(topo->surface_topo()->n_vertices(), 4u);
  EXPECT_EQ(topo->surface_topo()->n_faces(), 1u);
  topo->remove_object(s, false);
  s->delete_object(false);
}

TEST(KorDMTopoSrfMesh, BuildingTheMeshEntersTheSurfacesAndFacesAlreadyHeld) {
  KorDMTopo topo;
  topo.set_parameter(srf_settings());
  KorDMObject* s = srf_object(srf_bicubic());
  KorCgEntity* brep = KorBrTest_make_square_with_hole(0.25, true);
  KorDMObject* f = srf_object(brep);
  ASSERT_TRUE(topo.add_object(s, false));
  ASSERT_TRUE(topo.add_object(f, false));
  EXPECT_EQ(s->get_topo_adjuster(), nullptr);  // no mesh yet
  topo.connect_all(1, 1, 1, 1, nullptr);
  ASSERT_NE(topo.surface_topo(), nullptr);
  // The surface's face, and one face for each of the two boundaries.
  EXPECT_EQ(topo.surface_topo()->n_faces(), 3u);
  auto* face_adjuster = dynamic_cast<KorDMSrfTopoAdjustFace*>(f->get_topo_adjuster());
  ASSERT_NE(face_adjuster, nullptr);
  EXPECT_EQ(face_adjuster->get_faces().size(), 2u);
  topo.remove_object(s, false);
  topo.remove_object(f, false);
  s->delete_object(false);
  f->delete_object(false);
}

TEST(KorDMTopoSrfMesh, TrimmedFaceBoundariesGetVerticesAtCurveStartsWithFaceEdgeRecords) {
  KorAssertionRecorder recorder;
  auto topo = srf_topo();
  KorCgEntity* brep = KorBrTest_make_square_with_hole(0.25, true);
  KorDMObject* f = srf_object(brep);
  ASSERT_TRUE(topo->add_object(f, false));
  KorDMSrfTopoAdjust* adjuster = srf_adjuster(f);
  ASSERT_NE(adjuster, nullptr);
  ASSERT_EQ(adjuster->get_faces().size(), 2u);
  // The outer square: four curves meeting at right angles, a vertex at each start.
  const KorScFace* outer = adjuster->get_faces()[0];
  ASSERT_EQ(outer->n_vertices(), 4u);
  const auto* outer_attribute = dynamic_cast<const KorDMSrfObjectAttrib*>(outer->attribute());
  ASSERT_NE(outer_attribute, nullptr);
  EXPECT_EQ(outer_attribute->get_srf_crv_obj().size(), 4u);
  // The hole: one closed curve with tangent-continuous breakpoints, run
  // backwards by its loop: its end, then (2s + e) / 3 and (s + 2e) / 3.
  const KorScFace* hole = adjuster->get_faces()[1];
  ASSERT_EQ(hole->n_vertices(), 3u);
  const auto* hole_attribute = dynamic_cast<const KorDMSrfObjectAttrib*>(hole->attribute());
  ASSERT_NE(hole_attribute, nullptr);
  ASSERT_EQ(hole_attribute->get_srf_crv_obj().size(), 1u);
  const auto* circle = KorBrSurfaceCurve::cast(hole_attribute->get_srf_crv_obj()[0]->get_working_entity());
  ASSERT_NE(circle, nullptr);
  const double cs = circle->start_param(), ce = circle->end_param();
  const double at[3] = {ce, (2 * cs + ce) / 3, (cs + 2 * ce) / 3};
  for (std::size_t i = 0; i < 3; ++i) {
    KorUVPar uv;
    circle->evaluate_uv(at[i], uv);
    EXPECT_NEAR(KorDMTopoUVDistance(KorDMTopoGetUVPar(f, hole->vertex(i)), uv), 0.0, 1e-12) << i;
  }
  for (const KorScFace* face : adjuster->get_faces())
    for (std::size_t i = 0; i < face->n_vertices(); ++i) {
      const KorDMSrfCont* r = edge_rec(face->edge(i));
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r->srf_edge_info1, 5);
      EXPECT_NE(r->edge_object1, nullptr);
      EXPECT_GE(r->data.samples.size(), 2u);
      EXPECT_EQ(r->cont_info.pos_info, 1);
    }
  EXPECT_EQ(adjuster->get_stripes().size(), 5u);
  EXPECT_FALSE(recorder.contains("kordmtoposrf", 508));
  EXPECT_FALSE(recorder.contains("kordmtoposrf", 564));
  topo->remove_object(f, false);
  f->delete_object(false);
}

TEST(KorDMTopoSrfMesh, EverySampleOfATrimmedFacesBoundaryCrossesIntoTheFace) {
  // The outer loop runs against the surface curves of its u-min and v-max
  // sides, the hole's loop against its counter-clockwise circle: in every
  // case a small step along the sample's cross direction stays in the face,
  // as the face's own inside test tells.
  auto topo = srf_topo();
  KorDMObject* f = srf_object(KorBrTest_make_square_with_hole(0.25, true));
  ASSERT_TRUE(topo->add_object(f, false));
  const KorBrFace* face = KorBrFace::cast(f->get_working_entity());
  ASSERT_NE(face, nullptr);
  std::size_t checked = 0;
  for (KorScMeshEdgeIterator it(topo->surface_topo()); !it.done(); it.next()) {
    const KorDMSrfCont* r = edge_rec(it.current_item());
    ASSERT_NE(r, nullptr);
    for (const KorDMSrfContSingleData* s : r->data.samples) {
      const KorUVPar uv = s->par1->get_uv();
      const KorUVVec step = s->cross_dir1 * (1e-3 / s->cross_dir1.length());
      EXPECT_TRUE(face->param_in_face(KorUVPar(uv.u() + step.u(), uv.v() + step.v())))
          << uv.u() << ", " << uv.v() << " along " << s->cross_dir1.u() << ", " << s->cross_dir1.v();
      ++checked;
    }
  }
  EXPECT_GE(checked, 12u);
  topo->remove_object(f, false);
  f->delete_object(false);
}

// ---- corners ---------------------------------------------------------------------------------

TEST(KorDMTopoSrfCorner, ALoneCornerRingsTheSurfaceWithTheOpenSide) {
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic(2.0));
  ASSERT_TRUE(topo->add_object(s, false));
  const KorScFace* face = topo->surface_topo()->first_face();
  for (std::size_t j = 0; j < 4; ++j) {
    KorDMSrfCorner* c = vertex_corner(face->vertex(j));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->n_objects(), 2u) << j;
    ASSERT_EQ(c->n_conts(), 2u) << j;
    // The surface and the open side (null), in either order.
    const int real = (c->objects[0] != nullptr) + (c->objects[1] != nullptr);
    EXPECT_EQ(real, 1);
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(c->conts[static_cast<std::size_t>(k)]->pos_info, 1);
      EXPECT_EQ(c->conts[static_cast<std::size_t>(k)]->tan_info, 1);
    }
    const KorDMCornerObjData* d = c->objects[0] ? c->objects[0] : c->objects[1];
    EXPECT_EQ(d->object, s);
    // The corner's position is the surface's own corner point.
    Kor3dPoint p;
    ASSERT_TRUE(d->par->evaluate(*s->get_working_entity(), p));
    EXPECT_NEAR(d->position.distance(p), 0.0, 1e-12);
  }
  topo->remove_object(s, false);
  s->delete_object(false);
}

namespace {

// Four unit squares around the origin glued by hand: quadrant k is a plane
// patch whose corner (0, 0) of its uv box lies at the common centre vertex.
struct RingOfFour {
  KorScMesh1 mesh{0};
  KorDMObject* objects[4] = {};
  KorScVertex* centre = nullptr;
  KorScVertex* arm[4] = {};  // on the axes: +x, +y, -x, -y
  KorDMTopo topo;

  static KorCgSplineSurface* quadrant(int k) {
    const double c = std::cos(1.5707963267948966 * k), s = std::sin(1.5707963267948966 * k);
    const KorSbQrtBSpline lin(1, {0.0, 1.0}, {2, 2});
    // u along arm k, v along arm k + 1.
    KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(c, s, 0), Kor3dPoint(-s, c, 0),
                             Kor3dPoint(c - s, s + c, 0)};
    return new KorCgSplineSurface(lin, lin, pts, nullptr, true);
  }

  RingOfFour() {
    topo.set_parameter(srf_settings());
    centre = mesh.create_vertex(Kor3dPoint());
    for (int k = 0; k < 4; ++k) arm[k] = mesh.create_vertex(Kor3dPoint());
    for (int k = 0; k < 4; ++k) {
      KorCgEntity* e = quadrant(k);
      objects[k] = srf_object(e);
    }
    auto add_corner = [](KorScVertex* v, KorDMObject* o, const KorUVPar& uv) {
      auto* a = dynamic_cast<KorDMSrfCornerAttrib*>(v->attribute());
      if (!a) {
        a = new KorDMSrfCornerAttrib();
        v->set_attribute(a);
      }
      KorDMPar* par = new KorDMSurfacePar(uv);
      auto* d = new KorDMCornerObjData(o, par);
      a->srf_corner().append(d);
    };
    for (int k = 0; k < 4; ++k) {
      add_corner(centre, objects[k], KorUVPar(0, 0));
      add_corner(arm[k], objects[k], KorUVPar(1, 0));
      add_corner(arm[(k + 1) % 4], objects[k], KorUVPar(0, 1));
    }
    // Spokes: edge centre -> arm k, shared by quadrant k (its v-min side,
    // side 1) and quadrant k - 1 (its u-min side, side 2), position 2.
    for (int k = 0; k < 4; ++k) {
      KorScEdge* e = mesh.create_edge(centre, arm[k]);
      auto* a = new KorDMSrfContAttrib();
      e->set_attribute(a);
      KorDMSrfCont& r = a->srf_cont();
      r.object1 = objects[k];
      r.srf_edge_info1 = 1;
      r.object2 = objects[(k + 3) % 4];
      r.srf_edge_info2 = 4;
      r.cont_info.reset();
      r.cont_info.pos_info = 2;
      spokes[k] = e;
    }
    for (KorScEdge* e : spokes) topo.update_edge(e, nullptr, nullptr);
  }
  ~RingOfFour() {
    for (KorDMObject* o : objects) o->delete_object(false);
  }
  KorScEdge* spokes[4] = {};
};

}  // namespace

TEST(KorDMTopoSrfCorner, FourSurfacesAroundAVertexCloseARingWithoutOpenSides) {
  KorAssertionRecorder recorder;
  RingOfFour ring;
  ring.topo.refresh_corner(ring.centre);
  KorDMSrfCorner* c = vertex_corner(ring.centre);
  ASSERT_EQ(c->n_objects(), 4u);
  ASSERT_EQ(c->n_conts(), 4u);
  // Neighbouring ring positions are neighbouring quadrants, every one once.
  int seen = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_NE(c->objects[i], nullptr);
    int k = 0;
    while (ring.objects[k] != c->objects[i]->object) ++k;
    seen |= 1 << k;
    const KorDMObject* next = c->objects[(i + 1) % 4]->object;
    EXPECT_TRUE(next == ring.objects[(k + 1) % 4] || next == ring.objects[(k + 3) % 4]);
    EXPECT_EQ(c->conts[i]->pos_info, 2);
    // Along the common spoke both directions are equally long: ratio 1.
    EXPECT_NEAR(c->conts[i]->length_ratio, 1.0, 1e-12);
  }
  EXPECT_EQ(seen, 15);
  EXPECT_FALSE(recorder.contains("kordmtoposrf", 5236));
}

TEST(KorDMTopoSrfCorner, AFixedPositionIsCarriedRoundTheRingByTheOffsets) {
  RingOfFour ring;
  // Side 1 of spoke 0 is fixed in position; every spoke asks for an offset.
  KorDMSrfCont* r0 = edge_rec(ring.spokes[0]);
  r0->cont_info.fixed1[0] = true;
  for (KorScEdge* e : ring.spokes) {
    KorDMSrfCont* r = edge_rec(e);
    r->cont_info.pos_info = 3;
    const Kor3dVector off(0.0, 0.0, 0.1);
    ring.topo.update_edge(e, &off, nullptr);
  }
  ring.topo.refresh_corner(ring.centre);
  KorDMSrfCorner* c = vertex_corner(ring.centre);
  ASSERT_EQ(c->n_objects(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(c->objects[i]->pos_fixed) << i;
  // The chain starts at quadrant 0, whose side of spoke 0 is fixed, and
  // carries its position on by each entry's offset.
  std::size_t k = 0;
  while (c->objects[k]->object != ring.objects[0]) ++k;
  for (std::size_t step = 0; step < 3; ++step) {
    const std::size_t i = (k + step) % 4;
    const Kor3dVector d = c->objects[(i + 1) % 4]->position - c->objects[i]->position;
    EXPECT_NEAR((d - c->conts[i]->offset).length(), 0.0, 1e-12) << i;
    EXPECT_NEAR(c->conts[i]->offset.length(), 0.1, 1e-15);
  }
}

TEST(KorDMTopoSrfCorner, AT_JunctionDoublesTheStraightSideWithASmoothEntryBetween) {
  // Quadrants 0 and 1 meet at the centre; a third surface ends there on the
  // straight boundary y = 0 seen from below: its boundary runs straight through.
  KorScMesh1 mesh(0);
  KorDMTopo topo;
  topo.set_parameter(srf_settings());
  const KorSbQrtBSpline lin(1, {0.0, 1.0}, {2, 2});
  KorCgEntity* e1 = new KorCgSplineSurface(
      lin, lin,
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)}, nullptr,
      true);
  KorCgEntity* e2 = new KorCgSplineSurface(
      lin, lin,
      KorArray<Kor3dPoint>{Kor3dPoint(-1, 0, 0), Kor3dPoint(0, 0, 0), Kor3dPoint(-1, 1, 0), Kor3dPoint(0, 1, 0)},
      nullptr, true);
  KorCgEntity* e3 = new KorCgSplineSurface(
      lin, lin,
      KorArray<Kor3dPoint>{Kor3dPoint(-1, -1, 0), Kor3dPoint(1, -1, 0), Kor3dPoint(-1, 0, 0), Kor3dPoint(1, 0, 0)},
      nullptr, true);
  KorDMObject* a = srf_object(e1);
  KorDMObject* b = srf_object(e2);
  KorDMObject* t = srf_object(e3);
  KorScVertex* centre = mesh.create_vertex(Kor3dPoint());
  KorScVertex* up = mesh.create_vertex(Kor3dPoint());
  KorScVertex* right = mesh.create_vertex(Kor3dPoint());
  KorScVertex* left = mesh.create_vertex(Kor3dPoint());
  topo.initialize_outer_vertex(centre, a, KorUVPar(0, 0));
  for (auto [o, uv] : {std::pair{b, KorUVPar(1, 0)}, std::pair{t, KorUVPar(0.5, 1)}}) {
    KorDMPar* par = new KorDMSurfacePar(uv);
    auto* d = new KorDMCornerObjData(o, par);
    vertex_corner(centre)->append(d);
  }
  topo.initialize_outer_vertex(up, a, KorUVPar(0, 1));
  topo.initialize_outer_vertex(right, a, KorUVPar(1, 0));
  topo.initialize_outer_vertex(left, b, KorUVPar(0, 0));
  {
    KorDMPar* p1 = new KorDMSurfacePar(KorUVPar(1, 1));
    auto* d1 = new KorDMCornerObjData(b, p1);
    vertex_corner(up)->append(d1);
    KorDMPar* p2 = new KorDMSurfacePar(KorUVPar(1, 1));
    auto* d2 = new KorDMCornerObjData(t, p2);
    vertex_corner(right)->append(d2);
    KorDMPar* p3 = new KorDMSurfacePar(KorUVPar(0, 1));
    auto* d3 = new KorDMCornerObjData(t, p3);
    vertex_corner(left)->append(d3);
  }
  auto record = [&](KorScVertex* from, KorScVertex* to, KorDMObject* o1, int e1n, KorDMObject* o2, int e2n) {
    KorScEdge* e = mesh.create_edge(from, to);
    auto* attribute = new KorDMSrfContAttrib();
    e->set_attribute(attribute);
    KorDMSrfCont& r = attribute->srf_cont();
    r.object1 = o1;
    r.srf_edge_info1 = e1n;
    r.object2 = o2;
    r.srf_edge_info2 = e2n;
    r.cont_info.reset();
    r.cont_info.pos_info = 2;
    topo.update_edge(e, nullptr, nullptr);
  };
  record(centre, up, a, 4, b, 2);     // x = 0 between a (u-min) and b (u-max)
  record(centre, right, a, 1, t, 3);  // y = 0 right half: a's v-min, t's v-max
  record(centre, left, b, 1, t, 3);   // y = 0 left half: b's v-min, t's v-max
  topo.refresh_corner(centre);
  KorDMSrfCorner* c = vertex_corner(centre);
  // a, b and t, with t doubled around its straight side.
  ASSERT_EQ(c->n_objects(), 4u);
  ASSERT_EQ(c->n_conts(), 4u);
  int t_entries = 0;
  for (std::size_t i = 0; i < 4; ++i)
    if (c->objects[i] && c->objects[i]->object == t) {
      ++t_entries;
      if (c->objects[(i + 1) % 4]->object == t) {
        EXPECT_EQ(c->conts[i]->pos_info, 2);
        EXPECT_EQ(c->conts[i]->tan_info, 5);
        EXPECT_EQ(c->conts[i]->cur_info, 3);
        EXPECT_EQ(c->conts[i]->tor_info, 3);
      }
    }
  EXPECT_EQ(t_entries, 2);
  for (KorDMObject* o : {a, b, t}) o->delete_object(false);
}

// ---- edge update ------------------------------------------------------------------------------

namespace {

// One edge shared by two untrimmed surfaces of one span each: a's v-max side
// (edge 3) against b's v-min side (edge 1), with n_a and n_b control points
// along the edge (degrees n - 1).
struct SharedEdge {
  KorScMesh1 mesh{0};
  KorDMTopo topo;
  KorDMObject* a = nullptr;
  KorDMObject* b = nullptr;
  KorScEdge* edge = nullptr;

  // With a knot in (0, 1): a linear two-span basis along the edge instead, of uniform speed.
  static KorCgSplineSurface* patch(int n_along, double y0, double bend, double knot = -1.0) {
    const KorSbQrtBSpline bu = knot > 0.0 ? KorSbQrtBSpline(1, {0.0, knot, 1.0}, {2, 1, 2})
                                          : KorSbQrtBSpline(n_along - 1, {0.0, 1.0}, {n_along, n_along});
    if (knot > 0.0) n_along = 3;
    const KorSbQrtBSpline bv(1, {0.0, 1.0}, {2, 2});
    KorArray<Kor3dPoint> pts;
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < n_along; ++i) {
        const double x = knot > 0.0 && i == 1 ? knot : static_cast<double>(i) / (n_along - 1);
        pts.append(Kor3dPoint(x, y0 + j, y0 >= 0.0 && j == 1 ? bend : 0.0));
      }
    return new KorCgSplineSurface(bu, bv, pts, nullptr, true);
  }

  SharedEdge(int n_a, int n_b, double bend = 0.0, double knot_a = -1.0, double knot_b = -1.0) {
    topo.set_parameter(srf_settings());
    KorCgEntity* ea = patch(n_a, -1.0, 0.0, knot_a);
    KorCgEntity* eb = patch(n_b, 0.0, bend, knot_b);
    a = srf_object(ea);
    b = srf_object(eb);
    KorScVertex* v0 = mesh.create_vertex(Kor3dPoint());
    KorScVertex* v1 = mesh.create_vertex(Kor3dPoint());
    topo.initialize_outer_vertex(v0, a, KorUVPar(0, 1));
    topo.initialize_outer_vertex(v1, a, KorUVPar(1, 1));
    for (auto [v, uv] : {std::pair{v0, KorUVPar(0, 0)}, std::pair{v1, KorUVPar(1, 0)}}) {
      KorDMPar* par = new KorDMSurfacePar(uv);
      auto* d = new KorDMCornerObjData(b, par);
      vertex_corner(v)->append(d);
    }
    edge = mesh.create_edge(v0, v1);
    auto* attribute = new KorDMSrfContAttrib();
    edge->set_attribute(attribute);
    KorDMSrfCont& r = attribute->srf_cont();
    r.object1 = a;
    r.srf_edge_info1 = 3;
    r.object2 = b;
    r.srf_edge_info2 = 1;
    r.cont_info.reset();
  }
  ~SharedEdge() {
    a->delete_object(false);
    b->delete_object(false);
  }
  KorDMSrfCont& record() { return *edge_rec(edge); }
};

}  // namespace

TEST(KorDMTopoSrfEdge, SingleSpanSidesPairTheShorterParameterListLinearly) {
  SharedEdge shared(4, 7);
  shared.topo.update_edge(shared.edge, nullptr, nullptr);
  const KorDMSrfCont& r = shared.record();
  KorArray<double> pb;
  korsb_approx_param(*r.data.edge_basis2, pb, 1);
  ASSERT_EQ(r.data.samples.size(), pb.size());
  ASSERT_GT(pb.size(), 4u);
  for (std::size_t j = 0; j < pb.size(); ++j) {
    EXPECT_NEAR(r.data.samples[j]->t2, pb[j], 1e-15);
    EXPECT_NEAR(r.data.samples[j]->t1, pb[j], 1e-12);  // both over [0, 1]: the same values
  }
  EXPECT_EQ(r.data.samples[0]->t1, 0.0);
  EXPECT_EQ(r.data.samples.last()->t1, 1.0);
}

TEST(KorDMTopoSrfEdge, ArcLengthMatchingPairsNearEntriesAndKeepsFarOnesApart) {
  // Straight edges of uniform speed: chord lengths equal the parameters.
  // Seven parameters a side (tolerance 0.05 / 7); the middle breakpoints at
  // 0.5 and 0.495 pair up, at 0.5 and 0.49 they do not.
  for (const auto& [knot, expected] : {std::pair{0.495, 7u}, std::pair{0.49, 8u}}) {
    SharedEdge shared(0, 0, 0.0, 0.5, knot);
    shared.topo.update_edge(shared.edge, nullptr, nullptr);
    const KorDMSrfCont& r = shared.record();
    ASSERT_EQ(r.data.samples.size(), expected) << knot;
    for (std::size_t j = 1; j < r.data.samples.size(); ++j) {
      EXPECT_GT(r.data.samples[j]->t1, r.data.samples[j - 1]->t1);
      EXPECT_GT(r.data.samples[j]->t2, r.data.samples[j - 1]->t2);
    }
    if (expected == 8u) {
      // Apart, each breakpoint gets the other side's parameter at its own chord length.
      EXPECT_NEAR(r.data.samples[3]->t1, knot, 1e-12);
      EXPECT_EQ(r.data.samples[3]->t2, knot);
      EXPECT_EQ(r.data.samples[4]->t1, 0.5);
      EXPECT_NEAR(r.data.samples[4]->t2, 0.5, 1e-12);
    }
    EXPECT_EQ(r.data.samples[0]->t1, 0.0);
    EXPECT_EQ(r.data.samples.last()->t2, 1.0);
  }
}

TEST(KorDMTopoSrfEdge, OffsetsAndAnglesFollowThePositionAndTangentLevels) {
  SharedEdge shared(4, 4, 0.2);
  KorDMSrfCont& r = shared.record();
  // Position 3 keeps a given offset; without one it keeps the first old sample's.
  r.cont_info.pos_info = 3;
  const Kor3dVector off(0.0, 0.0, 0.25);
  shared.topo.update_edge(shared.edge, &off, nullptr);
  for (const KorDMSrfContSingleData* s : r.data.samples) EXPECT_EQ(s->offset, off);
  shared.topo.update_edge(shared.edge, nullptr, nullptr);
  for (const KorDMSrfContSingleData* s : r.data.samples) EXPECT_EQ(s->offset, off);
  // Position 4 measures the gap p2 - p1 at every sample (here zero: the patches meet).
  r.cont_info.pos_info = 4;
  shared.topo.update_edge(shared.edge, nullptr, nullptr);
  for (const KorDMSrfContSingleData* s : r.data.samples) EXPECT_NEAR(s->offset.length(), 0.0, 1e-12);
  // Tangent 3 takes the angle's absolute value, then the sign rules of the normals.
  r.cont_info.tan_info = 3;
  const double angle = -0.3;
  shared.topo.update_edge(shared.edge, nullptr, &angle);
  for (const KorDMSrfContSingleData* s : r.data.samples) {
    EXPECT_NEAR(std::fabs(s->cos_angle), std::cos(0.3), 1e-15);
    EXPECT_NEAR(std::fabs(s->sin_angle), std::sin(0.3), 1e-15);
  }
  // Tangent 4 measures the angle between the surfaces' normals.
  r.cont_info.tan_info = 4;
  shared.topo.update_edge(shared.edge, nullptr, nullptr);
  const KorDMSrfContSingleData* s = r.data.samples[0];
  Kor3dVector n1, n2;
  Kor3dPoint p;
  Kor3dVector su, sv;
  ASSERT_TRUE(s->par1->srf_evaluate(*shared.a->get_working_entity(), &p, &n1, &su, &sv));
  ASSERT_TRUE(s->par2->srf_evaluate(*shared.b->get_working_entity(), &p, &n2, &su, &sv));
  EXPECT_NEAR(s->cos_angle, n1 % n2, 1e-12);
  EXPECT_LT(s->cos_angle, 1.0 - 1e-6);  // the bent patch leaves at an angle
}

TEST(KorDMTopoSrfEdge, AFreeEdgeFillsOneSideAndKeepsNeutralSamples) {
  SharedEdge shared(4, 4);
  KorDMSrfCont& r = shared.record();
  r.object2 = nullptr;
  r.srf_edge_info2 = 0;
  r.cont_info.pos_info = 4;
  shared.topo.update_edge(shared.edge, nullptr, nullptr);
  ASSERT_GE(r.data.samples.size(), 2u);
  for (const KorDMSrfContSingleData* s : r.data.samples) {
    EXPECT_NE(s->par1, nullptr);
    EXPECT_EQ(s->par2, nullptr);
    EXPECT_EQ(s->offset, Kor3dVector());
    EXPECT_EQ(s->cos_angle, 1.0);
    EXPECT_EQ(s->sin_angle, 0.0);
  }
  // Side 1 runs in u from the start vertex: along (1, 0) at the start, inward -v.
  EXPECT_NEAR(r.data.along_dirs1[0].u(), 1.0, 1e-15);
  EXPECT_NEAR(r.data.cross_dirs1[0].v(), -1.0, 1e-15);
}

// ---- orientation and renewal -----------------------------------------------------------------

TEST(KorDMTopoSrfOrient, AReversedRecordIsTurnedBackAndAnOrientedOneStays) {
  KorAssertionRecorder recorder;
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic());
  ASSERT_TRUE(topo->add_object(s, false));
  KorScFace* face = topo->surface_topo()->first_face();
  KorDMSrfCont* r = edge_rec(face->edge(0));
  const KorUVPar first = r->data.samples[0]->par1->get_uv();
  KorDMTopoOrientFaceEdges(s, face);  // oriented: nothing changes
  EXPECT_EQ(r->data.samples[0]->par1->get_uv().u(), first.u());
  // Reverse the samples by hand, with a marker angle.
  std::reverse(r->data.samples.begin(), r->data.samples.end());
  r->data.samples[0]->sin_angle = 0.5;
  KorDMTopoOrientFaceEdges(s, face);
  EXPECT_NEAR(KorDMTopoUVDistance(r->data.samples[0]->par1->get_uv(), first), 0.0, 1e-15);
  EXPECT_EQ(r->data.samples.last()->sin_angle, -0.5);
  EXPECT_FALSE(recorder.contains("kordmtoposrf", 7547));
  // A record without samples is reported.
  r->data.clear_samples();
  KorDMTopoOrientFaceEdges(s, face);
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 7510));
  topo->remove_object(s, false);
  s->delete_object(false);
}

TEST(KorDMTopoSrfOrient, RenewingASurfaceAdjusterWithTwoFacesReportsAndTakesTheLast) {
  KorAssertionRecorder recorder;
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic());
  ASSERT_TRUE(topo->add_object(s, false));
  KorDMSrfTopoAdjust* old = srf_adjuster(s);
  KorScFace* face = old->get_faces()[0];
  old->get_faces().append(face);
  KorDMTopoRenewSrfAdjuster(old, nullptr, 1);
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 7804));
  KorDMSrfTopoAdjust* fresh = srf_adjuster(s);
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(fresh->get_faces().size(), 1u);
  EXPECT_EQ(fresh->get_faces()[0], face);
  KorDMTopoRenewSrfAdjuster(nullptr, nullptr, 1);
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 7819));
  topo->remove_object(s, false);
  s->delete_object(false);
}

// ---- copy and undo ---------------------------------------------------------------------------

TEST(KorDMTopoSrfCopy, ACopyHasItsOwnRecordsCornersAndAdjustersAndAFullTargetIsRefused) {
  KorAssertionRecorder recorder;
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic());
  ASSERT_TRUE(topo->add_object(s, false));
  KorScMesh* source = topo->surface_topo();
  KorScMesh* copy = nullptr;
  KorDMTopo::copy_srf_structure(source, copy, nullptr, 1);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->n_vertices(), 4u);
  EXPECT_EQ(copy->n_edges(), 4u);
  ASSERT_EQ(copy->n_faces(), 1u);
  for (std::size_t i = 0; i < 4; ++i) {
    const KorDMSrfCont* a = edge_rec(source->first_face()->edge(i));
    const KorDMSrfCont* b = edge_rec(copy->first_face()->edge(i));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(b->srf_edge_info1, a->srf_edge_info1);
    EXPECT_EQ(b->data.samples.size(), a->data.samples.size());
    EXPECT_NE(b->data.samples[0]->par1, a->data.samples[0]->par1);
    EXPECT_NE(vertex_corner(copy->first_face()->vertex(i)), nullptr);
  }
  // The object's adjuster now names the copy's face.
  EXPECT_EQ(srf_adjuster(s)->get_faces()[0], copy->first_face());
  KorScMesh* keep = copy;
  KorDMTopo::copy_srf_structure(source, copy, nullptr, 1);
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 5602));
  EXPECT_EQ(copy, keep);
  EXPECT_EQ(copy->n_faces(), 1u);
  // Hand the object back to the topology's own mesh before it goes.
  KorDMTopoRenewSrfAdjuster(srf_adjuster(s), nullptr, 1);
  srf_adjuster(s)->get_faces()[0] = source->first_face();
  delete copy;
  topo->remove_object(s, false);
  s->delete_object(false);
}

TEST(KorDMTopoSrfCopy, AddingASurfaceAndAFaceIsUndoneAndRedone) {
  KorCMCache cache;
  ASSERT_TRUE(cache.open_step(1));
  KorDMTopo* topo = new KorDMTopo(14, &cache);
  topo->set_parameter(srf_settings());
  topo->connect_all(1, 1, 1, 1, nullptr);
  KorCgEntity* e = srf_bicubic();
  KorDMObject* s = srf_object(e, &cache);
  KorCgEntity* brep = KorBrTest_make_square_with_hole(0.25, true);
  KorDMObject* f = srf_object(brep, &cache);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(topo->add_object(s, false));
  ASSERT_TRUE(topo->add_object(f, false));
  const KorScMesh* built = topo->surface_topo();
  EXPECT_EQ(built->n_faces(), 3u);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(topo->surface_topo()->n_faces(), 0u);
  EXPECT_EQ(s->get_topo_adjuster(), nullptr);
  EXPECT_EQ(f->get_topo_adjuster(), nullptr);
  ASSERT_TRUE(cache.undo_redo(2));
  const KorScMesh* mesh = topo->surface_topo();
  ASSERT_EQ(mesh->n_faces(), 3u);
  EXPECT_EQ(mesh->n_vertices(), 11u);
  for (KorDMObject* o : {s, f}) {
    KorDMSrfTopoAdjust* adjuster = srf_adjuster(o);
    ASSERT_NE(adjuster, nullptr);
    for (const KorScFace* face : adjuster->get_faces()) {
      EXPECT_EQ(face->mesh(), mesh);
      EXPECT_NE(edge_rec(face->edge(0)), nullptr);
      EXPECT_NE(vertex_corner(face->vertex(0)), nullptr);
    }
  }
  ASSERT_TRUE(cache.open_step(3));
  topo->delete_object(false);
  s->delete_object(false);
  f->delete_object(false);
  cache.close_step();
}

// ---- removal and bad input ---------------------------------------------------------------------

TEST(KorDMTopoSrfRemove, FacesAndVerticesGoAndBadInputIsReported) {
  KorAssertionRecorder recorder;
  auto topo = srf_topo();
  KorDMObject* s1 = srf_object(srf_bicubic());
  KorDMObject* s2 = srf_object(srf_bicubic(1.0, 0.1));
  ASSERT_TRUE(topo->add_object(s1, false));
  ASSERT_TRUE(topo->add_object(s2, false));
  EXPECT_EQ(topo->surface_topo()->n_faces(), 2u);
  ASSERT_TRUE(topo->remove_object(s1, false));
  EXPECT_EQ(topo->surface_topo()->n_faces(), 1u);
  EXPECT_EQ(topo->surface_topo()->n_vertices(), 4u);
  EXPECT_EQ(topo->surface_topo()->n_edges(), 4u);
  EXPECT_EQ(s1->get_topo_adjuster(), nullptr);
  EXPECT_FALSE(topo->remove_object(nullptr, false));
  // An object that lost its adjuster is reported and its faces stay.
  s2->remove_topo_adjuster();
  ASSERT_TRUE(topo->remove_object(s2, false));
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 652));
  // A corner for a null vertex or an object that is no surface.
  topo->initialize_outer_vertex(nullptr, s1, KorUVPar());
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 4758));
  s1->delete_object(false);
  s2->delete_object(false);
}

TEST(KorDMTopoSrfRemove, ASurfaceWithANaNControlPointGetsReportedRecordsWithoutSamples) {
  KorAssertionRecorder recorder;
  auto topo = srf_topo();
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> pts;
  for (int k = 0; k < 16; ++k) pts.append(Kor3dPoint(k % 4, k / 4, k == 5 ? std::nan("") : 0.0));
  auto* e = new KorCgSplineSurface(b, b, pts, nullptr, true);
  EXPECT_FALSE(e->is_valid());  // the kernel keeps no NaN net
  KorCgEntity* entity = e;
  KorDMObject* s = srf_object(entity);
  ASSERT_TRUE(topo->add_object(s, false));
  const KorScFace* face = topo->surface_topo()->first_face();
  ASSERT_NE(face, nullptr);
  for (std::size_t i = 0; i < face->n_vertices(); ++i) {
    const KorDMSrfCont* r = edge_rec(face->edge(i));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->data.samples.empty());
  }
  EXPECT_TRUE(recorder.contains("kordmtoposrf", 4951));
  // Its adjuster imposes nothing and answers as for a surface without rows.
  EXPECT_TRUE(s->get_topo_adjuster()->update_object(false));
  topo->remove_object(s, false);
  s->delete_object(false);
}

TEST(KorDMTopoSrfRemove, AFaceWithoutLoopsGetsNoMeshFaceAndAnAdjusterWithoutStripes) {
  auto topo = srf_topo();
  KorCgEntity* e = new KorBrFace(srf_bicubic(), false);
  KorDMObject* f = srf_object(e);
  ASSERT_TRUE(topo->add_object(f, false));
  EXPECT_EQ(topo->surface_topo()->n_faces(), 0u);
  KorDMSrfTopoAdjust* adjuster = srf_adjuster(f);
  ASSERT_NE(adjuster, nullptr);
  EXPECT_TRUE(adjuster->get_faces().empty());
  EXPECT_TRUE(adjuster->get_stripes().empty());
  EXPECT_TRUE(adjuster->update_object(false));
  topo->remove_object(f, false);
  f->delete_object(false);
}

// ---- the nearest continuity edge -------------------------------------------------------------

TEST(KorDMTopoSrfEdgeInfo, ThePointFindsItsNearestEdgeAndItsFootAndTheEdgeCurve) {
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic(1.0));
  ASSERT_TRUE(topo->add_object(s, false));
  KorScFace* face = nullptr;
  KorScEdge* edge = nullptr;
  KorDMObject* c = nullptr;
  KorUVPar foot;
  EXPECT_EQ(KorDMTopoGetSrfEdgeInfo(s, KorUVPar(0.4, 0.9), face, edge, c, &foot), 3);
  EXPECT_EQ(face, topo->surface_topo()->first_face());
  EXPECT_EQ(c, nullptr);
  EXPECT_NEAR(KorDMTopoUVDistance(foot, KorUVPar(0.4, 1.0)), 0.0, 1e-15);
  EXPECT_EQ(KorDMTopoGetSrfEdgeInfo(s, KorUVPar(0.05, 0.5), face, edge, c, &foot), 4);
  // Edge 3 runs from the vertex at (1, 1) to (0, 1): the curve runs from (0, 1) to (1, 1) over [0, 1].
  KorDM::SrfEdgeInfo number = 0;
  std::unique_ptr<KorBrSurfaceCurve> curve(KorDMTopoGetSrfEdgeCurve(s, KorUVPar(0.4, 0.9), &number));
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(curve->start_param(), 0.0);
  EXPECT_EQ(curve->end_param(), 1.0);
  KorUVPar a, b;
  curve->evaluate_uv(0.0, a);
  curve->evaluate_uv(1.0, b);
  EXPECT_NEAR(KorDMTopoUVDistance(a, KorUVPar(0, 1)), 0.0, 1e-15);
  EXPECT_NEAR(KorDMTopoUVDistance(b, KorUVPar(1, 1)), 0.0, 1e-15);
  topo->remove_object(s, false);
  // Without adjuster: reported, 0, null outputs and (0, 0).
  KorAssertionRecorder recorder;
  EXPECT_EQ(KorDMTopoGetSrfEdgeInfo(s, KorUVPar(0.4, 0.9), face, edge, c, &foot), 0);
  EXPECT_EQ(face, nullptr);
  EXPECT_EQ(edge, nullptr);
  EXPECT_EQ(foot, KorUVPar());
  EXPECT_FALSE(recorder.empty());
  s->delete_object(false);
}

// ---- corners of trimmed-face boundaries --------------------------------------------------------

namespace {

// A closed uv polyline (degree 1, one span per side) as a hole of the face,
// run backwards by its loop like the holes of the shared test shapes.
void attach_polygon_hole(KorBrFace* face, const std::vector<KorUVPar>& corners) {
  const std::size_t n = corners.size();
  KorArray<double> bps;
  KorArray<int> mults;
  for (std::size_t i = 0; i <= n; ++i) {
    bps.append(static_cast<double>(i));
    mults.append(i == 0 || i == n ? 2 : 1);
  }
  const KorSbQrtBSpline basis(1, bps, mults);
  KorArray<KorUVPar> uv;
  KorArray<Kor3dPoint> xyz;
  for (std::size_t i = 0; i <= n; ++i) {
    uv.append(corners[i % n]);
    xyz.append(Kor3dPoint(corners[i % n].u(), corners[i % n].v(), 0.0));
  }
  auto* pcurve = new KorBrSplSurfaceCurve(face->geometry(), basis, uv, nullptr, KorBrSrfCrvNoIso, false);
  auto* vertex = new KorBrVertex(xyz[0]);
  auto* edge = new KorBrEdge(new KorCgSplineCurve(basis, xyz), KorInterval(0.0, 1.0 * n), false, vertex, vertex);
  auto* diredge = new KorBrDirEdge(pcurve, KorInterval(0.0, 1.0 * n), edge, true, false);
  auto* loop = new KorBrLoop();
  loop->attach_diredge(diredge);
  auto* boundary = new KorBrBoundary();
  boundary->attach_loop1(loop);
  face->attach_boundary(boundary);
}

// Corners of a closed polyline from a start point and its turning angles (degrees, counter-clockwise).
std::vector<KorUVPar> turning_polygon(const KorUVPar& start, const std::vector<double>& lengths,
                                      const std::vector<double>& headings) {
  std::vector<KorUVPar> corners{start};
  for (std::size_t i = 0; i + 1 < lengths.size(); ++i) {
    const double a = headings[i] * 3.141592653589793 / 180.0;
    corners.push_back(
        KorUVPar(corners.back().u() + lengths[i] * std::cos(a), corners.back().v() + lengths[i] * std::sin(a)));
  }
  return corners;
}

}  // namespace

TEST(KorDMTopoSrfMesh, BoundaryCornersAreKinksBetweenAboutThirtySevenAndOneHundredFortyThreeDegrees) {
  KorAssertionRecorder recorder;
  KorBrFace* brep = KorBrTest_make_square_with_hole(0.1, true);
  // Hole 2: headings 0, 30, 70, 215 degrees: turns of 30 (none), 40 (a
  // corner) and 145 (none) at its inner breakpoints. Lengths close the polygon.
  const double a0 = 0.0, a1 = 30.0 * M_PI / 180, a2 = 70.0 * M_PI / 180, a3 = 215.0 * M_PI / 180;
  const double l0 = 0.05, l1 = 0.05;
  const double rx = -(l0 * std::cos(a0) + l1 * std::cos(a1)), ry = -(l0 * std::sin(a0) + l1 * std::sin(a1));
  const double det = std::cos(a2) * std::sin(a3) - std::sin(a2) * std::cos(a3);
  const double l2 = (rx * std::sin(a3) - ry * std::cos(a3)) / det;
  const double l3 = (std::cos(a2) * ry - std::sin(a2) * rx) / det;
  ASSERT_GT(l2, 0.0);
  ASSERT_GT(l3, 0.0);
  const std::vector<KorUVPar> kinked = turning_polygon(KorUVPar(0.15, 0.7), {l0, l1, l2, l3}, {0, 30, 70, 215});
  attach_polygon_hole(brep, kinked);
  // Hole 3: a square, four right-angle joints.
  attach_polygon_hole(brep, {KorUVPar(0.7, 0.1), KorUVPar(0.85, 0.1), KorUVPar(0.85, 0.25), KorUVPar(0.7, 0.25)});
  KorCgEntity* e = brep;
  KorDMObject* f = srf_object(e);
  auto topo = srf_topo();
  ASSERT_TRUE(topo->add_object(f, false));
  KorDMSrfTopoAdjust* adjuster = srf_adjuster(f);
  ASSERT_NE(adjuster, nullptr);
  // The outer loop and three holes, in boundary order.
  ASSERT_EQ(adjuster->get_faces().size(), 4u);
  // The kinked hole, run backwards from its end (parameter 4): the corner at
  // the 40 degree turn (parameter 2), then the middle between the last inner
  // breakpoint (3) and the end.
  const KorScFace* hole = adjuster->get_faces()[2];
  ASSERT_EQ(hole->n_vertices(), 3u);
  EXPECT_NEAR(KorDMTopoUVDistance(KorDMTopoGetUVPar(f, hole->vertex(0)), kinked[0]), 0.0, 1e-12);
  EXPECT_NEAR(KorDMTopoUVDistance(KorDMTopoGetUVPar(f, hole->vertex(1)), kinked[2]), 0.0, 1e-12);
  const KorUVPar mid((kinked[3].u() + kinked[0].u()) / 2, (kinked[3].v() + kinked[0].v()) / 2);
  EXPECT_NEAR(KorDMTopoUVDistance(KorDMTopoGetUVPar(f, hole->vertex(2)), mid), 0.0, 1e-12);
  // The square: a vertex at its start and at each of its three inner joints.
  EXPECT_EQ(adjuster->get_faces()[3]->n_vertices(), 4u);
  EXPECT_FALSE(recorder.contains("kordmtoposrf", 564));
  topo->remove_object(f, false);
  f->delete_object(false);
}

TEST(KorDMTopoSrfMesh, TheTopologysViewAndLevelReachTheSurfaceAdjustersAndTheirStripes) {
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic());
  ASSERT_TRUE(topo->add_object(s, false));
  KorDiDraw view;
  topo->attach_view(&view);
  topo->set_view_level(2);
  KorDMSrfTopoAdjust* adjuster = srf_adjuster(s);
  EXPECT_EQ(adjuster->get_view(), &view);
  EXPECT_EQ(adjuster->get_view_level(), 2);
  for (const KorDMStripe* stripe : adjuster->get_stripes()) EXPECT_EQ(stripe->view(), &view);
  topo->attach_view(nullptr);
  topo->remove_object(s, false);
  s->delete_object(false);
}

TEST(KorDMTopoSrfCorner, ASymmetryPlaneAtTangentSixGivesTheSurfaceTheUnitPlaneNormal) {
  auto topo = srf_topo();
  KorDMObject* s = srf_object(srf_bicubic(1.0));
  ASSERT_TRUE(topo->add_object(s, false));
  const Kor3dCoordSys frame(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 2));
  KorCgEntity* plane_entity = new KorDMCoordSys(frame);
  KorDMObject* plane = srf_object(plane_entity);
  KorScFace* face = topo->surface_topo()->first_face();
  KorDMSrfCont* r = edge_rec(face->edge(0));  // v-min side, from vertex 0
  r->object2 = plane;
  r->cont_info.tan_info = 6;
  topo->refresh_corner(face->vertex(0));
  KorDMSrfCorner* c = vertex_corner(face->vertex(0));
  ASSERT_EQ(c->n_objects(), 3u);  // the open side, the surface, the plane
  const KorDMCornerObjData* d = nullptr;
  bool plane_entry = false;
  for (const KorDMCornerObjData* e : c->objects) {
    if (e && e->object == s) d = e;
    if (e && e->object == plane) plane_entry = true;
  }
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(plane_entry);
  const Kor3dVector& turned = d->d1_dir_fixed ? d->d1 : d->d2;
  EXPECT_TRUE(d->d1_dir_fixed || d->d2_dir_fixed);
  EXPECT_NEAR(turned.length(), 1.0, 1e-15);
  EXPECT_NEAR(std::fabs(turned.z()), 1.0, 1e-15);
  r->object2 = nullptr;
  topo->refresh_corner(face->vertex(0));
  topo->remove_object(s, false);
  s->delete_object(false);
  plane->delete_object(false);
}
