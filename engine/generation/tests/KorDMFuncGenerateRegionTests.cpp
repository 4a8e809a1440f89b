// The patch generator's region reference: four corners (after repeats are
// dropped) give the bilinear patch whose boundary runs along the loop, other
// counts a one-face scan mesh cut into triangles covering the polygon; points
// are put into the plane or picked on the objects; refusals by table. The
// loop feet, the polygon area and the corners are measured by the test's own
// arithmetic and by evaluating the results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KelCgDist.h"
#include "KorAssertionRecorder.h"
#include "KorCgBezierSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorJournalRecorder.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScScan.h"

namespace {

// A modifier with the objects to modify and the generator attached, its
// parameters set as the surface-generation operator sets them.
struct GenRegionScene {
  GenRegionScene() {
    objects.attach_to_modifier(&modifier, 1);
    modifier.attach_static_function(&generate);
    generate.set_parameter(nullptr, 1, 4, false, 1, 0.1, 0.0);
  }
  void add(KorCgEntity* entity) { objects.add_object(new KorDMObject(entity, nullptr), true, false); }
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncGenerate generate;
};

// A tilted plane through (1, 2, 3): the region points are given in its
// (u, v) coordinates and lifted off it by `h` along its normal.
const Kor3dVector kRegionX = Kor3dVector(1.0, 0.0, 0.5) / Kor3dVector(1.0, 0.0, 0.5).length();
const Kor3dVector kRegionN = (kRegionX * Kor3dVector(0.0, 1.0, 0.0)) / (kRegionX * Kor3dVector(0.0, 1.0, 0.0)).length();
const Kor3dVector kRegionY = kRegionN * kRegionX;
const Kor3dPoint kRegionOrigin(1.0, 2.0, 3.0);

Kor3dPlane region_plane() {
  return Kor3dPlane(kRegionOrigin, Kor3dDirection(kRegionN), kRegionX);
}

Kor3dPoint region_point(double u, double v, double h) {
  return kRegionOrigin + kRegionX * u + kRegionY * v + kRegionN * h;
}

// Area of a polygon given in plane coordinates (shoelace).
double region_shoelace(const std::vector<std::pair<double, double>>& uv) {
  double twice = 0.0;
  for (std::size_t i = 0; i < uv.size(); ++i) {
    const auto& a = uv[i];
    const auto& b = uv[(i + 1) % uv.size()];
    twice += a.first * b.second - b.first * a.second;
  }
  return std::fabs(twice) / 2.0;
}

}  // namespace

TEST(KorDMFuncGenerateRegion, FourCornersGiveTheBilinearPatchAlongTheLoop) {
  // The corners in plane coordinates, lifted off the plane by different
  // heights; repeats of a point and a last point equal to the first are
  // dropped before the corners are counted.
  struct Case {
    const char* name;
    std::vector<int> loop;  // indices into the corners below
  };
  const std::vector<std::pair<double, double>> corners = {{0.0, 0.0}, {5.0, -1.0}, {6.0, 4.0}, {-1.0, 3.0}};
  const std::vector<double> heights = {0.3, -0.7, 1.1, 0.0};
  for (const Case& c : {Case{"four", {0, 1, 2, 3}}, Case{"five, the last repeating the first", {0, 1, 2, 3, 0}},
                        Case{"a repeated corner", {0, 1, 1, 2, 3}}}) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    GenRegionScene scene;
    KorArray<Kor3dPoint> points;
    for (int k : c.loop) points.append(region_point(corners[k].first, corners[k].second, heights[k]));
    KorCgEntity* patch = nullptr;
    ASSERT_TRUE(scene.generate.generate_region_ref(points, true, region_plane(), patch));
    std::unique_ptr<KorCgEntity> owned(patch);
    const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->degree_u(), 1);
    EXPECT_EQ(bezier->degree_v(), 1);
    // The patch's corners, in the order of its boundary, are the feet of the
    // loop: P0 at (0, 0), P2 opposite it, P1 and P3 on the two sides.
    std::vector<Kor3dPoint> feet;
    for (int k = 0; k < 4; ++k) feet.push_back(region_point(corners[k].first, corners[k].second, 0.0));
    const auto at = [&](double u, double v) {
      Kor3dPoint p;
      bezier->evaluate(KorUVPar(u, v), &p);
      return p;
    };
    EXPECT_LT(at(0, 0).distance(feet[0]), 1e-12);
    EXPECT_LT(at(1, 1).distance(feet[2]), 1e-12);
    EXPECT_LT(std::min(at(1, 0).distance(feet[1]) + at(0, 1).distance(feet[3]),
                       at(0, 1).distance(feet[1]) + at(1, 0).distance(feet[3])),
              1e-12);
    EXPECT_TRUE(recorder.empty());
  }
}

TEST(KorDMFuncGenerateRegion, OtherCountsGiveAOneFaceScanCutIntoTrianglesOverThePolygon) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> uv;
  };
  const std::vector<Case> cases = {
      {"three", {{0.0, 0.0}, {4.0, 0.0}, {1.0, 3.0}}},
      {"five", {{0.0, 0.0}, {4.0, 0.0}, {5.0, 2.0}, {2.0, 4.0}, {-1.0, 2.0}}},
      {"six, not convex", {{0.0, 0.0}, {4.0, 0.0}, {4.0, 1.0}, {1.0, 1.0}, {1.0, 3.0}, {0.0, 3.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GenRegionScene scene;
    KorArray<Kor3dPoint> points;
    for (std::size_t k = 0; k < c.uv.size(); ++k)
      points.append(region_point(c.uv[k].first, c.uv[k].second, 0.25 * static_cast<double>(k)));
    KorCgEntity* patch = nullptr;
    ASSERT_TRUE(scene.generate.generate_region_ref(points, true, region_plane(), patch));
    std::unique_ptr<KorCgEntity> owned(patch);
    const auto* scan = dynamic_cast<const KorScScan*>(patch);
    ASSERT_NE(scan, nullptr);
    // One vertex at the foot of each point, in order.
    std::size_t k = 0;
    for (KorScMeshVertexIterator it(scan); !it.done(); it.next(), ++k) {
      ASSERT_LT(k, c.uv.size());
      EXPECT_LT(it.current_item()->point().distance(region_point(c.uv[k].first, c.uv[k].second, 0.0)), 1e-12);
    }
    EXPECT_EQ(k, c.uv.size());
    // Triangles only, all facing one way, covering the polygon's area.
    double area = 0.0;
    std::size_t triangles = 0;
    for (KorScMeshFaceIterator it(scan); !it.done(); it.next()) {
      std::vector<Kor3dPoint> corner;
      for (KorScFaceVertexIterator v(it.current_item()); !v.done(); v.next())
        corner.push_back(v.current_item()->point());
      ASSERT_EQ(corner.size(), 3u);
      const Kor3dVector twice = (corner[1] - corner[0]) * (corner[2] - corner[0]);
      EXPECT_GT(std::fabs(twice % kRegionN), 0.999 * twice.length());
      area += twice.length() / 2.0;
      ++triangles;
    }
    EXPECT_EQ(triangles, c.uv.size() - 2);
    EXPECT_NEAR(area, region_shoelace(c.uv), 1e-12);
  }
}

TEST(KorDMFuncGenerateRegion, PointsNotProjectedArePickedOnTheObjects) {
  // Points above the dome, picked along the plane's normal (z): each corner
  // lies on the dome under its point; a point beside the dome is skipped.
  KorAssertionRecorder recorder;
  GenRegionScene scene;
  scene.add(basics_test_dome(2.0));
  std::unique_ptr<KorCgSurface> dome(basics_test_dome(2.0));
  const Kor3dPlane xy;
  KorArray<Kor3dPoint> points{Kor3dPoint(2, 1, 9), Kor3dPoint(8, 1.5, 9), Kor3dPoint(40, 40, 9), Kor3dPoint(7, 5, 9),
                              Kor3dPoint(3, 4.5, 9)};
  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(scene.generate.generate_region_ref(points, false, xy, patch));
  std::unique_ptr<KorCgEntity> owned(patch);
  EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"kordmfuncgenerate", 375}}));
  const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
  ASSERT_NE(bezier, nullptr);
  const std::vector<Kor3dPoint> above{points[0], points[1], points[3], points[4]};
  const std::vector<KorUVPar> uv{KorUVPar(0, 0), KorUVPar(1, 0), KorUVPar(1, 1), KorUVPar(0, 1)};
  std::vector<Kor3dPoint> found;
  for (const KorUVPar& at : uv) {
    Kor3dPoint p;
    bezier->evaluate(at, &p);
    KorUVPar foot;
    double d = 1.0;
    ASSERT_TRUE(KelCgSrfDistPt(dome.get(), p, 1e-12, foot, d).ok());
    EXPECT_LT(d, 1e-9);
    found.push_back(p);
  }
  // Under the given points: corner 0 under point 0, the opposite one under
  // the third kept point, the others under the second and fourth.
  const auto beside = [](const Kor3dPoint& a, const Kor3dPoint& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
  EXPECT_LT(beside(found[0], above[0]), 1e-9);
  EXPECT_LT(beside(found[2], above[2]), 1e-9);
  EXPECT_LT(std::min(beside(found[1], above[1]) + beside(found[3], above[3]),
                     beside(found[3], above[1]) + beside(found[1], above[3])),
            1e-9);

  // Only two points on the dome: each miss reported, then the region.
  recorder.clear();
  KorArray<Kor3dPoint> sparse{Kor3dPoint(2, 1, 9), Kor3dPoint(-30, 1, 9), Kor3dPoint(8, 5, 9), Kor3dPoint(40, 40, 9)};
  EXPECT_FALSE(scene.generate.generate_region_ref(sparse, false, xy, patch));
  EXPECT_EQ(patch, nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{
                                            {"kordmfuncgenerate", 375},
                                            {"kordmfuncgenerate", 375},
                                            {"kordmfuncgenerate", 389},
                                        }));
}

TEST(KorDMFuncGenerateRegion, RegionsThatBoundNothingAreRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<Kor3dPoint> points;
    bool bad_plane;
    int line;
  };
  const std::vector<Case> cases = {
      {"two points", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}, false, 340},
      {"a point not finite", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, nan, 0)}, false, 340},
      {"a plane not finite", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0)}, true, 340},
      {"three, the last repeating the first",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 0, 0)},
       false,
       389},
      {"one point four times",
       {Kor3dPoint(2, 2, 0), Kor3dPoint(2, 2, 0), Kor3dPoint(2, 2, 0), Kor3dPoint(2, 2, 0)},
       false,
       389},
      {"four on a line",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(3, 0, 0), Kor3dPoint(2, 0, 0)},
       false,
       389},
      {"four folded over",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)},
       false,
       389},
      {"five on a line",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(3, 0, 0), Kor3dPoint(4, 0, 0)},
       false,
       389},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    GenRegionScene scene;
    KorArray<Kor3dPoint> points;
    for (const Kor3dPoint& p : c.points) points.append(p);
    const Kor3dPlane plane =
        c.bad_plane ? Kor3dPlane(Kor3dPoint(0, 0, nan), Kor3dDirection(Kor3dVector(0, 0, 1))) : Kor3dPlane();
    // The previous value of the output is set to null, not deleted.
    std::unique_ptr<KorCgEntity> previous(basics_test_curve());
    KorCgEntity* patch = previous.get();
    EXPECT_FALSE(scene.generate.generate_region_ref(points, true, plane, patch));
    EXPECT_EQ(patch, nullptr);
    EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"kordmfuncgenerate", c.line}}));
  }

  // Without parameters or without modifier: refused without a report.
  KorAssertionRecorder recorder;
  KorArray<Kor3dPoint> square{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
  KorCgEntity* patch = nullptr;
  KorDMFuncGenerate alone;
  alone.set_parameter(nullptr, 1, 4, false, 1, 0.1, 0.0);
  EXPECT_FALSE(alone.generate_region_ref(square, true, Kor3dPlane(), patch));
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMFuncGenerate unset;
  modifier.attach_static_function(&unset);
  EXPECT_FALSE(unset.generate_region_ref(square, true, Kor3dPlane(), patch));
  EXPECT_EQ(patch, nullptr);
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMFuncGenerateRegion, TracesOnTheModifiersJournal) {
  KorJournalRecorder journal;
  GenRegionScene scene;
  scene.modifier.attach_journal(&journal);
  scene.modifier.set_debug_level(1);
  journal.clear();
  KorArray<Kor3dPoint> square{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)};
  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(scene.generate.generate_region_ref(square, true, Kor3dPlane(), patch));
  delete patch;
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"in: KorDMFuncGenerate::generate_region_ref"}));
  scene.modifier.attach_journal(nullptr);
}
