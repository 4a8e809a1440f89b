// Source objects of converted copies: a marked copy names its original for
// every sub-entity, copies made later keep that source, a new marking
// replaces it, and an entity without a mark is its own source.
#include <gtest/gtest.h>

#include <memory>

#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBtCopyFactory.h"
#include "KorBtSourceObject.h"

namespace {
// Returns the first edge in get_edges order, or null for a shell without edges. Comparing first
// edges across copies works only because a copy lists its edges in the same order as its original.
const KorBrEdge* SourceTestFirstEdge(const KorBrShell* shell) {
  KorArray<KorBrEdge*> edges;
  shell->get_edges(edges);
  return edges.empty() ? nullptr : edges[0];
}

TEST(KorBtSourceObject, MarkedCopiesNameTheirOriginalsAndLaterCopiesKeepThem) {
  std::unique_ptr<KorBrShell> body(KorBrTest_make_unit_cube());
  KorBtCopyFactory converter;
  // The setting stays on the converter, so the later make_copy call through it marks its copy as
  // well.
  converter.set_source_marking(true);
  std::unique_ptr<KorBrShell> converted(converter.make_copy(body.get()));
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(get_zpk_source_object_from_object(converted.get()), body.get());
  for (std::size_t i = 0; i < body->n_faces(); ++i) {
    EXPECT_EQ(get_zpk_source_object_from_object(converted->face(i)), body->face(i));
    // The surface under a face carries a source of its own, separate from that of the face.
    EXPECT_EQ(get_zpk_source_object_from_object(converted->face(i)->geometry()), body->face(i)->geometry());
  }
  KorArray<KorBrEdge*> original, copied;
  body->get_edges(original);
  converted->get_edges(copied);
  // Stops the test on a count mismatch, since the loop below indexes both arrays by the same i.
  ASSERT_EQ(original.size(), copied.size());
  for (std::size_t i = 0; i < original.size(); ++i)
    EXPECT_EQ(get_zpk_source_object_from_object(copied[i]), original[i]) << i;

  // A plain copy of the converted copy keeps the body's entities as sources.
  KorBtCopyFactory plain;
  std::unique_ptr<KorBrShell> again(plain.make_copy(converted.get()));
  // The answer is the edge two copies back, in body, and not the one in converted that was copied
  // directly.
  EXPECT_EQ(get_zpk_source_object_from_object(SourceTestFirstEdge(again.get())), SourceTestFirstEdge(body.get()));
  // A new marking names the entity it copied.
  std::unique_ptr<KorBrShell> reconverted(converter.make_copy(again.get()));
  // Here the chain is body, converted, again, reconverted; the marking copy names the edge in
  // again, one step back, although that edge itself resolves to body.
  EXPECT_EQ(get_zpk_source_object_from_object(SourceTestFirstEdge(reconverted.get())),
            SourceTestFirstEdge(again.get()));
  // A count of one shows that the new mark took the place of the inherited one instead of joining
  // it.
  EXPECT_EQ(SourceTestFirstEdge(reconverted.get())->n_attribs(), 1u);
}

TEST(KorBtSourceObject, CopiesOfOneSharedEntityHaveOneSource) {
  std::unique_ptr<KorBrShell> body(KorBrTest_make_unit_cube());
  const KorBrEdge* shared = SourceTestFirstEdge(body.get());
  KorBtCopyFactory converter;
  converter.set_source_marking(true);
  std::unique_ptr<KorBrShell> shell(converter.make_copy(body.get()));
  std::unique_ptr<KorBrEdge> edge(converter.make_copy(shared));
  // The two calls must yield distinct edges, otherwise the comparison of their sources below would
  // hold trivially.
  EXPECT_NE(static_cast<const KorCgEntity*>(edge.get()), SourceTestFirstEdge(shell.get()));
  EXPECT_EQ(get_zpk_source_object_from_object(edge.get()),
            get_zpk_source_object_from_object(SourceTestFirstEdge(shell.get())));
}

TEST(KorBtSourceObject, UnmarkedEntitiesAreTheirOwnSource) {
  std::unique_ptr<KorBrShell> body(KorBrTest_make_unit_cube());
  KorBtCopyFactory plain;
  std::unique_ptr<KorBrShell> copy(plain.make_copy(body.get()));
  // Without marking, the copy resolves to itself and keeps no link to body.
  EXPECT_EQ(get_zpk_source_object_from_object(copy.get()), copy.get());
  EXPECT_EQ(get_zpk_source_object_from_object(nullptr), nullptr);
  // A null entity or a null source must be accepted without effect; the last check confirms that
  // copy is still its own source.
  KorBt_set_source_object(nullptr, body.get());
  KorBt_set_source_object(copy.get(), nullptr);
  EXPECT_EQ(get_zpk_source_object_from_object(copy.get()), copy.get());
}
}  // namespace
