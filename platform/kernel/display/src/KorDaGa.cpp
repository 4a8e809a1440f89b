// Display attributes: the draw-property part, the ordered typed settings and
// the layout tables of every attribute class.
#include "KorDaGa.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "KorAssert.h"

// Keeps the settings of a display attribute as one array of doubles, whose meaning comes from a
// constant table per class giving name, kind and initial value at each index. A constructor passes
// its table down to KorDaGaAttrib, which fills the values from it; later changes by index or by
// kind go through set_setting, which checks them against the kind. The accessors by kind turn a
// rank, such as the second Flag, into an index through index_of. Derived layouts repeat their
// base's entries first, and assignment between classes relies on that order.
KOR_DEFINE_TYPE(KorDaGaAttrib);
KOR_DEFINE_TYPE(KorDaGaItemAttrib);
KOR_DEFINE_TYPE(KorDaGaEntityAttrib);
KOR_DEFINE_TYPE(KorDaGaCurveAttrib);
KOR_DEFINE_TYPE(KorDaGaPolygonAttrib);
KOR_DEFINE_TYPE(KorDaGaSplineCurveAttrib);
KOR_DEFINE_TYPE(KorDaGaSurfaceAttrib);
KOR_DEFINE_TYPE(KorDaGaFaceAttrib);
KOR_DEFINE_TYPE(KorDaGaScanAttrib);
KOR_DEFINE_TYPE(KorDaGaSplineSurfaceAttrib);

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtDrawPropertyReadOutside = 1;
constexpr int kAtDrawPropertyWriteOutside = 2;
constexpr int kAtAttribSettingOutside = 1;

using K = KorDaSettingKind;

// Order matters: Integer entries are also reached by rank, so colour is appearance 0, point_size 1
// and line_width 2. Only the first entry agrees with the entity layout, so assigning between item
// and entity attributes carries over no setting but colour.
constexpr KorDaSettingDef kItemLayout[] = {
    {"colour", K::Integer, 1},      {"point_size", K::Integer, 1},    {"line_width", K::Integer, 1},
    {"line_style", K::Integer, 0},  {"colour_steps", K::Integer, 16}, {"show_legend", K::Flag, 0},
    {"smooth_colours", K::Flag, 1},
};

// Entity, curve and surface layouts are written out in full per class: each
// starts with the layout of its base, in the same order.
#define KOR_ENTITY_SETTINGS                                    \
  {"colour", K::Integer, 10}, {"line_width", K::Integer, 1}, { \
    "line_style", K::Integer, 0                                \
  }

// Ten settings, so the entries a derived curve layout adds start at index 10. The macro ends
// without a comma, which lets a table either close after it or go on with its own entries.
#define KOR_CURVE_SETTINGS                                                                             \
  KOR_ENTITY_SETTINGS, {"highlight_colour", K::Integer, 10}, {"show_control_polygon", K::Flag, 0},     \
      {"show_end_points", K::Flag, 0}, {"show_curvature", K::Flag, 0}, {"show_direction", K::Flag, 0}, \
      {"chord_tolerance", K::Real, 0.01}, {                                                            \
    "curvature_scale", K::Real, 1.0                                                                    \
  }

// Fourteen settings. An entry inserted here shifts the index of everything behind it in all four
// surface layouts, and the rank of later entries of its kind.
#define KOR_SURFACE_SETTINGS                                                                                          \
  KOR_ENTITY_SETTINGS, {"iso_lines_u", K::Integer, 3}, {"iso_lines_v", K::Integer, 3}, {"show_boundary", K::Flag, 1}, \
      {"show_iso_lines", K::Flag, 1}, {"show_shaded", K::Flag, 0}, {"show_normals", K::Flag, 0},                      \
      {"show_control_net", K::Flag, 0}, {"show_mesh", K::Flag, 0}, {"show_back_side", K::Flag, 1},                    \
      {"chord_tolerance", K::Real, 0.01}, {                                                                           \
    "normal_length", K::Real, 1.0                                                                                     \
  }

constexpr KorDaSettingDef kEntityLayout[] = {KOR_ENTITY_SETTINGS};
constexpr KorDaSettingDef kCurveLayout[] = {KOR_CURVE_SETTINGS};
constexpr KorDaSettingDef kPolygonLayout[] = {
    KOR_CURVE_SETTINGS, {"point_marker_size", K::Integer, 2}, {"show_points", K::Flag, 1}};
constexpr KorDaSettingDef kSplineCurveLayout[] = {
    KOR_CURVE_SETTINGS, {"control_point_colour", K::Integer, 10}, {"show_knots", K::Flag, 0}};
constexpr KorDaSettingDef kSurfaceLayout[] = {KOR_SURFACE_SETTINGS};
constexpr KorDaSettingDef kFaceLayout[] = {
    KOR_SURFACE_SETTINGS, {"trim_colour", K::Integer, 10}, {"show_trim_curves", K::Flag, 1}};
constexpr KorDaSettingDef kScanLayout[] = {
    KOR_SURFACE_SETTINGS,
    {"vertex_mode", K::Integer, 0},
    {"vertex_size", K::Integer, 1},
    {"show_selection", K::Flag, 0},
    {"selection_colour", K::Integer, 2},
    {"selection_size", K::Integer, 3},
    {"region_colour", K::Integer, 0},
    {"show_region", K::Flag, 0},
    {"region_edge_colour", K::Integer, 0},
    {"region_vertex_colour", K::Integer, 0},
    {"region_mode", K::Integer, 1},
    {"show_unselected", K::Flag, 1},
};
constexpr KorDaSettingDef kSplineSurfaceLayout[] = {
    KOR_SURFACE_SETTINGS, {"control_net_colour", K::Integer, 10}, {"show_knot_lines", K::Flag, 0}};

#undef KOR_ENTITY_SETTINGS
#undef KOR_CURVE_SETTINGS
#undef KOR_SURFACE_SETTINGS

template <std::size_t N>
constexpr std::size_t size_of(const KorDaSettingDef (&)[N]) {
  return N;
}

// Names are compared by text, since equal literals in different tables need not share an address.
// The initial value is left out, so a differing default does not stop a copy.
bool same_definition(const KorDaSettingDef& a, const KorDaSettingDef& b) {
  return a.kind == b.kind && std::strcmp(a.name, b.name) == 0;
}

}  // namespace

// ---- KorDaGaDrawProperty

int KorDaGaDrawProperty::field(int index) const {
  if (index < 0 || index >= kFieldCount) {
    qrt_soft_assertion("kordagadrawproperty", kAtDrawPropertyReadOutside);
    return 0;
  }
  return fields_[index];
}

bool KorDaGaDrawProperty::set_field(int index, int value) {
  if (index < 0 || index >= kFieldCount) {
    qrt_soft_assertion("kordagadrawproperty", kAtDrawPropertyWriteOutside);
    return false;
  }
  fields_[index] = value;
  return true;
}

// ---- KorDaGaAttrib

KorDaGaAttrib::KorDaGaAttrib(const KorDaSettingDef* layout, std::size_t layout_size)
    : layout_(layout), layout_size_(layout_size) {
  // The table is kept by pointer, so it must outlive the attribute, as the static tables above do.
  // Initial values skip the checks of set_setting, so each table entry has to fit its kind.
  values_.set_size(layout_size);
  for (std::size_t i = 0; i < layout_size; ++i) values_[i] = layout[i].initial;
}

// Leaves layout_ and its size alone and takes over just the common leading settings, up to the
// first entry that differs in name or kind. From a spline curve to a polygon attribute, indices 0
// to 9 are copied; at index 10 control_point_colour meets point_marker_size, so the polygon's last
// two settings keep their values.
KorDaGaAttrib& KorDaGaAttrib::operator=(const KorDaGaAttrib& other) {
  if (this == &other) return *this;
  KorAttrib::operator=(other);
  KorDaGaDrawProperty::operator=(other);
  const std::size_t n = std::min(layout_size_, other.layout_size_);
  for (std::size_t i = 0; i < n && same_definition(layout_[i], other.layout_[i]); ++i) values_[i] = other.values_[i];
  return *this;
}

const char* KorDaGaAttrib::setting_name(std::size_t index) const {
  return index < layout_size_ ? layout_[index].name : nullptr;
}

KorDaSettingKind KorDaGaAttrib::setting_kind(std::size_t index) const {
  return index < layout_size_ ? layout_[index].kind : KorDaSettingKind::Integer;
}

int KorDaGaAttrib::find_setting(const char* name) const {
  if (!name) return -1;
  for (std::size_t i = 0; i < layout_size_; ++i) {
    if (std::strcmp(layout_[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}

double KorDaGaAttrib::setting(std::size_t index) const {
  if (index >= layout_size_) {
    qrt_soft_assertion("kordagaattrib", kAtAttribSettingOutside);
    return 0.0;
  }
  return values_[index];
}

// The value is written only after the checks have passed, so a failure leaves the setting as it
// was. Infinities and NaN are refused for every kind; a Real has no further limit, not even on its
// sign.
KorResult KorDaGaAttrib::set_setting(std::size_t index, double value) {
  if (index >= layout_size_) {
    return KorResult::failure(KorString("display attribute setting index beyond the layout of ") + class_name());
  }
  if (!std::isfinite(value)) return KorResult::failure("display attribute setting value is not finite");
  switch (layout_[index].kind) {
    case KorDaSettingKind::Integer:
      // These tests make the cast to int in appearance() exact: 2.5 and 3e9 are refused, -4
      // passes.
      if (value != std::floor(value) || value < INT_MIN || value > INT_MAX) {
        return KorResult::failure(KorString("integer display setting ") + layout_[index].name +
                                  " given a value that is not an int");
      }
      break;
    case KorDaSettingKind::Flag:
      if (value != 0.0 && value != 1.0) {
        return KorResult::failure(KorString("display flag ") + layout_[index].name +
                                  " given a value other than 0 or 1");
      }
      break;
    case KorDaSettingKind::Real:
      break;
  }
  values_[index] = value;
  return KorResult::success();
}

// Stops at the first refusal without undoing anything: with first = 3 and a bad third value,
// settings 3 and 4 are already changed. A list running past the layout fails at the first index
// beyond it.
KorResult KorDaGaAttrib::set_settings(std::size_t first, std::initializer_list<double> values) {
  std::size_t index = first;
  for (double v : values) {
    KorResult r = set_setting(index++, v);
    if (r.failed()) return r;
  }
  return KorResult::success();
}

std::size_t KorDaGaAttrib::count_of(KorDaSettingKind kind) const {
  std::size_t n = 0;
  for (std::size_t i = 0; i < layout_size_; ++i) n += layout_[i].kind == kind;
  return n;
}

// Finds the k-th entry (from 0) of one kind by counting k down over the matches. In the curve
// layout Real 1 is index 9, since chord_tolerance at index 8 uses up the one count. The layout
// size means not found, which callers test before touching values_.
std::size_t KorDaGaAttrib::index_of(KorDaSettingKind kind, std::size_t k) const {
  for (std::size_t i = 0; i < layout_size_; ++i) {
    if (layout_[i].kind != kind) continue;
    if (k == 0) return i;
    --k;
  }
  return layout_size_;
}

// A missing rank reads as 0, just like a stored 0; count_of gives the number of ranks.
int KorDaGaAttrib::appearance(std::size_t k) const {
  const std::size_t i = index_of(KorDaSettingKind::Integer, k);
  return i < layout_size_ ? static_cast<int>(values_[i]) : 0;
}

bool KorDaGaAttrib::set_appearance(std::size_t k, int value) {
  const std::size_t i = index_of(KorDaSettingKind::Integer, k);
  return i < layout_size_ && set_setting(i, value).ok();
}

bool KorDaGaAttrib::flag(std::size_t k) const {
  const std::size_t i = index_of(KorDaSettingKind::Flag, k);
  return i < layout_size_ && values_[i] != 0.0;
}

bool KorDaGaAttrib::set_flag(std::size_t k, bool value) {
  const std::size_t i = index_of(KorDaSettingKind::Flag, k);
  return i < layout_size_ && set_setting(i, value ? 1.0 : 0.0).ok();
}

double KorDaGaAttrib::value(std::size_t k) const {
  const std::size_t i = index_of(KorDaSettingKind::Real, k);
  return i < layout_size_ ? values_[i] : 0.0;
}

bool KorDaGaAttrib::set_value(std::size_t k, double value) {
  const std::size_t i = index_of(KorDaSettingKind::Real, k);
  return i < layout_size_ && set_setting(i, value).ok();
}

// The chain stops at the first refusal, and values set before it stay.
bool KorDaGaAttrib::set_style(int colour, int point_size, int line_width) {
  return set_appearance(0, colour) && set_appearance(1, point_size) && set_appearance(2, line_width);
}

bool KorDaGaAttrib::same_settings(const KorDaGaAttrib& other) const {
  // Equal means the same class and the same table, not just matching values. Comparing the doubles
  // directly works because set_setting admits no NaN, which would differ even from itself.
  if (type() != other.type() || layout_ != other.layout_ || layout_size_ != other.layout_size_) return false;
  if (!(static_cast<const KorDaGaDrawProperty&>(*this) == static_cast<const KorDaGaDrawProperty&>(other))) {
    return false;
  }
  for (std::size_t i = 0; i < layout_size_; ++i) {
    if (values_[i] != other.values_[i]) return false;
  }
  return true;
}

// ---- concrete attributes

KorDaGaItemAttrib::KorDaGaItemAttrib() : KorDaGaAttrib(kItemLayout, size_of(kItemLayout)) {}
KorDaGaEntityAttrib::KorDaGaEntityAttrib() : KorDaGaAttrib(kEntityLayout, size_of(kEntityLayout)) {}
// Each constructor hands its own full table up through base constructors that take a layout, so
// the base's table is not applied first.
KorDaGaCurveAttrib::KorDaGaCurveAttrib() : KorDaGaEntityAttrib(kCurveLayout, size_of(kCurveLayout)) {}
KorDaGaPolygonAttrib::KorDaGaPolygonAttrib() : KorDaGaCurveAttrib(kPolygonLayout, size_of(kPolygonLayout)) {}
KorDaGaSplineCurveAttrib::KorDaGaSplineCurveAttrib()
    : KorDaGaCurveAttrib(kSplineCurveLayout, size_of(kSplineCurveLayout)) {}
KorDaGaSurfaceAttrib::KorDaGaSurfaceAttrib() : KorDaGaEntityAttrib(kSurfaceLayout, size_of(kSurfaceLayout)) {}
KorDaGaFaceAttrib::KorDaGaFaceAttrib() : KorDaGaSurfaceAttrib(kFaceLayout, size_of(kFaceLayout)) {}
KorDaGaScanAttrib::KorDaGaScanAttrib() : KorDaGaSurfaceAttrib(kScanLayout, size_of(kScanLayout)) {}
KorDaGaSplineSurfaceAttrib::KorDaGaSplineSurfaceAttrib()
    : KorDaGaSurfaceAttrib(kSplineSurfaceLayout, size_of(kSplineSurfaceLayout)) {}
