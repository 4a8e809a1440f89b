// The move function's key-point weights: the falloff laws (power, ratio,
// radial), the widening of a picked range at borders with continuity, the
// orientation of normals, and the eight builders that turn a pick on a
// curve, surface or face, polygon or scan mesh into key-point modifications
// of a key-point move.
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgEntity.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMKPMod.h"
#include "KorDMModify.h"
#include "KorDMMove.h"
#include "KorDMMoveKP.h"
#include "KorDMObject.h"
#include "KorDMPick.h"
#include "KorDMPickInfo.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"
#include "KorScMesh.h"

namespace {

constexpr const char* kMoveWeightsSource = "kordmfuncmove";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtWeightsShortCandidates = 807;
constexpr int kAtMoveWeightNotFinite = 1202;
constexpr int kAtCurvePtLaw = 2336;
constexpr int kAtCurveKPClass = 2387;
constexpr int kAtPolygonKPClass = 2584;
constexpr int kAtSurfacePtLawU = 2704;
constexpr int kAtSurfacePtLawV = 2705;
constexpr int kAtSurfaceKPClass = 2963;
constexpr int kAtScanKPClass = 3197;
// The ratio law; every other law value is a power law.
constexpr int kMoveRatioLaw = 8;

// The normal a key point starts from where its entity gives none.
const Kor3dVector kMoveStartNormal(0.0, 0.0, 1.0);

const KorCgControlPointSurface* moveweights_surface(const KorDMObject* object) {
  return dynamic_cast<const KorCgControlPointSurface*>(KorDMMove::working_entity(object));
}

// The Greville abscissas of a surface's control points in direction dir (0
// u, 1 v), normalised to [0, 1] over the surface's range; false for a basis
// that is not clamped.
bool continued_greville(const KorCgControlPointSurface& surface, int dir, std::vector<double>& out) {
  const KorSbQrtBSpline& basis = dir == 0 ? surface.basis_u() : surface.basis_v();
  const int p = basis.degree();
  const std::size_t n = basis.n_coeff();
  const double start = basis.start_param(), length = basis.end_param() - start;
  if (!basis.is_clamped() || p < 1 || n < 2 || basis.n_knots() < n + p + 1 || !(length > 0.0)) return false;
  const double* t = basis.knots();
  out.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= p; ++k) sum += t[i + static_cast<std::size_t>(k)];
    out[i] = std::clamp((sum / p - start) / length, 0.0, 1.0);
  }
  return true;
}

}  // namespace

// ---- laws --------------------------------------------------------------------------------------

KorDMFuncMove::KPWeight KorDMFuncMove::falloff_weight(int i, int n, int a, int b, int law, bool follow) {
  KPWeight out;
  if (i >= a && i <= b) {
    out.weight = 1.0;
    return out;
  }
  if (law == kMoveRatioLaw) {
    const bool stays = (i == 0 && a > 0) || (i == n - 1 && b < n - 1);
    out.weight = stays ? 0.0 : 1.0;
    out.exponent = i < a ? a - i : i - b;
    return out;
  }
  if (!follow) return out;
  const int power = law - 1;
  const double base = i < a ? static_cast<double>(i) / a : static_cast<double>(n - 1 - i) / (n - 1 - b);
  double weight = 1.0;
  for (int k = 0; k < std::abs(power); ++k) weight *= base;
  if (power < 0) weight = 1.0 / weight;
  if (!std::isfinite(weight)) {
    qrt_soft_assertion(kMoveWeightsSource, kAtMoveWeightNotFinite);
    weight = 0.0;
  }
  out.weight = weight;
  return out;
}

double KorDMFuncMove::radial_weight(double distance, double radius, int law) {
  if (!(distance <= radius) || !(radius > 0.0)) return 0.0;
  const double u = distance / radius;
  switch (law) {
    case 1:
      return 1.0;
    case 2:
      return 1.0 - u;
    case 3:
      return 1.0 - u * u;
    case 4:
      return 1.0 - 3.0 * u * u + 2.0 * u * u * u;
    case 5:
      return 1.0 - 2.0 * u * u + u * u * u * u;
    default:
      return 1.0 - u * u * u * (10.0 - 15.0 * u + 6.0 * u * u);
  }
}

double KorDMFuncMove::continued_law(double s, double lo, double hi, double a, double b, int law, bool follow) {
  if (s >= a && s <= b) return 1.0;
  if (!follow) return 0.0;
  const double base = s < a ? (a > lo ? (s - lo) / (a - lo) : 0.0) : (hi > b ? (hi - s) / (hi - b) : 0.0);
  const double clamped = std::clamp(base, 0.0, 1.0);
  double weight = 1.0;
  for (int k = 0; k < law - 1; ++k) weight *= clamped;
  return weight;
}

int KorDMFuncMove::curve_band(int near_level, int far_level, int n) {
  int band = std::min(near_level, n - far_level);
  if (band > 0) --band;
  return std::max(band, 0);
}

void KorDMFuncMove::widen_range(int& a, int& b, int n, int band) {
  if (a == 0 && band > b)
    b = std::min(band, n - 1);
  else if (b == n - 1 && b - band < a)
    a = std::max(b - band, 0);
}

// ---- normals -----------------------------------------------------------------------------------

Kor3dVector KorDMFuncMove::kp_normal(const KorCgEntity& entity, const KorDMKP& kp, const Kor3dVector& start) {
  const std::unique_ptr<KorDMPar> par(kp.parameter(entity));
  Kor3dVector normal = start;
  if (par && par->evaluate_directions(entity, &normal, nullptr) && !normal.geom_zero()) return normal;
  // Curves and polygons have no normal of their own: the side they bend to.
  Kor3dVector bend;
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(&entity)) {
    const int n = static_cast<int>(polygon->n_points());
    if (n >= 3) {
      const int i = std::clamp(kp.get_index(), 1, n - 2);
      const auto at = [&](int k) { return polygon->get_point(static_cast<std::size_t>(k)); };
      const Kor3dVector chord = at(i + 1) - at(i - 1);
      const Kor3dVector to_middle = 0.5 * ((at(i - 1) - at(i)) + (at(i + 1) - at(i)));
      bend = to_middle - to_middle.project_onto(chord);
    }
  } else if (const auto* curve = dynamic_cast<const KorCgCurve*>(&entity)) {
    const auto* curve_par = dynamic_cast<const KorDMCurvePar*>(par.get());
    if (curve_par) {
      Kor3dPoint point;
      Kor3dVector d1, d2;
      curve->evaluate(curve_par->get_param(), KorEvalFromRight, &point, &d1, &d2);
      bend = d2 - d2.project_onto(d1);
    }
  }
  if (bend.normalize() && std::isfinite(bend.length())) return bend;
  return start;
}

void KorDMFuncMove::orient_normals(KorArray<Kor3dVector>& normals, int first_start, int second_start,
                                   const Kor3dVector& pick_vector) {
  const int n = static_cast<int>(normals.size());
  if (n == 0) return;
  const int lo = std::clamp(std::min(first_start, second_start), 0, n - 1);
  const int hi = std::clamp(std::max(first_start, second_start), 0, n - 1);
  for (int s : {lo, hi})
    if (normals[s].dot(pick_vector) < 0.0) normals[s] = -normals[s];
  for (int i = lo - 1; i >= 0; --i)
    if (normals[i].dot(normals[i + 1]) < 0.0) normals[i] = -normals[i];
  for (int i = hi + 1; i < n; ++i)
    if (normals[i].dot(normals[i - 1]) < 0.0) normals[i] = -normals[i];
}

// ---- modifications -----------------------------------------------------------------------------

void KorDMFuncMove::add_kp_mod(const KorCgEntity& entity, KorDMKP* kp, double weight, int e1, int e2,
                               KorDMMoveKP* move) const {
  KorDMKPMod* mod =
      move_mode_ == 6
          ? static_cast<KorDMKPMod*>(new KorDMKPModAngle(entity, kp, weight, rotation_center_, rotation_axis_, e1, e2))
          : new KorDMKPModWeight(entity, kp, weight, e1, e2);
  if (move)
    move->append(mod);
  else
    delete mod;
}

void KorDMFuncMove::add_vector_mod(const KorCgEntity& entity, KorDMKP* kp, const Kor3dVector& v,
                                   KorDMMoveKP* move) const {
  KorDMKPMod* mod = new KorDMKPModVector(entity, kp, v, 0, 0);
  if (move)
    move->append(mod);
  else
    delete mod;
}

template <class MakeKP>
void KorDMFuncMove::add_row_normals(const KorCgEntity& entity, int n, int first_start, int second_start,
                                    KorDMMoveKP* move, MakeKP make_kp) const {
  KorArray<Kor3dVector> normals;
  for (int i = 0; i < n; ++i) {
    const std::unique_ptr<KorDMKP> kp(make_kp(i));
    normals.append(kp_normal(entity, *kp, kMoveStartNormal));
  }
  const Kor3dVector pick_vector = data_ && data_->pick_ref ? data_->pick_ref->get_vector() : Kor3dVector();
  orient_normals(normals, first_start, second_start, pick_vector);
  for (int i = 0; i < n; ++i) add_vector_mod(entity, make_kp(i), normals[static_cast<std::size_t>(i)], move);
}

KorDMTopo* KorDMFuncMove::border_topo(KorDMObject* object, bool references) const {
  if (object && object->is_surface_curve() && object->is_half_edge()) {
    const KorDMObject* face = object->get_mother_face();
    return face ? face->get_face_topo() : nullptr;
  }
  return topo_for(references);
}

void KorDMFuncMove::widen_curve_range(KorDMObject* object, bool references, int& a, int& b, int n) const {
  if (!get_modifier() || (a != 0 && b != n - 1)) return;
  KorDMTopo* topo = border_topo(object, references);
  if (!topo) return;
  const int near_level = topo->get_crv_match_level(object, a == 0 ? 2 : 3);
  const int far_level = topo->get_crv_match_level(object, a == 0 ? 3 : 2);
  widen_range(a, b, n, curve_band(near_level, far_level, n));
}

template <class MakeKP>
void KorDMFuncMove::add_row_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps,
                                   KorDMMoveKP* move, double x, int n, int at_class, MakeKP make_kp) {
  const KorCgEntity& entity = *object->get_working_entity();
  if (kps.empty()) {
    for (int i = 0; i < n; ++i) add_kp_mod(entity, make_kp(i), x, 0, 0, move);
    return;
  }
  const int first = kps[0] ? std::clamp(kps[0]->get_index(), 0, n - 1) : 0;
  if (move_mode_ == 5) {
    const int last = kps[kps.size() - 1] ? std::clamp(kps[kps.size() - 1]->get_index(), 0, n - 1) : first;
    add_row_normals(entity, n, first, last, move, make_kp);
    return;
  }
  if (move_mode_ == 4) return;
  if (kp_class_ > 2) qrt_soft_assertion(kMoveWeightsSource, at_class);
  int a = first;
  int b = a;
  if (kp_class_ == 2) {
    if (kps.size() > 1 && kps[1])
      b = std::clamp(kps[1]->get_index(), 0, n - 1);
    else
      qrt_soft_assertion(kMoveWeightsSource, kAtWeightsShortCandidates);
  }
  if (a > b) std::swap(a, b);
  widen_curve_range(object, references, a, b, n);
  for (int i = 0; i < n; ++i) {
    const KPWeight w = falloff_weight(i, n, a, b, active_falloff_types_[0], active_falloff_enabled_[0]);
    add_kp_mod(entity, make_kp(i), w.weight, w.exponent, 0, move);
  }
}

// ---- curves and polygons -----------------------------------------------------------------------

void KorDMFuncMove::add_modified_curve_kps_pt(KorDMObject* object, KorDMCurvePar* par, KorDMMoveKP* move,
                                              bool delete_parameter) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  if (par && entity && move_mode_ >= 0 && move_mode_ <= 3 && is_control_point_curve(entity)) {
    const std::unique_ptr<KorSbQrtBSpline> basis(base_3d(entity, 0.0, 0.0));
    const std::unique_ptr<KorSbQrt1Spline> weights(basis ? law(*basis, par->get_param(), active_falloff_types_[0])
                                                         : nullptr);
    if (!weights || !basis || weights->n_coeff() != basis->n_coeff()) {
      qrt_soft_assertion(kMoveWeightsSource, kAtCurvePtLaw);
    } else {
      for (std::size_t i = 0; i < weights->n_coeff(); ++i)
        add_kp_mod(*entity, new KorDMCurveKP(static_cast<int>(i)), weights->coeff(i, 0), 0, 0, move);
    }
  }
  if (delete_parameter) delete par;
}

void KorDMFuncMove::add_modified_curve_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps,
                                              KorDMMoveKP* move, double x) {
  if (!object || !object->get_working_entity()) return;
  const KorCgEntity& entity = *object->get_working_entity();
  const std::unique_ptr<KorSbQrtBSpline> basis(base_3d(&entity, 0.0, 0.0));
  if (!basis || !is_control_point_curve(&entity)) return;
  add_row_kps_kp(object, references, kps, move, x, static_cast<int>(basis->n_coeff()), kAtCurveKPClass,
                 [](int i) { return new KorDMCurveKP(i); });
}

void KorDMFuncMove::add_modified_polygon_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps,
                                                KorDMMoveKP* move, double x) {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(object ? object->get_working_entity() : nullptr);
  if (!polygon || polygon->n_points() == 0) return;
  add_row_kps_kp(object, references, kps, move, x, static_cast<int>(polygon->n_points()), kAtPolygonKPClass,
                 [](int i) { return new KorDMPolygonKP(i); });
}

void KorDMFuncMove::add_modified_polygon_kps_pt(KorDMObject* object, KorDMPolygonPar* par, KorDMMoveKP* move,
                                                bool delete_parameter) {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(object ? object->get_working_entity() : nullptr);
  Kor3dPoint picked;
  if (polygon && par && polygon->n_points() > 0) {
    const int n = static_cast<int>(polygon->n_points());
    if (move_mode_ == 5) {
      const int k = std::clamp(par->get_index(), 0, n - 1);
      add_row_normals(*polygon, n, k, std::min(k + 1, n - 1), move, [](int i) { return new KorDMPolygonKP(i); });
    } else if (move_mode_ != 4 && par->evaluate(*polygon, picked)) {
      for (int i = 0; i < n; ++i) {
        const double distance = picked.distance(polygon->get_point(static_cast<std::size_t>(i)));
        add_kp_mod(*polygon, new KorDMPolygonKP(i),
                   radial_weight(distance, influence_radius_, active_falloff_types_[0]), 0, 0, move);
      }
    }
  }
  if (delete_parameter) delete par;
}

// ---- surfaces and faces ------------------------------------------------------------------------

void KorDMFuncMove::add_modified_surface_kps_pt(KorDMObject* object, KorDMSurfacePar* par, KorDMMoveKP* move,
                                                bool delete_parameter) {
  const KorCgControlPointSurface* surface = moveweights_surface(object);
  if (par && surface && move_mode_ >= 0 && move_mode_ <= 3) {
    const std::unique_ptr<KorSbQrtBSpline> bu(base_u(surface)), bv(base_v(surface));
    const KorUVPar& uv = par->get_uv();
    const std::unique_ptr<KorSbQrt1Spline> lu(bu ? law(*bu, uv.u(), active_falloff_types_[0]) : nullptr);
    const std::unique_ptr<KorSbQrt1Spline> lv(bv ? law(*bv, uv.v(), active_falloff_types_[1]) : nullptr);
    const std::size_t nu = surface->n_control_points_u();
    const std::size_t nv = surface->n_control_points_v();
    const bool u_ok = lu && lu->n_coeff() == nu;
    const bool v_ok = lv && lv->n_coeff() == nv;
    if (!u_ok) qrt_soft_assertion(kMoveWeightsSource, kAtSurfacePtLawU);
    if (!v_ok) qrt_soft_assertion(kMoveWeightsSource, kAtSurfacePtLawV);
    if (u_ok && v_ok)
      for (std::size_t j = 0; j < nv; ++j)
        for (std::size_t i = 0; i < nu; ++i)
          add_kp_mod(*surface, new KorDMSurfaceKP(static_cast<int>(i), static_cast<int>(j)),
                     lu->coeff(i, 0) * lv->coeff(j, 0), 0, 0, move);
  }
  if (delete_parameter) delete par;
}

void KorDMFuncMove::add_modified_surface_kps_kp(KorDMObject* object, bool references, const KorArray<KorDMKP*>& kps,
                                                KorDMMoveKP* move, double x) {
  const KorCgControlPointSurface* surface = moveweights_surface(object);
  if (!surface) return;
  const int nu = static_cast<int>(surface->n_control_points_u());
  const int nv = static_cast<int>(surface->n_control_points_v());
  if (nu < 1 || nv < 1) return;
  auto each = [&](auto&& f) {
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) f(i, j);
  };
  if (kps.empty()) {
    each([&](int i, int j) { add_kp_mod(*surface, new KorDMSurfaceKP(i, j), x, 0, 0, move); });
    return;
  }
  auto normal_mod = [&](int i, int j) {
    KorDMSurfaceKP kp(i, j);
    add_vector_mod(*surface, new KorDMSurfaceKP(i, j), kp_normal(*surface, kp, kMoveStartNormal), move);
  };
  KorDMTopo* topo = get_modifier() ? topo_for(references) : nullptr;
  const bool face = object->is_face();
  // The largest (level - 1) over the control points asked on one border.
  auto band_at = [&](KorDM::SrfEdgeInfo edge, std::initializer_list<std::pair<int, int>> points) {
    int band = 0;
    if (!topo) return band;
    for (const auto& [i, j] : points) {
      const std::unique_ptr<KorDMPar> par(KorDMSurfaceKP(i, j).parameter(*surface));
      const auto* uv = dynamic_cast<const KorDMSurfacePar*>(par.get());
      if (uv) band = std::max(band, topo->get_srf_match_level(object, face ? 5 : edge, uv->get_uv()) - 1);
    }
    return band;
  };
  const KorDMKP* first = kps[0];
  if (!first) return;
  const int au = std::clamp(first->get_index(), 0, nu - 1);
  const int av = std::clamp(first->get_index2(), 0, nv - 1);

  if (kp_class_ == 2) {
    if (kps.size() < 2 || !kps[1]) {
      qrt_soft_assertion(kMoveWeightsSource, kAtWeightsShortCandidates);
      return;
    }
    const bool on_row = kps[1]->get_index() == first->get_index();
    int ra = on_row ? au : av;
    int rb = ra;
    const int n = on_row ? nu : nv;
    if (move_mode_ != 2 && move_mode_ != 5 && (ra == 0 || ra == n - 1)) {
      if (on_row) {
        const int band = band_at(au == 0 ? 4 : 2, {{au, av}, {au, av > 0 ? 0 : av}, {au, av < nv - 1 ? nv - 1 : av}});
        widen_range(ra, rb, n, band);
      } else {
        const int band = band_at(av == 0 ? 1 : 3, {{au, av}, {0, av}, {nu - 1, av}});
        widen_range(ra, rb, n, band);
      }
    }
    auto on_picked_line = [&](int i, int j) { return on_row ? i == au : j == av; };
    if (move_mode_ == 4) return;
    if (move_mode_ == 5) {
      each([&](int i, int j) {
        if (on_picked_line(i, j)) normal_mod(i, j);
      });
      return;
    }
    if (move_mode_ == 2) {
      // The control-net differences towards the fourth candidate.
      if (kps.size() < 4 || !kps[3]) {
        qrt_soft_assertion(kMoveWeightsSource, kAtWeightsShortCandidates);
        return;
      }
      const int du = kps[3]->get_index() - (on_row ? ra : au);
      const int dv = kps[3]->get_index2() - (on_row ? av : ra);
      each([&](int i, int j) {
        if (!on_picked_line(i, j)) return;
        Kor3dVector v;
        if (i + du >= 0 && i + du < nu && j + dv >= 0 && j + dv < nv)
          v = surface->control_point(static_cast<std::size_t>(i + du), static_cast<std::size_t>(j + dv)) -
              surface->control_point(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
        add_vector_mod(*surface, new KorDMSurfaceKP(i, j), v, move);
      });
      return;
    }
    each([&](int i, int j) {
      const int dir = on_row ? 0 : 1;
      const KPWeight w =
          falloff_weight(on_row ? i : j, n, ra, rb, active_falloff_types_[dir], active_falloff_enabled_[dir]);
      add_kp_mod(*surface, new KorDMSurfaceKP(i, j), w.weight, on_row ? w.exponent : 0, on_row ? 0 : w.exponent, move);
    });
    return;
  }

  if (kp_class_ > 3) qrt_soft_assertion(kMoveWeightsSource, kAtSurfaceKPClass);
  if (move_mode_ == 5) {
    each(normal_mod);
    return;
  }
  if (move_mode_ == 4) return;
  const int cell = kp_class_ == 3 ? 1 : 0;
  int ua = au, ub = std::min(au + cell, nu - 1);
  int va = av, vb = std::min(av + cell, nv - 1);
  const int av2 = std::min(av + cell, nv - 1);
  const int au2 = std::min(au + cell, nu - 1);
  if (ua == 0)
    widen_range(ua, ub, nu, band_at(4, {{0, av}, {0, av2}}));
  else if (ub == nu - 1)
    widen_range(ua, ub, nu, band_at(2, {{nu - 1, av}, {nu - 1, av2}}));
  if (va == 0)
    widen_range(va, vb, nv, band_at(1, {{au, 0}, {au2, 0}}));
  else if (vb == nv - 1)
    widen_range(va, vb, nv, band_at(3, {{au, nv - 1}, {au2, nv - 1}}));
  // A falloff continued into neighbours runs over the parameters.
  std::vector<double> gu, gv;
  if (falloff_continues_ && !continued_greville(*surface, 0, gu)) gu.clear();
  if (falloff_continues_ && !continued_greville(*surface, 1, gv)) gv.clear();
  const bool by_parameter = falloff_continues_ && !gu.empty() && !gv.empty();
  each([&](int i, int j) {
    KPWeight wu = falloff_weight(i, nu, ua, ub, active_falloff_types_[0], active_falloff_enabled_[0]);
    KPWeight wv = falloff_weight(j, nv, va, vb, active_falloff_types_[1], active_falloff_enabled_[1]);
    if (by_parameter) {
      wu.weight = continued_law(gu[i], -falloff_beyond_[0][0], 1.0 + falloff_beyond_[0][1], falloff_range_[0][0],
                                falloff_range_[0][1], active_falloff_types_[0], active_falloff_enabled_[0]);
      wv.weight = continued_law(gv[j], -falloff_beyond_[1][0], 1.0 + falloff_beyond_[1][1], falloff_range_[1][0],
                                falloff_range_[1][1], active_falloff_types_[1], active_falloff_enabled_[1]);
    }
    add_kp_mod(*surface, new KorDMSurfaceKP(i, j), wu.weight * wv.weight, wu.exponent, wv.exponent, move);
  });
}

// ---- scan meshes -------------------------------------------------------------------------------

void KorDMFuncMove::add_modified_scan_kps_pt(KorDMObject* object, KorDMMeshPar* par, KorDMMoveKP* move,
                                             bool delete_parameter) {
  const auto* mesh = dynamic_cast<const KorScMesh*>(object ? object->get_working_entity() : nullptr);
  Kor3dPoint picked;
  if (mesh && par) {
    const int n = static_cast<int>(mesh->n_vertices());
    if (move_mode_ == 5) {
      for (int i = 0; i < n; ++i) {
        KorDMMeshKP kp(i);
        add_vector_mod(*mesh, new KorDMMeshKP(i), kp_normal(*mesh, kp, kMoveStartNormal), move);
      }
    } else if (move_mode_ != 4 && par->evaluate(*mesh, picked)) {
      for (int i = 0; i < n; ++i) {
        const KorScVertex* vertex = mesh->vertex_by_number(static_cast<std::size_t>(i));
        const double distance = vertex ? picked.distance(vertex->point()) : influence_radius_ + 1.0;
        if (!(distance <= influence_radius_)) continue;
        add_kp_mod(*mesh, new KorDMMeshKP(i), radial_weight(distance, influence_radius_, active_falloff_types_[0]), 0,
                   0, move);
      }
    }
  }
  if (delete_parameter) delete par;
}

void KorDMFuncMove::add_modified_scan_kps_kp(KorDMObject* object, bool, const KorArray<KorDMKP*>& kps,
                                             KorDMMoveKP* move, double x) {
  const auto* mesh = dynamic_cast<const KorScMesh*>(object ? object->get_working_entity() : nullptr);
  if (!mesh) return;
  const int n = static_cast<int>(mesh->n_vertices());
  if (kps.empty()) {
    for (int i = 0; i < n; ++i) add_kp_mod(*mesh, new KorDMMeshKP(i), x, 0, 0, move);
    return;
  }
  if (move_mode_ == 5) {
    for (int i = 0; i < n; ++i) {
      KorDMMeshKP kp(i);
      add_vector_mod(*mesh, new KorDMMeshKP(i), kp_normal(*mesh, kp, kMoveStartNormal), move);
    }
    return;
  }
  if (move_mode_ == 4) return;
  if (kp_class_ > 3) qrt_soft_assertion(kMoveWeightsSource, kAtScanKPClass);
  if (active_falloff_enabled_[0] && active_falloff_types_[0] == 1) {
    for (int i = 0; i < n; ++i) add_kp_mod(*mesh, new KorDMMeshKP(i), 1.0, 0, 0, move);
    return;
  }
  const std::size_t count = std::min(static_cast<std::size_t>(std::clamp(kp_class_, 0, 3)), kps.size());
  for (std::size_t k = 0; k < count; ++k)
    if (kps[k]) add_kp_mod(*mesh, kps[k]->clone(), 1.0, 0, 0, move);
}

// ---- the falloff across shared sides -----------------------------------------------------------

namespace {

// A plain surface with control points (not a face's), valid, or null.
const KorCgControlPointSurface* continued_net(const KorDMObject* object) {
  const auto* net = dynamic_cast<const KorCgControlPointSurface*>(object ? object->get_working_entity() : nullptr);
  return net && net->is_valid() && net->n_control_points_u() > 1 && net->n_control_points_v() > 1 ? net : nullptr;
}

// The drawn-in surfaces that no strategy moves and that can carry a
// continued falloff (plain nets with Greville abscissas, no property).
std::vector<KorDMObject*> continued_candidates(const KorScHashMap<KorDMObject*, int>& drawn_in,
                                               const KorDMFuncMove::MoveTable& modified, const KorDMObject* picked) {
  std::vector<KorDMObject*> candidates;
  for (const auto& entry : drawn_in) {
    KorDMObject* object = entry.first;
    if (!object || object == picked || modified.contains(object)) continue;
    const KorCgControlPointSurface* net = continued_net(object);
    std::vector<double> probe;
    if (!net || !continued_greville(*net, 0, probe) || !continued_greville(*net, 1, probe)) continue;
    const KorDMProperty* other = object->get_property();
    if (other && other->get_type() != 0) continue;
    candidates.push_back(object);
  }
  return candidates;
}

// The point of side `side` (0 v-min, 1 u-max, 2 v-max, 3 u-min) at fraction r.
Kor3dPoint continued_side_point(const KorCgSurface& s, int side, double r) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double u = lo.u() + (hi.u() - lo.u()) * r, v = lo.v() + (hi.v() - lo.v()) * r;
  switch (side) {
    case 0:
      return s.position(KorUVPar(u, lo.v()));
    case 1:
      return s.position(KorUVPar(hi.u(), v));
    case 2:
      return s.position(KorUVPar(u, hi.v()));
    default:
      return s.position(KorUVPar(lo.u(), v));
  }
}

// Whether side sa of a and side sb of b are one curve (seven points within
// a millionth of the smaller surface's size), and whether b runs the other
// way along it.
bool continued_sides_meet(const KorCgSurface& a, int sa, const KorCgSurface& b, int sb, bool& reversed) {
  const double tol = 1e-6 * std::min(a.bbox().diagonal().length(), b.bbox().diagonal().length()) + 1e-9;
  for (int way = 0; way < 2; ++way) {
    bool all = true;
    for (int k = 0; k <= 6 && all; ++k) {
      const double r = k / 6.0;
      all = continued_side_point(a, sa, r).distance(continued_side_point(b, sb, way ? 1.0 - r : r)) <= tol;
    }
    if (all && continued_side_point(a, sa, 0.0).distance(continued_side_point(a, sa, 1.0)) > tol) {
      reversed = way == 1;
      return true;
    }
  }
  return false;
}

// Control point (i, j) of a net seen from its side `side` (normalised
// Greville abscissas gu, gv): how far from the side and where along it.
struct ContinuedPlace {
  double d = 0.0, t = 0.0;
};
ContinuedPlace continued_place(const std::vector<double>& gu, const std::vector<double>& gv, int side, int i, int j) {
  switch (side) {
    case 0:
      return {gv[j], gu[i]};
    case 1:
      return {1.0 - gu[i], gv[j]};
    case 2:
      return {1.0 - gv[j], gu[i]};
    default:
      return {gu[i], gv[j]};
  }
}

// The knots of a surface's basis in direction dir (0 u, 1 v) normalised to
// [0, 1] and counted from its end at `far` (reflected there), so that the
// end lies at 0 and p + 1 knots sit there.
std::vector<double> continued_knots(const KorCgControlPointSurface& surface, int dir, bool far) {
  const KorSbQrtBSpline& basis = dir == 0 ? surface.basis_u() : surface.basis_v();
  const std::size_t count = basis.n_coeff() + static_cast<std::size_t>(basis.degree()) + 1;
  const double start = basis.start_param(), length = basis.end_param() - start;
  std::vector<double> out(count, 0.0);
  if (!(length > 0.0) || basis.n_knots() < count) return {};
  for (std::size_t k = 0; k < count; ++k) {
    const double t = far ? basis.knots()[count - 1 - k] : basis.knots()[k];
    out[k] = far ? (basis.end_param() - t) / length : (t - start) / length;
  }
  return out;
}

// The first three weights from a shared side of the neighbour's
// direction across it (degree q, knots `outer` counted from the side) that
// continue, with value, slope and curvature, the weights w[0..2] counted
// from the side of the picked surface's direction across it (degree p,
// knots `inner` counted from the side): the key points of a tensor-product
// net next to a clamped side set the field's derivatives across it up to
// the second. False where a degree or the knots do not allow it.
bool continued_match(const double w[3], int p, const std::vector<double>& inner, int q,
                     const std::vector<double>& outer, double out[3]) {
  if (p < 2 || q < 2 || inner.size() < static_cast<std::size_t>(p) + 3 ||
      outer.size() < static_cast<std::size_t>(q) + 3)
    return false;
  const double a1 = inner[static_cast<std::size_t>(p) + 1], a2 = inner[static_cast<std::size_t>(p) + 2];
  const double b1 = outer[static_cast<std::size_t>(q) + 1], b2 = outer[static_cast<std::size_t>(q) + 2];
  if (!(a1 > 0.0) || !(a2 > 0.0) || !(b1 > 0.0) || !(b2 > 0.0)) return false;
  // Slope and curvature of the picked surface's field at the side, away from it.
  const double slope = p * (w[1] - w[0]) / a1;
  const double curvature = (p - 1) * (p * (w[2] - w[1]) / a2 - slope) / a1;
  // Across the side the parameter runs the other way: the slope turns.
  out[0] = w[0];
  const double outer_slope = -slope;
  out[1] = out[0] + outer_slope * b1 / q;
  const double next = outer_slope + curvature * b1 / (q - 1);
  out[2] = out[1] + next * b2 / q;
  return std::isfinite(out[1]) && std::isfinite(out[2]);
}

// Rows along a shared side that a match up to curvature sets (position,
// tangent, curvature): a falloff continues across the sides only from a
// range clear of them.
constexpr int kContinuedClearRows = 3;

// The picked surface's direction across side `side` (0 u for sides 1 and 3,
// 1 v for sides 0 and 2) and whether the side is that direction's far end.
int continued_direction(int side) {
  return side == 1 || side == 3 ? 0 : 1;
}
bool continued_far_end(int side) {
  return side == 1 || side == 2;
}

// A drawn-in neighbour across a side of the picked surface: its side there
// and whether it runs the other way along it.
struct ContinuedAcross {
  KorDMObject* object = nullptr;
  int side = 0;
  bool reversed = false;
};

// The neighbour across each side of the picked surface `surface` whose
// direction continues (one surface per side, each at most once).
void continued_find_across(const KorCgControlPointSurface& surface, const std::vector<KorDMObject*>& candidates,
                           const bool continues[2], ContinuedAcross across[4]) {
  for (int side = 0; side < 4; ++side) {
    if (!continues[continued_direction(side)]) continue;
    for (KorDMObject* object : candidates) {
      if (std::any_of(across, across + 4, [object](const ContinuedAcross& a) { return a.object == object; })) continue;
      const KorCgControlPointSurface& net = *continued_net(object);
      for (int other = 0; other < 4 && !across[side].object; ++other) {
        bool reversed = false;
        if (continued_sides_meet(surface, side, net, other, reversed))
          across[side] = ContinuedAcross{object, other, reversed};
      }
      if (across[side].object) break;
    }
  }
}

// The row of a net's key point (i, j) counted from its side `own_side`.
int continued_row_from(const KorCgControlPointSurface& net, int own_side, int i, int j) {
  switch (own_side) {
    case 0:
      return j;
    case 1:
      return static_cast<int>(net.n_control_points_u()) - 1 - i;
    case 2:
      return static_cast<int>(net.n_control_points_v()) - 1 - j;
    default:
      return i;
  }
}

// The sides of `net` it shares with the neighbours across u (`first_net`,
// whose side `first_side` faces the picked surface) and across v; -1 where
// it shares none.
void continued_corner_sides(const KorCgControlPointSurface& net, const KorCgControlPointSurface& first_net,
                            int first_side, const KorCgControlPointSurface& second_net, int second_side,
                            int& with_first, int& with_second) {
  for (int own = 0; own < 4; ++own)
    for (int other = 0; other < 4; ++other) {
      bool reversed = false;
      if (with_first < 0 && other != first_side && continued_sides_meet(net, own, first_net, other, reversed))
        with_first = own;
      else if (with_second < 0 && other != second_side && continued_sides_meet(net, own, second_net, other, reversed))
        with_second = own;
    }
}

// The surface diagonally across the corner between the neighbours `first`
// (across u) and `second` (across v): the first candidate not `taken` that
// shares a side with both, with those sides; no object where none does.
struct ContinuedDiagonal {
  KorDMObject* object = nullptr;
  int with_first = -1, with_second = -1;
};
template <class Taken>
ContinuedDiagonal continued_diagonal(const ContinuedAcross& first, const ContinuedAcross& second,
                                     const std::vector<KorDMObject*>& candidates, Taken taken) {
  const KorCgControlPointSurface& first_net = *continued_net(first.object);
  const KorCgControlPointSurface& second_net = *continued_net(second.object);
  for (KorDMObject* object : candidates) {
    if (object == first.object || object == second.object || taken(object)) continue;
    ContinuedDiagonal d;
    continued_corner_sides(*continued_net(object), first_net, first.side, second_net, second.side, d.with_first,
                           d.with_second);
    if (d.with_first < 0 || d.with_second < 0 || d.with_first == d.with_second) continue;
    d.object = object;
    return d;
  }
  return ContinuedDiagonal();
}

}  // namespace

void KorDMFuncMove::continue_falloff(bool references) {
  clear_continued_falloff();
  falloff_continues_ = false;
  falloff_beyond_[0][0] = falloff_beyond_[0][1] = falloff_beyond_[1][0] = falloff_beyond_[1][1] = 0.0;
  if (pick_kind_ == 1) {
    continue_point_falloff();
    return;
  }
  // Weights along the drag of a single control point or a cell, by power laws.
  if (pick_kind_ != 2 || (kp_class_ != 1 && kp_class_ != 3) || !data_ || !data_->modified_infos) return;
  if (move_mode_ != 0 && move_mode_ != 1 && move_mode_ != 3 && !(move_mode_ == 2 && kp_class_ == 3)) return;
  const auto* kp_pick = dynamic_cast<const KorDMPickKP*>(data_->pick_ref);
  KorDMObject* picked = kp_pick ? kp_pick->get_object() : nullptr;
  const KorCgControlPointSurface* surface = continued_net(picked);
  if (!surface || kp_pick->get_vertices().empty() || !kp_pick->get_vertices()[0] ||
      !data_->modified_infos->contains(picked))
    return;
  // A range on a border moves the neighbour there by its own pick (widened
  // by the match level); a range within the rows that a match up to
  // curvature sets along a side would have its own peak rewritten by the
  // readjustment. Only a range clear of both continues.
  const int nu = static_cast<int>(surface->n_control_points_u()), nv = static_cast<int>(surface->n_control_points_v());
  const int au = kp_pick->get_vertices()[0]->get_index(), av = kp_pick->get_vertices()[0]->get_index2();
  const int cell = kp_class_ == 3 ? 1 : 0;
  const int bu = au + cell, bv = av + cell;
  if (bu > nu - 1 || bv > nv - 1) return;
  // The rows between the range and each side (0 v-min, 1 u-max, 2 v-max, 3 u-min).
  const int rows_to[4] = {av, nu - 1 - bu, nv - 1 - bv, au};
  if (std::any_of(rows_to, rows_to + 4, [](int rows) { return rows < 1; })) return;
  const KorDMProperty* property = picked->get_property();
  if (property && property->get_type() != 0) return;
  for (int dir = 0; dir < 2; ++dir)
    if (active_falloff_types_[dir] == kMoveRatioLaw || active_falloff_types_[dir] < 1) return;
  if (const KorDMModify* modifier = get_modifier())
    if (const KorDMPick* context = modifier->get_pick(references ? 2 : 1))
      if (const KorDMPick::KPSelection* preselected = context->get_pre_defined_kps();
          preselected && !preselected->empty())
        return;
  bool continues[2];
  for (int dir = 0; dir < 2; ++dir) continues[dir] = active_falloff_enabled_[dir] && active_falloff_types_[dir] >= 2;
  if (!continues[0] && !continues[1]) return;
  std::vector<double> gu, gv;
  if (!continued_greville(*surface, 0, gu) || !continued_greville(*surface, 1, gv)) return;

  // The drawn-in surfaces that no strategy moves, and which of them lies
  // across each side of the picked surface.
  const std::vector<KorDMObject*> candidates =
      continued_candidates(adjust_info_.drawn_in_objects, *data_->modified_infos, picked);
  ContinuedAcross across[4];
  continued_find_across(*surface, candidates, continues, across);
  if (!std::any_of(across, across + 4, [](const ContinuedAcross& a) { return a.object != nullptr; })) return;
  // A range within the rows along a side that a match up to curvature sets
  // needs the neighbour there to continue it; a side shared with a surface
  // that does not (or a side whose direction has no falloff) ends the
  // continuation. A free side does not matter.
  KorDMTopo* topo = topo_for(references);
  for (int side = 0; side < 4; ++side) {
    if (rows_to[side] >= kContinuedClearRows || across[side].object) continue;
    if (!topo) return;
    const int i = side == 1 ? nu - 1 : side == 3 ? 0 : (au + bu) / 2;
    const int j = side == 2 ? nv - 1 : side == 0 ? 0 : (av + bv) / 2;
    const std::unique_ptr<KorDMPar> par(KorDMSurfaceKP(i, j).parameter(*surface));
    const auto* uv = dynamic_cast<const KorDMSurfacePar*>(par.get());
    if (!uv || topo->get_srf_match_level(picked, static_cast<KorDM::SrfEdgeInfo>(side + 1), uv->get_uv()) > 0) return;
  }
  for (int side = 0; side < 4; ++side)
    if (across[side].object) falloff_beyond_[continued_direction(side)][continued_far_end(side) ? 1 : 0] = 1.0;
  // The fully moved range, widened across a side next to it into the
  // neighbour by as much as the range lies from the side (its mirror image).
  falloff_range_[0][0] = gu[au];
  falloff_range_[0][1] = gu[bu];
  falloff_range_[1][0] = gv[av];
  falloff_range_[1][1] = gv[bv];
  const double picked_range[2][2] = {{gu[au], gu[bu]}, {gv[av], gv[bv]}};
  for (int side = 0; side < 4; ++side) {
    if (rows_to[side] >= kContinuedClearRows || !across[side].object) continue;
    const int dir = continued_direction(side);
    if (continued_far_end(side))
      falloff_range_[dir][1] = 2.0 - picked_range[dir][0];
    else
      falloff_range_[dir][0] = -picked_range[dir][1];
  }
  falloff_continues_ = true;

  // The picked surface's weights again, with the laws over the parameters.
  {
    KorDMPar* par = data_->pick_ref->parameter();
    auto* move = new KorDMMoveKP(picked, par);
    delete par;
    add_modified_surface_kps_kp(picked, references, kp_pick->get_vertices(), move, 1.0);
    KorRCPtr<KorDMMove>** slot = data_->modified_infos->find(picked);
    delete *slot;
    *slot = new KorRCPtr<KorDMMove>(move);
  }
  // The law of direction dir at s of the picked surface's normalised parameter.
  auto weight_across = [&](int dir, double at) {
    return continued_law(at, -falloff_beyond_[dir][0], 1.0 + falloff_beyond_[dir][1], falloff_range_[dir][0],
                         falloff_range_[dir][1], active_falloff_types_[dir], active_falloff_enabled_[dir]);
  };
  // The picked surface's parameter that `d` beyond its side `side` stands for.
  auto beyond = [](int side, double d) { return continued_far_end(side) ? 1.0 + d : -d; };
  auto add_move = [&](KorDMObject* object, auto&& weight_of) {
    const KorCgControlPointSurface& net = *continued_net(object);
    std::vector<double> nu_g, nv_g;
    continued_greville(net, 0, nu_g);
    continued_greville(net, 1, nv_g);
    KorDMPar* none = nullptr;
    auto* move = new KorDMMoveKP(object, none);
    for (int j = 0; j < static_cast<int>(net.n_control_points_v()); ++j)
      for (int i = 0; i < static_cast<int>(net.n_control_points_u()); ++i)
        add_kp_mod(net, new KorDMSurfaceKP(i, j), weight_of(nu_g, nv_g, i, j), 0, 0, move);
    data_->modified_infos->enter(object, new KorRCPtr<KorDMMove>(move));
    continued_neighbours_.append(object);
  };
  // The picked surface's law across side `side` at its key points' rows
  // counted from the side (0 the side's row).
  auto own_rows = [&](int side) {
    const int dir = continued_direction(side);
    const std::vector<double>& g = dir == 0 ? gu : gv;
    const int n = dir == 0 ? nu : nv;
    double w[3];
    for (int k = 0; k < 3; ++k) {
      const double at = g[static_cast<std::size_t>(continued_far_end(side) ? n - 1 - k : k)];
      w[k] = weight_across(dir, at);
    }
    return std::array<double, 3>{w[0], w[1], w[2]};
  };
  // The factor of a neighbour's rows across its side `own_side` that
  // continues the picked surface's law across its side `side`: the law at
  // the rows' distance beyond the side, the three rows next to it matched
  // to the picked surface's rows there (value, slope and curvature).
  auto across_factor = [&](const KorCgControlPointSurface& net, int own_side, int side) {
    const int own_dir = continued_direction(own_side);
    const int n = static_cast<int>(own_dir == 0 ? net.n_control_points_u() : net.n_control_points_v());
    std::vector<double> ng, mg;
    continued_greville(net, 0, ng);
    continued_greville(net, 1, mg);
    std::vector<double> factor(static_cast<std::size_t>(n), 0.0);
    const int dir = continued_direction(side);
    for (int k = 0; k < n; ++k) {
      const int i = own_dir == 0 ? (continued_far_end(own_side) ? n - 1 - k : k) : 0;
      const int j = own_dir == 1 ? (continued_far_end(own_side) ? n - 1 - k : k) : 0;
      const double at = beyond(side, continued_place(ng, mg, own_side, i, j).d);
      factor[static_cast<std::size_t>(k)] = weight_across(dir, at);
    }
    const std::array<double, 3> w = own_rows(side);
    const KorSbQrtBSpline& own_basis = own_dir == 0 ? net.basis_u() : net.basis_v();
    const KorSbQrtBSpline& picked_basis = dir == 0 ? surface->basis_u() : surface->basis_v();
    double matched[3] = {0.0, 0.0, 0.0};
    if (n > 3 &&
        continued_match(w.data(), picked_basis.degree(), continued_knots(*surface, dir, continued_far_end(side)),
                        own_basis.degree(), continued_knots(net, own_dir, continued_far_end(own_side)), matched)) {
      // The three rows next to the side set the field's value, slope and
      // curvature there and keep the match; away from the side the field
      // only falls: a row beyond them never rises above the row before it
      // (that would be a dent along the side), and no weight turns against
      // the drag.
      factor[1] = std::max(matched[1], 0.0);
      factor[2] = std::max(matched[2], 0.0);
      for (std::size_t k = 3; k < factor.size(); ++k) factor[k] = std::min(factor[k], factor[k - 1]);
    }
    return factor;
  };
  // A neighbour across a side: its distance from the side runs on the
  // picked surface's law across it, its place along the side is the picked
  // surface's parameter along it.
  for (int side = 0; side < 4; ++side) {
    const ContinuedAcross& a = across[side];
    if (!a.object) continue;
    const KorCgControlPointSurface& net = *continued_net(a.object);
    const std::vector<double> factor = across_factor(net, a.side, side);
    add_move(a.object, [&](const std::vector<double>& ng, const std::vector<double>& mg, int i, int j) {
      const ContinuedPlace place = continued_place(ng, mg, a.side, i, j);
      const double along = a.reversed ? 1.0 - place.t : place.t;
      const double across_weight = factor[static_cast<std::size_t>(continued_row_from(net, a.side, i, j))];
      return continued_direction(side) == 0 ? across_weight * weight_across(1, along)
                                            : across_weight * weight_across(0, along);
    });
  }
  // The neighbour diagonally across a corner between two continued sides:
  // the one surface that shares a side with both neighbours there.
  for (int side_u : {1, 3})
    for (int side_v : {0, 2}) {
      const ContinuedAcross& first = across[side_u];
      const ContinuedAcross& second = across[side_v];
      if (!first.object || !second.object) continue;
      const ContinuedDiagonal d = continued_diagonal(
          first, second, candidates, [&](KorDMObject* object) { return continued_neighbours_.find(object) >= 0; });
      if (!d.object) continue;
      const KorCgControlPointSurface& net = *continued_net(d.object);
      // The distance from the side shared with the neighbour across u runs
      // on v beyond the picked surface, that from the other side on u.
      const std::vector<double> factor_v = across_factor(net, d.with_first, side_v);
      const std::vector<double> factor_u = across_factor(net, d.with_second, side_u);
      add_move(d.object, [&](const std::vector<double>&, const std::vector<double>&, int i, int j) {
        return factor_u[static_cast<std::size_t>(continued_row_from(net, d.with_second, i, j))] *
               factor_v[static_cast<std::size_t>(continued_row_from(net, d.with_first, i, j))];
      });
    }
  falloff_continues_ = false;
  falloff_beyond_[0][0] = falloff_beyond_[0][1] = falloff_beyond_[1][0] = falloff_beyond_[1][1] = 0.0;
  // The neighbours as they start (a fall back to the picked surface's own
  // laws starts them again from there).
  for (KorDMObject* object : continued_neighbours_)
    continued_starts_.append(dynamic_cast<KorCgSurface*>(continued_net(object)->clone()));
}

void KorDMFuncMove::continue_point_falloff() {
  // A point moved by the laws of the picked surface in the move modes with
  // key-point weights, on a plain surface with control points.
  if (!data_ || !data_->modified_infos || !data_->pick_ref || move_mode_ < 0 || move_mode_ > 3) return;
  KorDMObject* picked = data_->pick_ref->get_object();
  const KorCgControlPointSurface* surface = continued_net(picked);
  if (!surface || !data_->modified_infos->contains(picked)) return;
  const KorDMProperty* property = picked->get_property();
  if (property && property->get_type() != 0) return;
  const std::unique_ptr<KorDMPar> par(data_->pick_ref->parameter());
  const auto* uv = dynamic_cast<const KorDMSurfacePar*>(par.get());
  if (!uv) return;
  // The laws of both directions as the picked surface's move has them: their
  // coefficients weight the picked surface's rows and columns.
  std::unique_ptr<KorSbQrt1Spline> laws[2];
  const std::unique_ptr<KorSbQrtBSpline> bu(base_u(surface)), bv(base_v(surface));
  if (bu) laws[0].reset(law(*bu, uv->get_uv().u(), active_falloff_types_[0]));
  if (bv) laws[1].reset(law(*bv, uv->get_uv().v(), active_falloff_types_[1]));
  const std::size_t counts[2] = {surface->n_control_points_u(), surface->n_control_points_v()};
  for (int dir = 0; dir < 2; ++dir)
    if (!laws[dir] || laws[dir]->n_coeff() != counts[dir]) return;
  auto coefficient = [&](int dir, std::size_t k) { return laws[dir]->coeff(k, 0); };

  const std::vector<KorDMObject*> candidates =
      continued_candidates(adjust_info_.drawn_in_objects, *data_->modified_infos, picked);
  const bool continues[2] = {true, true};
  ContinuedAcross across[4];
  continued_find_across(*surface, candidates, continues, across);
  if (!std::any_of(across, across + 4, [](const ContinuedAcross& a) { return a.object != nullptr; })) return;

  // The factors of a neighbour's rows across its side `own_side` that
  // continue the picked surface's law across its side `side`: the three rows
  // next to the side matched to the picked surface's rows there (value,
  // slope and curvature), the rows beyond falling to 0 at the far side and
  // never above the row before. Empty where the bases do not allow a match.
  auto across_factor = [&](const KorCgControlPointSurface& net, int own_side, int side) {
    const int own_dir = continued_direction(own_side), dir = continued_direction(side);
    const int n = static_cast<int>(own_dir == 0 ? net.n_control_points_u() : net.n_control_points_v());
    const int m = static_cast<int>(counts[dir]);
    std::vector<double> factor;
    if (n < 4 || m < 3) return factor;
    double w[3];
    for (int k = 0; k < 3; ++k)
      w[k] = coefficient(dir, static_cast<std::size_t>(continued_far_end(side) ? m - 1 - k : k));
    double matched[3];
    const KorSbQrtBSpline& own_basis = own_dir == 0 ? net.basis_u() : net.basis_v();
    const KorSbQrtBSpline& picked_basis = dir == 0 ? surface->basis_u() : surface->basis_v();
    if (!continued_match(w, picked_basis.degree(), continued_knots(*surface, dir, continued_far_end(side)),
                         own_basis.degree(), continued_knots(net, own_dir, continued_far_end(own_side)), matched))
      return factor;
    std::vector<double> ng, mg;
    continued_greville(net, 0, ng);
    continued_greville(net, 1, mg);
    factor.assign(static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < 3; ++k) factor[static_cast<std::size_t>(k)] = matched[k];
    auto distance = [&](int k) {
      const int i = own_dir == 0 ? (continued_far_end(own_side) ? n - 1 - k : k) : 0;
      const int j = own_dir == 1 ? (continued_far_end(own_side) ? n - 1 - k : k) : 0;
      return continued_place(ng, mg, own_side, i, j).d;
    };
    const double from = distance(2);
    for (int k = 3; k < n; ++k) {
      const double r = from < 1.0 ? std::clamp((1.0 - distance(k)) / (1.0 - from), 0.0, 1.0) : 0.0;
      factor[static_cast<std::size_t>(k)] =
          factor[2] < 0.0 ? factor[2] * r * r : std::min(factor[static_cast<std::size_t>(k - 1)], factor[2] * r * r);
    }
    return factor;
  };
  // The picked surface's law along a side carried over to a neighbour whose
  // basis along it is the same (the coefficients by index, mirrored where
  // the neighbour runs the other way); empty otherwise.
  auto along_law = [&](const KorCgControlPointSurface& net, int own_side, int side, bool reversed) {
    const int own_along = 1 - continued_direction(own_side), along = 1 - continued_direction(side);
    const KorSbQrtBSpline& own_basis = own_along == 0 ? net.basis_u() : net.basis_v();
    const KorSbQrtBSpline& picked_basis = along == 0 ? surface->basis_u() : surface->basis_v();
    std::vector<double> out;
    if (own_basis.n_coeff() != picked_basis.n_coeff() || own_basis.degree() != picked_basis.degree()) return out;
    std::vector<double> own_g, picked_g;
    if (!continued_greville(net, own_along, own_g) || !continued_greville(*surface, along, picked_g)) return out;
    const std::size_t n = own_g.size();
    for (std::size_t k = 0; k < n; ++k)
      if (std::fabs((reversed ? 1.0 - own_g[n - 1 - k] : own_g[k]) - picked_g[k]) > 1e-9) return out;
    for (std::size_t k = 0; k < n; ++k) out.push_back(coefficient(along, reversed ? n - 1 - k : k));
    return out;
  };
  struct Planned {
    KorDMObject* object;
    std::vector<double> weights;  // per control point, u fastest
  };
  std::vector<Planned> planned;
  for (int side = 0; side < 4; ++side) {
    const ContinuedAcross& a = across[side];
    if (!a.object) continue;
    const KorCgControlPointSurface& net = *continued_net(a.object);
    const std::vector<double> factor = across_factor(net, a.side, side);
    const std::vector<double> along = along_law(net, a.side, side, a.reversed);
    if (factor.empty() || along.empty()) return;
    Planned p{a.object, {}};
    const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const int row = continued_row_from(net, a.side, i, j);
        const int at = continued_direction(a.side) == 0 ? j : i;
        p.weights.push_back(factor[static_cast<std::size_t>(row)] * along[static_cast<std::size_t>(at)]);
      }
    planned.push_back(std::move(p));
  }
  // The neighbour diagonally across a corner between two continued sides.
  for (int side_u : {1, 3})
    for (int side_v : {0, 2}) {
      const ContinuedAcross& first = across[side_u];
      const ContinuedAcross& second = across[side_v];
      if (!first.object || !second.object) continue;
      const ContinuedDiagonal d = continued_diagonal(first, second, candidates, [&](KorDMObject* object) {
        return std::any_of(planned.begin(), planned.end(), [object](const Planned& p) { return p.object == object; });
      });
      if (!d.object) continue;
      const KorCgControlPointSurface& net = *continued_net(d.object);
      const std::vector<double> factor_v = across_factor(net, d.with_first, side_v);
      const std::vector<double> factor_u = across_factor(net, d.with_second, side_u);
      if (factor_v.empty() || factor_u.empty()) return;
      Planned p{d.object, {}};
      const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
          p.weights.push_back(factor_u[static_cast<std::size_t>(continued_row_from(net, d.with_second, i, j))] *
                              factor_v[static_cast<std::size_t>(continued_row_from(net, d.with_first, i, j))]);
      planned.push_back(std::move(p));
    }
  // Every neighbour gets a key-point move with its weights.
  for (const Planned& p : planned) {
    const KorCgControlPointSurface& net = *continued_net(p.object);
    KorDMPar* none = nullptr;
    auto* move = new KorDMMoveKP(p.object, none);
    const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i)
        add_kp_mod(net, new KorDMSurfaceKP(i, j), p.weights[static_cast<std::size_t>(j * nu + i)], 0, 0, move);
    data_->modified_infos->enter(p.object, new KorRCPtr<KorDMMove>(move));
    continued_neighbours_.append(p.object);
  }
  for (KorDMObject* object : continued_neighbours_)
    continued_starts_.append(dynamic_cast<KorCgSurface*>(continued_net(object)->clone()));
}

void KorDMFuncMove::drop_continued_falloff(bool references) {
  const auto* kp_pick = data_ ? dynamic_cast<const KorDMPickKP*>(data_->pick_ref) : nullptr;
  KorDMObject* picked = kp_pick ? kp_pick->get_object() : nullptr;
  for (std::size_t k = 0; k < continued_neighbours_.size(); ++k) {
    KorDMObject* object = continued_neighbours_[k];
    if (KorRCPtr<KorDMMove>** slot = data_ ? data_->modified_infos->find(object) : nullptr) {
      delete *slot;
      data_->modified_infos->remove(object);
    }
    // The readjustment starts the neighbour from where it was at init again.
    auto* s = dynamic_cast<KorCgSurface*>(object->get_working_entity());
    if (s && k < continued_starts_.size() && continued_starts_[k] &&
        update_qrt_surface_from_qrt_surface(s, continued_starts_[k], false).ok())
      if (KorDMTopoAdjust* adjuster = object->get_topo_adjuster()) adjuster->generate_copy(adjust_info_.second_slot());
  }
  clear_continued_falloff();
  ++falloff_fallbacks_;
  KorRCPtr<KorDMMove>** slot = picked ? data_->modified_infos->find(picked) : nullptr;
  if (!slot) return;
  KorDMPar* par = data_->pick_ref->parameter();
  auto* move = new KorDMMoveKP(picked, par);
  delete par;
  add_modified_surface_kps_kp(picked, references, kp_pick->get_vertices(), move, 1.0);
  delete *slot;
  *slot = new KorRCPtr<KorDMMove>(move);
}

void KorDMFuncMove::clear_continued_falloff() {
  for (KorCgSurface* s : continued_starts_) delete s;
  continued_starts_.clear();
  continued_neighbours_.clear();
}

void KorDMFuncMove::refresh_continued_copies() {
  for (KorDMObject* object : continued_neighbours_)
    if (object && object->is_valid())
      if (KorDMTopoAdjust* adjuster = object->get_topo_adjuster()) adjuster->generate_copy(adjust_info_.second_slot());
}
