// The sweep operator through the component runtime: a circle swept along a
// line is a cylinder (measured by the test) with its deviations answered;
// the constraint table by sweep type; adjust 2 and the profiles plane; what
// reaches the kernel (guides without guide, tolerances by version); kernel
// numbers with deviations written after a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXISweepOperator.h"
#include "BLXKorBody.h"
#include "BLXSweepParameters.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBtMovingFrame.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"
#include "KorSweep.h"

using namespace BLXBodyFixtures;

namespace {
using SweepError = DRX_var<DRXError>;

// What the kernel was set up with at its run. The initial values of -1 differ from what the tests
// expect, so an observer that was never called shows up as a mismatch.
struct SweepSeen {
  int runs = 0;
  bool guide = false;
  double first = -1, second = -1;
  int adjust = -1;
  double tolerances[4] = {-1, -1, -1, -1};
  Kor3dPlane plane;
  // The values are copied out during the call because Run destroys its kernel before it returns;
  // keeping the reference would leave it dangling.
  static void Observe(const KorSweep& k, void* data) {
    auto* s = static_cast<SweepSeen*>(data);
    ++s->runs;
    s->guide = k.guide() != nullptr;
    s->first = k.guide_first();
    s->second = k.guide_second();
    s->adjust = k.adjust();
    k.tolerance(s->tolerances[0], s->tolerances[1], s->tolerances[2], s->tolerances[3]);
    s->plane = k.profiles_plane();
  }
};
// Puts the observer in place for the lifetime of the object. It is registered on the KorSweep
// class, not on one kernel, since Run creates its kernel internally and a test never gets hold of
// it.
class SweepWatch {
 public:
  SweepWatch() { KorSweep::set_run_observer(&SweepSeen::Observe, &seen); }
  // Without this reset a later test would have the observer write into a `seen` that no longer
  // exists.
  ~SweepWatch() { KorSweep::set_run_observer(nullptr, nullptr); }
  SweepSeen seen;
};

constexpr double kTwoPi = 6.28318530717958647692;

class SweepModule : public ::testing::Test {
 protected:
  // With -1 no version is stored in the configuration, so the operator works with its head
  // settings; any other value makes it adapt to that stored version.
  BLXISweepOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXSweepParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXISweepOperator, op, f, &topData)) || !op) return nullptr;
    return BLXISweepOperator_var(op.get());
  }
  // The tests call Run, GetState and GetResult through the base interface, and the sweep inputs
  // and deviations through the sweep interface.
  static BLXITopologicalOperator_var Base(BLXISweepOperator* op) { return BLXITopologicalOperator_var(op); }
  // An empty list gives a real body around an empty container, which is not the same input as a
  // null body. The tests use both to reach the two halves of the missing-input check.
  BLXBody_var Body(std::vector<KorCgEntity*> entities) {
    auto* container = new KorBtContainer();
    for (KorCgEntity* e : entities) container->add_member(e);
    DRXGeoFactory_var f(factory);
    BLXBody_var body;
    EXPECT_EQ(BLXCreateBodyFromContainer(f, container, body), S_OK);
    return body;
  }
  // The line guide along z (length 20) with its frames, and a circle profile.
  void AlongTheAxis(BLXISweepOperator* op) {
    // The frames are computed by the kernel's own moving-frame operator from a local copy of the
    // line. The operator under test gets a second line with the same geometry, so frames and guide
    // must be changed together.
    KorBtContainer guide;
    guide.add_member(new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 20)));
    KorBtMovingFrame frames;
    frames.set_spine(&guide, 0.0, 1.0, 0);
    KorBtContainer framesBody;
    // The operation has to run before its result objects can be fetched into `framesBody`.
    EXPECT_TRUE(frames.perform_operation().ok());
    frames.get_result_objects(&framesBody);
    op->SetGuide(Body({new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(0, 0, 20))}), 0.0, 1.0);
    op->SetMovingFrames(Body({framesBody.member(0)}));
    op->SetProfile(Circle(0.0));
  }
  // A full ellipse with two perpendicular half axes of length 5, in other words a circle of radius
  // 5 around the z axis at height `z`.
  BLXBody_var Circle(double z) {
    return Body({new KorCgEllipse(0.0, kTwoPi, Kor3dPoint(0, 0, z), Kor3dVector(5, 0, 0), Kor3dVector(0, 5, 0))});
  }
  // All faces lie in the same plane, so a refusal of the shell with two faces comes from their
  // number and not from their geometry.
  BLXBody_var PlaneShell(int faces) {
    auto plane = [] {
      return new KorBrFace(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)), true);
    };
    KorArray<KorBrFace*> list;
    for (int k = 0; k < faces; ++k) list.append(plane());
    return Body({new KorBrShell(list, 1e-6, 1e-6)});
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(SweepModule, CircleAlongALineIsACylinderWithItsDeviations) {
  BLXISweepOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  AlongTheAxis(op);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBrFace* face = BLXGetBodyFirstFace(result);
  ASSERT_NE(face, nullptr);
  const KorCgSurface* s = face->geometry();
  // Samples 11 by 17 points over the whole parameter range of the face. The guide is the z axis,
  // so hypot(x, y) is the distance from it and must equal the profile radius of 5.
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 16; ++j) {
      Kor3dPoint p;
      s->evaluate(KorUVPar(s->uv_min().u() + (s->uv_max().u() - s->uv_min().u()) * i / 10,
                           s->uv_min().v() + (s->uv_max().v() - s->uv_min().v()) * j / 16),
                  &p);
      EXPECT_NEAR(std::hypot(p.x(), p.y()), 5.0, 1e-3);
    }
  DRXRawColldouble values;
  DRXListValDRXMathPoint positions;
  EXPECT_LE(op->GetDeviationProfile(values, positions), 1e-3);
  EXPECT_EQ(values.Size(), 1);
  EXPECT_NEAR(op->GetDeviationGuide(values, positions), 5.0, 1e-3);  // the axis lies 5 from the surface
  EXPECT_EQ(positions.Size(), 1);
  // No second guide and no surfaces were set, and the operator answers -1 for a deviation that was
  // not measured.
  EXPECT_EQ(op->GetDeviationGuide2(values, positions), -1.0);
  EXPECT_EQ(op->GetDeviationSurface(values, positions), -1.0);
}

// The state alone cannot tell a refused input from a kernel failure, so each case also says
// whether the kernel ran. The 24 with the kernel run is its error 103, mapped by 21 + 3.
TEST_F(SweepModule, RequiredInputsBySweepType) {
  struct Case {
    const char* name;
    int state;
    bool kernelRan;
  };
  // The names are not just labels: the ifs below compare them, or their beginnings, to choose the
  // inputs. A renamed case would quietly run with the plain cylinder setup.
  for (const Case& c :
       {Case{"type 0 one profile", 2, false}, Case{"type 0 two profiles", 0, true},
        Case{"type 5 touch flag empty", 2, false}, Case{"type 5 touch unflagged empty", 24, true},
        Case{"adjust 2 no plane type 1", 2, false}, Case{"adjust 2 no plane type 0", 0, true},
        Case{"two-face plane", 0, true}, Case{"attach flag empty", 2, false}, Case{"type 6 no surfaces", 2, false},
        Case{"no frames", 2, false}, Case{"no guide", 2, false}}) {
    const std::string n = c.name;
    SweepWatch watch;
    BLXISweepOperator_var op = Create();
    AlongTheAxis(op);
    // The rfind call with position 0 tests for a prefix. The adjust case for type 0 starts with
    // other words and therefore has to be named separately.
    if (n.rfind("type 0", 0) == 0 || n == "adjust 2 no plane type 0") {
      op->SetSweepType(BLXISweepOperator::ProfilesSweep);
      op->SetProfile(
          n == "type 0 one profile"
              ? Circle(0.0)
              : Body({new KorCgEllipse(0.0, kTwoPi, Kor3dPoint(0, 0, 0), Kor3dVector(5, 0, 0), Kor3dVector(0, 5, 0)),
                      new KorCgEllipse(0.0, kTwoPi, Kor3dPoint(0, 0, 4), Kor3dVector(5, 0, 0), Kor3dVector(0, 5, 0))}));
    }
    if (n.rfind("type 5", 0) == 0) {
      op->SetSweepType(BLXISweepOperator::TouchPointAndSurfaceSweep);
      // The body is empty in both cases and only the flag differs: with 1 the run is refused
      // before the kernel, with 0 the touch point is ignored and the kernel fails later on the
      // surface.
      op->SetTouchPoint(n == "type 5 touch flag empty" ? 1 : 0, Body({}));
      DRXListValBLXBody_var touch;
      // A plane beside the cylinder: rays from the axis miss it in most directions.
      touch.Append(Body({new KorCgPlane(Kor3dPoint(-1, -1, 50), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0))}));
      // Type 5 also requires touch surfaces; without this list both cases would end with 2 and the
      // flag would not be tested.
      op->SetTouchSurfs(touch);
    }
    if (n.rfind("adjust 2", 0) == 0) op->SetAdjust(BLXISweepOperator::AdjustToProfilesPlane);
    if (n == "two-face plane") op->SetProfilesPlane(PlaneShell(2));
    // The sweep type is left alone here, since the flag of the attach point is enough to make it
    // mandatory.
    if (n == "attach flag empty") op->SetAttachPoint(1, Body({}));
    if (n == "type 6 no surfaces") op->SetSweepType(BLXISweepOperator::AttachSweep);
    // A null body here and an empty body for the guide in the next line: both have to give 2.
    if (n == "no frames") op->SetMovingFrames(BLXBody_var());
    if (n == "no guide") op->SetGuide(Body({}), 0.0, 1.0);
    // Created after the inputs are set, just before the run whose reports it is to count.
    BLXAssertionRecorder hooks;
    EXPECT_EQ(Base(op)->Run(), c.state) << c.name;
    SweepError e = DRXAdopt(Base(op)->GetState());
    EXPECT_EQ(watch.seen.runs, c.kernelRan ? 1 : 0) << c.name;
    if (n == "type 0 two profiles") {
      // AlongTheAxis did set a guide, so a null guide here shows that type 0 withholds it from the
      // kernel.
      EXPECT_FALSE(watch.seen.guide);
      EXPECT_EQ(watch.seen.first, 0.0);
      EXPECT_EQ(watch.seen.second, 1.0);
      EXPECT_EQ(watch.seen.adjust, 1);
    }
    if (n == "two-face plane") {
      // The one report is that of the profiles plane, and the kernel still ran, with the normal of
      // a default plane.
      EXPECT_EQ(hooks.Count(), 1);
      EXPECT_EQ(watch.seen.plane.normal().vector(), Kor3dPlane().normal().vector());
    }
  }
}

// Follows a plane through the shell with one face: the axes (0, 3, 0) and (0, 0, 3) are normalized
// and their cross product is (1, 0, 0), with the base point kept at z = 2. The state of the run is
// not checked, as only what the kernel received matters.
TEST_F(SweepModule, ProfilesPlaneReachesTheKernelAsHandedOut) {
  SweepWatch watch;
  BLXISweepOperator_var op = Create();
  AlongTheAxis(op);
  op->SetProfilesPlane(
      Body({new KorBrShell(KorArray<KorBrFace*>{new KorBrFace(
                               new KorCgPlane(Kor3dPoint(0, 0, 2), Kor3dVector(0, 3, 0), Kor3dVector(0, 0, 3)), true)},
                           1e-6, 1e-6)}));
  op->SetAdjust(BLXISweepOperator::AdjustToProfilesPlane);
  Base(op)->Run();
  SweepError e = DRXAdopt(Base(op)->GetState());
  EXPECT_NEAR(watch.seen.plane.normal().vector().x(), 1.0, 1e-12);
  EXPECT_NEAR(watch.seen.plane.origin().z(), 2.0, 1e-12);
  EXPECT_EQ(watch.seen.adjust, 2);
}

TEST_F(SweepModule, MinKinkByStoredVersion) {
  struct Case {
    short stored;
    double kink;
    std::vector<double> expected;
  };
  // Version 4 does not use the kink, so 0.005 is dropped and the second tolerance stays at 0.01.
  // From version 5 on it counts: 0.005 lowers that tolerance, 0.5 is too large to do so, and both
  // arrive in the fourth.
  for (const Case& c : {Case{4, 0.005, {0.02, 0.01, 0, 0}}, Case{5, 0.005, {0.02, 0.005, 0, 0.005}},
                        Case{5, 0.5, {0.02, 0.01, 0, 0.5}}, Case{-1, -0.3, {0.02, 0.01, 0, -0.3}}}) {
    SweepWatch watch;
    BLXISweepOperator_var op = Create(c.stored);
    AlongTheAxis(op);
    op->SetMinKink(c.kink);
    EXPECT_EQ(Base(op)->Run(), 0) << c.stored;  // a negative kink reaches the kernel, used as 0
    // Exact comparison of doubles works here because the values are chosen and copied, never
    // calculated.
    EXPECT_EQ(std::vector<double>(watch.seen.tolerances, watch.seen.tolerances + 4), c.expected) << c.stored;
  }
}

// Covers both ends of the numbered range, the first number beyond it, and 0 for a failure without
// a number.
TEST_F(SweepModule, KernelNumbersAndDeviationsAfterAFailure) {
  for (int number : {0, 100, 104, 105}) {
    BLXISweepOperator_var op = Create();
    AlongTheAxis(op);
    // Must come before Run, because the failure is planted for the next kernel run.
    KorSweep::set_next_failure(number);
    const int expected = number == 0 ? 5 : number == 105 ? 26 : 21 + (number - 100);
    EXPECT_EQ(Base(op)->Run(), expected) << number;
    SweepError e = DRXAdopt(Base(op)->GetState());
  }
  {
    // A real failure after the surface was measured: self-intersecting
    // sections are found before; an unreachable touch surface fails with the
    // deviations the kernel holds (none), written all the same.
    BLXISweepOperator_var op = Create();
    AlongTheAxis(op);
    op->SetSweepType(BLXISweepOperator::TouchSurfaceSweep);
    DRXListValBLXBody_var touch;
    touch.Append(Body({new KorCgPlane(Kor3dPoint(-1, -1, 50), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0))}));
    op->SetTouchSurfs(touch);
    // This failure is not planted: the kernel itself reports 103 for the touch surface, which
    // becomes 24.
    EXPECT_EQ(Base(op)->Run(), 24);
    SweepError e = DRXAdopt(Base(op)->GetState());
    DRXRawColldouble values;
    DRXListValDRXMathPoint positions;
    // A leftover value on purpose: the size of 0 below proves that the getter replaces the content
    // of the collection even when there is nothing to deliver.
    values.Append(7.0);
    EXPECT_EQ(op->GetDeviationProfile(values, positions), -1.0);
    EXPECT_EQ(values.Size(), 0);
  }
}
}  // namespace
