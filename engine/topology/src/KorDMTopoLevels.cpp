// Continuity levels: marker text and match level of one record.
#include "KorDMTopoConnectPar.h"

// Turns the four continuity levels of a record, each with its fixed flag, into a short marker text
// and, in the second function, into a count of matching levels. The marker runs from position
// through tangent and curvature to torsion, with lower case for a fixed level and upper case for a
// free one. Level 1 shows only when fixed, so position 2 free, tangent 2 fixed, curvature 1 free
// and torsion 0 give "PtX".
KorString KorDMTopo_marker_text(const KorDMTopoLevels& l, bool curve_side) {
  KorString text;
  auto pick = [](bool fixed, const char* lower, const char* upper) { return fixed ? lower : upper; };
  // Tested once for both levels, so position 5 together with tangent 6 still gives a single S.
  if (l.pos == 5 || l.tan == 6) text += "S";
  switch (l.pos) {
    case 0:
      text += "U";
      break;
    case 1:
      if (l.fixed[0]) text += "p";
      break;
    case 2:
    case 5:
      text += pick(l.fixed[0], "p", "P");
      break;
    case 3:
    case 4:
      text += pick(l.fixed[0], "g", "G");
      break;
    default:
      break;
  }
  switch (l.tan) {
    case 0:
      text += "V";
      break;
    case 1:
      if (l.fixed[1]) text += "t";
      break;
    case 2:
      text += pick(l.fixed[1], "t", "T");
      break;
    case 5:
    case 6:
      text += curve_side ? pick(l.fixed[1], "t", "T") : pick(l.fixed[1], "l", "L");
      break;
    case 3:
    case 4:
      text += pick(l.fixed[1], "a", "A");
      break;
    default:
      break;
  }
  switch (l.cur) {
    case 0:
      text += "W";
      break;
    case 1:
      if (l.fixed[2]) text += "c";
      break;
    case 2:
    case 4:
      text += pick(l.fixed[2], "c", "C");
      break;
    case 3:
      text += pick(l.fixed[2], "k", "K");
      break;
    default:
      break;
  }
  switch (l.tor) {
    case 0:
      text += "X";
      break;
    case 1:
      if (l.fixed[3]) text += "y";
      break;
    case 2:
    case 4:
      text += pick(l.fixed[3], "y", "Y");
      break;
    case 3:
      text += pick(l.fixed[3], "i", "I");
      break;
    default:
      break;
  }
  return text;
}

// Counts from position upwards and stops at the first level that is fixed or not a matching one.
// With position 2, tangent 2 and curvature 4, all free, the answer is 2, whatever the torsion.
int KorDMTopo_match_level(const KorDMTopoLevels& l) {
  if (l.fixed[0] || (l.pos != 2 && l.pos != 5)) return 0;
  if (l.fixed[1] || (l.tan != 2 && l.tan != 5 && l.tan != 6)) return 1;
  if (l.fixed[2] || (l.cur != 2 && l.cur != 3)) return 2;
  if (l.fixed[3] || (l.tor != 2 && l.tor != 3)) return 3;
  return 4;
}
