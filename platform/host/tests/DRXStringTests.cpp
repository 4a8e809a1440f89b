// DRXString and DRXUnicodeString: building numbers, searching, sub-strings,
// UTF-8 repair and conversions.
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

#include "DRXString.h"
#include "DRXUnicodeString.h"

namespace {

TEST(HostStrings, BuildFromNumFormats) {
  // The argument is an int whatever length the format names, so "%ld" must still print 9. With
  // "%u", -1 wraps in 32 bits to 4294967295; widening it to 64 bits first would print a far longer
  // number.
  struct IntCase {
    int value;
    const char* format;
    const char* expected;
  } intCases[] = {{42, "%d", "42"},
                  {-7, "%d", "-7"},
                  {3, "(%d) ", "(3) "},
                  {5, "%03d", "005"},
                  {255, "%x", "ff"},
                  {255, "%#X", "0XFF"},
                  {12, "%-4d|", "12  |"},
                  {9, "%ld", "9"},
                  {100, "100%% %d", "100% 100"},
                  {-1, "%u", "4294967295"},
                  {std::numeric_limits<int>::min(), "%d", "-2147483648"}};
  for (const auto& c : intCases) {
    DRXUnicodeString u;
    EXPECT_EQ(u.BuildFromNum(c.value, c.format), 0) << c.format;
    EXPECT_EQ(u, c.expected) << c.format;
    DRXString s;
    EXPECT_EQ(s.BuildFromNum(c.value, c.format), 0) << c.format;
    EXPECT_EQ(s, c.expected) << c.format;
  }
  struct RealCase {
    double value;
    const char* format;
    const char* expected;
  } realCases[] = {{0.5, "%g", "0.5"},         {1.0 / 3.0, "%.3f", "0.333"}, {1e-8, "%g", "1e-08"},
                   {2.5, "%8.2f", "    2.50"}, {-0.25, "%+.1e", "-2.5e-01"}, {3.0, "%lf", "3.000000"}};
  for (const auto& c : realCases) {
    DRXUnicodeString u;
    EXPECT_EQ(u.BuildFromNum(c.value, c.format), 0) << c.format;
    EXPECT_EQ(u, c.expected) << c.format;
  }
  // 2^64 - 1, the largest unsigned 64-bit value, built without a format; going through a signed
  // type would turn it into -1.
  DRXUnicodeString big;
  EXPECT_EQ(big.BuildFromNum(18446744073709551615ULL), 0);
  EXPECT_EQ(big, "18446744073709551615");
}

TEST(HostStrings, BuildFromNumRefusesUnsafeFormats) {
  // Each entry breaks the rule of exactly one integer conversion with a bounded width and
  // precision: "%s" and "%n" would take the number for a pointer, while "%d %d" and "%*d" would
  // read an argument that was never passed.
  const char* intFormats[] = {"%s", "%n", "%d %d", "no conversion", "%", "%*d", "%1000d", "%.1000d", "%f", nullptr};
  for (const char* format : intFormats) {
    // Starting from a filled string shows that a refusal also drops the old content.
    DRXUnicodeString u("previous");
    EXPECT_EQ(u.BuildFromNum(5, format), -1) << (format ? format : "null");
    EXPECT_TRUE(u.IsNull()) << (format ? format : "null");
  }
  const char* realFormats[] = {"%d", "%s", "%g%g", "%p"};
  for (const char* format : realFormats) {
    DRXString s("previous");
    EXPECT_EQ(s.BuildFromNum(1.5, format), -1) << format;
    EXPECT_TRUE(s.IsNull());
  }
}

TEST(HostStrings, NumbersUseTheCLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous ? previous : "C";
  bool switched = false;
  // Installed locales differ between systems, so the first name accepted is used; the German and
  // French ones write a decimal comma. If none is accepted, the test runs in the current locale.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"})
    if (std::setlocale(LC_NUMERIC, name)) {
      switched = true;
      break;
    }
  DRXUnicodeString u;
  u.BuildFromNum(1.5, "%.2f");
  double d = 0;
  const bool read = DRXString("2.25").ConvertToNum(d);
  // The locale belongs to the whole process, so it is put back before the results are checked, and
  // later tests do not inherit it.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(u, "1.50") << (switched ? "under a non-C numeric locale" : "");
  EXPECT_TRUE(read);
  EXPECT_DOUBLE_EQ(d, 2.25);
}

TEST(HostStrings, ConvertToNum) {
  int i = -1;
  EXPECT_TRUE(DRXString(" 42 ").ConvertToNum(i));
  EXPECT_EQ(i, 42);
  EXPECT_TRUE(DRXUnicodeString("+7").ConvertToNum(i));
  EXPECT_EQ(i, 7);
  // 99999999999 is well-formed but beyond the int range; like the malformed texts, it must fail
  // and leave v at 11.
  for (const char* bad : {"", "4x", "99999999999", "1.5", " ", "--1"}) {
    int v = 11;
    EXPECT_FALSE(DRXString(bad).ConvertToNum(v)) << bad;
    EXPECT_EQ(v, 11);
  }
  double d = 0;
  EXPECT_TRUE(DRXString("-1.25e2").ConvertToNum(d));
  EXPECT_DOUBLE_EQ(d, -125.0);
  // "nan" and "inf" are refused although strtod would read them, 1e400 exceeds the largest double
  // (about 1.8e308), and a comma is no decimal point.
  for (const char* bad : {"nan", "inf", "1e400", "1,5", "abc"}) {
    double v = 3.0;
    EXPECT_FALSE(DRXString(bad).ConvertToNum(v)) << bad;
    EXPECT_EQ(v, 3.0);
  }
}

TEST(HostStrings, SearchSubStringAndReplace) {
  // Positions count from 0: the points stand at 7 and 10, and the length is 12. A backward search
  // from 9 therefore finds 7, and one from -1 starts at the end and finds 10.
  DRXString s("Feature.12.3");
  EXPECT_EQ(s.SearchSubString("."), 7);
  EXPECT_EQ(s.SearchSubString(".", 8), 10);
  EXPECT_EQ(s.SearchSubString(".", -1, DRXSearchBackward), 10);
  EXPECT_EQ(s.SearchSubString(".", 9, DRXSearchBackward), 7);
  EXPECT_EQ(s.SearchSubString("x"), -1);
  EXPECT_EQ(s.SearchSubString(""), -1);
  EXPECT_EQ(s.SearchSubString(".", 99), -1);
  EXPECT_EQ(s.SubString(0, 7), "Feature");
  EXPECT_EQ(s.SubString(8), "12.3");
  EXPECT_EQ(s.SubString(8, 100), "12.3");
  // A start outside the string gives an empty result instead of being moved to the nearest end,
  // whereas a length that is too large, as above, is cut to what is left.
  EXPECT_EQ(s.SubString(-1, 2), "");
  EXPECT_EQ(s.SubString(13, 1), "");
  DRXString r = s;
  r.ReplaceSubString(0, 7, "Offset");
  EXPECT_EQ(r, "Offset.12.3");
  r.ReplaceSubString(50, 1, "ignored");
  EXPECT_EQ(r, "Offset.12.3");
  EXPECT_EQ(r.ReplaceAll(".", "::"), 2);
  EXPECT_EQ(r, "Offset::12::3");
  // An empty pattern matches nowhere, as in the search above, so nothing is replaced.
  EXPECT_EQ(r.ReplaceAll("", "x"), 0);
  r.ToUpper();
  EXPECT_EQ(r, "OFFSET::12::3");
  EXPECT_EQ(DRXString("ab") + "cd" + DRXString("ef"), "abcdef");
  EXPECT_EQ(DRXString(nullptr), "");
  EXPECT_EQ(DRXString("abcdef", 3), "abc");
}

TEST(HostStrings, UnicodeCountsCharacters) {
  DRXUnicodeString u("Fläche.Ω");  // 8 characters, 10 bytes
  EXPECT_EQ(u.GetLengthInChar(), 8);
  EXPECT_EQ(u.GetLengthInByte(), 10);
  // Positions are characters, not bytes: the two-byte "ä" puts the point at byte 7 but at
  // character 6.
  EXPECT_EQ(u.SearchSubString("."), 6);
  EXPECT_EQ(u.SubString(0, 6), "Fläche");
  EXPECT_EQ(u.SubString(7), "Ω");
  DRXUnicodeString r = u;
  r.ReplaceSubString(0, 6, "Surface");
  EXPECT_EQ(r, "Surface.Ω");
  // The last character lies beyond U+FFFF and takes a surrogate pair, so these 10 UTF-16 units
  // must count as 9 characters.
  const std::u16string utf16 = u"Fläche.Ω\U0001F600";
  DRXUnicodeString fromUtf16;
  fromUtf16.BuildFromUTF16(utf16);
  EXPECT_EQ(fromUtf16.GetLengthInChar(), 9);
  EXPECT_EQ(fromUtf16.ConvertToUTF16(), utf16);
}

TEST(HostStrings, InvalidUtf8IsRepaired) {
  // In these cases each offending byte becomes its own U+FFFD (EF BF BD): the two overlong bytes
  // give two, the three surrogate bytes three. The "b" is a separate literal because the hex
  // escape before it would otherwise swallow it as a digit.
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {{"a\xFF"
                "b",
                "a\xEF\xBF\xBD"
                "b"},
               {"\xC3", "\xEF\xBF\xBD"},                                  // truncated sequence
               {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
               {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
               {"ok", "ok"}};
  for (const auto& c : cases) {
    DRXUnicodeString u(c.bytes);
    EXPECT_EQ(u.str(), c.expected);
    EXPECT_EQ(u.SubString(0, 100).str(), c.expected);
  }
  DRXUnicodeString lone;
  // A high surrogate without its partner has no UTF-8 form, so it too becomes one U+FFFD.
  lone.BuildFromUTF16(std::u16string(1, static_cast<char16_t>(0xD800)));
  EXPECT_EQ(lone.str(), "\xEF\xBF\xBD");
}

}  // namespace
