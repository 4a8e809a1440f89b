// The versioned modelling geometry: entity ownership and release, copy on
// write of the entity under the cache, update kinds, discretisation, type
// tests, properties, parameters, key points and the coordinate-system entity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgPlane.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"

namespace {

KorCgSplineCurve* geometry_test_cubic(double lift = 1.0, int n_bp = 3) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), static_cast<size_t>(n_bp), 1);
  KorArray<Kor3dPoint> pts;
  for (size_t i = 0; i < basis.n_coeff(); ++i)
    pts.append(Kor3dPoint(static_cast<double>(i), (i % 2 ? lift : -lift), 0.0));
  return new KorCgSplineCurve(basis, pts);
}

// A geometry owned by the test (deleted through delete_object without a cache).
struct GeometryDeleter {
  void operator()(KorDMGeometry* g) const {
    if (g) g->delete_object(false);
  }
};
using GeometryPtr = std::unique_ptr<KorDMGeometry, GeometryDeleter>;

GeometryPtr wrap(KorCgEntity* entity, KorCMCache* cache = nullptr) {
  return GeometryPtr(new KorDMGeometry(entity, cache));
}

}  // namespace

TEST(KorDMGeometry, TakesTheEntityAndReleasesItToTheCaller) {
  KorCgEntity* curve = geometry_test_cubic();
  KorCgEntity* const raw = curve;
  auto* geometry = new KorDMGeometry(curve, nullptr);
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(geometry->get_working_entity(), raw);
  EXPECT_EQ(geometry->get_stored_entity(), raw);
  std::unique_ptr<KorCgEntity> released(geometry->release_entity());
  EXPECT_EQ(released.get(), raw);
  EXPECT_EQ(geometry->get_working_entity(), nullptr);
  geometry->delete_object(false);  // the entity stays with the caller
  EXPECT_TRUE(released->is_valid());
}

TEST(KorDMGeometry, EntityCopyOnWriteUnderTheCacheRestoresGeometryOnUndo) {
  KorCMCache cache;
  auto* geometry = new KorDMGeometry(*std::make_unique<KorCgEntity*>(geometry_test_cubic()), &cache);
  const Kor3dPoint before = static_cast<KorCgCurve*>(geometry->get_working_entity())->position(0.7);
  KorCgEntity* old_entity = geometry->get_working_entity();
  ASSERT_TRUE(cache.open_step(1));
  ASSERT_TRUE(geometry->prepare_for_geometry_modification());
  auto* curve = static_cast<KorCgSplineCurve*>(geometry->get_working_entity());
  EXPECT_NE(curve, old_entity);
  ASSERT_TRUE(curve->set_control_point(1, Kor3dPoint(1.0, 5.0, 2.0)).ok());
  ASSERT_TRUE(cache.close_step());
  const Kor3dPoint after = curve->position(0.7);
  EXPECT_GT(after.distance(before), 0.1);
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_LT(static_cast<KorCgCurve*>(geometry->get_working_entity())->position(0.7).distance(before), 1e-15);
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_LT(static_cast<KorCgCurve*>(geometry->get_working_entity())->position(0.7).distance(after), 1e-15);
  // Deferred deletion: the cache destroys the geometry at its end.
  ASSERT_TRUE(cache.open_step(2));
  geometry->delete_object(false);
  EXPECT_FALSE(geometry->is_valid());
  ASSERT_TRUE(cache.close_step());
  EXPECT_TRUE(cache.holds(geometry));
  EXPECT_EQ(cache.n_handed_over(), 1u);
}

TEST(KorDMGeometry, DeletedGeometryIsDestroyedOnceItsOlderVersionsAreGone) {
  KorCMCache cache;
  KorCgEntity* curve = geometry_test_cubic();
  auto* geometry = new KorDMGeometry(curve, &cache);
  ASSERT_TRUE(cache.open_step(1));
  geometry->delete_object(false);
  ASSERT_TRUE(cache.close_step());
  EXPECT_TRUE(cache.holds(geometry));
  const size_t n = cache.n_data_sets();
  ASSERT_TRUE(cache.remove(0, -1));  // drops the version from before the deletion
  EXPECT_EQ(cache.n_data_sets(), n - 1);
}

struct UpdateCase {
  const char* name;
  int expected;
};

TEST(KorDMGeometry, UpdateGeometryAnswersItsKind) {
  KorAssertionRecorder recorder;
  auto curve = wrap(geometry_test_cubic(1.0));
  std::unique_ptr<KorCgSplineCurve> same(geometry_test_cubic(4.0));
  EXPECT_EQ(curve->update_geometry(same.get(), false), KorDMGeometry::SameStructure);
  EXPECT_LT(static_cast<KorCgCurve*>(curve->get_working_entity())->position(0.3).distance(same->position(0.3)), 1e-15);
  std::unique_ptr<KorCgSplineCurve> finer(geometry_test_cubic(2.0, 5));
  EXPECT_EQ(curve->update_geometry(finer.get(), false), KorDMGeometry::StructureChanged);
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0)});
  EXPECT_EQ(curve->update_geometry(&polygon, false), KorDMGeometry::ClassChanged);
  EXPECT_TRUE(curve->is_polygon());
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  EXPECT_EQ(curve->update_geometry(&plane, false), KorDMGeometry::Refused);
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square());
  EXPECT_EQ(curve->update_geometry(square.get(), false), KorDMGeometry::Refused);
  EXPECT_EQ(curve->update_geometry(nullptr, false), KorDMGeometry::Refused);

  // A face object given a surface updates its face's surface.
  auto face = wrap(KorBrTest_make_planar_square(1.0));
  KorCgPlane lifted(Kor3dPoint(0, 0, 3), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  EXPECT_EQ(face->update_geometry(&lifted, false), KorDMGeometry::SameStructure);
  const auto* f = KorBrFace::cast(face->get_working_entity());
  EXPECT_NEAR(f->geometry()->position(KorUVPar(0.5, 0.5)).z(), 3.0, 1e-15);

  // A half-edge object refuses.
  auto half = wrap(geometry_test_cubic());
  half->set_half_edge(true);
  EXPECT_EQ(half->update_geometry(same.get(), false), KorDMGeometry::Refused);
  half->set_half_edge(false);
}

TEST(KorDMGeometry, DiscretizationCoversTheWholeRangeWithRisingParameters) {
  auto geometry = wrap(geometry_test_cubic());
  const auto* curve = static_cast<const KorCgCurve*>(geometry->get_working_entity());
  for (int level : {1, 2}) {
    const KorDMDiscretization* d = geometry->get_discretization(level);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->n_points(), static_cast<size_t>(16 * level + 1));
    EXPECT_EQ(d->param(0), curve->start_param());
    EXPECT_EQ(d->param(d->n_points() - 1), curve->end_param());
    for (size_t i = 0; i < d->n_points(); ++i) {
      if (i > 0) {
        EXPECT_GT(d->param(i), d->param(i - 1));
      }
      ASSERT_NE(d->par(i), nullptr);
      Kor3dPoint p;
      ASSERT_TRUE(d->par(i)->evaluate(*curve, p));
      EXPECT_LT(p.distance(d->points()[i]), 1e-15);
    }
  }
  auto polygon =
      wrap(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)}));
  EXPECT_EQ(polygon->get_discretization(1)->n_points(), 3u);
  auto square = wrap(KorBrTest_make_planar_square(2.0));
  const KorDMDiscretization* grid = square->get_discretization(1);
  ASSERT_EQ(grid->n_points(), 81u);
  EXPECT_LT(grid->points()[80].distance(Kor3dPoint(2, 2, 0)), 1e-15);
}

TEST(KorDMGeometry, TypeTestsFollowTheWorkingEntity) {
  auto curve = wrap(geometry_test_cubic());
  auto polygon = wrap(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)}));
  auto face = wrap(KorBrTest_make_planar_square());
  auto frame = wrap(new KorDMCoordSys(Kor3dCoordSys()));
  struct Row {
    KorDMGeometry* g;
    bool curve, polygon, gen_curve, surface, is_face, coord_sys;
  } rows[] = {
      {curve.get(), true, false, true, false, false, false},
      {polygon.get(), false, true, true, false, false, false},
      {face.get(), false, false, false, false, true, false},
      {frame.get(), false, false, false, false, false, true},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.g->is_curve(), r.curve);
    EXPECT_EQ(r.g->is_polygon(), r.polygon);
    EXPECT_EQ(r.g->is_gen_curve(), r.gen_curve);
    EXPECT_EQ(r.g->is_surface(), r.surface);
    EXPECT_EQ(r.g->is_face(), r.is_face);
    EXPECT_EQ(r.g->is_gen_surface(), r.is_face || r.surface);
    EXPECT_EQ(r.g->is_coord_sys(), r.coord_sys);
  }
  Kor3dCoordSys got;
  EXPECT_TRUE(frame->get_coord_sys(got));
  EXPECT_FALSE(curve->get_coord_sys(got));
}

TEST(KorDMGeometry, ModeAndPropertyAreVersioned) {
  KorCMCache cache;
  KorCgEntity* entity = geometry_test_cubic();
  auto* geometry = new KorDMGeometry(entity, &cache);
  ASSERT_TRUE(cache.open_step(1));
  geometry->set_modeling_mode(2);
  KorDMProperty* property = new KorDMProperty(1);
  geometry->set_property(property);
  EXPECT_EQ(property, nullptr);
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(geometry->get_modeling_mode(), 2);
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_EQ(geometry->get_modeling_mode(), 0);
  EXPECT_EQ(geometry->get_property(), nullptr);
  ASSERT_TRUE(cache.undo_redo(1));
  ASSERT_NE(geometry->get_property(), nullptr);
  EXPECT_EQ(geometry->get_property()->get_type(), 1);
  delete geometry;
}

TEST(KorDMPropertySymmetric, MirrorsAndProjectsOntoItsPlane) {
  const KorDMPropertySymmetric sym(Kor3dPoint(0, 0, 1), Kor3dVector(0, 0, 2));
  EXPECT_TRUE(sym.is_valid());
  EXPECT_EQ(sym.get_type(), 3);
  EXPECT_LT(sym.get_image(Kor3dPoint(1, 2, 4)).distance(Kor3dPoint(1, 2, -2)), 1e-15);
  EXPECT_LT(sym.get_plane_image(Kor3dPoint(1, 2, 4)).distance(Kor3dPoint(1, 2, 1)), 1e-15);
  std::unique_ptr<KorDMProperty> copy(sym.clone());
  EXPECT_EQ(copy->get_type(), 3);
  for (const Kor3dVector& bad : {Kor3dVector(0, 0, 0), Kor3dVector(std::nan(""), 0, 1)})
    EXPECT_FALSE(KorDMPropertySymmetric(Kor3dPoint(), bad).is_valid());
  EXPECT_EQ(KorDMProperty(7).get_type(), 0);
}

TEST(KorDMKP, ReadsAndWritesControlPointsOfTheirKind) {
  std::unique_ptr<KorCgSplineCurve> curve(geometry_test_cubic());
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
  const KorDMCurveKP kp(2);
  EXPECT_LT(kp.geometry(*curve).distance(curve->control_point(2)), 1e-15);
  ASSERT_TRUE(kp.set_geometry(*curve, Kor3dPoint(9, 9, 9)));
  EXPECT_LT(curve->control_point(2).distance(Kor3dPoint(9, 9, 9)), 1e-15);
  EXPECT_FALSE(kp.set_geometry(polygon, Kor3dPoint()));
  EXPECT_FALSE(KorDMCurveKP(99).set_geometry(*curve, Kor3dPoint()));
  const KorDMPolygonKP pkp(1);
  ASSERT_TRUE(pkp.set_geometry(polygon, Kor3dPoint(2, 2, 2)));
  EXPECT_LT(polygon.get_point(1).distance(Kor3dPoint(2, 2, 2)), 1e-15);
  EXPECT_TRUE(pkp.is_equal(KorDMPolygonKP(1)));
  EXPECT_FALSE(pkp.is_equal(KorDMCurveKP(1)));
}

TEST(KorDMCoordSys, RefusesDegenerateAndNonFiniteFrames) {
  EXPECT_TRUE(KorDMCoordSys(Kor3dCoordSys()).is_valid());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Kor3dCoordSys flat(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(1, 1, 0));
  const Kor3dCoordSys nan_origin(Kor3dPoint(nan, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0),
                                 Kor3dVector(0, 0, 1));
  const Kor3dCoordSys zero_axis(Kor3dPoint(), Kor3dVector(0, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1));
  for (const Kor3dCoordSys& bad : {flat, nan_origin, zero_axis}) EXPECT_FALSE(KorDMCoordSys(bad).is_valid());
}
