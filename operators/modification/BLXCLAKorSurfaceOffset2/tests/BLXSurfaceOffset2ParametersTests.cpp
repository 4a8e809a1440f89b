// The version table of the surface-offset operator's own parameter component:
// the copy dependency option by stored version, refusals and unknown versions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXSurfaceOffset2Parameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Registers the operator's parameter component against a configuration with a chosen stored
// version and checks the result, the adapted option, the registration flag and the number of
// assertion reports. Each table row gets its own component, configuration and recorder, so no row
// depends on another. Versions 0 and 1 are accepted with option 1 and 0, a missing entry behaves
// like 1, and 2 and -3 are refused. A separate test registers one component twice to see what a
// refusal leaves behind.
struct ParametersCase {
  short stored;  // -1: no entry
  HRESULT result;
  unsigned char copyDependencyOption;
  bool registered;
  int assertions;
};

void PrintTo(const ParametersCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class SurfaceOffset2ParametersTable : public ::testing::TestWithParam<ParametersCase> {};

TEST_P(SurfaceOffset2ParametersTable, CopyDependencyOptionByStoredVersion) {
  const ParametersCase& c = GetParam();
  BLXSurfaceOffset2Parameters parameters;
  EXPECT_EQ(parameters.GetVersionId(), GUID_BLXSurfaceOffset2Parameters);
  EXPECT_EQ(parameters.CopyDependencyOption, 0);  // construction value

  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  // For -1 the configuration stays without an entry, as in a new model; the registration is then
  // expected to write 1 into it.
  if (c.stored != -1) configuration->SetVersion(GUID_BLXSurfaceOffset2Parameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), c.result);
  EXPECT_EQ(parameters.CopyDependencyOption, c.copyDependencyOption);
  EXPECT_EQ(parameters.IsComponentRegistered(), c.registered);
  EXPECT_EQ(hooks.Count(), c.assertions);
  // A new model receives the head version.
  EXPECT_EQ(configuration->GetVersion(GUID_BLXSurfaceOffset2Parameters), c.stored == -1 ? 1 : c.stored);
}

INSTANTIATE_TEST_SUITE_P(Versions, SurfaceOffset2ParametersTable,
                         ::testing::Values(ParametersCase{0, S_OK, 1, true, 0}, ParametersCase{1, S_OK, 0, true, 0},
                                           ParametersCase{-1, S_OK, 0, true, 0}, ParametersCase{2, E_FAIL, 0, false, 1},
                                           ParametersCase{-3, E_FAIL, 0, false, 1}),
                         [](const auto& info) {
                           // GoogleTest does not allow a minus sign in a test name, so -3 becomes
                           // VM3 while 2 becomes V2.
                           return info.param.stored == -1 ? std::string("NewModel")
                                                          : (info.param.stored < 0 ? "VM" : "V") +
                                                                std::to_string(std::abs(info.param.stored));
                         });

TEST(SurfaceOffset2ParametersTable, UnknownVersionKeepsTheSetting) {
  // Adapted to version 0 first, then a model with an unknown version.
  BLXSurfaceOffset2Parameters parameters;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  configuration->SetVersion(GUID_BLXSurfaceOffset2Parameters, 0);
  BLXUtlAlgorithmVersioningService service(configuration);
  // Option 1 must be in place before the refusal: construction leaves 0, so the refused rows of
  // the table cannot tell a kept value from a reset one.
  ASSERT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), S_OK);
  // The service was built while 0 was stored, so the expected refusal also relies on it seeing a
  // version changed afterwards.
  configuration->SetVersion(GUID_BLXSurfaceOffset2Parameters, -2);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), E_FAIL);
  EXPECT_EQ(parameters.CopyDependencyOption, 1);
  EXPECT_EQ(hooks.CountOf("BLXSurfaceOffset2Parameters"), 1);
}
}  // namespace
