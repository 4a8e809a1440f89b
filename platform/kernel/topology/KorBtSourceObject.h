// The source object of a converted copy: when the product hands a body to a
// kernel run it copies the body's entities (KorBtCopyFactory with source
// marking on); every copy, sub-entities included, then carries a
// KorSourceObjectAttrib naming the body entity it was copied from. The
// attribute propagates, so copies made later in the run (a shell copied into
// the result container, a face split off) keep the body entity as their
// source; a new marking (a result converted again) replaces it.
//
// get_zpk_source_object_from_object answers that body entity, so that two
// converted copies of one body entity (two bodies that share it, or one body
// converted twice) are recognised as the same source. An entity without the
// attribute is its own source.
//
// The attribute identifies its source by address and identity number only;
// it never dereferences it (the body may go before its copies).
#pragma once

#include "KorCgEntity.h"
#include "KorObject.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorSourceObjectAttrib : public KorAttrib {
  KOR_DECLARE_TYPE(KorSourceObjectAttrib, KorAttrib)
 public:
  explicit KorSourceObjectAttrib(const KorCgEntity* source)
      : source_(source), source_identity_(source ? source->identity() : 0) {}
  KorSourceObjectAttrib* clone() const override { return new KorSourceObjectAttrib(*this); }
  bool propagate() const override { return true; }

  const KorCgEntity* source() const { return source_; }
  int source_identity() const { return source_identity_; }

 private:
  const KorCgEntity* source_;
  int source_identity_;
};

// The body entity `object` was copied from (the source named by its
// KorSourceObjectAttrib); the object itself when it carries none; null for
// null.
KOR_TOPOLOGY_API const KorCgEntity* get_zpk_source_object_from_object(const KorCgEntity* object);

// Marks `copy` as a copy of `source` itself (whatever source `source` may
// name): any source attribute `copy` carried is replaced. Nothing for a null
// copy or source.
KOR_TOPOLOGY_API void KorBt_set_source_object(KorCgEntity* copy, const KorCgEntity* source);
