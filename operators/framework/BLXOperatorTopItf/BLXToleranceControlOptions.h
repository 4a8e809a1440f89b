// BLXToleranceControlOptions: per-continuity tolerances (G0, G1) of one task
// context of the approximation parameters.
#pragma once

#include "BLXOperatorTopItfExport.h"

class BLXApproximationParameters;

class BLX_OPERATOR_TOP_ITF_API BLXToleranceControlOptions {
 public:
  // The task context an option set belongs to. An approximation value carries
  // one set for context 1 and one for context 2; every other context is
  // answered with the shared neutral set (context 0). The underlying type is
  // int so that any value a caller passes is representable.
  enum TaskContext : int { TaskContextNone = 0, TaskContext1 = 1, TaskContext2 = 2 };

  // Continuity a tolerance applies to.
  enum Continuity : int { G0 = 0, G1 = 1 };

  explicit BLXToleranceControlOptions(TaskContext context);
  BLXToleranceControlOptions(const BLXToleranceControlOptions& other);
  BLXToleranceControlOptions(TaskContext context, const BLXToleranceControlOptions& other);
  BLXToleranceControlOptions& operator=(const BLXToleranceControlOptions& other);
  virtual ~BLXToleranceControlOptions();

  TaskContext GetTaskContext() const { return taskContext_; }
  bool isA(TaskContext context) const { return taskContext_ == context; }

  // Continuity 0 stores the G0, 1 the G1 tolerance; any other value is
  // reported and stored as the G0 tolerance.
  void SetTolerance(Continuity continuity, double tolerance);
  // Writes the tolerance of continuity 0 or 1 and returns true; any other
  // value is reported and returns false without writing.
  bool GetTolerance(Continuity continuity, double& tolerance) const;

  // A continuity other than 0 or 1 is ignored by the setter and reads false.
  void SetToleranceEnabled(Continuity continuity, bool enabled);
  bool GetToleranceEnabled(Continuity continuity) const;

  // Number of continuities and the continuity at position i (i below NCont()).
  static int NCont() { return 2; }
  static Continuity ContIt(int i) { return static_cast<Continuity>(i); }

 protected:
  // Neutral state: task context 0, tolerances 0.0, flags false.
  virtual void init();

 private:
  friend class BLXApproximationParameters;
  BLXToleranceControlOptions();

  // A new context is taken only while the current one is 0, 1 or 2.
  void SetTaskContext(TaskContext context);
  void CopyValues(const BLXToleranceControlOptions& other);

  TaskContext taskContext_;
  double tolerance_[2];
  bool toleranceEnabled_[2];
};
