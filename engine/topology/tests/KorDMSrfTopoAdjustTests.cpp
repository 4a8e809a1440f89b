// The surface adjusters: an untrimmed bicubic rebuilt from its own rows stays
// put and takes over the rows of a second surface (measured on the surfaces'
// own derivatives); a trimmed face follows lifted rows of its hole by a
// displacement; a refused alignment leaves the surface untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMStripe.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorScMesh.h"

namespace {

KorDMParam::Topo adjust_settings() {
  return KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false, false, false,
                          false, 28, 24, 11, 19);
}

// A clamped bicubic of 7 x 7 control points over [0, 1] x [0, 2].
KorCgSplineSurface* adjust_bicubic(double lift) {
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 5, 1);
  const KorSbQrtBSpline bv(3, KorInterval(0.0, 2.0), 5, 1);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i)
      pts.append(Kor3dPoint(1.0 * i + 0.05 * lift * j, 1.0 * j, lift * std::sin(0.9 * i + 0.6 * j) + 0.1 * i * j));
  return new KorCgSplineSurface(bu, bv, pts, nullptr, true);
}

KorCgSplineSurface* spline_of(const KorDMObject* o) {
  return static_cast<KorCgSplineSurface*>(o->get_working_entity());
}

// A surface in its own topology with built meshes.
struct AdjustedSurface {
  KorDMTopo topo;
  KorDMObject* object = nullptr;
  explicit AdjustedSurface(double lift) {
    topo.set_parameter(adjust_settings());
    topo.connect_all(1, 1, 1, 1, nullptr);
    KorCgEntity* e = adjust_bicubic(lift);
    object = new KorDMObject(e, nullptr);
    topo.add_object(object, false);
  }
  ~AdjustedSurface() {
    topo.remove_object(object, false);
    object->delete_object(false);
  }
  KorDMSrfCont& record(std::size_t side) {
    const KorScFace* face = topo.surface_topo()->first_face();
    return dynamic_cast<KorDMSrfContAttrib*>(face->edge(side)->attribute())->srf_cont();
  }
  KorDMSrfTopoAdjust& adjuster() { return *dynamic_cast<KorDMSrfTopoAdjust*>(object->get_topo_adjuster()); }
};

// k-th derivative along side s's inward direction (sides 0..3: v-min, u-max, v-max, u-min).
Kor3dVector inward(const KorCgSplineSurface& s, int side, double a, int k) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double sign = (side == 1 || side == 2) && (k % 2) ? -1.0 : 1.0;
  KorUVPar uv = side == 0   ? KorUVPar(a, lo.v())
                : side == 1 ? KorUVPar(hi.u(), a)
                : side == 2 ? KorUVPar(a, hi.v())
                            : KorUVPar(lo.u(), a);
  KorCgSurfaceJet jet;
  s.evaluate_jet(uv, jet, 3, side == 1 ? KorEvalFromLeft : KorEvalFromRight,
                 side == 2 ? KorEvalFromLeft : KorEvalFromRight);
  if (k == 0) return jet.position().vector();
  return sign * (side % 2 == 0 ? jet.partial(0, k) : jet.partial(k, 0));
}

}  // namespace

TEST(KorDMSrfTopoAdjust, RowsRebuiltFromTheSurfaceItselfLeaveEveryControlPoint) {
  KorAssertionRecorder recorder;
  AdjustedSurface a(1.0);
  KorArray<Kor3dPoint> before;
  spline_of(a.object)->get_control_points(before);
  for (std::size_t s = 0; s < 4; ++s) a.record(s).work_data.level_done1 = 3;
  ASSERT_TRUE(a.adjuster().update_object(false));
  for (const KorDMStripe* stripe : a.adjuster().get_stripes()) EXPECT_EQ(stripe->highest_row(), 2);
  KorArray<Kor3dPoint> after;
  spline_of(a.object)->get_control_points(after);
  ASSERT_EQ(after.size(), 49u);
  for (std::size_t i = 0; i < 49; ++i) EXPECT_NEAR(after[i].distance(before[i]), 0.0, 1e-10) << i;
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMSrfTopoAdjust, RowsOfASecondSurfaceOnTheSameBasesAreTakenOverOnEverySide) {
  AdjustedSurface a(1.0);
  AdjustedSurface b(-0.6);
  const Kor3dPoint middle = spline_of(a.object)->control_point(3, 3);
  // The edge adjustment's result: b's rows stored on a's records for this pass.
  for (std::size_t s = 0; s < 4; ++s) {
    KorDMSrfCont& ra = a.record(s);
    KorDMSrfCont& rb = b.record(s);
    for (int row = 0; row < 3; ++row) {
      KorCgCurve* c = rb.get_crvs1(row, false);
      ASSERT_NE(c, nullptr);
      delete ra.work_data.side_curves1[static_cast<std::size_t>(row)];
      ra.work_data.side_curves1[static_cast<std::size_t>(row)] = c->clone();
    }
    ra.work_data.level_done1 = 3;
    ra.mod_info[0].active = true;
  }
  ASSERT_TRUE(a.adjuster().update_object(false));
  const KorCgSplineSurface& sa = *spline_of(a.object);
  const KorCgSplineSurface& sb = *spline_of(b.object);
  for (int side = 0; side < 4; ++side)
    for (int m = 0; m < 50; ++m) {
      const double t = (side % 2 == 0 ? 1.0 : 2.0) * m / 49.0;
      for (int k = 0; k <= 2; ++k) {
        const Kor3dVector want = inward(sb, side, t, k);
        EXPECT_NEAR((inward(sa, side, t, k) - want).length(), 0.0, 1e-9 * (1.0 + want.length()))
            << "side " << side << " at " << t << " order " << k;
      }
    }
  EXPECT_EQ(sa.control_point(3, 3), middle);
}

TEST(KorDMSrfTopoAdjust, ARefusedAlignmentLeavesTheSurfaceAndAnswersFalse) {
  KorAssertionRecorder recorder;
  // Linear across: rows up to the second order cannot be aligned.
  KorDMTopo topo;
  topo.set_parameter(adjust_settings());
  topo.connect_all(1, 1, 1, 1, nullptr);
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 5, 1);
  const KorSbQrtBSpline bv(1, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(i, j, 0.2 * std::sin(1.0 * i + j)));
  KorCgEntity* e = new KorCgSplineSurface(bu, bv, pts, nullptr, true);
  KorDMObject* s = new KorDMObject(e, nullptr);
  ASSERT_TRUE(topo.add_object(s, false));
  const KorScFace* face = topo.surface_topo()->first_face();
  dynamic_cast<KorDMSrfContAttrib*>(face->edge(0)->attribute())->srf_cont().work_data.level_done1 = 3;
  KorArray<Kor3dPoint> before;
  spline_of(s)->get_control_points(before);
  EXPECT_FALSE(s->get_topo_adjuster()->update_object(false));
  KorArray<Kor3dPoint> after;
  spline_of(s)->get_control_points(after);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(recorder.contains("kordmtopo_utils", 2011));
  topo.remove_object(s, false);
  s->delete_object(false);
}

namespace {

// The square with a round hole on a flat bicubic of 7 x 7 control points.
KorDMObject* holed_face() {
  KorBrFace* face = KorBrTest_make_square_with_hole(0.25, true);
  auto* s = static_cast<KorCgSplineSurface*>(face->geometry());
  EXPECT_TRUE(s->change_degree_u(3).ok());
  EXPECT_TRUE(s->change_degree_v(3).ok());
  for (double t : {0.25, 0.5, 0.75}) {
    EXPECT_TRUE(s->insert_bp(KorDirU, t, 1).ok());
    EXPECT_TRUE(s->insert_bp(1, t, 1).ok());
  }
  KorCgEntity* e = face;
  return new KorDMObject(e, nullptr);
}

}  // namespace

TEST(KorDMSrfTopoAdjust, ATrimmedFaceFollowsLiftedRowsOfItsHoleByADisplacement) {
  KorAssertionRecorder recorder;
  KorDMTopo topo;
  topo.set_parameter(adjust_settings());
  topo.connect_all(1, 1, 1, 1, nullptr);
  KorDMObject* f = holed_face();
  ASSERT_TRUE(topo.add_object(f, false));
  auto* adjuster = dynamic_cast<KorDMSrfTopoAdjustFace*>(f->get_topo_adjuster());
  ASSERT_NE(adjuster, nullptr);
  ASSERT_EQ(adjuster->get_faces().size(), 2u);
  const KorScFace* hole = adjuster->get_faces()[1];
  // The hole's rows: its boundary lifted by 0.05.
  for (std::size_t i = 0; i < hole->n_vertices(); ++i) {
    KorDMSrfCont& r = dynamic_cast<KorDMSrfContAttrib*>(hole->edge(i)->attribute())->srf_cont();
    KorCgCurve* boundary = r.get_crvs1(0, false);
    ASSERT_NE(boundary, nullptr);
    KorCgCurve* lifted = boundary->clone();
    ASSERT_TRUE(lifted->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 0.05))).ok());
    delete r.work_data.side_curves1[0];
    r.work_data.side_curves1[0] = lifted;
    r.work_data.level_done1 = 1;
    r.mod_info[0].active = true;
  }
  const auto* surface = static_cast<const KorCgSplineSurface*>(KorBrFace::cast(f->get_working_entity())->geometry());
  const Kor3dPoint corner = surface->control_point(0, 0);
  ASSERT_TRUE(adjuster->update_object(false));
  // The outer loop lies on the surface's natural sides: its stripes take sides 1 to 4.
  int natural = 0;
  for (const KorDMStripe* stripe : adjuster->get_stripes()) natural |= stripe->side() <= 4 ? 1 << stripe->side() : 0;
  EXPECT_EQ(natural, 2 + 4 + 8 + 16);
  for (const KorDMStripe* stripe : adjuster->get_stripes()) {
    const double want = stripe->side() == 5 ? 0.05 : 0.0;
    for (const KorUVPar& uv : stripe->sample_uvs()) EXPECT_NEAR(surface->position(uv).z(), want, 1e-3);
  }
  EXPECT_NEAR(surface->control_point(0, 0).distance(corner), 0.0, 1e-9);
  EXPECT_FALSE(recorder.contains("kordmtopo_utils", 2288));
  // Measured against a reference shape, two updates find the same offsets.
  adjuster->reset(true);
  ASSERT_TRUE(adjuster->has_reference());
  ASSERT_TRUE(adjuster->update_object(false));
  const KorArray<Kor3dPoint> offsets = adjuster->sample_offsets();
  ASSERT_TRUE(adjuster->update_object(false));
  EXPECT_EQ(adjuster->sample_offsets(), offsets);
  topo.remove_object(f, false);
  f->delete_object(false);
}

namespace {

// A square face with a hole in a topology of its own (`spline`: spline bases
// on its surface), with its adjuster and the hole's mesh face.
struct AdjustHoleFace {
  explicit AdjustHoleFace(bool spline) {
    topo.set_parameter(adjust_settings());
    topo.connect_all(1, 1, 1, 1, nullptr);
    KorCgEntity* e = KorBrTest_make_square_with_hole(0.25, spline);
    face = new KorDMObject(e, nullptr);
    added = topo.add_object(face, false);
    adjuster = dynamic_cast<KorDMSrfTopoAdjustFace*>(face->get_topo_adjuster());
    if (adjuster) hole = adjuster->get_faces()[1];
  }
  ~AdjustHoleFace() {
    topo.remove_object(face, false);
    face->delete_object(false);
  }
  AdjustHoleFace(const AdjustHoleFace&) = delete;
  AdjustHoleFace& operator=(const AdjustHoleFace&) = delete;
  KorDMSrfCont& hole_record(std::size_t i) const {
    return dynamic_cast<KorDMSrfContAttrib*>(hole->edge(i)->attribute())->srf_cont();
  }
  KorDMTopo topo;
  KorDMObject* face = nullptr;
  bool added = false;
  KorDMSrfTopoAdjustFace* adjuster = nullptr;
  const KorScFace* hole = nullptr;
};

}  // namespace

// The face cannot follow its rows: the update reports it and answers false
// (the pass then answers false), the face stays as it was.
TEST(KorDMSrfTopoAdjust, AFaceOnAPlaneWithoutSplineBasesIsReportedAndLeft) {
  KorAssertionRecorder recorder;
  AdjustHoleFace h(false);
  ASSERT_TRUE(h.added);
  ASSERT_NE(h.adjuster, nullptr);
  for (std::size_t i = 0; i < h.hole->n_vertices(); ++i) h.hole_record(i).work_data.level_done1 = 1;
  EXPECT_FALSE(h.adjuster->update_object(false));
  EXPECT_TRUE(recorder.contains("kordmtopo_utils", 2288));
}

// A bilinear face held along its natural sides cannot lift its hole: the fit
// is refused, reported, the face keeps every control point and the update
// answers false (the pass then answers false); a net the pass may not refine
// stays as coarse as it is.
TEST(KorDMSrfTopoAdjust, ARefusedDisplacementFitIsReportedAndLeavesTheFace) {
  KorAssertionRecorder recorder;
  AdjustHoleFace h(true);
  ASSERT_TRUE(h.added);
  ASSERT_NE(h.adjuster, nullptr);
  for (std::size_t i = 0; i < h.hole->n_vertices(); ++i) {
    KorDMSrfCont& r = h.hole_record(i);
    KorCgCurve* lifted = r.get_crvs1(0, false)->clone();
    ASSERT_TRUE(lifted->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 0.05))).ok());
    delete r.work_data.side_curves1[0];
    r.work_data.side_curves1[0] = lifted;
    r.work_data.level_done1 = 1;
    r.mod_info[0].active = true;
  }
  const auto* surface =
      static_cast<const KorCgSplineSurface*>(KorBrFace::cast(h.face->get_working_entity())->geometry());
  KorArray<Kor3dPoint> before;
  surface->get_control_points(before);
  EXPECT_FALSE(h.adjuster->update_object(false));
  EXPECT_TRUE(recorder.contains("kordmtopo_utils", 2288));
  KorArray<Kor3dPoint> after;
  surface->get_control_points(after);
  EXPECT_EQ(after, before);
}

TEST(KorDMSrfTopoAdjust, ReplacingAFaceTakesOnlyOwnFacesAndCarriesTheAttributeOver) {
  AdjustedSurface a(1.0);
  KorCgEntity* e = adjust_bicubic(0.5);
  KorDMObject* other = new KorDMObject(e, nullptr);
  ASSERT_TRUE(a.topo.add_object(other, false));
  KorScMesh* mesh = a.topo.surface_topo();
  KorScFace* foreign = dynamic_cast<KorDMSrfTopoAdjust*>(other->get_topo_adjuster())->get_faces()[0];
  KorArray<KorScVertex*> foreign_vertices = foreign->vertices();
  KorScFace* asked = foreign;
  EXPECT_FALSE(a.adjuster().replace_face(mesh, asked, foreign_vertices));
  EXPECT_EQ(asked, foreign);
  EXPECT_EQ(mesh->n_faces(), 2u);
  KorScFace* own = a.adjuster().get_faces()[0];
  KorArray<KorScVertex*> vertices = own->vertices();
  KorScFace* face = own;
  ASSERT_TRUE(a.adjuster().replace_face(mesh, face, vertices));
  EXPECT_EQ(mesh->n_faces(), 2u);
  EXPECT_EQ(a.adjuster().get_faces()[0], face);
  const auto* attribute = dynamic_cast<const KorDMSrfObjectAttrib*>(face->attribute());
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->object(), a.object);
  a.topo.remove_object(other, false);
  other->delete_object(false);
}
