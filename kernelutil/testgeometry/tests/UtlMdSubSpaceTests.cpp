// Tests of the affine subspaces (constructors, projection, distances with
// their closest points, debug print) and of the sampled curve distances.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KorLa.h"
#include "UtlMdSubSpace.h"
#include "UtlMdVecop.h"
#include "UtlTestGeometrySupport.h"

namespace {

// The line t -> base + t * dir over [t0, t1] in dim() = base.size() space,
// with a count of evaluations.
class SubSpaceTestLine : public KorAp1MFunction {
 public:
  // Both arrays are taken by value and moved into the members. dir needs at least as many entries
  // as base, because native_value indexes both up to base.size().
  SubSpaceTestLine(KorArray<double> base, KorArray<double> dir, double t0, double t1)
      : base_(std::move(base)), dir_(std::move(dir)), t0_(t0), t1_(t1) {}
  int dim() const override { return static_cast<int>(base_.size()); }
  // Every index other than 0 yields t1_, so the curve has one span with ends t0_ and t1_.
  double bend_param(std::uint64_t i) const override { return i == 0 ? t0_ : t1_; }
  // The parameter is recorded before the NaN test, so failed evaluations count too. On NaN, out
  // stays unwritten; otherwise it needs room for dim() values.
  bool native_value(double t, double* out) const override {
    params_.push_back(t);
    if (std::isnan(t)) return false;
    for (std::size_t i = 0; i < base_.size(); ++i) out[i] = base_[i] + t * dir_[i];
    return true;
  }
  // Mutable because native_value is const; this also lets the tests clear the log on const curves
  // before counting the evaluations of a single call.
  mutable std::vector<double> params_;

 private:
  KorArray<double> base_, dir_;
  double t0_, t1_;
};

TEST(MdAffSubSpace, ConstructorsFromPointsAndFrames) {
  // The difference of the points is (2, 0), which normalises to the axis (1, 0) exactly, hence the
  // tolerance 0.
  const MdAffSubSpace line(utl_vec({1, 1}), utl_vec({3, 1}));
  EXPECT_EQ(line.dim_subspace(), 1);
  EXPECT_EQ(line.dim_ambient_space(), 2);
  EXPECT_TRUE(utl_near(line.adapted_frame().axis(0), utl_vec({1, 0}), 0));
  // Coinciding points leave no direction, so the result is a single point of dimension 0 and not a
  // failure.
  EXPECT_EQ(MdAffSubSpace(utl_vec({1, 1}), utl_vec({1, 1})).dim_subspace(), 0);
  // Points of different sizes give the empty subspace, recognisable by ambient dimension 0 and an
  // empty base point.
  EXPECT_EQ(MdAffSubSpace(utl_vec({1, 1}), utl_vec({1, 1, 1})).dim_ambient_space(), 0);
  EXPECT_TRUE(MdAffSubSpace(utl_vec({1, 1}), utl_vec({1, 1, 1})).some_point().empty());
  // The second difference (2, 0, 0) is a multiple of the first, so it adds no axis and the span
  // stays a line.
  EXPECT_EQ(MdAffSubSpace(utl_vec({0, 0, 0}), utl_vec({1, 0, 0}), utl_vec({2, 0, 0})).dim_subspace(), 1);
  EXPECT_EQ(MdAffSubSpace(utl_vec({0, 0, 0}), utl_vec({1, 0, 0}), utl_vec({0, 3, 0})).dim_subspace(), 2);
  EXPECT_EQ(MdAffSubSpace(utl_vec({0, 0}), utl_vec({1, 0}), utl_vec({0})).dim_ambient_space(), 0);
  EXPECT_EQ(MdAffSubSpace(utl_vec({1, 2, 3})).dim_subspace(), 0);
  EXPECT_EQ(MdAffSubSpace(utl_vec({1, 2, 3})).dim_ambient_space(), 3);
  EXPECT_EQ(MdAffSubSpace(KorArray<double>()).dim_ambient_space(), 0);
  // The point has 2 components but the frame lives in 3-space, which again gives the empty
  // subspace.
  EXPECT_EQ(MdAffSubSpace(utl_vec({1, 2}), MdOrthoFrame(3, 1)).dim_ambient_space(), 0);
  EXPECT_EQ(MdAffSubSpace(4, 2).dim_subspace(), 2);

  KorArray<KorArray<double>> points{utl_vec({0, 0}), utl_vec({1, 0}), utl_vec({2, 0})};
  const MdAffSubSpace spanned(points);
  EXPECT_EQ(spanned.dim_subspace(), 1);
  // The leading 2 asks for a dimension the collinear points cannot supply: they span only (1, 0),
  // and the frame is completed with (0, 1).
  const MdAffSubSpace whole(2, points);
  EXPECT_EQ(whole.dim_subspace(), 2);
  EXPECT_TRUE(utl_near(whole.adapted_frame().axis(1), utl_vec({0, 1}), 0));
  // One point of another size is enough to make the whole list yield the empty subspace.
  points.append(utl_vec({1, 2, 3}));
  EXPECT_EQ(MdAffSubSpace(points).dim_ambient_space(), 0);
  EXPECT_EQ(MdAffSubSpace(KorArray<KorArray<double>>()).dim_ambient_space(), 0);
  EXPECT_EQ(MdAffSubSpace(KorArray<KorArray<double>>{KorArray<double>()}).dim_ambient_space(), 0);
}

TEST(MdAffSubSpace, ProjectionTransformAndOrientation) {
  // The frame spans the first two coordinate axes, so this is the plane z = 5 and projecting onto
  // it replaces only the third component.
  const MdAffSubSpace plane(utl_vec({0, 0, 5}), MdOrthoFrame(3, 2));
  EXPECT_TRUE(utl_near(plane.project_point(utl_vec({1, 2, 3})), utl_vec({1, 2, 5}), 0));
  EXPECT_TRUE(plane.project_point(utl_vec({1, 2})).empty());
  MdAffSubSpace moved = plane;
  // The map shifts by (1, 1, 1), taking the base point (0, 0, 5) to (1, 1, 6) while the dimension
  // stays 2.
  moved.transform(MdAffineMap(utl_vec({1, 1, 1})));
  EXPECT_TRUE(utl_near(moved.some_point(), utl_vec({1, 1, 6}), 0));
  EXPECT_EQ(moved.dim_subspace(), 2);
  // Reversing the last axis, here (0, 1, 0), flips the orientation without changing the set of
  // points.
  moved.swap_orientation();
  EXPECT_TRUE(utl_near(moved.adapted_frame().axis(1), utl_vec({0, -1, 0}), 0));
  // A point has no axis to reverse, so the call must leave it as it is.
  MdAffSubSpace point(utl_vec({1, 2}));
  point.swap_orientation();
  EXPECT_EQ(point.dim_subspace(), 0);
}

// p is the expected closest point on a and q the one on b. Each case has a unique closest pair, so
// the points can be compared directly.
struct DistanceCase {
  const char* name;
  MdAffSubSpace a, b;
  double distance;
  KorArray<double> p, q;
};

TEST(MdAffSubSpace, DistanceWithClosestPoints) {
  const std::vector<DistanceCase> cases = {
      {"skew lines", MdAffSubSpace(utl_vec({0, 0, 0}), utl_vec({1, 0, 0})),
       MdAffSubSpace(utl_vec({0, 1, 1}), utl_vec({0, 2, 1})), 1, utl_vec({0, 0, 0}), utl_vec({0, 0, 1})},
      {"points", MdAffSubSpace(utl_vec({0, 0})), MdAffSubSpace(utl_vec({3, 4})), 5, utl_vec({0, 0}), utl_vec({3, 4})},
      {"point and plane", MdAffSubSpace(utl_vec({2, 3, 7})), MdAffSubSpace(utl_vec({0, 0, 1}), MdOrthoFrame(3, 2)), 6,
       utl_vec({2, 3, 7}), utl_vec({2, 3, 1})},
      {"line and point in 4-space", MdAffSubSpace(utl_vec({0, 0, 0, 0}), utl_vec({1, 1, 0, 0})),
       MdAffSubSpace(utl_vec({2, 0, 0, 3})), std::sqrt(11.0), utl_vec({1, 1, 0, 0}), utl_vec({2, 0, 0, 3})},
  };
  for (const DistanceCase& c : cases) {
    KorArray<double> p, q;
    // A preset that no rank would equal, so the check below can tell whether distance wrote to r.
    int r = -7;
    EXPECT_NEAR(c.a.distance(c.b, p, q, r), c.distance, 1e-13) << c.name;
    EXPECT_TRUE(utl_near(p, c.p, 1e-13)) << c.name;
    EXPECT_TRUE(utl_near(q, c.q, 1e-13)) << c.name;
    // Independent check: p on a, q on b.
    EXPECT_TRUE(utl_near(c.a.project_point(p), p, 1e-13)) << c.name;
    // A point lies on a subspace exactly when projection leaves it in place, so this holds without
    // relying on the tabulated points.
    EXPECT_TRUE(utl_near(c.b.project_point(q), q, 1e-13)) << c.name;
    // Between two points there are no directions to solve for, and r keeps its preset value.
    if (c.a.dim_subspace() + c.b.dim_subspace() == 0) {
      EXPECT_EQ(r, -7) << c.name;
    }
  }
}

TEST(MdAffSubSpace, DistanceOfMismatchedSubspacesIsTheSentinel) {
  // The presets differ in size and value from any result for these spaces, so the later checks
  // show that the outputs stay untouched on failure.
  KorArray<double> p = utl_vec({9}), q = utl_vec({8});
  int r = 3;
  EXPECT_EQ(MdAffSubSpace(2, 1).distance(MdAffSubSpace(3, 1), p, q, r), -1e20);
  // Two empty subspaces agree in ambient dimension 0 but still have no points to measure between,
  // so they give the sentinel as well.
  EXPECT_EQ(MdAffSubSpace().distance(MdAffSubSpace(), p, q, r), -1e20);
  EXPECT_TRUE(utl_near(p, utl_vec({9}), 0));
  EXPECT_TRUE(utl_near(q, utl_vec({8}), 0));
  EXPECT_EQ(r, 3);
}

TEST(MdAffSubSpace, DebugPrintsLineByLine) {
  KorBufferJournal journal;
  const MdAffSubSpace line(utl_vec({1, 2}), utl_vec({1, 3}));
  // The second argument sets the detail: 1 prints nothing, 2 the dimensions, 3 also the base point
  // and the frame.
  line.debug(journal, 1, 0);
  EXPECT_EQ(journal.text().str(), "");
  line.debug(journal, 2, 0);
  EXPECT_EQ(journal.text().str(),
            "MdAffSubSpace begin {\n"
            "\n"
            "  1-dimensional subspace of the Euclidean space of dimension 2\n"
            "\n"
            "MdAffSubSpace end   }\n");
  // The journal accumulates text, so it is emptied before the next comparison. Width 3 fixes the
  // column spacing of the numbers expected below.
  journal.clear();
  journal.set_width(3);
  line.debug(journal, 3, 0);
  EXPECT_EQ(journal.text().str(),
            "MdAffSubSpace begin {\n"
            "\n"
            "  1-dimensional subspace of the Euclidean space of dimension 2\n"
            "\n"
            "  Here is some point I pass through:\n"
            "    1   2\n"
            "\n"
            "  And this is some orthonormal basis of my vector space:\n"
            "  {  Debug MdOrthoFrame begin \n"
            "\n"
            "    1-frame in 2-space.\n"
            "\n"
            "    Axes:      0   1\n"
            "\n"
            "MdAffSubSpace end   }\n");
}

TEST(UtlMdDist, SampledDistancesOfCurves) {
  // f(t) = (t, 0) and g(t) = (t, 1 + t), so their difference at equal parameters is (0, 1 + t).
  const SubSpaceTestLine f(utl_vec({0, 0}), utl_vec({1, 0}), 0, 2);
  const SubSpaceTestLine g(utl_vec({0, 1}), utl_vec({1, 1}), 0, 2);
  const SubSpaceTestLine other_range(utl_vec({0, 0}), utl_vec({1, 0}), 0, 3);
  EXPECT_EQ(utl_md_dist(f, f, 10), 0);
  // |(0, 1 + t)| is largest at t = 2.
  EXPECT_DOUBLE_EQ(utl_md_dist(f, g, 5), 3);
  // Curves over different parameter ranges are not compared; the large value 1e20 reports that,
  // although both follow the same formula.
  EXPECT_EQ(utl_md_dist(f, other_range, 10), 1e20);
  // A count of 0 gives 0 even for the mismatched ranges, so the count takes precedence over the
  // range check.
  EXPECT_EQ(utl_md_dist(f, other_range, 0), 0);
  EXPECT_EQ(utl_md_dist(f, g, -4), 0);
  // Count 1 samples the start parameter.
  g.params_.clear();
  // At t = 0 the difference is (0, 1), hence 1 and not the maximum 3.
  EXPECT_DOUBLE_EQ(utl_md_dist(f, g, 1), 1);
  ASSERT_EQ(g.params_.size(), 1u);
  EXPECT_EQ(g.params_[0], 0);

  const KorArray<double> point = utl_vec({1, 3});
  // The three samples t = 0, 1, 2 lie at distances sqrt(10), 3 and sqrt(10) from (1, 3), so the
  // minimum is at the middle sample and the maximum at the ends.
  EXPECT_DOUBLE_EQ(utl_md_dist_max(point, f, 3), std::sqrt(10.0));
  EXPECT_DOUBLE_EQ(utl_md_dist_min(point, f, 3), 3);
  // With nothing to sample or with mismatched dimensions, the minimum stays at 1e20 and the
  // maximum at -1e20, so any real distance would replace them.
  EXPECT_EQ(utl_md_dist_min(point, f, 0), 1e20);
  EXPECT_EQ(utl_md_dist_max(point, f, -2), -1e20);
  EXPECT_EQ(utl_md_dist_max(utl_vec({1, 2, 3}), f, 3), -1e20);
  EXPECT_EQ(utl_md_dist_min(utl_vec({1}), f, 3), 1e20);
  // Drops the parameters logged by the calls above, so the size check counts one call only.
  f.params_.clear();
  EXPECT_DOUBLE_EQ(utl_md_dist_max(point, f, 1), std::sqrt(10.0));
  ASSERT_EQ(f.params_.size(), 1u);
  EXPECT_EQ(f.params_[0], 0);
}

}  // namespace
