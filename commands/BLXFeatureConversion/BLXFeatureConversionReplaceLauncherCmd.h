// The replace launcher of a feature conversion: it hands the re-routing of the
// old feature's sub-elements onto the new feature's to the feature
// framework's replace operation, waits while that runs, then presses OK on
// itself; its feature facet then opens the new feature for editing and
// deletes the old one, or warns when the replacement failed. Its definition
// composes the class "BLXFeatureConversionReplaceLauncherCmd" and the library
// "BLXFeatureConversionBLXFeatureConversionReplaceLauncher"; the launcher is
// only ever created by the conversion, never loaded by name.
#pragma once

#include "BLXCommandBase.h"
#include "BLXFeatureConversionExport.h"

class BLX_FEATURE_CONVERSION_API BLXFeatureConversionReplaceLauncherDef : public BLXCommandDefinitionBLIXAdapter {
  DRX_DECLARE_CLASS(BLXFeatureConversionReplaceLauncherDef)
 public:
  BLXFeatureConversionReplaceLauncherDef();
  bool UseApplyForMainPanel() const override { return true; }
  FeatureCreationMode GetFeatureCreationMode() override { return ReplaceLauncher; }
  DRXString GetName() override { return DRXString("BLXFeatureConversionReplaceLauncher"); }
  DRXString GetClassNamePrefix() override { return DRXString(); }
  DRXString GetLibraryNamePrefix() override { return DRXString("BLXFeatureConversion"); }
};

class BLX_FEATURE_CONVERSION_API BLXFeatureConversionReplaceLauncherCmd : public BLXCommandBase {
  DRX_DECLARE_CLASS(BLXFeatureConversionReplaceLauncherCmd)
 public:
  BLXFeatureConversionReplaceLauncherCmd(const DRXBaseUnknown_var& oldFeature, const DRXBaseUnknown_var& newFeature,
                                         const BLXListOfSpecObj& replaced, const BLXListOfSpecObj& replacing,
                                         int option);
  ~BLXFeatureConversionReplaceLauncherCmd() override;

  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  void CreatePanel() override {}
  void CreateSelectionStates() override {}
  void CreateFeature(DRXBaseUnknown_var& ioFeature) override { ioFeature = nullptr; }
  void ActivateCore(DRXCommand* iCmd, DRXNotification* iNotif) override;
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;

  bool IsReplacePending() const noexcept { return replacePending_; }

 private:
  DRXISpecObject_var oldFeature_;
  DRXISpecObject_var newFeature_;
  BLXListOfSpecObj replaced_;
  BLXListOfSpecObj replacing_;
  int option_;
  bool replacePending_ = true;
};

class BLX_FEATURE_CONVERSION_API BLXFeatureConversionReplaceLauncherCmdFeatureFacet : public BLXUIFacet {
 public:
  BLXFeatureConversionReplaceLauncherCmdFeatureFacet(BLXFeatureBase* featureBase, const DRXISpecObject_var& oldFeature,
                                                     const DRXISpecObject_var& newFeature)
      : oldFeature_(oldFeature), newFeature_(newFeature), featureBase_(featureBase) {}
  bool ApplyActionCore(bool request) override;

 private:
  DRXISpecObject_var oldFeature_;
  DRXISpecObject_var newFeature_;
  BLXFeatureBase* featureBase_;  // not owned
};
