// Projection-diagnosis options: defaults and what each change of copy reports.
#include "KorDMProjDiagOptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

TEST(KorDMProjDiagOptions, DefaultsEqualAReset) {
  KorDMProjDiagOptions options;
  EXPECT_EQ(options.flags, KorArray<bool>(6, false));
  EXPECT_EQ(options.values, KorArray<double>(4, 0.0));
  EXPECT_TRUE(options.color_levels.empty());
  EXPECT_EQ(options.discretization, 20);
  EXPECT_TRUE(options.reserved_flag);
  EXPECT_FALSE(options.use_limit);
  EXPECT_EQ(options.limit, 50.0);
}

// One edit to a default source, with the two outputs expected when that source is copied into a
// default target.
struct CopyCase {
  std::string name;
  std::function<void(KorDMProjDiagOptions&)> change;
  bool recompute;
  bool redraw;
};

TEST(KorDMProjDiagOptions, CopyReportsWhatTheChangeRequires) {
  const CopyCase cases[] = {
      {"flag 1 on", [](KorDMProjDiagOptions& o) { o.flags[1] = true; }, true, true},
      {"flag 3 on", [](KorDMProjDiagOptions& o) { o.flags[3] = true; }, false, true},
      {"value 0", [](KorDMProjDiagOptions& o) { o.values[0] = 0.5; }, false, false},
      {"value 1", [](KorDMProjDiagOptions& o) { o.values[1] = 0.1; }, false, false},
      {"value 3", [](KorDMProjDiagOptions& o) { o.values[3] = 0.2; }, false, true},
      {"levels", [](KorDMProjDiagOptions& o) { o.color_levels = KorArray<double>{1.0}; }, false, true},
      {"discretization", [](KorDMProjDiagOptions& o) { o.discretization = 5; }, true, true},
      {"reserved", [](KorDMProjDiagOptions& o) { o.reserved_flag = false; }, false, false},
      {"limit alone", [](KorDMProjDiagOptions& o) { o.limit = 2.0; }, false, false},
      {"limit and use",
       [](KorDMProjDiagOptions& o) {
         // The row before sets this same limit and expects no report; a changed limit asks for a
         // redraw only once use_limit is on.
         o.limit = 2.0;
         o.use_limit = true;
       },
       false, true},
  };
  for (const CopyCase& c : cases) {
    KorDMProjDiagOptions target;
    KorDMProjDiagOptions source;
    c.change(source);
    // Both outputs start true, so a row that expects false passes only if copy writes the output
    // itself.
    bool recompute = true, redraw = true;
    target.copy(source, recompute, redraw);
    EXPECT_EQ(recompute, c.recompute) << c.name;
    EXPECT_EQ(redraw, c.redraw) << c.name;
    // Data must arrive even when nothing is reported: value 0 becomes 0.5 in the target although
    // both outputs are false.
    EXPECT_EQ(target.values, source.values) << c.name;
    EXPECT_EQ(target.limit, source.limit) << c.name;
    EXPECT_EQ(target.reserved_flag, source.reserved_flag) << c.name;
  }
}

TEST(KorDMProjDiagOptions, SwitchingOffOnlyRedrawsAndSelfCopyReportsNothing) {
  KorDMProjDiagOptions target;
  // The direction of the change matters: turning flag 1 on asks for a recompute, while here the
  // target has it on and the source has it off.
  target.flags[1] = true;
  const KorDMProjDiagOptions off;
  bool recompute = true, redraw = false;
  target.copy(off, recompute, redraw);
  EXPECT_FALSE(recompute);
  EXPECT_TRUE(redraw);
  // redraw is still true from the copy above, so the self-copy has to clear it.
  target.copy(target, recompute, redraw);
  EXPECT_FALSE(recompute || redraw);
  KorDMProjDiagOptions same_levels;
  same_levels.color_levels = KorArray<double>{1.0, 2.0};
  KorDMProjDiagOptions other_levels;
  // Same length and same first level; only 2.0 against 3.0 differs, so comparing sizes would miss
  // the change.
  other_levels.color_levels = KorArray<double>{1.0, 3.0};
  same_levels.copy(other_levels, recompute, redraw);
  EXPECT_TRUE(redraw);
  EXPECT_EQ(same_levels.color_levels, other_levels.color_levels);
}
