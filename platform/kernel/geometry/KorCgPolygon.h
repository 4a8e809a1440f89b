// KorCgPolygon: a polyline through its points. Point i sits at parameter i, so
// the range is [0, n - 1] and parameter i + f (0 <= f <= 1) lies on segment i;
// beyond the ends the first and the last segment continue.
#pragma once

#include "KorArray.h"
#include "KorCgCurve.h"
#include "KorGeometryExport.h"

class KOR_GEOMETRY_API KorCgPolygon : public KorCgCurve {
  KOR_DECLARE_TYPE(KorCgPolygon, KorCgCurve)
 public:
  KorCgPolygon() = default;
  explicit KorCgPolygon(const KorArray<Kor3dPoint>& points);
  KorCgPolygon* clone() const override { return new KorCgPolygon(*this); }

  size_t n_points() const { return pts_.size(); }
  // Point i (an index beyond the points reports the hook and answers the origin).
  Kor3dPoint get_point(size_t i) const;
  const KorArray<Kor3dPoint>& points() const { return pts_; }
  KorResult set_point(size_t i, const Kor3dPoint& p);
  KorResult set_points(const KorArray<Kor3dPoint>& points);
  // Inserts a point before index `index` (index n_points() appends). The
  // parameter argument is accepted for the kernel's signature and not used: the
  // points keep their index parametrisation.
  KorResult add_point(const Kor3dPoint& p, const double* param = nullptr, size_t index = static_cast<size_t>(-1));
  KorResult remove_point(size_t i);
  // Removes the points at the given indices (any order, duplicates ignored).
  KorResult remove_points(const KorArray<int>& indices);
  // Parameter of point i.
  double get_param(size_t i) const { return static_cast<double>(i); }

  bool is_valid() const override { return pts_.size() >= 2; }
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& t) override;
  double start_param() const override { return 0.0; }
  double end_param() const override { return pts_.size() < 2 ? 0.0 : static_cast<double>(pts_.size() - 1); }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* p, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override;
  // Every inner point is a discontinuity of quality G1 and above.
  size_t n_discont(int quality) const override;
  double discont(size_t k, int quality) const override;
  KorResult reverse() override;
  KorResult trim_extend(const KorInterval& range) override;
  KorResult split_right(double t, KorCgCurve*& second) override;
  int degree() const override { return 1; }

 private:
  KorArray<Kor3dPoint> pts_;
};
