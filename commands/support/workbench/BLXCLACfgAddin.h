// The product workbench (stand-in): its add-in builds the workbench, whose
// containers hold command items; each item holds one command definition and
// makes the command's header from the definition's header creation info.
//
// A header starts its command:
//   - a predefined host header (a type number) or a named host header: a host
//     command, recorded (DRXRecordingCommand named "DRXPredefinedHeader<type>" or
//     after the named header);
//   - the default header of an own command (its data is the definition): the
//     definition's library is loaded by name and the creator registered under the
//     definition's class name creates the command;
//   - the default header of a host command: the definition's CreateCommand(null,
//     1) when it creates one, else a recorded host command named after the host class.
// A started command is handed to the command engine.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BLXCommandDefinition.h"
#include "BLXWorkbenchExport.h"

class BLX_WORKBENCH_API BLXCommandHeader {
 public:
  enum Kind { Predefined, Named, Own, HostDefault };
  explicit BLXCommandHeader(BLXCommandDefinition* definition);
  Kind GetKind() const noexcept { return kind_; }
  int GetPredefinedType() const noexcept { return type_; }
  const std::string& GetHeaderName() const noexcept { return name_; }
  // Starts the command; the started command (owned by the engine), or null with
  // the reason in GetLastError.
  DRXCommand* Start();
  const std::string& GetLastError() const noexcept { return error_; }

 private:
  DRX_var<BLXCommandDefinition> definition_;
  Kind kind_ = HostDefault;
  int type_ = 0;
  std::string name_;
  std::string error_;
};

class BLX_WORKBENCH_API BLXWorkBenchCommandItem {
 public:
  // Takes over the creation reference of `definition`.
  BLXWorkBenchCommandItem(std::string name, BLXCommandDefinition* definition);
  const std::string& GetName() const noexcept { return name_; }
  BLXCommandDefinition* GetCommandDefinition() const noexcept { return definition_.get(); }
  BLXCommandHeader& GetHeader() noexcept { return header_; }

 private:
  std::string name_;
  DRX_var<BLXCommandDefinition> definition_;
  BLXCommandHeader header_;
};

class BLX_WORKBENCH_API BLXWorkBenchContainer {
 public:
  explicit BLXWorkBenchContainer(std::string name) : name_(std::move(name)) {}
  const std::string& GetName() const noexcept { return name_; }
  // Adds an item (taking over the definition's creation reference); null for a null definition.
  BLXWorkBenchCommandItem* AddItem(const std::string& name, BLXCommandDefinition* definition);
  const std::vector<std::unique_ptr<BLXWorkBenchCommandItem>>& GetItems() const noexcept { return items_; }

 private:
  std::string name_;
  std::vector<std::unique_ptr<BLXWorkBenchCommandItem>> items_;
};

class BLX_WORKBENCH_API BLXWorkbench {
 public:
  BLXWorkBenchContainer& AddContainer(const std::string& name);
  const std::vector<std::unique_ptr<BLXWorkBenchContainer>>& GetContainers() const noexcept { return containers_; }
  // The first item of that name in any container, or null.
  BLXWorkBenchCommandItem* FindItem(const std::string& name) const;

 private:
  std::vector<std::unique_ptr<BLXWorkBenchContainer>> containers_;
};

class BLX_WORKBENCH_API BLXCLACfgAddin {
 public:
  // The workbench: "BLXShapeCommands" with the own commands (items named by
  // their command class) and "BLXHostCommands" with the 130 host commands (items
  // named by their definition class).
  static std::unique_ptr<BLXWorkbench> GetWorkbench();
};
