// The host's command engine: notifications, event callbacks, commands, the
// command stack, the idle step, model undo and the current editor.
#include "DRXCommand.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "DRXComponentRuntime.h"
#include "DRXDictionary.h"

// Keeps the engine's state in one process-wide object: callback registrations, the command stack,
// the queue of commands awaiting release, and the undo and redo lists. Publishing an event or
// sending a notification picks matching registrations from that table and runs their callbacks.
// Starting a command deactivates or cancels the top of the stack, while ending one queues it, and
// Idle later releases what was queued. A destroyed command is struck out of the table, the stack,
// the queue and the recorded transactions, so raw pointers to it do not linger there. Creators
// looked up by class name and the build-path extension of spec objects stand beside this state.
#define DRX_GUID(name, text) DRX_DIALOGS_API DRX_GUID_DEFINE(name, text)
#include "DRXCommandIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_CLASS(DRXNotification, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXStateActivateNotification, DRXNotification)
DRX_IMPLEMENT_CLASS(DRXEventSubscriber, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXCommand, DRXEventSubscriber)
DRX_IMPLEMENT_INTERFACE(DRXIPrtPart, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIGSMUIFactory, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIEdit, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE(DRXIBuildPath, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(DRXDiaOKNotification, DRXNotification)
DRX_IMPLEMENT_CLASS(DRXRecordingCommand, DRXCommand)

namespace {

// One registration of an event callback or of an analyse-notification callback.
struct DRXCmdRegistration {
  int id;
  DRXBaseUnknown* owner;      // the subscriber (event) or the listening command (notification)
  DRXBaseUnknown* publisher;  // the publisher (event) or the sender, null for any (notification)
  std::string name;           // event name or notification class name
  bool notification;
  DRXEventSubscriber::Callback eventCallback;
  DRXCommand::NotificationCallback notificationCallback;
  void* data;
};

// One step that Undo and Redo pass back and forth between their two lists. A null command means
// that it was destroyed; the snapshots still work without it.
struct DRXCmdTransaction {
  DRXCommand* command;
  std::shared_ptr<void> before, after;
  std::function<bool()> undo, redo;
};

struct DRXCmdStackEntry {
  DRXCommand* command;
  bool deactivated;  // deactivated for a shared command above it
};

// Process-wide state of the engine; commands run on one thread.
struct DRXCmdEngineState {
  // New entries go at the end, so callbacks run in the order in which they were registered.
  std::vector<DRXCmdRegistration> registrations;
  // Counting starts at 1 because 0 is the answer for a refused registration.
  int nextId = 1;
  // The back of the vector is the top of the stack, the running command.
  std::vector<DRXCmdStackEntry> stack;
  // Each entry stands for one reference that Idle will release.
  std::vector<DRXCommand*> toRelease;
  std::unique_ptr<DRXDlgFrame> window;
  DRXIModelUndo* modelUndo = nullptr;
  std::vector<DRXCmdTransaction> undo, redo;
  DRXFrmEditor* editor = nullptr;
};

// A local static is built on first use, so the state is ready even for calls made during static
// initialisation.
DRXCmdEngineState& CmdEngine() {
  static DRXCmdEngineState state;
  return state;
}

// Matches by owner alone, so event and notification registrations go together.
void DropRegistrationsOf(DRXBaseUnknown* owner) {
  auto& r = CmdEngine().registrations;
  r.erase(std::remove_if(r.begin(), r.end(), [&](const DRXCmdRegistration& e) { return e.owner == owner; }), r.end());
}

// The answer points into the registration vector. Adding or removing a registration can invalidate
// it, so callers copy what they need before running a callback.
const DRXCmdRegistration* FindRegistration(int id) {
  for (const auto& e : CmdEngine().registrations)
    if (e.id == id) return &e;
  return nullptr;
}

}  // namespace

// ---- subscribers -------------------------------------------------------------------

DRXEventSubscriber::~DRXEventSubscriber() {
  DropRegistrationsOf(this);
}

int DRXEventSubscriber::AddCallback(DRXBaseUnknown* publisher, const char* event, Callback callback, void* data) {
  if (!publisher || !event || !callback) return 0;
  auto& engine = CmdEngine();
  const int id = engine.nextId++;
  engine.registrations.push_back({id, this, publisher, event, false, std::move(callback), nullptr, data});
  return id;
}

bool DRXEventSubscriber::RemoveCallback(DRXBaseUnknown* publisher, int id) {
  auto& r = CmdEngine().registrations;
  auto it = std::find_if(r.begin(), r.end(), [&](const DRXCmdRegistration& e) {
    // The identifier alone is not enough: a registration of another subscriber, on another
    // publisher, or made for notifications stays in place and gives false.
    return e.id == id && e.owner == this && !e.notification && e.publisher == publisher;
  });
  if (it == r.end()) return false;
  r.erase(it);
  return true;
}

int DRXEventSubscriber::Publish(DRXBaseUnknown* publisher, const char* event, DRXNotification* notification) {
  if (!publisher || !event) return 0;
  // Identifiers are collected first because a callback may add or remove registrations, which
  // would break a loop over the vector itself. A registration added during the run waits for the
  // next publication. For example, with 3 and 5 collected, if callback 3 removes 5, then 5 is
  // skipped and the answer is 1.
  std::vector<int> ids;
  for (const auto& e : CmdEngine().registrations)
    if (!e.notification && e.publisher == publisher && e.name == event) ids.push_back(e.id);
  int run = 0;
  for (int id : ids) {
    const DRXCmdRegistration* e = FindRegistration(id);
    if (!e) continue;  // removed by an earlier callback
    // The function is copied so that a callback may remove its own registration without destroying
    // the function object being executed.
    auto callback = e->eventCallback;
    void* data = e->data;
    callback(event, publisher, notification, data, id);
    ++run;
  }
  return run;
}

int DRXEventSubscriber::CountCallbacks() const {
  return static_cast<int>(std::count_if(CmdEngine().registrations.begin(), CmdEngine().registrations.end(),
                                        [&](const DRXCmdRegistration& e) { return e.owner == this; }));
}

int DRXEventSubscriber::CountAllCallbacks() {
  return static_cast<int>(CmdEngine().registrations.size());
}

// ---- commands ------------------------------------------------------------------------

DRXCommand::DRXCommand(const char* name, std::uint64_t behavior, int mode)
    : name_(name), behavior_(behavior), mode_(mode) {}

DRXCommand::~DRXCommand() {
  // The base destructor would do this too, but later; here the callbacks are gone before the
  // engine forgets the command.
  DropRegistrationsOf(this);
  DRXCommandEngine::ForgetCommand(this);
}

// A null sender is accepted and means that notifications from whichever command are heard.
int DRXCommand::AddAnalyseNotificationCB(DRXCommand* sender, const char* notificationClass,
                                         NotificationCallback callback, void* data) {
  if (!notificationClass || !callback) return 0;
  auto& engine = CmdEngine();
  const int id = engine.nextId++;
  engine.registrations.push_back({id, this, sender, notificationClass, true, nullptr, std::move(callback), data});
  return id;
}

bool DRXCommand::RemoveAnalyseNotificationCB(int id) {
  auto& r = CmdEngine().registrations;
  auto it = std::find_if(r.begin(), r.end(),
                         [&](const DRXCmdRegistration& e) { return e.id == id && e.owner == this && e.notification; });
  if (it == r.end()) return false;
  r.erase(it);
  return true;
}

int DRXCommand::SendNotification(DRXCommand* recipient, DRXNotification* notification) {
  if (!recipient || !notification) return 0;
  // Same two-step scheme as Publish: collect the matching identifiers, then look each one up again
  // before running it. The class test uses IsAKindOf, so a registration for a base notification
  // class also hears derived ones.
  std::vector<int> ids;
  for (const auto& e : CmdEngine().registrations)
    if (e.notification && e.owner == recipient && (!e.publisher || e.publisher == this) &&
        notification->IsAKindOf(e.name.c_str()))
      ids.push_back(e.id);
  int run = 0;
  for (int id : ids) {
    const DRXCmdRegistration* e = FindRegistration(id);
    if (!e) continue;
    auto callback = e->notificationCallback;
    void* data = e->data;
    callback(this, notification, data);
    ++run;
  }
  // The recipient's own reaction comes after its callbacks, so it must still exist once they have
  // run. Two callbacks and a recipient that answers 1 give 3.
  return run + recipient->ReceiveNotification(this, notification);
}

int DRXCommand::Activate(DRXCommand*, DRXNotification*) {
  return 0;
}
int DRXCommand::Desactivate(DRXCommand*, DRXNotification*) {
  return 0;
}
int DRXCommand::Cancel(DRXCommand*, DRXNotification*) {
  return 0;
}

void DRXCommand::RequestDelayedDestruction() {
  // A second request is ignored; otherwise the command would be queued twice and released twice
  // for one reference.
  if (destructionRequested_) return;
  destructionRequested_ = true;
  CmdEngine().toRelease.push_back(this);
}

DRXString DRXCommand::GetResourceFilename(int) {
  return DRXString();
}
DRXString DRXCommand::GetResourceClass(int) {
  return DRXString();
}
int DRXCommand::IsOtherResourceFile(int) {
  return 0;
}

// ---- engine --------------------------------------------------------------------------

void DRXCommandEngine::StartCommand(DRXCommand* command) {
  if (!command) return;
  auto& engine = CmdEngine();
  if (!engine.stack.empty()) {
    DRXCommand* running = engine.stack.back().command;
    // The new command's behaviour word decides, not that of the running one.
    if (command->GetBehavior() & DRXCmdParallelBit) {
      running->Desactivate(command, nullptr);
      engine.stack.back().deactivated = true;
    } else {
      // Cancel is called while the command is still on the stack; EndCommand then removes it and
      // queues its release.
      running->Cancel(command, nullptr);
      EndCommand(running);
    }
  }
  // The command is pushed before Start, so during Start and Activate it is already the one
  // GetRunningCommand answers.
  engine.stack.push_back({command, false});
  command->Start();
  // The first activation carries neither a sender nor a notification, which tells it apart from a
  // reactivation after a shared command.
  command->Activate(nullptr, nullptr);
}

void DRXCommandEngine::EndCommand(DRXCommand* command) {
  auto& stack = CmdEngine().stack;
  auto it = std::find_if(stack.begin(), stack.end(), [&](const DRXCmdStackEntry& e) { return e.command == command; });
  // Ending a command that is not on the stack does nothing, so a repeated call is harmless.
  if (it == stack.end()) return;
  // Worked out before the erase, which invalidates the iterator.
  const bool wasTop = (it + 1 == stack.end());
  stack.erase(it);
  // The release waits for Idle, since the command may be ending itself from one of its own
  // methods.
  command->RequestDelayedDestruction();
  // With A deactivated under B, ending B clears A's mark and activates A. Ending A while B runs
  // activates nothing, because A was not the top.
  if (wasTop && !stack.empty() && stack.back().deactivated) {
    stack.back().deactivated = false;
    DRXStateActivateNotification* notification = new DRXStateActivateNotification(1);
    stack.back().command->Activate(command, notification);
    // Gives up the creation reference; a receiver that keeps the notification needs a reference of
    // its own.
    notification->Release();
  }
}

DRXCommand* DRXCommandEngine::GetRunningCommand() {
  auto& stack = CmdEngine().stack;
  return stack.empty() ? nullptr : stack.back().command;
}

int DRXCommandEngine::GetStackSize() {
  return static_cast<int>(CmdEngine().stack.size());
}

void DRXCommandEngine::Idle() {
  auto& engine = CmdEngine();
  // A command released here may request further destructions: take the list first.
  while (!engine.toRelease.empty()) {
    std::vector<DRXCommand*> now = std::move(engine.toRelease);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before new
    // requests arrive.
    engine.toRelease.clear();
    for (DRXCommand* command : now) {
      // Called while the object is still whole, so overrides in derived classes can run; in the
      // destructor of the base they no longer could.
      command->BeforeDestruction();
      // Drops the creation reference that the engine took over in StartCommand.
      command->Release();
    }
  }
  // Panels are flushed after the commands. Without a window there is nothing to flush, and none is
  // created for it.
  if (engine.window) DRXDialog::FlushDelayedDestruction(engine.window.get());
}

// Created at the first request; the engine keeps ownership, and the pointer is valid until Reset.
DRXDlgFrame* DRXCommandEngine::GetApplicationWindow() {
  auto& engine = CmdEngine();
  if (!engine.window) engine.window = std::make_unique<DRXDlgFrame>(nullptr, "DRXApplicationWindow");
  return engine.window.get();
}

void DRXCommandEngine::SetModelUndo(DRXIModelUndo* service) {
  CmdEngine().modelUndo = service;
}
DRXIModelUndo* DRXCommandEngine::GetModelUndo() {
  return CmdEngine().modelUndo;
}

void DRXCommandEngine::PushTransaction(DRXCommand* command, std::shared_ptr<void> before, std::shared_ptr<void> after,
                                       std::function<bool()> undo, std::function<bool()> redo) {
  auto& engine = CmdEngine();
  engine.undo.push_back({command, std::move(before), std::move(after), std::move(undo), std::move(redo)});
  // A new transaction starts a new branch, so the steps undone earlier no longer follow from the
  // current model. After two pushes and one Undo the counts are 1 and 1; another push makes them 2
  // and 0.
  engine.redo.clear();
}

namespace {

// Moves the last transaction of `from` to `to`: the model as `snapshot` of it
// says, then its method (dropped when its command is gone).
bool CmdStep(std::vector<DRXCmdTransaction>& from, std::vector<DRXCmdTransaction>& to, bool undo) {
  if (from.empty()) return false;
  DRXCmdTransaction t = std::move(from.back());
  from.pop_back();
  DRXIModelUndo* model = CmdEngine().modelUndo;
  // This and the method below are references into the local transaction, which is why it is moved
  // to the other list only after both have been used.
  const std::shared_ptr<void>& snapshot = undo ? t.before : t.after;
  // The model is restored before the method runs, so the method finds it in the target state.
  if (model && snapshot) model->Restore(snapshot);
  const std::function<bool()>& method = undo ? t.undo : t.redo;
  if (t.command && method) method();
  to.push_back(std::move(t));
  return true;
}

}  // namespace

// For a transaction from snapshot S0 to S1, Undo restores S0 and moves it to the redo list; Redo
// restores S1 and moves it back. ModelStepped comes last, when the lists are already up to date.
bool DRXCommandEngine::Undo() {
  if (!CmdStep(CmdEngine().undo, CmdEngine().redo, true)) return false;
  if (DRXCommand* running = GetRunningCommand()) running->ModelStepped();
  return true;
}
bool DRXCommandEngine::Redo() {
  if (!CmdStep(CmdEngine().redo, CmdEngine().undo, false)) return false;
  if (DRXCommand* running = GetRunningCommand()) running->ModelStepped();
  return true;
}

int DRXCommandEngine::GetUndoCount() {
  return static_cast<int>(CmdEngine().undo.size());
}
int DRXCommandEngine::GetRedoCount() {
  return static_cast<int>(CmdEngine().redo.size());
}

// Called from the command's destructor. Transactions are kept, so the undo and redo counts do not
// change; just the link to the command and its methods is cut.
void DRXCommandEngine::ForgetCommand(DRXCommand* command) {
  auto& engine = CmdEngine();
  for (auto* list : {&engine.undo, &engine.redo})
    for (auto& t : *list)
      if (t.command == command) {
        t.command = nullptr;
        t.undo = nullptr;
        t.redo = nullptr;
      }
  auto& stack = engine.stack;
  // Taken off without activating the command below, unlike in EndCommand.
  stack.erase(
      std::remove_if(stack.begin(), stack.end(), [&](const DRXCmdStackEntry& e) { return e.command == command; }),
      stack.end());
  auto& pending = engine.toRelease;
  // Keeps Idle from releasing an object that is already being destroyed.
  pending.erase(std::remove(pending.begin(), pending.end(), command), pending.end());
}

void DRXCommandEngine::Reset() {
  // Commands end from the top down, so one that was deactivated is briefly activated again before
  // its own turn comes.
  auto& engine = CmdEngine();
  while (!engine.stack.empty()) EndCommand(engine.stack.back().command);
  // Must come before the window is reset, because the flush of the panels needs it. Registrations,
  // the identifier counter and the current editor are left as they are.
  Idle();
  engine.undo.clear();
  engine.redo.clear();
  engine.window.reset();
  engine.modelUndo = nullptr;
}

// ---- commands created by class name -----------------------------------------------

namespace {
// A local static, so that creators can be registered during static initialisation, whatever the
// order.
std::map<std::string, DRXCommandCreator>& CommandCreators() {
  static std::map<std::string, DRXCommandCreator> creators;
  return creators;
}
}  // namespace

bool DRXRegisterCommandCreator(const char* className, DRXCommandCreator creator) {
  if (!className || !*className || !creator) return false;
  // The map does not overwrite an existing name, and the second member of the result tells whether
  // the insertion took place.
  return CommandCreators().emplace(className, creator).second;
}

DRXCommandCreator DRXFindCommandCreator(const char* className) {
  if (!className) return DRXCommandCreator();
  auto it = CommandCreators().find(className);
  return it == CommandCreators().end() ? DRXCommandCreator() : it->second;
}

DRXCommand* DRXCreateCommandByName(const char* libraryName, const char* className, void* data, std::string* why) {
  // Loading comes before the lookup because modules register their creators when they are loaded.
  if (FAILED(DRXLoadModuleByName(libraryName))) {
    if (why)
      *why = std::string("cannot load ") + (libraryName ? libraryName : "") + ": " +
             DRXGetCreateInstanceDiagnostic().str();
    return nullptr;
  }
  DRXCommandCreator creator = DRXFindCommandCreator(className);
  if (!creator) {
    if (why) *why = std::string(libraryName) + " creates no command " + (className ? className : "");
    return nullptr;
  }
  // A null from the creator is passed on, with the reason text left untouched.
  return creator(data);
}

// ---- the shape-design workshop ---------------------------------------------------

DRXFrmEditor* DRXFrmEditor::GetCurrentEditor() {
  return CmdEngine().editor;
}
void DRXFrmEditor::SetCurrentEditor(DRXFrmEditor* editor) {
  CmdEngine().editor = editor;
}

DRXBaseUnknown* DRXFrmEditor::Search(const IID& iid) const {
  for (const auto& element : path_) {
    void* out = nullptr;
    // The reference obtained from QueryInterface goes to the caller, who must release it. Null
    // handles in the path are passed over.
    if (element && SUCCEEDED(element->QueryInterface(iid, &out)) && out) return static_cast<DRXBaseUnknown*>(out);
  }
  return nullptr;
}

// The behaviour word keeps its default of 0, so the shared bit is clear and starting this command
// cancels the running one.
DRXRecordingCommand::DRXRecordingCommand(const char* name, const DRXUnicodeString& startUpName, int aggregMode)
    : DRXCommand(name), startUp_(startUpName), aggregMode_(aggregMode) {}

// ---- paths of spec objects ------------------------------------------------------------

namespace {

bool buildPathRefused = false;

// Extends a spec object and builds the path that ends in that object.
class SpecBuildPath : public DRXExtension<DRXIBuildPath> {
 public:
  using DRXExtension<DRXIBuildPath>::DRXExtension;
  HRESULT ExtractPathElement(const DRXPathElement* under, DRXPathElement*& path) override {
    path = nullptr;
    if (!under) return E_FAIL;
    // Works on a copy, so the element passed in stays unchanged.
    path = new DRXPathElement(*under);
    DRXBaseUnknown* self = GetExtendedObject();
    // The object is appended unless the path already ends in it, which avoids a double leaf. A
    // path of two objects grows to three, or stays at two when its last one is this object.
    // IsEqual is used because one object can be reached through different interface pointers.
    if (!path->GetLeaf() || !path->GetLeaf()->IsEqual(self)) path->objects.emplace_back(self);
    return S_OK;
  }
};

// Answering null here is how the switch takes effect: no extension is made while it is set.
DRXBaseUnknown* CreateSpecBuildPath(DRXBaseUnknown* extended) {
  return extended && !buildPathRefused ? new SpecBuildPath(extended) : nullptr;
}

// The initialiser performs the registration as a side effect when the library is loaded; the
// constant exists to trigger it.
const bool kBuildPathRegistered = DRXDictionary::Register("DRXSpecObject", IID_DRXIBuildPath, CreateSpecBuildPath);

}  // namespace

void DRXSetBuildPathRefused(bool refused) {
  (void)kBuildPathRegistered;
  buildPathRefused = refused;
}
