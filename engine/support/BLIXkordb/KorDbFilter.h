// KorDbFilter: selects items of a kernel-side database. Abstract: the
// database implementation decides what passes; this class supplies the type
// name and the identity rules.
#pragma once

#include "BLIXkordbExport.h"
#include "KorObject.h"

class KorDbItemKey;

class BLIX_KORDB_API KorDbFilter : public KorDynObj {
  KOR_DECLARE_TYPE(KorDbFilter, KorDynObj)

 public:
  // Each construction takes a fresh identity number, copies included.
  KorDbFilter() = default;
  KorDbFilter(const KorDbFilter& other) : KorDynObj(other) {}
  // Takes the source's identity number.
  KorDbFilter& operator=(const KorDbFilter& other);
  ~KorDbFilter() override = default;

  KorDynObj* clone() const override = 0;

  // Whether the item passes the filter.
  virtual bool accept(const KorDbItemKey* key) const = 0;
};
