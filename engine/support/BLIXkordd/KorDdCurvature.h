// KorDdCurvature: settings of the curvature diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdCurvature : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdCurvature, KorDdDiagnosis)

 public:
  // Projection plane.
  // Other values are kept as given and dump as "Undefined".
  enum PlaneType : int { NoPlane = 1, YZPlane = 2, XZPlane = 3, XYPlane = 4 };

  // Surface curvature type.
  // Other values are kept as given and dump as "Undefined".
  enum SrfCurvatureType : int { NormalUVDirection = 1, Principal = 2 };

  // The default settings.
  KorDdCurvature();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdCurvature(const KorDdCurvature& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdCurvature& operator=(const KorDdCurvature& other);
  ~KorDdCurvature() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdCurvature (isA), otherwise null.
  static KorDdCurvature* cast(KorDynObj* object) { return kor_dd_cast<KorDdCurvature>(object); }
  static const KorDdCurvature* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdCurvature>(object); }

  // Count in u direction.
  int get_count_u() const { return s_.count_u; }
  void set_count_u(int value) { s_.count_u = value; }

  // Count in v direction.
  int get_count_v() const { return s_.count_v; }
  void set_count_v(int value) { s_.count_v = value; }

  // Start of the relative u range.
  double get_u_rel_min() const { return s_.u_rel_min; }
  void set_u_rel_min(double value) { s_.u_rel_min = value; }

  // End of the relative u range.
  double get_u_rel_max() const { return s_.u_rel_max; }
  void set_u_rel_max(double value) { s_.u_rel_max = value; }

  // Start of the relative v range.
  double get_v_rel_min() const { return s_.v_rel_min; }
  void set_v_rel_min(double value) { s_.v_rel_min = value; }

  // End of the relative v range.
  double get_v_rel_max() const { return s_.v_rel_max; }
  void set_v_rel_max(double value) { s_.v_rel_max = value; }

  // Curve surface curvature.
  bool get_srf_curvature_flag() const { return s_.srf_curvature_flag; }
  void set_srf_curvature_flag(bool value) { s_.srf_curvature_flag = value; }

  // Projection plane.
  PlaneType get_projection_plane_type() { return s_.projection_plane_type; }
  void set_projection_plane_type(PlaneType value) { s_.projection_plane_type = value; }

  // Surface curvature type.
  SrfCurvatureType get_srf_curvature_type() { return s_.srf_curvature_type; }
  void set_srf_curvature_type(SrfCurvatureType value) { s_.srf_curvature_type = value; }

  // Result associative to the objects.
  bool get_curvature_assoc_to_objs_flag() const { return s_.curvature_assoc_to_objs_flag; }
  void set_curvature_assoc_to_objs_flag(bool value) { s_.curvature_assoc_to_objs_flag = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    int count_u = 20;
    int count_v = 4;
    double u_rel_min = 0.0;
    double u_rel_max = 1.0;
    double v_rel_min = 0.0;
    double v_rel_max = 1.0;
    bool srf_curvature_flag = false;
    PlaneType projection_plane_type = NoPlane;
    SrfCurvatureType srf_curvature_type = NormalUVDirection;
    bool curvature_assoc_to_objs_flag = true;
  };
  Settings s_;
};
