// Key-point modifications: construction, complement and symmetry step
// (kordmkpmod), and the four modify steps (kordmkpmod_i).
#include "KorDMKPMod.h"

#include <cmath>
#include <cstdlib>

#include "KorAssert.h"
#include "KorBrSurfaceCurve.h"
#include "KorDMFastOps.h"
#include "KorDMGeometry.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNullComplement = 63;
constexpr int kAtComplementSet = 64;
constexpr int kAtNoSymmetric = 73;
constexpr int kAtNoComplement = 74;
constexpr int kAtMissingWeight = 60;
constexpr int kAtWeightLine = 100;
constexpr int kAtVectorLine = 140;
constexpr int kAtAngleLine = 181;

constexpr const char* kKPModSource = "kordmkpmod";
constexpr const char* kKPModSourceInline = "kordmkpmod_i";

// base^|exponent| by repeated squaring, the reciprocal for a negative exponent.
double weight_power(double base, int exponent) {
  // For base 3 and exponent 5 (binary 101) the loop multiplies in 3, skips 9, then multiplies in
  // 81, giving 243. Exponent -2 on base 2 gives 1/4, and exponent 0 gives 1 for any base.
  unsigned int n = static_cast<unsigned int>(std::abs(static_cast<long>(exponent)));
  double result = 1.0;
  double square = base;
  while (n) {
    if (n & 1u) result *= square;
    square *= square;
    n >>= 1u;
  }
  return exponent < 0 ? 1.0 / result : result;
}

}  // namespace

// res_, difference_ and target_ are built with the library's statics.
KorDMGeometry* KorDMKPMod::object_ = nullptr;
// Shared by all instances, as are the other statics used in place: two modifications must not run
// at the same time.
KorDMPar* KorDMKPMod::par_ = nullptr;

// Takes over the key point and nulls the caller's pointer. origin keeps the position at
// construction, and the modify steps measure from it, so repeated calls do not add up.
KorDMKPMod::KorDMKPMod(const KorCgEntity& entity, KorDMKP*& kp, int i, int j) : key_point(kp) {
  kp = nullptr;
  if (key_point) origin = key_point->geometry(entity);
  exponents.append(i);
  exponents.append(j);
}

// Both key points are owned here, since the constructor and set_complement took them from their
// callers.
KorDMKPMod::~KorDMKPMod() {
  delete key_point;
  delete complement;
}

// Takes over the partner and nulls the caller's pointer; an earlier complement is destroyed. A
// null partner is reported but still stored, which leaves no complement.
void KorDMKPMod::set_complement(KorDMKP*& partner) {
  if (!partner) qrt_soft_assertion(kKPModSource, kAtNullComplement);
  if (complement) {
    qrt_soft_assertion(kKPModSource, kAtComplementSet);
    delete complement;
  }
  complement = partner;
  partner = nullptr;
}

// Reads the key point's current position, so the key point must be placed first. Normally the
// complement goes to the mirror image; when it equals the key point, the point is its own partner
// and is put at its plane image instead.
void KorDMKPMod::symmetrize(const KorCgEntity& entity, const KorDMPropertySymmetric* symmetric) {
  if (!symmetric) qrt_soft_assertion(kKPModSource, kAtNoSymmetric);
  if (!complement) qrt_soft_assertion(kKPModSource, kAtNoComplement);
  if (!symmetric || !complement || !key_point) return;
  auto& target = const_cast<KorCgEntity&>(entity);
  const Kor3dPoint point = key_point->geometry(entity);
  if (complement->is_equal(*key_point))
    key_point->set_geometry(target, symmetric->get_plane_image(point));
  else
    complement->set_geometry(target, symmetric->get_image(point));
}

// Computes x^i * y^j from the first two weights. With weights {0.5, 2} and exponents 2 and 1 this
// is 0.25 * 2 = 0.5; with only {0.5} it is 0.25, after a report.
double KorDMKPMod::weight_factor(const KorArray<double>& weights) const {
  const int i = exponents.size() > 0 ? exponents[0] : 0;
  const int j = exponents.size() > 1 ? exponents[1] : 0;
  // A weight the caller did not give counts as 1.
  if (weights.size() < 2) qrt_soft_assertion(kKPModSourceInline, kAtMissingWeight);
  const double x = weights.size() > 0 ? weights[0] : 1.0;
  const double y = weights.size() > 1 ? weights[1] : 1.0;
  return weight_power(x, i) * weight_power(y, j);
}

// Brings the key point to target_, which the calling modify must have set just before. Most
// entities take the 3D position directly; a surface curve has its key points in the surface's
// parameters, so the position is first turned into u and v by an intersection.
void KorDMKPMod::place(const KorCgEntity& entity, KorDMFastOps* fast_ops, Kor3dLine* line,
                       const KorDMPropertySymmetric* symmetric, int line_failed) {
  auto& target = const_cast<KorCgEntity&>(entity);
  if (!KorBrSurfaceCurve::cast(&entity)) {
    if (key_point) key_point->set_geometry(target, target_);
    if (symmetric) symmetrize(entity, symmetric);
    return;
  }
  if (!fast_ops || !line) return;
  object_ = nullptr;
  par_ = nullptr;
  // Only the direction of the caller's line is used: the line intersected passes through target_.
  fast_ops->intersect_with_a_line(target_, line->vector(), res_, object_, par_, difference_, 0, nullptr, nullptr, true);
  if (res_.failed()) qrt_soft_assertion(kKPModSourceInline, line_failed);
  if (par_) {
    if (key_point) {
      // Only a surface parameter carries u and v; with any other kind the key point stays where it
      // is.
      if (const auto* surface_par = dynamic_cast<const KorDMSurfacePar*>(par_)) {
        const KorUVPar& uv = surface_par->get_uv();
        key_point->set_geometry(target, Kor3dPoint(uv.u(), uv.v(), 0.0));
      }
    }
    // The hit parameter is the caller's in every case.
    delete par_;
    // The pointer is static, so leaving it set would let it dangle beyond this call.
    par_ = nullptr;
  }
}

// Does the symmetry step alone: the key point stays put unless it is its own complement.
void KorDMKPModProperty::modify(const KorCgEntity& entity, const Kor3dVector&, double, const KorArray<double>&,
                                KorDMFastOps*, Kor3dLine*, const KorDMPropertySymmetric* symmetric) {
  if (symmetric) symmetrize(entity, symmetric);
}

void KorDMKPModWeight::modify(const KorCgEntity& entity, const Kor3dVector& vector, double,
                              const KorArray<double>& weights, KorDMFastOps* fast_ops, Kor3dLine* line,
                              const KorDMPropertySymmetric* symmetric) {
  // With origin at zero, a factor of 0.5 from the weights, weight 4 and vector (1, 0, 0), the
  // target is (2, 0, 0).
  target_ = origin + (weight_factor(weights) * weight) * vector;
  place(entity, fast_ops, line, symmetric, kAtWeightLine);
}

void KorDMKPModVector::modify(const KorCgEntity& entity, const Kor3dVector&, double factor,
                              const KorArray<double>& weights, KorDMFastOps* fast_ops, Kor3dLine* line,
                              const KorDMPropertySymmetric* symmetric) {
  // Same formula as the weight variant, but the direction is the stored vector_ and the scale is
  // the caller's factor; the caller's vector is ignored.
  target_ = origin + (weight_factor(weights) * factor) * vector_;
  place(entity, fast_ops, line, symmetric, kAtVectorLine);
}

// Splits the way from p to the key point once, so that modify can rotate about the axis through p
// along d with a sine and a cosine. The base constructor must run first, because it sets origin.
KorDMKPModAngle::KorDMKPModAngle(const KorCgEntity& entity, KorDMKP*& kp, double a, const Kor3dPoint& p,
                                 const Kor3dDirection& d, int i, int j)
    : KorDMKPMod(entity, kp, i, j), angle(a) {
  const Kor3dVector r = origin - p;
  // Taking off the part along d leaves the part perpendicular to the axis, which is right only for
  // a d of unit length.
  radial = r - (r % d.vector()) * d.vector();
  // The order of the factors sets the sense of rotation; swapping them would turn the other way.
  tangential = d.vector() * r;
}

void KorDMKPModAngle::modify(const KorCgEntity& entity, const Kor3dVector&, double factor,
                             const KorArray<double>& weights, KorDMFastOps* fast_ops, Kor3dLine* line,
                             const KorDMPropertySymmetric* symmetric) {
  const double theta = weight_factor(weights) * angle * factor;
  // The part along the axis cancels out, so the offset needs only these two vectors. With the z
  // axis through zero and origin (1, 0, 0), radial is (1, 0, 0) and tangential (0, 1, 0); theta =
  // pi/2 gives (0, 1, 0), and theta = 0 gives origin back. theta is in radians.
  target_ = origin + (std::cos(theta) - 1.0) * radial + std::sin(theta) * tangential;
  place(entity, fast_ops, line, symmetric, kAtAngleLine);
}
