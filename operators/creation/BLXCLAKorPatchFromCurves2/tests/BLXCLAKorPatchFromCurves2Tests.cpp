// The patch-from-curves operator (second generation) through the component
// runtime: identity and defaults, result fields before a run, out-of-range
// indices, a planar quadrilateral and a bicubic patch rebuilt from its own
// boundary (both confirmed by the test library's own measurement), codes from
// real input and from the kernel's failure switch, the stored versions, and
// supports listed twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BLXAssertionRecorder.h"
#include "BLXBodyFixtures.h"
#include "BLXCreateTopologicalOperator.h"
#include "BLXErrors.h"
#include "BLXIPatchFromCurves2Operator.h"
#include "BLXKorBody.h"
#include "BLXOperatorPlugin.h"
#include "BLXPatchFromCurves2Parameters.h"
#include "DRXMath.h"
#include "DRXSoftwareConfiguration.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorCgTestContinuity.h"
#include "KorPatchFromCurves2.h"
#include "KorSbQrtBSpline.h"

using namespace BLXBodyFixtures;

namespace {
using Pfc2Error = DRX_var<DRXError>;

// Common ground of the operator tests. Create builds an operator from the fixture's factory and a
// new configuration, Base gives the general interface needed to run it and fetch its result, and
// the other helpers build edge input and reach the surface of a result.
class PatchFromCurves2Module : public ::testing::Test {
 protected:
  BLXIPatchFromCurves2Operator_var Create(short stored = -1) {
    configuration = DRXAdopt(new DRXSoftwareConfiguration());
    // With -1 the configuration gets no entry for the component at all, and the operator then
    // reports the head version 2. Another value acts as the version stored in a model.
    if (stored != -1) configuration->SetVersion(GUID_BLXPatchFromCurves2Parameters, stored);
    DRXTopData topData(configuration);
    DRXGeoFactory_var f(factory);
    BLXITopologicalOperator_var op;
    // A failed creation comes back as a null operator, so a test that is about creation asserts on
    // the pointer before using it.
    if (FAILED(BLXCreateTopologicalOperator(IID_BLXIPatchFromCurves2Operator, op, f, &topData)) || !op) return nullptr;
    return BLXIPatchFromCurves2Operator_var(op.get());
  }
  static BLXITopologicalOperator_var Base(BLXIPatchFromCurves2Operator* op) { return BLXITopologicalOperator_var(op); }

  BLXBody_var LineBody(const Kor3dPoint& a, const Kor3dPoint& b) {
    return EntityBody(factory, new KorCgLine(a, b - a));
  }
  // The quadrilateral's four sides as edge bodies 1 to 4.
  void Quadrilateral(BLXIPatchFromCurves2Operator* op, const Kor3dPoint (&p)[4]) {
    for (int k = 0; k < 4; ++k) {
      // The index wraps at the last side, which runs from p[3] back to p[0] and closes the loop.
      BLXBody_var body = LineBody(p[k], p[(k + 1) % 4]);
      op->SetEdgeBody(k, body);
    }
  }
  static const KorCgSurface* ResultSurface(const BLXBody* body) {
    const KorBrFace* face = BLXGetBodyFirstFace(body);
    // The pointer refers to geometry reached through the body, so callers keep the body's variable
    // in scope for as long as they use the surface.
    return face ? face->geometry() : nullptr;
  }

  DRX_var<DRXGeoFactory> factory = DRXAdopt(new DRXGeoFactory());
  DRX_var<DRXSoftwareConfiguration> configuration;
};

// Each corner has z = 2, so the expected surface is a plane. Opposite sides are equal and opposite
// vectors, (4, 0.5) and (-4, -0.5), which makes a parallelogram that is not aligned with the axes.
const Kor3dPoint kQuad[4] = {{0, 0, 2}, {4, 0.5, 2}, {3.5, 3, 2}, {-0.5, 2.5, 2}};

TEST_F(PatchFromCurves2Module, IdentityDefaultsAndFieldsBeforeARun) {
  BLXIPatchFromCurves2Operator_var op = Create();
  ASSERT_NE(op.get(), nullptr);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(*base->GetOperatorId(), "BLXCLAKorPatchFromCurves2");
  EXPECT_STREQ(base->IsA(), "BLXCLAKorPatchFromCurves2");
  EXPECT_EQ(base->GetStoredVersion(), 2);
  EXPECT_EQ(op->GetGap(), 0.001);
  EXPECT_EQ(op->GetAlternative(), 0);
  EXPECT_EQ(op->GetTransition(3), 0);
  for (int k = 0; k < 4; ++k) {
    // A deviation of -1.0 means not measured, which a real deviation cannot be. Positions have no
    // such mark and start at the origin.
    EXPECT_EQ(op->GetG0DeviationEdge(k), -1.0);
    EXPECT_EQ(op->GetG2DeviationEdge(k), -1.0);
    EXPECT_EQ(op->GetT1DeviationCorner(k), -1.0);
    EXPECT_EQ(op->GetPositionCorner(k).GetX(), 0.0);
  }
}

TEST_F(PatchFromCurves2Module, IndicesOutsideTheEdgesReportAndReadNothing) {
  BLXIPatchFromCurves2Operator_var op = Create();
  BLXAssertionRecorder hooks;
  BLXBody_var body = LineBody(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  op->SetEdgeBody(4, body);
  EXPECT_EQ(op->GetEdgeBody(4).get(), nullptr);
  EXPECT_EQ(op->GetEdgeBody(-1).get(), nullptr);
  op->SetTransition(7, 2);
  EXPECT_EQ(op->GetTransition(7), 0);
  EXPECT_EQ(op->GetSupportBodies(4).Size(), 0);
  EXPECT_EQ(op->GetG1DeviationEdge(4), -1.0);
  EXPECT_EQ(op->GetG0DeviationCorner(-1), -1.0);
  // One report for each of the eight calls above, setters and getters alike. The recorder must
  // exist before the first of them.
  EXPECT_EQ(hooks.Count(), 8);
  // The rejected index 4 must not have wrapped round to edge 0 or landed on another edge.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(op->GetEdgeBody(k).get(), nullptr);
}

TEST_F(PatchFromCurves2Module, PlanarQuadrilateralGivesThePlane) {
  BLXIPatchFromCurves2Operator_var op = Create();
  Quadrilateral(op, kQuad);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(base->GetResult(result), S_OK);
  const KorCgSurface* s = ResultSurface(result);
  ASSERT_NE(s, nullptr);
  // A grid of 9 by 9 parameters in steps of 1/8 covers the interior as well as the borders, so a
  // patch that is right only along its edges would fail.
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) EXPECT_NEAR(s->position(KorUVPar(i / 8.0, j / 8.0)).z(), 2.0, 1e-9);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(op->GetG0DeviationEdge(k), 1e-9);
    EXPECT_EQ(op->GetG0DeviationCorner(k), 0.0);
    EXPECT_EQ(op->GetPositionCorner(k).DistanceTo(DRXMathPoint(kQuad[k].x(), kQuad[k].y(), kQuad[k].z())), 0.0);
    // Boundary k of the surface is compared with input side k, so this also fixes the order in
    // which the patch takes its sides. The deviations checked above are the operator's own
    // figures, this distance is measured apart from them.
    KorCgLine side(kQuad[k], kQuad[(k + 1) % 4] - kQuad[k]);
    EXPECT_LT(KorCgTest_boundary_distance(*s, k, side, 9), 1e-9);
  }
}

TEST_F(PatchFromCurves2Module, BicubicBoundaryWithThePatchAsSupportGivesThePatchBack) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  const KorCgSurface& s = *face->geometry();
  BLXIPatchFromCurves2Operator_var op = Create();
  // Read together, kinds and values name the boundary curves in loop order: v = 0, u = 1, v = 1, u
  // = 0. Kind 1 holds v constant and kind 0 holds u constant.
  const int kinds[4] = {1, 0, 1, 0};
  const double values[4] = {0.0, 1.0, 1.0, 0.0};
  for (int k = 0; k < 4; ++k) {
    KorCgCurve* curve = nullptr;
    ASSERT_TRUE(s.extract_isoparametric_curve(kinds[k], values[k], curve).ok());
    BLXBody_var edge = EntityBody(factory, curve);
    op->SetEdgeBody(k, edge);
    DRXListValBLXBody_var supports;
    // Each support is a clone because the unique_ptr above keeps the original face, whose geometry
    // s still refers to in the comparisons below.
    supports.Append(ShellBody(factory, face->clone()));
    op->SetSupportBodies(k, supports);
    op->SetTransition(k, 1);
  }
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  BLXBody_var result;
  ASSERT_EQ(base->GetResult(result), S_OK);
  const KorCgSurface* patch = ResultSurface(result);
  ASSERT_NE(patch, nullptr);
  EXPECT_LT(KorCgTest_surface_distance(*patch, s, 9), 1e-6);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(KorCgTest_boundary_continuity(*patch, k, s, 9).g1, 1e-6);
    EXPECT_LT(op->GetG1DeviationEdge(k), 1e-6);
    // The lower bound is needed as well: an edge that was never measured reports -1.0 and would
    // pass the upper bound alone.
    EXPECT_GE(op->GetG1DeviationEdge(k), 0.0);
  }
}

TEST_F(PatchFromCurves2Module, MissingSecondEdgeGivesTwoWithoutArguments) {
  BLXIPatchFromCurves2Operator_var op = Create();
  BLXBody_var body = LineBody(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0));
  op->SetEdgeBody(0, body);
  BLXITopologicalOperator_var base = Base(op);
  // Only the edge at index 0 is set, so the run ends with the general input state before any
  // corner is compared.
  EXPECT_EQ(base->Run(), 2);
  Pfc2Error error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_EQ(op->GetG0DeviationCorner(0), -1.0);  // the check did not run
}

TEST_F(PatchFromCurves2Module, GapFromRealInputGivesTwentyThreeWithItsArguments) {
  BLXIPatchFromCurves2Operator_var op = Create();
  Kor3dPoint p[4] = {kQuad[0], kQuad[1], kQuad[2], kQuad[3]};
  Quadrilateral(op, p);
  // The end stays at kQuad[2], where the next side starts, so only the corner at index 1 is open.
  // Its gap is 0.6 - 0.5 = 0.1 against the default limit of 0.001.
  BLXBody_var moved = LineBody(Kor3dPoint(4, 0.6, 2), kQuad[2]);  // starts 0.1 from the end of edge 1
  // This replaces the body that Quadrilateral has already set for the same edge.
  op->SetEdgeBody(1, moved);
  BLXITopologicalOperator_var base = Base(op);
  BLXAssertionRecorder hooks;
  EXPECT_EQ(base->Run(), 23);
  Pfc2Error error = DRXAdopt(base->GetState());
  ASSERT_NE(error.get(), nullptr);
  auto* product = dynamic_cast<BLXProductError*>(error.get());
  ASSERT_NE(product, nullptr);
  EXPECT_STREQ(error->IsA(), "BLXInputError");
  EXPECT_NEAR(op->GetG0DeviationCorner(1), 0.1, 1e-12);
  BLXBody_var none;
  // A failed run leaves no body to fetch.
  EXPECT_EQ(base->GetResult(none), E_FAIL);
  EXPECT_EQ(op->GetG0DeviationEdge(0), -1.0);  // edge fields untouched by a failed check
}

TEST_F(PatchFromCurves2Module, KernelCodesWithoutATableRowGiveTwo) {
  for (int code : {14, 51}) {
    BLXIPatchFromCurves2Operator_var op = Create();
    Quadrilateral(op, kQuad);
    // The failure applies to the next consistency check, so it is set again in each pass and
    // before Run. The input itself is a good quadrilateral, which leaves the injected code as the
    // only cause of the state.
    KorPatchFromCurves2::set_next_consistency_failure(code);
    BLXITopologicalOperator_var base = Base(op);
    EXPECT_EQ(base->Run(), 2) << code;
    // Adopting the returned error takes over its reference, so that it is released at the end of
    // the pass although nothing reads it.
    Pfc2Error error = DRXAdopt(base->GetState());
  }
}

TEST_F(PatchFromCurves2Module, StoredVersionAboveTheHeadGivesFour) {
  BLXAssertionRecorder hooks;
  // The version table knows 0, 1, 2 and -1, so 3 is refused. Creation still yields an operator,
  // and the refusal shows up as the state of Run.
  BLXIPatchFromCurves2Operator_var op = Create(3);
  ASSERT_NE(op.get(), nullptr);
  Quadrilateral(op, kQuad);
  BLXITopologicalOperator_var base = Base(op);
  EXPECT_EQ(base->Run(), 4);
  Pfc2Error error = DRXAdopt(base->GetState());
}

TEST_F(PatchFromCurves2Module, AlternativesGiveOneSurfaceAndAreWrittenBack) {
  BLXIPatchFromCurves2Operator_var op = Create();
  Quadrilateral(op, kQuad);
  op->SetNextAlternative(1);
  BLXITopologicalOperator_var base = Base(op);
  ASSERT_EQ(base->Run(), 0);
  EXPECT_EQ(op->GetAlternative(), 1);
  BLXBody_var first;
  ASSERT_EQ(base->GetResult(first), S_OK);
  // The second run uses the same operator with no new request, and the alternative moves on from 1
  // to 2 by itself.
  ASSERT_EQ(base->Run(), 0);
  EXPECT_EQ(op->GetAlternative(), 2);
  BLXBody_var second;
  ASSERT_EQ(base->GetResult(second), S_OK);
  // Both alternatives describe the same surface here, so stepping through them must not change the
  // geometry.
  EXPECT_LT(KorCgTest_surface_distance(*ResultSurface(first), *ResultSurface(second), 7), 1e-9);
}

TEST_F(PatchFromCurves2Module, SupportListedTwiceMergesOnce) {
  std::unique_ptr<KorBrFace> face(KorBrTest_make_bicubic_face());
  BLXIPatchFromCurves2Operator_var op = Create();
  KorCgCurve* curve = nullptr;
  ASSERT_TRUE(face->geometry()->extract_isoparametric_curve(1, 0.0, curve).ok());
  BLXBody_var e0 = EntityBody(factory, curve);
  op->SetEdgeBody(0, e0);
  KorCgCurve* curve1 = nullptr;
  ASSERT_TRUE(face->geometry()->extract_isoparametric_curve(0, 1.0, curve1).ok());
  BLXBody_var e1 = EntityBody(factory, curve1);
  op->SetEdgeBody(1, e1);
  BLXBody_var support = ShellBody(factory, face->clone());
  // The same body is appended twice, not two clones, since the test is about one face reached by
  // two paths.
  DRXListValBLXBody_var twice;
  twice.Append(support);
  twice.Append(support);
  op->SetSupportBodies(0, twice);
  op->SetTransition(0, 1);
  BLXITopologicalOperator_var base = Base(op);
  // Two edges span the translational surface, whose cross derivative along edge 1 is edge 2's own
  // direction: the tangent transition toward the support is not reached, and the run says so.
  ASSERT_EQ(base->Run(), 5);
  EXPECT_GT(op->GetG1DeviationEdge(0), 0.00436);
  // The same face reached twice is one support: its one shell lies in the model once.
  auto* access = dynamic_cast<BLXOperatorPluginAccess*>(base.get());
  ASSERT_NE(access, nullptr);
  EXPECT_EQ(access->GetAdaptor().n_input_containers(), 4);
  BLXBody_var result;
  EXPECT_EQ(base->GetResult(result), E_FAIL);
  // Without the transition the support only gives the measurement, and the patch is built.
  op->SetTransition(0, 0);
  ASSERT_EQ(base->Run(), 0);
  // The count is the same as after the first run: running again must not add the inputs to the
  // model a second time.
  EXPECT_EQ(access->GetAdaptor().n_input_containers(), 4);
  EXPECT_EQ(base->GetResult(result), S_OK);
}
// ---- G1 and G2 toward supports of any size

// z = a x^2 + b y^2 + c xy + d x + e y over a box, as an exact bicubic Bezier patch (the blossom of the
// quadratic at the control points' parameters).
struct Quadratic {
  double a, b, c, d, e;
  double operator()(double x, double y) const { return a * x * x + b * y * y + c * x * y + d * x + e * y; }
};
// Builds the surface with u along x and v along y, each from 0 to 1 over the box. The caller owns
// the returned object.
KorCgSplineSurface* QuadraticPatch(const Quadratic& q, double x0, double x1, double y0, double y1) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  // The inner loop runs over i, so the points are listed with x varying fastest.
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) {
      const double dx = x1 - x0, dy = y1 - y0;
      const double xi = x0 + dx * i / 3.0, yj = y0 + dy * j / 3.0;
      // The factor i * (i - 1) / 6 takes the values 0, 0, 1/3, 1, the cubic Bezier coefficients of
      // t squared. For x0 = 0 and x1 = 2 the terms of x squared are 0, 0, 4/3 and 4. Using xi * xi
      // here would give a different surface.
      const double xx = x0 * x0 + 2.0 * x0 * dx * i / 3.0 + dx * dx * i * (i - 1) / 6.0;
      const double yy = y0 * y0 + 2.0 * y0 * dy * j / 3.0 + dy * dy * j * (j - 1) / 6.0;
      // The product xi * yj is exact for the mixed term because x and y are each linear in their
      // own parameter.
      points.append(Kor3dPoint(xi, yj, q.a * xx + q.b * yy + q.c * xi * yj + q.d * xi + q.e * yj));
    }
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

struct SupportCase {
  std::string name;
  Quadratic q;
  double x0, y0, w;  // the hole [x0, x0 + w] x [y0, y0 + w]
  double reach;      // how far the supports reach beyond the hole
  bool strips;       // four strips that end at the hole's edges, else one surface over the hole and around it
  int transition;
};

class PatchFromCurves2Supports : public PatchFromCurves2Module {
 protected:
  // Runs the case; the state, and per edge the independent measurement against its support.
  int Run(const SupportCase& c, std::vector<KorCgTestContinuity>& measured, std::vector<double>& reported) {
    const Quadratic& q = c.q;
    // The hole's surface only supplies the four edge curves and is not given to the operator. The
    // supports come from the same quadratic, so a patch that meets them exactly exists.
    std::unique_ptr<KorCgSurface> hole(QuadraticPatch(q, c.x0, c.x0 + c.w, c.y0, c.y0 + c.w));
    const double r = c.reach, x1 = c.x0 + c.w, y1 = c.y0 + c.w;
    // Supports: edge k of the hole's boundary (v = 0, u = 1, v = 1, u = 0 of the hole).
    supports.clear();
    for (int k = 0; k < 4; ++k) {
      if (!c.strips) {
        // Here the four supports are equal surfaces that contain the hole. With a reach of 0 they
        // are exactly as large as the hole, and the edges lie on their borders.
        supports.emplace_back(QuadraticPatch(q, c.x0 - r, x1 + r, c.y0 - r, y1 + r));
        continue;
      }
      // Each row is x from, x to, y from, y to, in edge order. For a hole from (1, 0.5) with width
      // 2 and reach 3, row 0 is {1, 3, -2.5, 0.5}, which ends on the hole's edge y = 0.5.
      const double boxes[4][4] = {
          {c.x0, x1, c.y0 - r, c.y0}, {x1, x1 + r, c.y0, y1}, {c.x0, x1, y1, y1 + r}, {c.x0 - r, c.x0, c.y0, y1}};
      supports.emplace_back(QuadraticPatch(q, boxes[k][0], boxes[k][1], boxes[k][2], boxes[k][3]));
    }
    BLXIPatchFromCurves2Operator_var op = Create();
    const int kinds[4] = {1, 0, 1, 0};
    const double values[4] = {0.0, 1.0, 1.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      KorCgCurve* curve = nullptr;
      // Negative values mark a failure of the test's own steps and so differ from the operator's
      // states: -1 no edge curve, -2 no result body, -3 no surface in it.
      if (hole->extract_isoparametric_curve(kinds[k], values[k], curve).failed()) return -1;
      BLXBody_var edge = EntityBody(factory, curve);
      op->SetEdgeBody(k, edge);
      DRXListValBLXBody_var list;
      // The operator gets a clone, while the original stays in supports for the measurement after
      // the run.
      list.Append(EntityBody(factory, supports[k]->clone()));
      op->SetSupportBodies(k, list);
      op->SetTransition(k, c.transition);
    }
    BLXITopologicalOperator_var base = Base(op);
    const int state = base->Run();
    measured.assign(4, KorCgTestContinuity{});
    reported.assign(4, 0.0);
    // The reported deviations are read before the state is examined, so a caller has them for a
    // failed run too.
    for (int k = 0; k < 4; ++k) reported[k] = op->GetG2DeviationEdge(k);
    if (state != 0) return state;
    BLXBody_var result;
    if (base->GetResult(result) != S_OK) return -2;
    const KorCgSurface* patch = ResultSurface(result);
    if (!patch) return -3;
    // Each side of the patch against the support whose edge it lies on (the nearest).
    for (int side = 0; side < 4; ++side) {
      KorCgTestContinuity best;
      bool first = true;
      for (int k = 0; k < 4; ++k) {
        const KorCgTestContinuity m = KorCgTest_boundary_continuity(*patch, side, *supports[k], 9);
        // Sides are matched by position, not by index. For strips this picks the one touching the
        // side, and when all supports are equal the strict comparison keeps the first.
        if (first || m.g0 < best.g0) best = m;
        first = false;
      }
      measured[side] = best;
    }
    return state;
  }

  std::vector<std::unique_ptr<KorCgSurface>> supports;
};

// Targets: the default approximation tolerances (G1 0.5 degree, G2 5 %), edges on their curves.
constexpr double kPfcG1Tolerance = 0.00436;
constexpr double kPfcG2Tolerance = 0.05;

void ExpectWithinTolerance(const SupportCase& c, int state, const std::vector<KorCgTestContinuity>& measured,
                           const std::vector<double>& reported, const std::string& label) {
  // This assertion leaves only this helper, so the caller's loop goes on to the next case. It must
  // come first, because a run that returned -1 has left both vectors empty and the loop below
  // would index into them.
  ASSERT_EQ(state, 0) << label;
  for (int side = 0; side < 4; ++side) {
    // The operator reports the G2 deviation in percent while the test library measures a fraction,
    // so the limit of 0.05 becomes 5 here.
    if (c.transition >= 2) EXPECT_LE(reported[side], 100.0 * kPfcG2Tolerance) << label << " edge " << side;
    EXPECT_LT(measured[side].g0, 1e-3) << label << " side " << side;
    EXPECT_LT(measured[side].g1, kPfcG1Tolerance) << label << " side " << side;
    if (c.transition >= 2) EXPECT_LT(measured[side].g2, kPfcG2Tolerance) << label << " side " << side;
  }
}

// The second derivative is 2 * 0.05 = 0.1 in both directions, which is a radius of curvature of 10
// at the lowest point.
const Quadratic kParaboloid{0.05, 0.05, 0.0, 0.0, 0.0};
// A cylinder of radius 10 about the y axis near its top, as a parabolic cylinder of the same curvature.
const Quadratic kCylinder{-0.05, 0.0, 0.0, 0.0, 0.0};

TEST_F(PatchFromCurves2Supports, NamedHolesMeetTheirTransitionsTowardSupportsOfAnySize) {
  // The reach counts on both sides of the hole: for width 3, a reach of 4.5 gives 3 + 2 * 4.5 =
  // 12, four times the hole, and 0.75 gives 4.5, one and a half times.
  const SupportCase cases[] = {
      {"2x2 in the paraboloid, support reaching 0", kParaboloid, 1.0, 0.5, 2.0, 0.0, false, 2},
      {"2x2 in the paraboloid, support reaching 0.5", kParaboloid, 1.0, 0.5, 2.0, 0.5, false, 2},
      {"2x2 in the paraboloid, support reaching 1", kParaboloid, 1.0, 0.5, 2.0, 1.0, false, 1},
      {"2x2 in the paraboloid, support reaching 4", kParaboloid, -1.0, -1.0, 2.0, 4.0, false, 2},
      {"2x2 in the paraboloid, strips 3 wide, G1", kParaboloid, 1.0, 0.5, 2.0, 3.0, true, 1},
      {"2x2 in the paraboloid, strips 3 wide, G2", kParaboloid, 1.0, 0.5, 2.0, 3.0, true, 2},
      {"3x3 in the cylinder, support 4x the hole", kCylinder, -1.5, 0.0, 3.0, 4.5, false, 2},
      {"3x3 in the cylinder, support 1.5x the hole", kCylinder, -1.5, 0.0, 3.0, 0.75, false, 2},
      {"3x3 in the cylinder, strips", kCylinder, -1.5, 0.0, 3.0, 2.0, true, 2},
      {"7x7 in the paraboloid", kParaboloid, -3.5, -3.5, 7.0, 1.5, false, 2},
      {"7x7 in the paraboloid, strips", kParaboloid, -3.5, -3.5, 7.0, 1.5, true, 2},
  };
  for (const SupportCase& c : cases) {
    std::vector<KorCgTestContinuity> measured;
    std::vector<double> reported;
    const int state = Run(c, measured, reported);
    ExpectWithinTolerance(c, state, measured, reported, c.name);
  }
}

TEST_F(PatchFromCurves2Supports, GeneratedHolesAndSupportsMeetTheirTransitions) {
  // The fixed seed makes each run draw the same sequence of instance seeds.
  std::mt19937 rng(6301);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int instance = 0; instance < 16; ++instance) {
    const unsigned seed = rng();
    // Each instance has a generator of its own, so the number of values one instance draws does
    // not shift the next. Its seed goes into the name, which is enough to rebuild a failing case
    // alone.
    std::mt19937 g(seed);
    auto in = [&](double lo, double hi) { return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(g); };
    SupportCase c;
    // Values in braces are evaluated from left to right, so the order of the draws is fixed.
    // Reordering any draw changes the cases behind the seeds.
    c.q = {in(-0.08, 0.08), in(-0.08, 0.08), in(-0.05, 0.05), in(-0.3, 0.3), in(-0.3, 0.3)};
    c.w = in(0.5, 7.0);
    // The upper limit depends on the width, so w must be drawn first. A hole of width 7 starts
    // between -5 and -2 and stays within -5 to 5.
    c.x0 = in(-5.0, 5.0 - c.w);
    c.y0 = in(-5.0, 5.0 - c.w);
    c.reach = c.w * in(0.0, 3.0);
    c.strips = g() % 2 == 0;
    // A strip with no reach would collapse to a line, so strips are at least a tenth of the hole
    // wide, such as 0.2 for a width of 2. Surfaces around the hole need no such limit.
    if (c.strips && c.reach < 0.1 * c.w) c.reach = 0.1 * c.w;
    c.transition = 1 + static_cast<int>(g() % 2);
    c.name = "seed " + std::to_string(seed) + " w " + std::to_string(c.w) + " reach " + std::to_string(c.reach) +
             (c.strips ? " strips" : " around") + " G" + std::to_string(c.transition);
    std::vector<KorCgTestContinuity> measured;
    std::vector<double> reported;
    const int state = Run(c, measured, reported);
    ExpectWithinTolerance(c, state, measured, reported, c.name);
  }
}

TEST_F(PatchFromCurves2Supports, TransitionThatCannotBeReachedIsNotReportedAsSuccess) {
  // Edge 2's support tilts away from the hole's surface across it (same position along the edge, the
  // slope across changed by 0.1): at the corners it shares with edges 1 and 3 no patch meets both
  // tangent planes, so the run may not end in state 0; its reported deviations show the miss.
  const Quadratic q = kParaboloid;
  std::unique_ptr<KorCgSurface> hole(QuadraticPatch(q, 0.0, 2.0, 0.0, 2.0));
  std::unique_ptr<KorCgSurface> around(QuadraticPatch(q, -1.0, 3.0, -1.0, 3.0));
  const Quadratic tilted{q.a, q.b, q.c, q.d + 0.1, q.e};  // z + 0.1 (x - 2) meets z along x = 2
  std::unique_ptr<KorCgSplineSurface> side(QuadraticPatch(tilted, 2.0, 3.0, -1.0, 3.0));
  KorArray<Kor3dPoint> points;
  side->get_control_points(points);
  // Moving each control point by -0.2 moves the whole surface by the same amount. The tilt adds
  // 0.1 * 2 = 0.2 at x = 2, so the two surfaces meet again there.
  for (Kor3dPoint& p : points) p = Kor3dPoint(p.x(), p.y(), p.z() - 0.2);
  std::unique_ptr<KorCgSurface> lowered(
      new KorCgSplineSurface(side->basis_u(), side->basis_v(), points, nullptr, true));
  for (int transition : {1, 2}) {
    BLXIPatchFromCurves2Operator_var op = Create();
    const int kinds[4] = {1, 0, 1, 0};
    const double values[4] = {0.0, 1.0, 1.0, 0.0};
    for (int k = 0; k < 4; ++k) {
      KorCgCurve* curve = nullptr;
      ASSERT_TRUE(hole->extract_isoparametric_curve(kinds[k], values[k], curve).ok());
      BLXBody_var edge = EntityBody(factory, curve);
      op->SetEdgeBody(k, edge);
      DRXListValBLXBody_var list;
      // Index 1 is the hole's edge u = 1, which is x = 2. At y = 0 the slopes across it are 0.3
      // and 0.2, so the two supports differ by about 0.094 rad.
      list.Append(EntityBody(factory, (k == 1 ? lowered.get() : around.get())->clone()));
      op->SetSupportBodies(k, list);
      op->SetTransition(k, transition);
    }
    BLXITopologicalOperator_var base = Base(op);
    EXPECT_NE(base->Run(), 0) << transition;
    // A missed transition still leaves its measurement readable. The unmeasured value -1.0 would
    // fail this check.
    EXPECT_GT(op->GetG1DeviationEdge(1), kPfcG1Tolerance) << transition;
    BLXBody_var none;
    EXPECT_EQ(base->GetResult(none), E_FAIL);
  }
}
}  // namespace
