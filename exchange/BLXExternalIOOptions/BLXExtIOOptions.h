// Exchange options: the 42 integer settings of the repository
// "BLXExtIOOptions" (what is imported and exported between the product's
// model files and the host, and how imported data is mapped), their key
// tables, the settings interface of the process-wide settings controller and
// the static queries of the product's exchange readers and writers.
#pragma once

#include "BLXExternalIOOptionsExport.h"
#include "DRXBaseUnknown.h"
#include "DRXString.h"

#define DRX_GUID(name, text) BLX_EXTERNAL_I_O_OPTIONS_API DRX_GUID_DECLARE(name, text)
#include "BLXExternalIOOptionsIdentifiers.def"
#undef DRX_GUID

// The key groups, slices of one table of 42 keys in this order.
extern BLX_EXTERNAL_I_O_OPTIONS_API const char* const geom_type_settings[9];
extern BLX_EXTERNAL_I_O_OPTIONS_API const char* const attrib_type_settings[5];
extern BLX_EXTERNAL_I_O_OPTIONS_API const char* const mapped_type_settings[9];
extern BLX_EXTERNAL_I_O_OPTIONS_API const char* const option_type_settings[3];
extern BLX_EXTERNAL_I_O_OPTIONS_API const char* const export_geom_type_settings[9];
extern BLX_EXTERNAL_I_O_OPTIONS_API const char* const export_attrib_type_settings[5];
extern BLX_EXTERNAL_I_O_OPTIONS_API const char* const export_option_type_settings[2];

class BLX_EXTERNAL_I_O_OPTIONS_API BLXIExtIOOptionsSettingAtt : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIExtIOOptionsSettingAtt)
 public:
  virtual HRESULT InitSetting() = 0;
  // Reads `key` with its default in the buffer: 0 and `value` set when the
  // repository reports one value, otherwise E_FAIL and `value` unchanged.
  virtual HRESULT GetSettingValue(const DRXString& key, int& value) = 0;
  // Writes `key` (not saved to disk): 0, or E_FAIL.
  virtual HRESULT SetSettingValue(const DRXString& key, const int& value) = 0;
};
DRX_DECLARE_HANDLE(BLXIExtIOOptionsSettingAtt)

class BLX_EXTERNAL_I_O_OPTIONS_API BLXExtIOOptions {
 public:
  // The enums the queries take are int-based, so that any int a caller passes
  // is a value of the type and the queries can answer 0 for one outside it.
  enum GeomOption : int {
    ImportPoints,
    ImportRawData,
    ImportCurves,
    ImportScans,
    ImportSurfaces,
    ImportFaces,
    ImportWires,
    ImportShells,
    ImportWorkplanes
  };
  enum AttribOption : int { ImportColors, ImportLayers, ImportLists, ImportSelectionSets, ImportLights };
  enum AdditionalOptionOption : int { SkipBlixdbRootNode, Use2DCurveForC2TrimmedSurfaces, ImportSurfaceAsPlane };
  enum ExportGeomOption : int {
    ExportPoints,
    ExportCurves,
    ExportSurfaces,
    ExportPointClouds,
    ExportMeshes,
    ExportSurfaceJoins,
    ExportCurveJoins,
    ExportAxisSystems,
    ExportPlanes
  };
  enum ExportAttribOption : int { ExportColors, ExportLayers, ExportSelectionSets, ExportDisplaySets, ExportLights };
  enum ExportAdditionalOptionOption : int { ExportHidden, TruncateUnderlyingSurface };
  enum MapRawDataOption { RawDataDatumPoints, RawDataDatumSingle };
  enum MapScanOption { ScanDatumMesh, ScanDatumPoints };
  enum MapWireOption { WireJoin, WireDatumSingle, WireSplit };
  enum MapShellOption { ShellJoin, ShellDatumSingle, ShellSplit };
  enum MapWorkplaneOption { WorkplanePlane, WorkplaneAxis };

  BLXExtIOOptions() = default;
  ~BLXExtIOOptions() = default;
  BLXExtIOOptions& operator=(const BLXExtIOOptions&) { return *this; }

  // 1 when the key reads 1, else 0 (also for a value outside the enum and
  // whenever the controller or the value cannot be had).
  static int geo_mapped(GeomOption i);
  static int opt_mapped(AdditionalOptionOption i);
  // 0 for entries 3 and 4 while the extensions are off.
  static int attr_mapped(AttribOption i);
  static int export_geo_mapped(ExportGeomOption i);
  static int export_opt_mapped(ExportAdditionalOptionOption i);
  static int export_attr_mapped(ExportAttribOption i);
  // The stored value when it lies in the option's range, else 0.
  static MapRawDataOption rawdata_map_option();
  static MapScanOption scan_map_option();
  static MapWireOption wire_map_option();
  static MapShellOption shell_map_option();
  static MapWorkplaneOption workplane_map_option();
  // True while "WKTR19HF8BLIXDBExtensions" is not set; read afresh at each call.
  static bool WKTR19HF8_extensions_off();

  // Entry i of a group, or null outside it (the index compared as unsigned).
  static const char* get_geom_type_settings_name(int i);
  static const char* get_attrib_type_settings_name(int i);
  static const char* get_mapped_type_settings_name(int i);
  static const char* get_option_type_settings_name(int i);
  static const char* get_export_geom_type_settings_name(int i);
  static const char* get_export_attrib_type_settings_name(int i);
  static const char* get_export_option_type_settings_name(int i);
};

// The default a key reads as when nothing is stored: 0 for the seven keys that
// default to 0, 1 for every other key (also one outside the table).
BLX_EXTERNAL_I_O_OPTIONS_API int BLXExtIODefaultValue(const char* key);

// An interface of the process-wide settings controller (created on first use):
// E_FAIL for a null out-pointer or when no controller can be had, otherwise
// the controller's QueryInterface.
BLX_EXTERNAL_I_O_OPTIONS_API HRESULT BLXExtIOGetSettingInterface(const IID& iid, void** out);

// Test support: the controller is created anew at the next use; while
// `unavailable` is set no controller can be had.
BLX_EXTERNAL_I_O_OPTIONS_API void BLXExtIOResetControllerForTests(bool unavailable = false);
