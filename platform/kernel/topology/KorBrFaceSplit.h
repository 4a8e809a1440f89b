// Splitting a trimmed face along isolines of its surface, and the uv
// resolution of a face.
//
// KorGt_split_face_at_isolines cuts the face along each isoline in turn (kind
// 0: u = value, kind 1: v = value) into new faces (owned by the caller), each
// on its own copy of the surface restricted to its side of the line (spline
// and plane surfaces keep their parametrisation; a Bezier surface is taken in
// spline form first). Pieces come in the order: the side below the value,
// then the side above. The face itself is not changed. The outer loop must
// cross each isoline exactly twice; inner loops (holes) must not cross it and
// go with the side that holds them. Failures (nothing handed out): no face, a
// value that is not finite, an isoline that misses the face (0 crossings),
// more than two crossings, a hole the line crosses, a piece that fails the
// face checks (folded or collapsed).
#pragma once

#include "KorArray.h"
#include "KorResult.h"
#include "KorTopologyExport.h"
#include "KorUVPar.h"

class KorBrFace;

struct KorGtIsoline {
  int kind = 0;  // KorSurfaceParConst: 0 u constant, 1 v constant
  double value = 0.0;
};

// `keep_input` and `trimmed` are kept for callers; the face is never changed
// and every piece is trimmed.
KOR_TOPOLOGY_API KorResult KorGt_split_face_at_isolines(const KorBrFace* face, const KorArray<KorGtIsoline>& isolines,
                                                        KorArray<KorBrFace*>& pieces, bool keep_input = false,
                                                        bool trimmed = true);

// The uv steps that move a point of the face's surface by at most the model's
// same-point tolerance (1e-6): tolerance divided by the largest first
// derivative in u respectively v, sampled on a 9 x 9 grid of the surface's
// range; (0, 0) without surface.
KOR_TOPOLOGY_API KorUVVec KorBrFace_uv_resolution(const KorBrFace& face);
