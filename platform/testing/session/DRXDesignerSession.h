// Designer sessions for tests: a driver that works a part the way a designer
// does through the host. It opens the part (its feature attributes become the
// model that undo and redo restore), starts a command, selects objects (an
// object, a cell of an object's geometry, or the nearest face a pick ray meets
// on the tessellated geometry), sets widgets of the command's panel by name,
// types values, drags, clicks and uses the menus of manipulators, sets
// dashboard items, presses Apply, OK and Cancel, and undoes and redoes.
//
// Every step is recorded as one line of the session log ("apply: ok",
// "widget Distance: 12mm"); a step that cannot be done (no running command, no
// widget of that name, an index past a list, a ray that meets nothing) is
// recorded as "error: ..." and answers false, and the session goes on. The idle
// step runs after each step.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DRXCommand.h"
#include "DRXMath.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "DRXStateCommand.h"
#include "DRXTestingSessionExport.h"
#include "DRXViewer.h"

class KorDiDraw;

class DRX_TESTING_SESSION_API DRXDesignerSession {
 public:
  // Opens `document`'s part: model undo over its features, the current editor on it.
  explicit DRXDesignerSession(DRXDocument* document);
  // Ends the running commands and closes the part.
  ~DRXDesignerSession();
  DRXDesignerSession(const DRXDesignerSession&) = delete;
  DRXDesignerSession& operator=(const DRXDesignerSession&) = delete;

  DRXPartModel* GetModel() const noexcept { return model_; }
  // The running command when it is a state command, else null.
  DRXStateCommand* GetRunningCommand() const;

  // Starts a command: `start` makes and starts it (a workbench header's Start),
  // answering the started command or null.
  bool Start(const std::string& what, const std::function<DRXCommand*()>& start);
  // A double-click on `feature`: the feature's DRXIEdit starts the command that
  // edits it (the path: the document, then the feature); a multi-selection
  // answers through its current element, its first one.
  bool Edit(DRXBaseUnknown* feature);

  // Gives an object to the agent of the command's current state.
  bool Select(DRXBaseUnknown* object);
  // Selects cell (kind 0 face, 1 edge, 2 vertex; index in the model's order) of
  // `owner`'s geometry, through a B-rep reference.
  bool SelectCell(DRXSpecObject* owner, int cellKind, int cellIndex);
  // Selects the face nearest to `origin` that the ray along `direction` meets,
  // among the faces of every object's geometry (tessellated within 0.01).
  bool Pick(const DRXMathPoint& origin, const DRXMathVector& direction);

  // Sets a widget of the running command's panel by name: an editor takes the
  // text, a check button "1" or "0", a combo the line index given as text, a
  // push button is pressed (the value is ignored). Each notifies its change.
  bool SetWidget(const std::string& name, const std::string& value);
  // Manipulator actions (see DRXStateCommand::DriveManipulator).
  bool Drag(int manipulator, double length, int detail);
  bool Click(int manipulator);
  bool Menu(int manipulator, int item);
  bool SetDashboardItem(int item, bool on);

  bool Apply();
  bool Ok();
  bool Cancel();
  bool Undo();
  bool Redo();

  // The viewer the designer looks through: the current layout's window's
  // viewer when there is one, else the session's own.
  DRXViewer* GetViewer();
  // A picture of the part as the viewer shows it, written as PNG to `file`
  // (800 x 600 pixels): every face of every object's geometry (datums blue
  // grey, features' results gold; curves of objects without faces), the
  // items of `display` (when given) over them, seen from the viewer's
  // viewpoint and fitted to the whole. A `view` name first sets the viewer's
  // standard view of that name (DRXViewer::SetStandardView).
  bool Snapshot(const std::string& file, const std::string& view = std::string(), const KorDiDraw* display = nullptr);

  const std::vector<std::string>& GetLog() const noexcept { return log_; }
  // The error lines of the log.
  std::vector<std::string> GetErrors() const;

 private:
  bool Record(bool ok, const std::string& line);
  bool Error(const std::string& what);
  DRXDialog* FindWidget(const std::string& name) const;

  DRX_var<DRXDocument> document_;
  DRXPartModel* model_;
  struct ModelUndo;
  ModelUndo* undo_;
  DRXFrmEditor editor_;
  DRXViewer viewer_;
  std::vector<std::string> log_;
};
