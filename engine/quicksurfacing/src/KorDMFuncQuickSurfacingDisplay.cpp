// Quick surfacing: the display of knots, normals, connections, faces and
// connection directions. Not built yet: nothing is shown.
#include "KorDMFuncQuickSurfacing.h"

void KorDMFuncQuickSurfacing::draw() {}
