// Tests of the crowning display on the recording view: the vector-length and
// displacement labels, the deviation colouring of a crowned plate checked
// against the plate's own evaluation, and the removal of every item.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "CrowningTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSurface.h"
#include "KorDMRefBase.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"

namespace {

KorArray<const KorDiRecordedItem*> crown_items(const KorDiDraw& view, const char* kind) {
  return view.items_of_kind(KorString(kind));
}

// The crowning relations move the plate once (the modifier's run does the
// same through the global modeller).
void crown_move_plate(CrowningScene& scene) {
  // init makes the crowning system current, which the relation's steps below rely on.
  scene.run_init();
  KorDMRef& modeller = scene.modifier.get_glob_modeller();
  modeller.update_relations(false);
  KorDMRefBase* relation = modeller.get_relation(scene.plate);
  // A failed ASSERT leaves only this helper; the calling test goes on, with its plate perhaps
  // unmoved.
  ASSERT_NE(relation, nullptr);
  ASSERT_TRUE(relation->init(true));
  ASSERT_TRUE(relation->doit(nullptr, nullptr, nullptr));
  relation->exit();
}

// The plate's height over (x, y): the plate moved along z only, so x
// depends on u alone and y on v alone, each rising; both are found by
// bisection on the plate's own evaluation.
double crown_plate_height(const CrowningScene& scene, double x, double y) {
  const auto* surface = dynamic_cast<const KorCgSurface*>(scene.plate->get_working_entity());
  auto solve = [&](double target, bool along_u) {
    double lo = 0.0, hi = 1.0;
    // Sixty halvings shrink [0, 1] to about 1e-18, so the parameter is as exact as a double
    // allows.
    for (int k = 0; k < 60; ++k) {
      const double mid = 0.5 * (lo + hi);
      Kor3dPoint p;
      // The other parameter can stay at 0.5 because it has no influence on the coordinate sought.
      // If x is 50 at mid and the target is 30, hi drops to mid.
      surface->evaluate(along_u ? KorUVPar(mid, 0.5) : KorUVPar(0.5, mid), &p);
      ((along_u ? p.x() : p.y()) < target ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
  };
  Kor3dPoint p;
  surface->evaluate(KorUVPar(solve(x, true), solve(y, false)), &p);
  return p.z();
}

}  // namespace

// Draws once before and once after the plate moves, so that the length labels are seen alone first
// and then beside the displacement labels.
TEST(KorDMFuncCrowningDisplay, LabelsShowVectorLengthsAndDisplacementsAboveTheThreshold) {
  KorDiDraw view;
  CrowningScene scene;
  scene.modifier.attach_view(&view);
  scene.params(1, true, 0.1, 1.0);
  ASSERT_TRUE(scene.vector_at(30, 40, 2.5));
  ASSERT_TRUE(scene.vector_at(70, 60, -2.0));
  scene.crowning->draw();
  // Before the plate moves: lengths only.
  auto labels = crown_items(view, "KorDi3dStringArrayItem");
  ASSERT_EQ(labels.size(), 1u);
  const auto* lengths = labels[0]->content_as<KorDi3dStringArrayItem>();
  ASSERT_NE(lengths, nullptr);
  ASSERT_EQ(lengths->strings().size(), 2u);
  EXPECT_EQ(std::string(lengths->strings()[0].c_str()), " 2.500");
  // Labels show the length without its sign, so the vector of -2.0 reads 2.000 after the leading
  // blank.
  EXPECT_EQ(std::string(lengths->strings()[1].c_str()), " 2.000");
  EXPECT_EQ(lengths->points()[1], Kor3dPoint(70, 60, 0));
  // After the move: displacements at the moved positions.
  crown_move_plate(scene);
  scene.crowning->draw();
  labels = crown_items(view, "KorDi3dStringArrayItem");
  ASSERT_EQ(labels.size(), 2u);
  // The displacement labels are the second item, behind the lengths; the colour check further down
  // relies on the same order.
  const auto* moved = labels[1]->content_as<KorDi3dStringArrayItem>();
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(moved->strings().size(), 2u);
  const double expected[] = {2.5, 2.0};
  const double at[][2] = {{30, 40}, {70, 60}};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::string text = moved->strings()[i].c_str();
    ASSERT_EQ(text[0], ' ');
    // The plate follows its vectors only approximately, so a tenth is allowed: 0.25 for 2.5 and
    // 0.2 for 2.0.
    EXPECT_NEAR(std::atof(text.c_str()), expected[i], 0.1 * expected[i]) << text;
    // The label has no sign, so it is put back for the downward vector. Three decimals round by at
    // most 0.0005, within the tolerance.
    EXPECT_NEAR(moved->points()[i].z(), (expected[i] == 2.0 ? -1 : 1) * std::atof(text.c_str()), 0.001) << text;
    EXPECT_NEAR(moved->points()[i].x(), at[i][0], 1e-6);
    // Compares the label's position with the plate's own evaluation, independent of the label's
    // text.
    EXPECT_NEAR(moved->points()[i].z(), crown_plate_height(scene, at[i][0], at[i][1]), 1e-6);
  }
  // The two label kinds keep apart by style.
  const auto* a = labels[0]->attribute_as<KorDaGaAttrib>();
  const auto* b = labels[1]->attribute_as<KorDaGaAttrib>();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->colour(), b->colour());
  // Without vectors the labels go.
  for (int i = 1; i >= 0; --i) scene.crowning->remove_vector(i);
  scene.crowning->draw();
  EXPECT_TRUE(crown_items(view, "KorDi3dStringArrayItem").is_empty());
}

TEST(KorDMFuncCrowningDisplay, DisplacementsAtTheThresholdOrBelowGetNoLabel) {
  KorDiDraw view;
  CrowningScene scene;
  scene.modifier.attach_view(&view);
  scene.params(1, true, 0.1, 1.0);
  // One displacement lies just above the threshold and one below it; both vectors are defined, but
  // only the first may get a displacement label.
  ASSERT_TRUE(scene.vector_at(50, 50, 0.0011));
  ASSERT_TRUE(scene.vector_at(20, 80, 0.0005));
  crown_move_plate(scene);
  scene.crowning->draw();
  const auto labels = crown_items(view, "KorDi3dStringArrayItem");
  ASSERT_EQ(labels.size(), 2u);
  const auto* moved = labels[1]->content_as<KorDi3dStringArrayItem>();
  ASSERT_NE(moved, nullptr);
  ASSERT_EQ(moved->strings().size(), 1u);
  // 0.0011 rounds to 0.001 at three decimals, so the text alone would not tell it from a
  // displacement at the threshold.
  EXPECT_EQ(std::string(moved->strings()[0].c_str()), " 0.001");
  EXPECT_NEAR(moved->points()[0].x(), 50.0, 1e-6);
}

TEST(KorDMFuncCrowningDisplay, DeviationColoursTheNegatedDistanceOfEveryVertex) {
  KorDiDraw view;
  CrowningScene scene;
  scene.modifier.attach_view(&view);
  // Switches the deviation display on with limit 4, which gives the scale from -4 to 4 checked
  // below.
  scene.crowning->set_parameter(true, false, 4.0, 1, true, 0.1, 1.0, &scene.control);
  ASSERT_TRUE(scene.vector_at(50, 50, 3.0));
  crown_move_plate(scene);
  scene.crowning->draw();
  auto coloured = crown_items(view, "KorDiColoredMeshItem");
  ASSERT_EQ(coloured.size(), 1u);
  const auto* item = coloured[0]->content_as<KorDiColoredMeshItem>();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->scale().low(), -4.0);
  EXPECT_EQ(item->scale().high(), 4.0);
  // Makes sure that the loop below tests a real mesh and not a handful of corners.
  ASSERT_GT(item->mesh().positions.size(), 100u);
  // Every vertex sits on the crowned plate; the flat plate was at z = 0, so
  // its value is minus its height and an unmoved vertex is mid-scale.
  double lowest = 0.0;
  for (std::size_t i = 0; i < item->mesh().positions.size(); ++i) {
    const Kor3dPoint& p = item->mesh().positions[i];
    EXPECT_NEAR(p.z(), crown_plate_height(scene, p.x(), p.y()), 1e-6) << i;
    // The value is the negated distance whichever way the plate moved: a vertex at height 3 gets
    // -3.
    EXPECT_NEAR(item->mesh().values[i], -std::fabs(p.z()), 1e-6) << i;
    // Vertices on this edge stay at height 0, and (0 + 4) / 8 puts them at 0.5. The exact
    // comparison works because the plate moves along z only.
    if (p.x() == 0.0) {
      EXPECT_NEAR(item->colour_fraction(i), 0.5, 0.01) << i;
    }
    lowest = std::fmin(lowest, item->mesh().values[i]);
  }
  // The bulge shows, and no vertex lies above the top of the hump.
  EXPECT_LT(lowest, -1.0);
  // The largest height belongs to the foot of the only vector, so no value may fall below its
  // negative, apart from rounding.
  EXPECT_GE(lowest, -crown_plate_height(scene, 50, 50) - 1e-6);
}

TEST(KorDMFuncCrowningDisplay, ColourItemGoesWhenItsConditionNoLongerHolds) {
  // Each case breaks a single condition of the colour item and leaves the others fulfilled.
  struct Case {
    const char* name;
    void (*change)(CrowningScene&);
  };
  const Case cases[] = {
      {"deviation off",
       [](CrowningScene& s) { s.crowning->set_parameter(false, false, 4.0, 1, true, 0.1, 1.0, &s.control); }},
      {"view level 0", [](CrowningScene& s) { s.modifier.set_view_level(0); }},
      {"no vectors", [](CrowningScene& s) { s.crowning->remove_vector(0); }},
  };
  for (const Case& c : cases) {
    // The view outlives the scene, so that items left behind by the function's destruction would
    // still be found in it.
    KorDiDraw view;
    {
      CrowningScene scene;
      scene.modifier.attach_view(&view);
      scene.crowning->set_parameter(true, false, 4.0, 1, true, 0.1, 1.0, &scene.control);
      ASSERT_TRUE(scene.vector_at(50, 50, 3.0));
      scene.crowning->draw();
      // Without this check the test would also pass if the item had never been drawn.
      ASSERT_EQ(crown_items(view, "KorDiColoredMeshItem").size(), 1u) << c.name;
      c.change(scene);
      scene.crowning->draw();
      EXPECT_TRUE(crown_items(view, "KorDiColoredMeshItem").is_empty()) << c.name;
      // Puts the deviation display on again, so the first case also reaches the destruction with
      // it enabled.
      scene.crowning->set_parameter(true, false, 4.0, 1, true, 0.1, 1.0, &scene.control);
    }
    // The function and its records take their items along.
    EXPECT_TRUE(crown_items(view, "KorDi3dStringArrayItem").is_empty()) << c.name;
    EXPECT_TRUE(crown_items(view, "KorDiColoredMeshItem").is_empty()) << c.name;
  }
}

TEST(KorDMFuncCrowningDisplay, PreviewChangesNothingOverAGivenReference) {
  KorDiDraw view;
  CrowningScene scene;
  scene.modifier.attach_view(&view);
  ASSERT_TRUE(scene.vector_at(50, 50, 3.0));
  // Drops the events of the setup, so whatever is counted below comes from the preview call.
  view.clear_events();
  // Only the second flag is on, and the scene has its reference plane by default.
  scene.crowning->set_parameter(false, true, 4.0, 1, true, 0.1, 1.0, &scene.control);
  EXPECT_TRUE(view.events().is_empty());
}

TEST(KorDMFuncCrowningDisplay, PolygonsShowAColouredPolylineAndItsSizeInTheJournal) {
  KorAssertionRecorder recorder;
  KorDiDraw view;
  KorBufferJournal journal;
  KorDMControl control;
  KorDMModify modifier(nullptr, &journal, &view, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorCgEntity* polygon_entity = new KorCgPolygon(KorArray<Kor3dPoint>{{10, 10, 0}, {50, 50, 0}, {90, 20, 0}});
  auto* polygon = new KorDMObject(polygon_entity, nullptr);
  objects.add_object(polygon, true, false);
  objects.attach_to_modifier(&modifier, 1);
  KorCgEntity* plane_entity = crown_test_plane(0.0);
  auto* plane = new KorDMObject(plane_entity, nullptr);
  references.add_object(plane, true, false);
  references.attach_to_modifier(&modifier, 2);
  {
    // The function ends with this block while the view lives on, which lets the last check see
    // that its item went too.
    KorDMFuncCrowning crowning(&modifier);
    crowning.set_parameter(true, false, 2.0, 1, true, 0.1, 1.0, &control);
    Kor3dPoint foot;
    Kor3dDirection direction;
    ASSERT_TRUE(crowning.define_vector(-1, polygon, Kor3dPoint(50, 50, 0), 1.0, foot, direction));
    // The polygon moves by hand: the colours follow its points.
    KorCgPolygon moved(KorArray<Kor3dPoint>{{10, 10, 0}, {50, 50, 1.5}, {90, 20, 0}});
    // No relation runs here, so the middle point is raised by exactly 1.5 and the values can be
    // compared almost exactly.
    polygon->update_geometry(&moved, false);
    crowning.draw();
    const auto lines = view.items_of_kind(KorString("KorDiColoredPolylineItem"));
    ASSERT_EQ(lines.size(), 1u);
    const auto* item = lines[0]->content_as<KorDiColoredPolylineItem>();
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->values().size(), 3u);
    EXPECT_EQ(item->points()[1], Kor3dPoint(50, 50, 1.5));
    EXPECT_EQ(item->values()[0], 0.0);
    EXPECT_NEAR(item->values()[1], -1.5, 1e-12);
    // On the scale from -2 to 2, the value -1.5 lies at (-1.5 + 2) / 4 = 0.125.
    EXPECT_NEAR(item->colour_fraction(1), 0.125, 1e-12);
    // The journal gives the number of polygon points, 3, at the end of a line.
    EXPECT_NE(std::string(journal.text().c_str()).find("3\n"), std::string::npos);
  }
  EXPECT_TRUE(view.items_of_kind(KorString("KorDiColoredPolylineItem")).is_empty());
}
