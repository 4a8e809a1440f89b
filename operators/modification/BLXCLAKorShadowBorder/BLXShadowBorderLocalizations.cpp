// The shadow-border operator's mapping localizations as version tables.
#include "BLXShadowBorderLocalizations.h"

#include "Kor3dResObj.h"

// Each maker pairs version conditions with small actions that write one kind of mapping
// parameters, and hands the pairs to Make, whose result it returns. The actions capture nothing
// and change only the parameters passed in as m, so the two localizations share no state. A stored
// version that meets no condition, such as 2 for the approximation, leaves the mapping as it was.
BLXPluginApproximationLocalization* BLXMakeShadowBorderApproximationLocalization() {
  using Mapping = BLXApproximationMappingParameters;
  return BLXPluginApproximationLocalization::Make({{BLXVersionCondition::Between(0, 1),
                                                    [](Mapping& m) {
                                                      m.SetCellFusionType(3);
                                                      m.SetG1AngleTolerance(0.01745329);
                                                    }},
                                                   {BLXVersionCondition::FromOnAndHead(4), [](Mapping& m) {
                                                      // The quality is read when the action runs, so it
                                                      // must already be in the mapping by then. With
                                                      // another quality both tolerances keep their earlier
                                                      // values.
                                                      if (m.GetTransitionQuality() != 2) return;
                                                      m.SetG1AngleTolerance(Kor3dResObj::same_angle_tol());
                                                      m.SetG2RelativeTolerance(80);
                                                    }}});
}

BLXPluginCellRestructuringLocalization* BLXMakeShadowBorderCellRestructuringLocalization() {
  using Mapping = BLXCellRestructuringMappingParameters;
  return BLXPluginCellRestructuringLocalization::Make({{BLXVersionCondition::Below(3),
                                                        [](Mapping& m) {
                                                          m.EnableIgnoringCellRestructuringEnabledSwitch();
                                                          m.DisableUsageOfBezierSingleCellMode();
                                                          m.DisableInheritanceOfTargetQualifiersForAbsorption();
                                                        }},
                                                       {BLXVersionCondition::FromOnAndHead(3), [](Mapping& m) {
                                                          // This entry sets the same three switches as the one
                                                          // above, each the other way round, so the outcome
                                                          // does not depend on the mapping's earlier state.
                                                          // The ranges meet at 3 without gap or overlap.
                                                          m.DisableIgnoringCellRestructuringEnabledSwitch();
                                                          m.EnableUsageOfBezierSingleCellMode();
                                                          m.EnableInheritanceOfTargetQualifiersForAbsorption();
                                                        }}});
}
