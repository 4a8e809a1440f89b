// The patch generator's automatic patch over one planar curve: with the
// plane fitted, given, or given beside the curve, the patch is a rectangle in
// that plane whose edges stand 0.1 % of the half extent beyond the box of the
// curve's discretisation and control points (measured in the patch's own
// edge frame, on the points' feet in the plane).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgBezierSurface.h"
#include "KorCgControlPointCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncGenerate.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

TEST(KorDMFuncGenerateAutoPatch, APlanarCurveGetsTheRectangleJustBeyondItsPoints) {
  // The wave curve put into the plane through (3, -2, 5) spanned by a and b.
  const Kor3dVector a = Kor3dVector(2.0, 1.0, 0.0) / Kor3dVector(2.0, 1.0, 0.0).length();
  const Kor3dVector b = Kor3dVector(-0.4, 0.8, 1.0) / Kor3dVector(-0.4, 0.8, 1.0).length();
  const Kor3dVector n = (a * b) / (a * b).length();
  const Kor3dPoint origin(3.0, -2.0, 5.0);
  const Kor3dTransform into_plane(a, (n * a), n, origin.vector());
  struct Case {
    const char* name;
    bool given;
    double offset;  // of the given plane from the curve's, along n
  };
  for (const Case& c : {Case{"fitted plane", false, 0.0}, Case{"the curve's plane given", true, 0.0},
                        Case{"a parallel plane given", true, 2.5}}) {
    SCOPED_TRACE(c.name);
    KorAssertionRecorder recorder;
    KorDMControl control;
    KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
    KorDMObjectSet objects(&control, 1, 1);
    KorCgSplineCurve* wave = basics_test_curve(1.5);
    ASSERT_TRUE(wave->transform(into_plane).ok());
    KorCgEntity* entity = wave;
    auto* object = new KorDMObject(entity, nullptr);
    objects.add_object(object, true, false);
    objects.attach_to_modifier(&modifier, 1);
    KorDMFuncGenerate generate;
    modifier.attach_static_function(&generate);

    // The curve's points, put into the plane the patch is to lie in.
    const Kor3dPlane plane(origin + n * c.offset, Kor3dDirection(n), a);
    std::vector<Kor3dPoint> feet;
    const KorCgEntity* e = object->get_working_entity();
    const KorDMDiscretization* disc = object->get_discretization(1);
    ASSERT_NE(disc, nullptr);
    for (std::size_t i = 0; i < disc->n_points(); ++i) {
      Kor3dPoint p;
      ASSERT_TRUE(disc->par(i)->evaluate(*e, p));
      feet.push_back(plane.project(p));
    }
    const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(e);
    ASSERT_NE(curve, nullptr);
    for (std::size_t i = 0; i < curve->n_control_points(); ++i) feet.push_back(plane.project(curve->control_point(i)));

    KorCgEntity* patch = nullptr;
    ASSERT_TRUE(generate.generate_auto_patch(c.given ? &plane : nullptr, patch));
    std::unique_ptr<KorCgEntity> owned(patch);
    const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(patch);
    ASSERT_NE(bezier, nullptr);
    const auto at = [&](double u, double v) {
      Kor3dPoint p;
      bezier->evaluate(KorUVPar(u, v), &p);
      return p;
    };
    const Kor3dPoint p00 = at(0, 0), p10 = at(1, 0), p01 = at(0, 1), p11 = at(1, 1);
    // A rectangle in the plane.
    for (const Kor3dPoint& corner : {p00, p10, p01, p11}) EXPECT_LT(plane.distance(corner), 1e-9);
    EXPECT_LT(p11.distance(p10 + (p01 - p00)), 1e-9);
    const Kor3dVector e1 = p10 - p00, e2 = p01 - p00;
    EXPECT_LT(std::fabs(e1 % e2), 1e-9 * e1.length() * e2.length());
    // In the edge frame every foot lies inside, 0.05 % of the points' extent
    // in from each edge, so that each edge is 1.001 times that extent.
    for (const Kor3dVector& edge : {e1, e2}) {
      const Kor3dVector unit = edge / edge.length();
      double lo = 1e300, hi = -1e300;
      for (const Kor3dPoint& f : feet) {
        lo = std::min(lo, (f - p00) % unit);
        hi = std::max(hi, (f - p00) % unit);
      }
      const double extent = hi - lo;
      EXPECT_GT(extent, 1.0);
      EXPECT_NEAR(lo, 0.0005 * extent, 1e-9);
      EXPECT_NEAR(edge.length(), 1.001 * extent, 1e-9);
    }
    EXPECT_TRUE(recorder.empty());
  }
}
