// Out-of-line parts of KorString: the padded-number constructor, checked
// character access and the blank string.
#include "KorString.h"

#include <charconv>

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
