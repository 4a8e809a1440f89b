// DRXString: the host's narrow (byte) string.
//
// Positions are 0-based byte indices; searches answer -1 when nothing is found.
// Numbers are written and read in the "C" locale whatever the process locale.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

#include "DRXHostExport.h"

// Direction of SearchSubString: from the start position towards the end
// (forward) or towards the beginning (backward).
enum DRXSearchMode { DRXSearchBackward = 1, DRXSearchForward = 2 };

class DRX_HOST_API DRXString {
 public:
  DRXString() = default;
  DRXString(const char* text) : s_(text ? text : "") {}  // null gives the empty string
  DRXString(const char* text, int lengthInBytes);        // at most lengthInBytes bytes
  DRXString(const std::string& text) : s_(text) {}
  DRXString(std::string&& text) noexcept : s_(std::move(text)) {}

  const char* CastToCharPtr() const noexcept { return s_.c_str(); }
  const char* c_str() const noexcept { return s_.c_str(); }
  const std::string& str() const noexcept { return s_; }

  int GetLengthInChar() const noexcept { return static_cast<int>(s_.size()); }
  int GetLengthInByte() const noexcept { return static_cast<int>(s_.size()); }
  bool IsNull() const noexcept { return s_.empty(); }

  DRXString& Append(const DRXString& text) {
    s_ += text.s_;
    return *this;
  }
  DRXString& operator+=(const DRXString& text) { return Append(text); }
  DRXString& operator+=(const char* text) {
    if (text) s_ += text;
    return *this;
  }

  // `length` bytes from `start` (clamped to the end; a negative length takes the
  // rest). A start outside 0..length gives the empty string.
  DRXString SubString(int start, int length = -1) const;
  // Position of `text` searching from `start` in the given direction; a negative
  // start searches backward from the end. -1 when absent or `text` is empty.
  int SearchSubString(const DRXString& text, int start = 0, DRXSearchMode mode = DRXSearchForward) const;
  // Replaces `length` bytes from `start` by `with` (clamped as SubString); a start
  // outside the string changes nothing.
  DRXString& ReplaceSubString(int start, int length, const DRXString& with);
  // Replaces every occurrence of `what` (non-empty) and answers their number.
  int ReplaceAll(const DRXString& what, const DRXString& with);
  void ToUpper();  // ASCII letters only
  void ToLower();

  // Writes `value` with a printf-like format holding exactly one conversion
  // (integers: d i u o x X; reals: f F e E g G a A) with optional flags, width and
  // precision of at most three digits each, any length modifier being ignored,
  // and literal text ("%%" for a percent sign). A format that does not fit
  // leaves the string empty and answers -1; otherwise 0.
  int BuildFromNum(int value, const char* format = "%d");
  int BuildFromNum(unsigned int value, const char* format = "%u");
  int BuildFromNum(long value, const char* format = "%d");
  int BuildFromNum(unsigned long value, const char* format = "%u");
  int BuildFromNum(long long value, const char* format = "%d");
  int BuildFromNum(unsigned long long value, const char* format = "%u");
  int BuildFromNum(double value, const char* format = "%g");

  // Reads the whole string as a number in the "C" locale: surrounding ASCII
  // blanks allowed, at most one sign ('+' or '-') right before the digits, a
  // real finite. False and `value` untouched when it is not one or does not fit.
  bool ConvertToNum(int& value) const;
  bool ConvertToNum(double& value) const;

  friend bool operator==(const DRXString& a, const DRXString& b) noexcept { return a.s_ == b.s_; }
  friend bool operator==(const DRXString& a, const char* b) noexcept { return a.s_ == (b ? b : ""); }
  friend bool operator<(const DRXString& a, const DRXString& b) noexcept { return a.s_ < b.s_; }
  friend DRXString operator+(const DRXString& a, const DRXString& b) { return DRXString(a.s_ + b.s_); }
  friend DRXString operator+(const DRXString& a, const char* b) { return DRXString(a.s_ + (b ? b : "")); }
  friend DRXString operator+(const char* a, const DRXString& b) { return DRXString((a ? a : "") + b.s_); }

 private:
  std::string s_;
};

// Writes the text (for diagnostics and test output).
DRX_HOST_API std::ostream& operator<<(std::ostream& out, const DRXString& text);

template <>
struct std::hash<DRXString> {
  std::size_t operator()(const DRXString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};

namespace drx_detail {
// Shared by the string classes: printf-like formatting of one number in the
// "C" locale, with the format checked as BuildFromNum describes.
// `bits` is the width of the caller's type: an unsigned conversion (o u x X) of
// a negative value shows it in that width, as printf does.
bool FormatSigned(long long value, const char* format, std::string& out, int bits = 64);
bool FormatUnsigned(unsigned long long value, const char* format, std::string& out, int bits = 64);
bool FormatReal(double value, const char* format, std::string& out, int bits = 64);
// ParseInt and ParseReal are exported: inline members of DRXUnicodeString call them.
DRX_HOST_API bool ParseInt(const std::string& text, int& value);
DRX_HOST_API bool ParseReal(const std::string& text, double& value);
// The range of SubString and ReplaceSubString in a text of `size` units (bytes
// or characters): false when `start` lies outside 0..size, otherwise `take` is
// `length` clamped to the rest of the text (all of it for a negative length).
bool ClampRange(int size, int start, int length, int& take) noexcept;
// ASCII letters only; every other byte (UTF-8 sequences too) stays.
void AsciiToUpper(std::string& text) noexcept;
void AsciiToLower(std::string& text) noexcept;
}  // namespace drx_detail
