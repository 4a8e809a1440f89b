// The interactive framework's facets access, common base and eight bases.
#include "BLXUIBases.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "BLXIGSMMultiSel.h"
#include "BLXUITrace.h"
#include "DRXCommand.h"
#include "DRXGSMMultiSel.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "DRXSpecServices.h"
#include "KorUtlNumberText.h"

namespace {

// Builds the argument part of a trace line: UIArg(37) gives "(37)". Callers that pass a bool, such
// as ApplyAction, convert it to int and so trace (0) or (1).
std::string UIArg(int value) {
  // Appended piece by piece: GCC 12 warns wrongly (-Wrestrict) on "(" + std::string.
  std::string text(1, '(');
  text += std::to_string(value);
  text += ')';
  return text;
}

// The spec object behind a component handle, or null.
DRXSpecObject* UISpecObjectOf(DRXBaseUnknown* object) {
  // A null handle and a handle whose object is of another class both give null, so callers need a
  // single test.
  return object ? dynamic_cast<DRXSpecObject*>(object->GetImpl()) : nullptr;
}

// The mode of a widget or manipulator change: the highest answer of the facets.
int UIHighestMode(int a, int b) {
  // This works because the modes are ordered by strength: 0 nothing, 1 preview, 2 apply. Answers
  // 1, 0, 2 folded from 0 give 2, so one facet asking to apply outweighs the others' previews.
  return std::max(a, b);
}

}  // namespace

// ---- facets access ---------------------------------------------------------------

BLXFacetsAccessAdapter::BLXFacetsAccessAdapter(BLXFeatureFacet* feature, BLXDisplayFacet* display,
                                               BLXManipulatorFacet* manipulator, BLXPanelFacet* panel,
                                               BLXParmFacet* parm, BLXSettingsFacet* settings,
                                               BLXDashboardFacet* dashboard, BLXSelectionFacet* selection)
    : facets_{feature, display, manipulator, panel, parm, settings, dashboard, selection} {}

BLXFacetsAccessAdapter::~BLXFacetsAccessAdapter() {
  for (BLXUIFacet* facet : Distinct()) delete facet;
}

// The linear search keeps the slot order, which decides the order in which the facets are called;
// a set sorted by address would lose it. Slots {A, B, A, null} give {A, B}.
std::vector<BLXUIFacet*> BLXFacetsAccessAdapter::Distinct() const {
  std::vector<BLXUIFacet*> out;
  for (BLXUIFacet* facet : facets_)
    if (facet && std::find(out.begin(), out.end(), facet) == out.end()) out.push_back(facet);
  return out;
}

// ---- common base -------------------------------------------------------------------

BLXCommonBase::~BLXCommonBase() {
  // Records not removed by CleanCommand (a command destroyed without cleaning).
  for (BLXCallBackData*& record : records_)
    if (command_) command_->RemoveCB(record);
}

// Must be called before AddStateCommand, which hands the command to the facets it finds here; the
// facets of an access added later would not get it from this base.
void BLXCommonBase::AddFacetsAccess(BLXFacetsAccess* facets) {
  facets_ = facets;
}
void BLXCommonBase::AddBasesAccess(BLXBasesAccess* bases) {
  bases_ = bases;
}

void BLXCommonBase::AddStateCommand(BLXIStateCommandAccess* command) {
  command_ = command;
  if (facets_)
    for (BLXUIFacet* facet : facets_->Distinct()) facet->SetCommand(command);
}

void BLXCommonBase::RunCB(BLXCallBackData* data) {
  // Counted even for a null record, which the trace shows as -1.
  ++callbacksRun_;
  Trace(std::string("RunCB") + UIArg(data ? data->callbackId : -1));
}

void BLXCommonBase::CleanCommand() {
  Trace("CleanCommand");
  for (BLXCallBackData*& record : records_)
    if (command_) command_->RemoveCB(record);
  // Emptying the list keeps a second CleanCommand, or the destructor after it, from handing the
  // same records to RemoveCB again.
  records_.clear();
}

// The publisher's type selects the AddCB overload for component events, not the one for a
// command's notifications. No client data goes along, so a RunCB override tells its callbacks
// apart by `id`.
BLXCallBackData* BLXCommonBase::Subscribe(int id, DRXBaseUnknown* publisher, const char* event) {
  if (!command_) return nullptr;
  BLXCallBackData* record = command_->AddCB(this, id, publisher, event, nullptr);
  // A refused registration is returned as null but not kept, so the list holds only records that
  // have to be removed.
  if (record) records_.push_back(record);
  return record;
}

void BLXCommonBase::Trace(const std::string& what) const {
  BLXUITrace::Record(std::string(traceName_) + "." + what);
}

std::vector<BLXUIFacet*> BLXCommonBase::OwnFacets() const {
  return facets_ ? facets_->Distinct() : std::vector<BLXUIFacet*>{};
}

// Built anew on each call, so a sub-command attached in the meantime is included. The order
// matters to loops that stop at the first failure, such as SetFeatureData: the command's own
// facets come before those of its sub-commands.
std::vector<BLXUIFacet*> BLXCommonBase::AllFacets() const {
  std::vector<BLXUIFacet*> out = OwnFacets();
  BLXSubCommandHandler* handler = bases_ ? bases_->GetSubCommandHandler() : nullptr;
  if (!handler) return out;
  // Sub-commands are numbered from 1, so the loop includes GetNumber() itself.
  for (int i = 1; i <= handler->GetNumber(); ++i) {
    BLXSubCommand* sub = handler->GetSubCommand(i);
    BLXFacetsAccess* facets = sub ? sub->GetSubCommandFacets() : nullptr;
    if (!facets) continue;
    for (BLXUIFacet* facet : facets->Distinct())
      if (std::find(out.begin(), out.end(), facet) == out.end()) out.push_back(facet);
  }
  return out;
}

// The host is asked each time, so a change of its current feature shows at the next call. The
// result is a plain pointer: a caller that keeps it must hold its own reference, as KeepStartState
// does.
DRXBaseUnknown* BLXCommonBase::GetFeature() const {
  DRXStateCommand* host = command_ ? command_->GetHostCommand() : nullptr;
  return host ? host->GiveMyFeature().get() : nullptr;
}

// ---- dashboard ---------------------------------------------------------------------

BLXDashboardBase::~BLXDashboardBase() {
  if (dashboard_) dashboard_->Release();
}

void BLXDashboardBase::Initialize(DRXEventSubscriber&) {
  Trace("Initialize");
  std::vector<int> items;
  for (BLXUIFacet* facet : OwnFacets()) facet->GetDashboardItemsCore(items);
  // The dashboard is made at most once; a later call collects the items again but neither replaces
  // it nor subscribes twice.
  if (items.empty() || dashboard_) return;
  dashboard_ = new BLXDashboard(items);
  Subscribe(0, dashboard_, "DashboardChanged");
}

void BLXDashboardBase::Activate(BLXCommandDefinition*) {
  Trace("Activate");
}

void BLXDashboardBase::CleanCommand() {
  BLXCommonBase::CleanCommand();
}

// ---- display -----------------------------------------------------------------------

void BLXDisplayBase::LocalDisplay() {
  ++displays_;
  Trace("LocalDisplay");
}

void BLXDisplayBase::CleanCommand() {
  BLXCommonBase::CleanCommand();
}

// ---- feature -----------------------------------------------------------------------

namespace {

// One feature as the command found it.
struct UIFeatureState {
  // The reference keeps the object alive until Cancel, which asks IsRemoved even of a feature that
  // the command has removed.
  DRXSpecObject_var object;
  std::map<DRXSpecObject::AttrKey, DRXAttrValue> attributes;
  // The copied attributes hold handles to the parameters, not their numbers. Without the values
  // beside them, a SetValue on a parameter would leave nothing to go back to.
  std::vector<std::pair<DRXCkeParm_var, double>> parmValues;
};

// `feature` must not be null. A parameter named by two attributes is recorded twice with the same
// value, so the second entry finds nothing to do on restoring.
UIFeatureState UIKeepFeature(DRXSpecObject* feature) {
  UIFeatureState state;
  state.object = feature;
  state.attributes = feature->GetAttributes();
  for (const auto& [key, value] : state.attributes)
    for (const DRXCkeParm_var& parm : value.parms)
      if (parm) state.parmValues.emplace_back(parm, parm->GetValue());
  return state;
}

bool UISameValue(const DRXAttrValue& a, const DRXAttrValue& b) {
  if (a.numbers.size() != b.numbers.size() || a.texts != b.texts || a.objects != b.objects ||
      a.parms.size() != b.parms.size())
    return false;
  // NaN does not equal itself, so two NaNs are counted as the same here. Otherwise a feature
  // holding one would be rewritten and marked changed although nothing had changed.
  for (std::size_t i = 0; i < a.numbers.size(); ++i)
    if (!(a.numbers[i] == b.numbers[i] || (std::isnan(a.numbers[i]) && std::isnan(b.numbers[i])))) return false;
  // Parameters are compared by identity, not by value: a changed number in the same parameter is
  // left to the value pass of UIRestoreFeature.
  for (std::size_t i = 0; i < a.parms.size(); ++i)
    if (a.parms[i].get() != b.parms[i].get()) return false;
  return true;
}

// Puts a feature's attributes and parameter values back; only a feature that
// differs is written (and so marked changed).
void UIRestoreFeature(const UIFeatureState& state) {
  DRXSpecObject* feature = state.object.get();
  bool changed = false;
  // The surplus keys are gathered first and removed afterwards, because removing attributes while
  // looping over them could invalidate the loop.
  std::vector<DRXSpecObject::AttrKey> extra;
  for (const auto& [key, value] : feature->GetAttributes())
    if (!state.attributes.count(key)) extra.push_back(key);
  // The call stands left of the || so that it runs for every key; with `changed` first, the
  // removals would stop after the first success.
  for (const auto& key : extra) changed = feature->RemoveAttribute(key.component, key.type, key.index) || changed;
  for (const auto& [key, value] : state.attributes) {
    // Null when the attribute has been removed since the snapshot; SetAttribute then brings it
    // back.
    const DRXAttrValue* now = feature->FindAttribute(key.component, key.type, key.index);
    if (now && UISameValue(*now, value)) continue;
    feature->SetAttribute(key.component, key.type, key.index, value);
    changed = true;
  }
  // Parameters are shared objects: their values are put back in place.
  for (const auto& [parm, value] : state.parmValues)
    if (parm->GetValue() != value) {
      // For example, a length kept as 0.012 and dragged to 0.020 gets 0.012 again, through the
      // same parameter object that other holders see.
      parm->SetValue(value);
      changed = true;
    }
  if (changed) feature->MarkChanged();
}

// The features that `feature` holds now: itself, the features below it and
// the features its attributes name (elements, templates, sub-features),
// transitively, each once.
std::vector<DRXSpecObject_var> UIHeldFeatures(DRXSpecObject* feature) {
  std::vector<DRXSpecObject_var> held;
  // A work list instead of recursion: each accepted feature pushes its children and the objects
  // its attributes name, until nothing is left.
  std::vector<DRXSpecObject*> pending{feature};
  while (!pending.empty()) {
    DRXSpecObject* object = pending.back();
    pending.pop_back();
    // Resolve may have pushed null. Objects that are removed or not features end the walk here, so
    // what is reached only through them is not found.
    if (!object || object->IsRemoved() || object->GetKind() != DRXSpecObject::Kind::Feature) continue;
    // This also ends cycles, such as a sub-feature with an attribute that names its parent.
    if (std::any_of(held.begin(), held.end(), [&](const DRXSpecObject_var& h) { return h.get() == object; })) continue;
    held.emplace_back(object);
    for (DRXSpecObject* child : object->GetChildren()) pending.push_back(child);
    for (const auto& [key, value] : object->GetAttributes())
      for (int id : value.objects)
        if (id) pending.push_back(object->Resolve(id));
  }
  return held;
}

}  // namespace

// Lives from KeepStartState until Cancel. A feature whose id is absent from `features` counts as
// made since the snapshot.
struct BLXFeatureBase::Snapshot {
  DRXSpecObject_var feature;
  bool created = false;
  // Every feature of the part as it was, by id: the command writes through its
  // feature into the features that one holds (a main feature's elements, a
  // multi-selection's elements and templates), and Cancel puts back each.
  std::map<int, UIFeatureState> features;
};

void BLXFeatureBase::Initialize() {
  Trace("Initialize");
  KeepStartState();
}

void BLXFeatureBase::KeepStartState() {
  DRXSpecObject* feature = UISpecObjectOf(GetFeature());
  // The first snapshot of a feature wins: taking it again after the command has written would make
  // Cancel restore the changed state. A different feature replaces the snapshot.
  if (!feature || (start_ && start_->feature.get() == feature)) return;
  start_ = std::make_shared<Snapshot>();
  start_->feature = feature;
  DRXStateCommand* host = GetStateCommand() ? GetStateCommand()->GetHostCommand() : nullptr;
  // Host mode 1 is taken as creation, and Cancel then removes the feature instead of restoring it.
  start_->created = host && host->GetMode() == 1;
  if (DRXPartModel* model = feature->GetModel()) {
    for (const DRXSpecObject_var& object : model->GetObjects())
      if (object->GetKind() == DRXSpecObject::Kind::Feature)
        start_->features.emplace(object->GetId(), UIKeepFeature(object.get()));
  } else {
    start_->features.emplace(feature->GetId(), UIKeepFeature(feature));
  }
}

DRXBaseUnknown* BLXFeatureBase::GetCurrentFeatContainer() {
  DRXFrmEditor* editor = DRXFrmEditor::GetCurrentEditor();
  if (!editor || editor->GetUIActivePath().empty()) return nullptr;
  DRXBaseUnknown* first = editor->GetUIActivePath().front().get();
  // Only the first element of the path is looked at. If it is no document, the null runs through
  // the next steps to the return.
  auto* document = first ? dynamic_cast<DRXDocument*>(first->GetImpl()) : nullptr;
  DRXPartModel* model = document ? DRXGetPartModel(document) : nullptr;
  return model ? static_cast<DRXBaseUnknown*>(model->GetInsertionObject()) : nullptr;
}

bool BLXFeatureBase::IsObjectEmpty() const {
  DRXBaseUnknown* feature = GetFeature();
  if (!feature) return true;
  // A multi-selection is empty without elements.
  if (DRXIGSMMultiSel_var multi(feature); multi) {
    // Such a feature is judged by its elements alone, and its selection sets are not looked at. A
    // count that fails reads as empty.
    int count = 0;
    return FAILED(multi->GetElementCount(count)) || count == 0;
  }
  DRX_var<BLXISelection> selection = feature;
  // A feature without the selection interface has no sets to look at and counts as not empty.
  if (!selection) return false;
  // A set that cannot be read is passed over like an empty one; the first set with an object
  // settles the answer.
  for (int set = 0; set < selection->GetNSelectionSets(nullptr); ++set) {
    BLXListOfSpecObj objects;
    if (SUCCEEDED(selection->GetSelectionSet(set, objects, nullptr)) && !objects.empty()) return false;
  }
  return true;
}

void BLXFeatureBase::SetDependentSelections() {
  Trace("SetDependentSelections");
}

DRXBaseUnknown* BLXFeatureBase::GetGlobalUndoObject() {
  Trace("GetGlobalUndoObject");
  return nullptr;
}

void BLXFeatureBase::Cancel() {
  Trace("Cancel");
  if (!start_ || !start_->feature || start_->feature->IsRemoved()) return;
  DRXSpecObject* feature = start_->feature.get();
  // Features the command made under or for its feature go; a feature it
  // created goes with all it holds.
  const std::vector<DRXSpecObject_var> held = UIHeldFeatures(feature);
  // The held features have to be listed before this removal, since the walk skips removed objects.
  // The created feature needs its own Remove because it can be in the snapshot itself, and the
  // loop below spares whatever is there.
  if (start_->created) feature->Remove();
  // With features 5 and 9 held and only 5 in the snapshot, 9 is removed here and 5 is put back by
  // the next loop. Testing IsRemoved first skips those that already went with their parent.
  for (const DRXSpecObject_var& object : held)
    if (!object->IsRemoved() && !start_->features.count(object->GetId())) object->Remove();
  // Every other feature is put back as it was.
  for (const auto& [id, state] : start_->features)
    if (!state.object->IsRemoved()) UIRestoreFeature(state);
  // Dropping the snapshot makes a second Cancel do nothing and lets the next KeepStartState take a
  // fresh one, even for the same feature.
  start_.reset();
}

bool BLXFeatureBase::UpdateOKAction(const DRXBaseUnknown_var&) {
  Trace("UpdateOKAction");
  return true;
}

// ---- the replace operation ----------------------------------------------------------

struct BLXFeatureBase::ReplaceState {
  // The base reads the outcome from this state and the replace command's closure fills it in. The
  // sizes are checked to be equal before it is made, so one index serves both lists.
  BLXListOfSpecObj replaced, replacing;
  bool ended = false;
  bool error = false;
};

namespace {

// One switch for all feature bases. It is read when a replace command ends, not when it starts.
bool replaceRefused = false;

// Climbs the parent chain starting above `object`, so an object is not its own owner; a null
// object has none.
bool UIIsOwnerOf(const DRXSpecObject* owner, const DRXSpecObject* object) {
  for (const DRXSpecObject* p = object ? object->GetParent() : nullptr; p; p = p->GetParent())
    if (p == owner) return true;
  return false;
}

// Every reference of `user` to `from` now names `to`; false when there was none.
bool UIReroute(DRXSpecObject* user, const DRXSpecObject* from, const DRXSpecObject* to) {
  // Changed attributes are collected as copies and written after the loop, because SetAttribute
  // could disturb the attributes being looped over.
  std::vector<std::pair<DRXSpecObject::AttrKey, DRXAttrValue>> changed;
  for (const auto& [key, value] : user->GetAttributes()) {
    if (key.type != DRXAttrType::SpecObj && key.type != DRXAttrType::SpecObjList) continue;
    DRXAttrValue copy = value;
    bool any = false;
    // Every occurrence is exchanged in place: moving 4 to 9 turns {4, 7, 4} into {9, 7, 9}, so the
    // length and order of a list stay.
    for (int& id : copy.objects)
      if (id == from->GetId()) {
        id = to->GetId();
        any = true;
      }
    if (any) changed.emplace_back(key, std::move(copy));
  }
  for (auto& [key, value] : changed) user->SetAttribute(key.component, key.type, key.index, std::move(value));
  return !changed.empty();
}

// The feature framework's interactive replace: shared, so the command that
// started it waits below it; the re-routing happens when it ends.
// A cancelled replace moves nothing, which counts as an error.
class UIReplaceCommand : public DRXCommand {
 public:
  // `run` is called at most once, with true for a cancelled replace and false for one that ended
  // normally.
  explicit UIReplaceCommand(std::function<void(bool)> run)
      : DRXCommand("BLXReplaceCommand", DRXCmdParallelBit), run_(std::move(run)) {}
  int Cancel(DRXCommand* from, DRXNotification* notification) override {
    // The exchange empties run_ before the call. If the cancelling goes on to
    // RequestDelayedDestruction, that finds nothing to run and does not re-route after all.
    if (run_) std::exchange(run_, nullptr)(true);
    return DRXCommand::Cancel(from, notification);
  }
  void RequestDelayedDestruction() override {
    // run_ is still set here only if no Cancel came before, so this is the normal end and the
    // references are moved.
    if (run_) std::exchange(run_, nullptr)(false);
    DRXCommand::RequestDelayedDestruction();
  }

 private:
  std::function<void(bool)> run_;
};

}  // namespace

void BLXFeatureBase::SetReplaceRefused(bool refused) {
  replaceRefused = refused;
}

HRESULT BLXFeatureBase::InitializeReplaceOperationPostProcess(const BLXListOfSpecObj& replaced,
                                                              const BLXListOfSpecObj& replacing, int option) {
  Trace("InitializeReplaceOperationPostProcess" + UIArg(option));
  // Refused before anything is stored: the state and the launched flag of an earlier replace stay
  // as they were.
  if (replaced.empty() || replaced.size() != replacing.size()) return E_FAIL;
  auto state = std::make_shared<ReplaceState>();
  state->replaced = replaced;
  state->replacing = replacing;
  // The command keeps the state: the re-routing needs nothing of this base.
  auto run = [s = state](bool cancelled) {
    // Set on a cancel too, since PostProcessReplaceOperation waits for it before it lowers the
    // launched flag.
    s->ended = true;
    if (cancelled) {
      s->error = true;
      return;
    }
    // Users are updated only after all pairs are done, so one that refers to two replaced elements
    // does not build with just one of them exchanged.
    std::vector<DRXSpecObject_var> rerouted;
    for (std::size_t i = 0; i < s->replaced.size(); ++i) {
      DRXSpecObject* from = UISpecObjectOf(s->replaced[i].get());
      DRXSpecObject* to = UISpecObjectOf(s->replacing[i].get());
      std::vector<std::unique_ptr<DRXSpecPointing>> users;
      // A pair that cannot be resolved or listed records the error, and the remaining pairs are
      // still handled.
      if (!from || !to || FAILED(DRXListPointingObjects(from, users))) {
        s->error = true;
        continue;
      }
      for (const auto& entry : users) {
        DRXSpecObject* user = UISpecObjectOf(entry->GetAccess());
        // An owner must go on naming the element it holds, and the replacing element would end up
        // referring to itself; both are passed over without an error.
        if (!user || UIIsOwnerOf(user, from) || user == to) continue;
        if (replaceRefused || !UIReroute(user, from, to)) {
          s->error = true;  // a build input that no attribute holds cannot be moved
          continue;
        }
        rerouted.emplace_back(user);
      }
    }
    for (const DRXSpecObject_var& user : rerouted) user->Update();
  };
  // State and flag are set before the start, so whatever the start sets off already finds them. An
  // earlier replace keeps its own state through its closure.
  replace_ = state;
  replaceLaunched_ = true;
  DRXCommandEngine::StartCommand(new UIReplaceCommand(std::move(run)));
  return S_OK;
}

// Also false while the replace is still running, as the error is recorded only when it ends.
bool BLXFeatureBase::WasThereAnyErrorInReplaceOperationPostProcess() const {
  return replace_ && replace_->error;
}

HRESULT BLXFeatureBase::PostProcessReplaceOperation() {
  Trace("PostProcessReplaceOperation");
  // An activation that comes while the replace command still runs leaves the flag up. The returned
  // result is the one given to SetPostProcessResult, not the outcome of the re-routing.
  if (replace_ && replace_->ended) replaceLaunched_ = false;
  return postProcess_;
}

void BLXFeatureBase::Activate() {
  Trace("Activate");
}
void BLXFeatureBase::Desactivate(DRXNotification*) {
  Trace("Desactivate");
}

bool BLXFeatureBase::ApplyAction(bool request) {
  Trace("ApplyAction" + UIArg(request));
  // The panel's data must reach the feature before the update, or the build would use the old
  // values.
  if (FAILED(SetFeatureData())) return false;
  HRESULT updated = S_OK;
  if (DRXSpecObject* feature = UISpecObjectOf(GetFeature())) updated = feature->Update();
  // A multi-selection is applied when its elements are built: its variant
  // templates hold no input and build nothing the designer sees.
  if (DRXIGSMMultiSel_var multi(GetFeature()); multi) updated = multi->Update();
  // The facets' ApplyActionCore runs only on a feature that was built.
  if (FAILED(updated)) return false;
  bool ok = true;
  // The call stands left of the && so that every facet is called even after one has answered
  // false; only the combined answer is false then.
  for (BLXUIFacet* facet : AllFacets()) ok = facet->ApplyActionCore(request) && ok;
  return ok;
}

void BLXFeatureBase::OkAction(bool applied) {
  Trace("OkAction" + UIArg(applied));
}

HRESULT BLXFeatureBase::SetFeatureData() {
  Trace("SetFeatureData");
  // Stops at the first failure, and facets called before it have already written their data;
  // nothing is taken back here.
  for (BLXUIFacet* facet : AllFacets())
    if (HRESULT rc = facet->SetFeatureDataCore(); FAILED(rc)) return rc;
  return S_OK;
}

HRESULT BLXFeatureBase::GetFeatureData() {
  Trace("GetFeatureData");
  for (BLXUIFacet* facet : AllFacets())
    if (HRESULT rc = facet->GetFeatureDataCore(); FAILED(rc)) return rc;
  return S_OK;
}

void BLXFeatureBase::Refresh() {
  Trace("Refresh");
}

// ---- manipulators --------------------------------------------------------------

BLXManipulatorBase::~BLXManipulatorBase() {
  delete handler_;
}

void BLXManipulatorBase::CleanManipulators(int mask) {
  Trace("CleanManipulators" + UIArg(mask));
  if (handler_) handler_->Remove(mask);
}

void BLXManipulatorBase::CreateManipulators(int mask) {
  Trace("CreateManipulators" + UIArg(mask));
  if (!handler_) handler_ = new BLXManipulatorHandler();
  // Removing the masked kinds first keeps a repeated call from adding a second set of the same
  // manipulators.
  handler_->Remove(mask);
  for (BLXUIFacet* facet : AllFacets()) facet->CreateManipulatorsCore(mask, *handler_);
}

void BLXManipulatorBase::UpdateManipulators(int mask) {
  Trace("UpdateManipulators" + UIArg(mask));
  // An update does not make the handler; without an earlier CreateManipulators there is nothing to
  // update.
  if (!handler_) return;
  for (BLXUIFacet* facet : AllFacets()) facet->UpdateManipulatorsCore(mask, *handler_);
}

void BLXManipulatorBase::RefreshAllManipulators() {
  Trace("RefreshAllManipulators");
  if (!handler_ || !GetStateCommand()) return;
  const bool visible = GetStateCommand()->GetGlobalManipulatorVisibility();
  const bool sensitive = GetStateCommand()->GetGlobalManipulatorSensitivity();
  // The command's two global settings are written to every manipulator, over whatever a facet set
  // on a single one.
  for (BLXManipulator* m : handler_->GetManipulators()) {
    m->SetVisible(visible);
    m->SetSensitive(sensitive);
  }
}

void BLXManipulatorBase::GetListOfAllManipulators(std::vector<DRXBaseUnknown*>& list) const {
  if (!handler_) return;
  for (BLXManipulator* m : handler_->GetManipulators()) list.push_back(m);
}

void BLXManipulatorBase::CleanCommand() {
  BLXCommonBase::CleanCommand();
  // ~0 has every bit set, so all kinds go. The handler itself stays and can be filled again.
  if (handler_) handler_->Remove(~0);
}

void BLXManipulatorBase::ApplyMode(int mode) {
  if (!GetStateCommand()) return;
  // Preview and apply differ only in the request flag; mode 0 calls nothing.
  if (mode == 1) GetStateCommand()->SimulateApply(false, 2);
  if (mode == 2) GetStateCommand()->SimulateApply(true, 2);
}

bool BLXManipulatorBase::Drag(int index, double length, int detail) {
  BLXManipulator* m = handler_ ? handler_->Get(index) : nullptr;
  if (!m || !m->IsSensitive()) return false;
  // The arrow lives in model space (mm); a length parameter holds m.
  if (DRXCkeParm* parm = m->GetDrivenParameter(); parm && m->GetScale() != 0.0 && std::isfinite(length)) {
    // With scale 2, a drag of 24 sets a length parameter to 24 / 2 / 1000 = 0.012 and another
    // parameter to 12. A zero scale or a length that is not finite leaves the parameter alone, but
    // the facets still get the event.
    const DRXCkeParmDictionary* dictionary = DRXCkeParmDictionary::Get();
    const bool isLength = dictionary && parm->GetType() && parm->GetType()->IsAKindOf(dictionary->GetLengthType());
    parm->SetValue(length / m->GetScale() / (isLength ? 1000.0 : 1.0));
  }
  // The facets are called after the parameter is set, so they can read the new value.
  int mode = 0;
  for (BLXUIFacet* facet : AllFacets()) mode = UIHighestMode(mode, facet->ManipCBCore(37, m, detail));
  // Drag details: 0 starts a drag, 2 is a step (previewed), 1 ends it (the facets' mode).
  if (detail == 2 && mode > 0 && GetStateCommand()) GetStateCommand()->SimulateApply(false, 0);
  // During steps even a mode of 2 is only previewed, and the apply waits for this end. The mode
  // answered at the start of a drag is not used.
  if (detail == 1) ApplyMode(mode);
  return true;
}

bool BLXManipulatorBase::Click(int index) {
  BLXManipulator* m = handler_ ? handler_->Get(index) : nullptr;
  if (!m || !m->IsSensitive()) return false;
  int mode = 0;
  for (BLXUIFacet* facet : AllFacets()) mode = UIHighestMode(mode, facet->ManipCBCore(38, m, 0));
  ApplyMode(mode);
  return true;
}

bool BLXManipulatorBase::ContextMenu(int index, int item) {
  BLXManipulator* m = handler_ ? handler_->Get(index) : nullptr;
  // `item` is a 0-based index into the manipulator's menu, and an entry with empty text cannot be
  // chosen.
  if (!m || item < 0 || item >= static_cast<int>(m->menu.size()) || m->menu[item].empty()) return false;
  int mode = 0;
  for (BLXUIFacet* facet : AllFacets()) mode = UIHighestMode(mode, facet->ManipContextCBCore(m, item));
  ApplyMode(mode);
  return true;
}

// ---- panel -----------------------------------------------------------------------

void BLXPanelBase::Initialize() {
  Trace("Initialize");
  if (panel_) {
    for (const auto& [id, widget] : panel_->GetWidgets()) {
      // Copied to a plain variable because before C++20 a lambda may not capture a structured
      // binding.
      const int widgetId = id;
      for (const char* notification : {"Modify", "Select", "Activate"})
        widget->AddAnalyseNotificationCB(widget, notification,
                                         [this, widgetId](DRXDialog*, long) { WidgetChanged(widgetId); });
    }
  }
  // Three full passes in a fixed order: feature data, settings, dependent widgets, so the last
  // sees what the first two set. A failed read ends only the first pass.
  for (BLXUIFacet* facet : AllFacets())
    if (FAILED(facet->GetFeatureDataCore())) break;
  BLXSettingsBase* settings = GetBasesAccess() ? GetBasesAccess()->GetSettingsBase() : nullptr;
  // Runs without a settings base too; the facets then receive a null repository and must cope with
  // it.
  for (BLXUIFacet* facet : AllFacets()) facet->LoadSettingsCore(settings ? settings->GetSettings() : nullptr);
  for (BLXUIFacet* facet : AllFacets()) facet->SetDependentWidgetsCore();
}

void BLXPanelBase::SetDependentWidgets() {
  Trace("SetDependentWidgets");
  for (BLXUIFacet* facet : AllFacets()) facet->SetDependentWidgetsCore();
}

bool BLXPanelBase::ComputeOKSensitivity() {
  Trace("ComputeOKSensitivity");
  if (!GetFeature()) return false;
  for (BLXUIFacet* facet : AllFacets())
    if (!facet->SetOKSensitivityCore()) return false;
  return true;
}

bool BLXPanelBase::ComputeAPPLYSensitivity() {
  Trace("ComputeAPPLYSensitivity");
  DRXBaseUnknown* feature = GetFeature();
  if (!feature) return false;
  DRXSpecObject* spec = UISpecObjectOf(feature);
  // An object that is no spec object cannot tell whether it is up to date, so Apply stays
  // possible.
  return !spec || !spec->IsUpToDate();
}

void BLXPanelBase::CleanCommand() {
  BLXCommonBase::CleanCommand();
  // The widget callbacks connected in Initialize are not among the records that the common base
  // removes. They can still fire, and this flag makes WidgetChanged ignore them.
  cleaned_ = true;
}

void BLXPanelBase::WidgetChanged(int id) {
  if (cleaned_ || !GetStateCommand()) return;
  Trace("WidgetChanged" + UIArg(id));
  // The parameter takes the typed text before the facets are asked, so PanelCBCore sees the new
  // value.
  BLXParmBase* parms = GetBasesAccess() ? GetBasesAccess()->GetParmBase() : nullptr;
  // A parameter widget that no facet bound shows a parameter of the panel.
  if ((!parms || !parms->TakeTypedValue(id)) && panel_)
    if (auto* own = dynamic_cast<BLXParmWidget*>(panel_->GetWidget(id))) own->TakeText();
  int mode = 0;
  for (BLXUIFacet* facet : AllFacets()) mode = UIHighestMode(mode, facet->PanelCBCore(id));
  // An auto-apply widget overrides the facets' answer, even 0, but they have been called by then
  // all the same.
  if (panel_ && panel_->IsAutoApply(id))
    GetStateCommand()->SimulateApply(true, 1);
  else if (mode == 1)
    GetStateCommand()->SimulateApply(false, 2);
  else if (mode == 2)
    GetStateCommand()->SimulateApply(true, 2);
}

// ---- parameters --------------------------------------------------------------------

void BLXParmBase::Initialize() {
  Trace("Initialize");
  bound_.clear();
  BLXSubPanel* panel =
      GetBasesAccess() && GetBasesAccess()->GetPanelBase() ? GetBasesAccess()->GetPanelBase()->GetPanel() : nullptr;
  for (BLXUIFacet* facet : AllFacets()) {
    const int n = facet->NParmsToBeHandled();
    for (int i = 0; i < n; ++i) {
      DRXCkeParm* parm = nullptr;
      int widget = -1;
      // A parameter that a facet cannot describe is skipped, and its later ones are still bound.
      if (FAILED(facet->GetParmDescriptionCore(i, parm, widget)) || !parm) continue;
      // Bound even without a panel or a matching widget, so the parameter's changes can still be
      // subscribed to.
      bound_.emplace_back(widget, DRXCkeParm_var(parm));
      // BLXParmWidget is tested first because it is itself a DRXDlgEditor. In the other order it
      // would show the text but keep its former parameter.
      if (auto* shown = panel ? dynamic_cast<BLXParmWidget*>(panel->GetWidget(widget)) : nullptr)
        shown->SetParm(parm);
      else if (auto* editor = panel ? dynamic_cast<DRXDlgEditor*>(panel->GetWidget(widget)) : nullptr)
        editor->SetText(DRXUnicodeString(parm->GetValueText()));
    }
  }
}

void BLXParmBase::InitializeCallbacks() {
  Trace("InitializeCallbacks");
  // Needs Initialize first, which fills the list. The widget number serves as callback id, so a
  // record leads back to its parameter through GetBoundParameter.
  for (const auto& [widget, parm] : bound_) Subscribe(widget, parm.get(), "ParmChanged");
}

void BLXParmBase::CleanCommand() {
  // The callback records go first, while bound_ still holds references to the parameters that
  // publish to them.
  BLXCommonBase::CleanCommand();
  bound_.clear();
}

DRXCkeParm* BLXParmBase::GetBoundParameter(int id) const {
  // If two facets bind the same widget, the one bound first answers.
  for (const auto& [widget, parm] : bound_)
    if (widget == id) return parm.get();
  return nullptr;
}

namespace {

// A typed value in mm ("12", "12mm", "-3.5 mm"), read in the "C" syntax
// whatever the process locale; false for anything else.
bool UIReadTypedValue(const std::string& text, double& value) {
  const char* end = nullptr;
  // `end` is left behind the number, so what follows can be checked as a unit. "-3.5 mm" leaves
  // "mm" and is accepted, while "12 cm" leaves "cm" and is refused, not read as 12 mm. `value` may
  // have been written even when the answer is false.
  if (korutl::read_double(text.c_str(), value, end) != korutl::NumberRead::ok) return false;
  std::string rest(end);
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  return rest.empty() || rest == "mm";
}

}  // namespace

BLXParmWidget::BLXParmWidget(DRXDialog* parent, const char* name, int parmType, int parmId)
    : DRXDlgEditor(parent, name), parmType_(parmType), parmId_(parmId) {
  // The widget starts with a length parameter of its own, worth 0, until SetParm exchanges it.
  // Without a factory it has none, and TakeText answers false.
  DRXCkeParmFactory* factory = DRXGetVolatileParmFactory();
  parm_ = factory ? DRXAdopt(factory->CreateLength(name ? name : "", 0.0)) : DRXCkeParm_var();
  if (parm_) SetText(DRXUnicodeString(parm_->GetValueText()));
}

void BLXParmWidget::SetParm(DRXCkeParm* parm) {
  // Null leaves the present parameter and its text in place.
  if (!parm) return;
  parm_ = parm;
  SetText(DRXUnicodeString(parm_->GetValueText()));
}

bool BLXParmWidget::TakeText() {
  double value = 0.0;
  if (!parm_ || !UIReadTypedValue(GetText().str(), value)) return false;
  const DRXCkeParmDictionary* dictionary = DRXCkeParmDictionary::Get();
  // Typed "12" becomes 0.012 in a length parameter and stays 12 in another. Unlike TakeTypedValue,
  // this publishes no ParmChanged event.
  const bool length = dictionary && parm_->GetType() && parm_->GetType()->IsAKindOf(dictionary->GetLengthType());
  return SUCCEEDED(parm_->SetValue(length ? value / 1000.0 : value));
}

bool BLXParmBase::TypeValue(int id, const std::string& text) {
  double value = 0.0;
  // The value is read only to check the text before the editor is touched; it is not stored from
  // here.
  if (!GetBoundParameter(id) || !UIReadTypedValue(text, value)) return false;
  BLXSubPanel* panel =
      GetBasesAccess() && GetBasesAccess()->GetPanelBase() ? GetBasesAccess()->GetPanelBase()->GetPanel() : nullptr;
  auto* editor = panel ? dynamic_cast<DRXDlgEditor*>(panel->GetWidget(id)) : nullptr;
  if (!editor) return false;
  editor->SetText(DRXUnicodeString(text));
  // Goes through the callback connected by the panel base's Initialize to WidgetChanged, which
  // calls TakeTypedValue; that reads the editor's text again and sets the parameter.
  editor->Fire("Modify");
  return true;
}

bool BLXParmBase::TakeTypedValue(int id) {
  DRXCkeParm* parm = GetBoundParameter(id);
  BLXSubPanel* panel =
      GetBasesAccess() && GetBasesAccess()->GetPanelBase() ? GetBasesAccess()->GetPanelBase()->GetPanel() : nullptr;
  auto* editor = panel ? dynamic_cast<DRXDlgEditor*>(panel->GetWidget(id)) : nullptr;
  double value = 0.0;
  // On false, WidgetChanged lets a parameter widget take the text into its own parameter instead.
  if (!parm || !editor || !UIReadTypedValue(editor->GetText().str(), value)) return false;
  // Lengths are typed in mm and held in m; other parameters as typed.
  const DRXCkeParmDictionary* dictionary = DRXCkeParmDictionary::Get();
  const bool length = dictionary && parm->GetType() && parm->GetType()->IsAKindOf(dictionary->GetLengthType());
  if (FAILED(parm->SetValue(length ? value / 1000.0 : value))) return false;
  Trace("TakeTypedValue(" + std::to_string(id) + ")");
  // Published only once the parameter has accepted the value; the subscriptions made by
  // InitializeCallbacks listen for this event.
  DRXEventSubscriber::Publish(parm, "ParmChanged", nullptr);
  return true;
}

// ---- settings ----------------------------------------------------------------------

void BLXSettingsBase::Initialize(const DRXString& name) {
  Trace("Initialize(" + name.str() + ")");
  repository_ = DRXSettingRepository::GetRepository(name.c_str());
}

void BLXSettingsBase::SaveSettings(bool all) {
  Trace("SaveSettings" + UIArg(all));
}

HRESULT BLXSettingsBase::SaveRepository() {
  Trace("SaveRepository");
  // E_FAIL as long as Initialize has not found a repository.
  return repository_ ? repository_->SaveRepository() : E_FAIL;
}

// ---- sub-commands ------------------------------------------------------------------

BLXSubCommandHandler::~BLXSubCommandHandler() {
  for (BLXSubCommand* sub : subCommands_) delete sub;
}

void BLXSubCommandHandler::Attach(BLXSubCommand* subCommand) {
  // Null is dropped, so GetNumber counts real sub-commands and GetSubCommandByID can use each
  // entry unchecked.
  if (subCommand) subCommands_.push_back(subCommand);
}

BLXSubCommand* BLXSubCommandHandler::GetSubCommand(int i) const {
  // With three attached, 1 to 3 are valid and map to indices 0 to 2; 0 and 4 give null.
  if (i < 1 || i > GetNumber()) return nullptr;
  return subCommands_[i - 1];
}

BLXSubCommand* BLXSubCommandHandler::GetSubCommandByID(int id) const {
  // If two sub-commands share an id, the one attached first is found.
  for (BLXSubCommand* sub : subCommands_)
    if (sub->GetSubCommandID() == id) return sub;
  return nullptr;
}
