// Reference-point infos: each kind's position and difference checked against
// the reference moved independently (translation, rotation, frame motion),
// and the degenerate and unsupported cases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "GlobalModellingTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFunctions.h"
#include "KorDMRefBaseInfo.h"

namespace {

// Tells a coordinate that became infinite or NaN, as a division by a vanished partial would give,
// from one that is merely wrong.
bool info_test_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// A point and its foot on the surface object at uv, with an offset along the
// normal plus a tangential part.
struct InfoFoot {
  Kor3dPoint foot, x;
  Kor3dVector offset;
};
InfoFoot info_test_foot(const KorDMObject* surface, const KorUVPar& uv) {
  InfoFoot f;
  Kor3dVector n, du, dv;
  KorDMSurfacePar(uv).srf_evaluate(*surface->get_working_entity(), &f.foot, &n, &du, &dv);
  // The part along du is what makes the offset sensitive to the length of the partials. With a
  // purely normal offset the reparametrisation test could not tell the two settings of
  // keep_lengths apart.
  f.offset = n * 2.0 + du * 0.05;
  f.x = f.foot + f.offset;
  return f;
}

// A rotated info at uv (0.4, 0.7) of a bicubic reference.
struct InfoRotatedScene {
  // The body runs after the member initialisers below, so ref, uv and f are ready when the info is
  // built from them.
  explicit InfoRotatedScene(bool keep_lengths) {
    KorDMPar* par = new KorDMSurfacePar(uv);
    info = std::make_unique<KorDMRefBaseRotate>(ref, par, f.x, f.offset, keep_lengths);
  }
  // The order of these members matters: ref is made by owner, and f is evaluated from ref and uv.
  // Destruction runs the other way, so info goes before the objects it refers to.
  GmObjects owner;
  KorDMObject* ref = owner.add(gm_surface(6, 0.0, 3.0, 0.0, 0.4));
  KorUVPar uv{0.4, 0.7};
  InfoFoot f = info_test_foot(ref, uv);
  std::unique_ptr<KorDMRefBaseRotate> info;
};

}  // namespace

TEST(KorDMRefBaseInfo, FixedInfoKeepsItsPointWhateverTheFlag) {
  const KorDMRefBaseFix info(Kor3dPoint(1, 2, 3));
  for (bool fast : {true, false}) {
    Kor3dPoint p;
    // The vector starts away from zero, so the zero length below proves that get_difference wrote
    // its result.
    Kor3dVector v(5, 5, 5);
    info.get_position(p, fast);
    info.get_difference(v, fast);
    EXPECT_EQ(p, Kor3dPoint(1, 2, 3));
    EXPECT_EQ(v.length(), 0.0);
    EXPECT_FALSE(info.get_ref_position(p, fast));
  }
}

TEST(KorDMRefBaseInfo, TranslatedInfoFollowsItsReferenceByTheSameShift) {
  GmObjects owner;
  KorDMObject* ref = owner.add(gm_surface(6, 0.0, 3.0, 0.0, 0.4));
  const KorUVPar uv(0.3, 0.6);
  const InfoFoot f = info_test_foot(ref, uv);
  KorDMPar* par = new KorDMSurfacePar(uv);
  const KorDMRefBaseTranslate info(ref, par, f.offset);
  // The constructor takes the parameter over and clears the caller's pointer, which is why it is
  // passed as a named variable and must not be deleted here.
  EXPECT_EQ(par, nullptr);
  for (bool fast : {true, false}) {
    Kor3dPoint p;
    Kor3dVector v;
    info.get_position(p, fast);
    info.get_difference(v, fast);
    EXPECT_LT(p.distance(f.x), 1e-12);
    EXPECT_LT(v.length(), 1e-12);
  }
  // The surface is moved in place behind the info, which must evaluate it anew at its stored uv;
  // f.x still holds the point from before the move.
  ASSERT_TRUE(ref->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(1, 2, 3))).ok());
  for (bool fast : {true, false}) {
    Kor3dPoint p;
    Kor3dVector v;
    info.get_position(p, fast);
    info.get_difference(v, fast);
    EXPECT_LT(p.distance(f.x + Kor3dVector(1, 2, 3)), 1e-9);
    EXPECT_LT((v - Kor3dVector(1, 2, 3)).length(), 1e-9);
  }
}

TEST(KorDMRefBaseInfo, RotatedInfoTurnsItsOffsetWithTheReference) {
  for (bool keep_lengths : {false, true}) {
    InfoRotatedScene scene(keep_lengths);
    KorDMObject* ref = scene.ref;
    const InfoFoot& f = scene.f;
    const KorDMRefBaseRotate& info = *scene.info;
    ASSERT_TRUE(info.is_local());
    Kor3dPoint p;
    info.get_position(p, true);
    EXPECT_LT(p.distance(f.x), 1e-12);
    // A rotation changes directions but no lengths, so both settings of keep_lengths must give the
    // same turned point.
    const Kor3dTransform turn =
        Kor3dTransform::rotation(Kor3dPoint(1, 0, 0), Kor3dVector(1, 1, 1), 30.0 * std::numbers::pi / 180.0);
    ASSERT_TRUE(ref->get_working_entity()->transform(turn).ok());
    for (bool fast : {true, false}) {
      Kor3dVector v;
      info.get_position(p, fast);
      info.get_difference(v, fast);
      EXPECT_LT(p.distance(turn.apply(f.x)), 1e-9) << keep_lengths << fast;
      // The difference is measured from the followed point as it was when the info was built, not
      // from the foot on the reference.
      EXPECT_LT((v - (turn.apply(f.x) - f.x)).length(), 1e-9);
    }
  }
}

TEST(KorDMRefBaseInfo, RotatedInfoIgnoresAReparametrisationUnlessItKeepsLengths) {
  // The reference is reparametrised about the foot's uv: the same point, its
  // partials half as long.
  for (bool keep_lengths : {false, true}) {
    InfoRotatedScene scene(keep_lengths);
    KorDMObject* ref = scene.ref;
    const KorUVPar& uv = scene.uv;
    const InfoFoot& f = scene.f;
    const KorDMRefBaseRotate& info = *scene.info;
    auto* surface = static_cast<KorCgSplineSurface*>(ref->get_working_entity());
    const KorInterval u = surface->range_u(), v = surface->range_v();
    // Each range is stretched to twice its length about the foot's parameter. A range of [0, 1]
    // with u = 0.4 becomes [-0.4, 1.6]: the value 0.4 lies a fraction (0.4 + 0.4) / 2 = 0.4 along
    // it, as before, so uv still names the same point.
    ASSERT_TRUE(surface
                    ->reparametrize(KorInterval(uv.u() - 2.0 * (uv.u() - u.start()), uv.u() + 2.0 * (u.end() - uv.u())),
                                    KorInterval(uv.v() - 2.0 * (uv.v() - v.start()), uv.v() + 2.0 * (v.end() - uv.v())))
                    .ok());
    ASSERT_LT(surface->position(uv).distance(f.foot), 1e-12);
    Kor3dPoint p;
    info.get_position(p, false);
    // The tangential part was 0.05 of the old du. Measured against partials half as long it comes
    // to 0.025 of the old du, so the point shifts by the other half; with the lengths left out of
    // the frame, nothing changes.
    if (keep_lengths)
      EXPECT_GT(p.distance(f.x), 1e-3);  // the tangential part shrinks with the partials
    else
      EXPECT_LT(p.distance(f.x), 1e-12);
  }
}

TEST(KorDMRefBaseInfo, RotatedInfoOnADegenerateFrameFollowsAsATranslatedOne) {
  GmObjects owner;
  // The row v = 0 collapses into one point: du vanishes there.
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(j == 0 ? Kor3dPoint(0, 0, 0) : Kor3dPoint(i, j, 0.1 * i * j));
  KorDMObject* ref = owner.add(new KorCgSplineSurface(basis, basis, points, nullptr, true));
  // This uv lies on the collapsed row, where the partial along u gives no direction to build a
  // frame from.
  const KorUVPar uv(0.5, 0.0);
  Kor3dPoint foot;
  ASSERT_TRUE(KorDMSurfacePar(uv).evaluate(*ref->get_working_entity(), foot));
  const Kor3dVector offset(0.0, -1.0, 0.5);
  // The degenerate frame is reported by the constructor, so the recorder has to exist before the
  // info does.
  KorAssertionRecorder recorder;
  KorDMPar* par = new KorDMSurfacePar(uv);
  const KorDMRefBaseRotate info(ref, par, foot + offset, offset, false);
  EXPECT_TRUE(recorder.contains("kordmrefbase", 2060));
  EXPECT_FALSE(info.is_local());
  ASSERT_TRUE(ref->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(1, 2, 3))).ok());
  Kor3dPoint p;
  info.get_position(p, true);
  ASSERT_TRUE(info_test_finite(p));
  EXPECT_LT(p.distance(foot + offset + Kor3dVector(1, 2, 3)), 1e-9);
}

TEST(KorDMRefBaseInfo, RotatedInfoOnACurveKeepsItsPoint) {
  GmObjects owner;
  KorDMObject* curve = owner.add(new KorCgPolygon(KorArray<Kor3dPoint>{{0, 0, 0}, {1, 0, 0}}));
  KorDMPar* par = new KorDMPolygonPar(0);
  const KorDMRefBaseRotate info(curve, par, Kor3dPoint(0, 1, 0), Kor3dVector(0, 1, 0), false);
  // A curve offers no surface frame to turn with, so the info drops its reference and parameter.
  // The later move of the curve then has no way to reach the point, and the comparison can be
  // exact.
  EXPECT_EQ(info.get_ref_object(), nullptr);
  EXPECT_EQ(info.get_parameter(), nullptr);
  ASSERT_TRUE(curve->get_working_entity()->transform(Kor3dTransform::translation(Kor3dVector(1, 2, 3))).ok());
  Kor3dPoint p;
  info.get_position(p, true);
  EXPECT_EQ(p, Kor3dPoint(0, 1, 0));
}

TEST(KorDMRefBaseInfo, CrowningInfoWithoutAFieldStaysWhereItWasBuilt) {
  GmObjects owner;
  KorDMObject* ref = owner.add(gm_surface(6, 0.0, 3.0, 0.0, 0.4));
  const InfoFoot f = info_test_foot(ref, KorUVPar(0.5, 0.5));
  KorDMFuncCrowning crowning(nullptr);
  KorDMPar* par = new KorDMSurfacePar(KorUVPar(0.5, 0.5));
  const KorDMRefBaseCrowning info(&crowning, ref, par, f.offset);
  // The recorder starts after the info is built, so the two reports counted below come from the
  // two queries, one each.
  KorAssertionRecorder recorder;
  Kor3dPoint p;
  Kor3dVector v(1, 1, 1);
  info.get_position(p, true);
  info.get_difference(v, true);
  EXPECT_EQ(recorder.count_of("kordmrefbase", 2071), 2u);
  EXPECT_LT(p.distance(f.x), 1e-12);
  EXPECT_EQ(v.length(), 0.0);
}

TEST(KorDMRefBaseInfo, CoordinateSystemInfoFollowsTheFrameExactly) {
  GmObjects owner;
  // The axes are turned a quarter about z. In this frame the point x below has the coordinates
  // (-7, -3, 3): its offset from the origin is (3, -7, 3), taken along (0, 1, 0), (-1, 0, 0) and
  // (0, 0, 1).
  const Kor3dCoordSys frame(Kor3dPoint(1, 2, 3), Kor3dVector(0, 1, 0), Kor3dVector(-1, 0, 0), Kor3dVector(0, 0, 1));
  KorDMObject* system = owner.add(new KorDMCoordSys(frame));
  const Kor3dPoint x(4, -5, 6);
  const KorDMRefBaseCoordSys info(system, x, Kor3dTransform(frame, 0));
  Kor3dPoint p;
  info.get_position(p, false);
  EXPECT_LT(p.distance(x), 1e-12);
  // The expected values are taken from motion.apply as well, so the check does not depend on the
  // order in which the two factors act.
  const Kor3dTransform motion = Kor3dTransform::translation(Kor3dVector(-2, 0.5, 7)) *
                                Kor3dTransform::rotation(Kor3dPoint(0, 1, 0), Kor3dVector(2, -1, 3), 1.1);
  ASSERT_TRUE(system->get_working_entity()->transform(motion).ok());
  Kor3dVector v;
  info.get_position(p, true);
  info.get_difference(v, false);
  EXPECT_LT(p.distance(motion.apply(x)), 1e-12);
  EXPECT_LT((v - (motion.apply(x) - x)).length(), 1e-12);
  // A reference that is no coordinate system is reported; the point stays.
  KorAssertionRecorder recorder;
  // A surface is given where a coordinate system is needed. The report comes at construction, and
  // a later query returns the point as it was given.
  KorDMObject* plane = owner.add(gm_surface(4, 0.0, 1.0, 0.0, 0.0));
  const KorDMRefBaseCoordSys wrong(plane, x, Kor3dTransform());
  EXPECT_TRUE(recorder.contains("kordmrefbase", 2080));
  wrong.get_position(p, true);
  EXPECT_EQ(p, x);
}
