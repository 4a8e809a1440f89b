// The reduction operator through the component runtime: identity, the
// preparation, the counts before and after, the segment preservation flag,
// the run's failure table (no preparation, release, a body changed since
// preparation, rational geometry) and the reduced geometry measured
// independently.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXIReductionOperator.h"
#include "BLXKorBody.h"
#include "DRXMath.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"

using namespace BLXBodyFixtures;

namespace {
using ErrorHandle = DRX_var<DRXError>;

// The 12 x 12 wave with four knots inserted in each direction.
KorCgSplineSurface* ReductionPluginWave() {
  // Each inserted knot adds one pole and one segment, so a direction goes from 12 to 16 poles and
  // from 9 to 13 segments. Insertion leaves the shape unchanged, which gives the reduction
  // something to remove.
  KorCgSplineSurface* wave = KorBrTest_make_wave_surface(12, 10.0, 0.87);
  // Fractions of the parameter range, scaled below to the actual bounds of the wave in U and V.
  for (double t : {0.13, 0.41, 0.57, 0.88}) {
    const double u = wave->uv_min().u() + t * (wave->uv_max().u() - wave->uv_min().u());
    const double v = wave->uv_min().v() + t * (wave->uv_max().v() - wave->uv_min().v());
    wave->insert_bp(KorDirU, u, 1);
    wave->insert_bp(KorDirV, v, 1);
  }
  return wave;
}

// A cubic of one segment with three knots inserted: 7 poles, 4 segments.
KorCgSplineCurve* ReductionPluginCurve() {
  // End knots of multiplicity 4 with degree 3 give 4 poles and one segment; the three insertions
  // make that 4 + 3 = 7 and 1 + 3 = 4.
  auto* c = new KorCgSplineCurve(
      KorSbQrtBSpline(3, {0.0, 1.0}, {4, 4}),
      KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, -1, 1), Kor3dPoint(4, 1, 0)});
  c->insert_bp(0.25, 1);
  c->insert_bp(0.5, 1);
  c->insert_bp(0.75, 1);
  return c;
}

// Largest distance over a 201 x 201 grid, taken at equal parameters of both surfaces within the
// domain of b. Being sampled, it can fall short of the true maximum but not exceed it by more than
// rounding.
double ReductionPluginDistance(const KorCgSurface& a, const KorCgSurface& b) {
  double m = 0.0;
  const KorUVPar lo = b.uv_min(), hi = b.uv_max();
  for (int j = 0; j <= 200; ++j)
    for (int i = 0; i <= 200; ++i) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / 200, lo.v() + (hi.v() - lo.v()) * j / 200);
      m = std::max(m, (a.position(uv) - b.position(uv)).length());
    }
  return m;
}

// Gives the first edge in extraction order, or null if the body has none. The pointer belongs to
// the body, which must outlive its use.
const KorBrEdge* ReductionFirstEdge(const BLXBody* body) {
  KorArray<KorCgEntity*> entities;
  KorBt_extract_from_container(BLXGetBodyContainer(body), entities, nullptr, true, true);
  for (std::size_t i = 0; i < entities.size(); ++i)
    if (auto* e = dynamic_cast<const KorBrEdge*>(entities[i])) return e;
  return nullptr;
}

class ReductionModule : public ::testing::Test {
 protected:
  // Goes through the factory and the component runtime instead of constructing the class directly.
  // EXPECT is used because gtest's ASSERT macros cannot stand in a function that returns a value.
  BLXIReductionOperator_var Create() {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory.get());
    BLXITopologicalOperator_var op;
    EXPECT_EQ(BLXCreateTopologicalOperator(IID_BLXIReductionOperator, op, f, &topData), S_OK);
    return BLXIReductionOperator_var(op.get());
  }
  // Run, GetResult, GetState and the identity calls are reached through the general operator
  // interface, the reduction settings through the specific one.
  static BLXITopologicalOperator_var Base(BLXIReductionOperator* op) { return BLXITopologicalOperator_var(op); }
  BLXBody_var FaceBody(KorCgSurface* surface) { return ShellBody(factory, new KorBrFace(surface, true)); }
  // One curve makes one wire, so wires[0] holds the whole input.
  BLXBody_var EdgeBody(KorCgCurve* curve) {
    KorArray<KorCgCurve*> curves{curve};
    KorArray<KorBrWire*> wires;
    EXPECT_TRUE(KorBr_CreateWires(curves, wires, 1e-6, 0).ok());
    return EntityBody(factory, wires[0]);
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(ReductionModule, IdentityAndDefaults) {
  BLXIReductionOperator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  EXPECT_EQ(*Base(op)->GetOperatorId(), "BLXCLAKorReduction");
  EXPECT_TRUE(Base(op)->IsAKindOf("BLXCLAReduction"));
  EXPECT_EQ(Base(op)->GetStoredVersion(), 0);
  EXPECT_EQ(op->GetSegmentPreservationFlag(), 0);
  // Started at -1, so that a getter that writes nothing is noticed. As counts are not negative, a
  // sum of 0 means that each of them is 0.
  int a = -1, b = -1, c = -1, d = -1;
  op->GetNumberOfControlPoints(a, b);
  EXPECT_EQ(a + b, 0);
  op->GetNumberOfSegments(a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
}

TEST_F(ReductionModule, FaceIsReducedWithinTheMaximumAndCounted) {
  BLXIReductionOperator_var op = Create();
  KorCgSplineSurface* wave = ReductionPluginWave();
  // Cloned before the wave is handed to the body, to have an independent reference for measuring.
  std::unique_ptr<KorCgSurface> original(wave->clone());
  BLXBody_var body = FaceBody(wave);
  op->SetBodyToReduce(body);
  op->SetMaximumDeviation(0.01);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorCgSurface* reduced = BLXGetBodyFirstFace(result)->geometry();
  const double measured = ReductionPluginDistance(*reduced, *original);
  // The small relative slack allows for rounding at the limit.
  EXPECT_LE(measured, 0.01 * (1.0 + 1e-6));
  DRXMathPoint position;
  double value = -1.0;
  op->GetDeviation(position, value);
  // The reported deviation must lie between the sampled distance and the permitted maximum: a
  // value below the samples would understate the error.
  EXPECT_GE(value, measured * (1.0 - 1e-9));
  EXPECT_LE(value, 0.01 * (1.0 + 1e-6));
  int before = 0, after = 0;
  op->GetNumberOfControlPoints(before, after);
  // 12 poles and 4 inserted knots per direction, hence 256 in all.
  EXPECT_EQ(before, 16 * 16);
  const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(reduced);
  ASSERT_NE(cp, nullptr);
  // Compared with the surface actually found in the result body, so the reported count has to
  // describe the delivered geometry.
  EXPECT_EQ(after, static_cast<int>(cp->n_control_points()));
  EXPECT_LT(after, before);
  int bu, bv, au, av;
  op->GetNumberOfSegments(bu, bv, au, av);
  EXPECT_EQ(bu, 13);
  EXPECT_EQ(bv, 13);
  EXPECT_EQ(au, static_cast<int>(cp->basis_u().n_segments()));
  EXPECT_EQ(av, static_cast<int>(cp->basis_v().n_segments()));
}

struct PreserveCase {
  unsigned char flag;
  bool kept;
};

// Adds the parameter interface to the fixture, so that Create and the body helpers can be used
// here too.
class ReductionPreservation : public ReductionModule, public ::testing::WithParamInterface<PreserveCase> {};

// Flag 2 behaves like 0, which shows that the flag is compared with 1 and not just tested for
// being non-zero. All rows share one maximum deviation, so the kept segments of flag 1 come from
// the flag and not from a tight tolerance.
TEST_P(ReductionPreservation, OnlyFlag1KeepsTheSegments) {
  BLXIReductionOperator_var op = Create();
  BLXBody_var body = FaceBody(ReductionPluginWave());
  op->SetBodyToReduce(body);
  op->SetMaximumDeviation(0.05);
  op->SetSegmentPreservationFlag(GetParam().flag);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  int bu, bv, au, av;
  op->GetNumberOfSegments(bu, bv, au, av);
  if (GetParam().kept) {
    EXPECT_EQ(au, bu);
    EXPECT_EQ(av, bv);
  } else {
    // Compares the products, so a reduction in one direction alone is enough.
    EXPECT_LT(au * av, bu * bv);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReductionPreservation,
                         ::testing::Values(PreserveCase{0, false}, PreserveCase{1, true}, PreserveCase{2, false}));

TEST_F(ReductionModule, EdgeReportsVSegmentCountsZero) {
  BLXIReductionOperator_var op = Create();
  KorCgSplineCurve* curve = ReductionPluginCurve();
  std::unique_ptr<KorCgCurve> original(curve->clone());
  BLXBody_var body = EdgeBody(curve);
  op->SetBodyToReduce(body);
  // So tight that only knots whose removal leaves the shape unchanged can go; the three inserted
  // ones are of that kind, so 4 segments return to 1 and 7 poles to 4.
  op->SetMaximumDeviation(1e-9);
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  int bu, bv, au, av, before, after;
  op->GetNumberOfSegments(bu, bv, au, av);
  op->GetNumberOfControlPoints(before, after);
  EXPECT_EQ(bu, 4);
  EXPECT_EQ(au, 1);
  EXPECT_EQ(bv, 0);
  EXPECT_EQ(av, 0);
  EXPECT_EQ(before, 7);
  EXPECT_EQ(after, 4);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  const KorBrEdge* edge = ReductionFirstEdge(result);
  ASSERT_NE(edge, nullptr);
  double m = 0.0;
  // The curve's domain is 0 to 1, so these are 1001 equal parameters on both curves. The limit of
  // 1e-12 leaves room for rounding only.
  for (int i = 0; i <= 1000; ++i)
    m = std::max(m, (edge->geometry()->position(i / 1000.0) - original->position(i / 1000.0)).length());
  EXPECT_LT(m, 1e-12);
}

// Goes through three states of one operator: never prepared, prepared and run, and released. The
// body stays set throughout, so the two refusals come from the missing preparation alone.
TEST_F(ReductionModule, RunWithoutPreparationOrAfterReleaseGives2AndCountsReadZero) {
  BLXIReductionOperator_var op = Create();
  BLXBody_var body = EdgeBody(ReductionPluginCurve());
  op->SetBodyToReduce(body);
  EXPECT_EQ(Base(op)->Run(), 2);
  ErrorHandle error = DRXAdopt(Base(op)->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  ASSERT_EQ(op->PrepareEntity(), 0);
  ASSERT_EQ(Base(op)->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(Base(op)->GetResult(result), S_OK);
  // Called after a successful run, so that there are non-zero counts for the release to clear.
  EXPECT_EQ(op->ReleaseEntity(), 0);
  int a = -1, b = -1, c = -1, d = -1;
  op->GetNumberOfControlPoints(a, b);
  EXPECT_EQ(a + b, 0);
  op->GetNumberOfSegments(a, b, c, d);
  EXPECT_EQ(a + b + c + d, 0);
  EXPECT_EQ(Base(op)->Run(), 2);
}

// The prepared edge no longer fits the face found in the copied body, so the run stops before the
// kernel reduction and has no result to give.
TEST_F(ReductionModule, BodyChangedFromEdgeToFaceGives2) {
  BLXIReductionOperator_var op = Create();
  BLXBody_var edge = EdgeBody(ReductionPluginCurve());
  BLXBody_var face = FaceBody(ReductionPluginWave());
  op->SetBodyToReduce(edge);
  ASSERT_EQ(op->PrepareEntity(), 0);
  op->SetBodyToReduce(face);
  EXPECT_EQ(Base(op)->Run(), 2);
  BLXBody_var result;
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
}

TEST_F(ReductionModule, RationalGeometryGives6) {
  BLXIReductionOperator_var op = Create();
  std::unique_ptr<KorCgSplineCurve> plain(ReductionPluginCurve());
  KorArray<Kor3dPoint> poles;
  plain->get_control_points(poles);
  KorArray<double> weights;
  // Weights alternate between 1.0 and 1.5. Equal weights would cancel out and leave a curve that
  // is polynomial in effect.
  for (std::size_t i = 0; i < poles.size(); ++i) weights.push_back(1.0 + 0.5 * (i % 2));
  BLXBody_var body = EdgeBody(new KorCgSplineCurve(plain->basis(), poles, &weights));
  op->SetBodyToReduce(body);
  // Preparation accepts rational geometry; the refusal comes only from the kernel reduction during
  // the run.
  ASSERT_EQ(op->PrepareEntity(), 0);
  EXPECT_EQ(Base(op)->Run(), 6);
  BLXBody_var result;
  EXPECT_EQ(Base(op)->GetResult(result), E_FAIL);
}

struct ReductionCheckCase {
  const char* name;
  double max, bend;
};

class ReductionChecks : public ReductionModule, public ::testing::WithParamInterface<ReductionCheckCase> {};

// The values are refused as early as the preparation, so no entity is kept, and the run gives 2 as
// well.
TEST_P(ReductionChecks, BadInputIsRefusedWith2) {
  BLXIReductionOperator_var op = Create();
  BLXBody_var body = EdgeBody(ReductionPluginCurve());
  op->SetBodyToReduce(body);
  op->SetMaximumDeviation(GetParam().max);
  op->SetMinimumBendAngle(GetParam().bend);
  EXPECT_EQ(op->PrepareEntity(), 2);
  EXPECT_EQ(Base(op)->Run(), 2);
}

// One value is bad in each row, the other is valid. NaN has its own rows because every ordered
// comparison with it is false, so a plain test for less than zero would let it through.
INSTANTIATE_TEST_SUITE_P(Table, ReductionChecks,
                         ::testing::Values(ReductionCheckCase{"NegativeMaximum", -0.1, 0.0},
                                           ReductionCheckCase{"NaNMaximum", std::nan(""), 0.0},
                                           ReductionCheckCase{"NegativeBend", 0.1, -0.5},
                                           ReductionCheckCase{"NaNBend", 0.1, std::nan("")}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
