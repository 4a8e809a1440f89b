// The conversion routine on parts of the object modeller: the failure table
// with a scripted old feature kind, the users that count, deletion, the edit
// path and the edition, and a second conversion after a successful one.
#include <gtest/gtest.h>

#include "BLXFeatureConversion.h"
#include "BLXFeatureConversionTestSupport.h"
#include "DRXCommand.h"
#include "DRXErrorContext.h"

using namespace BLXFeatureConversionTest;

namespace {

// The name under which the conversion routine's reports reach the recorder; the tests look up
// entries by this name and a number.
constexpr const char* kStem = "BLXFeatureConversion";

// Fixture for calling the routine directly, without a conversion command or session. A test sets
// Script to choose what the scripted old kind answers, may arm a failure in the object modeller,
// calls Convert, and then reads the outcome from the features, the recorder, the warning list and
// the command stack.
class FeatureConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    Script() = ConvScript();
    BLXWarningDialog::ClearShown();
  }
  void TearDown() override {
    // Drops a failure that was armed but not used up, so that it cannot strike in the next test.
    DRXOMClearFailures();
    DRXCommandEngine::Reset();
    // The script is static and holds a reference to the last new feature; clearing it here
    // releases that feature while the part still exists.
    Script() = ConvScript();
    BLXWarningDialog::ClearShown();
  }
  static DRXBaseUnknown_var Var(const DRXSpecObject_var& o) {
    return DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(o));
  }

  ConversionPart part_;
  BLXAssertionRecorder hooks_;
};

// One way for the conversion to fail: what the script answers, whether it makes a feature first,
// whether the procedural view is withheld, and the full list of reports expected, in order.
struct FailureRow {
  const char* name;
  HRESULT status;
  bool makeNew;
  bool noProceduralView;
  std::vector<int> hooks;
};

}  // namespace

// The three rows fail at different points but must end alike: one warning, the old feature kept,
// no new feature left and no command started. Withholding the view adds report 189 in front of the
// 220 and 264 the other rows give.
TEST_F(FeatureConversion, FailedInstantiationOrPlacementWarnsDeletesTheNewFeatureAndKeepsTheOld) {
  const FailureRow rows[] = {
      {"status negative, no new feature", E_FAIL, false, false, {220, 264}},
      {"status negative after making the new feature", E_OUTOFMEMORY, true, false, {220, 264}},
      {"no procedural view", S_OK, true, true, {189, 220, 264}},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.name);
    hooks_.Clear();
    BLXWarningDialog::ClearShown();
    DRXSpecObject_var old = part_.NewScriptedOld(1);
    Script().status = row.status;
    Script().makeNew = row.makeNew;
    // Armed after the old feature has been built and updated, so that the failure meets the
    // conversion and not the set-up.
    if (row.noProceduralView) DRXOMFailNext(DRXOMFailPoint::NoProceduralView);
    BLXFeatureConversion conversion(Var(old), &IID_BLXISurfaceOffset2);
    const HRESULT status = conversion.Convert();
    EXPECT_TRUE(FAILED(status));
    // In the third row the script itself answers S_OK, so the negative status comes from the
    // routine and its exact value is left open.
    if (row.status != S_OK) {
      EXPECT_EQ(status, row.status);
    }
    std::vector<int> lines;
    for (const auto& [stem, line] : hooks_.Entries())
      if (stem == kStem) lines.push_back(line);
    // Whole lists are compared, so an extra, missing or reordered report fails the row.
    EXPECT_EQ(lines, row.hooks);
    EXPECT_EQ(WarningNames(), std::vector<std::string>{"NewFeatureInstantiationFailed"});
    ASSERT_EQ(BLXWarningDialog::GetShown().size(), 1u);
    EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x10000000);
    EXPECT_FALSE(old->IsRemoved());
    // In the first row the script makes nothing and its reference stays null. In the others that
    // reference keeps the removed feature readable.
    if (row.makeNew) {
      ASSERT_TRUE(Script().made);
      EXPECT_TRUE(Script().made->IsRemoved());
    }
    EXPECT_FALSE(conversion.GetNewFeature());
    EXPECT_EQ(DRXCommandEngine::GetStackSize(), 0);
  }
}

TEST_F(FeatureConversion, NoConversionInterfaceFailsWithoutTouchingTheFeature) {
  // The user kind is registered with a build but without a conversion interface, which makes it a
  // feature the routine cannot convert.
  DRXSpecObject_var plain = part_.NewUser({part_.datums[0]});
  BLXFeatureConversion conversion(Var(plain), &IID_BLXISurfaceOffset2);
  EXPECT_EQ(conversion.Convert(), E_FAIL);
  EXPECT_TRUE(hooks_.Contains(kStem, 220));
  EXPECT_TRUE(hooks_.Contains(kStem, 264));
  EXPECT_EQ(WarningNames(), std::vector<std::string>{"NewFeatureInstantiationFailed"});
  EXPECT_FALSE(plain->IsRemoved());
}

TEST_F(FeatureConversion, NewFeatureTakesTheOldPositionAmongChildrenAndInTheProceduralView) {
  DRXSpecObject* before = part_.NewUser({part_.datums[0]});
  DRXSpecObject_var old = part_.NewScriptedOld(1);
  DRXSpecObject* after = part_.NewUser({part_.datums[1]});
  // One pair makes the routine start a launcher instead of deleting the old feature at once, so
  // the old feature's place can still be compared below.
  Script().pairs = 1;
  DRXSpecObject* father = old->GetParent();
  const int position = IndexIn(father->GetChildren(), old.get());
  BLXFeatureConversion conversion(Var(old), &IID_BLXISurfaceOffset2);
  ASSERT_EQ(conversion.Convert(), S_OK);
  DRXSpecObject* made = Script().made.get();
  ASSERT_TRUE(made);
  // If the old feature was child 3, the new one is now child 3 and the old one child 4. In the
  // view the order is the reverse: old first, new directly behind.
  EXPECT_EQ(IndexIn(father->GetChildren(), made), position);
  EXPECT_EQ(IndexIn(father->GetChildren(), old.get()), position + 1);
  const std::vector<DRXSpecObject*> view = part_.Model()->GetProceduralView();
  EXPECT_EQ(IndexIn(view, made), IndexIn(view, old.get()) + 1);
  EXPECT_LT(IndexIn(view, before), IndexIn(view, old.get()));
  EXPECT_GT(IndexIn(view, after), IndexIn(view, made));
  // Updated: the new feature copies its input's geometry, as the old one does.
  EXPECT_EQ(made->GetResultStatus(), 1);
  EXPECT_LT(ResultDistance(made, old.get()), 1e-9);
  // A launcher takes over the pair; the old feature stays for it.
  EXPECT_FALSE(old->IsRemoved());
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 2);  // the launcher, waiting below the replace command
  EXPECT_TRUE(WarningNames().empty());
}

TEST_F(FeatureConversion, NewFeatureUnderAnotherFatherIsPlacedInTheViewOnly) {
  DRXSpecObject* set = part_.Model()->CreateFeature(kConvTestUserType, nullptr);
  DRXSpecObject* other = part_.NewUser({part_.datums[2]});
  // Gives the other father a child at index 0, so a new feature moved to the front there would be
  // noticed.
  other->SetParent(set);
  DRXSpecObject_var old = part_.NewScriptedOld(1);
  Script().pairs = 1;
  Script().father = set;
  BLXFeatureConversion conversion(Var(old), &IID_BLXISurfaceOffset2);
  ASSERT_EQ(conversion.Convert(), S_OK);
  DRXSpecObject* made = Script().made.get();
  EXPECT_EQ(made->GetParent(), set);
  EXPECT_EQ(IndexIn(set->GetChildren(), made), 1);  // still behind the child it found there
  const std::vector<DRXSpecObject*> view = part_.Model()->GetProceduralView();
  EXPECT_EQ(IndexIn(view, made), IndexIn(view, old.get()) + 1);
}

// A host error during the update is caught: Convert still answers S_OK and the new feature stays.
// Although there is a pair to replace, no launcher starts and the old feature is deleted directly,
// with a warning when it has two outside users.
TEST_F(FeatureConversion, UpdateRaisingAHostErrorKeepsTheNewFeatureAndDeletesTheOldWarningOnlyWithUsers) {
  for (int users : {0, 2}) {
    SCOPED_TRACE(users);
    hooks_.Clear();
    BLXWarningDialog::ClearShown();
    DRXSpecObject_var old = part_.NewScriptedOld(1);
    for (int i = 0; i < users; ++i) part_.NewUser({old.get()});
    Script().pairs = 1;
    // Must follow the set-up, because NewScriptedOld and NewUser call Update themselves and would
    // run into the failure first.
    DRXOMFailNext(DRXOMFailPoint::RaiseInUpdate);
    BLXFeatureConversion conversion(Var(old), &IID_BLXISurfaceOffset2);
    EXPECT_EQ(conversion.Convert(), S_OK);
    EXPECT_TRUE(hooks_.Contains(kStem, 240));
    EXPECT_TRUE(old->IsRemoved());
    ASSERT_TRUE(Script().made);
    EXPECT_FALSE(Script().made->IsRemoved());
    EXPECT_EQ(DRXCommandEngine::GetStackSize(), 0);  // not updated: no launcher
    EXPECT_EQ(WarningNames(), users ? std::vector<std::string>{"UpdateFailed"} : std::vector<std::string>{});
  }
}

TEST_F(FeatureConversion, RaisedObjectThatIsNoHostErrorPassesOut) {
  DRXSpecObject_var old = part_.NewScriptedOld(1);
  Script().pairs = 1;
  DRXOMFailNext(DRXOMFailPoint::RaiseOtherInUpdate);
  BLXFeatureConversion conversion(Var(old), &IID_BLXISurfaceOffset2);
  // The routine catches host errors and lets other raised objects through to the caller; the old
  // feature is then not deleted.
  EXPECT_THROW(conversion.Convert(), DRXRaisedObject);
  EXPECT_FALSE(old->IsRemoved());
}

TEST_F(FeatureConversion, ListsOfDifferentLengthsLeaveBothFeaturesWithoutWarning) {
  DRXSpecObject_var old = part_.NewScriptedOld(1);
  part_.NewUser({old.get()});
  part_.NewUser({old.get()});
  Script().pairs = 1;
  // Yields one replaced and two replacing objects, so the lists cannot be paired index by index.
  // Convert answers S_OK but neither starts a launcher nor deletes anything, and the two users do
  // not bring up a warning either.
  Script().extraReplacing = 1;
  BLXFeatureConversion conversion(Var(old), &IID_BLXISurfaceOffset2);
  EXPECT_EQ(conversion.Convert(), S_OK);
  EXPECT_FALSE(old->IsRemoved());
  EXPECT_FALSE(Script().made->IsRemoved());
  EXPECT_EQ(DRXCommandEngine::GetStackSize(), 0);
  EXPECT_TRUE(WarningNames().empty());
}

TEST_F(FeatureConversion, SecondConvertAfterSuccessChangesNothing) {
  // Without sub-features the lists stay empty, so the first Convert finishes the whole job,
  // including the deletion of the old feature.
  DRXSpecObject_var old = part_.NewScriptedOld(0);
  BLXFeatureConversion conversion(Var(old), &IID_BLXISurfaceOffset2);
  ASSERT_EQ(conversion.Convert(), S_OK);
  DRXSpecObject* made = Script().made.get();
  ASSERT_TRUE(made);
  EXPECT_TRUE(old->IsRemoved());
  const std::size_t warnings = BLXWarningDialog::GetShown().size();
  const int objects = static_cast<int>(part_.Model()->GetObjects().size());
  // S_FALSE tells the caller that nothing was done. A repeated run of the script would have added
  // a feature and changed the object count.
  EXPECT_EQ(conversion.Convert(), S_FALSE);
  EXPECT_FALSE(made->IsRemoved());
  EXPECT_EQ(conversion.GetNewFeature().get(), static_cast<DRXBaseUnknown*>(made));
  EXPECT_EQ(BLXWarningDialog::GetShown().size(), warnings);
  EXPECT_EQ(static_cast<int>(part_.Model()->GetObjects().size()), objects);
}

// Users of a sub-feature count for the old feature as well. One user on the sub-feature gives 1
// and false; a second on the old feature itself gives 2 and true, while the sub-feature taken
// alone still has 1.
TEST_F(FeatureConversion, OutsideUsersCountOnlyAboveOne) {
  DRXSpecObject_var old = part_.NewScriptedOld(2);
  DRXSpecObject* sub = old->GetChildren().front();
  // The old feature's own parts and results do not count.
  EXPECT_FALSE(HasOutsideUsers(Var(old)));
  part_.NewUser({sub});
  EXPECT_FALSE(HasOutsideUsers(Var(old)));
  part_.NewUser({old.get()});
  EXPECT_TRUE(HasOutsideUsers(Var(old)));
  EXPECT_FALSE(HasOutsideUsers(Var(sub)));  // one user of the sub-feature itself
  EXPECT_EQ(hooks_.Count(), 0);
  // A result that is no spec object: the users cannot be told, the answer is false.
  ForeignResult() = true;
  // The two users are still there, so the answer would be true if the foreign result had not
  // stopped the count.
  EXPECT_FALSE(HasOutsideUsers(Var(old)));
  // The fixture does not reset this static switch, so it is put back here.
  ForeignResult() = false;
  EXPECT_TRUE(hooks_.Contains(kStem, 101));
  EXPECT_TRUE(hooks_.Contains(kStem, 134));
}

TEST_F(FeatureConversion, DeleteFeatureRemovesItAndReportsWhatIsMissing) {
  DRXBaseUnknown_var none;
  // A null handle is accepted and does nothing, not even a report.
  DeleteFeature(none);
  EXPECT_EQ(hooks_.Count(), 0);

  DRXSpecObject_var feature = part_.NewUser({part_.datums[0]});
  DRXSpecObject* father = feature->GetParent();
  DRXBaseUnknown_var handle = Var(feature);
  DeleteFeature(handle);
  // DeleteFeature clears the handle passed to it; the separate reference in feature keeps the
  // object readable for the checks.
  EXPECT_FALSE(handle);
  EXPECT_TRUE(feature->IsRemoved());
  EXPECT_EQ(IndexIn(father->GetChildren(), feature.get()), -1);
  EXPECT_EQ(hooks_.Count(), 0);

  DRXSpecObject_var orphan = part_.NewUser({part_.datums[1]});
  // Taken out of its father first, so the deletion finds none. That is reported, but the feature
  // is removed all the same.
  orphan->GetParent()->RemoveChild(orphan.get(), 0);
  handle = Var(orphan);
  DeleteFeature(handle);
  EXPECT_TRUE(hooks_.Contains(kStem, 346));
  EXPECT_TRUE(orphan->IsRemoved());

  DRXSpecObject_var kept = part_.NewUser({part_.datums[2]});
  handle = Var(kept);
  DRXOMFailNext(DRXOMFailPoint::NoLifeCycle);
  DeleteFeature(handle);
  EXPECT_TRUE(hooks_.Contains(kStem, 355));
  EXPECT_FALSE(kept->IsRemoved());
  // The handle is cleared even though the feature could not be removed, so an empty handle is no
  // proof of a deletion.
  EXPECT_FALSE(handle);
}

TEST_F(FeatureConversion, EditPathLiesUnderTheCurrentEditorsActivePath) {
  DRXSpecObject_var feature = part_.NewUser({part_.datums[0]});
  EXPECT_EQ(GetEditPath(Var(feature)), nullptr);  // no editor
  EXPECT_TRUE(hooks_.Contains(kStem, 379));
  hooks_.Clear();

  DRXFrmEditor editor;
  editor.SetUIActivePath({DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(part_.Document()))});
  DRXFrmEditor::SetCurrentEditor(&editor);
  // The caller owns the returned path, hence the unique_ptr. It is the editor's active path with
  // the feature appended: one object, the document, plus the feature makes two.
  std::unique_ptr<DRXPathElement> path(GetEditPath(Var(feature)));
  ASSERT_TRUE(path);
  ASSERT_EQ(path->objects.size(), 2u);
  EXPECT_EQ(path->objects[0].get(), static_cast<DRXBaseUnknown*>(part_.Document()));
  EXPECT_EQ(path->GetLeaf(), static_cast<DRXBaseUnknown*>(feature.get()));
  EXPECT_EQ(hooks_.Count(), 0);

  // A feature without the build-path interface (asked for the first time while refused).
  DRXSpecObject_var other = part_.NewUser({part_.datums[1]});
  DRXSetBuildPathRefused(true);
  EXPECT_EQ(GetEditPath(Var(other)), nullptr);
  DRXSetBuildPathRefused(false);
  EXPECT_TRUE(hooks_.Contains(kStem, 379));

  // A feature that cannot be edited: the edition warning.
  hooks_.Clear();
  // The editor is still current and a path for this feature was found above, so the report and
  // warning here come from the edition itself and not from a missing path.
  EditFeature(Var(feature));
  EXPECT_TRUE(hooks_.Contains(kStem, 395));
  EXPECT_EQ(WarningNames(), std::vector<std::string>{"NewFeatureEditFailed"});
  // The editor is a local object registered by its address, so it has to be taken back before it
  // goes out of scope.
  DRXFrmEditor::SetCurrentEditor(nullptr);
}
