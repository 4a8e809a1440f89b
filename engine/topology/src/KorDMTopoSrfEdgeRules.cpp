// The level rules of the surface edge step: tangent rule, coupling
// coefficients, curvature rule and torsion rule on the work data of one edge's
// continuity record. A sample whose data would need a degenerate division
// keeps its data of that order (reported once per edge); nothing non-finite
// is written.
#include "KorDMTopoSrfEdgeRules.h"

#include <cmath>
#include <initializer_list>

#include "KorAssert.h"
#include "KorDMTopoDiffGeom.h"
#include "KorMatrix.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSrfEdgeRuleNoEntity2 = 7980;
constexpr int kAtSrfEdgeRuleTangentLevel = 7981;
constexpr int kAtSrfEdgeRuleCurvatureLevel = 7982;
constexpr int kAtSrfEdgeRuleDegenerate = 7983;
constexpr int kAtSrfEdgeRuleTorsionLevel = 7984;
constexpr int kAtSrfEdgeRuleShortData = 7985;
constexpr int kAtSrfEdgeRuleScrew = 7986;

constexpr const char* kSrfEdgeRuleSource = "kordmtoposrf";

// Below this a dimensionless divisor (a coupling coefficient, r, a weight) or
// the sine-squared of two row vectors counts as zero.
constexpr double kSrfEdgeRuleZero = 1e-12;
// Product of the two normal terms below which both are set to zero instead
// of to their signed geometric mean.
constexpr double kSrfEdgeRuleMeanThreshold = 1e-4;

void edge_rule_report(int position) {
  qrt_soft_assertion(kSrfEdgeRuleSource, position);
}

bool edge_rule_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool edge_rule_finite_all(std::initializer_list<Kor3dVector> vs) {
  for (const Kor3dVector& v : vs)
    if (!edge_rule_finite(v)) return false;
  return true;
}

// A usable dimensionless divisor.
bool edge_rule_divisor(double d) {
  // The test uses the absolute value, so negative divisors pass, and a magnitude of exactly 1e-12
  // already counts as zero. The limit is absolute and fits dimensionless ratios only;
  // edge_rule_dual and edge_rule_area compare against their own factors instead.
  return std::isfinite(d) && std::fabs(d) > kSrfEdgeRuleZero;
}

// Latches the report in the context: the first degenerate sample sets the flag, and later ones
// return silently, whichever rule meets them. It only reports, so the caller must itself leave the
// sample's data alone.
void edge_rule_degenerate(KorDMSrfEdgeRuleContext& context) {
  if (context.degenerate_reported) return;
  context.degenerate_reported = true;
  edge_rule_report(kAtSrfEdgeRuleDegenerate);
}

// A flag array may be shorter than four entries; a missing entry reads as not fixed.
bool edge_rule_fixed(const KorArray<bool>& fixed, std::size_t k) {
  return fixed.size() > k && fixed[k];
}

// Level 1 of an order: the sides whose flag of that order is fixed impose its row.
void edge_rule_fixed_only(KorDMSrfCont& record, std::size_t order) {
  const KorDMContInfo& info = record.cont_info;
  // The level is the order plus one, so a fixed curvature flag (order 2) marks that side done up
  // to 3. A side without the flag keeps the level_done it already had.
  if (edge_rule_fixed(info.fixed1, order)) record.work_data.level_done1 = static_cast<int>(order) + 1;
  if (edge_rule_fixed(info.fixed2, order)) record.work_data.level_done2 = static_cast<int>(order) + 1;
}

void edge_rule_set_done(KorDMSrfCont& record, int level) {
  record.work_data.level_done1 = level;
  record.work_data.level_done2 = level;
}

// This count bounds every per-sample loop of the rules, so the work arrays must be checked against
// it before a loop starts.
std::size_t edge_rule_count(const KorDMSrfCont& record) {
  return record.data.samples.size();
}

// Whether every array holds at least n entries; reported otherwise.
template <typename... Arrays>
bool edge_rule_sized(std::size_t n, const Arrays&... arrays) {
  // The fold covers arrays of different element types and gives one report for the whole group.
  // With n equal to 0 every array passes, so an edge without samples runs through a rule and still
  // has its level marked.
  const bool ok = ((arrays.size() >= n) && ...);
  if (!ok) edge_rule_report(kAtSrfEdgeRuleShortData);
  return ok;
}

template <typename T>
void edge_rule_grow(KorArray<T>& array, std::size_t n) {
  // Only grows: an array that is already long enough keeps its size, even if it is longer than the
  // sample count.
  if (array.size() < n) array.set_size(n);
}

// The common normal term of two sides that neither leads: their mean. (A
// signed geometric mean, set to zero where the product of the two terms
// falls below a fixed threshold, jumps to zero wherever the normal curvature
// across the edge changes sign or is small along it, and the threshold does
// not scale with the model; the refitted rows cannot follow such a jump and
// the two sides part again.)
double edge_rule_common_term(double m1, double m2) {
  // With m1 = 0.4 and m2 = -0.2 both sides are moved to 0.1, so terms of opposite sign need no
  // special case.
  return 0.5 * (m1 + m2);
}

// The dual basis of (a, t) in their plane; false when a and t are (nearly)
// parallel or either is null.
bool edge_rule_dual(const Kor3dVector& a, const Kor3dVector& t, Kor3dVector& as, Kor3dVector& ts) {
  // Between two vectors % is the dot product. The results satisfy as.a = 1, as.t = 0, ts.t = 1 and
  // ts.a = 0. For a = (2,0,0) and t = (1,1,0), den is 4*2 - 2*2 = 4, which gives as = (0.5,-0.5,0)
  // and ts = (0,1,0).
  const double aa = a % a;
  const double tt = t % t;
  const double at = a % t;
  const double den = aa * tt - at * at;
  // den equals aa * tt times the squared sine of the angle, so the test does not depend on the
  // model's scale and rejects angles below about 1e-6 radians. A null vector makes both sides 0
  // and fails the strict comparison; the negated form also rejects NaN.
  if (!std::isfinite(den) || !(den > kSrfEdgeRuleZero * aa * tt)) return false;
  as = (tt * a - at * t) / den;
  ts = (aa * t - at * a) / den;
  return edge_rule_finite(as) && edge_rule_finite(ts);
}

// The third-order terms of one side at one sample.
struct SrfEdgeThirdOrder {
  Kor3dVector as, ts;  // dual basis of (A, T)
  // g holds the row-3 offset with factor one, so moving row 3 by d along a normal moves g by d
  // along it. The torsion rule weights f with mu and h with mu squared.
  Kor3dVector g, f, h;
};

// Reads rows 1 to 3 as they stand at the call, so rows 1 and 2 must be settled before the torsion
// rule runs. On false, o may be partly filled and must not be used.
bool edge_rule_third_order(const KorDMSrfContWorkData& w, bool side1, std::size_t i, SrfEdgeThirdOrder& o) {
  const Kor3dVector a = side1 ? w.row1_offsets1[i] : w.row1_offsets2[i];
  const Kor3dVector b = side1 ? w.row2_offsets1[i] : w.row2_offsets2[i];
  const Kor3dVector c = side1 ? w.row3_offsets1[i] : w.row3_offsets2[i];
  const Kor3dVector t = side1 ? w.tangents1[i] : w.tangents2[i];
  const Kor3dVector s = side1 ? w.second_derivs1[i] : w.second_derivs2[i];
  const Kor3dVector da = side1 ? w.row1_tangent_diffs1[i] : w.row1_tangent_diffs2[i];
  const Kor3dVector dda = side1 ? w.row1_second_diffs1[i] : w.row1_second_diffs2[i];
  const Kor3dVector db = side1 ? w.row2_tangent_diffs1[i] : w.row2_tangent_diffs2[i];
  if (!edge_rule_dual(a, t, o.as, o.ts)) return false;
  // Dotting with the dual basis gives the coordinates along a and t even when these are not
  // perpendicular: b = 3a + 2t plus a normal part yields b_as = 3 and b_ts = 2.
  const double b_as = b % o.as;
  const double b_ts = b % o.ts;
  const double da_as = da % o.as;
  const double da_ts = da % o.ts;
  const double s_as = s % o.as;
  const double s_ts = s % o.ts;
  o.g = c + (9.0 - 6.0 * b_as) * b - 9.0 * b_ts * da;
  o.f = db - 2.0 * da_as * b - b_ts * s - (b_as + 9.0 * da_ts) * da;
  o.h = 0.5 * dda - (1.0 / 3.0) * s_as * b - (da_as + 0.5 * s_ts) * da - da_ts * s;
  return edge_rule_finite_all({o.g, o.f, o.h});
}

// Applies to v the rotation that carries `from` onto `to`, so a row-1 offset keeps its length and
// its angle to the normal. If no rotation matrix can be formed, v stays as it is.
void edge_rule_rotate(const Kor3dVector& from, const Kor3dVector& to, Kor3dVector& v) {
  KorMatrix<double> r;
  if (Kor3d_get_rotation_matrix(from, to, r, false)) Kor3d_apply(r, v);
}

// A follower's offset along the leader's line with its own length, the sign
// kept by the dot product; false for a null leader.
bool edge_rule_align(const Kor3dVector& leader, Kor3dVector& follower) {
  // For leader (2,0,0) and follower (-3,4,0) the length is 5 and the dot product -6, so the
  // follower becomes (-5,0,0). A dot product of zero takes the plus sign, and a null follower
  // stays null and still counts as success.
  const double len = leader.length();
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  const Kor3dVector u = leader / len;
  const double f = follower.length();
  const Kor3dVector result = (leader % follower >= 0.0 ? f : -f) * u;
  if (!edge_rule_finite(result)) return false;
  follower = result;
  return true;
}

// Handles tangent levels 2 to 4. The leader's normal is the input for the follower's; without a
// leader both normals are passed to be changed. Each side whose normal may change then has its
// row-1 offset rotated by the same turn.
void edge_rule_tangent_screw(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context, std::size_t n) {
  KorDMSrfContWorkData& w = record.work_data;
  bool screw_failed = false;
  for (std::size_t i = 0; i < n; ++i) {
    const KorDMSrfContSingleData* sample = record.data.samples[i];
    // A missing sample counts as angle zero, with cosine 1 and sine 0.
    const double c = sample ? sample->cos_angle : 1.0;
    const double s = sample ? sample->sin_angle : 0.0;
    // The old normals are copied first because the screw calls write into the arrays, and the
    // rotation needs both the direction before and the one after.
    const Kor3dDirection old1 = w.normals1[i];
    const Kor3dDirection old2 = w.normals2[i];
    switch (context.lead[1]) {
      case 1:
        if (!KorDMTopoScrewNormal(c, s, old1, w.normals2[i], w.tangents2[i])) screw_failed = true;
        edge_rule_rotate(old2, w.normals2[i], w.row1_offsets2[i]);
        break;
      case 2:
        // The sine changes sign here because the angle is now taken from side 2 to side 1 instead
        // of from side 1 to side 2.
        if (!KorDMTopoScrewNormal(c, -s, old2, w.normals1[i], w.tangents1[i])) screw_failed = true;
        edge_rule_rotate(old1, w.normals1[i], w.row1_offsets1[i]);
        break;
      default:
        if (!KorDMTopoScrewNormals(c, s, w.normals1[i], w.tangents1[i], w.normals2[i], w.tangents2[i]))
          screw_failed = true;
        edge_rule_rotate(old1, w.normals1[i], w.row1_offsets1[i]);
        edge_rule_rotate(old2, w.normals2[i], w.row1_offsets2[i]);
        break;
    }
  }
  // Failures are gathered over all samples and reported once here, independently of the context's
  // degenerate flag.
  if (screw_failed) edge_rule_report(kAtSrfEdgeRuleScrew);
}

// Handles tangent levels 5 and 6. With a leader only the other side's offset turns; without one
// both turn onto a shared line.
void edge_rule_tangent_collinear(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context, std::size_t n) {
  KorDMSrfContWorkData& w = record.work_data;
  for (std::size_t i = 0; i < n; ++i) {
    Kor3dVector& a1 = w.row1_offsets1[i];
    Kor3dVector& a2 = w.row1_offsets2[i];
    bool ok = true;
    switch (context.lead[1]) {
      case 1:
        ok = edge_rule_align(a1, a2);
        break;
      case 2:
        ok = edge_rule_align(a2, a1);
        break;
      default: {
        // Opposed offsets are subtracted so that they do not cancel. For a1 = (1,0,0) and a2 =
        // (-1,0.2,0) the line is (-2,0.2,0), and edge_rule_align then keeps a1 and a2 pointing
        // opposite ways along it. The sum is unweighted, so the longer offset has more influence
        // on the line.
        const Kor3dVector line = a1 % a2 < 0.0 ? a2 - a1 : a2 + a1;
        // Works on copies so that a failure on the second side does not leave the first one
        // already turned.
        Kor3dVector n1 = a1;
        Kor3dVector n2 = a2;
        ok = edge_rule_align(line, n1) && edge_rule_align(line, n2);
        if (ok) {
          a1 = n1;
          a2 = n2;
        }
        break;
      }
    }
    if (!ok) edge_rule_degenerate(context);
  }
}

// (u x v) . n
double edge_rule_triple(const Kor3dVector& u, const Kor3dVector& v, const Kor3dVector& n) {
  return (u * v) % n;
}

// Whether a triple product denominator is usable against the lengths it is made of.
bool edge_rule_area(double den, const Kor3dVector& u, const Kor3dVector& v) {
  // The denominator is compared with the product of the two lengths, so the test is independent of
  // scale. A null u or v gives 0 > 0 and fails.
  return std::isfinite(den) && std::fabs(den) > kSrfEdgeRuleZero * u.length() * v.length();
}

// Unlike the degenerate report this one is not latched, so each rule that calls it reports again.
// The rules ignore the answer and continue on the stored arrays.
bool edge_rule_has_entity2(const KorDMSrfEdgeRuleContext& context) {
  if (context.entity2_missing) edge_rule_report(kAtSrfEdgeRuleNoEntity2);
  return !context.entity2_missing;
}

// Handles curvature level 2. Each side's normal term is formed with its own coupling coefficients,
// and row 2 is shifted along the normal until both terms agree; the tangential part of row 2 is
// untouched.
void edge_rule_curvature_normal(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context, std::size_t n) {
  KorDMSrfContWorkData& w = record.work_data;
  // Only tangent level 5 takes the short form, matching the coupling step, which leaves both mu
  // values at 0 for it. Level 6 also aligns the offsets but goes through the general formula.
  const bool collinear = record.cont_info.tan_info == 5;
  for (std::size_t i = 0; i < n; ++i) {
    // The choice follows the side-2 condition and not the leader: when both conditions hold, side
    // 1 leads but the normal still comes from side 2.
    const Kor3dVector nv = context.side2_condition[2] ? w.normals2[i].vector() : w.normals1[i].vector();
    const double l12 = w.lambda12[i];
    const double l21 = w.lambda21[i];
    const Kor3dVector& b1 = w.row2_offsets1[i];
    const Kor3dVector& b2 = w.row2_offsets2[i];
    double m1 = 0.0;
    double m2 = 0.0;
    if (collinear) {
      m1 = (b1 % nv) * l21;
      m2 = (b2 % nv) * l12;
    } else {
      m1 = (l21 * b1 + (0.5 * w.mu21[i]) * w.row1_tangent_diffs1[i]) % nv;
      m2 = (l12 * b2 + (0.5 * w.mu12[i]) * w.row1_tangent_diffs2[i]) % nv;
    }
    Kor3dVector n1 = b1;
    Kor3dVector n2 = b2;
    bool ok = std::isfinite(m1) && std::isfinite(m2);
    switch (context.lead[2]) {
      case 1:
        ok = ok && edge_rule_divisor(l12);
        // Row 2 enters m2 with factor l12, hence the division. With m1 = 0.6, m2 = 0.2 and l12 =
        // -2 the shift along nv is -0.2, which changes m2 by 0.4 to 0.6.
        if (ok) n2 = b2 + ((m1 - m2) / l12) * nv;
        break;
      case 2:
        ok = ok && edge_rule_divisor(l21);
        if (ok) n1 = b1 + ((m2 - m1) / l21) * nv;
        break;
      default: {
        ok = ok && edge_rule_divisor(l12) && edge_rule_divisor(l21);
        if (!ok) break;
        const double g = edge_rule_common_term(m1, m2);
        n1 = b1 + ((g - m1) / l21) * nv;
        n2 = b2 + ((g - m2) / l12) * nv;
        break;
      }
    }
    // Both sides are written together or not at all, so a failed sample never ends with one side
    // moved.
    if (ok && edge_rule_finite_all({n1, n2})) {
      w.row2_offsets1[i] = n1;
      w.row2_offsets2[i] = n2;
    } else {
      edge_rule_degenerate(context);
    }
  }
}

// The part of b along a; false for a null a.
bool edge_rule_along(const Kor3dVector& b, const Kor3dVector& a, Kor3dVector& out) {
  const double aa = a % a;
  if (!(aa > 0.0) || !std::isfinite(aa)) return false;
  out = ((b % a) / aa) * a;
  return edge_rule_finite(out);
}

// Handles curvature level 3 without coupling coefficients. It makes the normal part of row 2
// divided by the squared length of row 1 equal on both sides, and rebuilds row 2 from its part
// along row 1 plus that normal part, dropping any other component.
void edge_rule_curvature_derivs(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context, std::size_t n) {
  KorDMSrfContWorkData& w = record.work_data;
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dVector a1 = w.row1_offsets1[i];
    const Kor3dVector a2 = w.row1_offsets2[i];
    const Kor3dVector b1 = w.row2_offsets1[i];
    const Kor3dVector b2 = w.row2_offsets2[i];
    const Kor3dVector nv1 = w.normals1[i];
    const Kor3dVector nv2 = w.normals2[i];
    const double aa1 = a1 % a1;
    const double aa2 = a2 % a2;
    Kor3dVector n1 = b1;
    Kor3dVector n2 = b2;
    bool ok = true;
    switch (context.lead[2]) {
      case 1:
        ok = edge_rule_along(b2, a1, n2);
        // edge_rule_along has already rejected a null a1, so dividing by aa1 is possible here.
        // With aa1 = 4, aa2 = 1 and a normal part of 8 on side 1, side 2 receives 2, and 8/4
        // equals 2/1.
        if (ok) n2 += (b1 % nv1) * (aa2 / aa1) * nv1;
        break;
      case 2:
        ok = edge_rule_along(b1, a2, n1);
        if (ok) n1 += (b2 % nv2) * (aa1 / aa2) * nv2;
        break;
      default: {
        ok = edge_rule_along(b1, a1, n1) && edge_rule_along(b2, a2, n2);
        if (!ok) break;
        const double m1 = b1 % nv1;
        const double m2 = b2 % nv1;
        // If the two normal parts differ in sign or their product is not above the threshold, both
        // sides keep only their part along row 1.
        if (m1 * m2 > kSrfEdgeRuleMeanThreshold) {
          // With aa1 = 4, aa2 = 1 and normal parts 8 and 1, common has normal part 12. Side 1 then
          // gets 6 and side 2 gets 1.5, so both ratios are 1.5, the mean of 2 and 1.
          Kor3dVector common = aa2 * b1 + aa1 * b2;
          Kor3dVector along;
          ok = edge_rule_along(common, a1, along);
          // The part along a1 is removed because n1 already holds its own part along that
          // direction.
          common -= along;
          n1 += (0.5 / aa2) * common;
          n2 += (0.5 / aa1) * common;
        }
        break;
      }
    }
    if (ok && edge_rule_finite_all({n1, n2})) {
      w.row2_offsets1[i] = n1;
      w.row2_offsets2[i] = n2;
    } else {
      edge_rule_degenerate(context);
    }
  }
}

// Handles torsion level 2. The third-order terms of both sides are built first, then only the
// normal component of row 3 is moved so that the weighted terms match.
void edge_rule_torsion_normal(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context, std::size_t n) {
  KorDMSrfContWorkData& w = record.work_data;
  const bool collinear = record.cont_info.tan_info == 5;
  for (std::size_t i = 0; i < n; ++i) {
    SrfEdgeThirdOrder s1;
    SrfEdgeThirdOrder s2;
    if (!edge_rule_third_order(w, true, i, s1) || !edge_rule_third_order(w, false, i, s2)) {
      edge_rule_degenerate(context);
      continue;
    }
    const Kor3dVector nv1 = w.normals1[i];
    const Kor3dVector nv2 = w.normals2[i];
    const double l12 = w.lambda12[i];
    const double l21 = w.lambda21[i];
    const double u12 = w.mu12[i];
    const double u21 = w.mu21[i];
    Kor3dVector c1 = w.row3_offsets1[i];
    Kor3dVector c2 = w.row3_offsets2[i];
    bool ok = true;
    // Without a leading side both normal terms become their mean.
    auto common = [&](double m1, double m2, double d1, double d2) {
      if (!edge_rule_divisor(d1) || !edge_rule_divisor(d2) || !std::isfinite(m1) || !std::isfinite(m2)) {
        ok = false;
        return;
      }
      // d1 and d2 must be the factors with which g enters m1 and m2. Since g contains row 3 with
      // factor one, a shift of (g - m1) / d1 changes m1 by exactly g - m1.
      const double g = edge_rule_common_term(m1, m2);
      c1 += ((g - m1) / d1) * nv1;
      c2 += ((g - m2) / d2) * nv1;
    };
    if (collinear) {
      switch (context.lead[3]) {
        case 1:
          // Replaces the normal part of side 2's g by l21 cubed times that of side 1. For l21 =
          // -0.5 a normal part of 8 on side 1 asks for -1 on side 2.
          c2 += ((l21 * l21 * l21 * s1.g - s2.g) % nv1) * nv1;
          break;
        case 2:
          c1 += ((l12 * l12 * l12 * s2.g - s1.g) % nv2) * nv2;
          break;
        default: {
          const double k1 = std::sqrt(std::fabs(l21)) * l21;
          const double k2 = std::sqrt(std::fabs(l12)) * l12;
          common((s1.g % nv1) * k1, (s2.g % nv1) * k2, k1, k2);
          break;
        }
      }
    } else {
      switch (context.lead[3]) {
        case 1: {
          // t is the residual of l12*g2 + u12*f2 against side 1's terms, and row 3 of side 2
          // enters it with factor -l12. With both mu at 0, l21 = -0.5 and l12 = -2, g2 becomes
          // 0.25 / -2 = -0.125 times g1, the same ratio as in the collinear branch.
          const Kor3dVector t = l21 * l21 * s1.g - l12 * s2.g + 2.0 * l21 * u21 * s1.f - u12 * s2.f + u21 * u21 * s1.h;
          ok = edge_rule_divisor(l12);
          if (ok) c2 += ((t % nv1) / l12) * nv1;
          break;
        }
        case 2: {
          const Kor3dVector u = l12 * l12 * s2.g - l21 * s1.g + 2.0 * l12 * u12 * s2.f - u21 * s1.f + u12 * u12 * s2.h;
          ok = edge_rule_divisor(l21);
          if (ok) c1 += ((u % nv2) / l21) * nv2;
          break;
        }
        default: {
          const bool pos = l21 > 0.0;
          const double w1 = pos ? (l21 + 1.0) * l21 : (1.0 - l21) * l21;
          const double w2 = pos ? (l12 + 1.0) * l12 : (1.0 - l12) * l12;
          const double z1 = pos ? (2.0 * l21 + 1.0) * u21 : (1.0 - 2.0 * l21) * u21;
          const double z2 = pos ? (2.0 * l12 + 1.0) * u12 : (1.0 - 2.0 * l12) * u12;
          const double q1 = pos ? u21 * u21 : -u21 * u21;
          const double q2 = pos ? u12 * u12 : -u12 * u12;
          common((w1 * s1.g + z1 * s1.f + q1 * s1.h) % nv1, (w2 * s2.g + z2 * s2.f + q2 * s2.h) % nv1, w1, w2);
          break;
        }
      }
    }
    if (!ok || !edge_rule_finite_all({c1, c2})) {
      edge_rule_degenerate(context);
      continue;
    }
    w.row3_offsets1[i] = c1;
    w.row3_offsets2[i] = c2;
    // The dual bases are stored only with an accepted row 3; a skipped sample keeps its previous
    // bases along with its previous row.
    w.torsion_a1[i] = s1.as;
    w.torsion_b1[i] = s1.ts;
    w.torsion_a2[i] = s2.as;
    w.torsion_b2[i] = s2.ts;
  }
}

// Handles torsion level 3 from rows 1 to 3 and the normals alone, without tangents or coupling
// coefficients.
void edge_rule_torsion_derivs(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context, std::size_t n) {
  KorDMSrfContWorkData& w = record.work_data;
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dVector a1 = w.row1_offsets1[i];
    const Kor3dVector a2 = w.row1_offsets2[i];
    const Kor3dVector b1 = w.row2_offsets1[i];
    const Kor3dVector b2 = w.row2_offsets2[i];
    const Kor3dVector nv1 = w.normals1[i];
    const Kor3dVector nv2 = w.normals2[i];
    Kor3dVector c1 = w.row3_offsets1[i];
    Kor3dVector c2 = w.row3_offsets2[i];
    const double aa1 = a1 % a1;
    const double aa2 = a2 % a2;
    bool ok = true;
    switch (context.lead[3]) {
      case 1: {
        // The division comes before the test of aa1; a zero aa1 yields a non-finite r, and the
        // next line rejects the sample before r is used.
        const double r = (a1 % a2) / aa1;
        ok = aa1 > 0.0 && edge_rule_divisor(r);
        if (!ok) break;
        // When a2 = r * a1, j equals (b2 - 2*a2) - r*r*(b1 - 2*a1), the same kind of difference
        // the branch without a leader forms directly. For r = 1 and equal rows 2, j is 0 and v is
        // simply c1.
        const Kor3dVector j = b2 - r * r * b1 - 2.0 * (r - r * r) * a1;
        const Kor3dVector v = r * (r * r * c1 + 3.0 * (r - r * r + 2.0 * (j % a1) / aa1) * b1);
        // Only the component along the leader's normal is replaced; the rest of c2 stays.
        c2 += ((v - c2) % nv1) * nv1;
        break;
      }
      case 2: {
        const double r = (a1 % a2) / aa2;
        ok = aa2 > 0.0 && edge_rule_divisor(r);
        if (!ok) break;
        const Kor3dVector j = b1 - r * r * b2 - 2.0 * (r - r * r) * a2;
        const Kor3dVector v = r * (r * r * c2 + 3.0 * (r - r * r + 2.0 * (j % a2) / aa2) * b2);
        c1 += ((v - c1) % nv2) * nv2;
        break;
      }
      default: {
        const double r = (a1 % a2) / aa2;
        ok = aa2 > 0.0 && edge_rule_divisor(r);
        if (!ok) break;
        const Kor3dVector j = b1 - 2.0 * a1 - r * r * (b2 - 2.0 * a2);
        Kor3dVector v = c1 - 3.0 * b1 - r * (r * r * c2 + 3.0 * (2.0 * (j % a2) / aa2 - r * r) * b2);
        v = (v % nv1) * nv1;
        // Splits the mismatch in half between the sides. Row 3 of side 2 enters v with factor
        // -r*r*r, so its share is divided by that cube: for r = 2 it moves by 0.0625 v, and 8 *
        // 0.0625 gives the missing 0.5 v.
        c1 -= 0.5 * v;
        c2 += (0.5 / (r * r * r)) * v;
        break;
      }
    }
    if (ok && edge_rule_finite_all({c1, c2})) {
      w.row3_offsets1[i] = c1;
      w.row3_offsets2[i] = c2;
    } else {
      edge_rule_degenerate(context);
    }
  }
}

// Handles torsion level 4. Only the follower changes and nothing of the leader is read; without a
// leading side no row is touched.
void edge_rule_torsion_plane(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context, std::size_t n) {
  if (context.lead[3] != 1 && context.lead[3] != 2) return;
  KorDMSrfContWorkData& w = record.work_data;
  const bool side1_follows = context.lead[3] == 2;
  for (std::size_t i = 0; i < n; ++i) {
    SrfEdgeThirdOrder s;
    if (!edge_rule_third_order(w, side1_follows, i, s)) {
      edge_rule_degenerate(context);
      continue;
    }
    const Kor3dVector nv = side1_follows ? w.normals1[i].vector() : w.normals2[i].vector();
    Kor3dVector& c = side1_follows ? w.row3_offsets1[i] : w.row3_offsets2[i];
    // Because g contains row 3 with factor one, this brings the component of g along the
    // follower's own normal to zero.
    const Kor3dVector next = c - (s.g % nv) * nv;
    if (!edge_rule_finite(next)) {
      edge_rule_degenerate(context);
      continue;
    }
    c = next;
    (side1_follows ? w.torsion_a1[i] : w.torsion_a2[i]) = s.as;
    (side1_follows ? w.torsion_b1[i] : w.torsion_b2[i]) = s.ts;
  }
}

}  // namespace

// The `lead` argument and context.lead use different codes: 2 and 3 on input become 1 and 2 in the
// context.
KorDMSrfEdgeRuleContext KorDMTopoSrfEdgeContext(const KorDMContInfo& info, int lead, bool entity2_missing) {
  KorDMSrfEdgeRuleContext context;
  context.entity2_missing = entity2_missing;
  for (std::size_t k = 0; k < 4; ++k) {
    const bool f1 = edge_rule_fixed(info.fixed1, k);
    const bool f2 = edge_rule_fixed(info.fixed2, k);
    // With lead = 2 and only fixed2 set, both conditions hold: side 1 leads and side2_condition is
    // still true. With both flags set and no lead given, neither side leads.
    const bool side1 = lead == 2 || (f1 && !f2);
    const bool side2 = lead == 3 || (f2 && !f1);
    context.side2_condition[k] = side2;
    context.lead[k] = side1 ? 1 : (side2 ? 2 : 0);
  }
  return context;
}

void KorDMTopoSrfEdgeTangentRule(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context) {
  const int level = record.cont_info.tan_info;
  if (level == 1) {
    edge_rule_fixed_only(record, 1);
    return;
  }
  if (level < 1 || level > 6) {
    edge_rule_report(kAtSrfEdgeRuleTangentLevel);
    return;
  }
  edge_rule_has_entity2(context);
  const std::size_t n = edge_rule_count(record);
  KorDMSrfContWorkData& w = record.work_data;
  // Returning on short arrays leaves level_done as it was, so the level is not marked as imposed.
  if (!edge_rule_sized(n, w.row1_offsets1, w.row1_offsets2, w.normals1, w.normals2, w.tangents1, w.tangents2)) return;
  if (level <= 4)
    edge_rule_tangent_screw(record, context, n);
  else
    edge_rule_tangent_collinear(record, context, n);
  // Both sides are marked done even if single samples were degenerate and kept their old data.
  edge_rule_set_done(record, 2);
}

// Has to run after the tangent rule, whose normals and row-1 offsets it reads, and before the
// curvature and torsion rules of level 2, which use its results.
void KorDMTopoSrfEdgeCoupling(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context) {
  if (record.cont_info.cur_info <= 1 && record.cont_info.tor_info <= 1) return;
  const std::size_t n = edge_rule_count(record);
  KorDMSrfContWorkData& w = record.work_data;
  if (!edge_rule_sized(n, w.row1_offsets1, w.row1_offsets2, w.normals1, w.normals2, w.tangents1, w.tangents2)) return;
  edge_rule_grow(w.lambda12, n);
  edge_rule_grow(w.mu12, n);
  edge_rule_grow(w.lambda21, n);
  edge_rule_grow(w.mu21, n);
  const bool collinear = record.cont_info.tan_info == 5;
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dVector a1 = w.row1_offsets1[i];
    const Kor3dVector a2 = w.row1_offsets2[i];
    const Kor3dVector t1 = w.tangents1[i];
    const Kor3dVector t2 = w.tangents2[i];
    const Kor3dVector n1 = w.normals1[i];
    const Kor3dVector n2 = w.normals2[i];
    double l12 = 0.0, u12 = 0.0, l21 = 0.0, u21 = 0.0;
    bool ok = true;
    if (collinear) {
      const double aa1 = a1 % a1;
      const double aa2 = a2 % a2;
      ok = aa1 > 0.0 && aa2 > 0.0;
      if (ok) {
        // For a1 = (2,0,0) and a2 = (-1,0,0) this gives l12 = -2 and l21 = -0.5. The mu values
        // stay 0 in this branch.
        l12 = (a1 % a2) / aa2;
        l21 = (a1 % a2) / aa1;
      }
    } else {
      const double d2 = edge_rule_triple(a2, t2, n2);
      const double d1 = edge_rule_triple(a1, t1, n1);
      ok = edge_rule_area(d2, a2, t2) && edge_rule_area(d1, a1, t1);
      if (ok) {
        // Solves a1 = l12*a2 + x*t2 in side 2's tangent plane, with u12 = 3x. For a2 = (1,0,0), t2
        // = (0,1,0), n2 = (0,0,1) and a1 = (-2,0.5,0), d2 is 1, l12 is -2 and u12 is 1.5.
        l12 = edge_rule_triple(a1, t2, n2) / d2;
        u12 = 3.0 * edge_rule_triple(a2, a1, n2) / d2;
        l21 = edge_rule_triple(a2, t1, n1) / d1;
        u21 = 3.0 * edge_rule_triple(a1, a2, n1) / d1;
      }
    }
    if (!ok || !std::isfinite(l12) || !std::isfinite(u12) || !std::isfinite(l21) || !std::isfinite(u21)) {
      edge_rule_degenerate(context);
      continue;
    }
    w.lambda12[i] = l12;
    w.mu12[i] = u12;
    w.lambda21[i] = l21;
    w.mu21[i] = u21;
  }
}

void KorDMTopoSrfEdgeCurvatureRule(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context) {
  const int level = record.cont_info.cur_info;
  if (level == 1) {
    edge_rule_fixed_only(record, 2);
    return;
  }
  // Level 4 returns before any check or report and does not raise level_done.
  if (level == 4) return;
  if (level != 2 && level != 3) {
    edge_rule_report(kAtSrfEdgeRuleCurvatureLevel);
    return;
  }
  edge_rule_has_entity2(context);
  const std::size_t n = edge_rule_count(record);
  KorDMSrfContWorkData& w = record.work_data;
  if (!edge_rule_sized(n, w.row1_offsets1, w.row1_offsets2, w.row2_offsets1, w.row2_offsets2, w.normals1, w.normals2))
    return;
  // Only level 2 uses the coupling coefficients and the tangent differences of row 1, so level 3
  // runs without them being filled.
  if (level == 2) {
    if (!edge_rule_sized(n, w.lambda12, w.mu12, w.lambda21, w.mu21, w.row1_tangent_diffs1, w.row1_tangent_diffs2))
      return;
    edge_rule_curvature_normal(record, context, n);
  } else {
    edge_rule_curvature_derivs(record, context, n);
  }
  edge_rule_set_done(record, 3);
}

void KorDMTopoSrfEdgeTorsionRule(KorDMSrfCont& record, KorDMSrfEdgeRuleContext& context) {
  const int level = record.cont_info.tor_info;
  if (level == 1) {
    edge_rule_fixed_only(record, 3);
    return;
  }
  if (level < 2 || level > 4) {
    edge_rule_report(kAtSrfEdgeRuleTorsionLevel);
    return;
  }
  edge_rule_has_entity2(context);
  const std::size_t n = edge_rule_count(record);
  KorDMSrfContWorkData& w = record.work_data;
  if (!edge_rule_sized(n, w.row1_offsets1, w.row1_offsets2, w.row2_offsets1, w.row2_offsets2, w.row3_offsets1,
                       w.row3_offsets2, w.normals1, w.normals2))
    return;
  // Level 3 works on the rows and normals checked above; levels 2 and 4 also build the third-order
  // terms and store dual bases, so they need the derivative arrays and room in the torsion arrays.
  if (level != 3) {
    if (!edge_rule_sized(n, w.tangents1, w.tangents2, w.second_derivs1, w.second_derivs2, w.row1_tangent_diffs1,
                         w.row1_tangent_diffs2, w.row1_second_diffs1, w.row1_second_diffs2, w.row2_tangent_diffs1,
                         w.row2_tangent_diffs2))
      return;
    for (KorArray<Kor3dVector>* a : {&w.torsion_a1, &w.torsion_a2, &w.torsion_b1, &w.torsion_b2}) edge_rule_grow(*a, n);
  }
  if (level == 2) {
    if (!edge_rule_sized(n, w.lambda12, w.mu12, w.lambda21, w.mu21)) return;
    edge_rule_torsion_normal(record, context, n);
  } else if (level == 3) {
    edge_rule_torsion_derivs(record, context, n);
  } else {
    edge_rule_torsion_plane(record, context, n);
  }
  edge_rule_set_done(record, 4);
}
