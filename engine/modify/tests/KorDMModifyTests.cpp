// The modifier (first cut): set registration, objects of each role, its
// topology managers, a face's topology record and the notifications.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorDMControl.h"
#include "KorDMFunc.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopo.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

}  // namespace

// Six calls here are refused: adding null, adding with type 3, adding the same set twice, removing
// null, and asking for objects of type 4 or topology of type 3. The closing list holds only five
// reports, so a caller must check the return value rather than wait for a report.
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
  // The last argument, 4, is read back below as display_values[3] of the face's topology record.
  // The parameter is set before the sets are attached, so it is in place when the face enters.
  modifier.set_topo_parameter(
      KorDMParam::Topo(1, true, false, false, 0.1, 0.1, 0.1, 0.1, 0, 0, 0, 0, false, false, false, false, 1, 2, 3, 4));
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorCgEntity* face_entity = KorBrTest_make_planar_square();
  auto* face = new KorDMObject(face_entity, nullptr);
  // Starting from mode 2 makes the later switch to mode 0 a real change that can be counted.
  face->set_modeling_mode(2);
  KorCgEntity* frame_entity = new KorDMCoordSys(Kor3dCoordSys());
  auto* frame = new KorDMObject(frame_entity, nullptr);
  // Both objects join their sets before the sets are attached, so attaching has to bring in
  // members already present. The set named wrong takes the opposite order.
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
  // The add returns true although the modifier objects, so the objection shows in the recorder and
  // not in the set's result.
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
  // This exact comparison depends on the clear() above, since the 566 report would otherwise still
  // be in the list.
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 952}}));
}

namespace {

// A static function that changes the geometry of the objects it is given.
class ModifyTestFunc : public KorDMFunc {
 public:
  explicit ModifyTestFunc(std::vector<KorDMObject*> targets, bool init_ok = true)
      : targets_(std::move(targets)), init_ok_(init_ok) {}
  // run becomes true even when init refuses, so the return value alone carries the refusal.
  bool init(bool& run, bool& references) override {
    run = true;
    references = false;
    return init_ok_;
  }
  bool doit(bool) override {
    // Each target gets its own new curve, which the unique_ptr frees at the end of the pass, so
    // ownership is not handed over with the call.
    for (KorDMObject* object : targets_) {
      std::unique_ptr<KorCgSplineCurve> moved(basics_test_curve(3.0));
      object->update_geometry(moved.get(), false);
    }
    return true;
  }
  bool exit() override { return true; }
  void draw() override { ++draws; }
  int draws = 0;

 private:
  std::vector<KorDMObject*> targets_;
  bool init_ok_;
};

}  // namespace

TEST(KorDMModify, AStaticStepResetsTheOutputAndListsObjectsThenReferences) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(nullptr, nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorDMObjectSet references(&control, 1, 2);
  KorCgEntity* e1 = basics_test_curve(1.0);
  KorCgEntity* e2 = basics_test_curve(2.0);
  auto* object = new KorDMObject(e1, nullptr);
  auto* reference = new KorDMObject(e2, nullptr);
  objects.add_object(object, false, false);
  references.add_object(reference, false, false);
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  ASSERT_TRUE(references.attach_to_modifier(&modifier, 2));

  KorDMOutput output;
  EXPECT_FALSE(modifier.apply_static_function(Kor3dDirection::z_dir(), output));
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 1435}}));

  // The function names the reference first, yet the output is expected to list the object first:
  // the order follows the role, not the order in which the function touches its targets.
  ModifyTestFunc function({reference, object});
  modifier.attach_static_function(&function);
  EXPECT_EQ(function.get_modifier(), &modifier);
  output.objects.append(reference);  // from an earlier step: reset first
  ASSERT_TRUE(modifier.apply_static_function(Kor3dDirection::z_dir(), output));
  // Had the output not been reset, the reference appended above would still stand in front of the
  // object.
  EXPECT_EQ(output.objects, (KorArray<KorDMObject*>{object, reference}));
  EXPECT_EQ(function.draws, 2);  // after init and after the step
  EXPECT_EQ(modifier.get_current_function(), nullptr);

  ModifyTestFunc refusing({object}, false);
  modifier.attach_static_function(&refusing);
  EXPECT_FALSE(modifier.apply_static_function(Kor3dDirection::z_dir(), output));
  // The output still held two objects from the successful step, so a refused step must empty it as
  // well.
  EXPECT_TRUE(output.objects.empty());
  EXPECT_EQ(refusing.draws, 0);
  modifier.detach_static_function();
  EXPECT_EQ(modifier.get_static_function(), nullptr);
  // Detaching clears the modifier's pointer to the function, but the function keeps its pointer
  // back to the modifier.
  EXPECT_EQ(refusing.get_modifier(), &modifier);
}

TEST(KorDMModify, ProjectionSettingsDecideWhatAStepProjects) {
  KorAssertionRecorder recorder;
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base(), nullptr, nullptr, nullptr);
  KorDMObjectSet objects(&control, 1, 1);
  KorCgEntity* e1 = basics_test_curve(1.0);
  // This one object to modify, with no reference set attached, is what lets the automatic row
  // choose geometry.
  objects.add_object(new KorDMObject(e1, nullptr), false, false);
  ASSERT_TRUE(objects.attach_to_modifier(&modifier, 1));
  struct Row {
    bool on, geometry, reference, automatic;
    bool project_geometry, project_reference;
  };
  // In the first row the off switch overrides both single flags. The next two rows pass each flag
  // through alone, and the last has neither flag set, so the automatic choice decides.
  const Row rows[] = {
      {false, true, true, false, false, false},
      {true, true, false, false, true, false},
      {true, false, true, false, false, true},
      {true, false, false, true, true, false},  // automatic: objects to modify exist
  };
  for (const Row& row : rows) {
    modifier.set_parameter_proj(
        KorDMParam::ProjControl(false, row.on, row.geometry, row.reference, row.automatic, KorDMProjDiagOptions()));
    EXPECT_EQ(modifier.project_geometry(), row.project_geometry);
    EXPECT_EQ(modifier.project_reference(), row.project_reference);
  }
  // A coordinate system as the only projection object: both are projected.
  KorCgEntity* frame = new KorDMCoordSys(Kor3dCoordSys());
  // The settings that follow ask for neither geometry nor reference and no automatic choice, so
  // both answers turn true only because of this projection object.
  control.get_proj_object_set()->add_object(new KorDMObject(frame, nullptr), false, false);
  modifier.set_parameter_proj(KorDMParam::ProjControl(false, true, false, false, false, KorDMProjDiagOptions()));
  EXPECT_TRUE(modifier.project_geometry());
  EXPECT_TRUE(modifier.project_reference());
}
