// KorCgEllipse: P(t) = center + cos(t) * axis_1 + sin(t) * axis_2 over a range of
// angles in radians. The axes are two conjugate semi-diameters; normalize()
// turns them into the principal semi-axes (perpendicular, axis_1 the longer)
// and shifts the parameter range so that the shape and its points stay.
#pragma once

#include "KorCgCurve.h"
#include "KorGeometryExport.h"

class KOR_GEOMETRY_API KorCgEllipse : public KorCgCurve {
  KOR_DECLARE_TYPE(KorCgEllipse, KorCgCurve)
 public:
  KorCgEllipse() = default;
  KorCgEllipse(double start, double end, const Kor3dPoint& center, const Kor3dVector& axis1, const Kor3dVector& axis2);
  KorCgEllipse* clone() const override { return new KorCgEllipse(*this); }

  const Kor3dPoint& center() const { return center_; }
  const Kor3dVector& axis_1() const { return a1_; }
  const Kor3dVector& axis_2() const { return a2_; }
  // Unit normal axis_1 x axis_2 (zero vector for degenerate axes).
  Kor3dVector plane_normal() const;
  KorResult normalize();

  bool is_valid() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& t) override;
  double start_param() const override { return start_; }
  double end_param() const override { return end_; }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override;
  bool periodic() const override { return true; }
  KorResult reverse() override;
  KorResult trim_extend(const KorInterval& range) override;

 private:
  double start_ = 0.0;
  double end_ = 6.283185307179586;
  Kor3dPoint center_;
  Kor3dVector a1_{1.0, 0.0, 0.0};
  Kor3dVector a2_{0.0, 1.0, 0.0};
};
