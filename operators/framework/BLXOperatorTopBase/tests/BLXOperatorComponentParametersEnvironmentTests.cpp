// WKT_ALLOW_INVALID_APPROX_RESULT is read once when the library is loaded, so
// its effect is observed in a fresh process: the test starts this test program
// again, with and without the variable, running only the checks below.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BLXOperatorResultQualities.h"
#include "BLXOperatorResultQualitiesMappingComponent.h"
#include "BLXTopBaseTestSupport.h"

extern char** environ;

using namespace BLXTopBaseTest;

namespace {
const char* const kVariable = "WKT_ALLOW_INVALID_APPROX_RESULT";
// The child writes "passed" or "failed" into the file named here, so that a
// child that ran no test at all is not taken for a success.
const char* const kReportVariable = "BLX_SWITCH_CHECK_REPORT";

// Runs this program with only the switch checks and the variable set to
// `value` (absent when null); true when the child ran them and they passed.
bool RunSwitchChecks(const char* value) {
  char reportPath[] = "/tmp/blx-switch-check-XXXXXX";
  const int fd = mkstemp(reportPath);
  if (fd < 0) return false;
  close(fd);

  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, kVariable, std::strlen(kVariable)) != 0 || (*e)[std::strlen(kVariable)] != '=')
      environment.emplace_back(*e);
  if (value) {
    std::string assignment(kVariable);
    environment.push_back(assignment.append("=").append(value));
  }
  std::string reportAssignment(kReportVariable);
  environment.push_back(reportAssignment.append("=").append(reportPath));
  std::vector<char*> envp;
  for (std::string& s : environment) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::string program = "/proc/self/exe";
  std::string filter = "--gtest_filter=DISABLED_TopBaseResultQualitySwitchInChild.*";
  std::string alsoDisabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> argv = {program.data(), filter.data(), alsoDisabled.data(), nullptr};
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) == 0) {
    if (waitpid(pid, &status, 0) != pid) status = -1;
  }
  std::string report;
  std::ifstream(reportPath) >> report;
  std::remove(reportPath);
  return status == 0 && report == "passed";
}
}  // namespace

TEST(TopBaseResultQualitySwitch, VariablePresentAtLoadRegistersVersionZero) {
  // Any value counts, the empty one too.
  for (const char* value : {"1", ""}) EXPECT_TRUE(RunSwitchChecks(value)) << "value '" << value << "'";
}

TEST(TopBaseResultQualitySwitch, VariableAbsentAtLoadRegistersVersionOne) {
  EXPECT_TRUE(RunSwitchChecks(nullptr));
}

// Run only in the child processes started above.
TEST(DISABLED_TopBaseResultQualitySwitchInChild, ChecksFollowTheVariable) {
  const bool present = std::getenv(kVariable) != nullptr;
  EXPECT_EQ(BLXOperatorComponentParameters::IsInvalidApproximationResultAllowed(), present);
  const short registered = present ? 0 : 1;

  // A new model takes the registered version; its check follows it.
  auto configuration = MakeConfiguration({});
  BLXUtlAlgorithmVersioningService service(configuration);
  BLXOperatorResultQualitiesMappingComponent component;
  ASSERT_EQ(component.RegisterVersionAndProperlyAdaptParameters(service, nullptr), S_OK);
  EXPECT_EQ(configuration->GetVersion(BLXOperatorResultQualitiesMappingComponent::ComponentId()), registered);
  EXPECT_EQ(component.CheckOperatorResultQualitiesEnabled(), !present);
  std::unique_ptr<const BLXUtlAlgorithmVersion> version(component.GetAlgorithmVersion());
  EXPECT_EQ(version->GetVersion(), registered);

  // A model that already holds version 1 stays checked.
  auto checked = MakeConfiguration({{BLXOperatorResultQualitiesMappingComponent::ComponentId(), 1}});
  BLXUtlAlgorithmVersioningService checkedService(checked);
  BLXOperatorResultQualitiesMappingComponent old;
  ASSERT_EQ(old.RegisterVersionAndProperlyAdaptParameters(checkedService, nullptr), S_OK);
  EXPECT_TRUE(old.CheckOperatorResultQualitiesEnabled());

  // Through an operator: a violation is reported only for a checked model.
  auto op = NewProbe();
  DRXTopData topData(configuration);
  op->SetTopData(&topData);
  BLXApproximationParameters p;
  p.SetApproxEnabled(true);
  p.SetMaxOrderU(3);
  op->SetApproximationParameters(p);
  BLXOperatorResultQualities q;
  q.SetResultMaxOrderU(4);
  EXPECT_EQ(op->CheckOperatorResultQualities(q), present ? 0 : 24);

  // The other components are not affected.
  std::unique_ptr<const BLXUtlAlgorithmVersion> data(op->GetComponentParameters(1)->GetAlgorithmVersion());
  EXPECT_EQ(data->GetVersion(), 8);

  if (const char* reportPath = std::getenv(kReportVariable))
    std::ofstream(reportPath) << (::testing::Test::HasFailure() ? "failed" : "passed");
}
