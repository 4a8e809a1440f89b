// Tests of KorGtOperatorResultQualities and its services: orders and segment
// counts of shells and surfaces, known and unknown deviations, bad input.
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsTestSupport.h"

using namespace offset_test;

namespace {

// A qualities object holds deviations, orders and segment counts, each of which may be unknown and
// has to be asked for with its has_ method first. The services fill it: the caller passes in the
// deviations, while orders and segments are read from the surfaces and widened to a range over the
// faces of a shell. The tests go from the plain object through a single surface to whole shells,
// then to input that is refused.
TEST(ResultQualities, StartsUnknownAndClears) {
  KorGtOperatorResultQualities q;
  EXPECT_FALSE(q.has_g0_deviation());
  EXPECT_FALSE(q.has_g1_deviation());
  EXPECT_FALSE(q.has_orders());
  EXPECT_FALSE(q.has_segments());
  EXPECT_FALSE(q.has_curve_reparametrization());
  q.set_g0_deviation(0.1);
  q.set_orders(2, 4, 3, 5);
  q.set_curve_reparametrization(true);
  EXPECT_TRUE(q.has_g0_deviation());
  EXPECT_EQ(q.get_max_order_v(), 5);
  q.clear();
  EXPECT_FALSE(q.has_g0_deviation());
  EXPECT_FALSE(q.has_orders());
  EXPECT_FALSE(q.has_curve_reparametrization());
}

TEST(ResultQualities, SurfaceOrdersAndSegments) {
  const auto plane = make_plane();
  const auto bicubic = make_bicubic();
  const auto cylinder = make_quarter_cylinder(20, 30);
  // Order is degree plus one, so the linear plane gives 2 and the bicubic 4. The bicubic has 2 by
  // 1 segments and the cylinder orders 3 by 2, so swapped directions would show.
  struct Case {
    const KorCgSurface* surface;
    int order_u, order_v, seg_u, seg_v;
  } cases[] = {{plane.get(), 2, 2, 1, 1}, {bicubic.get(), 4, 4, 2, 1}, {cylinder.get(), 3, 2, 1, 1}};
  for (const Case& c : cases) {
    int order[2] = {0, 0}, segments[2] = {0, 0};
    ASSERT_TRUE(KorGtOperatorResultQualitiesServices::surface_orders_and_segments(c.surface, order, segments));
    EXPECT_EQ(order[0], c.order_u);
    EXPECT_EQ(order[1], c.order_v);
    EXPECT_EQ(segments[0], c.seg_u);
    EXPECT_EQ(segments[1], c.seg_v);
  }
  // The 7s are markers that no case above yields: a refused call must not write to the caller's
  // order array.
  int order[2] = {7, 7}, segments[2] = {7, 7};
  EXPECT_FALSE(KorGtOperatorResultQualitiesServices::surface_orders_and_segments(nullptr, order, segments));
  // A default constructed surface is refused just like a null pointer.
  const KorCgSplineSurface empty;
  EXPECT_FALSE(KorGtOperatorResultQualitiesServices::surface_orders_and_segments(&empty, order, segments));
  EXPECT_EQ(order[0], 7);
}

TEST(ResultQualities, ChessboardShellGivesTheRangeOverItsFaces) {
  // A shell of a planar face and a bicubic face (not connected).
  KorArray<KorBrFace*> faces;
  faces.append(KorBrTest_make_planar_square(1.0));
  faces.append(new KorBrFace(make_bicubic().release(), true));
  KorBrShellOptions options;
  // The two faces share no edges, so sewing and orienting are switched off and the shell merely
  // collects them.
  options.sew = false;
  options.orientate = false;
  KorBrShell* raw = nullptr;
  ASSERT_TRUE(KorBr_CreateShell(faces, raw, &options).ok());
  std::unique_ptr<KorBrShell> shell(raw);

  KorGtOperatorResultQualities q;
  // The negative second deviation means unknown, so afterwards G1 must be unset while G0 holds
  // 0.002.
  ASSERT_TRUE(KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(q, shell.get(),
                                                                                                       0.002, -1.0)
                  .ok());
  ASSERT_TRUE(q.has_g0_deviation());
  EXPECT_DOUBLE_EQ(q.get_g0_deviation(), 0.002);
  EXPECT_FALSE(q.has_g1_deviation());
  ASSERT_TRUE(q.has_orders());
  // The plane contributes order 2 and the bicubic order 4, in both directions. Segments are 1 by 1
  // and 2 by 1, so u ranges from 1 to 2 while v stays at 1.
  EXPECT_EQ(q.get_min_order_u(), 2);
  EXPECT_EQ(q.get_max_order_u(), 4);
  EXPECT_EQ(q.get_min_order_v(), 2);
  EXPECT_EQ(q.get_max_order_v(), 4);
  ASSERT_TRUE(q.has_segments());
  EXPECT_EQ(q.get_min_segments_u(), 1);
  EXPECT_EQ(q.get_max_segments_u(), 2);
  EXPECT_EQ(q.get_max_segments_v(), 1);
}

TEST(ResultQualities, CubeShellOfBicubicFaces) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  ASSERT_TRUE(cube);
  KorGtOperatorResultQualities q;
  ASSERT_TRUE(
      KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(q, cube.get(), 0.0, 0.01)
          .ok());
  // A deviation of zero is a value to be stored, not a mark for unknown as a negative one is.
  EXPECT_DOUBLE_EQ(q.get_g0_deviation(), 0.0);
  EXPECT_DOUBLE_EQ(q.get_g1_deviation(), 0.01);
  EXPECT_EQ(q.get_min_order_u(), 4);
  EXPECT_EQ(q.get_max_order_v(), 4);
  EXPECT_EQ(q.get_min_segments_u(), 2);
  EXPECT_EQ(q.get_max_segments_v(), 2);
}

TEST(ResultQualities, BadInputKeepsOnlyTheDeviations) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KorGtOperatorResultQualities q;
  // Orders are set beforehand to show that a failing call clears old ones instead of leaving them
  // beside the new deviations.
  q.set_orders(1, 1, 1, 1);
  EXPECT_TRUE(
      KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(q, nullptr, 0.5, nan)
          .failed());
  EXPECT_TRUE(q.has_g0_deviation());
  EXPECT_FALSE(q.has_g1_deviation());
  EXPECT_FALSE(q.has_orders());

  KorBrShell empty;
  // The 0.5 stored by the call before must go too, since -1 replaces it with unknown even though
  // this call fails.
  EXPECT_TRUE(
      KorGtOperatorResultQualitiesServices::set_result_qualities_from_ordered_chessboard_shell(q, &empty, -1.0, -1.0)
          .failed());
  EXPECT_FALSE(q.has_g0_deviation());

  EXPECT_TRUE(KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(q, nullptr, 0.1, 0.1)
                  .failed());
  const auto bicubic = make_bicubic();
  ASSERT_TRUE(
      KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(q, bicubic.get(), 0.1, -1.0)
          .ok());
  // With a single surface there is no spread, so its order 4 and its 2 segments in u serve as both
  // minimum and maximum.
  EXPECT_EQ(q.get_min_order_u(), 4);
  EXPECT_EQ(q.get_max_segments_u(), 2);
  EXPECT_FALSE(q.has_g1_deviation());
}

}  // namespace
