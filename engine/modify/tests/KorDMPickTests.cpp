// The modifier's geometry pick: the point pick against dense sampling of the
// objects, the object filter and pick types, what enters and leaves the pick
// with the modifier's objects, and the point-pick result itself.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "BLXbasicsTestSupport.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgSurface.h"
#include "KorDMControl.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMPick.h"
#include "KorDMPickTestSupport.h"

namespace {

// A dome and a wave curve beside it, both objects to modify.
struct PickScene {
  PickScene() {
    KorCgEntity* dome_entity = basics_test_dome(2.0);
    dome = new KorDMObject(dome_entity, nullptr);
    KorCgSplineCurve* wave = basics_test_curve(0.5);
    wave->transform(Kor3dTransform::translation(Kor3dVector(3.0, 9.0, 1.0)));
    KorCgEntity* curve_entity = wave;
    curve = new KorDMObject(curve_entity, nullptr);
    objects.add_object(dome, false, false);
    objects.add_object(curve, true, false);
    // The objects are added before the set is attached, so attaching has to bring those already
    // present into the pick of number 1.
    objects.attach_to_modifier(&modifier, 1);
  }
  // The order of these members matters: objects refers to control and modifier, and as it is
  // declared after them it is destroyed before them.
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObject* dome = nullptr;
  KorDMObject* curve = nullptr;
};

// Nearest distance from p to the object's entity by dense sampling through
// the entity's own evaluation.
double pick_sampled_distance(const KorDMObject& object, const Kor3dPoint& p) {
  // An entity that is neither surface nor curve leaves this at infinity, which a caller's std::min
  // then ignores.
  double best = std::numeric_limits<double>::infinity();
  const KorCgEntity* e = object.get_working_entity();
  if (const auto* s = dynamic_cast<const KorCgSurface*>(e)) {
    // The samples form a grid of 401 by 401 parameters with both ends of each range included. The
    // nearest sample can lie slightly farther away than the true nearest point, but not nearer,
    // apart from rounding.
    const int n = 400;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        Kor3dPoint q;
        s->evaluate(KorUVPar(s->range_u().param(double(i) / n), s->range_v().param(double(j) / n)), &q);
        best = std::min(best, q.distance(p));
      }
  } else if (const auto* c = dynamic_cast<const KorCgCurve*>(e)) {
    const int n = 20000;
    for (int i = 0; i <= n; ++i) {
      Kor3dPoint q;
      c->evaluate(c->range().param(double(i) / n), KorEvalFromRight, &q);
      best = std::min(best, q.distance(p));
    }
  }
  return best;
}

}  // namespace

TEST(KorDMPick, APointPickAnswersTheNearestPointOfTheObjects) {
  PickScene scene;
  KorDMPick* pick = scene.modifier.get_pick(1);
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->n_objects(), 2u);
  for (const Kor3dPoint& query : {Kor3dPoint(5.0, 3.0, 4.0), Kor3dPoint(2.5, 1.0, -1.0), Kor3dPoint(12.0, 7.0, 0.5),
                                  Kor3dPoint(4.0, 8.0, 2.0), Kor3dPoint(7.0, 10.0, 0.0)}) {
    KorResult result;
    std::unique_ptr<KorDMPickPT> hit(pick->pick_point(query, 0, nullptr, nullptr, &result));
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(result.ok());
    // The pick chooses among both objects, so the reference is the smaller of the two sampled
    // distances.
    const double sampled =
        std::min(pick_sampled_distance(*scene.dome, query), pick_sampled_distance(*scene.curve, query));
    const double picked = hit->get_position().distance(query);
    // The two bounds differ on purpose. Sampling cannot beat the true minimum, so the pick may
    // exceed it by rounding only; it may be shorter by up to 2e-3, the allowance for the gaps
    // between samples.
    EXPECT_LE(picked, sampled + 1e-9) << query.x() << " " << query.y() << " " << query.z();
    EXPECT_GE(picked, sampled - 2e-3);
    // The pick's parameter gives its position on the object it names.
    EXPECT_LT(hit->geometry(false).distance(hit->get_position()), 1e-9);
    // The original point is the picked point, not the query; no vector is kept.
    EXPECT_LT(hit->get_original_point().distance(hit->geometry(false)), 1e-15);
    // Contrast this with the key-point pick, where a vector is set by the caller: a point pick
    // starts with a zero one.
    EXPECT_EQ(hit->get_vector().length(), 0.0);
  }
}

TEST(KorDMPick, ALinePickAnswersWhereTheLineMeetsTheObject) {
  PickScene scene;
  const Kor3dLine down(Kor3dPoint(5.0, 3.0, 10.0), Kor3dVector(0.0, 0.0, -1.0));
  std::unique_ptr<KorDMPickPT> hit(scene.modifier.get_pick(1)->pick_point(down, 0, nullptr, nullptr, nullptr));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->get_object(), scene.dome);
  // The position is checked from two sides: it lies on the line, and the stored parameter leads
  // back to the same point on the dome.
  EXPECT_LT(down.distance(hit->get_position()), 1e-9);
  EXPECT_LT(hit->geometry(false).distance(hit->get_position()), 1e-9);
  // The dome's x and y run linearly with u and v: the line meets it at (0.5, 0.5).
  Kor3dPoint top;
  static_cast<const KorCgSurface*>(scene.dome->get_working_entity())->evaluate(KorUVPar(0.5, 0.5), &top);
  EXPECT_LT(hit->get_position().distance(top), 1e-6);
  // A line that misses everything picks nothing.
  const Kor3dLine away(Kor3dPoint(50.0, 50.0, 0.0), Kor3dVector(0.0, 0.0, 1.0));
  KorResult result;
  EXPECT_EQ(scene.modifier.get_pick(1)->pick_point(away, 0, nullptr, nullptr, &result), nullptr);
  // A miss is told twice, by the null pick and by a failed result, so a caller may test either.
  EXPECT_TRUE(result.failed());
}

TEST(KorDMPick, TheFilterAndThePickTypesRestrictTheObjects) {
  PickScene scene;
  KorDMPick* pick = scene.modifier.get_pick(1);
  const Kor3dPoint query(4.0, 8.0, 2.0);  // nearer to the curve
  std::unique_ptr<KorDMPickPT> any(pick->pick_point(query, 0, nullptr, nullptr, nullptr));
  ASSERT_NE(any, nullptr);
  // This is the baseline for the test: unrestricted, the query goes to the curve, so a dome answer
  // below can only come from the restriction.
  ASSERT_EQ(any->get_object(), scene.curve);

  KorScHashMap<KorDMObject*, int> only_dome;
  // The filter is a map keyed by object. The curve is not among its keys and is passed over
  // although it is nearer.
  only_dome.enter(scene.dome, 0);
  std::unique_ptr<KorDMPickPT> filtered(pick->pick_point(query, 0, nullptr, &only_dome, nullptr));
  ASSERT_NE(filtered, nullptr);
  EXPECT_EQ(filtered->get_object(), scene.dome);
  // The filtered pick must still be the nearest point of the dome, not just some point on it; the
  // tolerance covers the sampling gaps.
  EXPECT_NEAR(filtered->get_position().distance(query), pick_sampled_distance(*scene.dome, query), 2e-3);

  // Here the filter is null and the kind of geometry alone rules out the curve.
  KorArray<KorDM::PickType> surfaces{KorDMFastOps::kPickSurfacesAndMeshes};
  std::unique_ptr<KorDMPickPT> typed(pick->pick_point(query, 0, &surfaces, nullptr, nullptr));
  ASSERT_NE(typed, nullptr);
  EXPECT_EQ(typed->get_object(), scene.dome);
  // Above the dome's inside the offset to the foot stands along the normal.
  std::unique_ptr<KorDMPickPT> inside(pick->pick_point(Kor3dPoint(4.0, 2.0, 4.0), 0, &surfaces, nullptr, nullptr));
  ASSERT_NE(inside, nullptr);
  Kor3dDirection normal;
  ASSERT_TRUE(inside->get_normal(normal));
  const Kor3dPoint above(4.0, 2.0, 4.0);
  const Kor3dVector foot = inside->get_original_point() - above;
  // The dot product with a unit normal equals the length of the offset only when the two are
  // parallel. The absolute value allows the normal to point to either side of the surface.
  EXPECT_NEAR(std::fabs(foot % normal.vector()), foot.length(), 1e-6);
  EXPECT_FALSE(any->get_normal(normal));  // a curve has none
}

TEST(KorDMPick, ObjectsFollowTheModifierAndPickingOff) {
  PickScene scene;
  KorDMPick* pick = scene.modifier.get_pick(1);
  // The modifier has an empty pick for number 2 but none at all for number 3, so callers must be
  // ready for a null pointer.
  EXPECT_EQ(scene.modifier.get_pick(2)->n_objects(), 0u);
  EXPECT_EQ(scene.modifier.get_pick(3), nullptr);
  // Attaching the set has already put the dome into the pick.
  EXPECT_FALSE(pick->add_object(scene.dome, true));  // no duplicates
  EXPECT_FALSE(pick->add_object(nullptr, true));

  // The objects are removed from the set, not from the pick; the pick has to follow by itself.
  ASSERT_TRUE(scene.objects.remove_object(scene.curve, true, false));
  EXPECT_FALSE(pick->contains(scene.curve));
  ASSERT_TRUE(scene.objects.remove_object(scene.dome, true, false));
  KorResult result;
  // With no objects left, a point pick fails just as a line pick that misses does, though on a
  // filled pick a point has a nearest answer.
  EXPECT_EQ(pick->pick_point(Kor3dPoint(1, 1, 1), 0, nullptr, nullptr, &result), nullptr);
  EXPECT_TRUE(result.failed());

  // With picking off, objects added later stay out of the pick.
  scene.modifier.disable_pick();
  KorCgEntity* entity = basics_test_dome(1.0);
  auto* later = new KorDMObject(entity, nullptr);
  ASSERT_TRUE(scene.objects.add_object(later, true, false));
  // Switching picking off affects the pick alone: the modifier still lists the new object. The
  // pick counts 0 because the two earlier objects were removed above.
  EXPECT_TRUE(scene.modifier.get_objects(1)->contains(later));
  EXPECT_EQ(pick->n_objects(), 0u);
}

TEST(KorDMPick, UndoAndRedoBringThePickInLineWithTheObjects) {
  // The cache is declared outside the inner block so that it outlives the modifier and the object,
  // which were both given its address.
  KorCMCache cache;
  {
    KorDMControl control;
    KorDMModify modifier(nullptr, nullptr, nullptr, &cache);
    KorDMObjectSet objects(&control, 1, 1);
    KorDMPick* pick = modifier.get_pick(1);
    // Changes between open_step and close_step are recorded under the step's number: step 1 adds
    // the dome and attaches the set, step 2 removes the dome.
    ASSERT_TRUE(cache.open_step(1));
    KorCgEntity* entity = basics_test_dome(2.0);
    auto* dome = new KorDMObject(entity, &cache);
    ASSERT_TRUE(objects.add_object(dome, true, false));
    ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
    ASSERT_TRUE(cache.close_step());
    ASSERT_TRUE(pick->contains(dome));
    ASSERT_TRUE(cache.open_step(2));
    ASSERT_TRUE(objects.remove_object(dome, true, false));
    ASSERT_TRUE(cache.close_step());
    EXPECT_FALSE(pick->contains(dome));

    // The argument names the step whose end state is wanted. Going to 1 takes back the removal
    // made in step 2, and going to 2 below makes it again.
    ASSERT_TRUE(cache.undo_redo(1));
    EXPECT_TRUE(modifier.get_objects(1)->contains(dome));
    EXPECT_TRUE(pick->contains(dome));
    // Being listed is not enough: the restored object must also answer a pick, and it comes back
    // at the same address rather than as a copy.
    std::unique_ptr<KorDMPickPT> hit(pick->pick_point(Kor3dPoint(5.0, 3.0, 4.0), 0, nullptr, nullptr, nullptr));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->get_object(), dome);
    ASSERT_TRUE(cache.undo_redo(2));
    EXPECT_FALSE(pick->contains(dome));
  }
}

TEST(KorDMPickPT, CopiesOwnTheirParameter) {
  PickScene scene;
  std::unique_ptr<KorDMPickPT> hit(
      scene.modifier.get_pick(1)->pick_point(Kor3dPoint(5.0, 3.0, 4.0), 0, nullptr, nullptr, nullptr));
  ASSERT_NE(hit, nullptr);
  std::unique_ptr<KorDMPickPT> copy(hit->clone());
  // The pointers must differ while the values agree, as each pick owns its parameter.
  ASSERT_NE(copy->get_par(), hit->get_par());
  EXPECT_TRUE(copy->get_par()->is_equal(*hit->get_par()));
  // parameter() gives the caller a new copy to own, whereas get_par() lends the pick's own one,
  // which must not be deleted.
  std::unique_ptr<KorDMPar> par(copy->parameter());
  ASSERT_NE(par, nullptr);
  EXPECT_NE(par.get(), copy->get_par());
  // The copy is evaluated after the original is gone, so a shared parameter would show up here.
  hit.reset();
  EXPECT_LT(copy->geometry(true).distance(copy->get_position()), 1e-9);
  // Without a parameter the pick stands for its position.
  KorDMPickPT bare(nullptr, nullptr, Kor3dPoint(1, 2, 3));
  EXPECT_EQ(bare.geometry(false).distance(Kor3dPoint(1, 2, 3)), 0.0);
  EXPECT_EQ(bare.parameter(), nullptr);
  Kor3dDirection untouched;
  EXPECT_FALSE(bare.get_normal(untouched));
}

namespace {

// A pick context holding one object.
struct SinglePick {
  explicit SinglePick(KorCgEntity* entity) : object(new KorDMObject(entity, nullptr)) {
    EXPECT_TRUE(pick.add_object(object.get(), true));
  }
  // Declared before the pick, so the object is still alive while the pick is destroyed.
  std::unique_ptr<KorDMObject> object;
  KorDMPick pick{nullptr};
};

// The point of the entity at the parameter of a point pick, by the entity's
// own evaluation (a face by its surface).
Kor3dPoint pick_evaluated(const KorCgEntity* entity, const KorDMPar& par) {
  // The far-off start value makes a case that no branch evaluates fail the distance check instead
  // of passing by chance.
  Kor3dPoint p(1e300, 1e300, 1e300);
  // A face has no evaluation used here, so its surface takes its place. The const_cast only
  // satisfies the signature of cast; the entity is not changed.
  if (const auto* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity))) entity = face->geometry();
  if (const auto* s = dynamic_cast<const KorDMSurfacePar*>(&par)) {
    dynamic_cast<const KorCgSurface*>(entity)->evaluate(s->get_uv(), &p);
  } else if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    // Polygon and mesh picks name a point by its index instead of a running parameter. The cast to
    // a reference throws if the pick carries another kind of parameter, so a wrong kind cannot go
    // unnoticed.
    const auto& at = dynamic_cast<const KorDMPolygonPar&>(par);
    p = polygon->get_point(static_cast<std::size_t>(at.get_index()));
  } else if (const auto* mesh = dynamic_cast<const KorScMesh*>(entity)) {
    const auto& at = dynamic_cast<const KorDMPolygonPar&>(par);
    p = mesh->vertex_by_number(static_cast<std::size_t>(at.get_index()))->point();
  } else if (const auto* c = dynamic_cast<const KorDMCurvePar*>(&par)) {
    dynamic_cast<const KorCgCurve*>(entity)->evaluate(c->get_param(), KorEvalFromRight, &p);
  }
  return p;
}

}  // namespace

TEST(KorDMPick, LinePicksLieOnTheLineAndOnTheEntity) {
  // The direction is slightly off the z axis, so the line meets the shapes at a slant and a plain
  // projection along z would give wrong points.
  const Kor3dVector tilt(0.05, -0.08, -1.0);
  Kor3dPoint on_grid, on_curve;
  KorCgSplineSurface* grid = pick_test_grid();
  grid->evaluate(KorUVPar(0.3, 0.7), &on_grid);
  KorCgSplineCurve* cubic = pick_test_cubic();
  cubic->evaluate(0.37, KorEvalFromRight, &on_curve);
  struct Row {
    const char* name;
    KorCgEntity* entity;
    Kor3dPoint through;
    Kor3dVector direction;
    bool hit;
  };
  // Each line is aimed at a known point of its entity. The point in the hole still lies in the
  // plane of the face, so the trimming has to reject it. The polygon is hit at its third point,
  // and the scan at the vertex with i = 2, j = 1: (20 + 2, 1, 0.25 * 2 + 0.1) = (22, 1, 0.6).
  const Row rows[] = {
      {"bicubic surface", grid, on_grid, tilt, true},
      {"trimmed face", KorBrTest_make_square_with_hole(0.25, true), Kor3dPoint(0.2, 0.3, 0), tilt, true},
      {"trimmed face, in the hole", KorBrTest_make_square_with_hole(0.25, true), Kor3dPoint(0.6, 0.55, 0), tilt, false},
      {"cubic curve", cubic, on_curve, Kor3dVector(0.3, 0.2, -1.0), true},
      {"polygon", pick_test_polygon(), Kor3dPoint(4, -5.5, -3), tilt, true},
      {"scan mesh", pick_test_scan(), Kor3dPoint(22, 1, 0.6), tilt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SinglePick single(row.entity);
    // The start is backed off by ten times the direction: for the scan row it is (21.5, 1.8,
    // 10.6), and ten steps along the tilt return to (22, 1, 0.6).
    const Kor3dLine line(row.through - row.direction * 10.0, row.direction);
    KorResult result;
    std::unique_ptr<KorDMPickPT> hit(single.pick.pick_point(line, 0, nullptr, nullptr, &result));
    ASSERT_EQ(hit != nullptr, row.hit);
    EXPECT_EQ(result.failed(), !row.hit);
    if (!hit) continue;
    EXPECT_EQ(hit->get_object(), single.object.get());
    const Kor3dPoint p = hit->geometry(false);
    EXPECT_LT(line.distance(p), 1e-9);
    ASSERT_NE(hit->get_par(), nullptr);
    // The parameter is evaluated by the entity itself, so this does not rely on the pick's own
    // geometry().
    EXPECT_LT(pick_evaluated(single.object->get_working_entity(), *hit->get_par()).distance(p), 1e-9);
    EXPECT_LT(p.distance(row.through), 1e-9);
    // The line starts ten units away: the original point is still the picked point.
    EXPECT_LT(hit->get_original_point().distance(row.through), 1e-9);
  }
}

TEST(KorDMPick, AFaceModelledThroughItsBoundaryIsPickedThroughItsHalfEdges) {
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorCgEntity* entity = KorBrTest_make_square_with_hole(0.25, true);
  auto* face = new KorDMObject(entity, nullptr);
  ASSERT_TRUE(objects.add_object(face, false, false));
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  KorDMPick* pick = modifier.get_pick(1);
  // Both lines run down z onto the face: the first meets its material away from the edges, the
  // second meets the boundary of the hole.
  const Kor3dLine inside(Kor3dPoint(0.3, 0.2, 5), Kor3dVector(0, 0, -1));
  const Kor3dLine on_hole(Kor3dPoint(0.75, 0.5, 5), Kor3dVector(0, 0, -1));
  // The hit is deleted on return, but the object it names lives on in the set, so the returned
  // pointer stays usable.
  const auto picked = [&](const Kor3dLine& line) {
    std::unique_ptr<KorDMPickPT> hit(pick->pick_point(line, 0, nullptr, nullptr, nullptr));
    return hit ? hit->get_object() : nullptr;
  };
  EXPECT_EQ(picked(inside), face);

  // Mode 2 swaps the face in the pick for its half-edges. The line through the interior meets none
  // of them and now picks nothing.
  face->set_modeling_mode(2);
  EXPECT_FALSE(pick->contains(face));
  EXPECT_EQ(picked(inside), nullptr);
  KorDMObject* half_edge = picked(on_hole);
  ASSERT_NE(half_edge, nullptr);
  EXPECT_TRUE(half_edge->is_half_edge());
  EXPECT_EQ(half_edge->get_mother_face(), face);

  // Mode 0 undoes the swap: the half-edges leave the pick as the face returns, so the interior can
  // be picked again.
  face->set_modeling_mode(0);
  EXPECT_TRUE(pick->contains(face));
  for (KorDMObject* e : face->get_half_edges()) EXPECT_FALSE(pick->contains(e));
  EXPECT_EQ(picked(inside), face);
}
