// Tests of the curve-generation function's display: which point-set items
// the view shows, with what look, and that the previews never stay shown
// while the session has no curve display attribute.
#include <gtest/gtest.h>

#include "CurveGenerateTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorString.h"

namespace {

// Picks items by the recorded kind name. The string has to match the name the view records, or the
// checks for an empty result would pass without proving anything.
KorArray<const KorDiRecordedItem*> crvshow_point_items(const KorDiDraw& view) {
  return view.items_of_kind(KorString("KorDi3dPointArrayItem"));
}

}  // namespace

TEST(KorDMFuncCurveGenerateDisplay, ASinglePointIsShownUntilASecondOneFollows) {
  // Declared before the scene, so it exists during set-up and outlives the scene.
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  ASSERT_TRUE(s.function.set_point(0, Kor3dPoint(1.0, 2.0, 3.0)));
  // No draw() comes first: set_point alone has to put the item in the view.
  const KorArray<const KorDiRecordedItem*> items = crvshow_point_items(s.view);
  ASSERT_EQ(items.size(), 1u);
  const auto* attribute = items[0]->attribute_as<KorDaGaAttrib>();
  ASSERT_NE(attribute, nullptr);
  // Colour 10 (no curve display attribute), point size 2, line width 1, not pickable.
  EXPECT_EQ(attribute->appearance(0), 10);
  EXPECT_EQ(attribute->appearance(1), 2);
  EXPECT_EQ(attribute->appearance(2), 1);
  EXPECT_EQ(attribute->field(0), 0);
  // Keys come in pairs, two slots per point set. One set with a single representation gives size
  // 2, with the unused second slot null.
  EXPECT_EQ(s.function.point_item_keys().size(), 2u);
  EXPECT_EQ(s.function.point_item_keys()[1], nullptr);

  ASSERT_TRUE(s.function.set_point(1, Kor3dPoint(4.0, 2.0, 3.0)));
  s.function.draw();
  EXPECT_TRUE(crvshow_point_items(s.view).empty());
  EXPECT_TRUE(s.function.point_item_keys().empty());
  EXPECT_TRUE(recorder.contains("kordmfunccurvegenerate", 2470));
  EXPECT_TRUE(recorder.contains("kordmfunccurvegenerate", 2531));
  // Holds although the two reports above were recorded, so quiet does not mean an empty recorder.
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateDisplay, ExpressCurvesWithShownPointsGetBothRepresentationsPerSet) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  ASSERT_FALSE(s.function.set_parameter(&s.objects, 4, 1, 0, 3, 1, 1, true, false, 0, 0.0, 0.0, 0.1, true));
  KorArray<KorArray<Kor3dPoint>> sets;
  sets.append(crvgen_zigzag(5));
  sets.append(crvgen_zigzag(4));
  // Puts the sets in directly, without any picks; generate_curve then makes one curve from each,
  // so 2 sets give 2 curves.
  KorDMFuncCurveGenerateTestAccess::set_point_sets(s.function, sets);
  KorDMFuncCurveGenerateTestAccess::generate_curve(s.function, false);
  ASSERT_EQ(s.curves().size(), 2u);
  s.function.draw();
  // 2 sets with 2 representations each make 4 keys, and here every slot has an item behind it.
  EXPECT_EQ(s.function.point_item_keys().size(), 4u);
  const KorArray<const KorDiRecordedItem*> items = crvshow_point_items(s.view);
  ASSERT_EQ(items.size(), 4u);
  for (const KorDiRecordedItem* item : items) EXPECT_NE(item->attribute_as<KorDaGaAttrib>(), nullptr);
  // One set fewer: its two items leave the view.
  sets.resize(1);
  KorDMFuncCurveGenerateTestAccess::set_point_sets(s.function, sets);
  // The curves are not generated again, so draw() itself must drop the items of the missing set: 4
  // become 2.
  s.function.draw();
  EXPECT_EQ(crvshow_point_items(s.view).size(), 2u);
  EXPECT_EQ(s.function.point_item_keys().size(), 2u);
  // Dropping the curves removes the rest.
  s.function.get_new_curves(true);
  KorDMFuncCurveGenerateTestAccess::set_point_sets(s.function, KorArray<KorArray<Kor3dPoint>>());
  // No draw() follows, so the items must be gone once delete_object returns.
  s.function.delete_object();
  EXPECT_TRUE(crvshow_point_items(s.view).empty());
  EXPECT_TRUE(crvgen_quiet(recorder));
}

TEST(KorDMFuncCurveGenerateDisplay, AViewThatRefusesTheItemIsReportedAndTheOtherStepsGoOn) {
  KorAssertionRecorder recorder;
  CrvGenScene s;
  s.configure(4, 1, 1, 1, 1, true);
  // Must be armed before set_point, which already adds the item.
  s.view.fail_next(KorDiDraw::AddItem);
  // Still true: a display failure does not reject the point.
  ASSERT_TRUE(s.function.set_point(0, Kor3dPoint(1.0, 2.0, 3.0)));
  EXPECT_TRUE(crvshow_point_items(s.view).empty());
  // Compares the whole list, so an extra report or another order fails too.
  EXPECT_EQ(crvgen_reports(recorder), (std::vector<std::pair<std::string, int>>{{"kordmfunccurvegenerate", 2490},
                                                                                {"kordmfunccurvegenerate", 2495}}));
  // The next drawing adds it.
  s.function.draw();
  // The point was kept and only one add was made to fail, so a plain redraw is enough.
  EXPECT_EQ(crvshow_point_items(s.view).size(), 1u);
}
