// The first-generation patch-from-curves operator of the modelling layer.
#include "KorPatchFromCurves.h"

#include <vector>

#include "KorBrContainer.h"
#include "KorCgCurve.h"
#include "KorFailureSwitch.h"
#include "KorPatchFromCurves2.h"

namespace {
// Being at file scope, the switch is shared by all operators: arming it affects whichever of them
// calls make_result next.
KorFailureSwitch<> g_patch_result_failure;
// Transitions of the latest make_result call on any instance, including calls that failed.
int g_last_transitions[4] = {0, 0, 0, 0};
}  // namespace

void KorPatchFromCurves::last_transitions(int out[4]) {
  for (int k = 0; k < 4; ++k) out[k] = g_last_transitions[k];
}

// The curves container is kept by pointer and read in input_consistent, so it must still exist
// then.
KorPatchFromCurves::KorPatchFromCurves(int level, int mode, KorObjectDependency* recorder, KorBtContainer* result,
                                       KorBtContainer* temporary, KorBtContainer* curves, double gap, double angle)
    : KorBaseOperator(level, mode, recorder, result, temporary), curves_(curves), gap_(gap), angle_(angle) {}

KorPatchFromCurves::~KorPatchFromCurves() {
  // The core was handed the sorted containers as raw pointers, so it goes before they are
  // destroyed.
  core_.reset();
  for (KorBtContainer*& c : sorted_) {
    KorBt_destroy_container(c);
    c = nullptr;
  }
}

void KorPatchFromCurves::set_next_result_failure() {
  g_patch_result_failure.arm(true);
}

// Null until input_consistent has built a core. A later input_consistent replaces that core, so
// ask again after it.
const KorCgSurface* KorPatchFromCurves::result_surface() const {
  return core_ ? core_->result_surface() : nullptr;
}

// Orders two to four curves into a chain, puts each into its own container and lets a new core
// judge them. Earlier results are dropped first, so the call can be repeated, and consistent_
// turns true only at the very end; make_result depends on it.
bool KorPatchFromCurves::input_consistent(bool adapt, bool consistency_option) {
  consistent_ = false;
  error_ = 0;
  adapt_ = adapt;
  consistency_option_ = consistency_option;
  core_.reset();
  for (KorBtContainer*& c : sorted_) {
    KorBt_destroy_container(c);
    c = nullptr;
  }
  if (!curves_) return false;
  std::vector<KorCgEntity*> pending;
  // Members that are not curves are passed over and do not count towards the limits below.
  for (KorCgEntity* member : *curves_)
    if (dynamic_cast<KorCgCurve*>(member)) pending.push_back(member);
  if (pending.size() < 2 || pending.size() > 4) return false;
  // Chain: start with the first curve, then always the curve with an end nearest the open end.
  std::vector<KorCgEntity*> loop{pending.front()};
  pending.erase(pending.begin());
  auto* first = static_cast<KorCgCurve*>(loop.front());
  // The next curve must join at open; other keeps the first curve's start in case the chain has to
  // leave from there.
  Kor3dPoint open = first->end_position();
  Kor3dPoint other = first->start_position();
  while (!pending.empty()) {
    std::size_t best = pending.size();
    double bestDistance = 0.0;
    bool bestAtStart = true;
    for (std::size_t k = 0; k < pending.size(); ++k) {
      auto* c = static_cast<KorCgCurve*>(pending[k]);
      for (bool atStart : {true, false}) {
        const double d = (atStart ? c->start_position() : c->end_position()).distance(open);
        // An index equal to pending.size() means nothing is chosen yet, so the first candidate is
        // taken whatever its distance. On equal distances the earlier curve wins, and its start
        // before its end.
        if (best == pending.size() || d < bestDistance) {
          best = k;
          bestDistance = d;
          bestAtStart = atStart;
        }
      }
    }
    // Only while the chain holds a single curve are both its ends free. If the first curve runs
    // from (0, 0) to (1, 0) and the others touch only (0, 0), the search from (1, 0) exceeds the
    // gap and is repeated from (0, 0).
    if (bestDistance > gap_ && loop.size() == 1) {
      // The first curve may run the other way round the loop.
      std::swap(open, other);
      best = pending.size();
      for (std::size_t k = 0; k < pending.size(); ++k) {
        auto* c = static_cast<KorCgCurve*>(pending[k]);
        for (bool atStart : {true, false}) {
          const double d = (atStart ? c->start_position() : c->end_position()).distance(open);
          if (best == pending.size() || d < bestDistance) {
            best = k;
            bestDistance = d;
            bestAtStart = atStart;
          }
        }
      }
    }
    if (bestDistance > gap_) return false;
    auto* next = static_cast<KorCgCurve*>(pending[best]);
    // The curve was joined at one end, so its opposite end is the new open one.
    open = bestAtStart ? next->end_position() : next->start_position();
    loop.push_back(pending[best]);
    pending.erase(pending.begin() + static_cast<long>(best));
  }
  // Slots beyond the number of curves remain null from the reset above; with two curves the core
  // gets null for the third and fourth.
  for (std::size_t k = 0; k < loop.size(); ++k) {
    sorted_[k] = new KorBtContainer();
    sorted_[k]->add_member(loop[k]);
  }
  core_ = std::make_unique<KorPatchFromCurves2>(level(), mode(), dependency_recorder(), result_container(),
                                                temporary_container(), sorted_[0], sorted_[1], sorted_[2], sorted_[3],
                                                nullptr, nullptr, nullptr, nullptr);
  core_->set_tolerance(gap_, angle_, 0.0, 0.0);
  const int none[4] = {0, 0, 0, 0};
  const bool off[4] = {false, false, false, false};
  double g0[4], g1[4], t1[4];
  Kor3dPoint corners[4];
  int alternative = 0;
  if (!core_->input_consistent(none, off, off, adapt, g0, g1, t1, corners, alternative, false, error_)) return false;
  consistent_ = true;
  return true;
}

// Needs a successful input_consistent first. The settings are passed to the core here, so changes
// made since that check still take effect.
KorResult KorPatchFromCurves::make_result(const int transitions[4], bool approximation_disabled, int alternative,
                                          int journaling_method, double g0[4], double g1[4], double g2[4], double g3[4],
                                          Kor3dPoint p0[4], Kor3dPoint p1[4], Kor3dPoint p2[4], Kor3dPoint p3[4],
                                          KorGt_DevType deviation_type, bool, bool result_option, bool) {
  // Recorded before any early return, so last_transitions also reports failed calls; a null array
  // counts as four zeros.
  for (int k = 0; k < 4; ++k) g_last_transitions[k] = transitions_[k] = transitions ? transitions[k] : 0;
  journaling_ = journaling_method;
  result_option_ = result_option;
  set_deviation_type(deviation_type);
  if (g_patch_result_failure.take()) {
    return KorResult::failure("patch from curves: failure asked for");
  }
  // A core alone proves nothing, since it is created before its own input check; consistent_ tells
  // that the check passed.
  if (!consistent_ || !core_) return KorResult::failure("patch from curves: the input was not checked");
  core_->set_approximation_parameters(approximation_parameters());
  core_->set_approximation_enabled(!approximation_disabled);
  core_->set_journal_output_type(journal_output_type());
  core_->set_qualify_copy_targets_flag(qualify_copy_targets_flag());
  // The alternative chosen by the caller (re-checked: the core answers its own range).
  const int none[4] = {0, 0, 0, 0};
  const bool off[4] = {false, false, false, false};
  double cg0[4], cg1[4], ct1[4];
  Kor3dPoint corners[4];
  int error = 0;
  if (!core_->input_consistent(none, off, off, true, cg0, cg1, ct1, corners, alternative, false, error))
    return KorResult::failure("patch from curves: the input changed");
  const KorResult made = core_->make_result(g0, g1, g2, g3, p0, p1, p2, p3);
  // Read whether or not the core succeeded, so a failed run updates the qualities too.
  qualities_ = core_->get_result_qualities();
  return made;
}
