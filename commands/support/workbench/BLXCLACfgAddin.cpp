// The product workbench: headers, command items, containers and the add-in.
#include "BLXCLACfgAddin.h"

#include "BLXOwnCommandDefinitions.h"
#include "BLXVuxCommandDefinitionFactory.h"
#include "DRXCommand.h"

BLXCommandHeader::BLXCommandHeader(BLXCommandDefinition* definition) : definition_(definition) {
  if (!definition_) return;
  bool predefined = false;
  int type = 0, option = 0;
  void* data = nullptr;
  definition_->GetHeaderCreationInfo(predefined, type, data, option);
  if (predefined) {
    kind_ = Predefined;
    type_ = type;
  } else if (auto* own = dynamic_cast<BLXCommandDefinitionBLIXAdapter*>(definition_.get());
             own && data == static_cast<void*>(own)) {
    kind_ = Own;
  } else if (data) {
    kind_ = Named;
    name_ = static_cast<const DRXString*>(data)->str();
  }
}

DRXCommand* BLXCommandHeader::Start() {
  error_.clear();
  if (!definition_) {
    error_ = "no definition";
    return nullptr;
  }
  DRXCommand* command = nullptr;
  switch (kind_) {
    case Predefined:
      command = new DRXRecordingCommand(("DRXPredefinedHeader" + std::to_string(type_)).c_str(), DRXUnicodeString(), 0);
      break;
    case Named:
      command = new DRXRecordingCommand(name_.c_str(), DRXUnicodeString(), 0);
      break;
    case Own:
      command = DRXCreateCommandByName(definition_->GetLibraryName().c_str(), definition_->GetClassNameW().c_str(),
                                       static_cast<BLXCommandDefinitionBLIXAdapter*>(
                                           dynamic_cast<BLXCommandDefinitionBLIXAdapter*>(definition_.get())),
                                       &error_);
      break;
    case HostDefault:
      command = definition_->CreateCommand(nullptr, 1);
      if (!command) command = new DRXRecordingCommand(definition_->GetClassNameW().c_str(), DRXUnicodeString(), 0);
      break;
  }
  if (command) DRXCommandEngine::StartCommand(command);
  return command;
}

BLXWorkBenchCommandItem::BLXWorkBenchCommandItem(std::string name, BLXCommandDefinition* definition)
    : name_(std::move(name)), definition_(DRXAdopt(definition)), header_(definition) {}

BLXWorkBenchCommandItem* BLXWorkBenchContainer::AddItem(const std::string& name, BLXCommandDefinition* definition) {
  if (!definition) return nullptr;
  items_.push_back(std::make_unique<BLXWorkBenchCommandItem>(name, definition));
  return items_.back().get();
}

BLXWorkBenchContainer& BLXWorkbench::AddContainer(const std::string& name) {
  containers_.push_back(std::make_unique<BLXWorkBenchContainer>(name));
  return *containers_.back();
}

BLXWorkBenchCommandItem* BLXWorkbench::FindItem(const std::string& name) const {
  for (const auto& container : containers_)
    for (const auto& item : container->GetItems())
      if (item->GetName() == name) return item.get();
  return nullptr;
}

std::unique_ptr<BLXWorkbench> BLXCLACfgAddin::GetWorkbench() {
  auto workbench = std::make_unique<BLXWorkbench>();
  BLXWorkBenchContainer& own = workbench->AddContainer("BLXShapeCommands");
  for (BLXCommandDefinition* definition : {static_cast<BLXCommandDefinition*>(new BLXCLAShapeSurfaceOffset2Def()),
                                           static_cast<BLXCommandDefinition*>(new BLXCLAShapePatchFromCurves2Def()),
                                           static_cast<BLXCommandDefinition*>(new BLXCLADiagHeadImpactDef())})
    own.AddItem(definition->GetClassNameW().str(), definition);
  BLXWorkBenchContainer& host = workbench->AddContainer("BLXHostCommands");
  BLXVuxCommandDefinitionFactory factory;
  for (unsigned type = 0; type < factory.NCommandDefinitions(); ++type)
    if (BLXCommandDefinition* definition = factory.CreateCommandDefinitionByType(type))
      host.AddItem(definition->IsA(), definition);
  return workbench;
}
