// KorDdAngle: settings of the angle diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "Kor3d.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdAngle : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdAngle, KorDdDiagnosis)

 public:
  // How a direction is given.
  // Other values are kept as given and dump as "Undefined".
  enum DirectionType : int {
    DirectionX = 1,
    DirectionY = 2,
    DirectionZ = 3,
    DirectionNormal = 4,
    DirectionTangent = 5,
    DirectionTwoPoints = 6
  };

  // Coordinate system.
  // Other values are kept as given and dump as "Undefined".
  enum SystemType : int { SystemGlobal = 1, SystemPlane = 2, SystemView = 3 };

  // The default settings.
  KorDdAngle();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdAngle(const KorDdAngle& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdAngle& operator=(const KorDdAngle& other);
  ~KorDdAngle() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdAngle (isA), otherwise null.
  static KorDdAngle* cast(KorDynObj* object) { return kor_dd_cast<KorDdAngle>(object); }
  static const KorDdAngle* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdAngle>(object); }

  // How the first direction is given.
  DirectionType get_direction_type1() { return s_.direction_type1; }
  void set_direction_type1(DirectionType value) { s_.direction_type1 = value; }

  // How the second direction is given.
  DirectionType get_direction_type2() { return s_.direction_type2; }
  void set_direction_type2(DirectionType value) { s_.direction_type2 = value; }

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

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    DirectionType direction_type1 = DirectionNormal;
    DirectionType direction_type2 = DirectionX;
    SystemType system = SystemGlobal;
    Kor3dDirection z_axis = Kor3dDirection::z_dir();
    Kor3dDirection x_axis = Kor3dDirection::z_dir();
  };
  Settings s_;
};
