// The feature-conversion command, started on an old feature by its workbench
// definition (BLXFeatureConversionDef): its panel explains the conversion, and
// Apply or OK runs it through the feature facet. The command selects nothing
// and creates no feature; while it runs the old feature is the host's current
// feature.
#pragma once

#include "BLXCommandBase.h"
#include "BLXFeatureConversion.h"
#include "BLXFeatureConversionExport.h"

class BLX_FEATURE_CONVERSION_API BLXFeatureConversionCmd : public BLXCommandBase {
  DRX_DECLARE_CLASS(BLXFeatureConversionCmd)
 public:
  explicit BLXFeatureConversionCmd(BLXCommandDefinition* iDefinition);
  ~BLXFeatureConversionCmd() override;

  int Activate(DRXCommand* iCmd, DRXNotification* iNotif) override;
  bool CancelAction(void* iData) override;
  DRXString GetResourceFilename(int i) override;
  DRXString GetResourceClass(int i) override;
  int IsOtherResourceFile(int i) override;
  void CreatePanel() override;
  void CreateSelectionStates() override {}
  void CreateFeature(DRXBaseUnknown_var& ioFeature) override { ioFeature = nullptr; }
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;

  // The conversion (owned), or null when the definition gave no feature or key.
  BLXFeatureConversion* GetConversion() const noexcept { return conversion_; }

 private:
  BLXFeatureConversion* conversion_ = nullptr;
};

// Apply runs the conversion.
class BLX_FEATURE_CONVERSION_API BLXFeatureConversionCmdFeatureFacet : public BLXUIFacet {
 public:
  explicit BLXFeatureConversionCmdFeatureFacet(BLXFeatureConversion* conversion) : conversion_(conversion) {}
  bool ApplyActionCore(bool request) override;

 private:
  BLXFeatureConversion* conversion_;  // not owned
};

class BLX_FEATURE_CONVERSION_API BLXFeatureConversionCmdPanelFacet : public BLXUIFacet {};

// The exported creator: a new command on the definition, or null when the
// allocation fails.
BLX_FEATURE_CONVERSION_API BLXCommandBase* fctCreateBLXFeatureConversionCmd(BLXCommandDefinition* iDefinition);
