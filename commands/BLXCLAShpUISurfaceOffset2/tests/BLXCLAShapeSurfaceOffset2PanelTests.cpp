// The surface-offset panel and its facets in sessions: dependent widgets and
// OK sensitivity, an unknown offset type and bad combo indices, the scale of
// the arrows, the selection filter (edges, wires, points and a face twice
// refused), constant arrows added and trimmed, variable arrows kept and
// rebuilt, context items past the (shrunk) lists, the edition check's warning,
// and the four cases of the edit extension.
#include <cmath>
#include <functional>
#include <memory>

#include "BLXApproximationAttributeDefinition.h"
#include "BLXCLAShpUISurfaceOffset2TestSupport.h"
#include "BLXFeaturePropertyBase.h"
#include "DRXDictionary.h"
#include "KorBrWire.h"
#include "KorDecimalCommaLocale.h"

namespace BLXSurfaceOffset2CmdTest {
namespace {

namespace A = BLXSurfaceOffset2Attributes;

// Drives the surface-offset command through a designer session and compares what the panel, the
// arrows and the feature hold after each step. Widget values and picks go in through session_;
// results come back from the dialog objects, the command's manipulators and the attributes of the
// feature's spec object. Where the session has no gesture for a case, a test calls a facet
// directly or writes an attribute behind the command's back. Widget, Arrow and Facet return null
// without a running command, so a test has to start the command before it reads through them.
int Type(DRXBaseUnknown* feature) {
  int type = 0;
  Access(BLXGetSpecObject(feature))->GetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared);
  return type;
}

// Gives these tests their own suite name; SetUp of the fixture builds a fresh part and session for
// each of them.
class SurfaceOffset2Panel : public SessionFixture {};

// Checks SetOKSensitivity twice over, by its return value and by the state it leaves on the panel,
// then follows the widgets through a change of type and back.
TEST_F(SurfaceOffset2Panel, DependentWidgetsAndOKFollowTheTypeTheScalingAndTheSurfaces) {
  ASSERT_TRUE(StartFromWorkbench());
  BLXCommandBase* command = Command();
  auto* main = dynamic_cast<BLXMainPanelBase*>(command->GiveMyPanel());
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(command->SetOKSensitivity());  // no surface yet
  EXPECT_EQ(main->GetOKSensitivity(), DRXDlgInsensitive);
  ASSERT_TRUE(PickDatumFace());
  EXPECT_TRUE(command->SetOKSensitivity());
  EXPECT_EQ(main->GetOKSensitivity(), DRXDlgSensitive);

  command->SetAllDependentWidgets();
  // Scaling is off and the type constant here, so the spinner is greyed and the invert button
  // usable. The two steps below change both inputs, and both widgets must swap their state.
  EXPECT_EQ(Widget("SpinnerScaling")->GetSensitivity(), DRXDlgInsensitive);
  EXPECT_EQ(Widget("PushButtonInvert")->GetSensitivity(), DRXDlgSensitive);
  ASSERT_TRUE(session_->SetWidget("CheckButtonScaling", "1"));
  ASSERT_TRUE(session_->SetWidget("ComboBoxType", "1"));
  command->SetAllDependentWidgets();
  EXPECT_EQ(Widget("SpinnerScaling")->GetSensitivity(), DRXDlgSensitive);
  EXPECT_EQ(Widget("PushButtonInvert")->GetSensitivity(), DRXDlgInsensitive);
  EXPECT_EQ(Type(command->GiveMyFeature().get()), 2);
  EXPECT_TRUE(command->SetOKSensitivity());  // the surface moved to the variable list
  // One face carries four variable arrows but a single constant one, so the count also tells which
  // type the arrows were built for.
  EXPECT_EQ(ArrowCount(), 4);
  // Back to constant: the variable arrows go before the type is written.
  ASSERT_TRUE(session_->SetWidget("ComboBoxType", "0"));
  EXPECT_EQ(Type(command->GiveMyFeature().get()), 1);
  ASSERT_EQ(ArrowCount(), 1);
  EXPECT_EQ(Arrow(0)->GetKind(), 0);
}

// A type the panel does not know must survive every failed attempt to read or write it, while the
// settings that do not depend on it still reach their widgets.
TEST_F(SurfaceOffset2Panel, AnUnknownTypeOrComboIndexChangesNothingAndFails) {
  ASSERT_TRUE(StartFromWorkbench());
  BLXCommandBase* command = Command();
  DRXBaseUnknown* feature = command->GiveMyFeature().get();
  BLXIPropertyAccess_var properties(feature);
  ASSERT_TRUE(properties);
  // These values are written to the feature before the panel reads it, so that the checked buttons
  // and the 7 in the spinner further down can be traced to this read.
  properties->SetBoolProperty(1, 1);
  properties->SetBoolProperty(2, 1);
  properties->SetDoubleProperty(0, 7.0);
  // The combo lines write only 1 and 2, so 3 has no line to select.
  ASSERT_EQ(Access(BLXGetSpecObject(feature))->SetIntAttrib(A::OffsetTypeValue, 3, &IID_BLXISurfaceOffset2Shared),
            S_OK);
  auto* combo = dynamic_cast<DRXDlgCombo*>(Widget("ComboBoxType"));
  ASSERT_NE(combo, nullptr);
  // The read reports failure because of the type, yet the checks below find both check buttons and
  // the spinner filled: the failure must not cut the other values short.
  EXPECT_EQ(Facet(BLXFacetsAccess::Feature)->GetFeatureDataCore(), E_FAIL);
  EXPECT_EQ(combo->GetSelect(), 0);  // left as it was
  EXPECT_EQ(dynamic_cast<DRXDlgCheckButton*>(Widget("CheckButtonDisplayNormals"))->GetState(), DRXDlgChecked);
  EXPECT_EQ(dynamic_cast<DRXDlgCheckButton*>(Widget("CheckButtonScaling"))->GetState(), DRXDlgChecked);
  EXPECT_EQ(Text("SpinnerScaling"), "7");
  EXPECT_FALSE(Facet(BLXFacetsAccess::Panel)->SetOKSensitivityCore());

  // Combo lines that do not exist.
  for (const char* index : {"-1", "5"}) {
    EXPECT_FALSE(session_->SetWidget("ComboBoxType", index)) << index;
    EXPECT_EQ(Type(feature), 3) << index;
  }
  // The case without a selection is run only if the combo accepts -1; otherwise there is no such
  // state to test.
  if (combo->SetSelect(-1)) {  // a combo without selection
    EXPECT_EQ(Facet(BLXFacetsAccess::Feature)->SetFeatureDataCore(), E_FAIL);
    // The callback returns 1 for 17 even though no type can be written, whereas the 99 below gets
    // 0.
    EXPECT_EQ(Facet(BLXFacetsAccess::Panel)->PanelCBCore(17), 1);
    EXPECT_EQ(Type(feature), 3);
  }
  EXPECT_EQ(Facet(BLXFacetsAccess::Panel)->PanelCBCore(99), 0);
}

TEST_F(SurfaceOffset2Panel, ArrowsAreScaledOnlyWithScalingAndPointAgainstAnInvertedSide) {
  ASSERT_TRUE(StartFromWorkbench());
  ASSERT_TRUE(PickDatumFace());
  // The factor is typed while scaling is still off, so it has to wait: the arrow keeps scale 1
  // until the check button is set.
  ASSERT_TRUE(session_->SetWidget("SpinnerScaling", "5"));
  ASSERT_TRUE(session_->SetWidget("CheckButtonDisplayNormals", "1"));
  ASSERT_EQ(ArrowCount(), 1);
  EXPECT_EQ(Arrow(0)->GetScale(), 1.0);
  EXPECT_TRUE(Arrow(0)->IsShown());
  // The direction is remembered before the click, so the test need not know which way the face
  // normal points and only asks for the opposite sign.
  const double up = Arrow(0)->GetDirection().GetZ();
  ASSERT_TRUE(session_->SetWidget("CheckButtonScaling", "1"));
  EXPECT_EQ(Arrow(0)->GetScale(), 5.0);
  ASSERT_TRUE(session_->Click(0));
  EXPECT_DOUBLE_EQ(Arrow(0)->GetDirection().GetZ(), -up);
  // A drag along a scaled arrow is divided by the scale.
  ASSERT_TRUE(session_->Drag(0, 10.0, 1));
  EXPECT_EQ(Text("ParmSpinnerDistance"), "2mm");
}

// Offers one accepted face and then a row of selections that must bounce off the filter, checking
// the arrows after each and the feature's own list at the end.
TEST_F(SurfaceOffset2Panel, TheSelectorTakesFacesOnceAndRefusesEdgesWiresAndPoints) {
  AddFaces();
  DRXBody* wireBody = part_->Document()->AddBody("Wire");
  wireBody->AddMember(KorBrTest_make_isoparametric_wire(FirstSurface(part_->Datum()->GetGeometry()), 0, 0.5, false));
  DRXSpecObject* wire = part_->Model()->CreateDatum(wireBody);
  ASSERT_TRUE(StartFromWorkbench());
  ASSERT_TRUE(PickDatumFace());
  EXPECT_EQ(ArrowCount(), 1);
  // offer returns whether the session took the selection. The lambdas capture by reference, so
  // wire and the fixture must still exist when the loop calls them.
  struct Row {
    const char* name;
    std::function<bool()> offer;
  };
  const Row refused[] = {
      {"the same face again", [&] { return PickDatumFace(); }},
      {"the same face as a cell", [&] { return session_->SelectCell(part_->Datum(), 0, 0); }},
      {"an edge", [&] { return session_->SelectCell(part_->Datum(), 1, 0); }},
      {"a point", [&] { return session_->SelectCell(part_->Datum(), 2, 0); }},
      {"a wire", [&] { return session_->Select(wire); }},
  };
  for (const Row& row : refused) {
    EXPECT_FALSE(row.offer()) << row.name;
    // Counting inside the loop pins a wrongly accepted selection to its own row instead of to the
    // end of the test.
    EXPECT_EQ(ArrowCount(), 1) << row.name;
  }
  BLXListOfSpecObj surfaces;
  // The last argument picks what the list returns: 0 the input surfaces, as here, 1 the elements
  // made for them.
  Access(BLXGetSpecObject(Command()->GiveMyFeature().get()))
      ->GetListOfSpecObjAttrib(A::Surfaces, surfaces, &IID_BLXISurfaceOffset2Main, 0);
  EXPECT_EQ(surfaces.size(), 1u);
  // Another face adds an arrow; undoing the selection trims it again.
  ASSERT_TRUE(session_->Select(datums_[0]));
  ASSERT_EQ(ArrowCount(), 2);
  // The added face starts at x = 50 and is 40 wide, so an arrow near its centre sits at about 50 +
  // 20 = 70.
  EXPECT_NEAR(Arrow(1)->GetOrigin().GetX(), 70.0, 2.0);
  ASSERT_TRUE(session_->Undo());
  EXPECT_EQ(ArrowCount(), 1);
}

// Arrow identity is compared by pointer: the same pointer means the arrow was kept, another one
// that it was built anew.
TEST_F(SurfaceOffset2Panel, VariableArrowsStayForTheSameSurfacesAndAreRebuiltForANewOrder) {
  AddFaces();
  ASSERT_TRUE(StartFromWorkbench());
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->Select(datums_[0]));
  ASSERT_TRUE(session_->SetWidget("ComboBoxType", "1"));
  // Two faces with four arrows each give 8, the first face holding arrows 0 to 3 and the second 4
  // to 7.
  ASSERT_EQ(ArrowCount(), 8);
  const BLXManipulator* first = Arrow(0);
  ASSERT_TRUE(session_->SetWidget("CheckButtonDisplayNormals", "1"));  // a preview
  ASSERT_EQ(ArrowCount(), 8);
  EXPECT_EQ(Arrow(0), first);
  // The same surfaces in another order: every arrow is built anew.
  BLXIAttributeAccess_var access = Access(BLXGetSpecObject(Command()->GiveMyFeature().get()));
  BLXListOfSpecObj surfaces;
  ASSERT_EQ(access->GetListOfSpecObjAttrib(A::SurfacesVariable, surfaces, &IID_BLXISurfaceOffset2Main, 0), S_OK);
  ASSERT_EQ(surfaces.size(), 2u);
  // The new order is written straight to the feature, so the command learns of it only at the next
  // widget change below.
  std::swap(surfaces[0], surfaces[1]);
  ASSERT_EQ(access->SetListOfSpecObjAttrib(A::SurfacesVariable, surfaces, &IID_BLXISurfaceOffset2Main), S_OK);
  ASSERT_TRUE(session_->SetWidget("CheckButtonDisplayNormals", "0"));
  ASSERT_EQ(ArrowCount(), 8);
  // After the swap arrow 0 belongs to the face 50 further along x, so the difference should be
  // about 50, and anything from 5 to 95 passes. In the old order it would be about -50 and fail.
  EXPECT_NEAR(Arrow(0)->GetOrigin().GetX(), Arrow(4)->GetOrigin().GetX() + 50.0, 45.0);
  EXPECT_NE(Arrow(0), first);
}

// Makes the arrows outnumber the feature's surfaces, then uses an arrow whose index lies past the
// end of the list.
TEST_F(SurfaceOffset2Panel, ContextItemsPastTheListsChangeNothing) {
  AddFaces();
  ASSERT_TRUE(StartFromWorkbench());
  ASSERT_TRUE(PickDatumFace());
  ASSERT_TRUE(session_->Select(datums_[0]));
  ASSERT_EQ(ArrowCount(), 2);
  DRXSpecObject* main = BLXGetSpecObject(Command()->GiveMyFeature().get());
  BLXListOfSpecObj elements;
  Access(main)->GetListOfSpecObjAttrib(A::Surfaces, elements, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(elements.size(), 2u);
  ASSERT_TRUE(session_->Click(0));  // the first side inverted
  // The list shrinks under the arrows: "align all to this" on the second arrow reads no flag and writes none.
  BLXListOfSpecObj surfaces;
  Access(main)->GetListOfSpecObjAttrib(A::Surfaces, surfaces, &IID_BLXISurfaceOffset2Main, 0);
  // Dropping the last surface leaves one element but still two arrows, as the command has not
  // refreshed them; arrow 1 now has no element behind it.
  surfaces.pop_back();
  ASSERT_EQ(Access(main)->SetListOfSpecObjAttrib(A::Surfaces, surfaces, &IID_BLXISurfaceOffset2Main), S_OK);
  Access(main)->GetListOfSpecObjAttrib(A::Surfaces, elements, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(elements.size(), 1u);
  ASSERT_EQ(ArrowCount(), 2);
  EXPECT_EQ(Facet(BLXFacetsAccess::Manipulator)->ManipContextCBCore(Arrow(1), 3), 1);
  unsigned char flag = 0;
  Access(BLXGetSpecObject(elements[0]))->GetBoolAttrib(A::OffsetInvertFlagConstant, flag, &IID_BLXISurfaceOffset2);
  // The click set this flag to 1. Had the item copied a default 0 from the element that is gone,
  // the flag would read 0 here.
  EXPECT_EQ(flag, 1);
  // Items the arrows do not offer, and arrows that do not exist.
  EXPECT_FALSE(session_->Menu(0, 9));
  EXPECT_FALSE(session_->Menu(0, 1));  // no spread on a constant arrow
  // Two arrows have the indices 0 and 1, so 2 is the first past the end; the drag below tries -1
  // for the other side.
  EXPECT_FALSE(session_->Menu(2, 0));
  EXPECT_FALSE(session_->Click(2));
  EXPECT_FALSE(session_->Drag(-1, 1.0, 1));
  // Each of the five refused actions above logs one error, and the context callback called on the
  // facet before them logs none.
  EXPECT_EQ(session_->GetErrors().size(), 5u);
}

// Follows the values from the sub-panels into the feature on Apply, then through OK and a second
// edit back into the widgets.
TEST_F(SurfaceOffset2Panel, SubCommandsWriteTheApproximationAndOutputAndShowTheResult) {
  ASSERT_TRUE(StartFromWorkbench());
  DRXSpecObject* main = BLXGetSpecObject(Command()->GiveMyFeature().get());
  ASSERT_TRUE(PickDatumFace());
  EXPECT_EQ(Text("DeviationValue"), "");  // nothing built yet
  ASSERT_TRUE(session_->SetWidget("EditorApproximationTolerance", "0.002"));
  ASSERT_TRUE(session_->SetWidget("CheckButtonOneOutputPerInput", "0"));
  ASSERT_TRUE(session_->Apply());
  double tolerance = 0.0;
  ASSERT_EQ(Access(main)->GetDoubleAttrib(BLXApproximationAttributes::Tolerance, tolerance, &IID_BLXIApproximation),
            S_OK);
  EXPECT_DOUBLE_EQ(tolerance, 0.002);
  // Starts at 1, so a read that fails and leaves the variable alone cannot pass for the expected
  // 0.
  unsigned char one = 1;
  Access(main)->GetBoolAttrib(A::CreateOneOutputPerInputElement, one, &IID_BLXISurfaceOffset2Shared);
  EXPECT_EQ(one, 0);
  EXPECT_NE(Text("DeviationValue"), "");
  EXPECT_NE(Text("DeviationPosition"), "");
  // A tolerance that is no positive length fails the apply; the feature keeps its values.
  for (const char* bad : {"abc", "nan", "-1", "0", "1e400"}) {
    // The editor itself takes any of these texts; the refusal comes only from Apply.
    ASSERT_TRUE(session_->SetWidget("EditorApproximationTolerance", bad));
    EXPECT_FALSE(session_->Apply()) << bad;
    Access(main)->GetDoubleAttrib(BLXApproximationAttributes::Tolerance, tolerance, &IID_BLXIApproximation);
    EXPECT_DOUBLE_EQ(tolerance, 0.002) << bad;
  }
  // The editor still holds the 1e400 that Apply has just refused, so a valid text goes back in
  // before OK.
  ASSERT_TRUE(session_->SetWidget("EditorApproximationTolerance", "0.002"));
  ASSERT_TRUE(session_->Ok());
  // Reopened, the sub-panels show what the feature holds.
  ASSERT_TRUE(session_->Edit(main));
  EXPECT_EQ(Text("EditorApproximationTolerance"), "0.002");
  EXPECT_EQ(dynamic_cast<DRXDlgCheckButton*>(Widget("CheckButtonOneOutputPerInput"))->GetState(), DRXDlgUnchecked);
  ASSERT_TRUE(session_->Cancel());
}

// The tolerance typed into the approximation sub-panel is read in the "C"
// syntax whatever the process locale.
TEST_F(SurfaceOffset2Panel, ReadsTheToleranceWithADecimalPointUnderADecimalCommaLocale) {
  KorDecimalCommaLocale comma;
  // Without the locale the test would pass and prove nothing, so it is skipped with the reason.
  if (!comma.active()) GTEST_SKIP() << comma.why();
  ASSERT_TRUE(StartFromWorkbench());
  DRXSpecObject* main = BLXGetSpecObject(Command()->GiveMyFeature().get());
  ASSERT_TRUE(PickDatumFace());
  // Read with a decimal comma, this text would end at the point and give 0, which is no valid
  // tolerance.
  ASSERT_TRUE(session_->SetWidget("EditorApproximationTolerance", "0.0025"));
  ASSERT_TRUE(session_->Apply());
  double tolerance = 0.0;
  ASSERT_EQ(Access(main)->GetDoubleAttrib(BLXApproximationAttributes::Tolerance, tolerance, &IID_BLXIApproximation),
            S_OK);
  EXPECT_DOUBLE_EQ(tolerance, 0.0025);
  // The reverse case: under the comma locale this would be 0.5, but in the C syntax the number
  // stops at the comma, so the text must be refused.
  ASSERT_TRUE(session_->SetWidget("EditorApproximationTolerance", "0,5"));
  EXPECT_FALSE(session_->Apply());
  Access(main)->GetDoubleAttrib(BLXApproximationAttributes::Tolerance, tolerance, &IID_BLXIApproximation);
  EXPECT_DOUBLE_EQ(tolerance, 0.0025);
  ASSERT_TRUE(session_->Cancel());
}

// The flag is cleared for both types, but only a variable offset, type 2, is worth a warning; the
// constant type 1 loses it silently.
TEST_F(SurfaceOffset2Panel, EditingClearsTheBasicSurfaceFlagWithOneWarningForAVariableOffset) {
  struct Row {
    int type;
    std::size_t warnings;
  };
  for (const Row row : {Row{2, 1u}, Row{1, 0u}}) {
    // The dialog's record of shown warnings is shared between the rows, so it is emptied to count
    // only this row's.
    BLXWarningDialog::ClearShown();
    DRXSpecObject* main = part_->NewFeature(IID_BLXISurfaceOffset2Main);
    BLXIAttributeAccess_var access = Access(main);
    ASSERT_EQ(access->SetIntAttrib(A::OffsetTypeValue, row.type, &IID_BLXISurfaceOffset2Shared), S_OK);
    ASSERT_EQ(access->SetBoolAttrib(A::UseBasicSurfaceForVariableOffset, 1, &IID_BLXISurfaceOffset2Shared), S_OK);
    ASSERT_TRUE(session_->Edit(main)) << session_->GetLog().back();
    ASSERT_EQ(BLXWarningDialog::GetShown().size(), row.warnings) << row.type;
    if (row.warnings) {
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].title, "Warning");
      // rfind with position 0 can match only at the very start, so this tests a prefix and leaves
      // the rest of the message open.
      EXPECT_EQ(
          BLXWarningDialog::GetShown()[0].message.rfind("The variable offset no longer uses the basic surface", 0), 0u);
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x8000000);
    }
    unsigned char basic = 1;
    access->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic, &IID_BLXISurfaceOffset2Shared);
    EXPECT_EQ(basic, 0) << row.type;
    // Cancel rolls the edit back, the flag with it.
    ASSERT_TRUE(session_->Cancel());
    // basic still holds the 0 read during the edit, so a 1 here must have come from the feature
    // after the rollback.
    access->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic, &IID_BLXISurfaceOffset2Shared);
    EXPECT_EQ(basic, 1) << row.type;
  }
}

// Runs Activate on four kinds of object; each must either start the command without a warning or
// return null with exactly one.
TEST_F(SurfaceOffset2Panel, TheEditExtensionStartsTheCommandForOffsetsAndTheirPartsOnly) {
  // A main feature with one element.
  DRXSpecObject* main = part_->NewFeature(IID_BLXISurfaceOffset2Main);
  Access(main)->SetListOfSpecObjAttrib(A::Surfaces, {DRXBaseUnknown_var(part_->Datum())}, &IID_BLXISurfaceOffset2Main);
  BLXListOfSpecObj elements;
  Access(main)->GetListOfSpecObjAttrib(A::Surfaces, elements, &IID_BLXISurfaceOffset2Main, 1);
  ASSERT_EQ(elements.size(), 1u);
  // Objects under the main feature and at the top of the part, given the extension directly.
  DRXBody* under = part_->Document()->AddBody("Under");
  under->AddMember(KorBrTest_make_shell(DoublyCurvedFace()));
  // The second argument places the datum under the main feature, which is what separates this row
  // from the last one.
  DRXSpecObject* child = part_->Model()->CreateDatum(under, main);
  // The lookup relies on SetUp having loaded the command module.
  DRXCreator creator = DRXDictionary::Lookup("BLXSurfaceOffset2LT", IID_DRXIEdit);
  ASSERT_NE(creator, nullptr);
  struct Row {
    const char* name;
    DRXBaseUnknown* object;
    bool direct;  // the extension made over the object (else asked of the object)
    bool starts;
  };
  const Row rows[] = {
      {"a main feature", main, false, true},
      {"an element (multi-selection access)", elements[0].get(), false, true},
      {"an object whose owner is a main feature", child, true, true},
      {"an object of no main feature", part_->Datum(), true, false},
  };
  for (const Row& row : rows) {
    BLXWarningDialog::ClearShown();
    DRXPathElement path;
    path.objects.emplace_back(row.object);
    DRXCommand* command = nullptr;
    if (row.direct) {
      // The extension lives only to the end of this block, while the command it returns is still
      // used below.
      std::unique_ptr<DRXBaseUnknown> edit(creator(row.object));
      ASSERT_NE(edit, nullptr);
      command = static_cast<DRXIEdit*>(edit.get())->Activate(&path);
    } else {
      DRXIEdit_var edit(row.object);
      ASSERT_TRUE(edit) << row.name;
      command = edit->Activate(&path);
    }
    EXPECT_EQ(command != nullptr, row.starts) << row.name;
    EXPECT_EQ(BLXWarningDialog::GetShown().size(), row.starts ? 0u : 1u) << row.name;
    // EXPECT does not stop the test, so the list is checked again before its first entry is read.
    if (!row.starts && !BLXWarningDialog::GetShown().empty()) {
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].title, "Edition of Surface Offset Not Allowed");
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].message.rfind("This surface offset belongs to", 0), 0u);
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x10000000);
    }
    if (command) {
      EXPECT_EQ(session_->GetRunningCommand(), command) << row.name;
      // Ends the command so that the next row starts with none running.
      EXPECT_TRUE(session_->Cancel());
    }
  }
}

}  // namespace
}  // namespace BLXSurfaceOffset2CmdTest
