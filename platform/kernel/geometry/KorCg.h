// Kernel curve and surface module (KorCg): shared enumerations.
#pragma once

namespace KorCg {
// Transition quality between two pieces (or at a breakpoint), weakest first.
enum TransitionQuality {
  DC = 0,  // discontinuous
  C0 = 1,
  G1 = 2,
  C1 = 3,
  G2 = 4,
  C2 = 5,
  G3 = 6,
  C3 = 7,
  C_inf = 8,
  Max = 9
};
}  // namespace KorCg
