// Projection of points and curves onto supports, each result measured
// independently: a line onto a plane, a circle along z onto a cylinder
// (x and y kept), a curve split by a hole, points beyond the maximal
// distance, the direction element, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtProject.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"

namespace {
// Inputs and results of one projection. The supports list points at this object's own support
// member, so a copy would still refer to the original, and the destructor would delete the results
// twice.
struct ProjectModel {
  KorBtContainer curve, support, direction;
  KorArray<KorBtContainer*> supports;
  KorArray<KorCgEntity*> results;
  ProjectModel() { supports.append(&support); }
  ~ProjectModel() {
    // The entities returned by get_result_objects belong to the caller and are released here,
    // after the checks of the test have run.
    for (KorCgEntity* e : results) delete e;
  }
  // The curves of the result wires, in order.
  std::vector<const KorCgCurve*> Curves() const {
    // Results that are not wires are skipped by the cast. The curves still belong to the edges, so
    // they are valid only as long as the model.
    std::vector<const KorCgCurve*> out;
    for (KorCgEntity* e : results)
      if (auto* w = KorBrWire::cast(e))
        for (std::size_t k = 0; k < w->n_edges(); ++k) out.push_back(w->edge(k)->geometry());
    return out;
  }
};

TEST(ProjectCurve, LineOntoAPlaneLandsExactly) {
  ProjectModel m;
  m.support.add_member(new KorCgPlane(Kor3dPoint(-10, -10, 0), Kor3dVector(20, 0, 0), Kor3dVector(0, 20, 0)));
  // The line runs from (0, 0, 3) to (5, 2, 4). With no vector or direction set, the projection
  // follows the plane's normal, which gives the shadow from (0, 0, 0) to (5, 2, 0).
  m.curve.add_member(new KorCgLine(Kor3dPoint(0, 0, 3), Kor3dVector(5, 2, 1)));
  KorBtProjectCurve op;
  op.set_curve(&m.curve);
  op.set_support(m.supports);
  ASSERT_TRUE(op.perform_operation().ok());
  op.get_result_objects(m.results);
  const auto curves = m.Curves();
  ASSERT_EQ(curves.size(), 1u);
  for (int i = 0; i <= 20; ++i) {
    // The samples are spread over the curve's own parameter range, which need not be 0 to 1.
    const double t = curves[0]->start_param() + (curves[0]->end_param() - curves[0]->start_param()) * i / 20.0;
    const Kor3dPoint p = curves[0]->position(t);
    EXPECT_NEAR(p.z(), 0.0, 1e-12);
    EXPECT_NEAR(p.x() * 2.0 - p.y() * 5.0, 0.0, 1e-9);  // on the line's shadow
  }
  KorArray<double> values;
  KorArray<Kor3dPoint> positions, begins, ends;
  // The call returns one deviation value and fills both arrays as a side result.
  EXPECT_LT(op.get_deviation(values, positions), 1e-9);
  op.get_begin_end_positions(begins, ends);
  ASSERT_EQ(begins.size(), 1u);
  EXPECT_LT(begins[0].distance(Kor3dPoint(0, 0, 0)), 1e-12);
  EXPECT_LT(ends[0].distance(Kor3dPoint(5, 2, 0)), 1e-12);
}

TEST(ProjectCurve, CircleAlongZOntoACylinderKeepsXAndY) {
  ProjectModel m;
  // The quarter cylinder turned so that its axis runs along x: y^2 + z^2 = 100, y, z >= 0, x in [-20, 0].
  std::unique_ptr<KorBrFace> face(KorBrTest_make_quarter_cylinder_face(10.0, 20.0));
  // Turning by -90 degrees about y takes (x, y, z) to (-z, y, x), so the axis from z = 0 to 20
  // becomes x = 0 to -20.
  ASSERT_TRUE(face->transform(Kor3dTransform::rotation(Kor3dPoint(), Kor3dVector(0, 1, 0), -M_PI / 2)).ok());
  // The unique_ptr gives the face up only after the transform has succeeded; without release() it
  // would delete a face that the container still refers to.
  m.support.add_member(face.release());
  // The circle covers x from -12 to -8 and y from 2 to 6, inside the face's range, so no part of
  // it falls off. It lands at heights between sqrt(100 - 36) = 8 and sqrt(100 - 4), about 9.8.
  m.curve.add_member(
      new KorCgEllipse(0.0, 2 * M_PI, Kor3dPoint(-10, 4, 20), Kor3dVector(2, 0, 0), Kor3dVector(0, 2, 0)));
  KorBtProjectCurve op;
  op.set_curve(&m.curve);
  op.set_support(m.supports);
  // The fixed direction is what keeps x and y. Along the cylinder's normals the points would move
  // in y, and the circle check below would fail.
  op.set_vector(Kor3dVector(0, 0, -1));
  KorGtApproximationOptions options;
  options.set_tolerance(1e-3);
  op.set_approximation_parameters(options);
  ASSERT_TRUE(op.perform_operation().ok());
  op.get_result_objects(m.results);
  const auto curves = m.Curves();
  ASSERT_FALSE(curves.empty());
  KorArray<double> values;
  KorArray<Kor3dPoint> positions;
  const double deviation = op.get_deviation(values, positions);
  // The operator's own figure must respect the tolerance set above; the loop that follows measures
  // the same bound without relying on it.
  EXPECT_LE(deviation, 1e-3);
  EXPECT_EQ(values.size(), positions.size());
  for (const KorCgCurve* c : curves)
    for (int i = 0; i <= 50; ++i) {
      const Kor3dPoint p = c->position(c->start_param() + (c->end_param() - c->start_param()) * i / 50.0);
      // On the cylinder, and over the circle.
      EXPECT_NEAR(std::sqrt(p.y() * p.y() + p.z() * p.z()), 10.0, 1e-3);
      EXPECT_NEAR(std::hypot(p.x() + 10.0, p.y() - 4.0), 2.0, 1e-3);
    }
}

// The line at y = 0.5 runs from x = 0.05 to 0.95 and the hole covers 0.25 to 0.75. Two pieces
// remain, about 0.05 to 0.25 and 0.75 to 0.95, in the order of the curve.
TEST(ProjectCurve, SplitsWhereTheCurveLeavesTheSupport) {
  ProjectModel m;
  m.support.add_member(KorBrTest_make_square_with_hole(0.25));
  m.curve.add_member(new KorCgLine(Kor3dPoint(0.05, 0.5, 1), Kor3dVector(0.9, 0, 0)));
  KorBtProjectCurve op;
  op.set_curve(&m.curve);
  op.set_support(m.supports);
  ASSERT_TRUE(op.perform_operation().ok());
  KorArray<Kor3dPoint> begins, ends;
  op.get_begin_end_positions(begins, ends);
  ASSERT_EQ(begins.size(), 2u);
  // The first piece must stop before the hole and the second must start after it; 1e-9 only
  // absorbs rounding.
  EXPECT_LT(ends[0].x(), 0.25 + 1e-9);
  EXPECT_GT(begins[1].x(), 0.75 - 1e-9);
  EXPECT_GT(ends[0].x(), 0.2);  // the first piece reaches the hole's edge to within a sample
}

TEST(ProjectCurve, NothingProjectsIsErrorHundred) {
  ProjectModel m;
  m.support.add_member(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  m.curve.add_member(new KorCgLine(Kor3dPoint(0, 0, 5), Kor3dVector(1, 1, 0)));
  KorBtProjectCurve op;
  op.set_curve(&m.curve);
  op.set_support(m.supports);
  // The line lies 5 above the plane, so every point is beyond the limit of 1 and nothing is left
  // to return.
  op.set_maximal_distance(1.0);
  EXPECT_TRUE(op.perform_operation().failed());
  EXPECT_EQ(op.kor_error_number(), 100);
  KorArray<double> values;
  KorArray<Kor3dPoint> positions;
  // Without a result the deviation is -1, which cannot be mistaken for a measured distance.
  EXPECT_EQ(op.get_deviation(values, positions), -1.0);
}

TEST(ProjectPoint, PointsAlongNormalsAndBeyondTheMaximalDistance) {
  ProjectModel m;
  m.support.add_member(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(4, 0, 0), Kor3dVector(0, 4, 0)));
  KorBtContainer points;
  points.add_member(new KorBrVertex(Kor3dPoint(1, 2, 0.5)));
  points.add_member(new KorBrVertex(Kor3dPoint(3, 1, 7)));
  KorArray<KorBtContainer*> list;
  list.append(&points);
  KorBtProjectPoint op;
  op.set_point(list);
  op.set_support(m.supports);
  // The points stand 0.5 and 7 above the plane, so a limit of 2 keeps the first and drops the
  // second. Losing some points is no error while one still projects.
  op.set_maximal_distance(2.0);
  ASSERT_TRUE(op.perform_operation().ok());
  op.get_result_objects(m.results);
  ASSERT_EQ(m.results.size(), 1u);
  EXPECT_EQ(KorBrVertex::cast(m.results[0])->geometry().distance(Kor3dPoint(1, 2, 0)), 0.0);
  // The same operator runs again with a limit below 0.5. Now both points are dropped and the run
  // fails.
  op.set_maximal_distance(0.1);
  EXPECT_TRUE(op.perform_operation().failed());
  EXPECT_EQ(op.kor_error_number(), 100);
}

TEST(ProjectDirection, ALineBecomesAPlaneNormalToIt) {
  KorBtContainer direction, temporary;
  direction.add_member(new KorCgLine(Kor3dPoint(1, 1, 1), Kor3dVector(0, 0, -3)));
  // The call changes its first argument: the line in direction is replaced by a plane whose normal
  // is the line's direction. The temporary container receives one entity.
  ASSERT_TRUE(KorBt_insert_plane_direction_in_container(&direction, &temporary).ok());
  auto* plane = dynamic_cast<KorCgPlane*>(direction.member(0));
  ASSERT_NE(plane, nullptr);
  // Here * is the cross product. The normal keeps the line's sense, so (0, 0, -3) gives -1 in z
  // and not +1; its length does not matter after normalising.
  Kor3dVector n = plane->u_axis() * plane->v_axis();
  n.normalize();
  EXPECT_NEAR(n.z(), -1.0, 1e-12);
  EXPECT_EQ(temporary.size(), 1u);
  // Projecting along it: straight down.
  ProjectModel m;
  m.support.add_member(new KorCgPlane(Kor3dPoint(-5, -5, 0), Kor3dVector(10, 0, 0), Kor3dVector(0, 10, 0)));
  KorBtContainer points;
  points.add_member(new KorBrVertex(Kor3dPoint(1, 2, 3)));
  KorArray<KorBtContainer*> list;
  list.append(&points);
  KorBtProjectPoint op;
  op.set_point(list);
  op.set_support(m.supports);
  // The direction container is passed after its conversion, when it holds the plane.
  op.set_direction(&direction);
  ASSERT_TRUE(op.perform_operation().ok());
  op.get_result_objects(m.results);
  ASSERT_EQ(m.results.size(), 1u);
  EXPECT_LT(KorBrVertex::cast(m.results[0])->geometry().distance(Kor3dPoint(1, 2, 0)), 1e-9);

  KorBtContainer empty, curved;
  // An empty container offers no direction, and an arc has no single one, so both are refused.
  EXPECT_TRUE(KorBt_insert_plane_direction_in_container(&empty, &temporary).failed());
  curved.add_member(new KorCgEllipse(0, 1, Kor3dPoint(), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  EXPECT_TRUE(KorBt_insert_plane_direction_in_container(&curved, &temporary).failed());
}

TEST(ProjectDirection, AZeroVectorIsRefused) {
  ProjectModel m;
  m.support.add_member(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0)));
  m.curve.add_member(new KorCgLine(Kor3dPoint(0, 0, 1), Kor3dVector(1, 0, 0)));
  KorBtProjectCurve op;
  op.set_curve(&m.curve);
  op.set_support(m.supports);
  op.set_vector(Kor3dVector(0, 0, 0));
  EXPECT_TRUE(op.perform_operation().failed());
  // A refused setting must differ from number 100, which means that the input was usable but
  // nothing projected.
  EXPECT_NE(op.kor_error_number(), 100);
}
}  // namespace
