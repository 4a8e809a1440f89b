// The orientation of a face's parameter box according to two boundary wires
// (modelling-geometry layer): map_surface_orientation_according_to_edges
// tells, for the four corner distances of a variable offset given in the order
// that two wires fix, which corner slot of the face's parameter box each one
// belongs to.
#pragma once

#include "KorModellingExport.h"
#include "KorResult.h"

class KorBrShell;
class KorBrWire;

// The shell's first face carries the corners: the four corners of its
// parameter box (the uv box of its boundary), in the kernel's corner order
// (KorGt::CornerSlot: 0 (umin,vmin), 1 (umin,vmax), 2 (umax,vmax),
// 3 (umax,vmin)). Each wire runs along one side of that box from one corner to
// the next; the U wire marks the first direction and the V wire the second.
// Their ends fix the order of the corner distances:
//   distance 1  the corner the two wires share (their common start)
//   distance 2  the other end of the U wire
//   distance 3  the other end of the V wire
//   distance 4  the remaining corner, opposite distance 1
// indices[k - 1] receives the corner slot of distance k. The wires may run
// either way along their sides and either may lie along u or v of the face.
//
// A wire end belongs to the corner nearest to it when it lies within the
// corner tolerance: 1e-3 model units, or 1e-6 of the corners' box diagonal
// when that is larger.
//
// Result: normal when the four indices are 0..3 each once. A warning (indices
// still set) when a wire's inner points leave the side between its corners
// by more than the corner tolerance. Failed, with all four indices set to -1,
// when the shell, its first face, the face's surface or a wire is missing, a
// wire has no end points, the face's corners are not four distinct points,
// a wire end touches no corner, a wire joins two corners that are not
// neighbours on the box (or one corner to itself), or the wires do not share
// exactly one corner.
KOR_MODELLING_API KorResult map_surface_orientation_according_to_edges(const KorBrShell* shell, const KorBrWire* u_wire,
                                                                       const KorBrWire* v_wire, int indices[4]);
