// KorDdNormals: settings of the normals diagnosis.
// Every setting is held by value; setters store the value unchanged (no range
// checks, no normalisation). Dump: see debug.
#pragma once

#include "BLIXkorddExport.h"
#include "KorDdDiagnosis.h"

class BLIX_KORDD_API KorDdNormals : public KorDdDiagnosis {
  KOR_DECLARE_TYPE(KorDdNormals, KorDdDiagnosis)

 public:
  // Distribution of the normals.
  // Other values are kept as given and dump as "Undefined".
  enum DistributionType : int { UVDirection = 1, OnlyOne = 2, OnlyEdges = 3 };

  // The default settings.
  KorDdNormals();
  // Copies the kernel object part, then every setting (arrays element by
  // element).
  KorDdNormals(const KorDdNormals& other);
  // Copies every setting, then assigns the kernel object part.
  KorDdNormals& operator=(const KorDdNormals& other);
  ~KorDdNormals() override;

  // A new copy (owned by the caller).
  KorDynObj* clone() const override;
  // The labelled dump of the settings (nothing at level 1 or below).
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;

  // The object itself when it is a KorDdNormals (isA), otherwise null.
  static KorDdNormals* cast(KorDynObj* object) { return kor_dd_cast<KorDdNormals>(object); }
  static const KorDdNormals* cast(const KorDynObj* object) { return kor_dd_cast<const KorDdNormals>(object); }

  // Distribution type.
  DistributionType get_distribution() { return s_.distribution; }
  void set_distribution(DistributionType value) { s_.distribution = value; }

  // Count in u.
  int get_count_u() const { return s_.count_u; }
  void set_count_u(int value) { s_.count_u = value; }

  // Count in v.
  int get_count_v() const { return s_.count_v; }
  void set_count_v(int value) { s_.count_v = value; }

 private:
  // The settings, in declaration order; copied as one.
  struct Settings {
    DistributionType distribution = UVDirection;
    int count_u = 8;
    int count_v = 8;
  };
  Settings s_;
};
