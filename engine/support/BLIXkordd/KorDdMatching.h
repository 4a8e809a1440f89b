// KorDdMatching: settings of the matching diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdMatching : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdMatching, KorDdDiagnosis)

 public:
  // The default settings.
  KorDdMatching();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdMatching(const KorDdMatching& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdMatching& operator=(const KorDdMatching& other);
  ~KorDdMatching() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdMatching (isA), otherwise null.
  static KorDdMatching* cast(KorDynObj* object) { return kor_dd_cast<KorDdMatching>(object); }
  static const KorDdMatching* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdMatching>(object); }

  // Count.
  int get_count() const { return s_.count; }
  void set_count(int value) { s_.count = value; }

  // Tangent.
  bool get_tangent_flag() const { return s_.tangent_flag; }
  void set_tangent_flag(bool value) { s_.tangent_flag = value; }

  // Curvature.
  bool get_curvature_flag() const { return s_.curvature_flag; }
  void set_curvature_flag(bool value) { s_.curvature_flag = value; }

  // Associative to the objects.
  bool get_matching_assoc_to_objs_flag() const { return s_.matching_assoc_to_objs_flag; }
  void set_matching_assoc_to_objs_flag(bool value) { s_.matching_assoc_to_objs_flag = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    int count = 25;
    bool tangent_flag = true;
    bool curvature_flag = false;
    bool matching_assoc_to_objs_flag = true;
  };
  Settings s_;
};
