// KorDdClearance: settings of the clearance diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdClearance : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdClearance, KorDdDiagnosis)

 public:
  // Coordinate system.
  // Other values are kept as given and dump as "Undefined".
  enum SystemType : int { SystemGlobal = 1, SystemPlane = 2, SystemView = 3 };

  // The default settings.
  KorDdClearance();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdClearance(const KorDdClearance& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdClearance& operator=(const KorDdClearance& other);
  ~KorDdClearance() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdClearance (isA), otherwise null.
  static KorDdClearance* cast(KorDynObj* object) { return kor_dd_cast<KorDdClearance>(object); }
  static const KorDdClearance* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdClearance>(object); }

  // Section count.
  int get_sec_count() const { return s_.sec_count; }
  void set_sec_count(int value) { s_.sec_count = value; }

  // Deviation count.
  int get_count() const { return s_.count; }
  void set_count(int value) { s_.count = value; }

  // Optimize.
  bool get_optimize_flag() const { return s_.optimize_flag; }
  void set_optimize_flag(bool value) { s_.optimize_flag = value; }

  // Only a part of the curve.
  bool get_crv_part_flag() const { return s_.crv_part_flag; }
  void set_crv_part_flag(bool value) { s_.crv_part_flag = value; }

  // Start of the relative curve range.
  double get_crv_rel_min() const { return s_.crv_rel_min; }
  void set_crv_rel_min(double value) { s_.crv_rel_min = value; }

  // End of the relative curve range.
  double get_crv_rel_max() const { return s_.crv_rel_max; }
  void set_crv_rel_max(double value) { s_.crv_rel_max = value; }

  // Discrete sections.
  bool get_discrete_flag() const { return s_.discrete_flag; }
  void set_discrete_flag(bool value) { s_.discrete_flag = value; }

  // The discrete section planes.
  const KorArray<Kor3dPlane>& get_sec_planes() const { return s_.sec_planes; }
  KorArray<Kor3dPlane>& get_sec_planes() { return s_.sec_planes; }
  void set_sec_planes(const KorArray<Kor3dPlane>& value) { s_.sec_planes = value; }

  // Coordinate system.
  SystemType get_system() { return s_.system; }
  void set_system(SystemType value) { s_.system = value; }

  // Z-axis of the coordinate system.
  const Kor3dDirection& get_z_axis() const { return s_.z_axis; }
  Kor3dDirection& get_z_axis() { return s_.z_axis; }
  void set_z_axis(const Kor3dDirection& value) { s_.z_axis = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    int sec_count = 10;
    int count = 20;
    bool optimize_flag = false;
    bool crv_part_flag = false;
    double crv_rel_min = 0.0;
    double crv_rel_max = 1.0;
    bool discrete_flag = false;
    KorArray<Kor3dPlane> sec_planes;
    SystemType system = SystemGlobal;
    Kor3dDirection z_axis = Kor3dDirection::z_dir();
  };
  Settings s_;
};
