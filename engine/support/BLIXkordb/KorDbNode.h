// KorDbNode: a reference-counted node of a kernel-side database, built on the
// kernel object (KorObject). Abstract (clone); supplies the type name, the
// checked cast and a short debug dump.
#pragma once

#include "BLIXkordbExport.h"
#include "KorJournal.h"
#include "KorObject.h"

class BLIX_KORDB_API KorDbNode : public KorObject {
  KOR_DECLARE_TYPE(KorDbNode, KorObject)

 public:
  KorDbNode() = default;
  // Copies the kernel object part (a fresh identity, no references).
  KorDbNode(const KorDbNode& other) : KorObject(other) {}
  KorDbNode& operator=(const KorDbNode& other);
  ~KorDbNode() override = default;

  KorDynObj* clone() const override = 0;

  // At a level above 1: indentation of `indent`, "KorDbNode " and the end of
  // the line; at a level above 2 then the kernel object's dump one step
  // deeper.
  void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const override;
  // A database node offers no interfaces (null).
  KorInterface* get_interface(const KorString* name) const override;

  // The object as a node when it is one; otherwise (null included) reports
  // to the kernel assertion hook ("kordbnode_i", 26 / 38) and answers null.
  static KorDbNode* cast(KorDynObj* object);
  static const KorDbNode* cast(const KorDynObj* object);
};
