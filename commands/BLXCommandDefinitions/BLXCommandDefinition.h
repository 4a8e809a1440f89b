// Command definitions: what describes one interactive command without being
// it (texts, icons, class and library, main panel, parallel flag, header,
// object to edit, feature-creation mode), the common adapter, the adapters of
// the product's own commands and of host-platform commands, and the abstract
// factory of definitions.
#pragma once

#include <cstdint>

#include "BLXCommandDefinitionsExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCommand.h"
#include "DRXSettingRepository.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

using DRXCommandMode = int;
using DRXStCommandHeaderTypeDef = int;
using DRXISpecObject_var = DRXBaseUnknown_var;
// The feature framework's factory servant (a component answering its feature factory).
using BLXIFeatureFactoryServant_var = DRXBaseUnknown_var;
class DRXCommandHeader;

// Check states of the host dialogs, as settings values ("1" checked).
inline constexpr int BLXCheckStateOn = 0x40000;
inline constexpr int BLXCheckStateOff = 0x80000;

class BLX_COMMAND_DEFINITIONS_API BLXCommandDefinition : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(BLXCommandDefinition)
 public:
  enum EnvMode : int { EnvMode0 = 0, EnvMode1 = 1, EnvMode2 = 2 };
  // 0 host-platform commands; 2 chosen on the associativity page; 1 the mode such a
  // command runs in when the page turns it off; 3 the replace launcher.
  enum FeatureCreationMode { HostCommand = 0, Unassociative = 1, Associative = 2, ReplaceLauncher = 3 };

  BLXCommandDefinition() = default;
  BLXCommandDefinition(const BLXCommandDefinition&) = default;
  BLXCommandDefinition& operator=(const BLXCommandDefinition&) = default;
  ~BLXCommandDefinition() override = default;

  virtual DRXString GetIcon() = 0;
  virtual DRXString GetPressedIcon() = 0;
  virtual DRXString GetFocusedIcon() = 0;
  virtual DRXUnicodeString GetAccelerator() = 0;
  virtual DRXUnicodeString GetTitle() = 0;
  virtual DRXUnicodeString GetShortHelp() = 0;
  virtual DRXUnicodeString GetHelp() = 0;
  virtual DRXUnicodeString GetDialogLongHelp() = 0;
  virtual DRXUnicodeString GetContextualHelp() = 0;
  virtual DRXUnicodeString GetPanelTitle() = 0;
  // A new command (one reference for the caller), or null.
  virtual DRXCommand* CreateCommand(const DRXISpecObject_var& object, DRXCommandMode mode) = 0;
  virtual void SetCommandMode(DRXCommandMode mode) = 0;
  virtual DRXCommandMode GetCommandMode() = 0;
  virtual DRXString GetClassNameW() = 0;
  virtual DRXString GetPanelName() = 0;
  virtual DRXString GetLibraryName() = 0;
  virtual DRXString GetRscFile() = 0;
  virtual DRXString GetNlsFile() = 0;
  virtual DRXString GetPanelNlsFile() = 0;
  virtual bool IsParallel() = 0;
  virtual bool IsVuxCommand() = 0;
  virtual bool IsBLIXCommand() = 0;
  virtual bool HasAMainPanel() const = 0;
  virtual std::uint32_t GetInitialLayoutForMainPanel() const = 0;
  virtual bool UseApplyForMainPanel() const = 0;
  virtual DRXString GetSpecialClassName() = 0;
  virtual void GetHeaderCreationInfo(bool& predefined, DRXStCommandHeaderTypeDef& type, void*& data, int& option) = 0;
  virtual DRXString GetSpecialResourceFileName() = 0;
  virtual bool GetAvailabilityForPCS() const = 0;
  virtual FeatureCreationMode GetFeatureCreationMode() = 0;
  virtual FeatureCreationMode GetCurrentFeatureCreationMode() const = 0;
  virtual DRXCommandHeader* GetCustomHeader() = 0;
  virtual DRXISpecObject_var GetSpecObjToEdit() const = 0;
  virtual const GUID* GetRelatedFeatureKey() const = 0;
  virtual HRESULT GetRelatedFactoryServant(BLXIFeatureFactoryServant_var& servant) = 0;
  virtual bool IsEnvModeSet(EnvMode mode) const = 0;
};

class BLX_COMMAND_DEFINITIONS_API BLXCommandDefinitionAdapter : public BLXCommandDefinition {
  DRX_DECLARE_CLASS(BLXCommandDefinitionAdapter)
 public:
  explicit BLXCommandDefinitionAdapter(const DRXISpecObject_var& objectToEdit);
  BLXCommandDefinitionAdapter(const BLXCommandDefinitionAdapter& other);
  BLXCommandDefinitionAdapter& operator=(const BLXCommandDefinitionAdapter& other);
  ~BLXCommandDefinitionAdapter() override;

  DRXString GetIcon() override;
  DRXString GetPressedIcon() override;
  DRXString GetFocusedIcon() override;
  DRXUnicodeString GetAccelerator() override;
  DRXUnicodeString GetTitle() override;
  DRXUnicodeString GetShortHelp() override;
  DRXUnicodeString GetHelp() override;
  DRXUnicodeString GetDialogLongHelp() override;
  DRXUnicodeString GetContextualHelp() override;
  DRXCommand* CreateCommand(const DRXISpecObject_var& object, DRXCommandMode mode) override;
  void SetCommandMode(DRXCommandMode mode) override { mode_ = mode; }
  DRXCommandMode GetCommandMode() override { return mode_; }
  DRXString GetRscFile() override;
  DRXString GetNlsFile() override;
  bool HasAMainPanel() const override { return true; }
  std::uint32_t GetInitialLayoutForMainPanel() const override { return 0; }
  bool UseApplyForMainPanel() const override { return true; }
  DRXString GetSpecialClassName() override;
  void GetHeaderCreationInfo(bool& predefined, DRXStCommandHeaderTypeDef& type, void*& data, int& option) override;
  DRXString GetSpecialResourceFileName() override { return DRXString(); }
  bool GetAvailabilityForPCS() const override { return false; }
  FeatureCreationMode GetCurrentFeatureCreationMode() const override;
  DRXCommandHeader* GetCustomHeader() override { return nullptr; }
  DRXISpecObject_var GetSpecObjToEdit() const override { return objectToEdit_; }
  const GUID* GetRelatedFeatureKey() const override { return nullptr; }
  HRESULT GetRelatedFactoryServant(BLXIFeatureFactoryServant_var& servant) override;
  bool IsEnvModeSet(EnvMode mode) const override;

  // Records for `mode` (0 to 2) whether `variableName` is in the environment now.
  void SetEnvString(EnvMode mode, const char* variableName);

 protected:
  virtual DRXString GetAssociativitySettingsRepositoryName() const { return DRXString(); }
  DRXUnicodeString GetNlsString(DRXString catalogue, DRXString key);
  DRXString GetRscString(DRXString catalogue, DRXString key);

 private:
  HRESULT GetSetting(DRXSettingRepository* repository, const DRXString& key, int& state) const;

  DRXISpecObject_var objectToEdit_;
  DRXCommandMode mode_ = 0;
  bool envModes_[3] = {false, false, false};
};

// Adapter of the product's own commands: one name gives the command class, the
// panel, the library, the catalogues and the settings keys.
class BLX_COMMAND_DEFINITIONS_API BLXCommandDefinitionBLIXAdapter : public BLXCommandDefinitionAdapter {
  DRX_DECLARE_CLASS(BLXCommandDefinitionBLIXAdapter)
 public:
  explicit BLXCommandDefinitionBLIXAdapter(const DRXISpecObject_var& objectToEdit);

  DRXUnicodeString GetPanelTitle() override;
  DRXString GetClassNameW() override;
  DRXString GetPanelName() override;
  DRXString GetLibraryName() override;
  DRXString GetPanelNlsFile() override;
  bool IsParallel() override { return true; }
  bool IsVuxCommand() override { return false; }
  bool IsBLIXCommand() override { return true; }
  void GetHeaderCreationInfo(bool& predefined, DRXStCommandHeaderTypeDef& type, void*& data, int& option) override;

  virtual DRXString GetName() = 0;
  virtual DRXString GetClassNamePrefix() = 0;
  virtual DRXString GetLibraryNamePrefix() = 0;
};

// Adapter of host-platform commands: texts from "BLXVuxCommands", falling back
// to "BLXCLACfgAddinHeader".
class BLX_COMMAND_DEFINITIONS_API BLXCommandDefinitionVuxAdapter : public BLXCommandDefinitionAdapter {
  DRX_DECLARE_CLASS(BLXCommandDefinitionVuxAdapter)
 public:
  BLXCommandDefinitionVuxAdapter();

  DRXString GetIcon() override;
  DRXString GetPressedIcon() override;
  DRXString GetFocusedIcon() override;
  DRXUnicodeString GetAccelerator() override;
  DRXUnicodeString GetTitle() override;
  DRXUnicodeString GetShortHelp() override;
  DRXUnicodeString GetHelp() override;
  DRXUnicodeString GetDialogLongHelp() override;
  DRXUnicodeString GetContextualHelp() override;
  DRXUnicodeString GetPanelTitle() override;
  DRXString GetClassNameW() override { return DRXString(); }
  DRXString GetPanelName() override { return DRXString(); }
  DRXString GetLibraryName() override { return DRXString(); }
  DRXString GetRscFile() override { return DRXString("BLXVuxCommands"); }
  DRXString GetNlsFile() override { return DRXString("BLXVuxCommands"); }
  DRXString GetPanelNlsFile() override { return DRXString(); }
  bool IsParallel() override { return false; }
  bool IsVuxCommand() override { return true; }
  bool IsBLIXCommand() override { return false; }
  FeatureCreationMode GetFeatureCreationMode() override { return HostCommand; }

 protected:
  // A command of the host's shape-design workshop for the feature type
  // `startUpName`, created by the UI factory of the current part; null when
  // there is no editor, part, factory or command.
  DRXCommand* CreateWNBCommand(DRXString startUpName);

 private:
  DRXString FallbackResource(const DRXString& found, const char* suffix);
  DRXUnicodeString FallbackMessage(const DRXUnicodeString& found, const char* suffix);
};

// The abstract factory of definitions; a created definition belongs to the caller.
class BLX_COMMAND_DEFINITIONS_API BLXCommandDefinitionFactory {
 public:
  virtual ~BLXCommandDefinitionFactory() = default;
  virtual unsigned int NCommandDefinitions() = 0;
  virtual BLXCommandDefinition* CreateCommandDefinitionBySpecObject(const DRXISpecObject_var& object) = 0;
  virtual BLXCommandDefinition* CreateCommandDefinitionByType(unsigned int type) = 0;
};
