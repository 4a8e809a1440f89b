// KorJournal: number formatting (independent of every locale), the stream
// operators, the stream and buffer journals, the debug indentation helpers,
// the array dump and the engine's print_string.
#include "KorJournal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace {

// std::to_chars never consults a locale, so the text is that of the "C"
// locale whatever the process has set.
template <class Int>
std::string int_text(Int value) {
  // The longest 64-bit integer text, "-9223372036854775808", has 20 characters, so 32 bytes
  // suffice and the error code of to_chars needs no test.
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return std::string(buf, end);
}

// Writes like printf "%g" with `precision` significant digits: at precision 3, 1234.5 becomes
// "1.23e+03". The three special cases come first, so to_chars sees finite non-zero values only.
std::string double_text(double value, int precision) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0.0) return "0";  // also negative zero
  char buf[64];
  // The clamp is needed here because kor_format_double and kor_arraydebug pass their precision on
  // unchecked. With 17 digits the text stays below 30 characters.
  const auto end =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, std::clamp(precision, 1, 17)).ptr;
  return std::string(buf, end);
}

}  // namespace

KorString kor_format_double(double value, int precision) {
  return KorString(double_text(value, precision));
}

// Out-of-range requests are pulled to the nearest limit: 0 becomes 1, 40 becomes 17.
void KorJournal::set_precision(int precision) {
  precision_ = std::clamp(precision, 1, 17);
}
void KorJournal::set_width(int width) {
  width_ = std::clamp(width, 0, 64);
}

// Every operator<< here ends in this method, directly or through put(). A journal class that does
// not override it discards its output.
void KorJournal::append_to_journal(const KorString&) {}

// The length is explicit because the callers pass to_chars output and single characters, which
// have no terminating zero.
void KorJournal::put(const char* text, std::size_t length) {
  append_to_journal(KorString(text, length));
}

KorJournal& KorJournal::operator<<(const char* text) {
  // A null pointer stays visible in the output, unlike in print_string, which writes an empty line
  // for it.
  if (!text) text = "(null)";
  append_to_journal(KorString(text));
  return *this;
}
KorJournal& KorJournal::operator<<(const KorString& text) {
  append_to_journal(text);
  return *this;
}
KorJournal& KorJournal::operator<<(const KorToken& token) {
  // EndExpr writes a newline without flushing; a token of another kind writes nothing.
  switch (token.kind()) {
    case KorToken::EndExpr:
      put("\n", 1);
      break;
  }
  return *this;
}
KorJournal& KorJournal::operator<<(char c) {
  put(&c, 1);
  return *this;
}
KorJournal& KorJournal::operator<<(bool value) {
  put(value ? "1" : "0", 1);
  return *this;
}
KorJournal& KorJournal::operator<<(int value) {
  const std::string t = int_text(value);
  put(t.data(), t.size());
  return *this;
}
KorJournal& KorJournal::operator<<(long value) {
  const std::string t = int_text(value);
  put(t.data(), t.size());
  return *this;
}
KorJournal& KorJournal::operator<<(long long value) {
  const std::string t = int_text(value);
  put(t.data(), t.size());
  return *this;
}
KorJournal& KorJournal::operator<<(unsigned value) {
  const std::string t = int_text(value);
  put(t.data(), t.size());
  return *this;
}
KorJournal& KorJournal::operator<<(unsigned long value) {
  const std::string t = int_text(value);
  put(t.data(), t.size());
  return *this;
}
KorJournal& KorJournal::operator<<(unsigned long long value) {
  const std::string t = int_text(value);
  put(t.data(), t.size());
  return *this;
}
KorJournal& KorJournal::operator<<(double value) {
  const std::string t = double_text(value, precision());
  put(t.data(), t.size());
  return *this;
}
KorJournal& KorJournal::operator<<(const void* pointer) {
  // Room for "0x" and two hex digits per byte, 18 characters with 64-bit pointers. A null pointer
  // writes "0x0".
  char buf[2 + 2 * sizeof(std::uintptr_t)] = {'0', 'x'};
  const auto end = std::to_chars(buf + 2, buf + sizeof buf, reinterpret_cast<std::uintptr_t>(pointer), 16).ptr;
  put(buf, static_cast<std::size_t>(end - buf));
  return *this;
}

void KorStreamJournal::append_to_journal(const KorString& text) {
  // Unformatted output: a width or fill set on the stream does not alter the text.
  stream_->write(text.data(), static_cast<std::streamsize>(text.length()));
}
void KorStreamJournal::flush() {
  stream_->flush();
}

int Kor_DebugIndentStep() {
  return 2;
}

void Kor_DebugIndentation(KorJournal& journal, int count) {
  if (count > 0) journal << kor_blankstring(count);
}

// Writes the values in rows: five values with per_line 2 give rows of two, two and one, each
// indented and ended by a newline.
void kor_arraydebug(KorJournal& journal, int count, const double* values, int per_line, int width, int precision,
                    int indent) {
  if (count <= 0 || !values) return;
  // Puts everything on one row, and keeps the step of the loop below positive so that it ends.
  if (per_line < 1) per_line = count;
  width = std::clamp(width, 0, 64);
  for (int first = 0; first < count; first += per_line) {
    Kor_DebugIndentation(journal, indent);
    const int last = std::min(count, first + per_line);
    for (int i = first; i < last; ++i) {
      std::string t = double_text(values[i], precision);
      // Pads on the left: "1.5" at width 6 gets three blanks. A text longer than the width is kept
      // whole.
      if (static_cast<int>(t.size()) < width) t.insert(0, static_cast<std::size_t>(width) - t.size(), ' ');
      // The separator is added after padding, so it comes on top of the width and keeps overlong
      // neighbours apart.
      if (i > first) t.insert(0, 1, ' ');
      journal << KorString(t);
    }
    journal << korEndExpr;
  }
}

void kor_arraydebug(KorJournal& journal, const KorArray<double>& values, int per_line, int width, int precision,
                    int indent) {
  // The count is an int, so a larger array is cut at the largest int instead of turning negative.
  kor_arraydebug(journal, static_cast<int>(std::min<std::size_t>(values.size(), 0x7fffffff)), values.data(), per_line,
                 width, precision, indent);
}

void print_string(KorJournal* journal, KorDebug level, const char* text, int message_level) {
  // A message is written when the level reaches message_level: level 1 drops a message of level 2,
  // level 2 writes it.
  if (!journal || level < message_level) return;
  *journal << (text ? text : "") << korEndExpr;
}

void print_string(KorJournal* journal, KorDebug level, const KorString& text, int message_level) {
  print_string(journal, level, text.c_str(), message_level);
}
