// The sweep operator's own component, its localizations and run tables.
#include "BLXSweepParameters.h"

// The header reads the same list with the declaring macro; this second pass, with the defining
// one, creates the identifiers. It belongs in a single source file, or they would be defined more
// than once.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXSweepIdentifiers.def"
#undef DRX_GUID

namespace {
// Kernel error numbers and their states.
constexpr int kFirstNumberedError = 100;
constexpr int kLastNumberedError = 104;
constexpr int kFirstNumberedState = 21;
constexpr int kOtherKernelErrorState = 26;
constexpr int kKernelFailureState = 5;

// The first matching row wins. A version that no row matches gets the last row, the one of the
// head, so the table must never be empty.
const BLXSweepBehaviour& SettingsOf(short version) {
  for (const auto& row : BLXSweepParameters::VersionTable().rows)
    if (row.versions.Matches(version)) return row.settings;
  return BLXSweepParameters::VersionTable().rows.back().settings;
}
}  // namespace

// The values in each row follow the field order of BLXSweepBehaviour, so a field added or moved
// there shifts every row. The table is a function-local static: it is built on first use and stays
// valid for the references handed out.
const BLXSweepParameters::Table& BLXSweepParameters::VersionTable() {
  static const Table table{&GUID_BLXSweepParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {2, 0, false, false, false, true, true}},
                            {BLXVersionCondition::Only({1}), {2, 0, true, true, false, true, true}},
                            {BLXVersionCondition::Only({2}), {3, 0, true, true, false, true, true}},
                            {BLXVersionCondition::Only({3}), {5, 0, true, true, false, true, true}},
                            {BLXVersionCondition::Only({4}), {5, 1, true, true, false, true, true}},
                            {BLXVersionCondition::Only({5}), {5, 1, true, true, true, false, true}},
                            {BLXVersionCondition::Only({6}), {8, 1, true, true, true, false, true}},
                            {BLXVersionCondition::Only({7}), {8, 1, true, true, true, false, false}},
                            {BLXVersionCondition::Only({8, -1}), {9, 1, true, true, true, false, false}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXSweepParameters::BLXSweepParameters() : BLXPluginParameters(VersionTable()) {}
BLXSweepParameters::~BLXSweepParameters() = default;

// Version -1 stands for the head and passes through the last branch to the row {8, -1}. So -2
// gives kernel level 2 from row 1, -1 gives level 9, and 12 is first reported and then gives level
// 9 as well.
HRESULT BLXSweepParameters::AdaptTo(short stored, BLXSweepBehaviour& settings) {
  if (stored < -1) {
    settings = SettingsOf(1);
  } else if (stored > HeadVersion) {
    WriteVersionProblem(stored, HeadVersion, 3);
    settings = SettingsOf(8);
  } else {
    settings = SettingsOf(stored);
  }
  return S_OK;
}

// The settings are written into this object itself, where Run reads them; the component passed in
// is not used.
HRESULT BLXSweepParameters::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) {
  return AdaptTo(GetVersion(), *this);
}

BLXPluginDataLocalization* BLXMakeSweepDataLocalization() {
  return BLXPluginDataLocalization::Make(
      {{BLXVersionCondition::Any(), [](BLXDataMappingParameters& d) { d.DisableReparametrization(); }}});
}

// The two ranges must stay complementary: a version covered by neither would get no fusion type
// from here.
BLXPluginApproximationLocalization* BLXMakeSweepApproximationLocalization() {
  return BLXPluginApproximationLocalization::Make(
      {{BLXVersionCondition::FromOnAndHead(6), [](BLXApproximationMappingParameters& a) { a.SetCellFusionType(1); }},
       {BLXVersionCondition::Between(0, 5), [](BLXApproximationMappingParameters& a) { a.SetCellFusionType(0); }}});
}

// The first two entries exclude each other and set the same two switches in opposite ways; the
// last one applies in addition to either.
BLXPluginCellRestructuringLocalization* BLXMakeSweepCellRestructuringLocalization() {
  return BLXPluginCellRestructuringLocalization::Make(
      {{BLXVersionCondition::Between(0, 3),
        [](BLXCellRestructuringMappingParameters& c) {
          c.EnableUsageOfSpecializedInsteadOfGenericOperator();
          c.EnableIgnoringCellRestructuringEnabledSwitch();
        }},
       {BLXVersionCondition::FromOnAndHead(4),
        [](BLXCellRestructuringMappingParameters& c) {
          c.DisableUsageOfSpecializedInsteadOfGenericOperator();
          c.DisableIgnoringCellRestructuringEnabledSwitch();
        }},
       {BLXVersionCondition::Any(),
        [](BLXCellRestructuringMappingParameters& c) { c.DisableUsageOfBezierSingleCellMode(); }}});
}

// A failed run without a positive number gives 5. Numbers 100 to 104 keep their distance from the
// start, so 103 becomes 21 + 3 = 24, while 99 and 105 both give 26.
int BLXSweepStateOfKernelError(int number) {
  if (number <= 0) return kKernelFailureState;
  if (number >= kFirstNumberedError && number <= kLastNumberedError)
    return kFirstNumberedState + (number - kFirstNumberedError);
  return kOtherKernelErrorState;
}

void BLXSweepTolerances(bool useMinKink, double minKink, double tolerances[4]) {
  const double k = useMinKink ? minKink : 0.0;
  tolerances[0] = 0.02;
  tolerances[1] = k > 0.0 && k < 0.01 ? k : 0.01;
  tolerances[2] = 0.0;
  tolerances[3] = k;
}
