// Tests of the kernel object model: type names and isA, the identity
// counter, reference counts and KorRCPtr, reactor notification, and the
// event, attribute and report bases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorObject.h"
#include "KorRCPtr.h"

namespace {

// A kernel object declared with the one-line type macro.
class Shape : public KorObject {
  KOR_DECLARE_TYPE(Shape, KorObject)
  KorDynObj* clone() const override { return new Shape(*this); }
};
KOR_DEFINE_TYPE(Shape);

class Circle : public Shape {
  KOR_DECLARE_TYPE(Circle, Shape)
  explicit Circle(int* destroyed = nullptr) : destroyed_(destroyed) {}
  // Each destruction adds one to the test's counter, which is how the KorRCPtr test sees when a
  // handle deletes. A null pointer turns the counting off.
  ~Circle() override {
    if (destroyed_) ++*destroyed_;
  }
  KorDynObj* clone() const override { return new Circle(*this); }

 private:
  // Borrowed, so the counter must outlive the object. Copies made by clone() hold the same pointer
  // and count their own destruction there too.
  int* destroyed_;
};
KOR_DEFINE_TYPE(Circle);

TEST(KorTypeNames, IsAFollowsTheClassChain) {
  Circle c;
  EXPECT_EQ(c.type(), Circle::type_id());
  EXPECT_EQ(c.class_name(), KorString("Circle"));
  // The names go in as the pointers type_id() returns, because declared classes match by address.
  for (const KorString* name : {Circle::type_id(), Shape::type_id(), KorObject::type_id(), KorDynObj::type_id()})
    EXPECT_TRUE(c.isA(name)) << name->c_str();
  Shape s;
  // The chain is followed only upwards: a Circle is a Shape, but a Shape is not a Circle.
  EXPECT_FALSE(s.isA(Circle::type_id()));
  EXPECT_FALSE(s.isA(nullptr));
  EXPECT_FALSE(s.isA(KorEvent::type_id()));
}

TEST(KorTypeNames, DeclaredClassesCompareAddressesTheKernelBaseAlsoText) {
  Circle c;
  const KorString same_text_circle("Circle");
  const KorString same_text_object("KorObject");
  const KorString same_text_dyn("KorDynObj");
  EXPECT_FALSE(c.isA(&same_text_circle)) << "a copy of a declared class's name is not its name";
  EXPECT_TRUE(c.isA(&same_text_object)) << "the kernel base accepts its own name by text";
  EXPECT_TRUE(c.isA(&same_text_dyn));
  const KorString other("KorObjectX");
  EXPECT_FALSE(c.isA(&other));
}

TEST(KorIdentity, ConsecutiveNumbersFreshForCopiesKeptOnAssignment) {
  // The static counter holds the next number to be given out. Other tests may have advanced it, so
  // all expectations are relative to this reading, which must come before the first object is
  // built.
  const int next = KorDynObj::IDENTITY_INDEX;
  Shape a;
  Shape b;
  EXPECT_EQ(a.identity(), next);
  EXPECT_EQ(b.identity(), next + 1);
  Shape c(a);
  EXPECT_EQ(c.identity(), next + 2);
  // Assignment draws no number, so the clone below gets next + 3: a has next, b next + 1 and c
  // next + 2.
  c = b;
  EXPECT_EQ(c.identity(), next + 2) << "assignment keeps the target's own identity";
  KorDynObj* copy = a.clone();
  EXPECT_EQ(copy->identity(), next + 3);
  EXPECT_TRUE(copy->isA(Shape::type_id()));
  // Deleting an object does not give its number back; the counter stays at next + 4.
  delete copy;
  EXPECT_EQ(KorDynObj::IDENTITY_INDEX, next + 4);
}

// A class taking its source's number on copy, as database keys do.
class Key : public KorDynObj {
  KOR_DECLARE_TYPE(Key, KorDynObj)
  Key() = default;
  // The base copy constructor has already drawn a fresh number when set_identity replaces it, so
  // that number is skipped and the source's is held twice.
  Key(const Key& other) : KorDynObj(other) { set_identity(other.identity()); }
  KorDynObj* clone() const override { return new Key(*this); }
};
KOR_DEFINE_TYPE(Key);

TEST(KorIdentity, DerivedClassesMayCopyTheNumber) {
  Key a;
  // Read after a is built, so that the + 1 below covers the copy alone.
  const int counter = KorDynObj::IDENTITY_INDEX;
  Key b(a);
  EXPECT_EQ(b.identity(), a.identity());
  EXPECT_EQ(KorDynObj::IDENTITY_INDEX, counter + 1) << "the copy still took a number from the counter";
}

TEST(KorRCObj, CountsAndRefusesToGoBelowZero) {
  // Must exist before the surplus remove_ref, whose soft assertion it records.
  KorAssertionRecorder hooks;
  Shape s;
  EXPECT_EQ(s.n_refs(), 0);
  EXPECT_EQ(s.add_ref(), 1);
  EXPECT_EQ(s.add_ref(), 2);
  Shape copy(s);
  EXPECT_EQ(copy.n_refs(), 0) << "counts are not copied";
  copy = s;
  EXPECT_EQ(copy.n_refs(), 0);
  EXPECT_EQ(s.remove_ref(), 1);
  // Reaching zero through remove_ref does not delete the object: s lives on the stack and is used
  // again. The next call finds nothing to release, answers 0 and makes the single report expected
  // below.
  EXPECT_EQ(s.remove_ref(), 0);
  EXPECT_EQ(s.remove_ref(), 0);
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"korrcobj", 52}}));
}

TEST(KorRCPtr, SharesAndDeletesWithTheLastHandle) {
  int destroyed = 0;
  {
    KorRCPtr<Circle> a(new Circle(&destroyed));
    EXPECT_EQ(a->n_refs(), 1);
    KorRCPtr<Circle> b = a;
    EXPECT_EQ(a->n_refs(), 2);
    // A move hands the reference over, so the count stays at 2, now held by a and c.
    KorRCPtr<Circle> c(std::move(b));
    EXPECT_TRUE(b.is_null());  // NOLINT: moved-from handle is null
    EXPECT_EQ(a->n_refs(), 2);
    a = a.get();  // taking the object already held keeps it alive
    EXPECT_EQ(c->n_refs(), 2);
    a.reset();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(c->n_refs(), 1);
    // The first Circle loses its last reference here, giving destroyed == 1. The second belongs to
    // c alone and goes at the end of the block, giving 2.
    c = KorRCPtr<Circle>(new Circle(&destroyed));
    EXPECT_EQ(destroyed, 1);
  }
  EXPECT_EQ(destroyed, 2);
}

// Records the events it receives.
class Recorder : public KorReactor {
  KOR_DECLARE_TYPE(Recorder, KorReactor)
  explicit Recorder(std::vector<std::string>* log) : log_(log) {}
  KorDynObj* clone() const override { return new Recorder(*this); }
  void process_event(const KorEvent& event) override {
    // The isA test makes the static_cast valid, so it has to come first. Events of other classes
    // leave no entry.
    if (event.isA(KorObjectModified::type_id())) {
      log_->push_back("modified " + std::to_string(static_cast<const KorObjectModified&>(event).object_id()));
    } else if (event.isA(KorObjectDelete::type_id())) {
      log_->push_back("delete " + std::to_string(static_cast<const KorObjectDelete&>(event).object_id()));
    }
  }

 private:
  // Borrowed; the tests declare the log before the reactor so that it is still there for the last
  // event.
  std::vector<std::string>* log_;
};
KOR_DEFINE_TYPE(Recorder);

TEST(KorObjectReactors, NotifyAndDeleteReachAttachedReactors) {
  std::vector<std::string> log;
  auto* reactor = new Recorder(&log);
  // Holds a reference of its own, so the reactor survives the destruction of s and its count can
  // still be read afterwards.
  KorRCPtr<Recorder> keep(reactor);
  // Kept outside the block because the expected texts need the number after s is gone. Leaving the
  // block is what triggers the delete event.
  int id = 0;
  {
    Shape s;
    id = s.identity();
    EXPECT_TRUE(s.add_reactor(reactor));
    // A refused duplicate takes no reference: the count below is 2, one for keep and one for s,
    // not 3.
    EXPECT_FALSE(s.add_reactor(reactor));
    EXPECT_FALSE(s.add_reactor(nullptr));
    EXPECT_EQ(reactor->n_refs(), 2);
    s.notify();
    s.notify();
  }
  EXPECT_EQ(log, (std::vector<std::string>{"modified " + std::to_string(id), "modified " + std::to_string(id),
                                           "delete " + std::to_string(id)}));
  EXPECT_EQ(reactor->n_refs(), 1) << "the object released its reference";
}

TEST(KorObjectReactors, DetachedReactorHearsNothingAndIsDeletedAtZero) {
  std::vector<std::string> log;
  Shape s;
  auto* reactor = new Recorder(&log);
  // No KorRCPtr is involved here, so s holds the only reference and detaching ends the reactor's
  // life.
  s.add_reactor(reactor);
  EXPECT_EQ(s.n_reactors(), 1u);
  EXPECT_TRUE(s.remove_reactor(reactor));  // last reference: deleted (ASan checks)
  EXPECT_FALSE(s.remove_reactor(reactor));
  s.notify();
  EXPECT_TRUE(log.empty());
}

TEST(KorObjectDebug, DumpsItsNameAboveLevelOne) {
  Shape s;
  KorBufferJournal j;
  s.debug(j, 1, false, 4);
  EXPECT_TRUE(j.text().is_empty());
  s.debug(j, 2, false, 4);
  // Shape inherits the dump, so the text names KorObject and not Shape. The last argument, 4,
  // appears as four leading spaces.
  EXPECT_EQ(j.text(), KorString("    KorObject\n"));
  EXPECT_EQ(s.get_interface(Shape::type_id()), nullptr);
}

TEST(KorKernelBases, EventsAttributesAndReports) {
  const KorObjectModified modified(12);
  EXPECT_EQ(modified.object_id(), 12);
  EXPECT_TRUE(modified.isA(KorEvent::type_id()));
  EXPECT_FALSE(modified.isA(KorObjectDelete::type_id()));
  // clone() keeps the dynamic class behind the base pointer, which makes the cast below valid. The
  // caller owns the copy and must delete it.
  KorDynObj* copy = modified.clone();
  EXPECT_EQ(static_cast<KorObjectModified*>(copy)->object_id(), 12);
  EXPECT_EQ(copy->class_name(), KorString("KorObjectModified"));
  delete copy;

  KorAttrib attribute;
  EXPECT_TRUE(attribute.sharable());
  EXPECT_FALSE(attribute.propagate());
  EXPECT_FALSE(attribute.invariant(modified));
  EXPECT_TRUE(attribute.isA(KorDynObj::type_id()));
  KorReport report;
  EXPECT_TRUE(report.isA(KorReport::type_id()));
  EXPECT_FALSE(report.isA(KorAttrib::type_id()));
}

}  // namespace
