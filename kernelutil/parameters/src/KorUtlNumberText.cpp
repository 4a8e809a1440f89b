// Number conversions of the parameter layer in the "C" syntax, without a
// locale (std::from_chars / std::to_chars).
#include "KorUtlNumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace korutl {
namespace {

bool is_c_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_hex_digit(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

const char* text_end(const char* p) {
  while (*p) ++p;
  return p;
}

// Reads an optionally signed integer in `base` (0: as "%i"). The magnitude is
// read as unsigned so that INT_MIN reads and every overflow is detected.
NumberRead read_int(const char* text, int base, int& value, const char*& end) {
  end = text;
  const char* p = text;
  while (is_c_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* digits = p;
  int radix = base == 0 ? 10 : base;
  if (base == 0 && p[0] == '0') {
    if ((p[1] == 'x' || p[1] == 'X') && is_hex_digit(p[2])) {
      radix = 16;
      digits = p + 2;
    } else {
      radix = 8;  // the "0" itself is an octal digit: "0" and "09" read as 0
    }
  }
  unsigned long long magnitude = 0;
  const auto [ptr, ec] = std::from_chars(digits, text_end(digits), magnitude, radix);
  if (ptr == digits) return NumberRead::none;  // also a second sign: "--1", "+-1"
  end = ptr;
  const unsigned long long limit = negative ? 1ULL + static_cast<unsigned long long>(INT_MAX) : INT_MAX;
  if (ec == std::errc::result_out_of_range || magnitude > limit) return NumberRead::out_of_range;
  value = negative ? static_cast<int>(-static_cast<long long>(magnitude)) : static_cast<int>(magnitude);
  return NumberRead::ok;
}

}  // namespace

NumberRead read_int_any_base(const char* text, int& value, const char*& end) {
  return read_int(text, 0, value, end);
}

NumberRead read_int_decimal(const char* text, int& value, const char*& end) {
  return read_int(text, 10, value, end);
}

NumberRead read_double(const char* text, double& value, const char*& end) {
  end = text;
  const char* p = text;
  while (is_c_space(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p == '+' || *p == '-') return NumberRead::none;  // std::from_chars would take a second minus
  const char* stop = text_end(p);
  double magnitude = 0.0;
  std::from_chars_result r{p, std::errc::invalid_argument};
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && (is_hex_digit(p[2]) || (p[2] == '.' && is_hex_digit(p[3])))) {
    r = std::from_chars(p + 2, stop, magnitude, std::chars_format::hex);
  } else {
    r = std::from_chars(p, stop, magnitude, std::chars_format::general);
  }
  if (r.ec == std::errc::invalid_argument) return NumberRead::none;
  end = r.ptr;
  if (r.ec == std::errc::result_out_of_range) return NumberRead::out_of_range;
  if (!std::isfinite(magnitude)) return NumberRead::not_finite;
  value = negative ? -magnitude : magnitude;
  return NumberRead::ok;
}

std::string double_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[512];  // "%lf" of the largest double takes 316 characters
  char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6).ptr;
  double back = 0.0;
  const auto r = std::from_chars(buf, end, back, std::chars_format::general);
  if (r.ec != std::errc() || back != value) end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, static_cast<std::size_t>(end - buf));
}

}  // namespace korutl
