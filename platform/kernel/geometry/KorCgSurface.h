// Surfaces of the kernel: the evaluation interface (KorCgSurfaceEval: uv range,
// position, partial derivatives up to third order, unit normal, closure), the
// abstract surface entity KorCgSurface (isoparametric curves, trimming and
// extension, reversal and exchange of the parameter directions) and the plane.
#pragma once

#include "KorArray.h"
#include "KorCg.h"
#include "KorCgEntity.h"
#include "KorCgJets.h"
#include "KorGeometryExport.h"
#include "KorInterval.h"
#include "KorSbBasisFuns.h"
#include "KorUVPar.h"

class KorCgCurve;

class KOR_GEOMETRY_API KorCgSurfaceEval {
 public:
  virtual ~KorCgSurfaceEval() = default;

  virtual KorUVPar uv_min() const = 0;
  virtual KorUVPar uv_max() const = 0;
  // Position and all partial derivatives up to total order `order` (0..3) at
  // uv into the jet; at a discontinuity the limits choose the sides.
  virtual void evaluate_jet(const KorUVPar& uv, KorCgSurfaceJet& jet, int order = 1,
                            KorEvalLimit limit_u = KorEvalFromRight, KorEvalLimit limit_v = KorEvalFromRight) const = 0;

  KorInterval range_u() const { return KorInterval(uv_min().u(), uv_max().u()); }
  KorInterval range_v() const { return KorInterval(uv_min().v(), uv_max().v()); }
  virtual Kor3dPoint position(const KorUVPar& uv) const;
  // Position and first partials (null outputs skipped).
  virtual void evaluate(const KorUVPar& uv, Kor3dPoint* p, Kor3dVector* du = nullptr, Kor3dVector* dv = nullptr) const;
  // Unit normal Su x Sv. Where Su x Sv vanishes (a side collapsed to a
  // pole) the limit of the normal from inside the parameter range, from the
  // second-order terms; false (normal untouched) where that vanishes too.
  virtual bool normal(const KorUVPar& uv, Kor3dVector& n) const;
  Kor3dVector normal(const KorUVPar& uv) const {
    Kor3dVector n;
    normal(uv, n);
    return n;
  }
  // Inside the uv range, widened by the tolerance.
  bool in_range(const KorUVPar& uv, double tolerance = 0.0) const;
  // The boundary curves at u-min and u-max (closed_u) or v-min and v-max
  // (closed_v) coincide (sampled within the point tolerance).
  virtual bool closed_u() const;
  virtual bool closed_v() const;
  virtual bool periodic_u() const { return false; }
  virtual bool periodic_v() const { return false; }
  // Parameter resolution per direction (point tolerance / largest speed).
  virtual KorUVVec same_par_tol() const;
};

class KOR_GEOMETRY_API KorCgSurface : public KorCgEntity, public KorCgSurfaceEval {
  KOR_DECLARE_TYPE(KorCgSurface, KorCgEntity)
 public:
  KorCgSurface() = default;
  KorCgSurface(const KorCgSurface&) = default;
  KorCgSurface& operator=(const KorCgSurface&) = default;
  KorCgSurface* clone() const override = 0;

  // Isoparametric curve: kind 1 keeps v = value (the curve runs in u), kind 0
  // keeps u = value (the curve runs in v). A new curve owned by the caller.
  virtual KorResult extract_isoparametric_curve(int kind, double value, KorCgCurve*& curve) const = 0;
  // Restricts or extends the surface to the given ranges (each increasing).
  virtual KorResult trim_extend(const KorInterval& u, const KorInterval& v) = 0;
  virtual KorResult reverse_u() = 0;
  virtual KorResult reverse_v() = 0;
  // Exchanges the parameter directions (the normal flips).
  virtual KorResult swap_uv() = 0;
  virtual int degree_u() const { return -1; }
  virtual int degree_v() const { return -1; }
  virtual bool is_rational() const { return false; }
};

// KorCgPlane: P(u, v) = basepoint + u * u_axis + v * v_axis over a uv range
// ([0, 1] x [0, 1] when no range is given).
class KOR_GEOMETRY_API KorCgPlane : public KorCgSurface {
  KOR_DECLARE_TYPE(KorCgPlane, KorCgSurface)
 public:
  KorCgPlane() = default;
  KorCgPlane(const Kor3dPoint& base, const Kor3dVector& u_axis, const Kor3dVector& v_axis,
             const KorInterval* u_range = nullptr, const KorInterval* v_range = nullptr);
  KorCgPlane* clone() const override { return new KorCgPlane(*this); }

  const Kor3dPoint& basepoint() const { return base_; }
  const Kor3dVector& u_axis() const { return u_; }
  const Kor3dVector& v_axis() const { return v_; }

  bool is_valid() const override;
  Kor3dBBox bbox() const override;
  KorResult transform(const Kor3dTransform& t) override;
  KorUVPar uv_min() const override { return KorUVPar(ur_.start(), vr_.start()); }
  KorUVPar uv_max() const override { return KorUVPar(ur_.end(), vr_.end()); }
  void evaluate_jet(const KorUVPar& uv, KorCgSurfaceJet& jet, int order = 1, KorEvalLimit limit_u = KorEvalFromRight,
                    KorEvalLimit limit_v = KorEvalFromRight) const override;
  KorResult extract_isoparametric_curve(int kind, double value, KorCgCurve*& curve) const override;
  KorResult trim_extend(const KorInterval& u, const KorInterval& v) override;
  KorResult reverse_u() override;
  KorResult reverse_v() override;
  KorResult swap_uv() override;
  int degree_u() const override { return 1; }
  int degree_v() const override { return 1; }

 private:
  Kor3dPoint base_;
  Kor3dVector u_{1.0, 0.0, 0.0};
  Kor3dVector v_{0.0, 1.0, 0.0};
  KorInterval ur_{0.0, 1.0};
  KorInterval vr_{0.0, 1.0};
};
