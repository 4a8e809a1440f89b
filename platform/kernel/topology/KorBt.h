// Kernel topology operators (KorBt): enumerations of the wire operators.
#pragma once

namespace KorBt {
// How far a wire extension reaches at one end of the wire.
enum WireExtendType {
  None = 0,               // the end is not extended
  ToFaceBoundary = 1,     // up to the boundary of the face the wire lies on
  ToShellBoundary = 2,    // up to the boundary of the shell
  ToSurfaceBoundary = 3,  // up to the boundary of the underlying surface
  ToObject = 4,           // up to a bounding entity
  ByValue = 5             // by a given length
};

// Continuity of an extension with the wire it extends.
enum WireContinuationType { G1_Continuation = 1, G2_Continuation = 2 };
}  // namespace KorBt
