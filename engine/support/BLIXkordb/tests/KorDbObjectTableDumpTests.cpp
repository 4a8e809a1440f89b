// Byte-exact dumps of the database object table at each debug level.
#include <gtest/gtest.h>

#include <string>

#include "KorDbFakes.h"
#include "KorJournalRecorder.h"

namespace {

// Compares the text a table writes into a journal with literal strings, character by character. A
// list of cases drives one test: it builds an empty and a filled table over a fake database, dumps
// whichever the case asks for and checks both the text and the count of live content objects. A
// second test dumps a table that has a slot but no database.
struct DumpCase {
  const char* what;
  bool populated;
  KorDebug level;
  int indent;
  const char* expected;
};

// Levels up to 1 print nothing, 2 prints the fields and slot rows, and 3 adds the contents, which
// 4 leaves out again, so the level is not a plain threshold. Fields sit two columns inside the
// title and rows four: with indent 2 a row starts after 6 spaces.
const DumpCase kDumpCases[] = {
    {"empty, level 0", false, 0, 0, ""},
    {"empty, level 1", false, 1, 0, ""},
    {"empty, negative level", false, -3, 0, ""},
    {"empty, level 2", false, 2, 0,
     "KorDbObjectTable\n"
     "  Table Name   : \n"
     "  Resizable    : 0\n"
     "  Active index : 4294967294\n"
     "  Entries      : 0\n"},
    {"empty, level 3, indented", false, 3, 3,
     "   KorDbObjectTable\n"
     "     Table Name   : \n"
     "     Resizable    : 0\n"
     "     Active index : 4294967294\n"
     "     Entries      : 0\n"},
    {"populated, level 1", true, 1, 2, ""},
    {"populated, level 2", true, 2, 2,
     "  KorDbObjectTable\n"
     "    Table Name   : Layers\n"
     "    Resizable    : 1\n"
     "    Active index : 2\n"
     "    Entries      : 3\n"
     "      0.   a\n"
     "      1.   \n"
     "      2.   b\n"},
    {"populated, level 3: each item dumps itself", true, 3, 2,
     "  KorDbObjectTable\n"
     "    Table Name   : Layers\n"
     "    Resizable    : 1\n"
     "    Active index : 2\n"
     "    Entries      : 3\n"
     "      0.   a\n"
     "      Content 10\n"
     "      1.   \n"
     "      2.   b\n"
     "      Content 12\n"},
    {"populated, level 4: no item dumps", true, 4, 0,
     "KorDbObjectTable\n"
     "  Table Name   : Layers\n"
     "  Resizable    : 1\n"
     "  Active index : 2\n"
     "  Entries      : 3\n"
     "    0.   a\n"
     "    1.   \n"
     "    2.   b\n"},
};

TEST(KorDbObjectTableDump, ExactText) {
  for (const DumpCase& c : kDumpCases) {
    SCOPED_TRACE(c.what);
    FakeDb db;
    KorDbObjectTable empty;
    ResizableTable table(&db, "Layers");
    if (c.populated) {
      FakeContent a(10), b(12);
      ASSERT_TRUE(table.append_entry(a));
      // Grows the one-entry table by an empty slot 1, so the next append lands in slot 2 and the
      // dump shows a nameless row.
      table.resize(2);
      ASSERT_TRUE(table.append_entry(b));
      ASSERT_TRUE(table.rename_entry(0, "a"));
      ASSERT_TRUE(table.rename_entry(2, "b"));
      ASSERT_TRUE(table.set_active_entry(2));
    }
    // Taken after a and b have gone out of scope, so it is a baseline for objects created by the
    // dump alone.
    const int live = FakeContent::live;
    KorJournalRecorder journal;
    (c.populated ? static_cast<const KorDbObjectTable&>(table) : empty).debug(journal, c.level, false, c.indent);
    EXPECT_EQ(journal.text(), c.expected);
    EXPECT_EQ(FakeContent::live, live);  // the dumped objects were deleted
  }
}

TEST(KorDbObjectTableDump, WithoutDatabaseTheSlotsHaveNoNames) {
  FakeDb db;
  ResizableTable source(&db, "T");
  FakeContent content;
  ASSERT_TRUE(source.append_entry(content));
  ASSERT_TRUE(source.rename_entry(0, "named"));
  KorDbObjectTable table(nullptr, "T");
  // resize adds a slot even though this table reports Resizable 0.
  table.resize(1);
  KorJournalRecorder journal;
  table.debug(journal, 3, true, 0);
  EXPECT_EQ(journal.text(),
            "KorDbObjectTable\n"
            "  Table Name   : T\n"
            "  Resizable    : 0\n"
            "  Active index : 4294967294\n"
            "  Entries      : 1\n"
            "    0.   \n");
}

}  // namespace
