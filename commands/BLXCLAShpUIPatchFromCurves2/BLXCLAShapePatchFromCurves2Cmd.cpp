// The patch-from-curves command, its feature, panel and dashboard facets.
#include "BLXCLAShapePatchFromCurves2Cmd.h"

#include "BLXAssertion.h"
#include "BLXCLAShpMdlPatchFromCurves2.h"
#include "BLXFeaturePropertyBase.h"
#include "BLXPatchFromCurvesSubCommands.h"
#include "DRXAllocation.h"
#include "DRXMsgCatalog.h"

// Connects a patch feature to its panel through numeric widget ids shared with the panel's
// constructor. The command's constructor attaches the sub-commands, and its facets then carry the
// data: the feature facet copies attributes to widgets and back, while the panel facet reacts to
// single widgets and greys out what the chosen edge count doesn't need. The alternative counter
// lives in the command, not in a widget; reads, writes, applies and clicks all go through it. The
// edge count is stored as a number but shown as a combo index two lower, so conversions by 2 recur
// throughout.
DRX_IMPLEMENT_CLASS(BLXCLAShapePatchFromCurves2Cmd, BLXCommandBase)

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoFeatureFactory = 365;
// Base for the report position of the second Boolean row; the later rows are derived from it in
// steps of 8.
constexpr int kAtReadProject2 = 177;
constexpr int kAtReadResAlternative = 320;

constexpr const char* kPfcCmdSource = "BLXCLAShpUIPatchFromCurves2.m/src/BLXCLAShapePatchFromCurves2Cmd";
constexpr const char* kPfcFacetSource = "BLXCLAShpUIPatchFromCurves2.m/src/BLXCLAShapePatchFromCurves2CmdFeatureFacet";
constexpr const char* kPfcCmdCatalog = "BLXCLAShapePatchFromCurves2Cmd";
constexpr const char* kPfcPanelCatalogName = "BLXCLAShapePatchFromCurves2Panel";

// Widgets of the panel.
constexpr int kPfcEdgeCountCombo = 48;
constexpr int kPfcFormulaContinuity = 61;
constexpr int kPfcAdaptButton = 74;
constexpr int kPfcAlternativeButton = 75;
constexpr int kPfcEdgeCountLabel = 46;

// The Boolean attributes in transfer order with their check buttons. The
// hook line of the read of row i (from the second row on) is 177 + 8 (i - 1).
struct PfcBoolRow {
  // The attribute is the index handed to GetBoolAttrib and SetBoolAttrib; the widget is the panel
  // number of the check button that shows it.
  int attribute, widget;
};
// Attributes 0 to 3 are the project buttons of edges 1 to 4, 4 to 7 the linear ones and 9 to 12
// the reparametrization ones. Attribute 8, the adapt button, comes last although its number is
// lower. Report positions follow the row index, so moving a row changes what a failed read
// reports: row 12 gives 177 + 8 * 11 = 265.
constexpr PfcBoolRow kPfcBoolRows[] = {{0, 62}, {1, 63}, {2, 64},  {3, 65},  {4, 66},  {5, 67}, {6, 68},
                                       {7, 69}, {9, 70}, {10, 71}, {11, 72}, {12, 73}, {8, 74}};
constexpr int kPfcBoolRowCount = static_cast<int>(sizeof(kPfcBoolRows) / sizeof(kPfcBoolRows[0]));
// Hook lines of the three integer reads: Alternative, EdgeCount, FormulaAlignment.
constexpr int kAtReadAlternative = 273;
constexpr int kAtReadEdgeCount = 280;
constexpr int kAtReadFormulaAlignment = 288;

namespace A = BLXPatchFromCurves2Attributes;

// Formula alignment 1, 2, 3 shows continuity 2, 3, 4; anything else 1.
int PfcAlignmentToContinuity(int alignment) {
  // Inverse of PfcContinuityToAlignment for alignments 0 to 3: 2 shows as 3 and is written back as
  // 2. Values outside that range show as 1 and so are written back as 0.
  return alignment >= 1 && alignment <= 3 ? alignment + 1 : 1;
}
// Continuity 2, 3, 4 gives alignment 1, 2, 3; anything else 0.
int PfcContinuityToAlignment(int continuity) {
  return continuity >= 2 && continuity <= 4 ? continuity - 1 : 0;
}

// The result is empty for a null command, so callers test it before use.
BLXIAttributeAccess_var PfcFeatureAccess(BLXCLAShapePatchFromCurves2Cmd* command) {
  return command ? BLXIAttributeAccess_var(command->GiveMyFeature().get()) : BLXIAttributeAccess_var();
}

}  // namespace

// ---- command -------------------------------------------------------------------------

BLXCLAShapePatchFromCurves2Cmd::BLXCLAShapePatchFromCurves2Cmd(BLXCommandDefinition* iDefinition)
    : BLXCommandBase(iDefinition) {
  // Sub-commands are configured before they are attached, and InitCommand runs last, when all of
  // them are in place.
  Configure();
  BLXSubCommandHandler* handler = GetSubCommandHandler();
  for (int k = 1; k <= 4; ++k) {
    // Edge k gets sub-command id k, which CreateSelectionStates and the panel facet use to find it
    // again. The number k + 1 matches the panel's hidden containers 2 to 5.
    auto* curves = new BLXPrepareCurvesSubCmd(this, k, k + 1, k - 1, IID_BLXIPatchFromCurves2);
    curves->ConfigureCheckForExactNumberOfChains(true, 1);
    curves->ConfigureCheckForExactNumberOfLinks(true, 1);
    // Widgets 57 to 60 are the continuity widgets of edges 1 to 4; PanelCBCore reverses this sum
    // to get from a widget to its sub-command.
    curves->ConfigureContinuityFeedback(56 + k);
    curves->UseContinuityManipulators(false, 3);
    curves->UseSymbolDisplay();
    if (handler) handler->AttachSubCommand(curves);
    // Without a handler nothing was attached, and this delete frees the object; the same holds for
    // the sub-commands below.
    delete curves;  // null once attached
  }
  // Number 32 is the panel's deviation frame.
  auto* result = new BLXResultSubCmd(this, 7, 32, true, true, true, true, true, 16, 17, false, 249, false);
  result->CheckForDuplicatedPositions(true);
  static const char* const kEdgeLabels[] = {"LabelEdge1G0", "LabelEdge2G0", "LabelEdge3G0", "LabelEdge4G0"};
  static const char* const kEdgeColumns[] = {nullptr, "LabelG1", "LabelG2", "LabelG3"};
  // Edge items fill ids 0 to 15 column by column: edge 2 in column 1 is 4 * 1 + 2 - 1 = 5. Only
  // column 0 carries a label naming the edge; the other columns share one label for all edges.
  for (int e = 1; e <= 4; ++e)
    for (int c = 0; c <= 3; ++c)
      result->AddDeviationItem(4 * c + e - 1, e - 1, c, c == 0 ? kEdgeLabels[e - 1] : kEdgeColumns[c], 4 * c + e - 1,
                               true);
  static const char* const kCornerLabels[] = {"LabelCorner1G0", "LabelCorner2G0", "LabelCorner3G0", "LabelCorner4G0"};
  static const char* const kCornerColumns[] = {nullptr, "LabelG1", "LabelT1"};
  // Corner items continue at 16 and end at 27, in rows 4 to 7 below the edges. Their fifth
  // argument starts at 18 instead, which skips 16 and 17, the two numbers already given to the
  // constructor above: corner 1 in column 0 has id 16 but passes 18.
  for (int k = 1; k <= 4; ++k)
    for (int c = 0; c <= 2; ++c)
      result->AddDeviationItem(16 + 4 * c + k - 1, 3 + k, c, c == 0 ? kCornerLabels[k - 1] : kCornerColumns[c],
                               18 + 4 * c + k - 1, true);
  if (handler) handler->AttachSubCommand(result);
  delete result;
  // Numbers 10 and 14 are the panel's tab container and its invisible approximation frame.
  auto* approximation = new BLXApproximationSubCmd(this, 5, 10, 14, true, true, true, true, true, true, true, true,
                                                   true, true, false, -1);
  approximation->SetParametrizationConfiguration(3);
  if (handler) handler->AttachSubCommand(approximation);
  delete approximation;
  auto* output = new BLXOutputSubCmd(this, 6, 10, nullptr);
  if (handler) handler->AttachSubCommand(output);
  delete output;
  auto* topology = new BLXTopologySubCmd(this, 8, 10, false);
  if (handler) handler->AttachSubCommand(topology);
  delete topology;
  InitCommand();
}

BLXCLAShapePatchFromCurves2Cmd::~BLXCLAShapePatchFromCurves2Cmd() = default;

DRXString BLXCLAShapePatchFromCurves2Cmd::GetResourceFilename(int i) {
  // Index 0 is this class's own catalog, and higher ones move down by one to the base class, so
  // index 1 here is index 0 there. GetResourceClass and IsOtherResourceFile shift the same way and
  // must stay in step.
  return i <= 0 ? DRXString(kPfcCmdCatalog) : BLXCommandBase::GetResourceFilename(i - 1);
}
DRXString BLXCLAShapePatchFromCurves2Cmd::GetResourceClass(int i) {
  return i <= 0 ? DRXString(kPfcCmdCatalog) : BLXCommandBase::GetResourceClass(i - 1);
}
int BLXCLAShapePatchFromCurves2Cmd::IsOtherResourceFile(int i) {
  return i <= 0 ? 0 : BLXCommandBase::IsOtherResourceFile(i - 1);
}

void BLXCLAShapePatchFromCurves2Cmd::CreatePanel() {
  auto* panel = DRXNew<BLXCLAShapePatchFromCurves2Panel>(GetMainPanel());
  if (panel) SetPanel(panel);
}

BLXCLAShapePatchFromCurves2Panel* BLXCLAShapePatchFromCurves2Cmd::GetPfcPanel() {
  // Null if no panel is set or it is of another class, so callers check the result.
  return dynamic_cast<BLXCLAShapePatchFromCurves2Panel*>(GetPanel());
}

void BLXCLAShapePatchFromCurves2Cmd::CreateSelectionStates() {
  BLXSubCommandHandler* handler = GetSubCommandHandler();
  static const char* const kTitles[] = {"FrameEdge1.Title", "FrameEdge2.Title", "FrameEdge3.Title", "FrameEdge4.Title"};
  for (int k = 1; k <= 4; ++k) {
    auto* title =
        new DRXUnicodeString(DRXMsgCatalog::BuildMessage(kPfcPanelCatalogName, kTitles[k - 1], nullptr, 0, ""));
    // Edge k is tied to sub-command k, its curve selector 48 + k and its support selector 52 + k.
    // For edge 3 these are 51 and 55, the numbers the panel gives them.
    GetSelectionStateHandler().CreateSelectionStateWithSupport(
        handler ? handler->GetSubCommandByID(k) : nullptr, 1, -1, k - 1, nullptr, true, GetPanel(), nullptr, 48 + k, -1,
        -1, -1, -1, -1, title, false, this, 3 + k, 3 + k, nullptr, true, GetPanel(), 52 + k, nullptr, true);
  }
}

void BLXCLAShapePatchFromCurves2Cmd::CreateFeature(DRXBaseUnknown_var& ioFeature) {
  BLXIFeatureFactory_var factory(BLXFeatureBase::GetCurrentFeatContainer());
  // Cleared before the factory is tested, so that each failure path leaves the caller with null
  // rather than an earlier feature.
  ioFeature = nullptr;
  if (!factory) {
    BLXSoftAssertion(kPfcCmdSource, kAtNoFeatureFactory);
    return;
  }
  DRXBaseUnknown_var feature;
  if (SUCCEEDED(factory->CreateFeature(IID_BLXIPatchFromCurves2, feature))) ioFeature = feature;
}

void BLXCLAShapePatchFromCurves2Cmd::ConfigureSelectionStateContextMenu(BLXSelectionState* iState,
                                                                        DRXRawCollint& ioItems) {
  if (!iState || !iState->GetSubCommand()) return;
  const int id = iState->GetSubCommand()->GetSubCommandID();
  // Other sub-commands and other selection sets get no additions. Items are appended, so entries
  // already in the list stay.
  if (id < 1 || id > 4 || iState->GetUISelectionSetId() != 1) return;
  for (int item : {31, 0, 7, 0, 37, 0, 6, 0, 22, 3, 57, 3}) ioItems.Append(item);
}

void BLXCLAShapePatchFromCurves2Cmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&, BLXManipulatorFacet*&,
                                                  BLXPanelFacet*& panel, BLXParmFacet*&, BLXSettingsFacet*&,
                                                  BLXDashboardFacet*& dashboard, BLXSelectionFacet*&) {
  // The facets without a parameter name are left as the caller passed them.
  feature = new BLXCLAShapePatchFromCurves2CmdFeatureFacet(this);
  panel = new BLXCLAShapePatchFromCurves2CmdPanelFacet(this);
  dashboard = new BLXCLAShapePatchFromCurves2CmdDashboardFacet();
}

BLXCommandBase* fctCreateBLXCLAShapePatchFromCurves2Cmd(BLXCommandDefinition* iDefinition) {
  return DRXNew<BLXCLAShapePatchFromCurves2Cmd>(iDefinition);
}

namespace {
// Initialising this constant is what registers the creator, so the registration happens with the
// library's static initialisation and needs no call.
const bool kPfcCommandRegistered =
    BLXRegisterCommandCreator("BLXCLAShapePatchFromCurves2Cmd", fctCreateBLXCLAShapePatchFromCurves2Cmd);
}  // namespace

// ---- feature facet ---------------------------------------------------------------------

HRESULT BLXCLAShapePatchFromCurves2CmdFeatureFacet::GetFeatureDataCore() {
  (void)kPfcCommandRegistered;
  if (!command_) return E_FAIL;
  DRXBaseUnknown_var feature = command_->GiveMyFeature();
  BLXIAttributeAccess_var access(feature.get());
  BLXIPropertyAccess_var properties(feature.get());
  BLXCLAShapePatchFromCurves2Panel* panel = command_->GetPfcPanel();
  if (!panel || !access || !properties) return E_FAIL;
  HRESULT status = S_OK;
  // Stops at the first failed read; widgets filled before it keep their new values. The first row
  // returns its error without a report.
  for (int i = 0; i < kPfcBoolRowCount; ++i) {
    unsigned char value = 0;
    status = access->GetBoolAttrib(kPfcBoolRows[i].attribute, value, nullptr);
    if (FAILED(status)) {
      if (i > 0) BLXSoftAssertion(kPfcFacetSource, kAtReadProject2 + 8 * (i - 1));
      return status;
    }
    panel->SetCheckButtonChecked(kPfcBoolRows[i].widget, value != 0);
  }
  int value = 0;
  status = access->GetIntAttrib(A::Alternative, value, nullptr);
  if (FAILED(status)) {
    BLXSoftAssertion(kPfcFacetSource, kAtReadAlternative);
    return status;
  }
  // Kept in the command because no widget shows it; SetFeatureDataCore writes it back from there.
  command_->SetAlternativeCounter(value);
  status = access->GetIntAttrib(A::EdgeCount, value, nullptr);
  if (FAILED(status)) {
    BLXSoftAssertion(kPfcFacetSource, kAtReadEdgeCount);
    return status;
  }
  // Combo index 0 stands for two edges, so a count of 4 selects index 2.
  panel->SetComboIndex(kPfcEdgeCountCombo, value - 2);
  status = access->GetIntAttrib(A::FormulaAlignment, value, nullptr);
  if (FAILED(status)) {
    BLXSoftAssertion(kPfcFacetSource, kAtReadFormulaAlignment);
    return status;
  }
  panel->SetContinuityValue(kPfcFormulaContinuity, PfcAlignmentToContinuity(value));
  return status;
}

HRESULT BLXCLAShapePatchFromCurves2CmdFeatureFacet::SetFeatureDataCore() {
  if (!command_) return E_FAIL;
  DRXBaseUnknown_var feature = command_->GiveMyFeature();
  BLXIAttributeAccess_var access(feature.get());
  BLXIPropertyAccess_var properties(feature.get());
  BLXCLAShapePatchFromCurves2Panel* panel = command_->GetPfcPanel();
  if (!access || !panel || !properties) return E_FAIL;
  HRESULT status = S_OK;
  // The loop and the steps after it run only while the status is good, so the first failure is
  // returned. Attributes written before it are not rolled back.
  for (int i = 0; i < kPfcBoolRowCount && SUCCEEDED(status); ++i)
    status =
        access->SetBoolAttrib(kPfcBoolRows[i].attribute, panel->GetCheckButtonChecked(kPfcBoolRows[i].widget), nullptr);
  if (SUCCEEDED(status)) status = access->SetIntAttrib(A::Alternative, command_->GetAlternativeCounter(), nullptr);
  if (SUCCEEDED(status))
    status = access->SetIntAttrib(A::EdgeCount, panel->GetComboIndex(kPfcEdgeCountCombo) + 2, nullptr);
  if (SUCCEEDED(status))
    status = access->SetIntAttrib(A::FormulaAlignment,
                                  PfcContinuityToAlignment(panel->GetContinuityValue(kPfcFormulaContinuity)), nullptr);
  return status;
}

bool BLXCLAShapePatchFromCurves2CmdFeatureFacet::ApplyActionCore(bool) {
  if (!command_) return false;
  BLXIAttributeAccess_var access = PfcFeatureAccess(command_);
  BLXFeatureBase* base = command_->GetFeatureBase();
  // An empty or absent feature has no result to take over, so the counter then keeps its value.
  const bool empty = !base || base->IsObjectEmpty();
  int value = -1;
  // A failed read is reported but does not fail the apply; the method still returns true.
  if (!access || FAILED(access->GetIntAttrib(A::ResAlternative, value, nullptr)))
    BLXSoftAssertion(kPfcFacetSource, kAtReadResAlternative);
  else if (!empty)
    command_->SetAlternativeCounter(value);
  if (BLXCLAShapePatchFromCurves2Panel* panel = command_->GetPfcPanel())
    panel->SetEnabled(kPfcAlternativeButton, panel->GetComboIndex(kPfcEdgeCountCombo) + 2 < 4);
  return true;
}

// ---- panel facet -----------------------------------------------------------------------

int BLXCLAShapePatchFromCurves2CmdPanelFacet::PanelCBCore(int iWidget) {
  if (!command_) return 0;
  BLXCLAShapePatchFromCurves2Panel* panel = command_->GetPfcPanel();
  BLXIAttributeAccess_var access = PfcFeatureAccess(command_);
  if (iWidget == kPfcEdgeCountCombo) {
    // Another edge count makes the earlier alternative meaningless, so counter and stored result
    // both return to -1. The count goes to the feature at once, without waiting for
    // SetFeatureDataCore.
    command_->SetAlternativeCounter(-1);
    if (access) {
      access->SetIntAttrib(A::EdgeCount, (panel ? panel->GetComboIndex(kPfcEdgeCountCombo) : -1) + 2, nullptr);
      access->SetIntAttrib(A::ResAlternative, -1, nullptr);
    }
    return 1;
  }
  if (iWidget >= 49 && iWidget <= 56) return 0;
  if (iWidget >= 57 && iWidget <= 60) {
    auto* curves = dynamic_cast<BLXPrepareCurvesSubCmd*>(
        command_->GetSubCommandHandler() ? command_->GetSubCommandHandler()->GetSubCommandByID(iWidget - 56) : nullptr);
    if (curves) {
      const int value = panel ? panel->GetContinuityValue(iWidget) : 0;
      // Same mapping as PfcContinuityToAlignment: widget 58 showing 3 requires continuity 2 from
      // sub-command 2. A missing panel gives 0.
      curves->SetRequiredContinuity(value >= 2 && value <= 4 ? value - 1 : 0);
    }
    return 1;
  }
  if (iWidget >= 70 && iWidget <= 73) {
    // Pairs 70 with 72 and 71 with 73, the reparametrization buttons of edges 1 and 3, and of
    // edges 2 and 4. The button just checked wins and its partner is cleared, so a callback never
    // leaves both checked.
    const int partner = iWidget <= 71 ? iWidget + 2 : iWidget - 2;
    if (panel && panel->GetCheckButtonChecked(iWidget) && panel->GetCheckButtonChecked(partner))
      panel->SetCheckButtonChecked(partner, false);
    return 1;
  }
  if (iWidget == kPfcAlternativeButton) {
    // Builds on the counter that ApplyActionCore took from the last result: after a result of 2, a
    // click requests 6. The stored result is reset to -1.
    command_->SetAlternativeCounter(command_->GetAlternativeCounter() + 4);
    if (access) access->SetIntAttrib(A::ResAlternative, -1, nullptr);
    return 1;
  }
  if ((iWidget >= 61 && iWidget <= 69) || iWidget == kPfcAdaptButton) return 1;
  return 0;
}

void BLXCLAShapePatchFromCurves2CmdPanelFacet::SetDependentWidgetsCore() {
  if (!command_) return;
  BLXCLAShapePatchFromCurves2Panel* panel = command_->GetPfcPanel();
  if (!panel) return;
  const int n = panel->GetComboIndex(kPfcEdgeCountCombo) + 2;
  static const char* const kIcons[] = {"TwoEdges", "ThreeEdges", "FourEdges"};
  // The guard keeps the icon index in range: a combo without a selection can give a count of 1,
  // which would index -1.
  if (n >= 2 && n <= 4) panel->SetIcon(kPfcEdgeCountLabel, kIcons[n - 2]);
  const bool three = n > 2, four = n > 3;
  // Includes button 70 of edge 1, because its partner belongs to edge 3. Likewise 71 of edge 2
  // waits for the fourth edge in the next line.
  for (int id : {64, 68, 70, 72, 40, 59}) panel->SetEnabled(id, three);
  for (int id : {65, 69, 71, 73, 41, 60}) panel->SetEnabled(id, four);
  panel->SetEnabled(kPfcAdaptButton, n < 4);
  BLXSubCommandHandler* handler = command_->GetSubCommandHandler();
  const bool on[] = {three, four};
  for (int k = 3; k <= 4; ++k)
    if (auto* curves = dynamic_cast<BLXPrepareCurvesSubCmd*>(handler ? handler->GetSubCommandByID(k) : nullptr)) {
      // An edge beyond the count must not be required to have a curve. With three edges, the check
      // stays on for sub-command 3 and goes off for 4, whose manipulators are also hidden.
      curves->ConfigureCheckForExactNumberOfChains(on[k - 3], 1);
      curves->ConfigureCheckForExactNumberOfLinks(on[k - 3], 1);
      if (n < k) curves->HideContinuityManipulators();
    }
  // Besides fewer than four edges, the button needs a command that could be confirmed now.
  panel->SetEnabled(kPfcAlternativeButton, n < 4 && command_->ComputeOKSensitivity());
}

// ---- dashboard facet -------------------------------------------------------------------

void BLXCLAShapePatchFromCurves2CmdDashboardFacet::GetDashboardItemsCore(std::vector<int>& ioItems) {
  // Appends after whatever the list already holds.
  ioItems.insert(ioItems.end(), {6, 7, 13, 17, 21, 22});
}
