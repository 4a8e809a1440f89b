// KorDbQuery: a search over the items of a kernel-side database. Abstract:
// the database implementation decides what matches; this class supplies the
// type name and the identity rules.
#pragma once

#include "BLIXkordbExport.h"
#include "KorObject.h"

class KorDbItemKey;

class BLIX_KORDB_API KorDbQuery : public KorDynObj {
  KOR_DECLARE_TYPE(KorDbQuery, KorDynObj)

 public:
  // A new query takes a fresh identity number; a copy keeps its source's.
  KorDbQuery() = default;
  KorDbQuery(const KorDbQuery& other);
  // Takes the source's identity number.
  KorDbQuery& operator=(const KorDbQuery& other);
  ~KorDbQuery() override = default;

  KorDynObj* clone() const override = 0;

  // Whether the item matches the query.
  virtual bool matches(const KorDbItemKey* key) const = 0;
};
