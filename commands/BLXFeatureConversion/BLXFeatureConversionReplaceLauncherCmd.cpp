// The replace launcher of a feature conversion, its definition and its feature facet.
#include "BLXFeatureConversionReplaceLauncherCmd.h"

#include "BLXAssertion.h"
#include "BLXFeatureConversion.h"
#include "BLXUIPanels.h"
#include "DRXMsgCatalog.h"

// Finishes a conversion whose old sub-elements have users to re-route. The first activation starts
// the replace operation on the two lists; once that is over, or if no replace command was
// launched, the launcher sends itself its panel's OK. Applying the feature facet then either warns
// that the automatic replace failed or opens the new feature and deletes the old one.
DRX_IMPLEMENT_CLASS(BLXFeatureConversionReplaceLauncherDef, BLXCommandDefinitionBLIXAdapter)
DRX_IMPLEMENT_CLASS(BLXFeatureConversionReplaceLauncherCmd, BLXCommandBase)

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLauncherWithoutFeatures = 95;

constexpr const char* kLauncherFacetSource =
    "BLXFeatureConversion.m/src/BLXFeatureConversionReplaceLauncherCmdFeatureFacet";
constexpr const char* kLauncherCatalog = "BLXFeatureConversionReplaceLauncherCmd";

// The definition the launcher is built on: the state command takes its own
// reference, the creation reference is let go once the command holds it.
BLXCommandDefinition* LauncherDefinition() {
  return new BLXFeatureConversionReplaceLauncherDef();
}

}  // namespace

BLXFeatureConversionReplaceLauncherDef::BLXFeatureConversionReplaceLauncherDef()
    : BLXCommandDefinitionBLIXAdapter(nullptr) {}

BLXFeatureConversionReplaceLauncherCmd::BLXFeatureConversionReplaceLauncherCmd(const DRXBaseUnknown_var& oldFeature,
                                                                               const DRXBaseUnknown_var& newFeature,
                                                                               const BLXListOfSpecObj& replaced,
                                                                               const BLXListOfSpecObj& replacing,
                                                                               int option)
    : BLXCommandBase(LauncherDefinition()),
      oldFeature_(oldFeature),
      newFeature_(newFeature),
      replaced_(replaced),
      replacing_(replacing),
      option_(option) {
  if (BLXCommandDefinition* definition = GetCommandDefinition()) definition->Release();
  Configure();
  InitCommand();
}

BLXFeatureConversionReplaceLauncherCmd::~BLXFeatureConversionReplaceLauncherCmd() = default;

DRXString BLXFeatureConversionReplaceLauncherCmd::GetResourceFilename(int i) {
  // Index 0 names the launcher's own catalogue, and higher ones go to the base class less one, so
  // 1 asks for its 0. The class and file-kind methods below shift the same way and have to stay in
  // step.
  return i <= 0 ? DRXString(kLauncherCatalog) : BLXCommandBase::GetResourceFilename(i - 1);
}
DRXString BLXFeatureConversionReplaceLauncherCmd::GetResourceClass(int i) {
  return i <= 0 ? DRXString(kLauncherCatalog) : BLXCommandBase::GetResourceClass(i - 1);
}
int BLXFeatureConversionReplaceLauncherCmd::IsOtherResourceFile(int i) {
  return i <= 0 ? 0 : BLXCommandBase::IsOtherResourceFile(i - 1);
}

// Can run more than once: the pending flag lets only the first activation that finds a feature
// base start the replace. Without a feature base nothing happens and the flag stays set.
void BLXFeatureConversionReplaceLauncherCmd::ActivateCore(DRXCommand*, DRXNotification*) {
  BLXFeatureBase* feature = GetFeatureBase();
  if (!feature) return;
  if (replacePending_) {
    // Cleared before the call, so that an activation arriving while the replace starts can't start
    // it a second time.
    replacePending_ = false;
    feature->InitializeReplaceOperationPostProcess(replaced_, replacing_, option_);
  }
  if (feature->WasReplaceCommandLaunched()) return;  // activated again once the replace has ended
  auto* panel = dynamic_cast<BLXMainPanelBase*>(GetMainPanel());
  // With no main panel or no OK notification nothing is sent, and the launcher does not close by
  // itself.
  if (DRXNotification* ok = panel ? panel->GetDiaOKNotification() : nullptr) SendNotification(this, ok);
}

void BLXFeatureConversionReplaceLauncherCmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&,
                                                          BLXManipulatorFacet*&, BLXPanelFacet*&, BLXParmFacet*&,
                                                          BLXSettingsFacet*&, BLXDashboardFacet*&,
                                                          BLXSelectionFacet*&) {
  // The facet needs the feature base to learn how the replace ended, and gets both features
  // because it does the final editing and deletion.
  feature = new BLXFeatureConversionReplaceLauncherCmdFeatureFacet(GetFeatureBase(), oldFeature_, newFeature_);
}

// Answers false only when one of the features is missing. A failed replace is shown to the user
// and still answers true.
bool BLXFeatureConversionReplaceLauncherCmdFeatureFacet::ApplyActionCore(bool) {
  if (!oldFeature_ || !newFeature_) {
    BLXSoftAssertion(kLauncherFacetSource, kAtLauncherWithoutFeatures);
    return false;
  }
  if (featureBase_ && featureBase_->WasThereAnyErrorInReplaceOperationPostProcess()) {
    BLXWarningDialog::Show(
        "AutomaticReplaceNotPossible",
        DRXMsgCatalog::BuildMessage("BLXFeatureConversionCmd", "AutomaticReplaceWasNotPossible.Title", nullptr, 0, ""),
        DRXMsgCatalog::BuildMessage("BLXFeatureConversionCmd", "AutomaticReplaceNotPossible.Title", nullptr, 0, ""),
        DRXUnicodeString(), 0x8000000);
    // Leaves before the deletion, so after a failed replace the old feature stays in place for the
    // users that still point at it. The new feature is kept too but not opened.
    return true;
  }
  EditFeature(newFeature_);
  // Clears oldFeature_ as well, so a second apply would end in the check at the top, with a report
  // and false.
  DeleteFeature(oldFeature_);
  return true;
}
