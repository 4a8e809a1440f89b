// The sparse Cholesky factor of the closing solve: seeded definite matrices
// on the patterns the solve meets (nets coupled along their sides, with
// stencils one and two control points wide), each solve checked by
// multiplying back with the matrix; a matrix that is not definite refused;
// the same values factored twice alike; the factor's work far below a banded
// factor's on a net.
#include "../src/KorDMTopoSparse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using kor_topo_detail::NetSparseFactor;

// A symmetric pattern as adjacency lists.
struct Pattern {
  std::size_t n = 0;
  std::vector<std::set<std::size_t>> links;
  void link(std::size_t a, std::size_t b) {
    if (a == b) return;
    links[a].insert(b);
    links[b].insert(a);
  }
  void lists(std::vector<std::size_t>& start, std::vector<std::size_t>& adjacent) const {
    start.assign(1, 0);
    adjacent.clear();
    for (const auto& l : links) {
      adjacent.insert(adjacent.end(), l.begin(), l.end());
      start.push_back(adjacent.size());
    }
  }
};

// `nets` grids of side x side unknowns, each coupled within `radius` in both
// directions, net k's last `radius` columns coupled to net k + 1's first ones
// (a ring where `ring`), and `extra` random couplings.
Pattern nets_pattern(std::size_t nets, std::size_t side, std::size_t radius, bool ring, std::size_t extra,
                     std::mt19937& rng) {
  Pattern p;
  p.n = nets * side * side;
  p.links.resize(p.n);
  const auto at = [&](std::size_t net, std::size_t i, std::size_t j) { return net * side * side + i * side + j; };
  for (std::size_t net = 0; net < nets; ++net)
    for (std::size_t i = 0; i < side; ++i)
      for (std::size_t j = 0; j < side; ++j)
        for (std::size_t a = i; a <= std::min(side - 1, i + radius); ++a)
          for (std::size_t b = j >= radius ? j - radius : 0; b <= std::min(side - 1, j + radius); ++b)
            p.link(at(net, i, j), at(net, a, b));
  for (std::size_t net = 0; net + (ring ? 0 : 1) < nets && nets > 1; ++net) {
    const std::size_t next = (net + 1) % nets;
    for (std::size_t i = 0; i < side; ++i)
      for (std::size_t d = 0; d <= radius; ++d)
        for (std::size_t e = 0; e <= radius; ++e) p.link(at(net, i, side - 1 - d), at(next, i, e));
  }
  std::uniform_int_distribution<std::size_t> any(0, p.n - 1);
  for (std::size_t k = 0; k < extra; ++k) p.link(any(rng), any(rng));
  return p;
}

// A matrix on the pattern, dense row by row: random couplings and a
// diagonal that outweighs them by `margin` (definite where margin > 0).
std::vector<double> matrix_on(const Pattern& p, double margin, std::mt19937& rng) {
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<double> a(p.n * p.n, 0.0);
  for (std::size_t i = 0; i < p.n; ++i)
    for (std::size_t j : p.links[i])
      if (j < i) a[i * p.n + j] = a[j * p.n + i] = value(rng);
  for (std::size_t i = 0; i < p.n; ++i) {
    double sum = 0.0;
    for (std::size_t j : p.links[i]) sum += std::fabs(a[i * p.n + j]);
    a[i * p.n + i] = sum + margin * (1.0 + 0.5 * (value(rng) + 1.0));
  }
  return a;
}

// Where each entry the factor reads lies in the dense matrix.
std::vector<std::size_t> places_of(const NetSparseFactor& f) {
  std::vector<std::size_t> at;
  for (const auto& [r, c] : f.entries()) at.push_back(static_cast<std::size_t>(r) * f.size() + c);
  return at;
}

TEST(KorDMTopoSparse, SolvesDefiniteSystemsOnNetPatterns) {
  struct Case {
    const char* name;
    std::size_t nets, side, radius;
    bool ring;
    std::size_t extra;
  };
  const Case cases[] = {
      {"one unknown", 1, 1, 1, false, 0},
      {"one net, stencil one wide", 1, 9, 1, false, 0},
      {"one net, stencil two wide", 1, 12, 2, false, 0},
      {"a row of nets", 3, 8, 2, false, 0},
      {"a ring of eight nets", 8, 7, 2, true, 0},
      {"two nets apart (two components)", 2, 6, 1, false, 0},
      {"nets with random couplings", 4, 6, 1, true, 40},
      {"a dense block", 1, 5, 5, false, 0},
  };
  for (const Case& c : cases)
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      std::mt19937 rng(seed * 7919u + static_cast<std::uint32_t>(c.side));
      const Pattern p = nets_pattern(c.nets, c.side, c.radius, c.ring, c.extra, rng);
      std::vector<std::size_t> start, adjacent;
      p.lists(start, adjacent);
      const NetSparseFactor f(p.n, start, adjacent);
      ASSERT_EQ(f.size(), p.n);
      // Every entry of the lower triangle is read once.
      std::size_t lower = p.n;
      for (std::size_t i = 0; i < p.n; ++i)
        lower += static_cast<std::size_t>(
            std::count_if(p.links[i].begin(), p.links[i].end(), [&](std::size_t j) { return j < i; }));
      ASSERT_EQ(f.entries().size(), lower);
      const std::vector<double> a = matrix_on(p, 0.5, rng);
      std::vector<double> l;
      ASSERT_TRUE(f.factor(a.data(), places_of(f), l));
      // Four right-hand sides (a group of three and one alone).
      std::uniform_real_distribution<double> value(-1.0, 1.0);
      std::vector<std::vector<double>> b(4, std::vector<double>(p.n)), x;
      for (auto& column : b)
        for (double& v : column) v = value(rng);
      x = b;
      double* to[4] = {x[0].data(), x[1].data(), x[2].data(), x[3].data()};
      f.solve(l, to, 4);
      for (std::size_t r = 0; r < 4; ++r) {
        double worst = 0.0, scale = 0.0;
        for (std::size_t i = 0; i < p.n; ++i) {
          double ax = 0.0;
          for (std::size_t j = 0; j < p.n; ++j) ax += a[i * p.n + j] * x[r][j];
          worst = std::max(worst, std::fabs(ax - b[r][i]));
          scale = std::max(scale, std::fabs(b[r][i]));
        }
        EXPECT_LE(worst, 1e-10 * scale) << "right-hand side " << r;
      }
    }
}

TEST(KorDMTopoSparse, RefusesMatricesThatAreNotDefinite) {
  std::mt19937 rng(17u);
  const Pattern p = nets_pattern(2, 6, 1, false, 0, rng);
  std::vector<std::size_t> start, adjacent;
  p.lists(start, adjacent);
  const NetSparseFactor f(p.n, start, adjacent);
  std::vector<double> l;
  for (std::size_t bad : {std::size_t{0}, p.n / 2, p.n - 1}) {
    std::vector<double> a = matrix_on(p, 0.5, rng);
    a[bad * p.n + bad] = -1.0;
    EXPECT_FALSE(f.factor(a.data(), places_of(f), l)) << "negative diagonal at " << bad;
    a[bad * p.n + bad] = std::nan("");
    EXPECT_FALSE(f.factor(a.data(), places_of(f), l)) << "not a number at " << bad;
  }
}

TEST(KorDMTopoSparse, TheSameValuesFactorAlikeAndTheWorkStaysFarBelowABandedFactor) {
  std::mt19937 rng(23u);
  // A ring of six nets of 24 x 24 control points, stencils two wide (the
  // closing solve's systems round an inner corner, where any banded order
  // carries the ring's two ends along).
  const Pattern p = nets_pattern(6, 24, 2, true, 0, rng);
  std::vector<std::size_t> start, adjacent;
  p.lists(start, adjacent);
  const NetSparseFactor f(p.n, start, adjacent), again(p.n, start, adjacent);
  const std::vector<double> a = matrix_on(p, 0.5, rng);
  std::vector<double> l1, l2;
  ASSERT_TRUE(f.factor(a.data(), places_of(f), l1));
  ASSERT_TRUE(again.factor(a.data(), places_of(again), l2));
  ASSERT_EQ(l1.size(), l2.size());
  EXPECT_TRUE(std::equal(l1.begin(), l1.end(), l2.begin(),
                         [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }));
  // The envelope factor's work in the nets' own order, row after row (the
  // last net's rows reach back to the first net's).
  double envelope = 0.0;
  for (std::size_t i = 0; i < p.n; ++i) {
    const std::size_t first = std::min(i, *p.links[i].begin());
    envelope += 0.5 * static_cast<double>(i - first) * static_cast<double>(i - first);
  }
  EXPECT_LT(f.work(), 0.25 * envelope);
}

}  // namespace
