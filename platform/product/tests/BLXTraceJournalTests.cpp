// The product trace journal: lines, numbers, flushing and the sinks.
#include <gtest/gtest.h>

#include "BLXAssertion.h"
#include "BLXTraceCapture.h"
#include "DRXString.h"
#include "DRXUnicodeString.h"

namespace {

TEST(ProductTrace, VersionProblemLines) {
  BLXTraceCapture capture;
  {
    BLXTraceJournal journal;
    const short stored = 9, head = 8;
    journal << "A version problem found:" << BLXTraceJournal::endl;
    journal << "Stored version  = " << stored << BLXTraceJournal::endl;
    journal << "Current version = " << head << BLXTraceJournal::endl;
  }
  const std::vector<std::string> expected = {"A version problem found:", "Stored version  = 9", "Current version = 8"};
  EXPECT_EQ(capture.Lines(), expected);
  EXPECT_EQ(capture.FlushedCount(), 0);
}

TEST(ProductTrace, NumbersTextsAndPartialLines) {
  BLXTraceCapture capture;
  {
    BLXTraceJournal journal;
    journal << -42 << ' ' << 0.1 << ' ' << 1e-8 << ' ' << 18446744073709551615ULL << ' ' << DRXString("s") << ' '
            << DRXUnicodeString("Ω") << std::string(" std");
    journal.end_of_line();
    journal.append_to_journal("two\nlines\n");
    journal << "pending";
    journal.flush();
    journal.flush();  // nothing pending: nothing written
    journal << "left at destruction";
    journal.append_to_journal(nullptr);
  }
  const std::vector<std::string> expected = {"-42 0.1 1e-08 18446744073709551615 s Ω std", "two", "lines", "pending",
                                             "left at destruction"};
  EXPECT_EQ(capture.Lines(), expected);
  EXPECT_EQ(capture.FlushedCount(), 2);
}

TEST(ProductTrace, CapturesNestAndTheDefaultSinkIsQuiet) {
  {
    BLXTraceJournal journal;  // default sink without BLX_TRACE: dropped, no failure
    journal << "dropped" << BLXTraceJournal::endl;
  }
  BLXTraceCapture outer;
  {
    BLXTraceCapture inner;
    BLXTraceJournal journal;
    journal << "inner" << BLXTraceJournal::endl;
    EXPECT_EQ(inner.Lines().size(), 1u);
  }
  BLXTraceJournal journal;
  journal << "outer" << BLXTraceJournal::endl;
  ASSERT_EQ(outer.Lines().size(), 1u);
  EXPECT_EQ(outer.Lines()[0], "outer");
}

TEST(ProductAssertion, HookIsCalledOnlyWhenInstalled) {
  // The hook is a plain function pointer, so the counts live in statics; they
  // start from zero on every run of the case (--gtest_repeat), and the hook
  // that was installed before the case is put back.
  static int calls;
  static int lastLine;
  calls = 0;
  lastLine = 0;
  const auto previous = blx_assertion_handler;
  blx_assertion_handler = nullptr;
  BLXSoftAssertion("BLXTopOperator", 198);  // no hook: nothing happens
  blx_assertion_handler = [](const char*, int line) {
    ++calls;
    lastLine = line;
  };
  BLXSoftAssertion("BLXTopOperator", 240);
  blx_assertion_handler = previous;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastLine, 240);
}

}  // namespace
