// Display of modelled objects on the recording view: main and background
// items by view level, view mode and modelling mode, passed on from a face to
// its half-edge objects.
#include <gtest/gtest.h>

#include <memory>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorCgPlane.h"
#include "KorDMObject.h"
#include "KorDiDraw.h"

namespace {

// The order of the members matters. They are built from top to bottom and destroyed in reverse, so
// the view and the two sample shapes exist before the attributes are made from them and outlast
// those attributes.
struct DisplayFixture : ::testing::Test {
  KorDiDraw view;
  KorCgSplineCurve sample_curve;
  KorCgPlane sample_plane;
  std::unique_ptr<KorAttrib> main{view.create_attribute(&sample_plane)};
  std::unique_ptr<KorAttrib> face_bg{view.create_attribute(&sample_plane)};
  std::unique_ptr<KorAttrib> edge_bg{view.create_attribute(&sample_curve)};
};

size_t count_kind(const KorDiDraw& view, const char* kind) {
  return view.items_of_kind(KorString(kind)).size();
}

}  // namespace

using KorDMObjectDisplay = DisplayFixture;

TEST_F(KorDMObjectDisplay, FaceShowsItemsByViewLevelViewModeAndModellingMode) {
  // Mode 0 shows just the face item, mode 1 adds the surface and mode 2 the edge curves as well,
  // so level 1 with mode 2 gives 1 + 1 + 4 = 6 items. Level 0 or a false visible flag suppresses
  // everything, whatever the mode.
  struct Row {
    int level;
    bool visible;
    int mode;
    size_t faces, surfaces, edge_curves;
  } const rows[] = {
      {1, true, 0, 1, 0, 0}, {1, true, 1, 1, 1, 0},  {1, true, 2, 1, 1, 4},
      {0, true, 2, 0, 0, 0}, {1, false, 2, 0, 0, 0}, {2, true, 0, 1, 0, 0},
  };
  for (const Row& r : rows) {
    KorCgEntity* entity = KorBrTest_make_planar_square();
    auto* face = new KorDMObject(entity, nullptr);
    face->attach_view(&view);
    face->set_view_level(r.level);
    face->set_view_mode(r.visible, main.get(), face_bg.get(), edge_bg.get());
    face->set_modeling_mode(r.mode);
    EXPECT_EQ(count_kind(view, "KorBrFace"), r.faces) << r.level << r.visible << r.mode;
    EXPECT_EQ(count_kind(view, "KorCgPlane"), r.surfaces) << r.level << r.visible << r.mode;
    EXPECT_EQ(count_kind(view, "KorBrSplSurfaceCurve"), r.edge_curves) << r.level << r.visible << r.mode;
    // The total must equal the sum of the three kinds, which rules out items of any other kind.
    EXPECT_EQ(view.n_items(), r.faces + r.surfaces + r.edge_curves);
    // All rows share the fixture's view, so each object has to take its items out again or the
    // counts of the next row would be wrong.
    face->delete_object(false);
    EXPECT_EQ(view.n_items(), 0u);
  }
}

TEST_F(KorDMObjectDisplay, CurveShowsItsMainItemOnlyWhenVisibleWithAttributeAndLevel) {
  KorCgEntity* entity = basics_test_curve();
  auto* object = new KorDMObject(entity, nullptr);
  object->attach_view(&view);
  EXPECT_EQ(view.n_items(), 0u);  // not visible yet
  object->set_view_mode(true, main.get(), nullptr, nullptr);
  EXPECT_EQ(count_kind(view, "KorCgSplineCurve"), 1u);
  ASSERT_NE(object->get_main_item(), nullptr);
  // Compared by identity, since the view's item need not hold the same attribute object that was
  // passed in.
  EXPECT_EQ(view.find(object->get_main_item())->attribute_identity(), main->identity());
  // Forgets the events of the first drawing, so an empty list afterwards shows that setting the
  // same level caused no redraw.
  view.clear_events();
  object->set_view_level(1);  // the same level: nothing at all
  EXPECT_TRUE(view.events().empty());
  object->set_view_level(0);
  EXPECT_EQ(view.n_items(), 0u);
  object->set_view_level(1);
  EXPECT_EQ(view.n_items(), 1u);
  // A second view takes the item over.
  KorDiDraw other;
  object->attach_view(&other);
  EXPECT_EQ(view.n_items(), 0u);
  EXPECT_EQ(other.n_items(), 1u);
  // The second view is local to this test, so the object gives up its item before that view is
  // destroyed.
  object->delete_object(false);
  EXPECT_EQ(other.n_items(), 0u);
}

TEST_F(KorDMObjectDisplay, VisibleWithoutAttributesReportsAndShowsNothing) {
  KorAssertionRecorder recorder;
  KorCgEntity* entity = basics_test_curve();
  auto* object = new KorDMObject(entity, nullptr);
  object->attach_view(&view);
  object->set_view_mode(true, nullptr, nullptr, nullptr);
  EXPECT_TRUE(recorder.contains("kordmobject", 1431));
  // Preset to the opposite of what is expected, so the checks can tell that get_view_mode really
  // wrote its answers. The visible flag is kept even though nothing can be drawn without an
  // attribute.
  bool visible = false;
  KorAttrib *a = main.get(), *b = main.get(), *c = main.get();
  object->get_view_mode(visible, a, b, c);
  EXPECT_TRUE(visible);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(view.n_items(), 0u);
  object->delete_object(false);
}

TEST_F(KorDMObjectDisplay, OnlyTheVisibleFlagIsVersioned) {
  KorCMCache cache;
  KorCgEntity* entity = basics_test_curve();
  auto* object = new KorDMObject(entity, &cache);
  object->attach_view(&view);
  ASSERT_TRUE(cache.open_step(1));
  // The flag is already false, so no version is added even though the main attribute changes. The
  // next call turns it to true within the same step and adds the second version.
  object->set_view_mode(false, main.get(), nullptr, nullptr);  // attributes only
  EXPECT_EQ(object->n_versions(), 1);
  object->set_view_mode(true, main.get(), nullptr, nullptr);
  EXPECT_EQ(object->n_versions(), 2);
  ASSERT_TRUE(cache.close_step());
  EXPECT_EQ(view.n_items(), 1u);
  // Code 0 lies before step 1, where the flag was still false, and going to code 1 brings the item
  // back. No display call is made in between.
  ASSERT_TRUE(cache.undo_redo(0));  // the undo call-back redraws: hidden again
  EXPECT_EQ(view.n_items(), 0u);
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_EQ(view.n_items(), 1u);
  // Deleting the object directly must also take its item out of the view.
  delete object;
  EXPECT_EQ(view.n_items(), 0u);
}
