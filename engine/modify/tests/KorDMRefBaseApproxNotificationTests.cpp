// Writing control points tells the entity's reactors that it changed: once
// per write, for curves and surfaces alike, and not at all when the write is
// refused.
#include <gtest/gtest.h>

#include <memory>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorDMRefBase.h"
#include "KorObject.h"

namespace {

// Counts into an integer owned by the test, because the reactor itself is handed over to the
// entity. A clone copies the pointer and adds to the same count.
class NotificationCounter : public KorReactor {
  KOR_DECLARE_TYPE(NotificationCounter, KorReactor)
  explicit NotificationCounter(int* count) : count_(count) {}
  KorDynObj* clone() const override { return new NotificationCounter(*this); }
  void process_event(const KorEvent& event) override {
    // Other events also arrive here and must not be counted.
    if (event.isA(KorObjectModified::type_id())) ++*count_;
  }

 private:
  int* count_;
};
KOR_DEFINE_TYPE(NotificationCounter);

}  // namespace

TEST(KorDMRefBaseApproxNotification, WrittenCoefficientsAreAnnouncedOnceAndRefusalsNever) {
  const KorSbQrtBSpline basis(2, KorInterval(0.0, 1.0), 2, 1);
  KorCgSplineCurve curve(basis, KorArray<Kor3dPoint>{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
  const std::unique_ptr<KorCgSplineSurface> surface(gm_surface(4, 0.0, 3.0, 0.0, 0.2));
  int curve_count = 0, surface_count = 0;
  curve.add_reactor(new NotificationCounter(&curve_count));
  surface->add_reactor(new NotificationCounter(&surface_count));

  EXPECT_TRUE(write_control_points(&curve, KorArray<Kor3dPoint>{{5, 0, 1}, {6, 2, 1}, {7, 0, 1}}));
  EXPECT_EQ(curve_count, 1);
  KorArray<Kor3dPoint> grid;
  // The 16 points form a 4 by 4 grid with x running fastest: k = 6 gives (2, 1, 1).
  for (int k = 0; k < 16; ++k) grid.append(Kor3dPoint(k % 4, k / 4, 1.0));
  EXPECT_TRUE(write_control_points(surface.get(), grid));
  EXPECT_EQ(surface_count, 1);

  // Set up after the accepted writes, so its count of 2 belongs to the two refusals: one point
  // where the curve has three, and a NaN coordinate in a grid of the right size.
  KorAssertionRecorder reports;
  EXPECT_FALSE(write_control_points(&curve, KorArray<Kor3dPoint>{{5, 0, 1}}));
  grid[3] = Kor3dPoint(std::nan(""), 0, 0);
  EXPECT_FALSE(write_control_points(surface.get(), grid));
  EXPECT_EQ(curve_count, 1);
  EXPECT_EQ(surface_count, 1);
  EXPECT_EQ(reports.count(), 2u);
}
