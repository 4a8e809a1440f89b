// The head-impact command in designer sessions: a diagnosis of a sphere with
// two separate objects whose distances and orientations are edited with
// their arrows, checked against the operator run directly and against the
// sphere's curvature; the no-texture warning; the command's tables
// (sub-commands and widgets per switch, selection states, parameter
// descriptors, dashboard) and the feature facet's list keeping.
#include "BLXAssertionRecorder.h"
#include "BLXHeadImpactCommandTestSupport.h"
#include "DRXEnvironment.h"

using namespace BLXHeadImpactTest;

// Takes the shortest full path through the command: pick one object, apply, read the values from
// the function and close. No object has a distance of its own here.
TEST_F(HeadImpactSession, ASphereAloneCarriesOneOverItsRadiusAtEveryVertex) {
  Part part;
  // A layout with textures keeps the no-texture warning away; the last check of this test depends
  // on that.
  Layout layout(true);
  DRXDesignerSession session(part.Document());
  BLXCLADiagHeadImpactCmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(PickIn(session, command, "ObjectSelSet", part.Sphere()));
  ASSERT_TRUE(session.Apply());
  DRXBaseUnknown_var feature = command->GiveMyFeature();
  BLXListOfDouble values;
  ASSERT_EQ(Access(feature.get())->GetListOfDoubleAttrib(H::VertexValues, values, nullptr), S_OK);
  // Without this check an empty list would pass the loop below without comparing anything.
  ASSERT_GT(values.size(), 10u);
  // Independent of the operator: every point of a sphere of radius 10 is curved by 1/10.
  for (double v : values) EXPECT_NEAR(v, 0.1, 1e-9);
  ASSERT_TRUE(session.Ok());
  EXPECT_TRUE(session.GetErrors().empty());
  EXPECT_TRUE(BLXWarningDialog::GetShown().empty());
}

// The steps build on each other and must stay in this order: the separate distances go from {5, 5}
// to {7, 5} by the drag and to {7} when the second object is deselected.
TEST_F(HeadImpactSession, SeparateObjectsGetADistanceAndAnArrowEachThatEditAndReverseIt) {
  Part part;
  Layout layout(true);
  DRXDesignerSession session(part.Document());
  BLXCLADiagHeadImpactCmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(PickIn(session, command, "ObjectSelSet", part.Sphere()));
  ASSERT_TRUE(session.SetWidget("CheckButton_Separate", "1"));
  // Set before the picks, because a newly selected object takes its distance from the panel
  // parameter at that moment.
  ASSERT_TRUE(session.SetWidget("Parm_Separate", "5"));
  ASSERT_TRUE(PickIn(session, command, "SeparateObjectsSelSet", part.Small()));
  ASSERT_TRUE(PickIn(session, command, "SeparateObjectsSelSet", part.Large()));
  DRXBaseUnknown* feature = command->GiveMyFeature().get();
  // Both lists grew with the picks, one entry per object; new orientation flags start at 0.
  EXPECT_TRUE(DistancesAre(feature, H::SeparateDistances, {5.0, 5.0}));
  EXPECT_EQ(Ints(feature, H::SeparateOrientation), (std::vector<int>{0, 0}));

  // Two arrows of kind 0, on the middle of each square along du x dv (not normalised).
  BLXManipulatorHandler* handler = command->GetManips();
  ASSERT_NE(handler, nullptr);
  // The arrows are counted per kind, so the empty individual selection must show as 0 for kind 1.
  ASSERT_EQ(handler->GetNumManipulators(0), 2);
  EXPECT_EQ(handler->GetNumManipulators(1), 0);
  // The side lengths of the small and the large square, in the order of the picks. The arrows must
  // then stand at 2 and 15 in x and y, with z directions of 4 * 4 = 16 and 30 * 30 = 900.
  const double sides[] = {4.0, 30.0};
  for (int i = 0; i < 2; ++i) {
    BLXManipulator* arrow = handler->GetManipulator(0, i);
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->IsDrawn());
    EXPECT_NEAR(arrow->GetOrigin().GetX(), sides[i] / 2, 1e-9);
    EXPECT_NEAR(arrow->GetOrigin().GetY(), sides[i] / 2, 1e-9);
    EXPECT_NEAR(arrow->GetOrigin().GetZ(), 0.0, 1e-9);
    EXPECT_NEAR(arrow->GetDirection().GetZ(), sides[i] * sides[i], 1e-6);
    EXPECT_NEAR(arrow->GetDirection().GetX(), 0.0, 1e-9);
    EXPECT_FALSE(arrow->GetOption());
    // The row of kind 0 holds colour -1, for which no SetColor call is made; -1 here shows that
    // the default was left in place.
    EXPECT_EQ(arrow->GetColor().index, -1);
  }

  // Dragging arrow 0 to 7 mm and releasing writes its distance and applies.
  const int index = 0;
  // The session addresses an arrow by its position among all manipulators. This confirms that
  // position 0 is also the first arrow of its kind, the one tied to the small square.
  ASSERT_EQ(handler->IndexInKind(handler->Get(index)), 0);
  // In the facet, detail 0 ties the panel widget to the parameter of the arrow, and detail 1 reads
  // that panel value and stores it in the list.
  ASSERT_TRUE(session.Drag(index, 7.0, 0));
  ASSERT_TRUE(session.Drag(index, 7.0, 1));
  EXPECT_TRUE(DistancesAre(feature, H::SeparateDistances, {7.0, 5.0}));
  // The panel shows the distance of the arrow moved last, no longer the 5 typed before.
  EXPECT_NEAR(command->GetHeadImpactPanel()->GetParmValueDouble(29), 7.0, 1e-9);

  // A click reverses it; the next update draws it on the other side.
  ASSERT_TRUE(session.Click(index));
  // The click flips the entry of the clicked arrow and leaves that of the other at 0.
  EXPECT_EQ(Ints(feature, H::SeparateOrientation), (std::vector<int>{1, 0}));
  ASSERT_TRUE(session.Apply());
  // The small square gave 16, so the reversed cross product gives -16.
  EXPECT_NEAR(command->GetManips()->GetManipulator(0, 0)->GetDirection().GetZ(), -16.0, 1e-6);

  // The diagnosis is the operator's on the same inputs.
  const std::vector<double> direct = DirectVertexValues(part, {7.0, 5.0}, {1, 0});
  // Together with the size check below, this keeps the comparison from passing on empty lists and
  // from reading past the end of the direct values.
  ASSERT_FALSE(direct.empty());
  BLXListOfDouble values;
  ASSERT_EQ(Access(feature)->GetListOfDoubleAttrib(H::VertexValues, values, nullptr), S_OK);
  ASSERT_EQ(values.size(), direct.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], direct[i], 1e-12) << i;

  // Taking one object out of the selection truncates the lists and the arrows.
  ASSERT_TRUE(PickIn(session, command, "SeparateObjectsSelSet", part.Large()));
  // Picking a selected object again deselects it. The large square was the second entry, so
  // cutting the lists at their end leaves the edited 7 and its flag with the small square.
  EXPECT_TRUE(DistancesAre(feature, H::SeparateDistances, {7.0}));
  EXPECT_EQ(Ints(feature, H::SeparateOrientation), (std::vector<int>{1}));
  EXPECT_EQ(command->GetManips()->GetNumManipulators(0), 1);
  ASSERT_TRUE(session.Ok());
  EXPECT_TRUE(session.GetErrors().empty()) << session.GetErrors().front();
}

// The setting with textures and the one without share a part, but each pass has its own layout and
// session. A third session runs with no layout.
TEST_F(HeadImpactSession, TheNoTextureWarningShowsOnceWithoutTexturesAndNeverWithThem) {
  Part part;
  for (bool textures : {false, true}) {
    // The shown warnings outlive a session, so each pass starts from an empty list.
    BLXWarningDialog::ClearShown();
    Layout layout(textures);
    DRXDesignerSession session(part.Document());
    ASSERT_NE(StartCommand(session), nullptr);
    // The command is ended before the count is read, so a second warning on closing would be
    // caught too.
    ASSERT_TRUE(session.Cancel());
    if (textures) {
      EXPECT_TRUE(BLXWarningDialog::GetShown().empty());
    } else {
      ASSERT_EQ(BLXWarningDialog::GetShown().size(), 1u);
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].title, "Warning");
      // One word of the message is looked for, which leaves the rest of the wording free.
      EXPECT_NE(BLXWarningDialog::GetShown()[0].message.find("textures"), std::string::npos);
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x8000000);
    }
  }
  // Without a layout nothing is shown.
  BLXWarningDialog::ClearShown();
  // The layouts of the loop have left their scope by now, so this session starts with no layout at
  // all.
  DRXDesignerSession session(part.Document());
  ASSERT_NE(StartCommand(session), nullptr);
  EXPECT_TRUE(BLXWarningDialog::GetShown().empty());
}

namespace {

// A running command with the sphere as object and "Parm_Separate" at 5 mm.
struct HeadImpactFacetFixture : HeadImpactRun {
  bool Start() { return StartOnTheSphere() && session.SetWidget("Parm_Separate", "5"); }
  BLXCLADiagHeadImpactPanel* Panel() { return command->GetHeadImpactPanel(); }
  BLXListOfSpecObj Objects(int n) {
    BLXListOfSpecObj objects;
    // Small and large squares alternate, so three objects are small, large, small. The repeated
    // object does no harm here, as the cases below depend on how many objects there are.
    for (int i = 0; i < n; ++i) objects.emplace_back(static_cast<DRXBaseUnknown*>(i % 2 ? part.Large() : part.Small()));
    return objects;
  }
};

}  // namespace

// Calls the feature facet directly with a set number and objects instead of picking, so the length
// of a list before the call can differ from the selection at will.
TEST_F(HeadImpactSession, ThePerObjectListsFollowTheSelectionsOfTheirStates) {
  HeadImpactFacetFixture f;
  ASSERT_TRUE(f.Start());
  BLXUIFacet* facet = f.Facet(BLXFacetsAccess::Feature);
  BLXIAttributeAccess_var access = Access(f.Feature());
  struct Case {
    // The selection set handed to the facet and the number of objects in it.
    int set, selected;
    std::vector<double> before;
    std::vector<int> beforeFlags;
    std::vector<double> separate;
    std::vector<int> separateFlags;
    std::vector<double> individual;
  };
  const Case cases[] = {
      // Three separate objects over one distance: two distances at "Parm_Separate" with flags 0.
      {1, 3, {2.0}, {1}, {2.0, 5.0, 5.0}, {1, 0, 0}, {}},
      // One over three: truncated.
      {1, 1, {2.0, 3.0, 4.0}, {1, 0, 1}, {2.0}, {1}, {}},
      // None: emptied.
      {1, 0, {2.0}, {1}, {}, {}, {}},
      // The object state (and any other set) leaves every list alone.
      {0, 2, {2.0}, {1}, {2.0}, {1}, {}},
      {3, 2, {2.0}, {1}, {2.0}, {1}, {}},
      // The individual state takes "Parm_Individual" (0 mm here) for new entries.
      {2, 2, {2.0}, {1}, {2.0}, {1}, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    // All four lists are written before each case, so no case depends on what the one before it
    // left.
    ASSERT_EQ(access->SetListOfParmLengthAttrib(H::SeparateDistances, c.before, nullptr), S_OK);
    ASSERT_EQ(access->SetListOfIntAttrib(H::SeparateOrientation, c.beforeFlags, nullptr), S_OK);
    ASSERT_EQ(access->SetListOfParmLengthAttrib(H::IndividualDistances, {}, nullptr), S_OK);
    ASSERT_EQ(access->SetListOfIntAttrib(H::IndividualOrientation, {}, nullptr), S_OK);
    // Sets without lists of their own must also answer S_OK; being ignored is not a failure.
    EXPECT_EQ(facet->SetFeatureSelectionCore(c.set, f.Objects(c.selected)), S_OK);
    EXPECT_TRUE(DistancesAre(f.Feature(), H::SeparateDistances, c.separate)) << c.set << " " << c.selected;
    EXPECT_EQ(Ints(f.Feature(), H::SeparateOrientation), c.separateFlags) << c.set << " " << c.selected;
    EXPECT_TRUE(DistancesAre(f.Feature(), H::IndividualDistances, c.individual)) << c.set;
    // For the individual flags only the number is compared, which must equal that of the
    // distances.
    EXPECT_EQ(Ints(f.Feature(), H::IndividualOrientation).size(), c.individual.size());
  }
  ASSERT_TRUE(f.session.Cancel());
}

// The distances and flags of a set must stay in step, so a read that fails must stop the change
// before either list is written.
TEST_F(HeadImpactSession, AFailedReadOfADistanceListLeavesBothListsAndReturnsItsStatus) {
  HeadImpactFacetFixture f;
  ASSERT_TRUE(f.Start());
  BLXUIFacet* facet = f.Facet(BLXFacetsAccess::Feature);
  BLXIAttributeAccess_var access = Access(f.Feature());
  ASSERT_EQ(access->SetListOfParmLengthAttrib(H::SeparateDistances, {2.0, 3.0}, nullptr), S_OK);
  ASSERT_EQ(access->SetListOfIntAttrib(H::SeparateOrientation, {1, 1}, nullptr), S_OK);
  // A stored list whose second parameter is missing cannot be read.
  DRXSpecObject* spec = BLXGetSpecObject(f.Feature());
  // The stored attribute is reached on the object itself, beneath the access interface, under the
  // component that holds the list.
  const DRXAttrValue* stored = spec->FindAttribute(IID_BLXIDiagFunction, DRXAttrType::ParmList, H::SeparateDistances);
  ASSERT_NE(stored, nullptr);
  // The stored value is const, so a copy is damaged and written back in its place.
  DRXAttrValue broken = *stored;
  broken.parms[1] = nullptr;
  spec->SetAttribute(IID_BLXIDiagFunction, DRXAttrType::ParmList, H::SeparateDistances, broken);
  BLXListOfDouble unreadable;
  // Confirms that the damage makes the list unreadable; otherwise the checks below would not
  // exercise the failure.
  ASSERT_TRUE(FAILED(access->GetListOfParmAttrib(H::SeparateDistances, unreadable, nullptr)));
  // Three objects over two distances would normally add an entry to both lists.
  const HRESULT hr = facet->SetFeatureSelectionCore(1, f.Objects(3));
  EXPECT_TRUE(FAILED(hr));
  EXPECT_EQ(Ints(f.Feature(), H::SeparateOrientation), (std::vector<int>{1, 1}));
  const DRXAttrValue* after = spec->FindAttribute(IID_BLXIDiagFunction, DRXAttrType::ParmList, H::SeparateDistances);
  ASSERT_NE(after, nullptr);
  // The size is asserted first because the next lines index both entries. The gap in the second
  // must still be there: the list was neither repaired nor cut.
  ASSERT_EQ(after->parms.size(), 2u);
  EXPECT_NEAR(after->parms[0]->GetLengthValue(), 2.0, 1e-9);
  EXPECT_EQ(after->parms[1], nullptr);
  ASSERT_TRUE(f.session.Cancel());
}

// Follows the panel facet from a change in a widget to the function's properties and lists, to
// other widgets and to the prepare-surface sub-command.
TEST_F(HeadImpactSession, WidgetCallbacksDependentWidgetsAndSettings) {
  HeadImpactFacetFixture f;
  ASSERT_TRUE(f.Start());
  BLXCLADiagHeadImpactPanel* panel = f.Panel();
  BLXIPropertyAccess_var properties(f.Feature());
  BLXIAttributeAccess_var access = Access(f.Feature());
  // Show normals checked by the settings facet.
  EXPECT_TRUE(panel->GetCheckButtonChecked(7));
  // The value starts at 9, which is neither 0 nor 1, so a call that writes nothing cannot pass for
  // an answer.
  auto property = [&](int i) {
    unsigned char v = 9;
    EXPECT_EQ(properties->GetBoolProperty(i, v), S_OK);
    return static_cast<int>(v);
  };
  // Edge on turns sharp bend on; sharp bend off turns edge off.
  ASSERT_TRUE(f.session.SetWidget("CheckButton_Edge", "1"));
  EXPECT_TRUE(panel->GetCheckButtonChecked(3));
  EXPECT_EQ(property(0), 1);
  EXPECT_EQ(property(1), 1);
  // At this point both buttons are checked, so switching one off shows whether the other follows.
  ASSERT_TRUE(f.session.SetWidget("CheckButton_SharpBend", "0"));
  EXPECT_FALSE(panel->GetCheckButtonChecked(4));
  EXPECT_EQ(property(0), 0);
  EXPECT_EQ(property(1), 0);
  BLXUIFacet* facet = f.Facet(BLXFacetsAccess::Panel);
  // Pairs a widget number with the answer expected from its callback. The two switches 5 and 6 and
  // their distances 35 and 36 answer 1. Number 29 is the parameter shown by widget 35, not a
  // widget, and answers 0 like the unknown -1 and 99.
  const struct {
    int widget, expected;
  } modes[] = {{3, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {29, 0}, {35, 1}, {36, 1}, {37, 0}, {2, 0}, {-1, 0}, {99, 0}};
  for (const auto& m : modes) EXPECT_EQ(facet->PanelCBCore(m.widget), m.expected) << m.widget;
  // Separate and individual write their Booleans at once.
  panel->SetCheckButtonChecked(6, true);
  // The button was set from code, so its callback is run by hand to carry the state to the
  // function.
  facet->PanelCBCore(6);
  // Starts at 0, so a read that left it alone would fail the check for 1.
  unsigned char individual = 0;
  EXPECT_EQ(access->GetBoolAttrib(H::IndividualEnabled, individual, nullptr), S_OK);
  EXPECT_EQ(individual, 1);
  // Show normals switches the prepare-surface sub-command's arrows.
  auto* surface = dynamic_cast<BLXPrepareSurfaceSubCmd*>(f.command->GetSubCommandHandler()->GetSubCommandByID(1));
  // The button is already checked from the start, so it is switched off first to obtain a change
  // in each direction.
  ASSERT_TRUE(f.session.SetWidget("CheckButton_ShowNormals", "0"));
  EXPECT_FALSE(surface->ShowsManipulators());
  ASSERT_TRUE(f.session.SetWidget("CheckButton_ShowNormals", "1"));
  EXPECT_TRUE(surface->ShowsManipulators());
  // Reset empties integer list 1 only.
  ASSERT_EQ(access->SetListOfIntAttrib(H::InvertShellFlags, {-1, 1}, nullptr), S_OK);
  // This list is filled as well, so the check after the reset can show that it was spared.
  ASSERT_EQ(access->SetListOfIntAttrib(H::SeparateOrientation, {1}, nullptr), S_OK);
  ASSERT_TRUE(f.session.SetWidget("PushButton_Reset", ""));
  EXPECT_TRUE(Ints(f.Feature(), H::InvertShellFlags).empty());
  EXPECT_EQ(Ints(f.Feature(), H::SeparateOrientation), (std::vector<int>{1}));
  // "Parm_Separate" is enabled exactly while "CheckButton_Separate" is checked.
  for (bool on : {true, false}) {
    // The two buttons get opposite states, so a distance field tied to the wrong button would be
    // noticed. Both are set before the facet is asked to bring the fields into line.
    panel->SetCheckButtonChecked(5, on);
    panel->SetCheckButtonChecked(6, !on);
    facet->SetDependentWidgetsCore();
    EXPECT_EQ(panel->IsEnabled(35), on);
    EXPECT_EQ(panel->IsEnabled(36), !on);
  }
  ASSERT_TRUE(f.session.Cancel());
}

// Three applies in a row: with a count of 0 there is no warning, with 5 there is one, and the
// third finds the count reset and adds none.
TEST_F(HeadImpactSession, IgnoredFacesWarnOnceAndTheCountIsResetAfterwards) {
  HeadImpactFacetFixture f;
  ASSERT_TRUE(f.Start());
  BLXIPropertyAccess_var properties(f.Feature());
  BLXUIFacet* facet = f.Facet(BLXFacetsAccess::Feature);
  EXPECT_TRUE(facet->ApplyActionCore(false));
  EXPECT_TRUE(BLXWarningDialog::GetShown().empty());
  // Writes the count straight to the function, so the warning is tested without a diagnosis that
  // ignores faces.
  ASSERT_EQ(properties->SetDRXLONG32Property(H::IgnoredFaces, 5), S_OK);
  EXPECT_TRUE(facet->ApplyActionCore(false));
  ASSERT_EQ(BLXWarningDialog::GetShown().size(), 1u);
  EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x100000);
  EXPECT_EQ(BLXWarningDialog::GetShown()[0].title, "Head Impact");
  EXPECT_NE(BLXWarningDialog::GetShown()[0].message.find("ignored"), std::string::npos);
  int count = -1;
  EXPECT_EQ(properties->GetDRXLONG32Property(H::IgnoredFaces, count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(facet->ApplyActionCore(false));
  // The total is still 1, so the third apply stayed silent.
  EXPECT_EQ(BLXWarningDialog::GetShown().size(), 1u);
  ASSERT_TRUE(f.session.Cancel());
}

// Compares the fixed tables of the command with the numbers of its panel; a widget or parameter
// renumbered in one place alone fails here.
TEST_F(HeadImpactSession, StatesParameterDescriptorsDashboardAndResources) {
  HeadImpactFacetFixture f;
  ASSERT_TRUE(f.Start());
  BLXCLADiagHeadImpactCmd* command = f.command;
  const auto& states = command->GetSelectionStateHandler().GetSelectionStates();
  ASSERT_EQ(states.size(), 3u);
  const char* const names[] = {"ObjectSelSet", "SeparateObjectsSelSet", "IndividualObjectsSelSet"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(states[static_cast<std::size_t>(i)]->GetName(), names[i]);
    EXPECT_EQ(states[static_cast<std::size_t>(i)]->GetSelectionSet(), i);
    // Widgets 38, 39 and 40 are the three selectors of the panel, in the order of the selection
    // sets.
    EXPECT_EQ(states[static_cast<std::size_t>(i)]->GetWidgetId(), 38 + i);
  }
  // The first state names the component of its attribute, while the second gives none.
  EXPECT_EQ(*states[0]->GetComponent(), IID_BLXIDiagHeadImpact);
  EXPECT_EQ(states[1]->GetComponent(), nullptr);

  // The overload that fills a descriptor is declared on the concrete facet, hence the cast from
  // the base type.
  auto* parm = dynamic_cast<BLXCLADiagHeadImpactParmFacet*>(f.Facet(BLXFacetsAccess::Parm));
  ASSERT_NE(parm, nullptr);
  EXPECT_EQ(parm->NParmsToBeHandled(), 4);
  for (int i = 0; i < 4; ++i) {
    BLXHeadImpactParmDescriptor d;
    ASSERT_EQ(parm->GetParmDescription(i, d), S_OK);
    EXPECT_EQ(d.attribute, i);
    EXPECT_EQ(*d.component, IID_BLXIDiagHeadImpact);
    // Widget and parameter numbers rise together: i = 2 gives widget 33 and parameter 27, which
    // the panel creates as "Parm_Radius".
    EXPECT_EQ(d.widget, 31 + i);
    EXPECT_EQ(d.parmId, 25 + i);
    // A new descriptor holds true and -1 in these two fields, so false and 0 show that the facet
    // filled them.
    EXPECT_FALSE(d.flag);
    EXPECT_EQ(d.value, 0);
    EXPECT_TRUE(parm->IsParmHandled(i));
  }
  BLXHeadImpactParmDescriptor untouched;
  // A mark that no valid index produces; it must survive both refused calls.
  untouched.attribute = 77;
  EXPECT_EQ(parm->GetParmDescription(4, untouched), E_FAIL);
  EXPECT_EQ(parm->GetParmDescription(-1, untouched), E_FAIL);
  EXPECT_EQ(untouched.attribute, 77);
  // Converted to unsigned, -1 becomes a very large number, so the single comparison with 4 turns
  // away negative indexes too.
  EXPECT_FALSE(parm->IsParmHandled(-1));
  EXPECT_FALSE(parm->IsParmHandled(4));
  // The parameter widgets show the function's parameters; a typed value changes them.
  EXPECT_NEAR(f.Panel()->GetParmValueDouble(27), 80.0, 1e-9);
  // The text carries its unit here. The value is then read back from the function, not from the
  // panel, which shows that the widget drives the function's own parameter.
  ASSERT_TRUE(f.session.SetWidget("Parm_Radius", "60mm"));
  double radius = 0.0;
  EXPECT_EQ(Access(f.Feature())->GetParmAttrib(H::Radius, radius, &IID_BLXIDiagHeadImpact), S_OK);
  EXPECT_NEAR(radius, 60.0, 1e-9);

  std::vector<int> items;
  f.Facet(BLXFacetsAccess::Dashboard)->GetDashboardItemsCore(items);
  // The comparison covers the order of the items as well as their values.
  EXPECT_EQ(items, (std::vector<int>{9, 10, 11, 20, 21, 22}));
  EXPECT_EQ(f.Facet(BLXFacetsAccess::Display), nullptr);
  EXPECT_EQ(f.Facet(BLXFacetsAccess::Selection), nullptr);
  EXPECT_EQ(command->GetResourceFilename(0), DRXString("BLXCLADiagHeadImpactCmd"));
  EXPECT_EQ(command->GetResourceClass(-1), DRXString("BLXCLADiagHeadImpactCmd"));
  // Index 0 belongs to the command and the rest move down by one, so 1 must equal the base class's
  // 0. The qualified call bypasses the override.
  EXPECT_EQ(command->GetResourceFilename(1), command->BLXCommandBase::GetResourceFilename(0));
  EXPECT_EQ(command->IsOtherResourceFile(0), 0);
  EXPECT_EQ(command->IsOtherResourceFile(2), command->BLXCommandBase::IsOtherResourceFile(1));

  // Without a current editor there is no feature container: no function, the hook at 200.
  DRXFrmEditor* editor = DRXFrmEditor::GetCurrentEditor();
  // The current editor is global state. It is put back straight after the one call that has to run
  // without it.
  DRXFrmEditor::SetCurrentEditor(nullptr);
  // Created before CreateFeature is called, so that it is there to record the hook.
  BLXAssertionRecorder hooks;
  // Starts out holding the existing function, so a null afterwards shows that CreateFeature
  // cleared it and did not merely leave it alone.
  DRXBaseUnknown_var none(f.Feature());
  command->CreateFeature(none);
  DRXFrmEditor::SetCurrentEditor(editor);
  EXPECT_FALSE(none);
  EXPECT_TRUE(hooks.Contains("BLXCLADiagHeadImpactCmd", 200));
  ASSERT_TRUE(f.session.Cancel());
}

// Reaches the ignored-face warning through a real diagnosis, where the test above sets the count
// by hand.
TEST_F(HeadImpactSession, ABodyWithAnUntessellatableFaceWarnsOnceAndTheCountIsZeroAfterwards) {
  // The destructor also runs when an ASSERT leaves the test early, so the forced failure cannot
  // carry over into later tests.
  struct RestoreTessellation {
    ~RestoreTessellation() { ScTesselationFactory::fail_next(0); }
  } restore;
  Part part;
  DRXSpecObject* cube = part.Datum(KorBrTest_make_unit_cube());
  Layout layout(true);
  DRXDesignerSession session(part.Document());
  BLXCLADiagHeadImpactCmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(PickIn(session, command, "ObjectSelSet", cube));
  // The first of the cube's six faces cannot be tessellated.
  ScTesselationFactory::fail_next(1);
  // The failure is armed after the pick and just before this apply. The apply still succeeds: an
  // ignored face leads to a warning, not to an error.
  ASSERT_TRUE(session.Apply());
  ASSERT_EQ(BLXWarningDialog::GetShown().size(), 1u);
  EXPECT_EQ(BLXWarningDialog::GetShown()[0].title, "Head Impact");
  BLXIPropertyAccess_var properties(command->GiveMyFeature().get());
  // Starts at -1, so the 0 checked below must come from the function.
  int count = -1;
  ASSERT_EQ(properties->GetDRXLONG32Property(H::IgnoredFaces, count), S_OK);
  EXPECT_EQ(count, 0);
  BLXListOfInt meshes;
  ASSERT_EQ(Access(command->GiveMyFeature().get())->GetListOfIntAttrib(H::MeshVertexCounts, meshes, nullptr), S_OK);
  // Six faces less the one that failed leave five meshes, so the remaining faces were still
  // diagnosed.
  EXPECT_EQ(meshes.size(), 5u);
  ASSERT_TRUE(session.Ok());
  // Closing with OK must not repeat the warning, as the count is already 0.
  EXPECT_EQ(BLXWarningDialog::GetShown().size(), 1u);
}

// Follows one flag all the way: the click stores it, the arrow turns, the diagnosis changes sign,
// and the reset button takes it back.
TEST_F(HeadImpactSession, AShellArrowClickedAnalysesTheSphereFromInside) {
  HeadImpactRun run;
  ASSERT_TRUE(run.StartOnTheSphere());
  // A ball of radius 5 fits inside the sphere.
  ASSERT_TRUE(run.session.SetWidget("Parm_Radius", "5"));
  // Switching the button off and on again makes sure that the arrows are made before they are
  // counted.
  ASSERT_TRUE(run.session.SetWidget("CheckButton_ShowNormals", "0"));
  ASSERT_TRUE(run.session.SetWidget("CheckButton_ShowNormals", "1"));
  BLXManipulatorHandler* handler = run.command->GetManips();
  // One analysed object gives one arrow of this kind.
  ASSERT_EQ(handler->GetNumManipulators(BLXPrepareSurfaceSubCmd::kArrowKind), 1);
  BLXManipulator* arrow = handler->GetManipulator(BLXPrepareSurfaceSubCmd::kArrowKind, 0);
  // The foot point lies on the sphere (radius 10 about (0, 0, 20)), the arrow along its outward normal.
  const DRXMathVector radial(arrow->GetOrigin().GetX(), arrow->GetOrigin().GetY(), arrow->GetOrigin().GetZ() - 20.0);
  EXPECT_NEAR(radial.Norm(), 10.0, 1e-6);
  // The radial vector has length 10, so an arrow of length 1 gives a product of 10 only when it
  // points straight outwards.
  EXPECT_NEAR(arrow->GetDirection().Dot(radial), 10.0, 1e-6);
  // Click takes the position among the manipulators of all kinds, which can differ from the index
  // within the kind, so the arrow is looked up by its pointer.
  int index = -1;
  for (int i = 0; i < static_cast<int>(handler->GetManipulators().size()); ++i)
    if (handler->Get(i) == arrow) index = i;
  ASSERT_TRUE(run.session.Click(index));
  // The flag list was empty: it grows to {1} for arrow 0 and is then flipped to {-1}.
  EXPECT_EQ(Ints(run.Feature(), H::InvertShellFlags), (std::vector<int>{-1}));
  // The preview made the arrows anew: the arrow now points inwards.
  arrow = handler->GetManipulator(BLXPrepareSurfaceSubCmd::kArrowKind, 0);
  ASSERT_NE(arrow, nullptr);
  // The same product as before with the opposite sign: the arrow has turned about its foot point,
  // which lies where it was.
  EXPECT_NEAR(arrow->GetDirection().Dot(radial), -10.0, 1e-6);
  ASSERT_TRUE(run.session.Apply());
  BLXListOfDouble values;
  ASSERT_EQ(Access(run.Feature())->GetListOfDoubleAttrib(H::VertexValues, values, nullptr), S_OK);
  // Guards the loop below, which would accept an empty list.
  ASSERT_GT(values.size(), 10u);
  // Seen from inside, the sphere curves away: -1/10 at every vertex.
  for (double v : values) EXPECT_NEAR(v, -0.1, 1e-9);
  // The reset button empties the flags: seen from outside again.
  ASSERT_TRUE(run.session.SetWidget("PushButton_Reset", ""));
  // The reset empties the flag list; the values are read after another apply has run the diagnosis
  // with it.
  ASSERT_TRUE(run.session.Apply());
  ASSERT_EQ(Access(run.Feature())->GetListOfDoubleAttrib(H::VertexValues, values, nullptr), S_OK);
  for (double v : values) EXPECT_NEAR(v, 0.1, 1e-9);
  ASSERT_TRUE(run.session.Ok());
}
