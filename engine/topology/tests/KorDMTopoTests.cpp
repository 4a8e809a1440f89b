// The topology manager (first cut): matching on real jets, connections of
// curve ends and of a curve end with a coordinate system, separation, fixed
// levels, the opposite lookup, refusals and undo of its data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

KorDMObject* topo_object(KorCgEntity* entity, KorCMCache* cache = nullptr) {
  return new KorDMObject(entity, cache);
}

KorDMParam::Topo topo_tolerances() {
  return KorDMParam::Topo(1, true, true, false, 1e-6, 1e-6, 1e-6, 1e-6, 0, 0, 0, 0, false, false, false, false, 28, 24,
                          11, 19);
}

// A cubic spline over [0, 4] with simple inner knots (C2 inside), split at
// t = 2 into two curves meeting with C2 continuity.
void split_cubic(KorCgCurve*& left, KorCgCurve*& right) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0, 3.0, 4.0}, {4, 1, 1, 1, 4});
  KorArray<Kor3dPoint> points;
  for (size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(static_cast<double>(i), std::sin(1.3 * i), 0.3 * i * i));
  auto* whole = new KorCgSplineCurve(basis, points);
  KorCgCurve* second = nullptr;
  ASSERT_TRUE(whole->split_right(2.0, second).ok());
  left = whole;
  right = second;
}

struct TopoFixture : ::testing::Test {
  void SetUp() override {
    KorCgCurve* l = nullptr;
    KorCgCurve* r = nullptr;
    split_cubic(l, r);
    left = topo_object(l);
    right = topo_object(r);
    topo.set_parameter(topo_tolerances());
    topo.add_object(left, false);
    topo.add_object(right, false);
  }
  void TearDown() override {
    left->delete_object(false);
    right->delete_object(false);
  }
  KorDMObject* left = nullptr;
  KorDMObject* right = nullptr;
  KorDMTopo topo{14, nullptr};
};

}  // namespace

using KorDMTopoCurves = TopoFixture;

TEST_F(KorDMTopoCurves, MatchingMeasuresTheLevelsTheEndsReach) {
  int pos, tan, cur, tor;
  ASSERT_TRUE(topo.compute_matching(left, right, 2.0, 2.0, 2, 2, 2, 1, pos, tan, cur, tor));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(tan, 2);
  EXPECT_EQ(cur, 2);
  EXPECT_EQ(tor, 1);
  // The far ends do not touch: nothing reached.
  EXPECT_FALSE(topo.compute_matching(left, right, 0.0, 4.0, 2, 2, 2, 2, pos, tan, cur, tor));
  EXPECT_EQ(pos, 1);
  // Levels outside the curve values are not asked.
  EXPECT_FALSE(topo.compute_matching(left, right, 2.0, 2.0, 3, 3, 4, 4, pos, tan, cur, tor));
  // A polygon has no curvature: position and tangent only.
  KorDMObject* polygon = topo_object(new KorCgPolygon(
      KorArray<Kor3dPoint>{static_cast<KorCgCurve*>(left->get_working_entity())->end_position(), Kor3dPoint(9, 9, 9)}));
  ASSERT_TRUE(topo.compute_matching(left, polygon, 2.0, 0.0, 2, 2, 2, 2, pos, tan, cur, tor));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(cur, 1);
  EXPECT_EQ(tor, 1);
  polygon->delete_object(false);
}

TEST_F(KorDMTopoCurves, MatchingFindsAKink) {
  // The left curve's end meets a straight continuation at a right angle.
  const Kor3dPoint end = static_cast<KorCgCurve*>(left->get_working_entity())->end_position();
  const Kor3dVector d = static_cast<KorCgCurve*>(left->get_working_entity())->derivative(2.0, 1, KorEvalFromLeft);
  const Kor3dVector across = d * Kor3dVector(0, 0, 1);
  KorDMObject* kink = topo_object(new KorCgPolygon(KorArray<Kor3dPoint>{end, end + across}));
  int pos, tan, cur, tor;
  ASSERT_TRUE(topo.compute_matching(left, kink, 2.0, 0.0, 2, 2, 1, 1, pos, tan, cur, tor));
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(tan, 1);
  kink->delete_object(false);
}

TEST_F(KorDMTopoCurves, ConnectingRecordsSeparatingRemoves) {
  KorDMTopoAdjustInfo* info = nullptr;
  KorArray<KorDMObject*> touched;
  ASSERT_TRUE(topo.connect_single(left, right, 2.0, 2.0, true, 2, Kor3dVector(), 2, 0.0, 2, 1, info, touched));
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->crv_objects.contains(left));
  delete info;
  info = nullptr;
  EXPECT_EQ(touched.size(), 2u);
  ASSERT_EQ(topo.n_connections(), 1);
  EXPECT_EQ(topo.connection(0)->end1, 3);
  EXPECT_EQ(topo.connection(0)->end2, 2);
  EXPECT_LT(topo.connection(0)->offset.length(), 1e-12);

  KorDMObject* other = nullptr;
  KorDMPar* par = nullptr;
  ASSERT_TRUE(topo.get_crv_match_opposite(left, 3, other, par, false));
  std::unique_ptr<KorDMPar> owned(par);
  EXPECT_EQ(other, right);
  EXPECT_EQ(static_cast<const KorDMCurvePar*>(par)->get_param(), 2.0);
  EXPECT_FALSE(topo.get_crv_match_opposite(left, 2, other, par, false));
  EXPECT_EQ(other, nullptr);

  // A fixed position ends the lookup.
  const KorArray<bool> fixed{true, false, false, false};
  topo.fix_modify(left, KorDMCurvePar(2.0), fixed, false);
  EXPECT_TRUE(topo.connection(0)->levels.fixed[0]);
  EXPECT_FALSE(topo.get_crv_match_opposite(left, 3, other, par, false));

  ASSERT_TRUE(topo.connect_single(left, right, 2.0, 2.0, true, 1, Kor3dVector(), 1, 0.0, 1, 1, info, touched));
  delete info;
  EXPECT_EQ(topo.n_connections(), 0);
}

TEST_F(KorDMTopoCurves, RefusalsReportTheirLines) {
  KorAssertionRecorder recorder;
  KorArray<KorDMObject*> touched;
  KorDMTopoAdjustInfo given;
  KorDMTopoAdjustInfo* info = &given;
  EXPECT_FALSE(topo.connect_single(left, right, 2.0, 2.0, true, 2, Kor3dVector(), 2, 0.0, 2, 1, info, touched));
  info = nullptr;
  EXPECT_FALSE(topo.connect_single(nullptr, right, 2.0, 2.0, true, 2, Kor3dVector(), 2, 0.0, 2, 1, info, touched));
  EXPECT_FALSE(topo.connect_single(left, left, 2.0, 2.0, true, 2, Kor3dVector(), 2, 0.0, 2, 1, info, touched));
  KorDMObject* face = topo_object(KorBrTest_make_planar_square());
  EXPECT_FALSE(topo.connect_single(face, right, 0.0, 2.0, true, 2, Kor3dVector(), 2, 0.0, 2, 1, info, touched));
  KorDMObject* frame = topo_object(new KorDMCoordSys(Kor3dCoordSys()));
  topo.fix_modify(frame, KorDMCurvePar(0.0), KorArray<bool>{true}, false);
  KorDMObject* other = nullptr;
  KorDMPar* par = nullptr;
  EXPECT_FALSE(topo.get_crv_match_opposite(frame, 2, other, par, false));
  EXPECT_EQ(info, nullptr);
  EXPECT_EQ(recorder.stems_and_lines(),
            (Lines{{"kordmtopo", 1135}, {"kordmtopo", 1086}, {"kordmtopo", 1301}, {"kordmtopo", 1930}}));
  face->delete_object(false);
  frame->delete_object(false);
}

TEST_F(KorDMTopoCurves, NonFiniteParametersAndDegenerateFramesRecordNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  KorDMObject* flat = topo_object(
      new KorDMCoordSys(Kor3dCoordSys(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(1, 1, 0))));
  KorDMObject* nan_origin = topo_object(new KorDMCoordSys(
      Kor3dCoordSys(Kor3dPoint(nan, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1))));
  struct Row {
    const char* name;
    KorDMObject* other;
    double t1, t2;
    int pos;
    Kor3dVector offset;
    double tan_value;
  } const rows[] = {
      {"nan first end", right, nan, 0.0, 2, Kor3dVector(), 0.0},
      {"infinite second end", right, 2.0, inf, 2, Kor3dVector(), 0.0},
      {"nan offset with a gap", right, 2.0, 0.0, 3, Kor3dVector(0, nan, 0), 0.0},
      {"infinite tangent value", right, 2.0, 0.0, 2, Kor3dVector(), inf},
      {"flat frame", flat, 0.0, 0.0, 5, Kor3dVector(), 0.0},
      {"frame without origin", nan_origin, 0.0, 0.0, 5, Kor3dVector(), 0.0},
  };
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    KorDMTopoAdjustInfo* info = nullptr;
    KorArray<KorDMObject*> touched;
    EXPECT_FALSE(
        topo.connect_single(left, r.other, r.t1, r.t2, true, r.pos, r.offset, 2, r.tan_value, 1, 1, info, touched))
        << r.name;
    EXPECT_EQ(info, nullptr) << r.name;
    EXPECT_TRUE(touched.empty()) << r.name;
    EXPECT_EQ(topo.n_connections(), 0) << r.name;
    EXPECT_TRUE(recorder.empty()) << r.name;
  }
  // Matching at a parameter that is no curve end is reported and reaches nothing.
  int pos = 0, tan = 0, cur = 0, tor = 0;
  KorAssertionRecorder recorder;
  EXPECT_FALSE(topo.compute_matching(left, right, nan, 0.0, 2, 2, 2, 2, pos, tan, cur, tor));
  EXPECT_EQ((std::vector<int>{pos, tan, cur, tor}), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmtopo", 2470}}));
  // Fixing at such a parameter leaves the manager as it was.
  topo.fix_modify(left, KorDMCurvePar(nan), KorArray<bool>{true, true, true, true}, false);
  EXPECT_EQ(topo.n_connections(), 0);
  flat->delete_object(false);
  nan_origin->delete_object(false);
}

TEST_F(KorDMTopoCurves, PlaneConnectionKeepsItsOwnFrame) {
  KorDMObject* frame = topo_object(new KorDMCoordSys(
      Kor3dCoordSys(Kor3dPoint(0, 0, 5), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1))));
  KorDMTopoAdjustInfo* info = nullptr;
  KorArray<KorDMObject*> touched;
  ASSERT_TRUE(topo.connect_single(left, frame, 0.0, KorDMTopoConnectPar(), true, 5, Kor3dVector(), 6, 0.0, 1, 1, info,
                                  touched));
  delete info;
  frame->delete_object(false);
  ASSERT_EQ(topo.n_connections(), 1);
  EXPECT_TRUE(topo.connection(0)->to_plane);
  EXPECT_EQ(topo.connection(0)->frame.origin().z(), 5.0);
  EXPECT_EQ(touched.size(), 1u);
}

TEST(KorDMTopo, ConnectionsAreUndone) {
  KorCMCache cache;
  KorCgCurve* l = nullptr;
  KorCgCurve* r = nullptr;
  split_cubic(l, r);
  KorDMObject* left = topo_object(l, &cache);
  KorDMObject* right = topo_object(r, &cache);
  auto* topo = new KorDMTopo(14, &cache);
  topo->set_parameter(topo_tolerances());
  ASSERT_TRUE(cache.open_step(1));
  topo->add_object(left, false);
  topo->add_object(right, false);
  KorDMTopoAdjustInfo* info = nullptr;
  KorArray<KorDMObject*> touched;
  ASSERT_TRUE(topo->connect_single(left, right, 2.0, 2.0, true, 2, Kor3dVector(), 2, 0.0, 2, 2, info, touched));
  delete info;
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_EQ(topo->n_connections(), 0);
  EXPECT_EQ(topo->n_objects(), 0);
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(topo->n_connections(), 1);
  EXPECT_EQ(topo->connection(0)->levels.tor, 2);
  topo->delete_object(false);  // handed to the cache
}

namespace {

class CountingAdjust : public KorDMTopoAdjust {
 public:
  explicit CountingAdjust(KorDMObject* object) : KorDMTopoAdjust(object) {}
  bool update_object(bool) override { return true; }
};

}  // namespace

TEST(KorDMTopoAdjust, WorkingCopiesRestoreTheGeometryOfTheirSlot) {
  KorDMObject* curve = topo_object(basics_test_curve());
  auto* adjust = new CountingAdjust(curve);
  curve->set_topo_adjuster(adjust);
  EXPECT_EQ(adjust->n_refs(), 1);
  adjust->generate_copy(false);
  ASSERT_NE(adjust->get_copy(false), nullptr);
  auto* shape = static_cast<KorCgSplineCurve*>(curve->get_working_entity());
  const Kor3dPoint before = shape->position(0.9);
  ASSERT_TRUE(shape->set_control_point(1, Kor3dPoint(1, 9, 9)).ok());
  adjust->update_from_copy(false);
  EXPECT_LT(shape->position(0.9).distance(before), 1e-15);
  adjust->reset_copy(false);
  EXPECT_EQ(adjust->get_copy(false), nullptr);

  KorDMObject* face = topo_object(KorBrTest_make_planar_square(2.0));
  CountingAdjust face_adjust(face);
  face_adjust.add_ref();
  face_adjust.generate_copy(false);
  ASSERT_NE(dynamic_cast<const KorCgSurface*>(face_adjust.get_copy(false)), nullptr);
  face->delete_object(false);
  curve->remove_topo_adjuster();  // the last reference: the adjuster goes
  curve->delete_object(false);
}
