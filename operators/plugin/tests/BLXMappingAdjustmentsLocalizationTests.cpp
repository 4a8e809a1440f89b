// The shared data-mapping localization: by the stored versions of the data
// mapping and of the own component, and without a component.
#include "BLXMappingAdjustmentsLocalization.h"

#include <gtest/gtest.h>

#include "BLXDataMappingParameters.h"
#include "BLXPluginParameters.h"
#include "BLXPluginProbeTable.h"

using namespace BLXPluginProbeTable;

namespace {
// Data-mapping stored version 0: adjustments off for own version 0, on for
// the head and later versions; any other data-mapping version keeps what that
// component set.
TEST(MappingAdjustmentsLocalization, ByBothStoredVersions) {
  struct Case {
    short mapping, own;
    bool preset, expected;
  } cases[] = {{0, 0, true, false}, {0, 1, false, true},   {0, 2, false, true},   {0, -1, false, true},
               {-1, 0, true, true}, {-1, 0, false, false}, {-1, 2, false, false}, {-1, -1, true, true}};
  for (const Case& c : cases) {
    BLXDataMappingParameters mapping;
    const ProbeTable table = MakeTable(BLXUnknownVersionPolicy::AcceptEvery());
    ProbeParameters own(table);
    Register(own, c.own);
    Register(mapping, c.mapping);
    if (c.preset)
      mapping.EnableMappingAdjustments();
    else
      mapping.DisableMappingAdjustments();
    BLXMappingAdjustmentsLocalization localization;
    EXPECT_EQ(localization.Localize(&mapping, &own), S_OK);
    EXPECT_EQ(mapping.UseMappingAdjustments(), c.expected) << c.mapping << " " << c.own;
  }
}

TEST(MappingAdjustmentsLocalization, MissingComponentsChangeNothing) {
  BLXDataMappingParameters mapping;
  mapping.DisableMappingAdjustments();
  BLXMappingAdjustmentsLocalization localization;
  EXPECT_EQ(localization.Localize(&mapping, nullptr), S_OK);
  EXPECT_FALSE(mapping.UseMappingAdjustments());
  const ProbeTable table = MakeTable(BLXUnknownVersionPolicy::AcceptEvery());
  ProbeParameters own(table);
  EXPECT_EQ(localization.Localize(nullptr, &own), S_OK);
}
}  // namespace
