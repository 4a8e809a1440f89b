// The view of the kernel display layer (KorDiDraw) and the keys of the items
// it shows (KorDiItemKey).
//
// This view is a recording: it draws nothing on a screen but keeps every item
// it is given, with a copy of the item's content and a snapshot of its
// attribute, so that callers and tests can inspect what would be shown.
//
// Protocol (each call answers whether it succeeded; last_result() says why
// not):
//   create_attribute(object)          a new display attribute suited to the
//                                     object (the caller owns it)
//   add_item(key, object, attribute)  shows the object under a new key that
//                                     the view hands out (the caller keeps it)
//   update_item(key, object [, attribute])
//                                     replaces the content (and the attribute)
//                                     of the keyed item
//   remove_item(key)                  takes the item out of the view, deletes
//                                     the key and clears the caller's pointer
// A key belongs to the view that made it; other views refuse it. A key whose
// view is gone may be deleted by its holder.
#pragma once

#include <cstddef>
#include <map>
#include <memory>

#include "KorArray.h"
#include "KorDisplayExport.h"
#include "KorObject.h"
#include "KorResult.h"
#include "KorString.h"

class KorDiDraw;

class KorDiItemKey {
 public:
  ~KorDiItemKey() = default;
  KorDiItemKey(const KorDiItemKey&) = delete;
  KorDiItemKey& operator=(const KorDiItemKey&) = delete;

  // Number of the view that made the key and of the item within that view
  // (both start at 1).
  int view_number() const { return view_; }
  int item_number() const { return item_; }

 private:
  friend class KorDiDraw;
  KorDiItemKey(int view, int item) : view_(view), item_(item) {}

  int view_;
  int item_;
};

// What a recording view keeps of one item.
class KorDiRecordedItem {
 public:
  int item_number() const { return item_; }
  // Class name of the object last given for the item ("KorDi3dPointArrayItem",
  // "KorCgSplineSurface", ...) and its identity number.
  const KorString& kind() const { return kind_; }
  int object_identity() const { return object_identity_; }
  // A copy of that object, made when it was given: display items and
  // geometric entities (KorCgEntity) are copied; other objects are recorded
  // by kind and identity only (null content).
  const KorDynObj* content() const { return content_.get(); }
  template <class T>
  const T* content_as() const {
    return dynamic_cast<const T*>(content_.get());
  }
  // A copy of the attribute as it was when last given (with the add or an
  // update that passed one), and the identity number of the caller's
  // attribute object.
  const KorAttrib* attribute() const { return attribute_.get(); }
  template <class T>
  const T* attribute_as() const {
    return dynamic_cast<const T*>(attribute_.get());
  }
  int attribute_identity() const { return attribute_identity_; }
  // Number of updates since the item was added, and how many of them passed
  // an attribute.
  int n_updates() const { return n_updates_; }
  int n_attribute_updates() const { return n_attribute_updates_; }

 private:
  friend class KorDiDraw;

  int item_ = 0;
  KorString kind_;
  int object_identity_ = 0;
  std::unique_ptr<KorDynObj> content_;
  int attribute_identity_ = 0;
  std::unique_ptr<KorAttrib> attribute_;
  int n_updates_ = 0;
  int n_attribute_updates_ = 0;
};

class KOR_DISPLAY_API KorDiDraw {
 public:
  // The view's operations, for the event log and the failure switch.
  enum Operation : int { CreateAttribute = 0, AddItem = 1, UpdateItem = 2, RemoveItem = 3 };

  // One call on the view, in call order.
  struct Event {
    Operation operation;
    int item_number;  // 0 when the call named no item of this view
    bool accepted;
  };

  KorDiDraw();
  ~KorDiDraw();
  KorDiDraw(const KorDiDraw&) = delete;
  KorDiDraw& operator=(const KorDiDraw&) = delete;

  // Process-wide number of this view (1, 2, ... in order of construction).
  int view_number() const { return number_; }

  // A new attribute suited to the object, owned by the caller:
  //   display items                            KorDaGaItemAttrib
  //   polygons                                 KorDaGaPolygonAttrib
  //   lines, ellipses, Bezier, spline curves   KorDaGaSplineCurveAttrib
  //   other curves                             KorDaGaCurveAttrib
  //   faces (KorBrFace)                        KorDaGaFaceAttrib
  //   kernel meshes (KorScMesh)                KorDaGaScanAttrib
  //   Bezier and spline surfaces               KorDaGaSplineSurfaceAttrib
  //   other surfaces                           KorDaGaSurfaceAttrib
  // Null for a null object or any other kind of object.
  KorAttrib* create_attribute(const KorObject* object);

  // Shows the object with the attribute under a new key. Refused for a key
  // pointer that is already set (it would be lost), a null object or
  // attribute, and a display item that is not valid.
  bool add_item(KorDiItemKey*& key, const KorObject* object, const KorAttrib* attribute);
  // Replaces the keyed item's content by the object (keeping its attribute),
  // or content and attribute. Refused for a null, foreign or removed key, a
  // null object or attribute, and an invalid display item; the record is then
  // unchanged.
  bool update_item(const KorDiItemKey* key, const KorObject* object);
  bool update_item(const KorDiItemKey* key, const KorObject* object, const KorAttrib* attribute);
  // Takes the keyed item out, deletes the key and sets the pointer to null.
  // Refused (key untouched) for a null pointer, a foreign key or a key whose
  // item is not shown.
  bool remove_item(KorDiItemKey*& key);

  // Outcome of the last call (failure with a message for a refusal).
  const KorResult& last_result() const { return last_; }

  // ---- the recording
  std::size_t n_items() const { return items_.size(); }
  // The item of a key (null for a foreign or removed key).
  const KorDiRecordedItem* find(const KorDiItemKey* key) const;
  // The shown items in the order they were added.
  KorArray<const KorDiRecordedItem*> items() const;
  // The shown items whose kind is the given class name, in order of addition.
  KorArray<const KorDiRecordedItem*> items_of_kind(const KorString& kind) const;
  // Every call in order; count of the accepted calls of one operation.
  const KorArray<Event>& events() const { return events_; }
  int n_accepted(Operation operation) const;
  // Forgets the events (the items stay).
  void clear_events() { events_.set_size(0); }

  // ---- failure switch for tests: the next `count` calls of the operation
  // are refused (create_attribute answers null) with a failed last_result().
  void fail_next(Operation operation, int count = 1);

 private:
  bool refuse(Operation operation, int item, const char* message);
  bool accept(Operation operation, int item);
  bool injected_failure(Operation operation, int item);
  bool check_object(Operation operation, int item, const KorObject* object);
  KorDiRecordedItem* lookup(const KorDiItemKey* key);
  static void record_content(KorDiRecordedItem& record, const KorObject* object);
  static void record_attribute(KorDiRecordedItem& record, const KorAttrib* attribute);

  static int next_view_number_;

  int number_;
  int next_item_ = 1;
  std::map<int, std::unique_ptr<KorDiRecordedItem>> items_;  // by item number = order of addition
  KorArray<Event> events_;
  int pending_failures_[4] = {0, 0, 0, 0};
  KorResult last_;
};
