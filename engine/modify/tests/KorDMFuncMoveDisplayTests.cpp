// The move function's display on a recording view: the four slots with their
// items and styles, the label with the distance moved or the angle turned,
// the removal at view level 0 and refused view operations.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMPickInfo.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "MoveDragTestSupport.h"

namespace {

// A point pick at the middle of the session's curve.
KorDMPickPT* display_pick(KorDMObject* object) {
  auto* pick = new KorDMPickPT(object, new KorDMCurvePar(0.5), Kor3dPoint());
  pick->set_original_point(pick->geometry(false));
  return pick;
}

const KorDiRecordedItem* display_only(const KorDiDraw& view, const char* kind) {
  const KorArray<const KorDiRecordedItem*> items = view.items_of_kind(kind);
  return items.size() == 1 ? items[0] : nullptr;
}

// Colour, point size and line width of a recorded item's attribute.
std::vector<int> display_style(const KorDiRecordedItem* item) {
  const auto* attribute = item ? item->attribute_as<KorDaGaAttrib>() : nullptr;
  if (!attribute) return {};
  return {attribute->colour(), attribute->point_size(), attribute->line_width()};
}

}  // namespace

TEST(KorDMFuncMoveDisplay, LabelShowsTheDistanceMovedOrTheAngleWithinHalfATurn) {
  struct Case {
    const char* text;
    int mode;
    Kor3dVector drag;
    std::vector<double> degrees;  // the rotation steps of move mode 6
  };
  const Case cases[] = {
      {" 3D:12.5000", 0, {7.5, 10.0, 0.0}, {}},
      {" Ang:30.0000", 6, {}, {-30.0}},
      {" Ang:160.0000", 6, {}, {100.0, 200.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KorAssertionRecorder recorder;
    KorDiDraw view;
    DragSession session(drag_curve(), &view);
    KorDMFuncMove& f = session.function;
    DragSettings s;
    s.move_mode = c.mode;
    s.show_label = true;
    KorDMPickPT* pick = display_pick(session.object);
    const Kor3dPoint picked = pick->get_original_point();
    session.start(s, pick);
    f.set_init_pick(pick->clone());
    f.set_rotation_frame(picked);
    if (c.mode == 6) {
      for (double d : c.degrees) {
        const double a = d * std::numbers::pi / 180.0;
        f.doit_imp(Kor3dPoint(std::cos(a) * picked.x() - std::sin(a) * picked.y(),
                              std::sin(a) * picked.x() + std::cos(a) * picked.y(), picked.z()));
      }
    } else {
      f.doit_imp(picked + c.drag);
    }
    f.draw();
    ASSERT_EQ(view.n_items(), 1u);
    const KorDiRecordedItem* label = display_only(view, "KorDi3dStringArrayItem");
    ASSERT_NE(label, nullptr);
    const auto* item = label->content_as<KorDi3dStringArrayItem>();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->strings().size(), 1u);
    EXPECT_EQ(std::string(item->strings()[0].c_str()), c.text);
    // At the pick's place on the moved curve.
    EXPECT_LT(item->points()[0].distance(move_curve_of(session.object)->position(0.5)), 1e-12);
    const std::vector<int> style = display_style(label);
    ASSERT_EQ(style.size(), 3u);
    EXPECT_EQ(style[0], 7);
    EXPECT_EQ(style[1], 1);
    EXPECT_TRUE(recorder.empty());
  }
}

TEST(KorDMFuncMoveDisplay, SlotsFollowTheirConditionsAndViewLevelZeroRemovesEverything) {
  KorAssertionRecorder recorder;
  KorDiDraw view;
  DragSession session(drag_curve(), &view);
  KorDMFuncMove& f = session.function;
  DragSettings s;
  s.move_mode = 2;
  s.show_pick = true;
  s.show_label = true;
  KorDMPickKP* pick = drag_cp_pick(session.object);
  session.start(s, pick);  // key points in colour 3 and line width 2
  KorArray<KorDMKP*> row, tangents;
  for (int i : {2, 3, 4}) row.append(new KorDMCurveKP(i));
  for (int i : {3, 4}) tangents.append(new KorDMCurveKP(i));
  f.set_shown_kps(std::move(row), std::move(tangents));
  f.draw();
  ASSERT_EQ(view.n_items(), 4u);
  ASSERT_EQ(f.display_keys().size(), 4u);
  const auto* spline = dynamic_cast<const KorCgSplineCurve*>(session.object->get_working_entity());
  ASSERT_NE(spline, nullptr);
  const KorArray<const KorDiRecordedItem*> points = view.items_of_kind("KorDi3dPointArrayItem");
  ASSERT_EQ(points.size(), 3u);
  struct Slot {
    int mode;
    std::vector<int> cps, style;
  };
  const Slot slots[] = {{0, {3}, {22, 3, 2}}, {2, {2, 3, 4}, {3, 1, 2}}, {1, {3, 4}, {14, 1, 2}}};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto* item = points[k]->content_as<KorDi3dPointArrayItem>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->representation_mode(), slots[k].mode) << k;
    ASSERT_EQ(item->points().size(), slots[k].cps.size()) << k;
    for (std::size_t i = 0; i < slots[k].cps.size(); ++i)
      EXPECT_LT(item->points()[i].distance(spline->control_point(slots[k].cps[i])), 1e-12) << k;
    EXPECT_EQ(display_style(points[k]), slots[k].style) << k;
  }
  ASSERT_NE(display_only(view, "KorDi3dStringArrayItem"), nullptr);

  // A later draw updates the four items in place.
  f.draw();
  EXPECT_EQ(view.n_items(), 4u);
  EXPECT_EQ(view.n_accepted(KorDiDraw::AddItem), 4);
  EXPECT_EQ(view.n_accepted(KorDiDraw::UpdateItem), 4);

  // Without pick key points (a point pick) slot 1 goes, slot 0 stays.
  f.set_shown_kps(KorArray<KorDMKP*>(), KorArray<KorDMKP*>());
  f.draw();
  ASSERT_EQ(view.n_items(), 2u);
  EXPECT_EQ(view.items_of_kind("KorDi3dPointArrayItem").size(), 1u);
  EXPECT_EQ(f.display_keys()[1], nullptr);
  EXPECT_NE(f.display_keys()[0], nullptr);

  // Show-pick off (the record redraws by itself): only the label.
  s.show_pick = false;
  f.set_general_parameter(drag_record(s));
  ASSERT_EQ(view.n_items(), 1u);
  EXPECT_NE(display_only(view, "KorDi3dStringArrayItem"), nullptr);

  // View level 0 removes everything; a higher level brings it back.
  session.modifier.set_view_level(0);
  f.draw();
  EXPECT_EQ(view.n_items(), 0u);
  EXPECT_TRUE(f.display_keys().empty());
  session.modifier.set_view_level(1);
  f.draw();
  EXPECT_EQ(view.n_items(), 1u);
  EXPECT_EQ(f.display_keys().size(), 4u);
  // (The modifier reports its own view-level change; the display reports nothing.)
  for (const KorAssertionRecord& record : recorder.records()) EXPECT_NE(record.stem, "kordmfuncmove") << record.line;
}

TEST(KorDMFuncMoveDisplay, RefusedViewOperationsAreReportedAndTriedAgain) {
  KorAssertionRecorder recorder;
  KorDiDraw view;
  DragSession session(drag_curve(), &view);
  KorDMFuncMove& f = session.function;
  DragSettings s;
  s.show_pick = true;
  s.show_label = true;
  session.start(s, display_pick(session.object));
  using Lines = std::vector<std::pair<std::string, int>>;
  // The first add (slot 0) is refused: the others are made, slot 0 the next time.
  view.fail_next(KorDiDraw::AddItem);
  f.draw();
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmfuncmove", 1577}}));
  EXPECT_EQ(view.n_items(), 1u);
  EXPECT_EQ(f.display_keys()[0], nullptr);
  f.draw();
  EXPECT_EQ(view.n_items(), 2u);
  // Refused updates of slot 0 and slot 3.
  recorder.clear();
  view.fail_next(KorDiDraw::UpdateItem, 2);
  f.draw();
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmfuncmove", 1580}, {"kordmfuncmove", 1744}}));
  // A refused removal at clear: reported, the key let go all the same.
  recorder.clear();
  view.fail_next(KorDiDraw::RemoveItem);
  f.clear_display();
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmfuncmove", 1507}}));
  EXPECT_TRUE(f.display_keys().empty());
  EXPECT_EQ(view.n_items(), 1u);
}
