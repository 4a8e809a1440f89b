// Tests of the display attributes: layouts, typed settings, access by rank,
// assignment through a base class and the draw-property part.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "KorAssertionRecorder.h"
#include "KorDaGa.h"

namespace {

// Fixes the item layout by position, name, kind and starting value. An unknown name is answered
// with -1, and index 7, one past the last setting, with a null name.
TEST(KorDaGaAttrib, ItemAttributeStartsWithItsLayoutValues) {
  KorDaGaItemAttrib a;
  // Stops the test if the count is wrong, since the indices below assume seven settings.
  ASSERT_EQ(a.n_settings(), 7u);
  EXPECT_STREQ(a.setting_name(0), "colour");
  EXPECT_STREQ(a.setting_name(4), "colour_steps");
  EXPECT_EQ(a.setting_kind(5), KorDaSettingKind::Flag);
  EXPECT_EQ(a.int_setting(4), 16);
  EXPECT_TRUE(a.flag_setting(6));
  EXPECT_EQ(a.find_setting("show_legend"), 5);
  EXPECT_EQ(a.find_setting("no such"), -1);
  EXPECT_EQ(a.setting_name(7), nullptr);
}

// A derived layout must repeat its base layout in front of its own settings, so that an index
// found for the base means the same setting in the derived class.
TEST(KorDaGaAttrib, DerivedLayoutsBeginWithTheirBaseLayout) {
  KorDaGaCurveAttrib curve;
  KorDaGaPolygonAttrib polygon;
  KorDaGaSplineCurveAttrib spline;
  KorDaGaSurfaceAttrib surface;
  KorDaGaFaceAttrib face;
  KorDaGaScanAttrib scan;
  KorDaGaSplineSurfaceAttrib spline_surface;
  const KorDaGaAttrib* curves[] = {&polygon, &spline};
  for (const KorDaGaAttrib* a : curves) {
    // The derived layout must be strictly longer. Stopping here also keeps the loop within its
    // settings.
    ASSERT_GT(a->n_settings(), curve.n_settings());
    for (std::size_t i = 0; i < curve.n_settings(); ++i) {
      EXPECT_STREQ(a->setting_name(i), curve.setting_name(i)) << a->class_name().c_str() << " " << i;
      // The curve classes must agree in starting values too.
      EXPECT_EQ(a->setting(i), curve.setting(i));
    }
  }
  const KorDaGaAttrib* surfaces[] = {&face, &scan, &spline_surface};
  for (const KorDaGaAttrib* a : surfaces) {
    ASSERT_GT(a->n_settings(), surface.n_settings());
    for (std::size_t i = 0; i < surface.n_settings(); ++i) {
      // Only names are compared for the surfaces, so their starting values may differ from those
      // of the base.
      EXPECT_STREQ(a->setting_name(i), surface.setting_name(i)) << a->class_name().c_str() << " " << i;
    }
  }
  // The first three integer settings of every layout are the style values.
  const KorDaGaAttrib* all[] = {&curve, &polygon, &spline, &surface, &face, &scan, &spline_surface};
  for (const KorDaGaAttrib* a : all) {
    EXPECT_STREQ(a->setting_name(0), "colour");
    // set_style writes three values, so a layout needs at least three appearance settings.
    EXPECT_GE(a->n_appearance(), 3u);
  }
  // The surface layouts carry seven flags in a row for the display switches.
  EXPECT_EQ(surface.n_flags(), 7u);
}

// One row of the table below: the value offered to the setting at index, and whether it must be
// taken. The name is printed when the row fails.
struct SettingCase {
  const char* name;
  std::size_t index;
  double value;
  bool accepted;
};

// The rows go to the edges of each kind: 2.5 and 1e12 for an int, 2 for a flag, infinity and NaN
// for a real number. A refusal must leave the setting as it was.
TEST(KorDaGaAttrib, SetSettingChecksIndexAndKind) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Curve layout: 0 colour (int), 4 show_control_polygon (flag), 8 chord_tolerance (real).
  const SettingCase cases[] = {
      {"int takes an integral value", 0, 26, true},
      {"int takes a negative value", 0, -3, true},
      {"int refuses a fraction", 0, 2.5, false},
      {"int refuses a value beyond int", 0, 1e12, false},
      {"flag takes 1", 4, 1, true},
      {"flag takes 0", 4, 0, true},
      {"flag refuses 2", 4, 2, false},
      {"real takes a fraction", 8, 0.001, true},
      {"real refuses infinity", 8, inf, false},
      {"real refuses NaN", 8, nan, false},
      {"index beyond the layout", 10, 1, false},
  };
  for (const SettingCase& c : cases) {
    // A fresh attribute for each row keeps an accepted value from affecting the next one.
    KorDaGaCurveAttrib a;
    // Index 10 has no setting to read, so the 0.0 is only a filler and the comparison after the
    // refusal is skipped for that row.
    const double before = c.index < a.n_settings() ? a.setting(c.index) : 0.0;
    KorResult r = a.set_setting(c.index, c.value);
    EXPECT_EQ(r.ok(), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(a.setting(c.index), c.value) << c.name;
    } else {
      // A refusal has to say why, not just fail.
      EXPECT_FALSE(r.message().is_empty()) << c.name;
      if (c.index < a.n_settings()) {
        EXPECT_EQ(a.setting(c.index), before) << c.name;
      }
    }
  }
}

// The call is not all or nothing: values written before a refusal stay written, so a caller cannot
// take a failure to mean that nothing changed.
TEST(KorDaGaAttrib, SetSettingsWritesInLayoutOrderAndStopsAtTheFirstRefusal) {
  KorDaGaScanAttrib a;
  const std::size_t first = a.find_setting("vertex_mode");
  // Fills five neighbouring settings starting at vertex_mode. The third, a flag, takes the 0; the
  // others take 0, 1, 2 and 3 as integers.
  ASSERT_TRUE(a.set_settings(first, {0, 1, 0, 2, 3}).ok());
  EXPECT_EQ(a.int_setting(first + 1), 1);
  EXPECT_FALSE(a.flag_setting(first + 2));
  EXPECT_EQ(a.int_setting(first + 4), 3);

  // The third value goes to a flag and is refused: the first two stay written.
  KorResult r = a.set_settings(first, {5, 6, 7, 8});
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(a.int_setting(first), 5);
  EXPECT_EQ(a.int_setting(first + 1), 6);
  EXPECT_FALSE(a.flag_setting(first + 2));
  // Still the 2 from the first call: writing stopped at the flag, so the 8 was never reached.
  EXPECT_EQ(a.int_setting(first + 3), 2);
}

// A rank counts within one kind, while an index counts over the whole layout. Both must lead to
// the same stored value.
TEST(KorDaGaAttrib, AccessByRankWithinOneKind) {
  KorDaGaSurfaceAttrib a;
  ASSERT_TRUE(a.set_style(16, 3, 2));
  EXPECT_EQ(a.colour(), 16);
  EXPECT_EQ(a.point_size(), 3);
  EXPECT_EQ(a.line_width(), 2);
  EXPECT_EQ(a.setting(0), 16);

  // The pattern is irregular, so that flags stored one rank too high or too low would show up in
  // the comparison.
  const bool flags[] = {false, true, false, true, false, false, true};
  for (std::size_t k = 0; k < 7; ++k) ASSERT_TRUE(a.set_flag(k, flags[k]));
  for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(a.flag(k), flags[k]) << k;
  // Seven flags have ranks 0 to 6, so rank 7 is refused.
  EXPECT_FALSE(a.set_flag(7, true));
  EXPECT_EQ(a.flag_setting(a.find_setting("show_back_side")), true);
  EXPECT_EQ(a.flag_setting(a.find_setting("show_boundary")), false);

  ASSERT_TRUE(a.set_value(0, 0.25));
  // The real value of rank 0 must be the setting found under chord_tolerance.
  EXPECT_EQ(a.setting(a.find_setting("chord_tolerance")), 0.25);
  EXPECT_FALSE(a.set_value(2, 1.0));
  // The count itself is the first rank past the end.
  EXPECT_FALSE(a.set_appearance(a.n_appearance(), 1));
}

// Assigning a curve attribute to a polygon attribute overwrites the shared curve part and must
// neither reset nor retype the rest.
TEST(KorDaGaAttrib, AssignmentThroughTheCurveBaseCopiesOnlyCurveSettings) {
  KorDaGaCurveAttrib curve;
  ASSERT_TRUE(curve.set_style(26, 2, 3));
  ASSERT_TRUE(curve.set_value(0, 0.5));
  ASSERT_TRUE(curve.set_field(1, 4));

  KorDaGaPolygonAttrib polygon;
  // Gives the polygon's own setting a value that the curve cannot supply, so that keeping it can
  // be told from copying it.
  ASSERT_TRUE(polygon.set_setting(polygon.find_setting("point_marker_size"), 9).ok());
  polygon = curve;
  EXPECT_EQ(polygon.colour(), 26);
  EXPECT_EQ(polygon.line_width(), 3);
  EXPECT_EQ(polygon.value(0), 0.5);
  // The fields of the draw property travel with the settings: the 4 was written as field 1 of the
  // curve.
  EXPECT_EQ(polygon.layer(), 4);
  // The polygon's own setting is kept, and it stays a polygon attribute.
  EXPECT_EQ(polygon.int_setting(polygon.find_setting("point_marker_size")), 9);
  EXPECT_TRUE(polygon.isA(KorDaGaPolygonAttrib::type_id()));
}

// The same rule for the surface family. Flag 2 and appearance 3 lie in the shared part and must
// arrive in both derived classes.
TEST(KorDaGaAttrib, AssignmentThroughTheSurfaceBaseToFaceAndScan) {
  KorDaGaSurfaceAttrib surface;
  ASSERT_TRUE(surface.set_flag(2, true));
  ASSERT_TRUE(surface.set_appearance(3, 12));

  KorDaGaFaceAttrib face;
  face = surface;
  EXPECT_TRUE(face.flag(2));
  EXPECT_EQ(face.appearance(3), 12);

  KorDaGaScanAttrib scan;
  scan = surface;
  EXPECT_TRUE(scan.flag(2));
  // Nothing here writes region_mode, so this is its starting value, which the assignment must
  // leave alone.
  EXPECT_EQ(scan.int_setting(scan.find_setting("region_mode")), 1);
}

// A clone has equal settings but is an object of its own, with a different identity and the full
// class of its source.
TEST(KorDaGaAttrib, CloneKeepsClassAndSettingsAndTakesANewIdentity) {
  KorDaGaSplineSurfaceAttrib a;
  ASSERT_TRUE(a.set_style(7, 1, 4));
  ASSERT_TRUE(a.set_field(0, 0));
  std::unique_ptr<KorDynObj> copy(a.clone());
  // The clone comes back as a base pointer; the cast succeeds only if the derived class was kept.
  auto* c = dynamic_cast<KorDaGaSplineSurfaceAttrib*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->same_settings(a));
  EXPECT_NE(c->identity(), a.identity());
  EXPECT_TRUE(c->isA(KorDaGaSurfaceAttrib::type_id()));
  EXPECT_TRUE(c->isA(KorDaGaEntityAttrib::type_id()));
  EXPECT_TRUE(c->isA(KorAttrib::type_id()));
  EXPECT_FALSE(c->isA(KorDaGaCurveAttrib::type_id()));
  ASSERT_TRUE(c->set_appearance(0, 8));
  // Changing the clone must not change the source, otherwise the two would still compare equal.
  EXPECT_FALSE(c->same_settings(a));
  // Attributes of different classes are not equal, even though the face layout begins with the
  // surface layout.
  EXPECT_FALSE(KorDaGaFaceAttrib().same_settings(KorDaGaSurfaceAttrib()));
}

TEST(KorDaGaDrawProperty, FieldsAndOutOfRangeAccess) {
  KorDaGaItemAttrib a;
  EXPECT_EQ(a.pickable(), 1);
  EXPECT_EQ(a.layer(), 0);
  ASSERT_TRUE(a.set_field(0, 0));
  EXPECT_EQ(a.field(0), 0);

  // Created after the valid calls and before the bad ones, so that it is in place when the
  // assertions are raised.
  KorAssertionRecorder recorder;
  EXPECT_FALSE(a.set_field(3, 1));
  // A bad read returns 0 and a bad write returns false. Both also raise an assertion, told apart
  // by the numbers 1 and 2.
  EXPECT_EQ(a.field(-1), 0);
  EXPECT_TRUE(recorder.contains("kordagadrawproperty", 2));
  EXPECT_TRUE(recorder.contains("kordagadrawproperty", 1));
  EXPECT_EQ(a.setting(99), 0.0);
  EXPECT_TRUE(recorder.contains("kordagaattrib", 1));
}

}  // namespace
