// KorDdSections: settings of the sections diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdSections : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdSections, KorDdDiagnosis)

 public:
  // Kind of section plane.
  // Other values are kept as given and dump as "Undefined".
  enum SecPlaneType : int { NoPlane = 1, YZPlane = 2, XZPlane = 3, XYPlane = 4, WorkPlane = 5, CurveNormalPlane = 6 };

  // Distribution of the section planes.
  // Other values are kept as given and dump as "Undefined".
  enum Distribution : int { DistCount = 1, DistDistance = 2, DistDiscrete = 3 };

  // Coordinate system.
  // Other values are kept as given and dump as "Undefined".
  enum SystemType : int { SystemGlobal = 1, SystemPlane = 2, SystemView = 3 };

  // The default settings.
  KorDdSections();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdSections(const KorDdSections& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdSections& operator=(const KorDdSections& other);
  ~KorDdSections() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdSections (isA), otherwise null.
  static KorDdSections* cast(KorDynObj* object) { return kor_dd_cast<KorDdSections>(object); }
  static const KorDdSections* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdSections>(object); }

  // Same-point tolerance.
  double get_tol() const { return s_.tol; }
  void set_tol(double value) { s_.tol = value; }

  // Kind of section plane.
  SecPlaneType get_sec_plane_type() { return s_.sec_plane_type; }
  void set_sec_plane_type(SecPlaneType value) { s_.sec_plane_type = value; }

  // The explicit (work) plane.
  const Kor3dPlane& get_explicit_plane() const { return s_.explicit_plane; }
  Kor3dPlane& get_explicit_plane() { return s_.explicit_plane; }
  void set_explicit_plane(const Kor3dPlane& value) { s_.explicit_plane = value; }

  // Distribution of the section planes.
  Distribution get_distribution() { return s_.distribution; }
  void set_distribution(Distribution value) { s_.distribution = value; }

  // Count.
  int get_count() const { return s_.count; }
  void set_count(int value) { s_.count = value; }

  // Distance.
  double get_distance() const { return s_.distance; }
  void set_distance(double value) { s_.distance = value; }

  // The original plane.
  const Kor3dPlane& get_org_plane() const { return s_.org_plane; }
  Kor3dPlane& get_org_plane() { return s_.org_plane; }
  void set_org_plane(const Kor3dPlane& value) { s_.org_plane = value; }

  // Distribution range.
  bool get_range_flag() const { return s_.range_flag; }
  void set_range_flag(bool value) { s_.range_flag = value; }

  // Start of the range.
  double get_range_min() const { return s_.range_min; }
  void set_range_min(double value) { s_.range_min = value; }

  // End of the range.
  double get_range_max() const { return s_.range_max; }
  void set_range_max(double value) { s_.range_max = value; }

  // Coordinate system.
  SystemType get_system() { return s_.system; }
  void set_system(SystemType value) { s_.system = value; }

  // Z-axis of the coordinate system.
  const Kor3dDirection& get_z_axis() const { return s_.z_axis; }
  Kor3dDirection& get_z_axis() { return s_.z_axis; }
  void set_z_axis(const Kor3dDirection& value) { s_.z_axis = value; }

  // X-axis of the coordinate system.
  const Kor3dDirection& get_x_axis() const { return s_.x_axis; }
  Kor3dDirection& get_x_axis() { return s_.x_axis; }
  void set_x_axis(const Kor3dDirection& value) { s_.x_axis = value; }

  // The section planes.
  const KorArray<Kor3dPlane>& get_sec_planes() const { return s_.sec_planes; }
  KorArray<Kor3dPlane>& get_sec_planes() { return s_.sec_planes; }
  void set_sec_planes(const KorArray<Kor3dPlane>& value) { s_.sec_planes = value; }

  // Sections associative to the objects.
  bool get_sections_assoc_to_objs_flag() const { return s_.sections_assoc_to_objs_flag; }
  void set_sections_assoc_to_objs_flag(bool value) { s_.sections_assoc_to_objs_flag = value; }

  // Sections associative to the projection plane.
  bool get_sections_assoc_to_proj_plane_flag() const { return s_.sections_assoc_to_proj_plane_flag; }
  void set_sections_assoc_to_proj_plane_flag(bool value) { s_.sections_assoc_to_proj_plane_flag = value; }

  // Section planes associative to the objects.
  bool get_sec_planes_assoc_to_objs_flag() const { return s_.sec_planes_assoc_to_objs_flag; }
  void set_sec_planes_assoc_to_objs_flag(bool value) { s_.sec_planes_assoc_to_objs_flag = value; }

  // Section planes associative to the explicit plane.
  bool get_sec_planes_assoc_to_explicit_plane_flag() const { return s_.sec_planes_assoc_to_explicit_plane_flag; }
  void set_sec_planes_assoc_to_explicit_plane_flag(bool value) { s_.sec_planes_assoc_to_explicit_plane_flag = value; }

  // Section planes associative to curves.
  bool get_sec_planes_assoc_to_curves() const { return s_.sec_planes_assoc_to_curves; }
  void set_sec_planes_assoc_to_curves(bool value) { s_.sec_planes_assoc_to_curves = value; }

  // The y-axis of the coordinate system: the direction of z-axis x x-axis,
  // computed on each call.
  Kor3dDirection get_y_axis();

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    double tol = 0.001;
    SecPlaneType sec_plane_type = YZPlane;
    Kor3dPlane explicit_plane;
    Distribution distribution = DistCount;
    int count = 10;
    double distance = 100.0;
    Kor3dPlane org_plane;
    bool range_flag = false;
    double range_min = 0.0;
    double range_max = 0.0;
    SystemType system = SystemGlobal;
    Kor3dDirection z_axis = Kor3dDirection::z_dir();
    Kor3dDirection x_axis = Kor3dDirection::z_dir();
    KorArray<Kor3dPlane> sec_planes;
    bool sections_assoc_to_objs_flag = true;
    bool sections_assoc_to_proj_plane_flag = false;
    bool sec_planes_assoc_to_objs_flag = false;
    bool sec_planes_assoc_to_explicit_plane_flag = false;
    bool sec_planes_assoc_to_curves = false;
  };
  Settings s_;
};
