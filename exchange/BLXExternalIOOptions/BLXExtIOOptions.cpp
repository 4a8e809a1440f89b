// Exchange options: key tables, the settings controller and the static queries.
#include "BLXExtIOOptions.h"

#include <cstring>

#include "DRXAllocation.h"
#include "DRXDictionary.h"
#include "DRXEnvironment.h"
#include "DRXIniSetting.h"
#include "DRXSettingRepository.h"

// Each entry of the included list expands to an exported definition of its identifier. The macro
// is undefined afterwards so that no other header meets this meaning of it.
#define DRX_GUID(name, text) BLX_EXTERNAL_I_O_OPTIONS_API DRX_GUID_DEFINE(name, text)
#include "BLXExternalIOOptionsIdentifiers.def"
#undef DRX_GUID

namespace {

// The value access and the commit and rollback support must name the same repository, or a
// rollback would not touch the values that were written.
constexpr const char* kRepository = "BLXExtIOOptions";

// The one table of keys; the groups below are its slices.
constexpr const char* kKeys[42] = {
    "IdImportPoints", "IdImportRawData", "IdImportCurves", "IdImportScans", "IdImportSurfaces", "IdImportFaces",
    "IdImportWires", "IdImportShells", "IdImportWorkplanes",
    // attributes
    "IdImportColors", "IdImportLayers", "IdImportLists", "IdImportSelectionSets", "IdImportLights",
    // mappings
    "IdMappedPoints", "IdMappedRawData", "IdMappedCurves", "IdMappedScans", "IdMappedSurfaces", "IdMappedFaces",
    "IdMappedWires", "IdMappedShells", "IdMappedWorkplanes",
    // additional import options
    "IdSkipBlixdbRootNode", "IdUse2DCurveImportingC2TrimmedSurfaces", "IdImportSurfaceAsPlane",
    // export geometry
    "IdExportPoints", "IdExportCurves", "IdExportSurfaces", "IdExportPointClouds", "IdExportMeshes",
    "IdExportSurfaceJoins", "IdExportCurveJoins", "IdExportAxisSystem", "IdExportPlanes",
    // export attributes
    "IdExportColors", "IdExportLayers", "IdExportSelectionSets", "IdExportDisplaySets", "IdExportLights",
    // additional export options
    "IdExportHidden", "IdTruncateUnderlyingSurface"};

// Keys that start at 0. Any key not listed here starts at 1, so a new option that should be off by
// default has to be added.
constexpr const char* kZeroDefaults[7] = {"IdMappedRawData",       "IdMappedScans",  "IdMappedShells",
                                          "IdMappedWires",         "IdExportHidden", "IdTruncateUnderlyingSurface",
                                          "IdImportSurfaceAsPlane"};

}  // namespace

// The option enums index these groups directly, and the groups index `kKeys` by position.
// Inserting a key in the middle of `kKeys` shifts every later slice, so the numbers below have to
// move with it.
const char* const geom_type_settings[9] = {kKeys[0], kKeys[1], kKeys[2], kKeys[3], kKeys[4],
                                           kKeys[5], kKeys[6], kKeys[7], kKeys[8]};
const char* const attrib_type_settings[5] = {kKeys[9], kKeys[10], kKeys[11], kKeys[12], kKeys[13]};
// These keys hold the number of a choice and not just on or off. The mapping queries below read
// entries 1, 3, 6, 7 and 8.
const char* const mapped_type_settings[9] = {kKeys[14], kKeys[15], kKeys[16], kKeys[17], kKeys[18],
                                             kKeys[19], kKeys[20], kKeys[21], kKeys[22]};
const char* const option_type_settings[3] = {kKeys[23], kKeys[24], kKeys[25]};
const char* const export_geom_type_settings[9] = {kKeys[26], kKeys[27], kKeys[28], kKeys[29], kKeys[30],
                                                  kKeys[31], kKeys[32], kKeys[33], kKeys[34]};
const char* const export_attrib_type_settings[5] = {kKeys[35], kKeys[36], kKeys[37], kKeys[38], kKeys[39]};
const char* const export_option_type_settings[2] = {kKeys[40], kKeys[41]};

DRX_IMPLEMENT_INTERFACE(BLXIExtIOOptionsSettingAtt, DRXBaseUnknown)

int BLXExtIODefaultValue(const char* key) {
  // A null key gets the general default and never reaches `strcmp`.
  if (!key) return 1;
  // Compared by content, so the caller's string need not be one of the table's. "IdMappedShells"
  // gives 0, "IdImportCurves" gives 1, and an unknown key also gives 1.
  for (const char* zero : kZeroDefaults)
    if (std::strcmp(key, zero) == 0) return 0;
  return 1;
}

// ---- the settings controller ------------------------------------------------------

// The component whose late type carries the two data extensions; it holds no data.
class BLXExtIOOptionsSettingCtrl : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(BLXExtIOOptionsSettingCtrl)
};
DRX_IMPLEMENT_CLASS(BLXExtIOOptionsSettingCtrl, DRXBaseUnknown)

class BLXEExtIOOptionsSettingAtt : public DRXExtension<BLXIExtIOOptionsSettingAtt> {
 public:
  // The repository is looked up once and kept for the life of the extension. The getter and the
  // setter both allow for a null result.
  explicit BLXEExtIOOptionsSettingAtt(DRXBaseUnknown* extended)
      : DRXExtension<BLXIExtIOOptionsSettingAtt>(extended),
        repository_(DRXSettingRepository::GetRepository(kRepository, 0, 1, nullptr)) {}
  ~BLXEExtIOOptionsSettingAtt() override { repository_ = nullptr; }

  // There is nothing to load, because defaults are supplied on each read. `GetController` still
  // calls this and gives up if it fails.
  HRESULT InitSetting() override { return S_OK; }

  HRESULT GetSettingValue(const DRXString& key, int& value) override {
    if (!repository_) return E_FAIL;
    // The buffer starts with the key's default, so a key with no stored value reads as that
    // default. `value` is assigned only after a successful read, and `ReadKey` relies on keeping
    // its own 0 otherwise.
    int buffer = BLXExtIODefaultValue(key.c_str());
    if (repository_->ReadSetting(key.c_str(), &buffer, 1) != 1) return E_FAIL;
    value = buffer;
    return S_OK;
  }

  HRESULT SetSettingValue(const DRXString& key, const int& value) override {
    if (!repository_) return E_FAIL;
    // One integer is written and exactly one must be reported back. No commit happens here, so the
    // settings management can still roll the change back.
    return repository_->WriteSetting(key.c_str(), &value, 1, 0) == 1 ? S_OK : E_FAIL;
  }

 private:
  DRXSettingRepository* repository_;  // the host's; not owned
};

// Adds commit and rollback to the controller. It only hands the repository's name to the base
// class, which does the work.
class BLXEExtIOOptionsSettingManagment : public DRXEIniSettingManagment {
 public:
  explicit BLXEExtIOOptionsSettingManagment(DRXBaseUnknown* extended)
      : DRXEIniSettingManagment(extended, kRepository) {}
};

namespace {

DRXBaseUnknown* CreateSettingAtt(DRXBaseUnknown* extended) {
  return extended ? DRXNew<BLXEExtIOOptionsSettingAtt>(extended) : nullptr;
}
DRXBaseUnknown* CreateSettingManagment(DRXBaseUnknown* extended) {
  return extended ? DRXNew<BLXEExtIOOptionsSettingManagment>(extended) : nullptr;
}

}  // namespace

// Ties both interfaces to the controller class. The class itself implements neither, so
// `QueryInterface` finds them through these entries, and without them `GetController` would fail.
DRXFillDictionary(BLXExtIOOptionsSettingCtrl, BLXIExtIOOptionsSettingAtt, CreateSettingAtt)
    DRXFillDictionary(BLXExtIOOptionsSettingCtrl, DRXIIniSettingManagment, CreateSettingManagment)

        namespace {
  // Holds the process's controller from load to unload.
  DRXIniCleanerSettingCtrl theController;
  // Lets tests simulate a controller that cannot be had; set only by
  // `BLXExtIOResetControllerForTests`.
  bool controllerUnavailable = false;

  // The controller with one reference for the caller, or null (`hr` says why).
  DRXBaseUnknown* GetController(HRESULT & hr) {
    // Builds the controller on first use and hands out the held one afterwards. Every successful
    // return carries a reference that the caller must release.
    hr = S_OK;
    if (controllerUnavailable) {
      hr = E_FAIL;
      return nullptr;
    }
    // Adding a reference here makes this path match the creation path, where the caller also ends
    // up owning one.
    if (DRXBaseUnknown* held = theController.GetController()) {
      held->AddRef();
      return held;
    }
    auto* controller = DRXNew<BLXExtIOOptionsSettingCtrl>();
    if (!controller) {
      hr = E_OUTOFMEMORY;
      return nullptr;
    }
    BLXIExtIOOptionsSettingAtt* att = nullptr;
    // Success with a null pointer is treated as a failure too, so the code below can rely on `hr`
    // alone.
    hr = controller->QueryInterface(IID_BLXIExtIOOptionsSettingAtt, reinterpret_cast<void**>(&att));
    if (SUCCEEDED(hr) && att) {
      hr = att->InitSetting();
      att->Release();
    } else if (SUCCEEDED(hr)) {
      hr = E_FAIL;
    }
    // Reached only with a working value interface, so nothing is committed for a controller that
    // cannot read its settings.
    if (SUCCEEDED(hr)) {
      DRXIIniSettingManagment* management = nullptr;
      hr = controller->QueryInterface(IID_DRXIIniSettingManagment, reinterpret_cast<void**>(&management));
      if (SUCCEEDED(hr) && management) {
        // A later Rollback returns to the values held now.
        management->Commit();
        management->Release();
      } else if (SUCCEEDED(hr)) {
        hr = E_FAIL;
      }
    }
    // Nothing has been stored yet, so releasing the only reference discards the half-built
    // controller and the next call tries again from the start.
    if (FAILED(hr)) {
      controller->Release();
      return nullptr;
    }
    // The new object's first reference goes to the caller, so the holder needs one of its own.
    // Without it the caller's release would destroy the controller while it is still held.
    controller->AddRef();  // the holder's reference
    theController.SetController(controller);
    return controller;
  }

  // The value of `key` read through the settings interface; 0 when it cannot be had.
  int ReadKey(const char* key) {
    BLXIExtIOOptionsSettingAtt* att = nullptr;
    if (FAILED(BLXExtIOGetSettingInterface(IID_BLXIExtIOOptionsSettingAtt, reinterpret_cast<void**>(&att))) || !att)
      return 0;
    // Stays 0 when the read fails, whatever the key's default is. Without a controller every flag
    // therefore reads as off.
    int value = 0;
    att->GetSettingValue(DRXString(key), value);
    att->Release();
    return value;
  }

  // Entry i of a group, or null outside it.
  template <std::size_t N>
  const char* Entry(const char* const(&group)[N], long i) {
    // The sign is checked before the cast, since -1 would turn into a huge unsigned number. For a
    // group of 9, index 8 gives the last key, while 9 and -1 give null.
    return i >= 0 && static_cast<unsigned long>(i) < N ? group[i] : nullptr;
  }

  // 1 when the key at entry i of the group reads 1; 0 for an index outside the group.
  template <std::size_t N>
  int Flag(const char* const(&group)[N], long i) {
    // Only a stored value of exactly 1 counts as on; a 2 gives 0.
    const char* key = Entry(group, i);
    return key && ReadKey(key) == 1 ? 1 : 0;
  }

  int InRange(int value, int last) {
    // A stored number outside the enum falls back to choice 0, so the casts below yield known
    // values. With `last` 2, a 2 stays 2, while 3 and -1 become 0.
    return value >= 0 && value <= last ? value : 0;
  }

}  // namespace

HRESULT BLXExtIOGetSettingInterface(const IID& iid, void** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  HRESULT hr = S_OK;
  // The reason in `hr` is not passed on: without a controller the caller gets `E_FAIL`, even if
  // memory ran out.
  DRXBaseUnknown* controller = GetController(hr);
  if (!controller) return E_FAIL;
  hr = controller->QueryInterface(iid, out);
  // Gives back the reference from `GetController`. The interface in `out` carries its own, which
  // the caller has to release.
  controller->Release();
  return hr;
}

void BLXExtIOResetControllerForTests(bool unavailable) {
  // Dropping the held controller forces a new one on the next query. If `unavailable` is true,
  // queries fail until this is called again with false.
  theController.Clear();
  controllerUnavailable = unavailable;
}

bool BLXExtIOOptions::WKTR19HF8_extensions_off() {
  // Only the presence of the variable counts, not its text. It is read on every call, so a change
  // takes effect at once.
  return DRXGetEnv("WKTR19HF8BLIXDBExtensions") == nullptr;
}

int BLXExtIOOptions::geo_mapped(GeomOption i) {
  return Flag(geom_type_settings, i);
}
int BLXExtIOOptions::opt_mapped(AdditionalOptionOption i) {
  return Flag(option_type_settings, i);
}
int BLXExtIOOptions::attr_mapped(AttribOption i) {
  // Entries 3 and 4, selection sets and lights, read as off without the extensions, even if their
  // keys hold 1.
  if (WKTR19HF8_extensions_off() && i >= 3) return 0;
  return Flag(attrib_type_settings, i);
}
int BLXExtIOOptions::export_geo_mapped(ExportGeomOption i) {
  return Flag(export_geom_type_settings, i);
}
int BLXExtIOOptions::export_opt_mapped(ExportAdditionalOptionOption i) {
  return Flag(export_option_type_settings, i);
}
int BLXExtIOOptions::export_attr_mapped(ExportAttribOption i) {
  // The same limit as for import, but the export group is ordered differently: it cuts off display
  // sets and lights, while selection sets sit at entry 2 and stay available.
  if (WKTR19HF8_extensions_off() && i >= 3) return 0;
  return Flag(export_attrib_type_settings, i);
}

BLXExtIOOptions::MapRawDataOption BLXExtIOOptions::rawdata_map_option() {
  // The second argument is the highest valid choice, so it has to grow when the enum does. Here
  // and for scans and workplanes it is 1; wires and shells have three choices and pass 2.
  return static_cast<MapRawDataOption>(InRange(ReadKey(mapped_type_settings[1]), 1));
}
BLXExtIOOptions::MapScanOption BLXExtIOOptions::scan_map_option() {
  return static_cast<MapScanOption>(InRange(ReadKey(mapped_type_settings[3]), 1));
}
BLXExtIOOptions::MapWireOption BLXExtIOOptions::wire_map_option() {
  return static_cast<MapWireOption>(InRange(ReadKey(mapped_type_settings[6]), 2));
}
BLXExtIOOptions::MapShellOption BLXExtIOOptions::shell_map_option() {
  return static_cast<MapShellOption>(InRange(ReadKey(mapped_type_settings[7]), 2));
}
BLXExtIOOptions::MapWorkplaneOption BLXExtIOOptions::workplane_map_option() {
  return static_cast<MapWorkplaneOption>(InRange(ReadKey(mapped_type_settings[8]), 1));
}

const char* BLXExtIOOptions::get_geom_type_settings_name(int i) {
  // Outside the group the result is null. The names are static strings, so callers must not free
  // them.
  return Entry(geom_type_settings, i);
}
const char* BLXExtIOOptions::get_attrib_type_settings_name(int i) {
  return Entry(attrib_type_settings, i);
}
const char* BLXExtIOOptions::get_mapped_type_settings_name(int i) {
  return Entry(mapped_type_settings, i);
}
const char* BLXExtIOOptions::get_option_type_settings_name(int i) {
  return Entry(option_type_settings, i);
}
const char* BLXExtIOOptions::get_export_geom_type_settings_name(int i) {
  return Entry(export_geom_type_settings, i);
}
const char* BLXExtIOOptions::get_export_attrib_type_settings_name(int i) {
  return Entry(export_attrib_type_settings, i);
}
const char* BLXExtIOOptions::get_export_option_type_settings_name(int i) {
  return Entry(export_option_type_settings, i);
}
