// The product's diagnosis framework (stand-in): the diagnosis-function factory
// of a part's feature container and the head-impact diagnosis function.
//
// A diagnosis function is a feature of the part whose update runs a diagnosis
// operator; the factory makes one for a diagnosis kind (the kind's component
// key). The head-impact function (late type "BLXDiagHeadImpactLT") answers
// BLXIAttributeAccess, BLXIPropertyAccess and BLXISelection:
//
//   main component (IID_BLXIDiagFunction, the null component identifier):
//     Boolean 0 "LengthEnabled", 1 "SeparateEnabled", 2 "IndividualEnabled"
//     spec-object list 0 "SeparateObjects" (selection set 1),
//                      1 "IndividualObjects" (selection set 2)
//     parameter list 0 "SeparateDistances", 1 "IndividualDistances" (lengths)
//     integer list 0 "MeshVertexCounts" (output), 1 "InvertShellFlags",
//                  2 "SeparateOrientation", 3 "IndividualOrientation"
//     double list 0 "VertexValues" (output)
//   component IID_BLXIDiagHeadImpact:
//     spec-object list 0 "Objects" (selection set 0)
//     parameter 0 "Length" 10 mm, 1 "Tolerance" 0.1 mm, 2 "Radius" 80 mm,
//               3 "CurvatureRadius" 10 mm
//   properties: Boolean 0 "SharpBend", 1 "Edge" (false); 32-bit integer 0
//     "IgnoredFaces" (0).
//
// Update (BLXCLAKorDiagHeadImpact through the operator factory): the object
// (exactly one; none or more is input error 2), Booleans 0 to 2 as the
// length, separate and individual switches, parameters 0 to 3 as length,
// tolerance, radius and curvature radius, spec-object lists 0 and 1 with
// parameter lists 0 and 1 and integer lists 2 and 3 as the separate and
// individual bodies, distances and orientation flags (an orientation flag
// other than 0 reverses that body), integer list 1 as the shells' invert
// flags, paired with the object's foot point (BLXDiagShellFootPoint): -1
// analyses the shell that holds it from its other side. The meshes become the result, the vertex values and counts
// integer list 0 and double list 0, the ignored-face count integer property 0.
#pragma once

#include "BLXDiagnosisExport.h"
#include "BLXFeaturePropertyBase.h"
#include "BLXIAttributeAccess.h"

#define DRX_GUID(name, text) BLX_DIAGNOSIS_API DRX_GUID_DECLARE(name, text)
#include "BLXDiagnosisIdentifiers.def"
#undef DRX_GUID

// Component keys (no methods).
class BLX_DIAGNOSIS_API BLXIDiagFunction : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagFunction)
};
class BLX_DIAGNOSIS_API BLXIDiagHeadImpact : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagHeadImpact)
};

// The diagnosis-function factory of a feature container.
class BLX_DIAGNOSIS_API BLXIDiagFunctionFactory : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagFunctionFactory)
 public:
  // A new diagnosis function of the kind `kind` (its component key) in the
  // container's part; null for an unknown kind or a failed creation. The two
  // further arguments are reserved and must be null.
  virtual DRXBaseUnknown_var CreateDiagFunction(const IID& kind, DRXBaseUnknown* reserved1,
                                                DRXBaseUnknown* reserved2) = 0;
};
DRX_DECLARE_HANDLE(BLXIDiagFunctionFactory)

namespace BLXDiagHeadImpactAttributes {
// Main component.
constexpr int LengthEnabled = 0, SeparateEnabled = 1, IndividualEnabled = 2;
constexpr int SeparateObjects = 0, IndividualObjects = 1;
constexpr int SeparateDistances = 0, IndividualDistances = 1;
constexpr int MeshVertexCounts = 0, InvertShellFlags = 1, SeparateOrientation = 2, IndividualOrientation = 3;
constexpr int VertexValues = 0;
// Component IID_BLXIDiagHeadImpact.
constexpr int Objects = 0;
constexpr int Length = 0, Tolerance = 1, Radius = 2, CurvatureRadius = 3;
// Properties.
constexpr int SharpBend = 0, Edge = 1;
constexpr int IgnoredFaces = 0;
}  // namespace BLXDiagHeadImpactAttributes

// The foot point of an object's shell: the middle of the uv range of its first
// face, with the face normal there (unit, the face's own orientation); false
// when the object has no face or the normal is undefined there.
BLX_DIAGNOSIS_API bool BLXDiagShellFootPoint(DRXBaseUnknown* object, DRXMathPoint& point, DRXMathVector& normal);

// Makes the head-impact kind known (idempotent; loading the library does it).
BLX_DIAGNOSIS_API bool BLXRegisterDiagHeadImpact();
