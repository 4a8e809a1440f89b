// The smoothing operator through the component runtime: identity, the
// preparation and its refusals, the run's failure table (no preparation, a
// body changed since preparation, a kernel failure), and the geometry of
// smoothed faces and edges measured independently.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXISmoothingOperator.h"
#include "BLXKorBody.h"
#include "BLXSmoothingParameters.h"
#include "DRXMath.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"

using namespace BLXBodyFixtures;

namespace {
using ErrorHandle = DRX_var<DRXError>;

// A surface over [0, 10]^2 of n x n poles of the given degree: a gentle wave
// plus seeded noise on the poles.
KorCgSplineSurface* SmoothingPluginSurface(int n, int degree, double noise) {
  // The number of distinct knots is chosen so that the basis has n functions: n = 6 and degree 3
  // give 4 knots, hence 3 spans and 3 + 3 = 6 poles per direction.
  const KorSbQrtBSpline b(degree, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - degree + 1), 1);
  // The fixed seed repeats the same noise on each call, so the bounds in the tests meet the same
  // surface from run to run.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> jitter(-noise, noise);
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // x runs fastest in the pole list: with n = 6 the first six poles share y = 0 and have x =
      // 0, 2, 4, 6, 8, 10.
      const double x = 10.0 * i / (n - 1), y = 10.0 * j / (n - 1);
      poles.push_back(Kor3dPoint(x, y, 0.5 * std::sin(0.3 * x + 0.2 * y) + (noise > 0 ? jitter(rng) : 0.0)));
    }
  return new KorCgSplineSurface(b, b, poles, nullptr, true);
}

// A cubic with twelve poles along the x axis from 0 to 10, displaced in y by seeded noise. With
// noise 0 it is a straight line.
KorCgSplineCurve* SmoothingPluginCurve(double noise) {
  const int n = 12;
  // Ten distinct knots make nine spans, and 9 + 3 gives the twelve poles placed below.
  const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(n - 2), 1);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> jitter(-noise, noise);
  KorArray<Kor3dPoint> poles;
  KorArray<double> knots;
  b.get_knots(knots);
  // x at the Greville abscissae (x linear in the parameter); the poles next to
  // the ends carry no noise: end conditions keep them.
  for (int i = 0; i < n; ++i) {
    // The end knots are repeated, so i = 0 averages three zeros to x = 0 and i = 11 averages three
    // ones to x = 10.
    const double x = 10.0 * (knots[i + 1] + knots[i + 2] + knots[i + 3]) / 3.0;
    // Noise lands on poles 2 to 9; poles 0, 1, 10 and 11 stay on the axis.
    poles.push_back(Kor3dPoint(x, i > 1 && i < n - 2 ? jitter(rng) : 0.0, 0.0));
  }
  return new KorCgSplineCurve(b, poles);
}

// Mean of the squared second derivatives over the midpoints of 80 x 80 parameter cells. It is not
// weighted by area, so the value is useful only as a ratio between surfaces with the same
// parametrization.
double SmoothingPluginBending(const KorCgSurface& s) {
  const int n = 80;
  double e = 0.0;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      KorCgSurfaceJet jet;
      s.evaluate_jet(KorUVPar(lo.u() + (hi.u() - lo.u()) * (i + 0.5) / n, lo.v() + (hi.v() - lo.v()) * (j + 0.5) / n),
                     jet, 2);
      e += jet.duu().sq_length() + 2.0 * jet.duv().sq_length() + jet.dvv().sq_length();
    }
  return e / (n * n);
}

// Largest distance between points at equal parameters on a 301 x 301 grid, not the distance to the
// nearest point. Both surfaces must be parametrized over the unit square, as those of
// SmoothingPluginSurface are.
double SmoothingPluginDistance(const KorCgSurface& a, const KorCgSurface& b) {
  const int n = 300;
  double m = 0.0;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const KorUVPar uv(static_cast<double>(i) / n, static_cast<double>(j) / n);
      m = std::max(m, (a.position(uv) - b.position(uv)).length());
    }
  return m;
}

// The edge still belongs to the body, so the pointer must not be used after the body is gone. Null
// when the body has no edge.
const KorBrEdge* FirstEdge(const BLXBody* body) {
  KorArray<KorCgEntity*> entities;
  KorBt_extract_from_container(BLXGetBodyContainer(body), entities, nullptr, true, true);
  for (std::size_t i = 0; i < entities.size(); ++i)
    if (auto* e = dynamic_cast<const KorBrEdge*>(entities[i])) return e;
  return nullptr;
}

// Holds the factory and the configuration for the length of a test, and builds the operators and
// the one-face or one-edge bodies that the tests feed to them.
class SmoothingModule : public ::testing::Test {
 protected:
  // Without a factory the creation itself must still succeed; the refusal is expected later, from
  // PrepareEntity.
  BLXISmoothingOperator_var Create(bool withFactory = true) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(withFactory ? factory.get() : nullptr);
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXISmoothingOperator, op, f, &topData), S_OK);
    return BLXISmoothingOperator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXISmoothingOperator* op) { return BLXITopologicalOperator_var(op); }

  // The surface goes into the body, so tests that compare with the original clone it before
  // calling this.
  BLXBody_var FaceBody(KorCgSurface* surface) { return ShellBody(factory, new KorBrFace(surface, true)); }
  // Builds a wire from the one curve, which gives the body a single edge and no face, and so a
  // single candidate for the preparation.
  BLXBody_var EdgeBody(KorCgCurve* curve) {
    KorArray<KorCgCurve*> curves{curve};
    KorArray<KorBrWire*> wires;
    EXPECT_TRUE(KorBr_CreateWires(curves, wires, 1e-6, 0).ok());
    return EntityBody(factory, wires[0]);
  }

  // The error number stored by the last step, or 0 when GetState gives no error. Tests use it to
  // see that the stored state agrees with the returned code.
  static int StateNumber(BLXISmoothingOperator* op) {
    ErrorHandle error = DRXAdopt(Base(op)->GetState());
    return error ? dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber() : 0;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(SmoothingModule, IdentityAndDefaults) {
  BLXISmoothingOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorSmoothing");
  EXPECT_STREQ(base->IsA(), "BLXCLAKorSmoothing");
  EXPECT_TRUE(base->IsAKindOf("BLXCLASmoothing"));
  EXPECT_EQ(base->GetStoredVersion(), 0);
  EXPECT_EQ(op->GetSmoothingFactor(), 0.5);
  EXPECT_EQ(op->GetBlendFactor(), 1.0);
  EXPECT_EQ(op->GetParametrizationMethod(0), 1);
  EXPECT_EQ(op->GetParametrizationMethod(1), 0);
  // Starting at -1 shows that the getters really write: left untouched, the three would sum to -3
  // instead of 0.
  int u = -1, v = -1, order = -1;
  op->GetSurfaceOrders(u, v);
  op->GetCurveOrder(order);
  EXPECT_EQ(u + v + order, 0);
  // The nonzero start values serve the same purpose for the deviation, which has to be overwritten
  // with zeros before the first run.
  DRXMathPoint position(1, 1, 1);
  double value = 1.0;
  op->GetDeviation(position, value);
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(position.GetX(), 0.0);
  // Indices outside the lists are neither stored nor read past.
  BLXAssertionRecorder hooks;
  op->SetEdgeTransition(4, 2);
  op->SetVertexTransition(-1, 2);
  op->SetParametrizationMethod(2, 1);
  EXPECT_EQ(op->GetEdgeTransition(4), 0);
  EXPECT_EQ(op->GetVertexTransition(2), 0);
  EXPECT_EQ(op->GetParametrizationMethod(-3), 0);
  // Six calls above use an index outside its list and three reports are expected in total, so
  // adding a report to a setter or getter changes this count.
  EXPECT_EQ(hooks.Count(), 3);
}

TEST_F(SmoothingModule, RunWithoutPreparationGivesInputError2) {
  BLXISmoothingOperator_var op = Create();
  BLXBody_var body = FaceBody(SmoothingPluginSurface(6, 3, 0.1));
  // The body is valid and the factory is present, so the missing PrepareEntity is what the
  // expected 2 stands for.
  op->SetBodyToSmooth(body);
  EXPECT_EQ(Base(op)->Run(), 2);
  ErrorHandle error = DRXAdopt(Base(op)->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_EQ(dynamic_cast<BLXProductError*>(error.get())->GetErrorNumber(), 2);
  BLXBody_var result;
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
}

TEST_F(SmoothingModule, PreparationRefusesTwoCandidatesAndNone) {
  BLXISmoothingOperator_var op = Create();
  // One face in a shell and one free edge: two candidates.
  auto* container = new KorBtContainer();
  // The face alone would be accepted, as the one-face shell further down shows; the free edge
  // added next makes the choice ambiguous.
  container->add_member(KorBrTest_make_shell(new KorBrFace(SmoothingPluginSurface(5, 3, 0.0), true)));
  KorArray<KorCgCurve*> curves{SmoothingPluginCurve(0.0)};
  KorArray<KorBrWire*> wires;
  ASSERT_TRUE(KorBr_CreateWires(curves, wires, 1e-6, 0).ok());
  container->add_member(wires[0]);
  DRXGeoFactory_var f(factory.get());
  BLXBody_var two;
  ASSERT_EQ(BLXCreateBodyFromContainer(f, container, two), S_OK);
  op->SetBodyToSmooth(two);
  EXPECT_EQ(op->PrepareEntity(), 2);
  EXPECT_EQ(StateNumber(op), 2);
  // A one-face shell is one candidate.
  BLXBody_var one = FaceBody(SmoothingPluginSurface(5, 3, 0.0));
  op->SetBodyToSmooth(one);
  EXPECT_EQ(op->PrepareEntity(), 0);
  // The cube has six faces.
  BLXBody_var cube = CubeBody(factory);
  op->SetBodyToSmooth(cube);
  EXPECT_EQ(op->PrepareEntity(), 2);
  // The failed preparation let the earlier one go.
  op->SetBodyToSmooth(one);
  // This body was prepared successfully before the cube was tried. Had the refused preparation
  // kept that entity, the run would match it and succeed.
  EXPECT_EQ(Base(op)->Run(), 2);
}

// One row of the refusal table. The setter spoils a single input of an otherwise valid operator;
// its lambdas capture nothing, which lets them convert to a plain function pointer.
struct CheckCase {
  const char* name;
  void (*set)(BLXISmoothingOperator*);
};

class SmoothingChecks : public SmoothingModule, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SmoothingChecks, BadInputIsRefusedWith2) {
  BLXISmoothingOperator_var op = Create();
  BLXBody_var body = FaceBody(SmoothingPluginSurface(5, 3, 0.0));
  op->SetBodyToSmooth(body);
  // Runs after the valid body has been set, so that the NoBody row can take it away again.
  GetParam().set(op);
  EXPECT_EQ(op->PrepareEntity(), 2);
  // A run without a prepared entity gives 2 as well, so it is the PrepareEntity line above that
  // ties the refusal to the bad value.
  EXPECT_EQ(Base(op)->Run(), 2);
}

// Each row changes one setting. Where a setter takes two orders, the other one is 4, which
// Orders44TurnADegree5FaceIntoDegree3 shows to be valid, so the refusal comes from the 1 or the
// 27.
INSTANTIATE_TEST_SUITE_P(
    Table, SmoothingChecks,
    ::testing::Values(CheckCase{"EdgeTransition5", [](BLXISmoothingOperator* o) { o->SetEdgeTransition(2, 5); }},
                      CheckCase{"EdgeTransitionNegative",
                                [](BLXISmoothingOperator* o) { o->SetEdgeTransition(0, -1); }},
                      CheckCase{"VertexTransition7", [](BLXISmoothingOperator* o) { o->SetVertexTransition(1, 7); }},
                      CheckCase{"SurfaceOrder1", [](BLXISmoothingOperator* o) { o->SetSurfaceOrders(1, 4); }},
                      CheckCase{"SurfaceOrder27", [](BLXISmoothingOperator* o) { o->SetSurfaceOrders(4, 27); }},
                      CheckCase{"CurveOrderNegative", [](BLXISmoothingOperator* o) { o->SetCurveOrder(-2); }},
                      CheckCase{"NaNFactor", [](BLXISmoothingOperator* o) { o->SetSmoothingFactor(std::nan("")); }},
                      CheckCase{"InfiniteBlend", [](BLXISmoothingOperator* o) { o->SetBlendFactor(INFINITY); }},
                      CheckCase{"Direction3", [](BLXISmoothingOperator* o) { o->SetSmoothingDirection(3); }},
                      CheckCase{"NoBody",
                                [](BLXISmoothingOperator* o) {
                                  // An empty handle replaces the body that the test has already
                                  // set.
                                  BLXBody_var none;
                                  o->SetBodyToSmooth(none);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmoothingModule, NoFactoryGives2AndAnUntakenResultGives3) {
  BLXISmoothingOperator_var bare = Create(false);
  BLXBody_var body = FaceBody(SmoothingPluginSurface(6, 3, 0.1));
  bare->SetBodyToSmooth(body);
  // The same body is prepared without trouble by the second operator below, which leaves the
  // missing factory as the reason.
  EXPECT_EQ(bare->PrepareEntity(), 2);

  BLXISmoothingOperator_var op = Create();
  op->SetBodyToSmooth(body);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  // The first result has not been fetched, and that blocks both another run and another
  // preparation. FailedSmoothingGives5WithoutBodyAndKeepsTheDeviation shows that preparation works
  // again after GetResult.
  EXPECT_EQ(Base(op)->Run(), 3);
  EXPECT_EQ(op->PrepareEntity(), 3);
}

TEST_F(SmoothingModule, FaceIsFairedAndTheDeviationIsMeasured) {
  BLXISmoothingOperator_var op = Create();
  KorCgSplineSurface* noisy = SmoothingPluginSurface(12, 3, 0.2);
  // Cloned before the surface goes into the body, to have an independent reference for the
  // bending, the deviation and the untouched input.
  std::unique_ptr<KorCgSurface> original(noisy->clone());
  BLXBody_var body = FaceBody(noisy);
  op->SetBodyToSmooth(body);
  // Code 0 ties down no side, so the boundary may move along with the interior.
  for (int side = 0; side < 4; ++side) op->SetEdgeTransition(side, 0);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorCgSurface* smoothed = BLXGetBodyFirstFace(result)->geometry();
  // Compares a ratio, because the bending measure has no meaning as an absolute number.
  EXPECT_LT(SmoothingPluginBending(*smoothed), 0.5 * SmoothingPluginBending(*original));
  DRXMathPoint position;
  double value = 0.0;
  op->GetDeviation(position, value);
  const double measured = SmoothingPluginDistance(*smoothed, *original);
  // The reported value is held against a sampled maximum, which can miss the true peak by a
  // little; hence a tolerance of one percent instead of equality.
  EXPECT_NEAR(value, measured, 0.01 * measured);
  // The position lies on the result.
  double closest = 1e9;
  for (int j = 0; j <= 200; ++j)
    for (int i = 0; i <= 200; ++i)
      closest = std::min(closest, (smoothed->position(KorUVPar(i / 200.0, j / 200.0)) -
                                   Kor3dPoint(position.GetX(), position.GetY(), position.GetZ()))
                                      .length());
  // The nearest of 201 x 201 samples stands in for the true distance to the surface, so the bound
  // leaves room for the sample spacing.
  EXPECT_LT(closest, 0.05);
  // The input body is untouched.
  EXPECT_EQ(SmoothingPluginDistance(*BLXGetBodyFirstFace(body)->geometry(), *original), 0.0);
}

// Code 2 on one side keeps that side's boundary and cross tangents; the
// other sides (code 0) move. Sides 0..3 are v-min, u-min, v-max, u-max.
class SmoothingSides : public SmoothingModule, public ::testing::WithParamInterface<int> {};

// Besides the continuity itself this checks how side numbers reach the kernel's boundary
// directions: if two sides were swapped on the way, the wrong side would stay and both
// expectations below would fail.
TEST_P(SmoothingSides, Code2KeepsItsSideAndCrossTangents) {
  const int kept = GetParam();
  BLXISmoothingOperator_var op = Create();
  KorCgSplineSurface* noisy = SmoothingPluginSurface(10, 3, 0.2);
  std::unique_ptr<KorCgSurface> original(noisy->clone());
  BLXBody_var body = FaceBody(noisy);
  op->SetBodyToSmooth(body);
  op->SetSmoothingFactor(1.0);
  // For kept = 1 the codes are 0, 2, 0, 0, so a single side is constrained.
  for (int side = 0; side < 4; ++side) op->SetEdgeTransition(side, side == kept ? 2 : 0);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorCgSurface* smoothed = BLXGetBodyFirstFace(result)->geometry();
  for (int side = 0; side < 4; ++side) {
    double moved = 0.0, turned = 0.0;
    for (int i = 0; i <= 30; ++i) {
      const double t = i / 30.0;
      // Walks along the side: sides 0 and 2 run in u at v = 0 and v = 1, sides 1 and 3 run in v at
      // u = 0 and u = 1.
      const KorUVPar uv = side == 0   ? KorUVPar(t, 0)
                          : side == 1 ? KorUVPar(0, t)
                          : side == 2 ? KorUVPar(t, 1)
                                      : KorUVPar(1, t);
      Kor3dPoint p0, p1;
      Kor3dVector u0, v0, u1, v1;
      original->evaluate(uv, &p0, &u0, &v0);
      smoothed->evaluate(uv, &p1, &u1, &v1);
      moved = std::max(moved, (p1 - p0).length());
      // The tangent across the side is the one that counts: the v derivative on sides 0 and 2, the
      // u derivative on sides 1 and 3.
      turned = std::max(turned, side % 2 == 0 ? (v1 - v0).length() : (u1 - u0).length());
    }
    if (side == kept) {
      EXPECT_LT(moved, 1e-10) << side;
      EXPECT_LT(turned, 1e-9) << side;
    } else {
      // Without this lower bound a smoothing that changed nothing would pass the test. The
      // tangents of the free sides are not checked.
      EXPECT_GT(moved, 1e-3) << side;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SmoothingSides, ::testing::Values(0, 1, 2, 3));

TEST_F(SmoothingModule, Orders44TurnADegree5FaceIntoDegree3) {
  BLXISmoothingOperator_var op = Create();
  BLXBody_var body = FaceBody(SmoothingPluginSurface(8, 5, 0.05));
  op->SetBodyToSmooth(body);
  // Order 4 stands for degree 3, so both directions have to be reduced from the 5 they are built
  // with.
  op->SetSurfaceOrders(4, 4);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorCgSurface* smoothed = BLXGetBodyFirstFace(result)->geometry();
  EXPECT_EQ(smoothed->degree_u(), 3);
  EXPECT_EQ(smoothed->degree_v(), 3);
}

TEST_F(SmoothingModule, FailedSmoothingGives5WithoutBodyAndKeepsTheDeviation) {
  BLXISmoothingOperator_var op = Create();
  BLXBody_var good = FaceBody(SmoothingPluginSurface(8, 3, 0.2));
  op->SetBodyToSmooth(good);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var first;
  // Fetching the result is needed for the second half: an unfetched one would make the next
  // PrepareEntity give 3.
  ASSERT_EQ(Base(op)->GetResult(first), S_OK);
  DRXMathPoint before;
  double value = 0.0;
  op->GetDeviation(before, value);
  // A zero here would make kept values indistinguishable from cleared ones in the comparison at
  // the end.
  ASSERT_GT(value, 0.0);

  // A rational face: the kernel refuses it.
  std::unique_ptr<KorCgSplineSurface> plain(SmoothingPluginSurface(6, 3, 0.1));
  KorArray<Kor3dPoint> poles;
  KorArray<double> weights;
  plain->get_control_points(poles);
  // Weights alternate between 1 and 1.5. They have to differ: equal weights would cancel out and
  // describe an ordinary polynomial surface.
  for (std::size_t i = 0; i < poles.size(); ++i) weights.push_back(1.0 + 0.5 * (i % 2));
  BLXBody_var rational = FaceBody(new KorCgSplineSurface(plain->basis_u(), plain->basis_v(), poles, &weights, true));
  op->SetBodyToSmooth(rational);
  // Preparation accepts the rational face; the refusal appears in the run, as the kernel failure 5
  // instead of the input error 2.
  ASSERT_EQ(op->PrepareEntity(), 0);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(Base(op)->Run(), 5);
  // 148 is the fixed report position of a failed smoothing in the operator's source.
  EXPECT_TRUE(hooks.Contains("BLXCLAKorSmoothing", 148));
  BLXBody_var result;
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
  DRXMathPoint after;
  // Starts at a value the operator never reported in this test, so equality below proves that
  // GetDeviation wrote the old result again.
  double again = -1.0;
  op->GetDeviation(after, again);
  EXPECT_EQ(again, value);
  EXPECT_EQ(after.GetX(), before.GetX());
}

TEST_F(SmoothingModule, BodyChangedFromFaceToEdgeSincePreparationGives2) {
  BLXISmoothingOperator_var op = Create();
  BLXBody_var face = FaceBody(SmoothingPluginSurface(6, 3, 0.1));
  BLXBody_var edge = EdgeBody(SmoothingPluginCurve(0.1));
  op->SetBodyToSmooth(face);
  ASSERT_EQ(op->PrepareEntity(), 0);
  op->SetBodyToSmooth(edge);
  // The edge body would be a valid input if it had been prepared itself. It is refused because its
  // entity is not of the prepared kind, a face.
  EXPECT_EQ(Base(op)->Run(), 2);
  EXPECT_EQ(StateNumber(op), 2);
  BLXBody_var result;
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
}

TEST_F(SmoothingModule, ReleaseTwiceIsHarmlessAndARunAfterItGives2) {
  BLXISmoothingOperator_var op = Create();
  BLXBody_var face = FaceBody(SmoothingPluginSurface(6, 3, 0.1));
  op->SetBodyToSmooth(face);
  ASSERT_EQ(op->PrepareEntity(), 0);
  EXPECT_EQ(op->ReleaseEntity(), 0);
  EXPECT_EQ(op->ReleaseEntity(), 0);
  // The body is still set at this point, so the released preparation is what makes the run fail.
  EXPECT_EQ(Base(op)->Run(), 2);
}

TEST_F(SmoothingModule, EdgeIsFairedAndKeepsItsEnds) {
  BLXISmoothingOperator_var op = Create();
  KorCgSplineCurve* noisy = SmoothingPluginCurve(0.3);
  std::unique_ptr<KorCgCurve> original(noisy->clone());
  BLXBody_var body = EdgeBody(noisy);
  op->SetBodyToSmooth(body);
  // The two ends get different codes on purpose: 2 holds position and tangent at the start, 1
  // holds just the position at the other end. A mix-up of the ends would show in the derivative
  // check at parameter 0.
  op->SetVertexTransition(0, 2);
  op->SetVertexTransition(1, 1);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBrEdge* edge = FirstEdge(result);
  ASSERT_NE(edge, nullptr);
  const KorCgCurve* curve = edge->geometry();
  // Sums squared second derivatives at 300 interval midpoints without dividing by the count, since
  // both curves are sampled alike and only their ratio matters.
  auto bending = [](const KorCgCurve& c) {
    double e = 0.0;
    for (int i = 0; i < 300; ++i) e += c.derivative((i + 0.5) / 300, 2).sq_length();
    return e;
  };
  EXPECT_LT(bending(*curve), 0.5 * bending(*original));
  EXPECT_LT((curve->position(0.0) - original->position(0.0)).length(), 1e-10);
  // Checked at the start alone, because code 1 at the other end leaves the tangent there free.
  EXPECT_LT((curve->derivative(0.0, 1) - original->derivative(0.0, 1)).length(), 1e-8);
  EXPECT_LT((curve->position(1.0) - original->position(1.0)).length(), 1e-10);
  DRXMathPoint position;
  double value = 0.0;
  op->GetDeviation(position, value);
  double measured = 0.0;
  for (int i = 0; i <= 3000; ++i)
    measured = std::max(measured, (curve->position(i / 3000.0) - original->position(i / 3000.0)).length());
  // As for the face, the distance is taken at equal parameters; the 3001 samples explain the one
  // percent tolerance.
  EXPECT_NEAR(value, measured, 0.01 * measured);
}
}  // namespace
