// Built-in parameters: bool, int, double and int[] with their text forms.
#include "KorUtlBuiltinParameter.h"

#include <cstring>

#include "KorAssert.h"
#include "KorUtlNumberText.h"

namespace {
// Holds one bool, int, double or int[] value behind the common parameter interface, with
// conversion from and to text. A creator returns a new object only for its exact type name and
// null otherwise, which lets the registry ask one creator after another. Reading changes the
// stored value only once the text is accepted, so refused text leaves the old value in place.
// Printing passes through set_one, because the line writer puts a value in parentheses only when
// it receives exactly one text.
const char* const kBuiltinParameterSource = "blixutl.m/src/utl_builtin_parameter";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtIntUnread = 211;
constexpr int kAtDoubleUnread = 287;

// Folds only the ASCII letters, so the result does not depend on the locale. The loop ends with
// the shorter text, and the last comparison then holds only if both ended: "TRUE" against "TRUEX"
// compares the terminator with 'X' and fails.
bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    const char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 'a' + 'A') : *a;
    const char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 'a' + 'A') : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Resizing to 1 replaces whatever number of texts the caller's array held before.
void set_one(KorArray<KorString>& out, KorString text) {
  out.set_size(1);
  out[0] = static_cast<KorString&&>(text);
}
}  // namespace

// ---- bool

KorUtlBoolParameter::KorUtlBoolParameter(bool value)
    : KorUtlParameterObject(KorUtlParameter::builtin, type_name_), value_(value) {}

KorUtlBoolParameter::KorUtlBoolParameter(KorString name, bool value) : KorUtlBoolParameter(value) {
  set_name(name);
}

KorUtlBoolParameter::~KorUtlBoolParameter() = default;

// Null means that the type belongs to another creator; a new object passes to the caller, who must
// delete it.
KorUtlParameter* KorUtlBoolParameter::create_instance(KorString type) {
  return kor_detail::korutl_type_matches(type, type_name_) ? new KorUtlBoolParameter() : nullptr;
}

bool KorUtlBoolParameter::set_value(const char* text) {
  // Empty text must be refused before the searches below: strchr also finds the terminator of the
  // string it searches, so a '\0' would count as a sign for true.
  if (!text || !text[0]) return false;
  if (!text[1]) {
    if (std::strchr("1Tt", text[0])) {
      value_ = true;
      return true;
    }
    if (std::strchr("0Ff", text[0])) {
      value_ = false;
      return true;
    }
    return false;
  }
  // Longer texts must match as a whole and blanks are not trimmed, so " TRUE" and "TRUEX" are both
  // refused.
  if (equal_ignoring_case(text, "TRUE")) {
    value_ = true;
    return true;
  }
  if (equal_ignoring_case(text, "FALSE")) {
    value_ = false;
    return true;
  }
  return false;
}

void KorUtlBoolParameter::get_value_string(KorArray<KorString>& out) const {
  set_one(out, value_ ? "TRUE" : "FALSE");
}

// ---- int

KorUtlIntParameter::KorUtlIntParameter(int value)
    : KorUtlParameterObject(KorUtlParameter::builtin, type_name_), value_(value) {}

KorUtlIntParameter::KorUtlIntParameter(KorString name, int value) : KorUtlIntParameter(value) {
  set_name(name);
}

KorUtlIntParameter::~KorUtlIntParameter() = default;

KorUtlParameter* KorUtlIntParameter::create_instance(KorString type) {
  return kor_detail::korutl_type_matches(type, type_name_) ? new KorUtlIntParameter() : nullptr;
}

// The prefix chooses the base: "0x1A" gives 26 and "010" gives 8. What follows the number is not
// examined, so "12abc" gives 12. Null is refused without a report, while unreadable or
// out-of-range text is reported.
bool KorUtlIntParameter::set_value(const char* text) {
  if (!text) return false;
  int value = 0;
  const char* end = text;
  if (korutl::read_int_any_base(text, value, end) != korutl::NumberRead::ok) {
    qrt_soft_assertion(kBuiltinParameterSource, kAtIntUnread);
    return false;
  }
  value_ = value;
  return true;
}

void KorUtlIntParameter::get_value_string(KorArray<KorString>& out) const {
  KorString text;
  text.append(value_);
  set_one(out, text);
}

// ---- double

KorUtlDoubleParameter::KorUtlDoubleParameter(double value)
    : KorUtlParameterObject(KorUtlParameter::builtin, type_name_), value_(value) {}

KorUtlDoubleParameter::KorUtlDoubleParameter(KorString name, double value) : KorUtlDoubleParameter(value) {
  set_name(name);
}

KorUtlDoubleParameter::~KorUtlDoubleParameter() = default;

KorUtlParameter* KorUtlDoubleParameter::create_instance(KorString type) {
  return kor_detail::korutl_type_matches(type, type_name_) ? new KorUtlDoubleParameter() : nullptr;
}

// Takes the leading number and ignores the rest, so "1,5" gives 1. Overflowing text such as
// "1e999" and the non-finite "inf" and "nan" are reported and refused.
bool KorUtlDoubleParameter::set_value(const char* text) {
  if (!text) return false;
  double value = 0.0;
  const char* end = text;
  if (korutl::read_double(text, value, end) != korutl::NumberRead::ok) {
    qrt_soft_assertion(kBuiltinParameterSource, kAtDoubleUnread);
    return false;
  }
  value_ = value;
  return true;
}

// Six decimals are used when they read back as the same double, as in "1.500000"; otherwise the
// shortest exact text is used, as in "1e-07".
void KorUtlDoubleParameter::get_value_string(KorArray<KorString>& out) const {
  set_one(out, KorString(korutl::double_text(value_)));
}

// ---- int[]

KorUtlIntArrayParameter::KorUtlIntArrayParameter(const KorArray<int>* values)
    : KorUtlParameterObject(KorUtlParameter::builtin, type_name_) {
  // A null pointer stands for an empty list.
  if (values) values_ = *values;
}

KorUtlIntArrayParameter::KorUtlIntArrayParameter(KorString name, const KorArray<int>* values)
    : KorUtlIntArrayParameter(values) {
  set_name(name);
}

KorUtlIntArrayParameter::~KorUtlIntArrayParameter() = default;

KorUtlParameter* KorUtlIntArrayParameter::create_instance(KorString type) {
  return kor_detail::korutl_type_matches(type, type_name_) ? new KorUtlIntArrayParameter() : nullptr;
}

// Text that holds no number leaves the values as they were (a failed read
// never changes a parameter).
bool KorUtlIntArrayParameter::set_value(const char* text) {
  // The conversion empties its output before it reads, so it works on a local list; reading
  // straight into the member would lose the old values on failure. Numbers here are decimal, so
  // "010,2" gives 10 and 2, unlike the single int.
  KorArray<int> values;
  if (!KorUtl_convert_array(text, values)) return false;
  values_ = static_cast<KorArray<int>&&>(values);
  return true;
}

// The whole list becomes one text, " 1, 2, 3 " for three numbers and a single blank for none.
void KorUtlIntArrayParameter::get_value_string(KorArray<KorString>& out) const {
  KorString text;
  KorUtl_convert_array(values_, text);
  set_one(out, text);
}

void KorUtl_load_builtin_parameter() {}
