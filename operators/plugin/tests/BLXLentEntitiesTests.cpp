// Tests of the entities lent to an engine call: what the call sees, the
// holders emptied while it runs, and what comes back put in place, in order,
// when the call keeps, replaces, empties or mismatches slots (the test preset
// runs AddressSanitizer and LeakSanitizer, which catch a freed entity still
// held or an entity lost).
#include "BLXLentEntities.h"

#include <gtest/gtest.h>

#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgSplineSurface.h"

namespace {
// A container of a shell of four faces, a bare surface and a wire of one edge.
struct LentScene {
  KorBtContainer* container = new KorBtContainer;
  KorBrShell* shell = KorBrTest_make_wave_shell(6, 4.0, 2);
  KorCgSurface* surface = KorBrTest_make_wave_surface(5, 2.0, 0.1);
  KorBrWire* wire = nullptr;
  KorArray<KorBrFace*> faces;

  LentScene() {
    wire = KorBrTest_make_isoparametric_wire(surface, 1, 0.0);
    container->add_member(shell);
    container->add_member(surface);
    container->add_member(wire);
    for (std::size_t i = 0; i < shell->n_faces(); ++i) faces.append(shell->face(i));
  }
  ~LentScene() { KorBt_destroy_container(container); }
  LentScene(const LentScene&) = delete;
  LentScene& operator=(const LentScene&) = delete;
};

TEST(LentEntities, TheCallSeesTheDecomposedEntitiesWhileTheHoldersLetGo) {
  LentScene scene;
  ASSERT_EQ(scene.faces.size(), 4u);
  KorBrEdge* edge = scene.wire->edge(0);
  {
    BLXLentEntities lent(scene.container);
    ASSERT_TRUE(lent.ok());
    const KorArray<KorCgEntity*> expected{scene.faces[0], scene.faces[1], scene.faces[2],
                                          scene.faces[3], scene.surface,  edge};
    EXPECT_EQ(lent.entities(), expected);
    EXPECT_TRUE(scene.container->empty());
    EXPECT_EQ(scene.shell->n_faces(), 0u);
    EXPECT_EQ(scene.wire->n_edges(), 0u);
  }
  // Kept slots come back where they were.
  const KorArray<KorCgEntity*> members{scene.shell, scene.surface, scene.wire};
  KorArray<KorCgEntity*> now;
  scene.container->get_members_in_order_of_addition(now);
  EXPECT_EQ(now, members);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(scene.shell->face(i), scene.faces[i]);
  EXPECT_EQ(scene.wire->edge(0), edge);
}

TEST(LentEntities, ReplacedEntitiesTakeThePlacesOfTheOnesTheCallFreed) {
  LentScene scene;
  KorBrFace* third = nullptr;
  KorCgSurface* surface = nullptr;
  {
    BLXLentEntities lent(scene.container);
    KorArray<KorCgEntity*>& slots = lent.entities();
    // As an engine call does: free the lent entity, hand back another.
    third = scene.faces[2]->clone();
    delete slots[2];
    slots[2] = third;
    surface = scene.surface->clone();
    delete slots[4];
    slots[4] = surface;
    lent.GiveBack();
    lent.GiveBack();  // once only
  }
  KorArray<KorCgEntity*> now;
  scene.container->get_members_in_order_of_addition(now);
  const KorArray<KorCgEntity*> members{scene.shell, surface, scene.wire};
  EXPECT_EQ(now, members);
  ASSERT_EQ(scene.shell->n_faces(), 4u);
  EXPECT_EQ(scene.shell->face(0), scene.faces[0]);
  EXPECT_EQ(scene.shell->face(1), scene.faces[1]);
  EXPECT_EQ(scene.shell->face(2), third);
  EXPECT_EQ(scene.shell->face(3), scene.faces[3]);
}

TEST(LentEntities, EmptySlotsAddNothingAndMisfitsJoinTheContainer) {
  LentScene scene;
  KorCgSurface* misfit = nullptr;
  {
    BLXLentEntities lent(scene.container);
    KorArray<KorCgEntity*>& slots = lent.entities();
    delete slots[0];
    slots[0] = nullptr;  // the call kept nothing of the first face
    misfit = scene.surface->clone();
    delete slots[1];
    slots[1] = misfit;  // a surface where a face was
  }
  KorArray<KorCgEntity*> now;
  scene.container->get_members_in_order_of_addition(now);
  const KorArray<KorCgEntity*> members{scene.shell, scene.surface, scene.wire, misfit};
  EXPECT_EQ(now, members);
  ASSERT_EQ(scene.shell->n_faces(), 2u);
  EXPECT_EQ(scene.shell->face(0), scene.faces[2]);
  EXPECT_EQ(scene.shell->face(1), scene.faces[3]);
}

TEST(LentEntities, NothingIsLentWithoutAContainer) {
  BLXLentEntities lent(nullptr);
  EXPECT_FALSE(lent.ok());
  EXPECT_TRUE(lent.entities().is_empty());
}
}  // namespace
