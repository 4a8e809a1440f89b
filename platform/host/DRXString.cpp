// DRXString and the helpers shared by the string classes: number formatting,
// range clamping and ASCII case mapping.
#include "DRXString.h"

#include <locale.h>

#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <vector>

namespace drx_detail {
namespace {

// Turns numbers into text and back in the "C" locale and gives DRXString its search, cut and
// replace operations. Formatting runs in two stages: the caller's printf-like format is checked
// and rewritten around its one conversion, and only the rewritten copy reaches snprintf. Parsing
// trims the text and then demands that from_chars consume all of it. The helpers in drx_detail
// work on std::string and plain integers, so DRXUnicodeString shares the same formatting, parsing,
// clamping and case mapping.
enum class NumberKind { Signed, Unsigned, Real };

// Checks `format` and rewrites its one conversion with the length modifier that
// matches the argument actually passed ("ll" for integers, none for doubles).
bool PrepareFormat(const char* format, NumberKind kind, std::string& prepared, char& conversion) {
  if (!format) return false;
  const std::size_t n = std::strlen(format);
  if (n > 4096) return false;
  prepared.clear();
  int conversions = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = format[i];
    if (c != '%') {
      prepared += c;
      continue;
    }
    // Both percent signs are copied, because the prepared text goes through snprintf again, which
    // turns them into one.
    if (i + 1 < n && format[i + 1] == '%') {
      prepared += "%%";
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    std::string directive = "%";
    // A '0' is taken as a flag here, so in "%05d" only the 5 counts towards the three width
    // digits.
    int flags = 0;
    while (j < n && std::strchr("-+ #0", format[j]) && flags < 5) directive += format[j++], ++flags;
    int digits = 0;
    while (j < n && std::isdigit(static_cast<unsigned char>(format[j]))) {
      if (++digits > 3) return false;
      directive += format[j++];
    }
    if (j < n && format[j] == '.') {
      directive += format[j++];
      digits = 0;
      while (j < n && std::isdigit(static_cast<unsigned char>(format[j]))) {
        if (++digits > 3) return false;
        directive += format[j++];
      }
    }
    // Length modifiers are skipped, not copied: "%hd" and "%ld" both become "%lld", the width of
    // the argument really passed.
    int modifiers = 0;
    while (j < n && std::strchr("hlLqjzt", format[j])) {
      if (++modifiers > 2) return false;
      ++j;
    }
    if (j >= n) return false;
    const char conv = format[j];
    const bool integer = std::strchr("diouxX", conv) != nullptr;
    const bool real = std::strchr("fFeEgGaA", conv) != nullptr;
    // A '*', 's' or 'n' arrives here as the conversion and is refused, so the format cannot make
    // snprintf look for an argument other than the one number.
    if (kind == NumberKind::Real ? !real : !integer) return false;
    if (++conversions > 1) return false;
    conversion = conv;
    if (kind == NumberKind::Real) {
      directive += conv;
    } else {
      directive += "ll";
      // An unsigned value under "%d" is printed with "%llu"; otherwise the largest 64-bit value
      // would come out as -1.
      directive += (kind == NumberKind::Unsigned && (conv == 'd' || conv == 'i')) ? 'u' : conv;
    }
    prepared += directive;
    i = j;
  }
  // A format of literal text only is refused too, since the number would be lost.
  return conversions == 1;
}

// Created once on first use and kept for the process; a null result makes Print go on in the
// current locale.
locale_t CLocale() {
  static locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return c;
}

// V must be long long, unsigned long long or double, to match the conversion PrepareFormat wrote;
// snprintf cannot check this itself.
template <class V>
bool Print(const std::string& format, V value, std::string& out) {
  locale_t c = CLocale();
  // uselocale switches the calling thread only, so other threads keep their locale; the previous
  // one is put back before returning.
  locale_t previous = c ? ::uselocale(c) : static_cast<locale_t>(0);
  // The first call only measures. Width and precision can each reach 999, so the buffer is sized
  // from this answer, plus one for the terminator that assign leaves out.
  const int needed = std::snprintf(nullptr, 0, format.c_str(), value);
  bool ok = needed >= 0;
  if (ok) {
    std::vector<char> buffer(static_cast<std::size_t>(needed) + 1);
    std::snprintf(buffer.data(), buffer.size(), format.c_str(), value);
    out.assign(buffer.data(), static_cast<std::size_t>(needed));
  }
  if (c) ::uselocale(previous);
  return ok;
}

// The blanks of the "C" locale, whatever the process locale says (in some locales
// isspace also takes bytes of UTF-8 sequences).
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number text without surrounding blanks and with at most one sign, which
// must stand right before the digits: from_chars takes a '-' but no '+', so a
// '+' is dropped here; a second sign ("+-5", "-+5") or a blank after the sign
// leaves a text that does not read. An empty result means no number.
std::string NumberText(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  if (b < e && text[b] == '+') {
    ++b;
    if (b == e || text[b] == '-' || text[b] == '+') return std::string();
  }
  return text.substr(b, e - b);
}

}  // namespace

// The value comes widened to 64 bits, so a negative int carries extra high one bits. For o, u, x
// and X they are masked off: -1 with bits 32 and "%x" gives ffffffff, not sixteen f's. At 64 bits
// the mask is skipped, as a shift by the full width is undefined.
bool FormatSigned(long long value, const char* format, std::string& out, int bits) {
  std::string f;
  char conv = 0;
  if (!PrepareFormat(format, NumberKind::Signed, f, conv)) return false;
  if (std::strchr("ouxX", conv)) {
    unsigned long long u = static_cast<unsigned long long>(value);
    if (bits > 0 && bits < 64) u &= (1ULL << bits) - 1;
    return Print(f, u, out);
  }
  return Print(f, value, out);
}

bool FormatUnsigned(unsigned long long value, const char* format, std::string& out, int /*bits*/) {
  std::string f;
  char conv = 0;
  if (!PrepareFormat(format, NumberKind::Unsigned, f, conv)) return false;
  return Print(f, value, out);
}

bool FormatReal(double value, const char* format, std::string& out, int /*bits*/) {
  std::string f;
  char conv = 0;
  if (!PrepareFormat(format, NumberKind::Real, f, conv)) return false;
  return Print(f, value, out);
}

// Reads decimal digits only. "12abc" fails because reading stops before the end, and 2147483648
// fails as out of range for a 32-bit int; value is assigned only after both checks.
bool ParseInt(const std::string& text, int& value) {
  const std::string t = NumberText(text);
  if (t.empty()) return false;
  int v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return false;
  value = v;
  return true;
}

bool ParseReal(const std::string& text, double& value) {
  const std::string t = NumberText(text);
  if (t.empty()) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // from_chars also accepts "inf" and "nan", so the finite check is needed to refuse them.
  if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// With size 10, start 7 and length 5, take becomes 3. A start equal to size is valid and takes 0,
// which lets ReplaceSubString append. Comparing length with the rest avoids adding start and
// length, which could overflow.
bool ClampRange(int size, int start, int length, int& take) noexcept {
  if (start < 0 || start > size) return false;
  const int available = size - start;
  take = (length < 0 || length > available) ? available : length;
  return true;
}

void AsciiToUpper(std::string& text) noexcept {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

void AsciiToLower(std::string& text) noexcept {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace drx_detail

// Stops at the first zero byte or after lengthInBytes, whichever comes first, so the text needs no
// terminator within that length.
DRXString::DRXString(const char* text, int lengthInBytes) {
  if (text && lengthInBytes > 0) s_.assign(text, ::strnlen(text, static_cast<std::size_t>(lengthInBytes)));
}

DRXString DRXString::SubString(int start, int length) const {
  int take = 0;
  if (!drx_detail::ClampRange(GetLengthInByte(), start, length, take)) return DRXString();
  return DRXString(s_.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(take)));
}

int DRXString::SearchSubString(const DRXString& text, int start, DRXSearchMode mode) const {
  if (text.s_.empty()) return -1;
  std::size_t pos;
  if (mode == DRXSearchBackward) {
    // rfind gives the last match that begins at or before start: in "abcabc", searching "abc"
    // backward from 4 gives 3, and from 2 gives 0. With the default start of 0 only a match at the
    // very beginning counts.
    pos = s_.rfind(text.s_, start < 0 ? std::string::npos : static_cast<std::size_t>(start));
  } else {
    if (start < 0) start = 0;
    if (start > GetLengthInByte()) return -1;
    pos = s_.find(text.s_, static_cast<std::size_t>(start));
  }
  return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

DRXString& DRXString::ReplaceSubString(int start, int length, const DRXString& with) {
  int take = 0;
  if (!drx_detail::ClampRange(GetLengthInByte(), start, length, take)) return *this;
  s_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(take), with.s_);
  return *this;
}

// Matches are taken left to right without overlap, and inserted text is not searched again:
// replacing "aa" by "b" in "aaa" gives "ba" and answers 1. An empty search text must be refused,
// as the loop would never advance.
int DRXString::ReplaceAll(const DRXString& what, const DRXString& with) {
  if (what.s_.empty()) return 0;
  int count = 0;
  // Built apart from s_, so either argument may be this same string.
  std::string result;
  std::size_t from = 0;
  for (std::size_t pos; (pos = s_.find(what.s_, from)) != std::string::npos; from = pos + what.s_.size()) {
    result.append(s_, from, pos - from);
    result += with.s_;
    ++count;
  }
  result.append(s_, from, std::string::npos);
  s_ = std::move(result);
  return count;
}

void DRXString::ToUpper() {
  drx_detail::AsciiToUpper(s_);
}

void DRXString::ToLower() {
  drx_detail::AsciiToLower(s_);
}

// sizeof(Type) supplies the bit width FormatSigned masks with. The result is formatted into a
// local string before s_ changes, so format may point into this string's own text.
#define DRX_STRING_BUILD_FROM_NUM(Type, Formatter)                                                 \
  int DRXString::BuildFromNum(Type value, const char* format) {                                    \
    std::string out;                                                                               \
    const bool ok = drx_detail::Formatter(value, format, out, 8 * static_cast<int>(sizeof(Type))); \
    s_ = ok ? std::move(out) : std::string();                                                      \
    return ok ? 0 : -1;                                                                            \
  }

DRX_STRING_BUILD_FROM_NUM(int, FormatSigned)
DRX_STRING_BUILD_FROM_NUM(unsigned int, FormatUnsigned)
DRX_STRING_BUILD_FROM_NUM(long, FormatSigned)
DRX_STRING_BUILD_FROM_NUM(unsigned long, FormatUnsigned)
DRX_STRING_BUILD_FROM_NUM(long long, FormatSigned)
DRX_STRING_BUILD_FROM_NUM(unsigned long long, FormatUnsigned)
DRX_STRING_BUILD_FROM_NUM(double, FormatReal)

#undef DRX_STRING_BUILD_FROM_NUM

bool DRXString::ConvertToNum(int& value) const {
  return drx_detail::ParseInt(s_, value);
}
bool DRXString::ConvertToNum(double& value) const {
  return drx_detail::ParseReal(s_, value);
}

std::ostream& operator<<(std::ostream& out, const DRXString& text) {
  return out << text.str();
}
