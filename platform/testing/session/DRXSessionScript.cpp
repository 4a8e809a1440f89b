// Designer-session scripts: the check of the whole script, then the run.
#include "DRXSessionScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "DRXDesignerSession.h"
#include "DRXError.h"
#include "DRXObjectModeler.h"
#include "DRXPartModel.h"
#include "KorUtlNumberText.h"

namespace {

// Turns a text script into designer steps and plays them on a session. The text is read and
// checked to its end before anything runs, so the run converts arguments without testing them
// again. The run then takes the steps in order, keeping one document and one session that an
// "open" step replaces, and stops at the first step that fails. The reason given comes from the
// step itself, from the last line of the session's log or from the update errors of the part's
// features.
constexpr std::size_t kScriptLineLimit = 1024;

// One accepted line. The arguments stay as text; the run converts the numeric ones when it needs
// them.
struct ScriptStep {
  int line = 0;
  std::string name;
  std::vector<std::string> args;
};

// Argument kinds of a step: 'n' a finite number, 'i' a non-negative integer, 's' a word; the
// arguments after a '?' may be left out.
struct ScriptGrammar {
  const char* name;
  const char* args;
};
// Run has its own branch for each of these names and starts from ok = true, so a name added here
// without a branch there passes the check and silently does nothing. kScriptStepHelp is a separate
// table and needs its own entry.
constexpr ScriptGrammar kScriptSteps[] = {
    {"open", "s"},  {"start", "s"}, {"pick", "nnnnnn"}, {"select", "ii"}, {"type", "ss"}, {"set", "ss"},
    {"drag", "in"}, {"click", "i"}, {"menu", "ii"},     {"apply", ""},    {"ok", ""},     {"cancel", ""},
    {"undo", ""},   {"redo", ""},   {"edit", "i"},      {"save", "s"},    {"print", "s"}, {"snapshot", "s?s"},
};

// The steps with their arguments and what they do, for Help.
constexpr const char* kScriptStepHelp[][2] = {
    {"open <part file>", "opens a part document (the first step; bodies no datum holds become datums)"},
    {"start <command class>", "starts the command of that class"},
    {"pick x y z dx dy dz", "selects the nearest face the ray meets"},
    {"select <datum> <face>", "selects face <face> (from 0) of the <datum>-th datum (from 1)"},
    {"type <widget> <value>", "types a value in an editor of the command's panel"},
    {"set <widget> <value>", "sets a check button (1/0) or a combo (line), or presses a button"},
    {"drag <arrow> <length>", "drags an arrow to a length (mm) and releases it"},
    {"click <arrow>", "clicks an arrow"},
    {"menu <arrow> <item>", "chooses a context item of an arrow"},
    {"apply | ok | cancel", "the command's Apply, OK and Cancel"},
    {"undo | redo", "undoes or redoes the last model transaction"},
    {"edit <feature>", "double-clicks the <feature>-th feature of the part (from 1)"},
    {"save <part file>", "writes the part document"},
    {"print <widget>", "prints \"<widget> <text>\" of the editor <widget> of the running command's panel"},
    {"snapshot <png file> [view]",
     "writes a picture of the part from the viewer's viewpoint (a standard view name sets it first)"},
};

// Numbers of a script read in the "C" syntax whatever the process locale.
bool ScriptNumber(const std::string& text, double& value) {
  const char* end = nullptr;
  // The end must be the terminator, so a number with text after it, such as "12mm", is refused.
  return korutl::read_double(text.c_str(), value, end) == korutl::NumberRead::ok && *end == '\0';
}

bool ScriptIndex(const std::string& text, int& value) {
  // Nine digits reach 999999999 at most, which fits an int, so atoi below cannot overflow. A sign
  // or a decimal point fails the digit test; leading zeros pass, "007" giving 7.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  value = std::atoi(text.c_str());
  return true;
}

std::string ScriptLineError(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// Reads and checks every line; false with the first error.
bool ScriptParse(std::istream& in, std::vector<ScriptStep>& steps, std::string& error) {
  std::string text;
  // Skipped lines count too, since continue still advances the number, so errors give the line as
  // an editor shows it.
  for (int line = 1; std::getline(in, text); ++line) {
    // Tested before comments are skipped, so an overlong comment line fails the script as well.
    if (text.size() > kScriptLineLimit) {
      error = ScriptLineError(line, "longer than " + std::to_string(kScriptLineLimit) + " bytes");
      return false;
    }
    std::istringstream words(text);
    ScriptStep step;
    step.line = line;
    // Extraction skips leading blanks, so an indented '#' also starts a comment. A '#' later in
    // the line does not: "apply # note" has two arguments and is refused. There is no quoting, so
    // a path holding a space becomes two words.
    if (!(words >> step.name) || step.name[0] == '#') continue;
    for (std::string word; words >> word;) step.args.push_back(word);
    const ScriptGrammar* grammar = nullptr;
    for (const ScriptGrammar& g : kScriptSteps)
      if (step.name == g.name) grammar = &g;
    if (!grammar) {
      error = ScriptLineError(line, "unknown step \"" + step.name + "\"");
      return false;
    }
    std::string kinds = grammar->args;
    // Without a '?', find answers npos and min makes every argument required. For "s?s" the mark
    // is at 1, so one argument is required; erasing the mark leaves "ss", so two are allowed.
    const std::size_t required = std::min(kinds.find('?'), kinds.size());
    if (required < kinds.size()) kinds.erase(required, 1);
    if (step.args.size() < required || step.args.size() > kinds.size()) {
      const std::string counts =
          std::to_string(required) + (required < kinds.size() ? " or " + std::to_string(kinds.size()) : std::string());
      error =
          ScriptLineError(line, step.name + " takes " + counts + " arguments, not " + std::to_string(step.args.size()));
      return false;
    }
    // The count runs over the allowed arguments, not the given ones. For "snapshot a.png" i
    // reaches 1 with one argument present; step.args[1] is not touched because just the 'n' and
    // 'i' kinds read it, so an optional argument has to be an 's' here.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      double number = 0.0;
      int index = 0;
      if ((kinds[i] == 'n' && !ScriptNumber(step.args[i], number)) ||
          (kinds[i] == 'i' && !ScriptIndex(step.args[i], index))) {
        error = ScriptLineError(line, "argument " + std::to_string(i + 1) + " of " + step.name + " (\"" + step.args[i] +
                                          "\") is no " + (kinds[i] == 'n' ? "finite number" : "index"));
        return false;
      }
    }
    // Looks at accepted steps, so comments and blank lines may precede the first "open". Later
    // "open" steps are allowed.
    if (steps.empty() && step.name != "open") {
      error = ScriptLineError(line, "the first step must open a part");
      return false;
    }
    steps.push_back(std::move(step));
  }
  // getline also stops on a stream that failed or was never opened, and then eof is not set. An
  // empty script does reach eof and succeeds with no steps.
  if (!in.eof()) {
    error = "the script cannot be read";
    return false;
  }
  return true;
}

// Ignores the read's result because ScriptParse has already accepted the text. It serves the 'i'
// arguments too: nine digits are exact in a double, so the callers' casts to int lose nothing.
double ScriptArg(const ScriptStep& step, std::size_t i) {
  double value = 0.0;
  const char* end = nullptr;
  korutl::read_double(step.args[i].c_str(), value, end);
  return value;
}

// The n-th (from 1) spec object of the model of `kind` whose parent is the container.
DRXSpecObject* ScriptNth(DRXPartModel* model, DRXSpecObject::Kind kind, int n) {
  DRXSpecObject* container = model ? model->GetContainer() : nullptr;
  // n drops just for objects of the right kind and parent, because && tests those first. With n =
  // 2 the first match leaves 1 and the second leaves 0 and is returned. n = 0 goes straight to -1
  // and finds nothing, so "select 0 0" ends as "no datum 0".
  for (const DRXSpecObject_var& object : model ? model->GetObjects() : std::vector<DRXSpecObject_var>{})
    if (object->GetKind() == kind && object->GetParent() == container && --n == 0) return object.get();
  return nullptr;
}

// Why the part's features did not build: "feature <name> (<late type>): <the
// update error's message>" for each feature whose last update failed, "; "
// between them; empty when none did.
std::string ScriptBuildErrors(DRXPartModel* model) {
  std::string text;
  for (const DRXSpecObject_var& object : model ? model->GetObjects() : std::vector<DRXSpecObject_var>{})
    if (const DRXError* error = object->GetUpdateError()) {
      // An unnamed feature is reported by its id.
      const std::string name = object->GetName().empty() ? std::to_string(object->GetId()) : object->GetName();
      text += (text.empty() ? "" : "; ") + std::string("feature ") + name + " (" + object->GetInstanceLateType() +
              "): " + error->GetNLSMessage().str();
    }
  return text;
}

}  // namespace

bool DRXSessionScript::Run(std::istream& in, std::ostream& out, const Starter& starter, std::string& error,
                           const Display& display) {
  error.clear();
  std::vector<ScriptStep> steps;
  if (!ScriptParse(in, steps, error)) return false;
  DRX_var<DRXDocument> document;
  std::unique_ptr<DRXDesignerSession> session;
  for (const ScriptStep& step : steps) {
    const std::string& name = step.name;
    bool ok = true;
    std::string why;
    if (name == "open") {
      // Ends the old session before the next part is read; what the script did not save from the
      // old part is not written.
      session.reset();
      std::string message;
      document = DRXAdopt(DRXReadPartFile(step.args[0].c_str(), message));
      if (!document) {
        error = ScriptLineError(step.line, "cannot open " + step.args[0] + ": " + message);
        return false;
      }
      // The part's bodies show as datums.
      DRXPartModel* model = DRXGetPartModel(document);
      // Adds a datum for each body that no object holds yet. This comes before the session is
      // made, because its constructor opens the model undo over the part.
      for (const auto& body : document->GetBodies()) {
        bool held = false;
        for (const DRXSpecObject_var& object : model->GetObjects()) held = held || object->GetDatumBody() == body.get();
        if (!held) model->CreateDatum(body.get());
      }
      session = std::make_unique<DRXDesignerSession>(document.get());
      continue;
    }
    if (name == "start") {
      // An empty starter counts as one that could not make the command.
      ok = session->Start(step.args[0], [&] { return starter ? starter(step.args[0]) : nullptr; });
    } else if (name == "pick") {
      ok = session->Pick(DRXMathPoint(ScriptArg(step, 0), ScriptArg(step, 1), ScriptArg(step, 2)),
                         DRXMathVector(ScriptArg(step, 3), ScriptArg(step, 4), ScriptArg(step, 5)));
    } else if (name == "select") {
      // The datum counts from 1 and the face from 0, as the script writes them. A missing datum
      // never reaches the session, so why is set here; otherwise the failure would quote a log
      // line left by an earlier step.
      DRXSpecObject* datum =
          ScriptNth(session->GetModel(), DRXSpecObject::Kind::Datum, static_cast<int>(ScriptArg(step, 0)));
      ok = datum && session->SelectCell(datum, 0, static_cast<int>(ScriptArg(step, 1)));
      if (!datum) why = "no datum " + step.args[0];
    } else if (name == "type" || name == "set") {
      ok = session->SetWidget(step.args[0], step.args[1]);
    } else if (name == "drag") {
      ok = session->Drag(static_cast<int>(ScriptArg(step, 0)), ScriptArg(step, 1), 1);
    } else if (name == "click") {
      ok = session->Click(static_cast<int>(ScriptArg(step, 0)));
    } else if (name == "menu") {
      ok = session->Menu(static_cast<int>(ScriptArg(step, 0)), static_cast<int>(ScriptArg(step, 1)));
    } else if (name == "apply") {
      ok = session->Apply();
    } else if (name == "ok") {
      ok = session->Ok();
    } else if (name == "cancel") {
      ok = session->Cancel();
    } else if (name == "undo") {
      ok = session->Undo();
    } else if (name == "redo") {
      ok = session->Redo();
    } else if (name == "edit") {
      DRXSpecObject* feature =
          ScriptNth(session->GetModel(), DRXSpecObject::Kind::Feature, static_cast<int>(ScriptArg(step, 0)));
      ok = feature && session->Edit(feature);
      if (!feature) why = "no feature " + step.args[0];
    } else if (name == "save") {
      std::string message;
      ok = DRXWritePartFile(*document, step.args[0].c_str(), message);
      if (!ok) why = message;
    } else if (name == "print") {
      DRXStateCommand* command = session->GetRunningCommand();
      DRXDialog* panel = command ? command->GiveMyPanel() : nullptr;
      // No command, no panel, no such widget and a widget that is not an editor all end as null
      // here and share one message.
      auto* editor = panel ? dynamic_cast<DRXDlgEditor*>(panel->FindByName(step.args[0].c_str())) : nullptr;
      if (editor)
        out << step.args[0] << " " << editor->GetText().str() << "\n";
      else
        ok = false, why = "no running command shows " + step.args[0];
    } else if (name == "snapshot") {
      // display is asked anew at each snapshot, so it can answer for the part as it stands at that
      // step.
      ok = session->Snapshot(step.args[0], step.args.size() > 1 ? step.args[1] : std::string(),
                             display ? display(*session) : nullptr);
      if (ok) out << "snapshot " << step.args[0] << "\n";
    }
    if (!ok) {
      if (why.empty()) {
        // The session's last line repeats the step ("apply: refused"); a
        // refused step says what the part knows of it.
        const std::string last = session->GetLog().empty() ? std::string() : session->GetLog().back();
        why = last.empty() || last == name + ": refused" ? "refused" : last;
        if (why == "refused")
          if (const std::string built = ScriptBuildErrors(session->GetModel()); !built.empty()) why += ": " + built;
      }
      error = ScriptLineError(step.line, name + ": " + why);
      return false;
    }
  }
  return true;
}

std::string DRXSessionScript::Help() {
  std::string text;
  for (const auto& [step, what] : kScriptStepHelp) {
    std::string line = "  " + std::string(step);
    // Pads to column 30, or to two blanks past a longer step. The longest, the snapshot step, has
    // 28 characters with its indent and so lands on 30 as well.
    line.resize(std::max<std::size_t>(line.size() + 2, 30), ' ');
    text += line + what + "\n";
  }
  return text;
}
