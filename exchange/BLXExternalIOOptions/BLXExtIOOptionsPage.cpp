// The exchange options page, its editor and the editor factory.
#include "BLXExtIOOptionsPage.h"

#include "BLXTraceJournal.h"
#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXMsgCatalog.h"

namespace {

// Shows the exchange settings as check buttons and combos and carries changes between these
// controls and the settings repository. The constant arrays are parallel to the key groups of
// BLXExtIOOptions.h: one index picks the button name, the control pointer and the key, so an entry
// may only be moved in all of them together. BuildPage creates the controls, ReadValues fills
// them, and the callbacks write one key per change. The page and its editor hold two interfaces of
// the same process-wide controller, which is why the editor can save or roll back what the page
// wrote. Without a controller both stay empty and the editor's methods answer S_OK.
constexpr const char* kCatalogue = "BLXExtIOOptionsPageDlg";
constexpr int kJustify = 30;

const char* const kGeomButtons[9] = {"ImportPoints", "ImportRawData",  "ImportCurves",
                                     "ImportScans",  "ImportSurfaces", "ImportFaces",
                                     "ImportWires",  "ImportShells",   "ImportWorkplanes"};
// Set exactly for the rows where kChoices is 1. These rows have a single possible mapping, shown
// as a fixed label instead of a combo.
const char* const kSingleLabels[9] = {"MappedPoints", nullptr, "MappedCurves", nullptr, "MappedSurfaces",
                                      "MappedFaces",  nullptr, nullptr,        nullptr};
// Complements kSingleLabels: a name stands exactly where kChoices is above 1.
const char* const kComboNames[9] = {nullptr,
                                    "MappingOptionsRawData",
                                    nullptr,
                                    "MappingOptionsScans",
                                    nullptr,
                                    nullptr,
                                    "MappingOptionsWires",
                                    "MappingOptionsShells",
                                    "MappingOptionsWorkplanes"};
const char* const kComboLines[9][3] = {
    {},
    {"Combo.MappedRawData.DatumPoints", "Combo.MappedRawData.DatumSingle"},
    {},
    {"Combo.MappedScans.DatumMesh", "Combo.MappedScans.DatumPoints"},
    {},
    {},
    {"Combo.MappedWires.Join", "Combo.MappedWires.DatumSingle", "Combo.MappedWires.Split"},
    {"Combo.MappedShells.Join", "Combo.MappedShells.DatumSingle", "Combo.MappedShells.Split"},
    {"Combo.MappedWorkplanes.Plane", "Combo.MappedWorkplanes.Axis"}};
// Must equal the number of texts in the same row of kComboLines, since BuildPage reads that many
// of them. A 1 means a label and no combo.
constexpr int kChoices[9] = {1, 2, 1, 2, 1, 1, 3, 3, 2};

// The two entries that depend on the extensions come last, here and in kExportAttributes, so that
// a count of 3 simply cuts them off.
const char* const kImportAttributes[5] = {"ImportColors", "ImportLayers", "ImportLists", "ImportSelectionSets",
                                          "ImportLights"};
const char* const kImportOptions[3] = {"SkipBlixdbRootNode", "Use2DCurveForC2TrimmedSurfaces", "ImportSurfaceAsPlane"};
const char* const kExportGeometry[9] = {"ExportPoints",      "ExportCurves",      "ExportSurfaces",
                                        "ExportPointClouds", "ExportMeshes",      "ExportSurfaceJoins",
                                        "ExportCurveJoins",  "ExportAxisSystems", "ExportPlanes"};
const char* const kExportAttributes[5] = {"ExportColors", "ExportLayers", "ExportSelectionSets", "ExportDisplaySets",
                                          "ExportLights"};
const char* const kExportOptions[2] = {"ExportHidden", "TruncateUnderlyingSurface"};

// BuildPage and ReadValues each ask anew, so the answer may differ between them. Buttons that were
// not built are null and ShowCheck passes over them.
int AttributeCount() {
  return BLXExtIOOptions::WKTR19HF8_extensions_off() ? 3 : 5;
}

// The stored value of `key`; its default when the key cannot be read.
int ReadOrDefault(BLXIExtIOOptionsSettingAtt* settings, const char* key) {
  // The default goes in first because a failed GetSettingValue leaves the value unchanged. Its
  // result therefore needs no check.
  int value = BLXExtIODefaultValue(key);
  settings->GetSettingValue(DRXString(key), value);
  return value;
}

// Only a value of 1 shows as checked, the same rule the static queries use: a stored 2 shows as
// unchecked. A null button is skipped.
void ShowCheck(DRXDlgCheckButton* button, BLXIExtIOOptionsSettingAtt* settings, const char* key) {
  if (button) button->SetState(ReadOrDefault(settings, key) == 1 ? DRXDlgChecked : DRXDlgUnchecked);
}

}  // namespace

BLXExtIOOptionsPageDlg::BLXExtIOOptionsPageDlg(DRXDialog* parent) : DRXDlgFrame(parent, "GeometryElementTO", 0x80001) {
  for (auto*& b : importGeometry_) b = nullptr;
  // On failure settings_ keeps its initial null, which the other methods test before use.
  BLXExtIOGetSettingInterface(IID_BLXIExtIOOptionsSettingAtt, reinterpret_cast<void**>(&settings_));
}

BLXExtIOOptionsPageDlg::~BLXExtIOOptionsPageDlg() {
  for (auto*& b : importGeometry_) b = nullptr;
  if (settings_) settings_->Release();
  settings_ = nullptr;
}

// Level 0 names this page's own message catalogue. A higher level is passed to the base class one
// lower, so level 1 here is level 0 there.
DRXString BLXExtIOOptionsPageDlg::GetResourceFilename(int level) const {
  if (level <= 0) return DRXString(kCatalogue);
  return DRXDlgFrame::GetResourceFilename(level - 1);
}

int BLXExtIOOptionsPageDlg::MappingChoices(int row) {
  return row >= 0 && row < kGeomRows ? kChoices[row] : 0;
}

// Needs to run before ReadValues, which can only fill controls that exist. With no settings
// interface nothing is created and the control pointers stay null.
void BLXExtIOOptionsPageDlg::BuildPage() {
  if (!settings_) return;
  const int attributes = AttributeCount();
  struct FrameSpec {
    const char* name;
    long style;
  };
  // The position in this array is both the grid row of the frame and the index into inner used by
  // the calls below.
  const FrameSpec frames[6] = {{"ImportOptions", 2},  {"ImportAttributes", 6}, {"ImportAddOptions", 6},
                               {"ExportGeometry", 6}, {"ExportAttributes", 6}, {"ExportAddOptions", 6}};
  DRXDialog* inner[6] = {};
  for (int f = 0; f < 6; ++f) {
    auto* frame = new DRXDlgToolsOptionsFrame(this, frames[f].name, "", frames[f].style);
    frame->SetGridConstraints(f, 0, 1, 1, kJustify);
    // The controls go into the inner frame, not into the titled frame itself.
    inner[f] = frame->GetOptionsFrame();
  }

  // Buttons of a group at (i, 2, 1, 1, 30) with the group's callback.
  auto buttons = [&](DRXDialog* parent, const char* const* names, int count, DRXDlgCheckButton** out,
                     void (BLXExtIOOptionsPageDlg::*callback)(int)) {
    for (int i = 0; i < count; ++i) {
      out[i] = new DRXDlgCheckButton(parent, names[i], 0);
      out[i]->SetGridConstraints(i, 2, 1, 1, kJustify);
      // The inner lambda captures the callback by value because it runs long after this helper has
      // returned. The index i comes back as data, so one method serves a whole group.
      out[i]->AddAnalyseNotificationCB(
          this, "Modify", [this, callback](DRXDialog*, long data) { (this->*callback)(static_cast<int>(data)); }, i);
    }
  };

  buttons(inner[0], kGeomButtons, kGeomRows, importGeometry_, &BLXExtIOOptionsPageDlg::OnImportGeometry);
  for (int i = 0; i < kGeomRows; ++i) {
    auto* arrow = new DRXDlgLabel(inner[0], " >>> ", 0x80000);
    arrow->SetGridConstraints(i, 3, 1, 1, 94);
    // With one choice there is nothing to select or store. The label takes the combo's place, and
    // mapping_[i] stays null, which ReadValues and OnMapping check.
    if (kChoices[i] == 1) {
      auto* label = new DRXDlgLabel(inner[0], kSingleLabels[i], 0x100000);
      label->SetGridConstraints(i, 4, 1, 1, 94);
      continue;
    }
    auto* combo = new DRXDlgCombo(inner[0], kComboNames[i], 0x200000);
    for (int line = 0; line < kChoices[i]; ++line)
      combo->SetLine(DRXMsgCatalog::BuildMessage(kCatalogue, kComboLines[i][line], nullptr, 0, ""));
    combo->SetGridConstraints(i, 4, 1, 1, kJustify);
    combo->AddAnalyseNotificationCB(
        this, "Select", [this](DRXDialog*, long data) { OnMapping(static_cast<int>(data)); }, i);
    mapping_[i] = combo;
  }
  buttons(inner[1], kImportAttributes, attributes, importAttributes_, &BLXExtIOOptionsPageDlg::OnImportAttribute);
  buttons(inner[2], kImportOptions, 3, importOptions_, &BLXExtIOOptionsPageDlg::OnImportOption);
  buttons(inner[3], kExportGeometry, 9, exportGeometry_, &BLXExtIOOptionsPageDlg::OnExportGeometry);
  buttons(inner[4], kExportAttributes, attributes, exportAttributes_, &BLXExtIOOptionsPageDlg::OnExportAttribute);
  buttons(inner[5], kExportOptions, 2, exportOptions_, &BLXExtIOOptionsPageDlg::OnExportOption);
}

void BLXExtIOOptionsPageDlg::ReadValues() {
  {
    // The block ends the journal's life before any setting is read. The line is written even when
    // there is no settings interface.
    BLXTraceJournal journal;
    journal << "initialization" << BLXTraceJournal::endl;
  }
  if (!settings_) return;
  const int attributes = AttributeCount();
  for (int i = 0; i < kGeomRows; ++i) {
    ShowCheck(importGeometry_[i], settings_, geom_type_settings[i]);
    if (DRXDlgCombo* combo = mapping_[i]) {
      // A value outside the row's lines shows the first line, as the queries answer.
      int value = ReadOrDefault(settings_, mapped_type_settings[i]);
      if (value < 0 || value >= combo->GetLineCount()) value = 0;
      combo->SetSelect(value);
    }
  }
  for (int i = 0; i < attributes; ++i) ShowCheck(importAttributes_[i], settings_, attrib_type_settings[i]);
  for (int i = 0; i < 3; ++i) ShowCheck(importOptions_[i], settings_, option_type_settings[i]);
  for (int i = 0; i < 9; ++i) ShowCheck(exportGeometry_[i], settings_, export_geom_type_settings[i]);
  for (int i = 0; i < attributes; ++i) ShowCheck(exportAttributes_[i], settings_, export_attrib_type_settings[i]);
  for (int i = 0; i < 2; ++i) ShowCheck(exportOptions_[i], settings_, export_option_type_settings[i]);
}

// Stores 1 for a checked button and 0 for any other state. The write reaches the repository but
// not the disk, so Cancel can still undo it.
void BLXExtIOOptionsPageDlg::WriteCheck(DRXDlgCheckButton* button, const char* key) {
  if (!settings_ || !button || !key) return;
  const int value = button->GetState() == DRXDlgChecked ? 1 : 0;
  settings_->SetSettingValue(DRXString(key), value);  // a failed write is ignored
}

void BLXExtIOOptionsPageDlg::OnImportGeometry(int i) {
  if (i >= 0 && i < 9) WriteCheck(importGeometry_[i], geom_type_settings[i]);
}
// The selected line number is stored as it is. Choosing the third line of the shells combo calls
// this with 7 and writes 2 under mapped_type_settings[7].
void BLXExtIOOptionsPageDlg::OnMapping(int i) {
  if (!settings_ || i < 0 || i >= 9 || !mapping_[i]) return;
  const int line = mapping_[i]->GetSelect();
  settings_->SetSettingValue(DRXString(mapped_type_settings[i]), line);
}
void BLXExtIOOptionsPageDlg::OnImportAttribute(int i) {
  if (i >= 0 && i < 5) WriteCheck(importAttributes_[i], attrib_type_settings[i]);
}
void BLXExtIOOptionsPageDlg::OnImportOption(int i) {
  if (i >= 0 && i < 3) WriteCheck(importOptions_[i], option_type_settings[i]);
}
void BLXExtIOOptionsPageDlg::OnExportGeometry(int i) {
  if (i >= 0 && i < 9) WriteCheck(exportGeometry_[i], export_geom_type_settings[i]);
}
void BLXExtIOOptionsPageDlg::OnExportAttribute(int i) {
  if (i >= 0 && i < 5) WriteCheck(exportAttributes_[i], export_attrib_type_settings[i]);
}
void BLXExtIOOptionsPageDlg::OnExportOption(int i) {
  if (i >= 0 && i < 2) WriteCheck(exportOptions_[i], export_option_type_settings[i]);
}

// ---- the editor --------------------------------------------------------------------

DRX_IMPLEMENT_CLASS(BLXExtIOOptionsPageEdt, DRXEditor)
DRXFillDictionary(BLXExtIOOptionsPageEdt, DRXIUserSettings, DRXCreateUserSettingsOf<BLXExtIOOptionsPageEdt>)

    BLXExtIOOptionsPageEdt::BLXExtIOOptionsPageEdt() {
  // This is another interface of the controller the page writes through, so saving and rolling
  // back here act on the page's changes.
  BLXExtIOGetSettingInterface(IID_DRXIIniSettingManagment, reinterpret_cast<void**>(&management_));
}

BLXExtIOOptionsPageEdt::~BLXExtIOOptionsPageEdt() {
  if (management_) management_->Release();
  management_ = nullptr;
}

// Answers S_OK even without a controller. The host then carries on with no page, and page_ stays
// null for RefreshEditorPage to check.
HRESULT BLXExtIOOptionsPageEdt::CreateEditorPage(DRXDialog* parent) {
  if (!management_) return S_OK;
  page_ = new BLXExtIOOptionsPageDlg(parent);
  page_->BuildPage();
  return S_OK;
}

HRESULT BLXExtIOOptionsPageEdt::RefreshEditorPage(DRXSettingRepository*) {
  if (page_) page_->ReadValues();
  return S_OK;
}

// The page has already written each change into the repository, so no control is read here. Only
// the step to disk is left.
HRESULT BLXExtIOOptionsPageEdt::SaveEditorSettings(DRXSettingRepository*) {
  return management_ ? management_->SaveRepository() : S_OK;
}

// Undoes the writes made since the last save, then commits the restored state. The result is that
// of Commit alone.
HRESULT BLXExtIOOptionsPageEdt::CancelEditorSettings(DRXSettingRepository*) {
  if (!management_) return S_OK;
  management_->Rollback();
  return management_->Commit();
}

// Changes the repository only. The controls show the new values once RefreshEditorPage reads them.
HRESULT BLXExtIOOptionsPageEdt::ResetEditorSettings() {
  return management_ ? management_->ResetToAdminValues() : S_OK;
}

// ---- the factory -------------------------------------------------------------------

DRX_IMPLEMENT_INTERFACE(BLXIExtIOOptionsPageEdtFactory, DRXIGenericFactory)
DRX_IMPLEMENT_CLASS(BLXExtIOOptionsPageEdtFactory, BLXIExtIOOptionsPageEdtFactory)

bool BLXExtIOOptionsPageEdtFactory::IsEditorName(const DRXUnicodeString& name) {
  return name == "BLXExtIOOptionsPageEdt";
}

// The name has to match the one IsEditorName accepts.
DRXBaseUnknown* BLXExtIOOptionsPageEdtFactory::CreateEditor(const DRXUnicodeString& name) {
  return DRXCreateEditorByName<BLXExtIOOptionsPageEdt>(name);
}

namespace {
DRXBaseUnknown* CreateFactory() {
  return DRXNew<BLXExtIOOptionsPageEdtFactory>();
}
// The constant exists for its initialiser, which registers the factory when the library is loaded,
// with no explicit call.
const bool factoryRegistered = DRXEditorManager::RegisterFactory("DRXEditorManager2", CreateFactory);
}  // namespace

// DRXNew gives one reference and QueryInterface adds a second. Releasing the first leaves the
// caller exactly one. If the interface is refused, out stays null and the Release frees the
// editor.
DRXIUserSettings* BLXExtIOCreateOptionsPageEdt::CreateOptionsPageEdt() {
  auto* editor = DRXNew<BLXExtIOOptionsPageEdt>();
  if (!editor) return nullptr;
  void* out = nullptr;
  editor->QueryInterface(IID_DRXIUserSettings, &out);
  editor->Release();
  return static_cast<DRXIUserSettings*>(out);
}
