// The feature-conversion command and the replace launcher in designer sessions
// converting old surface-offset main features of the feature model: the
// conversion with a user of one sub-element, a replace that fails, old
// features without elements, Apply then OK, Cancel, and the commands' own
// edges (no conversion, a launcher without features, a launcher activated
// while the replace runs).
#include <gtest/gtest.h>

#include <memory>

#include "BLXCLACfgAddin.h"
#include "BLXFeatureConversionCmd.h"
#include "BLXFeatureConversionPanel.h"
#include "BLXFeatureConversionReplaceLauncherCmd.h"
#include "BLXFeatureConversionTestSupport.h"
#include "BLXGSMMultiSelExtension.h"
#include "BLXOwnCommandDefinitions.h"
#include "DRXComponentRuntime.h"
#include "DRXDesignerSession.h"

using namespace BLXFeatureConversionTest;

namespace {

// Fixture for tests that drive the conversion the way a designer does. OldMain builds a feature to
// convert, StartConversion puts the command on it, and Conversion and Made read through command_,
// so both give null until a start has succeeded and also when the command holds no conversion.
// Session, engine and warning list carry over from step to step inside a test, which is why the
// looping tests clear them by hand.
class ConversionSession : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body but TearDown still runs, possibly with part_ and
  // session_ still null; the resets there accept that.
  void SetUp() override {
    // The host loads the command modules; the edit extensions are then known.
    ASSERT_EQ(DRXLoadModuleByName("BLXCLAShpUISurfaceOffset2"), S_OK);
    ASSERT_EQ(DRXLoadModuleByName("BLXFeatureConversion"), S_OK);
    part_ = std::make_unique<ConversionPart>();
    session_ = std::make_unique<DRXDesignerSession>(part_->Document());
    BLXWarningDialog::ClearShown();
  }
  // The order matters: the command reference goes first, then the session, which was built on the
  // part's document, and the part goes last. The current feature, the refusal switch and the
  // warning list are static state that would otherwise leak into the next test.
  void TearDown() override {
    command_ = nullptr;
    session_.reset();
    DRXCommandEngine::Reset();
    DRXMMUIStateCommand::SetCurrentFeature(nullptr);
    BLXFeatureBase::SetReplaceRefused(false);
    part_.reset();
    BLXWarningDialog::ClearShown();
  }

  // An old main feature of offset type 2 on the three datum faces (default
  // corner distances, 1 mm), updated, with its three sub-features.
  DRXSpecObject_var OldMain(std::vector<DRXSpecObject*>& subs) const {
    DRXSpecObject_var main = part_->NewFeature(IID_BLXISurfaceOffset2Main);
    BLXIAttributeAccess_var a = Access(main.get());
    a->SetIntAttrib(A::OffsetTypeValue, 2, &IID_BLXISurfaceOffset2Shared);
    BLXListOfSpecObj surfaces, made;
    for (DRXSpecObject* d : part_->datums) surfaces.emplace_back(static_cast<DRXBaseUnknown*>(d));
    a->SetListOfSpecObjAttrib(A::SurfacesVariable, surfaces, &IID_BLXISurfaceOffset2Main);
    // The list was written as datum faces; read back from the same attribute with 1 as last
    // argument it gives the sub-features made for them, in the same order. The tests rely on
    // subs[i] belonging to datums[i].
    a->GetListOfSpecObjAttrib(A::SurfacesVariable, made, &IID_BLXISurfaceOffset2Main, 1);
    subs.clear();
    for (const auto& s : made) subs.push_back(BLXGetSpecObject(s));
    main->Update();
    return main;
  }

  // Starts the conversion of `old` as the workbench does on it.
  bool StartConversion(DRXSpecObject* old, const GUID* key = &IID_BLXISurfaceOffset2) {
    // Both old and key may be null here; one test uses that to get a command without a conversion.
    DRX_var<BLXCommandDefinition> definition =
        DRXAdopt<BLXCommandDefinition>(new BLXFeatureConversionDef(DRXBaseUnknown_var(old), key));
    BLXCommandHeader header(definition.get());
    // The lambda holds the local header by reference, so it must not be run after this function
    // has returned.
    const bool started = session_->Start("conversion", [&header] { return header.Start(); });
    // The cast gives null when some other command is running, and the function then returns false
    // even if the start itself succeeded. A later start in the same test replaces the reference
    // held here.
    command_ = dynamic_cast<BLXFeatureConversionCmd*>(session_->GetRunningCommand());
    return started && command_;
  }
  BLXFeatureConversion* Conversion() const { return command_ ? command_->GetConversion() : nullptr; }
  DRXSpecObject* Made() const { return Conversion() ? BLXGetSpecObject(Conversion()->GetNewFeature()) : nullptr; }
  // Gives an empty list for an object without the multi-selection interface, so callers check the
  // size before they index.
  static std::vector<DRXSpecObject*> Elements(DRXSpecObject* multiSel) {
    std::vector<DRXBaseUnknown_var> elements;
    if (DRXIGSMMultiSel_var m(static_cast<DRXBaseUnknown*>(multiSel)); m) m->GetElements(elements);
    std::vector<DRXSpecObject*> out;
    for (const auto& e : elements) out.push_back(BLXGetSpecObject(e));
    return out;
  }
  static std::string RunningName() {
    DRXCommand* running = DRXCommandEngine::GetRunningCommand();
    return running ? running->GetName().str() : std::string();
  }

  // Members are destroyed in reverse order, so command_ and session_ go before part_ even without
  // TearDown; keep the part declared first.
  std::unique_ptr<ConversionPart> part_;
  std::unique_ptr<DRXDesignerSession> session_;
  DRX_var<BLXFeatureConversionCmd> command_;
};

}  // namespace

// Walks one conversion through its stages: Apply makes the new feature and leaves the replace
// running, the end of the replace moves the user and deletes the old feature, and a late OK must
// change nothing.
TEST_F(ConversionSession, ConversionReplacesTheUsedElementEditsTheNewFeatureAndDeletesTheOld) {
  std::vector<DRXSpecObject*> subs;
  DRXSpecObject_var old = OldMain(subs);
  ASSERT_EQ(subs.size(), 3u);
  // The user hangs on the middle sub-feature, so it has to end on elements[1]; a pairing that is
  // reversed would still pass, but one shifted by a place would not.
  DRXSpecObject_var user = part_->NewUser({subs[1]});
  ASSERT_EQ(user->GetResultStatus(), 1);
  DRXSpecObject* father = old->GetParent();
  // Taken before the conversion, because the new feature is expected at exactly this index
  // afterwards.
  const int position = IndexIn(father->GetChildren(), old.get());

  ASSERT_TRUE(StartConversion(old.get()));
  EXPECT_EQ(DRXMMUIStateCommand::GetCurrentFeature(), static_cast<DRXBaseUnknown*>(old.get()));
  ASSERT_TRUE(session_->Apply());

  // The new feature: a multi-selection in variant 2, one element per face, in
  // the old feature's place, updated to the same offsets.
  DRXSpecObject_var made = Made();
  ASSERT_TRUE(made);
  EXPECT_STREQ(made->GetInstanceLateType(), "GSMMultiSel");
  BLXIMatrixConfiguration_var configuration(static_cast<DRXBaseUnknown*>(made.get()));
  auto* matrix = dynamic_cast<BLXEGSMMultiSelMatrixConfiguration*>(configuration.get());
  ASSERT_TRUE(matrix);
  EXPECT_EQ(matrix->GetActiveNumber(), 2);
  const std::vector<DRXSpecObject*> elements = Elements(made.get());
  ASSERT_EQ(elements.size(), 3u);
  std::vector<DRXBaseUnknown_var> inputs;
  DRXIGSMMultiSel_var(static_cast<DRXBaseUnknown*>(made.get()))->GetInputs(inputs, 1);
  ASSERT_EQ(inputs.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(BLXGetSpecObject(inputs[i]), part_->datums[i]);
    EXPECT_EQ(elements[i]->GetResultStatus(), 1);
    // Two measures with different limits: the element must be the 1 mm offset of its datum within
    // 1e-3, and must match the old sub-feature's result a thousand times more closely, within
    // 1e-6.
    EXPECT_LT(OffsetError(elements[i], part_->datums[i], 1.0), 1e-3);
    EXPECT_LT(ResultDistance(elements[i], subs[i]), 1e-6);
  }
  // The two orders differ. Among the father's children the new feature takes the old one's index,
  // while in the procedural view it comes directly behind: with the old one at view index 4, the
  // new one is at 5.
  EXPECT_EQ(IndexIn(father->GetChildren(), made.get()), position);
  const std::vector<DRXSpecObject*> view = part_->Model()->GetProceduralView();
  EXPECT_EQ(IndexIn(view, made.get()), IndexIn(view, old.get()) + 1);

  // The launcher waits below the running replace; nothing moved yet.
  EXPECT_EQ(RunningName(), "BLXReplaceCommand");
  EXPECT_FALSE(old->IsRemoved());
  EXPECT_EQ(ConvTestInputs(user.get()), std::vector<DRXSpecObject*>{subs[1]});

  // The replace ends: the launcher presses OK on itself.
  DRXCommandEngine::EndCommand(DRXCommandEngine::GetRunningCommand());
  // The checks follow the EndCommand call directly, so the replacement, the deletion and the start
  // of the edit command must all have happened before it returns.
  EXPECT_TRUE(old->IsRemoved());
  EXPECT_EQ(ConvTestInputs(user.get()), std::vector<DRXSpecObject*>{elements[1]});
  EXPECT_TRUE(user->IsUpToDate());
  // The user's build copies its input's geometry, so after its rebuild it must coincide with the
  // new element almost exactly, hence the tight limit.
  EXPECT_LT(ResultDistance(user.get(), elements[1]), 1e-9);
  auto* edit = dynamic_cast<BLXStateCommand*>(DRXCommandEngine::GetRunningCommand());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->GetName().str(), "BLXCLAShapeSurfaceOffset2Cmd");
  EXPECT_EQ(edit->GetMode(), 0);  // edition
  EXPECT_EQ(edit->GetSpecObject().get(), static_cast<DRXBaseUnknown*>(made.get()));
  EXPECT_TRUE(WarningNames().empty());
  // Deleting the old feature does not shift the new one, because the old one stood behind it among
  // the children.
  EXPECT_EQ(IndexIn(father->GetChildren(), made.get()), position);

  // OK on the conversion command after its Apply converts nothing more.
  EXPECT_TRUE(command_->PressOK());
  // A second conversion at this point would work on a feature already removed; the unchanged
  // element count and empty warning list show that OK did not start one.
  EXPECT_FALSE(made->IsRemoved());
  EXPECT_EQ(Elements(made.get()).size(), 3u);
  EXPECT_TRUE(WarningNames().empty());
}

// Each pass has one cause of failure: in the first the replace ends normally but the replacement
// is refused, in the second the refusal switch is off and the replace command is cancelled. Both
// must lead to the same warning and leave the user on its old input.
TEST_F(ConversionSession, FailedOrCancelledReplaceWarnsAndKeepsBothFeatures) {
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    BLXWarningDialog::ClearShown();
    std::vector<DRXSpecObject*> subs;
    DRXSpecObject_var old = OldMain(subs);
    DRXSpecObject_var user = part_->NewUser({subs[0]});
    ASSERT_TRUE(StartConversion(old.get()));
    ASSERT_TRUE(session_->Apply());
    DRXSpecObject_var made = Made();
    ASSERT_TRUE(made);
    DRXCommand* replace = DRXCommandEngine::GetRunningCommand();
    // With cancelled false this sets the refusal to true; with cancelled true it sets it to false,
    // so the Cancel on the next line is what makes the replacement fail.
    BLXFeatureBase::SetReplaceRefused(!cancelled);
    if (cancelled) replace->Cancel(nullptr, nullptr);
    DRXCommandEngine::EndCommand(replace);
    // Switched back before the checks, since a failing ASSERT leaves the test at once.
    BLXFeatureBase::SetReplaceRefused(false);
    EXPECT_EQ(WarningNames(), std::vector<std::string>{"AutomaticReplaceNotPossible"});
    ASSERT_FALSE(BLXWarningDialog::GetShown().empty());
    EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x8000000);
    EXPECT_FALSE(old->IsRemoved());
    EXPECT_FALSE(made->IsRemoved());
    EXPECT_EQ(ConvTestInputs(user.get()), std::vector<DRXSpecObject*>{subs[0]});
    // Both features survive this outcome and so stay in the part for the next pass; the command
    // stack is emptied so that the next pass does not find a leftover command running.
    DRXCommandEngine::Reset();
  }
}

// With no elements there is nothing to hand to a replace, so the edit command is expected to run
// right after Apply, with the old feature already deleted. The three user counts bracket the
// warning limit: 0 and 1 stay silent, 2 warns.
TEST_F(ConversionSession, NothingToReplaceEditsTheNewFeatureAndWarnsOnlyWithTwoOutsideUsers) {
  for (int users : {0, 1, 2}) {
    SCOPED_TRACE(users);
    BLXWarningDialog::ClearShown();
    // Created without setting any surfaces, unlike OldMain, so it has no sub-features to pair with
    // new elements.
    DRXSpecObject_var old = part_->NewFeature(IID_BLXISurfaceOffset2Main);
    for (int i = 0; i < users; ++i) part_->NewUser({old.get()});
    ASSERT_TRUE(StartConversion(old.get()));
    ASSERT_TRUE(session_->Apply());
    DRXSpecObject_var made = Made();
    ASSERT_TRUE(made);
    auto* edit = dynamic_cast<BLXStateCommand*>(DRXCommandEngine::GetRunningCommand());
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->GetName().str(), "BLXCLAShapeSurfaceOffset2Cmd");
    EXPECT_EQ(edit->GetSpecObject().get(), static_cast<DRXBaseUnknown*>(made.get()));
    EXPECT_TRUE(old->IsRemoved());
    EXPECT_FALSE(made->IsRemoved());
    EXPECT_EQ(WarningNames(), users == 2 ? std::vector<std::string>{"ReplaceNotPossible"} : std::vector<std::string>{});
    if (users == 2) {
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x8000000);
    }
    // Apply then OK: the conversion ran once.
    EXPECT_TRUE(command_->PressOK());
    EXPECT_FALSE(made->IsRemoved());
    // Clicking OK must not repeat the warning: with two users the count stays 1, otherwise 0.
    EXPECT_EQ(WarningNames().size(), users == 2 ? 1u : 0u);
    DRXCommandEngine::Reset();
  }
}

// Builds the launcher directly, without a conversion in front of it, to check its waiting state
// and what it does when the old feature is absent.
TEST_F(ConversionSession, LauncherWaitsWhileTheReplaceRunsAndNeedsBothFeatures) {
  std::vector<DRXSpecObject*> subs;
  DRXSpecObject_var old = OldMain(subs);
  DRXSpecObject_var made = part_->NewFeature(IID_BLXISurfaceOffset2);
  BLXListOfSpecObj replaced{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(subs[0]))};
  BLXListOfSpecObj replacing{DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(made.get()))};
  BLXAssertionRecorder hooks;
  // The pass without the old feature has to come first, because the pass with it deletes the
  // feature that both passes look at.
  for (bool withOld : {false, true}) {
    SCOPED_TRACE(withOld);
    hooks.Clear();
    // A null old feature does not stop the launcher from starting the replace; its absence is
    // noticed when the replace has ended and the launcher applies itself.
    DRX_var<BLXFeatureConversionReplaceLauncherCmd> launcher = DRXAdopt(new BLXFeatureConversionReplaceLauncherCmd(
        withOld ? DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(old.get())) : DRXBaseUnknown_var(),
        DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(made.get())), replaced, replacing, 0));
    EXPECT_EQ(launcher->GetName().str(), "BLXFeatureConversionReplaceLauncherCmd");
    launcher->AddRef();  // the engine's reference
    DRXCommandEngine::StartCommand(launcher.get());
    // The flag starts as true and is cleared once the replace has been handed over, which lets the
    // launcher tell a first activation from a later one.
    EXPECT_FALSE(launcher->IsReplacePending());
    ASSERT_EQ(RunningName(), "BLXReplaceCommand");
    // Activated while the replace runs: nothing happens.
    launcher->Activate(nullptr, nullptr);
    EXPECT_EQ(RunningName(), "BLXReplaceCommand");
    EXPECT_FALSE(old->IsRemoved());
    DRXCommandEngine::EndCommand(DRXCommandEngine::GetRunningCommand());
    EXPECT_TRUE(launcher->IsDestructionRequested());  // it pressed OK and ended
    if (!withOld) {
      // The feature facet reports the missing feature to the recorder and deletes nothing, yet the
      // launcher still ends.
      EXPECT_TRUE(hooks.Contains("BLXFeatureConversionReplaceLauncherCmdFeatureFacet", 95));
      EXPECT_FALSE(old->IsRemoved());
    }
  }
  EXPECT_TRUE(old->IsRemoved());
}

TEST_F(ConversionSession, CancelLeavesTheOldFeatureCurrent) {
  std::vector<DRXSpecObject*> subs;
  DRXSpecObject_var old = OldMain(subs);
  ASSERT_TRUE(StartConversion(old.get()));
  // Starting the conversion made the old feature current, so it is cleared here; otherwise the
  // check below would pass even if Cancel did nothing.
  DRXMMUIStateCommand::SetCurrentFeature(nullptr);
  ASSERT_TRUE(session_->Cancel());
  EXPECT_EQ(DRXMMUIStateCommand::GetCurrentFeature(), static_cast<DRXBaseUnknown*>(old.get()));
  EXPECT_FALSE(old->IsRemoved());
  // The new feature is made on Apply, so after a Cancel the conversion still exists but holds
  // none.
  EXPECT_EQ(Conversion()->GetNewFeature().get(), nullptr);
}

// The first pass gives a key but no feature, the second a feature but no key. Either way the
// command starts and can be looked at, but holds no conversion, so Apply fails.
TEST_F(ConversionSession, DefinitionWithoutFeatureOrKeyGivesACommandThatConvertsNothing) {
  std::vector<DRXSpecObject*> subs;
  DRXSpecObject_var old = OldMain(subs);
  for (bool withFeature : {false, true}) {
    SCOPED_TRACE(withFeature);
    // A new recorder for each pass, so a report from the first pass cannot satisfy the check in
    // the second.
    BLXAssertionRecorder hooks;
    ASSERT_TRUE(StartConversion(withFeature ? old.get() : nullptr, withFeature ? nullptr : &IID_BLXISurfaceOffset2));
    EXPECT_TRUE(hooks.Contains("BLXFeatureConversionCmd", 70));
    EXPECT_EQ(Conversion(), nullptr);
    EXPECT_FALSE(session_->Apply());
    EXPECT_FALSE(old->IsRemoved());
    DRXCommandEngine::Reset();
  }
}

TEST_F(ConversionSession, CommandsNameTheirCataloguesAndThePanelItsWidgets) {
  std::vector<DRXSpecObject*> subs;
  DRXSpecObject_var old = OldMain(subs);
  ASSERT_TRUE(StartConversion(old.get()));
  EXPECT_EQ(command_->GetResourceFilename(0).str(), "BLXFeatureConversionCmd");
  // The class name is answered for -1 too, while for file names index 0 gives the command's own
  // catalogue and index 1 that of its base.
  EXPECT_EQ(command_->GetResourceClass(-1).str(), "BLXFeatureConversionCmd");
  EXPECT_EQ(command_->GetResourceFilename(1).str(), "BLXCommandBase");
  EXPECT_EQ(command_->IsOtherResourceFile(0), 0);
  auto* panel = dynamic_cast<BLXFeatureConversionPanel*>(command_->GetPanel());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->GetResourceFilename(0).str(), "BLXFeatureConversionPanel");
  EXPECT_EQ(panel->GetWidget(1), panel);
  struct Row {
    int id, parent, row;
    const char* name;
    const char* kind;
  };
  // The rows give widget id, parent id and grid row. Row 4, 2, 1 means that label 4 sits in frame
  // 2 on grid row 1; the frame itself sits in widget 1, the panel.
  for (const Row& r : {Row{2, 1, 0, "FrameLabel", "DRXDlgFrame"}, Row{3, 2, 0, "LabelConversion1", "DRXDlgLabel"},
                       Row{4, 2, 1, "LabelConversion2", "DRXDlgLabel"}}) {
    DRXDialog* w = panel->GetWidget(r.id);
    ASSERT_TRUE(w) << r.name;
    EXPECT_EQ(w->GetName().str(), r.name);
    EXPECT_STREQ(w->GetKind(), r.kind);
    EXPECT_EQ(w->GetParent(), panel->GetWidget(r.parent));
    EXPECT_EQ(w->GetGridConstraints().row, r.row);
    EXPECT_EQ(w->GetGridConstraints().column, 0);
  }
  BLXFeatureConversionReplaceLauncherDef launcher;
  EXPECT_EQ(launcher.GetClassNameW().str(), "BLXFeatureConversionReplaceLauncherCmd");
  // The library prefix is put before a name that already starts with the same text, so the doubled
  // part is expected. The class name has an empty prefix and gets Cmd at its end instead.
  EXPECT_EQ(launcher.GetLibraryName().str(), "BLXFeatureConversionBLXFeatureConversionReplaceLauncher");
  EXPECT_EQ(launcher.GetFeatureCreationMode(), BLXCommandDefinition::ReplaceLauncher);
  EXPECT_TRUE(launcher.UseApplyForMainPanel());
}
