// Selection and feature-line records: stored layouts, conversions onto
// objects and refused arrays.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Return value for one written record. The key list stays empty in these tests, because no record
// has an item key attached.
struct SelectionArrays {
  KorArray<int> ints;
  KorArray<double> doubles;
  KorArray<KorDbItemKey*> keys;
};

// A failed write is recorded without stopping the test, since a function that returns a value
// cannot use ASSERT_TRUE.
template <class Record>
SelectionArrays write_selection(const Record& record) {
  SelectionArrays a;
  EXPECT_TRUE(record.map_attribute(a.ints, a.doubles, a.keys));
  return a;
}

// The doubles default to none for the records that store integers alone, the key point and region
// selections. A refused read comes back as a null pointer.
template <class Record>
std::unique_ptr<Record> read_selection(const KorArray<int>& ints, const KorArray<double>& doubles = {}) {
  return std::unique_ptr<Record>(
      static_cast<Record*>(Record::map_attribute(ints, doubles, KorArray<const KorDbItemKey*>())));
}

// Objects deleted through the engine (no cache, no set: at once).
struct SelectionObject {
  // Ended by the destructor, so a SelectionObject must not be copied: both copies would delete the
  // same object.
  KorDMObject* object;
  explicit SelectionObject(KorCgEntity* entity) : object(new KorDMObject(entity, nullptr)) {}
  ~SelectionObject() { object->delete_object(false); }
};

// Makes a curve with n control points on the x axis. The tests rely on that count: with n = 10,
// index 9 is the last one accepted and 10 is refused. A value of n below 2 would become a huge
// unsigned number in the cast.
KorCgEntity* selection_curve(int n) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) pts.append(Kor3dPoint(static_cast<double>(i), 0, 0));
  return new KorCgSplineCurve(basis, pts);
}

// The u index runs fastest, so point (i, j) lies at place i + 4 * j. Valid key point indices are 0
// to 3 in u and 0 to 4 in v.
KorCgEntity* selection_surface() {  // 4 x 5 control points
  const KorSbQrtBSpline bu(3, {0.0, 1.0}, {4, 4});
  const KorSbQrtBSpline bv(4, {0.0, 1.0}, {5, 5});
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(i, j, 0));
  return new KorCgSplineSurface(bu, bv, pts, nullptr, true);
}

// The y values alternate between 0 and 1, so neither triangle is flat, and the two share vertex 2.
// Valid vertex positions are 0 to 4.
KorCgEntity* selection_mesh() {  // five vertices, two triangles
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  for (int i = 0; i < 5; ++i) v.append(mesh->create_vertex(Kor3dPoint(i, i % 2, 0)));
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
  mesh->create_face(KorArray<KorScVertex*>{v[2], v[3], v[4]});
  return mesh;
}

// Counts every vertex, selected or not, so the results are positions in iteration order and always
// rising. The object must hold a mesh, because the cast is not checked.
std::vector<int> selected_positions(const KorDMObject* object) {
  const auto* mesh = dynamic_cast<const KorScMesh*>(object->get_working_entity());
  std::vector<int> out;
  int n = 0;
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next(), ++n)
    if (it.current_item()->is_selected()) out.push_back(n);
  return out;
}

}  // namespace

TEST(KorDMParamSelectionInfo, LayoutValueRulesAndRefusals) {
  KorAssertionRecorder recorder;
  const KorDMParam::SelectionInfo record(4, 3, Kor3dPlane(Kor3dPoint(1, 2, 3), Kor3dDirection(0, 2, 0)), 2);
  const SelectionArrays a = write_selection(record);
  EXPECT_EQ(a.ints, (KorArray<int>{7, 1, 0, 4, 3, 2}));
  // Origin first, then the normal, which was given as (0, 2, 0) and is stored with length one.
  EXPECT_EQ(a.doubles, (KorArray<double>{1, 2, 3, 0, 1, 0}));
  auto read = read_selection<KorDMParam::SelectionInfo>(a.ints, a.doubles);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->property_type, 3);
  EXPECT_EQ(read->model_mode, 2);
  EXPECT_EQ(read->plane.origin(), Kor3dPoint(1, 2, 3));
  EXPECT_EQ(read->plane.normal(), Kor3dDirection(0, 1, 0));
  // A property type of 9 and a model mode of 3 do not refuse the record; both are read as 0. The
  // -1 before them is also what a default record stores.
  auto odd = read_selection<KorDMParam::SelectionInfo>(KorArray<int>{7, 1, 0, -1, 9, 3}, a.doubles);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->property_type, 0);
  EXPECT_EQ(odd->model_mode, 0);
  EXPECT_EQ(write_selection(KorDMParam::SelectionInfo()).ints, (KorArray<int>{7, 1, 0, -1, 0, 0}));
  EXPECT_FALSE(read_selection<KorDMParam::SelectionInfo>(KorArray<int>{7, 1, 0, 4, 3}, a.doubles));
  EXPECT_FALSE(read_selection<KorDMParam::SelectionInfo>(a.ints, KorArray<double>{1, 2, 3, 0, 0, 0}));
  // Five integers instead of six and a zero normal share this report; the foreign version below
  // has its own.
  EXPECT_EQ(recorder.count_of("kordmparam", 905), 2u);
  EXPECT_FALSE(read_selection<KorDMParam::SelectionInfo>(KorArray<int>{7, 3, 0, 4, 3, 2}, a.doubles));
  EXPECT_TRUE(recorder.contains("kordmparam", 908));
}

// A stored plane with an origin and a normal at the extremes of a double's
// range reads, writes and reads again unchanged (the normal as a unit vector
// along it).
TEST(KorDMParamSelectionInfo, ExtremePlanesSurviveEveryLoad) {
  KorAssertionRecorder recorder;
  const SelectionArrays a = write_selection(KorDMParam::SelectionInfo(1, 2, Kor3dPlane(), 1));
  for (const Kor3dVector& v : basics_extreme_directions()) {
    const KorArray<double> stored{1e300, -1e-310, 5e-324, v.x(), v.y(), v.z()};
    const auto written = basics_record_reread<KorDMParam::SelectionInfo>(a.ints, stored);
    ASSERT_EQ(written.second.size(), 6u) << v.x() << " " << v.y() << " " << v.z();
    // The origin must come back exactly, even the tiny values that squaring would turn into zero;
    // only the normal is compared as a unit vector.
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(written.second[k], stored[k]) << k;
    EXPECT_TRUE(basics_unit_along(written.second, 3, v)) << v.x() << " " << v.y() << " " << v.z();
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMParamKPSelectionInfo, StoresIndicesAndConvertsByObjectKind) {
  KorAssertionRecorder recorder;
  SelectionObject curve(selection_curve(10));
  SelectionObject surface(selection_surface());
  SelectionObject mesh(selection_mesh());
  {
    KorDMCurveKP k1(2), k2(5), k3(9);
    KorArray<KorDMKP*> kps{&k1, &k2, &k3};
    const KorDMParam::KPSelectionInfo record(curve.object, kps);
    const SelectionArrays a = write_selection(record);
    // After the head come the number of key points and then their indices, one each on a curve.
    // The kind of key point is not stored.
    EXPECT_EQ(a.ints, (KorArray<int>{8, 1, 0, 3, 2, 5, 9}));
    EXPECT_TRUE(a.doubles.empty());
    auto read = read_selection<KorDMParam::KPSelectionInfo>(a.ints);
    ASSERT_TRUE(read);
    // Reading only keeps the integers. The key points are built here, as the object decides how
    // many indices belong to each: one on a curve or mesh, two on a surface.
    ASSERT_TRUE(read->convert_attribute(curve.object));
    ASSERT_EQ(read->key_points.size(), 3u);
    EXPECT_TRUE(read->key_points[2]->is_equal(KorDMCurveKP(9)));
  }
  {
    KorDMSurfaceKP k1(1, 4), k2(3, 0);
    const KorDMParam::KPSelectionInfo record(surface.object, KorArray<KorDMKP*>{&k1, &k2});
    const SelectionArrays a = write_selection(record);
    EXPECT_EQ(a.ints, (KorArray<int>{8, 1, 0, 2, 1, 4, 3, 0}));
    auto read = read_selection<KorDMParam::KPSelectionInfo>(a.ints);
    ASSERT_TRUE(read->convert_attribute(surface.object));
    EXPECT_TRUE(read->key_points[0]->is_equal(KorDMSurfaceKP(1, 4)));
    EXPECT_TRUE(read->key_points[1]->is_equal(KorDMSurfaceKP(3, 0)));
    // The same integers converted onto a curve: two points now take one index each from 1, 4, 3,
    // 0, giving 1 and 4. The new points replace the surface ones, so the size stays 2.
    ASSERT_TRUE(read->convert_attribute(curve.object));
    ASSERT_EQ(read->key_points.size(), 2u);
    EXPECT_TRUE(read->key_points[1]->is_equal(KorDMCurveKP(4)));
    std::unique_ptr<KorDMParam::KPSelectionInfo> clone(static_cast<KorDMParam::KPSelectionInfo*>(read->clone()));
    // A clone has key points of its own but refers to the same object.
    EXPECT_NE(clone->key_points[0], read->key_points[0]);
    EXPECT_EQ(clone->object, curve.object);
  }
  {
    KorDMMeshKP k1(4), k2(1);
    const KorDMParam::KPSelectionInfo record(mesh.object, KorArray<KorDMKP*>{&k1, &k2});
    const SelectionArrays a = write_selection(record);
    EXPECT_EQ(a.ints, (KorArray<int>{8, 1, 0, 2, 4, 1}));
    auto read = read_selection<KorDMParam::KPSelectionInfo>(a.ints);
    ASSERT_TRUE(read->convert_attribute(mesh.object));
    EXPECT_TRUE(read->key_points[0]->is_equal(KorDMMeshKP(4)));
  }
  // A key point of no known kind stores nothing.
  const KorDMParam::KPSelectionInfo odd(curve.object, KorArray<KorDMKP*>{nullptr});
  // The count of 1 is written although no index follows it, and the unknown kind is reported.
  EXPECT_EQ(write_selection(odd).ints, (KorArray<int>{8, 1, 0, 1}));
  EXPECT_TRUE(recorder.contains("kordmparam", 1000));
  EXPECT_FALSE(read_selection<KorDMParam::KPSelectionInfo>(KorArray<int>{7, 1, 0}));
}

TEST(KorDMParamKPSelectionInfo, ConversionRefusesBrokenArrays) {
  SelectionObject curve(selection_curve(10));
  SelectionObject surface(selection_surface());
  // One stored array, the kind of object it is converted onto and the report expected from the
  // conversion.
  struct Row {
    const char* name;
    KorArray<int> ints;
    bool on_surface;
    int line;
  };
  // Three surface points need 4 + 6 = 10 integers, one more than given. The other rows go just
  // past a bound: index 10 of ten curve points, v index 5 of five, or a head with no count.
  const std::vector<Row> rows{
      {"ThreeSurfacePointsInNineIntegers", {8, 1, 0, 3, 1, 1, 2, 2, 3}, true, 1085},
      {"NegativeCount", {8, 1, 0, -3}, false, 1085},
      {"NegativeSubVersion", {8, 1, -1, 0}, false, 1085},
      {"IndexBeyondTheCurve", {8, 1, 0, 1, 10}, false, 1085},
      {"NegativeIndex", {8, 1, 0, 1, -1}, false, 1085},
      {"SecondIndexBeyondTheSurface", {8, 1, 0, 1, 0, 5}, true, 1085},
      {"VersionTwo", {8, 2, 0, 0}, false, 1088},
      {"HeadOnly", {8, 1, 0}, false, 1085},
  };
  for (const Row& row : rows) {
    // Made anew for each row, so a report can only come from that row.
    KorAssertionRecorder recorder;
    auto read = read_selection<KorDMParam::KPSelectionInfo>(row.ints);
    // Reading accepts these arrays because their meaning depends on the object; the conversion has
    // to refuse them.
    ASSERT_TRUE(read) << row.name;
    EXPECT_FALSE(read->convert_attribute(row.on_surface ? surface.object : curve.object)) << row.name;
    // A refused conversion must leave no partly built list of key points.
    EXPECT_TRUE(read->key_points.empty()) << row.name;
    EXPECT_TRUE(recorder.contains("kordmparam", row.line)) << row.name;
  }
  KorAssertionRecorder recorder;
  // A count of zero is valid, so the missing object is the only reason left to refuse.
  auto read = read_selection<KorDMParam::KPSelectionInfo>(KorArray<int>{8, 1, 0, 0});
  EXPECT_FALSE(read->convert_attribute(nullptr));
  EXPECT_TRUE(recorder.contains("kordmparam", 1035));
}

TEST(KorDMParamRegionSelection, StoresSelectedVertexPositionsAndSelectsThemAgain) {
  KorAssertionRecorder recorder;
  SelectionObject mesh(selection_mesh());
  SelectionObject target(selection_mesh());
  SelectionObject curve(selection_curve(6));
  auto* m = dynamic_cast<KorScMesh*>(mesh.object->get_working_entity());
  KorArray<KorScVertex*> vertices;
  for (KorScMeshVertexIterator it(m); !it.done(); it.next()) vertices.append(it.current_item());
  // Vertex 3 is selected before vertex 1, yet the record holds 1, 3: positions are stored in mesh
  // order, not in the order of selection.
  m->select(vertices[3]);
  m->select(vertices[1]);
  const SelectionArrays a = write_selection(KorDMParam::RegionSelection(mesh.object));
  EXPECT_EQ(a.ints, (KorArray<int>{9, 1, 0, 2, 1, 3}));
  auto read = read_selection<KorDMParam::RegionSelection>(a.ints);
  // As the result does not tell success from failure, the test looks at the target's selection and
  // at the reports instead.
  EXPECT_FALSE(read->convert_attribute(target.object));  // false also when done
  EXPECT_EQ(selected_positions(target.object), (std::vector<int>{1, 3}));
  EXPECT_TRUE(recorder.empty());

  const SelectionArrays other = write_selection(KorDMParam::RegionSelection(curve.object));
  // An object that is not a mesh writes the head without a count. Converting that reports 1236,
  // while the explicit count of zero further down is complete and stays silent.
  EXPECT_EQ(other.ints, (KorArray<int>{9, 1, 0}));
  EXPECT_FALSE(read_selection<KorDMParam::RegionSelection>(other.ints)->convert_attribute(target.object));
  EXPECT_TRUE(recorder.contains("kordmparam", 1236));
  recorder.clear();
  EXPECT_FALSE(
      read_selection<KorDMParam::RegionSelection>(KorArray<int>{9, 1, 0, 0})->convert_attribute(target.object));
  EXPECT_TRUE(recorder.empty());
  // A mesh with nothing selected yet, so a selection made by a refused conversion would show.
  SelectionObject fresh(selection_mesh());
  EXPECT_FALSE(
      read_selection<KorDMParam::RegionSelection>(KorArray<int>{9, 1, 0, 2, 0, 5})->convert_attribute(fresh.object));
  EXPECT_TRUE(recorder.contains("kordmparam", 1236));
  // Position 0 is valid but 5 is not, and still vertex 0 is not selected: a broken list must
  // change nothing on the mesh.
  EXPECT_TRUE(selected_positions(fresh.object).empty());
  EXPECT_FALSE(
      read_selection<KorDMParam::RegionSelection>(KorArray<int>{9, 1, 0, 1, 0})->convert_attribute(curve.object));
  EXPECT_TRUE(recorder.contains("kordmparam", 1199));
  EXPECT_FALSE(
      read_selection<KorDMParam::RegionSelection>(KorArray<int>{9, 2, 0, 1, 0})->convert_attribute(fresh.object));
  EXPECT_TRUE(recorder.contains("kordmparam", 1239));
}

TEST(KorDMParamFeatureLine, ReadsTwicePairCountPointsAndRefusesCountsTheDoublesCannotHold) {
  KorAssertionRecorder recorder;
  KorArray<Kor3dPoint> points{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(0, 0, 1),
                              Kor3dPoint(9, 9, 9)};
  const KorDMParam::FeatureLine record(2, points);
  // A pair count of 2 keeps 2 * 2 = 4 points, so the fifth, (9, 9, 9), is dropped.
  EXPECT_EQ(record.points.size(), 4u);
  const SelectionArrays a = write_selection(record);
  EXPECT_EQ(a.ints, (KorArray<int>{10, 1, 0, 2}));
  // Three coordinates for each of four points, which is 6 doubles for each pair; the refusals
  // below test this relation.
  ASSERT_EQ(a.doubles.size(), 12u);
  auto read = read_selection<KorDMParam::FeatureLine>(a.ints, a.doubles);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->pair_count, 2);
  EXPECT_EQ(read->points[3], Kor3dPoint(0, 0, 1));
  KorArray<double> short_doubles = a.doubles;
  short_doubles.set_size(11);
  EXPECT_FALSE(read_selection<KorDMParam::FeatureLine>(a.ints, short_doubles));
  EXPECT_FALSE(read_selection<KorDMParam::FeatureLine>(KorArray<int>{10, 1, 0, -1}, a.doubles));
  // 6 * 715827883 wraps to 2 in 32 bits.
  EXPECT_FALSE(read_selection<KorDMParam::FeatureLine>(KorArray<int>{10, 1, 0, 715827883}, a.doubles));
  // Six times the largest int wraps to -6 in 32 bits, which would also pass a plain comparison
  // with the 12 doubles.
  EXPECT_FALSE(
      read_selection<KorDMParam::FeatureLine>(KorArray<int>{10, 1, 0, std::numeric_limits<int>::max()}, a.doubles));
  EXPECT_EQ(recorder.count_of("kordmparam", 1340), 4u);
  // With no pairs no doubles are needed, so version 0 is the only thing wrong and gives its own
  // report.
  EXPECT_FALSE(read_selection<KorDMParam::FeatureLine>(KorArray<int>{10, 0, 0, 0}, a.doubles));
  EXPECT_TRUE(recorder.contains("kordmparam", 1343));
}
