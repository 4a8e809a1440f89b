// The selection function: which of the geometry and reference hits it keeps,
// the distance bound, the search filter, refused runs and refused input.
// Results are checked against the picks' own answers and the entities' own
// evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncSelect.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMPick.h"

namespace {

using SelectLines = std::vector<std::pair<std::string, int>>;

// A dome to modify over [0, 10] x [0, 6] and a reference dome shifted by
// (shift, 0, lift), with the selection function attached to their modifier.
struct SelectScene {
  SelectScene(double shift, double lift) {
    KorCgEntity* g = basics_test_dome(2.0);
    KorCgEntity* r = basics_test_dome(2.0);
    r->transform(Kor3dTransform::translation(Kor3dVector(shift, 0.0, lift)));
    geometry = new KorDMObject(g, nullptr);
    reference = new KorDMObject(r, nullptr);
    objects.add_object(geometry, false, false);
    references.add_object(reference, false, false);
    objects.attach_to_modifier(&modifier, 1);
    references.attach_to_modifier(&modifier, 2);
    modifier.attach_static_function(&select);
  }
  KorDMControl control;
  KorDMModify modifier{nullptr, nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
  KorDMFuncSelect select;
  KorDMObject* geometry = nullptr;
  KorDMObject* reference = nullptr;
};

// The point of the object's surface at a surface parameter, by the
// surface's own evaluation.
Kor3dPoint select_surface_point(const KorDMObject& object, const KorDMPar& par) {
  const auto* uv = dynamic_cast<const KorDMSurfacePar*>(&par);
  const auto* surface = dynamic_cast<const KorCgSurface*>(object.get_working_entity());
  EXPECT_NE(uv, nullptr);
  EXPECT_NE(surface, nullptr);
  Kor3dPoint p(std::nan(""), 0.0, 0.0);
  if (uv && surface) surface->evaluate(uv->get_uv(), &p);
  return p;
}

// Lines over the scene SelectScene(4, 3): the reference lies 3 above the
// geometry (whose surface and control net rise by at most 2) and 4 further
// along x, so x in [4, 10] is under both, [10, 14] under the reference only
// and [0, 4] under the geometry only. The lines pass inside grid cells.
struct SelectRow {
  const char* name;
  Kor3dPoint origin;
  Kor3dVector vector;
  int filter;
  char expected;  // 'G' geometry, 'R' reference, '-' nothing
};

std::vector<SelectRow> select_filter_rows() {
  const Kor3dVector down(0.0, 0.0, -1.0), up(0.0, 0.0, 1.0);
  return {
      {"FromAboveTheReferenceComesFirst", Kor3dPoint(6.3, 3.2, 20.0), down, 0, 'R'},
      {"FromBelowTheGeometryComesFirst", Kor3dPoint(6.3, 3.2, -20.0), up, 0, 'G'},
      {"AnyOtherFilterSearchesBoth", Kor3dPoint(7.1, 2.2, 20.0), down * 3.0, 7, 'R'},
      {"FilterOneSearchesTheGeometryOnly", Kor3dPoint(6.3, 3.2, 20.0), down, 1, 'G'},
      {"FilterTwoSearchesTheReferencesOnly", Kor3dPoint(6.3, 3.2, -20.0), up, 2, 'R'},
      {"UnderTheReferenceOnly", Kor3dPoint(12.2, 2.1, 20.0), down, 0, 'R'},
      {"FilterOneNeverFallsBackToTheReference", Kor3dPoint(12.2, 2.1, 20.0), down, 1, '-'},
      {"FilterTwoNeverFallsBackToTheGeometry", Kor3dPoint(1.4, 1.1, -20.0), up, 2, '-'},
      {"UnderTheGeometryOnly", Kor3dPoint(1.4, 1.1, -20.0), up, -1, 'G'},
      {"OutsideBoth", Kor3dPoint(50.0, 50.0, 20.0), down, 0, '-'},
  };
}

}  // namespace

// The selection function copies its function part: the copy works for the
// same modifier and keeps undo data of its own.
static_assert(std::is_copy_constructible_v<KorDMFuncSelect> && std::is_copy_assignable_v<KorDMFuncSelect>);

TEST(KorDMFuncSelect, ACopySearchesForTheSameModifier) {
  SelectScene scene(4.0, 3.0);
  KorDMFuncSelect copy(scene.select);
  KorDMFuncSelect assigned;
  assigned = scene.select;
  const Kor3dLine line(Kor3dPoint(1.4, 1.1, -20.0), Kor3dVector(0.0, 0.0, 1.0));
  for (KorDMFuncSelect* select : {&copy, &assigned}) {
    EXPECT_EQ(select->get_modifier(), &scene.modifier);
    KorDMObject* object = nullptr;
    KorDMPar* parameter = nullptr;
    select->find_object(0, line, 1e-6, 0, object, parameter, nullptr, nullptr);
    std::unique_ptr<KorDMPar> owned(parameter);
    EXPECT_EQ(object, scene.geometry);
    ASSERT_NE(parameter, nullptr);
    EXPECT_LT(line.distance(select_surface_point(*object, *parameter)), 1e-9);
  }
}

TEST(KorDMFuncSelect, KeepsTheHitNearerToTheStartOfTheLineWithinTheFilter) {
  SelectScene scene(4.0, 3.0);
  for (const SelectRow& row : select_filter_rows()) {
    const Kor3dLine line(row.origin, row.vector);
    auto* stale_object = reinterpret_cast<KorDMObject*>(&scene);
    KorDMObject* object = stale_object;
    KorDMPar* parameter = nullptr;
    scene.select.find_object(row.filter, line, 1e-6, 0, object, parameter, nullptr, nullptr);
    std::unique_ptr<KorDMPar> owned(parameter);
    if (row.expected == '-') {
      EXPECT_EQ(object, nullptr) << row.name;
      EXPECT_EQ(parameter, nullptr) << row.name;
      continue;
    }
    EXPECT_EQ(object, row.expected == 'G' ? scene.geometry : scene.reference) << row.name;
    ASSERT_NE(parameter, nullptr) << row.name;
    ASSERT_NE(object, nullptr) << row.name;
    // The parameter names the point where the line meets the object hit.
    EXPECT_LT(line.distance(select_surface_point(*object, *parameter)), 1e-9) << row.name;
  }
}

TEST(KorDMFuncSelect, HitsAtTheSameParameterAlongTheLineGoToTheReference) {
  SelectScene scene(0.0, 0.0);  // the reference coincides with the geometry
  for (const Kor3dLine& line : {Kor3dLine(Kor3dPoint(5.0, 3.0, 20.0), Kor3dVector(0.0, 0.0, -1.0)),
                                Kor3dLine(Kor3dPoint(2.0, 1.0, -5.0), Kor3dVector(0.5, 0.2, 2.0))}) {
    // Both picks see a hit at the same point.
    std::unique_ptr<KorDMPickPT> g(scene.modifier.get_pick(1)->pick_point(line, 0, nullptr, nullptr, nullptr));
    std::unique_ptr<KorDMPickPT> r(scene.modifier.get_pick(2)->pick_point(line, 0, nullptr, nullptr, nullptr));
    ASSERT_NE(g, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(line.find_parameter(g->geometry(false)), line.find_parameter(r->geometry(false)));
    KorDMObject* object = nullptr;
    KorDMPar* parameter = nullptr;
    scene.select.find_object(0, line, 1e-6, 0, object, parameter, nullptr, nullptr);
    std::unique_ptr<KorDMPar> owned(parameter);
    EXPECT_EQ(object, scene.reference);
    ASSERT_NE(parameter, nullptr);
    EXPECT_TRUE(parameter->is_equal(*r->get_par()));
  }
}

TEST(KorDMFuncSelect, AHitExactlyAtTheLargestDistanceIsKeptOneBeyondIsDropped) {
  // A cubic curve to modify, and a vertical line passing 1e-3 beside it.
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorCgSplineCurve* wave = basics_test_curve(0.5);
  Kor3dPoint at;
  Kor3dVector tangent;
  wave->evaluate(wave->range().param(0.4), KorEvalFromRight, &at, &tangent);
  KorCgEntity* entity = wave;
  auto* curve = new KorDMObject(entity, nullptr);
  objects.add_object(curve, false, false);
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  KorDMFuncSelect select;
  modifier.attach_static_function(&select);
  const Kor3dVector beside = Kor3dVector(-tangent.y(), tangent.x(), 0.0) * (1e-3 / tangent.length());
  const Kor3dLine line(at + beside, Kor3dVector(0.0, 0.0, 1.0));

  // The pick's own answer: the curve's point nearest the line, 1e-3 away.
  std::unique_ptr<KorDMPickPT> hit(modifier.get_pick(1)->pick_point(line, 0, nullptr, nullptr, nullptr));
  ASSERT_NE(hit, nullptr);
  const double d = line.distance(hit->geometry(false));
  ASSERT_NEAR(d, 1e-3, 1e-6);

  struct Row {
    double largest;
    bool found;
  };
  for (const Row& row : {Row{d, true}, Row{std::nextafter(d, 0.0), false}, Row{0.0, false}, Row{-1.0, false},
                         Row{std::numeric_limits<double>::infinity(), true}}) {
    KorDMObject* object = nullptr;
    KorDMPar* parameter = nullptr;
    select.find_object(0, line, row.largest, 0, object, parameter, nullptr, nullptr);
    std::unique_ptr<KorDMPar> owned(parameter);
    EXPECT_EQ(object, row.found ? curve : nullptr) << row.largest;
    EXPECT_EQ(parameter != nullptr, row.found) << row.largest;
    if (!parameter) continue;
    const auto* t = dynamic_cast<const KorDMCurvePar*>(parameter);
    ASSERT_NE(t, nullptr);
    Kor3dPoint p;
    static_cast<const KorCgCurve*>(curve->get_working_entity())->evaluate(t->get_param(), KorEvalFromRight, &p);
    EXPECT_NEAR(line.distance(p), d, 1e-12);
  }
}

TEST(KorDMFuncSelect, RunningTheFunctionIsRefusedAtItsFirstStep) {
  SelectScene scene(4.0, 3.0);
  {
    KorAssertionRecorder recorder;
    KorDMOutput output;
    EXPECT_FALSE(scene.modifier.apply_static_function(Kor3dDirection::z_dir(), output));
    // The function refuses at init and the modifier reports the refusal; the
    // static run still takes its doit (no run: reported) and its exit, which
    // the function refuses as well.
    EXPECT_EQ(recorder.stems_and_lines(),
              (SelectLines{
                  {"kordmfuncselect", 188}, {"kordmmodify", 1480}, {"kordmmodify", 1490}, {"kordmfuncselect", 206}}));
    EXPECT_TRUE(output.objects.empty());
    EXPECT_EQ(scene.modifier.get_current_function(), nullptr);
  }
  KorAssertionRecorder recorder;
  bool global = true, references = true;
  EXPECT_FALSE(scene.select.init(global, references));
  EXPECT_FALSE(global);
  EXPECT_FALSE(references);
  EXPECT_FALSE(scene.select.doit(false));
  EXPECT_FALSE(scene.select.exit());
  EXPECT_FALSE(scene.select.apply());
  EXPECT_EQ(
      recorder.stems_and_lines(),
      (SelectLines{
          {"kordmfuncselect", 188}, {"kordmfuncselect", 199}, {"kordmfuncselect", 206}, {"kordmfuncselect", 188}}));
}

TEST(KorDMFuncSelect, WithoutModifierOrWithUnsoundInputNothingIsFound) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  SelectScene scene(4.0, 3.0);
  KorDMFuncSelect detached;
  const Kor3dPoint above(6.3, 3.2, 20.0);
  const Kor3dVector down(0.0, 0.0, -1.0);
  struct Row {
    const char* name;
    KorDMFuncSelect* function;
    Kor3dLine line;
    double largest;
    int point_report;
    int control_report;
  };
  const Row rows[] = {
      {"NoModifier", &detached, Kor3dLine(above, down), 10.0, 53, 128},
      {"NullVector", &scene.select, Kor3dLine(above, Kor3dVector(0.0, 0.0, 0.0)), 10.0, 57, 132},
      {"NaNVector", &scene.select, Kor3dLine(above, Kor3dVector(nan, 0.0, -1.0)), 10.0, 57, 132},
      {"InfiniteVector", &scene.select, Kor3dLine(above, Kor3dVector(0.0, 0.0, -inf)), 10.0, 57, 132},
      {"HugeVector", &scene.select, Kor3dLine(above, Kor3dVector(1e300, 1e300, -1e300)), 10.0, 57, 132},
      {"NaNOrigin", &scene.select, Kor3dLine(Kor3dPoint(6.0, nan, 20.0), down), 10.0, 57, 132},
      {"InfiniteOrigin", &scene.select, Kor3dLine(Kor3dPoint(inf, 3.0, 20.0), down), 10.0, 57, 132},
      {"NaNDistance", &scene.select, Kor3dLine(above, down), nan, 57, 132},
  };
  for (const Row& row : rows) {
    KorAssertionRecorder recorder;
    auto* stale_object = reinterpret_cast<KorDMObject*>(&scene);
    KorDMSurfacePar stale_parameter;
    KorDMObject* object = stale_object;
    KorDMPar* parameter = &stale_parameter;
    row.function->find_object(0, row.line, row.largest, 0, object, parameter, nullptr, nullptr);
    EXPECT_EQ(object, nullptr) << row.name;
    EXPECT_EQ(parameter, nullptr) << row.name;
    auto* result = reinterpret_cast<KorDMPickKP*>(&scene);
    row.function->find_object(0, row.line, row.largest, 0, result, nullptr, nullptr);
    EXPECT_EQ(result, nullptr) << row.name;
    EXPECT_EQ(recorder.stems_and_lines(),
              (SelectLines{{"kordmfuncselect", row.point_report}, {"kordmfuncselect", row.control_report}}))
        << row.name;
  }
  // The same searches with sound input find the reference.
  KorDMObject* object = nullptr;
  KorDMPar* parameter = nullptr;
  scene.select.find_object(0, Kor3dLine(above, down), 10.0, 0, object, parameter, nullptr, nullptr);
  std::unique_ptr<KorDMPar> owned(parameter);
  EXPECT_EQ(object, scene.reference);
  KorDMPickKP* result = nullptr;
  scene.select.find_object(0, Kor3dLine(above, down), 10.0, 0, result, nullptr, nullptr);
  std::unique_ptr<KorDMPickKP> owned_result(result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->get_object(), scene.reference);
}

namespace {

// The pick context's own control-point answer, reduced to its nearest key
// point as the search reduces it.
std::unique_ptr<KorDMPickKP> select_reduced_control_pick(KorDMModify& modifier, KorDM::ObjectType type,
                                                         const Kor3dLine& line) {
  std::unique_ptr<KorDMPickKP> hit(
      modifier.get_pick(type)->pick_control_point(line, 0, nullptr, nullptr, false, nullptr));
  if (hit) {
    EXPECT_EQ(hit->set_mode(1), 1);
  }
  return hit;
}

// The position of the result's heaviest key point on its object's entity,
// read through the key point itself.
Kor3dPoint select_heaviest_key_point(const KorDMPickKP& hit) {
  const KorArray<KorDMKP*>& kps = hit.get_vertices();
  const KorArray<double>& weights = hit.get_values();
  EXPECT_FALSE(kps.empty());
  EXPECT_EQ(kps.size(), weights.size());
  std::size_t best = 0;
  for (std::size_t i = 1; i < weights.size(); ++i)
    if (weights[i] > weights[best]) best = i;
  return kps[best]->geometry(*hit.get_object()->get_working_entity());
}

}  // namespace

TEST(KorDMFuncSelect, ControlPointSearchKeepsTheNearerKeyPointWithinTheFilter) {
  SelectScene scene(4.0, 3.0);
  for (const SelectRow& row : select_filter_rows()) {
    const Kor3dLine line(row.origin, row.vector);
    KorDMPickKP* result = reinterpret_cast<KorDMPickKP*>(&scene);
    scene.select.find_object(row.filter, line, 10.0, 0, result, nullptr, nullptr);
    std::unique_ptr<KorDMPickKP> owned(result);
    if (row.expected == '-') {
      EXPECT_EQ(result, nullptr) << row.name;
      continue;
    }
    ASSERT_NE(result, nullptr) << row.name;
    EXPECT_EQ(result->get_object(), row.expected == 'G' ? scene.geometry : scene.reference) << row.name;
    // The same key points and weights as the pick of that role answers.
    std::unique_ptr<KorDMPickKP> own = select_reduced_control_pick(scene.modifier, row.expected == 'G' ? 1 : 2, line);
    ASSERT_NE(own, nullptr) << row.name;
    ASSERT_EQ(result->get_vertices().size(), own->get_vertices().size()) << row.name;
    for (std::size_t i = 0; i < own->get_vertices().size(); ++i) {
      EXPECT_TRUE(result->get_vertices()[i]->is_equal(*own->get_vertices()[i])) << row.name;
      EXPECT_EQ(result->get_values()[i], own->get_values()[i]) << row.name;
    }
    // Reduced to one key point: the answer stands at that control point.
    EXPECT_LT(result->geometry(false).distance(select_heaviest_key_point(*result)), 1e-12) << row.name;
  }
}

TEST(KorDMFuncSelect, ControlPointHitsAtTheSameParameterGoToTheReference) {
  SelectScene scene(0.0, 0.0);
  const Kor3dLine line(Kor3dPoint(3.1, 2.0, 20.0), Kor3dVector(0.0, 0.0, -1.0));
  std::unique_ptr<KorDMPickKP> g = select_reduced_control_pick(scene.modifier, 1, line);
  std::unique_ptr<KorDMPickKP> r = select_reduced_control_pick(scene.modifier, 2, line);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(line.find_parameter(g->geometry(false)), line.find_parameter(r->geometry(false)));
  KorDMPickKP* result = nullptr;
  scene.select.find_object(0, line, 10.0, 0, result, nullptr, nullptr);
  std::unique_ptr<KorDMPickKP> owned(result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->get_object(), scene.reference);
}

TEST(KorDMFuncSelect, ControlPointHitsAreBoundedAtTheirKeyPoint) {
  SelectScene scene(4.0, 3.0);
  const Kor3dLine line(Kor3dPoint(1.4, 1.1, -20.0), Kor3dVector(0.0, 0.0, 1.0));  // under the geometry only
  std::unique_ptr<KorDMPickKP> own = select_reduced_control_pick(scene.modifier, 1, line);
  ASSERT_NE(own, nullptr);
  const double d = line.distance(select_heaviest_key_point(*own));
  ASSERT_GT(d, 0.1);  // the line passes between control points
  for (const double largest : {d, std::nextafter(d, 0.0), std::numeric_limits<double>::infinity()}) {
    KorDMPickKP* result = nullptr;
    scene.select.find_object(0, line, largest, 0, result, nullptr, nullptr);
    std::unique_ptr<KorDMPickKP> owned(result);
    EXPECT_EQ(result != nullptr, largest >= d) << largest;
    if (result) {
      EXPECT_EQ(result->get_object(), scene.geometry);
    }
  }
}
