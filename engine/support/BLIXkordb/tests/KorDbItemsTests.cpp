// Tests of the database item classes: type names, isA, identity rules, the
// neutral defaults of KorDbObj, the database node and the iterator.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorDbFakes.h"
#include "KorDbGraphicStateProperty.h"
#include "KorDbSaveRestore.h"
#include "KorJournalRecorder.h"

namespace {

// ---- Type names and isA

struct TypeCase {
  const char* text;
  // Builds a fresh object of a concrete fake class, since the classes under test are abstract.
  std::function<std::unique_ptr<KorDynObj>()> make;
  const KorString* type_id;
};

std::vector<TypeCase> type_cases() {
  // Static because the factories run after this function has returned. It also lets the
  // captureless lambda for KorDbObj use the key.
  static FakeDBKey db_key;
  return {
      {"KorDbDBKey", [] { return std::make_unique<FakeDBKey>(); }, KorDbDBKey::type_id()},
      {"KorDbFilter", [] { return std::make_unique<FakeFilter>(); }, KorDbFilter::type_id()},
      {"KorDbItemKey", [] { return std::make_unique<FakeItemKey>(1); }, KorDbItemKey::type_id()},
      {"KorDbIterator", [] { return std::make_unique<FakeIterator>(); }, KorDbIterator::type_id()},
      {"KorDbNode", [] { return std::make_unique<FakeNode>(); }, KorDbNode::type_id()},
      {"KorDbObj", [] { return std::make_unique<BareDb>(db_key); }, KorDbObj::type_id()},
      {"KorDbQuery", [] { return std::make_unique<FakeQuery>(); }, KorDbQuery::type_id()},
  };
}

TEST(KorDbTypes, NamesTypeIdsAndIsA) {
  const std::vector<TypeCase> cases = type_cases();
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::unique_ptr<KorDynObj> object = c.make();
    EXPECT_EQ(object->class_name(), c.text);
    EXPECT_EQ(object->type(), c.type_id);
    // The type id is the address of the name string itself, so the class name must be that very
    // object and not just equal text.
    EXPECT_EQ(&object->class_name(), c.type_id);
    EXPECT_TRUE(object->isA(c.type_id));
    EXPECT_TRUE(object->isA(KorDynObj::type_id()));
    // Another string with the same text is not the type name.
    const KorString same_text(c.text);
    EXPECT_FALSE(object->isA(&same_text));
    EXPECT_FALSE(object->isA(nullptr));
    // No class accepts the name of another one of the seven.
    for (const TypeCase& other : cases) {
      // Compares each class with the other six and skips its own entry, for which isA has to be
      // true.
      if (other.type_id != c.type_id) {
        EXPECT_FALSE(object->isA(other.type_id)) << other.text;
      }
    }
  }
}

// A node derives from KorObject and must answer to that type too, while an item key is only a
// KorDynObj.
TEST(KorDbTypes, NodeIsAKernelObject) {
  FakeNode node;
  EXPECT_TRUE(node.isA(KorObject::type_id()));
  FakeItemKey key(1);
  EXPECT_FALSE(key.isA(KorObject::type_id()));
}

// ---- Identity

TEST(KorDbIdentity, ConsecutiveNumbersForNewItemKeys) {
  FakeItemKey a(1);
  FakeItemKey b(2);
  EXPECT_EQ(b.identity(), a.identity() + 1);
  FakeDBKey db_key;
  FakeItemKey c(3);
  // The database key created in between uses up a number, which shows that one counter serves
  // different classes. Creating another such object between these lines would break the
  // expectation.
  EXPECT_EQ(c.identity(), db_key.identity() + 1);
}

// Per class: whether a copy keeps the source's number; assignment always
// takes it.
struct IdentityCase {
  const char* name;
  bool copy_keeps_number;
  // Creates the objects and reports the numbers through the references, so cases for different
  // classes fit in one list.
  std::function<void(int& source_id, int& copy_id, int& assigned_id, int& target_before)> run;
};

template <class T, class... Args>
IdentityCase identity_case(const char* name, bool keeps, Args... args) {
  // The arguments are captured by value because the case runs after this function has returned,
  // when references to its parameters would dangle.
  return {name, keeps, [=](int& source_id, int& copy_id, int& assigned_id, int& target_before) {
            T source(args...);
            T copy(source);
            T target(args...);
            // Must be read before the assignment, which overwrites the target's number.
            target_before = target.identity();
            target = source;
            source_id = source.identity();
            copy_id = copy.identity();
            assigned_id = target.identity();
          }};
}

TEST(KorDbIdentity, CopyAndAssignmentRules) {
  const std::vector<IdentityCase> cases = {
      identity_case<FakeDBKey>("KorDbDBKey", false),   identity_case<FakeItemKey>("KorDbItemKey", false, 5),
      identity_case<FakeFilter>("KorDbFilter", false), identity_case<FakeIterator>("KorDbIterator", false),
      identity_case<FakeQuery>("KorDbQuery", true),    identity_case<BareDb>("KorDbObj", true),
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    int source_id = 0, copy_id = 0, assigned_id = 0, target_before = 0;
    c.run(source_id, copy_id, assigned_id, target_before);
    if (c.copy_keeps_number) {
      EXPECT_EQ(copy_id, source_id);
    } else {
      // A copy that does not keep the number draws a later one from the rising counter. If the
      // source has 10, its copy made right afterwards gets 11.
      EXPECT_GT(copy_id, source_id);
    }
    // Shows that the target really had a different number, so the equality below can only come
    // from the assignment.
    EXPECT_NE(target_before, source_id);
    EXPECT_EQ(assigned_id, source_id);
  }
}

TEST(KorDbIdentity, ItemKeyFromDatabaseKeyTakesAFreshNumber) {
  FakeDBKey db_key;
  // The counter holds the number that the next object will receive, so the key built below must
  // get exactly this value.
  const int before = KorDynObj::IDENTITY_INDEX;
  // FakeItemKey has no constructor taking a database key, so a minimal local class reaches that
  // constructor of KorDbItemKey.
  struct Plain : KorDbItemKey {
    explicit Plain(const KorDbDBKey& k) : KorDbItemKey(k) {}
    KorDynObj* clone() const override { return nullptr; }
    bool is_valid() const override { return true; }
    bool is_same_key(const KorDbItemKey*) const override { return false; }
    std::size_t hash_value() const override { return 0; }
    KorString get_path() const override { return {}; }
  } key(db_key);
  EXPECT_EQ(key.identity(), before);
  EXPECT_NE(key.identity(), db_key.identity());
}

TEST(KorDbIdentity, DatabaseObjectSelfAssignmentAndKeyConstructor) {
  FakeDBKey db_key;
  BareDb db(db_key);
  const int id = db.identity();
  BareDb& alias = db;
  // The reference names the same object, so this is a self-assignment, and the number must come
  // through unchanged.
  db = alias;
  EXPECT_EQ(db.identity(), id);
  BareDb other;
  EXPECT_NE(other.identity(), id);
}

// ---- KorDbObj defaults

TEST(KorDbObjDefaults, NeutralAnswers) {
  BareDb db;
  FakeItemKey key(1);
  // The defaults ignore their key, so a real key and null must give the same answers.
  for (const KorDbItemKey* k : {static_cast<const KorDbItemKey*>(&key), static_cast<const KorDbItemKey*>(nullptr)}) {
    // Starts with text in it, so that an empty result proves get_name cleared the string and did
    // not merely leave it alone.
    KorString name("previous");
    static_cast<const KorDbObj&>(db).get_name(k, name);
    EXPECT_TRUE(name.is_empty());
    EXPECT_TRUE(db.get_name(k).is_empty());
    EXPECT_EQ(db.set_name(k, "new").code(), KorResult::Error);
    EXPECT_EQ(db.set_name(k, KorString("new")).code(), KorResult::Error);
    EXPECT_EQ(db.get_type_id(k), nullptr);
    EXPECT_FALSE(db.same_type(k, KorDbItemKey::type_id()));
    EXPECT_EQ(db.parent_key(k), nullptr);
  }
}

// ---- KorDbNode

TEST(KorDbNodeCast, AcceptsNodesAndReportsEverythingElse) {
  KorAssertionRecorder hook;
  FakeNode node;
  FakeContent content;
  FakeItemKey key(1);

  EXPECT_EQ(KorDbNode::cast(static_cast<KorDynObj*>(&node)), &node);
  EXPECT_EQ(KorDbNode::cast(static_cast<const KorDynObj*>(&node)), &node);
  // Successful casts must report nothing. Checking here keeps them apart from the failures that
  // follow.
  EXPECT_TRUE(hook.empty());

  EXPECT_EQ(KorDbNode::cast(static_cast<KorDynObj*>(nullptr)), nullptr);
  EXPECT_EQ(KorDbNode::cast(static_cast<const KorDynObj*>(nullptr)), nullptr);
  // The content is a KorObject but not a node, so sharing the kernel base class is not enough for
  // the cast.
  EXPECT_EQ(KorDbNode::cast(static_cast<KorDynObj*>(&content)), nullptr);
  EXPECT_EQ(KorDbNode::cast(static_cast<const KorDynObj*>(&key)), nullptr);
  // One report per failed cast, in call order. The non-const overload reports 26 and the const one
  // 38, and both values are fixed identifiers in KorDbItems.cpp.
  const std::vector<std::pair<std::string, int>> expected = {
      {"kordbnode_i", 26}, {"kordbnode_i", 38}, {"kordbnode_i", 26}, {"kordbnode_i", 38}};
  EXPECT_EQ(hook.stems_and_lines(), expected);
}

TEST(KorDbNodeCast, NoHookInstalledStillAnswersNull) {
  // The handler is global, so it is put back at the end. Otherwise later tests would run without
  // it.
  const QrtAssertionHandler saved = qrt_assertion_handler;
  qrt_assertion_handler = nullptr;
  EXPECT_EQ(KorDbNode::cast(static_cast<KorDynObj*>(nullptr)), nullptr);
  qrt_assertion_handler = saved;
}

TEST(KorDbNodeDump, LevelsAndIndentation) {
  struct Case {
    KorDebug level;
    int indent;
    const char* expected;
  };
  // Levels 0 and 1 print nothing, 2 prints the node line, and higher levels add the base dump one
  // step deeper. With indent 2 at level 4 the second line starts at 2 + 2 = 4 spaces. The blank
  // after KorDbNode is part of the output.
  const Case cases[] = {
      {0, 0, ""},
      {1, 4, ""},
      {2, 0, "KorDbNode \n"},
      {2, 3, "   KorDbNode \n"},
      {3, 0, "KorDbNode \n  KorObject\n"},
      {4, 2, "  KorDbNode \n    KorObject\n"},
  };
  FakeNode node;
  for (const Case& c : cases) {
    KorJournalRecorder journal;
    node.debug(journal, c.level, false, c.indent);
    EXPECT_EQ(journal.text(), c.expected) << "level " << c.level << " indent " << c.indent;
  }
}

TEST(KorDbNode, ReferenceCountedCopyAndNoInterfaces) {
  FakeNode node;
  node.add_ref();
  FakeNode copy(node);
  // The reference count belongs to the individual object: the source holds one reference, yet its
  // copy starts at 0.
  EXPECT_EQ(copy.n_refs(), 0);
  EXPECT_NE(copy.identity(), node.identity());
  const KorString name("anything");
  EXPECT_EQ(node.get_interface(&name), nullptr);
  EXPECT_EQ(node.get_interface(nullptr), nullptr);
  std::unique_ptr<KorDynObj> clone(node.clone());
  // The clone arrives as a KorDynObj, and the checked cast confirms that it is still a node.
  EXPECT_NE(KorDbNode::cast(clone.get()), nullptr);
  node.remove_ref();
}

// ---- KorDbIterator

TEST(KorDbIterator, FirstAndCurrentItemForwardToTheImplementation) {
  FakeItemKey a(1), b(2);
  FakeIterator it({&a, &b});
  // The fake's first_key and current_key are protected, so the walk goes through the base
  // interface, which has to forward to them.
  KorDynIterator<KorDbItemKey>& walk = it;
  it.next();
  EXPECT_EQ(walk.current_item(), &b);
  // first() rewinds the iterator: it stood on b and is back on a.
  EXPECT_EQ(walk.first(), &a);
  EXPECT_EQ(it.first_calls, 1);
  // From a, the first step reaches b and the second passes the end, where current_item gives null.
  it.next();
  it.next();
  EXPECT_TRUE(it.done());
  EXPECT_EQ(walk.current_item(), nullptr);
  FakeIterator empty;
  EXPECT_EQ(static_cast<KorDynIterator<KorDbItemKey>&>(empty).first(), nullptr);
}

// ---- Property interfaces: copyable bases of a database implementation.

class FakeProperties : public KorDbGraphicStateProperty, public KorDbSaveRestore {
 public:
  KorResult get_graphic_state(const KorDbItemKey*, int& state) const override {
    state = state_;
    return {};
  }
  KorResult set_graphic_state(const KorDbItemKey*, int state) override {
    state_ = state;
    return {};
  }
  bool is_shown(const KorDbItemKey*) const override { return state_ != 0; }
  // The flag is stored as state 1 or 0, and is_shown treats any state other than 0 as shown.
  KorResult set_shown(const KorDbItemKey*, bool shown) override { return set_graphic_state(nullptr, shown); }
  KorResult save(const KorString&) override { return {}; }
  KorResult restore(const KorString&) override { return {}; }
  bool is_modified() const override { return false; }
  void set_modified(bool) override {}
  KorString get_file_name() const override { return {}; }
  int get_version() const override { return 1; }
  KorResult close() override { return {}; }

 private:
  int state_ = 0;
};

TEST(KorDbProperties, DeleteThroughEitherInterface) {
  KorDbGraphicStateProperty* graphic = new FakeProperties;
  ASSERT_TRUE(graphic->set_shown(nullptr, true).ok());
  EXPECT_TRUE(graphic->is_shown(nullptr));
  // The copy takes over the stored state, so it is shown as well. It is a separate object and
  // outlives the deletion of the original below.
  FakeProperties copy(*static_cast<FakeProperties*>(graphic));
  EXPECT_TRUE(copy.is_shown(nullptr));
  delete graphic;
  // Deletes through the second base class this time. Each interface needs its own virtual
  // destructor for the whole object to be destroyed.
  KorDbSaveRestore* save = new FakeProperties;
  EXPECT_EQ(save->get_version(), 1);
  delete save;
}

}  // namespace
