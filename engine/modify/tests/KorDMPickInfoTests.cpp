// Key-point picks: the weighted position on curves and meshes, the reduction
// to a key-point pair, deep copies and what the constructor accepts.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "KorCgSplineCurve.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMPickInfo.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

// Test objects are destroyed through delete_object(false) rather than a plain delete, so the smart
// pointer needs this deleter.
struct PickObjectDeleter {
  void operator()(KorDMObject* object) const { object->delete_object(false); }
};
using PickObjectPtr = std::unique_ptr<KorDMObject, PickObjectDeleter>;

PickObjectPtr pick_test_curve() {
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(i, 0.3 * i * i, 1.0 - 0.2 * i));
  KorCgEntity* entity = new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 5, 1), pts);
  return PickObjectPtr(new KorDMObject(entity, nullptr));
}

// Key points 0..n-1 of a curve with the given values.
KorDMPickKP curve_pick(KorDMObject* object, const std::vector<double>& values) {
  // The raw key points are handed to the pick, which owns them from then on; nothing here deletes
  // them. Each value sits at the same position as its key point, so values[i] weights control
  // point i.
  KorArray<KorDMKP*> kps;
  KorArray<double> vals;
  for (std::size_t i = 0; i < values.size(); ++i) {
    kps.append(new KorDMCurveKP(static_cast<int>(i)));
    vals.append(values[i]);
  }
  return KorDMPickKP(object, kps, vals);
}

}  // namespace

TEST(KorDMPickKP, ThePositionIsTheValueWeightedSumOfTheKeyPoints) {
  PickObjectPtr curve = pick_test_curve();
  // The static cast holds because pick_test_curve always wraps a KorCgSplineCurve.
  const auto* spline = static_cast<const KorCgSplineCurve*>(curve->get_working_entity());
  const Kor3dPoint a = spline->control_point(1), b = spline->control_point(2);
  // Key point 0 has value 0 and must add nothing. Control points 1 and 2 are (1, 0.3, 0.8) and (2,
  // 1.2, 0.6), so the expected position is their midpoint (1.5, 0.75, 0.7).
  KorDMPickKP half = curve_pick(curve.get(), {0.0, 0.5, 0.5});
  EXPECT_LT(half.geometry(false).distance(Kor3dPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.z() + b.z()) / 2)),
            1e-15);
  EXPECT_LT(half.geometry(true).distance(half.geometry(false)), 1e-15);

  // Three vertices of a mesh face with barycentric values land inside the face.
  KorScMesh1* mesh = new KorScMesh1();
  KorScVertex* v[3] = {mesh->create_vertex(Kor3dPoint(0, 0, 0)), mesh->create_vertex(Kor3dPoint(4, 0, 0)),
                       mesh->create_vertex(Kor3dPoint(0, 2, 2))};
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
  KorCgEntity* entity = mesh;
  PickObjectPtr scan(new KorDMObject(entity, nullptr));
  // Two key points name their vertex by pointer and the third by its number; v[2] was the third
  // vertex created, so number 2 must lead to it. The sum is 0.2 * (0, 0, 0) + 0.3 * (4, 0, 0) +
  // 0.5 * (0, 2, 2) = (1.2, 1, 1).
  KorDMPickKP on_mesh(scan.get(), KorArray<KorDMKP*>{new KorDMMeshKP(v[0]), new KorDMMeshKP(v[1]), new KorDMMeshKP(2)},
                      KorArray<double>{0.2, 0.3, 0.5});
  EXPECT_LT(on_mesh.geometry(false).distance(Kor3dPoint(1.2, 1.0, 1.0)), 1e-15);
  ASSERT_EQ(on_mesh.get_vertices().size(), 3u);
  EXPECT_EQ(on_mesh.get_values()[2], 0.5);

  // Without key points or object: the origin.
  EXPECT_EQ(KorDMPickKP(curve.get(), {}, {}).geometry(false).distance(Kor3dPoint()), 0.0);
  // The full weight on key point 1 does not matter here: without an object there is no control
  // point to look up.
  EXPECT_EQ(KorDMPickKP(nullptr, KorArray<KorDMKP*>{new KorDMCurveKP(1)}, KorArray<double>{1.0})
                .geometry(false)
                .distance(Kor3dPoint()),
            0.0);
}

TEST(KorDMPickKP, ABelowFourRequestKeepsTheHeaviestKeyPointAndTheNextHeaviestAfterIt) {
  PickObjectPtr curve = pick_test_curve();
  struct Row {
    std::vector<double> values;
    int request;
    int answer;
    int first, second;  // indices kept, -1 when nothing changes
  };
  // The answer is the request clamped to the range from 0 to the number of key points: 3 on two
  // key points answers 2, and -2 answers 0. A request of 0 still reduces the pick. On equal values
  // the lower index wins, so {0.4, 0.1, 0.1, 0.4} keeps 0 and then 3. The second key point may
  // have the lower index, as in {0.3, 0.7}, which keeps 1 and then 0.
  const Row rows[] = {
      {{0.2, 0.5, 0.3}, 1, 1, 1, 2},
      {{0.2, 0.5, 0.3}, 0, 0, 1, 2},
      {{0.5, 0.2, 0.5, 0.2}, 3, 3, 0, 2},
      {{0.1, 0.4, 0.4, 0.1}, 2, 2, 1, 2},
      {{0.4, 0.1, 0.1, 0.4}, 1, 1, 0, 3},
      {{0.3, 0.7}, 3, 2, 1, 0},
      {{0.6}, 3, 1, -1, -1},
      {{}, 2, 0, -1, -1},
      {{0.6}, -2, 0, -1, -1},
  };
  for (const Row& row : rows) {
    KorDMPickKP pick = curve_pick(curve.get(), row.values);
    EXPECT_EQ(pick.set_mode(row.request), row.answer) << row.values.size() << " " << row.request;
    // With fewer than two key points no pair can be formed, so the pick keeps its size and there
    // is no second entry to index below.
    if (row.first < 0) {
      EXPECT_EQ(pick.get_vertices().size(), row.values.size());
      continue;
    }
    ASSERT_EQ(pick.get_vertices().size(), 2u);
    EXPECT_EQ(pick.get_vertices()[0]->get_index(), row.first);
    EXPECT_EQ(pick.get_vertices()[1]->get_index(), row.second);
    // The values are replaced, not rescaled: the heaviest key point gets all the weight, so the
    // reduced pick sits exactly on it while the second one is kept at weight 0.
    EXPECT_EQ(pick.get_values()[0], 1.0);
    EXPECT_EQ(pick.get_values()[1], 0.0);
  }
}

TEST(KorDMPickKP, AFourOrMoreRequestCountsTheKeyPointsOfNonZeroValueAndChangesNothing) {
  PickObjectPtr curve = pick_test_curve();
  // The answer stops at 3: the last row has four non-zero values and still answers 3.
  const std::vector<std::pair<std::vector<double>, int>> rows = {
      {{0.0, 0.0}, 0}, {{0.0, 1.0}, 1}, {{0.5, 0.0, 0.5}, 2}, {{0.2, 0.3, 0.5}, 3}, {{0.1, 0.2, 0.3, 0.4}, 3}};
  for (const auto& [values, kind] : rows) {
    KorDMPickKP pick = curve_pick(curve.get(), values);
    EXPECT_EQ(pick.set_mode(4), kind);
    // Key points of value 0 are left out of the count but stay in the pick.
    EXPECT_EQ(pick.get_vertices().size(), values.size());
  }
}

TEST(KorDMPickKP, ACloneOwnsCopiesAndTheConstructorMendsItsValues) {
  PickObjectPtr curve = pick_test_curve();
  // Held by pointer so that the original can be destroyed before the copy is read. The indices run
  // 3, 1 to show that the order of the key points survives the copy.
  auto pick = std::make_unique<KorDMPickKP>(curve.get(), KorArray<KorDMKP*>{new KorDMCurveKP(3), new KorDMCurveKP(1)},
                                            KorArray<double>{0.25, 0.75});
  pick->set_original_point(Kor3dPoint(1, 2, 3));
  pick->set_vector(Kor3dVector(0, 0, 2));
  std::unique_ptr<KorDMPickInfo> copy(pick->clone());
  // Taken before set_mode, which moves the original onto key point 1, the one with value 0.75.
  const Kor3dPoint before = pick->geometry(false);
  ASSERT_EQ(pick->set_mode(1), 1);  // changes the original only
  // From here on the copy must live on its own key points; sharing them with the original would
  // leave it with dangling pointers.
  pick.reset();
  auto* kp_copy = static_cast<KorDMPickKP*>(copy.get());
  ASSERT_EQ(kp_copy->get_vertices().size(), 2u);
  EXPECT_EQ(kp_copy->get_vertices()[0]->get_index(), 3);
  EXPECT_EQ(copy->geometry(false).distance(before), 0.0);
  // The key points are copied, but the object is shared: both picks refer to the same curve.
  EXPECT_EQ(copy->get_object(), curve.get());
  EXPECT_EQ(copy->get_original_point().distance(Kor3dPoint(1, 2, 3)), 0.0);
  EXPECT_EQ((copy->get_vector() - Kor3dVector(0, 0, 2)).length(), 0.0);
  Kor3dDirection normal;
  Kor3dVector tangent;
  EXPECT_FALSE(copy->get_normal(normal));
  EXPECT_FALSE(copy->get_tangent(tangent));
  // A key-point pick has no single parameter to hand out. The result goes into a unique_ptr
  // because the caller owns what parameter() returns.
  EXPECT_EQ(std::unique_ptr<KorDMPar>(copy->parameter()), nullptr);

  // Null key points leave with their values; missing and non-finite values count 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Four key points meet three values. Key point 0 keeps 0.5, the null entry takes its 9.0 away
  // with it, key point 2 has NaN and counts 0, and key point 3 has no value and counts 0. Values
  // must be paired before the null is dropped, or 9.0 would slip to key point 2.
  KorDMPickKP mended(curve.get(),
                     KorArray<KorDMKP*>{new KorDMCurveKP(0), nullptr, new KorDMCurveKP(2), new KorDMCurveKP(3)},
                     KorArray<double>{0.5, 9.0, nan});
  ASSERT_EQ(mended.get_vertices().size(), 3u);
  ASSERT_EQ(mended.get_values().size(), 3u);
  EXPECT_EQ(mended.get_values()[0], 0.5);
  EXPECT_EQ(mended.get_values()[1], 0.0);
  EXPECT_EQ(mended.get_values()[2], 0.0);
  EXPECT_EQ(mended.get_vertices()[1]->get_index(), 2);
}
