// The refit operator through the component runtime: identity and defaults,
// the stored version's copy option and cell-restructuring choice, the
// failure table (with the operation's own messages), and the refitted
// geometry measured independently: a plane along -z onto a cylinder, a
// perturbed patch normally, projection directions, boundary continuity from
// a boundary edge, a support beyond the maximum distance, the split into
// single-face shells and the topology-keeping exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXIRefitOperator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXRefitParameters.h"
#include "DRXMath.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtShellOperator.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"

using namespace BLXBodyFixtures;

namespace {
using ErrorHandle = DRX_var<DRXError>;
// The cylinder is built from this radius and the distances are measured against it, so both change
// together.
constexpr double kRefitPluginRadius = 5.0;
constexpr double kRefitPluginTolerance = 1e-3;  // the kernel's default tolerance

// The quarter cylinder y^2 + z^2 = 25 about the x axis, x in [0, 10].
KorCgSplineSurface* RefitPluginCylinder() {
  // One Bezier span each way: degree 1 with 2 poles along x, degree 2 with 3 poles around the arc,
  // which is the lowest degree that can give an exact circle when weighted.
  const KorSbQrtBSpline u(1, {0.0, 1.0}, {2, 2});
  const KorSbQrtBSpline v(2, {0.0, 1.0}, {3, 3});
  const double w = std::sqrt(0.5), r = kRefitPluginRadius;
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  // The middle pole is the corner of the tangent square with weight cos 45 degrees, about 0.7071.
  // At v = 0.5 this gives y = (1.25 + 1.7678) / 0.8536 = 3.5355 = 5 / sqrt(2), so the point lies
  // on the circle and not merely near it. The x loop is inside, so the poles are stored with u
  // running fastest.
  for (auto [y, z, wt] : {std::tuple{r, 0.0, 1.0}, std::tuple{r, r, w}, std::tuple{0.0, r, 1.0}})
    for (double x : {0.0, 10.0}) {
      points.push_back(Kor3dPoint(x, y, z));
      weights.push_back(wt);
    }
  return new KorCgSplineSurface(u, v, points, &weights, true);
}

// Bicubic patch over x in [x0, x1], y in [0.5, 3.5] at height z(x, y).
template <class Height>
KorCgSplineSurface* RefitPluginPatch(const Height& z, double x0 = 1.0, double x1 = 9.0) {
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      // The poles are evenly spaced, so x and y are linear in u and v: with the default range x =
      // 1 + 8u and y = 0.5 + 3v. The height is sampled at the poles only, so the surface
      // reproduces a constant or linear z exactly and follows other heights only roughly.
      const double x = x0 + (x1 - x0) * i / 3.0, y = 0.5 + 3.0 * j / 3.0;
      poles.push_back(Kor3dPoint(x, y, z(x, y)));
    }
  return new KorCgSplineSurface(b, b, poles, nullptr, true);
}

// The plane z = 8 lies wholly above the cylinder. Below it, over y from 0.5 to 3.5, the cylinder's
// height falls from about 4.97 to 3.57, so along z each point has a gap of roughly 3 to 4.4 to
// close.
KorCgSplineSurface* FlatPatch(double x0 = 1.0, double x1 = 9.0) {
  return RefitPluginPatch([](double, double) { return 8.0; }, x0, x1);
}

// Largest distance from the cylinder of the face's surface, sampled.
double CylinderDistance(const KorCgSurface& s) {
  // The maximum is taken over a 41 by 41 grid that includes the surface's borders. It covers the
  // whole parameter range of the surface, not just the part inside a face's loop, which matters
  // for the cropping test.
  double m = 0.0;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int j = 0; j <= 40; ++j)
    for (int i = 0; i <= 40; ++i) {
      const Kor3dPoint p =
          s.position(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / 40, lo.v() + (hi.v() - lo.v()) * j / 40));
      // Only y and z enter, so the cylinder counts as endless along x. A point of the flat patch
      // at y = 3.5, z = 8 has hypot 8.73 and so a distance of 3.73.
      m = std::max(m, std::fabs(std::hypot(p.y(), p.z()) - kRefitPluginRadius));
    }
  return m;
}

// Every face of every shell of a body.
std::vector<const KorBrFace*> BodyFaces(const BLXBody* body) {
  std::vector<const KorBrFace*> faces;
  KorArray<KorCgEntity*> entities;
  // The extraction yields entities of several kinds; the cast below keeps the faces. The pointers
  // belong to the body, so the caller has to keep the body alive while it uses them.
  KorBt_extract_from_container(BLXGetBodyContainer(body), entities, nullptr, true, true);
  for (KorCgEntity* e : entities)
    if (const KorBrFace* f = KorBrFace::cast(e)) faces.push_back(f);
  return faces;
}

// Two patches side by side (x in [1, 5] and [5, 9]) sewn into one shell.
KorBrShell* TwoPatchShell() {
  // Both patches have the straight border x = 5 at z = 8, so the sewing can merge it into one
  // shared edge: 4 + 4 - 1 = 7 edges in the shell.
  KorArray<KorBrFace*> faces{new KorBrFace(FlatPatch(1.0, 5.0), true), new KorBrFace(FlatPatch(5.0, 9.0), true)};
  KorBrShell* shell = nullptr;
  EXPECT_TRUE(KorBr_CreateShell(faces, shell).ok());
  return shell;
}

class RefitModule : public ::testing::Test {
 protected:
  // With -1 no version is entered into the configuration and the component runs as a new model.
  // The version has to be set before the operator is created, since its behaviour flags follow
  // from it.
  BLXIRefitOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXRefitParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIRefitOperator, op, f, &topData), S_OK);
    BLXIRefitOperator_var refit(op.get());
    if (refit) {
      // The refit works without tolerance control (21 otherwise).
      BLXApproximationParameters approximation;
      approximation.SetToleranceEnabled(false);
      // Tests that want state 21 replace these parameters afterwards; without this call each run
      // would end there.
      Base(refit)->SetApproximationParameters(approximation);
    }
    return refit;
  }
  static BLXITopologicalOperator_var Base(BLXIRefitOperator* op) { return BLXITopologicalOperator_var(op); }
  static BLXOperatorPluginAccess* Access(BLXIRefitOperator* op) {
    return dynamic_cast<BLXOperatorPluginAccess*>(Base(op).get());
  }
  // Gives 0 when there is no error object, so a test can tell a clean state from a numbered one.
  // The message is written only if there is an error.
  static int ErrorNumber(BLXIRefitOperator* op, std::string* message = nullptr) {
    ErrorHandle error = DRXAdopt(Base(op)->GetState());
    if (!error) return 0;
    if (message) *message = error->GetNLSMessage().str();
    return dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber();
  }
  BLXBody_var FaceBody(KorCgSurface* surface) { return ShellBody(factory, new KorBrFace(surface, true)); }
  static DRXListValBLXBody_var List(const BLXBody_var& body) {
    DRXListValBLXBody_var list;
    // A null body gives an empty list, not a list with a null entry. The failure table builds its
    // null entries by hand, because the two are different inputs.
    if (body) list.Append(body);
    return list;
  }
  // Objects and supports set, projection along -z.
  void Prepare(BLXIRefitOperator* op, const BLXBody_var& object, const BLXBody_var& support) {
    // This is the valid starting point. Tests change single settings afterwards, and a later
    // setter replaces what is set here.
    op->SetListObjects(List(object));
    op->SetListSupport(List(support));
    op->SetProjectionType(1);
    op->SetViewDirection(DRXMathVector(0.0, 0.0, -1.0));
  }
  // Taking the result also frees the operator's output, so the same operator can be run again; a
  // second run with the result still inside ends with 3. For an expected failure the returned body
  // is null.
  BLXBody_var RunAndTake(BLXIRefitOperator* op, int expected = 0) {
    EXPECT_EQ(Base(op)->Run(), expected);
    BLXBody_var result;
    if (expected == 0) {
      EXPECT_EQ(Base(op)->GetResult(result), S_OK);
    }
    return result;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(RefitModule, IdentityDefaultsAndTheViewForwardsBothWays) {
  BLXIRefitOperator_var op = Create();
  BLXIRefitOperator_var other = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorRefit");
  // Without dereferencing, this asks for the same identifier object from two separate instances,
  // not merely for equal text.
  EXPECT_EQ(base->GetOperatorId(), Base(other)->GetOperatorId());
  EXPECT_TRUE(base->IsAKindOf("BLXCLARefit"));
  // No version was stored, so the operator reports the component's head version.
  EXPECT_EQ(base->GetStoredVersion(), 5);
  EXPECT_EQ(op->GetListObjects().Size(), 0);
  EXPECT_EQ(op->GetProjectionType(), 0);
  EXPECT_EQ(op->GetRefitType(), 0);
  EXPECT_TRUE(op->GetViewDirection().IsNull());
  EXPECT_EQ(op->GetUseMaxDist() + op->GetTopoCreationEnabled() + op->GetUseCropResult() + op->GetUseEdgeContinuities(),
            0);
  EXPECT_EQ(op->GetMaxDistValue(), 0.0);
  EXPECT_EQ(op->GetSupportDevValue(), 0.0);
  EXPECT_EQ(op->GetModelResolution(), 0.001);

  op->SetRefitType(3);
  op->SetMaxDistValue(2.5);
  op->SetSupportDevPosition(DRXMathPoint(1.0, 2.0, 3.0));
  DRXRawCollint codes;
  codes.Append(2);
  op->SetEdgeContinuities(codes);
  EXPECT_EQ(op->GetRefitType(), 3);
  EXPECT_EQ(op->GetMaxDistValue(), 2.5);
  EXPECT_EQ(op->GetSupportDevPosition().GetZ(), 3.0);
  // The list counts from 1, so the only code appended above is at position 1.
  EXPECT_EQ(op->GetEdgeContinuities().Get(1), 2);
}

// One row of the version table: what is stored, and the effects of the flags that can be seen from
// outside.
struct RefitVersionRun {
  short stored;
  int state;
  int recordType;    // type of the copy records (0: no run)
  bool specialised;  // cell restructuring by the specialised operator
};

void PrintTo(const RefitVersionRun& c, std::ostream* os) {
  *os << "stored " << c.stored;
}

class RefitVersions : public RefitModule, public ::testing::WithParamInterface<RefitVersionRun> {};

TEST_P(RefitVersions, CopyOptionAndCellRestructuringFollowTheStoredVersion) {
  const RefitVersionRun& c = GetParam();
  // A stored version that the table does not know asserts, so the recorder has to be in place
  // before the operator is created.
  BLXAssertionRecorder hooks;
  BLXIRefitOperator_var op = Create(c.stored);
  Base(op)->SetCellRestructuringParameters(BLXCellRestructuringParameters());
  // Default parameters go in and are read back to see what the localization made of them: stored
  // version 0 enables the specialised operator, a version above 0 or the head disables it.
  EXPECT_EQ(Base(op)->GetCellRestructuringParameters().UseSpecializedInsteadOfGenericOperator(), c.specialised);
  BLXBody_var support = FaceBody(RefitPluginCylinder());
  Prepare(op, FaceBody(FlatPatch()), support);
  EXPECT_EQ(Base(op)->Run(), c.state);
  if (c.state != 0) {
    EXPECT_EQ(ErrorNumber(op), 2);  // internal error 2: the component is missing
    return;
  }
  // The copy option of the stored version is not readable on the operator, but it shows in the
  // type of the records that the copying leaves with the adaptor.
  const KorObjectDependency* recorder = Access(op)->GetAdaptor().dependency_recorder();
  ASSERT_GT(recorder->n_records(), 1u);
  EXPECT_EQ(recorder->record(0).type, c.recordType);
}

// Versions 3 and 4 stand on either side of the change in the copy option, which is 1 up to version
// 3 and 0 from 4 on. Version 6 is one above the head version 5, so no component is registered and
// the run stops at the component check with 4.
INSTANTIATE_TEST_SUITE_P(Table, RefitVersions,
                         ::testing::Values(RefitVersionRun{-1, 0, KorObjectDependency::Copy, false},
                                           RefitVersionRun{0, 0, KorObjectDependency::Modification, true},
                                           RefitVersionRun{3, 0, KorObjectDependency::Modification, false},
                                           RefitVersionRun{4, 0, KorObjectDependency::Copy, false},
                                           RefitVersionRun{6, 4, 0, false}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // minus sign of -1 cannot go into a name.
                           return info.param.stored < 0 ? std::string("NewModel")
                                                        : "V" + std::to_string(info.param.stored);
                         });

struct RefitFailure {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; what they need
  // comes in as arguments.
  void (*set)(BLXIRefitOperator*, const BLXBody_var& object, const BLXBody_var& support);
  int state;
  int error;            // number of the error object
  const char* message;  // its message (null: not checked)
};

void PrintTo(const RefitFailure& c, std::ostream* os) {
  *os << c.name;
}

class RefitFailures : public RefitModule, public ::testing::WithParamInterface<RefitFailure> {};

TEST_P(RefitFailures, EndWithTheirStateAndNoResult) {
  const RefitFailure& c = GetParam();
  BLXIRefitOperator_var op = Create();
  BLXBody_var object = FaceBody(FlatPatch()), support = FaceBody(RefitPluginCylinder());
  Prepare(op, object, support);
  // The row's change comes after the valid setup, so each case differs from a working run in one
  // setting only.
  c.set(op, object, support);
  // A measured deviation is never negative and would replace -1, so finding -1 after the run
  // proves that no deviation was recorded.
  op->SetSupportDevValue(-1.0);
  EXPECT_EQ(Base(op)->Run(), c.state);
  std::string message;
  EXPECT_EQ(ErrorNumber(op, &message), c.error);
  if (c.message) {
    EXPECT_EQ(message, c.message);
  }
  BLXBody_var result;
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
  EXPECT_EQ(op->GetSupportDevValue(), -1.0);  // no face was touched
}

// The settings are checked even where the run would not use them: the maximum distance is refused
// although its use is off, and the model resolution although no topology is created. NaN has its
// own row because each ordering comparison with it is false, so a test for negative values alone
// would let it through.
INSTANTIATE_TEST_SUITE_P(
    Table, RefitFailures,
    ::testing::Values(
        RefitFailure{"ToleranceEnabled",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) {
                       // Default approximation parameters have the tolerance control on; they undo
                       // what Create switched off.
                       BLXITopologicalOperator_var(op)->SetApproximationParameters(BLXApproximationParameters());
                     },
                     21, 21, "The refit needs the approximation without tolerance control: switch the tolerance off."},
        RefitFailure{"NoSupport",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) {
                       op->SetListSupport(DRXListValBLXBody_var());
                     },
                     1, 1, nullptr},
        RefitFailure{"NoObject",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) {
                       op->SetListObjects(DRXListValBLXBody_var());
                     },
                     1, 1, nullptr},
        RefitFailure{"NullObjectBody",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) {
                       // The list is not empty here, but its only entry cannot be converted, which
                       // gives the same state as having no object at all.
                       DRXListValBLXBody_var withNull;
                       withNull.Append(BLXBody_var());
                       op->SetListObjects(withNull);
                     },
                     1, 1, nullptr},
        RefitFailure{"NullBoundaryEdgeBody",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) {
                       // Boundary edges are optional, and the other rows set none. Once given they
                       // are converted even with the edge continuities switched off, so a null
                       // entry still fails the run.
                       DRXListValBLXBody_var withNull;
                       withNull.Append(BLXBody_var());
                       op->SetBoundaryEdges(withNull);
                     },
                     1, 1, nullptr},
        RefitFailure{"ProjectionType3",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) { op->SetProjectionType(3); }, 2,
                     2, nullptr},
        RefitFailure{
            "NaNMaximumDistance",
            [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) { op->SetMaxDistValue(std::nan("")); }, 2,
            2, nullptr},
        RefitFailure{"NegativeMaximumDistance",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) { op->SetMaxDistValue(-1.0); },
                     2, 2, nullptr},
        RefitFailure{"InfiniteViewDirection",
                     [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) {
                       // Only a non-finite direction is refused. A zero vector is valid input and
                       // means the x direction.
                       op->SetViewDirection(DRXMathVector(0.0, HUGE_VAL, -1.0));
                     },
                     2, 2, nullptr},
        RefitFailure{
            "NegativeModelResolution",
            [](BLXIRefitOperator* op, const BLXBody_var&, const BLXBody_var&) { op->SetModelResolution(-0.1); }, 2, 2,
            nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefitModule, PlaneAlongMinusZLiesOnTheCylinderAndReportsItsDeviation) {
  BLXIRefitOperator_var op = Create();
  Prepare(op, FaceBody(FlatPatch()), FaceBody(RefitPluginCylinder()));
  BLXBody_var result = RunAndTake(op);
  const std::vector<const KorBrFace*> faces = BodyFaces(result);
  ASSERT_EQ(faces.size(), 1u);
  const double measured = CylinderDistance(*faces[0]->geometry());
  // The factor 1 + 1e-6 leaves room for rounding when the fit uses the tolerance to the full.
  EXPECT_LE(measured, kRefitPluginTolerance * (1.0 + 1e-6));
  // The reported deviation is measured on the result: at its position the
  // result is that far from the cylinder.
  const double reported = op->GetSupportDevValue();
  // The operator and this test sample different points, so their maxima need not agree. Half of
  // the measured value is the least that a deviation taken from the same surface should reach.
  EXPECT_GE(reported, 0.5 * measured);
  EXPECT_LE(reported, kRefitPluginTolerance * (1.0 + 1e-6));
  const DRXMathPoint where = op->GetSupportDevPosition();
  EXPECT_NEAR(std::fabs(std::hypot(where.GetY(), where.GetZ()) - kRefitPluginRadius), reported, 1e-9);
  // The face's edges follow the new surface.
  EXPECT_TRUE(faces[0]->check_validity().ok());

  // A deviation preset above every measured one stays.
  op->SetSupportDevValue(100.0);
  op->SetSupportDevPosition(DRXMathPoint(1.0, 2.0, 3.0));
  RunAndTake(op);
  EXPECT_EQ(op->GetSupportDevValue(), 100.0);
  // Value and position belong together: a run that does not raise the value must leave the
  // position alone too.
  EXPECT_EQ(op->GetSupportDevPosition().GetZ(), 3.0);
}

TEST_F(RefitModule, ASecondRunBeforeTheResultIsTakenGives3AndKeepsTheFirst) {
  BLXIRefitOperator_var op = Create();
  Prepare(op, FaceBody(FlatPatch()), FaceBody(RefitPluginCylinder()));
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var first;
  // Looking at the output body does not take it out of the operator, so the next run still finds
  // it there and refuses.
  ASSERT_EQ(Base(op)->GetOutputBody(first), S_OK);
  EXPECT_EQ(Base(op)->Run(), 3);
  EXPECT_EQ(ErrorNumber(op), 1);  // internal error 1: the output body is still there
  BLXBody_var taken;
  ASSERT_EQ(Base(op)->GetResult(taken), S_OK);
  // The same pointer comes back, so the refused run neither replaced nor rebuilt the first result.
  EXPECT_EQ(taken.get(), first.get());
}

TEST_F(RefitModule, PerturbedPatchRefitNormallyLiesOnTheCylinder) {
  BLXIRefitOperator_var op = Create();
  // The poles lie at the cylinder's height plus a wave of up to 0.2 along x, so the source is
  // close to the support but clearly off it.
  KorCgSplineSurface* near = RefitPluginPatch([](double x, double y) {
    return std::sqrt(kRefitPluginRadius * kRefitPluginRadius - y * y) + 0.2 * std::sin(x);
  });
  // Guards the test itself: the source starts more than a hundred tolerances away, so a refit that
  // changed nothing could not pass.
  EXPECT_GT(CylinderDistance(*near), 0.1);
  Prepare(op, FaceBody(near), FaceBody(RefitPluginCylinder()));
  // Replaces the view projection set by Prepare; the direction along -z is then left unused.
  op->SetProjectionType(0);
  BLXBody_var result = RunAndTake(op);
  const std::vector<const KorBrFace*> faces = BodyFaces(result);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_LE(CylinderDistance(*faces[0]->geometry()), kRefitPluginTolerance * (1.0 + 1e-6));
}

struct RefitDirection {
  const char* name;
  int type;
  DRXMathVector view;
  bool lineAlongX;  // type 2: the projection body is a line along +x
  bool alongX;      // the result is the source moved along x onto the target
};

void PrintTo(const RefitDirection& c, std::ostream* os) {
  *os << c.name;
}

class RefitDirections : public RefitModule, public ::testing::WithParamInterface<RefitDirection> {};

// A patch in the plane x = 0 onto the tilted plane x = 7 + z / 2: along x each
// source point (0, y, z) lands on (7 + z / 2, y, z).
TEST_P(RefitDirections, TheProjectionTypeChoosesTheDirection) {
  const RefitDirection& c = GetParam();
  BLXIRefitOperator_var op = Create();
  // The knots run from 0 to 1 both ways, which the sampling below relies on when it uses uv values
  // from 0 to 1 directly.
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) poles.push_back(Kor3dPoint(0.0, 2.0 * i, 1.0 + 2.0 * j));
  auto* source = new KorCgSplineSurface(b, b, poles, nullptr, true);
  // The test keeps its own copy for comparing, so the expected points do not depend on what
  // becomes of the surface handed to the body.
  std::unique_ptr<KorCgSurface> original(source->clone());
  const KorInterval range(-20.0, 20.0);
  // The plane's second axis (0.5, 0, 1) gives x = 7 + z / 2. The source spans y from 0 to 6 and z
  // from 1 to 7, so its image stays well inside the range of 20 either way.
  auto* target = new KorCgPlane(Kor3dPoint(7, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0.5, 0, 1), &range, &range);
  Prepare(op, FaceBody(source), FaceBody(target));
  op->SetProjectionType(c.type);
  op->SetViewDirection(c.view);
  // The line competes with a view direction along z in the same row, so the result shows that type
  // 2 follows the line and ignores the view.
  if (c.lineAlongX) op->SetProjectionDir(EntityBody(factory, new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0))));
  BLXBody_var result = RunAndTake(op);
  const std::vector<const KorBrFace*> faces = BodyFaces(result);
  ASSERT_EQ(faces.size(), 1u);
  double offTheLine = 0.0, offThePlane = 0.0;
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 10; ++i) {
      const KorUVPar uv(i / 10.0, j / 10.0);
      const Kor3dPoint s = original->position(uv), q = faces[0]->geometry()->position(uv);
      offThePlane = std::max(offThePlane, std::fabs(q.x() - 7.0 - 0.5 * q.z()));
      // Source and result are compared at equal uv, so this also requires that the refit keeps the
      // parametrisation. The source point (0, 2, 3), for example, has to land on (8.5, 2, 3).
      offTheLine = std::max(offTheLine, (q - Kor3dPoint(7.0 + 0.5 * s.z(), s.y(), s.z())).length());
    }
  EXPECT_LT(offThePlane, 1e-6);
  // Projected normally, a point goes to the nearest point of the tilted plane: (0, y, 1) goes to
  // (6, y, -2), which is about 3.35 from (7.5, y, 1), where the x direction would put it. The
  // bound 0.5 separates the two clearly.
  if (c.alongX)
    EXPECT_LT(offTheLine, 1e-6);
  else
    EXPECT_GT(offTheLine, 0.5);
}

// The view (-3, 0, 0) is not of unit length and points away from the target at positive x, yet it
// gives the same result as +x: the direction fixes a line, and neither its sense nor its length
// matters.
INSTANTIATE_TEST_SUITE_P(Table, RefitDirections,
                         ::testing::Values(RefitDirection{"ZeroViewDirection", 1, DRXMathVector(0, 0, 0), false, true},
                                           RefitDirection{"ViewAlongX", 1, DRXMathVector(-3, 0, 0), false, true},
                                           RefitDirection{"LineAlongX", 2, DRXMathVector(0, 0, 1), true, true},
                                           RefitDirection{"Normal", 0, DRXMathVector(1, 0, 0), false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefitContinuity {
  const char* name;
  bool edgeListed;  // the u-max edge is a boundary edge
  int codes[2];
  // Only this many entries of codes go into the list; the rest fill the fixed array. With 0 the
  // list is empty.
  int n_codes;
  unsigned char use;
  bool kept;  // the u-max boundary and its cross tangents stay
};

void PrintTo(const RefitContinuity& c, std::ostream* os) {
  *os << c.name;
}

class RefitContinuities : public RefitModule, public ::testing::WithParamInterface<RefitContinuity> {};

TEST_P(RefitContinuities, TheUMaxEdgeKeepsItsCrossTangentsOnlyWhenAsked) {
  const RefitContinuity& c = GetParam();
  BLXIRefitOperator_var op = Create();
  KorCgSplineSurface* flat = FlatPatch();
  std::unique_ptr<KorCgSurface> original(flat->clone());
  BLXBody_var object = FaceBody(flat);
  Prepare(op, object, FaceBody(RefitPluginCylinder()));
  if (c.edgeListed) {
    // A body that shares the object's u-max edge (natural loop: v-min, u-max, v-max, u-min).
    const KorBrFace* face = BLXGetBodyFirstFace(object);
    // The edge itself is used, not a new curve along the same border, because the refit recognises
    // a boundary edge by its source object and not by its shape.
    KorCgEntity* edge = face->boundary(0)->loop1()->diredge(1)->edge();
    BLXBody_var edges;
    DRXGeoFactory_var f(factory.get());
    ASSERT_EQ(BLXCreateBodyFromEntity(f, edge, edges), S_OK);
    op->SetBoundaryEdges(List(edges));
  }
  DRXRawCollint codes;
  for (int k = 0; k < c.n_codes; ++k) codes.Append(c.codes[k]);
  op->SetEdgeContinuities(codes);
  op->SetUseEdgeContinuities(c.use);
  BLXBody_var result = RunAndTake(op);
  const std::vector<const KorBrFace*> faces = BodyFaces(result);
  ASSERT_EQ(faces.size(), 1u);
  const KorCgSurface& fitted = *faces[0]->geometry();
  double moved = 0.0, turned = 0.0, offAtUMax = 0.0, offAtUMin = 0.0, sourceOffAtUMin = 0.0;
  for (int j = 0; j <= 20; ++j) {
    // The patch's parameters run from 0 to 1, so u = 1 is the side with the listed edge and u = 0
    // the side opposite, which has no condition in any row.
    const KorUVPar at(1.0, j / 20.0), other(0.0, j / 20.0);
    Kor3dPoint p, q;
    Kor3dVector du, dv, odu, odv;
    fitted.evaluate(at, &p, &du, &dv);
    original->evaluate(at, &q, &odu, &odv);
    moved = std::max(moved, (p - q).length());
    // Code 2 asks for C1, so besides the points the first derivative across the edge has to stay,
    // in length as well as in direction.
    turned = std::max(turned, (du - odu).length());
    offAtUMax = std::max(offAtUMax, std::fabs(std::hypot(p.y(), p.z()) - kRefitPluginRadius));
    const Kor3dPoint r = fitted.position(other);
    offAtUMin = std::max(offAtUMin, std::fabs(std::hypot(r.y(), r.z()) - kRefitPluginRadius));
    const Kor3dPoint s = original->position(other);
    // Gives the scale for the far side: the flat source is up to 3.73 off the cylinder there, so a
    // quarter of it allows about 0.93. The fit tolerance cannot be asked for when the opposite
    // side is held in place.
    sourceOffAtUMin = std::max(sourceOffAtUMin, std::fabs(std::hypot(s.y(), s.z()) - kRefitPluginRadius));
  }
  if (c.kept) {
    EXPECT_LT(moved, 1e-9);
    EXPECT_LT(turned, 1e-9);
    // The far side still went most of the way onto the cylinder.
    EXPECT_LT(offAtUMin, 0.25 * sourceOffAtUMin);
  } else {
    EXPECT_LE(offAtUMax, kRefitPluginTolerance * (1.0 + 1e-6));
    EXPECT_LE(offAtUMin, kRefitPluginTolerance * (1.0 + 1e-6));
  }
}

// Apart from the first, each row breaks one link of the chain from edge to condition: the switch
// is off, position 1 is missing from an empty list, code 9 maps to no condition, or no edge is
// listed although codes are. All of them must then behave like an unconstrained refit.
INSTANTIATE_TEST_SUITE_P(Table, RefitContinuities,
                         ::testing::Values(RefitContinuity{"Code2OnTheUMaxEdge", true, {2, 0}, 1, 1, true},
                                           RefitContinuity{"ContinuitiesOff", true, {2, 0}, 1, 0, false},
                                           RefitContinuity{"ListShorterThanTheEdges", true, {0, 0}, 0, 1, false},
                                           RefitContinuity{"UnknownCode", true, {9, 0}, 1, 1, false},
                                           RefitContinuity{"NoSideOnAListedEdge", false, {2, 2}, 2, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RefitModule, ASupportBeyondTheMaximumDistanceIsIgnored) {
  const KorInterval range(-20.0, 20.0);
  // The same setup runs with the limit on and off, so the difference in the result comes from the
  // limit alone.
  for (unsigned char use : {1, 0}) {
    BLXIRefitOperator_var op = Create();
    // The plane is 22 above the patch, well beyond the limit of 5. It lies against the view
    // direction -z, and the run without the limit reaches it all the same.
    auto* far = new KorCgPlane(Kor3dPoint(0, 0, 30), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0), &range, &range);
    Prepare(op, FaceBody(FlatPatch()), FaceBody(far));
    op->SetUseMaxDist(use);
    op->SetMaxDistValue(5.0);
    BLXBody_var result = RunAndTake(op);
    const std::vector<const KorBrFace*> faces = BodyFaces(result);
    ASSERT_EQ(faces.size(), 1u);
    // One point is enough, as both the untouched patch and the refitted one have a constant
    // height.
    const double z = faces[0]->geometry()->position(KorUVPar(0.3, 0.6)).z();
    // Beyond the distance the face stays as it was and nothing is reported.
    EXPECT_NEAR(z, use ? 8.0 : 30.0, 1e-9) << int(use);
    // Compares two truths: the value must still be its initial 0 with the limit on, and must have
    // been changed with it off.
    EXPECT_EQ(op->GetSupportDevValue() == 0.0, use == 1);
  }
}

TEST_F(RefitModule, CroppingRefitsOnlyTheFacesPartOfItsSurface) {
  for (unsigned char crop : {0, 1}) {
    BLXIRefitOperator_var op = Create();
    // A face over u in [0, 1] of a surface that reaches from -0.25 to 1.25.
    auto* face = new KorBrFace(FlatPatch(), true);
    KorCgSurface* wide = face->geometry()->clone();
    // With x = 1 + 8u the wider surface runs from x = -1 to 11, so it sticks out past both ends of
    // the cylinder, which covers x from 0 to 10.
    ASSERT_TRUE(wide->trim_extend(KorInterval(-0.25, 1.25), KorInterval(0.0, 1.0)).ok());
    // Switched off before the wider surface is attached, so that the face keeps its boundary over
    // u from 0 to 1 instead of following the new surface's borders.
    face->set_natural_boundary(false);
    face->attach_geometry(wide);
    Prepare(op, ShellBody(factory, face), FaceBody(RefitPluginCylinder()));
    op->SetUseCropResult(crop);
    BLXBody_var result = RunAndTake(op);
    const std::vector<const KorBrFace*> faces = BodyFaces(result);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_DOUBLE_EQ(faces[0]->geometry()->uv_min().u(), crop ? 0.0 : -0.25);
    // Without cropping the ends of the surface have no support under them, so no bound is set for
    // that case; with it the whole surface has to fit.
    EXPECT_LE(CylinderDistance(*faces[0]->geometry()), crop ? kRefitPluginTolerance * (1.0 + 1e-6) : HUGE_VAL);
  }
}

TEST_F(RefitModule, ATwoFaceShellBecomesTwoRefittedSingleFaceShells) {
  BLXIRefitOperator_var op = Create();
  Prepare(op, EntityBody(factory, TwoPatchShell()), FaceBody(RefitPluginCylinder()));
  BLXBody_var result = RunAndTake(op);
  EXPECT_EQ(ShellCount(result), 2);
  const std::vector<const KorBrFace*> faces = BodyFaces(result);
  ASSERT_EQ(faces.size(), 2u);
  for (const KorBrFace* face : faces) {
    // Counting the shells is not enough: each face must also be alone in its own shell.
    EXPECT_EQ(face->shell()->n_faces(), 1u);
    EXPECT_LE(CylinderDistance(*face->geometry()), kRefitPluginTolerance * (1.0 + 1e-6));
  }

  // A split that fails gives 6 and no result.
  KorBtShellOperator::set_next_failure();
  // The first result has been taken, so the run gets past the output check. The object needs two
  // faces here, since a single-face shell is copied and never reaches the split.
  EXPECT_EQ(Base(op)->Run(), 6);
  // The switch is static and would otherwise reach into later tests.
  KorBtShellOperator::set_next_failure(false);
  BLXBody_var none;
  EXPECT_EQ(Base(op)->GetResult(none), E_FAIL);
}

TEST_F(RefitModule, TopologyCreationKeepsTheSharedEdgeWithinTheResolution) {
  BLXIRefitOperator_var op = Create();
  Prepare(op, EntityBody(factory, TwoPatchShell()), FaceBody(RefitPluginCylinder()));
  op->SetTopoCreationEnabled(1);
  // Each face is fitted within 0.001 on its own, so their borders at x = 5 may differ slightly;
  // 0.01 leaves the exchange room to keep one edge for both.
  op->SetModelResolution(0.01);
  BLXBody_var result = RunAndTake(op);
  ASSERT_EQ(ShellCount(result), 1);
  const std::vector<const KorBrFace*> faces = BodyFaces(result);
  ASSERT_EQ(faces.size(), 2u);
  const KorBrShell* shell = faces[0]->shell();
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  // The same 7 edges as in the sewn source: had the shared edge been split into two, there would
  // be 8.
  EXPECT_EQ(edges.size(), 7u);
  int shared = 0;
  for (const KorBrEdge* edge : edges) {
    // An edge used twice borders both faces; the outer edges are used once and are skipped.
    if (shell->n_uses(edge) != 2) continue;
    ++shared;
    // The shared edge lies on both new faces within the resolution.
    const KorCgCurve* curve = edge->geometry();
    ASSERT_NE(curve, nullptr);
    for (int i = 0; i <= 10; ++i) {
      const Kor3dPoint p = curve->position(edge->range().start() + edge->range().length() * i / 10.0);
      EXPECT_LE(std::fabs(std::hypot(p.y(), p.z()) - kRefitPluginRadius), 0.01);
    }
  }
  // Makes sure that the loop above really checked an edge and did not pass by finding none.
  EXPECT_EQ(shared, 1);
  for (const KorBrFace* face : faces) {
    EXPECT_LE(CylinderDistance(*face->geometry()), kRefitPluginTolerance * (1.0 + 1e-6));
    EXPECT_TRUE(face->check_validity().ok()) << face->check_validity().message().c_str();
  }

  // The two faces' new boundaries differ by more than a zero resolution.
  op->SetModelResolution(0.0);
  // Only the resolution has changed since the successful run, so the failure comes from the
  // exchange and not from the refit of the faces.
  EXPECT_EQ(Base(op)->Run(), 22);
  std::string message;
  EXPECT_EQ(ErrorNumber(op, &message), 22);
  EXPECT_EQ(message, "The new surfaces do not fit the shell's topology within the model resolution.");
  BLXBody_var none;
  EXPECT_EQ(Base(op)->GetResult(none), E_FAIL);
}
}  // namespace
