// The cubic Bezier strip along a curve: row curves, their validity and the
// surface jet along the base curve.
#include "KorXgBezierSurfaceStrip.h"

#include <algorithm>
#include <cmath>

#include "KorCgCurve.h"
#include "KorCgCurveJet.h"

namespace {

// A parameter may lie this far (relative to the range length) outside a row's
// range and still be evaluated there: rows fitted on one basis share the
// range up to rounding.
constexpr double kStripRangeSlack = 1e-9;

// Cross differences at w = 0: the b-th w-derivative of S is
// (3! / (3 - b)!) times the b-th forward difference of the rows.
constexpr double kStripFactor[4] = {1.0, 3.0, 6.0, 6.0};
constexpr int kStripBinom[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 2, 1, 0}, {1, 3, 3, 1}};

bool strip_in_range(const KorCgCurve& c, double t) {
  const double a = c.start_param(), b = c.end_param();
  const double slack = kStripRangeSlack * (std::fabs(b - a) + 1.0);
  return t >= std::min(a, b) - slack && t <= std::max(a, b) + slack;
}

}  // namespace

KorXgBezierSurfaceStrip::KorXgBezierSurfaceStrip(const KorXgBezierSurfaceStrip& other)
    : highest_row_(other.highest_row_) {
  for (int k = 0; k < kMaxRows; ++k) rows_[k] = other.rows_[k] ? other.rows_[k]->clone() : nullptr;
}

KorXgBezierSurfaceStrip::~KorXgBezierSurfaceStrip() {
  clear();
}

void KorXgBezierSurfaceStrip::clear() {
  for (auto*& r : rows_) {
    delete r;
    r = nullptr;
  }
  highest_row_ = -1;
}

KorResult KorXgBezierSurfaceStrip::set_curve(int row, KorCgCurve*& curve) {
  if (row < 0 || row >= kMaxRows) return KorResult::failure("strip row outside 0..3");
  if (!curve || !curve->is_valid()) return KorResult::failure("strip row curve missing or invalid");
  if (rows_[row] != curve) delete rows_[row];
  rows_[row] = curve;
  curve = nullptr;
  return KorResult::success();
}

const KorCgCurve* KorXgBezierSurfaceStrip::curve(int row) const {
  return row >= 0 && row < kMaxRows ? rows_[row] : nullptr;
}

KorResult KorXgBezierSurfaceStrip::set_highest_row(int row) {
  if (row < -1 || row >= kMaxRows) return KorResult::failure("highest strip row outside -1..3");
  for (int k = 0; k <= row; ++k)
    if (!rows_[k]) return KorResult::failure("strip row below the highest row missing");
  highest_row_ = row;
  return KorResult::success();
}

const KorCgCurveEval* KorXgBezierSurfaceStrip::base_curve_eval() const {
  return rows_[0];
}

bool KorXgBezierSurfaceStrip::evaluate_cross_derivative(double t, int order, Kor3dVector& value) const {
  if (highest_row_ < 0 || order < 0 || order > 3 || !std::isfinite(t)) return false;
  for (int k = 0; k <= highest_row_; ++k)
    if (!rows_[k] || !strip_in_range(*rows_[k], t)) return false;
  Kor3dVector v;
  if (order <= highest_row_) {
    for (int k = 0; k <= order; ++k) {
      Kor3dPoint p;
      rows_[k]->evaluate(t, KorEvalFromRight, &p, nullptr, nullptr, nullptr);
      const double sign = ((order - k) % 2 == 0) ? 1.0 : -1.0;
      v = v + (p - Kor3dPoint()) * (sign * kStripBinom[order][k]);
    }
    v = v * kStripFactor[order];
  }
  value = v;
  return true;
}

bool KorXgBezierSurfaceStrip::evaluate_cross_derivatives(double t, int last, Kor3dVector* values) const {
  if (highest_row_ < 0 || last < 0 || last > 3 || !std::isfinite(t)) return false;
  for (int k = 0; k <= highest_row_; ++k)
    if (!rows_[k] || !strip_in_range(*rows_[k], t)) return false;
  Kor3dVector rows[kMaxRows];
  const int evaluated = std::min(last, highest_row_);
  for (int k = 0; k <= evaluated; ++k) {
    Kor3dPoint p;
    rows_[k]->evaluate(t, KorEvalFromRight, &p, nullptr, nullptr, nullptr);
    rows[k] = p - Kor3dPoint();
  }
  for (int order = 0; order <= last; ++order) {
    Kor3dVector v;
    if (order <= highest_row_) {
      for (int k = 0; k <= order; ++k) {
        const double sign = ((order - k) % 2 == 0) ? 1.0 : -1.0;
        v = v + rows[k] * (sign * kStripBinom[order][k]);
      }
      v = v * kStripFactor[order];
    }
    values[order] = v;
  }
  return true;
}

bool KorXgBezierSurfaceStrip::evaluate_surface_jet(double t, int order, KorCgSurfaceJet& jet,
                                                   Kor3dVector* normal) const {
  if (highest_row_ < 0 || order < 0 || order > 3 || !std::isfinite(t)) return false;
  const int h = highest_row_;
  for (int k = 0; k <= h; ++k)
    if (!rows_[k] || !strip_in_range(*rows_[k], t)) return false;
  // d[k][a]: the a-th t-derivative of row k (a = 0 the position as a vector).
  // A jet of order n reads rows 0..n and of row k the derivatives up to
  // n - k; the normal reads row 1 and the first derivative of row 0.
  Kor3dVector d[kMaxRows][4];
  const bool with_normal = normal && h >= 1;
  for (int k = 0; k <= std::min(h, std::max(order, with_normal ? 1 : 0)); ++k) {
    const int derivs = std::max(order - k, (with_normal && k == 0) ? 1 : 0);
    Kor3dPoint p;
    Kor3dVector d1, d2, d3;
    rows_[k]->evaluate(t, KorEvalFromRight, &p, derivs >= 1 ? &d1 : nullptr, derivs >= 2 ? &d2 : nullptr,
                       derivs >= 3 ? &d3 : nullptr);
    d[k][0] = p - Kor3dPoint();
    d[k][1] = d1;
    d[k][2] = d2;
    d[k][3] = d3;
  }
  KorCgSurfaceJet out;
  for (int a = 0; a <= order; ++a)
    for (int b = 0; a + b <= order; ++b) {
      Kor3dVector v;
      if (b <= h) {
        for (int k = 0; k <= b; ++k) {
          const double sign = ((b - k) % 2 == 0) ? 1.0 : -1.0;
          v = v + d[k][a] * (sign * kStripBinom[b][k]);
        }
        v = v * kStripFactor[b];
      }
      if (a + b == 0)
        out.set_position(Kor3dPoint() + v);
      else
        out.set_partial(a, b, v);
    }
  out.set_order(order);
  if (with_normal) {
    const Kor3dVector n = d[0][1].cross(d[1][0] - d[0][0]);
    const double len = n.length();
    if (len > 0.0 && std::isfinite(len)) *normal = n / len;
  }
  jet = out;
  return true;
}
