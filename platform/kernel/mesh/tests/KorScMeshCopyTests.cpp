// Tests of the mesh selection, copying (duplicate, clone), the entity
// operations (box, transform) and the dump.
#include <gtest/gtest.h>

#include <cmath>

#include "KorJournal.h"
#include "KorMeshTestSupport.h"
#include "KorScIterators.h"

namespace {

TEST(KorScSelection, SelectReportsChangesAndKeepsCounts) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 1, 1);
  EXPECT_FALSE(mesh.anything_selected());
  EXPECT_TRUE(mesh.select(v[0]));
  EXPECT_FALSE(mesh.select(v[0]));  // no change
  EXPECT_TRUE(mesh.select(mesh.first_face()));
  EXPECT_TRUE(mesh.select(mesh.first_edge()));
  EXPECT_TRUE(mesh.is_selected(v[0]));
  EXPECT_FALSE(mesh.is_selected(v[1]));
  EXPECT_EQ(mesh.n_selected_vertices(), 1u);
  EXPECT_EQ(mesh.n_selected_faces(), 1u);
  EXPECT_TRUE(mesh.deselect(mesh.first_edge()));
  EXPECT_FALSE(mesh.deselect(mesh.first_edge()));
  EXPECT_EQ(mesh.n_selected_edges(), 0u);

  KorScMesh1 other(0);
  EXPECT_FALSE(other.select(v[1]));
  EXPECT_FALSE(other.is_selected(v[0]));
  EXPECT_FALSE(mesh.select(static_cast<KorScVertex*>(nullptr)));

  // Removing selected elements keeps the counts right.
  ASSERT_TRUE(mesh.remove_face(mesh.first_face()));
  EXPECT_EQ(mesh.n_selected_faces(), 0u);
  ASSERT_TRUE(mesh.remove_vertex(v[0]));
  EXPECT_FALSE(mesh.anything_selected());
  EXPECT_TRUE(mesh.check().ok());

  mesh.select(v[1]);
  mesh.select(v[2]);
  EXPECT_TRUE(mesh.reset_selection());
  EXPECT_FALSE(mesh.anything_selected());
  EXPECT_FALSE(v[1]->is_selected());
}

TEST(KorScCopy, DuplicateOfUnselectedFacesIsTheComplementOfTheSelection) {
  // A 3 x 3 grid with the four quads around vertex (1, 1) selected; the
  // region copy of the other five quads.
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 3, 3);
  KorScMeshFaceIterator faces(&mesh);
  for (faces.reset(); !faces.done(); faces.next())
    if (faces.current_item()->contains(v[5])) mesh.select(faces.current_item());  // the four quads at (1, 1)
  ASSERT_EQ(mesh.n_selected_faces(), 4u);
  ASSERT_TRUE(v[0]->set_attribute(new KorScDoubleAttrib(3.5)));
  ASSERT_TRUE(v[1]->set_attribute(new CountedAttrib()));
  v[0]->set_uv(KorUVPar(0.25, 0.75));

  KorScFaceSet unselected;
  for (faces.reset(); !faces.done(); faces.next())
    if (!mesh.is_selected(faces.current_item())) unselected.enter(faces.current_item(), 0);
  KorScVertexMap vmap;
  KorScFaceMap fmap;
  KorScMesh* rest = mesh.duplicate(&unselected, nullptr, &vmap, &fmap);
  ASSERT_NE(rest, nullptr);
  EXPECT_TRUE(rest->isA(KorScMesh1::type_id()));
  EXPECT_EQ(rest->n_faces(), 5u);
  EXPECT_EQ(rest->n_vertices(), 16u);  // all vertices, as no vertex set was given
  EXPECT_EQ(vmap.size(), 16u);
  EXPECT_EQ(fmap.size(), 5u);
  EXPECT_FALSE(rest->anything_selected());
  EXPECT_TRUE(rest->check().ok());

  // The centre vertex (1, 1) lies only on selected quads: no edge in the copy.
  KorScVertex* centre = vmap.retrieve(v[5]);
  ASSERT_NE(centre, nullptr);
  EXPECT_EQ(centre->n_adj_edges(), 0u);
  EXPECT_EQ(centre->geometry(), v[5]->geometry());

  // Copyable attributes, uv and points follow; generic ones do not.
  KorScVertex* c0 = vmap.retrieve(v[0]);
  ASSERT_NE(KorScDoubleAttrib::cast(c0->attribute()), nullptr);
  EXPECT_EQ(KorScDoubleAttrib::cast(c0->attribute())->value(), 3.5);
  EXPECT_NE(c0->attribute(), v[0]->attribute());
  EXPECT_EQ(c0->uv(), KorUVPar(0.25, 0.75));
  EXPECT_EQ(vmap.retrieve(v[1])->attribute(), nullptr);

  // The copy's face keeps the source cycle.
  KorScFace* source_face = unselected.begin()->first;
  EXPECT_EQ(fmap.retrieve(mesh.first_face()), nullptr);  // selected: not copied
  KorScFace* copied_face = fmap.retrieve(source_face);
  ASSERT_NE(copied_face, nullptr);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(copied_face->vertex(i), vmap.retrieve(source_face->vertex(i)));
  delete rest;

  // With an empty vertex set only the faces' vertices come along: not the
  // four at x, y <= 1.
  KorScVertexSet no_vertices;
  KorScMesh* lean = mesh.duplicate(&unselected, &no_vertices, nullptr, nullptr);
  EXPECT_EQ(lean->n_vertices(), 12u);
  delete lean;
}

TEST(KorScCopy, CloneIsDeepAndKeepsSelectionAndWireEdges) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 1);
  KorScVertex* loose = mesh.create_vertex(Kor3dPoint(5, 5, 5));
  mesh.create_edge(v[2], loose);
  mesh.select(v[4]);
  v[4]->set_normal(Kor3dDirection(0, 0, 1));
  KorScMesh1* copy = mesh.clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->n_vertices(), 7u);
  EXPECT_EQ(copy->n_edges(), 8u);
  EXPECT_EQ(copy->n_faces(), 2u);
  EXPECT_EQ(copy->n_selected_vertices(), 1u);
  KorScMeshVertexIterator a(&mesh), b(copy);
  for (a.reset(), b.reset(); !a.done(); a.next(), b.next()) {
    ASSERT_FALSE(b.done());
    EXPECT_NE(a.current_item(), b.current_item());
    EXPECT_EQ(a.current_item()->geometry(), b.current_item()->geometry());
    EXPECT_EQ(a.current_item()->is_selected(), b.current_item()->is_selected());
    EXPECT_EQ(a.current_item()->has_normal(), b.current_item()->has_normal());
  }
  EXPECT_TRUE(copy->check().ok());
  // Changing the copy leaves the source alone.
  copy->clear();
  EXPECT_EQ(mesh.n_vertices(), 7u);
  delete copy;
}

TEST(KorScEntity, BoxAndTransform) {
  KorScMesh1 mesh(0);
  EXPECT_TRUE(mesh.bbox().is_empty());
  EXPECT_TRUE(mesh.is_valid());
  KorArray<KorScVertex*> v = build_grid(mesh, 2, 1);
  const Kor3dBBox box = mesh.bbox();
  EXPECT_EQ(box.min(), Kor3dPoint(0, 0, 0));
  EXPECT_EQ(box.max(), Kor3dPoint(2, 1, 0));

  // A plane z = x carries normals (-1, 0, 1)/sqrt 2; under a scaling of x by
  // 2 the plane becomes z = x / 2 with normal (-1, 0, 2)/sqrt 5.
  for (KorScVertex* x : v) {
    x->set_geometry(Kor3dPoint(x->geometry().x(), x->geometry().y(), x->geometry().x()));
    x->set_normal(Kor3dDirection(-1, 0, 1));
  }
  Kor3dTransform stretch;
  stretch.set_matrix(0, 0, 2.0);
  stretch.set_translation(Kor3dVector(0, 0, 1));
  ASSERT_TRUE(mesh.transform(stretch).ok());
  EXPECT_EQ(v[2]->geometry(), Kor3dPoint(4, 0, 3));
  const Kor3dDirection expected(-1, 0, 2);
  EXPECT_NEAR(v[2]->normal().angle(expected), 0.0, 1e-12);
  Kor3dDirection face_normal;
  ASSERT_TRUE(mesh.first_face()->normal(face_normal));
  EXPECT_NEAR(face_normal.angle(expected), 0.0, 1e-12);

  Kor3dTransform flat;
  flat.set_matrix(2, 2, 0.0);
  EXPECT_TRUE(mesh.transform(flat).failed());
  EXPECT_EQ(v[2]->geometry(), Kor3dPoint(4, 0, 3));
}

TEST(KorScEntity, DumpListsCountsAndElements) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 1, 1);
  v[0]->set_attribute(new KorScDoubleAttrib(1.0));
  KorBufferJournal journal;
  mesh.debug(journal, 1, false, 0);
  EXPECT_EQ(journal.text(), "KorScMesh1 vertices 4 edges 4 faces 1 selected 0\n");
  journal.clear();
  mesh.debug(journal, 2, false, 2);
  const KorString& text = journal.text();
  EXPECT_TRUE(text.starts_with("  KorScMesh1 vertices 4")) << text.c_str();
  EXPECT_TRUE(text.contains("    vertex 0 point 0 0 0 edges 2 attribute KorScDoubleAttrib\n")) << text.c_str();
  EXPECT_TRUE(text.contains("    edge 0 vertices 0 1 faces 1 attribute none\n")) << text.c_str();
  EXPECT_TRUE(text.contains("    face 0 vertices 0 1 3 2 attribute none\n")) << text.c_str();
  journal.clear();
  mesh.debug(journal, 0, false, 0);
  EXPECT_TRUE(journal.text().is_empty());
}

}  // namespace
