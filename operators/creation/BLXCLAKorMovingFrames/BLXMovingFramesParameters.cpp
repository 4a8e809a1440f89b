// The moving-frames operator's own component and its data localization.
#include "BLXMovingFramesParameters.h"

// The identifier list is included a second time with the defining macro; the header included it
// with the declaring one. This is the place that gives the identifiers their definitions.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXMovingFramesIdentifiers.def"
#undef DRX_GUID

namespace {
// Kernel error numbers and their states.
constexpr int kFirstNumberedError = 100;
// The four numbers 100 to 103 map one to one onto consecutive states, so widening this range also
// takes up the states after 29.
constexpr int kLastNumberedError = 103;
constexpr int kFirstNumberedState = 26;
constexpr int kOtherKernelErrorState = 31;
constexpr int kKernelFailureState = 5;
}  // namespace

// Built once on the first call and shared by the registration and AdaptTo. The head row must stay
// last, because AdaptTo falls back to the last row; it also matches -1, the value for no stored
// entry.
const BLXMovingFramesParameters::Table& BLXMovingFramesParameters::VersionTable() {
  const Kor3dVector zero(0, 0, 0);
  static const Table table{
      &GUID_BLXMovingFramesParameters,
      HeadVersion,
      {{BLXVersionCondition::Only({0}), {Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), 1, 2, 0, false, false}},
       {BLXVersionCondition::Only({1}), {zero, zero, 1, 2, 0, false, false}},
       {BLXVersionCondition::Only({2}), {zero, zero, 3, 2, 0, false, false}},
       {BLXVersionCondition::Only({3}), {zero, zero, 3, 2, 1, true, false}},
       {BLXVersionCondition::Only({4, -1}), {zero, zero, 3, 2, 1, true, true}}},
      BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXMovingFramesParameters::BLXMovingFramesParameters() : BLXPluginParameters(VersionTable()) {}
BLXMovingFramesParameters::~BLXMovingFramesParameters() = default;

// Copies the settings of the first matching row. A version without a row, such as 9 or -7, ends at
// the fallback; only 9, being above the head, also writes the version-problem lines.
HRESULT BLXMovingFramesParameters::AdaptTo(short stored, BLXMovingFramesBehaviour& settings) {
  if (stored != -1 && stored > HeadVersion) WriteVersionProblem(stored, HeadVersion, 3);
  const auto& rows = VersionTable().rows;
  for (const auto& row : rows)
    if (row.versions.Matches(stored)) {
      settings = row.settings;
      return S_OK;
    }
  settings = rows.back().settings;  // the head's values
  return S_OK;
}

// The object is its own settings target, since it derives from the behaviour; the passed component
// is not used.
HRESULT BLXMovingFramesParameters::AdaptParametersToCurrentVersion(const BLXOperatorComponentParameters*) {
  return AdaptTo(GetVersion(), *this);
}

BLXPluginDataLocalization* BLXMakeMovingFramesDataLocalization() {
  return BLXPluginDataLocalization::Make(
      {{BLXVersionCondition::Any(), [](BLXDataMappingParameters& d) { d.DisableReparametrization(); }}});
}

int BLXMovingFramesStateOfKernelError(int number) {
  if (number <= 0) return kKernelFailureState;
  // For example 102 lies in the range and gives 26 + (102 - 100) = 28, while 1 and 104 fall
  // through to 31.
  if (number >= kFirstNumberedError && number <= kLastNumberedError)
    return kFirstNumberedState + (number - kFirstNumberedError);
  return kOtherKernelErrorState;
}

BLXMovingFramesCoupling BLXMovingFramesCouplingOf(int mode) {
  // Negative modes are caught before the switch and get the values of mode 2; otherwise they would
  // reach the default, which belongs to 4 and above.
  if (mode < 0) return {-1, 1, 2, 1, 1};
  switch (mode) {
    case 0:
      return {-1, 1, 0, 0, 0};
    case 1:
      return {-1, 1, 1, 1, 1};
    case 2:
      return {-1, 1, 2, 1, 1};
    case 3:
      return {2, 0, 0, 1, 1};
    default:
      return {2, 0, 2, 1, 1};
  }
}

void BLXMovingFramesTolerances(bool useMinKink, double minKink, double tolerances[4]) {
  const double k = useMinKink ? minKink : 0.0;
  tolerances[0] = 0.02;
  // The kink can only tighten this tolerance: 0.005 gives 0.005, while 0.05, 0 and -0.5 all give
  // 0.01. The last entry keeps k as it is, even when negative.
  tolerances[1] = k > 0.0 && k < 0.01 ? k : 0.01;
  tolerances[2] = 0.0;
  tolerances[3] = k;
}
