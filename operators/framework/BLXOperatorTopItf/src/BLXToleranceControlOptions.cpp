// BLXToleranceControlOptions: task context, G0/G1 tolerances and their
// enabled flags, with the rule that guards changes of the task context.
#include "BLXToleranceControlOptions.h"

#include "BLXAssertion.h"

namespace {
const char* const kToleranceControlOptionsSource = "BLXToleranceControlOptions";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtTaskContextKept = 130;
constexpr int kAtSetUnknownContinuity = 154;
constexpr int kAtGetUnknownContinuity = 172;

// Both arrays are indexed directly by the continuity, so a cast value such as -1 or 2 has to be
// turned away here before it can reach outside them.
bool IsKnownContinuity(BLXToleranceControlOptions::Continuity continuity) {
  return continuity == BLXToleranceControlOptions::G0 || continuity == BLXToleranceControlOptions::G1;
}
}  // namespace

BLXToleranceControlOptions::BLXToleranceControlOptions() {
  init();
}

// init() has to come first, because SetTaskContext decides by the context already stored. Starting
// from TaskContextNone, a new set accepts even a context such as 7.
BLXToleranceControlOptions::BLXToleranceControlOptions(TaskContext context) {
  init();
  SetTaskContext(context);
}

BLXToleranceControlOptions::BLXToleranceControlOptions(const BLXToleranceControlOptions& other) {
  init();
  if (this != &other) {
    SetTaskContext(other.taskContext_);
    CopyValues(other);
  }
}

// The copy first takes the source's context, and only then is the new one requested. A source in
// context 1 can move to 2, but one in context 7 stays at 7 and the attempt is reported.
BLXToleranceControlOptions::BLXToleranceControlOptions(TaskContext context, const BLXToleranceControlOptions& other)
    : BLXToleranceControlOptions(other) {
  SetTaskContext(context);
}

// The context goes through the guarded setter while the values are copied regardless. A target
// that refuses the new context therefore still ends up with the other set's tolerances and flags.
BLXToleranceControlOptions& BLXToleranceControlOptions::operator=(const BLXToleranceControlOptions& other) {
  if (this != &other) {
    SetTaskContext(other.taskContext_);
    CopyValues(other);
  }
  return *this;
}

BLXToleranceControlOptions::~BLXToleranceControlOptions() = default;

void BLXToleranceControlOptions::init() {
  taskContext_ = TaskContextNone;
  tolerance_[G0] = 0.0;
  tolerance_[G1] = 0.0;
  toleranceEnabled_[G0] = false;
  toleranceEnabled_[G1] = false;
}

void BLXToleranceControlOptions::SetTaskContext(TaskContext context) {
  // Once a set carries a context outside 0..2 it keeps it.
  if (taskContext_ == TaskContextNone || taskContext_ == TaskContext1 || taskContext_ == TaskContext2)
    taskContext_ = context;
  else
    BLXSoftAssertion(kToleranceControlOptionsSource, kAtTaskContextKept);
}

// Leaves the context out on purpose of the guard: callers must pass it through SetTaskContext.
void BLXToleranceControlOptions::CopyValues(const BLXToleranceControlOptions& other) {
  tolerance_[G0] = other.tolerance_[G0];
  tolerance_[G1] = other.tolerance_[G1];
  toleranceEnabled_[G0] = other.toleranceEnabled_[G0];
  toleranceEnabled_[G1] = other.toleranceEnabled_[G1];
}

// An unknown continuity is reported, yet the value is not dropped: it overwrites the G0 tolerance.
void BLXToleranceControlOptions::SetTolerance(Continuity continuity, double tolerance) {
  if (IsKnownContinuity(continuity)) {
    tolerance_[continuity] = tolerance;
    return;
  }
  BLXSoftAssertion(kToleranceControlOptionsSource, kAtSetUnknownContinuity);
  tolerance_[G0] = tolerance;
}

// On failure the caller's variable keeps its previous content, so the result must be checked
// before the value is used.
bool BLXToleranceControlOptions::GetTolerance(Continuity continuity, double& tolerance) const {
  if (!IsKnownContinuity(continuity)) {
    BLXSoftAssertion(kToleranceControlOptionsSource, kAtGetUnknownContinuity);
    return false;
  }
  tolerance = tolerance_[continuity];
  return true;
}

void BLXToleranceControlOptions::SetToleranceEnabled(Continuity continuity, bool enabled) {
  // An unknown continuity has no flag to set.
  if (IsKnownContinuity(continuity)) toleranceEnabled_[continuity] = enabled;
}

bool BLXToleranceControlOptions::GetToleranceEnabled(Continuity continuity) const {
  return IsKnownContinuity(continuity) && toleranceEnabled_[continuity];
}
