// DRXUnicodeString: the host's Unicode text.
//
// The text is kept as UTF-8. Input that is not valid UTF-8 is repaired on entry
// (each offending byte becomes U+FFFD), so every DRXUnicodeString holds valid
// UTF-8. Positions and lengths count characters (code points), 0-based; searches
// answer -1 when nothing is found. Numbers use the "C" locale.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>

#include "DRXHostExport.h"
#include "DRXString.h"

class DRX_HOST_API DRXUnicodeString {
 public:
  DRXUnicodeString() = default;
  DRXUnicodeString(const char* utf8) { BuildFromChar(utf8); }  // null gives the empty text
  DRXUnicodeString(const std::string& utf8) { BuildFromUTF8(utf8); }
  explicit DRXUnicodeString(const DRXString& utf8) { BuildFromUTF8(utf8.str()); }

  DRXUnicodeString& BuildFromChar(const char* utf8);
  DRXUnicodeString& BuildFromUTF8(const std::string& utf8);
  DRXUnicodeString& BuildFromUTF16(const std::u16string& utf16);  // lone surrogates become U+FFFD

  // The text as UTF-8, valid as long as the string is not changed.
  const char* ConvertToChar() const noexcept { return s_.c_str(); }
  const std::string& str() const noexcept { return s_; }
  DRXString ToString() const { return DRXString(s_); }
  std::u16string ConvertToUTF16() const;

  int GetLengthInChar() const noexcept;
  int GetLengthInByte() const noexcept { return static_cast<int>(s_.size()); }
  bool IsNull() const noexcept { return s_.empty(); }

  DRXUnicodeString& Append(const DRXUnicodeString& text) {
    s_ += text.s_;
    return *this;
  }
  DRXUnicodeString& operator+=(const DRXUnicodeString& text) { return Append(text); }

  // As DRXString, counting characters.
  DRXUnicodeString SubString(int start, int length = -1) const;
  int SearchSubString(const DRXUnicodeString& text, int start = 0, DRXSearchMode mode = DRXSearchForward) const;
  DRXUnicodeString& ReplaceSubString(int start, int length, const DRXUnicodeString& with);
  int ReplaceAll(const DRXUnicodeString& what, const DRXUnicodeString& with);
  void ToUpper();  // ASCII letters only
  void ToLower();

  // As DRXString::BuildFromNum: one checked printf-like conversion, "C" locale;
  // -1 and the empty text for a format that does not fit, 0 otherwise.
  int BuildFromNum(int value, const char* format = "%d");
  int BuildFromNum(unsigned int value, const char* format = "%u");
  int BuildFromNum(long value, const char* format = "%d");
  int BuildFromNum(unsigned long value, const char* format = "%u");
  int BuildFromNum(long long value, const char* format = "%d");
  int BuildFromNum(unsigned long long value, const char* format = "%u");
  int BuildFromNum(double value, const char* format = "%g");

  bool ConvertToNum(int& value) const { return drx_detail::ParseInt(s_, value); }
  bool ConvertToNum(double& value) const { return drx_detail::ParseReal(s_, value); }

  friend bool operator==(const DRXUnicodeString& a, const DRXUnicodeString& b) noexcept { return a.s_ == b.s_; }
  friend bool operator==(const DRXUnicodeString& a, const char* b) noexcept { return a.s_ == (b ? b : ""); }
  friend bool operator<(const DRXUnicodeString& a, const DRXUnicodeString& b) noexcept { return a.s_ < b.s_; }
  friend DRXUnicodeString operator+(const DRXUnicodeString& a, const DRXUnicodeString& b) {
    DRXUnicodeString r(a);
    r.s_ += b.s_;
    return r;
  }

 private:
  // Byte offset of character `index` (clamped to the end).
  std::size_t ByteOffset(int index) const noexcept;
  int CharIndex(std::size_t byteOffset) const noexcept;

  std::string s_;
};

// Writes the text as UTF-8 (for diagnostics and test output).
DRX_HOST_API std::ostream& operator<<(std::ostream& out, const DRXUnicodeString& text);

template <>
struct std::hash<DRXUnicodeString> {
  std::size_t operator()(const DRXUnicodeString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};
