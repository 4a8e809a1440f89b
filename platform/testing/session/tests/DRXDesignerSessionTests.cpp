// The designer-session driver on a host state command: starting, selecting an
// object, a cell or by a pick ray, setting widgets by name, Apply with undo
// and redo of the part, Cancel, and clear session errors for steps that
// cannot be done.
#include <gtest/gtest.h>

#include "DRXDesignerSession.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"

namespace {

// Exercises the session through a small command whose effects can be read directly. The fixture
// builds a part with one cube body, a datum on it and one feature, then opens a session over it.
// The tests start the command, work it through session steps and compare three things: the number
// the command wrote on the feature, its list of picks and the session's log. The writer and the
// reader of that number share this component id, so they must use the same attribute key.
constexpr GUID kSessionComponent = DRXGuidFromText("9E3B5C71-2A48-4D06-8F1B-C7D2E4A6B390");
// Registered during static initialisation, before any test runs, under the name that SetUp passes
// to CreateFeature. SetUp checks the result first.
const bool kSessionTypes = DRXRegisterLateType("DRXSessionTestFeatureLT");

// A command with a panel (editor, check button, combo, push button), one
// state whose agent takes objects, and an apply that writes the panel's
// editor text into its feature.
class SessionTestCommand : public DRXStateCommand {
 public:
  explicit SessionTestCommand(DRXSpecObject* feature)
      : DRXStateCommand("SessionTestCmd", 0, 0, 0, DRXBaseUnknown_var(feature), 2) {}
  void BuildGraph() override {
    PreBuildGraph();
    panel_ = new DRXDlgDialog(DRXCommandEngine::GetApplicationWindow(), "SessionPanel");
    // The names given to the widgets are the keys that SetWidget looks up.
    editor = new DRXDlgEditor(panel_, "Distance");
    // Counts each change the session notifies. With previews on, the value reaches the feature
    // here, before any Apply.
    editor->AddAnalyseNotificationCB(editor, "Modify", [this](DRXDialog*, long) {
      ++changes;
      if (previews) Write();
    });
    new DRXDlgCheckButton(panel_, "Invert");
    auto* combo = new DRXDlgCombo(panel_, "Mode");
    // Two lines, so the valid indices are 0 and 1; the error test relies on "2" being the first
    // one past the end.
    combo->SetLine(DRXUnicodeString("Constant"));
    combo->SetLine(DRXUnicodeString("Variable"));
    new DRXDlgPushButton(panel_, "Reset");
    // A label takes no value, which gives the error test a widget that exists but cannot be set.
    new DRXDlgLabel(panel_, "Caption");
    DRXDialogState* objects = AddDialogState("Objects");
    auto agent = DRXAdopt(new DRXDialogAgent("Pick"));
    objects->AddDialogAgent(agent.get());
    // The three functions do, undo and redo one selection. Undo moves the last pick onto unpicked
    // and redo moves it back, so the length of picked tells how many selections are in force.
    auto action = DRXAdopt(Action(
        [this](void*) {
          picked.push_back(GetCurrentState()->GetAgents()[0]->GetValue());
          return true;
        },
        [this](void*) {
          unpicked.push_back(picked.back());
          picked.pop_back();
          return true;
        },
        [this](void*) {
          picked.push_back(unpicked.back());
          unpicked.pop_back();
          return true;
        }));
    // The transition leads back to its own state, so the command goes on taking objects, one pick
    // per selection.
    AddTransition(objects, objects, agent.get(), nullptr, action.get());
  }
  DRXDialog* GiveMyPanel() override { return panel_; }
  // Text that is not a number makes Write answer false, and that becomes the answer of the apply.
  bool ApplyAction(void*) override { return Write(); }
  // Writes the editor's value into the feature.
  bool Write() {
    double value = 0.0;
    auto* feature = dynamic_cast<DRXSpecObject*>(GiveMyFeature().get());
    if (!feature || !DRXString(editor->GetText().str()).ConvertToNum(value)) return false;
    feature->SetAttribute(kSessionComponent, DRXAttrType::Double, 0, DRXAttrValue{{value}, {}, {}, {}});
    return true;
  }
  void CleanCommand() override {
    // Clearing the pointer makes GiveMyPanel answer null from here on and keeps a second clean-up
    // from asking for the destruction again.
    if (panel_) panel_->RequestDelayedDestruction();
    panel_ = nullptr;
    DRXStateCommand::CleanCommand();
  }
  DRXDlgEditor* editor = nullptr;
  std::vector<DRXBaseUnknown*> picked, unpicked;
  int changes = 0;
  bool previews = false;  // a typed value is written at once (a preview)

 private:
  DRXDlgDialog* panel_ = nullptr;
};

// Answers -1.0 when the feature carries no value yet. The tests write just positive distances, so
// -1.0 can only mean that nothing is written.
double SessionDistance(DRXSpecObject* feature) {
  const DRXAttrValue* v = feature->FindAttribute(kSessionComponent, DRXAttrType::Double, 0);
  return v && !v->numbers.empty() ? v->numbers[0] : -1.0;
}

class DRXDesignerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kSessionTypes);
    document_ = DRXAdopt(new DRXDocument("SessionPart"));
    DRXBody* body = document_->AddBody("Cube");
    body->AddMember(KorBrTest_make_unit_cube());
    model_ = DRXGetPartModel(document_);
    datum_ = model_->CreateDatum(body);
    feature_ = model_->CreateFeature("DRXSessionTestFeatureLT", nullptr);
    // Opened last, so the datum and the feature are already there when the session opens its undo
    // over the part.
    session_ = std::make_unique<DRXDesignerSession>(document_.get());
  }
  // Closes the session while the document and the fixture's pointers into it still stand.
  void TearDown() override { session_.reset(); }
  SessionTestCommand* StartCommand() {
    command_ = new SessionTestCommand(feature_);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(session_->Start("test command", [this] {
      DRXCommandEngine::StartCommand(command_);
      return command_;
    }));
    return command_;
  }

  DRX_var<DRXDocument> document_;
  DRXPartModel* model_ = nullptr;
  DRXSpecObject* datum_ = nullptr;
  DRXSpecObject* feature_ = nullptr;
  std::unique_ptr<DRXDesignerSession> session_;
  SessionTestCommand* command_ = nullptr;
};

TEST_F(DRXDesignerSessionTest, SetsWidgetsByNameAppliesAndUndoesThePart) {
  SessionTestCommand* command = StartCommand();
  EXPECT_TRUE(session_->SetWidget("Distance", "12.5"));
  EXPECT_EQ(command->changes, 1);
  EXPECT_TRUE(session_->SetWidget("Invert", "1"));
  EXPECT_TRUE(session_->SetWidget("Mode", "1"));
  EXPECT_TRUE(session_->SetWidget("Reset", ""));
  EXPECT_TRUE(session_->Apply());
  EXPECT_EQ(SessionDistance(feature_), 12.5);
  session_->SetWidget("Distance", "20");
  EXPECT_TRUE(session_->Apply());
  // The applies wrote 12.5 and then 20, so the undos show 12.5 and then no value. The widget
  // changes made between them take no undo step of their own; otherwise two undos would not reach
  // the start.
  EXPECT_TRUE(session_->Undo());
  EXPECT_EQ(SessionDistance(feature_), 12.5);
  EXPECT_TRUE(session_->Undo());
  EXPECT_EQ(SessionDistance(feature_), -1.0);  // as before the first apply
  EXPECT_TRUE(session_->Redo());
  EXPECT_EQ(SessionDistance(feature_), 12.5);
  EXPECT_TRUE(session_->GetErrors().empty());
  EXPECT_TRUE(session_->Ok());
  EXPECT_EQ(session_->GetRunningCommand(), nullptr);
  const auto& log = session_->GetLog();
  EXPECT_EQ(log.front(), "open SessionPart");
  // The log names the step by the text given to Start and then by the command's own name.
  EXPECT_EQ(log[1], "start test command as SessionTestCmd: ok");
  EXPECT_EQ(log.back(), "ok: ok");
}

TEST_F(DRXDesignerSessionTest, UndoStepsBackInTheOrderTheDesignerWorkedWhateverThePreviewsWrote) {
  SessionTestCommand* command = StartCommand();
  command->previews = true;
  ASSERT_TRUE(session_->Select(datum_));
  ASSERT_TRUE(session_->SetWidget("Distance", "5"));
  ASSERT_TRUE(session_->Apply());
  // The preview puts 8 on the feature before the Apply, so undoing that Apply has to bring back
  // the 5 of the previous one, not the value found when Apply was pressed.
  ASSERT_TRUE(session_->SetWidget("Distance", "8"));  // written before the Apply
  ASSERT_TRUE(session_->Apply());
  struct Row {
    // True for an undo and false for a redo; the other two fields are the state expected after
    // that step.
    bool undo;
    double distance;
    std::size_t picked;
  };
  // The applies step back before the selection made ahead of them, and
  // forward after it.
  const Row rows[] = {{true, 5.0, 1},   {true, -1.0, 1}, {true, -1.0, 0},
                      {false, -1.0, 1}, {false, 5.0, 1}, {false, 8.0, 1}};
  for (const Row& row : rows) {
    ASSERT_TRUE(row.undo ? session_->Undo() : session_->Redo()) << session_->GetLog().back();
    EXPECT_EQ(SessionDistance(feature_), row.distance) << session_->GetLog().back();
    EXPECT_EQ(command->picked.size(), row.picked) << session_->GetLog().back();
  }
  // A redo with nothing left answers false but is not an "error:" line, as the next check shows.
  EXPECT_FALSE(session_->Redo());
  EXPECT_TRUE(session_->GetErrors().empty());
}

TEST_F(DRXDesignerSessionTest, StepsThatCannotBeDoneAreClearSessionErrors) {
  // This step and the next come before StartCommand and fill errors[0] and errors[1]. The indices
  // checked below follow the order of the calls, so a step added in between shifts them.
  EXPECT_FALSE(session_->Apply());  // nothing runs yet
  EXPECT_FALSE(session_->Start("nothing", [] { return static_cast<DRXCommand*>(nullptr); }));
  StartCommand();
  EXPECT_FALSE(session_->SetWidget("NoSuchWidget", "1"));
  EXPECT_FALSE(session_->SetWidget("Mode", "2"));  // past the two lines
  EXPECT_FALSE(session_->SetWidget("Mode", "x"));
  EXPECT_FALSE(session_->SetWidget("Invert", "yes"));
  EXPECT_FALSE(session_->SetWidget("Caption", "text"));
  EXPECT_FALSE(session_->Drag(0, 1.0, 1));  // a host command has no manipulators
  EXPECT_FALSE(session_->Click(-1));
  EXPECT_FALSE(session_->Menu(0, 0));
  EXPECT_FALSE(session_->SetDashboardItem(20, true));
  // Faces count from 0, so 5 is the last one and 6 the first past the end.
  EXPECT_FALSE(session_->SelectCell(datum_, 0, 6));  // a cube has six faces
  EXPECT_FALSE(session_->SelectCell(nullptr, 0, 0));
  EXPECT_FALSE(session_->Select(nullptr));
  // The ray starts beyond the cube and leads away from it. The next one has a zero direction,
  // which must be an error too.
  EXPECT_FALSE(session_->Pick({5, 5, 5}, {0, 0, 1}));  // meets nothing
  EXPECT_FALSE(session_->Pick({0, 0, 0}, {0, 0, 0}));
  const std::vector<std::string> errors = session_->GetErrors();
  // One error for each of the sixteen failing steps above, and none from starting the command.
  ASSERT_EQ(errors.size(), 16u);
  EXPECT_EQ(errors[0], "error: apply: no running command");
  EXPECT_EQ(errors[2], "error: widget NoSuchWidget: the panel has no such widget");
  EXPECT_EQ(errors[3], "error: widget Mode: 2 is past the 2 lines");
  EXPECT_EQ(errors[7], "error: drag: manipulator 0 is past the 0 manipulators");
  EXPECT_EQ(errors[11], "error: select cell: 6 is past the 6 cells of that kind");
}

TEST_F(DRXDesignerSessionTest, SelectsObjectsCellsAndTheNearestPickedFace) {
  SessionTestCommand* command = StartCommand();
  EXPECT_TRUE(session_->Select(datum_));
  EXPECT_TRUE(session_->SelectCell(datum_, 1, 0));  // an edge
  // This ray and the next run along the same line from opposite sides, and each passes through
  // both the top and the bottom face. Getting two different faces shows that the one nearest the
  // origin is taken.
  EXPECT_TRUE(session_->Pick({0.5, 0.5, 5.0}, {0, 0, -1}));
  EXPECT_TRUE(session_->Pick({0.5, 0.5, -5.0}, {0, 0, 1}));
  ASSERT_EQ(command->picked.size(), 4u);
  EXPECT_EQ(command->picked[0], datum_);
  // A cell reaches the agent as a spec object that refers to the owner's geometry, not as the
  // owner itself.
  auto* edge = dynamic_cast<DRXSpecObject*>(command->picked[1]);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->GetCellKind(), 1);
  auto* top = dynamic_cast<DRXSpecObject*>(command->picked[2]);
  auto* bottom = dynamic_cast<DRXSpecObject*>(command->picked[3]);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(bottom, nullptr);
  EXPECT_EQ(top->GetOwner(), datum_);
  EXPECT_EQ(top->GetCellKind(), 0);
  EXPECT_NE(top->GetCellIndex(), bottom->GetCellIndex());
  // The reference stands for the picked face; another ray onto the same face
  // picks it again, a ray from the side another face.
  std::vector<const KorBrEntity*> faces;
  DRXListCells(datum_->GetGeometry(), 0, faces);
  EXPECT_EQ(top->GetCell(), faces[top->GetCellIndex()]);
  EXPECT_TRUE(session_->Pick({0.2, 0.7, 3.0}, {0, 0, -1}));
  EXPECT_TRUE(session_->Pick({5.0, 0.5, 0.5}, {-1, 0, 0}));
  ASSERT_EQ(command->picked.size(), 6u);
  // Compared by cell and not by pointer, so the check does not depend on whether a second pick of
  // the face makes a new reference.
  EXPECT_TRUE(static_cast<DRXSpecObject*>(command->picked[4])->IsSameCell(top));
  EXPECT_NE(static_cast<DRXSpecObject*>(command->picked[5])->GetCellIndex(), top->GetCellIndex());
  EXPECT_NE(static_cast<DRXSpecObject*>(command->picked[5])->GetCellIndex(), bottom->GetCellIndex());
  // Undo of a selection goes back one selection.
  EXPECT_TRUE(session_->Undo());
  // Six selections less the last one; the earlier picks stay.
  EXPECT_EQ(command->picked.size(), 5u);
  EXPECT_TRUE(session_->Cancel());
  EXPECT_EQ(session_->GetRunningCommand(), nullptr);
}

}  // namespace
