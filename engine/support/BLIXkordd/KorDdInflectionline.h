// KorDdInflectionline: settings of the inflection line diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "Kor3d.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdInflectionline : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdInflectionline, KorDdDiagnosis)

 public:
  // Direction type.
  // Other values are kept as given and dump as "Undefined".
  enum DirectionType : int { UVAxes = 1, GlobalAxes = 2, PlaneNormals = 3 };

  // The default settings.
  KorDdInflectionline();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdInflectionline(const KorDdInflectionline& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdInflectionline& operator=(const KorDdInflectionline& other);
  ~KorDdInflectionline() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdInflectionline (isA), otherwise null.
  static KorDdInflectionline* cast(KorDynObj* object) { return kor_dd_cast<KorDdInflectionline>(object); }
  static const KorDdInflectionline* cast(const KorDynObj* object) {
    return kor_dd_cast<const KorDdInflectionline>(object);
  }

  // Curvature.
  double get_curvature() const { return s_.curvature; }
  void set_curvature(double value) { s_.curvature = value; }

  // Curvature tolerance.
  double get_curvature_tol() const { return s_.curvature_tol; }
  void set_curvature_tol(double value) { s_.curvature_tol = value; }

  // Step size in the surface parameters.
  double get_uv_stepsize() const { return s_.uv_stepsize; }
  void set_uv_stepsize(double value) { s_.uv_stepsize = value; }

  // Direction type.
  DirectionType get_direction_type() { return s_.direction_type; }
  void set_direction_type(DirectionType value) { s_.direction_type = value; }

  // U direction.
  bool get_u_dir_flag() const { return s_.u_dir_flag; }
  void set_u_dir_flag(bool value) { s_.u_dir_flag = value; }

  // V direction.
  bool get_v_dir_flag() const { return s_.v_dir_flag; }
  void set_v_dir_flag(bool value) { s_.v_dir_flag = value; }

  // Global x direction.
  bool get_x_dir_flag() const { return s_.x_dir_flag; }
  void set_x_dir_flag(bool value) { s_.x_dir_flag = value; }

  // Global y direction.
  bool get_y_dir_flag() const { return s_.y_dir_flag; }
  void set_y_dir_flag(bool value) { s_.y_dir_flag = value; }

  // Global z direction.
  bool get_z_dir_flag() const { return s_.z_dir_flag; }
  void set_z_dir_flag(bool value) { s_.z_dir_flag = value; }

  // Plane direction.
  bool get_plane_dir_flag() const { return s_.plane_dir_flag; }
  void set_plane_dir_flag(bool value) { s_.plane_dir_flag = value; }

  // Plane normal.
  const Kor3dDirection& get_plane_normal() const { return s_.plane_normal; }
  Kor3dDirection& get_plane_normal() { return s_.plane_normal; }
  void set_plane_normal(const Kor3dDirection& value) { s_.plane_normal = value; }

  // View direction.
  bool get_view_dir_flag() const { return s_.view_dir_flag; }
  void set_view_dir_flag(bool value) { s_.view_dir_flag = value; }

  // View normal.
  const Kor3dDirection& get_view_normal() const { return s_.view_normal; }
  Kor3dDirection& get_view_normal() { return s_.view_normal; }
  void set_view_normal(const Kor3dDirection& value) { s_.view_normal = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    double curvature = 0.0;
    double curvature_tol = 1e-7;
    double uv_stepsize = 0.04;
    DirectionType direction_type = UVAxes;
    bool u_dir_flag = true;
    bool v_dir_flag = false;
    bool x_dir_flag = false;
    bool y_dir_flag = false;
    bool z_dir_flag = false;
    bool plane_dir_flag = false;
    Kor3dDirection plane_normal = Kor3dDirection::z_dir();
    bool view_dir_flag = false;
    Kor3dDirection view_normal = Kor3dDirection::z_dir();
  };
  Settings s_;
};
