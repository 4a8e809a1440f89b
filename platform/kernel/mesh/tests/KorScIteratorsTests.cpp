// Tests of the mesh iterators' documented orders, and of element-keyed hash
// maps walking in entry order.
#include <gtest/gtest.h>

#include <vector>

#include "KorHashMap.h"
#include "KorMeshTestSupport.h"
#include "KorScIterators.h"

namespace {

// Checks the order in which the mesh iterators visit elements. Each test builds a small mesh,
// walks an iterator with reset, done and next, and compares the sequence by tag or by pointer.
// Tags count up from 0 in creation order within a mesh, so the expected lists can be read as
// creation numbers. The last test applies the same idea to a hash map keyed by vertices.
template <class T>
std::vector<long> tags(KorIterator<T*>& it) {
  std::vector<long> out;
  for (it.reset(); !it.done(); it.next()) out.push_back(it.current_item()->tag());
  return out;
}

// Counterpart of tags for vertices already gathered in an array.
std::vector<long> tags_of(const KorArray<KorScVertex*>& vertices) {
  std::vector<long> out;
  for (const KorScVertex* v : vertices) out.push_back(v->tag());
  return out;
}

TEST(KorScIterators, MeshElementsInCreationOrderWithoutRemovedOnes) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v;
  for (int i = 0; i < 5; ++i) v.append(mesh.create_vertex(Kor3dPoint(i, 0, 0)));
  ASSERT_TRUE(mesh.remove_vertex(v[1]));
  ASSERT_TRUE(mesh.remove_vertex(v[4]));
  mesh.create_vertex(Kor3dPoint());
  KorScMeshVertexIterator vertices(&mesh);
  // Tags of removed vertices are not given out again: 1 and 4 are missing and the vertex made
  // after the removals has 5.
  EXPECT_EQ(tags(vertices), (std::vector<long>{0, 2, 3, 5}));
  EXPECT_EQ(vertices.first(), v[0]);

  mesh.create_edge(v[3], v[2]);
  mesh.create_edge(v[0], v[3]);
  mesh.create_face({v[0], v[2], v[3]});  // reuses both, adds 0-2
  KorScMeshEdgeIterator edges(&mesh);
  EXPECT_EQ(tags(edges), (std::vector<long>{0, 1, 2}));
  // The face reused this edge without turning it round, so it still starts at v[3].
  EXPECT_EQ(edges.first()->start_vertex(), v[3]);

  KorScMesh1 empty(0);
  KorScMeshFaceIterator none(&empty);
  EXPECT_TRUE(none.done());
  EXPECT_EQ(none.first(), nullptr);
  none.next();  // harmless when done
  EXPECT_TRUE(none.done());
}

TEST(KorScIterators, SelectedOnlyKeepsCreationOrder) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 2);
  // Selected out of order on purpose, so that selection order and creation order differ.
  for (int i : {7, 2, 5}) mesh.select(v[static_cast<std::size_t>(i)]);
  KorScMeshVertexIterator selected(&mesh, true);
  EXPECT_EQ(tags(selected), (std::vector<long>{2, 5, 7}));
  // Selecting vertices does not select the faces around them.
  KorScMeshFaceIterator no_faces(&mesh, true);
  EXPECT_TRUE(no_faces.done());
}

TEST(KorScIterators, FaceVerticesFromStartForwardAndBackward) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v;
  // The step of 1.2566 is about a fifth of a full turn, which gives a regular pentagon.
  for (int i = 0; i < 5; ++i) v.append(mesh.create_vertex(Kor3dPoint(std::cos(i * 1.2566), std::sin(i * 1.2566), 0)));
  KorScFace* f = mesh.create_face({v[0], v[1], v[2], v[3], v[4]});
  const struct {
    KorScVertex* start;
    int order;
    // Without a start vertex the walk begins at the first vertex of the face in both directions.
    // Going backward from v[3] it passes 0 and wraps round to 4.
    std::vector<long> expected;
  } cases[] = {{nullptr, 1, {0, 1, 2, 3, 4}},
               {v[3], 1, {3, 4, 0, 1, 2}},
               {v[3], -1, {3, 2, 1, 0, 4}},
               {nullptr, -1, {0, 4, 3, 2, 1}}};
  for (const auto& c : cases) {
    KorScFaceVertexIterator it(f, c.start, c.order);
    EXPECT_EQ(tags(it), c.expected);
  }
  KorScVertex1 stranger;
  // A start vertex that is not on the face is treated like none.
  KorScFaceVertexIterator from_stranger(f, &stranger, 1);
  EXPECT_EQ(from_stranger.first(), v[0]);
}

TEST(KorScIterators, FaceEdgesEachOnceInCyclicOrder) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 1);
  KorScFace* right = nullptr;
  KorScMeshFaceIterator faces(&mesh);
  // The loop leaves the last face, the right quad, in the variable.
  for (faces.reset(); !faces.done(); faces.next()) right = faces.current_item();  // 1 2 5 4
  KorScEdge* shared = v[1]->find_adj_edge(v[4]);
  KorScFaceEdgeIterator forward(right, shared, 1);
  std::vector<KorScEdge*> seen;
  std::vector<bool> reversed;
  for (forward.reset(); !forward.done(); forward.next()) {
    seen.push_back(forward.current_item());
    reversed.push_back(forward.current_reversed());
  }
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], shared);
  EXPECT_EQ(seen[1], v[1]->find_adj_edge(v[2]));
  EXPECT_EQ(seen[2], v[2]->find_adj_edge(v[5]));
  EXPECT_EQ(seen[3], v[5]->find_adj_edge(v[4]));
  // The left quad made the shared edge from 1 to 4; the right quad runs
  // through it from 4 to 1.
  EXPECT_EQ(reversed, (std::vector<bool>{true, false, false, false}));

  // The right quad runs 1, 2, 5, 4, so the edge before the shared one, 4 to 1, is the one from 5
  // to 4.
  KorScFaceEdgeIterator backward(right, shared, -1);
  backward.reset();
  backward.next();
  EXPECT_EQ(backward.current_item(), v[5]->find_adj_edge(v[4]));
  KorScFaceEdgeIterator left(mesh.first_face(), shared, 1);
  EXPECT_EQ(left.first(), shared);
  // The left quad runs from 1 to 4, the direction in which the edge was made.
  EXPECT_FALSE(left.current_reversed());
}

TEST(KorScIterators, VertexEdgesInAttachmentOrder) {
  KorScMesh1 mesh(0);
  KorScVertex* hub = mesh.create_vertex(Kor3dPoint());
  KorArray<KorScEdge*> spokes;
  for (int i = 0; i < 4; ++i) {
    KorScVertex* rim = mesh.create_vertex(Kor3dPoint(i, 1, 0));
    // The direction alternates so that the hub is the start of some edges and the end of others;
    // the walk must find both kinds.
    spokes.append(i % 2 ? mesh.create_edge(rim, hub) : mesh.create_edge(hub, rim));
  }
  ASSERT_TRUE(mesh.remove_edge(spokes[1]));
  KorScVertexAdjEdgeIterator it(hub);
  std::vector<KorScEdge*> order;
  for (it.reset(); !it.done(); it.next()) order.push_back(it.current_item());
  // Removing a spoke closes the gap without reordering the others.
  EXPECT_EQ(order, (std::vector<KorScEdge*>{spokes[0], spokes[2], spokes[3]}));
}

TEST(KorScIterators, EdgeFacesAndFaceAcross) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 1);
  KorScFace* left = mesh.first_face();
  KorScEdge* shared = v[1]->find_adj_edge(v[4]);
  KorScFace* right = shared->other_face(left);
  ASSERT_NE(right, nullptr);

  KorScEdgeAdjFaceIterator all(shared, nullptr);
  std::vector<KorScFace*> faces;
  for (all.reset(); !all.done(); all.next()) faces.push_back(all.current_item());
  EXPECT_EQ(faces, (std::vector<KorScFace*>{left, right}));

  // The face passed in is left out, so the walk gives only the faces across the edge.
  KorScEdgeAdjFaceIterator from_right(shared, right);
  EXPECT_EQ(from_right.first(), left);
  from_right.next();
  EXPECT_TRUE(from_right.done());

  KorScEdge* boundary = v[0]->find_adj_edge(v[1]);
  // Only the left quad borders this edge, so nothing is left once it is excluded.
  KorScEdgeAdjFaceIterator across_boundary(boundary, left);
  EXPECT_TRUE(across_boundary.done());
  EXPECT_EQ(across_boundary.first(), nullptr);
}

TEST(KorScIterators, VertexFacesDistinctInWalkOrder) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 2);  // centre vertex 4 has four quads
  KorScVertexAdjFaceIterator it(v[4]);
  std::vector<long> seen;
  for (it.reset(); !it.done(); it.next()) seen.push_back(it.current_item()->tag());
  // The count of four shows that no quad is met twice, although each touches two of the edges at
  // the centre. Only the first two places of the order are fixed below.
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(v[4]->n_adj_faces(), 4u);
  EXPECT_EQ(v[0]->n_adj_faces(), 1u);
  // v4's first edge is 1-4 (made by quad 0), whose faces are quads 0 and 1.
  EXPECT_EQ(seen[0], 0);
  EXPECT_EQ(seen[1], 1);
}

TEST(KorScIterators, ElementKeyedMapsWalkInEntryOrder) {
  KorScMesh1 mesh(0);
  // With ny = 0 the grid is a single row of four vertices without faces.
  KorArray<KorScVertex*> v = build_grid(mesh, 3, 0);
  KorScHashMap<KorScVertex*, int> map;
  // The condition tests i before lowering it, so the unsigned counter runs 3, 2, 1, 0 and stops
  // without wrapping into the body. The entry order is thus the reverse of the creation order.
  for (std::size_t i = v.size(); i-- > 0;) map.enter(v[i], static_cast<int>(i));
  map.enter(v[2], 20);  // replaces, keeps the position
  map.release(v[3]);
  KorArray<KorScVertex*> walked;
  KorScHashMapIterator<KorScVertex*, int> it(map);
  for (it.reset(); !it.done(); it.next()) walked.append(it.key());
  // Entered as 3, 2, 1, 0; entering 2 again leaves it in place and releasing 3 takes away the
  // front.
  EXPECT_EQ(tags_of(walked), (std::vector<long>{2, 1, 0}));
  EXPECT_EQ(map.retrieve(v[2]), 20);
  // A missing key gives 0, which is also the value stored for v[0], so the result alone does not
  // tell the two apart.
  EXPECT_EQ(map.retrieve(v[3]), 0);
}

}  // namespace
