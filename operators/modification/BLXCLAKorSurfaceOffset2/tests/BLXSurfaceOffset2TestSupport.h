// Shared fixtures of the surface-offset operator tests: input bodies (a
// single-face shell of a planar square, a quarter cylinder, the bicubic bump
// face and the square with a hole; boundary wires along a face's sides; bodies
// that do not hold one face), the operator made through the operator factory
// against a model configuration, and the independent geometric measurements
// the tests compare the operator's outputs with.
#pragma once

#include <functional>

#include "BLXBody.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXITopologicalOperator.h"
#include "BLXKorBody.h"
#include "DRXSoftwareConfiguration.h"
#include "Kor3d.h"
#include "KorUVPar.h"

class KorBrFace;
class KorBrShell;
class KorCgSurface;

namespace SurfaceOffset2Test {
// A face on the quarter cylinder x^2 + y^2 = radius^2, x, y >= 0, 0 <= z <= height
// (exact rational quadratic in u, linear in v; normal pointing away from the axis).
KorBrFace* MakeQuarterCylinderFace(double radius, double height);

// A body holding a shell of the one face (taken over), whose orientation flag
// is then set to `orientation`.
BLXBody_var ShellBody(DRXGeoFactory* factory, KorBrFace* face, unsigned char orientation = 0);

// A body holding a wire along the isoparametric line of the face's surface:
// kind 1 keeps v = value (runs in u), kind 0 keeps u = value (runs in v);
// reversed makes it run the other way.
BLXBody_var WireBody(DRXGeoFactory* factory, const KorCgSurface* surface, int kind, double value, bool reversed);

// A body holding the faces themselves (taken over), without a shell.
BLXBody_var BareFacesBody(DRXGeoFactory* factory, KorBrFace* first, KorBrFace* second);
// A body holding the unit cube's shell of six faces.
BLXBody_var CubeBody(DRXGeoFactory* factory);

// The number of shells in a body's container.
int ShellCount(const BLXBody* body);

// The surface-offset operator made through the operator factory for a model
// that stored the own component at `stored` (-1: no entry), with the factory.
BLXISurfaceOffset2Operator_var CreateOperator(DRXGeoFactory* factory, DRXSoftwareConfiguration* configuration);
BLXITopologicalOperator_var Base(BLXISurfaceOffset2Operator* op);

// The exact offset S(uv) + d N(uv) of a surface (unit normal Su x Sv).
Kor3dPoint ExactOffset(const KorCgSurface& surface, const KorUVPar& uv, double distance);

// Largest parameter-matched distance |R(uv) - (S(uv) + d(uv) N(uv))| over an
// n x n grid of the uv box [lo, hi], and where on R it occurs.
struct Measured {
  double deviation = 0.0;
  Kor3dPoint position;
};
Measured MeasureDeviation(const KorCgSurface& result, const KorCgSurface& input, const KorUVPar& lo, const KorUVPar& hi,
                          const std::function<double(const KorUVPar&)>& distance, int n);
}  // namespace SurfaceOffset2Test
