// drxsession: runs a designer-session script (DRXSessionScript) on the
// product's workbench: "start <command class>" starts the own command of that
// class from its workbench item.
//
//   drxsession <script>
//       Prints what the script's "print" steps ask; exit code 0 when every
//       step ran, 1 with "drxsession: <script>: line N: ..." on the error
//       stream, 2 for a wrong call or an unreadable script. A "snapshot"
//       step's picture shows, over the part, the largest deviation of every
//       feature that reports one: a red needle along the result's normal at
//       the deviation's position and a label with its value.
//   drxsession --check-commands
//       Starts every own command of the workbench from its module by name, as
//       a script's "start" does, and prints "started <class> from <module>"
//       for each; exit code 1 when one cannot start (the reason on the error
//       stream).
//   drxsession --help
//       The calls, the script steps and the command classes a script can start.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "BLXCLACfgAddin.h"
#include "BLXIAttributeAccess.h"
#include "DRXComponentRuntime.h"
#include "DRXDesignerSession.h"
#include "DRXSessionScript.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgSurface.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorGtPosition.h"

namespace {

// The deviation display of the snapshots: a view whose items are made again
// at each snapshot.
struct SessionDeviationDisplay {
  KorDiDraw view;
  std::vector<KorDiItemKey*> keys;
  std::vector<std::unique_ptr<KorAttrib>> attributes;

  ~SessionDeviationDisplay() { clear(); }
  void clear() {
    for (KorDiItemKey*& key : keys) view.remove_item(key);
    keys.clear();
    attributes.clear();
  }
  void show(const KorDiItem& item, int colour, int size, int width) {
    std::unique_ptr<KorAttrib> attribute(view.create_attribute(&item));
    auto* style = dynamic_cast<KorDaGaAttrib*>(attribute.get());
    KorDiItemKey* key = nullptr;
    if (style && style->set_style(colour, size, width) && view.add_item(key, &item, attribute.get()))
      keys.push_back(key);
    attributes.push_back(std::move(attribute));
  }

  const KorDiDraw* refresh(DRXDesignerSession& session) {
    clear();
    DRXPartModel* model = session.GetModel();
    if (!model) return &view;
    for (const DRXSpecObject_var& object : model->GetObjects()) {
      if (object->GetKind() != DRXSpecObject::Kind::Feature || !object->GetGeometry()) continue;
      BLXIDeviation_var deviation(object.get());
      DRXCkeParm_var parameter;
      double value = 0.0;
      int kind = 0;
      std::vector<DRXMathPoint> points;
      BLXListOfParm parameters;
      if (!deviation || FAILED(deviation->GetMaxDeviation(0, parameter, value, kind)) ||
          FAILED(deviation->GetGraphicalDeviations(0, points, parameters, kind)) || points.empty())
        continue;
      // The value is the feature's own or that of its deviation parameter (in mm).
      if (!parameters.empty() && parameters.front())
        value = parameters.front()->GetLengthValue();
      else if (parameter)
        value = parameter->GetLengthValue();
      const KorBrContainer* geometry = object->GetGeometry();
      const Kor3dPoint at(points.front().GetX(), points.front().GetY(), points.front().GetZ());
      // The needle stands on the result along its normal, a fifth of the result's size long.
      Kor3dVector normal(0.0, 0.0, 1.0);
      for (std::size_t i = 0; i < geometry->size(); ++i) {
        const KorBrShell* shell = KorBrShell::cast(geometry->member(i));
        Kor3dPoint foot;
        KorBrFace* face = nullptr;
        KorUVPar uv;
        int where = 0;
        if (!shell || !KorGt_project_point(at, shell, true, foot, face, uv, where).ok() || !face || !face->geometry() ||
            !face->geometry()->normal(uv, normal))
          continue;
        if (face->reversed_to_shell_normal()) normal = -normal;
        break;
      }
      Kor3dBBox box;
      for (std::size_t i = 0; i < geometry->size(); ++i) box.add(geometry->member(i)->bbox());
      const Kor3dVector needle = normal * (0.2 * box.diagonal().length());
      KorArray<Kor3dPoint> foot;
      foot.append(at);
      KorArray<Kor3dVector> vectors;
      vectors.append(needle);
      show(KorDi3dVectorArrayItem(foot, vectors), 1, 2, 2);
      show(KorDi3dPointArrayItem(foot, KorDiPoints), 1, 2, 1);
      char text[64];
      std::snprintf(text, sizeof text, " max. deviation %.3g mm", value);
      KorArray<Kor3dPoint> tip;
      tip.append(at + needle);
      KorArray<KorString> texts;
      texts.append(KorString(text));
      show(KorDi3dStringArrayItem(tip, texts), 7, 2, 1);
    }
    return &view;
  }
};

}  // namespace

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
  // then finds their edit extensions). The feature extensions of its
  // multi-selection type came with the program (see CMakeLists.txt).
  for (BLXWorkBenchCommandItem* item : OwnCommands())
    DRXLoadModuleByName(item->GetCommandDefinition()->GetLibraryName().c_str());
  auto starter = [](const std::string& className) -> DRXCommand* {
    BLXWorkBench* workbench = BLXCLACfgAddin::GetWorkbench(false);
    BLXWorkBenchCommandItem* item = workbench ? workbench->FindCommand(className) : nullptr;
    return item ? item->GetHeader().Start() : nullptr;
  };
  std::string error;
  SessionDeviationDisplay deviations;
  const auto display = [&](DRXDesignerSession& session) { return deviations.refresh(session); };
  if (!DRXSessionScript::Run(script, std::cout, starter, error, display)) {
    std::cerr << "drxsession: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  return 0;
}
