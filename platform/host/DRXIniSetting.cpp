// Settings controllers: repository management and the controller holder.
#include "DRXIniSetting.h"

// Forwards the management calls to a repository looked up once, at construction, and answers
// E_FAIL when that lookup gave null. Separately, the holder owns one reference to a controller.
DRX_IMPLEMENT_INTERFACE(DRXIIniSettingManagment, DRXBaseUnknown)

DRXEIniSettingManagment::DRXEIniSettingManagment(DRXBaseUnknown* extended, const char* repositoryName)
    : DRXExtension<DRXIIniSettingManagment>(extended),
      repository_(DRXSettingRepository::GetRepository(repositoryName, 0, 1, nullptr)) {}

HRESULT DRXEIniSettingManagment::Commit() {
  return repository_ ? repository_->Commit() : E_FAIL;
}
HRESULT DRXEIniSettingManagment::ResetToAdminValues() {
  return repository_ ? repository_->ResetToAdminValues() : E_FAIL;
}
HRESULT DRXEIniSettingManagment::Rollback() {
  return repository_ ? repository_->Rollback() : E_FAIL;
}
HRESULT DRXEIniSettingManagment::SaveRepository() {
  return repository_ ? repository_->SaveRepository() : E_FAIL;
}

DRXIniCleanerSettingCtrl::~DRXIniCleanerSettingCtrl() {
  SetController(nullptr);
}

void DRXIniCleanerSettingCtrl::SetController(DRXBaseUnknown* controller) noexcept {
  // The member changes before the release, so code run by Release already sees the new controller.
  // Passing the pointer already held needs a further reference, as the old one is given up here.
  DRXBaseUnknown* old = controller_;
  controller_ = controller;
  if (old) old->Release();
}
