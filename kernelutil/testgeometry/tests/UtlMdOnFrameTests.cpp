// Tests of the n-space frames and affine maps: constructors as tables,
// completion and complements, projections, permutation, translation,
// placement and rotation maps, inverses and products, and the debug prints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "KorAssertionRecorder.h"
#include "UtlMdOnFrame.h"
#include "UtlMdVecop.h"
#include "UtlTestGeometrySupport.h"

namespace {

// Image of a point (or vector) under a map, as a new array.
KorArray<double> frame_test_image(const MdAffineMap& g, KorArray<double> x, bool point = true) {
  // The map works in place on x, which was passed by value, so the caller's array stays as it was.
  // Points take the translation row of the matrix, vectors only the linear part.
  if (point) {
    g.act_on_points(x);
  } else {
    g.act_on_vectors(x);
  }
  return x;
}

// Whether the frame's axes are orthonormal (independently of the constructors).
bool frame_test_orthonormal(const MdOrthoFrame& F, double tol) {
  // Checks all pairs (i, j): 1 is expected on the diagonal for unit length, 0 elsewhere for right
  // angles. A frame without axes passes.
  for (int i = 0; i < F.dim_frame_space(); ++i) {
    for (int j = 0; j < F.dim_frame_space(); ++j) {
      const double dot = md_scalar_product(F.axis(i), F.axis(j));
      if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > tol) return false;
    }
  }
  return true;
}

// Lets a test write a matrix column by column, so that {{1, 0, 0}, {2, 0, 0}} with 3 rows becomes
// a 3 x 2 matrix. Each inner list needs at least that many rows of entries, since the indexing
// does not check.
KorLaDblMat frame_test_columns(int rows, const std::vector<std::vector<double>>& columns) {
  KorLaDblMat M(rows, static_cast<int>(columns.size()), 0.0);
  for (int j = 0; j < M.cols(); ++j) {
    for (int i = 0; i < rows; ++i) M(i, j) = columns[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)];
  }
  return M;
}

// One row of the constructor table. The frame is built together with the table; n and k are the
// expected dimensions of the space and of the frame, and axes must hold k entries.
struct FrameCase {
  const char* name;
  MdOrthoFrame frame;
  int n, k;
  std::vector<KorArray<double>> axes;
};

TEST(MdOrthoFrame, ConstructorsGiveTheExpectedAxes) {
  // An impossible k gives the 0-frame of 0-space, while k = 0 in 3-space keeps the 3. Without a
  // given k, dependent columns are dropped: (2, 0, 0) is parallel to the first, so the second axis
  // comes from the third column. With a given k the gap is filled from the coordinate axes: (0, 2,
  // 0) becomes (0, 1, 0), the parallel (0, 5, 0) is dropped and (1, 0, 0) takes its place.
  const std::vector<FrameCase> cases = {
      {"first axes", MdOrthoFrame(3, 2), 3, 2, {utl_vec({1, 0, 0}), utl_vec({0, 1, 0})}},
      {"no axes", MdOrthoFrame(3, 0), 3, 0, {}},
      {"k above n", MdOrthoFrame(2, 3), 0, 0, {}},
      {"negative k", MdOrthoFrame(2, -1), 0, 0, {}},
      {"no space", MdOrthoFrame(0, 0), 0, 0, {}},
      {"spanned drops dependent",
       MdOrthoFrame(frame_test_columns(3, {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}})),
       3,
       2,
       {utl_vec({1, 0, 0}), utl_vec({0, 1, 0})}},
      {"spanned all dependent", MdOrthoFrame(frame_test_columns(2, {{0, 0}, {0, 0}})), 2, 0, {}},
      {"k from one column",
       MdOrthoFrame(2, frame_test_columns(3, {{0, 0, 1}})),
       3,
       2,
       {utl_vec({0, 0, 1}), utl_vec({1, 0, 0})}},
      {"k replaces a dependent column",
       MdOrthoFrame(2, frame_test_columns(3, {{0, 2, 0}, {0, 5, 0}})),
       3,
       2,
       {utl_vec({0, 1, 0}), utl_vec({1, 0, 0})}},
      {"k above rows", MdOrthoFrame(4, frame_test_columns(3, {{1, 0, 0}})), 0, 0, {}},
      {"empty matrix", MdOrthoFrame(KorLaDblMat()), 0, 0, {}},
  };
  for (const FrameCase& c : cases) {
    EXPECT_EQ(c.frame.dim_ambient_space(), c.n) << c.name;
    // The dimension has to match before the axes are read one by one below, so a mismatch ends the
    // test here.
    ASSERT_EQ(c.frame.dim_frame_space(), c.k) << c.name;
    for (int i = 0; i < c.k; ++i) EXPECT_TRUE(utl_near(c.frame.axis(i), c.axes[i], 1e-15)) << c.name << " " << i;
  }
}

TEST(MdOrthoFrame, GeneralColumnsGiveAnOrthonormalBasisOfTheirSpan) {
  const KorLaDblMat M = frame_test_columns(4, {{1, 2, 0, 1}, {3, -1, 2, 0}, {4, 1, 2, 1}});  // third = first + second
  const MdOrthoFrame F(M);
  // The third column adds nothing to the span, so three columns give two axes.
  ASSERT_EQ(F.dim_frame_space(), 2);
  EXPECT_TRUE(frame_test_orthonormal(F, 1e-14));
  // Every column lies in the span: its normal component vanishes.
  for (int j = 0; j < 3; ++j) {
    KorArray<double> col(4, 0.0);
    for (int i = 0; i < 4; ++i) col[i] = M(i, j);
    // The dropped third column is tested as well, which shows that leaving it out lost no
    // direction.
    EXPECT_LT(md_length(F.normal_component(col)), 1e-13) << j;
  }
}

TEST(MdOrthoFrame, NotANumberColumnsAreDroppedLikeDependentOnes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const MdOrthoFrame F(frame_test_columns(3, {{nan, 0, 0}, {0, 2, 0}}));
  // Only (0, 2, 0) survives, and it becomes axis 0 rather than keeping its column number 1.
  ASSERT_EQ(F.dim_frame_space(), 1);
  EXPECT_TRUE(utl_near(F.axis(0), utl_vec({0, 1, 0}), 0));
  // With two axes asked for and the only column unusable, both axes have to come from the
  // completion.
  const MdOrthoFrame G(2, frame_test_columns(3, {{nan, 1, 0}}));
  ASSERT_EQ(G.dim_frame_space(), 2);
  EXPECT_TRUE(frame_test_orthonormal(G, 1e-15));
}

TEST(MdOrthoFrame, CompleteNormalFrameAndComponents) {
  MdOrthoFrame F(3, 2);
  // The two axes already there stay in place and the missing direction is appended as axis 2.
  F.complete();
  ASSERT_EQ(F.dim_frame_space(), 3);
  EXPECT_TRUE(utl_near(F.axis(2), utl_vec({0, 0, 1}), 0));

  MdOrthoFrame normal;
  // The frame holds e0, so its normal frame is made of e1 and e2 in that order.
  MdOrthoFrame(3, 1).normal_frame(normal);
  ASSERT_EQ(normal.dim_frame_space(), 2);
  EXPECT_EQ(normal.dim_ambient_space(), 3);
  EXPECT_TRUE(utl_near(normal.axis(0), utl_vec({0, 1, 0}), 0));
  EXPECT_TRUE(utl_near(normal.axis(1), utl_vec({0, 0, 1}), 0));
  MdOrthoFrame none;
  // A full frame leaves no normal direction, but the result still keeps the dimension 3 of the
  // space.
  MdOrthoFrame(3, 3).normal_frame(none);
  EXPECT_EQ(none.dim_frame_space(), 0);
  EXPECT_EQ(none.dim_ambient_space(), 3);

  const MdOrthoFrame plane(3, 2);
  // The two components add up to the vector, (1, 2, 0) + (0, 0, 3). With coordinate axes nothing
  // is rounded, so the tolerance can be 0.
  EXPECT_TRUE(utl_near(plane.frame_component(utl_vec({1, 2, 3})), utl_vec({1, 2, 0}), 0));
  EXPECT_TRUE(utl_near(plane.normal_component(utl_vec({1, 2, 3})), utl_vec({0, 0, 3}), 0));
  // A vector of the wrong size gives an empty array. That differs from the case without axes
  // below, where the result is a zero vector of full size.
  EXPECT_TRUE(plane.frame_component(utl_vec({1, 2})).empty());
  EXPECT_TRUE(plane.normal_component(utl_vec({1, 2})).empty());
  EXPECT_TRUE(utl_near(MdOrthoFrame(3, 0).frame_component(utl_vec({1, 2, 3})), utl_vec({0, 0, 0}), 0));
}

TEST(MdOrthoFrame, BadAxisIndexReportsAndChangesNothing) {
  KorAssertionRecorder recorder;
  MdOrthoFrame F(3, 2);
  EXPECT_TRUE(F.axis(5).empty());
  EXPECT_TRUE(F.axis(-1).empty());
  // The count is taken after the two axis calls and before revert_axis, so it says nothing about
  // whether revert_axis reports a bad index.
  EXPECT_EQ(recorder.count(), 2u);
  EXPECT_EQ(recorder.records()[0].stem, "utl_md_onframe");
  F.revert_axis(5);
  F.revert_axis(-1);
  EXPECT_TRUE(utl_near(F.axis(0), utl_vec({1, 0, 0}), 0));
  // A valid index only changes the sign of that axis.
  F.revert_axis(1);
  EXPECT_TRUE(utl_near(F.axis(1), utl_vec({0, -1, 0}), 0));
}

TEST(MdOrthoFrame, TransformUsesTheLinearPartAndDropsCollapsedAxes) {
  MdOrthoFrame F(2, 1);
  // Row i of the matrix is the image of axis i. With the rows (0, 1) and (-1, 0) the map takes e0
  // to e1, a quarter turn.
  MdAffineMap turn(2);
  turn.mat()(0, 0) = 0;
  turn.mat()(0, 1) = 1;
  turn.mat()(1, 0) = -1;
  turn.mat()(1, 1) = 0;
  turn.mat()(2, 0) = 50;  // translation plays no part
  F.transform(turn);
  ASSERT_EQ(F.dim_frame_space(), 1);
  EXPECT_TRUE(utl_near(F.axis(0), utl_vec({0, 1}), 0));

  MdOrthoFrame G(2, 2);
  MdAffineMap flatten(2);
  flatten.mat()(1, 1) = 0;  // e1 goes to 0
  G.transform(flatten);
  // The image of e1 has length 0 and cannot be an axis, so the 2-frame shrinks to a 1-frame.
  EXPECT_EQ(G.dim_frame_space(), 1);
  MdOrthoFrame H(3, 1);
  H.transform(MdAffineMap(2));  // other dimension: nothing
  EXPECT_EQ(H.dim_ambient_space(), 3);
  EXPECT_EQ(H.dim_frame_space(), 1);
}

TEST(MdAffineMap, IdentityTranslationAndPermutation) {
  const MdAffineMap id(3);
  EXPECT_EQ(id.dim(), 3);
  EXPECT_TRUE(id.is_rigid_motion());
  // Dimension -1 marks the empty map. It is not the same as the map of 0-space, whose dimension is
  // 0, though neither counts as a rigid motion.
  EXPECT_EQ(MdAffineMap().dim(), -1);
  EXPECT_FALSE(MdAffineMap().is_rigid_motion());
  EXPECT_FALSE(MdAffineMap(0).is_rigid_motion());

  const MdAffineMap shift(utl_vec({1, 2}));
  EXPECT_TRUE(utl_near(frame_test_image(shift, utl_vec({0, 0})), utl_vec({1, 2}), 0));
  // The same map applied to a vector leaves it alone, because a translation moves points only.
  EXPECT_TRUE(utl_near(frame_test_image(shift, utl_vec({1, 0}), false), utl_vec({1, 0}), 0));
  // The braces matter: with round ones this line would declare a function. An empty shift gives a
  // map of dimension 0 whose single entry is 0, not the 1 of an identity.
  const MdAffineMap no_shift{KorArray<double>()};
  EXPECT_EQ(no_shift.dim(), 0);
  EXPECT_EQ(no_shift.mat()(0, 0), 0.0);

  // One row of the permutation table. An empty image_of_123 means that only the dimension is
  // checked, as for the swap, which acts on 2-space and cannot take three values.
  struct PermutationCase {
    const char* name;
    int n;
    KorArray<int> p;
    int dim;
    KorArray<double> image_of_123;
  };
  // Component i moves to place p[i]. For {1, 2, 0} the 1 goes to place 1, the 2 to place 2 and the
  // 3 to place 0, giving (3, 1, 2). A shorter p leaves the later components alone. Entries are
  // measured against the length of p: in {2, 0} the 2 is out of range although 3-space has such a
  // coordinate, and the identity remains. A repeated entry or a p longer than n gives the empty
  // map.
  const std::vector<PermutationCase> cases = {
      {"swap", 2, {1, 0}, 2, {}},
      {"cycle", 3, {1, 2, 0}, 3, utl_vec({3, 1, 2})},
      {"prefix", 3, {1, 0}, 3, utl_vec({2, 1, 3})},
      {"empty p", 3, {}, 3, utl_vec({1, 2, 3})},
      {"not a permutation", 2, {0, 0}, -1, {}},
      {"too long", 2, {0, 1, 2}, -1, {}},
      {"out of range stops at once", 3, {2, 0}, 3, utl_vec({1, 2, 3})},
      {"no space", 0, {}, -1, {}},
  };
  for (const PermutationCase& c : cases) {
    const MdAffineMap g(c.n, c.p);
    EXPECT_EQ(g.dim(), c.dim) << c.name;
    if (!c.image_of_123.empty()) {
      EXPECT_TRUE(utl_near(frame_test_image(g, utl_vec({1, 2, 3})), c.image_of_123, 0)) << c.name;
    }
  }
  const MdAffineMap swap(2, KorArray<int>{1, 0});
  EXPECT_TRUE(utl_near(frame_test_image(swap, utl_vec({5, 7})), utl_vec({7, 5}), 0));
}

TEST(MdAffineMap, PlacementSendsFrameCoordinatesToAmbientPoints) {
  // Makes (r, r, 0) a unit vector, so that the frame axis equals the column.
  const double r = 1 / std::sqrt(2.0);
  const MdOrthoFrame F(frame_test_columns(3, {{r, r, 0}}));
  const KorArray<double> origin = utl_vec({1, 2, 3});
  // The frame has one axis only, yet the map covers all of 3-space and is rigid, so the other two
  // directions are completed to an orthonormal basis.
  const MdAffineMap P(origin, F);
  ASSERT_EQ(P.dim(), 3);
  EXPECT_TRUE(P.is_rigid_motion());
  // x -> origin + sum x_i a_i: the first frame coordinate runs along (r, r, 0).
  EXPECT_TRUE(utl_near(frame_test_image(P, utl_vec({2, 0, 0})), utl_vec({1 + 2 * r, 2 + 2 * r, 3}), 1e-14));
  EXPECT_TRUE(utl_near(frame_test_image(P, utl_vec({0, 0, 0})), origin, 0));
  // The origin must have as many components as the space of the frame; 2 against 3 gives the empty
  // map.
  EXPECT_EQ(MdAffineMap(utl_vec({1, 2}), F).dim(), -1);
  EXPECT_EQ(MdAffineMap(KorArray<double>(), MdOrthoFrame()).dim(), -1);
}

TEST(MdAffineMap, RotationTurnsTheFirstAxisTowardsTheSecond) {
  const double pi = std::acos(-1.0);
  // The turn happens in the plane of the two frame axes, by a quarter from e0 towards e1. The
  // direction normal to that plane stays fixed, as the check with (0, 0, 1) shows.
  const MdAffineMap R(utl_vec({0, 0, 0}), MdOrthoFrame(3, 2), pi / 2);
  ASSERT_EQ(R.dim(), 3);
  EXPECT_TRUE(R.is_rigid_motion());
  EXPECT_TRUE(utl_near(frame_test_image(R, utl_vec({1, 0, 0})), utl_vec({0, 1, 0}), 1e-15));
  EXPECT_TRUE(utl_near(frame_test_image(R, utl_vec({0, 0, 1})), utl_vec({0, 0, 1}), 1e-15));
  // About a point off the origin: that point and its normal line stay.
  const MdAffineMap Q(utl_vec({1, 1, 0}), MdOrthoFrame(3, 2), pi);
  EXPECT_TRUE(utl_near(frame_test_image(Q, utl_vec({1, 1, 5})), utl_vec({1, 1, 5}), 1e-14));
  // The point lies one unit to the right of the centre (1, 1, 0), so half a turn puts it one unit
  // to the left.
  EXPECT_TRUE(utl_near(frame_test_image(Q, utl_vec({2, 1, 0})), utl_vec({0, 1, 0}), 1e-14));
  // The frame must have exactly two axes to name a plane of rotation; three give the empty map, as
  // does a centre of the wrong size.
  EXPECT_EQ(MdAffineMap(utl_vec({0, 0, 0}), MdOrthoFrame(3, 3), 1.0).dim(), -1);
  EXPECT_EQ(MdAffineMap(utl_vec({0, 0}), MdOrthoFrame(3, 2), 1.0).dim(), -1);
}

TEST(MdAffineMap, ConjugateActsInFrameCoordinates) {
  // A translation by 1 along the first frame axis, the frame being (e1) at (5, 5).
  const MdAffineMap shift(utl_vec({1, 0}));
  // The first frame axis is (0, 1), so a shift by 1 in frame coordinates is a shift by (0, 1) in
  // the plane: (3, 4) goes to (3, 5). The origin (5, 5) drops out, because a translation is the
  // same about every point.
  const MdAffineMap g(shift, utl_vec({5, 5}), MdOrthoFrame(frame_test_columns(2, {{0, 1}})));
  ASSERT_EQ(g.dim(), 2);
  EXPECT_TRUE(utl_near(frame_test_image(g, utl_vec({3, 4})), utl_vec({3, 5}), 1e-14));
  // An empty placement makes the identity of 0-space.
  const MdAffineMap h(shift, utl_vec({5, 5}), MdOrthoFrame(3, 1));
  // The origin has two components and the frame lies in 3-space, so no placement can be made from
  // them.
  EXPECT_EQ(h.dim(), 0);
  EXPECT_EQ(h.mat()(0, 0), 1.0);
}

TEST(MdAffineMap, InversesAndProducts) {
  const double pi = std::acos(-1.0);
  const MdAffineMap R(utl_vec({1, -2, 3}), MdOrthoFrame(3, 2), 0.7);
  const MdAffineMap T(utl_vec({4, 5, 6}));
  const MdAffineMap g = R * T;
  ASSERT_TRUE(g.is_rigid_motion());
  // Multiplying by the inverse has to undo both the turn and the shift. The matrix is 4 x 4 for
  // 3-space, since the translation takes an extra row.
  const MdAffineMap one = g * g.inv();
  const KorLaDblMat identity(4, 4, 1.0);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(one.mat()(i, j), identity(i, j), 1e-13) << i << " " << j;
  }
  // a * b: a first, then b.
  const KorArray<double> x = utl_vec({1, 1, 1});
  // Applying R to the point and then T to the result has to equal one application of the product.
  // The turn and the shift do not commute here, so a reversed product would fail.
  EXPECT_TRUE(utl_near(frame_test_image(g, x), frame_test_image(T, frame_test_image(R, x)), 1e-13));
  // A reflection is a rigid motion.
  MdAffineMap mirror(2);
  // The determinant is -1 here, but lengths are kept, and that is enough.
  mirror.mat()(1, 1) = -1;
  EXPECT_TRUE(mirror.is_rigid_motion());
  // A general affine map is inverted through the whole matrix.
  MdAffineMap a(2);
  a.mat()(0, 0) = 2;
  a.mat()(0, 1) = 1;
  a.mat()(1, 1) = 3;
  a.mat()(2, 0) = 4;
  EXPECT_FALSE(a.is_rigid_motion());
  // The map takes (0.5, -2) to (0.5 * 2 + 4, 0.5 * 1 - 2 * 3) = (5, -5.5), and the inverse has to
  // bring it back.
  EXPECT_TRUE(utl_near(frame_test_image(a.inv(), frame_test_image(a, utl_vec({0.5, -2}))), utl_vec({0.5, -2}), 1e-14));
  // Mismatched dimensions: the identity of 0-space; *= changes nothing.
  const MdAffineMap mixed = MdAffineMap(2) * MdAffineMap(3);
  EXPECT_EQ(mixed.dim(), 0);
  EXPECT_EQ(mixed.mat()(0, 0), 1.0);
  MdAffineMap kept = T;
  kept *= MdAffineMap(2);
  // Compares the whole matrix exactly, since a refused product must not even rewrite an entry.
  EXPECT_EQ(kept.mat(), T.mat());
  // Multiplying on the right adds R as the later step, so the image below is R applied after T.
  kept *= R;
  EXPECT_TRUE(utl_near(frame_test_image(kept, x), frame_test_image(R, frame_test_image(T, x)), 1e-13));
  // Two empty maps make the empty map.
  EXPECT_EQ((MdAffineMap() * MdAffineMap()).dim(), -1);
  // Inverting the empty map gives the empty map again and not an identity.
  EXPECT_EQ(MdAffineMap().inv().dim(), -1);
  (void)pi;
}

TEST(MdAffineMap, SingularMapInvertsWithoutCrashing) {
  // The recorder's count is never read, so the test leaves open whether the inversion reports
  // anything. Only the dimension of the result is fixed, not its entries.
  KorAssertionRecorder recorder;
  MdAffineMap flat(2);
  flat.mat()(1, 1) = 0;
  const MdAffineMap inverse = flat.inv();
  EXPECT_EQ(inverse.dim(), 2);
}

TEST(MdAffineMap, ActsOnWholeVectorsOnly) {
  const MdAffineMap T(utl_vec({1, 1, 1}));
  // Seven values hold two whole points of 3-space and one left over. The last 9 belongs to no
  // whole point and must stay.
  KorArray<double> values = utl_vec({0, 0, 0, 1, 2, 3, 9});
  T.act_on_points(values);
  EXPECT_TRUE(utl_near(values, utl_vec({1, 1, 1, 2, 3, 4, 9}), 0));
  double raw[3] = {1, 2, 3};
  // Maps of dimension -1 and 0 have nothing to act on, and neither does a count of 0 or -2, so the
  // raw array keeps its values through all four calls.
  MdAffineMap().act_on_points(1, raw);
  MdAffineMap(0).act_on_vectors(1, raw);
  T.act_on_points(0, raw);
  T.act_on_points(-2, raw);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[2], 3);
  KorArray<double> nan_point = utl_vec({std::numeric_limits<double>::quiet_NaN(), 0, 0});
  T.act_on_points(nan_point);
  EXPECT_TRUE(std::isnan(nan_point[0]));
  EXPECT_TRUE(std::isnan(nan_point[1]));  // 0 * NaN in the linear part
}

TEST(MdAffineMap, PointAndNormalConstructorGivesTheIdentity) {
  const MdAffineMap g(utl_vec({1, 2, 3}), utl_vec({0, 1, 1}));
  ASSERT_EQ(g.dim(), 3);
  // Neither the point nor the normal shows in the result; only the dimension is taken from them.
  EXPECT_TRUE(utl_near(frame_test_image(g, utl_vec({4, -1, 2})), utl_vec({4, -1, 2}), 1e-14));
  // A zero normal has no direction, so the empty map results. The next line gets the same from
  // sizes that differ.
  EXPECT_EQ(MdAffineMap(utl_vec({1, 2, 3}), utl_vec({0, 0, 0})).dim(), -1);
  EXPECT_EQ(MdAffineMap(utl_vec({1, 2}), utl_vec({0, 0, 1})).dim(), -1);
}

TEST(MdAffineMap, DebugPrintsLineByLine) {
  KorBufferJournal journal;
  // Level 1 prints nothing, level 2 names the kind of map, and level 3 adds the matrix, as the map
  // below shows. The last argument indents the whole block, by 2 in the second call.
  MdAffineMap(3).debug(journal, 1, 0);
  EXPECT_EQ(journal.text().str(), "");
  MdAffineMap(3).debug(journal, 2, 2);
  EXPECT_EQ(journal.text().str(),
            "  MdAffineMap begin {\n"
            "\n"
            "    Rigid motion of the 3-dimensional space.\n"
            "\n"
            "  MdAffineMap end   }\n");
  // The journal collects text across calls, so it is emptied before each new comparison.
  journal.clear();
  MdAffineMap shear(1);
  // A factor of 2 changes lengths, so the heading says affine map instead of rigid motion.
  shear.mat()(0, 0) = 2;
  shear.debug(journal, 3, 0);
  EXPECT_EQ(journal.text().str(),
            "MdAffineMap begin {\n"
            "\n"
            "  Affine map of the 1-dimensional space.\n"
            "  KorLaDblMat 2 x 2\n"
            "                   2                0\n"
            "                   0                1\n"
            "\n"
            "MdAffineMap end   }\n");
}

TEST(MdOrthoFrame, DebugPrintsLineByLine) {
  KorBufferJournal journal;
  MdOrthoFrame(3, 2).debug(journal, 1, 0);
  EXPECT_EQ(journal.text().str(), "");
  // Level 2 stops after the dimensions; the axes need level 3.
  MdOrthoFrame(3, 2).debug(journal, 2, 0);
  EXPECT_EQ(journal.text().str(),
            "{  Debug MdOrthoFrame begin \n"
            "\n"
            "  2-frame in 3-space.\n");
  journal.clear();
  // The narrower width shortens the number columns, and the expected spacing below depends on it.
  journal.set_width(4);
  MdOrthoFrame(3, 2).debug(journal, 3, 0);
  EXPECT_EQ(journal.text().str(),
            "{  Debug MdOrthoFrame begin \n"
            "\n"
            "  2-frame in 3-space.\n"
            "\n"
            "  Axes:     1    0    0\n");
  journal.clear();
  // Without axes the text stops right after the heading, with no line end.
  MdOrthoFrame(2, 0).debug(journal, 3, 0);
  EXPECT_EQ(journal.text().str(),
            "{  Debug MdOrthoFrame begin \n"
            "\n"
            "  0-frame in 2-space.\n"
            "\n"
            "  Axes:");
}

}  // namespace
