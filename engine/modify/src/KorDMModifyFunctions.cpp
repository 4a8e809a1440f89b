// KorDMModify: display, journal and levels, and the runs of the modelling
// functions with their general steps.
#include "KorDMModify.h"

#include <algorithm>
#include <cmath>

#include "Kor3d.h"
#include "KorAssert.h"
#include "KorCMCache.h"
#include "KorDMFunc.h"
#include "KorDMModifyInternal.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"

// ---- display, journal and levels ---------------------------------------------------------------

void KorDMModify::attach_journal(KorJournal* journal) {
  // This line still goes to the journal attached so far, since journal_ changes on the next line.
  dmmodify_trace(journal_, debug_, "attach_journal");
  journal_ = journal;
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->attach_journal(journal);
  proj_geometry_.attach_journal(journal);
  proj_reference_.attach_journal(journal);
  glob_modeller_.attach_journal(journal);
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) pick->attach_journal(journal);
}

void KorDMModify::attach_view(KorDiDraw* view) {
  dmmodify_trace(journal_, debug_, "attach_view");
  view_ = view;
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->attach_view(view);
  proj_geometry_.attach_view(view);
  proj_reference_.attach_view(view);
  glob_modeller_.attach_view(view);
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) pick->attach_view(view);
}

// Lets one of the two roles be picked at the view level and keeps the other at 0, with gm_active_
// choosing. With view_level_ 2 and gm_active_ false, type 1 gives 2 and type 2 gives 0; with the
// flag set the two swap. Other types get 0.
KorDM::ViewLevel KorDMModify::pick_view_level(KorDM::ObjectType type) const {
  if (type == 1) return gm_active_ ? 0 : view_level_;
  if (type == 2) return gm_active_ ? view_level_ : 0;
  return 0;
}

void KorDMModify::set_view_level(KorDM::ViewLevel level) {
  dmmodify_trace(journal_, debug_, "set_view_level");
  if (level == view_level_) return;
  // Stored before the loops, because redraw_proj_diag reads view_level_ and would otherwise draw
  // with the old level.
  view_level_ = level;
  if (data()) {
    for (const auto& entry : data()->objects) {
      entry.first->set_view_level(level);
      redraw_proj_diag(entry.first);
    }
    for (const auto& entry : data()->references) {
      entry.first->set_view_level(level);
      redraw_proj_diag(entry.first);
    }
  }
  // The projection objects may be absent altogether, so the map is tested for null; their level is
  // set without a diagnosis redraw.
  if (const KorScHashMap<KorDMObject*, void*>* proj_objects = get_objects(3))
    for (const auto& entry : *proj_objects) entry.first->set_view_level(level);
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->set_view_level(level);
  glob_modeller_.set_view_level(level);
  proj_geometry_.set_view_level(level);
  proj_reference_.set_view_level(level);
  // Must follow the assignment of view_level_, from which pick_view_level derives the level per
  // role.
  sync_pick_levels();
}

void KorDMModify::set_debug_level(KorDebug level) {
  // Traced at the higher of the old and the new level, so that a change from 0 to 2 and one from 2
  // to 0 both use 2.
  print_string(journal_, level > debug_ ? level : debug_, "in: KorDMModify::set_debug_level", 1);
  if (level == debug_) return;
  debug_ = level;
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->set_debug_level(level);
  glob_modeller_.set_debug_level(level);
  proj_geometry_.set_debug_level(level);
  proj_reference_.set_debug_level(level);
  // The picks take pick_debug_level() in place of the raw level, which is why debug_ is set first.
  for (KorDMPick* pick : {&pick_objects_, &pick_references_}) pick->set_debug_level(pick_debug_level());
}

void KorDMModify::disable_pick() {
  pick_enabled_ = false;
  if (proj_base_) proj_base_->disable_pick_preparation();
}

void KorDMModify::draw() {
  for (KorDMTopo* topo : {topo_objects_, topo_references_})
    if (topo) topo->draw();
  glob_modeller_.draw();
  proj_geometry_.draw();
  proj_reference_.draw();
  // A face's topology is drawn with its first mention, as the face or as a
  // half-edge of it.
  KorScHashMap<KorDMObject*, void*> faces_met;
  // Draws one object and tells it whether its face is met for the first time. For a face followed
  // by two of its surface curves the flag is true, false, false. An object that belongs to no face
  // gets false.
  auto draw_one = [&faces_met](KorDMObject* object) {
    KorDMObject* face = object->is_face() ? object : (object->is_surface_curve() ? object->get_mother_face() : nullptr);
    const bool first = face && !faces_met.contains(face);
    if (first) faces_met.enter(face, nullptr);
    object->draw(first);
  };
  // The order comes from modified_order_ and the membership from the map, so an entry that is no
  // longer in the map is skipped.
  for (KorDMObject* object : modified_order_)
    if (modified_objects_.contains(object)) draw_one(object);
  for (KorDMObject* object : modified_order_)
    if (modified_references_.contains(object)) draw_one(object);
}

// ---- modelling functions ------------------------------------------------------------------------

void KorDMModify::attach_static_function(KorDMFunc* function) {
  static_function_ = function;
  if (function) function->attach_modifier(this);
}

// Changing the function during a run does not redirect it: doit and exit work on
// current_function_, which init has fixed. A null here does make the next doit refuse.
void KorDMModify::attach_dynamic_function(KorDMFunc* function) {
  dynamic_function_ = function;
  if (function) function->attach_modifier(this);
}

// Runs init, doit and exit in one go by lending the static function the dynamic slot, since the
// three steps read their function from there.
bool KorDMModify::apply_static_function(const Kor3dDirection& direction, KorDMOutput& output) {
  if (!static_function_) {
    qrt_soft_assertion(kDMModifySource, kAtNoStaticFunction);
    return false;
  }
  KorDMFunc* previous = dynamic_function_;
  dynamic_function_ = static_function_;
  // All three run whatever the earlier ones answered: the function's exit
  // always comes.
  const bool started = apply_dynamic_function_init(direction, output);
  const bool stepped = apply_dynamic_function_doit(output);
  // A refused init is reported once; the exit after it is expected.
  const bool ended = exit_run(started);
  // The lent slot goes back to its former function, whether or not the steps succeeded.
  dynamic_function_ = previous;
  return started && stepped && ended;
}

// Lists what the run has changed and draws it; with nothing changed the list stays empty and the
// drawing is left out.
void KorDMModify::fill_output(KorDMOutput& output) {
  output.objects.clear();
  output.objects.reserve(modified_objects_.size() + modified_references_.size());
  // Objects to modify first, then references, each in the order they changed.
  for (KorDMObject* object : modified_order_)
    if (modified_objects_.contains(object)) output.objects.append(object);
  for (KorDMObject* object : modified_order_)
    if (modified_references_.contains(object)) output.objects.append(object);
  if (!output.objects.empty()) draw();
}

// Starts a run: the function's init decides whether references and the modeller take part, then
// the projection steps that apply are initialised and measured. The flags set here steer each
// later doit until exit_run clears them.
bool KorDMModify::apply_dynamic_function_init(const Kor3dDirection& direction, KorDMOutput& output) {
  dmmodify_trace(journal_, debug_, "apply_dynamic_function_init");
  if (running_) {
    // The run in progress ends before the next starts.
    qrt_soft_assertion(kDMModifySource, kAtInitWhileRunning);
    proj_geometry_.exit();
    proj_reference_.exit();
    if (glob_modeller_.is_active()) glob_modeller_.exit();
    running_ = false;
    current_function_ = nullptr;
  }
  if (!dynamic_function_) {
    qrt_soft_assertion(kDMModifySource, kAtNoDynamicFunction);
    return false;
  }
  output.reset();
  // What the previous run collected goes before the function's init, because the loops further
  // down take modified_references_ and modified_objects_ as the changes of this run.
  reset_modify_info();
  modified_objects_.clear();
  modified_references_.clear();
  modified_order_.clear();
  proj_geometry_.reset();
  proj_reference_.reset();
  // Both answers start as false, so a function that leaves them untouched runs without modeller
  // and references.
  bool run_global_modeller = false;
  bool references = false;
  running_ = dynamic_function_->init(run_global_modeller, references);
  if (!running_) {
    qrt_soft_assertion(kDMModifySource, kAtFunctionInitFailed);
    return false;
  }
  // From here the run is bound to this function, even if another one is attached before doit or
  // exit.
  current_function_ = dynamic_function_;
  run_references_ = references;
  // A modeller run left from elsewhere ends before the next starts.
  if (glob_modeller_.is_active()) glob_modeller_.exit();
  // The modeller needs both the function's request and gm_active_; a run without references
  // switches it off again below.
  run_glob_modeller_ = run_global_modeller && gm_active_;
  // Asked once per run. The results end up in the two step flags, so a settings change between
  // init and doit does not alter which steps doit performs.
  const bool geometry = project_geometry();
  const bool reference = project_reference();
  if (proj_base_ && (geometry || reference)) {
    const KorScHashMap<KorDMObject*, void*>* proj_objects = proj_base_->get_proj_objects();
    if (proj_objects && !proj_objects->empty()) proj_base_->set_proj_direction(direction);
  }
  // Cleared first, because the reference flag is set in one branch only and would otherwise keep
  // its value from an earlier run.
  run_geometry_step_ = run_reference_step_ = false;
  if (references) {
    run_reference_step_ = reference && proj_reference_.init();
    if (run_reference_step_) proj_reference_.compute_deviation(diag_options_);
    if (run_glob_modeller_) {
      glob_modeller_.init();
    } else {
      // References changed without the modeller: relations built on them
      // are stale.
      for (const auto& entry : modified_references_)
        if (glob_modeller_.is_ref_object(entry.first)) glob_modeller_.ref_object_is_modified(entry.first, 2);
    }
  } else {
    run_glob_modeller_ = false;
  }
  // The geometry step comes after references and modeller, the same order that doit follows.
  run_geometry_step_ = geometry && proj_geometry_.init();
  if (run_geometry_step_) proj_geometry_.compute_deviation(diag_options_);
  // The function works on the objects themselves while references exist, so the modeller is told
  // about each changed object it knows.
  if (!references && data() && !data()->references.empty())
    for (const auto& entry : modified_objects_)
      if (glob_modeller_.is_object(entry.first)) glob_modeller_.object_is_modified(entry.first, 2);
  fill_output(output);
  current_function_->draw();
  return true;
}

// Performs one step of the run and can be called repeatedly between init and exit. A refused call
// returns before the output is reset, so the caller's output keeps its content.
bool KorDMModify::apply_dynamic_function_doit(KorDMOutput& output) {
  dmmodify_trace(journal_, debug_, "apply_dynamic_function_doit");
  if (!running_ || !current_function_) {
    qrt_soft_assertion(kDMModifySource, kAtDoitWithoutRun);
    return false;
  }
  if (!dynamic_function_) {
    qrt_soft_assertion(kDMModifySource, kAtDoitNoFunction);
    return false;
  }
  output.reset();
  // A failing function is reported, yet the projection steps, the output and the drawing still
  // follow; the failure shows in the return value.
  const bool done = current_function_->doit(run_references_);
  if (!done) qrt_soft_assertion(kDMModifySource, kAtFunctionDoitFailed);
  if (run_references_) {
    if (run_reference_step_) {
      proj_reference_.doit(diag_options_);
      proj_reference_.compute_deviation(diag_options_);
    }
    if (run_glob_modeller_) glob_modeller_.doit();
  }
  if (run_geometry_step_) {
    proj_geometry_.doit(diag_options_);
    proj_geometry_.compute_deviation(diag_options_);
  }
  fill_output(output);
  current_function_->draw();
  return done;
}

bool KorDMModify::apply_dynamic_function_exit() {
  return exit_run(true);
}

// Ends the run for both the public exit and the static function. It returns true only if a run was
// in progress and the function's exit succeeded; report_idle decides whether a call without a run
// is reported.
bool KorDMModify::exit_run(bool report_idle) {
  dmmodify_trace(journal_, debug_, "apply_dynamic_function_exit");
  // Read before the next lines clear the two members it depends on.
  const bool was_running = running_ && current_function_;
  running_ = false;
  // Without a current function, as after a refused init, the attached dynamic function receives
  // the exit.
  KorDMFunc* function = current_function_ ? current_function_ : dynamic_function_;
  current_function_ = nullptr;
  if (!function) {
    qrt_soft_assertion(kDMModifySource, kAtExitNoFunction);
    return false;
  }
  if (!was_running && report_idle) qrt_soft_assertion(kDMModifySource, kAtExitWithoutRun);
  // The function's exit always comes, so that it can drop what a refused
  // init left.
  const bool done = function->exit();
  if (was_running && !done) qrt_soft_assertion(kDMModifySource, kAtFunctionExitFailed);
  // Both steps end, so that nothing collected outlives the run.
  proj_reference_.exit();
  // Left alone unless this run used it, so that a modeller run started elsewhere goes on.
  if (run_glob_modeller_) glob_modeller_.exit();
  proj_geometry_.exit();
  run_geometry_step_ = run_reference_step_ = run_glob_modeller_ = false;
  return was_running && done;
}
