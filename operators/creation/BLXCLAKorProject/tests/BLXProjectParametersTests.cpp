// The version table of the project operator's own component.
#include <gtest/gtest.h>

#include <ostream>

#include "BLXAssertionRecorder.h"
#include "BLXProjectParameters.h"
#include "DRXSoftwareConfiguration.h"

namespace {
// Checks which settings a new parameter component holds after it has been registered with a given
// stored version. Each case pairs a version with the expected return code and field values, where
// -1 means that no version is stored. The parameterized test builds a configuration and a
// versioning service for the case, registers the component, and compares the fields and the number
// of reported assertions.
struct ProjectParametersCase {
  short stored;
  HRESULT result;
  BLXProjectBehaviour expected;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay next to the
// type. It makes a failing case show its version.
void PrintTo(const ProjectParametersCase& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class ProjectParametersTable : public ::testing::TestWithParam<ProjectParametersCase> {};

TEST_P(ProjectParametersTable, SettingsByStoredVersion) {
  const ProjectParametersCase& c = GetParam();
  BLXProjectParameters p;
  DRX_var<DRXSoftwareConfiguration> configuration = DRXAdopt(new DRXSoftwareConfiguration());
  if (c.stored != -1) configuration->SetVersion(GUID_BLXProjectParameters, c.stored);
  BLXUtlAlgorithmVersioningService service(configuration);
  // Has to exist before the registration call so that an assertion raised there is counted.
  BLXAssertionRecorder hooks;
  EXPECT_EQ(p.RegisterVersionAndProperlyAdaptParameters(service, &p), c.result);
  EXPECT_EQ(p.CurveJournalType, c.expected.CurveJournalType);
  EXPECT_EQ(p.UseIntermediateRoot, c.expected.UseIntermediateRoot);
  EXPECT_EQ(p.CurveReparametrizationOnDomain3, c.expected.CurveReparametrizationOnDomain3);
  EXPECT_EQ(p.QualifyCopyTargets, c.expected.QualifyCopyTargets);
  EXPECT_EQ(p.MergeSeparateWires, c.expected.MergeSeparateWires);
  EXPECT_EQ(p.RefineOnDivideParameters, c.expected.RefineOnDivideParameters);
  // A refused version reports exactly one assertion; a known version reports none.
  EXPECT_EQ(hooks.Count(), c.result == S_OK ? 0 : 1);
}

// Version 8 expects the defaults of BLXProjectBehaviour, because a refused version leaves the
// fields as constructed.
INSTANTIATE_TEST_SUITE_P(Versions, ProjectParametersTable,
                         ::testing::Values(ProjectParametersCase{0, S_OK, {1, false, true, true, false, false}},
                                           ProjectParametersCase{3, S_OK, {4, false, true, true, false, false}},
                                           ProjectParametersCase{5, S_OK, {5, true, false, true, false, false}},
                                           ProjectParametersCase{6, S_OK, {5, true, true, false, false, false}},
                                           ProjectParametersCase{-1, S_OK, {5, true, true, false, true, true}},
                                           ProjectParametersCase{8, E_FAIL, {5, true, true, false, true, true}}));
}  // namespace
