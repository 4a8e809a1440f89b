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
// Settings saved by the frame's options reach the run through DRX_SETTINGS_PATH.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "prepare") == 0) return Prepare(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "run") == 0) return Run(argc, argv);
  return Fail("usage: drxbatch prepare|run <module> <parameters file> ...");
}
