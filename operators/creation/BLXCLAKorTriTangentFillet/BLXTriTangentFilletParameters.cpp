// The tri-tangent fillet operator's own component, its localization and the
// run's tables.
#include "BLXTriTangentFilletParameters.h"

#include <limits>

// The header expands the same list with the declaring macro; here it is expanded once more to
// define the identifiers. This belongs in one source file only.
#define DRX_GUID DRX_GUID_DEFINE
#include "BLXTriTangentFilletIdentifiers.def"
#undef DRX_GUID

namespace {
// Versions below the head's marker -1.
BLXVersionCondition TriTangentFilletBelowHead() {
  // Both ends belong to the range, so -2 is the highest version covered and -1 stays free for the
  // head.
  return BLXVersionCondition::Between(std::numeric_limits<short>::min(), -2);
}

constexpr int kTriTangentFilletKernelFailure = 5;
}  // namespace

const BLXTriTangentFilletParameters::Table& BLXTriTangentFilletParameters::VersionTable() {
  // A local static, built on the first call and shared by all instances, so constructing a
  // component does not depend on the initialization order of globals.
  static const Table table{&GUID_BLXTriTangentFilletParameters,
                           HeadVersion,
                           {{BLXVersionCondition::Only({0}), {true, 0}},
                            {BLXVersionCondition::Between(1, 2), {true, 1}},
                            {BLXVersionCondition::Only({3}), {true, 2}},
                            {BLXVersionCondition::Only({4}), {true, 4}},
                            {TriTangentFilletBelowHead(), {true, 1}}},
                           BLXUnknownVersionPolicy::AcceptEvery()};
  return table;
}

BLXTriTangentFilletParameters::BLXTriTangentFilletParameters() : BLXPluginParameters(VersionTable()) {}
BLXTriTangentFilletParameters::~BLXTriTangentFilletParameters() = default;

BLXPluginCellRestructuringLocalization* BLXMakeTriTangentFilletCellRestructuringLocalization() {
  // The two conditions together cover every version without overlap. Each function sets all three
  // switches, so the result does not depend on what the component held before.
  return BLXPluginCellRestructuringLocalization::Make(
      {{BLXVersionCondition::Only({0}) | TriTangentFilletBelowHead(),
        [](BLXCellRestructuringMappingParameters& c) {
          c.EnableIgnoringCellRestructuringEnabledSwitch();
          c.DisableInheritanceOfTargetQualifiersForAbsorption();
          c.DisableUsageOfBezierSingleCellMode();
        }},
       {BLXVersionCondition::FromOnAndHead(1), [](BLXCellRestructuringMappingParameters& c) {
          c.DisableIgnoringCellRestructuringEnabledSwitch();
          c.EnableInheritanceOfTargetQualifiersForAbsorption();
          c.EnableUsageOfBezierSingleCellMode();
        }}});
}

int BLXTriTangentFilletTransitionQuality(int gkValue) {
  switch (gkValue) {
    case 0:
      return 1;
    case 2:
      return 4;
    case 3:
      return 6;
    // GkValue 1 has no case of its own and shares this branch with unknown values such as 7.
    default:
      return 2;
  }
}

int BLXTriTangentFilletSegmentType(int parametrization) {
  switch (parametrization) {
    case 0:
      return 3;
    case 1:
      return 1;
    case 2:
      return 2;
    case 3:
      return 4;
    case 4:
      return 5;
    case 5:
      return 6;
    default:
      return 0;
  }
}

int BLXTriTangentFilletStateOfKernelError(int condition, const int* indicator) {
  int step = 0;
  // Without an indicator the step stays 0 and the plain code of the condition is returned.
  if (indicator) {
    switch (*indicator) {
      case 1:
      case 3:
      case 5:
      case 7:
        step = 1;
        break;
      case 2:
      case 4:
      case 6:
      case 8:
        step = 2;
        break;
      case 10:
        step = 3;
        break;
      case 11:
        step = 4;
        break;
      case 12:
        step = 5;
        break;
      default:
        step = 0;
        break;
    }
  }
  // The step is at most 5, so condition 5 covers 22 to 27 and condition 6 covers 28 to 33 without
  // overlap. A sixth step would make the two ranges collide.
  switch (condition) {
    case 4:
      return 21;
    case 5:
      return 22 + step;
    case 6:
      return 28 + step;
    default:
      return kTriTangentFilletKernelFailure;
  }
}

double BLXTriTangentFilletLargestDeviation(const KorArray<double>& values) {
  // A value that is not a number fails the comparison and is passed over. Values 0.2, 0.5 and 0.1
  // give 0.5.
  double largest = -1.0;
  for (double v : values)
    if (v > largest) largest = v;
  return largest;
}
