// The modifier's global-modelling share: the settings and their flag, the
// global modeller told of the objects and references that join, change and
// leave the modifier, and a function that moves a reference drives the
// modeller's run (checked by sampling the object against a moved copy).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "KorAssertionRecorder.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMControl.h"
#include "KorDMFunc.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorDMParam.h"
#include "KorDMPick.h"
#include "KorDMRef.h"
#include "KorDMRefBase.h"
#include "KorJournalRecorder.h"
#include "KorSbQrtBSpline.h"

namespace {

// A flat bicubic 4 x 4 patch over [-10, 20]^2 at height z.
KorCgSplineSurface* modgm_plane(double z) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 2, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) points.append(Kor3dPoint(-10.0 + 10.0 * i, -10.0 + 10.0 * j, z));
  return new KorCgSplineSurface(basis, basis, points, nullptr, true);
}

KorCgSplineCurve* modgm_curve(double z) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (std::size_t i = 0; i < basis.n_coeff(); ++i)
    points.append(Kor3dPoint(0.6 * i, 1.0 + std::sin(1.3 * i), z + 0.1 * i));
  return new KorCgSplineCurve(basis, points);
}

double modgm_gap(const KorDMObject* object, const KorCgCurve& original, const Kor3dVector& shift) {
  const auto* c = static_cast<const KorCgCurve*>(object->get_working_entity());
  double worst = 0.0;
  for (int k = 0; k <= 40; ++k) {
    const double t = c->start_param() + (c->end_param() - c->start_param()) * k / 40.0;
    worst = std::max(worst, c->position(t).distance(original.position(t) + shift));
  }
  return worst;
}

// Announces in init that it moves the reference; each doit puts the
// reference at its original place moved by `shift`.
class ModGmMoveReference : public KorDMFunc {
 public:
  ModGmMoveReference(KorDMObject* reference, const Kor3dVector& shift) : reference_(reference), shift_(shift) {}
  bool init(bool& run, bool& references) override {
    run = true;
    references = true;
    reference_->is_modified(1, false);
    return true;
  }
  bool doit(bool) override {
    std::unique_ptr<KorCgSplineSurface> moved(modgm_plane(0.0));
    if (!moved->transform(Kor3dTransform::translation(shift_)).ok()) return false;
    return reference_->update_geometry(moved.get(), false) == KorDMGeometry::SameStructure;
  }
  bool exit() override { return true; }

 private:
  KorDMObject* reference_;
  Kor3dVector shift_;
};

// A modifier with one curve to modify, 2 above a plane that is its reference.
struct ModGmScene {
  ModGmScene() {
    KorCgEntity* p = modgm_plane(0.0);
    KorCgEntity* c = modgm_curve(2.0);
    plane = new KorDMObject(p, nullptr);
    curve = new KorDMObject(c, nullptr);
    EXPECT_TRUE(objects.add_object(curve, false, false));
    EXPECT_TRUE(references.add_object(plane, false, false));
    EXPECT_TRUE(objects.attach_to_modifier(&modifier, 1));
    EXPECT_TRUE(references.attach_to_modifier(&modifier, 2));
  }
  static KorDMParam::GlobMod settings(bool global) {
    return KorDMParam::GlobMod(global, 3, false, false, Kor3dDirection::z_dir(), false, false, 50.0, 0.0);
  }

  KorDMControl control;
  KorDMModify modifier{control.get_proj_base(), nullptr, nullptr, nullptr};
  KorDMObjectSet objects{&control, 1, 1};
  KorDMObjectSet references{&control, 1, 2};
  KorDMObject* plane = nullptr;
  KorDMObject* curve = nullptr;
};

}  // namespace

TEST(KorDMModifyGlobMod, SettingsSetTheFlagAndReachTheModeller) {
  KorAssertionRecorder recorder;
  KorJournalRecorder journal;
  ModGmScene s;
  s.modifier.attach_journal(&journal);
  s.modifier.set_debug_level(1);
  KorDMParam::GlobMod record = ModGmScene::settings(true);
  record.outside_mode = 7;
  record.smoothing_factor = 0.25;
  ASSERT_TRUE(s.modifier.set_parameter_glob_mod(record));
  EXPECT_TRUE(s.modifier.gm_is_active());
  EXPECT_NE(journal.text().find("in: KorDMModify::set_parameter_ref"), std::string::npos);
  KorDMParam::GlobMod out = ModGmScene::settings(false);
  s.modifier.get_parameter_glob_mod(out);
  EXPECT_TRUE(out.pick_references);
  EXPECT_EQ(out.outside_mode, 3);  // clamped by the modeller
  EXPECT_EQ(out.smoothing_factor, 0.25);
  EXPECT_TRUE(s.modifier.get_glob_modeller().parameters_set());

  // A record the modeller refuses changes neither the flag nor the settings.
  KorDMParam::GlobMod bad = ModGmScene::settings(false);
  bad.max_deviation = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(s.modifier.set_parameter_glob_mod(bad));
  EXPECT_TRUE(s.modifier.gm_is_active());
  s.modifier.get_parameter_glob_mod(out);
  EXPECT_EQ(out.smoothing_factor, 0.25);
  EXPECT_EQ(recorder.count(), 1);

  ASSERT_TRUE(s.modifier.set_parameter_glob_mod(ModGmScene::settings(false)));
  EXPECT_FALSE(s.modifier.gm_is_active());
  s.modifier.attach_journal(nullptr);
}

TEST(KorDMModifyGlobMod, TheFlagSwapsTheViewLevelsOfTheTwoPicks) {
  ModGmScene s;
  s.modifier.set_view_level(2);
  KorDMPick* geometry = s.modifier.get_pick(1);
  KorDMPick* references = s.modifier.get_pick(2);
  ASSERT_NE(geometry, nullptr);
  ASSERT_NE(references, nullptr);
  // Flag off: geometry is picked at the modifier's level, references not shown.
  EXPECT_EQ(geometry->get_view_level(), 2);
  EXPECT_EQ(references->get_view_level(), 0);
  ASSERT_TRUE(s.modifier.set_parameter_glob_mod(ModGmScene::settings(true)));
  EXPECT_EQ(geometry->get_view_level(), 0);
  EXPECT_EQ(references->get_view_level(), 2);
  // A new modifier level goes to the pick the flag selects.
  s.modifier.set_view_level(3);
  EXPECT_EQ(geometry->get_view_level(), 0);
  EXPECT_EQ(references->get_view_level(), 3);
  // A refused record keeps flag and levels.
  KorAssertionRecorder recorder;
  KorDMParam::GlobMod bad = ModGmScene::settings(false);
  bad.max_deviation = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(s.modifier.set_parameter_glob_mod(bad));
  EXPECT_EQ(references->get_view_level(), 3);
  // The flag written directly (as the crowning function does) is seen at the
  // next pick request.
  s.modifier.gm_is_active() = false;
  EXPECT_EQ(s.modifier.get_pick(1)->get_view_level(), 3);
  EXPECT_EQ(s.modifier.get_pick(2)->get_view_level(), 0);
}

TEST(KorDMModifyGlobMod, TheModellerFollowsTheObjectsAndReferencesOfTheModifier) {
  KorAssertionRecorder recorder;
  ModGmScene s;
  const KorDMRef& modeller = s.modifier.get_glob_modeller();
  EXPECT_TRUE(modeller.is_object(s.curve));
  EXPECT_TRUE(modeller.is_ref_object(s.plane));
  EXPECT_EQ(modeller.get_topo(), s.modifier.get_topo(1));
  s.modifier.set_parameter_glob_mod(ModGmScene::settings(true));
  s.modifier.update_glob_mod_relations(false);
  ASSERT_NE(modeller.get_relation(s.curve), nullptr);

  // A changed object loses its relation; a changed property too.
  s.curve->is_modified(1, false);
  EXPECT_EQ(modeller.get_relation(s.curve), nullptr);
  EXPECT_EQ(modeller.get_object_modification(s.curve), 1);
  s.modifier.update_glob_mod_relations(false);
  KorDMProperty* rigid = new KorDMProperty(2);
  s.curve->set_property(rigid);
  EXPECT_EQ(modeller.get_relation(s.curve), nullptr);
  // A reference whose structure changed drops the relations built on it.
  s.modifier.update_glob_mod_relations(false);
  s.plane->is_modified(2, false);
  EXPECT_EQ(modeller.get_ref_modification(s.plane), 2);
  EXPECT_EQ(modeller.get_relation(s.curve), nullptr);

  ASSERT_TRUE(s.objects.remove_object(s.curve, false, false));
  EXPECT_FALSE(modeller.is_object(s.curve));
  ASSERT_TRUE(s.references.remove_object(s.plane, false, false));
  EXPECT_FALSE(modeller.is_ref_object(s.plane));
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}

TEST(KorDMModifyGlobMod, AFunctionMovingTheReferenceRunsTheModellerWhenTheFlagIsOn) {
  const Kor3dVector shift(1, 2, 3);
  for (bool global : {true, false}) {
    KorAssertionRecorder recorder;
    ModGmScene s;
    const std::unique_ptr<KorCgCurve> curve0(static_cast<KorCgCurve*>(s.curve->get_working_entity()->clone()));
    s.modifier.set_parameter_glob_mod(ModGmScene::settings(global));
    s.modifier.update_glob_mod_relations(false);
    ModGmMoveReference function(s.plane, shift);
    s.modifier.attach_dynamic_function(&function);
    KorDMOutput output;
    ASSERT_TRUE(s.modifier.apply_dynamic_function_init(Kor3dDirection::z_dir(), output)) << global;
    EXPECT_EQ(s.modifier.runs_glob_modeller(), global);
    EXPECT_EQ(s.modifier.get_glob_modeller().is_active(), global);
    for (int step = 0; step < 2; ++step) {
      EXPECT_TRUE(s.modifier.apply_dynamic_function_doit(output)) << global;
      EXPECT_LT(modgm_gap(s.curve, *curve0, global ? shift : Kor3dVector()), 1e-9) << global << " step " << step;
      // The curve, moved by the modeller, is listed before the reference.
      ASSERT_EQ(output.objects.size(), global ? 2u : 1u) << global;
      EXPECT_EQ(output.objects[0], global ? s.curve : s.plane);
    }
    EXPECT_TRUE(s.modifier.apply_dynamic_function_exit());
    EXPECT_FALSE(s.modifier.get_glob_modeller().is_active());
    // Without the modeller the relation on the moved reference is dropped.
    EXPECT_EQ(s.modifier.get_glob_modeller().get_relation(s.curve) == nullptr, !global);
    EXPECT_TRUE(recorder.empty()) << global << " " << recorder.count();
  }
}

TEST(KorDMModifyGlobMod, AFaceModelledThroughItsHalfEdgesIsHeldByTheModellerAsItsHalfEdges) {
  KorAssertionRecorder recorder;
  ModGmScene s;
  const KorDMRef& modeller = s.modifier.get_glob_modeller();
  KorCgEntity* f = KorBrTest_make_planar_square();
  auto* face = new KorDMObject(f, nullptr);
  ASSERT_TRUE(s.objects.add_object(face, false, false));
  EXPECT_TRUE(modeller.is_object(face));
  const std::size_t n = modeller.n_objects();

  face->set_modeling_mode(2);
  const KorArray<KorDMObject*>& half_edges = face->get_half_edges();
  ASSERT_FALSE(half_edges.empty());
  EXPECT_FALSE(modeller.is_object(face));
  for (KorDMObject* e : half_edges) EXPECT_TRUE(modeller.is_object(e));
  EXPECT_EQ(modeller.n_objects(), n - 1 + half_edges.size());
  // A change of the face reaches the modeller through its half-edges.
  face->is_modified(1, false);
  for (KorDMObject* e : half_edges) EXPECT_EQ(modeller.get_object_modification(e), 1);

  face->set_modeling_mode(0);
  EXPECT_TRUE(modeller.is_object(face));
  for (KorDMObject* e : face->get_half_edges()) EXPECT_FALSE(modeller.is_object(e));
  EXPECT_EQ(modeller.n_objects(), n);
  // A half-edge's change stands for its face.
  face->get_half_edges()[0]->is_modified(2, false);
  EXPECT_EQ(modeller.get_object_modification(face), 2);

  ASSERT_TRUE(s.objects.remove_object(face, false, false));
  EXPECT_FALSE(modeller.is_object(face));
  EXPECT_EQ(modeller.n_objects(), n - 1);
  EXPECT_TRUE(recorder.empty()) << recorder.count();
}
