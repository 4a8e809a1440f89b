// Text primitives of the exchange format: tokens, lines, numbers.
#include "KorXText.h"

#include <cmath>

namespace korx {

// The capacity includes the terminating null, so 256 bytes hold 255 characters. A longer token is
// still consumed to its end, and the next call starts at the following token instead of in the
// middle of this one.
TextReader::Status TextReader::token(char* buf, std::size_t cap, std::size_t& length) {
  length = 0;
  int c = get();
  while (c != EOF && is_space(c)) c = get();
  if (c == EOF) {
    if (cap) buf[0] = '\0';
    return kEnd;
  }
  bool too_long = false;
  while (c != EOF && !is_space(c)) {
    if (length + 1 < cap) {
      buf[length++] = static_cast<char>(c);
    } else {
      too_long = true;
    }
    c = get();
  }
  // The white space is put back so that a skip_line after "text{" stops at the end of the same
  // line; otherwise it would swallow the first text line.
  if (c != EOF) unget(c);
  if (cap) buf[length] = '\0';
  return too_long ? kTooLong : kOk;
}

void TextReader::skip_line() {
  int c = get();
  while (c != EOF && c != '\n') c = get();
}

// On a mismatch only the differing character is put back; those matched before it stay consumed.
bool TextReader::literal(std::string_view word) {
  for (char w : word) {
    const int c = get();
    if (c != static_cast<unsigned char>(w)) {
      if (c != EOF) unget(c);
      return false;
    }
  }
  return true;
}

// A last line without a newline still counts as a line; kEnd means that no character was left.
TextReader::Status TextReader::line(std::string& line, std::size_t max) {
  line.clear();
  int c = get();
  if (c == EOF) return kEnd;
  bool too_long = false;
  while (c != EOF && c != '\n') {
    if (line.size() < max) {
      line.push_back(static_cast<char>(c));
    } else {
      too_long = true;
    }
    c = get();
  }
  return too_long ? kTooLong : kOk;
}

Num parse_double(std::string_view text, double& value) {
  // std::from_chars takes no leading plus, so one is removed. "+-5" keeps its plus and is refused.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) return Num::kOutOfRange;
  // The whole token must be used up: "1.5x" is not a number.
  if (ec != std::errc() || ptr != end) return Num::kNotNumber;
  // std::from_chars accepts "inf" and "nan", hence this test.
  if (!std::isfinite(value)) return Num::kNotFinite;
  return Num::kOk;
}

Num read_double(TextReader& in, double& value, char* token, std::size_t cap) {
  std::size_t length = 0;
  switch (in.token(token, cap, length)) {
    case TextReader::kEnd:
      return Num::kEnd;
    case TextReader::kTooLong:
      return Num::kTooLong;
    case TextReader::kOk:
      break;
  }
  return parse_double(std::string_view(token, length), value);
}

std::size_t format_e17(char* out, double value) {
  char tmp[40];
  const auto r = std::to_chars(tmp, tmp + sizeof(tmp), value, std::chars_format::scientific, 17);
  std::size_t n = static_cast<std::size_t>(r.ptr - tmp);
  std::size_t at = 0;
  // Right-aligned in 22 characters; only infinities and NaNs are that short.
  for (; n + at < 22; ++at) out[at] = ' ';
  for (std::size_t i = 0; i < n; ++i) out[at + i] = tmp[i];
  return at + n;
}

std::string format_fixed6(double value) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that
  // makes 317 characters.
  char tmp[400];
  const auto r = std::to_chars(tmp, tmp + sizeof(tmp), value, std::chars_format::fixed, 6);
  return std::string(tmp, r.ptr);
}

bool TextWriter::finish() {
  drain();
  if (std::fflush(file_) != 0) failed_ = true;
  return !failed_;
}

}  // namespace korx
