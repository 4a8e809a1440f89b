// KorJournal: the kernel's text journal. Values streamed into it are turned
// into text by the journal and handed piece by piece to the virtual
// append_to_journal, which derived journals route to a stream, a buffer or a
// file. Also: the end-of-expression token korEndExpr, debug levels, the debug
// indentation helpers, the array dump and the engine's print_string.
//
// Text formats (always those of the "C" locale, whatever the global C or C++
// locale is):
//   int, long, unsigned ...  decimal, a minus sign for negatives: "-42", "4294967294"
//   bool                     "0" or "1"
//   double                   shortest form of printf "%.<precision>g": "0", "1", "0.5",
//                            "-2.25", "1e-06", "1.234567891e+20"; negative zero writes
//                            "0"; not-a-number writes "nan", infinities "inf" / "-inf"
//   pointer                  "0x" and lower-case hexadecimal digits ("0x0" for null)
//   char                     the character itself
//   korEndExpr               ends the expression and the line: "\n"
// Default precision 10 significant digits, default width 16 (the width is
// used by the array dump only).
#pragma once

#include <cstddef>
#include <iosfwd>

#include "KorArray.h"
#include "KorBaseExport.h"
#include "KorString.h"

// Debug level of dumps and traces: 0 off, higher values write more. Compared
// as a signed integer.
using KorDebug = int;
inline constexpr KorDebug KorDebugOff = 0;
inline constexpr KorDebug KorDebugLow = 1;
inline constexpr KorDebug KorDebugMedium = 2;
inline constexpr KorDebug KorDebugHigh = 3;

// A control token streamed into a journal.
class KorToken {
 public:
  enum Kind : int { EndExpr = 0 };
  constexpr explicit KorToken(Kind kind) : kind_(kind) {}
  constexpr Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

// End-of-expression token: ends the current expression and its line.
inline constexpr KorToken korEndExpr{KorToken::EndExpr};

// The text of `value` in the journal's double format with `precision`
// significant digits (clamped to 1..17).
KOR_BASE_API KorString kor_format_double(double value, int precision);

class KOR_BASE_API KorJournal {
 public:
  static constexpr int kDefaultPrecision = 10;
  static constexpr int kDefaultWidth = 16;

  // A plain journal discards its text; derived journals decide where it goes.
  KorJournal() = default;
  virtual ~KorJournal() = default;

  virtual void flush() {}
  virtual int precision() const { return precision_; }
  virtual int width() const { return width_; }
  // Precision is clamped to 1..17, width to 0..64.
  virtual void set_precision(int precision);
  virtual void set_width(int width);

  KorJournal& operator<<(const char* text);
  KorJournal& operator<<(const KorString& text);
  KorJournal& operator<<(const KorToken& token);
  KorJournal& operator<<(char c);
  KorJournal& operator<<(bool value);
  KorJournal& operator<<(int value);
  KorJournal& operator<<(long value);
  KorJournal& operator<<(long long value);
  KorJournal& operator<<(unsigned value);
  KorJournal& operator<<(unsigned long value);
  KorJournal& operator<<(unsigned long long value);
  KorJournal& operator<<(short value) { return *this << static_cast<int>(value); }
  KorJournal& operator<<(unsigned short value) { return *this << static_cast<unsigned>(value); }
  KorJournal& operator<<(double value);
  KorJournal& operator<<(float value) { return *this << static_cast<double>(value); }
  KorJournal& operator<<(const void* pointer);

 protected:
  KorJournal(const KorJournal&) = default;
  KorJournal& operator=(const KorJournal&) = default;

  // Receives every piece of text the journal produces, in order.
  virtual void append_to_journal(const KorString& text);

 private:
  void put(const char* text, std::size_t length);

  int precision_ = kDefaultPrecision;
  int width_ = kDefaultWidth;
};

// A journal writing its text to a std::ostream (not owned).
class KOR_BASE_API KorStreamJournal : public KorJournal {
 public:
  explicit KorStreamJournal(std::ostream& stream) : stream_(&stream) {}
  void flush() override;

 protected:
  void append_to_journal(const KorString& text) override;

 private:
  std::ostream* stream_;
};

// A journal collecting its text in memory.
class KOR_BASE_API KorBufferJournal : public KorJournal {
 public:
  KorBufferJournal() = default;
  const KorString& text() const { return text_; }
  void clear() { text_.clear(); }

 protected:
  void append_to_journal(const KorString& text) override { text_.append(text); }

 private:
  KorString text_;
};

// Width of one indentation step of the debug dumps (2 blanks).
KOR_BASE_API int Kor_DebugIndentStep();
// Writes `count` blanks (nothing for a count at or below 0).
KOR_BASE_API void Kor_DebugIndentation(KorJournal& journal, int count);

// Writes `count` doubles, `per_line` to a line; each line starts with
// `indent` blanks, each value is written right-aligned in `width` columns
// with `precision` significant digits, values are separated by one blank and
// each line ends with korEndExpr. A per_line below 1 writes one line. Nothing
// is written for a count at or below 0 or a null array.
KOR_BASE_API void kor_arraydebug(KorJournal& journal, int count, const double* values, int per_line, int width,
                                 int precision, int indent);
KOR_BASE_API void kor_arraydebug(KorJournal& journal, const KorArray<double>& values, int per_line, int width,
                                 int precision, int indent);

// The engine's journal printer: writes `text` and korEndExpr to the journal
// when the journal is not null and `level` is at least `message_level`.
KOR_BASE_API void print_string(KorJournal* journal, KorDebug level, const char* text, int message_level);
KOR_BASE_API void print_string(KorJournal* journal, KorDebug level, const KorString& text, int message_level);
