// The isolines of one face on a plane whose parameters are its coordinates
// (x = u, y = v), so that each isoline's place is read off its points: the
// number and distribution procedures with the edge cases of the operator, the
// distribution count, limits and degenerate isolines.
#include <gtest/gtest.h>

#include <ostream>

#include <memory>
#include <vector>

#include "BLXCLAIsoline.h"
#include "BLXIsolineCurves.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"

namespace {
// A natural face on the plane z = 0 over u in [u0, u1], v in [v0, v1] with x = u, y = v.
std::unique_ptr<KorBrFace> PlaneFace(double u0, double u1, double v0, double v1) {
  const KorInterval u(u0, u1), v(v0, v1);
  return std::make_unique<KorBrFace>(
      new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &u, &v), true);
}

struct IsolineCurves {
  KorArray<KorCgCurve*> list;
  ~IsolineCurves() {
    for (KorCgCurve* c : list) delete c;
  }
  // The constant coordinate of each curve (y for constant-V curves, x for constant-U).
  std::vector<double> Constants(int direction) const {
    std::vector<double> out;
    for (KorCgCurve* c : list) out.push_back(direction == 1 ? c->start_position().y() : c->start_position().x());
    return out;
  }
};

void ExpectValues(const std::vector<double>& got, const std::vector<double>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
}

TEST(IsolineCurves, ThreeByNumberGoStartEndThenInside) {
  auto face = PlaneFace(0, 1, 2, 6);
  IsolineCurves c;
  EXPECT_EQ(BLXIsolineNumber(*face, 1, 3, 0.0, false, 0, 1, c.list), 3);
  ExpectValues(c.Constants(1), {2, 6, 4});
}

TEST(IsolineCurves, NumberZeroOrOneIsOneIsolineAtTheRelativeStart) {
  auto face = PlaneFace(0, 1, 0, 4);
  for (int m : {0, 1, -5}) {
    IsolineCurves c;
    EXPECT_EQ(BLXIsolineNumber(*face, 1, m, 0.25, false, 0, 1, c.list), 1);
    ExpectValues(c.Constants(1), {1.0});
  }
}

TEST(IsolineCurves, DistributionStepsFromTheRelativeStart) {
  auto face = PlaneFace(0, 1, 0, 1);
  IsolineCurves c;
  EXPECT_EQ(BLXIsolineDistribution(*face, 0, 0.0, 1.0, 0.3, false, 0, 1, c.list), 4);
  ExpectValues(c.Constants(0), {0.0, 0.3, 0.6, 0.9});
  IsolineCurves d;
  EXPECT_EQ(BLXIsolineDistribution(*face, 0, 0.1, 0.7, 0.2, false, 0, 1, d.list), 4);
  ExpectValues(d.Constants(0), {0.1, 0.3, 0.5, 0.7});
}

struct CountCase {
  double start, end, step;
  int count;
};

void PrintTo(const CountCase& c, std::ostream* os) {
  *os << c.start << " to " << c.end << " step " << c.step;
}

class IsolineDistributionCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(IsolineDistributionCount, RoundsTheQuotientWithinItsAccuracy) {
  const CountCase& c = GetParam();
  EXPECT_EQ(BLXIsolineDistributionCount(c.start, c.end, c.step), c.count);
}

INSTANTIATE_TEST_SUITE_P(Cases, IsolineDistributionCount,
                         ::testing::Values(CountCase{0.1, 0.7, 0.2, 4}, CountCase{0.0, 1.0, 0.3, 4},
                                           CountCase{0.0, 1.0, 0.1, 11}, CountCase{0.0, 0.95, 0.1, 10},
                                           CountCase{0.5, 0.5, 0.1, 1}, CountCase{0.5, 0.2, 0.1, 0},
                                           CountCase{0.0, 1.0, 0.0, 0}, CountCase{0.0, 1.0, -0.1, 0},
                                           CountCase{0.0, 1.0, std::nan(""), 0}));

TEST(IsolineCurves, RangeLimitsEachIsolineOfTheCall) {
  auto face = PlaneFace(10, 20, 0, 1);
  IsolineCurves c;
  EXPECT_EQ(BLXIsolineNumber(*face, 1, 2, 0.0, true, 0.2, 0.8, c.list), 2);
  for (KorCgCurve* curve : c.list) {
    EXPECT_NEAR(std::min(curve->start_position().x(), curve->end_position().x()), 12.0, 1e-12);
    EXPECT_NEAR(std::max(curve->start_position().x(), curve->end_position().x()), 18.0, 1e-12);
  }
  // Curves already in the list stay as they are.
  const double before = c.list[0]->start_position().distance(c.list[0]->end_position());
  EXPECT_EQ(BLXIsolineNumber(*face, 1, 1, 0.5, true, 0.4, 0.5, c.list), 1);
  EXPECT_EQ(c.list[0]->start_position().distance(c.list[0]->end_position()), before);
}

TEST(IsolineCurves, DegenerateAndOutsideIsolinesAreDropped) {
  auto face = PlaneFace(0, 1, 0, 1);
  IsolineCurves c;
  EXPECT_EQ(BLXIsolineNumber(*face, 1, 1, 0.5, true, 0.3, 0.3, c.list), 0);  // an empty limit
  EXPECT_EQ(BLXIsolineNumber(*face, 1, 1, 1.5, false, 0, 1, c.list), 0);     // beyond the face
  EXPECT_TRUE(c.list.empty());
}
}  // namespace
