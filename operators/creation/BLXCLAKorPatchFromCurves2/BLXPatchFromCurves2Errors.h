// The consistency codes of the patch-from-curves kernel operator as states of
// the operator, with their message arguments:
//   10-13 -> 21 (edge)            20-23 -> 22 (edge)
//   30-33 -> 23 (edge, next edge, gap tolerance, gap at the corner after the edge)
//   40-43 -> 24 (corner)          50 -> 25 (no argument)
//   60-63 -> 26 (edge)            70-73 -> 27 (edge)
//   80-83 -> 28 (corner, G0 length tolerance, corner gap)
//   90-93 -> 29 (corner, G1 angle tolerance, corner normal angle)
//   anything else -> 2, unclassified, no argument.
// Numbers are "%d"; lengths and angles are texts of the knowledge-parameter
// services (BLXCreateCkeParmServices, kind 0 length, 1 angle). Without the
// services a soft assertion is raised and "%g" is used, angles in degrees.
// Codes 80-93 take their tolerance from the approximation parameters (the
// task-context G0 or G1 tolerance); when approximation is off or the
// parameters give no tolerance a soft assertion is raised and that argument
// is an empty text: an unset tolerance is never formatted.
#pragma once

#include "BLXApproximationParameters.h"
#include "DRXCollections.h"
#include "DRXUnicodeString.h"

struct BLXPatchFromCurves2Error {
  int state = 2;
  bool classified = false;  // error classification 1 (input error of the operator's catalogue)
  DRXListValDRXUnicodeString arguments;
};

BLXPatchFromCurves2Error BLXPatchFromCurves2MapConsistencyCode(int code, double gap, const double cornerG0[4],
                                                               const double cornerG1[4],
                                                               const BLXApproximationParameters& approximation);
