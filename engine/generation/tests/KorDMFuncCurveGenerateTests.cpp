// Tests of the curve-generation function: parameter clamping and changes,
// point editing, the run protocol, finishing, deletion and undo under a
// cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "CurveGenerateTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCMCache.h"
#include "KorCgSplineCurve.h"

// Drives one curve-generation function through its public calls and compares the result with fixed
// tables, hand-built geometry or earlier snapshots. A test first sets the parameters, then feeds
// points, which makes the function rebuild its curves and their joints, and finally runs,
// finishes, edits or deletes the result. Parameters must come first, because the point calls
// depend on the mode they select. The curve objects are shared between the function and an object
// set, so many tests check both sides. The recorder is declared ahead of the scene and collects
// assertion reports, which are compared as pairs of module name and number.
static_assert(!std::is_copy_constructible_v<KorDMFuncCurveGenerate>);

namespace {

// The arguments of set_parameter that the tables vary.
struct CrvGenArgs {
  // The defaults are a valid mode 1 setup in which no value needs clamping: order 4 is exactly the
  // minimum for continuity 1. Tests therefore change one field at a time and know that any
  // difference comes from that field.
  int order = 4;
  int segments = 1;
  int continuity = 1;
  int mode = 1;
  int express_type = 1;
  int rep_type = 1;
  bool open = true;
  bool option_flag = false;
  int option_int = 0;
  double option_real = 0.0;
  double smoothing = 0.0;
  double chain_tolerance = 0.1;
  bool show_points = false;
};

// The result means "something changed", not "accepted". The first accepted call and a refused call
// both return false, so callers that must tell them apart also look at parameters_set(), the
// stored values or the recorded reports.
bool crvgen_set(KorDMFuncCurveGenerate& f, KorDMObjectSet* set, const CrvGenArgs& a) {
  return f.set_parameter(set, a.order, a.segments, a.continuity, a.mode, a.express_type, a.rep_type, a.open,
                         a.option_flag, a.option_int, a.option_real, a.smoothing, a.chain_tolerance, a.show_points);
}

// Rows are filled by position, so the order of the members here is part of the table's format.
// Several neighbouring members are plain ints, and swapping two of them would still compile.
struct CrvClampRow {
  const char* name;
  CrvGenArgs in;
  // Stored: order, segments, continuity, mode, express type, rep type, open,
  // express degree, follow factor.
  int order;
  int segments;
  int continuity;
  int mode;
  int express_type;
  int rep_type;
  bool open;
  // Follows from the stored express type, not the requested one: type 1 gives 3, type 2 gives 4
  // and type 3 gives 1.
  int express_degree;
  // Stays at 0.1 for express type 1 whatever the smoothing is. For types 2 and 3 it comes from the
  // size of the smoothing with 1.0 as the upper end: -0.4 gives 0.4 and 2.5 gives 1.0.
  double follow_factor;
};

// GoogleTest finds this operator when it prints a parameter, so a failing case shows its row name
// instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const CrvClampRow& row) {
  return out << row.name;
}

// Sets only the arguments that the clamping rules look at. The option values, the chain tolerance
// and the point display keep their defaults.
CrvGenArgs crvgen_args(int order, int segments, int continuity, int mode, int type, int rep, bool open,
                       double smoothing) {
  CrvGenArgs a;
  a.order = order;
  a.segments = segments;
  a.continuity = continuity;
  a.mode = mode;
  a.express_type = type;
  a.rep_type = rep;
  a.open = open;
  a.smoothing = smoothing;
  return a;
}

// In mode 1 the order is first raised to 2 * (continuity + 1) and then capped at 16: order 1 with
// continuity 3 becomes 8, order 10 with continuity 2 stays because its minimum is 6, and order 20
// becomes 16. In mode 2 the range is simply 2 to 16. Outside mode 3 the express type falls back to
// 1. In mode 3, types 2 and 3 override other arguments: continuity 0, rep type 3 and open sets,
// even if the caller asked for something else.
const CrvClampRow kCrvClampRows[] = {
    {"ModeOneContinuityThreeRaisesTheOrder", crvgen_args(1, 0, 3, 1, 0, 0, false, 0.0), 8, 1, 3, 1, 1, 1, false, 3,
     0.1},
    {"ModeOneKeepsAnOrderAboveItsMinimum", crvgen_args(10, 2, 2, 1, 1, 2, true, 0.0), 10, 2, 2, 1, 1, 2, true, 3, 0.1},
    {"ModeOneOrderStillCappedAtSixteen", crvgen_args(20, 2, 3, 1, 1, 2, true, 0.0), 16, 2, 3, 1, 1, 2, true, 3, 0.1},
    {"ExpressTypeTwoForcesPolygonsAndOpenSets", crvgen_args(5, 3, 2, 3, 2, 1, false, -0.4), 5, 3, 0, 3, 2, 3, true, 4,
     0.4},
    {"ExpressTypeSevenBecomesThree", crvgen_args(5, 3, 2, 3, 7, 2, false, 2.5), 5, 3, 0, 3, 3, 3, true, 1, 1.0},
    {"ExpressTypeBelowOneIsOne", crvgen_args(5, 3, 2, 3, 0, 2, false, 0.5), 5, 3, 2, 3, 1, 2, false, 3, 0.1},
    {"ExpressTypeCountsOnlyInModeThree", crvgen_args(4, 1, 1, 1, 3, 2, false, 0.5), 4, 1, 1, 1, 1, 2, false, 3, 0.1},
    {"ChainOrderCappedAtSixteen", crvgen_args(20, 1, 1, 2, 1, 1, true, 0.0), 16, 1, 1, 2, 1, 1, true, 3, 0.1},
    {"ChainOrderAtLeastTwo", crvgen_args(1, 1, 1, 2, 1, 1, true, 0.0), 2, 1, 1, 2, 1, 1, true, 3, 0.1},
    {"ModeRepAndContinuityClamped", crvgen_args(4, -3, 5, 9, 2, 0, true, 0.0), 4, 1, 3, 6, 1, 1, true, 3, 0.1},
    {"PolygonsAboveModeTwoDropTheContinuity", crvgen_args(4, 1, 2, 4, 1, 7, true, 0.0), 4, 1, 0, 4, 1, 3, true, 3, 0.1},
    {"PolygonsInModeTwoKeepTheContinuity", crvgen_args(4, 1, 2, 2, 1, 3, true, 0.0), 4, 1, 2, 2, 1, 3, true, 3, 0.1},
};

// Carries the parameter only. Each table needs a fixture class of its own, since GoogleTest ties
// the parameter type and the instantiation to the fixture.
class KorDMFuncCurveGenerateClamp : public ::testing::TestWithParam<CrvClampRow> {};

}  // namespace

TEST_P(KorDMFuncCurveGenerateClamp, TheFirstCallStoresTheClampedParametersAndReportsNoChange) {
  const CrvClampRow& row = GetParam();
  KorAssertionRecorder recorder;
  CrvGenScene s;
  // False although the values are stored: on a first call there is no earlier state to differ
  // from.
  EXPECT_FALSE(crvgen_set(s.function, &s.objects, row.in));
  int order = 0, segments = 0, continuity = 0, mode = 0, type = 0, rep = 0;
  bool open = false;
  // No row passes -1.0, so this start value would show up if get_parameter left the argument
  // untouched.
  double smoothing = -1.0;
  s.function.get_parameter(order, segments, continuity, mode, type, rep, open, smoothing);
  EXPECT_EQ(order, row.order);
  EXPECT_EQ(segments, row.segments);
  EXPECT_EQ(continuity, row.continuity);
  EXPECT_EQ(mode, row.mode);
  EXPECT_EQ(type, row.express_type);
  EXPECT_EQ(rep, row.rep_type);
  EXPECT_EQ(open, row.open);
  // The smoothing is kept exactly as passed, sign included. Only the follow factor derived from it
  // is limited, so the row with -0.4 stores -0.4 here and 0.4 there.
  EXPECT_EQ(smoothing, row.in.smoothing);
  EXPECT_EQ(s.function.express_degree(), row.express_degree);
  EXPECT_DOUBLE_EQ(s.function.follow_factor(), row.follow_factor);
  EXPECT_TRUE(s.function.parameters_set());
  EXPECT_TRUE(s.function.get_new_curves(false).empty());
  EXPECT_TRUE(crvgen_quiet(recorder));
}

// The row name becomes part of the test name, so it must be unique within the table and consist of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Rows, KorDMFuncCurveGenerateClamp, ::testing::ValuesIn(kCrvClampRows),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

struct CrvChangeRow {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing. It edits
  // the arguments of the first call in place, so the second call differs from the first in that
  // one field.
  void (*change)(CrvGenArgs&);
  bool changed;
  // Whether the curve objects stay (rebuilt in place) or are replaced.
  bool objects_kept;
};

std::ostream& operator<<(std::ostream& out, const CrvChangeRow& row) {
  return out << row.name;
}

const CrvChangeRow kCrvChangeRows[] = {
    {"Nothing", [](CrvGenArgs&) {}, false, true},
    {"ShowPointsOnly", [](CrvGenArgs& a) { a.show_points = true; }, false, true},
    {"Order", [](CrvGenArgs& a) { a.order = 6; }, true, true},
    {"Segments", [](CrvGenArgs& a) { a.segments = 3; }, true, true},
    {"Continuity", [](CrvGenArgs& a) { a.continuity = 0; }, true, true},
    {"OpenFlag", [](CrvGenArgs& a) { a.open = false; }, true, true},
    {"Smoothing", [](CrvGenArgs& a) { a.smoothing = 1e-9; }, true, true},
    {"RepType", [](CrvGenArgs& a) { a.rep_type = 2; }, true, false},
    {"OptionFlag", [](CrvGenArgs& a) { a.option_flag = true; }, true, false},
    {"OptionInt", [](CrvGenArgs& a) { a.option_int = 2; }, true, false},
    {"OptionReal", [](CrvGenArgs& a) { a.option_real = 0.5; }, true, false},
    {"ChainTolerance", [](CrvGenArgs& a) { a.chain_tolerance = 0.2; }, true, false},
};

class KorDMFuncCurveGenerateChange : public ::testing::TestWithParam<CrvChangeRow> {};

}  // namespace

TEST_P(KorDMFuncCurveGenerateChange, ALaterCallReportsAChangeAndRebuildsTheCurves) {
  const CrvChangeRow& row = GetParam();
  KorAssertionRecorder recorder;
  CrvGenScene s;
  CrvGenArgs args;
  ASSERT_FALSE(crvgen_set(s.function, &s.objects, args));
  const KorArray<Kor3dPoint> points = crvgen_zigzag(4);
  s.append_points(points);
  // A copy on purpose: the second call rebuilds the function's own array, and the old addresses
  // are needed for the comparison. They are only compared afterwards, never dereferenced, since a
  // replaced object may be gone.
  const KorArray<KorDMObject*> before = s.curves();
  // Rep type 1 makes one curve for each pair of consecutive points, so four points give three.
  ASSERT_EQ(before.size(), 3u);
  row.change(args);
  EXPECT_EQ(crvgen_set(s.function, &s.objects, args), row.changed);
  const KorArray<KorDMObject*>& after = s.curves();
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after[0] == before[0], row.objects_kept);
  // Every curve object the function holds is in the set, and only those.
  EXPECT_EQ(s.objects.n_objects(), static_cast<int>(after.size()));
  for (const KorDMObject* curve : after) EXPECT_TRUE(s.objects.is_member(const_cast<KorDMObject*>(curve)));
  // The rebuilt curves still start at the first point.
  const KorCgControlPointCurve* first = CrvGenScene::curve_of(after[0]);
  EXPECT_LT(first->point_at(first->start_param()).distance(points[0]), 1e-12);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

INSTANTIATE_TEST_SUITE_P(Rows, KorDMFuncCurveGenerateChange, ::testing::ValuesIn(kCrvChangeRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KorDMFuncCurveGenerate, RefusedParameterCallsStoreNothing) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  KorDMObjectSet other{&s.control, 1, 1};
  CrvGenArgs args;
  EXPECT_FALSE(crvgen_set(s.function, nullptr, args));
  EXPECT_FALSE(s.function.parameters_set());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The three real-valued arguments are tried one at a time through member pointers, so each has
  // to be checked for NaN by itself. Each attempt leaves its own report with number 515.
  for (double CrvGenArgs::*field : {&CrvGenArgs::smoothing, &CrvGenArgs::option_real, &CrvGenArgs::chain_tolerance}) {
    CrvGenArgs bad = args;
    bad.*field = nan;
    EXPECT_FALSE(crvgen_set(s.function, &s.objects, bad));
  }
  EXPECT_FALSE(s.function.parameters_set());
  // The earlier refusals must not count as a first call. If one had stored anything, this call
  // could report a change and return true.
  ASSERT_FALSE(crvgen_set(s.function, &s.objects, args));
  CrvGenArgs changed = args;
  changed.order = 7;
  // Once configured, the function is bound to its object set and its mode. The order of 7 travels
  // along in both refused calls, so finding order 4 afterwards shows that a refusal drops the
  // whole call and not just the offending argument.
  EXPECT_FALSE(crvgen_set(s.function, &other, changed));
  changed.mode = 2;
  EXPECT_FALSE(crvgen_set(s.function, &s.objects, changed));
  int order = 0, segments = 0, continuity = 0, mode = 0, type = 0, rep = 0;
  bool open = false;
  double smoothing = 0.0;
  s.function.get_parameter(order, segments, continuity, mode, type, rep, open, smoothing);
  EXPECT_EQ(order, 4);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(s.function.object_set(), &s.objects);
  EXPECT_EQ(crvgen_reports(recorder), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 514},
                                                                                {"kordmfunccurvegenerate", 515},
                                                                                {"kordmfunccurvegenerate", 515},
                                                                                {"kordmfunccurvegenerate", 515},
                                                                                {"kordmfunccurvegenerate", 575},
                                                                                {"kordmfunccurvegenerate", 575}}));
}

// ---- point editing

TEST(KorDMFuncCurveGenerate, SetPointRefusesPointsEqualToANeighbourAndNonFinitePoints) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(3);
  s.append_points(points);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(s.function.set_point(1, points[0]));
  // Equality with a neighbour is judged with a tolerance: a distance of 1e-12 still counts as the
  // same point.
  EXPECT_FALSE(s.function.set_point(1, points[2] + Kor3dVector(1e-12, 0.0, 0.0)));
  // An index past the end means "append". The new point's only neighbour is then the last one,
  // points[2], which it equals, so it is refused like an edit in the middle.
  EXPECT_FALSE(s.function.set_point(7, points[2]));
  EXPECT_FALSE(s.function.set_point(7, Kor3dPoint(inf, 0.0, 0.0)));
  const KorArray<Kor3dPoint>& kept = s.function.local_data()->point_infos[0]->points;
  ASSERT_EQ(kept.size(), points.size());
  for (std::size_t i = 0; i < points.size(); ++i) EXPECT_EQ(kept[i], points[i]) << i;
  EXPECT_EQ(recorder.count_of("kordmfunccurvegenerate", 743), 4u);
  // A point that differs from its neighbours replaces the old one.
  EXPECT_TRUE(s.function.set_point(1, Kor3dPoint(5.0, 5.0, 5.0)));
  EXPECT_EQ(s.function.local_data()->point_infos[0]->points[1], Kor3dPoint(5.0, 5.0, 5.0));
}

TEST(KorDMFuncCurveGenerate, PointEditsOutsideTheTwoPointModesAreRefused) {
  // Both modes refuse all three edits, each with its own report number, and no empty point set may
  // be left behind by the attempt.
  for (const int mode : {3, 4}) {
    KorAssertionRecorder recorder;
    CrvGenScene s;
    s.configure(4, 1, 0, mode, 1, true);
    EXPECT_FALSE(s.function.set_point(0, Kor3dPoint(1.0, 0.0, 0.0)));
    s.function.insert_point(0);
    s.function.remove_point(0);
    EXPECT_TRUE(s.function.local_data()->point_infos.empty());
    EXPECT_TRUE(s.function.get_points().empty());
    EXPECT_EQ(crvgen_reports(recorder),
              (std::vector<std::pair<std::string, int>>{
                  {"kordmfunccurvegenerate", 690}, {"kordmfunccurvegenerate", 752}, {"kordmfunccurvegenerate", 802}}));
  }
}

TEST(KorDMFuncCurveGenerate, AnInnerControlPointOfABezierChainMarksItsSegmentAsChanged) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(3, 1, 0, 2, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(5);
  s.append_points(points);
  // With order 3 a segment takes three control points and shares its end point with the next one,
  // so five points give (5 - 1) / (3 - 1) = 2 segments, over points 0 to 2 and 2 to 4. Point 3
  // lies inside the second, which is why curves()[1] is expected below.
  ASSERT_EQ(s.curves().size(), 2u);
  ASSERT_TRUE(s.function.set_point(3, points[3] + Kor3dVector(0.0, 0.0, 1.0)));
  EXPECT_EQ(s.function.changed_curve(), s.curves()[1]);
  // init hands it to the adjustment and forgets it.
  bool global_modelling = false;
  bool references = false;
  EXPECT_TRUE(s.function.init(global_modelling, references));
  EXPECT_EQ(s.function.changed_curve(), nullptr);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerate, InsertPointPutsTheNewPointOnTheCurveOrBetweenTheOldNeighbours) {
  KorAssertionRecorder recorder;
  const KorArray<Kor3dPoint> points = crvgen_zigzag(4);
  {
    // Mode 1, one spline: the curve at the mean of the two points' parameters.
    CrvGenScene s;
    s.configure(4, 1, 1, 1, 2, true);
    s.append_points(points);
    const auto* curve = dynamic_cast<const KorCgCurve*>(s.curves()[0]->get_stored_entity());
    // The new point goes between points 1 and 2, so their two parameters are averaged. The
    // expected position must be evaluated before insert_point, because the insertion regenerates
    // the curve.
    const double t = 0.5 * (s.function.local_data()->update_pars[1]->get_param() +
                            s.function.local_data()->update_pars[2]->get_param());
    Kor3dPoint expected;
    curve->evaluate(t, KorEvalFromRight, &expected);
    s.function.insert_point(1);
    const KorArray<Kor3dPoint>& now = s.function.local_data()->point_infos[0]->points;
    ASSERT_EQ(now.size(), 5u);
    EXPECT_LT(now[2].distance(expected), 1e-12);
    // The new point takes index 2 and the old point 2 moves up by one.
    EXPECT_EQ(now[3], points[2]);
    EXPECT_EQ(s.function.get_points().size(), 5u);
  }
  {
    // Mode 1, Bezier spans: the middle of the span's curve.
    CrvGenScene s;
    s.configure(4, 1, 1, 1, 1, true);
    s.append_points(points);
    // Span i runs from point i to point i + 1, so inserting after point 1 concerns curves()[1].
    // The fifth point then turns three spans into four.
    const auto* span = dynamic_cast<const KorCgCurve*>(s.curves()[1]->get_stored_entity());
    Kor3dPoint expected;
    span->evaluate(0.5, KorEvalFromRight, &expected);
    s.function.insert_point(1);
    EXPECT_LT(s.function.local_data()->point_infos[0]->points[2].distance(expected), 1e-12);
    EXPECT_EQ(s.curves().size(), 4u);
  }
  {
    // Mode 2: the midpoint of the old neighbours; the last index changes nothing.
    CrvGenScene s;
    s.configure(4, 1, 0, 2, 1, true);
    s.append_points(points);
    // There is no point after the last one to form a midpoint with. This is accepted without a
    // report, unlike the index 9 further down, which is out of range and accounts for the single
    // 764.
    s.function.insert_point(3);
    EXPECT_EQ(s.function.local_data()->point_infos[0]->points.size(), 4u);
    s.function.insert_point(0);
    const KorArray<Kor3dPoint>& now = s.function.local_data()->point_infos[0]->points;
    ASSERT_EQ(now.size(), 5u);
    EXPECT_LT(now[1].distance(points[0] + (points[1] - points[0]) * 0.5), 1e-12);
    s.function.insert_point(9);
  }
  EXPECT_EQ(crvgen_reports(recorder), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 764}}));
}

TEST(KorDMFuncCurveGenerate, RemovePointPastTheEndRemovesTheLastPoint) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(4);
  s.append_points(points);
  s.function.remove_point(1);
  // This reference follows the stored array through the next removal too. It must not be used
  // after remove_all_points, which destroys the point set it belongs to.
  const KorArray<Kor3dPoint>& now = s.function.local_data()->point_infos[0]->points;
  ASSERT_EQ(now.size(), 3u);
  EXPECT_EQ(now[1], points[2]);
  // The report does not stop the removal: the last point goes, leaving the original points 0 and 2
  // and therefore a single span.
  s.function.remove_point(10);
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[1], points[2]);
  EXPECT_EQ(s.function.get_points().size(), 2u);
  EXPECT_EQ(s.curves().size(), 1u);
  EXPECT_EQ(crvgen_reports(recorder), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 814}}));
  // remove_all_points drops the sets and keeps the curves.
  s.function.remove_all_points();
  EXPECT_TRUE(s.function.local_data()->point_infos.empty());
  EXPECT_TRUE(s.function.get_points().empty());
  EXPECT_EQ(s.curves().size(), 1u);
}

// ---- the run protocol and finishing

TEST(KorDMFuncCurveGenerate, StepsSucceedOnlyWithNewCurves) {
  KorAssertionRecorder recorder;
  {
    KorDMFuncCurveGenerate unconfigured;
    // Both flags start as true so that a value written by init can be told from one that was never
    // touched. Init clears global_modelling even when it fails.
    bool global_modelling = true;
    bool references = true;
    EXPECT_FALSE(unconfigured.init(global_modelling, references));
    EXPECT_FALSE(global_modelling);
    EXPECT_FALSE(unconfigured.doit(false));
    EXPECT_FALSE(unconfigured.exit());
  }
  // The three failed steps on the unconfigured function leave one report in total, not one each.
  EXPECT_EQ(crvgen_reports(recorder), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 2381}}));
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  bool global_modelling = true;
  bool references = true;
  // Parameters alone are not enough. Without points there are no new curves, and both steps fail
  // without being a usage error.
  EXPECT_FALSE(s.function.init(global_modelling, references));
  EXPECT_FALSE(s.function.doit(false));
  s.append_points(crvgen_zigzag(3));
  EXPECT_TRUE(s.function.init(global_modelling, references));
  EXPECT_FALSE(references);
  EXPECT_TRUE(s.function.doit(false));
  EXPECT_TRUE(s.function.exit());
}

TEST(KorDMFuncCurveGenerate, ASetOfReferencesRunsOnTheReferenceTopology) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet references(&control, 1, 2);
  ASSERT_TRUE(references.attach_to_modifier(&modifier, 2));
  // The function writes its joints into the topology that matches the type of its object set, here
  // 2, so that one must be set up before points arrive.
  modifier.get_topo(2)->set_parameter(basics_quadric_settings());
  KorDMFuncCurveGenerate f;
  modifier.attach_dynamic_function(&f);
  // False is the good outcome, as this is the first call. The reports checked at the end would
  // reveal a refusal.
  ASSERT_FALSE(f.set_parameter(&references, 4, 1, 1, 1, 1, 1, true, false, 0, 0.0, 0.0, 0.1, false));
  EXPECT_EQ(f.get_object_type(), 2);
  // Index 9 lies past the end each time, so each call appends. Three points give two spans, which
  // meet in the one joint expected below.
  for (const Kor3dPoint& p : crvgen_zigzag(3)) ASSERT_TRUE(f.set_point(9, p));
  EXPECT_EQ(basics_topo_joints(*modifier.get_topo(2)).size(), 1u);
  bool global_modelling = true;
  bool on_references = false;
  EXPECT_TRUE(f.init(global_modelling, on_references));
  EXPECT_TRUE(on_references);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerate, FinishingDropsThePointSetsAndStoresTheCurves) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 2, true);
  s.append_points(crvgen_zigzag(4));
  // Passing true finishes the function: the curves are stored in the database and the point sets
  // are given up, so the curves can no longer be rebuilt from their points afterwards.
  const KorArray<KorDMObject*>& curves = s.function.get_new_curves(true);
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_TRUE(s.function.local_data()->point_infos.empty());
  ASSERT_NE(curves[0]->get_db_item_key(true), nullptr);
  // The stored item holds the curve.
  KorCgEntity* stored = nullptr;
  KorObject* second = nullptr;
  ASSERT_TRUE(s.db.get_item_entity(curves[0]->get_db_item_key(true), stored, second, false).ok());
  // get_item_entity hands both objects to the caller. The second may be null, which delete
  // accepts; the first is still needed and is deleted at the end, through stored, since copy is
  // only another pointer to it.
  delete second;
  const auto* copy = dynamic_cast<const KorCgControlPointCurve*>(stored);
  ASSERT_NE(copy, nullptr);
  const KorCgControlPointCurve* curve = CrvGenScene::curve_of(curves[0]);
  EXPECT_EQ(copy->n_control_points(), curve->n_control_points());
  EXPECT_LT(copy->point_at(0.5).distance(curve->point_at(0.5)), 1e-12);
  delete stored;
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerate, DeletingTheFunctionTakesItsCurvesOutOfTheSet) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  s.append_points(crvgen_zigzag(4));
  ASSERT_EQ(s.objects.n_objects(), 3);
  EXPECT_TRUE(s.function.is_valid());
  // The function is a member of the scene, so it can still be queried after this call. Deletion
  // here is a change of state that empties its data and takes the curves out of the set, not the
  // release of its memory.
  s.function.delete_object();
  EXPECT_FALSE(s.function.is_valid());
  EXPECT_EQ(s.objects.n_objects(), 0);
  EXPECT_TRUE(s.function.local_data()->new_curves.empty());
  EXPECT_TRUE(s.function.local_data()->point_infos.empty());
  EXPECT_TRUE(s.function.is_physically_deletable());
  EXPECT_TRUE(crvgen_quiet(recorder));
}

// ---- undo under a cache

namespace {

// A snapshot of what undo has to restore. The curves are held as addresses, because undo must
// bring back the same objects and not equal new ones; their shape is captured by value as degree
// and end point, since an object may be rebuilt in place.
struct CrvUndoState {
  KorArray<Kor3dPoint> points;
  KorArray<KorDMObject*> curves;
  KorArray<int> degrees;
  KorArray<Kor3dPoint> ends;
  // Each joint as (object, end) of both sides, the side of the lower object
  // address first, then its position, tangent, curvature and torsion levels;
  // sorted, as the topology's order of records is no part of its state.
  std::vector<std::tuple<const void*, int, const void*, int, int, int, int, int>> joints;
  int order = 0;
};

CrvUndoState crvundo_state(CrvGenScene& s) {
  CrvUndoState state;
  const KorDMFuncCurveGenerate::LocalData* data = s.function.local_data();
  if (!data->point_infos.empty()) state.points = data->point_infos[0]->points;
  state.curves = data->new_curves;
  for (const KorDMObject* object : state.curves) {
    const KorCgControlPointCurve* curve = CrvGenScene::curve_of(object);
    // An object without a curve is recorded as degree -1 with a default end point, which keeps the
    // three arrays the same length and lets index i mean the same object in each.
    state.degrees.append(curve ? curve->degree() : -1);
    state.ends.append(curve ? curve->point_at(curve->end_param()) : Kor3dPoint());
  }
  for (const BasicsTopoJoint& joint : basics_topo_joints(*s.modifier.get_topo(1))) {
    std::pair<const void*, int> a(joint.object1, static_cast<int>(joint.end1));
    std::pair<const void*, int> b(joint.object2, static_cast<int>(joint.end2));
    // The two sides of a joint may be recorded either way round. std::less is used because it
    // guarantees a total order for unrelated pointers, which the plain operator does not.
    if (std::less<const void*>()(b.first, a.first)) std::swap(a, b);
    state.joints.emplace_back(a.first, a.second, b.first, b.second, joint.cont.pos_info, joint.cont.tan_info,
                              joint.cont.cur_info, joint.cont.tor_info);
  }
  std::sort(state.joints.begin(), state.joints.end(), [](const auto& x, const auto& y) {
    const auto key = [](const auto& j) {
      return std::make_tuple(reinterpret_cast<std::uintptr_t>(std::get<0>(j)), std::get<1>(j),
                             reinterpret_cast<std::uintptr_t>(std::get<2>(j)), std::get<3>(j));
    };
    return key(x) < key(y);
  });
  state.order = data->order;
  return state;
}

// The size checks come first because the loops index both snapshots together. A failed ASSERT
// leaves only this helper, so the calling test goes on to its next undo step, and the trace text
// tells which step failed.
void crvundo_expect(CrvGenScene& s, const CrvUndoState& expected, const char* when) {
  SCOPED_TRACE(when);
  const CrvUndoState now = crvundo_state(s);
  ASSERT_EQ(now.points.size(), expected.points.size());
  for (std::size_t i = 0; i < now.points.size(); ++i) EXPECT_EQ(now.points[i], expected.points[i]) << i;
  ASSERT_EQ(now.curves.size(), expected.curves.size());
  for (std::size_t i = 0; i < now.curves.size(); ++i) {
    EXPECT_EQ(now.curves[i], expected.curves[i]) << i;
    EXPECT_EQ(now.degrees[i], expected.degrees[i]) << i;
    EXPECT_LT(now.ends[i].distance(expected.ends[i]), 1e-12) << i;
    EXPECT_TRUE(s.objects.is_member(now.curves[i])) << i;
  }
  EXPECT_EQ(now.joints, expected.joints);
  EXPECT_EQ(now.order, expected.order);
}

}  // namespace

TEST(KorDMFuncCurveGenerate, UndoAndRedoBringPointsCurvesAndTopologyBack) {
  KorAssertionRecorder recorder;
  // Declared before the scene that uses it, so it is destroyed after the scene.
  KorCMCache cache;
  CrvGenScene s(&cache);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(4);
  // undo_redo(n) leads to the state at the close of step n, whether that lies behind or ahead.
  // From step 4, undo_redo(3) therefore undoes the parameter change and must match the second
  // snapshot.
  ASSERT_TRUE(cache.open_step(2));
  s.configure(4, 1, 1, 1, 1, true);
  s.append_points(points);
  ASSERT_TRUE(cache.close_step());
  const CrvUndoState first = crvundo_state(s);
  ASSERT_TRUE(cache.open_step(3));
  // Two edits share this step, so a single undo must take back both: the moved point 1 and the
  // removed point 3.
  ASSERT_TRUE(s.function.set_point(1, points[1] + Kor3dVector(0.0, 0.0, 2.0)));
  s.function.remove_point(3);
  ASSERT_TRUE(cache.close_step());
  const CrvUndoState second = crvundo_state(s);
  ASSERT_TRUE(cache.open_step(4));
  // This returns true, unlike the first configure, because it changes the order from 4 to 6. The
  // rebuilt spans then have degree 5.
  ASSERT_TRUE(s.configure(6, 1, 1, 1, 1, true));
  ASSERT_TRUE(cache.close_step());
  const CrvUndoState third = crvundo_state(s);
  ASSERT_EQ(first.curves.size(), 3u);
  ASSERT_EQ(first.joints.size(), 2u);  // consecutive spans are joined
  ASSERT_EQ(second.curves.size(), 2u);
  ASSERT_EQ(third.degrees[0], 5);

  ASSERT_TRUE(cache.undo_redo(3));
  crvundo_expect(s, second, "undo the parameter change");
  ASSERT_TRUE(cache.undo_redo(2));
  crvundo_expect(s, first, "undo the point edits");
  ASSERT_TRUE(cache.undo_redo(3));
  crvundo_expect(s, second, "redo the point edits");
  ASSERT_TRUE(cache.undo_redo(4));
  crvundo_expect(s, third, "redo the parameter change");
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerate, InsertPointWithoutCurveParametersHalvesTheSpanInsteadOfDoublingAPoint) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 2, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(4);
  s.append_points(points);
  // The parameters of the points went out of step with them.
  KorDMFuncCurveGenerate::LocalData& data = KorDMFuncCurveGenerateTestAccess::data(s.function);
  // The array holds owning pointers, so the parameters are deleted before it is emptied. Dropping
  // the entries as well keeps the function from meeting dangling pointers in the insertion.
  for (KorDMCurvePar* par : data.update_pars) delete par;
  data.update_pars.resize(0);
  s.function.insert_point(1);
  const KorArray<Kor3dPoint>& now = s.function.local_data()->point_infos[0]->points;
  ASSERT_EQ(now.size(), 5u);
  // With no parameters to average, the insertion reports 777 and falls back to the midpoint of the
  // straight line between the two neighbours.
  EXPECT_LT(now[2].distance(points[1] + (points[2] - points[1]) * 0.5), 1e-12);
  EXPECT_EQ(crvgen_reports(recorder), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 777}}));
  // The regeneration made a curve through all five points.
  EXPECT_EQ(s.function.local_data()->update_pars.size(), 5u);
}

TEST(KorDMFuncCurveGenerate, AChangedSegmentRemovedLaterDoesNotLeadTheAdjustment) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(3, 1, 0, 2, 1, true);
  const KorArray<Kor3dPoint> points = crvgen_zigzag(5);
  s.append_points(points);
  ASSERT_TRUE(s.function.set_point(3, points[3] + Kor3dVector(0.0, 0.0, 1.0)));
  // Makes sure the case is real: a changed segment is on record before the points that define it
  // are taken away.
  ASSERT_NE(s.function.changed_curve(), nullptr);
  // Two points fewer: the second segment (and its object) is gone.
  s.function.remove_point(4);
  s.function.remove_point(3);
  ASSERT_EQ(s.curves().size(), 1u);
  bool global_modelling = false;
  bool references = false;
  // Init must succeed with the one segment that is left and must not hand over the object noted
  // earlier, which no longer belongs to the function.
  EXPECT_TRUE(s.function.init(global_modelling, references));
  EXPECT_EQ(s.function.changed_curve(), nullptr);
  const KorCgControlPointCurve* curve = CrvGenScene::curve_of(s.curves()[0]);
  EXPECT_LT(curve->point_at(curve->end_param()).distance(points[2]), 1e-12);
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerate, AnotherChainToleranceDiscardsTheAutomaticCurves) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  CrvGenArgs args;
  args.mode = 4;
  args.continuity = 0;
  ASSERT_FALSE(crvgen_set(s.function, &s.objects, args));
  KorArray<KorArray<Kor3dPoint>> sets;
  sets.append(crvgen_zigzag(5));
  // Mode 4 refuses set_point, so the point sets are put in directly and the generation is started
  // by hand.
  KorDMFuncCurveGenerateTestAccess::set_point_sets(s.function, sets);
  KorDMFuncCurveGenerateTestAccess::generate_curve(s.function, false);
  ASSERT_EQ(s.curves().size(), 1u);
  ASSERT_EQ(s.objects.n_objects(), 1);
  // Only the tolerance changes: the curves go, and nothing is built from the old point sets.
  args.chain_tolerance = 0.5;
  // In mode 1 the same change rebuilds the curves from the points. Here the function ends up with
  // no curves at all, and the object set must be emptied along with its own list.
  EXPECT_TRUE(crvgen_set(s.function, &s.objects, args));
  EXPECT_DOUBLE_EQ(s.function.chain_tolerance(), 0.5);
  EXPECT_TRUE(s.curves().empty());
  EXPECT_EQ(s.objects.n_objects(), 0);
  EXPECT_TRUE(crvgen_quiet(recorder));
}
