// KorGt_shell_center: the centre point of a shell: the point of the shell
// nearest its area centroid, with the face and the surface parameter where it
// lies. The one implementation behind the shell-assembly operator, the
// analysis KorGt_center for shells and the shell inspections.
//
// The centroid is the area-weighted mean of the faces, each face sampled at
// the centres of a 24 x 24 grid over its uv box (cells whose centre lies
// outside the face's boundary are left out), weighted by |Su x Sv|. The
// nearest sample is refined by Gauss-Newton steps on its face's surface
// (kept in the face's uv box and inside its boundary).
// Face null (point at the origin) for a null shell, a shell without faces or
// one whose sampled area is zero; the KorResult form fails then and leaves
// its outputs untouched.
#pragma once

#include "Kor3d.h"
#include "KorOperatorsExport.h"
#include "KorResult.h"
#include "KorUVPar.h"

class KorBrFace;
class KorBrShell;

KOR_OPERATORS_API Kor3dPoint KorGt_shell_center(const KorBrShell* shell, KorBrFace*& face, KorUVPar& uv);
KOR_OPERATORS_API KorResult KorGt_shell_center(const KorBrShell* shell, KorBrFace*& face, KorUVPar& uv,
                                               Kor3dPoint& point);
