// Positions on faces and shells: the centre of a face or a shell and the
// closest point of a shell to a point (BLIXkorgt).
//
// Choices callers rely on:
// - The centre of a face is its point at the middle of the face's trimmed
//   parameter box (the box of its boundary loops; the surface's box for a
//   natural face); when that middle lies in a hole or outside the boundary it
//   is moved to the nearest inside point of the face (KorBrFace_GetInsideUv).
// - The centre of a shell is the point of its faces nearest to the area
//   centroid of the shell (the faces' areas integrated on a 24 x 24 grid over
//   each box, points outside the boundary left out), with its face: the
//   operators' KorGt_shell_center, whose failure this form reports.
// - KorGt_project_point: `trimmed` true searches each face within its
//   boundary (a foot that would leave the face is taken on the face's
//   boundary edges), false the whole underlying surfaces. `where` tells 0 for
//   a foot inside its face, 1 for a foot on the face's boundary. Ties go to
//   the face that comes first in the shell.
// Failures (outputs untouched): null or empty entities, faces without surface,
// a non-finite point, no face inside point, a shell of zero area.
#pragma once

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorBrFace;
class KorBrShell;

KOR_ANALYSIS_API KorResult KorGt_center(const KorBrFace* face, KorUVPar& uv, Kor3dPoint* point = nullptr);
KOR_ANALYSIS_API KorResult KorGt_center(const KorBrShell* shell, KorBrFace*& face, KorUVPar& uv,
                                        Kor3dPoint* point = nullptr);

KOR_ANALYSIS_API KorResult KorGt_project_point(const Kor3dPoint& point, const KorBrShell* shell, bool trimmed,
                                               Kor3dPoint& foot, KorBrFace*& face, KorUVPar& uv, int& where);
