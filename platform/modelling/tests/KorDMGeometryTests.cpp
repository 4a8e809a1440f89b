// The versioned modelling geometry: entity ownership and release, copy on
// write of the entity under the cache, update kinds, discretisation, type
// tests, mesh info, properties, parameters and key points (bad input included)
// and the coordinate-system entity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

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
#include "KorSbQrtBSpline.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Returns a new cubic on [0, 2] that the caller owns. n_bp breakpoints give n_bp + 2 control
// points at (i, -lift, 0) for even i and (i, lift, 0) for odd i: five by default, seven for n_bp =
// 5. Tests use lift to change the shape alone and n_bp to change the structure.
KorCgSplineCurve* geometry_test_cubic(double lift = 1.0, int n_bp = 3) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), static_cast<size_t>(n_bp), 1);
  KorArray<Kor3dPoint> pts;
  for (size_t i = 0; i < basis.n_coeff(); ++i)
    pts.append(Kor3dPoint(static_cast<double>(i), (i % 2 ? lift : -lift), 0.0));
  return new KorCgSplineCurve(basis, pts);
}

// A geometry owned by the test (deleted through delete_object without a cache).
struct GeometryDeleter {
  // Goes through delete_object rather than a plain delete. With a cache that call defers the
  // destruction, so the tests that use a cache hold raw pointers instead of a GeometryPtr.
  void operator()(KorDMGeometry* g) const {
    if (g) g->delete_object(false);
  }
};
using GeometryPtr = std::unique_ptr<KorDMGeometry, GeometryDeleter>;

// The geometry's constructor nulls the pointer it is given. Here that is this function's own
// parameter, so a caller's pointer keeps its value and can still be used to look at the entity, as
// some mesh tests do; ownership has passed to the geometry all the same.
GeometryPtr wrap(KorCgEntity* entity, KorCMCache* cache = nullptr) {
  return GeometryPtr(new KorDMGeometry(entity, cache));
}

}  // namespace

TEST(KorDMGeometry, TakesTheEntityAndReleasesItToTheCaller) {
  KorCgEntity* curve = geometry_test_cubic();
  // A second copy of the address is needed because the constructor sets `curve` to null when it
  // takes the entity over.
  KorCgEntity* const raw = curve;
  auto* geometry = new KorDMGeometry(curve, nullptr);
  EXPECT_EQ(curve, nullptr);
  // Without a cache the working and the stored slot hold the same entity.
  EXPECT_EQ(geometry->get_working_entity(), raw);
  EXPECT_EQ(geometry->get_stored_entity(), raw);
  // From here the unique_ptr owns the curve. The geometry lives on with a null entity and must
  // still be deleted, which may not touch the curve.
  std::unique_ptr<KorCgEntity> released(geometry->release_entity());
  EXPECT_EQ(released.get(), raw);
  EXPECT_EQ(geometry->get_working_entity(), nullptr);
  geometry->delete_object(false);  // the entity stays with the caller
  EXPECT_TRUE(released->is_valid());
}

// Walks one entity through prepare, write, close, undo and redo. The curve is compared by its
// position at 0.7, a value taken before each change, because the entity behind the geometry may be
// another object after each of these steps.
TEST(KorDMGeometry, EntityCopyOnWriteUnderTheCacheRestoresGeometryOnUndo) {
  KorCMCache cache;
  // The constructor needs a pointer variable it can set to null. The temporary unique_ptr supplies
  // one on the heap until the end of the statement; it frees only that cell, while the curve
  // itself goes to the geometry.
  auto* geometry = new KorDMGeometry(*std::make_unique<KorCgEntity*>(geometry_test_cubic()), &cache);
  const Kor3dPoint before = static_cast<KorCgCurve*>(geometry->get_working_entity())->position(0.7);
  KorCgEntity* old_entity = geometry->get_working_entity();
  ASSERT_TRUE(cache.open_step(1));
  // This must come after open_step and before the first write: it puts a copy in the working slot,
  // so the old curve stays as it was for undo. Writing through a pointer fetched earlier would
  // change the version that undo returns to.
  ASSERT_TRUE(geometry->prepare_for_geometry_modification());
  auto* curve = static_cast<KorCgSplineCurve*>(geometry->get_working_entity());
  EXPECT_NE(curve, old_entity);
  // Point 1 moves from (1, 1, 0) to (1, 5, 2). Its basis function is about 0.5 at 0.7, so the
  // curve moves there by about half of (0, 4, 2), roughly 2.2, well over the 0.1 asked for below.
  ASSERT_TRUE(curve->set_control_point(1, Kor3dPoint(1.0, 5.0, 2.0)).ok());
  ASSERT_TRUE(cache.close_step());
  const Kor3dPoint after = curve->position(0.7);
  EXPECT_GT(after.distance(before), 0.1);
  // The argument is the step to stand at afterwards: 0 is the state before step 1 and 1 is the
  // state after it.
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_LT(static_cast<KorCgCurve*>(geometry->get_working_entity())->position(0.7).distance(before), 1e-15);
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_LT(static_cast<KorCgCurve*>(geometry->get_working_entity())->position(0.7).distance(after), 1e-15);
  // Deferred deletion: the cache destroys the geometry at its end.
  ASSERT_TRUE(cache.open_step(2));
  // Inside an open step the deletion only marks the geometry invalid. The object still exists,
  // which is why is_valid and holds can be asked about it afterwards and why the test does not
  // delete it.
  geometry->delete_object(false);
  EXPECT_FALSE(geometry->is_valid());
  ASSERT_TRUE(cache.close_step());
  EXPECT_TRUE(cache.holds(geometry));
  EXPECT_EQ(cache.n_handed_over(), 1u);
}

// With a cache, deletion is a version like another: the older version keeps the geometry alive
// because undo could return to it. Once that version is removed nothing needs the object.
TEST(KorDMGeometry, DeletedGeometryIsDestroyedOnceItsOlderVersionsAreGone) {
  KorCMCache cache;
  KorCgEntity* curve = geometry_test_cubic();
  auto* geometry = new KorDMGeometry(curve, &cache);
  ASSERT_TRUE(cache.open_step(1));
  geometry->delete_object(false);
  ASSERT_TRUE(cache.close_step());
  EXPECT_TRUE(cache.holds(geometry));
  // The count is taken after the deleting step is closed, so the difference below comes from the
  // removal alone. The geometry pointer is not used after it.
  const size_t n = cache.n_data_sets();
  ASSERT_TRUE(cache.remove(0, -1));  // drops the version from before the deletion
  EXPECT_EQ(cache.n_data_sets(), n - 1);
}

struct UpdateCase {
  const char* name;
  int expected;
};

// One geometry is updated again and again, so the order counts: each answer depends on what the
// update before it left in place. The sources stay with the test, which is why stack objects and
// unique_ptr contents can be passed.
TEST(KorDMGeometry, UpdateGeometryAnswersItsKind) {
  KorAssertionRecorder recorder;
  auto curve = wrap(geometry_test_cubic(1.0));
  std::unique_ptr<KorCgSplineCurve> same(geometry_test_cubic(4.0));
  // Both curves have five control points on equal bases and differ only in lift, 1 against 4, so
  // the shape is taken over without a change of structure.
  EXPECT_EQ(curve->update_geometry(same.get(), false), KorDMGeometry::SameStructure);
  EXPECT_LT(static_cast<KorCgCurve*>(curve->get_working_entity())->position(0.3).distance(same->position(0.3)), 1e-15);
  // Five breakpoints give seven control points where the geometry holds five; that is a change of
  // structure within the same class.
  std::unique_ptr<KorCgSplineCurve> finer(geometry_test_cubic(2.0, 5));
  EXPECT_EQ(curve->update_geometry(finer.get(), false), KorDMGeometry::StructureChanged);
  // A polygon and a spline curve are both general curves, so one may replace the other and the
  // answer is ClassChanged rather than Refused.
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0)});
  EXPECT_EQ(curve->update_geometry(&polygon, false), KorDMGeometry::ClassChanged);
  EXPECT_TRUE(curve->is_polygon());
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  // The geometry holds a polygon by now, and neither a surface, a face nor null can stand in for a
  // curve.
  EXPECT_EQ(curve->update_geometry(&plane, false), KorDMGeometry::Refused);
  std::unique_ptr<KorBrFace> square(KorBrTest_make_planar_square());
  EXPECT_EQ(curve->update_geometry(square.get(), false), KorDMGeometry::Refused);
  EXPECT_EQ(curve->update_geometry(nullptr, false), KorDMGeometry::Refused);

  // A face object given a surface updates its face's surface.
  auto face = wrap(KorBrTest_make_planar_square(1.0));
  // The plane lies at z = 3 while the square lies at z = 0, so the height read back from the face
  // tells whether its surface was really exchanged.
  KorCgPlane lifted(Kor3dPoint(0, 0, 3), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  EXPECT_EQ(face->update_geometry(&lifted, false), KorDMGeometry::SameStructure);
  const auto* f = KorBrFace::cast(face->get_working_entity());
  EXPECT_NEAR(f->geometry()->position(KorUVPar(0.5, 0.5)).z(), 3.0, 1e-15);

  // A half-edge object refuses.
  auto half = wrap(geometry_test_cubic());
  // The flag alone decides here: the same source curve was accepted above by a geometry of the
  // same kind.
  half->set_half_edge(true);
  EXPECT_EQ(half->update_geometry(same.get(), false), KorDMGeometry::Refused);
  half->set_half_edge(false);
}

// Each sample is held both as a point and as a parameter object, and the test evaluates the second
// to get the first. Users can therefore go back from a sample to its place on the curve.
TEST(KorDMGeometry, DiscretizationCoversTheWholeRangeWithRisingParameters) {
  auto geometry = wrap(geometry_test_cubic());
  const auto* curve = static_cast<const KorCgCurve*>(geometry->get_working_entity());
  for (int level : {1, 2}) {
    const KorDMDiscretization* d = geometry->get_discretization(level);
    ASSERT_NE(d, nullptr);
    // Sixteen intervals per level and one closing point: 17 samples at level 1 and 33 at level 2.
    ASSERT_EQ(d->n_points(), static_cast<size_t>(16 * level + 1));
    // The ends are compared exactly. An end parameter reached by adding up steps could miss the
    // range by a rounding error.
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
  // A polygon is sampled by its own points, so three points give three samples and not 17.
  EXPECT_EQ(polygon->get_discretization(1)->n_points(), 3u);
  auto square = wrap(KorBrTest_make_planar_square(2.0));
  const KorDMDiscretization* grid = square->get_discretization(1);
  // Level 1 samples a face on 9 by 9 points. Index 80 is i = 8, j = 8 (8 + 9 * 8), the corner
  // opposite the origin.
  ASSERT_EQ(grid->n_points(), 81u);
  EXPECT_LT(grid->points()[80].distance(Kor3dPoint(2, 2, 0)), 1e-15);
}

// The fitting layout: rows of constant v; each point evaluates on the face
// at (in-row u, row v) read from the layout; a curve lists its parameters.
TEST(KorDMGeometry, FittingLayoutListsRowOffsetsThenRowAndInRowParameters) {
  // The layout is read only through the two arrays, the way a fitting routine would do it, and
  // each point found is checked against the face's surface.
  auto square = wrap(KorBrTest_make_planar_square(2.0));
  const auto* face = static_cast<const KorBrFace*>(square->get_working_entity());
  for (int level : {1, 2}) {
    KorDMDiscretization* d = square->get_discretization_for_mod(level);
    ASSERT_NE(d, nullptr);
    const KorArray<std::size_t>& offsets = d->row_offsets();
    const KorArray<double>& pars = d->parameters();
    // At least two offsets are needed before the row length can be taken from their difference.
    ASSERT_GE(offsets.size(), 2u);
    // Offsets count coordinates, three to a point, and the list has one closing entry. At level 1
    // the square has 9 rows with offsets 27 apart, so k = 27 / 3 = 9.
    const std::size_t rows = offsets.size() - 1, k = (offsets[1] - offsets[0]) / 3;
    ASSERT_EQ(rows * k, d->n_points());
    // One v per row is followed by k values of u per row: 9 + 81 = 90 at level 1.
    ASSERT_EQ(pars.size(), rows * (k + 1));
    for (std::size_t r = 0; r < rows; ++r) {
      EXPECT_EQ(offsets[r + 1] - offsets[r], 3 * k);
      for (std::size_t i = 0; i < k; ++i) {
        const std::size_t point = offsets[r] / 3 + i;
        // The v values fill the first `rows` places, so the u values start behind them. With 9
        // rows of 9, point 3 of row 2 has its u at 9 + 2 * 9 + 3 = 30 and its v at 2.
        const KorUVPar uv(pars[rows + r * k + i], pars[r]);
        EXPECT_LT(face->geometry()->position(uv).distance(d->points()[point]), 1e-15) << r << " " << i;
      }
    }
    // Writable in place.
    d->get_parameters()[0] = 7.0;
    EXPECT_EQ(d->parameters()[0], 7.0);
    // Dropped because the line above overwrote a parameter, and so the next level starts from new
    // samples.
    square->delete_discretization();
  }
  auto cubic = wrap(geometry_test_cubic());
  const KorDMDiscretization* c = cubic->get_discretization(1);
  ASSERT_EQ(c->parameters().size(), c->n_points());
  // A curve needs no rows: its parameter list simply runs parallel to its points.
  for (std::size_t i = 0; i < c->n_points(); ++i) EXPECT_EQ(c->parameters()[i], c->param(i));
  EXPECT_TRUE(c->row_offsets().empty());
}

TEST(KorDMGeometry, DiscretizationArraysDescribeTheGridAndMeshSamplesNameTheirVertices) {
  auto square = wrap(KorBrTest_make_planar_square(2.0));
  for (int level : {1, 3}) {
    const KorDMDiscretization* grid = square->get_discretization(level);
    // Eight intervals per level and direction: 9 points a side at level 1 and 25 at level 3.
    const int n = 8 * level + 1;
    ASSERT_EQ(grid->ints().size(), 2u);
    EXPECT_EQ(grid->ints()[0], n);
    EXPECT_EQ(grid->ints()[1], n);
    // The n values of u come first and the n values of v after them, so v_j is found at n + j.
    ASSERT_EQ(grid->reals().size(), static_cast<size_t>(2 * n));
    // Point i + n j lies at (u_i, v_j): checked on the entity itself.
    const auto* face = static_cast<const KorBrFace*>(square->get_working_entity());
    // An inner point with different indices, i = 3 and j = 2, would show up swapped directions. It
    // is number 21 at level 1 (n = 9) and number 53 at level 3 (n = 25).
    const size_t k = 3 + static_cast<size_t>(n) * 2;
    EXPECT_LT(face->geometry()->position(KorUVPar(grid->reals()[3], grid->reals()[n + 2])).distance(grid->points()[k]),
              1e-15);
  }
  square->delete_discretization();
  // The raw pointer stays in use after wrap has passed the mesh to the geometry, which keeps it
  // alive until the end of the test.
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v{mesh->create_vertex(Kor3dPoint(0, 0, 0)), mesh->create_vertex(Kor3dPoint(1, 0, 0)),
                           mesh->create_vertex(Kor3dPoint(0, 1, 1))};
  mesh->create_face(v);
  auto object = wrap(mesh);
  const KorDMDiscretization* d = object->get_discretization(1);
  ASSERT_EQ(d->n_points(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(d->par(i)->kind(), KorDMPar::Mesh);
    // The sample points to the mesh's own vertex and not merely to an equal place, and samples
    // come in the order in which the vertices were made.
    EXPECT_EQ(static_cast<const KorDMMeshPar*>(d->par(i))->get_vertex(), v[i]);
    Kor3dPoint p;
    ASSERT_TRUE(d->par(i)->evaluate(*mesh, p));
    // Exact equality is right here, because a vertex's point is read and nothing is interpolated.
    EXPECT_EQ(p.distance(v[i]->point()), 0.0);
  }
  KorScMesh1 other;
  Kor3dPoint p;
  // A mesh parameter is tied to the mesh of its vertex: it fails on another mesh, and without a
  // vertex it fails on any mesh tried here.
  EXPECT_FALSE(KorDMMeshPar(v[0]).evaluate(other, p));
  EXPECT_FALSE(KorDMMeshPar().evaluate(*mesh, p));
  // A negative index is kept as given; it is evaluation that refuses it.
  EXPECT_EQ(KorDMPolygonPar(-1).get_index(), -1);
  // The coordinate system of either slot; the global frame for other entities.
  auto frame = wrap(new KorDMCoordSys(
      Kor3dCoordSys(Kor3dPoint(1, 2, 3), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 0, 1))));
  // The flag chooses between the two slots. They hold one entity without a cache, so both calls
  // see the same frame, the first read by its origin and the second by its x axis (0, 1, 0).
  EXPECT_EQ(frame->get_coord_sys(false).origin().distance(Kor3dPoint(1, 2, 3)), 0.0);
  EXPECT_EQ(frame->get_coord_sys(true).x_axis().y(), 1.0);
  EXPECT_EQ(object->get_coord_sys(false).origin().distance(Kor3dPoint()), 0.0);
}

// Each row lists the expected answers for one kind of entity. A general curve is a curve or a
// polygon, and a face counts as a general surface although is_surface denies it.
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
  // This form reports whether the entity is a frame at all. The form with the flag cannot tell, as
  // it answers the global frame for other entities.
  EXPECT_TRUE(frame->get_coord_sys(got));
  EXPECT_FALSE(curve->get_coord_sys(got));
}

TEST(KorDMGeometry, ModeAndPropertyAreVersioned) {
  KorCMCache cache;
  KorCgEntity* entity = geometry_test_cubic();
  auto* geometry = new KorDMGeometry(entity, &cache);
  ASSERT_TRUE(cache.open_step(1));
  geometry->set_modeling_mode(2);
  // A variable of its own is needed because set_property takes the object over and sets the
  // pointer to null.
  KorDMProperty* property = new KorDMProperty(1);
  geometry->set_property(property);
  EXPECT_EQ(property, nullptr);
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(geometry->get_modeling_mode(), 2);
  ASSERT_TRUE(cache.undo_redo(0));
  // Both values return to what they were before the step: mode 0 and no property. Redo must then
  // bring the property back, so undo may not have destroyed it.
  EXPECT_EQ(geometry->get_modeling_mode(), 0);
  EXPECT_EQ(geometry->get_property(), nullptr);
  ASSERT_TRUE(cache.undo_redo(1));
  ASSERT_NE(geometry->get_property(), nullptr);
  EXPECT_EQ(geometry->get_property()->get_type(), 1);
  // delete_object was not called, so the cache has not taken the geometry over and the test
  // destroys it, while the cache still exists.
  delete geometry;
}

TEST(KorDMPropertySymmetric, MirrorsAndProjectsOntoItsPlane) {
  // The normal has length 2 on purpose: the results below come out only if it is brought to unit
  // length before it is used.
  const KorDMPropertySymmetric sym(Kor3dPoint(0, 0, 1), Kor3dVector(0, 0, 2));
  EXPECT_TRUE(sym.is_valid());
  EXPECT_EQ(sym.get_type(), 3);
  // The point is 3 above the plane z = 1, so its mirror image lies 3 below it, at z = -2, and its
  // projection at z = 1.
  EXPECT_LT(sym.get_image(Kor3dPoint(1, 2, 4)).distance(Kor3dPoint(1, 2, -2)), 1e-15);
  EXPECT_LT(sym.get_plane_image(Kor3dPoint(1, 2, 4)).distance(Kor3dPoint(1, 2, 1)), 1e-15);
  std::unique_ptr<KorDMProperty> copy(sym.clone());
  EXPECT_EQ(copy->get_type(), 3);
  // Neither a zero vector nor one containing NaN has a direction that could define a plane.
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
  // The kind of entity counts as well as the index: the polygon does have points, but a curve key
  // point may not write to them.
  EXPECT_FALSE(kp.set_geometry(polygon, Kor3dPoint()));
  EXPECT_FALSE(KorDMCurveKP(99).set_geometry(*curve, Kor3dPoint()));
  const KorDMPolygonKP pkp(1);
  ASSERT_TRUE(pkp.set_geometry(polygon, Kor3dPoint(2, 2, 2)));
  EXPECT_LT(polygon.get_point(1).distance(Kor3dPoint(2, 2, 2)), 1e-15);
  EXPECT_TRUE(pkp.is_equal(KorDMPolygonKP(1)));
  // Index 1 on both sides is not enough for equality; the kinds have to agree too.
  EXPECT_FALSE(pkp.is_equal(KorDMCurveKP(1)));
}

TEST(KorDMCoordSys, RefusesDegenerateAndNonFiniteFrames) {
  EXPECT_TRUE(KorDMCoordSys(Kor3dCoordSys()).is_valid());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The third axis is the sum of the first two, so the three lie in one plane and span no volume,
  // although none of them is zero.
  const Kor3dCoordSys flat(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(1, 1, 0));
  // The axes are good here, which shows that the origin is tested for finite values as well.
  const Kor3dCoordSys nan_origin(Kor3dPoint(nan, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0),
                                 Kor3dVector(0, 0, 1));
  const Kor3dCoordSys zero_axis(Kor3dPoint(), Kor3dVector(0, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1));
  for (const Kor3dCoordSys& bad : {flat, nan_origin, zero_axis}) EXPECT_FALSE(KorDMCoordSys(bad).is_valid());
}

namespace {

// Two triangles folded along their shared edge (0, 2) and a vertex without face:
// 0 (0,0,0), 1 (1,0,0), 2 (1,1,0), 3 (0,1,1), 4 (5,5,5); faces (0,1,2), (0,2,3).
KorScMesh1* folded_test_mesh() {
  auto* mesh = new KorScMesh1();
  const Kor3dPoint p[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {5, 5, 5}};
  KorArray<KorScVertex*> v;
  for (const Kor3dPoint& q : p) v.append(mesh->create_vertex(q));
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[2], v[3]});
  return mesh;
}

// Here * between vectors is the cross product. Half of it is normal to the triangle and as long as
// the triangle's area, so adding such vectors weights each face by its area.
Kor3dVector triangle_area_vector(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
  return ((b - a) * (c - a)) * 0.5;
}

}  // namespace

// Checks the tables of the mesh info against the folded mesh: numbering, face cycles, edges with
// their borders, and normals computed again from the triangles.
TEST(KorDMGeometryMeshInfo, NumbersVerticesFacesEdgesAndAveragesFaceNormals) {
  GeometryPtr g = wrap(folded_test_mesh());
  ASSERT_EQ(g->generate_mesh_info(), KorDMGeometry::MeshInfoBuilt);
  const KorDMMeshInfo* info = g->get_mesh_info();
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(info->n_vertices(), 5u);
  // The numbering is the key points' numbering.
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_EQ(info->point(i).distance(KorDMMeshKP(static_cast<int>(i)).geometry(*g->get_working_entity())), 0.0) << i;
  ASSERT_EQ(info->n_faces(), 2u);
  const int cycles[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (std::size_t f = 0; f < 2; ++f) {
    ASSERT_EQ(info->n_face_vertices(f), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(info->face_vertex(f, i), cycles[f][i]) << f << " " << i;
  }
  // Five edges; only the fold (0, 2) has two faces.
  ASSERT_EQ(info->n_edges(), 5u);
  // Two triangles have six sides; the shared one counts once, which leaves five edges, of which
  // four have a single face.
  EXPECT_EQ(info->n_border_edges(), 4u);
  for (std::size_t e = 0; e < info->n_edges(); ++e) {
    const int a = info->edge_vertex(e, 0);
    const int b = info->edge_vertex(e, 1);
    // Either direction is accepted, since the test does not rely on which end of the fold edge
    // comes first.
    const bool fold = (a == 0 && b == 2) || (a == 2 && b == 0);
    EXPECT_EQ(info->is_border_edge(e), !fold) << a << "-" << b;
  }
  // Normals measured from the triangles themselves.
  const Kor3dVector n0 = triangle_area_vector(info->point(0), info->point(1), info->point(2));
  const Kor3dVector n1 = triangle_area_vector(info->point(0), info->point(2), info->point(3));
  // Vertices 0 and 2 belong to both faces, 1 and 3 to one each and 4 to none, which gets the zero
  // vector. The area vectors are (0, 0, 0.5) and (0.5, -0.5, 0.5), so the fold gets the direction
  // of (0.5, -0.5, 1), not the plain mean of the unit normals.
  const Kor3dVector expected[] = {(n0 + n1).normalized(), n0.normalized(), (n0 + n1).normalized(), n1.normalized(),
                                  Kor3dVector()};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_LT((info->normal(i) - expected[i]).length(), 1e-14) << i;
  EXPECT_LT((info->normal(1) - Kor3dVector(0, 0, 1)).length(), 1e-15);
  // Numbers beyond the info answer neutrally, never with a neighbour's data.
  KorAssertionRecorder recorder;
  EXPECT_EQ(info->face_vertex(0, 3), -1);
  EXPECT_EQ(info->face_vertex(2, 0), -1);
  EXPECT_EQ(info->n_face_vertices(2), 0u);
  EXPECT_EQ(info->edge_vertex(5, 0), -1);
  EXPECT_EQ(info->edge_vertex(0, 2), -1);
  EXPECT_FALSE(info->is_border_edge(5));
  EXPECT_EQ(info->point(5).distance(Kor3dPoint()), 0.0);
  EXPECT_EQ(info->normal(5).length(), 0.0);
  // Asking beyond the range is a permitted question here: it raises no assertion.
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMGeometryMeshInfo, RefusalsKeepNoInfoAndAnotherEntityDropsIt) {
  GeometryPtr curve = wrap(geometry_test_cubic());
  // Each refusal has its own code: no mesh at all, a mesh without content, and a face without
  // area.
  EXPECT_EQ(curve->generate_mesh_info(), KorDMGeometry::MeshInfoNoMesh);
  EXPECT_EQ(curve->get_mesh_info(), nullptr);

  GeometryPtr empty = wrap(new KorScMesh1());
  EXPECT_EQ(empty->generate_mesh_info(), KorDMGeometry::MeshInfoEmpty);
  EXPECT_EQ(empty->get_mesh_info(), nullptr);

  // A face moved onto a line has no area: refused, and a former info goes.
  GeometryPtr mesh = wrap(folded_test_mesh());
  // The info is built first so that the later null pointer proves it was removed and not simply
  // missing from the start.
  ASSERT_EQ(mesh->generate_mesh_info(), KorDMGeometry::MeshInfoBuilt);
  // Vertex 3 goes to (2, 2, 0), on the line through vertices 0 (0, 0, 0) and 2 (1, 1, 0), so the
  // second face collapses while the first stays good.
  ASSERT_TRUE(KorDMMeshKP(3).set_geometry(*mesh->get_working_entity(), Kor3dPoint(2, 2, 0)));
  EXPECT_EQ(mesh->generate_mesh_info(), KorDMGeometry::MeshInfoDegenerateFace);
  EXPECT_EQ(mesh->get_mesh_info(), nullptr);

  // Another entity drops the info of the former one.
  GeometryPtr g = wrap(folded_test_mesh());
  ASSERT_EQ(g->generate_mesh_info(), KorDMGeometry::MeshInfoBuilt);
  KorCgEntity* other = new KorScMesh1();
  g->set_geometry(other);
  EXPECT_EQ(g->get_mesh_info(), nullptr);
}

// A key point made from a vertex carries both the vertex and its number. On the vertex's own mesh
// the vertex answers; on a copy, where that vertex does not exist, the number finds its
// counterpart.
TEST(KorDMMeshKP, MadeFromAVertexItReadsThatVertexOnItsMeshAndTheSameNumberOnACopy) {
  std::unique_ptr<KorScMesh1> mesh(folded_test_mesh());
  KorArray<KorScVertex*> v;
  for (KorScMeshVertexIterator it(mesh.get()); !it.done(); it.next()) v.append(it.current_item());
  // A vertex removed before changes the later numbers: the key point counts the present vertices.
  mesh->create_vertex(Kor3dPoint(9, 9, 9));
  // The new vertex was sixth. With v[4] gone it becomes fifth, number 4, although it was created
  // after a vertex that once had that number.
  ASSERT_TRUE(mesh->remove_vertex(v[4]));
  KorScVertex* last = nullptr;
  for (KorScMeshVertexIterator it(mesh.get()); !it.done(); it.next()) last = it.current_item();
  const KorDMMeshKP kp(last);
  EXPECT_EQ(kp.get_index(), 4);
  EXPECT_EQ(kp.get_vertex(), last);
  EXPECT_EQ(kp.geometry(*mesh).distance(Kor3dPoint(9, 9, 9)), 0.0);
  // On a copy the vertex of the same number answers, and is written there only.
  std::unique_ptr<KorScMesh> copy(mesh->duplicate(nullptr, nullptr, nullptr, nullptr));
  const KorDMMeshKP second(v[2]);
  // The write goes to vertex 2 of the copy. The check on the source mesh below shows that its own
  // vertex 2 still lies at (1, 1, 0).
  ASSERT_TRUE(second.set_geometry(*copy, Kor3dPoint(1, 1, 3)));
  EXPECT_EQ(second.geometry(*copy).distance(Kor3dPoint(1, 1, 3)), 0.0);
  EXPECT_EQ(second.geometry(*mesh).distance(Kor3dPoint(1, 1, 0)), 0.0);
  // The parameter is a new object that the caller owns, tied to the vertex found on the mesh
  // passed in: the counterpart on the copy, v[2] itself on its own mesh.
  std::unique_ptr<KorDMMeshPar> par(second.parameter(*copy));
  ASSERT_NE(par, nullptr);
  EXPECT_NE(par->get_vertex(), v[2]);
  Kor3dPoint p;
  ASSERT_TRUE(par->evaluate(*copy, p));
  EXPECT_EQ(p.distance(Kor3dPoint(1, 1, 3)), 0.0);
  std::unique_ptr<KorDMMeshPar> own(second.parameter(*mesh));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->get_vertex(), v[2]);
  std::unique_ptr<KorDMKP> cloned(second.clone());
  EXPECT_TRUE(cloned->is_equal(second));
  // The clone keeps the vertex as well as the number; is_equal alone would not show that.
  EXPECT_EQ(static_cast<KorDMMeshKP*>(cloned.get())->get_vertex(), v[2]);
  // A free vertex, null and another entity give no vertex.
  KorScVertex1 free_vertex(Kor3dPoint(1, 2, 3));
  // A vertex that belongs to no mesh has no number there, so the index is -1.
  EXPECT_EQ(KorDMMeshKP(&free_vertex).get_index(), -1);
  EXPECT_EQ(KorDMMeshKP(nullptr).parameter(*mesh), nullptr);
  std::unique_ptr<KorCgSplineCurve> curve(geometry_test_cubic());
  EXPECT_EQ(KorDMMeshKP(v[0]).parameter(*curve), nullptr);
}

TEST(KorDMMeshPar, EdgeAndFacePlacesEvaluateToTheWeightedSumOfTheirVertices) {
  std::unique_ptr<KorScMesh1> mesh(folded_test_mesh());
  KorScFace* face = mesh->first_face();  // (0,0,0) (1,0,0) (1,1,0)
  ASSERT_NE(face, nullptr);
  Kor3dPoint p;
  // The weights belong to the face's corners in order: 0.2 (0, 0, 0) + 0.3 (1, 0, 0) + 0.5 (1, 1,
  // 0) = (0.8, 0.5, 0).
  const KorDMMeshPar on_face(face, KorArray<double>{0.2, 0.3, 0.5});
  ASSERT_TRUE(on_face.evaluate(*mesh, p));
  EXPECT_LT(p.distance(Kor3dPoint(0.8, 0.5, 0.0)), 1e-15);
  // For a place between vertices, get_vertex gives the one with the largest weight: corner 2 with
  // 0.5 here, and the start vertex with 0.75 on the edge below.
  EXPECT_EQ(on_face.get_vertex(), face->vertex(2));
  EXPECT_EQ(on_face.get_face(), face);
  EXPECT_EQ(on_face.n_weights(), 3u);
  KorScEdge* edge = face->edge(0);
  const KorDMMeshPar on_edge(edge, 0.75, 0.25);
  ASSERT_TRUE(on_edge.evaluate(*mesh, p));
  const Kor3dPoint a = edge->start_vertex()->point(), b = edge->end_vertex()->point();
  EXPECT_LT(
      p.distance(Kor3dPoint(0.75 * a.x() + 0.25 * b.x(), 0.75 * a.y() + 0.25 * b.y(), 0.75 * a.z() + 0.25 * b.z())),
      1e-15);
  EXPECT_EQ(on_edge.get_vertex(), edge->start_vertex());
  EXPECT_EQ(on_edge.get_edge(), edge);
  // Copies are equal; other weights or another element are not.
  std::unique_ptr<KorDMPar> copy(on_face.clone());
  EXPECT_TRUE(copy->is_equal(on_face));
  EXPECT_FALSE(KorDMMeshPar(face, KorArray<double>{0.2, 0.3, 0.4}).is_equal(on_face));
  EXPECT_FALSE(KorDMMeshPar(face->vertex(2)).is_equal(on_face));
  // Missing weights count 0, surplus ones go; on another mesh nothing evaluates.
  const KorDMMeshPar short_weights(face, KorArray<double>{1.0});
  ASSERT_EQ(short_weights.n_weights(), 3u);
  ASSERT_TRUE(short_weights.evaluate(*mesh, p));
  EXPECT_EQ(p.distance(face->vertex(0)->point()), 0.0);
  EXPECT_EQ(KorDMMeshPar(face, KorArray<double>{0, 0, 0, 1}).n_weights(), 3u);
  std::unique_ptr<KorScMesh1> other(folded_test_mesh());
  // The other mesh has the same shape. It is refused because the face is not one of its own:
  // identity decides, not position.
  EXPECT_FALSE(on_face.evaluate(*other, p));
}

TEST(KorDMGeometryMeshInfo, FollowsTheMeshOfTheCurrentVersionUnderTheCache) {
  KorCMCache cache;
  auto* g = new KorDMGeometry(*std::make_unique<KorCgEntity*>(folded_test_mesh()), &cache);
  ASSERT_TRUE(cache.open_step(1));
  ASSERT_TRUE(g->prepare_for_geometry_modification());
  // Vertex 4 belongs to no face, so moving it cannot make a face degenerate and the info can still
  // be built. The key point addresses it by number, which works on the working copy too.
  ASSERT_TRUE(KorDMMeshKP(4).set_geometry(*g->get_working_entity(), Kor3dPoint(7, 7, 7)));
  ASSERT_EQ(g->generate_mesh_info(), KorDMGeometry::MeshInfoBuilt);
  EXPECT_EQ(g->get_mesh_info()->point(4).distance(Kor3dPoint(7, 7, 7)), 0.0);
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(0));
  // Undo brings back the former mesh; the info of the other one is gone.
  EXPECT_EQ(g->get_mesh_info(), nullptr);
  // The info is not kept with the versions, so after undo it has to be generated again, this time
  // from the mesh that has vertex 4 at (5, 5, 5).
  ASSERT_EQ(g->generate_mesh_info(), KorDMGeometry::MeshInfoBuilt);
  EXPECT_EQ(g->get_mesh_info()->point(4).distance(Kor3dPoint(5, 5, 5)), 0.0);
  // The cache destroys the geometry at its end.
  ASSERT_TRUE(cache.open_step(2));
  g->delete_object(false);
  ASSERT_TRUE(cache.close_step());
}

// Each row pairs a parameter with an entity that must refuse it, either for its value or for its
// kind. The parameters in the rows of the second sort would be good on a fitting entity.
TEST(KorDMPar, BadParametersAndEntitiesOfAnotherKindDoNotEvaluate) {
  std::unique_ptr<KorCgSplineCurve> curve(geometry_test_cubic());
  const KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
  std::unique_ptr<KorScMesh1> mesh(folded_test_mesh());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const KorCgPlane plane(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  struct Row {
    const char* name;
    std::unique_ptr<KorDMPar> par;
    const KorCgEntity* entity;
  };
  Row rows[] = {
      {"curve nan", std::make_unique<KorDMCurvePar>(nan), curve.get()},
      {"curve inf", std::make_unique<KorDMCurvePar>(-inf), curve.get()},
      {"curve on a mesh", std::make_unique<KorDMCurvePar>(0.5), mesh.get()},
      {"polygon index -1", std::make_unique<KorDMPolygonPar>(-1), &polygon},
      {"polygon index 2 of 2", std::make_unique<KorDMPolygonPar>(2), &polygon},
      {"polygon on a curve", std::make_unique<KorDMPolygonPar>(0), curve.get()},
      {"surface nan u", std::make_unique<KorDMSurfacePar>(KorUVPar(nan, 0.5)), &plane},
      {"surface inf v", std::make_unique<KorDMSurfacePar>(KorUVPar(0.5, inf)), &plane},
      {"surface on a curve", std::make_unique<KorDMSurfacePar>(KorUVPar(0.5, 0.5)), curve.get()},
  };
  for (const Row& r : rows) {
    // A recognisable start value for each row, so that a partly written result would be noticed.
    Kor3dPoint point(4, 5, 6);
    EXPECT_FALSE(r.par->evaluate(*r.entity, point)) << r.name;
    EXPECT_EQ(point.distance(Kor3dPoint(4, 5, 6)), 0.0) << r.name;  // untouched
  }
}

// Each row is a write that must fail, for its index, its point or the kind of entity. The same
// entities serve many rows, so a write that slipped through would also disturb later rows.
TEST(KorDMKP, IndicesBeyondTheEntityOrNonFinitePointsAreRefused) {
  std::unique_ptr<KorCgSplineCurve> curve(geometry_test_cubic());
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
  std::unique_ptr<KorScMesh1> mesh(folded_test_mesh());
  // Degree 2 with two breakpoints gives three coefficients, so the net has 3 by 3 points and index
  // 3 is the first beyond it.
  const KorSbQrtBSpline basis(2, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> grid;
  for (std::size_t j = 0; j < 3; ++j)
    for (std::size_t i = 0; i < 3; ++i) grid.append(Kor3dPoint(double(i), double(j), double((i + j) % 2)));
  auto surface = std::make_unique<KorCgSplineSurface>(basis, basis, grid, nullptr, true);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    std::unique_ptr<KorDMKP> kp;
    KorCgEntity* entity;
    Kor3dPoint point;
  };
  Row rows[] = {
      {"curve -1", std::make_unique<KorDMCurveKP>(-1), curve.get(), Kor3dPoint(1, 1, 1)},
      {"curve past the end", std::make_unique<KorDMCurveKP>(static_cast<int>(curve->n_control_points())), curve.get(),
       Kor3dPoint(1, 1, 1)},
      {"curve nan point", std::make_unique<KorDMCurveKP>(0), curve.get(), Kor3dPoint(nan, 0, 0)},
      {"curve on a polygon", std::make_unique<KorDMCurveKP>(0), &polygon, Kor3dPoint(1, 1, 1)},
      {"polygon 2 of 2", std::make_unique<KorDMPolygonKP>(2), &polygon, Kor3dPoint(1, 1, 1)},
      {"polygon nan point", std::make_unique<KorDMPolygonKP>(0), &polygon, Kor3dPoint(0, nan, 0)},
      {"surface -1", std::make_unique<KorDMSurfaceKP>(0, -1), surface.get(), Kor3dPoint(1, 1, 1)},
      {"surface past u", std::make_unique<KorDMSurfaceKP>(static_cast<int>(surface->n_control_points_u()), 0),
       surface.get(), Kor3dPoint(1, 1, 1)},
      {"surface nan point", std::make_unique<KorDMSurfaceKP>(0, 0), surface.get(), Kor3dPoint(0, 0, nan)},
      {"surface on a curve", std::make_unique<KorDMSurfaceKP>(0, 0), curve.get(), Kor3dPoint(1, 1, 1)},
      {"mesh -1", std::make_unique<KorDMMeshKP>(-1), mesh.get(), Kor3dPoint(1, 1, 1)},
      {"mesh 5 of 5", std::make_unique<KorDMMeshKP>(5), mesh.get(), Kor3dPoint(1, 1, 1)},
      {"mesh nan point", std::make_unique<KorDMMeshKP>(0), mesh.get(), Kor3dPoint(nan, nan, nan)},
      {"mesh on a curve", std::make_unique<KorDMMeshKP>(0), curve.get(), Kor3dPoint(1, 1, 1)},
  };
  for (const Row& r : rows) {
    // The row's name decides which check applies: rows with "nan point" use an index that can be
    // read. A new row with a non-finite point has to carry these words, or it will be expected to
    // read the origin.
    const bool index_inside = std::string(r.name).find("nan point") != std::string::npos;
    const Kor3dPoint before = r.kp->geometry(*r.entity);
    EXPECT_FALSE(r.kp->set_geometry(*r.entity, r.point)) << r.name;
    // A refused write changes nothing; an index outside reads the origin.
    EXPECT_EQ(r.kp->geometry(*r.entity).distance(before), 0.0) << r.name;
    if (!index_inside) {
      EXPECT_EQ(before.distance(Kor3dPoint()), 0.0) << r.name;
    }
  }
  // The curve's control points all stayed where they were.
  std::unique_ptr<KorCgSplineCurve> fresh(geometry_test_cubic());
  // Compared with a newly built curve and not with values from the loop, so a change made by any
  // row would show here.
  for (std::size_t i = 0; i < curve->n_control_points(); ++i)
    EXPECT_EQ(curve->control_point(i).distance(fresh->control_point(i)), 0.0) << i;
}

// Values just outside the range and one far outside, 1 << 30, all fall back to 0 rather than to
// the nearest type.
TEST(KorDMProperty, TypesOutsideZeroToThreeAreStoredAsZero) {
  const struct {
    int given;
    int stored;
  } rows[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {1 << 30, 0}};
  for (const auto& r : rows) EXPECT_EQ(KorDMProperty(r.given).get_type(), r.stored) << r.given;
}

TEST(KorDMGeometry, DegenerateOrNonFiniteFramesDoNotUpdateACoordinateSystem) {
  const Kor3dCoordSys start(Kor3dPoint(1, 2, 3), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 0, 1));
  GeometryPtr g = wrap(new KorDMCoordSys(start));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A second axis parallel to the first, a zero third axis and a NaN in the origin: one frame for
  // each way of being unusable.
  const KorDMCoordSys bad[] = {
      KorDMCoordSys(Kor3dCoordSys(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, 0, 1))),
      KorDMCoordSys(Kor3dCoordSys(Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 0))),
      KorDMCoordSys(
          Kor3dCoordSys(Kor3dPoint(0, nan, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1))),
  };
  for (const KorDMCoordSys& frame : bad) {
    EXPECT_EQ(g->update_geometry(&frame, false), KorDMGeometry::Refused);
    Kor3dCoordSys now;
    // Read again after each refusal, as a frame that was only half copied would still return
    // Refused.
    ASSERT_TRUE(g->get_coord_sys(now));
    EXPECT_EQ(now.origin().distance(start.origin()), 0.0);
    EXPECT_EQ((now.x_axis() - start.x_axis()).length(), 0.0);
  }
  // A good frame is taken over in place.
  const KorDMCoordSys moved(
      Kor3dCoordSys(Kor3dPoint(4, 4, 4), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1)));
  EXPECT_EQ(g->update_geometry(&moved, false), KorDMGeometry::SameStructure);
  Kor3dCoordSys now;
  ASSERT_TRUE(g->get_coord_sys(now));
  EXPECT_EQ(now.origin().distance(Kor3dPoint(4, 4, 4)), 0.0);
}

// For a curve on a surface the key points live in the parameter plane: x and y stand for u and v.
// Reading gives z = 0 and writing ignores z.
TEST(KorDMGeometry, SurfaceCurveKeyPointsAreItsUvControlPoints) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_planar_square(2.0));
  KorBrSurfaceCurve* curve =
      KorBrSplSurfaceCurve::make_segment(face->geometry(), KorUVPar(0.1, 0.2), KorUVPar(0.7, 0.4), 0.0, 1.0);
  // Declared after the face, so the curve is destroyed before the surface on which it lies.
  std::unique_ptr<KorBrSurfaceCurve> held(curve);
  const KorDMCurveKP first(0);
  const KorDMCurveKP last(1);
  EXPECT_NEAR(first.geometry(*curve).distance(Kor3dPoint(0.1, 0.2, 0.0)), 0.0, 1e-15);
  // The z value 5 must have no effect; only (0.9, 0.8) becomes the new end in uv.
  ASSERT_TRUE(last.set_geometry(*curve, Kor3dPoint(0.9, 0.8, 5.0)));
  EXPECT_NEAR(curve->uv(1.0).u(), 0.9, 1e-15);
  EXPECT_NEAR(curve->uv(1.0).v(), 0.8, 1e-15);
  // In space the curve now ends on the surface at that uv point.
  EXPECT_NEAR(curve->position(1.0).distance(Kor3dPoint(1.8, 1.6, 0.0)), 0.0, 1e-12);
  // A segment has just two control points, so 2 is the first index out of range.
  EXPECT_FALSE(KorDMCurveKP(2).set_geometry(*curve, Kor3dPoint()));
}

TEST(KorDMGeometry, BindingAVersionToAnEntityOwnsItOnlyWhenAsked) {
  KorCgEntity* entity = new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
  std::unique_ptr<KorCgEntity> kept(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(0, 1, 0)}));
  {
    // The geometry stands on the stack in a block of its own, so that it is destroyed before the
    // last check.
    KorDMGeometry geometry(entity, nullptr);
    KorDMGeometry_Data* data = geometry.current_data_for_mod();
    ASSERT_NE(data, nullptr);
    // False leaves the ownership with `kept`. If the geometry deleted the polygon as well, the
    // unique_ptr would delete it a second time.
    data->bind_entity(kept.get(), false);
    EXPECT_EQ(geometry.get_working_entity(), kept.get());
    EXPECT_EQ(geometry.get_stored_entity(), kept.get());
  }
  // The geometry did not own the bound entity: it is still there.
  EXPECT_EQ(static_cast<KorCgPolygon*>(kept.get())->n_points(), 2u);
}

namespace {

// Compares the partials with central differences: first and mixed ones from positions, third ones
// from second partials at u shifted by h.
TEST(KorDMSurfaceParEvaluation, PositionNormalAndNinePartialsAgainstDifferences) {
  // Fourfold end knots and no inner ones at degree 3 make a single Bezier patch with 4 by 4
  // points, so the differences do not cross a knot.
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(i, j, std::cos(0.7 * i + 0.4 * j * j)));
  const KorCgSplineSurface surface(b, b, points, nullptr, true);
  const KorDMSurfacePar par(KorUVPar(0.4, 0.6));
  Kor3dPoint p;
  Kor3dVector n, x[9];
  // As the checks below use them, x[0] and x[1] are the first partials in u and v, x[3] is the
  // mixed second one, and x[5] to x[7] are the u derivatives of x[2] to x[4].
  ASSERT_TRUE(par.srf_evaluate(surface, &p, &n, &x[0], &x[1], &x[2], &x[3], &x[4], &x[5], &x[6], &x[7], &x[8]));
  const double h = 1e-4;
  auto at = [&](double du, double dv) { return surface.position(KorUVPar(0.4 + du, 0.6 + dv)).vector(); };
  EXPECT_LE((p.vector() - at(0, 0)).length(), 1e-15);
  EXPECT_LE((x[0] - (at(h, 0) - at(-h, 0)) * (1 / (2 * h))).length(), 1e-6);
  EXPECT_LE((x[1] - (at(0, h) - at(0, -h)) * (1 / (2 * h))).length(), 1e-6);
  // The mixed difference is divided by 4 h * h = 4e-8, which enlarges rounding errors far more
  // than 2 h does. The tolerance is therefore 1e-4 instead of 1e-6.
  EXPECT_LE((x[3] - (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) * (1 / (4 * h * h))).length(), 1e-4);
  // Third partials from differences of the evaluated second ones.
  Kor3dVector xp[9], xm[9];
  const KorDMSurfacePar up(KorUVPar(0.4 + h, 0.6)), um(KorUVPar(0.4 - h, 0.6));
  // Null pointers skip outputs that are not wanted, and the trailing third partials may be left
  // out of the call.
  ASSERT_TRUE(up.srf_evaluate(surface, nullptr, nullptr, nullptr, nullptr, &xp[2], &xp[3], &xp[4]));
  ASSERT_TRUE(um.srf_evaluate(surface, nullptr, nullptr, nullptr, nullptr, &xm[2], &xm[3], &xm[4]));
  EXPECT_LE((x[5] - (xp[2] - xm[2]) * (1 / (2 * h))).length(), 1e-5);
  EXPECT_LE((x[6] - (xp[3] - xm[3]) * (1 / (2 * h))).length(), 1e-5);
  EXPECT_LE((x[7] - (xp[4] - xm[4]) * (1 / (2 * h))).length(), 1e-5);
  EXPECT_NEAR(n.length(), 1.0, 1e-14);
  // Here % is the dot product: the normal must stand at right angles to the u partial.
  EXPECT_NEAR(n % x[0], 0.0, 1e-12);
  // Another entity or a non-finite parameter: false, outputs untouched.
  const KorCgPolygon polygon(points);
  Kor3dPoint kept(7, 7, 7);
  EXPECT_FALSE(par.srf_evaluate(polygon, &kept, nullptr, nullptr, nullptr));
  EXPECT_FALSE(KorDMSurfacePar(KorUVPar(std::nan(""), 0)).srf_evaluate(surface, &kept, nullptr, nullptr, nullptr));
  EXPECT_EQ(kept.x(), 7.0);
}

TEST(KorDMPolygonParFraction, PointsBetweenPolygonPointsAndEquality) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 3; ++i) points.append(Kor3dPoint(2.0 * i, 0, 0));
  const KorCgPolygon polygon(points);
  // The fraction is passed by address, so that null can mean that none is given.
  const double quarter = 0.25, above = 3.0, nan = std::nan("");
  Kor3dPoint p;
  ASSERT_TRUE(KorDMPolygonPar(1, &quarter).evaluate(polygon, p));
  // A quarter of the way from point 1 (x = 2) to point 2 (x = 4) is 2.5. As a single number the
  // same place is 1.25, index plus fraction.
  EXPECT_EQ(p.x(), 2.5);
  // Fractions are limited to 0 to 1, so 3.0 becomes 1. NaN, which no comparison could limit,
  // becomes 0.
  EXPECT_EQ(KorDMPolygonPar(1, &above).get_fraction(), 1.0);
  EXPECT_EQ(KorDMPolygonPar(1, &nan).get_fraction(), 0.0);
  EXPECT_EQ(KorDMPolygonPar(1, &quarter).get_param(), 1.25);
  ASSERT_TRUE(KorDMPolygonPar(2, &quarter).evaluate(polygon, p));  // the last point has no next segment
  EXPECT_EQ(p.x(), 4.0);
  EXPECT_FALSE(KorDMPolygonPar(1, &quarter).is_equal(KorDMPolygonPar(1)));
  EXPECT_TRUE(KorDMPolygonPar(1).is_equal(KorDMPolygonPar(1, nullptr)));
}

TEST(KorDMParameterisations, BasesOfSurfacesAndCurves) {
  // The knot multiplicities 4 + 1 + 4 at degree 3 give 9 - 4 = 5 coefficients in u, and 3 + 3 at
  // degree 2 give 3 in v, so the net has 15 points.
  const KorSbQrtBSpline bu(3, {0.0, 0.5, 1.0}, {4, 1, 4}), bv(2, {0.0, 2.0}, {3, 3});
  KorArray<Kor3dPoint> points;
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (std::size_t i = 0; i < bu.n_coeff(); ++i) points.append(Kor3dPoint(i, j, 0));
  const KorCgSplineSurface surface(bu, bv, points, nullptr, true);
  // The functions return new bases, which the caller has to delete.
  std::unique_ptr<KorSbQrtBSpline> u(base_u(&surface)), v(base_v(&surface));
  ASSERT_TRUE(u && v);
  EXPECT_EQ(u->n_coeff(), bu.n_coeff());
  EXPECT_EQ(v->degree(), 2);
  const KorInterval ur(0.0, 3.0);
  // A plane has no spline basis of its own; it answers with a linear one over its range, which is
  // why the end is 3 here.
  const KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &ur);
  std::unique_ptr<KorSbQrtBSpline> pu(base_u(&plane));
  ASSERT_TRUE(pu);
  EXPECT_EQ(pu->degree(), 1);
  EXPECT_EQ(pu->end_param(), 3.0);
  EXPECT_EQ(base_u(nullptr), nullptr);

  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(i, i * i, 0));
  const KorCgPolygon polygon(pts);
  std::unique_ptr<KorSbQrtBSpline> pb(base_3d(&polygon, 0, 0));
  ASSERT_TRUE(pb);
  EXPECT_EQ(pb->n_coeff(), 4u);
  // A polygon is parametrised by its point numbers, so four points give the range 0 to 3.
  EXPECT_EQ(pb->end_param(), 3.0);
  KorArray<KorUVPar> uv;
  for (int i = 0; i < 3; ++i) uv.append(KorUVPar(0.1 * i, 0.2));
  // Three uv points make a Bezier curve of degree 2, and base_3d reports this basis although the
  // curve is given in the parameter plane.
  const KorBrBezSurfaceCurve on_plane(&plane, uv);
  std::unique_ptr<KorSbQrtBSpline> sb(base_3d(&on_plane, 0, 0));
  ASSERT_TRUE(sb);
  EXPECT_EQ(sb->degree(), 2);
  EXPECT_FALSE(is_control_point_curve(&on_plane));
  EXPECT_FALSE(is_control_point_curve(&polygon));
  EXPECT_FALSE(is_control_point_curve(nullptr));
  // Two control points make degree 1. Unlike the polygon and the curve on the plane, this one has
  // its control points in space and passes the test.
  const KorCgBezierCurve bezier({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0)});
  EXPECT_TRUE(is_control_point_curve(&bezier));
  std::unique_ptr<KorSbQrtBSpline> bb(base_3d(&bezier, 0, 0));
  ASSERT_TRUE(bb);
  EXPECT_EQ(bb->degree(), 1);
}

}  // namespace

// Asks for a normal and a tangent at places on a face, an edge and a vertex. Where several faces
// meet, the normal is the area-weighted one, as in the mesh info.
TEST(KorDMMeshPar, DirectionsOfVertexEdgeAndFacePlaces) {
  std::unique_ptr<KorScMesh1> mesh(folded_test_mesh());
  KorScVertex* v0 = mesh->vertex_by_number(0);
  KorScVertex* v2 = mesh->vertex_by_number(2);
  KorScVertex* lone = mesh->vertex_by_number(4);
  KorScFace* flat = mesh->first_face();  // v0 v1 v2 in the plane z = 0
  const Kor3dVector a1 = triangle_area_vector(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0));
  const Kor3dVector a2 = triangle_area_vector(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 1));
  const Kor3dVector both = (a1 + a2) * (1.0 / (a1 + a2).length());
  KorScEdge* shared = v0->find_adj_edge(v2);
  ASSERT_NE(shared, nullptr);
  struct Row {
    const char* name;
    KorDMMeshPar par;
    bool ok;
    Kor3dVector normal, tangent;
  };
  // The tangent of the face place equals its first side, that of the edge runs from start to end
  // without being brought to unit length, and that of the vertex follows its first edge. The lone
  // vertex has no direction to give, so its row expects the markers unchanged.
  const Row rows[] = {
      {"face", KorDMMeshPar(flat, KorArray<double>{0.2, 0.3, 0.5}), true, {0, 0, 1}, {1, 0, 0}},
      {"shared edge", KorDMMeshPar(shared, 0.5, 0.5), true, both,
       shared->end_vertex()->point() - shared->start_vertex()->point()},
      {"vertex", KorDMMeshPar(v0), true, both, v0->adj_edge(0)->other_vertex(v0)->point() - v0->point()},
      {"lone vertex", KorDMMeshPar(lone), false, {9, 9, 9}, {9, 9, 9}},
  };
  for (const Row& row : rows) {
    Kor3dVector normal(9, 9, 9), tangent(9, 9, 9);
    EXPECT_EQ(row.par.evaluate_directions(*mesh, &normal, &tangent), row.ok) << row.name;
    EXPECT_LT((normal - row.normal).length(), 1e-15) << row.name;
    EXPECT_LT((tangent - row.tangent).length(), 1e-15) << row.name;
  }
  std::unique_ptr<KorScMesh1> other(folded_test_mesh());
  Kor3dVector n;
  // Only the normal is asked for, with null for the tangent; the refusal comes from the face
  // belonging to the first mesh.
  EXPECT_FALSE(rows[0].par.evaluate_directions(*other, &n, nullptr));
}

// The parameter of a control point is the mean of the three inner knots of its basis function. For
// index 1 of the curve that is (0 + 0 + 1/4) / 3 = 1/12, and for index 2 it is (0 + 1/4 + 1/2) / 3
// = 1/4.
TEST(KorDMKP, ParametersOfKeyPointsAreTheirGrevilleAbscissae) {
  // Cubic clamped bases: breakpoints 0, 1/4, 1/2, 3/4, 1 give the abscissae
  // 0, 1/12, 1/4, 1/2, 3/4, 11/12, 1; breakpoints 0, 1/2, 1 give 0, 1/6, 1/2, 5/6, 1.
  KorArray<Kor3dPoint> cpts;
  for (int i = 0; i < 7; ++i) cpts.append(Kor3dPoint(i, std::sin(i), 0));
  const KorCgSplineCurve curve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 5, 1), cpts);
  KorArray<Kor3dPoint> spts;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 7; ++i) spts.append(Kor3dPoint(i, j, 0.1 * i * j));
  const KorCgSplineSurface surface(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 5, 1),
                                   KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 3, 1), spts, nullptr, true);
  const KorCgPolygon polygon(cpts);
  const double curve_t[] = {0.0, 1.0 / 12, 0.25, 0.5, 0.75, 11.0 / 12, 1.0};
  const double surface_v[] = {0.0, 1.0 / 6, 0.5, 5.0 / 6, 1.0};
  for (int i = 0; i < 7; ++i) {
    std::unique_ptr<KorDMPar> t(KorDMCurveKP(i).parameter(curve));
    ASSERT_NE(t, nullptr);
    EXPECT_NEAR(static_cast<const KorDMCurvePar&>(*t).get_param(), curve_t[i], 1e-15) << i;
    std::unique_ptr<KorDMPar> index(KorDMPolygonKP(i).parameter(polygon));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(static_cast<const KorDMPolygonPar&>(*index).get_index(), i);
  }
  for (int j = 0; j < 5; ++j) {
    // The u index stays at 3, whose value is 1/2, while j runs through the v values. A mix-up of
    // the two directions would show at once.
    std::unique_ptr<KorDMPar> uv(KorDMSurfaceKP(3, j).parameter(surface));
    ASSERT_NE(uv, nullptr);
    EXPECT_NEAR(static_cast<const KorDMSurfacePar&>(*uv).get_uv().u(), 0.5, 1e-15);
    EXPECT_NEAR(static_cast<const KorDMSurfacePar&>(*uv).get_uv().v(), surface_v[j], 1e-15) << j;
  }
  // Out of range or another kind: none.
  EXPECT_EQ(std::unique_ptr<KorDMPar>(KorDMCurveKP(7).parameter(curve)), nullptr);
  EXPECT_EQ(std::unique_ptr<KorDMPar>(KorDMCurveKP(-1).parameter(curve)), nullptr);
  EXPECT_EQ(std::unique_ptr<KorDMPar>(KorDMCurveKP(1).parameter(polygon)), nullptr);
  EXPECT_EQ(std::unique_ptr<KorDMPar>(KorDMSurfaceKP(1, 5).parameter(surface)), nullptr);
  EXPECT_EQ(std::unique_ptr<KorDMPar>(KorDMSurfaceKP(1, 1).parameter(curve)), nullptr);
  EXPECT_EQ(std::unique_ptr<KorDMPar>(KorDMPolygonKP(7).parameter(polygon)), nullptr);
  // Curve and polygon directions: the derivative (against differences of
  // positions) and the segment; neither has a normal.
  Kor3dVector tangent, normal(4, 4, 4);
  ASSERT_TRUE(KorDMCurvePar(0.3).evaluate_directions(curve, nullptr, &tangent));
  // A central difference with step 1e-6; the factor 0.5 / 1e-6 is one over twice the step. The
  // error allowed is relative to the length of the derivative.
  const Kor3dVector diff = (curve.position(0.3 + 1e-6) - curve.position(0.3 - 1e-6)) * (0.5 / 1e-6);
  EXPECT_LT((tangent - diff).length(), 1e-6 * diff.length());
  EXPECT_FALSE(KorDMCurvePar(0.3).evaluate_directions(curve, &normal, nullptr));
  EXPECT_EQ((normal - Kor3dVector(4, 4, 4)).length(), 0.0);
  // Point 6 is the last of seven and has no following segment, so the direction is that of the
  // segment leading to it.
  ASSERT_TRUE(KorDMPolygonPar(6).evaluate_directions(polygon, nullptr, &tangent));
  EXPECT_EQ((tangent - (cpts[6] - cpts[5])).length(), 0.0);
}

TEST(KorDMGeometry, ResetObjectRebuildsSamplesAndMeshInfoFromTheCurrentEntity) {
  auto geometry = wrap(geometry_test_cubic());
  const KorCgEntity* entity = geometry->get_working_entity();
  const auto* curve = static_cast<const KorCgCurve*>(entity);
  // A run moved the samples beside the curve.
  KorDMDiscretization* moved = geometry->get_discretization_for_mod(2);
  ASSERT_NE(moved, nullptr);
  // The samples are changed in place through the writable access, while the curve itself stays as
  // it is.
  for (Kor3dPoint& p : moved->get_new_points()) p = p + Kor3dVector(0.0, 0.0, 0.5);
  // The reset throws away what was derived from the entity and keeps the entity. It adds no
  // geometry version, and `moved` must not be used after it.
  geometry->reset_object();
  EXPECT_EQ(geometry->get_working_entity(), entity);
  EXPECT_EQ(geometry->n_geometry_versions(), 1u);
  const KorDMDiscretization* fresh = geometry->get_discretization(2);
  ASSERT_NE(fresh, nullptr);
  ASSERT_EQ(fresh->n_points(), 33u);
  for (std::size_t i = 0; i < fresh->n_points(); ++i)
    EXPECT_LT(curve->position(fresh->param(i)).distance(fresh->points()[i]), 1e-15) << i;

  // A mesh moved in place: the info built before the move goes with the reset.
  GeometryPtr mesh = wrap(folded_test_mesh());
  ASSERT_EQ(mesh->generate_mesh_info(), KorDMGeometry::MeshInfoBuilt);
  // The key point writes straight into the mesh, past the geometry, which therefore cannot notice
  // the change. The info goes on answering with (5, 5, 5) until the reset removes it.
  ASSERT_TRUE(KorDMMeshKP(4).set_geometry(*mesh->get_working_entity(), Kor3dPoint(7, 7, 7)));
  EXPECT_EQ(mesh->get_mesh_info()->point(4).distance(Kor3dPoint(5, 5, 5)), 0.0);
  mesh->reset_object();
  EXPECT_EQ(mesh->get_mesh_info(), nullptr);
  ASSERT_EQ(mesh->generate_mesh_info(), KorDMGeometry::MeshInfoBuilt);
  EXPECT_EQ(mesh->get_mesh_info()->point(4).distance(Kor3dPoint(7, 7, 7)), 0.0);
}
