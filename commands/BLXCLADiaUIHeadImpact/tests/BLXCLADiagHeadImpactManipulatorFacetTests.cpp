// The head-impact manipulator facet: the event table (kinds, event kinds,
// detail codes, indices at and past the lists), the individual kind's colour,
// and creation refused for lists of different sizes.
#include "BLXHeadImpactCommandTestSupport.h"

using namespace BLXHeadImpactTest;

namespace {

// A command with the sphere as object and one separate and one individual
// object, their distances 5 and 6 mm.
struct HeadImpactEventFixture : HeadImpactRun {
  BLXCLADiagHeadImpactManipulatorFacet* facet = nullptr;

  bool Prepare() {
    if (!StartOnTheSphere()) return false;
    facet = dynamic_cast<BLXCLADiagHeadImpactManipulatorFacet*>(Facet(BLXFacetsAccess::Manipulator));
    return facet && session.SetWidget("CheckButton_Separate", "1") &&
           session.SetWidget("CheckButton_Individual", "1") && session.SetWidget("Parm_Separate", "5") &&
           session.SetWidget("Parm_Individual", "6") &&
           PickIn(session, command, "SeparateObjectsSelSet", part.Small()) &&
           PickIn(session, command, "IndividualObjectsSelSet", part.Large());
  }
};

}  // namespace

TEST_F(HeadImpactSession, ManipulatorEventsFollowTheirTable) {
  HeadImpactEventFixture f;
  ASSERT_TRUE(f.Prepare());
  BLXCLADiagHeadImpactPanel* panel = f.command->GetHeadImpactPanel();
  EXPECT_TRUE(DistancesAre(f.Feature(), H::SeparateDistances, {5.0}));
  EXPECT_TRUE(DistancesAre(f.Feature(), H::IndividualDistances, {6.0}));
  EXPECT_EQ(f.command->GetManips()->GetManipulator(1, 0)->GetColor().index, 244);

  // Each row starts from distances 8 (separate) and 9 (individual); the panel's
  // parameters 29 and 30 show 5 and 6 mm.
  struct Row {
    int kind, index, event, detail, expected;
    double separate, individual;
  };
  const Row rows[] = {
      {0, 0, 37, 1, 2, 5.0, 9.0},  {0, 0, 37, 2, 1, 5.0, 9.0}, {0, 0, 37, 5, 1, 5.0, 9.0},  {0, 0, 37, 6, 1, 5.0, 9.0},
      {1, 0, 37, 1, 2, 8.0, 6.0},  {1, 0, 37, 2, 1, 8.0, 6.0}, {0, 0, 37, 4, 0, 8.0, 9.0},  {0, 0, 37, -1, 0, 8.0, 9.0},
      {0, 1, 37, 1, 0, 8.0, 9.0},  {0, 7, 37, 2, 0, 8.0, 9.0}, {0, -1, 37, 1, 0, 8.0, 9.0}, {2, 0, 37, 1, 0, 8.0, 9.0},
      {-1, 0, 38, 0, 0, 8.0, 9.0}, {0, 0, 39, 1, 0, 8.0, 9.0}, {0, 0, 36, 1, 0, 8.0, 9.0},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(Access(f.Feature())->SetListOfParmLengthAttrib(H::SeparateDistances, {8.0}, nullptr), S_OK);
    ASSERT_EQ(Access(f.Feature())->SetListOfParmLengthAttrib(H::IndividualDistances, {9.0}, nullptr), S_OK);
    EXPECT_EQ(f.facet->HandleManipulatorEvent(r.kind, r.index, r.event, r.detail), r.expected)
        << r.kind << " " << r.index << " " << r.event << " " << r.detail;
    EXPECT_TRUE(DistancesAre(f.Feature(), H::SeparateDistances, {r.separate}));
    EXPECT_TRUE(DistancesAre(f.Feature(), H::IndividualDistances, {r.individual}));
  }

  // Detail 0 (and 3) binds the panel's parameter widget to the object's own parameter, writing nothing.
  BLXListOfParm own;
  ASSERT_EQ(Access(f.Feature())->GetListOfParmAttrib(H::IndividualDistances, own, nullptr, false), S_OK);
  EXPECT_EQ(f.facet->HandleManipulatorEvent(1, 0, 37, 0), 0);
  EXPECT_EQ(panel->FindParmWidget(30)->GetParm(), own[0].get());
  EXPECT_NEAR(panel->GetParmValueDouble(30), 9.0, 1e-9);
  EXPECT_EQ(f.facet->HandleManipulatorEvent(0, 0, 37, 3), 0);
  EXPECT_NEAR(panel->GetParmValueDouble(29), 8.0, 1e-9);
  EXPECT_TRUE(DistancesAre(f.Feature(), H::SeparateDistances, {8.0}));

  // Reversal: entry 1 of the kind's flags flips; an index past the list changes nothing but still answers 1.
  EXPECT_EQ(f.facet->HandleManipulatorEvent(1, 0, 38, 0), 1);
  EXPECT_EQ(Ints(f.Feature(), H::IndividualOrientation), (std::vector<int>{1}));
  EXPECT_EQ(Ints(f.Feature(), H::SeparateOrientation), (std::vector<int>{0}));
  EXPECT_EQ(f.facet->HandleManipulatorEvent(1, 1, 38, 0), 1);
  EXPECT_EQ(Ints(f.Feature(), H::IndividualOrientation), (std::vector<int>{1}));
  // A flag other than 0 and 1 becomes 0.
  ASSERT_EQ(Access(f.Feature())->SetListOfIntAttrib(H::SeparateOrientation, {5}, nullptr), S_OK);
  EXPECT_EQ(f.facet->HandleManipulatorEvent(0, 0, 38, 0), 1);
  EXPECT_EQ(Ints(f.Feature(), H::SeparateOrientation), (std::vector<int>{0}));
  ASSERT_TRUE(f.session.Cancel());
}

TEST_F(HeadImpactSession, ListsOfDifferentSizesCreateNoManipulatorOfEitherKind) {
  HeadImpactEventFixture f;
  ASSERT_TRUE(f.Prepare());
  BLXManipulatorHandler* handler = f.command->GetManips();
  // The objects of kind 0 outnumber their distances: neither kind is extended.
  ASSERT_EQ(Access(f.Feature())->SetListOfParmLengthAttrib(H::SeparateDistances, {}, nullptr), S_OK);
  handler->RemoveUnusedManipulators(0, 0);
  handler->RemoveUnusedManipulators(1, 0);
  f.facet->CreateManipulatorsCore(4, *handler);
  EXPECT_EQ(handler->GetNumManipulators(0), 0);
  EXPECT_EQ(handler->GetNumManipulators(1), 0);
  // The same lists in step again give one arrow of each kind.
  ASSERT_EQ(Access(f.Feature())->SetListOfParmLengthAttrib(H::SeparateDistances, {5.0}, nullptr), S_OK);
  f.facet->CreateManipulatorsCore(4, *handler);
  EXPECT_EQ(handler->GetNumManipulators(0), 1);
  EXPECT_EQ(handler->GetNumManipulators(1), 1);
  // Flags of another size than the arrows leave them unplaced.
  ASSERT_EQ(Access(f.Feature())->SetListOfIntAttrib(H::SeparateOrientation, {0, 0}, nullptr), S_OK);
  f.facet->UpdateManipulatorsCore(4, *handler);
  EXPECT_FALSE(handler->GetManipulator(0, 0)->IsDrawn());
  EXPECT_TRUE(handler->GetManipulator(1, 0)->IsDrawn());
  ASSERT_TRUE(f.session.Cancel());
}

TEST_F(HeadImpactSession, AnObjectWithoutAFaceKeepsItsArrowUnplacedAndHidden) {
  HeadImpactEventFixture f;
  ASSERT_TRUE(f.Prepare());
  DRXSpecObject* wire =
      f.part.Datum(KorBrTest_make_polyline_wire({Kor3dPoint(0, 0, 0), Kor3dPoint(5, 0, 0), Kor3dPoint(5, 5, 0)}));
  BLXIAttributeAccess_var access = Access(f.Feature());
  ASSERT_EQ(access->SetListOfSpecObjAttrib(H::SeparateObjects,
                                           {DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(f.part.Small())),
                                            DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(wire))},
                                           nullptr),
            S_OK);
  ASSERT_EQ(access->SetListOfParmLengthAttrib(H::SeparateDistances, {5.0, 5.0}, nullptr), S_OK);
  ASSERT_EQ(access->SetListOfIntAttrib(H::SeparateOrientation, {0, 0}, nullptr), S_OK);
  BLXManipulatorHandler* handler = f.command->GetManips();
  f.facet->CreateManipulatorsCore(4, *handler);
  f.facet->UpdateManipulatorsCore(4, *handler);
  ASSERT_EQ(handler->GetNumManipulators(0), 2);
  EXPECT_TRUE(handler->GetManipulator(0, 0)->IsDrawn());
  EXPECT_FALSE(handler->GetManipulator(0, 1)->IsVisible());
  EXPECT_EQ(handler->GetManipulator(0, 1)->GetPlacementCount(), 0);
  // The individual kind is placed as before.
  EXPECT_TRUE(handler->GetManipulator(1, 0)->IsDrawn());
  ASSERT_TRUE(f.session.Cancel());
}
