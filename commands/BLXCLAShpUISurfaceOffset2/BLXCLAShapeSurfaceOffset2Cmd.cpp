// The surface-offset command: construction with its sub-commands, panel,
// selection states, feature creation, facets, the edition check and the two
// preview queries; the plug-in's registrations and class-object entry.
#include "BLXCLAShapeSurfaceOffset2Cmd.h"

#include <cstdlib>

#include "BLXAssertion.h"
#include "BLXCLAShapeSurfaceOffset2Facets.h"
#include "BLXGeoUtils.h"
#include "BLXInspectionItf.h"
#include "DRXAllocation.h"
#include "DRXComponentRuntime.h"
#include "DRXGSMMultiSel.h"
#include "DRXMsgCatalog.h"

// Runs the surface-offset command over two feature models: a main feature that keeps both surface
// lists itself, and a multi-selection whose elements each carry their own data. The constructor
// attaches three sub-commands, whose panels CreatePanel then places. IsMultiSelection decides
// between the models, and the list queries and selection states must follow the same choice. The
// manipulator facet asks this class for surface lists and for preview points and directions.
// Loading the module registers the command's creator, and the class-object entry at the end serves
// the module's class.
#define DRX_GUID(name, text) DRX_GUID_DEFINE(name, text)
#include "BLXCLAShpUISurfaceOffset2Identifiers.def"
#undef DRX_GUID

namespace {

constexpr const char* kSurfaceOffset2CmdSource = "BLXCLAShpUISurfaceOffset2.m/src/BLXCLAShapeSurfaceOffset2Cmd";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoNewFeature = 211;
constexpr int kAtEditTypeUnread = 352;
// The same position reports a failed read of the flag and a failed attempt to clear it.
constexpr int kAtEditFlagUnread = 359;

namespace W = BLXSurfaceOffset2Widgets;
namespace A = BLXSurfaceOffset2Attributes;

// The preview inspection on the feature's geometry factory, or null.
BLXISurfaceOffset2PreviewInspection_var SurfaceOffset2MakePreview(DRXBaseUnknown* feature) {
  // Each step can fail on its own: no geometry factory, no inspection, or an inspection without
  // the preview interface. All of them end in a null pointer, so callers need just one test before
  // they use the result.
  DRXGeoFactory_var factory = BLXGeoUtils::GetGeoFactory(feature);
  if (!factory) return BLXISurfaceOffset2PreviewInspection_var();
  BLXIBaseInspection_var base;
  if (FAILED(BLXCreateBaseInspection(IID_BLXISurfaceOffset2PreviewInspection, base, factory)) || !base)
    return BLXISurfaceOffset2PreviewInspection_var();
  return BLXISurfaceOffset2PreviewInspection_var(base.get());
}

}  // namespace

BLXCLAShapeSurfaceOffset2Cmd::BLXCLAShapeSurfaceOffset2Cmd(BLXCommandDefinition* iDefinition)
    : BLXCommandBase(iDefinition) {
  // The command is configured before the sub-commands are built, since each of them takes this
  // command as its owner. InitCommand comes last, when all three are configured and attached.
  Configure();
  const bool approximationFlags[11] = {true, true, true, true, true, false, true, true, true, true, false};
  auto* approximation = new BLXApproximationSubCmd(this, 2, W::TabContainer1, 0, approximationFlags, -1);
  approximation->Configure();
  GetSubCommandHandler()->AttachSubCommand(approximation);
  auto* output = new BLXOutputSubCmd(this, 3, W::TabContainer1, nullptr);
  output->Configure();
  GetSubCommandHandler()->AttachSubCommand(output);
  auto* result = new BLXResultSubCmd(this, 1, W::FrameOutput, true, true, true, true, true, 0, 3, false, 249, false);
  // The deviation item is added before Configure, unlike the other two sub-commands, which have
  // nothing to add between construction and configuration.
  result->AddDeviationItem(0, 0, 0, "CheckButtonMax", BLXResultSubCmd::_UndefinedID, true);
  result->Configure();
  GetSubCommandHandler()->AttachSubCommand(result);
  BLXStateCommand::InitCommand();
}

BLXCLAShapeSurfaceOffset2Cmd::~BLXCLAShapeSurfaceOffset2Cmd() = default;

DRXString BLXCLAShapeSurfaceOffset2Cmd::GetResourceFilename(int i) {
  // Level 0 names this class's own resource and higher levels are passed to the base class one
  // step down: level 2 here is level 1 there. GetResourceClass and IsOtherResourceFile count in
  // the same way, so the three must stay in step.
  return i <= 0 ? DRXString("BLXCLAShapeSurfaceOffset2Cmd") : BLXCommandBase::GetResourceFilename(i - 1);
}
DRXString BLXCLAShapeSurfaceOffset2Cmd::GetResourceClass(int i) {
  return i <= 0 ? DRXString("BLXCLAShapeSurfaceOffset2Cmd") : BLXCommandBase::GetResourceClass(i - 1);
}
int BLXCLAShapeSurfaceOffset2Cmd::IsOtherResourceFile(int i) {
  return i <= 0 ? 0 : BLXCommandBase::IsOtherResourceFile(i - 1);
}

void BLXCLAShapeSurfaceOffset2Cmd::CreatePanel() {
  // The panel is created and set first, because the sub-panels below take it as their parent.
  auto* panel = new BLXCLAShapeSurfaceOffset2Panel(GetMainPanel());
  SetPanel(panel);
  // The sub-commands' panels sit in the panel's frames.
  BLXSubCommandHandler* handler = GetSubCommandHandler();
  // Sub-commands are numbered from 1, so the loop includes GetNumber() itself. A missing handler
  // ends it at once.
  for (int i = 1; handler && i <= handler->GetNumber(); ++i)
    if (auto* sub = dynamic_cast<BLXSubCommandBase*>(handler->GetSubCommand(i))) {
      DRXString name;
      // The name comes from the sub-command's ID and not from its position: the approximation
      // sub-command is attached first but has ID 2, so its panel is "SubPanel2".
      name.BuildFromNum(sub->GetSubCommandID(), "SubPanel%d");
      sub->SetPanel(sub->CreateSubPanel(panel, name));
    }
}

bool BLXCLAShapeSurfaceOffset2Cmd::IsMultiSelection() {
  // The test is whether the feature offers the multi-selection interface. It is made again on each
  // call, so the answer follows the feature the command holds at that moment.
  DRXIGSMMultiSel_var multi(GiveMyFeature().get());
  return static_cast<bool>(multi);
}

void BLXCLAShapeSurfaceOffset2Cmd::CreateSelectionStates() {
  const bool multi = IsMultiSelection();
  const DRXUnicodeString label =
      DRXMsgCatalog::BuildMessage("BLXCLAShapeSurfaceOffset2Panel", "LabelSelectionElement.Title", nullptr, 0, "");
  if (BLXSubPanel* panel = GetPanel())
    if (DRXDialog* widget = panel->GetWidget(W::LabelSelectionElement)) widget->SetTitle(label);
  BLXSelectionStateHandler& handler = GetSelectionStateHandler();
  // In a multi-selection each selector is tied to the component of its own offset type. A main
  // feature holds both lists in one component, so both selectors name that one. These components
  // must match those read by GetSurfaceList.
  handler.CreateSelectionState("SurfaceSelSet", 0, multi ? &IID_BLXISurfaceOffset2 : &IID_BLXISurfaceOffset2Main,
                               W::SurfaceSelSet);
  handler.CreateSelectionState("SurfaceVariableSelSet", multi ? 0 : 1,
                               multi ? &IID_BLXISurfaceOffset2Variable : &IID_BLXISurfaceOffset2Main,
                               W::SurfaceVariableSelSet);
}

void BLXCLAShapeSurfaceOffset2Cmd::CreateFeature(DRXBaseUnknown_var& oFeature) {
  // Presence counts, the value does not; read once for the life of the process.
  static const bool kMultiSelectionModel = std::getenv("WKTR19HF10SurfaceOffset") != nullptr;
  // The output is cleared first, so a missing container or a failed creation leaves it null. The
  // method returns nothing else, so a null feature is the caller's sign of failure.
  oFeature = nullptr;
  BLXIFeatureFactory_var factory(BLXFeatureBase::GetCurrentFeatContainer());
  if (factory) {
    DRXBaseUnknown_var feature;
    if (SUCCEEDED(factory->CreateFeature(kMultiSelectionModel ? IID_BLXISurfaceOffset2 : IID_BLXISurfaceOffset2Main,
                                         feature)))
      oFeature = feature;
  }
  if (!oFeature) BLXSoftAssertion(kSurfaceOffset2CmdSource, kAtNoNewFeature);
}

void BLXCLAShapeSurfaceOffset2Cmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*& display,
                                                BLXManipulatorFacet*& manipulator, BLXPanelFacet*& panel,
                                                BLXParmFacet*& parm, BLXSettingsFacet*& settings,
                                                BLXDashboardFacet*& dashboard, BLXSelectionFacet*& selection) {
  // Every output is assigned, including the two facets this command does not have, so the caller
  // never reads an unset pointer.
  panel = new BLXCLAShapeSurfaceOffset2PanelFacet(this);
  parm = new BLXCLAShapeSurfaceOffset2ParmFacet();
  manipulator = new BLXCLAShapeSurfaceOffset2ManipulatorFacet(this);
  feature = new BLXCLAShapeSurfaceOffset2FeatureFacet(this);
  dashboard = new BLXCLAShapeSurfaceOffset2DashboardFacet();
  selection = new BLXCLAShapeSurfaceOffset2SelectionFacet(this);
  display = nullptr;
  settings = nullptr;
}

void BLXCLAShapeSurfaceOffset2Cmd::CheckObjectInEditionMode() {
  BLXIAttributeAccess_var access = BLXSurfaceOffset2UI::Access(this);
  // When the flag cannot be read, nothing is changed, because it is then unknown whether there is
  // anything to clear.
  unsigned char basic = 0;
  if (!access ||
      FAILED(access->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic, &IID_BLXISurfaceOffset2Shared))) {
    BLXSoftAssertion(kSurfaceOffset2CmdSource, kAtEditFlagUnread);
    return;
  }
  // From here the flag is set and will be cleared whatever the offset type. With type 2 the user
  // is warned first; with type 1 it is cleared silently; an unreadable type is reported and the
  // flag is still cleared. Once it is cleared, a later check returns on this line.
  if (!basic) return;
  int type = 0;
  if (SUCCEEDED(access->GetIntAttrib(A::OffsetTypeValue, type, &IID_BLXISurfaceOffset2Shared))) {
    if (type == 2)
      BLXWarningDialog::Show(
          "", DRXMsgCatalog::BuildMessage("DRXWarningCatalog", "DRXWarningCatalog.Warning.Title", nullptr, 0, ""),
          DRXMsgCatalog::BuildMessage("BLXCLAShapeSurfaceOffset2Panel", "NoLongerBasicSurface.Title", nullptr, 0, ""),
          DRXUnicodeString(), 0x8000000);
  } else {
    BLXSoftAssertion(kSurfaceOffset2CmdSource, kAtEditTypeUnread);
  }
  if (FAILED(access->SetBoolAttrib(A::UseBasicSurfaceForVariableOffset, 0, &IID_BLXISurfaceOffset2Shared)))
    BLXSoftAssertion(kSurfaceOffset2CmdSource, kAtEditFlagUnread);
}

void BLXCLAShapeSurfaceOffset2Cmd::ActivateCore(DRXCommand*, DRXNotification*) {
  // The adapter may be missing or hold another kind of facet; the cast then gives null and the
  // active selector stays as it is.
  BLXFacetsAccessAdapter* facets = GetFacetsAccess();
  if (auto* selection =
          facets ? dynamic_cast<BLXCLAShapeSurfaceOffset2SelectionFacet*>(facets->Get(BLXFacetsAccess::Selection))
                 : nullptr)
    selection->UpdateSelectionStatesCore();
}

HRESULT BLXCLAShapeSurfaceOffset2Cmd::GetSurfaceList(int type, int mode, BLXListOfSpecObj& list) {
  BLXIAttributeAccess_var access = BLXSurfaceOffset2UI::Access(this);
  // The type is checked before the model, so a wrong type fails the same way for both. Without
  // this test any value other than 1 would be read as variable below.
  if (!access || (type != 1 && type != 2)) return E_FAIL;
  // A multi-selection uses one attribute index and tells the types apart by component; a main
  // feature uses one component and two attribute indices. GetSurfaceListSize must make the same
  // choice, or the arrow count would not match the list.
  if (IsMultiSelection())
    return access->GetListOfSpecObjAttrib(A::Surface, list,
                                          type == 1 ? &IID_BLXISurfaceOffset2 : &IID_BLXISurfaceOffset2Variable, mode);
  return access->GetListOfSpecObjAttrib(type == 1 ? A::Surfaces : A::SurfacesVariable, list,
                                        &IID_BLXISurfaceOffset2Main, mode);
}

HRESULT BLXCLAShapeSurfaceOffset2Cmd::GetSurfaceListSize(int type, int mode, int& size) {
  BLXIAttributeAccess_var access = BLXSurfaceOffset2UI::Access(this);
  if (!access || (type != 1 && type != 2)) return E_FAIL;
  if (IsMultiSelection())
    return access->GetListOfSpecObjSize(A::Surface, size,
                                        type == 1 ? &IID_BLXISurfaceOffset2 : &IID_BLXISurfaceOffset2Variable, mode);
  return access->GetListOfSpecObjSize(type == 1 ? A::Surfaces : A::SurfacesVariable, size, &IID_BLXISurfaceOffset2Main,
                                      mode);
}

HRESULT BLXCLAShapeSurfaceOffset2Cmd::SwitchVariant(int type) {
  // A main feature has no variant to switch, so this counts as success and callers need not ask
  // for the model first.
  if (!IsMultiSelection()) return S_OK;
  BLXIGSMMultiSelVariantManager_var manager(GiveMyFeature().get());
  return manager ? manager->SetVariant(type) : E_FAIL;
}

HRESULT BLXCLAShapeSurfaceOffset2Cmd::ComputeConstantPreview(const DRXListValDRXISpecObject_var& iSurfaces,
                                                             DRXListValDRXMathPoint& oPoints,
                                                             DRXListValDRXMathDirection& oNormals) {
  BLXIAttributeAccess_var access = BLXSurfaceOffset2UI::Access(this);
  // An empty list fails here, before an inspection is created.
  if (!access || iSurfaces.Size() == 0) return E_FAIL;
  BLXISurfaceOffset2PreviewInspection_var preview = SurfaceOffset2MakePreview(GiveMyFeature().get());
  if (!preview) return E_FAIL;
  // The inspection is given a local copy, and the caller's const list is left alone.
  DRXListValDRXISpecObject_var surfaces = iSurfaces;
  DRXISpecObject_var none;
  preview->SetSurfaces(surfaces);
  // A constant offset has no boundary curves, so both directions are set to null explicitly.
  preview->SetUDirection(none);
  preview->SetVDirection(none);
  return preview->GetCenterPointsAndNormals(oPoints, oNormals) ? S_OK : E_FAIL;
}

HRESULT BLXCLAShapeSurfaceOffset2Cmd::ComputeVariablePreview(const DRXListValDRXISpecObject_var& iSurfaces,
                                                             const DRXISpecObject_var& iUDirection,
                                                             const DRXISpecObject_var& iVDirection,
                                                             DRXListValDRXMathPoint& oPoints,
                                                             DRXListValDRXMathDirection& oDirections) {
  BLXIAttributeAccess_var access = BLXSurfaceOffset2UI::Access(this);
  // Both boundary directions are required here, in contrast to the constant preview.
  if (!access || iSurfaces.Size() == 0 || !iUDirection || !iVDirection) return E_FAIL;
  unsigned char basic = 0;
  // An unreadable flag counts as not set and does not stop the preview, since it only selects how
  // the corners are computed.
  if (FAILED(access->GetBoolAttrib(A::UseBasicSurfaceForVariableOffset, basic, &IID_BLXISurfaceOffset2Shared)))
    basic = 0;
  BLXISurfaceOffset2PreviewInspection_var preview = SurfaceOffset2MakePreview(GiveMyFeature().get());
  if (!preview) return E_FAIL;
  DRXListValDRXISpecObject_var surfaces = iSurfaces;
  DRXISpecObject_var u = iUDirection, v = iVDirection;
  preview->SetSurfaces(surfaces);
  preview->SetUDirection(u);
  preview->SetVDirection(v);
  // The manipulator facet passes one surface per call and accepts the result only with four points
  // and four directions.
  return preview->GetCornerPointsAndDirections(basic != 0, oPoints, oDirections) ? S_OK : E_FAIL;
}

// ---- plug-in ---------------------------------------------------------------------------

BLXCommandBase* fctCreateBLXCLAShapeSurfaceOffset2Cmd(BLXCommandDefinition* iDefinition) {
  return DRXNew<BLXCLAShapeSurfaceOffset2Cmd>(iDefinition);
}

namespace {

// The initializer of this constant makes the registration, so it happens when the module is
// loaded. The text must stay equal to the class name under which the command is looked up.
const bool kSurfaceOffset2CmdRegistered =
    BLXRegisterCommandCreator("BLXCLAShapeSurfaceOffset2Cmd", fctCreateBLXCLAShapeSurfaceOffset2Cmd);

// What the module's dictionary line stands for: loading the module registers the command.
class SurfaceOffset2CmdModuleServer : public DRXBaseUnknown {
 public:
  // Mentions the constant so that it counts as used; the registration itself does not depend on
  // creating this object.
  SurfaceOffset2CmdModuleServer() { (void)kSurfaceOffset2CmdRegistered; }
};

}  // namespace

// The entry has C linkage so that it is exported under its plain name. The request is served for
// this module's class ID.
extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<SurfaceOffset2CmdModuleServer>>(clsid, CLSID_BLXCLAShpUISurfaceOffset2,
                                                                               iid, out);
}
