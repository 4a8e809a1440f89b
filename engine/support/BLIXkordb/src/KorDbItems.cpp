// Identity rules of the database keys, filter, query and iterator, and the
// database node's dump, interface answer and checked cast.
#include "KorAssert.h"
#include "KorDbDBKey.h"
#include "KorDbFilter.h"
#include "KorDbItemKey.h"
#include "KorDbIterator.h"
#include "KorDbNode.h"
#include "KorDbQuery.h"

namespace {
const char* const kNodeSource = "kordbnode_i";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCastNotANode = 26;
constexpr int kAtConstCastNotANode = 38;
}  // namespace

// ---- Keys, filter, query, iterator: assignment takes the source's number.

KorDbDBKey& KorDbDBKey::operator=(const KorDbDBKey& other) {
  KorDynObj::operator=(other);
  set_identity(other.identity());
  return *this;
}

KorDbItemKey& KorDbItemKey::operator=(const KorDbItemKey& other) {
  KorDynObj::operator=(other);
  set_identity(other.identity());
  return *this;
}

KorDbFilter& KorDbFilter::operator=(const KorDbFilter& other) {
  KorDynObj::operator=(other);
  set_identity(other.identity());
  return *this;
}

// A query copy is the same query: it keeps the source's number.
KorDbQuery::KorDbQuery(const KorDbQuery& other) : KorDynObj(other) {
  set_identity(other.identity());
}

KorDbQuery& KorDbQuery::operator=(const KorDbQuery& other) {
  KorDynObj::operator=(other);
  set_identity(other.identity());
  return *this;
}

KorDbIterator& KorDbIterator::operator=(const KorDbIterator& other) {
  KorDynIterator<KorDbItemKey>::operator=(other);
  KorDynObj::operator=(other);
  set_identity(other.identity());
  return *this;
}

// ---- KorDbNode

KorDbNode& KorDbNode::operator=(const KorDbNode& other) {
  KorObject::operator=(other);
  return *this;
}

void KorDbNode::debug(KorJournal& journal, KorDebug level, bool flag, int indent) const {
  if (level <= 1) return;
  Kor_DebugIndentation(journal, indent);
  journal << "KorDbNode " << korEndExpr;
  // The kernel object's dump writes its own indentation.
  if (level > 2) KorObject::debug(journal, level, flag, indent + Kor_DebugIndentStep());
}

KorInterface* KorDbNode::get_interface(const KorString*) const {
  return nullptr;
}

KorDbNode* KorDbNode::cast(KorDynObj* object) {
  if (object && object->isA(type_id())) return static_cast<KorDbNode*>(object);
  qrt_soft_assertion(kNodeSource, kAtCastNotANode);
  return nullptr;
}

const KorDbNode* KorDbNode::cast(const KorDynObj* object) {
  if (object && object->isA(type_id())) return static_cast<const KorDbNode*>(object);
  qrt_soft_assertion(kNodeSource, kAtConstCastNotANode);
  return nullptr;
}
