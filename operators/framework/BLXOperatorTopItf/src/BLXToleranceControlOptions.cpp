// BLXToleranceControlOptions: task context, G0/G1 tolerances and their
// enabled flags, with the rule that guards changes of the task context.
#include "BLXToleranceControlOptions.h"

#include "BLXAssertion.h"

namespace {
const char* const kSource = "BLXToleranceControlOptions";

bool IsKnownContinuity(BLXToleranceControlOptions::Continuity continuity) {
  return continuity == BLXToleranceControlOptions::G0 || continuity == BLXToleranceControlOptions::G1;
}
}  // namespace

BLXToleranceControlOptions::BLXToleranceControlOptions() {
  init();
}

BLXToleranceControlOptions::BLXToleranceControlOptions(TaskContext context) {
  init();
  SetTaskContext(context);
}

BLXToleranceControlOptions::BLXToleranceControlOptions(const BLXToleranceControlOptions& other) {
  init();
  if (this != &other) {
    SetTaskContext(other._taskContext);
    CopyValues(other);
  }
}

BLXToleranceControlOptions::BLXToleranceControlOptions(TaskContext context, const BLXToleranceControlOptions& other)
    : BLXToleranceControlOptions(other) {
  SetTaskContext(context);
}

BLXToleranceControlOptions& BLXToleranceControlOptions::operator=(const BLXToleranceControlOptions& other) {
  if (this != &other) {
    SetTaskContext(other._taskContext);
    CopyValues(other);
  }
  return *this;
}

BLXToleranceControlOptions::~BLXToleranceControlOptions() = default;

void BLXToleranceControlOptions::init() {
  _taskContext = TaskContextNone;
  _tolerance[G0] = 0.0;
  _tolerance[G1] = 0.0;
  _toleranceEnabled[G0] = false;
  _toleranceEnabled[G1] = false;
}

void BLXToleranceControlOptions::SetTaskContext(TaskContext context) {
  // Once a set carries a context outside 0..2 it keeps it.
  if (_taskContext == TaskContextNone || _taskContext == TaskContext1 || _taskContext == TaskContext2)
    _taskContext = context;
  else
    BLXSoftAssertion(kSource, 130);
}

void BLXToleranceControlOptions::CopyValues(const BLXToleranceControlOptions& other) {
  _tolerance[G0] = other._tolerance[G0];
  _tolerance[G1] = other._tolerance[G1];
  _toleranceEnabled[G0] = other._toleranceEnabled[G0];
  _toleranceEnabled[G1] = other._toleranceEnabled[G1];
}

void BLXToleranceControlOptions::SetTolerance(Continuity continuity, double tolerance) {
  if (IsKnownContinuity(continuity)) {
    _tolerance[continuity] = tolerance;
    return;
  }
  BLXSoftAssertion(kSource, 154);
  _tolerance[G0] = tolerance;
}

bool BLXToleranceControlOptions::GetTolerance(Continuity continuity, double& tolerance) const {
  if (!IsKnownContinuity(continuity)) {
    BLXSoftAssertion(kSource, 172);
    return false;
  }
  tolerance = _tolerance[continuity];
  return true;
}

void BLXToleranceControlOptions::SetToleranceEnabled(Continuity continuity, bool enabled) {
  // An unknown continuity has no flag to set.
  if (IsKnownContinuity(continuity)) _toleranceEnabled[continuity] = enabled;
}

bool BLXToleranceControlOptions::GetToleranceEnabled(Continuity continuity) const {
  return IsKnownContinuity(continuity) && _toleranceEnabled[continuity];
}
