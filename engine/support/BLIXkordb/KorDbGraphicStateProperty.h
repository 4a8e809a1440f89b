// KorDbGraphicStateProperty: abstract property interface of a database whose
// items carry a graphic state (shown or hidden, a state code). The database
// implementation supplies every operation.
#pragma once

#include "BLIXkordbExport.h"
#include "KorResult.h"

class KorDbItemKey;

class BLIX_KORDB_API KorDbGraphicStateProperty {
 public:
  // The item's graphic state code.
  virtual KorResult get_graphic_state(const KorDbItemKey* key, int& state) const = 0;
  virtual KorResult set_graphic_state(const KorDbItemKey* key, int state) = 0;
  // Whether the item is shown.
  virtual bool is_shown(const KorDbItemKey* key) const = 0;
  virtual KorResult set_shown(const KorDbItemKey* key, bool shown) = 0;

  virtual ~KorDbGraphicStateProperty() = default;

 protected:
  // Nothing to copy.
  KorDbGraphicStateProperty() = default;
  KorDbGraphicStateProperty(const KorDbGraphicStateProperty&) = default;
  KorDbGraphicStateProperty& operator=(const KorDbGraphicStateProperty&) = default;
};
