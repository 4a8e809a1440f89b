// KorDdHighlight: settings of the highlight diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "Kor3d.h"
#include "Kor3dResObj.h"
#include "KorArray.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdHighlight : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdHighlight, KorDdDiagnosis)

 public:
  // The default settings.
  KorDdHighlight();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdHighlight(const KorDdHighlight& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdHighlight& operator=(const KorDdHighlight& other);
  ~KorDdHighlight() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdHighlight (isA), otherwise null.
  static KorDdHighlight* cast(KorDynObj* object) { return kor_dd_cast<KorDdHighlight>(object); }
  static const KorDdHighlight* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdHighlight>(object); }

  // Angle tolerance (the kernel's same-angle tolerance at construction).
  double get_angle_tol() const { return s_.angle_tol; }
  void set_angle_tol(double value) { s_.angle_tol = value; }

  // Step size in the surface parameters.
  double get_uv_stepsize() const { return s_.uv_stepsize; }
  void set_uv_stepsize(double value) { s_.uv_stepsize = value; }

  // Direction from the light.
  const Kor3dDirection& get_light_direction() const { return s_.light_direction; }
  Kor3dDirection& get_light_direction() { return s_.light_direction; }
  void set_light_direction(const Kor3dDirection& value) { s_.light_direction = value; }

  // The angles.
  const KorArray<double>& get_angles() const { return s_.angles; }
  KorArray<double>& get_angles() { return s_.angles; }
  void set_angles(const KorArray<double>& value) { s_.angles = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    double angle_tol = Kor3dResObj::same_angle_tol();
    double uv_stepsize = 0.04;
    Kor3dDirection light_direction = Kor3dDirection::z_dir();
    KorArray<double> angles;
  };
  Settings s_;
};
