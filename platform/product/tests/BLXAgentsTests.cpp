// Test-case and performance agents.
#include <gtest/gtest.h>

#include "BLXAgents.h"
#include "BLXTestcaseRecorder.h"

namespace {

// Exercises two agents reached through static calls: one counts performance start and stop points
// per mode, the other gives out the installed test-case support. The counters carry over between
// calls, so the first test resets them before it starts and again at its end. In the second test
// the recorder's scope decides how long the support is installed.
TEST(ProductAgents, PerformancePointsAreCountedPerMode) {
  BLXUtlCheckPerformanceAgent::ResetCounters();
  BLXUtlCheckPerformanceAgent::MakeStartPoint(1);
  BLXUtlCheckPerformanceAgent::MakeStartPoint(5);
  BLXUtlCheckPerformanceAgent::MakeStopPoint(1);
  BLXUtlCheckPerformanceAgent::MakeStopPoint(6);  // a stop without start
  BLXUtlCheckPerformanceAgent::MakeStartPoint(-1);
  BLXUtlCheckPerformanceAgent::MakeStopPoint(1000);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetStartCount(1), 1);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetStopCount(1), 1);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetOpenCount(1), 0);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetOpenCount(5), 1);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetStopCount(6), 1);
  // Mode 6 has no start and one stop, yet its open count is 0 and not -1.
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetOpenCount(6), 0);
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetStartCount(-1), 0);
  BLXUtlCheckPerformanceAgent::ResetCounters();
  EXPECT_EQ(BLXUtlCheckPerformanceAgent::GetOpenCount(5), 0);
}

TEST(ProductAgents, TestcaseSupportIsInstalledOnlyByTests) {
  EXPECT_EQ(BLXUtmSupportAgent::GetInterface(), nullptr);
  {
    BLXTestcaseRecorder recorder(BLXUtmSupport::CaptureFailed);
    ASSERT_EQ(BLXUtmSupportAgent::GetInterface(), &recorder);
    // The recorder answers with the result given to its constructor and still stores the request.
    EXPECT_EQ(BLXUtmSupportAgent::GetInterface()->CreateTestcase(nullptr, 3, nullptr, nullptr),
              BLXUtmSupport::CaptureFailed);
    ASSERT_EQ(recorder.Count(), 1);
    EXPECT_EQ(recorder.Requests()[0].storedVersion, 3);
    EXPECT_TRUE(recorder.Requests()[0].reservedArgumentsNull);
  }
  EXPECT_EQ(BLXUtmSupportAgent::GetInterface(), nullptr);
}

}  // namespace
