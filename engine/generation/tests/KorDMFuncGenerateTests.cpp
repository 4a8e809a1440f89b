// The patch generator: the automatic patch spans the points of the objects
// to modify (checked by closest-point search on the patch and by its corners
// against the points' box), refuses points that span no rectangle, traces,
// and its static steps without a result object; the scan-region patch is the
// same box over the selected vertices; the result object is handed over once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KelCgDist.h"
#include "KorAssertionRecorder.h"
#include "KorCgBezierSurface.h"
#include "KorCgLine.h"
#include "KorDMControl.h"
#include "KorDMFuncGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorJournalRecorder.h"
#include "KorSb.h"
#include "KorScMesh.h"
#include "KorScRegionSelection.h"

namespace {

struct GenerateScene {
  void add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, nullptr);
    objects.add_object(object, true, false);
    added.push_back(object);
  }
  void attach() {
    objects.attach_to_modifier(&modifier, 1);
    modifier.attach_static_function(&generate);
  }
  // Every discretisation and control point of the objects.
  std::vector<Kor3dPoint> points() const {
    std::vector<Kor3dPoint> out;
    for (KorDMObject* o : added) {
      const KorCgEntity* e = o->get_working_entity();
      const KorDMDiscretization* disc = o->get_discretization(1);
      for (std::size_t i = 0; i < disc->n_points(); ++i) {
        Kor3dPoint p;
        disc->par(i)->evaluate(*e, p);
        out.push_back(p);
      }
      if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(e))
        for (std::size_t i = 0; i < c->n_control_points(); ++i) out.push_back(c->control_point(i));
      if (const auto* s = dynamic_cast<const KorCgControlPointSurface*>(e))
        for (std::size_t i = 0; i < s->n_control_points_u(); ++i)
          for (std::size_t j = 0; j < s->n_control_points_v(); ++j) out.push_back(s->control_point(i, j));
    }
    return out;
  }
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncGenerate generate;
  std::vector<KorDMObject*> added;
};

// Distance of p to the surface by the kernel's global closest-point search.
double generate_distance(const KorCgSurface& surface, const Kor3dPoint& p) {
  KorUVPar uv;
  double d = -1.0;
  EXPECT_TRUE(KelCgSrfDistPt(&surface, p, 1e-9, uv, d).ok());
  return d;
}

// The dome and the wave curve put into the tilted plane through `origin`
// spanned by a and b (their z lies along a * b).
Kor3dTransform generate_tilt(const Kor3dPoint& origin, const Kor3dVector& a, const Kor3dVector& b) {
  const Kor3dVector n = (a * b) / (a * b).length();
  return Kor3dTransform(a, b, n, origin.vector());
}

// A scan of the dome z = 1 - (x^2 + y^2) / 8 over an n x n grid on
// [-2, 2]^2, every vertex selected in a base that holds it.
struct DomeScan {
  explicit DomeScan(int n) {
    auto* mesh = new KorScMesh1();
    std::vector<KorScVertex*> v;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const double x = -2.0 + 4.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
        v.push_back(mesh->create_vertex(Kor3dPoint(x, y, 1.0 - (x * x + y * y) / 8.0)));
      }
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i) {
        mesh->create_face(KorArray<KorScVertex*>{v[i + n * j], v[i + 1 + n * j], v[i + 1 + n * (j + 1)]});
        mesh->create_face(KorArray<KorScVertex*>{v[i + n * j], v[i + 1 + n * (j + 1)], v[i + n * (j + 1)]});
      }
    KorCgEntity* entity = mesh;
    scan = new KorDMObject(entity, nullptr);
    EXPECT_TRUE(base.add_proj_object(scan, true));
    EXPECT_TRUE(base.scan_region_selection(
        KorScRegionSelection(Kor3dBBox(Kor3dPoint(-3, -3, -10), Kor3dPoint(3, 3, 10))), true, false));
    base.get_scan_region(selected);
  }
  ~DomeScan() {
    base.remove_proj_object(scan, true);
    scan->delete_object(false);
  }
  KorDMProjBase base{nullptr};
  KorDMObject* scan = nullptr;
  KorArray<KorScVertex*> selected;
};

}  // namespace

TEST(KorDMFuncGenerate, TheAutoPatchSpansThePointsOfAFlatScene) {
  // Flat dome (no bulge) and a flat wave in a tilted plane: every point lies
  // on the patch.
  const Kor3dVector a = Kor3dVector(1.0, 0.0, 0.6) / Kor3dVector(1.0, 0.0, 0.6).length();
  const Kor3dVector b(0.0, 1.0, 0.0);
  const Kor3dTransform tilt = generate_tilt(Kor3dPoint(3.0, -2.0, 5.0), a, b);
  GenerateScene scene;
  KorCgEntity* dome = basics_test_dome(0.0);
  dome->transform(tilt);
  KorCgSplineCurve* wave = basics_test_curve(1.0);
  wave->transform(Kor3dTransform::translation(Kor3dVector(9.0, 6.5, 0.0)));
  wave->transform(tilt);
  scene.add(dome);
  scene.add(wave);
  scene.attach();

  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(scene.generate.generate_auto_patch(nullptr, patch));
  std::unique_ptr<KorCgEntity> owned(patch);
  const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
  ASSERT_NE(bezier, nullptr);
  EXPECT_EQ(bezier->n_control_points_u(), 2u);
  EXPECT_EQ(bezier->n_control_points_v(), 2u);
  for (const Kor3dPoint& p : scene.points()) EXPECT_LT(generate_distance(*bezier, p), 1e-6);
}

TEST(KorDMFuncGenerate, PointsOffThePlaneAreFlattenedIntoIt) {
  // A bulging dome over [0, 10] x [0, 6] with the xy plane given: the
  // patch lies in the plane and reaches 0.1 % of each half extent beyond
  // the points' box on every side.
  GenerateScene scene;
  scene.add(basics_test_dome(2.0));
  scene.attach();
  const Kor3dPlane xy;
  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(scene.generate.generate_auto_patch(&xy, patch));
  std::unique_ptr<KorCgEntity> owned(patch);
  const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
  ASSERT_NE(bezier, nullptr);
  std::vector<std::pair<double, double>> corners, expected;
  for (std::size_t i = 0; i < 2; ++i)
    for (std::size_t j = 0; j < 2; ++j) {
      const Kor3dPoint c = bezier->control_point(i, j);
      EXPECT_NEAR(c.z(), 0.0, 1e-9);
      corners.emplace_back(c.x(), c.y());
    }
  for (double x : {-0.005, 10.005})
    for (double y : {-0.003, 6.003}) expected.emplace_back(x, y);
  std::sort(corners.begin(), corners.end());
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(corners[k].first, expected[k].first, 1e-9);
    EXPECT_NEAR(corners[k].second, expected[k].second, 1e-9);
  }
  // Every point, flattened, lies on the patch.
  for (const Kor3dPoint& p : scene.points()) EXPECT_LT(generate_distance(*bezier, Kor3dPoint(p.x(), p.y(), 0.0)), 1e-6);
}

TEST(KorDMFuncGenerate, NoPatchWithoutModifierPointsOrRectangle) {
  KorCgEntity* patch = nullptr;
  KorDMFuncGenerate alone;
  EXPECT_FALSE(alone.generate_auto_patch(nullptr, patch));
  EXPECT_FALSE(alone.generate_scan_region_patch(patch, nullptr));

  GenerateScene empty;
  empty.attach();
  EXPECT_FALSE(empty.generate.generate_auto_patch(nullptr, patch));
  EXPECT_EQ(patch, nullptr);

  // A straight cubic curve: its points lie on one line, with or without a
  // given plane (one holding the line and one across it).
  for (int plane_case = 0; plane_case < 3; ++plane_case) {
    GenerateScene line;
    KorArray<Kor3dPoint> pts;
    for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(1.0 + i, 2.0 + 2.0 * i, 0.5));
    line.add(new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 2, 1), pts));
    line.attach();
    const Kor3dPlane along;
    const Kor3dPlane across(Kor3dPoint(0, 0, 0), Kor3dDirection(Kor3dVector(1.0, 2.0, 0.0)));
    const Kor3dPlane* given = plane_case == 0 ? nullptr : (plane_case == 1 ? &along : &across);
    EXPECT_FALSE(line.generate.generate_auto_patch(given, patch)) << plane_case;
    EXPECT_EQ(patch, nullptr);
  }

  // A plane that is not finite: no patch.
  GenerateScene dome;
  dome.add(basics_test_dome(2.0));
  dome.attach();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Kor3dPlane lost(Kor3dPoint(nan, 0.0, 0.0), Kor3dDirection(Kor3dVector(0.0, 0.0, 1.0)));
  EXPECT_FALSE(dome.generate.generate_auto_patch(&lost, patch));
  EXPECT_EQ(patch, nullptr);

  // Without a selected scan-region vertex: no patch.
  KorDMControl control;
  KorDMFuncGenerate scan;
  EXPECT_FALSE(scan.generate_scan_region_patch(patch, control.get_proj_base()));
  EXPECT_EQ(patch, nullptr);
}

TEST(KorDMFuncGenerate, NoPatchWhenAPointOfTheObjectsIsNotFinite) {
  // The dome with a line beside it: a finite line gives a patch, a line
  // whose root is not finite gives none, with or without a given plane.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Kor3dPlane xy;
  struct Case {
    const char* name;
    Kor3dPoint root;
    const Kor3dPlane* plane;
    bool made;
  };
  const Case cases[] = {
      {"finite, fitted plane", Kor3dPoint(12.0, 3.0, 0.5), nullptr, true},
      {"finite, given plane", Kor3dPoint(12.0, 3.0, 0.5), &xy, true},
      {"NaN, fitted plane", Kor3dPoint(12.0, nan, 0.5), nullptr, false},
      {"NaN, given plane", Kor3dPoint(12.0, nan, 0.5), &xy, false},
      {"infinite, fitted plane", Kor3dPoint(inf, 3.0, 0.5), nullptr, false},
      {"infinite, given plane", Kor3dPoint(inf, 3.0, 0.5), &xy, false},
  };
  for (const Case& c : cases) {
    GenerateScene scene;
    scene.add(basics_test_dome(2.0));
    scene.add(new KorCgLine(c.root, Kor3dVector(1.0, 2.0, 0.0)));
    scene.attach();
    KorCgEntity* patch = nullptr;
    EXPECT_EQ(scene.generate.generate_auto_patch(c.plane, patch), c.made) << c.name;
    std::unique_ptr<KorCgEntity> owned(patch);
    EXPECT_EQ(patch != nullptr, c.made) << c.name;
    if (c.made && c.plane) {
      // The line's far end, flattened into the plane, lies on the patch.
      const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
      ASSERT_NE(bezier, nullptr) << c.name;
      const Kor3dPoint end = c.root + Kor3dVector(1.0, 2.0, 0.0);
      EXPECT_LT(generate_distance(*bezier, Kor3dPoint(end.x(), end.y(), 0.0)), 1e-6) << c.name;
    }
  }
}

TEST(KorDMFuncGenerate, TheScanRegionPatchSpansTheSelectedVertices) {
  // A 6 x 4 grid of triangles on a tilted plane; the selection box takes
  // the vertices with x up to 3.5 (columns 0 to 3).
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> v;
  for (int j = 0; j <= 4; ++j)
    for (int i = 0; i <= 6; ++i) v.push_back(mesh->create_vertex(Kor3dPoint(i, j, 0.3 * i - 0.2 * j)));
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i) {
      KorScVertex* a = v[i + 7 * j];
      KorScVertex* b = v[i + 1 + 7 * j];
      KorScVertex* c = v[i + 1 + 7 * (j + 1)];
      KorScVertex* d = v[i + 7 * (j + 1)];
      mesh->create_face(KorArray<KorScVertex*>{a, b, c});
      mesh->create_face(KorArray<KorScVertex*>{a, c, d});
    }
  KorCgEntity* entity = mesh;
  KorDMObject* scan = new KorDMObject(entity, nullptr);
  KorDMProjBase base(nullptr);
  ASSERT_TRUE(base.add_proj_object(scan, true));
  ASSERT_TRUE(base.scan_region_selection(
      KorScRegionSelection(Kor3dBBox(Kor3dPoint(-1, -1, -10), Kor3dPoint(3.5, 5, 10))), true, false));
  KorArray<KorScVertex*> selected;
  base.get_scan_region(selected);
  ASSERT_EQ(selected.size(), 20u);

  KorDMFuncGenerate generate;
  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(generate.generate_scan_region_patch(patch, &base));
  std::unique_ptr<KorCgEntity> owned(patch);
  const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
  ASSERT_NE(bezier, nullptr);
  for (KorScVertex* s : selected) EXPECT_LT(generate_distance(*bezier, s->point()), 1e-6);
  // The unselected columns lie off the patch, beyond its widened edge.
  EXPECT_GT(generate_distance(*bezier, v[6]->point()), 2.0);
  base.remove_proj_object(scan, true);
  scan->delete_object(false);
}

TEST(KorDMFuncGenerate, TracesTheAutoPatchAndRefusesStaticStepsWithoutResult) {
  KorAssertionRecorder recorder;
  // Outlives the scene: the modifier traces while the scene ends.
  KorJournalRecorder journal;
  GenerateScene scene;
  scene.modifier.attach_journal(&journal);
  scene.modifier.set_debug_level(1);
  scene.attach();
  journal.clear();
  KorCgEntity* patch = nullptr;
  EXPECT_FALSE(scene.generate.generate_auto_patch(nullptr, patch));
  EXPECT_EQ(journal.lines(), (std::vector<std::string>{"in: KorDMFuncGenerate::generate_auto_patch"}));

  // Parameters as the crowning reference passes them; nothing to hand over.
  KorDMObjectSet references(&scene.control, 1, 2);
  ASSERT_TRUE(references.attach_to_modifier(&scene.modifier, 2));
  scene.generate.set_parameter(&references, 1, 2, false, 1, 0.01, 0.0);
  EXPECT_TRUE(scene.generate.has_parameters());
  EXPECT_EQ(scene.generate.get_order(), 2);
  bool run = true, on_references = false;
  EXPECT_FALSE(scene.generate.init(run, on_references));
  EXPECT_FALSE(run);
  EXPECT_TRUE(on_references);
  EXPECT_FALSE(scene.generate.doit(false));
  EXPECT_TRUE(scene.generate.exit());
  EXPECT_TRUE(recorder.contains("kordmfuncgenerate", 999));
}

TEST(KorDMFuncGenerate, TheScanRegionPatchIsTheBoxUnderTheSelectionForEveryOrder) {
  DomeScan dome(9);
  ASSERT_EQ(dome.selected.size(), 81u);
  // Whatever the order asked, the raw patch is the bilinear box on the
  // vertices' plane at the foot of their widened box: every vertex lies
  // above it, the lowest by 0.05 % of their height range. A bilinear patch
  // cannot follow the dome.
  for (const int order : {2, 3, 5, KorSb::max_degree() + 2}) {
    SCOPED_TRACE(order);
    KorDMFuncGenerate generate;
    generate.set_parameter(nullptr, 1, order, true, 0, 0.0, 0.0);
    KorCgEntity* patch = nullptr;
    ASSERT_TRUE(generate.generate_scan_region_patch(patch, &dome.base));
    std::unique_ptr<KorCgEntity> owned(patch);
    const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
    ASSERT_NE(bezier, nullptr);
    EXPECT_EQ(bezier->degree_u(), 1);
    EXPECT_EQ(bezier->degree_v(), 1);
    const Kor3dPoint p0 = bezier->control_point(0, 0);
    Kor3dVector n = (bezier->control_point(1, 0) - p0) * (bezier->control_point(0, 1) - p0);
    ASSERT_TRUE(n.normalize());
    if (n.z() < 0.0) n = n * -1.0;
    double lowest = 1e300, highest = -1e300, before = 0.0;
    for (KorScVertex* s : dome.selected) {
      lowest = std::min(lowest, (s->point() - p0) % n);
      highest = std::max(highest, (s->point() - p0) % n);
      before = std::max(before, generate_distance(*bezier, s->point()));
    }
    EXPECT_NEAR(lowest, 0.0005 * (highest - lowest), 1e-9);
    EXPECT_GT(before, 0.4);
  }
}

TEST(KorDMFuncGenerate, TheNewObjectWrapsTheGeneratedPatchOnce) {
  DomeScan dome(5);
  KorDMFuncGenerate generate;
  EXPECT_EQ(generate.get_new_object(false, nullptr), nullptr);
  generate.set_parameter(nullptr, 1, 3, true, 0, 0.0, 0.0);
  KorCgEntity* patch = nullptr;
  ASSERT_TRUE(generate.generate_scan_region_patch(patch, &dome.base));
  // A raw patch not yet finished is no result object.
  EXPECT_EQ(generate.get_new_object(false, nullptr), nullptr);
  const KorCgEntity* made = patch;
  ASSERT_TRUE(generate.post_process(patch));
  EXPECT_EQ(patch, nullptr);  // taken over by the result object
  // Asked to store it without a set: nothing to store in, handed over all
  // the same.
  KorDMObject* object = generate.get_new_object(true, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->get_working_entity(), made);
  EXPECT_EQ(object->get_db_obj(), nullptr);
  EXPECT_EQ(generate.get_result_object(), nullptr);
  EXPECT_EQ(generate.get_new_object(false, nullptr), nullptr);
  object->delete_object(false);
}

TEST(KorDMFuncGenerate, PostProcessRefusesMissingEntitiesAndPatchesWithoutPoints) {
  KorDMFuncGenerate generate;
  generate.set_parameter(nullptr, 1, KorSb::max_degree() + 2, true, 0, 0.0, 0.0);
  EXPECT_EQ(generate.get_new_object(false, nullptr), nullptr);

  KorCgEntity* none = nullptr;
  EXPECT_FALSE(generate.post_process(none));
  EXPECT_LT(generate.get_deviation(), 0.0);
}
