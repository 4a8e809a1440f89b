// The entity sorter: chains in any order and orientation, Y-junctions, the
// tolerance floor, closed entities and rings, and mismatched input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "kelcg_sort_t.h"

namespace {

using SortChains = KorArray<kelcg_sort_t<int>::Chain>;

// "2+ 0- 1+": entity, then + for start-to-end, - for end-to-start.
std::string sort_chain_text(const kelcg_sort_t<int>::Chain& chain) {
  std::string text;
  for (const KelCgSortInfo<int>& entry : chain) {
    if (!text.empty()) text += ' ';
    text += std::to_string(entry.entity) + (entry.index == 0 ? '+' : '-');
  }
  return text;
}

// Entity ids are the positions in starts, so the digits in an expected string such as "1- 2+ 0+"
// are indices into the two point arrays. Equal array lengths are left to the caller.
SortChains sort_run(const KorArray<Kor3dPoint>& starts, const KorArray<Kor3dPoint>& ends, double tolerance) {
  KorArray<int> ids;
  for (std::size_t i = 0; i < starts.size(); ++i) ids.append(static_cast<int>(i));
  SortChains chains;
  sort_into_chains(ids, starts, ends, tolerance, chains);
  return chains;
}

}  // namespace

TEST(kelcg_sort_t, ChainsEntitiesGivenInAnyOrderAndOrientation) {
  KorAssertionRecorder recorder;
  const Kor3dPoint a(0, 0, 0), b(1, 0, 0), c(2, 1, 0), d(3, 3, 0);
  // a-b, b-c, c-d given as (c-d), (b-a) reversed, (b-c), with ends 1e-4 apart.
  const Kor3dVector nudge(1e-4, 0, 0);
  // Entity 0 runs c to d, entity 1 b to a and entity 2 almost b to c. The nudge opens gaps of 1e-4
  // at b and c, well inside the tolerance of 1e-3, so both joints must still close.
  const SortChains chains =
      sort_run(KorArray<Kor3dPoint>{c, b, b + nudge}, KorArray<Kor3dPoint>{d, a, c - nudge}, 1e-3);
  // An ASSERT rather than an EXPECT, because chains[0] is read next and must exist.
  ASSERT_EQ(chains.size(), 1u);
  // Starts at entity 0, walks back through 2 and 1: a -> b -> c -> d.
  EXPECT_EQ(sort_chain_text(chains[0]), "1- 2+ 0+");
  // The same run again gives the same chain.
  EXPECT_EQ(
      sort_chain_text(sort_run(KorArray<Kor3dPoint>{c, b, b + nudge}, KorArray<Kor3dPoint>{d, a, c - nudge}, 1e-3)[0]),
      "1- 2+ 0+");
  EXPECT_TRUE(recorder.empty());
}

TEST(kelcg_sort_t, JunctionsClosedEntitiesRingsAndTheToleranceFloor) {
  KorAssertionRecorder recorder;
  const Kor3dPoint o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), far(5, 5, 5);
  struct Row {
    const char* name;
    KorArray<Kor3dPoint> starts, ends;
    double tolerance;
    std::vector<std::string> chains;
  };
  // The two offsets bracket the point tolerance that still applies when 0 is passed: a gap of 5e-7
  // must join and one of 2e-6 must not.
  const Kor3dVector tiny(0, 5e-7, 0), small(0, 2e-6, 0);
  for (const Row& row : {
           // In the first row three ends meet at o, so no pair is preferred and each entity stays
           // alone. The ring row also pins where the closed chain is cut: it begins with entity 1
           // and ends with entity 0.
           Row{"Y-junction splits", {o, o, z}, {x, y, o}, 1e-3, {"0+", "1+", "2+"}},
           Row{"closed entity on its own", {o, x}, {o, far}, 1e-3, {"0+", "1+"}},
           Row{"ring is one chain", {o, x, y}, {x, y, o}, 1e-3, {"1+ 2+ 0+"}},
           Row{"tolerance 0 keeps the point tolerance", {o, x + tiny}, {x, y}, 0.0, {"0+ 1+"}},
           Row{"tolerance 0 apart beyond it", {o, x + small}, {x, y}, 0.0, {"0+", "1+"}},
       }) {
    SCOPED_TRACE(row.name);
    const SortChains chains = sort_run(row.starts, row.ends, row.tolerance);
    // Stops before the loop below could index past the end of row.chains.
    ASSERT_EQ(chains.size(), row.chains.size());
    for (std::size_t i = 0; i < chains.size(); ++i) EXPECT_EQ(sort_chain_text(chains[i]), row.chains[i]);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(kelcg_sort_t, MismatchedArraysAreReportedAndSortNothing) {
  KorAssertionRecorder recorder;
  SortChains chains;
  // Two entities against one start and one end give 302. The next call has matching starts but no
  // ends and gives 303. The codes differ, so an entry recorded earlier cannot satisfy a later
  // check.
  sort_into_chains(KorArray<int>{1, 2}, KorArray<Kor3dPoint>{Kor3dPoint()}, KorArray<Kor3dPoint>{Kor3dPoint()}, 1.0,
                   chains);
  EXPECT_TRUE(recorder.contains("kelcg_sort_t", 302));
  sort_into_chains(KorArray<int>{1}, KorArray<Kor3dPoint>{Kor3dPoint()}, KorArray<Kor3dPoint>{}, 1.0, chains);
  EXPECT_TRUE(recorder.contains("kelcg_sort_t", 303));
  EXPECT_EQ(chains.size(), 0u);
  // The array lengths agree here and the four points lie at least 1 apart, so the repeated id 7 is
  // what draws 212.
  sort_into_chains(KorArray<int>{7, 7}, KorArray<Kor3dPoint>{Kor3dPoint(), Kor3dPoint(1, 0, 0)},
                   KorArray<Kor3dPoint>{Kor3dPoint(2, 0, 0), Kor3dPoint(3, 0, 0)}, 1e-3, chains);
  EXPECT_TRUE(recorder.contains("kelcg_sort_t", 212));
}
