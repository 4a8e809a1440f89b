// Repository management through the settings-controller extension, and the controller holder.
#include <gtest/gtest.h>

#include "DRXIniSetting.h"

namespace {

// Drives a named repository through DRXEIniSettingManagment and reads the results from the
// repository itself, since both work on the same object for a name. Repositories are shared state,
// so they are reset before and after the test. The holder test is separate and follows the
// reference count of a controller.
TEST(DRXEIniSettingManagment, RollbackReturnsToTheLastCommit) {
  DRXSettingRepository::ResetAllForTests();
  DRXBaseUnknown owner;
  DRXEIniSettingManagment management(&owner, "IniMgmtTest");
  DRXSettingRepository* r = DRXSettingRepository::GetRepository("IniMgmtTest");
  const int one = 1, two = 2;
  r->WriteSetting("K", &one, 1);
  EXPECT_EQ(management.Commit(), S_OK);
  r->WriteSetting("K", &two, 1);
  EXPECT_EQ(management.Rollback(), S_OK);
  int v = 0;
  r->ReadSetting("K", &v, 1);
  EXPECT_EQ(v, 1);
  // The administrator value is given as the text "9" and reads as the number 9 after the reset.
  r->SetAdminSetting("K", DRXString("9"));
  EXPECT_EQ(management.ResetToAdminValues(), S_OK);
  r->ReadSetting("K", &v, 1);
  EXPECT_EQ(v, 9);
  DRXSettingRepository::ResetAllForTests();
}

TEST(DRXEIniSettingManagment, WithoutRepositoryEveryOperationFails) {
  DRXBaseUnknown owner;
  DRXEIniSettingManagment management(&owner, "");
  EXPECT_EQ(management.Commit(), E_FAIL);
  EXPECT_EQ(management.Rollback(), E_FAIL);
  EXPECT_EQ(management.ResetToAdminValues(), E_FAIL);
  EXPECT_EQ(management.SaveRepository(), E_FAIL);
}

TEST(DRXIniCleanerSettingCtrl, ReleasesTheControllerItHolds) {
  auto* controller = new DRXBaseUnknown();
  // Creation gives one reference and this call a second. SetController adds none, so the count
  // stays 2 and falls to 1 when the holder goes; without the extra reference the last check would
  // use a destroyed object.
  controller->AddRef();  // the test's own reference
  {
    DRXIniCleanerSettingCtrl holder;
    holder.SetController(controller);  // takes the creation reference
    EXPECT_EQ(holder.GetController(), controller);
    EXPECT_EQ(controller->GetRefCount(), 2u);
  }
  EXPECT_EQ(controller->GetRefCount(), 1u);
  controller->Release();
}

}  // namespace
