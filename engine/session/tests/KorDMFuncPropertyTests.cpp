// The property function: symmetric curves, polygons and surfaces with
// disturbed mirror pairs come back symmetric; refusals and selection.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncProperty.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorScMesh.h"

namespace {

// Mirror plane x = 0.5 (point (0.5, 0, 0), normal along x).
const Kor3dPoint kPropertyPlanePoint(0.5, 0.0, 0.0);

// The property holds the plane by a point and a normal; property_mirror must describe the same
// plane for the checks to mean anything.
void make_symmetric(KorDMObject* object) {
  KorDMProperty* property = new KorDMPropertySymmetric(kPropertyPlanePoint, Kor3dVector(1.0, 0.0, 0.0));
  object->set_property(property);
}

// Reflection in x = 0.5 sends x to 1 - x and keeps y and z: 0.2 goes to 0.8, and 0.5 stays.
Kor3dPoint property_mirror(const Kor3dPoint& p) {
  return Kor3dPoint(1.0 - p.x(), p.y(), p.z());
}

// Seven points along x, not symmetric: the upper half drives.
KorArray<Kor3dPoint> property_points() {
  KorArray<Kor3dPoint> pts;
  // The square term breaks the symmetry: point 3 lies at x = 0.5 + 0.09 = 0.59 instead of on the
  // plane, and point 6 at 1.36, whose mirror image -0.36 is not point 0.
  for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(i / 6.0 + 0.01 * i * i, 0.3 * std::sin(i), 0.1 * i));
  return pts;
}

// Pairs point i with point n - 1 - i. With an odd count the middle point is paired with itself,
// which holds just when it lies on the plane, since x = 1 - x gives 0.5.
void expect_mirrored(const KorArray<Kor3dPoint>& pts) {
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dPoint m = property_mirror(pts[n - 1 - i]);
    EXPECT_NEAR((pts[i] - m).length(), 0.0, 1e-12) << i;
  }
}

struct PropertySession {
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet set{&control, 1, 1};
  // Runs after the members are built, so the control and the modifier exist by the time the set is
  // attached in role 1.
  PropertySession() { set.attach_to_modifier(&modifier, 1); }
  KorDMObject* add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, nullptr);
    EXPECT_TRUE(set.add_object(object, true, false));
    return object;
  }
};

}  // namespace

TEST(KorDMFuncProperty, DisturbedCurvesPolygonsAndSurfacesComeBackSymmetric) {
  KorAssertionRecorder recorder;
  PropertySession s;
  const KorArray<Kor3dPoint> pts = property_points();
  KorDMObject* curve = s.add(new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 5, 1), pts));
  KorDMObject* polygon = s.add(new KorCgPolygon(pts));
  KorArray<Kor3dPoint> net;
  // Fills the net with i running fastest, four points per row and three rows, to fit the cubic by
  // quadratic bases. The 0.02 * i term puts the last column at x = 1.06, so it no longer mirrors
  // the first.
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) net.append(Kor3dPoint(i / 3.0 + 0.02 * i, 0.5 * j, 0.1 * i * j));
  const KorSbQrtBSpline cubic(3, {0.0, 1.0}, {4, 4});
  const KorSbQrtBSpline quadratic(2, {0.0, 1.0}, {3, 3});
  KorDMObject* surface = s.add(new KorCgSplineSurface(cubic, quadratic, net, nullptr, true));
  KorDMObject* plain = s.add(new KorCgPolygon(pts));  // no property: untouched
  // The plain polygon is left out on purpose and serves as the control case.
  for (KorDMObject* o : {curve, polygon, surface}) make_symmetric(o);

  KorDMFuncProperty function;
  s.modifier.attach_static_function(&function);
  function.set_object_type(1);
  KorDMOutput output;
  ASSERT_TRUE(s.modifier.apply_static_function(Kor3dDirection(), output));
  s.modifier.detach_static_function();
  // Three of the four objects carry the property, so the plain one must not be counted.
  EXPECT_EQ(function.get_selected().size(), 3u);

  KorArray<Kor3dPoint> got;
  static_cast<const KorCgSplineCurve*>(curve->get_working_entity())->get_control_points(got);
  expect_mirrored(got);
  // Without a pick the half the chord points to drives (the chord runs along
  // the normal, so the upper half): control point 5 stayed, the middle one
  // went onto the plane.
  EXPECT_NEAR((got[5] - pts[5]).length(), 0.0, 1e-15);
  // The middle point started at x = 0.59 and has no partner to copy from, so it has to be moved
  // onto the plane itself.
  EXPECT_NEAR(got[3].x(), 0.5, 1e-12);
  expect_mirrored(static_cast<const KorCgPolygon*>(polygon->get_working_entity())->points());
  const auto* srf = static_cast<const KorCgSplineSurface*>(surface->get_working_entity());
  // The mirror pairs lie along the first index, so each row of constant j is checked as a sequence
  // of its own.
  for (std::size_t j = 0; j < 3; ++j) {
    KorArray<Kor3dPoint> row;
    for (std::size_t i = 0; i < 4; ++i) row.append(srf->control_point(i, j));
    expect_mirrored(row);
  }
  // Compared exactly, without tolerance: an object without the property must not be recomputed at
  // all.
  EXPECT_EQ(static_cast<const KorCgPolygon*>(plain->get_working_entity())->points(), pts);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMFuncProperty, ApplyPropertyRefusesMeshesAndIgnoresOtherProperties) {
  KorAssertionRecorder recorder;
  // A null object counts as nothing to do, not as a failure.
  EXPECT_TRUE(KorDMFuncProperty::apply_property(nullptr, false));
  KorCgEntity* polygon_entity = new KorCgPolygon(property_points());
  auto* polygon = new KorDMObject(polygon_entity, nullptr);
  // A property that is not symmetric: the call succeeds and the points stay as they were.
  KorDMProperty* fixed = new KorDMProperty(1);
  polygon->set_property(fixed);
  EXPECT_TRUE(KorDMFuncProperty::apply_property(polygon, false));
  EXPECT_EQ(static_cast<const KorCgPolygon*>(polygon->get_working_entity())->points(), property_points());

  auto* mesh = new KorScMesh1();
  KorArray<KorScVertex*> vertices{mesh->create_vertex(Kor3dPoint(0, 0, 0)), mesh->create_vertex(Kor3dPoint(1, 0, 0)),
                                  mesh->create_vertex(Kor3dPoint(0, 1, 0))};
  // One triangle is enough here, because the refusal depends on the kind of entity.
  mesh->create_face(vertices);
  KorCgEntity* mesh_entity = mesh;
  auto* mesh_object = new KorDMObject(mesh_entity, nullptr);
  make_symmetric(mesh_object);
  EXPECT_FALSE(KorDMFuncProperty::apply_property(mesh_object, false));
  EXPECT_TRUE(recorder.contains("kordmfuncproperty", 210));
  // An object whose entity went is refused, not read.
  recorder.clear();
  KorCgEntity* curve_entity = new KorCgPolygon(property_points());
  auto* released = new KorDMObject(curve_entity, nullptr);
  make_symmetric(released);
  // Takes the polygon out of its object, which keeps its symmetric property but has no entity
  // left. The pointer frees the polygon at the end of the test.
  std::unique_ptr<KorCgEntity> gone(released->release_entity());
  EXPECT_FALSE(KorDMFuncProperty::apply_property(released, false));
  EXPECT_TRUE(recorder.contains("kordmfuncproperty", 210));
  // These objects were not added to a set, so the test has to delete them itself.
  released->delete_object(false);
  polygon->delete_object(false);
  mesh_object->delete_object(false);
}

TEST(KorDMFuncProperty, InitWithoutSymmetricObjectsSelectsNothing) {
  KorAssertionRecorder recorder;
  PropertySession s;
  s.add(new KorCgPolygon(property_points()));
  KorDMFuncProperty function;
  // Starting from true shows that the refused init below still writes both flags.
  bool gm = true, refs = true;
  EXPECT_FALSE(function.init(gm, refs));  // no modifier
  s.modifier.attach_static_function(&function);
  function.set_object_type(1);
  EXPECT_FALSE(function.init(gm, refs));
  EXPECT_FALSE(gm);
  EXPECT_FALSE(refs);
  // With nothing selected the step reports failure instead of an empty success.
  EXPECT_FALSE(function.doit(false));
  EXPECT_TRUE(recorder.contains("kordmfuncproperty", 128));
  s.modifier.detach_static_function();
}
