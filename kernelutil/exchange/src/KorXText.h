// Text primitives of the exchange format (private to BLIXutl): a buffered
// character reader over a C stream with one character of look-ahead, bounded
// tokens and lines, strict number conversion, and a buffered writer with the
// record number formats. Numbers go through std::to_chars/std::from_chars,
// which use the "C" number syntax whatever the process locale.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace korx {

inline bool is_space(int c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Reads a C stream character by character. The character that ends a token
// stays as look-ahead and is pushed back into the stream when the reader goes,
// so that the stream stays where the reading stopped.
class TextReader {
 public:
  explicit TextReader(FILE* file) : file_(file) {}
  ~TextReader() {
    if (ahead_ >= 0) std::ungetc(ahead_, file_);
  }
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  int get() {
    if (ahead_ != kNone) {
      const int c = ahead_;
      ahead_ = kNone;
      return c;
    }
    return getc_unlocked(file_);
  }
  int peek() {
    if (ahead_ == kNone) ahead_ = getc_unlocked(file_);
    return ahead_;
  }
  void unget(int c) { ahead_ = c; }

  enum Status { kOk, kEnd, kTooLong };
  // Skips white space and reads one token of at most cap - 1 characters into
  // buf (terminated). A longer token is read to its end and not stored:
  // kTooLong. kEnd when the text ends before a token.
  Status token(char* buf, std::size_t cap, std::size_t& length);
  // Skips the rest of the line, its line feed included.
  void skip_line();
  // Matches the word at the current position (no white space skipped).
  bool literal(std::string_view word);
  // Reads the rest of the current line (without its line feed) into line, at
  // most max characters; a longer line is read to its end: kTooLong. kEnd
  // when the text has ended before any character.
  Status line(std::string& line, std::size_t max);

 private:
  static constexpr int kNone = -2;
  FILE* file_;
  int ahead_ = kNone;
};

// How a number token converted.
enum class Num { kOk, kEnd, kTooLong, kNotNumber, kNotFinite, kOutOfRange };

// The whole text must be one finite number in the "C" syntax (a leading "+"
// is accepted, as the C library's readers accept it).
Num parse_double(std::string_view text, double& value);
template <class T>
Num parse_integer(std::string_view text, T& value) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (ec == std::errc::result_out_of_range) return Num::kOutOfRange;
  if (ec != std::errc() || ptr != end) return Num::kNotNumber;
  return Num::kOk;
}

// Reads a token and converts it; token holds the text read (for messages).
Num read_double(TextReader& in, double& value, char* token, std::size_t cap);
template <class T>
Num read_integer(TextReader& in, T& value, char* token, std::size_t cap) {
  std::size_t length = 0;
  switch (in.token(token, cap, length)) {
    case TextReader::kEnd:
      return Num::kEnd;
    case TextReader::kTooLong:
      return Num::kTooLong;
    case TextReader::kOk:
      break;
  }
  return parse_integer(std::string_view(token, length), value);
}

// "%22.17e", "%d" and "%f" as the C library writes them in the "C" locale.
std::size_t format_e17(char* out, double value);  // out holds at least 32 chars
std::string format_fixed6(double value);

// Buffers a record and writes it to the stream in large pieces.
class TextWriter {
 public:
  explicit TextWriter(FILE* file) : file_(file) {}
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  void put(std::string_view text) {
    if (text.size() > sizeof(buf_) - n_) {
      drain();
      if (text.size() > sizeof(buf_)) {
        write_out(text.data(), text.size());
        return;
      }
    }
    text.copy(buf_ + n_, text.size());
    n_ += text.size();
  }
  void put(char c) {
    if (n_ == sizeof(buf_)) drain();
    buf_[n_++] = c;
  }
  // " %22.17e" for each value.
  void reals(const double* values, int count) {
    for (int i = 0; i < count; ++i) {
      if (sizeof(buf_) - n_ < 40) drain();
      buf_[n_++] = ' ';
      n_ += format_e17(buf_ + n_, values[i]);
    }
  }
  void real(double value) { reals(&value, 1); }
  void integer(long long value) {
    if (sizeof(buf_) - n_ < 24) drain();
    n_ = static_cast<std::size_t>(std::to_chars(buf_ + n_, buf_ + sizeof(buf_), value).ptr - buf_);
  }
  // keyword, " ", value, "\n"
  void line(std::string_view keyword, long long value) {
    put(keyword);
    put(' ');
    integer(value);
    put('\n');
  }
  // Writes the rest out and flushes the stream; false when the stream
  // reported an error at any point.
  bool finish();

 private:
  void drain() {
    write_out(buf_, n_);
    n_ = 0;
  }
  void write_out(const char* data, std::size_t size) {
    if (size && fwrite_unlocked(data, 1, size, file_) != size) failed_ = true;
  }

  FILE* file_;
  char buf_[16384];
  std::size_t n_ = 0;
  bool failed_ = false;
};

}  // namespace korx
