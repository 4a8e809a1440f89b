// Out-of-line parts of KorString: the padded-number constructor, checked
// character access, the blank string and the number appenders.
#include "KorString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "KorAssert.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtReadBeyondLength = 74;
constexpr int kAtWriteBeyondLength = 81;
}  // namespace

KorString::KorString(int number, int width, char fill) {
  char digits[16];
  const long long value = number;
  const unsigned long long magnitude = value < 0 ? static_cast<unsigned long long>(-value) : value;
  const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const std::size_t n_digits = static_cast<std::size_t>(end - digits);
  const std::size_t n_text = n_digits + (number < 0 ? 1 : 0);
  const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > n_text ? width - n_text : 0;
  if (fill == '0') {
    if (number < 0) text_ += '-';
    text_.append(pad, '0');
  } else {
    text_.append(pad, fill);
    if (number < 0) text_ += '-';
  }
  text_.append(digits, n_digits);
}

char KorString::operator[](std::size_t index) const {
  if (index >= text_.size()) {
    qrt_soft_assertion("korstring_i", kAtReadBeyondLength);
    return '\0';
  }
  return text_[index];
}

void KorString::resize(long n, bool keep) {
  const std::size_t size = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (!keep) text_.assign(size, '\0');
  text_.resize(size, '\0');
}

void KorString::set_char(std::size_t index, char c) {
  if (index >= text_.size()) {
    qrt_soft_assertion("korstring_i", kAtWriteBeyondLength);
    return;
  }
  if (c == '\0') {
    text_.resize(index);
  } else {
    text_[index] = c;
  }
}

KorString kor_blankstring(int count) {
  return KorString(std::string(count > 0 ? count : 0, ' '));
}

KorString& KorString::append(int number) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  text_.append(digits, static_cast<std::size_t>(end - digits));
  return *this;
}

namespace {
// True when `text` reads back (in the "C" syntax) as exactly `value`, sign of
// zero included.
bool reads_back_as(const char* text, const char* end, double value) {
  double back = 0.0;
  const auto [ptr, ec] = std::from_chars(text, end, back, std::chars_format::general);
  return ec == std::errc() && ptr == end && back == value && std::signbit(back) == std::signbit(value);
}
}  // namespace

// The digits of a double, chosen once for the whole kernel. std::to_chars
// never consults a locale, so the text always has the "C" syntax (a decimal
// point, no grouping) and the process locale is never touched.
//   fixed true   printf "%.<precision>f" (precision clamped to 0..30): the
//                caller asked for a fixed number of decimals and gets exactly
//                that, even when digits are lost.
//   fixed false  printf "%.<precision>g" (precision clamped to 1..17) when that
//                text reads back as the same double; otherwise the shortest
//                text that does (std::to_chars without precision). So at
//                precision 6, 1.5 writes "1.5", 1e-07 writes "1e-07" and
//                0.004363323129985824 writes all of its digits: a text written
//                this way never changes the value it is read back into.
//   non-finite   "nan", "inf" or "-inf" in both modes.
KorString& KorString::append(double value, int precision, bool fixed) {
  if (std::isnan(value)) return append("nan");
  if (std::isinf(value)) return append(value < 0 ? "-inf" : "inf");
  char buf[400];  // holds every finite double in fixed notation with 30 decimals
  char* end = nullptr;
  if (fixed) {
    end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, std::clamp(precision, 0, 30)).ptr;
  } else {
    end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, std::clamp(precision, 1, 17)).ptr;
    if (!reads_back_as(buf, end, value)) end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  }
  text_.append(buf, static_cast<std::size_t>(end - buf));
  return *this;
}
