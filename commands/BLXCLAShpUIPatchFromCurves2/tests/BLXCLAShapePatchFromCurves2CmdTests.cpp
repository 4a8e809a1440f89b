// The patch-from-curves command in designer sessions: a patch created on four
// picked curves with a support and a continuity, measured against the curves;
// the result items and the alternative; an edit; the command's tables
// (sub-commands, selection states, context menus, dashboard, attribute
// traffic with its hook lines) and its refusals.
#include "BLXAssertionRecorder.h"
#include "BLXPatchFromCurvesCommandTestSupport.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"

using namespace BLXPfcCommandTest;

namespace {

// Picks the four curves one per edge, the support surface for edges 1 and 2,
// continuity value 3 on edge 2 (the operator wants a support where it is to
// be continuous).
void PickTheBoundary(DRXDesignerSession& session, BLXCLAShapePatchFromCurves2Cmd* command, const Part& part) {
  // The ASSERT macros in this void helper only leave the helper, so a failed pick is recorded as a
  // failure but the calling test still runs on.
  const char* const edges[] = {"Edge1", "Edge2", "Edge3", "Edge4"};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PickIn(session, command, edges[i], part.Curve(i))) << i;
  ASSERT_TRUE(PickIn(session, command, "Support1", part.Support()));
  ASSERT_TRUE(PickIn(session, command, "Support2", part.Support()));
  ASSERT_TRUE(session.SetWidget("Continuity2", "2"));  // line 2: continuity value 3
}

}  // namespace

// The reported deviations are compared with distances measured on the built surface, so the
// feature cannot pass by reporting a small value for a patch that misses its curves.
TEST_F(CommandSession, APatchIsCreatedOnFourPickedCurvesAndMeetsThemWithinItsDeviations) {
  Part part;
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  // Starting the command without a feature has already created one, before anything is picked. The
  // picks below fill that same feature, so the pointer stays valid for the whole test.
  ASSERT_EQ(Patches(part).size(), 1u);
  DRXSpecObject* feature = Patches(part)[0];
  PickTheBoundary(session, command, part);
  // Each edge holds a prepare-curves sub-feature with its curve; edge 2 asks for continuity 2.
  for (int i = 0; i < 4; ++i) {
    DRXBaseUnknown_var sub;
    BLXListOfSpecObj inputs;
    // With BLX_Elements the call hands back both the sub-feature and, in the last argument, the
    // inputs behind it. The edge attributes are consecutive, so Edge1 + i addresses edge i + 1.
    ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::Edge1 + i, sub, nullptr, BLXIAttributeAccess::BLX_Elements, &inputs),
              S_OK);
    ASSERT_TRUE(sub);
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(BLXGetSpecObject(inputs[0]), part.Curve(i));
  }
  BLXListOfSpecObj supports;
  ASSERT_EQ(Access(feature)->GetListOfSpecObjAttrib(A::Support1, supports, nullptr, BLXIAttributeAccess::BLX_Elements),
            S_OK);
  // Support1 holds just the support picked for edge 1. The same surface picked for edge 2 is not
  // added to this list.
  ASSERT_EQ(supports.size(), 1u);
  EXPECT_EQ(BLXGetSpecObject(supports[0]), part.Support());

  ASSERT_TRUE(session.Apply());
  // Status 1 means a successful build. On failure the type of the update error goes into the
  // message, with an empty string when there is none.
  ASSERT_EQ(feature->GetResultStatus(), 1) << (feature->GetUpdateError() ? feature->GetUpdateError()->IsA() : "");
  const KorCgSurface* patch = ResultSurface(feature);
  ASSERT_NE(patch, nullptr);
  for (int i = 0; i < 4; ++i) {
    const double reported = ParmAttrib(feature, A::G0DeviationEdge1 + i);
    // The small allowance covers numerical differences between the measurement here and the
    // feature's own. The next check bounds the reported value itself, because a large reported
    // deviation would let this one pass for a poor patch.
    EXPECT_LE(CurveToSurface(part.Curve(i), *patch), reported + 1e-6) << i;
    EXPECT_LT(reported, 1e-3) << i;
  }
  // The 28 result items show the feature's deviations; the continuity widget the code.
  auto* result = SubCommand<BLXResultSubCmd>(command, 7);
  ASSERT_EQ(result->GetItems().size(), 28u);
  for (const BLXResultSubCmd::Item& item : result->GetItems()) {
    // The comparison is exact because the item should carry the attribute's value unchanged, not a
    // recomputed one.
    EXPECT_TRUE(item.shown) << item.attribute;
    EXPECT_EQ(item.value, ParmAttrib(feature, item.attribute)) << item.attribute;
  }
  EXPECT_EQ(command->GetPfcPanel()->GetContinuityValue(58), 3);
  const int used = IntAttrib(feature, A::ResAlternative);
  EXPECT_GE(used, 0);
  // After an apply the counter follows the solution the build really used, which is the base for
  // the next press of the alternative button.
  EXPECT_EQ(command->GetAlternativeCounter(), used);

  // The alternative button: Alternative = counter + 4, ResAlternative reset at
  // once, and the update gives the operator's next solution.
  ASSERT_TRUE(session.SetWidget("ButtonAlternative", ""));
  // With solution 3 in use the button writes 7, and the build wraps round to solution 0. With
  // solution 1 it writes 5 and yields 2.
  EXPECT_EQ(IntAttrib(feature, A::Alternative), used + 4);
  const int next = IntAttrib(feature, A::ResAlternative);
  EXPECT_EQ(next, (used + 1) % 4);
  // The counter does not stay at the requested number: it drops back to the solution used, so a
  // further press again adds 4 to a value from 0 to 3.
  EXPECT_EQ(command->GetAlternativeCounter(), next);
  ASSERT_NE(ResultSurface(feature), nullptr);

  ASSERT_TRUE(session.Ok());
  EXPECT_EQ(session.GetRunningCommand(), nullptr);
  EXPECT_TRUE(session.GetErrors().empty());
}

TEST_F(CommandSession, AnEditShowsTheFeatureAndRebuildsItWithTheChangedContinuity) {
  Part part;
  DRXSpecObject* feature = nullptr;
  int used = -1;
  {
    // The creating session is confined to this block and is gone before the editing session opens
    // on the same document. The feature belongs to the part, so its pointer outlives the block.
    DRXDesignerSession session(part.Document());
    BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
    ASSERT_NE(command, nullptr);
    PickTheBoundary(session, command, part);
    ASSERT_TRUE(session.Ok());
    ASSERT_EQ(Patches(part).size(), 1u);
    feature = Patches(part)[0];
    used = IntAttrib(feature, A::ResAlternative);
  }
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session, feature);
  ASSERT_NE(command, nullptr);
  BLXCLAShapePatchFromCurves2Panel* panel = command->GetPfcPanel();
  // The list starts at two edges, so index 2 stands for four.
  EXPECT_EQ(panel->GetComboIndex(48), 2);
  EXPECT_EQ(panel->GetContinuityValue(58), 3);
  // Edge 1 was never given a continuity, so it shows value 1, the one that requires continuity 0.
  EXPECT_EQ(panel->GetContinuityValue(57), 1);
  // Opening an existing feature loads the counter from Alternative, the stored request. Only an
  // apply takes it from ResAlternative.
  EXPECT_EQ(command->GetAlternativeCounter(), IntAttrib(feature, A::Alternative));
  // The sub-command holds the required continuity, which is one less than the widget's value: 3 on
  // the panel becomes 2 here.
  EXPECT_EQ(SubCommand<BLXPrepareCurvesSubCmd>(command, 2)->GetRequiredContinuity(), 2);
  // Edge 2 back to continuity value 1 (required continuity 0), written at once.
  ASSERT_TRUE(session.SetWidget("Continuity2", "0"));
  DRXBaseUnknown_var sub;
  ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::Edge1 + 1, sub, nullptr, BLXIAttributeAccess::BLX_Objects, nullptr),
            S_OK);
  BLXListOfInt codes;
  // The required continuity sits in the edge's own sub-feature, as the integer list at index 2. It
  // is read before Ok, so the value can only have come from the widget change itself.
  ASSERT_EQ(BLXIAttributeAccess_var(sub.get())->GetListOfIntAttrib(2, codes, nullptr), S_OK);
  EXPECT_EQ(codes, BLXListOfInt{0});
  ASSERT_TRUE(session.Ok());
  EXPECT_EQ(session.GetRunningCommand(), nullptr);
  ASSERT_EQ(feature->GetResultStatus(), 1);
  // Ok has to rebuild the feature after the changed continuity. A status of 1 alone could be left
  // over from the first session, so being up to date is checked as well.
  EXPECT_TRUE(feature->IsUpToDate());
  const KorCgSurface* patch = ResultSurface(feature);
  ASSERT_NE(patch, nullptr);
  for (int i = 0; i < 4; ++i)
    EXPECT_LE(CurveToSurface(part.Curve(i), *patch), ParmAttrib(feature, A::G0DeviationEdge1 + i) + 1e-6) << i;
  EXPECT_GE(used, 0);
  EXPECT_TRUE(session.GetErrors().empty());
}

TEST_F(CommandSession, CancellingACreationRemovesTheFeatureAndAContinuityWithoutSupportFailsTheUpdate) {
  Part part;
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  const char* const edges[] = {"Edge1", "Edge2", "Edge3", "Edge4"};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(PickIn(session, command, edges[i], part.Curve(i)));
  ASSERT_TRUE(session.SetWidget("Continuity3", "1"));  // tangent, but edge 3 has no support
  EXPECT_FALSE(session.Apply());
  // A failed apply leaves both the command and the new feature in place, so the operator could
  // still correct the input.
  DRXSpecObject* feature = Patches(part)[0];
  EXPECT_EQ(feature->GetResultStatus(), 0);
  ASSERT_NE(feature->GetUpdateError(), nullptr);
  EXPECT_TRUE(feature->GetUpdateError()->IsAKindOf("BLXInputError"));
  // The status and the error are read before this call because cancelling a creation deletes the
  // feature that holds them.
  ASSERT_TRUE(session.Cancel());
  EXPECT_TRUE(Patches(part).empty());
}

// ---- tables ----------------------------------------------------------------------------

namespace {

// A patch-from-curves feature type whose Boolean and integer accesses fail at
// a chosen call (counted over reads, or over writes, from 0).
struct PfcFailSwitch {
  int failRead = -1, failWrite = -1;  // the call that fails; -1: none
  int reads = 0, writes = 0;
};
// There is one switch per process, shared by every failing access object. It keeps its state
// between tests, so a test sets it before use and clears it when done. Assigning {} restores -1,
// -1, 0, 0.
PfcFailSwitch& FailSwitch() {
  static PfcFailSwitch s;
  return s;
}

// Only the Boolean and integer accessors are intercepted. Everything else, including the inherited
// constructor, behaves as in the real feature, so a failure can be placed at one exact call of the
// facet's data traffic.
class PfcFailingAccess : public BLXEPatchFromCurves2 {
 public:
  using BLXEPatchFromCurves2::BLXEPatchFromCurves2;
  // On the chosen call the base is not asked at all, so the caller's value stays as it was and
  // only the result code tells of the failure.
  HRESULT GetBoolAttrib(int index, unsigned char& value, const GUID* component) override {
    return Read() ? BLXEPatchFromCurves2::GetBoolAttrib(index, value, component) : E_FAIL;
  }
  HRESULT GetIntAttrib(int index, int& value, const GUID* component) override {
    return Read() ? BLXEPatchFromCurves2::GetIntAttrib(index, value, component) : E_FAIL;
  }
  HRESULT SetBoolAttrib(int index, unsigned char value, const GUID* component) override {
    // A failing write does not reach the base, so the stored attribute keeps its old value.
    return Write() ? BLXEPatchFromCurves2::SetBoolAttrib(index, value, component) : E_FAIL;
  }
  HRESULT SetIntAttrib(int index, int value, const GUID* component) override {
    return Write() ? BLXEPatchFromCurves2::SetIntAttrib(index, value, component) : E_FAIL;
  }

 private:
  // The count is compared before it is raised, and the failing call is counted too. With failRead
  // 3 the fourth read fails and reads is then 4. Later reads succeed again, which lets the tests
  // see whether the caller really stopped.
  static bool Read() { return FailSwitch().reads++ != FailSwitch().failRead; }
  static bool Write() { return FailSwitch().writes++ != FailSwitch().failWrite; }
};

// Factory in the form the dictionary stores: it gets the extended object and returns a new
// extension of type T on it.
template <class T>
DRXBaseUnknown* MakePfcExtension(DRXBaseUnknown* extended) {
  return DRXNew<T>(extended);
}

constexpr const char* kFailingType = "BLXPfcCommandTestFailingLT";

DRXSpecObject* NewFailingFeature(DRXPartModel* model) {
  // The static makes the registration run once per process, however many tests ask for a feature.
  // Its outcome is remembered, so after a failed registration each later call returns null as
  // well.
  static const bool registered =
      DRXRegisterLateType(kFailingType) &&
      DRXDictionary::Register(kFailingType, IID_BLXIAttributeAccess, MakePfcExtension<PfcFailingAccess>) &&
      DRXDictionary::Register(kFailingType, IID_BLXIPropertyAccess, MakePfcExtension<BLXEPatchFromCurves2Property>);
  if (!registered) return nullptr;
  DRXSpecObject* feature = model->CreateFeature(kFailingType, nullptr);
  if (feature) Access(feature)->SetDefaults();
  return feature;
}

// Gives tests direct access to a facet, so they can call its core functions and see their return
// codes without going through the session.
BLXUIFacet* FacetOf(BLXCLAShapePatchFromCurves2Cmd* command, BLXFacetsAccess::Slot slot) {
  return command->GetFacetsAccess()->Get(slot);
}

}  // namespace

TEST_F(CommandSession, TheCommandAttachesItsSubCommandsWithTheirArgumentsAndConfiguration) {
  Part part;
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  BLXSubCommandHandler* handler = command->GetSubCommandHandler();
  ASSERT_EQ(handler->GetNumber(), 8);
  // Attachment order: ids and parent widgets.
  const int ids[] = {1, 2, 3, 4, 7, 5, 6, 8};
  // These are widget ids of the panel: 2 to 5 are the hidden containers for the four edges, 32 is
  // the deviation frame and 10 the tab container.
  const int parents[] = {2, 3, 4, 5, 32, 10, 10, 10};
  for (int i = 0; i < 8; ++i) {
    // GetSubCommand takes a position counted from 1, not an id. The two part at position 5, which
    // holds id 7, so this table would fail if the lookups were mixed up.
    auto* sub = dynamic_cast<BLXRecordingSubCmd*>(handler->GetSubCommand(i + 1));
    ASSERT_NE(sub, nullptr) << i;
    EXPECT_EQ(sub->GetSubCommandID(), ids[i]);
    EXPECT_EQ(sub->GetParentWidgetID(), parents[i]);
  }
  for (int k = 1; k <= 4; ++k) {
    // This helper looks up by id, unlike the positional call above. Ids 1 to 4 match edges 0 to 3.
    auto* curves = SubCommand<BLXPrepareCurvesSubCmd>(command, k);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->GetEdge(), k - 1);
    EXPECT_EQ(curves->GetComponent(), IID_BLXIPatchFromCurves2);
    // Only the first five calls belong to the attachment. Later ones are appended as the panel
    // enables or disables edges, so the rest of the record is not compared.
    const std::vector<std::string> first(curves->GetCalls().begin(), curves->GetCalls().begin() + 5);
    EXPECT_EQ(first, (std::vector<std::string>{"ConfigureCheckForExactNumberOfChains(1,1)",
                                               "ConfigureCheckForExactNumberOfLinks(1,1)",
                                               "ConfigureContinuityFeedback(" + std::to_string(56 + k) + ")",
                                               "UseContinuityManipulators(0,3)", "UseSymbolDisplay()"}));
  }
  auto* result = SubCommand<BLXResultSubCmd>(command, 7);
  EXPECT_EQ(result->GetArguments(), (std::vector<int>{1, 1, 1, 1, 1, 16, 17, 0, 249, 0}));
  EXPECT_EQ(result->GetCalls(), std::vector<std::string>{"CheckForDuplicatedPositions(1)"});
  auto* approximation = SubCommand<BLXApproximationSubCmd>(command, 5);
  EXPECT_EQ(approximation->GetArguments(), (std::vector<int>{14, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, -1}));
  EXPECT_EQ(approximation->GetCalls(), std::vector<std::string>{"SetParametrizationConfiguration(3)"});
  EXPECT_EQ(SubCommand<BLXOutputSubCmd>(command, 6)->GetArguments(), std::vector<int>{0});
  EXPECT_EQ(SubCommand<BLXTopologySubCmd>(command, 8)->GetArguments(), std::vector<int>{0});

  // The 28 deviation items in order: attribute, row, column, label, display property.
  const std::vector<int> attributes = {0,  4,  8,  12, 1,  5,  9,  13, 2,  6,  10, 14, 3,  7,
                                       11, 15, 16, 20, 24, 17, 21, 25, 18, 22, 26, 19, 23, 27};
  // For the sixteen edge items the display property equals the attribute number. For the twelve
  // corner items it is two higher, for instance 16 goes with 18 and 27 with 29, so the two tables
  // cannot replace each other.
  const std::vector<int> displays = {0,  4,  8,  12, 1,  5,  9,  13, 2,  6,  10, 14, 3,  7,
                                     11, 15, 18, 22, 26, 19, 23, 27, 20, 24, 28, 21, 25, 29};
  ASSERT_EQ(result->GetItems().size(), 28u);
  for (std::size_t i = 0; i < 28; ++i) {
    const BLXResultSubCmd::Item& item = result->GetItems()[i];
    EXPECT_EQ(item.attribute, attributes[i]) << i;
    EXPECT_EQ(item.display, displays[i]) << i;
    EXPECT_TRUE(item.flag);
  }
  // Edge rows hold four items, so index 4 is 4 * 1 + 0: the second edge, first column. Attributes
  // are numbered by deviation kind and shown by edge, which is why this row reads 1, 5, 9, 13.
  const BLXResultSubCmd::Item& edge2g0 = result->GetItems()[4];
  EXPECT_EQ(std::make_tuple(edge2g0.row, edge2g0.column, edge2g0.label),
            std::make_tuple(1, 0, std::string("LabelEdge2G0")));
  const BLXResultSubCmd::Item& edge2g3 = result->GetItems()[7];
  EXPECT_EQ(std::make_tuple(edge2g3.row, edge2g3.column, edge2g3.label), std::make_tuple(1, 3, std::string("LabelG3")));
  // Corner rows follow the sixteen edge items with three items each. Index 18 is 16 + 2, the first
  // corner's third column, and index 25 is 16 + 3 * 3, the start of the fourth corner.
  const BLXResultSubCmd::Item& corner1t1 = result->GetItems()[18];
  EXPECT_EQ(std::make_tuple(corner1t1.row, corner1t1.column, corner1t1.label),
            std::make_tuple(4, 2, std::string("LabelT1")));
  const BLXResultSubCmd::Item& corner4g0 = result->GetItems()[25];
  EXPECT_EQ(std::make_tuple(corner4g0.row, corner4g0.column, corner4g0.label),
            std::make_tuple(7, 0, std::string("LabelCorner4G0")));
  // Display switches go to the feature's display properties.
  DRXSpecObject* feature = Patches(part)[0];
  // The argument is the item's index. Item 18 has attribute 24 but display property 26, so reading
  // property 26 back shows that the display number was used.
  ASSERT_EQ(result->SwitchDisplay(18, true), S_OK);
  unsigned char shown = 0;
  ASSERT_EQ(BLXIPropertyAccess_var(static_cast<DRXBaseUnknown*>(feature))->GetBoolProperty(26, shown), S_OK);
  EXPECT_EQ(shown, 1);
  // Valid indices are 0 to 27. The values just outside at both ends must be refused.
  EXPECT_EQ(result->SwitchDisplay(28, true), E_FAIL);
  EXPECT_EQ(result->SwitchDisplay(-1, true), E_FAIL);
  // The topology sub-command writes the feature's topology values (those of its edges).
  ASSERT_TRUE(PickIn(session, command, "Edge1", part.Curve(0)));
  ASSERT_EQ(SubCommand<BLXTopologySubCmd>(command, 8)->SetTopologyValue(BLXITopologyValues::GapTolerance, 0.02), S_OK);
  DRXCkeParm_var parm;
  double gap = 0.0;
  // The value is read back through the feature's own interface rather than the sub-command, which
  // proves that it reached the feature.
  ASSERT_EQ(BLXITopologyValues_var(static_cast<DRXBaseUnknown*>(feature))
                ->GetTopologyValue(BLXITopologyValues::GapTolerance, parm, gap),
            S_OK);
  EXPECT_DOUBLE_EQ(gap, 0.02);
}

TEST_F(CommandSession, SelectionStatesContextMenusDashboardAndResources) {
  Part part;
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  BLXSelectionStateHandler& handler = command->GetSelectionStateHandler();
  ASSERT_EQ(handler.GetSupportStateArgs().size(), 4u);
  const char* const titles[] = {"Edge 1", "Edge 2", "Edge 3", "Edge 4"};
  for (int k = 1; k <= 4; ++k) {
    const BLXSelectionStateWithSupportArgs& a = handler.GetSupportStateArgs()[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(a.subCommand, command->GetSubCommandHandler()->GetSubCommandByID(k));
    // Selection sets count from 0 and widgets from 49. For edge 2 the curve uses set 1 and widget
    // 50, and its support set 5 and widget 54.
    EXPECT_EQ(std::vector<int>({a.uiSet, a.arg3, a.set, a.widget, a.arg10, a.arg11, a.arg12, a.arg13, a.arg14}),
              std::vector<int>({1, -1, k - 1, 48 + k, -1, -1, -1, -1, -1}));
    EXPECT_EQ(a.component, nullptr);
    EXPECT_EQ(std::vector<bool>({a.arg6, a.arg16, a.arg21, a.arg25}), std::vector<bool>({true, false, true, true}));
    EXPECT_EQ(a.panel, command->GetPanel());
    EXPECT_EQ(a.secondPanel, nullptr);
    ASSERT_NE(a.title, nullptr);
    EXPECT_EQ(*a.title, DRXUnicodeString(titles[k - 1]));
    EXPECT_EQ(a.supportOwner, static_cast<BLXIStateCommandAccess*>(command));
    EXPECT_EQ(std::vector<int>({a.supportSet, a.supportUISet, a.supportWidget}),
              std::vector<int>({3 + k, 3 + k, 52 + k}));
    EXPECT_EQ(a.supportComponent, nullptr);
    EXPECT_EQ(a.supportPanel, command->GetPanel());
    EXPECT_EQ(a.supportTitle, nullptr);
  }
  // Curve states carry the twelve menu integers, support states none.
  const std::vector<int> menu = {31, 0, 7, 0, 37, 0, 6, 0, 22, 3, 57, 3};
  // Each of the four calls with support arguments yields two states, one for the curve and one for
  // its support.
  ASSERT_EQ(handler.GetSelectionStates().size(), 8u);
  for (BLXSelectionState* state : handler.GetSelectionStates()) {
    std::vector<int> items;
    // The collection is indexed from 1 to Size() inclusive.
    for (int i = 1; i <= state->GetContextMenuItems().Size(); ++i) items.push_back(state->GetContextMenuItems()[i]);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that tells curve states from support states.
    const bool curve = state->GetName().rfind("Edge", 0) == 0;
    EXPECT_EQ(items, curve ? menu : std::vector<int>{}) << state->GetName();
    // All curve states share UI set 1, while each support state uses the number of its own
    // selection set, 4 to 7.
    EXPECT_EQ(state->GetUISelectionSetId(), curve ? 1 : state->GetSelectionSet()) << state->GetName();
  }
  DRXRawCollint none;
  // Without a state there is nothing to configure, so the collection must stay empty.
  command->ConfigureSelectionStateContextMenu(nullptr, none);
  EXPECT_EQ(none.Size(), 0);
  // Dashboard and resource chain.
  ASSERT_NE(command->GetDashboardBase()->GetDashboard(), nullptr);
  EXPECT_EQ(command->GetDashboardBase()->GetDashboard()->GetItems(), (std::vector<int>{6, 7, 13, 17, 21, 22}));
  // Level 0 is the command's own resource file and level 1 that of its base class.
  EXPECT_EQ(command->GetResourceFilename(0), "BLXCLAShapePatchFromCurves2Cmd");
  EXPECT_EQ(command->GetResourceFilename(1), "BLXCommandBase");
  EXPECT_EQ(command->GetResourceClass(-1), "BLXCLAShapePatchFromCurves2Cmd");
  EXPECT_EQ(command->IsOtherResourceFile(0), 0);
  EXPECT_EQ(command->GetPfcPanel()->GetResourceFilename(0), "BLXCLAShapePatchFromCurves2Panel");
}

TEST_F(CommandSession, APrepareCurvesStateRefusesASecondCurveAndSaysWhy) {
  Part part;
  DRXDesignerSession session(part.Document());
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(PickIn(session, command, "Edge1", part.Curve(0)));
  // The sub-command was configured for exactly one chain. A second curve would make two, so the
  // pick is refused and the first curve stays selected.
  EXPECT_FALSE(PickIn(session, command, "Edge1", part.Curve(1)));
  BLXSelectionState* state = command->GetSelectionStateHandler().FindSelectionState("Edge1");
  EXPECT_EQ(state->GetLastRefusal(), "2 chains, exactly 1 expected");
  EXPECT_EQ(state->GetObjects().size(), 1u);
  // Supports take several objects; picking the curve again takes it out.
  EXPECT_TRUE(PickIn(session, command, "Support1", part.Support()));
  EXPECT_TRUE(PickIn(session, command, "Support1", part.Curve(3)));
  EXPECT_TRUE(PickIn(session, command, "Edge1", part.Curve(0)));
  DRXBaseUnknown_var sub;
  DRXSpecObject* feature = Patches(part)[0];
  ASSERT_EQ(Access(feature)->GetSpecObjAttrib(A::Edge1, sub, nullptr, BLXIAttributeAccess::BLX_Objects, nullptr), S_OK);
  // An edge without a curve is no error: the read succeeds and returns no sub-feature.
  EXPECT_FALSE(sub);
  BLXListOfSpecObj supports;
  Access(feature)->GetListOfSpecObjAttrib(A::Support1, supports, nullptr, BLXIAttributeAccess::BLX_Elements);
  // Emptying the edge leaves its supports alone, so both remain.
  EXPECT_EQ(supports.size(), 2u);
}

TEST_F(CommandSession, GetFeatureDataStopsAtTheFirstFailingReadWithItsHookLine) {
  Part part;
  DRXSpecObject* feature = NewFailingFeature(part.Model());
  ASSERT_NE(feature, nullptr);
  DRXDesignerSession session(part.Document());
  // The switch is cleared before the command starts, so opening the feature runs through without a
  // forced failure.
  FailSwitch() = {};
  BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session, feature);
  ASSERT_NE(command, nullptr);
  BLXUIFacet* facet = FacetOf(command, BLXFacetsAccess::Feature);
  BLXCLAShapePatchFromCurves2Panel* panel = command->GetPfcPanel();
  // Reads in order: 13 Booleans, Alternative, EdgeCount, FormulaAlignment.
  const int hooks[] = {-1, 177, 185, 193, 201, 209, 217, 225, 233, 241, 249, 257, 265, 273, 280, 288};
  ASSERT_EQ(Access(feature)->SetBoolAttrib(0, 1, nullptr), S_OK);  // Project1 checked in the feature
  for (int row = 0; row < 16; ++row) {
    // The box is cleared before each round, so a check mark afterwards can only come from the read
    // in that round.
    panel->SetCheckButtonChecked(62, false);
    // The four values are the failing read, no failing write, and both counters at zero.
    FailSwitch() = {row, -1, 0, 0};
    BLXAssertionRecorder recorder;
    EXPECT_EQ(facet->GetFeatureDataCore(), E_FAIL) << row;
    EXPECT_EQ(FailSwitch().reads, row + 1) << row;  // nothing read after the failure
    if (hooks[row] < 0)
      EXPECT_EQ(recorder.Count(), 0);
    else
      EXPECT_TRUE(recorder.Contains("BLXCLAShapePatchFromCurves2CmdFeatureFacet", hooks[row])) << row;
    // In round 0 the read of Project1 itself fails and the box stays clear. From round 1 on it was
    // read before the failure, and the facet does not take it back.
    EXPECT_EQ(panel->GetCheckButtonChecked(62), row > 0) << row;  // values read before stay transferred
  }
  FailSwitch() = {};
  EXPECT_EQ(facet->GetFeatureDataCore(), S_OK);
  EXPECT_EQ(FailSwitch().reads, 16);
  // Writes: 16 in the table's order, stopping at the first failure, no hook.
  for (int row : {0, 7, 15}) {
    // The first, a middle and the last write are enough here, since a failure leaves no hook line
    // that would differ from row to row.
    FailSwitch() = {-1, row, 0, 0};
    BLXAssertionRecorder recorder;
    EXPECT_EQ(facet->SetFeatureDataCore(), E_FAIL) << row;
    EXPECT_EQ(FailSwitch().writes, row + 1);
    EXPECT_EQ(recorder.Count(), 0);
  }
  FailSwitch() = {};
  EXPECT_EQ(facet->SetFeatureDataCore(), S_OK);
  EXPECT_EQ(FailSwitch().writes, 16);
  // ResAlternative unreadable after an apply: hook 320, the counter stays.
  command->SetAlternativeCounter(9);
  // ResAlternative is the first value read by the apply action, so failing read 0 hits it. The
  // action still returns true.
  FailSwitch() = {0, -1, 0, 0};
  BLXAssertionRecorder recorder;
  EXPECT_TRUE(facet->ApplyActionCore(true));
  EXPECT_TRUE(recorder.Contains("BLXCLAShapePatchFromCurves2CmdFeatureFacet", 320));
  EXPECT_EQ(command->GetAlternativeCounter(), 9);
  // The switch outlives this test, so it is left without a pending failure.
  FailSwitch() = {};
}

TEST_F(CommandSession, AlignmentEdgeCountAndAlternativeTravelBetweenFeatureAndPanel) {
  Part part;
  DRXSpecObject* feature = nullptr;
  {
    DRXDesignerSession session(part.Document());
    BLXCLAShapePatchFromCurves2Cmd* command = StartCommand(session);
    ASSERT_NE(command, nullptr);
    feature = Patches(part)[0];
    BLXUIFacet* facet = FacetOf(command, BLXFacetsAccess::Feature);
    BLXCLAShapePatchFromCurves2Panel* panel = command->GetPfcPanel();
    // A new command writes Alternative -1 on its first write.
    ASSERT_EQ(facet->SetFeatureDataCore(), S_OK);
    EXPECT_EQ(IntAttrib(feature, A::Alternative), -1);
    // Alignment shown as continuity, and written back.
    const int alignments[][3] = {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 4, 3}, {7, 1, 0}, {-1, 1, 0}};
    // Each row gives the stored alignment, the value shown and the alignment written back. Values
    // 0 to 3 survive the round trip, while 7 and -1 are shown as 1 and come back as 0.
    for (const auto& row : alignments) {
      ASSERT_EQ(Access(feature)->SetIntAttrib(A::FormulaAlignment, row[0], nullptr), S_OK);
      ASSERT_EQ(facet->GetFeatureDataCore(), S_OK);
      EXPECT_EQ(panel->GetContinuityValue(61), row[1]) << row[0];
      ASSERT_EQ(facet->SetFeatureDataCore(), S_OK);
      EXPECT_EQ(IntAttrib(feature, A::FormulaAlignment), row[2]) << row[0];
    }
    // Edge count: 4 shows index 2; a stored count outside 2 to 4 selects no
    // line (index -1), which is written back as 1 (the build refuses it).
    const int counts[][2] = {{4, 2}, {2, 0}, {3, 1}, {5, -1}, {1, -1}, {-3, -1}};
    // Each row gives the stored count and the expected list index, which is the count minus 2
    // within the range.
    for (const auto& row : counts) {
      ASSERT_EQ(Access(feature)->SetIntAttrib(A::EdgeCount, row[0], nullptr), S_OK);
      ASSERT_EQ(facet->GetFeatureDataCore(), S_OK);
      EXPECT_EQ(panel->GetComboIndex(48), row[1]) << row[0];
    }
    // The loop ends with a stored -3 and index -1. Writing adds 2 to the index, so the feature
    // ends up with 1 and the original -3 is lost.
    ASSERT_EQ(facet->SetFeatureDataCore(), S_OK);
    EXPECT_EQ(IntAttrib(feature, A::EdgeCount), 1);
    FacetOf(command, BLXFacetsAccess::Panel)->SetDependentWidgetsCore();  // no edge count to show
    EXPECT_EQ(panel->GetIcon(46), "FourEdges");                           // as set when the panel was read
    EXPECT_FALSE(panel->IsEnabled(59));
    // A valid count is restored here, because the last check needs three edges for the alternative
    // button to be enabled.
    ASSERT_EQ(Access(feature)->SetIntAttrib(A::EdgeCount, 3, nullptr), S_OK);
    // The counter takes the feature's Alternative on each read.
    ASSERT_EQ(Access(feature)->SetIntAttrib(A::Alternative, 6, nullptr), S_OK);
    ASSERT_EQ(facet->GetFeatureDataCore(), S_OK);
    EXPECT_EQ(command->GetAlternativeCounter(), 6);
    // After an apply while the feature has no result, the counter keeps its value.
    ASSERT_EQ(Access(feature)->SetIntAttrib(A::ResAlternative, 2, nullptr), S_OK);
    // ResAlternative was set to 2 by hand, so a counter that copied it without looking at the
    // result would now show 2 instead of 6.
    EXPECT_TRUE(facet->ApplyActionCore(true));
    EXPECT_EQ(command->GetAlternativeCounter(), 6);
    EXPECT_TRUE(panel->IsEnabled(75));  // three edges
  }
}

TEST(PatchFromCurvesCommand, WithoutAFeatureFactoryTheCommandCreatesNoFeatureAndReports) {
  // The current editor is global to the process. It is kept here and put back at the end, so later
  // tests find it again.
  DRXFrmEditor* editor = DRXFrmEditor::GetCurrentEditor();
  DRXFrmEditor::SetCurrentEditor(nullptr);
  DRX_var<BLXCLAShapePatchFromCurves2Def> definition = DRXAdopt(new BLXCLAShapePatchFromCurves2Def(nullptr));
  BLXCommandBase* command = fctCreateBLXCLAShapePatchFromCurves2Cmd(definition.get());
  ASSERT_NE(command, nullptr);
  BLXAssertionRecorder recorder;
  // The variable is filled with the command on purpose. It must be null after the call, which
  // shows that CreateFeature clears it and does not merely leave it untouched.
  DRXBaseUnknown_var feature(static_cast<DRXBaseUnknown*>(command));
  command->CreateFeature(feature);
  EXPECT_FALSE(feature);
  EXPECT_TRUE(recorder.Contains("BLXCLAShapePatchFromCurves2Cmd", 365));
  // No session runs this command, so the test has to release it itself.
  command->Release();
  DRXCommandEngine::Reset();
  DRXFrmEditor::SetCurrentEditor(editor);
}
