// The vertex plane fit on points of a tilted plane, on points lifted off a
// plane on both sides (the middle plane is the least-squares one), and its
// refusals; the frame and the box are checked against the points measured
// in the test's own frame arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorStVertexFitPlaneOperator.h"

namespace {

struct FitPlaneVertices {
  std::vector<std::unique_ptr<KorScVertex1>> owned;
  KorArray<KorScVertex*> vertices;
  void add(const Kor3dPoint& p) {
    owned.push_back(std::make_unique<KorScVertex1>(p));
    vertices.append(owned.back().get());
  }
};

// A tilted frame: unit axes a, b in the plane and n across it.
const Kor3dVector kA = Kor3dVector(2.0, 1.0, 0.5) / Kor3dVector(2.0, 1.0, 0.5).length();
const Kor3dVector kN = (kA * Kor3dVector(0.0, 1.0, 0.0)) / (kA * Kor3dVector(0.0, 1.0, 0.0)).length();
const Kor3dVector kB = kN * kA;
const Kor3dPoint kOrigin(10.0, -4.0, 7.0);

Kor3dPoint fit_plane_point(double s, double t, double h) {
  return kOrigin + kA * s + kB * t + kN * h;
}

TEST(KorStVertexFitPlaneOperator, TiltedGridGivesItsPlaneFrameAndBox) {
  // A 7 x 4 grid over s in [-6, 6], t in [-1.5, 1.5], each point taken
  // twice, lifted by +h and by -h: the least-squares plane is the middle
  // one, at distance h from every point.
  for (double h : {0.0, 0.2}) {
    FitPlaneVertices input;
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 4; ++j)
        for (double side : {1.0, -1.0}) input.add(fit_plane_point(-6.0 + 2.0 * i, -1.5 + j, side * h));
    KorArrayValueIterator<KorScVertex*> it(input.vertices);
    KorStVertexFitPlaneOperator fit(&it);
    ASSERT_TRUE(fit.perform_operation().normal());

    const Kor3dCoordSys& frame = fit.get_coordsys();
    const Kor3dVector x = frame.x_axis(), y = frame.y_axis(), z = frame.z_axis();
    EXPECT_NEAR(std::fabs(z % kN), 1.0, 1e-12);
    EXPECT_NEAR(std::fabs(x % kA), 1.0, 1e-12);  // largest spread along a
    EXPECT_NEAR(x.length(), 1.0, 1e-12);
    EXPECT_NEAR(x % y, 0.0, 1e-12);
    EXPECT_NEAR(((x * y) - z).length(), 0.0, 1e-12);
    EXPECT_NEAR(frame.origin().distance(kOrigin), 0.0, 1e-9);
    EXPECT_NEAR(fit.get_fitting_plane().signed_distance(kOrigin), 0.0, 1e-9);
    EXPECT_NEAR(fit.get_max_deviation(), h, 1e-9);

    // Box: the extents of the points along the frame's axes.
    Kor3dBBox expected;
    for (KorScVertex* v : input.vertices) {
      const Kor3dVector d = v->geometry() - frame.origin();
      expected.add(Kor3dPoint(d % x, d % y, d % z));
    }
    EXPECT_NEAR(fit.get_bbox_on_fitting_plane().min().distance(expected.min()), 0.0, 1e-9);
    EXPECT_NEAR(fit.get_bbox_on_fitting_plane().max().distance(expected.max()), 0.0, 1e-9);
    EXPECT_NEAR(expected.max().x() - expected.min().x(), 12.0, 1e-9);
    EXPECT_NEAR(expected.max().y() - expected.min().y(), 3.0, 1e-9);
  }
}

TEST(KorStVertexFitPlaneOperator, XyPointsGiveTheGlobalOrientation) {
  FitPlaneVertices input;
  for (const Kor3dPoint& p : {Kor3dPoint(-3, -1, 2), Kor3dPoint(3, -1, 2), Kor3dPoint(3, 1, 2), Kor3dPoint(-3, 1, 2)})
    input.add(p);
  input.vertices.append(nullptr);  // skipped
  KorArrayValueIterator<KorScVertex*> it(input.vertices);
  KorStVertexFitPlaneOperator fit(&it);
  ASSERT_TRUE(fit.perform_operation().normal());
  EXPECT_EQ(fit.n_vertices(), 4);
  EXPECT_NEAR((fit.get_coordsys().z_axis() - Kor3dVector(0, 0, 1)).length(), 0.0, 1e-12);
  EXPECT_NEAR((fit.get_coordsys().x_axis() - Kor3dVector(1, 0, 0)).length(), 0.0, 1e-12);
  EXPECT_NEAR(fit.get_coordsys().origin().distance(Kor3dPoint(0, 0, 2)), 0.0, 1e-12);
}

TEST(KorStVertexFitPlaneOperator, RefusesInputThatSpansNoPlane) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Kor3dPoint> points;
  };
  const std::vector<Case> cases = {
      {"none", {}},
      {"two", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}},
      {"coincident", {Kor3dPoint(1, 2, 3), Kor3dPoint(1, 2, 3), Kor3dPoint(1, 2, 3), Kor3dPoint(1, 2, 3)}},
      {"collinear", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 1), Kor3dPoint(2, 2, 2), Kor3dPoint(5, 5, 5)}},
      {"nan", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, nan, 0)}},
      {"far", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1e12, 0)}},
  };
  for (const Case& c : cases) {
    FitPlaneVertices input;
    for (const Kor3dPoint& p : c.points) input.add(p);
    KorArrayValueIterator<KorScVertex*> it(input.vertices);
    KorStVertexFitPlaneOperator fit(&it);
    EXPECT_TRUE(fit.perform_operation().failed()) << c.name;
    EXPECT_TRUE(fit.get_bbox_on_fitting_plane().is_empty()) << c.name;
    EXPECT_EQ(fit.n_vertices(), 0) << c.name;
  }
  KorStVertexFitPlaneOperator without(nullptr);
  EXPECT_TRUE(without.perform_operation().failed());
}

TEST(KorStVertexFitPlaneOperator, RunsOverTheSelectedVerticesOfAMesh) {
  // A mesh whose selected vertices lie on the tilted plane (s in [0, 3], t
  // in [0, 2]) and whose other vertices lie far off it: the fit over the
  // selection sees only the plane.
  KorScMesh1 mesh;
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 3; ++i) mesh.select(mesh.create_vertex(fit_plane_point(i, j, 0.0)));
  mesh.create_vertex(fit_plane_point(1.0, 1.0, 5.0));
  mesh.create_vertex(fit_plane_point(2.0, 0.0, -3.0));
  KorScMeshVertexIterator selected(&mesh, true);
  KorStVertexFitPlaneOperator fit(&selected);
  ASSERT_TRUE(fit.perform_operation().ok());
  EXPECT_EQ(fit.n_vertices(), 12);
  EXPECT_NEAR(fit.get_max_deviation(), 0.0, 1e-12);
  EXPECT_NEAR(std::fabs(fit.get_fitting_plane().normal().vector() % kN), 1.0, 1e-12);
  // The box in the fitted frame: 3 along x (the larger spread), 2 along y.
  const Kor3dVector extent = fit.get_bbox_on_fitting_plane().max() - fit.get_bbox_on_fitting_plane().min();
  EXPECT_NEAR(extent.x(), 3.0, 1e-12);
  EXPECT_NEAR(extent.y(), 2.0, 1e-12);
  EXPECT_NEAR(extent.z(), 0.0, 1e-12);

  // All vertices: the two off the plane tilt the fit away from it.
  KorScMeshVertexIterator all(&mesh);
  KorStVertexFitPlaneOperator everything(&all);
  ASSERT_TRUE(everything.perform_operation().ok());
  EXPECT_EQ(everything.n_vertices(), 14);
  EXPECT_GT(everything.get_max_deviation(), 1.0);
}

}  // namespace
