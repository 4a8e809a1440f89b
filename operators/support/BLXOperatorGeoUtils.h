// BLXOperatorGeoUtils: geometric tests on host bodies with kernel content,
// for the operators. Named apart from the feature framework's geometry
// services (BLXGeoUtils of features/support), which share the process.
//
// CheckContinuity(object, level): level 2 (and above): in every shell of the
// body, the faces meet along their shared edges: each surface curve of every
// directed edge lies, at 9 samples, within the edge tolerance (the larger of
// the shell's and the edge's) of its edge's curve. Levels below 2 ask only
// for a body with kernel content. False for a null body, a body without
// kernel content, and a body holding anything but shells, faces, wires,
// edges, surfaces and curves (a mesh, for instance).
//
// FindCellPosition(reference, objects, kind, cell, member, sub): the 1-based
// position of a cell of the objects: cell = the object's position in the
// list, member = the position among the kernel container's members in order
// of addition, sub = the face of a shell or the edge of a wire (1 for a
// member that is itself a face or an edge). Objects and their cells are
// searched in order; the first match wins.
//   kind 2: the reference's first face (or, without a face, its first edge)
//           is numerically equal to the cell: faces agree at 5 x 5 samples of
//           the reference's uv box within 1e-6 (the cell's surface projected
//           there), edges at their ends and middle within 1e-6 (either way
//           round);
//   kind 1: the reference's first vertex (or the start of its first edge)
//           lies on the cell within 1e-6.
// False (positions untouched) when nothing matches or an input is missing.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorSupportExport.h"
#include "DRXCollections.h"

class BLX_OPERATOR_SUPPORT_API BLXOperatorGeoUtils {
 public:
  static bool CheckContinuity(const BLXBody* object, int level);
  static bool FindCellPosition(const BLXBody* reference, const DRXListValBLXBody_var& objects, int kind, int& cell,
                               int& member, int& sub);
};
