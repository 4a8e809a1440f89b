// KorDbObj: identity rules and the neutral defaults of the name and type
// queries of the abstract database object.
#include "KorDbObj.h"

KorDbObj::KorDbObj(const KorDbDBKey&) {}

// A copy of a database object stands for the same database: it keeps the
// source's number.
KorDbObj::KorDbObj(const KorDbObj& other) : KorDynObj(other) {
  set_identity(other.identity());
}

KorDbObj& KorDbObj::operator=(const KorDbObj& other) {
  if (this != &other) {
    KorDynObj::operator=(other);
    set_identity(other.identity());
  }
  return *this;
}

const KorString* KorDbObj::get_type_id(const KorDbItemKey*) {
  return nullptr;
}

bool KorDbObj::same_type(const KorDbItemKey*, const KorString*) {
  return false;
}

void KorDbObj::get_name(const KorDbItemKey*, KorString& name) const {
  name.clear();
}

KorString KorDbObj::get_name(const KorDbItemKey*) {
  return KorString();
}

KorResult KorDbObj::set_name(const KorDbItemKey*, const char*) {
  return KorResult(KorResult::Error);
}

KorResult KorDbObj::set_name(const KorDbItemKey*, const KorString&) {
  return KorResult(KorResult::Error);
}

KorDbItemKey* KorDbObj::parent_key(const KorDbItemKey*) {
  return nullptr;
}
