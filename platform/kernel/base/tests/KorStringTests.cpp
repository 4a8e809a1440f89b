// Tests of KorString (padded numbers, ordering, checked access, resizing) and
// KorResult (codes, predicates, refused codes, merging).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KorAssertionRecorder.h"
#include "KorResult.h"
#include "KorString.h"

namespace {

TEST(KorString, PaddedNumbers) {
  struct Case {
    int number, width;
    char fill;
    const char* text;
  };
  // The width is a minimum and the sign counts towards it. With '0' the fill goes after the sign,
  // so -42 in width 5 becomes "-0042"; with a space it goes before, "  -42". Longer numbers are
  // not cut, and a zero or negative width adds nothing. The smallest int is written as a
  // difference because 2147483648 does not fit an int.
  const Case cases[] = {{7, 5, '0', "00007"},   {12345, 5, '0', "12345"}, {123456, 5, '0', "123456"},
                        {-42, 5, '0', "-0042"}, {-42, 5, ' ', "  -42"},   {0, 3, '0', "000"},
                        {5, 0, '0', "5"},       {9, -2, '*', "9"},        {-2147483647 - 1, 3, '0', "-2147483648"},
                        {31, 4, '#', "##31"}};
  for (const Case& c : cases) EXPECT_EQ(KorString(c.number, c.width, c.fill), KorString(c.text)) << c.text;
}

TEST(KorString, TextOperations) {
  KorString s("Kor");
  s.append(KorString("Dd")).append("Angle").append('!');
  EXPECT_EQ(s, "KorDdAngle!");
  EXPECT_EQ(s.length(), 11u);
  EXPECT_EQ(s.find("Dd"), 3);
  EXPECT_EQ(s.find("zz"), -1);
  EXPECT_EQ(s.substring(3, 2), KorString("Dd"));
  EXPECT_TRUE(s.substring(40).is_empty());
  EXPECT_TRUE(KorString(nullptr).null());
  EXPECT_LT(KorString("abc"), KorString("abd"));
  // Order is decided by the first differing character, not by length.
  EXPECT_GT(KorString("b"), KorString("abc"));
  EXPECT_EQ(KorString("a") + "b" + KorString("c"), KorString("abc"));
  EXPECT_NE(KorString("a"), KorString("A"));
}

TEST(KorString, IndexBeyondTheEndIsReported) {
  KorAssertionRecorder hooks;
  const KorString s("ab");
  EXPECT_EQ(s[1], 'b');
  // Valid positions end at length - 1, so index 2 of "ab" already counts as beyond: it reads as
  // '\0' and makes the one report.
  EXPECT_EQ(s[2], '\0');
  EXPECT_EQ(hooks.stems_and_lines(), (std::vector<std::pair<std::string, int>>{{"korstring_i", 74}}));
}

TEST(KorString, ResizeAndWritePositions) {
  KorString s("abc");
  // With true the old text is kept and the new positions read as '\0'. The length is 5 at once, so
  // it is not found by looking for the first '\0'.
  s.resize(5, true);
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s[1], 'b');
  EXPECT_EQ(s[4], '\0');
  s.set_char(3, 'x');
  s.set_char(4, 'y');
  EXPECT_EQ(s.length(), 5u);
  EXPECT_EQ(s[3], 'x');
  // Writing '\0' ends the text there.
  s.set_char(2, '\0');
  // The 'x' and 'y' written at 3 and 4 lie behind the new end and no longer belong to the text.
  EXPECT_EQ(s, "ab");
  // With false the old text is dropped, yet the length is still the requested 3.
  s.resize(3, false);
  EXPECT_EQ(s.length(), 3u);
  EXPECT_EQ(s[0], '\0');
  // A negative size acts as zero.
  s.resize(-4, true);
  EXPECT_TRUE(s.empty());
}

TEST(KorString, WriteBeyondTheEndIsReportedAndChangesNothing) {
  KorAssertionRecorder hooks;
  KorString s("ab");
  // set_char never lengthens the text; the position just past the end is refused like any other
  // beyond it.
  s.set_char(2, 'c');
  s.set_char(100, '\0');
  EXPECT_EQ(s, "ab");
  EXPECT_EQ(hooks.stems_and_lines(),
            (std::vector<std::pair<std::string, int>>{{"korstring_i", 81}, {"korstring_i", 81}}));
}

TEST(KorResult, CodesAndPredicates) {
  struct Case {
    KorResult result;
    bool ok, normal, failed;
  };
  // A warning still counts as ok but not as normal, so callers that must notice warnings have to
  // ask normal().
  const Case cases[] = {{KorResult(), true, true, false},
                        {KorResult::warning("w"), true, false, false},
                        {KorResult::failure("f"), false, false, true},
                        {KorResult(KorResult::Error), false, false, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.ok(), c.ok);
    EXPECT_EQ(c.result.is_ok(), c.ok);
    EXPECT_EQ(c.result.normal(), c.normal);
    EXPECT_EQ(c.result.failed(), c.failed);
  }
  KorResult r;
  r.set_code(2);
  EXPECT_TRUE(r.failed());
  r.set_code(1);
  EXPECT_TRUE(r.is_warning());
  EXPECT_EQ(static_cast<int>(KorResult().code()), 0);
}

TEST(KorResult, UnknownCodesNeverReadAsSuccess) {
  KorAssertionRecorder hooks;
  KorResult r;
  // r starts out normal, so a refused code must turn it into a failure, not leave the old value
  // standing. Each refused call reports once, hence the count of 2.
  r.set_code(7);
  EXPECT_TRUE(r.failed());
  r.set_code(-1);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(hooks.count_of("korresult", 41), 2u);
}

TEST(KorResult, MergeKeepsTheWorse) {
  KorResult r;
  r.merge(KorResult::warning("careful"));
  EXPECT_TRUE(r.is_warning());
  EXPECT_EQ(r.message(), KorString("careful"));
  // Merging a better result changes nothing. A worse one brings its message along, so "broken"
  // replaces "careful" below.
  r.merge(KorResult());
  EXPECT_TRUE(r.is_warning());
  r.merge(KorResult::failure("broken"));
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(r.message(), KorString("broken"));
  EXPECT_EQ(r, KorResult(KorResult::Error, "broken"));
}

}  // namespace
