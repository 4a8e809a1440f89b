// The recording view: attribute creation by object kind, keyed items with
// copies of their content and attribute, the event log and the failure
// switch.
#include "KorDiDraw.h"

#include "KorBrFace.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDaGa.h"
#include "KorDiItem.h"
#include "KorScMesh.h"

// Records what callers show instead of drawing it: an accepted add or update leaves cloned content
// and attributes in a record that a map holds under the item's number. Every protocol call first
// asks the failure switch, then checks its arguments, and touches the records only when the checks
// have passed. It ends in exactly one event and a fresh last_ result, written by refuse, accept or
// check_object. A key carries just the view and item numbers, and lookup turns it back into the
// record.
int KorDiDraw::next_view_number_ = 1;

KorDiDraw::KorDiDraw() : number_(next_view_number_++) {}

KorDiDraw::~KorDiDraw() = default;

// ---- outcome bookkeeping

bool KorDiDraw::refuse(Operation operation, int item, const char* message) {
  events_.append(Event{operation, item, false});
  last_ = KorResult::failure(message);
  return false;
}

bool KorDiDraw::accept(Operation operation, int item) {
  events_.append(Event{operation, item, true});
  last_ = KorResult::success();
  return true;
}

// Uses up one pending failure per call before the arguments are looked at, so a call that would
// have been refused anyway counts too. After fail_next(AddItem, 2) the third add_item runs
// normally.
bool KorDiDraw::injected_failure(Operation operation, int item) {
  int& pending = pending_failures_[operation];
  if (pending <= 0) return false;
  --pending;
  refuse(operation, item, "display call refused by the test failure switch");
  return true;
}

void KorDiDraw::fail_next(Operation operation, int count) {
  // Guards the index into the four counters against an enum value made by a cast. The new count
  // replaces a pending one, and 0 or less switches the failures off.
  if (operation < CreateAttribute || operation > RemoveItem) return;
  pending_failures_[operation] = count < 0 ? 0 : count;
}

// Logs a refusal itself but leaves success to the caller, which keeps it at one event per call.
bool KorDiDraw::check_object(Operation operation, int item, const KorObject* object) {
  if (!object) return refuse(operation, item, "no object to show");
  if (const auto* display_item = dynamic_cast<const KorDiItem*>(object)) {
    KorString reason;
    if (!display_item->is_valid(&reason)) {
      events_.append(Event{operation, item, false});
      last_ = KorResult::failure(KorString("invalid display item: ") + reason);
      return false;
    }
  }
  return true;
}

// Reads the numbers out of the key, so the key object must still exist. Item numbers are not
// reused, so the number of a removed item finds nothing.
KorDiRecordedItem* KorDiDraw::lookup(const KorDiItemKey* key) {
  if (!key || key->view_number() != number_) return nullptr;
  auto it = items_.find(key->item_number());
  return it == items_.end() ? nullptr : it->second.get();
}

void KorDiDraw::record_content(KorDiRecordedItem& record, const KorObject* object) {
  record.kind_ = object->class_name();
  record.object_identity_ = object->identity();
  record.content_.reset();
  if (dynamic_cast<const KorDiItem*>(object) || dynamic_cast<const KorCgEntity*>(object)) {
    record.content_.reset(object->clone());
  }
}

void KorDiDraw::record_attribute(KorDiRecordedItem& record, const KorAttrib* attribute) {
  record.attribute_identity_ = attribute->identity();
  // The clone arrives as a KorDynObj; if it is no KorAttrib it is deleted, and the record holds a
  // null attribute beside the caller's identity number.
  KorDynObj* copy = attribute->clone();
  auto* as_attribute = dynamic_cast<KorAttrib*>(copy);
  if (!as_attribute) delete copy;
  record.attribute_.reset(as_attribute);
}

// ---- the protocol

KorAttrib* KorDiDraw::create_attribute(const KorObject* object) {
  if (injected_failure(CreateAttribute, 0)) return nullptr;
  if (!object) {
    refuse(CreateAttribute, 0, "no object to make a display attribute for");
    return nullptr;
  }
  KorAttrib* made = nullptr;
  if (dynamic_cast<const KorDiItem*>(object)) {
    made = new KorDaGaItemAttrib;
  } else if (object->isA(KorCgCurve::type_id())) {
    // isA also holds for base classes, so the special curve kinds are asked first and the plain
    // curve attribute is the fallback.
    if (object->isA(KorCgPolygon::type_id())) {
      made = new KorDaGaPolygonAttrib;
    } else if (object->isA(KorCgLine::type_id()) || object->isA(KorCgEllipse::type_id()) ||
               object->isA(KorCgBezierCurve::type_id()) || object->isA(KorCgSplineCurve::type_id())) {
      made = new KorDaGaSplineCurveAttrib;
    } else {
      made = new KorDaGaCurveAttrib;
    }
  } else if (object->isA(KorBrFace::type_id())) {
    made = new KorDaGaFaceAttrib;
  } else if (object->isA(KorScMesh::type_id())) {
    made = new KorDaGaScanAttrib;
  } else if (object->isA(KorCgSurface::type_id())) {
    if (object->isA(KorCgBezierSurface::type_id()) || object->isA(KorCgSplineSurface::type_id())) {
      made = new KorDaGaSplineSurfaceAttrib;
    } else {
      made = new KorDaGaSurfaceAttrib;
    }
  }
  if (!made) {
    refuse(CreateAttribute, 0, "no display attribute for this kind of object");
    return nullptr;
  }
  accept(CreateAttribute, 0);
  return made;
}

bool KorDiDraw::add_item(KorDiItemKey*& key, const KorObject* object, const KorAttrib* attribute) {
  if (injected_failure(AddItem, 0)) return false;
  if (key) return refuse(AddItem, 0, "the key pointer already holds a key");
  if (!attribute) return refuse(AddItem, 0, "no display attribute");
  if (!check_object(AddItem, 0, object)) return false;
  auto record = std::make_unique<KorDiRecordedItem>();
  // A number is taken only after the checks, so refused adds leave no gap: the first accepted item
  // is 1 however many calls failed before it.
  record->item_ = next_item_++;
  record_content(*record, object);
  record_attribute(*record, attribute);
  const int item = record->item_;
  items_.emplace(item, std::move(record));
  key = new KorDiItemKey(number_, item);
  return accept(AddItem, item);
}

bool KorDiDraw::update_item(const KorDiItemKey* key, const KorObject* object) {
  // The event names the item whenever the key is of this view, even if the call is refused; a null
  // or foreign key is logged as 0.
  const int item = key && key->view_number() == number_ ? key->item_number() : 0;
  if (injected_failure(UpdateItem, item)) return false;
  KorDiRecordedItem* record = lookup(key);
  if (!record) return refuse(UpdateItem, item, "the key names no item of this view");
  if (!check_object(UpdateItem, item, object)) return false;
  record_content(*record, object);
  ++record->n_updates_;
  return accept(UpdateItem, item);
}

bool KorDiDraw::update_item(const KorDiItemKey* key, const KorObject* object, const KorAttrib* attribute) {
  const int item = key && key->view_number() == number_ ? key->item_number() : 0;
  if (injected_failure(UpdateItem, item)) return false;
  KorDiRecordedItem* record = lookup(key);
  if (!record) return refuse(UpdateItem, item, "the key names no item of this view");
  if (!attribute) return refuse(UpdateItem, item, "no display attribute");
  if (!check_object(UpdateItem, item, object)) return false;
  // Content and attribute change only past the last check, so a refusal cannot leave one new and
  // the other old.
  record_content(*record, object);
  record_attribute(*record, attribute);
  ++record->n_updates_;
  ++record->n_attribute_updates_;
  return accept(UpdateItem, item);
}

bool KorDiDraw::remove_item(KorDiItemKey*& key) {
  // The number is copied out here because the key is deleted before the event is logged.
  const int item = key && key->view_number() == number_ ? key->item_number() : 0;
  if (injected_failure(RemoveItem, item)) return false;
  if (!lookup(key)) return refuse(RemoveItem, item, "the key names no item of this view");
  items_.erase(item);
  delete key;
  key = nullptr;
  return accept(RemoveItem, item);
}

// ---- the recording

const KorDiRecordedItem* KorDiDraw::find(const KorDiItemKey* key) const {
  return const_cast<KorDiDraw*>(this)->lookup(key);
}

KorArray<const KorDiRecordedItem*> KorDiDraw::items() const {
  KorArray<const KorDiRecordedItem*> out;
  // The map runs by ascending number, which is the order of addition, and an update keeps the
  // record in place. The pointers last until the item is removed or the view ends.
  for (const auto& [number, record] : items_) out.append(record.get());
  return out;
}

KorArray<const KorDiRecordedItem*> KorDiDraw::items_of_kind(const KorString& kind) const {
  KorArray<const KorDiRecordedItem*> out;
  for (const auto& [number, record] : items_) {
    // Compares the exact class name, so a base class name does not find items of derived classes.
    if (record->kind() == kind) out.append(record.get());
  }
  return out;
}

int KorDiDraw::n_accepted(Operation operation) const {
  int n = 0;
  for (const Event& e : events_) n += e.operation == operation && e.accepted;
  return n;
}
