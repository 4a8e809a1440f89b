// KorXgBezierSurfaceStrip: a cubic Bezier strip along a curve. It holds up to
// four row curves R0..R3 over one parameter t (R0 the base curve) and is the
// surface S(t, w) = sum_k B3_k(w) R_k(t), w in [0, 1], of which only the rows
// up to the highest row index count (w = 0 is the base curve).
//
// The jet at (t, 0): u of KorCgSurfaceJet runs along t, v across w. With the
// rows present (highest row index h):
//   position R0, along-edge derivatives R0', R0'', R0''';
//   cross derivatives 3 (R1 - R0) (h >= 1), 6 (R2 - 2 R1 + R0) (h >= 2),
//   6 (R3 - 3 R2 + 3 R1 - R0) (h >= 3);
//   mixed derivatives the t-derivatives of these (total order <= 3);
//   unit normal along R0' x (R1 - R0) (h >= 1).
// Partials beyond the order asked for or the rows present are zero.
#pragma once

#include "Kor3d.h"
#include "KorCgJets.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorCgCurve;
class KorCgCurveEval;

class KOR_OPERATORS_API KorXgBezierSurfaceStrip {
 public:
  static constexpr int kMaxRows = 4;

  KorXgBezierSurfaceStrip() = default;
  // Deep copy: the clone owns copies of the row curves.
  KorXgBezierSurfaceStrip(const KorXgBezierSurfaceStrip& other);
  KorXgBezierSurfaceStrip& operator=(const KorXgBezierSurfaceStrip&) = delete;
  virtual ~KorXgBezierSurfaceStrip();
  virtual KorXgBezierSurfaceStrip* clone() const { return new KorXgBezierSurfaceStrip(*this); }

  // Takes the curve over as row `row` (0..3): on success the strip owns it and
  // the caller's pointer is cleared; a row held before is deleted. Refused
  // (caller keeps the curve): row outside 0..3, null or invalid curve.
  KorResult set_curve(int row, KorCgCurve*& curve);
  // The row curve (null when not set or row outside 0..3); owned by the strip.
  const KorCgCurve* curve(int row) const;
  // Deletes every row and sets the highest row index to -1.
  void clear();

  // Highest valid row index: -1 (no row) .. 3. Set by the owner after the
  // rows were given; set_highest_row refuses values outside -1..3 and indices
  // whose rows (0 up to it) are not all present.
  int highest_row() const { return highest_row_; }
  KorResult set_highest_row(int row);

  // Jet at parameter t up to total order `order` (0..3), see above. False
  // (jet untouched) without rows, with t outside the base curve's range or
  // not finite, or an order outside 0..3. normal, when given, receives the
  // unit normal; it is left untouched when there is no row 1 or it vanishes.
  virtual bool evaluate_surface_jet(double t, int order, KorCgSurfaceJet& jet, Kor3dVector* normal = nullptr) const;
  // The pure cross derivative of order `order` (0..3; 0 the position as a
  // vector) at parameter t: the jet's partial (0, order) without the
  // derivatives along the strip. False (value untouched) where the jet of
  // that order is refused.
  virtual bool evaluate_cross_derivative(double t, int order, Kor3dVector& value) const;
  // The pure cross derivatives of orders 0 .. `last` at once into values[0
  // .. last] (each row evaluated once; the same numbers as
  // evaluate_cross_derivative gives order by order). False (values
  // untouched) where that refuses them.
  bool evaluate_cross_derivatives(double t, int last, Kor3dVector* values) const;
  // Evaluator of the base curve R0 (null without it).
  virtual const KorCgCurveEval* base_curve_eval() const;

 private:
  KorCgCurve* rows_[kMaxRows] = {nullptr, nullptr, nullptr, nullptr};
  int highest_row_ = -1;
};
