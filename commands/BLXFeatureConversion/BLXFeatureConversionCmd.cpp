// The feature-conversion command and its facets.
#include "BLXFeatureConversionCmd.h"

#include "BLXAssertion.h"
#include "BLXFeatureConversionPanel.h"
#include "BLXOwnCommandDefinitions.h"
#include "DRXAllocation.h"

// Runs a feature conversion from a panel. The constructor takes the old feature and the new
// feature's key from the definition and builds the conversion, which the command owns and lends to
// its feature facet; applying that facet calls Convert. Without a conversion the command still
// comes up, but applying it fails.
DRX_IMPLEMENT_CLASS(BLXFeatureConversionCmd, BLXCommandBase)

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoConversion = 70;

constexpr const char* kConversionCmdSource = "BLXFeatureConversion.m/src/BLXFeatureConversionCmd";
constexpr const char* kConversionCmdCatalog = "BLXFeatureConversionCmd";

}  // namespace

// A definition of another class, a missing feature or key and a failed allocation all end the same
// way: conversion_ stays null and one report is made. The conversion is built before Configure and
// InitCommand because CreateFacets passes it on.
BLXFeatureConversionCmd::BLXFeatureConversionCmd(BLXCommandDefinition* iDefinition) : BLXCommandBase(iDefinition) {
  if (auto* definition = dynamic_cast<BLXFeatureConversionDef*>(iDefinition)) {
    const DRXISpecObject_var feature = definition->GetFeatureToConvert();
    const GUID* key = definition->GetNewFeatureKey();
    if (feature && key) conversion_ = DRXNew<BLXFeatureConversion>(feature, key);
  }
  if (!conversion_) BLXSoftAssertion(kConversionCmdSource, kAtNoConversion);
  Configure();
  InitCommand();
}

BLXFeatureConversionCmd::~BLXFeatureConversionCmd() {
  delete conversion_;
}

// Asks the conversion for the old feature each time, since Convert clears that handle once it has
// deleted the feature.
int BLXFeatureConversionCmd::Activate(DRXCommand* iCmd, DRXNotification* iNotif) {
  if (conversion_) DRXMMUIStateCommand::SetCurrentFeature(conversion_->GetOldFeature());
  return BLXStateCommand::Activate(iCmd, iNotif);
}

bool BLXFeatureConversionCmd::CancelAction(void* iData) {
  if (conversion_) DRXMMUIStateCommand::SetCurrentFeature(conversion_->GetOldFeature());
  return BLXStateCommand::CancelAction(iData);
}

DRXString BLXFeatureConversionCmd::GetResourceFilename(int i) {
  // Index 0 is the command's own catalogue and the base class's entries move up by one, so index 2
  // asks the base for its 1. The three resource methods must shift alike, or an index would mix
  // two entries.
  return i <= 0 ? DRXString(kConversionCmdCatalog) : BLXCommandBase::GetResourceFilename(i - 1);
}
DRXString BLXFeatureConversionCmd::GetResourceClass(int i) {
  return i <= 0 ? DRXString(kConversionCmdCatalog) : BLXCommandBase::GetResourceClass(i - 1);
}
int BLXFeatureConversionCmd::IsOtherResourceFile(int i) {
  return i <= 0 ? 0 : BLXCommandBase::IsOtherResourceFile(i - 1);
}

void BLXFeatureConversionCmd::CreatePanel() {
  auto* panel = DRXNew<BLXFeatureConversionPanel>(GetMainPanel());
  if (panel) SetPanel(panel);
}

void BLXFeatureConversionCmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&, BLXManipulatorFacet*&,
                                           BLXPanelFacet*& panel, BLXParmFacet*&, BLXSettingsFacet*&,
                                           BLXDashboardFacet*&, BLXSelectionFacet*&) {
  // The facet keeps a plain pointer, so it must not be applied after the command has deleted the
  // conversion.
  feature = new BLXFeatureConversionCmdFeatureFacet(conversion_);
  panel = new BLXFeatureConversionCmdPanelFacet();
}

bool BLXFeatureConversionCmdFeatureFacet::ApplyActionCore(bool) {
  // S_FALSE counts as success, so applying again after a finished conversion answers true and
  // changes nothing.
  return conversion_ && SUCCEEDED(conversion_->Convert());
}

BLXCommandBase* fctCreateBLXFeatureConversionCmd(BLXCommandDefinition* iDefinition) {
  return DRXNew<BLXFeatureConversionCmd>(iDefinition);
}

namespace {
// Initialising this constant registers the creator when the library is loaded; the value itself is
// not needed.
const bool kConversionCommandRegistered =
    BLXRegisterCommandCreator("BLXFeatureConversionCmd", fctCreateBLXFeatureConversionCmd);
}  // namespace
