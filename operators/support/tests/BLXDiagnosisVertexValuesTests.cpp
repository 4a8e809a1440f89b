// The vertex-output walk of the mesh diagnoses: one value per vertex even
// when several faces share it, absolute values on request, positions of
// vertices without a value left at the end, counts per mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "BLXDiagnosisVertexValues.h"
#include "KorScAttrib.h"
#include "KorScMesh.h"

namespace {
// Two triangles sharing an edge: vertices a, b, c, d with values given
// (NaN: no attribute).
KorScMesh* TwoTriangles(const double values[4]) {
  auto* mesh = new KorScMesh1();
  KorScVertex* v[4];
  const Kor3dPoint points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    v[i] = mesh->create_vertex(points[i]);
    if (!std::isnan(values[i])) v[i]->set_attribute(new KorScDoubleAttrib(values[i]));
  }
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
  mesh->create_face(KorArray<KorScVertex*>{v[0], v[2], v[3]});
  return mesh;
}

TEST(DiagnosisVertexValues, SharedVerticesCountOnceMeshAfterMesh) {
  const double first[4] = {1.0, -2.0, 3.0, -4.0};
  const double second[4] = {5.0, 6.0, 7.0, 8.0};
  std::unique_ptr<KorScMesh> a(TwoTriangles(first)), b(TwoTriangles(second));
  DRXRawColldouble values;
  DRXRawCollint counts;
  BLXCollectVertexValues({a.get(), b.get()}, false, values, &counts);
  ASSERT_EQ(counts.Size(), 2);
  EXPECT_EQ(counts[1], 4);
  EXPECT_EQ(counts[2], 4);
  const double expected[8] = {1.0, -2.0, 3.0, -4.0, 5.0, 6.0, 7.0, 8.0};
  ASSERT_EQ(values.Size(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(values[i + 1], expected[i]) << i;
}

TEST(DiagnosisVertexValues, AbsoluteValuesAndUnwrittenTail) {
  const double some[4] = {-0.25, std::nan(""), -0.3, 0.5};
  std::unique_ptr<KorScMesh> mesh(TwoTriangles(some));
  DRXRawColldouble values;
  BLXCollectVertexValues({mesh.get()}, true, values, nullptr);
  ASSERT_EQ(values.Size(), 4);
  EXPECT_EQ(values[1], 0.25);
  EXPECT_EQ(values[2], 0.3);
  EXPECT_EQ(values[3], 0.5);
  EXPECT_EQ(values[4], 0.0);  // the vertex without a value leaves the last place unwritten
}

TEST(DiagnosisVertexValues, NullAndEmptyMeshesCountAsNoVertices) {
  std::unique_ptr<KorScMesh> empty(new KorScMesh1());
  DRXRawColldouble values;
  DRXRawCollint counts;
  BLXCollectVertexValues({nullptr, empty.get()}, false, values, &counts);
  EXPECT_EQ(values.Size(), 0);
  ASSERT_EQ(counts.Size(), 2);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 0);
}
}  // namespace
