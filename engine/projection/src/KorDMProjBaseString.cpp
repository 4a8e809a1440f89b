// Projected curve strings: sampling a curve onto surfaces, the end
// continuity a curve's topology asks, merging the strings into one rising
// sequence for the re-approximation, and the transitions between strings.
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMTopo.h"
#include "KorDMTopoDiffGeom.h"
#include "KorDMTopoParams.h"

namespace {

// Projects a curve into strings of points on nearby geometry and turns them into one approximated
// curve. A sampler walks the curve and appends a point with its curve parameter (the reference
// value) and distance for each sample that hits something. The class methods then read an ordered
// list of strings: one derives the end derivatives from the surfaces at both ends, another merges
// the strings by rising reference value and hands them to the approximation with the end levels.
// The transition check takes the strings off its list, so the list is empty afterwards and any
// other use of it has to come first.
constexpr const char* kProjStringSource = "kordmprojbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtStringStartDerivativeFailed = 3570;
constexpr int kAtStringEndDerivativeFailed = 3601;
constexpr int kAtStringApproxEmptyList = 3709;
constexpr int kAtStringSamplingEndMissed = 4165;
constexpr int kAtStringBadSampleCount = 4166;

// The curve's point at the reference value of a projected point.
Kor3dPoint projstring_source(const KorCgCurve* curve, const KelCgProjPoint* p) {
  // Without a curve the point serves as its own source, so in curve_approx both overlap distances
  // become 0 and the tie goes to the later string.
  return curve ? curve->position(p->ref_value()) : p->position();
}

}  // namespace

// Takes one sample at the start parameter and count - 1 per span between third-order breaks, so
// every break is sampled itself. A null string still runs the searches but keeps nothing.
void sample_curve_onto_surfaces(KorCgCurve* curve, int count, KelCgProjString* string, KorDMFastOps* search, bool along,
                                const Kor3dDirection* direction) {
  if (!curve || !search) return;
  // The step divides by count - 1, so a count of 1 would divide by zero.
  if (count < 2) {
    qrt_soft_assertion(kProjStringSource, kAtStringBadSampleCount);
    return;
  }
  const std::size_t n = curve->n_discont(3);
  double b = curve->start_param();
  // With along set, the search is limited to surfaces and meshes; otherwise no filter is passed.
  const KorArray<int> surfaces_only{KorDMFastOps::kPickSurfacesAndMeshes};
  const KorArray<int>* filter = along ? &surfaces_only : nullptr;
  auto sample = [&](double t) {
    const Kor3dPoint q = curve->position(t);
    KorResult result;
    KorDMGeometry* object = nullptr;
    KorDMPar* par = nullptr;
    Kor3dVector offset;
    if (direction)
      search->intersect_with_a_line(q, direction->vector(), result, object, par, offset, 1, filter, nullptr, false);
    else
      search->find_closest_point(q, result, object, par, offset, 1, filter, nullptr);
    // Takes over the parameter object that the search handed out, so it is freed on each way out
    // of the lambda, misses included.
    std::unique_ptr<KorDMPar> owned(par);
    // Along a direction only a true hit counts.
    const bool ok = object && (direction ? result.normal() : result.ok());
    if (!ok || !string) return;
    KorUVPar uv;
    // Other kinds of parameter, or none, leave uv at its default value.
    if (par && par->kind() == KorDMPar::Surface) uv = static_cast<const KorDMSurfacePar*>(par)->get_uv();
    const Kor3dPoint hit = q + offset;
    string->append(new KelCgProjPoint(hit, uv, hit.distance(q), t, object->get_working_entity()));
  };
  sample(b);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    // Breaks 0, 2, 3 with count 5 give steps 0.5 and 0.25, hence 1 + 2 * 4 = 9 samples: 0, 0.5, 1,
    // 1.5, 2, 2.25, 2.5, 2.75, 3. Writing k + 1 < n keeps the unsigned count from wrapping when
    // there are no breaks.
    const double step = (curve->discont(k + 1, 3) - curve->discont(k, 3)) / (count - 1);
    for (int i = 1; i < count; ++i) {
      b += step;
      sample(b);
    }
  }
  // b is summed up step by step, so this checks that rounding, or a break list not ending at the
  // end parameter, has not left the last sample off the curve's end.
  if (std::fabs(b - curve->end_param()) > curve->same_par_tol())
    qrt_soft_assertion(kProjStringSource, kAtStringSamplingEndMissed);
}

// Compares the last point of each string with the first of the next. Both strings are owned here
// once shifted off the list, and missing entries in values count as limits of 0.
void mark_string_transitions(KelCgProjStringList& list, const KorArray<double>& values, KorDMCurveProjDiag* diagnosis) {
  const double gap_distance = values.size() > 0 ? values[0] : 0.0;
  const double normal_angle = values.size() > 1 ? values[1] : 0.0;
  std::unique_ptr<KelCgProjString> previous(list.shift());
  while (previous) {
    std::unique_ptr<KelCgProjString> next(list.shift());
    if (!next) break;
    const KelCgProjPoint* p = previous->last();
    const KelCgProjPoint* n = next->first();
    if (p && n && diagnosis) {
      if (p->position().distance(n->position()) > gap_distance) {
        // Reference values that run backwards mean both strings cover the same stretch of the
        // curve; otherwise a stretch is missing. Points go in as pairs, which the drawing relies
        // on.
        if (p->ref_value() > n->ref_value()) {
          diagnosis->append_to_overlap(p->position());
          diagnosis->append_to_overlap(n->position());
        } else {
          diagnosis->append_to_gap(p->position());
          diagnosis->append_to_gap(n->position());
        }
      } else if (previous->reference() && next->reference()) {
        Kor3dVector np, nn;
        const bool have_p =
            KorDMSurfacePar(p->uv()).srf_evaluate(*previous->reference(), nullptr, &np, nullptr, nullptr);
        const bool have_n = KorDMSurfacePar(n->uv()).srf_evaluate(*next->reference(), nullptr, &nn, nullptr, nullptr);
        // The angle to the reversed normal is tested too, so two surfaces that meet smoothly but
        // are oriented oppositely are not reported.
        if (have_p && have_n && nn.angle(np) > normal_angle && nn.angle(-1.0 * np) > normal_angle) {
          diagnosis->append_to_nor_dis(p->position());
        }
      }
    }
    previous = std::move(next);
  }
  list.clear();
}

// Fills levels with the continuity to keep at the start [0] and the end [1], and sets the matching
// derivatives on the modified curve. Both stay 0 unless projecting along a direction with a
// topology, a source and a non-empty list.
void KorDMProjBase::curve_fix_boundary(KorDMGeometry* object, KorCgCurve* source, KorCgCurve* modified,
                                       const KelCgProjStringList& list, KorArray<int>& levels, KorDMTopo* topology) {
  levels = KorArray<int>{0, 0};
  if (!along_direction_ || !topology || !source || list.empty()) return;
  auto* engine_object = dynamic_cast<KorDMObject*>(object);
  if (!engine_object) return;
  levels[0] = topology->get_crv_match_level(engine_object, 2);
  levels[1] = topology->get_crv_match_level(engine_object, 3);
  const double tol = source->same_par_tol();
  if (levels[0] > 0) {
    const KelCgProjPoint* p = list.first()->first();
    // The point's own reference takes precedence; the string's reference stands in when the point
    // has none.
    const KorCgEntity* reference = p && p->reference() ? p->reference() : list.first()->reference();
    // If the first string begins later than the curve's start, there is no projected point at that
    // end to take derivatives from, so the condition is dropped.
    if (!p || p->ref_value() > source->start_param() + tol || !reference) {
      levels[0] = 0;
    } else {
      KorDMJet jet;
      compute_boundary_derivative(source, source->start_param(), reference, p->uv(), levels[0], jet.position, jet.d1,
                                  jet.d2);
      // The level is tested again because compute_boundary_derivative takes it by reference and
      // sets it to 0 for a reference of an unsupported kind.
      if (levels[0] > 0 && !KorDMTopoSetCrvDerivative(modified, 2, levels[0], levels[1], jet))
        qrt_soft_assertion(kProjStringSource, kAtStringStartDerivativeFailed);
    }
  }
  if (levels[1] >= 1) {
    const KelCgProjPoint* p = list.last()->last();
    const KorCgEntity* reference = p && p->reference() ? p->reference() : list.last()->reference();
    if (!p || p->ref_value() < source->end_param() - tol || !reference) {
      levels[1] = 0;
    } else {
      KorDMJet jet;
      compute_boundary_derivative(source, source->end_param(), reference, p->uv(), levels[1], jet.position, jet.d1,
                                  jet.d2);
      if (levels[1] >= 1 && !KorDMTopoSetCrvDerivative(modified, 3, levels[1], levels[0], jet))
        qrt_soft_assertion(kProjStringSource, kAtStringEndDerivativeFailed);
    }
  }
}

// Position and first two derivatives, in the source curve's parameter, of
// the source curve projected along the projection direction D onto a
// surface, or onto a reference curve by closest points.
void KorDMProjBase::compute_boundary_derivative(const KorCgCurve* source, double t, const KorCgEntity* reference,
                                                const KorUVPar& uv, int& level, Kor3dPoint& position, Kor3dVector& d1,
                                                Kor3dVector& d2) const {
  if (!source) return;
  // Level 1 needs the position alone, level 2 the first derivative and level 3 the second, so the
  // higher ones are evaluated on demand.
  const Kor3dVector c1 = level >= 2 ? source->derivative(t, 1) : Kor3dVector();
  const Kor3dVector c2 = level >= 3 ? source->derivative(t, 2) : Kor3dVector();
  const double tol = Kor3dResObj::same_point_tol();
  if (dynamic_cast<const KorCgSurface*>(reference) || KorBrFace::cast(const_cast<KorCgEntity*>(reference))) {
    const Kor3dVector d = projection_direction_.vector();
    Kor3dVector su, sv, suu, suv, svv, normal;
    KorDMSurfacePar(uv).srf_evaluate(*reference, &position, &normal, &su, &sv, &suu, &suv, &svv);
    if (level < 2) return;
    // Here * between vectors is the cross product and % the dot product. Crossing with d removes
    // the part along the projection direction, so u1 * su + v1 * sv must equal c1 up to a multiple
    // of d, which reads u1 * a + v1 * b = g.
    const Kor3dVector a = su * d, b = sv * d, w = a * b;
    const double s = w.sq_length();
    // s vanishes when d lies in the tangent plane or su and sv are parallel, and the equations
    // then have no unique solution. The negated form turns NaN away as well.
    if (!(s > tol)) return;
    const Kor3dVector g = c1 * d;
    // With d = (0,0,1), su = (1,0,0), sv = (0,1,1) and c1 = (2,3,0), w is (0,0,1), u1 = 2 and v1 =
    // 3. d1 becomes (2,3,3): x and y follow the curve, z follows the surface.
    const double u1 = ((g * b) % w) / s, v1 = ((a * g) % w) / s;
    d1 = u1 * su + v1 * sv;
    if (level < 3) return;
    // k is the part of the second derivative that comes from the surface's curvature at speed (u1,
    // v1). What remains of c2 is solved with the same system as before.
    const Kor3dVector k = (u1 * u1) * suu + (2.0 * u1 * v1) * suv + (v1 * v1) * svv;
    const Kor3dVector h = (c2 - k) * d;
    const double u2 = ((h * b) % w) / s, v2 = ((a * h) % w) / s;
    d2 = u2 * su + v2 * sv + k;
    return;
  }
  if (const auto* curve = dynamic_cast<const KorCgCurve*>(reference)) {
    const double r = uv.u();
    position = curve->position(r);
    if (level < 2) return;
    const Kor3dVector r1 = curve->derivative(r, 1);
    const double s = r1.sq_length();
    if (!(s > tol)) return;
    // d1 is the component of c1 along the reference's tangent: r1 = (2,0,0) and c1 = (3,1,0) give
    // rp = 6 / 4 = 1.5 and d1 = (3,0,0).
    const double rp = (r1 % c1) / s;
    d1 = rp * r1;
    if (level < 3) return;
    const Kor3dVector r2 = curve->derivative(r, 2);
    const double rpp = ((c2 - (rp * rp) * r2) % r1) / s;
    d2 = (rp * rp) * r2 + rpp * r1;
    return;
  }
  // No derivative can be formed for this kind of reference; level 0 makes the caller skip the end
  // condition.
  level = 0;
}

// The strings merged in list order into one sequence whose reference values
// rise strictly: where two strings overlap, the one lying closer to the
// source curve at the overlap's start keeps the overlap; a string that its
// predecessor's overlap swallows contributes nothing, and no point is handed
// twice.
bool KorDMProjBase::curve_approx(KorCgCurve* curve, const KelCgProjStringList& list, const KorArray<int>& levels,
                                 const Kor3dDirection* direction) {
  if (list.empty()) {
    qrt_soft_assertion(kProjStringSource, kAtStringApproxEmptyList);
    return false;
  }
  work_points_.clear();
  work_parameters_.clear();
  bool any = false;
  double last = 0.0;
  auto emit = [&](const KelCgProjPoint* p) {
    if (!p || !accepted(p->distance()) || !std::isfinite(p->ref_value())) return;
    // Reference values must rise strictly, so a repeated or backward parameter is dropped. Both
    // work arrays grow together and stay the same length.
    if (any && !(p->ref_value() > last)) return;
    any = true;
    last = p->ref_value();
    work_points_.append(p->position());
    work_parameters_.append(p->ref_value());
  };
  const KelCgProjString* reached = list[0];
  const KelCgProjString* current = list[0];
  std::size_t start = 0, carry = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    // A string is emitted when its successor is known. One whose points were all skipped does not
    // become current, so the string that swallowed it is compared with the one after.
    if (reached && carry < reached->size()) {
      current = reached;
      start = carry;
    }
    const KelCgProjString* next = list[i];
    carry = 0;
    const KelCgProjPoint* b0 = next->first();
    const KelCgProjPoint* a_last = current ? current->last() : nullptr;
    if (current && b0 && a_last) {
      if (b0->ref_value() > a_last->ref_value()) {
        for (; start < current->size(); ++start) emit((*current)[start]);
      } else {
        // Current at 0, 1, 2, 3 and next at 2, 3, 4: 0 and 1 are emitted first, then the distances
        // at 2 decide. If current is closer, it emits 2 and 3, carry skips next's 2, and emit
        // drops its repeated 3. Otherwise current stops and next supplies 2, 3, 4.
        for (; start < current->size() && (*current)[start]->ref_value() < b0->ref_value(); ++start)
          emit((*current)[start]);
        if (const KelCgProjPoint* a_s = (*current)[start]) {
          const double da = a_s->position().distance(projstring_source(curve, a_s));
          const double db = b0->position().distance(projstring_source(curve, b0));
          if (da < db) {
            for (; start < current->size(); ++start) emit((*current)[start]);
            while (carry < next->size() && (*next)[carry]->ref_value() < a_last->ref_value()) ++carry;
          } else {
            start = current->size();
          }
        }
      }
    }
    reached = next;
  }
  // The last string has no successor to trigger its output, so what carry leaves of it is emitted
  // here.
  if (reached)
    for (std::size_t k = carry; k < reached->size(); ++k) emit((*reached)[k]);
  return approx_.curve(curve, work_parameters_, work_points_, &approximation_value_, direction,
                       levels.size() > 0 ? levels[0] : 0, levels.size() > 1 ? levels[1] : 0);
}
