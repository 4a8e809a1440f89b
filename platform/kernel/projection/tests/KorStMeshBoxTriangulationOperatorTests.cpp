// The box triangulation of scans: Delaunay triangles over a curved grid,
// long triangles dropped by the tolerance, and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScScan.h"
#include "KorStMeshBoxTriangulationOperator.h"

namespace {

// A wavy n x n grid of points with spacing h, optionally with a square gap.
KorScScan* meshbox_scan(int n, double h, bool gap) {
  auto* scan = new KorScScan();
  for (int j = 0; j < n; ++j) {
    KorArray<Kor3dPoint> line;
    for (int i = 0; i < n; ++i) {
      if (gap && i >= n / 3 && i < 2 * n / 3 && j >= n / 3 && j < 2 * n / 3) continue;
      const double x = i * h, y = j * h;
      line.append(Kor3dPoint(x, y, 0.2 * std::sin(x) * std::cos(y)));
    }
    scan->add_scan_line(line);
  }
  return scan;
}

}  // namespace

TEST(KorStMeshBoxTriangulationOperator, TriangulatesAGridIntoTwoTrianglesPerCellWithoutOverlap) {
  std::unique_ptr<KorScScan> scan(meshbox_scan(12, 0.25, false));
  KorStMeshBoxTriangulationOperator op(scan.get());
  op.set_make_overlaps(false);
  op.set_optimize(false);
  op.set_tolerance_type(0, 10.0, 0.0);
  op.set_box_type(1, 0, Kor3dVector(1, 1, 1));
  ASSERT_TRUE(op.perform_operation().ok());
  EXPECT_EQ(scan->n_faces(), 2u * 11 * 11);
  EXPECT_TRUE(scan->check().ok());
  // Triangles tile the grid's square: their xy areas sum to it, each upward.
  double area = 0.0;
  for (KorScMeshFaceIterator it(scan.get()); !it.done(); it.next()) {
    const KorScFace* f = it.current_item();
    ASSERT_EQ(f->n_vertices(), 3u);
    const Kor3dVector n =
        (f->vertex(1)->point() - f->vertex(0)->point()) * (f->vertex(2)->point() - f->vertex(0)->point());
    EXPECT_GT(n.z(), 0.0);
    area += 0.5 * n.z();
  }
  EXPECT_NEAR(area, 2.75 * 2.75, 1e-9);
}

TEST(KorStMeshBoxTriangulationOperator, TrianglesLongerThanTheToleranceAreDropped) {
  std::unique_ptr<KorScScan> scan(meshbox_scan(12, 0.25, true));
  KorStMeshBoxTriangulationOperator op(scan.get());
  op.set_tolerance_type(0, 0.4, 0.0);
  ASSERT_TRUE(op.perform_operation().ok());
  EXPECT_GT(scan->n_faces(), 0u);
  for (KorScMeshFaceIterator it(scan.get()); !it.done(); it.next())
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_LE(it.current_item()->vertex(i)->point().distance(it.current_item()->vertex((i + 1) % 3)->point()), 0.4);
  // The gap (4 x 4 missing points) stays open: fewer than the full grid's triangles.
  EXPECT_LT(scan->n_faces(), 2u * 11 * 11 - 2u * 9);
}

TEST(KorStMeshBoxTriangulationOperator, RefusesTooFewCollinearOrAlreadyTriangulatedPoints) {
  KorScScan two;
  two.add_scan_line(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)});
  KorScScan line;
  line.add_scan_line(KorArray<Kor3dPoint>{Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0)});
  EXPECT_TRUE(KorStMeshBoxTriangulationOperator(&two).perform_operation().failed());
  EXPECT_TRUE(KorStMeshBoxTriangulationOperator(&line).perform_operation().failed());
  EXPECT_TRUE(KorStMeshBoxTriangulationOperator(nullptr).perform_operation().failed());
  EXPECT_EQ(line.n_faces(), 0u);
  std::unique_ptr<KorScScan> scan(meshbox_scan(4, 1.0, false));
  KorStMeshBoxTriangulationOperator op(scan.get());
  op.set_box_type(2, 0, Kor3dVector(1, 1, 1));
  EXPECT_TRUE(op.perform_operation().failed());
  op.set_box_type(1, 0, Kor3dVector(1, 1, 1));
  ASSERT_TRUE(op.perform_operation().ok());
  EXPECT_TRUE(op.perform_operation().failed());  // faces already
}
