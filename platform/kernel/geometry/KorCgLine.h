// KorCgLine: the straight line P(t) = root + t * direction over a parameter
// range ([0, 1] unless trimmed: the constructor's vector reaches the end).
#pragma once

#include "KorCgCurve.h"
#include "KorGeometryExport.h"

class KOR_GEOMETRY_API KorCgLine : public KorCgCurve {
  KOR_DECLARE_TYPE(KorCgLine, KorCgCurve)
 public:
  KorCgLine() = default;
  KorCgLine(const Kor3dPoint& root, const Kor3dVector& direction, const KorInterval& range = KorInterval(0.0, 1.0));
  KorCgLine* clone() const override { return new KorCgLine(*this); }

  const Kor3dPoint& root_point() const { return root_; }
  // The defining vector (not normalised); direction(t) is the unit tangent.
  const Kor3dVector& direction() const { return dir_; }
  using KorCgCurveDefaultEval::direction;

  bool is_valid() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& t) override;
  double start_param() const override { return range_.start(); }
  double end_param() const override { return range_.end(); }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override;
  KorResult reverse() override;
  KorResult trim_extend(const KorInterval& range) override;
  int degree() const override { return 1; }

 private:
  Kor3dPoint root_;
  Kor3dVector dir_{1.0, 0.0, 0.0};
  KorInterval range_{0.0, 1.0};
};
