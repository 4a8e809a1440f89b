// KorSbQrtBSpline: validation, evaluation knot vector, segment queries,
// reversal and reparametrisation of the kernel's B-spline basis; the free
// functions of KorSb on bases (discontinuities, approximation parameters).
#include "KorSbQrtBSpline.h"
#include "KorJournal.h"
#include "KorSb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

// check() refuses degrees above this limit, and stack buffers such as those in eval_all rely on
// that.
int KorSb::max_degree() {
  return KORSB_MAX_DEGREE;
}

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtBreakpointOutside = 1;
// Returned-value rules differ by query: a bad breakpoint index gives the last breakpoint, a bad
// multiplicity index gives 0.
constexpr int kAtMultiplicityOutside = 2;

KorResult fail(const std::string& why) {
  return KorResult::failure(KorString(why));
}
}  // namespace

KorSbQrtBSpline::KorSbQrtBSpline() {
  status_ = fail("KorSbQrtBSpline: empty basis");
}

// The two counts are compared before anything is copied, so bp_ and mult_ have equal length
// wherever they are filled. All other rules are left to build().
KorSbQrtBSpline::KorSbQrtBSpline(int degree, const KorArray<double>& bps, const KorArray<int>& mults) {
  degree_ = degree;
  if (bps.size() != mults.size()) {
    set_invalid(fail("KorSbQrtBSpline: breakpoint and multiplicity counts differ"));
    return;
  }
  bp_.assign(bps.begin(), bps.end());
  mult_.assign(mults.begin(), mults.end());
  build();
}

KorSbQrtBSpline::KorSbQrtBSpline(int degree, std::initializer_list<double> bps, std::initializer_list<int> mults) {
  degree_ = degree;
  if (bps.size() != mults.size()) {
    set_invalid(fail("KorSbQrtBSpline: breakpoint and multiplicity counts differ"));
    return;
  }
  bp_.assign(bps.begin(), bps.end());
  mult_.assign(mults.begin(), mults.end());
  build();
}

// With n_bp of 0 the pointers may be null. The arrays then stay empty and build() refuses them for
// having fewer than two breakpoints.
KorSbQrtBSpline::KorSbQrtBSpline(int degree, size_t n_bp, const double* bps, const int* mults) {
  degree_ = degree;
  if (n_bp > 0 && (!bps || !mults)) {
    set_invalid(fail("KorSbQrtBSpline: null breakpoint data"));
    return;
  }
  if (n_bp > 0) {
    bp_.assign(bps, bps + n_bp);
    mult_.assign(mults, mults + n_bp);
  }
  build();
}

// Builds a clamped basis with evenly spaced breakpoints. The range [0, 2] with 5 breakpoints gives
// 0, 0.5, 1, 1.5, 2, and for degree 3 with single inner breakpoints there are 3 + 4 = 7
// coefficients.
KorSbQrtBSpline::KorSbQrtBSpline(int degree, const KorInterval& range, size_t n_bp, int inner_mult) {
  degree_ = degree;
  double a = range.start(), b = range.end();
  // A reversed range is replaced by [0, 1]. A range of zero width is kept and then refused by
  // build(), because its breakpoints do not increase.
  if (a > b) {
    a = 0.0;
    b = 1.0;
  }
  if (n_bp < 2) {
    set_invalid(fail("KorSbQrtBSpline: fewer than two breakpoints"));
    return;
  }
  const int inner = inner_mult <= 0 ? 1 : inner_mult;
  bp_.resize(n_bp);
  mult_.assign(n_bp, inner);
  for (size_t i = 0; i < n_bp; ++i)
    bp_[i] = (i + 1 == n_bp) ? b : a + (b - a) * static_cast<double>(i) / static_cast<double>(n_bp - 1);
  // Multiplicity degree + 1 at both ends is what build() recognises as clamped.
  mult_.front() = mult_.back() = degree + 1;
  build();
}

// Reads only degree, breakpoints and multiplicities through the common interface and derives the
// knots anew, so any kind of KorSbBSpline can be the source.
KorSbQrtBSpline::KorSbQrtBSpline(const KorSbBSpline& other) {
  degree_ = other.degree();
  const size_t n = other.n_bp();
  bp_.resize(n);
  mult_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    bp_[i] = other.bp_val(i);
    mult_[i] = other.bp_mult(i);
  }
  build();
}

// Holds all the rules for usable basis data and changes nothing, so create() and reparametrize()
// can test data before they touch an object. The first broken rule gives the message.
KorResult KorSbQrtBSpline::check(int degree, size_t n_bp, const double* bps, const int* mults) {
  if (degree < 0) return fail("KorSbQrtBSpline: negative degree");
  if (degree > KorSb::max_degree()) return fail("KorSbQrtBSpline: degree above the kernel maximum");
  if (n_bp < 2) return fail("KorSbQrtBSpline: fewer than two breakpoints (empty knot vector)");
  if (!bps || !mults) return fail("KorSbQrtBSpline: null breakpoint data");
  for (size_t i = 0; i < n_bp; ++i) {
    if (!std::isfinite(bps[i])) return fail("KorSbQrtBSpline: breakpoint is not a finite number");
    // Repeated breakpoints are refused because repetition is expressed by the multiplicity.
    if (i > 0 && !(bps[i] > bps[i - 1])) return fail("KorSbQrtBSpline: breakpoints are not strictly increasing");
    if (mults[i] < 1) return fail("KorSbQrtBSpline: multiplicity below 1");
    if (mults[i] > degree + 1) return fail("KorSbQrtBSpline: multiplicity above degree + 1");
  }
  if (mults[0] != mults[n_bp - 1])
    return fail("KorSbQrtBSpline: end multiplicities differ (neither clamped nor periodic)");
  // Every span and the whole range must be normal finite numbers: the basis divides by
  // them (a span of 5e-324 or one that overflows makes NaN or infinite values), and a
  // periodic basis extends its knots by the range on both sides.
  for (size_t i = 1; i < n_bp; ++i) {
    const double span = bps[i] - bps[i - 1];
    if (!std::isfinite(span)) return fail("KorSbQrtBSpline: a breakpoint span overflows");
    if (span < std::numeric_limits<double>::min())
      return fail("KorSbQrtBSpline: a breakpoint span is below the smallest normal number");
  }
  const double width = bps[n_bp - 1] - bps[0];
  if (!std::isfinite(width)) return fail("KorSbQrtBSpline: the parameter range overflows");
  // The first breakpoint is the last one shifted by a period, so only one of the two is counted. A
  // cubic with all multiplicities 1 needs 5 breakpoints: 4 of them would give 3 coefficients,
  // fewer than the 4 that act on one span.
  if (mults[0] < degree + 1) {
    // periodic: at least degree + 1 coefficients in one period
    long n = 0;
    for (size_t i = 1; i < n_bp; ++i) n += mults[i];
    if (n < degree + 1) return fail("KorSbQrtBSpline: periodic basis with fewer than degree + 1 coefficients");
    if (!std::isfinite(bps[0] - width) || !std::isfinite(bps[n_bp - 1] + width))
      return fail("KorSbQrtBSpline: the periodic extension of the range overflows");
  }
  return KorResult();
}

// The data are checked before out is assigned, so refused input leaves out as it was.
KorResult KorSbQrtBSpline::create(int degree, size_t n_bp, const double* bps, const int* mults, KorSbQrtBSpline& out) {
  KorResult r = check(degree, n_bp, bps, mults);
  if (r.failed()) return r;
  out = KorSbQrtBSpline(degree, n_bp, bps, mults);
  return out.status();
}

// Clears everything that is derived but keeps degree_, bp_ and mult_, so debug() can still show
// the refused data.
void KorSbQrtBSpline::set_invalid(const KorResult& why) {
  valid_ = false;
  status_ = why;
  knots_.clear();
  inv_.clear();
  n_inv_ = 0;
  n_coeff_ = n_eval_ = offset_ = 0;
  periodic_ = false;
}

// Derives the knots, counts and inverses from degree_, bp_ and mult_. It has to run after each
// change to any of these three, or evaluation would use outdated knots.
void KorSbQrtBSpline::build() {
  KorResult r = check(degree_, bp_.size(), bp_.data(), mult_.data());
  if (r.failed()) {
    set_invalid(r);
    return;
  }
  valid_ = true;
  status_ = KorResult();
  const int p = degree_;
  const size_t nb = bp_.size();
  n_coeff_ = 0;
  // The multiplicity of the first breakpoint is left out. A clamped cubic with multiplicities 4,
  // 1, 4 has 1 + 4 = 5 coefficients, and a periodic one with five single breakpoints has 4.
  for (size_t i = 1; i < nb; ++i) n_coeff_ += static_cast<size_t>(mult_[i]);
  const int m0 = mult_[0];
  // check() has made sure that both end multiplicities are equal, so testing the first is enough.
  periodic_ = m0 < p + 1;
  // one period (or the clamped knot vector without its tail): u_0 .. u_(N-1)
  std::vector<double> u;
  u.reserve(n_coeff_ + p + 1);
  for (size_t i = 0; i + 1 < nb; ++i)
    for (int k = 0; k < mult_[i]; ++k) u.push_back(bp_[i]);
  if (!periodic_) {
    for (int k = 0; k <= p; ++k) u.push_back(bp_.back());
    knots_ = std::move(u);
    offset_ = 0;
    n_eval_ = n_coeff_;
    build_inverses();
    return;
  }
  // periodic: E[k] = u_(k - offset) with offset = p - m0 + 1, u extended by the period
  const double T = bp_.back() - bp_.front();
  // This offset places the last copy of the first breakpoint at index p, so the usable spans start
  // at p just as in the clamped case. A cubic with single ends has offset 3, and 4 coefficients
  // then give n_eval_ = 7 and 11 knots.
  offset_ = static_cast<size_t>(p - m0 + 1);
  n_eval_ = n_coeff_ + offset_;
  const long N = static_cast<long>(n_coeff_);
  knots_.resize(n_eval_ + p + 1);
  for (size_t k = 0; k < knots_.size(); ++k) {
    const long j = static_cast<long>(k) - static_cast<long>(offset_);
    // Division rounding down, since integer division in C++ rounds towards zero. For N = 4, j = -1
    // gives q = -1 and r0 = 3, the last knot of the period before. With breakpoints 0 to 4 the
    // knots therefore run from -3 to 7.
    long q = j >= 0 ? j / N : -((-j + N - 1) / N);
    const long r0 = j - q * N;
    knots_[k] = u[static_cast<size_t>(r0)] + static_cast<double>(q) * T;
  }
  build_inverses();
}

// Stores the reciprocals of the knot differences for each span, indexed by step j of the basis
// recurrence and position r, so that they need not be divided out at each evaluation.
void KorSbQrtBSpline::build_inverses() {
  const int p = degree_;
  n_inv_ = static_cast<size_t>(p) * (p + 1) / 2;
  // One block of p(p + 1) / 2 values for each span from p to n_eval_ - 1, which is 6 for a cubic.
  // The extra element keeps the array from being empty at degree 0.
  inv_.assign((n_eval_ - p) * n_inv_ + 1, 0.0);
  const double* U = knots_.data();
  for (size_t k = p; k < n_eval_; ++k) {
    double* iv = inv_.data() + (k - p) * n_inv_;
    for (int j = 1; j <= p; ++j)
      for (int r = 0; r < j; ++r) {
        // For j = 2 and r = 1 this is U[k + 2] - U[k], stored at position 2 of the block.
        const double d = U[k + r + 1] - U[k + 1 - j + r];
        // Coinciding knots give 0, following the usual B-spline convention that a term with a zero
        // denominator counts as zero.
        iv[j * (j - 1) / 2 + r] = d > 0.0 ? 1.0 / d : 0.0;
      }
  }
}

// An index past the end is reported and answered with the last breakpoint, or 0.0 when there are
// none.
double KorSbQrtBSpline::bp_val(size_t i) const {
  if (i >= bp_.size()) {
    qrt_soft_assertion("korsbqrtbspline", kAtBreakpointOutside);
    return bp_.empty() ? 0.0 : bp_.back();
  }
  return bp_[i];
}

int KorSbQrtBSpline::bp_mult(size_t i) const {
  if (i >= mult_.size()) {
    qrt_soft_assertion("korsbqrtbspline", kAtMultiplicityOutside);
    return 0;
  }
  return mult_[i];
}

KorInterval KorSbQrtBSpline::range() const {
  return KorInterval(start_param(), end_param());
}

void KorSbQrtBSpline::get_bp(KorArray<double>& values, KorArray<int>& mults) const {
  values.set_size(bp_.size());
  mults.set_size(mult_.size());
  for (size_t i = 0; i < bp_.size(); ++i) {
    values[i] = bp_[i];
    mults[i] = mult_[i];
  }
}

// Folds t into one period. With breakpoints from 0 to 4, -1 becomes 3 and 4 becomes 0. Clamped
// bases and values that are not finite are returned unchanged.
double KorSbQrtBSpline::wrap_param(double t, KorEvalLimit limit) const {
  if (!periodic_ || bp_.size() < 2) return t;
  const double a = bp_.front(), T = bp_.back() - bp_.front();
  if (!(T > 0.0) || !std::isfinite(t)) return t;
  double s = std::fmod(t - a, T);
  // fmod keeps the sign of its first argument, so parameters below the range come out negative and
  // need one period added.
  if (s < 0.0) s += T;
  // Adding T to a tiny negative remainder can round to T itself, which would lie outside the
  // half-open period.
  if (s >= T) s -= T;
  double r = a + s;
  // The seam is both start and end of the period. Approached from the left it has to be the end,
  // so that the last segment is used and not the first.
  if (s == 0.0 && limit == KorEvalFromLeft) r = bp_.back();
  return r;
}

// Finds the segment containing t. On an inner breakpoint the limit decides: with breakpoints 0, 1,
// 3 and t = 1 the result is 1, but 0 when coming from the left.
size_t KorSbQrtBSpline::segment(double t, KorEvalLimit limit) const {
  const size_t nb = bp_.size();
  if (nb < 2) return 0;
  t = map_param(t, limit);
  if (limit == KorEvalFromLeft) {
    // last i with bp[i] < t
    auto it = std::lower_bound(bp_.begin(), bp_.end(), t);
    long i = static_cast<long>(it - bp_.begin()) - 1;
    if (i < 0) i = 0;
    if (i > static_cast<long>(nb) - 2) i = static_cast<long>(nb) - 2;
    return static_cast<size_t>(i);
  }
  auto it = std::upper_bound(bp_.begin(), bp_.end(), t);
  long i = static_cast<long>(it - bp_.begin()) - 1;
  // Parameters before the range go to the first segment. The last breakpoint starts no segment, so
  // it goes to the one before it.
  if (i < 0) i = 0;
  if (i > static_cast<long>(nb) - 2) i = static_cast<long>(nb) - 2;
  return static_cast<size_t>(i);
}

// First coefficient that acts on the segment; seg beyond the last segment is taken as the last.
size_t KorSbQrtBSpline::start_index(size_t seg) const {
  if (!valid_ || n_coeff_ == 0) return 0;
  if (seg > bp_.size() - 2) seg = bp_.size() - 2;
  // evaluation span of the segment: last copy of bp[seg] in the evaluation knots
  long s = static_cast<long>(offset_) + mult_[0] - 1;
  // s becomes the index of the last copy of the segment's start in the evaluation knots, and the
  // first active function lies degree_ before it. A clamped cubic with multiplicities 4, 1, 4
  // gives s = 4 and first = 1 for segment 1.
  for (size_t i = 1; i <= seg; ++i) s += mult_[i];
  const long first = s - degree_;  // evaluation index
  return coeff_index(static_cast<size_t>(first));
}

// On a periodic basis the result can be smaller than start_index: a start of 2 with degree 3 and 4
// coefficients ends at 5 % 4 = 1. Loops from start to end must therefore wrap.
size_t KorSbQrtBSpline::end_index(size_t seg) const {
  if (!valid_ || n_coeff_ == 0) return 0;
  const size_t s = start_index(seg) + static_cast<size_t>(degree_);
  return periodic_ ? s % n_coeff_ : s;
}

// Returns the nearest breakpoint within tol, or -1. Since equality is accepted, a tol of 0 finds
// an exact match, and of two equally near breakpoints the later one wins.
long KorSbQrtBSpline::find_bp(double value, double tol) const {
  long best = -1;
  double bestd = tol;
  for (size_t i = 0; i < bp_.size(); ++i) {
    const double d = std::fabs(bp_[i] - value);
    if (d <= bestd) {
      bestd = d;
      best = static_cast<long>(i);
    }
  }
  return best;
}

// A clamped basis gives its full knot vector. A periodic one gives only the n_coeff_ knots of one
// period, starting at the first breakpoint, without the extension used for evaluation.
void KorSbQrtBSpline::get_knots(KorArray<double>& knots) const {
  if (!periodic_) {
    knots.set_size(knots_.size());
    for (size_t i = 0; i < knots_.size(); ++i) knots[i] = knots_[i];
    return;
  }
  knots.set_size(n_coeff_);
  for (size_t i = 0; i < n_coeff_; ++i) knots[i] = knots_[i + offset_];
}

// Fills ders with the orders 0 to nd, degree_ + 1 values each, and, if coeff is given, the
// coefficient index of each function. An invalid basis leaves both untouched.
void KorSbQrtBSpline::eval_basis(double t, int nd, double* ders, size_t* coeff, KorEvalLimit limit) const {
  if (!valid_) return;
  t = map_param(t, limit);
  const size_t k = span(t, limit);
  korsb_ders_basis_funs(knots_.data(), k, degree_, t, nd, ders);
  if (coeff)
    for (int j = 0; j <= degree_; ++j) coeff[j] = coeff_index(k - degree_ + j);
}

// Spreads one derivative order over an array of n_coeff_ values, with zero for each function that
// does not act at t. Orders that are negative or above the degree give all zeros.
void KorSbQrtBSpline::eval_all(double t, int derivative, double* values, KorEvalLimit limit) const {
  if (!valid_) return;
  std::fill(values, values + n_coeff_, 0.0);
  if (derivative < 0) return;
  double ders[(KORSB_MAX_DEGREE + 1) * (KORSB_MAX_DEGREE + 1)];
  size_t idx[KORSB_MAX_DEGREE + 1];
  const int nd = std::min(derivative, KORSB_MAX_DEGREE);
  if (derivative > degree_) return;
  eval_basis(t, nd, ders, idx, limit);
  for (int j = 0; j <= degree_; ++j) values[idx[j]] += ders[nd * (degree_ + 1) + j];
}

// Mirrors the breakpoints within the same range and carries the multiplicities along: 0, 1, 4
// becomes 0, 3, 4.
void KorSbQrtBSpline::reverse() {
  if (bp_.size() < 2) return;
  const double a = bp_.front(), b = bp_.back();
  std::reverse(bp_.begin(), bp_.end());
  std::reverse(mult_.begin(), mult_.end());
  for (double& v : bp_) v = a + b - v;
  // a + b - b need not give exactly a in floating point, so the ends are set to their old values.
  bp_.front() = a;
  bp_.back() = b;
  build();
}

// Maps the breakpoints linearly to the new range and keeps the multiplicities: 0, 1, 4 mapped to
// [0, 1] gives 0, 0.25, 1.
KorResult KorSbQrtBSpline::reparametrize(double start, double end) {
  if (!valid_) return status_;
  if (!(start < end) || !std::isfinite(start) || !std::isfinite(end))
    return fail("KorSbQrtBSpline::reparametrize: the new range must be finite and increasing");
  // The new breakpoints are formed and checked aside: a refused range leaves the basis as
  // it was.
  const double a = bp_.front(), b = bp_.back();
  std::vector<double> mapped(bp_);
  for (double& v : mapped) v = start + (v - a) * (end - start) / (b - a);
  mapped.front() = start;
  mapped.back() = end;
  // A much narrower range, or one far from zero, can round neighbouring breakpoints to the same
  // number.
  for (size_t i = 1; i < mapped.size(); ++i)
    if (!(mapped[i] > mapped[i - 1])) return fail("KorSbQrtBSpline::reparametrize: breakpoints collapse");
  const KorResult usable = check(degree_, mapped.size(), mapped.data(), mult_.data());
  if (usable.failed())
    return fail("KorSbQrtBSpline::reparametrize: the new breakpoints are not usable (" + usable.message().str() + ")");
  bp_ = std::move(mapped);
  build();
  return status_;
}

// Compares the defining data only, since the knots follow from them. tol is an absolute distance
// for each breakpoint, while degree and multiplicities must match exactly.
bool KorSbQrtBSpline::equals(const KorSbBSpline& other, double tol) const {
  if (other.degree() != degree_ || other.n_bp() != bp_.size()) return false;
  for (size_t i = 0; i < bp_.size(); ++i) {
    if (other.bp_mult(i) != mult_[i]) return false;
    if (std::fabs(other.bp_val(i) - bp_[i]) > tol) return false;
  }
  return true;
}

void KorSbQrtBSpline::debug(KorJournal& journal, int level, int indent) const {
  (void)level;
  const std::string pad(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
  std::string text = pad + "KorSbQrtBSpline degree " + std::to_string(degree_) +
                     (periodic_ ? " periodic" : " clamped") + ", " + std::to_string(bp_.size()) + " breakpoints:";
  char buf[64];
  for (size_t i = 0; i < bp_.size(); ++i) {
    // 17 significant digits are enough to read the same double back from the journal.
    std::snprintf(buf, sizeof buf, " %.17g(%d)", bp_[i], mult_[i]);
    text += buf;
  }
  text += "\n";
  journal << text.c_str();
}

// ---------------------------------------------------------------------------
// Free functions on bases

int korsb_bp_continuity(const KorSbBSpline& basis, size_t i) {
  // Number of continuous derivatives at breakpoint i: 2 for a single breakpoint of a cubic, 0 for
  // a mere corner and -1 where the value itself may jump.
  return basis.degree() - basis.bp_mult(i);
}

namespace {
// Smallest continuity order (p - m) a breakpoint needs to reach the quality.
int required_order(int quality) {
  // The two extreme values lie far outside any p - m, so quality 0 or less counts no inner
  // breakpoint and quality 8 or more counts each one.
  if (quality <= 0) return -1000;
  if (quality == 1) return 0;
  if (quality <= 3) return 1;
  if (quality <= 5) return 2;
  if (quality <= 7) return 3;
  return 1000;
}
}  // namespace

// Both ends are counted whatever the quality, hence the start at 2. A cubic with inner
// multiplicities 1 and 3 has continuity 2 and 0 there, so quality 2, which needs 1, gives 3.
size_t korsb_n_discont(const KorSbBSpline& basis, int quality) {
  const size_t nb = basis.n_bp();
  if (nb < 2) return nb;
  const int need = required_order(quality);
  size_t n = 2;
  for (size_t i = 1; i + 1 < nb; ++i)
    if (korsb_bp_continuity(basis, i) < need) ++n;
  return n;
}

// Uses the same test as korsb_n_discont, so k from 0 to that count - 1 runs from the first
// breakpoint through the inner ones to the last. A larger k also gives the last breakpoint.
double korsb_discont_param(const KorSbBSpline& basis, size_t k, int quality) {
  const size_t nb = basis.n_bp();
  if (nb == 0) return 0.0;
  if (k == 0) return basis.bp_val(0);
  const int need = required_order(quality);
  size_t count = 0;
  for (size_t i = 1; i + 1 < nb; ++i) {
    if (korsb_bp_continuity(basis, i) < need) {
      ++count;
      if (count == k) return basis.bp_val(i);
    }
  }
  return basis.bp_val(nb - 1);
}

void korsb_approx_param(const KorSbBSpline& basis, KorArray<double>& params, int density) {
  params.set_size(0);
  const size_t nb = basis.n_bp();
  if (nb < 2) return;
  const int d = density < 1 ? 1 : density;
  // Steps for each segment grow with the degree: a cubic at density 1 takes 5, so two segments
  // give 2 * 5 + 1 = 11 parameters.
  const int per = d * (basis.degree() + 2);
  for (size_t i = 0; i + 1 < nb; ++i) {
    const double a = basis.bp_val(i), b = basis.bp_val(i + 1);
    // Breakpoints are added as they are, not computed, so they appear exactly and only once.
    params.append(a);
    for (int k = 1; k < per; ++k) params.append(a + (b - a) * static_cast<double>(k) / per);
  }
  params.append(basis.bp_val(nb - 1));
}
