// The panel of the head-impact command: the object selector, the
// tessellation, topology and radius options, the separate and individual
// objects with their distances, the orientation frame, and the optional frames
// of the topology and result sub-commands. Widgets are made by CreateWidget
// under the numbers the command uses; each creation is kept with its
// arguments.
#pragma once

#include <string>
#include <vector>

#include "BLXCLADiaUIHeadImpactExport.h"
#include "BLXUIPanels.h"

class BLX_HEAD_IMPACT_COMMAND_API BLXCLADiagHeadImpactPanel : public BLXSubPanel {
 public:
  struct Creation {
    int row, column, type, id, parent;
    std::string resource;
    int parmType, parmId;  // -1 for widgets without parameter
  };
  explicit BLXCLADiagHeadImpactPanel(DRXDlgDialog* iParent);
  ~BLXCLADiagHeadImpactPanel() override;
  DRXString GetResourceFilename(int i) const override;

  // Widget types: 4 container, 5 titled frame, 6 label, 7 push button, 12 check
  // button, 21 frame, 23 parameter (with a parameter type and identifier),
  // 30 selector. False for an unknown type or parent, or a number given already.
  bool CreateWidget(int row, int column, int type, int id, int parent, const char* resource, int parmType = -1,
                    int parmId = -1);
  const std::vector<Creation>& GetCreations() const noexcept { return creations_; }

  // Layout calls, kept as text in call order ("SetHidden(8,1)").
  const std::vector<std::string>& GetLayoutCalls() const noexcept { return layout_; }

 private:
  void Layout(const std::string& call);
  std::vector<Creation> creations_;
  std::vector<std::string> layout_;
};
