// Designer-session scripts: every malformed script is refused with its line
// before any step runs, and a step the session cannot do stops the run with
// its line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "DRXDesignerSession.h"
#include "DRXObjectModeler.h"
#include "DRXSessionScript.h"
#include "DRXViewer.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorDaGa.h"
#include "KorDecimalCommaLocale.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"

namespace {

struct ScriptRow {
  const char* name;
  std::string script;
  std::string error;
};

class DRXSessionScriptCheck : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(DRXSessionScriptCheck, RefusesTheScriptBeforeAnyStepRuns) {
  const std::string saved = std::filesystem::temp_directory_path() / "drxsession-never-written.DRXPart";
  std::filesystem::remove(saved);
  // A save that would run first if steps ran before the whole script was checked.
  std::istringstream in("open " + saved + "\nsave " + saved + "\n" + GetParam().script);
  std::ostringstream out;
  std::string error;
  bool started = false;
  EXPECT_FALSE(DRXSessionScript::Run(
      in, out, [&](const std::string&) { return started = true, nullptr; }, error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_FALSE(started);
  EXPECT_FALSE(std::filesystem::exists(saved));
  EXPECT_TRUE(out.str().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DRXSessionScriptCheck,
    ::testing::Values(
        ScriptRow{"UnknownStep", "jump 3\n", "line 3: unknown step \"jump\""},
        ScriptRow{"MissingArgument", "drag 0\n", "line 3: drag takes 2 arguments, not 1"},
        ScriptRow{"ExtraArgument", "ok now\n", "line 3: ok takes 0 arguments, not 1"},
        ScriptRow{"NonNumeric", "drag 0 far\n", "line 3: argument 2 of drag (\"far\") is no finite number"},
        ScriptRow{"NotANumber", "pick 0 0 nan 0 0 -1\n", "line 3: argument 3 of pick (\"nan\") is no finite number"},
        ScriptRow{"Infinite", "drag 0 inf\n", "line 3: argument 2 of drag (\"inf\") is no finite number"},
        ScriptRow{"NegativeIndex", "click -1\n", "line 3: argument 1 of click (\"-1\") is no index"},
        ScriptRow{"HugeIndex", "menu 0 99999999999\n", "line 3: argument 2 of menu (\"99999999999\") is no index"},
        ScriptRow{"OverlongLine", "# " + std::string(1100, 'x') + "\n", "line 3: longer than 1024 bytes"},
        ScriptRow{"TruncatedLastLine", "apply\nselect 1", "line 4: select takes 2 arguments, not 1"},
        ScriptRow{"SnapshotWithoutFile", "snapshot\n", "line 3: snapshot takes 1 or 2 arguments, not 0"},
        ScriptRow{"SnapshotPastView", "snapshot a.png top x\n", "line 3: snapshot takes 1 or 2 arguments, not 3"}),
    [](const ::testing::TestParamInfo<ScriptRow>& info) { return std::string(info.param.name); });

TEST(DRXSessionScript, AScriptMustOpenAPartFirst) {
  std::istringstream in("# comment\n\nstart X\n");
  std::ostringstream out;
  std::string error;
  EXPECT_FALSE(DRXSessionScript::Run(in, out, nullptr, error));
  EXPECT_EQ(error, "line 3: the first step must open a part");
}

TEST(DRXSessionScript, AStepTheSessionCannotDoStopsTheRunWithItsLine) {
  std::istringstream missing("open /nonexistent/part.DRXPart\n");
  std::ostringstream out;
  std::string error;
  EXPECT_FALSE(DRXSessionScript::Run(missing, out, nullptr, error));
  EXPECT_EQ(error.rfind("line 1: cannot open /nonexistent/part.DRXPart", 0), 0u) << error;

  // A part written here, then a command that cannot start.
  const std::string path = std::filesystem::temp_directory_path() / "drxsession-square.DRXPart";
  DRX_var<DRXDocument> document = DRXAdopt(new DRXDocument("Square"));
  document->AddBody("Square")->AddMember(KorBrTest_make_shell(KorBrTest_make_planar_square(1.0)));
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*document, path.c_str(), message)) << message;
  std::istringstream script("open " + path + "\nclick 0\n");
  EXPECT_FALSE(DRXSessionScript::Run(script, out, nullptr, error));
  EXPECT_EQ(error, "line 2: click: error: click: no running command");
  std::istringstream start("open " + path + "\nstart Nothing\n");
  EXPECT_FALSE(DRXSessionScript::Run(
      start, out, [](const std::string&) { return nullptr; }, error));
  EXPECT_EQ(error, "line 2: start: error: cannot start Nothing");
  std::filesystem::remove(path);
}

// Numbers of a script are read in the "C" syntax whatever the process locale:
// under a decimal-comma locale "0.5" is still a number and "0,5" still none.
TEST(DRXSessionScript, ReadsNumbersWithADecimalPointUnderADecimalCommaLocale) {
  KorDecimalCommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.why();
  std::ostringstream out;
  std::string error;
  std::istringstream with_comma("open /nonexistent/part.DRXPart\ndrag 0 0,5\n");
  EXPECT_FALSE(DRXSessionScript::Run(with_comma, out, nullptr, error));
  EXPECT_EQ(error, "line 2: argument 2 of drag (\"0,5\") is no finite number");
  // Checked whole, the script runs up to its first step, which finds no part.
  std::istringstream with_point("open /nonexistent/part.DRXPart\ndrag 0 0.5\npick 0.25 -1.5e-1 0 0 0 -1\n");
  EXPECT_FALSE(DRXSessionScript::Run(with_point, out, nullptr, error));
  EXPECT_EQ(error.rfind("line 1: cannot open /nonexistent/part.DRXPart", 0), 0u) << error;
}

std::string ScriptFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A snapshot is a picture of the part from the current viewer's viewpoint: a
// standard view named by the step sets it, the same view gives the same
// bytes, the caller's display items are drawn over the part, and a view of
// no known name stops the run.
TEST(DRXSessionScript, SnapshotsThePartFromTheViewersViewpoint) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "drxsession-snapshot";
  std::filesystem::create_directories(folder);
  const std::string part = folder / "square.DRXPart";
  DRX_var<DRXDocument> document = DRXAdopt(new DRXDocument("Square"));
  document->AddBody("Square")->AddMember(KorBrTest_make_shell(KorBrTest_make_planar_square(1.0)));
  std::string message;
  ASSERT_TRUE(DRXWritePartFile(*document, part.c_str(), message)) << message;
  const std::string top = folder / "top.png", iso = folder / "iso.png", current = folder / "current.png",
                    marked = folder / "marked.png";

  // The current layout's viewer looks from the top: a snapshot without a view takes its viewpoint.
  DRXFrmLayout layout;
  DRXFrmLayout::SetCurrentLayout(&layout);
  ASSERT_TRUE(layout.GetCurrentWindow()->GetViewer()->SetStandardView("top"));
  std::istringstream script("open " + part + "\nsnapshot " + top + " top\nsnapshot " + iso + " iso\nsnapshot " +
                            current + "\n");
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(DRXSessionScript::Run(script, out, nullptr, error)) << error;
  EXPECT_EQ(out.str(), "snapshot " + top + "\nsnapshot " + iso + "\nsnapshot " + current + "\n");
  const std::string top_bytes = ScriptFileBytes(top);
  ASSERT_GT(top_bytes.size(), 100u);
  EXPECT_EQ(top_bytes.substr(1, 3), "PNG");
  EXPECT_NE(top_bytes, ScriptFileBytes(iso));
  // The last step named no view: the viewer kept the iso view the step before set.
  EXPECT_EQ(ScriptFileBytes(iso), ScriptFileBytes(current));
  EXPECT_EQ(layout.GetCurrentWindow()->GetViewer()->GetViewpoint().sight[0], -1.0);

  // The display's items are drawn over the part.
  KorDiDraw shown;
  const KorDi3dPointArrayItem line(
      [] {
        KorArray<Kor3dPoint> points;
        points.append(Kor3dPoint(0.1, 0.5, 0.0));
        points.append(Kor3dPoint(0.9, 0.5, 0.0));
        return points;
      }(),
      KorDiPolyline);
  std::unique_ptr<KorAttrib> attribute(shown.create_attribute(&line));
  KorDiItemKey* key = nullptr;
  ASSERT_TRUE(shown.add_item(key, &line, attribute.get()));
  int calls = 0;
  std::istringstream with_display("open " + part + "\nsnapshot " + marked + " top\n");
  ASSERT_TRUE(DRXSessionScript::Run(with_display, out, nullptr, error, [&](DRXDesignerSession&) {
    return ++calls, &shown;
  })) << error;
  EXPECT_EQ(calls, 1);
  EXPECT_NE(ScriptFileBytes(marked), top_bytes);
  shown.remove_item(key);

  std::istringstream sideways("open " + part + "\nsnapshot " + top + " sideways\n");
  EXPECT_FALSE(DRXSessionScript::Run(sideways, out, nullptr, error));
  EXPECT_EQ(error, "line 2: snapshot: error: snapshot: no standard view \"sideways\"");
  DRXFrmLayout::SetCurrentLayout(nullptr);
  std::filesystem::remove_all(folder);
}

}  // namespace

// The help names every step a script may hold, at the start of its line, and
// a step it does not name is no step.
TEST(DRXSessionScript, HelpNamesEveryStep) {
  const std::string help = DRXSessionScript::Help();
  for (const char* step : {"open <part file>", "start <command class>", "pick x y z dx dy dz", "select <datum> <face>",
                           "type <widget> <value>", "set <widget> <value>", "drag <arrow> <length>", "click <arrow>",
                           "menu <arrow> <item>", "apply | ok | cancel", "undo | redo", "edit <feature>",
                           "save <part file>", "print <widget>", "snapshot <png file> [view]"})
    EXPECT_NE(help.find(std::string("  ") + step + "  "), std::string::npos) << step;
  std::istringstream in("open x.DRXPart\nfly 1\n");
  std::ostringstream out;
  std::string error;
  EXPECT_FALSE(DRXSessionScript::Run(in, out, nullptr, error));
  EXPECT_EQ(help.find("fly"), std::string::npos);
}
