// 3D value parameters: conversions between the kernel's 3D values and arrays
// of doubles, and the shared parts of the parameter template.
#include "KorUtl3dParameter.h"

#include "KorAssert.h"

namespace {
const char* const k3dParameterSource = "blixutl.m/src/utl_3d_parameter";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFewerThanThree = 41;
constexpr int kAtLineHasNoArrayForm = 77;

bool three(const KorArray<double>& values) {
  if (values.size() >= 3) return true;
  qrt_soft_assertion(k3dParameterSource, kAtFewerThanThree);
  return false;
}
}  // namespace

KorUtl3dReference::KorUtl3dReference(KorString type)
    : KorUtlParameterObject(KorUtlParameter::geometry_3d, static_cast<KorString&&>(type)) {}

KorUtl3dReference::~KorUtl3dReference() = default;

void KorUtl_set_value(const KorArray<double>& values, Kor3dPoint& p) {
  if (three(values)) p = Kor3dPoint(values[0], values[1], values[2]);
}

void KorUtl_set_value(const KorArray<double>& values, Kor3dVector& v) {
  if (three(values)) v = Kor3dVector(values[0], values[1], values[2]);
}

void KorUtl_set_value(const KorArray<double>& values, Kor3dDirection& d) {
  if (three(values)) d = Kor3dVector(values[0], values[1], values[2]).direction();
}

void KorUtl_set_value(const KorArray<double>&, Kor3dLine&) {
  qrt_soft_assertion(k3dParameterSource, kAtLineHasNoArrayForm);
}

void KorUtl_get_value(const Kor3dPoint& p, KorArray<double>& values) {
  values = {p.x(), p.y(), p.z()};
}

void KorUtl_get_value(const Kor3dVector& v, KorArray<double>& values) {
  values = {v.x(), v.y(), v.z()};
}

void KorUtl_get_value(const Kor3dDirection& d, KorArray<double>& values) {
  values = {d.x(), d.y(), d.z()};
}

void KorUtl_get_value(const Kor3dLine&, KorArray<double>&) {
  qrt_soft_assertion(k3dParameterSource, kAtLineHasNoArrayForm);
}

namespace kor_detail {
void kor3d_line_has_no_array_form() {
  qrt_soft_assertion(k3dParameterSource, kAtLineHasNoArrayForm);
}

bool kor3d_read_three(const char* text, KorArray<double>& values) {
  if (!KorUtl_convert_array(text, values)) return false;
  return three(values);
}
}  // namespace kor_detail

void KorUtl_load_3d_parameter() {}
