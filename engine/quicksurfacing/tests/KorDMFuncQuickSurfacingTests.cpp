// Tests of the quick-surfacing function's core: the parameter record and its
// persistent form, construction, the run steps and the parameter setter.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorDMControl.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMModify.h"
#include "KorDMObjectSet.h"
#include "KorDMTestDatabase.h"
#include "KorDiDraw.h"

namespace {

using QsLines = std::vector<std::pair<std::string, int>>;

// A session with one object set of objects to modify whose modifier holds
// the function.
struct QsCoreScene {
  QsCoreScene() : control(&db, nullptr, &view, nullptr), modifier(control.get_proj_base(), nullptr, &view, nullptr) {
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    function.attach_modifier(&modifier);
  }
  KorDMFuncQuickSurfacingParameter record() {
    KorDMFuncQuickSurfacingParameter p;
    p.object_set = &objects;
    return p;
  }
  KorDMTestDatabase db;
  KorDiDraw view;
  KorDMControl control;
  KorDMModify modifier;
  KorDMObjectSet objects{&control, 1, 1};
  KorDMFuncQuickSurfacing function{10.0, 25.0, 0.01, 3, false};
};

}  // namespace

TEST(KorDMFuncQuickSurfacingParameter, DefaultsAndPersistentFormFollowTheFieldOrder) {
  KorDMFuncQuickSurfacingParameter p;
  KorArray<int> ints1(2, 7);
  KorArray<double> doubles1(1, 7.0);
  KorArray<int> ints;
  KorArray<double> doubles(4, 9.0);
  ASSERT_TRUE(p.get_data(ints1, doubles1, ints, doubles));
  EXPECT_TRUE(ints1.empty());
  EXPECT_TRUE(doubles1.empty());
  EXPECT_EQ(std::vector<int>(ints.begin(), ints.end()), (std::vector<int>{4, 1, 1, 1, 0, 1}));
  EXPECT_EQ(std::vector<double>(doubles.begin(), doubles.end()), (std::vector<double>{0.5, 0.1, 0.5}));
  EXPECT_EQ(p.get_current_version(), 1);
  EXPECT_EQ(p.get_current_subversion(), 0);

  // A record read back from another record's arrays equals it field by field.
  KorDMFuncQuickSurfacingParameter q;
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
  for (const Case c : {Case{5, 3}, Case{6, 2}, Case{0, 0}}) {
    KorAssertionRecorder recorder;
    KorDMFuncQuickSurfacingParameter p;
    EXPECT_FALSE(p.set_data(KorArray<int>(6, 9), KorArray<double>(3, 9.0), KorArray<int>(c.n_ints, 9),
                            KorArray<double>(c.n_doubles, 9.0)));
    EXPECT_EQ(recorder.stems_and_lines(), (QsLines{{"kordmfuncquicksurfacing", 4736}}));
    EXPECT_EQ(p.order, 4);
    EXPECT_EQ(p.segments, 1);
    EXPECT_EQ(p.gap_tolerance, 0.5);
  }
}

TEST(KorDMFuncQuickSurfacing, ConstructionConvertsTheAnglesAndTheStepsOnlyReport) {
  KorAssertionRecorder recorder;
  KorDMFuncQuickSurfacing plain(10.0, 25.0, 0.01, 3, false);
  KorDMFuncQuickSurfacing tangent(30.0, 60.0, 0.2, 5, true);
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

  bool gm = true;
  bool refs = true;
  EXPECT_TRUE(plain.init(gm, refs));
  EXPECT_FALSE(gm);
  EXPECT_FALSE(refs);
  EXPECT_TRUE(plain.doit(true));
  EXPECT_TRUE(plain.exit());
  EXPECT_EQ(
      recorder.stems_and_lines(),
      (QsLines{{"kordmfuncquicksurfacing", 907}, {"kordmfuncquicksurfacing", 916}, {"kordmfuncquicksurfacing", 923}}));
}

TEST(KorDMFuncQuickSurfacing, SetParameterStoresClampsAndRefusesAnotherSet) {
  KorAssertionRecorder recorder;
  QsCoreScene scene;
  KorDMFuncQuickSurfacingParameter p = scene.record();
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
  back.level = 0;
  scene.function.get_parameter(back);
  EXPECT_EQ(back.level, 0);
  EXPECT_EQ(back.order, 5);
  EXPECT_EQ(back.gap_tolerance, 0.8);
  EXPECT_EQ(back.object_set, &scene.objects);

  // Another set is refused: false, nothing stored.
  KorDMObjectSet other(&scene.control, 1, 1);
  KorDMFuncQuickSurfacingParameter q = p;
  q.object_set = &other;
  q.order = 3;
  EXPECT_FALSE(scene.function.set_parameter(q));
  EXPECT_EQ(recorder.stems_and_lines(), (QsLines{{"kordmfuncquicksurfacing", 619}}));
  EXPECT_EQ(scene.function.order(), 5);
  EXPECT_EQ(scene.function.object_set(), &scene.objects);

  // Without a set, or without a modifier, refused as well.
  recorder.clear();
  q.object_set = nullptr;
  EXPECT_FALSE(scene.function.set_parameter(q));
  KorDMFuncQuickSurfacing lone(10.0, 25.0, 0.01, 3, false);
  EXPECT_FALSE(lone.set_parameter(p));
  EXPECT_FALSE(lone.has_parameters());
  EXPECT_EQ(recorder.stems_and_lines(), (QsLines{{"kordmfuncquicksurfacing", 619}, {"kordmfuncquicksurfacing", 619}}));
}

TEST(KorDMFuncQuickSurfacing, SetParameterChangeTableDecidesWhetherObjectsAreKept) {
  // From a stored record (B-spline, level 1), one field changed at a time:
  // the result says whether the surface objects were kept (false) or
  // replaced (true).
  struct Case {
    const char* name;
    void (*change)(KorDMFuncQuickSurfacingParameter&);
    bool result;
  };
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
    QsCoreScene scene;
    KorDMFuncQuickSurfacingParameter p = scene.record();
    p.rep_type = 2;
    ASSERT_TRUE(scene.function.set_parameter(p));
    c.change(p);
    EXPECT_EQ(scene.function.set_parameter(p), c.result);
  }
}
