// Boy's surface (Bryant-Kusner form) over polar coordinates (u angle, v
// radius) of the unit disk, scaled so that its sampled extent along the third
// axis is a chosen height: a test surface of intricate shape whose value and
// first derivatives are closed forms.
#pragma once

#include <cstdint>

#include "BLIXutlExport.h"
#include "KorInterval.h"
#include "Utl2MSurface.h"

class BLIX_UTL_API UtlBoySurface : public Utl2MSurface {
 public:
  // Empty intervals stand for u in [0, 2 pi] and v in [0, 1]. The scale is
  // set from a 50 x 50 sample so that its third coordinates span height.
  explicit UtlBoySurface(KorInterval u = KorInterval(1, 0), KorInterval v = KorInterval(1, 0), double height = 100,
                         double kappa = 2.236068, double delta = -0.5);
  UtlBoySurface(const UtlBoySurface&) = default;
  UtlBoySurface& operator=(const UtlBoySurface&) = default;
  ~UtlBoySurface() override = default;

  double scale() const { return sigma_; }

  double bend_param(KorSurfaceParDir dir, std::uint64_t index) const override;
  bool is_periodic(KorSurfaceParDir dir) const override;
  int bnd_transition_quality(KorSurfaceParDir dir) const override { return is_periodic(dir) ? 2 : -1; }
  void debug(KorJournal& journal, KorDebug level, int indent) const override;
  bool native_value(double u, double v, double* out) const override;
  // (1, 0) and (0, 1) only (neither the map nor the factor 10 applies).
  bool native_derivative(double u, double v, KorEvalLimit limit_u, KorEvalLimit limit_v, int order_u, int order_v,
                         double* out) const override;

 private:
  void deriv_u(double u, double v, double* out) const;
  void deriv_v(double u, double v, double* out) const;
  void derivative(double u, double v, bool along_u, double* out) const;

  double u_start_ = 0, u_end_ = 0, v_start_ = 0, v_end_ = 0;
  double sigma_ = 100;
  double kappa_;
  double delta_;
};
