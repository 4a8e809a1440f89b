// Approximation functions: digitisation test, difference-quotient
// derivatives, distances, the spline-curve family and the adaptive spline
// approximations of one- and two-parameter functions.
#include "KorApFunction.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Kor3dResObj.h"
#include "KorApFit.h"
#include "KorSb.h"

namespace {

// Stands for the squared distance of a point that could not be evaluated, so it loses every
// comparison in the searches; a best value still equal to it means that no sample succeeded.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Weights of the derivative of the given order at x0 from values at nodes x
// (Fornberg's recursion); w receives n weights.
void fd_weights(double x0, const std::vector<double>& x, int order, std::vector<double>& w) {
  // The nodes must be distinct, because their differences are divisors, and there must be more
  // nodes than the order. For nodes 0, 1, 2 with x0 = 0 and order 1 the weights come out as -1.5,
  // 2, -0.5.
  const int n = static_cast<int>(x.size());
  // c[i][k] is the weight of node i for the k-th derivative, using the nodes taken in so far. The
  // lower orders are kept because each order is built from the one below it.
  std::vector<std::vector<double>> c(static_cast<std::size_t>(n),
                                     std::vector<double>(static_cast<std::size_t>(order + 1), 0.0));
  double c1 = 1.0, c4 = x[0] - x0;
  c[0][0] = 1.0;
  for (int i = 1; i < n; ++i) {
    const int mn = std::min(i, order);
    double c2 = 1.0;
    const double c5 = c4;
    c4 = x[static_cast<std::size_t>(i)] - x0;
    for (int j = 0; j < i; ++j) {
      const double c3 = x[static_cast<std::size_t>(i)] - x[static_cast<std::size_t>(j)];
      c2 *= c3;
      // The row of the new node is derived from row i - 1 as it stood before this node, so this
      // has to run before the update below overwrites that row.
      if (j == i - 1) {
        for (int k = mn; k >= 1; --k)
          c[static_cast<std::size_t>(i)][static_cast<std::size_t>(k)] =
              c1 *
              (k * c[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k - 1)] -
               c5 * c[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(k)]) /
              c2;
        c[static_cast<std::size_t>(i)][0] = -c1 * c5 * c[static_cast<std::size_t>(i - 1)][0] / c2;
      }
      // k runs downwards because the update is in place: entry k needs the old value of entry k -
      // 1. Order 0 has no lower entry and follows after the loop.
      for (int k = mn; k >= 1; --k)
        c[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] =
            (c4 * c[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] -
             k * c[static_cast<std::size_t>(j)][static_cast<std::size_t>(k - 1)]) /
            c3;
      c[static_cast<std::size_t>(j)][0] = c4 * c[static_cast<std::size_t>(j)][0] / c3;
    }
    c1 = c2;
  }
  w.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    w[static_cast<std::size_t>(i)] = c[static_cast<std::size_t>(i)][static_cast<std::size_t>(order)];
}

// Stencil nodes around t for a derivative of the order inside [lo, hi]; at a
// bend parameter the limit picks the side. Empty when the range is too short.
// The step grows with the total order of the derivative (step_order) so that
// rounding, which grows like eps / h^order, stays below the truncation error.
std::vector<double> stencil(double t, int order, double lo, double hi, KorEvalLimit limit, bool at_bend,
                            int step_order = 0) {
  // A range without length takes a step as if its length were 1. The window then cannot fit, and
  // the result is empty.
  const double len = hi - lo;
  static const double rel[4] = {0.0, 1e-5, 1e-4, 1e-3};
  // The step is relative to the range length: for a range of length 10 a first derivative uses h =
  // 1e-4, and a third derivative uses 1e-2.
  const double h = rel[std::clamp(std::max(order, step_order), 1, 3)] * (len > 0.0 ? len : 1.0);
  // Three nodes more than the order. Order 1 gives four nodes from t - h to t + 2h, order 2 gives
  // five nodes centred on t.
  const int m = order + 3;  // nodes
  int first = -(m - 1) / 2;
  // At a bend the window is one-sided, so that values from the two sides of a kink are not mixed.
  // For order 1 from the left it runs from t - 3h to t, otherwise from t to t + 3h.
  if (at_bend) first = limit == KorEvalFromLeft ? -(m - 1) : 0;
  // Shift the window into the range.
  while (first < 0 && t + first * h < lo) ++first;
  while (first + m - 1 > 0 && t + (first + m - 1) * h > hi) --first;
  std::vector<double> x;
  for (int j = 0; j < m; ++j) x.push_back(t + (first + j) * h);
  // The shifts stop once t itself is the outermost node, so a window wider than the room on both
  // sides still sticks out here. The small slack only absorbs rounding in the node positions.
  if (x.front() < lo - 1e-12 * len || x.back() > hi + 1e-12 * len) return {};
  return x;
}

// Squared distance; callers take the root once at the end, as comparing squares gives the same
// order.
double sq_dist(int dim, const double* a, const double* b) {
  double s = 0.0;
  for (int c = 0; c < dim; ++c) s += (a[c] - b[c]) * (a[c] - b[c]);
  return s;
}

// Returns the bends sorted and without repeats. is_bend needs the order for its binary search, and
// the sampling loops need it to walk from span to span.
std::vector<double> bends(const KorAp1MFunction& f) {
  std::vector<double> b;
  for (std::uint64_t i = 0; i < f.n_bend(); ++i) b.push_back(f.bend_param(i));
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return b;
}

std::vector<double> bends(const KorAp2MFunction& f, KorSurfaceParDir dir) {
  std::vector<double> b;
  for (std::uint64_t i = 0; i < f.n_bend(dir); ++i) b.push_back(f.bend_param(dir, i));
  std::sort(b.begin(), b.end());
  b.erase(std::unique(b.begin(), b.end()), b.end());
  return b;
}

// The comparison is exact: a parameter that differs from a bend by rounding only counts as an
// ordinary one and gets the two-sided stencil.
bool is_bend(const std::vector<double>& b, double t) {
  return std::binary_search(b.begin(), b.end(), t);
}

void blanks(KorJournal& j, int n) {
  Kor_DebugIndentation(j, n);
}

}  // namespace

bool korap_contain(const KorArray<double>* params, double t) {
  if (!params || params->empty() || !std::isfinite(t)) return false;
  // The tolerance is absolute up to |t| = 1 and relative beyond: at t = 1000 it is a thousand
  // times the base value. The list is searched linearly, so it need not be sorted.
  const double tol = Kor3dResObj::same_par_tol() * std::max(1.0, std::fabs(t));
  for (std::size_t i = 0; i < params->size(); ++i)
    if (std::fabs((*params)[i] - t) <= tol) return true;
  return false;
}

// ---------------------------------------------------------------- 1M

void KorAp1MFunction::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  blanks(journal, indent);
  journal << "KorAp1MFunction begin {\n";
  blanks(journal, indent + Kor_DebugIndentStep());
  journal << "dimension " << dim() << ", range [" << start_param() << ", " << end_param() << "]"
          << (is_digitized() ? ", digitized" : "") << (is_periodic() ? ", periodic" : "") << "\n";
  blanks(journal, indent);
  journal << "KorAp1MFunction end   }\n";
}

bool KorAp1MFunction::derivative(double t, KorEvalLimit limit, int order, double* out) const {
  if (!out || order < 1 || order > 3 || dim() < 1) return false;
  // The function's own derivative has priority. If it is not available or fails, control falls
  // through to the difference quotient, which starts again from a zeroed out.
  if (derivative_available(t, limit, order) && native_derivative(t, limit, order, out)) return true;
  // The stencil picks its own parameters close to t, which need not be among the digitised ones,
  // so no difference quotient is formed for a digitised function.
  if (is_digitized()) return false;
  const std::vector<double> b = bends(*this);
  const std::vector<double> x = stencil(t, order, start_param(), end_param(), limit, is_bend(b, t));
  if (x.empty()) return false;
  std::vector<double> w;
  fd_weights(t, x, order, w);
  const int d = dim();
  std::vector<double> v(static_cast<std::size_t>(d));
  for (int c = 0; c < d; ++c) out[c] = 0.0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    // A single failing node makes the whole derivative fail. By then out may hold a partial sum,
    // so callers must not use it after a false result.
    if (!native_value(x[k], v.data())) return false;
    for (int c = 0; c < d; ++c) out[c] += w[k] * v[static_cast<std::size_t>(c)];
  }
  return true;
}

// Finds the nearest sample first and then refines around it, so the result is a minimum near the
// best sample. Returns -1 if there is nothing to measure, which cannot be confused with a real
// distance.
double KorAp1MFunction::distance(const double* point, double* t_out) const {
  const int d = dim();
  if (!point || d < 1) return -1.0;
  const double lo = start_param(), hi = end_param();
  // Written as a negation so that a NaN bound is rejected as well; a range of a single parameter
  // passes.
  if (!(hi >= lo)) return -1.0;
  std::vector<double> ts;
  const std::vector<double> b = bends(*this);
  if (is_digitized() && dig_param()) {
    for (std::size_t i = 0; i < dig_param()->size(); ++i) ts.push_back((*dig_param())[i]);
  } else {
    // Sixteen samples per span between bends, each span starting at its bend. The end of the range
    // is not part of any span and is added afterwards.
    for (std::size_t i = 0; i + 1 < b.size(); ++i)
      for (int k = 0; k < 16; ++k) ts.push_back(b[i] + (b[i + 1] - b[i]) * k / 16.0);
    ts.push_back(hi);
  }
  std::vector<double> v(static_cast<std::size_t>(d));
  double best = kInf, bt = lo;
  std::size_t bi = 0;
  for (std::size_t i = 0; i < ts.size(); ++i) {
    if (!native_value(ts[i], v.data())) continue;
    const double s = sq_dist(d, v.data(), point);
    if (s < best) {
      best = s;
      bt = ts[i];
      // The index is kept besides the parameter because the refinement needs the neighbours of the
      // best sample as its bracket.
      bi = i;
    }
  }
  if (best == kInf) return -1.0;
  if (!is_digitized()) {
    // Golden-section refinement on the neighbouring sample intervals.
    double a = bi > 0 ? ts[bi - 1] : ts[bi], c = bi + 1 < ts.size() ? ts[bi + 1] : ts[bi];
    // An evaluation that fails counts as infinitely far, so the search moves away from it. The
    // lambda writes to the shared buffer v.
    auto f = [&](double t) { return native_value(t, v.data()) ? sq_dist(d, v.data(), point) : kInf; };
    // Each pass keeps about 0.618 of the interval, so 80 passes shrink it by a factor of roughly
    // 2e-17, below double resolution. The second condition stops earlier, once the width is down
    // to rounding.
    for (int it = 0; it < 80 && c - a > 1e-15 * (1.0 + std::fabs(c)); ++it) {
      const double m1 = a + (c - a) * 0.3819660112501051, m2 = a + (c - a) * 0.6180339887498949;
      if (f(m1) < f(m2))
        c = m2;
      else
        a = m1;
    }
    const double tm = 0.5 * (a + c), fm = f(tm);
    // The midpoint replaces the sample only if it is really nearer, so refinement can never worsen
    // the result, for instance when the minimum lies exactly on a sample.
    if (fm < best) {
      best = fm;
      bt = tm;
    }
  }
  if (t_out) *t_out = bt;
  return std::sqrt(best);
}

// The points lie one after the other with dim() values each. A point that fails leaves -1 in its
// slot and makes the result false, but the remaining points are still measured.
bool KorAp1MFunction::distances(std::size_t n, const double* points, double* out) const {
  if (!points || !out || dim() < 1) return false;
  bool ok = true;
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = distance(points + i * static_cast<std::size_t>(dim()));
    ok = ok && out[i] >= 0.0;
  }
  return ok;
}

// ---------------------------------------------------------------- 2M

bool KorAp2MFunction::is_consistent() const {
  if (dim() < 1) return false;
  for (KorSurfaceParDir dir : {KorDirU, KorDirV}) {
    if (n_bend(dir) < 2) return false;
    // Bends must increase strictly in each direction; the negated comparison also rejects NaN.
    for (std::uint64_t i = 1; i < n_bend(dir); ++i)
      if (!(bend_param(dir, i) > bend_param(dir, i - 1))) return false;
  }
  return true;
}

void KorAp2MFunction::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  blanks(journal, indent);
  journal << "KorAp2MFunction begin {\n";
  blanks(journal, indent + Kor_DebugIndentStep());
  journal << "dimension " << dim() << ", u range [" << start_param(KorDirU) << ", " << end_param(KorDirU)
          << "], v range [" << start_param(KorDirV) << ", " << end_param(KorDirV) << "]\n";
  blanks(journal, indent);
  journal << "KorAp2MFunction end   }\n";
}

bool KorAp2MFunction::derivative(double u, double v, KorEvalLimit limit_u, KorEvalLimit limit_v, int order_u,
                                 int order_v, double* out) const {
  const int d = dim();
  // At least one and at most two derivatives in total, so the second-order cases are (2,0), (1,1)
  // and (0,2).
  if (!out || d < 1 || order_u < 0 || order_v < 0 || order_u + order_v < 1 || order_u + order_v > 2) return false;
  // Asked per direction: a u derivative along the line v = const, and back.
  const KorSurfaceParConst kind = order_u > 0 ? KorConstV : KorConstU;
  // A mixed derivative is asked for as a u derivative, since order_u is tested first.
  const double held = kind == KorConstV ? v : u;
  const KorEvalLimit limit = kind == KorConstV ? limit_u : limit_v;
  if (derivative_available(kind, held, limit, order_u, order_v) &&
      native_derivative(u, v, limit_u, limit_v, order_u, order_v, out))
    return true;
  if (is_digitized(KorDirU) || is_digitized(KorDirV)) return false;
  const std::vector<double> bu = bends(*this, KorDirU), bv = bends(*this, KorDirV);
  // A direction that is not differentiated keeps this single node with weight 1, so the double
  // loop below handles pure and mixed derivatives alike.
  std::vector<double> xu{u}, wu{1.0}, xv{v}, wv{1.0};
  if (order_u > 0) {
    // The total order sets the step: a mixed derivative divides by both steps, so each direction
    // uses 1e-4 of its range rather than the 1e-5 of a first derivative.
    xu = stencil(u, order_u, start_param(KorDirU), end_param(KorDirU), limit_u, is_bend(bu, u), order_u + order_v);
    if (xu.empty()) return false;
    fd_weights(u, xu, order_u, wu);
  }
  if (order_v > 0) {
    xv = stencil(v, order_v, start_param(KorDirV), end_param(KorDirV), limit_v, is_bend(bv, v), order_u + order_v);
    if (xv.empty()) return false;
    fd_weights(v, xv, order_v, wv);
  }
  std::vector<double> val(static_cast<std::size_t>(d));
  for (int c = 0; c < d; ++c) out[c] = 0.0;
  // The weights of the two directions multiply. A mixed derivative takes 4 x 4 = 16 values, a pure
  // second derivative only 5.
  for (std::size_t j = 0; j < xv.size(); ++j)
    for (std::size_t i = 0; i < xu.size(); ++i) {
      if (!native_value(xu[i], xv[j], val.data())) return false;
      const double w = wu[i] * wv[j];
      for (int c = 0; c < d; ++c) out[c] += w * val[static_cast<std::size_t>(c)];
    }
  return true;
}

double KorAp2MFunction::distance(const double* point, double* uv) const {
  const int d = dim();
  if (!point || d < 1) return -1.0;
  const double u0 = start_param(KorDirU), u1 = end_param(KorDirU), v0 = start_param(KorDirV), v1 = end_param(KorDirV);
  if (!(u1 >= u0) || !(v1 >= v0)) return -1.0;
  std::vector<double> val(static_cast<std::size_t>(d));
  auto f = [&](double u, double v) { return native_value(u, v, val.data()) ? sq_dist(d, val.data(), point) : kInf; };
  // A grid of 33 x 33 points, both ends included, supplies the start of the search. Its result is
  // therefore the minimum reached from the best grid point.
  const int n = 32;
  double best = kInf, bu = u0, bv = v0;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const double u = u0 + (u1 - u0) * i / n, v = v0 + (v1 - v0) * j / n;
      const double s = f(u, v);
      if (s < best) {
        best = s;
        bu = u;
        bv = v;
      }
    }
  if (best == kInf) return -1.0;
  // Compass search with shrinking steps, inside the domain.
  double hu = (u1 - u0) / n, hv = (v1 - v0) / n;
  for (int it = 0; it < 200 && (hu > 1e-15 * (1.0 + std::fabs(bu)) || hv > 1e-15 * (1.0 + std::fabs(bv))); ++it) {
    bool moved = false;
    // All four candidates are laid around the centre as it was at the start of the pass, even if
    // an earlier one has already moved bu or bv.
    const double cand[4][2] = {{bu + hu, bv}, {bu - hu, bv}, {bu, bv + hv}, {bu, bv - hv}};
    for (const auto& c : cand) {
      // Clamping keeps the search inside the domain. At a border the candidate may fall back onto
      // the current point, which is not strictly better and so does not count as a move.
      const double cu = std::clamp(c[0], u0, u1), cv = std::clamp(c[1], v0, v1);
      const double s = f(cu, cv);
      if (s < best) {
        best = s;
        bu = cu;
        bv = cv;
        moved = true;
      }
    }
    // Steps shrink only when none of the four directions improves, and both shrink together. The
    // search ends when both are down to rounding size or after 200 passes.
    if (!moved) {
      hu *= 0.5;
      hv *= 0.5;
    }
  }
  if (uv) {
    uv[0] = bu;
    uv[1] = bv;
  }
  return std::sqrt(best);
}

// ---------------------------------------------------------------- family

KorAp2MSplineCurveFamily::KorAp2MSplineCurveFamily(const KorSbQrtBSpline& u_basis, const KorSbQrtBSpline& cross,
                                                   int dim)
    : u_(u_basis), cross_(cross), dim_(dim) {}

std::uint64_t KorAp2MSplineCurveFamily::n_bend(KorSurfaceParDir dir) const {
  const KorSbQrtBSpline& b = dir == KorDirU ? u_ : cross_;
  // Reports at least two bends, so that a range always has a start and an end; with an invalid
  // basis bend_param supplies 0 and 1 for them.
  return b.is_valid() ? std::max<std::uint64_t>(b.n_bp(), 2) : 2;
}

double KorAp2MSplineCurveFamily::bend_param(KorSurfaceParDir dir, std::uint64_t index) const {
  const KorSbQrtBSpline& b = dir == KorDirU ? u_ : cross_;
  if (!b.is_valid() || b.n_bp() == 0) return index == 0 ? 0.0 : 1.0;
  // An index past the end yields the last breakpoint.
  return b.bp_val(std::min<std::uint64_t>(index, b.n_bp() - 1));
}

bool KorAp2MSplineCurveFamily::native_value(double u, double v, double* out) const {
  if (!out || dim_ < 1 || !u_.is_valid()) return false;
  // Evaluates in two stages: the coefficients of the curve at v are computed first, then a
  // temporary spline over the u basis is evaluated at u. Each call builds that spline anew.
  std::vector<double> c(n_line_coeffs());
  if (!u_line_coeffs(v, c.data())) return false;
  const KorSbQrt1Spline line(u_, dim_, static_cast<int>(u_.n_coeff()), c.data());
  return line.evaluate(u, 0, out);
}

// Differentiates the coefficients across v rather than the points. A curve depends linearly on its
// coefficients, so the weighted sum gives the coefficients of the derivative curve over the same u
// basis.
bool KorAp2MSplineCurveFamily::generic_cross_strip_coeffs(double v, KorEvalLimit limit, double* out) const {
  if (!out || dim_ < 1 || !cross_.is_valid()) return false;
  const double lo = cross_.start_param(), hi = cross_.end_param();
  std::vector<double> b;
  for (std::size_t i = 0; i < cross_.n_bp(); ++i) b.push_back(cross_.bp_val(i));
  // Only interior breakpoints force a one-sided stencil by the limit. At the two ends the ordinary
  // window is used and shifted into the range, whichever limit is given.
  const std::vector<double> x = stencil(v, 1, lo, hi, limit, is_bend(b, v) && v > lo && v < hi);
  if (x.empty()) return false;
  std::vector<double> w;
  fd_weights(v, x, 1, w);
  const std::size_t n = n_line_coeffs();
  std::vector<double> c(n);
  std::fill(out, out + n, 0.0);
  for (std::size_t k = 0; k < x.size(); ++k) {
    if (!u_line_coeffs(x[k], c.data())) return false;
    for (std::size_t i = 0; i < n; ++i) out[i] += w[k] * c[i];
  }
  return true;
}

void KorAp2MSplineCurveFamily::debug(KorJournal& journal, KorDebug level, int indent) const {
  if (level < 2) return;
  blanks(journal, indent);
  journal << "KorAp2MSplineCurveFamily begin {\n";
  blanks(journal, indent + Kor_DebugIndentStep());
  journal << "dimension " << dim_ << ", " << static_cast<int>(u_.n_coeff()) << " coefficients of degree " << u_.degree()
          << " per curve, cross degree " << cross_.degree() << "\n";
  KorAp2MFunction::debug(journal, level, indent + Kor_DebugIndentStep());
  blanks(journal, indent);
  journal << "KorAp2MSplineCurveFamily end   }\n";
}

// ---------------------------------------------------------------- approximation

namespace {

// Breakpoints and multiplicities: bends with multiplicity degree (the function
// may have a kink there), refinements with 1, clamped ends.
KorSbQrtBSpline approx_basis(int degree, const std::vector<double>& bends_in, const std::vector<double>& extra) {
  // Degree 3 with bends 0, 1, 2 and a refinement at 0.5 gives breakpoints 0, 0.5, 1, 2 with
  // multiplicities 4, 1, 3, 4, hence 12 - 4 = 8 coefficients.
  std::vector<std::pair<double, int>> bp;
  for (double b : bends_in) bp.emplace_back(b, degree);
  for (double e : extra) bp.emplace_back(e, 1);
  std::sort(bp.begin(), bp.end());
  KorArray<double> vals;
  KorArray<int> mults;
  for (std::size_t i = 0; i < bp.size(); ++i) {
    // Equal parameters merge into one breakpoint with the larger multiplicity, so a refinement
    // that meets a bend does not remove the kink allowed there.
    if (!vals.empty() && bp[i].first == vals.last()) {
      mults.last() = std::max(mults.last(), bp[i].second);
      continue;
    }
    vals.append(bp[i].first);
    mults.append(bp[i].second);
  }
  if (!mults.empty()) {
    mults.first() = degree + 1;
    mults.last() = degree + 1;
  }
  return KorSbQrtBSpline(degree, vals, mults);
}

std::vector<double> sample_params(const std::vector<double>& cuts, int k, const KorArray<double>* dig, double lo,
                                  double hi, bool digitized) {
  std::vector<double> t;
  // Digitised parameters are used as they are, limited to the range, and k plays no part. They are
  // sorted and made unique because the source order is not relied on.
  if (digitized && dig) {
    for (std::size_t i = 0; i < dig->size(); ++i)
      if ((*dig)[i] >= lo && (*dig)[i] <= hi) t.push_back((*dig)[i]);
    std::sort(t.begin(), t.end());
    t.erase(std::unique(t.begin(), t.end()), t.end());
    return t;
  }
  // Each span gets k samples from its start, and the last cut closes the list: cuts 0, 1, 2 with k
  // = 8 give 17 samples. The cuts must not be empty.
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
    for (int j = 0; j < k; ++j) t.push_back(cuts[i] + (cuts[i + 1] - cuts[i]) * j / k);
  t.push_back(cuts.back());
  return t;
}

// Test parameters: the samples and, without digitisation, the midpoints between them.
std::vector<double> test_params(const std::vector<double>& samples, bool digitized) {
  // The midpoints show how the fit behaves between the parameters it was fitted to; a digitised
  // function is tested at its samples alone.
  if (digitized) return samples;
  std::vector<double> t;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    t.push_back(samples[i]);
    if (i + 1 < samples.size()) t.push_back(0.5 * (samples[i] + samples[i + 1]));
  }
  return t;
}

// A cut belongs to the span on its right, except the last one, which belongs to the last span: for
// cuts 0, 1, 2 both t = 1 and t = 2 give span 1.
std::size_t span_of(const std::vector<double>& cuts, double t) {
  const auto it = std::upper_bound(cuts.begin(), cuts.end(), t);
  std::size_t k = static_cast<std::size_t>(it - cuts.begin());
  k = k == 0 ? 0 : k - 1;
  return std::min(k, cuts.size() >= 2 ? cuts.size() - 2 : 0);
}

}  // namespace

KorResult korap_approximate(const KorAp1MFunction& f, int degree, double tolerance, KorSbQrt1Spline& out,
                            double* deviation, int max_segments) {
  const char* where = "korap_approximate";
  const int d = f.dim();
  if (d < 1) return KorResult::failure(KorString(where) + ": function without dimension");
  const double lo = f.start_param(), hi = f.end_param();
  if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo))
    return KorResult::failure(KorString(where) + ": empty parameter range");
  if (!(tolerance > 0.0)) return KorResult::failure(KorString(where) + ": tolerance must be positive");
  degree = std::clamp(degree, 1, KorSb::max_degree());
  std::vector<double> bend;
  for (double b : bends(f))
    if (b >= lo && b <= hi) bend.push_back(b);
  // After these two steps the list starts exactly at lo and ends exactly at hi, as approx_basis
  // clamps its first and last entry.
  if (bend.empty() || bend.front() != lo) bend.insert(bend.begin(), lo);
  if (bend.back() != hi) bend.push_back(hi);
  const bool dig = f.is_digitized();
  std::vector<double> extra;
  std::vector<double> val(static_cast<std::size_t>(d)), fit(static_cast<std::size_t>(d));
  double worst = 0.0;
  // Each round fits from scratch on a finer basis. The loop ends when the tolerance is met, when
  // no span can be split, or when splitting would exceed max_segments.
  for (int round = 0;; ++round) {
    std::vector<double> cuts = bend;
    cuts.insert(cuts.end(), extra.begin(), extra.end());
    std::sort(cuts.begin(), cuts.end());
    const KorSbQrtBSpline basis = approx_basis(degree, bend, extra);
    if (!basis.is_valid()) return KorResult::failure(KorString(where) + ": basis could not be built");
    // Twice as many samples per span as a polynomial piece of this degree has coefficients, so the
    // fit is overdetermined.
    const std::vector<double> ts = sample_params(cuts, 2 * (degree + 1), f.dig_param(), lo, hi, dig);
    KorApCurveData data(d);
    for (double t : ts) {
      if (!f.native_value(t, val.data())) return KorResult::failure(KorString(where) + ": value cannot be evaluated");
      data.add_point(t, val.data());
    }
    KorSbQrt1Spline s(basis, d);
    const KorResult r = korap_fit_curve(s, data);
    if (r.failed()) return r;
    // Measured deviation per span.
    std::vector<double> span_dev(cuts.size() - 1, 0.0);
    worst = 0.0;
    for (double t : test_params(ts, dig)) {
      // The samples have already been evaluated in this round, so only midpoints can be skipped
      // here; they then do not enter the deviation.
      if (!f.native_value(t, val.data())) continue;
      // Evaluated from the right to agree with span_of, which assigns a cut to the span on its
      // right.
      s.evaluate(t, 0, fit.data(), KorEvalFromRight);
      const double e = std::sqrt(sq_dist(d, val.data(), fit.data()));
      worst = std::max(worst, e);
      double& sd = span_dev[span_of(cuts, t)];
      sd = std::max(sd, e);
    }
    // Stored before the tests, so the caller gets the last fit even if the tolerance is missed. If
    // a later round fails, out keeps the fit of the round before.
    out = s;
    if (worst <= tolerance) break;
    std::vector<double> split;
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
      if (span_dev[k] > tolerance) split.push_back(0.5 * (cuts[k] + cuts[k + 1]));
    // Splits are applied all together or not at all: with 4 spans, 3 of them to split, and a limit
    // of 6, the 7 resulting spans are too many and the current fit stands.
    if (split.empty() || static_cast<int>(cuts.size() - 1 + split.size()) > max_segments) break;
    extra.insert(extra.end(), split.begin(), split.end());
  }
  if (deviation) *deviation = worst;
  // A missed tolerance is a warning and not a failure, since out holds a usable spline and
  // deviation tells how far off it is at the tested parameters.
  return worst <= tolerance ? KorResult::success()
                            : KorResult::warning(KorString(where) + ": the tolerance could not be met");
}

KorResult korap_approximate(const KorAp2MFunction& f, int degree_u, int degree_v, double tolerance,
                            KorSbQrt2Spline& out, double* deviation, int max_segments) {
  const char* where = "korap_approximate";
  const int d = f.dim();
  if (d < 1) return KorResult::failure(KorString(where) + ": function without dimension");
  if (!(tolerance > 0.0)) return KorResult::failure(KorString(where) + ": tolerance must be positive");
  degree_u = std::clamp(degree_u, 1, KorSb::max_degree());
  degree_v = std::clamp(degree_v, 1, KorSb::max_degree());
  // Indexed by direction, here with KorDirU and KorDirV and further down with 0 and 1. The code
  // thus relies on u being 0 and v being 1, the order used in deg.
  std::vector<double> bend[2], extra[2];
  for (KorSurfaceParDir dir : {KorDirU, KorDirV}) {
    const double lo = f.start_param(dir), hi = f.end_param(dir);
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(hi > lo))
      return KorResult::failure(KorString(where) + ": empty parameter range");
    for (double b : bends(f, dir))
      if (b >= lo && b <= hi) bend[dir].push_back(b);
    if (bend[dir].empty() || bend[dir].front() != lo) bend[dir].insert(bend[dir].begin(), lo);
    if (bend[dir].back() != hi) bend[dir].push_back(hi);
  }
  const int deg[2] = {degree_u, degree_v};
  std::vector<double> val(static_cast<std::size_t>(d)), fit(static_cast<std::size_t>(d));
  double worst = 0.0;
  for (int round = 0;; ++round) {
    std::vector<double> cuts[2], ts[2];
    KorSbQrtBSpline basis[2];
    for (int dir = 0; dir < 2; ++dir) {
      cuts[dir] = bend[dir];
      cuts[dir].insert(cuts[dir].end(), extra[dir].begin(), extra[dir].end());
      std::sort(cuts[dir].begin(), cuts[dir].end());
      basis[dir] = approx_basis(deg[dir], bend[dir], extra[dir]);
      if (!basis[dir].is_valid()) return KorResult::failure(KorString(where) + ": basis could not be built");
      ts[dir] = sample_params(cuts[dir], 2 * (deg[dir] + 1), f.dig_param(dir), f.start_param(dir), f.end_param(dir),
                              f.is_digitized(dir));
      if (ts[dir].empty()) return KorResult::failure(KorString(where) + ": no parameter to sample");
    }
    // Values are stored with u running fastest and d numbers per point: with 17 u samples and d =
    // 3, the point i = 2, j = 1 starts at (2 + 17) * 3 = 57.
    std::vector<double> values(ts[0].size() * ts[1].size() * static_cast<std::size_t>(d));
    for (std::size_t j = 0; j < ts[1].size(); ++j)
      for (std::size_t i = 0; i < ts[0].size(); ++i)
        if (!f.native_value(ts[0][i], ts[1][j], values.data() + (i + j * ts[0].size()) * d))
          return KorResult::failure(KorString(where) + ": value cannot be evaluated");
    KorSbQrt2Spline s(basis[0], basis[1], d);
    const KorResult r =
        korap_fit_surface_grid(s, ts[0].size(), ts[0].data(), ts[1].size(), ts[1].data(), values.data());
    if (r.failed()) return r;
    // Deviations are kept per u span and per v span, not per patch, because a new breakpoint in
    // one direction runs across the whole surface.
    std::vector<double> dev[2] = {std::vector<double>(cuts[0].size() - 1, 0.0),
                                  std::vector<double>(cuts[1].size() - 1, 0.0)};
    worst = 0.0;
    const std::vector<double> tu = test_params(ts[0], f.is_digitized(KorDirU));
    const std::vector<double> tv = test_params(ts[1], f.is_digitized(KorDirV));
    for (double v : tv)
      for (double u : tu) {
        if (!f.native_value(u, v, val.data())) continue;
        s.evaluate(u, v, fit.data());
        const double e = std::sqrt(sq_dist(d, val.data(), fit.data()));
        worst = std::max(worst, e);
        // Each error is charged to both its u span and its v span, as it does not reveal which
        // direction is too coarse. One bad point can therefore split both.
        double& du = dev[0][span_of(cuts[0], u)];
        du = std::max(du, e);
        double& dv = dev[1][span_of(cuts[1], v)];
        dv = std::max(dv, e);
      }
    out = s;
    if (worst <= tolerance) break;
    bool any = false;
    for (int dir = 0; dir < 2; ++dir) {
      std::vector<double> split;
      for (std::size_t k = 0; k + 1 < cuts[dir].size(); ++k)
        if (dev[dir][k] > tolerance) split.push_back(0.5 * (cuts[dir][k] + cuts[dir][k + 1]));
      // The limit applies to each direction separately, so one that has reached it does not keep
      // the other from being refined.
      if (!split.empty() && static_cast<int>(cuts[dir].size() - 1 + split.size()) <= max_segments) {
        extra[dir].insert(extra[dir].end(), split.begin(), split.end());
        any = true;
      }
    }
    // Without a new cut the next round would repeat the same fit, so the loop has to end here.
    if (!any) break;
  }
  if (deviation) *deviation = worst;
  return worst <= tolerance ? KorResult::success()
                            : KorResult::warning(KorString(where) + ": the tolerance could not be met");
}
