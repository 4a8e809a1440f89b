// The selection function: point and control-point search over the
// modifier's two picks, and the refused run steps.
#include "KorDMFuncSelect.h"

#include <cmath>
#include <memory>
#include <utility>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMPick.h"
#include "KorDMPickInfo.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSelectPointNoModifier = 53;
constexpr int kAtSelectPointBadInput = 57;
constexpr int kAtSelectControlNoModifier = 128;
constexpr int kAtSelectControlBadInput = 132;
constexpr int kAtSelectGeometryModeRefused = 140;
constexpr int kAtSelectReferenceModeRefused = 156;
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

// Of the two hits (either may be null), the one nearer to the start of the
// line, the second on a tie; the other is deleted.
template <class Hit>
std::unique_ptr<Hit> select_nearer(std::unique_ptr<Hit> first, std::unique_ptr<Hit> second, const Kor3dLine& line) {
  if (!first) return second;
  if (!second) return first;
  if (line.find_parameter(first->geometry(false)) < line.find_parameter(second->geometry(false))) return first;
  return second;
}

// The modifier to search when there is one and the input is sound; null
// after the matching report otherwise.
const KorDMModify* select_searchable(const KorDMModify* modifier, const Kor3dLine& line, double largest_distance,
                                     int no_modifier_at, int bad_input_at) {
  if (!modifier) {
    qrt_soft_assertion(kFuncSelectSource, no_modifier_at);
    return nullptr;
  }
  if (!select_input_sound(line, largest_distance)) {
    qrt_soft_assertion(kFuncSelectSource, bad_input_at);
    return nullptr;
  }
  return modifier;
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
  const KorDMModify* modifier =
      select_searchable(get_modifier(), line, largest_distance, kAtSelectPointNoModifier, kAtSelectPointBadInput);
  if (!modifier) return;
  auto point_hit = [&](KorDM::ObjectType type) {
    std::unique_ptr<KorDMPickPT> hit;
    if (KorDMPick* pick = modifier->get_pick(type))
      hit.reset(pick->pick_point(line, mode, types, object_filter, nullptr));
    return select_within(std::move(hit), line, largest_distance);
  };
  std::unique_ptr<KorDMPickPT> geometry_hit;
  std::unique_ptr<KorDMPickPT> reference_hit;
  if (filter != 2) geometry_hit = point_hit(1);
  if (filter != 1) reference_hit = point_hit(2);
  const std::unique_ptr<KorDMPickPT> taken = select_nearer(std::move(geometry_hit), std::move(reference_hit), line);
  if (!taken) return;
  object = taken->get_object();
  parameter = taken->parameter();
}

void KorDMFuncSelect::find_object(int filter, const Kor3dLine& line, double largest_distance, KorDM::PickMode mode,
                                  KorDMPickKP*& result, KorArray<KorDM::PickType>* types,
                                  KorScHashMap<KorDMObject*, int>* object_filter) {
  result = nullptr;
  const KorDMModify* modifier =
      select_searchable(get_modifier(), line, largest_distance, kAtSelectControlNoModifier, kAtSelectControlBadInput);
  if (!modifier) return;
  // The pick's hit reduced to its nearest key point (a hit that does not
  // take the reduction is reported and still used), then bounded.
  auto control_hit = [&](KorDM::ObjectType type, int refused_at) {
    std::unique_ptr<KorDMPickKP> hit;
    if (KorDMPick* pick = modifier->get_pick(type))
      hit.reset(pick->pick_control_point(line, mode, types, object_filter, false, nullptr));
    if (hit && hit->set_mode(1) != 1) qrt_soft_assertion(kFuncSelectSource, refused_at);
    return select_within(std::move(hit), line, largest_distance);
  };
  std::unique_ptr<KorDMPickKP> geometry_hit;
  std::unique_ptr<KorDMPickKP> reference_hit;
  if (filter != 2) geometry_hit = control_hit(1, kAtSelectGeometryModeRefused);
  if (filter != 1) reference_hit = control_hit(2, kAtSelectReferenceModeRefused);
  result = select_nearer(std::move(geometry_hit), std::move(reference_hit), line).release();
}
