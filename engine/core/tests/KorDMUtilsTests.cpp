// Engine utilities: the display protocol on the recording view, the blending
// law and the surface-curve conversion, with their refusals of bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"
#include "KorDMObject.h"
#include "KorDMUtils.h"
#include "KorDiDraw.h"
#include "KorSbQrt1Spline.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

}  // namespace

// Follows one item through its life: view1 provides the attribute, view2 creates or updates the
// item behind the key, and view3 removes it. The state between calls is held by the test in the
// attribute and key pointers, which the functions change through references.
TEST(KorDMUtilsView, AttributeIsMadeOnceAndItemsAreCreatedUpdatedRemoved) {
  KorAssertionRecorder recorder;
  KorDiDraw view;
  KorCgLine line(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0));
  KorAttrib* attribute = nullptr;
  // True means that an attribute was made. The second call finds the pointer set and answers false
  // without a report, while a null view answers false and is reported.
  EXPECT_TRUE(KorDMUtils_view1(&view, attribute, &line));
  // The test owns the new attribute. The raw pointer stays in use beside the owner, because the
  // functions take it by reference.
  std::unique_ptr<KorAttrib> owned(attribute);
  EXPECT_FALSE(KorDMUtils_view1(&view, attribute, &line));
  KorAttrib* none = nullptr;
  EXPECT_FALSE(KorDMUtils_view1(nullptr, none, &line));
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordm_utils", 734}}));
  // Starts the list afresh, so that the later check for an empty recorder speaks for the item
  // calls alone.
  recorder.clear();

  KorDiItemKey* key = nullptr;
  KorDMUtils_view2(&view, nullptr, key, &line);  // no attribute: nothing
  EXPECT_EQ(view.n_items(), 0u);
  // A null key asks for a new item, and the key is filled in. The same call with the key set
  // updates that item, so the count of items stays at 1.
  KorDMUtils_view2(&view, attribute, key, &line);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(view.n_items(), 1u);
  KorDMUtils_view2(&view, attribute, key, &line);
  // Creation counts as an update too: one creating call and one repeated call make 2.
  EXPECT_EQ(view.find(key)->n_updates(), 2);
  KorDMUtils_view3(&view, key);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(view.n_items(), 0u);
  KorDMUtils_view3(&view, key);  // null key: nothing
  EXPECT_TRUE(recorder.empty());

  // The key is null again after the removal, so this makes a new item. Without it the next call
  // would have no key to refuse a missing drawer for.
  KorDMUtils_view2(&view, attribute, key, &line);
  KorDMUtils_view3(nullptr, key);  // a key but no drawer: both reports
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordm_utils", 764}, {"kordm_utils", 766}}));
  KorDMUtils_view3(&view, key);
}

// The law comes back in the basis it was given, whatever the order asked for. Multiplicities 4 + 1
// + 2 + 4 = 11 at degree 3 make 11 - 3 - 1 = 7 coefficients, although the law itself starts with
// two to four.
TEST(KorDMUtilsLaw, HasTheBasisDegreeBreakpointsAndControlPointCount) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.5, 4.0}, {4, 1, 2, 4});
  struct Row {
    int order;
    int used;  // coefficients of the Bezier law before elevation
  } rows[] = {{2, 2}, {3, 3}, {4, 4}, {7, 4}, {12, 4}};
  // The order is capped at degree + 1, here 4, so 7 and 12 give the same law as 4. Orders 2 and 3
  // lie below the cap and are raised to degree 3 without changing the curve.
  for (const Row& r : rows) {
    std::unique_ptr<KorSbQrt1Spline> spline(law(basis, 1.7, r.order));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->degree(), basis.degree()) << r.order;
    EXPECT_EQ(spline->n_coeff(), basis.n_coeff()) << r.order;
    EXPECT_TRUE(spline->qrt_bspline().equals(basis)) << r.order;
    // The law is the Bezier law of `used` coefficients, exactly represented:
    // its value at the pick is the Bernstein blend there.
    KorArray<double> c;
    // The Bezier law works on 0 to 1. The basis runs from 0 to 4, so the pick 1.7 becomes 1.7 / 4
    // = 0.425; with a range not starting at 0 the start would have to be subtracted first.
    ASSERT_TRUE(KorGt_bezier_law(c, 1.7 / 4.0, r.used));
    double expected = 0.0;
    const int n = r.used - 1;
    double binomial = 1.0;
    for (int i = 0; i <= n; ++i) {
      // Each binomial is built from the one before. For n = 3 this runs 1, then 1 * 3 / 1 = 3, 3 *
      // 2 / 2 = 3 and 3 * 1 / 3 = 1.
      if (i > 0) binomial = binomial * (n - i + 1) / i;
      expected += c[static_cast<size_t>(i)] * binomial * std::pow(1.7 / 4.0, i) * std::pow(1.0 - 1.7 / 4.0, n - i);
    }
    double got = 0.0;
    ASSERT_TRUE(spline->evaluate(1.7, 0, &got));
    // The two values are reached by different arithmetic, the spline basis against the Bernstein
    // sum, so they are compared within 1e-12 and not for equality.
    EXPECT_NEAR(got, expected, 1e-12) << r.order;
  }
}

TEST(KorDMUtilsLaw, PicksOutsideTheRangeOrNotFiniteAreRefused) {
  const KorSbQrtBSpline basis(3, {0.0, 1.0, 2.5, 4.0}, {4, 1, 2, 4});
  // Two picks lie 0.5 past either end of the range 0 to 4. NaN needs a row of its own because
  // every ordered comparison with it is false, so a test for "below start or above end" would let
  // it through.
  for (double t : {-0.5, 4.5, std::nan(""), std::numeric_limits<double>::infinity()}) {
    // A new recorder for each pick means each one has to give exactly one report by itself.
    KorAssertionRecorder recorder;
    EXPECT_EQ(law(basis, t, 4), nullptr) << t;
    EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordm_utils", 714}})) << t;
  }
}

// A scale that is not finite, or that makes a coordinate overflow, has to give null and a single
// report, whichever kind of curve comes in.
TEST(KorDMUtilsConvert, ScalesThatLeaveTheModelSpaceConvertNothing) {
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  const KorArray<KorUVPar> uv{KorUVPar(0.1, 0.2), KorUVPar(0.5, 0.9), KorUVPar(0.8, 0.3)};
  KorBrBezSurfaceCurve bezier_sc(&plane, uv, nullptr);
  KorCgLine line(Kor3dPoint(1, 2, 3), Kor3dVector(4, 2, 0));
  // Multiplicities 3 + 1 + 3 = 7 at degree 2 make 7 - 2 - 1 = 4 control points, so the spline
  // takes exactly four.
  const KorSbQrtBSpline basis(2, {0.0, 0.5, 1.0}, {3, 1, 3});
  const KorArray<Kor3dPoint> pts4{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 1), Kor3dPoint(2, 0, 2), Kor3dPoint(3, 1, 3)};
  KorCgSplineCurve spline(basis, pts4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Finite in itself, so a check of the scale alone would accept it. The overflow shows up in the
  // product: a coordinate of 2 times this value is infinite.
  const double huge = std::numeric_limits<double>::max();
  struct Row {
    const char* name;
    KorCgCurve* input;
    KorCgSurface* surface;
    double scale;
  } const rows[] = {
      {"surface curve, nan", &bezier_sc, nullptr, nan},
      {"surface curve, inf", &bezier_sc, nullptr, -inf},
      {"spline, overflow", &spline, &plane, huge},
      {"line, nan", &line, &plane, nan},
      {"spline, inf", &spline, &plane, inf},
  };
  for (const Row& r : rows) {
    KorAssertionRecorder recorder;
    EXPECT_EQ(convert_surface_curve(r.input, true, r.surface, r.scale), nullptr) << r.name;
    EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordm_utils", 383}})) << r.name;
  }
  // Without copy the scale is not used: zero control points, whatever it is.
  std::unique_ptr<KorCgCurve> zero(convert_surface_curve(&bezier_sc, false, nullptr, nan));
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->position(0.5).distance(Kor3dPoint()), 0.0);
}

// The conversion works in two directions. A surface curve becomes a space curve with its scaled u
// and v as x and y and with z = 0; a space curve becomes a surface curve on the given surface,
// with scaled x and y as u and v and its z dropped.
TEST(KorDMUtilsConvert, SurfaceCurvesAndPlanarCurvesConvertByTable) {
  KorAssertionRecorder recorder;
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  // Passed along with the Bezier surface curve to show that the argument has no influence there:
  // the plane lies at z = 9, yet the result is expected at z = 0.
  KorCgPlane other(Kor3dPoint(0, 0, 9), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  const KorArray<KorUVPar> uv{KorUVPar(0.1, 0.2), KorUVPar(0.5, 0.9), KorUVPar(0.8, 0.3)};
  // The unequal weights make this curve rational, so the comparison of is_rational below also
  // covers a curve whose weights must survive.
  const KorArray<double> w{1.0, 2.0, 1.0};
  KorBrBezSurfaceCurve bezier_sc(&plane, uv, &w);
  const KorSbQrtBSpline basis(2, {0.0, 0.5, 1.0}, {3, 1, 3});
  const KorArray<KorUVPar> uv4{KorUVPar(0.1, 0.1), KorUVPar(0.3, 0.6), KorUVPar(0.6, 0.2), KorUVPar(0.9, 0.7)};
  KorBrSplSurfaceCurve spline_sc(&plane, basis, uv4);
  KorCgLine line(Kor3dPoint(1, 2, 3), Kor3dVector(4, 2, 0));
  KorCgBezierCurve bezier({Kor3dPoint(0, 0, 5), Kor3dPoint(1, 2, 5), Kor3dPoint(3, 1, 5)});
  const KorArray<Kor3dPoint> pts4{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 1, 1), Kor3dPoint(2, 0, 2), Kor3dPoint(3, 1, 3)};
  KorCgSplineCurve spline(basis, pts4);
  const double scale = 1000.0;

  struct Row {
    const char* name;
    KorCgCurve* input;
    KorCgSurface* surface;
    bool to_surface_curve;
  } rows[] = {
      {"bezier surface curve", &bezier_sc, &other, false},
      {"spline surface curve", &spline_sc, nullptr, false},
      {"line", &line, &plane, true},
      {"bezier", &bezier, &plane, true},
      {"spline", &spline, &plane, true},
  };
  for (const Row& r : rows) {
    std::unique_ptr<KorCgCurve> out(convert_surface_curve(r.input, true, r.surface, scale));
    ASSERT_NE(out, nullptr) << r.name;
    EXPECT_EQ(KorBrSurfaceCurve::cast(out.get()) != nullptr, r.to_surface_curve) << r.name;
    EXPECT_EQ(out->is_rational(), r.input->is_rational()) << r.name;
    for (double f : {0.0, 0.3, 0.77, 1.0}) {
      // The same fraction is mapped into the parameter range of input and output separately, so
      // the check does not require both to share one range.
      const double t = r.input->start_param() + f * (r.input->end_param() - r.input->start_param());
      const double to = out->start_param() + f * (out->end_param() - out->start_param());
      if (const auto* sc = KorBrSurfaceCurve::cast(r.input)) {
        const KorUVPar p = sc->uv(t);
        // At f = 0 the Bezier surface curve stands on its first control point (0.1, 0.2), which
        // has to arrive at (100, 200, 0).
        EXPECT_LT(out->position(to).distance(Kor3dPoint(scale * p.u(), scale * p.v(), 0.0)), 1e-9) << r.name;
      } else {
        const Kor3dPoint p = r.input->position(t);
        const KorUVPar q = KorBrSurfaceCurve::cast(out.get())->uv(to);
        EXPECT_NEAR(q.u(), scale * p.x(), 1e-9) << r.name;
        EXPECT_NEAR(q.v(), scale * p.y(), 1e-9) << r.name;
        // Compares pointers: the new curve refers to the very surface passed in, not to a clone,
        // so that surface has to outlive it.
        EXPECT_EQ(KorBrSurfaceCurve::cast(out.get())->surface_ref(), r.surface) << r.name;
      }
    }
  }
  EXPECT_TRUE(recorder.empty());
  // A space curve needs a surface to lie on. Without one the conversion gives null and makes two
  // reports, the specific one first and the general refusal after it.
  EXPECT_EQ(convert_surface_curve(&line, true, nullptr, 1.0), nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordm_utils", 216}, {"kordm_utils", 383}}));
  // Without copy: as many control points, all zero.
  std::unique_ptr<KorCgCurve> empty(convert_surface_curve(&spline_sc, false, nullptr, 1.0));
  auto* planar = dynamic_cast<KorCgSplineCurve*>(empty.get());
  ASSERT_NE(planar, nullptr);
  ASSERT_EQ(planar->n_control_points(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(planar->control_point(i).distance(Kor3dPoint()), 0.0);
}

TEST(KorDMUtilsRange, ParameterRangeOfAFaceBoundary) {
  KorAssertionRecorder recorder;
  KorCgEntity* entity = KorBrTest_make_square_with_hole(0.25);
  auto* face = new KorDMObject(entity, nullptr);
  // Both start values lie outside the expected range 0 to 1, so a bound that was never written
  // would fail the checks.
  KorUVPar min(7, 7), max(-7, -7);
  get_parameter_range(face, min, max);
  // The outer loop spans the whole square; the hole lies inside it.
  EXPECT_NEAR(min.u(), 0.0, 1e-12);
  EXPECT_NEAR(min.v(), 0.0, 1e-12);
  EXPECT_NEAR(max.u(), 1.0, 1e-12);
  EXPECT_NEAR(max.v(), 1.0, 1e-12);
  EXPECT_TRUE(recorder.empty());
  face->delete_object(false);
  // A non-face: reported, and min and max stay as given (equal: both reports).
  KorCgEntity* curve_entity = basics_test_curve();
  auto* curve = new KorDMObject(curve_entity, nullptr);
  KorUVPar lo(2, 2), hi(2, 2);
  get_parameter_range(curve, lo, hi);
  EXPECT_EQ(lo.u(), 2.0);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmobject_i", 380}, {"kordm_utils", 135}, {"kordm_utils", 136}}));
  curve->delete_object(false);
}

// The segment runs from (0, 0) to (1, v_end) on a plane, so the v of its end point alone decides
// whether it stays inside.
TEST(KorDMUtilsRange, InsideValidityIsTrueOnTheBorderAndFalsePastIt) {
  KorCgPlane plane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  struct Row {
    double v_end;
    bool inside;
  } const rows[] = {{1.0, true}, {0.5, true}, {1.0 + 1e-9, false}, {1.2, false}};
  for (const Row& r : rows) {
    KorCgEntity* curve = KorBrSplSurfaceCurve::make_segment(&plane, KorUVPar(0.0, 0.0), KorUVPar(1.0, r.v_end), 0, 1);
    auto* object = new KorDMObject(curve, nullptr);
    EXPECT_EQ(check_for_inside_validity(object, false, nullptr), r.inside) << r.v_end;
    // The second argument changes nothing for these segments; both values have to give the same
    // answer.
    EXPECT_EQ(check_for_inside_validity(object, true, nullptr), r.inside) << r.v_end;
    object->delete_object(false);
  }
  // With no object, or with a space curve that has no parameter domain to leave, the answer is
  // true. A caller therefore can't take true as proof that a surface curve was checked.
  EXPECT_TRUE(check_for_inside_validity(nullptr, false, nullptr));
  KorCgEntity* space = basics_test_curve();
  auto* plain = new KorDMObject(space, nullptr);
  EXPECT_TRUE(check_for_inside_validity(plain, false, nullptr));
  plain->delete_object(false);
}
