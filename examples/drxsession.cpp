// drxsession: runs a designer-session script (DRXSessionScript) on the
// product's workbench: "start <command class>" starts the own command of that
// class from its workbench item.
//
//   drxsession <script>
//       Prints what the script's "print" steps ask; exit code 0 when every
//       step ran, 1 with "drxsession: <script>: line N: ..." on the error
//       stream, 2 for a wrong call or an unreadable script.
//   drxsession --check-commands
//       Starts every own command of the workbench from its module by name, as
//       a script's "start" does, and prints "started <class> from <module>"
//       for each; exit code 1 when one cannot start (the reason on the error
//       stream).
//   drxsession --help
//       The calls, the script steps and the command classes a script can start.
#include <cstring>
#include <fstream>
#include <iostream>
#include <vector>

#include "BLXCLACfgAddin.h"
#include "DRXComponentRuntime.h"
#include "DRXSessionScript.h"

namespace {

// The workbench's own commands (the container "BLXShapeCommands").
std::vector<BLXWorkBenchCommandItem*> OwnCommands() {
  std::vector<BLXWorkBenchCommandItem*> items;
  if (BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false))
    for (int i = 1; i <= workbench->GetNumItems(); ++i)
      if (auto* container = dynamic_cast<BLXWorkBenchContainerItem*>(workbench->GetItem(i));
          container && container->GetName() == "BLXShapeCommands")
        for (int j = 1; j <= container->GetNumItems(); ++j)
          if (auto* item = dynamic_cast<BLXWorkBenchCommandItem*>(container->GetItem(j))) items.push_back(item);
  return items;
}

int Help() {
  std::cout << "usage: drxsession <script>           plays a designer-session script\n"
               "       drxsession --check-commands   starts every own command from its module by name\n"
               "       drxsession --help\n"
               "\n"
               "A script holds one step a line (blank lines and lines starting with # are skipped);\n"
               "its first step opens a part. Lengths are in millimetres. Steps:\n"
            << DRXSessionScript::Help()
            << "\n"
               "Command classes \"start\" takes (the workbench's own commands, with their modules):\n";
  for (BLXWorkBenchCommandItem* item : OwnCommands())
    std::cout << "  " << item->GetName() << " (module " << item->GetCommandDefinition()->GetLibraryName().str()
              << ")\n";
  std::cout << "\n"
               "Exit code 0 when every step ran; 1 with \"drxsession: <script>: line N: <step>: <reason>\"\n"
               "on the error stream; 2 for a wrong call or an unreadable script.\n";
  return 0;
}

int CheckCommands() {
  int failed = 0;
  for (BLXWorkBenchCommandItem* item : OwnCommands()) {
    const std::string library = item->GetCommandDefinition()->GetLibraryName().str();
    DRXCommand* command = item->GetHeader().Start();
    if (command) {
      std::cout << "started " << item->GetName() << " from " << library << "\n";
    } else {
      std::cerr << "drxsession: cannot start " << item->GetName() << " from " << library << ": "
                << item->GetHeader().GetLastError() << "\n";
      ++failed;
    }
    DRXCommandEngine::Reset();
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return Help();
  if (argc == 2 && std::strcmp(argv[1], "--check-commands") == 0) return CheckCommands();
  if (argc != 2) {
    std::cerr << "usage: drxsession <script> | --check-commands | --help\n";
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::cerr << "drxsession: cannot read " << argv[1] << "\n";
    return 2;
  }
  // The host loads the modules of the workbench's own commands (a double-click
  // then finds their edit extensions).
  for (BLXWorkBenchCommandItem* item : OwnCommands())
    DRXLoadModuleByName(item->GetCommandDefinition()->GetLibraryName().c_str());
  auto starter = [](const std::string& className) -> DRXCommand* {
    BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false);
    BLXWorkBenchCommandItem* item = workbench ? workbench->FindCommand(className) : nullptr;
    return item ? item->GetHeader().Start() : nullptr;
  };
  std::string error;
  if (!DRXSessionScript::Run(script, std::cout, starter, error)) {
    std::cerr << "drxsession: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  return 0;
}
