// KorSSIResult: copy, validity and box of the two surface curves.
#include "KorSSIResult.h"

// Adds an owned second surface curve to the base result, whose own curve serves as the first.
KOR_DEFINE_TYPE(KorSSIResult);

// The second curve is cloned because each result deletes its own.
KorSSIResult::KorSSIResult(const KorSSIResult& other)
    : KorCurvedDiagnosisResult(other), second_(other.second_ ? other.second_->clone() : nullptr) {}

KorSSIResult::~KorSSIResult() {
  delete second_;
}

bool KorSSIResult::is_valid() const {
  // The base curve must also cast to a surface curve, so both curves are required.
  return KorCurvedDiagnosisResult::is_valid() && get_surface_curve(0) && second_ && second_->is_valid();
}

Kor3dBBox KorSSIResult::bbox() const {
  Kor3dBBox box = KorCurvedDiagnosisResult::bbox();
  // A missing second curve leaves the base box unchanged.
  if (second_) box.add(second_->bbox());
  return box;
}

const KorBrSurfaceCurve* KorSSIResult::get_surface_curve(int which) const {
  if (which == 0) return KorBrSurfaceCurve::cast(get_curve());
  return which == 1 ? second_ : nullptr;
}

KorBrSurfaceCurve* KorSSIResult::get_surface_curve(int which) {
  if (which == 0) return KorBrSurfaceCurve::cast(get_curve());
  return which == 1 ? second_ : nullptr;
}
