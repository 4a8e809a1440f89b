// Tests of KorBtShellTrimOperator: a unit square trimmed by a circle keeps
// the outside (area 1 - pi r^2) or the inside (pi r^2) as the side asks, and
// the layouts it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "KelCgFit.h"
#include "KorBr.h"
#include "KorBrTestShapes.h"
#include "KorBtShellTrimOperator.h"
#include "KorCgSplineCurve.h"
#include "KorSbQrtBSpline.h"

namespace {

// A circle of radius r about (0.5, 0.5) in z = 0, counter-clockwise seen from
// +z (reversed: clockwise), as a closed wire of one cubic spline edge through
// 97 points of the circle.
std::unique_ptr<KorBrWire> trim_circle(double r, bool reversed = false) {
  KorArray<Kor3dPoint> points;
  const int n = 96;
  for (int i = 0; i <= n; ++i) {
    const double a = (reversed ? -1.0 : 1.0) * 2.0 * M_PI * i / n;
    points.append(Kor3dPoint(0.5 + r * std::cos(a), 0.5 + r * std::sin(a), 0.0));
  }
  points[n] = points[0];
  KorCgSplineCurve* curve = nullptr;
  KelCgCrvConvertPolygonToSpline(points, curve, 3);
  KorArray<KorCgCurve*> curves{curve};
  KorArray<KorBrWire*> wires;
  KorBr_CreateWires(curves, wires, 1e-9, 0);
  return std::unique_ptr<KorBrWire>(wires[0]);
}

// The unit square's uv box is [0, 1]^2.
double face_area(const KorBrFace* face) {
  return std::fabs(KorBrTest_uv_area(*face));
}

TEST(KorBtShellTrimOperator, CircleKeepsTheSideAsked) {
  const double r = 0.25;
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_planar_square()));
  struct Row {
    bool reversed;
    KorGt::SideIndicator side;
    double area;
  } rows[] = {
      {false, KorGt::RIGHT_SIDE, 1.0 - M_PI * r * r},
      {false, KorGt::LEFT_SIDE, M_PI * r * r},
      {true, KorGt::LEFT_SIDE, 1.0 - M_PI * r * r},
  };
  for (const Row& row : rows) {
    auto wire = trim_circle(r, row.reversed);
    KorArray<const KorBrWire*> wires{wire.get()};
    KorBtShellTrimOperator op(shell.get(), &wires);
    op.set_side_of_result(row.side);
    const KorResult result = op.perform_operation();
    ASSERT_TRUE(result.normal()) << result.message().c_str();
    const KorBrShell* trimmed = op.get_result_shell();
    ASSERT_NE(trimmed, nullptr);
    EXPECT_TRUE(trimmed->face(0)->check_validity().ok());
    // The spline circle is within about 1e-7 of the true circle.
    EXPECT_NEAR(face_area(trimmed->face(0)), row.area, 1e-5) << row.side << " " << row.reversed;
    EXPECT_LE(op.get_deviation(), op.get_model_resolution());
    EXPECT_FALSE(trimmed->face(0)->param_in_face(KorUVPar(0.5, 0.5)) == (row.area > 0.5));
  }
  EXPECT_NEAR(face_area(shell->face(0)), 1.0, 1e-12);  // the input stays whole
}

std::unique_ptr<KorBrWire> trim_segment(const Kor3dPoint& a, const Kor3dPoint& b) {
  KorArray<Kor3dPoint> pts{a, b};
  KorArray<KorCgCurve*> curves{new KorCgSplineCurve(KorSbQrtBSpline(1, {0.0, 1.0}, {2, 2}), pts, nullptr)};
  KorArray<KorBrWire*> made;
  KorBr_CreateWires(curves, made, 1e-9, 0);
  return std::unique_ptr<KorBrWire>(made[0]);
}

TEST(KorBtShellTrimOperator, WireFromBoundaryToBoundarySplitsTheFace) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_planar_square()));
  struct Row {
    Kor3dPoint a, b;
    KorGt::SideIndicator side;
    double area;
    KorUVPar inside, outside;
  } rows[] = {
      // Up the middle: left is x < 0.5.
      {Kor3dPoint(0.5, 0, 0), Kor3dPoint(0.5, 1, 0), KorGt::LEFT_SIDE, 0.5, KorUVPar(0.25, 0.5), KorUVPar(0.75, 0.5)},
      {Kor3dPoint(0.5, 0, 0), Kor3dPoint(0.5, 1, 0), KorGt::RIGHT_SIDE, 0.5, KorUVPar(0.75, 0.5), KorUVPar(0.25, 0.5)},
      // A corner cut off: the triangle (0, 0.3), (0.7, 1), (0, 1) on the left.
      {Kor3dPoint(0, 0.3, 0), Kor3dPoint(0.7, 1, 0), KorGt::RIGHT_SIDE, 1.0 - 0.245, KorUVPar(0.9, 0.2),
       KorUVPar(0.1, 0.9)},
      {Kor3dPoint(0, 0.3, 0), Kor3dPoint(0.7, 1, 0), KorGt::LEFT_SIDE, 0.245, KorUVPar(0.1, 0.9), KorUVPar(0.9, 0.2)},
  };
  for (const Row& row : rows) {
    auto wire = trim_segment(row.a, row.b);
    KorArray<const KorBrWire*> wires{wire.get()};
    KorBtShellTrimOperator op(shell.get(), &wires);
    op.set_side_of_result(row.side);
    const KorResult r = op.perform_operation();
    ASSERT_TRUE(r.normal()) << r.message().c_str();
    const KorBrFace* face = op.get_result_shell()->face(0);
    EXPECT_TRUE(face->check_validity().ok());
    EXPECT_NEAR(face_area(face), row.area, 1e-9);
    EXPECT_TRUE(face->param_in_face(row.inside));
    EXPECT_FALSE(face->param_in_face(row.outside));
  }
}

TEST(KorBtShellTrimOperator, RefusesOpenWiresWiresOffTheShellAndMissingInputs) {
  std::unique_ptr<KorBrShell> shell(KorBrTest_make_shell(KorBrTest_make_planar_square()));
  auto far = trim_circle(0.25);
  far->transform(Kor3dTransform::translation(Kor3dVector(0, 0, 1)));
  // Open, but with its ends inside the face.
  auto open = trim_segment(Kor3dPoint(0.2, 0.2, 0), Kor3dPoint(0.8, 0.6, 0));
  for (const KorBrWire* w : {far.get(), open.get()}) {
    KorArray<const KorBrWire*> wires{w};
    KorBtShellTrimOperator op(shell.get(), &wires);
    const KorResult r = op.perform_operation();
    EXPECT_EQ(KorBtErr::error_number(r), KorBtErr::NotSupported) << r.message().c_str();
    EXPECT_NE(std::string(r.message().c_str()).find("trim wire 0"), std::string::npos);
  }
  KorBtShellTrimOperator none;
  EXPECT_EQ(KorBtErr::error_number(none.perform_operation()), KorBtErr::NoInput);
  KorArray<const KorBrWire*> wires{far.get()};
  KorBtShellTrimOperator unknown(shell.get(), &wires);
  unknown.set_side_of_result(KorGt::SIDE_UNKNOWN);
  EXPECT_EQ(KorBtErr::error_number(unknown.perform_operation()), KorBtErr::BadSetting);
  KorBrContainer input;
  ASSERT_TRUE(unknown.get_input_model(&input).ok());
  ASSERT_EQ(input.size(), 2u);
  EXPECT_EQ(*input.member(1)->name(), KorString("TrimBoundary"));
}

}  // namespace
