// Tests of the random n-space geometry: draw orders checked against the
// model of the shared sequence, the shapes the generators promise, the
// polygon generator's bounds, and misuse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorSb.h"
#include "UtlMdRandom.h"
#include "UtlMdVecop.h"
#include "UtlTestGeometrySupport.h"

namespace {

// Runs the generators next to a reference copy of the sequence where the order of draws matters;
// elsewhere it checks only what has to hold for whatever was drawn, such as lengths, right angles
// and bounds. A reference is synced right before the calls it follows and must use as many draws
// as they do. Refused input is followed through a recorder that counts assertion reports by stem
// and number, together with checks on what the output holds afterwards. The first values after
// loading are tested in a child process, because earlier tests have already advanced the sequence
// here.
constexpr double kRandomTestTwoPi = 6.283185307179586;

TEST(UtlMdRandom, RandomPointDrawsItsComponentsInOrder) {
  UtlRefSequence ref = UtlRefSequence::synced();
  const KorArray<double> p = random_point(3, -2, 5);
  ASSERT_EQ(p.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p[i], ref.next_value(-2, 5)) << i;
  // The number of points comes from the size of the list, and each entry is resized to the
  // dimension. The points are drawn one after the other, all components of one before the next.
  KorArray<KorArray<double>> list(2);
  random_point(2, list, 0, 1);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(list[k].size(), 2u);
    for (int i = 0; i < 2; ++i) EXPECT_DOUBLE_EQ(list[k][i], ref.next_value(0, 1));
  }
  EXPECT_TRUE(random_point(0, 0, 1).empty());
  EXPECT_TRUE(random_point(-3, 0, 1).empty());
}

TEST(UtlMdRandom, RandomVectorHasTheAbsoluteLength) {
  const KorArray<double> v = random_vector(3, -5);
  ASSERT_EQ(v.size(), 3u);
  // A negative length counts by its absolute value, so -5 gives a vector of length 5.
  EXPECT_NEAR(md_length(v), 5, 1e-13);
}

TEST(UtlMdRandom, RandomVectorWithoutDimensionReportsAndIsEmpty) {
  KorAssertionRecorder recorder;
  EXPECT_TRUE(random_vector(0, 1).empty());
  EXPECT_TRUE(random_vector(-4, 1).empty());
  // Each refused call makes one report, and the result is empty rather than a zero vector.
  EXPECT_EQ(recorder.count_of("utl_md_random", 88), 2u);
}

TEST(UtlMdRandom, RandomNormalIsAUnitVectorOrthogonalToTheFrame) {
  const KorArray<double> n2 = random_normal(MdOrthoFrame(2, 1));
  ASSERT_EQ(n2.size(), 2u);
  EXPECT_NEAR(n2[0], 0, 1e-15);
  // In the plane the normal of e0 is either e1 or -e1, so only its absolute value is certain.
  EXPECT_NEAR(std::fabs(n2[1]), 1, 1e-15);
  // A full frame leaves no normal direction, and the result is a zero vector of full size. The
  // default frame below, which has no space at all, gives an empty array instead.
  EXPECT_TRUE(utl_near(random_normal(MdOrthoFrame(3, 3)), utl_vec({0, 0, 0}), 0));
  const MdAffSubSpace line(utl_vec({1, 2, 3, 4}), utl_vec({2, 2, 5, 1}));
  const KorArray<double> n4 = random_normal(line);
  EXPECT_NEAR(md_length(n4), 1, 1e-14);
  // For a subspace the normal is taken against the axes of its adapted frame.
  EXPECT_NEAR(md_scalar_product(n4, line.adapted_frame().axis(0)), 0, 1e-14);
  EXPECT_TRUE(random_normal(MdOrthoFrame()).empty());
}

TEST(UtlMdRandom, RandomFramesAndAxes) {
  UtlRefSequence ref = UtlRefSequence::synced();
  MdOrthoFrame F;
  random_ortho_frame(F, 3, 3);
  ASSERT_EQ(F.dim_frame_space(), 3);
  // The first axis is the normalised first column of the drawn matrix (drawn row by row).
  double m[3][3];
  for (auto& row : m)
    for (double& x : row) x = ref.next_value(-1, 1);
  // The draws fill the matrix row by row, so the first column consists of draws 1, 4 and 7 and not
  // of the first three.
  const double len = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0]);
  EXPECT_TRUE(utl_near(F.axis(0), utl_vec({m[0][0] / len, m[1][0] / len, m[2][0] / len}), 1e-14));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(md_scalar_product(F.axis(i), F.axis(j)), i == j ? 1 : 0, 1e-14);

  MdOrthoFrame kept(3, 1);
  random_ortho_frame(kept, 2, 1);
  // A negative dimension leaves the frame as it was, still with one axis.
  random_ortho_frame(kept, -1, 3);
  EXPECT_EQ(kept.dim_frame_space(), 1);
  // Three axes do not fit into 1-space. Unlike the negative dimension above, this empties the
  // frame.
  random_ortho_frame(kept, 1, 3);
  EXPECT_EQ(kept.dim_ambient_space(), 0);

  MdOrthoFrame G(4, 1);
  add_random_axes(G, 2);
  ASSERT_EQ(G.dim_frame_space(), 3);
  // Adding axes must not disturb the one already there, so e0 has to come back as axis 0.
  EXPECT_TRUE(utl_near(G.axis(0), utl_vec({1, 0, 0, 0}), 1e-15));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(md_scalar_product(G.axis(i), G.axis(j)), i == j ? 1 : 0, 1e-14);
  KorAssertionRecorder recorder;
  // The frame already has 3 axes in 4-space, so 2 more would make 5. The call reports and leaves
  // an empty frame, not the old one.
  add_random_axes(G, 2);
  EXPECT_EQ(recorder.count_of("utl_md_random", 151), 1u);
  EXPECT_EQ(G.dim_ambient_space(), 0);
}

TEST(UtlMdRandom, RandomMapsAndRigidMotions) {
  for (int n = 1; n <= 5; ++n) {
    MdAffineMap g;
    random_rigid_motion(g, n);
    ASSERT_EQ(g.dim(), n);
    EXPECT_TRUE(g.is_rigid_motion()) << n;
  }
  // Synced only here, because the rigid motions above used up a number of draws that the test does
  // not follow.
  UtlRefSequence ref = UtlRefSequence::synced();
  MdAffineMap a;
  random_affine_map(a, 2);
  ASSERT_EQ(a.dim(), 2);
  // Covers the linear part and the translation row, drawn row by row. The last column is not
  // drawn: it stays (0, 0, 1), which keeps the map affine.
  for (int i = 0; i <= 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(a.mat()(i, j), ref.next_value(-2, 2)) << i << j;
  EXPECT_EQ(a.mat()(2, 2), 1);
  EXPECT_EQ(a.mat()(0, 2), 0);
  EXPECT_FALSE(a.is_rigid_motion());
  // Dimension 0 draws nothing.
  MdAffineMap zero;
  random_affine_map(zero, 0);
  EXPECT_EQ(zero.dim(), 0);
  EXPECT_DOUBLE_EQ(random_value(0, 1), ref.next_value(0, 1));
}

TEST(UtlMdRandom, RandomSubspaceLiesInTheFirstAxes) {
  for (int k = 0; k <= 3; ++k) {
    MdAffSubSpace S;
    // The arguments are the dimension k, the number 3 of leading coordinates to stay in, and the
    // dimension 5 of the space. Components 3 and 4 must therefore vanish in the point and in the
    // axes.
    random_subspace(S, k, 3, 5);
    ASSERT_EQ(S.dim_subspace(), k);
    ASSERT_EQ(S.dim_ambient_space(), 5);
    EXPECT_EQ(S.some_point()[3], 0);
    EXPECT_EQ(S.some_point()[4], 0);
    for (int i = 0; i < k; ++i) {
      EXPECT_NEAR(S.adapted_frame().axis(i)[3], 0, 1e-15);
      EXPECT_NEAR(S.adapted_frame().axis(i)[4], 0, 1e-15);
    }
  }
  MdAffSubSpace kept(utl_vec({1, 2}));
  // Three requests that cannot be met: a plane inside one coordinate, four leading coordinates in
  // 3-space and a negative dimension. Each must leave the old point in place.
  random_subspace(kept, 2, 1, 3);
  random_subspace(kept, 0, 4, 3);
  random_subspace(kept, -1, 1, 3);
  EXPECT_TRUE(utl_near(kept.some_point(), utl_vec({1, 2}), 0));
}

TEST(UtlMdRandom, RandomBSplineDrawsBreakpointsBeforeMultiplicities) {
  UtlRefSequence ref = UtlRefSequence::synced();
  KorSbQrtBSpline B;
  // With the last argument true the breakpoints are 0, 1, 2, 3 and take no draws. Both ends get
  // multiplicity degree + 1 = 4, so only the two inner ones are drawn.
  random_bspline(B, 3, 4, 1, 4, true);
  ASSERT_TRUE(B.is_valid());
  ASSERT_EQ(B.n_bp(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(B.bp_val(i), i);
  EXPECT_EQ(B.bp_mult(0), 4);
  EXPECT_EQ(B.bp_mult(3), 4);
  for (int i = 1; i <= 2; ++i) {
    const double u = ref.next_unit();
    // The 4 counts the choices 1 to 4: u = 0.6 gives 3.4 and so 3. The small subtraction keeps u =
    // 1 from giving 5.
    EXPECT_EQ(B.bp_mult(i), static_cast<int>(std::floor(u * 4 + 1 - 1e-10))) << i;
  }
  random_bspline(B, 2, 5, 1, 2, false);
  ASSERT_TRUE(B.is_valid());
  double bp = ref.next_value(-5, 5);
  EXPECT_DOUBLE_EQ(B.bp_val(0), bp);
  for (int i = 1; i < 5; ++i) {
    // The steps are at least 0.01, so the breakpoints strictly increase. All of them are drawn
    // before the first multiplicity, which is why ref can follow without a skip.
    bp += ref.next_value(0.01, 1);
    EXPECT_DOUBLE_EQ(B.bp_val(i), bp) << i;
  }
  for (int i = 1; i < 4; ++i) {
    EXPECT_GE(B.bp_mult(i), 1);
    EXPECT_LE(B.bp_mult(i), 2);
  }
}

// One refused request together with the number of reports it has to make.
struct BadBSplineCase {
  const char* name;
  int degree, nbp, mult_min, mult_max;
  std::size_t reports;
};

TEST(UtlMdRandom, RandomBSplineMisuseReportsAndLeavesARefusedBasis) {
  // A row is meant to break one rule at a time. That is why degree 0 comes with multiplicities 1
  // to 1: a 2 would also exceed degree + 1.
  const std::vector<BadBSplineCase> cases = {
      {"degree 0", 0, 3, 1, 1, 1},
      {"degree above the maximum", KorSb::max_degree() + 1, 3, 1, 2, 1},
      {"one breakpoint", 3, 1, 1, 2, 1},
      {"no breakpoint", 3, 0, 1, 2, 1},
      {"negative count", 3, -4, 1, 2, 1},
      {"multiplicity above degree + 1", 2, 4, 1, 5, 1},
      {"multiplicities reversed", 3, 4, 3, 2, 1},
      {"multiplicity 0", 3, 4, 0, 2, 1},
  };
  for (const BadBSplineCase& c : cases) {
    // A new recorder for each row lets the count start at 0.
    KorAssertionRecorder recorder;
    KorSbQrtBSpline B;
    random_bspline(B, c.degree, c.nbp, c.mult_min, c.mult_max, true);
    EXPECT_EQ(recorder.count(), c.reports) << c.name;
    for (const KorAssertionRecord& r : recorder.records()) EXPECT_EQ(r.stem, "utl_md_random") << c.name;
  }
  KorSbQrtBSpline refused;
  random_bspline(refused, 3, 1, 1, 2, true);
  EXPECT_FALSE(refused.is_valid());
}

TEST(UtlMdRandom, RandomPolygonInThreeSpaceIsCylindrical) {
  KorLaDblMat H(3, 3, 0.0);
  const double table[3][3] = {{1, 2, 3}, {0, 1, 2}, {5, -1, 0.5}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) H(i, j) = table[i][j];
  KorArray<double> out;
  random_polygon(out, 3, 3, H);
  ASSERT_EQ(out.size(), 9u);
  for (int j = 0; j < 3; ++j) {
    // The rows of the table hold radius, angle and height, and each column is one point. Column 0
    // is (1, 0, 5) and becomes (1, 0, 5) in space, while the output lists the points one after
    // another.
    const double r = H(0, j), phi = H(1, j), h = H(2, j);
    EXPECT_NEAR(out[3 * j], r * std::cos(phi), 1e-14) << j;
    EXPECT_NEAR(out[3 * j + 1], r * std::sin(phi), 1e-14) << j;
    EXPECT_NEAR(out[3 * j + 2], h, 1e-14) << j;
  }
  // In 5-space the height is a positive direction of components 2..4 of length |h|.
  KorArray<double> five;
  random_polygon(five, 5, 3, H);
  ASSERT_EQ(five.size(), 15u);
  for (int j = 0; j < 3; ++j) {
    const KorArray<double> tail = utl_vec({five[5 * j + 2], five[5 * j + 3], five[5 * j + 4]});
    // Column 1 has the height -1, so its tail has length 1. Only the length is checked because the
    // direction is random.
    EXPECT_NEAR(md_length(tail), std::fabs(H(2, j)), 1e-13) << j;
    EXPECT_NEAR(five[5 * j], H(0, j) * std::cos(H(1, j)), 1e-14);
  }
}

TEST(UtlMdRandom, RandomPolygonWithABadTableReportsAndChangesNothing) {
  KorAssertionRecorder recorder;
  KorArray<double> out = utl_vec({7, 7});
  // Four points need four columns. The next calls fail in turn on a missing row, on a space of
  // dimension 1 and on too few points.
  random_polygon(out, 3, 4, KorLaDblMat(3, 3, 0.0));
  random_polygon(out, 3, 3, KorLaDblMat(2, 3, 0.0));
  random_polygon(out, 1, 3, KorLaDblMat(3, 3, 0.0));
  random_polygon(out, 3, 1, KorLaDblMat(3, 1, 0.0));
  random_polygon(out, 3, -2, KorLaDblMat());
  EXPECT_EQ(recorder.count_of("utl_md_random", 287), 5u);
  // The old two values must survive all five refused calls.
  EXPECT_TRUE(utl_near(out, utl_vec({7, 7}), 0));
}

TEST(UtlMdRandom, PolygonGeneratorIsCompleteAfterNMinusTwoPoints) {
  const KorArray<double> start = utl_vec({10, 0, 0}), end = utl_vec({20, 3, 50});
  RndPlgGen G(7, start, end, 0.5, 0.5, 0.5);
  int calls = 0;
  // The start and end columns are in place from the beginning, so 7 points leave 5 to be added.
  while (!G.is_complete()) {
    // The order in which the three arguments are drawn is not fixed by the language. That does no
    // harm here, as only bounds are checked afterwards.
    G.next_point(random_value(0, 1), random_value(0, 1), random_value(0, 1));
    ++calls;
  }
  EXPECT_EQ(calls, 5);
  const KorLaDblMat& H = G.RPhiHMat();
  ASSERT_EQ(H.cols(), 7);
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(H(c, 0), start[c]);
    EXPECT_EQ(H(c, 6), end[c]);
  }
  // Every step lies within the step bounds (the end stays reachable) and
  // phi stays between its ends.
  const double dphi = 3.0 / 6;
  for (int j = 1; j < 7; ++j) {
    // With dphi = 0.5 each step of phi lies between 0.375 and 1, the last step to the fixed end
    // included.
    EXPECT_GE(H(1, j) - H(1, j - 1), (1 - 0.25) * dphi - 1e-12) << j;
    EXPECT_LE(H(1, j) - H(1, j - 1), (1 + 1.0) * dphi + 1e-12) << j;
    EXPECT_GE(H(1, j), 0);
    EXPECT_LE(H(1, j), 3);
  }
  // Has to be a copy, because H may refer to the generator's own table and would then change along
  // with it.
  const KorLaDblMat before = H;
  G.next_point(1, 1, 1);
  EXPECT_EQ(G.RPhiHMat(), before);
}

TEST(UtlMdRandom, PolygonGeneratorOfTwoOrThreePoints) {
  // Two points are just the start and the end, so there is nothing left to place and next_point
  // must not alter the table.
  RndPlgGen two(2, utl_vec({1, 0, 0}), utl_vec({2, 1, 1}), 1, 1, 1);
  EXPECT_TRUE(two.is_complete());
  const KorLaDblMat before = two.RPhiHMat();
  two.next_point(0.5, 0.5, 0.5);
  EXPECT_EQ(two.RPhiHMat(), before);
  RndPlgGen three(3, utl_vec({1, 0, 0}), utl_vec({2, 1, 1}), 1, 1, 1);
  EXPECT_FALSE(three.is_complete());
  three.next_point(0.5, 0.5, 0.5);
  EXPECT_TRUE(three.is_complete());
  // The copy takes over the table and the progress, so it is complete as well.
  RndPlgGen copy = three;
  EXPECT_EQ(copy.RPhiHMat(), three.RPhiHMat());
  EXPECT_TRUE(copy.is_complete());
}

TEST(UtlMdRandom, PolygonGeneratorMisuseReportsAndIsCompleteAtOnce) {
  KorAssertionRecorder recorder;
  RndPlgGen none(1, utl_vec({1, 0, 0}), utl_vec({2, 1, 1}), 1, 1, 1);
  EXPECT_TRUE(none.is_complete());
  none.next_point(0.5, 0.5, 0.5);
  RndPlgGen negative(-3, utl_vec({1, 0, 0}), utl_vec({2, 1, 1}), 1, 1, 1);
  EXPECT_TRUE(negative.is_complete());
  negative.next_point(0.5, 0.5, 0.5);
  // One report comes from each constructor. The next_point calls in between add none under this
  // number.
  EXPECT_EQ(recorder.count_of("utl_md_random", 358), 2u);
  RndPlgGen short_points(4, utl_vec({1}), KorArray<double>(), 1, 1, 1);
  EXPECT_EQ(recorder.count_of("utl_md_random", 361), 1u);
  const KorLaDblMat& H = short_points.RPhiHMat();
  // Missing components of a short start or end count as 0, so {1} gives the first column (1, 0,
  // 0).
  EXPECT_EQ(H(0, 0), 1);
  EXPECT_EQ(H(1, 0), 0);
  EXPECT_EQ(H(0, 3), 0);
  // Start or end points of another size than 3 place no points: complete at
  // once, the inner columns stay 0 and next_point changes nothing.
  struct Case {
    const char* what;
    KorArray<double> start, end;
    // The expected first and last columns. Short points are filled up with zeros, and a fourth
    // value such as the 9 is dropped.
    double first[3], last[3];
  } cases[] = {
      {"short start and empty end", utl_vec({1}), KorArray<double>(), {1, 0, 0}, {0, 0, 0}},
      {"two-value start", utl_vec({2, 0.5}), utl_vec({4, 1.5, 3}), {2, 0.5, 0}, {4, 1.5, 3}},
      {"two-value end", utl_vec({2, 0.5, 1}), utl_vec({4, 1.5}), {2, 0.5, 1}, {4, 1.5, 0}},
      {"four-value start", utl_vec({2, 0.5, 1, 9}), utl_vec({4, 1.5, 3}), {2, 0.5, 1}, {4, 1.5, 3}},
  };
  for (const Case& k : cases) {
    RndPlgGen G(5, k.start, k.end, 1, 1, 1);
    EXPECT_TRUE(G.is_complete()) << k.what;
    const KorLaDblMat before = G.RPhiHMat();
    G.next_point(0.5, 0.5, 0.5);
    EXPECT_EQ(G.RPhiHMat(), before) << k.what;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(before(c, 0), k.first[c]) << k.what;
      EXPECT_EQ(before(c, 4), k.last[c]) << k.what;
      for (int j = 1; j < 4; ++j) EXPECT_EQ(before(c, j), 0.0) << k.what;
    }
  }
  // One report from the generator before the table and one from each of its four rows.
  EXPECT_EQ(recorder.count_of("utl_md_random", 361), 5u);
}

TEST(UtlMdRandom, RandomSplineMeetsItsLengthAndCentroid) {
  const KorSbQrtBSpline B(3, KorInterval(0, 1), 5, 1);
  // Covers a centroid at the origin, and a negative distance that counts by its absolute value.
  for (double distance : {0.0, 30.0, -250.0}) {
    KorSbQrt1Spline S(B, 3);
    random_qrt1spline(S, distance, 40);
    const int n = static_cast<int>(S.n_coeff());
    double length = 0;
    double centroid[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
      // The centroid is the plain mean of the coefficients, summed up in the same pass as the
      // length.
      for (int j = 0; j < 3; ++j) centroid[j] += S.coeff(i, j) / n;
      // The first coefficient has no predecessor, so it adds to the centroid but not to the length
      // of the polygon.
      if (i == 0) continue;
      double sq = 0;
      for (int j = 0; j < 3; ++j) sq += std::pow(S.coeff(i, j) - S.coeff(i - 1, j), 2);
      length += std::sqrt(sq);
    }
    EXPECT_NEAR(length, 40, 1e-10) << distance;
    EXPECT_NEAR(std::sqrt(centroid[0] * centroid[0] + centroid[1] * centroid[1] + centroid[2] * centroid[2]),
                std::fabs(distance), 1e-10)
        << distance;
  }
}

TEST(UtlMdRandom, RandomSplineOnAPeriodicBasisStaysPeriodic) {
  // The end multiplicities are 2 and not degree + 1 = 4, so the basis is periodic instead of
  // clamped.
  const KorSbQrtBSpline B(3, {0.0, 1, 2, 3, 4}, {2, 1, 1, 1, 2});
  ASSERT_TRUE(B.is_periodic());
  KorSbQrt1Spline S(B, 3);
  random_qrt1spline(S, 10, 20);
  EXPECT_TRUE(S.is_periodic());
  // The multiplicity at the end must still be 2, which shows that the basis was not clamped along
  // the way.
  EXPECT_EQ(S.bp_mult(0), 2);
  for (double x : S.coeffs()) EXPECT_TRUE(std::isfinite(x));
  (void)kRandomTestTwoPi;
}

}  // namespace

namespace {

// Right after loading (in a fresh child process of this executable).
TEST(UtlMdRandomFreshProcess, FirstPointAndBasisAfterLoading) {
  // The parent only starts this same test again in a child and looks for its pass message. It has
  // to return then, since its own sequence may already have moved on.
  if (!in_fresh_child()) {
    const std::string out = run_fresh_child("UtlMdRandomFreshProcess.FirstPointAndBasisAfterLoading");
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    return;
  }
  const KorArray<double> p = random_point(2, 0, 1);
  ASSERT_EQ(p.size(), 2u);
  // Compared exactly: the sequence starts from a fixed state, so the first draws are the same in
  // each new process.
  EXPECT_EQ(p[0], 0.04562238701211511);
  EXPECT_EQ(p[1], 0.09124477402423022);
  // The next two steps give the inner multiplicities: floor(u * 4 + 1).
  KorSbQrtBSpline B;
  random_bspline(B, 3, 4, 1, 4, true);
  ASSERT_EQ(B.n_bp(), 4u);
  EXPECT_EQ(B.bp_mult(0), 4);
  // A multiplicity of 1 means that u * 4 + 1 stayed below 2, so this draw was under 0.25, and so
  // was the next.
  EXPECT_EQ(B.bp_mult(1), 1);
  EXPECT_EQ(B.bp_mult(2), 1);
  EXPECT_EQ(B.bp_mult(3), 4);
}

}  // namespace
