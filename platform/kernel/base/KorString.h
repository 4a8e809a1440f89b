// KorString: the kernel's text value (8-bit, usually UTF-8 or ASCII), with
// ordering, equality, appending and the padded-number constructor.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "KorBaseExport.h"

class KOR_BASE_API KorString {
 public:
  KorString() = default;
  // A null pointer gives the empty string.
  KorString(const char* text) : text_(text ? text : "") {}  // NOLINT: implicit by design
  KorString(const char* text, std::size_t length) : text_(text ? std::string(text, length) : std::string()) {}
  explicit KorString(std::string_view text) : text_(text) {}
  explicit KorString(std::string text) : text_(std::move(text)) {}
  // The decimal text of `number`, padded on the left with `fill` up to
  // `width` characters. With the fill '0' a minus sign stays in front of the
  // padding ("-0042" for (-42, 5, '0')); with any other fill it follows the
  // padding ("  -42" for (-42, 5, ' ')). A width at or below the length of
  // the number adds nothing.
  KorString(int number, int width, char fill);

  KorString(const KorString&) = default;
  KorString(KorString&&) noexcept = default;
  KorString& operator=(const KorString&) = default;
  KorString& operator=(KorString&&) noexcept = default;
  KorString& operator=(const char* text) {
    text_ = text ? text : "";
    return *this;
  }

  std::size_t length() const { return text_.size(); }
  std::size_t size() const { return text_.size(); }
  bool is_empty() const { return text_.empty(); }
  bool empty() const { return text_.empty(); }
  // True when the string holds no text (the kernel's "null string").
  bool null() const { return text_.empty(); }

  const char* c_str() const { return text_.c_str(); }
  const char* data() const { return text_.data(); }
  const std::string& str() const { return text_; }
  std::string_view view() const { return text_; }

  // Character at `index`; an index at or beyond the length reports a soft
  // assertion (korstring_i) and answers '\0'.
  char operator[](std::size_t index) const;

  KorString& append(const KorString& other) {
    text_ += other.text_;
    return *this;
  }
  KorString& append(const char* text) {
    if (text) text_ += text;
    return *this;
  }
  KorString& append(std::string_view text) {
    text_ += text;
    return *this;
  }
  KorString& append(char c) {
    text_ += c;
    return *this;
  }
  // Numbers in the "C" syntax, whatever the process locale (see KorString.cpp).
  KorString& append(int number);
  KorString& append(double value, int precision, bool fixed);
  KorString& operator+=(const KorString& other) { return append(other); }
  KorString& operator+=(const char* text) { return append(text); }
  KorString& operator+=(char c) { return append(c); }

  void clear() { text_.clear(); }

  // Makes the string n positions long: with keep the text stays where it
  // fits and new positions hold '\0'; without it every position is '\0'.
  // Positions are then written with set_char; a negative n counts as 0.
  void resize(long n, bool keep);
  // Writes c at `index`; writing '\0' ends the text there (the string then
  // holds `index` characters). An index at or beyond the length reports a
  // soft assertion (korstring_i) and changes nothing.
  void set_char(std::size_t index, char c);

  // Position of the first occurrence of `what` at or after `from`, -1 when none.
  long find(std::string_view what, std::size_t from = 0) const {
    const std::size_t at = text_.find(what, from);
    return at == std::string::npos ? -1 : static_cast<long>(at);
  }
  bool contains(std::string_view what) const { return text_.find(what) != std::string::npos; }
  bool starts_with(std::string_view what) const { return view().starts_with(what); }
  bool ends_with(std::string_view what) const { return view().ends_with(what); }
  // Up to `count` characters from `from`; empty when `from` is beyond the end.
  KorString substring(std::size_t from, std::size_t count = std::string::npos) const {
    if (from >= text_.size()) return KorString();
    return KorString(text_.substr(from, count));
  }

  // Byte-wise comparison: negative, 0 or positive.
  int compare(const KorString& other) const { return text_.compare(other.text_); }

  friend bool operator==(const KorString& a, const KorString& b) { return a.text_ == b.text_; }
  friend bool operator==(const KorString& a, const char* b) { return a.text_ == (b ? b : ""); }
  friend bool operator<(const KorString& a, const KorString& b) { return a.text_ < b.text_; }
  friend bool operator>(const KorString& a, const KorString& b) { return a.text_ > b.text_; }
  friend bool operator<=(const KorString& a, const KorString& b) { return a.text_ <= b.text_; }
  friend bool operator>=(const KorString& a, const KorString& b) { return a.text_ >= b.text_; }
  friend KorString operator+(KorString a, const KorString& b) { return a.append(b); }
  friend KorString operator+(KorString a, const char* b) { return a.append(b); }

 private:
  std::string text_;
};

// A string of `count` blanks (empty for a count at or below 0).
KOR_BASE_API KorString kor_blankstring(int count);

template <>
struct std::hash<KorString> {
  std::size_t operator()(const KorString& s) const noexcept { return std::hash<std::string_view>()(s.view()); }
};
