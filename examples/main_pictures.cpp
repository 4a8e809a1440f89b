// blx_main_pictures: pictures of the engine's results with the engine's own
// display items, as a designer looks at them (PNG files, 800 x 600):
//   patchwork-lifted.png      four bicubic pieces of a quadric joined with
//                             curvature continuity, one piece lifted: the
//                             continuity markers at the seams and the
//                             position, tangent and curvature deviations of
//                             the seams that broke
//   patchwork-readjusted.png  the same after the readjustment pass: the seams
//                             hold again, only the markers stay
//   crowning.png              a flat plate crowned by two vectors: the plate
//                             coloured by its displacement (legend at the
//                             right), the vector lengths and the displacements
//                             reached as labels
//   quick-surfacing.png       a 4 x 4 network of curves over a saddle surfaced
//                             with tangent continuity: the surfaces, the
//                             network, and the function's knots, connections
//                             and face outlines
//
//   blx_main_pictures <folder>
// Prints "picture <path>" for each file; exit code 0 when every picture was
// written, 1 otherwise (with the reason on the error stream), 2 for a wrong
// call.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KorCgBezierCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorDMControl.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"
#include "KorDMTestDatabase.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoParams.h"
#include "KorDMTopoUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiRender.h"
#include "KorHashMap.h"
#include "KorSbQrtBSpline.h"

namespace {

// A view of the shapes a picture shows besides the engine's display items.
struct PictureShapes {
  KorDiDraw view;
  std::vector<KorDiItemKey*> keys;
  std::vector<std::unique_ptr<KorAttrib>> attributes;

  ~PictureShapes() {
    for (KorDiItemKey*& key : keys) view.remove_item(key);
  }
  void show(const KorObject* object, int colour, int width = 1) {
    std::unique_ptr<KorAttrib> attribute(view.create_attribute(object));
    auto* style = dynamic_cast<KorDaGaAttrib*>(attribute.get());
    if (!style) return;
    (void)style->set_setting(0, colour);
    if (const int at = style->find_setting("line_width"); at >= 0) (void)style->set_setting(at, width);
    KorDiItemKey* key = nullptr;
    if (view.add_item(key, object, attribute.get())) keys.push_back(key);
    attributes.push_back(std::move(attribute));
  }
};

bool picture(const std::string& path, const std::vector<const KorDiDraw*>& views, const Kor3dVector& sight) {
  KorDiRenderOptions options;
  options.camera.direction = sight;
  KorDiRenderer renderer(options);
  KorResult result = renderer.render(views);
  if (result.ok()) result = renderer.write_png(path);
  if (!result.ok()) {
    std::fprintf(stderr, "blx_main_pictures: %s: %s\n", path.c_str(), result.message().c_str());
    return false;
  }
  for (const std::string& warning : renderer.warnings())
    std::fprintf(stderr, "blx_main_pictures: %s: %s\n", path.c_str(), warning.c_str());
  std::printf("picture %s\n", path.c_str());
  return true;
}

// ---- the patchwork: the pieces of the quadric 0.2 (u - 1)^2 + 0.15 (v - 1)^2 + 0.1 u v over [0, 2]^2
bool patchwork_pictures(const std::string& folder) {
  KorDMObject* pieces[4];
  for (int k = 0; k < 4; ++k) {
    KorCgEntity* piece = KorCgTest_make_graph_piece({0.2, 0.15, 0.1, 1.0, 1.0}, k % 2, k / 2);
    pieces[k] = new KorDMObject(piece, nullptr);
  }
  KorDMObject* a = pieces[0];
  KorDiDraw display;
  auto* topo = new KorDMTopo(14, nullptr);
  // Tolerances: distance 1e-6, tangent angle 1e-3, curvature 5 %, torsion
  // 1e-3; the markers and the position, tangent and curvature deviations shown.
  KorDMParam::Topo settings(1, true, false, true, 1e-6, 1e-3, 0.05, 1e-3, 1e-6, 1e-3, 0.05, 1e-3, true, true, true,
                            false, 28, 24, 11, 19);
  topo->set_parameter(settings);
  topo->attach_view(&display);
  for (KorDMObject* o : pieces) topo->add_object(o, false);
  topo->connect_all(2, 2, 2, 1, nullptr);

  KorArray<KorDMObject*> moved;
  moved.append(a);
  KorDMTopoAdjustInfo info;
  KorScHashMap<KorDMObject*, KorDMTopoAdjustInfo*> faces;
  prepare_adjust_aux(false, true, false, false, moved, *topo, info, faces, a, nullptr);
  auto* lifted = dynamic_cast<KorCgSplineSurface*>(a->get_working_entity());
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j)
      (void)lifted->set_control_point(
          i, j, lifted->control_point(i, j) + Kor3dVector(0.0, 0.0, 0.1 * (1.0 + static_cast<double>(i * j) / 36.0)));

  const Kor3dVector sight(-1.0, -0.7, -0.55);
  auto shot = [&](const std::string& name) {
    topo->draw();
    PictureShapes shapes;
    for (KorDMObject* o : pieces) shapes.show(o->get_working_entity(), 20);
    return picture(folder + "/" + name, {&shapes.view, &display}, sight);
  };
  bool ok = shot("patchwork-lifted.png");
  const bool adjusted = adjust_aux(*topo, info, faces);
  if (!adjusted) std::fprintf(stderr, "blx_main_pictures: the readjustment pass failed\n");
  ok = shot("patchwork-readjusted.png") && adjusted && ok;
  for (auto& entry : faces) delete entry.second;

  topo->attach_view(nullptr);
  for (KorDMObject* o : pieces) {
    topo->remove_object(o, false);
    o->delete_object(false);
  }
  topo->delete_object(false);
  return ok;
}

// ---- the crowning: a flat bicubic plate of 10 x 10 control points over [0, 100]^2, its reference the plane below
KorCgSplineSurface* crowning_surface(int n, double z) {
  const int degree = n == 2 ? 1 : 3;
  const KorSbQrtBSpline basis(degree, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - degree + 1), 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) points.append(Kor3dPoint(100.0 * i / (n - 1), 100.0 * j / (n - 1), z));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

bool crowning_picture(const std::string& folder) {
  KorDiDraw display;
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorCgEntity* plate_entity = crowning_surface(10, 0.0);
  auto* plate = new KorDMObject(plate_entity, nullptr);
  objects.add_object(plate, true, false);
  objects.attach_to_modifier(&modifier, 1);
  KorCgEntity* plane_entity = crowning_surface(2, 0.0);
  references.add_object(new KorDMObject(plane_entity, nullptr), true, false);
  references.attach_to_modifier(&modifier, 2);
  modifier.set_parameter_glob_mod(
      KorDMParam::GlobMod(true, 3, false, false, Kor3dDirection::z_dir(), true, false, 50.0, 0.0));
  auto crowning = std::make_unique<KorDMFuncCrowning>(&modifier);
  modifier.attach_view(&display);
  // The displacement coloured over +-12, smooth transition, applied.
  crowning->set_parameter(true, false, 12.0, 1, true, 0.1, 1.0, &control);
  Kor3dPoint foot;
  Kor3dDirection direction;
  bool ok = crowning->define_vector(-1, plate, Kor3dPoint(35, 40, 0), 12.0, foot, direction) &&
            crowning->define_vector(-1, plate, Kor3dPoint(70, 65, 0), -6.0, foot, direction);
  // The crowning moves the plate once through its relation, as the modifier's run does.
  bool a = false, b = false;
  crowning->init(a, b);
  crowning->exit();
  KorDMRef& modeller = modifier.get_glob_modeller();
  modeller.update_relations(false);
  KorDMRefBase* relation = modeller.get_relation(plate);
  ok = ok && relation && relation->init(true) && relation->doit(nullptr, nullptr, nullptr);
  if (relation) relation->exit();
  if (!ok) std::fprintf(stderr, "blx_main_pictures: the crowning did not run\n");
  crowning->draw();
  ok = picture(folder + "/crowning.png", {&display}, Kor3dVector(-0.5, -1.0, -0.4)) && ok;
  crowning.reset();
  modifier.attach_view(nullptr);
  return ok;
}

// ---- quick surfacing: isolines of the saddle z = 0.06 (x - 3)^2 - 0.05 (y - 3)^2 + 0.02 x y over [0, 6]^2
double saddle(double x, double y) {
  return 0.06 * (x - 3.0) * (x - 3.0) - 0.05 * (y - 3.0) * (y - 3.0) + 0.02 * x * y;
}

// The isoline as a cubic Bezier curve (exact: the height is quadratic along it).
KorCgEntity* saddle_isoline(bool along_y, double c) {
  auto point = [&](double t) { return along_y ? Kor3dPoint(c, t, saddle(c, t)) : Kor3dPoint(t, c, saddle(t, c)); };
  auto slope = [&](double t) {
    const double h = 1e-4;
    const double dz =
        along_y ? (saddle(c, t + h) - saddle(c, t - h)) / (2 * h) : (saddle(t + h, c) - saddle(t - h, c)) / (2 * h);
    return along_y ? Kor3dVector(0.0, 6.0, 6.0 * dz) : Kor3dVector(6.0, 0.0, 6.0 * dz);
  };
  return new KorCgBezierCurve({point(0.0), point(0.0) + slope(0.0) / 3.0, point(6.0) - slope(6.0) / 3.0, point(6.0)});
}

struct QuickSurfacingScene {
  QuickSurfacingScene()
      : control(&db, nullptr, &display, nullptr),
        modifier(control.get_proj_base(), nullptr, &display, nullptr),
        function(10.0, 25.0, 0.01, 3, true) {}
  KorDMTestDatabase db;
  KorDiDraw display;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncQuickSurfacing function;
};

bool quick_surfacing_picture(const std::string& folder) {
  QuickSurfacingScene scene;
  bool ok = scene.objects.attach_to_modifier(&scene.modifier, 1);
  scene.function.attach_modifier(&scene.modifier);
  scene.modifier.get_topo(1)->set_parameter(KorDMParam::Topo(1, true, false, false, 1e-3, 0.01, 0.05, 0.01, 1e-3, 0.01,
                                                             0.05, 0.01, false, false, false, false, 28, 24, 11, 19));
  KorDMFuncQuickSurfacingParameter parameter;
  parameter.object_set = &scene.objects;
  parameter.rep_type = 1;
  parameter.order = 4;
  parameter.segments = 1;
  parameter.smoothing_factor = 0.1;
  ok = scene.function.set_parameter(parameter) && ok;
  KorArray<KorCgEntity*> network;
  PictureShapes shapes;
  for (int k = 0; k <= 4; ++k)
    for (const bool along_y : {true, false}) {
      KorCgEntity* curve = saddle_isoline(along_y, 1.5 * k);
      shapes.show(curve, 15, 2);
      network.append(curve);
    }
  // At view level 2 the function shows its knots, connections and face outlines as it runs.
  scene.modifier.set_view_level(2);
  scene.function.set_selected_curves(network);
  const KorArray<KorDMObject*>& surfaces = scene.function.get_new_surfaces();
  if (surfaces.size() != 16) {
    std::fprintf(stderr, "blx_main_pictures: quick surfacing gave %zu surfaces, not 16\n", surfaces.size());
    ok = false;
  }
  for (KorDMObject* object : surfaces) shapes.show(object->get_working_entity(), 20);
  return picture(folder + "/quick-surfacing.png", {&shapes.view, &scene.display}, Kor3dVector(-0.7, -1.0, -0.8)) && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: blx_main_pictures <folder>\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = patchwork_pictures(folder);
  ok = crowning_picture(folder) && ok;
  ok = quick_surfacing_picture(folder) && ok;
  return ok ? 0 : 1;
}
