/*
 * Describes picked places on an object, either as one stored parameter with a fallback position or
 * as weighted key points. Both forms rebuild a fresh parameter from their own state on request,
 * and the shared normal query evaluates that parameter on the object's working entity. Points can
 * be evaluated on the working or the stored entity. The key-point form owns its key points and
 * pairs them with weights by position, so code that drops or reorders one list must do the same to
 * the other. Changing its mode rewrites both lists and then refreshes the original point.
 */
#include "KorDMPickInfo.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

constexpr const char* kPickInfoSource = "kordmpickinfo";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCloneOtherKind = 170;
constexpr int kAtKPCountsDiffer = 186;
constexpr int kAtNoMeshEdgeOfTwo = 282;
constexpr int kAtNoMeshEdgeOfFace = 293;
constexpr int kAtNoMeshFace = 328;
constexpr int kAtMeshNoWeight = 334;
constexpr int kAtParameterOtherKind = 341;
constexpr int kAtModeCountsDiffer = 352;

// Key-point class of a point pick: curves, surface curves and polygons pair
// key points, surfaces, faces and scan meshes span cells.
int pickinfo_point_class(const KorDMObject* object) {
  if (!object) return 0;
  if (object->is_gen_curve()) return 2;
  if (object->is_gen_surface() || object->is_mesh()) return 3;
  return 0;
}

// A parameter of the object's kind rebuilt from `par` (null when the kinds
// do not fit).
KorDMPar* pickinfo_rebuild(const KorDMObject& object, const KorDMPar& par) {
  // A non-null result is a new object that the caller must delete; par itself is left alone.
  if (object.is_curve()) {
    const auto* c = dynamic_cast<const KorDMCurvePar*>(&par);
    return c ? new KorDMCurvePar(c->get_param()) : nullptr;
  }
  if (object.is_gen_surface()) {
    const auto* s = dynamic_cast<const KorDMSurfacePar*>(&par);
    return s ? new KorDMSurfacePar(s->get_uv()) : nullptr;
  }
  if (object.is_polygon()) {
    const auto* p = dynamic_cast<const KorDMPolygonPar*>(&par);
    if (!p) return nullptr;
    const double fraction = p->get_fraction();
    return new KorDMPolygonPar(p->get_index(), &fraction);
  }
  if (object.is_mesh()) {
    if (const auto* m = dynamic_cast<const KorDMMeshPar*>(&par)) {
      // Three or more weights need a face and exactly two need an edge. A parameter that lacks the
      // matching element falls through to its vertex, and gives null if it has none.
      if (m->n_weights() >= 3 && m->get_face()) return new KorDMMeshPar(m->get_face(), m->get_weights());
      if (m->n_weights() == 2 && m->get_edge())
        return new KorDMMeshPar(m->get_edge(), m->get_weights()[0], m->get_weights()[1]);
      return m->get_vertex() ? new KorDMMeshPar(m->get_vertex()) : nullptr;
    }
    // The search accelerator names a mesh vertex by its number.
    const auto* p = dynamic_cast<const KorDMPolygonPar*>(&par);
    const auto* mesh = dynamic_cast<const KorScMesh*>(object.get_working_entity());
    // The sign is tested before the cast to std::size_t, where -1 would turn into a huge vertex
    // number.
    if (!p || !mesh || p->get_index() < 0) return nullptr;
    KorScVertex* vertex = mesh->vertex_by_number(static_cast<std::size_t>(p->get_index()));
    return vertex ? new KorDMMeshPar(vertex) : nullptr;
  }
  return nullptr;
}

}  // namespace

bool KorDMPickInfo::get_normal(Kor3dDirection& normal) const {
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  const std::unique_ptr<KorDMPar> par(parameter());
  Kor3dVector n;
  // The negated comparison also rejects a NaN length, which n.length() <= 0.0 would let through.
  // On failure normal keeps the caller's value.
  if (!entity || !par || !par->evaluate_directions(*entity, &n, nullptr) || !(n.length() > 0.0)) return false;
  normal = Kor3dDirection(n);
  return true;
}

// ---- point pick ------------------------------------------------------------------------------

KorDMPickPT::KorDMPickPT(KorDMObject* object, KorDMPar* par, const Kor3dPoint& position)
    : KorDMPickInfo(object), par_(par), position_(position) {}

// Takes over par and clears the caller's pointer, so that only this pick deletes it. The position
// is then computed from the parameter on the working entity; if that fails, geometry() hands back
// position_ unchanged.
KorDMPickPT::KorDMPickPT(KorDMObject* object, KorDMPar*& par) : KorDMPickInfo(object), par_(par) {
  par = nullptr;
  position_ = geometry(false);
  set_original_point(position_);
}

// The parameter is cloned because each pick deletes its own; a shared pointer would be freed
// twice.
KorDMPickPT::KorDMPickPT(const KorDMPickPT& other)
    : KorDMPickInfo(other), par_(other.par_ ? other.par_->clone() : nullptr), position_(other.position_) {}

KorDMPickPT::~KorDMPickPT() {
  delete par_;
}

KorDMPickPT* KorDMPickPT::clone() const {
  auto* copy = new KorDMPickPT(*this);
  const KorDMObject* object = get_object();
  if (!copy->par_) return copy;
  // The parameter cloned by the copy constructor is dropped in favour of one rebuilt for the
  // object's kind. If the kinds do not fit, the copy is left without a parameter and its
  // geometry() answers with position_.
  delete copy->par_;
  copy->par_ = nullptr;
  if (!object || !(object->is_gen_curve() || object->is_gen_surface() || object->is_mesh())) {
    qrt_soft_assertion(kPickInfoSource, kAtCloneOtherKind);
    return copy;
  }
  copy->par_ = parameter();
  return copy;
}

KorDMPar* KorDMPickPT::parameter() const {
  const KorDMObject* object = get_object();
  return object && par_ ? pickinfo_rebuild(*object, *par_) : nullptr;
}

bool KorDMPickPT::get_tangent(Kor3dVector& tangent) const {
  Kor3dVector direction(0.0, 0.0, 1.0);
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  const std::unique_ptr<KorDMPar> par(parameter());
  const bool done = entity && par && par->evaluate_directions(*entity, nullptr, &direction);
  // tangent is written on failure too, and is (0, 0, 1) when nothing could be evaluated, so
  // callers must look at the return value.
  tangent = direction;
  return done;
}

Kor3dPoint KorDMPickPT::geometry(bool second) const {
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? (second ? object->get_stored_entity() : object->get_working_entity()) : nullptr;
  Kor3dPoint point;
  // Without an entity or parameter, or when the evaluation fails, the stored position is the
  // answer, whichever entity was asked for.
  if (entity && par_ && par_->evaluate(*entity, point)) return point;
  return position_;
}

// The requested mode is ignored: a point pick has nothing to reduce, and its class follows from
// the object's kind.
int KorDMPickPT::set_mode(int) {
  return pickinfo_point_class(get_object());
}

// ---- key-point pick ---------------------------------------------------------------------------

KorDMPickKP::KorDMPickKP(KorDMObject* object, KorArray<KorDMKP*> key_points, KorArray<double> values)
    : KorDMPickInfo(object) {
  const std::size_t n = std::min(key_points.size(), values.size());
  if (key_points.size() != values.size()) qrt_soft_assertion(kPickInfoSource, kAtKPCountsDiffer);
  // The pick owns the key points it is given, so those without a matching value are deleted here.
  // With four key points and three values, the fourth goes.
  for (std::size_t i = n; i < key_points.size(); ++i) delete key_points[i];
  for (std::size_t i = 0; i < n; ++i) {
    // A null key point is skipped together with its value, which keeps the two lists paired.
    if (!key_points[i]) continue;
    key_points_.append(key_points[i]);
    // One NaN or infinite weight would spoil every sum and comparison made later, so it counts as
    // zero.
    values_.append(std::isfinite(values[i]) ? values[i] : 0.0);
  }
  set_original_point(geometry(false));
}

KorDMPickKP::KorDMPickKP(const KorDMPickKP& other) : KorDMPickInfo(other), values_(other.values_) {
  // Key points are cloned since each pick deletes its own in the destructor; the weights are plain
  // copies.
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
  const std::size_t n = std::min(key_points_.size(), values_.size());
  // The weights are used as they are, without normalising. Weights 0.25 and 0.75 at x = 0 and x =
  // 4 give x = 3. Without an entity the result is a default point.
  for (std::size_t i = 0; i < n; ++i) sum = sum + values_[i] * key_points_[i]->geometry(*entity);
  return sum;
}

bool KorDMPickKP::get_tangent(Kor3dVector& tangent) const {
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  const std::size_t n = std::min(key_points_.size(), values_.size());
  if (!entity || n < 2) return false;
  auto at = [&](std::size_t i) { return key_points_[i]->geometry(*entity); };
  // With corners listed round the cell, 1 to 2 and 0 to 3 are opposite sides running the same way.
  // Blending them by the first two weights gives the direction across side 0-1, which suits the
  // order that set_mode leaves for mode 2.
  if (n == 4 && object->is_gen_surface())
    tangent = values_[1] * (at(2) - at(1)) + values_[0] * (at(3) - at(0));
  else
    tangent = at(1) - at(0);
  return true;
}

KorDMPar* KorDMPickKP::parameter() const {
  const KorDMObject* object = get_object();
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  const std::size_t n = std::min(key_points_.size(), values_.size());
  if (!entity || !(object->is_gen_curve() || object->is_gen_surface() || object->is_mesh())) {
    qrt_soft_assertion(kPickInfoSource, kAtParameterOtherKind);
    return nullptr;
  }
  if (object->is_curve()) {
    double t = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::unique_ptr<KorDMPar> par(key_points_[i]->parameter(*entity));
      // A key point that yields no curve parameter adds nothing to the sum; the remaining weights
      // are not rescaled.
      if (const auto* c = dynamic_cast<const KorDMCurvePar*>(par.get())) t += values_[i] * c->get_param();
    }
    return new KorDMCurvePar(t);
  }
  if (object->is_gen_surface()) {
    double u = 0.0, v = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      const std::unique_ptr<KorDMPar> par(key_points_[i]->parameter(*entity));
      const auto* s = dynamic_cast<const KorDMSurfacePar*>(par.get());
      if (!s) continue;
      u += values_[i] * s->get_uv().u();
      v += values_[i] * s->get_uv().v();
    }
    return new KorDMSurfacePar(KorUVPar(u, v));
  }
  if (object->is_polygon()) {
    if (n == 0) return nullptr;
    const double local = 1.0 - values_[0];
    return new KorDMPolygonPar(key_points_[0]->get_index(), &local);
  }
  // Scan mesh.
  if (n == 0) {
    qrt_soft_assertion(kPickInfoSource, kAtMeshNoWeight);
    return nullptr;
  }
  auto vertex_of = [&](std::size_t i) -> KorScVertex* {
    const auto* mesh_kp = dynamic_cast<const KorDMMeshKP*>(key_points_[i]);
    return mesh_kp ? mesh_kp->vertex_on(*entity) : nullptr;
  };
  KorScVertex* first = vertex_of(0);
  if (n == 1) return first ? new KorDMMeshPar(first) : nullptr;
  KorScVertex* second = vertex_of(1);
  // The edge between the first two vertices serves two cases: it is the result for two key points
  // and the starting place of the face search for more.
  KorScEdge* edge = first && second ? first->find_adj_edge(second) : nullptr;
  if (!edge) {
    qrt_soft_assertion(kPickInfoSource, n == 2 ? kAtNoMeshEdgeOfTwo : kAtNoMeshEdgeOfFace);
    return nullptr;
  }
  if (n == 2) {
    // The weights follow the edge's own start and end.
    const bool along = edge->start_vertex() == first;
    // If the edge starts at the second key point, weights 0.8 and 0.2 are handed over as 0.2 and
    // 0.8.
    return new KorDMMeshPar(edge, along ? values_[0] : values_[1], along ? values_[1] : values_[0]);
  }
  KorScFace* found = nullptr;
  for (KorScEdgeAdjFaceIterator it(edge); !found && !it.done(); it.next()) {
    KorScFace* face = it.current_item();
    if (face->n_vertices() != n) continue;
    bool same = true;
    // The vertices must agree position by position, not just as a set, because values_ is handed
    // to the face in key-point order. A rotated match would put weights on the wrong corners.
    for (std::size_t i = 0; same && i < n; ++i) same = face->vertex(i) == vertex_of(i);
    if (same) found = face;
  }
  if (!found) qrt_soft_assertion(kPickInfoSource, kAtNoMeshFace);
  return new KorDMMeshPar(found, values_);
}

int KorDMPickKP::set_mode(int mode) {
  if (key_points_.size() != values_.size()) {
    qrt_soft_assertion(kPickInfoSource, kAtModeCountsDiffer);
    const std::size_t keep = std::min(key_points_.size(), values_.size());
    // The surplus key points are deleted before the shorter list replaces the member, as no
    // pointer to them would remain.
    for (std::size_t i = keep; i < key_points_.size(); ++i) delete key_points_[i];
    KorArray<KorDMKP*> kps;
    KorArray<double> vals;
    for (std::size_t i = 0; i < keep; ++i) {
      kps.append(key_points_[i]);
      vals.append(values_[i]);
    }
    key_points_ = kps;
    values_ = vals;
  }
  const std::size_t n = values_.size();
  // k: the heaviest (first on a tie); s: the heaviest of the others scanned
  // cyclically from k + 1 (first on a tie).
  std::size_t k = 0, s = 0;
  if (n > 0) {
    for (std::size_t i = 1; i < n; ++i)
      if (values_[i] > values_[k]) k = i;
    s = (k + 1) % n;
    for (std::size_t step = 2; step < n; ++step) {
      const std::size_t i = (k + step) % n;
      if (values_[i] > values_[s]) s = i;
    }
  }
  int m = 0;
  // Below 4 the mode is the wanted number of key points, capped by n: mode 3 with two key points
  // gives 2. From 4 upwards the weights decide. Weights 0.5, 0.3, 0.2 give 3 since 0.8 <= 0.9,
  // while 0.6, 0.35, 0.05 give 2.
  if (mode < 4) {
    m = std::min<long>(mode, static_cast<long>(n));
  } else if (n <= 1 || values_[k] > 0.81) {
    m = 1;
  } else if (n == 2) {
    m = 2;
  } else {
    m = values_[k] + values_[s] <= 0.9 ? 3 : 2;
  }
  auto keep_pair = [&](std::size_t a, std::size_t b, double wa, double wb) {
    KorDMKP* ka = key_points_[a];
    KorDMKP* kb = key_points_[b];
    // The pick owns its key points, so those that drop out are deleted before the list is
    // replaced. Both callers pass two different indices, as they require n > 1.
    for (std::size_t i = 0; i < key_points_.size(); ++i)
      if (i != a && i != b) delete key_points_[i];
    key_points_ = KorArray<KorDMKP*>{ka, kb};
    values_ = KorArray<double>{wa, wb};
  };
  const KorDMObject* object = get_object();
  if (m < 2 && n > 1) {
    // The pick snaps to the heaviest key point. The second one stays with weight zero because
    // get_tangent needs two points.
    keep_pair(k, s, 1.0, 0.0);
  } else if (m == 2 && n == 4) {
    // s must be a neighbour of k in the cell's cyclic order; when the
    // heaviest other key point lies opposite k, the heavier neighbour is
    // taken (the first after k on a tie), so every key point stays once.
    if (s == (k + 2) % 4) s = values_[(k + 3) % 4] > values_[(k + 1) % 4] ? (k + 3) % 4 : (k + 1) % 4;
    const std::size_t u = (k + 2) % 4;
    // This is the other neighbour of k: k = 1 and s = 2 give (8 - 2 - 2) % 4 = 0. As s is a
    // neighbour, 2 * k + s is at most 8 and the unsigned difference cannot wrap.
    const std::size_t t = (8 - 2 * k - s) % 4;
    // The cell is projected onto side k-s, so the weight of t joins k and the rest goes to s.
    // Weights 0.5, 0.3, 0.05, 0.15 with k = 0, s = 1 become 0.65 and 0.35.
    const double wk = values_[k] + values_[t];
    // The order k, s, u, t still runs round the cell, which get_tangent relies on.
    key_points_ = KorArray<KorDMKP*>{key_points_[k], key_points_[s], key_points_[u], key_points_[t]};
    values_ = KorArray<double>{wk, 1.0 - wk, 0.0, 0.0};
  } else if (m == 2 && n >= 3) {
    // Mirrors s about k in cyclic order; for a triangle that is the third key point. Weights 0.5,
    // 0.3, 0.2 give wk = 0.7 and leave 0.3 for s. Adding n first keeps the unsigned sum from
    // wrapping.
    const std::size_t r = (2 * k + n - s) % n;
    const double wk = values_[k] + values_[r];
    keep_pair(k, s, wk, 1.0 - wk);
  } else if (m == 3 && n == 4 && object && object->is_gen_surface()) {
    // Rotates the cell so that the key point with the smallest index sum comes first, the earliest
    // on a tie. With first = 2 the order becomes 2, 3, 0, 1, and the weights turn with it.
    std::size_t first = 0;
    for (std::size_t i = 1; i < 4; ++i) {
      const KorDMKP* a = key_points_[i];
      const KorDMKP* b = key_points_[first];
      if (a->get_index() + a->get_index2() < b->get_index() + b->get_index2()) first = i;
    }
    KorArray<KorDMKP*> kps;
    KorArray<double> vals;
    for (std::size_t i = 0; i < 4; ++i) {
      kps.append(key_points_[(first + i) % 4]);
      vals.append(values_[(first + i) % 4]);
    }
    key_points_ = kps;
    values_ = vals;
  }
  // The weights may have changed, so the original point is computed anew from the lists as they
  // now stand.
  set_original_point(geometry(false));
  return m;
}
