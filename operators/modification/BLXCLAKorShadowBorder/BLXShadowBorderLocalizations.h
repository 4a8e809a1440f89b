// The two mapping localizations of the shadow-border operator, read against
// the stored version of its own component:
//   approximation   stored 0 or 1: cell fusion type 3, G1 angle tolerance
//                   0.01745329; stored 4 and above or head, when the
//                   transition quality is 2: G1 angle tolerance
//                   Kor3dResObj::same_angle_tol(), G2 relative tolerance 80;
//                   stored 2 and 3: nothing;
//   cell restructuring  stored 0 to 2: ignore the restructuring switch, no
//                   Bezier single-cell mode, no inheritance of target
//                   qualifiers; stored 3 and above or head: the reverse.
// Each returns a new localization (null when it cannot be allocated).
#pragma once

#include "BLXPluginLocalization.h"

BLXPluginApproximationLocalization* BLXMakeShadowBorderApproximationLocalization();
BLXPluginCellRestructuringLocalization* BLXMakeShadowBorderCellRestructuringLocalization();
