// KorDdReflection: settings of the reflection diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "Kor3d.h"
#include "Kor3dResObj.h"
#include "KorArray.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdReflection : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdReflection, KorDdDiagnosis)

 public:
  // Projection type.
  // Other values are kept as given and dump as "Undefined".
  enum ProjectionType : int { Parallel = 1, Perspective = 2 };

  // The default settings.
  KorDdReflection();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdReflection(const KorDdReflection& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdReflection& operator=(const KorDdReflection& other);
  ~KorDdReflection() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdReflection (isA), otherwise null.
  static KorDdReflection* cast(KorDynObj* object) { return kor_dd_cast<KorDdReflection>(object); }
  static const KorDdReflection* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdReflection>(object); }

  // Angle tolerance (the kernel's same-angle tolerance at construction).
  double get_angle_tol() const { return s_.angle_tol; }
  void set_angle_tol(double value) { s_.angle_tol = value; }

  // Step size in the surface parameters.
  double get_uv_stepsize() const { return s_.uv_stepsize; }
  void set_uv_stepsize(double value) { s_.uv_stepsize = value; }

  // Projection type.
  ProjectionType get_proj_type() { return s_.proj_type; }
  void set_proj_type(ProjectionType value) { s_.proj_type = value; }

  // Direction from the eye.
  const Kor3dDirection& get_view_direction() const { return s_.view_direction; }
  Kor3dDirection& get_view_direction() { return s_.view_direction; }
  void set_view_direction(const Kor3dDirection& value) { s_.view_direction = value; }

  // Rod-shaped light sources, one line each.
  const KorArray<Kor3dLine>& get_light_sources() const { return s_.light_sources; }
  KorArray<Kor3dLine>& get_light_sources() { return s_.light_sources; }
  void set_light_sources(const KorArray<Kor3dLine>& value) { s_.light_sources = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    double angle_tol = Kor3dResObj::same_angle_tol();
    double uv_stepsize = 0.02;
    ProjectionType proj_type = Perspective;
    Kor3dDirection view_direction = Kor3dDirection::z_dir();
    KorArray<Kor3dLine> light_sources;
  };
  Settings s_;
};
