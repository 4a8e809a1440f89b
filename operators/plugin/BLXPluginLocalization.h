// Table-driven mapping localizations of the operator plug-ins. A plug-in
// writes each localization as rows (version condition of its own parameter
// component, change made through the mapping component's setters); Localize
// applies every row whose condition matches the stored version of the own
// component, in table order, and returns 0. A row may capture values copied
// from the operator's inputs when the localization is made.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "BLXApproximationMappingParameters.h"
#include "BLXAssertion.h"
#include "BLXCellRestructuringMappingParameters.h"
#include "BLXDataMappingParameters.h"
#include "BLXOpaqueOperationBehaviourParameters.h"
#include "BLXOperatorComponentParameters.h"
#include "BLXOperatorComponentParametersLocalization.h"
#include "BLXVersionCondition.h"
#include "DRXAllocation.h"

template <class LocalizationBase, class Component>
class BLXPluginLocalizationOf : public LocalizationBase {
  // Fixed report positions: identifiers that stored logs and tests rely on,
  // not line numbers; never renumber them.
  static constexpr int kAtMissingArgument = 35;

 public:
  struct Row {
    BLXVersionCondition versions;
    std::function<void(Component&)> change;
  };

  explicit BLXPluginLocalizationOf(std::vector<Row> rows) : rows_(std::move(rows)) {}

  HRESULT Localize(Component* component, const BLXOperatorComponentParameters* own) override {
    if (!component || !own) {
      BLXSoftAssertion(__FILE__, kAtMissingArgument);
      return E_FAIL;
    }
    const short version = own->GetVersion();
    for (const Row& row : rows_)
      if (row.versions.Matches(version) && row.change) row.change(*component);
    return S_OK;
  }

  // A new localization with these rows, or null when it cannot be allocated.
  static BLXPluginLocalizationOf* Make(std::vector<Row> rows) {
    return DRXNew<BLXPluginLocalizationOf>(std::move(rows));
  }

 private:
  std::vector<Row> rows_;
};

using BLXPluginApproximationLocalization =
    BLXPluginLocalizationOf<BLXApproximationMappingParametersLocalization, BLXApproximationMappingParameters>;
using BLXPluginCellRestructuringLocalization =
    BLXPluginLocalizationOf<BLXCellRestructuringMappingParametersLocalization, BLXCellRestructuringMappingParameters>;
using BLXPluginDataLocalization =
    BLXPluginLocalizationOf<BLXDataMappingParametersLocalization, BLXDataMappingParameters>;
using BLXPluginOpaqueBehaviourLocalization =
    BLXPluginLocalizationOf<BLXOpaqueOperationBehaviourParametersLocalization, BLXOpaqueOperationBehaviourParameters>;
