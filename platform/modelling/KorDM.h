// Shared enumerations of the modelling layer and the engine: object roles,
// modelling modes, modification kinds, view levels, pick modes and types and
// continuity levels.
#pragma once

namespace KorDM {

// Role of an object in an object set: 1 objects to modify, 2 references,
// 3 projection objects (0: none).
using ObjectType = int;
// Modelling mode of an object's geometry: 0 plain, 2 a face worked through
// its half-edge objects.
using ModelMode = int;
// Kind of change passed from an object to its sets, modifiers and creators.
using ModificationType = int;
// Level of detail of an object's display; 0 hides it.
using ViewLevel = int;
// How a pick searches (the search accelerator's pick modes, KorDMFastOps):
// 0 any object, 1 any object with border answers flagged, 2 surfaces, faces
// and meshes, 3 curves and polygons.
using PickMode = int;
// A registration kind of a pickable object (5: every surface, face and mesh).
using PickType = int;
// Continuity levels of a connection (1 reset / G0 requested, higher stronger).
using PosInfo = int;
using TanInfo = int;
using CurInfo = int;
using TorInfo = int;
// Curve end of a connection: 2 start, 3 end (0 none).
using CrvParInfo = int;
// Surface edge of a connection: 1 v-min, 2 u-max, 3 v-max, 4 u-min, 5 a face
// boundary given by a surface curve (0 none).
using SrfEdgeInfo = int;

}  // namespace KorDM
