// The kernel mesh library in one include: meshes and their elements,
// attributes, iterators, scan meshes, mesh operators, vertex grids, region
// selections and the test-only failure switch.
#pragma once

#include "KorScAttrib.h"
#include "KorScElements.h"
#include "KorScFailure.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScMeshOp.h"
#include "KorScRegionSelection.h"
#include "KorScScan.h"
#include "KorScVertexGrid.h"
