// Tests of KorString's number appenders: integers in decimal, doubles in the
// fixed form or in the short form that always reads back as the same value.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "KorString.h"

namespace {
struct AppendDoubleCase {
  double value;
  int precision;
  bool fixed;
  const char* text;
};
}  // namespace

TEST(KorStringAppend, IntegersInDecimal) {
  KorString s("n=");
  s.append(0).append(',').append(-42).append(',').append(INT_MAX).append(',').append(INT_MIN);
  EXPECT_EQ(s, "n=0,-42,2147483647,-2147483648");
}

TEST(KorStringAppend, DoublesTable) {
  const AppendDoubleCase cases[] = {
      {1.5, 6, true, "1.500000"},
      {1e-7, 6, true, "0.000000"},  // fixed decimals are what the caller asked for
      {-2.25, 2, true, "-2.25"},
      {2.5, 0, true, "2"},  // printf rounds the tie to even
      {1.5, 6, false, "1.5"},
      {1000.0, 6, false, "1000"},
      {1e-7, 6, false, "1e-07"},
      {0.004363323129985824, 6, false, "0.004363323129985824"},
      {0.1 + 0.2, 6, false, "0.30000000000000004"},
      {1234567.0, 6, false, "1234567"},
      {-0.0, 6, false, "-0"},
      {0.25, 0, false, "0.25"},  // precision 0 counts as 1; "%.1g" gives 0.2, which is another value
      {std::numeric_limits<double>::quiet_NaN(), 6, false, "nan"},
      {std::numeric_limits<double>::infinity(), 6, true, "inf"},
      {-std::numeric_limits<double>::infinity(), 6, false, "-inf"},
  };
  for (const AppendDoubleCase& c : cases) {
    KorString s;
    s.append(c.value, c.precision, c.fixed);
    EXPECT_EQ(s, c.text) << c.text;
  }
}

TEST(KorStringAppend, ShortFormReadsBackExactly) {
  const double values[] = {1.0 / 3.0,
                           -2.0 / 7.0,
                           6.02214076e23,
                           std::numeric_limits<double>::min(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -1e-300,
                           123456.789};
  for (double v : values) {
    for (int precision : {1, 6, 17}) {
      KorString s;
      s.append(v, precision, false);
      EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s.c_str();
    }
  }
}

TEST(KorStringAppend, LongFixedTextIsWhole) {
  KorString s;
  s.append(-std::numeric_limits<double>::max(), 30, true);
  // A minus sign, 309 integer digits, the point and 30 decimals.
  EXPECT_EQ(s.length(), 1u + 309u + 1u + 30u);
  EXPECT_EQ(std::strtod(s.c_str(), nullptr), -std::numeric_limits<double>::max());
}
