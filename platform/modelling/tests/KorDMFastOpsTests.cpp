// The search accelerator against brute-force searches over dense samples of
// curves, polygons, surfaces, trimmed faces and meshes; line hits; the pick
// filters, ties and undo slots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMFastOps.h"
#include "KorDMGeometry.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// The objects of a search, owned.
struct FastOpsScene {
  // The order of these two members matters: members are destroyed in reverse, so the search goes
  // first, while the objects whose raw pointers it was given still exist.
  std::vector<std::unique_ptr<KorDMGeometry>> objects;
  KorDMFastOps ops;
  // Wraps the entity, registers the wrapper under `kind`, the number that pick types are compared
  // with, and returns it for comparison with answers. The vector may grow, but the objects stay
  // where they are on the heap, so pointers returned earlier remain valid. The position in
  // `objects` is also the order of registration, which ties and the brute-force index rely on.
  KorDMGeometry* add(KorCgEntity* entity, int kind = 3) {
    objects.push_back(std::make_unique<KorDMGeometry>(entity, nullptr));
    EXPECT_TRUE(ops.add_object(objects.back().get(), kind));
    return objects.back().get();
  }
};

// Control point i lies at (i, sin(1.3 i + shift), shift), so `shift` sets both the phase of the
// wave and the plane z = shift that holds the curve. Curves made with shifts 0 and 2 are therefore
// 2 apart in z and differ in shape.
KorCgSplineCurve* fastops_curve(double shift) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 5, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    pts.append(Kor3dPoint(static_cast<double>(i), std::sin(1.3 * i + shift), shift));
  return new KorCgSplineCurve(basis, pts);
}

// A 4 x 4 net of control points over the square from (dx, dy) to (dx + 3, dy + 3). Heights stay
// within 0.4 of dz because the sheet cannot leave the hull of its control points. As dx also
// enters the sine, sheets at different dx differ in shape, not just in place.
KorCgSplineSurface* fastops_surface(double dx, double dy, double dz) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(dx + i, dy + j, dz + 0.4 * std::sin(i + 2.0 * j + dx)));
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

// Vertex (i, j) gets number 4 j + i and height dz where i + j is even, dz + 0.3 where it is odd.
// The quads are therefore not planar, and answers inside a cell depend on which diagonal splits it
// into triangles.
KorScMesh* fastops_mesh(double dz) {
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) v.append(mesh->create_vertex(Kor3dPoint(i, j, dz + 0.3 * ((i + j) % 2))));
  // The corners go round the cell starting at (i, j), so a fan from the first corner splits it
  // along the diagonal (i, j) to (i + 1, j + 1). Both ends of that diagonal have the same parity
  // and hence the same height; several expected heights below count on this.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i)
      mesh->create_face(KorArray<KorScVertex*>{v[4 * j + i], v[4 * j + i + 1], v[4 * j + i + 5], v[4 * j + i + 4]});
  return mesh;
}

// Dense samples of an entity (faces: inside points of the surface and the
// boundary; meshes: points on every fanned triangle).
std::vector<Kor3dPoint> fastops_samples(const KorCgEntity* entity) {
  // The casts pick one sampling scheme per kind of entity. An entity that none of them matches
  // yields an empty vector, and its brute-force distance then stays infinite.
  std::vector<Kor3dPoint> out;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) {
    const KorCgSurface* s = face->geometry();
    const int n = 160;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j) {
        // The product with i comes before the division by n, so the arithmetic stays in floating
        // point; i / n taken alone would be an integer, zero until i reaches n. With i running
        // from 0 to n inclusive, both ends of the parameter range are sampled.
        const KorUVPar uv(s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / n,
                          s->uv_min().v() + (s->uv_max().v() - s->uv_min().v()) * j / n);
        // Points in a hole or outside the trimming are dropped. The rim itself is met just to
        // within a grid step, which is part of what the callers' gap has to absorb.
        if (face->param_in_face(uv)) out.push_back(s->position(uv));
      }
  } else if (const auto* mesh = dynamic_cast<const KorScMesh*>(entity)) {
    for (KorScMeshFaceIterator it(mesh); !it.done(); it.next()) {
      const KorScFace* f = it.current_item();
      // Triangle k of the fan is (0, k, k + 1): a quad gives k = 1 and k = 2. Writing the test as
      // k + 1 < n keeps it correct for a face with no vertices, where an unsigned n - 1 would wrap
      // round.
      for (std::size_t k = 1; k + 1 < f->n_vertices(); ++k) {
        const Kor3dPoint a = f->vertex(0)->point(), b = f->vertex(k)->point(), c = f->vertex(k + 1)->point();
        const int n = 60;
        // The bound i + j <= n keeps the weight of corner a, 1 - (i + j) / n, from going negative,
        // so the points stay in the triangle. With n = 60 that is 61 * 62 / 2 = 1891 points per
        // triangle, corners and edges included.
        for (int i = 0; i <= n; ++i)
          for (int j = 0; i + j <= n; ++j) out.push_back(a + (double(i) / n) * (b - a) + (double(j) / n) * (c - a));
      }
    }
  } else if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity)) {
    const int n = 200;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= n; ++j)
        out.push_back(surface->position(
            KorUVPar(surface->uv_min().u() + (surface->uv_max().u() - surface->uv_min().u()) * i / n,
                     surface->uv_min().v() + (surface->uv_max().v() - surface->uv_min().v()) * j / n)));
  } else if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity)) {
    // One parameter needs no grid, so a far finer step is affordable here than for surfaces, and
    // curve tests can ask for a tighter gap.
    const int n = 20000;
    const KorInterval r = curve->range();
    for (int i = 0; i <= n; ++i) out.push_back(curve->position(r.start() + (r.end() - r.start()) * i / n));
  }
  return out;
}

// Full scan returning the smallest distance from p to a sample and writing the index of its object
// to `which`. The strict comparison gives a tie to the lower index. Without samples the result is
// infinity and `which` keeps the caller's value, so callers set it beforehand.
double fastops_brute(const std::vector<std::vector<Kor3dPoint>>& samples, const Kor3dPoint& p, int& which) {
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t o = 0; o < samples.size(); ++o)
    for (const Kor3dPoint& q : samples[o]) {
      const double d = (q - p).length();
      if (d < best) {
        best = d;
        which = static_cast<int>(o);
      }
    }
  return best;
}

// Answers of the search match the brute force: never farther than the best
// sample, at most the sampling gap nearer, the foot on the entity at the
// parameter, and the object the brute force found when the answer is clear.
void expect_matches_brute_force(FastOpsScene& scene, double gap, unsigned seed) {
  // Built in the order of scene.objects, so the index that the brute force reports serves for both
  // vectors.
  std::vector<std::vector<Kor3dPoint>> samples;
  for (const auto& o : scene.objects) samples.push_back(fastops_samples(o->get_working_entity()));
  Kor3dBBox all;
  for (const auto& o : scene.objects) all.add(o->get_working_entity()->bbox());
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 12; ++k) {
    // Query points fill the common box grown by 1 on each side: an x range of 0..3 becomes -1..4,
    // which gives points inside, beside and beyond the objects. The order in which the three draws
    // are evaluated is up to the compiler, so a given seed need not yield the same points
    // everywhere.
    const Kor3dPoint p(all.min().x() - 1 + (all.diagonal().x() + 2) * unit(random),
                       all.min().y() - 1 + (all.diagonal().y() + 2) * unit(random),
                       all.min().z() - 1 + (all.diagonal().z() + 2) * unit(random));
    KorResult result;
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.find_closest_point(p, result, object, par, offset, 0, nullptr, nullptr);
    // The answer hands over a parameter that the caller must delete. It is owned before the first
    // ASSERT, because a failing ASSERT returns from this helper at once and would otherwise leak
    // it.
    std::unique_ptr<KorDMPar> owned(par);
    ASSERT_TRUE(result.normal()) << k;
    ASSERT_TRUE(object && par) << k;
    int which = -1;
    const double brute = fastops_brute(samples, p, which);
    const double found = offset.length();
    // Samples lie on the objects, so the true distance cannot exceed the best sample's, apart from
    // rounding. By the triangle inequality it is smaller by at most the distance from the true
    // foot to its nearest sample. With gap 0.02 and a brute-force value of 1.5, answers from 1.48
    // to 1.5 pass.
    EXPECT_LE(found, brute + 1e-9) << k;
    EXPECT_GE(found, brute - gap) << k;
    Kor3dPoint foot;
    const KorCgEntity* e = object->get_working_entity();
    // A face's parameter refers to the surface beneath it, so that surface is what gets evaluated.
    if (const auto* face = dynamic_cast<const KorBrFace*>(e)) e = face->geometry();
    // A polygon's parameter is its nearer point, a mesh's its nearer vertex.
    if (!dynamic_cast<const KorScMesh*>(e) && !dynamic_cast<const KorCgPolygon*>(e)) {
      // Ties the two halves of the answer together: the entity evaluated at the returned parameter
      // has to give the point p + offset, which a correct distance alone would not prove.
      ASSERT_TRUE(par->evaluate(*e, foot)) << k;
      EXPECT_NEAR((foot - (p + offset)).length(), 0.0, 1e-7) << k;
    }
    // Which object: the same as the brute force's unless two were about as near.
    int second = -1;
    // Distance to the nearest of the other objects. It stays infinite in a scene of one object,
    // and the identity check below then runs for each query.
    double other = std::numeric_limits<double>::infinity();
    for (std::size_t o = 0; o < samples.size(); ++o) {
      if (static_cast<int>(o) == which) continue;
      int dummy = 0;
      const double d = fastops_brute({samples[o]}, p, dummy);
      if (d < other) {
        other = d;
        second = static_cast<int>(o);
      }
    }
    (void)second;
    // The runner-up's sampled distance may be too large by up to the gap, so a lead smaller than
    // that proves nothing. A lead above twice the gap settles the winner with margin; closer calls
    // are left unchecked.
    if (other - brute > 2 * gap) {
      EXPECT_EQ(object, scene.objects[static_cast<std::size_t>(which)].get()) << k;
    }
  }
}

}  // namespace

TEST(KorDMFastOps, ClosestPointsOnCurvesAndPolygonsMatchABruteForceSearch) {
  FastOpsScene scene;
  scene.add(fastops_curve(0.0));
  scene.add(fastops_curve(2.0));
  scene.add(new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 3, 1), Kor3dPoint(2, 4, 0), Kor3dPoint(5, 3, -1)}));
  // The gap has to follow the sample counts in fastops_samples: thinning the samples there calls
  // for larger gaps in these tests, or correct answers would fail the lower bound.
  expect_matches_brute_force(scene, 2e-3, 11u);
}

TEST(KorDMFastOps, ClosestPointsOnSurfacesAndTrimmedFacesMatchABruteForceSearch) {
  FastOpsScene scene;
  scene.add(fastops_surface(0, 0, 0));
  scene.add(fastops_surface(4, 1, 1));
  scene.add(KorBrTest_make_square_with_hole(0.3, true));
  expect_matches_brute_force(scene, 2e-2, 12u);
  // Above the hole the answer lies on the hole's boundary, not in the hole.
  KorResult result;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  // A scene with the trimmed face alone, since the sheets of the first scene would compete for a
  // point this close to them.
  FastOpsScene holed;
  holed.add(KorBrTest_make_square_with_hole(0.3, true));
  holed.ops.find_closest_point(Kor3dPoint(0.5, 0.5, 0.2), result, object, par, offset, 0, nullptr, nullptr);
  std::unique_ptr<KorDMPar> owned(par);
  ASSERT_TRUE(result.normal());
  // The query point is 0.2 above the centre of a hole of radius 0.3, so the nearest material is
  // the rim at sqrt(0.09 + 0.04), about 0.36. A search that ignored the trimming would answer 0.2.
  EXPECT_NEAR(offset.length(), std::sqrt(0.3 * 0.3 + 0.2 * 0.2), 1e-6);
}

TEST(KorDMFastOps, ClosestPointsOnMeshesMatchABruteForceSearch) {
  FastOpsScene scene;
  scene.add(fastops_mesh(0.0));
  scene.add(fastops_mesh(2.0));
  // The widest gap of the three tests: a mesh edge here is sqrt(1 + 0.09), about 1.04 long, and 60
  // steps along it leave samples about 0.017 apart, well under 0.05.
  expect_matches_brute_force(scene, 5e-2, 13u);
}

TEST(KorDMFastOps, LineHitsOnSurfacesFacesMeshesAndCurves) {
  FastOpsScene scene;
  // Three layers: the sheet near z = -2, the holed square near z = 0 and the mesh from z = 5 to
  // 5.3. The square lies clear of (2.5, 2.5), so lines there meet just the sheet and the mesh.
  KorDMGeometry* low = scene.add(fastops_surface(0, 0, -2));
  KorDMGeometry* holed = scene.add(KorBrTest_make_square_with_hole(0.3, true));
  KorDMGeometry* mesh = scene.add(fastops_mesh(5.0));
  struct Row {
    const char* name;
    Kor3dPoint origin;
    Kor3dVector direction;
    bool forward;
    KorDMGeometry* expected;
  };
  // The rows at z = 0.5 start beneath the mesh, so it cannot block them. From z = 4 the mesh at
  // height 5 is 1 away and the sheet about 6, so a search both ways picks the mesh. The last row
  // points away from the objects and would hit the mesh if looking backwards were allowed.
  const std::vector<Row> rows{
      {"DownOntoTheSurface", Kor3dPoint(2.5, 2.5, 10), Kor3dVector(0, 0, -1), true, mesh},
      {"UpFromBelow", Kor3dPoint(2.5, 2.5, -10), Kor3dVector(0, 0, 1), true, low},
      {"ThroughTheHoleOntoTheSurface", Kor3dPoint(0.5, 0.5, 0.5), Kor3dVector(0, 0, -1), true, low},
      {"OntoTheFace", Kor3dPoint(0.9, 0.9, 0.5), Kor3dVector(0, 0, -1), true, holed},
      {"BothWaysNearestHit", Kor3dPoint(2.5, 2.5, 4.0), Kor3dVector(0, 0, 1), false, mesh},
      {"ForwardMissesAll", Kor3dPoint(2.5, 2.5, 20), Kor3dVector(0, 0, 1), true, nullptr},
  };
  for (const Row& row : rows) {
    KorResult result;
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.intersect_with_a_line(row.origin, row.direction, result, object, par, offset, 0, nullptr, nullptr,
                                    row.forward);
    std::unique_ptr<KorDMPar> owned(par);
    EXPECT_EQ(object, row.expected) << row.name;
    // A miss must report Error and leave both pointers null; callers delete `par` without looking
    // at the code.
    if (!row.expected) {
      EXPECT_EQ(result.code(), KorResult::Error) << row.name;
      EXPECT_EQ(par, nullptr) << row.name;
      continue;
    }
    EXPECT_TRUE(result.normal()) << row.name;
    const Kor3dPoint hit = row.origin + offset;
    // The hit lies on the line.
    const Kor3dVector across = offset - (offset % row.direction.normalized()) * row.direction.normalized();
    // `%` is the dot product. Taking the component along the direction out of the offset leaves
    // the sideways part, which has to vanish for a point on the line.
    EXPECT_NEAR(across.length(), 0.0, 1e-9) << row.name;
    // Hits that carry a surface parameter get two more checks: the parameter must lie in the
    // material of a trimmed face, and the surface there must reproduce the hit. Other hits are
    // judged by object and line distance alone.
    if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(par)) {
      const KorCgEntity* e = object->get_working_entity();
      if (const auto* face = dynamic_cast<const KorBrFace*>(e)) {
        EXPECT_TRUE(face->param_in_face(sp->get_uv())) << row.name;
        e = face->geometry();
      }
      EXPECT_NEAR((static_cast<const KorCgSurface*>(e)->position(sp->get_uv()) - hit).length(), 0.0, 1e-8) << row.name;
    }
  }
  // A curve near the line is hit with a warning (a near miss), exactly on it normally.
  FastOpsScene curves;
  // A Bezier curve with two control points is a straight segment with even speed, so its parameter
  // is x / 10 and the line at x = 4 must give 0.4.
  KorDMGeometry* line_curve = curves.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(10, 0, 0)}));
  KorResult result;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  curves.ops.intersect_with_a_line(Kor3dPoint(4, 0, 5), Kor3dVector(0, 0, -1), result, object, par, offset, 0, nullptr,
                                   nullptr, true);
  EXPECT_EQ(object, line_curve);
  EXPECT_TRUE(result.normal());
  ASSERT_TRUE(dynamic_cast<KorDMCurvePar*>(par));
  EXPECT_NEAR(static_cast<KorDMCurvePar*>(par)->get_param(), 0.4, 1e-9);
  // Deleted by hand because the same variable goes into the next call. The pointer dangles until
  // then, so the search has to overwrite it even when it finds nothing, as the last call here
  // checks.
  delete par;
  curves.ops.intersect_with_a_line(Kor3dPoint(4, 0.005, 5), Kor3dVector(0, 0, -1), result, object, par, offset, 0,
                                   nullptr, nullptr, true);
  EXPECT_TRUE(result.is_warning());
  delete par;
  curves.ops.intersect_with_a_line(Kor3dPoint(4, 1, 5), Kor3dVector(0, 0, -1), result, object, par, offset, 0, nullptr,
                                   nullptr, true);
  EXPECT_TRUE(result.failed());
  EXPECT_EQ(par, nullptr);
}

TEST(KorDMFastOps, FiltersTiesCullingAndUndoSlots) {
  FastOpsScene scene;
  // The first two objects have identical shape and place, so their distances tie exactly and just
  // the order of registration or the kind can tell them apart.
  KorDMGeometry* first = scene.add(fastops_surface(0, 0, 0), 1);
  KorDMGeometry* twin = scene.add(fastops_surface(0, 0, 0), 2);
  KorDMGeometry* curve = scene.add(fastops_curve(0.5), 3);
  // Six sheets at x and y of 50 and more, far from the query point. The nearby objects rule them
  // out by their boxes, so the count of searched objects must stay below the nine registered.
  for (int i = 0; i < 6; ++i) scene.add(fastops_surface(50.0 + 5 * i, 50, 0), 4);
  // Registering an object twice, or a null pointer, is refused with false.
  EXPECT_FALSE(scene.ops.add_object(first, 9));
  EXPECT_FALSE(scene.ops.add_object(nullptr, 9));
  auto closest = [&](int mode, const KorArray<int>* types, const KorScHashMap<KorDMGeometry*, void*>* filter) {
    KorResult result;
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.find_closest_point(Kor3dPoint(1.5, 1.5, -3), result, object, par, offset, mode, types, filter);
    delete par;
    return object;
  };
  EXPECT_EQ(closest(0, nullptr, nullptr), first);            // the tie goes to the first registered
  EXPECT_LT(scene.ops.n_searched(), scene.ops.n_objects());  // far boxes are skipped
  const KorArray<int> twins{2};
  // The list holds registration kinds: 2 is the number the twin was added with, so the first sheet
  // no longer wins the tie.
  EXPECT_EQ(closest(0, &twins, nullptr), twin);
  // The curve lies in the plane z = 0.5, at least 3.5 from the query point, while the sheet is at
  // most 3.4 away. Mode 3 still answers the curve, so it passes over surfaces instead of taking
  // the nearest object.
  EXPECT_EQ(closest(3, nullptr, nullptr), curve);
  KorScHashMap<KorDMGeometry*, void*> only;
  only.enter(curve, nullptr);
  // The two restrictions add up: the map admits just the curve, mode 2 does not accept a curve,
  // and so nothing is left to answer.
  EXPECT_EQ(closest(2, nullptr, &only), nullptr);
  EXPECT_TRUE(scene.ops.enable_undo(1, 0) == false);  // built without undo
  // Slot 1 is taken while `first` alone is registered, slot 2 after `curve` has joined. Going to
  // slot 1 after the removal must bring `first` back and take `curve` out; going to slot 2 then
  // restores `curve`. Slot 7 was not taken, so the request fails.
  KorDMFastOps undoable(true, true);
  EXPECT_TRUE(undoable.add_object(first, 1));
  EXPECT_TRUE(undoable.enable_undo(1, 5));
  EXPECT_TRUE(undoable.add_object(curve, 3));
  EXPECT_TRUE(undoable.enable_undo(2, 5));
  EXPECT_TRUE(undoable.remove_object(first));
  EXPECT_FALSE(undoable.remove_object(first));
  EXPECT_TRUE(undoable.undo_redo(1));
  EXPECT_TRUE(undoable.contains(first));
  EXPECT_FALSE(undoable.contains(curve));
  EXPECT_TRUE(undoable.undo_redo(2));
  EXPECT_TRUE(undoable.contains(curve));
  EXPECT_FALSE(undoable.undo_redo(7));
}

TEST(KorDMFastOps, UpdateDiscretizationFollowsAnInPlaceChange) {
  // Degree 1 with two coefficients each way: a flat unit square at z = 0 whose exact distances are
  // known without sampling.
  const KorSbQrtBSpline linear(1, {0.0, 1.0}, {2, 2});
  KorCgEntity* plane = new KorCgSplineSurface(
      linear, linear,
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)}, nullptr,
      true);
  KorDMGeometry object(plane, nullptr);
  KorDMFastOps ops;
  // An update is refused for an object that is not registered, and for null.
  EXPECT_FALSE(ops.update_discretization(&object));
  EXPECT_FALSE(ops.update_discretization(nullptr));
  ASSERT_TRUE(ops.add_object(&object, 3));
  ASSERT_NE(object.get_discretization(2), nullptr);
  // The sheet is lifted to z = 5 in place: the cached samples are stale.
  auto* surface = static_cast<KorCgSplineSurface*>(object.get_working_entity());
  for (std::size_t j = 0; j < 2; ++j)
    for (std::size_t i = 0; i < 2; ++i) surface->set_control_point(i, j, Kor3dPoint(1.0 * i, 1.0 * j, 5.0));
  // Changing control points does not refresh the cached samples by itself, so the old height 0 is
  // still read here. This shows that the update below does the work.
  EXPECT_EQ(object.get_discretization(2)->points()[0].z(), 0.0);
  ASSERT_TRUE(ops.update_discretization(&object));
  const KorDMDiscretization* disc = object.get_discretization(2);
  // The refresh keeps the level of detail that was asked for and replaces just the points.
  EXPECT_EQ(disc->level(), 2);
  for (const Kor3dPoint& p : disc->points()) EXPECT_EQ(p.z(), 5.0);
  KorResult result;
  KorDMGeometry* hit = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  ops.find_closest_point(Kor3dPoint(0.5, 0.5, 6.0), result, hit, par, offset, 0, nullptr, nullptr);
  std::unique_ptr<KorDMPar> owned(par);
  EXPECT_TRUE(result.ok());
  // The query point at z = 6 is 1 above the lifted sheet. Against the sheet's former place the
  // answer would be 6.
  EXPECT_NEAR(offset.length(), 1.0, 1e-9);
}

TEST(KorDMFastOps, PickModeOneFlagsAnswersHeldAtABorderAndPickTypeFiveKeepsSurfaces) {
  FastOpsScene scene;
  KorDMGeometry* surface = scene.add(fastops_surface(0, 0, 0), 3);
  KorDMGeometry* curve = scene.add(fastops_curve(0.0), 3);
  // Deletes the parameter and returns the object; the code under test comes back through `result`.
  auto query = [&](const Kor3dPoint& p, int mode, const KorArray<int>* types, KorResult& result) {
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.find_closest_point(p, result, object, par, offset, mode, types, nullptr);
    delete par;
    return object;
  };
  // The sheet covers y from 0 to 3, so its nearest point to y = -4 is held at its edge. Mode 0
  // reports that as normal, mode 1 as a warning. Above the middle of the sheet the foot is
  // interior, and mode 1 stays normal. In the last row the sheet too has its nearest point on its
  // edge x = 0.
  struct Row {
    const char* name;
    Kor3dPoint point;
    int mode;
    KorResult::CodeID code;
  } rows[] = {{"beyond the surface edge, mode 0", Kor3dPoint(1.5, -4, 0.2), 0, KorResult::Normal},
              {"beyond the surface edge, mode 1", Kor3dPoint(1.5, -4, 0.2), 1, KorResult::Warning},
              {"above the surface, mode 1", Kor3dPoint(1.5, 1.5, 3), 1, KorResult::Normal},
              {"before the curve start, mode 1", Kor3dPoint(-3, 0, 0), 1, KorResult::Warning}};
  const KorArray<int> surfaces{KorDMFastOps::kPickSurfacesAndMeshes};
  for (const Row& row : rows) {
    KorResult result;
    // The two rows at y = -4 admit surfaces alone: the curve has control points with negative y
    // and could otherwise come nearer than the sheet's edge.
    KorDMGeometry* found = query(row.point, row.mode, row.point.y() < -3 ? &surfaces : nullptr, result);
    ASSERT_NE(found, nullptr) << row.name;
    EXPECT_EQ(result.code(), row.code) << row.name;
  }
  // Pick type 5 passes over the nearer curve.
  KorResult result;
  // The sheet ends at x = 3 and is thus at least 2 from this point, while the curve runs on past
  // it. The same point must therefore change its answer once the pick type excludes curves.
  EXPECT_EQ(query(Kor3dPoint(5, 0, 0), 0, nullptr, result), curve);
  EXPECT_EQ(query(Kor3dPoint(5, 0, 0), 1, &surfaces, result), surface);
}

TEST(KorDMFastOps, MeshTreesFollowMovedVerticesAndNewEntities) {
  FastOpsScene scene;
  KorDMGeometry* object = scene.add(fastops_mesh(0.0));
  // Height of the closest point. Seen from (0, 0, -5) the nearest point is the corner vertex (0,
  // 0), as the neighbouring vertices are higher, so the value is exactly the dz of the mesh.
  auto closest_z = [&](const Kor3dPoint& p) {
    KorResult result;
    KorDMGeometry* found = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.find_closest_point(p, result, found, par, offset, 0, nullptr, nullptr);
    delete par;
    return (p + offset).z();
  };
  EXPECT_NEAR(closest_z(Kor3dPoint(0.0, 0.0, -5)), 0.0, 1e-12);
  // Vertices moved in place: answered after objects_changed().
  auto* mesh = static_cast<KorScMesh*>(object->get_working_entity());
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next())
    it.current_item()->set_geometry(it.current_item()->point() + Kor3dVector(0, 0, -1));
  scene.ops.objects_changed();
  EXPECT_NEAR(closest_z(Kor3dPoint(0.0, 0.0, -5)), -1.0, 1e-12);
  // Another entity: a new tree without being told.
  KorCgEntity* other = fastops_mesh(-2.0);
  object->set_geometry(other);
  EXPECT_NEAR(closest_z(Kor3dPoint(0.0, 0.0, -5)), -2.0, 1e-12);
}

TEST(KorDMFastOps, MeshTreesFollowOneMovedVertexAReRegistrationAndNewFaces) {
  FastOpsScene scene;
  KorDMGeometry* object = scene.add(fastops_mesh(0.0));
  auto* mesh = static_cast<KorScMesh*>(object->get_working_entity());
  // Height at which the vertical line through (x, y) meets the mesh. The line starts at z = 10 and
  // looks both ways, so the result is 10 plus the z part of the offset.
  auto hit_z = [&](double x, double y) {
    KorResult result;
    KorDMGeometry* found = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.intersect_with_a_line(Kor3dPoint(x, y, 10), Kor3dVector(0, 0, -1), result, found, par, offset, 0, nullptr,
                                    nullptr, false);
    delete par;
    EXPECT_EQ(result.code(), 0);
    return 10.0 + offset.z();
  };
  EXPECT_NEAR(hit_z(1.0, 1.0), 0.0, 1e-12);
  // One vertex lifted in place; the search learns it through a
  // re-registration (as a region change does), not objects_changed().
  KorScVertex* lifted = mesh->vertex_by_number(5);
  // Vertex 5 is 4 * 1 + 1, that is i = 1, j = 1, where i + j is even and the mesh is at height 0.
  ASSERT_EQ(lifted->point(), Kor3dPoint(1, 1, 0));
  lifted->set_geometry(Kor3dPoint(1, 1, 2));
  // The removal must come first, because adding an object that is still registered is refused.
  ASSERT_TRUE(scene.ops.remove_object(object));
  ASSERT_TRUE(scene.ops.add_object(object, 3));
  EXPECT_NEAR(hit_z(1.0, 1.0), 2.0, 1e-12);
  // Cell (0, 0) is fanned from (0, 0, 0) over the diagonal to the lifted vertex.
  EXPECT_NEAR(hit_z(0.5, 0.5), 1.0, 1e-12);
  // Cell (2, 2) did not move: its diagonal runs from (2, 2, 0) to (3, 3, 0).
  EXPECT_NEAR(hit_z(2.5, 2.5), 0.0, 1e-12);
  // Cell (1, 1) replaced in place by a fan around a raised centre.
  KorScFace* cell = nullptr;
  // Cells start at their lowest corner, so the cell whose first vertex is (1, 1) is cell (1, 1),
  // although four cells share that vertex.
  for (KorScMeshFaceIterator it(mesh); !it.done(); it.next())
    if (it.current_item()->vertex(0) == lifted) cell = it.current_item();
  ASSERT_NE(cell, nullptr);
  // A copy, not a reference: the corners are needed after the cell has been removed from the mesh.
  const KorArray<KorScVertex*> corners = cell->vertices();
  ASSERT_TRUE(mesh->remove_face(cell));
  KorScVertex* centre = mesh->create_vertex(Kor3dPoint(1.5, 1.5, 5.0));
  // Four triangles, one per side of the old cell; the remainder closes the ring from corner 3 back
  // to corner 0. Neighbouring cells keep their vertices, so the height at (1, 1) must still be 2
  // below.
  for (std::size_t k = 0; k < 4; ++k)
    ASSERT_NE(mesh->create_face(KorArray<KorScVertex*>{corners[k], corners[(k + 1) % 4], centre}), nullptr);
  scene.ops.objects_changed();
  EXPECT_NEAR(hit_z(1.5, 1.5), 5.0, 1e-12);
  EXPECT_NEAR(hit_z(1.0, 1.0), 2.0, 1e-12);
}

namespace {

// A zigzag of face-less edges through (i, sin i, 0.3 i), i = 0..6, plus a
// lone vertex far off that belongs to no edge.
KorScMesh* fastops_line_mesh(std::vector<Kor3dPoint>& corners) {
  auto* mesh = new KorScMesh1();
  KorScVertex* previous = nullptr;
  for (int i = 0; i <= 6; ++i) {
    // The corners are also appended to the caller's vector, which should be empty at the start, so
    // that the expected distances come from the same points without asking the mesh.
    corners.push_back(Kor3dPoint(i, std::sin(1.0 * i), 0.3 * i));
    KorScVertex* v = mesh->create_vertex(corners.back());
    if (previous) mesh->create_edge(previous, v);
    previous = v;
  }
  // The query points used with this mesh have y of at most 4, so this vertex is at least 36 away
  // and cannot be the right answer. It does stretch the mesh's box far beyond the zigzag.
  mesh->create_vertex(Kor3dPoint(3, 40, 0));
  return mesh;
}

}  // namespace

TEST(KorDMFastOps, LineMeshesAnswerOnTheirEdgesLikeAPolyline) {
  std::vector<Kor3dPoint> corners;
  FastOpsScene scene;
  KorDMGeometry* lines = scene.add(fastops_line_mesh(corners));
  // Independent measure: the nearest point of the zigzag's segments.
  auto brute = [&corners](const Kor3dPoint& p) {
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < corners.size(); ++i) {
      const Kor3dVector e = corners[i + 1] - corners[i];
      // Projects p on the segment and holds the foot between its ends. The division is sound
      // because successive corners differ by 1 in x, so e is not zero.
      const double f = std::clamp(((p - corners[i]) % e) / (e % e), 0.0, 1.0);
      best = std::min(best, (corners[i] + f * e - p).length());
    }
    return best;
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-2.0, 8.0);
  for (int k = 0; k < 40; ++k) {
    const Kor3dPoint p(coordinate(random), coordinate(random) * 0.5, coordinate(random) * 0.3);
    KorResult result;
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.find_closest_point(p, result, object, par, offset, 0, nullptr, nullptr);
    std::unique_ptr<KorDMPar> owned(par);
    ASSERT_EQ(object, lines);
    EXPECT_NEAR(offset.length(), brute(p), 1e-9);
  }
  // A line across the zigzag between corners 2 and 3 meets it there, and the
  // parameter names the nearer corner; a line beside it misses.
  const Kor3dPoint on = corners[2] + 0.25 * (corners[3] - corners[2]);
  KorResult result;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  scene.ops.intersect_with_a_line(on + Kor3dVector(0, 0, 5), Kor3dVector(0, 0, -1), result, object, par, offset, 0,
                                  nullptr, nullptr, true);
  EXPECT_EQ(object, lines);
  EXPECT_TRUE(result.normal());
  EXPECT_NEAR((on + Kor3dVector(0, 0, 5) + offset - on).length(), 0.0, 1e-9);
  ASSERT_TRUE(dynamic_cast<KorDMPolygonPar*>(par));
  // The crossing is a quarter of the way from corner 2 to corner 3, so corner 2 is the nearer one.
  EXPECT_EQ(static_cast<KorDMPolygonPar*>(par)->get_index(), 2);
  delete par;
  // Moved by 2 in y, the line passes at y of about 2.7, while the zigzag stays at or below y = 1.
  // This is a clear miss, not a near one.
  scene.ops.intersect_with_a_line(on + Kor3dVector(0.3, 2, 5), Kor3dVector(0, 0, -1), result, object, par, offset, 0,
                                  nullptr, nullptr, true);
  EXPECT_TRUE(result.failed());
  EXPECT_EQ(par, nullptr);
}

TEST(KorDMFastOps, OnRequestALineThatMissesIsAnsweredByTheNearestPointOfTheObjects) {
  FastOpsScene scene;
  KorDMGeometry* surface = scene.add(fastops_surface(0.5, 0, -2));
  KorDMGeometry* mesh = scene.add(fastops_mesh(5.0));
  std::vector<std::vector<Kor3dPoint>> samples;
  for (const auto& o : scene.objects) samples.push_back(fastops_samples(o->get_working_entity()));
  struct Row {
    const char* name;
    Kor3dPoint origin;
    Kor3dVector direction;
    bool forward;
  };
  // At x = 4.5 a downward line passes 1 beside the sheet, which ends at x = 3.5, and 1.5 beside
  // the mesh, so the sheet wins. The line along y at height 5.3 is level with the mesh and wins
  // there. Upwards from z = 10 the half-line is nearest at its origin, and the mesh is the closer
  // object. The direction of length 2 checks that no unit vector is assumed.
  const Row rows[] = {
      {"DownBesideBoth", Kor3dPoint(4.5, 1.2, 10), Kor3dVector(0, 0, -1), true},
      {"AlongYBesideTheMesh", Kor3dPoint(5, -5, 5.3), Kor3dVector(0, 2, 0), false},
      {"UpAwayFromBoth", Kor3dPoint(4.5, 1.2, 10), Kor3dVector(0, 0, 1), true},
  };
  for (const Row& row : rows) {
    // Off by default: nothing.
    KorResult result;
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    scene.ops.intersect_with_a_line(row.origin, row.direction, result, object, par, offset, 0, nullptr, nullptr,
                                    row.forward);
    EXPECT_TRUE(result.failed()) << row.name;
    EXPECT_EQ(par, nullptr) << row.name;
    // On request: the nearest point, with code 1.
    scene.ops.set_line_miss_answers(true);
    scene.ops.intersect_with_a_line(row.origin, row.direction, result, object, par, offset, 0, nullptr, nullptr,
                                    row.forward);
    // Switched off again so that the next row can test the default; the check after the loop
    // relies on this too.
    scene.ops.set_line_miss_answers(false);
    std::unique_ptr<KorDMPar> owned(par);
    EXPECT_EQ(result.code(), KorResult::Warning) << row.name;
    ASSERT_NE(object, nullptr) << row.name;
    ASSERT_NE(par, nullptr) << row.name;
    // Against the dense samples: distances of the objects to the (half-)line.
    auto to_line = [&](const Kor3dPoint& q) {
      // Dividing by the squared length makes s right for directions of other lengths. For a
      // half-line a negative s is lifted to 0, so points behind the origin are measured from the
      // origin itself.
      double s = ((q - row.origin) % row.direction) / (row.direction % row.direction);
      if (row.forward) s = std::max(0.0, s);
      return (q - (row.origin + s * row.direction)).length();
    };
    double brute = std::numeric_limits<double>::infinity();
    int which = -1;
    for (std::size_t o = 0; o < samples.size(); ++o)
      for (const Kor3dPoint& q : samples[o])
        if (to_line(q) < brute) {
          brute = to_line(q);
          which = static_cast<int>(o);
        }
    // For an answered miss the offset leads to the point on the object, not to a point on the
    // line, so it lies off the line by the distance measured here.
    const Kor3dPoint foot = row.origin + offset;
    EXPECT_LE(to_line(foot), brute + 1e-6) << row.name;
    EXPECT_GE(to_line(foot), brute - 0.02) << row.name;
    EXPECT_EQ(object, scene.objects[static_cast<std::size_t>(which)].get()) << row.name;
    if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(par)) {
      EXPECT_EQ(object, surface) << row.name;
      EXPECT_NEAR(
          (static_cast<const KorCgSurface*>(object->get_working_entity())->position(sp->get_uv()) - foot).length(), 0.0,
          1e-8)
          << row.name;
    } else {
      EXPECT_EQ(object, mesh) << row.name;
    }
  }
  EXPECT_FALSE(scene.ops.get_line_miss_answers());
  // A line that hits keeps its true hit (code 0).
  scene.ops.set_line_miss_answers(true);
  KorResult result;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  // The line passes through the mesh and then the sheet. With miss answers switched on, the first
  // true hit must still be returned as normal.
  scene.ops.intersect_with_a_line(Kor3dPoint(1.5, 1.5, 10), Kor3dVector(0, 0, -1), result, object, par, offset, 0,
                                  nullptr, nullptr, true);
  delete par;
  EXPECT_TRUE(result.normal());
  EXPECT_EQ(object, mesh);
}

// ---- discrete line search -------------------------------------------------------------------

namespace {

// A 6 x 5 grid of points on a warped sheet (cells are not planar), as a mesh
// of quadrilateral cells (i, j), (i+1, j), (i+1, j+1), (i, j+1); vertex
// (i, j) is created as number i + 6 j.
struct DiscreteGrid {
  static constexpr int kNu = 6, kNv = 5;
  // Passed on to a scene by the tests and not deleted here. The pointers in `v` refer to vertices
  // of this mesh and are good for as long as it lives.
  KorScMesh1* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  explicit DiscreteGrid(double dz = 0.0) {
    for (int j = 0; j < kNv; ++j)
      for (int i = 0; i < kNu; ++i)
        v.append(mesh->create_vertex(
            Kor3dPoint(1.1 * i + 0.1 * j, 0.9 * j, dz + 0.35 * std::sin(1.3 * i) * std::cos(0.8 * j) + 0.05 * i * j)));
    // Bilinear weights are expected in this corner order, so changing it here would also change
    // the expected vertex lists below.
    for (int j = 0; j + 1 < kNv; ++j)
      for (int i = 0; i + 1 < kNu; ++i)
        mesh->create_face(KorArray<KorScVertex*>{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
  }
  // Vertex (i, j) by its creation number: at(2, 1) is 2 + 6 = 8. The indices are not checked and
  // must stay below 6 and 5.
  KorScVertex* at(int i, int j) const { return v[static_cast<std::size_t>(i + kNu * j)]; }
};

// `vertices` and `weights` run in parallel: weight k belongs to vertex k. The vertices are
// pointers into the searched mesh, so an answer kept across a move of the mesh shows the new
// points.
struct DiscreteAnswer {
  KorResult result;
  KorDMGeometry* object = nullptr;
  KorArray<KorScVertex*> vertices;
  KorArray<double> weights;
};

// One discrete search with the restrictions as optional arguments. The arrays are filled with
// rubbish beforehand, so a search that failed to reset its outputs would show up in the size
// checks.
DiscreteAnswer discrete_search(KorDMFastOps& ops, const Kor3dPoint& origin, const Kor3dVector& direction,
                               bool faces_only = false, const KorArray<int>* types = nullptr,
                               const KorScHashMap<KorDMGeometry*, int>* filter = nullptr, bool forward = false) {
  DiscreteAnswer a;
  a.vertices.append(nullptr);  // stale content the search must clear
  a.weights.append(7.0);
  ops.intersect_with_a_line_discrete(origin, direction, a.result, a.object, a.vertices, a.weights, 0, faces_only, types,
                                     filter, forward);
  return a;
}

// The point that an answer describes, the sum of weight times vertex. It reads the vertices'
// present positions, so it also tells whether the weights suit a moved mesh.
Kor3dPoint discrete_weighted(const DiscreteAnswer& a) {
  Kor3dPoint sum;
  for (std::size_t i = 0; i < a.vertices.size(); ++i) sum = sum + a.weights[i] * a.vertices[i]->point();
  return sum;
}

// Distance to the line in both directions; d may have another length than 1 but must not be zero.
double discrete_to_line(const Kor3dPoint& p, const Kor3dPoint& o, const Kor3dVector& d) {
  const double s = ((p - o) % d) / (d % d);
  return (p - (o + s * d)).length();
}

}  // namespace

TEST(KorDMFastOpsDiscrete, LineThroughAGridCellGivesItsCornersWithBilinearWeights) {
  FastOpsScene scene;
  DiscreteGrid grid;
  KorDMGeometry* object = scene.add(grid.mesh);
  struct Row {
    int i, j;
    double a, b;
    Kor3dVector direction;
  } rows[] = {
      {0, 0, 0.25, 0.6, {0, 0, -1}},      {2, 1, 0.5, 0.5, {0.3, -0.2, -1}},  {4, 3, 0.9, 0.1, {-0.4, 0.5, 1}},
      {3, 2, 0.01, 0.97, {0.1, 0.1, -2}}, {1, 3, 0.7, 0.3, {0.6, 0.2, -0.5}},
  };
  for (const Row& row : rows) {
    const Kor3dPoint p0 = grid.at(row.i, row.j)->point(), p1 = grid.at(row.i + 1, row.j)->point(),
                     p2 = grid.at(row.i + 1, row.j + 1)->point(), p3 = grid.at(row.i, row.j + 1)->point();
    const double a = row.a, b = row.b;
    // Weights of the corners in face order for the cell coordinates (a, b). For a = 0.25 and b =
    // 0.6 they are 0.3, 0.1, 0.15 and 0.45, which add up to 1.
    const double w[4] = {(1 - a) * (1 - b), a * (1 - b), a * b, (1 - a) * b};
    const Kor3dPoint target = w[0] * p0 + w[1] * p1 + w[2] * p2 + w[3] * p3;
    // The line is built backwards from the known point, so the search must recover a and b from
    // the origin and direction alone. The directions are slanted and not normalized on purpose.
    const Kor3dPoint origin = target - 3.0 * row.direction;
    const DiscreteAnswer ans = discrete_search(scene.ops, origin, row.direction);
    ASSERT_TRUE(ans.result.normal()) << row.i << row.j;
    EXPECT_EQ(ans.object, object);
    ASSERT_EQ(ans.vertices.size(), 4u);
    ASSERT_EQ(ans.weights.size(), 4u);
    const KorScVertex* expect[4] = {grid.at(row.i, row.j), grid.at(row.i + 1, row.j), grid.at(row.i + 1, row.j + 1),
                                    grid.at(row.i, row.j + 1)};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(ans.vertices[k], expect[k]) << row.i << row.j << k;
      EXPECT_NEAR(ans.weights[k], w[k], 1e-12) << row.i << row.j << k;
    }
    EXPECT_NEAR((discrete_weighted(ans) - target).length(), 0.0, 1e-12);
  }
}

TEST(KorDMFastOpsDiscrete, TriangleAndPolygonFacesGiveBarycentricWeights) {
  FastOpsScene scene;
  auto* mesh = new KorScMesh1();
  // A triangle and a pentagon (fanned from its first vertex), not coplanar.
  KorScVertex* t0 = mesh->create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* t1 = mesh->create_vertex(Kor3dPoint(2, 0, 0.5));
  KorScVertex* t2 = mesh->create_vertex(Kor3dPoint(0, 2, -0.3));
  mesh->create_face(KorArray<KorScVertex*>{t0, t1, t2});
  KorArray<KorScVertex*> pent;
  // The step of 1.2566 is about a fifth of a full turn. Each vertex is 0.1 higher than the one
  // before, so the pentagon is not flat and its fan triangles lie in different planes.
  for (int k = 0; k < 5; ++k)
    pent.append(mesh->create_vertex(Kor3dPoint(6 + std::cos(1.2566 * k), std::sin(1.2566 * k), 0.1 * k)));
  mesh->create_face(pent);
  scene.add(mesh);
  // Triangle at barycentric (0.2, 0.5, 0.3).
  {
    const Kor3dPoint target = 0.2 * t0->point() + 0.5 * t1->point() + 0.3 * t2->point();
    const Kor3dVector d(0.2, 0.3, -1);
    const DiscreteAnswer ans = discrete_search(scene.ops, target - 2.0 * d, d);
    ASSERT_TRUE(ans.result.normal());
    ASSERT_EQ(ans.vertices.size(), 3u);
    EXPECT_EQ(ans.vertices[0], t0);
    EXPECT_EQ(ans.vertices[1], t1);
    EXPECT_EQ(ans.vertices[2], t2);
    EXPECT_NEAR(ans.weights[0], 0.2, 1e-12);
    EXPECT_NEAR(ans.weights[1], 0.5, 1e-12);
    EXPECT_NEAR(ans.weights[2], 0.3, 1e-12);
  }
  // Pentagon, inside its second fan triangle (vertices 0, 2, 3).
  {
    const Kor3dPoint target = 0.3 * pent[0]->point() + 0.3 * pent[2]->point() + 0.4 * pent[3]->point();
    const Kor3dVector d(0, 0, 1);
    const DiscreteAnswer ans = discrete_search(scene.ops, target - 2.0 * d, d);
    ASSERT_TRUE(ans.result.normal());
    // A polygon's answer lists its five vertices in face order, not just the three of the triangle
    // that was hit. The others get weight 0, hence 0.3, 0, 0.3, 0.4, 0 below.
    ASSERT_EQ(ans.vertices.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(ans.vertices[k], pent[k]);
    const double w[5] = {0.3, 0.0, 0.3, 0.4, 0.0};
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(ans.weights[k], w[k], 1e-12) << k;
  }
}

TEST(KorDMFastOpsDiscrete, FacelessMeshesAnswerTheNearestEdgeOrEndVertex) {
  FastOpsScene scene;
  // A control polygon of a curve as a line mesh: 4 points, 3 edges; box
  // diagonal about 6.3, so the aperture is about 0.063.
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  const Kor3dPoint pts[4] = {{0, 0, 0}, {2, 1, 0}, {4, 0, 1}, {6, 1, 1}};
  for (const Kor3dPoint& p : pts) v.append(mesh->create_vertex(p));
  for (int k = 0; k < 3; ++k) mesh->create_edge(v[k], v[k + 1]);
  KorScVertex* lone = mesh->create_vertex(Kor3dPoint(3, 5, 0));
  KorDMGeometry* object = scene.add(mesh);
  const Kor3dVector down(0, 0, -1);
  // The first row starts at (0.5, 0.25), a quarter along the edge, and steps 0.02 at right angles
  // to it, so the fraction must stay 0.25. The rows beyond the ends project outside their edges,
  // so a single vertex is expected. The last row is about 0.89 from its nearest edge, far outside
  // the aperture.
  struct Row {
    const char* name;
    Kor3dPoint through;  // a point the line passes
    int first;           // expected vertex index (-1: lone vertex, -2: nothing)
    double fraction;     // edge fraction towards the next vertex (< 0: a vertex alone)
  } rows[] = {
      {"edge interior", Kor3dPoint(0.5 - 0.02 / std::sqrt(5.0), 0.25 + 0.04 / std::sqrt(5.0), 0), 0, 0.25},
      {"second edge", Kor3dPoint(3.0, 0.5, 0.5), 1, 0.5},
      {"beyond the start", Kor3dPoint(-0.03, -0.01, 0), 0, -1.0},
      {"beyond the end", Kor3dPoint(6.02, 1.03, 1), 3, -1.0},
      {"lone vertex", Kor3dPoint(3.01, 5.02, 0), -1, -1.0},
      {"outside the aperture", Kor3dPoint(1.0, 1.5, 0), -2, 0.0},
  };
  for (const Row& row : rows) {
    const DiscreteAnswer ans = discrete_search(scene.ops, row.through - 5.0 * down, down);
    if (row.first == -2) {
      EXPECT_TRUE(ans.result.failed()) << row.name;
      EXPECT_EQ(ans.object, nullptr);
      // A failed search must leave both arrays empty, even though discrete_search put stale
      // entries in them.
      EXPECT_TRUE(ans.vertices.is_empty() && ans.weights.is_empty()) << row.name;
      continue;
    }
    ASSERT_TRUE(ans.result.normal()) << row.name;
    EXPECT_EQ(ans.object, object);
    if (row.fraction < 0.0) {
      ASSERT_EQ(ans.vertices.size(), 1u) << row.name;
      EXPECT_EQ(ans.vertices[0], row.first < 0 ? lone : v[row.first]) << row.name;
      EXPECT_EQ(ans.weights[0], 1.0);
      continue;
    }
    ASSERT_EQ(ans.vertices.size(), 2u) << row.name;
    EXPECT_EQ(ans.vertices[0], v[row.first]) << row.name;
    EXPECT_EQ(ans.vertices[1], v[row.first + 1]) << row.name;
    EXPECT_NEAR(ans.weights[0], 1.0 - row.fraction, 1e-12) << row.name;
    EXPECT_NEAR(ans.weights[1], row.fraction, 1e-12) << row.name;
    // The weighted point is the edge's point nearest to the line (measured
    // against a dense sampling of the edge).
    const Kor3dPoint o = row.through - 5.0 * down;
    // Minimum over 10001 evenly spaced points of the edge, found without the projection formula.
    // The two tested fractions fall exactly on samples.
    double best = 1e9;
    for (int k = 0; k <= 10000; ++k) {
      const Kor3dPoint q = v[row.first]->point() + (k / 10000.0) * (v[row.first + 1]->point() - v[row.first]->point());
      best = std::min(best, discrete_to_line(q, o, down));
    }
    EXPECT_NEAR(discrete_to_line(discrete_weighted(ans), o, down), best, 1e-6) << row.name;
  }
  // Faces only: an edge near the line does not count.
  EXPECT_TRUE(discrete_search(scene.ops, Kor3dPoint(3.0, 0.5, 5.5), down, true).result.failed());
}

TEST(KorDMFastOpsDiscrete, RankingFiltersAndBadLines) {
  FastOpsScene scene;
  DiscreteGrid low(0.0), high(4.0);
  // The kinds 7 and 8 tell the two sheets apart in the pick type checks. Their heights do not
  // overlap, as the upper one is the same sheet lifted by 4.
  KorDMGeometry* a = scene.add(low.mesh, 7);
  KorDMGeometry* b = scene.add(high.mesh, 8);
  scene.add(fastops_curve(1.0));  // not a mesh: never answered
  const Kor3dPoint above(2.5, 1.7, 20), below(2.5, 1.7, -20);
  const Kor3dVector down(0, 0, -1);
  // Nearest along the line wins, from either side.
  EXPECT_EQ(discrete_search(scene.ops, above, down).object, b);
  EXPECT_EQ(discrete_search(scene.ops, below, -1.0 * down).object, a);
  // Forward only: the origin between the two sheets looking up sees only the upper one.
  EXPECT_EQ(discrete_search(scene.ops, Kor3dPoint(2.5, 1.7, 2.0), down, false, nullptr, nullptr, true).object, a);
  // Same origin at z = 2, other direction: upwards the lower sheet is behind the origin, so the
  // upper one is answered.
  EXPECT_EQ(discrete_search(scene.ops, Kor3dPoint(2.5, 1.7, 2.0), -1.0 * down, false, nullptr, nullptr, true).object,
            b);
  // From z = 30 upwards both sheets are behind the origin. They would be found if the search
  // looked both ways.
  EXPECT_TRUE(
      discrete_search(scene.ops, Kor3dPoint(2.5, 1.7, 30), -1.0 * down, false, nullptr, nullptr, true).result.failed());
  // Filter: non-empty keeps only its objects; empty keeps all.
  KorScHashMap<KorDMGeometry*, int> filter;
  EXPECT_EQ(discrete_search(scene.ops, above, down, false, nullptr, &filter).object, b);
  // The entry's value is 0 and the object is still admitted, so being in the map is what counts,
  // not the value.
  filter.enter(a, 0);
  EXPECT_EQ(discrete_search(scene.ops, above, down, false, nullptr, &filter).object, a);
  // Pick types by registration kind.
  const KorArray<int> kind7{7}, kind9{9};
  EXPECT_EQ(discrete_search(scene.ops, above, down, false, &kind7).object, a);
  // A kind that no object was registered with leaves nothing to answer; it does not switch the
  // restriction off.
  EXPECT_TRUE(discrete_search(scene.ops, above, down, false, &kind9).result.failed());
  // Bad lines: nothing, outputs cleared.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A zero direction defines no line, and comparisons with a NaN are false, so such input could
  // slip through range tests. These rows demand a plain failure with cleared outputs.
  struct Bad {
    Kor3dPoint origin;
    Kor3dVector direction;
  } bad[] = {{above, Kor3dVector(0, 0, 0)},
             {above, Kor3dVector(0, nan, -1)},
             {Kor3dPoint(nan, 1, 1), down},
             {Kor3dPoint(2.5, inf, 1), down},
             {above, Kor3dVector(0, 0, -inf)}};
  for (const Bad& row : bad) {
    const DiscreteAnswer ans = discrete_search(scene.ops, row.origin, row.direction);
    EXPECT_TRUE(ans.result.failed());
    EXPECT_EQ(ans.object, nullptr);
    EXPECT_TRUE(ans.vertices.is_empty() && ans.weights.is_empty());
  }
}

TEST(KorDMFastOpsDiscrete, VerticesMovedInPlaceAreFoundAfterObjectsChanged) {
  FastOpsScene scene;
  DiscreteGrid grid;
  scene.add(grid.mesh);
  const Kor3dPoint origin(2.3, 1.5, 10);
  const Kor3dVector down(0.05, 0.02, -1);
  const DiscreteAnswer before = discrete_search(scene.ops, origin, down);
  ASSERT_TRUE(before.result.normal());
  // The shift of 0.55 in x is half of the 1.1 cell width, enough to bring another cell under the
  // line. The vertices are moved and not recreated, so the pointers in `before` can still be
  // compared.
  for (KorScVertex* v : grid.v) v->set_geometry(v->point() + Kor3dVector(0.55, 0.0, 0.2));
  scene.ops.objects_changed();
  const DiscreteAnswer after = discrete_search(scene.ops, origin, down);
  ASSERT_TRUE(after.result.normal());
  ASSERT_EQ(after.vertices.size(), 4u);
  EXPECT_NE(after.vertices[0], before.vertices[0]);  // half a cell along: another cell
  EXPECT_LT(discrete_to_line(discrete_weighted(after), origin, down), 1e-12);
}

TEST(KorDMFastOpsDiscrete, ALinePassingBesideAGridGivesItsNearestBorderEdge) {
  FastOpsScene scene;
  DiscreteGrid grid;  // box diagonal about 7: aperture about 0.07
  scene.add(grid.mesh);
  const Kor3dVector down(0, 0, -1);
  // Beside the border edge (2, 0)-(3, 0), which runs along x at y = 0.
  const DiscreteAnswer near = discrete_search(scene.ops, Kor3dPoint(1.1 * 2.25, -0.03, 5), down);
  ASSERT_TRUE(near.result.normal());
  ASSERT_EQ(near.vertices.size(), 2u);
  // The edge may be reported from either end, so the checks find out which way round it came and
  // pair the weights accordingly.
  const bool forward = near.vertices[0] == grid.at(2, 0);
  EXPECT_EQ(near.vertices[forward ? 0 : 1], grid.at(2, 0));
  EXPECT_EQ(near.vertices[forward ? 1 : 0], grid.at(3, 0));
  // x = 1.1 * 2.25 lies a quarter of the way from vertex (2, 0) to (3, 0), which gives the nearer
  // vertex weight 0.75. The line is 0.03 beside the edge, inside the aperture of about 0.07.
  EXPECT_NEAR(near.weights[forward ? 0 : 1], 0.75, 1e-12);
  EXPECT_NEAR(near.weights[forward ? 1 : 0], 0.25, 1e-12);
  // Beside the corner (0, 0): the vertex alone.
  const DiscreteAnswer corner = discrete_search(scene.ops, Kor3dPoint(-0.03, -0.02, 5), down);
  // Here the nearest points of both border edges coincide in their shared corner, so one vertex is
  // expected and not an edge.
  ASSERT_EQ(corner.vertices.size(), 1u);
  EXPECT_EQ(corner.vertices[0], grid.at(0, 0));
  // Beyond the aperture, or faces only: nothing.
  EXPECT_TRUE(discrete_search(scene.ops, Kor3dPoint(1.1 * 2.25, -0.2, 5), down).result.failed());
  // The same line as the first one, so just the faces-only flag turns the answer into a miss.
  EXPECT_TRUE(discrete_search(scene.ops, Kor3dPoint(1.1 * 2.25, -0.03, 5), down, true).result.failed());
}

namespace {

// A wavy 30 x 30 vertex grid of quads at height dz.
KorScMesh* fastops_grid_mesh(double dz) {
  auto* mesh = new KorScMesh1();
  // 900 vertices, numbered 30 j + i, and 841 quads.
  constexpr int n = 30;
  KorArray<KorScVertex*> v;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      v.append(mesh->create_vertex(Kor3dPoint(0.2 * i, 0.2 * j, dz + 0.1 * std::sin(0.7 * i) * std::cos(0.5 * j))));
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i)
      mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + 1], v[n * j + i + n + 1], v[n * j + i + n]});
  return mesh;
}

}  // namespace

// The answers of `ops` against those of a search made anew over the same
// objects (its trees built from the present points): closest points of
// random points and hits of random vertical lines, to 1e-12.
void expect_answers_of_a_fresh_search(KorDMFastOps& ops, const std::vector<KorDMGeometry*>& objects, unsigned seed) {
  KorDMFastOps fresh;
  Kor3dBBox all;
  // Objects should come in the order in which they were registered with `ops`, because a tie goes
  // to the first one registered and the two searches could otherwise name different objects.
  for (KorDMGeometry* o : objects) {
    ASSERT_TRUE(fresh.add_object(o, 3));
    all.add(o->get_working_entity()->bbox());
  }
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Returns the answered point and, through `object`, the answered object. It is reset to null
  // first, so an answer left from an earlier query cannot pass for a new one.
  auto query = [&](KorDMFastOps& search, const Kor3dPoint& p, bool line, KorDMGeometry*& object) {
    KorResult result;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    object = nullptr;
    if (line)
      search.intersect_with_a_line(p, Kor3dVector(0, 0, -1), result, object, par, offset, 0, nullptr, nullptr, false);
    else
      search.find_closest_point(p, result, object, par, offset, 0, nullptr, nullptr);
    delete par;
    return p + offset;
  };
  for (int k = 0; k < 40; ++k) {
    const bool line = k % 2 == 1;
    // Lines start 1 above the common box and have x and y inside it, so they run down through the
    // objects' extent. Closest-point queries share that x and y range but may lie up to 1 below or
    // above the box.
    const Kor3dPoint p(all.min().x() + all.diagonal().x() * unit(random),
                       all.min().y() + all.diagonal().y() * unit(random),
                       line ? all.max().z() + 1.0 : all.min().z() - 1 + (all.diagonal().z() + 2) * unit(random));
    KorDMGeometry* expected_object = nullptr;
    KorDMGeometry* object = nullptr;
    const Kor3dPoint expected = query(fresh, p, line, expected_object);
    const Kor3dPoint answer = query(ops, p, line, object);
    EXPECT_EQ(object, expected_object) << k;
    EXPECT_NEAR((answer - expected).length(), 0.0, 1e-12) << k;
  }
}

TEST(KorDMFastOps, MeshSearchesCatchUpWithVerticesMovedThroughTheMesh) {
  // Two searches over the same two meshes: one asked after every round of
  // moves, one only at the end (it must catch up over many rounds, past
  // what the mesh's log of moves keeps). Nobody calls objects_changed().
  FastOpsScene scene;
  KorDMGeometry* first = scene.add(fastops_grid_mesh(0.0));
  KorDMGeometry* second = scene.add(fastops_grid_mesh(1.5));
  KorDMFastOps lagging;
  ASSERT_TRUE(lagging.add_object(first, 3));
  ASSERT_TRUE(lagging.add_object(second, 3));
  const std::vector<KorDMGeometry*> objects{first, second};
  // Asked once before the moves, so that scene.ops has already worked with the old points and has
  // to notice the change. The lagging search is left unasked until the end.
  expect_answers_of_a_fresh_search(scene.ops, objects, 21u);
  auto* mesh = static_cast<KorScMesh*>(first->get_working_entity());
  std::mt19937 random(5u);
  // This distribution includes its upper end, hence the - 1.
  std::uniform_int_distribution<std::size_t> pick(0, mesh->n_vertices() - 1);
  std::uniform_real_distribution<double> shift(-0.3, 0.3);
  // Rounds of few moves, then one moving most vertices, then a few vertices
  // thrown far outside the mesh's former box.
  for (const int moves : {5, 40, 120, 800}) {
    // Vertices are drawn with repetition, so 800 moves reach somewhat more than half of the 900.
    // Moves are in z alone and add up over the rounds, while the grid seen from above stays as it
    // was.
    for (int k = 0; k < moves; ++k) {
      KorScVertex* v = mesh->vertex_by_number(pick(random));
      ASSERT_TRUE(v->set_geometry(v->point() + Kor3dVector(0.0, 0.0, shift(random))));
    }
    expect_answers_of_a_fresh_search(scene.ops, objects, 30u + static_cast<unsigned>(moves));
  }
  // Numbers 0, 17 and 450 are the grid places (0, 0), (17, 0) and (0, 15), all on the border.
  // Dropping them by 6 stretches their cells into spikes below the rest of the mesh.
  for (std::size_t number : {0u, 17u, 450u}) {
    KorScVertex* v = mesh->vertex_by_number(number);
    ASSERT_TRUE(v->set_geometry(v->point() + Kor3dVector(0.0, 0.0, -6.0)));
  }
  expect_answers_of_a_fresh_search(scene.ops, objects, 41u);
  // First question to this search. It has to take in 5 + 40 + 120 + 800 moves and the three thrown
  // vertices in one go.
  expect_answers_of_a_fresh_search(lagging, objects, 42u);
  // A point just below a thrown vertex finds it, in both searches.
  const Kor3dPoint below = mesh->vertex_by_number(450)->point() + Kor3dVector(0.0, 0.0, -0.01);
  for (KorDMFastOps* ops : {&scene.ops, &lagging}) {
    KorResult result;
    KorDMGeometry* found = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    ops->find_closest_point(below, result, found, par, offset, 0, nullptr, nullptr);
    delete par;
    EXPECT_EQ(found, first);
    // The thrown vertex is the tip of a spike pointing down, so from 0.01 below it no other point
    // of the mesh is nearer. Boxes left at their former size would miss it.
    EXPECT_NEAR(offset.length(), 0.01, 1e-9);
  }
}
