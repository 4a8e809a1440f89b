// 128-bit identifiers of interfaces and classes (GUID, IID, CLSID), their text
// form "D295E600-2689-4A17-8BE1-3B6ACC42D1AE", and the identifier-table idiom.
//
// Identifier tables
// -----------------
// Every deliverable keeps its identifiers in one `.def` file, one per line:
//
//     DRX_GUID(CLSID_Name, "D295E600-2689-4A17-8BE1-3B6ACC42D1AE")
//
// CMake reads the same file with blx_identifiers(FILE ...) to write the module
// dictionary, and C++ includes it as an X-macro, so that each value exists
// once in the whole system:
//
//   * in the public header, declare the constants with the export mark of
//     the library that owns them (see <Library>Export.h):
//         #define DRX_GUID(name, text) MYLIB_API DRX_GUID_DECLARE(name, text)
//         #include "MyIdentifiers.def"
//         #undef DRX_GUID
//   * in exactly one source file of the library that owns them, define them:
//         #define DRX_GUID DRX_GUID_DEFINE
//         #include "MyIdentifiers.def"
//         #undef DRX_GUID
//
// DRX_GUID_DEFINE initialises at compile time (constinit); a malformed text in
// a table is a compile error, never a silent null identifier.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "DRXHostExport.h"

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID must be 16 bytes without padding");

using IID = GUID;
using CLSID = GUID;

// Equality compares the 16 bytes as four 32-bit words.
constexpr bool operator==(const GUID& a, const GUID& b) noexcept {
  const auto wa = std::bit_cast<std::array<std::uint32_t, 4>>(a);
  const auto wb = std::bit_cast<std::array<std::uint32_t, 4>>(b);
  return wa[0] == wb[0] && wa[1] == wb[1] && wa[2] == wb[2] && wa[3] == wb[3];
}
constexpr bool operator!=(const GUID& a, const GUID& b) noexcept {
  return !(a == b);
}

// Strict weak order following the text form (Data1, Data2, Data3, Data4 bytes),
// for ordered containers.
constexpr bool operator<(const GUID& a, const GUID& b) noexcept {
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
  if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
  if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
  return false;
}

inline constexpr GUID DRXNullGuid{};
constexpr bool DRXGuidIsNull(const GUID& g) noexcept {
  return g == DRXNullGuid;
}

namespace drx_detail {

constexpr int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", optionally in braces, hex
// digits in either case. Nothing else is accepted (no blanks, no trailing text).
constexpr bool ParseGuid(std::string_view text, GUID& out) noexcept {
  if (text.size() == 38) {
    if (text.front() != '{' || text.back() != '}') return false;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return false;
  std::uint8_t bytes[16] = {};
  int nibbles = 0;
  for (std::size_t i = 0; i < 36; ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
      continue;
    }
    const int v = HexDigit(c);
    if (v < 0) return false;
    bytes[nibbles / 2] = static_cast<std::uint8_t>(bytes[nibbles / 2] | (nibbles % 2 == 0 ? v << 4 : v));
    ++nibbles;
  }
  GUID g{};
  g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
            std::uint32_t{bytes[3]};
  g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
  g.Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  out = g;
  return true;
}

// Deliberately not constexpr: reaching it during constant evaluation makes a
// malformed identifier text a compile error.
DRX_HOST_API void GuidTextIsMalformed();

}  // namespace drx_detail

// The GUID written by `text`. In a constant expression a malformed text does not
// compile; at run time it gives the null GUID (use DRXGuidParse to tell).
constexpr GUID DRXGuidFromText(const char* text) noexcept {
  GUID g{};
  if (text != nullptr) {
    std::size_t n = 0;
    while (n < 40 && text[n] != '\0') ++n;
    if (drx_detail::ParseGuid(std::string_view(text, n), g)) return g;
  }
  if (std::is_constant_evaluated()) drx_detail::GuidTextIsMalformed();
  return GUID{};
}

// Run-time parse; false (and `out` untouched) for anything but a well-formed text.
DRX_HOST_API bool DRXGuidParse(std::string_view text, GUID& out) noexcept;

// Upper-case text form without braces, 36 characters.
DRX_HOST_API std::string DRXGuidToText(const GUID& g);

template <>
struct std::hash<GUID> {
  std::size_t operator()(const GUID& g) const noexcept {
    const auto w = std::bit_cast<std::array<std::uint32_t, 4>>(g);
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint32_t x : w) h = (h ^ x) * 1099511628211ULL;
    return static_cast<std::size_t>(h);
  }
};

#define DRX_GUID_DECLARE(name, text) extern const GUID name;
#define DRX_GUID_DEFINE(name, text) \
  extern const GUID name;           \
  constinit const GUID name = DRXGuidFromText(text);
