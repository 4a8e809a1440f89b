// The single-cell operator's journal: kernel text reaches the product trace journal.
#include <gtest/gtest.h>

#include "BLXSingleCellParameters.h"
#include "BLXTraceCapture.h"

TEST(SingleCellJournal, KernelTextGoesToTheTraceJournal) {
  BLXTraceCapture capture;
  {
    BLXSingleCellJournal journal;
    KorJournal& kernel = journal;
    kernel << "cell " << 3 << "\n";
    kernel << "pending";
    kernel.flush();
  }
  ASSERT_EQ(capture.Lines().size(), 2u);
  EXPECT_EQ(capture.Lines()[0], "cell 3");
  EXPECT_EQ(capture.Lines()[1], "pending");
  EXPECT_EQ(capture.FlushedCount(), 1);
}
