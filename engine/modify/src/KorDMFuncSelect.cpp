// The selection function: point search over the modifier's two picks and
// the refused run steps.
#include "KorDMFuncSelect.h"

#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMPick.h"
#include "KorDMPickInfo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSelectPointNoModifier = 53;
constexpr int kAtSelectPointBadInput = 57;
constexpr int kAtSelectInit = 188;
constexpr int kAtSelectDoit = 199;
constexpr int kAtSelectExit = 206;

constexpr const char* kFuncSelectSource = "kordmfuncselect";

bool select_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// A pick line that can be measured against: finite point and vector, the
// vector not null; and a distance bound that is not NaN.
bool select_input_sound(const Kor3dLine& line, double largest_distance) {
  const Kor3dPoint& p = line.point();
  const Kor3dVector& v = line.vector();
  if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || !std::isfinite(p.z())) return false;
  if (!select_finite(v) || !(v.sq_length() > 0.0) || !std::isfinite(v.sq_length())) return false;
  return !std::isnan(largest_distance);
}

// The hit when its point lies within the distance of the line, else null
// (the hit deleted). A point that cannot be measured counts as too far.
template <class Hit>
std::unique_ptr<Hit> select_within(std::unique_ptr<Hit> hit, const Kor3dLine& line, double largest_distance) {
  if (!hit) return hit;
  const double d = line.distance(hit->geometry(false));
  if (!(d <= largest_distance)) hit.reset();
  return hit;
}

// Of two hits, the one nearer to the start of the line; the second on a tie.
bool select_first_nearer(const KorDMPickInfo& first, const KorDMPickInfo& second, const Kor3dLine& line) {
  return line.find_parameter(first.geometry(false)) < line.find_parameter(second.geometry(false));
}

}  // namespace

KorDMFuncSelect::KorDMFuncSelect() = default;

KorDMFuncSelect::~KorDMFuncSelect() = default;

bool KorDMFuncSelect::init(bool& run_global_modeller, bool& references) {
  run_global_modeller = false;
  references = false;
  qrt_soft_assertion(kFuncSelectSource, kAtSelectInit);
  return false;
}

bool KorDMFuncSelect::doit(bool) {
  qrt_soft_assertion(kFuncSelectSource, kAtSelectDoit);
  return false;
}

bool KorDMFuncSelect::exit() {
  qrt_soft_assertion(kFuncSelectSource, kAtSelectExit);
  return false;
}

void KorDMFuncSelect::find_object(int filter, const Kor3dLine& line, double largest_distance, KorDM::PickMode mode,
                                  KorDMObject*& object, KorDMPar*& parameter, KorArray<KorDM::PickType>* types,
                                  KorScHashMap<KorDMObject*, int>* object_filter) {
  object = nullptr;
  parameter = nullptr;
  const KorDMModify* modifier = get_modifier();
  if (!modifier) {
    qrt_soft_assertion(kFuncSelectSource, kAtSelectPointNoModifier);
    return;
  }
  if (!select_input_sound(line, largest_distance)) {
    qrt_soft_assertion(kFuncSelectSource, kAtSelectPointBadInput);
    return;
  }
  std::unique_ptr<KorDMPickPT> geometry_hit;
  std::unique_ptr<KorDMPickPT> reference_hit;
  if (filter != 2)
    if (KorDMPick* pick = modifier->get_pick(1))
      geometry_hit =
          select_within(std::unique_ptr<KorDMPickPT>(pick->pick_point(line, mode, types, object_filter, nullptr)), line,
                        largest_distance);
  if (filter != 1)
    if (KorDMPick* pick = modifier->get_pick(2))
      reference_hit =
          select_within(std::unique_ptr<KorDMPickPT>(pick->pick_point(line, mode, types, object_filter, nullptr)), line,
                        largest_distance);
  const KorDMPickPT* taken = nullptr;
  if (geometry_hit && reference_hit)
    taken = select_first_nearer(*geometry_hit, *reference_hit, line) ? geometry_hit.get() : reference_hit.get();
  else
    taken = geometry_hit ? geometry_hit.get() : reference_hit.get();
  if (!taken) return;
  object = taken->get_object();
  parameter = taken->parameter();
}
