// Settings controllers: the management interface of a setting repository
// (DRXIIniSettingManagment), its host implementation as an extension
// (DRXEIniSettingManagment) and the holder of a library's process-wide
// controller (DRXIniCleanerSettingCtrl).
#pragma once

#include "DRXBaseUnknown.h"
#include "DRXHostExport.h"
#include "DRXSettingRepository.h"
#include "DRXString.h"

class DRX_HOST_API DRXIIniSettingManagment : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIIniSettingManagment)
 public:
  virtual HRESULT Commit() = 0;
  virtual HRESULT ResetToAdminValues() = 0;
  virtual HRESULT Rollback() = 0;
  virtual HRESULT SaveRepository() = 0;
};
DRX_DECLARE_HANDLE(DRXIIniSettingManagment)

// The management of one named repository, served as an extension view of a
// settings controller; every operation goes to the repository (E_FAIL when the
// repository cannot be had).
class DRX_HOST_API DRXEIniSettingManagment : public DRXExtension<DRXIIniSettingManagment> {
 public:
  DRXEIniSettingManagment(DRXBaseUnknown* extended, const char* repositoryName);
  HRESULT Commit() override;
  HRESULT ResetToAdminValues() override;
  HRESULT Rollback() override;
  HRESULT SaveRepository() override;

 private:
  DRXSettingRepository* repository_;  // the host's; not owned
};

// Holds the controller of a library for the life of the library: takes over
// one reference with Set and releases it when the holder is destroyed.
class DRX_HOST_API DRXIniCleanerSettingCtrl {
 public:
  DRXIniCleanerSettingCtrl() = default;
  ~DRXIniCleanerSettingCtrl();
  DRXIniCleanerSettingCtrl(const DRXIniCleanerSettingCtrl&) = delete;
  DRXIniCleanerSettingCtrl& operator=(const DRXIniCleanerSettingCtrl&) = delete;

  // The controller held (no reference added), or null.
  DRXBaseUnknown* GetController() const noexcept { return controller_; }
  // Takes over the caller's reference; a controller held before is released.
  void SetController(DRXBaseUnknown* controller) noexcept;
  // Releases the controller (test support: the next use creates a new one).
  void Clear() noexcept { SetController(nullptr); }

 private:
  DRXBaseUnknown* controller_ = nullptr;
};
