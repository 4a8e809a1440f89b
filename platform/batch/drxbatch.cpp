// drxbatch: the runner of the host batch framework.
//
//   drxbatch prepare <module> <parameters file> <action>...
//       Loads the module, creates its job frame through GetBatchFrame, plays
//       the actions on the frame as a user would, then saves the parameters
//       that the frame's WriteBatchParameters writes. Actions, in order:
//         press <control>              fires "Activate" on the push button of that name
//         select <combo> <line text>   selects the combo line with that text, fires "Select"
//         check <button> <0|1>         sets the check button, fires "Modify"
//         folder <dir>                 the open file dialog: directory set, "Ok" fired
//         files <dir> <name>...        the open file dialog: directory and the files
//                                      <dir>/<name> selected, "Ok" fired
//         ok <dialog> | cancel <dialog> fires "Ok" or "Cancel" on that dialog
//       After each action the dialogs handed to delayed destruction go.
//       Exit status 0, or 2 with a message for a control that is missing, a
//       module without its entries, or parameters that cannot be written.
//   drxbatch run <module> <parameters file> <log file>
//       Sets DRX_BATCH_PARAMETERS and DRX_BATCH_LOG, loads the module, calls
//       batchmain and exits with its code (codes above 255 exit with 255).
//   drxbatch convert <input file>... <output folder>
//       One conversion job of the exchange converter module (the module
//       libBLXExternalIOBatch.so in the lib folder beside the runner's bin
//       folder, or the file DRX_BATCH_CONVERTER names): each model file
//       (.blix) becomes a part document, each part document (.DRXPart) a model
//       file, in the output folder; the job's parameters and log are written
//       there (drxbatch-convert.xml, drxbatch-convert.log) and the log is
//       printed. Exits with the job's code.
//   drxbatch --help [<module>]
//       The calls and actions, and the controls of the module's job frame
//       (by default the exchange converter's).
// Settings saved by the frame's options reach the run through DRX_SETTINGS_PATH.
#include <dlfcn.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "DRXBatch.h"
#include "DRXEnvironment.h"

namespace {

using GetBatchFrameFunction = DRXBatchFrame* (*)(DRXDialog*, const DRXString&);
using BatchMainFunction = int (*)();

int Fail(const std::string& message) {
  std::fprintf(stderr, "drxbatch: %s\n", message.c_str());
  return 2;
}

void* Resolve(const char* module, const char* entry, std::string& error) {
  void* handle = ::dlopen(module, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* e = ::dlerror();
    error = std::string("cannot load ") + module + ": " + (e ? e : "");
    return nullptr;
  }
  void* symbol = ::dlsym(handle, entry);
  if (!symbol) error = std::string(module) + " has no entry " + entry;
  return symbol;  // the module stays loaded
}

// The last shown file dialog still open under `root`.
DRXDlgStdFile* OpenFileDialog(DRXDialog* root) {
  DRXDlgStdFile* found = nullptr;
  std::vector<DRXDialog*> pending{root};
  while (!pending.empty()) {
    DRXDialog* d = pending.back();
    pending.pop_back();
    if (auto* f = dynamic_cast<DRXDlgStdFile*>(d); f && f->IsShown() && !f->IsDestructionRequested()) found = f;
    for (DRXDialog* c : d->GetChildren()) pending.insert(pending.begin(), c);
  }
  return found;
}

int Prepare(int argc, char** argv) {
  if (argc < 4) return Fail("usage: drxbatch prepare <module> <parameters file> <action>...");
  std::string error;
  auto getFrame = reinterpret_cast<GetBatchFrameFunction>(Resolve(argv[2], "GetBatchFrame", error));
  if (!getFrame) return Fail(error);
  DRXDlgFrame root(nullptr, "DRXBatchJob");
  DRXBatchFrame* frame = getFrame(&root, DRXString("BatchJob"));
  if (!frame) return Fail("the module gives no batch frame");
  if (frame->GetParent() != &root) delete frame;  // never kept outside the job's tree

  for (int i = 4; i < argc;) {
    const std::string action = argv[i++];
    auto need = [&](int n) { return i + n <= argc; };
    if (action == "press" && need(1)) {
      DRXDialog* control = root.FindLastByName(argv[i]);
      if (!control) return Fail(std::string("no control ") + argv[i]);
      control->Fire("Activate");
      i += 1;
    } else if (action == "select" && need(2)) {
      auto* combo = dynamic_cast<DRXDlgCombo*>(root.FindLastByName(argv[i]));
      if (!combo) return Fail(std::string("no combo ") + argv[i]);
      int line = -1;
      for (int l = 0; l < combo->GetLineCount(); ++l)
        if (combo->GetLine(l) == argv[i + 1]) line = l;
      if (line < 0) return Fail(std::string("combo ") + argv[i] + " has no line " + argv[i + 1]);
      combo->SetSelect(line);
      combo->Fire("Select");
      i += 2;
    } else if (action == "check" && need(2)) {
      auto* button = dynamic_cast<DRXDlgCheckButton*>(root.FindLastByName(argv[i]));
      if (!button) return Fail(std::string("no check button ") + argv[i]);
      button->SetState(std::strcmp(argv[i + 1], "1") == 0 ? DRXDlgChecked : DRXDlgUnchecked);
      button->Fire("Modify");
      i += 2;
    } else if ((action == "folder" && need(1)) || action == "files") {
      DRXDlgStdFile* file = OpenFileDialog(&root);
      if (!file) return Fail("no file dialog is open for " + action);
      if (!need(1)) return Fail(action + " needs a folder");
      const std::string dir = argv[i++];
      file->SetDirectory(DRXUnicodeString(dir));
      if (action == "files") {
        DRXListValDRXUnicodeString selection;
        while (i < argc && std::strcmp(argv[i], "press") != 0 && std::strcmp(argv[i], "select") != 0 &&
               std::strcmp(argv[i], "check") != 0 && std::strcmp(argv[i], "folder") != 0 &&
               std::strcmp(argv[i], "files") != 0 && std::strcmp(argv[i], "ok") != 0 &&
               std::strcmp(argv[i], "cancel") != 0)
          selection.Append(DRXUnicodeString(dir + "/" + argv[i++]));
        file->SetSelection(selection);
      }
      file->Fire("Ok");
    } else if ((action == "ok" || action == "cancel") && need(1)) {
      DRXDialog* dialog = root.FindLastByName(argv[i]);
      if (!dialog) return Fail(std::string("no dialog ") + argv[i]);
      dialog->Fire(action == "ok" ? "Ok" : "Cancel");
      i += 1;
    } else {
      return Fail("unknown or incomplete action " + action);
    }
    DRXDialog::FlushDelayedDestruction(&root);
  }

  DRXBatchParameters parameters;
  if (FAILED(frame->WriteBatchParameters(&parameters))) return Fail("the frame writes no parameters");
  if (FAILED(parameters.Save(argv[3]))) return Fail(std::string("cannot write ") + argv[3]);
  return 0;
}

int Run(int argc, char** argv) {
  if (argc != 5) return Fail("usage: drxbatch run <module> <parameters file> <log file>");
  DRXPutEnv((std::string("DRX_BATCH_PARAMETERS=") + argv[3]).c_str());
  DRXPutEnv((std::string("DRX_BATCH_LOG=") + argv[4]).c_str());
  std::string error;
  auto batchmain = reinterpret_cast<BatchMainFunction>(Resolve(argv[2], "batchmain", error));
  if (!batchmain) return Fail(error);
  const int rc = batchmain();
  std::fflush(stdout);
  return rc < 0 ? 255 : rc > 255 ? 255 : rc;
}

// The exchange converter module: DRX_BATCH_CONVERTER, else the module in the
// lib folder beside the folder of this program.
std::string ConverterModule() {
  if (const char* named = std::getenv("DRX_BATCH_CONVERTER"); named && *named) return named;
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string("./drxbatch");
  dir = dir.substr(0, dir.find_last_of('/') + 1) + "../lib";
  char resolved[PATH_MAX];
  if (::realpath(dir.c_str(), resolved)) dir = resolved;
  return dir + "/libBLXExternalIOBatch.so";
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : path.substr(dot + 1);
}

int Convert(int argc, char** argv) {
  if (argc < 4) return Fail("usage: drxbatch convert <input file>... <output folder>");
  const std::string module = ConverterModule();
  const std::string output = argv[argc - 1];
  std::vector<std::string> actions = {
      "drxbatch", "prepare", module, output + "/drxbatch-convert.xml", "press", "_BtnBrowseTargetDir",
      "folder",   output};
  for (int i = 2; i < argc - 1; ++i) {
    const std::string input = argv[i];
    const std::string type = Extension(input);
    const char* target = type == "blix" ? "DRXPart" : type == "DRXPart" ? "BLIX" : nullptr;
    if (!target) return Fail(input + ": neither a model file (.blix) nor a part document (.DRXPart)");
    const std::size_t slash = input.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : input.substr(0, slash);
    const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    for (const char* word : {"select", "ComExtOutput", target, "press", "_BtnAddFile", "files"})
      actions.push_back(word);
    actions.push_back(dir);
    actions.push_back(name);
  }
  std::vector<char*> prepareArgs;
  for (std::string& a : actions) prepareArgs.push_back(a.data());
  const int prepared = Prepare(static_cast<int>(prepareArgs.size()), prepareArgs.data());
  if (prepared != 0) return prepared;
  std::string run[] = {"drxbatch", "run", module, output + "/drxbatch-convert.xml", output + "/drxbatch-convert.log"};
  char* runArgs[] = {run[0].data(), run[1].data(), run[2].data(), run[3].data(), run[4].data()};
  const int rc = Run(5, runArgs);
  std::ifstream log(run[4]);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::cout << text << (text.empty() || text.back() == '\n' ? "" : "\n");
  std::cout.flush();
  return rc;
}

// The named controls under `dialog`, one line each, with a combo's lines.
void ListControls(DRXDialog* dialog, std::string& text) {
  for (DRXDialog* child : dialog->GetChildren()) {
    const char* kind = dynamic_cast<DRXDlgPushButton*>(child)    ? "push button"
                       : dynamic_cast<DRXDlgCheckButton*>(child) ? "check button"
                       : dynamic_cast<DRXDlgCombo*>(child)       ? "combo"
                                                                 : nullptr;
    if (kind) {
      std::string line = "  " + std::string(child->GetName().c_str());
      line.resize(std::max<std::size_t>(line.size() + 2, 24), ' ');
      line += kind;
      if (auto* combo = dynamic_cast<DRXDlgCombo*>(child)) {
        line += ", lines:";
        for (int l = 0; l < combo->GetLineCount(); ++l) line += " \"" + combo->GetLine(l).str() + "\"";
      }
      text += line + "\n";
    }
    ListControls(child, text);
  }
}

int Help(const char* moduleArgument) {
  std::printf(
      "usage: drxbatch prepare <module> <parameters file> <action>...\n"
      "       drxbatch run <module> <parameters file> <log file>\n"
      "       drxbatch convert <input file>... <output folder>\n"
      "       drxbatch --help [<module>]\n"
      "\n"
      "prepare plays the actions on the module's job frame, then saves the job's parameters;\n"
      "run runs the job (batchmain) with those parameters, writing its log, and exits with its code;\n"
      "convert is one job of the exchange converter: model files (.blix) become part documents,\n"
      "part documents (.DRXPart) model files, in the output folder (its log is printed).\n"
      "\n"
      "Actions of prepare:\n"
      "  press <control>              fires \"Activate\" on the push button of that name\n"
      "  select <combo> <line text>   selects the combo line with that text\n"
      "  check <button> <0|1>         sets the check button\n"
      "  folder <dir>                 chooses a folder in the open file dialog\n"
      "  files <dir> <name>...        chooses files of a folder in the open file dialog\n"
      "  ok <dialog> | cancel <dialog>  closes a dialog with OK or Cancel\n");
  const std::string module = moduleArgument ? moduleArgument : ConverterModule();
  std::string error;
  auto getFrame = reinterpret_cast<GetBatchFrameFunction>(Resolve(module.c_str(), "GetBatchFrame", error));
  if (!getFrame) {
    std::printf("\nThe job frame's controls are not listed: %s\n", error.c_str());
    return 0;
  }
  DRXDlgFrame root(nullptr, "DRXBatchJob");
  DRXBatchFrame* frame = getFrame(&root, DRXString("BatchJob"));
  if (frame && frame->GetParent() != &root) delete frame;
  std::string controls;
  ListControls(&root, controls);
  std::printf("\nControls of the job frame of %s:\n%s", module.c_str(), controls.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return Help(argc >= 3 ? argv[2] : nullptr);
  if (argc >= 2 && std::strcmp(argv[1], "prepare") == 0) return Prepare(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "convert") == 0) return Convert(argc, argv);
  return Fail("usage: drxbatch prepare|run|convert ... (drxbatch --help tells more)");
}
