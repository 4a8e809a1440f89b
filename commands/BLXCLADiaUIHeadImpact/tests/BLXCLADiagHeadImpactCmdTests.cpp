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

TEST_F(HeadImpactSession, ASphereAloneCarriesOneOverItsRadiusAtEveryVertex) {
  Part part;
  Layout layout(true);
  DRXDesignerSession session(part.Document());
  BLXCLADiagHeadImpactCmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(PickIn(session, command, "ObjectSelSet", part.Sphere()));
  ASSERT_TRUE(session.Apply());
  DRXBaseUnknown_var feature = command->GiveMyFeature();
  BLXListOfDouble values;
  ASSERT_EQ(Access(feature.get())->GetListOfDoubleAttrib(H::VertexValues, values, nullptr), S_OK);
  ASSERT_GT(values.size(), 10u);
  // Independent of the operator: every point of a sphere of radius 10 is curved by 1/10.
  for (double v : values) EXPECT_NEAR(v, 0.1, 1e-9);
  ASSERT_TRUE(session.Ok());
  EXPECT_TRUE(session.GetErrors().empty());
  EXPECT_TRUE(BLXWarningDialog::GetShown().empty());
}

TEST_F(HeadImpactSession, SeparateObjectsGetADistanceAndAnArrowEachThatEditAndReverseIt) {
  Part part;
  Layout layout(true);
  DRXDesignerSession session(part.Document());
  BLXCLADiagHeadImpactCmd* command = StartCommand(session);
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(PickIn(session, command, "ObjectSelSet", part.Sphere()));
  ASSERT_TRUE(session.SetWidget("CheckButton_Separate", "1"));
  ASSERT_TRUE(session.SetWidget("Parm_Separate", "5"));
  ASSERT_TRUE(PickIn(session, command, "SeparateObjectsSelSet", part.Small()));
  ASSERT_TRUE(PickIn(session, command, "SeparateObjectsSelSet", part.Large()));
  DRXBaseUnknown* feature = command->GiveMyFeature().get();
  EXPECT_TRUE(DistancesAre(feature, H::SeparateDistances, {5.0, 5.0}));
  EXPECT_EQ(Ints(feature, H::SeparateOrientation), (std::vector<int>{0, 0}));

  // Two arrows of kind 0, on the middle of each square along du x dv (not normalised).
  BLXManipulatorHandler* handler = command->GetManips();
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(handler->GetNumManipulators(0), 2);
  EXPECT_EQ(handler->GetNumManipulators(1), 0);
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
    EXPECT_EQ(arrow->GetColor().index, -1);
  }

  // Dragging arrow 0 to 7 mm and releasing writes its distance and applies.
  const int index = 0;
  ASSERT_EQ(handler->IndexInKind(handler->Get(index)), 0);
  ASSERT_TRUE(session.Drag(index, 7.0, 0));
  ASSERT_TRUE(session.Drag(index, 7.0, 1));
  EXPECT_TRUE(DistancesAre(feature, H::SeparateDistances, {7.0, 5.0}));
  EXPECT_NEAR(command->GetHeadImpactPanel()->GetParmValueDouble(29), 7.0, 1e-9);

  // A click reverses it; the next update draws it on the other side.
  ASSERT_TRUE(session.Click(index));
  EXPECT_EQ(Ints(feature, H::SeparateOrientation), (std::vector<int>{1, 0}));
  ASSERT_TRUE(session.Apply());
  EXPECT_NEAR(command->GetManips()->GetManipulator(0, 0)->GetDirection().GetZ(), -16.0, 1e-6);

  // The diagnosis is the operator's on the same inputs.
  const std::vector<double> direct = DirectVertexValues(part, {7.0, 5.0}, {1, 0});
  ASSERT_FALSE(direct.empty());
  BLXListOfDouble values;
  ASSERT_EQ(Access(feature)->GetListOfDoubleAttrib(H::VertexValues, values, nullptr), S_OK);
  ASSERT_EQ(values.size(), direct.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_NEAR(values[i], direct[i], 1e-12) << i;

  // Taking one object out of the selection truncates the lists and the arrows.
  ASSERT_TRUE(PickIn(session, command, "SeparateObjectsSelSet", part.Large()));
  EXPECT_TRUE(DistancesAre(feature, H::SeparateDistances, {7.0}));
  EXPECT_EQ(Ints(feature, H::SeparateOrientation), (std::vector<int>{1}));
  EXPECT_EQ(command->GetManips()->GetNumManipulators(0), 1);
  ASSERT_TRUE(session.Ok());
  EXPECT_TRUE(session.GetErrors().empty()) << session.GetErrors().front();
}

TEST_F(HeadImpactSession, TheNoTextureWarningShowsOnceWithoutTexturesAndNeverWithThem) {
  Part part;
  for (bool textures : {false, true}) {
    BLXWarningDialog::ClearShown();
    Layout layout(textures);
    DRXDesignerSession session(part.Document());
    ASSERT_NE(StartCommand(session), nullptr);
    ASSERT_TRUE(session.Cancel());
    if (textures) {
      EXPECT_TRUE(BLXWarningDialog::GetShown().empty());
    } else {
      ASSERT_EQ(BLXWarningDialog::GetShown().size(), 1u);
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].title, "Warning");
      EXPECT_NE(BLXWarningDialog::GetShown()[0].message.find("textures"), std::string::npos);
      EXPECT_EQ(BLXWarningDialog::GetShown()[0].style, 0x8000000);
    }
  }
  // Without a layout nothing is shown.
  BLXWarningDialog::ClearShown();
  DRXDesignerSession session(part.Document());
  ASSERT_NE(StartCommand(session), nullptr);
  EXPECT_TRUE(BLXWarningDialog::GetShown().empty());
}
