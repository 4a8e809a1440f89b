// Tests of KorJournal: number formats, korEndExpr, pointers, independence
// from the global C and C++ locales, print_string level filtering, the
// indentation helpers, the array dump and the stream journal.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

#include "KorJournal.h"
#include "KorJournalRecorder.h"

namespace {

std::string text_of_double(double v, int precision = KorJournal::kDefaultPrecision) {
  // Each call uses a fresh recorder, so a precision set for one case cannot affect the next.
  KorJournalRecorder j;
  j.set_precision(precision);
  j << v;
  return j.text();
}

TEST(KorJournalFormat, Doubles) {
  struct Case {
    double value;
    int precision;
    const char* text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Precision counts significant digits, and trailing zeros are dropped. Exponent form starts when
  // the decimal exponent is below -4 or reaches the precision: 100 has exponent 2, so with two
  // digits it becomes 1e+02, while 123456789012 has exponent 11 and exceeds the ten digits
  // allowed. Negative zero loses its sign, which printf's %g would keep.
  const Case cases[] = {
      {0.0, 10, "0"},
      {-0.0, 10, "0"},
      {1.0, 10, "1"},
      {0.5, 10, "0.5"},
      {-2.25, 10, "-2.25"},
      {1e-6, 10, "1e-06"},
      {123456789012.0, 10, "1.23456789e+11"},
      {1.0 / 3.0, 10, "0.3333333333"},
      {1.0 / 3.0, 3, "0.333"},
      {0.1 + 0.2, 17, "0.30000000000000004"},
      {2.0 / 3.0, 1, "0.7"},
      {100.0, 2, "1e+02"},
      {std::nan(""), 10, "nan"},
      {inf, 10, "inf"},
      {-inf, 10, "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(text_of_double(c.value, c.precision), c.text) << c.text;
}

TEST(KorJournalFormat, IntegersFlagsCharactersAndPointers) {
  KorJournalRecorder j;
  // The casts pick the overload: a null void pointer prints as 0x0, a null character pointer as
  // (null). The flags print as 1 and 0, which gives the "10" in the expected text.
  j << 42 << " " << -7 << " " << 4294967294u << " " << -9000000000LL << " " << static_cast<std::size_t>(12) << " "
    << true << false << " " << 'c' << " " << static_cast<const void*>(nullptr) << " "
    << reinterpret_cast<const void*>(static_cast<std::uintptr_t>(0xbeef)) << " " << static_cast<const char*>(nullptr);
  EXPECT_EQ(j.text(), "42 -7 4294967294 -9000000000 12 10 c 0x0 0xbeef (null)");
}

TEST(KorJournalFormat, EndExprEndsTheLine) {
  KorJournalRecorder j;
  j << "first" << korEndExpr << KorString("second ") << 2.5 << korEndExpr << "tail";
  EXPECT_EQ(j.text(), "first\nsecond 2.5\ntail");
  // The unfinished "tail" counts as a line although no korEndExpr follows it.
  EXPECT_EQ(j.lines(), (std::vector<std::string>{"first", "second 2.5", "tail"}));
}

TEST(KorJournalFormat, PrecisionAndWidthAreClamped) {
  KorJournalRecorder j;
  EXPECT_EQ(j.precision(), 10);
  EXPECT_EQ(j.width(), 16);
  // Precision is held within 1 to 17, and 17 significant digits are enough to restore any IEEE
  // double exactly. Width has a lower bound of 0.
  j.set_precision(0);
  EXPECT_EQ(j.precision(), 1);
  j.set_precision(40);
  EXPECT_EQ(j.precision(), 17);
  j.set_width(-3);
  EXPECT_EQ(j.width(), 0);
}

// A C++ locale writing numbers the German way.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  // The string holds the character with value 3, not the digit, and means groups of three.
  std::string do_grouping() const override { return "\3"; }
};

std::string journal_numbers() {
  std::ostringstream sink;  // imbued with whatever global C++ locale is set
  KorStreamJournal j(sink);
  j << 1234.5 << " " << 1234567 << " " << -0.25 << korEndExpr;
  // The flush comes before the sink is read, so the text is complete even if the journal holds
  // output back.
  j.flush();
  return sink.str();
}

TEST(KorJournalLocale, NumbersIgnoreTheGlobalCppLocale) {
  // The locale object takes ownership of the facet, so nothing deletes it here.
  const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct));
  const std::string text = journal_numbers();
  // The probe is built while the comma locale is global, since a stream takes its locale at
  // construction. It proves that the journal text was made under conditions that change ordinary
  // output.
  std::ostringstream probe;
  probe << 1234.5;
  // The old locale returns before the assertion, which leaves the test on failure and would
  // otherwise carry the comma locale into later tests.
  std::locale::global(saved);
  ASSERT_EQ(probe.str(), "1.234,5") << "the comma locale is in force for ordinary streams";
  EXPECT_EQ(text, "1234.5 1234567 -0.25\n");
}

TEST(KorJournalLocale, NumbersIgnoreTheGlobalCLocale) {
  // The name is copied into a string because later setlocale calls may overwrite the returned
  // buffer.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* german = nullptr;
  // The spelling of the name differs between systems. A failed setlocale returns null and changes
  // nothing, so the skip below needs no restore.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE@euro", "de_DE"}) {
    if (std::setlocale(LC_ALL, name)) {
      german = name;
      break;
    }
  }
  if (!german) GTEST_SKIP() << "no German C locale installed";
  const std::string text = journal_numbers();
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text, "1234.5 1234567 -0.25\n");
}

TEST(KorPrintString, WritesOnlyFromTheMessageLevelOn) {
  struct Case {
    KorDebug level;
    int message_level;
    bool written;
  };
  // A message is written when the level is at least the message level: 3 passes 1, 0 passes 0, and
  // -1 silences even level 0.
  const Case cases[] = {{0, 1, false}, {1, 1, true}, {3, 1, true}, {1, 2, false}, {-1, 0, false}, {0, 0, true}};
  for (const Case& c : cases) {
    KorJournalRecorder j;
    print_string(&j, c.level, "in: KorDMModify::set_view_level", c.message_level);
    EXPECT_EQ(j.text(), c.written ? "in: KorDMModify::set_view_level\n" : "")
        << "level " << c.level << " message level " << c.message_level;
  }
  // A null journal is accepted and the call does nothing.
  print_string(nullptr, 5, "nothing happens", 1);
  KorJournalRecorder j;
  print_string(&j, 2, KorString("text"), 2);
  EXPECT_EQ(j.text(), "text\n");
}

TEST(KorDebugHelpers, IndentationAndBlankStrings) {
  KorJournalRecorder j;
  EXPECT_EQ(Kor_DebugIndentStep(), 2);
  // The argument counts blanks, not steps: 3 gives three spaces although the step is 2. Zero and
  // negative counts write nothing.
  Kor_DebugIndentation(j, 3);
  j << "x";
  Kor_DebugIndentation(j, 0);
  Kor_DebugIndentation(j, -4);
  j << korEndExpr;
  EXPECT_EQ(j.text(), "   x\n");
  EXPECT_EQ(kor_blankstring(4), KorString("    "));
  EXPECT_TRUE(kor_blankstring(-1).is_empty());
}

TEST(KorDebugHelpers, ArrayDumpLinesAndColumns) {
  KorJournalRecorder j;
  const double values[] = {1.0, -2.5, 0.125, 1e-7, 3.0};
  // Five values at two per line make three lines. After an indentation of 2 come fields of 8 with
  // one blank between them, so the first value ends in column 10 and the second in column 19.
  kor_arraydebug(j, 5, values, 2, 8, 4, 2);
  EXPECT_EQ(j.text(),
            "         1     -2.5\n"
            "     0.125    1e-07\n"
            "         3\n");
  j.clear();
  // With these zeros the values share one line, unpadded and separated by a single blank.
  kor_arraydebug(j, KorArray<double>{4.0, 5.0}, 0, 0, 10, 0);
  EXPECT_EQ(j.text(), "4 5\n");
  j.clear();
  // Null data or a zero count writes nothing, not even a line end.
  kor_arraydebug(j, 3, nullptr, 2, 8, 4, 0);
  kor_arraydebug(j, 0, values, 2, 8, 4, 0);
  EXPECT_EQ(j.text(), "");
}

TEST(KorJournalBase, PlainJournalDiscardsAndBufferJournalCollects) {
  KorJournal plain;
  // The base journal accepts the same output calls and needs no target.
  plain << "gone" << 1.5 << korEndExpr;
  KorBufferJournal buffer;
  buffer << "kept " << 7 << korEndExpr;
  EXPECT_EQ(buffer.text(), KorString("kept 7\n"));
  buffer.clear();
  EXPECT_TRUE(buffer.text().is_empty());
  EXPECT_EQ(kor_format_double(0.1, 3), KorString("0.1"));
}

}  // namespace
