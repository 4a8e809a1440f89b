// KorDdDistance: settings of the distance diagnosis (none of its own).
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdDistance : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdDistance, KorDdDiagnosis)

 public:
  // The default settings.
  KorDdDistance();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdDistance(const KorDdDistance& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdDistance& operator=(const KorDdDistance& other);
  ~KorDdDistance() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdDistance (isA), otherwise null.
  static KorDdDistance* cast(KorDynObj* object) { return kor_dd_cast<KorDdDistance>(object); }
  static const KorDdDistance* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdDistance>(object); }

 private:
};
