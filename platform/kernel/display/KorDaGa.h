// Display attributes of the kernel display layer: the draw-property part
// (KorDaGaDrawProperty), the common base with its ordered, typed settings
// (KorDaGaAttrib), the attribute of display items (KorDaGaItemAttrib) and the
// attributes of geometric entities (KorDaGaEntityAttrib and its curve,
// polygon, spline-curve, surface, face, scan-mesh and spline-surface kinds).
//
// Every attribute keeps its settings in a fixed order given by its class (the
// layout tables below). A setting is an integer, a real or a flag; callers
// address it by its index in the layout ("the n-th setting of the attribute")
// or by its rank among the settings of one kind ("the first three integer
// settings": appearance(0..2)). A derived attribute starts with the layout of
// its base, so that assigning through the base copies exactly the settings
// the two share.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "KorArray.h"
#include "KorDisplayExport.h"
#include "KorObject.h"
#include "KorResult.h"

enum class KorDaSettingKind { Integer, Real, Flag };

// One entry of a layout table: name, kind and the value at construction
// (integers and flags are kept as exact doubles: 0 / 1 for flags).
struct KorDaSettingDef {
  const char* name;
  KorDaSettingKind kind;
  double initial;
};

// The draw-property part that every display attribute carries: three integer
// fields, in this order:
//   0 pickable      1 the item can be picked in the view, 0 it cannot
//   1 layer         drawing layer, higher layers are drawn on top (0)
//   2 transparency  percent, 0..100 (0)
class KOR_DISPLAY_API KorDaGaDrawProperty {
 public:
  static constexpr int kFieldCount = 3;

  int n_fields() const { return kFieldCount; }
  // Field i; an index outside 0..2 reports a soft assertion (kordagadrawproperty, 1)
  // and answers 0.
  int field(int index) const;
  // Sets field i; false (after a soft assertion, line 2) for an index outside 0..2.
  bool set_field(int index, int value);

  int pickable() const { return fields_[0]; }
  int layer() const { return fields_[1]; }
  int transparency() const { return fields_[2]; }

  friend bool operator==(const KorDaGaDrawProperty& a, const KorDaGaDrawProperty& b) {
    return a.fields_[0] == b.fields_[0] && a.fields_[1] == b.fields_[1] && a.fields_[2] == b.fields_[2];
  }

 private:
  int fields_[kFieldCount] = {1, 0, 0};
};

// Common base of the display attributes. Not instantiated on its own.
class KOR_DISPLAY_API KorDaGaAttrib : public KorAttrib, public KorDaGaDrawProperty {
  KOR_DECLARE_TYPE(KorDaGaAttrib, KorAttrib)
 public:
  ~KorDaGaAttrib() override = default;
  KorDynObj* clone() const override = 0;

  // ---- the settings by index in the layout
  std::size_t n_settings() const { return layout_size_; }
  // Name and kind of setting i (null name and Integer beyond the layout).
  const char* setting_name(std::size_t index) const;
  KorDaSettingKind setting_kind(std::size_t index) const;
  // Index of the named setting, -1 when the layout has none of that name.
  int find_setting(const char* name) const;
  // Value of setting i (0 beyond the layout, after a soft assertion
  // kordagaattrib 1).
  double setting(std::size_t index) const;
  // Sets setting i. Refused (failed result, value unchanged) for an index
  // beyond the layout, a value that is not finite, an integer setting given a
  // non-integral value or one outside the int range, and a flag given
  // anything but 0 or 1.
  KorResult set_setting(std::size_t index, double value);
  // Sets settings first, first + 1, ... to the given values in order; stops
  // at the first refusal and answers it.
  KorResult set_settings(std::size_t first, std::initializer_list<double> values);
  int int_setting(std::size_t index) const { return static_cast<int>(setting(index)); }
  bool flag_setting(std::size_t index) const { return setting(index) != 0.0; }

  // ---- the settings by rank within one kind
  // Number of integer settings; the k-th integer setting ("appearance
  // field" k) and its setter (false when there is no k-th integer setting).
  std::size_t n_appearance() const { return count_of(KorDaSettingKind::Integer); }
  int appearance(std::size_t k) const;
  bool set_appearance(std::size_t k, int value);
  // The k-th flag.
  std::size_t n_flags() const { return count_of(KorDaSettingKind::Flag); }
  bool flag(std::size_t k) const;
  bool set_flag(std::size_t k, bool value);
  // The k-th real setting.
  std::size_t n_values() const { return count_of(KorDaSettingKind::Real); }
  double value(std::size_t k) const;
  bool set_value(std::size_t k, double value);

  // The first three integer settings of every layout: colour index, point
  // size (text size for labels) and line width.
  int colour() const { return appearance(0); }
  int point_size() const { return appearance(1); }
  int line_width() const { return appearance(2); }
  bool set_style(int colour, int point_size, int line_width);

  // Whether both attributes have the same class, draw property and settings.
  bool same_settings(const KorDaGaAttrib& other) const;

 protected:
  KorDaGaAttrib(const KorDaSettingDef* layout, std::size_t layout_size);
  KorDaGaAttrib(const KorDaGaAttrib&) = default;
  // Copies the draw property and the settings that both layouts share (the
  // common leading entries of equal name and kind); the target keeps its
  // class and its remaining settings.
  KorDaGaAttrib& operator=(const KorDaGaAttrib& other);

 private:
  std::size_t count_of(KorDaSettingKind kind) const;
  // Index of the k-th setting of the kind, or layout_size_ when none.
  std::size_t index_of(KorDaSettingKind kind, std::size_t k) const;

  const KorDaSettingDef* layout_;  // static table of the class
  std::size_t layout_size_;
  KorArray<double> values_;
};

// Attribute of the display items (point, direction, vector and string arrays,
// coloured polylines and meshes). Layout:
//   0 colour (int, 1)   1 point_size (int, 1)   2 line_width (int, 1)
//   3 line_style (int, 0: solid)   4 colour_steps (int, 16: bands of a
//   colour scale)   5 show_legend (flag, 0)   6 smooth_colours (flag, 1)
class KOR_DISPLAY_API KorDaGaItemAttrib : public KorDaGaAttrib {
  KOR_DECLARE_TYPE(KorDaGaItemAttrib, KorDaGaAttrib)
 public:
  KorDaGaItemAttrib();
  KorDaGaItemAttrib(const KorDaGaItemAttrib&) = default;
  KorDaGaItemAttrib& operator=(const KorDaGaItemAttrib&) = default;
  KorDynObj* clone() const override { return new KorDaGaItemAttrib(*this); }
};

// Base of the attributes of geometric entities. Layout (shared by all):
//   0 colour (int, 10)   1 line_width (int, 1)   2 line_style (int, 0)
class KOR_DISPLAY_API KorDaGaEntityAttrib : public KorDaGaAttrib {
  KOR_DECLARE_TYPE(KorDaGaEntityAttrib, KorDaGaAttrib)
 public:
  KorDaGaEntityAttrib();
  KorDaGaEntityAttrib(const KorDaGaEntityAttrib&) = default;
  KorDaGaEntityAttrib& operator=(const KorDaGaEntityAttrib& other) {
    KorDaGaAttrib::operator=(other);
    return *this;
  }
  KorDynObj* clone() const override { return new KorDaGaEntityAttrib(*this); }

 protected:
  KorDaGaEntityAttrib(const KorDaSettingDef* layout, std::size_t layout_size) : KorDaGaAttrib(layout, layout_size) {}
};

// Curves. Layout: the entity layout, then
//   3 highlight_colour (int, 10)   4 show_control_polygon (flag, 0)
//   5 show_end_points (flag, 0)    6 show_curvature (flag, 0)
//   7 show_direction (flag, 0)     8 chord_tolerance (real, 0.01)
//   9 curvature_scale (real, 1)
class KOR_DISPLAY_API KorDaGaCurveAttrib : public KorDaGaEntityAttrib {
  KOR_DECLARE_TYPE(KorDaGaCurveAttrib, KorDaGaEntityAttrib)
 public:
  KorDaGaCurveAttrib();
  KorDaGaCurveAttrib(const KorDaGaCurveAttrib&) = default;
  // Copies the curve display settings (the curve layout) of `other`.
  KorDaGaCurveAttrib& operator=(const KorDaGaCurveAttrib& other) {
    KorDaGaAttrib::operator=(other);
    return *this;
  }
  KorDynObj* clone() const override { return new KorDaGaCurveAttrib(*this); }

 protected:
  KorDaGaCurveAttrib(const KorDaSettingDef* layout, std::size_t layout_size)
      : KorDaGaEntityAttrib(layout, layout_size) {}
};

// Polygons. Layout: the curve layout, then
//   10 point_marker_size (int, 2)   11 show_points (flag, 1)
class KOR_DISPLAY_API KorDaGaPolygonAttrib : public KorDaGaCurveAttrib {
  KOR_DECLARE_TYPE(KorDaGaPolygonAttrib, KorDaGaCurveAttrib)
 public:
  KorDaGaPolygonAttrib();
  KorDaGaPolygonAttrib(const KorDaGaPolygonAttrib&) = default;
  KorDaGaPolygonAttrib& operator=(const KorDaGaPolygonAttrib&) = default;
  using KorDaGaCurveAttrib::operator=;
  KorDynObj* clone() const override { return new KorDaGaPolygonAttrib(*this); }
};

// Lines, ellipses, Bezier and spline curves. Layout: the curve layout, then
//   10 control_point_colour (int, 10)   11 show_knots (flag, 0)
class KOR_DISPLAY_API KorDaGaSplineCurveAttrib : public KorDaGaCurveAttrib {
  KOR_DECLARE_TYPE(KorDaGaSplineCurveAttrib, KorDaGaCurveAttrib)
 public:
  KorDaGaSplineCurveAttrib();
  KorDaGaSplineCurveAttrib(const KorDaGaSplineCurveAttrib&) = default;
  KorDaGaSplineCurveAttrib& operator=(const KorDaGaSplineCurveAttrib&) = default;
  using KorDaGaCurveAttrib::operator=;
  KorDynObj* clone() const override { return new KorDaGaSplineCurveAttrib(*this); }
};

// Surfaces. Layout: the entity layout, then
//   3 iso_lines_u (int, 3)   4 iso_lines_v (int, 3)
//   5 show_boundary (flag, 1)   6 show_iso_lines (flag, 1)
//   7 show_shaded (flag, 0)     8 show_normals (flag, 0)
//   9 show_control_net (flag, 0)   10 show_mesh (flag, 0)
//   11 show_back_side (flag, 1)
//   12 chord_tolerance (real, 0.01)   13 normal_length (real, 1)
class KOR_DISPLAY_API KorDaGaSurfaceAttrib : public KorDaGaEntityAttrib {
  KOR_DECLARE_TYPE(KorDaGaSurfaceAttrib, KorDaGaEntityAttrib)
 public:
  KorDaGaSurfaceAttrib();
  KorDaGaSurfaceAttrib(const KorDaGaSurfaceAttrib&) = default;
  // Copies the surface display settings (the surface layout) of `other`.
  KorDaGaSurfaceAttrib& operator=(const KorDaGaSurfaceAttrib& other) {
    KorDaGaAttrib::operator=(other);
    return *this;
  }
  KorDynObj* clone() const override { return new KorDaGaSurfaceAttrib(*this); }

 protected:
  KorDaGaSurfaceAttrib(const KorDaSettingDef* layout, std::size_t layout_size)
      : KorDaGaEntityAttrib(layout, layout_size) {}
};

// Trimmed faces. Layout: the surface layout, then
//   14 trim_colour (int, 10)   15 show_trim_curves (flag, 1)
class KOR_DISPLAY_API KorDaGaFaceAttrib : public KorDaGaSurfaceAttrib {
  KOR_DECLARE_TYPE(KorDaGaFaceAttrib, KorDaGaSurfaceAttrib)
 public:
  KorDaGaFaceAttrib();
  KorDaGaFaceAttrib(const KorDaGaFaceAttrib&) = default;
  KorDaGaFaceAttrib& operator=(const KorDaGaFaceAttrib&) = default;
  using KorDaGaSurfaceAttrib::operator=;
  KorDynObj* clone() const override { return new KorDaGaFaceAttrib(*this); }
};

// Scan meshes. Layout: the surface layout, then
//   14 vertex_mode (int, 0)   15 vertex_size (int, 1)
//   16 show_selection (flag, 0)   17 selection_colour (int, 2)
//   18 selection_size (int, 3)    19 region_colour (int, 0)
//   20 show_region (flag, 0)      21 region_edge_colour (int, 0)
//   22 region_vertex_colour (int, 0)   23 region_mode (int, 1)
//   24 show_unselected (flag, 1)
class KOR_DISPLAY_API KorDaGaScanAttrib : public KorDaGaSurfaceAttrib {
  KOR_DECLARE_TYPE(KorDaGaScanAttrib, KorDaGaSurfaceAttrib)
 public:
  KorDaGaScanAttrib();
  KorDaGaScanAttrib(const KorDaGaScanAttrib&) = default;
  KorDaGaScanAttrib& operator=(const KorDaGaScanAttrib&) = default;
  using KorDaGaSurfaceAttrib::operator=;
  KorDynObj* clone() const override { return new KorDaGaScanAttrib(*this); }
};

// Bezier and spline surfaces. Layout: the surface layout, then
//   14 control_net_colour (int, 10)   15 show_knot_lines (flag, 0)
class KOR_DISPLAY_API KorDaGaSplineSurfaceAttrib : public KorDaGaSurfaceAttrib {
  KOR_DECLARE_TYPE(KorDaGaSplineSurfaceAttrib, KorDaGaSurfaceAttrib)
 public:
  KorDaGaSplineSurfaceAttrib();
  KorDaGaSplineSurfaceAttrib(const KorDaGaSplineSurfaceAttrib&) = default;
  KorDaGaSplineSurfaceAttrib& operator=(const KorDaGaSplineSurfaceAttrib&) = default;
  using KorDaGaSurfaceAttrib::operator=;
  KorDynObj* clone() const override { return new KorDaGaSplineSurfaceAttrib(*this); }
};
