// KorCurvedDiagnosisResult: an entity wrapping a curve that a shape diagnosis
// produced (a shadow border, a flat-region border), with the diagnosis value
// it was found at. Databases store the wrapped curve, not the wrapper.
#pragma once

#include "KorCgCurve.h"
#include "KorCgEntity.h"
#include "KorGeometryExport.h"

class KOR_GEOMETRY_API KorCurvedDiagnosisResult : public KorCgEntity {
  KOR_DECLARE_TYPE(KorCurvedDiagnosisResult, KorCgEntity)
 public:
  // Takes the curve over (may be null: an empty result, not valid).
  explicit KorCurvedDiagnosisResult(KorCgCurve* curve, double value = 0.0) : curve_(curve), value_(value) {}
  KorCurvedDiagnosisResult(const KorCurvedDiagnosisResult& other);
  KorCurvedDiagnosisResult& operator=(const KorCurvedDiagnosisResult&) = delete;
  ~KorCurvedDiagnosisResult() override;

  KorCurvedDiagnosisResult* clone() const override { return new KorCurvedDiagnosisResult(*this); }
  // Valid with a valid curve and a finite value.
  bool is_valid() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& transformation) override;

  const KorCgCurve* get_curve() const { return curve_; }
  KorCgCurve* get_curve() { return curve_; }
  double get_value() const { return value_; }

 private:
  KorCgCurve* curve_;  // owned
  double value_;
};
