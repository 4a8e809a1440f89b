// KorDdSSI: settings of the surface-surface intersection (SSI) diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdSSI : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdSSI, KorDdDiagnosis)

 public:
  // The default settings.
  KorDdSSI();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdSSI(const KorDdSSI& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdSSI& operator=(const KorDdSSI& other);
  ~KorDdSSI() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdSSI (isA), otherwise null.
  static KorDdSSI* cast(KorDynObj* object) { return kor_dd_cast<KorDdSSI>(object); }
  static const KorDdSSI* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdSSI>(object); }

  // Same-point tolerance.
  double get_tol() const { return s_.tol; }
  void set_tol(double value) { s_.tol = value; }

  // Associative to the objects.
  bool get_ssi_assoc_to_objs_flag() const { return s_.ssi_assoc_to_objs_flag; }
  void set_ssi_assoc_to_objs_flag(bool value) { s_.ssi_assoc_to_objs_flag = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    double tol = 0.01;
    bool ssi_assoc_to_objs_flag = true;
  };
  Settings s_;
};
