// post_process of the patch generator: exact conversions by table
// (representation x input, shapes compared by sampling both entities at the
// same fractions of their ranges), re-approximations checked at the tests'
// own sample parameters against the deviation they report, polygons fitted at
// the tests' own chord parameters, tessellation, failures (a failed fit makes
// nothing, entities of the wrong kind are deleted) and the scan mesh replaced
// by a patch projected onto it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFuncGenerate.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScScan.h"
#include "ScTesselationFactory.h"

namespace {

// Largest distance between two curves sampled at the same fractions of
// their parameter ranges.
double post_curve_gap(const KorCgCurve& a, const KorCgCurve& b, int steps = 40) {
  double gap = 0.0;
  for (int i = 0; i <= steps; ++i) {
    const double s = static_cast<double>(i) / steps;
    const double ta = a.start_param() + s * (a.end_param() - a.start_param());
    const double tb = b.start_param() + s * (b.end_param() - b.start_param());
    gap = std::max(gap, a.position(ta).distance(b.position(tb)));
  }
  return gap;
}

KorUVPar post_at(const KorCgSurface& s, double fu, double fv) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  return KorUVPar(lo.u() + fu * (hi.u() - lo.u()), lo.v() + fv * (hi.v() - lo.v()));
}

double post_surface_gap(const KorCgSurface& a, const KorCgSurface& b, int steps = 16) {
  double gap = 0.0;
  for (int j = 0; j <= steps; ++j)
    for (int i = 0; i <= steps; ++i) {
      const double fu = static_cast<double>(i) / steps, fv = static_cast<double>(j) / steps;
      gap = std::max(gap, a.position(post_at(a, fu, fv)).distance(b.position(post_at(b, fu, fv))));
    }
  return gap;
}

KorCgSplineCurve* post_spline_curve(const KorSbQrtBSpline& basis, const KorArray<double>* weights = nullptr) {
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(1.0 * i, std::sin(1.3 * i) + 0.5, 0.4 * std::cos(0.7 * i)));
  return new KorCgSplineCurve(basis, points, weights);
}

KorArray<Kor3dPoint> post_net(int nu, int nv, double amplitude) {
  KorArray<Kor3dPoint> points;  // u-major
  for (int i = 0; i < nu; ++i)
    for (int j = 0; j < nv; ++j)
      points.append(Kor3dPoint(2.0 * i / (nu - 1), 1.5 * j / (nv - 1), amplitude * std::sin(1.0 + i + 2.0 * j)));
  return points;
}

// A bicubic spline surface of n x n segments over [0, 1]^2 with a wavy net.
KorCgSplineSurface* post_wavy_bicubic(int segments) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(segments + 1), 1);
  const int n = static_cast<int>(basis.n_coeff());
  return new KorCgSplineSurface(basis, basis, post_net(n, n, 0.15), nullptr, false);
}

// A cubic with a breakpoint inserted: two segments, one polynomial.
KorCgSplineCurve* post_split_cubic() {
  KorArray<Kor3dPoint> points{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 2, 0), Kor3dPoint(3, -1, 1), Kor3dPoint(4, 1, 0)};
  auto* curve = new KorCgSplineCurve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 2, 0), points);
  EXPECT_TRUE(curve->insert_bp(0.37, 1).ok());
  return curve;
}

const KorCgEntity* post_result(const KorDMFuncGenerate& generate) {
  return generate.get_result_object() ? generate.get_result_object()->get_working_entity() : nullptr;
}

// A function with parameters and no set; the result object is deleted with it.
struct PostRun {
  PostRun(int rep_type, int order, double smoothing = 0.0) {
    generate.set_parameter(nullptr, rep_type, order, false, 1, 0.01, smoothing);
  }
  ~PostRun() {
    if (KorDMObject* object = generate.get_new_object(false, nullptr)) object->delete_object(false);
  }
  KorDMFuncGenerate generate;
};

enum class PostKind { BezierCurve, SplineCurve, BezierSurface, SplineSurface };

bool post_is(const KorCgEntity* e, PostKind kind) {
  switch (kind) {
    case PostKind::BezierCurve:
      return dynamic_cast<const KorCgBezierCurve*>(e) != nullptr;
    case PostKind::SplineCurve:
      return dynamic_cast<const KorCgSplineCurve*>(e) != nullptr;
    case PostKind::BezierSurface:
      return dynamic_cast<const KorCgBezierSurface*>(e) != nullptr;
    case PostKind::SplineSurface:
      return dynamic_cast<const KorCgSplineSurface*>(e) != nullptr;
  }
  return false;
}

// A scan mesh over [-2, 2]^2 of n x n vertices on the height field h.
KorScMesh1* post_height_mesh(int n, const std::function<double(double, double)>& h) {
  auto* mesh = new KorScMesh1();
  std::vector<KorScVertex*> v;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const double x = -2.0 + 4.0 * i / (n - 1), y = -2.0 + 4.0 * j / (n - 1);
      v.push_back(mesh->create_vertex(Kor3dPoint(x, y, h(x, y))));
    }
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      mesh->create_face(KorArray<KorScVertex*>{v[i + n * j], v[i + 1 + n * j], v[i + 1 + n * (j + 1)]});
      mesh->create_face(KorArray<KorScVertex*>{v[i + n * j], v[i + 1 + n * (j + 1)], v[i + n * (j + 1)]});
    }
  return mesh;
}

// Height of the mesh's piecewise linear surface above (x, y) (the same
// triangulation as post_height_mesh).
double post_mesh_height(int n, const std::function<double(double, double)>& h, double x, double y) {
  const double step = 4.0 / (n - 1);
  const double fx = std::clamp((x + 2.0) / step, 0.0, n - 1.0), fy = std::clamp((y + 2.0) / step, 0.0, n - 1.0);
  const int i = std::min(static_cast<int>(fx), n - 2), j = std::min(static_cast<int>(fy), n - 2);
  const double a = fx - i, b = fy - j;
  const auto z = [&](int di, int dj) { return h(-2.0 + step * (i + di), -2.0 + step * (j + dj)); };
  // Lower triangle (0,0) (1,0) (1,1) where a >= b, upper (0,0) (1,1) (0,1).
  if (a >= b) return z(0, 0) + a * (z(1, 0) - z(0, 0)) + b * (z(1, 1) - z(1, 0));
  return z(0, 0) + b * (z(0, 1) - z(0, 0)) + a * (z(1, 1) - z(0, 1));
}

}  // namespace

// Exact conversions: the shape stays (sampled to 1e-12), the form, degrees
// and, for a rational input, the weights are those asked.
TEST(KorDMFuncGeneratePost, ExactConversionsKeepTheShapeInTheFormAsked) {
  const KorArray<Kor3dPoint> corners{Kor3dPoint(0, 0, 0), Kor3dPoint(0, 1, 0.3), Kor3dPoint(2, 0, -0.2),
                                     Kor3dPoint(2, 1.5, 0.5)};  // u-major
  struct Case {
    std::string name;
    std::function<KorCgEntity*()> make;
    int rep_type, order;
    PostKind kind;
    int degree_u, degree_v;  // degree_v -1 for curves
  };
  const KorArray<double> arc_weights{1.0, std::sqrt(0.5), 1.0};
  const std::vector<Case> cases = {
      {"OneSegmentSplineCurveToBezier",
       [] { return post_spline_curve(KorSbQrtBSpline(3, KorInterval(2.0, 5.0), 2, 0)); }, 1, 4, PostKind::BezierCurve,
       3, -1},
      {"OneSegmentSplineCurveRaisedToOrderSix",
       [] { return post_spline_curve(KorSbQrtBSpline(3, KorInterval(2.0, 5.0), 2, 0)); }, 1, 6, PostKind::BezierCurve,
       5, -1},
      {"BilinearPatchRaisedToBicubic", [&] { return new KorCgBezierSurface(1, 1, corners, nullptr, false); }, 1, 4,
       PostKind::BezierSurface, 3, 3},
      {"BilinearPatchKeptForOrderTwo", [&] { return new KorCgBezierSurface(1, 1, corners, nullptr, false); }, 1, 2,
       PostKind::BezierSurface, 1, 1},
      {"OneSegmentSplineSurfaceToBezier",
       [] {
         return new KorCgSplineSurface(KorSbQrtBSpline(2, KorInterval(0.0, 2.0), 2, 0),
                                       KorSbQrtBSpline(3, KorInterval(1.0, 3.0), 2, 0), post_net(3, 4, 0.4), nullptr,
                                       false);
       },
       1, 3, PostKind::BezierSurface, 2, 3},
      {"BezierCurveToSpline",
       [] {
         return new KorCgBezierCurve({Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0)});
       },
       2, 3, PostKind::SplineCurve, 2, -1},
      {"RationalBezierCurveToSplineKeepsWeights",
       [&] {
         return new KorCgBezierCurve(
             KorArray<Kor3dPoint>{Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)}, &arc_weights);
       },
       2, 2, PostKind::SplineCurve, 2, -1},
      {"BezierSurfaceOneThreeToSplineTwoThree",
       [] { return new KorCgBezierSurface(1, 3, post_net(2, 4, 0.3), nullptr, false); }, 2, 3, PostKind::SplineSurface,
       2, 3},
      {"SplineCurveKept", [] { return post_spline_curve(KorSbQrtBSpline(3, KorInterval(0.0, 2.0), 4, 1)); }, 2, 2,
       PostKind::SplineCurve, 3, -1},
      {"SplineSurfaceRaised", [] { return post_wavy_bicubic(3); }, 2, 5, PostKind::SplineSurface, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorCgEntity* entity = c.make();
    const std::unique_ptr<KorCgEntity> before(entity->clone());
    PostRun run(c.rep_type, c.order);
    KorAssertionRecorder recorder;
    ASSERT_TRUE(run.generate.post_process(entity));
    EXPECT_EQ(entity, nullptr);
    EXPECT_TRUE(recorder.empty());
    EXPECT_EQ(run.generate.get_input_type(), before->type());
    EXPECT_EQ(run.generate.get_deviation(), 0.0);
    const KorCgEntity* result = post_result(run.generate);
    ASSERT_TRUE(post_is(result, c.kind));
    if (c.degree_v < 0) {
      const auto* curve = static_cast<const KorCgControlPointCurve*>(result);
      EXPECT_EQ(curve->degree(), c.degree_u);
      EXPECT_LT(post_curve_gap(*curve, *static_cast<const KorCgCurve*>(before.get())), 1e-12);
      const auto* input = static_cast<const KorCgControlPointCurve*>(before.get());
      EXPECT_EQ(curve->is_rational(), input->is_rational());
      if (input->is_rational() && input->degree() == curve->degree())
        for (std::size_t i = 0; i < input->n_control_points(); ++i) {
          EXPECT_EQ(curve->weight(i), input->weight(i));
        }
    } else {
      const auto* surface = static_cast<const KorCgControlPointSurface*>(result);
      EXPECT_EQ(surface->degree_u(), c.degree_u);
      EXPECT_EQ(surface->degree_v(), c.degree_v);
      EXPECT_LT(post_surface_gap(*surface, *static_cast<const KorCgSurface*>(before.get())), 1e-12);
    }
  }
}

// Re-approximations: the result meets the input within the deviation it
// reports at the samples (the tests' own parameters: 17 per curve, 9 x 9 per
// surface, mapped onto [0, 1]); a polynomial input of lower degree is
// reproduced everywhere.
TEST(KorDMFuncGeneratePost, ReApproximationsStayWithinTheirReportedDeviation) {
  const KorArray<double> weights{1.0, 2.0, 0.5, 1.0};
  struct Case {
    std::string name;
    std::function<KorCgEntity*()> make;
    int order;
    int degree_u, degree_v;
    double exact;  // < 0: not reproducible
  };
  const std::vector<Case> cases = {
      {"TwoSegmentCubicToDegreeFive", [] { return post_spline_curve(KorSbQrtBSpline(3, KorInterval(0.0, 2.0), 3, 1)); },
       6, 5, -1, -1.0},
      {"RationalOneSegmentCubic",
       [&] { return post_spline_curve(KorSbQrtBSpline(3, KorInterval(0.0, 1.0), 2, 0), &weights); }, 4, 3, -1, -1.0},
      {"SplitCubicIsReproduced", [] { return post_split_cubic(); }, 4, 3, -1, 1e-10},
      {"TenByTenBicubicToOrderEight", [] { return post_wavy_bicubic(10); }, 8, 7, 7, -1.0},
      {"TwoByTwoBicubicKeepsDegreeThree", [] { return post_wavy_bicubic(2); }, 2, 3, 3, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorCgEntity* entity = c.make();
    const std::unique_ptr<KorCgEntity> before(entity->clone());
    PostRun run(1, c.order);
    KorAssertionRecorder recorder;
    ASSERT_TRUE(run.generate.post_process(entity));
    EXPECT_TRUE(recorder.empty());
    const double reported = run.generate.get_deviation();
    const KorCgEntity* result = post_result(run.generate);
    double worst = 0.0;
    if (c.degree_v < 0) {
      const auto* bezier = dynamic_cast<const KorCgBezierCurve*>(result);
      ASSERT_NE(bezier, nullptr);
      EXPECT_EQ(bezier->degree(), c.degree_u);
      const auto* input = static_cast<const KorCgCurve*>(before.get());
      for (int i = 0; i <= 16; ++i) {
        const double s = i / 16.0;
        worst = std::max(worst, input->position(input->start_param() + s * (input->end_param() - input->start_param()))
                                    .distance(bezier->position(s)));
      }
      if (c.exact > 0.0) {
        EXPECT_LT(post_curve_gap(*bezier, *input, 97), c.exact);
      }
    } else {
      const auto* bezier = dynamic_cast<const KorCgBezierSurface*>(result);
      ASSERT_NE(bezier, nullptr);
      EXPECT_EQ(bezier->degree_u(), c.degree_u);
      EXPECT_EQ(bezier->degree_v(), c.degree_v);
      const auto* input = static_cast<const KorCgSurface*>(before.get());
      for (int j = 0; j <= 8; ++j)
        for (int i = 0; i <= 8; ++i)
          worst = std::max(worst, input->position(post_at(*input, i / 8.0, j / 8.0))
                                      .distance(bezier->position(KorUVPar(i / 8.0, j / 8.0))));
    }
    EXPECT_NEAR(worst, reported, 1e-12);
    if (c.exact < 0.0) {
      EXPECT_GT(reported, 1e-6);  // a real approximation
      EXPECT_LT(reported, 0.5);
    }
  }
}

// A polygon becomes a curve of the order asked, fitted at chord-length
// parameters 0 .. 1: collinear points are met exactly, others within the
// deviation reported at the tests' own chord parameters.
TEST(KorDMFuncGeneratePost, PolygonsBecomeCurvesFittedAtChordParameters) {
  struct Case {
    std::string name;
    KorArray<Kor3dPoint> points;
    int rep_type, order;
    bool exact;
  };
  const std::vector<Case> cases = {
      {"FourPointsQuadraticBezier",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0.8, 0), Kor3dPoint(2.5, 1.0, 0.2), Kor3dPoint(4, 0.1, 0)},
       1,
       3,
       false},
      {"CollinearUnevenBezier",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(0.5, 1, 0), Kor3dPoint(2, 4, 0), Kor3dPoint(2.25, 4.5, 0)},
       1,
       4,
       true},
      {"SixPointsCubicSpline",
       {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 1.5, 0.5), Kor3dPoint(3, 1, 1), Kor3dPoint(4, 0, 1),
        Kor3dPoint(5, -1, 0.5)},
       2,
       4,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> chord{0.0};
    for (std::size_t i = 1; i < c.points.size(); ++i)
      chord.push_back(chord.back() + c.points[i].distance(c.points[i - 1]));
    for (double& t : chord) t /= chord.back();
    KorCgEntity* entity = new KorCgPolygon(c.points);
    PostRun run(c.rep_type, c.order);
    ASSERT_TRUE(run.generate.post_process(entity));
    const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(post_result(run.generate));
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(post_is(curve, c.rep_type == 1 ? PostKind::BezierCurve : PostKind::SplineCurve));
    EXPECT_EQ(curve->degree(), c.order - 1);
    EXPECT_EQ(curve->basis().n_bp(), 2u);
    EXPECT_EQ(curve->start_param(), 0.0);
    EXPECT_EQ(curve->end_param(), 1.0);
    double worst = 0.0;
    for (std::size_t i = 0; i < c.points.size(); ++i)
      worst = std::max(worst, curve->position(chord[i]).distance(c.points[i]));
    EXPECT_NEAR(worst, run.generate.get_deviation(), 1e-12);
    if (c.exact) {
      EXPECT_LT(worst, 1e-12);
    } else {
      EXPECT_GT(worst, 1e-3);
    }
  }
}

// Representation 3: surfaces are tessellated by the absolute or the relative
// tolerance, polygons and meshes are kept, curves fail.
TEST(KorDMFuncGeneratePost, PolygonOrMeshFormTessellatesSurfacesAndRefusesCurves) {
  {
    KorCgEntity* entity = post_wavy_bicubic(2);
    const std::unique_ptr<KorCgSurface> before(static_cast<KorCgSurface*>(entity->clone()));
    KorDMFuncGenerate generate;
    generate.set_parameter(nullptr, 3, 4, false, 1, 1e-3, 0.0);
    ASSERT_TRUE(generate.post_process(entity));
    const auto* mesh = dynamic_cast<const KorScScan*>(post_result(generate));
    ASSERT_NE(mesh, nullptr);
    // Triangle centres within the tolerance of the surface at their mean uv.
    double worst = 0.0;
    for (KorScMeshFaceIterator it(mesh); !it.done(); it.next()) {
      KorScFace* face = it.current_item();
      Kor3dVector centre;
      double u = 0.0, v = 0.0;
      for (std::size_t k = 0; k < face->n_vertices(); ++k) {
        centre = centre + face->vertex(k)->point().vector() / 3.0;
        u += face->vertex(k)->uv().u() / 3.0;
        v += face->vertex(k)->uv().v() / 3.0;
      }
      worst = std::max(worst, (before->position(KorUVPar(u, v)).vector() - centre).length());
    }
    EXPECT_GT(mesh->n_vertices(), 9u);
    EXPECT_LE(worst, 1e-3);
    generate.get_new_object(false, nullptr)->delete_object(false);
  }
  {
    // With the relative flag the integer relative value is used, not the
    // tolerance: the mesh is the factory's in mode 2 with that value, not
    // the far finer one of the tolerance.
    KorCgEntity* entity = post_wavy_bicubic(2);
    ScTesselationFactory relative(nullptr);
    relative.set_tesselation_by_relative_tolerance(1.0);
    const std::unique_ptr<KorScScan> expected(relative.tesselate(entity));
    ScTesselationFactory fine(nullptr);
    fine.set_tesselation_by_absolute_tolerance(1e-3);
    const std::unique_ptr<KorScScan> finer(fine.tesselate(entity));
    ASSERT_TRUE(expected && finer);
    ASSERT_LT(expected->n_vertices(), finer->n_vertices());
    KorDMFuncGenerate generate;
    generate.set_parameter(nullptr, 3, 4, true, 1, 1e-3, 0.0);
    ASSERT_TRUE(generate.post_process(entity));
    const auto* mesh = dynamic_cast<const KorScScan*>(post_result(generate));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->n_vertices(), expected->n_vertices());
    generate.get_new_object(false, nullptr)->delete_object(false);
  }
  // Polygons and meshes are wrapped as they are; a curve is deleted and fails.
  for (KorCgEntity* kept : {static_cast<KorCgEntity*>(new KorCgPolygon(
                                KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0)})),
                            static_cast<KorCgEntity*>(post_height_mesh(3, [](double, double) { return 0.0; }))}) {
    KorDMFuncGenerate generate;
    generate.set_parameter(nullptr, 3, 4, false, 1, 0.01, 0.0);
    KorCgEntity* entity = kept;
    ASSERT_TRUE(generate.post_process(entity));
    EXPECT_EQ(post_result(generate), kept);
    generate.get_new_object(false, nullptr)->delete_object(false);
  }
  KorDMFuncGenerate generate;
  generate.set_parameter(nullptr, 3, 4, false, 1, 0.01, 0.0);
  KorCgEntity* curve = post_split_cubic();
  KorAssertionRecorder recorder;
  EXPECT_FALSE(generate.post_process(curve));
  EXPECT_EQ(curve, nullptr);
  EXPECT_EQ(generate.get_result_object(), nullptr);
  EXPECT_EQ(recorder.stems_and_lines(),
            (std::vector<std::pair<std::string, int>>{
                {"kordmfuncgenerate", 908}, {"kordmfuncgenerate", 931}, {"kordmfuncgenerate", 948}}));
}

// A fit that fails (here refusing a negative smoothing factor) makes no
// result: no placeholder shape at the origin is handed out as a success.
// Entities that do not fit the form are deleted; a null entity changes
// nothing but the result object; another representation wraps the entity.
TEST(KorDMFuncGeneratePost, FailuresMakeNothingAndReportTheirPlace) {
  const double negative = -1.0;
  struct Case {
    std::string name;
    std::function<KorCgEntity*()> make;
    int rep_type;
    double smoothing;
    std::vector<std::pair<std::string, int>> reports;
  };
  const std::vector<Case> cases = {
      {"CurveFit",
       [] { return post_spline_curve(KorSbQrtBSpline(3, KorInterval(0.0, 2.0), 3, 1)); },
       1,
       negative,
       {{"kordmfuncgenerate", 634}, {"kordmfuncgenerate", 948}}},
      {"SurfaceFit",
       [] { return post_wavy_bicubic(3); },
       1,
       negative,
       {{"kordmfuncgenerate", 718}, {"kordmfuncgenerate", 948}}},
      {"PolygonFit",
       [] {
         return new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(2, 0, 0)});
       },
       2,
       negative,
       {{"kordmfuncgenerate", 572}, {"kordmfuncgenerate", 948}}},
      {"PolygonTooShortForTheOrder",
       [] {
         return new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 0)});
       },
       1,
       0.0,
       {{"kordmfuncgenerate", 572}, {"kordmfuncgenerate", 948}}},
      {"EmptySplineCurve",
       [] { return new KorCgSplineCurve(); },
       1,
       0.0,
       {{"kordmfuncgenerate", 634}, {"kordmfuncgenerate", 948}}},
      {"EmptySplineSurface",
       [] { return new KorCgSplineSurface(); },
       1,
       0.0,
       {{"kordmfuncgenerate", 718}, {"kordmfuncgenerate", 948}}},
      {"LineAsBezier",
       [] { return new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)); },
       1,
       0.0,
       {{"kordmfuncgenerate", 751}, {"kordmfuncgenerate", 948}}},
      {"LineAsSpline",
       [] { return new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0)); },
       2,
       0.0,
       {{"kordmfuncgenerate", 853}, {"kordmfuncgenerate", 948}}},
  };
  KorDMControl control;
  KorDMObjectSet set(&control, 1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KorDMFuncGenerate generate;
    generate.set_parameter(&set, c.rep_type, 4, false, 1, 0.01, c.smoothing);
    KorCgEntity* entity = c.make();
    KorAssertionRecorder recorder;
    EXPECT_FALSE(generate.post_process(entity));
    EXPECT_EQ(entity, nullptr);
    EXPECT_EQ(generate.get_result_object(), nullptr);
    EXPECT_EQ(set.n_objects(), 0);
    EXPECT_EQ(recorder.stems_and_lines(), c.reports);
  }

  // Null: the earlier input type stays, the earlier result object is
  // forgotten (it stays the caller's).
  PostRun run(1, 2);
  KorCgEntity* patch = post_wavy_bicubic(1);
  ASSERT_TRUE(run.generate.post_process(patch));
  KorDMObject* earlier = run.generate.get_result_object();
  const KorString* type = run.generate.get_input_type();
  KorCgEntity* none = nullptr;
  {
    KorAssertionRecorder recorder;
    EXPECT_FALSE(run.generate.post_process(none));
    EXPECT_TRUE(recorder.contains("kordmfuncgenerate", 435));
  }
  EXPECT_EQ(run.generate.get_result_object(), nullptr);
  EXPECT_EQ(run.generate.get_input_type(), type);
  earlier->delete_object(false);

  // Another representation: wrapped unchanged, into the set.
  KorDMFuncGenerate generate;
  generate.set_parameter(&set, 7, 4, false, 1, 0.01, 0.0);
  KorCgEntity* line = new KorCgLine(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  const KorCgEntity* given = line;
  KorAssertionRecorder recorder;
  ASSERT_TRUE(generate.post_process(line));
  EXPECT_TRUE(recorder.contains("kordmfuncgenerate", 938));
  ASSERT_NE(generate.get_result_object(), nullptr);
  EXPECT_EQ(generate.get_result_object()->get_working_entity(), given);
  EXPECT_TRUE(set.is_member(generate.get_result_object()));
}

// A wavy scan mesh asked for as a Bezier patch: the patch spans the mesh
// and, projected onto it, follows the waves (measured against the mesh's own
// triangles); without vertices the mesh itself goes on and fails.
TEST(KorDMFuncGeneratePost, AWavyScanMeshBecomesABezierPatchProjectedOntoIt) {
  const auto wave = [](double x, double y) { return 0.2 * std::sin(1.5 * x) * std::cos(1.2 * y); };
  const int n = 21;
  KorCgEntity* entity = post_height_mesh(n, wave);
  PostRun run(1, 6);
  ASSERT_TRUE(run.generate.post_process(entity));
  const auto* patch = dynamic_cast<const KorCgBezierSurface*>(post_result(run.generate));
  ASSERT_NE(patch, nullptr);
  EXPECT_EQ(patch->degree_u(), 5);
  EXPECT_EQ(patch->degree_v(), 5);
  EXPECT_EQ(run.generate.get_input_type(), KorScMesh1::type_id());
  double worst = 0.0, flat = 0.0;
  Kor3dBBox box;
  for (int j = 0; j <= 12; ++j)
    for (int i = 0; i <= 12; ++i) {
      const Kor3dPoint p = patch->position(KorUVPar(i / 12.0, j / 12.0));
      box.add(p);
      if (std::fabs(p.x()) > 1.9 || std::fabs(p.y()) > 1.9) continue;
      const double h = post_mesh_height(n, wave, p.x(), p.y());
      worst = std::max(worst, std::fabs(p.z() - h));
      flat = std::max(flat, std::fabs(h));
    }
  EXPECT_GT(flat, 0.15);  // the waves are there to follow
  // The patch follows the mesh to about 1.8 % of the wave height.
  EXPECT_LT(worst, 0.025 * flat);
  EXPECT_NEAR(box.min().x(), -2.0, 0.01);
  EXPECT_NEAR(box.max().y(), 2.0, 0.01);

  KorDMFuncGenerate generate;
  generate.set_parameter(nullptr, 1, 4, false, 1, 0.01, 0.0);
  KorCgEntity* empty = new KorScMesh1();
  KorAssertionRecorder recorder;
  EXPECT_FALSE(generate.post_process(empty));
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(generate.get_result_object(), nullptr);
  EXPECT_TRUE(recorder.contains("kordmfuncgenerate", 482));
  EXPECT_TRUE(recorder.contains("kordmfuncgenerate", 751));
}
