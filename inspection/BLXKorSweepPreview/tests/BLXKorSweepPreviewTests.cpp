// The sweep preview inspection through the inspection factory, on a sweep
// object whose result is a profile translated along a straight spine (an
// exact spline surface whose v is the spine's parameter) and whose moving
// frames hold the spine and the relative position: the preview row is the
// profile placed at the spine parameter; clamping, skipped faces and hooks.
#include <gtest/gtest.h>

#include <cmath>

#include "BLXAssertionRecorder.h"
#include "BLXInspectTestFeatures.h"
#include "BLXInspectTestSupport.h"
#include "BLXInspectionItf.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {

// The recorders are searched by this stem and a number. The numbers are written out in the tests,
// so changing one in the inspection breaks them.
constexpr const char* kSweepStem = "BLXKorSweepPreview";

// The profile (x, y) = (2u, 4u(1 - u)) swept along z = 3v for v in [0, vEnd].
KorBrShell* SweptProfile(double vEnd) {
  // Degree 2 with triple end knots is a single Bezier arc. Control points (0,0), (1,2), (2,0) give
  // x = 2u(1-u) + 2u² = 2u and y = 4u(1-u).
  const KorSbQrtBSpline bu(2, {0.0, 1.0}, {3, 3});
  // Linear in v over [0, vEnd]. With z running from 0 to 3 vEnd this gives z = 3v whatever vEnd
  // is, so a shorter surface still agrees with the spine where both exist.
  const KorSbQrtBSpline bv(1, {0.0, vEnd}, {2, 2});
  KorArray<Kor3dPoint> points;
  // The control points are laid out with u running fastest: three profile points at the lower z,
  // then three at the upper.
  for (double z : {0.0, 3.0 * vEnd}) {
    points.append(Kor3dPoint(0, 0, z));
    points.append(Kor3dPoint(1, 2, z));
    points.append(Kor3dPoint(2, 0, z));
  }
  return KorBrTest_make_shell(new KorBrFace(new KorCgSplineSurface(bu, bv, points, nullptr, true), true));
}

// A straight spine from the origin to z = 3, so a relative position r lies at z = 3r, matching the
// surface's z = 3v. Answers null if the wire cannot be made.
KorBrWire* SweepSpine() {
  KorArray<KorCgCurve*> curves;
  curves.append(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 3)));
  KorArray<KorBrWire*> wires;
  return KorBr_CreateWires(curves, wires, 1e-6, 0).ok() ? wires[0] : nullptr;
}

// Wires up by hand what the inspection reads: a sweep object with a result, linked to a frames
// object that stores a relative position. The part is declared first and so is destroyed after the
// handles that refer to its objects.
struct SweepFixture {
  BLXInspectTestPart part;
  DRXISpecObject_var frames, sweep;
  BLXISweepPreviewInspection_var preview;
  // A null result makes a sweep object without geometry, which the test of missing inputs uses.
  SweepFixture(KorCgEntity* result, double relative) {
    frames = part.Datum({SweepSpine()});
    DRXAttrValue r;
    // The relative position is stored as a number on the frames object, not on the sweep; the
    // preview gets at it through the link.
    r.numbers.push_back(relative);
    Spec(frames)->SetAttribute(GUID{}, DRXAttrType::Double, 0, r);
    sweep = result ? part.Datum({result}) : part.Datum({});
    DRXAttrValue link;
    // The link stores the frames object's identifier, which the preview resolves through the
    // sweep's own spec object.
    link.objects.push_back(Spec(frames)->GetId());
    Spec(sweep)->SetAttribute(GUID{}, DRXAttrType::SpecObj, 0, link);
    BLXIBaseInspection_var base;
    // Success codes of an HRESULT are zero or positive, hence the comparison with 0 rather than
    // with S_OK.
    EXPECT_GE(BLXCreateBaseInspection(IID_BLXISweepPreviewInspection, base, part.Factory()), 0);
    preview = BLXISweepPreviewInspection_var(base);
    preview->SetSweep(sweep);
  }
  static DRXSpecObject* Spec(const DRXISpecObject_var& o) { return dynamic_cast<DRXSpecObject*>(o->GetImpl()); }
};

// Checks both ends and then each point against the closed form, whatever number of points the row
// has. A failed ASSERT here leaves this helper but not the calling test.
void ExpectPlacedProfile(const DRXListValDRXMathPoint& points, double z) {
  ASSERT_GE(points.Size(), 2);
  // The list counts from 1, so the first point is points[1] and the last is points[Size()].
  EXPECT_NEAR(points[1].DistanceTo(DRXMathPoint(0, 0, z)), 0.0, 1e-9);
  EXPECT_NEAR(points[points.Size()].DistanceTo(DRXMathPoint(2, 0, z)), 0.0, 1e-9);
  for (int k = 1; k <= points.Size(); ++k) {
    // Since x = 2u, the parameter is recovered from the point itself and no assumption about the
    // sampling is needed.
    const double u = points[k].GetX() / 2.0;
    EXPECT_NEAR(points[k].GetY(), 4.0 * u * (1.0 - u), 1e-9) << k;
    EXPECT_NEAR(points[k].GetZ(), z, 1e-9) << k;
  }
}

// Covers both ends of the spine and a place between: r = 0.4 puts the row at z = 1.2.
TEST(BLXKorSweepPreview, RowIsTheProfilePlacedAtTheSpineParameter) {
  for (double r : {0.0, 0.4, 1.0}) {
    SweepFixture f(SweptProfile(1.0), r);
    DRXListValDRXMathPoint points;
    ASSERT_TRUE(f.preview->GetIsolinePoints(points));
    // Pins the sampling density for this one parabola; a change in how parameters are chosen shows
    // here first.
    EXPECT_EQ(points.Size(), 5);
    ExpectPlacedProfile(points, 3.0 * r);
  }
}

TEST(BLXKorSweepPreview, SpineParameterBeyondTheSurfaceIsClamped) {
  // The surface ends at v = 0.5 but the frames ask for 0.9. The parameter is cut back to 0.5, so
  // the row lies at z = 1.5 and not at 2.7.
  SweepFixture f(SweptProfile(0.5), 0.9);
  DRXListValDRXMathPoint points;
  ASSERT_TRUE(f.preview->GetIsolinePoints(points));
  ExpectPlacedProfile(points, 1.5);
}

TEST(BLXKorSweepPreview, FaceWithoutSplineIsSkippedAndAloneFails) {
  // A planar face has a surface but no spline function, so it is skipped; as the only face it
  // leaves no pieces and the call fails.
  SweepFixture f(KorBrTest_make_shell(KorBrTest_make_planar_square()), 0.5);
  KorAssertionRecorder kernelHooks;
  BLXAssertionRecorder hooks;
  DRXListValDRXMathPoint points;
  // A point put in beforehand shows that a failing call empties the list.
  points.Append(DRXMathPoint(1, 1, 1));
  EXPECT_FALSE(f.preview->GetIsolinePoints(points));
  // Two recorders are needed: the skipped face reports to the kernel's assertions, the failed call
  // to the component's.
  EXPECT_EQ(kernelHooks.count_of(kSweepStem, 206), 1u);
  EXPECT_TRUE(hooks.Contains(kSweepStem, 217));
  EXPECT_EQ(points.Size(), 0);
}

TEST(BLXKorSweepPreview, MissingInputsReportTheirHookLines) {
  // No geometry, but a valid link and position, so the call gets as far as fetching the container.
  SweepFixture f(nullptr, 0.5);
  BLXAssertionRecorder hooks;
  DRXListValDRXMathPoint points;
  EXPECT_FALSE(f.preview->GetIsolinePoints(points));
  EXPECT_FALSE(hooks.Contains(kSweepStem, 146));  // an object without geometry gives no container: no hook
  // This object has geometry but no link to moving frames, which isolates the report for the
  // missing link.
  DRXISpecObject_var unlinked = f.part.Datum({SweptProfile(1.0)});
  f.preview->SetSweep(unlinked);
  EXPECT_FALSE(f.preview->GetIsolinePoints(points));
  EXPECT_TRUE(hooks.Contains(kSweepStem, 110));
  // An empty handle stands for a sweep that was never set; it is caught before anything else is
  // read.
  DRXISpecObject_var none;
  f.preview->SetSweep(none);
  EXPECT_FALSE(f.preview->GetIsolinePoints(points));
  EXPECT_TRUE(hooks.Contains(kSweepStem, 97));
  // Moving frames without a stored position.
  SweepFixture g(SweptProfile(1.0), 0.5);
  // The link stays intact and only the stored number goes, so the failure comes from reading the
  // parameter.
  SweepFixture::Spec(g.frames)->RemoveAttribute(GUID{}, DRXAttrType::Double, 0);
  EXPECT_FALSE(g.preview->GetIsolinePoints(points));
  EXPECT_TRUE(hooks.Contains(kSweepStem, 131));
}

}  // namespace

namespace {

// The profile (x, y) = (2u, 4u(1 - u)) in z = 0 as a wire.
KorBrWire* SweepProfileWire() {
  // The same three control points as in SweptProfile at z = 0, so a sweep built from this wire has
  // the same closed form.
  KorArray<Kor3dPoint> points;
  points.append(Kor3dPoint(0, 0, 0));
  points.append(Kor3dPoint(1, 2, 0));
  points.append(Kor3dPoint(2, 0, 0));
  KorArray<KorCgCurve*> curves;
  curves.append(new KorCgSplineCurve(KorSbQrtBSpline(2, {0.0, 1.0}, {3, 3}), points));
  KorArray<KorBrWire*> wires;
  return KorBr_CreateWires(curves, wires, 1e-6, 0).ok() ? wires[0] : nullptr;
}

// Repeats the check on a sweep produced by a model update instead of a hand-made surface, so that
// features, links and preview are tried together.
TEST(BLXKorSweepPreviewFeature, RowOfABuiltSweepIsTheProfilePlacedAtTheSpineParameter) {
  // The features are created by name further down, so their types have to be registered first.
  ASSERT_TRUE(blx_inspect_test::RegisterTestFeatures());
  BLXInspectTestPart part;
  DRXISpecObject_var spine = part.Datum({SweepSpine()});
  DRXISpecObject_var profile = part.Datum({SweepProfileWire()});
  DRXSpecObject* frames = part.Model()->CreateFeature("BLXInspectTestMovingFramesLT", nullptr);
  DRXSpecObject* sweep = part.Model()->CreateFeature("BLXInspectTestSweepLT", nullptr);
  ASSERT_TRUE(frames && sweep);
  // Inputs go by slot: the frames take the spine in slot 0, the sweep takes the frames in slot 0
  // and the profile in slot 1.
  blx_inspect_test::LinkInput(frames, 0, SweepFixture::Spec(spine));
  blx_inspect_test::LinkInput(sweep, 0, frames);
  blx_inspect_test::LinkInput(sweep, 1, SweepFixture::Spec(profile));
  ASSERT_EQ(part.Model()->Update(), S_OK);
  // The build's surface is the profile moved along the spine: sampled
  // against the closed form.
  const KorBrShell* shell = KorBrShell::cast(sweep->GetGeometry()->member(0));
  // A smooth profile along a straight spine must give exactly one face; the samples below read
  // face 0 alone.
  ASSERT_TRUE(shell && shell->n_faces() == 1);
  for (double u : {0.0, 0.3, 1.0})
    for (double v : {0.0, 0.6, 1.0}) {
      const Kor3dPoint p = shell->face(0)->geometry()->position(KorUVPar(u, v));
      EXPECT_NEAR((p - Kor3dPoint(2 * u, 4 * u * (1 - u), 3 * v)).length(), 0.0, 1e-12);
    }
  DRXISpecObject_var sweepObject(sweep);
  BLXIBaseInspection_var base;
  ASSERT_GE(BLXCreateBaseInspection(IID_BLXISweepPreviewInspection, base, part.Factory()), 0);
  BLXISweepPreviewInspection_var preview(base);
  // One preview serves the three positions below, which also shows that it carries nothing over
  // from the call before.
  preview->SetSweep(sweepObject);
  for (double r : {0.0, 0.4, 1.0}) {
    // Overwrites the stored position and updates the model before asking again; r = 0.4 must move
    // the row to z = 1.2.
    frames->SetAttribute(GUID{}, DRXAttrType::Double, 0, DRXAttrValue{{r}, {}, {}, {}});
    ASSERT_EQ(part.Model()->Update(), S_OK);
    DRXListValDRXMathPoint points;
    ASSERT_TRUE(preview->GetIsolinePoints(points));
    ExpectPlacedProfile(points, 3.0 * r);
  }
  // A profile that is no wire fails the build.
  DRXISpecObject_var notAWire = part.Datum({KorBrTest_make_shell(KorBrTest_make_planar_square())});
  blx_inspect_test::LinkInput(sweep, 1, SweepFixture::Spec(notAWire));
  // After the failed update the sweep must hold no geometry, so the surface of the last good build
  // cannot be mistaken for a current one.
  EXPECT_EQ(part.Model()->Update(), E_FAIL);
  EXPECT_EQ(sweep->GetGeometry(), nullptr);
}

}  // namespace
