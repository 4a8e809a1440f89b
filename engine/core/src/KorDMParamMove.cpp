// Global-modification and move parameter records: GlobMod and Move with their
// writers and readers.
#include <cmath>
#include <utility>

#include "KorAssert.h"
#include "KorDMParam.h"
#include "KorDMParamRecord.h"
#include "KorDbItemKey.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtGlobModLength = 138;
constexpr int kAtGlobModVersion = 141;
constexpr int kAtMoveLength = 783;
constexpr int kAtMoveVersion = 786;

// Each soft assertion below passes this name together with one of the positions above, so the pair
// identifies the check that failed.
constexpr const char* kParamMoveSource = "kordmparam";

// Keeps the three components next to each other in x, y, z order, which is how the readers index
// them when they rebuild a direction or a point.
void append_xyz(KorArray<double>& doubles, double x, double y, double z) {
  doubles.append(x);
  doubles.append(y);
  doubles.append(z);
}

// Entries missing from a short array are skipped, not reported, so a true result says nothing
// about the length. The readers therefore test the size before they call this.
bool first_values_finite(const KorArray<double>& values, std::size_t count) {
  for (std::size_t i = 0; i < count && i < values.size(); ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// A stored direction: its three components must not all be zero.
bool usable_direction(const KorArray<double>& d, std::size_t at) {
  // Indexes three entries without a bounds test, so the length must be checked first. Negative
  // zero compares equal to 0.0 and counts as zero, while a NaN would pass, which is why the finite
  // test also has to come earlier.
  return !(d[at] == 0.0 && d[at + 1] == 0.0 && d[at + 2] == 0.0);
}

// Returns exactly n entries: surplus ones are dropped and missing ones become T(). With n = 3, a
// list holding only true becomes true, false, false.
template <class T>
KorArray<T> sized(KorArray<T> values, std::size_t n) {
  KorArray<T> out;
  for (std::size_t i = 0; i < n; ++i) out.append(i < values.size() ? values[i] : T());
  return out;
}

}  // namespace

namespace KorDMParam {

// ---- GlobMod -------------------------------------------------------------------------------

GlobMod::GlobMod(bool pick_references_in, int outside_mode_in, bool rotation_in, bool along_direction_in,
                 const Kor3dDirection& direction_in, bool key_point_option_in, bool limit_deviation_in,
                 double max_deviation_in, double smoothing_factor_in)
    : pick_references(pick_references_in),
      outside_mode(outside_mode_in),
      rotation(rotation_in),
      along_direction(along_direction_in),
      direction(direction_in),
      key_point_option(key_point_option_in),
      limit_deviation(limit_deviation_in),
      max_deviation(max_deviation_in),
      smoothing_factor(smoothing_factor_in) {}

// The copy is built from the constructor arguments alone, so a field added to the record must be
// added to this call as well. Item keys are not among the arguments.
KorDynObj* GlobMod::clone() const {
  return new GlobMod(pick_references, outside_mode, rotation, along_direction, direction, key_point_option,
                     limit_deviation, max_deviation, smoothing_factor);
}

// After the three head values, ints 3 to 8 hold the switches and the mode, doubles 0 to 2 the
// direction, 3 the maximum deviation and 4 the smoothing factor. The reader uses the same fixed
// indexes, so the order here is the storage format.
bool GlobMod::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(pick_references ? 1 : 0);
  ints.append(outside_mode);
  ints.append(rotation ? 1 : 0);
  ints.append(along_direction ? 1 : 0);
  ints.append(key_point_option ? 1 : 0);
  ints.append(limit_deviation ? 1 : 0);
  append_xyz(doubles, direction.x(), direction.y(), direction.z());
  doubles.append(max_deviation);
  doubles.append(smoothing_factor);
  // The base part has to come last: the reader expects this record's own values directly after the
  // head.
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

// A foreign type gives null silently, while a wrong version or unusable content also raises a soft
// assertion. On success the caller receives a record allocated with new.
KorGeneralAttribute* GlobMod::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 2) return nullptr;
  // The version must match exactly, but the sub-version only has to be non-negative, so a record
  // with a higher sub-version is still read by the same indexes.
  if (ints[1] != version_) {
    qrt_soft_assertion(kParamMoveSource, kAtGlobModVersion);
    return nullptr;
  }
  // Nine ints are the head plus six values, and five doubles are the direction plus two numbers.
  // Longer arrays are accepted. The size tests stand first because the later tests index the
  // doubles.
  if (ints[2] < 0 || ints.size() < 9 || doubles.size() < 5 || !first_values_finite(doubles, 5) ||
      !usable_direction(doubles, 0)) {
    qrt_soft_assertion(kParamMoveSource, kAtGlobModLength);
    return nullptr;
  }
  // Allocated only after the last check, so none of the early returns has a record to free.
  auto* record = new GlobMod();
  record->pick_references = ints[3] != 0;
  record->outside_mode = ints[4];
  record->rotation = ints[5] != 0;
  record->along_direction = ints[6] != 0;
  record->key_point_option = ints[7] != 0;
  record->limit_deviation = ints[8] != 0;
  record->direction = Kor3dDirection(doubles[0], doubles[1], doubles[2]);
  record->max_deviation = doubles[3];
  record->smoothing_factor = doubles[4];
  record->attach_item_keys(keys);
  return record;
}

// ---- Move --------------------------------------------------------------------------------------

Move::Move()
    : mode_flags(sized(KorArray<bool>(), 3)),
      option_flags(sized(KorArray<bool>(), 2)),
      option_values(sized(KorArray<int>(), 2)) {}

// Whatever lengths the caller passes, the three arrays end up with 3, 2 and 2 entries, which keeps
// the stored layout fixed.
Move::Move(int selection_kind_in, int kp_parameter_in, int move_mode_in, KorArray<bool> mode_flags_in,
           KorArray<bool> option_flags_in, KorArray<int> option_values_in, bool fixed_step_in, double step_length_in,
           double value_2_in, Kor3dDirection direction_in, Kor3dPoint point_in, Kor3dDirection second_direction_in,
           double influence_radius_in, bool use_objects_in, bool use_references_in, bool switch_3_in, bool switch_4_in,
           int extrapolation_kind_in)
    : selection_kind(selection_kind_in),
      kp_parameter(kp_parameter_in),
      move_mode(move_mode_in),
      mode_flags(sized(std::move(mode_flags_in), 3)),
      option_flags(sized(std::move(option_flags_in), 2)),
      option_values(sized(std::move(option_values_in), 2)),
      fixed_step(fixed_step_in),
      step_length(step_length_in),
      value_2(value_2_in),
      direction(direction_in),
      point(point_in),
      second_direction(second_direction_in),
      influence_radius(influence_radius_in),
      use_objects(use_objects_in),
      use_references(use_references_in),
      switch_3(switch_3_in),
      switch_4(switch_4_in),
      extrapolation_kind(extrapolation_kind_in) {}

KorDynObj* Move::clone() const {
  return new Move(selection_kind, kp_parameter, move_mode, mode_flags, option_flags, option_values, fixed_step,
                  step_length, value_2, direction, point, second_direction, influence_radius, use_objects,
                  use_references, switch_3, switch_4, extrapolation_kind);
}

// Ints 3 to 5 hold the kind, parameter and mode, 6 to 12 the three arrays, 13 to 17 the switches
// and 18 the extrapolation kind. Doubles 0 and 1 are the step length and value_2, followed by
// direction at 2, point at 5, second direction at 8 and influence radius at 11.
bool Move::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(selection_kind);
  ints.append(kp_parameter);
  ints.append(move_mode);
  // The size is tested again so that exactly three ints are written even if the array is shorter.
  // One entry too few would shift every later index.
  for (std::size_t i = 0; i < 3; ++i) ints.append(i < mode_flags.size() && mode_flags[i] ? 1 : 0);
  for (std::size_t i = 0; i < 2; ++i) ints.append(i < option_flags.size() && option_flags[i] ? 1 : 0);
  for (std::size_t i = 0; i < 2; ++i) ints.append(i < option_values.size() ? option_values[i] : 0);
  ints.append(fixed_step ? 1 : 0);
  ints.append(use_objects ? 1 : 0);
  ints.append(use_references ? 1 : 0);
  ints.append(switch_3 ? 1 : 0);
  ints.append(switch_4 ? 1 : 0);
  ints.append(extrapolation_kind);
  doubles.append(step_length);
  doubles.append(value_2);
  append_xyz(doubles, direction.x(), direction.y(), direction.z());
  append_xyz(doubles, point.x(), point.y(), point.z());
  append_xyz(doubles, second_direction.x(), second_direction.y(), second_direction.z());
  doubles.append(influence_radius);
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

KorGeneralAttribute* Move::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                         const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 6) return nullptr;
  if (ints[1] != version_) {
    qrt_soft_assertion(kParamMoveSource, kAtMoveVersion);
    return nullptr;
  }
  // 19 ints are the head plus 16 values; 12 doubles are two numbers, three triples and the radius.
  // Only the triples at 2 and 8 are directions and must not be zero; the point at 5 may be the
  // origin.
  if (ints[2] < 0 || ints.size() < 19 || doubles.size() < 12 || !first_values_finite(doubles, 12) ||
      !usable_direction(doubles, 2) || !usable_direction(doubles, 8)) {
    qrt_soft_assertion(kParamMoveSource, kAtMoveLength);
    return nullptr;
  }
  auto* record = new Move();
  record->selection_kind = ints[3];
  record->kp_parameter = ints[4];
  record->move_mode = ints[5];
  // Assigning by index works because the default constructor has already given the arrays their
  // lengths. The offsets 6, 9 and 11 follow from those lengths: 6 + 3 = 9 and 9 + 2 = 11.
  for (std::size_t i = 0; i < 3; ++i) record->mode_flags[i] = ints[6 + i] != 0;
  for (std::size_t i = 0; i < 2; ++i) record->option_flags[i] = ints[9 + i] != 0;
  for (std::size_t i = 0; i < 2; ++i) record->option_values[i] = ints[11 + i];
  record->fixed_step = ints[13] != 0;
  record->use_objects = ints[14] != 0;
  record->use_references = ints[15] != 0;
  record->switch_3 = ints[16] != 0;
  record->switch_4 = ints[17] != 0;
  record->extrapolation_kind = ints[18];
  record->step_length = doubles[0];
  record->value_2 = doubles[1];
  record->direction = Kor3dDirection(doubles[2], doubles[3], doubles[4]);
  record->point = Kor3dPoint(doubles[5], doubles[6], doubles[7]);
  record->second_direction = Kor3dDirection(doubles[8], doubles[9], doubles[10]);
  record->influence_radius = doubles[11];
  record->attach_item_keys(keys);
  return record;
}

}  // namespace KorDMParam
