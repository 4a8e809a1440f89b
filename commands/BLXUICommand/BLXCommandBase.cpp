// BLXCommandBase and BLXSubCommandBase: the eight bases, the access objects,
// their configuration and the creation and edition checks with sub-commands.
#include "BLXCommandBase.h"

DRX_IMPLEMENT_CLASS(BLXCommandBase, BLXStateCommand)

namespace {

template <class T>
void DeleteAndClear(T*& p) {
  delete p;
  p = nullptr;
}

// Connects one base to the access objects and the state command.
template <class Base>
void ConnectBase(Base* base, BLXFacetsAccess* facets, BLXBasesAccess* bases, BLXIStateCommandAccess* command) {
  if (!base) return;
  base->AddFacetsAccess(facets);
  base->AddBasesAccess(bases);
  base->AddStateCommand(command);
}

// Steps 1 to 3 of Configure: the bases access, the facets, the facets access.
template <class Owner>
void CreateAccessObjects(Owner& owner, BLXBasesAccessAdapter*& bases, BLXFacetsAccessAdapter*& facets) {
  bases = new BLXBasesAccessAdapter(owner.GetDashboardBase(), owner.GetDisplayBase(), owner.GetFeatureBase(),
                                    owner.GetManipulatorBase(), owner.GetPanelBase(), owner.GetParmBase(),
                                    owner.GetSettingsBase(), owner.GetSubCommandHandler());
  BLXFeatureFacet* feature = nullptr;
  BLXDisplayFacet* display = nullptr;
  BLXManipulatorFacet* manipulator = nullptr;
  BLXPanelFacet* panel = nullptr;
  BLXParmFacet* parm = nullptr;
  BLXSettingsFacet* settings = nullptr;
  BLXDashboardFacet* dashboard = nullptr;
  BLXSelectionFacet* selection = nullptr;
  owner.CreateFacets(feature, display, manipulator, panel, parm, settings, dashboard, selection);
  facets = new BLXFacetsAccessAdapter(feature, display, manipulator, panel, parm, settings, dashboard, selection);
}

}  // namespace

// ---- BLXCommandBase ------------------------------------------------------------------

BLXCommandBase::BLXCommandBase(BLXCommandDefinition* iDefinition)
    : BLXStateCommand(iDefinition, iDefinition ? iDefinition->GetSpecObjToEdit() : DRXISpecObject_var()) {
  dashboard_ = new BLXDashboardBase(true);
  display_ = new BLXDisplayBase(true);
  feature_ = new BLXFeatureBase(true);
  manipulator_ = new BLXManipulatorBase();
  panel_ = new BLXPanelBase();
  parm_ = new BLXParmBase();
  settings_ = new BLXSettingsBase();
  subCommands_ = new BLXSubCommandHandler();
}

BLXCommandBase::~BLXCommandBase() {
  AddBasesAccess(nullptr);
  DeleteAndClear(basesAccessAdapter_);
  DeleteAndClear(facetsAccess_);
  DeleteAndClear(dashboard_);
  DeleteAndClear(display_);
  DeleteAndClear(feature_);
  DeleteAndClear(manipulator_);
  DeleteAndClear(panel_);
  DeleteAndClear(parm_);
  DeleteAndClear(settings_);
  DeleteAndClear(subCommands_);
}

DRXString BLXCommandBase::GetResourceFilename(int i) {
  return i <= 0 ? DRXString("BLXCommandBase") : BLXStateCommand::GetResourceFilename(i - 1);
}
DRXString BLXCommandBase::GetResourceClass(int i) {
  return i <= 0 ? DRXString("BLXCommandBase") : BLXStateCommand::GetResourceClass(i - 1);
}
int BLXCommandBase::IsOtherResourceFile(int i) {
  return i <= 0 ? 0 : BLXStateCommand::IsOtherResourceFile(i - 1);
}

void BLXCommandBase::Configure() {
  CreateAccessObjects(*this, basesAccessAdapter_, facetsAccess_);
  AddBasesAccess(basesAccessAdapter_);
  if (!dashboard_ || !display_ || !feature_ || !manipulator_ || !panel_ || !parm_ || !settings_) return;
  ConnectBase(panel_, facetsAccess_, basesAccessAdapter_, this);
  ConnectBase(parm_, facetsAccess_, basesAccessAdapter_, this);
  ConnectBase(manipulator_, facetsAccess_, basesAccessAdapter_, this);
  ConnectBase(&GetSelectionStateHandler(), facetsAccess_, basesAccessAdapter_, this);
  ConnectBase(display_, facetsAccess_, basesAccessAdapter_, this);
  ConnectBase(feature_, facetsAccess_, basesAccessAdapter_, this);
  ConnectBase(settings_, facetsAccess_, basesAccessAdapter_, this);
  ConnectBase(dashboard_, facetsAccess_, basesAccessAdapter_, this);
}

void BLXCommandBase::CheckObjectInCreationModeWithSubCmds() {
  CheckObjectInCreationMode();
  if (!subCommands_) return;
  for (int i = 1; i <= subCommands_->GetNumber(); ++i)
    if (BLXSubCommand* sub = subCommands_->GetSubCommand(i)) sub->CheckObjectInCreationMode();
}

void BLXCommandBase::CheckObjectInEditionModeWithSubCmds() {
  CheckObjectInEditionMode();
  if (!subCommands_) return;
  for (int i = 1; i <= subCommands_->GetNumber(); ++i)
    if (BLXSubCommand* sub = subCommands_->GetSubCommand(i)) sub->CheckObjectInEditionMode();
}

BLXManipulatorHandler* BLXCommandBase::GetManips() {
  return manipulator_ ? manipulator_->GetManips() : nullptr;
}

void BLXCommandBase::SetPanel(BLXSubPanel* panel) {
  if (panel_) panel_->SetPanel(panel);
}

BLXSubPanel* BLXCommandBase::GetPanel() {
  return panel_ ? panel_->GetPanel() : nullptr;
}

// ---- BLXSubCommandBase ---------------------------------------------------------------

BLXSubCommandBase::BLXSubCommandBase(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID)
    : command_(iCommand), id_(iSubCommandID), parentWidget_(iParentWidgetID) {
  dashboard_ = new BLXDashboardBase(false);
  display_ = new BLXDisplayBase(false);
  feature_ = new BLXFeatureBase(false);
  manipulator_ = new BLXManipulatorBase();
  panel_ = new BLXPanelBase();
  parm_ = new BLXParmBase();
  settings_ = new BLXSettingsBase();
  subCommands_ = new BLXSubCommandHandler();
}

BLXSubCommandBase::~BLXSubCommandBase() {
  DeleteAndClear(basesAccess_);
  DeleteAndClear(facetsAccess_);
  DeleteAndClear(dashboard_);
  DeleteAndClear(display_);
  DeleteAndClear(feature_);
  DeleteAndClear(manipulator_);
  DeleteAndClear(panel_);
  DeleteAndClear(parm_);
  DeleteAndClear(settings_);
  DeleteAndClear(subCommands_);
  command_ = nullptr;
  another_ = nullptr;
}

void BLXSubCommandBase::Configure() {
  CreateAccessObjects(*this, basesAccess_, facetsAccess_);
  ConnectBase(panel_, facetsAccess_, basesAccess_, command_);
  ConnectBase(parm_, facetsAccess_, basesAccess_, command_);
  ConnectBase(manipulator_, facetsAccess_, basesAccess_, command_);
  ConnectBase(settings_, facetsAccess_, basesAccess_, command_);
  ConnectBase(feature_, facetsAccess_, basesAccess_, command_);
  ConnectBase(display_, facetsAccess_, basesAccess_, command_);
  ConnectBase(dashboard_, facetsAccess_, basesAccess_, command_);
}

BLXManipulatorHandler* BLXSubCommandBase::GetManips() {
  return manipulator_ ? manipulator_->GetManips() : nullptr;
}

void BLXSubCommandBase::SetPanel(BLXSubPanel* panel) {
  if (panel_) panel_->SetPanel(panel);
}

BLXSubPanel* BLXSubCommandBase::GetPanel() {
  return panel_ ? panel_->GetPanel() : nullptr;
}
