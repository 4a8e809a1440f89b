// The curve of a wire, arc lengths on it and its closest point to a point.
#include "KorXgPiecewiseCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "KelCgDist.h"
#include "KorBrEdge.h"
#include "KorBrWire.h"

// Joins edge curves into one curve and measures arc lengths and closest points on it. The common
// parameter gives each piece one unit, so piece i covers i to i + 1, mapped linearly onto its own
// from..to range, which runs downwards for a reversed edge. Evaluation goes through locate, while
// the length and distance code works on one piece in 0..1 and adds the piece index at the end.
// Pieces only point to the edge curves, which must outlive the object.
KorXgPiecewiseCurve::KorXgPiecewiseCurve(std::vector<Piece> pieces, double tolerance)
    : pieces_(std::move(pieces)), tolerance_(tolerance > 0.0 ? tolerance : Kor3dResObj::same_point_tol()) {}

// Needs at least one piece, which callers check first. With three pieces, t = 2 gives the start of
// piece 2, or the end of piece 1 when the limit is from the left.
std::size_t KorXgPiecewiseCurve::locate(double t, KorEvalLimit limit, double& local) const {
  const double n = static_cast<double>(pieces_.size());
  t = std::min(std::max(t, 0.0), n);
  double whole = std::floor(t);
  if (limit == KorEvalFromLeft && whole == t && t > 0.0) whole -= 1.0;
  // At the very end of the curve floor gives n, which is no piece; the cap turns t = 3 of three
  // pieces into piece 2 with s = 1.
  std::size_t i = static_cast<std::size_t>(std::min(whole, n - 1.0));
  const double s = t - static_cast<double>(i);
  // For a piece running from 5 to 1, s = 0.25 gives the local parameter 4.
  local = pieces_[i].from + s * (pieces_[i].to - pieces_[i].from);
  return i;
}

void KorXgPiecewiseCurve::evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1, Kor3dVector* d2,
                                   Kor3dVector* d3) const {
  if (pieces_.empty()) return;
  double local = 0.0;
  const Piece& p = pieces_[locate(t, limit, local)];
  const double scale = p.to - p.from;
  Kor3dVector e1, e2, e3;
  p.curve->evaluate(local, limit, point, d1 ? &e1 : nullptr, d2 ? &e2 : nullptr, d3 ? &e3 : nullptr);
  // The chain rule for the linear map: a piece from 5 to 1 has scale -4, so the derivatives are
  // multiplied by -4, 16 and -64. The sign makes d1 point along the wire.
  if (d1) *d1 = e1 * scale;
  if (d2) *d2 = e2 * (scale * scale);
  if (d3) *d3 = e3 * (scale * scale * scale);
}

bool KorXgPiecewiseCurve::closed() const {
  if (pieces_.empty()) return false;
  return position(start_param()).distance(position(end_param())) <= tolerance_;
}

size_t KorXgPiecewiseCurve::n_discont(int) const {
  // Both ends and every joint are reported whether or not the curve is smooth there: three pieces
  // give 0, 1, 2 and 3.
  return pieces_.size() + 1;
}
double KorXgPiecewiseCurve::discont(size_t k, int) const {
  return static_cast<double>(std::min(k, pieces_.size()));
}

// Either the whole wire is converted or `curve` stays null. On success the caller owns the new
// object.
bool korxt_piecewise_get_curve_from_wire(const KorBrWire* wire, KorXgPiecewiseCurve*& curve, double tolerance) {
  curve = nullptr;
  if (!wire || wire->n_edges() == 0) return false;
  std::vector<KorXgPiecewiseCurve::Piece> pieces;
  for (std::size_t i = 0; i < wire->n_edges(); ++i) {
    const KorBrEdge* edge = wire->edge(i);
    const KorCgCurve* c = edge ? edge->geometry() : nullptr;
    if (!c) return false;
    KorXgPiecewiseCurve::Piece piece;
    piece.curve = c;
    const bool forward = wire->is_forward(i);
    // An edge used backwards swaps its ends, so the shared curve itself needs no reversed copy.
    piece.from = forward ? edge->start_param() : edge->end_param();
    piece.to = forward ? edge->end_param() : edge->start_param();
    // A piece of zero parameter width must not get in, because PieceClosest divides by to - from.
    if (!(std::fabs(piece.to - piece.from) > 0.0) || !std::isfinite(piece.to - piece.from)) return false;
    pieces.push_back(piece);
  }
  curve = new KorXgPiecewiseCurve(std::move(pieces), tolerance);
  return true;
}

namespace {
// Gauss-Legendre nodes and weights on [-1, 1], seven points.
constexpr double kNodes[7] = {-0.9491079123427585, -0.7415311855993945, -0.4058451513773972, 0.0,
                              0.4058451513773972,  0.7415311855993945,  0.9491079123427585};
constexpr double kWeights[7] = {0.1294849661688697, 0.2797053914892766, 0.3818300505051189, 0.4179591836734694,
                                0.3818300505051189, 0.2797053914892766, 0.1294849661688697};

double Gauss(const KorXgPiecewiseCurve& c, std::size_t piece, double a, double b) {
  const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
  double sum = 0.0;
  for (int k = 0; k < 7; ++k) {
    // The nodes lie strictly inside the interval, so no sample falls on a joint, where the
    // derivative could belong to the neighbouring piece.
    const double t = static_cast<double>(piece) + mid + half * kNodes[k];
    Kor3dVector d;
    c.evaluate(t, KorEvalFromRight, nullptr, &d);
    sum += kWeights[k] * d.length();
  }
  return sum * half;
}

// Halves the interval until both halves together agree with the estimate for the whole. Each half
// receives half of eps, which keeps the accepted differences within the original eps in total.
double Adaptive(const KorXgPiecewiseCurve& c, std::size_t piece, double a, double b, double whole, double eps,
                int depth) {
  const double m = 0.5 * (a + b);
  const double left = Gauss(c, piece, a, m), right = Gauss(c, piece, m, b);
  // The depth limit ends the recursion where the estimates never settle, such as at a kink.
  if (depth >= 24 || std::fabs(left + right - whole) <= eps) return left + right;
  return Adaptive(c, piece, a, m, left, 0.5 * eps, depth + 1) + Adaptive(c, piece, m, b, right, 0.5 * eps, depth + 1);
}
}  // namespace

KorGtCurveLengthMeasurer::KorGtCurveLengthMeasurer(const KorXgPiecewiseCurve* curve, double tolerance, int mode)
    : curve_(curve), tolerance_(tolerance > 0.0 ? tolerance : Kor3dResObj::same_point_tol()), mode_(mode) {}

double KorGtCurveLengthMeasurer::piece_length(std::size_t i, double a, double b) const {
  if (!(b > a)) return 0.0;
  // Accuracy well below the tolerance: the lengths feed relative positions.
  const double eps = 1e-6 * tolerance_;
  return Adaptive(*curve_, i, a, b, Gauss(*curve_, i, a, b), eps, 0);
}

// Adds whole pieces and a part of the last: an end of 2.5 takes pieces 0 and 1 in full and piece 2
// up to 0.5. `up_to` is clamped to the curve, but a value that is not finite is refused.
bool KorGtCurveLengthMeasurer::length(double& out, const double* up_to) const {
  if (!curve_ || mode_ != 0 || curve_->n_pieces() == 0) return false;
  double end = curve_->end_param();
  if (up_to) {
    if (!std::isfinite(*up_to)) return false;
    end = std::min(std::max(*up_to, 0.0), end);
  }
  double total = 0.0;
  for (std::size_t i = 0; static_cast<double>(i) < end; ++i)
    total += piece_length(i, 0.0, std::min(1.0, end - static_cast<double>(i)));
  out = total;
  return true;
}

// The inverse of length. With pieces of length 3 and 4, a length of 5 passes the first piece and
// leaves 2 for the second, which at even speed gives t = 1.5.
bool KorGtCurveLengthMeasurer::param(double length, double& t) const {
  double total = 0.0;
  if (!this->length(total, nullptr) || !(total > 0.0) || !std::isfinite(length)) return false;
  // Lengths outside by no more than the tolerance are pulled to the nearest end; anything farther
  // fails.
  if (length < -tolerance_ || length > total + tolerance_) return false;
  length = std::min(std::max(length, 0.0), total);
  // The piece holding the length, then Newton steps kept inside it.
  double before = 0.0;
  std::size_t i = 0;
  // The last piece is never measured here, so it takes whatever length remains even when rounding
  // leaves slightly too much.
  for (; i + 1 < curve_->n_pieces(); ++i) {
    const double l = piece_length(i, 0.0, 1.0);
    // A length at a joint answers the joint itself, so that the sides there
    // are told apart by the evaluation limit.
    if (std::fabs(before + l - length) <= 1e-12 * std::max(1.0, total)) {
      t = static_cast<double>(i + 1);
      return true;
    }
    if (before + l >= length) break;
    before += l;
  }
  // The root always stays between lo and hi, and each step moves one of them to s.
  double lo = 0.0, hi = 1.0, s = 0.5;
  const double target = length - before;
  for (int k = 0; k < 100; ++k) {
    const double f = piece_length(i, 0.0, s) - target;
    if (std::fabs(f) <= 1e-9 * tolerance_) break;
    (f > 0.0 ? hi : lo) = s;
    Kor3dVector d;
    curve_->evaluate(static_cast<double>(i) + s, KorEvalFromRight, nullptr, &d);
    // The derivative of arc length by parameter is the speed, hence the division by d.length(). At
    // zero speed the step falls back to bisection.
    double next = d.length() > 0.0 ? s - f / d.length() : 0.5 * (lo + hi);
    // A Newton step that leaves the bracket is replaced by its midpoint, so the search cannot run
    // off the piece.
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (hi - lo < 1e-15) break;
    s = next;
  }
  t = static_cast<double>(i) + s;
  return true;
}

namespace {
// The closest point of piece i within [a, b] (piece parameters 0..1), seeded
// at s0 for a local search, else globally.
bool PieceClosest(const KorXgPiecewiseCurve& c, std::size_t i, const Kor3dPoint& point, double eps, double a, double b,
                  const double* s0, double& s, double& d) {
  const KorXgPiecewiseCurve::Piece& p = c.piece(i);
  const double la = p.from + a * (p.to - p.from), lb = p.from + b * (p.to - p.from);
  // A reversed piece has la above lb, so the ends are put in order: from 5 to 1 gives the range
  // 1..5.
  const KorInterval range(std::min(la, lb), std::max(la, lb));
  double local = range.start(), dist = 0.0;
  KorResult r = s0 ? KelCgCrvDistPt(p.curve, point, eps, local, dist, p.from + *s0 * (p.to - p.from), &range)
                   : KelCgCrvDistPt(p.curve, point, eps, local, dist, &range);
  if (r.failed()) return false;
  // Undoes the linear map, so s rises along the wire for reversed pieces too.
  s = (local - p.from) / (p.to - p.from);
  d = dist;
  return true;
}
}  // namespace

// With `global` every piece is searched and t is only an output; otherwise t is also the seed, and
// only its piece and neighbours reached across joints are tried. t, foot and distance are written
// only on success.
KorResult KorCg_distance(const Kor3dPoint& point, const KorXgPiecewiseCurve* curve, double tolerance, double& t,
                         Kor3dPoint* foot, double* distance, bool global, const KorInterval* interval, int) {
  if (!curve || curve->n_pieces() == 0) return KorResult::failure("KorCg_distance: no curve");
  if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(point.z()) ||
      (!global && !std::isfinite(t)))
    return KorResult::failure("KorCg_distance: not finite");
  KorInterval bounds(curve->start_param(), curve->end_param());
  if (interval) bounds = bounds.intersection(*interval);
  if (bounds.is_empty()) return KorResult::failure("KorCg_distance: empty interval");
  const std::size_t n = curve->n_pieces();
  // Cuts the bounds down to one piece's own 0..1. Bounds of 0.5..1.2 give 0.5..1 for piece 0 and
  // 0..0.2 for piece 1; piece 2 would end at -0.8 and is left out.
  auto span = [&](std::size_t i, double& a, double& b) {
    a = std::max(0.0, bounds.start() - static_cast<double>(i));
    b = std::min(1.0, bounds.end() - static_cast<double>(i));
    return a <= b;
  };
  double bestT = 0.0, best = std::numeric_limits<double>::infinity();
  if (global) {
    for (std::size_t i = 0; i < n; ++i) {
      double a, b, s, d;
      if (!span(i, a, b) || !PieceClosest(*curve, i, point, tolerance, a, b, nullptr, s, d)) continue;
      if (d < best) {
        best = d;
        bestT = static_cast<double>(i) + s;
      }
    }
  } else {
    const double start = bounds.clamp(t);
    double local = 0.0;
    std::size_t i = curve->locate(start, KorEvalFromRight, local);
    double a, b, s, d;
    double s0 = start - static_cast<double>(i);
    if (span(i, a, b) && PieceClosest(*curve, i, point, tolerance, a, b, &s0, s, d)) {
      best = d;
      bestT = static_cast<double>(i) + s;
      // Walk on over joints while the neighbour is nearer.
      for (int dir : {+1, -1}) {
        // Both directions start from the seed piece but share `best`, so the backward walk must
        // beat whatever the forward walk found.
        std::size_t j = i;
        double at = s;
        while (true) {
          // Only a foot sitting at the joint suggests that the curve gets nearer beyond it; one
          // inside the piece ends the walk.
          const bool atEnd = dir > 0 ? at >= 1.0 - 1e-12 : at <= 1e-12;
          // The walk stops at the first and last piece and does not wrap round on a closed curve.
          if (!atEnd || (dir > 0 ? j + 1 >= n : j == 0)) break;
          j = dir > 0 ? j + 1 : j - 1;
          double sa, sb, sj, dj;
          // The neighbour is seeded at the shared joint: its start when walking forward, its end
          // when walking backward.
          double seed = dir > 0 ? 0.0 : 1.0;
          if (!span(j, sa, sb) || !PieceClosest(*curve, j, point, tolerance, sa, sb, &seed, sj, dj) || !(dj < best))
            break;
          best = dj;
          bestT = static_cast<double>(j) + sj;
          at = sj;
        }
      }
    }
  }
  // `best` is still infinite when every piece was outside the bounds or failed its search.
  if (!std::isfinite(best)) return KorResult::failure("KorCg_distance: no piece answered");
  t = bestT;
  if (foot) *foot = curve->position(bestT);
  if (distance) *distance = best;
  return KorResult::success();
}
