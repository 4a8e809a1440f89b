// The uv circle on a surface as an exact curve.
#include "KorCgTestSurfaceCurve.h"

#include <cmath>

#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorCgSurfaceJet.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

// Holds no geometry of its own: each evaluation maps the parameter to a uv point on the circle and
// pushes the derivatives through the surface's partials.
class UVCircleCurve : public KorCgCurve {
 public:
  UVCircleCurve(const KorCgSurface* s, const KorUVPar& c, double ru, double rv) : s_(s), c_(c), ru_(ru), rv_(rv) {}
  // The copy keeps the direction flag and refers to the same surface.
  UVCircleCurve* clone() const override { return new UVCircleCurve(*this); }
  bool is_valid() const override { return s_ != nullptr; }
  Kor3dBBox bbox() const override {
    Kor3dBBox box;
    for (int k = 0; k <= 64; ++k) box.add(position(kTwoPi * k / 64.0));
    return box;
  }
  // Refused because the points come from the surface, which this curve only reads.
  KorResult transform(const Kor3dTransform&) override { return KorResult::failure("uv circle: fixed"); }
  double start_param() const override { return 0.0; }
  double end_param() const override { return kTwoPi; }
  void evaluate(double t, KorEvalLimit, Kor3dPoint* p, Kor3dVector* d1, Kor3dVector* d2,
                Kor3dVector* d3) const override {
    // Reversal walks the circle at angle 2 pi - t, so first derivatives change sign. Second
    // derivatives carry the sign squared and need no factor. Reversed at t = pi/2, a is 3 pi/2 and
    // du is -ru.
    const double sign = reversed_ ? -1.0 : 1.0;
    const double a = reversed_ ? kTwoPi - t : t;
    const double u = c_.u() + ru_ * std::cos(a), v = c_.v() + rv_ * std::sin(a);
    const double du = -ru_ * std::sin(a) * sign, dv = rv_ * std::cos(a) * sign;
    const double ddu = -ru_ * std::cos(a), ddv = -rv_ * std::sin(a);
    KorCgSurfaceJet jet;
    s_->evaluate_jet(KorUVPar(u, v), jet, 2);
    if (p) *p = jet.position();
    if (d1) *d1 = jet.du() * du + jet.dv() * dv;
    // The chain rule to second order: the terms with ddu and ddv add the bending of the uv circle
    // itself to that of the surface.
    if (d2)
      *d2 =
          jet.duu() * (du * du) + jet.duv() * (2.0 * du * dv) + jet.dvv() * (dv * dv) + jet.du() * ddu + jet.dv() * ddv;
    if (d3) *d3 = Kor3dVector();
  }
  // The range stays [0, 2 pi] and both ends stay at the same point, because the circle is closed.
  // A second call restores the first direction.
  KorResult reverse() override {
    reversed_ = !reversed_;
    return KorResult::success();
  }
  KorResult trim_extend(const KorInterval&) override { return KorResult::failure("uv circle: fixed range"); }

 private:
  const KorCgSurface* s_;
  KorUVPar c_;
  double ru_, rv_;
  bool reversed_ = false;
};
}  // namespace

KorCgCurve* KorCgTest_make_uv_circle_curve(const KorCgSurface* surface, const KorUVPar& centre, double radius_u,
                                           double radius_v) {
  return new UVCircleCurve(surface, centre, radius_u, radius_v);
}
