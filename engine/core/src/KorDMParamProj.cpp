// Projection parameter records: Proj and ProjControl with their writers and
// readers.
#include <cmath>

#include "KorAssert.h"
#include "KorDMParam.h"
#include "KorDbItemKey.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtProjControlLength = 463;
// The positions also have to stay distinct from those of the other record sources, because the
// source name reported with them is the same text.
constexpr int kAtProjControlVersion = 466;
constexpr int kAtProjLength = 616;
constexpr int kAtProjVersion = 619;

constexpr const char* kDMParamProjSource = "kordmparam";

// The key array owns its keys: whatever the caller left in it is deleted here, so it may hold only
// null or keys allocated with new that nobody else still uses. The head then fills ints 0 to 2.
void param_proj_write_head(int type, int version, int sub_version, KorArray<int>& ints, KorArray<double>& doubles,
                           KorArray<KorDbItemKey*>& keys) {
  ints.clear();
  doubles.clear();
  // The keys must be deleted before the clear, which drops the pointers to them.
  for (KorDbItemKey* key : keys) delete key;
  keys.clear();
  ints.append(type);
  ints.append(version);
  ints.append(sub_version);
}

// The count is an upper bound: a shorter array is tested up to its end and can still give true, so
// the length needs its own check.
bool finite_values(const KorArray<double>& values, std::size_t count) {
  for (std::size_t i = 0; i < count && i < values.size(); ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace

namespace KorDMParam {

// ---- Proj -----------------------------------------------------------------------------------

Proj::Proj(int projection_type_in, bool along_direction_in, bool limit_distance_in, double max_distance_in,
           double approximation_value_in, bool object_option_in, bool adjust_pick_line_in, bool show_regions_in,
           int region_value_1_in, int region_value_2_in, int region_value_3_in, int projection_value_in,
           const Kor3dDirection& direction_in)
    : projection_type(projection_type_in),
      along_direction(along_direction_in),
      limit_distance(limit_distance_in),
      max_distance(max_distance_in),
      approximation_value(approximation_value_in),
      object_option(object_option_in),
      adjust_pick_line(adjust_pick_line_in),
      show_regions(show_regions_in),
      region_value_1(region_value_1_in),
      region_value_2(region_value_2_in),
      region_value_3(region_value_3_in),
      projection_value(projection_value_in),
      direction(direction_in) {}

KorDynObj* Proj::clone() const {
  return new Proj(projection_type, along_direction, limit_distance, max_distance, approximation_value, object_option,
                  adjust_pick_line, show_regions, region_value_1, region_value_2, region_value_3, projection_value,
                  direction);
}

// Ints 3 to 8 hold the projection type and five switches, 9 and 10 the first two region values, 11
// the projection value and 12 the third region value. Doubles 0 and 1 are the distance and
// approximation value, 2 to 4 the direction.
bool Proj::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  param_proj_write_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(projection_type);
  ints.append(along_direction ? 1 : 0);
  ints.append(limit_distance ? 1 : 0);
  ints.append(object_option ? 1 : 0);
  ints.append(adjust_pick_line ? 1 : 0);
  ints.append(show_regions ? 1 : 0);
  ints.append(region_value_1);
  ints.append(region_value_2);
  // Goes between the second and third region values on purpose: the reader takes index 11 as the
  // projection value, so grouping the region values would exchange the two.
  ints.append(projection_value);
  ints.append(region_value_3);
  doubles.append(max_distance);
  doubles.append(approximation_value);
  doubles.append(direction.x());
  doubles.append(direction.y());
  doubles.append(direction.z());
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

// Reads several layouts, chosen by sub-version and array length. The shortest has 11 ints and 2
// doubles; fields it does not carry keep the defaults of a new record, except the direction
// handled below.
KorGeneralAttribute* Proj::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                         const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 4) return nullptr;
  if (ints[1] != version_) {
    qrt_soft_assertion(kDMParamProjSource, kAtProjVersion);
    return nullptr;
  }
  const int sub_version = ints[2];
  // Projection value and direction are read together or not at all. Sub-version 1 with 12 ints and
  // 5 doubles has them; with 11 ints the record is not rejected but read in the shorter layout.
  const bool with_direction = sub_version >= 1 && ints.size() >= 12 && doubles.size() >= 5;
  // Only the doubles that will be used need to be finite: five with a direction, otherwise two.
  if (sub_version < 0 || ints.size() < 11 || doubles.size() < 2 || !finite_values(doubles, with_direction ? 5 : 2)) {
    qrt_soft_assertion(kDMParamProjSource, kAtProjLength);
    return nullptr;
  }
  Kor3dDirection direction = Kor3dDirection::z_dir();
  if (with_direction) {
    const double x = doubles[2], y = doubles[3], z = doubles[4];
    // A zero vector has no direction, so the record is refused here, before anything is allocated,
    // under the same position as a length error.
    if (x == 0.0 && y == 0.0 && z == 0.0) {
      qrt_soft_assertion(kDMParamProjSource, kAtProjLength);
      return nullptr;
    }
    direction = Kor3dDirection(x, y, z);
  }
  auto* record = new Proj();
  record->projection_type = ints[3];
  record->along_direction = ints[4] != 0;
  record->limit_distance = ints[5] != 0;
  record->object_option = ints[6] != 0;
  record->adjust_pick_line = ints[7] != 0;
  record->show_regions = ints[8] != 0;
  record->region_value_1 = ints[9];
  record->region_value_2 = ints[10];
  record->max_distance = doubles[0];
  record->approximation_value = doubles[1];
  // Index of the first int not read yet: 11 in the short layout, 12 once the projection value has
  // been taken.
  std::size_t next = 11;
  if (with_direction) {
    record->projection_value = ints[11];
    record->direction = direction;
    next = 12;
  }
  // Needs sub-version 2 or higher. With a direction present the value is ints[12]; if the array
  // ends before it, the default stays.
  if (sub_version > 1 && ints.size() > next) record->region_value_3 = ints[next];
  record->attach_item_keys(keys);
  return record;
}

// ---- ProjControl ---------------------------------------------------------------------------------

ProjControl::ProjControl(bool diagnosis_switch_in, bool projection_on_in, bool geometry_flag_in, bool reference_flag_in,
                         bool automatic_choice_in, KorDMProjDiagOptions options_in)
    : diagnosis_switch(diagnosis_switch_in),
      projection_on(projection_on_in),
      geometry_flag(geometry_flag_in),
      reference_flag(reference_flag_in),
      automatic_choice(automatic_choice_in),
      options(std::move(options_in)) {}

// The options travel as one object, so a new option field needs no change here, only in the writer
// and the reader.
KorDynObj* ProjControl::clone() const {
  return new ProjControl(diagnosis_switch, projection_on, geometry_flag, reference_flag, automatic_choice, options);
}

// Ints 3 to 7 hold the switches, 8 to 13 the option flags, 14 the number of colour levels and 15
// to 17 the remaining options. The doubles are four values, then the levels, then the limit.
bool ProjControl::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  param_proj_write_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(diagnosis_switch ? 1 : 0);
  ints.append(projection_on ? 1 : 0);
  ints.append(geometry_flag ? 1 : 0);
  ints.append(reference_flag ? 1 : 0);
  ints.append(automatic_choice ? 1 : 0);
  for (std::size_t i = 0; i < 6; ++i) ints.append(options.flags[i] ? 1 : 0);
  // The count must be stored because the levels stand between the fixed values and the limit;
  // without it the reader could not locate the limit.
  ints.append(static_cast<int>(options.color_levels.size()));
  ints.append(options.discretization);
  ints.append(options.reserved_flag ? 1 : 0);
  ints.append(options.use_limit ? 1 : 0);
  for (std::size_t i = 0; i < 4; ++i) doubles.append(options.values[i]);
  for (double level : options.color_levels) doubles.append(level);
  doubles.append(options.limit);
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

KorGeneralAttribute* ProjControl::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                                const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 5) return nullptr;
  if (ints[1] != version_) {
    qrt_soft_assertion(kDMParamProjSource, kAtProjControlVersion);
    return nullptr;
  }
  // The list length is checked before 5 + n is formed, so that no stored
  // count can wrap the size the doubles must have.
  const long long n = ints.size() >= 18 ? static_cast<long long>(ints[14]) : -1;
  // Too few ints give n = -1 and fail here. Comparing n with the size first keeps the unsigned
  // subtraction from wrapping. Five doubles must remain besides the levels, four values and the
  // limit: with n = 3, eight doubles pass, but seven leave 7 - 3 = 4 and are refused. Here all
  // doubles must be finite, including those after the limit.
  if (ints[2] < 0 || ints.size() < 18 || n < 0 || static_cast<unsigned long long>(n) > doubles.size() ||
      doubles.size() - static_cast<std::size_t>(n) < 5 || !finite_values(doubles, doubles.size())) {
    qrt_soft_assertion(kDMParamProjSource, kAtProjControlLength);
    return nullptr;
  }
  const auto count = static_cast<std::size_t>(n);
  auto* record = new ProjControl();
  record->diagnosis_switch = ints[3] != 0;
  record->projection_on = ints[4] != 0;
  record->geometry_flag = ints[5] != 0;
  record->reference_flag = ints[6] != 0;
  record->automatic_choice = ints[7] != 0;
  for (std::size_t i = 0; i < 6; ++i) record->options.flags[i] = ints[8 + i] != 0;
  for (std::size_t i = 0; i < 4; ++i) record->options.values[i] = doubles[i];
  // The list gets its length before it is filled by index. A count of 0 gives an empty list and is
  // valid.
  record->options.color_levels.set_size(count);
  for (std::size_t i = 0; i < count; ++i) record->options.color_levels[i] = doubles[4 + i];
  record->options.discretization = ints[15];
  record->options.reserved_flag = ints[16] != 0;
  record->options.use_limit = ints[17] != 0;
  // The limit follows the last level: with three levels in doubles 4 to 6 it is doubles[7], with
  // none it is doubles[4].
  record->options.limit = doubles[4 + count];
  record->attach_item_keys(keys);
  return record;
}

}  // namespace KorDMParam
