// Rigid motion: the best-fit motion recovered from point pairs, its edge
// cases, and the motion applied to every entity kind from the snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMRigidMotion.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// A rotation about a skew axis and a translation.
KorDMRigidMotion::Info rigid_test_motion() {
  KorDMRigidMotion::Info info;
  // Dividing by 3 gives a unit axis, since 1 + 4 + 4 = 9; the formula below yields a rotation only
  // for unit length.
  const Kor3dVector axis = Kor3dVector(1, 2, 2) * (1.0 / 3.0);
  const double a = 0.7, c = std::cos(a), s = std::sin(a);
  const double x = axis.x(), y = axis.y(), z = axis.z();
  // Rodrigues' formula written row by row: the cosine part is symmetric, and the signs of the sine
  // terms set the direction of turn. Flipping them all would give the inverse rotation.
  const double m[9] = {c + x * x * (1 - c),     x * y * (1 - c) - z * s, x * z * (1 - c) + y * s,
                       y * x * (1 - c) + z * s, c + y * y * (1 - c),     y * z * (1 - c) - x * s,
                       z * x * (1 - c) - y * s, z * y * (1 - c) + x * s, c + z * z * (1 - c)};
  for (int i = 0; i < 9; ++i) info.matrix[i] = m[i];
  info.translation[0] = 1.5;
  info.translation[1] = -2.0;
  info.translation[2] = 0.25;
  return info;
}

// The points that define an entity, read through its own interface.
KorArray<Kor3dPoint> rigid_test_points(const KorCgEntity* e) {
  // Stays empty when no cast below matches. Loops over the result would then check nothing, so a
  // new kind of entity needs its own branch here.
  KorArray<Kor3dPoint> out;
  if (const auto* c = dynamic_cast<const KorCgPolygon*>(e)) {
    out = c->points();
  } else if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(e)) {
    c->get_control_points(out);
  } else if (const auto* s = dynamic_cast<const KorCgControlPointSurface*>(e)) {
    s->get_control_points(out);
  } else if (const auto* m = dynamic_cast<const KorScMesh*>(e)) {
    for (KorScMeshVertexIterator it(m); !it.done(); it.next()) out.append(it.current_item()->point());
  } else if (const auto* f = dynamic_cast<const KorDMCoordSys*>(e)) {
    const Kor3dCoordSys& s = f->get_coord_sys();
    // The axes are directions, so their tips are added to the origin: four points then show the
    // rotation as well as the translation.
    out = KorArray<Kor3dPoint>{s.origin(), s.origin() + s.x_axis(), s.origin() + s.y_axis(), s.origin() + s.z_axis()};
  }
  return out;
}

}  // namespace

TEST(KorDMRigidMotion, ComputeInfoRecoversAKnownMotionFromTwentyPairs) {
  const KorDMRigidMotion::Info known = rigid_test_motion();
  // The fixed seed repeats the same pairs on each run, so a failure can be reproduced.
  std::mt19937 random(7u);
  std::uniform_real_distribution<double> unit(-3.0, 3.0);
  KorArray<Kor3dPoint> points, targets;
  KorArray<double> weights;
  for (int k = 0; k < 20; ++k) {
    points.append(Kor3dPoint(unit(random), unit(random), unit(random)));
    targets.append(known.move(points.last()));
    // Weights cycle through 1, 2, 3. The targets are exact images of the points, so unequal
    // weights must not shift the recovered motion.
    weights.append(1.0 + k % 3);
  }
  KorDMRigidMotion::Info found;
  ASSERT_TRUE(KorDMRigidMotion::compute_info(false, points, targets, weights, found));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(found.matrix[i], known.matrix[i], 1e-12) << i;
  for (const Kor3dPoint& p : points) EXPECT_NEAR(found.move(p).distance(known.move(p)), 0.0, 1e-12);
}

TEST(KorDMRigidMotion, ComputeInfoEdgeCases) {
  KorAssertionRecorder recorder;
  const KorArray<Kor3dPoint> points{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(0, 1, 0)};
  const KorArray<Kor3dPoint> targets{Kor3dPoint(1, 1, 1), Kor3dPoint(1, 3, 1), Kor3dPoint(0, 1, 1)};
  auto identity = [](const KorDMRigidMotion::Info& info) {
    // Entries 0, 4 and 8 are the diagonal, the indices divisible by 4. The comparison is exact
    // because the matrix must be set to the identity, not computed close to it.
    for (int i = 0; i < 9; ++i)
      if (info.matrix[i] != (i % 4 == 0 ? 1.0 : 0.0)) return false;
    return true;
  };
  KorDMRigidMotion::Info info;
  // No rotation: the weighted centroid of the points onto that of the targets.
  ASSERT_TRUE(KorDMRigidMotion::compute_info(true, points, targets, KorArray<double>{1, 1, 2}, info));
  EXPECT_TRUE(identity(info));
  // With weights 1, 1, 2 the total is 4. In x both centroids lie at 2 / 4 = 0.5, so the shift is
  // 0.
  EXPECT_NEAR(info.translation[0], (1 + 1 + 0 - 0 - 2 - 0) / 4.0, 1e-14);
  // In y the centroids are 6 / 4 = 1.5 and 2 / 4 = 0.5, so the shift is 1. Without weights it
  // would be 5/3 - 1/3 = 4/3, so this component shows that the weights are used.
  EXPECT_NEAR(info.translation[1], (1 + 3 + 2 - 0 - 0 - 2) / 4.0, 1e-14);
  // Two pairs without the flag: still the identity matrix.
  ASSERT_TRUE(KorDMRigidMotion::compute_info(false, KorArray<Kor3dPoint>{points[0], points[1]},
                                             KorArray<Kor3dPoint>{targets[0], targets[1]}, KorArray<double>{1, 1},
                                             info));
  EXPECT_TRUE(identity(info));
  // Empty lists: false and the identity motion.
  EXPECT_FALSE(KorDMRigidMotion::compute_info(false, {}, {}, {}, info));
  EXPECT_TRUE(identity(info));
  EXPECT_EQ(info.translation[0], 0.0);
  // Lists of different lengths: reported, false, identity; nothing read past the shorter.
  info = rigid_test_motion();
  // info holds a real rotation at this point, so the identity check further down shows that a
  // failing call overwrites its output. The targets are too short in this call, the weights in the
  // next.
  EXPECT_FALSE(
      KorDMRigidMotion::compute_info(false, points, KorArray<Kor3dPoint>{targets[0]}, KorArray<double>{1, 1, 1}, info));
  EXPECT_FALSE(KorDMRigidMotion::compute_info(false, points, targets, KorArray<double>{1}, info));
  // The recorder has been listening since the start of the test, so a count of two also means that
  // the empty lists above did not raise this report.
  EXPECT_EQ(recorder.count_of("kordmrigidmotion", 120), 2u);
  EXPECT_TRUE(identity(info));
}

TEST(KorDMRigidMotion, ApplyMovesEveryKindRigidlyFromItsSnapshot) {
  const KorDMRigidMotion::Info motion = rigid_test_motion();
  auto make_mesh = [] {
    auto* mesh = new KorScMesh1();
    KorArray<KorScVertex*> v{mesh->create_vertex(Kor3dPoint(0, 0, 0)), mesh->create_vertex(Kor3dPoint(1, 0, 0.3)),
                             mesh->create_vertex(Kor3dPoint(0, 1, 0.5)), mesh->create_vertex(Kor3dPoint(1, 1, 2))};
    // The vertices are listed around the quad: (0,0), (1,0), (1,1), (0,1) in plan. In order of
    // creation the outline would cross itself.
    mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[3], v[2]});
    return static_cast<KorCgEntity*>(mesh);
  };
  struct Row {
    const char* name;
    std::function<KorCgEntity*()> make;
  } rows[] = {
      {"Bezier curve",
       [] {
         return new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, 1, 1)});
       }},
      {"B-spline curve", [] { return static_cast<KorCgEntity*>(basics_test_curve()); }},
      {"rational curve",
       [] {
         const KorSbQrtBSpline basis(2, KorInterval(0.0, 1.0), 3, 1);
         KorArray<Kor3dPoint> pts;
         KorArray<double> weights;
         // The basis decides how many points and weights are made, so the counts agree. The
         // weights run 1.0, 1.3, 1.6 and repeat; equal weights would describe an ordinary
         // B-spline.
         for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
           pts.append(Kor3dPoint(i, i % 2, 0.3 * i));
           weights.append(1.0 + 0.3 * (i % 3));
         }
         auto* curve = new KorCgSplineCurve(basis, pts, &weights);
         EXPECT_TRUE(curve->is_rational() && curve->n_control_points() == pts.size());
         return static_cast<KorCgEntity*>(curve);
       }},
      {"B-spline surface",
       [] {
         const KorSbQrtBSpline basis(2, {0.0, 1.0}, {3, 3});
         // Nine points, i running fastest. Only i = j = 1 has an odd product, so the middle point
         // is lifted to z = 1 and the other eight stay at 0, which keeps the net from being flat.
         KorArray<Kor3dPoint> pts;
         for (int j = 0; j < 3; ++j)
           for (int i = 0; i < 3; ++i) pts.append(Kor3dPoint(i, j, (i * j) % 2));
         return static_cast<KorCgEntity*>(new KorCgSplineSurface(basis, basis, pts, nullptr, true));
       }},
      {"mesh", make_mesh},
      {"polygon",
       [] {
         return new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 1, 0), Kor3dPoint(2, 3, 1)});
       }},
      {"coordinate system",
       [] {
         return new KorDMCoordSys(
             Kor3dCoordSys(Kor3dPoint(1, 2, 3), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1)));
       }},
  };
  for (const Row& row : rows) {
    KorCgEntity* entity = row.make();
    // Read before any motion is applied; the expected positions are computed from these.
    const KorArray<Kor3dPoint> before = rigid_test_points(entity);
    auto* object = new KorDMObject(entity, nullptr);
    KorDMRigidMotion rigid(object);
    const bool frame = std::string(row.name) == "coordinate system";
    // init returns false for the coordinate system alone, yet apply must still succeed on it. It
    // is moved from its current place, so the identity applied later leaves it where the first
    // motion put it.
    EXPECT_EQ(rigid.init(false), !frame) << row.name;
    ASSERT_TRUE(rigid.apply(motion, false)) << row.name;
    const KorArray<Kor3dPoint> after = rigid_test_points(object->get_working_entity());
    // The loops below index both lists by the size of before, so the test has to stop here if the
    // counts differ.
    ASSERT_EQ(after.size(), before.size()) << row.name;
    for (std::size_t i = 0; i < before.size(); ++i) {
      // Checks the position of each point; the inner loop then compares the distance of each pair
      // once, which a rigid motion must preserve.
      EXPECT_NEAR(after[i].distance(motion.move(before[i])), 0.0, 1e-12) << row.name << " " << i;
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_NEAR(after[i].distance(after[j]), before[i].distance(before[j]), 1e-12) << row.name;
    }
    // Written from the snapshot: the identity restores every kind but the frame.
    ASSERT_TRUE(rigid.apply(KorDMRigidMotion::Info(), false));
    const KorArray<Kor3dPoint> back = rigid_test_points(object->get_working_entity());
    for (std::size_t i = 0; i < before.size(); ++i)
      EXPECT_NEAR(back[i].distance(frame ? motion.move(before[i]) : before[i]), 0.0, 1e-12) << row.name;
    object->delete_object(false);
  }
}

TEST(KorDMRigidMotion, ApplyRefusesAnEntityThatNoLongerMatchesTheSnapshot) {
  KorAssertionRecorder recorder;
  KorCgEntity* entity = basics_test_curve();
  auto* object = new KorDMObject(entity, nullptr);
  KorDMRigidMotion rigid(object);
  // init is never called on this one, so its apply has nothing to write from.
  KorDMRigidMotion empty(object);
  EXPECT_FALSE(empty.apply(rigid_test_motion(), false));  // no snapshot
  EXPECT_TRUE(recorder.contains("kordmrigidmotion", 260));
  ASSERT_TRUE(rigid.init(false));
  // A control point more (knots inserted since init).
  const auto* curve = static_cast<const KorCgSplineCurve*>(object->get_working_entity());
  const KorSbQrtBSpline finer(3, KorInterval(0.0, 2.0), 4, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < finer.n_coeff(); ++i) pts.append(Kor3dPoint(i, 0, 0));
  KorCgEntity* replaced = new KorCgSplineCurve(finer, pts);
  // The refusal tested below rests on the counts being different, so equal counts would make the
  // test meaningless.
  ASSERT_NE(finer.n_coeff(), curve->n_control_points());
  object->set_geometry(replaced);
  const KorArray<Kor3dPoint> before = rigid_test_points(object->get_working_entity());
  EXPECT_FALSE(rigid.apply(rigid_test_motion(), false));
  EXPECT_TRUE(recorder.contains("kordmrigidmotion", 335));
  const KorArray<Kor3dPoint> after = rigid_test_points(object->get_working_entity());
  // Compared exactly, without a tolerance: a refused motion must not alter a single coordinate.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]);
  // A motion that is not finite is refused.
  KorDMRigidMotion::Info bad;
  bad.translation[1] = std::nan("");
  // A new init takes the snapshot from the replaced curve, so the count matches again and the NaN
  // is the only reason left to refuse.
  ASSERT_TRUE(rigid.init(false));
  EXPECT_FALSE(rigid.apply(bad, false));
  object->delete_object(false);
}
