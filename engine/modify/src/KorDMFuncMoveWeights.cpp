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
#include "KorCgJets.h"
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
  // A range one row from a side that keeps its continuity with a surface
  // across it takes the side's row too, unless the falloff continues into
  // that surface: the side moves with the rows next to it, and the
  // readjustment moves the surface across after it. (Held still under a row
  // that moves fully, the side sheared the picked surface: a drag of a tenth
  // of the surface's size folded it along the side where its first row lies
  // a twentieth from it.)
  if (!falloff_continues_) {
    if (ua == 1 && ub < nu - 1 && band_at(4, {{0, av}, {0, av2}}) > 0)
      ua = 0;
    else if (ub == nu - 2 && ua > 0 && band_at(2, {{nu - 1, av}, {nu - 1, av2}}) > 0)
      ub = nu - 1;
    if (va == 1 && vb < nv - 1 && band_at(1, {{au, 0}, {au2, 0}}) > 0)
      va = 0;
    else if (vb == nv - 2 && va > 0 && band_at(3, {{au, nv - 1}, {au2, nv - 1}}) > 0)
      vb = nv - 1;
  }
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
      // The rows held along a side shared with a surface the falloff does not reach.
      if (i < falloff_held_[0][0] || i > nu - 1 - falloff_held_[0][1]) wu.weight = 0.0;
      if (j < falloff_held_[1][0] || j > nv - 1 - falloff_held_[1][1]) wv.weight = 0.0;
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
                                               const KorDMFuncMove::MoveTable& modified, const KorDMObject* picked,
                                               bool moved_too = false) {
  std::vector<KorDMObject*> candidates, all;
  for (const auto& entry : drawn_in) all.push_back(entry.first);
  // The neighbours that share the picked location move by their own picks:
  // a pick on a shared side or corner may continue into them instead.
  if (moved_too)
    for (const auto& entry : modified)
      if (!drawn_in.contains(entry.first)) all.push_back(entry.first);
  for (KorDMObject* object : all) {
    if (!object || object == picked || (!moved_too && modified.contains(object))) continue;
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

// Solves the symmetric positive definite system a x = rhs (m x m, a and
// rhs overwritten, x into rhs) by Cholesky; false where a is not positive
// definite.
bool continued_cholesky(std::vector<double>& a, std::vector<double>& rhs, std::size_t m) {
  for (std::size_t x = 0; x < m; ++x) {
    for (std::size_t y = 0; y < x; ++y) a[x * m + x] -= a[x * m + y] * a[x * m + y];
    if (!(a[x * m + x] > 0.0)) return false;
    a[x * m + x] = std::sqrt(a[x * m + x]);
    for (std::size_t z = x + 1; z < m; ++z) {
      for (std::size_t y = 0; y < x; ++y) a[z * m + x] -= a[z * m + y] * a[x * m + y];
      a[z * m + x] /= a[x * m + x];
    }
  }
  for (std::size_t x = 0; x < m; ++x) {
    for (std::size_t y = 0; y < x; ++y) rhs[x] -= a[x * m + y] * rhs[y];
    rhs[x] /= a[x * m + x];
  }
  for (std::size_t x = m; x-- > 0;) {
    for (std::size_t y = x + 1; y < m; ++y) rhs[x] -= a[y * m + x] * rhs[y];
    rhs[x] /= a[x * m + x];
  }
  return true;
}

// Whether two clamped bases are one basis once both are normalised to
// [0, 1] (the second reflected where `reversed`).
bool continued_same_basis(const KorSbQrtBSpline& a, const KorSbQrtBSpline& b, bool reversed) {
  if (a.degree() != b.degree() || a.n_coeff() != b.n_coeff() || a.n_bp() != b.n_bp() || a.n_bp() < 2) return false;
  const double la = a.end_param() - a.start_param(), lb = b.end_param() - b.start_param();
  if (!(la > 0.0) || !(lb > 0.0)) return false;
  const std::size_t n = a.n_bp();
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t kb = reversed ? n - 1 - k : k;
    const double ta = (a.bp_val(k) - a.start_param()) / la;
    const double tb = (b.bp_val(kb) - b.start_param()) / lb;
    if (std::fabs(ta - (reversed ? 1.0 - tb : tb)) > 1e-12 || a.bp_mult(k) != b.bp_mult(kb)) return false;
  }
  return true;
}

// Value and the first two derivatives, over the normalised parameter r in
// [0, 1], of the spline on basis `basis` with coefficients w.
std::array<double, 3> continued_jet(const KorSbQrtBSpline& basis, const std::vector<double>& w, double r) {
  const double start = basis.start_param(), length = basis.end_param() - start;
  const int p = basis.degree();
  std::vector<double> ders(static_cast<std::size_t>(3 * (p + 1)), 0.0);
  std::vector<std::size_t> coeff(static_cast<std::size_t>(p + 1), 0);
  const int nd = std::min(2, p);
  const double t = std::clamp(start + length * r, start, basis.end_param());
  basis.eval_basis(t, nd, ders.data(), coeff.data(), r >= 1.0 ? KorEvalFromLeft : KorEvalFromRight);
  std::array<double, 3> out = {0.0, 0.0, 0.0};
  double scale = 1.0;
  for (int d = 0; d <= nd; ++d) {
    double sum = 0.0;
    for (int k = 0; k <= p; ++k)
      sum += ders[static_cast<std::size_t>(d * (p + 1) + k)] * w[coeff[static_cast<std::size_t>(k)]];
    out[static_cast<std::size_t>(d)] = sum * scale;
    scale *= length;
  }
  return out;
}

// The coefficients on `target` of the spline g on `source` with
// coefficients w, the target's normalised parameter r standing for the
// source's r (or 1 - r where `reversed`): where the two bases are one, w
// itself (mirrored); otherwise the first three and last three coefficients
// carry g's value, slope and curvature at the ends (so that a continued
// field meets what lies beyond a corner as it would with matching bases),
// and the coefficients between them fit g in the least-squares sense at
// eight samples per knot span of either basis. Empty where the target is
// not a clamped basis of degree 2 or more.
std::vector<double> continued_refit(const KorSbQrtBSpline& source, const std::vector<double>& w,
                                    const KorSbQrtBSpline& target, bool reversed) {
  const std::size_t n = target.n_coeff();
  if (continued_same_basis(target, source, reversed)) {
    std::vector<double> out(w.size());
    for (std::size_t k = 0; k < w.size(); ++k) out[k] = w[reversed ? w.size() - 1 - k : k];
    return out;
  }
  const int q = target.degree();
  const double start = target.start_param(), length = target.end_param() - start;
  if (!target.is_clamped() || q < 2 || n < 2 || target.n_knots() < n + static_cast<std::size_t>(q) + 1 ||
      !(length > 0.0) || w.size() != source.n_coeff())
    return {};
  const double sign = reversed ? -1.0 : 1.0;
  auto g = [&](double r) {
    std::array<double, 3> j = continued_jet(source, w, reversed ? 1.0 - r : r);
    j[1] *= sign;
    return j;
  };
  std::vector<double> out(n, 0.0);
  std::vector<char> fixed(n, 0);
  // The ends: value, slope and curvature over the normalised parameter (as
  // many rows as the basis has to spare for the fit between them).
  const int rows = n >= 7 ? 3 : n >= 5 ? 2 : 1;
  const double* knots = target.knots();
  for (int end = 0; end < 2; ++end) {
    const std::array<double, 3> j = g(end == 0 ? 0.0 : 1.0);
    const double turn = end == 0 ? 1.0 : -1.0;  // the slope away from the end
    auto distance = [&](int k) {
      // The k-th knot after the end's p + 1 clamped knots, as a distance from the end.
      const std::size_t i = static_cast<std::size_t>(q) + static_cast<std::size_t>(k);
      const double t = end == 0 ? knots[i] : knots[n + static_cast<std::size_t>(q) - i];
      return end == 0 ? (t - start) / length : (target.end_param() - t) / length;
    };
    const double b1 = distance(1), b2 = distance(2);
    const std::size_t i0 = end == 0 ? 0 : n - 1, i1 = end == 0 ? 1 : n - 2, i2 = end == 0 ? 2 : n - 3;
    out[i0] = j[0];
    fixed[i0] = 1;
    if (rows >= 2 && b1 > 0.0) {
      const double slope = turn * j[1];
      out[i1] = out[i0] + slope * b1 / q;
      fixed[i1] = 1;
      if (rows >= 3 && b2 > 0.0) {
        out[i2] = out[i1] + (slope + j[2] * b1 / (q - 1)) * b2 / q;
        fixed[i2] = 1;
      }
    }
  }
  // The free coefficients between them: normal equations over the samples.
  std::vector<std::size_t> free;
  for (std::size_t k = 0; k < n; ++k)
    if (!fixed[k]) free.push_back(k);
  if (free.empty()) return out;
  const std::size_t m = free.size();
  std::vector<double> a(m * m, 0.0), rhs(m, 0.0), row(n, 0.0);
  std::vector<double> params = target.bp_values();
  const double source_length = source.end_param() - source.start_param();
  for (double t : source.bp_values()) {
    const double r = (t - source.start_param()) / source_length;
    params.push_back(start + length * (reversed ? 1.0 - r : r));
  }
  std::sort(params.begin(), params.end());
  constexpr int kRefitSamples = 8;
  for (std::size_t s = 0; s + 1 < params.size(); ++s) {
    if (!(params[s + 1] > params[s])) continue;
    for (int k = 0; k < kRefitSamples; ++k) {
      const double t = params[s] + (params[s + 1] - params[s]) * (k + 0.5) / kRefitSamples;
      target.eval_all(t, 0, row.data());
      double value = g((t - start) / length)[0];
      for (std::size_t c = 0; c < n; ++c)
        if (fixed[c]) value -= row[c] * out[c];
      for (std::size_t x = 0; x < m; ++x) {
        rhs[x] += row[free[x]] * value;
        for (std::size_t y = 0; y < m; ++y) a[x * m + y] += row[free[x]] * row[free[y]];
      }
    }
  }
  if (!continued_cholesky(a, rhs, m)) return {};
  for (std::size_t x = 0; x < m; ++x) out[free[x]] = rhs[x];
  for (double v : out)
    if (!std::isfinite(v)) return {};
  return out;
}

// The basis of a net across its side `side`, running away from the side.
KorSbQrtBSpline continued_basis_from(const KorCgControlPointSurface& net, int side) {
  KorSbQrtBSpline basis = side == 1 || side == 3 ? net.basis_u() : net.basis_v();
  if (side == 1 || side == 2) basis.reverse();
  return basis;
}

// The factors of the rows of `net` counted from its side `side` that
// continue, along a side it shares with `other`, the factors `of_other` of
// the rows of `other` counted from its side `other_side` (the two sides
// starting from one line, so that both count their rows away from it): the
// other's field refitted onto the net's basis; `own` (the net's own rows'
// factors) where that cannot be done.
std::vector<double> continued_factor_along(const KorCgControlPointSurface& net, int side,
                                           const KorCgControlPointSurface& other, int other_side,
                                           const std::vector<double>& of_other, std::vector<double> own) {
  if (of_other.empty()) return own;
  const KorSbQrtBSpline source = continued_basis_from(other, other_side);
  const KorSbQrtBSpline target = continued_basis_from(net, side);
  if (of_other.size() != source.n_coeff()) return own;
  std::vector<double> out = continued_refit(source, of_other, target, false);
  return out.size() == target.n_coeff() ? out : own;
}

// A neighbour's net is cut into finer spans than those of the net it takes
// its field from (see continued_refine) only while it has at most this many
// coefficients in that direction (pieces as fine as a designer's usually
// are). The drawn-in neighbours take each other's breakpoints along their
// shared sides at every pass, so the knots a split puts into one come back
// to it through the next drag's source: split at every drag, the
// neighbours of a piece of a skewed 3 x 3 grid of 12 x 12-pole pieces
// dragged again and again went from 12 to 21, 39 and 75 poles a direction,
// and the third drag's steps took seconds and gigabytes.
constexpr std::size_t kContinuedSplitMost = 16;

// Refines the net of `object` in direction dir (0 u, 1 v) so that its
// basis there holds `source` (both normalised to [0, 1], the net's running
// the other way where `reversed`): the larger of the two degrees, and every
// breakpoint of `source` with the multiplicity that keeps its continuity.
// The surface keeps its shape; a field on `source` is then one on the net's
// basis exactly. The readjustment refines a drawn-in neighbour so anyway;
// done before the falloff is continued, the neighbour's key points carry the
// picked surface's field along their shared side without a residual. With
// `split` above 1 every span of `source` is cut into that many equal parts
// as well (simple knots): where the map of the two surfaces' parameters
// across the side is not affine, the field's derivatives across it seen
// from the net (the picked field's times the map's rational coefficients)
// lie in no spline space, and the finer spans hold them to a sixteenth of
// the residual per halving. A net is split so only while it has at most
// kContinuedSplitMost coefficients in direction dir (see there).
void continued_refine(KorDMObject* object, int dir, const KorSbQrtBSpline& source, bool reversed, int split = 1) {
  const auto* now = dynamic_cast<const KorCgSplineSurface*>(object ? object->get_working_entity() : nullptr);
  if (!now || !source.is_clamped() || source.n_bp() < 2) return;
  if ((dir == 0 ? now->n_control_points_u() : now->n_control_points_v()) > kContinuedSplitMost) split = 1;
  std::unique_ptr<KorCgSplineSurface> refined(now->clone());
  const KorSurfaceParDir along = dir == 0 ? KorDirU : KorDirV;
  auto basis = [&]() -> const KorSbQrtBSpline& { return dir == 0 ? refined->basis_u() : refined->basis_v(); };
  bool changed = false;
  if (source.degree() > basis().degree()) {
    if ((dir == 0 ? refined->change_degree_u(source.degree()) : refined->change_degree_v(source.degree())).failed())
      return;
    changed = true;
  }
  const double start = basis().start_param(), length = basis().end_param() - start;
  const double source_length = source.end_param() - source.start_param();
  if (!(length > 0.0) || !(source_length > 0.0)) return;
  const double tol = 1e-9 * length;
  for (std::size_t k = 1; k + 1 < source.n_bp(); ++k) {
    const double r = (source.bp_val(k) - source.start_param()) / source_length;
    const double t = start + length * (reversed ? 1.0 - r : r);
    const int degree = basis().degree();
    const int want = std::min(degree, source.bp_mult(k) + degree - source.degree());
    const long at = basis().find_bp(t, tol);
    const int has = at >= 0 ? basis().bp_mult(static_cast<std::size_t>(at)) : 0;
    if (want <= has) continue;
    const double x = at >= 0 ? basis().bp_val(static_cast<std::size_t>(at)) : t;
    if (refined->insert_bp(along, x, want - has).failed()) return;
    changed = true;
  }
  for (std::size_t k = 0; k + 1 < source.n_bp() && split > 1; ++k) {
    const double r0 = (source.bp_val(k) - source.start_param()) / source_length;
    const double r1 = (source.bp_val(k + 1) - source.start_param()) / source_length;
    for (int l = 1; l < split; ++l) {
      const double r = r0 + (r1 - r0) * l / split;
      const double t = start + length * (reversed ? 1.0 - r : r);
      if (basis().find_bp(t, tol) >= 0) continue;
      if (refined->insert_bp(along, t, 1).failed()) return;
      changed = true;
    }
  }
  if (!changed || !refined->is_valid()) return;
  auto* target = dynamic_cast<KorCgSurface*>(object->get_working_entity());
  if (target) (void)update_qrt_surface_from_qrt_surface(target, refined.get(), false);
}

// The coefficients on the clamped basis `target` of the function fn over
// its normalised parameter: the end coefficients take fn's values there, the
// others fit fn in the least-squares sense at eight samples per knot span
// (a function the basis holds comes back as it is). Empty where that cannot
// be done.
template <class Fn>
std::vector<double> continued_fit(const KorSbQrtBSpline& target, Fn fn) {
  const std::size_t n = target.n_coeff();
  const double start = target.start_param(), length = target.end_param() - start;
  if (!target.is_clamped() || n < 2 || !(length > 0.0)) return {};
  std::vector<double> out(n, 0.0);
  out[0] = fn(0.0);
  out[n - 1] = fn(1.0);
  const std::size_t m = n - 2;
  std::vector<double> a(m * m, 0.0), rhs(m, 0.0), row(n, 0.0);
  const std::vector<double>& bp = target.bp_values();
  constexpr int kFitSamples = 8;
  for (std::size_t k = 0; k + 1 < bp.size() && m > 0; ++k)
    for (int l = 0; l < kFitSamples; ++l) {
      const double t = bp[k] + (bp[k + 1] - bp[k]) * (l + 0.5) / kFitSamples;
      target.eval_all(t, 0, row.data());
      const double value = fn((t - start) / length) - row[0] * out[0] - row[n - 1] * out[n - 1];
      for (std::size_t x = 0; x < m; ++x) {
        rhs[x] += row[x + 1] * value;
        for (std::size_t y = 0; y < m; ++y) a[x * m + y] += row[x + 1] * row[y + 1];
      }
    }
  if (!continued_cholesky(a, rhs, m)) return {};
  for (std::size_t x = 0; x < m; ++x) out[x + 1] = rhs[x];
  for (double v : out)
    if (!std::isfinite(v)) return {};
  return out;
}

// The derivatives of a surface at the point of its side `side` at fraction
// r, over normalised parameters: c across the side (into the surface) and t
// along it (`along_sign` -1 where t runs against the surface's own
// parameter); in the order c, t, cc, ct, tt. False where it cannot be
// evaluated.
bool continued_side_frame(const KorCgSurface& s, int side, double r, double along_sign, Kor3dVector out[5]) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double lu = hi.u() - lo.u(), lv = hi.v() - lo.v();
  if (!(lu > 0.0) || !(lv > 0.0)) return false;
  KorUVPar uv;
  switch (side) {
    case 0:
      uv = KorUVPar(lo.u() + lu * r, lo.v());
      break;
    case 1:
      uv = KorUVPar(hi.u(), lo.v() + lv * r);
      break;
    case 2:
      uv = KorUVPar(lo.u() + lu * r, hi.v());
      break;
    default:
      uv = KorUVPar(lo.u(), lo.v() + lv * r);
      break;
  }
  KorCgSurfaceJet jet;
  s.evaluate_jet(uv, jet, 2);
  if (jet.order() < 2) return false;
  const bool across_u = side == 1 || side == 3;
  const double sc = (side == 1 || side == 2 ? -1.0 : 1.0) * (across_u ? lu : lv);
  const double st = along_sign * (across_u ? lv : lu);
  const Kor3dVector& dc = across_u ? jet.du() : jet.dv();
  const Kor3dVector& dt = across_u ? jet.dv() : jet.du();
  const Kor3dVector& dcc = across_u ? jet.duu() : jet.dvv();
  const Kor3dVector& dtt = across_u ? jet.dvv() : jet.duu();
  out[0] = dc * sc;
  out[1] = dt * st;
  out[2] = dcc * (sc * sc);
  out[3] = jet.duv() * (sc * st);
  out[4] = dtt * (st * st);
  return true;
}

// x, y with x a + y b closest to v.
bool continued_solve2(const Kor3dVector& a, const Kor3dVector& b, const Kor3dVector& v, double& x, double& y) {
  const double aa = a % a, ab = a % b, bb = b % b, av = a % v, bv = b % v;
  const double det = aa * bb - ab * ab;
  if (!(det > 1e-12 * aa * bb)) return false;
  x = (av * bb - bv * ab) / det;
  y = (bv * aa - av * ab) / det;
  return true;
}

// Whether the map of the parameters across the shared side (side `side` of
// `source`, `own_side` of `net`) varies along it: the coefficients a, b, c,
// d of continued_rows_of at seven points of the side differ by more than a
// ten-millionth (pieces that are affine images of one another across the
// side, as an exact cut of one graph, keep them constant). True where the
// surfaces cannot be evaluated.
bool continued_map_varies(const KorCgSurface& source, int side, const KorCgSurface& net, int own_side, bool reversed) {
  constexpr double kMapConstant = 1e-7;
  double first[4] = {0.0, 0.0, 0.0, 0.0};
  for (int k = 0; k <= 6; ++k) {
    const double tau = k / 6.0, r = reversed ? 1.0 - tau : tau;
    Kor3dVector sp[5], np[5];
    double m[4] = {0.0, 0.0, 0.0, 0.0};
    if (!continued_side_frame(source, side, r, reversed ? -1.0 : 1.0, sp) ||
        !continued_side_frame(net, own_side, tau, 1.0, np) || !continued_solve2(sp[0], sp[1], np[0], m[0], m[1]))
      return true;
    const Kor3dVector rest = np[2] - sp[2] * (m[0] * m[0]) - sp[3] * (2.0 * m[0] * m[1]) - sp[4] * (m[1] * m[1]);
    if (!continued_solve2(sp[0], sp[1], rest, m[2], m[3])) return true;
    for (int c = 0; c < 4; ++c) {
      if (k == 0) first[c] = m[c];
      if (std::fabs(m[c] - first[c]) > kMapConstant * (1.0 + std::fabs(first[c]))) return true;
    }
  }
  return false;
}

// The spans a neighbour's basis along a shared side is cut into per span of
// the basis it is refined onto (see continued_refine): two where the map of
// the parameters across the side is not affine.
int continued_split(const KorCgSurface& source, int side, const KorCgSurface& net, int own_side, bool reversed) {
  return continued_map_varies(source, side, net, own_side, reversed) ? 2 : 1;
}

// The side of `source` other than `not_side` that is one curve with side
// `own_side` of `net` (and whether it runs the other way); -1 where none is.
int continued_side_towards(const KorCgSurface& source, int not_side, const KorCgSurface& net, int own_side,
                           bool& reversed) {
  for (int other = 0; other < 4; ++other)
    if (other != not_side && continued_sides_meet(source, other, net, own_side, reversed)) return other;
  return -1;
}

// The basis of a net along its side `side`.
const KorSbQrtBSpline& own_along_of(const KorCgControlPointSurface& net, int side) {
  return side == 1 || side == 3 ? net.basis_v() : net.basis_u();
}

// The first three rows, counted from its side `own_side`, of the weights of
// a net that continue across the side `side` of `source` the scalar field
// `field` of `source` (its value and derivatives there, see
// continued_tensor_frame), each row fitted onto the net's basis along its
// side (rows[0] kept where given). The net sees `source` through the map of
// their parameters across the side; its derivatives there (read from the
// two surfaces' own derivatives along the side) carry the field's: across,
// E_s = a D_c + b D_t and E_ss = a^2 D_cc + 2 a b D_ct + b^2 D_tt + c D_c +
// d D_t, so that the two fields fit together up to curvature whatever the
// shapes of the pieces (skewed, of other sizes). False where the surfaces do
// not allow it.
template <class Field>
bool continued_rows_of(const KorCgControlPointSurface& source, int side, const KorCgControlPointSurface& net,
                       int own_side, bool reversed, Field field, std::vector<double> rows[3]) {
  const int own_dir = (own_side == 1 || own_side == 3 ? 0 : 1);
  const KorSbQrtBSpline& across = own_dir == 0 ? net.basis_u() : net.basis_v();
  const KorSbQrtBSpline& own_along = own_dir == 0 ? net.basis_v() : net.basis_u();
  const std::vector<double> knots = continued_knots(net, own_dir, own_side == 1 || own_side == 2);
  const int q = across.degree();
  if (q < 2 || knots.size() < static_cast<std::size_t>(q) + 3) return false;
  const double b1 = knots[static_cast<std::size_t>(q) + 1], b2 = knots[static_cast<std::size_t>(q) + 2];
  if (!(b1 > 0.0) || !(b2 > 0.0)) return false;
  bool ok = true;
  // The field's value and derivatives across the neighbour's side at tau along it.
  auto jet = [&](double tau, double e[3]) {
    Kor3dVector sp[5], np[5];
    const double r = reversed ? 1.0 - tau : tau;
    const double sign = reversed ? -1.0 : 1.0;
    e[0] = e[1] = e[2] = 0.0;
    if (!continued_side_frame(source, side, r, sign, sp) || !continued_side_frame(net, own_side, tau, 1.0, np)) {
      ok = false;
      return;
    }
    double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
    if (!continued_solve2(sp[0], sp[1], np[0], a, b)) ok = false;
    const Kor3dVector rest = np[2] - sp[2] * (a * a) - sp[3] * (2.0 * a * b) - sp[4] * (b * b);
    if (!continued_solve2(sp[0], sp[1], rest, c, d)) ok = false;
    // D, D_c, D_t, D_cc, D_ct, D_tt of the source's field there.
    const std::array<double, 6> D = field(r, sign);
    e[0] = D[0];
    e[1] = a * D[1] + b * D[2];
    e[2] = a * a * D[3] + 2.0 * a * b * D[4] + b * b * D[5] + c * D[1] + d * D[2];
  };
  if (rows[0].empty())
    rows[0] = continued_fit(own_along, [&](double tau) {
      double e[3];
      jet(tau, e);
      return e[0];
    });
  rows[1] = continued_fit(own_along, [&](double tau) {
    double e[3];
    jet(tau, e);
    return e[0] + e[1] * b1 / q;
  });
  rows[2] = continued_fit(own_along, [&](double tau) {
    double e[3];
    jet(tau, e);
    const double r1 = e[0] + e[1] * b1 / q;
    return r1 + (e[1] + e[2] * b1 / (q - 1)) * b2 / q;
  });
  return ok && !rows[0].empty() && !rows[1].empty() && !rows[2].empty();
}

// The first three rows, counted from its side `own_side`, of the weights of
// a neighbour that continue across the picked surface's side `side` the
// picked surface's field f(c) g(t) (f's value, slope and curvature across
// the side, away from it, over the normalised parameter: `f`; g on the
// picked surface's basis along the side: `along`, `g`).
bool continued_rows(const KorCgControlPointSurface& picked, int side, const KorCgControlPointSurface& net, int own_side,
                    bool reversed, const double f[3], const KorSbQrtBSpline& along, const std::vector<double>& g,
                    std::vector<double> rows[3]) {
  // Along the side itself the field is the picked surface's exactly (the
  // neighbour's basis there holds the picked surface's).
  rows[0] = continued_refit(along, g, own_along_of(net, own_side), reversed);
  for (double& x : rows[0]) x *= f[0];
  return continued_rows_of(
      picked, side, net, own_side, reversed,
      [&](double r, double sign) {
        const std::array<double, 3> gj = continued_jet(along, g, r);
        const double gt = gj[1] * sign;
        return std::array<double, 6>{f[0] * gj[0], f[1] * gj[0], f[0] * gt, f[2] * gj[0], f[1] * gt, f[0] * gj[2]};
      },
      rows);
}

// The value and derivatives D, D_c, D_t, D_cc, D_ct, D_tt (over normalised
// parameters, c into the surface from its side `side`, t along it, against
// the surface's parameter where `sign` is -1) at fraction r of that side of
// the scalar field with weights w (u fastest) on the bases of `net`.
std::array<double, 6> continued_tensor_frame(const KorCgControlPointSurface& net, const std::vector<double>& w,
                                             int side, double r, double sign) {
  std::array<double, 6> out = {0, 0, 0, 0, 0, 0};
  const KorSbQrtBSpline& bu = net.basis_u();
  const KorSbQrtBSpline& bv = net.basis_v();
  const double lu = bu.end_param() - bu.start_param(), lv = bv.end_param() - bv.start_param();
  const std::size_t nu = bu.n_coeff();
  if (w.size() != nu * bv.n_coeff() || !(lu > 0.0) || !(lv > 0.0)) return out;
  double ru = r, rv = r;
  if (side == 0) rv = 0.0;
  if (side == 2) rv = 1.0;
  if (side == 1) ru = 1.0;
  if (side == 3) ru = 0.0;
  const int pu = bu.degree(), pv = bv.degree();
  std::vector<double> du(static_cast<std::size_t>(3 * (pu + 1)), 0.0), dv(static_cast<std::size_t>(3 * (pv + 1)), 0.0);
  std::vector<std::size_t> cu(static_cast<std::size_t>(pu + 1)), cv(static_cast<std::size_t>(pv + 1));
  bu.eval_basis(bu.start_param() + lu * ru, std::min(2, pu), du.data(), cu.data(),
                ru >= 1.0 ? KorEvalFromLeft : KorEvalFromRight);
  bv.eval_basis(bv.start_param() + lv * rv, std::min(2, pv), dv.data(), cv.data(),
                rv >= 1.0 ? KorEvalFromLeft : KorEvalFromRight);
  // Partials of orders (i, j) over u and v.
  auto partial = [&](int i, int j) {
    if (i > std::min(2, pu) || j > std::min(2, pv)) return 0.0;
    double sum = 0.0;
    for (int a = 0; a <= pu; ++a)
      for (int b = 0; b <= pv; ++b)
        sum += du[static_cast<std::size_t>(i * (pu + 1) + a)] * dv[static_cast<std::size_t>(j * (pv + 1) + b)] *
               w[cv[static_cast<std::size_t>(b)] * nu + cu[static_cast<std::size_t>(a)]];
    return sum;
  };
  const bool across_u = side == 1 || side == 3;
  const double sc = (side == 1 || side == 2 ? -1.0 : 1.0) * (across_u ? lu : lv);
  const double st = sign * (across_u ? lv : lu);
  const double c1 = across_u ? partial(1, 0) : partial(0, 1), t1 = across_u ? partial(0, 1) : partial(1, 0);
  const double cc = across_u ? partial(2, 0) : partial(0, 2), tt = across_u ? partial(0, 2) : partial(2, 0);
  out[0] = partial(0, 0);
  out[1] = c1 * sc;
  out[2] = t1 * st;
  out[3] = cc * sc * sc;
  out[4] = partial(1, 1) * sc * st;
  out[5] = tt * st * st;
  return out;
}

// Rows along a shared side that a match up to curvature sets (position,
// tangent, curvature): a falloff continues across the sides only from a
// range clear of them.
constexpr int kContinuedClearRows = 3;
// How far a key-point range next to a corner of five or six surfaces reaches
// from the second of the rows a match up to curvature sets along each side
// there towards the third (see continue_falloff).
constexpr double kContinuedRingReach = 0.75;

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

// The neighbour across the picked surface's side `side` refined along its own
// shared side onto the picked surface's basis there; `finer` (a key-point
// pick's falloff) cuts it finer where the map of the parameters across the
// side is not affine. (A point pick's falloff keeps the picked surface's
// spans: on generated patchworks finer ones there left the readjustment
// more steps to cut back.)
void continued_refine_across(const ContinuedAcross& a, int side, const KorCgControlPointSurface& picked,
                             bool finer = false) {
  const int split = finer ? continued_split(picked, side, *continued_net(a.object), a.side, a.reversed) : 1;
  continued_refine(a.object, 1 - continued_direction(a.side),
                   continued_direction(side) == 0 ? picked.basis_v() : picked.basis_u(), a.reversed, split);
}

// How far, over the range of the field they continue, the weights a
// neighbour's rows next to a shared side would carry may leave that range
// before the neighbour is cut finer there (or, round a corner, before the
// rows are no longer carried through the map of the parameters).
constexpr double kContinuedOvershoot = 1.0;

// How far above the largest weight of the picked surface's law across a
// continued side that peaks there the neighbour's rows matched to it may
// carry that law, over that weight: beyond, the law is flattened at the
// side just so far that they rise no further. (Round a star's inner point
// the rows carried through the map of the parameters are held to the same
// rise over the picked field's largest weight.)
constexpr double kContinuedRise = 0.25;
// The steps in which the laws round a star's inner point are drawn towards
// their values at the sides (see continue_point_falloff).
constexpr int kContinuedDrawSteps = 16;
// The shares, of the share by which a law's second and third rows from a
// side are drawn towards its value there, by which its fourth and fifth
// rows are drawn (see continue_point_falloff): the draw fades over two more
// rows, so the law bends smoothly from the drawn rows into the rest.
constexpr std::array<double, 2> kContinuedDrawFade = {2.0 / 3.0, 1.0 / 3.0};

// Rows 1 and 2 next to a neighbour's shared side (`rows`, carried through
// the map of the parameters across it) each held within the values that
// `product` (the same rows as the law's factor across times the field
// along, at each key point's own place along the side) takes within as many
// key points along the side as the row lies from it. False where the rows
// do not fit.
bool continued_hold_rows_near(std::vector<double> rows[3], const std::vector<double> product[3]) {
  const std::size_t n = rows[0].size();
  if (n == 0) return false;
  for (int k = 1; k < 3; ++k)
    if (rows[k].size() != n || product[k].size() != n) return false;
  const int m = static_cast<int>(n);
  for (int k = 1; k < 3; ++k)
    for (int at = 0; at < m; ++at) {
      double lo = product[k][static_cast<std::size_t>(at)], hi = lo;
      for (int near = std::max(0, at - k); near <= std::min(m - 1, at + k); ++near) {
        lo = std::min(lo, product[k][static_cast<std::size_t>(near)]);
        hi = std::max(hi, product[k][static_cast<std::size_t>(near)]);
      }
      double& x = rows[k][static_cast<std::size_t>(at)];
      x = std::clamp(x, lo, hi);
    }
  return true;
}

// Where a key point of a neighbour at `place` (its distance d from its
// shared side `own_side` and its place t along it, both normalised) lies
// along the side as the picked surface sees it: t moved by the rate b at
// which the neighbour's parameter across the side runs along it (its
// derivative across is a times the picked surface's across plus b times the
// one along, over normalised parameters), clamped to the side. False where
// the surfaces do not allow it.
bool continued_skewed_along(const KorCgSurface& picked, int side, const KorCgSurface& net, int own_side, bool reversed,
                            const ContinuedPlace& place, double& tau) {
  Kor3dVector sp[5], np[5];
  double a = 0.0, b = 0.0;
  if (!continued_side_frame(picked, side, reversed ? 1.0 - place.t : place.t, reversed ? -1.0 : 1.0, sp) ||
      !continued_side_frame(net, own_side, place.t, 1.0, np) || !continued_solve2(sp[0], sp[1], np[0], a, b))
    return false;
  tau = std::clamp(place.t + b * place.d, 0.0, 1.0);
  return true;
}

// How far the weights `w` leave the range [lo, hi] of the field they
// continue, over that range (0 where they keep within it).
double continued_overshoot(const std::vector<double>& w, double lo, double hi) {
  if (!(hi > lo)) return 0.0;
  double out = 0.0;
  for (double x : w) out = std::max(out, std::max(lo - x, x - hi));
  return out / (hi - lo);
}

// How far, over the range of the field they continue, the second and third
// rows next to a shared side that carry the field across it up to curvature
// may leave that range: beyond, each is drawn towards the rows beyond the
// side's (the law's factor across times the field along) just so far that
// it leaves the range by no more (see continued_bound_rows).
constexpr double kContinuedCarriedReach = 0.25;

// Draws each of the second and third rows `rows` next to a shared side,
// which carry a field within [lo, hi] across it up to curvature, towards
// `plain(k, at)` (row k's weight at `at` along the side without the
// carried expansion) just so far that it leaves the range by no more than
// kContinuedCarriedReach of it. A row is drawn by one share along its whole
// length, so it keeps its shape along the side. On a net of four or five
// rows across that may not be cut finer (a neighbour of a grid's middle
// piece between two corner pieces), the field's second-order expansion
// across the side spans most of the net: on generated 3 x 3 grids the
// third row of such a neighbour took weights of -1.25 to -1.67 where the
// pick moves by 1, and the corner pieces, which carry its field on, jumped
// from 0.98 to -0.40 between two columns; both folded far from the pick
// and the step guard cut the steps back. The readjustment matches the seam
// up to curvature from there. (Bounding as well the rows a corner piece
// carries on from a neighbour gained no step taken whole on generated
// grids, and on one drag a corner piece's normals turned by 65 degrees in
// a step where they had turned by 26.)
template <class Plain>
void continued_bound_rows(std::vector<double> rows[3], double lo, double hi, Plain plain) {
  if (!(hi > lo)) return;
  for (int k = 1; k < 3; ++k) {
    if (rows[k].empty() || !(continued_overshoot(rows[k], lo, hi) > kContinuedCarriedReach)) continue;
    std::vector<double> base(rows[k].size());
    for (std::size_t at = 0; at < base.size(); ++at) base[at] = plain(k, at);
    auto drawn = [&](double share) {
      std::vector<double> out(base.size());
      for (std::size_t at = 0; at < base.size(); ++at) out[at] = base[at] + share * (rows[k][at] - base[at]);
      return out;
    };
    // The largest share of the carried row kept that bounds it (none where
    // the plain row does not keep within the bound either).
    double kept = 0.0, refused = 1.0;
    if (continued_overshoot(base, lo, hi) > kContinuedCarriedReach) refused = 0.0;
    for (int it = 0; it < 30 && refused > 0.0; ++it) {
      const double mid = 0.5 * (kept + refused);
      if (continued_overshoot(drawn(mid), lo, hi) > kContinuedCarriedReach)
        refused = mid;
      else
        kept = mid;
    }
    rows[k] = drawn(kept);
  }
}

// Inserts a knot into the net of `object` at each of `at`, distances from
// its side `own_side` across the net over its normalised parameter, where
// the basis has none within `tolerance` of its length; the surface keeps
// its shape. Nothing where an insertion fails.
void continued_insert_across(KorDMObject* object, int own_side, const std::vector<double>& at, double tolerance) {
  const auto* now = dynamic_cast<const KorCgSplineSurface*>(object->get_working_entity());
  if (!now) return;
  const int own_dir = continued_direction(own_side);
  std::unique_ptr<KorCgSplineSurface> refined(now->clone());
  auto basis = [&]() -> const KorSbQrtBSpline& { return own_dir == 0 ? refined->basis_u() : refined->basis_v(); };
  const double start = basis().start_param(), length = basis().end_param() - start;
  const bool far = continued_far_end(own_side);
  for (double t : at) {
    const double x = start + length * (far ? 1.0 - t : t);
    if (basis().find_bp(x, tolerance * length) >= 0) continue;
    if (refined->insert_bp(own_dir == 0 ? KorDirU : KorDirV, x, 1).failed()) return;
  }
  if (!refined->is_valid()) return;
  auto* target = dynamic_cast<KorCgSurface*>(object->get_working_entity());
  if (target) (void)update_qrt_surface_from_qrt_surface(target, refined.get(), false);
}

// Refines the net of `object` across its side `own_side`, shared with the
// side `side` of `source` (running the other way along it where
// `reversed`), so that its three rows next to the side, which carry the
// source's field across it up to curvature, lie no farther from the side
// than the source's own three rows there, carried through the map of the
// two surfaces' parameters across the side where it stretches the source
// most. On a net of few rows across, those rows span most of the net: the
// field's second-order expansion across the side reaches far into it, with
// weights there a multiple of the field's own, and turns the net over far
// from the side before the readjustment runs. Nothing where the net's rows
// lie close enough already; the surface keeps its shape.
void continued_refine_near(KorDMObject* object, int own_side, const KorCgControlPointSurface& source, int side,
                           bool reversed) {
  const KorCgControlPointSurface* net = continued_net(object);
  if (!net) return;
  const int dir = continued_direction(side), own_dir = continued_direction(own_side);
  const KorSbQrtBSpline& source_across = dir == 0 ? source.basis_u() : source.basis_v();
  const std::vector<double> inner = continued_knots(source, dir, continued_far_end(side));
  const std::vector<double> outer = continued_knots(*net, own_dir, continued_far_end(own_side));
  const std::size_t p = static_cast<std::size_t>(source_across.degree());
  const std::size_t q = static_cast<std::size_t>((own_dir == 0 ? net->basis_u() : net->basis_v()).degree());
  if (p < 2 || q < 2 || inner.size() < p + 3 || outer.size() < q + 3) return;
  // The largest stretch, over the normalised parameters, of the source's
  // distance from the side per the net's.
  double stretch = 0.0;
  for (int k = 0; k <= 6; ++k) {
    const double tau = k / 6.0;
    Kor3dVector sp[5], np[5];
    double a = 0.0, b = 0.0;
    if (!continued_side_frame(source, side, reversed ? 1.0 - tau : tau, reversed ? -1.0 : 1.0, sp) ||
        !continued_side_frame(*net, own_side, tau, 1.0, np) || !continued_solve2(sp[0], sp[1], np[0], a, b))
      return;
    stretch = std::max(stretch, std::fabs(a));
  }
  if (!(stretch > 0.0)) return;
  // The source's third row lies at (a1 + a2) / p from the side (its first
  // two knots a1, a2, degree p), that distance over the net's parameter
  // g; the net's first two knots at g q / 3 and 2 g q / 3 put its third row
  // there too, its second at a third of the way.
  const double g = (inner[p + 1] + inner[p + 2]) / (static_cast<double>(p) * stretch);
  const double want[2] = {g * static_cast<double>(q) / 3.0, 2.0 * g * static_cast<double>(q) / 3.0};
  if ((outer[q + 1] + outer[q + 2]) / static_cast<double>(q) <= g * (1.0 + 1e-6)) return;
  std::vector<double> at;
  for (double t : want)
    if (t > 1e-6 && t < 1.0 - 1e-6) at.push_back(t);
  if (at.empty()) return;
  continued_insert_across(object, own_side, at, 1e-9);
}

// Whether the net of `object` may be cut finer across its side `own_side`:
// of its two sides that run across it (and so take the new knots), one at
// most is shared, and that one with one of `followers`, the surfaces the
// falloff continues into that are refined onto it in turn. A seam with a
// surface the drag does not move keeps the bases it has. (A neighbour with
// both of those sides shared, between two diagonal neighbours of a grid's
// middle piece, opened its seam with one of them on the first step once
// cut finer, and the step guard held the drag there; it keeps its net.)
bool continued_may_refine_near(KorDMObject* object, int own_side, const std::vector<KorDMObject*>& followers,
                               KorDMTopo* topo) {
  const KorCgControlPointSurface* net = continued_net(object);
  if (!net || !topo) return false;
  const KorUVPar lo = net->uv_min(), hi = net->uv_max();
  const KorUVPar mid(0.5 * (lo.u() + hi.u()), 0.5 * (lo.v() + hi.v()));
  int shared = 0;
  for (int side : {(own_side + 1) % 4, (own_side + 3) % 4}) {
    const KorUVPar uv = side == 0   ? KorUVPar(mid.u(), lo.v())
                        : side == 1 ? KorUVPar(hi.u(), mid.v())
                        : side == 2 ? KorUVPar(mid.u(), hi.v())
                                    : KorUVPar(lo.u(), mid.v());
    if (topo->get_srf_match_level(object, static_cast<KorDM::SrfEdgeInfo>(side + 1), uv) <= 0) continue;
    ++shared;
    const bool followed = std::any_of(followers.begin(), followers.end(), [&](KorDMObject* other) {
      bool reversed = false;
      const KorCgControlPointSurface* other_net = other && other != object ? continued_net(other) : nullptr;
      if (!other_net) return false;
      for (int other_side = 0; other_side < 4; ++other_side)
        if (continued_sides_meet(*net, side, *other_net, other_side, reversed)) return true;
      return false;
    });
    if (!followed) return false;
  }
  return shared < 2;
}

// The key point (i, j) of a net in its row `row` counted from its side
// `own_side`, at `at` along that side (the inverse of continued_row_from).
void continued_key_at(const KorCgControlPointSurface& net, int own_side, int row, int at, int& i, int& j) {
  const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
  switch (own_side) {
    case 0:
      i = at, j = row;
      break;
    case 1:
      i = nu - 1 - row, j = at;
      break;
    case 2:
      i = at, j = nv - 1 - row;
      break;
    default:
      i = row, j = at;
      break;
  }
}

// The weights that a continued neighbour (`a`, across from the picked
// surface, `given` the weights of every neighbour so far, u fastest) has in
// its rows counted from its side next to the picked surface, at the end of
// that side next to the surface `diagonal`; empty where it has none.
std::vector<double> continued_corner_column(const ContinuedAcross& a, const KorCgControlPointSurface& diagonal,
                                            const std::vector<std::pair<KorDMObject*, std::vector<double>>>& given) {
  const auto it = std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first == a.object; });
  const KorCgControlPointSurface* net = continued_net(a.object);
  if (it == given.end() || !net) return {};
  const int nu = static_cast<int>(net->n_control_points_u()), nv = static_cast<int>(net->n_control_points_v());
  if (it->second.size() != static_cast<std::size_t>(nu * nv)) return {};
  // The end of the side nearer to a corner of the diagonal.
  const KorUVPar lo = diagonal.uv_min(), hi = diagonal.uv_max();
  const Kor3dPoint corners[4] = {diagonal.position(lo), diagonal.position(KorUVPar(hi.u(), lo.v())),
                                 diagonal.position(hi), diagonal.position(KorUVPar(lo.u(), hi.v()))};
  auto nearest = [&](const Kor3dPoint& p) {
    double best = p.distance(corners[0]);
    for (const Kor3dPoint& c : corners) best = std::min(best, p.distance(c));
    return best;
  };
  const bool far = nearest(continued_side_point(*net, a.side, 1.0)) < nearest(continued_side_point(*net, a.side, 0.0));
  const bool across_u = a.side == 1 || a.side == 3;
  const int rows = across_u ? nu : nv, along = across_u ? nv : nu;
  const int m = far ? along - 1 : 0;
  std::vector<double> out;
  for (int k = 0; k < rows; ++k) {
    int i = 0, j = 0;
    continued_key_at(*net, a.side, k, m, i, j);
    out.push_back(it->second[static_cast<std::size_t>(j * nu + i)]);
  }
  return out;
}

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

// The diagonal neighbour refined along both of its sides shared with the
// neighbours across the picked surface's sides, onto their bases there.
void continued_refine_diagonal(const ContinuedDiagonal& d, const ContinuedAcross& first, const ContinuedAcross& second,
                               bool finer = false) {
  // (With `finer`, cut finer where the map across the side it shares with
  // that neighbour is not affine.)
  auto split = [&](const ContinuedAcross& n, int own_side) {
    if (!finer) return 1;
    const KorCgControlPointSurface& source = *continued_net(n.object);
    const KorCgControlPointSurface& net = *continued_net(d.object);
    bool reversed = false;
    const int other = continued_side_towards(source, n.side, net, own_side, reversed);
    return other < 0 ? 1 : continued_split(source, other, net, own_side, reversed);
  };
  continued_refine(d.object, continued_direction(d.with_second),
                   continued_basis_from(*continued_net(first.object), first.side), continued_far_end(d.with_second),
                   split(first, d.with_first));
  continued_refine(d.object, continued_direction(d.with_first),
                   continued_basis_from(*continued_net(second.object), second.side), continued_far_end(d.with_first),
                   split(second, d.with_second));
}

// The first three rows, counted from its side `own_side`, of the weights of
// the diagonal neighbour `net` that continue, through the map of the
// parameters across the side it shares with the neighbour `n` (not the
// neighbour's side facing the picked surface), the field of that
// neighbour's weights `w` (u fastest); the rows stay empty where the two do
// not meet or the surfaces do not allow it.
void continued_rows_from_neighbour(const ContinuedAcross& n, const std::vector<double>& w,
                                   const KorCgControlPointSurface& net, int own_side, std::vector<double> rows[3]) {
  const KorCgControlPointSurface& source = *continued_net(n.object);
  for (int other = 0; other < 4; ++other) {
    bool reversed = false;
    if (other == n.side || !continued_sides_meet(source, other, net, own_side, reversed)) continue;
    if (!continued_rows_of(
            source, other, net, own_side, reversed,
            [&](double r, double sign) { return continued_tensor_frame(source, w, other, r, sign); }, rows))
      for (int k = 0; k < 3; ++k) rows[k].clear();
    return;
  }
}

// How much nearer (over the normalised parameter) a point must lie to a
// side than to the side opposite to count as next to it.
constexpr double kContinuedNearer = 1e-6;

// The rows across a side a net needs for its three rows next to the side
// to follow a field through the map of the parameters: with fewer, those
// rows span most of the net, and the field's second-order expansion
// across the side would be carried over the whole of it.
constexpr std::size_t kContinuedMappedRows = 7;

// A surface around a corner of the picked surface that no one surface
// closes (a star's inner point): its side shared with the surface before
// it (`left`) and with the one after it (`right`), going round the corner
// from the neighbour across one of the picked surface's sides there to the
// neighbour across the other.
struct ContinuedRingPiece {
  KorDMObject* object = nullptr;
  int left = -1, right = -1;
  bool reversed = false;  // whether it runs the other way along `left` than the surface before along its `right`
};

// The side of a net other than `side` that meets it at its end nearer to
// the point `corner`.
int continued_corner_side(const KorCgSurface& net, int side, const Kor3dPoint& corner) {
  const bool far =
      continued_side_point(net, side, 1.0).distance(corner) < continued_side_point(net, side, 0.0).distance(corner);
  if (side == 0 || side == 2) return far ? 1 : 3;
  return far ? 2 : 0;
}

// The surface after the last of `round` round the corner `corner`: the
// candidate not yet in `round` that shares the side of the last one that
// ends at the corner (object null where there is none).
ContinuedRingPiece continued_next_round(const std::vector<ContinuedRingPiece>& round, const Kor3dPoint& corner,
                                        const std::vector<KorDMObject*>& candidates) {
  const KorCgControlPointSurface& net = *continued_net(round.back().object);
  for (KorDMObject* object : candidates) {
    if (std::any_of(round.begin(), round.end(), [object](const ContinuedRingPiece& p) { return p.object == object; }))
      continue;
    const KorCgControlPointSurface& other = *continued_net(object);
    for (int side = 0; side < 4; ++side) {
      bool reversed = false;
      if (continued_sides_meet(net, round.back().right, other, side, reversed))
        return ContinuedRingPiece{object, side, continued_corner_side(other, side, corner), reversed};
    }
  }
  return {};
}

// The first of the surfaces round the corner `corner`: `first`, from its
// side shared with the picked surface.
ContinuedRingPiece continued_first_round(const ContinuedAcross& first, const Kor3dPoint& corner) {
  return ContinuedRingPiece{first.object, first.side,
                            continued_corner_side(*continued_net(first.object), first.side, corner)};
}

// The surfaces round the corner `corner` from `first` to `last` (both
// included, in that order), each sharing a side that ends at the corner with
// the one before; empty where the candidates do not close the ring.
std::vector<ContinuedRingPiece> continued_ring(const ContinuedAcross& first, const ContinuedAcross& last,
                                               const Kor3dPoint& corner, const std::vector<KorDMObject*>& candidates) {
  constexpr std::size_t kLargestRing = 8;
  std::vector<ContinuedRingPiece> ring{continued_first_round(first, corner)};
  while (ring.size() < kLargestRing) {
    const ContinuedRingPiece next = continued_next_round(ring, corner, candidates);
    if (!next.object) return {};
    ring.push_back(next);
    if (next.object == last.object) return next.right == last.side ? ring : std::vector<ContinuedRingPiece>();
  }
  return {};
}

// The surfaces round the corner `corner` from `first` on, each sharing a
// side that ends at the corner with the one before, as far as they go: round
// a point of the network's free boundary (a half turn), where the last one's
// other side there is free. Empty where no surface follows `first`, or where
// one of them meets the picked surface `picked` along a side (the surfaces
// round the corner close a ring, or a neighbour the falloff does not
// continue into lies there).
std::vector<ContinuedRingPiece> continued_fan(const ContinuedAcross& first, const Kor3dPoint& corner,
                                              const std::vector<KorDMObject*>& candidates, const KorCgSurface& picked) {
  constexpr std::size_t kLargestFan = 8;
  std::vector<ContinuedRingPiece> fan{continued_first_round(first, corner)};
  while (fan.size() < kLargestFan) {
    const ContinuedRingPiece next = continued_next_round(fan, corner, candidates);
    if (!next.object) return fan.size() >= 2 ? fan : std::vector<ContinuedRingPiece>();
    const KorCgControlPointSurface& found = *continued_net(next.object);
    for (int side = 0; side < 4; ++side)
      for (int own = 0; own < 4; ++own) {
        bool reversed = false;
        if (continued_sides_meet(picked, own, found, side, reversed)) return {};
      }
    fan.push_back(next);
  }
  return {};
}

// The weights (u fastest) of a net on its side `on`, counted from its side
// `from` (the two meeting at a corner).
std::vector<double> continued_side_row(const KorCgControlPointSurface& net, const std::vector<double>& w, int on,
                                       int from) {
  const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
  if (w.size() != static_cast<std::size_t>(nu * nv)) return {};
  std::vector<double> out(static_cast<std::size_t>(continued_direction(from) == 0 ? nu : nv), 0.0);
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      if (continued_row_from(net, on, i, j) == 0)
        out[static_cast<std::size_t>(continued_row_from(net, from, i, j))] = w[static_cast<std::size_t>(j * nu + i)];
  return out;
}

// Each surface round a corner after the first refined along its side
// shared with the surface before onto that surface's basis there (in turn,
// so that the field carried round the corner meets along every side
// exactly).
void continued_refine_ring(const std::vector<ContinuedRingPiece>& ring) {
  for (std::size_t k = 1; k < ring.size(); ++k)
    continued_refine(ring[k].object, continued_direction(ring[k].right),
                     continued_basis_from(*continued_net(ring[k - 1].object), ring[k - 1].left),
                     continued_far_end(ring[k].right));
}

// The weights of the surfaces round a corner that no one surface closes,
// after the first (whose weights `first` are given): each is the product
// a(x) b(y) / c of a field along its side shared with the surface before
// (a, that surface's weights along the side, refitted onto its basis there)
// and one along its side shared with the surface after (b: for the last,
// its own weights `last` along its side shared with the picked surface;
// otherwise a again), c their common value at the corner. Where the
// surfaces' fields are flat up to curvature across their sides at the
// corner, each surface's is too, and the fields meet along every side
// round the corner. The three rows next to the side shared with the
// surface before carry its field through the map of the parameters across
// the side (the pieces round a corner of other than four meet skewed: a
// field flat across the side over the parameters would be creased there),
// where the surface has the rows for it in both directions, up to the
// corner; where it has too few rows for the second-order expansion, or
// that expansion would carry the field far beyond its range, the first row
// from the side alone carries the field's slope across it (with the
// product beyond, the slopes across the side parted all along it by 0.6 to
// 1.5 times the field's largest slope on generated stars of three); the
// last surface keeps its rows that a match up to curvature sets along its
// side shared with the picked surface beyond them (and up to the corner
// where no rows are carried, or the first row alone is and parts from
// them far). The fields continued across the picked surface's two sides
// cannot meet on all three sides at the corner: what is left lies in the
// last surface's rows next to the picked surface there, which the
// readjustment, keeping the picked surface, sets from it. (Left on the side
// between the last surface and the one before, both of which the
// readjustment moves, it was a crease that every pass had to close, and
// more drags next to a star's inner point were cut back.) `open`: the
// surfaces round a point of the free boundary (continued_fan), the last one
// like those between (its other side there is free). Empty where that
// cannot be done. `key_point`: the field of a key-point pick.
std::vector<std::vector<double>> continued_ring_fields(const std::vector<ContinuedRingPiece>& ring,
                                                       const std::vector<double>& first,
                                                       const std::vector<double>& last, bool key_point = false,
                                                       bool open = false) {
  std::vector<std::vector<double>> out;
  const std::vector<double>* before = &first;
  for (std::size_t k = 1; k < ring.size(); ++k) {
    const ContinuedRingPiece& p = ring[k];
    const ContinuedRingPiece& q = ring[k - 1];
    const KorCgControlPointSurface& net = *continued_net(p.object);
    const KorCgControlPointSurface& prev = *continued_net(q.object);
    const std::vector<double> row = continued_side_row(prev, *before, q.right, q.left);
    const KorSbQrtBSpline prev_basis = continued_basis_from(prev, q.left);
    const KorSbQrtBSpline along_left = continued_basis_from(net, p.right);
    const KorSbQrtBSpline along_right = continued_basis_from(net, p.left);
    if (row.size() != prev_basis.n_coeff()) return {};
    const std::vector<double> a = continued_refit(prev_basis, row, along_left, false);
    const bool is_last = !open && k + 1 == ring.size();
    if (a.size() != along_left.n_coeff()) return {};
    // Along the right side: the last surface's own weights there, otherwise
    // a at the Greville abscissas of the basis there (it keeps a's rows next
    // to the corner and neither rises nor turns where a does not).
    std::vector<double> b;
    if (is_last) {
      b = continued_side_row(net, last, p.right, p.left);
    } else if (open) {
      // Round a point of the free boundary the field falls from the side
      // before to the far side of the surface: flat over the rows next to
      // the side, then smoothly to 0.
      std::vector<double> g;
      if (!continued_greville(net, continued_direction(p.left), g)) return {};
      if (continued_far_end(p.left)) std::reverse(g.begin(), g.end());
      const std::size_t flat = std::min<std::size_t>(kContinuedClearRows, g.size()) - 1;
      const double r0 = continued_far_end(p.left) ? 1.0 - g[flat] : g[flat];
      for (std::size_t m = 0; m < g.size(); ++m) {
        const double r = continued_far_end(p.left) ? 1.0 - g[m] : g[m];
        const double x = r0 < 1.0 ? std::clamp((r - r0) / (1.0 - r0), 0.0, 1.0) : 0.0;
        b.push_back(m <= flat ? 1.0 : 1.0 - x * x * (3.0 - 2.0 * x));
      }
    } else {
      std::vector<double> g;
      if (!continued_greville(net, continued_direction(p.left), g)) return {};
      if (continued_far_end(p.left)) std::reverse(g.begin(), g.end());
      for (std::size_t m = 0; m < g.size(); ++m) {
        const double r = continued_far_end(p.left) ? 1.0 - g[m] : g[m];
        b.push_back(m < static_cast<std::size_t>(kContinuedClearRows) ? a[0] : continued_jet(along_left, a, r)[0]);
      }
    }
    if (b.size() != along_right.n_coeff()) return {};
    const double c = open ? 1.0 : 0.5 * (a[0] + b[0]);
    if (!(std::fabs(c) > 1e-9)) return {};
    const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
    // The rows next to the left side through the map of the parameters; the
    // side's own row is the surface before's there.
    std::vector<double> rows[3];
    rows[0].assign(static_cast<std::size_t>(continued_direction(p.left) == 0 ? nv : nu), 0.0);
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i)
        if (continued_row_from(net, p.left, i, j) == 0)
          rows[0][static_cast<std::size_t>(continued_direction(p.left) == 0 ? j : i)] =
              a[static_cast<std::size_t>(continued_row_from(net, p.right, i, j))];
    const std::vector<double>& source_w = *before;
    // The field's range on the surface it is carried from.
    double lo = 0.0, hi = 0.0;
    for (double x : source_w) lo = std::min(lo, x), hi = std::max(hi, x);
    const bool mapped = continued_rows_of(
        prev, q.right, net, p.left, p.reversed,
        [&](double r, double sign) { return continued_tensor_frame(prev, source_w, q.right, r, sign); }, rows);
    if (!mapped) {
      for (std::vector<double>& row_k : rows) row_k.clear();
    } else {
      // Rows that would carry the field far beyond its range (a surface of
      // few rows across for the expansion) are not carried; nor is the
      // third row where the surface has too few rows for the second-order
      // expansion. The first row from the side alone still carries the
      // field's slope across it (the rows beyond take the product below),
      // so that the two fields meet on the side without a crease.
      std::vector<double> carried = rows[1];
      carried.insert(carried.end(), rows[2].begin(), rows[2].end());
      if (std::min(along_right.n_coeff(), along_left.n_coeff()) < kContinuedMappedRows ||
          continued_overshoot(carried, lo, hi) > kContinuedOvershoot)
        rows[2].clear();
      if (rows[2].empty() && continued_overshoot(rows[1], lo, hi) > kContinuedOvershoot)
        for (std::vector<double>& row_k : rows) row_k.clear();
      // For a surface point the carried rows that stay are drawn towards
      // the product field just so far that they leave the field's range by
      // no more than they may next to a side (continued_bound_rows): within
      // kContinuedOvershoot a carried row may still part from the rows
      // beyond it by more than the field's range, and on a coarse piece of a
      // star of five the first row took 1.43 next to -0.81 at the piece's
      // outer end (the pick moving the field's largest weight, 0.84): the
      // outer side turned a little further over with every step, each turn
      // within the step guard's bound, until later steps folded it.
      if (!key_point && !rows[1].empty())
        continued_bound_rows(rows, lo, hi, [&](int k, std::size_t at) {
          for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i)
              if (continued_row_from(net, p.left, i, j) == k &&
                  static_cast<std::size_t>(continued_direction(p.left) == 0 ? j : i) == at)
                return a[static_cast<std::size_t>(continued_row_from(net, p.right, i, j))] *
                       b[static_cast<std::size_t>(k)] / c;
          return rows[k][at];
        });
    }
    // Where the first row alone is carried into the last surface, it meets
    // at the corner the rows a match up to curvature sets next to the picked
    // surface: two fields side by side across a single row. Where the two
    // part there by more than the field's range, the last surface keeps its
    // own rows up to the corner. (On a coarse last surface of a generated
    // star of five the match set its third row at -0.87 where the carried
    // rows moved by 0.99: the surface folded between them on the drag's
    // first steps, and most steps were cut back.)
    bool last_keeps_corner = false;
    if (is_last && rows[2].empty() && !rows[1].empty()) {
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
          const int from_left = continued_row_from(net, p.left, i, j);
          const std::size_t at = static_cast<std::size_t>(continued_direction(p.left) == 0 ? j : i);
          if (from_left < kContinuedClearRows && at < rows[from_left].size() &&
              continued_row_from(net, p.right, i, j) < kContinuedClearRows &&
              std::fabs(rows[from_left][at] - last[static_cast<std::size_t>(j * nu + i)]) >
                  kContinuedOvershoot * (hi - lo))
            last_keeps_corner = true;
        }
    }
    std::vector<double> w;
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const int from_right = continued_row_from(net, p.right, i, j);
        const int from_left = continued_row_from(net, p.left, i, j);
        const std::size_t at = static_cast<std::size_t>(continued_direction(p.left) == 0 ? j : i);
        const bool near_left = from_left < kContinuedClearRows && at < rows[from_left].size() &&
                               !(last_keeps_corner && from_right < kContinuedClearRows);
        if (near_left)
          w.push_back(rows[from_left][at]);
        else if (is_last && from_right < kContinuedClearRows)
          w.push_back(last[static_cast<std::size_t>(j * nu + i)]);
        else
          w.push_back(a[static_cast<std::size_t>(from_right)] * b[static_cast<std::size_t>(from_left)] / c);
      }
    // The third row from the side shared with the surface before (and, on
    // the last, from the side shared with the picked surface) lies between
    // the second row and the fourth, away from the other side's three rows:
    // the field's curvature carried across over a span wider than the
    // surface's before set it well below both where the field falls fast
    // (a trench along the side down to 0.9 of the field's range on
    // generated stars, where a step turned the surface within it), and the
    // readjustment restores the curvature across the side from there.
    // For a key-point pick the third row from the side shared with the
    // surface before is held so up to the side shared with the surface after
    // too (but on the last, whose rows next to the picked surface a match
    // sets): its end there is where the field carried across the side
    // before meets the product, and it rose to 0.4 of the field's range
    // beyond that range on a generated star of six; the surface after
    // takes that row's end as its side and carries its slope on across the
    // next side, and two surfaces round the corner folded along their
    // shared side within a tenth of a piece of drag.
    const auto clamp_third = [&](int side, int other, bool up_to_other) {
      const int di = continued_direction(side) == 0 ? (continued_far_end(side) ? -1 : 1) : 0;
      const int dj = continued_direction(side) == 1 ? (continued_far_end(side) ? -1 : 1) : 0;
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
          if (continued_row_from(net, side, i, j) != 2 ||
              (!up_to_other && continued_row_from(net, other, i, j) < kContinuedClearRows) || i + di < 0 ||
              i + di >= nu || j + dj < 0 || j + dj >= nv)
            continue;
          const double inner = w[static_cast<std::size_t>((j - dj) * nu + i - di)];
          const double outer = w[static_cast<std::size_t>((j + dj) * nu + i + di)];
          double& x = w[static_cast<std::size_t>(j * nu + i)];
          x = std::clamp(x, std::min(inner, outer), std::max(inner, outer));
        }
    };
    clamp_third(p.left, p.right, key_point && !is_last);
    if (is_last) clamp_third(p.right, p.left, false);
    out.push_back(std::move(w));
    before = &out.back();
  }
  return out;
}

// The surfaces a falloff continues into round the picked surface: those
// across its sides, those round its corners that no one surface closes
// (`rings`, each with its pieces in `ring`), and those diagonally across a
// corner between two of its continued sides.
template <class Rings>
std::vector<KorDMObject*> continued_followers(const ContinuedAcross across[4], const Rings& rings,
                                              const std::vector<KorDMObject*>& candidates) {
  std::vector<KorDMObject*> out;
  for (int side = 0; side < 4; ++side)
    if (across[side].object) out.push_back(across[side].object);
  for (const auto& r : rings)
    for (const ContinuedRingPiece& piece : r.ring) out.push_back(piece.object);
  for (int side_u : {1, 3})
    for (int side_v : {0, 2})
      if (across[side_u].object && across[side_v].object) {
        const ContinuedDiagonal d =
            continued_diagonal(across[side_u], across[side_v], candidates, [](KorDMObject*) { return false; });
        if (d.object) out.push_back(d.object);
      }
  return out;
}

// The neighbours across the picked surface's sides whose weights
// (`weights_of`) would carry its field (within lo to hi) far beyond that
// range, cut finer next to the side first (see continued_refine_near).
// `followers` are the surfaces the falloff continues into (continued_followers).
template <class WeightsOf>
void continued_refine_overshooting(const ContinuedAcross across[4], const std::vector<KorDMObject*>& followers,
                                   const KorCgControlPointSurface& surface, double lo, double hi,
                                   const WeightsOf& weights_of, KorDMTopo* topo) {
  for (int side = 0; side < 4; ++side) {
    const ContinuedAcross& a = across[side];
    if (a.object && continued_overshoot(weights_of(a, side), lo, hi) > kContinuedOvershoot &&
        continued_may_refine_near(a.object, a.side, followers, topo))
      continued_refine_near(a.object, a.side, surface, side, a.reversed);
  }
}

// Rows of a continued neighbour's net across its shared side over which
// the falloff continued into it falls to 0 at its far side, at the least:
// beyond the three rows a match up to curvature sets along the side (see
// continue_falloff).
constexpr int kContinuedFallRows = 3;

// Refines the net of `object` across its side `own_side` where the law
// continued into it falls to 0 at the far side (from `start`, a distance
// from the side over the net's normalised parameter, or from its third row
// if that lies farther) over fewer than kContinuedFallRows rows: knots
// spread evenly over that fall give it rows to fall over. On a net of four
// to seven rows across, the three rows matched to the picked surface at the
// side moved fully (the range reaches across the side by its mirror image),
// and the field fell to 0 within the last span or two: the drag creased
// the net there step by step, mostly next to the patchwork's free sides,
// until the step guard cut its steps back. A net whose sides across are
// both shared, or one with a surface the falloff does not continue into,
// keeps its knots (see continued_may_refine_near).
void continued_refine_fall(KorDMObject* object, int own_side, double start, const std::vector<KorDMObject*>& followers,
                           KorDMTopo* topo) {
  const KorCgControlPointSurface* net = continued_net(object);
  if (!net) return;
  const int own_dir = continued_direction(own_side);
  const bool far = continued_far_end(own_side);
  std::vector<double> g;
  if (!continued_greville(*net, own_dir, g) || g.size() < 4) return;
  std::vector<double> d;
  for (double x : g) d.push_back(far ? 1.0 - x : x);
  std::sort(d.begin(), d.end());
  const double from = std::max(start, d[2]);
  if (!(from < 1.0 - 1e-6)) return;
  int rows = 0;
  for (double x : d)
    if (x > from + 1e-9 && x < 1.0 - 1e-9) ++rows;
  if (rows >= kContinuedFallRows) return;
  if (!continued_may_refine_near(object, own_side, followers, topo)) return;
  const int count = kContinuedFallRows - rows;
  std::vector<double> at;
  for (int l = 1; l <= count; ++l) at.push_back(from + (1.0 - from) * l / (count + 1));
  continued_insert_across(object, own_side, at, 1e-6);
}

// The field a pick exactly at an inner corner moves the pieces round it
// by: 1 at the corner, falling to 0 at the reach (distance 1) with slope and
// curvature 0 there, and a function of the squared distance, so that it is
// smooth in space, flat at the corner too. The pieces round the corner, all
// moved by one smooth field of space, keep their continuity across every
// seam whatever their bases, sizes or the angles at which they meet.
double corner_field_profile(double r) {
  if (!(r < 1.0)) return 0.0;
  const double a = 1.0 - r * r;
  return a * a * a;
}

// Solves a x = b in place for the m right-hand sides of b (n rows, row
// major; a is n x n, row major), by elimination with partial pivoting.
// False where a is singular.
bool corner_field_solve(std::vector<double>& a, std::vector<double>& b, std::size_t n, std::size_t m) {
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < n; ++r)
      if (std::fabs(a[r * n + c]) > std::fabs(a[pivot * n + c])) pivot = r;
    if (!(std::fabs(a[pivot * n + c]) > 1e-12)) return false;
    if (pivot != c) {
      for (std::size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[pivot * n + k]);
      for (std::size_t k = 0; k < m; ++k) std::swap(b[c * m + k], b[pivot * m + k]);
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c || a[r * n + c] == 0.0) continue;
      const double f = a[r * n + c] / a[c * n + c];
      for (std::size_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
      for (std::size_t k = 0; k < m; ++k) b[r * m + k] -= f * b[c * m + k];
    }
  }
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t k = 0; k < m; ++k) b[r * m + k] /= a[r * n + r];
  return true;
}

// The parameters of a net's Greville abscissas in direction dir, and the
// matrix (row major) of its basis functions there. False for a basis that
// is not clamped.
bool corner_field_collocation(const KorCgControlPointSurface& net, int dir, std::vector<double>& at,
                              std::vector<double>& matrix) {
  const KorSbQrtBSpline& basis = dir == 0 ? net.basis_u() : net.basis_v();
  std::vector<double> g;
  if (!continued_greville(net, dir, g)) return false;
  const std::size_t n = g.size();
  const int p = basis.degree();
  const double start = basis.start_param(), length = basis.end_param() - start;
  at.assign(n, 0.0);
  matrix.assign(n * n, 0.0);
  std::vector<double> values(static_cast<std::size_t>(p + 1), 0.0);
  std::vector<std::size_t> index(static_cast<std::size_t>(p + 1), 0);
  for (std::size_t i = 0; i < n; ++i) {
    at[i] = i + 1 == n ? basis.end_param() : std::clamp(start + length * g[i], start, basis.end_param());
    basis.eval_basis(at[i], 0, values.data(), index.data(), i + 1 == n ? KorEvalFromLeft : KorEvalFromRight);
    for (int k = 0; k <= p; ++k)
      if (index[static_cast<std::size_t>(k)] < n)
        matrix[i * n + index[static_cast<std::size_t>(k)]] = values[static_cast<std::size_t>(k)];
  }
  return true;
}

// The weights (u fastest) of a net's control points whose spline takes the
// field `field` of space at the net's points over its Greville abscissas
// (interpolated on the net's own bases: value, slopes and curvatures follow
// the field to the order of the bases, not only its value at the control
// points). Empty where that cannot be done.
template <class Field>
std::vector<double> corner_field_weights(const KorCgControlPointSurface& net, Field&& field) {
  std::vector<double> us, vs, mu, mv;
  if (net.is_rational() || !corner_field_collocation(net, 0, us, mu) || !corner_field_collocation(net, 1, vs, mv))
    return {};
  const std::size_t nu = us.size(), nv = vs.size();
  if (nu != net.n_control_points_u() || nv != net.n_control_points_v()) return {};
  // Values over v (rows) and u (columns): solve across u for every row, then
  // across v for every column.
  std::vector<double> values(nv * nu);
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) values[j * nu + i] = field(net.position(KorUVPar(us[i], vs[j])));
  std::vector<double> by_u(nu * nv);
  for (std::size_t j = 0; j < nv; ++j)
    for (std::size_t i = 0; i < nu; ++i) by_u[i * nv + j] = values[j * nu + i];
  if (!corner_field_solve(mu, by_u, nu, nv)) return {};
  std::vector<double> by_v(nv * nu);
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j) by_v[j * nu + i] = by_u[i * nv + j];
  if (!corner_field_solve(mv, by_v, nv, nu)) return {};
  for (double w : by_v)
    if (!std::isfinite(w)) return {};
  return by_v;
}

// The weights (u fastest) of a net's control points on its side `side`,
// along the side (or sets them to `row`).
std::vector<double> corner_field_side_row(const KorCgControlPointSurface& net, const std::vector<double>& w, int side) {
  const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
  std::vector<double> row;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      if (continued_row_from(net, side, i, j) == 0) row.push_back(w[static_cast<std::size_t>(j * nu + i)]);
  return row;
}
void corner_field_set_side_row(const KorCgControlPointSurface& net, std::vector<double>& w, int side,
                               const std::vector<double>& row) {
  const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
  std::size_t k = 0;
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i)
      if (continued_row_from(net, side, i, j) == 0 && k < row.size())
        w[static_cast<std::size_t>(j * nu + i)] = row[k++];
}

// A seam through an inner corner: the side of the piece `leader` and the
// side of the piece `follower` that meet there (indices into the pieces
// round the corner), and whether the follower runs the other way along it.
struct CornerSeam {
  std::size_t leader = 0, follower = 0;
  int leader_side = -1, follower_side = -1;
  bool reversed = false;
};

// The seam between the pieces a and b through the point `corner`; false
// where they share no side ending there.
bool corner_field_seam(const KorCgControlPointSurface& a, const KorCgControlPointSurface& b, const Kor3dPoint& corner,
                       double near, CornerSeam& seam) {
  auto through = [&](const KorCgControlPointSurface& net, int side) {
    return continued_side_point(net, side, 0.0).distance(corner) <= near ||
           continued_side_point(net, side, 1.0).distance(corner) <= near;
  };
  for (int sa = 0; sa < 4; ++sa) {
    if (!through(a, sa)) continue;
    for (int sb = 0; sb < 4; ++sb) {
      bool reversed = false;
      if (!through(b, sb) || !continued_sides_meet(a, sa, b, sb, reversed)) continue;
      seam.leader_side = sa;
      seam.follower_side = sb;
      seam.reversed = reversed;
      return true;
    }
  }
  return false;
}

}  // namespace

void KorDMFuncMove::continue_falloff(bool references) {
  clear_continued_falloff();
  falloff_continues_ = false;
  falloff_beyond_[0][0] = falloff_beyond_[0][1] = falloff_beyond_[1][0] = falloff_beyond_[1][1] = 0.0;
  falloff_held_[0][0] = falloff_held_[0][1] = falloff_held_[1][0] = falloff_held_[1][1] = 0;
  if (pick_kind_ == 1) {
    continue_point_falloff(references);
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
  // A range on a shared side (or at a shared corner) continues into every
  // surface across such a side, which then moves with the range instead of
  // by its own pick.
  const bool on_side = std::any_of(rows_to, rows_to + 4, [](int rows) { return rows < 1; });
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
      continued_candidates(adjust_info_.drawn_in_objects, *data_->modified_infos, picked, on_side);
  ContinuedAcross across[4];
  continued_find_across(*surface, candidates, continues, across);
  for (int side = 0; side < 4; ++side)
    if (rows_to[side] < 1 && !across[side].object) return;
  // A control point at the very corner where its sides meet surfaces that
  // close round it (four of a grid, or the pieces of a star's inner point):
  // every one of them moves by one smooth field of the distance from the
  // corner (see continue_corner_field). (Each by the laws of a point pick
  // at its corner, the field was creased across every seam there: the laws
  // fall from the corner with a slope, and the readjustment had to take the
  // crease out, which it could not once the corner had moved a tenth of a
  // piece or so.)
  if (kp_class_ == 1)
    for (int side_u : {1, 3})
      for (int side_v : {0, 2}) {
        if (rows_to[side_u] >= 1 || rows_to[side_v] >= 1 || !across[side_u].object || !across[side_v].object) continue;
        const Kor3dPoint corner = surface->control_point(static_cast<std::size_t>(au), static_cast<std::size_t>(av));
        const std::vector<ContinuedRingPiece> ring = continued_ring(across[side_u], across[side_v], corner, candidates);
        std::vector<KorDMObject*> round;
        for (const ContinuedRingPiece& p : ring) round.push_back(p.object);
        if (round.size() >= 2 && continue_corner_field(picked, corner, round, topo_for(references))) return;
      }
  // At a corner between two continued sides that no one surface closes (an
  // inner point where more or fewer than four surfaces meet) the neighbours
  // across both sides would carry the field on to surfaces that no move
  // reaches: the law of the direction whose side lies farther from the
  // range (and clear of the rows a match sets) ends at that corner instead,
  // with value and slope 0, and that side does not continue. Where the
  // surfaces round the corner close a ring from one neighbour to the other,
  // a range within the rows that a match up to curvature sets along both
  // sides (and nearer to both than to the sides opposite, where the falloff
  // continues across those too) takes those rows of both instead (the field
  // is flat across both sides at the corner), and the falloff goes on round
  // the corner through every surface there: each carries the one before's
  // field along their shared side (at a corner of three the two neighbours'
  // shared side took two fields otherwise; at a corner of five or six the
  // surfaces beyond the neighbours were left to the readjustment, which
  // pulled them after the neighbours with a ridge along their seams, and
  // folded them on steps the guard then cut back). A side opposite with no
  // neighbour the falloff continues into asks nothing of the range: a range
  // no nearer to the corner's side than to it (a net of four or five rows
  // across next to a star's inner point) goes round the corner too.
  // (Otherwise both sides continued with no ring, and the two neighbours'
  // fields met nowhere at the corner: the readjustment could not close the
  // seam between them, or the surfaces beyond them folded, and on generated
  // stars most of the steps cut back next to a side came from such drags.)
  bool ends[4] = {false, false, false, false};
  struct RingCorner {
    int side_u, side_v;
    std::vector<ContinuedRingPiece> ring;
  };
  std::vector<RingCorner> rings;
  bool exact_corner = false;
  const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
  for (int side_u : {1, 3})
    for (int side_v : {0, 2}) {
      if (!across[side_u].object || !across[side_v].object ||
          continued_diagonal(across[side_u], across[side_v], candidates, [](KorDMObject*) { return false; }).object)
        continue;
      const Kor3dPoint corner =
          surface->position(KorUVPar(side_u == 1 ? hi.u() : lo.u(), side_v == 2 ? hi.v() : lo.v()));
      // A control point at the very corner: every surface round it shares
      // it and goes with it as one (below). (A cell there moves the
      // surfaces by their own picks.)
      if (rows_to[side_u] < 1 && rows_to[side_v] < 1) {
        std::vector<ContinuedRingPiece> ring = continued_ring(across[side_u], across[side_v], corner, candidates);
        if (kp_class_ == 1 && ring.size() >= 2) {
          exact_corner = true;
          rings.push_back(RingCorner{side_u, side_v, std::move(ring)});
          continue;
        }
        return;
      }
      const auto nearer = [&](int side) {
        return rows_to[side] < rows_to[(side + 2) % 4] || !across[(side + 2) % 4].object;
      };
      if (rows_to[side_u] >= 1 && rows_to[side_v] >= 1 && rows_to[side_u] < kContinuedClearRows &&
          rows_to[side_v] < kContinuedClearRows && nearer(side_u) && nearer(side_v)) {
        std::vector<ContinuedRingPiece> ring = continued_ring(across[side_u], across[side_v], corner, candidates);
        if (ring.size() >= 2) {
          rings.push_back(RingCorner{side_u, side_v, std::move(ring)});
          continue;
        }
      }
      const int farther = rows_to[side_u] >= rows_to[side_v] ? side_u : side_v;
      if (rows_to[farther] >= kContinuedClearRows) ends[farther] = true;
      // A range on a side next to such a corner moves the surfaces there
      // by their own picks.
      if (rows_to[side_u] < 1 || rows_to[side_v] < 1) return;
    }
  for (int side = 0; side < 4; ++side)
    if (ends[side]) across[side] = ContinuedAcross();
  // A range at the very corner of a star where the smooth field above
  // cannot be built: every surface round it moves by the laws of a point
  // pick at its corner there, continued from the picked surface. Each law
  // is one polynomial of the normalised parameter from the corner, so two
  // surfaces sharing a side have one field along it. (Each by its own
  // key-point pick, whose laws run over its own rows, the fields of two
  // surfaces with other numbers of rows parted along every side, and on
  // generated stars a quarter of the steps was cut back, some of them to
  // nothing.)
  if (exact_corner) {
    if (rings.size() != 1) return;
    const RingCorner& r = rings.front();
    // Each surface's weights: the laws of a point pick at its corner there
    // (one polynomial of the normalised parameter from the corner in each
    // direction, so that two surfaces sharing a side have one field along
    // it). Empty where the laws cannot be built.
    auto corner_weights = [&](const KorCgControlPointSurface& net, int side_a, int side_b) {
      std::vector<double> w;
      const KorUVPar nlo = net.uv_min(), nhi = net.uv_max();
      const int side_along_v = side_a == 1 || side_a == 3 ? side_a : side_b;
      const int side_along_u = side_a == 0 || side_a == 2 ? side_a : side_b;
      const KorUVPar at(side_along_v == 1 ? nhi.u() : nlo.u(), side_along_u == 2 ? nhi.v() : nlo.v());
      const std::unique_ptr<KorSbQrtBSpline> bu(base_u(&net)), bv(base_v(&net));
      const std::unique_ptr<KorSbQrt1Spline> lu(bu ? law(*bu, at.u(), active_falloff_types_[0]) : nullptr);
      const std::unique_ptr<KorSbQrt1Spline> lv(bv ? law(*bv, at.v(), active_falloff_types_[1]) : nullptr);
      const std::size_t net_nu = net.n_control_points_u(), net_nv = net.n_control_points_v();
      if (!lu || !lv || lu->n_coeff() != net_nu || lv->n_coeff() != net_nv) return w;
      for (std::size_t j = 0; j < net_nv; ++j)
        for (std::size_t i = 0; i < net_nu; ++i) w.push_back(lu->coeff(i, 0) * lv->coeff(j, 0));
      return w;
    };
    const std::vector<double> picked_w = corner_weights(*surface, r.side_u, r.side_v);
    std::vector<std::vector<double>> ring_w;
    for (const ContinuedRingPiece& p : r.ring) {
      ring_w.push_back(corner_weights(*continued_net(p.object), p.left, p.right));
      if (ring_w.back().empty()) return;
    }
    if (picked_w.empty()) return;
    {
      KorDMPar* par = data_->pick_ref->parameter();
      auto* move = new KorDMMoveKP(picked, par);
      delete par;
      for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
          add_kp_mod(*surface, new KorDMSurfaceKP(i, j), picked_w[static_cast<std::size_t>(j * nu + i)], 0, 0, move);
      KorRCPtr<KorDMMove>** slot = data_->modified_infos->find(picked);
      delete *slot;
      *slot = new KorRCPtr<KorDMMove>(move);
    }
    for (std::size_t k = 0; k < r.ring.size(); ++k) {
      KorDMObject* object = r.ring[k].object;
      const KorCgControlPointSurface& net = *continued_net(object);
      const int ring_nu = static_cast<int>(net.n_control_points_u()),
                ring_nv = static_cast<int>(net.n_control_points_v());
      KorDMPar* none = nullptr;
      auto* move = new KorDMMoveKP(object, none);
      for (int j = 0; j < ring_nv; ++j)
        for (int i = 0; i < ring_nu; ++i)
          add_kp_mod(net, new KorDMSurfaceKP(i, j), ring_w[k][static_cast<std::size_t>(j * ring_nu + i)], 0, 0, move);
      continue_into(object, move);
    }
    for (KorDMObject* object : continued_neighbours_)
      continued_starts_.append(dynamic_cast<KorCgSurface*>(continued_net(object)->clone()));
    return;
  }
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
  // A side shared with a surface the falloff does not continue into keeps
  // its continuity with it as the drag goes on: the picked surface's rows
  // that a match up to curvature sets there, and one more, stay where they
  // are (the field has value, slope, curvature and its rate 0 along the
  // side, so a neighbour that carries it across a side meeting this one
  // meets it flat up to curvature too).
  for (int side = 0; side < 4; ++side) {
    if (across[side].object || !topo) continue;
    const int i = side == 1 ? nu - 1 : side == 3 ? 0 : nu / 2;
    const int j = side == 2 ? nv - 1 : side == 0 ? 0 : nv / 2;
    const std::unique_ptr<KorDMPar> par(KorDMSurfaceKP(i, j).parameter(*surface));
    const auto* uv = dynamic_cast<const KorDMSurfacePar*>(par.get());
    if (uv && topo->get_srf_match_level(picked, static_cast<KorDM::SrfEdgeInfo>(side + 1), uv->get_uv()) > 0)
      falloff_held_[continued_direction(side)][continued_far_end(side) ? 1 : 0] = kContinuedClearRows + 1;
  }
  // A range within those rows would not move at all (a net of few rows
  // across such a side). Where it lies just beyond the rows a match up to
  // curvature sets, only those are held (the field has value, slope and
  // curvature 0 along the side, not its rate): on coarse stars (six or seven
  // rows) a range next to one shared side and three rows from the other,
  // whose falloff ends at the inner point, fell back to the picked surface's
  // own laws, which sheared its rows next to the first side towards a fold
  // (see add_modified_surface_kps_kp), and the neighbour there could not
  // follow up to curvature: most steps of such drags were cut back, many to
  // nothing. A range within those rows too does not continue, and moves by
  // the picked surface's own laws.
  const auto held_range = [&]() {
    return au < falloff_held_[0][0] || bu > nu - 1 - falloff_held_[0][1] || av < falloff_held_[1][0] ||
           bv > nv - 1 - falloff_held_[1][1];
  };
  if (held_range())
    for (auto& held : falloff_held_)
      for (int& rows : held) rows = std::min(rows, kContinuedClearRows);
  if (held_range()) {
    falloff_held_[0][0] = falloff_held_[0][1] = falloff_held_[1][0] = falloff_held_[1][1] = 0;
    return;
  }
  for (int side = 0; side < 4; ++side)
    if (across[side].object) falloff_beyond_[continued_direction(side)][continued_far_end(side) ? 1 : 0] = 1.0;
  // The fully moved range, widened across a side next to it into the
  // neighbour by as much as the range lies from the side (its mirror image).
  falloff_range_[0][0] = gu[au];
  falloff_range_[0][1] = gu[bu];
  falloff_range_[1][0] = gv[av];
  falloff_range_[1][1] = gv[bv];
  double picked_range[2][2] = {{gu[au], gu[bu]}, {gv[av], gv[bv]}};
  // A range on a shared side takes the rows a match up to curvature sets
  // along it (as the border widening by the match level does): the field is
  // flat across the side, the neighbour's mirror rows move fully too. So
  // does a range next to a corner of three the falloff goes round, along
  // both sides. Next to a corner of five or six the range reaches across the
  // second of those rows only most of the way to the third
  // (kContinuedRingReach): the field is flat at the corner up to its slope
  // and nearly up to curvature, so the surfaces beyond the neighbours take
  // it on nearly flat, yet the picked surface's seams with the neighbours
  // still bend with the drag. (Taking the third row too, those seams kept
  // the small curvature of the pieces at rest along their whole length, and
  // the readjustment's residual there, a few thousandths of it in absolute
  // terms, came to more than the share of the tolerance of the curvature
  // ratio the guard lets a step leave: on generated stars such steps were
  // cut back where the two neighbours alone took them whole. Taking the
  // second row only, the surfaces beyond met a field that was not flat at
  // the corner and folded on steps the guard cut back.)
  auto ring_at = [&](int side) -> const RingCorner* {
    for (const RingCorner& r : rings)
      if (r.side_u == side || r.side_v == side) return &r;
    return nullptr;
  };
  for (int side = 0; side < 4; ++side) {
    const RingCorner* ring = ring_at(side);
    if (rows_to[side] >= 1 && !ring) continue;
    const int dir = continued_direction(side);
    const std::vector<double>& g = dir == 0 ? gu : gv;
    const int n = dir == 0 ? nu : nv;
    const int band = std::min(kContinuedClearRows - 1, n - 1);
    const std::size_t row = static_cast<std::size_t>(continued_far_end(side) ? n - 1 - band : band);
    double reach = g[row];
    if (rows_to[side] >= 1 && ring && ring->ring.size() > 2 && band > 0) {
      const std::size_t before = continued_far_end(side) ? row + 1 : row - 1;
      reach = g[before] + kContinuedRingReach * (g[row] - g[before]);
    }
    if (continued_far_end(side))
      picked_range[dir][0] = falloff_range_[dir][0] = std::min(picked_range[dir][0], reach);
    else
      picked_range[dir][1] = falloff_range_[dir][1] = std::max(picked_range[dir][1], reach);
  }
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
  // The weights given to each neighbour (u fastest).
  std::vector<std::pair<KorDMObject*, std::vector<double>>> given;
  auto add_move = [&](KorDMObject* object, auto&& weight_of) {
    const KorCgControlPointSurface& net = *continued_net(object);
    std::vector<double> nu_g, nv_g;
    continued_greville(net, 0, nu_g);
    continued_greville(net, 1, nv_g);
    KorDMPar* none = nullptr;
    auto* move = new KorDMMoveKP(object, none);
    std::vector<double> weights;
    for (int j = 0; j < static_cast<int>(net.n_control_points_v()); ++j)
      for (int i = 0; i < static_cast<int>(net.n_control_points_u()); ++i) {
        weights.push_back(weight_of(nu_g, nv_g, i, j));
        add_kp_mod(net, new KorDMSurfaceKP(i, j), weights.back(), 0, 0, move);
      }
    given.emplace_back(object, std::move(weights));
    continue_into(object, move);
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
  // The picked surface's law along its side `side` at its key points (0 in
  // the rows held along the sides across it).
  auto along_law_weights = [&](int side) {
    const int along_dir = 1 - continued_direction(side);
    const std::vector<double>& g = along_dir == 0 ? gu : gv;
    std::vector<double> w(g.size());
    const int held_lo = falloff_held_[along_dir][0],
              held_hi = static_cast<int>(g.size()) - 1 - falloff_held_[along_dir][1];
    for (std::size_t k = 0; k < g.size(); ++k) {
      const int row = static_cast<int>(k);
      w[k] = row < held_lo || row > held_hi ? 0.0 : weight_across(along_dir, g[k]);
    }
    return w;
  };
  // The three rows next to the side of the neighbour `a` across the picked
  // surface's side `side` through the map of the two surfaces' parameters
  // across it (empty where they cannot be had).
  auto carried_rows = [&](const ContinuedAcross& a, int side, const KorCgControlPointSurface& net,
                          std::vector<double> rows[3]) {
    for (int k = 0; k < 3; ++k) rows[k].clear();
    const int dir = continued_direction(side), along_dir = 1 - dir;
    const KorSbQrtBSpline& across_basis = dir == 0 ? surface->basis_u() : surface->basis_v();
    const KorSbQrtBSpline& picked_basis = along_dir == 0 ? surface->basis_u() : surface->basis_v();
    const std::vector<double> inner = continued_knots(*surface, dir, continued_far_end(side));
    const int p = across_basis.degree();
    const std::array<double, 3> own = own_rows(side);
    if (p < 2 || inner.size() < static_cast<std::size_t>(p) + 3 || !(inner[static_cast<std::size_t>(p) + 1] > 0.0) ||
        !(inner[static_cast<std::size_t>(p) + 2] > 0.0))
      return;
    const double a1 = inner[static_cast<std::size_t>(p) + 1], a2 = inner[static_cast<std::size_t>(p) + 2];
    double f[3];
    f[0] = own[0];
    f[1] = p * (own[1] - own[0]) / a1;
    f[2] = (p - 1) * (p * (own[2] - own[1]) / a2 - f[1]) / a1;
    if (!continued_rows(*surface, side, net, a.side, a.reversed, f, picked_basis, along_law_weights(side), rows))
      for (int k = 0; k < 3; ++k) rows[k].clear();
  };
  // The range of the picked surface's field.
  double field_lo = 0.0, field_hi = 0.0;
  for (double x : gu)
    for (double y : gv) {
      const double f = weight_across(0, x) * weight_across(1, y);
      field_lo = std::min(field_lo, f);
      field_hi = std::max(field_hi, f);
    }
  // The sides whose field goes on round a point of the free boundary at one
  // of their ends (set with the fans below).
  bool fan_side[4] = {false, false, false, false};
  // The weights (u fastest) of the neighbour `a` across the picked
  // surface's side `side`: the three rows next to the side through the map
  // of the two surfaces' parameters across it, the rows beyond the law's
  // factor across times its weight along.
  auto across_weights = [&](const ContinuedAcross& a, int side, bool mapped) {
    const KorCgControlPointSurface& net = *continued_net(a.object);
    const std::vector<double> factor = across_factor(net, a.side, side);
    // Along the side: where the neighbour's basis along it is the picked
    // surface's, the law at its key points; otherwise the picked surface's
    // field along the side refitted onto the neighbour's basis, so that the
    // two fields meet along the whole side.
    const int along_dir = 1 - continued_direction(side), own_along = 1 - continued_direction(a.side);
    const KorSbQrtBSpline& own_basis = own_along == 0 ? net.basis_u() : net.basis_v();
    const KorSbQrtBSpline& picked_basis = along_dir == 0 ? surface->basis_u() : surface->basis_v();
    const std::vector<double>& g = along_dir == 0 ? gu : gv;
    const std::vector<double> w = along_law_weights(side);
    const int held_lo = falloff_held_[along_dir][0],
              held_hi = static_cast<int>(g.size()) - 1 - falloff_held_[along_dir][1];
    std::vector<double> along_weights;
    if (!continued_same_basis(own_basis, picked_basis, a.reversed) || held_lo > 0 ||
        held_hi < static_cast<int>(g.size()) - 1)
      along_weights = continued_refit(picked_basis, w, own_basis, a.reversed);
    // The three rows next to the side through the map of the two surfaces'
    // parameters across it.
    std::vector<double> rows[3];
    carried_rows(a, side, net, rows);
    // Through the map, the rows next to the side take the field's rate
    // along the side wherever the neighbour's parameters meet the picked
    // surface's skewed. Where rows are held along a side across this one,
    // the field along it rises from 0 to its peak within a span or two next
    // to them, and the second-order expansion took those rows far beyond the
    // field: a third row of 7 and -7 where the pick moves by 1 (the
    // neighbour folded inside on the first step), or one dipping below 0
    // between rows that move by three quarters and a tenth (folded after a
    // dozen steps). There each of the two rows after the side's own is held
    // within the values the law's factor across times the field along takes
    // on that row within as many key points along the side as the row lies
    // from it (continued_hold_rows_near): a key point of the row k sees the
    // field at most k key points along from its own place through the skew.
    // The rows beyond read the field along at the place the map gives them
    // (continued_skewed_along). (Falling by the factor across times the
    // field at their own place along, the rows next to the seam stood still
    // while the seam's tangent turned with the field: on coarse stars of five
    // and six, whose neighbours meet the picked piece at 60 to 72 degrees,
    // the neighbour folded at the seam once the drag had come to a few
    // tenths of a piece, and most steps cut back of control points next to
    // a star's side were such folds.) `mapped` keeps the rows as carried, to
    // judge whether the neighbour is cut finer first.
    const bool held_along = held_lo > 0 || held_hi < static_cast<int>(g.size()) - 1;
    // The ends of the side next to rows held along a side across this one,
    // at the neighbour's first and last key points along it.
    const bool held_first = (held_lo > 0) != a.reversed;
    const bool held_last = (held_hi < static_cast<int>(g.size()) - 1) != a.reversed;
    const int n_along = static_cast<int>(own_basis.n_coeff());
    std::vector<double> ng, mg, out;
    continued_greville(net, 0, ng);
    continued_greville(net, 1, mg);
    // The law's factor across times the field along at the key point (i, j),
    // at its own place along the side.
    auto product_at = [&](int i, int j) {
      const ContinuedPlace place = continued_place(ng, mg, a.side, i, j);
      const double along = a.reversed ? 1.0 - place.t : place.t;
      const int row = continued_row_from(net, a.side, i, j);
      const std::size_t at = static_cast<std::size_t>(continued_direction(a.side) == 0 ? j : i);
      const double across_weight = factor[static_cast<std::size_t>(row)];
      if (at < along_weights.size()) return across_weight * along_weights[at];
      return across_weight * weight_across(along_dir, along);
    };
    if (!mapped && held_along) {
      std::vector<double> product[3];
      if (!rows[0].empty() && rows[1].size() == rows[0].size() && rows[2].size() == rows[0].size()) {
        const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
        const bool along_v = continued_direction(a.side) == 0;
        const int along = std::min(along_v ? nv : nu, static_cast<int>(rows[0].size()));
        for (int k = 1; k < 3; ++k) {
          product[k].assign(rows[0].size(), 0.0);
          for (int at = 0; at < along && k < (along_v ? nu : nv); ++at) {
            int i = 0, j = 0;
            continued_key_at(net, a.side, k, at, i, j);
            product[k][static_cast<std::size_t>(at)] = product_at(i, j);
          }
        }
      }
      if (!continued_hold_rows_near(rows, product)) {
        rows[1].clear();
        rows[2].clear();
      }
    }
    if (!mapped)
      continued_bound_rows(rows, field_lo, field_hi, [&](int k, std::size_t at) {
        int i = 0, j = 0;
        continued_key_at(net, a.side, k, static_cast<int>(at), i, j);
        return product_at(i, j);
      });
    auto weight_of = [&](int i, int j) {
      const int row = continued_row_from(net, a.side, i, j);
      const std::size_t at = static_cast<std::size_t>(continued_direction(a.side) == 0 ? j : i);
      if (row < 3 && at < rows[row].size()) return rows[row][at];
      // Beyond the carried rows, next to held rows, the field along is read
      // where the map of the parameters across the side takes the key point;
      // the rows a match sets along the neighbour's own side at the held end
      // keep the field at their place.
      const int k = static_cast<int>(at);
      const bool at_held_end =
          (held_first && k < kContinuedClearRows) || (held_last && k > n_along - 1 - kContinuedClearRows);
      // So too where the field goes on round a point of the free boundary:
      // the neighbour's side there runs into the patchwork, and at its own
      // place along the side every key point of it would read the law at
      // that point, on the free boundary, where the law falls to 0 (the
      // surfaces beyond could carry no field on from it).
      if ((held_along || fan_side[side]) && !mapped && row > 0 && !at_held_end) {
        const ContinuedPlace place = continued_place(ng, mg, a.side, i, j);
        double tau = 0.0;
        if (continued_skewed_along(*surface, side, net, a.side, a.reversed, place, tau)) {
          const double across_weight = factor[static_cast<std::size_t>(row)];
          if (at < along_weights.size()) return across_weight * continued_jet(own_basis, along_weights, tau)[0];
          return across_weight * weight_across(along_dir, a.reversed ? 1.0 - tau : tau);
        }
      }
      return product_at(i, j);
    };
    for (int j = 0; j < static_cast<int>(net.n_control_points_v()); ++j)
      for (int i = 0; i < static_cast<int>(net.n_control_points_u()); ++i) out.push_back(weight_of(i, j));
    return out;
  };
  // A neighbour whose rows would carry the field far beyond its range is cut
  // finer next to the side first. (Cutting a net finer keeps the surfaces the
  // falloff continues into.)
  // Round a corner of the picked surface that lies on the network's free
  // boundary (a half turn, its other side there free), the falloff continued
  // across a side goes on through every surface round that point, each
  // carrying the one before's field across their shared side
  // (continued_ring_fields, open). (Left to the readjustment, the surfaces
  // beyond the neighbour stood still while the neighbour moved with the
  // drag: to close their seam the readjustment turned the neighbour's rows
  // next to the point over. On generated half turns of two and three
  // pieces, control points next to that point had 149 of 3,702 steps cut
  // back that the picked surface by itself and its field took whole, and
  // 107 not taken at all; some drags took nothing from some step on.)
  std::vector<std::vector<ContinuedRingPiece>> fans;
  for (int side = 0; side < 4; ++side) {
    if (!across[side].object || ring_at(side)) continue;
    for (double end : {0.0, 1.0}) {
      const Kor3dPoint corner = continued_side_point(*surface, side, end);
      if (across[continued_corner_side(*surface, side, corner)].object) continue;
      std::vector<ContinuedRingPiece> fan = continued_fan(across[side], corner, candidates, *surface);
      if (fan.empty()) continue;
      fans.push_back(std::move(fan));
      fan_side[side] = true;
    }
  }
  std::vector<KorDMObject*> followers = continued_followers(across, rings, candidates);
  for (const std::vector<ContinuedRingPiece>& fan : fans)
    for (const ContinuedRingPiece& piece : fan) followers.push_back(piece.object);
  continued_refine_overshooting(
      across, followers, *surface, field_lo, field_hi,
      [&](const ContinuedAcross& a, int side) { return across_weights(a, side, true); }, topo);
  // A neighbour whose net has too few rows beyond those next to the side
  // for the law to fall over is cut finer there first. One whose field goes
  // on round a corner to the surfaces there keeps its knots: each of those
  // carries the one before's field on through the map of the parameters
  // (continued_ring_fields), not the law across. (Cut finer, the
  // neighbours next to a star's inner point stalled on generated stars.)
  for (int side = 0; side < 4; ++side) {
    const ContinuedAcross& a = across[side];
    if (!a.object || ring_at(side)) continue;
    const int dir = continued_direction(side);
    const double start = continued_far_end(side) ? falloff_range_[dir][1] - 1.0 : -falloff_range_[dir][0];
    continued_refine_fall(a.object, a.side, std::max(0.0, start), followers, topo);
  }
  for (const RingCorner& r : rings) continued_refine_ring(r.ring);
  for (const std::vector<ContinuedRingPiece>& fan : fans) continued_refine_ring(fan);
  for (int side = 0; side < 4; ++side) {
    const ContinuedAcross& a = across[side];
    if (!a.object) continue;
    continued_refine_across(a, side, *surface, true);
    const std::vector<double> weights = across_weights(a, side, false);
    const int nu_net = static_cast<int>(continued_net(a.object)->n_control_points_u());
    add_move(a.object, [&](const std::vector<double>&, const std::vector<double>&, int i, int j) {
      return weights[static_cast<std::size_t>(j * nu_net + i)];
    });
  }
  // Round a corner that no one surface closes, every surface that meets
  // there carries the field of the one before it on (the last, next to the
  // picked surface again, takes its new weights instead of those it had).
  for (const RingCorner& r : rings) {
    auto weights_of = [&](KorDMObject* object) {
      const auto it = std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first == object; });
      return it == given.end() ? std::vector<double>() : it->second;
    };
    const std::vector<std::vector<double>> fields =
        continued_ring_fields(r.ring, weights_of(r.ring.front().object), weights_of(r.ring.back().object), true);
    if (fields.size() + 1 != r.ring.size()) continue;
    for (std::size_t k = 1; k < r.ring.size(); ++k) {
      KorDMObject* object = r.ring[k].object;
      const std::vector<double>& w = fields[k - 1];
      const int ring_nu = static_cast<int>(continued_net(object)->n_control_points_u());
      auto weight_at = [&](const std::vector<double>&, const std::vector<double>&, int i, int j) {
        return w[static_cast<std::size_t>(j * ring_nu + i)];
      };
      if (k + 1 < r.ring.size()) {
        add_move(object, weight_at);
        continue;
      }
      const KorCgControlPointSurface& net = *continued_net(object);
      KorDMPar* none = nullptr;
      auto* move = new KorDMMoveKP(object, none);
      for (int j = 0; j < static_cast<int>(net.n_control_points_v()); ++j)
        for (int i = 0; i < ring_nu; ++i)
          add_kp_mod(net, new KorDMSurfaceKP(i, j), weight_at({}, {}, i, j), 0, 0, move);
      KorRCPtr<KorDMMove>** slot = data_->modified_infos->find(object);
      if (!slot) {
        delete move;
        continue;
      }
      delete *slot;
      *slot = new KorRCPtr<KorDMMove>(move);
      for (auto& g : given)
        if (g.first == object) g.second = w;
    }
  }
  // Round a point of the free boundary, every surface after the neighbour
  // carries the field of the one before on.
  for (const std::vector<ContinuedRingPiece>& fan : fans) {
    const auto it =
        std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first == fan.front().object; });
    if (it == given.end()) continue;
    const std::vector<std::vector<double>> fields = continued_ring_fields(fan, it->second, {}, true, true);
    if (fields.size() + 1 != fan.size()) continue;
    for (std::size_t k = 1; k < fan.size(); ++k) {
      const std::vector<double>& w = fields[k - 1];
      const int fan_nu = static_cast<int>(continued_net(fan[k].object)->n_control_points_u());
      add_move(fan[k].object, [&](const std::vector<double>&, const std::vector<double>&, int i, int j) {
        return w[static_cast<std::size_t>(j * fan_nu + i)];
      });
    }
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
      // A range at this very corner (an exact-corner pick, every surface
      // there moved with it) keeps the diagonal neighbour on the bases of
      // the two neighbours only: cut finer there, its seams with them and
      // the picked surface's seam opened a little more each step than the
      // step guard lets a seam open, and from the second step on most of
      // every step was refused.
      continued_refine_diagonal(d, first, second, rows_to[side_u] >= 1 || rows_to[side_v] >= 1);
      // Away from each side it shares with a neighbour, the diagonal's field
      // (the neighbour's law across, carried along that side) falls to 0 at
      // its far side, a free side of the patchwork on a grid: where fewer
      // than kContinuedFallRows rows lie beyond the three next to the shared
      // side, the diagonal is cut finer there as a neighbour across a side
      // is (its other side across is the one it shares with the other
      // neighbour, which follows). On a generated 3 x 3 grid a diagonal of
      // few rows across, its field falling to 0 within its last spans,
      // creased next to its free side until a step was cut back.
      continued_refine_fall(d.object, d.with_first, 0.0, followers, topo);
      continued_refine_fall(d.object, d.with_second, 0.0, followers, topo);
      const KorCgControlPointSurface& net = *continued_net(d.object);
      // The distance from the side shared with the neighbour across u runs
      // on v beyond the picked surface, that from the other side on u.
      // Along the sides it shares with them, the neighbours' own factors
      // across the picked surface's sides, refitted onto its bases.
      const KorCgControlPointSurface& first_net = *continued_net(first.object);
      const KorCgControlPointSurface& second_net = *continued_net(second.object);
      std::vector<double> factor_v = continued_factor_along(net, d.with_first, second_net, second.side,
                                                            across_factor(second_net, second.side, side_v),
                                                            across_factor(net, d.with_first, side_v));
      std::vector<double> factor_u = continued_factor_along(net, d.with_second, first_net, first.side,
                                                            across_factor(first_net, first.side, side_u),
                                                            across_factor(net, d.with_second, side_u));
      // Where the neighbours' rows next to the picked surface follow its
      // field through the map of the parameters, the diagonal takes, along
      // the side it shares with each, that neighbour's weights there (its
      // row of them at the end next to the corner), so that the field meets
      // there too: u(x) v(y) / c, c their common value at the corner.
      {
        const std::vector<double> u = continued_factor_along(net, d.with_second, first_net, first.side,
                                                             continued_corner_column(first, net, given), {});
        const std::vector<double> v = continued_factor_along(net, d.with_first, second_net, second.side,
                                                             continued_corner_column(second, net, given), {});
        if (u.size() == factor_u.size() && v.size() == factor_v.size() && !u.empty() && !v.empty()) {
          const double c = 0.5 * (u[0] + v[0]);
          if (std::fabs(c) > 1e-9) {
            factor_u = u;
            factor_v = v;
            for (double& x : factor_v) x /= c;
          }
        }
      }
      // The three rows next to each side it shares with them carry that
      // neighbour's field through the map of the parameters across the side
      // (both where the two meet at the corner).
      std::vector<double> from_first[3], from_second[3];
      auto rows_from = [&](const ContinuedAcross& n, int own_side, std::vector<double> rows[3]) {
        const auto it = std::find_if(given.begin(), given.end(), [&](const auto& g) { return g.first == n.object; });
        if (it != given.end()) continued_rows_from_neighbour(n, it->second, net, own_side, rows);
      };
      rows_from(first, d.with_first, from_first);
      rows_from(second, d.with_second, from_second);
      add_move(d.object, [&](const std::vector<double>&, const std::vector<double>&, int i, int j) {
        const int row_first = continued_row_from(net, d.with_first, i, j);
        const int row_second = continued_row_from(net, d.with_second, i, j);
        const std::size_t at_first = static_cast<std::size_t>(continued_direction(d.with_first) == 0 ? j : i);
        const std::size_t at_second = static_cast<std::size_t>(continued_direction(d.with_second) == 0 ? j : i);
        const bool near_first = row_first < 3 && at_first < from_first[row_first].size();
        const bool near_second = row_second < 3 && at_second < from_second[row_second].size();
        // In the corner block both seams ask for the key point. The row on
        // one side (row 0: the position along that seam) decides over the
        // other seam's rows 1 and 2 (its tangent plane and curvature), so
        // that both seams stay closed; elsewhere in the block the two meet
        // halfway.
        if (near_first && near_second && row_first != row_second && std::min(row_first, row_second) == 0)
          return row_first == 0 ? from_first[row_first][at_first] : from_second[row_second][at_second];
        if (near_first && near_second)
          return 0.5 * (from_first[row_first][at_first] + from_second[row_second][at_second]);
        if (near_first) return from_first[row_first][at_first];
        if (near_second) return from_second[row_second][at_second];
        return factor_u[static_cast<std::size_t>(row_second)] * factor_v[static_cast<std::size_t>(row_first)];
      });
    }
  falloff_continues_ = false;
  falloff_beyond_[0][0] = falloff_beyond_[0][1] = falloff_beyond_[1][0] = falloff_beyond_[1][1] = 0.0;
  falloff_held_[0][0] = falloff_held_[0][1] = falloff_held_[1][0] = falloff_held_[1][1] = 0;
  // The neighbours as they start (a fall back to the picked surface's own
  // laws starts them again from there).
  for (KorDMObject* object : continued_neighbours_)
    continued_starts_.append(dynamic_cast<KorCgSurface*>(continued_net(object)->clone()));
}

void KorDMFuncMove::continue_point_falloff(bool references) {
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
  std::vector<double> coefficients[2];
  for (int dir = 0; dir < 2; ++dir) {
    if (!laws[dir] || laws[dir]->n_coeff() != counts[dir] || counts[dir] < 3) return;
    for (std::size_t k = 0; k < counts[dir]; ++k) coefficients[dir].push_back(laws[dir]->coeff(k, 0));
  }
  auto coefficient = [&](int dir, std::size_t k) { return coefficients[dir][k]; };
  // The sides the picked point lies on (0 v-min, 1 u-max, 2 v-max, 3 u-min).
  const KorUVPar at = uv->get_uv(), lo = surface->uv_min(), hi = surface->uv_max();
  const double eps_u = 1e-9 * (hi.u() - lo.u()), eps_v = 1e-9 * (hi.v() - lo.v());
  const bool on[4] = {at.v() <= lo.v() + eps_v, at.u() >= hi.u() - eps_u, at.v() >= hi.v() - eps_v,
                      at.u() <= lo.u() + eps_u};
  const bool on_side = on[0] || on[1] || on[2] || on[3];

  const std::vector<KorDMObject*> candidates =
      continued_candidates(adjust_info_.drawn_in_objects, *data_->modified_infos, picked, on_side);
  const bool continues[2] = {true, true};
  ContinuedAcross across[4];
  continued_find_across(*surface, candidates, continues, across);
  if (!std::any_of(across, across + 4, [](const ContinuedAcross& a) { return a.object != nullptr; })) return;
  // A point on a shared side moves every surface across it with it.
  for (int side = 0; side < 4; ++side)
    if (on[side] && !across[side].object) return;
  // A corner between two continued sides that no one surface closes (an
  // inner point where more or fewer than four surfaces meet): the
  // neighbours across both sides would carry the field on to surfaces no
  // move reaches (or onto each other), and the picked surface's own laws do
  // not end there; the falloff does not continue, except across a side the
  // point lies on (the other side there keeps the picked surface's laws),
  // or round the corner for a point next to it (within the rows that a
  // match up to curvature sets along both sides, closer to each than its
  // fourth row, and nearer to both than to the sides opposite): every
  // surface that meets at the corner carries the field on from the one
  // before, the two across the picked surface's sides following its field
  // through the map of the parameters. (Flattening the picked surface's
  // law at the corner, as key-point ranges are there, left the guard several
  // times the cut-back steps on generated stars.) A point next to one of the
  // two sides only (within those rows of it, not of the other) continues
  // across that side, as a point on it does: the neighbour there moves with
  // the picked surface, and the other side keeps the picked surface's laws,
  // the surfaces beyond it following by the readjustment. (With no
  // continuation at all, the neighbour next to the point was moved by the
  // readjustment alone, which it had to pull along the whole side; its
  // results turned or folded it between parts of a step, and on generated
  // stars such drags were cut back about twice as often. Carrying the field
  // round the corner from such a point, as for a point next to both sides,
  // folded the neighbours more often still.)
  std::vector<double> greville[2];
  if (!continued_greville(*surface, 0, greville[0]) || !continued_greville(*surface, 1, greville[1])) return;
  const double at_r[2] = {(at.u() - lo.u()) / (hi.u() - lo.u()), (at.v() - lo.v()) / (hi.v() - lo.v())};
  auto near_side = [&](int side) {
    const int dir = continued_direction(side);
    const std::vector<double>& g = greville[dir];
    if (g.size() < static_cast<std::size_t>(kContinuedClearRows) + 1) return false;
    const double half = 0.5 - kContinuedNearer;
    return continued_far_end(side) ? 1.0 - at_r[dir] < std::min(half, 1.0 - g[g.size() - 1 - kContinuedClearRows])
                                   : at_r[dir] < std::min(half, g[static_cast<std::size_t>(kContinuedClearRows)]);
  };
  // A point at the very corner where the sides it lies on meet surfaces
  // that close round it: every one of them moves by one smooth field of the
  // distance from the corner, as for a control point there.
  for (int side_u : {1, 3})
    for (int side_v : {0, 2}) {
      if (!on[side_u] || !on[side_v] || !across[side_u].object || !across[side_v].object) continue;
      const Kor3dPoint corner =
          surface->position(KorUVPar(side_u == 1 ? hi.u() : lo.u(), side_v == 2 ? hi.v() : lo.v()));
      const std::vector<ContinuedRingPiece> ring = continued_ring(across[side_u], across[side_v], corner, candidates);
      std::vector<KorDMObject*> round;
      for (const ContinuedRingPiece& p : ring) round.push_back(p.object);
      if (round.size() >= 2 && continue_corner_field(picked, corner, round, topo_for(references))) return;
    }
  struct RingCorner {
    int side_u, side_v;
    std::vector<ContinuedRingPiece> ring;
  };
  std::vector<RingCorner> rings;
  for (int side_u : {1, 3})
    for (int side_v : {0, 2})
      if (across[side_u].object && across[side_v].object &&
          !continued_diagonal(across[side_u], across[side_v], candidates, [](KorDMObject*) { return false; }).object) {
        if (!on_side && near_side(side_u) && near_side(side_v)) {
          const Kor3dPoint corner =
              surface->position(KorUVPar(side_u == 1 ? hi.u() : lo.u(), side_v == 2 ? hi.v() : lo.v()));
          std::vector<ContinuedRingPiece> ring = continued_ring(across[side_u], across[side_v], corner, candidates);
          if (!ring.empty()) {
            rings.push_back(RingCorner{side_u, side_v, std::move(ring)});
            continue;
          }
        }
        if (on[side_u] != on[side_v]) {
          across[on[side_u] ? side_v : side_u] = ContinuedAcross();
          continue;
        }
        const bool next_u = !on_side && near_side(side_u), next_v = !on_side && near_side(side_v);
        if (next_u == next_v) return;
        across[next_u ? side_v : side_u] = ContinuedAcross();
      }
  // Across a side the point lies on the field is flat up to curvature (the
  // rows a match up to curvature sets along it move as the side does, as
  // the border widening by the match level does for key points): the
  // surface across continues it with its mirror image, and the seam keeps
  // no crease.
  if (on_side) {
    for (int side = 0; side < 4; ++side) {
      if (!on[side]) continue;
      const int dir = continued_direction(side);
      const std::size_t m = counts[dir];
      const std::size_t end = continued_far_end(side) ? m - 1 : 0;
      for (std::size_t k = 1; k < 3; ++k)
        coefficients[dir][continued_far_end(side) ? m - 1 - k : k] = coefficients[dir][end];
    }
  }
  // The picked law's three rows next to `side`, from the side inwards.
  auto side_rows = [&](int side, double w[3]) {
    const int dir = continued_direction(side);
    const std::size_t m = counts[dir];
    for (std::size_t k = 0; k < 3; ++k) w[k] = coefficients[dir][continued_far_end(side) ? m - 1 - k : k];
  };
  // Those rows matched to the rows of `net` next to its side `own_side`
  // (value, slope and curvature); false where the bases allow no match.
  auto match_side = [&](int side, const KorCgControlPointSurface& net, int own_side, double matched[3]) {
    double w[3];
    side_rows(side, w);
    const int dir = continued_direction(side), own_dir = continued_direction(own_side);
    return continued_match(w, (dir == 0 ? surface->basis_u() : surface->basis_v()).degree(),
                           continued_knots(*surface, dir, continued_far_end(side)),
                           (own_dir == 0 ? net.basis_u() : net.basis_v()).degree(),
                           continued_knots(net, own_dir, continued_far_end(own_side)), matched);
  };
  // How far the rows of the neighbour across `side` matched to the law carry
  // it above its value at the side, over that value (0 where the bases allow
  // no match).
  auto matched_rise = [&](int side) {
    double w[3], matched[3];
    side_rows(side, w);
    if (!(w[0] > 0.0) || !match_side(side, *continued_net(across[side].object), across[side].side, matched)) return 0.0;
    return (std::max(matched[1], matched[2]) - w[0]) / w[0];
  };
  // The law of direction dir at the picked point.
  auto law_at_point = [&](int dir) {
    const KorSbQrtBSpline& basis = dir == 0 ? surface->basis_u() : surface->basis_v();
    const int p = basis.degree();
    std::vector<double> values(static_cast<std::size_t>(p + 1), 0.0);
    std::vector<std::size_t> index(static_cast<std::size_t>(p + 1), 0);
    const double t = dir == 0 ? at.u() : at.v();
    basis.eval_basis(t, 0, values.data(), index.data(), t >= basis.end_param() ? KorEvalFromLeft : KorEvalFromRight);
    double f = 0.0;
    for (int k = 0; k <= p; ++k)
      if (index[static_cast<std::size_t>(k)] < coefficients[dir].size())
        f += values[static_cast<std::size_t>(k)] * coefficients[dir][index[static_cast<std::size_t>(k)]];
    return f;
  };
  // The law's second and third rows from `side` drawn by `toward` (0 to 1)
  // towards its value at the side, where `fade`d the two rows beyond too,
  // by shares that fade (kContinuedDrawFade), the law scaled to keep its
  // value at the point.
  auto draw_towards_side = [&](int side, double toward, bool fade) {
    const int dir = continued_direction(side);
    std::vector<double>& c = coefficients[dir];
    const std::size_t m = c.size();
    const bool far = continued_far_end(side);
    const std::size_t end = far ? m - 1 : 0, next = far ? m - 2 : 1, third = far ? m - 3 : 2;
    const double before = law_at_point(dir);
    for (std::size_t k = 0; fade && k < kContinuedDrawFade.size(); ++k) {
      // Only where the law keeps at least two rows beyond the faded ones.
      const std::size_t row = 3 + k;
      if (m < row + 3) break;
      const std::size_t at = far ? m - 1 - row : row;
      c[at] += kContinuedDrawFade[k] * toward * (c[end] - c[at]);
    }
    c[next] += toward * (c[end] - c[next]);
    c[third] += toward * (c[end] - c[third]);
    const double after = law_at_point(dir);
    if (before > 0.0 && after > 0.0)
      for (double& x : c) x *= before / after;
  };
  // A point close to a continued side it does not lie on, whose law across
  // that side peaks at the side's row and still rises there: the neighbour's
  // rows, matched to the law up to curvature, carry the field on rising beyond
  // its range, from where it falls to 0 over what is left of the neighbour.
  // Where they rise far (on generated grids of coarse pieces to 1.2 to 2.4
  // times the law's largest weight), that fall turned the neighbours over far
  // from the seams on long drags next to an inner corner, the picked surface
  // holding. The law's second and third rows from such a side are drawn
  // towards its value at the side, just so far that the matched rows rise by
  // no more than kContinuedRise (the match is linear in the rows, and a law
  // flat at the side is matched by flat rows), and the law is scaled so that
  // it keeps its value at the point (the point moves as the drag asks). (A law
  // made flat at the side, as at a side the point lies on, left the
  // readjustment a crease it could not close between the picked piece and the
  // last piece round a star's inner point; on fine pieces, whose matched rows
  // rise little, it left the guard more steps to cut back.)
  bool flattened = false;
  if (!on_side)
    for (int side = 0; side < 4; ++side) {
      if (!across[side].object) continue;
      const int dir = continued_direction(side);
      const std::vector<double>& c = coefficients[dir];
      const std::size_t m = c.size();
      const bool far = continued_far_end(side);
      const std::size_t end = far ? m - 1 : 0, next = far ? m - 2 : 1;
      if (!(c[end] > c[next]) || c[end] < *std::max_element(c.begin(), c.end())) continue;
      const double rise = matched_rise(side);
      if (!(rise > kContinuedRise)) continue;
      draw_towards_side(side, 1.0 - kContinuedRise / rise, false);
      flattened = true;
    }

  // The factors of a neighbour's rows across its side `own_side` that
  // continue the picked surface's law across its side `side`: the three rows
  // next to the side matched to the picked surface's rows there (value,
  // slope and curvature), the rows beyond falling to 0 at the far side and
  // never above the row before. Empty where the bases do not allow a match.
  // `bound_for` (null for the plain match) is the neighbour whose net it is.
  // `followers` are the surfaces the falloff continues into (set below).
  std::vector<KorDMObject*> followers;
  auto across_factor = [&](const KorCgControlPointSurface& net, int own_side, int side, KorDMObject* bound_for) {
    const int own_dir = continued_direction(own_side), dir = continued_direction(side);
    const int n = static_cast<int>(own_dir == 0 ? net.n_control_points_u() : net.n_control_points_v());
    const int m = static_cast<int>(counts[dir]);
    std::vector<double> factor;
    if (n < 4 || m < 3) return factor;
    double matched[3];
    if (!match_side(side, net, own_side, matched)) return factor;
    std::vector<double> ng, mg;
    continued_greville(net, 0, ng);
    continued_greville(net, 1, mg);
    // On the net of `bound_for`, where it may not be cut finer next to the
    // side (continued_may_refine_near: a neighbour of a grid's middle piece
    // between two corner pieces), the matched second and third rows are held
    // within the law's range across, by kContinuedCarriedReach of it, both
    // drawn towards the side's row by one share. On a net of four or five
    // rows across, the match spans most of the net: on generated 3 x 3
    // grids, from a surface point next to the middle piece's corner, the
    // third row of the neighbour across the picked piece's far side took 2.3
    // where the law's largest weight is 1, the rows next to the neighbour's
    // free side were drawn together step by step until its normals there
    // had turned by about a right angle, and the step guard cut the drag
    // back and then took no part of a step. The readjustment matches the
    // seam up to curvature from there, as it does for the rows a control
    // point's falloff carries (continued_bound_rows). A net that may be cut
    // finer keeps the exact match (it is cut finer where the match
    // overshoots, see continued_refine_overshooting).
    if (bound_for && !continued_may_refine_near(bound_for, own_side, followers, topo_for(references))) {
      const std::vector<double>& c = coefficients[dir];
      const double lo = std::min(0.0, *std::min_element(c.begin(), c.end()));
      const double hi = *std::max_element(c.begin(), c.end());
      if (hi > lo) {
        const double top = hi + kContinuedCarriedReach * (hi - lo), bottom = lo - kContinuedCarriedReach * (hi - lo);
        double share = 1.0;
        for (int k = 1; k < 3; ++k) {
          const double rise = matched[k] - matched[0];
          if (matched[k] > top && rise > 0.0) share = std::min(share, (top - matched[0]) / rise);
          if (matched[k] < bottom && rise < 0.0) share = std::min(share, (bottom - matched[0]) / rise);
        }
        share = std::clamp(share, 0.0, 1.0);
        for (int k = 1; k < 3; ++k) matched[k] = matched[0] + share * (matched[k] - matched[0]);
      }
    }
    factor.assign(static_cast<std::size_t>(n), 0.0);
    for (int k = 0; k < 3; ++k) factor[static_cast<std::size_t>(k)] = matched[k];
    auto distance = [&](int k) {
      const int i = own_dir == 0 ? (continued_far_end(own_side) ? n - 1 - k : k) : 0;
      const int j = own_dir == 1 ? (continued_far_end(own_side) ? n - 1 - k : k) : 0;
      return continued_place(ng, mg, own_side, i, j).d;
    };
    // Beyond the third row the field falls to 0 at the far side, flat
    // there, as a cubic over the distance from the third row that starts with
    // the slope of the matched rows there (the field falling no faster than
    // a square, which starts with its steepest slope, twice the third row's
    // value over the distance left). Next to a corner the picked field is
    // nearly flat across the side, and a square fall starts at its steepest
    // right beyond the matched rows, where that field asks for no slope: on
    // long drags next to a star's inner point the neighbours turned over, or
    // the seam between two of them opened, while the picked surface, whose
    // field falls smoothly, still held.
    const double from = distance(2);
    double steep = 1.0;  // the starting slope over the square's
    if (factor[2] > 0.0 && from < 1.0) {
      const double run = from - distance(1);
      if (run > 0.0) steep = std::clamp((factor[1] - factor[2]) / run * (1.0 - from) / (2.0 * factor[2]), 0.0, 1.0);
    }
    for (int k = 3; k < n; ++k) {
      const double r = from < 1.0 ? std::clamp((1.0 - distance(k)) / (1.0 - from), 0.0, 1.0) : 0.0;
      // Hermite: value 1 and slope -2 steep at r = 1, value and slope 0 at r = 0.
      const double fall = r * r * (3.0 - 2.0 * r) - 2.0 * steep * r * r * (1.0 - r);
      factor[static_cast<std::size_t>(k)] =
          factor[2] < 0.0 ? factor[2] * r * r : std::min(factor[static_cast<std::size_t>(k - 1)], factor[2] * fall);
    }
    return factor;
  };
  // The picked surface's law along a side carried over to a neighbour: the
  // coefficients by index (mirrored where the neighbour runs the other way)
  // where its basis along the side is the same, the law refitted onto its
  // basis otherwise; empty where neither can be done.
  auto along_law = [&](const KorCgControlPointSurface& net, int own_side, int side, bool reversed) {
    const int own_along = 1 - continued_direction(own_side), along = 1 - continued_direction(side);
    const KorSbQrtBSpline& own_basis = own_along == 0 ? net.basis_u() : net.basis_v();
    const KorSbQrtBSpline& picked_basis = along == 0 ? surface->basis_u() : surface->basis_v();
    std::vector<double> w(counts[along]);
    for (std::size_t k = 0; k < w.size(); ++k) w[k] = coefficient(along, k);
    return continued_refit(picked_basis, w, own_basis, reversed);
  };
  // The first three rows, counted from its side, of a neighbour `a` across
  // the picked surface's side `side` that continue the picked surface's
  // field there: the law across the side as value, slope and curvature over
  // the normalised parameter, the law along it on the picked surface's basis.
  auto continued_point_rows = [&](const ContinuedAcross& a, int side, const KorCgControlPointSurface& net,
                                  std::vector<double> rows[3]) {
    const int dir = continued_direction(side), along = 1 - dir;
    const KorSbQrtBSpline& across_basis = dir == 0 ? surface->basis_u() : surface->basis_v();
    const std::vector<double> inner = continued_knots(*surface, dir, continued_far_end(side));
    const int p = across_basis.degree();
    const int m = static_cast<int>(counts[dir]);
    if (p < 2 || m < 3 || inner.size() < static_cast<std::size_t>(p) + 3) return false;
    const double a1 = inner[static_cast<std::size_t>(p) + 1], a2 = inner[static_cast<std::size_t>(p) + 2];
    if (!(a1 > 0.0) || !(a2 > 0.0)) return false;
    double w[3];
    side_rows(side, w);
    double f[3];
    f[0] = w[0];
    f[1] = p * (w[1] - w[0]) / a1;
    f[2] = (p - 1) * (p * (w[2] - w[1]) / a2 - f[1]) / a1;
    std::vector<double> g(counts[along]);
    for (std::size_t k = 0; k < g.size(); ++k) g[k] = coefficient(along, k);
    return continued_rows(*surface, side, net, a.side, a.reversed, f,
                          along == 0 ? surface->basis_u() : surface->basis_v(), g, rows);
  };
  // Round a star's inner point the first three rows of the two neighbours
  // across the picked surface's sides there carry its field through the map
  // of the parameters (see continued_rows_of). On skewed pieces the map
  // mixes the field's slope along the side into the slope across it, and
  // with coarse rows the expansion carries the field far above its range:
  // on generated stars of three the third row rose to 2 to 3.5 times the
  // field's largest weight, while the rows beyond fall from the matched
  // factor (below it), a ridge at that row that the readjustment had to
  // take out at every step. Both laws there are drawn towards their values
  // at the two sides (which flattens the field's slopes across and along
  // both sides at the corner alike), just so far that the carried rows rise
  // by no more than kContinuedRise above the field's largest weight. The
  // draw fades over the two rows beyond the third: drawn flat over three
  // rows and not beyond, each law fell steeply right past them, next to the
  // corner, and the map carries the slope and curvature of the law along a
  // side into the rows across it, where they bunched next to the corner
  // (on generated stars the continued neighbours then turned over or the
  // curvature across a picked side crept up to its level on long drags next
  // to the inner point; drawn by the full share one row further, the laws
  // fell as steeply one row on, and other such drags were cut back
  // instead). The laws drawn for a single side (above) keep the draw over
  // three rows: faded there too, a drag next to the inner point of a star
  // of three took no part of a step.
  if (!on_side && !rings.empty()) {
    std::vector<int> ring_sides;
    for (const RingCorner& r : rings)
      for (int side : {r.side_u, r.side_v})
        if (std::find(ring_sides.begin(), ring_sides.end(), side) == ring_sides.end()) ring_sides.push_back(side);
    auto carried_rise = [&]() {
      double top = 0.0;
      for (std::size_t j = 0; j < counts[1]; ++j)
        for (std::size_t i = 0; i < counts[0]; ++i) top = std::max(top, coefficient(0, i) * coefficient(1, j));
      if (!(top > 0.0)) return 0.0;
      double worst = 0.0;
      for (int side : ring_sides) {
        std::vector<double> rows[3];
        if (!continued_point_rows(across[side], side, *continued_net(across[side].object), rows)) continue;
        for (int k = 1; k < 3; ++k)
          for (double x : rows[k]) worst = std::max(worst, (x - top) / top);
      }
      return worst;
    };
    const double rise_before = carried_rise();
    if (rise_before > kContinuedRise) {
      // The rows are not linear in how far the laws are drawn (the laws are
      // scaled to keep the point), nor do they fall all the way: drawn far,
      // the laws fall the steeper along the sides beyond the flattened rows,
      // and the map carries that slope along a side into the rows across it
      // (on generated stars of three the rows rose again past a draw of a
      // quarter to a half, some above where they started). The draws are
      // taken in steps: the least that bounds the rows is found by bisection
      // from the first step that does; where none does, the laws are drawn
      // as far as the rows rise least, and not at all where no draw lowers
      // them. (Drawn all the way wherever no draw bounded them, the laws
      // were flat over three rows at the corner even where the rows then
      // rose higher than undrawn: next to the inner point of a generated
      // star of three the curvature across the side to the last piece round
      // it then crept up to the tolerance from the first steps on, and from
      // the eighth step no part of a step was taken, depending on the last
      // digits of the readjustment's solves.)
      const std::vector<double> kept[2] = {coefficients[0], coefficients[1]};
      auto draw = [&](double toward) {
        coefficients[0] = kept[0];
        coefficients[1] = kept[1];
        for (int side : ring_sides) draw_towards_side(side, toward, true);
        return carried_rise();
      };
      double least = rise_before, chosen = 0.0;
      for (int k = 1; k <= kContinuedDrawSteps; ++k) {
        const double toward = static_cast<double>(k) / kContinuedDrawSteps;
        const double rise = draw(toward);
        if (rise <= kContinuedRise) {
          double lo = static_cast<double>(k - 1) / kContinuedDrawSteps, hi = toward;
          for (int b = 0; b < 8; ++b) {
            const double mid = 0.5 * (lo + hi);
            (draw(mid) > kContinuedRise ? lo : hi) = mid;
          }
          chosen = hi;
          break;
        }
        if (rise < least) least = rise, chosen = toward;
      }
      draw(chosen);
      if (chosen > 0.0) flattened = true;
    }
  }
  if (on_side || flattened) {
    KorDMPar* own = data_->pick_ref->parameter();
    auto* move = new KorDMMoveKP(picked, own);
    delete own;
    for (std::size_t j = 0; j < counts[1]; ++j)
      for (std::size_t i = 0; i < counts[0]; ++i)
        add_kp_mod(*surface, new KorDMSurfaceKP(static_cast<int>(i), static_cast<int>(j)),
                   coefficients[0][i] * coefficients[1][j], 0, 0, move);
    KorRCPtr<KorDMMove>** slot = data_->modified_infos->find(picked);
    delete *slot;
    *slot = new KorRCPtr<KorDMMove>(move);
  }

  struct Planned {
    KorDMObject* object;
    std::vector<double> weights;  // per control point, u fastest
  };
  std::vector<Planned> planned;
  auto carries_rows = [&](int side) {
    return on_side || std::any_of(rings.begin(), rings.end(),
                                  [side](const RingCorner& r) { return r.side_u == side || r.side_v == side; });
  };
  // The weights (u fastest) of the neighbour `a` across the picked
  // surface's side `side`; empty where the bases do not allow them.
  auto across_weights = [&](const ContinuedAcross& a, int side, bool bound) {
    std::vector<double> out;
    const KorCgControlPointSurface& net = *continued_net(a.object);
    const std::vector<double> factor = across_factor(net, a.side, side, bound ? a.object : nullptr);
    const std::vector<double> along = along_law(net, a.side, side, a.reversed);
    if (factor.empty() || along.empty()) return out;
    // Across a side the point lies on, the three rows next to the side
    // follow the picked surface's (flat) field through the map of the two
    // surfaces' parameters across it (read from their own derivatives along
    // the side), so that pieces of other sizes and skewed pieces meet up to
    // curvature; the rows beyond fall as above. (Next to a side the rows
    // keep the match over the normalised parameters: there the map left
    // more steps to the guard and folded a neighbour once in 600 drags.)
    std::vector<double> rows[3];
    if (!carries_rows(side) || !continued_point_rows(a, side, net, rows))
      for (std::vector<double>& r : rows) r.clear();
    const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        const int row = continued_row_from(net, a.side, i, j);
        const std::size_t at = static_cast<std::size_t>(continued_direction(a.side) == 0 ? j : i);
        if (row < 3 && at < rows[row].size())
          out.push_back(rows[row][at]);
        else
          out.push_back(factor[static_cast<std::size_t>(row)] * along[at]);
      }
    return out;
  };
  // The range of the picked surface's field.
  double field_lo = 0.0, field_hi = 0.0;
  for (std::size_t j = 0; j < counts[1]; ++j)
    for (std::size_t i = 0; i < counts[0]; ++i) {
      const double f = coefficient(0, i) * coefficient(1, j);
      field_lo = std::min(field_lo, f);
      field_hi = std::max(field_hi, f);
    }
  // A neighbour whose rows would carry the field far beyond its range is cut
  // finer next to the side first.
  followers = continued_followers(across, rings, candidates);
  continued_refine_overshooting(
      across, followers, *surface, field_lo, field_hi,
      [&](const ContinuedAcross& a, int side) { return across_weights(a, side, false); }, topo_for(references));
  for (const RingCorner& r : rings) continued_refine_ring(r.ring);
  for (int side = 0; side < 4; ++side) {
    const ContinuedAcross& a = across[side];
    if (!a.object) continue;
    continued_refine_across(a, side, *surface);
    Planned p{a.object, across_weights(a, side, true)};
    if (p.weights.empty()) return;
    planned.push_back(std::move(p));
  }
  // Round a corner that no one surface closes, every surface that meets
  // there carries the field of the one before it on (the last, next to the
  // picked surface again, takes its new weights instead of those it had).
  for (const RingCorner& r : rings) {
    auto weights_of = [&](KorDMObject* object) -> std::vector<double>* {
      const auto it =
          std::find_if(planned.begin(), planned.end(), [object](const Planned& p) { return p.object == object; });
      return it == planned.end() ? nullptr : &it->weights;
    };
    std::vector<double>* first = weights_of(r.ring.front().object);
    std::vector<double>* last = weights_of(r.ring.back().object);
    if (!first || !last) return;
    std::vector<std::vector<double>> fields = continued_ring_fields(r.ring, *first, *last);
    if (fields.size() + 1 != r.ring.size()) return;
    *last = std::move(fields.back());
    for (std::size_t k = 1; k + 1 < r.ring.size(); ++k)
      planned.push_back(Planned{r.ring[k].object, std::move(fields[k - 1])});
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
      continued_refine_diagonal(d, first, second);
      const KorCgControlPointSurface& net = *continued_net(d.object);
      // Along the sides it shares with them, the neighbours' own factors
      // across the picked surface's sides, refitted onto its bases.
      const KorCgControlPointSurface& first_net = *continued_net(first.object);
      const KorCgControlPointSurface& second_net = *continued_net(second.object);
      const std::vector<double> factor_v = continued_factor_along(
          net, d.with_first, second_net, second.side, across_factor(second_net, second.side, side_v, second.object),
          across_factor(net, d.with_first, side_v, d.object));
      const std::vector<double> factor_u = continued_factor_along(
          net, d.with_second, first_net, first.side, across_factor(first_net, first.side, side_u, first.object),
          across_factor(net, d.with_second, side_u, d.object));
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
    continue_into(p.object, move);
  }
  for (KorDMObject* object : continued_neighbours_)
    continued_starts_.append(dynamic_cast<KorCgSurface*>(continued_net(object)->clone()));
}

bool KorDMFuncMove::continue_corner_field(KorDMObject* picked, const Kor3dPoint& corner,
                                          const std::vector<KorDMObject*>& ring, KorDMTopo* topo) {
  std::vector<KorDMObject*> pieces{picked};
  pieces.insert(pieces.end(), ring.begin(), ring.end());
  for (KorDMObject* object : pieces)
    if (!continued_net(object) || continued_net(object)->is_rational()) return false;
  const double size = continued_net(picked)->bbox().diagonal().length();
  const double near = 1e-6 * size;
  // The seams round the corner, each led by the piece before it going round
  // (the picked piece leads both of its own): every follower is refined
  // along the seam onto its leader's basis there, so that the leader's field
  // along the seam is one on its basis too, and it takes that field as its
  // own along the seam (the seams stay closed, with no gap for the
  // readjustment to close between bases of their own). The picked piece
  // keeps its net (its pick's key points stay where they are).
  std::vector<CornerSeam> seams;
  for (std::size_t k = 1; k < pieces.size(); ++k) {
    CornerSeam seam;
    seam.leader = k == 1 ? 0 : k - 1;
    seam.follower = k;
    if (!corner_field_seam(*continued_net(pieces[seam.leader]), *continued_net(pieces[k]), corner, near, seam))
      return false;
    seams.push_back(seam);
  }
  if (pieces.size() > 2) {
    CornerSeam seam;
    seam.leader = 0;
    seam.follower = pieces.size() - 1;
    if (!corner_field_seam(*continued_net(picked), *continued_net(pieces.back()), corner, near, seam)) return false;
    seams.push_back(seam);
  }
  for (const CornerSeam& seam : seams) {
    const KorCgControlPointSurface& leader = *continued_net(pieces[seam.leader]);
    const int along = 1 - continued_direction(seam.leader_side);
    continued_refine(pieces[seam.follower], 1 - continued_direction(seam.follower_side),
                     along == 0 ? leader.basis_u() : leader.basis_v(), seam.reversed);
  }
  std::vector<const KorCgControlPointSurface*> nets;
  for (KorDMObject* object : pieces) {
    const KorCgControlPointSurface* net = continued_net(object);
    if (!net || net->is_rational()) return false;
    nets.push_back(net);
  }
  // The reach of the field: the distance from the corner to the farthest
  // control point of the smallest piece (so that every piece moves over
  // the whole of it), but short of the three rows next to a side away from
  // the corner that the piece shares with another surface (they stay, and so
  // does the continuity there).
  double reach = 1e300;
  for (const KorCgControlPointSurface* net : nets) {
    double farthest = 0.0;
    for (std::size_t j = 0; j < net->n_control_points_v(); ++j)
      for (std::size_t i = 0; i < net->n_control_points_u(); ++i)
        farthest = std::max(farthest, net->control_point(i, j).distance(corner));
    reach = std::min(reach, farthest);
  }
  // The sides of each piece away from the corner that it shares.
  std::vector<std::array<bool, 4>> held(pieces.size(), {false, false, false, false});
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const KorCgControlPointSurface& net = *nets[k];
    const KorUVPar lo = net.uv_min(), hi = net.uv_max();
    for (int side = 0; side < 4; ++side) {
      if (continued_side_point(net, side, 0.0).distance(corner) <= near ||
          continued_side_point(net, side, 1.0).distance(corner) <= near)
        continue;
      const double mu = 0.5 * (lo.u() + hi.u()), mv = 0.5 * (lo.v() + hi.v());
      const KorUVPar mid = side == 0   ? KorUVPar(mu, lo.v())
                           : side == 1 ? KorUVPar(hi.u(), mv)
                           : side == 2 ? KorUVPar(mu, hi.v())
                                       : KorUVPar(lo.u(), mv);
      if (!topo || topo->get_srf_match_level(pieces[k], static_cast<KorDM::SrfEdgeInfo>(side + 1), mid) <= 0) continue;
      held[k][static_cast<std::size_t>(side)] = true;
      for (std::size_t j = 0; j < net.n_control_points_v(); ++j)
        for (std::size_t i = 0; i < net.n_control_points_u(); ++i)
          if (continued_row_from(net, side, static_cast<int>(i), static_cast<int>(j)) < kContinuedClearRows)
            reach = std::min(reach, net.control_point(i, j).distance(corner));
    }
  }
  if (!(reach > 1e3 * near) || !std::isfinite(reach)) return false;
  auto field = [&](const Kor3dPoint& p) { return corner_field_profile(p.distance(corner) / reach); };
  std::vector<std::vector<double>> weights;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    std::vector<double> w = corner_field_weights(*nets[k], field);
    if (w.empty()) return false;
    const KorCgControlPointSurface& net = *nets[k];
    const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
    for (int side = 0; side < 4; ++side)
      if (held[k][static_cast<std::size_t>(side)])
        for (int j = 0; j < nv; ++j)
          for (int i = 0; i < nu; ++i)
            if (continued_row_from(net, side, i, j) < kContinuedClearRows)
              w[static_cast<std::size_t>(j * nu + i)] = 0.0;
    weights.push_back(std::move(w));
  }
  // Along every seam the follower takes its leader's field (on the
  // leader's basis there, which its own basis there holds now).
  for (const CornerSeam& seam : seams) {
    const KorCgControlPointSurface& leader = *nets[seam.leader];
    const KorCgControlPointSurface& follower = *nets[seam.follower];
    const int leader_along = 1 - continued_direction(seam.leader_side);
    const int follower_along = 1 - continued_direction(seam.follower_side);
    const KorSbQrtBSpline& leader_basis = leader_along == 0 ? leader.basis_u() : leader.basis_v();
    const std::vector<double> field = corner_field_side_row(leader, weights[seam.leader], seam.leader_side);
    std::vector<double> at, matrix;
    if (field.size() != leader_basis.n_coeff() || !corner_field_collocation(follower, follower_along, at, matrix))
      return false;
    const KorSbQrtBSpline& follower_basis = follower_along == 0 ? follower.basis_u() : follower.basis_v();
    const double start = follower_basis.start_param(), length = follower_basis.end_param() - start;
    std::vector<double> row(at.size());
    for (std::size_t m = 0; m < at.size(); ++m) {
      const double r = std::clamp((at[m] - start) / length, 0.0, 1.0);
      row[m] = continued_jet(leader_basis, field, seam.reversed ? 1.0 - r : r)[0];
    }
    if (!corner_field_solve(matrix, row, at.size(), 1)) return false;
    corner_field_set_side_row(follower, weights[seam.follower], seam.follower_side, row);
  }
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    KorDMObject* object = pieces[k];
    const KorCgControlPointSurface& net = *nets[k];
    const int nu = static_cast<int>(net.n_control_points_u()), nv = static_cast<int>(net.n_control_points_v());
    KorDMPar* par = k == 0 ? data_->pick_ref->parameter() : nullptr;
    auto* move = new KorDMMoveKP(object, par);
    delete par;
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i)
        add_kp_mod(net, new KorDMSurfaceKP(i, j), weights[k][static_cast<std::size_t>(j * nu + i)], 0, 0, move);
    if (k == 0) {
      KorRCPtr<KorDMMove>** slot = data_->modified_infos->find(object);
      delete *slot;
      *slot = new KorRCPtr<KorDMMove>(move);
    } else {
      continue_into(object, move);
    }
  }
  for (KorDMObject* object : continued_neighbours_)
    continued_starts_.append(dynamic_cast<KorCgSurface*>(continued_net(object)->clone()));
  // Neighbours that had picks of their own were prepared as moved for the
  // readjustment: it is prepared again with them drawn in (see init).
  corner_adjust_ = std::any_of(continued_own_moves_.begin(), continued_own_moves_.end(),
                               [](const KorRCPtr<KorDMMove>* own) { return own != nullptr; });
  return true;
}

void KorDMFuncMove::continue_into(KorDMObject* object, KorDMMoveKP* move) {
  KorRCPtr<KorDMMove>* own = nullptr;
  if (KorRCPtr<KorDMMove>** slot = data_->modified_infos->find(object)) own = *slot;
  data_->modified_infos->enter(object, new KorRCPtr<KorDMMove>(move));
  continued_neighbours_.append(object);
  continued_own_moves_.append(own);
}

void KorDMFuncMove::drop_continued_falloff(bool references) {
  const auto* kp_pick = data_ ? dynamic_cast<const KorDMPickKP*>(data_->pick_ref) : nullptr;
  KorDMObject* picked = kp_pick ? kp_pick->get_object() : nullptr;
  for (std::size_t k = 0; k < continued_neighbours_.size(); ++k) {
    KorDMObject* object = continued_neighbours_[k];
    if (KorRCPtr<KorDMMove>** slot = data_ ? data_->modified_infos->find(object) : nullptr) {
      delete *slot;
      // A neighbour that moved by its own pick gets that move back.
      KorRCPtr<KorDMMove>* own = k < continued_own_moves_.size() ? continued_own_moves_[k] : nullptr;
      if (own) {
        *slot = own;
        continued_own_moves_[k] = nullptr;
      } else {
        data_->modified_infos->remove(object);
      }
    }
    // The readjustment starts the neighbour from where it was at init again.
    auto* s = dynamic_cast<KorCgSurface*>(object->get_working_entity());
    if (s && k < continued_starts_.size() && continued_starts_[k] &&
        update_qrt_surface_from_qrt_surface(s, continued_starts_[k], false).ok())
      if (KorDMTopoAdjust* adjuster = object->get_topo_adjuster()) adjuster->generate_copy(adjust_info_.second_slot());
  }
  clear_continued_falloff();
  ++falloff_fallbacks_;
  // Those neighbours move by their own picks again.
  if (corner_adjust_) {
    corner_adjust_ = false;
    prepare_adjust_for_moves(references);
  }
  KorRCPtr<KorDMMove>** slot = picked ? data_->modified_infos->find(picked) : nullptr;
  if (!slot) return;
  KorDMPar* par = data_->pick_ref->parameter();
  auto* move = new KorDMMoveKP(picked, par);
  delete par;
  // The modifications keep their key points' positions as they are when
  // made, and every step places them by the whole displacement from there:
  // they are made on the picked surface's net at init (it stands at the
  // accepted step here, and goes back there after).
  auto* now = dynamic_cast<KorCgControlPointSurface*>(KorDMMove::working_entity(picked));
  const KorCgSurface* start = nullptr;
  for (std::size_t k = 0; k < moved_net_objects_.size() && k < moved_net_starts_.size(); ++k)
    if (moved_net_objects_[k] == picked) start = moved_net_starts_[k];
  std::unique_ptr<KorCgSurface> accepted(now && start ? dynamic_cast<KorCgSurface*>(now->clone()) : nullptr);
  if (accepted && update_qrt_surface_from_qrt_surface(now, start, false).failed()) accepted.reset();
  add_modified_surface_kps_kp(picked, references, kp_pick->get_vertices(), move, 1.0);
  if (accepted) (void)update_qrt_surface_from_qrt_surface(now, accepted.get(), false);
  delete *slot;
  *slot = new KorRCPtr<KorDMMove>(move);
}

void KorDMFuncMove::clear_continued_falloff() {
  for (KorCgSurface* s : continued_starts_) delete s;
  continued_starts_.clear();
  for (KorRCPtr<KorDMMove>* own : continued_own_moves_) delete own;
  continued_own_moves_.clear();
  continued_neighbours_.clear();
}

void KorDMFuncMove::refresh_continued_copies() {
  for (KorDMObject* object : continued_neighbours_)
    if (object && object->is_valid())
      if (KorDMTopoAdjust* adjuster = object->get_topo_adjuster()) adjuster->generate_copy(adjust_info_.second_slot());
}
