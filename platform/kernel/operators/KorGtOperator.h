// KorGtOperator: the base of the kernel's geometry operators. An operator is
// set up with its inputs and settings, run with perform_operation() and then
// asked for its results; it carries its model tolerances and approximation
// options as its two setting groups (both are bases, so an operator can be
// handed wherever either group is expected).
#pragma once

#include "KorGtApproximationOptions.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrContainer;
class KorJournal;

class KOR_OPERATORS_API KorGtOperator : public KorGtModelTolerances, public KorGtApproximationOptions {
 public:
  // Model resolution, bend angle and largest gap; then the approximation mode,
  // the deviation tolerance (turns the deviation tolerance on), the largest
  // order in every direction (-1: unset), the smoothing factor of every
  // direction (kept; smoothing stays off until use_smoothing_factor(true)),
  // the geometry continuity and the precision. Everything else keeps the
  // defaults of KorGtApproximationOptions.
  KorGtOperator(double model_resolution, double bend_angle, double max_gap, KorGt::OperatorMode mode, double tolerance,
                int max_order, double smoothing, KorCg::TransitionQuality continuity, double precision);
  // Default settings of both groups.
  KorGtOperator() = default;
  KorGtOperator(const KorGtOperator&) = default;
  KorGtOperator& operator=(const KorGtOperator&) = default;
  ~KorGtOperator() override = default;

  // The two setting groups (this object itself).
  KorGtApproximationOptions& approximation_options() { return *this; }
  const KorGtApproximationOptions& approximation_options() const { return *this; }
  KorGtApproximationOptions* get_approximation_options() { return this; }
  KorGtModelTolerances& model_tolerances() { return *this; }
  const KorGtModelTolerances& model_tolerances() const { return *this; }

  // Forgets the inputs and results of the operator (the settings stay).
  virtual void clear() {}
  // Operator-specific behaviour switches (0 after construction).
  virtual void set_operation_behaviour(int behaviour) { behaviour_ = behaviour; }
  virtual int get_operation_behaviour() const { return behaviour_; }

  // Runs the operation on the current inputs; may be called again after the
  // inputs or settings changed.
  virtual KorResult perform_operation() = 0;
  // One step of a stepwise operation; operators that do not step run whole.
  virtual KorResult perform_operation_step() { return perform_operation(); }
  // B-rep models of topological operators: the input model adds copies of
  // the operator's inputs to the container (each named with the reference
  // text under which a saved operator finds it again), the result model adds
  // the results. Geometry operators have none and add nothing. Failure for a
  // null container.
  virtual KorResult get_input_model(KorBrContainer* container) const;
  virtual KorResult get_result_model(KorBrContainer* container) const;

  // Optional trace of the operator's work (not owned; null: none).
  void set_journal(KorJournal* journal) { journal_ = journal; }
  KorJournal* journal() const { return journal_; }

 private:
  int behaviour_ = 0;
  KorJournal* journal_ = nullptr;
};
