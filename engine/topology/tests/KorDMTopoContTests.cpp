// Continuity records: defaults, reset, deep copies and the semantic copy of
// a curve record, and the marker text and match level of a record.
#include "KorDMTopoCont.h"

#include <gtest/gtest.h>

#include <string>

#include "KorAssertionRecorder.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopoParams.h"

namespace {

KorDMObject* cont_object(KorCgEntity* entity) {
  return new KorDMObject(entity, nullptr);
}

TEST(KorDMContInfo, DefaultsResetAndCopies) {
  KorDMContInfo info;
  EXPECT_EQ(info.pos_info + info.tan_info + info.cur_info + info.tor_info, 0);
  ASSERT_EQ(info.fixed1.size(), 4u);
  ASSERT_EQ(info.fixed2.size(), 4u);
  EXPECT_EQ(std::string(KorDMTopoGetContMarker(info, true).c_str()), "UVWX");
  info.fixed1[2] = true;
  info.fixed2[3] = true;
  info.reset();
  EXPECT_EQ(info.pos_info, 1);
  EXPECT_EQ(info.tor_info, 1);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(info.fixed1[i] || info.fixed2[i]);
  EXPECT_EQ(std::string(KorDMTopoGetContMarker(info, true).c_str()), "");
  info.pos_info = 2;
  info.fixed2[1] = true;
  KorDMContInfo copy;
  copy = info;
  EXPECT_EQ(copy.pos_info, 2);
  EXPECT_TRUE(copy.fixed2[1]);
  const KorDMTopoConnectInfo neighbour;
  EXPECT_DOUBLE_EQ(neighbour.angle, M_PI);
  EXPECT_EQ(neighbour.cont_info.pos_info, 0);
}

TEST(KorDMContInfo, MarkerAndMatchLevelOfARecord) {
  struct Row {
    int pos, tan, cur, tor;
    bool fixed_pos;
    bool curve_side;
    const char* marker;
    int match;
  } rows[] = {
      {1, 1, 1, 1, false, true, "", 0},      {2, 2, 2, 1, false, true, "PTC", 3},
      {1, 1, 1, 1, true, true, "p", 0},      {5, 6, 4, 4, false, true, "SPTCY", 2},
      {2, 5, 3, 3, false, false, "PLKI", 4}, {2, 2, 4, 2, false, true, "PTCY", 2},
      {1, 6, 1, 1, false, false, "SL", 0},   {2, 2, 2, 2, true, true, "pTCY", 0},
  };
  for (const Row& r : rows) {
    KorDMContInfo info;
    info.pos_info = r.pos;
    info.tan_info = r.tan;
    info.cur_info = r.cur;
    info.tor_info = r.tor;
    info.fixed1[0] = r.fixed_pos;
    info.fixed2[1] = true;  // side 2's flags are never consulted
    EXPECT_EQ(std::string(KorDMTopoGetContMarker(info, r.curve_side).c_str()), r.marker);
    EXPECT_EQ(KorDMTopoGetMatchLevel(info), r.match) << r.marker;
  }
}

TEST(KorDMCrvCont, CopiesAreDeepAndTheSemanticCopyRebuildsParameters) {
  KorCgEntity* line = new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 3; ++i) pts.append(Kor3dPoint(i, 1, 0));
  KorCgEntity* poly = new KorCgPolygon(pts);
  KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorDMObject* curve = cont_object(line);
  KorDMObject* polygon = cont_object(poly);
  KorDMObject* surface = cont_object(plane);

  KorDMCrvCont record;
  EXPECT_EQ(record.mod_info.size(), 2u);
  EXPECT_EQ(record.data.cos_angle, 1.0);
  record.object1 = curve;
  record.crv_par_info1 = 3;
  record.data.par1 = new KorDMCurvePar(1.0);
  record.object2 = polygon;
  record.crv_par_info2 = 2;
  record.data.par2 = new KorDMCurvePar(2.0);
  record.cont_info.reset();
  record.cont_info.fixed1[1] = true;
  record.mod_info[1].lead = 3;
  record.data.fixed_jet.d2 = Kor3dVector(0, 0, 7);
  record.work_data.n_jet1 = 2;

  {
    // Copy construction and assignment clone the parameters: two owners never share one.
    KorDMCrvCont twin(record);
    EXPECT_NE(twin.data.par1, record.data.par1);
    KorDMCrvCont other;
    other = record;
    const KorDMCrvCont& self = other;
    other = self;
    EXPECT_NE(other.data.par2, record.data.par2);
    EXPECT_TRUE(other.data.par2->is_equal(*record.data.par2));
  }

  KorDMCrvCont copy;
  copy.data.par1 = new KorDMCurvePar(9.0);  // replaced without a leak
  copy.copy(record);
  copy.copy(copy);
  ASSERT_NE(copy.data.par1, nullptr);
  EXPECT_EQ(copy.data.par1->kind(), KorDMPar::Curve);
  ASSERT_NE(copy.data.par2, nullptr);
  EXPECT_EQ(copy.data.par2->kind(), KorDMPar::Polygon);  // a polygon end by its vertex index
  EXPECT_EQ(static_cast<const KorDMPolygonPar*>(copy.data.par2)->get_index(), 2);
  EXPECT_TRUE(copy.cont_info.fixed1[1]);
  EXPECT_EQ(copy.mod_info[1].lead, 3);
  EXPECT_EQ(copy.data.fixed_jet.d2.z(), 7.0);
  EXPECT_EQ(copy.work_data.n_jet1, 0);

  {
    KorAssertionRecorder recorder;
    KorDMCrvCont odd;
    odd.object1 = surface;
    odd.data.par1 = new KorDMCurvePar(0.5);
    KorDMCrvCont target;
    target.copy(odd);
    EXPECT_EQ(target.data.par1, nullptr);
    EXPECT_EQ(target.data.par2, nullptr);
    EXPECT_EQ(recorder.count(), 1u);
  }
  curve->delete_object(false);
  polygon->delete_object(false);
  surface->delete_object(false);
}

}  // namespace
