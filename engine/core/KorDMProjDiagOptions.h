// KorDMProjDiagOptions: what the projection diagnosis computes and shows: six
// display switches, four tolerances and scales, the colour levels, the
// sampling density and a display limit for outlying deviations.
//
//   flags   0 maximum deviation   1 every sample's deviation   2 gaps
//           3 overlaps   4 normal discontinuities   5 coloured representation
//   values  0 gap distance   1 normal angle (radians)   2 deviation scale
//           3 colour tolerance
#pragma once

#include "BLXbasicsExport.h"
#include "KorArray.h"

class BLX_BASICS_API KorDMProjDiagOptions {
 public:
  KorDMProjDiagOptions() { reset(); }
  KorDMProjDiagOptions(const KorDMProjDiagOptions&) = default;
  KorDMProjDiagOptions& operator=(const KorDMProjDiagOptions&) = default;
  ~KorDMProjDiagOptions() = default;

  // Six false flags, four zero values, no levels, 20, true, false, 50.0.
  void reset();
  // Takes `other` over and reports whether the deviations must be computed
  // again (recompute) or only drawn again (redraw).
  void copy(const KorDMProjDiagOptions& other, bool& recompute, bool& redraw);

  KorArray<bool> flags;
  KorArray<double> values;
  KorArray<double> color_levels;
  int discretization = 20;
  bool reserved_flag = true;
  bool use_limit = false;
  double limit = 50.0;
};
