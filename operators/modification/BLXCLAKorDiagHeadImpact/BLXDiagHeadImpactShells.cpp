// Whether an analysed shell is inverted by its foot points and flags.
#include "BLXDiagHeadImpactShells.h"

#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorCgDistance.h"

bool IsShellInverted(const KorBrShell* shell, const KorArray<Kor3dPoint>& footPoints, const DRXRawCollint& flags) {
  if (!shell) return false;
  for (std::size_t i = 0; i < shell->n_faces(); ++i) {
    const KorBrFace* face = shell->face(i);
    if (!face || !face->geometry()) continue;
    for (std::size_t k = 0; k < footPoints.size(); ++k) {
      KorUVPar uv;
      double distance = 0.0;
      if (KorCg_distance(footPoints[k], face->geometry(), 1e-6, uv, nullptr, &distance).failed()) continue;
      if (distance > 1e-3 || !face->param_in_face(uv)) continue;
      // A flag list shorter than the points gives no flag: not inverted.
      const int position = static_cast<int>(k) + 1;
      return flags.IsValidPosition(position) && flags[position] == -1;
    }
  }
  return false;
}
