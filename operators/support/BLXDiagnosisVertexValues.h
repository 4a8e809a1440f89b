// The vertex-output walk of the mesh diagnoses (head impact, flat regions of
// a shell and of a disc): the value the kernel's analysis left on each mesh
// vertex, mesh after mesh.
//
// For each mesh in order the value list grows by the mesh's number of
// vertices; its faces are walked in creation order and each face's vertices
// in cycle order; every vertex met for the first time in this mesh that
// carries a KorScDoubleAttrib writes its value (its absolute value when
// `absolute`) at the running position (1-based, across all meshes), which
// then advances. Entries past the last value written keep 0. The counts
// receive each mesh's number of vertices, in mesh order (null: not wanted).
// Null meshes count as meshes without vertices.
#pragma once

#include <vector>

#include "BLXOperatorSupportExport.h"
#include "DRXCollections.h"

class KorScMesh;

BLX_OPERATOR_SUPPORT_API void BLXCollectVertexValues(const std::vector<KorScMesh*>& meshes, bool absolute,
                                                     DRXRawColldouble& values, DRXRawCollint* counts);
