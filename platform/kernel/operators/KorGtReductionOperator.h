// KorGtReductionOperator: thins out the control structure of a curve or a
// surface within a maximum deviation.
//
// Method 2 (the only one this kernel provides):
//  1. Knot removal (skipped when segments are preserved): every inner
//     breakpoint is a candidate, per direction for surfaces. Candidates are
//     ranked by the deviation their removal alone would bring (cheapest
//     first); each is then removed from the current result (one multiplicity
//     at a time, the neighbouring coefficients refitted) and the removal is
//     kept only while the distance of the result from the original, measured
//     by sampling, stays within the maximum deviation. Passes repeat while
//     removals are kept.
//  2. Degree lowering: per direction the degree goes down by one while the
//     measured distance stays within the maximum.
//  Breakpoints where the geometry bends by at least the bend angle (radians;
//  curves: the angle between the tangents from both sides; surfaces: the
//  largest angle between the normals from both sides along the breakpoint
//  line) stay. A bend angle of 0 protects nothing.
//
// Deviation: the largest parameter-matched distance |R(t) - E(t)| between the
// result and the original on a grid of 4 steps per span of the original,
// refined by a pattern search from the largest sample (an upper bound of the
// distance between the two).
//
// Counts (static): segments are the non-empty spans per direction,
// control points the coefficients per direction; a curve counts as one
// segment and one control row in V.
//
// Failures: no entity, an entity that is not a polynomial control-point curve
// or surface (or a face on one), rational geometry, a method other than 2, a
// negative or non-finite maximum deviation or bend angle.
#pragma once

#include "Kor3d.h"
#include "KorGtOperator.h"
#include "KorOperatorsExport.h"

class KorCgEntity;

class KOR_OPERATORS_API KorGtReductionOperator : public KorGtOperator {
 public:
  static constexpr int kKnotRemovalAndDegreeLowering = 2;

  // The entity is read, never owned.
  KorGtReductionOperator(const KorCgEntity* entity, int method, double max_deviation, double bend_angle,
                         bool preserve_segments);
  ~KorGtReductionOperator() override;
  KorGtReductionOperator(const KorGtReductionOperator&) = delete;
  KorGtReductionOperator& operator=(const KorGtReductionOperator&) = delete;

  void clear() override;
  KorResult perform_operation() override;

  // A copy of the result (a spline curve or surface), owned by the caller;
  // fails (null) without one.
  KorResult get_result_model(KorCgEntity*& result) const;
  // The deviation of the result from `entity` (measured as above), the point
  // on the entity and the one on the result. Fails without a result or when
  // the entity is not of the result's kind.
  KorResult get_deviation(const KorCgEntity* entity, Kor3dPoint& point, Kor3dPoint& position, double& value) const;

  static KorResult get_number_of_segments(const KorCgEntity* entity, int& u, int& v);
  static KorResult get_number_of_controlpoints(const KorCgEntity* entity, int& u, int& v);

 private:
  // The container form of get_result_model stays hidden: the result is one entity.
  using KorGtOperator::get_result_model;

  const KorCgEntity* entity_;
  int method_;
  double max_deviation_;
  double bend_angle_;
  bool preserve_;
  KorCgEntity* result_ = nullptr;  // owned
};
