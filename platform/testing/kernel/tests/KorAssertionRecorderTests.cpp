// Tests of the kernel test helpers: the assertion-hook recorder (stems,
// nesting, restoring the previous hook), the journal recorder and the
// allocation failure injector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorAllocFailureInjector.h"
#include "KorAssertionRecorder.h"
#include "KorJournalRecorder.h"

namespace {

using Hook = std::pair<std::string, int>;

// Filled by plain_hook, the handler that is in place before the recorders, so it shows which
// reports passed them by.
std::vector<Hook> g_plain;
void plain_hook(const char* source, int line) {
  // The pair builds a std::string from source, so source must not be null here; the null report
  // below is made while a recorder has the hook.
  g_plain.emplace_back(source, line);
}

TEST(KorAssertionRecorder, StemsOfSources) {
  struct Case {
    const char* source;
    const char* stem;
  };
  const Case cases[] = {{"korarray_i", "korarray_i"},
                        {"/src/kernel/korarray_i.h", "korarray_i"},
                        {"qrt_util/utl_xmalloc", "utl_xmalloc"},
                        {"C:\\work\\kordmobject.cpp", "kordmobject"},
                        {"archive.tar.gz", "archive.tar"},
                        {".hidden", ".hidden"},
                        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(KorAssertionRecorder::stem_of(c.source), c.stem) << c.source;
}

TEST(KorAssertionRecorder, RecordsInOrderAndRestoresThePreviousHook) {
  // The list is global and outlives a test, so a repeated run would otherwise still see the old
  // report.
  g_plain.clear();
  qrt_assertion_handler = &plain_hook;
  {
    KorAssertionRecorder outer;
    qrt_soft_assertion("a/first.cpp", 1);
    {
      KorAssertionRecorder inner;
      qrt_soft_assertion("second", 2);
      qrt_soft_assertion(nullptr, 3);
      EXPECT_EQ(inner.stems_and_lines(), (std::vector<Hook>{{"second", 2}, {"", 3}}));
      EXPECT_EQ(inner.records()[0].source, "second");
    }
    // The end of inner has put outer back, so report 4 lands in outer, where 2 and 3 are missing.
    qrt_soft_assertion("third.h", 4);
    EXPECT_EQ(outer.stems_and_lines(), (std::vector<Hook>{{"first", 1}, {"third", 4}}));
    EXPECT_TRUE(outer.contains("third", 4));
    EXPECT_FALSE(outer.contains("third", 5));
    EXPECT_EQ(outer.records()[0].source, "a/first.cpp");
    outer.clear();
    EXPECT_TRUE(outer.empty());
  }
  EXPECT_EQ(qrt_assertion_handler, &plain_hook);
  qrt_soft_assertion("after", 5);
  EXPECT_EQ(g_plain, (std::vector<Hook>{{"after", 5}}));
  // Leaves no handler behind for later tests; report 6 then reaches nobody and g_plain stays at
  // one entry.
  qrt_assertion_handler = nullptr;
  qrt_soft_assertion("nobody listens", 6);
  EXPECT_EQ(g_plain.size(), 1u);
}

TEST(KorJournalRecorder, TextLinesAndPieces) {
  KorJournalRecorder j;
  j << "alpha" << korEndExpr << "beta " << 3 << korEndExpr;
  EXPECT_EQ(j.text(), "alpha\nbeta 3\n");
  EXPECT_EQ(j.lines(), (std::vector<std::string>{"alpha", "beta 3"}));
  // Five appends for five stream operations: "alpha", the line end, "beta ", the number 3 and the
  // second line end.
  EXPECT_EQ(j.n_pieces(), 5u);
  // A newline straight after another ends an empty line, which lines() must keep as a third entry.
  j << korEndExpr;
  EXPECT_EQ(j.lines(), (std::vector<std::string>{"alpha", "beta 3", ""}));
  j.clear();
  EXPECT_TRUE(j.lines().empty());
  EXPECT_EQ(j.n_pieces(), 0u);
}

TEST(KorAllocFailureInjector, FailsTheChosenCallsOnly) {
  KorAllocLeakCheck leaks;
  {
    // With (1, 2) the first two calls pass, the third fails and the fourth passes again.
    KorAllocFailureInjector inject(1, 2);
    void* a = f_malloc(1);
    void* b = f_malloc(1);
    void* c = f_malloc(1);
    void* d = f_malloc(1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);
    // Three of the four calls gave a block; the failed one adds nothing to the live count.
    EXPECT_EQ(leaks.live_delta(), 3);
    f_free(a);
    f_free(b);
    f_free(d);
  }
  EXPECT_EQ(kor_alloc_pending_failures(), 0);
  {
    KorAllocFailureInjector unused(3);
    EXPECT_EQ(unused.pending(), 3);
  }
  EXPECT_EQ(kor_alloc_pending_failures(), 0) << "the injector's end switches pending failures off";
  EXPECT_EQ(leaks.live_delta(), 0);
}

}  // namespace
