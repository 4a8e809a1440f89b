// IsShellInverted: whether the analysed shell is to be approached from the
// other side. The first foot point that lies on a face of the shell (in face
// order, then point order) decides: inverted when its flag (same position,
// 1-based) is -1; a point without a flag, or no point on the shell at all,
// means not inverted. A point lies on a face when the closest point of the
// face's surface is within 1e-3 of it and inside the face.
#pragma once

#include "DRXCollections.h"
#include "Kor3d.h"
#include "KorArray.h"

class KorBrShell;

bool IsShellInverted(const KorBrShell* shell, const KorArray<Kor3dPoint>& footPoints, const DRXRawCollint& flags);
