// The panel of the patch-from-curves command: one titled frame per edge
// (curve and support selectors, continuity, project, linear and
// reparametrization options), a tab page of options (edge count, adapt,
// alternative, formula alignment) and a more/less frame for the deviations.
// Widgets are made by CreateWidget under the numbers the command uses; each
// creation is kept with its arguments.
#pragma once

#include <string>
#include <vector>

#include "BLXCLAShpUIPatchFromCurves2Export.h"
#include "BLXUIPanels.h"

class BLX_PFC_COMMAND_API BLXCLAShapePatchFromCurves2Panel : public BLXSubPanel {
 public:
  struct Creation {
    int row, column, type, id, parent;
    std::string resource;
    int attach[4];
  };
  explicit BLXCLAShapePatchFromCurves2Panel(DRXDlgDialog* iParent);
  ~BLXCLAShapePatchFromCurves2Panel() override;
  DRXString GetResourceFilename(int i) const override;

  // Widget types: 2 tab container, 3 tab page, 4 container, 5 titled frame,
  // 6 label, 7 push button, 12 check button, 14 combo, 21 frame, 25 more/less,
  // 28 continuity, 30 selector. False for an unknown type or parent, or a
  // number given already.
  bool CreateWidget(int row, int column, int type, int id, int parent, const char* resource, int a, int b, int c,
                    int d);
  const std::vector<Creation>& GetCreations() const noexcept { return creations_; }

  // Widget values; 0, false or -1 for a widget of another kind.
  bool GetCheckButtonChecked(int id) const;
  void SetCheckButtonChecked(int id, bool checked);
  int GetComboIndex(int id) const;
  void SetComboIndex(int id, int index);
  int GetContinuityValue(int id) const;
  void SetContinuityValue(int id, int value);
  void SetEnabled(int id, bool enabled);
  bool IsEnabled(int id) const;
  void SetHidden(int id, bool hidden);
  void SetIcon(int id, const char* icon);
  const std::string& GetIcon(int id) const;
  void AppendComboText(int id, const DRXUnicodeString& text, int position);
  void AddAutoApplyMode(int id);
  // Layout calls, kept as text in call order ("InitContinuity(57,1,1,1,1,0,1,0)").
  const std::vector<std::string>& GetLayoutCalls() const noexcept { return layout_; }

 private:
  void Layout(const std::string& name, std::initializer_list<int> values, const char* text = nullptr);
  std::vector<Creation> creations_;
  std::vector<std::string> layout_;
  std::vector<std::pair<int, std::string>> icons_;
};
