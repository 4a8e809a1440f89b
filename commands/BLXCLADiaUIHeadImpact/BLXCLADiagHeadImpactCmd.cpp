// The head-impact command, its feature, panel, parm, settings and dashboard
// facets.
#include "BLXCLADiagHeadImpactCmd.h"

#include "BLXAssertion.h"
#include "BLXDiagFunctions.h"
#include "BLXFeaturePropertyBase.h"
#include "BLXPatchFromCurvesSubCommands.h"
#include "BLXPrepareSurfaceSubCmd.h"
#include "DRXAllocation.h"
#include "DRXEnvironment.h"
#include "DRXMsgCatalog.h"
#include "DRXViewer.h"

DRX_IMPLEMENT_CLASS(BLXCLADiagHeadImpactCmd, BLXCommandBase)

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoDiagFunctionFactory = 200;

constexpr const char* kHeadImpactCmdSource = "BLXCLADiaUIHeadImpact.m/src/BLXCLADiagHeadImpactCmd";
constexpr const char* kHeadImpactCmdCatalog = "BLXCLADiagHeadImpactCmd";
// The host's texts of the no-texture warning.
constexpr const char* kHostWarningCatalog = "DRXWarningCatalog";
constexpr const char* kHostIsophotesCatalog = "DRXIsophotesAnalysisCmd";

// The result sub-command's undefined identifier.
constexpr int kHeadImpactUndefinedID = -1;

namespace H = BLXDiagHeadImpactAttributes;

// Widgets of the panel.
constexpr int kHiLengthCheck = 2, kHiSharpBendCheck = 3, kHiEdgeCheck = 4, kHiSeparateCheck = 5, kHiIndividualCheck = 6,
              kHiShowNormalsCheck = 7, kHiSeparateParm = 35, kHiIndividualParm = 36, kHiResetButton = 37;
// Panel parameters of the object distances.
constexpr int kHiSeparateParmId = 29, kHiIndividualParmId = 30;

// The Boolean attributes with their check buttons, in transfer order.
constexpr int kHiBoolWidgets[] = {kHiLengthCheck, kHiSeparateCheck, kHiIndividualCheck};

// What the facets need to move data between feature and panel. Each member can be null, so a
// caller tests the ones it uses before going on. The panel is a plain pointer and is not owned
// here.
struct HeadImpactAccess {
  BLXIAttributeAccess_var attributes;
  BLXIPropertyAccess_var properties;
  BLXCLADiagHeadImpactPanel* panel = nullptr;
};

// The feature and panel are looked up again on every call, so a facet keeps no pointer that could
// outlive them. A null command gives a result with all members null.
HeadImpactAccess HeadImpactAcquire(BLXCLADiagHeadImpactCmd* command) {
  HeadImpactAccess a;
  if (!command) return a;
  DRXBaseUnknown* feature = command->GiveMyFeature().get();
  a.attributes = BLXIAttributeAccess_var(feature);
  a.properties = BLXIPropertyAccess_var(feature);
  a.panel = command->GetHeadImpactPanel();
  return a;
}

// The display properties from check buttons 3 and 4, or to them.
void HeadImpactWriteProperties(const HeadImpactAccess& a) {
  // Both properties are written together because a click on one button can change the other as
  // well. The caller must have checked properties and panel.
  a.properties->SetBoolProperty(H::SharpBend, a.panel->GetCheckButtonChecked(kHiSharpBendCheck) ? 1 : 0);
  a.properties->SetBoolProperty(H::Edge, a.panel->GetCheckButtonChecked(kHiEdgeCheck) ? 1 : 0);
}

}  // namespace

// ---- command -------------------------------------------------------------------------

BLXCLADiagHeadImpactCmd::BLXCLADiagHeadImpactCmd(BLXCommandDefinition* iDefinition) : BLXCommandBase(iDefinition) {
  Configure();
  BLXSubCommandHandler* handler = GetSubCommandHandler();
  // Number 1 is the identifier by which PanelCBCore finds this sub-command to show or hide the
  // normals, so the two must change together.
  auto* surface = new BLXPrepareSurfaceSubCmd(this, 1, 8, 0, IID_BLXIDiagHeadImpact, 0, -1, nullptr, true);
  surface->UseDirectionManipulators(1);
  // Attaching takes over the sub-command and sets the pointer to null, so the delete that follows
  // does nothing. Without a handler the pointer is still set and the delete frees the object.
  if (handler) handler->AttachSubCommand(surface);
  delete surface;  // null once attached
  auto* topology = new BLXTopologySubCmd(this, 2, 15, false);
  if (handler) handler->AttachSubCommand(topology);
  delete topology;
  // The result sub-command exists just when this environment variable is set, so code that looks
  // up number 3 must expect null.
  if (DRXGetEnv("BLX_ENABLE_APPLY_MODES")) {
    auto* result = new BLXResultSubCmd(this, 3, 20, false, false, false, false, false, kHeadImpactUndefinedID,
                                       kHeadImpactUndefinedID, false, 249, true);
    if (handler) handler->AttachSubCommand(result);
    delete result;
  }
  InitCommand();
}

BLXCLADiagHeadImpactCmd::~BLXCLADiagHeadImpactCmd() = default;

// Index 0 is this command's own catalogue and higher ones go to the base class shifted by one, so
// i = 2 asks the base for its entry 1. The three resource methods must shift alike, or names and
// classes would no longer match.
DRXString BLXCLADiagHeadImpactCmd::GetResourceFilename(int i) {
  return i <= 0 ? DRXString(kHeadImpactCmdCatalog) : BLXCommandBase::GetResourceFilename(i - 1);
}
DRXString BLXCLADiagHeadImpactCmd::GetResourceClass(int i) {
  return i <= 0 ? DRXString(kHeadImpactCmdCatalog) : BLXCommandBase::GetResourceClass(i - 1);
}
int BLXCLADiagHeadImpactCmd::IsOtherResourceFile(int i) {
  return i <= 0 ? 0 : BLXCommandBase::IsOtherResourceFile(i - 1);
}

void BLXCLADiagHeadImpactCmd::InitCommandCore() {
  DRXFrmLayout* layout = DRXFrmLayout::GetCurrentLayout();
  DRXFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  DRXViewer* viewer = window ? window->GetViewer() : nullptr;
  // The warning appears if there is a viewer and its view mode 8 is 0. Without a layout, window or
  // viewer the command starts silently.
  if (!viewer || viewer->ViewMode(8) != 0) return;
  const DRXUnicodeString title =
      DRXMsgCatalog::BuildMessage(kHostWarningCatalog, "DRXWarningCatalog.Warning.Title", nullptr, 0, "");
  const DRXUnicodeString message =
      DRXMsgCatalog::BuildMessage(kHostIsophotesCatalog, "DRXIsophotesAnalysisCmd.NoTextureMessage", nullptr, 0, "");
  BLXWarningDialog::Show("", title, message, DRXUnicodeString(), 0x8000000);
}

void BLXCLADiagHeadImpactCmd::CreatePanel() {
  auto* panel = DRXNew<BLXCLADiagHeadImpactPanel>(GetMainPanel());
  // If the allocation fails no panel is set. GetHeadImpactPanel() then finds none of this type,
  // and the feature facet's data methods return E_FAIL.
  if (panel) SetPanel(panel);
}

BLXCLADiagHeadImpactPanel* BLXCLADiagHeadImpactCmd::GetHeadImpactPanel() {
  return dynamic_cast<BLXCLADiagHeadImpactPanel*>(GetPanel());
}

void BLXCLADiagHeadImpactCmd::CreateSelectionStates() {
  BLXSelectionStateHandler& handler = GetSelectionStateHandler();
  // The second argument numbers the selection set. SetFeatureSelectionCore uses 1 for the separate
  // and 2 for the individual objects, so these numbers must agree with it.
  handler.CreateSelectionState("ObjectSelSet", 0, &IID_BLXIDiagHeadImpact, 38);
  handler.CreateSelectionState("SeparateObjectsSelSet", 1, nullptr, 39);
  handler.CreateSelectionState("IndividualObjectsSelSet", 2, nullptr, 40);
}

void BLXCLADiagHeadImpactCmd::CreateFeature(DRXBaseUnknown_var& ioFeature) {
  BLXIDiagFunctionFactory_var factory(BLXFeatureBase::GetCurrentFeatContainer());
  // Cleared before the factory is tested, so a caller does not keep an earlier feature when the
  // creation fails.
  ioFeature = nullptr;
  if (!factory) {
    BLXSoftAssertion(kHeadImpactCmdSource, kAtNoDiagFunctionFactory);
    return;
  }
  ioFeature = factory->CreateDiagFunction(IID_BLXIDiagHeadImpact, nullptr, nullptr);
}

void BLXCLADiagHeadImpactCmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&,
                                           BLXManipulatorFacet*& manipulator, BLXPanelFacet*& panel,
                                           BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                                           BLXDashboardFacet*& dashboard, BLXSelectionFacet*&) {
  // The references for the display and selection facets are left as they came in. The parm and
  // dashboard facets are made without the command; the parm facet reaches it through GetCommand().
  feature = new BLXCLADiagHeadImpactFeatureFacet(this);
  panel = new BLXCLADiagHeadImpactPanelFacet(this);
  parm = new BLXCLADiagHeadImpactParmFacet();
  manipulator = new BLXCLADiagHeadImpactManipulatorFacet(this);
  dashboard = new BLXCLADiagHeadImpactDashboardFacet();
  settings = new BLXCLADiagHeadImpactSettingsFacet(this);
}

BLXCommandBase* fctCreateBLXCLADiagHeadImpactCmd(BLXCommandDefinition* iDefinition) {
  return DRXNew<BLXCLADiagHeadImpactCmd>(iDefinition);
}

namespace {
// Initialising this constant registers the creator when the library is loaded, before any command
// is asked for by name.
const bool kHeadImpactCommandRegistered =
    BLXRegisterCommandCreator("BLXCLADiagHeadImpactCmd", fctCreateBLXCLADiagHeadImpactCmd);
}  // namespace

// ---- feature facet ---------------------------------------------------------------------

HRESULT BLXCLADiagHeadImpactFeatureFacet::GetFeatureDataCore() {
  (void)kHeadImpactCommandRegistered;
  // Fills the panel from the feature; SetFeatureDataCore is the way back. Both use the same table,
  // so a button added to one direction is added to the other.
  const HeadImpactAccess a = HeadImpactAcquire(command_);
  if (!a.attributes || !a.properties || !a.panel) return E_FAIL;
  HRESULT status = S_OK;
  // The attribute number is the index into the widget table: 0 sets button 2, 1 sets button 5 and
  // 2 sets button 6. The loop ends at the first failed read, and the later buttons keep their
  // state.
  for (int i = 0; i < 3 && SUCCEEDED(status); ++i) {
    unsigned char value = 0;
    status = a.attributes->GetBoolAttrib(i, value, nullptr);
    if (SUCCEEDED(status)) a.panel->SetCheckButtonChecked(kHiBoolWidgets[i], value != 0);
  }
  // The results of the two property reads are not part of the returned status, so the values start
  // at 0 and the buttons at unchecked.
  unsigned char sharp = 0, edge = 0;
  a.properties->GetBoolProperty(H::SharpBend, sharp);
  a.properties->GetBoolProperty(H::Edge, edge);
  a.panel->SetCheckButtonChecked(kHiSharpBendCheck, sharp != 0);
  a.panel->SetCheckButtonChecked(kHiEdgeCheck, edge != 0);
  return status;
}

HRESULT BLXCLADiagHeadImpactFeatureFacet::SetFeatureDataCore() {
  const HeadImpactAccess a = HeadImpactAcquire(command_);
  if (!a.attributes || !a.properties || !a.panel) return E_FAIL;
  HRESULT status = S_OK;
  for (int i = 0; i < 3 && SUCCEEDED(status); ++i)
    status = a.attributes->SetBoolAttrib(i, a.panel->GetCheckButtonChecked(kHiBoolWidgets[i]) ? 1 : 0, nullptr);
  // The display properties are written even if an attribute failed. The returned status tells
  // about the attributes alone.
  HeadImpactWriteProperties(a);
  return status;
}

// Keeps two lists in step with the selected objects, one distance and one orientation flag for
// each. Set 0 and other numbers have no such lists and return S_OK unchanged.
HRESULT BLXCLADiagHeadImpactFeatureFacet::SetFeatureSelectionCore(int set, const BLXListOfSpecObj& objects) {
  const HeadImpactAccess a = HeadImpactAcquire(command_);
  if (!a.attributes || !a.panel) return E_FAIL;
  const int n = static_cast<int>(objects.size());
  int distances = -1, flags = -1, parmId = -1;
  if (set == 1) {
    distances = H::SeparateDistances, flags = H::SeparateOrientation, parmId = kHiSeparateParmId;
  } else if (set == 2) {
    distances = H::IndividualDistances, flags = H::IndividualOrientation, parmId = kHiIndividualParmId;
  } else {
    return S_OK;
  }
  BLXListOfDouble values;
  BLXListOfInt orientation;
  // A list that cannot be read is left as it is: writing defaults over it
  // would lose every distance of its own.
  HRESULT status = a.attributes->GetListOfParmAttrib(distances, values, nullptr);
  if (FAILED(status)) return status;
  status = a.attributes->GetListOfIntAttrib(flags, orientation, nullptr);
  if (FAILED(status)) return status;
  // New objects start with the distance now in the panel. With stored distances 5 and 7, a panel
  // value of 10 and four objects, the list becomes 5, 7, 10, 10.
  const double d = a.panel->GetParmValueDouble(parmId);
  for (int i = static_cast<int>(values.size()); i < n; ++i) {
    values.push_back(d);
    orientation.push_back(0);
  }
  // Cuts the lists when objects were removed: with one object left, 5 and 7 become 5. It also
  // brings the orientation list to length n if it did not match the distances before.
  values.resize(static_cast<std::size_t>(n));
  orientation.resize(static_cast<std::size_t>(n));
  // The flags are written after the distances and just if those were accepted; a failure of either
  // is returned.
  status = a.attributes->SetListOfParmLengthAttrib(distances, values, nullptr);
  if (SUCCEEDED(status)) status = a.attributes->SetListOfIntAttrib(flags, orientation, nullptr);
  return status;
}

// Tells the user about ignored faces but does not hold up the action: the result is true on each
// path. A failed read or a count of 0 or less shows nothing.
bool BLXCLADiagHeadImpactFeatureFacet::ApplyActionCore(bool) {
  const HeadImpactAccess a = HeadImpactAcquire(command_);
  if (!a.properties) return true;
  int ignored = 0;
  if (FAILED(a.properties->GetDRXLONG32Property(H::IgnoredFaces, ignored)) || ignored <= 0) return true;
  const DRXUnicodeString title =
      DRXMsgCatalog::BuildMessage(kHeadImpactCmdCatalog, "BLXCLADiagHeadImpactCmd.IgnoredFacesTitle", nullptr, 0, "");
  const DRXUnicodeString message =
      DRXMsgCatalog::BuildMessage(kHeadImpactCmdCatalog, "BLXCLADiagHeadImpactCmd.IgnoredFacesMessage", nullptr, 0, "");
  BLXWarningDialog::Show("", title, message, DRXUnicodeString(), 0x100000);
  // Sets the count back so that the next apply does not repeat the warning for the same faces.
  a.properties->SetDRXLONG32Property(H::IgnoredFaces, 0);
  return true;
}

// ---- panel facet -----------------------------------------------------------------------

int BLXCLADiagHeadImpactPanelFacet::PanelCBCore(int iWidget) {
  const HeadImpactAccess a = HeadImpactAcquire(command_);
  if (!a.attributes || !a.properties || !a.panel) return 0;
  switch (iWidget) {
    case kHiSharpBendCheck:
      // Edge display requires sharp-bend display. Switching button 3 off also switches 4 off, and
      // switching 4 on also switches 3 on, so the pair "edge without sharp bend" is not written
      // from here.
      if (!a.panel->GetCheckButtonChecked(kHiSharpBendCheck)) a.panel->SetCheckButtonChecked(kHiEdgeCheck, false);
      HeadImpactWriteProperties(a);
      return 0;
    case kHiEdgeCheck:
      if (a.panel->GetCheckButtonChecked(kHiEdgeCheck)) a.panel->SetCheckButtonChecked(kHiSharpBendCheck, true);
      HeadImpactWriteProperties(a);
      return 0;
    case kHiSeparateCheck:
    case kHiIndividualCheck:
      // Stores the switch in the feature at once and returns 1 if that worked, 0 if not. The edits
      // of the two distance fields below return 1 without writing anything here.
      return SUCCEEDED(
                 a.attributes->SetBoolAttrib(iWidget == kHiSeparateCheck ? H::SeparateEnabled : H::IndividualEnabled,
                                             a.panel->GetCheckButtonChecked(iWidget) ? 1 : 0, nullptr))
                 ? 1
                 : 0;
    case kHiShowNormalsCheck: {
      BLXSubCommandHandler* handler = command_->GetSubCommandHandler();
      // Number 1 is the surface sub-command attached in the constructor. If there is no handler or
      // the type differs, the cast gives null and the click has no effect.
      if (auto* surface = dynamic_cast<BLXPrepareSurfaceSubCmd*>(handler ? handler->GetSubCommandByID(1) : nullptr))
        surface->ShowManipulators(a.panel->GetCheckButtonChecked(kHiShowNormalsCheck));
      return 0;
    }
    case kHiSeparateParm:
    case kHiIndividualParm:
      return 1;
    case kHiResetButton:
      // Writing an empty list removes the stored inversion flags of all shells in one step.
      a.attributes->SetListOfIntAttrib(H::InvertShellFlags, BLXListOfInt(), nullptr);
      return 0;
    default:
      return 0;
  }
}

void BLXCLADiagHeadImpactPanelFacet::SetDependentWidgetsCore() {
  BLXCLADiagHeadImpactPanel* panel = command_ ? command_->GetHeadImpactPanel() : nullptr;
  if (!panel) return;
  // Each distance field can be edited just while its check button is on. This depends on the panel
  // alone and works without a feature.
  panel->SetEnabled(kHiSeparateParm, panel->GetCheckButtonChecked(kHiSeparateCheck));
  panel->SetEnabled(kHiIndividualParm, panel->GetCheckButtonChecked(kHiIndividualCheck));
}

// ---- parm, settings and dashboard facets ---------------------------------------------------

HRESULT BLXCLADiagHeadImpactParmFacet::GetParmDescription(int i, BLXHeadImpactParmDescriptor& ioDescriptor) const {
  if (!IsParmHandled(i)) return E_FAIL;
  // The widget and parameter numbers run parallel to i: for i = 4 the sums are 35 and 29, as in
  // kHiSeparateParm and kHiSeparateParmId, and for i = 5 they are 36 and 30. Renumbering the panel
  // constants means changing these offsets too.
  ioDescriptor = BLXHeadImpactParmDescriptor{i, &IID_BLXIDiagHeadImpact, 31 + i, 25 + i, false, 0};
  return S_OK;
}

HRESULT BLXCLADiagHeadImpactParmFacet::GetParmDescriptionCore(int i, DRXCkeParm*& parm, int& widgetId) {
  BLXHeadImpactParmDescriptor descriptor;
  // The outputs are assigned at the very end, so on each failure path parm and widgetId keep the
  // caller's values.
  if (FAILED(GetParmDescription(i, descriptor))) return E_FAIL;
  DRXStateCommand* host = GetCommand() ? GetCommand()->GetHostCommand() : nullptr;
  BLXIAttributeAccess_var access(host ? host->GiveMyFeature().get() : nullptr);
  DRXCkeParm_var read;
  if (!access || FAILED(access->GetParmAttrib(descriptor.attribute, read, descriptor.component, descriptor.flag)) ||
      !read)
    return E_FAIL;
  // The attribute holds the parameter; the framework takes its own reference.
  parm = read.get();
  widgetId = descriptor.widget;
  return S_OK;
}

void BLXCLADiagHeadImpactSettingsFacet::LoadSettingsCore(DRXSettingRepository*) {
  // The show-normals button is not read from the repository: it starts checked each time the
  // settings are loaded.
  if (BLXCLADiagHeadImpactPanel* panel = command_ ? command_->GetHeadImpactPanel() : nullptr)
    panel->SetCheckButtonChecked(kHiShowNormalsCheck, true);
}

void BLXCLADiagHeadImpactDashboardFacet::GetDashboardItemsCore(std::vector<int>& ioItems) {
  // The items are appended, so entries already in the list stay in front.
  ioItems.insert(ioItems.end(), {9, 10, 11, 20, 21, 22});
}
