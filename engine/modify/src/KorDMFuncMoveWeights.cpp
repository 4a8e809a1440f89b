// The move function's key-point weights: the falloff laws (power, ratio,
// radial), the widening of a picked range at borders with continuity, the
// orientation of normals, and the eight builders that turn a pick on a
// curve, surface or face, polygon or scan mesh into key-point modifications
// of a key-point move.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

#include "KorAssert.h"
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
#include "KorDMPickInfo.h"
#include "KorDMTopo.h"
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
  each([&](int i, int j) {
    const KPWeight wu = falloff_weight(i, nu, ua, ub, active_falloff_types_[0], active_falloff_enabled_[0]);
    const KPWeight wv = falloff_weight(j, nv, va, vb, active_falloff_types_[1], active_falloff_enabled_[1]);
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
