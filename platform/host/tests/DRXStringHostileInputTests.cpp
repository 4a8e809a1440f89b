// Number texts with odd signs and blanks: one sign at most, right before the
// digits, for both string classes and both number types.
#include <gtest/gtest.h>

#include <string>

#include "DRXString.h"
#include "DRXUnicodeString.h"

namespace {

TEST(HostileNumbers, ASecondSignOrABlankAfterTheSignIsRefused) {
  const char* refused[] = {"+-5", "-+5", "++5",  "--5", "+-0", "+-5.5", "-+.5", "+-1e3", "+-inf",
                           "+ 5", "- 5", " + 5", "+",   "-",   " + ",   "5+",   "5-",    "+5+"};
  for (const char* text : refused) {
    // A refused text must leave the caller's number alone, so both start at values that none of
    // the texts spells: a parser that stored 5 or 0 before giving up would fail the last two
    // checks.
    int i = 17;
    double d = 2.5;
    EXPECT_FALSE(DRXString(text).ConvertToNum(i)) << text;
    EXPECT_FALSE(DRXString(text).ConvertToNum(d)) << text;
    EXPECT_FALSE(DRXUnicodeString(text).ConvertToNum(i)) << text;
    EXPECT_FALSE(DRXUnicodeString(text).ConvertToNum(d)) << text;
    EXPECT_EQ(i, 17) << text;
    EXPECT_EQ(d, 2.5) << text;
  }
}

TEST(HostileNumbers, OneSignAndSurroundingBlanksStillRead) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"+5", 5}, {"-5", -5}, {" \t+5\r\n", 5}, {"\v-5\f", -5}, {"+0", 0}, {"-0", 0}};
  for (const Case& c : cases) {
    int i = 17;
    double d = 2.5;
    EXPECT_TRUE(DRXString(c.text).ConvertToNum(i)) << c.text;
    EXPECT_EQ(i, c.value) << c.text;
    EXPECT_TRUE(DRXUnicodeString(c.text).ConvertToNum(d)) << c.text;
    // The int is converted to double here, so for "-0" the check holds whether the double comes
    // back as 0.0 or -0.0, which compare equal.
    EXPECT_EQ(d, c.value) << c.text;
  }
  // Fractional forms, tried with double alone: no digit before the point, then a negative
  // exponent.
  double d = 0;
  EXPECT_TRUE(DRXString(" +.5 ").ConvertToNum(d));
  EXPECT_EQ(d, 0.5);
  EXPECT_TRUE(DRXString("-1e-3").ConvertToNum(d));
  EXPECT_EQ(d, -1e-3);
}

}  // namespace
