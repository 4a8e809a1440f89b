// Tests of building and removing mesh elements: edge reuse by faces, the
// structure rules and their refusals, removal rules, tags and the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "KorMeshTestSupport.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

TEST(KorScMeshBuild, FaceCreatesMissingEdgesAlongItsCycle) {
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(1, 0, 0));
  KorScVertex* c = mesh.create_vertex(Kor3dPoint(0, 1, 0));
  // Starts as a failure, so that ok() below proves that create_face also writes its success into
  // the result.
  KorResult result = KorResult::failure("unset");
  KorScFace* f = mesh.create_face({a, b, c}, &result);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(mesh.n_edges(), 3u);
  // New edges run the way the cycle does, hence none is reversed. At i = 2 the index i + 1 = 3
  // wraps round to vertex 0, which checks the closing edge c -> a as well.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(f->edge(i)->start_vertex(), f->vertex(i)) << i;
    EXPECT_EQ(f->edge(i)->end_vertex(), f->vertex(i + 1)) << i;
    EXPECT_FALSE(f->edge_reversed(i));
    EXPECT_TRUE(f->edge(i)->is_boundary());
  }
  EXPECT_TRUE(mesh.check().ok()) << mesh.check().message().c_str();
}

// An edge joins its two vertices whatever its direction; a face that runs against it records that
// in edge_reversed instead of getting a second edge. Here f1 closes from c to a against the edge a
// -> c, and f2 starts along it.
TEST(KorScMeshBuild, FaceReusesExistingEdgeInEitherDirection) {
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(1, 0, 0));
  KorScVertex* c = mesh.create_vertex(Kor3dPoint(1, 1, 0));
  KorScVertex* d = mesh.create_vertex(Kor3dPoint(0, 1, 0));
  KorScVertex* e = mesh.create_vertex(Kor3dPoint(2, 0, 0));
  KorScEdge* ac = mesh.create_edge(a, c);  // made before any face, from a to c
  ASSERT_NE(ac, nullptr);

  KorScFace* f1 = mesh.create_face({a, b, c});  // uses the edge from c to a
  KorScFace* f2 = mesh.create_face({a, c, d});  // runs a -> c, with the edge
  ASSERT_NE(f1, nullptr);
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(mesh.n_edges(), 5u);  // ab bc ca(=ac) cd da
  EXPECT_EQ(f1->edge(2), ac);
  EXPECT_TRUE(f1->edge_reversed(2));
  EXPECT_EQ(f2->edge(0), ac);
  EXPECT_FALSE(f2->edge_reversed(0));
  EXPECT_TRUE(ac->is_inner());
  EXPECT_EQ(ac->other_face(f1), f2);

  // Same direction as an existing face's use of the edge: still reused.
  KorScFace* f3 = mesh.create_face({b, e, c});
  ASSERT_NE(f3, nullptr);
  EXPECT_EQ(f3->edge(2), f1->edge(1));  // c -> b of f3 is b -> c of f1
  // Five edges were there before; f3 adds only b-e and e-c.
  EXPECT_EQ(mesh.n_edges(), 7u);
  EXPECT_TRUE(mesh.check().ok()) << mesh.check().message().c_str();
}

// On a closed surface whose faces all turn the same way, the two faces at an edge run along it in
// opposite directions. The test checks this on the edges, then checks with the normals that the
// common turn is the outward one.
TEST(KorScMeshBuild, CubeHasTwelveEdgesEachUsedOnceInEachDirection) {
  KorScMesh1 mesh(0);
  build_cube(mesh);
  EXPECT_EQ(mesh.n_vertices(), 8u);
  EXPECT_EQ(mesh.n_edges(), 12u);
  EXPECT_EQ(mesh.n_faces(), 6u);
  KorScMeshEdgeIterator edges(&mesh);
  for (edges.reset(); !edges.done(); edges.next()) {
    KorScEdge* e = edges.current_item();
    ASSERT_TRUE(e->is_inner());
    const KorScFace* f0 = e->adj_face(0);
    const KorScFace* f1 = e->adj_face(1);
    // index_of gives a signed position, as it can answer -1, and edge_reversed takes an unsigned
    // one, hence the casts. The edge comes from the face's own adjacency, so it is found.
    EXPECT_NE(f0->edge_reversed(static_cast<std::size_t>(f0->index_of(e))),
              f1->edge_reversed(static_cast<std::size_t>(f1->index_of(e))));
  }
  KorScMeshFaceIterator faces(&mesh);
  for (faces.reset(); !faces.done(); faces.next()) {
    const KorScFace* f = faces.current_item();
    Kor3dDirection n;
    ASSERT_TRUE(f->normal(n));
    // The % operator is the dot product here. The vector runs from the cube's centre to the face's
    // centroid, so a positive product means an outward normal.
    EXPECT_GT(n % (f->centroid() - Kor3dPoint(0.5, 0.5, 0.5)), 0.0) << "face " << f->tag() << " points inwards";
    EXPECT_DOUBLE_EQ(f->area(), 1.0);
  }
  KorScMeshVertexIterator vertices(&mesh);
  for (vertices.reset(); !vertices.done(); vertices.next()) {
    EXPECT_FALSE(vertices.current_item()->is_boundary());
    EXPECT_EQ(vertices.current_item()->n_adj_edges(), 3u);
    EXPECT_EQ(vertices.current_item()->n_adj_faces(), 3u);
  }
  EXPECT_TRUE(mesh.check().ok());
}

// Each case builds on a fresh mesh holding a triangle (0, 1, 2), a second
// triangle (0, 2, 3) over its edge 0-2, a lone vertex 4 and a vertex of
// another mesh; the face to create must be refused with the named reason and
// the mesh stays as it was.
struct FaceRefusal {
  // Becomes the last part of the test's name through the naming function at the end of the
  // instantiation, so it may hold only letters, digits and underscores and must be unique.
  const char* name;
  // Builds the cycle when the test runs, because the vertices do not exist yet when the parameters
  // are made. It gets the five vertices of the fresh mesh and the one from the other mesh.
  std::function<KorArray<KorScVertex*>(const KorArray<KorScVertex*>& v, KorScVertex* foreign)> cycle;
  // Part of the message that create_face must give; it is searched for inside the text, not
  // compared with the whole.
  const char* reason;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// struct would be shown as raw bytes.
void PrintTo(const FaceRefusal& c, std::ostream* os) {
  *os << c.name;
}

class KorScMeshFaceRefusal : public ::testing::TestWithParam<FaceRefusal> {};

TEST_P(KorScMeshFaceRefusal, IsRefusedWithReasonAndChangesNothing) {
  KorScMesh1 other(0);
  KorScVertex* foreign = other.create_vertex(Kor3dPoint(9, 9, 9));
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v;
  // The points are (0, 0), (1, 0), (0, 1), (1, 1) and (0, 2). The two triangles below leave vertex
  // 4 without edges and give edge 0-2 its full two faces.
  for (int i = 0; i < 5; ++i) v.append(mesh.create_vertex(Kor3dPoint(i % 2, i / 2, 0)));
  ASSERT_NE(mesh.create_face({v[0], v[1], v[2]}), nullptr);
  ASSERT_NE(mesh.create_face({v[0], v[2], v[3]}), nullptr);

  KorResult result;
  EXPECT_EQ(mesh.create_face(GetParam().cycle(v, foreign), &result), nullptr);
  EXPECT_TRUE(result.failed());
  EXPECT_TRUE(result.message().contains(GetParam().reason)) << result.message().c_str();
  // The edge count matters as much as the face count: a refusal found halfway along the cycle must
  // not leave edges made for its earlier sides. The five are 0-1, 1-2, 2-0, 2-3 and 3-0.
  EXPECT_EQ(mesh.n_faces(), 2u);
  EXPECT_EQ(mesh.n_edges(), 5u);
  EXPECT_TRUE(mesh.check().ok());
}

INSTANTIATE_TEST_SUITE_P(Cases, KorScMeshFaceRefusal,
                         ::testing::Values(FaceRefusal{"RepeatedVertex",
                                                       [](auto& v, auto*) {
                                                         // The numbers in the expected message are positions
                                                         // in the cycle, not tags: v[4] stands at positions 1
                                                         // and 3.
                                                         return KorArray<KorScVertex*>{v[1], v[4], v[3], v[4]};
                                                       },
                                                       "vertex 3 repeats vertex 1"},
                                           FaceRefusal{"RepeatedNeighbour",
                                                       [](auto& v, auto*) {
                                                         // Two equal neighbours would need an edge from a
                                                         // vertex to itself. The case is reported as a
                                                         // repeated vertex, before any talk of edges.
                                                         return KorArray<KorScVertex*>{v[1], v[1], v[4]};
                                                       },
                                                       "vertex 1 repeats vertex 0"},
                                           FaceRefusal{"TwoVertices",
                                                       [](auto& v, auto*) {
                                                         return KorArray<KorScVertex*>{v[1], v[4]};
                                                       },
                                                       "at least three vertices"},
                                           FaceRefusal{"NoVertices",
                                                       [](auto&, auto*) { return KorArray<KorScVertex*>{}; },
                                                       "at least three vertices"},
                                           FaceRefusal{"NullVertex",
                                                       [](auto& v, auto*) {
                                                         return KorArray<KorScVertex*>{v[1], nullptr, v[4]};
                                                       },
                                                       "vertex 1 is null"},
                                           FaceRefusal{"ForeignVertex",
                                                       [](auto& v, auto* f) {
                                                         // The two valid vertices come first, so the foreign
                                                         // one is found only at position 2, after a side that
                                                         // would need a new edge.
                                                         return KorArray<KorScVertex*>{v[1], v[4], f};
                                                       },
                                                       "vertex 2 does not belong to this mesh"},
                                           FaceRefusal{"ThirdFaceOnEdge",
                                                       [](auto& v, auto*) {
                                                         // The first side, 2-0, is the edge shared by both
                                                         // triangles, so a third face cannot use it in either
                                                         // direction.
                                                         return KorArray<KorScVertex*>{v[2], v[0], v[4]};
                                                       },
                                                       "already has two faces"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KorScMeshBuild, EdgeRefusals) {
  KorScMesh1 other(0);
  KorScVertex* foreign = other.create_vertex(Kor3dPoint());
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(0, 0, 0));
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(1, 0, 0));
  ASSERT_NE(mesh.create_edge(a, b), nullptr);
  // The pairs (b, a) and (a, b) are both refused: an edge from a to b already joins the two
  // vertices, and the direction asked for makes no difference.
  const struct {
    KorScVertex* start;
    KorScVertex* end;
    const char* reason;
  } cases[] = {{a, a, "same vertex"},
               {b, a, "already joins"},
               {a, b, "already joins"},
               {a, nullptr, "is null"},
               {foreign, a, "does not belong to this mesh"}};
  for (const auto& c : cases) {
    // A new result for each case, so that a message left from the case before cannot satisfy the
    // check.
    KorResult result;
    EXPECT_EQ(mesh.create_edge(c.start, c.end, &result), nullptr) << c.reason;
    EXPECT_TRUE(result.message().contains(c.reason)) << result.message().c_str();
  }
  EXPECT_EQ(mesh.n_edges(), 1u);
}

// One NaN or infinite coordinate is enough for a refusal, on creation as well as on a later move.
// A refused move returns false and keeps the old point, and the vertex can still be moved
// afterwards.
TEST(KorScMeshBuild, NonFinitePointsAreRefused) {
  KorScMesh1 mesh(0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  KorResult result;
  EXPECT_EQ(mesh.create_vertex(Kor3dPoint(nan, 0, 0), &result), nullptr);
  EXPECT_TRUE(result.failed());
  // The result argument may be left out; the null return alone then tells of the refusal.
  EXPECT_EQ(mesh.create_vertex(Kor3dPoint(0, 0, -inf)), nullptr);
  EXPECT_EQ(mesh.n_vertices(), 0u);
  KorScVertex* v = mesh.create_vertex(Kor3dPoint(1, 2, 3));
  EXPECT_FALSE(v->set_geometry(Kor3dPoint(0, nan, 0)));
  EXPECT_EQ(v->geometry(), Kor3dPoint(1, 2, 3));
  EXPECT_TRUE(v->set_geometry(Kor3dPoint(4, 5, 6)));
  EXPECT_EQ(v->geometry(), Kor3dPoint(4, 5, 6));
}

// Two quads with a common side have seven edges. Removing the left one takes the three that only
// it used, 0-1, 3-4 and 0-3, while the shared edge keeps its object and merely loses one face.
// Vertices are not removed, even when they end up with no edge, as 0 and 3 do.
TEST(KorScMeshRemove, FaceTakesItsUnsharedEdgesAndLeavesVertices) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 1);  // two quads sharing edge 1-4
  KorScFace* left = mesh.first_face();
  KorScEdge* shared = v[1]->find_adj_edge(v[4]);
  ASSERT_TRUE(shared && shared->is_inner());
  ASSERT_TRUE(mesh.remove_face(left));
  EXPECT_EQ(mesh.n_faces(), 1u);
  EXPECT_EQ(mesh.n_edges(), 4u);  // the right quad's edges, the shared one now a boundary edge
  EXPECT_TRUE(shared->is_boundary());
  EXPECT_EQ(v[0]->n_adj_edges(), 0u);
  EXPECT_EQ(v[3]->n_adj_edges(), 0u);
  EXPECT_EQ(mesh.n_vertices(), 6u);
  EXPECT_TRUE(mesh.check().ok());
}

// Elements go from the top down: a vertex with edges and an edge with faces are both refused, so
// nothing is left pointing at a removed element. The message gives the number of users that stand
// in the way.
TEST(KorScMeshRemove, VertexWithEdgesAndEdgeWithFacesAreRefused) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 1, 1);
  KorResult result;
  EXPECT_FALSE(mesh.remove_vertex(v[0], &result));
  EXPECT_TRUE(result.message().contains("still has 2 edge(s)")) << result.message().c_str();
  KorScEdge* e = v[0]->find_adj_edge(v[1]);
  EXPECT_FALSE(mesh.remove_edge(e, &result));
  EXPECT_TRUE(result.message().contains("used by 1 face(s)")) << result.message().c_str();
  EXPECT_EQ(mesh.n_vertices(), 4u);
  EXPECT_EQ(mesh.n_edges(), 4u);

  KorScMesh1 other(0);
  // The face belongs to the first mesh, so the other one refuses it and leaves it alone. A null
  // face is refused too, here without a result to write to.
  EXPECT_FALSE(other.remove_face(mesh.first_face(), &result));
  EXPECT_TRUE(result.message().contains("does not belong to this mesh"));
  EXPECT_FALSE(mesh.remove_face(nullptr));
  EXPECT_EQ(mesh.n_faces(), 1u);

  // Face, then the face-less vertices: the mesh empties.
  ASSERT_TRUE(mesh.remove_face(mesh.first_face()));
  EXPECT_EQ(mesh.n_edges(), 0u);
  // This works only now: the face has taken its four edges along, so the vertices are free.
  for (KorScVertex* x : v) EXPECT_TRUE(mesh.remove_vertex(x, &result)) << result.message().c_str();
  EXPECT_TRUE(mesh.is_empty());
  EXPECT_TRUE(mesh.check().ok());
}

TEST(KorScMeshRemove, CurveMeshEdgeThenFreeVertex) {
  // A chain of two curve edges sharing vertex b; removing the second edge
  // leaves c free, which can then go.
  KorScMesh1 mesh(0);
  // All three vertices lie at the same point. Vertices are told apart as objects, not by position,
  // so edges between them are still possible.
  KorScVertex* a = mesh.create_vertex(Kor3dPoint());
  KorScVertex* b = mesh.create_vertex(Kor3dPoint());
  KorScVertex* c = mesh.create_vertex(Kor3dPoint());
  KorScEdge* ab = mesh.create_edge(a, b);
  KorScEdge* bc = mesh.create_edge(b, c);
  ASSERT_TRUE(ab && bc && ab->is_wire());
  EXPECT_TRUE(mesh.remove_edge(bc));
  EXPECT_EQ(b->n_adj_edges(), 1u);
  EXPECT_TRUE(mesh.remove_vertex(c));
  // Vertex b still carries the edge ab and is refused, so a and b are the two left.
  EXPECT_FALSE(mesh.remove_vertex(b));
  EXPECT_EQ(mesh.n_vertices(), 2u);
  EXPECT_TRUE(mesh.check().ok());
}

TEST(KorScMeshRemove, ReplacingAFaceKeepsSharedEdgeAndItsAttribute) {
  // The way faces are edited: remove a face, create one over a new cycle.
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 1);
  // The counter is static and shared with other tests, so it is set to zero before the first
  // attribute is made here.
  CountedAttrib::live = 0;
  KorScEdge* shared = v[1]->find_adj_edge(v[4]);
  ASSERT_TRUE(shared->set_attribute(new CountedAttrib(7)));
  KorScFace* right = nullptr;
  KorScMeshFaceIterator faces(&mesh);
  // The iteration ends on the face created last, which is the right quad with the cycle 1, 2, 5,
  // 4.
  for (faces.reset(); !faces.done(); faces.next()) right = faces.current_item();
  ASSERT_TRUE(right->next_edge(v[2])->set_attribute(new CountedAttrib(8)));  // edge 2-5, only the right quad's
  EXPECT_EQ(CountedAttrib::live, 2);

  KorScVertex* extra = mesh.create_vertex(Kor3dPoint(3, 0.5, 0));
  // The left quad still uses edge 1-4, so that edge and its attribute survive the gap between the
  // two faces. Edge 2-5 has no other face and is deleted with its attribute.
  ASSERT_TRUE(mesh.remove_face(right));
  EXPECT_EQ(CountedAttrib::live, 1);  // edge 2-5 went with the face
  // The new cycle goes round by the extra vertex instead of straight from 2 to 5. Its closing side
  // runs from 4 to 1 and must pick up the existing shared edge.
  KorScFace* wider = mesh.create_face({v[1], v[2], extra, v[5], v[4]});
  ASSERT_NE(wider, nullptr);
  EXPECT_EQ(wider->next_edge(v[4]), shared);
  ASSERT_NE(shared->attribute(), nullptr);
  EXPECT_EQ(static_cast<CountedAttrib*>(shared->attribute())->id, 7);
  EXPECT_TRUE(shared->is_inner());
  EXPECT_TRUE(mesh.check().ok());
}

TEST(KorScMeshRemove, ReplaceFaceGluesOneSquareOntoAnother) {
  // Square A (0..1) and square B (2..3) apart; B is replaced by a face over
  // A's right side, as when B's left side is glued onto A's right side.
  CountedAttrib::live = 0;
  {
    KorScMesh1 mesh(0);
    KorArray<KorScVertex*> a, b;
    for (const auto& p : {Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0), Kor3dPoint(0, 1, 0)})
      a.append(mesh.create_vertex(p));
    for (const auto& p : {Kor3dPoint(2, 0, 0), Kor3dPoint(3, 0, 0), Kor3dPoint(3, 1, 0), Kor3dPoint(2, 1, 0)})
      b.append(mesh.create_vertex(p));
    KorScFace* fa = mesh.create_face(a);
    KorScFace* fb = mesh.create_face(b);
    KorScEdge* right_of_a = a[1]->find_adj_edge(a[2]);
    KorScEdge* kept = b[1]->find_adj_edge(b[2]);
    // The ids tell the four fates apart: 1 on the side to be glued to, 2 on a side of B that
    // stays, 3 on the side of B that goes, and 4 on the face being replaced.
    ASSERT_TRUE(right_of_a->set_attribute(new CountedAttrib(1)));
    ASSERT_TRUE(kept->set_attribute(new CountedAttrib(2)));
    ASSERT_TRUE(b[3]->find_adj_edge(b[0])->set_attribute(new CountedAttrib(3)));  // B's left side
    ASSERT_TRUE(fb->set_attribute(new CountedAttrib(4)));

    // The sides of the new cycle are a1-b1 (new), b1-b2 (kept from B), b2-a2 (new) and a2-a1 (A's
    // right side). B's old left corners b[0] and b[3] are no longer used by any face.
    KorScFace* glued = mesh.replace_face(fb, {a[1], b[1], b[2], a[2]});
    ASSERT_NE(glued, nullptr);
    EXPECT_EQ(mesh.n_faces(), 2u);
    EXPECT_TRUE(right_of_a->is_inner());
    EXPECT_EQ(right_of_a->other_face(fa), glued);
    EXPECT_EQ(b[1]->find_adj_edge(b[2]), kept);                         // reused with its attribute
    EXPECT_EQ(static_cast<CountedAttrib*>(glued->attribute())->id, 4);  // moved over
    EXPECT_EQ(b[0]->n_adj_edges(), 0u);
    EXPECT_EQ(b[3]->n_adj_edges(), 0u);
    // Left are the attributes 1, 2 and 4. The face's own was handed over to the new face, not
    // copied, otherwise the count would be higher.
    EXPECT_EQ(CountedAttrib::live, 3);  // B's left side went
    EXPECT_TRUE(mesh.remove_vertex(b[0]));
    EXPECT_TRUE(mesh.remove_vertex(b[3]));
    EXPECT_TRUE(mesh.check().ok());

    // A refused replacement leaves the face as it was.
    KorScVertex* c = mesh.create_vertex(Kor3dPoint(1, 2, 0));
    KorScFace* third = mesh.create_face({a[2], a[1], c});
    ASSERT_EQ(third, nullptr);  // a[1]-a[2] already has two faces
    KorResult result;
    // The cycle is checked before the old face is touched: vertex 2 repeats vertex 1, and fa still
    // has its four corners. The message names replace_face, not create_face.
    EXPECT_EQ(mesh.replace_face(fa, {a[0], a[1], a[1]}, &result), nullptr);
    EXPECT_TRUE(result.message().contains("replace_face: vertex 2 repeats vertex 1")) << result.message().c_str();
    EXPECT_EQ(mesh.first_face(), fa);
    EXPECT_EQ(fa->n_vertices(), 4u);
    // Its own edge does not count against the new cycle.
    KorScFace* smaller = mesh.replace_face(fa, {a[1], a[2], a[3]}, &result);
    ASSERT_NE(smaller, nullptr) << result.message().c_str();
    EXPECT_TRUE(right_of_a->is_inner());
    EXPECT_EQ(a[0]->n_adj_edges(), 0u);
    EXPECT_TRUE(mesh.check().ok());
  }
  EXPECT_EQ(CountedAttrib::live, 0);
}

// A tag stays with its element and is not a position: after the vertex with tag 1 is removed, the
// next one gets 2. So a stored tag cannot come to mean a different vertex while the mesh is being
// edited.
TEST(KorScMeshBuild, TagsCountInCreationOrderAndAreNotReused) {
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint());
  KorScVertex* b = mesh.create_vertex(Kor3dPoint());
  EXPECT_EQ(a->tag(), 0);
  EXPECT_EQ(b->tag(), 1);
  EXPECT_EQ(a->mesh(), &mesh);
  ASSERT_TRUE(mesh.remove_vertex(b));
  EXPECT_EQ(mesh.create_vertex(Kor3dPoint())->tag(), 2);
  mesh.clear();
  EXPECT_TRUE(mesh.is_empty());
  EXPECT_EQ(mesh.n_edges() + mesh.n_faces(), 0u);
  // A vertex made outside a mesh has no owner and the tag -1, and the mesh does not count it as
  // its own.
  KorScVertex1 free_vertex(Kor3dPoint(1, 1, 1));
  EXPECT_EQ(free_vertex.mesh(), nullptr);
  EXPECT_EQ(free_vertex.tag(), -1);
  EXPECT_FALSE(mesh.contains(&free_vertex));
}

// The stamp lets a caller notice that the elements have changed since it last looked. Even two
// empty meshes have different stamps, so a stamp kept from one mesh cannot match another.
TEST(KorScMeshBuild, StructureStampChangesWithElementsOnlyAndIsNeverShared) {
  KorScMesh1 mesh(0);
  KorScMesh1 other(0);
  EXPECT_NE(mesh.structure_stamp(), other.structure_stamp());
  std::vector<std::uint64_t> seen{mesh.structure_stamp(), other.structure_stamp()};
  // True if the stamp differs from all seen so far, not just from the last one, which also catches
  // a return to an older value. A call records the current stamp, so the next call asks about the
  // time since this one.
  auto changed = [&]() {
    const std::uint64_t now = mesh.structure_stamp();
    const bool fresh = std::find(seen.begin(), seen.end(), now) == seen.end();
    seen.push_back(now);
    return fresh;
  };
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(0, 0, 0));
  EXPECT_TRUE(changed());
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(1, 0, 0));
  KorScVertex* c = mesh.create_vertex(Kor3dPoint(0, 1, 0));
  KorScFace* face = mesh.create_face(KorArray<KorScVertex*>{a, b, c});
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(changed());
  // Points and selection are no structure.
  ASSERT_TRUE(a->set_geometry(Kor3dPoint(0, 0, 3)));
  mesh.select(face);
  mesh.reset_selection();
  EXPECT_FALSE(changed());
  // The same three vertices in the opposite turn: the counts stay equal, but the face is a new
  // one, so the stamp must change.
  ASSERT_NE(mesh.replace_face(face, KorArray<KorScVertex*>{a, c, b}), nullptr);
  EXPECT_TRUE(changed());
  ASSERT_TRUE(mesh.remove_face(mesh.first_face()));
  EXPECT_TRUE(changed());
  mesh.clear();
  EXPECT_TRUE(changed());
}

// The selected elements sit at the first, middle and last places of their kinds, so a reset that
// stops early would miss one. Both the mesh's own view and the flags on the elements are checked,
// as the two could disagree.
TEST(KorScMeshBuild, ResetSelectionDeselectsEveryKindWhereverItIs) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v;
  for (int i = 0; i < 6; ++i) v.append(mesh.create_vertex(Kor3dPoint(i % 3, i / 3, 0)));
  ASSERT_NE(mesh.create_face(KorArray<KorScVertex*>{v[0], v[1], v[4], v[3]}), nullptr);
  ASSERT_NE(mesh.create_face(KorArray<KorScVertex*>{v[1], v[2], v[5], v[4]}), nullptr);
  // The last vertex, a middle edge and the last face selected.
  mesh.select(v[5]);
  mesh.select(v[0]);
  KorScEdge* edge = v[1]->find_adj_edge(v[4]);
  ASSERT_NE(edge, nullptr);
  mesh.select(edge);
  KorScFace* last = nullptr;
  // The iterator can be used straight after construction; reset() is needed only to walk again.
  for (KorScMeshFaceIterator it(&mesh); !it.done(); it.next()) last = it.current_item();
  mesh.select(last);
  ASSERT_TRUE(mesh.anything_selected());
  EXPECT_TRUE(mesh.reset_selection());
  EXPECT_FALSE(mesh.anything_selected());
  for (KorScMeshVertexIterator it(&mesh); !it.done(); it.next()) EXPECT_FALSE(it.current_item()->is_selected());
  for (KorScMeshEdgeIterator it(&mesh); !it.done(); it.next()) EXPECT_FALSE(it.current_item()->is_selected());
  for (KorScMeshFaceIterator it(&mesh); !it.done(); it.next()) EXPECT_FALSE(it.current_item()->is_selected());
  EXPECT_TRUE(mesh.check().ok());
}

// A vertex number is the current position in the iteration, unlike a tag, and so closes up when an
// earlier vertex is removed. vertex_number and vertex_by_number must stay inverse to each other
// after each change.
TEST(KorScMeshBuild, VertexNumbersFollowTheVertexOrderThroughCreationsAndRemovals) {
  KorScMesh1 mesh(0);
  KorScMesh1 other(0);
  KorScVertex* foreign = other.create_vertex(Kor3dPoint());
  // The numbers the iteration gives, checked both ways after every change.
  auto expect_numbers = [&](const char* when) {
    long k = 0;
    for (KorScMeshVertexIterator it(&mesh); !it.done(); it.next(), ++k) {
      EXPECT_EQ(mesh.vertex_number(it.current_item()), k) << when;
      EXPECT_EQ(mesh.vertex_by_number(static_cast<std::size_t>(k)), it.current_item()) << when;
    }
    // After the loop k is the number of vertices, one past the last valid number, and has to give
    // null.
    EXPECT_EQ(mesh.vertex_by_number(static_cast<std::size_t>(k)), nullptr) << when;
  };
  std::vector<KorScVertex*> v;
  for (int i = 0; i < 6; ++i) v.push_back(mesh.create_vertex(Kor3dPoint(i, 0, 0)));
  expect_numbers("created");
  ASSERT_TRUE(mesh.remove_vertex(v[1]));
  ASSERT_TRUE(mesh.remove_vertex(v[4]));
  expect_numbers("two removed");
  // Vertices 0, 2, 3 and 5 are left, so v[5] moves up from number 5 to 3, and the next vertex
  // created gets 4.
  EXPECT_EQ(mesh.vertex_number(v[5]), 3);
  v.push_back(mesh.create_vertex(Kor3dPoint(9, 0, 0)));
  expect_numbers("one more");
  EXPECT_EQ(mesh.vertex_number(v.back()), 4);
  EXPECT_EQ(mesh.vertex_number(foreign), -1);
  EXPECT_EQ(mesh.vertex_number(nullptr), -1);
  mesh.clear();
  EXPECT_EQ(mesh.vertex_by_number(0), nullptr);
  mesh.create_vertex(Kor3dPoint());
  expect_numbers("after clearing");
}

// The cycle 0, 1, 3, 2 wraps round: before vertex 0 comes 2, and the edge after 2 is also the edge
// before 0. Index 5 on four corners means 5 - 4 = 1.
TEST(KorScMeshBuild, FaceNeighbourQueries) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 1, 1);  // face 0 1 3 2
  KorScFace* f = mesh.first_face();
  EXPECT_EQ(f->next_vertex(v[1]), v[3]);
  EXPECT_EQ(f->prev_vertex(v[0]), v[2]);
  EXPECT_EQ(f->next_edge(v[2]), v[2]->find_adj_edge(v[0]));
  EXPECT_EQ(f->prev_edge(v[0]), v[2]->find_adj_edge(v[0]));
  EXPECT_EQ(f->vertex(5), v[1]);  // cyclic index
  KorScVertex1 outside;
  EXPECT_EQ(f->next_vertex(&outside), nullptr);
  EXPECT_EQ(f->index_of(&outside), -1);
  // Vertices 0 and 3 are opposite corners. They share a face but no edge, so there is nothing to
  // find, and a vertex has no edge to itself.
  EXPECT_EQ(v[0]->find_adj_edge(v[3]), nullptr);
  EXPECT_EQ(v[0]->find_adj_edge(v[0]), nullptr);
  EXPECT_TRUE(v[0]->is_boundary());
  EXPECT_EQ(f->centroid(), Kor3dPoint(0.5, 0.5, 0));
}

}  // namespace

namespace {

// A 12 x 12 vertex grid of quads with a bumpy height.
KorScMesh1* moves_grid_mesh() {
  // The caller takes over the mesh and has to delete it; the tests below put it into a unique_ptr
  // at once.
  auto* mesh = new KorScMesh1(0);
  constexpr int n = 12;
  KorArray<KorScVertex*> v;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) v.append(mesh->create_vertex(Kor3dPoint(i, j, std::sin(0.9 * i + 0.4 * j))));
  // The vertex at (i, j) has the number 12 * j + i. A quad takes k, k + 1, k + 13 and k + 12, so
  // the first is 0, 1, 13, 12, and there are 11 * 11 = 121 of them.
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i)
      mesh->create_face(KorArray<KorScVertex*>{v[n * j + i], v[n * j + i + 1], v[n * j + i + n + 1], v[n * j + i + n]});
  return mesh;
}

// Takes the box from all points afresh, as a measure that does not depend on anything bbox() may
// have kept from before.
Kor3dBBox moves_brute_box(const KorScMesh& mesh) {
  Kor3dBBox box;
  for (KorScMeshVertexIterator it(&mesh); !it.done(); it.next()) box.add(it.current_item()->point());
  return box;
}

}  // namespace

// A caller keeps a geometry serial and later asks which vertices have moved since then. A true
// answer gives the complete list, empty if nothing moved. False means that the log no longer
// covers the time, and the caller has to treat all vertices as changed.
TEST(KorScMeshMoves, TheLogNamesTheMovedVerticesUntilItCannotTell) {
  std::unique_ptr<KorScMesh1> mesh(moves_grid_mesh());
  // Number 3 is the grid vertex (3, 0) and number 70 = 12 * 5 + 10 the vertex (10, 5), so the
  // moves below change only their heights.
  KorScVertex* a = mesh->vertex_by_number(3);
  KorScVertex* b = mesh->vertex_by_number(70);
  std::vector<const KorScVertex*> moved;
  const std::uint64_t start = mesh->geometry_serial();
  ASSERT_TRUE(mesh->moved_vertices_since(start, moved));
  EXPECT_TRUE(moved.empty());
  ASSERT_TRUE(a->set_geometry(Kor3dPoint(3, 0, 5)));
  const std::uint64_t after_a = mesh->geometry_serial();
  ASSERT_TRUE(b->set_geometry(Kor3dPoint(10, 5, -5)));
  ASSERT_TRUE(a->set_geometry(Kor3dPoint(3, 0, 6)));
  EXPECT_FALSE(a->set_geometry(Kor3dPoint(std::nan(""), 0, 0)));
  ASSERT_TRUE(mesh->moved_vertices_since(start, moved));
  // Moves are listed oldest first and not merged, so a appears twice. The refused NaN move leaves
  // no entry.
  EXPECT_EQ(moved, (std::vector<const KorScVertex*>{a, b, a}));
  // The list is filled anew, not added to: only the two moves after the kept serial are in it.
  ASSERT_TRUE(mesh->moved_vertices_since(after_a, moved));
  EXPECT_EQ(moved, (std::vector<const KorScVertex*>{b, a}));
  // A serial the mesh never reached, and one from before a transformation or
  // a new element: it cannot tell.
  EXPECT_FALSE(mesh->moved_vertices_since(mesh->geometry_serial() + 1, moved));
  const std::uint64_t before_transform = mesh->geometry_serial();
  ASSERT_TRUE(mesh->transform(Kor3dTransform::translation(Kor3dVector(1, 0, 0))).ok());
  EXPECT_FALSE(mesh->moved_vertices_since(before_transform, moved));
  // A false answer also empties the list, so the entries of the last query cannot be mistaken for
  // an answer.
  EXPECT_TRUE(moved.empty());
  const std::uint64_t before_create = mesh->geometry_serial();
  ASSERT_NE(mesh->create_vertex(Kor3dPoint(50, 50, 50)), nullptr);
  EXPECT_FALSE(mesh->moved_vertices_since(before_create, moved));
  // Many moves: the oldest are forgotten, the latest still known.
  const std::uint64_t before_many = mesh->geometry_serial();
  for (int k = 0; k < 500; ++k) ASSERT_TRUE(b->set_geometry(Kor3dPoint(10, 5, 0.01 * k)));
  EXPECT_FALSE(mesh->moved_vertices_since(before_many, moved));
  // A move raises the serial by one, so going back ten steps must give exactly ten entries. All of
  // them are moves of b.
  const std::uint64_t recent = mesh->geometry_serial() - 10;
  ASSERT_TRUE(mesh->moved_vertices_since(recent, moved));
  EXPECT_EQ(moved.size(), 10u);
  EXPECT_EQ(moved.back(), b);
}

// Compares bbox() with the box worked out from scratch after each single move. Moving outwards is
// the easy case; when a vertex that carries a side of the box moves inwards, the side must fall
// back to the next vertex.
TEST(KorScMeshMoves, TheBoxStaysThatOfThePointsThroughMoves) {
  std::unique_ptr<KorScMesh1> mesh(moves_grid_mesh());
  // A fixed seed, so that a failing step comes up again when the test is run again.
  std::mt19937 random(17u);
  std::uniform_int_distribution<std::size_t> pick(0, mesh->n_vertices() - 1);
  std::normal_distribution<double> shift(0.0, 2.0);
  auto expect_box = [&](int step) {
    const Kor3dBBox kept = mesh->bbox();
    const Kor3dBBox brute = moves_brute_box(*mesh);
    // Exact equality is right here: both boxes only pick out coordinates of the points and do not
    // calculate with them.
    EXPECT_EQ(kept.min(), brute.min()) << step;
    EXPECT_EQ(kept.max(), brute.max()) << step;
  };
  expect_box(-1);
  // Random moves, asking for the box after each; then the extreme vertices
  // themselves pulled inwards, one after the other.
  for (int step = 0; step < 300; ++step) {
    KorScVertex* v = mesh->vertex_by_number(pick(random));
    ASSERT_TRUE(v->set_geometry(v->point() + Kor3dVector(shift(random), shift(random), shift(random))));
    expect_box(step);
  }
  for (int step = 0; step < 20; ++step) {
    const Kor3dBBox box = mesh->bbox();
    for (KorScMeshVertexIterator it(mesh.get()); !it.done(); it.next()) {
      const Kor3dPoint p = it.current_item()->point();
      // Finds a vertex that holds the largest x or the smallest z; the comparison can be exact, as
      // the box's limits are coordinates of points. Halving x and z pulls the vertex inwards.
      if (p.x() == box.max().x() || p.z() == box.min().z()) {
        ASSERT_TRUE(it.current_item()->set_geometry(Kor3dPoint(0.5 * p.x(), p.y(), 0.5 * p.z())));
        // Only one vertex is moved per step, since the box read above is out of date after the
        // move.
        break;
      }
    }
    expect_box(300 + step);
  }
}

// An iterator over selected elements must visit what a full walk with a test of is_selected()
// would visit, in the same order, even if the selection or the mesh changes during the walk. The
// full walk serves as the measure.
TEST(KorScMeshSelection, SelectedIteratorsWalkTheCreationOrderAndFollowChangesOnTheWay) {
  std::unique_ptr<KorScMesh1> mesh(moves_grid_mesh());
  // Lone vertices after the grid, so that one can be removed on the way.
  KorArray<KorScVertex*> lone;
  // The grid has 144 vertices, so the lone ones have the places 144 to 147 in the list below.
  for (int k = 0; k < 4; ++k) lone.append(mesh->create_vertex(Kor3dPoint(20 + k, 0, 0)));
  std::vector<KorScVertex*> all;
  for (KorScMeshVertexIterator it(mesh.get()); !it.done(); it.next()) all.push_back(it.current_item());
  // Selected in a scrambled order, some deselected again (the list closes
  // its gaps).
  std::vector<std::size_t> chosen{140, 3, 77, 12, 145, 146, 90, 5, 60, 143};
  for (std::size_t k : chosen) ASSERT_TRUE(mesh->select(all[k]));
  ASSERT_TRUE(mesh->deselect(all[77]));
  ASSERT_TRUE(mesh->deselect(all[140]));
  ASSERT_TRUE(mesh->check().ok());
  // What a walk over every vertex, keeping the selected ones, visits when
  // `change` runs at the visit of `at`.
  auto walk = [&](bool fast, std::size_t at, const std::function<void()>& change) {
    std::vector<KorScVertex*> seen;
    if (fast) {
      for (KorScMeshVertexIterator it(mesh.get(), true); !it.done(); it.next()) {
        seen.push_back(it.current_item());
        if (it.current_item() == all[at]) change();
      }
    } else {
      for (KorScMeshVertexIterator it(mesh.get()); !it.done(); it.next()) {
        if (!it.current_item()->is_selected()) continue;
        seen.push_back(it.current_item());
        if (it.current_item() == all[at]) change();
      }
    }
    return seen;
  };
  std::vector<KorScVertex*> expected;
  for (KorScVertex* v : all)
    if (v->is_selected()) expected.push_back(v);
  // Vertex 0 is not selected, so the change is never called and this is the undisturbed walk.
  EXPECT_EQ(walk(true, 0, [] {}), expected);
  // Changes on the way: one ahead deselected, one ahead selected, a lone
  // vertex ahead removed; each run against the plain walk from the same
  // selection.
  struct Change {
    const char* name;
    // The back step undoes the forward step, so that both walks start from the same selection.
    std::function<void()> forward, back;
  };
  // All changes happen at vertex 12. Vertex 90 must then be left out and vertex 100 come between
  // 90 and 143, while vertex 1 is already passed and must not appear.
  const std::vector<Change> changes{
      {"deselect ahead", [&] { mesh->deselect(all[90]); }, [&] { mesh->select(all[90]); }},
      {"select ahead", [&] { mesh->select(all[100]); }, [&] { mesh->deselect(all[100]); }},
      {"select behind", [&] { mesh->select(all[1]); }, [&] { mesh->deselect(all[1]); }},
  };
  for (const Change& change : changes) {
    const std::vector<KorScVertex*> plain = walk(false, 12, change.forward);
    change.back();
    EXPECT_EQ(walk(true, 12, change.forward), plain) << change.name;
    change.back();
    EXPECT_TRUE(mesh->check().ok()) << change.name;
  }
  // A selected lone vertex ahead removed on the way (its element is gone).
  ASSERT_TRUE(mesh->select(lone[3]));
  std::vector<KorScVertex*> seen;
  for (KorScMeshVertexIterator it(mesh.get(), true); !it.done(); it.next()) {
    seen.push_back(it.current_item());
    if (it.current_item() == all[60]) {
      // Removing a selected vertex also takes it out of the selection. The iterator must not stop
      // at it or step onto it later: the walk ends at lone[2] and the count goes back from nine to
      // eight.
      ASSERT_TRUE(mesh->remove_vertex(lone[3]));
    }
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), lone[3]), 0);
  EXPECT_EQ(seen.back(), lone[2]);
  EXPECT_EQ(mesh->n_selected_vertices(), 8u);
  EXPECT_TRUE(mesh->check().ok());
  EXPECT_TRUE(mesh->reset_selection());
  // With nothing selected the iterator is done from the start, although the mesh still has
  // vertices.
  EXPECT_EQ(KorScMeshVertexIterator(mesh.get(), true).done(), true);
  EXPECT_TRUE(mesh->check().ok());
}
