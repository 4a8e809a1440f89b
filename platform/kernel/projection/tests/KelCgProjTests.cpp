// Projected strings and lists, the curve-set projector against brute-force
// sampling, and the surface-set projector along a direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KelCgProj.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// Cubic with knots 0, 1, 2 of multiplicity 4, 1, 4: nine knots less four give the five control
// points. The full end multiplicity makes the curve start at (0,0,0) and end at (4,0,0), over
// parameters 0 to 2.
KorCgSplineCurve* projtest_arc_curve() {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.0}, {4, 1, 4});
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(2, 3, 1), Kor3dPoint(3, 2, 0),
                           Kor3dPoint(4, 0, 0)};
  return new KorCgSplineCurve(basis, pts);
}

// Each point's x equals its reference value, and no reference entity is attached.
KelCgProjString* projtest_string(std::initializer_list<double> refs) {
  auto* s = new KelCgProjString();
  for (double r : refs) s->append(new KelCgProjPoint(Kor3dPoint(r, 0, 0), KorUVPar(), 0.0, r, nullptr));
  return s;
}

// Nearest sample of the curves to p (dense sampling).
double projtest_brute_distance(const KorArray<KorCgEntity*>& curves, const Kor3dPoint& p) {
  // Sampling can only overestimate the true distance. Near an interior minimum the error shrinks
  // with the square of the step, which is why 20000 steps can support a 1e-6 comparison. The
  // entities must all be curves, since the cast is unchecked.
  double best = std::numeric_limits<double>::infinity();
  for (KorCgEntity* e : curves) {
    const auto* c = static_cast<const KorCgCurve*>(e);
    for (int i = 0; i <= 20000; ++i) {
      const double t = c->start_param() + (c->end_param() - c->start_param()) * i / 20000.0;
      best = std::min(best, c->position(t).distance(p));
    }
  }
  return best;
}

}  // namespace

TEST(KelCgProjStringList, KeepsOrderShiftsAndSortsByFirstReferenceValue) {
  KelCgProjStringList list;
  list.append(projtest_string({2.0, 2.5}));
  list.append(projtest_string({0.0, 1.0}));
  list.append(projtest_string({2.0 + 1e-12}));
  list.append(nullptr);
  // The null appended above is expected to leave the size at three.
  ASSERT_EQ(list.size(), 3u);
  // An index past the end answers null.
  EXPECT_EQ(list[5], nullptr);
  EXPECT_DOUBLE_EQ(list.last()->first()->ref_value(), 2.0 + 1e-12);
  // The first values 2.0 and 2.0 + 1e-12 differ by less than 1e-9 and count as equal, so only the
  // string starting at 0.0 has to move. The sizes 2 and 1 checked below identify the two that tie.
  ASSERT_TRUE(list.sort_by_ref_values(1e-9).ok());
  EXPECT_DOUBLE_EQ(list.first()->first()->ref_value(), 0.0);
  EXPECT_EQ(list[1]->size(), 2u);  // within the tolerance the order stays
  EXPECT_EQ(list[2]->size(), 1u);
  // The caller owns the string that shift takes out, hence the unique_ptr.
  std::unique_ptr<KelCgProjString> first(list.shift());
  EXPECT_DOUBLE_EQ(first->last()->ref_value(), 1.0);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_TRUE(list.sort_by_ref_values(-1.0).failed());
  // An empty string has no first reference value to sort by. The check after the failed sort
  // confirms that the string starting at 2.0 is still in front.
  list.append(new KelCgProjString());
  EXPECT_TRUE(list.sort_by_ref_values(0.0).failed());  // an empty string
  EXPECT_DOUBLE_EQ(list.first()->first()->ref_value(), 2.0);
}

TEST(KelCgProjOntoCrvSet, ClosestPointMatchesSamplingAndFlagsClampedEnds) {
  std::unique_ptr<KorCgSplineCurve> curve(projtest_arc_curve());
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, -3, 0), Kor3dPoint(4, -3, 0), Kor3dPoint(4, -5, 2)});
  KorCgPolygon single(KorArray<Kor3dPoint>{Kor3dPoint(2, -1, 0)});
  KorArray<KorCgEntity*> entities{curve.get(), &polygon, &single};
  KorArrayValueIterator<KorCgEntity*> it(entities);
  KelCgProjOntoCrvSet set(it);
  EXPECT_EQ(set.n_curves(), 2u);  // a one-point polygon takes no part
  // The one-point polygon is left out of the reference set on purpose. The query (2, -1.2, 0) is
  // only 0.2 from it but at least 1.2 from both curves, so wrongly including it would show up as a
  // distance mismatch.
  KorArray<KorCgEntity*> measured{curve.get(), &polygon};
  const Kor3dPoint queries[] = {Kor3dPoint(2, 4, 3), Kor3dPoint(1, -2, 1), Kor3dPoint(2, -1.2, 0),
                                Kor3dPoint(4.5, -4, 1), Kor3dPoint(0.5, 1.5, -2)};
  for (const Kor3dPoint& q : queries) {
    KelCgProjPoint* hit = nullptr;
    const KorResult r = set.project_point(q, hit);
    ASSERT_TRUE(r.normal()) << q.x() << " " << q.y();
    EXPECT_NEAR(hit->distance(), projtest_brute_distance(measured, q), 1e-6);
    EXPECT_NEAR(hit->position().distance(q), hit->distance(), 1e-12);
    // Evaluating the reported curve at the reported parameter must lead back to the hit, which
    // ties reference, parameter and position together.
    const auto* ref = static_cast<const KorCgCurve*>(hit->reference());
    EXPECT_NEAR(ref->position(hit->uv().u()).distance(hit->position()), 0.0, 1e-9);
    // The hit belongs to the caller and has to be deleted before the pointer is used again.
    delete hit;
  }
  // Beyond the curve's start: clamped to the end, code 1.
  KelCgProjPoint* hit = nullptr;
  // The query is about 2.06 from the spline's start and about 3.2 from the polygon's. The spline
  // sets off towards positive x and y, away from the query, so its start point is the nearest.
  EXPECT_TRUE(set.project_point(Kor3dPoint(-2, -0.5, 0), hit).is_warning());
  ASSERT_NE(hit, nullptr);
  EXPECT_NEAR(hit->position().distance(Kor3dPoint(0, 0, 0)), 0.0, 1e-9);
  delete hit;
  // hit still holds the deleted pointer here, so the null check after this call shows that a
  // failing call resets it.
  EXPECT_TRUE(set.project_point(Kor3dPoint(std::nan(""), 0, 0), hit).failed());
  EXPECT_EQ(hit, nullptr);
}

TEST(KelCgProjOntoCrvSet, LineAnswersItsHitOrTheNearestPointWhenItMisses) {
  std::unique_ptr<KorCgSplineCurve> curve(projtest_arc_curve());
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, -3, 0), Kor3dPoint(4, -3, 0)});
  KorArray<KorCgEntity*> entities{curve.get(), &polygon};
  KorArrayValueIterator<KorCgEntity*> it(entities);
  KelCgProjOntoCrvSet set(it);
  // A vertical line through a curve point: a hit, the curve point.
  const Kor3dPoint on = curve->position(0.7);
  KelCgProjPoint* hit = nullptr;
  // The line's origin is 5 above the curve point; the answer must depend on the line, not on the
  // distance to its origin.
  ASSERT_TRUE(set.find_closest_point_to_line(on + Kor3dVector(0, 0, 5), Kor3dDirection(0, 0, 1), hit).normal());
  EXPECT_NEAR(hit->position().distance(on), 0.0, 1e-7);
  delete hit;
  // Through the polygon's segment at (1, -3): the polygon is hit.
  ASSERT_TRUE(set.find_closest_point_to_line(Kor3dPoint(1, -3, 4), Kor3dDirection(0, 0, -1), hit).normal());
  // The spline's control points all have y of 0 or more, so the curve stays clear of a line at y =
  // -3.
  EXPECT_NEAR(hit->position().distance(Kor3dPoint(1, -3, 0)), 0.0, 1e-9);
  delete hit;
  // A line that misses: the nearest point of the set to it, code 1.
  const Kor3dPoint origin(2, 5, 0);
  const Kor3dVector d(1, 0, 0);
  // The line runs at y = 5, while the spline's control points reach only y = 3, so the gap is at
  // least 2. The polygon at y = -3 is 8 away, which is why only the spline is sampled below.
  ASSERT_TRUE(set.find_closest_point_to_line(origin, Kor3dDirection(d), hit).is_warning());
  double best = std::numeric_limits<double>::infinity();
  for (int i = 0; i <= 20000; ++i) {
    const Kor3dPoint p = curve->position(2.0 * i / 20000.0);
    // With d of unit length, the cross product's length is the distance from p to the line: an
    // offset of (0, -2, 1) gives sqrt(5).
    best = std::min(best, ((p - origin) * d).length());
  }
  EXPECT_NEAR(((hit->position() - origin) * d).length(), best, 1e-6);
  delete hit;
  EXPECT_TRUE(set.find_closest_point_to_line(Kor3dPoint(0, std::nan(""), 0), Kor3dDirection::x_dir(), hit).failed());
  EXPECT_EQ(hit, nullptr);
}

TEST(KelBrProjOntoSrfSet, ProjectsSamplesAlongTheDirectionIntoOneStringPerRunOnOneTarget) {
  const KorInterval unit(0.0, 1.0);
  // The targets lie side by side along x: low over 0 to 1, high over 1 to 2 at height 1, and the
  // face with the hole shifted by 2 to follow them.
  KorCgPlane low(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &unit, &unit);
  KorCgPlane high(Kor3dPoint(1, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &unit, &unit);
  std::unique_ptr<KorBrFace> holed(KorBrTest_make_square_with_hole(0.25));
  holed->transform(Kor3dTransform::translation(Kor3dVector(2, 0, 0)));
  // A polygon is no surface, so it must not count among the targets; three of the four entities
  // remain.
  KorCgPolygon ignored(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 1)});
  KorArray<KorCgEntity*> entities{&low, &high, holed.get(), &ignored};
  KorArrayValueIterator<KorCgEntity*> it(entities);
  KelCgProjOntoSurfaceParall parallel;
  // A zero vector gives no direction to project along and is refused.
  EXPECT_FALSE(parallel.set_direction(Kor3dDirection(0, 0, 0)));
  EXPECT_TRUE(parallel.set_direction(Kor3dDirection(0, 0, -1)));
  KelBrProjOntoSrfSet set(parallel, it, false);
  EXPECT_EQ(set.n_targets(), 3u);
  // A straight curve at height 5 over the three targets along y = 0.5.
  KorCgPolygon path(KorArray<Kor3dPoint>{Kor3dPoint(0.01, 0.5, 5), Kor3dPoint(2.99, 0.5, 5)});
  KelCgProjStringList list;
  // The path runs at height 5, above all the targets, and the projection direction points down at
  // them.
  ASSERT_TRUE(set.project_curve_discrete(&path, 41, list).ok());
  // low, high, the face before its hole, the face after its hole.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]->reference(), &low);
  EXPECT_EQ(list[1]->reference(), &high);
  // Strings on a face refer to its underlying surface, not to the face itself. The hole breaks the
  // run, so this face accounts for two strings.
  EXPECT_EQ(list[2]->reference(), holed->geometry());
  // Starts below the path's parameters and is carried across strings, so the values must rise
  // strictly over the whole list and not just within one string.
  double previous = -1.0;
  std::size_t n = 0;
  for (std::size_t s = 0; s < list.size(); ++s)
    for (std::size_t i = 0; i < list[s]->size(); ++i) {
      const KelCgProjPoint* p = (*list[s])[i];
      // The reference value is the parameter on the projected path, so the source point can be
      // recomputed from it.
      const Kor3dPoint source = path.position(p->ref_value());
      EXPECT_GT(p->ref_value(), previous);
      previous = p->ref_value();
      // Projecting along z may change the height only, so x and y must match the source.
      EXPECT_NEAR(p->position().x(), source.x(), 1e-9);
      EXPECT_NEAR(p->position().y(), source.y(), 1e-9);
      const auto* ref = static_cast<const KorCgSurface*>(p->reference());
      EXPECT_NEAR(ref->position(p->uv()).distance(p->position()), 0.0, 1e-9);
      EXPECT_NEAR(p->distance(), source.distance(p->position()), 1e-12);
      ++n;
    }
  EXPECT_LT(n, 41u);  // the samples over the hole miss
  KelCgProjStringList none;
  // A null curve must be reported as a failure, not dereferenced.
  EXPECT_TRUE(set.project_curve_discrete(nullptr, 5, none).failed());
}
