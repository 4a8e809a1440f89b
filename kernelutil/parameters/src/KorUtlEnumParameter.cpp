// Enumeration parameters: the name lookup shared by every enumeration kind
// and the generic table lookup KorUtl_enum_index.
#include "KorUtlEnumParameter.h"

#include <charconv>
#include <cstring>

#include "KorAssert.h"

namespace {
// Does the text work of enumeration parameters that does not depend on the enumeration type:
// comparing a text with an option name, reading a text as a table index and reporting a failure.
// An index that cannot be used comes back as the table's count, so callers must compare with count
// before they index.
const char* const kEnumParameterSource = "blixutl.m/src/utl_enum_parameter_t";

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_case(const char* a, std::size_t na, const char* b, std::size_t nb) {
  if (na != nb) return false;
  for (std::size_t i = 0; i < na; ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}
}  // namespace

KorUtlEnumOption::KorUtlEnumOption(KorString type)
    : KorUtlParameterObject(KorUtlParameter::enumeration, static_cast<KorString&&>(type)) {}

KorUtlEnumOption::~KorUtlEnumOption() = default;

namespace kor_detail {
// Accepts the full name or the part after its last ':', ignoring ASCII case. For the name "A::B"
// the texts "a::b" and "b" match, but "A" does not.
bool korutl_enum_name_matches(const char* text, const KorString& name) {
  const std::size_t n = std::strlen(text);
  if (equal_ignoring_case(text, n, name.data(), name.length())) return true;
  const char* colon = std::strrchr(name.c_str(), ':');
  if (!colon) return false;
  const char* tail = colon + 1;
  return equal_ignoring_case(text, n, tail, name.length() - static_cast<std::size_t>(tail - name.data()));
}

// With a count of 3, "2" gives 2, while "3", "+1" and empty text give 3, which means no index. A
// number too large for size_t is caught through the error code.
std::size_t korutl_enum_index_text(const char* text, std::size_t count) {
  const char* end = text + std::strlen(text);
  if (text == end) return count;
  for (const char* p = text; p != end; ++p) {
    if (*p < '0' || *p > '9') return count;  // digits only: no sign, no blank
  }
  std::size_t index = 0;
  const auto [ptr, ec] = std::from_chars(text, end, index, 10);
  if (ec != std::errc() || ptr != end || index >= count) return count;
  return index;
}

void korutl_enum_report(int at) {
  qrt_soft_assertion(kEnumParameterSource, at);
}

const KorString& korutl_enum_no_name() {
  // The static object outlives the call, so the returned reference stays valid.
  static const KorString empty;
  return empty;
}
}  // namespace kor_detail

std::size_t KorUtl_enum_index(const char* text, const KorPair<KorUtlEnum, KorString>* table, std::size_t count) {
  return kor_detail::korutl_enum_lookup(text, table, count);
}

void KorUtl_load_enum_parameter() {}
