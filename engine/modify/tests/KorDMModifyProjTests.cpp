// The modifier's projection share: a dynamic function's run drives the
// projection step of the objects to modify (checked by sampling the curve
// against the reference plane and reading its diagnosis), new diagnosis
// options recompute or redraw as the options' copy reports, and reported
// modifications reach the step of the object's role (a face modelled
// through its boundary by its half-edges).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorDMControl.h"
#include "KorDMFunc.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// A cubic curve lying `lift` above the plane z = 0.2 x + 0.1 y (every
// control point is).
KorCgSplineCurve* modproj_curve(double lift) {
  return basics_test_curve_over_tilted_plane(lift);
}

// Largest distance of the curve's samples from the plane, along its normal.
double modproj_worst_distance(const KorDMObject* object) {
  const auto* c = static_cast<const KorCgCurve*>(object->get_working_entity());
  double worst = 0.0;
  for (int i = 0; i <= 40; ++i) {
    const Kor3dPoint p = c->position(c->start_param() + (c->end_param() - c->start_param()) * i / 40.0);
    worst = std::max(worst, std::fabs(p.z() - 0.2 * p.x() - 0.1 * p.y()) / std::sqrt(1.05));
  }
  return worst;
}

// Every sample distance of the object's diagnosis lies within `tolerance`
// of `expected` (absolute values), and there are samples.
void modproj_expect_diagnosis(KorDMObject* object, double expected, double tolerance, const char* what) {
  const KorDMProjDiag* diagnosis = object->get_proj_diag();
  ASSERT_NE(diagnosis, nullptr) << what;
  ASSERT_GT(diagnosis->get_number_points(), 0) << what;
  for (int i = 0; i < diagnosis->get_number_points(); ++i)
    EXPECT_NEAR(std::fabs(diagnosis->get_distance(i)), expected, tolerance) << what << " sample " << i;
}

// A session with the plane as projection object (surface projection,
// closest point) and a modifier with one curve to modify.
struct ModProjScene {
  ModProjScene() {
    KorCgEntity* plane = nullptr;
    const KorInterval u(-1.0, 7.0), v(-3.0, 4.0);
    plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0.2), Kor3dVector(0, 1, 0.1), &u, &v);
    control.get_proj_base()->set_parameter(
        KorDMParam::Proj(2, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
    EXPECT_TRUE(control.get_proj_object_set()->add_object(new KorDMObject(plane, nullptr), false, false));
    KorCgEntity* entity = modproj_curve(0.5);
    curve = new KorDMObject(entity, nullptr);
    EXPECT_TRUE(objects.add_object(curve, false, false));
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
  }
  KorDMParam::ProjControl settings(const KorDMProjDiagOptions& options) const {
    return KorDMParam::ProjControl(true, true, true, false, false, options);
  }

  KorDMControl control;
  KorDMModify modifier{control.get_proj_base(), nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObject* curve = nullptr;
};

// Marks its targets modified in init; each doit gives them a new curve:
// `lift` above the plane, or the curve `make` builds.
class ModProjLiftFunc : public KorDMFunc {
 public:
  ModProjLiftFunc(std::vector<KorDMObject*> targets, double lift)
      : ModProjLiftFunc(std::move(targets), [lift] { return modproj_curve(lift); }) {}
  ModProjLiftFunc(std::vector<KorDMObject*> targets, std::function<KorCgSplineCurve*()> make)
      : targets_(std::move(targets)), make_(std::move(make)) {}
  bool init(bool& run, bool& references) override {
    run = false;
    references = false;
    for (KorDMObject* o : targets_) o->is_modified(1, false);
    return true;
  }
  bool doit(bool) override {
    for (KorDMObject* o : targets_) {
      std::unique_ptr<KorCgSplineCurve> moved(make_());
      o->update_geometry(moved.get(), false);
    }
    ++steps;
    return true;
  }
  bool exit() override { return true; }
  int steps = 0;

 private:
  std::vector<KorDMObject*> targets_;
  std::function<KorCgSplineCurve*()> make_;
};

// A scan bent at a right angle along y = 0, z = 4: the top z = 4 over
// [0, 4] x [0, 4] and the wall y = 0 below it down to z = 0, on a unit grid
// of triangles, normals outwards (+z, -y).
KorScMesh* modproj_bent_scan() {
  auto* mesh = new KorScMesh1();
  std::map<std::pair<int, int>, KorScVertex*> top, wall;
  auto at_top = [&](int x, int y) {
    KorScVertex*& v = y == 0 ? wall[{x, 4}] : top[{x, y}];
    if (!v) v = mesh->create_vertex(Kor3dPoint(x, y, 4));
    return v;
  };
  auto at_wall = [&](int x, int z) {
    KorScVertex*& v = wall[{x, z}];
    if (!v) v = mesh->create_vertex(Kor3dPoint(x, 0, z));
    return v;
  };
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      mesh->create_face(KorArray<KorScVertex*>{at_top(i, j), at_top(i + 1, j), at_top(i + 1, j + 1)});
      mesh->create_face(KorArray<KorScVertex*>{at_top(i, j), at_top(i + 1, j + 1), at_top(i, j + 1)});
      mesh->create_face(KorArray<KorScVertex*>{at_wall(i + 1, j + 1), at_wall(i, j + 1), at_wall(i, j)});
      mesh->create_face(KorArray<KorScVertex*>{at_wall(i + 1, j + 1), at_wall(i, j), at_wall(i + 1, j)});
    }
  return mesh;
}

// A straight cubic curve along x at (y, z).
KorCgSplineCurve* modproj_straight(double y, double z) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(0.5 + 3.0 * static_cast<double>(i) / static_cast<double>(basis.n_coeff() - 1), y, z));
  return new KorCgSplineCurve(basis, points);
}

// A session whose only projection object is the bent scan (projection type
// as given), with a modifier attached to the base and one straight curve to
// modify at (y, z), its diagnosis on every sample.
struct ModScanScene {
  ModScanScene(int type, double y, double z) {
    base->set_parameter(
        KorDMParam::Proj(type, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
    KorCgEntity* entity = modproj_bent_scan();
    scan = new KorDMObject(entity, nullptr);
    EXPECT_TRUE(control.get_proj_object_set()->add_object(scan, false, false));
    base->attach_modifier(&modifier);
    entity = modproj_straight(y, z);
    curve = new KorDMObject(entity, nullptr);
    EXPECT_TRUE(objects.add_object(curve, false, false));
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
  }
  ~ModScanScene() { base->attach_modifier(nullptr); }
  void diagnose_every_sample() {
    KorDMProjDiagOptions options;
    options.flags[1] = true;
    modifier.set_parameter_proj(KorDMParam::ProjControl(true, true, true, false, false, options));
  }

  KorDMControl control;
  KorDMProjBase* base = control.get_proj_base();
  KorDMModify modifier{base, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObject* scan = nullptr;
  KorDMObject* curve = nullptr;
};

}  // namespace

TEST(KorDMModifyProj, AFunctionStepReprojectsItsObjectsAndRefreshesTheirDiagnoses) {
  KorAssertionRecorder recorder;
  ModProjScene scene;
  KorDMProjDiagOptions options;
  options.flags[1] = true;
  scene.modifier.set_parameter_proj(scene.settings(options));
  ASSERT_TRUE(scene.modifier.project_geometry());

  ModProjLiftFunc function({scene.curve}, 1.2);
  KorDMOutput output;
  EXPECT_FALSE(scene.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));  // none attached
  scene.modifier.attach_dynamic_function(&function);
  EXPECT_EQ(function.get_modifier(), &scene.modifier);
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  const KorDMProj& step = scene.modifier.get_proj(1);
  EXPECT_TRUE(step.is_active());
  EXPECT_FALSE(scene.modifier.get_proj(2).is_active());
  // After init the diagnosis shows the curve where it is, 0.5 above.
  modproj_expect_diagnosis(scene.curve, 0.5 / std::sqrt(1.05), 1e-6, "after init");

  for (int drag = 0; drag < 2; ++drag) {
    ASSERT_TRUE(scene.modifier.apply_dynamic_function_doit(output));
    EXPECT_LE(modproj_worst_distance(scene.curve), 1e-6) << drag;
    modproj_expect_diagnosis(scene.curve, 0.0, 1e-6, "after a step");
    EXPECT_EQ(output.objects, KorArray<KorDMObject*>{scene.curve});
  }
  EXPECT_EQ(function.steps, 2);
  EXPECT_TRUE(scene.modifier.apply_dynamic_function_exit());
  EXPECT_FALSE(step.is_active());
  EXPECT_TRUE(step.get_modified_objects().empty());
  EXPECT_EQ(scene.modifier.get_current_function(), nullptr);
  EXPECT_FALSE(scene.modifier.apply_dynamic_function_doit(output));
  EXPECT_FALSE(scene.modifier.apply_dynamic_function_exit());
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 1470}, {"kordmmodify", 1490}, {"kordmmodify", 1500}}));

  // With projection off the step stays idle and the curve where the function put it.
  scene.modifier.set_parameter_proj(KorDMParam::ProjControl(true, false, true, false, false, options));
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  EXPECT_FALSE(step.is_active());
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_doit(output));
  EXPECT_NEAR(modproj_worst_distance(scene.curve), 1.2 / std::sqrt(1.05), 1e-9);
  EXPECT_TRUE(scene.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(step.get_modified_objects().empty());
}

TEST(KorDMModifyProj, NewOptionsRecomputeOrRedrawOnlyAsTheirCopyReports) {
  ModProjScene scene;
  KorDMProjDiagOptions options;
  struct Row {
    const char* change;
    void (*apply)(KorDMProjDiagOptions&);
    int recomputes, redraws;
  };
  const Row rows[] = {
      {"flag 1 on", [](KorDMProjDiagOptions& o) { o.flags[1] = true; }, 1, 0},
      {"same options", [](KorDMProjDiagOptions&) {}, 0, 0},
      {"gap distance", [](KorDMProjDiagOptions& o) { o.values[0] = 0.3; }, 0, 0},
      {"deviation scale", [](KorDMProjDiagOptions& o) { o.values[2] = 2.0; }, 0, 1},
      {"limit while unused", [](KorDMProjDiagOptions& o) { o.limit = 3.0; }, 0, 0},
      {"flag 1 off", [](KorDMProjDiagOptions& o) { o.flags[1] = false; }, 0, 1},
      {"flag 0 on", [](KorDMProjDiagOptions& o) { o.flags[0] = true; }, 1, 0},
      {"discretization", [](KorDMProjDiagOptions& o) { o.discretization = 12; }, 1, 0},
  };
  for (const Row& row : rows) {
    const int recomputes = scene.modifier.n_diag_recomputes();
    const int redraws = scene.modifier.n_diag_redraws();
    row.apply(options);
    scene.modifier.set_parameter_proj(scene.settings(options));
    EXPECT_EQ(scene.modifier.n_diag_recomputes() - recomputes, row.recomputes) << row.change;
    EXPECT_EQ(scene.modifier.n_diag_redraws() - redraws, row.redraws) << row.change;
  }
  EXPECT_EQ(scene.modifier.get_diag_options().discretization, 12);
  EXPECT_EQ(scene.modifier.get_diag_options().values[0], 0.3);

  // The curve moved without a refresh: a redraw keeps the old deviations, a
  // recompute measures the new position.
  std::unique_ptr<KorCgSplineCurve> moved(modproj_curve(0.9));
  scene.curve->update_geometry(moved.get(), false);
  modproj_expect_diagnosis(scene.curve, 0.5 / std::sqrt(1.05), 1e-6, "before");
  options.values[3] = 0.25;
  scene.modifier.set_parameter_proj(scene.settings(options));
  modproj_expect_diagnosis(scene.curve, 0.5 / std::sqrt(1.05), 1e-6, "redrawn");
  options.discretization = 16;
  scene.modifier.set_parameter_proj(scene.settings(options));
  modproj_expect_diagnosis(scene.curve, 0.9 / std::sqrt(1.05), 1e-6, "recomputed");
}

TEST(KorDMModifyProj, ModificationsReachTheStepOfTheirRoleAndBoundaryFacesByTheirHalfEdges) {
  ModProjScene scene;
  KorDMObjectSet references(&scene.control, 1, 2);
  ASSERT_TRUE(references.attach_to_modifier(&scene.modifier, 2));
  KorCgEntity* r = modproj_curve(2.0);
  auto* reference = new KorDMObject(r, nullptr);
  ASSERT_TRUE(references.add_object(reference, false, false));
  KorCgEntity* f1 = KorBrTest_make_planar_square();
  KorCgEntity* f2 = KorBrTest_make_planar_square();
  auto* boundary_face = new KorDMObject(f1, nullptr);
  auto* surface_face = new KorDMObject(f2, nullptr);
  ASSERT_TRUE(scene.objects.add_object(boundary_face, false, false));
  ASSERT_TRUE(scene.objects.add_object(surface_face, false, false));
  boundary_face->set_modeling_mode(2);
  ASSERT_FALSE(boundary_face->get_half_edges().empty());
  ASSERT_FALSE(surface_face->get_half_edges().empty());

  scene.curve->is_modified(1, false);
  reference->is_modified(3, false);
  boundary_face->is_modified(1, false);
  surface_face->get_half_edges()[0]->is_modified(1, false);

  const KorScHashMap<KorDMObject*, int>& geometry = scene.modifier.get_proj(1).get_modified_objects();
  const KorScHashMap<KorDMObject*, int>& referenced = scene.modifier.get_proj(2).get_modified_objects();
  EXPECT_TRUE(geometry.contains(scene.curve));
  EXPECT_FALSE(geometry.contains(reference));
  ASSERT_TRUE(referenced.contains(reference));
  EXPECT_EQ(*referenced.find(reference), 3);
  EXPECT_EQ(referenced.size(), 1u);
  EXPECT_FALSE(geometry.contains(boundary_face));
  for (KorDMObject* half_edge : boundary_face->get_half_edges()) EXPECT_TRUE(geometry.contains(half_edge));
  EXPECT_TRUE(geometry.contains(surface_face));  // a half-edge of a surface-modelled face stands for its face
  EXPECT_FALSE(geometry.contains(surface_face->get_half_edges()[0]));
  EXPECT_EQ(geometry.size(), 2u + boundary_face->get_half_edges().size());
}

TEST(KorDMModifyProj, ARigidGroupBringsItsUnmodifiedMemberAlongAndMovesAsOne) {
  KorAssertionRecorder recorder;
  ModProjScene scene;
  // A second curve starting where the first ends, both rigid and joined.
  const auto* first = static_cast<const KorCgCurve*>(scene.curve->get_working_entity());
  const Kor3dPoint joint = first->end_position();
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
    const double s = static_cast<double>(i) / static_cast<double>(basis.n_coeff() - 1);
    const double x = joint.x() + 2.0 * s, y = joint.y() - 2.5 * s * s;
    points.append(Kor3dPoint(x, y, 0.2 * x + 0.1 * y + 0.5));
  }
  KorCgEntity* e = new KorCgSplineCurve(basis, points);
  auto* second = new KorDMObject(e, nullptr);
  ASSERT_TRUE(scene.objects.add_object(second, false, false));
  for (KorDMObject* o : {scene.curve, second}) {
    KorDMProperty* rigid = new KorDMProperty(2);
    o->set_property(rigid);
  }
  KorDMTopo* topo = scene.modifier.get_topo(1);
  topo->set_parameter(KorDMParam::Topo(1, true, false, false, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, 1e-6, false,
                                       false, false, false, 28, 24, 11, 19));
  topo->connect_all(2, 1, 1, 1, nullptr);
  KorDMProjDiagOptions options;
  options.flags[1] = true;
  scene.modifier.set_parameter_proj(scene.settings(options));

  ModProjLiftFunc function({scene.curve}, 0.5);  // marks the first curve only
  scene.modifier.attach_dynamic_function(&function);
  KorDMOutput output;
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  const KorDMProj& step = scene.modifier.get_proj(1);
  ASSERT_EQ(step.get_rigid_components().size(), 1u);
  ASSERT_NE(step.get_modified_objects().find(second), nullptr);  // reported back through the modifier
  EXPECT_EQ(*step.get_modified_objects().find(second), 0);
  EXPECT_EQ(*step.get_modified_objects().find(scene.curve), 1);
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_doit(output));
  EXPECT_LE(modproj_worst_distance(scene.curve), 1e-6);
  EXPECT_LE(modproj_worst_distance(second), 1e-6);
  const auto* a = static_cast<const KorCgCurve*>(scene.curve->get_working_entity());
  const auto* b = static_cast<const KorCgCurve*>(second->get_working_entity());
  EXPECT_LE(a->end_position().distance(b->start_position()), 1e-9);
  modproj_expect_diagnosis(second, 0.0, 1e-6, "the member brought along");
  EXPECT_TRUE(scene.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(step.get_rigid_components().empty());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMModifyProj, WithFeatureLinesInUseAFunctionStepPutsItsCurveOnThemAndMeasuresAgainstThem) {
  KorAssertionRecorder recorder;
  ModScanScene scene(4, -0.3, 4.4);
  double angle = 1.0;
  ASSERT_TRUE(scene.base->scan_feature_line_sharp_bend(true, false, Kor3dLine(), 0.0, angle));
  scene.diagnose_every_sample();
  EXPECT_EQ(scene.base->get_current_projection_type(), 1);  // a curve under modification, lines in use
  ModProjLiftFunc function({scene.curve}, [] { return modproj_straight(-0.2, 4.3); });
  scene.modifier.attach_dynamic_function(&function);
  KorDMOutput output;
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output));
  // Where the curve is: 0.5 from the bend line y = 0, z = 4.
  modproj_expect_diagnosis(scene.curve, 0.5, 1e-9, "after init");
  ASSERT_TRUE(scene.modifier.apply_dynamic_function_doit(output));
  EXPECT_TRUE(scene.base->feature_lines_in_use());
  const auto* c = static_cast<const KorCgCurve*>(scene.curve->get_working_entity());
  for (int k = 0; k <= 20; ++k) {
    const Kor3dPoint p = c->position(c->start_param() + (c->end_param() - c->start_param()) * k / 20.0);
    EXPECT_NEAR(p.y(), 0.0, 1e-3) << k;
    EXPECT_NEAR(p.z(), 4.0, 1e-3) << k;
  }
  modproj_expect_diagnosis(scene.curve, 0.0, 1e-3, "after a step");
  EXPECT_TRUE(scene.modifier.apply_dynamic_function_exit());
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMModifyProj, ScanRegionChangesRemeasureTheModifiersObjectsAgainstTheNewRegion) {
  KorAssertionRecorder recorder;
  // Projection onto the mesh box, which covers the selected vertices of a
  // scan with a selection and the whole scan otherwise; the curve 0.5 in
  // front of the wall.
  ModScanScene scene(3, -0.5, 2.0);
  scene.diagnose_every_sample();
  modproj_expect_diagnosis(scene.curve, 0.5, 1e-9, "whole scan");

  // The top alone: the nearest point is on the bend line, 2 up and 0.5 back.
  const Kor3dLine down(Kor3dPoint(2.2, 2.3, 10.0), Kor3dVector(0, 0, -1));
  ASSERT_TRUE(scene.base->scan_region_flat(scene.scan, down, 0.1, true, false));
  modproj_expect_diagnosis(scene.curve, std::sqrt(4.25), 1e-9, "top region");
  // Freeing the others' regions keeps this one and asks for nothing.
  const int recomputes = scene.modifier.n_diag_recomputes();
  scene.base->scan_region_free(scene.scan);
  EXPECT_EQ(scene.modifier.n_diag_recomputes(), recomputes);
  // Freeing every region measures against the whole scan again.
  scene.base->scan_region_free(nullptr);
  EXPECT_GT(scene.modifier.n_diag_recomputes(), recomputes);
  modproj_expect_diagnosis(scene.curve, 0.5, 1e-9, "freed");
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}
