// The host's command engine, headless: notifications, event callbacks on
// publishers, commands with their behaviour word, the command stack
// (exclusive and shared commands), delayed destruction at the next idle step,
// the model-undo stack of applied transactions, and the current editor through
// which commands of the shape-design workshop are created.
//
// Values the host leaves open and this stand-in fixes:
//   behaviour word: 64 bits; bit 35 (DRXCmdParallelBit) marks a shared command,
//   which deactivates the running command instead of cancelling it;
//   activate notification type 1: a command reactivated after a shared command ended;
//   callback identifiers: positive, unique in the process, never reused; 0 means
//   "not registered".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXDialog.h"
#include "DRXDialogsExport.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

#define DRX_GUID(name, text) DRX_DIALOGS_API DRX_GUID_DECLARE(name, text)
#include "DRXCommandIdentifiers.def"
#undef DRX_GUID

inline constexpr std::uint64_t DRXCmdParallelBit = std::uint64_t{1} << 35;

// A notification: a component whose class name the receivers test (IsAKindOf).
class DRX_DIALOGS_API DRXNotification : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXNotification)
 public:
  DRXNotification() = default;
};

// Sent to a command that becomes active again; type 1 after a shared command ended.
class DRX_DIALOGS_API DRXStateActivateNotification : public DRXNotification {
  DRX_DECLARE_CLASS(DRXStateActivateNotification)
 public:
  explicit DRXStateActivateNotification(int type = 0) : type_(type) {}
  int GetType() const noexcept { return type_; }

 private:
  int type_;
};

// The OK of a dialog, sent to a state command as if the designer had pressed
// OK: the state command presses its OK (DRXStateCommand::PressOK).
class DRX_DIALOGS_API DRXDiaOKNotification : public DRXNotification {
  DRX_DECLARE_CLASS(DRXDiaOKNotification)
 public:
  DRXDiaOKNotification() = default;
};

// An object that subscribes to events of publishers. Registrations live in one
// process-wide table; a subscriber's registrations go with it when it is destroyed,
// so an event never reaches a destroyed subscriber.
class DRX_DIALOGS_API DRXEventSubscriber : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXEventSubscriber)
 public:
  // (event, publisher, notification, client data, registration identifier)
  using Callback = std::function<void(const char*, DRXBaseUnknown*, DRXNotification*, void*, int)>;

  DRXEventSubscriber() = default;
  ~DRXEventSubscriber() override;

  // The registration identifier (> 0); 0 for a null publisher, event or callback.
  int AddCallback(DRXBaseUnknown* publisher, const char* event, Callback callback, void* data);
  // Removes this subscriber's registration `id` on `publisher`; false when there is none.
  bool RemoveCallback(DRXBaseUnknown* publisher, int id);
  // Publishes `event` of `publisher`: runs every registration on (publisher, event)
  // in registration order (ones removed meanwhile are skipped); answers their number.
  static int Publish(DRXBaseUnknown* publisher, const char* event, DRXNotification* notification);
  // Registrations of this subscriber, and in the whole process (tests).
  int CountCallbacks() const;
  static int CountAllCallbacks();
};

class DRXCommand;

// Access to the model for undo: a snapshot of the model before and after each
// applied transaction. The session that edits a part installs one.
class DRX_DIALOGS_API DRXIModelUndo {
 public:
  virtual ~DRXIModelUndo() = default;
  // An opaque snapshot of the model as it is now.
  virtual std::shared_ptr<void> Capture() = 0;
  // Puts the model back as in `snapshot`; false when that fails.
  virtual bool Restore(const std::shared_ptr<void>& snapshot) = 0;
};

// A host command: a name, a behaviour word, a command mode, analyse-notification
// callbacks and the life-cycle events the engine drives.
class DRX_DIALOGS_API DRXCommand : public DRXEventSubscriber {
  DRX_DECLARE_CLASS(DRXCommand)
 public:
  // (sender, notification, client data)
  using NotificationCallback = std::function<void(DRXCommand*, DRXNotification*, void*)>;

  DRXCommand(const char* name, std::uint64_t behavior = 0, int mode = 0);
  ~DRXCommand() override;

  const DRXString& GetName() const noexcept { return name_; }
  std::uint64_t GetBehavior() const noexcept { return behavior_; }
  void SetBehavior(std::uint64_t behavior) noexcept { behavior_ = behavior; }
  int GetCommandMode() const noexcept { return mode_; }

  // This command hears notifications of the class `notificationClass` (or derived)
  // that `sender` sends to it. Answers the registration identifier (> 0), 0 for a
  // null class name or callback.
  int AddAnalyseNotificationCB(DRXCommand* sender, const char* notificationClass, NotificationCallback callback,
                               void* data);
  // False when this command holds no such registration.
  bool RemoveAnalyseNotificationCB(int id);
  // Sends `notification` from this command to `recipient`; answers the number of
  // callbacks run, plus 1 when the recipient itself acted on it (ReceiveNotification).
  int SendNotification(DRXCommand* recipient, DRXNotification* notification);
  // What the command itself does with a notification sent to it, after the
  // callbacks: 1 when it acted, 0 when not (the base ignores every one).
  virtual int ReceiveNotification(DRXCommand* /*sender*/, DRXNotification* /*notification*/) { return 0; }

  // Life-cycle events; the engine calls them.
  virtual int Activate(DRXCommand* from, DRXNotification* notification);
  virtual int Desactivate(DRXCommand* from, DRXNotification* notification);
  virtual int Cancel(DRXCommand* from, DRXNotification* notification);
  // Called once when the command is started (state commands build their graph).
  virtual void Start() {}
  // Marks the command for destruction at the next idle step (DRXCommandEngine::Idle).
  virtual void RequestDelayedDestruction();
  bool IsDestructionRequested() const noexcept { return destructionRequested_; }
  // Called at the idle step just before the engine lets go of the command.
  virtual void BeforeDestruction() {}
  // Called on the running command after the engine undid or redid a transaction.
  virtual void ModelStepped() {}

  // Resource chain: the host base has no catalogue of its own.
  virtual DRXString GetResourceFilename(int index);
  virtual DRXString GetResourceClass(int index);
  virtual int IsOtherResourceFile(int index);

 private:
  DRXString name_;
  std::uint64_t behavior_;
  int mode_;
  bool destructionRequested_ = false;
};

// The command stack, the idle step, the model-undo stack and the window that
// parents command panels. Process-wide; tests call Reset at their end.
class DRX_DIALOGS_API DRXCommandEngine {
 public:
  // Starts `command` (the engine takes over the creation reference). A running
  // exclusive command is cancelled and ended first; a shared command deactivates
  // the running one, which is reactivated when the shared one ends.
  static void StartCommand(DRXCommand* command);
  // Ends `command` (taken off the stack, destruction requested); the command
  // below it, if it was deactivated for it, is activated with an activate
  // notification of type 1.
  static void EndCommand(DRXCommand* command);
  // The running command (top of the stack), or null.
  static DRXCommand* GetRunningCommand();
  static int GetStackSize();
  // Releases the commands and deletes the panels marked for delayed destruction.
  static void Idle();
  // The frame under which commands create their panels.
  static DRXDlgFrame* GetApplicationWindow();

  // Model undo: the snapshot service (not owned; null: no model snapshots).
  static void SetModelUndo(DRXIModelUndo* service);
  static DRXIModelUndo* GetModelUndo();
  // Records one transaction of `command`: the model before and after, and the
  // methods that undo and redo it (either may be empty).
  static void PushTransaction(DRXCommand* command, std::shared_ptr<void> before, std::shared_ptr<void> after,
                              std::function<bool()> undo, std::function<bool()> redo);
  // Undo: restores the model as before the last transaction, then calls its undo
  // method (dropped when its command is gone), then the running command's
  // ModelStepped. False when there is nothing to undo.
  static bool Undo();
  static bool Redo();
  static int GetUndoCount();
  static int GetRedoCount();
  // The command's methods are no longer called; its snapshots stay usable.
  static void ForgetCommand(DRXCommand* command);

  // Ends every command, runs the idle step, empties the undo stacks.
  static void Reset();
};

// ---- commands created by class name -----------------------------------------------

// A command creator: a new command (one reference for the caller) for the data of
// the header that starts it (for the product's own commands, their definition),
// or null.
using DRXCommandCreator = std::function<DRXCommand*(void* data)>;

// Registers `creator` under `className` (modules do it when they are loaded).
// False for a null name or creator, or a name registered already (the first stays).
DRX_DIALOGS_API bool DRXRegisterCommandCreator(const char* className, DRXCommandCreator creator);
// The creator of `className`; empty when none is registered.
DRX_DIALOGS_API DRXCommandCreator DRXFindCommandCreator(const char* className);
// Creates the command of class `className` from the module `libraryName`: the
// module is loaded (DRXLoadModuleByName; a module loaded before stays loaded),
// then the class's creator is called with `data`. Null when the library cannot be
// loaded or registers no such class (the reason in *why when given).
DRX_DIALOGS_API DRXCommand* DRXCreateCommandByName(const char* libraryName, const char* className, void* data,
                                                   std::string* why = nullptr);

// ---- the shape-design workshop ---------------------------------------------------

// A part of the editor's UI-active path.
class DRX_DIALOGS_API DRXIPrtPart : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIPrtPart)
 public:
  // The object that carries the part's features (a new reference), or null.
  virtual DRXBaseUnknown* GetFeaturesCarrier() = 0;
};
DRX_DECLARE_HANDLE(DRXIPrtPart)

// What a shape-design command is started with.
class DRX_DIALOGS_API DRXGSMUICmdInfo {
 public:
  void SetStartUpName(const DRXUnicodeString& name) { startUp_ = name; }
  const DRXUnicodeString& GetStartUpName() const noexcept { return startUp_; }
  void SetContextualFeaturesAggregMode(int mode) { aggregMode_ = mode; }
  int GetContextualFeaturesAggregMode() const noexcept { return aggregMode_; }

 private:
  DRXUnicodeString startUp_;
  int aggregMode_ = 0;
};

// The shape-design UI factory of a features carrier.
class DRX_DIALOGS_API DRXIGSMUIFactory : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIGSMUIFactory)
 public:
  // A new command (one reference for the caller), or null.
  virtual DRXCommand* CreateCommand(DRXGSMUICmdInfo* info, const char* commandName, int option, int mode) = 0;
};
DRX_DECLARE_HANDLE(DRXIGSMUIFactory)

// The host's current editor: its UI-active path.
class DRX_DIALOGS_API DRXFrmEditor {
 public:
  // The current editor, or null when no document is open.
  static DRXFrmEditor* GetCurrentEditor();
  // Makes `editor` current (not owned; null: no editor).
  static void SetCurrentEditor(DRXFrmEditor* editor);

  void SetUIActivePath(std::vector<DRXBaseUnknown_var> path) { path_ = std::move(path); }
  const std::vector<DRXBaseUnknown_var>& GetUIActivePath() const noexcept { return path_; }
  // The first element of the path that answers `iid` (a new reference), or null.
  DRXBaseUnknown* Search(const IID& iid) const;

 private:
  std::vector<DRXBaseUnknown_var> path_;
};

// A command that only records how it was created and driven: the host's own
// commands, which this build does not run.
class DRX_DIALOGS_API DRXRecordingCommand : public DRXCommand {
  DRX_DECLARE_CLASS(DRXRecordingCommand)
 public:
  DRXRecordingCommand(const char* name, const DRXUnicodeString& startUpName, int aggregMode);
  const DRXUnicodeString& GetStartUpName() const noexcept { return startUp_; }
  int GetAggregMode() const noexcept { return aggregMode_; }

 private:
  DRXUnicodeString startUp_;
  int aggregMode_;
};

// ---- edition of features ----------------------------------------------------------

// Where an edit was asked: the objects from the document down to the picked one.
struct DRX_DIALOGS_API DRXPathElement {
  std::vector<DRXBaseUnknown_var> objects;
  // The picked object (the last of the path), or null.
  DRXBaseUnknown* GetLeaf() const { return objects.empty() ? nullptr : objects.back().get(); }
};

// The edit interface of a feature: a double-click asks the picked feature for
// it and calls Activate with the path to it.
class DRX_DIALOGS_API DRXIEdit : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIEdit)
 public:
  // The command started to edit the feature (owned by the engine), or null.
  virtual DRXCommand* Activate(DRXPathElement* path) = 0;
};
DRX_DECLARE_HANDLE(DRXIEdit)

// The path of a spec object under a path element: the element's objects, then
// the object (served for every spec object of the object modeller).
class DRX_DIALOGS_API DRXIBuildPath : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(DRXIBuildPath)
 public:
  // S_OK and a new path (owned by the caller), or E_FAIL and null for a null
  // element.
  virtual HRESULT ExtractPathElement(const DRXPathElement* under, DRXPathElement*& path) = 0;
};
DRX_DECLARE_HANDLE(DRXIBuildPath)
// Test switch: while set, no object answers DRXIBuildPath.
DRX_DIALOGS_API void DRXSetBuildPathRefused(bool refused);

// The host's base of edit extensions: no in-panel editor, no panel item.
class DRX_DIALOGS_API DRXExtIEdit : public DRXExtension<DRXIEdit> {
 public:
  using DRXExtension<DRXIEdit>::DRXExtension;
  virtual DRXBaseUnknown* GetInPanelEditor() { return nullptr; }
  virtual DRXBaseUnknown* GetPanelItem() { return nullptr; }
  virtual void Deactivate() {}
  virtual bool IsActive() { return false; }
};
