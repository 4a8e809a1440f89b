// KorDbIterator: walks the item keys of a kernel-side database. Abstract: the
// database implementation supplies the walk; first() and current_item() only
// forward to first_key() and current_key(), which it provides.
#pragma once

#include "BLIXkordbExport.h"
#include "KorIterator.h"
#include "KorObject.h"

class KorDbItemKey;

class BLIX_KORDB_API KorDbIterator : public KorDynIterator<KorDbItemKey>, public KorDynObj {
  KOR_DECLARE_TYPE(KorDbIterator, KorDynObj)

 public:
  // Each construction takes a fresh identity number, copies included.
  KorDbIterator() = default;
  KorDbIterator(const KorDbIterator& other) : KorDynIterator<KorDbItemKey>(other), KorDynObj(other) {}
  // Takes the source's identity number.
  KorDbIterator& operator=(const KorDbIterator& other);
  ~KorDbIterator() override = default;

  KorDynObj* clone() const override = 0;

  // The first key of the walk (restarting it); null when there is none.
  const KorDbItemKey* first() override { return first_key(); }
  // The key at the current position; null when the walk is done.
  const KorDbItemKey* current_item() const override { return current_key(); }

  // reset(), done() and next() stay for the implementation (KorDynIterator).

 protected:
  virtual const KorDbItemKey* first_key() = 0;
  virtual const KorDbItemKey* current_key() const = 0;
};
