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
#include "KorDMSrfCont.h"
#include "KorDMTopoParams.h"

namespace {

// Wraps an entity from new in an object. The caller ends it with delete_object(false) and never
// deletes the entity itself.
KorDMObject* cont_object(KorCgEntity* entity) {
  return new KorDMObject(entity, nullptr);
}

// A fresh record stands at level 0, while reset() brings the levels to 1 and clears the fixed
// flags. The two states differ in the marker text as well: level 0 prints a letter, level 1 prints
// none.
TEST(KorDMContInfo, DefaultsResetAndCopies) {
  KorDMContInfo info;
  EXPECT_EQ(info.pos_info + info.tan_info + info.cur_info + info.tor_info, 0);
  ASSERT_EQ(info.fixed1.size(), 4u);
  ASSERT_EQ(info.fixed2.size(), 4u);
  info.fixed1[2] = true;
  info.fixed2[3] = true;
  info.reset();
  EXPECT_EQ(info.pos_info, 1);
  EXPECT_EQ(info.tor_info, 1);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(info.fixed1[i] || info.fixed2[i]);
  info.pos_info = 2;
  info.fixed2[1] = true;
  KorDMContInfo copy;
  // fixed2[1] was set after the reset, so a true flag in the copy can come from info alone:
  // assignment has to carry the flag arrays along with the levels.
  copy = info;
  EXPECT_EQ(copy.pos_info, 2);
  EXPECT_TRUE(copy.fixed2[1]);
  // The embedded levels start at 0 as in a fresh KorDMContInfo, not at the 1 that reset() gives.
  const KorDMTopoConnectInfo neighbour;
  EXPECT_DOUBLE_EQ(neighbour.angle, M_PI);
  EXPECT_EQ(neighbour.cont_info.pos_info, 0);
}

// The marker letters are appended to the caller's text; the tangent letters
// of levels 5 and 6 follow the record's own objects: "T" when either side is
// curve-like (a curve or a polygon), "L" when neither is.
TEST(KorDMContInfo, MarkerAndMatchLevelOfARecord) {
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 3; ++i) pts.append(Kor3dPoint(i, 1, 0));
  KorDMObject* curve = cont_object(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)));
  KorDMObject* polygon = cont_object(new KorCgPolygon(pts));
  KorDMObject* plane = cont_object(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  KorDMObject* other_plane =
      cont_object(new KorCgPlane(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  // Letters follow the order position, tangent, curvature, torsion. "S" stands in front, once,
  // when the position level is 5 or the tangent level is 6: {5, 6, 4, 4} on a curve gives S, P, T,
  // C, Y. A fixed position turns its letter into "p", even at level 1.
  struct Row {
    int pos, tan, cur, tor;
    bool fixed_pos;
    KorDMObject* side1;
    KorDMObject* side2;
    const char* marker;
    int match;
  } rows[] = {
      {0, 0, 0, 0, false, curve, nullptr, "UVWX", 0},   {1, 1, 1, 1, false, curve, curve, "", 0},
      {2, 2, 2, 1, false, curve, polygon, "PTC", 3},    {1, 1, 1, 1, true, curve, nullptr, "p", 0},
      {5, 6, 4, 4, false, curve, nullptr, "SPTCY", 2},  {2, 5, 3, 3, false, plane, other_plane, "PLKI", 4},
      {2, 5, 3, 3, false, plane, polygon, "PTKI", 4},    // the second side decides
      {2, 5, 3, 3, false, polygon, plane, "PTKI", 4},    // a polygon is curve-like
      {2, 6, 2, 1, false, nullptr, nullptr, "SPLC", 3},  // no object: not curve-like
      {2, 2, 4, 2, false, curve, nullptr, "PTCY", 2},   {1, 6, 1, 1, false, plane, nullptr, "SL", 0},
      {2, 2, 2, 2, true, curve, curve, "pTCY", 0},
  };
  // The match level counts matched kinds from position onwards and stops at the first that fails.
  // {2, 2, 2, 1} stops at torsion and gives 3; {2, 2, 4, 2} stops at curvature 4 and gives 2,
  // although its torsion level would match. A fixed position stops the count at 0.
  for (const Row& r : rows) {
    KorDMCrvCont record;
    record.object1 = r.side1;
    record.object2 = r.side2;
    record.cont_info.pos_info = r.pos;
    record.cont_info.tan_info = r.tan;
    record.cont_info.cur_info = r.cur;
    record.cont_info.tor_info = r.tor;
    record.cont_info.fixed1[0] = r.fixed_pos;
    record.cont_info.fixed2[1] = true;  // side 2's flags are never consulted
    KorString text;
    KorDMTopoGetContMarker(record, text);
    EXPECT_EQ(std::string(text.c_str()), r.marker) << r.marker;
    KorString appended("ab");
    KorDMTopoGetContMarker(record, appended);
    EXPECT_EQ(std::string(appended.c_str()), std::string("ab") + r.marker) << r.marker;
    EXPECT_EQ(KorDMTopoGetMatchLevel(record.cont_info), r.match) << r.marker;
  }
  // A surface record reads its objects the same way.
  KorDMSrfCont edge;
  // With a plane on both sides, tangent level 5 prints "L"; position 2 adds the "P" and the two
  // levels of 1 add nothing.
  edge.object1 = plane;
  edge.object2 = other_plane;
  edge.cont_info.pos_info = 2;
  edge.cont_info.tan_info = 5;
  edge.cont_info.cur_info = 1;
  edge.cont_info.tor_info = 1;
  KorString text;
  KorDMTopoGetContMarker(edge, text);
  EXPECT_EQ(std::string(text.c_str()), "PL");
  // edge still points at two of these objects, so a record borrows its objects and must not touch
  // them when it is destroyed.
  for (KorDMObject* o : {curve, polygon, plane, other_plane}) o->delete_object(false);
}

// There are two ways to copy. Construction and assignment clone the parameters as they are; copy()
// builds each one anew in the kind that suits its object, and leaves the working data behind.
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
  // Both parameters belong to the record from here on, which is why the test never deletes them.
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
    // This assigns the record to itself. An operator that deleted its parameters before cloning
    // them would leave nothing for the par2 checks below.
    other = self;
    EXPECT_NE(other.data.par2, record.data.par2);
    EXPECT_TRUE(other.data.par2->is_equal(*record.data.par2));
  }

  KorDMCrvCont copy;
  copy.data.par1 = new KorDMCurvePar(9.0);  // replaced without a leak
  copy.copy(record);
  // Here the record is source and target at once, with par2 already turned into a polygon
  // parameter; both ends must come through.
  copy.copy(copy);
  ASSERT_NE(copy.data.par1, nullptr);
  EXPECT_EQ(copy.data.par1->kind(), KorDMPar::Curve);
  ASSERT_NE(copy.data.par2, nullptr);
  // The source held a curve parameter of 2.0 at this end. Because object2 is a polygon, the copy
  // holds vertex index 2 instead.
  EXPECT_EQ(copy.data.par2->kind(), KorDMPar::Polygon);  // a polygon end by its vertex index
  EXPECT_EQ(static_cast<const KorDMPolygonPar*>(copy.data.par2)->get_index(), 2);
  EXPECT_TRUE(copy.cont_info.fixed1[1]);
  EXPECT_EQ(copy.mod_info[1].lead, 3);
  EXPECT_EQ(copy.data.fixed_jet.d2.z(), 7.0);
  // The source has n_jet1 = 2; the copy keeps its own initial 0.
  EXPECT_EQ(copy.work_data.n_jet1, 0);

  {
    KorAssertionRecorder recorder;
    KorDMCrvCont odd;
    // A surface is neither curve nor polygon, so no end parameter can be built for side 1: par1
    // stays null and one report is made. The empty side 2 adds none.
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
