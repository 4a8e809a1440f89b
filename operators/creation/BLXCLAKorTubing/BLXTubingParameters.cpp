// The tubing operator's own component, its localizations and run tables.
#include "BLXTubingParameters.h"

#include <cmath>

// The list is included with DRX_GUID set to the defining form, so this source file supplies the
// definitions of the identifiers. The macro is removed afterwards so that it cannot affect later
// code.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXTubingIdentifiers.def"
#undef DRX_GUID

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 2.0 * kPi;
constexpr int kKernelFailureState = 5;

// The angle the loops "while a < -pi add a turn; while a > pi subtract a
// turn" give, without looping.
double IntoHalfTurns(double a) {
  if (a >= -kPi && a <= kPi) return a;
  double r = std::remainder(a, kTurn);  // in [-pi, pi]
  // std::remainder settles ties by the even quotient: 3 pi is 1.5 turns, rounds to 2 and gives
  // -pi, while 5 pi is 2.5 turns, also rounds to 2 and gives pi. The sign at the boundary is
  // therefore corrected by the side the angle came from.
  if (a > kPi && r == -kPi) r = kPi;    // the loop coming from above stops at pi
  if (a < -kPi && r == kPi) r = -kPi;   // and from below at -pi
  return r;
}
}  // namespace

// The row for 6 and -1 must stay last, because AdaptTo uses the last row as its fallback.
const BLXTubingParameters::Table& BLXTubingParameters::VersionTable() {
  static const Table table{&GUID_BLXTubingParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {2, false, false, false, false}},
                            {BLXVersionCondition::Only({1}), {2, true, true, false, false}},
                            {BLXVersionCondition::Only({2, 3, 4}), {3, true, true, false, false}},
                            {BLXVersionCondition::Only({5}), {3, true, true, true, false}},
                            {BLXVersionCondition::Only({6, -1}), {3, true, true, true, true}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXTubingParameters::BLXTubingParameters() : BLXPluginParameters(VersionTable()) {}
BLXTubingParameters::~BLXTubingParameters() = default;

HRESULT BLXTubingParameters::AdaptTo(short stored, BLXTubingBehaviour& settings) {
  // Versions below -1 get the same settings as version 0. -1 itself passes on and matches the last
  // row.
  if (stored < -1) {
    settings = {2, false, false, false, false};
    return S_OK;
  }
  // The problem is reported but adaptation continues; as no row matches such a version, the last
  // row's settings are used and the result is still S_OK.
  if (stored > HeadVersion) WriteVersionProblem(stored, HeadVersion, 3);
  const auto& rows = VersionTable().rows;
  for (const auto& row : rows)
    if (row.versions.Matches(stored)) {
      settings = row.settings;
      return S_OK;
    }
  settings = rows.back().settings;
  return S_OK;
}

HRESULT BLXTubingParameters::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) {
  // The component is its own settings object, so the chosen row is assigned straight into it.
  return AdaptTo(GetVersion(), *this);
}

BLXPluginApproximationLocalization* BLXMakeTubingApproximationLocalization() {
  return BLXPluginApproximationLocalization::Make(
      {{BLXVersionCondition::FromOnAndHead(6), [](BLXApproximationMappingParameters& a) { a.SetCellFusionType(1); }},
       {BLXVersionCondition::Between(0, 5), [](BLXApproximationMappingParameters& a) { a.SetCellFusionType(0); }}});
}

// The switches change between versions 2 and 3, unlike the own table, where 2, 3 and 4 share a
// row. Version 2 thus combines the newer kernel settings with the older restructuring.
BLXPluginCellRestructuringLocalization* BLXMakeTubingCellRestructuringLocalization() {
  return BLXPluginCellRestructuringLocalization::Make(
      {{BLXVersionCondition::Between(0, 2),
        [](BLXCellRestructuringMappingParameters& c) {
          c.EnableUsageOfSpecializedInsteadOfGenericOperator();
          c.EnableIgnoringCellRestructuringEnabledSwitch();
        }},
       {BLXVersionCondition::FromOnAndHead(3),
        [](BLXCellRestructuringMappingParameters& c) {
          c.DisableUsageOfSpecializedInsteadOfGenericOperator();
          c.DisableIgnoringCellRestructuringEnabledSwitch();
        }},
       {BLXVersionCondition::Any(),
        [](BLXCellRestructuringMappingParameters& c) { c.DisableUsageOfBezierSingleCellMode(); }}});
}

int BLXTubingStateOfKernelError(int number) {
  // Run asks only after a failed operation, so 0 means a failure without a number, not success.
  if (number <= 0) return kKernelFailureState;
  if (number == 100) return 21;
  if (number == 101) return 22;
  return 23;
}

void BLXTubingTolerances(bool useMinKink, double minKink, double tolerances[4]) {
  const double k = useMinKink ? minKink : 0.0;
  tolerances[0] = 0.02;
  // The minimum kink can only tighten this entry: 0.004 gives 0.004, while 0.05 leaves 0.01. The
  // last entry takes the value unclamped in both cases.
  tolerances[1] = k > 0.0 && k < 0.01 ? k : 0.01;
  tolerances[2] = 0.0;
  tolerances[3] = k;
}

bool BLXTubingNormalizeArc(double& start, double& end) {
  // On refusal both arguments keep their values.
  if (!std::isfinite(start) || !std::isfinite(end)) return false;
  double s = IntoHalfTurns(start), e = IntoHalfTurns(end);
  if (e < s) e += kTurn;
  double d = e - s;
  // d is folded only for the closeness test, so that arcs just under a full turn count too. From 0
  // to 359.5 degrees, d becomes -0.5, which is below one degree, and the end is set to a full turn
  // after the start. Equal angles also give a full turn, and 0 to 90 stays as it is.
  if (d > kPi) d -= kTurn;
  if (std::fabs(d) < kPi / 180.0) e = s + kTurn;
  start = s;
  end = e;
  return true;
}
