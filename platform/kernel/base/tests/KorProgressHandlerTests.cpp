// Tests of KorProgressHandler: the public entry points reach the protected
// slots of a derived handler.
#include <gtest/gtest.h>

#include "KorProgressHandler.h"

namespace {
// Counts the reported steps and asks for the stop once a limit is reached.
class StepLimitHandler : public KorProgressHandler {
 public:
  explicit StepLimitHandler(unsigned limit) : limit_(limit) {}
  unsigned done() const { return done_; }

 protected:
  void increase_progress(unsigned step) override { done_ += step; }
  bool check_if_cancelled() const override { return done_ >= limit_; }

 private:
  unsigned limit_;
  unsigned done_ = 0;
};
}  // namespace

TEST(KorProgressHandler, EntryPointsReachTheSlotsOfTheDerivedHandler) {
  StepLimitHandler handler(10);
  KorProgressHandler& base = handler;
  base.report_progress(4);
  EXPECT_FALSE(base.is_cancelled());
  base.report_progress(6);
  EXPECT_EQ(handler.done(), 10u);
  EXPECT_TRUE(base.is_cancelled());
}
