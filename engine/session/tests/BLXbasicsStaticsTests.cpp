// The library's statics right after load (this suite runs in a process of
// its own), and the projection settings shared by the sessions of a process.
#include <gtest/gtest.h>

#include "KorDMControl.h"
#include "KorDMKPMod.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMProjDiag.h"
#include "KorDMRefBaseInfo.h"
#include "KorDMSrfCont.h"
#include "KorDMTopo.h"
#include "KorExtendedDbObj.h"
#include "KorGeneralAttribute.h"

// Checks the start values of static data and that projection settings outlive the session in which
// they were set. The first test reads the shared settings, type names, counters and scratch
// members before anything has changed them, so it depends on running ahead of code that registers
// objects or stores settings. The second test stores settings during one session and reads them
// back during another. Since those settings belong to the process, it saves the old ones first and
// puts them back at the end.
TEST(BLXbasicsStatics, RightAfterLoadEverythingIsInItsInitialState) {
  EXPECT_TRUE(KorDMControl::get_output().objects.empty());
  // The start values differ from the expected ones, so a field that get_proj_parameter leaves
  // alone fails its check: the type starts at 0 and must become 4, the distance starts at 1.0 and
  // must become 50.0.
  KorDMParam::Proj proj(0, true, true, 1.0, 1.0, false, true, true, 0, 0, 0, 0, Kor3dDirection(1, 0, 0));
  KorDMParam::ProjControl control(true, true, true, true, false, KorDMProjDiagOptions());
  KorDMControl::get_proj_parameter(proj, control);
  EXPECT_EQ(proj.projection_type, 4);
  EXPECT_FALSE(proj.along_direction);
  EXPECT_FALSE(proj.limit_distance);
  EXPECT_EQ(proj.max_distance, 50.0);
  EXPECT_EQ(proj.approximation_value, 0.0);
  EXPECT_TRUE(proj.object_option);
  EXPECT_FALSE(proj.adjust_pick_line || proj.show_regions);
  EXPECT_EQ(proj.region_value_1, 2);
  EXPECT_EQ(proj.region_value_2, 7);
  EXPECT_EQ(proj.region_value_3, 1);
  EXPECT_EQ(proj.projection_value, 5);
  EXPECT_EQ(proj.direction, Kor3dDirection(0, 0, 1));
  EXPECT_FALSE(control.diagnosis_switch || control.projection_on || control.geometry_flag || control.reference_flag);
  EXPECT_TRUE(control.automatic_choice);
  EXPECT_EQ(control.options.discretization, KorDMProjDiagOptions().discretization);

  EXPECT_EQ(*KorDMParam::GlobMod::type_id(), KorString("KorDMParam_GlobMod"));
  EXPECT_EQ(*KorDMParam::Topo::type_id(), KorString("KorDMParam_Topo"));
  EXPECT_EQ(*KorDMParam::ProjControl::type_id(), KorString("KorDMParam_ProjControl"));
  EXPECT_EQ(*KorDMParam::Proj::type_id(), KorString("KorDMParam_Proj"));
  EXPECT_EQ(*KorDMParam::Move::type_id(), KorString("KorDMParam_Move"));
  EXPECT_EQ(*KorDMParam::SelectionInfo::type_id(), KorString("KorDMParam_SelectionInfo"));
  EXPECT_EQ(*KorDMParam::KPSelectionInfo::type_id(), KorString("KorDMParam_KPSelectionInfo"));
  EXPECT_EQ(*KorDMParam::RegionSelection::type_id(), KorString("KorDMParam_RegionSelection"));
  EXPECT_EQ(*KorDMParam::FeatureLine::type_id(), KorString("KorDMParam_FeatureLine"));
  EXPECT_EQ(*KorDMParam::TopoFix::type_id(), KorString("KorDMParam_TopoFix"));
  EXPECT_EQ(*KorDMParam::TopoConnect::type_id(), KorString("KorDMParam_TopoConnect"));
  EXPECT_EQ(*KorExtendedDbObj::type_id(), KorString("KorExtendedDbObj"));
  EXPECT_EQ(*KorGeneralAttribute::type_id(), KorString("KorGeneralAttribute"));

  // Counts of zero hold only while no earlier code in the process has registered an object or a
  // category.
  EXPECT_EQ(KorDMObject::n_registered(), 0);
  EXPECT_EQ(KorGeneralAttributeMap::n_categories(), 0);
  EXPECT_EQ(KorDMKPMod::target_, Kor3dPoint(0, 0, 0));
  EXPECT_EQ(KorDMKPMod::difference_, Kor3dVector(0, 0, 0));
  EXPECT_TRUE(KorDMKPMod::res_.normal());
  EXPECT_TRUE(KorDMProjDiag::max_grid.empty() && KorDMProjDiag::ptarr.empty() &&
              KorDMProjDiag::tmp_proj_points.empty() && KorDMProjDiag::strarr.empty() &&
              KorDMProjDiag::tmp_dists.empty());
  EXPECT_EQ(KorDMRefBaseRotate::scratch_normal(), Kor3dVector(0, 0, 1));
  EXPECT_EQ(KorDMRefBaseRotate::scratch_du(), Kor3dVector(0, 0, 0));
  EXPECT_EQ(KorDMRefBaseRotate::scratch_dv(), Kor3dVector(0, 0, 0));
  EXPECT_EQ(KorDMRefBaseInfo::scratch_point(), Kor3dPoint(0, 0, 0));
  EXPECT_TRUE(KorDMTopo::cpt.empty());
  EXPECT_EQ(KorDMTopo::approx.n_fits(), 0);
  EXPECT_TRUE(KorDMSrfCont::cpt.empty());
  EXPECT_EQ(KorDMSrfCont::approx.n_fits(), 0);
}

TEST(BLXbasicsStatics, ASecondSessionSeesTheProjectionSettingsTheFirstStored) {
  KorDMParam::Proj saved;
  KorDMParam::ProjControl saved_control;
  // Taken before the first change, so the last line can restore what was there.
  KorDMControl::get_proj_parameter(saved, saved_control);
  {
    // The inner scope destroys the first session before the second is created, so the values read
    // later cannot come from a living first session.
    KorDMControl first;
    KorDMParam::Proj proj(2, true, false, 12.0, 0.5, false, false, true, 1, 2, 3, 4, Kor3dDirection(1, 0, 0));
    KorDMControl::set_proj_parameter(proj, saved_control);
  }
  KorDMControl second;
  KorDMParam::Proj read;
  KorDMParam::ProjControl read_control;
  KorDMControl::get_proj_parameter(read, read_control);
  // Type 2, distance 12.0 and the x direction differ from the load values 4, 50.0 and the z
  // direction, so reading defaults would fail here.
  EXPECT_EQ(read.projection_type, 2);
  EXPECT_EQ(read.max_distance, 12.0);
  EXPECT_EQ(read.direction, Kor3dDirection(1, 0, 0));
  // The checks above are EXPECT, which lets the test continue after a failure, so the restore is
  // reached even then.
  KorDMControl::set_proj_parameter(saved, saved_control);
}
