// KorBt_simplify_container_objects: a container whose shells have their
// faces merged where they join exactly (BLIXkorbt).
//
// Choices callers rely on:
// - Two faces of one shell merge when both have their natural boundary, lie
//   on non-rational spline (or Bezier) surfaces of the same degrees, carry the
//   same orientation flag, and meet along a whole iso-boundary: the end row
//   in u (or v) of one equals, pole for pole within the tolerance, the start
//   row of the other, whose basis across the joint is the same. The merged
//   surface runs the first surface's parameters on into the second's
//   (shifted), with the joint a breakpoint of multiplicity degree (C0, the
//   geometry unchanged). Merging repeats until no pair joins.
// - The result is a new container (owned by the caller): each shell as a new
//   shell of the merged and the remaining faces (copies, orientation flags
//   kept, not re-oriented), every other member copied.
// - merge_faces false copies the shells' faces unmerged. Failure (result
//   null) for a null source, a negative or non-finite tolerance or a shell
//   that cannot be rebuilt.
#pragma once

#include "KorOperatorsExport.h"
#include "KorResult.h"

class KorBrContainer;
class KorBtContainer;

KOR_OPERATORS_API KorResult KorBt_simplify_container_objects(const KorBrContainer* source, KorBtContainer*& result,
                                                             bool merge_faces, double tolerance);
