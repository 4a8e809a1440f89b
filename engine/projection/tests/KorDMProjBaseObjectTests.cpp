// Object projection, checked by sampling the results against the references:
// control-point mode, curves along a direction over two patches, masked
// surface fits, polygons, coordinate systems, rigid point pairs, test runs;
// the boundary derivatives of projected curves against finite differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KelCgDist.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Holds a projection base together with the objects a test creates, so a test can leave early
// through an ASSERT and still clean up. The destructor body runs before the members are destroyed,
// so `base` is still alive when each object is taken out of it and then deleted.
struct ProjObjectScene {
  KorDMProjBase base{nullptr};
  std::vector<KorDMObject*> owned;
  ~ProjObjectScene() {
    for (KorDMObject* o : owned) {
      // Runs for every owned object, including those made by object() that were never added as a
      // reference. The removal comes before the delete so that the base is not left holding a
      // deleted object.
      base.remove_proj_object(o, true);
      o->delete_object(false);
    }
  }
  // The scene keeps the new object and releases it in its destructor; a test must not delete the
  // returned pointer itself.
  KorDMObject* object(KorCgEntity* entity) {
    owned.push_back(new KorDMObject(entity, nullptr));
    return owned.back();
  }
  // Unlike object(), this also registers the object with the base as something to project onto. A
  // refused registration fails the test but still returns the object, which stays owned by the
  // scene.
  KorDMObject* reference(KorCgEntity* entity) {
    KorDMObject* o = object(entity);
    EXPECT_TRUE(base.add_proj_object(o, true));
    return o;
  }
  // Only the type, the along-direction flag, the control-point flag and the direction vary between
  // tests. The third argument stays false and the fourth 50.0; IsProjectedHonoursTheDistanceLimit
  // builds its own record to vary that pair.
  void parameters(int type, bool along, bool control_points, const Kor3dDirection& d = Kor3dDirection::z_dir()) {
    base.set_parameter(KorDMParam::Proj(type, along, false, 50.0, 0.0, control_points, false, false, 2, 7, 1, 5, d));
  }
};

// The plane z = 0.2 x + 0.1 y over x in [x0, x0 + 2], y in [0, 2].
KorCgPlane* projobj_slope(double x0) {
  const KorInterval u(0.0, 2.0), v(0.0, 2.0);
  return new KorCgPlane(Kor3dPoint(x0, 0, 0.2 * x0), Kor3dVector(1, 0, 0.2), Kor3dVector(0, 1, 0.1), &u, &v);
}

// This is the gap in z, not the perpendicular distance. Dividing by sqrt(1 + 0.2^2 + 0.1^2) =
// sqrt(1.05) gives the latter: the point (1, 1, 0.5) has a gap of 0.5 - 0.3 = 0.2 and lies about
// 0.195 from the plane. The patch limits are not checked.
double projobj_slope_gap(const Kor3dPoint& p) {
  return p.z() - (0.2 * p.x() + 0.1 * p.y());
}

// The control points run from x = 0.2 to 3.8 with y between about 0.6 and 1.5. A spline stays in
// the hull of its control points, so the curve remains over the two slope patches and crosses
// their seam at x = 2. Heights lie within 1 of `z`.
KorCgSplineCurve* projobj_curve_above(double z) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
    // The cast forces a floating-point division; with integers s would be 0 for every point but
    // the last.
    const double s = static_cast<double>(i) / (basis.n_coeff() - 1);
    pts.append(Kor3dPoint(0.2 + 3.6 * s, 1.0 + 0.5 * std::sin(4.0 * s), z + std::cos(3.0 * s)));
  }
  return new KorCgSplineCurve(basis, pts);
}

// A single cubic segment each way, with four coefficients. The control points are evenly spaced at
// 0, 1/3, 2/3 and 1, so x and y each equal one of the surface parameters, and the patch covers the
// unit square at heights within 0.2 of `z`.
KorCgSplineSurface* projobj_patch(double z) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> pts;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(i / 3.0, j / 3.0, z + 0.2 * std::sin(i + 2.0 * j)));
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

// The height never leaves [-0.6, 0.6], which lets projobj_bicubic place its surface clear above
// the scan.
double projobj_wave(double x, double y) {
  return 0.6 * std::sin(0.4 * x) * std::cos(0.3 * y);
}

// Closest distance of p from the triangle (a, b, c), by regions of the
// triangle's plane (vertex, edge, interior).
double projobj_triangle_distance(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c) {
  // Here % is the dot product. The values d1 to d6 are the projections of p, seen from each
  // corner, onto the two edges that leave a; all region tests below are built from them.
  const Kor3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab % ap, d2 = ac % ap;
  // The corners are tested before the edges and the edges before the interior. Each later test
  // relies on the earlier ones having returned.
  if (d1 <= 0 && d2 <= 0) return p.distance(a);
  const Kor3dVector bp = p - b;
  const double d3 = ab % bp, d4 = ac % bp;
  if (d3 >= 0 && d4 <= d3) return p.distance(b);
  const Kor3dVector cp = p - c;
  const double d5 = ab % cp, d6 = ac % cp;
  if (d6 >= 0 && d5 <= d6) return p.distance(c);
  // These are the unnormalised barycentric weights of p's foot in the plane, for c, b and a in
  // this order. A weight of zero or less means the foot lies on or outside the edge opposite that
  // corner.
  const double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
  // d1 - d3 equals the squared length of ab, so the quotient is the position of the foot along the
  // edge, between 0 and 1. The next line does the same for ac.
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return p.distance(a + ab * (d1 / (d1 - d3)));
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return p.distance(a + ac * (d2 / (d2 - d6)));
  // d4 - d3 is the projection of p - b onto c - b, and d5 - d6 that of p - c onto b - c. Their sum
  // is the squared length of bc, so the quotient again runs from 0 at b to 1 at c.
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return p.distance(b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
  // Only an interior foot gets here. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.25,
  // 0.25, 1) the weights are va = 0.5, vb = 0.25, vc = 0.25, so the foot is (0.25, 0.25, 0) and
  // the distance 1.
  const double denom = 1.0 / (va + vb + vc);
  return p.distance(a + ab * (vb * denom) + ac * (vc * denom));
}

// A scan of the wave over [0, 10]^2: n x n cells, two triangles a cell; the
// triangles' corners are kept for brute-force distances.
struct ProjObjectScan {
  // The struct has no destructor, so the mesh is left to whoever takes the pointer; the test hands
  // it to a scene. The corners are copies of the points, so distance() and chordal_error() do not
  // read the mesh and are unaffected by what happens to it.
  KorScMesh1* mesh = new KorScMesh1();
  std::vector<Kor3dPoint> corners;  // three a triangle
  explicit ProjObjectScan(int n) {
    std::vector<KorScVertex*> v;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        const double x = 10.0 * i / n, y = 10.0 * j / n;
        v.push_back(mesh->create_vertex(Kor3dPoint(x, y, projobj_wave(x, y))));
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // Vertices were created row by row with n + 1 in each, which fixes these numbers. With n =
        // 60, i = 0 and j = 1 the cell has a = 61, b = 62, c = 123, d = 122; both triangles share
        // the diagonal from a to c and turn the same way.
        const int a = (n + 1) * j + i, b = a + 1, c = b + n + 1, d = a + n + 1;
        for (const auto& t : {std::vector<int>{a, b, c}, std::vector<int>{a, c, d}}) {
          mesh->create_face(KorArray<KorScVertex*>{v[t[0]], v[t[1]], v[t[2]]});
          for (int k : t) corners.push_back(v[k]->point());
        }
      }
  }
  // Tries all triangles without any search structure, so that the check does not depend on the
  // search being tested. The cost is 2 * n * n triangles a call, 7200 for n = 60.
  double distance(const Kor3dPoint& p) const {
    double best = HUGE_VAL;
    for (std::size_t t = 0; t < corners.size(); t += 3)
      best = std::min(best, projobj_triangle_distance(p, corners[t], corners[t + 1], corners[t + 2]));
    return best;
  }
  // The largest height gap between the wave and the triangles' planes at
  // each triangle's centroid and edge midpoints.
  double chordal_error() const {
    double worst = 0.0;
    for (std::size_t t = 0; t < corners.size(); t += 3) {
      const Kor3dPoint &a = corners[t], &b = corners[t + 1], &c = corners[t + 2];
      // Barycentric weights, each row summing to 1: the centroid, then the midpoints of ab, bc and
      // ca. The corners are left out because they lie on the wave, where the gap is zero.
      const double w[4][3] = {{1 / 3.0, 1 / 3.0, 1 / 3.0}, {0.5, 0.5, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}};
      for (const auto& k : w) {
        const Kor3dPoint q(k[0] * a.x() + k[1] * b.x() + k[2] * c.x(), k[0] * a.y() + k[1] * b.y() + k[2] * c.y(),
                           k[0] * a.z() + k[1] * b.z() + k[2] * c.z());
        worst = std::max(worst, std::fabs(projobj_wave(q.x(), q.y()) - q.z()));
      }
    }
    return worst;
  }
};

// A bicubic surface of n x n control points over [1, 9]^2, lifted by `lift`
// and tilted away from the wave.
KorCgSplineSurface* projobj_bicubic(int n, double lift) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), n - 2, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < basis.n_coeff(); ++j)
    for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
      // The control points span 1 to 9, so the surface stays at least 1 inside the border of the
      // scan and lines along z through it meet the mesh.
      const double x = 1.0 + 8.0 * i / (basis.n_coeff() - 1.0), y = 1.0 + 8.0 * j / (basis.n_coeff() - 1.0);
      // With a lift of 1.5 the heights run from 1.15 at (1, 9) to 2.35 at (9, 1), above the wave's
      // maximum of 0.6.
      pts.append(Kor3dPoint(x, y, lift + 0.1 * x - 0.05 * y));
    }
  return new KorCgSplineSurface(basis, basis, pts, nullptr, true);
}

}  // namespace

TEST(KorDMProjBaseObject, ControlPointModeKeepsTheCountAndPutsEveryControlPointOnTheReference) {
  ProjObjectScene scene;
  scene.parameters(2, false, true);
  scene.reference(projobj_slope(0.0));
  scene.reference(projobj_slope(2.0));
  KorDMObject* curve = scene.object(projobj_curve_above(3.0));
  KorDMObject* surface = scene.object(projobj_patch(2.0));
  for (KorDMObject* o : {curve, surface}) {
    // A copy is needed because the projection changes the object's working entity; the
    // control-point count is compared with this one afterwards.
    KorCgEntity* before = o->get_working_entity()->clone();
    ASSERT_TRUE(scene.base.project_object(o, KorDMProjDiagOptions(), nullptr));
    const KorCgEntity* after = o->get_working_entity();
    if (const auto* c = dynamic_cast<const KorCgControlPointCurve*>(after)) {
      ASSERT_EQ(c->n_control_points(), static_cast<const KorCgControlPointCurve*>(before)->n_control_points());
      // The division turns the height gap into the perpendicular distance. The formula is shared
      // by both patches, so the check does not tell which of the two a control point landed on.
      for (std::size_t i = 0; i < c->n_control_points(); ++i)
        EXPECT_NEAR(projobj_slope_gap(c->control_point(i)) / std::sqrt(1.05), 0.0, 1e-9) << i;
    } else {
      const auto* s = static_cast<const KorCgControlPointSurface*>(after);
      ASSERT_EQ(s->n_control_points(), 16u);
      for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) EXPECT_NEAR(projobj_slope_gap(s->control_point(i, j)), 0.0, 1e-9);
    }
    delete before;
  }
}

TEST(KorDMProjBaseObject, CurveAlongTheDirectionOverTwoPatchesLiesOnThemUnderItsOwnPoints) {
  ProjObjectScene scene;
  scene.parameters(2, true, false, Kor3dDirection(0, 0, 1));
  scene.reference(projobj_slope(0.0));
  scene.reference(projobj_slope(2.0));
  KorCgSplineCurve* source = projobj_curve_above(3.0);
  // Cloned before the object takes the source, to have the unprojected curve for comparison at
  // equal parameters.
  std::unique_ptr<KorCgSplineCurve> original(source->clone());
  KorDMObject* curve = scene.object(source);
  KorDMProjDiagOptions options;
  ASSERT_TRUE(scene.base.project_object(curve, options, nullptr));
  const auto* result = static_cast<const KorCgCurve*>(curve->get_working_entity());
  for (int i = 0; i <= 200; ++i) {
    const double t = i / 200.0;
    const Kor3dPoint p = result->position(t), o = original->position(t);
    // The height is one linear function of x and y over both patches, so the exact projection is
    // itself a cubic spline on the same knots, without a kink at the seam. That is why a fitted
    // curve can be held to 1e-8.
    EXPECT_NEAR(projobj_slope_gap(p), 0.0, 1e-8) << t;
    EXPECT_NEAR(p.x(), o.x(), 1e-8) << t;  // only heights change
    EXPECT_NEAR(p.y(), o.y(), 1e-8) << t;
  }
}

TEST(KorDMProjBaseObject, SurfaceSamplesThatMissAreLeftOutOfAMaskedFit) {
  ProjObjectScene scene;
  scene.parameters(2, true, false, Kor3dDirection(0, 0, 1));
  // The expected height of 0 holds for the whole surface, also over the hole where the lines find
  // nothing. Samples left at their old height near 1 would pull the fit off the plane.
  scene.reference(KorBrTest_make_square_with_hole(0.2));
  KorDMObject* surface = scene.object(projobj_patch(1.0));
  ASSERT_TRUE(scene.base.project_object(surface, KorDMProjDiagOptions(), nullptr));
  const auto* s = static_cast<const KorCgSurface*>(surface->get_working_entity());
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) EXPECT_NEAR(s->position(KorUVPar(i / 20.0, j / 20.0)).z(), 0.0, 1e-9);
}

TEST(KorDMProjBaseObject, PolygonPointsWithoutHitStayAndTestRunsChangeNothing) {
  ProjObjectScene scene;
  scene.parameters(2, true, false, Kor3dDirection(0, 0, 1));
  scene.reference(KorBrTest_make_square_with_hole(0.25));
  KorDMObject* polygon = scene.object(new KorCgPolygon(
      KorArray<Kor3dPoint>{Kor3dPoint(0.1, 0.1, 2), Kor3dPoint(0.5, 0.5, 2), Kor3dPoint(0.9, 0.8, -1)}));
  // Remembered to show that is_projected installs no new entity. It is not read again after
  // project_object, which may replace it; the result is fetched anew.
  const KorCgEntity* entity = polygon->get_working_entity();
  EXPECT_TRUE(scene.base.is_projected(polygon));
  EXPECT_EQ(polygon->get_working_entity(), entity);  // no copy installed
  EXPECT_EQ(static_cast<const KorCgPolygon*>(entity)->get_point(0), Kor3dPoint(0.1, 0.1, 2));
  ASSERT_TRUE(scene.base.project_object(polygon, KorDMProjDiagOptions(), nullptr));
  const auto* result = static_cast<const KorCgPolygon*>(polygon->get_working_entity());
  EXPECT_NEAR(result->get_point(0).distance(Kor3dPoint(0.1, 0.1, 0)), 0.0, 1e-12);
  EXPECT_EQ(result->get_point(1), Kor3dPoint(0.5, 0.5, 2));  // over the hole
  // This point started at z = -1, below the square, while the first started at z = 2. A hit
  // therefore counts on either side of the point along the direction.
  EXPECT_NEAR(result->get_point(2).distance(Kor3dPoint(0.9, 0.8, 0)), 0.0, 1e-12);
  // A test run on a curve changes nothing either.
  scene.parameters(2, false, false);
  KorDMObject* curve = scene.object(projobj_curve_above(1.0));
  const KorCgEntity* curve_entity = curve->get_working_entity();
  // An equal pointer alone would not reveal a curve altered in place, so the control points are
  // compared with this copy as well.
  std::unique_ptr<KorCgEntity> copy(curve_entity->clone());
  EXPECT_TRUE(scene.base.is_projected(curve));
  ASSERT_EQ(curve->get_working_entity(), curve_entity);
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<const KorCgSplineCurve*>(curve_entity)->control_point(i),
              static_cast<const KorCgSplineCurve*>(copy.get())->control_point(i));
  // Properties 1 and 2 are not projected by project_object.
  KorDMProperty* kept = new KorDMProperty(1);
  curve->set_property(kept);
  // The test run accepted the same curve under the same parameters, so the refusal comes from the
  // property.
  EXPECT_FALSE(scene.base.project_object(curve, KorDMProjDiagOptions(), nullptr));
}

TEST(KorDMProjBaseObject, CoordinateSystemLandsOnTheCurveWithItsZAxisAlongTheTangentOnTheOldSide) {
  ProjObjectScene scene;
  scene.parameters(1, false, false);
  KorDMObject* reference = scene.reference(basics_test_curve());
  const auto* curve = static_cast<const KorCgCurve*>(reference->get_working_entity());
  const Kor3dVector z_old(-1, 0.2, 0.5);
  const Kor3dVector x_old = Kor3d_orthogonal_vector(z_old).normalized();
  // Here * is the cross product; z cross x gives y, which makes the starting frame right-handed.
  const Kor3dVector y_old = (z_old.normalized() * x_old);
  KorDMObject* frame =
      scene.object(new KorDMCoordSys(Kor3dCoordSys(Kor3dPoint(1.2, 0.3, 0.8), x_old, y_old, z_old.normalized())));
  ASSERT_TRUE(scene.base.project_object(frame, KorDMProjDiagOptions(), nullptr));
  const Kor3dCoordSys moved = frame->get_coord_sys(false);
  // The origin on the curve: its nearest sample is as near as the sampling gap.
  double best = 1e300, best_t = 0.0;
  // Brute force over 40001 parameters gives both the distance to the curve and the parameter for
  // the tangent, independently of the projection code.
  for (int i = 0; i <= 40000; ++i) {
    const double t = curve->start_param() + (curve->end_param() - curve->start_param()) * i / 40000.0;
    const double d = curve->position(t).distance(moved.origin());
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  EXPECT_LT(best, 1e-3);
  const Kor3dVector tangent = curve->derivative(best_t, 1).normalized();
  // The absolute value accepts either tangent direction; the next check settles the sign by asking
  // that the new axis stay on the side of the old one.
  EXPECT_NEAR(std::fabs(moved.z_axis().normalized() % tangent), 1.0, 1e-6);
  EXPECT_GT(moved.z_axis() % z_old, 0.0);
  // The frame stays rigid.
  EXPECT_NEAR(moved.x_axis() % moved.z_axis(), 0.0, 1e-12);
  EXPECT_NEAR(moved.z_axis().length(), 1.0, 1e-12);
}

TEST(KorDMProjBaseObject, RigidPointPairsKeepTheirDistancesToTheCentroid) {
  ProjObjectScene scene;
  scene.parameters(2, false, false);
  const KorInterval range(-5.0, 5.0);
  scene.reference(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0.5), Kor3dVector(0, 1, 0), &range, &range));
  KorDMObject* rigid = scene.object(new KorCgPolygon(
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 2), Kor3dPoint(1, 0, 3), Kor3dPoint(1, 1, 1), Kor3dPoint(0, 1.5, 2.5)}));
  // Property 2 marks the polygon as rigid, which sends it to project_rigid_object and makes
  // project_object refuse it at the end of this test.
  KorDMProperty* property = new KorDMProperty(2);
  rigid->set_property(property);
  KorArray<Kor3dPoint> sources, projected;
  KorArray<double> weights;
  // Starts as true so that the check for false shows the call has written it.
  bool along = true;
  ASSERT_TRUE(scene.base.project_rigid_object(rigid, sources, projected, weights, along));
  EXPECT_FALSE(along);
  ASSERT_EQ(sources.size(), 4u);
  ASSERT_EQ(projected.size(), 4u);
  // The centre: the centroid of the sources' feet on the plane (a plane holds
  // the centroid of its points).
  const Kor3dVector n = Kor3dVector(-0.5, 0, 1).normalized();
  Kor3dVector cs, cp;
  for (std::size_t j = 0; j < 4; ++j) {
    cs = cs + 0.25 * sources[j].vector();
    // Taking off the part along the normal gives the foot on the plane; no offset is needed
    // because the plane passes through the origin. For the polygon's own points the centroid (0.5,
    // 0.625, 2.125) moves by 1.5 * (0.5, 0, -1) to (1.25, 0.625, 0.625), which satisfies z = 0.5
    // x.
    cp = cp + 0.25 * (sources[j].vector() - (sources[j].vector() % n) * n);
    EXPECT_NEAR(projected[j].z() - 0.5 * projected[j].x(), 0.0, 1e-9);  // on the plane
  }
  for (std::size_t j = 0; j < 4; ++j)
    EXPECT_NEAR((projected[j].vector() - cp).length(), (sources[j].vector() - cs).length(), 1e-9) << j;
  EXPECT_EQ(weights[0], 1.0);
  // project_object refuses a rigid object.
  EXPECT_FALSE(scene.base.project_object(rigid, KorDMProjDiagOptions(), nullptr));
}

TEST(KorDMProjBaseObject, BoundaryDerivativesMatchFiniteDifferencesOfTheProjectedCurve) {
  KorDMProjBase base(nullptr);
  const Kor3dDirection up(0, 0, 1), across(-1, 0, 0);
  KorCgSplineCurve* raw = projobj_curve_above(3.0);
  std::unique_ptr<KorCgSplineCurve> source(raw);
  std::unique_ptr<KorCgPlane> plane(projobj_slope(0.0));
  std::unique_ptr<KorBrFace> cylinder(KorBrTest_make_quarter_cylinder_face(5.0, 6.0));
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> pts;
  for (int i = 0; i < 4; ++i) pts.append(Kor3dPoint(8.0, 0.5 + 0.9 * i + 0.2 * std::sin(i), 1.0 + 0.8 * i * i / 3.0));
  KorCgSplineCurve beside(basis, pts);
  KorCgLine line(Kor3dPoint(0, 1, -1), Kor3dVector(1, 0.2, 0.1), KorInterval(-10.0, 10.0));
  // Each row pairs a curve with one kind of reference and the direction in which its lines meet
  // it. The name only labels failures.
  struct Row {
    const char* name;
    const KorCgCurve* curve;
    const KorCgEntity* reference;
    Kor3dDirection direction;
  } rows[] = {{"plane", source.get(), plane.get(), up},
              {"cylinder", &beside, cylinder.get(), across},
              {"line", source.get(), &line, up}};
  for (const Row& row : rows) {
    // The same base serves all rows, so the direction has to be set anew for each of them.
    base.set_parameter(KorDMParam::Proj(2, true, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, row.direction));
    // The projected curve, measured independently: line hits for surfaces,
    // closest points for the line.
    auto projected = [&](double t, KorUVPar* uv) {
      const Kor3dPoint c = row.curve->position(t);
      if (const auto* r = dynamic_cast<const KorCgLine*>(row.reference)) {
        double s = 0.0, d = 0.0;
        EXPECT_TRUE(KelCgCrvDistPt(r, c, 1e-12, s, d).ok());
        // A line has one parameter; it travels in the first coordinate of the pair that
        // derivative() receives.
        if (uv) *uv = KorUVPar(s, 0.0);
        return r->position(s);
      }
      // The cast tells the cylinder, which is a face wrapping a surface, from the plane, which is
      // a surface itself. A null result leads to the direct static_cast.
      const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(row.reference));
      const KorCgSurface* s = face ? face->geometry() : static_cast<const KorCgSurface*>(row.reference);
      KorArray<KelCgLineSrfHit> hits;
      EXPECT_TRUE(KelCgSrfIntersectLine(s, Kor3dLine(c, row.direction.vector()), 1e-13, hits).ok());
      EXPECT_FALSE(hits.empty()) << row.name;
      // EXPECT does not leave the lambda, so without this return an empty result would be indexed
      // just below.
      if (hits.empty()) return c;
      if (uv) *uv = hits[0].uv;
      return hits[0].point;
    };
    // The step balances two errors. An error of 1e-13 in a hit grows to about 1e-13 / h^2 = 1e-5
    // in the second difference but only about 1e-9 in the first, hence the looser tolerance of
    // 1e-3 for d2 against 1e-6 for d1.
    const double t = 0.4, h = 1e-4;
    KorUVPar uv;
    const Kor3dPoint p0 = projected(t, &uv);
    const Kor3dPoint pm = projected(t - h, nullptr), pp = projected(t + h, nullptr);
    const Kor3dVector fd1 = (pp - pm) * (0.5 / h);
    const Kor3dVector fd2 = ((pp - p0) - (p0 - pm)) * (1.0 / (h * h));
    // The level goes in as the request and comes back as what was delivered; an unchanged 3 means
    // nothing was cut back.
    int level = 3;
    Kor3dPoint position;
    Kor3dVector d1, d2;
    KorDMProjBaseTestAccess::derivative(base, row.curve, t, row.reference, uv, level, position, d1, d2);
    EXPECT_EQ(level, 3) << row.name;
    EXPECT_NEAR(position.distance(p0), 0.0, 1e-9) << row.name;
    EXPECT_NEAR((d1 - fd1).length(), 0.0, 1e-6 * (1.0 + d1.length())) << row.name;
    EXPECT_NEAR((d2 - fd2).length(), 0.0, 1e-3 * (1.0 + d2.length())) << row.name;
  }
  // A reference of another kind sets the level to 0.
  int level = 2;
  Kor3dPoint position;
  Kor3dVector d1, d2;
  KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(), Kor3dPoint(1, 0, 0)});
  KorDMCoordSys frame;
  // The level enters as 2, so the 0 checked next must have been written by the call.
  KorDMProjBaseTestAccess::derivative(base, source.get(), 0.5, &frame, KorUVPar(), level, position, d1, d2);
  EXPECT_EQ(level, 0);
}

TEST(KorDMProjBaseObject, MeshesMoveTheirVerticesAndTypeThreeUsesTheMeshBox) {
  // A mesh object onto the slope: every vertex on the plane.
  ProjObjectScene scene;
  scene.parameters(2, true, false, Kor3dDirection(0, 0, 1));
  scene.reference(projobj_slope(0.0));
  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> v;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) v.append(mesh->create_vertex(Kor3dPoint(0.2 + 0.7 * i, 0.3 + 0.6 * j, 4.0 - i)));
  // Only four of the nine vertices belong to a face. The loop below checks all nine, so vertices
  // without a face must move too.
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[4], v[3]});
  KorDMObject* object = scene.object(mesh);
  ASSERT_TRUE(scene.base.project_object(object, KorDMProjDiagOptions(), nullptr));
  const auto* moved = static_cast<const KorScMesh*>(object->get_working_entity());
  for (KorScMeshVertexIterator it(moved); !it.done(); it.next())
    EXPECT_NEAR(projobj_slope_gap(it.current_item()->point()), 0.0, 1e-12);
  // Type 3: a polygon onto the mesh box of a point cloud of the same plane.
  ProjObjectScene cloud;
  cloud.parameters(3, false, false);
  auto* points = new KorScMesh1();
  // A grid of 49 points with no faces, so there are no triangles to hit and the polygon has to be
  // placed from the points alone.
  for (int j = 0; j <= 6; ++j)
    for (int i = 0; i <= 6; ++i) {
      const double x = 2.0 * i / 6, y = 2.0 * j / 6;
      points->create_vertex(Kor3dPoint(x, y, 0.2 * x + 0.1 * y));
    }
  cloud.reference(points);
  KorDMObject* polygon = cloud.object(new KorCgPolygon(
      KorArray<Kor3dPoint>{Kor3dPoint(0.5, 0.5, 2), Kor3dPoint(1.2, 0.8, -1), Kor3dPoint(1.5, 1.5, 0)}));
  ASSERT_TRUE(cloud.base.project_object(polygon, KorDMProjDiagOptions(), nullptr));
  const auto* result = static_cast<const KorCgPolygon*>(polygon->get_working_entity());
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(projobj_slope_gap(result->get_point(i)), 0.0, 1e-12) << i;
}

TEST(KorDMProjBaseObject, IsProjectedHonoursTheDistanceLimit) {
  ProjObjectScene scene;
  scene.reference(projobj_slope(0.0));
  scene.reference(projobj_slope(2.0));
  KorDMObject* curve = scene.object(projobj_curve_above(30.0));  // every sample about 30 above
  // The limit is switched on with 5.0, far below the curve's height of roughly 30. The second
  // record changes only the limit, to 50.0, so the differing answers come from it alone.
  scene.base.set_parameter(
      KorDMParam::Proj(2, false, true, 5.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  EXPECT_FALSE(scene.base.is_projected(curve));
  scene.base.set_parameter(
      KorDMParam::Proj(2, false, true, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  EXPECT_TRUE(scene.base.is_projected(curve));
}

TEST(KorDMProjBaseObject, BicubicSurfaceProjectedOntoAScanOfItLiesOnTheScan) {
  // The whole surface (its sample grid, not its control net) along z onto a
  // scan of 2 x 60 x 60 triangles; sampled between the fit's own samples,
  // it lies on the scan within the scan's chordal error plus the deviation
  // the fit reported.
  ProjObjectScene scene;
  scene.parameters(2, true, false, Kor3dDirection(0, 0, 1));
  ProjObjectScan scan(60);
  scene.reference(scan.mesh);
  KorDMObject* surface = scene.object(projobj_bicubic(10, 1.5));
  ASSERT_TRUE(scene.base.project_object(surface, KorDMProjDiagOptions(), nullptr));
  // Read from the base after the projection, since it belongs to the fit that project_object has
  // just made.
  const double deviation = KorDMProjBaseTestAccess::fit_deviation(scene.base);
  const double chordal = scan.chordal_error();
  EXPECT_GT(chordal, 0.0);
  EXPECT_LT(deviation, 1e-2);  // a fit, not a surface left where it was
  const auto* s = static_cast<const KorCgSurface*>(surface->get_working_entity());
  double worst = 0.0;
  for (int i = 0; i < 25; ++i)
    for (int j = 0; j < 25; ++j) {
      // The odd offsets keep the samples away from regular grid positions and from the border: u
      // runs from 0.37 / 25 = 0.0148 to 0.9748. An error that shows only between the fitted
      // samples is caught this way.
      const Kor3dPoint p = s->position(KorUVPar((i + 0.37) / 25.0, (j + 0.61) / 25.0));
      worst = std::max(worst, scan.distance(p));
    }
  EXPECT_LE(worst, chordal + deviation) << "chordal " << chordal << " deviation " << deviation;
}
