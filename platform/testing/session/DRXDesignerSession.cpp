// The designer-session driver.
#include "DRXDesignerSession.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "DRXGSMMultiSel.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrEntity.h"
#include "KorBrFace.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiRender.h"
#include "ScTesselationFactory.h"

namespace {

// The features' attributes and parameter values of a part.
struct SessionSnapshot {
  // Keyed by object identifier, so Restore can look each feature up again and skip one that is no
  // longer in the model.
  std::map<int, std::map<DRXSpecObject::AttrKey, DRXAttrValue>> attributes;
  // Keeps the number beside its parameter, because Restore writes it back through the parameter
  // itself. A parameter used by several attributes is listed once for each, with the same value.
  std::vector<std::pair<DRXCkeParm_var, double>> parms;
};

// Distance along the ray to triangle (a, b, c), or -1 (Moller-Trumbore).
double SessionRayTriangle(const Kor3dPoint& o, const Kor3dVector& d, const Kor3dPoint& a, const Kor3dPoint& b,
                          const Kor3dPoint& c) {
  // Solves o + t*d = a + u*e1 + v*e2, where t counts lengths of d. For o (0.25, 0.25, 1), d (0, 0,
  // -1) and the triangle (0,0,0), (1,0,0), (0,1,0), det is 1, u and v are 0.25 and t is 1.
  const Kor3dVector e1 = b - a, e2 = c - a;
  const Kor3dVector p = d.cross(e2);
  const double det = e1.dot(p);
  // Near zero the ray runs parallel to the triangle's plane or the triangle has no area, and the
  // divisions below would be meaningless. The sign is not tested, so a triangle is hit from either
  // side.
  if (std::fabs(det) < 1e-14) return -1.0;
  const Kor3dVector s = o - a;
  const double u = s.dot(p) / det;
  if (u < 0.0 || u > 1.0) return -1.0;
  const Kor3dVector q = s.cross(e1);
  const double v = d.dot(q) / det;
  if (v < 0.0 || u + v > 1.0) return -1.0;
  const double t = e2.dot(q) / det;
  // A negative t lies behind the origin and counts as a miss.
  return t >= 0.0 ? t : -1.0;
}

}  // namespace

// Lets the command engine save and restore the part around commands. It covers the attributes and
// parameter values of features only; objects absent from the snapshot are left as they are. The
// model is borrowed and must outlive this object.
struct DRXDesignerSession::ModelUndo : DRXIModelUndo {
  explicit ModelUndo(DRXPartModel* model) : model(model) {}
  std::shared_ptr<void> Capture() override {
    auto snapshot = std::make_shared<SessionSnapshot>();
    for (const DRXSpecObject_var& object : model->GetObjects()) {
      if (object->GetKind() != DRXSpecObject::Kind::Feature) continue;
      snapshot->attributes[object->GetId()] = object->GetAttributes();
      for (const auto& [key, value] : object->GetAttributes())
        for (const DRXCkeParm_var& parm : value.parms)
          if (parm) snapshot->parms.emplace_back(parm, parm->GetValue());
    }
    return snapshot;
  }
  bool Restore(const std::shared_ptr<void>& data) override {
    // The cast is unchecked, so data must be a snapshot that Capture made.
    const auto& snapshot = *static_cast<const SessionSnapshot*>(data.get());
    for (const auto& [id, values] : snapshot.attributes) {
      DRXSpecObject* object = model->Find(id);
      if (!object) continue;
      // The keys are collected first, since removing attributes while walking the object's own
      // collection could invalidate the loop.
      std::vector<DRXSpecObject::AttrKey> now;
      for (const auto& [key, value] : object->GetAttributes()) now.push_back(key);
      for (const auto& key : now)
        if (!values.count(key)) object->RemoveAttribute(key.component, key.type, key.index);
      // Sets every saved attribute, so changed ones get their old value and removed ones come
      // back.
      for (const auto& [key, value] : values) object->SetAttribute(key.component, key.type, key.index, value);
    }
    for (const auto& [parm, value] : snapshot.parms) parm->SetValue(value);
    return true;
  }
  DRXPartModel* model;
};

// Registers the session's undo object with the command engine and its editor as the current one.
// Both places are shared, so a second session alive at the same time would take them over.
DRXDesignerSession::DRXDesignerSession(DRXDocument* document)
    : document_(document), model_(DRXGetPartModel(document)), undo_(new ModelUndo(model_)) {
  DRXCommandEngine::SetModelUndo(undo_);
  editor_.SetUIActivePath({DRXBaseUnknown_var(static_cast<DRXBaseUnknown*>(document))});
  DRXFrmEditor::SetCurrentEditor(&editor_);
  log_.push_back(std::string("open ") + (document ? document->GetName() : std::string("(no document)")));
}

DRXDesignerSession::~DRXDesignerSession() {
  // The engine was handed undo_, so it is reset before that object is deleted.
  DRXCommandEngine::Reset();
  // Another editor may have become current in the meantime; only the session's own is withdrawn.
  if (DRXFrmEditor::GetCurrentEditor() == &editor_) DRXFrmEditor::SetCurrentEditor(nullptr);
  delete undo_;
}

DRXStateCommand* DRXDesignerSession::GetRunningCommand() const {
  // Null both when nothing runs and when the running command is no state command, so callers
  // report either as "no running command".
  return dynamic_cast<DRXStateCommand*>(DRXCommandEngine::GetRunningCommand());
}

// Common end of the actions that reached the product. A refusal returns false but is not listed by
// GetErrors, and the engine gets its idle turn after either outcome.
bool DRXDesignerSession::Record(bool ok, const std::string& line) {
  log_.push_back(line + (ok ? ": ok" : ": refused"));
  DRXCommandEngine::Idle();
  return ok;
}

// The "error: " prefix is what GetErrors looks for at the start of a line, so the two must stay in
// step.
bool DRXDesignerSession::Error(const std::string& what) {
  log_.push_back("error: " + what);
  return false;
}

std::vector<std::string> DRXDesignerSession::GetErrors() const {
  std::vector<std::string> errors;
  for (const std::string& line : log_)
    if (line.rfind("error: ", 0) == 0) errors.push_back(line);
  return errors;
}

bool DRXDesignerSession::Start(const std::string& what, const std::function<DRXCommand*()>& start) {
  // An empty function is treated like one that gives no command, since calling it would throw.
  DRXCommand* command = start ? start() : nullptr;
  if (!command) return Error("cannot start " + what);
  return Record(true, "start " + what + " as " + command->GetName().str());
}

bool DRXDesignerSession::Edit(DRXBaseUnknown* feature) {
  if (!feature) return Error("edit: no object");
  DRXIEdit_var edit(feature);
  // A multi-selection answers through its current element (its first one).
  if (DRXIGSMMultiSel_var multi(feature); !edit && multi) {
    std::vector<DRXBaseUnknown_var> elements;
    if (SUCCEEDED(multi->GetElements(elements)) && !elements.empty()) edit = DRXIEdit_var(elements.front().get());
  }
  if (!edit) return Error("edit: the object cannot be edited");
  // The path ends in the object as given, so for a multi-selection it carries the whole selection
  // although the edit interface came from the first element.
  DRXPathElement path;
  path.objects.emplace_back(static_cast<DRXBaseUnknown*>(document_.get()));
  path.objects.emplace_back(feature);
  DRXCommand* command = edit->Activate(&path);
  return Record(command != nullptr, "edit" + (command ? " as " + command->GetName().str() : std::string()));
}

bool DRXDesignerSession::Select(DRXBaseUnknown* object) {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("select: no running command");
  if (!object) return Error("select: no object");
  DRXDialogState* state = command->GetCurrentState();
  if (!state || state->GetAgents().empty()) return Error("select: the command awaits no selection");
  // Copied before the value is given, because accepting it may move the command to another state,
  // and the log should name the one that took the selection.
  const std::string name = state->GetName().str();
  // Agents are asked in order and the first to accept ends the search; if none does, the step is
  // logged as refused.
  for (DRXDialogAgent* agent : state->GetAgents())
    if (command->GiveValue(agent->GetName().c_str(), object)) return Record(true, "select in " + name);
  return Record(false, "select in " + name);
}

// Selects a cell by its place in the list from DRXListCells, where kind 0 gives faces and 1 edges,
// as Snapshot uses them. The index starts at 0: with 6 cells, 0 to 5 pass and 6 is an error.
bool DRXDesignerSession::SelectCell(DRXSpecObject* owner, int cellKind, int cellIndex) {
  if (!owner || owner->GetModel() != model_) return Error("select cell: no object of this part");
  std::vector<const KorBrEntity*> cells;
  DRXListCells(owner->GetGeometry(), cellKind, cells);
  if (cellIndex < 0 || cellIndex >= static_cast<int>(cells.size()))
    return Error("select cell: " + std::to_string(cellIndex) + " is past the " + std::to_string(cells.size()) +
                 " cells of that kind");
  DRXSpecObject* reference = model_->CreateBRepReference(owner, cellKind, cellIndex);
  if (!reference) return Error("select cell: no reference");
  return Select(reference);
}

// Intersects the ray with the triangles of the part's faces and selects the nearest face hit. The
// face index counts in the same DRXListCells order that SelectCell uses, so both must list cells
// alike.
bool DRXDesignerSession::Pick(const DRXMathPoint& origin, const DRXMathVector& direction) {
  if (direction.IsNull() || !origin.IsFinite() || !direction.IsFinite()) return Error("pick: no ray");
  const Kor3dPoint o(origin.GetX(), origin.GetY(), origin.GetZ());
  const Kor3dVector d(direction.GetX(), direction.GetY(), direction.GetZ());
  ScTesselationFactory factory;
  // Hits are taken on the triangles, so on a curved face they follow the mesh and not the exact
  // surface.
  factory.set_tesselation_by_absolute_tolerance(0.01);
  double nearest = std::numeric_limits<double>::infinity();
  DRXSpecObject* owner = nullptr;
  int faceIndex = -1;
  for (const DRXSpecObject_var& object : model_->GetObjects()) {
    // References are skipped so that the owner found is the object that has the face, not a
    // reference to it.
    if (object->GetKind() == DRXSpecObject::Kind::BRepRef) continue;
    std::vector<const KorBrEntity*> faces;
    DRXListCells(object->GetGeometry(), 0, faces);
    for (int i = 0; i < static_cast<int>(faces.size()); ++i) {
      std::unique_ptr<ScTriangleMesh> mesh(factory.tesselate_triangles(faces[i]));
      if (!mesh) continue;
      for (std::size_t t = 0; t < mesh->n_triangles(); ++t) {
        int a = 0, b = 0, c = 0;
        if (!mesh->triangle(t, a, b, c)) continue;
        const double hit = SessionRayTriangle(o, d, mesh->position(a), mesh->position(b), mesh->position(c));
        // The strict comparison keeps the first of equal hits: after 8, a hit at 5 replaces it,
        // and another at 5 does not.
        if (hit >= 0.0 && hit < nearest) {
          nearest = hit;
          owner = object.get();
          faceIndex = i;
        }
      }
    }
  }
  if (!owner) return Error("pick: the ray meets no face");
  // Logged ahead of SelectCell, so the log shows which face was met even when the selection is
  // then refused.
  log_.push_back("pick face " + std::to_string(faceIndex) + " of object " + std::to_string(owner->GetId()));
  return SelectCell(owner, 0, faceIndex);
}

// Null stands for no running command, no panel or no widget of that name; SetWidget tests the
// first case itself to give it a message of its own.
DRXDialog* DRXDesignerSession::FindWidget(const std::string& name) const {
  DRXStateCommand* command = GetRunningCommand();
  DRXDialog* panel = command ? command->GiveMyPanel() : nullptr;
  return panel ? panel->FindByName(name.c_str()) : nullptr;
}

bool DRXDesignerSession::SetWidget(const std::string& name, const std::string& value) {
  if (!GetRunningCommand()) return Error("widget " + name + ": no running command");
  DRXDialog* widget = FindWidget(name);
  if (!widget) return Error("widget " + name + ": the panel has no such widget");
  const std::string line = "widget " + name + ": " + value;
  // The widget's type decides how value is read: as text, as "1" or "0", as a line index, or, for
  // a push button, not at all. The new state is set before the event fires, so handlers see it.
  if (auto* editor = dynamic_cast<DRXDlgEditor*>(widget)) {
    editor->SetText(DRXUnicodeString(value));
    editor->Fire("Modify");
  } else if (auto* check = dynamic_cast<DRXDlgCheckButton*>(widget)) {
    if (value != "1" && value != "0") return Error(line + " is no check state (1 or 0)");
    check->SetState(value == "1" ? DRXDlgChecked : DRXDlgUnchecked);
    check->Fire("Modify");
  } else if (auto* combo = dynamic_cast<DRXDlgCombo*>(widget)) {
    int index = -1;
    // When the text is no number the second test is not reached, so SetSelect never gets the
    // initial -1; both failures share one message.
    if (!DRXString(value).ConvertToNum(index) || !combo->SetSelect(index))
      return Error(line + " is past the " + std::to_string(combo->GetLineCount()) + " lines");
    combo->Fire("Select");
  } else if (dynamic_cast<DRXDlgPushButton*>(widget)) {
    widget->Fire("Activate");
  } else {
    return Error(line + ": a " + widget->GetKind() + " takes no value");
  }
  return Record(true, line);
}

bool DRXDesignerSession::Drag(int manipulator, double length, int detail) {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("drag: no running command");
  if (manipulator < 0 || manipulator >= command->GetManipulatorCount())
    return Error("drag: manipulator " + std::to_string(manipulator) + " is past the " +
                 std::to_string(command->GetManipulatorCount()) + " manipulators");
  // The second argument selects the action: 0 drags here, 1 clicks in Click and 2 chooses a menu
  // item in Menu.
  return Record(command->DriveManipulator(manipulator, 0, length, detail),
                "drag " + std::to_string(manipulator) + " detail " + std::to_string(detail));
}

bool DRXDesignerSession::Click(int manipulator) {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("click: no running command");
  if (manipulator < 0 || manipulator >= command->GetManipulatorCount())
    return Error("click: manipulator " + std::to_string(manipulator) + " is past the manipulators");
  return Record(command->DriveManipulator(manipulator, 1, 0.0, 0), "click " + std::to_string(manipulator));
}

bool DRXDesignerSession::Menu(int manipulator, int item) {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("menu: no running command");
  // The range is not tested beforehand as in Drag; a false answer is logged as an error that names
  // both manipulator and item.
  if (!command->DriveManipulator(manipulator, 2, 0.0, item))
    return Error("menu: manipulator " + std::to_string(manipulator) + " has no item " + std::to_string(item));
  return Record(true, "menu " + std::to_string(manipulator) + " item " + std::to_string(item));
}

bool DRXDesignerSession::SetDashboardItem(int item, bool on) {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("dashboard: no running command");
  if (!command->SetDashboardItem(item, on)) return Error("dashboard: no item " + std::to_string(item));
  return Record(true, "dashboard " + std::to_string(item) + (on ? " on" : " off"));
}

bool DRXDesignerSession::Apply() {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("apply: no running command");
  return Record(command->PressApply(), "apply");
}

bool DRXDesignerSession::Ok() {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("ok: no running command");
  return Record(command->PressOK(), "ok");
}

bool DRXDesignerSession::Cancel() {
  DRXStateCommand* command = GetRunningCommand();
  if (!command) return Error("cancel: no running command");
  // No result is taken from cancelling, so the step is logged as ok once a command was there to
  // cancel.
  command->PressCancel();
  return Record(true, "cancel");
}

bool DRXDesignerSession::Undo() {
  // A running command first steps back through its own state changes; the engine's undo is asked
  // only when there is no such command or it has nothing to take back.
  if (DRXStateCommand* command = GetRunningCommand(); command && command->UndoStateChange())
    return Record(true, "undo selection");
  return Record(DRXCommandEngine::Undo(), "undo");
}

bool DRXDesignerSession::Redo() {
  // The same order as in Undo: the running command's state changes come before the engine's redo.
  if (DRXStateCommand* command = GetRunningCommand(); command && command->RedoStateChange())
    return Record(true, "redo selection");
  return Record(DRXCommandEngine::Redo(), "redo");
}

DRXViewer* DRXDesignerSession::GetViewer() {
  DRXFrmLayout* layout = DRXFrmLayout::GetCurrentLayout();
  DRXFrmWindow* window = layout ? layout->GetCurrentWindow() : nullptr;
  // Without a layout or window the session's own viewer answers, so callers get a viewer to set
  // views on even with no window open.
  return window ? window->GetViewer() : &viewer_;
}

bool DRXDesignerSession::Snapshot(const std::string& file, const std::string& view, const KorDiDraw* display) {
  DRXViewer* viewer = GetViewer();
  // An empty name keeps the viewer's present viewpoint; a named view is set on the viewer itself
  // and stays after the snapshot.
  if (!view.empty() && !viewer->SetStandardView(view)) return Error("snapshot: no standard view \"" + view + "\"");
  // The part's geometry in a view of its own: datums blue grey (10), the
  // features' results gold (20).
  KorDiDraw part;
  std::vector<KorDiItemKey*> keys;
  // Keeps the attributes alive until the items are removed, since add_item receives them as plain
  // pointers.
  std::vector<std::unique_ptr<KorAttrib>> attributes;
  auto show = [&](const KorObject* object, int colour) {
    std::unique_ptr<KorAttrib> attribute(part.create_attribute(object));
    auto* settings = dynamic_cast<KorDaGaAttrib*>(attribute.get());
    if (!settings || !settings->set_setting(0, colour).ok()) return;
    KorDiItemKey* key = nullptr;
    if (part.add_item(key, object, attribute.get())) keys.push_back(key);
    attributes.push_back(std::move(attribute));
  };
  for (const DRXSpecObject_var& object : model_->GetObjects()) {
    if (object->GetKind() == DRXSpecObject::Kind::BRepRef) continue;
    const int colour = object->GetKind() == DRXSpecObject::Kind::Feature ? 20 : 10;
    std::vector<const KorBrEntity*> faces, edges;
    DRXListCells(object->GetGeometry(), 0, faces);
    for (const KorBrEntity* face : faces) show(face, colour);
    // An object with faces is drawn by them alone; edges are listed only for one that has none.
    if (!faces.empty()) continue;
    DRXListCells(object->GetGeometry(), 1, edges);
    // An edge is shown through its geometry, so one without geometry is left out.
    for (const KorBrEntity* edge : edges)
      if (const auto* e = dynamic_cast<const KorBrEdge*>(edge); e && e->geometry()) show(e->geometry(), colour);
  }
  const DRXViewpoint& viewpoint = viewer->GetViewpoint();
  KorDiRenderOptions options;
  options.camera.direction = Kor3dVector(viewpoint.sight[0], viewpoint.sight[1], viewpoint.sight[2]);
  options.camera.up = Kor3dVector(viewpoint.up[0], viewpoint.up[1], viewpoint.up[2]);
  options.camera.perspective = viewpoint.perspective;
  KorDiRenderer renderer(options);
  KorResult result = renderer.render({&part, display});
  // The file is written only after a good render, so result holds the first failure for the
  // message below.
  if (result.ok()) result = renderer.write_png(file);
  // The items are removed before result is tested, so a failed snapshot cleans up in the same way.
  for (KorDiItemKey*& key : keys) part.remove_item(key);
  if (!result.ok()) return Error("snapshot " + file + ": " + result.message().c_str());
  return Record(true, "snapshot " + file);
}
