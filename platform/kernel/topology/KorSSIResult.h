// KorSSIResult: one branch of the intersection of two surfaces, as the curve
// on each of them. The first surface curve is the diagnosed curve of the
// base; the wrapper owns both curves, not their surfaces, which must outlive
// the result. Like every surface curve the result follows its surfaces: it
// refuses a transformation. Databases store the first curve.
#pragma once

#include "KorBrSurfaceCurve.h"
#include "KorCurvedDiagnosisResult.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorSSIResult : public KorCurvedDiagnosisResult {
  KOR_DECLARE_TYPE(KorSSIResult, KorCurvedDiagnosisResult)
 public:
  // Takes both curves over (either may be null: then not valid).
  KorSSIResult(KorBrSurfaceCurve* first, KorBrSurfaceCurve* second, double value = 0.0)
      : KorCurvedDiagnosisResult(first, value), second_(second) {}
  KorSSIResult(const KorSSIResult& other);
  KorSSIResult& operator=(const KorSSIResult&) = delete;
  ~KorSSIResult() override;

  KorSSIResult* clone() const override { return new KorSSIResult(*this); }
  // Valid with both curves valid and a finite value.
  bool is_valid() const override;
  // The box of both curves.
  Kor3dBBox bbox() const override;

  // The curve on the first (0) or second (1) surface; null for another index
  // or a missing curve.
  const KorBrSurfaceCurve* get_surface_curve(int which) const;
  KorBrSurfaceCurve* get_surface_curve(int which);

 private:
  KorBrSurfaceCurve* second_;  // owned
};
