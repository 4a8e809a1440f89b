// KorXgPiecewiseCurve: the curve of a wire, its edges' curves one after the
// other in wire order (BLIXkorxt); KorGtCurveLengthMeasurer: arc lengths and
// their inverse on it (BLIXkorgt); KorCg_distance: the closest point of such a
// curve to a point (BLIXkorcg).
//
// Choices callers rely on:
// - Piece i (0-based) covers the parameters [i, i + 1]; it runs its edge from
//   the wire's start of the edge to its end (the wire's sense and the edge's
//   geometry reversal honoured), linearly in the edge's parameter.
// - closed(): the end point meets the start point within the curve's
//   tolerance (the given one, or the kernel's same-point tolerance for 0).
// - direction(t, limit) at a joint: limit 0 (KorEvalFromLeft) the piece before,
//   1 (KorEvalFromRight) the piece after; at the curve's ends the end piece.
// - The measurer integrates the speed piecewise with adaptive Gauss-Legendre
//   quadrature to the relative accuracy tolerance / total length (mode 0, the
//   only mode); param(length) inverts it by safeguarded Newton steps.
// - KorCg_distance: `global` searches every piece (ties to the smaller
//   parameter); otherwise the search starts in the piece holding the start
//   parameter and moves on into a neighbouring piece while its foot sits on
//   the joint and the neighbour is nearer. The interval, when given, bounds
//   the parameters; the quality is accepted for the caller's signature.
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorCgCurve.h"
#include "KorInterval.h"
#include "KorResult.h"

class KorBrWire;

class KOR_ANALYSIS_API KorXgPiecewiseCurve : public KorCgCurveDefaultEval {
 public:
  struct Piece {
    const KorCgCurve* curve = nullptr;  // the edge's curve (not owned)
    double from = 0.0, to = 0.0;        // edge parameters at the piece's start and end
  };
  KorXgPiecewiseCurve(std::vector<Piece> pieces, double tolerance);

  std::size_t n_pieces() const { return pieces_.size(); }
  const Piece& piece(std::size_t i) const { return pieces_[i]; }
  // The piece holding t (the later one at a joint) and the edge parameter there.
  std::size_t locate(double t, KorEvalLimit limit, double& local) const;

  double start_param() const override { return 0.0; }
  double end_param() const override { return static_cast<double>(pieces_.size()); }
  void evaluate(double t, KorEvalLimit limit, Kor3dPoint* point, Kor3dVector* d1 = nullptr, Kor3dVector* d2 = nullptr,
                Kor3dVector* d3 = nullptr) const override;
  bool closed() const override;
  size_t n_discont(int quality) const override;
  double discont(size_t k, int quality) const override;

 private:
  std::vector<Piece> pieces_;
  double tolerance_;
};

// Makes the curve of the wire (owned by the caller); false (curve null) for a
// null wire, a wire without edges or an edge without curve or of no length in
// parameter.
KOR_ANALYSIS_API bool korxt_piecewise_get_curve_from_wire(const KorBrWire* wire, KorXgPiecewiseCurve*& curve,
                                                          double tolerance);

class KOR_ANALYSIS_API KorGtCurveLengthMeasurer {
 public:
  KorGtCurveLengthMeasurer(const KorXgPiecewiseCurve* curve, double tolerance, int mode);
  // The length from the start up to `up_to` (clamped to the range), or of the
  // whole curve for null; false for a null curve, another mode or a
  // non-finite parameter.
  bool length(double& out, const double* up_to) const;
  // The parameter at arc length `length` from the start; false outside
  // [0, total length] (beyond the tolerance) or when the curve has no length.
  bool param(double length, double& t) const;

 private:
  double piece_length(std::size_t i, double a, double b) const;
  const KorXgPiecewiseCurve* curve_;
  double tolerance_;
  int mode_;
};

KOR_ANALYSIS_API KorResult KorCg_distance(const Kor3dPoint& point, const KorXgPiecewiseCurve* curve, double tolerance,
                                          double& t, Kor3dPoint* foot, double* distance, bool global,
                                          const KorInterval* interval, int quality);
