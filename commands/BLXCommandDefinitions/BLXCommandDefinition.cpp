// Command definitions: the common adapter (texts and resources, command mode,
// environment modes, feature-creation mode from the associativity settings)
// and the adapters of own and host-platform commands.
#include "BLXCommandDefinition.h"

#include "DRXEnvironment.h"
#include "DRXMsgCatalog.h"

// Works out a command's texts, icons, names and feature-creation mode, mostly from its class name.
// The base adapter joins GetSpecialClassName() and a suffix into a key and looks it up in a
// catalogue that by default has the same name. The BLIX adapter composes that class name from a
// prefix and GetName(); the Vux adapter falls back to a shared add-in catalogue when the command's
// own has no entry, and creates its command through a factory reached from the current editor. An
// empty string stands for "not found" along this path, so the lookups must leave it empty when
// they fail.
DRX_IMPLEMENT_CLASS(BLXCommandDefinition, DRXBaseUnknown)
DRX_IMPLEMENT_CLASS(BLXCommandDefinitionAdapter, BLXCommandDefinition)
DRX_IMPLEMENT_CLASS(BLXCommandDefinitionBLIXAdapter, BLXCommandDefinitionAdapter)
DRX_IMPLEMENT_CLASS(BLXCommandDefinitionVuxAdapter, BLXCommandDefinitionAdapter)

namespace {

// The command name the host's shape-design factory creates commands under.
constexpr const char* kGSMCommandCreation = "DRXGSMUICommandCreation";

// Only the exact text "1" counts as on; anything else, an empty text included, is off.
int CheckStateOfSettingText(const DRXString& text) {
  return text == "1" ? BLXCheckStateOn : BLXCheckStateOff;
}

}  // namespace

// ---- BLXCommandDefinitionAdapter -------------------------------------------------

BLXCommandDefinitionAdapter::BLXCommandDefinitionAdapter(const DRXISpecObject_var& objectToEdit)
    : objectToEdit_(objectToEdit) {}

// The members are copied by hand here and in the assignment below, so a new member needs a line in
// both.
BLXCommandDefinitionAdapter::BLXCommandDefinitionAdapter(const BLXCommandDefinitionAdapter& other)
    : BLXCommandDefinition(other), objectToEdit_(other.objectToEdit_), mode_(other.mode_) {
  for (int i = 0; i < 3; ++i) envModes_[i] = other.envModes_[i];
}

BLXCommandDefinitionAdapter& BLXCommandDefinitionAdapter::operator=(const BLXCommandDefinitionAdapter& other) {
  BLXCommandDefinition::operator=(other);
  objectToEdit_ = other.objectToEdit_;
  mode_ = other.mode_;
  for (int i = 0; i < 3; ++i) envModes_[i] = other.envModes_[i];
  return *this;
}

BLXCommandDefinitionAdapter::~BLXCommandDefinitionAdapter() = default;

// The catalogue is loaded on every call into a local object and nothing is cached, so repeated
// calls repeat the load.
DRXUnicodeString BLXCommandDefinitionAdapter::GetNlsString(DRXString catalogue, DRXString key) {
  DRXMsgCatalog messages;
  messages.LoadMsgCatalog(catalogue.c_str(), nullptr);
  return DRXMsg::BuildMessage(messages.GetCatalogMsg(key));
}

// Neither the load nor the lookup is checked. The result starts empty, and the Vux adapter takes
// an empty string as the sign to try elsewhere.
DRXString BLXCommandDefinitionAdapter::GetRscString(DRXString catalogue, DRXString key) {
  DRXString result;
  DRXRscCatalog resources;
  resources.LoadRscCatalog(catalogue.c_str(), nullptr);
  resources.GetCatalogRsc(key, result, nullptr, 0);
  return result;
}

// For a class name FooCmd and the default file this reads the key FooCmd.Icon from the catalogue
// FooCmd.
DRXString BLXCommandDefinitionAdapter::GetIcon() {
  return GetRscString(GetRscFile(), GetSpecialClassName() + ".Icon");
}
DRXString BLXCommandDefinitionAdapter::GetPressedIcon() {
  return GetRscString(GetRscFile(), GetSpecialClassName() + ".IconSel");
}
DRXString BLXCommandDefinitionAdapter::GetFocusedIcon() {
  return GetRscString(GetRscFile(), GetSpecialClassName() + ".IconFoc");
}
// The accelerator comes from the resource catalogue, not the message catalogue, and is converted
// afterwards; GetContextualHelp does the same.
DRXUnicodeString BLXCommandDefinitionAdapter::GetAccelerator() {
  return DRXUnicodeString(GetRscString(GetRscFile(), GetSpecialClassName() + ".Accelerator"));
}
DRXUnicodeString BLXCommandDefinitionAdapter::GetTitle() {
  return GetNlsString(GetNlsFile(), GetSpecialClassName() + ".Title");
}
DRXUnicodeString BLXCommandDefinitionAdapter::GetShortHelp() {
  return GetNlsString(GetNlsFile(), GetSpecialClassName() + ".ShortHelp");
}
DRXUnicodeString BLXCommandDefinitionAdapter::GetHelp() {
  return GetNlsString(GetNlsFile(), GetSpecialClassName() + ".Help");
}
DRXUnicodeString BLXCommandDefinitionAdapter::GetDialogLongHelp() {
  return GetNlsString(GetNlsFile(), GetSpecialClassName() + ".LongHelp");
}
DRXUnicodeString BLXCommandDefinitionAdapter::GetContextualHelp() {
  return DRXUnicodeString(GetRscString(GetRscFile(), GetSpecialClassName() + ".LongHelpId"));
}

// Creates nothing by default; a definition that can start a command has to override this.
DRXCommand* BLXCommandDefinitionAdapter::CreateCommand(const DRXISpecObject_var&, DRXCommandMode) {
  return nullptr;
}
DRXString BLXCommandDefinitionAdapter::GetRscFile() {
  return GetSpecialClassName();
}
DRXString BLXCommandDefinitionAdapter::GetNlsFile() {
  return GetSpecialClassName();
}
// The catalogue names and the lookup keys all pass through here, so overriding this one method
// moves files and keys together.
DRXString BLXCommandDefinitionAdapter::GetSpecialClassName() {
  return GetClassNameW();
}

// The default is a header that is not predefined and carries no data; the type argument is left
// untouched.
void BLXCommandDefinitionAdapter::GetHeaderCreationInfo(bool& predefined, DRXStCommandHeaderTypeDef&, void*& data,
                                                        int& option) {
  predefined = false;
  data = nullptr;
  option = 1;
}

HRESULT BLXCommandDefinitionAdapter::GetRelatedFactoryServant(BLXIFeatureFactoryServant_var&) {
  return E_FAIL;
}

// Records whether the variable exists, whatever its value, so one set to "0" also turns the mode
// on. A null name turns the mode off, and a mode outside 0 to 2 is ignored.
void BLXCommandDefinitionAdapter::SetEnvString(EnvMode mode, const char* variableName) {
  const int m = static_cast<int>(mode);
  if (m < 0 || m > 2) return;
  envModes_[m] = variableName && DRXGetEnv(variableName) != nullptr;
}

// A mode also counts as set when a higher one is. With only entry 2 on, modes 0, 1 and 2 all
// report true; with only entry 0 on, just mode 0 does.
bool BLXCommandDefinitionAdapter::IsEnvModeSet(EnvMode mode) const {
  const int m = static_cast<int>(mode);
  if (m < 0 || m > 2) return false;
  for (int i = m; i <= 2; ++i)
    if (envModes_[i]) return true;
  return false;
}

// On failure state keeps the caller's value, so callers must look at the result first. A null
// repository is allowed and simply fails.
HRESULT BLXCommandDefinitionAdapter::GetSetting(DRXSettingRepository* repository, const DRXString& key,
                                                int& state) const {
  if (!repository) return E_FAIL;
  DRXString text("1");
  if (repository->ReadSetting(key.c_str(), text) != 1) return E_FAIL;
  state = CheckStateOfSettingText(text);
  return S_OK;
}

// The settings can only turn Associative into Unassociative. Any other mode, or a definition
// without a settings repository, returns the declared mode unread.
BLXCommandDefinition::FeatureCreationMode BLXCommandDefinitionAdapter::GetCurrentFeatureCreationMode() const {
  // The operations that name the command are not const; the lookups change nothing.
  auto* self = const_cast<BLXCommandDefinitionAdapter*>(this);
  const FeatureCreationMode mode = self->GetFeatureCreationMode();
  const DRXString name = GetAssociativitySettingsRepositoryName();
  if (mode != Associative || name.IsNull()) return mode;
  DRXSettingRepository* repository = DRXSettingRepository::GetRepository(name.c_str(), 0, 1, nullptr);
  int local = 0;
  // A setting that cannot be read leaves the command associative, and this also covers a
  // repository that was not found.
  if (FAILED(GetSetting(repository, DRXString("Local"), local))) return Associative;
  // "Local" is the master switch: when it is off, the command's own entry is not even read. With
  // "Local" on and the own entry "0", the result is Unassociative as well.
  if (local == BLXCheckStateOff) return Unassociative;
  int own = 0;
  if (FAILED(GetSetting(repository, self->GetSpecialClassName(), own))) return Associative;
  return own == BLXCheckStateOff ? Unassociative : Associative;
}

// ---- BLXCommandDefinitionBLIXAdapter ---------------------------------------------

BLXCommandDefinitionBLIXAdapter::BLXCommandDefinitionBLIXAdapter(const DRXISpecObject_var& objectToEdit)
    : BLXCommandDefinitionAdapter(objectToEdit) {}

// Unlike the other texts, the title uses a fixed key in the panel's own catalogue, without the
// class name in front.
DRXUnicodeString BLXCommandDefinitionBLIXAdapter::GetPanelTitle() {
  return GetNlsString(GetPanelNlsFile(), DRXString("DialogBoxTitle"));
}
// With prefix P and name Offset this gives POffsetCmd, and the panel becomes POffsetPanel. The
// library name has a prefix of its own and no suffix.
DRXString BLXCommandDefinitionBLIXAdapter::GetClassNameW() {
  return GetClassNamePrefix() + GetName() + "Cmd";
}
DRXString BLXCommandDefinitionBLIXAdapter::GetPanelName() {
  return GetClassNamePrefix() + GetName() + "Panel";
}
DRXString BLXCommandDefinitionBLIXAdapter::GetLibraryName() {
  return GetLibraryNamePrefix() + GetName();
}
DRXString BLXCommandDefinitionBLIXAdapter::GetPanelNlsFile() {
  return GetPanelName();
}

void BLXCommandDefinitionBLIXAdapter::GetHeaderCreationInfo(bool& predefined, DRXStCommandHeaderTypeDef& type,
                                                            void*& data, int& option) {
  // The base sets data to null, so it has to run before the line below. The pointer stored there
  // is bare, and this definition must outlive its use.
  BLXCommandDefinitionAdapter::GetHeaderCreationInfo(predefined, type, data, option);
  data = this;
}

// ---- BLXCommandDefinitionVuxAdapter ----------------------------------------------

BLXCommandDefinitionVuxAdapter::BLXCommandDefinitionVuxAdapter() : BLXCommandDefinitionAdapter(nullptr) {}

// Keeps a text that was found; otherwise the shared catalogue is asked for its own name, the class
// name and the suffix, joined as one key.
DRXString BLXCommandDefinitionVuxAdapter::FallbackResource(const DRXString& found, const char* suffix) {
  if (!found.IsNull()) return found;
  return GetRscString(DRXString("BLXCLACfgAddinHeader"), "BLXCLACfgAddinHeader." + GetSpecialClassName() + suffix);
}

DRXUnicodeString BLXCommandDefinitionVuxAdapter::FallbackMessage(const DRXUnicodeString& found, const char* suffix) {
  if (!found.IsNull()) return found;
  return GetNlsString(DRXString("BLXCLACfgAddinHeader"), "BLXCLACfgAddinHeader." + GetSpecialClassName() + suffix);
}

// The suffixes differ between the catalogues: the command's own entry ends in .Icon, the shared
// one in .Icon.Normal.
DRXString BLXCommandDefinitionVuxAdapter::GetIcon() {
  return FallbackResource(BLXCommandDefinitionAdapter::GetIcon(), ".Icon.Normal");
}
DRXString BLXCommandDefinitionVuxAdapter::GetPressedIcon() {
  return FallbackResource(BLXCommandDefinitionAdapter::GetPressedIcon(), ".Icon.Pressed");
}
DRXString BLXCommandDefinitionVuxAdapter::GetFocusedIcon() {
  return FallbackResource(BLXCommandDefinitionAdapter::GetFocusedIcon(), ".Icon.Focused");
}
// The base returns a Unicode string, which FallbackResource does not take. The emptiness test is
// therefore made here, and an empty DRXString is passed to force the shared lookup.
DRXUnicodeString BLXCommandDefinitionVuxAdapter::GetAccelerator() {
  const DRXUnicodeString found = BLXCommandDefinitionAdapter::GetAccelerator();
  return found.IsNull() ? DRXUnicodeString(FallbackResource(DRXString(), ".Accelerator")) : found;
}
DRXUnicodeString BLXCommandDefinitionVuxAdapter::GetTitle() {
  return FallbackMessage(BLXCommandDefinitionAdapter::GetTitle(), ".Title");
}
DRXUnicodeString BLXCommandDefinitionVuxAdapter::GetShortHelp() {
  return FallbackMessage(BLXCommandDefinitionAdapter::GetShortHelp(), ".ShortHelp");
}
DRXUnicodeString BLXCommandDefinitionVuxAdapter::GetHelp() {
  return FallbackMessage(BLXCommandDefinitionAdapter::GetHelp(), ".Help");
}
DRXUnicodeString BLXCommandDefinitionVuxAdapter::GetDialogLongHelp() {
  return FallbackMessage(BLXCommandDefinitionAdapter::GetDialogLongHelp(), ".LongHelp");
}
DRXUnicodeString BLXCommandDefinitionVuxAdapter::GetContextualHelp() {
  const DRXUnicodeString found = BLXCommandDefinitionAdapter::GetContextualHelp();
  return found.IsNull() ? DRXUnicodeString(FallbackResource(DRXString(), ".LongHelpId")) : found;
}
DRXUnicodeString BLXCommandDefinitionVuxAdapter::GetPanelTitle() {
  return GetNlsString(GetPanelNlsFile(), DRXString("Title"));
}

// Goes from the current editor to its part, to the part's features carrier and on to the command
// factory; null is returned as soon as one of them is missing.
DRXCommand* BLXCommandDefinitionVuxAdapter::CreateWNBCommand(DRXString startUpName) {
  DRXFrmEditor* editor = DRXFrmEditor::GetCurrentEditor();
  if (!editor) return nullptr;
  DRXIGSMUIFactory_var factory;
  {
    DRXIPrtPart_var part = DRXAdopt(static_cast<DRXIPrtPart*>(editor->Search(IID_DRXIPrtPart)));
    if (!part) return nullptr;
    DRXBaseUnknown_var carrier = DRXAdopt(part->GetFeaturesCarrier());
    if (!carrier) return nullptr;
    // The assignment asks the carrier for the factory interface and leaves factory null if it has
    // none, which is checked after the block. The part and carrier handles end with the block;
    // only the factory is needed from there on.
    factory = carrier.get();
  }
  if (!factory) return nullptr;
  auto* info = new DRXGSMUICmdInfo();
  info->SetStartUpName(DRXUnicodeString(startUpName));
  info->SetContextualFeaturesAggregMode(1);
  DRXCommand* command = factory->CreateCommand(info, kGSMCommandCreation, 0, 1);
  // The info object belongs to this method and is gone once the factory returns, so the command
  // cannot count on it later.
  delete info;
  return command;
}
