// The table-driven mapping localizations of the plug-in frame, applied by the
// mapping components against the own component's stored version.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertionRecorder.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXPluginLocalization.h"
#include "BLXPluginParameters.h"
#include "BLXPluginProbeTable.h"
#include "DRXSoftwareConfiguration.h"

using namespace BLXPluginProbeTable;

namespace {
// The mapping components localize against this own component's stored version.
class OwnAtVersion : public BLXPluginParameters<ProbeSettings> {
 public:
  explicit OwnAtVersion(const ProbeTable& table) : BLXPluginParameters<ProbeSettings>(table) {}
};

// One stored version of the own component with the mapping settings its matching rows should
// leave. A negative tolerance means that no tolerance row matches, so the default is expected; -1
// as own version is a new model.
struct LocalizationCase {
  short ownVersion;
  double tolerance;  // of the approximation mapping after registration
  bool changeTolerance;
  bool reparametrization;  // of the data mapping
  bool specialized;        // cell-restructuring mapping: specialised instead of generic operator
};

void PrintTo(const LocalizationCase& c, std::ostream* os) {
  *os << "own version " << c.ownVersion;
}

class PluginLocalizations : public ::testing::TestWithParam<LocalizationCase> {};

// Rows of three mapping components are picked by the version of a fourth, the own component. The
// own component therefore has to be registered first; each mapping then gets it as the second
// argument of its registration.
TEST_P(PluginLocalizations, RowsFollowTheOwnVersion) {
  const LocalizationCase& c = GetParam();
  const ProbeTable table = MakeTable({});
  OwnAtVersion own(table);
  ASSERT_EQ(Register(own, c.ownVersion), S_OK);

  const double copiedInput = 0.125;  // a value a plug-in copies from its inputs
  // Several rows can apply to one version: 0 matches both Below(3) and Only({0}), so the tolerance
  // change is switched on and the tolerance becomes 0.125. Version 3 and a new model match none of
  // the three.
  BLXApproximationMappingParameters approximation(BLXPluginApproximationLocalization::Make({
      {BLXVersionCondition::Below(3), [](BLXApproximationMappingParameters& m) { m.SetChangeTolerance(true); }},
      {BLXVersionCondition::Only({0}),
       [copiedInput](BLXApproximationMappingParameters& m) { m.SetTolerance(copiedInput); }},
      {BLXVersionCondition::Only({2}), [](BLXApproximationMappingParameters& m) { m.SetTolerance(0.5); }},
  }));
  BLXDataMappingParameters data(BLXPluginDataLocalization::Make(
      {{BLXVersionCondition::Only({0}), [](BLXDataMappingParameters& m) { m.DisableReparametrization(); }}}));
  // These two conditions split the tested versions between them: 0 and 2 fall below 3, while 3 and
  // -1 take the second row. A new model counts as head here, although -1 is numerically less than
  // 3.
  BLXCellRestructuringMappingParameters cells(BLXPluginCellRestructuringLocalization::Make({
      {BLXVersionCondition::Below(3),
       [](BLXCellRestructuringMappingParameters& m) { m.EnableUsageOfSpecializedInsteadOfGenericOperator(); }},
      {BLXVersionCondition::FromOnAndHead(3),
       [](BLXCellRestructuringMappingParameters& m) { m.DisableUsageOfSpecializedInsteadOfGenericOperator(); }},
  }));

  // The configuration starts without entries, so the mappings' own versions are the same in every
  // case and only the own component's version makes the results differ.
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  BLXUtlAlgorithmVersioningService service(configuration);
  // Built without a localization, to supply the untouched tolerance for the cases that carry -1.0.
  const BLXApproximationMappingParameters defaults;
  EXPECT_EQ(approximation.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  EXPECT_EQ(data.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);
  EXPECT_EQ(cells.RegisterVersionAndProperlyAdaptParameters(service, &own), S_OK);

  EXPECT_EQ(approximation.GetChangeTolerance(), c.changeTolerance);
  EXPECT_EQ(approximation.GetTolerance(), c.tolerance < 0 ? defaults.GetTolerance() : c.tolerance);
  EXPECT_EQ(data.IsReparametrizationEnabled(), c.reparametrization);
  EXPECT_EQ(cells.UseSpecializedInsteadOfGenericOperator(), c.specialized);
}

INSTANTIATE_TEST_SUITE_P(
    OwnVersions, PluginLocalizations,
    ::testing::Values(LocalizationCase{0, 0.125, true, false, true}, LocalizationCase{2, 0.5, true, true, true},
                      LocalizationCase{3, -1.0, false, true, false}, LocalizationCase{-1, -1.0, false, true, false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so -1 cannot
      // become "V-1".
      return info.param.ownVersion < 0 ? std::string("NewModel") : "V" + std::to_string(info.param.ownVersion);
    });

// An empty row list still makes a localization, so the failures come from the null arguments
// alone. Each call reports one assertion, even the second, where both arguments are null.
TEST(PluginLocalization, MissingArgumentsAreRefused) {
  std::unique_ptr<BLXPluginDataLocalization> localization(BLXPluginDataLocalization::Make({}));
  ASSERT_NE(localization, nullptr);
  BLXAssertionRecorder hooks;
  BLXDataMappingParameters data;
  EXPECT_EQ(localization->Localize(&data, nullptr), E_FAIL);
  EXPECT_EQ(localization->Localize(nullptr, nullptr), E_FAIL);
  EXPECT_EQ(hooks.Count(), 2);
}
}  // namespace
