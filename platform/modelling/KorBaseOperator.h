// KorBaseOperator: the base of the kernel's modelling-layer operators. It
// holds what every such operator shares: the model it writes to (result and
// temporary containers, the dependency recorder), the approximation settings
// (KorAp2MApproximationParameters, taken as a whole, and whether approximation
// is enabled), the deviation type, the journal output type, the
// qualify-copy-targets flag, and the result qualities of the last run.
//
// The journal output type and the qualify-copy-targets flag are kept for the
// callers and tests to read; the operators of this layer make one face per
// result and copy no targets, so neither changes a result.
#pragma once

#include "KorAp2MApproximationParameters.h"
#include "KorGtOperatorResultQualities.h"
#include "KorModellingExport.h"

class KorBtContainer;
class KorObjectDependency;

// Kinds of deviation an operator reports: 0 none, 1 the surface's distance.
typedef int KorGt_DevType;
constexpr KorGt_DevType KorGt_DevNone = 0;
constexpr KorGt_DevType KorGt_DevSurface = 1;

class KOR_MODELLING_API KorBaseOperator {
 public:
  // The first two numbers are the caller's interface and modelling levels
  // (kept); the containers and the recorder are not owned and may be null.
  KorBaseOperator(int level, int mode, KorObjectDependency* recorder, KorBtContainer* result,
                  KorBtContainer* temporary);
  KorBaseOperator(const KorBaseOperator&) = delete;
  KorBaseOperator& operator=(const KorBaseOperator&) = delete;
  virtual ~KorBaseOperator();

  void set_approximation_parameters(const KorAp2MApproximationParameters& parameters) { approximation_ = parameters; }
  const KorAp2MApproximationParameters& approximation_parameters() const { return approximation_; }
  void set_approximation_enabled(bool enabled) { approximation_enabled_ = enabled; }
  bool approximation_enabled() const { return approximation_enabled_; }
  // The tolerance results are built to: the parameters' effective tolerance
  // when approximation is enabled, else the kernel's default (1e-3).
  double result_tolerance() const;

  void set_deviation_type(KorGt_DevType type) { deviation_type_ = type; }
  KorGt_DevType deviation_type() const { return deviation_type_; }
  void set_journal_output_type(int type) { journal_output_type_ = type; }
  int journal_output_type() const { return journal_output_type_; }
  void set_qualify_copy_targets_flag(bool flag) { qualify_copy_targets_ = flag; }
  bool qualify_copy_targets_flag() const { return qualify_copy_targets_; }

  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }

  int level() const { return level_; }
  int mode() const { return mode_; }
  KorObjectDependency* dependency_recorder() const { return recorder_; }
  KorBtContainer* result_container() const { return result_; }
  KorBtContainer* temporary_container() const { return temporary_; }

 protected:
  KorGtOperatorResultQualities qualities_;

 private:
  int level_;
  int mode_;
  KorObjectDependency* recorder_;
  KorBtContainer* result_;
  KorBtContainer* temporary_;
  KorAp2MApproximationParameters approximation_;
  bool approximation_enabled_ = false;
  KorGt_DevType deviation_type_ = KorGt_DevNone;
  int journal_output_type_ = 0;
  bool qualify_copy_targets_ = false;
};
