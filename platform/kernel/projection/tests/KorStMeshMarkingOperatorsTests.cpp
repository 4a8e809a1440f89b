// The flat area around a seed on a sheet bent up over a rounded edge (flat
// strip, quarter circle, wall), faces meeting only at a corner, refusals;
// the removal of vertices with their faces and edges.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorStMeshFlatAreaOperator.h"
#include "KorStMeshRemovalOperator.h"

namespace {

// A sheet swept along y (rows 0..m, spacing 1): the profile runs flat along
// x from 0 to 3 (columns 0..6), up a quarter circle of radius 1 about
// (3, 1) in steps of pi/8 (columns 7..10), then up the wall x = 4 to z = 3
// (columns 11, 12). Two triangles a cell.
struct MarkingSheet {
  static constexpr int kColumns = 13;
  KorScMesh1 mesh;
  int rows;
  std::vector<KorScVertex*> v;  // column + kColumns * row
  explicit MarkingSheet(int m) : rows(m + 1) {
    std::vector<std::pair<double, double>> profile;
    for (int i = 0; i <= 6; ++i) profile.emplace_back(0.5 * i, 0.0);
    for (int k = 1; k <= 4; ++k) {
      const double a = k * M_PI / 8;
      profile.emplace_back(3.0 + std::sin(a), 1.0 - std::cos(a));
    }
    profile.emplace_back(4.0, 2.0);
    profile.emplace_back(4.0, 3.0);
    for (int r = 0; r < rows; ++r)
      for (const auto& [x, z] : profile) v.push_back(mesh.create_vertex(Kor3dPoint(x, r, z)));
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 0; c + 1 < kColumns; ++c) {
        KorScVertex* a = at(c, r);
        KorScVertex* b = at(c + 1, r);
        KorScVertex* d = at(c, r + 1);
        KorScVertex* e = at(c + 1, r + 1);
        mesh.create_face(KorArray<KorScVertex*>{a, b, e});
        mesh.create_face(KorArray<KorScVertex*>{a, e, d});
      }
  }
  KorScVertex* at(int column, int row) const { return v[static_cast<std::size_t>(column + kColumns * row)]; }
};

std::unique_ptr<KorScVertexSet> marking_flat_area(KorScMesh* mesh, KorScVertex* seed, double angle) {
  KorStMeshFlatAreaOperator op(mesh, seed);
  op.set_mode(0);
  op.set_max_angle(angle);
  if (!op.perform_operation().ok()) return nullptr;
  std::unique_ptr<KorScVertexSet> set(op.get_result());
  EXPECT_EQ(op.get_result(), nullptr);  // handed over once
  return set;
}

}  // namespace

TEST(KorStMeshFlatAreaOperator, TakesTheColumnsWhoseFacesLieWithinTheAngleOfTheSeedNormal) {
  // The arc's strips turn by pi/8 each: angle -> the columns taken.
  const struct {
    double angle;
    int columns;
  } rows[] = {{0.0, 7}, {0.1, 7}, {M_PI / 8 + 1e-9, 8}, {M_PI / 4 + 1e-9, 9}, {M_PI / 2 + 1e-9, 13}, {M_PI, 13}};
  MarkingSheet sheet(4);
  for (const auto& row : rows) {
    std::unique_ptr<KorScVertexSet> set = marking_flat_area(&sheet.mesh, sheet.at(2, 2), row.angle);
    ASSERT_TRUE(set) << row.angle;
    EXPECT_EQ(set->size(), static_cast<std::size_t>(row.columns * sheet.rows)) << row.angle;
    for (int r = 0; r < sheet.rows; ++r)
      for (int c = 0; c < MarkingSheet::kColumns; ++c)
        EXPECT_EQ(set->contains(sheet.at(c, r)), c < row.columns) << row.angle << " " << c << " " << r;
    // The seed comes first.
    KorScBMapIter<KorScVertex*, int> first(*set);
    EXPECT_EQ(first.key(), sheet.at(2, 2));
  }
  EXPECT_EQ(sheet.mesh.n_selected_vertices(), 0u);  // the operator selects nothing
}

TEST(KorStMeshFlatAreaOperator, FacesMeetingOnlyAtAVertexStayApart) {
  // Two coplanar triangles sharing one corner, and a lone vertex.
  KorScMesh1 mesh;
  KorScVertex* o = mesh.create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(1, 0, 0));
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(1, 1, 0));
  KorScVertex* c = mesh.create_vertex(Kor3dPoint(-1, 0, 0));
  KorScVertex* d = mesh.create_vertex(Kor3dPoint(-1, -1, 0));
  KorScVertex* lone = mesh.create_vertex(Kor3dPoint(5, 5, 5));
  ASSERT_TRUE(mesh.create_face(KorArray<KorScVertex*>{o, a, b}));
  ASSERT_TRUE(mesh.create_face(KorArray<KorScVertex*>{o, c, d}));
  std::unique_ptr<KorScVertexSet> from_a = marking_flat_area(&mesh, a, 0.1);
  ASSERT_TRUE(from_a);
  EXPECT_EQ(from_a->size(), 3u);
  EXPECT_FALSE(from_a->contains(c));
  // The shared corner: both triangles are around it.
  std::unique_ptr<KorScVertexSet> from_o = marking_flat_area(&mesh, o, 0.1);
  ASSERT_TRUE(from_o);
  EXPECT_EQ(from_o->size(), 5u);
  // A vertex without faces or stored normal has no reference; with a stored
  // normal it is its own flat area.
  EXPECT_FALSE(marking_flat_area(&mesh, lone, 0.1));
  lone->set_normal(Kor3dDirection(0, 0, 1));
  std::unique_ptr<KorScVertexSet> alone = marking_flat_area(&mesh, lone, 0.1);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->size(), 1u);
}

TEST(KorStMeshFlatAreaOperator, RefusesBadSeedsAnglesAndModes) {
  MarkingSheet sheet(2);
  KorScMesh1 other;
  KorScVertex* foreign = other.create_vertex(Kor3dPoint(0, 0, 0));
  EXPECT_FALSE(marking_flat_area(nullptr, sheet.at(1, 1), 0.1));
  EXPECT_FALSE(marking_flat_area(&sheet.mesh, nullptr, 0.1));
  EXPECT_FALSE(marking_flat_area(&sheet.mesh, foreign, 0.1));
  for (double angle : {-0.1, std::nan(""), HUGE_VAL})
    EXPECT_FALSE(marking_flat_area(&sheet.mesh, sheet.at(1, 1), angle));
  KorStMeshFlatAreaOperator op(&sheet.mesh, sheet.at(1, 1));
  op.set_mode(1);
  op.set_max_angle(0.1);
  EXPECT_FALSE(op.perform_operation().ok());
  EXPECT_EQ(op.get_result(), nullptr);
}

TEST(KorStMeshRemovalOperator, RemovesTheVerticesWithTheirFacesAndEdges) {
  MarkingSheet sheet(3);  // 4 rows of 13, 2 * 12 * 3 triangles
  const std::size_t vertices = 4 * 13, faces = 2 * 12 * 3;
  ASSERT_EQ(sheet.mesh.n_faces(), faces);
  // Column 5 (inner: the strips on both sides go, 2 * 2 * 3 faces) given
  // through a set, with a foreign and a repeated vertex passed over.
  KorScMesh1 other;
  KorArray<KorScVertex*> doomed;
  for (int r = 0; r < sheet.rows; ++r) doomed.append(sheet.at(5, r));
  doomed.append(sheet.at(5, 0));
  doomed.append(other.create_vertex(Kor3dPoint(0, 0, 0)));
  doomed.append(nullptr);
  KorStMeshRemovalOperator op(&sheet.mesh);
  op.define_removal_vertices(doomed);
  ASSERT_TRUE(op.perform_operation().ok());
  EXPECT_EQ(op.n_removed_vertices(), 4u);
  EXPECT_EQ(op.n_removed_faces(), 12u);
  EXPECT_EQ(op.n_skipped(), 3u);
  EXPECT_EQ(sheet.mesh.n_vertices(), vertices - 4);
  EXPECT_EQ(sheet.mesh.n_faces(), faces - 12);
  EXPECT_TRUE(sheet.mesh.check().ok());
  // No remaining edge or face reaches the removed column: every remaining
  // edge joins columns that differ by at most one, none of them 5.
  for (KorScMeshEdgeIterator it(&sheet.mesh); !it.done(); it.next()) {
    const double x0 = it.current_item()->start_vertex()->point().x();
    const double x1 = it.current_item()->end_vertex()->point().x();
    EXPECT_NE(x0, 2.5);
    EXPECT_NE(x1, 2.5);
    EXPECT_FALSE(it.current_item()->is_wire());
  }
  // A vertex on a face-less edge: the edge goes, its other end stays.
  KorScVertex* tip = sheet.mesh.create_vertex(Kor3dPoint(9, 9, 9));
  ASSERT_TRUE(sheet.mesh.create_edge(sheet.at(12, 0), tip));
  KorScVertexSet set;
  set.enter(tip, 0);
  op.define_removal_vertices(set);
  ASSERT_TRUE(op.perform_operation().ok());
  EXPECT_EQ(op.n_removed_vertices(), 1u);
  EXPECT_EQ(op.n_removed_faces(), 0u);
  EXPECT_EQ(sheet.mesh.n_vertices(), vertices - 4);
  EXPECT_EQ(sheet.at(12, 0)->n_adj_edges(), 2u);
  EXPECT_TRUE(sheet.mesh.check().ok());
  EXPECT_FALSE(KorStMeshRemovalOperator(nullptr).perform_operation().ok());
}
