// The panel of the feature-conversion command: a frame with two labels that
// explain the conversion.
#pragma once

#include "BLXFeatureConversionExport.h"
#include "BLXUIPanels.h"

class BLX_FEATURE_CONVERSION_API BLXFeatureConversionPanel : public BLXSubPanel {
 public:
  // Widgets: 1 the panel, 2 the frame "FrameLabel", 3 "LabelConversion1", 4 "LabelConversion2".
  explicit BLXFeatureConversionPanel(DRXDlgDialog* iParent);
  ~BLXFeatureConversionPanel() override;
  DRXString GetResourceFilename(int i) const override;
};
