// The crowning function: parameters and their clamping, vectors (define,
// set, remove, refusals), object records and their reset, undo and redo
// under a cache, relations of the global modeller that follow the field
// (heights measured by sampling the crowned plate) and points fixed on a
// reference that is no surface.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

#include "CrowningTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorDMRefBase.h"
#include "KorDMRefBaseInfo.h"

// Drives a crowning function from its stored parameters and vectors through to the height of the
// plate it deforms. A typical test sets the parameters, defines vectors by their foot points,
// brings the interpolation system up to date through an init or a static run, and then samples the
// plate. Crowning mode 2 stands for a system that must be built anew and mode 0 for a current one,
// so the order of define, run and check matters. Reports are matched by source stem and line
// number, which ties the expected numbers to the layout of the reporting sources. Undo tests group
// their changes into numbered cache steps and jump between the ends of those steps.
static_assert(!std::is_copy_constructible_v<KorDMFuncCrowning> && !std::is_copy_assignable_v<KorDMFuncCrowning>,
              "copies would share the owned vector entries");
static_assert(!std::is_copy_constructible_v<KorDMFuncCrowning::VectorInfo> &&
                  !std::is_copy_assignable_v<KorDMFuncCrowning::VectorInfo> &&
                  !std::is_copy_constructible_v<KorDMFuncCrowning::ObjectInfo> &&
                  !std::is_copy_assignable_v<KorDMFuncCrowning::ObjectInfo>,
              "copies would share the owned parameter, recorded geometry and display item");

TEST(KorDMFuncCrowning, ParametersAreClampedAndOutOfRangeValuesCountAsChanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The stored values show the clamping: transition to 1..3, border to at most 0.5, shape to 0..3,
  // and NaN to 0. The flag compares the request with the stored value before clamping. Asking for
  // border 0.7 stores 0.5 and reports a change, asking for 0.7 again still differs from 0.5 and
  // reports one more, and asking for 0.5 reports none.
  struct Case {
    int transition;
    double border, shape;
    bool changed;
    int stored_transition;
    double stored_border, stored_shape;
  };
  // Applied in order on one function (defaults 1, 0.1, 1.0).
  const Case cases[] = {
      {1, 0.1, 1.0, false, 1, 0.1, 1.0}, {1, 0.7, 1.0, true, 1, 0.5, 1.0},  {1, 0.7, 1.0, true, 1, 0.5, 1.0},
      {1, 0.5, 1.0, false, 1, 0.5, 1.0}, {0, 0.2, -1.0, true, 1, 0.2, 0.0}, {7, 0.2, 4.0, true, 3, 0.2, 3.0},
      {2, nan, 2.0, true, 2, 0.0, 2.0},  {2, 0.0, nan, true, 2, 0.0, 0.0},  {2, 0.0, 0.0, false, 2, 0.0, 0.0},
  };
  KorAssertionRecorder recorder;
  CrowningScene scene;
  for (const Case& c : cases) {
    EXPECT_EQ(scene.params(c.transition, true, c.border, c.shape), c.changed) << c.transition << " " << c.border;
    // The start values lie outside what the function stores, so an output that get_data left
    // unwritten would fail the comparisons below.
    double shape = -1, border = -1;
    int transition = -1;
    bool apply = false;
    KorArray<Kor3dPoint> points;
    KorArray<Kor3dVector> vectors;
    scene.crowning->get_data(shape, border, transition, apply, points, vectors);
    EXPECT_EQ(transition, c.stored_transition);
    // Exact comparison holds because clamping stores either the request itself or a bound, with no
    // arithmetic on it.
    EXPECT_EQ(border, c.stored_border);
    EXPECT_EQ(shape, c.stored_shape);
    EXPECT_TRUE(apply);
  }
  // Display settings and apply count as changes too; the modeller holds the function.
  EXPECT_TRUE(scene.crowning->set_parameter(true, false, 2.0, 2, true, 0.0, 0.0, nullptr));
  // Only the apply flag differs from the call before, so the reported change can come from nothing
  // else.
  EXPECT_TRUE(scene.crowning->set_parameter(true, false, 2.0, 2, false, 0.0, 0.0, nullptr));
  EXPECT_EQ(scene.modifier.get_glob_modeller().get_crowning(), scene.crowning.get());
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
  // Without a modifier the attachment is reported, the values still taken.
  KorDMFuncCrowning lonely(nullptr);
  // The recorder was empty just before this function was made, so the report looked up next
  // belongs to it. The return value still tells of a change, because the requested values differ
  // from the defaults 1, 0.1 and 1.0.
  EXPECT_TRUE(lonely.set_parameter(false, false, 0.0, 3, true, 0.3, 2.0, nullptr));
  EXPECT_TRUE(recorder.contains("kordmfunccrowning", 547));
}

TEST(KorDMFuncCrowning, VectorsAreDefinedOnTheObjectsAndBadRequestsRefused) {
  KorAssertionRecorder recorder;
  CrowningScene scene;
  Kor3dPoint foot;
  Kor3dDirection direction;
  // A point above the plate goes down to it; the vector stands on the plate's normal.
  ASSERT_TRUE(scene.crowning->define_vector(-1, scene.plate, Kor3dPoint(20, 30, 4), 2.5, foot, direction));
  // The foot is the given point projected onto the object: (20, 30, 4) drops to (20, 30, 0), and
  // the height of 4 has no part in the vector's length of 2.5.
  EXPECT_LT(foot.distance(Kor3dPoint(20, 30, 0)), 1e-9);
  EXPECT_LT((direction.vector() - Kor3dVector(0, 0, 1)).length(), 1e-12);
  // Index 7 lies past the single vector present and no object is named. The request still appends,
  // and the foot is found on the plate at (60, 70, 0), as the data read back below shows.
  ASSERT_TRUE(scene.crowning->define_vector(7, nullptr, Kor3dPoint(60, 70, -1), 1.0, foot, direction));
  EXPECT_EQ(scene.crowning->n_vectors(), 2);
  EXPECT_EQ(scene.crowning->init_crowning_mode(), 2);
  // Only direction and length change here, the foot stays. The length is signed: direction (1, 0,
  // 0) with -4 reads back as the vector (-4, 0, 0).
  ASSERT_TRUE(scene.crowning->set_vector(1, Kor3dDirection(1, 0, 0), -4.0));
  // Index 0 replaced in place.
  ASSERT_TRUE(scene.crowning->define_vector(0, scene.plate, Kor3dPoint(25, 30, 0), 1.5, foot, direction));
  double shape, border;
  int transition;
  bool apply;
  KorArray<Kor3dPoint> points;
  KorArray<Kor3dVector> vectors;
  scene.crowning->get_data(shape, border, transition, apply, points, vectors);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_LT(points[0].distance(Kor3dPoint(25, 30, 0)), 1e-9);
  EXPECT_LT(points[1].distance(Kor3dPoint(60, 70, 0)), 1e-9);
  EXPECT_LT((vectors[0] - Kor3dVector(0, 0, 1.5)).length(), 1e-12);
  EXPECT_LT((vectors[1] - Kor3dVector(-4, 0, 0)).length(), 1e-12);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());

  // The line is where the crowning source reports the refusal, so moving code there means updating
  // this table. Lambdas without captures convert to the plain function pointer, which is why the
  // scene comes in as an argument.
  struct Refusal {
    int line;
    bool (*call)(CrowningScene&);
  };
  // Two vectors exist throughout, so index 2 is the first one past the end and -1, which asks
  // define_vector to append, is refused by set_vector. The same report line serves non-finite
  // points and lengths, in define_vector as in set_vector.
  const Refusal refusals[] = {
      {709,
       [](CrowningScene& s) {  // the foot point of vector 1 again
         Kor3dPoint f;
         Kor3dDirection d;
         return s.crowning->define_vector(-1, s.plate, Kor3dPoint(60, 70, 3), 1.0, f, d);
       }},
      {640,
       [](CrowningScene& s) {
         Kor3dPoint f;
         Kor3dDirection d;
         return s.crowning->define_vector(-1, s.plate, Kor3dPoint(std::nan(""), 1, 1), 1.0, f, d);
       }},
      {640,
       [](CrowningScene& s) {
         Kor3dPoint f;
         Kor3dDirection d;
         return s.crowning->define_vector(-1, s.plate, Kor3dPoint(1, 1, 1), std::numeric_limits<double>::infinity(), f,
                                          d);
       }},
      {745, [](CrowningScene& s) { return s.crowning->set_vector(2, Kor3dDirection(0, 0, 1), 1.0); }},
      {745, [](CrowningScene& s) { return s.crowning->set_vector(-1, Kor3dDirection(0, 0, 1), 1.0); }},
      {640, [](CrowningScene& s) { return s.crowning->set_vector(0, Kor3dDirection(0, 0, 1), std::nan("")); }},
      {766,
       [](CrowningScene& s) {
         // The false returned below is supplied by the lambda to suit the shared EXPECT_FALSE. The
         // removal is really judged by the report and by the unchanged count.
         s.crowning->remove_vector(5);
         return false;
       }},
  };
  for (const Refusal& r : refusals) {
    // Cleared for each request, since several share a line number and an earlier report would
    // otherwise satisfy a later check.
    recorder.clear();
    EXPECT_FALSE(r.call(scene)) << r.line;
    EXPECT_TRUE(recorder.contains("kordmfunccrowning", r.line)) << r.line;
    EXPECT_EQ(scene.crowning->n_vectors(), 2) << r.line;
  }
  scene.crowning->remove_vector(0);
  // Emptied first so that the arrays hold just this call's result, whether get_data appends or
  // replaces.
  points.clear();
  vectors.clear();
  scene.crowning->get_data(shape, border, transition, apply, points, vectors);
  ASSERT_EQ(points.size(), 1u);
  // Removing index 0 closes the gap: the vector formerly at index 1 is now at 0. Callers that keep
  // indices must renumber them after a removal.
  EXPECT_LT(points[0].distance(Kor3dPoint(60, 70, 0)), 1e-9);
}

TEST(KorDMFuncCrowning, ObjectRecordsResetTheGeometryAndTakeTheirVectorsAlong) {
  KorAssertionRecorder recorder;
  CrowningScene scene(true);
  ASSERT_TRUE(scene.crowning->has_record(scene.plate));
  ASSERT_TRUE(scene.crowning->has_record(scene.upper));
  // The scene has already recorded the plate, so a second add is turned down and the first record
  // stays in force. This is no error: the recorder is still empty at the end.
  EXPECT_FALSE(scene.crowning->add_object(scene.plate, true));
  // A raised plate is put back to the recorded one.
  const KorCgSurface* original = dynamic_cast<const KorCgSurface*>(scene.plate->get_working_entity());
  // Cloned before the update, because the working entity may be exchanged or altered by it and
  // could then no longer serve as the shape to compare with.
  std::unique_ptr<KorCgSurface> recorded(original->clone());
  std::unique_ptr<KorCgSplineSurface> raised(gm_surface(10, 0.0, 100.0, 3.0, 0.5));
  ASSERT_NE(scene.plate->update_geometry(raised.get(), false), KorDMGeometry::Refused);
  // Fetches the working entity afresh at each call, since both update_geometry and reset_object
  // may put another one in its place. A pointer kept from before could be stale.
  auto gap = [&](const KorCgSurface& target) {
    const auto* now = dynamic_cast<const KorCgSurface*>(scene.plate->get_working_entity());
    return gm_surface_gap(*now, [&](const KorUVPar& uv) { return target.position(uv); });
  };
  // Makes sure that the plate has really moved. Without this the check after the reset would also
  // pass if neither call did anything.
  ASSERT_GT(gap(*recorded), 1.0);
  EXPECT_TRUE(scene.crowning->reset_object(scene.plate));
  EXPECT_LT(gap(*recorded), 1e-12);
  // A change of the object records it anew.
  ASSERT_NE(scene.plate->update_geometry(raised.get(), false), KorDMGeometry::Refused);
  // From here on the record holds the raised shape, so the next reset must leave the plate raised
  // instead of flattening it.
  EXPECT_TRUE(scene.crowning->object_is_modified(scene.plate, 1));
  EXPECT_TRUE(scene.crowning->reset_object(scene.plate));
  EXPECT_LT(gap(*raised), 1e-12);
  // Removing an object with the flag removes its vectors only.
  ASSERT_TRUE(scene.vector_at(20, 20, 1.0));
  ASSERT_TRUE(scene.vector_at(40, 40, 1.0, scene.upper));
  ASSERT_TRUE(scene.vector_at(60, 60, 1.0));
  EXPECT_TRUE(scene.crowning->remove_object(scene.upper, true));
  EXPECT_FALSE(scene.crowning->has_record(scene.upper));
  // Without a record both the reset and the second removal below return false quietly. That
  // differs from a bad vector index, which is reported.
  EXPECT_FALSE(scene.crowning->reset_object(scene.upper));
  EXPECT_EQ(scene.crowning->n_vectors(), 2);
  EXPECT_FALSE(scene.crowning->remove_object(scene.upper, true));
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, RecordsKeepTessellationsWithTheirParametersAndCurvePolygons) {
  KorAssertionRecorder recorder;
  // Declared before the scene, so that the curve and polygon objects outlive the function that
  // records them: locals are destroyed in reverse order.
  GmObjects owner;
  CrowningScene scene;
  // Surfaces: every tessellation vertex lies on the plate at its own (u, v).
  const KorDMFuncCrowning::ObjectInfo* plate = scene.crowning->get_object_info(scene.plate);
  ASSERT_NE(plate, nullptr);
  ASSERT_NE(plate->tessellation, nullptr);
  ASSERT_GT(plate->vertex_parameters.size(), 4u);
  EXPECT_EQ(plate->vertex_positions.size(), plate->vertex_parameters.size());
  const auto* surface = dynamic_cast<const KorCgSurface*>(scene.plate->get_working_entity());
  // Positions and parameters are two maps under the same vertex keys. The lookup in the loop is
  // dereferenced directly, so every vertex with a parameter needs a position too.
  for (const auto& [vertex, par] : plate->vertex_parameters) {
    EXPECT_LT(surface->position(par->get_uv()).distance(*plate->vertex_positions.find(vertex)), 1e-9);
  }
  // Curves: the approximating polygon's points lie on the curve at their parameters.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> control;
  // The y values alternate between 0 and 4, so the curve is bent and its approximating polygon
  // needs more than the two end points, as required below.
  for (std::size_t k = 0; k < basis.n_coeff(); ++k) control.append(Kor3dPoint(10.0 * k, (k % 2) ? 4.0 : 0.0, 1.0));
  KorDMObject* curve_object = owner.add(new KorCgSplineCurve(basis, control));
  KorDMObject* polygon_object = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{0, 0, 0}, {5, 1, 0}, {9, 0, 2}}));
  ASSERT_TRUE(scene.crowning->add_object(curve_object, false));
  ASSERT_TRUE(scene.crowning->add_object(polygon_object, false));
  const KorDMFuncCrowning::ObjectInfo* curve = scene.crowning->get_object_info(curve_object);
  ASSERT_TRUE(curve && curve->polygon_points && curve->curve_parameters);
  ASSERT_GT(curve->polygon_points->size(), 2u);
  // The two arrays run in parallel: entry i of the parameters belongs to entry i of the points,
  // and the loop relies on equal lengths.
  ASSERT_EQ(curve->polygon_points->size(), curve->curve_parameters->size());
  const auto* entity = dynamic_cast<const KorCgCurve*>(curve_object->get_working_entity());
  for (std::size_t i = 0; i < curve->polygon_points->size(); ++i) {
    Kor3dPoint at;
    ASSERT_TRUE((*curve->curve_parameters)[i]->evaluate(*entity, at));
    EXPECT_LT(at.distance((*curve->polygon_points)[i]), 1e-9) << i;
  }
  const KorDMFuncCrowning::ObjectInfo* polygon = scene.crowning->get_object_info(polygon_object);
  ASSERT_TRUE(polygon && polygon->polygon_points);
  // A polygon needs no approximation, so its record holds exactly its own corners and can be
  // compared without a tolerance.
  EXPECT_EQ(*polygon->polygon_points, (KorArray<Kor3dPoint>{{0, 0, 0}, {5, 1, 0}, {9, 0, 2}}));
  EXPECT_TRUE(scene.crowning->remove_object(curve_object, false));
  EXPECT_TRUE(scene.crowning->remove_object(polygon_object, false));
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, UndoAndRedoRestoreVectorsAndParameters) {
  KorAssertionRecorder recorder;
  {
    // Declared before the scene so that it is there for the scene's whole life. The closing brace
    // of this block ends both before the final recorder check, so reports raised while they are
    // torn down count as well.
    KorCMCache cache;
    CrowningScene scene;
    ASSERT_TRUE(cache.open_step(1));
    scene.params(1, true, 0.1, 1.0);
    ASSERT_TRUE(scene.vector_at(30, 30, 2.0));
    ASSERT_TRUE(cache.close_step());
    ASSERT_TRUE(cache.open_step(2));
    ASSERT_TRUE(scene.vector_at(70, 70, -1.0));
    scene.params(3, true, 0.3, 2.0);
    ASSERT_TRUE(cache.close_step());
    auto state = [&](int& count, int& transition, double& border) {
      double shape;
      bool apply;
      KorArray<Kor3dPoint> points;
      KorArray<Kor3dVector> vectors;
      scene.crowning->get_data(shape, border, transition, apply, points, vectors);
      count = static_cast<int>(points.size());
    };
    int count = 0, transition = 0;
    double border = 0;
    state(count, transition, border);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(transition, 3);
    // The number names the step whose end is restored, not the step to take back. Going to 1
    // therefore keeps the first vector and border 0.1, and drops what step 2 added.
    ASSERT_TRUE(cache.undo_redo(1));
    state(count, transition, border);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(transition, 1);
    EXPECT_EQ(border, 0.1);
    ASSERT_TRUE(cache.undo_redo(2));
    state(count, transition, border);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(border, 0.3);
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

namespace {

// Height of the plate at (x, y), read off a 201 x 201 sampling of its
// surface (the crowning moves the plate along z only).
double crown_test_height(const KorDMObject* plate, double x, double y) {
  // Takes the height of the sample nearest in x and y, without interpolating. On an evenly
  // parametrised plate of 100 x 100 the samples lie 0.5 apart, so (30, 40) meets the one at i =
  // 60, j = 80. The parameter range is taken to be 0 to 1.
  const auto* surface = dynamic_cast<const KorCgSurface*>(plate->get_working_entity());
  double best = 1e300, z = 0.0;
  for (int i = 0; i <= 200; ++i)
    for (int j = 0; j <= 200; ++j) {
      const Kor3dPoint p = surface->position(KorUVPar(i / 200.0, j / 200.0));
      const double d = std::hypot(p.x() - x, p.y() - y);
      // The strict comparison keeps the first of several equally near samples, and the huge start
      // value makes sure that the first sample is accepted.
      if (d < best) {
        best = d;
        z = p.z();
      }
    }
  return z;
}

}  // namespace

TEST(KorDMFuncCrowning, RelationsRaiseThePlateByTheVectorsOverAGivenReference) {
  KorAssertionRecorder recorder;
  // A plate of 20 x 20 control points follows the field through its control
  // points closely enough to show the heights within 2 %.
  CrowningScene scene(false, true, 20, true);
  scene.params(1, true, 0.1, 1.0);
  ASSERT_TRUE(scene.vector_at(30, 40, 3.0));
  ASSERT_TRUE(scene.vector_at(70, 60, -2.0));
  // Makes the field current before the modeller sets up and evaluates the relations that read it.
  scene.run_init();
  KorDMRef& modeller = scene.modifier.get_glob_modeller();
  modeller.update_relations(false);
  KorDMRefBase* relation = modeller.get_relation(scene.plate);
  ASSERT_NE(relation, nullptr);
  ASSERT_GT(relation->n_infos(), 0u);
  // The heights below are only meaningful if they come from crowning relations, so each info must
  // be of that kind. The count checked above keeps this loop from passing on nothing.
  for (std::size_t i = 0; i < relation->n_infos(); ++i)
    ASSERT_NE(dynamic_cast<const KorDMRefBaseCrowning*>(relation->get_info(i)), nullptr) << i;
  ASSERT_TRUE(relation->init(true));
  ASSERT_TRUE(relation->doit(nullptr, nullptr, nullptr));
  // The tolerances are 2 % of the heights: 0.06 for 3 and 0.04 for -2. Both foot points lie inside
  // the border of 0.1, so their bumps vanish at the plate's edges, which are checked next.
  EXPECT_NEAR(crown_test_height(scene.plate, 30, 40), 3.0, 0.06);
  EXPECT_NEAR(crown_test_height(scene.plate, 70, 60), -2.0, 0.04);
  for (int k = 0; k <= 10; ++k) {
    EXPECT_LT(std::fabs(crown_test_height(scene.plate, 10.0 * k, 0.0)), 0.03) << k;
    EXPECT_LT(std::fabs(crown_test_height(scene.plate, 100.0, 10.0 * k)), 0.03) << k;
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, AStaticRunRaisesARefittedPlateByTheVectors) {
  KorAssertionRecorder recorder;
  // The modifier's run refits a 10 x 10 bicubic plate from its samples.
  CrowningScene scene(false, true, 10, false);
  scene.params(1, true, 0.1, 1.0);
  ASSERT_TRUE(scene.vector_at(30, 40, 3.0));
  ASSERT_TRUE(scene.vector_at(70, 60, -2.0));
  // The modifier drives the whole chain here, where the test before called the relation's init and
  // doit by hand. The function must be attached before the run.
  scene.modifier.attach_static_function(scene.crowning.get());
  ASSERT_TRUE(scene.modifier.apply_static_function(Kor3dDirection::z_dir(), KorDMControl::get_output()));
  EXPECT_NEAR(crown_test_height(scene.plate, 30, 40), 3.0, 0.06);
  EXPECT_NEAR(crown_test_height(scene.plate, 70, 60), -2.0, 0.04);
  for (int k = 0; k <= 10; ++k) {
    EXPECT_LT(std::fabs(crown_test_height(scene.plate, 10.0 * k, 0.0)), 0.03) << k;
    EXPECT_LT(std::fabs(crown_test_height(scene.plate, 100.0, 10.0 * k)), 0.03) << k;
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, TheAutomaticReferenceCarriesOneCentralVector) {
  KorAssertionRecorder recorder;
  // A flat clamped 10 x 10 bicubic plate over 100 x 100, refitted by the
  // modifier's run.
  CrowningScene scene(false, false, 10, false);
  scene.params(1, true, 0.1, 1.0);
  ASSERT_TRUE(scene.vector_at(50, 50, 5.0));
  scene.modifier.attach_static_function(scene.crowning.get());
  ASSERT_TRUE(scene.modifier.apply_static_function(Kor3dDirection::z_dir(), KorDMControl::get_output()));
  // The automatic reference: a patch over the plate's rectangle widened by
  // 0.1 %, in the plane z = 0 normal to the vector, held as the function's
  // own reference of the modifier.
  KorDMObject* reference = scene.crowning->ref_object();
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(scene.modifier.get_objects(2)->contains(reference));
  const auto* patch = dynamic_cast<const KorCgSurface*>(reference->get_working_entity());
  ASSERT_NE(patch, nullptr);
  // Each row gives a position as fractions of the patch's own parameter range, followed by the
  // expected x and y. The widening of 0.1 % of 100 is split over both sides, hence -0.05 and
  // 100.05.
  for (const auto& [u, v, x, y] :
       {std::array<double, 4>{0, 0, -0.05, -0.05}, std::array<double, 4>{1, 1, 100.05, 100.05},
        std::array<double, 4>{0.5, 0.5, 50, 50}}) {
    const Kor3dPoint p =
        patch->position(KorUVPar(patch->uv_min().u() + u * (patch->uv_max().u() - patch->uv_min().u()),
                                 patch->uv_min().v() + v * (patch->uv_max().v() - patch->uv_min().v())));
    // Distances from the centre are compared, so the patch may run in either sense along x and y.
    // For the first corner both sides must give 50.05.
    EXPECT_NEAR(std::fabs(p.x() - 50), std::fabs(x - 50), 1e-6);
    EXPECT_NEAR(std::fabs(p.y() - 50), std::fabs(y - 50), 1e-6);
    EXPECT_NEAR(p.z(), 0.0, 1e-9);
  }
  // Raised by 5 at the foot point, the border barely moves, one hump through
  // the centre.
  EXPECT_NEAR(crown_test_height(scene.plate, 50, 50), 5.0, 0.1);
  // The plate's edge lies slightly inside the wider reference, where the bump is small but not yet
  // zero, hence a tolerance and not an exact height.
  for (int k = 0; k <= 10; ++k) {
    EXPECT_LT(std::fabs(crown_test_height(scene.plate, 10.0 * k, 0.0)), 0.05) << k;
    EXPECT_LT(std::fabs(crown_test_height(scene.plate, 0.0, 10.0 * k)), 0.05) << k;
  }
  // Walks along y = 50 in steps of 5. The height may not fall up to k = 10, the foot point at x =
  // 50, and may not rise after it, which rules out ripples that single height checks would miss.
  double previous = crown_test_height(scene.plate, 0, 50);
  for (int k = 1; k <= 20; ++k) {
    const double z = crown_test_height(scene.plate, 5.0 * k, 50);
    if (k <= 10)
      EXPECT_GE(z, previous - 1e-9) << k;
    else
      EXPECT_LE(z, previous + 1e-9) << k;
    previous = z;
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, VectorsOnCurvesOnlyGetAFittedAutomaticReference) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorCgEntity* square = new KorCgPolygon(KorArray<Kor3dPoint>{{0, 0, 0}, {80, 0, 0}, {80, 60, 0}, {0, 60, 0}});
  auto* polygon = new KorDMObject(square, nullptr);
  objects.add_object(polygon, true, false);
  objects.attach_to_modifier(&modifier, 1);
  {
    // Lives in an inner block so that it goes before the object set and the modifier it refers to,
    // and before the last look at the recorder.
    KorDMFuncCrowning crowning(&modifier);
    crowning.set_parameter(false, false, 0.0, 1, true, 0.1, 1.0, &control);
    Kor3dPoint foot;
    Kor3dDirection direction = Kor3dDirection::z_dir();
    ASSERT_TRUE(crowning.define_vector(-1, polygon, Kor3dPoint(80, 0, 1), 2.0, foot, direction));
    bool a = false, b = false;
    ASSERT_TRUE(crowning.init(a, b));
    crowning.exit();
    // Read after exit, so the reference made by init has to survive the end of the run.
    KorDMObject* reference = crowning.ref_object();
    ASSERT_NE(reference, nullptr);
    const auto* patch = dynamic_cast<const KorCgSurface*>(reference->get_working_entity());
    ASSERT_NE(patch, nullptr);
    const Kor3dPoint corner = patch->position(patch->uv_min());
    EXPECT_TRUE(std::isfinite(corner.x()) && std::isfinite(corner.y()) && std::isfinite(corner.z()));
    // The four corners of the square lie in z = 0, so a patch fitted to them must too. Its x and y
    // are left open and only have to be finite.
    EXPECT_NEAR(corner.z(), 0.0, 1e-9);
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, DeletingTheFunctionLetsItsAutomaticReferenceAndTheModellerGo) {
  KorAssertionRecorder recorder;
  CrowningScene scene(false, false, 8, false);
  scene.params(1, true, 0.1, 1.0);
  ASSERT_TRUE(scene.vector_at(50, 50, 2.0));
  scene.run_init();
  KorDMObject* reference = scene.crowning->ref_object();
  ASSERT_NE(reference, nullptr);
  ASSERT_TRUE(scene.modifier.get_objects(2)->contains(reference));
  ASSERT_EQ(scene.modifier.get_glob_modeller().get_crowning(), scene.crowning.get());
  // Marks the function as deleted without freeing it: the checks below still call it through the
  // same pointer.
  scene.crowning->delete_object();
  EXPECT_FALSE(scene.crowning->is_valid());
  EXPECT_TRUE(scene.crowning->is_physically_deletable());
  // The automatic reference was in this set before the deletion, so an empty set shows that it has
  // gone along with its function.
  EXPECT_TRUE(scene.modifier.get_objects(2)->empty());
  EXPECT_EQ(scene.modifier.get_glob_modeller().get_crowning(), nullptr);
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, UndoAndRedoOfStaticRunsRestoreShapesAndVectors) {
  KorAssertionRecorder recorder;
  {
    CachedCrowningScene scene;
    KorCMCache& cache = scene.cache;
    ASSERT_TRUE(cache.open_step(1));
    scene.crowning->set_parameter(false, false, 0.0, 1, true, 0.1, 1.0, &scene.control);
    ASSERT_TRUE(scene.define(40, 50, 3.0));
    ASSERT_TRUE(scene.run());
    ASSERT_TRUE(cache.close_step());
    EXPECT_NEAR(crown_test_height(scene.plate, 40, 50), 3.0, 0.06);
    ASSERT_TRUE(cache.open_step(2));
    // The vector change and the run that follows it belong to one step, so a single undo has to
    // bring back both the vector and the plate's shape.
    ASSERT_TRUE(scene.crowning->set_vector(0, Kor3dDirection::z_dir(), -2.0));
    ASSERT_TRUE(scene.run());
    ASSERT_TRUE(cache.close_step());
    EXPECT_NEAR(crown_test_height(scene.plate, 40, 50), -2.0, 0.04);
    ASSERT_TRUE(cache.undo_redo(1));
    // No run comes between the undo and this measurement, so the shape must come from the cache
    // and not from a new computation.
    EXPECT_NEAR(crown_test_height(scene.plate, 40, 50), 3.0, 0.06);
    EXPECT_EQ(scene.vector_heights(), KorArray<double>{3.0});
    ASSERT_TRUE(cache.undo_redo(2));
    EXPECT_NEAR(crown_test_height(scene.plate, 40, 50), -2.0, 0.04);
    EXPECT_EQ(scene.vector_heights(), KorArray<double>{-2.0});
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, DragRemovalAndParameterStepsUndoUnderACache) {
  KorAssertionRecorder recorder;
  {
    CachedCrowningScene scene;
    KorCMCache& cache = scene.cache;
    // Step 1: two vectors, a run.
    ASSERT_TRUE(cache.open_step(1));
    scene.crowning->set_parameter(false, false, 0.0, 2, true, 0.15, 1.0, &scene.control);
    ASSERT_TRUE(scene.define(35, 45, 2.0));
    ASSERT_TRUE(scene.define(70, 60, -1.5));
    EXPECT_EQ(scene.crowning->init_crowning_mode(), 2);
    ASSERT_TRUE(scene.run());
    ASSERT_TRUE(cache.close_step());
    EXPECT_EQ(scene.crowning->init_crowning_mode(), 0);
    EXPECT_NEAR(crown_test_height(scene.plate, 35, 45), 2.0, 0.04);
    EXPECT_NEAR(crown_test_height(scene.plate, 70, 60), -1.5, 0.03);
    // Step 2: a drag of the first vector; each move keeps the system (mode 0)
    // and the run follows it.
    ASSERT_TRUE(cache.open_step(2));
    // All three moves fall into one step, so undo later goes from 4.0 straight to 2.0 and never
    // stops at 2.5 or 3.2. While the first vector moves, the second must keep its -1.5, since the
    // field carries both at once.
    for (double length : {2.5, 3.2, 4.0}) {
      ASSERT_TRUE(scene.crowning->set_vector(0, Kor3dDirection::z_dir(), length));
      EXPECT_EQ(scene.crowning->init_crowning_mode(), 0) << length;
      ASSERT_TRUE(scene.run());
      EXPECT_NEAR(crown_test_height(scene.plate, 35, 45), length, 0.02 * length) << length;
      EXPECT_NEAR(crown_test_height(scene.plate, 70, 60), -1.5, 0.03) << length;
    }
    ASSERT_TRUE(cache.close_step());
    // Step 3: the second vector goes; the system is made anew at the next run.
    ASSERT_TRUE(cache.open_step(3));
    scene.crowning->remove_vector(1);
    EXPECT_EQ(scene.crowning->init_crowning_mode(), 2);
    ASSERT_TRUE(scene.run());
    ASSERT_TRUE(cache.close_step());
    EXPECT_NEAR(crown_test_height(scene.plate, 35, 45), 4.0, 0.08);
    // As if the remaining vector had been the only one from the start.
    double alone = 0.0;
    {
      // A separate scene with its own cache gives the height that the first vector alone causes at
      // (70, 60). It is gone again at the end of this block.
      CachedCrowningScene fresh;
      fresh.crowning->set_parameter(false, false, 0.0, 2, true, 0.15, 1.0, &fresh.control);
      ASSERT_TRUE(fresh.define(35, 45, 4.0));
      ASSERT_TRUE(fresh.run());
      alone = crown_test_height(fresh.plate, 70, 60);
    }
    // Demands a clear bulge at the removed vector's foot, so that the next comparison would fail
    // both for a leftover of its -1.5 and for a field that is zero there.
    EXPECT_GT(alone, 0.5);
    EXPECT_NEAR(crown_test_height(scene.plate, 70, 60), alone, 0.02);
    // Taken away from both foot points. At a foot the vector fixes the height whatever the
    // parameters are, so only a point beside it can show the effect of border and shape.
    const double flank = crown_test_height(scene.plate, 60, 45);
    // Step 4: a wider border and another shape on a current system (mode 0):
    // the field is rebuilt at once, the vector still carried, the flank moves.
    ASSERT_TRUE(cache.open_step(4));
    ASSERT_TRUE(scene.crowning->set_parameter(false, false, 0.0, 2, true, 0.3, 2.0, &scene.control));
    EXPECT_EQ(scene.crowning->init_crowning_mode(), 0);
    ASSERT_TRUE(scene.run());
    ASSERT_TRUE(cache.close_step());
    EXPECT_NEAR(crown_test_height(scene.plate, 35, 45), 4.0, 0.08);
    const double new_flank = crown_test_height(scene.plate, 60, 45);
    EXPECT_GT(std::fabs(new_flank - flank), 0.05);
    // A parameter change while the system is out of date (mode 2 after a
    // removal) makes it current again.
    ASSERT_TRUE(cache.open_step(5));
    // Defining a vector puts the system out of date just as removing one does. The parameter call
    // after it changes the transition alone, from 2 to 3, and no run is made in this step.
    ASSERT_TRUE(scene.define(70, 60, 1.0));
    EXPECT_EQ(scene.crowning->init_crowning_mode(), 2);
    ASSERT_TRUE(scene.crowning->set_parameter(false, false, 0.0, 3, true, 0.3, 2.0, &scene.control));
    EXPECT_EQ(scene.crowning->init_crowning_mode(), 0);
    // Two entries show that the rebuilt system already includes the vector just defined.
    ASSERT_EQ(scene.crowning->parameter_array().size(), 2u);
    ASSERT_TRUE(cache.close_step());
    // Undo walks back through shapes and vectors; redo returns.
    struct Back {
      int step;
      KorArray<double> vectors;
      double at_first, at_second;
    };
    // The first jump goes from step 5 straight to 3 and so takes back two steps at once. At step 3
    // there is no vector at (70, 60), so the height expected there is the one measured in the
    // separate scene.
    const Back backs[] = {{3, {4.0}, 4.0, alone}, {2, {4.0, -1.5}, 4.0, -1.5}, {1, {2.0, -1.5}, 2.0, -1.5}};
    for (const Back& back : backs) {
      ASSERT_TRUE(cache.undo_redo(back.step)) << back.step;
      EXPECT_EQ(scene.vector_heights(), back.vectors) << back.step;
      // The tolerance is 2 % of the expected height, taken from its absolute value because a
      // negative height would give a bound that nothing can meet.
      EXPECT_NEAR(crown_test_height(scene.plate, 35, 45), back.at_first, 0.02 * std::fabs(back.at_first)) << back.step;
      EXPECT_NEAR(crown_test_height(scene.plate, 70, 60), back.at_second, 0.02 * std::fabs(back.at_second))
          << back.step;
    }
    // Redoes three steps at once, from 1 to 4. Step 5 stays undone, so there is one vector and not
    // two.
    ASSERT_TRUE(cache.undo_redo(4));
    EXPECT_EQ(scene.vector_heights(), KorArray<double>{4.0});
    // Far tighter than the 2 % used elsewhere, because the shape measured in step 4 is brought
    // back and not fitted again.
    EXPECT_NEAR(crown_test_height(scene.plate, 60, 45), new_flank, 1e-9);
    double shape, border;
    int transition;
    bool apply;
    KorArray<Kor3dPoint> points;
    KorArray<Kor3dVector> vectors;
    scene.crowning->get_data(shape, border, transition, apply, points, vectors);
    EXPECT_EQ(border, 0.3);
    EXPECT_EQ(shape, 2.0);
  }
  EXPECT_TRUE(recorder.empty()) << ::testing::PrintToString(recorder.stems_and_lines());
}

TEST(KorDMFuncCrowning, PointsOnAReferenceWithoutSurfaceStayFixed) {
  KorAssertionRecorder recorder;
  GmObjects owner;
  KorDMObject* line = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{0, 0, 0}, {10, 0, 0}}));
  KorDMObject* poly = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{2, 1, 0}, {5, 1, 0}}));
  // Declared outside the block so that it outlives the modeller it gets attached to. It has no
  // modifier, as only the modeller's relations are of interest here.
  KorDMFuncCrowning crowning(nullptr);
  {
    KorDMRef modeller;
    modeller.set_parameter(gm_params());
    modeller.add_ref_object(line, true, true);
    modeller.add_object(poly, true);
    // Attaching succeeds even though the reference is a line. The lack of a surface shows only in
    // the relations: both points get a fixing info in place of a crowning one.
    ASSERT_TRUE(modeller.attach_crowning(&crowning));
    modeller.update_relations(false);
    const KorDMRefBase* relation = modeller.get_relation(poly);
    ASSERT_NE(relation, nullptr);
    ASSERT_EQ(relation->n_infos(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      ASSERT_NE(dynamic_cast<const KorDMRefBaseFix*>(relation->get_info(i)), nullptr) << i;
      Kor3dPoint p;
      relation->get_info(i)->get_position(p, true);
      EXPECT_EQ(p, i == 0 ? Kor3dPoint(2, 1, 0) : Kor3dPoint(5, 1, 0));
    }
    // This report is expected, so the test does not end with a check for an empty recorder.
    EXPECT_TRUE(recorder.contains("kordmrefbase", 478));
    modeller.detach_crowning();
  }
}
