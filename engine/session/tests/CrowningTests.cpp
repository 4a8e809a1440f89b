// Tests of the batch crowning entries: a flat bicubic panel crowned over a
// reference plane measured by evaluating the result, the input refused
// before anything is lent, and the reference patch of compute_crowning_reference.
#include "Crowning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "CrowningTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"

namespace {

// Owns the entities a test lends to the batch entries.
struct BatchPanels {
  KorArray<KorCgEntity*> entities;
  explicit BatchPanels(int count = 1) {
    for (int k = 0; k < count; ++k) entities.append(gm_surface(10, 0.0, 100.0, 10.0 * k, 0.0));
  }
  ~BatchPanels() {
    for (KorCgEntity* entity : entities) delete entity;
  }
  BatchPanels(const BatchPanels&) = delete;
  BatchPanels& operator=(const BatchPanels&) = delete;
  const KorCgSplineSurface& surface(std::size_t i) const {
    return *dynamic_cast<const KorCgSplineSurface*>(entities[i]);
  }
};

Kor3dPoint batch_eval(const KorCgSurface& surface, double u, double v) {
  Kor3dPoint p;
  surface.evaluate(KorUVPar(u, v), &p);
  return p;
}

// Height of the surface over (x, y), read off a 201 x 201 sampling.
double batch_height(const KorCgSurface& surface, double x, double y) {
  double best = 1e300, z = 0.0;
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; j <= 200; ++j) {
      const Kor3dPoint p = batch_eval(surface, i / 200.0, j / 200.0);
      const double d = std::hypot(p.x() - x, p.y() - y);
      if (d < best) {
        best = d;
        z = p.z();
      }
    }
  return z;
}

double batch_control_gap(const KorCgSplineSurface& a, const KorCgSplineSurface& b) {
  KorArray<Kor3dPoint> pa, pb;
  a.get_control_points(pa);
  b.get_control_points(pb);
  if (pa.size() != pb.size()) return std::numeric_limits<double>::infinity();
  double gap = 0.0;
  for (std::size_t i = 0; i < pa.size(); ++i) gap = std::fmax(gap, (pa[i] - pb[i]).length());
  return gap;
}

}  // namespace

TEST(Crowning, PanelIsRaisedByTheVectorAtItsCentreOverAGivenPlane) {
  KorAssertionRecorder recorder;
  BatchPanels panels;
  std::unique_ptr<KorCgEntity> plane(crown_test_plane(0.0));
  KorArray<Kor3dPoint> points{{50, 50, 0}};
  KorArray<Kor3dVector> vectors{{0, 0, 5}};
  // As the overcrowning operator calls it.
  ASSERT_TRUE(crowning(panels.entities, plane.get(), points, vectors, 0.1, 2, 1.0, false, 10.0, false, 4));
  ASSERT_EQ(panels.entities.size(), 1u);
  ASSERT_NE(panels.entities[0], nullptr);
  const KorCgSplineSurface& result = panels.surface(0);
  const Kor3dPoint centre = batch_eval(result, 0.5, 0.5);
  EXPECT_NEAR(centre.z(), 5.0, 0.1);
  EXPECT_NEAR(centre.x(), 50.0, 0.1);
  EXPECT_NEAR(centre.y(), 50.0, 0.1);
  // The border stays within 1 % of the height: the refit follows a field
  // that vanishes there by least squares, not by holding the outer rows.
  for (int k = 0; k <= 20; ++k) {
    const double t = k / 20.0;
    for (const Kor3dPoint& p : {batch_eval(result, t, 0.0), batch_eval(result, t, 1.0), batch_eval(result, 0.0, t),
                                batch_eval(result, 1.0, t)})
      EXPECT_LT(std::fabs(p.z()), 0.05) << t;
  }
  // One hump through the centre: rising to the middle, falling after it
  // (ripples of the fit stay below 1 % of the height).
  double previous = batch_eval(result, 0.0, 0.5).z();
  for (int k = 1; k <= 40; ++k) {
    const double z = batch_eval(result, k / 40.0, 0.5).z();
    if (k <= 20)
      EXPECT_GE(z, previous - 0.05) << k;
    else
      EXPECT_LE(z, previous + 0.05) << k;
    EXPECT_LE(z, 5.0 * 1.02) << k;
    previous = z;
  }
  // The vector data come back; the reference is untouched.
  ASSERT_EQ(points.size(), 1u);
  ASSERT_EQ(vectors.size(), 1u);
  EXPECT_LT((points[0] - Kor3dPoint(50, 50, 0)).length(), 1e-6);
  EXPECT_LT((vectors[0] - Kor3dVector(0, 0, 5)).length(), 1e-9);
  const auto& reference = dynamic_cast<const KorCgSplineSurface&>(*plane);
  EXPECT_EQ(batch_eval(reference, 1.0, 1.0), Kor3dPoint(100, 100, 0));
  EXPECT_EQ(batch_eval(reference, 0.3, 0.6).z(), 0.0);
}

// The field vanishes on every side that carries no vector: the refit keeps
// those sides exactly where they were. A vector on a side moves that side,
// which then follows the field up to the vector.
TEST(Crowning, SidesWithoutAVectorStayAndASideWithOneFollowsIt) {
  struct Row {
    const char* name;
    double x, y;
    int moving_side;  // 0: u = 0 (x = 0), -1: none; sides u = 0, u = 1, v = 0, v = 1 in order
  };
  const Row rows[] = {{"Centre", 50, 50, -1}, {"OffCentre", 30, 65, -1}, {"OnTheSideXZero", 0, 50, 0}};
  for (const Row& row : rows) {
    KorAssertionRecorder recorder;
    BatchPanels panels;
    std::unique_ptr<KorCgEntity> plane(crown_test_plane(0.0));
    KorArray<Kor3dPoint> points{{row.x, row.y, 0}};
    KorArray<Kor3dVector> vectors{{0, 0, 5}};
    ASSERT_TRUE(crowning(panels.entities, plane.get(), points, vectors, 0.1, 1, 1.0, false, 10.0, false, 2))
        << row.name;
    const KorCgSplineSurface& result = panels.surface(0);
    const BatchPanels before;
    EXPECT_NEAR(batch_height(result, row.x, row.y), 5.0, 0.05 * 5.0) << row.name;
    for (int side = 0; side < 4; ++side) {
      if (side == row.moving_side) continue;
      double gap = 0.0;
      for (int k = 0; k <= 100; ++k) {
        const double t = k / 100.0;
        const KorUVPar uv = side == 0   ? KorUVPar(0, t)
                            : side == 1 ? KorUVPar(1, t)
                            : side == 2 ? KorUVPar(t, 0)
                                        : KorUVPar(t, 1);
        gap =
            std::fmax(gap, batch_eval(result, uv.u(), uv.v()).distance(batch_eval(before.surface(0), uv.u(), uv.v())));
      }
      EXPECT_LT(gap, 1e-9) << row.name << " side " << side;
    }
    EXPECT_TRUE(recorder.empty()) << row.name;
  }
}

// A face is crowned like its surface: resetting the face to its recorded
// geometry while the vectors are placed walks the recorded face's edges, and
// the face's own edge updates must not free that record under the walk.
TEST(Crowning, AFaceIsCrownedLikeItsSurface) {
  KorAssertionRecorder recorder;
  BatchPanels panels;
  KorArray<KorCgEntity*> faces{new KorBrFace(static_cast<KorCgSurface*>(panels.entities[0]->clone()), true)};
  std::unique_ptr<KorCgEntity> plane(crown_test_plane(0.0));
  std::unique_ptr<KorBrFace> plane_face(new KorBrFace(crown_test_plane(0.0), true));
  KorArray<Kor3dPoint> points{{50, 50, 0}}, face_points{{50, 50, 0}};
  KorArray<Kor3dVector> vectors{{0, 0, 5}}, face_vectors{{0, 0, 5}};
  ASSERT_TRUE(crowning(panels.entities, plane.get(), points, vectors, 0.1, 2, 1.0, false, 10.0, false, 2));
  ASSERT_TRUE(crowning(faces, plane_face.get(), face_points, face_vectors, 0.1, 2, 1.0, false, 10.0, false, 2));
  std::unique_ptr<KorCgEntity> face_back(faces[0]);
  const KorBrFace* face = KorBrFace::cast(face_back.get());
  ASSERT_NE(face, nullptr);
  double gap = 0.0;
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j)
      gap = std::fmax(
          gap,
          face->position(KorUVPar(i / 10.0, j / 10.0)).distance(batch_eval(panels.surface(0), i / 10.0, j / 10.0)));
  EXPECT_LT(gap, 1e-9);
  EXPECT_NEAR(batch_eval(*face->geometry(), 0.5, 0.5).z(), 5.0, 0.1);
  ASSERT_EQ(face_points.size(), points.size());
  EXPECT_LT(face_points[0].distance(points[0]), 1e-9);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(Crowning, WithoutAReferenceTheAutomaticPatchCarriesTheBulge) {
  BatchPanels panels;
  KorArray<Kor3dPoint> points{{50, 50, 0}};
  KorArray<Kor3dVector> vectors{{0, 0, 5}};
  ASSERT_TRUE(crowning(panels.entities, nullptr, points, vectors, 0.1, 2, 1.0, false, 10.0, false, 4));
  const KorCgSplineSurface& result = panels.surface(0);
  EXPECT_NEAR(batch_eval(result, 0.5, 0.5).z(), 5.0, 0.1);
  for (int k = 0; k <= 20; ++k) {
    const double t = k / 20.0;
    for (const Kor3dPoint& p : {batch_eval(result, t, 0.0), batch_eval(result, t, 1.0), batch_eval(result, 0.0, t),
                                batch_eval(result, 1.0, t)})
      EXPECT_LT(std::fabs(p.z()), 0.05) << t;
  }
  ASSERT_EQ(vectors.size(), 1u);
  EXPECT_LT((vectors[0] - Kor3dVector(0, 0, 5)).length(), 1e-9);
}

TEST(Crowning, WithoutVectorsThePanelsComeBackInTheirShape) {
  KorAssertionRecorder recorder;
  BatchPanels panels(2);
  BatchPanels originals(2);
  KorArray<Kor3dPoint> points;
  KorArray<Kor3dVector> vectors;
  crowning(panels.entities, nullptr, points, vectors, 0.1, 1, 1.0, false, 10.0, false, 2);
  ASSERT_EQ(panels.entities.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_NE(panels.entities[i], nullptr) << i;
    EXPECT_LT(batch_control_gap(panels.surface(i), originals.surface(i)), 1e-12) << i;
  }
  EXPECT_TRUE(points.is_empty());
  EXPECT_TRUE(vectors.is_empty());
}

TEST(Crowning, MinimumOrderAboveTwoRaisesTheEntitiesFirst) {
  KorAssertionRecorder recorder;
  const struct {
    int min_order;
    int degree;
  } cases[] = {{2, 1}, {1, 1}, {4, 3}};
  for (const auto& c : cases) {
    KorArray<KorCgEntity*> entities{crown_test_plane(0.0)};
    KorArray<Kor3dPoint> points;
    KorArray<Kor3dVector> vectors;
    crowning(entities, nullptr, points, vectors, 0.1, 1, 1.0, false, 10.0, false, c.min_order);
    std::unique_ptr<KorCgEntity> result(entities[0]);
    const auto* surface = dynamic_cast<const KorCgSurface*>(result.get());
    ASSERT_NE(surface, nullptr) << c.min_order;
    EXPECT_EQ(surface->degree_u(), c.degree) << c.min_order;
    EXPECT_EQ(surface->degree_v(), c.degree) << c.min_order;
    // The shape stays: the plane's own points.
    for (double u : {0.0, 0.3, 1.0})
      for (double v : {0.0, 0.6, 1.0}) {
        const Kor3dPoint p = batch_eval(*surface, u, v);
        EXPECT_LT((p - Kor3dPoint(100 * u, 100 * v, 0)).length(), 1e-9) << c.min_order;
      }
  }
}

TEST(Crowning, UnsoundInputIsRefusedBeforeTheEntitiesAreLent) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    KorArray<Kor3dPoint> points;
    KorArray<Kor3dVector> vectors;
  };
  const Case cases[] = {
      {"fewer points than vectors", {{50, 50, 0}}, {{0, 0, 5}, {0, 0, 2}}},
      {"no point at all", {}, {{0, 0, 5}}},
      {"vector not finite", {{50, 50, 0}}, {{0, nan, 5}}},
      {"point not finite", {{50, nan, 0}}, {{0, 0, 5}}},
  };
  for (const Case& c : cases) {
    BatchPanels panels;
    BatchPanels originals;
    KorCgEntity* const lent = panels.entities[0];
    std::unique_ptr<KorCgEntity> plane(crown_test_plane(0.0));
    KorArray<Kor3dPoint> points = c.points;
    KorArray<Kor3dVector> vectors = c.vectors;
    EXPECT_FALSE(crowning(panels.entities, plane.get(), points, vectors, 0.1, 1, 1.0, false, 10.0, false, 4)) << c.name;
    ASSERT_EQ(panels.entities[0], lent) << c.name;
    EXPECT_EQ(batch_control_gap(panels.surface(0), originals.surface(0)), 0.0) << c.name;
    EXPECT_EQ(points.size(), c.points.size()) << c.name;
    EXPECT_EQ(vectors.size(), c.vectors.size()) << c.name;
  }
  KorArray<KorCgEntity*> with_null{nullptr};
  KorArray<Kor3dPoint> points;
  KorArray<Kor3dVector> vectors;
  EXPECT_FALSE(crowning(with_null, nullptr, points, vectors, 0.1, 1, 1.0, false, 10.0, false, 4));
  // One entity in two slots would be owned twice.
  BatchPanels panels;
  KorArray<KorCgEntity*> twice{panels.entities[0], panels.entities[0]};
  EXPECT_FALSE(crowning(twice, nullptr, points, vectors, 0.1, 1, 1.0, false, 10.0, false, 4));
  EXPECT_EQ(twice[0], panels.entities[0]);
  EXPECT_EQ(twice[1], panels.entities[0]);
}

TEST(Crowning, RefusedVectorsComeBackShorterAndTheOthersKeepTheirLengths) {
  BatchPanels panels;
  std::unique_ptr<KorCgEntity> plane(crown_test_plane(0.0));
  // The second point repeats the first foot point and is refused.
  KorArray<Kor3dPoint> points{{30, 40, 0}, {30, 40, 0}, {70, 60, 0}};
  KorArray<Kor3dVector> vectors{{0, 0, 3}, {0, 0, 5}, {0, 0, -2}};
  ASSERT_TRUE(crowning(panels.entities, plane.get(), points, vectors, 0.1, 1, 1.0, false, 10.0, false, 4));
  ASSERT_EQ(points.size(), 2u);
  ASSERT_EQ(vectors.size(), 2u);
  EXPECT_LT(points[0].distance(Kor3dPoint(30, 40, 0)), 1e-6);
  EXPECT_LT(points[1].distance(Kor3dPoint(70, 60, 0)), 1e-6);
  EXPECT_LT((vectors[0] - Kor3dVector(0, 0, 3)).length(), 1e-9);
  EXPECT_LT((vectors[1] - Kor3dVector(0, 0, -2)).length(), 1e-9);
  EXPECT_NEAR(batch_height(panels.surface(0), 30, 40), 3.0, 0.06);
  EXPECT_NEAR(batch_height(panels.surface(0), 70, 60), -2.0, 0.04);
}

TEST(Crowning, AZeroVectorHoldsItsPointAndLeavesNoNaN) {
  BatchPanels panels;
  std::unique_ptr<KorCgEntity> plane(crown_test_plane(0.0));
  KorArray<Kor3dPoint> points{{30, 40, 0}, {70, 60, 0}};
  KorArray<Kor3dVector> vectors{{0, 0, 0}, {0, 0, 2}};
  ASSERT_TRUE(crowning(panels.entities, plane.get(), points, vectors, 0.1, 1, 1.0, false, 10.0, false, 4));
  ASSERT_EQ(vectors.size(), 2u);
  EXPECT_EQ(vectors[0].length(), 0.0);
  KorArray<Kor3dPoint> control;
  panels.surface(0).get_control_points(control);
  for (const Kor3dPoint& p : control) ASSERT_TRUE(std::isfinite(p.x() + p.y() + p.z()));
  // The zero vector's point stays (within the fit's ripple); the other rises.
  EXPECT_LT(std::fabs(batch_height(panels.surface(0), 30, 40)), 0.04);
  EXPECT_NEAR(batch_height(panels.surface(0), 70, 60), 2.0, 0.04);
}

TEST(Crowning, WithoutEntitiesNoVectorCanBePlaced) {
  KorArray<KorCgEntity*> none;
  KorArray<Kor3dPoint> points{{50, 50, 0}};
  KorArray<Kor3dVector> vectors{{0, 0, 1}};
  crowning(none, nullptr, points, vectors, 0.1, 1, 1.0, false, 10.0, false, 4);
  EXPECT_TRUE(none.is_empty());
  EXPECT_TRUE(points.is_empty());
  EXPECT_TRUE(vectors.is_empty());
}

TEST(CrowningReference, PatchSpansThePanelsInThePlaneNormalToTheMeanVector) {
  KorAssertionRecorder recorder;
  BatchPanels panels(2);
  KorCgEntity* const first = panels.entities[0];
  KorCgEntity* const second = panels.entities[1];
  const KorArray<Kor3dPoint> points{{20, 20, 0}, {80, 80, 10}};
  const KorArray<Kor3dVector> vectors{{0, 0, 2}, {0, 0, 4}};
  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(compute_crowning_reference(panels.entities, points, vectors, patch));
  std::unique_ptr<KorCgEntity> owned(patch);
  // The caller's entities are back in their slots.
  EXPECT_EQ(panels.entities[0], first);
  EXPECT_EQ(panels.entities[1], second);
  const auto* surface = dynamic_cast<const KorCgSurface*>(patch);
  ASSERT_NE(surface, nullptr);
  // The plane lies at the mean point's height; the rectangle is the panels'
  // square widened by 0.1 % of each half extent.
  double lo_x = 1e9, hi_x = -1e9, lo_y = 1e9, hi_y = -1e9;
  for (int i = 0; i <= 1; ++i)
    for (int j = 0; j <= 1; ++j) {
      const Kor3dPoint p = batch_eval(*surface, i, j);
      EXPECT_NEAR(p.z(), 5.0, 1e-9);
      lo_x = std::fmin(lo_x, p.x());
      hi_x = std::fmax(hi_x, p.x());
      lo_y = std::fmin(lo_y, p.y());
      hi_y = std::fmax(hi_y, p.y());
    }
  EXPECT_NEAR(lo_x, -0.05, 1e-9);
  EXPECT_NEAR(hi_x, 100.05, 1e-9);
  EXPECT_NEAR(lo_y, -0.05, 1e-9);
  EXPECT_NEAR(hi_y, 100.05, 1e-9);
}

TEST(CrowningReference, PointsWithoutVectorsGiveAPatchInTheFittedPlane) {
  KorAssertionRecorder recorder;
  BatchPanels panels;
  KorCgEntity* const lent = panels.entities[0];
  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(compute_crowning_reference(panels.entities, {{20, 20, 0}, {60, 70, 0}}, {}, patch));
  std::unique_ptr<KorCgEntity> owned(patch);
  EXPECT_EQ(panels.entities[0], lent);
  const auto* surface = dynamic_cast<const KorCgSurface*>(patch);
  ASSERT_NE(surface, nullptr);
  // The panel lies in z = 0: the fitted plane is that plane, the patch spans
  // the panel's square widened by 0.1 % of each half extent.
  for (int i = 0; i <= 1; ++i)
    for (int j = 0; j <= 1; ++j) {
      const Kor3dPoint p = batch_eval(*surface, i, j);
      EXPECT_NEAR(p.z(), 0.0, 1e-9);
      EXPECT_NEAR(std::fabs(p.x() - 50.0), 50.05, 1e-6);
      EXPECT_NEAR(std::fabs(p.y() - 50.0), 50.05, 1e-6);
    }
}

TEST(CrowningReference, EmptyOrUnsoundInputLeavesThePatchUntouched) {
  KorArray<KorCgEntity*> none;
  KorCgEntity* patch = nullptr;
  EXPECT_FALSE(compute_crowning_reference(none, {{1, 1, 1}}, {{0, 0, 1}}, patch));
  EXPECT_EQ(patch, nullptr);
  BatchPanels panels;
  KorCgEntity* const lent = panels.entities[0];
  EXPECT_FALSE(compute_crowning_reference(panels.entities, {{1, 1, 1}}, {{0, 0, 1}, {0, 0, 1}}, patch));
  EXPECT_EQ(patch, nullptr);
  EXPECT_EQ(panels.entities[0], lent);
}
