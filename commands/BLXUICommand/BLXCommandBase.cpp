// BLXCommandBase and BLXSubCommandBase: the eight bases, the access objects,
// their configuration and the creation and edition checks with sub-commands.
#include "BLXCommandBase.h"

// Builds the set of objects a command or sub-command works with and wires them together.
// BLXBasesOwner makes the bases in its constructor; Configure later adds the access objects, asks
// the concrete class for its facets and connects the bases to one state command, which is the
// command itself or, for a sub-command, its parent. Configure therefore has to follow construction
// and come before the bases need each other. Creation and edition checks run on the command first
// and then on its sub-commands, and registration lets the host build a command from its
// definition.
DRX_IMPLEMENT_CLASS(BLXCommandBase, BLXStateCommand)

namespace {

template <class T>
void DeleteAndClear(T*& p) {
  delete p;
  p = nullptr;
}

}  // namespace

// ---- BLXBasesOwner -------------------------------------------------------------------

BLXBasesOwner::BLXBasesOwner(bool ofCommand) {
  dashboard_ = new BLXDashboardBase(ofCommand);
  display_ = new BLXDisplayBase(ofCommand);
  feature_ = new BLXFeatureBase(ofCommand);
  manipulator_ = new BLXManipulatorBase();
  panel_ = new BLXPanelBase();
  parm_ = new BLXParmBase();
  settings_ = new BLXSettingsBase();
  subCommands_ = new BLXSubCommandHandler();
}

BLXBasesOwner::~BLXBasesOwner() {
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
}

// Cannot run from the constructor, because CreateFacets is pure virtual there and needs the
// finished concrete object. Call it once per owner: both pointers are assigned without deleting an
// earlier object.
void BLXBasesOwner::CreateAccessObjects() {
  basesAccess_ =
      new BLXBasesAccessAdapter(dashboard_, display_, feature_, manipulator_, panel_, parm_, settings_, subCommands_);
  BLXFeatureFacet* feature = nullptr;
  BLXDisplayFacet* display = nullptr;
  BLXManipulatorFacet* manipulator = nullptr;
  BLXPanelFacet* panel = nullptr;
  BLXParmFacet* parm = nullptr;
  BLXSettingsFacet* settings = nullptr;
  BLXDashboardFacet* dashboard = nullptr;
  BLXSelectionFacet* selection = nullptr;
  // On the first run GetBasesAccess already answers during this call, while GetFacetsAccess is
  // still null.
  CreateFacets(feature, display, manipulator, panel, parm, settings, dashboard, selection);
  facetsAccess_ =
      new BLXFacetsAccessAdapter(feature, display, manipulator, panel, parm, settings, dashboard, selection);
}

void BLXBasesOwner::Connect(BLXCommonBase* base, BLXIStateCommandAccess* command) {
  if (!base) return;
  base->AddFacetsAccess(facetsAccess_);
  base->AddBasesAccess(basesAccess_);
  base->AddStateCommand(command);
}

BLXManipulatorHandler* BLXBasesOwner::GetManips() {
  return manipulator_ ? manipulator_->GetManips() : nullptr;
}

void BLXBasesOwner::SetPanel(BLXSubPanel* panel) {
  if (panel_) panel_->SetPanel(panel);
}

BLXSubPanel* BLXBasesOwner::GetPanel() {
  return panel_ ? panel_->GetPanel() : nullptr;
}

// ---- BLXCommandBase ------------------------------------------------------------------

BLXCommandBase::BLXCommandBase(BLXCommandDefinition* iDefinition)
    : BLXStateCommand(iDefinition, iDefinition ? iDefinition->GetSpecObjToEdit() : DRXISpecObject_var()),
      BLXBasesOwner(true) {}

// The bases go with BLXBasesOwner, before the state command part.
BLXCommandBase::~BLXCommandBase() {
  // Detaches the state command part, whose destructor runs after the bases are deleted; without an
  // access object its accessors return null.
  AddBasesAccess(nullptr);
}

// i counts levels up the class chain and each level takes one off. With i = 2 this calls
// BLXStateCommand with 1, which calls DRXStStateCommand with 0.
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
  CreateAccessObjects();
  AddBasesAccess(GetBasesAccess());
  // One missing base leaves them all unconnected, although the access objects exist by now. The
  // sub-command handler is not part of this test.
  if (!GetDashboardBase() || !GetDisplayBase() || !GetFeatureBase() || !GetManipulatorBase() || !GetPanelBase() ||
      !GetParmBase() || !GetSettingsBase())
    return;
  Connect(GetPanelBase(), this);
  Connect(GetParmBase(), this);
  Connect(GetManipulatorBase(), this);
  // The selection state handler comes from the state command part, not from the owner, so a
  // sub-command's Configure has no such line.
  Connect(&GetSelectionStateHandler(), this);
  Connect(GetDisplayBase(), this);
  Connect(GetFeatureBase(), this);
  Connect(GetSettingsBase(), this);
  Connect(GetDashboardBase(), this);
}

void BLXCommandBase::CheckObjectInCreationModeWithSubCmds() {
  CheckObjectInCreationMode();
  BLXSubCommandHandler* handler = GetSubCommandHandler();
  if (!handler) return;
  // Sub-command indexes start at 1: two sub-commands are fetched as 1 and 2. An index that yields
  // null is skipped.
  for (int i = 1; i <= handler->GetNumber(); ++i)
    if (BLXSubCommand* sub = handler->GetSubCommand(i)) sub->CheckObjectInCreationMode();
}

void BLXCommandBase::CheckObjectInEditionModeWithSubCmds() {
  CheckObjectInEditionMode();
  BLXSubCommandHandler* handler = GetSubCommandHandler();
  if (!handler) return;
  for (int i = 1; i <= handler->GetNumber(); ++i)
    if (BLXSubCommand* sub = handler->GetSubCommand(i)) sub->CheckObjectInEditionMode();
}

// ---- BLXSubCommandBase ---------------------------------------------------------------

BLXSubCommandBase::BLXSubCommandBase(BLXStateCommand* iCommand, int iSubCommandID, int iParentWidgetID)
    : BLXBasesOwner(false), command_(iCommand), id_(iSubCommandID), parentWidget_(iParentWidgetID) {}

BLXSubCommandBase::~BLXSubCommandBase() {
  // The parent command is borrowed, so it is cleared and not deleted.
  command_ = nullptr;
  another_ = nullptr;
}

BLXFacetsAccess* BLXSubCommandBase::GetSubCommandFacets() const {
  // The cast is needed because the accessor is non-const and returns a reference to the pointer;
  // nothing is changed. The result is null until Configure has run.
  return const_cast<BLXSubCommandBase*>(this)->GetFacetsAccess();
}

// Connects the bases to the parent command. Connect skips a null base, so a missing one does not
// stop the others here.
void BLXSubCommandBase::Configure() {
  CreateAccessObjects();
  Connect(GetPanelBase(), command_);
  Connect(GetParmBase(), command_);
  Connect(GetManipulatorBase(), command_);
  Connect(GetSettingsBase(), command_);
  Connect(GetFeatureBase(), command_);
  Connect(GetDisplayBase(), command_);
  Connect(GetDashboardBase(), command_);
}

// ---- creators ------------------------------------------------------------------------

bool BLXRegisterCommandCreator(const char* className, BLXCommandCreator creator) {
  if (!creator) return false;
  // The function pointer is captured by value, so the host can call the lambda long after this
  // function has returned.
  return DRXRegisterCommandCreator(className, [creator](void* data) -> DRXCommand* {
    // The header's data is the definition of an own command (its own adapter).
    auto* definition = static_cast<BLXCommandDefinitionBLIXAdapter*>(data);
    return definition ? creator(definition) : nullptr;
  });
}
