// The product workbench: headers, command items, containers and the add-in.
#include "BLXCLACfgAddin.h"

#include "BLXOwnCommandDefinitions.h"
#include "BLXVuxCommandDefinitionFactory.h"
#include "DRXCommand.h"

// Builds a tree of containers and command items and turns a command definition into a running
// command. A header asks its definition once, at construction, how it is to be started and keeps
// the answer as a kind; Start later switches on that kind, makes the command and hands it to the
// command engine. The own kind is tested before the named one because both carry non-null data,
// and an own definition's pointer must not be read as a DRXString. The built workbench lives in a
// file-level pointer shared by GetWorkbench and the test setter, with a flag that tells "set to
// none" from "not built yet".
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

// The error is cleared first, so after a successful start GetLastError does not show the reason of
// an earlier failure.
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
      // The one kind that can end without a command: the library or the class may be missing, and
      // the callee then leaves its reason in error_.
      command = DRXCreateCommandByName(definition_->GetLibraryName().c_str(), definition_->GetClassNameW().c_str(),
                                       static_cast<BLXCommandDefinitionBLIXAdapter*>(
                                           dynamic_cast<BLXCommandDefinitionBLIXAdapter*>(definition_.get())),
                                       &error_);
      break;
    case HostDefault:
      command = definition_->CreateCommand(nullptr, 1);
      // A host definition may create no command of its own; the recorded command stands in for it,
      // so this kind still starts something.
      if (!command) command = new DRXRecordingCommand(definition_->GetClassNameW().c_str(), DRXUnicodeString(), 0);
      break;
  }
  // A null command must not reach the engine; a failed start leaves the command stack as it was.
  if (command) DRXCommandEngine::StartCommand(command);
  return command;
}

// The item adopts the creation reference, while the header takes a further reference of its own.
// Both members get the same raw pointer, and definition_ is declared before header_, so the item
// already holds it when the header queries it.
BLXWorkBenchCommandItem::BLXWorkBenchCommandItem(std::string name, BLXCommandDefinition* definition)
    : BLXWorkBenchItem(std::move(name)), definition_(DRXAdopt(definition)), header_(definition) {}

DRXUnicodeString BLXWorkBenchCommandItem::GetTitle() {
  return definition_ ? definition_->GetTitle() : DRXUnicodeString();
}

BLXWorkBenchItem* BLXWorkBenchContainerItem::GetItem(int j) const {
  // Position j maps to index j - 1: with two items, 1 and 2 answer items, while 0 and 3 answer
  // null.
  return j >= 1 && j <= GetNumItems() ? items_[j - 1].get() : nullptr;
}

BLXWorkBenchCommandItem* BLXWorkBenchContainerItem::AddCommand(const std::string& name,
                                                               BLXCommandDefinition* definition) {
  if (!definition) return nullptr;
  // The downcast holds because AddItem returns the very object passed in, which was made as a
  // command item here.
  return static_cast<BLXWorkBenchCommandItem*>(AddItem(std::make_unique<BLXWorkBenchCommandItem>(name, definition)));
}

BLXWorkBenchItem* BLXWorkBenchContainerItem::AddItem(std::unique_ptr<BLXWorkBenchItem> item) {
  if (!item) return nullptr;
  // The vector may move its unique_ptrs when it grows, but the items stay where they are, so
  // pointers returned earlier remain valid.
  items_.push_back(std::move(item));
  return items_.back().get();
}

BLXWorkBenchItem* BLXWorkBench::GetItem(int i) const {
  return i >= 1 && i <= GetNumItems() ? items_[i - 1].get() : nullptr;
}

BLXWorkBenchContainerItem& BLXWorkBench::AddContainer(const std::string& name, const DRXUnicodeString& title) {
  items_.push_back(std::make_unique<BLXWorkBenchContainerItem>(name, title));
  // The reference outlives later additions for the same reason; it ends with the workbench.
  return static_cast<BLXWorkBenchContainerItem&>(*items_.back());
}

BLXWorkBenchItem* BLXWorkBench::AddItem(std::unique_ptr<BLXWorkBenchItem> item) {
  if (!item) return nullptr;
  items_.push_back(std::move(item));
  return items_.back().get();
}

// Searches one level deep: command items placed directly in the workbench are skipped, and
// containers inside containers are not entered.
BLXWorkBenchCommandItem* BLXWorkBench::FindCommand(const std::string& name) const {
  for (const auto& item : items_) {
    if (!item->IsContainer()) continue;
    auto& container = static_cast<BLXWorkBenchContainerItem&>(*item);
    for (int j = 1; j <= container.GetNumItems(); ++j) {
      BLXWorkBenchItem* sub = container.GetItem(j);
      if (sub->IsCommandItem() && sub->GetName() == name) return static_cast<BLXWorkBenchCommandItem*>(sub);
    }
  }
  return nullptr;
}

namespace {

std::unique_ptr<BLXWorkBench> BuildProductWorkbench() {
  auto workbench = std::make_unique<BLXWorkBench>();
  BLXWorkBenchContainerItem& own = workbench->AddContainer("BLXShapeCommands", DRXUnicodeString("Shape"));
  // The casts give the three different classes the one element type that the initializer list
  // needs. The list order is the item order, so surface offset becomes item 1. AddCommand takes
  // over the reference each new brings.
  for (BLXCommandDefinition* definition : {static_cast<BLXCommandDefinition*>(new BLXCLAShapeSurfaceOffset2Def()),
                                           static_cast<BLXCommandDefinition*>(new BLXCLAShapePatchFromCurves2Def()),
                                           static_cast<BLXCommandDefinition*>(new BLXCLADiagHeadImpactDef())})
    own.AddCommand(definition->GetClassNameW().str(), definition);
  BLXWorkBenchContainerItem& host = workbench->AddContainer("BLXHostCommands", DRXUnicodeString("Host commands"));
  BLXVuxCommandDefinitionFactory factory;
  // Types run from 0 to the factory's count - 1; a type for which the factory answers null adds no
  // item, so later items move up one place.
  for (unsigned type = 0; type < factory.NCommandDefinitions(); ++type)
    if (BLXCommandDefinition* definition = factory.CreateCommandDefinitionByType(type))
      host.AddCommand(definition->IsA(), definition);
  return workbench;
}

}  // namespace

namespace {
// Kept for the life of the process, as the host keeps its add-ins.
std::unique_ptr<BLXWorkBench> theWorkbench;
bool theWorkbenchSet = false;  // a test gave the workbench (possibly none)
}  // namespace

// A rebuild destroys the previous workbench, so item, header and definition pointers taken from it
// must not be used afterwards.
BLXWorkBench* BLXCLACfgAddin::GetWorkbench(bool rebuild) {
  if (rebuild) theWorkbenchSet = false;
  if ((!theWorkbench && !theWorkbenchSet) || rebuild) theWorkbench = BuildProductWorkbench();
  return theWorkbench.get();
}

void BLXCLACfgAddin::SetWorkbenchForTests(std::unique_ptr<BLXWorkBench> workbench) {
  theWorkbench = std::move(workbench);
  // Set even for a null workbench. GetWorkbench(false) then finds no workbench but the flag on,
  // skips the build and answers null; GetWorkbench(true) clears the flag and builds.
  theWorkbenchSet = true;
}
