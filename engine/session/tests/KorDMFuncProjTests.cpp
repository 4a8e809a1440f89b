// The projection function: arming, the init flags over the modifier's
// projection settings, and marking.
#include <gtest/gtest.h>

#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorDMControl.h"
#include "KorDMFuncProj.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"

namespace {

// Exposes the three settings the tests vary: projection on, project the geometry, project the
// references. The remaining switches stay false.
KorDMParam::ProjControl proj_settings(bool on, bool geometry, bool reference) {
  return KorDMParam::ProjControl(false, on, geometry, reference, false, KorDMProjDiagOptions());
}

}  // namespace

TEST(KorDMFuncProj, InitFlagsAndMarkingFollowTheProjectionSettings) {
  struct Row {
    KorDM::ObjectType type;
    bool on, geometry, reference;
    bool run_gm;
    bool marks;
  };
  // Type 1 marks its object when projection is on and geometry is set. Type 2 marks when the
  // reference flag is set, and asks for a modelling run just when geometry is off: (on, no
  // geometry, reference) gives gm true, while adding geometry gives gm false with the mark kept.
  const std::vector<Row> rows{
      {1, true, true, false, false, true}, {1, true, false, true, false, false}, {1, false, true, true, false, false},
      {2, true, false, true, true, true},  {2, true, true, true, false, true},   {2, true, true, false, false, false},
  };
  for (const Row& row : rows) {
    // Each row gets its own control, modifier and sets, so marks and settings cannot carry over.
    KorDMControl control;
    KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
    modifier.set_parameter_proj(proj_settings(row.on, row.geometry, row.reference));
    KorDMObjectSet objects(&control, 1, 1);
    KorDMObjectSet references(&control, 1, 2);
    objects.attach_to_modifier(&modifier, 1);
    references.attach_to_modifier(&modifier, 2);
    KorCgEntity* e1 = basics_test_curve();
    KorCgEntity* e2 = basics_test_curve(2.0);
    auto* object = new KorDMObject(e1, nullptr);
    auto* reference = new KorDMObject(e2, nullptr);
    objects.add_object(object, true, false);
    references.add_object(reference, true, false);
    KorDMFuncProj function;
    modifier.attach_static_function(&function);
    // Arms the function for one run; the null list stands for every object of the type.
    function.set_projection(row.type, nullptr);
    KorDMOutput output;
    EXPECT_TRUE(modifier.apply_static_function(Kor3dDirection(), output));
    bool gm = false, refs = false;
    // Armed again because the run above used up the first arming, and init refuses a function that
    // is not armed.
    function.set_projection(row.type, nullptr);
    EXPECT_TRUE(function.init(gm, refs));
    EXPECT_EQ(gm, row.run_gm) << row.type << row.geometry << row.reference;
    EXPECT_EQ(refs, row.type == 2);
    // One object sits in each role, so the marked one also shows that the right set was read.
    const KorDMObject* marked = row.type == 1 ? object : reference;
    EXPECT_EQ(output.objects.size(), row.marks ? 1u : 0u) << row.type << row.geometry << row.reference;
    // The size check above does not stop the test, so this guard keeps a failed row from indexing
    // an empty output.
    if (row.marks && !output.objects.empty()) {
      EXPECT_EQ(output.objects[0], marked);
    }
    modifier.detach_static_function();
  }
}

TEST(KorDMFuncProj, ARunDisarmsItAndAListIsCopied) {
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  modifier.set_parameter_proj(proj_settings(true, true, false));
  KorDMObjectSet objects(&control, 1, 1);
  objects.attach_to_modifier(&modifier, 1);
  KorCgEntity* e1 = basics_test_curve();
  KorCgEntity* e2 = basics_test_curve(2.0);
  auto* first = new KorDMObject(e1, nullptr);
  auto* second = new KorDMObject(e2, nullptr);
  objects.add_object(first, true, false);
  objects.add_object(second, true, false);
  KorDMFuncProj function;
  bool gm = false, refs = false;
  EXPECT_FALSE(function.init(gm, refs));  // no modifier
  EXPECT_FALSE(function.doit(false));
  modifier.attach_static_function(&function);
  EXPECT_FALSE(function.init(gm, refs));  // not armed
  {
    // The list is emptied and then goes out of scope before the run, so the function can work just
    // from a copy of its own.
    KorArray<KorDMObject*> list{second};
    function.set_projection(1, &list);
    list.clear();
  }
  ASSERT_NE(function.get_object_list(), nullptr);
  KorDMFuncProj copy(function);
  // The copy must hold a separate list; a shared one would tie the two functions' lifetimes
  // together.
  ASSERT_NE(copy.get_object_list(), function.get_object_list());
  EXPECT_EQ(copy.get_object_list()->size(), 1u);
  KorDMOutput output;
  EXPECT_TRUE(modifier.apply_static_function(Kor3dDirection(), output));
  // Both objects are in the set, but the list named just the second.
  ASSERT_EQ(output.objects.size(), 1u);
  EXPECT_EQ(output.objects[0], second);
  // State 0 is the disarmed state: the run drops the list as well, so a new call to set_projection
  // is needed before the next one.
  EXPECT_EQ(function.get_state(), 0);
  EXPECT_EQ(function.get_object_list(), nullptr);
  EXPECT_FALSE(modifier.apply_static_function(Kor3dDirection(), output));  // disarmed
  // A null list re-projects every object of the type.
  function.set_projection(1, nullptr);
  EXPECT_TRUE(modifier.apply_static_function(Kor3dDirection(), output));
  EXPECT_EQ(output.objects.size(), 2u);
  modifier.detach_static_function();
}
