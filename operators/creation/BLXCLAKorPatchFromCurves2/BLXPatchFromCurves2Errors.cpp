// Consistency codes of the patch-from-curves kernel operator as operator states.
#include "BLXPatchFromCurves2Errors.h"

#include <cmath>

#include "BLXAssertion.h"
#include "BLXICkeParmServices.h"

namespace {
// Fixed report positions: identifiers that stored logs and tests rely on, not
// line numbers; never renumber them.
constexpr int kAtNoServices = 40;   // values formatted without the services component
constexpr int kAtNoTolerance = 41;  // codes 80-93 without an approximation tolerance
constexpr const char* kSource = "BLXPatchFromCurves2Errors";

DRXUnicodeString Number(int value) {
  DRXUnicodeString text;
  text.BuildFromNum(value, "%d");
  return text;
}

// A length (kind 0) or an angle (kind 1) as text.
DRXUnicodeString Value(BLXICkeParmServices* services, int kind, double value) {
  // The services receive the raw value, an angle in radians. Only the fallback below converts, so
  // 0.002 rad becomes "0.114592".
  if (services) return services->GetValueAsText(kind, value);
  DRXUnicodeString text;
  text.BuildFromNum(kind == BLXICkeParmServices::Angle ? value * 180.0 / M_PI : value, "%g");
  return text;
}
}  // namespace

BLXPatchFromCurves2Error BLXPatchFromCurves2MapConsistencyCode(int code, double gap, const double cornerG0[4],
                                                               const double cornerG1[4],
                                                               const BLXApproximationParameters& approximation) {
  BLXPatchFromCurves2Error e;
  const int group = code / 10;
  const int n = code % 10;
  // Besides 50, a code needs a last digit of 0 to 3 and a group other than 5: 14 and 94 fail on
  // their digit, 51 on its group. The lower bound keeps out negative codes, whose quotient and
  // remainder would be zero or negative.
  const bool listed = (code >= 10 && code <= 93 && n <= 3 && group != 5) || code == 50;
  if (!listed) return e;
  e.state = 20 + group;
  e.classified = true;
  // Leaving here keeps 50 out of the default branch, which would append "1".
  if (code == 50) return e;

  BLXICkeParmServices_var services;
  const bool needsValues = group == 3 || group == 8 || group == 9;
  if (needsValues) {
    BLXCreateCkeParmServices(services);
    if (!services) BLXSoftAssertion(kSource, kAtNoServices);
  }
  switch (group) {
    case 3:
      e.arguments.Append(Number(code - 29));
      // The edge number wraps: 33 gives edge 4, next edge 4 % 4 + 1 = 1 and corner index 0, while
      // 30 gives 1, 2 and index 1.
      e.arguments.Append(Number(((code - 29) % 4) + 1));
      e.arguments.Append(Value(services.get(), BLXICkeParmServices::Length, gap));
      e.arguments.Append(Value(services.get(), BLXICkeParmServices::Length, cornerG0[(code - 29) % 4]));
      break;
    case 8:
    case 9: {
      const bool g1 = group == 9;
      double tolerance = 0.0;
      // GetTolerance is not asked when approximation is off. The 0.0 set above then goes unused,
      // because known selects an empty text in place of the number.
      const bool known =
          approximation.GetApproxEnabled() &&
          approximation.GetTolerance(g1 ? BLXToleranceControlOptions::G1 : BLXToleranceControlOptions::G0, tolerance);
      if (!known) BLXSoftAssertion(kSource, kAtNoTolerance);
      const int kind = g1 ? BLXICkeParmServices::Angle : BLXICkeParmServices::Length;
      e.arguments.Append(Number(n + 1));
      e.arguments.Append(known ? Value(services.get(), kind, tolerance) : DRXUnicodeString());
      e.arguments.Append(Value(services.get(), kind, g1 ? cornerG1[n] : cornerG0[n]));
      break;
    }
    default:
      e.arguments.Append(Number(n + 1));
      break;
  }
  return e;
}
