// Topology parameter records: stored layouts, round trips, old versions,
// refusals with their lines and the conversions into a topology manager.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMTopo.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// The copy into std::vector lets EXPECT_EQ compare against a braced list and print the elements of
// both sides when they differ.
std::vector<int> ints_of(const KorArray<int>& a) {
  return std::vector<int>(a.begin(), a.end());
}
std::vector<double> doubles_of(const KorArray<double>& a) {
  return std::vector<double>(a.begin(), a.end());
}

// Owns the keys that a writer puts into its array and deletes them at the end of the test. A
// writer therefore has to hand out heap copies: a pointer to one of the stack keys in these tests
// would be deleted here.
struct ParamKeys {
  KorArray<KorDbItemKey*> keys;
  ~ParamKeys() {
    for (KorDbItemKey* k : keys) delete k;
  }
  // An array of non-const pointers does not convert to an array of const pointers, so the reader's
  // argument is built element by element. Only pointers are copied, and ownership stays with this
  // struct.
  KorArray<const KorDbItemKey*> as_const() const {
    KorArray<const KorDbItemKey*> c;
    for (KorDbItemKey* k : keys) c.append(k);
    return c;
  }
};

// The readers return the general attribute type. The cast gives null both for a failed read and
// for a record of another class, so one ASSERT_NE after the call covers both cases.
template <class T>
std::unique_ptr<T> read_as(KorGeneralAttribute* read) {
  return std::unique_ptr<T>(dynamic_cast<T*>(read));
}

// Objects made here are released with delete_object(false), not with a plain delete.
KorDMObject* param_object(KorCgEntity* entity) {
  return new KorDMObject(entity, nullptr);
}

// The eight tolerances all differ and so do the display values 5 to 8, so a reader or writer that
// swapped two of them would fail the round trip.
KorDMParam::Topo topo_settings() {
  return KorDMParam::Topo(1, true, false, true, 0.01, 0.02, 0.1, 0.03, 0.5, 0.6, 0.7, 0.8, true, false, true, true, 5,
                          6, 7, 8);
}

}  // namespace

// Pins the stored form of a default record: 15 integers and 8 doubles. The three arrays start with
// stale contents, so a writer that only appended would fail.
TEST(KorDMParamTopo, DefaultRecordWritesItsLayout) {
  const KorDMParam::Topo record;
  KorArray<int> ints{9, 9};
  KorArray<double> doubles{9.0};
  ParamKeys keys;
  keys.keys.append(new BasicsTestItemKey(3));
  EXPECT_TRUE(record.map_attribute(ints, doubles, keys.keys));
  // Integers 0 to 2 are the record kind 3, version 1 and sub version 1. The fourth display flag
  // (0) and the fourth display value (19) come last, behind the first three of each, so a
  // 13-integer record lines up with the start of this layout.
  EXPECT_EQ(ints_of(ints), (std::vector<int>{3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 28, 24, 11, 0, 19}));
  EXPECT_EQ(doubles_of(doubles), std::vector<double>(8, 0.0));
  EXPECT_TRUE(keys.keys.empty());  // the writer empties all three arrays first
}

// Here map_attribute appears in both roles: the member call writes the record into three arrays,
// and the static call builds a new record from them. The keys follow the same route and have to be
// copied at each step.
TEST(KorDMParamTopo, RoundTripKeepsEveryFieldAndKeyClones) {
  KorDMParam::Topo record = topo_settings();
  const BasicsTestItemKey k1(1), k2(2);
  record.attach_item_key(&k1);
  record.attach_item_key(&k2);
  KorArray<int> ints;
  KorArray<double> doubles;
  ParamKeys keys;
  ASSERT_TRUE(record.map_attribute(ints, doubles, keys.keys));
  ASSERT_EQ(keys.keys.size(), 2u);
  auto read = read_as<KorDMParam::Topo>(KorDMParam::Topo::map_attribute(ints, doubles, keys.as_const()));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->object_type, 1);
  EXPECT_TRUE(read->topology_on);
  EXPECT_FALSE(read->vertex_option);
  EXPECT_TRUE(read->display_switch);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read->tolerances_1[i], record.tolerances_1[i]);
    EXPECT_EQ(read->tolerances_2[i], record.tolerances_2[i]);
    EXPECT_EQ(read->display_flags[i], record.display_flags[i]);
    EXPECT_EQ(read->display_values[i], record.display_values[i]);
  }
  ASSERT_EQ(read->get_item_keys().size(), 2u);
  // The record that was read must hold its own copy, because ParamKeys deletes the key it was read
  // from.
  EXPECT_NE(read->get_item_keys()[0], keys.keys[0]);
  EXPECT_TRUE(read->get_item_keys()[1]->is_same_key(&k2));
  // In contrast to the write and read path, clone takes over the fields but leaves the attached
  // item keys behind.
  std::unique_ptr<KorDMParam::Topo> clone(static_cast<KorDMParam::Topo*>(record.clone()));
  EXPECT_TRUE(clone->get_item_keys().empty());
  EXPECT_EQ(clone->display_values[3], 8);
}

// A quiet null means the arrays are not a record of this kind: either fewer than three integers,
// where even {3, 1} is too short, or a first integer other than 3, as in the fifteen twos.
TEST(KorDMParamTopo, ShortOrForeignArraysGiveNullWithoutReport) {
  KorAssertionRecorder recorder;
  const KorArray<double> doubles(8, 0.0);
  const KorArray<const KorDbItemKey*> keys;
  for (const KorArray<int>& ints : {KorArray<int>{}, KorArray<int>{3}, KorArray<int>{3, 1}, KorArray<int>(15, 2)})
    EXPECT_EQ(KorDMParam::Topo::map_attribute(ints, doubles, keys), nullptr);
  EXPECT_TRUE(recorder.empty());
}

// Once the kind matches, a refusal is reported. One position stands for a version other than 1,
// the other for a version 1 record with a negative sub version, too few values or a number that is
// not finite.
TEST(KorDMParamTopo, RefusalsReportVersionAndLengthLines) {
  const KorDMParam::Topo record;
  KorArray<int> good_ints;
  KorArray<double> good_doubles;
  ParamKeys keys;
  record.map_attribute(good_ints, good_doubles, keys.keys);
  // Each row spoils one thing in a good record: it stores value at index at, then cuts both arrays
  // to the given lengths. Rows about length or NaN store 1 at index 2, which already holds 1, so
  // that write changes nothing.
  struct Row {
    const char* name;
    int at;
    int value;
    size_t ints, doubles;
    bool nan;
    int line;
  } const rows[] = {{"version 2", 1, 2, 15, 8, false, 313},     {"version 0", 1, 0, 15, 8, false, 313},
                    {"negative sub", 2, -1, 15, 8, false, 310}, {"12 ints", 2, 1, 12, 8, false, 310},
                    {"5 doubles", 2, 1, 15, 5, false, 310},     {"nan", 2, 1, 15, 8, true, 310}};
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    KorArray<int> ints = good_ints;
    KorArray<double> doubles = good_doubles;
    ints[static_cast<size_t>(r.at)] = r.value;
    ints.set_size(r.ints);
    doubles.set_size(r.doubles);
    if (r.nan) doubles[1] = std::nan("");
    EXPECT_EQ(KorDMParam::Topo::map_attribute(ints, doubles, KorArray<const KorDbItemKey*>()), nullptr) << r.name;
    EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmparam", r.line}})) << r.name;
  }
}

// Thirteen integers and six doubles lack the fourth entry of each group of four. The doubles split
// three and three, so 6 lands in tolerances_2[2] while tolerances_1[3] keeps its default 0.0. The
// default record also carries sub version 1, but with 15 integers, so the sub version alone does
// not tell whether the fourth entries are there.
TEST(KorDMParamTopo, OldSubVersionKeepsTheDefaultsOfItsLaterFields) {
  const KorArray<double> doubles{1, 2, 3, 4, 5, 6};
  for (int sub : {0, 1}) {
    const KorArray<int> ints{3, 1, sub, 7, 7, 0, 1, 1, 0, 1, 9, 9, 9};
    auto read = read_as<KorDMParam::Topo>(KorDMParam::Topo::map_attribute(ints, doubles, {}));
    ASSERT_NE(read, nullptr) << sub;
    EXPECT_EQ(read->object_type, 0);  // 7 is out of range
    EXPECT_TRUE(read->topology_on);   // a stored 7 reads true
    EXPECT_EQ(read->tolerances_1[3], 0.0);
    EXPECT_EQ(read->tolerances_2[2], 6.0);
    EXPECT_FALSE(read->display_flags[3]);
    EXPECT_EQ(read->display_values[3], 19);
  }
}

// On a polygon the stored double only picks an end: 0.0 gives the first point, and the other
// values tried give the last one, index 2 of three points. NaN counts as such a value here,
// although a curve record with NaN is refused.
TEST(KorDMParamTopoFix, PolygonEndsFollowTheStoredValue) {
  KorDMObject* polygon = param_object(
      new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 1, 0)}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    double value;
    int index;
  } const rows[] = {{0.0, 0}, {0.5, 2}, {nan, 2}};
  for (const Row& r : rows) {
    KorDMParam::TopoFix record;
    // Kind 11, version 1, sub version 1, then the four flags 1, 0, 1, 1, which come back as fixed.
    record.stored_ints = KorArray<int>{11, 1, 1, 1, 0, 1, 1};
    record.stored_doubles = KorArray<double>{r.value};
    // The result is false although the conversion works, as it is in the other conversions that
    // succeed in these tests. Success has to be judged by the parameter, the joints or the absence
    // of a report.
    EXPECT_FALSE(record.convert_attribute(polygon, nullptr));
    ASSERT_NE(record.parameter, nullptr);
    ASSERT_EQ(record.parameter->kind(), KorDMPar::Polygon);
    EXPECT_EQ(static_cast<const KorDMPolygonPar*>(record.parameter)->get_index(), r.index);
    EXPECT_EQ(std::vector<bool>(record.fixed.begin(), record.fixed.end()),
              (std::vector<bool>{true, false, true, true}));
  }
  polygon->delete_object(false);
}

// Takes one record through the whole chain: write, read, convert with a topology, then inspect the
// joint that this created. The last part converts an older record without a topology, which fills
// in the record's own fields only.
TEST(KorDMParamTopoFix, WrittenReadAndConvertedIntoATopology) {
  KorDMObject* curve = param_object(basics_test_curve());
  KorDMTopo topo(14, nullptr);
  topo.set_parameter(topo_settings());
  ASSERT_TRUE(topo.add_object(curve, false));
  const KorDMCurvePar at_end(2.0);
  KorDMParam::TopoFix record(curve, &at_end, KorArray<double>{2.0}, KorArray<bool>{true, true, false, true});
  KorArray<int> ints;
  KorArray<double> doubles;
  ParamKeys keys;
  ASSERT_TRUE(record.map_attribute(ints, doubles, keys.keys));
  // Three header integers are followed by the flags true, true, false, true as 1, 1, 0, 1. The
  // parameter 2.0 goes to the doubles.
  EXPECT_EQ(ints_of(ints), (std::vector<int>{11, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(doubles_of(doubles), (std::vector<double>{2.0}));
  auto read = read_as<KorDMParam::TopoFix>(KorDMParam::TopoFix::map_attribute(ints, doubles, {}));
  ASSERT_NE(read, nullptr);
  // The object is not part of the stored data, so a record that was read has none until the caller
  // passes it to convert_attribute.
  EXPECT_EQ(read->object, nullptr);
  EXPECT_FALSE(read->convert_attribute(curve, &topo));
  const KorArray<BasicsTopoJoint> joints = basics_topo_joints(topo);
  ASSERT_EQ(joints.size(), 1u);
  const BasicsTopoJoint& fix = joints[0];
  EXPECT_EQ(fix.object1, curve);
  // End code 3 is the end of the curve, here parameter 2.0. The connection tests below get code 2
  // for parameter 0.0, the start.
  EXPECT_EQ(fix.end1, 3);
  EXPECT_TRUE(fix.cont.fixed1[0]);
  EXPECT_FALSE(fix.cont.fixed1[2]);
  EXPECT_TRUE(fix.cont.fixed1[3]);
  // A record of version 1.0 converts with the fourth flag false.
  KorDMParam::TopoFix old;
  // Sub version 0 has six integers, three for the header and three flags. The last stored 1 is
  // therefore fixed[2], and nothing is stored for fixed[3].
  old.stored_ints = KorArray<int>{11, 1, 0, 1, 1, 1};
  old.stored_doubles = KorArray<double>{0.0};
  old.convert_attribute(curve, nullptr);
  EXPECT_FALSE(old.fixed[3]);
  EXPECT_TRUE(old.fixed[2]);
  curve->delete_object(false);
}

// The refusals fall into four groups: no object, an unusable header (fewer than three integers or
// a version other than 1), bad contents, and an object kind that cannot be fixed. What counts as
// bad contents depends on the object: a curve needs one finite double, a surface two.
TEST(KorDMParamTopoFix, ConversionRefusalsReportTheirLinesAndReadNothing) {
  KorDMObject* curve = param_object(basics_test_curve());
  KorDMObject* frame = param_object(new KorDMCoordSys(Kor3dCoordSys()));
  KorDMObject* plane = param_object(new KorCgPlane(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* name;
    KorDMObject* object;
    KorArray<int> ints;
    KorArray<double> doubles;
    int line;
  } const rows[] = {
      {"no object", nullptr, {11, 1, 1, 1, 1, 1, 1}, {1.0}, 1452},
      {"no ints", curve, {}, {1.0}, 1505},
      {"two ints", curve, {11, 1}, {1.0}, 1505},
      {"version 2", curve, {11, 2, 1, 1, 1, 1, 1}, {1.0}, 1505},
      {"version 0", curve, {11, 0, 1, 1, 1, 1, 1}, {1.0}, 1505},
      {"5 ints", curve, {11, 1, 1, 1, 1}, {1.0}, 1502},
      {"no double", curve, {11, 1, 1, 1, 1, 1, 1}, {}, 1502},
      {"negative sub", curve, {11, 1, -1, 1, 1, 1, 1}, {1.0}, 1502},
      {"nan parameter", curve, {11, 1, 1, 1, 1, 1, 1}, {nan}, 1502},
      {"infinite parameter", curve, {11, 1, 1, 1, 1, 1, 1}, {-inf}, 1502},
      {"surface with one double", plane, {11, 1, 1, 1, 1, 1, 1}, {0.5}, 1502},
      {"surface nan v", plane, {11, 1, 1, 1, 1, 1, 1}, {0.5, nan}, 1502},
      {"surface infinite u", plane, {11, 1, 1, 1, 1, 1, 1}, {inf, 0.5}, 1502},
      {"coordinate system", frame, {11, 1, 1, 1, 1, 1, 1}, {1.0, 2.0}, 1483},
  };
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    KorDMParam::TopoFix record;
    record.stored_ints = r.ints;
    record.stored_doubles = r.doubles;
    EXPECT_FALSE(record.convert_attribute(r.object, nullptr)) << r.name;
    EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmparam", r.line}})) << r.name;
    // A refused record keeps its defaults: no parameter; the flags stay
    // false unless only the kind of object was refused.
    EXPECT_EQ(record.parameter, nullptr) << r.name;
    ASSERT_EQ(record.fixed.size(), 4u) << r.name;
    // The stored flags are all 1, so a flag that was read shows as true. That happens just for the
    // coordinate system, whose kind is refused after the flags are read. The fourth flag is left
    // out of this check.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(record.fixed[i], r.line == 1483) << r.name << " " << i;
  }
  curve->delete_object(false);
  frame->delete_object(false);
  plane->delete_object(false);
}

// Two curves in one topology, the second moved by (4, -1, 0). The topology is a member, so it
// still exists when TearDown releases the two objects.
struct TopoConnectFixture : ::testing::Test {
  void SetUp() override {
    KorCgSplineCurve* second = basics_test_curve(1.0);
    second->transform(Kor3dTransform::translation(Kor3dVector(4.0, -1.0, 0.0)));
    a = param_object(basics_test_curve(1.0));
    b = param_object(second);
    topo.set_parameter(topo_settings());
    topo.add_object(a, false);
    topo.add_object(b, false);
  }
  void TearDown() override {
    a->delete_object(false);
    b->delete_object(false);
  }
  KorDMObject* a = nullptr;
  KorDMObject* b = nullptr;
  KorDMTopo topo{14, nullptr};
};

using KorDMParamTopoConnect = TopoConnectFixture;

// Joins the end of a (parameter 2.0) to the start of b (parameter 0.0), and follows the values
// through writing, reading and conversion into one joint.
TEST_F(KorDMParamTopoConnect, ObjectConnectionRoundTripsIntoTheTopology) {
  KorDMParam::TopoConnect record(a, b, KorDMTopoConnectPar(2.0), KorDMTopoConnectPar(0.0), false, 2,
                                 Kor3dVector(0.1, 0.2, 0.3), 2, 0.25, 2, 1);
  KorArray<int> ints;
  KorArray<double> doubles;
  ParamKeys keys;
  ASSERT_TRUE(record.map_attribute(ints, doubles, keys.keys));
  // Kind 12, version 2 and sub version 0 lead. The last four integers are the position, tangent,
  // curvature and torsion codes 2, 2, 2, 1.
  EXPECT_EQ(ints_of(ints), (std::vector<int>{12, 2, 0, 0, 0, 2, 2, 2, 1}));
  ASSERT_EQ(doubles.size(), 18u);
  // Each side takes seven doubles, so the second side starts at index 7. The vector fills 14 to 16
  // and the tangent value is last, at 17.
  EXPECT_EQ(doubles[0], 2.0);
  EXPECT_EQ(doubles[14], 0.1);
  EXPECT_EQ(doubles[17], 0.25);
  auto read = read_as<KorDMParam::TopoConnect>(KorDMParam::TopoConnect::map_attribute(ints, doubles, {}));
  ASSERT_NE(read, nullptr);
  EXPECT_FALSE(read->convert_attribute(a, b, &topo));
  EXPECT_EQ(read->pos_info, 2);
  EXPECT_EQ(read->tan_info, 2);
  EXPECT_EQ(read->cur_info, 2);
  EXPECT_EQ(read->tor_info, 1);
  EXPECT_EQ(read->tan_value, 0.25);
  EXPECT_EQ(read->connect_par_1.end_param(), 2.0);
  const KorArray<BasicsTopoJoint> joints = basics_topo_joints(topo);
  ASSERT_EQ(joints.size(), 1u);
  const BasicsTopoJoint& c = joints[0];
  EXPECT_EQ(c.object1, a);
  EXPECT_EQ(c.end1, 3);
  EXPECT_EQ(c.object2, b);
  EXPECT_EQ(c.end2, 2);
  EXPECT_EQ(c.cont.cur_info, 2);
}

TEST_F(KorDMParamTopoConnect, CoordinateSystemConnectionUsesATemporaryObject) {
  // Counted before the frame exists. The frame raises the count by one and its deletion takes that
  // back, so the final count of one more is the topology's own copy; a temporary object left
  // behind would make it two.
  const int registered = KorDMObject::n_registered();
  KorDMObject* frame = param_object(new KorDMCoordSys(
      Kor3dCoordSys(Kor3dPoint(1, 2, 3), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 0, 1))));
  KorDMParam::TopoConnect record(a, frame, KorDMTopoConnectPar(0.0), KorDMTopoConnectPar(), false, 5, Kor3dVector(), 6,
                                 0.0, 4, 4);
  KorArray<int> ints;
  KorArray<double> doubles;
  ParamKeys keys;
  ASSERT_TRUE(record.map_attribute(ints, doubles, keys.keys));
  // With a frame as the second side the record has one integer fewer than with an object. Its
  // doubles are 7 for the first side, 12 for the origin and three axes, 3 for the vector and 1 for
  // the tangent value, 23 in all.
  EXPECT_EQ(ints.size(), 8u);
  EXPECT_EQ(doubles.size(), 23u);
  EXPECT_EQ(doubles_of(doubles)[7], 1.0);
  EXPECT_EQ(doubles_of(doubles)[11], 1.0);  // first axis y
  // The frame is gone before the record is read, so the conversion can only rebuild it from the
  // stored numbers.
  frame->delete_object(false);
  auto read = read_as<KorDMParam::TopoConnect>(KorDMParam::TopoConnect::map_attribute(ints, doubles, {}));
  EXPECT_FALSE(read->convert_attribute(a, nullptr, &topo));
  EXPECT_EQ(read->other_object, nullptr);
  // The topology keeps its own copy of the frame as an object of its own.
  EXPECT_EQ(KorDMObject::n_registered(), registered + 1);
  EXPECT_EQ(topo.n_coord_systems(), 1);
  const KorArray<BasicsTopoJoint> joints = basics_topo_joints(topo);
  ASSERT_EQ(joints.size(), 1u);
  const BasicsTopoJoint& c = joints[0];
  ASSERT_NE(c.object2, nullptr);
  ASSERT_TRUE(c.object2->is_coord_sys());
  EXPECT_EQ(c.end1, 2);
  Kor3dCoordSys frame_copy;
  ASSERT_TRUE(c.object2->get_coord_sys(frame_copy));
  EXPECT_LT(frame_copy.origin().distance(Kor3dPoint(1, 2, 3)), 1e-15);
  EXPECT_LT((frame_copy.x_axis() - Kor3dVector(0, 1, 0)).length(), 1e-15);
  EXPECT_EQ(c.cont.pos_info, 5);
  EXPECT_EQ(c.cont.tan_info, 6);
}

TEST_F(KorDMParamTopoConnect, VersionOneCurvatureCodesAndRefusals) {
  // Version 1: no torsion integer, curvature coded 0 for level 1 and 1 for level 2.
  KorDMParam::TopoConnect v1;
  // Eight integers, the last being the curvature code. The stored 0 gives cur_info 1, and tor_info
  // comes out as 1 with nothing stored for it.
  v1.stored_ints = KorArray<int>{12, 1, 0, 0, 0, 2, 2, 0};
  v1.stored_doubles = KorArray<double>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(v1.convert_attribute(a, b, &topo));
  EXPECT_EQ(v1.cur_info, 1);
  EXPECT_EQ(v1.tor_info, 1);
  ASSERT_EQ(basics_topo_joints(topo).size(), 1u);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A null other object selects the frame layout. Apart from the missing object, the position
  // tells how far the conversion came: no known version, bad contents of version 1 or of version
  // 2, or a complete record whose connection the topology turned down. In the degenerate frame row
  // the lengths are right, but the axes are all zero.
  struct Row {
    const char* name;
    KorDMObject* object;
    KorDMObject* other;
    KorArray<int> ints;
    size_t n_doubles;
    bool nan;
    int line;
  } const rows[] = {
      {"no object", nullptr, nullptr, {12, 2, 0, 0, 0, 2, 2, 2, 1}, 18, false, 1656},
      {"version 3", a, b, {12, 3, 0, 0, 0, 2, 2, 2, 1}, 18, false, 1904},
      {"short v2", a, b, {12, 2, 0, 0, 0, 2, 2, 2}, 18, false, 1901},
      {"short v1", a, b, {12, 1, 0, 0, 0, 2, 2}, 18, false, 1779},
      {"nan", a, b, {12, 2, 0, 0, 0, 2, 2, 2, 1}, 18, true, 1901},
      {"negative sub", a, b, {12, 2, -1, 0, 0, 2, 2, 2, 1}, 18, false, 1901},
      {"degenerate frame", a, nullptr, {12, 2, 0, 0, 2, 2, 2, 1}, 23, false, 1901},
      {"short frame record", a, nullptr, {12, 2, 0, 0, 2, 2, 2, 1}, 22, false, 1901},
      {"short v1 frame record", a, nullptr, {12, 1, 0, 0, 2, 2}, 23, false, 1779},
      {"negative sub v1", a, b, {12, 1, -1, 0, 0, 2, 2, 0}, 18, false, 1779},
      {"no ints", a, b, {}, 18, false, 1904},
      {"version 0", a, b, {12, 0, 0, 0, 0, 2, 2, 2, 1}, 18, false, 1904},
      {"17 doubles", a, b, {12, 2, 0, 0, 0, 2, 2, 2, 1}, 17, false, 1901},
      {"refused", a, a, {12, 2, 0, 0, 0, 2, 2, 2, 1}, 18, false, 1890},
  };
  const KorDMParam::TopoConnect defaults;
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    // Taken anew for each row, because the version 1 record above has already left one joint in
    // the topology.
    const std::size_t n_connections = basics_topo_joints(topo).size();
    KorDMParam::TopoConnect record;
    record.stored_ints = r.ints;
    record.stored_doubles.set_size(r.n_doubles, 0.0);
    // End parameter of the first side (the refused row joins a curve's start to itself).
    if (r.line != 1890) record.stored_doubles[0] = 2.0;
    // The tangent value is the last double in both layouts, index 17 of 18 or 22 of 23. It is not
    // zero, so a refused record that had been read in part would differ from the defaults below.
    record.stored_doubles[r.n_doubles - 1] = 0.5;  // tangent value
    if (r.nan) record.stored_doubles[3] = nan;
    EXPECT_FALSE(record.convert_attribute(r.object, r.other, &topo)) << r.name;
    // A curve end joined to itself is also reported by the topology.
    const Lines expected =
        r.line == 1890 ? Lines{{"kordmtopocrv", 530}, {"kordmparam", 1890}} : Lines{{"kordmparam", r.line}};
    EXPECT_EQ(recorder.stems_and_lines(), expected) << r.name;
    EXPECT_EQ(basics_topo_joints(topo).size(), n_connections) << r.name;
    if (r.line == 1890) continue;  // read completely, only the connection was refused
    // Nothing of a refused record was read.
    EXPECT_EQ(record.connect_par_1.end_param(), defaults.connect_par_1.end_param()) << r.name;
    EXPECT_EQ(record.tan_value, defaults.tan_value) << r.name;
    EXPECT_EQ(record.pos_info, defaults.pos_info) << r.name;
    EXPECT_EQ(record.tan_info, defaults.tan_info) << r.name;
    EXPECT_EQ(record.cur_info, defaults.cur_info) << r.name;
    EXPECT_EQ(record.tor_info, defaults.tor_info) << r.name;
  }
}

// Without the second side there is no layout to choose, and the writer stops before it touches its
// output. The stale 7 in each array shows this; the topology settings writer, in contrast, empties
// its arrays first.
TEST_F(KorDMParamTopoConnect, WriterWithoutTheOtherObjectReportsAndWritesNothing) {
  KorAssertionRecorder recorder;
  const KorDMParam::TopoConnect record;
  KorArray<int> ints{7};
  KorArray<double> doubles{7.0};
  ParamKeys keys;
  EXPECT_FALSE(record.map_attribute(ints, doubles, keys.keys));
  EXPECT_EQ(ints_of(ints), (std::vector<int>{7}));
  EXPECT_EQ(doubles.size(), 1u);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmparam", 1573}}));
}
