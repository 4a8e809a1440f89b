// The geometry of the global surface offset, checked independently of the
// kernel's own measures: a quarter cylinder of radius 20 joined tangentially
// to a plane, offset by 5 (the result at 5 from the exact input, the flip of
// one body only, side faces as strips of width 5, the edge gaps and normal
// angles of the algorithms), the reported deviations against a sampled
// measurement, and a closed shell offset inside out (refused).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "BLXApproximationParameters.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXGlobalSurfaceOffsetParameters.h"
#include "BLXIGlobalSurfaceOffsetOperator.h"
#include "BLXKorBody.h"
#include "DRXMath.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

using namespace BLXBodyFixtures;

namespace {
using GeometryErrorHandle = DRX_var<DRXError>;

constexpr double kRadius = 20.0;
constexpr double kHeight = 10.0;
constexpr double kDistance = 5.0;
// The approximation tolerance the runs ask for.
constexpr double kTolerance = 1e-3;

// The quarter cylinder x^2 + y^2 = 20^2 (x, y >= 0, 0 <= z <= 10, normal
// away from the axis) and the plane x = 20 for -10 <= y <= 0 (normal +x),
// meeting tangentially along x = 20, y = 0.
KorBrShell* CylinderAndPlaneShell() {
  KorArray<KorBrFace*> faces;
  faces.append(KorBrTest_make_quarter_cylinder_face(kRadius, kHeight));
  const KorSbQrtBSpline linear(1, {0.0, 1.0}, {2, 2});
  KorArray<Kor3dPoint> net;
  net.append(Kor3dPoint(kRadius, -10.0, 0.0));
  net.append(Kor3dPoint(kRadius, 0.0, 0.0));
  net.append(Kor3dPoint(kRadius, -10.0, kHeight));
  net.append(Kor3dPoint(kRadius, 0.0, kHeight));
  faces.append(new KorBrFace(new KorCgSplineSurface(linear, linear, net, nullptr, true), true));
  KorBrShell* shell = nullptr;
  KorBr_CreateShell(faces, shell);
  return shell;
}

// Distance of p from the exact offset of the input by d: the cylinder of
// radius 20 + d where y >= 0, the plane x = 20 + d where y < 0.
double ExactOffsetError(const Kor3dPoint& p, double d) {
  if (p.y() >= 0.0) return std::fabs(std::hypot(p.x(), p.y()) - (kRadius + d));
  return std::fabs(p.x() - (kRadius + d));
}

std::vector<const KorBrShell*> Shells(const BLXBody* body) {
  std::vector<const KorBrShell*> shells;
  const KorBtContainer* container = BLXGetBodyContainer(body);
  if (!container) return shells;
  for (KorCgEntity* member : *container)
    if (auto* shell = dynamic_cast<const KorBrShell*>(member)) shells.push_back(shell);
  return shells;
}

template <class F>
void SampleFace(const KorBrFace* face, int n, F f) {
  const KorCgSurface* s = face->geometry();
  const KorUVPar lo = s->uv_min(), hi = s->uv_max();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      f(KorUVPar(lo.u() + (hi.u() - lo.u()) * i / (n - 1.0), lo.v() + (hi.v() - lo.v()) * j / (n - 1.0)));
}

class GlobalOffsetGeometry : public ::testing::Test {
 protected:
  BLXIGlobalSurfaceOffsetOperator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    if (stored != -1) configuration->SetVersion(GUID_BLXGlobalSurfaceOffsetParameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIGlobalSurfaceOffsetOperator, op, f, &topData)) || !op)
      return nullptr;
    BLXIGlobalSurfaceOffsetOperator_var global(op.get());
    global->SetOffsetDistance(kDistance);
    global->SetSpecificApproximationFlag(0);
    BLXApproximationParameters approximation = op->GetApproximationParameters();
    approximation.SetApproxEnabled(true);
    approximation.SetToleranceEnabled(true);
    approximation.SetTolerance(kTolerance);
    op->SetApproximationParameters(approximation);
    return global;
  }

  BLXBody_var Input() { return EntityBody(factory, CylinderAndPlaneShell()); }

  int Run(BLXIGlobalSurfaceOffsetOperator* op, std::initializer_list<BLXBody_var> bodies, BLXBody_var& result) {
    DRXListValBLXBody_var list;
    for (const BLXBody_var& b : bodies) list.Append(b);
    op->SetSurfaceList(list);
    BLXITopologicalOperator_var base(op);
    const int state = base->Run();
    GeometryErrorHandle error = DRXAdopt(base->GetState());
    if (state == 0) {
      EXPECT_EQ(base->GetResult(result), S_OK);
    }
    return state;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

TEST_F(GlobalOffsetGeometry, EverySampleLiesAtTheDistanceAndTheReportsMatchAMeasurement) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create(0);  // faces one by one
  BLXBody_var result;
  ASSERT_EQ(Run(op, {Input()}, result), 0);
  const std::vector<const KorBrShell*> shells = Shells(result);
  ASSERT_EQ(shells.size(), 1u);
  ASSERT_EQ(shells[0]->n_faces(), 2u);
  double worst = 0.0;
  for (std::size_t f = 0; f < 2; ++f)
    SampleFace(shells[0]->face(f), 41, [&](const KorUVPar& uv) {
      worst = std::max(worst, ExactOffsetError(shells[0]->face(f)->geometry()->position(uv), kDistance));
    });
  EXPECT_LE(worst, kTolerance);
  // The report bounds the measurement and lies within the tolerance.
  ASSERT_NE(op->GetDeviationList(), nullptr);
  ASSERT_EQ(op->GetDeviationList()->Size(), 1);
  EXPECT_GE(op->GetLargestDeviation() + 1e-9, worst);
  EXPECT_LE(op->GetLargestDeviation(), kTolerance);
  EXPECT_EQ((*op->GetDeviationList())[1], op->GetLargestDeviation());
  // The reported position is a result point at the reported distance.
  const DRXMathPoint where = (*op->GetDeviationPositionList())[1];
  EXPECT_NEAR(ExactOffsetError(Kor3dPoint(where.GetX(), where.GetY(), where.GetZ()), kDistance),
              op->GetLargestDeviation(), 1e-6);
  // The seam: the two offsets part by less than twice the tolerance.
  double gap = -1.0, angle = -1.0;
  ASSERT_EQ(op->GetLargestEdgeDeviation(gap, angle), 1);
  EXPECT_LT(gap, 2 * kTolerance);
  EXPECT_GE(gap, 0.0);
}

// The unit cube offset inward by more than half its width comes back inside
// out: the kernel refuses it and the run ends with the failure state 6,
// leaving no result; by less it is made.
TEST_F(GlobalOffsetGeometry, AClosedShellOffsetInsideOutFails) {
  for (const double distance : {-0.6, -2.0, -0.3}) {
    BLXIGlobalSurfaceOffsetOperator_var op = Create(0);
    op->SetOffsetDistance(distance);
    BLXBody_var result;
    const int state = Run(op, {EntityBody(factory, KorBrTest_make_unit_cube())}, result);
    if (distance > -0.5) {
      EXPECT_NE(state, 6) << distance;
      continue;
    }
    EXPECT_EQ(state, 6) << distance;
    EXPECT_EQ(op->GetDeviationList(), nullptr) << distance;
    BLXITopologicalOperator_var base(op.get());
    EXPECT_NE(base->GetResult(result), S_OK) << distance;
  }
}

TEST_F(GlobalOffsetGeometry, ANegativeDirectionEntryFlipsThatBodyOnly) {
  BLXIGlobalSurfaceOffsetOperator_var op = Create();
  DRXRawCollint directions;
  directions.Append(0);
  directions.Append(-1);
  op->SetChangeOffsetDirectionList(&directions);
  BLXBody_var result;
  ASSERT_EQ(Run(op, {Input(), Input()}, result), 0);
  const std::vector<const KorBrShell*> shells = Shells(result);
  ASSERT_EQ(shells.size(), 2u);
  const double distances[2] = {kDistance, -kDistance};
  for (int k = 0; k < 2; ++k) {
    double worst = 0.0;
    for (std::size_t f = 0; f < shells[k]->n_faces(); ++f)
      SampleFace(shells[k]->face(f), 21, [&](const KorUVPar& uv) {
        worst = std::max(worst, ExactOffsetError(shells[k]->face(f)->geometry()->position(uv), distances[k]));
      });
    EXPECT_LE(worst, kTolerance) << "body " << k;
  }
  ASSERT_EQ(op->GetDeviationList()->Size(), 2);
  op->SetChangeOffsetDirectionList(nullptr);
}

TEST_F(GlobalOffsetGeometry, SideFacesAreStripsOfTheDistance) {
  // Side curves are fitted within the larger of the tolerance and the
  // kernel's model resolution (0.01).
  const double kSideTolerance = 0.01;
  BLXIGlobalSurfaceOffsetOperator_var op = Create();
  op->SetCreateSideSurfaces(1);
  BLXBody_var result;
  ASSERT_EQ(Run(op, {Input()}, result), 0);
  const std::vector<const KorBrShell*> shells = Shells(result);
  ASSERT_EQ(shells.size(), 1u);
  // Two offset faces and one strip along each of the six free edges.
  ASSERT_EQ(shells[0]->n_faces(), 8u);
  int strips = 0;
  for (std::size_t f = 0; f < shells[0]->n_faces(); ++f) {
    const KorCgSurface* s = shells[0]->face(f)->geometry();
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    // A strip runs in u along the edge and in v across from the input edge
    // to its offset (either way round).
    const Kor3dPoint a = s->position(KorUVPar(0.5 * (lo.u() + hi.u()), lo.v()));
    const Kor3dPoint b = s->position(KorUVPar(0.5 * (lo.u() + hi.u()), hi.v()));
    const bool inputAtLow = ExactOffsetError(a, 0.0) <= kSideTolerance;
    if (!inputAtLow && ExactOffsetError(b, 0.0) > kSideTolerance) continue;  // an offset face
    ++strips;
    for (int i = 0; i <= 8; ++i) {
      const double u = lo.u() + (hi.u() - lo.u()) * i / 8.0;
      EXPECT_NEAR(s->position(KorUVPar(u, lo.v())).distance(s->position(KorUVPar(u, hi.v()))), kDistance,
                  kSideTolerance);
    }
    EXPECT_LE(ExactOffsetError(inputAtLow ? b : a, kDistance), kSideTolerance);
  }
  EXPECT_EQ(strips, 6);
}

TEST_F(GlobalOffsetGeometry, AlgorithmsFourAndFiveCloseTheSeam) {
  const double g1 = 0.00873;
  double gaps[2], angles[2];
  // The environment as found is put back at the end.
  const char* found = std::getenv("WKTR19HF10GlobalOffset");
  const std::string kept = found ? found : "";
  for (int k = 0; k < 2; ++k) {
    const char* env = k == 0 ? nullptr : "1";
    if (env)
      setenv("WKTR19HF10GlobalOffset", env, 1);
    else
      unsetenv("WKTR19HF10GlobalOffset");
    BLXIGlobalSurfaceOffsetOperator_var op = Create(2);
    BLXBody_var result;
    EXPECT_EQ(Run(op, {Input()}, result), 0);
    ASSERT_EQ(op->GetLargestEdgeDeviation(gaps[k], angles[k]), 1);
    // Still at the distance from the input.
    EXPECT_LE(op->GetLargestDeviation(), kTolerance);
    for (const KorBrShell* shell : Shells(result))
      for (std::size_t f = 0; f < shell->n_faces(); ++f)
        SampleFace(shell->face(f), 21, [&](const KorUVPar& uv) {
          EXPECT_LE(ExactOffsetError(shell->face(f)->geometry()->position(uv), kDistance),
                    op->GetLargestDeviation() + 1e-9);
        });
  }
  if (found)
    setenv("WKTR19HF10GlobalOffset", kept.c_str(), 1);
  else
    unsetenv("WKTR19HF10GlobalOffset");
  // Below the model resolution (0.01) with 4, and the normals within the G1
  // tolerance with 5.
  EXPECT_LT(gaps[0], 0.01);
  EXPECT_LT(gaps[1], 0.01);
  EXPECT_LT(angles[1], g1);
}

}  // namespace
