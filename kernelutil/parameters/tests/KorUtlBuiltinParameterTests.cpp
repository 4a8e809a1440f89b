// Tests of the built-in parameters: the text tables of bool, int, double and
// int[], exact double texts, refused numbers, and the "C" syntax under a
// decimal-comma locale.
#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>

#include "KorAssertionRecorder.h"
#include "KorUtlBuiltinParameter.h"
#include "KorUtlParameterTestSupport.h"

namespace {
// Tests the four built-in kinds, largely through tables that pair a text with the expected result
// and the value held afterwards. Rows start from a fresh parameter with a known value, which shows
// that refused text changes nothing. Printed doubles are checked against fixed texts and then by
// reading many values back exactly, and the same syntax must hold under a decimal-comma locale.
// The last tests cover copying of int[] and the exact comparison of type names.
struct BoolParameterTextCase {
  const char* text;
  bool result;
  bool value_from_true;   // the value after reading into a parameter holding true
  bool value_from_false;  // ... holding false
};
// No accepted row expects 77, so finding it afterwards can only mean that the old value was kept.
struct IntParameterTextCase {
  const char* text;
  bool result;
  int value;  // the value afterwards (the old value 77 when refused)
};
struct DoubleParameterTextCase {
  const char* text;
  bool result;
  double value;  // the value afterwards (the old value 77 when refused)
};
// The text is compared character by character, so the number of decimals and the exponent form
// matter as well as the value.
struct DoubleParameterPrintCase {
  double value;
  const char* text;
};
}  // namespace

// Each text is read into a parameter holding true and one holding false; with a single start
// value, "unchanged" could not be told from "set to the same value". The rows with blanks show
// that nothing is trimmed.
TEST(KorUtlBoolParameter, TextTable) {
  const BoolParameterTextCase cases[] = {
      {"1", true, true, true},       {"T", true, true, true},       {"t", true, true, true},
      {"0", true, false, false},     {"F", true, false, false},     {"f", true, false, false},
      {"TRUE", true, true, true},    {"tRuE", true, true, true},    {"fAlSe", true, false, false},
      {"2", false, true, false},     {"yes", false, true, false},   {"on", false, true, false},
      {" TRUE", false, true, false}, {"TRUE ", false, true, false}, {"", false, true, false},
      {"TRUEX", false, true, false},
  };
  for (const BoolParameterTextCase& c : cases) {
    KorUtlBoolParameter from_true(true);
    KorUtlBoolParameter from_false(false);
    EXPECT_EQ(from_true.set_value(c.text), c.result) << c.text;
    EXPECT_EQ(from_false.set_value(c.text), c.result) << c.text;
    // Both variables start opposite to what their parameter held, so a get_value that wrote
    // nothing would fail on the refused rows.
    bool a = false;
    bool b = true;
    from_true.get_value(a);
    from_false.get_value(b);
    EXPECT_EQ(a, c.value_from_true) << c.text;
    EXPECT_EQ(b, c.value_from_false) << c.text;
  }
  KorUtlBoolParameter p;
  EXPECT_FALSE(p.set_value(static_cast<const char*>(nullptr)));
  // The default value is true, and the null text just refused has not changed it.
  EXPECT_EQ(korutl_value_text(p), "TRUE");
  p.set_value(false);
  EXPECT_EQ(korutl_value_text(p), "FALSE");
}

// "0x1A" is 16 + 10 = 26 and "010" is octal 8. "09" stops at the 9, which is no octal digit, and
// "0x" has no hexadecimal digit after it, so both give 0. 2147483648 is one above INT_MAX and
// refused, while its negative is INT_MIN and fits; "0x80000000" is the same number and must not
// wrap to a negative one.
TEST(KorUtlIntParameter, TextTable) {
  const IntParameterTextCase cases[] = {
      {"0x1A", true, 26},
      {"010", true, 8},
      {"12abc", true, 12},
      {"abc", false, 77},
      {"  -7", true, -7},
      {"+5", true, 5},
      {"-0x10", true, -16},
      {"09", true, 0},
      {"0x", true, 0},
      {"--1", false, 77},
      {"", false, 77},
      {"2147483647", true, INT_MAX},
      {"-2147483648", true, INT_MIN},
      {"2147483648", false, 77},
      {"-2147483649", false, 77},
      {"0x80000000", false, 77},
      {"99999999999999999999", false, 77},
  };
  for (const IntParameterTextCase& c : cases) {
    // A recorder for each row starts its count at zero, so a refusal must give exactly one report
    // and an accepted text none.
    KorAssertionRecorder recorder;
    KorUtlIntParameter p(77);
    EXPECT_EQ(p.set_value(c.text), c.result) << c.text;
    int v = 0;
    p.get_value(v);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(recorder.count(), c.result ? 0u : 1u) << c.text;
  }
  KorUtlIntParameter p(5);
  EXPECT_FALSE(p.set_value(static_cast<const char*>(nullptr)));
  EXPECT_EQ(korutl_value_text(p), "5");
  // INT_MIN has no positive counterpart in int, so printing must not depend on negating it as an
  // int.
  p.set_value(INT_MIN);
  EXPECT_EQ(korutl_value_text(p), "-2147483648");
}

// "0x1p-2" is 1 times 2 to the power -2, or 0.25. "nan" and "inf" are recognised as numbers but
// refused because they are not finite, and "1e999" because it overflows; in every refused case 77
// must remain.
TEST(KorUtlDoubleParameter, TextTable) {
  const DoubleParameterTextCase cases[] = {
      {"1e3", true, 1000.0}, {"1.5", true, 1.5},         {"  -0.25xyz", true, -0.25}, {"0x1p-2", true, 0.25},
      {".5", true, 0.5},     {"abc", false, 77.0},       {"", false, 77.0},           {"nan", false, 77.0},
      {"inf", false, 77.0},  {"-Infinity", false, 77.0}, {"1e999", false, 77.0},      {"-1e999", false, 77.0},
      {"--1", false, 77.0},  {"1,5", true, 1.0},  // the "C" syntax: the comma ends the number
  };
  for (const DoubleParameterTextCase& c : cases) {
    KorAssertionRecorder recorder;
    KorUtlDoubleParameter p(77.0);
    EXPECT_EQ(p.set_value(c.text), c.result) << c.text;
    double v = 0;
    p.get_value(v);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(recorder.count(), c.result ? 0u : 1u) << c.text;
  }
}

TEST(KorUtlDoubleParameter, PrintsSixDecimalsWhenTheyHoldTheValueElseTheShortestExactText) {
  const DoubleParameterPrintCase cases[] = {
      {1.5, "1.500000"},
      {1000.0, "1000.000000"},
      {0.001, "0.001000"},
      {-2.0, "-2.000000"},
      {0.0, "0.000000"},
      {1e-7, "1e-07"},
      {0.004363323129985824, "0.004363323129985824"},  // the default G1 angle tolerance
      {0.1 + 0.2, "0.30000000000000004"},
      {1.0 / 3.0, "0.3333333333333333"},
  };
  for (const DoubleParameterPrintCase& c : cases) {
    KorUtlDoubleParameter p(c.value);
    EXPECT_EQ(korutl_value_text(p), c.text) << c.text;
  }
}

TEST(KorUtlDoubleParameter, EveryPrintedValueReadsBackExactly) {
  // The fixed seed repeats the same generator sequence in each run, so a failure can be
  // reproduced.
  std::mt19937_64 generator(20261212);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  // The exponents reach down into the subnormal range, while the top stays near 1e301, well below
  // overflow.
  std::uniform_int_distribution<int> exponent(-320, 300);
  // The edges are listed by hand because random values would hardly hit them: the largest
  // magnitudes, the smallest normal and subnormal numbers, and negative zero.
  std::vector<double> values = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min(), -0.0};
  for (int i = 0; i < 300; ++i) values.push_back(mantissa(generator) * std::pow(10.0, exponent(generator)));
  for (double v : values) {
    KorUtlDoubleParameter p(v);
    const std::string text = korutl_value_text(p);
    // Read back with the C library, independently of the parameter's reader.
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    KorUtlDoubleParameter q(77.0);
    // If the text were refused, q would still hold 77 and the comparison below would only add a
    // misleading failure.
    ASSERT_TRUE(q.set_value(text.c_str())) << text;
    double back = 0;
    q.get_value(back);
    EXPECT_EQ(back, v) << text;
  }
}

TEST(KorUtlDoubleParameter, UsesTheDecimalPointUnderACommaLocaleAndLeavesTheLocale) {
  KorUtlCommaLocale comma;
  // Without a comma locale the test would prove nothing, so it is skipped instead of passing.
  if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale could be installed or generated";
  // The name is taken before the conversions and compared after them, to show that they do not
  // switch the locale as a side effect.
  const std::string before = KorUtlCommaLocale::numeric_name();
  KorUtlDoubleParameter p(1.5);
  EXPECT_EQ(korutl_value_text(p), "1.500000");
  EXPECT_TRUE(p.set_value("2.25"));
  double v = 0;
  p.get_value(v);
  EXPECT_EQ(v, 2.25);
  KorString list;
  // Lists go through the same number syntax; there a decimal comma would also be mistaken for the
  // separator between two numbers.
  KorUtl_convert_array(KorArray<double>{0.5, 1e-7}, list);
  EXPECT_EQ(list, " 0.5, 1e-07 ");
  KorArray<double> back;
  EXPECT_TRUE(KorUtl_convert_array("0.5,1e-07", back));
  EXPECT_EQ(back, (KorArray<double>{0.5, 1e-7}));
  EXPECT_EQ(KorUtlCommaLocale::numeric_name(), before);
  char check[16];
  // snprintf follows the process locale, so "1,5" confirms that the earlier results with a point
  // were obtained under the comma locale.
  std::snprintf(check, sizeof check, "%.1f", 1.5);
  EXPECT_STREQ(check, "1,5");  // the process locale is still the comma locale
}

TEST(KorUtlIntArrayParameter, TextTable) {
  KorUtlIntArrayParameter p;
  EXPECT_EQ(korutl_value_text(p), " ");
  // List numbers are always decimal, so "010" gives 10 here, whereas the single int parameter
  // reads it as octal 8.
  EXPECT_TRUE(p.set_value("010,2"));
  KorArray<int> v;
  p.get_value(v);
  EXPECT_EQ(v, (KorArray<int>{10, 2}));
  const KorArray<int> three{1, 2, 3};
  p.set_value(three);
  EXPECT_EQ(korutl_value_text(p), " 1, 2, 3 ");
  // Created only now, so it counts nothing but the three refusals below. "abc" and null end the
  // reading without a report, which leaves the caller to decide whether that is an error.
  KorAssertionRecorder recorder;
  EXPECT_FALSE(p.set_value("abc"));  // no number: the values stay
  EXPECT_FALSE(p.set_value(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(p.set_value("99999999999"));
  p.get_value(v);
  EXPECT_EQ(v, three);
  EXPECT_EQ(recorder.count(), 1u);  // the out-of-range number
}

// An assignment that released its own array before copying would lose the values here. The second
// reference makes it a true self-assignment without writing the same name on both sides.
TEST(KorUtlIntArrayParameter, SelfAssignmentKeepsTheValues) {
  const KorArray<int> three{1, 2, 3};
  KorUtlIntArrayParameter p("orders", &three);
  KorUtlIntArrayParameter& same = p;
  p = same;
  KorArray<int> v;
  p.get_value(v);
  EXPECT_EQ(v, three);
  EXPECT_EQ(p.name(), "orders");
  // A copy must carry the type name as well as the values.
  KorUtlIntArrayParameter copy(p);
  copy.get_value(v);
  EXPECT_EQ(v, three);
  EXPECT_EQ(copy.type(), "int[]");
}

// "int" is a leading part of "int[]", so a comparison by prefix would confuse the two kinds. "do"
// agrees with "double" in its first two characters, passes the quick check on them and must then
// fail on its length.
TEST(KorUtlBuiltinParameters, CreatorsCompareWholeNamesExactly) {
  struct Case {
    KorUtlParameterCreator creator;
    const char* type;
    bool made;
  };
  const Case cases[] = {
      {&KorUtlDoubleParameter::create_instance, "double", true},
      {&KorUtlDoubleParameter::create_instance, "Double", false},
      {&KorUtlDoubleParameter::create_instance, "doubles", false},
      {&KorUtlDoubleParameter::create_instance, "do", false},
      {&KorUtlDoubleParameter::create_instance, "", false},
      {&KorUtlBoolParameter::create_instance, "bool", true},
      {&KorUtlBoolParameter::create_instance, "int", false},
      {&KorUtlIntParameter::create_instance, "int", true},
      {&KorUtlIntParameter::create_instance, "int[]", false},
      {&KorUtlIntArrayParameter::create_instance, "int[]", true},
      {&KorUtlIntArrayParameter::create_instance, "int[", false},
  };
  for (const Case& c : cases) {
    // Ownership is taken at once, so the object is freed even when a row expected null.
    std::unique_ptr<KorUtlParameter> p(c.creator(c.type));
    EXPECT_EQ(p != nullptr, c.made) << c.type;
    if (p) {
      EXPECT_EQ(p->type(), c.type);
      EXPECT_EQ(p->category(), KorUtlParameter::builtin);
    }
  }
  std::unique_ptr<KorUtlParameter> b(KorUtlBoolParameter::create_instance("bool"));
  // An object made by a creator starts with the constructor's default value, which is true for
  // bool.
  EXPECT_EQ(korutl_value_text(*b), "TRUE");
}
