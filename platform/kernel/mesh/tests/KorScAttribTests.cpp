// Tests of mesh attributes: ownership by elements (replacement, refusal,
// release, freeing with elements and meshes), kinds, casts and the factory.
#include <gtest/gtest.h>

#include "KorMeshTestSupport.h"
#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Checks who frees an attribute once it is given to a mesh element, using the live counter of
// CountedAttrib. The fixture sets the counter to zero before each test and expects zero again
// afterwards, so a test must leave every counted attribute with an owner that dies or delete it
// itself. The last test stands outside the fixture and covers kinds, casts, cloning and the
// factory.
class KorScAttribOwnership : public ::testing::Test {
 protected:
  void SetUp() override { CountedAttrib::live = 0; }
  // Runs after the test body has returned, when its local meshes are already destroyed. A positive
  // count means something was not freed, a negative one that something was freed twice.
  void TearDown() override { EXPECT_EQ(CountedAttrib::live, 0) << "attributes leaked or freed twice"; }
};

TEST_F(KorScAttribOwnership, ReplacingDeletesTheFormerAttribute) {
  KorScMesh1 mesh(0);
  KorScVertex* v = mesh.create_vertex(Kor3dPoint());
  auto* first = new CountedAttrib(1);
  ASSERT_TRUE(v->set_attribute(first));
  EXPECT_EQ(first->holder(), v);
  // If this call treated first as a former attribute and deleted it, the count below would be 0.
  EXPECT_TRUE(v->set_attribute(first));  // the same one again: nothing happens
  EXPECT_EQ(CountedAttrib::live, 1);
  ASSERT_TRUE(v->set_attribute(new CountedAttrib(2)));
  EXPECT_EQ(CountedAttrib::live, 1);
  EXPECT_EQ(static_cast<CountedAttrib*>(v->attribute())->id, 2);
}

TEST_F(KorScAttribOwnership, AnAttributeHeldElsewhereIsRefused) {
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint());
  KorScVertex* b = mesh.create_vertex(Kor3dPoint());
  auto* held = new CountedAttrib(1);
  auto* former = new CountedAttrib(2);
  ASSERT_TRUE(a->set_attribute(held));
  ASSERT_TRUE(b->set_attribute(former));
  // The refusal has to come before the former attribute is deleted, otherwise b would lose it; the
  // count of 2 at the end confirms that both survive.
  EXPECT_FALSE(b->set_attribute(held));
  EXPECT_EQ(b->attribute(), former);  // the refused call leaves the former one
  EXPECT_EQ(a->attribute(), held);
  EXPECT_FALSE(b->set_attribute(nullptr));
  EXPECT_EQ(b->attribute(), former);
  EXPECT_EQ(CountedAttrib::live, 2);
}

TEST_F(KorScAttribOwnership, ReleaseHandsBackAndRemoveDeletes) {
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint());
  KorScVertex* b = mesh.create_vertex(Kor3dPoint());
  ASSERT_TRUE(a->set_attribute(new CountedAttrib(1)));
  // From here until it is attached to b, the attribute belongs to the test and no element would
  // free it.
  KorScAttrib* moved = a->release_attribute();
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->holder(), nullptr);
  EXPECT_EQ(a->attribute(), nullptr);
  ASSERT_TRUE(b->set_attribute(moved));  // released attributes may move on
  EXPECT_TRUE(b->remove_attribute());
  EXPECT_EQ(CountedAttrib::live, 0);
  EXPECT_FALSE(b->remove_attribute());
  EXPECT_EQ(a->release_attribute(), nullptr);
}

TEST_F(KorScAttribOwnership, RemovedElementsFreeTheirAttributes) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 1);
  for (KorScVertex* x : v) ASSERT_TRUE(x->set_attribute(new CountedAttrib()));
  KorScMeshEdgeIterator edges(&mesh);
  for (edges.reset(); !edges.done(); edges.next())
    ASSERT_TRUE(edges.current_item()->set_attribute(new CountedAttrib()));
  ASSERT_TRUE(mesh.first_face()->set_attribute(new CountedAttrib()));
  // The 2 x 1 grid has 6 vertices and 7 edges, four along the rows and three across; one face
  // carries an attribute as well.
  EXPECT_EQ(CountedAttrib::live, 6 + 7 + 1);

  ASSERT_TRUE(mesh.remove_face(mesh.first_face()));  // face and its three unshared edges
  // The edge between vertices 1 and 4 also belongs to the second quad and stays, so 7 - 3 = 4 edge
  // attributes are left.
  EXPECT_EQ(CountedAttrib::live, 6 + 4);
  // The side between these vertices went with the face, so this makes a new edge. It is removed
  // again before v[0], which then has no edges left.
  KorScEdge* wire = mesh.create_edge(v[0], v[3]);
  ASSERT_TRUE(wire->set_attribute(new CountedAttrib()));
  ASSERT_TRUE(mesh.remove_edge(wire));
  ASSERT_TRUE(mesh.remove_vertex(v[0]));
  EXPECT_EQ(CountedAttrib::live, 5 + 4);
}

TEST_F(KorScAttribOwnership, MeshAndFreeVertexFreeWhatTheyHold) {
  {
    auto* mesh = new KorScMesh1(0);
    build_cube(*mesh);
    ASSERT_TRUE(mesh->first_vertex()->set_attribute(new CountedAttrib()));
    ASSERT_TRUE(mesh->first_edge()->set_attribute(new CountedAttrib()));
    ASSERT_TRUE(mesh->first_face()->set_attribute(new CountedAttrib()));
    EXPECT_EQ(CountedAttrib::live, 3);
    delete mesh;
  }
  EXPECT_EQ(CountedAttrib::live, 0);
  {
    // A vertex without a mesh, held on the stack. That its attribute is freed at the end of the
    // block is checked by TearDown.
    KorScVertex1 free_vertex(Kor3dPoint(1, 2, 3));
    ASSERT_TRUE(free_vertex.set_attribute(new CountedAttrib()));
    EXPECT_EQ(CountedAttrib::live, 1);
  }
}

TEST_F(KorScAttribOwnership, DeletingAnAttachedAttributeLeavesItsElement) {
  KorScMesh1 mesh(0);
  KorScVertex* v = mesh.create_vertex(Kor3dPoint());
  ASSERT_TRUE(v->set_attribute(new CountedAttrib()));
  // The attribute has to detach itself from its holder when deleted, or v would keep a dangling
  // pointer and free it again on removal.
  delete v->attribute();
  EXPECT_EQ(v->attribute(), nullptr);
  EXPECT_TRUE(mesh.remove_vertex(v));  // nothing freed twice
}

TEST(KorScAttribKinds, FactoryCastsAndTypeTests) {
  KorScAttrib* d = KorScAttribFactory::generate(8);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isA(8));
  EXPECT_TRUE(d->isA(ScAttribDouble));
  EXPECT_FALSE(d->isA(ScAttribInt));
  // The type test accepts the exact class and, in the next line, its base class.
  EXPECT_TRUE(d->isA(KorScDoubleAttrib::type_id()));
  EXPECT_TRUE(d->isA(KorScAttrib::type_id()));
  ASSERT_NE(KorScDoubleAttrib::cast(d), nullptr);
  EXPECT_EQ(KorScDoubleAttrib::cast(d)->value(), 0.0);
  EXPECT_EQ(KorScIntAttrib::cast(d), nullptr);

  KorScAttrib* i = KorScAttribFactory::generate(ScAttribInt);
  ASSERT_NE(KorScIntAttrib::cast(i), nullptr);
  // Ids without a value attribute yield null instead of a generic attribute.
  EXPECT_EQ(KorScAttribFactory::generate(0), nullptr);
  EXPECT_EQ(KorScAttribFactory::generate(42), nullptr);

  CountedAttrib generic;
  EXPECT_TRUE(generic.isA(ScAttribGeneric));
  EXPECT_EQ(KorScDoubleAttrib::cast(&generic), nullptr);
  EXPECT_EQ(generic.clone(), nullptr);  // does not follow copies
  // The static_cast gives the null pointer a type; casting null yields null.
  EXPECT_EQ(KorScDoubleAttrib::cast(static_cast<KorScAttrib*>(nullptr)), nullptr);

  // A value attribute's copy carries the value and starts unattached.
  KorScMesh1 mesh(0);
  KorScVertex* v = mesh.create_vertex(Kor3dPoint());
  KorScDoubleAttrib::cast(d)->set_value(-2.5);
  // From here on d belongs to v and is freed with the mesh.
  ASSERT_TRUE(v->set_attribute(d));
  KorScDoubleAttrib* copy = KorScDoubleAttrib::cast(v->attribute())->clone();
  EXPECT_EQ(copy->value(), -2.5);
  EXPECT_EQ(copy->holder(), nullptr);
  // The copy and i were never attached to an element, so the test has to free them.
  delete copy;
  delete i;
}

}  // namespace
