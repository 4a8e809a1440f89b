// Tests of the quick-surfacing function's core: the parameter record and its
// persistent form, construction, the run steps, the parameter setter, the
// curve intake, chord-length parameters, the point-set split, refinement and
// curve fitting, and what these steps rely on of the kernel's services.
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KelCgFit.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCurvedDiagnosisResult.h"
#include "KorDMControl.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMTestDatabase.h"
#include "KorDMTopo.h"
#include "KorDiDraw.h"
#include "KorHeap.h"
#include "KorSb.h"
#include "KorSbQrtBSpline.h"
#include "KorScScan.h"
#include "ScTesselationFactory.h"

// An empty type used only as a template argument. It gives this test program its own
// specialization of the access struct, so another test source can specialize the same template
// with its own tag without the two definitions clashing at link time.
struct QsCoreTag {};

// Static forwarders to the function's inner steps, so a test can drive one step with hand-made
// points instead of a whole network. Arrays and pointers pass through by reference: what a step
// changes or hands out is seen directly by the test.
template <>
struct KorDMFuncQuickSurfacingTestAccess<QsCoreTag> {
  using F = KorDMFuncQuickSurfacing;
  static void compute_parameters(const F& f, const KorArray<Kor3dPoint>& points, KorArray<double>& pars) {
    f.compute_parameters(points, pars);
  }
  static void split(F& f, KorArray<Kor3dPoint>& points, KorArray<Kor3dPoint>& tail, double fraction) {
    f.split_point_set(points, tail, fraction);
  }
  static void refine(F& f, KorArray<Kor3dPoint>& points, const KorCgCurve* curve) { f.refine_point_set(points, curve); }
  // Returns the live record, not a copy. A surface or face that a test appends here is what the
  // function's next step works on, and what delete_object has to take out again.
  static F::LocalData& data(F& f) { return *f.data_; }
  static void convert(F& f) { f.convert_objects(); }
  // The intake sets this pointer itself when the set's objects are projected. A test that calls
  // refine without running the intake has to set it here, otherwise refinement without a curve has
  // nothing to follow and leaves the points alone.
  static void set_proj_base(F& f, KorDMProjBase* base) { f.proj_base_ = base; }
  // The last two arguments are both input and output. A null basis may be filled in by the fit, a
  // basis passed in is used as it is. The caller ends up with both results: the object goes with
  // delete_object(false), the basis with a plain delete.
  static void fit(F& f, const KorArray<Kor3dPoint>& points, const KorArray<double>& params, bool reverse,
                  KorDMObject*& object, KorSbBSpline*& basis) {
    f.compute_approximating_curve(points, params, reverse, object, basis);
  }
};

namespace {

using QsCoreLines = std::vector<std::pair<std::string, int>>;
using QsCoreAccess = KorDMFuncQuickSurfacingTestAccess<QsCoreTag>;

// A session with one object set of objects to modify whose modifier holds
// the function.
struct QsCoreScene {
  // By the time this body runs every member exists, including the set and the function with their
  // default initializers. Without a cache the scene works with no undo; the undo tests pass a
  // cache, which has to be declared before the scene so that it outlives it.
  explicit QsCoreScene(KorCMCache* cache = nullptr)
      : control(&db, nullptr, &view, cache), modifier(control.get_proj_base(), nullptr, &view, cache) {
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    function.attach_modifier(&modifier);
  }
  // A record with the default values and the one thing set_parameter insists on, the object set. A
  // record whose set is null is refused, so tests start from this one and change single fields.
  KorDMFuncQuickSurfacingParameter record() {
    KorDMFuncQuickSurfacingParameter p;
    p.object_set = &objects;
    return p;
  }
  // The order of these members matters, since they are constructed in the order of declaration:
  // the control takes the database and the view, the modifier asks the control for its projection
  // base, and the set takes the control. Destruction runs the other way round, so the function
  // ends first and the database last.
  KorDMTestDatabase db;
  KorDiDraw view;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  // The arguments are the corner angle and turn angle in degrees, the refinement tolerance, the
  // number of adjusting passes and the tangent switch, as the getters checked in the construction
  // test show.
  KorDMFuncQuickSurfacing function{10.0, 25.0, 0.01, 3, false};
};

}  // namespace

// The persistent form is positional: each value is known only by its place in the array. Moving,
// inserting or dropping a field changes what existing arrays mean, so this test fixes the places
// for writing and for reading separately.
TEST(KorDMFuncQuickSurfacingParameter, DefaultsAndPersistentFormFollowTheFieldOrder) {
  KorDMFuncQuickSurfacingParameter p;
  // All four arrays are filled beforehand with values that belong to no field. Writing therefore
  // has to replace the contents; if it merely appended or left an array alone, the old 7s and 9s
  // would show up in the comparisons.
  KorArray<int> ints1(2, 7);
  KorArray<double> doubles1(1, 7.0);
  KorArray<int> ints;
  KorArray<double> doubles(4, 9.0);
  ASSERT_TRUE(p.get_data(ints1, doubles1, ints, doubles));
  EXPECT_TRUE(ints1.empty());
  EXPECT_TRUE(doubles1.empty());
  // In order: order 4, one segment, level 1, representation 1, the relative switch as 0, and the
  // relative value 1. The reals that follow are the absolute value 0.5, the smoothing factor 0.1
  // and the gap tolerance 0.5.
  EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{4, 1, 1, 1, 0, 1}));
  EXPECT_EQ(std::vector<double>(doubles.begin(), doubles.end()), (std::vector<double>{0.5, 0.1, 0.5}));
  EXPECT_EQ(p.get_current_version(), 1);
  EXPECT_EQ(p.get_current_subversion(), 0);

  // A record read back from another record's arrays equals it field by field.
  KorDMFuncQuickSurfacingParameter q;
  // Two entries go beyond plain values. The 7 stands in the place of the relative switch and reads
  // as true, so it is written back as 1 further down. The fourth real, 99.0, has no field: longer
  // arrays are accepted and the surplus is ignored.
  KorArray<int> written{5, 3, 2, 2, 7, 4};
  KorArray<double> reals{0.25, 0.05, 1.5, 99.0};
  ASSERT_TRUE(q.set_data(KorArray<int>(), KorArray<double>(), written, reals));
  EXPECT_EQ(q.order, 5);
  EXPECT_EQ(q.segments, 3);
  EXPECT_EQ(q.level, 2);
  EXPECT_EQ(q.rep_type, 2);
  EXPECT_TRUE(q.relative);
  EXPECT_EQ(q.relative_value, 4);
  EXPECT_EQ(q.absolute_value, 0.25);
  EXPECT_EQ(q.smoothing_factor, 0.05);
  EXPECT_EQ(q.gap_tolerance, 1.5);
  // The copy is made through the base class and must still have the full type. Comparing the
  // written arrays covers the six integers and three reals; the object set and the auxiliary
  // pointer are not part of that form and are not compared here.
  std::unique_ptr<KorDMFuncParameter> copy(q.clone());
  auto* twin = dynamic_cast<KorDMFuncQuickSurfacingParameter*>(copy.get());
  ASSERT_NE(twin, nullptr);
  KorArray<int> i1, i2;
  KorArray<double> d1, d2;
  q.get_data(i1, d1, i2, d2);
  KorArray<int> j1, j2;
  KorArray<double> e1, e2;
  twin->get_data(j1, e1, j2, e2);
  EXPECT_EQ(std::vector<int>(i2.begin(), i2.end()), std::vector<int>(j2.begin(), j2.end()));
  EXPECT_EQ(std::vector<double>(d2.begin(), d2.end()), std::vector<double>(e2.begin(), e2.end()));
  EXPECT_EQ(std::vector<int>(i2.begin(), i2.end()), (std::vector<int>{5, 3, 2, 2, 1, 4}));
}

TEST(KorDMFuncQuickSurfacingParameter, ShortArraysAreRefusedAndLeaveTheRecord) {
  struct Case {
    int n_ints;
    int n_doubles;
  };
  // Six integers and three reals are the least a record needs. The cases are one integer short,
  // one real short, and empty in both; each gives a single report, even the one that falls short
  // twice.
  for (const Case c : {Case{5, 3}, Case{6, 2}, Case{0, 0}}) {
    KorAssertionRecorder recorder;
    KorDMFuncQuickSurfacingParameter p;
    // The first pair of arrays is long enough in every case. It doesn't help, because the record's
    // own values are looked for in the second pair only.
    EXPECT_FALSE(p.set_data(KorArray<int>(6, 9), KorArray<double>(3, 9.0), KorArray<int>(c.n_ints, 9),
                            KorArray<double>(c.n_doubles, 9.0)));
    EXPECT_EQ(recorder.stems_and_lines(), (QsCoreLines{{"kordmfuncquicksurfacing", 4736}}));
    // The arrays hold only 9s, so a field written before the length check would read 9 here. The
    // defaults 4, 1 and 0.5 prove that the check comes before any assignment.
    EXPECT_EQ(p.order, 4);
    EXPECT_EQ(p.segments, 1);
    EXPECT_EQ(p.gap_tolerance, 0.5);
  }
}

// The recorder is created ahead of both functions, so a report made during construction would also
// appear in the final list. That list must hold exactly three entries.
TEST(KorDMFuncQuickSurfacing, ConstructionConvertsTheAnglesAndTheStepsOnlyReport) {
  KorAssertionRecorder recorder;
  KorDMFuncQuickSurfacing plain(10.0, 25.0, 0.01, 3, false);
  KorDMFuncQuickSurfacing tangent(30.0, 60.0, 0.2, 5, true);
  // Angles go in as degrees and are kept in radians: 10 degrees becomes pi / 18, and 30 degrees of
  // the second function becomes pi / 6. The switch for tangents is kept as a number, 1 for off and
  // 2 for on.
  EXPECT_DOUBLE_EQ(plain.corner_angle(), std::numbers::pi / 18.0);
  EXPECT_DOUBLE_EQ(plain.turn_angle(), 25.0 * std::numbers::pi / 180.0);
  EXPECT_EQ(plain.tangent_info(), 1);
  EXPECT_EQ(tangent.tangent_info(), 2);
  EXPECT_DOUBLE_EQ(tangent.corner_angle(), std::numbers::pi / 6.0);
  EXPECT_EQ(tangent.refine_tolerance(), 0.2);
  EXPECT_EQ(tangent.adjust_passes(), 5);
  EXPECT_EQ(plain.display_attributes().size(), 5u);
  EXPECT_EQ(plain.display_items().size(), 5u);
  EXPECT_FALSE(plain.has_parameters());
  EXPECT_TRUE(plain.is_valid());

  // Both flags start as true so that init has to write them; a version that left its output
  // arguments alone would fail the two checks after the call.
  bool gm = true;
  bool refs = true;
  EXPECT_TRUE(plain.init(gm, refs));
  EXPECT_FALSE(gm);
  EXPECT_FALSE(refs);
  EXPECT_TRUE(plain.doit(true));
  EXPECT_TRUE(plain.exit());
  // The three steps do no work of their own here: each returns true, and together they leave three
  // reports in the order of the calls. A caller can't tell from the return value that nothing was
  // done.
  EXPECT_EQ(recorder.stems_and_lines(),
            (QsCoreLines{
                {"kordmfuncquicksurfacing", 907}, {"kordmfuncquicksurfacing", 916}, {"kordmfuncquicksurfacing", 923}}));
}

TEST(KorDMFuncQuickSurfacing, SetParameterStoresClampsAndRefusesAnotherSet) {
  KorAssertionRecorder recorder;
  QsCoreScene scene;
  KorDMFuncQuickSurfacingParameter p = scene.record();
  // Level 7 lies above the range and representation 0 below it. They are brought to 2 and 1, both
  // in the function and in the caller's record, which is passed by reference and may therefore
  // differ after the call.
  p.level = 7;
  p.rep_type = 0;
  p.gap_tolerance = 0.8;
  p.order = 5;
  // The first call stores the values (clamped also in the record) and
  // computes nothing.
  EXPECT_TRUE(scene.function.set_parameter(p));
  EXPECT_TRUE(recorder.empty());
  EXPECT_EQ(p.level, 2);
  EXPECT_EQ(p.rep_type, 1);
  EXPECT_TRUE(scene.function.has_parameters());
  EXPECT_EQ(scene.function.level(), 2);
  EXPECT_EQ(scene.function.order(), 5);
  EXPECT_EQ(scene.function.gap_tolerance(), 0.8);
  EXPECT_EQ(scene.function.object_set(), &scene.objects);
  EXPECT_EQ(scene.function.topo(), scene.modifier.get_topo(1));
  EXPECT_TRUE(scene.function.get_new_surfaces().empty());

  // get_parameter leaves the record's level as it was.
  KorDMFuncQuickSurfacingParameter back;
  // Zero is neither the default level 1 nor the stored level 2, so any write to the field would be
  // noticed. The other fields are filled in from the function.
  back.level = 0;
  scene.function.get_parameter(back);
  EXPECT_EQ(back.level, 0);
  EXPECT_EQ(back.order, 5);
  EXPECT_EQ(back.gap_tolerance, 0.8);
  EXPECT_EQ(back.object_set, &scene.objects);

  // Another set is refused: false, nothing stored.
  KorDMObjectSet other(&scene.control, 1, 1);
  // The refused record differs in its order as well as in its set. The order must remain 5
  // afterwards, which shows that the set is checked before the first value is stored, not part of
  // the way through.
  KorDMFuncQuickSurfacingParameter q = p;
  q.object_set = &other;
  q.order = 3;
  EXPECT_FALSE(scene.function.set_parameter(q));
  EXPECT_EQ(recorder.stems_and_lines(), (QsCoreLines{{"kordmfuncquicksurfacing", 619}}));
  EXPECT_EQ(scene.function.order(), 5);
  EXPECT_EQ(scene.function.object_set(), &scene.objects);

  // Without a set, or without a modifier, refused as well.
  recorder.clear();
  q.object_set = nullptr;
  EXPECT_FALSE(scene.function.set_parameter(q));
  // This function was never attached to a modifier. The record given to it has a valid set and was
  // accepted elsewhere, so the missing modifier is the only reason left for the refusal.
  KorDMFuncQuickSurfacing lone(10.0, 25.0, 0.01, 3, false);
  EXPECT_FALSE(lone.set_parameter(p));
  EXPECT_FALSE(lone.has_parameters());
  EXPECT_EQ(recorder.stems_and_lines(),
            (QsCoreLines{{"kordmfuncquicksurfacing", 619}, {"kordmfuncquicksurfacing", 619}}));

  // Another aux pointer later on is reported; the first one is kept.
  recorder.clear();
  int marker = 0;
  // The first accepted call fixed the auxiliary pointer, here as null. A different one later is
  // reported but doesn't make the call fail, so a caller who looks only at the result won't learn
  // that its pointer was ignored.
  KorDMFuncQuickSurfacingParameter r = p;
  r.aux_pointer = &marker;
  EXPECT_TRUE(scene.function.set_parameter(r));
  EXPECT_EQ(recorder.stems_and_lines(), (QsCoreLines{{"kordmfuncquicksurfacing", 632}}));
  EXPECT_EQ(scene.function.aux_pointer(), nullptr);
}

TEST(KorDMFuncQuickSurfacing, SetParameterChangeTableDecidesWhetherObjectsAreKept) {
  // From a stored record (B-spline, level 1), one field changed at a time:
  // the result says whether the surface objects were kept (false) or
  // replaced (true).
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas in the table capture nothing. Each one
    // changes the record in place.
    void (*change)(KorDMFuncQuickSurfacingParameter&);
    bool result;
  };
  // Smoothing, order, segments and the step between B-spline and Bezier refit the objects in
  // place; mesh, level and gap replace them. Setting unchanged values also gives true, although
  // nothing is recomputed then, so true alone doesn't prove that objects are new. A value that is
  // no number compares unequal to the stored one and counts as a change of its field.
  const Case cases[] = {
      {"nothing", [](KorDMFuncQuickSurfacingParameter&) {}, true},
      {"smoothing", [](KorDMFuncQuickSurfacingParameter& p) { p.smoothing_factor = 0.3; }, false},
      {"order", [](KorDMFuncQuickSurfacingParameter& p) { p.order = 3; }, false},
      {"segments", [](KorDMFuncQuickSurfacingParameter& p) { p.segments = 2; }, false},
      {"to_bezier", [](KorDMFuncQuickSurfacingParameter& p) { p.rep_type = 1; }, false},
      {"to_mesh", [](KorDMFuncQuickSurfacingParameter& p) { p.rep_type = 3; }, true},
      {"level", [](KorDMFuncQuickSurfacingParameter& p) { p.level = 2; }, true},
      {"gap", [](KorDMFuncQuickSurfacingParameter& p) { p.gap_tolerance = 0.7; }, true},
      {"gap_nan",
       [](KorDMFuncQuickSurfacingParameter& p) { p.gap_tolerance = std::numeric_limits<double>::quiet_NaN(); }, true},
      {"smoothing_nan",
       [](KorDMFuncQuickSurfacingParameter& p) { p.smoothing_factor = std::numeric_limits<double>::quiet_NaN(); },
       false},
      {"absolute", [](KorDMFuncQuickSurfacingParameter& p) { p.absolute_value = 0.2; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new scene, so that changes don't add up from one row to the next.
    QsCoreScene scene;
    KorDMFuncQuickSurfacingParameter p = scene.record();
    // Starting from representation 2 makes both a step down to 1 and a step up to 3 a real change.
    // The first call also writes any clamped values back, so the second call differs from the
    // stored state only in the field the case touches.
    p.rep_type = 2;
    ASSERT_TRUE(scene.function.set_parameter(p));
    c.change(p);
    EXPECT_EQ(scene.function.set_parameter(p), c.result);
  }
}

namespace {

// The function's reports of the curve intake, in order (the later steps'
// reports are left out).
QsCoreLines qs_intake_lines(const KorAssertionRecorder& recorder) {
  // A report missing from this set is dropped without notice, so a new or renumbered intake report
  // has to be entered here as well as in the expected lists. Numbers 780, 793 and 826 are expected
  // by no case; if one of them turns up, the comparison fails.
  static const std::set<int> intake{712, 749, 751, 780, 781, 793, 813, 826, 852, 867, 875};
  QsCoreLines lines;
  for (const auto& line : recorder.stems_and_lines())
    if (line.first == "kordmfuncquicksurfacing" && intake.contains(line.second)) lines.push_back(line);
  return lines;
}

// The kernel entities of the selected curves, in selection order.
std::vector<const KorCgCurve*> qs_selected(const KorDMFuncQuickSurfacing& f) {
  std::vector<const KorCgCurve*> curves;
  // An entity that isn't a curve is stored as null instead of being left out, so the number of
  // entries still equals the number of selected objects. The pointers are borrowed and hold only
  // as long as the selection does.
  for (const auto& entry : f.selected_curves())
    curves.push_back(dynamic_cast<const KorCgCurve*>(entry.first->get_working_entity()));
  return curves;
}

// Gives an empty list for a null pointer and for a curve that is no polygon. Callers that want the
// first or last point have to rule out the empty list first, since front() and back() need an
// element.
std::vector<Kor3dPoint> qs_points(const KorCgCurve* curve) {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve);
  return polygon ? std::vector<Kor3dPoint>(polygon->points().begin(), polygon->points().end())
                 : std::vector<Kor3dPoint>();
}

KorCgPolygon* qs_polygon(std::initializer_list<Kor3dPoint> points) {
  KorArray<Kor3dPoint> list;
  for (const Kor3dPoint& p : points) list.append(p);
  return new KorCgPolygon(list);
}

// Largest distance of samples of `part` from `whole` (closest points).
double qs_off_curve(const KorCgCurve& part, const KorCgCurve& whole) {
  double largest = 0.0;
  // Seventeen samples, with k = 0 at the start of the part and k = 16 exactly at its end. The
  // measure is one-sided: it shows that the part lies on the whole, not that it covers it, so
  // callers check the end points separately.
  for (int k = 0; k <= 16; ++k) {
    const double t = part.start_param() + (part.end_param() - part.start_param()) * k / 16.0;
    double u = 0.0;
    double d = 0.0;
    EXPECT_TRUE(KelCgCrvDistPt(&whole, part.position(t), 1e-12, u, d).ok());
    largest = std::max(largest, d);
  }
  return largest;
}

// Equality within a distance, ends of the range included. If a coordinate is no number, the
// distance isn't either and the comparison is false, so such points never pass as the same.
bool qs_same(const Kor3dPoint& a, const Kor3dPoint& b, double tolerance = 1e-12) {
  return a.distance(b) <= tolerance;
}

}  // namespace

// The intake changes what it is given: it may close, merge, split or drop an entity. The cases
// therefore measure the curves that end up in the selection and don't compare them with the
// entities passed in.
TEST(KorDMFuncQuickSurfacingIntake, EntitiesAreTakenInSplitMergedOrRejected) {
  const Kor3dPoint o(0, 0, 0);
  // These shapes are written out twice, here and in the cases. The makers capture nothing and hand
  // over new entities, which the intake may cut, so an untouched reference is needed to measure
  // against.
  const KorCgBezierCurve open_wave{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, -1, 0), Kor3dPoint(3, 0, 0)};
  const KorCgBezierCurve loop{Kor3dPoint(0, 0, 0), Kor3dPoint(3, 3, 0), Kor3dPoint(-3, 3, 0), Kor3dPoint(0, 0, 0)};
  const std::vector<Kor3dPoint> square{o, Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0), o};
  struct Case {
    const char* name;
    // The maker is a plain function that builds new entities on each call, while the check is a
    // std::function because several checks refer to the shapes above. Those references stay valid,
    // as the table lives inside the same test.
    std::vector<KorCgEntity*> (*make)();
    QsCoreLines lines;
    // Checks the selected curves by measuring them.
    std::function<void(const std::vector<const KorCgCurve*>&)> check;
  };
  const Case cases[] = {
      {"open_curve_stays_one",
       [] {
         return std::vector<KorCgEntity*>{
             new KorCgBezierCurve{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, -1, 0), Kor3dPoint(3, 0, 0)}};
       },
       {},
       [&](const std::vector<const KorCgCurve*>& c) {
         ASSERT_EQ(c.size(), 1u);
         // A small distance from the reference isn't enough, since a shortened curve would also
         // pass. The two end checks that follow make sure the whole length was kept.
         EXPECT_LT(qs_off_curve(*c[0], open_wave), 1e-9);
         EXPECT_TRUE(qs_same(c[0]->start_position(), open_wave.start_position()));
         EXPECT_TRUE(qs_same(c[0]->end_position(), open_wave.end_position()));
       }},
      {"closed_curve_into_two_halves",
       [] {
         return std::vector<KorCgEntity*>{
             new KorCgBezierCurve{Kor3dPoint(0, 0, 0), Kor3dPoint(3, 3, 0), Kor3dPoint(-3, 3, 0), Kor3dPoint(0, 0, 0)}};
       },
       {},
       [&](const std::vector<const KorCgCurve*>& c) {
         ASSERT_EQ(c.size(), 2u);
         // The second half is taken first; the halves meet at the middle.
         const Kor3dPoint middle = loop.position(0.5);
         // The middle of the loop is its point at 0.5: with the weights 1, 3, 3, 1 over 8 the x
         // values cancel and y is (9 + 9) / 8 = 2.25, so the halves meet at (0, 2.25, 0), away
         // from the closing point.
         EXPECT_TRUE(qs_same(c[0]->start_position(), middle, 1e-9));
         EXPECT_TRUE(qs_same(c[0]->end_position(), loop.end_position(), 1e-9));
         EXPECT_TRUE(qs_same(c[1]->start_position(), loop.start_position(), 1e-9));
         EXPECT_TRUE(qs_same(c[1]->end_position(), middle, 1e-9));
         EXPECT_LT(qs_off_curve(*c[0], loop), 1e-9);
         EXPECT_LT(qs_off_curve(*c[1], loop), 1e-9);
       }},
      {"closed_polygon_split_at_the_middle_of_its_range",
       [] {
         return std::vector<KorCgEntity*>{qs_polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0),
                                                      Kor3dPoint(0, 1, 0), Kor3dPoint(0, 0, 0)})};
       },
       {},
       [&](const std::vector<const KorCgCurve*>& c) {
         ASSERT_EQ(c.size(), 2u);
         // The square has five vertices and a range from 0 to 4, so the cut at 2 falls on the
         // vertex (1, 1, 0). That vertex belongs to both parts: the first list holds vertices 2 to
         // 4, the second 0 to 2.
         EXPECT_EQ(qs_points(c[0]), std::vector<Kor3dPoint>(square.begin() + 2, square.end()));
         EXPECT_EQ(qs_points(c[1]), std::vector<Kor3dPoint>(square.begin(), square.begin() + 3));
       }},
      {"ends_within_tolerance_close_at_their_midpoint",
       [] {
         return std::vector<KorCgEntity*>{
             qs_polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0.005, 0, 0)})};
       },
       {},
       [&](const std::vector<const KorCgCurve*>& c) {
         ASSERT_EQ(c.size(), 2u);
         // The ends are 0.005 apart and count as one point. Neither end wins: both move to
         // (0.0025, 0, 0), so that after the split the end of one half and the start of the other
         // are the same point.
         const Kor3dPoint middle = (Kor3dPoint(0, 0, 0) + Kor3dPoint(0.005, 0, 0)) * 0.5;
         const std::vector<Kor3dPoint> tail = qs_points(c[0]);
         const std::vector<Kor3dPoint> head = qs_points(c[1]);
         ASSERT_FALSE(tail.empty());
         ASSERT_FALSE(head.empty());
         EXPECT_TRUE(qs_same(tail.back(), middle));
         EXPECT_TRUE(qs_same(head.front(), middle));
         // Split at the middle of the range 0 .. 3: half way along segment 1.
         EXPECT_TRUE(qs_same(head.back(), (Kor3dPoint(1, 0, 0) + Kor3dPoint(1, 1, 0)) * 0.5));
         EXPECT_TRUE(qs_same(tail.front(), head.back()));
       }},
      {"consecutive_points_merged_by_removing_the_later",
       [] {
         return std::vector<KorCgEntity*>{
             qs_polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1.004, 0, 0), Kor3dPoint(2, 0, 0)})};
       },
       {},
       [&](const std::vector<const KorCgCurve*>& c) {
         ASSERT_EQ(c.size(), 1u);
         // The point at 1.004 is only 0.004 from the one before it and goes. The point that stays
         // isn't moved, unlike the two ends of a closing polygon, which meet at their midpoint.
         EXPECT_EQ(qs_points(c[0]), (std::vector<Kor3dPoint>{o, Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0)}));
       }},
      {"diagnosis_result_gives_its_curve",
       [] {
         return std::vector<KorCgEntity*>{new KorCurvedDiagnosisResult(new KorCgBezierCurve{
             Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, -1, 0), Kor3dPoint(3, 0, 0)})};
       },
       {},
       [&](const std::vector<const KorCgCurve*>& c) {
         ASSERT_EQ(c.size(), 1u);
         // The curve must come out of its wrapper as the type it had. Turning it into a polygon
         // would stay close to the shape and could pass a looser distance check, but it would lose
         // the exact curve.
         ASSERT_NE(dynamic_cast<const KorCgBezierCurve*>(c[0]), nullptr);
         EXPECT_LT(qs_off_curve(*c[0], open_wave), 1e-9);
       }},
      {"tiny_curve_dropped",
       [] { return std::vector<KorCgEntity*>{new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0.005, 0, 0))}; },
       {{"kordmfuncquicksurfacing", 749}, {"kordmfuncquicksurfacing", 875}},
       [](const std::vector<const KorCgCurve*>& c) { EXPECT_TRUE(c.empty()); }},
      {"point_that_is_no_number_dropped",
       [] {
         // The good line after the bad polygon shows that one rejected entity doesn't stop the
         // others. Because something is left, the report that the selection is empty, 875, is
         // missing from the expected list.
         return std::vector<KorCgEntity*>{
             qs_polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(std::nan(""), 0, 0), Kor3dPoint(2, 0, 0)}),
             new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0))};
       },
       {{"kordmfuncquicksurfacing", 751}},
       [](const std::vector<const KorCgCurve*>& c) { EXPECT_EQ(c.size(), 1u); }},
      {"polygon_merged_to_one_point_dropped",
       [] {
         // Neighbouring points are 0.009 apart and the two ends 0.018. The chain still shrinks to
         // a single point, which is no curve; it gets its own report, not the one given for a
         // curve that is too short.
         return std::vector<KorCgEntity*>{
             qs_polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(0.009, 0, 0), Kor3dPoint(0.018, 0, 0)})};
       },
       {{"kordmfuncquicksurfacing", 781}, {"kordmfuncquicksurfacing", 875}},
       [](const std::vector<const KorCgCurve*>& c) { EXPECT_TRUE(c.empty()); }},
      {"closed_polygon_without_two_usable_parts",
       [] {
         // The half after the middle vertex runs out and back: its ends meet.
         return std::vector<KorCgEntity*>{qs_polygon({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 0, 0),
                                                      Kor3dPoint(0, 1, 0), Kor3dPoint(0, 0, 0)})};
       },
       {{"kordmfuncquicksurfacing", 813}, {"kordmfuncquicksurfacing", 875}},
       [](const std::vector<const KorCgCurve*>& c) { EXPECT_TRUE(c.empty()); }},
      {"closed_curve_without_two_usable_parts",
       [] {
         // Out along the diagonal and back through the start at the middle
         // of its range: the second half is closed as well.
         return std::vector<KorCgEntity*>{new KorCgBezierCurve{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0),
                                                               Kor3dPoint(-1, -1, 0), Kor3dPoint(0, 0, 0)}};
       },
       {{"kordmfuncquicksurfacing", 852}, {"kordmfuncquicksurfacing", 875}},
       [](const std::vector<const KorCgCurve*>& c) { EXPECT_TRUE(c.empty()); }},
      {"surface_rejected",
       [] {
         // A surface is an entity of the wrong kind for this selection. It is refused with a
         // report of its own, and since nothing else was given, the report for an empty selection
         // follows.
         return std::vector<KorCgEntity*>{new KorCgBezierSurface(
             1, 1,
             KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0)},
             nullptr, true)};
       },
       {{"kordmfuncquicksurfacing", 867}, {"kordmfuncquicksurfacing", 875}},
       [](const std::vector<const KorCgCurve*>& c) { EXPECT_TRUE(c.empty()); }},
      {"null_entries_and_empty_results_skipped",
       [] {
         // A null pointer and a diagnosis result without a curve are passed over without a report
         // for each. Only the closing report, that nothing usable was found, is made.
         return std::vector<KorCgEntity*>{nullptr, new KorCurvedDiagnosisResult(nullptr)};
       },
       {{"kordmfuncquicksurfacing", 875}},
       [](const std::vector<const KorCgCurve*>& c) { EXPECT_TRUE(c.empty()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QsCoreScene scene;
    KorDMFuncQuickSurfacingParameter p = scene.record();
    ASSERT_TRUE(scene.function.set_parameter(p));
    // The recorder starts after the parameters are stored, so their reports can't mix in. The
    // later steps of the same call still report into it, which is why the list is filtered before
    // it is compared.
    KorAssertionRecorder recorder;
    const std::vector<KorCgEntity*> made = c.make();
    KorArray<KorCgEntity*> entities;
    for (KorCgEntity* e : made) entities.append(e);
    scene.function.set_selected_curves(entities);
    EXPECT_EQ(qs_intake_lines(recorder), c.lines);
    c.check(qs_selected(scene.function));
  }
}

// Two inputs that look alike are treated differently. An empty array is reported and changes
// nothing, while an array whose entries are all rejected still replaces the selection, and with it
// the knots are gone.
TEST(KorDMFuncQuickSurfacingIntake, EmptyArrayKeepsTheSelectionAndRejectedOnesEndIt) {
  QsCoreScene scene;
  KorDMFuncQuickSurfacingParameter p = scene.record();
  ASSERT_TRUE(scene.function.set_parameter(p));
  scene.function.set_selected_curves(KorArray<KorCgEntity*>{new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)),
                                                            new KorCgLine(Kor3dPoint(0, 1, 0), Kor3dVector(1, 0, 0))});
  ASSERT_EQ(qs_selected(scene.function).size(), 2u);
  const std::vector<const KorCgCurve*> before = qs_selected(scene.function);
  // Knots by their creation numbers: a rebuilt knot may take an ended one's memory.
  auto knot_serials = [&] {
    std::vector<long> serials;
    for (const KorDMFuncQuickSurfacing::Knot* knot : scene.function.knots()) serials.push_back(knot->serial);
    return serials;
  };
  const std::vector<long> knots_before = knot_serials();
  const std::vector<KorDMObject*> surfaces_before(scene.function.get_new_surfaces().begin(),
                                                  scene.function.get_new_surfaces().end());
  // Without these two checks the comparisons further down would also hold for empty lists and
  // would prove nothing.
  ASSERT_FALSE(knots_before.empty());
  ASSERT_FALSE(surfaces_before.empty());

  KorAssertionRecorder recorder;
  scene.function.set_selected_curves(KorArray<KorCgEntity*>());
  EXPECT_EQ(recorder.stems_and_lines(), (QsCoreLines{{"kordmfuncquicksurfacing", 712}}));
  // Pointers are compared, so the selection must still hold the very same curves and not rebuilt
  // ones of equal shape.
  EXPECT_EQ(qs_selected(scene.function), before);
  // The structure and the surfaces stay as they were.
  EXPECT_EQ(knot_serials(), knots_before);
  EXPECT_EQ(
      std::vector<KorDMObject*>(scene.function.get_new_surfaces().begin(), scene.function.get_new_surfaces().end()),
      surfaces_before);
  for (KorDMObject* surface : surfaces_before) {
    EXPECT_TRUE(scene.objects.is_member(surface));
  }

  recorder.clear();
  scene.function.set_selected_curves(
      KorArray<KorCgEntity*>{new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0.001, 0, 0))});
  EXPECT_EQ(qs_intake_lines(recorder),
            (QsCoreLines{{"kordmfuncquicksurfacing", 749}, {"kordmfuncquicksurfacing", 875}}));
  EXPECT_TRUE(scene.function.selected_curves().empty());
  // The array holds three points beforehand, so get_knots has to empty it itself when there are no
  // knots to report.
  KorArray<Kor3dPoint> knots(3, Kor3dPoint(1, 1, 1));
  scene.function.get_knots(knots);
  EXPECT_TRUE(knots.empty());
}

TEST(KorDMFuncQuickSurfacingIntake, ChordLengthParametersAreNormalised) {
  QsCoreScene scene;
  // Worked values: steps of 1 and 2 give 0, 1/3, 1. Three equal points have no length and give 0
  // throughout. Steps of 5, 0 and 1 give 0, 5/6, 5/6, 1, so a repeated point repeats its
  // parameter. A single point gives 0.
  const std::vector<std::vector<Kor3dPoint>> cases{
      {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(3, 0, 0)},
      {Kor3dPoint(2, 2, 2), Kor3dPoint(2, 2, 2), Kor3dPoint(2, 2, 2)},
      {Kor3dPoint(0, 0, 0), Kor3dPoint(0, 3, 4), Kor3dPoint(0, 3, 4), Kor3dPoint(1, 3, 4)},
      {Kor3dPoint(5, 5, 5)},
  };
  for (const std::vector<Kor3dPoint>& points : cases) {
    KorArray<Kor3dPoint> list;
    for (const Kor3dPoint& point : points) list.append(point);
    KorArray<double> pars;
    QsCoreAccess::compute_parameters(scene.function, list, pars);
    ASSERT_EQ(pars.size(), points.size());
    double total = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i) total += points[i].distance(points[i - 1]);
    double run = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (i > 0) run += points[i].distance(points[i - 1]);
      // The expected value is formed the same way, running length over total length. The test on
      // the total avoids dividing zero by zero when all points coincide.
      EXPECT_DOUBLE_EQ(pars[i], total > 0.0 ? run / total : 0.0);
    }
  }
  KorAssertionRecorder recorder;
  // Two values are left in the output so that an empty input has to clear them. This is also the
  // one case here that must report, so the recorder is created only now.
  KorArray<double> pars(2, 1.0);
  QsCoreAccess::compute_parameters(scene.function, KorArray<Kor3dPoint>(), pars);
  EXPECT_TRUE(pars.empty());
  EXPECT_EQ(recorder.stems_and_lines(), (QsCoreLines{{"kordmfuncquicksurfacing", 4337}}));
}

namespace {

// Projection settings a session may hold: curves along x within 0.5. With
// them nothing below reaches the projection objects.
KorDMParam::Proj qs_core_session_projection() {
  return KorDMParam::Proj(1, true, true, 0.5, 0.75, false, true, true, 3, 8, 2, 6, Kor3dDirection(1, 0, 0));
}

// Every field of a projection record, in constructor order.
std::vector<double> qs_core_projection_fields(const KorDMParam::Proj& r) {
  // Switches become 1 or 0, so the whole record can be compared as one list and with exact
  // equality: settings that come back only nearly the same are a failure. A field added to the
  // record has to be added here too, or its loss won't be noticed.
  return {static_cast<double>(r.projection_type),
          r.along_direction ? 1.0 : 0.0,
          r.limit_distance ? 1.0 : 0.0,
          r.max_distance,
          r.approximation_value,
          r.object_option ? 1.0 : 0.0,
          r.adjust_pick_line ? 1.0 : 0.0,
          r.show_regions ? 1.0 : 0.0,
          static_cast<double>(r.region_value_1),
          static_cast<double>(r.region_value_2),
          static_cast<double>(r.region_value_3),
          static_cast<double>(r.projection_value),
          r.direction.vector().x(),
          r.direction.vector().y(),
          r.direction.vector().z()};
}

// A projection object for the session's projection base; the object ends
// when the projection base lets it go.
struct QsCoreProjectionObject {
  QsCoreProjectionObject(KorDMProjBase* projection, KorCgEntity* entity)
      : base(projection), object(new KorDMObject(entity, nullptr)) {
    EXPECT_TRUE(base->add_proj_object(object, true));
  }
  // The order matters. The projection base still holds the pointer, so it has to let go of the
  // object before the object ends; the other way round it would keep a pointer to something
  // deleted.
  ~QsCoreProjectionObject() {
    base->remove_proj_object(object, true);
    object->delete_object(false);
  }
  // Two copies would each take the same object out and delete it, so copying is ruled out.
  QsCoreProjectionObject(const QsCoreProjectionObject&) = delete;
  QsCoreProjectionObject& operator=(const QsCoreProjectionObject&) = delete;
  // Borrowed, not owned. The projection base must outlive this struct, because the destructor
  // still calls it.
  KorDMProjBase* base;
  KorDMObject* object;
};

}  // namespace

TEST(KorDMFuncQuickSurfacingIntake, StructureFollowsTheProjectionOfItsSetsTypeAndTheSettingsComeBack) {
  // A triangle of lines in z = 0 under a plane projection object at z = 1.
  // Where the set's object type is projected, the face's pieces and inner
  // lines are projected onto the plane (closest points: the session's own
  // settings, along x and limited to 0.5, would reach nothing); afterwards
  // the session's settings are back.
  struct Case {
    const char* name;
    KorDM::ObjectType type;
    bool geometry;
    bool references;
    bool projected;
  };
  // Type 1 follows the geometry switch and type 2 the references switch. Each type appears once
  // with its own switch on and once with only the other one on, so mixing up the two switches
  // fails in two cases.
  const Case cases[] = {
      {"objects_with_geometry_projected", 1, true, false, true},
      {"objects_with_only_references_projected", 1, false, true, false},
      {"references_projected", 2, false, true, true},
      {"references_with_only_geometry_projected", 2, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QsCoreScene s;
    // A second set, attached as type 2 beside the scene's own set of type 1. It is declared after
    // the scene and so ends before it, and it is detached at the end of the loop while the
    // modifier still exists.
    KorDMObjectSet references(&s.control, 1, 2);
    ASSERT_TRUE(references.attach_to_modifier(&s.modifier, 2));
    s.modifier.set_parameter_proj(
        KorDMParam::ProjControl(false, true, c.geometry, c.references, false, KorDMProjDiagOptions()));
    KorDMProjBase* base = s.modifier.get_proj_base();
    ASSERT_NE(base, nullptr);
    {
      // The inner block ends the plane while the modifier and its projection base are still there,
      // as the plane's destructor needs them.
      const QsCoreProjectionObject plane(
          base, new KorCgBezierSurface(1, 1,
                                       KorArray<Kor3dPoint>{Kor3dPoint(-10, -10, 1), Kor3dPoint(10, -10, 1),
                                                            Kor3dPoint(-10, 10, 1), Kor3dPoint(10, 10, 1)},
                                       nullptr, true));
      // The settings are stored after the plane was added and before the curves come in. They are
      // what the intake finds, has to replace for its own projections, and has to put back before
      // it returns.
      base->set_parameter(qs_core_session_projection());
      KorDMFuncQuickSurfacingParameter p = s.record();
      if (c.type == 2) p.object_set = &references;
      ASSERT_TRUE(s.function.set_parameter(p));
      KorAssertionRecorder recorder;
      s.function.set_selected_curves(
          KorArray<KorCgEntity*>{new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(4, 0, 0)),
                                 new KorCgLine(Kor3dPoint(4, 0, 0), Kor3dVector(-2, 3, 0)),
                                 new KorCgLine(Kor3dPoint(2, 3, 0), Kor3dVector(-2, -3, 0))});
      // The function remembers the projection base only when its type is projected. The later
      // steps can therefore take a null pointer as the sign that there is nothing to project onto.
      EXPECT_EQ(s.function.proj_base(), c.projected ? base : nullptr);
      ASSERT_EQ(s.function.faces().size(), 1u);
      const KorDMFuncQuickSurfacing::Face* face = s.function.faces()[0];
      // The lists must hold something, otherwise the loops below would check no point at all and
      // pass.
      ASSERT_FALSE(face->piece_points.empty());
      ASSERT_FALSE(face->inner_points.empty());
      for (const auto* lists : {&face->piece_points, &face->inner_points}) {
        for (const KorArray<Kor3dPoint>& list : *lists) {
          ASSERT_FALSE(list.empty());
          for (const Kor3dPoint& point : list) {
            // The lines lie in z = 0 and the plane in z = 1, so the height of a point alone tells
            // whether it was projected.
            EXPECT_NEAR(point.z(), c.projected ? 1.0 : 0.0, 1e-9);
          }
        }
      }
      // No point failed its projection (the pieces' and the centre's reports).
      EXPECT_FALSE(recorder.contains("kordmfuncquicksurfacing", 4236));
      EXPECT_FALSE(recorder.contains("kordmfuncquicksurfacing", 2716));
      KorDMParam::Proj after;
      base->get_parameter(after);
      // The settings belong to the session and not to the function, so they must be back exactly,
      // whether or not a projection took place.
      EXPECT_EQ(qs_core_projection_fields(after), qs_core_projection_fields(qs_core_session_projection()));
    }
    EXPECT_TRUE(references.detach_from_modifier(&s.modifier));
  }
}

TEST(KorDMFuncQuickSurfacingFit, SplitCutsAtTheFractionOfTheChordLength) {
  QsCoreScene scene;
  struct Case {
    const char* name;
    std::vector<Kor3dPoint> points;
    double fraction;
    bool cut;
  };
  // Of a length of 3, a third puts the cut after 1, at the bend; a half of the two-unit line falls
  // on its middle point. A fraction of 1 would leave nothing for the second part, and points
  // without any length give no place to cut.
  const Case cases[] = {
      {"two_points_at_half", {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0)}, 0.5, true},
      {"third_of_a_bent_line", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 2, 0)}, 1.0 / 3.0, true},
      {"half_on_a_point", {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0)}, 0.5, true},
      {"fraction_one_changes_nothing", {Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0)}, 1.0, false},
      {"coincident_points_not_cut", {Kor3dPoint(1, 1, 1), Kor3dPoint(1, 1, 1), Kor3dPoint(1, 1, 1)}, 0.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorArray<Kor3dPoint> head;
    for (const Kor3dPoint& p : c.points) head.append(p);
    // The marker point shows what happens to the second array. When no cut is made it stays as it
    // is, so a caller must not take a filled array as a sign of success; when a cut is made, it is
    // replaced.
    KorArray<Kor3dPoint> tail(1, Kor3dPoint(9, 9, 9));
    QsCoreAccess::split(scene.function, head, tail, c.fraction);
    if (!c.cut) {
      EXPECT_EQ(std::vector<Kor3dPoint>(head.begin(), head.end()), c.points);
      EXPECT_EQ(tail.size(), 1u);
      continue;
    }
    // The cut point is where the given share of the length is walked.
    double total = 0.0;
    for (std::size_t i = 1; i < c.points.size(); ++i) total += c.points[i].distance(c.points[i - 1]);
    double head_length = 0.0;
    for (std::size_t i = 1; i < head.size(); ++i) head_length += head[i].distance(head[i - 1]);
    double tail_length = 0.0;
    for (std::size_t i = 1; i < tail.size(); ++i) tail_length += tail[i].distance(tail[i - 1]);
    // Both lengths are checked against the share of the total, so a cut that lost or doubled a
    // stretch would fail even if the end points were right.
    EXPECT_NEAR(head_length, c.fraction * total, 1e-12);
    EXPECT_NEAR(tail_length, (1.0 - c.fraction) * total, 1e-12);
    ASSERT_FALSE(tail.empty());
    // The cut point is the last of the first part and the first of the second, so the two parts
    // join without a gap.
    EXPECT_TRUE(qs_same(head[head.size() - 1], tail[0]));
    EXPECT_TRUE(qs_same(head[0], c.points.front()));
    EXPECT_TRUE(qs_same(tail[tail.size() - 1], c.points.back()));
  }
}

TEST(KorDMFuncQuickSurfacingFit, RefinementInsertsProjectedMidpointsTwiceAtMost) {
  QsCoreScene scene;
  // Against the straight line the points lie on: nothing to insert.
  const KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(4, 0, 0));
  // The spacing is uneven on purpose of the check: gaps of 1 and 3 on the line itself get no new
  // points, so it is the distance from the curve that decides and not the length of a gap.
  KorArray<Kor3dPoint> straight{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(4, 0, 0)};
  const KorArray<Kor3dPoint> given = straight;
  QsCoreAccess::refine(scene.function, straight, &line);
  EXPECT_EQ(std::vector<Kor3dPoint>(straight.begin(), straight.end()),
            std::vector<Kor3dPoint>(given.begin(), given.end()));

  // A circle of radius 10 sampled every 90 degrees: each gap gets three
  // points, on the circle, in order of angle.
  const KorCgEllipse circle(0.0, 2.0 * std::numbers::pi, Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0),
                            Kor3dVector(0, 10, 0));
  KorArray<Kor3dPoint> quarter;
  for (int k = 0; k <= 4; ++k) quarter.append(circle.position(k * std::numbers::pi / 2.0));
  QsCoreAccess::refine(scene.function, quarter, &circle);
  // Five points have four gaps. The first round adds one point to each, giving 9, the second gives
  // 17. The chords still sag by about 0.19 there, 10 times 1 - cos(11.25 degrees), so it is the
  // limit of two rounds that ends the refinement.
  ASSERT_EQ(quarter.size(), 17u);
  for (std::size_t k = 0; k < quarter.size(); ++k) {
    EXPECT_NEAR(quarter[k].distance(Kor3dPoint(0, 0, 0)), 10.0, 1e-6);
    // Equal steps of 22.5 degrees: each inserted point halves its gap.
    const Kor3dPoint expected = circle.position(k * std::numbers::pi / 8.0);
    EXPECT_LT(quarter[k].distance(expected), 1e-6) << k;
  }

  // Without a curve and without projection objects nothing changes.
  KorArray<Kor3dPoint> free_points = given;
  // No projection base was given to this function, so without a curve there is neither a target
  // for the midpoints nor a reason to move the points.
  QsCoreAccess::refine(scene.function, free_points, nullptr);
  EXPECT_EQ(free_points.size(), given.size());
}

TEST(KorDMFuncQuickSurfacingFit, RefinementWithoutACurveFollowsTheProjectionObjects) {
  // The projection objects: a circle of radius 10, reached within 3.5.
  QsCoreScene scene;
  KorDMProjBase* base = scene.modifier.get_proj_base();
  const KorCgEllipse circle(0.0, 2.0 * std::numbers::pi, Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0),
                            Kor3dVector(0, 10, 0));
  // The projection object gets its own copy of the circle, while the local one stays with the test
  // for working out the expected points.
  const QsCoreProjectionObject target(base, circle.clone());
  base->set_parameter(
      KorDMParam::Proj(1, false, true, 3.5, 0.0, true, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  // The intake doesn't run in this test, so the base it would have set is entered by hand. From
  // here on, refinement without a curve projects instead of returning the points as they are.
  QsCoreAccess::set_proj_base(scene.function, base);

  // Points every 90 degrees at radius 10.5 are first put onto the circle,
  // then each gap gets three projected midpoints.
  KorArray<Kor3dPoint> quarter;
  // At radius 10.5 the points are 0.5 off the circle and well within the reach of 3.5. They must
  // end on the circle themselves, since the comparison below covers given and inserted points
  // alike.
  for (int k = 0; k <= 4; ++k) quarter.append(circle.position(k * std::numbers::pi / 2.0) * 1.05);
  KorAssertionRecorder recorder;
  QsCoreAccess::refine(scene.function, quarter, nullptr);
  EXPECT_TRUE(recorder.empty());
  ASSERT_EQ(quarter.size(), 17u);
  for (std::size_t k = 0; k < quarter.size(); ++k) {
    EXPECT_LT(quarter[k].distance(circle.position(k * std::numbers::pi / 8.0)), 1e-6) << k;
  }

  // A point beyond the projection's reach stays where it is, reported.
  KorArray<Kor3dPoint> far{Kor3dPoint(20, 0, 0)};
  // The point is 10 away from the circle, beyond the reach. Keeping it means a failed projection
  // never leaves a hole in a list of points. The recorder was empty until now, so the single
  // report belongs to this call.
  QsCoreAccess::refine(scene.function, far, nullptr);
  ASSERT_EQ(far.size(), 1u);
  EXPECT_EQ(far[0], Kor3dPoint(20, 0, 0));
  EXPECT_EQ(recorder.stems_and_lines(), (QsCoreLines{{"kordmfuncquicksurfacing", 4236}}));
}

namespace {

// The representation a fit is made with.
struct QsFitShape {
  // Representation 1 gives a Bezier curve and no basis, 2 a B-spline together with its basis. For
  // the B-spline the segments are the spans; the order is one more than the degree in both.
  int rep_type;
  int order;
  int segments;
  double smoothing;
};

// Gives the scene's function the representation and fits the polyline at
// its chord-length parameters (`pars`); true when nothing was reported.
bool qs_fit_polyline(QsCoreScene& scene, const QsFitShape& shape, const KorArray<Kor3dPoint>& points, bool reverse,
                     KorArray<double>& pars, KorDMObject*& object, KorSbBSpline*& basis) {
  KorDMFuncQuickSurfacingParameter p = scene.record();
  p.rep_type = shape.rep_type;
  p.order = shape.order;
  p.segments = shape.segments;
  p.smoothing_factor = shape.smoothing;
  // A refused record ends the helper before anything is computed, and object and basis stay as the
  // caller had them. A false result can therefore mean a refusal as well as a report, and the
  // caller has to check the object too.
  if (!scene.function.set_parameter(p)) return false;
  QsCoreAccess::compute_parameters(scene.function, points, pars);
  // Created only after the parameters were set and computed, so that the result speaks of the fit
  // alone.
  KorAssertionRecorder recorder;
  QsCoreAccess::fit(scene.function, points, pars, reverse, object, basis);
  return recorder.empty();
}

}  // namespace

TEST(KorDMFuncQuickSurfacingFit, ApproximatingCurvesFollowTheRepresentationAndReproduceStraightData) {
  struct Case {
    const char* name;
    int rep_type;
    int order;
    int segments;
    bool reverse;
    double smoothing;
    // Order plus segments minus 1: a cubic over one span has 4, a cubic over three spans 4 + 3 - 1
    // = 6, and a quadratic over two spans 3 + 2 - 1 = 4.
    std::size_t n_control;
  };
  // Smoothing keeps straight data exact where the line's control points are
  // evenly spaced (one span); on several spans it would bend them.
  const Case cases[] = {
      {"bezier_cubic", 1, 4, 1, false, 0.1, 4},
      {"bezier_reversed", 1, 4, 1, true, 0.1, 4},
      {"spline_one_span_smoothed", 2, 4, 1, false, 0.1, 4},
      {"spline_three_spans", 2, 4, 3, false, 0.0, 6},
      {"spline_quadratic_reversed", 2, 3, 2, true, 0.0, 4},
  };
  // Points of a straight line, unevenly spaced.
  const Kor3dPoint a(1, 2, 3);
  const Kor3dVector d(4, -2, 1);
  KorArray<Kor3dPoint> points;
  // On a straight line the share of the chord length walked is the factor s itself. The fitted
  // curve at a given share of its range must therefore be at the same share of the line, however
  // unevenly the points are spaced.
  for (double s : {0.0, 0.1, 0.35, 0.5, 0.9, 1.0}) points.append(a + d * s);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QsCoreScene scene;
    KorArray<double> pars;
    KorDMObject* object = nullptr;
    KorSbBSpline* basis = nullptr;
    EXPECT_TRUE(
        qs_fit_polyline(scene, {c.rep_type, c.order, c.segments, c.smoothing}, points, c.reverse, pars, object, basis));
    ASSERT_NE(object, nullptr);
    const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(object->get_working_entity());
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->n_control_points(), c.n_control);
    EXPECT_EQ(curve->degree(), c.order - 1);
    EXPECT_EQ(c.rep_type == 1, dynamic_cast<const KorCgBezierCurve*>(curve) != nullptr);
    // A Bezier curve needs no knots, so the basis must stay null there; the B-spline must hand one
    // out, because the code after it depends on it.
    EXPECT_EQ(c.rep_type == 1, basis == nullptr);
    // The curve runs along the line from the first point (the last when
    // reversed), at the chord-length speed.
    for (int k = 0; k <= 20; ++k) {
      const double t = curve->start_param() + (curve->end_param() - curve->start_param()) * k / 20.0;
      const double s = c.reverse ? 1.0 - k / 20.0 : k / 20.0;
      EXPECT_LT(curve->position(t).distance(a + d * s), 1e-9) << k;
    }
    if (basis) {
      // Uniform spans with clamped ends.
      auto* spline = dynamic_cast<KorSbQrtBSpline*>(basis);
      ASSERT_NE(spline, nullptr);
      EXPECT_EQ(spline->n_coeff(), c.n_control);
      // A given basis is used unchanged.
      KorDMObject* again = nullptr;
      // A copy of the pointer goes in, so a fit that replaced the basis would show as a changed
      // pointer while the first one is still known here and can be deleted.
      KorSbBSpline* same = basis;
      QsCoreAccess::fit(scene.function, points, pars, false, again, same);
      EXPECT_EQ(same, basis);
      ASSERT_NE(again, nullptr);
      again->delete_object(false);
    }
    object->delete_object(false);
    // The basis isn't owned by the curve objects, and one basis served two of them. It is released
    // here exactly once; for a Bezier curve it is null and the delete does nothing.
    delete basis;
  }
}

TEST(KorDMFuncQuickSurfacingFit, FittedCurvesEndOnTheirPolylinesEndsUnderSmoothing) {
  // A quarter circle of radius 5, fitted with the default smoothing: the curve
  // still starts and ends on the polyline's end points (swapped when taken
  // backwards), so that the curves of pieces meeting at a corner meet there.
  struct Case {
    const char* name;
    int rep_type;
    int order;
    int segments;
    bool reverse;
  };
  const Case cases[] = {
      {"bezier_cubic", 1, 4, 1, false},
      {"bezier_cubic_reversed", 1, 4, 1, true},
      {"spline_three_spans", 2, 4, 3, false},
      {"spline_quintic_reversed", 2, 6, 2, true},
      {"chord", 1, 2, 1, false},
  };
  KorArray<Kor3dPoint> points;
  for (int k = 0; k <= 12; ++k) {
    const double a = std::numbers::pi / 2.0 * k / 12.0;
    // The height rises by 0.1 a step, so the points form a piece of a helix and the fit has to
    // follow all three coordinates. The distance check below therefore uses x and y only, where
    // the radius stays 5.
    points.append(Kor3dPoint(5.0 * std::cos(a), 5.0 * std::sin(a), 0.1 * k));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QsCoreScene scene;
    KorArray<double> pars;
    KorDMObject* object = nullptr;
    KorSbBSpline* basis = nullptr;
    EXPECT_TRUE(qs_fit_polyline(scene, {c.rep_type, c.order, c.segments, 0.1}, points, c.reverse, pars, object, basis));
    ASSERT_NE(object, nullptr);
    const auto* curve = dynamic_cast<const KorCgCurve*>(object->get_working_entity());
    ASSERT_NE(curve, nullptr);
    const Kor3dPoint& first = c.reverse ? points.last() : points.first();
    const Kor3dPoint& last = c.reverse ? points.first() : points.last();
    // The bound is far tighter than the one for the points between: the ends are held and not
    // merely approximated. Curves of neighbouring pieces rely on that to meet at a shared corner.
    EXPECT_LT(curve->position(curve->start_param()).distance(first), 1e-12);
    EXPECT_LT(curve->position(curve->end_param()).distance(last), 1e-12);
    // Between the ends the curve still follows the arc: the chord lies up
    // to 1.46 off it, a cubic within a few hundredths.
    const double allowed = c.order == 2 ? 1.5 : 0.1;
    for (int k = 0; k <= 10; ++k) {
      const Kor3dPoint q =
          curve->position(curve->start_param() + (curve->end_param() - curve->start_param()) * k / 10.0);
      EXPECT_LT(std::fabs(std::hypot(q.x(), q.y()) - 5.0), allowed) << k;
    }
    object->delete_object(false);
    delete basis;
  }
}

// A fit can fail because of a single bad coordinate, even if the parameters are fine. The caller
// has to be able to see it from the null object, since the step has no result value.
TEST(KorDMFuncQuickSurfacingFit, AFailedFitHandsOutNoCurve) {
  QsCoreScene scene;
  KorDMFuncQuickSurfacingParameter p = scene.record();
  ASSERT_TRUE(scene.function.set_parameter(p));
  KorArray<Kor3dPoint> points{Kor3dPoint(0, 0, 0), Kor3dPoint(std::nan(""), 0, 0), Kor3dPoint(2, 0, 0)};
  KorArray<double> pars{0.0, 0.5, 1.0};
  KorDMObject* object = nullptr;
  KorSbBSpline* basis = nullptr;
  KorAssertionRecorder recorder;
  QsCoreAccess::fit(scene.function, points, pars, false, object, basis);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (QsCoreLines{{"kordmfuncquicksurfacing", 4441}}));
  // Fewer than two points: reported, and the curve sits on the one point.
  recorder.clear();
  QsCoreAccess::fit(scene.function, KorArray<Kor3dPoint>(1, Kor3dPoint(1, 1, 1)), KorArray<double>(1, 0.0), false,
                    object, basis);
  // The list must not be empty before its first entry is read. Only that first report is fixed;
  // further ones from the same call are allowed.
  ASSERT_FALSE(recorder.empty());
  EXPECT_EQ(recorder.stems_and_lines().front(), (std::pair<std::string, int>{"kordmfuncquicksurfacing", 4397}));
  // Whether a curve is made from a single point is left open here. If one is made, its middle has
  // to sit on that point, and it must be ended like any other.
  if (object) {
    const auto* curve = dynamic_cast<const KorCgCurve*>(object->get_working_entity());
    ASSERT_NE(curve, nullptr);
    EXPECT_LT(curve->position(0.5).distance(Kor3dPoint(1, 1, 1)), 1e-9);
    object->delete_object(false);
  }
}

TEST(KorDMFuncQuickSurfacingFit, ParametersShortOfTheEndsHoldTheTargetsAtTheEndPointsWithAReport) {
  // Parameters from 0.2 to 0.8 leave the curve's first and last stretch
  // without a pair of points around them: the targets there stay at the end
  // points, reported for each side, and the curve keeps to the line.
  QsCoreScene scene;
  KorDMFuncQuickSurfacingParameter p = scene.record();
  // Smoothing is off, so that only the handling of the uncovered ends shapes the curve.
  p.smoothing_factor = 0.0;
  ASSERT_TRUE(scene.function.set_parameter(p));
  const KorArray<Kor3dPoint> points{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 2, 0)};
  const KorArray<double> pars{0.2, 0.5, 0.8};
  KorDMObject* object = nullptr;
  KorSbBSpline* basis = nullptr;
  KorAssertionRecorder recorder;
  QsCoreAccess::fit(scene.function, points, pars, false, object, basis);
  // Each side has a report of its own, and either may come more than once, hence the search in the
  // list instead of an exact comparison. The fit itself must not be reported as failed.
  EXPECT_TRUE(recorder.contains("kordmfuncquicksurfacing", 4421));
  EXPECT_TRUE(recorder.contains("kordmfuncquicksurfacing", 4427));
  EXPECT_FALSE(recorder.contains("kordmfuncquicksurfacing", 4441));
  ASSERT_NE(object, nullptr);
  const auto* curve = dynamic_cast<const KorCgCurve*>(object->get_working_entity());
  ASSERT_NE(curve, nullptr);
  for (int k = 0; k <= 20; ++k) {
    const Kor3dPoint q = curve->position(curve->start_param() + (curve->end_param() - curve->start_param()) * k / 20.0);
    // Only the line x = y at height 0 is checked, not how far along it the curve has come: targets
    // held at the end points needn't match an even speed.
    EXPECT_NEAR(q.x(), q.y(), 1e-9) << k;
    EXPECT_NEAR(q.z(), 0.0, 1e-12) << k;
  }
  EXPECT_LT(curve->start_position().distance(points.first()), 1e-12);
  EXPECT_LT(curve->end_position().distance(points.last()), 1e-12);
  object->delete_object(false);
  delete basis;
}

// ---- what quick surfacing relies on of the kernel's services -------------------------------------

TEST(QuickSurfacingKernelServices, CurvePairsGiveClosestApproachesWithParametersAndDistances) {
  // Two lines crossing 0.3 apart (one lifted in z): the pair sits where the
  // crossing is, at the lift's distance; parallel lines 0.2 apart meet at
  // their ends.
  struct Case {
    KorCgLine a;
    KorCgLine b;
    double distance;
  };
  const Case cases[] = {
      {KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(4, 0, 0)), KorCgLine(Kor3dPoint(1, -1, 0.3), Kor3dVector(0, 4, 0)),
       0.3},
      {KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(2, 2, 0)), KorCgLine(Kor3dPoint(2, 0, 0), Kor3dVector(-2, 2, 0)),
       0.0},
  };
  for (const Case& c : cases) {
    KorArray<double> par_a, par_b, dist;
    ASSERT_TRUE(KelCgCrvDistCrv(&c.a, &c.b, 0.02, par_a, par_b, dist).ok());
    ASSERT_FALSE(dist.empty());
    // The nearest pair comes first; its points are as far apart as stated.
    EXPECT_NEAR(dist[0], c.distance, 1e-9);
    // The parameters are checked by evaluating both lines and measuring. That ties them to the
    // stated distance without assuming how a line is parametrized.
    EXPECT_NEAR(c.a.position(par_a[0]).distance(c.b.position(par_b[0])), c.distance, 1e-9);
    // Only the first entry is promised to be the smallest; the others aren't required to be in
    // order, so code that uses them must not assume it.
    for (std::size_t i = 1; i < dist.size(); ++i) {
      EXPECT_GE(dist[i], dist[0]);
    }
  }
}

TEST(QuickSurfacingKernelServices, PolylinePairsGiveSquaredDistancesSegmentsAndFractions) {
  KorArray<Kor3dPoint> a{Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0), Kor3dPoint(4, 0, 0)};
  KorArray<Kor3dPoint> b{Kor3dPoint(3, -1, 0.3), Kor3dPoint(3, 1, 0.3)};
  KorArray<double> sq;
  KorArray<int> seg_a, seg_b;
  KorArray<double> par_a, par_b;
  ASSERT_TRUE(KelCgPlgnDistPlgn(a, b, 0.02, sq, seg_a, par_a, seg_b, par_b).ok());
  ASSERT_FALSE(sq.empty());
  // Squared distance; the points rebuilt from segment and fraction.
  const Kor3dPoint on_a = a[seg_a[0] + 1] * par_a[0] + a[seg_a[0]] * (1.0 - par_a[0]);
  const Kor3dPoint on_b = b[seg_b[0] + 1] * par_b[0] + b[seg_b[0]] * (1.0 - par_b[0]);
  // The gap is 0.3 and the value 0.3 squared, 0.09. Code that compares it with a tolerance has to
  // square the tolerance or take the root first. The crossing at x = 3 is in segment 1, from 2 to
  // 4, at fraction 0.5.
  EXPECT_NEAR(sq[0], 0.09, 1e-12);
  EXPECT_NEAR(on_a.distance(Kor3dPoint(3, 0, 0)), 0.0, 1e-12);
  EXPECT_NEAR(on_b.distance(Kor3dPoint(3, 0, 0.3)), 0.0, 1e-12);
  EXPECT_EQ(seg_a[0], 1);
  EXPECT_NEAR(par_a[0], 0.5, 1e-12);
}

TEST(QuickSurfacingKernelServices, SplineThroughAPolygonRunsFromZeroToOneEvenlyPerSegment) {
  // The segments have the lengths 1, 3 and about 1.41, yet each takes a third of the range. The
  // parameter of point i is i / 3, which differs from the chord-length parameters used for
  // fitting; the two must not be mixed.
  const KorArray<Kor3dPoint> points{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 3, 0), Kor3dPoint(2, 3, 1)};
  KorCgSplineCurve* spline = nullptr;
  ASSERT_TRUE(KelCgCrvConvertPolygonToSpline(points, spline).ok());
  std::unique_ptr<KorCgSplineCurve> owned(spline);
  EXPECT_DOUBLE_EQ(spline->start_param(), 0.0);
  EXPECT_DOUBLE_EQ(spline->end_param(), 1.0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_LT(spline->position(static_cast<double>(i) / 3.0).distance(points[i]), 1e-12) << i;
  }
  // Half way along a segment is half way along its chord.
  EXPECT_LT(spline->position(0.5).distance(Kor3dPoint(1, 1.5, 0)), 1e-12);
}

TEST(QuickSurfacingKernelServices, PolygonOfACurveOverAnIntervalStartsAndEndsAtTheInterval) {
  const KorCgEllipse circle(0.0, 2.0 * std::numbers::pi, Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0),
                            Kor3dVector(0, 10, 0));
  // The interval lies inside the full turn, so the first and last parameters can't have come from
  // the curve's own range by accident.
  const KorInterval interval(0.5, 2.0);
  KorArray<Kor3dPoint> points;
  KorArray<double> params;
  ASSERT_TRUE(KelCgCrvApproxPlgn(&circle, 10, points, params, &interval).ok());
  ASSERT_GE(points.size(), 2u);
  ASSERT_EQ(params.size(), points.size());
  EXPECT_DOUBLE_EQ(params[0], 0.5);
  EXPECT_DOUBLE_EQ(params[params.size() - 1], 2.0);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_LT(points[i].distance(circle.position(params[i])), 1e-9);
    if (i > 0) {
      // Strictly rising parameters also mean that no point is given twice, which would make a
      // segment of length zero.
      EXPECT_GT(params[i], params[i - 1]);
    }
  }
}

TEST(QuickSurfacingKernelServices, ClosestPointOfACurveAndItsFirstDerivative) {
  const KorCgEllipse circle(0.0, 2.0 * std::numbers::pi, Kor3dPoint(0, 0, 0), Kor3dVector(10, 0, 0),
                            Kor3dVector(0, 10, 0));
  for (double angle : {0.3, 1.7, 4.0}) {
    const Kor3dPoint outside(12.0 * std::cos(angle), 12.0 * std::sin(angle), 0.5);
    double t = 0.0;
    double distance = 0.0;
    ASSERT_TRUE(KelCgCrvDistPt(&circle, outside, 0.02, t, distance).ok());
    // The point is 2 outside the circle and 0.5 above its plane, so the distance is the root of
    // 4.25, about 2.06, and the closest point has the same angle at radius 10.
    EXPECT_NEAR(distance, std::hypot(2.0, 0.5), 1e-6);
    EXPECT_LT(circle.position(t).distance(Kor3dPoint(10.0 * std::cos(angle), 10.0 * std::sin(angle), 0)), 1e-6);
    // A derivative of length zero would give no direction, and a tangent could not be formed from
    // it.
    EXPECT_GT(circle.derivative(t, 1).length(), 0.0);
  }
}

TEST(QuickSurfacingKernelServices, SplitRightKeepsTheHeadAndHandsOutTheTail) {
  // A polygon split half way along a segment gets the cut point in both parts.
  KorCgPolygon polygon(
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)});
  KorCgCurve* tail = nullptr;
  // The polygon itself becomes the first part, and the second is handed out as a new curve for the
  // caller to delete. Parameter 1.5 is half way along segment 1, so the cut point is (1, 0.5, 0).
  ASSERT_TRUE(polygon.split_right(1.5, tail).ok());
  std::unique_ptr<KorCgCurve> owned(tail);
  ASSERT_NE(dynamic_cast<KorCgPolygon*>(tail), nullptr);
  EXPECT_EQ(qs_points(&polygon),
            (std::vector<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 0.5, 0)}));
  EXPECT_EQ(qs_points(tail),
            (std::vector<Kor3dPoint>{Kor3dPoint(1, 0.5, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)}));
  // A curve split at the middle of its range: head and tail meet there.
  KorCgBezierCurve curve{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, 2, 0), Kor3dPoint(4, 0, 1)};
  // The copy has to be taken before the split, because the split shortens the curve in place and
  // the original shape would be gone.
  const KorCgBezierCurve whole = curve;
  KorCgCurve* second = nullptr;
  ASSERT_TRUE(curve.split_right(0.5, second).ok());
  std::unique_ptr<KorCgCurve> owned_second(second);
  EXPECT_LT(curve.end_position().distance(whole.position(0.5)), 1e-12);
  EXPECT_LT(second->start_position().distance(whole.position(0.5)), 1e-12);
  EXPECT_LT(second->end_position().distance(whole.end_position()), 1e-12);
  EXPECT_LT(qs_off_curve(curve, whole), 1e-9);
  EXPECT_LT(qs_off_curve(*second, whole), 1e-9);
}

TEST(QuickSurfacingKernelServices, PriorityQueueHandsOutLargestFirstWhenDescending) {
  const std::vector<double> keys{0.4, 2.5, -1.0, 2.5, 0.0};
  for (bool descending : {true, false}) {
    KorPriQueue<int, double> queue(descending);
    // The stored item is the index of its key, so that each pair taken out can be checked to
    // belong together. The key 2.5 occurs twice; in which order equal keys come out isn't fixed
    // here.
    for (std::size_t i = 0; i < keys.size(); ++i) queue.insert(static_cast<int>(i), keys[i]);
    std::vector<double> out;
    int item = 0;
    double key = 0.0;
    // An empty queue makes remove_top return false, which ends the loop. All five entries must
    // have come out by then, as the comparison with the sorted list shows.
    while (queue.remove_top(&item, &key)) {
      EXPECT_EQ(key, keys[static_cast<std::size_t>(item)]);
      out.push_back(key);
    }
    std::vector<double> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    if (descending) std::reverse(sorted.begin(), sorted.end());
    EXPECT_EQ(out, sorted);
  }
}

TEST(QuickSurfacingKernelServices, TessellationModesTakeAbsoluteAndRelativeTolerances) {
  KorArray<Kor3dPoint> net;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) net.append(Kor3dPoint(2.0 * i, 2.0 * j, (i == 1 && j == 1) ? 3.0 : 0.0));
  const KorCgBezierSurface dome(2, 2, net, nullptr, true);
  const double diagonal = dome.bbox().diagonal().length();
  ScTesselationFactory absolute(nullptr);
  // Mode 1 takes the tolerance as a length, mode 2 as a share of the box diagonal.
  absolute.set_tesselation_mode(1, 0.02);
  EXPECT_EQ(absolute.tesselation_mode(), 1);
  EXPECT_EQ(absolute.tolerance(), 0.02);
  std::unique_ptr<KorScScan> fine(absolute.tesselate(&dome));
  ASSERT_NE(fine, nullptr);
  // Relative value v stands for v times the box diagonal.
  ScTesselationFactory relative(nullptr);
  relative.set_tesselation_mode(2, 0.02 / diagonal);
  EXPECT_EQ(relative.tesselation_mode(), 2);
  std::unique_ptr<KorScScan> same(relative.tesselate(&dome));
  ASSERT_NE(same, nullptr);
  // The share 0.02 / diagonal times the diagonal is 0.02 again, so both modes must divide the
  // surface alike. Only the number of vertices is compared, not their positions.
  EXPECT_EQ(same->n_vertices(), fine->n_vertices());
  ScTesselationFactory coarse(nullptr);
  coarse.set_tesselation_mode(1, 0.5);
  std::unique_ptr<KorScScan> rough(coarse.tesselate(&dome));
  ASSERT_NE(rough, nullptr);
  EXPECT_LT(rough->n_vertices(), fine->n_vertices());
}

TEST(QuickSurfacingKernelServices, PolygonParameterAtTheLastIndexEvaluatesToTheLastPoint) {
  const KorCgPolygon polygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 2, 0)});
  struct Case {
    int index;
    double fraction;
    Kor3dPoint expected;
  };
  // Index 2 is the last vertex, with no segment after it, so evaluation must not reach for a
  // vertex 3. Index 1 with 0.25 is a quarter of the way along a segment of length 2, at (1, 0.5,
  // 0). Index 0 with fraction 1 gives the end of its segment.
  const Case cases[] = {{2, 0.0, Kor3dPoint(1, 2, 0)}, {1, 0.25, Kor3dPoint(1, 0.5, 0)}, {0, 1.0, Kor3dPoint(1, 0, 0)}};
  for (const Case& c : cases) {
    const KorDMPolygonPar par(c.index, &c.fraction);
    Kor3dPoint point;
    ASSERT_TRUE(par.evaluate(polygon, point));
    EXPECT_LT(point.distance(c.expected), 1e-15) << c.index << " " << c.fraction;
  }
}

// ---- the undoable data ---------------------------------------------------------------------------

TEST(KorDMFuncQuickSurfacingData, DeepCopyMapsEveryRecordOntoItsOwnCopies) {
  // The records point at each other in circles: knots to connections, connections to knots and
  // faces, faces to connections. The copy has to redirect every such pointer to its own records,
  // while the curve and surface objects stay shared between both.
  QsCoreScene scene;
  KorCgEntity* e1 = new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorCgEntity* e2 = new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 1, 0));
  std::unique_ptr<KorDMObject> c1(new KorDMObject(e1, nullptr));
  std::unique_ptr<KorDMObject> c2(new KorDMObject(e2, nullptr));
  using F = KorDMFuncQuickSurfacing;
  F::LocalData data(&scene.function);
  data.order = 5;
  data.gap_tolerance = 0.7;
  KorArray<F::Knot*> group;
  for (int k = 0; k < 3; ++k) {
    auto* knot = new F::Knot();
    knot->point = Kor3dPoint(k, 2.0 * k, 0);
    knot->inner = k == 1;
    knot->normal = Kor3dDirection(0, 1, 0);
    // The group is a working pointer to an array outside the record. It is set here so that the
    // copy can be seen to drop it.
    knot->group = &group;
    knot->serial = 10 + k;
    auto* inner = new KorScHashMap<KorDMObject*, KorDMPar*>();
    inner->enter(c2.get(), new KorDMCurvePar(0.25 * k));
    knot->curve_pars.enter(c1.get(), inner);
    data.knots.append(knot);
  }
  // A pointer from one knot to another that comes later in the list. The copy can fill it in only
  // once the later knot has its own copy.
  data.knots[0]->other_knots.append(data.knots[2]);
  auto* list = new KorArray<F::Connection*>();
  for (int k = 0; k < 2; ++k) {
    auto* connection = new F::Connection();
    connection->start = data.knots[0];
    connection->end = data.knots[k + 1];
    connection->first_curve = c1.get();
    connection->points.append(data.knots[0]->point);
    connection->points.append(data.knots[k + 1]->point);
    list->append(connection);
    data.knots[0]->links.append(connection);
    data.knots[0]->link_used.append(k == 0);
    data.knots[k + 1]->links.append(connection);
    data.knots[k + 1]->link_used.append(false);
  }
  data.connections.enter(data.knots[0], list);
  auto* face = new F::Face();
  // The face gets an array of its own, but the connections in it are the same ones the map holds.
  // In the copy both places must again lead to one common connection and not to two separate ones.
  face->sides.append(new KorArray<F::Connection*>(*list));
  face->side_reversed.append(new KorArray<bool>(KorArray<bool>{false, true}));
  face->side_pars.append(KorArray<double>{0.0, 0.5, 1.0});
  face->piece_points.append(KorArray<Kor3dPoint>{Kor3dPoint(1, 1, 1)});
  face->surfaces.append(c2.get());
  data.faces.append(face);
  (*list)[0]->face1 = face;
  auto* info = new F::Info();
  info->hull_radius = 0.3;
  info->curve_knots.append(data.knots[2]);
  data.selected_curves.enter(c1.get(), info);
  data.new_surfaces.append(c2.get());

  // Without the deep flag the new record starts with no knots and no curves, and nothing in the
  // original is touched.
  std::unique_ptr<F::LocalData> empty(data.clone(false));
  EXPECT_TRUE(empty->knots.empty());
  EXPECT_TRUE(empty->selected_curves.empty());

  std::unique_ptr<F::LocalData> twin(data.clone(true));
  EXPECT_EQ(twin->order, 5);
  EXPECT_EQ(twin->gap_tolerance, 0.7);
  EXPECT_EQ(twin->owner, &scene.function);
  ASSERT_EQ(twin->knots.size(), 3u);
  // Gives the place of a knot among the copies, or -1 when the pointer isn't one of them. A link
  // that still led into the original would show up as -1.
  auto index_of = [&](const F::Knot* knot) {
    for (std::size_t k = 0; k < twin->knots.size(); ++k)
      if (twin->knots[k] == knot) return static_cast<int>(k);
    return -1;
  };
  for (std::size_t k = 0; k < 3; ++k) {
    const F::Knot* copy = twin->knots[k];
    const F::Knot* original = data.knots[k];
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->point, original->point);
    EXPECT_EQ(copy->inner, original->inner);
    EXPECT_EQ(copy->serial, original->serial);
    // The array it pointed to belongs to a running computation and may be gone when the copy is
    // used, so the copy must not keep the pointer.
    EXPECT_EQ(copy->group, nullptr);
    EXPECT_EQ(std::vector<bool>(copy->link_used.begin(), copy->link_used.end()),
              std::vector<bool>(original->link_used.begin(), original->link_used.end()));
    ASSERT_TRUE(copy->curve_pars.contains(c1.get()));
    const KorScHashMap<KorDMObject*, KorDMPar*>* inner = copy->curve_pars.retrieve(c1.get());
    ASSERT_TRUE(inner && inner->contains(c2.get()));
    const KorDMPar* par = inner->retrieve(c2.get());
    // The parameter must be a separate object with an equal value. If both records held the same
    // one, changing or ending it in one would affect the other.
    EXPECT_NE(par, original->curve_pars.retrieve(c1.get())->retrieve(c2.get()));
    EXPECT_TRUE(par->is_equal(*original->curve_pars.retrieve(c1.get())->retrieve(c2.get())));
    for (const F::Connection* link : copy->links) {
      EXPECT_TRUE(index_of(link->start) >= 0 && index_of(link->end) >= 0);
    }
  }
  EXPECT_EQ(twin->knots[0]->other_knots.size(), 1u);
  EXPECT_EQ(twin->knots[0]->other_knots[0], twin->knots[2]);
  ASSERT_TRUE(twin->connections.contains(twin->knots[0]));
  const KorArray<F::Connection*>* copies = twin->connections.retrieve(twin->knots[0]);
  ASSERT_EQ(copies->size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_NE((*copies)[k], (*list)[k]);
    EXPECT_EQ((*copies)[k]->start, twin->knots[0]);
    EXPECT_EQ((*copies)[k]->end, twin->knots[k + 1]);
    // Curve objects are referred to and not copied, so the pointer stays the same in both records.
    EXPECT_EQ((*copies)[k]->first_curve, c1.get());
    EXPECT_EQ((*copies)[k]->points.size(), 2u);
    EXPECT_EQ(twin->knots[0]->links[k], (*copies)[k]);
  }
  ASSERT_EQ(twin->faces.size(), 1u);
  const F::Face* face_copy = twin->faces[0];
  EXPECT_NE(face_copy, face);
  // The circle is closed again within the copy: the connection leads to the copied face, and that
  // face's side holds the copied connections. The second connection had no face and must not gain
  // one.
  EXPECT_EQ((*copies)[0]->face1, face_copy);
  EXPECT_EQ((*copies)[1]->face1, nullptr);
  ASSERT_EQ(face_copy->sides.size(), 1u);
  EXPECT_NE(face_copy->sides[0], face->sides[0]);
  EXPECT_EQ((*face_copy->sides[0])[1], (*copies)[1]);
  EXPECT_NE(face_copy->side_reversed[0], face->side_reversed[0]);
  EXPECT_EQ((*face_copy->side_reversed[0])[1], true);
  EXPECT_EQ(face_copy->side_pars[0].size(), 3u);
  EXPECT_EQ(face_copy->surfaces[0], c2.get());
  ASSERT_TRUE(twin->selected_curves.contains(c1.get()));
  const F::Info* info_copy = twin->selected_curves.retrieve(c1.get());
  EXPECT_NE(info_copy, info);
  EXPECT_EQ(info_copy->hull_radius, 0.3);
  ASSERT_EQ(info_copy->curve_knots.size(), 1u);
  EXPECT_EQ(info_copy->curve_knots[0], twin->knots[2]);
  EXPECT_EQ(twin->new_surfaces[0], c2.get());

  // Clearing a copy leaves the original whole.
  twin->clear();
  EXPECT_TRUE(twin->knots.empty());
  EXPECT_TRUE(twin->connections.empty());
  EXPECT_EQ(data.knots.size(), 3u);
  EXPECT_EQ(data.knots[0]->links[1]->end, data.knots[2]);
}

namespace {

// What undo must bring back: the selection, the structure, the surfaces and
// their membership in the set, the parameters.
struct QsUndoState {
  // Curves are noted by their end points and not by pointers, so a snapshot stays valid when the
  // selection is replaced later.
  std::vector<std::pair<Kor3dPoint, Kor3dPoint>> curves;
  std::vector<Kor3dPoint> knots;
  std::size_t n_faces = 0;
  // Surfaces are kept as pointers on purpose of identity: going back has to restore the same
  // objects and not equal ones. The next list runs parallel to it, one entry for each surface.
  std::vector<KorDMObject*> surfaces;
  std::vector<bool> members;
  int order = 0;
  double gap = 0.0;
  bool operator==(const QsUndoState&) const = default;
};

QsUndoState qs_undo_state(QsCoreScene& s) {
  QsUndoState state;
  for (const KorCgCurve* curve : qs_selected(s.function))
    state.curves.emplace_back(curve->start_position(), curve->end_position());
  KorArray<Kor3dPoint> knots;
  s.function.get_knots(knots);
  state.knots.assign(knots.begin(), knots.end());
  state.n_faces = s.function.faces().size();
  for (KorDMObject* surface : s.function.get_new_surfaces()) {
    state.surfaces.push_back(surface);
    state.members.push_back(s.objects.is_member(surface));
  }
  state.order = s.function.order();
  state.gap = s.function.gap_tolerance();
  return state;
}

// Four lines around the unit square, each reaching past the corners.
KorArray<KorCgEntity*> qs_square_network(double size) {
  // Each line starts 0.5 before one corner and ends 0.5 past the next; for size 1 it runs from
  // -0.5 to 1.5. The corners are thus true crossings within the lines and not touching ends.
  return KorArray<KorCgEntity*>{new KorCgLine(Kor3dPoint(-0.5, 0, 0), Kor3dVector(size + 1.0, 0, 0)),
                                new KorCgLine(Kor3dPoint(-0.5, size, 0), Kor3dVector(size + 1.0, 0, 0)),
                                new KorCgLine(Kor3dPoint(0, -0.5, 0), Kor3dVector(0, size + 1.0, 0)),
                                new KorCgLine(Kor3dPoint(size, -0.5, 0), Kor3dVector(0, size + 1.0, 0))};
}

}  // namespace

TEST(KorDMFuncQuickSurfacingData, UndoAndRedoRestoreSelectionStructureSurfacesAndMembership) {
  KorCMCache cache;
  // The scene is declared after the cache it points to, so it ends first.
  QsCoreScene s(&cache);
  ASSERT_TRUE(cache.open_step(2));
  KorDMFuncQuickSurfacingParameter p = s.record();
  ASSERT_TRUE(s.function.set_parameter(p));
  s.function.set_selected_curves(qs_square_network(1.0));
  ASSERT_TRUE(cache.close_step());
  // Snapshots are taken after each step is closed, so they describe exactly what going back to
  // that step has to restore.
  const QsUndoState first = qs_undo_state(s);
  ASSERT_TRUE(cache.open_step(3));
  s.function.set_selected_curves(qs_square_network(2.0));
  ASSERT_TRUE(cache.close_step());
  const QsUndoState second = qs_undo_state(s);
  ASSERT_TRUE(cache.open_step(4));
  p.order = 3;
  p.gap_tolerance = 0.4;
  ASSERT_TRUE(s.function.set_parameter(p));
  ASSERT_TRUE(cache.close_step());
  const QsUndoState third = qs_undo_state(s);
  ASSERT_EQ(first.curves.size(), 4u);
  // The two selections must differ, and each step must have made surfaces; otherwise restoring the
  // wrong step would go unnoticed.
  ASSERT_NE(first.curves, second.curves);
  ASSERT_EQ(third.order, 3);
  ASSERT_FALSE(first.surfaces.empty());
  ASSERT_FALSE(second.surfaces.empty());
  ASSERT_FALSE(third.surfaces.empty());

  const QsUndoState* const states[] = {&first, &second, &third};
  // A code names the step whose closing state is wanted. Starting after step 4, the calls go back
  // to 3 and 2 and then forward through 3 to 4, so each state but the first is reached in both
  // directions or by redo.
  const std::pair<int, const QsUndoState*> steps[] = {{3, &second}, {2, &first}, {3, &second}, {4, &third}};
  for (const auto& [code, expected] : steps) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(cache.undo_redo(code));
    const QsUndoState now = qs_undo_state(s);
    EXPECT_EQ(now.curves, expected->curves);
    EXPECT_EQ(now.knots, expected->knots);
    EXPECT_EQ(now.n_faces, expected->n_faces);
    EXPECT_EQ(now.surfaces, expected->surfaces);
    for (bool member : now.members) {
      EXPECT_TRUE(member);
    }
    // The set holds this step's surfaces and none of the other steps'.
    EXPECT_EQ(s.objects.n_objects(), static_cast<int>(expected->surfaces.size()));
    for (const QsUndoState* other : states) {
      for (KorDMObject* surface : other->surfaces) {
        if (std::find(expected->surfaces.begin(), expected->surfaces.end(), surface) == expected->surfaces.end()) {
          EXPECT_FALSE(s.objects.is_member(surface));
        }
      }
    }
    EXPECT_EQ(now.order, expected->order);
    EXPECT_EQ(now.gap, expected->gap);
  }
}

TEST(KorDMFuncQuickSurfacingData, DeleteObjectTakesTheSurfacesOutAndEndsTheData) {
  QsCoreScene s;
  KorDMFuncQuickSurfacingParameter p = s.record();
  ASSERT_TRUE(s.function.set_parameter(p));
  KorArray<Kor3dPoint> net;
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) net.append(Kor3dPoint(i, j, 0));
  KorCgEntity* entity = new KorCgBezierSurface(1, 1, net, nullptr, true);
  auto* surface = new KorDMObject(entity, nullptr);
  ASSERT_TRUE(s.objects.add_object(surface, false, true));
  // No network is computed in this test. The surface is entered by hand in the set and in the
  // function's list, the two places that a computed surface would be in as well.
  QsCoreAccess::data(s.function).new_surfaces.append(surface);
  KorAssertionRecorder recorder;
  s.function.delete_object();
  // The function takes out the surfaces it lists, so the set doesn't keep objects that no function
  // looks after any more.
  EXPECT_EQ(s.objects.n_objects(), 0);
  EXPECT_FALSE(s.function.is_valid());
  EXPECT_TRUE(s.function.is_physically_deletable());
  // A second call finds the function no longer valid.
  s.function.delete_object();
  ASSERT_FALSE(recorder.empty());
  EXPECT_EQ(recorder.stems_and_lines().front(), (std::pair<std::string, int>{"kordmfuncquicksurfacing", 520}));
}

// The selected curve objects end with the function's deletion: without a
// cache at once, with a cache as the step's (undo brings them back).
TEST(KorDMFuncQuickSurfacingData, DeleteObjectEndsTheSelectedCurveObjects) {
  {
    QsCoreScene s;
    // Counted before the function makes any object. The same number at the end shows that the
    // surfaces are gone as well as the curves that are checked one by one.
    const int before = KorDMObject::n_registered();
    KorDMFuncQuickSurfacingParameter p = s.record();
    ASSERT_TRUE(s.function.set_parameter(p));
    s.function.set_selected_curves(qs_square_network(1.0));
    std::vector<KorDMObject*> curves;
    for (const auto& entry : s.function.selected_curves()) curves.push_back(entry.first);
    ASSERT_FALSE(curves.empty());
    s.function.delete_object();
    // These pointers may lead to deleted objects by now. They are only looked up in the register
    // and never followed.
    for (KorDMObject* curve : curves) {
      EXPECT_FALSE(KorDMObject::is_registered(curve));
    }
    EXPECT_EQ(KorDMObject::n_registered(), before);
  }
  {
    KorCMCache cache;
    QsCoreScene s(&cache);
    ASSERT_TRUE(cache.open_step(2));
    KorDMFuncQuickSurfacingParameter p = s.record();
    ASSERT_TRUE(s.function.set_parameter(p));
    s.function.set_selected_curves(qs_square_network(1.0));
    ASSERT_TRUE(cache.close_step());
    std::vector<KorDMObject*> curves;
    for (const auto& entry : s.function.selected_curves()) curves.push_back(entry.first);
    ASSERT_FALSE(curves.empty());
    ASSERT_TRUE(cache.open_step(3));
    s.function.delete_object();
    ASSERT_TRUE(cache.close_step());
    for (KorDMObject* curve : curves) {
      // With a cache an ended object may still be registered, but it must not be valid. The
      // register is asked first, so that is_valid is called only on an object that exists.
      EXPECT_FALSE(KorDMObject::is_registered(curve) && curve->is_valid());
    }
    ASSERT_TRUE(cache.undo_redo(2));
    EXPECT_TRUE(s.function.is_valid());
    for (KorDMObject* curve : curves) {
      EXPECT_TRUE(KorDMObject::is_registered(curve) && curve->is_valid());
    }
  }
}

TEST(KorDMFuncQuickSurfacingData, MeshesReplaceTheSurfacesOnlyForRepresentationThree) {
  for (int rep_type : {1, 2, 3}) {
    SCOPED_TRACE(rep_type);
    QsCoreScene s;
    KorDMFuncQuickSurfacingParameter p = s.record();
    p.rep_type = rep_type;
    p.absolute_value = 0.05;
    ASSERT_TRUE(s.function.set_parameter(p));
    KorArray<Kor3dPoint> net;
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) net.append(Kor3dPoint(i, j, (i == 1 && j == 1) ? 1.0 : 0.0));
    KorCgEntity* entity = new KorCgBezierSurface(2, 2, net, nullptr, true);
    // Copied before the surface is handed over, because the conversion to a mesh takes the surface
    // out. The mesh vertices are measured against this copy.
    const std::unique_ptr<KorCgBezierSurface> shape(static_cast<KorCgBezierSurface*>(entity->clone()));
    auto* surface = new KorDMObject(entity, nullptr);
    ASSERT_TRUE(s.objects.add_object(surface, false, true));
    auto& data = QsCoreAccess::data(s.function);
    data.new_surfaces.append(surface);
    auto* face = new KorDMFuncQuickSurfacing::Face();
    // The surface is listed in the function and in its face. The conversion has to replace it in
    // both places, or the face would go on pointing at an object that is no longer in the set.
    face->surfaces.append(surface);
    data.faces.append(face);
    KorAssertionRecorder recorder;
    QsCoreAccess::convert(s.function);
    EXPECT_TRUE(recorder.empty());
    ASSERT_EQ(s.function.get_new_surfaces().size(), 1u);
    KorDMObject* result = s.function.get_new_surfaces()[0];
    EXPECT_TRUE(s.objects.is_member(result));
    EXPECT_EQ(s.objects.n_objects(), 1);
    EXPECT_EQ(face->surfaces[0], result);
    // Representations 1 and 2 are left alone: the same object stays, not an equal new one.
    // Everything after this concerns meshes only.
    if (rep_type != 3) {
      EXPECT_EQ(result, surface);
      continue;
    }
    const auto* mesh = dynamic_cast<const KorScScan*>(result->get_working_entity());
    ASSERT_NE(mesh, nullptr);
    // Four vertices would be just the corners. The raised middle needs more, so the surface was
    // really divided.
    EXPECT_GT(mesh->n_vertices(), 4u);
    // Every mesh vertex lies on the surface at its own (u, v).
    for (std::size_t v = 0; v < result->get_discretization(1)->n_points(); ++v) {
      const Kor3dPoint point = result->get_discretization(1)->points()[v];
      double distance = 0.0;
      KorUVPar uv;
      ASSERT_TRUE(KelCgSrfDistPt(shape.get(), point, 1e-12, uv, distance).ok());
      EXPECT_LT(distance, 1e-9);
    }
  }
}

// ---- parameter changes on a computed network -------------------------------------------------------

namespace {

// A 2 x 2 grid of cells: three lines each way over [0, 2], reaching past
// the outer ones.
KorArray<KorCgEntity*> qs_core_grid() {
  KorArray<KorCgEntity*> lines;
  for (int k = 0; k <= 2; ++k) {
    // The lines get higher with k in both directions, so those crossing at (i, j) are 0.1 times
    // the difference of i and j apart, at most 0.2. That is within the gap tolerances 0.5 and 0.3
    // used below, so the grid holds together under both.
    lines.append(new KorCgLine(Kor3dPoint(-0.5, k, 0.1 * k), Kor3dVector(3.0, 0, 0)));
    lines.append(new KorCgLine(Kor3dPoint(k, -0.5, 0.1 * k), Kor3dVector(0, 3.0, 0.0)));
  }
  return lines;
}

// The knots are told apart by their creation numbers: a rebuilt knot may
// take the memory of a knot that ended.
struct QsCoreNetwork {
  std::vector<KorDMObject*> surfaces;
  std::vector<long> knots;
  std::vector<const KorDMFuncQuickSurfacing::Connection*> connections;
};

QsCoreNetwork qs_core_network(const KorDMFuncQuickSurfacing& f) {
  QsCoreNetwork n;
  for (KorDMObject* s : f.get_new_surfaces()) n.surfaces.push_back(s);
  // A missing knot is noted as 0 instead of being skipped, so the lists keep their length and
  // places.
  for (const KorDMFuncQuickSurfacing::Knot* k : f.knots()) n.knots.push_back(k ? k->serial : 0);
  for (const auto& entry : f.connections())
    for (const KorDMFuncQuickSurfacing::Connection* c : *entry.second) n.connections.push_back(c);
  return n;
}

}  // namespace

TEST(KorDMFuncQuickSurfacing, ParameterChangesRefitReplaceOrRebuildTheNetwork) {
  KorCMCache cache;
  QsCoreScene s(&cache);
  // Set before the curves are selected, so that the network is built with these values and not
  // with those the topology started with.
  s.modifier.get_topo(1)->set_parameter(KorDMParam::Topo(1, true, false, false, 1e-3, 0.01, 0.05, 0.01, 1e-3, 0.01,
                                                         0.05, 0.01, false, false, false, false, 28, 24, 11, 19));
  KorDMFuncQuickSurfacingParameter p = s.record();
  p.rep_type = 2;
  ASSERT_TRUE(cache.open_step(2));
  ASSERT_TRUE(s.function.set_parameter(p));
  s.function.set_selected_curves(qs_core_grid());
  ASSERT_TRUE(cache.close_step());
  const QsCoreNetwork built = qs_core_network(s.function);
  ASSERT_EQ(built.surfaces.size(), 4u);
  auto members = [&](const std::vector<KorDMObject*>& surfaces) {
    int n = 0;
    for (KorDMObject* surface : surfaces) n += s.objects.is_member(surface) ? 1 : 0;
    return n;
  };
  // The point in the middle of the parameter range stands for the shape: it moves when the surface
  // is refitted. An object that is no surface gives the origin.
  auto surface_point = [](const KorDMObject* object) {
    const auto* surface = dynamic_cast<const KorCgSurface*>(object->get_working_entity());
    return surface ? surface->position(KorUVPar(0.5, 0.5)) : Kor3dPoint(0, 0, 0);
  };
  const Kor3dPoint before = surface_point(built.surfaces[0]);

  // The same values again: nothing is recomputed.
  EXPECT_TRUE(s.function.set_parameter(p));
  const QsCoreNetwork again = qs_core_network(s.function);
  EXPECT_EQ(again.surfaces, built.surfaces);
  EXPECT_EQ(again.knots, built.knots);
  EXPECT_EQ(again.connections, built.connections);
  EXPECT_EQ(surface_point(again.surfaces[0]), before);

  // Smoothing and order: the same objects with new geometry, the same structure.
  ASSERT_TRUE(cache.open_step(3));
  p.smoothing_factor = 2.0;
  p.order = 3;
  EXPECT_FALSE(s.function.set_parameter(p));
  ASSERT_TRUE(cache.close_step());
  const QsCoreNetwork refit = qs_core_network(s.function);
  EXPECT_EQ(refit.surfaces, built.surfaces);
  EXPECT_EQ(refit.knots, built.knots);
  EXPECT_EQ(refit.connections, built.connections);
  EXPECT_EQ(members(refit.surfaces), 4);
  const auto* quadratic = dynamic_cast<const KorCgControlPointSurface*>(refit.surfaces[0]->get_working_entity());
  ASSERT_NE(quadratic, nullptr);
  // Order 3 with one segment has 3 + 1 - 1 = 3 control points in each direction, so the new order
  // has reached the surface and not only the record.
  EXPECT_EQ(quadratic->n_control_points_u(), 3u);
  EXPECT_GT(surface_point(refit.surfaces[0]).distance(before), 0.0);

  // Meshes: new objects in the set, the surfaces out of it.
  ASSERT_TRUE(cache.open_step(4));
  p.rep_type = 3;
  EXPECT_TRUE(s.function.set_parameter(p));
  ASSERT_TRUE(cache.close_step());
  const QsCoreNetwork meshed = qs_core_network(s.function);
  ASSERT_EQ(meshed.surfaces.size(), 4u);
  EXPECT_EQ(members(meshed.surfaces), 4);
  // The replaced surfaces are out of the set, yet they aren't lost: the last step of this test
  // brings these same objects back.
  EXPECT_EQ(members(built.surfaces), 0);
  for (KorDMObject* mesh : meshed.surfaces) {
    EXPECT_NE(dynamic_cast<const KorScScan*>(mesh->get_working_entity()), nullptr);
  }
  EXPECT_EQ(s.objects.n_objects(), 4);

  // The gap tolerance rebuilds knots, connections and surfaces.
  ASSERT_TRUE(cache.open_step(5));
  p.rep_type = 2;
  p.gap_tolerance = 0.3;
  EXPECT_TRUE(s.function.set_parameter(p));
  ASSERT_TRUE(cache.close_step());
  const QsCoreNetwork rebuilt = qs_core_network(s.function);
  ASSERT_EQ(rebuilt.surfaces.size(), 4u);
  EXPECT_EQ(members(rebuilt.surfaces), 4);
  EXPECT_EQ(s.objects.n_objects(), 4);
  // The largest gap in the grid is 0.2, still below the new tolerance of 0.3, so the same
  // crossings are found again. Their creation numbers must all be new, which shows that the knots
  // were rebuilt and not kept.
  EXPECT_EQ(rebuilt.knots.size(), built.knots.size());
  for (const long knot : rebuilt.knots) {
    EXPECT_EQ(std::find(built.knots.begin(), built.knots.end(), knot), built.knots.end()) << knot;
  }
  for (KorDMObject* surface : rebuilt.surfaces) {
    EXPECT_EQ(std::find(meshed.surfaces.begin(), meshed.surfaces.end(), surface), meshed.surfaces.end());
  }

  // Undo back to the first step brings the first surfaces back into the set.
  ASSERT_TRUE(cache.undo_redo(2));
  EXPECT_EQ(qs_core_network(s.function).surfaces, built.surfaces);
  EXPECT_EQ(members(built.surfaces), 4);
  EXPECT_EQ(s.objects.n_objects(), 4);
}

TEST(KorDMFuncQuickSurfacing, SparseAndOddNetworksGiveTheirFacesWithinBounds) {
  // One curve has no loop; two crossing curves get the fallback face; a
  // dangling curve is left out; separate parts give a face each; orders of 1
  // and above the kernel's largest are clamped (and written back).
  struct Case {
    const char* name;
    std::function<KorArray<KorCgEntity*>()> make;
    int order;
    std::size_t faces;
    int degree;
  };
  const Case cases[] = {
      {"one_curve", [] { return KorArray<KorCgEntity*>{new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0))}; }, 4,
       0, 3},
      {"two_crossing_curves",
       [] {
         return KorArray<KorCgEntity*>{new KorCgLine(Kor3dPoint(-1, 0, 0), Kor3dVector(2, 0, 0)),
                                       new KorCgLine(Kor3dPoint(0, -1, 0), Kor3dVector(0, 2, 0))};
       },
       4, 1, 3},
      {"square_with_a_dangling_curve",
       [] {
         KorArray<KorCgEntity*> all = qs_square_network(1.0);
         // The extra line starts at a corner of the square and runs outwards, so it touches the
         // network at one end only and closes no loop. The square alone gives the face.
         all.append(new KorCgLine(Kor3dPoint(1, 1, 0), Kor3dVector(2, 2, 0)));
         return all;
       },
       4, 1, 3},
      {"two_separate_squares",
       [] {
         KorArray<KorCgEntity*> all = qs_square_network(1.0);
         for (KorCgEntity* e : qs_square_network(1.0)) {
           // The second square is moved by 5, far beyond its own size, so that the two networks
           // share no crossing.
           e->transform(Kor3dTransform::translation(Kor3dVector(5, 0, 0)));
           all.append(e);
         }
         return all;
       },
       4, 2, 3},
      {"order_one", [] { return qs_square_network(1.0); }, 1, 1, 1},
      {"order_thirty", [] { return qs_square_network(1.0); }, 30, 1, KorSb::max_degree()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QsCoreScene s;
    s.modifier.get_topo(1)->set_parameter(KorDMParam::Topo(1, true, false, false, 1e-3, 0.01, 0.05, 0.01, 1e-3, 0.01,
                                                           0.05, 0.01, false, false, false, false, 28, 24, 11, 19));
    KorDMFuncQuickSurfacingParameter p = s.record();
    p.order = c.order;
    ASSERT_TRUE(s.function.set_parameter(p));
    // The order is written back as degree + 1. An order of 1 is raised to 2, a straight surface,
    // and 30 is lowered to one more than the largest degree of the kernel.
    EXPECT_EQ(p.order, c.degree + 1);
    s.function.set_selected_curves(c.make());
    EXPECT_EQ(s.function.faces().size(), c.faces);
    // Each face has exactly one surface, and the set holds nothing else. With a single curve all
    // three counts are zero and the loop below has nothing to check.
    EXPECT_EQ(s.function.get_new_surfaces().size(), c.faces);
    EXPECT_EQ(s.objects.n_objects(), static_cast<int>(c.faces));
    for (KorDMObject* surface : s.function.get_new_surfaces()) {
      EXPECT_TRUE(s.objects.is_member(surface));
      const auto* net = dynamic_cast<const KorCgControlPointSurface*>(surface->get_working_entity());
      ASSERT_NE(net, nullptr);
      EXPECT_EQ(static_cast<int>(net->n_control_points_u()), c.degree + 1);
    }
  }
}
