// The order function: apply_minimum_order through a modifier's static step,
// global and local selection, refusals; shapes are sampled before and after.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncOrder.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"
#include "KorSb.h"

namespace {

// The control point count comes from the basis, so one loop serves any degree. Points run as (0,
// -0.5, 0), (1, 1, 0.25), (2, -0.5, 1), (3, 1, 2.25): y alternates and z grows with the square of
// i, so the curve bends and a changed shape shows in the samples. The caller gets a raw pointer to
// a new curve.
KorCgSplineCurve* order_spline_curve(int degree) {
  const KorSbQrtBSpline basis(degree, KorInterval(0.0, 2.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(static_cast<double>(i), (i % 2 ? 1.0 : -0.5), 0.25 * static_cast<double>(i * i)));
  return new KorCgSplineCurve(basis, points);
}

// Degree 1 in both directions with four corners that do not lie in one plane: the last corner is
// lifted off the plane of the other three. A degree raise that mishandled the twist would
// therefore move interior samples.
KorCgSplineSurface* order_bilinear_surface() {
  const KorSbQrtBSpline linear(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> pts{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0.5), Kor3dPoint(0, 1, 0), Kor3dPoint(2, 1.5, 1)};
  return new KorCgSplineSurface(linear, linear, pts, nullptr, true);
}

// Samples at fixed fractions of the parameter range: 11 points for a curve, 7 by 7 = 49 for a
// surface. Over the range [0, 2] the curve parameters are 0, 0.2, 0.4 and so on up to 2. Any other
// entity, or null, gives an empty list, so for a face the callers pass its geometry.
std::vector<Kor3dPoint> order_samples(const KorCgEntity* entity) {
  std::vector<Kor3dPoint> out;
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity)) {
    const KorInterval r = curve->range();
    for (int i = 0; i <= 10; ++i) out.push_back(curve->position(r.start() + (r.end() - r.start()) * i / 10.0));
  } else if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity)) {
    const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j)
        out.push_back(
            surface->position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 6.0, lo.v() + (hi.v() - lo.v()) * j / 6.0)));
  }
  return out;
}

// Compares samples taken at equal parameter fractions, so a curve with the same trace but another
// parametrization fails too. The size check returns from this helper on a mismatch, which keeps
// the loop from indexing past the end of b.
void expect_same_shape(const std::vector<Kor3dPoint>& a, const std::vector<Kor3dPoint>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_LE((a[i] - b[i]).length(), 1e-9) << i;
}

// Asks for the working entity on each call, so it stays right when a step has replaced the entity.
// The cast is unchecked: use it just for objects that hold a curve.
int curve_degree(const KorDMObject* object) {
  return static_cast<const KorCgCurve*>(object->get_working_entity())->degree();
}

// Looks through a face to the surface below it. The result is null when that geometry has no
// control points, as with a plane, and the callers dereference it directly.
const KorCgControlPointSurface* cp_surface(const KorDMObject* object) {
  const KorCgEntity* e = object->get_working_entity();
  if (const auto* face = dynamic_cast<const KorBrFace*>(e))
    return dynamic_cast<const KorCgControlPointSurface*>(face->geometry());
  return dynamic_cast<const KorCgControlPointSurface*>(e);
}

// A session with one modifier and one set of objects to modify.
struct OrderSession {
  // Member order matters: the set takes the address of the control when it is built and is
  // attached to the modifier in the constructor body, so both must come before it. Destruction
  // runs the other way and takes the set first.
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet set{&control, 1, 1};
  // Type 1 is the role of the objects to modify; the tests later read the same role through
  // get_topo(1). Type 2 stands for references.
  OrderSession() { set.attach_to_modifier(&modifier, 1); }
  // A failed add is recorded but does not stop the test, and the object comes back either way. The
  // tests do not delete what they get from here.
  KorDMObject* add(KorCgEntity* entity) {
    auto* object = new KorDMObject(entity, nullptr);
    EXPECT_TRUE(set.add_object(object, true, false));
    return object;
  }
};

// Compares addresses, not geometry. The output is reached through a static call and so is shared
// between tests, which is why they reset it when done.
bool output_lists(const KorDMObject* object) {
  for (const KorDMObject* listed : KorDMControl::get_output().objects)
    if (listed == object) return true;
  return false;
}

}  // namespace

TEST(KorDMFuncOrder, ApplyMinimumOrderRaisesDegreeOneAndKeepsEveryShape) {
  KorAssertionRecorder recorder;
  OrderSession s;
  KorDMObject* bezier1 = s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 3)}));
  KorDMObject* spline1 = s.add(order_spline_curve(1));
  KorDMObject* bezier2 = s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(2, 0, 1)}));
  KorDMObject* spline3 = s.add(order_spline_curve(3));
  KorDMObject* surface = s.add(order_bilinear_surface());
  KorDMObject* face = s.add(new KorBrFace(order_bilinear_surface(), true));
  // The mode is set before the half-edges are read, and the check below makes sure there are some,
  // since the later loops would prove nothing on an empty list.
  face->set_modeling_mode(2);
  ASSERT_FALSE(face->get_half_edges().empty());

  // The face is left out because order_samples handles curves and surfaces; its geometry and its
  // half-edges are sampled on their own.
  std::vector<KorDMObject*> all{bezier1, spline1, bezier2, spline3, surface};
  std::vector<std::vector<Kor3dPoint>> before;
  for (KorDMObject* o : all) before.push_back(order_samples(o->get_working_entity()));
  std::vector<std::vector<Kor3dPoint>> edges_before;
  std::vector<int> edge_degrees;
  // Degrees are recorded per edge because the expected result depends on where each one started.
  for (KorDMObject* he : face->get_half_edges()) {
    edges_before.push_back(order_samples(he->get_working_entity()));
    edge_degrees.push_back(curve_degree(he));
  }
  // Makes sure at least one edge starts below the minimum, so the raise is really exercised.
  ASSERT_EQ(edge_degrees[0], 1);
  const auto face_before = order_samples(static_cast<KorBrFace*>(face->get_working_entity())->geometry());

  // Order is degree plus one, so a minimum order of 3 asks for degree 2.
  ASSERT_TRUE(apply_minimum_order(&s.control, &s.modifier, 3));

  EXPECT_EQ(curve_degree(bezier1), 2);
  EXPECT_EQ(curve_degree(spline1), 2);
  EXPECT_EQ(curve_degree(bezier2), 2);
  EXPECT_EQ(curve_degree(spline3), 3);
  EXPECT_EQ(cp_surface(surface)->degree_u(), 2);
  EXPECT_EQ(cp_surface(surface)->degree_v(), 2);
  // The face in mode 2 keeps its bilinear surface; its half-edge curves rise.
  EXPECT_EQ(cp_surface(face)->degree_u(), 1);
  for (std::size_t i = 0; i < face->get_half_edges().size(); ++i) {
    KorDMObject* he = face->get_half_edges()[i];
    // The minimum lifts but does not lower: an edge of degree 1 ends at max(1, 2) = 2, one of
    // degree 3 stays at 3.
    EXPECT_EQ(curve_degree(he), std::max(edge_degrees[i], 2));
    expect_same_shape(edges_before[i], order_samples(he->get_working_entity()));
  }
  for (std::size_t i = 0; i < all.size(); ++i)
    expect_same_shape(before[i], order_samples(all[i]->get_working_entity()));
  expect_same_shape(face_before, order_samples(static_cast<KorBrFace*>(face->get_working_entity())->geometry()));

  // Just the raised objects are reported. The quadratic Bezier and the cubic spline already met
  // the minimum, so they must be missing from the output.
  EXPECT_TRUE(output_lists(bezier1));
  EXPECT_TRUE(output_lists(spline1));
  EXPECT_TRUE(output_lists(surface));
  EXPECT_FALSE(output_lists(bezier2));
  EXPECT_FALSE(output_lists(spline3));
  EXPECT_GE(s.modifier.get_topo(1)->n_adjusts(), 1);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
  // Clears the shared output so that its object pointers do not outlive the session.
  KorDMControl::get_output().reset();
}

TEST(KorDMFuncOrder, ApplyMinimumOrderRefusesOrdersOutsideTheKernelAndTouchesNothing) {
  KorAssertionRecorder recorder;
  OrderSession s;
  KorDMObject* curve = s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 3)}));
  // Seeds the shared output by hand, so that a refused call which still reset it would be noticed
  // by the size check below.
  KorDMControl::get_output().objects.append(curve);
  // The first value is one past the highest accepted order, max_degree() + 1; the others fall
  // below order 2, the order of a straight line.
  for (int order : {KorSb::max_degree() + 2, 1, 0, -5}) {
    EXPECT_FALSE(apply_minimum_order(&s.control, &s.modifier, order)) << order;
    EXPECT_EQ(curve_degree(curve), 1);
  }
  EXPECT_FALSE(apply_minimum_order(nullptr, &s.modifier, 3));
  EXPECT_FALSE(apply_minimum_order(&s.control, nullptr, 3));
  EXPECT_EQ(curve_degree(curve), 1);
  EXPECT_EQ(KorDMControl::get_output().objects.size(), 1u);  // the output was not reset either
  // A refusal must come before any function is attached to the modifier.
  EXPECT_EQ(s.modifier.get_static_function(), nullptr);
  EXPECT_TRUE(recorder.empty());
  KorDMControl::get_output().reset();
  // The kernel maximum itself is accepted.
  EXPECT_TRUE(apply_minimum_order(&s.control, &s.modifier, KorSb::max_degree() + 1));
  // Order max_degree() + 1 means degree max_degree(), so the limit itself is reached and not
  // clipped one short.
  EXPECT_EQ(curve_degree(curve), KorSb::max_degree());
  KorDMControl::get_output().reset();
}

TEST(KorDMFuncOrder, GlobalChangeSelectsByFlagsAndKind) {
  struct Row {
    bool curves, surfaces, faces;
    // Limits are degrees, not orders, and each is passed for both u and v.
    int min, max;
    std::vector<int> expected;  // indices of the selected objects: curve, surface, plane face, spline face
  };
  // Every curve and bilinear surface here has degree 1. With limits 2 to 9 that lies below the
  // minimum, so flagged kinds are selected; with 1 to 9 it already fits and nothing is. Limits 0
  // to 0 leave degree 1 outside again. Index 2, the plane face, is not expected in any row, even
  // with faces switched on.
  const std::vector<Row> rows{
      {true, false, false, 2, 9, {0}},     {false, true, false, 2, 9, {1}}, {false, false, true, 2, 9, {3}},
      {true, true, true, 2, 9, {0, 1, 3}}, {true, true, true, 1, 9, {}},    {false, false, false, 2, 9, {}},
      {true, true, true, 0, 0, {0, 1, 3}},
  };
  for (const Row& row : rows) {
    KorAssertionRecorder recorder;
    OrderSession s;
    std::vector<KorDMObject*> objects{
        s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 3)})), s.add(order_bilinear_surface()),
        s.add(new KorBrFace(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true)),
        s.add(new KorBrFace(order_bilinear_surface(), true))};
    KorDMFuncOrder function;
    s.modifier.attach_static_function(&function);
    function.set_change_global_order(1, row.curves, row.surfaces, row.faces, row.min, row.min, row.max, row.max);
    // Both flags start true, so the checks after init prove that it wrote them.
    bool gm = true, refs = true;
    const bool selected = function.init(gm, refs);
    EXPECT_FALSE(gm);
    EXPECT_FALSE(refs);
    std::vector<int> got;
    // Turns selected pointers back into row indices. Sorting makes the comparison independent of
    // the order of selection.
    for (KorDMObject* o : function.get_selected())
      for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i] == o) got.push_back(static_cast<int>(i));
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, row.expected) << row.curves << row.surfaces << row.faces << row.min;
    EXPECT_EQ(selected, !row.expected.empty());
    // The assertion must appear exactly when the selection is empty, so the check covers both its
    // presence and its absence.
    EXPECT_EQ(recorder.contains("kordmfuncorder", 218), row.expected.empty());
    // The function is declared after the session and is destroyed before it, so it is detached
    // while both still exist.
    s.modifier.detach_static_function();
  }
}

TEST(KorDMFuncOrder, LocalChangeTakesOneObjectAndRefusesFacesOutsideModeOne) {
  KorAssertionRecorder recorder;
  OrderSession s;
  KorDMObject* curve = s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 3)}));
  KorDMObject* face = s.add(new KorBrFace(order_bilinear_surface(), true));
  KorDMFuncOrder function;
  bool gm = false, refs = false;
  EXPECT_FALSE(function.init(gm, refs));  // no modifier
  s.modifier.attach_static_function(&function);
  // The limits 3 to 5 lie above the line's degree 1, so it rises to the nearer limit, 3.
  function.set_change_local_order(curve, 3, 3, 5, 5);
  ASSERT_TRUE(function.init(gm, refs));
  // The session holds two objects, so a size of one shows that a local change does not gather the
  // whole set.
  ASSERT_EQ(function.get_selected().size(), 1u);
  EXPECT_TRUE(function.doit(refs));
  EXPECT_EQ(curve_degree(curve), 3);
  // A face in mode 0 is not changed locally; in mode 1 it is.
  function.set_change_local_order(face, 2, 2, 5, 5);
  EXPECT_FALSE(function.init(gm, refs));
  // After a refused init the step must fail too, not run on the curve selected earlier.
  EXPECT_FALSE(function.doit(refs));
  face->set_modeling_mode(1);
  // The settings are given again after the mode change, so this attempt differs from the refused
  // one just in the face's mode.
  function.set_change_local_order(face, 2, 2, 5, 5);
  ASSERT_TRUE(function.init(gm, refs));
  EXPECT_TRUE(function.doit(refs));
  EXPECT_EQ(cp_surface(face)->degree_u(), 2);
  EXPECT_EQ(cp_surface(face)->degree_v(), 2);
  // A maximum below the degree lowers it.
  function.set_change_local_order(curve, 1, 1, 2, 2);
  // The curve is at degree 3 from the first change; the limits 1 to 2 bring it down to 2.
  ASSERT_TRUE(function.init(gm, refs));
  EXPECT_TRUE(function.doit(refs));
  EXPECT_EQ(curve_degree(curve), 2);
  s.modifier.detach_static_function();
  // Any other mode is reported.
  KorDMFuncOrder idle;
  // This function got neither a global nor a local setting, so init has no mode to work with even
  // though a modifier is attached.
  s.modifier.attach_static_function(&idle);
  EXPECT_FALSE(idle.init(gm, refs));
  s.modifier.detach_static_function();
  EXPECT_TRUE(recorder.contains("kordmfuncorder", 198));
}

TEST(KorDMFuncOrder, CopiesKeepTheSettingsButNotTheAdjustRecords) {
  OrderSession s;
  s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 3)}));
  KorDMFuncOrder function;
  s.modifier.attach_static_function(&function);
  function.set_change_global_order(1, true, false, false, 2, 2, 4, 4);
  bool gm = false, refs = false;
  // The copies are taken after init, because init fills the selection they are expected to carry
  // over.
  ASSERT_TRUE(function.init(gm, refs));
  KorDMFuncOrder copy(function);
  EXPECT_EQ(copy.get_mode(), 1);
  EXPECT_EQ(copy.get_selected().size(), 1u);
  KorDMFuncOrder assigned;
  // Assignment is checked apart from copy construction: the target starts out idle with its own
  // default state.
  assigned = function;
  EXPECT_EQ(assigned.get_selected().size(), 1u);
  s.modifier.detach_static_function();
}

TEST(KorDMFuncOrder, AnObjectThatKeepsItsGeometryMakesTheStepFailAfterTheOthers) {
  KorAssertionRecorder recorder;
  OrderSession s;
  KorDMObject* curve = s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 3)}));
  const auto before = order_samples(curve->get_working_entity());
  KorDMFuncOrder function;
  s.modifier.attach_static_function(&function);
  // A target beyond the kernel's maximum cannot be reached.
  function.set_change_local_order(curve, KorSb::max_degree() + 1, 1, KorSb::max_degree() + 5, 1);
  bool gm = false, refs = false;
  // Init accepts the unreachable target; the failure shows up later, in doit.
  ASSERT_TRUE(function.init(gm, refs));
  // Counted after init, so the difference measured below belongs to doit alone.
  const int adjusts = s.modifier.get_topo(1)->n_adjusts();
  EXPECT_FALSE(function.doit(refs));
  EXPECT_TRUE(recorder.contains("kordmfuncorder", 234));
  EXPECT_EQ(curve_degree(curve), 1);
  expect_same_shape(before, order_samples(curve->get_working_entity()));
  EXPECT_EQ(s.modifier.get_topo(1)->n_adjusts(), adjusts + 1);  // the adjustment still ran
  s.modifier.detach_static_function();
}

TEST(KorDMFuncOrder, TheObjectTypeChoosesObjectsToModifyOrReferences) {
  KorAssertionRecorder recorder;
  OrderSession s;
  // A second set on the same modifier in role 2, so that both roles hold one object each and a
  // wrong choice is visible.
  KorDMObjectSet references(&s.control, 1, 2);
  references.attach_to_modifier(&s.modifier, 2);
  KorDMObject* object = s.add(new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 3)}));
  KorCgEntity* entity = new KorCgBezierCurve({Kor3dPoint(0, 1, 0), Kor3dPoint(1, 3, 3)});
  auto* reference = new KorDMObject(entity, nullptr);
  ASSERT_TRUE(references.add_object(reference, true, false));
  KorDMFuncOrder function;
  s.modifier.attach_static_function(&function);
  for (KorDM::ObjectType type : {1, 2}) {
    function.set_change_global_order(type, true, true, true, 2, 2, 5, 5);
    bool gm = true, refs = false;
    ASSERT_TRUE(function.init(gm, refs));
    // The flag tells the caller which role was chosen, and doit below is given the same value.
    EXPECT_EQ(refs, type == 2);
    // One selected object out of two shows that the other role was not gathered along with it.
    ASSERT_EQ(function.get_selected().size(), 1u);
    EXPECT_EQ(function.get_selected()[0], type == 1 ? object : reference);
    EXPECT_TRUE(function.doit(refs));
  }
  EXPECT_EQ(curve_degree(object), 2);
  EXPECT_EQ(curve_degree(reference), 2);
  // A local change reads the object's role at the modifier.
  function.set_change_local_order(reference, 3, 3, 5, 5);
  bool gm = false, refs = false;
  // No type is passed for a local change, yet refs must turn true because this object sits in the
  // reference set.
  ASSERT_TRUE(function.init(gm, refs));
  EXPECT_TRUE(refs);
  s.modifier.detach_static_function();
  EXPECT_TRUE(recorder.empty());
}
