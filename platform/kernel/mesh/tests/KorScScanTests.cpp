// Tests of scan meshes: scan lines, malformed point lists, line upkeep on
// vertex removal, copies and the type names.
#include <gtest/gtest.h>

#include <limits>

#include "KorScIterators.h"
#include "KorScScan.h"

namespace {

// Builds n points one unit apart in x at the given y, with z rising by 0.1 a step: line_points(0,
// 3) ends at (2, 0, 0.2). An n of 0 gives an empty list.
KorArray<Kor3dPoint> line_points(double y, int n) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < n; ++i) points.append(Kor3dPoint(i, y, 0.1 * i));
  return points;
}

TEST(KorScScanLines, EachLineKeepsItsPointsInOrder) {
  KorScScan scan;
  KorArray<KorScVertex*> made;
  ASSERT_TRUE(scan.add_scan_line(line_points(0, 3), &made).ok());
  // The output array is optional; leaving it out here keeps `made` at the three vertices of the
  // first line.
  ASSERT_TRUE(scan.add_scan_line(line_points(1, 2)).ok());
  EXPECT_EQ(made.size(), 3u);
  EXPECT_EQ(scan.n_scan_lines(), 2u);
  EXPECT_EQ(scan.n_vertices(), 5u);
  // Adding a line creates vertices only; neighbours along the line are not joined by edges.
  EXPECT_EQ(scan.n_edges(), 0u);
  const KorArray<KorScVertex*>& first = scan.scan_line(0);
  ASSERT_EQ(first.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(first[i], made[i]);
    EXPECT_EQ(first[i]->geometry(), Kor3dPoint(i, 0, 0.1 * i));
  }
  EXPECT_EQ(scan.scan_line_of(scan.scan_line(1)[1]), 1);
  // An index past the last line yields an empty list instead of failing.
  EXPECT_TRUE(scan.scan_line(7).is_empty());
  // A vertex created directly on the mesh belongs to no line, which the reverse lookup reports as
  // -1.
  KorScVertex* extra = scan.create_vertex(Kor3dPoint());
  EXPECT_EQ(scan.scan_line_of(extra), -1);
}

TEST(KorScScanLines, MalformedLinesAreRefusedWhole) {
  KorScScan scan;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  KorArray<Kor3dPoint> bad = line_points(0, 4);
  bad[2] = Kor3dPoint(nan, 0, 0);
  KorResult result = scan.add_scan_line(bad);
  EXPECT_TRUE(result.failed());
  // The message names the zero-based index of the offending point. Points 0 and 1 are valid, yet
  // the vertex count below must still be 0, so a refusal may not leave the earlier points behind.
  EXPECT_TRUE(result.message().contains("point 2")) << result.message().c_str();
  EXPECT_TRUE(scan.add_scan_line(KorArray<Kor3dPoint>()).failed());
  EXPECT_EQ(scan.n_vertices(), 0u);
  EXPECT_EQ(scan.n_scan_lines(), 0u);
}

TEST(KorScScanLines, RemovedVerticesLeaveTheirLine) {
  KorScScan scan;
  KorArray<KorScVertex*> made;
  ASSERT_TRUE(scan.add_scan_line(line_points(0, 3), &made).ok());
  ASSERT_TRUE(scan.remove_vertex(made[1]));
  ASSERT_EQ(scan.scan_line(0).size(), 2u);
  // The line closes up after a removal: made[2] moves from index 2 to index 1.
  EXPECT_EQ(scan.scan_line(0)[1], made[2]);
  ASSERT_TRUE(scan.remove_vertex(made[0]));
  ASSERT_TRUE(scan.remove_vertex(made[2]));
  EXPECT_EQ(scan.n_scan_lines(), 1u);  // kept, empty, so that indices stay
  EXPECT_TRUE(scan.scan_line(0).is_empty());
}

TEST(KorScScanLines, CopiesCarryTheLinesOfTheirVertices) {
  KorScScan scan;
  KorArray<KorScVertex*> a, b;
  ASSERT_TRUE(scan.add_scan_line(line_points(0, 3), &a).ok());
  ASSERT_TRUE(scan.add_scan_line(line_points(1, 3), &b).ok());
  scan.create_face({a[0], a[1], b[1]});
  KorScScan* copy = scan.clone();
  ASSERT_EQ(copy->n_scan_lines(), 2u);
  EXPECT_EQ(copy->scan_line(1).size(), 3u);
  EXPECT_EQ(copy->scan_line(1)[2]->geometry(), b[2]->geometry());
  EXPECT_EQ(copy->n_faces(), 1u);
  delete copy;

  KorScFaceSet faces;
  faces.enter(scan.first_face(), 0);
  KorScVertexSet none;
  KorScMesh* part = scan.duplicate(&faces, &none, nullptr, nullptr);
  // duplicate() returns the base type, so the cast proves that the partial copy is still a scan
  // and has kept its lines.
  auto* part_scan = dynamic_cast<KorScScan*>(part);
  ASSERT_NE(part_scan, nullptr);
  ASSERT_EQ(part_scan->n_scan_lines(), 2u);
  EXPECT_EQ(part_scan->scan_line(0).size(), 2u);
  EXPECT_EQ(part_scan->scan_line(1).size(), 1u);
  delete part;

  // Unlike removing every vertex one by one, clear() drops the lines themselves.
  scan.clear();
  EXPECT_EQ(scan.n_scan_lines(), 0u);
}

TEST(KorScScanLines, TypeNames) {
  KorScScan scan;
  KorScMesh1 plain(0);
  EXPECT_TRUE(scan.isA(KorScMesh::type_id()));
  EXPECT_TRUE(scan.isA(KorScScan::type_id()));
  EXPECT_TRUE(scan.isA(KorCgEntity::type_id()));
  // isA() accepts the object's own type and its bases, but not KorScMesh1, another kind of
  // KorScMesh.
  EXPECT_FALSE(scan.isA(KorScMesh1::type_id()));
  EXPECT_TRUE(plain.isA(KorScMesh::type_id()));
  EXPECT_FALSE(plain.isA(KorScScan::type_id()));
  EXPECT_EQ(scan.class_name(), "KorScScan");
}

}  // namespace
