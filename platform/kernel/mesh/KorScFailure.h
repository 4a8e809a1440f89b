// Test-only failure injection of the mesh library: makes chosen future calls
// of a mesh operation fail as if their input had been refused (null or false
// with a failed KorResult saying "failure injected"), so that the error
// paths of callers can be tested. Process-wide, like the rest of the kernel
// single-threaded; off unless switched on.
#pragma once

#include "KorMeshExport.h"

enum class KorScFailPoint : int {
  CreateVertex = 0,
  CreateEdge,
  CreateFace,  // also replace_face
  RemoveVertex,
  RemoveEdge,
  RemoveFace,
  FindComponent,
  InitFeatureLines,
  ExtractFeatureLines,
  RetriangulateFace,
  Count_  // number of points, not a point
};

// After `skip` further calls of the operation succeed, the next `count` calls
// fail; later calls succeed again. A count of 0 switches the point off.
KOR_MESH_API void kor_sc_fail_next(KorScFailPoint point, int count, int skip = 0);
// Switches every point off.
KOR_MESH_API void kor_sc_fail_reset();
// Calls still to fail at the point.
KOR_MESH_API int kor_sc_pending_failures(KorScFailPoint point);

// Used by the library: whether this call of the operation is to fail (and
// counts it).
KOR_MESH_API bool kor_sc_injected_failure(KorScFailPoint point);
