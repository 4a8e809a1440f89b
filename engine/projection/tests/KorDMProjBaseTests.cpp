// The projection base (first cut) and the diagnosis kinds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCMCache.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorJournalRecorder.h"

TEST(KorDMProjBase, ProjectionObjectsAreVersioned) {
  KorCMCache cache;
  KorDMProjBase base(&cache);
  KorCgEntity* entity = basics_test_curve();
  auto* object = new KorDMObject(entity, &cache);
  ASSERT_TRUE(cache.open_step(1));
  EXPECT_TRUE(base.add_proj_object(object, true));
  EXPECT_FALSE(base.add_proj_object(object, true));
  ASSERT_TRUE(cache.close_step());
  ASSERT_TRUE(cache.undo_redo(0));
  EXPECT_FALSE(base.is_proj_object(object));
  EXPECT_FALSE(base.remove_proj_object(object, true));
  ASSERT_TRUE(cache.undo_redo(1));
  EXPECT_TRUE(base.is_proj_object(object));
}

TEST(KorDMProjBase, AttachOperationsTraceTheirNames) {
  KorJournalRecorder first, second;
  KorDMProjBase base(nullptr);
  base.attach_journal(&first);
  base.attach_journal(&second);  // written to the journal it had so far
  base.attach_modifier(nullptr);
  base.set_view_level(3);
  base.set_debug_level(0);
  base.attach_view(nullptr);  // level 0: nothing written
  EXPECT_EQ(first.lines(), (std::vector<std::string>{"in: KorDMProjBase::attach_journal"}));
  EXPECT_EQ(second.lines(),
            (std::vector<std::string>{"in: KorDMProjBase::attach_modifier", "in: KorDMProjBase::set_view_level",
                                      "in: KorDMProjBase::set_debug_level"}));
  EXPECT_EQ(base.get_view_level(), 3);
}

TEST(KorDMProjDiag, ObjectsMakeTheirDiagnosisByKind) {
  struct Row {
    KorCgEntity* entity;
    int kind;
  } rows[] = {{basics_test_curve(), KorDMProjDiag::Curve},
              {KorBrTest_make_planar_square(), KorDMProjDiag::Surface},
              {new KorDMCoordSys(Kor3dCoordSys()), 0}};
  for (Row& r : rows) {
    auto* object = new KorDMObject(r.entity, nullptr);
    KorDMProjDiag* diagnosis = object->get_proj_diag();
    EXPECT_EQ(diagnosis ? diagnosis->kind() : 0, r.kind);
    EXPECT_EQ(object->get_proj_diag(), diagnosis);
    object->delete_object(false);
  }
}
