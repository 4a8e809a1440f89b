// The kernel object model: type names, identity numbers, reference counts,
// reactor notification and the event, reactor, attribute and report bases.
#include "KorObject.h"

#include <climits>

#include "KorAssert.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtReleaseWithoutReference = 52;
}  // namespace

// The next identity to hand out, shared by every caller of take_identity().
int KorDynObj::IDENTITY_INDEX = 1;

// The addresses of these strings matter as well as their text: type_id() and type() return them,
// and same_type_name() compares addresses first.
const KorString KorDynObj::class_name_("KorDynObj");
const KorString KorObject::class_name_("KorObject");
const KorString KorEvent::class_name_("KorEvent");
const KorString KorObjectModified::class_name_("KorObjectModified");
const KorString KorObjectDelete::class_name_("KorObjectDelete");
const KorString KorReactor::class_name_("KorReactor");
const KorString KorAttrib::class_name_("KorAttrib");
const KorString KorReport::class_name_("KorReport");

// ---- KorDynObj

int KorDynObj::take_identity() {
  // Hands out the present value and then advances, so the first identity is 1.
  const int id = IDENTITY_INDEX;
  // Wraps to 1 instead of overflowing.
  IDENTITY_INDEX = IDENTITY_INDEX == INT_MAX ? 1 : IDENTITY_INDEX + 1;
  return id;
}

// The address test settles the usual case cheaply; the text test also accepts an equal name held
// in another string. A null name matches nothing.
bool KorDynObj::same_type_name(const KorString* given, const KorString& own) {
  return given == &own || (given && *given == own);
}

const KorString* KorDynObj::type_id() {
  return &class_name_;
}
const KorString* KorDynObj::type() const {
  return &class_name_;
}
const KorString& KorDynObj::class_name() const {
  return class_name_;
}
// End of the isA chain: the derived classes pass a name they do not recognise up to here.
bool KorDynObj::isA(const KorString* type_name) const {
  return same_type_name(type_name, class_name_);
}

// ---- KorRCObj

int KorRCObj::remove_ref() const {
  // A release without a reference is reported and the count held at 0, so a later add_ref() starts
  // from a sound value.
  if (refs_ <= 0) {
    qrt_soft_assertion("korrcobj", kAtReleaseWithoutReference);
    refs_ = 0;
    return 0;
  }
  // Returns the remaining count and deletes nothing; the callers below test n_refs() and delete at
  // 0.
  return --refs_;
}

// ---- KorObject

KorObject& KorObject::operator=(const KorObject& other) {
  // Reactors are not assigned: this object keeps its own list and does not join those of `other`.
  // No event is sent.
  KorDynObj::operator=(other);
  KorRCObj::operator=(other);
  return *this;
}

KorObject::~KorObject() {
  if (!reactors_) return;
  // The event must go out while the list is still attached, because send() returns at once without
  // one.
  send(KorObjectDelete(identity()));
  KorArray<KorReactor*>* reactors = reactors_;
  // Cleared before the releases, so a reactor's destructor that calls remove_reactor() on this
  // object finds no list and cannot alter the array being walked.
  reactors_ = nullptr;
  for (KorReactor* r : *reactors) {
    r->remove_ref();
    // A reactor still referenced elsewhere, for example by another object, survives.
    if (r->n_refs() == 0) delete r;
  }
  delete reactors;
}

const KorString* KorObject::type_id() {
  return &class_name_;
}
const KorString* KorObject::type() const {
  return &class_name_;
}
const KorString& KorObject::class_name() const {
  return class_name_;
}
bool KorObject::isA(const KorString* type_name) const {
  return same_type_name(type_name, class_name_) || KorDynObj::isA(type_name);
}

void KorObject::debug(KorJournal& journal, KorDebug level, bool, int indent) const {
  if (level <= 1) return;
  Kor_DebugIndentation(journal, indent);
  journal << "KorObject" << korEndExpr;
}

// The base offers no interface and answers null for every name.
KorInterface* KorObject::get_interface(const KorString*) const {
  return nullptr;
}

void KorObject::notify() {
  send(KorObjectModified(identity()));
}

// The three loops must stay separate. A reactor held by this object alone has count 1, and 2
// during the walk; if it detaches itself it drops to 1 and lives until the last loop deletes it.
void KorObject::send(const KorEvent& event) const {
  if (!reactors_) return;
  // A reactor may detach itself (or others) while it handles the event:
  // walk a snapshot holding a reference on each.
  const KorArray<KorReactor*> snapshot = *reactors_;
  for (KorReactor* r : snapshot) r->add_ref();
  // A reactor detached by an earlier one during this walk still gets the event; one added
  // meanwhile does not.
  for (KorReactor* r : snapshot) r->process_event(event);
  for (KorReactor* r : snapshot) {
    r->remove_ref();
    if (r->n_refs() == 0) delete r;
  }
}

// Takes one reference per attached reactor. Null or an already attached reactor answers false and
// leaves the count alone, so one remove_reactor() undoes one successful add.
bool KorObject::add_reactor(KorReactor* reactor) {
  if (!reactor || (reactors_ && reactors_->contains(reactor))) return false;
  if (!reactors_) reactors_ = new KorArray<KorReactor*>();
  reactors_->append(reactor);
  reactor->add_ref();
  return true;
}

// Answers false for a reactor that is not attached. After true the reactor may be deleted, so a
// caller that still needs it must hold its own reference.
bool KorObject::remove_reactor(KorReactor* reactor) {
  const long at = reactors_ ? reactors_->find(reactor) : -1;
  if (at < 0) return false;
  // Taken off the list before the release, so the list does not hold a deleted reactor while its
  // destructor runs.
  reactors_->remove(static_cast<std::size_t>(at));
  reactor->remove_ref();
  if (reactor->n_refs() == 0) delete reactor;
  return true;
}

// ---- Events, reactors, attributes, reports

const KorString* KorEvent::type_id() {
  return &class_name_;
}
const KorString* KorEvent::type() const {
  return &class_name_;
}
const KorString& KorEvent::class_name() const {
  return class_name_;
}
bool KorEvent::isA(const KorString* t) const {
  return same_type_name(t, class_name_) || KorDynObj::isA(t);
}

const KorString* KorObjectModified::type_id() {
  return &class_name_;
}
const KorString* KorObjectModified::type() const {
  return &class_name_;
}
const KorString& KorObjectModified::class_name() const {
  return class_name_;
}
// Asks KorEvent next, which asks KorDynObj, so a modified event answers true to all three names.
bool KorObjectModified::isA(const KorString* t) const {
  return same_type_name(t, class_name_) || KorEvent::isA(t);
}

const KorString* KorObjectDelete::type_id() {
  return &class_name_;
}
const KorString* KorObjectDelete::type() const {
  return &class_name_;
}
const KorString& KorObjectDelete::class_name() const {
  return class_name_;
}
bool KorObjectDelete::isA(const KorString* t) const {
  return same_type_name(t, class_name_) || KorEvent::isA(t);
}

const KorString* KorReactor::type_id() {
  return &class_name_;
}
const KorString* KorReactor::type() const {
  return &class_name_;
}
const KorString& KorReactor::class_name() const {
  return class_name_;
}
bool KorReactor::isA(const KorString* t) const {
  return same_type_name(t, class_name_) || KorDynObj::isA(t);
}

const KorString* KorAttrib::type_id() {
  return &class_name_;
}
const KorString* KorAttrib::type() const {
  return &class_name_;
}
const KorString& KorAttrib::class_name() const {
  return class_name_;
}
bool KorAttrib::isA(const KorString* t) const {
  return same_type_name(t, class_name_) || KorDynObj::isA(t);
}
// The base answers false for every event, whatever its type.
bool KorAttrib::invariant(const KorEvent&) const {
  return false;
}

const KorString* KorReport::type_id() {
  return &class_name_;
}
const KorString* KorReport::type() const {
  return &class_name_;
}
const KorString& KorReport::class_name() const {
  return class_name_;
}
bool KorReport::isA(const KorString* t) const {
  return same_type_name(t, class_name_) || KorDynObj::isA(t);
}
