// The assertion-hook recorder, the trace capture and the test-case recorder.
#include <gtest/gtest.h>

#include "BLXAssertion.h"
#include "BLXAssertionRecorder.h"
#include "BLXTestcaseRecorder.h"
#include "BLXTraceCapture.h"

namespace {

// Checks what the recorders capture and, for the assertion hook and the trace sink, that the
// earlier one is back once the recorder is gone. The recorders replace state shared by the whole
// process, so these tests put them in inner blocks and look again after the block closes. The
// first test also needs a process in which no assertion handler is installed beforehand.
TEST(TestingProductRecorders, AssertionsInOrderBySourceStem) {
  EXPECT_EQ(blx_assertion_handler, nullptr);
  {
    BLXAssertionRecorder recorder;
    BLXSoftAssertion("BLXTopOperator", 198);
    BLXSoftAssertion("/work/src/kordmcontrol.cpp", 412);
    BLXSoftAssertion("C:\\src\\BLXApproximationParameters.cpp", 31);
    // The only dot is the first character, so the stem keeps it; the null source after it gives an
    // empty stem.
    BLXSoftAssertion(".hidden", 1);
    BLXSoftAssertion(nullptr, 2);
    const std::vector<BLXAssertionRecorder::Entry> expected = {
        {"BLXTopOperator", 198}, {"kordmcontrol", 412}, {"BLXApproximationParameters", 31}, {".hidden", 1}, {"", 2}};
    EXPECT_EQ(recorder.Entries(), expected);
    EXPECT_TRUE(recorder.Contains("kordmcontrol", 412));
    EXPECT_FALSE(recorder.Contains("kordmcontrol", 413));
    EXPECT_EQ(recorder.CountOf("BLXTopOperator"), 1);
    recorder.Clear();
    EXPECT_EQ(recorder.Count(), 0);
  }
  EXPECT_EQ(blx_assertion_handler, nullptr) << "the hook is restored";
}

TEST(TestingProductRecorders, RecordersNest) {
  BLXAssertionRecorder outer;
  BLXSoftAssertion("a", 1);
  {
    BLXAssertionRecorder inner;
    BLXSoftAssertion("b", 2);
    EXPECT_EQ(inner.Count(), 1);
  }
  // With inner gone outer records again, and "b" has gone to inner alone.
  BLXSoftAssertion("c", 3);
  const std::vector<BLXAssertionRecorder::Entry> expected = {{"a", 1}, {"c", 3}};
  EXPECT_EQ(outer.Entries(), expected);
}

TEST(TestingProductRecorders, TraceCaptureRestoresTheSink) {
  BLXTraceSink* before = BLXTraceJournal::GetSink();
  {
    BLXTraceCapture capture;
    EXPECT_EQ(BLXTraceJournal::GetSink(), &capture);
    BLXTraceJournal journal;
    journal << "line" << BLXTraceJournal::endl;
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"line"});
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
  }
  EXPECT_EQ(BLXTraceJournal::GetSink(), before);
}

TEST(TestingProductRecorders, TestcaseRecorderAnswersItsCode) {
  BLXTestcaseRecorder recorder;
  // Its address serves only as a reserved argument that is not null, which makes
  // reservedArgumentsNull false for the first request.
  int marker = 0;
  // Going through the agent shows that the recorder is installed; the second request calls it
  // directly.
  EXPECT_EQ(BLXUtmSupportAgent::GetInterface()->CreateTestcase(nullptr, -1, &marker, nullptr),
            BLXUtmSupport::CaptureDone);
  recorder.SetAnswer(BLXUtmSupport::CaptureInvalidOperator);
  EXPECT_EQ(recorder.CreateTestcase(nullptr, 2, nullptr, nullptr), BLXUtmSupport::CaptureInvalidOperator);
  ASSERT_EQ(recorder.Count(), 2);
  EXPECT_FALSE(recorder.Requests()[0].reservedArgumentsNull);
  EXPECT_EQ(recorder.Requests()[1].storedVersion, 2);
}

}  // namespace
