// The kernel object model: KorDynObj (type names, isA, process-wide identity
// numbers, clone), KorRCObj (intrusive reference count), KorObject (both, with
// debug dump, interfaces and reactor notification), KorInterface, and the
// kernel's event, reactor, attribute and report bases.
//
// Type names: every class has a static KorString `class_name_` holding its
// name; the static type_id() and the virtual type() return its address and
// class_name() a reference to it. isA(t) answers true when t is the address
// of the class's own name, and otherwise asks the base class. The kernel's own
// classes below (KorDynObj, KorObject, KorEvent, KorObjectModified,
// KorObjectDelete, KorReactor, KorAttrib, KorReport) also accept a different
// KorString holding exactly their own name (a pointer comparison first, then
// the text), so that a name built in another library still finds them.
// Classes declared with KOR_DECLARE_TYPE compare addresses only.
//
// Identity: every KorDynObj takes the current value of the process-wide
// counter KorDynObj::IDENTITY_INDEX at construction (copies included) and then
// increments it; assignment keeps the target's own number (derived classes
// that must copy the number use set_identity).
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorBaseExport.h"
#include "KorJournal.h"
#include "KorString.h"

class KorEvent;
class KorReactor;

// Declares the type-name members of a class derived from `Base` (a class of
// the kernel object model): the private static `class_name_`, the static
// type_id(), type(), class_name() and an address-only isA that asks `Base`
// next. Leaves the access at public. Pair with KOR_DEFINE_TYPE in one source.
#define KOR_DECLARE_TYPE(Class, Base)                         \
 private:                                                     \
  static const KorString class_name_;                         \
                                                              \
 public:                                                      \
  static const KorString* type_id() {                         \
    return &class_name_;                                      \
  }                                                           \
  const KorString* type() const override {                    \
    return &class_name_;                                      \
  }                                                           \
  const KorString& class_name() const override {              \
    return class_name_;                                       \
  }                                                           \
  bool isA(const KorString* type_name) const override {       \
    return type_name == &class_name_ || Base::isA(type_name); \
  }

// Defines the static type name of `Class` from its own spelling.
#define KOR_DEFINE_TYPE(Class) const KorString Class::class_name_(#Class)

// Base of the interfaces that kernel objects hand out through get_interface.
class KOR_BASE_API KorInterface {
 public:
  virtual ~KorInterface() = default;
};

class KOR_BASE_API KorDynObj {
 public:
  // Identity number of the next object (process-wide, starts at 1, not
  // locked: objects are created on one thread).
  static int IDENTITY_INDEX;

  KorDynObj() : identity_(take_identity()) {}
  KorDynObj(const KorDynObj&) : identity_(take_identity()) {}
  KorDynObj& operator=(const KorDynObj&) { return *this; }
  virtual ~KorDynObj() = default;

  static const KorString* type_id();
  virtual const KorString* type() const;
  virtual const KorString& class_name() const;
  // A new heap copy owned by the caller.
  virtual KorDynObj* clone() const = 0;
  virtual bool isA(const KorString* type_name) const;
  virtual int identity() const { return identity_; }

 protected:
  void set_identity(int identity) { identity_ = identity; }
  // True when `given` is `own` or holds the same text.
  static bool same_type_name(const KorString* given, const KorString& own);

 private:
  static int take_identity();

  static const KorString class_name_;
  int identity_;
};

class KOR_BASE_API KorRCObj {
 public:
  KorRCObj() = default;
  // A copy starts without references; assignment keeps the target's count.
  KorRCObj(const KorRCObj&) {}
  KorRCObj& operator=(const KorRCObj&) { return *this; }
  virtual ~KorRCObj() = default;

  // Adds a reference; returns the new count.
  virtual int add_ref() const { return ++refs_; }
  // Drops a reference and returns the new count; the object is not deleted
  // here (its holder deletes it when the count has become 0). Dropping below
  // 0 reports a soft assertion (korrcobj, 52) and leaves the count at 0.
  virtual int remove_ref() const;
  virtual int n_refs() const { return refs_; }

 private:
  mutable int refs_ = 0;
};

class KOR_BASE_API KorObject : public KorDynObj, public KorRCObj {
 public:
  KorObject() = default;
  // Copies neither identity, references nor reactors.
  KorObject(const KorObject& other) : KorDynObj(other), KorRCObj(other) {}
  KorObject& operator=(const KorObject& other);
  // Sends KorObjectDelete(identity()) to every reactor, then releases them.
  ~KorObject() override;

  static const KorString* type_id();
  const KorString* type() const override;
  const KorString& class_name() const override;
  bool isA(const KorString* type_name) const override;

  // At a level above 1: the indentation of `indent`, "KorObject" and
  // korEndExpr. Nothing at level 1 or below. The flag is not used here.
  virtual void debug(KorJournal& journal, KorDebug level, bool flag, int indent) const;
  // The interface of the given name; the kernel object offers none (null).
  virtual KorInterface* get_interface(const KorString* name) const;
  // Tells every reactor that the object changed (KorObjectModified with the
  // object's identity), in the order the reactors were attached.
  virtual void notify();

  // Attaches a reactor (taking a counted reference); false for null or a
  // reactor already attached.
  bool add_reactor(KorReactor* reactor);
  // Detaches a reactor (releasing the reference; deleted at 0); false when
  // it is not attached.
  bool remove_reactor(KorReactor* reactor);
  std::size_t n_reactors() const { return reactors_ ? reactors_->size() : 0; }

 private:
  void send(const KorEvent& event) const;

  static const KorString class_name_;
  KorArray<KorReactor*>* reactors_ = nullptr;  // owned; created on first attach
};

// Base of the events that objects send to their reactors.
class KOR_BASE_API KorEvent : public KorDynObj {
 public:
  static const KorString* type_id();
  const KorString* type() const override;
  const KorString& class_name() const override;
  bool isA(const KorString* type_name) const override;
  KorDynObj* clone() const override { return new KorEvent(*this); }

 private:
  static const KorString class_name_;
};

// An object was modified; carries the object's identity number.
class KOR_BASE_API KorObjectModified : public KorEvent {
 public:
  explicit KorObjectModified(int object_id = 0) : object_id_(object_id) {}
  int object_id() const { return object_id_; }

  static const KorString* type_id();
  const KorString* type() const override;
  const KorString& class_name() const override;
  bool isA(const KorString* type_name) const override;
  KorDynObj* clone() const override { return new KorObjectModified(*this); }

 private:
  static const KorString class_name_;
  int object_id_;
};

// An object is being deleted; carries the object's identity number.
class KOR_BASE_API KorObjectDelete : public KorEvent {
 public:
  explicit KorObjectDelete(int object_id = 0) : object_id_(object_id) {}
  int object_id() const { return object_id_; }

  static const KorString* type_id();
  const KorString* type() const override;
  const KorString& class_name() const override;
  bool isA(const KorString* type_name) const override;
  KorDynObj* clone() const override { return new KorObjectDelete(*this); }

 private:
  static const KorString class_name_;
  int object_id_;
};

// Receives the events of the objects it is attached to.
class KOR_BASE_API KorReactor : public KorRCObj, public KorDynObj {
 public:
  static const KorString* type_id();
  const KorString* type() const override;
  const KorString& class_name() const override;
  bool isA(const KorString* type_name) const override;

  // Whether one reactor may serve several objects (true).
  virtual bool sharable() const { return true; }
  // Whether the reactor follows its object into copies (false).
  virtual bool propagate() const { return false; }
  virtual void process_event(const KorEvent& event) = 0;

 private:
  static const KorString class_name_;
};

// Base of the attributes that the kernel attaches to objects and display
// items.
class KOR_BASE_API KorAttrib : public KorDynObj, public KorRCObj {
 public:
  static const KorString* type_id();
  const KorString* type() const override;
  const KorString& class_name() const override;
  bool isA(const KorString* type_name) const override;
  KorDynObj* clone() const override { return new KorAttrib(*this); }

  // Whether one attribute may be attached to several objects (true).
  virtual bool sharable() const { return true; }
  // Whether the attribute follows its object into copies (false).
  virtual bool propagate() const { return false; }
  // Whether the attribute stays valid through the event (false).
  virtual bool invariant(const KorEvent& event) const;

 private:
  static const KorString class_name_;
};

// Base of the reports that kernel checks hand out.
class KOR_BASE_API KorReport : public KorDynObj {
 public:
  static const KorString* type_id();
  const KorString* type() const override;
  const KorString& class_name() const override;
  bool isA(const KorString* type_name) const override;
  KorDynObj* clone() const override { return new KorReport(*this); }

 private:
  static const KorString class_name_;
};
