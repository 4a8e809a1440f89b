// KorDdLevelling: settings of the levelling diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdLevelling : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdLevelling, KorDdDiagnosis)

 public:
  // Extension of the objects or of the reference; 4 reads "Not Allowed" for
  // the objects and "Tangential" for the reference.
  // Other values are kept as given and dump as "Undefined".
  enum Extension : int { ExtNone = 1, ExtEdgeMaximally = 2, ExtEdge = 3, ExtNotAllowed = 4, ExtTangential = 4 };

  // The default settings.
  KorDdLevelling();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdLevelling(const KorDdLevelling& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdLevelling& operator=(const KorDdLevelling& other);
  ~KorDdLevelling() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdLevelling (isA), otherwise null.
  static KorDdLevelling* cast(KorDynObj* object) { return kor_dd_cast<KorDdLevelling>(object); }
  static const KorDdLevelling* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdLevelling>(object); }

  // Object extension.
  Extension get_obj_extension() { return s_.obj_extension; }
  void set_obj_extension(Extension value) { s_.obj_extension = value; }

  // Reference extension.
  Extension get_ref_extension() { return s_.ref_extension; }
  void set_ref_extension(Extension value) { s_.ref_extension = value; }

  // Count.
  int get_count() const { return s_.count; }
  void set_count(int value) { s_.count = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    Extension obj_extension = ExtNone;
    Extension ref_extension = ExtTangential;
    int count = 10;
  };
  Settings s_;
};
