// The facets access, the sub-command handler and the trace of the interactive framework.
#include <gtest/gtest.h>

#include "BLXUIBases.h"
#include "BLXUIPanels.h"
#include "BLXUITrace.h"
#include "KorDecimalCommaLocale.h"

namespace {

// Counts its deletions.
class CountedFacet : public BLXUIFacet {
 public:
  explicit CountedFacet(int* deleted) : deleted_(deleted) {}
  ~CountedFacet() override { ++*deleted_; }

 private:
  // Points at the test's own counter, which must outlive the facet because the destructor writes
  // through it.
  int* deleted_;
};

TEST(BLXFacetsAccessAdapter, OwnsItsFacetsAndDeletesASharedOneOnce) {
  int deleted = 0;
  {
    auto* shared = new CountedFacet(&deleted);
    auto* own = new CountedFacet(&deleted);
    // The shared facet fills three of the eight slots (first, fourth and seventh), so one delete
    // per slot would free it three times.
    BLXFacetsAccessAdapter access(shared, nullptr, own, shared, nullptr, nullptr, shared, nullptr);
    EXPECT_EQ(access.Get(BLXFacetsAccess::Panel), shared);
    EXPECT_EQ(access.Get(BLXFacetsAccess::Display), nullptr);
    // Null slots and repeats are left out, and the order is that of first appearance.
    EXPECT_EQ(access.Distinct(), (std::vector<BLXUIFacet*>{shared, own}));
  }
  EXPECT_EQ(deleted, 2);
}

class HandlerSubCommand : public BLXSubCommand {
 public:
  HandlerSubCommand(int id, int* deleted) : id_(id), deleted_(deleted) {}
  ~HandlerSubCommand() override { ++*deleted_; }
  int GetSubCommandID() const override { return id_; }
  BLXFacetsAccess* GetSubCommandFacets() const override { return nullptr; }

 private:
  int id_;
  int* deleted_;
};

TEST(BLXSubCommandHandler, TakesOverSubCommandsAndCountsFromOne) {
  int deleted = 0;
  {
    BLXSubCommandHandler handler;
    auto* first = new HandlerSubCommand(4, &deleted);
    // AttachSubCommand takes the pointer by reference and nulls it, so a copy is needed for the
    // comparisons below.
    HandlerSubCommand* keep = first;
    handler.AttachSubCommand(first);
    EXPECT_EQ(first, nullptr);
    HandlerSubCommand* none = nullptr;
    handler.AttachSubCommand(none);  // nothing to attach
    EXPECT_EQ(handler.GetNumber(), 1);
    // Positions run from 1 to GetNumber(), so 0 is out of range and gives null.
    EXPECT_EQ(handler.GetSubCommand(0), nullptr);
    EXPECT_EQ(handler.GetSubCommand(1), keep);
    EXPECT_EQ(handler.GetSubCommandByID(4), keep);
    EXPECT_EQ(handler.GetSubCommandByID(5), nullptr);
  }
  EXPECT_EQ(deleted, 1);
}

TEST(BLXUITrace, RecordsOnlyWhileAScopeLives) {
  BLXUITrace::Record("ignored");
  {
    BLXUITraceScope scope;
    BLXUITrace::Record("first");
    BLXUtlCheckPerformanceAgent::MakeStartPoint(5);
    BLXUtlCheckPerformanceAgent::MakeStopPoint(5);
    EXPECT_EQ(BLXUITrace::Take(), (std::vector<std::string>{"first", "Perf.Start(5)", "Perf.Stop(5)"}));
    // The first Take moved the lines out, so a second one is empty although the scope still lives.
    EXPECT_TRUE(BLXUITrace::Take().empty());
  }
  EXPECT_FALSE(BLXUITrace::IsOn());
}

// A value typed into a parameter widget is read in the "C" syntax whatever
// the process locale: under a decimal-comma locale "0.5 mm" is half a
// millimetre and "0,5" no value.
TEST(BLXParmWidget, ReadsTypedValuesWithADecimalPointUnderADecimalCommaLocale) {
  KorDecimalCommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << comma.why();
  DRXDlgFrame root(nullptr, "Root");
  auto* panel = new BLXSubPanel(&root, "Panel");
  auto* distance = new BLXParmWidget(panel, "Distance", 1, 29);
  ASSERT_TRUE(panel->AddWidget(35, distance));
  // Three spellings of the same length: with a unit, without one (read as mm), and with an
  // exponent that runs straight into the unit.
  for (const char* typed : {"0.5 mm", "0.5", "5e-1mm"}) {
    distance->SetText(DRXUnicodeString(typed));
    EXPECT_TRUE(distance->TakeText()) << typed;
    EXPECT_NEAR(panel->GetParmValueDouble(29), 0.5, 1e-12) << typed;
  }
  // The refused text must leave 0.5 in place. Reading the comma as a decimal sign would give 0.25,
  // and stopping at the comma would give 0, so the last check tells these cases apart.
  distance->SetText(DRXUnicodeString("0,25"));
  EXPECT_FALSE(distance->TakeText());
  EXPECT_NEAR(panel->GetParmValueDouble(29), 0.5, 1e-12);
}

}  // namespace
