/*
 * Describes a picked spot on a modeller object, either by a parameter on its entity or by a
 * weighted set of key points, and turns it back into a point on request. geometry() evaluates
 * against the object's working entity, or the stored one when second is set, so the answer follows
 * the entity rather than a frozen position. Both kinds own their parameter or key points:
 * destructors delete them and copies clone them.
 */
#include "KorDMPickInfo.h"

#include <algorithm>
#include <cmath>

#include "KorDMGeometry.h"
#include "KorDMObject.h"

bool KorDMPickInfo::get_normal(Kor3dDirection&) const {
  return false;
}

bool KorDMPickInfo::get_tangent(Kor3dVector&) const {
  return false;
}

KorDMPickPT::KorDMPickPT(KorDMObject* object, KorDMPar* par, const Kor3dPoint& position)
    : KorDMPickInfo(object), par_(par), position_(position) {}

KorDMPickPT::KorDMPickPT(const KorDMPickPT& other)
    : KorDMPickInfo(other), par_(other.par_ ? other.par_->clone() : nullptr), position_(other.position_) {}

KorDMPickPT::~KorDMPickPT() {
  delete par_;
}

KorDMPickPT* KorDMPickPT::clone() const {
  return new KorDMPickPT(*this);
}

// The caller receives a separate clone and has to delete it; null means that the pick has no
// parameter.
KorDMPar* KorDMPickPT::parameter() const {
  return par_ ? par_->clone() : nullptr;
}

bool KorDMPickPT::get_normal(Kor3dDirection& normal) const {
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  const auto* surface_par = dynamic_cast<const KorDMSurfacePar*>(par_);
  if (!entity || !surface_par) return false;
  Kor3dVector n;
  // The negated comparison rejects a NaN length as well as a zero one; normal stays untouched on
  // failure.
  if (!surface_par->srf_evaluate(*entity, nullptr, &n, nullptr, nullptr) || !(n.length() > 0.0)) return false;
  normal = Kor3dDirection(n);
  return true;
}

Kor3dPoint KorDMPickPT::geometry(bool second) const {
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? (second ? object->get_stored_entity() : object->get_working_entity()) : nullptr;
  Kor3dPoint point;
  if (entity && par_ && par_->evaluate(*entity, point)) return point;
  return position_;
}

int KorDMPickPT::set_mode(int) {
  return 0;
}

KorDMPickKP::KorDMPickKP(KorDMObject* object, KorArray<KorDMKP*> key_points, KorArray<double> values)
    : KorDMPickInfo(object) {
  // Takes over the key points. A null one is skipped together with its value, so that index i
  // names the same pair in both arrays.
  for (std::size_t i = 0; i < key_points.size(); ++i) {
    if (!key_points[i]) continue;
    key_points_.append(key_points[i]);
    const double value = i < values.size() ? values[i] : 0.0;
    values_.append(std::isfinite(value) ? value : 0.0);
  }
}

KorDMPickKP::KorDMPickKP(const KorDMPickKP& other) : KorDMPickInfo(other), values_(other.values_) {
  for (const KorDMKP* kp : other.key_points_) key_points_.append(kp->clone());
}

KorDMPickKP::~KorDMPickKP() {
  for (KorDMKP* kp : key_points_) delete kp;
}

KorDMPickKP* KorDMPickKP::clone() const {
  return new KorDMPickKP(*this);
}

Kor3dPoint KorDMPickKP::geometry(bool second) const {
  Kor3dPoint sum;
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? (second ? object->get_stored_entity() : object->get_working_entity()) : nullptr;
  if (!entity) return sum;
  for (std::size_t i = 0; i < key_points_.size(); ++i) {
    const Kor3dPoint p = key_points_[i]->geometry(*entity);
    // The values are applied as they are, without dividing by their sum.
    sum = sum + values_[i] * p;
  }
  return sum;
}

int KorDMPickKP::set_mode(int mode) {
  const int n = static_cast<int>(key_points_.size());
  if (mode >= 4) {
    int non_zero = 0;
    for (double v : values_) non_zero += v != 0.0 ? 1 : 0;
    return std::min(non_zero, 3);
  }
  if (n < 2) return std::max(0, std::min(mode, n));
  std::size_t first = 0;
  for (std::size_t i = 1; i < values_.size(); ++i)
    if (values_[i] > values_[first]) first = i;
  // Starts behind the largest value and wraps around. With values 0.2, 0.5, 0.3, first is 1 and
  // second starts at 2; index 0 does not beat 0.3, so key point 0 is deleted and the other two get
  // 1.0 and 0.0.
  std::size_t second = (first + 1) % values_.size();
  for (std::size_t k = 2; k < values_.size(); ++k) {
    const std::size_t i = (first + k) % values_.size();
    if (values_[i] > values_[second]) second = i;
  }
  KorDMKP* a = key_points_[first];
  KorDMKP* b = key_points_[second];
  for (std::size_t i = 0; i < key_points_.size(); ++i)
    if (i != first && i != second) delete key_points_[i];
  key_points_.clear();
  values_.clear();
  key_points_.append(a);
  key_points_.append(b);
  values_.append(1.0);
  values_.append(0.0);
  return std::max(0, std::min(mode, n));
}
