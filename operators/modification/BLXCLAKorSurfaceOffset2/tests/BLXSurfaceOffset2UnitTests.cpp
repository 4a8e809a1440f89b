// The surface-offset operator's tables in process: the version table of its
// own component, and the placement of variable corner distances by the corner
// mapping, including mappings that do not name each corner once.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXSurfaceOffset2Corners.h"
#include "BLXSurfaceOffset2Parameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Runs two independent value tables in one test program. The first registers a parameter component
// against a configuration with a given stored version and compares result, option, registration
// and assertion count; a single test after it repeats the registration on one component to see
// that a refusal keeps the earlier option. The second passes a corner mapping to
// BLXSurfaceOffset2PlaceCornerDistances and compares the answer and the four slots. In both, the
// parameterized test takes its inputs and expectations from one case struct, and PrintTo gives
// GoogleTest a short text for that case.
struct ParametersCase {
  short stored;  // -1: no entry
  HRESULT result;
  // A new component starts with 0, so of the rows only stored version 0, which expects 1, shows
  // the registration changing the option.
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
  if (c.stored != -1) configuration->SetVersion(GUID_BLXSurfaceOffset2Parameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // The recorder must exist before the registration for its reports to be counted: none for an
  // accepted version, exactly one for a refused one.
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
                           // The marker -1 is tested before the sign, otherwise the new model
                           // would be named VM1 like a stored negative version; -3 gives VM3 and 1
                           // gives V1.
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
  // Stops the test on failure, because the final check for option 1 means something only if this
  // registration has set it.
  ASSERT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), S_OK);
  configuration->SetVersion(GUID_BLXSurfaceOffset2Parameters, -2);
  // Created after the accepted registration, so the count below belongs to the refused one alone.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(parameters.RegisterVersionAndProperlyAdaptParameters(service, &parameters), E_FAIL);
  EXPECT_EQ(parameters.CopyDependencyOption, 1);
  EXPECT_EQ(hooks.CountOf("BLXSurfaceOffset2Parameters"), 1);
}

// ---- corner placement ---------------------------------------------------------------

struct CornerCase {
  const char* name;
  // Indexed by distance, not by slot: with {3, 0, 2, 1} slot 0 receives the second distance, 2,
  // and slot 3 the first, 1.
  int indices[4];
  bool invert[4];
  // Compared with the invert flag as a number: equal keeps the sign, different negates. With 1 and
  // flags {true, false, true, false} the result is {1, -2, 3, -4}.
  unsigned char orientation;
  bool placed;
  double corners[4];
};

void PrintTo(const CornerCase& c, std::ostream* os) {
  *os << c.name;
}

class SurfaceOffset2Corners : public ::testing::TestWithParam<CornerCase> {};

TEST_P(SurfaceOffset2Corners, PlacesEachDistanceOnceOrRefuses) {
  const CornerCase& c = GetParam();
  // Four different magnitudes, so a swapped or repeated distance shows in the slot values.
  const double distances[4] = {1.0, 2.0, 3.0, 4.0};
  // Guard slots around the four corners catch any write outside them.
  double guarded[6] = {-99.0, 9.0, 9.0, 9.0, 9.0, -99.0};
  // Slot 0 of the call is guarded[1], so an unchecked index -1 would write guarded[0] and an index
  // 4 would write guarded[5]; the rows with those indices aim at the two guards.
  EXPECT_EQ(BLXSurfaceOffset2PlaceCornerDistances(c.indices, distances, c.invert, c.orientation, guarded + 1),
            c.placed);
  EXPECT_EQ(guarded[0], -99.0);
  EXPECT_EQ(guarded[5], -99.0);
  // Refused rows expect 0 in place of the initial 9.0 in all four slots, including those named by
  // valid entries, as slots 0, 1 and 3 in OneMinusOne.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(guarded[k + 1], c.corners[k]) << "slot " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Mappings, SurfaceOffset2Corners,
    ::testing::Values(
        CornerCase{"Identity", {0, 1, 2, 3}, {false, false, false, false}, 0, true, {1, 2, 3, 4}},
        CornerCase{"Permutation", {3, 0, 2, 1}, {false, false, false, false}, 0, true, {2, 4, 3, 1}},
        CornerCase{"InvertedCorners", {0, 1, 2, 3}, {true, false, true, false}, 0, true, {-1, 2, -3, 4}},
        CornerCase{"OrientationOne", {0, 1, 2, 3}, {true, false, true, false}, 1, true, {1, -2, 3, -4}},
        CornerCase{"OrientationOutsideZeroOne", {0, 1, 2, 3}, {true, false, false, false}, 2, true, {-1, -2, -3, -4}},
        CornerCase{"UnmappedMinusOne", {-1, -1, -1, -1}, {false, false, false, false}, 0, false, {0, 0, 0, 0}},
        CornerCase{"OneMinusOne", {0, 1, -1, 3}, {false, false, false, false}, 0, false, {0, 0, 0, 0}},
        CornerCase{"IndexFour", {0, 1, 2, 4}, {false, false, false, false}, 0, false, {0, 0, 0, 0}},
        CornerCase{"Repeated", {0, 1, 1, 3}, {false, false, false, false}, 0, false, {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
