// Sample parameters of curves and surfaces (per polynomial piece) and the grid
// evaluation used by the global closest-point and intersection searches.
#include "KorApEval.h"

#include <algorithm>
#include <cmath>

#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"

namespace korap {

namespace {
// Appends [a, b) divided into k steps.
void add_piece(std::vector<double>& out, double a, double b, int k) {
  for (int i = 0; i < k; ++i) out.push_back(a + (b - a) * static_cast<double>(i) / k);
}

// lo, hi and every break strictly between them, ascending and without repeats.
std::vector<double> cut_points(const std::vector<double>& breaks, double lo, double hi) {
  std::vector<double> cuts{lo};
  for (double b : breaks)
    if (b > lo && b < hi) cuts.push_back(b);
  cuts.push_back(hi);
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

// Every piece between two cuts in k steps, then hi.
std::vector<double> sample_pieces(const std::vector<double>& cuts, int k, double hi) {
  std::vector<double> out;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) add_piece(out, cuts[i], cuts[i + 1], k);
  out.push_back(hi);
  return out;
}
}  // namespace

void SurfaceEvaluator::grid(const std::vector<double>& us, const std::vector<double>& vs,
                            std::vector<double>& out) const {
  out.assign(us.size() * vs.size() * 3, 0.0);
  if (cp_ && cp_->is_valid()) {
    KorSbGridBasis gu(cp_->basis_u(), us.data(), us.size(), 0);
    KorSbGridBasis gv(cp_->basis_v(), vs.data(), vs.size(), 0);
    if (cp_->evaluate_grid(gu, gv, out.data()).ok()) return;
  }
  for (std::size_t j = 0; j < vs.size(); ++j)
    for (std::size_t i = 0; i < us.size(); ++i) {
      const Kor3dPoint p = s_.position(KorUVPar(us[i], vs[j]));
      double* o = out.data() + 3 * (i + j * us.size());
      o[0] = p.x();
      o[1] = p.y();
      o[2] = p.z();
    }
}

std::vector<double> curve_pieces(const KorCgCurve& c, double lo, double hi, int* steps) {
  std::vector<double> breaks;
  int k = 16;
  if (const auto* poly = dynamic_cast<const KorCgPolygon*>(&c)) {
    for (std::size_t i = 0; i < poly->n_points(); ++i) breaks.push_back(static_cast<double>(i));
    k = 2;
  } else if (const auto* cp = dynamic_cast<const KorCgControlPointCurve*>(&c)) {
    const KorSbQrtBSpline& b = cp->basis();
    for (std::size_t i = 0; i < b.n_bp(); ++i) breaks.push_back(b.bp_val(i));
    k = std::max(4, 2 * (b.degree() + 1));
  } else if (dynamic_cast<const KorCgLine*>(&c)) {
    k = 1;  // straight: the ends bracket the one minimum
  } else {
    // Any other curve, also one of degree 1 in another parameter space (a
    // surface curve is neither straight nor free of breaks in space).
    const std::size_t n = c.n_discont(KorCg::C2);
    for (std::size_t i = 0; i < n; ++i) breaks.push_back(c.discont(i, KorCg::C2));
    // Trigonometric curves: at most an eighth of a turn per piece.
    const double step = M_PI / 4.0;
    for (double t = lo + step; t < hi; t += step) breaks.push_back(t);
    k = 4;
  }
  if (steps) *steps = k;
  return cut_points(breaks, lo, hi);
}

std::vector<double> curve_samples(const KorCgCurve& c, double lo, double hi) {
  if (!(hi > lo)) return {lo};
  int k = 1;
  const std::vector<double> cuts = curve_pieces(c, lo, hi, &k);
  return sample_pieces(cuts, k, hi);
}

std::vector<double> surface_samples(const KorCgSurface& s, int dir) {
  const KorInterval r = dir == 0 ? s.range_u() : s.range_v();
  std::vector<double> breaks;
  int k = 16;
  if (const auto* cp = dynamic_cast<const KorCgControlPointSurface*>(&s)) {
    const KorSbQrtBSpline& b = dir == 0 ? cp->basis_u() : cp->basis_v();
    for (std::size_t i = 0; i < b.n_bp(); ++i) breaks.push_back(b.bp_val(i));
    k = std::max(3, b.degree() + 1);
  } else if ((dir == 0 ? s.degree_u() : s.degree_v()) == 1) {
    k = 2;
  }
  return sample_pieces(cut_points(breaks, r.start(), r.end()), k, r.end());
}

}  // namespace korap
