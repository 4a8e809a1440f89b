// Tests of the n-space vector operations: products and sums as tables,
// size mismatches, and both Gram-Schmidt steps checked for orthogonality and
// unit length.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KorAssertionRecorder.h"
#include "UtlMdVecop.h"
#include "UtlTestGeometrySupport.h"

namespace {

// An empty expected array stands for a product without components, be it from mismatched sizes or
// from fewer than two dimensions.
struct ProductCase {
  const char* name;
  KorArray<double> x, y, expected;
};

// The product has n(n-1)/2 components, one for each index pair: 1 for n = 2, 3 for n = 3, 6 for n
// = 4 and none for n = 1.
TEST(UtlMdVecop, VectorProductInTwoThreeAndFourDimensions) {
  // Components of x_j*y_k - x_k*y_j, written out for n = 4 from index 5
  // down: +(0,1), -(0,2), +(0,3), -(1,2), +(1,3), -(2,3).
  const KorArray<double> x4 = utl_vec({1, 2, 3, 4}), y4 = utl_vec({-2, 0.5, 7, 1});
  // One signed 2x2 minor; for example w(0, 1) = 1 * 0.5 - 2 * (-2) = 4.5, expected as the last
  // component.
  auto w = [&](int j, int k) { return x4[j] * y4[k] - x4[k] * y4[j]; };
  const std::vector<ProductCase> cases = {
      {"e0 x e1", utl_vec({1, 0, 0}), utl_vec({0, 1, 0}), utl_vec({0, 0, 1})},
      {"cross", utl_vec({1, 2, 3}), utl_vec({4, 5, 6}), utl_vec({2 * 6 - 3 * 5, -(1 * 6 - 3 * 4), 1 * 5 - 2 * 4})},
      {"plane", utl_vec({1, 0}), utl_vec({0, 1}), utl_vec({1})},
      {"plane2", utl_vec({2, 3}), utl_vec({5, 7}), utl_vec({2 * 7 - 3 * 5})},
      {"line", utl_vec({2}), utl_vec({3}), KorArray<double>()},
      {"sizes", utl_vec({1, 0, 0}), utl_vec({0, 1}), KorArray<double>()},
      {"empty", KorArray<double>(), KorArray<double>(), KorArray<double>()},
      {"four", x4, y4, utl_vec({-w(2, 3), w(1, 3), -w(1, 2), w(0, 3), -w(0, 2), w(0, 1)})},
  };
  // Tolerance 0 is possible because the inputs are small integers and halves, whose products and
  // differences are exact in double.
  for (const ProductCase& c : cases) EXPECT_TRUE(utl_near(md_vector_product(c.x, c.y), c.expected, 0)) << c.name;
}

TEST(UtlMdVecop, AxisOriginSumsAndCombinations) {
  EXPECT_TRUE(utl_near(md_axis(3, 1), utl_vec({0, 1, 0}), 0));
  // Axis indices run from 0 to n - 1, so 3 is already out of range; bad indices and dimensions
  // give an empty array.
  EXPECT_TRUE(md_axis(3, 3).empty());
  EXPECT_TRUE(md_axis(3, -1).empty());
  EXPECT_TRUE(md_axis(0, 0).empty());
  EXPECT_TRUE(utl_near(md_origin(2), utl_vec({0, 0}), 0));
  EXPECT_TRUE(md_origin(-3).empty());
  EXPECT_TRUE(md_sum(utl_vec({1, 2}), utl_vec({3})).empty());
  EXPECT_TRUE(md_difference(utl_vec({1, 2}), utl_vec({3})).empty());
  EXPECT_TRUE(utl_near(md_sum(utl_vec({1, 2}), utl_vec({3, 5})), utl_vec({4, 7}), 0));
  EXPECT_TRUE(utl_near(md_difference(utl_vec({1, 2}), utl_vec({3, 5})), utl_vec({-2, -3}), 0));
  EXPECT_TRUE(utl_near(md_lincomb(2, utl_vec({1, -2})), utl_vec({2, -4}), 0));
  EXPECT_TRUE(utl_near(md_lincomb(2, utl_vec({1, 0}), 3, utl_vec({0, 1})), utl_vec({2, 3}), 0));
  // (1, 0) + (0, 2) - (1, 1) = (0, 1).
  EXPECT_TRUE(utl_near(md_lincomb(1, utl_vec({1, 0}), 2, utl_vec({0, 1}), -1, utl_vec({1, 1})), utl_vec({0, 1}), 0));
  // The mismatch is placed in the second and then the third vector, so both sizes have to be
  // checked against the first.
  EXPECT_TRUE(md_lincomb(1, utl_vec({1, 0}), 2, utl_vec({0}), -1, utl_vec({1, 1})).empty());
  EXPECT_TRUE(md_lincomb(1, utl_vec({1, 0}), 2, utl_vec({0, 1}), -1, utl_vec({1})).empty());
}

TEST(UtlMdVecop, LengthsDistancesAndNormalisation) {
  EXPECT_DOUBLE_EQ(md_length(utl_vec({3, 4})), 5);
  EXPECT_DOUBLE_EQ(md_distance(utl_vec({1, 1, 1}), utl_vec({1, 4, 5})), 5);
  EXPECT_DOUBLE_EQ(md_scalar_product(utl_vec({1, 2, 3}), utl_vec({4, -5, 6})), 12);
  KorArray<double> v = utl_vec({0, 3, 4});
  EXPECT_TRUE(md_normalize(v));
  EXPECT_TRUE(utl_near(v, utl_vec({0, 0.6, 0.8}), 1e-15));
  KorArray<double> zero = utl_vec({0, 0});
  // A zero vector has no direction; the caller learns this only from the return value.
  EXPECT_FALSE(md_normalize(zero));
  const KorArray<double> x = utl_vec({3, -1, 2});
  const KorArray<double> o = md_ortho_vector(x);
  // Stops the test on a wrong size before the products below use the components. Many unit vectors
  // are orthogonal to x, so only these properties are checked, not a particular result.
  ASSERT_EQ(o.size(), 3u);
  EXPECT_NEAR(md_scalar_product(x, o), 0, 1e-14);
  EXPECT_NEAR(md_length(o), 1, 1e-14);
}

TEST(UtlMdVecop, MismatchedSizesReportAndUseTheCommonComponents) {
  // Must exist before the mismatched calls, as it collects the assertions they raise, one for each
  // of the three calls.
  KorAssertionRecorder recorder;
  // The shorter second array is never read past its end.
  EXPECT_DOUBLE_EQ(md_distance(utl_vec({3, 4, 100}), utl_vec({0, 0})), 5);
  // Only the common components enter: 1 * 3 + 2 * 4 = 11, and the 100 is ignored.
  EXPECT_DOUBLE_EQ(md_scalar_product(utl_vec({1, 2, 100}), utl_vec({3, 4})), 11);
  // Here the first array is the shorter one, so the 7 is left out and |3 - 0| remains.
  EXPECT_DOUBLE_EQ(md_distance(utl_vec({3}), utl_vec({0, 7})), 3);
  EXPECT_EQ(recorder.count(), 3u);
  for (const KorAssertionRecord& r : recorder.records()) EXPECT_EQ(r.stem, "utl_md_vecop");
}

TEST(UtlMdVecop, GramSchmidtStepAgainstAnOrthonormalBasis) {
  // Basis e0, (e1 + e2)/sqrt2 in 3-space, column-wise with ld 3.
  const double r = 1 / std::sqrt(2.0);
  const double basis[] = {1, 0, 0, 0, r, r};
  // Removing 2 * e0 leaves (0, 3, -1). Its product with the second basis vector is sqrt(2), which
  // removes (0, 1, 1) and leaves (0, 2, -2), normalised to (0, r, -r).
  const double v[] = {2, 3, -1};
  double out[3];
  ASSERT_TRUE(GramSchmidt(3, 2, 1e-14, 3, basis, v, out));
  EXPECT_NEAR(out[0], 0, 1e-15);
  EXPECT_NEAR(out[1], r, 1e-15);
  EXPECT_NEAR(out[2], -r, 1e-15);
  // A vector inside the span fails and leaves zeros.
  const double inside[] = {4, 2, 2};
  // Nonzero presets show that the failing call really writes the zeros.
  double zeros[3] = {7, 7, 7};
  EXPECT_FALSE(GramSchmidt(3, 2, 1e-14, 3, basis, inside, zeros));
  EXPECT_EQ(zeros[0], 0);
  EXPECT_EQ(zeros[1], 0);
  EXPECT_EQ(zeros[2], 0);
}

// For a case that fails, expected holds the zeros the call must leave in the output.
struct StartAxisCase {
  const char* name;
  int n, k;
  std::vector<double> basis;  // k vectors of n values
  bool ok;
  std::vector<double> expected;
};

// This overload takes no vector and starts from the axis with the smallest sum of squared
// components over the basis. On a tie the lowest index wins: basis e1 gives the weights 0, 1, 0,
// and e0 is chosen over e2.
TEST(UtlMdVecop, GramSchmidtStartsFromTheLeastRepresentedAxis) {
  const double r = 1 / std::sqrt(2.0);
  const std::vector<StartAxisCase> cases = {
      {"n2 basis e0 gives e1", 2, 1, {1, 0}, true, {0, 1}},
      {"no basis gives e0", 2, 0, {}, true, {1, 0}},
      {"n3 basis e1 gives e0", 3, 1, {0, 1, 0}, true, {1, 0, 0}},
      {"weights 0.5 0.5 0 start at e2", 3, 1, {r, r, 0}, true, {0, 0, 1}},
      {"complete basis fails", 2, 2, {1, 0, 0, 1}, false, {0, 0}},
  };
  for (const StartAxisCase& c : cases) {
    std::vector<double> out(c.n, 9.0);
    // The second c.n is the spacing between basis vectors, which are stored without gaps. With k =
    // 0 the basis is empty and data() may be null, so it must not be read.
    EXPECT_EQ(GramSchmidt(c.n, c.k, c.n, c.basis.data(), out.data()), c.ok) << c.name;
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-15) << c.name << " " << i;
  }
}

}  // namespace
