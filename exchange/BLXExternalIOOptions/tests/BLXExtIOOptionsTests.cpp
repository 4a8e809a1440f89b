// Exchange options: key tables, defaults, the settings interface and the static queries.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "BLXExtIOOptions.h"
#include "BLXExternalIOOptionsTestSupport.h"
#include "DRXAllocation.h"
#include "DRXIniSetting.h"

namespace {

using O = BLXExtIOOptions;

// These tests pin how the exchange options turn a stored integer into an answer. The key tables,
// defaults and name getters come first and need no state; the static queries, the setting
// interface and the creation of the controller follow. Each test that touches stored settings
// opens a ScopedExtIOState, so it starts with an empty repository and a reset controller. Values
// are then written straight into the repository under a key and read back through a query or the
// interface.
TEST(BLXExtIOOptionsKeys, GroupsAreSlicesOfOneTableOf42DistinctKeys) {
  std::set<std::string> keys;
  for (auto* k : geom_type_settings) keys.insert(k);
  for (auto* k : attrib_type_settings) keys.insert(k);
  for (auto* k : mapped_type_settings) keys.insert(k);
  for (auto* k : option_type_settings) keys.insert(k);
  for (auto* k : export_geom_type_settings) keys.insert(k);
  for (auto* k : export_attrib_type_settings) keys.insert(k);
  for (auto* k : export_option_type_settings) keys.insert(k);
  // The group sizes add up as 9 + 5 + 9 + 3 + 9 + 5 + 2 = 42, so a set of 42 shows that no key
  // occurs twice, within a group or across groups.
  EXPECT_EQ(keys.size(), 42u);
  EXPECT_STREQ(geom_type_settings[0], "IdImportPoints");
  EXPECT_STREQ(attrib_type_settings[4], "IdImportLights");
  EXPECT_STREQ(mapped_type_settings[6], "IdMappedWires");
  EXPECT_STREQ(option_type_settings[1], "IdUse2DCurveImportingC2TrimmedSurfaces");
  EXPECT_STREQ(export_geom_type_settings[7], "IdExportAxisSystem");
  EXPECT_STREQ(export_option_type_settings[1], "IdTruncateUnderlyingSurface");
}

TEST(BLXExtIOOptionsKeys, ExactlySevenKeysDefaultToZero) {
  int zeros = 0;
  auto count = [&](const char* const* group, int n) {
    // Each comparison adds 1 for a zero default and 0 otherwise. The sizes passed below must
    // follow the tables, since the pointer carries no length.
    for (int i = 0; i < n; ++i) zeros += BLXExtIODefaultValue(group[i]) == 0;
  };
  count(geom_type_settings, 9);
  count(attrib_type_settings, 5);
  count(mapped_type_settings, 9);
  count(option_type_settings, 3);
  count(export_geom_type_settings, 9);
  count(export_attrib_type_settings, 5);
  count(export_option_type_settings, 2);
  EXPECT_EQ(zeros, 7);
  EXPECT_EQ(BLXExtIODefaultValue("IdMappedWorkplanes"), 1);
  // An unknown key is no error: it gets the default 1.
  EXPECT_EQ(BLXExtIODefaultValue("NotAKey"), 1);
}

// The function pointer lets one test body serve the getters of all groups. A null expected text
// means that the index lies outside the group.
struct NameCase {
  const char* (*getter)(int);
  int index;
  const char* expected;
};

class BLXExtIOOptionsNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(BLXExtIOOptionsNames, AnswerTheEntryOrNullOutsideTheGroup) {
  const char* got = GetParam().getter(GetParam().index);
  // Null is checked as a pointer because there is no text to compare.
  if (!GetParam().expected)
    EXPECT_EQ(got, nullptr);
  else
    EXPECT_STREQ(got, GetParam().expected);
}

// The cases sit at the edges of the groups: in the geometry group of nine, index 8 is the last
// entry and -1 is already outside, while an index equal to the group size, such as 3 for the
// options, answers null.
INSTANTIATE_TEST_SUITE_P(Getters, BLXExtIOOptionsNames,
                         ::testing::Values(NameCase{O::get_option_type_settings_name, 3, nullptr},
                                           NameCase{O::get_geom_type_settings_name, -1, nullptr},
                                           NameCase{O::get_geom_type_settings_name, 8, "IdImportWorkplanes"},
                                           NameCase{O::get_attrib_type_settings_name, 5, nullptr},
                                           NameCase{O::get_mapped_type_settings_name, 9, nullptr},
                                           NameCase{O::get_export_geom_type_settings_name, 9, nullptr},
                                           NameCase{O::get_export_attrib_type_settings_name, 4, "IdExportLights"},
                                           NameCase{O::get_export_option_type_settings_name, 2, nullptr},
                                           NameCase{O::get_export_option_type_settings_name, 0, "IdExportHidden"}));

TEST(BLXExtIOOptionsQueries, FreshRepositoryAnswersTheDefaults) {
  // Without an argument the extension switch is off.
  ScopedExtIOState state;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(O::geo_mapped(static_cast<O::GeomOption>(i)), 1) << i;
  EXPECT_EQ(O::rawdata_map_option(), 0);
  EXPECT_EQ(O::scan_map_option(), 0);
  EXPECT_EQ(O::wire_map_option(), 0);
  EXPECT_EQ(O::shell_map_option(), 0);
  EXPECT_EQ(O::workplane_map_option(), 1);
  // With this one and the two zeros that follow, seven queries answer 0 here, the same number as
  // the zero defaults counted above.
  EXPECT_EQ(O::export_opt_mapped(O::ExportHidden), 0);
  EXPECT_EQ(O::export_opt_mapped(O::TruncateUnderlyingSurface), 0);
  EXPECT_EQ(O::opt_mapped(O::ImportSurfaceAsPlane), 0);
  EXPECT_EQ(O::opt_mapped(O::SkipBlixdbRootNode), 1);
}

struct MapCase {
  const char* key;
  int stored;
  int expected;
};

class BLXExtIOOptionsMapping : public ::testing::TestWithParam<MapCase> {};

TEST_P(BLXExtIOOptionsMapping, StoredValuesOutsideTheRangeAnswerZero) {
  ScopedExtIOState state;
  ScopedExtIOState::Store(GetParam().key, GetParam().stored);
  // No case expects -1, so a key that is missing from the chain below fails the test instead of
  // passing by chance.
  int answer = -1;
  const std::string key = GetParam().key;
  if (key == "IdMappedWires") answer = O::wire_map_option();
  if (key == "IdMappedShells") answer = O::shell_map_option();
  if (key == "IdMappedRawData") answer = O::rawdata_map_option();
  if (key == "IdMappedScans") answer = O::scan_map_option();
  if (key == "IdMappedWorkplanes") answer = O::workplane_map_option();
  EXPECT_EQ(answer, GetParam().expected);
}

// The upper limit depends on the key: 2 is kept for wires and shells but becomes 0 for raw data. A
// value out of range gives 0 and not the default, as work planes show: 5 answers 0 although their
// default is 1.
INSTANTIATE_TEST_SUITE_P(Values, BLXExtIOOptionsMapping,
                         ::testing::Values(MapCase{"IdMappedWires", 3, 0}, MapCase{"IdMappedWires", 2, 2},
                                           MapCase{"IdMappedWires", -1, 0}, MapCase{"IdMappedShells", 2, 2},
                                           MapCase{"IdMappedShells", 9, 0}, MapCase{"IdMappedRawData", 1, 1},
                                           MapCase{"IdMappedRawData", 2, 0}, MapCase{"IdMappedScans", 1, 1},
                                           MapCase{"IdMappedWorkplanes", 0, 0}, MapCase{"IdMappedWorkplanes", 5, 0}));

TEST(BLXExtIOOptionsQueries, AStoredTwoIsNotOne) {
  ScopedExtIOState state;
  ScopedExtIOState::Store("IdImportPoints", 2);
  // The flag queries do not treat every nonzero value as true: a stored 2 answers 0.
  EXPECT_EQ(O::geo_mapped(O::ImportPoints), 0);
  ScopedExtIOState::Store("IdExportSurfaces", 0);
  EXPECT_EQ(O::export_geo_mapped(O::ExportSurfaces), 0);
  // Nothing was stored for this key, so its default 1 still answers.
  EXPECT_EQ(O::export_geo_mapped(O::ExportCurves), 1);
}

TEST(BLXExtIOOptionsQueries, ExtensionSwitchIsReadAfreshAtEachCall) {
  ScopedExtIOState state(false);
  ScopedExtIOState::Store("IdImportLights", 1);
  // The stored 1 is masked while the extensions are off; the lists two lines below are not tied to
  // the switch.
  EXPECT_EQ(O::attr_mapped(O::ImportLights), 0);
  EXPECT_EQ(O::export_attr_mapped(O::ExportDisplaySets), 0);
  EXPECT_EQ(O::attr_mapped(O::ImportLists), 1);
  // The controller is not reset between the changes, so the new answers show that the switch is
  // not cached.
  ScopedExtIOState::SetExtensions(true);
  EXPECT_FALSE(O::WKTR19HF8_extensions_off());
  EXPECT_EQ(O::attr_mapped(O::ImportLights), 1);
  EXPECT_EQ(O::export_attr_mapped(O::ExportDisplaySets), 1);
  ScopedExtIOState::SetExtensions(false);
  EXPECT_TRUE(O::WKTR19HF8_extensions_off());
  EXPECT_EQ(O::attr_mapped(O::ImportLights), 0);
}

TEST(BLXExtIOOptionsQueries, ValuesOutsideTheirEnumAnswerZero) {
  // The extensions are on, so the zeros of the attribute queries come from the range check and not
  // from the switch.
  ScopedExtIOState state(true);
  EXPECT_EQ(O::geo_mapped(static_cast<O::GeomOption>(9)), 0);
  EXPECT_EQ(O::geo_mapped(static_cast<O::GeomOption>(-1)), 0);
  EXPECT_EQ(O::attr_mapped(static_cast<O::AttribOption>(5)), 0);
  EXPECT_EQ(O::opt_mapped(static_cast<O::AdditionalOptionOption>(3)), 0);
  EXPECT_EQ(O::export_geo_mapped(static_cast<O::ExportGeomOption>(100)), 0);
  EXPECT_EQ(O::export_attr_mapped(static_cast<O::ExportAttribOption>(5)), 0);
  EXPECT_EQ(O::export_opt_mapped(static_cast<O::ExportAdditionalOptionOption>(2)), 0);
}

TEST(BLXExtIOOptionsQueries, WithoutControllerEveryQueryAnswersZero) {
  ScopedExtIOState state;
  // The argument true leaves the queries without a controller until the next reset.
  BLXExtIOResetControllerForTests(true);
  EXPECT_EQ(O::geo_mapped(O::ImportCurves), 0);
  EXPECT_EQ(O::workplane_map_option(), 0);
  // A start value other than null proves that the failing call clears the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(BLXExtIOGetSettingInterface(IID_BLXIExtIOOptionsSettingAtt, &out), E_FAIL);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(BLXExtIOGetSettingInterface(IID_BLXIExtIOOptionsSettingAtt, nullptr), E_FAIL);
}

TEST(BLXExtIOOptionsQueries, FailedReadAnswersZero) {
  ScopedExtIOState state;
  EXPECT_EQ(O::geo_mapped(O::ImportCurves), 1);  // the controller exists now
  DRXSettingRepository::FailNextRead();
  // The default of this key is 1, so 0 shows that a failed read does not fall back to the default.
  EXPECT_EQ(O::geo_mapped(O::ImportCurves), 0);
}

TEST(BLXIExtIOOptionsSettingAtt, ReadsDefaultsAndLeavesTheValueOnFailure) {
  ScopedExtIOState state;
  BLXIExtIOOptionsSettingAtt_var att;
  void* out = nullptr;
  ASSERT_EQ(BLXExtIOGetSettingInterface(IID_BLXIExtIOOptionsSettingAtt, &out), S_OK);
  // The call hands out a reference, which DRXAdopt takes over, so no Release follows.
  att = DRXAdopt(static_cast<BLXIExtIOOptionsSettingAtt*>(out));
  EXPECT_EQ(att->InitSetting(), S_OK);
  int v = -5;
  EXPECT_EQ(att->GetSettingValue("NotInTheTable", v), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(att->GetSettingValue("IdMappedShells", v), S_OK);
  EXPECT_EQ(v, 0);
  DRXSettingRepository::FailNextRead();
  // The marker 42 would be lost if the failing read wrote a default or a zero.
  v = 42;
  EXPECT_EQ(att->GetSettingValue("IdMappedShells", v), E_FAIL);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(att->SetSettingValue("IdMappedShells", 2), S_OK);
  EXPECT_EQ(ScopedExtIOState::Stored("IdMappedShells"), 2);
  DRXSettingRepository::FailNextWrite();
  EXPECT_EQ(att->SetSettingValue("IdMappedShells", 1), E_FAIL);
  // The refused write of 1 leaves the 2 from before.
  EXPECT_EQ(ScopedExtIOState::Stored("IdMappedShells"), 2);
}

TEST(BLXExtIOOptionsController, CommitsOnceWhenCreatedSoRollbackReturnsThere) {
  ScopedExtIOState state;
  // Stored before the controller exists, so the commit made at its creation includes this 1. The
  // later 2 is not committed, and the rollback drops it.
  ScopedExtIOState::Store("IdMappedWires", 1);
  void* out = nullptr;
  ASSERT_EQ(BLXExtIOGetSettingInterface(IID_DRXIIniSettingManagment, &out), S_OK);
  DRXIIniSettingManagment_var management = DRXAdopt(static_cast<DRXIIniSettingManagment*>(out));
  ScopedExtIOState::Store("IdMappedWires", 2);
  management->Rollback();
  EXPECT_EQ(ScopedExtIOState::Stored("IdMappedWires"), 1);
}

TEST(BLXExtIOOptionsController, AllocationFailureLeavesNoController) {
  ScopedExtIOState state;
  // With 0 allocations allowed, the first one already fails.
  DRXFailAllocationAfter(0);
  void* out = nullptr;
  EXPECT_EQ(BLXExtIOGetSettingInterface(IID_BLXIExtIOOptionsSettingAtt, &out), E_FAIL);
  DRXClearAllocationFailure();
  // The failure is not remembered: the next call creates the controller.
  EXPECT_EQ(BLXExtIOGetSettingInterface(IID_BLXIExtIOOptionsSettingAtt, &out), S_OK);
  static_cast<DRXBaseUnknown*>(out)->Release();
}

}  // namespace
