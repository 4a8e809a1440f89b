// The modifier's settings and display: view and debug levels handed on (the
// picks by the global-modelling flag), which roles are projected, the colour
// tolerance from measured deviations, projection settings that change
// nothing, a projection type that hides surface diagnoses, face topology
// records and the trace texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BLXbasicsTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorDMControl.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"
#include "KorJournalRecorder.h"

namespace {

using Lines = std::vector<std::pair<std::string, int>>;

// A cubic curve `distance` above the plane z = 0.2 x + 0.1 y, measured along
// the plane's normal.
KorCgSplineCurve* modset_curve(double distance) {
  // The helper's offset is vertical, while the wanted distance is along the normal (-0.2, -0.1,
  // 1), whose length is the root of 1.05. A distance of 0.5 thus needs a vertical offset of about
  // 0.512.
  return basics_test_curve_over_tilted_plane(distance * std::sqrt(1.05));
}

// Only the flag varies between the tests; the other values are fixed so that a changed result can
// be put down to it.
KorDMParam::GlobMod modset_glob_mod(bool on) {
  return KorDMParam::GlobMod(on, 3, false, false, Kor3dDirection::z_dir(), false, false, 50.0, 0.0);
}

// Projection of the objects to modify, the largest deviation shown.
KorDMParam::ProjControl modset_projecting(bool automatic = false) {
  KorDMProjDiagOptions options;
  options.flags[0] = true;
  // In order, the flags are the diagnosis switch, projection on, objects to modify, references and
  // automatic, so references are left out here.
  return KorDMParam::ProjControl(true, true, true, false, automatic, options);
}

// A session whose projection object is the tilted plane (surface
// projection, closest point) and a modifier on its base.
struct ModSetScene {
  ModSetScene() {
    // The two directions below span z = 0.2 x + 0.1 y, the plane modset_curve measures from.
    // Tilting it makes vertical and normal distance differ, so a deviation measured along z would
    // be noticed.
    const KorInterval u(-1.0, 7.0), v(-3.0, 4.0);
    KorCgEntity* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(1, 0, 0.2), Kor3dVector(0, 1, 0.1), &u, &v);
    base->set_parameter(
        KorDMParam::Proj(2, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
    EXPECT_TRUE(control.get_proj_object_set()->add_object(new KorDMObject(plane, nullptr), false, false));
    // The sets are attached while still empty. What add puts in later reaches the modifier as an
    // addition to an attached set.
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    EXPECT_TRUE(references.attach_to_modifier(&modifier, 2));
  }
  // The flag picks the set and with it the role. The returned pointer is for looking at the
  // object; the tests do not delete it.
  KorDMObject* add(KorCgEntity* entity, bool reference = false) {
    auto* object = new KorDMObject(entity, nullptr);
    EXPECT_TRUE((reference ? references : objects).add_object(object, false, false));
    return object;
  }
  // The members are built from top to bottom: the base comes from the control and the modifier
  // takes the base and the journal, so this order has to stay.
  KorJournalRecorder journal;
  KorDMControl control;
  KorDMProjBase* base = control.get_proj_base();
  KorDMModify modifier{base, &journal};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
};

}  // namespace

TEST(KorDMModifySettings, ViewLevelsReachEverythingAndThePickTheDesignerPointsAt) {
  ModSetScene s;
  KorDMObject* curve = s.add(modset_curve(0.5));
  KorDMObject* reference = s.add(modset_curve(1.0), true);
  KorDMModify& m = s.modifier;
  const KorDMTopo& topo = *m.get_topo(1);
  const KorDMTopo& ref_topo = *m.get_topo(2);
  // These are the levels before any call: global modelling is off, so the pick of the objects to
  // modify has the view level and the reference pick has 0.
  EXPECT_EQ(m.pick_view_level(1), 1);
  EXPECT_EQ(m.pick_view_level(2), 0);
  EXPECT_EQ(m.get_pick(1)->get_view_level(), m.pick_view_level(1));
  EXPECT_EQ(m.get_pick(2)->get_view_level(), m.pick_view_level(2));

  // Level 0 right after construction reaches everything.
  m.set_view_level(0);
  EXPECT_EQ(curve->get_view_level(), 0);
  EXPECT_EQ(reference->get_view_level(), 0);
  EXPECT_EQ(topo.get_view_level(), 0);
  EXPECT_EQ(ref_topo.get_view_level(), 0);
  EXPECT_EQ(m.get_glob_modeller().get_view_level(), 0);
  EXPECT_EQ(m.get_proj(1).get_view_level(), 0);
  EXPECT_EQ(m.get_proj(2).get_view_level(), 0);
  EXPECT_EQ(m.pick_view_level(1), 0);
  EXPECT_EQ(m.pick_view_level(2), 0);
  // Type 3 stands for the projection objects, here the tilted plane, which the modifier reaches
  // through its base.
  for (const auto& entry : *m.get_objects(3)) EXPECT_EQ(entry.first->get_view_level(), 0);

  const struct {
    bool global;
    // With global modelling on, the level goes to the reference pick and the other gets 0; with it
    // off it is the other way round. Level 3 therefore gives 0 and 3 in the first row, 3 and 0 in
    // the second.
    KorDM::ViewLevel level, geometry_pick, reference_pick;
  } rows[] = {{true, 3, 0, 3}, {false, 3, 3, 0}, {true, 2, 0, 2}, {false, 1, 1, 0}};
  for (const auto& row : rows) {
    ASSERT_TRUE(m.set_parameter_glob_mod(modset_glob_mod(row.global)));
    m.set_view_level(row.level);
    EXPECT_EQ(m.pick_view_level(1), row.geometry_pick) << row.global << row.level;
    EXPECT_EQ(m.pick_view_level(2), row.reference_pick) << row.global << row.level;
    // The flag divides the level between the picks only; the topology manager gets it in full in
    // every row.
    EXPECT_EQ(topo.get_view_level(), row.level);
  }

  // The same level again: the trace line and nothing else.
  m.set_debug_level(1);
  s.journal.clear();
  // The last row has left the modifier at level 1, so the next call repeats it. The odd level 5
  // serves as a marker: handing the level on again would overwrite it.
  curve->set_view_level(5);  // would be put back by a real change
  m.set_view_level(1);
  EXPECT_EQ(s.journal.lines(), (std::vector<std::string>{"in: KorDMModify::set_view_level"}));
  EXPECT_EQ(curve->get_view_level(), 5);
  m.attach_journal(nullptr);
}

TEST(KorDMModifySettings, DebugLevelsTraceAtTheHigherLevelAndReachTheParts) {
  ModSetScene s;
  KorDMModify& m = s.modifier;
  const struct {
    KorDebug level;
    // A call is traced when the old or the new level is above 0, hence switching from 2 to 0 still
    // writes its line while going from 0 to 0 writes none. Each row starts from the level the one
    // before it has left.
    std::size_t lines;
  } rows[] = {{0, 0}, {2, 1}, {0, 1}, {0, 0}, {1, 1}};
  for (const auto& row : rows) {
    s.journal.clear();
    m.set_debug_level(row.level);
    // The modifier's own line (its pick contexts trace their level too).
    const std::vector<std::string> traced = s.journal.lines();
    EXPECT_EQ(static_cast<std::size_t>(std::count(traced.begin(), traced.end(), "in: KorDMModify::set_debug_level")),
              row.lines)
        << row.level;
    EXPECT_EQ(m.get_debug_level(), row.level);
  }
  // The modeller and the steps trace at the modifier's level.
  s.journal.clear();
  // The last row has left level 1. One modeller and two projection steps, one for each role,
  // account for the counts below.
  m.draw();
  const std::vector<std::string> lines = s.journal.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "in: KorDMRef::draw"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "in: KorDMProj::draw"), 2);
  // So do the pick contexts.
  s.journal.clear();
  s.add(modset_curve(0.5));
  const std::vector<std::string> added = s.journal.lines();
  EXPECT_EQ(std::count(added.begin(), added.end(), "in: KorDMPick::add_object"), 1);
  m.set_debug_level(0);
  // Going from 1 to 0 is itself traced, so the journal must be emptied after the switch for the
  // silence of draw to be visible.
  s.journal.clear();
  m.draw();
  EXPECT_TRUE(s.journal.lines().empty());
  m.attach_journal(nullptr);
}

TEST(KorDMModifySettings, TheProjectedRolesFollowTheFlagsAndACoordinateSystemReference) {
  ModSetScene s;
  // This one object to modify and no reference are what the automatic row works with: it projects
  // the objects to modify although both role flags are off.
  s.add(modset_curve(0.5));
  KorDMModify& m = s.modifier;
  struct Row {
    bool on, geometry, reference, automatic;
    bool project_geometry, project_reference;
  };
  // Without automatic the role flags decide, even for references while there are none. With
  // projection switched off nothing is projected, whatever the other flags say.
  const Row rows[] = {
      {true, false, false, true, true, false},  // automatic, no references
      {true, true, true, false, true, true},
      {false, true, true, true, false, false},
      {true, false, true, false, false, true},
  };
  for (const Row& row : rows) {
    m.set_parameter_proj(
        KorDMParam::ProjControl(false, row.on, row.geometry, row.reference, row.automatic, KorDMProjDiagOptions()));
    EXPECT_EQ(m.project_geometry(), row.project_geometry) << row.on << row.geometry << row.reference << row.automatic;
    EXPECT_EQ(m.project_reference(), row.project_reference);
  }
  // One coordinate system as the only reference: both, whatever the flags,
  // while projection is on.
  s.add(new KorDMCoordSys(Kor3dCoordSys()), true);
  for (const bool automatic : {false, true}) {
    m.set_parameter_proj(KorDMParam::ProjControl(false, true, false, false, automatic, KorDMProjDiagOptions()));
    EXPECT_TRUE(m.project_geometry()) << automatic;
    EXPECT_TRUE(m.project_reference()) << automatic;
  }
  // The reverse case: both role flags are on and the coordinate system is there, but projection
  // being off outweighs them all.
  m.set_parameter_proj(KorDMParam::ProjControl(false, false, true, true, false, KorDMProjDiagOptions()));
  EXPECT_FALSE(m.project_geometry());
  EXPECT_FALSE(m.project_reference());
}

// The tolerance has two decimals. From 0.123 and 0.4449 the larger is taken and gives 0.44, since
// 0.4449 lies below the half at 0.445.
TEST(KorDMModifySettings, TheColourToleranceIsTheLargestDeviationRoundedHalfUp) {
  const struct {
    std::vector<double> distances;
    double tolerance;
  } rows[] = {{{0.123, 0.4449}, 0.44}, {{0.125 + 1e-7}, 0.13}, {{0.1249}, 0.12}, {{0.031, 0.0049}, 0.03}};
  for (const auto& row : rows) {
    // A new scene for each row, because the largest deviation is taken over all objects and older
    // curves would count as well.
    ModSetScene s;
    for (double d : row.distances) s.add(modset_curve(d));
    s.modifier.set_parameter_proj(modset_projecting());
    // A deviation cannot be negative, so -1 shows up if the call leaves its output untouched.
    double tolerance = -1.0;
    EXPECT_TRUE(s.modifier.update_color_tolerance(tolerance));
    EXPECT_DOUBLE_EQ(tolerance, row.tolerance) << row.distances[0];
    // The value is also stored in the diagnosis options, so what the caller gets and what the
    // modifier keeps must agree.
    EXPECT_DOUBLE_EQ(s.modifier.get_diag_options().values[3], row.tolerance);
  }
  // Nothing to diagnose: false, 0, options unchanged.
  ModSetScene empty;
  empty.modifier.set_parameter_proj(modset_projecting());
  double tolerance = -1.0;
  EXPECT_FALSE(empty.modifier.update_color_tolerance(tolerance));
  EXPECT_EQ(tolerance, 0.0);
  EXPECT_EQ(empty.modifier.get_diag_options().values[3], 0.0);
}

TEST(KorDMModifySettings, UnchangedSettingsDoNothingAndProjectionTypeOneHidesSurfaceDiagnoses) {
  ModSetScene s;
  KorDMObject* curve = s.add(modset_curve(0.5));
  KorDMObject* surface = s.add(basics_test_dome(1.0));
  KorDMModify& m = s.modifier;
  m.set_parameter_proj(modset_projecting());
  ASSERT_NE(curve->get_proj_diag(), nullptr);
  ASSERT_NE(surface->get_proj_diag(), nullptr);
  EXPECT_TRUE(curve->get_proj_diag()->get_activity());
  EXPECT_TRUE(surface->get_proj_diag()->get_activity());

  // The counters are read after the first setting has done its work, and everything below is
  // checked as a difference from these values.
  const int recomputes = m.n_diag_recomputes();
  const int redraws = m.n_diag_redraws();
  m.set_parameter_proj(modset_projecting());
  EXPECT_EQ(m.n_diag_recomputes(), recomputes);
  EXPECT_EQ(m.n_diag_redraws(), redraws);

  // A changed first flag recomputes everything.
  KorDMParam::ProjControl other = modset_projecting();
  other.diagnosis_switch = false;
  m.set_parameter_proj(other);
  // Two more, one for the curve and one for the surface.
  EXPECT_EQ(m.n_diag_recomputes(), recomputes + 2);

  // Projection type 1: surfaces hidden, curves kept; a later type shows them.
  s.base->set_parameter(
      KorDMParam::Proj(1, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  ASSERT_EQ(s.base->get_current_projection_type(), 1);
  // The record is the same as before, but the projection type on the base has changed. The
  // modifier takes that up in this call, so it must not be skipped as unchanged: both diagnoses
  // are recomputed and the sum is now four.
  m.set_parameter_proj(other);
  EXPECT_FALSE(surface->get_proj_diag()->get_activity());
  EXPECT_TRUE(curve->get_proj_diag()->get_activity());
  EXPECT_EQ(m.n_diag_recomputes(), recomputes + 4);
  // A recompute under type 1 keeps them hidden.
  m.recompute_proj_diag(nullptr);
  EXPECT_FALSE(surface->get_proj_diag()->get_activity());
  s.base->set_parameter(
      KorDMParam::Proj(2, false, false, 50.0, 0.0, false, false, false, 2, 7, 1, 5, Kor3dDirection::z_dir()));
  // Again an equal record, with the base back at type 2, and the surface's diagnosis has to be
  // shown once more.
  m.set_parameter_proj(other);
  EXPECT_TRUE(surface->get_proj_diag()->get_activity());

  // The projection of the objects to modify switched off: hidden and redrawn.
  KorDMParam::ProjControl off = other;
  off.geometry_flag = false;
  const int redraws_before = m.n_diag_redraws();
  m.set_parameter_proj(off);
  EXPECT_FALSE(curve->get_proj_diag()->get_activity());
  EXPECT_FALSE(surface->get_proj_diag()->get_activity());
  // One redraw for each of the two diagnoses; hiding them without it would leave their old display
  // standing.
  EXPECT_EQ(m.n_diag_redraws(), redraws_before + 2);

  KorDMParam::ProjControl out;
  m.get_parameter_proj(out);
  EXPECT_FALSE(out.diagnosis_switch);
  EXPECT_TRUE(out.projection_on);
  EXPECT_FALSE(out.geometry_flag);
  EXPECT_EQ(out.options.values.size(), 4u);
}

TEST(KorDMModifySettings, FaceTopologyRecordsReachTheFacesOfTheirType) {
  KorAssertionRecorder recorder;
  ModSetScene s;
  KorDMObject* face = s.add(KorBrTest_make_planar_square());
  KorDMObject* ref_face = s.add(KorBrTest_make_planar_square(2.0), true);
  // Only the argument that comes back as display_values[0] varies. It marks which record a face
  // has received.
  const auto record = [](int value) {
    return KorDMParam::Topo(1, false, false, false, 0.1, 0.1, 0.1, 0.1, 0, 0, 0, 0, false, false, false, false, value,
                            2, 3, 4);
  };
  // The two roles get different marks, 7 and 9, so a record that reached the wrong role would be
  // seen.
  s.modifier.set_parameter_face_topo(1, record(7));
  s.modifier.set_parameter_face_topo(2, record(9));
  const KorDMParam::Topo on_face = face->get_face_topo()->get_parameter();
  const KorDMParam::Topo on_ref_face = ref_face->get_face_topo()->get_parameter();
  EXPECT_TRUE(on_face.topology_on);
  EXPECT_EQ(on_face.display_values[0], 7);
  EXPECT_TRUE(on_ref_face.topology_on);
  EXPECT_EQ(on_ref_face.display_values[0], 9);
  // Faces added later get their role's record.
  KorDMObject* late = s.add(KorBrTest_make_planar_square(3.0), true);
  EXPECT_EQ(late->get_face_topo()->get_parameter().display_values[0], 9);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
  // Type 3 without a projection base has no objects.
  KorDMModify bare;
  // The call ends in one report and no failure; it is the same report that asking a modifier
  // without a base for its objects of type 3 gives.
  bare.set_parameter_face_topo(3, record(1));
  EXPECT_EQ(recorder.stems_and_lines(), (Lines{{"kordmmodify", 969}}));
}

// The texts are compared letter by letter. Some differ from the method's name, such as
// set_parameter_ref for set_parameter_glob_mod, and have to stay as they are.
TEST(KorDMModifySettings, TracedTextsAreWrittenExactly) {
  ModSetScene s;
  s.add(modset_curve(0.5));
  KorDMModify& m = s.modifier;
  m.set_debug_level(1);
  KorDMParam::GlobMod glob_mod = modset_glob_mod(false);
  KorDMParam::ProjControl proj;
  double tolerance = 0.0;
  // The lambdas share the local records by reference, so these must live as long as the table. The
  // debug level is at least 1 throughout, and the last row raises it to 2 for the rest of the
  // test.
  const struct {
    std::function<void()> call;
    const char* first_line;
  } rows[] = {
      {[&] { m.set_parameter_glob_mod(glob_mod); }, "in: KorDMModify::set_parameter_ref"},
      {[&] { m.get_parameter_glob_mod(glob_mod); }, "in: KorDMModify::get_parameter_ref"},
      {[&] { m.set_parameter_proj(modset_projecting()); }, "in: KorDMModify::set_parameter_proj"},
      {[&] { m.get_parameter_proj(proj); }, "in: KorDMModify::get_parameter_proj"},
      {[&] { m.set_parameter_face_topo(1, KorDMParam::Topo()); }, "in: KorDMModify::set_parameter_topo"},
      {[&] { m.recompute_proj_diag(nullptr); }, "in: KorDMModify::recompute_proj_diag"},
      {[&] { m.update_color_tolerance(tolerance); }, "in: KorDMModify::update_color_tolerance"},
      {[&] { m.set_view_level(2); }, "in: KorDMModify::set_view_level"},
      {[&] { m.set_debug_level(2); }, "in: KorDMModify::set_debug_level"},
  };
  for (const auto& row : rows) {
    s.journal.clear();
    row.call();
    const std::vector<std::string> lines = s.journal.lines();
    // Has to be fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty()) << row.first_line;
    // Only the first line is fixed, as calls made inside the method may write further lines after
    // it.
    EXPECT_EQ(lines.front(), row.first_line);
  }
  // Each object's recompute and the redraw write their own lines.
  s.journal.clear();
  m.update_color_tolerance(tolerance);
  const std::vector<std::string> lines = s.journal.lines();
  // The scene holds a single curve, and the recompute line is still expected twice, against one
  // line for the redraw.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "in: KorDMModify::recompute_proj_diag"), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "in: KorDMModify::draw_proj_diag"), 1);
  // Accessors and display write nothing of the modifier's own.
  s.journal.clear();
  m.get_view_level();
  m.project_geometry();
  m.update_glob_mod_relations(false);
  // Lines of other classes are allowed here; only those that begin with the modifier's own prefix
  // would fail the test.
  for (const std::string& line : s.journal.lines()) EXPECT_EQ(line.rfind("in: KorDMModify::", 0), std::string::npos);
  m.attach_journal(nullptr);
}
