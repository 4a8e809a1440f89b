// The refit: a curve and a surface sampled from their own basis are
// recovered; end levels keep end points and derivatives; direction,
// smoothing and refusals; the grid forms with heights and masked samples.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <vector>

#include "KorBrSurfaceCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"

namespace {

// Checks the least-squares refit by building splines with known control points, sampling them and
// asking KorDMApprox to bring a differently shaped spline on the same basis back to them. When the
// data lies in the spline space the control points must agree almost exactly; for other data two
// routes to the same answer are compared. The helpers supply curves and surfaces whose lift
// argument changes the shape but not the basis, so one lift serves as target and another as
// starting state. The displacement tests instead overwrite a work surface with a field of offsets.
// Refusal checks also verify that control points stay unchanged.
KorCgSplineCurve approx_curve(double lift) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 2.0), 6, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    pts.append(Kor3dPoint(static_cast<double>(i), lift * std::sin(1.7 * i), lift * std::cos(0.9 * i)));
  return KorCgSplineCurve(basis, pts);
}

// The net has 6 x 4 control points, cubic in u and quadratic in v, listed with u fastest. lift
// changes z only, so surfaces of different lift share x and y exactly; the tests with a direction
// rely on that.
KorCgSplineSurface approx_surface(double lift) {
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 4, 1);
  const KorSbQrtBSpline bv(2, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> pts;
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (std::size_t i = 0; i < bu.n_coeff(); ++i)
      pts.append(Kor3dPoint(static_cast<double>(i), static_cast<double>(j), lift * std::sin(1.0 * i + 2.0 * j)));
  return KorCgSplineSurface(bu, bv, pts, nullptr, true);
}

// Appends 41 evenly spaced samples over the whole range [0, 2] of approx_curve, so the arrays must
// come in empty.
void approx_samples(const KorCgSplineCurve& c, KorArray<double>& t, KorArray<Kor3dPoint>& p) {
  for (int i = 0; i <= 40; ++i) {
    t.append(2.0 * i / 40.0);
    p.append(c.position(t.last()));
  }
}

}  // namespace

TEST(KorDMApprox, RecoversACurveSampledFromItsOwnBasis) {
  const KorCgSplineCurve target = approx_curve(1.0);
  KorArray<double> t;
  KorArray<Kor3dPoint> p;
  approx_samples(target, t, p);
  // Starts from another lift, so agreement with the target can only come from the fit.
  KorCgSplineCurve work = approx_curve(0.2);
  KorDMApprox approx;
  ASSERT_TRUE(approx.curve(&work, t, p));
  EXPECT_LT(approx.get_deviation(), 1e-9);
  for (std::size_t i = 0; i < work.n_control_points(); ++i) {
    EXPECT_NEAR((work.control_point(i) - target.control_point(i)).length(), 0.0, 1e-9) << i;
  }
}

TEST(KorDMApprox, RecoversASurfaceSampledFromItsOwnBasis) {
  const KorCgSplineSurface target = approx_surface(1.0);
  KorArray<KorUVPar> uv;
  KorArray<Kor3dPoint> p;
  // 13 x 13 samples face 6 x 4 unknown control points; v runs fastest here.
  for (int i = 0; i <= 12; ++i)
    for (int j = 0; j <= 12; ++j) {
      uv.append(KorUVPar(i / 12.0, j / 12.0));
      p.append(target.position(uv.last()));
    }
  KorCgSplineSurface work = approx_surface(-0.5);
  KorDMApprox approx;
  ASSERT_TRUE(approx.surface(&work, uv, p));
  EXPECT_LT(approx.get_deviation(), 1e-9);
  for (std::size_t i = 0; i < work.n_control_points_u(); ++i)
    for (std::size_t j = 0; j < work.n_control_points_v(); ++j) {
      EXPECT_NEAR((work.control_point(i, j) - target.control_point(i, j)).length(), 0.0, 1e-9);
    }
  // Levels on surfaces keep the outer rows; with a direction only heights move.
  KorCgSplineSurface kept = approx_surface(-0.5);
  const Kor3dDirection up(0, 0, 1);
  // Level 1 at both ends holds the outermost rows and columns, and the direction limits the
  // remaining points to z.
  ASSERT_TRUE(approx.surface(&kept, uv, p, nullptr, &up, 1, 1));
  const KorCgSplineSurface before = approx_surface(-0.5);
  for (std::size_t i = 0; i < kept.n_control_points_u(); ++i)
    for (std::size_t j = 0; j < kept.n_control_points_v(); ++j) {
      // Compared for exact equality: coordinates across the direction must not be touched at all,
      // not even by rounding.
      EXPECT_EQ(kept.control_point(i, j).x(), before.control_point(i, j).x());
      EXPECT_EQ(kept.control_point(i, j).y(), before.control_point(i, j).y());
      const bool outer = i == 0 || j == 0 || i + 1 == kept.n_control_points_u() || j + 1 == kept.n_control_points_v();
      if (outer) {
        EXPECT_EQ(kept.control_point(i, j), before.control_point(i, j));
      }
    }
}

TEST(KorDMApprox, EndLevelsKeepEndPointsAndDerivatives) {
  const KorCgSplineCurve target = approx_curve(1.0);
  KorArray<double> t;
  KorArray<Kor3dPoint> p;
  approx_samples(target, t, p);
  // A level of n holds the position and the first n - 1 derivatives at that end. At level 3 on
  // both ends, 6 of the 8 control points are tied down and 2 remain for the data.
  for (int level = 1; level <= 3; ++level) {
    KorCgSplineCurve work = approx_curve(0.2);
    const KorCgSplineCurve before = approx_curve(0.2);
    KorDMApprox approx;
    ASSERT_TRUE(approx.curve(&work, t, p, nullptr, nullptr, level, level)) << level;
    for (int order = 0; order < level; ++order) {
      // 0 and 2 are the two ends of the parameter range.
      for (double at : {0.0, 2.0}) {
        // Order 0 is the position, turned into a vector so that it can be compared in the same way
        // as the derivatives.
        const Kor3dVector a = order == 0 ? work.position(at) - Kor3dPoint() : work.derivative(at, order);
        const Kor3dVector b = order == 0 ? before.position(at) - Kor3dPoint() : before.derivative(at, order);
        EXPECT_NEAR((a - b).length(), 0.0, 1e-9) << level << " " << order << " " << at;
      }
    }
    // The next derivative is free: the fit moved towards the data.
    EXPECT_GT(approx.get_deviation(), 0.0);
    // Guards against a fit that holds more than it was asked to: the derivative of order level
    // must have changed.
    EXPECT_GT((work.derivative(0.0, level) - before.derivative(0.0, level)).length(), 1e-6) << level;
  }
}

TEST(KorDMApprox, SmoothingDirectionAndRefusals) {
  const KorCgSplineCurve target = approx_curve(1.0);
  KorArray<double> t;
  KorArray<Kor3dPoint> p;
  approx_samples(target, t, p);
  KorDMApprox approx;
  KorCgSplineCurve smooth = approx_curve(0.2);
  // The weight goes in by address, since a null pointer stands for no smoothing.
  const double weight = 10.0;
  ASSERT_TRUE(approx.curve(&smooth, t, p, &weight));
  double worst = 0.0;
  // Recomputes the largest distance over the samples from the finished curve, the same quantity
  // that get_deviation has to report.
  for (std::size_t i = 0; i < t.size(); ++i) worst = std::max(worst, (smooth.position(t[i]) - p[i]).length());
  EXPECT_DOUBLE_EQ(approx.get_deviation(), worst);  // measured on the result
  // The samples could be met exactly, so a visible deviation shows that the weight took effect.
  EXPECT_GT(worst, 1e-3);
  // With a direction the points move only along it.
  KorCgSplineCurve heights = approx_curve(0.2);
  const Kor3dDirection z(0, 0, 1);
  ASSERT_TRUE(approx.curve(&heights, t, p, nullptr, &z));
  const KorCgSplineCurve before = approx_curve(0.2);
  for (std::size_t i = 0; i < heights.n_control_points(); ++i) {
    EXPECT_EQ(heights.control_point(i).x(), before.control_point(i).x());
    EXPECT_EQ(heights.control_point(i).y(), before.control_point(i).y());
  }
  // Refusals leave the curve as it was.
  KorCgSplineCurve work = approx_curve(0.2);
  KorArray<double> short_t = t;
  short_t.set_size(3);
  // 3 parameters against 41 points.
  EXPECT_FALSE(approx.curve(&work, short_t, p));
  KorArray<Kor3dPoint> few{p[0], p[1], p[2]};
  EXPECT_FALSE(approx.curve(&work, short_t, few));  // too few points for the control points
  KorArray<Kor3dPoint> bad = p;
  bad[3] = Kor3dPoint(std::numeric_limits<double>::quiet_NaN(), 0, 0);
  EXPECT_FALSE(approx.curve(&work, t, bad));
  // Level 6 at both ends asks for more conditions than the 8 control points can hold.
  EXPECT_FALSE(approx.curve(&work, t, p, nullptr, nullptr, 6, 6));
  EXPECT_FALSE(approx.curve(nullptr, t, p));
  const double negative = -1.0;
  EXPECT_FALSE(approx.curve(&work, t, p, &negative));
  // One comparison after all the refusals is enough, because any of them that wrote to the curve
  // would show here.
  for (std::size_t i = 0; i < work.n_control_points(); ++i) {
    EXPECT_EQ(work.control_point(i), before.control_point(i));
  }
}

TEST(KorDMApprox, GridSamplesFitAsTheFullSystemDoes) {
  // A bicubic spline with 6 x 5 control points, fitted to a wavy target on a
  // 13 x 11 grid (u fastest: the separable path) and to the same samples with
  // v running fastest (no grid in that order: the full least-squares system).
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 4, 1);
  const KorSbQrtBSpline bv(3, KorInterval(0.0, 2.0), 3, 1);
  KorArray<Kor3dPoint> net;
  // Both fits start from the same flat net, so a difference can only arise on the way through the
  // solver.
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (std::size_t i = 0; i < bu.n_coeff(); ++i) net.append(Kor3dPoint(1.0 * i, 1.0 * j, 0.0));
  KorCgSplineSurface grid_fit(bu, bv, net, nullptr, true);
  KorCgSplineSurface full_fit(bu, bv, net, nullptr, true);
  KorArray<KorUVPar> parameters, v_fastest_parameters;
  KorArray<Kor3dPoint> points, v_fastest_points;
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 12; ++i) {
      const double u = i / 12.0, v = 2.0 * j / 10.0;
      parameters.append(KorUVPar(u, v));
      points.append(Kor3dPoint(5 * u + 0.1 * v, 2 * v, std::sin(3 * u) * std::cos(2 * v)));
    }
  for (std::size_t i = 0; i <= 12; ++i)
    for (std::size_t j = 0; j <= 10; ++j) {
      // Sample (i, j) sits at i + 13 * j in the arrays with u fastest; reading it with j in the
      // inner loop turns the order round without changing the data.
      v_fastest_parameters.append(parameters[i + 13 * j]);
      v_fastest_points.append(points[i + 13 * j]);
    }
  KorDMApprox grid, full;
  ASSERT_TRUE(grid.surface(&grid_fit, parameters, points));
  ASSERT_TRUE(full.surface(&full_fit, v_fastest_parameters, v_fastest_points));
  for (std::size_t j = 0; j < bv.n_coeff(); ++j)
    for (std::size_t i = 0; i < bu.n_coeff(); ++i) {
      EXPECT_LT(grid_fit.control_point(i, j).distance(full_fit.control_point(i, j)), 1e-10) << i << " " << j;
    }
  EXPECT_NEAR(grid.get_deviation(), full.get_deviation(), 1e-10);
  // The wavy target lies outside the spline space. With a deviation of zero the comparison would
  // say little about the least-squares solution.
  EXPECT_GT(grid.get_deviation(), 0.0);
  // Fewer grid lines than control points along u: refused as the full system is.
  KorArray<KorUVPar> coarse;
  // 4 lines in u by 11 in v give 44 samples, more than the 30 control points, so a plain count
  // would let them pass. The 6 control points along u are still not determined by 4 lines.
  KorArray<Kor3dPoint> coarse_points;
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 3; ++i) {
      coarse.append(KorUVPar(i / 3.0, 0.2 * j));
      coarse_points.append(Kor3dPoint(i, j, 0));
    }
  const Kor3dPoint before = grid_fit.control_point(2, 2);
  EXPECT_FALSE(grid.surface(&grid_fit, coarse, coarse_points));
  EXPECT_EQ(grid_fit.control_point(2, 2), before);
}

namespace {

// A 7 x 7 bicubic work surface over [0, 1] x [0, 1] with arbitrary points.
KorCgSplineSurface displacement_work() {
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), 5, 1);
  KorArray<Kor3dPoint> pts;
  // The starting heights of 5 and more are far from any field fitted below, so a zero control
  // point afterwards shows that the fit wrote it.
  for (int j = 0; j < 7; ++j)
    for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(i, j, 5.0 + i * j));
  return KorCgSplineSurface(b, b, pts, nullptr, true);
}

}  // namespace

TEST(KorDMApproxDisplacement, MatchesValuesAndDerivativesAndLeavesUnreachedControlPointsZero) {
  KorCgSplineSurface work = displacement_work();
  // active has one flag for each sample, while uvs holds u and v in turn and is twice as long.
  // du_at says which sample each entry of du belongs to.
  KorArray<bool> active;
  KorArray<double> uvs;
  KorArray<Kor3dPoint> offsets;
  KorArray<Kor3dVector> du, dv;
  KorArray<int> du_at, dv_at;
  // Samples in u <= 0.2 only: a lift of 0.05 in z rising by 0.3 per unit u.
  for (int a = 0; a <= 4; ++a)
    for (int c = 0; c <= 10; ++c) {
      active.append(true);
      uvs.append(0.05 * a);
      uvs.append(0.1 * c);
      // At a = 4, where u = 0.2, the lift is 0.05 + 0.3 * 0.2 = 0.11.
      offsets.append(Kor3dPoint(0.0, 0.0, 0.05 + 0.3 * 0.05 * a));
      // Slopes are given along u = 0 only. They equal the slope of the lift, so values and
      // derivatives do not contradict each other.
      if (a == 0) {
        du.append(Kor3dVector(0.0, 0.0, 0.3));
        // The sample has just been appended, hence the last index.
        du_at.append(static_cast<int>(active.size()) - 1);
      }
    }
  KorDMApprox approx;
  ASSERT_TRUE(approx.surface(&work, active, nullptr, uvs, offsets, du, du_at, dv, dv_at, 1e-3));
  EXPECT_LE(approx.get_deviation(), 1e-3);
  for (std::size_t k = 0; k < active.size(); ++k) {
    KorCgSurfaceJet jet;
    // The surface is compared with the offsets themselves: the fit replaces the control points by
    // the displacement field and does not add it to the old shape.
    work.evaluate_jet(KorUVPar(uvs[2 * k], uvs[2 * k + 1]), jet, 1);
    EXPECT_NEAR(jet.position().distance(offsets[k]), 0.0, 1e-3) << k;
  }
  for (std::size_t k = 0; k < du_at.size(); ++k) {
    const std::size_t s = static_cast<std::size_t>(du_at[k]);
    KorCgSurfaceJet jet;
    work.evaluate_jet(KorUVPar(uvs[2 * s], uvs[2 * s + 1]), jet, 1);
    EXPECT_NEAR((jet.du() - du[k]).length(), 0.0, 1e-3) << k;
  }
  // Basis functions 4..6 in u vanish on [0, 0.25]: those control points stay zero.
  for (std::size_t i = 4; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j) {
      // Exactly zero, not merely small, so the field has no effect outside the reach of its
      // samples.
      EXPECT_EQ(work.control_point(i, j), Kor3dPoint()) << i << "," << j;
    }
}

// With a smoothing weight the field continues smoothly where no constraint
// reaches: a lift of 0.1 along u = 0.3 and none along u = 1 give a field that
// falls steadily between them (the smallest norm drops it to zero next to
// the lifted line and bulges where the constraints barely reach), within
// the tolerance at every constraint.
TEST(KorDMApproxDisplacement, ASmoothingWeightContinuesTheFieldBetweenItsConstraints) {
  KorArray<bool> active;
  KorArray<double> uvs;
  KorArray<Kor3dPoint> offsets;
  // Two lines of 21 samples each, at u = 0.3 and u = 1; nothing is prescribed between them.
  for (double u : {0.3, 1.0})
    for (int c = 0; c <= 20; ++c) {
      active.append(true);
      uvs.append(u);
      uvs.append(0.05 * c);
      offsets.append(Kor3dPoint(0.0, 0.0, u < 0.5 ? 0.1 : 0.0));
    }
  const KorArray<Kor3dVector> none;
  const KorArray<int> no_samples;
  KorDMApprox approx;
  KorCgSplineSurface smooth = displacement_work();
  ASSERT_TRUE(
      approx.surface(&smooth, active, nullptr, uvs, offsets, none, no_samples, none, no_samples, 1e-3, nullptr, 1e-4));
  for (std::size_t k = 0; k < active.size(); ++k)
    EXPECT_NEAR(smooth.position(KorUVPar(uvs[2 * k], uvs[2 * k + 1])).distance(offsets[k]), 0.0, 1e-3) << k;
  // Starts above the lift of 0.1, so the first step has nothing to violate.
  double previous = 1.0;
  for (int m = 0; m <= 14; ++m) {
    // Walks from u = 0.3 to u = 1 in the middle of the v range. Each height may not exceed the one
    // before and may undershoot zero by the tolerance only.
    const double z = smooth.position(KorUVPar(0.3 + 0.05 * m, 0.5)).z();
    EXPECT_LE(z, previous + 1e-9) << m;
    EXPECT_GE(z, -1e-3) << m;
    previous = z;
  }
  // Twice the lift bounds every control point, which catches a net that swings widely while the
  // surface still meets the samples.
  for (std::size_t i = 0; i < 7; ++i)
    for (std::size_t j = 0; j < 7; ++j) EXPECT_LE(smooth.control_point(i, j).vector().length(), 0.2);
  // A negative or non-finite weight is refused.
  KorCgSplineSurface work = displacement_work();
  const Kor3dPoint before = work.control_point(3, 3);
  EXPECT_FALSE(
      approx.surface(&work, active, nullptr, uvs, offsets, none, no_samples, none, no_samples, 1e-3, nullptr, -1.0));
  // A weight that is not a number fails every ordinary comparison, so it needs its own case beside
  // the negative one.
  EXPECT_FALSE(approx.surface(&work, active, nullptr, uvs, offsets, none, no_samples, none, no_samples, 1e-3, nullptr,
                              std::nan("")));
  EXPECT_EQ(work.control_point(3, 3), before);
}

TEST(KorDMApproxDisplacement, OnlyListedControlPointsAndHeightsAlongTheDirection) {
  KorCgSplineSurface work = displacement_work();
  KorArray<bool> active;
  KorArray<double> uvs;
  KorArray<Kor3dPoint> offsets;
  active.append(true);
  // At the corner (0, 0) only control point (0, 0) has influence, so a single listed point can
  // meet the sample exactly.
  uvs.append(0.0);
  uvs.append(0.0);
  offsets.append(Kor3dPoint(7.0, 0.0, 0.2));  // only z counts along the direction
  // Flat index 0 is control point (0, 0).
  KorArray<int> indices;
  indices.append(0);
  const KorArray<Kor3dVector> none;
  const KorArray<int> no_samples;
  const Kor3dDirection z(0.0, 0.0, 1.0);
  KorDMApprox approx;
  ASSERT_TRUE(approx.surface(&work, active, &indices, uvs, offsets, none, no_samples, none, no_samples, 1e-9, &z));
  EXPECT_NEAR(work.control_point(0, 0).distance(Kor3dPoint(0.0, 0.0, 0.2)), 0.0, 1e-12);
  // This point started at height 5 and is not listed; the unlisted points are set to zero as well,
  // not kept.
  EXPECT_EQ(work.control_point(1, 0), Kor3dPoint());
}

TEST(KorDMApproxDisplacement, RefusesUnreachableOrMalformedDataAndLeavesTheWorkSurface) {
  const KorArray<Kor3dVector> none;
  const KorArray<int> no_samples;
  KorArray<bool> two_active;
  two_active.append(true);
  two_active.append(true);
  KorArray<double> same_uv;
  // Both samples lie at (0.5, 0.5).
  for (int k = 0; k < 4; ++k) same_uv.append(0.5);
  KorArray<Kor3dPoint> contradict;
  contradict.append(Kor3dPoint(0, 0, 0));
  // Heights 0 and 1 at the same place: the best compromise misses each by 0.5, far beyond a
  // tolerance of 1e-3.
  contradict.append(Kor3dPoint(0, 0, 1));
  KorArray<Kor3dPoint> nan_offsets = contradict;
  nan_offsets[1] = Kor3dPoint(std::nan(""), 0, 0);
  KorArray<int> bad_index;
  // Only samples 0 and 1 exist.
  bad_index.append(5);
  KorArray<Kor3dVector> one_du;
  one_du.append(Kor3dVector(1, 0, 0));
  const KorCgSplineSurface original = displacement_work();
  struct Case {
    const char* name;
    const KorArray<Kor3dPoint>* offsets;
    const KorArray<Kor3dVector>* du;
    const KorArray<int>* du_at;
    // The rows about derivatives use a tolerance of 10, which the 0.5 miss of the contradicting
    // heights would satisfy. Their refusal must therefore come from the malformed index or count.
    double tol;
  };
  const Case cases[] = {
      {"two values at one point", &contradict, &none, &no_samples, 1e-3},
      {"not finite", &nan_offsets, &none, &no_samples, 1e-3},
      {"sample index out of range", &contradict, &one_du, &bad_index, 10.0},
      {"derivative count differs", &contradict, &one_du, &no_samples, 10.0},
      {"negative tolerance", &contradict, &none, &no_samples, -1.0},
  };
  for (const Case& c : cases) {
    KorCgSplineSurface work = displacement_work();
    KorDMApprox approx;
    EXPECT_FALSE(
        approx.surface(&work, two_active, nullptr, same_uv, *c.offsets, *c.du, *c.du_at, none, no_samples, c.tol))
        << c.name;
    // The whole net is compared, so a partial write before the refusal would be noticed.
    for (std::size_t i = 0; i < 7; ++i)
      for (std::size_t j = 0; j < 7; ++j) {
        EXPECT_EQ(work.control_point(i, j), original.control_point(i, j)) << c.name;
      }
  }
}

TEST(KorDMApprox, GridFormsReadHeightsAlongTheDirectionAndLeaveOutMaskedSamples) {
  const KorCgSplineSurface target = approx_surface(1.0);
  // The grid as the discretization describes it: {nu, nv}, u values, v values.
  const int nu = 9, nv = 7;
  KorArray<int> ints{nu, nv};
  KorArray<double> reals;
  // The 9 u values come first and the 7 v values follow, which is why v is read at nu + j.
  for (int i = 0; i < nu; ++i) reals.append(i / (nu - 1.0));
  for (int j = 0; j < nv; ++j) reals.append(j / (nv - 1.0));
  KorArray<Kor3dPoint> points, heights;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      points.append(target.position(KorUVPar(reals[i], reals[nu + j])));
      // When a direction is given, the grid form reads the height from the x coordinate; the other
      // two carry nothing.
      heights.append(Kor3dPoint(points.last().z(), 0.0, 0.0));
    }
  KorDMApprox approx;
  KorCgSplineSurface full = approx_surface(-0.5);
  ASSERT_TRUE(approx.surface(&full, ints, reals, points));
  const Kor3dDirection up(0, 0, 1);
  KorCgSplineSurface along = approx_surface(-0.5);
  ASSERT_TRUE(approx.surface(&along, ints, reals, heights, nullptr, &up));
  // One sample flagged out and spoiled: the masked fit does not see it.
  KorArray<bool> flags(points.size(), true);
  // Sample 20 is 2 * 9 + 2, an interior grid point with i = 2 and j = 2.
  flags[20] = false;
  KorArray<Kor3dPoint> spoiled = points;
  // Were it not masked, one point this far away would pull the control points well beyond 1e-9.
  spoiled[20] = Kor3dPoint(50, 50, 50);
  KorCgSplineSurface masked = approx_surface(-0.5);
  ASSERT_TRUE(approx.surface(&masked, flags, ints, reals, spoiled, {}, {}, {}, {}));
  for (std::size_t i = 0; i < target.n_control_points_u(); ++i)
    for (std::size_t j = 0; j < target.n_control_points_v(); ++j) {
      EXPECT_NEAR((full.control_point(i, j) - target.control_point(i, j)).length(), 0.0, 1e-9);
      EXPECT_NEAR((masked.control_point(i, j) - target.control_point(i, j)).length(), 0.0, 1e-9);
      EXPECT_NEAR(along.control_point(i, j).z(), target.control_point(i, j).z(), 1e-9);  // x, y are alike
    }
  // Refusals: a constraint, counts that do not match, a zero direction.
  KorCgSplineSurface work = approx_surface(-0.5);
  // One constrained point with its sample index; the same call with empty lists succeeded above.
  EXPECT_FALSE(approx.surface(&work, flags, ints, reals, points, {Kor3dPoint()}, {0}, {}, {}));
  // Claiming 8 lines in v would need 17 parameters and 72 points, while 16 and 63 are given.
  EXPECT_FALSE(approx.surface(&work, KorArray<int>{nu, nv + 1}, reals, points));
  KorArray<Kor3dPoint> nan_heights = heights;
  // A height that is not a number is refused in the form with a direction too.
  nan_heights[3] = Kor3dPoint(std::nan(""), 0, 0);
  EXPECT_FALSE(approx.surface(&work, ints, reals, nan_heights, nullptr, &up));
  EXPECT_EQ(work.control_point(1, 1).z(), approx_surface(-0.5).control_point(1, 1).z());
}

// The row form reads rows of constant v (rows of unequal length too) and
// recovers the surface it sampled; malformed layouts are refused untouched.
TEST(KorDMApprox, RowFormRecoversTheSurfaceAndRefusesMalformedLayouts) {
  const KorCgSplineSurface target = approx_surface(1.0);
  // The shortest row has 7 samples for 6 control points along u, and 6 rows serve the 4 along v,
  // so the fit is still determined.
  const std::size_t lengths[] = {9, 7, 9, 8, 9, 9};
  const std::size_t rows = std::size(lengths);
  // Offsets count coordinates, not points. Starting at 0, each row adds three times its length,
  // giving 0, 27, 48, 75, 99, 126, 153.
  KorArray<std::size_t> offsets{0};
  KorArray<double> row_pars, in_row;
  KorArray<Kor3dPoint> points;
  for (std::size_t r = 0; r < rows; ++r) {
    const double v = r / (rows - 1.0);
    row_pars.append(v);
    for (std::size_t i = 0; i < lengths[r]; ++i) {
      const double u = i / (lengths[r] - 1.0);
      in_row.append(u);
      points.append(target.position(KorUVPar(u, v)));
    }
    offsets.append(offsets.last() + 3 * lengths[r]);
  }
  // The parameter array lists the 6 row values of v first and then the 51 values of u, row after
  // row.
  KorArray<double> pars = row_pars;
  for (double u : in_row) pars.append(u);
  KorDMApprox approx;
  KorCgSplineSurface fit = approx_surface(-0.5);
  ASSERT_TRUE(approx.surface(&fit, offsets, pars, points));
  for (std::size_t i = 0; i < target.n_control_points_u(); ++i)
    for (std::size_t j = 0; j < target.n_control_points_v(); ++j) {
      EXPECT_LT((fit.control_point(i, j) - target.control_point(i, j)).length(), 1e-9);
    }
  EXPECT_LT(approx.get_deviation(), 1e-9);

  KorArray<std::size_t> one{0};
  KorArray<std::size_t> from_one = offsets;
  // Each layout below breaks a single rule of a valid one, so every refusal can be traced to that
  // rule.
  from_one[0] = 3;
  KorArray<std::size_t> falling = offsets;
  // The offsets then run 0, 48, 27, so the second row would have negative length.
  std::swap(falling[1], falling[2]);
  KorArray<std::size_t> not_triple = offsets;
  // A row of 28 coordinates does not divide into whole points.
  not_triple[1] += 1;
  KorArray<std::size_t> short_end = offsets;
  // The last offset becomes 150, although the points hold 153 coordinates.
  short_end.last() -= 3;
  KorArray<double> short_pars = pars;
  short_pars.remove_last();
  struct Case {
    const char* name;
    const KorArray<std::size_t>* offsets;
    const KorArray<double>* pars;
  } cases[] = {{"one offset", &one, &pars},      {"not from zero", &from_one, &pars},
               {"falling", &falling, &pars},     {"no triple", &not_triple, &pars},
               {"end short", &short_end, &pars}, {"parameters short", &offsets, &short_pars}};
  for (const Case& c : cases) {
    KorCgSplineSurface work = approx_surface(-0.5);
    EXPECT_FALSE(approx.surface(&work, *c.offsets, *c.pars, points)) << c.name;
    EXPECT_EQ(work.control_point(1, 1).z(), approx_surface(-0.5).control_point(1, 1).z()) << c.name;
  }
}

// A curve on a surface is fitted in the parameter plane: (u, v) samples of
// another uv curve on the same basis are recovered exactly, whatever the
// third coordinate says; a direction and a rational surface curve are refused.
TEST(KorDMApprox, SurfaceCurveFitsItsUvCurveToParameterPoints) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
  const KorCgSplineSurface carrier = approx_surface(0.5);
  // Five control points match the basis: two cubic segments and 2 + 3 = 5 coefficients.
  const KorArray<KorUVPar> start{{0.1, 0.1}, {0.2, 0.3}, {0.4, 0.2}, {0.6, 0.5}, {0.8, 0.4}};
  const KorArray<KorUVPar> goal{{0.2, 0.2}, {0.3, 0.6}, {0.5, 0.3}, {0.7, 0.7}, {0.9, 0.5}};
  KorBrSplSurfaceCurve curve(&carrier, basis, start);
  const KorBrSplSurfaceCurve target(&carrier, basis, goal);
  KorArray<double> params;
  KorArray<Kor3dPoint> uv_points;
  for (int k = 0; k <= 12; ++k) {
    params.append(k / 12.0);
    const KorUVPar uv = target.uv(k / 12.0);
    // The third coordinate is deliberately not zero; it must change neither the result nor the
    // deviation.
    uv_points.append(Kor3dPoint(uv.u(), uv.v(), 1.0));
  }
  KorDMApprox approx;
  const Kor3dDirection z = Kor3dDirection::z_dir();
  // Refused first, on the same curve object that is fitted next.
  EXPECT_FALSE(approx.curve(&curve, params, uv_points, nullptr, &z));
  ASSERT_TRUE(approx.curve(&curve, params, uv_points));
  EXPECT_LT(approx.get_deviation(), 1e-12);
  for (std::size_t i = 0; i < goal.size(); ++i) {
    EXPECT_LT(curve.control_point(i).distance(goal[i]), 1e-12);
  }
  // Equal uv curves on the same carrier must also agree in space, which checks that the fitted
  // curve evaluates from its new control points.
  for (int k = 0; k <= 20; ++k) {
    EXPECT_LT(curve.position(k / 20.0).distance(target.position(k / 20.0)), 1e-12);
  }
  // The unequal second weight makes the curve truly rational.
  const KorArray<double> weights{1.0, 2.0, 1.0, 1.0, 1.0};
  KorBrSplSurfaceCurve rational(&carrier, basis, start, &weights);
  EXPECT_FALSE(approx.curve(&rational, params, uv_points));
  EXPECT_EQ(rational.control_point(1).u(), start[1].u());
}

TEST(KorDMApprox, RepeatedCurveFitsGiveWhatAFreshFitGives) {
  // One fitter reused over a sequence of fits (same basis and parameters
  // with new points, other parameters, fixed ends, another basis, more fits
  // than it keeps factorised, then back to the first): every result equals,
  // bit for bit, that of a fitter that never fitted before.
  struct Fit {
    // lift and samples select the target and its parameters, start_level holds the start of the
    // curve, and other_basis switches to a quadratic one.
    double lift;
    int samples;
    int start_level;
    bool other_basis;
  };
  // Changing only the lift keeps the same system with new points, while a new sample count, level
  // or basis changes the system. The last two entries return to the settings of the first and the
  // fourth after many others in between.
  const std::vector<Fit> fits{{0.5, 40, 0, false}, {0.9, 40, 0, false}, {0.9, 33, 0, false}, {0.4, 40, 1, false},
                              {0.7, 40, 0, true},  {0.2, 21, 0, false}, {0.3, 22, 0, false}, {0.4, 23, 0, false},
                              {0.5, 24, 0, false}, {0.6, 25, 0, false}, {0.7, 26, 0, false}, {0.8, 27, 0, false},
                              {1.1, 40, 0, false}, {1.3, 40, 1, false}};
  KorDMApprox reused;
  for (std::size_t k = 0; k < fits.size(); ++k) {
    const Fit& fit = fits[k];
    const KorCgSplineCurve target = approx_curve(fit.lift);
    KorArray<double> t;
    KorArray<Kor3dPoint> p;
    for (int i = 0; i <= fit.samples; ++i) {
      t.append(2.0 * i / fit.samples);
      // The ripple in y keeps the target out of reach, so the fits have a real residual to agree
      // on.
      p.append(target.position(t.last()) + Kor3dVector(0.0, 0.01 * std::sin(7.0 * i), 0.0));
    }
    // Gives both fitters an identical starting curve. That matters at level 1, where the held
    // start point comes from the curve and not from the data.
    auto start = [&]() {
      if (!fit.other_basis) return approx_curve(0.1);
      const KorSbQrtBSpline basis(2, KorInterval(0.0, 2.0), 5, 1);
      KorArray<Kor3dPoint> pts;
      for (std::size_t i = 0; i < basis.n_coeff(); ++i) pts.append(Kor3dPoint(static_cast<double>(i), 0.0, 0.0));
      return KorCgSplineCurve(basis, pts);
    };
    KorCgSplineCurve a = start();
    KorCgSplineCurve b = start();
    KorDMApprox fresh;
    // A factorisation reused for the wrong basis, parameters or level would show up as a
    // difference from the fresh fitter.
    ASSERT_TRUE(reused.curve(&a, t, p, nullptr, nullptr, fit.start_level, 0)) << k;
    ASSERT_TRUE(fresh.curve(&b, t, p, nullptr, nullptr, fit.start_level, 0)) << k;
    for (std::size_t i = 0; i < a.n_control_points(); ++i) {
      // Equality without a tolerance: reuse may save work but may not change a single bit.
      EXPECT_EQ(a.control_point(i), b.control_point(i)) << k;
    }
    EXPECT_EQ(reused.get_deviation(), fresh.get_deviation()) << k;
  }
}

namespace {

// A grid of samples over [0, 1]^2 (u fastest) in the grid form's arrays.
void approx_side_grid(const std::function<Kor3dPoint(const KorUVPar&)>& at, KorArray<int>& ints,
                      KorArray<double>& reals, KorArray<Kor3dPoint>& points, KorArray<KorUVPar>& uvs) {
  const int gu = 21, gv = 17;
  // ints is overwritten while the other arrays are appended to, so those must come in empty. The
  // result is 21 x 17 = 357 samples, and uvs repeats the grid as pairs for the full system.
  ints = {gu, gv};
  for (int i = 0; i < gu; ++i) reals.append(i / (gu - 1.0));
  for (int j = 0; j < gv; ++j) reals.append(j / (gv - 1.0));
  for (int j = 0; j < gv; ++j)
    for (int i = 0; i < gu; ++i) {
      uvs.append(KorUVPar(i / (gu - 1.0), j / (gv - 1.0)));
      points.append(at(uvs.last()));
    }
}

// Whether control point (i, j) of an nu x nv net lies in an outer row of a
// side named in the mask.
bool approx_in_kept_row(unsigned sides, std::size_t i, std::size_t j, std::size_t nu, std::size_t nv) {
  // A corner point belongs to two sides and is held as soon as either of them is named.
  return ((sides & KorDMApprox::kSideUMin) && i == 0) || ((sides & KorDMApprox::kSideUMax) && i + 1 == nu) ||
         ((sides & KorDMApprox::kSideVMin) && j == 0) || ((sides & KorDMApprox::kSideVMax) && j + 1 == nv);
}

}  // namespace

TEST(KorDMApprox, KeptSidesHoldTheirRowsAndTheRestIsFitted) {
  using A = KorDMApprox;
  // From no side through one, two and three to all four; index 4, all sides, is used again further
  // down.
  const unsigned masks[] = {0u, A::kSideUMin, A::kSideUMax | A::kSideVMin, A::kSideUMin | A::kSideUMax | A::kSideVMax,
                            A::kSideUMin | A::kSideUMax | A::kSideVMin | A::kSideVMax};
  const KorCgSplineSurface target = approx_surface(1.0);
  // The same lift as the surfaces to be fitted, so its rows are the ones that have to survive.
  const KorCgSplineSurface present = approx_surface(0.2);
  const std::size_t nu = target.n_control_points_u(), nv = target.n_control_points_v();
  for (const unsigned sides : masks) {
    // Data from the net that has the present rows on the kept sides and the
    // target's elsewhere: the fit recovers that net exactly.
    KorCgSplineSurface expected = approx_surface(1.0);
    for (std::size_t i = 0; i < nu; ++i)
      for (std::size_t j = 0; j < nv; ++j)
        if (approx_in_kept_row(sides, i, j, nu, nv)) expected.set_control_point(i, j, present.control_point(i, j));
    KorArray<int> ints;
    KorArray<double> reals;
    KorArray<Kor3dPoint> points;
    KorArray<KorUVPar> uvs;
    approx_side_grid([&](const KorUVPar& uv) { return expected.position(uv); }, ints, reals, points, uvs);
    // With smoothing the free points are pulled away from the data, so only the held rows are
    // checked then; without it the entire net has to match.
    for (const double weight : {0.0, 1e-3}) {
      KorCgSplineSurface work = approx_surface(0.2);
      A approx;
      ASSERT_TRUE(approx.surface_keeping_sides(&work, ints, reals, points, sides, weight > 0 ? &weight : nullptr))
          << sides;
      for (std::size_t i = 0; i < nu; ++i)
        for (std::size_t j = 0; j < nv; ++j) {
          if (approx_in_kept_row(sides, i, j, nu, nv)) {
            // Held rows are compared exactly, as they must be left out of the solution and not
            // merely reproduced by it.
            EXPECT_EQ(work.control_point(i, j), present.control_point(i, j)) << sides << " " << i << " " << j;
          } else if (weight == 0.0) {
            EXPECT_LT(work.control_point(i, j).distance(expected.control_point(i, j)), 1e-9)
                << sides << " " << i << " " << j;
          }
        }
    }
  }
  // Data off the spline space: holding all four sides answers what the full
  // system with one level at both ends answers (the grid path separates).
  const auto wave = [](const KorUVPar& uv) {
    // Sine and cosine cannot be met by the splines, so the comparison covers a true least-squares
    // solution.
    return Kor3dPoint(5 * uv.u(), 3 * uv.v(), std::sin(4 * uv.u()) * std::cos(3 * uv.v()));
  };
  KorArray<int> ints;
  KorArray<double> reals;
  KorArray<Kor3dPoint> points;
  KorArray<KorUVPar> uvs;
  approx_side_grid(wave, ints, reals, points, uvs);
  KorCgSplineSurface by_sides = approx_surface(0.2), by_levels = approx_surface(0.2);
  A sides_fit, levels_fit;
  ASSERT_TRUE(sides_fit.surface_keeping_sides(&by_sides, ints, reals, points, masks[4]));
  // Level 1 at both ends holds the same outer rows as naming all four sides, but works on
  // scattered pairs.
  ASSERT_TRUE(levels_fit.surface(&by_levels, uvs, points, nullptr, nullptr, 1, 1));
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j) {
      EXPECT_LT(by_sides.control_point(i, j).distance(by_levels.control_point(i, j)), 1e-9) << i << " " << j;
    }
  EXPECT_NEAR(sides_fit.get_deviation(), levels_fit.get_deviation(), 1e-9);
  // A malformed grid is refused and leaves the surface.
  KorArray<int> wrong{21, 16};
  EXPECT_FALSE(sides_fit.surface_keeping_sides(&by_sides, wrong, reals, points, masks[1]));
  EXPECT_LT(by_sides.control_point(2, 2).distance(by_levels.control_point(2, 2)), 1e-9);
}
