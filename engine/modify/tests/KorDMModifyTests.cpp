// The modifier (first cut): set registration, objects of each role, its
// topology managers, a face's topology record and the notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorDMControl.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

}  // namespace

TEST(KorDMModify, RegistersSetsOfTypesOneAndTwoOnce) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet set(&control, 1, 1);
  EXPECT_EQ(modifier.get_view_level(), 1);
  EXPECT_FALSE(modifier.add_object_set(nullptr, 1));
  EXPECT_FALSE(modifier.add_object_set(&set, 3));
  EXPECT_TRUE(modifier.add_object_set(&set, 1));
  EXPECT_FALSE(modifier.add_object_set(&set, 1));
  EXPECT_FALSE(modifier.remove_object_set(nullptr, 1));
  EXPECT_TRUE(modifier.remove_object_set(&set, 1));
  EXPECT_EQ(modifier.get_objects(4), nullptr);
  EXPECT_EQ(modifier.get_topo(3), nullptr);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 439},
                                               {"kordmmodify", 439},
                                               {"kordmmodify", 478},
                                               {"kordmmodify", 494},
                                               {"kordmmodify", 969}}));
}

TEST(KorDMModify, ObjectsEnterTheirRoleAndTopologyAndFacesGetTheRecord) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  modifier.set_topo_parameter(
      KorDMParam::Topo(1, true, false, false, 0.1, 0.1, 0.1, 0.1, 0, 0, 0, 0, false, false, false, false, 1, 2, 3, 4));
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorCgEntity* face_entity = KorBrTest_make_planar_square();
  auto* face = new KorDMObject(face_entity, nullptr);
  face->set_modeling_mode(2);
  KorCgEntity* frame_entity = new KorDMCoordSys(Kor3dCoordSys());
  auto* frame = new KorDMObject(frame_entity, nullptr);
  ASSERT_TRUE(objects.add_object(face, true, false));
  ASSERT_TRUE(references.add_object(frame, true, false));
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  ASSERT_TRUE(references.attach_to_modifier(&modifier, 2));
  EXPECT_TRUE(modifier.get_objects(1)->contains(face));
  EXPECT_TRUE(modifier.get_objects(2)->contains(frame));
  EXPECT_TRUE(modifier.get_topo(1)->contains(face));
  EXPECT_TRUE(modifier.get_topo(2)->contains(frame));
  EXPECT_EQ(face->get_face_topo()->get_parameter().display_values[3], 4);
  // A coordinate system is no object to modify.
  KorDMObjectSet wrong(&control, 1, 1);
  ASSERT_TRUE(wrong.attach_to_modifier(&modifier, 1));
  KorCgEntity* frame_entity2 = new KorDMCoordSys(Kor3dCoordSys());
  ASSERT_TRUE(wrong.add_object(new KorDMObject(frame_entity2, nullptr), true, false));
  EXPECT_TRUE(recorder.contains("kordmmodify", 566));
  // Notifications reach the modifier.
  const int modes = modifier.n_mode_notifications();
  face->set_modeling_mode(0);
  EXPECT_EQ(modifier.n_mode_notifications(), modes + 1);
  KorDMProperty* property = new KorDMProperty(1);
  face->set_property(property);
  EXPECT_EQ(modifier.n_property_notifications(), 1);
  // A mode change of another object is reported.
  recorder.clear();
  frame->set_modeling_mode(1);
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 952}}));
}
