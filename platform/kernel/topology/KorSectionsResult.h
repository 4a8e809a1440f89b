// KorSectionsResult: a section found by a diagnosis (a plane section, an
// iso line) as a curve on the surface it was found on. The surface curve is
// the diagnosed curve itself: the wrapper owns it, not its surface, which
// must outlive the result. Databases store the curve, not the wrapper.
#pragma once

#include "KorBrSurfaceCurve.h"
#include "KorCurvedDiagnosisResult.h"
#include "KorTopologyExport.h"

class KOR_TOPOLOGY_API KorSectionsResult : public KorCurvedDiagnosisResult {
  KOR_DECLARE_TYPE(KorSectionsResult, KorCurvedDiagnosisResult)
 public:
  // Takes the surface curve over (may be null: an empty result, not valid).
  explicit KorSectionsResult(KorBrSurfaceCurve* curve, double value = 0.0) : KorCurvedDiagnosisResult(curve, value) {}
  KorSectionsResult(const KorSectionsResult& other) = default;
  KorSectionsResult& operator=(const KorSectionsResult&) = delete;
  ~KorSectionsResult() override = default;

  KorSectionsResult* clone() const override { return new KorSectionsResult(*this); }

  // The section on its surface (null for an empty result).
  const KorBrSurfaceCurve* get_surface_curve() const { return KorBrSurfaceCurve::cast(get_curve()); }
  KorBrSurfaceCurve* get_surface_curve() { return KorBrSurfaceCurve::cast(get_curve()); }
};
