// KorCurvedDiagnosisResult: copy, validity, box and transformation of the
// wrapped curve.
#include "KorCurvedDiagnosisResult.h"

#include <cmath>

// Wraps one curve, which the result owns through a raw pointer, together with a number; a result
// without a curve is a legal state that counts as invalid.
KOR_DEFINE_TYPE(KorCurvedDiagnosisResult);

// The curve is cloned because each result deletes its own; sharing the pointer would delete it
// twice.
KorCurvedDiagnosisResult::KorCurvedDiagnosisResult(const KorCurvedDiagnosisResult& other)
    : KorCgEntity(other), curve_(other.curve_ ? other.curve_->clone() : nullptr), value_(other.value_) {}

KorCurvedDiagnosisResult::~KorCurvedDiagnosisResult() {
  delete curve_;
}

bool KorCurvedDiagnosisResult::is_valid() const {
  return curve_ && curve_->is_valid() && std::isfinite(value_);
}

Kor3dBBox KorCurvedDiagnosisResult::bbox() const {
  return curve_ ? curve_->bbox() : Kor3dBBox();
}

KorResult KorCurvedDiagnosisResult::transform(const Kor3dTransform& transformation) {
  if (!curve_) return KorResult::failure("no diagnosed curve to transform");
  return curve_->transform(transformation);
}
