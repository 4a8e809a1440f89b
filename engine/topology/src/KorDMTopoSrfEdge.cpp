// The edge step of the surface adjust pass: on a shared surface-mesh edge
// the cross-boundary rows of both sides are sampled, made to satisfy the
// required position, tangent, curvature and torsion levels one order after
// the other, refitted as the side curves of the edge's record and aligned
// with the corner data at the edge's two vertices; the number of rows the
// stripes impose is recorded per side. Also the fresh record of an outer
// edge. Only the edge record changes; the adjusters impose it afterwards.
#include <algorithm>
#include <cmath>
#include <vector>

#include "KorAssert.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorCgSplineCurve.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoDiffGeom.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoSrfEdgeRules.h"
#include "KorGtCurveContinuity.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrtBSpline.h"
#include "KorScElements.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSrfEdgeNotActive = 7961;
constexpr int kAtSrfEdgeNoEntity = 7962;
constexpr int kAtSrfEdgePosNoOther = 7963;
constexpr int kAtSrfEdgePosLevel = 7964;
constexpr int kAtSrfEdgeRefit = 7965;
constexpr int kAtSrfEdgeNoCorner = 7966;
constexpr int kAtSrfEdgeNoSamples = 7967;
constexpr int kAtSrfEdgeArraySizes = 7968;
constexpr int kAtSrfEdgeDegenerateNormal = 7969;
constexpr int kAtSrfEdgeNonFinite = 7970;
constexpr int kAtOuterEdgeMissingOrRefused = 7971;
constexpr int kAtSrfEdgeOneSidedLevel = 7972;

constexpr const char* kSrfEdgeSource = "kordmtoposrf";
// Tangent planes of the two sides' rows closer than this (rad) count as one.
constexpr double kSrfEdgeG1Settled = 2e-4;
constexpr int kSrfEdgeG1Passes = 16;
// A pass that leaves more than this share of the defect before it is the last.
constexpr double kSrfEdgeG1Progress = 0.95;
// Corner changes of a row below this (model units, per unit edge parameter)
// are left to the end alignment alone.
constexpr double kSrfEdgeSpreadMin = 1e-9;
// Parameter rates of the two sides this close to 1 are 1.
constexpr double kSrfEdgeSameRate = 1e-9;

void edge_report(int position) {
  qrt_soft_assertion(kSrfEdgeSource, position);
}

bool edge_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

bool edge_finite(const Kor3dPoint& p) {
  return edge_finite(p.vector());
}

// The corner data of one side at one end of the edge: the corner point and
// its derivatives along the edge (s) and across it (t).
struct KorDMSrfEdgeCornerData {
  Kor3dPoint x;
  Kor3dVector ds, dt, dss, dst, dtt, dsss, dsst, dstt, dttt;
};

// Which derivatives along the edge a corner already determines for a row.
struct KorDMSrfEdgeCornerFlags {
  bool g0[3] = {false, false, false};
  bool g1[2] = {false, false};
  bool g2 = false;
  // The corner settled its point in this pass: row 0 ends there even where
  // the corner determines no derivative along the edge.
  bool point = false;
};

// ---- row alignment ------------------------------------------------------------------------------

// The jet of one end of a row with the degree the corner flags allow.
KorCgCurveJet edge_row_jet(const KorDMSrfEdgeCornerData& d, int row, int degree) {
  KorCgCurveJet jet;
  switch (row) {
    case 0:
      jet = KorCgCurveJet(d.x, d.ds, d.dss, d.dsss);
      break;
    case 1:
      jet = KorCgCurveJet(d.x + d.dt / 3.0, d.ds + d.dst / 3.0, d.dss + d.dsst / 3.0, Kor3dVector());
      break;
    case 2:
      jet = KorCgCurveJet(d.x + 2.0 * d.dt / 3.0 + d.dtt / 6.0, d.ds + 2.0 * d.dst / 3.0 + d.dstt / 6.0, Kor3dVector(),
                          Kor3dVector());
      break;
    default:
      jet = KorCgCurveJet(d.x + d.dt + d.dtt / 2.0 + d.dttt / 6.0, Kor3dVector(), Kor3dVector(), Kor3dVector());
      break;
  }
  jet.set_jet_degree(degree);
  return jet;
}

int edge_row_degree(const KorDMSrfEdgeCornerFlags& f, int row) {
  switch (row) {
    case 0:
      return f.g0[2] ? 3 : f.g0[1] ? 2 : f.g0[0] ? 1 : 0;
    case 1:
      return f.g1[1] ? 2 : f.g1[0] ? 1 : 0;
    case 2:
      return f.g2 ? 1 : 0;
    default:
      return 0;
  }
}

// The two end jets a row is aligned to, with the degrees the corner flags
// allow; a row-0 end whose corner settled only its point keeps the curve's
// own first derivative there.
KorArray<KorCgCurveJet> edge_row_jets(const KorCgCurve* curve, int row, const KorDMSrfEdgeCornerData& start,
                                      const KorDMSrfEdgeCornerData& end, const KorDMSrfEdgeCornerFlags& start_flags,
                                      const KorDMSrfEdgeCornerFlags& end_flags) {
  KorArray<KorCgCurveJet> jets;
  jets.append(edge_row_jet(start, row, edge_row_degree(start_flags, row)));
  jets.append(edge_row_jet(end, row, edge_row_degree(end_flags, row)));
  const KorDMSrfEdgeCornerFlags* flags[2] = {&start_flags, &end_flags};
  for (int e = 0; e < 2; ++e)
    if (row == 0 && jets[e].jet_degree() == 0 && flags[e]->point) {
      const double t = e == 0 ? curve->start_param() : curve->end_param();
      jets[e].set_derivative(1, curve->derivative(t, 1, e == 0 ? KorEvalFromRight : KorEvalFromLeft));
      jets[e].set_jet_degree(1);
    }
  // The row is read back into the surface's own control net: conditions
  // beyond its control points would raise its degree or add knots, which the
  // net cannot follow, and the fit of the net then misses even the lower
  // orders at the corner (the edge tangents, and with them the normal).
  // The highest orders give way until both ends fit on the row.
  if (const auto* control = dynamic_cast<const KorCgControlPointCurve*>(curve)) {
    const int room = static_cast<int>(control->n_control_points());
    auto imposed = [&](int e) { return jets[e].jet_degree() > 0 ? jets[e].jet_degree() + 1 : 0; };
    while (imposed(0) + imposed(1) > room) {
      const int e = jets[1].jet_degree() > jets[0].jet_degree() ? 1 : 0;
      if (jets[e].jet_degree() <= 1) break;
      jets[e].set_jet_degree(jets[e].jet_degree() - 1);
    }
  }
  return jets;
}

void edge_align_row(KorCgCurve* curve, int row, const KorDMSrfEdgeCornerData& start, const KorDMSrfEdgeCornerData& end,
                    const KorDMSrfEdgeCornerFlags& start_flags, const KorDMSrfEdgeCornerFlags& end_flags) {
  if (!curve) return;
  const KorArray<KorCgCurveJet> jets = edge_row_jets(curve, row, start, end, start_flags, end_flags);
  // The result is not examined: a refused alignment leaves the fitted row.
  (void)KorGt_align_curve_end(curve, jets, 0.0, false);
}

// x to the power m as std::pow has it (the powers 0 and 1, exact either way,
// without the call: the spread takes many of them).
double edge_power(double x, int m) {
  return m == 0 ? 1.0 : m == 1 ? x : std::pow(x, m);
}

// Spreads the change the corner jets ask of a fitted row over the whole edge
// before the ends are aligned. The alignment alone moves only the few
// control points next to each end, which puts the whole change of a moved
// corner into the last knot span and bends the row sharply there. Here the
// differences between the jets and the curve's own ends (position and the
// derivatives each jet carries) are interpolated by one polynomial in the
// edge parameter, added to the curve at the sample parameters, and the curve
// is refitted; the alignment then has little left to do.
// At an end whose jet imposes nothing the change levels off (its derivative
// along the edge vanishes) and the end may follow it, unless `held` says the
// side's boundary is held at that corner: there the change vanishes with its
// derivative, and the end's point and first derivative are put back exactly
// after the refit. False (curve unchanged) when there is nothing to spread,
// the conditions are singular or the refit fails.
bool edge_spread_row(KorCgCurve* curve, const KorArray<double>& params, const KorArray<KorCgCurveJet>& jets,
                     const bool held[2]) {
  if (!curve || jets.size() != 2 || params.size() < 2) return false;
  const double t0 = curve->start_param(), t1 = curve->end_param(), length = t1 - t0;
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  // Conditions on the change c(x), x in [0, 1]: order k at end e.
  constexpr int kMaxConditions = 8;
  double a[kMaxConditions][kMaxConditions] = {};
  double b[kMaxConditions][3] = {};
  int n = 0;
  bool moved = false;
  KorArray<KorCgCurveJet> kept(2, KorCgCurveJet());
  // A control-point curve's derivatives at an end come from one evaluation
  // (each order's as its own evaluation gives it).
  const bool one_evaluation = dynamic_cast<const KorCgControlPointCurve*>(curve) != nullptr;
  for (int e = 0; e < 2; ++e) {
    const double t = e == 0 ? t0 : t1;
    const KorEvalLimit limit = e == 0 ? KorEvalFromRight : KorEvalFromLeft;
    const int degree = jets[e].jet_degree();
    const bool imposed = degree > 0;
    Kor3dPoint q;
    curve->evaluate(t, limit, &q, nullptr, nullptr);
    Kor3dVector derivatives[4];
    if (one_evaluation) {
      Kor3dPoint unused;
      curve->evaluate(t, limit, &unused, &derivatives[1], degree >= 2 ? &derivatives[2] : nullptr,
                      degree >= 3 ? &derivatives[3] : nullptr);
    }
    const auto derivative = [&](int k) {
      return one_evaluation && k >= 1 && k <= 3 ? derivatives[k] : curve->derivative(t, k, limit);
    };
    kept[e] = KorCgCurveJet(q, derivative(1), Kor3dVector(), Kor3dVector());
    kept[e].set_jet_degree(!imposed && held[e] ? 1 : 0);
    const int first = imposed || held[e] ? 0 : 1;
    const int last = imposed ? degree : 1;
    for (int k = first; k <= last && n < kMaxConditions; ++k) {
      Kor3dVector diff;
      if (imposed) {
        diff = k == 0 ? jets[e].position() - q : jets[e].derivative(k) - derivative(k);
        diff = edge_power(length, k) * diff;
      }
      if (!edge_finite(diff)) return false;
      if (diff.length() > kSrfEdgeSpreadMin) moved = true;
      b[n][0] = diff.x();
      b[n][1] = diff.y();
      b[n][2] = diff.z();
      // The k-th derivative of x^m at x = 0 or 1.
      const double x = e == 0 ? 0.0 : 1.0;
      for (int m = k; m < kMaxConditions; ++m) {
        double c = 1.0;
        for (int f = 0; f < k; ++f) c *= static_cast<double>(m - f);
        a[n][m] = c * edge_power(x, m - k);
      }
      ++n;
    }
  }
  if (!moved) return false;
  // Gauss-Jordan elimination with partial pivoting on the n x n system of
  // the coefficients of x^0 .. x^(n-1).
  for (int col = 0; col < n; ++col) {
    int pivot = col;
    for (int r = col + 1; r < n; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (!(std::fabs(a[pivot][col]) > 1e-12)) return false;
    for (int c = 0; c < n; ++c) std::swap(a[col][c], a[pivot][c]);
    for (int c = 0; c < 3; ++c) std::swap(b[col][c], b[pivot][c]);
    for (int r = 0; r < n; ++r) {
      if (r == col) continue;
      const double f = a[r][col] / a[col][col];
      for (int c = col; c < n; ++c) a[r][c] -= f * a[col][c];
      for (int c = 0; c < 3; ++c) b[r][c] -= f * b[col][c];
    }
  }
  KorArray<Kor3dPoint>& target = KorDMTopo::cpt;
  target.set_size(params.size(), Kor3dPoint());
  for (std::size_t i = 0; i < params.size(); ++i) {
    const double x = (params[i] - t0) / length;
    Kor3dPoint q;
    curve->evaluate(params[i], KorEvalFromRight, &q, nullptr, nullptr);
    Kor3dVector c;
    for (int m = 0; m < n; ++m) c = c + (edge_power(x, m) / a[m][m]) * Kor3dVector(b[m][0], b[m][1], b[m][2]);
    target[i] = q + c;
    if (!edge_finite(target[i])) return false;
  }
  if (!KorDMTopo::approx.curve(curve, params, target, nullptr, nullptr, 0, 0)) return false;
  // A held end takes back its point and derivative, which the refit of a
  // polynomial change only nearly keeps.
  if (kept[0].jet_degree() > 0 || kept[1].jet_degree() > 0) (void)KorGt_align_curve_end(curve, kept, 0.0, false);
  return true;
}

// Row alignment: the side curve of the row takes the row's control point at
// each corner and its derivatives along the edge, as far as the corner flags
// of that end determine them.
void KorDMTopoAlignRow0Ends(KorCgCurve* curve, const KorDMSrfEdgeCornerData& start, const KorDMSrfEdgeCornerData& end,
                            const KorDMSrfEdgeCornerFlags& start_flags, const KorDMSrfEdgeCornerFlags& end_flags) {
  edge_align_row(curve, 0, start, end, start_flags, end_flags);
}

void KorDMTopoAlignRow1Ends(KorCgCurve* curve, const KorDMSrfEdgeCornerData& start, const KorDMSrfEdgeCornerData& end,
                            const KorDMSrfEdgeCornerFlags& start_flags, const KorDMSrfEdgeCornerFlags& end_flags) {
  edge_align_row(curve, 1, start, end, start_flags, end_flags);
}

void KorDMTopoAlignRow2Ends(KorCgCurve* curve, const KorDMSrfEdgeCornerData& start, const KorDMSrfEdgeCornerData& end,
                            const KorDMSrfEdgeCornerFlags& start_flags, const KorDMSrfEdgeCornerFlags& end_flags) {
  edge_align_row(curve, 2, start, end, start_flags, end_flags);
}

void KorDMTopoAlignRow3Ends(KorCgCurve* curve, const KorDMSrfEdgeCornerData& start, const KorDMSrfEdgeCornerData& end,
                            const KorDMSrfEdgeCornerFlags& start_flags, const KorDMSrfEdgeCornerFlags& end_flags) {
  edge_align_row(curve, 3, start, end, start_flags, end_flags);
}

// The basis functions of a side's row curves with their first and second
// derivatives at the sample parameters (evaluated from the right, as the
// read-backs do). Every row of a side lies on one basis at the same
// parameters, so the read-backs of a step evaluate them once; a row on
// another basis makes them anew.
struct SrfEdgeRowBasis {
  bool made = false;
  KorSbQrtBSpline basis;
  std::vector<std::size_t> spans;
  std::vector<double> ders;  // per sample: orders 0..2, degree + 1 values each

  bool fits(const KorSbQrtBSpline& b) const { return made && b.equals(basis); }
  void make(const KorSbQrtBSpline& b, const KorArray<double>& params) {
    made = true;
    basis = b;
    const int p = b.degree();
    const int nd = std::min(2, p);
    const std::size_t stride = 3 * static_cast<std::size_t>(p + 1);
    spans.assign(params.size(), 0);
    ders.assign(params.size() * stride, 0.0);
    double values[(KORSB_MAX_DEGREE + 1) * (KORSB_MAX_DEGREE + 1)];
    for (std::size_t i = 0; i < params.size(); ++i) {
      const double t = b.map_param(params[i], KorEvalFromRight);
      spans[i] = b.span(t, KorEvalFromRight);
      b.basis_derivs(spans[i], t, nd, values);
      std::copy(values, values + static_cast<std::size_t>(nd + 1) * (p + 1), ders.begin() + i * stride);
    }
  }
};

// One side of the edge: its object, entity and the work arrays of its rows.
struct SrfEdgeSide {
  KorDMObject* object = nullptr;
  KorDMObject* other = nullptr;
  const KorCgEntity* entity = nullptr;
  bool surface = false;  // an entity that is no coordinate system
  const KorArray<bool>* fixed = nullptr;
  const KorArray<KorUVVec>* along = nullptr;
  const KorArray<KorUVVec>* cross = nullptr;
  KorArray<double>* params = nullptr;
  KorArray<Kor3dPoint>* points = nullptr;
  KorArray<Kor3dVector>* row1 = nullptr;
  KorArray<Kor3dVector>* row2 = nullptr;
  KorArray<Kor3dVector>* row3 = nullptr;
  KorArray<Kor3dDirection>* normals = nullptr;
  KorArray<Kor3dVector>* tangents = nullptr;
  KorArray<Kor3dVector>* second = nullptr;
  KorArray<Kor3dVector>* row1_tangent = nullptr;
  KorArray<Kor3dVector>* row1_second = nullptr;
  KorArray<Kor3dVector>* row2_tangent = nullptr;
  KorArray<KorCgCurve*>* curves = nullptr;
  int* level_done = nullptr;
  // The corner change of a row is spread over the edge before its ends are
  // aligned (surfaces joined to one another across the edge).
  bool spread = false;
  // Rows whose refit failed cap what the stripes may impose.
  int cap = 4;
  // Corner data at the start and end vertex, found or not.
  KorDMSrfEdgeCornerData ends[2];
  bool has_end[2] = {false, false};
  // The side's position is held at the corner (a fixed boundary meets it).
  bool held[2] = {false, false};
  // The other side leads the order (0 position .. 3 torsion).
  bool follows[4] = {false, false, false, false};
  // The rows' basis at the samples, shared by every read-back of the step.
  SrfEdgeRowBasis row_basis;

  bool fixed_order(int k) const { return fixed && fixed->size() > static_cast<std::size_t>(k) && (*fixed)[k]; }
  bool all_fixed() const { return fixed_order(0) && fixed_order(1) && fixed_order(2) && fixed_order(3); }
  // Every per-sample array holds n entries (the side-curve parameters only
  // where the side is a surface: a coordinate system has no curves).
  bool sized(std::size_t n) const {
    return (!surface || params->size() == n) && points->size() == n && row1->size() == n && row2->size() == n &&
           row3->size() == n && normals->size() == n && tangents->size() == n && second->size() == n &&
           row1_tangent->size() == n && row1_second->size() == n && row2_tangent->size() == n;
  }
  bool has_curves() const {
    return curves->size() == 4 && (*curves)[0] && (*curves)[1] && (*curves)[2] && (*curves)[3];
  }
};

// Step 3: the side's rows from its surface, except the fixed orders.
void edge_sample(SrfEdgeSide& s, const KorDMSrfContData& data, bool side1) {
  const std::size_t n = data.samples.size();
  for (std::size_t i = 0; i < n; ++i) {
    const KorDMSrfContSingleData* sample = data.samples[i];
    const KorDMSurfacePar* par = sample ? (side1 ? sample->par1 : sample->par2) : nullptr;
    if (!par) continue;
    KorDMSet set;
    set.point = Kor3dPoint(NAN, 0.0, 0.0);
    compute_set(s.entity, par->get_uv(), side1 ? sample->cross_dir1 : sample->cross_dir2, set);
    if (!edge_finite(set.point) || !edge_finite(set.offset1) || !edge_finite(set.offset2) ||
        !edge_finite(set.offset3) || !edge_finite(set.normal.vector())) {
      edge_report(kAtSrfEdgeNonFinite);
      continue;
    }
    if (!s.fixed_order(0)) (*s.points)[i] = set.point;
    if (!s.fixed_order(1)) {
      (*s.row1)[i] = set.offset1;
      (*s.normals)[i] = set.normal;
    }
    if (!s.fixed_order(2)) (*s.row2)[i] = set.offset2;
    if (!s.fixed_order(3)) (*s.row3)[i] = set.offset3;
  }
}

// Refits row k of the side through P + offset (or P); a failure is reported
// and caps the rows the side's stripes may impose.
void edge_refit(SrfEdgeSide& s, int row) {
  if (!s.surface) return;
  const std::size_t n = s.points->size();
  KorArray<Kor3dPoint>& target = KorDMTopo::cpt;
  target.set_size(n, Kor3dPoint());
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dPoint& p = (*s.points)[i];
    target[i] = row == 0 ? p : p + (row == 1 ? (*s.row1)[i] : row == 2 ? (*s.row2)[i] : (*s.row3)[i]);
  }
  if (!KorDMTopo::approx.curve((*s.curves)[row], *s.params, target, nullptr, nullptr, 0, 0)) {
    edge_report(kAtSrfEdgeRefit);
    if (s.cap > row) s.cap = row;
  }
}

// Evaluates side curve k at every sample parameter (point, first and second
// derivative) and hands each finite result to `take(i, q, q1, q2)`. A
// polynomial spline row is summed from the side's basis values with the
// same products in the same order as its own evaluation.
template <class Take>
void edge_eval_row(SrfEdgeSide& s, int row, Take take) {
  const KorCgCurve* curve = (*s.curves)[static_cast<std::size_t>(row)];
  if (!curve) return;
  const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(curve);
  const bool summed = cp && cp->is_valid() && !cp->is_rational() && cp->spl1_map().dim() == 3;
  if (summed && !s.row_basis.fits(cp->basis())) s.row_basis.make(cp->basis(), *s.params);
  for (std::size_t i = 0; i < s.points->size(); ++i) {
    Kor3dPoint q;
    Kor3dVector q1, q2;
    if (summed) {
      const KorSbQrtBSpline& b = cp->basis();
      const int p = b.degree();
      const int nd = std::min(2, p);
      const std::size_t k = s.row_basis.spans[i];
      const double* ders = s.row_basis.ders.data() + i * 3 * static_cast<std::size_t>(p + 1);
      const double* c = cp->spl1_map().coeff_data();
      double out[3][3] = {};
      for (int o = 0; o <= nd; ++o) {
        const double* values = ders + o * (p + 1);
        for (int j = 0; j <= p; ++j) {
          const double* cj = c + b.coeff_index(k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j)) * 3;
          for (int d = 0; d < 3; ++d) out[o][d] += values[j] * cj[d];
        }
      }
      q = Kor3dPoint(out[0][0], out[0][1], out[0][2]);
      q1 = Kor3dVector(out[1][0], out[1][1], out[1][2]);
      q2 = Kor3dVector(out[2][0], out[2][1], out[2][2]);
    } else {
      curve->evaluate((*s.params)[i], KorEvalFromRight, &q, &q1, &q2);
    }
    if (edge_finite(q) && edge_finite(q1) && edge_finite(q2)) take(i, q, q1, q2);
  }
}

// The corner data of the side at both vertices, along the edge and across it.
void edge_corner_data(SrfEdgeSide& s, KorDMSrfCorner* corners[2], bool second_slot) {
  for (int e = 0; e < 2; ++e) {
    s.has_end[e] = false;
    s.held[e] = false;
    KorDMSrfCorner* c = corners[e];
    if (!c || s.along->size() < 2 || s.cross->size() < 2) continue;
    bool present = false;
    for (const KorDMCornerObjData* d : c->objects)
      if (d && d->object == s.object) {
        present = true;
        if (d->pos_fixed) s.held[e] = true;
      }
    if (!present) {
      edge_report(kAtSrfEdgeNoCorner);
      continue;
    }
    const std::size_t k = e == 0 ? 0 : s.along->size() - 1;
    const KorUVVec a = e == 0 ? (*s.along)[k] : KorUVVec(-(*s.along)[k].u(), -(*s.along)[k].v());
    const KorUVVec b = (*s.cross)[e == 0 ? 0 : s.cross->size() - 1];
    KorDMSrfEdgeCornerData& d = s.ends[e];
    c->get_data(s.object, second_slot, a, b, d.x, d.ds, d.dt, d.dss, d.dst, d.dtt, d.dsss, d.dsst, d.dstt, d.dttt);
    s.has_end[e] = edge_finite(d.x) && edge_finite(d.ds) && edge_finite(d.dt) && edge_finite(d.dss) &&
                   edge_finite(d.dst) && edge_finite(d.dtt) && edge_finite(d.dsss) && edge_finite(d.dsst) &&
                   edge_finite(d.dstt) && edge_finite(d.dttt);
    if (!s.has_end[e]) edge_report(kAtSrfEdgeNonFinite);
  }
}

// Which derivatives along the edge the corners already determine for row k.
void edge_flags(const SrfEdgeSide& s, KorDMSrfCorner* corners[2], int row, KorDMSrfEdgeCornerFlags flags[2],
                bool second_slot) {
  const std::size_t slot = second_slot ? 1 : 0;
  for (int e = 0; e < 2; ++e) {
    flags[e] = KorDMSrfEdgeCornerFlags();
    KorDMSrfCorner* c = corners[e];
    if (!c || !s.has_end[e]) continue;
    const bool settled = c->adjusting.size() > slot && c->adjusting[slot];
    flags[e].point = row == 0 && settled;
    // A corner the pass does not settle answers with the side's own entity;
    // a side that follows the other in this order replaces that very
    // geometry, so its rows above row 0 take no end conditions there.
    if (row > 0 && !settled && s.follows[row]) continue;
    if (row == 0) c->get_g0_curve_info(s.object, s.other, flags[e].g0[0], flags[e].g0[1], flags[e].g0[2]);
    if (row == 1) c->get_g1_curve_info(s.object, s.other, flags[e].g1[0], flags[e].g1[1]);
    if (row == 2) c->get_g2_curve_info(s.object, s.other, flags[e].g2);
  }
}

// Aligns row k of the side with its corners; with `spread`, the corner
// change is first spread over the edge (sides joined to a surface).
void edge_align(SrfEdgeSide& s, KorDMSrfCorner* corners[2], int row, bool second_slot, bool spread = true) {
  if (!s.surface) return;
  KorDMSrfEdgeCornerFlags flags[2];
  edge_flags(s, corners, row, flags, second_slot);
  KorCgCurve* curve = (*s.curves)[row];
  // A fixed row keeps its frozen shape between the corners.
  if (curve && spread && s.spread && !s.fixed_order(row))
    (void)edge_spread_row(curve, *s.params, edge_row_jets(curve, row, s.ends[0], s.ends[1], flags[0], flags[1]),
                          s.held);
  switch (row) {
    case 0:
      KorDMTopoAlignRow0Ends(curve, s.ends[0], s.ends[1], flags[0], flags[1]);
      break;
    case 1:
      KorDMTopoAlignRow1Ends(curve, s.ends[0], s.ends[1], flags[0], flags[1]);
      break;
    case 2:
      KorDMTopoAlignRow2Ends(curve, s.ends[0], s.ends[1], flags[0], flags[1]);
      break;
    default:
      KorDMTopoAlignRow3Ends(curve, s.ends[0], s.ends[1], flags[0], flags[1]);
      break;
  }
}

// The rate of side 2's row parameter along side 1's (the two rows pass the
// samples at their own parameters): the share of side 2's parameter range the
// samples span over side 1's. Both rows run over whole ranges where two whole
// surface edges meet (rate 1); where a surface edge goes on past this mesh
// edge, its row covers only the part of its range the edge spans. 1 where the
// samples give no rate.
double edge_param_rate(const SrfEdgeSide& s1, const SrfEdgeSide& s2) {
  const std::size_t n = s1.params->size();
  if (n < 2 || s2.params->size() != n) return 1.0;
  const double m = ((*s2.params)[n - 1] - (*s2.params)[0]) / ((*s1.params)[n - 1] - (*s1.params)[0]);
  if (!std::isfinite(m) || !(m > 0.0) || std::fabs(m - 1.0) <= kSrfEdgeSameRate) return 1.0;
  return m;
}

// Row 0 of two sides that the position rule joined ends, at each corner, in
// one jet (apart from the required offset): the leading side's, or the mean
// of both, with the higher degree of the two. Each side's corner data alone
// may differ along the edge (each keeps its own tangential second and third
// derivatives and its length ratio), which would pull the two row-0 curves
// apart between the corners.
void edge_align_joined_row0(SrfEdgeSide& s1, SrfEdgeSide& s2, KorDMSrfCorner* corners[2], int leader,
                            const Kor3dVector offsets[2], bool second_slot) {
  KorDMSrfEdgeCornerFlags f1[2], f2[2];
  edge_flags(s1, corners, 0, f1, second_slot);
  edge_flags(s2, corners, 0, f2, second_slot);
  KorDMSrfEdgeCornerData c1[2] = {s1.ends[0], s1.ends[1]};
  KorDMSrfEdgeCornerData c2[2] = {s2.ends[0], s2.ends[1]};
  // The common jet is taken in side 1's row parameter; side 2's derivatives
  // along the edge are turned into it by the rate of side 2's parameter.
  const double m = edge_param_rate(s1, s2);
  for (int e = 0; e < 2; ++e) {
    if (!s1.has_end[e] || !s2.has_end[e]) continue;
    for (int k = 0; k < 3; ++k) f1[e].g0[k] = f2[e].g0[k] = f1[e].g0[k] || f2[e].g0[k];
    const KorDMSrfEdgeCornerData& a = s1.ends[e];
    const KorDMSrfEdgeCornerData& b = s2.ends[e];
    KorDMSrfEdgeCornerData common = a;
    if (leader == 2) {
      common = b;
      common.x = b.x - offsets[e];
      common.ds = m * b.ds;
      common.dss = (m * m) * b.dss;
      common.dsss = (m * m * m) * b.dsss;
    } else if (leader != 1) {
      common.x = 0.5 * a.x + 0.5 * b.x - 0.5 * offsets[e];
      common.ds = 0.5 * (a.ds + m * b.ds);
      common.dss = 0.5 * (a.dss + (m * m) * b.dss);
      common.dsss = 0.5 * (a.dsss + (m * m * m) * b.dsss);
    }
    c1[e].x = common.x;
    c2[e].x = common.x + offsets[e];
    c1[e].ds = common.ds;
    c1[e].dss = common.dss;
    c1[e].dsss = common.dsss;
    c2[e].ds = common.ds / m;
    c2[e].dss = common.dss / (m * m);
    c2[e].dsss = common.dsss / (m * m * m);
  }
  for (SrfEdgeSide* s : {&s1, &s2}) {
    if (!s->spread || s->fixed_order(0)) continue;
    KorCgCurve* curve = (*s->curves)[0];
    const KorDMSrfEdgeCornerData* c = s == &s1 ? c1 : c2;
    const KorDMSrfEdgeCornerFlags* f = s == &s1 ? f1 : f2;
    (void)edge_spread_row(curve, *s->params, edge_row_jets(curve, 0, c[0], c[1], f[0], f[1]), s->held);
  }
  KorDMTopoAlignRow0Ends((*s1.curves)[0], c1[0], c1[1], f1[0], f1[1]);
  KorDMTopoAlignRow0Ends((*s2.curves)[0], c2[0], c2[1], f2[0], f2[1]);
}

// Step 6.4: row 0 read back from the aligned side curve.
void edge_read_row0(SrfEdgeSide& s) {
  if (!s.surface) return;
  edge_eval_row(s, 0, [&](std::size_t i, const Kor3dPoint& q, const Kor3dVector& q1, const Kor3dVector& q2) {
    (*s.points)[i] = q;
    (*s.tangents)[i] = q1;
    (*s.second)[i] = q2;
  });
}

// Step 8: row 1 read back; a normal that the tangent and the row-1 offset do
// not define (zero or parallel offset) stays as it was.
void edge_read_row1(SrfEdgeSide& s, bool& degenerate) {
  if (!s.surface) return;
  edge_eval_row(s, 1, [&](std::size_t i, const Kor3dPoint& q, const Kor3dVector& q1, const Kor3dVector& q2) {
    const Kor3dVector a = q - (*s.points)[i];
    (*s.row1)[i] = a;
    (*s.row1_tangent)[i] = q1 - (*s.tangents)[i];
    (*s.row1_second)[i] = q2 - (*s.second)[i];
    const Kor3dVector nn = (*s.tangents)[i] * a;
    const double len = nn.length();
    if (len > 0.0 && std::isfinite(len))
      (*s.normals)[i] = Kor3dDirection(nn % (*s.normals)[i].vector() < 0.0 ? -nn / len : nn / len);
    else
      degenerate = true;
  });
}

// The largest angle (its sine) between the two sides' row normals.
double edge_g1_defect(const KorDMSrfContWorkData& w, std::size_t n) {
  double worst = 0.0;
  for (std::size_t i = 0; i < n && i < w.normals1.size() && i < w.normals2.size(); ++i) {
    const double d = (w.normals1[i].vector() * w.normals2[i].vector()).length();
    if (std::isfinite(d)) worst = std::max(worst, d);
  }
  return worst;
}

// Step 11: row 2 read back (point and first derivative).
void edge_read_row2(SrfEdgeSide& s) {
  if (!s.surface) return;
  edge_eval_row(s, 2, [&](std::size_t i, const Kor3dPoint& q, const Kor3dVector& q1, const Kor3dVector&) {
    (*s.row2)[i] = q - (*s.points)[i];
    (*s.row2_tangent)[i] = q1 - (*s.tangents)[i];
  });
}

// A coordinate-system side offers the foot points of the other side on its
// xy plane and its unit z axis as row-1 offset.
void edge_plane_side(SrfEdgeSide& plane, const SrfEdgeSide& other) {
  const auto* frame = dynamic_cast<const KorDMCoordSys*>(plane.entity);
  if (!frame) return;
  const Kor3dPoint o = frame->get_coord_sys().origin();
  const Kor3dVector z = frame->get_coord_sys().z_axis().normalized();
  if (!edge_finite(z) || !(z.length() > 0.0)) {
    edge_report(kAtSrfEdgeNonFinite);
    return;
  }
  for (std::size_t i = 0; i < plane.points->size(); ++i) {
    const Kor3dPoint& p = (*other.points)[i];
    (*plane.points)[i] = p - ((p - o) % z) * z;
    (*plane.row1)[i] = z;
  }
}

// Step 5: the position rule (leader: 0 none, 1 side 1, 2 side 2).
void edge_position_rule(KorDMSrfCont& r, SrfEdgeSide& s1, SrfEdgeSide& s2, int leader) {
  KorDMSrfContWorkData& w = r.work_data;
  const int pos = r.cont_info.pos_info;
  if (pos == 1) {
    if (s1.fixed_order(0)) w.level_done1 = 1;
    if (s2.fixed_order(0)) w.level_done2 = 1;
    return;
  }
  if (pos < 2 || pos > 5) {
    edge_report(kAtSrfEdgePosLevel);
    return;
  }
  if (!s2.entity) edge_report(kAtSrfEdgePosNoOther);
  const std::size_t n = r.data.samples.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Kor3dVector& offset = r.data.samples[i]->offset;
    if (!edge_finite(offset)) {
      edge_report(kAtSrfEdgeNonFinite);
      continue;
    }
    Kor3dPoint& p1 = (*s1.points)[i];
    Kor3dPoint& p2 = (*s2.points)[i];
    if (leader == 1) {
      p2 = p1 + offset;
    } else if (leader == 2) {
      p1 = p2 - offset;
    } else {
      const Kor3dPoint m = 0.5 * p2 + 0.5 * p1;
      p1 = m - 0.5 * offset;
      p2 = m + 0.5 * offset;
    }
  }
  w.level_done1 = w.level_done2 = 1;
}

// An edge whose side 2 holds no prepared rows (a free edge): no rule can
// join the sides; an order that is not required still raises side 1 where
// it is fixed, a required one is reported.
void edge_one_sided_levels(KorDMSrfCont& r, const SrfEdgeSide& s1) {
  const int levels[4] = {r.cont_info.pos_info, r.cont_info.tan_info, r.cont_info.cur_info, r.cont_info.tor_info};
  for (int k = 0; k < 4; ++k) {
    if (levels[k] == 1) {
      if (s1.fixed_order(k)) r.work_data.level_done1 = k + 1;
    } else {
      edge_report(kAtSrfEdgeOneSidedLevel);
    }
  }
}

// Binds the two sides of an edge step to the record's data and work data of
// the slot.
void edge_bind_sides(KorDMSrfCont& r, bool second_slot, SrfEdgeSide& s1, SrfEdgeSide& s2) {
  KorDMSrfContWorkData& w = r.work_data;
  s1.object = r.object1;
  s1.other = r.object2;
  s1.entity = kor_topo_detail::topo_slot_entity(r.object1, second_slot);
  s1.fixed = &r.cont_info.fixed1;
  s1.along = &r.data.along_dirs1;
  s1.cross = &r.data.cross_dirs1;
  s1.params = &w.params1;
  s1.points = &w.points1;
  s1.row1 = &w.row1_offsets1;
  s1.row2 = &w.row2_offsets1;
  s1.row3 = &w.row3_offsets1;
  s1.normals = &w.normals1;
  s1.tangents = &w.tangents1;
  s1.second = &w.second_derivs1;
  s1.row1_tangent = &w.row1_tangent_diffs1;
  s1.row1_second = &w.row1_second_diffs1;
  s1.row2_tangent = &w.row2_tangent_diffs1;
  s1.curves = &w.side_curves1;
  s1.level_done = &w.level_done1;
  s2.object = r.object2;
  s2.other = r.object1;
  s2.entity = r.object2 ? kor_topo_detail::topo_slot_entity(r.object2, second_slot) : nullptr;
  s2.fixed = &r.cont_info.fixed2;
  s2.along = &r.data.along_dirs2;
  s2.cross = &r.data.cross_dirs2;
  s2.params = &w.params2;
  s2.points = &w.points2;
  s2.row1 = &w.row1_offsets2;
  s2.row2 = &w.row2_offsets2;
  s2.row3 = &w.row3_offsets2;
  s2.normals = &w.normals2;
  s2.tangents = &w.tangents2;
  s2.second = &w.second_derivs2;
  s2.row1_tangent = &w.row1_tangent_diffs2;
  s2.row1_second = &w.row1_second_diffs2;
  s2.row2_tangent = &w.row2_tangent_diffs2;
  s2.curves = &w.side_curves2;
  s2.level_done = &w.level_done2;
}

// 7. Tangent and 8. row 1 of an edge step: the tangent rule, row 1 refitted,
// aligned with the corners and read back, the rule and the refit taking
// turns where the rows must meet in one tangent plane.
void edge_tangent_rows(KorDMSrfCont& r, KorDMSrfEdgeRuleContext& context, SrfEdgeSide& s1, SrfEdgeSide& s2,
                       KorDMSrfCorner* corners[2], bool joined, std::size_t n, bool second_slot) {
  // 7. Tangent.
  if (joined) KorDMTopoSrfEdgeTangentRule(r, context);
  // 8. Row 1.
  edge_refit(s1, 1);
  edge_refit(s2, 1);
  bool degenerate = false;
  for (SrfEdgeSide* s : {&s1, &s2}) {
    if (!s->surface) continue;
    edge_align(*s, corners, 1, second_slot);
    edge_read_row1(*s, degenerate);
  }
  // The alignment moves control points towards the middle of the edge and
  // with them the row-1 offsets out of the tangent planes the rule settled:
  // the rule runs once more on the aligned rows, which are refitted again
  // (the ends, already in place, barely move).
  const int tan = r.cont_info.tan_info;
  // For plain tangent continuity the rule and the refit take turns until the
  // refitted rows meet in one tangent plane at every sample (a refit alone
  // leaves up to about 2e-3 rad where the rows bend strongly along the edge).
  // The turns stop as well once a pass no longer lowers the defect
  // noticeably: the refit then undoes what the rule does.
  if (joined && tan >= 2 && tan <= 6) {
    int passes = 0;
    double defect = HUGE_VAL, before = HUGE_VAL;
    do {
      KorDMTopoSrfEdgeTangentRule(r, context);
      edge_refit(s1, 1);
      edge_refit(s2, 1);
      for (SrfEdgeSide* s : {&s1, &s2})
        if (s->surface) edge_read_row1(*s, degenerate);
      if (tan != 2) break;
      before = defect;
      defect = edge_g1_defect(r.work_data, n);
    } while (++passes < kSrfEdgeG1Passes && defect > kSrfEdgeG1Settled && defect < kSrfEdgeG1Progress * before);
  }
  if (degenerate) edge_report(kAtSrfEdgeDegenerateNormal);
}

}  // namespace

// ---- the edge step ------------------------------------------------------------------------------

void KorDMTopo::adjust_srf_edge(KorScEdge* edge, bool second_slot) {
  KorDMSrfCont* record = kor_topo_detail::srf_edge_record(edge);
  if (!record) return;
  KorDMSrfCont& r = *record;
  KorDMSrfContWorkData& w = r.work_data;
  const std::size_t slot = second_slot ? 1 : 0;
  if (slot >= r.mod_info.size() || !r.mod_info[slot].active) edge_report(kAtSrfEdgeNotActive);
  const int lead = slot < r.mod_info.size() ? r.mod_info[slot].lead : 0;

  SrfEdgeSide s1, s2;
  edge_bind_sides(r, second_slot, s1, s2);
  if (!s1.entity) edge_report(kAtSrfEdgeNoEntity);

  const std::size_t n = r.data.samples.size();
  if (n == 0) {
    // Nothing was computed: the stripes must impose no placeholder row.
    edge_report(kAtSrfEdgeNoSamples);
    w.level_done1 = w.level_done2 = 0;
    return;
  }
  for (const KorDMSrfContSingleData* sample : r.data.samples)
    if (!sample) {
      edge_report(kAtSrfEdgeArraySizes);
      w.level_done1 = w.level_done2 = 0;
      return;
    }
  // A side takes part in the rules when its rows were prepared for the
  // samples; it is sampled, refitted and aligned only when it is a surface
  // with its four side curves.
  bool prepared[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    SrfEdgeSide* s = k == 0 ? &s1 : &s2;
    s->surface = s->entity && !is_coord_sys(s->entity);
    prepared[k] = s->sized(n);
    if (!prepared[k]) {
      if (s->entity) edge_report(kAtSrfEdgeArraySizes);
      s->surface = false;
      s->cap = 0;
    } else if (s->surface && !s->has_curves()) {
      edge_report(kAtSrfEdgeArraySizes);
      s->surface = false;
      s->cap = 0;
    }
  }
  if (!prepared[0]) {
    w.level_done1 = w.level_done2 = 0;
    return;
  }
  const bool joined = prepared[1];
  s1.spread = s2.spread = joined && s1.surface && s2.surface;
  KorDMSrfEdgeRuleContext context = KorDMTopoSrfEdgeContext(r.cont_info, lead, s2.entity == nullptr);
  // A coordinate-system side is never adjusted: it leads every order, whatever
  // the pass decided for the edge (a mean with it would leave the surface
  // half-way).
  for (int k = 0; k < 4; ++k) {
    if (s2.entity && is_coord_sys(s2.entity)) {
      context.lead[k] = 2;
      context.side2_condition[k] = true;
    } else if (s1.entity && is_coord_sys(s1.entity)) {
      context.lead[k] = 1;
      context.side2_condition[k] = false;
    }
  }

  for (int k = 0; k < 4; ++k) {
    s1.follows[k] = context.lead[k] == 2;
    s2.follows[k] = context.lead[k] == 1;
  }

  // 3. Sampling of the sides that are not wholly fixed.
  if (s1.surface && !s1.all_fixed()) edge_sample(s1, r.data, true);
  if (s2.surface && !s2.all_fixed()) edge_sample(s2, r.data, false);

  // 4. A coordinate-system side offers the other side's foot points.
  if (s1.entity && s2.entity && joined) {
    if (is_coord_sys(s1.entity))
      edge_plane_side(s1, s2);
    else if (is_coord_sys(s2.entity))
      edge_plane_side(s2, s1);
  }

  // 5. Position.
  if (joined)
    edge_position_rule(r, s1, s2, context.lead[0]);
  else
    edge_one_sided_levels(r, s1);

  // 6. Row 0 refitted and aligned with the corners.
  edge_refit(s1, 0);
  edge_refit(s2, 0);
  KorDMSrfCorner* corners[2] = {kor_topo_detail::srf_vertex_corner(edge->start_vertex()),
                                kor_topo_detail::srf_vertex_corner(edge->end_vertex())};
  for (SrfEdgeSide* s : {&s1, &s2}) {
    if (!s->surface) continue;
    if (!corners[0] || !corners[1]) edge_report(kAtSrfEdgeNoCorner);
    edge_corner_data(*s, corners, second_slot);
  }
  const int pos = r.cont_info.pos_info;
  if (joined && s1.surface && s2.surface && pos >= 2 && pos <= 5) {
    const Kor3dVector offsets[2] = {r.data.samples[0]->offset, r.data.samples[n - 1]->offset};
    edge_align_joined_row0(s1, s2, corners, context.lead[0], offsets, second_slot);
  } else {
    edge_align(s1, corners, 0, second_slot);
    edge_align(s2, corners, 0, second_slot);
  }
  edge_read_row0(s1);
  edge_read_row0(s2);

  edge_tangent_rows(r, context, s1, s2, corners, joined, n, second_slot);
  // 9. Coupling coefficients.
  if (joined && (r.cont_info.cur_info > 1 || r.cont_info.tor_info > 1)) KorDMTopoSrfEdgeCoupling(r, context);
  // 10. Curvature.
  if (joined) KorDMTopoSrfEdgeCurvatureRule(r, context);
  // 11. Row 2.
  edge_refit(s1, 2);
  edge_refit(s2, 2);
  for (SrfEdgeSide* s : {&s1, &s2}) {
    if (!s->surface) continue;
    edge_align(*s, corners, 2, second_slot);
    edge_read_row2(*s);
  }
  // The spread and the alignment changed row 2 along the whole edge, and
  // with it the curvature across the edge that the rule settled: the rule
  // runs once more on the aligned rows, which are refitted and aligned with
  // the corners again (the ends, already in place, barely move).
  const int cur = r.cont_info.cur_info;
  if (joined && (cur == 2 || cur == 3)) {
    KorDMTopoSrfEdgeCurvatureRule(r, context);
    edge_refit(s1, 2);
    edge_refit(s2, 2);
    for (SrfEdgeSide* s : {&s1, &s2})
      if (s->surface) {
        edge_align(*s, corners, 2, second_slot, false);
        edge_read_row2(*s);
      }
  }
  // 12. Torsion.
  if (joined) KorDMTopoSrfEdgeTorsionRule(r, context);
  // 13. Row 3.
  edge_refit(s1, 3);
  edge_refit(s2, 3);
  for (SrfEdgeSide* s : {&s1, &s2})
    if (s->surface) edge_align(*s, corners, 3, second_slot);

  // Rows that could not be refitted never reach a surface.
  for (SrfEdgeSide* s : {&s1, &s2})
    if (*s->level_done > s->cap) *s->level_done = s->cap;
}

void KorDMTopo::initialize_outer_edge(KorScEdge* edge, KorDMObject* obj, KorDM::SrfEdgeInfo info,
                                      KorDMObject* edge_object) {
  if (!edge) {
    edge_report(kAtOuterEdgeMissingOrRefused);
    return;
  }
  auto* attribute = new KorDMSrfContAttrib();
  if (!edge->set_attribute(attribute)) {
    // The edge keeps what it holds; a refused record is not filled.
    delete attribute;
    edge_report(kAtOuterEdgeMissingOrRefused);
    return;
  }
  KorDMSrfCont& r = attribute->srf_cont();
  r.object1 = obj;
  r.srf_edge_info1 = info;
  r.edge_object1 = edge_object;
  r.cont_info.reset();
  update_edge(edge, nullptr, nullptr);
}
