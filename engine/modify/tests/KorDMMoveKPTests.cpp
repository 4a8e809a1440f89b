// The key-point move: complements from the symmetry layout, replacement of a
// key point's modification, and a move without symmetry.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMKPMod.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"

namespace {

// A cubic spline with seven control points running along `axis`.
KorDMObject* movekp_curve(const Kor3dVector& axis, bool symmetric) {
  KorArray<Kor3dPoint> pts;
  // Point i sits at i * axis with z = 0.1 * i, so along x point 4 is (4, 0, 0.4). The seven points
  // must match the spline basis: degree 3 over 5 knots gives 5 - 1 + 3 = 7.
  for (int i = 0; i < 7; ++i) pts.append(Kor3dPoint(0, 0, 0) + (i * 1.0) * axis + Kor3dVector(0, 0, 0.1 * i));
  KorCgEntity* entity = new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 5, 1), pts);
  auto* object = new KorDMObject(entity, nullptr);
  if (symmetric) {
    // The plane x = 3 passes through the middle point of a curve along x, so the x values of
    // points i and 6 - i lie equally far from it and 2 pairs with 4.
    KorDMProperty* property = new KorDMPropertySymmetric(Kor3dPoint(3, 0, 0), Kor3dVector(1, 0, 0));
    object->set_property(property);
  }
  return object;
}

// The caller gets a raw pointer and passes it on to append. Weight 1.0 lets the key point follow
// the full step, which keeps the expected positions easy to work out.
KorDMKPMod* movekp_mod(const KorDMObject* object, int index) {
  KorDMKP* kp = new KorDMCurveKP(index);
  return new KorDMKPModWeight(*object->get_working_entity(), kp, 1.0, 0, 0);
}

// Looks up a key point in the kept modifications. Real indices start at 0, so the negative results
// can't be mistaken for a partner: -1 means the point was not kept, -2 that it was kept without a
// complement.
int movekp_complement(const KorDMMoveKP& move, int index) {
  for (const KorDMKPMod* mod : move.get_mods())
    if (mod->used_kp()->get_index() == index) return mod->get_complement() ? mod->get_complement()->get_index() : -2;
  return -1;  // not kept
}

}  // namespace

TEST(KorDMMoveKP, ComplementsFollowTheSymmetryLayout) {
  KorAssertionRecorder recorder;
  {
    KorDMObject* object = movekp_curve(Kor3dVector(1, 0, 0), true);  // symmetric in itself
    KorDMPar* par = new KorDMCurvePar(0.1);                          // picked in the lower half
    KorDMMoveKP move(object, par);
    EXPECT_EQ(move.get_mirror_dir(), 0);
    EXPECT_EQ(move.get_last_index(), 6u);
    // With last index 6 the partner of i is 6 - i. Point 2 is kept with partner 4, point 5 belongs
    // to the half that doesn't drive and is dropped, and point 3 is the middle and pairs with
    // itself.
    for (int i : {2, 5, 3}) {
      KorDMKPMod* mod = movekp_mod(object, i);
      move.append(mod);
      // append takes the pointer by reference and clears it, even for the dropped point 5, so the
      // caller must not use or delete the modification afterwards.
      EXPECT_EQ(mod, nullptr);
    }
    EXPECT_EQ(movekp_complement(move, 2), 4);
    EXPECT_EQ(movekp_complement(move, 5), -1);
    EXPECT_EQ(movekp_complement(move, 3), 3);
    object->delete_object(false);
  }
  {
    // Picked in the upper half: the upper half drives.
    KorDMObject* object = movekp_curve(Kor3dVector(1, 0, 0), true);
    KorDMPar* par = new KorDMCurvePar(0.9);
    KorDMMoveKP move(object, par);
    EXPECT_EQ(par, nullptr);
    EXPECT_FALSE(move.get_picked_lower_half());
    // The roles swap against the block above: 1 is now dropped, and 5 is kept with partner 6 - 5 =
    // 1.
    for (int i : {1, 5}) {
      KorDMKPMod* mod = movekp_mod(object, i);
      move.append(mod);
    }
    EXPECT_EQ(movekp_complement(move, 1), -1);
    EXPECT_EQ(movekp_complement(move, 5), 1);
    object->delete_object(false);
  }
  {
    // Lying in the plane: every point is its own partner.
    KorDMObject* object = movekp_curve(Kor3dVector(0, 1, 0), true);
    // The constructor takes the pick as a reference to a pointer, so a null pick needs a variable
    // of its own; a plain nullptr would not bind.
    KorDMPar* par = nullptr;
    KorDMMoveKP move(object, par);
    EXPECT_EQ(move.get_mirror_dir(), 1);
    // Index 5 is past the middle, so a curve crossing the plane and picked low would drop it. Here
    // it must stay.
    KorDMKPMod* mod = movekp_mod(object, 5);
    move.append(mod);
    EXPECT_EQ(movekp_complement(move, 5), 5);
    object->delete_object(false);
  }
  EXPECT_TRUE(recorder.empty());
}

TEST(KorDMMoveKP, ReplacesAKeyPointsModificationInPlaceAndAppliesTheList) {
  KorAssertionRecorder recorder;
  KorDMObject* object = movekp_curve(Kor3dVector(1, 0, 0), false);
  KorDMPar* par = nullptr;
  KorDMMoveKP move(object, par);
  EXPECT_EQ(move.get_symmetry(), nullptr);
  // The second 4 takes over the slot of the first instead of being added at the end, so the list
  // holds 4 then 1, not 1 then 4.
  for (int i : {4, 1, 4}) {
    KorDMKPMod* mod = movekp_mod(object, i);
    move.append(mod);
  }
  ASSERT_EQ(move.get_mods().size(), 2u);
  EXPECT_EQ(move.get_mods()[0]->used_kp()->get_index(), 4);
  EXPECT_EQ(move.get_mods()[1]->used_kp()->get_index(), 1);
  EXPECT_EQ(movekp_complement(move, 4), -2);
  KorDMKPMod* none = nullptr;
  // A null modification is reported and leaves the list usable: the step below still moves points
  // 4 and 1.
  move.append(none);
  EXPECT_TRUE(recorder.contains("kordmmove", 1787));
  // At weight 1 the step (0, 1, 0) takes point 4 from (4, 0, 0.4) to (4, 1, 0.4). Point 2 has no
  // modification and must stay put.
  move.modify(Kor3dVector(0, 1, 0), 0.0, KorArray<double>{1.0, 1.0}, nullptr, nullptr);
  const auto* curve = static_cast<const KorCgSplineCurve*>(object->get_working_entity());
  EXPECT_EQ(curve->control_point(4), Kor3dPoint(4, 1, 0.4));
  EXPECT_EQ(curve->control_point(1), Kor3dPoint(1, 1, 0.1));
  EXPECT_EQ(curve->control_point(2), Kor3dPoint(2, 0, 0.2));
  object->delete_object(false);
  KorDMPar* par2 = nullptr;
  KorDMMoveKP orphan(nullptr, par2);
  EXPECT_TRUE(recorder.contains("kordmmove", 132));
}

TEST(KorDMMoveKP, SymmetricSurfaceMovedOnItsLowerHalfMirrorsAndBadStepsAreRefused) {
  KorAssertionRecorder recorder;
  // 6 x 5 control points, symmetric about x = 0 across u.
  const KorSbQrtBSpline bu(3, KorInterval(0.0, 1.0), 4, 1);
  // Same count as for the curve: u has 4 - 1 + 3 = 6 control points and v has 4 - 1 + 2 = 5.
  const KorSbQrtBSpline bv(2, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> net;
  // u runs fastest, so net[i + 6 * j] is control point (i, j). x = i - 2.5 changes sign between i
  // and 5 - i while z depends on its square, which makes the two columns mirror images.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) net.append(Kor3dPoint(i - 2.5, j, 0.1 * (i - 2.5) * (i - 2.5) + 0.2 * j));
  KorCgEntity* entity = new KorCgSplineSurface(bu, bv, net, nullptr, true);
  auto* object = new KorDMObject(entity, nullptr);
  KorDMProperty* property = new KorDMPropertySymmetric(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  object->set_property(property);
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.2, 0.5));
  KorDMMoveKP move(object, par);
  ASSERT_EQ(move.get_mirror_dir(), 0);
  EXPECT_EQ(move.get_last_index(), 5u);
  // Every control point gets a modification; only the lower half (i <= 2) is kept.
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i) {
      KorDMKP* kp = new KorDMSurfaceKP(i, j);
      // The weights grow with i, so partners are given different ones: 0.1 at (0, 0) but 0.6 at
      // (5, 0). If the upper half's own weights were used, the mirror check below would fail.
      KorDMKPMod* mod = new KorDMKPModWeight(*object->get_working_entity(), kp, 0.1 * (i + 1) + 0.05 * j, 0, 0);
      move.append(mod);
    }
  // Three kept columns times five rows.
  EXPECT_EQ(move.get_mods().size(), 15u);
  move.modify(Kor3dVector(0.3, -0.2, 0.7), 0.0, KorArray<double>{1.0, 1.0}, nullptr, nullptr);
  const auto* surface = static_cast<const KorCgSplineSurface*>(object->get_working_entity());
  for (std::size_t j = 0; j < 5; ++j)
    for (std::size_t i = 0; i < 6; ++i) {
      const Kor3dPoint p = surface->control_point(i, j), q = surface->control_point(5 - i, j);
      EXPECT_LT(p.distance(Kor3dPoint(-q.x(), q.y(), q.z())), 1e-12) << i << " " << j;
    }
  // The net was symmetric from the start, so the mirror check alone would also pass on a surface
  // that never moved.
  EXPECT_NE(surface->control_point(0, 0), net[0]);
  const Kor3dPoint moved = surface->control_point(1, 2);
  // Non-finite steps are refused and change nothing.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The two calls put the bad number in different arguments, first in the step vector and then in
  // the factor array. Each must be reported once, hence the count of 2.
  move.modify(Kor3dVector(nan, 0, 0), 0.0, KorArray<double>{1.0, 1.0}, nullptr, nullptr);
  move.modify(Kor3dVector(1, 0, 0), 0.0, KorArray<double>{1.0, nan}, nullptr, nullptr);
  EXPECT_EQ(recorder.count_of("kordmmove", 1850), 2u);
  EXPECT_EQ(surface->control_point(1, 2), moved);
  object->delete_object(false);
}

TEST(KorDMMoveKP, AMoveWithoutModificationsLeavesItsObjectAsItWas) {
  KorDMObject* object = movekp_curve(Kor3dVector(1, 0, 0), false);
  const auto* curve = static_cast<const KorCgSplineCurve*>(object->get_working_entity());
  // The points are copied because curve points at the live entity, which a move may change in
  // place.
  KorArray<Kor3dPoint> before;
  for (std::size_t i = 0; i < curve->n_control_points(); ++i) before.append(curve->control_point(i));
  KorDMPar* par = nullptr;
  KorDMMoveKP move(object, par);
  move.modify(Kor3dVector(0, 3, 1), 2.0, KorArray<double>{1.0, 1.0}, nullptr, nullptr);
  // This has to stop the test on failure: the loop below reads through curve, which is known to be
  // the current entity just when the pointers agree.
  ASSERT_EQ(object->get_working_entity(), curve);
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(curve->control_point(i), before[i]) << i;
  object->delete_object(false);
}
