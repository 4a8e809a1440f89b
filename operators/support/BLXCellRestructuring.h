// ApplyCellRestructuring: the cell restructuring an operator applies to its
// result container before the result body is built.
//
// Disabled (GetCellRestructuringEnabled() false): nothing happens, 0.
//
// Enabled, the stand-in does the least that is sound: it keeps every cell as
// it is (each result face stays one cell on its own surface; no cells are
// split or merged, so no entity changes and the dependency recorder and the
// temporary container receive nothing) after checking that the request can
// be honoured:
//   - a result container is given                                   else -1
//   - the restructuring type is one of the kernel's: 0 none, 1 reduce
//     cells, 2 reduce and fuse cells                                 else -2
//   - every face of the result (bare or in a shell) carries a valid
//     surface, and every other member is valid                      else -3
//   - with the propagate-shell-normal flag set, every result shell's
//     normals are made to agree (KorBrShell::orientate_normal, mode 0) else -4
// A negative answer is also reported to the product assertion hook; the
// result container is left as it was, except for shells already oriented.
// Returns 0 when done.
#pragma once

#include "BLXOperatorSupportExport.h"

class BLXCellRestructuringParameters;
class KorBtContainer;
class KorObjectDependency;

BLX_OPERATOR_SUPPORT_API int ApplyCellRestructuring(KorBtContainer* resultContainer,
                                                    const BLXCellRestructuringParameters& parameters,
                                                    KorBtContainer* temporaryContainer,
                                                    KorObjectDependency* dependencyRecorder);
