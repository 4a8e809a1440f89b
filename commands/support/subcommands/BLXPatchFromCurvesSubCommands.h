// The framework sub-commands (stand-ins) that the patch-from-curves command
// attaches and whose topology and result the head-impact command attaches too:
// prepare curves, result, approximation, output and topology. Each keeps the
// arguments it was built with and the configuration calls it received, in
// order, as text ("Name(a,b)").
//
// What they do:
//   - prepare curves (edge `edge`, 0-based): owns the curve part of its edge's
//     selection state; with the chain or link check on it refuses a pick of
//     more objects than the expected count (each picked object is one link and,
//     as the stand-in joins nothing, one chain) and says why; the required
//     continuity r goes into the edge's prepare-curves sub-feature (its int
//     list 2 "Continuities") at once when the sub-feature exists and again with
//     every write of the feature data; when the feature is read into the panel
//     and after an apply the feedback widget shows the sub-feature's continuity
//     code + 1;
//   - result: deviation items that show their parameter attribute after each
//     apply and switch their display property;
//   - topology: writes the feature's BLXITopologyValues.
// Continuity widgets are combos whose line i stands for continuity value i + 1.
#pragma once

#include <string>
#include <vector>

#include "BLXCommandBase.h"
#include "BLXPatchFromCurvesSubCommandsExport.h"

// Continuity widgets: value 1 to 4 is the combo line + 1; 0 for any other widget.
BLX_PFC_SUBCOMMANDS_API int BLXGetContinuityValue(DRXDialog* widget);
// False when the widget is no continuity widget or the value is outside 1 to 4.
BLX_PFC_SUBCOMMANDS_API bool BLXSetContinuityValue(DRXDialog* widget, int value);

// A sub-command that records how it was made and configured.
class BLX_PFC_SUBCOMMANDS_API BLXRecordingSubCmd : public BLXSubCommandBase {
 public:
  BLXRecordingSubCmd(BLXStateCommand* command, int id, int parentWidget, std::vector<int> arguments);
  BLXSubPanel* CreateSubPanel(BLXSubPanel* const parent, const DRXString& name) override;
  void CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display, BLXManipulatorFacet*& manipulator,
                    BLXPanelFacet*& panel, BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                    BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) override;
  // The constructor's further arguments (booleans as 0 or 1).
  const std::vector<int>& GetArguments() const noexcept { return arguments_; }
  const std::vector<std::string>& GetCalls() const noexcept { return calls_; }

  // What the sub-command's facet does; nothing by default.
  virtual HRESULT ReadFeatureData() { return S_OK; }
  virtual HRESULT WriteFeatureData() { return S_OK; }
  virtual void AfterApply() {}

 protected:
  void Call(const std::string& name, std::initializer_list<int> values);
  // The command's feature, or null.
  DRXBaseUnknown* Feature() const;
  // A widget of the command's panel, or null.
  DRXDialog* CommandWidget(int id) const;

 private:
  std::vector<int> arguments_;
  std::vector<std::string> calls_;
};

class BLX_PFC_SUBCOMMANDS_API BLXPrepareCurvesSubCmd : public BLXRecordingSubCmd {
 public:
  BLXPrepareCurvesSubCmd(BLXStateCommand* command, int id, int parentWidget, int edge, const GUID& component);
  void ConfigureCheckForExactNumberOfChains(bool on, int count);
  void ConfigureCheckForExactNumberOfLinks(bool on, int count);
  void ConfigureContinuityFeedback(int widget);
  void UseContinuityManipulators(bool use, int kind);
  void UseSymbolDisplay();
  void HideContinuityManipulators();
  void SetRequiredContinuity(int continuity);

  int GetEdge() const noexcept { return edge_; }
  const GUID& GetComponent() const noexcept { return component_; }
  bool IsCheckingChains() const noexcept { return chains_; }
  bool IsCheckingLinks() const noexcept { return links_; }
  bool ShowsContinuityManipulators() const noexcept { return manipulators_ && !hidden_; }
  int GetRequiredContinuity() const noexcept { return required_; }  // -1: never set

  bool AcceptSelection(int set, const BLXListOfSpecObj& objects, std::string& why) override;
  // Takes the edge's continuity code as the required continuity and shows it.
  HRESULT ReadFeatureData() override;
  HRESULT WriteFeatureData() override;
  void AfterApply() override;

 private:
  // The prepare-curves sub-feature of the edge, or null.
  BLXIAttributeAccess_var EdgeSubFeature() const;
  int edge_;
  GUID component_;
  bool chains_ = false, links_ = false, manipulators_ = false, hidden_ = false;
  int chainCount_ = 0, linkCount_ = 0, feedback_ = -1, required_ = -1;
};

class BLX_PFC_SUBCOMMANDS_API BLXResultSubCmd : public BLXRecordingSubCmd {
 public:
  struct Item {
    int attribute, row, column;
    std::string label;
    int display;
    bool flag;
    bool shown = false;  // a value was read after an apply
    double value = 0.0;  // the parameter attribute's value as read
  };
  BLXResultSubCmd(BLXStateCommand* command, int id, int parentWidget, bool a, bool b, bool c, bool d, bool e, int f,
                  int g, bool h, int i, bool j);
  void CheckForDuplicatedPositions(bool check);
  void AddDeviationItem(int attribute, int row, int column, const char* label, int display, bool flag);
  const std::vector<Item>& GetItems() const noexcept { return items_; }
  // Writes item `i`'s display property: the property's write status, E_FAIL
  // for an item past the list or a feature without properties.
  HRESULT SwitchDisplay(int i, bool on);
  void AfterApply() override;

 private:
  std::vector<Item> items_;
};

class BLX_PFC_SUBCOMMANDS_API BLXApproximationSubCmd : public BLXRecordingSubCmd {
 public:
  BLXApproximationSubCmd(BLXStateCommand* command, int id, int parentWidget, int frame, bool a, bool b, bool c, bool d,
                         bool e, bool f, bool g, bool h, bool i, bool j, bool k, int l);
  void SetParametrizationConfiguration(int configuration);
};

class BLX_PFC_SUBCOMMANDS_API BLXOutputSubCmd : public BLXRecordingSubCmd {
 public:
  BLXOutputSubCmd(BLXStateCommand* command, int id, int parentWidget, DRXBaseUnknown* multiResult);
};

class BLX_PFC_SUBCOMMANDS_API BLXTopologySubCmd : public BLXRecordingSubCmd {
 public:
  BLXTopologySubCmd(BLXStateCommand* command, int id, int parentWidget, bool flag);
  // The feature's BLXITopologyValues write; E_FAIL without feature or interface.
  HRESULT SetTopologyValue(BLXITopologyValues::ValueKind valueKind, double value);
};
