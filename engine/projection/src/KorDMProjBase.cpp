// KorDMProjBase (first cut): projection objects in versioned data and the
// attach operations with their traces.
#include "KorDMProjBase.h"

#include "KorCMCache.h"

class KorDMProjBase::LocalData : public KorDMData {
 public:
  LocalData* clone(bool copy_contents) const override {
    auto* copy = new LocalData();
    if (copy_contents) copy->objects = objects;
    return copy;
  }
  KorScHashMap<KorDMObject*, void*> objects;
};

KorDMProjBase::KorDMProjBase(KorCMCache* cache) : cache_(cache), versions_(new LocalData(), this, false) {}

KorDMProjBase::LocalData* KorDMProjBase::data() const {
  return static_cast<LocalData*>(versions_.current());
}

bool KorDMProjBase::add_proj_object(KorDMObject* object, bool update) {
  (void)update;
  if (!object || !data() || data()->objects.contains(object)) return false;
  prepare_for_modification(true);
  data()->objects.enter(object, nullptr);
  return true;
}

bool KorDMProjBase::remove_proj_object(KorDMObject* object, bool update) {
  (void)update;
  if (!data() || !data()->objects.contains(object)) return false;
  prepare_for_modification(true);
  data()->objects.remove(object);
  return true;
}

bool KorDMProjBase::is_proj_object(KorDMObject* object) const {
  return data() && data()->objects.contains(object);
}

const KorScHashMap<KorDMObject*, void*>* KorDMProjBase::get_proj_objects() const {
  return data() ? &data()->objects : nullptr;
}

void KorDMProjBase::attach_journal(KorJournal* journal) {
  print_string(journal_, debug_, "in: KorDMProjBase::attach_journal", 1);
  journal_ = journal;
}

void KorDMProjBase::attach_modifier(KorDMModify* modifier) {
  print_string(journal_, debug_, "in: KorDMProjBase::attach_modifier", 1);
  modifier_ = modifier;
}

void KorDMProjBase::attach_view(KorDiDraw* view) {
  print_string(journal_, debug_, "in: KorDMProjBase::attach_view", 1);
  view_ = view;
}

void KorDMProjBase::set_debug_level(KorDebug level) {
  print_string(journal_, debug_, "in: KorDMProjBase::set_debug_level", 1);
  debug_ = level;
}

void KorDMProjBase::set_view_level(KorDM::ViewLevel level) {
  print_string(journal_, debug_, "in: KorDMProjBase::set_view_level", 1);
  view_level_ = level;
}

bool KorDMProjBase::enable_undo(int code, int depth) {
  return versions_.enable_undo(code, depth) != nullptr;
}
bool KorDMProjBase::undo_redo(int code) {
  const KorDMData* before = versions_.current();
  return versions_.undo_redo(code) != before;
}
bool KorDMProjBase::prepare_for_modification(bool keep_contents) {
  const KorDMData* before = versions_.current();
  return versions_.prepare_for_modification(keep_contents, cache_) != before;
}
void KorDMProjBase::delete_object() {
  prepare_for_modification(false);
  if (versions_.current()) versions_.current()->set_active(false);
}
bool KorDMProjBase::is_physically_deletable() const {
  const KorDMData* d = versions_.current();
  return !d || (!d->is_active() && versions_.count() == 1);
}
bool KorDMProjBase::is_valid() const {
  return versions_.current() && versions_.current()->is_active();
}
