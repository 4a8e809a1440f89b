// The parameter registry, the common parameter base, parameter text lines and
// number lists.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "KorAssert.h"
#include "KorUtlNumberText.h"
#include "KorUtlParameter.h"

namespace {
const char* const kParameterFactorySource = "blixutl.m/src/utl_parameter_factory";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtLineWithoutOneValue = 118;
constexpr int kAtQuoteInNameOrType = 171;
constexpr int kAtParenthesisMisplaced = 184;
constexpr int kAtCloseWithoutOpen = 193;
constexpr int kAtUnclosedQuoteOrParenthesis = 214;
constexpr int kAtUnknownType = 236;
constexpr int kAtValueUnread = 243;
constexpr int kAtNullParameterInList = 251;
constexpr int kAtListSeparator = 302;
constexpr int kAtListNumberRefused = 309;

// The registry: created by the first registration, never shortened or freed
// (creators stay registered until the process ends).
std::vector<KorUtlParameterCreator>*& registry() {
  static std::vector<KorUtlParameterCreator>* creators = nullptr;
  return creators;
}

// Scans one parameter line into name, type text and value text. Blanks outside
// double quotes are dropped; the first ':' before any '=' ends the name; every
// '=' ends the text before it (the value follows the last one); '(' is dropped,
// ')' ends the scan. The work area grows with the line, so no line is too long.
struct ParameterLine {
  std::string name;
  std::string type;
  std::string value;
};

ParameterLine split_line(const KorString& line) {
  std::string work;
  work.reserve(line.length());
  std::size_t colon = std::string::npos;
  std::size_t first_equal = std::string::npos;
  std::size_t last_equal = std::string::npos;
  bool quoted = false;
  bool open = false;
  for (const char c : line.view()) {
    if (c == ' ' && !quoted) continue;
    if (c == '"') {
      if (first_equal == std::string::npos) qrt_soft_assertion(kParameterFactorySource, kAtQuoteInNameOrType);
      quoted = !quoted;
      continue;
    }
    if (c == ':' && colon == std::string::npos && first_equal == std::string::npos) {
      colon = work.size();
      continue;
    }
    if (c == '=') {
      if (first_equal == std::string::npos) first_equal = work.size();
      last_equal = work.size();
      continue;
    }
    if (c == '(') {
      if (first_equal == std::string::npos || open)
        qrt_soft_assertion(kParameterFactorySource, kAtParenthesisMisplaced);
      open = true;
      continue;
    }
    if (c == ')') {
      if (!open) qrt_soft_assertion(kParameterFactorySource, kAtCloseWithoutOpen);
      open = false;
      break;
    }
    work += c;
  }
  if (quoted || open) qrt_soft_assertion(kParameterFactorySource, kAtUnclosedQuoteOrParenthesis);

  ParameterLine out;
  const std::size_t name_end = colon != std::string::npos ? colon : std::min(first_equal, work.size());
  out.name = work.substr(0, name_end);
  if (colon != std::string::npos) {
    const std::size_t type_end = first_equal != std::string::npos ? first_equal : work.size();
    out.type = work.substr(colon, type_end - colon);
  } else {
    out.type = out.name;
  }
  out.value = last_equal != std::string::npos ? work.substr(last_equal) : out.name;
  return out;
}

}  // namespace

KorUtlParameter::~KorUtlParameter() = default;

bool kor_detail::korutl_type_matches(const KorString& type, const char* own) {
  const std::size_t n = std::strlen(own);
  if (type.length() < 2 || n < 2 || type.data()[0] != own[0] || type.data()[1] != own[1]) return false;
  return type.length() == n && std::memcmp(type.data(), own, n) == 0;
}

KorUtlParameterObject::KorUtlParameterObject(KorUtlParameter::Category category, KorString type)
    : category_(category), type_(static_cast<KorString&&>(type)) {}

KorUtlParameterObject::~KorUtlParameterObject() = default;

KorUtlParameterFactory::KorUtlParameterFactory(KorUtlParameterCreator creator) : creator_(creator) {
  if (!creator) return;  // a null creator would be called by every lookup
  if (!registry()) registry() = new std::vector<KorUtlParameterCreator>();
  registry()->push_back(creator);
}

KorUtlParameter* KorUtlParameterFactory::create_parameter(KorString type) {
  if (!registry()) return nullptr;
  for (const KorUtlParameterCreator creator : *registry()) {
    if (KorUtlParameter* parameter = creator(type)) return parameter;
  }
  return nullptr;
}

std::size_t KorUtlParameterFactory::n_creators() {
  return registry() ? registry()->size() : 0;
}

KorUtlParameterCreator KorUtlParameterFactory::creator_at(std::size_t index) {
  return registry() && index < registry()->size() ? (*registry())[index] : nullptr;
}

void KorUtl_convert_parameter(const KorArray<KorUtlParameter*>& parameters, KorArray<KorString>& lines,
                              KorArray<KorString>& /*log*/) {
  lines.set_size(0);
  std::size_t n = 0;
  std::size_t t = 0;
  for (const KorUtlParameter* p : parameters) {
    if (!p) continue;
    n = std::max(n, p->name().length());
    t = std::max(t, p->type().length());
  }
  // A line is as long as its parts need: no value is ever cut. A parameter
  // that does not give exactly one value text keeps the classic form, blanks
  // after the "=" up to 511 characters.
  constexpr std::size_t kClassicLineLength = 511;
  KorArray<KorString> value;
  for (const KorUtlParameter* p : parameters) {
    if (!p) {
      qrt_soft_assertion(kParameterFactorySource, kAtNullParameterInList);
      continue;
    }
    std::string line(5, ' ');
    line += p->name().view();
    line.append(n - p->name().length(), ' ');
    line += " : ";
    line += p->type().view();
    line.append(t - p->type().length(), ' ');
    line += " = ";
    value.set_size(0);
    p->get_value_string(value);
    if (value.size() == 1) {
      line += '(';
      line += value[0].view();
      line += ')';
    } else {
      qrt_soft_assertion(kParameterFactorySource, kAtLineWithoutOneValue);
      if (line.size() < kClassicLineLength) line.append(kClassicLineLength - line.size(), ' ');
    }
    lines.append(KorString(std::move(line)));
  }
}

void KorUtl_convert_parameter(const KorArray<KorString>& lines, KorArray<KorUtlParameter*>& parameters,
                              KorArray<KorString>& /*log*/) {
  parameters.set_size(0);
  for (const KorString& line : lines) {
    const ParameterLine parts = split_line(line);
    KorUtlParameter* parameter = KorUtlParameterFactory::create_parameter(KorString(parts.type));
    if (!parameter) {
      qrt_soft_assertion(kParameterFactorySource, kAtUnknownType);
      continue;
    }
    parameter->set_name(KorString(parts.name));
    if (!parameter->set_value(parts.value.c_str())) qrt_soft_assertion(kParameterFactorySource, kAtValueUnread);
    parameters.append(parameter);
  }
}

void KorUtl_convert_array(const KorArray<int>& values, KorString& text) {
  text.clear();  // (not text = " ": GCC 12 warns falsely on that assignment, -Wrestrict)
  text.append(' ');
  for (std::size_t i = 0; i < values.size(); ++i) {
    text.append(values[i]);
    if (i + 1 < values.size()) text.append(',');
    text.append(' ');
  }
}

void KorUtl_convert_array(const KorArray<double>& values, KorString& text) {
  text.clear();  // (not text = " ": GCC 12 warns falsely on that assignment, -Wrestrict)
  text.append(' ');
  for (std::size_t i = 0; i < values.size(); ++i) {
    // "%.6g" when it reads back as the same double, else the shortest text
    // that does (KorString's choice of digits).
    text.append(values[i], 6, false);
    if (i + 1 < values.size()) text.append(',');
    text.append(' ');
  }
}

namespace {
// Reads comma-separated numbers with `read`: stops where no number reads; a
// character other than ',' after a number is reported and skipped; a number
// the type cannot hold ("99999999999", "1e999") or a non-finite one is
// reported and ends the list.
template <class T, class Reader>
bool read_number_list(const char* text, KorArray<T>& values, Reader read) {
  values.set_size(0);
  if (!text) return false;
  const char* p = text;
  for (;;) {
    T value{};
    const char* end = p;
    const korutl::NumberRead result = read(p, value, end);
    if (result == korutl::NumberRead::none) break;
    if (result != korutl::NumberRead::ok) {
      qrt_soft_assertion(kParameterFactorySource, kAtListNumberRefused);
      break;
    }
    values.append(value);
    if (*end == '\0') break;
    if (*end != ',') qrt_soft_assertion(kParameterFactorySource, kAtListSeparator);
    p = end + 1;
  }
  return !values.empty();
}
}  // namespace

bool KorUtl_convert_array(const char* text, KorArray<int>& values) {
  return read_number_list(text, values, korutl::read_int_decimal);
}

bool KorUtl_convert_array(const char* text, KorArray<double>& values) {
  return read_number_list(text, values, korutl::read_double);
}
