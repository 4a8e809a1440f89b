// Number conversions of the parameter layer. Every number is read and
// written in the "C" syntax through std::from_chars / std::to_chars, which
// consult no locale: the process locale is neither used nor changed, so the
// conversions behave the same under any locale and on any thread.
#pragma once

#include <string>

#include "BLIXutlExport.h"

namespace korutl {

enum class NumberRead {
  ok,            // a number was read
  none,          // no number at the start of the text
  out_of_range,  // a number that the target type cannot hold
  not_finite     // "nan" or "inf": refused
};

// Skips C white space and reads one integer at `text`, as the C library's
// "%i" does: an optional sign, then "0x" for hexadecimal, a leading "0" for
// octal, or decimal. `end` is set after the text taken (to `text` when none).
BLIX_UTL_API NumberRead read_int_any_base(const char* text, int& value, const char*& end);
// As read_int_any_base with decimal digits only (strtol with base 10).
BLIX_UTL_API NumberRead read_int_decimal(const char* text, int& value, const char*& end);
// Skips C white space and reads one double as strtod does in the "C" locale
// (sign, decimal or hexadecimal digits, exponent); "nan" and "inf" are taken
// but refused, as are values beyond the double range.
BLIX_UTL_API NumberRead read_double(const char* text, double& value, const char*& end);

// The C format "%lf" when its text reads back as the same double, otherwise
// the shortest text that does; "nan", "inf", "-inf" for non-finite values.
BLIX_UTL_API std::string double_text(double value);

}  // namespace korutl
