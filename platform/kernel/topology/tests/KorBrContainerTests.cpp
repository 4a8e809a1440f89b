// Containers (membership, order, hand-back, extraction), the copy factory
// with its dependency records, and the dependency recorder itself.
#include <gtest/gtest.h>

#include "KorTopologyTestSupport.h"

using namespace breptest;

// Exercises containers, the copy factory and the dependency recorder on small shapes such as the
// unit cube. The container tests follow members in, out and through extraction by type or by name.
// The copy tests then use recorded links to pair originals with their copies, and the last test
// drives the recorder directly. Ownership matters throughout: an entity handed to a container or
// shell is not deleted by the test unless it has been handed back.
TEST(BrepContainer, MembersKeepTheOrderOfAddition) {
  KorBrContainer c;
  EXPECT_TRUE(c.empty());
  KorBrFace* a = KorBrTest_make_planar_square();
  KorBrFace* b = KorBrTest_make_bicubic_face();
  auto* v = new KorBrVertex(Kor3dPoint(1, 2, 3));
  EXPECT_TRUE(c.add_member(b).normal());
  EXPECT_TRUE(c.add_member(a).normal());
  EXPECT_TRUE(c.add_member(v).normal());
  // Adding a member twice gives a warning and leaves the size at 3, whereas a null member is a
  // failure.
  const KorResult again = c.add_member(a);
  EXPECT_TRUE(again.is_warning());
  EXPECT_TRUE(c.add_member(nullptr).failed());
  ASSERT_EQ(c.size(), 3u);
  KorArray<KorCgEntity*> order;
  c.get_members_in_order_of_addition(order);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], b);
  EXPECT_EQ(order[1], a);
  EXPECT_EQ(order[2], v);
  std::size_t i = 0;
  for (KorCgEntity* m : c) EXPECT_EQ(m, order[i++]);
  EXPECT_TRUE(c.is_member(a));
  // Hand-back: the caller owns the face again.
  ASSERT_TRUE(c.remove_member(a).ok());
  EXPECT_FALSE(c.is_member(a));
  // Removing what is no longer a member fails, and the remaining members close up in their old
  // order.
  EXPECT_TRUE(c.remove_member(a).failed());
  EXPECT_EQ(c.member(0), b);
  EXPECT_EQ(c.member(1), v);
  // The reference count must be back to zero before the plain delete below, because deleting an
  // entity that is still held is reported as misuse.
  EXPECT_EQ(a->n_refs(), 0);
  delete a;
  // A member held elsewhere survives the container.
  Owned<KorBrShell> shell(new KorBrShell());
  auto* f = KorBrTest_make_planar_square();
  ASSERT_TRUE(shell->add_face(f).ok());
  auto* container = new KorBtContainer();
  // The face is now held by both the shell and the container. Destroying the container gives up
  // its hold, and the one reference left is the shell's.
  container->add_member(f);
  EXPECT_TRUE(container->isA(KorBrContainer::type_id()));
  ASSERT_TRUE(KorBt_destroy_container(container).ok());
  EXPECT_EQ(shell->n_faces(), 1u);
  EXPECT_EQ(f->n_refs(), 1);
}

TEST(BrepContainer, ExtractionDecomposesFiltersAndAppends) {
  auto* c = new KorBtContainer();
  c->add_member(KorBrTest_make_unit_cube());
  KorArray<KorCgCurve*> curves{segment(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)),
                               segment(Kor3dPoint(1, 0, 0), Kor3dPoint(1, 1, 0))};
  KorArray<KorBrWire*> wires;
  ASSERT_TRUE(KorBr_CreateWires(curves, wires, 1e-6, 0).ok());
  ASSERT_EQ(wires.size(), 1u);
  c->add_member(wires[0]);
  c->add_member(new KorBrVertex(Kor3dPoint(3, 3, 3)));
  struct Case {
    const KorString* filter;
    bool decompose;
    std::size_t count;
  };
  // Undecomposed, the container gives its 3 members: shell, wire and vertex. Decomposed, the shell
  // gives 6 faces, the wire 2 edges, and the vertex stays itself, 9 in all. The edge filter finds
  // 2 and not 14, because the shell breaks down to faces and no further; for the same reason no
  // surface is found. The KorBrEntity filter accepts derived classes.
  const Case cases[] = {{nullptr, false, 3},
                        {nullptr, true, 6 + 2 + 1},
                        {KorBrShell::type_id(), false, 1},
                        {KorBrFace::type_id(), true, 6},
                        {KorBrEdge::type_id(), true, 2},
                        {KorBrEntity::type_id(), true, 9},
                        {KorCgSurface::type_id(), true, 0}};
  for (const Case& k : cases) {
    KorArray<KorCgEntity*> out;
    ASSERT_TRUE(KorBt_extract_from_container(c, out, k.filter, k.decompose, true).ok());
    EXPECT_EQ(out.size(), k.count);
  }
  KorArray<KorCgEntity*> acc;
  // The last argument says whether the output list is cleared first. Two appending calls give 3 +
  // 3 = 6, and the clearing call brings it back to 3.
  KorBt_extract_from_container(c, acc, nullptr, false, false);
  KorBt_extract_from_container(c, acc, nullptr, false, false);
  EXPECT_EQ(acc.size(), 6u);
  KorBt_extract_from_container(c, acc, nullptr, false, true);
  EXPECT_EQ(acc.size(), 3u);
  EXPECT_TRUE(KorBt_extract_from_container(nullptr, acc, nullptr, false, true).failed());
  // The failed call still cleared the list, as its last argument asked.
  EXPECT_TRUE(acc.is_empty());
  KorBr_destroy_container(c);
}

TEST(BrepContainer, ExtractionByNameFindsSubEntities) {
  KorBrContainer model;
  KorBrShell* shell = KorBrTest_make_unit_cube();
  shell->set_name("Shell");
  shell->face(3)->set_name("Top");
  shell->face(4)->set_name("Top");
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  // An edge gets the same name as the shell, so that the type filter has to tell them apart.
  edges[5]->set_name("Shell");
  model.add_member(shell);
  const KorCgEntity* entity = nullptr;
  KorArray<const KorCgEntity*> list;
  // The model's single member is the shell, so finding the faces shows that the search descends
  // into sub-entities. The entity output is the first match and the list holds both.
  ASSERT_TRUE(KorBr_extract_from_container(&model, "Top", KorBrFace::type_id(), entity, list).ok());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], shell->face(3));
  EXPECT_EQ(entity, shell->face(3));
  KorBr_extract_from_container(&model, "Shell", KorBrShell::type_id(), entity, list);
  EXPECT_EQ(entity, shell);
  EXPECT_EQ(list.size(), 1u);
  // Without a type filter, the shell and the edge of that name both match.
  KorBr_extract_from_container(&model, "Shell", nullptr, entity, list);
  EXPECT_EQ(list.size(), 2u);
  // No edge has this name; the shell left in entity and the old list must both be reset.
  KorBr_extract_from_container(&model, "Top", KorBrEdge::type_id(), entity, list);
  EXPECT_EQ(entity, nullptr);
  EXPECT_TRUE(list.is_empty());
  EXPECT_TRUE(KorBr_extract_from_container(nullptr, "Top", nullptr, entity, list).failed());
}

TEST(BrepCopy, CopyFactoryCopiesAShellDeeplyAndRecordsItsDependencies) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  KorBrTopologicalObjDependency recorder;
  // Opening a separator before the copy raises the count to 1, the value expected in each record
  // below.
  recorder.new_separator();
  KorBtCopyFactory factory(&recorder);
  // The options are sub-entities, modification instead of copy, and qualifier, where 0 stands for
  // no qualifier.
  factory.set_dependency_options(true, false, 0);
  Owned<KorBrShell> copy(factory.make_copy(shell.get(), nullptr));
  ASSERT_TRUE(copy);
  ASSERT_TRUE(copy->check_validity().ok()) << copy->check_validity().message().c_str();
  EXPECT_EQ(copy->shape(), KorBrShell::Closed);
  KorArray<KorBrEdge*> edges, copied;
  shell->get_edges(edges);
  copy->get_edges(copied);
  // 12 edges with two uses each show that the copy shares edges between faces as the original
  // does; separate edges per face would give 24.
  ASSERT_EQ(copied.size(), 12u);
  // Pairing by index relies on get_edges walking the original and the copy in the same order.
  for (std::size_t i = 0; i < 12; ++i) {
    EXPECT_NE(edges[i], copied[i]);
    EXPECT_EQ(copied[i]->n_diredges(), 2u);
  }
  KorArray<KorBrVertex*> vertices;
  copy->get_vertices(vertices);
  EXPECT_EQ(vertices.size(), 8u);
  // Dependencies: the shell, each face, edge and vertex to its copy.
  KorArray<const KorObject*> targets;
  ASSERT_TRUE(recorder.get_target_objects(shell.get(), targets).ok());
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], copy.get());
  for (std::size_t i = 0; i < 6; ++i) {
    recorder.get_target_objects(shell->face(i), targets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], copy->face(i));
  }
  for (std::size_t i = 0; i < 12; ++i) {
    recorder.get_target_objects(edges[i], targets, KorBrEdge::type_id());
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0], copied[i]);
  }
  // The geometry under a face is recorded too, not just the topology.
  recorder.get_target_objects(shell->face(0)->geometry(), targets);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0], copy->face(0)->geometry());
  // The parent is recorded before its sub-entities, all as copies, all in
  // the separator that was open.
  ASSERT_GT(recorder.n_records(), 1u);
  EXPECT_EQ(recorder.record(0).source, shell.get());
  for (std::size_t i = 0; i < recorder.n_records(); ++i) {
    EXPECT_EQ(recorder.record(i).type, KorObjectDependency::Copy);
    EXPECT_EQ(recorder.record(i).separator, 1);
    EXPECT_FALSE(recorder.record(i).has_qualifier);
  }
  // Records link originals to copies only: the transitive query from the
  // shell ends at its copy.
  recorder.get_final_target_objects(shell.get(), targets);
  EXPECT_EQ(targets.size(), 1u);
}

TEST(BrepCopy, DependencyOptionsSelectWhatIsRecorded) {
  Owned<KorBrShell> shell(KorBrTest_make_unit_cube());
  struct Case {
    bool sub;
    bool modification;
    int qualifier;
    std::size_t expected_min, expected_max;
    int type;
  };
  // Without sub-entities exactly one record is expected, the shell's. With them the lower bound
  // adds up to 81, including 24 edge uses, 12 edges and 8 vertices; 1000 is a loose upper limit,
  // so further records do not break the test.
  const Case cases[] = {{false, false, 0, 1, 1, KorObjectDependency::Copy},
                        {false, true, 7, 1, 1, KorObjectDependency::Modification},
                        {true, false, 0, 1 + 6 + 6 + 6 + 6 + 24 + 12 + 8 + 12, 1000, KorObjectDependency::Copy}};
  for (const Case& c : cases) {
    KorObjectDependency recorder;
    KorBtCopyFactory factory(&recorder);
    factory.set_dependency_options(c.sub, c.modification, c.qualifier);
    // The cast copies through the base class interface, and the result is held as a base pointer.
    Owned<KorCgEntity> copy(factory.make_copy(static_cast<const KorCgEntity*>(shell.get())));
    ASSERT_TRUE(copy);
    EXPECT_GE(recorder.n_records(), c.expected_min);
    EXPECT_LE(recorder.n_records(), c.expected_max);
    EXPECT_EQ(recorder.record(0).type, c.type);
    EXPECT_EQ(recorder.record(0).has_qualifier, c.qualifier != 0);
    if (c.qualifier) {
      EXPECT_EQ(recorder.record(0).qualifier, c.qualifier);
    }
  }
  // Without a recorder nothing is recorded and the copy is still made.
  KorBtCopyFactory plain;
  Owned<KorBrShell> copy(plain.make_copy(shell.get()));
  EXPECT_TRUE(copy);
  // A null source gives a null copy.
  EXPECT_EQ(plain.make_copy(static_cast<const KorBrShell*>(nullptr)), nullptr);
}

TEST(BrepCopy, CopyContainerKeepsSharingAndMapsTheEntityList) {
  KorBrContainer source;
  KorBrShell* shell = KorBrTest_make_unit_cube();
  source.add_member(shell);
  KorArray<KorBrVertex*> vertices;
  shell->get_vertices(vertices);
  source.add_member(vertices[0]);  // a vertex of the shell as a member too
  auto* lone = new KorBrVertex(Kor3dPoint(5, 5, 5));
  // One entry is reachable through the shell, the other belongs to no container. copy_container
  // replaces the entries in place with their copies and adds the copy of the lone vertex to the
  // target.
  KorArray<const KorCgEntity*> list{vertices[1], lone};
  KorBtContainer target;
  KorObjectDependency recorder;
  KorBtCopyFactory factory(&recorder);
  // With sub-entities off, a vertex copied as part of the shell gets no record of its own.
  factory.set_dependency_options(false, false, 0);
  ASSERT_TRUE(factory.copy_container(&source, &target, nullptr, &list).ok());
  // The shell's copy, the copied vertex (the same object as in the copied
  // shell) and the lone vertex's copy.
  ASSERT_EQ(target.size(), 3u);
  auto* copy = KorBrShell::cast(target.member(0));
  ASSERT_NE(copy, nullptr);
  KorArray<KorBrVertex*> copied;
  copy->get_vertices(copied);
  // The vertex is reached both through the shell and as a member, yet it is copied once, so both
  // paths lead to the same object.
  EXPECT_EQ(target.member(1), copied[0]);
  EXPECT_EQ(list[0], copied[1]);
  EXPECT_NE(list[1], lone);
  EXPECT_EQ(target.member(2), list[1]);
  EXPECT_EQ(KorBrVertex::cast(target.member(2))->geometry(), Kor3dPoint(5, 5, 5));
  // Top-level records: shell, member vertex (already copied: no new record)
  // and the list's extra vertex.
  KorArray<const KorObject*> targets;
  recorder.get_target_objects(shell, targets);
  EXPECT_EQ(targets.size(), 1u);
  recorder.get_target_objects(lone, targets);
  EXPECT_EQ(targets.size(), 1u);
  // The lone vertex was never given to a container, so the test deletes it itself, after the last
  // query that uses its address.
  delete lone;
  // A filter copies only what accepts it.
  KorBrContainer vertices_only;
  // The filter looks at the source's members, not inside them: the shell is skipped along with its
  // other vertices, leaving the one member vertex.
  ASSERT_TRUE(factory.copy_container(&source, &vertices_only, KorBrVertex::type_id()).ok());
  EXPECT_EQ(vertices_only.size(), 1u);
  EXPECT_TRUE(factory.copy_container(nullptr, &vertices_only).failed());
  // KorBr_copy_container_contents and clone give the same structure.
  KorBrContainer again;
  ASSERT_TRUE(KorBr_copy_container_contents(&source, &again).ok());
  // Without an entity list the count is that of the source: the shell and its vertex.
  EXPECT_EQ(again.size(), 2u);
  Owned<KorBrContainer> cloned(target.clone());
  // Cloning keeps the derived container type although the result is held through the base class.
  EXPECT_TRUE(cloned->isA(KorBtContainer::type_id()));
  EXPECT_EQ(cloned->size(), 3u);
}

TEST(BrepDependency, RecorderRecordsListsAndFilters) {
  KorObjectDependency recorder;
  Owned<KorBrFace> face(KorBrTest_make_planar_square());
  KorArray<KorBrEdge*> edges;
  face->get_edges(edges);
  auto* v = new KorBrVertex(Kor3dPoint(0, 0, 0));
  // The recorder does not own what it records, so the vertex needs an owner here.
  Owned<KorBrVertex> own(v);
  const int one = 1;
  EXPECT_TRUE(recorder.record_dependency(face.get(), edges[0], KorObjectDependency::Generation).ok());
  recorder.new_separator();
  EXPECT_TRUE(recorder.record_dependency(face.get(), v, 2, &one).ok());
  EXPECT_TRUE(recorder.record_dependency(nullptr, nullptr, 2).failed());
  // 8 lies beyond the last dependency type. Neither this call nor the one with two null ends
  // leaves a record, so the count stays at 2.
  EXPECT_TRUE(recorder.record_dependency(face.get(), v, 8).failed());
  EXPECT_EQ(recorder.n_records(), 2u);
  // The first record was made before the separator and carries 0, the second carries 1.
  EXPECT_EQ(recorder.record(1).separator, 1);
  KorArray<const KorObject*> out;
  recorder.get_target_objects(face.get(), out);
  EXPECT_EQ(out.size(), 2u);
  recorder.get_target_objects(face.get(), out, KorBrVertex::type_id());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], v);
  // Only the second record has a qualifier, so asking for one drops the edge.
  recorder.get_target_objects(face.get(), out, nullptr, &one);
  EXPECT_EQ(out.size(), 1u);
  recorder.get_source_objects(v, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], face.get());
  // Lists: every source with every target.
  KorArray<KorCgEntity*> sources{face.get()};
  KorArray<KorCgEntity*> targets{edges[0], edges[1], edges[2]};
  KorDynListIterator<KorCgEntity> si(sources), ti(targets);
  ASSERT_TRUE(recorder.record_dependency(si, ti, 2, nullptr).ok());
  // One source with three targets adds 3 records to the 2 before. The pair with edges[0] is stored
  // again, since duplicates are merged by the queries and not on recording.
  EXPECT_EQ(recorder.n_records(), 5u);
  recorder.clear();
  EXPECT_EQ(recorder.n_records(), 0u);
  EXPECT_EQ(recorder.n_separators(), 0);
}
