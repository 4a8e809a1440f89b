// The key-point move (first cut): symmetry layout, append with complements,
// and the step over every modification.
#include "KorDMMoveKP.h"

#include <cmath>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"
#include "KorDMObject.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNullObject = 132;
constexpr int kAtNullMod = 1787;
constexpr int kAtComplementKept = 1842;

constexpr const char* kMoveKPSource = "kordmmove";

const KorCgSurface* move_kp_surface_of(const KorCgEntity* entity) {
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) return face->geometry();
  return dynamic_cast<const KorCgSurface*>(entity);
}

// Whether the chord from a to b lies within 45 degrees of the normal.
bool chord_along_normal(const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dVector& normal) {
  const Kor3dVector chord = b - a;
  const double length = chord.length();
  return length > 0.0 && std::fabs(chord % normal) >= std::sqrt(0.5) * length;
}

}  // namespace

KorDMMoveKP::KorDMMoveKP(KorDMObject* moved, KorDMPar*& parameter) : object(moved), par(parameter) {
  parameter = nullptr;
  if (!object) {
    qrt_soft_assertion(kMoveKPSource, kAtNullObject);
    return;
  }
  const auto* property = dynamic_cast<const KorDMPropertySymmetric*>(object->get_property());
  if (!property || property->get_type() != 3) return;
  const KorCgEntity* working = object->get_working_entity();
  const Kor3dVector normal = property->get_normal();
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(working)) {
    const std::size_t n = polygon->n_points();
    if (n == 0) return;
    last_index = static_cast<int>(n) - 1;
    mirror_dir = chord_along_normal(polygon->get_point(0), polygon->get_point(n - 1), normal) ? 0 : 1;
    if (const auto* p = dynamic_cast<const KorDMPolygonPar*>(par)) picked_lower_half = 2 * p->get_index() <= last_index;
  } else if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(working)) {
    const std::size_t n = curve->n_control_points();
    if (n == 0) return;
    last_index = static_cast<int>(n) - 1;
    mirror_dir = chord_along_normal(curve->control_point(0), curve->control_point(n - 1), normal) ? 0 : 1;
    if (const auto* p = dynamic_cast<const KorDMCurvePar*>(par)) {
      const KorInterval range = curve->range();
      picked_lower_half = p->get_param() <= 0.5 * (range.start() + range.end());
    }
  } else if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(move_kp_surface_of(working))) {
    if (surface->n_control_points() == 0) return;
    const KorUVPar middle(0.5 * (surface->uv_min().u() + surface->uv_max().u()),
                          0.5 * (surface->uv_min().v() + surface->uv_max().v()));
    Kor3dPoint p;
    Kor3dVector du, dv;
    surface->evaluate(middle, &p, &du, &dv);
    const double cu = du.length() > 0.0 ? std::fabs(du % normal) / du.length() : 0.0;
    const double cv = dv.length() > 0.0 ? std::fabs(dv % normal) / dv.length() : 0.0;
    mirror_dir = cu >= cv ? 0 : 1;
    last_index = static_cast<int>(mirror_dir == 0 ? surface->n_control_points_u() : surface->n_control_points_v()) - 1;
    if (const auto* sp = dynamic_cast<const KorDMSurfacePar*>(par))
      picked_lower_half = mirror_dir == 0 ? sp->get_uv().u() <= middle.u() : sp->get_uv().v() <= middle.v();
  } else {
    return;
  }
  symmetry = property->clone();
}

KorDMMoveKP::~KorDMMoveKP() {
  for (KorDMKPMod* mod : mods) delete mod;
  delete symmetry;
  delete par;
}

KorCgEntity* KorDMMoveKP::entity() const {
  if (!object) return nullptr;
  KorCgEntity* working = object->get_working_entity();
  if (auto* face = dynamic_cast<KorBrFace*>(working)) return face->geometry();
  return working;
}

void KorDMMoveKP::append(KorDMKPMod*& mod) {
  if (!mod) {
    qrt_soft_assertion(kMoveKPSource, kAtNullMod);
    return;
  }
  KorDMKPMod* taken = mod;
  mod = nullptr;
  const KorDMKP* kp = taken->used_kp();
  if (symmetry && object) {
    KorDMKP* partner = nullptr;
    const bool lower = picked_lower_half;
    const int m = last_index;
    if (kp && (kp->kind() == KorDMKP::Curve || kp->kind() == KorDMKP::Polygon)) {
      const int c = kp->get_index();
      if (mirror_dir == 1) {
        partner = kp->clone();
      } else if ((lower && 2 * c <= m) || (!lower && 2 * c >= m)) {
        if (kp->kind() == KorDMKP::Curve)
          partner = new KorDMCurveKP(m - c);
        else
          partner = new KorDMPolygonKP(m - c);
      }
    } else if (kp && kp->kind() == KorDMKP::Surface) {
      const int a = kp->get_index();
      const int b = kp->get_index2();
      if (mirror_dir == 0 && ((lower && 2 * a <= m) || (!lower && 2 * a >= m)))
        partner = new KorDMSurfaceKP(m - a, b);
      else if (mirror_dir == 1 && ((lower && 2 * b <= m) || (!lower && 2 * b >= m)))
        partner = new KorDMSurfaceKP(a, m - b);
    }
    if (!partner) {
      delete taken;
      return;
    }
    taken->set_complement(partner);
    if (partner) {
      qrt_soft_assertion(kMoveKPSource, kAtComplementKept);
      delete partner;
    }
  }
  for (KorDMKPMod*& stored : mods) {
    if (kp && stored->used_kp() && kp->is_equal(*stored->used_kp())) {
      delete stored;
      stored = taken;
      return;
    }
  }
  mods.append(taken);
}

void KorDMMoveKP::modify(const Kor3dVector& vector, double factor, const KorArray<double>& weights,
                         KorDMFastOps* fast_ops, Kor3dLine* line) {
  const KorCgEntity* target = entity();
  if (!target) return;
  for (KorDMKPMod* mod : mods) mod->modify(*target, vector, factor, weights, fast_ops, line, symmetry);
}
