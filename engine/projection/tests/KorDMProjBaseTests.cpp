// The projection base: versioned objects, parameters and the automatic type,
// projectors across undo, point projection by type; the diagnosis kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMMeshRegion.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMTestDatabase.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorJournalRecorder.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScRegionSelection.h"

TEST(KorDMProjBase, ProjectionObjectsAreVersioned) {
  KorCMCache cache;
  KorDMProjBase base(&cache);
  KorCgEntity* entity = basics_test_curve();
  auto* object = new KorDMObject(entity, &cache);
  ASSERT_TRUE(cache.open_step(1));
  EXPECT_TRUE(base.add_proj_object(object, true));
  EXPECT_FALSE(base.add_proj_object(object, true));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_FALSE(base.is_proj_object(object));
  EXPECT_FALSE(base.remove_proj_object(object, true));
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_TRUE(base.is_proj_object(object));
}

TEST(KorDMProjBase, AttachOperationsTraceTheirNames) {
  KorJournalRecorder unasked, first, second;
  KorDMProjBase base(nullptr);
  // A new base traces nothing until a level is asked for.
  EXPECT_EQ(base.get_debug_level(), 0);
  base.attach_journal(&unasked);
  base.attach_modifier(nullptr);
  base.set_view_level(2);
  EXPECT_TRUE(unasked.lines().empty());
  base.set_debug_level(1);  // traced at the level it had so far: nothing
  EXPECT_TRUE(unasked.lines().empty());
  base.attach_journal(&first);
  base.attach_journal(&second);  // written to the journal it had so far
  base.attach_modifier(nullptr);
  base.set_view_level(3);
  base.set_debug_level(0);
  base.attach_view(nullptr);  // level 0: nothing written
  EXPECT_EQ(first.lines(), (std::vector<std::string>{"in: KorDMProjBase::attach_journal"}));
  EXPECT_EQ(second.lines(),
            (std::vector<std::string>{"in: KorDMProjBase::attach_modifier", "in: KorDMProjBase::set_view_level",
                                      "in: KorDMProjBase::set_debug_level"}));
  EXPECT_EQ(base.get_view_level(), 3);
}

TEST(KorDMProjDiag, ObjectsMakeTheirDiagnosisByKind) {
  struct Row {
    KorCgEntity* entity;
    int kind;
  } rows[] = {{basics_test_curve(), KorDMProjDiag::Curve},
              {KorBrTest_make_planar_square(), KorDMProjDiag::Surface},
              {new KorDMCoordSys(Kor3dCoordSys()), 0}};
  for (Row& r : rows) {
    auto* object = new KorDMObject(r.entity, nullptr);
    KorDMProjDiag* diagnosis = object->get_proj_diag();
    EXPECT_EQ(diagnosis ? diagnosis->kind() : 0, r.kind);
    EXPECT_EQ(object->get_proj_diag(), diagnosis);
    object->delete_object(false);
  }
}

namespace {

// Projection objects owned by a test: removed from the base and freed at the end.
struct ProjBaseScene {
  KorDMProjBase* base;
  std::vector<KorDMObject*> objects;
  explicit ProjBaseScene(KorDMProjBase* b) : base(b) {}
  ~ProjBaseScene() {
    for (KorDMObject* o : objects) {
      base->remove_proj_object(o, true);
      o->delete_object(false);
    }
  }
  KorDMObject* add(KorCgEntity* entity, bool enter = true) {
    auto* object = new KorDMObject(entity, nullptr);
    objects.push_back(object);
    if (enter) {
      EXPECT_TRUE(base->add_proj_object(object, true));
    }
    return object;
  }
};

KorDMParam::Proj projbase_record(int type, bool along = false, bool limit = false, double max_distance = 50.0,
                                 const Kor3dDirection& direction = Kor3dDirection::z_dir()) {
  return KorDMParam::Proj(type, along, limit, max_distance, 0.0, false, false, false, 2, 7, 1, 5, direction);
}

KorCgSplineSurface* projbase_bump(double dz) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 5, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < basis.n_coeff(); ++j)
    for (std::size_t i = 0; i < basis.n_coeff(); ++i)
      pts.append(Kor3dPoint(0.5 * i, 0.5 * j, dz + 0.3 * std::sin(1.0 * i + 0.7 * j)));
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

// A mesh of n x n vertices on z = h(x, y), with or without its triangles.
KorScMesh* projbase_grid_mesh(int n, double size, bool faces) {
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = size * i / (n - 1), y = size * j / (n - 1);
      v.append(mesh->create_vertex(Kor3dPoint(x, y, 0.1 * x + 0.05 * y)));
    }
  if (faces)
    for (int j = 0; j + 1 < n; ++j)
      for (int i = 0; i + 1 < n; ++i) {
        mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + 1], v[n * j + i + n + 1]});
        mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + n + 1], v[n * j + i + n]});
      }
  return mesh;
}

// Nearest of dense samples of curves (and polygons) to p.
double projbase_brute_curves(const std::vector<const KorCgCurve*>& curves, const Kor3dPoint& p) {
  double best = 1e300;
  for (const KorCgCurve* c : curves)
    for (int i = 0; i <= 20000; ++i)
      best =
          std::min(best, c->position(c->start_param() + (c->end_param() - c->start_param()) * i / 20000.0).distance(p));
  return best;
}

double projbase_brute_surface(const KorCgEntity* entity, const Kor3dPoint& p) {
  const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity));
  const KorCgSurface* s = face ? face->geometry() : static_cast<const KorCgSurface*>(entity);
  double best = 1e300;
  for (int i = 0; i <= 160; ++i)
    for (int j = 0; j <= 160; ++j) {
      const KorUVPar uv(s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 160.0,
                        s->uv_min().v() + (s->uv_max().v() - s->uv_min().v()) * j / 160.0);
      if (face && !face->param_in_face(uv)) continue;
      best = std::min(best, s->position(uv).distance(p));
    }
  return best;
}

}  // namespace

TEST(KorDMProjBase, AutomaticTypeFollowsTheProjectionObjectsAndWhatIsModified) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMProjBase base(nullptr);
  EXPECT_EQ(base.get_current_projection_type(), 3);
  base.set_parameter(projbase_record(4));
  EXPECT_EQ(base.get_current_projection_type(), 3);  // no projection objects
  ProjBaseScene scene(&base);
  KorDMObject* curve = scene.add(basics_test_curve());
  EXPECT_EQ(base.get_current_projection_type(), 1);  // no modifier: curves are modified
  KorDMModify modifier(control.get_proj_base(), nullptr, nullptr, nullptr);
  modifier.set_parameter_proj(KorDMParam::ProjControl(false, true, true, false, false, KorDMProjDiagOptions()));
  KorDMObjectSet curves(&control, 1, 1);
  KorCgEntity* modified_curve = basics_test_curve(2.0);
  curves.add_object(new KorDMObject(modified_curve, nullptr), false, false);
  ASSERT_TRUE(curves.attach_to_modifier(&modifier, 1));
  base.attach_modifier(&modifier);
  EXPECT_EQ(base.get_current_projection_type(), 1);
  KorDMObject* surface = scene.add(projbase_bump(0.0));
  EXPECT_EQ(base.get_current_projection_type(), 3);  // curves and surfaces
  base.remove_proj_object(curve, true);
  EXPECT_EQ(base.get_current_projection_type(), 2);
  KorDMObject* cloud = scene.add(projbase_grid_mesh(4, 1.0, false));
  EXPECT_EQ(base.get_current_projection_type(), 3);  // a point cloud among surfaces
  EXPECT_EQ(base.n_meshes_in_projector(), 1);
  EXPECT_FALSE(base.add_proj_object(cloud, true));
  EXPECT_EQ(base.n_meshes_in_projector(), 1);
  EXPECT_TRUE(base.remove_proj_object(cloud, true));
  EXPECT_EQ(base.n_meshes_in_projector(), 0);
  EXPECT_EQ(base.get_current_projection_type(), 2);
  // Only curves as projection objects, surfaces under modification: 3.
  KorDMProjBase other(nullptr);
  other.set_parameter(projbase_record(4));
  ProjBaseScene others(&other);
  others.add(basics_test_curve());
  KorDMModify surfaces_modifier(control.get_proj_base(), nullptr, nullptr, nullptr);
  surfaces_modifier.set_parameter_proj(
      KorDMParam::ProjControl(false, true, true, false, false, KorDMProjDiagOptions()));
  KorDMObjectSet surfaces(&control, 2, 1);
  KorCgEntity* modified_surface = projbase_bump(1.0);
  surfaces.add_object(new KorDMObject(modified_surface, nullptr), false, false);
  ASSERT_TRUE(surfaces.attach_to_modifier(&surfaces_modifier, 1));
  other.attach_modifier(&surfaces_modifier);
  EXPECT_EQ(other.get_current_projection_type(), 3);
  base.attach_modifier(nullptr);
  (void)surface;
}

TEST(KorDMProjBase, ParametersAreStoredAndBadValuesReported) {
  KorAssertionRecorder recorder;
  KorDMProjBase base(nullptr);
  EXPECT_FALSE(base.set_proj_direction(Kor3dDirection(1, 0, 0)));  // before any set_parameter
  EXPECT_TRUE(recorder.contains("kordmprojbase", 1844));
  EXPECT_EQ(base.get_proj_direction(), Kor3dDirection::z_dir());
  const KorDMParam::Proj given(2, true, true, 12.5, 0.25, false, true, true, 3, 8, 2, 9, Kor3dDirection(0, 1, 0));
  base.set_parameter(given);
  KorDMParam::Proj back;
  base.get_parameter(back);
  EXPECT_EQ(back.projection_type, 2);
  EXPECT_TRUE(back.along_direction && back.limit_distance && back.adjust_pick_line && back.show_regions);
  EXPECT_FALSE(back.object_option);
  EXPECT_EQ(back.max_distance, 12.5);
  EXPECT_EQ(back.approximation_value, 0.25);
  EXPECT_EQ(back.region_value_1 * 100 + back.region_value_2 * 10 + back.region_value_3, 382);
  EXPECT_EQ(back.projection_value, 9);
  EXPECT_EQ(back.direction, Kor3dDirection(0, 1, 0));
  // A type outside 1..4 is reported and stored; nothing is projected.
  recorder.clear();
  base.set_parameter(projbase_record(7));
  EXPECT_TRUE(recorder.contains("kordmprojbase", 2018));
  EXPECT_EQ(base.get_current_projection_type(), 7);
  ProjBaseScene scene(&base);
  scene.add(projbase_bump(0.0));
  Kor3dPoint result(9, 9, 9);
  EXPECT_FALSE(base.project_point(Kor3dPoint(1, 1, 1), result));
  EXPECT_EQ(result, Kor3dPoint(9, 9, 9));
  // Distances that are not finite or negative keep the previous value.
  base.set_parameter(projbase_record(2, false, true, 20.0));
  for (double bad : {std::nan(""), -1.0, std::numeric_limits<double>::infinity()}) {
    recorder.clear();
    base.set_parameter(projbase_record(2, false, true, bad));
    EXPECT_TRUE(recorder.contains("kordmprojbase", 2020));
    base.get_parameter(back);
    EXPECT_EQ(back.max_distance, 20.0);
  }
  EXPECT_TRUE(base.set_proj_direction(Kor3dDirection(0, 0, -1)));
  EXPECT_EQ(base.get_proj_direction(), Kor3dDirection(0, 0, -1));
  // Non-finite points project nowhere.
  EXPECT_FALSE(base.project_point(Kor3dPoint(std::nan(""), 0, 0), result));
  static_assert(!std::is_copy_constructible_v<KorDMProjBase> && !std::is_copy_assignable_v<KorDMProjBase>);
}

TEST(KorDMProjBase, UndoAndRedoDropAndRebuildExactlyTheStaleProjectors) {
  KorCMCache cache;
  KorDMProjBase base(&cache);
  base.set_parameter(projbase_record(1));
  ProjBaseScene scene(&base);
  Kor3dPoint result;
  ASSERT_TRUE(cache.open_step(1));
  scene.add(basics_test_curve());
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(0), 1);
  ASSERT_TRUE(cache.open_step(2));
  scene.add(basics_test_curve(3.0));  // another projection object: the projector goes
  ASSERT_TRUE(cache.close_step());
  EXPECT_FALSE(base.has_projector(0));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(0), 2);
  ASSERT_TRUE(cache.open_step(3));  // a step that leaves the projection objects alone
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(0), 2);  // built at 2, still good at 3
  ASSERT_TRUE(cache.undo_redo(2));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(0), 2);  // built at 2: not after the state gone back to
  ASSERT_TRUE(cache.undo_redo(1));           // the second curve goes: stale
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(0), 3);
  EXPECT_EQ(base.get_proj_objects()->size(), 1u);
  ASSERT_TRUE(cache.undo_redo(3));  // redo: the second curve is back, the projector of state 1 goes
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(0), 4);
  EXPECT_EQ(base.get_proj_objects()->size(), 2u);
  // The mesh box: built at 3, kept by a redo that changes nothing, dropped by
  // an undo behind it although the objects are the same.
  base.set_parameter(projbase_record(3));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(2), 1);
  ASSERT_TRUE(cache.undo_redo(2));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(2), 2);
  ASSERT_TRUE(cache.undo_redo(3));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 1), result));
  EXPECT_EQ(base.n_projector_builds(2), 2);
}

TEST(KorDMProjBase, ProjectsPointsOntoCurvesAndPolygonsLikeABruteForceSearch) {
  KorAssertionRecorder recorder;
  KorDMProjBase base(nullptr);
  base.set_parameter(projbase_record(1));
  ProjBaseScene scene(&base);
  // A one-point polygon alone builds no curve projector.
  scene.add(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0)}));
  Kor3dPoint result;
  EXPECT_FALSE(base.project_point(Kor3dPoint(1, 1, 1), result));
  EXPECT_FALSE(base.has_projector(0));
  KorDMObject* curve = scene.add(basics_test_curve());
  KorDMObject* polygon =
      scene.add(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 5, 0), Kor3dPoint(4, 5, 0), Kor3dPoint(4, 8, 2)}));
  const std::vector<const KorCgCurve*> curves{static_cast<const KorCgCurve*>(curve->get_working_entity()),
                                              static_cast<const KorCgCurve*>(polygon->get_working_entity())};
  for (const Kor3dPoint& q : {Kor3dPoint(1.5, 0.2, 2), Kor3dPoint(3, 4, -1), Kor3dPoint(4.5, 6, 3)}) {
    ASSERT_TRUE(base.project_point(q, result));
    EXPECT_NEAR(result.distance(q), projbase_brute_curves(curves, q), 1e-6);
  }
  // Along the direction: the curve's point under the query.
  base.set_parameter(projbase_record(1, true));
  const Kor3dPoint on = curves[0]->position(1.3);
  ASSERT_TRUE(base.project_point(on + Kor3dVector(0, 0, 7), result));
  EXPECT_NEAR(result.distance(on), 0.0, 1e-7);
  ASSERT_TRUE(base.project_point(Kor3dPoint(2, 5, -3), result));
  EXPECT_NEAR(result.distance(Kor3dPoint(2, 5, 0)), 0.0, 1e-9);
}

// Points that are no number or lie outside the model space are refused with
// the report of a bad input value in every projection type, closest point or
// along the direction, and the result is left as it was; a point just inside
// the model space still projects to a finite point.
TEST(KorDMProjBase, PointsOutsideTheModelSpaceAreRefusedInEveryType) {
  const double inf = std::numeric_limits<double>::infinity();
  const double extent = Kor3dResObj::model_extent();
  const Kor3dPoint refused[] = {Kor3dPoint(1e300, 0, 0),         Kor3dPoint(0, -1e200, 1),
                                Kor3dPoint(1e300, 1e300, 1e300), Kor3dPoint(extent, extent, 0),
                                Kor3dPoint(inf, 0, 0),           Kor3dPoint(0, std::nan(""), 0)};
  for (int type = 1; type <= 4; ++type)
    for (bool along : {false, true}) {
      KorAssertionRecorder recorder;
      KorDMProjBase base(nullptr);
      base.set_parameter(projbase_record(type, along));
      ProjBaseScene scene(&base);
      scene.add(basics_test_curve());
      scene.add(projbase_bump(0.0));
      scene.add(projbase_grid_mesh(6, 3.0, true));
      for (const Kor3dPoint& q : refused) {
        recorder.clear();
        Kor3dPoint result(9, 9, 9);
        EXPECT_FALSE(base.project_point(q, result)) << "type " << type << " along " << along << " " << q.x();
        EXPECT_EQ(result, Kor3dPoint(9, 9, 9));
        EXPECT_TRUE(recorder.contains("kordmprojbase", 2020)) << "type " << type << " " << q.x();
      }
      recorder.clear();
      Kor3dPoint result;
      if (base.project_point(Kor3dPoint(0.9 * extent, 1.0, 1.0), result)) {
        EXPECT_TRUE(std::isfinite(result.x()) && std::isfinite(result.y()) && std::isfinite(result.z()))
            << "type " << type << " along " << along;
      }
      EXPECT_FALSE(recorder.contains("kordmprojbase", 2020));
    }
}

TEST(KorDMProjBase, ProjectsPointsOntoSurfacesFacesMeshesAndThroughTheMeshBox) {
  KorAssertionRecorder recorder;
  KorDMProjBase base(nullptr);
  base.set_parameter(projbase_record(2));
  ProjBaseScene scene(&base);
  KorDMObject* bump = scene.add(projbase_bump(0.0));
  KorBrFace* holed_face = KorBrTest_make_square_with_hole(0.25);
  holed_face->transform(Kor3dTransform::translation(Kor3dVector(5, 0, 0)));
  KorDMObject* holed = scene.add(holed_face);
  holed_face = nullptr;
  Kor3dPoint result;
  for (const Kor3dPoint& q :
       {Kor3dPoint(1, 1, 2), Kor3dPoint(0.3, 1.7, -1), Kor3dPoint(5.5, 0.5, 0.3), Kor3dPoint(5.1, 0.8, -0.4)}) {
    ASSERT_TRUE(base.project_point(q, result));
    const double brute = std::min(projbase_brute_surface(bump->get_working_entity(), q),
                                  projbase_brute_surface(holed->get_working_entity(), q));
    EXPECT_LE(result.distance(q), brute + 1e-9);
    EXPECT_GE(result.distance(q), brute - 1e-2);
  }
  // Along the direction: through the hole nothing, beside it the face.
  base.set_parameter(projbase_record(2, true, false, 50.0, Kor3dDirection(0, 0, -1)));
  EXPECT_FALSE(base.project_point(Kor3dPoint(5.5, 0.5, 3), result));
  ASSERT_TRUE(base.project_point(Kor3dPoint(5.1, 0.1, 3), result));
  EXPECT_NEAR(result.distance(Kor3dPoint(5.1, 0.1, 0)), 0.0, 1e-9);
  // The distance limit accepts exactly max_distance.
  base.set_parameter(projbase_record(2, true, true, 50.0, Kor3dDirection(0, 0, -1)));
  EXPECT_TRUE(base.project_point(Kor3dPoint(5.1, 0.1, 50.0), result));
  EXPECT_FALSE(base.project_point(Kor3dPoint(5.1, 0.1, 50.0001), result));
  EXPECT_NEAR(result.distance(Kor3dPoint(5.1, 0.1, 0)), 0.0, 1e-9);  // written although refused
  // A scan mesh among the surfaces.
  KorDMProjBase meshes(nullptr);
  meshes.set_parameter(projbase_record(2));
  ProjBaseScene mesh_scene(&meshes);
  mesh_scene.add(projbase_grid_mesh(6, 2.0, true));
  const Kor3dPoint q(1.1, 0.7, 1.0);
  ASSERT_TRUE(meshes.project_point(q, result));
  const Kor3dVector normal = Kor3dVector(-0.1, -0.05, 1.0).normalized();
  EXPECT_NEAR(result.distance(q), std::fabs((q - Kor3dPoint(0, 0, 0)) % normal), 1e-9);
  // A point cloud through the mesh box: the box mesh's plane.
  KorDMProjBase cloud(nullptr);
  cloud.set_parameter(projbase_record(3));
  ProjBaseScene cloud_scene(&cloud);
  cloud_scene.add(projbase_grid_mesh(8, 2.0, false));
  ASSERT_TRUE(cloud.project_point(q, result));
  ASSERT_NE(cloud.get_mesh_box_object(), nullptr);
  EXPECT_NEAR(result.distance(q), std::fabs((q - Kor3dPoint(0, 0, 0)) % normal), 1e-9);
  EXPECT_EQ(static_cast<const KorScMesh*>(cloud.get_mesh_box_object()->get_working_entity())->n_faces(), 98u);
}

TEST(KorDMProjBase, MeshBoxTakesSelectedVerticesOnlyAndNeedsThreePoints) {
  KorAssertionRecorder recorder;
  KorDMProjBase base(nullptr);
  base.set_parameter(projbase_record(3));
  ProjBaseScene scene(&base);
  scene.add(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}));
  Kor3dPoint result;
  EXPECT_FALSE(base.project_point(Kor3dPoint(0.5, 0.5, 1), result));
  EXPECT_TRUE(recorder.contains("kordmprojbase", 1993));
  EXPECT_EQ(base.get_mesh_box_object(), nullptr);
  KorScMesh* mesh = projbase_grid_mesh(5, 1.0, false);
  int k = 0;
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next(), ++k)
    if (k % 2 == 0) mesh->select(it.current_item());
  scene.add(mesh);
  ASSERT_TRUE(base.project_point(Kor3dPoint(0.5, 0.5, 1), result));
  EXPECT_EQ(static_cast<const KorScMesh*>(base.get_mesh_box_object()->get_working_entity())->n_vertices(), 2u + 13u);
}

TEST(KorDMProjBase, BadReferencesAndDirectionsGiveNoHitAndNoNaN) {
  KorAssertionRecorder recorder;
  KorDMProjBase base(nullptr);
  base.set_parameter(projbase_record(2));
  EXPECT_FALSE(base.set_proj_direction(Kor3dDirection(0, 0, 0)));
  EXPECT_TRUE(recorder.contains("kordmprojbase", 1845));
  EXPECT_EQ(base.get_proj_direction(), Kor3dDirection::z_dir());
  ProjBaseScene scene(&base);
  // A face without loops (no natural boundary either) holds no point.
  const KorInterval unit(0.0, 1.0);
  auto* face =
      new KorBrFace(new KorCgPlane(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &unit, &unit), false);
  scene.add(face);
  Kor3dPoint result(7, 7, 7);
  const bool found = base.project_point(Kor3dPoint(0.5, 0.5, 1), result);
  EXPECT_TRUE(std::isfinite(result.x()) && std::isfinite(result.y()) && std::isfinite(result.z()));
  if (!found) {
    EXPECT_EQ(result, Kor3dPoint(7, 7, 7));
  }
  // A mesh without faces: the closest point is its nearest vertex; along a
  // direction it is never hit.
  scene.add(projbase_grid_mesh(3, 1.0, false));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1.0, 0.0, 0.11), result));
  EXPECT_NEAR(result.distance(Kor3dPoint(1.0, 0.0, 0.1)), 0.0, 1e-15);
  base.set_parameter(projbase_record(2, true));
  result = Kor3dPoint(7, 7, 7);
  if (base.project_point(Kor3dPoint(0.75, 0.25, -3), result))
    EXPECT_NEAR(result.z(), 0.0, 1e-12);  // only the face could be hit
  else
    EXPECT_EQ(result, Kor3dPoint(7, 7, 7));
}

TEST(KorDMProjBase, AProjectionObjectWithAnotherEntityGetsItsProjectorRebuilt) {
  KorDMProjBase base(nullptr);
  base.set_parameter(projbase_record(1));
  ProjBaseScene scene(&base);
  KorDMObject* curve = scene.add(basics_test_curve());
  Kor3dPoint result;
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 5), result));
  EXPECT_EQ(base.n_projector_builds(0), 1);
  ASSERT_TRUE(base.project_point(Kor3dPoint(2, 0, 5), result));
  EXPECT_EQ(base.n_projector_builds(0), 1);
  KorCgEntity* lifted = basics_test_curve();
  lifted->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 3)));
  curve->set_geometry(lifted);  // the old entity is gone
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 0, 5), result));
  EXPECT_EQ(base.n_projector_builds(0), 2);
  EXPECT_NEAR(result.z(), 3.0, 1e-12);
}

TEST(KorDMProjBase, TheSurfaceSearchFollowsUndoAndRedo) {
  KorCMCache cache;
  KorDMProjBase base(&cache);
  base.set_parameter(projbase_record(2));
  ProjBaseScene scene(&base);
  const KorInterval range(0.0, 2.0);
  ASSERT_TRUE(cache.open_step(1));
  scene.add(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &range, &range));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  scene.add(new KorCgPlane(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &range, &range));
  ASSERT_TRUE(cache.close_step());
  Kor3dPoint result;
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 1, 2), result));
  EXPECT_EQ(result.z(), 1.0);
  ASSERT_TRUE(cache.undo_redo(1));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 1, 2), result));
  EXPECT_EQ(result.z(), 0.0);  // the second plane is no projection object any more
  ASSERT_TRUE(cache.undo_redo(2));
  ASSERT_TRUE(base.project_point(Kor3dPoint(1, 1, 2), result));
  EXPECT_EQ(result.z(), 1.0);
}

namespace {

// A scan mesh object of two triangles.
KorDMObject* projbase_scan_object() {
  auto* mesh = new KorScMesh1();
  KorScVertex* a = mesh->create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* b = mesh->create_vertex(Kor3dPoint(1, 0, 0));
  KorScVertex* c = mesh->create_vertex(Kor3dPoint(1, 1, 0));
  KorScVertex* d = mesh->create_vertex(Kor3dPoint(0, 1, 0));
  mesh->create_face(KorArray<KorScVertex*>{a, b, c});
  mesh->create_face(KorArray<KorScVertex*>{a, c, d});
  KorCgEntity* entity = mesh;
  return new KorDMObject(entity, nullptr);
}

}  // namespace

TEST(KorDMProjBase, EveryScanMeshGetsARegionThatFollowsTheViewAndTheDisplayValues) {
  KorDiDraw view;
  KorDMObject* scan = projbase_scan_object();
  KorCgEntity* entity = basics_test_curve();
  KorDMObject* curve = new KorDMObject(entity, nullptr);
  {
    KorDMProjBase base(nullptr);
    ASSERT_TRUE(base.add_proj_object(scan, true));
    ASSERT_TRUE(base.add_proj_object(curve, true));
    KorDMMeshRegion* region = base.get_mesh_region(scan);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->get_mesh_object(), scan);
    EXPECT_EQ(base.get_mesh_region(curve), nullptr);
    EXPECT_EQ(base.get_mesh_regions().size(), 1u);
    EXPECT_EQ(base.n_meshes_in_projector(), 1);
    base.attach_view(&view);
    base.set_view_level(3);
    EXPECT_EQ(region->get_view(), &view);
    EXPECT_EQ(scan->get_view_level(), 3);
    EXPECT_EQ(region->get_region_attrib(), nullptr);  // no display value changed yet
    // Unchanged display values leave the region alone; a changed one reaches it.
    KorDMParam::Proj record;
    base.get_parameter(record);
    base.set_parameter(record);
    EXPECT_EQ(region->get_region_attrib(), nullptr);
    record.show_regions = true;
    record.region_value_1 = 9;
    base.set_parameter(record);
    const auto* attribute = dynamic_cast<const KorDaGaScanAttrib*>(region->get_region_attrib());
    ASSERT_NE(attribute, nullptr);
    EXPECT_EQ(attribute->setting(19), 9.0);
    EXPECT_EQ(attribute->setting(20), 1.0);
    // Taking the mesh out keeps its region with the base.
    ASSERT_TRUE(base.remove_proj_object(scan, true));
    EXPECT_EQ(base.get_mesh_regions().size(), 1u);
    EXPECT_EQ(base.n_meshes_in_projector(), 0);
    scan->set_view_mode(false, nullptr, nullptr, nullptr);  // the attribute goes with the base
    base.remove_proj_object(curve, true);
  }
  scan->delete_object(false);
  curve->delete_object(false);
}

TEST(KorDMProjBase, TheBaseFreesEveryMeshRegionValidOrNot) {
  KorDMObject* first = projbase_scan_object();
  KorDMObject* second = projbase_scan_object();
  KorDMMeshRegion* regions[2] = {nullptr, nullptr};
  {
    KorDMProjBase base(nullptr);
    ASSERT_TRUE(base.add_proj_object(first, true));
    ASSERT_TRUE(base.add_proj_object(second, true));
    regions[0] = base.get_mesh_region(first);
    regions[1] = base.get_mesh_region(second);
    for (KorDMMeshRegion* r : regions) ASSERT_TRUE(KorDMUndoRedo::is_instance(r));
    regions[1]->delete_object();  // no longer valid, yet owned
    EXPECT_FALSE(regions[1]->is_valid());
    // The objects go before the base: freeing the regions must not reach them.
    base.remove_proj_object(first, true);
    base.remove_proj_object(second, true);
    first->delete_object(false);
    second->delete_object(false);
  }
  for (KorDMMeshRegion* r : regions) EXPECT_FALSE(KorDMUndoRedo::is_instance(r));
}

TEST(KorDMProjBase, ARegionNoVersionNeedsIsDroppedFromTheBaseAndItsMap) {
  KorDMObject* scan = projbase_scan_object();
  {
    KorDMProjBase base(nullptr);
    ASSERT_TRUE(base.add_proj_object(scan, true));
    KorDMMeshRegion* region = base.get_mesh_region(scan);
    ASSERT_NE(region, nullptr);
    base.enable_undo(1, 5);
    EXPECT_EQ(base.get_mesh_regions().size(), 1u);  // still valid: kept
    region->delete_object();
    base.enable_undo(2, 5);
    EXPECT_FALSE(KorDMUndoRedo::is_instance(region));
    EXPECT_TRUE(base.get_mesh_regions().empty());
    EXPECT_EQ(base.get_mesh_region(scan), nullptr);  // no dangling entry
    EXPECT_TRUE(base.is_proj_object(scan));
    base.remove_proj_object(scan, true);
  }
  scan->delete_object(false);
}

namespace {

// A base over two scan meshes (two triangles each, side by side along x) for
// the scan-region operations; type 3, so that the mesh box is the projector
// that a region change drops.
struct ProjBaseScans {
  KorDMProjBase base{nullptr};
  KorDMObject* left = projbase_scan_object();
  KorDMObject* right;
  ProjBaseScans() {
    right = projbase_scan_object();
    static_cast<KorScMesh*>(right->get_working_entity())->transform(Kor3dTransform::translation(Kor3dVector(2, 0, 0)));
    base.set_parameter(
        KorDMParam::Proj(3, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
    EXPECT_TRUE(base.add_proj_object(left, true));
    EXPECT_TRUE(base.add_proj_object(right, true));
  }
  ~ProjBaseScans() {
    for (KorDMObject* o : {left, right}) {
      base.remove_proj_object(o, true);
      o->delete_object(false);
    }
  }
  // Builds the projectors through a point projection.
  void build_projectors() {
    Kor3dPoint hit;
    EXPECT_TRUE(base.project_point(Kor3dPoint(0.5, 0.4, 1), hit));
    EXPECT_TRUE(base.has_projector(2));
  }
};

}  // namespace

TEST(KorDMProjBase, RegionSelectionsReachEveryScanAndDropTheProjectorsOnlyOnAChange) {
  ProjBaseScans scene;
  scene.build_projectors();
  // The box holds the left scan's (1, 0) and (1, 1) and the right scan's (2, 0), (2, 1):
  // no whole face of either, so a facet selection takes nothing.
  const Kor3dBBox box(Kor3dPoint(0.9, -1, -1), Kor3dPoint(2.1, 2, 1));
  EXPECT_FALSE(scene.base.scan_region_selection(KorScRegionSelection(box), true, false));
  EXPECT_TRUE(scene.base.has_projector(2));
  // A box over the whole left scan and nothing of the right one.
  const Kor3dBBox left(Kor3dPoint(-1, -1, -1), Kor3dPoint(1.5, 2, 1));
  EXPECT_TRUE(scene.base.scan_region_selection(KorScRegionSelection(left), true, false));
  EXPECT_FALSE(scene.base.has_projector(2));
  KorArray<KorScVertex*> vertices;
  scene.base.get_scan_region(vertices);
  ASSERT_EQ(vertices.size(), 4u);
  for (KorScVertex* v : vertices) EXPECT_LT(v->point().x(), 1.5);
  EXPECT_EQ(scene.base.get_scan_region(scene.left)->n_selected_vertices(), 4u);
  EXPECT_EQ(scene.base.get_scan_region(scene.right)->n_selected_vertices(), 0u);
  // The same selection again changes nothing; cleared first it counts as a change.
  scene.build_projectors();
  EXPECT_FALSE(scene.base.scan_region_selection(KorScRegionSelection(left), true, false));
  EXPECT_TRUE(scene.base.has_projector(2));
  EXPECT_TRUE(scene.base.scan_region_selection(KorScRegionSelection(left), true, true));
  EXPECT_FALSE(scene.base.has_projector(2));
  EXPECT_EQ(scene.base.get_scan_region(scene.left)->n_selected_vertices(), 4u);
  // The whole space: both scans; the read-out runs mesh after mesh.
  EXPECT_TRUE(scene.base.scan_region_selection(KorScRegionSelection(), true, false));
  scene.base.get_scan_region(vertices);
  ASSERT_EQ(vertices.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(vertices[i]->point().x() >= 1.5, i >= 4) << i;
}

TEST(KorDMProjBase, FreeingRegionsKeepsTheGivenScanAndDropsTheProjectorsWhenOneWasCleared) {
  ProjBaseScans scene;
  ASSERT_TRUE(scene.base.scan_region_selection(KorScRegionSelection(), true, false));
  scene.build_projectors();
  scene.base.scan_region_free(scene.left);
  EXPECT_EQ(scene.base.get_scan_region(scene.left)->n_selected_vertices(), 4u);
  EXPECT_EQ(scene.base.get_scan_region(scene.right)->n_selected_vertices(), 0u);
  EXPECT_FALSE(static_cast<KorScMesh*>(scene.right->get_working_entity())->anything_selected());
  EXPECT_FALSE(scene.base.has_projector(2));
  scene.build_projectors();
  scene.base.scan_region_free(scene.left);  // nothing left to clear
  EXPECT_TRUE(scene.base.has_projector(2));
  scene.base.scan_region_free(nullptr);
  EXPECT_EQ(scene.base.get_scan_region(scene.left)->n_selected_vertices(), 0u);
  KorArray<KorScVertex*> vertices{nullptr};
  scene.base.get_scan_region(vertices);
  EXPECT_TRUE(vertices.empty());
}

namespace {

// A scan of n x n vertices on z = 0.1x + 0.05y over [0, size]^2 as a mesh object.
KorDMObject* projbase_grid_scan(int n, double size, double dx, KorCMCache* cache) {
  KorScMesh* mesh = projbase_grid_mesh(n, size, true);
  mesh->transform(Kor3dTransform::translation(Kor3dVector(dx, 0, 0)));
  KorCgEntity* entity = mesh;
  return new KorDMObject(entity, cache);
}

const KorScMesh* projbase_mesh_of(const KorDMObject* object) {
  return dynamic_cast<const KorScMesh*>(object->get_working_entity());
}

// Checks one piece: a sound mesh, its face count, every vertex on an edge, and
// the faces on the expected side of x = cut (all vertices left of it for the
// region, at least one right of it for the rest).
void expect_region_piece(const KorDMObject* object, std::size_t n_faces, std::size_t n_vertices, double cut,
                         bool region) {
  const KorScMesh* mesh = projbase_mesh_of(object);
  ASSERT_NE(mesh, nullptr);
  EXPECT_TRUE(mesh->check().ok());
  EXPECT_EQ(mesh->n_faces(), n_faces);
  EXPECT_EQ(mesh->n_vertices(), n_vertices);
  EXPECT_FALSE(mesh->anything_selected());
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) EXPECT_GT(it.current_item()->n_adj_edges(), 0u);
  for (KorScMeshFaceIterator it(mesh); !it.done(); it.next()) {
    bool all_left = true;
    for (KorScVertex* v : it.current_item()->vertices()) all_left = all_left && v->point().x() < cut;
    EXPECT_EQ(all_left, region);
  }
}

}  // namespace

TEST(KorDMProjBase, ACopyOfTheScanRegionsTakesTheRestAndASplitReplacesTheScanByBothPieces) {
  KorDMTestDatabase db;
  KorDMControl control(&db);
  KorDMObjectSet set(&control);
  KorDMProjBase base(nullptr);
  ASSERT_TRUE(set.attach_to_proj_base(&base));
  // Two 5 x 5 scans over [0, 4]^2 and [10, 14] x [0, 4]; the box takes the
  // first one's columns x = 0, 1, 2 (16 whole triangles) and the second
  // one's x = 10 .. 12 (the same).
  KorDMObject* scans[] = {projbase_grid_scan(5, 4.0, 0.0, nullptr), projbase_grid_scan(5, 4.0, 10.0, nullptr)};
  for (KorDMObject* scan : scans) {
    ASSERT_TRUE(set.add_object(scan, true, true));
    ASSERT_TRUE(scan->store_in_db(&db, false));
  }
  ASSERT_EQ(db.n_items(), 2);
  ASSERT_TRUE(base.scan_region_selection(KorScRegionSelection(Kor3dBBox(Kor3dPoint(-1, -1, -1), Kor3dPoint(2.5, 5, 2))),
                                         true, false));
  ASSERT_TRUE(base.scan_region_selection(KorScRegionSelection(Kor3dBBox(Kor3dPoint(9, -1, -1), Kor3dPoint(12.5, 5, 2))),
                                         true, false));
  ASSERT_EQ(base.get_scan_region(scans[0])->n_selected_vertices(), 15u);

  // Copy: one object per scan, the faces outside the region; nothing else changes.
  KorDMOutput output;
  output.objects.append(scans[0]);
  KorArray<KorDMObject*> objects{scans[1]};
  base.scan_region_copy(false, objects, output, &set, false);
  EXPECT_TRUE(output.objects.empty());
  ASSERT_EQ(objects.size(), 2u);
  expect_region_piece(objects[0], 16, 15, 2.5, false);
  expect_region_piece(objects[1], 16, 15, 12.5, false);
  EXPECT_EQ(set.n_objects(), 2);
  EXPECT_EQ(db.n_items(), 2);
  EXPECT_EQ(base.get_scan_region(scans[0])->n_selected_vertices(), 15u);
  for (KorDMObject* o : objects) o->delete_object(false);

  // Split and store: the two pieces replace each scan in the set (which lets
  // the scan go), in the base and in the database; every piece is written once.
  const std::size_t source_faces = projbase_mesh_of(scans[0])->n_faces();
  base.scan_region_copy(true, objects, output, &set, true);
  ASSERT_EQ(objects.size(), 4u);
  for (int m = 0; m < 2; ++m) {
    const double cut = 2.5 + 10.0 * m;
    expect_region_piece(objects[2 * m], 16, 15, cut, false);
    expect_region_piece(objects[2 * m + 1], 16, 15, cut, true);
    EXPECT_EQ(projbase_mesh_of(objects[2 * m])->n_faces() + projbase_mesh_of(objects[2 * m + 1])->n_faces(),
              source_faces);
  }
  EXPECT_EQ(set.n_objects(), 4);

  EXPECT_EQ(db.n_items(), 4);
  for (KorDMObject* o : objects) {
    EXPECT_TRUE(set.is_member(o));
    EXPECT_NE(base.get_scan_region(o), nullptr);  // a projection object of the base now
    const auto* key = dynamic_cast<const KorDMTestDbKey*>(o->get_db_item_key(true));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(db.n_writes(key->id()), 1);
  }
  for (KorDMObject* o : objects) set.remove_object(o, true, true);
}

TEST(KorDMProjBase, ScanRegionCopyWithoutSetOrSelectionMakesNothing) {
  KorAssertionRecorder recorder;
  ProjBaseScans scene;
  KorDMObjectSet set;
  KorDMOutput output;
  KorArray<KorDMObject*> objects;
  scene.base.scan_region_copy(true, objects, output, nullptr, false);
  EXPECT_TRUE(objects.empty());
  EXPECT_EQ(recorder.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"kordmprojbase", 670}}));
  scene.base.scan_region_copy(true, objects, output, &set, false);  // no selection anywhere
  EXPECT_TRUE(objects.empty());
  EXPECT_EQ(set.n_objects(), 0);
}

TEST(KorDMProjBase, BothPiecesOfASplitAreMadeOnTheBasesCacheSoThatUndoAndRedoFollowTheSplit) {
  KorCMCache cache;
  KorDMObjectSet set;
  KorDMProjBase base(&cache);
  ASSERT_TRUE(cache.open_step(1));
  KorDMObject* scan = projbase_grid_scan(5, 4.0, 0.0, &cache);
  ASSERT_TRUE(base.add_proj_object(scan, true));
  ASSERT_TRUE(set.add_object(scan, true, true));
  ASSERT_TRUE(base.scan_region_selection(KorScRegionSelection(Kor3dBBox(Kor3dPoint(-1, -1, -1), Kor3dPoint(2.5, 5, 2))),
                                         true, false));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.open_step(2));
  KorDMOutput output;
  KorArray<KorDMObject*> objects;
  base.scan_region_copy(true, objects, output, &set, false);
  ASSERT_TRUE(cache.close_step());
  ASSERT_EQ(objects.size(), 2u);
  for (KorDMObject* o : objects) {
    EXPECT_EQ(static_cast<const KorCMDataSet<KorDMObject_Data>*>(o)->get_cache(), &cache);
    EXPECT_TRUE(set.is_member(o));
  }
  // Undo gives the set its scan back, redo the two pieces.
  for (int code : {1, 2, 1, 2}) {
    ASSERT_TRUE(cache.undo_redo(code)) << code;
    EXPECT_EQ(set.is_member(scan), code == 1) << code;
    for (KorDMObject* o : objects) EXPECT_EQ(set.is_member(o), code == 2) << code;
  }
  for (KorDMObject* o : objects) set.remove_object(o, true, true);
  base.remove_proj_object(scan, true);
}
