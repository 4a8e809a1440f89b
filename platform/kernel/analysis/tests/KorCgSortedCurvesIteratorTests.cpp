// Chaining of curves: closed and open chains with their reversed flags, the
// tolerance, the angle limit, list order on ties and refused settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorCgLine.h"
#include "KorCgSortedCurvesIterator.h"

namespace {
// Feeds short lists of lines to KorCgSortedCurvesIterator and compares the chains with the
// expected order and direction. Lines owns the curves while the iterator receives plain pointers,
// so a Lines object must outlive the iterators built on it. Walk turns a chain into the points it
// passes, which lets a test check the joints without fixing where the chain starts.
struct Lines {
  std::vector<std::unique_ptr<KorCgLine>> owned;
  KorArray<KorCgCurve*> curves;
  void add(const Kor3dPoint& a, const Kor3dPoint& b) {
    owned.emplace_back(new KorCgLine(a, b - a));
    // The pointer stays valid when the vector grows, because only the unique_ptr moves and not the
    // line it owns.
    curves.append(owned.back().get());
  }
};

// The points a chain passes, link by link (start and end of each link as run).
std::vector<Kor3dPoint> Walk(const std::vector<KorCgSortedCurvesIterator::Link>& chain) {
  std::vector<Kor3dPoint> points;
  for (const auto& link : chain) {
    // A reversed link is run from its end to its start, so the two positions swap.
    points.push_back(link.reversed ? link.curve->end_position() : link.curve->start_position());
    points.push_back(link.reversed ? link.curve->start_position() : link.curve->end_position());
  }
  return points;
}

TEST(KorCgSortedCurvesIterator, ShuffledAndTurnedSidesOfASquareMakeOneClosedChain) {
  Lines l;
  l.add(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  l.add(Kor3dPoint(0, 1, 0), Kor3dPoint(1, 1, 0));                            // top, runs against the chain
  l.add(Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0) + Kor3dVector(0, 0, 1e-4));  // gap within the tolerance
  l.add(Kor3dPoint(0, 0, 0), Kor3dPoint(0, 1, 0));                            // left, runs against the chain
  const double tol = 1e-3;
  KorCgSortedCurvesIterator it(l.curves, &tol, nullptr, 0, 0);
  ASSERT_TRUE(it.valid());
  ASSERT_EQ(it.n_chains(), 1u);
  EXPECT_TRUE(it.closed(0));
  const auto& chain = it.chain(0);
  ASSERT_EQ(chain.size(), 4u);
  const std::vector<Kor3dPoint> points = Walk(chain);
  // Each link adds two points, so the joints are the pairs (1, 2), (3, 4) and (5, 6) of the eight.
  // The joint between the last and the first is checked separately below.
  for (std::size_t i = 1; i + 1 < points.size(); i += 2) EXPECT_LE(points[i].distance(points[i + 1]), tol);
  EXPECT_LE(points.back().distance(points.front()), tol);
  // The link iterator gives the same links.
  it.reset();
  std::size_t n = 0;
  for (auto links = it.links(); !links.done(); links.next(), ++n) {
    EXPECT_EQ(links.curve(), chain[n].curve);
    EXPECT_EQ(links.reversed(), chain[n].reversed);
  }
  EXPECT_EQ(n, 4u);
}

TEST(KorCgSortedCurvesIterator, EndsFartherThanTheToleranceStartNewChains) {
  Lines l;
  l.add(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  // The gap of 0.01 is ten times the tolerance.
  l.add(Kor3dPoint(1.01, 0, 0), Kor3dPoint(2, 0, 0));
  const double tol = 1e-3;
  KorCgSortedCurvesIterator it(l.curves, &tol, nullptr, 0, 0);
  EXPECT_EQ(it.n_chains(), 2u);
  EXPECT_FALSE(it.closed(0));
}

TEST(KorCgSortedCurvesIterator, GrowsAtTheFrontWhenTheEndIsFree) {
  Lines l;
  l.add(Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0));
  l.add(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  const double tol = 1e-6;
  KorCgSortedCurvesIterator it(l.curves, &tol, nullptr, 0, 0);
  ASSERT_EQ(it.n_chains(), 1u);
  ASSERT_EQ(it.chain(0).size(), 2u);
  // Nothing starts at the free end x = 2, so the second curve is put in front of the first. It
  // already runs towards x = 1 and keeps its direction.
  EXPECT_EQ(it.chain(0)[0].curve, l.curves[1]);
  EXPECT_FALSE(it.chain(0)[0].reversed);
}

TEST(KorCgSortedCurvesIterator, AngleLimitKeepsASharpTurnApart) {
  Lines l;
  l.add(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  l.add(Kor3dPoint(1, 0, 0), Kor3dPoint(0, 0.1, 0));  // turns back by about 174 degrees
  const double tol = 1e-6;
  // The limit is in radians, about 170 degrees. The turn is 180 - atan(0.1), about 174.3 degrees,
  // and so lies above it.
  const double limit = 2.96706;
  KorCgSortedCurvesIterator limited(l.curves, &tol, &limit, 0, 0);
  EXPECT_EQ(limited.n_chains(), 2u);
  KorCgSortedCurvesIterator free(l.curves, &tol, nullptr, 0, 0);
  EXPECT_EQ(free.n_chains(), 1u);
}

TEST(KorCgSortedCurvesIterator, TiesGoToTheEarlierCurve) {
  Lines l;
  l.add(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  l.add(Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0));
  l.add(Kor3dPoint(1, 0, 0), Kor3dPoint(1, -1, 0));
  const double tol = 1e-6;
  KorCgSortedCurvesIterator it(l.curves, &tol, nullptr, 0, 0);
  // Three lines meet at (1, 0, 0) and a chain can continue with only one, so the third is left as
  // a chain of its own.
  ASSERT_EQ(it.n_chains(), 2u);
  ASSERT_EQ(it.chain(0).size(), 2u);
  EXPECT_EQ(it.chain(0)[1].curve, l.curves[1]);
}

TEST(KorCgSortedCurvesIterator, RefusedSettingsGiveNoChain) {
  Lines l;
  l.add(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  // The tolerance is refused when null, zero or NaN. The angle limit may be null, as in the tests
  // above, but not negative.
  const double zero = 0.0, nan = std::nan(""), ok = 1e-3, negative = -1.0;
  EXPECT_FALSE(KorCgSortedCurvesIterator(l.curves, nullptr, nullptr, 0, 0).valid());
  EXPECT_FALSE(KorCgSortedCurvesIterator(l.curves, &zero, nullptr, 0, 0).valid());
  EXPECT_FALSE(KorCgSortedCurvesIterator(l.curves, &nan, nullptr, 0, 0).valid());
  EXPECT_FALSE(KorCgSortedCurvesIterator(l.curves, &ok, &negative, 0, 0).valid());
  EXPECT_FALSE(KorCgSortedCurvesIterator(l.curves, &ok, nullptr, 1, 0).valid());
  // An invalid iterator reports done at once, so a loop over it runs zero times.
  KorCgSortedCurvesIterator none(l.curves, &zero, nullptr, 0, 0);
  EXPECT_TRUE(none.done());
}
}  // namespace
