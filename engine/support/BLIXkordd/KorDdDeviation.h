// KorDdDeviation: settings of the deviation diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "Kor3d.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdDeviation : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdDeviation, KorDdDiagnosis)

 public:
  // Projection type.
  // Other values are kept as given and dump as "Undefined".
  enum ProjectionType : int { NormalProjection = 1, DirectionProjection = 2 };

  // Coordinate system.
  // Other values are kept as given and dump as "Undefined".
  enum SystemType : int { SystemGlobal = 1, SystemPlane = 2, SystemView = 3 };

  // Coordinate direction.
  // Other values are kept as given and dump as "Undefined".
  enum Direction : int { DirX = 1, DirY = 2, DirZ = 3, Dir3D = 4 };

  // The default settings.
  KorDdDeviation();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdDeviation(const KorDdDeviation& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdDeviation& operator=(const KorDdDeviation& other);
  ~KorDdDeviation() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdDeviation (isA), otherwise null.
  static KorDdDeviation* cast(KorDynObj* object) { return kor_dd_cast<KorDdDeviation>(object); }
  static const KorDdDeviation* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdDeviation>(object); }

  // Count in u.
  int get_count_u() const { return s_.count_u; }
  void set_count_u(int value) { s_.count_u = value; }

  // Count in v.
  int get_count_v() const { return s_.count_v; }
  void set_count_v(int value) { s_.count_v = value; }

  // Projection type.
  ProjectionType get_proj_type() { return s_.proj_type; }
  void set_proj_type(ProjectionType value) { s_.proj_type = value; }

  // Projection direction (used with direction projection).
  const Kor3dDirection& get_proj_dir() const { return s_.proj_dir; }
  Kor3dDirection& get_proj_dir() { return s_.proj_dir; }
  void set_proj_dir(const Kor3dDirection& value) { s_.proj_dir = value; }

  // Coordinate system.
  SystemType get_system() { return s_.system; }
  void set_system(SystemType value) { s_.system = value; }

  // Z-axis of the system.
  const Kor3dDirection& get_z_axis() const { return s_.z_axis; }
  Kor3dDirection& get_z_axis() { return s_.z_axis; }
  void set_z_axis(const Kor3dDirection& value) { s_.z_axis = value; }

  // Coordinate direction.
  Direction get_direction() { return s_.direction; }
  void set_direction(Direction value) { s_.direction = value; }

  // X-axis of the system.
  const Kor3dDirection& get_x_axis() const { return s_.x_axis; }
  Kor3dDirection& get_x_axis() { return s_.x_axis; }
  void set_x_axis(const Kor3dDirection& value) { s_.x_axis = value; }

  // Associative to the objects.
  bool get_deviation_assoc_to_objs_flag() const { return s_.deviation_assoc_to_objs_flag; }
  void set_deviation_assoc_to_objs_flag(bool value) { s_.deviation_assoc_to_objs_flag = value; }

  // Associative to the direction plane.
  bool get_deviation_assoc_to_direction_plane_flag() const { return s_.deviation_assoc_to_direction_plane_flag; }
  void set_deviation_assoc_to_direction_plane_flag(bool value) { s_.deviation_assoc_to_direction_plane_flag = value; }

  // Associative to the projection plane.
  bool get_deviation_assoc_to_proj_plane_flag() const { return s_.deviation_assoc_to_proj_plane_flag; }
  void set_deviation_assoc_to_proj_plane_flag(bool value) { s_.deviation_assoc_to_proj_plane_flag = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    int count_u = 10;
    int count_v = 10;
    ProjectionType proj_type = NormalProjection;
    Kor3dDirection proj_dir = Kor3dDirection::z_dir();
    SystemType system = SystemGlobal;
    Kor3dDirection z_axis = Kor3dDirection::z_dir();
    Direction direction = Dir3D;
    Kor3dDirection x_axis = Kor3dDirection::z_dir();
    bool deviation_assoc_to_objs_flag = true;
    bool deviation_assoc_to_direction_plane_flag = false;
    bool deviation_assoc_to_proj_plane_flag = false;
  };
  Settings s_;
};
