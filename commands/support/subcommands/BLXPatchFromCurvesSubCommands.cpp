// The framework sub-commands (stand-ins) that the concrete commands attach.
#include "BLXPatchFromCurvesSubCommands.h"

#include "BLXFeaturePropertyBase.h"

namespace {

// Int list 2 of a prepare-curves sub-feature: the continuities of its edge.
constexpr int kPfcContinuitiesList = 2;

// The facet of a recording sub-command: writes its data with the feature's,
// and tells it when an apply is done.
class PfcSubCommandFacet : public BLXUIFacet {
 public:
  explicit PfcSubCommandFacet(BLXRecordingSubCmd* owner) : owner_(owner) {}
  HRESULT GetFeatureDataCore() override { return owner_->ReadFeatureData(); }
  HRESULT SetFeatureDataCore() override { return owner_->WriteFeatureData(); }
  // The flag is ignored and the answer is true whatever AfterApply finds, so a recording
  // sub-command cannot make an apply fail.
  bool ApplyActionCore(bool) override {
    owner_->AfterApply();
    return true;
  }

 private:
  // Not owned; the sub-command must outlive its facet, since each call goes through this pointer.
  BLXRecordingSubCmd* owner_;
};

}  // namespace

// Combo entries count from 0 and continuity values from 1, so entry 2 gives 3. A null widget, a
// widget that is no combo and a combo without a selection all give 0, which is no valid value.
int BLXGetContinuityValue(DRXDialog* widget) {
  auto* combo = dynamic_cast<DRXDlgCombo*>(widget);
  return combo && combo->GetSelect() >= 0 ? combo->GetSelect() + 1 : 0;
}

// The inverse of BLXGetContinuityValue: value 3 selects entry 2. Values outside 1 to 4 are refused
// before the combo is touched.
bool BLXSetContinuityValue(DRXDialog* widget, int value) {
  auto* combo = dynamic_cast<DRXDlgCombo*>(widget);
  return combo && value >= 1 && value <= 4 && combo->SetSelect(value - 1);
}

// ---- recording sub-command -------------------------------------------------------------

BLXRecordingSubCmd::BLXRecordingSubCmd(BLXStateCommand* command, int id, int parentWidget, std::vector<int> arguments)
    : BLXSubCommandBase(command, id, parentWidget), arguments_(std::move(arguments)) {
  // Runs before the members of a derived class, such as edge_ and component_, are initialised, and
  // a virtual call made here cannot reach a derived override. Only arguments_ and the base class
  // are ready.
  Configure();
}

BLXSubPanel* BLXRecordingSubCmd::CreateSubPanel(BLXSubPanel* const parent, const DRXString& name) {
  return new BLXSubPanel(parent, name.c_str());
}

void BLXRecordingSubCmd::CreateFacets(BLXFeatureFacet*& feature, BLXDisplayFacet*&, BLXManipulatorFacet*&,
                                      BLXPanelFacet*&, BLXParmFacet*&, BLXSettingsFacet*&, BLXDashboardFacet*&,
                                      BLXSelectionFacet*&) {
  // Only the feature slot is filled; the other references are left as the caller set them. The
  // facet keeps a pointer to this sub-command.
  feature = new PfcSubCommandFacet(this);
}

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
// Builds one line per call, with the values joined by commas: true and 5 give
// "UseContinuityManipulators(1,5)", and an empty list gives "UseSymbolDisplay()". Flags appear as
// 1 or 0 because the list holds ints.
void BLXRecordingSubCmd::Call(const std::string& name, std::initializer_list<int> values) {
  std::string text = name + "(";
  bool first = true;
  for (int v : values) {
    text += (first ? "" : ",") + std::to_string(v);
    first = false;
  }
  calls_.push_back(text + ")");
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// May be null when there is no command or it has no feature yet; the callers here put the result
// into an interface variable and test that.
DRXBaseUnknown* BLXRecordingSubCmd::Feature() const {
  BLXStateCommand* command = GetStateCommand();
  return command ? command->GiveMyFeature().get() : nullptr;
}

// The panel is reached through a cast to BLXBasesOwner, which gives null if the command is no such
// owner. Each missing link ends in null, which BLXSetContinuityValue accepts and answers with
// false.
DRXDialog* BLXRecordingSubCmd::CommandWidget(int id) const {
  auto* owner = dynamic_cast<BLXBasesOwner*>(GetStateCommand());
  BLXSubPanel* panel = owner ? owner->GetPanel() : nullptr;
  return panel ? panel->GetWidget(id) : nullptr;
}

// ---- prepare curves ------------------------------------------------------------------

BLXPrepareCurvesSubCmd::BLXPrepareCurvesSubCmd(BLXStateCommand* command, int id, int parentWidget, int edge,
                                               const GUID& component)
    : BLXRecordingSubCmd(command, id, parentWidget, {edge}), edge_(edge), component_(component) {}

// Besides the record, this stores the limit that AcceptSelection applies; the count has no effect
// while the flag is off.
void BLXPrepareCurvesSubCmd::ConfigureCheckForExactNumberOfChains(bool on, int count) {
  Call("ConfigureCheckForExactNumberOfChains", {on, count});
  chains_ = on;
  chainCount_ = count;
}

void BLXPrepareCurvesSubCmd::ConfigureCheckForExactNumberOfLinks(bool on, int count) {
  Call("ConfigureCheckForExactNumberOfLinks", {on, count});
  links_ = on;
  linkCount_ = count;
}

void BLXPrepareCurvesSubCmd::ConfigureContinuityFeedback(int widget) {
  Call("ConfigureContinuityFeedback", {widget});
  feedback_ = widget;
}

void BLXPrepareCurvesSubCmd::UseContinuityManipulators(bool use, int kind) {
  Call("UseContinuityManipulators", {use, kind});
  manipulators_ = use;
  // A call with either value of use cancels an earlier HideContinuityManipulators, so the order of
  // the two calls matters.
  hidden_ = false;
}

void BLXPrepareCurvesSubCmd::UseSymbolDisplay() {
  Call("UseSymbolDisplay", {});
}

void BLXPrepareCurvesSubCmd::HideContinuityManipulators() {
  Call("HideContinuityManipulators", {});
  hidden_ = true;
}

void BLXPrepareCurvesSubCmd::SetRequiredContinuity(int continuity) {
  Call("SetRequiredContinuity", {continuity});
  required_ = continuity;
  // With a sub-feature present the value is written at once. Otherwise it waits in required_ until
  // the facet next calls WriteFeatureData.
  if (EdgeSubFeature()) WriteFeatureData();
}

// Only an excess is refused: with a count of 1, two objects fail while none or one pass. Chains
// are tested before links, so when both limits are exceeded the reason names the chains; on
// acceptance the reason is left as it was.
bool BLXPrepareCurvesSubCmd::AcceptSelection(int, const BLXListOfSpecObj& objects, std::string& why) {
  // Each picked object is one link and, unjoined, one chain.
  const int count = static_cast<int>(objects.size());
  if (chains_ && count > chainCount_) {
    why = std::to_string(count) + " chains, exactly " + std::to_string(chainCount_) + " expected";
    return false;
  }
  if (links_ && count > linkCount_) {
    why = std::to_string(count) + " links, exactly " + std::to_string(linkCount_) + " expected";
    return false;
  }
  return true;
}

// Looks the sub-feature up afresh on each call instead of caching it, so a sub-feature created or
// replaced later is found. The result is empty when there is no feature or the lookup fails, and
// callers must test it.
BLXIAttributeAccess_var BLXPrepareCurvesSubCmd::EdgeSubFeature() const {
  BLXIAttributeAccess_var feature(Feature());
  DRXBaseUnknown_var sub;
  if (!feature || FAILED(feature->GetSpecObjAttrib(edge_, sub, &component_, BLXIAttributeAccess::BLX_Objects, nullptr)))
    return BLXIAttributeAccess_var();
  return BLXIAttributeAccess_var(sub.get());
}

HRESULT BLXPrepareCurvesSubCmd::WriteFeatureData() {
  BLXIAttributeAccess_var sub = EdgeSubFeature();
  // A negative required_ means that no continuity is set. That case and a missing sub-feature
  // count as success, so they do not make the feature's own write fail.
  if (!sub || required_ < 0) return S_OK;
  return sub->SetListOfIntAttrib(kPfcContinuitiesList, BLXListOfInt{required_}, nullptr);
}

// Shows the stored continuity in the feedback combo. Stored codes start at 0 and
// BLXSetContinuityValue expects 1 to 4, hence the + 1: code 2 becomes value 3 and selects entry 2.
// With no stored code the combo stays as it is.
void BLXPrepareCurvesSubCmd::AfterApply() {
  BLXIAttributeAccess_var sub = EdgeSubFeature();
  BLXListOfInt codes;
  if (sub && SUCCEEDED(sub->GetListOfIntAttrib(kPfcContinuitiesList, codes, nullptr)) && !codes.empty())
    BLXSetContinuityValue(CommandWidget(feedback_), codes.front() + 1);
}

// If the list is missing or empty, required_ keeps its earlier value and the result is still S_OK.
// AfterApply then brings the combo in line with the stored code.
HRESULT BLXPrepareCurvesSubCmd::ReadFeatureData() {
  BLXIAttributeAccess_var sub = EdgeSubFeature();
  BLXListOfInt codes;
  if (sub && SUCCEEDED(sub->GetListOfIntAttrib(kPfcContinuitiesList, codes, nullptr)) && !codes.empty())
    required_ = codes.front();
  AfterApply();
  return S_OK;
}

// ---- result --------------------------------------------------------------------------

BLXResultSubCmd::BLXResultSubCmd(BLXStateCommand* command, int id, int parentWidget, bool a, bool b, bool c, bool d,
                                 bool e, int f, int g, bool h, int i, bool j)
    : BLXRecordingSubCmd(command, id, parentWidget, {a, b, c, d, e, f, g, h, i, j}) {}

void BLXResultSubCmd::CheckForDuplicatedPositions(bool check) {
  Call("CheckForDuplicatedPositions", {check});
}

void BLXResultSubCmd::AddDeviationItem(int attribute, int row, int column, const char* label, int display, bool flag) {
  // A null label is stored as an empty string, since building a std::string from null is
  // undefined.
  items_.push_back(Item{attribute, row, column, label ? label : "", display, flag});
}

HRESULT BLXResultSubCmd::SwitchDisplay(int i, bool on) {
  BLXIPropertyAccess_var properties(Feature());
  // The index is the position in which AddDeviationItem added the item, from 0. The range is
  // checked before the cast to size_t, which would turn -1 into a huge index.
  if (i < 0 || i >= static_cast<int>(items_.size()) || !properties) return E_FAIL;
  return properties->SetBoolProperty(items_[static_cast<std::size_t>(i)].display, on ? 1 : 0);
}

void BLXResultSubCmd::AfterApply() {
  BLXIAttributeAccess_var feature(Feature());
  // Items are refreshed from the feature after each apply. One whose attribute cannot be read is
  // marked as not shown and set to 0.0, so no value of an earlier apply remains.
  for (Item& item : items_) {
    double value = 0.0;
    item.shown = feature && SUCCEEDED(feature->GetParmAttrib(item.attribute, value, nullptr));
    item.value = item.shown ? value : 0.0;
  }
}

// ---- approximation, output, topology ----------------------------------------------------

BLXApproximationSubCmd::BLXApproximationSubCmd(BLXStateCommand* command, int id, int parentWidget, int frame, bool a,
                                               bool b, bool c, bool d, bool e, bool f, bool g, bool h, bool i, bool j,
                                               bool k, int l)
    : BLXRecordingSubCmd(command, id, parentWidget, {frame, a, b, c, d, e, f, g, h, i, j, k, l}) {}

void BLXApproximationSubCmd::SetParametrizationConfiguration(int configuration) {
  Call("SetParametrizationConfiguration", {configuration});
}

// The record holds only whether a multi-result was passed, as 1 or 0; the pointer itself is not
// kept here.
BLXOutputSubCmd::BLXOutputSubCmd(BLXStateCommand* command, int id, int parentWidget, DRXBaseUnknown* multiResult)
    : BLXRecordingSubCmd(command, id, parentWidget, {multiResult ? 1 : 0}) {}

BLXTopologySubCmd::BLXTopologySubCmd(BLXStateCommand* command, int id, int parentWidget, bool flag)
    : BLXRecordingSubCmd(command, id, parentWidget, {flag}) {}

HRESULT BLXTopologySubCmd::SetTopologyValue(BLXITopologyValues::ValueKind valueKind, double value) {
  BLXITopologyValues_var values(Feature());
  // Without a feature, or with one that does not offer the topology interface, the answer is
  // E_FAIL and nothing is set.
  return values ? values->SetTopologyValue(valueKind, value) : E_FAIL;
}
