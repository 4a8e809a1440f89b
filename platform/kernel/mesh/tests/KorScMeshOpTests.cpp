// Tests of the mesh operators: connected components, feature values (sharp
// bend, curvature, highlight, split line), feature-line extraction and face
// retriangulation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "KorMeshTestSupport.h"
#include "KorScIterators.h"
#include "KorScMeshOp.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Reads the number an operator stored on an element. A missing attribute or one of another type
// gives NaN, which compares false with everything, so an EXPECT_NEAR on it fails instead of
// passing by chance.
double value_of(const KorScElement* e) {
  const KorScDoubleAttrib* a = KorScDoubleAttrib::cast(e->attribute());
  return a ? a->value() : std::nan("");
}

// The 2 x 1 grid and the edge a-b share no vertex, so they are two components. The second one has
// no face, so b's neighbour can only be found through the edge.
TEST(KorScMeshConstOpComponent, BreadthFirstFromTheSeed) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> first = build_grid(mesh, 2, 1);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(10, 0, 0));
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(11, 0, 0));
  mesh.create_edge(a, b);
  KorScMeshConstOp op(&mesh);

  KorScVertexSet vertices;
  KorScFaceSet faces;
  vertices.enter(first[4], 0);  // the seed, as callers put it in
  ASSERT_TRUE(op.find_component(first[4], &vertices, &faces).ok());
  EXPECT_EQ(vertices.size(), 6u);
  EXPECT_EQ(faces.size(), 2u);
  EXPECT_FALSE(vertices.contains(a));
  // Entering the seed beforehand neither stops the search nor counts it twice: six vertices are
  // found and the seed is still the first entry.
  EXPECT_EQ(vertices.begin()->first, first[4]);

  KorScVertexSet wire;
  ASSERT_TRUE(op.find_component(b, &wire, nullptr).ok());
  EXPECT_EQ(wire.size(), 2u);

  KorScMesh1 other(0);
  KorScVertex* stranger = other.create_vertex(Kor3dPoint());
  EXPECT_TRUE(op.find_component(stranger, &wire, nullptr).failed());
  EXPECT_TRUE(op.find_component(nullptr, &wire, nullptr).failed());
  EXPECT_TRUE(op.find_component(a, nullptr, nullptr).failed());
  EXPECT_TRUE(KorScMeshConstOp(nullptr).find_component(a, &wire, nullptr).failed());
}

TEST(KorScMeshConstOpFeatures, BoundaryLinesWithFeatureMeshAndNearestChain) {
  KorScMesh1 mesh(0);
  build_grid(mesh, 3, 2);
  KorArray<KorScVertex*> island;
  // A triangle at (20, 0, 0), (21, 0, 0) and (20, 0, 1), far from the grid, so its outline is a
  // boundary chain of its own.
  for (int i = 0; i < 3; ++i) island.append(mesh.create_vertex(Kor3dPoint(20 + i % 2, 0, i / 2)));
  mesh.create_face(island);
  KorScMeshConstOp op(&mesh);
  ASSERT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureBoundary).ok());

  KorArray<KorScEdge*> edges;
  KorScMesh1 feature(0);
  ASSERT_TRUE(op.extract_feature_lines(KorScMeshConstOp::FeatureBoundary, 0.0, edges, &feature, false, nullptr).ok());
  // The 3 x 2 grid has 2 * (3 + 2) = 10 outline edges and the triangle 3. The strictly rising tags
  // below also rule out an edge listed twice.
  EXPECT_EQ(edges.size(), 10u + 3u);
  for (std::size_t i = 1; i < edges.size(); ++i) EXPECT_LT(edges[i - 1]->tag(), edges[i]->tag());
  EXPECT_EQ(feature.n_edges(), 13u);
  EXPECT_EQ(feature.n_vertices(), 10u + 3u);  // end vertices shared along the loops

  KorArray<KorScEdge*> near;
  // The point lies next to the island's edge 0-1, and the whole chain comes back, not that edge
  // alone. An edge of a triangle misses just one corner, so all three touch corner 0 or 1, which
  // no grid edge does.
  const Kor3dPoint point(20.4, 0, 0.1);
  ASSERT_TRUE(op.extract_feature_lines(KorScMeshConstOp::FeatureBoundary, 0.0, near, nullptr, true, &point).ok());
  ASSERT_EQ(near.size(), 3u);
  for (const KorScEdge* e : near) EXPECT_TRUE(e->has_vertex(island[0]) || e->has_vertex(island[1]));
}

// Neighbouring cube faces meet at pi / 2 = 1.5708. The thresholds 1.5 and 1.6 lie on either side
// of it, so the first takes all twelve edges and the second none.
TEST(KorScMeshConstOpFeatures, SharpBendAnglesOnTheCube) {
  KorScMesh1 mesh(0);
  build_cube(mesh);
  KorScMeshConstOp op(&mesh);
  ASSERT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureSharpBend).ok());
  KorScMeshEdgeIterator it(&mesh);
  for (it.reset(); !it.done(); it.next()) EXPECT_NEAR(value_of(it.current_item()), kPi / 2, 1e-12);
  KorArray<KorScEdge*> edges;
  ASSERT_TRUE(op.extract_feature_lines(KorScMeshConstOp::FeatureSharpBend, 1.5, edges, nullptr, false, nullptr).ok());
  EXPECT_EQ(edges.size(), 12u);
  edges.clear();
  ASSERT_TRUE(op.extract_feature_lines(KorScMeshConstOp::FeatureSharpBend, 1.6, edges, nullptr, false, nullptr).ok());
  EXPECT_TRUE(edges.is_empty());
}

TEST(KorScMeshConstOpFeatures, SharpBendSeesThroughFlippedNeighbours) {
  // Two coplanar quads, the second made with the opposite orientation: the
  // shared edge is flat, not folded.
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v;
  for (int k = 0; k < 6; ++k) v.append(mesh.create_vertex(Kor3dPoint(k % 3, k / 3, 0)));
  mesh.create_face({v[0], v[1], v[4], v[3]});
  // Both quads run along the shared edge from 1 to 4, so their normals are +z and -z. The plain
  // angle between these would be pi; the value must be 0, as for neighbours that turn the same
  // way.
  KorScFace* flipped = mesh.create_face({v[1], v[4], v[5], v[2]});
  ASSERT_NE(flipped, nullptr);
  KorScMeshConstOp op(&mesh);
  ASSERT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureSharpBend).ok());
  EXPECT_NEAR(value_of(v[1]->find_adj_edge(v[4])), 0.0, 1e-12);
  EXPECT_EQ(v[0]->find_adj_edge(v[1])->attribute(), nullptr);  // boundary edges get no value

  // A later run drops values that no longer apply.
  ASSERT_TRUE(mesh.remove_face(flipped));
  // With one quad gone, edge 1-4 has a single face and counts as boundary. This run has to take
  // away the value stored by the first one.
  ASSERT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureSharpBend).ok());
  EXPECT_EQ(v[1]->find_adj_edge(v[4])->attribute(), nullptr);
}

TEST(KorScMeshConstOpFeatures, ForeignAttributesAreKept) {
  CountedAttrib::live = 0;
  {
    KorScMesh1 mesh(0);
    KorArray<KorScVertex*> v = build_grid(mesh, 2, 2);
    ASSERT_TRUE(v[4]->set_attribute(new CountedAttrib(5)));
    KorScMeshConstOp op(&mesh);
    // The centre vertex already carries an attribute of another type. It is left in place and
    // reported as a warning, not a failure, while other vertices still get values, such as the 0
    // at corner v[0].
    const KorResult result = op.init_feature_lines(KorScMeshConstOp::FeatureCurvature);
    EXPECT_TRUE(result.is_warning()) << result.message().c_str();
    EXPECT_EQ(static_cast<CountedAttrib*>(v[4]->attribute())->id, 5);
    EXPECT_NEAR(value_of(v[0]), 0.0, 1e-12);  // a plane has no curvature
  }
  EXPECT_EQ(CountedAttrib::live, 0);
}

// The value is the sum of the squared principal curvatures. On the sphere both are 1 / r, which
// gives 2 / r^2 = 0.5 for r = 2; the test allows five per cent, 0.025, for the facets.
TEST(KorScMeshConstOpFeatures, CurvatureOfSphereAndCylinder) {
  KorScMesh1 sphere(0);
  const double r = 2.0;
  build_sphere(sphere, r, 23, 48);
  KorScMeshConstOp op(&sphere);
  ASSERT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureCurvature).ok());
  KorScMeshVertexIterator it(&sphere);
  for (it.reset(); !it.done(); it.next()) {
    const KorScVertex* v = it.current_item();
    if (std::fabs(v->geometry().z()) > 0.9 * r) continue;  // the thin pole fans
    EXPECT_NEAR(value_of(v), 2.0 / (r * r), 0.05 * 2.0 / (r * r)) << "vertex " << v->tag();
  }
  double lo = 0.0, hi = 0.0;
  ASSERT_TRUE(op.get_feature_curvature_range(lo, hi).ok());
  EXPECT_LE(lo, hi);
  EXPECT_GT(lo, 0.0);

  // A cylinder of radius 1.5 bends one way only: k1^2 + k2^2 = 1 / 1.5^2.
  KorScMesh1 cylinder(0);
  const int n = 40, m = 6;
  KorArray<KorScVertex*> v;
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i < n; ++i)
      v.append(cylinder.create_vertex(
          Kor3dPoint(1.5 * std::cos(2 * kPi * i / n), 1.5 * std::sin(2 * kPi * i / n), 0.2 * j)));
  // Vertex i of row j has the index j * n + i. The (i + 1) % n joins the last column to column 0
  // and so closes the tube without doubled vertices at the seam.
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i)
      cylinder.create_face({v[static_cast<std::size_t>(j * n + i)], v[static_cast<std::size_t>(j * n + (i + 1) % n)],
                            v[static_cast<std::size_t>((j + 1) * n + (i + 1) % n)],
                            v[static_cast<std::size_t>((j + 1) * n + i)]});
  KorScMeshConstOp on_cylinder(&cylinder);
  ASSERT_TRUE(on_cylinder.init_feature_lines(KorScMeshConstOp::FeatureCurvature).ok());
  // Rows 0 and m are the open rims and are left out; the rows between them have quads above and
  // below.
  for (int j = 1; j < m; ++j) EXPECT_NEAR(value_of(v[static_cast<std::size_t>(j * n + 7)]), 1.0 / 2.25, 0.01);

  KorScMesh1 empty(0);
  EXPECT_TRUE(KorScMeshConstOp(&empty).get_feature_curvature_range(lo, hi).failed());
}

// On a sphere about the origin, the region border at a given height is a
// latitude ring: every found edge joins two vertices of one ring.
void expect_ring(const KorArray<KorScEdge*>& edges, std::size_t sectors, double z) {
  // A closed ring has one edge per sector. A failed ASSERT leaves only this helper, so the calling
  // test goes on.
  ASSERT_EQ(edges.size(), sectors);
  for (const KorScEdge* e : edges) {
    EXPECT_NEAR(e->start_vertex()->geometry().z(), z, 1e-9);
    EXPECT_NEAR(e->end_vertex()->geometry().z(), z, 1e-9);
  }
}

TEST(KorScMeshConstOpFeatures, SplitAndHighlightLinesFollowLatitudes) {
  KorScMesh1 sphere(0);
  const int rings = 19, sectors = 24;  // ring 10 (index 9) lies on the equator
  build_sphere(sphere, 1.0, rings, sectors);
  KorScMeshConstOp op(&sphere);
  const Kor3dDirection up(0, 0, 1);
  EXPECT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureSplitLine, nullptr).failed());

  // The 19 rings are pi / 20 = 0.157 apart in latitude, so 0.078 is about half a step. With the
  // threshold that far from the equator's value, rounding cannot move the equator ring to the
  // other side of it.
  ASSERT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureSplitLine, &up).ok());
  KorArray<KorScEdge*> edges;
  // Thresholds halfway between the equator's value and the next ring's.
  ASSERT_TRUE(
      op.extract_feature_lines(KorScMeshConstOp::FeatureSplitLine, -0.078, edges, nullptr, false, nullptr).ok());
  expect_ring(edges, sectors, 0.0);

  ASSERT_TRUE(op.init_feature_lines(KorScMeshConstOp::FeatureHighlight, &up).ok());
  edges.clear();
  ASSERT_TRUE(
      op.extract_feature_lines(KorScMeshConstOp::FeatureHighlight, kPi / 2 - 0.078, edges, nullptr, false, nullptr)
          .ok());
  expect_ring(edges, sectors, 0.0);
  // The angle to the up direction grows from the north pole to the south.
  EXPECT_NEAR(value_of(sphere.first_vertex()), 0.0, 1e-12);

  EXPECT_TRUE(op.extract_feature_lines(KorScMeshConstOp::FeatureSplitLine, std::nan(""), edges, nullptr, false, nullptr)
                  .failed());
  EXPECT_TRUE(op.init_feature_lines(static_cast<KorScMeshConstOp::FeatureType>(9)).failed());
}

// Cutting a polygon of n corners by diagonals gives n - 2 triangles and n - 3 new edges: four and
// three for this L. The outline edges must remain the same objects, or their attributes would be
// lost.
TEST(KorScMeshModOpRetriangulate, NonConvexFaceKeepsOutlineAndEdgeAttributes) {
  CountedAttrib::live = 0;
  KorScMesh1 mesh(0);
  const double xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};  // an L
  KorArray<KorScVertex*> v;
  for (const auto& p : xy) v.append(mesh.create_vertex(Kor3dPoint(p[0], p[1], 3)));
  KorScFace* face = mesh.create_face(v);
  ASSERT_TRUE(face->set_attribute(new CountedAttrib()));
  KorScEdge* side = v[2]->find_adj_edge(v[3]);
  ASSERT_TRUE(side->set_attribute(new CountedAttrib(23)));

  KorScMeshModOp op(&mesh);
  KorArray<KorScFace*> triangles;
  ASSERT_TRUE(op.retriangulate_face(face, &triangles).ok());
  EXPECT_EQ(triangles.size(), 4u);
  EXPECT_EQ(mesh.n_faces(), 4u);
  EXPECT_EQ(mesh.n_edges(), 6u + 3u);
  EXPECT_EQ(CountedAttrib::live, 1);  // the face's went with it, the edge's stayed
  EXPECT_EQ(v[2]->find_adj_edge(v[3]), side);
  EXPECT_TRUE(side->is_boundary());
  double area = 0.0;
  for (KorScFace* t : triangles) {
    EXPECT_EQ(t->n_vertices(), 3u);
    EXPECT_GT(t->area_vector().z(), 0.0);  // same turn as the L
    area += t->area();
  }
  EXPECT_NEAR(area, 3.0, 1e-12);
  // The reflex corner (1, 1) gets no outside diagonal: all triangles lie in the L.
  for (KorScFace* t : triangles) {
    // The square x > 1, y > 1 is the notch of the L. The triangle (2, 1), (1, 1), (1, 2) across it
    // would have its centroid at (1.33, 1.33).
    const Kor3dPoint c = t->centroid();
    EXPECT_FALSE(c.x() > 1.0 && c.y() > 1.0);
  }
  EXPECT_TRUE(mesh.check().ok());
  mesh.clear();
  EXPECT_EQ(CountedAttrib::live, 0);
}

TEST(KorScMeshModOpRetriangulate, RefusalsChangeNothing) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> sq = build_grid(mesh, 1, 1);  // face 0 1 3 2
  KorScFace* face = mesh.first_face();
  mesh.create_edge(sq[1], sq[2]);  // outside edge on the face's first diagonal 2-1
  KorScMeshModOp op(&mesh);
  // The other diagonal, 0-3, is free, yet the face is refused as a whole and stays the same
  // object.
  KorResult result = op.retriangulate_face(face, nullptr);
  EXPECT_TRUE(result.failed());
  EXPECT_TRUE(result.message().contains("diagonal")) << result.message().c_str();
  EXPECT_EQ(mesh.n_faces(), 1u);
  EXPECT_EQ(mesh.first_face(), face);

  KorArray<KorScVertex*> bow;
  // The two lobes cancel: the cross products of successive corners are 5, -6, 6 and -5, with sum
  // 0. create_face accepts such a cycle, so the operator has to turn it away itself.
  for (const auto& p : {Kor3dPoint(5, 0, 0), Kor3dPoint(6, 1, 0), Kor3dPoint(6, 0, 0), Kor3dPoint(5, 1, 0)})
    bow.append(mesh.create_vertex(p));
  KorScFace* crossed = mesh.create_face(bow);  // a bow tie: no net area
  result = op.retriangulate_face(crossed, nullptr);
  EXPECT_TRUE(result.message().contains("no area")) << result.message().c_str();

  KorScVertex* t0 = mesh.create_vertex(Kor3dPoint(9, 0, 0));
  KorScVertex* t1 = mesh.create_vertex(Kor3dPoint(10, 0, 0));
  KorScVertex* t2 = mesh.create_vertex(Kor3dPoint(9, 1, 0));
  // A triangle needs no cut: the call succeeds and lists the face itself.
  KorScFace* tri = mesh.create_face({t0, t1, t2});
  KorArray<KorScFace*> out;
  EXPECT_TRUE(op.retriangulate_face(tri, &out).ok());
  EXPECT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], tri);
  EXPECT_TRUE(op.retriangulate_face(nullptr, nullptr).failed());
  EXPECT_EQ(mesh.n_faces(), 3u);
  EXPECT_TRUE(mesh.check().ok());
}

}  // namespace
