// Access of the library's own file-local code (body readers, mapping
// helpers) to the private record operations of KorXUtilities.
#pragma once

#include "KorXUtilities.h"

struct KorXRecordAccess {
  static short alloc_curve(KorMemory* memory, long n, short order, short rational, KorXBspCurve** out) {
    return KorXUtilities::alloc_KorXBspCurve(memory, n, order, rational, out);
  }
  static short alloc_surface(KorMemory* memory, long nu, long nv, short u_order, short v_order, short rational,
                             KorXBspSurface** out) {
    return KorXUtilities::alloc_KorXBspSurface(memory, nu, nv, u_order, v_order, rational, out);
  }
};
