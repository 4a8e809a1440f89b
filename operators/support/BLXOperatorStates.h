// State codes of an operator run, shared by the input checks (Check()) of the
// operator input/output classes BLXCLA<Op> and by the plug-ins' runs.
//
// 0 success; 1 no usable input at all; 2 unusable or missing input (or no
// geometry factory); 3 an output body is already present; 4 the operator's own
// parameter component is missing or of the wrong class; 5 kernel failure; 6 the
// result body cannot be built; 7 an input fails the continuity check. Codes
// above 20 are operation-specific or result-quality codes.
#pragma once

namespace BLXOperatorState {
enum : int {
  Success = 0,
  NoInput = 1,
  UnusableInput = 2,
  OutputPresent = 3,
  ParametersMissing = 4,
  KernelFailure = 5,
  ResultFailure = 6,
  ContinuityFailure = 7,
};
}  // namespace BLXOperatorState
