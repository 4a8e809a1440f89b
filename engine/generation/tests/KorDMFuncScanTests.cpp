// The scan function on a noisy plane scan with a bump: one drag step pulls
// the vertices near the pick line towards the fitted patch (moves measured
// against the patch by an own line-surface intersection), leaves everything
// at the radius or beyond exactly in place and flattens the bump; set-up,
// line and step refusals; the reference flag; the patch's display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <type_traits>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KelCgDist.h"
#include "KorAssertionRecorder.h"
#include "KorCgBezierSurface.h"
#include "KorCgSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncScan.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDiDraw.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorUVPar.h"

namespace {

constexpr int kScanGrid = 100;        // vertices per side, spacing 1
constexpr double kScanCentre = 50.0;  // the bump's centre in x and y
constexpr double kScanBumpHeight = 0.6;
constexpr double kScanBumpSigma = 1.5;
constexpr double kScanNoise = 0.01;

// A 100 x 100 plane scan at z = 0 with fixed-seed noise in z and a narrow
// Gaussian bump at the centre; vertex number = i + 100 j at (i, j). Without
// noise and bump the scan is exactly flat.
KorScMesh1* noisy_bump_scan(bool flat = false) {
  std::mt19937 random(45);
  std::uniform_real_distribution<double> noise(-kScanNoise, kScanNoise);
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> v;
  for (int j = 0; j < kScanGrid; ++j)
    for (int i = 0; i < kScanGrid; ++i) {
      const double r2 = (i - kScanCentre) * (i - kScanCentre) + (j - kScanCentre) * (j - kScanCentre);
      const double z =
          flat ? 0.0 : kScanBumpHeight * std::exp(-r2 / (2 * kScanBumpSigma * kScanBumpSigma)) + noise(random);
      v.push_back(mesh->create_vertex(Kor3dPoint(i, j, z)));
    }
  for (int j = 0; j + 1 < kScanGrid; ++j)
    for (int i = 0; i + 1 < kScanGrid; ++i) {
      const int a = i + kScanGrid * j;
      mesh->create_face(KorArray<KorScVertex*>{v[a], v[a + 1], v[a + 1 + kScanGrid]});
      mesh->create_face(KorArray<KorScVertex*>{v[a], v[a + 1 + kScanGrid], v[a + kScanGrid]});
    }
  return mesh;
}

std::vector<Kor3dPoint> scan_positions(const KorDMObject* scan) {
  std::vector<Kor3dPoint> out;
  for (KorScMeshVertexIterator it(static_cast<KorScMesh*>(scan->get_working_entity())); !it.done(); it.next())
    out.push_back(it.current_item()->point());
  return out;
}

// The signed distance t along the unit direction n from p to the surface
// (S(u, v) = p + t n), by Newton steps from the closest point.
double distance_along(const KorCgSurface& surface, const Kor3dPoint& p, const Kor3dVector& n) {
  KorUVPar uv;
  double d = 0.0;
  EXPECT_TRUE(KelCgSrfDistPt(&surface, p, 1e-12, uv, d).ok());
  double u = uv.u(), v = uv.v(), t = 0.0;
  for (int step = 0; step < 50; ++step) {
    Kor3dPoint s;
    Kor3dVector su, sv;
    surface.evaluate(KorUVPar(u, v), &s, &su, &sv);
    const Kor3dVector f = s - (p + n * t);
    // Solve [su sv -n] (du, dv, dt) = -f by Cramer's rule.
    const Kor3dVector c = -n;
    const double det = su % (sv * c);
    const double du = -(f % (sv * c)) / det, dv = -(su % (f * c)) / det, dt = -(su % (sv * f)) / det;
    u += du;
    v += dv;
    t += dt;
    if (std::fabs(du) + std::fabs(dv) + std::fabs(dt) < 1e-15) break;
  }
  return t;
}

Kor3dLine scan_line_down(double x, double y) {
  return Kor3dLine(Kor3dPoint(x, y, 20), Kor3dVector(0, 0, -1));
}

// A modifier, the scan (in an object set attached as objects or references)
// and the function attached as the dynamic function.
struct ScanScene {
  explicit ScanScene(KorDM::ObjectType type = 1, KorDiDraw* view = nullptr, bool flat = false)
      : modifier(nullptr, nullptr, view) {
    KorCgEntity* entity = noisy_bump_scan(flat);
    scan = new KorDMObject(entity, nullptr);
    objects.add_object(scan, true, false);
    objects.attach_to_modifier(&modifier, type);
    modifier.attach_dynamic_function(&function);
  }
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObject* scan = nullptr;
  KorDMFuncScan function;
};

}  // namespace

static_assert(!std::is_copy_constructible_v<KorDMFuncScan>);
static_assert(!std::is_copy_assignable_v<KorDMFuncScan>);

TEST(KorDMFuncScan, OneStepPullsTheScanTowardsThePatchWithinTheRadius) {
  struct Case {
    double max_offset;
  };
  // A large offset lets the centre reach the patch; a small one caps it.
  for (const Case c : {Case{10.0}, Case{0.05}}) {
    SCOPED_TRACE(c.max_offset);
    ScanScene scene;
    constexpr double radius = 8.0;
    scene.function.set_scan_dynamic_init(scene.scan, c.max_offset, radius, 3);
    bool global = true, references = true;
    ASSERT_TRUE(scene.function.init(global, references));
    EXPECT_FALSE(global);
    EXPECT_FALSE(references);
    const std::vector<Kor3dPoint> before = scan_positions(scene.scan);
    const Kor3dLine line = scan_line_down(kScanCentre, kScanCentre);
    scene.function.set_scan_dynamic_doit(line);
    ASSERT_TRUE(scene.function.doit(false));
    const std::vector<Kor3dPoint> after = scan_positions(scene.scan);
    ASSERT_EQ(before.size(), after.size());

    const KorDMObject* patch_object = scene.function.get_patch_object();
    ASSERT_NE(patch_object, nullptr);
    const auto* patch = dynamic_cast<const KorCgSurface*>(patch_object->get_working_entity());
    ASSERT_NE(patch, nullptr);
    Kor3dPoint centre;
    Kor3dVector su, sv;
    patch->evaluate(KorUVPar(0.5, 0.5), &centre, &su, &sv);
    Kor3dVector n = su * sv;
    ASSERT_TRUE(n.normalize());

    // Everything at the radius or beyond stays exactly.
    std::size_t moved = 0;
    for (std::size_t k = 0; k < before.size(); ++k) {
      if (line.distance(before[k]) >= radius) {
        EXPECT_EQ(before[k].distance(after[k]), 0.0) << k;
      } else {
        moved += before[k].distance(after[k]) > 0.0 ? 1 : 0;
      }
    }
    EXPECT_GT(moved, 100u);

    // The vertex on the line moves along the normal by the smaller of its
    // distance to the patch and the offset.
    const std::size_t on_line = 50 + kScanGrid * 50;
    const Kor3dVector step = after[on_line] - before[on_line];
    // (within the accuracy of the projector's search along the direction)
    EXPECT_LT((step * n).length(), 1e-3 * step.length());
    const double left = std::fabs(distance_along(*patch, after[on_line], n));
    const double distance = step.length() + left;
    EXPECT_NEAR(step.length(), std::min(distance, c.max_offset), 1e-6);
    EXPECT_GT(distance, 0.3);

    // Half the radius away the weight is one half.
    const std::size_t half = 54 + kScanGrid * 50;
    const double half_step = after[half].distance(before[half]);
    const double half_left = std::fabs(distance_along(*patch, after[half], n));
    EXPECT_NEAR(half_step, 0.5 * std::min(half_step + half_left, c.max_offset), 1e-6 * half_step);

    // The bump's largest height above the plane falls.
    double bump_before = 0.0, bump_after = 0.0;
    for (std::size_t k = 0; k < before.size(); ++k) {
      bump_before = std::max(bump_before, std::fabs(before[k].z()));
      bump_after = std::max(bump_after, std::fabs(after[k].z()));
    }
    EXPECT_LT(bump_after, bump_before - 0.5 * std::min(0.3, c.max_offset));
    EXPECT_TRUE(scene.function.exit());
    EXPECT_EQ(scene.function.get_dynamic_state(), 0);
    EXPECT_EQ(scene.function.get_proj_base(), nullptr);
    EXPECT_NE(scene.function.get_patch_object(), nullptr);
  }
}

TEST(KorDMFuncScan, VerticesAlreadyOnThePatchStayWhereTheyAre) {
  // A flat scan: the patch fitted under the line is its own plane, so every
  // pull vector is zero.
  ScanScene scene(1, nullptr, true);
  scene.function.set_scan_dynamic_init(scene.scan, 1.0, 8.0, 3);
  bool global = false, references = false;
  ASSERT_TRUE(scene.function.init(global, references));
  const std::vector<Kor3dPoint> before = scan_positions(scene.scan);
  scene.function.set_scan_dynamic_doit(scan_line_down(kScanCentre + 0.3, kScanCentre - 0.2));
  ASSERT_TRUE(scene.function.doit(false));
  const KorDMObject* patch_object = scene.function.get_patch_object();
  ASSERT_NE(patch_object, nullptr);
  const auto* patch = dynamic_cast<const KorCgSurface*>(patch_object->get_working_entity());
  ASSERT_NE(patch, nullptr);
  // The patch does lie in the scan's plane (measured on the patch itself).
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 4; ++j) EXPECT_LT(std::fabs(patch->position(KorUVPar(i / 4.0, j / 4.0)).z()), 1e-12);
  const std::vector<Kor3dPoint> after = scan_positions(scene.scan);
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t k = 0; k < before.size(); ++k) {
    ASSERT_TRUE(std::isfinite(after[k].x()) && std::isfinite(after[k].y()) && std::isfinite(after[k].z())) << k;
    EXPECT_LT(before[k].distance(after[k]), 1e-12) << k;
  }
  scene.function.exit();
}

TEST(KorDMFuncScan, AMissedFirstLineFitsNothingAndALaterMissKeepsTheRegion) {
  ScanScene scene;
  KorAssertionRecorder recorder;
  scene.function.set_scan_dynamic_init(scene.scan, 1.0, 5.0, 2);
  bool global = false, references = false;
  ASSERT_TRUE(scene.function.init(global, references));
  const std::vector<Kor3dPoint> start = scan_positions(scene.scan);
  scene.function.set_scan_dynamic_doit(scan_line_down(500, 500));
  EXPECT_FALSE(scene.function.doit(false));
  EXPECT_TRUE(recorder.contains("kordmfuncscan", 239));
  EXPECT_EQ(scene.function.get_patch_object(), nullptr);
  EXPECT_EQ(scan_positions(scene.scan), start);

  scene.function.set_scan_dynamic_doit(scan_line_down(20, 20));
  ASSERT_TRUE(scene.function.doit(false));
  const std::vector<Kor3dPoint> after_hit = scan_positions(scene.scan);
  scene.function.set_scan_dynamic_doit(scan_line_down(500, 500));
  EXPECT_TRUE(scene.function.doit(false));
  EXPECT_NE(scene.function.get_patch_object(), nullptr);
  // Far from the line nothing is pulled: the weight is zero there.
  EXPECT_EQ(scan_positions(scene.scan), after_hit);
  scene.function.exit();
}

TEST(KorDMFuncScan, RefusedSetUpsLeaveTheFunctionIdle) {
  ScanScene scene;
  KorArray<Kor3dPoint> corners{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)};
  KorCgEntity* surface = new KorCgBezierSurface(1, 1, corners, nullptr, true);
  KorDMObject* not_a_mesh = new KorDMObject(surface, nullptr);
  const double nan = std::nan("");
  struct Case {
    KorDMObject* object;
    double max_offset, radius;
    int order;
  };
  for (const Case c : {Case{scene.scan, 1.0, 5.0, 1}, Case{scene.scan, 1.0, 0.0, 3}, Case{not_a_mesh, 1.0, 5.0, 3},
                       Case{nullptr, 1.0, 5.0, 3}, Case{scene.scan, 0.0, 5.0, 3}, Case{scene.scan, nan, 5.0, 3},
                       Case{scene.scan, 1.0, nan, 3}, Case{scene.scan, 1.0, 5.0, 27}}) {
    KorAssertionRecorder recorder;
    // A good set-up first: the refused one must not keep it.
    scene.function.set_scan_dynamic_init(scene.scan, 1.0, 5.0, 3);
    scene.function.set_scan_dynamic_init(c.object, c.max_offset, c.radius, c.order);
    EXPECT_TRUE(recorder.contains("kordmfuncscan", 116));
    EXPECT_EQ(scene.function.get_dynamic_state(), 0);
    EXPECT_EQ(scene.function.get_scan_object(), nullptr);
    bool global = true, references = true;
    EXPECT_FALSE(scene.function.init(global, references));
    const std::vector<Kor3dPoint> start = scan_positions(scene.scan);
    scene.function.set_scan_dynamic_doit(scan_line_down(kScanCentre, kScanCentre));
    EXPECT_TRUE(recorder.contains("kordmfuncscan", 135));
    EXPECT_TRUE(scene.function.doit(false));
    EXPECT_EQ(scan_positions(scene.scan), start);
  }
  not_a_mesh->delete_object(false);
}

TEST(KorDMFuncScan, AStepNeedsALineOfItsOwnSinceTheSetUp) {
  ScanScene scene;
  KorAssertionRecorder recorder;
  scene.function.set_scan_dynamic_init(scene.scan, 1.0, 5.0, 3);
  bool global = false, references = false;
  ASSERT_TRUE(scene.function.init(global, references));
  const std::vector<Kor3dPoint> start = scan_positions(scene.scan);
  EXPECT_FALSE(scene.function.doit(false));
  EXPECT_TRUE(recorder.contains("kordmfuncscan", 150));
  // A line with a null vector or not finite is not kept either.
  scene.function.set_scan_dynamic_doit(Kor3dLine(Kor3dPoint(50, 50, 20), Kor3dVector(0, 0, 0)));
  scene.function.set_scan_dynamic_doit(Kor3dLine(Kor3dPoint(std::nan(""), 50, 20), Kor3dVector(0, 0, -1)));
  EXPECT_EQ(scene.function.get_pick_line(), nullptr);
  EXPECT_FALSE(scene.function.doit(false));
  EXPECT_EQ(scan_positions(scene.scan), start);
  {
    // The line is copied: the caller's line may go.
    const Kor3dLine line = scan_line_down(kScanCentre, kScanCentre);
    scene.function.set_scan_dynamic_doit(line);
  }
  EXPECT_TRUE(scene.function.doit(false));
  EXPECT_NE(scan_positions(scene.scan), start);
  scene.function.exit();
}

TEST(KorDMFuncScan, InitFlagsReferencesAndDrawShowsThePatch) {
  KorDiDraw view;
  ScanScene scene(2, &view);
  scene.modifier.set_view_level(1);
  scene.function.set_scan_dynamic_init(scene.scan, 1.0, 5.0, 3);
  bool global = true, references = false;
  ASSERT_TRUE(scene.function.init(global, references));
  EXPECT_TRUE(references);
  EXPECT_FALSE(global);
  const std::size_t items = view.n_items();
  scene.function.set_scan_dynamic_doit(scan_line_down(kScanCentre, kScanCentre));
  ASSERT_TRUE(scene.function.doit(false));
  EXPECT_EQ(view.n_items(), items + 1);
  // Each step replaces the patch: the view still shows one, and it lies under the new line
  // (LeakSanitizer checks that the patch before is freed).
  scene.function.set_scan_dynamic_doit(scan_line_down(kScanCentre + 3, kScanCentre));
  ASSERT_TRUE(scene.function.doit(false));
  EXPECT_EQ(view.n_items(), items + 1);
  ASSERT_NE(scene.function.get_patch_object(), nullptr);
  const auto* patch = dynamic_cast<const KorCgSurface*>(scene.function.get_patch_object()->get_working_entity());
  ASSERT_NE(patch, nullptr);
  const Kor3dPoint centre = patch->position(KorUVPar(0.5, 0.5));
  EXPECT_LT(std::hypot(centre.x() - (kScanCentre + 3), centre.y() - kScanCentre), 1.0);
  scene.function.clear_display();
  EXPECT_EQ(view.n_items(), items);
  scene.function.exit();
}

TEST(KorDMFuncScan, RunsAsTheModifiersDynamicFunction) {
  ScanScene scene;
  scene.function.set_scan_dynamic_init(scene.scan, 1.0, 6.0, 3);
  KorDMOutput output;
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_init(Kor3dDirection(Kor3dVector(0, 0, 1)), output));
  const std::vector<Kor3dPoint> start = scan_positions(scene.scan);
  double top = 0.0;
  for (const Kor3dPoint& p : start) top = std::max(top, p.z());
  for (int k = 0; k < 3; ++k) {
    scene.function.set_scan_dynamic_doit(scan_line_down(kScanCentre, kScanCentre));
    ASSERT_TRUE(scene.modifier.apply_dynamic_function_doit(output));
  }
  double top_after = 0.0;
  for (const Kor3dPoint& p : scan_positions(scene.scan)) top_after = std::max(top_after, p.z());
  // Three steps towards a patch over a narrow bump flatten it markedly.
  EXPECT_LT(top_after, 0.5 * top);
  EXPECT_TRUE(scene.modifier.apply_dynamic_function_exit());
  EXPECT_EQ(scene.function.get_dynamic_state(), 0);
}
