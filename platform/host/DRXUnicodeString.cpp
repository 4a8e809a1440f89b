// DRXUnicodeString: UTF-8 text with character positions.
#include "DRXUnicodeString.h"

#include <cstring>
#include <ostream>

namespace {

// Keeps text as valid UTF-8 while callers count in code points. Input from bytes or UTF-16 is
// decoded and repaired before it is stored, so the other methods can find characters just by
// skipping continuation bytes. Searches and cuts translate character positions to byte offsets,
// work on the bytes, and translate a found offset back. Number formatting, range clamping and case
// mapping come from the drx_detail helpers of DRXString.
void AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For U+20AC the three parts are 2, 2 and 0x2C, giving the bytes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one well-formed UTF-8 sequence at `p` (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF); its length, or 0 when it is malformed.
std::size_t DecodeOne(const unsigned char* p, std::size_t avail, char32_t& cp) {
  // The caller must have at least one byte available. On a 0 result cp may hold a half-built value
  // and must not be used.
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t len;
  // The smallest code point that needs this length; a lower result is an overlong form. C0 80
  // decodes to 0, below 0x80, and is refused.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte (80 to BF) or a byte from F8 up cannot begin a sequence.
    return 0;
  }
  // Checked before the loop, so a sequence cut off at the end of the text is not read past its
  // last byte.
  if (avail < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

std::string Sanitize(const char* data, std::size_t size) {
  std::string out;
  out.reserve(size);
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  while (i < size) {
    char32_t cp = 0;
    const std::size_t len = DecodeOne(p + i, size - i, cp);
    if (len == 0) {
      AppendCodePoint(out, kReplacement);
      // Only one byte is skipped, so decoding resumes at the next one and a valid character after
      // a broken sequence survives: E2 82 41 gives two U+FFFD and then "A".
      ++i;
    } else {
      out.append(data + i, len);
      i += len;
    }
  }
  return out;
}

}  // namespace

// The text ends at the first zero byte here, while BuildFromUTF8 goes by size and keeps zero bytes
// inside the text.
DRXUnicodeString& DRXUnicodeString::BuildFromChar(const char* utf8) {
  s_ = utf8 ? Sanitize(utf8, std::strlen(utf8)) : std::string();
  return *this;
}

DRXUnicodeString& DRXUnicodeString::BuildFromUTF8(const std::string& utf8) {
  s_ = Sanitize(utf8.data(), utf8.size());
  return *this;
}

DRXUnicodeString& DRXUnicodeString::BuildFromUTF16(const std::u16string& utf16) {
  std::string out;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t u = utf16[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      // A surrogate pair carries 20 bits, ten in each half, above 0x10000: D83D DE00 gives 0x10000
      // + 0xF400 + 0x200 = U+1F600. The extra step of i then passes over the low half.
      AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendCodePoint(out, kReplacement);
    } else {
      AppendCodePoint(out, u);
    }
  }
  s_ = std::move(out);
  return *this;
}

std::u16string DRXUnicodeString::ConvertToUTF16() const {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s_.data());
  for (std::size_t i = 0; i < s_.size();) {
    char32_t cp = 0;
    std::size_t len = DecodeOne(p + i, s_.size() - i, cp);
    if (len == 0) cp = kReplacement, len = 1;  // cannot happen: the text is kept valid
    if (cp >= 0x10000) {
      // The reverse of the pairing in BuildFromUTF16: U+1F600 less 0x10000 is 0xF600, which splits
      // into 0x3D and 0x200 and gives D83D DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += len;
  }
  return out;
}

// Counts the bytes that are not continuation bytes, one per character, which is right only while
// s_ is valid UTF-8. It walks the whole text on each call.
int DRXUnicodeString::GetLengthInChar() const noexcept {
  int n = 0;
  for (unsigned char c : s_)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// In the bytes 61 C3 A9 62, character 2 is the third byte that starts a character, at offset 3. An
// index at or past the length gives the byte size, so it also serves as an end position.
std::size_t DRXUnicodeString::ByteOffset(int index) const noexcept {
  if (index <= 0) return 0;
  int seen = 0;
  for (std::size_t i = 0; i < s_.size(); ++i) {
    if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) {
      if (seen == index) return i;
      ++seen;
    }
  }
  return s_.size();
}

// The inverse of ByteOffset for an offset where a character starts: offset 3 in 61 C3 A9 62 gives
// 2.
int DRXUnicodeString::CharIndex(std::size_t byteOffset) const noexcept {
  int n = 0;
  for (std::size_t i = 0; i < byteOffset && i < s_.size(); ++i)
    if ((static_cast<unsigned char>(s_[i]) & 0xC0) != 0x80) ++n;
  return n;
}

DRXUnicodeString DRXUnicodeString::SubString(int start, int length) const {
  int take = 0;
  if (!drx_detail::ClampRange(GetLengthInChar(), start, length, take)) return DRXUnicodeString();
  const std::size_t b = ByteOffset(start);
  const std::size_t e = ByteOffset(start + take);
  DRXUnicodeString r;
  // Both ends lie on character boundaries, so the piece is already valid and is stored without
  // another repair.
  r.s_ = s_.substr(b, e - b);
  return r;
}

int DRXUnicodeString::SearchSubString(const DRXUnicodeString& text, int start, DRXSearchMode mode) const {
  if (text.s_.empty()) return -1;
  std::size_t pos;
  if (mode == DRXSearchBackward) {
    // ByteOffset clamps, so a start past the end searches backward from the end, whereas the
    // forward search answers -1 for it.
    pos = s_.rfind(text.s_, start < 0 ? std::string::npos : ByteOffset(start));
  } else {
    if (start < 0) start = 0;
    if (start > GetLengthInChar()) return -1;
    pos = s_.find(text.s_, ByteOffset(start));
  }
  // Both texts are valid UTF-8, so a match can begin only where a character does, and the byte
  // position converts exactly.
  return pos == std::string::npos ? -1 : CharIndex(pos);
}

DRXUnicodeString& DRXUnicodeString::ReplaceSubString(int start, int length, const DRXUnicodeString& with) {
  int take = 0;
  if (!drx_detail::ClampRange(GetLengthInChar(), start, length, take)) return *this;
  const std::size_t b = ByteOffset(start);
  const std::size_t e = ByteOffset(start + take);
  s_.replace(b, e - b, with.s_);
  return *this;
}

// Replacing bytes is enough: whole valid sequences are exchanged for whole valid sequences, so the
// result needs no repair and the count is the same as in characters.
int DRXUnicodeString::ReplaceAll(const DRXUnicodeString& what, const DRXUnicodeString& with) {
  DRXString s(s_);
  const int n = s.ReplaceAll(DRXString(what.s_), DRXString(with.s_));
  s_ = s.str();
  return n;
}

// Bytes of multi-byte characters are all 0x80 or above, outside the ASCII letters, so the text
// stays valid and keeps its length.
void DRXUnicodeString::ToUpper() {
  drx_detail::AsciiToUpper(s_);
}

void DRXUnicodeString::ToLower() {
  drx_detail::AsciiToLower(s_);
}

namespace {
// Keeps the formatted number (its format's literal text may carry any bytes, so
// it is repaired like every other input); the empty text when formatting failed.
int Assign(std::string& target, bool ok, const std::string& formatted) {
  target = ok ? Sanitize(formatted.data(), formatted.size()) : std::string();
  return ok ? 0 : -1;
}
}  // namespace

// Formats as DRXString does, but passes the result through Assign, because literal text in the
// format may not be valid UTF-8.
#define DRX_UNICODE_BUILD_FROM_NUM(Type, Formatter)                                                \
  int DRXUnicodeString::BuildFromNum(Type value, const char* format) {                             \
    std::string out;                                                                               \
    const bool ok = drx_detail::Formatter(value, format, out, 8 * static_cast<int>(sizeof(Type))); \
    return Assign(s_, ok, out);                                                                    \
  }

DRX_UNICODE_BUILD_FROM_NUM(int, FormatSigned)
DRX_UNICODE_BUILD_FROM_NUM(unsigned int, FormatUnsigned)
DRX_UNICODE_BUILD_FROM_NUM(long, FormatSigned)
DRX_UNICODE_BUILD_FROM_NUM(unsigned long, FormatUnsigned)
DRX_UNICODE_BUILD_FROM_NUM(long long, FormatSigned)
DRX_UNICODE_BUILD_FROM_NUM(unsigned long long, FormatUnsigned)
DRX_UNICODE_BUILD_FROM_NUM(double, FormatReal)

#undef DRX_UNICODE_BUILD_FROM_NUM

std::ostream& operator<<(std::ostream& out, const DRXUnicodeString& text) {
  return out << text.str();
}
