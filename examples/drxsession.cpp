// drxsession: runs a designer-session script (DRXSessionScript) on the
// product's workbench: "start <command class>" starts the own command of that
// class from its workbench item.
//
//   drxsession <script>
// Prints what the script's "print" steps ask; exit code 0 when every step
// ran, 1 with "drxsession: <script>: line N: ..." on the error stream, 2 for
// a wrong call or an unreadable script.
#include <fstream>
#include <iostream>

#include "BLXCLACfgAddin.h"
#include "DRXComponentRuntime.h"
#include "DRXSessionScript.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: drxsession <script>\n";
    return 2;
  }
  std::ifstream script(argv[1]);
  if (!script) {
    std::cerr << "drxsession: cannot read " << argv[1] << "\n";
    return 2;
  }
  // The host loads the modules of the workbench's own commands (a double-click
  // then finds their edit extensions). The feature extensions of its
  // multi-selection type came with the program (see CMakeLists.txt).
  if (BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false))
    for (int i = 1; i <= workbench->GetNumItems(); ++i)
      if (auto* container = dynamic_cast<BLXWorkBenchContainerItem*>(workbench->GetItem(i));
          container && container->GetName() == "BLXShapeCommands")
        for (int j = 1; j <= container->GetNumItems(); ++j)
          if (auto* item = dynamic_cast<BLXWorkBenchCommandItem*>(container->GetItem(j)))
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
