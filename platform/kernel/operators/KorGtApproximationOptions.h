// KorGtApproximationOptions: how a kernel geometry operator approximates its
// result (tolerance and precision, orders and segment counts per parameter
// direction, smoothing, continuity, refinement strategies and the transition
// tolerances), and KorGtModelTolerances: the operator's model resolution, bend
// angle and largest gap. Every kernel geometry operator (KorGtOperator)
// carries both groups.
//
// Per-direction settings are addressed by (dim, dir): dim 1 is a curve (dir 0,
// its parameter t), dim 2 a surface (dir 0 u, dir 1 v). Getters for any other
// pair answer the unset value (-1, or 0.0 for a smoothing factor) and setters
// for one refuse (false) and change nothing.
//
// Unset values: -1 for every order, default order and segment count. An
// operator then chooses for itself (each operator documents how).
//
// Defaults of a new options object (the operator constructors may change
// them):
//   approximation mode         KorGt::SHAPE_BIASED
//   use deviation tolerance    true, tolerance 0.001 (model units, mm)
//   precision                  0.0001 (the accuracy of iterative measurements
//                              of an operator; the surface offset does not
//                              use it)
//   use smoothing factor       false, smoothing factors 0.0
//   use parametrization opts   false
//   geometry continuity        KorCg::C0 (the least continuity that inner
//                              breakpoints of a result keep where the degree
//                              lets; C0 asks nothing beyond a connected result)
//   bettering strategy         IncreaseSegmentationOnly
//   refine strategy            KorAp::UNLIMITED_BISECTION
//   remove segment strategy    KorSb::SegmentLengthRanked
//   additional measuring pars  0
//   cell fusion                KorAp::DisableCellFusion
//   transition quality         KorAp::G1, deviation type KorAp::SurfDeviation
//   G0 length tolerance 0.001, G1 angle tolerance 0.00436 (pi*0.5/360 rad),
//   G2 relative tolerance 5.0, G3 angle tolerance 0.1309 (pi*15/360 rad)
#pragma once

#include "KorCg.h"
#include "KorGt.h"
#include "KorOperatorsExport.h"
#include "KorSb.h"

class KOR_OPERATORS_API KorGtApproximationOptions {
 public:
  // How an operator improves a result that misses its tolerance.
  enum BetteringStrategy {
    None = 0,                          // no improvement: one attempt, deviation reported
    IncreaseOrderOnly = 1,             // raise the degree up to the maximum order
    IncreaseSegmentationOnly = 2,      // split segments up to the maximum segmentation
    IncreaseOrderPrimarily = 3,        // degree first, then segments
    IncreaseSegmentationPrimarily = 4  // segments first, then degree
  };

  // The default tolerance of a deviation (model units).
  static constexpr double default_tolerance() { return 1e-3; }

  KorGtApproximationOptions();
  KorGtApproximationOptions(const KorGtApproximationOptions&) = default;
  KorGtApproximationOptions& operator=(const KorGtApproximationOptions&) = default;
  virtual ~KorGtApproximationOptions() = default;

  // Copies every option of `other` into this object (the operator's options
  // stay the operator's object).
  void set_approximation_options(const KorGtApproximationOptions& other) { *this = other; }

  virtual KorGt::OperatorMode get_approximation_mode() const { return mode_; }
  virtual void set_approximation_mode(KorGt::OperatorMode mode) { mode_ = mode; }

  // Whether the tolerance below bounds the result's deviation. When off the
  // operator uses default_tolerance().
  virtual bool use_deviation_tolerance() const { return use_tolerance_; }
  virtual void use_deviation_tolerance(bool value) { use_tolerance_ = value; }
  virtual bool use_smoothing_factor() const { return use_smoothing_; }
  virtual void use_smoothing_factor(bool value) { use_smoothing_ = value; }
  virtual bool use_parametrization_options() const { return use_parametrization_; }
  virtual void use_parametrization_options(bool value) { use_parametrization_ = value; }

  virtual KorCg::TransitionQuality get_geometry_continuity() const { return continuity_; }
  virtual void set_geometry_continuity(KorCg::TransitionQuality value) { continuity_ = value; }
  virtual BetteringStrategy get_bettering_strategy() const { return bettering_; }
  virtual void set_bettering_strategy(BetteringStrategy value) { bettering_ = value; }
  virtual KorAp::RefineStrategy get_refine_strategy() const { return refine_; }
  virtual void set_refine_strategy(KorAp::RefineStrategy value) { refine_ = value; }
  virtual KorSb::RemoveSegmentStrategy get_remove_segment_strategy() const { return remove_; }
  virtual void set_remove_segment_strategy(KorSb::RemoveSegmentStrategy value) { remove_ = value; }

  virtual double get_precision() const { return precision_; }
  virtual void set_precision(double value) { precision_ = value; }
  virtual double get_tolerance() const { return tolerance_; }
  virtual void set_tolerance(double value) { tolerance_ = value; }
  // The tolerance an operator works to: get_tolerance() when the deviation
  // tolerance is in use and the value is positive and finite, otherwise
  // default_tolerance().
  double effective_tolerance() const;

  virtual int get_number_of_additional_measuring_parameters() const { return n_measuring_; }
  virtual void set_number_of_additional_measuring_parameters(int value) { n_measuring_ = value; }

  // Relative fairing weight per (dim, dir) (see KorApFit.h), used when
  // use_smoothing_factor() is on.
  virtual double get_smoothing_factor(int dim, int dir) const;
  virtual bool set_smoothing_factor(int dim, int dir, double value);
  // Order range (minimum, maximum order = degree + 1) per (dim, dir).
  virtual void get_approximation_order(int dim, int dir, int& min_order, int& max_order) const;
  virtual bool set_approximation_order(int dim, int dir, int min_order, int max_order);
  // The order an operator starts from when it has no order of its own.
  virtual int get_default_order(int dim, int dir) const;
  virtual bool set_default_order(int dim, int dir, int order);
  // Range of the number of segments (minimum, maximum) per (dim, dir).
  virtual void get_segmentation_range(int dim, int dir, int& min_segments, int& max_segments) const;
  virtual bool set_segmentation_range(int dim, int dir, int min_segments, int max_segments);
  // Hard limit of the number of segments that refinement may reach.
  virtual int get_maximum_segmentation(int dim, int dir) const;
  virtual bool set_maximum_segmentation(int dim, int dir, int value);

  virtual KorAp::CellFusionType get_cell_fusion_type() const { return fusion_; }
  virtual void set_cell_fusion_type(KorAp::CellFusionType value) { fusion_ = value; }
  virtual KorAp::TransitionQuality get_transition_quality() const { return transition_; }
  virtual void set_transition_quality(KorAp::TransitionQuality value) { transition_ = value; }
  virtual KorAp::TransitionQualityDevType get_transition_quality_dev_type() const { return dev_type_; }
  virtual void set_transition_quality_dev_type(KorAp::TransitionQualityDevType value) { dev_type_ = value; }

  virtual double get_G0_length_tolerance() const { return g0_; }
  virtual void set_G0_length_tolerance(double value) { g0_ = value; }
  virtual double get_G1_angle_tolerance() const { return g1_; }
  virtual void set_G1_angle_tolerance(double value) { g1_ = value; }
  virtual double get_G2_relative_tolerance() const { return g2_; }
  virtual void set_G2_relative_tolerance(double value) { g2_ = value; }
  virtual double get_G3_angle_tolerance() const { return g3_; }
  virtual void set_G3_angle_tolerance(double value) { g3_ = value; }

 private:
  // Slot of (dim, dir): 0 curve t, 1 surface u, 2 surface v; -1 for any other.
  static int slot(int dim, int dir);

  struct Direction {
    double smoothing = 0.0;
    int min_order = -1;
    int max_order = -1;
    int default_order = -1;
    int min_segments = -1;
    int max_segments = -1;
    int maximum_segmentation = -1;
  };

  KorGt::OperatorMode mode_ = KorGt::SHAPE_BIASED;
  bool use_tolerance_ = true;
  bool use_smoothing_ = false;
  bool use_parametrization_ = false;
  KorCg::TransitionQuality continuity_ = KorCg::C0;
  BetteringStrategy bettering_ = IncreaseSegmentationOnly;
  KorAp::RefineStrategy refine_ = KorAp::UNLIMITED_BISECTION;
  KorSb::RemoveSegmentStrategy remove_ = KorSb::SegmentLengthRanked;
  double precision_ = 1e-4;
  double tolerance_ = default_tolerance();
  int n_measuring_ = 0;
  Direction dirs_[3];
  KorAp::CellFusionType fusion_ = KorAp::DisableCellFusion;
  KorAp::TransitionQuality transition_ = KorAp::G1;
  KorAp::TransitionQualityDevType dev_type_ = KorAp::SurfDeviation;
  double g0_ = 1e-3;
  double g1_ = 0.004363323129985824;  // pi * 0.5 / 360
  double g2_ = 5.0;
  double g3_ = 0.1308996938995747;  // pi * 15 / 360
};

class KOR_OPERATORS_API KorGtModelTolerances {
 public:
  // model_resolution: two points closer than this are one point for the
  // operator; bend_angle (radians): a smaller kink is smooth; max_gap: gaps up
  // to this size are closed.
  explicit KorGtModelTolerances(double model_resolution = 0.001, double bend_angle = 0.026, double max_gap = 0.1)
      : resolution_(model_resolution), bend_angle_(bend_angle), max_gap_(max_gap) {}
  KorGtModelTolerances(const KorGtModelTolerances&) = default;
  KorGtModelTolerances& operator=(const KorGtModelTolerances&) = default;
  virtual ~KorGtModelTolerances() = default;

  virtual void set_model_resolution(double value) { resolution_ = value; }
  virtual double get_model_resolution() const { return resolution_; }
  virtual void set_bend_angle(double value) { bend_angle_ = value; }
  virtual double get_bend_angle() const { return bend_angle_; }
  virtual void set_max_gap(double value) { max_gap_ = value; }
  virtual double get_max_gap() const { return max_gap_; }

 private:
  double resolution_;
  double bend_angle_;
  double max_gap_;
};
