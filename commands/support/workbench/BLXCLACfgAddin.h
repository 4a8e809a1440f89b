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

// An item of the workbench: a container of items or a command item.
class BLX_WORKBENCH_API BLXWorkBenchItem {
 public:
  explicit BLXWorkBenchItem(std::string name) : name_(std::move(name)) {}
  virtual ~BLXWorkBenchItem() = default;
  BLXWorkBenchItem(const BLXWorkBenchItem&) = delete;
  BLXWorkBenchItem& operator=(const BLXWorkBenchItem&) = delete;

  const std::string& GetName() const noexcept { return name_; }
  virtual DRXUnicodeString GetTitle() { return DRXUnicodeString(name_); }
  // Whether the item is offered now; `check` is accepted for the workbench's
  // signature. Items are available unless made unavailable.
  bool CheckAvailability(bool /*check*/) const noexcept { return available_; }
  void SetAvailable(bool available) noexcept { available_ = available; }
  virtual bool IsContainer() const { return false; }
  virtual bool IsCommandItem() const { return false; }

 private:
  std::string name_;
  bool available_ = true;
};

// A command item: one definition and the header made from it.
class BLX_WORKBENCH_API BLXWorkBenchCommandItem : public BLXWorkBenchItem {
 public:
  // Takes over the creation reference of `definition`.
  BLXWorkBenchCommandItem(std::string name, BLXCommandDefinition* definition);
  bool IsCommandItem() const override { return true; }
  // The definition's title.
  DRXUnicodeString GetTitle() override;
  BLXCommandDefinition* GetCommandDefinition() const noexcept { return definition_.get(); }
  BLXCommandHeader& GetHeader() noexcept { return header_; }

 private:
  DRX_var<BLXCommandDefinition> definition_;
  BLXCommandHeader header_;
};

// A container of items, counted from 1.
class BLX_WORKBENCH_API BLXWorkBenchContainerItem : public BLXWorkBenchItem {
 public:
  BLXWorkBenchContainerItem(std::string name, DRXUnicodeString title)
      : BLXWorkBenchItem(std::move(name)), title_(std::move(title)) {}
  bool IsContainer() const override { return true; }
  DRXUnicodeString GetTitle() override { return title_; }
  int GetNumItems() const noexcept { return static_cast<int>(items_.size()); }
  // Item j, counted from 1; null outside.
  BLXWorkBenchItem* GetItem(int j) const;
  // Adds a command item (taking over the definition's creation reference); null for a null definition.
  BLXWorkBenchCommandItem* AddCommand(const std::string& name, BLXCommandDefinition* definition);
  BLXWorkBenchItem* AddItem(std::unique_ptr<BLXWorkBenchItem> item);

 private:
  DRXUnicodeString title_;
  std::vector<std::unique_ptr<BLXWorkBenchItem>> items_;
};

// The workbench: its top items, counted from 1.
class BLX_WORKBENCH_API BLXWorkBench {
 public:
  int GetNumItems() const noexcept { return static_cast<int>(items_.size()); }
  // Item i, counted from 1; null outside.
  BLXWorkBenchItem* GetItem(int i) const;
  BLXWorkBenchContainerItem& AddContainer(const std::string& name, const DRXUnicodeString& title);
  BLXWorkBenchItem* AddItem(std::unique_ptr<BLXWorkBenchItem> item);
  // The first command item of that name in any container, or null.
  BLXWorkBenchCommandItem* FindCommand(const std::string& name) const;

 private:
  std::vector<std::unique_ptr<BLXWorkBenchItem>> items_;
};

class BLX_WORKBENCH_API BLXCLACfgAddin {
 public:
  // The product workbench, built on first use and kept by the add-in (callers
  // never delete it); `rebuild` builds it anew. Its containers:
  // "BLXShapeCommands" with the own commands (items named by their command
  // class) and "BLXHostCommands" with the 130 host commands (items named by
  // their definition class).
  static BLXWorkBench* GetWorkbench(bool rebuild);
  // Test support: GetWorkbench(false) answers `workbench` (null: no workbench)
  // until a rebuild, which builds the product workbench again.
  static void SetWorkbenchForTests(std::unique_ptr<BLXWorkBench> workbench);
};
