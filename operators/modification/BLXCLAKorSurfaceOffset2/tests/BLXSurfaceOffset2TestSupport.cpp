// Fixtures and measurements of the surface-offset operator tests.
#include "BLXSurfaceOffset2TestSupport.h"

#include <cmath>

#include "BLXCreateTopologicalOperator.h"
#include "BLXKorBody.h"
#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorSbQrtBSpline.h"

namespace SurfaceOffset2Test {
KorBrFace* MakeQuarterCylinderFace(double radius, double height) {
  const KorSbQrtBSpline u(2, {0.0, 1.0}, {3, 3});
  const KorSbQrtBSpline v(1, {0.0, 1.0}, {2, 2});
  const double w = std::sqrt(0.5);
  KorArray<Kor3dPoint> points;
  KorArray<double> weights;
  for (double z : {0.0, height}) {
    points.append(Kor3dPoint(radius, 0.0, z));
    points.append(Kor3dPoint(radius, radius, z));
    points.append(Kor3dPoint(0.0, radius, z));
    weights.append(1.0);
    weights.append(w);
    weights.append(1.0);
  }
  return new KorBrFace(new KorCgSplineSurface(u, v, points, &weights, true), true);
}

BLXBody_var ShellBody(DRXGeoFactory* factory, KorBrFace* face, unsigned char orientation) {
  KorBrShell* shell = nullptr;
  KorBrShellOptions options;
  options.orientate = false;
  if (KorBr_CreateShell(face, shell, &options).failed() || !shell) {
    delete face;
    return nullptr;
  }
  shell->face(0)->set_orientation(orientation);
  KorCgEntity* entity = shell;
  DRXGeoFactory_var f(factory);
  BLXBody_var body;
  if (FAILED(BLXCreateBodyFromEntity(f, entity, body))) delete entity;
  return body;
}

BLXBody_var WireBody(DRXGeoFactory* factory, const KorCgSurface* surface, int kind, double value, bool reversed) {
  KorCgCurve* curve = nullptr;
  if (!surface || surface->extract_isoparametric_curve(kind, value, curve).failed() || !curve) return nullptr;
  if (reversed) curve->reverse();
  KorArray<KorCgCurve*> curves;
  curves.append(curve);
  KorArray<KorBrWire*> wires;
  if (KorBr_CreateWires(curves, wires, 1e-6, 0).failed() || wires.size() != 1) {
    delete curve;
    return nullptr;
  }
  KorCgEntity* entity = wires[0];
  DRXGeoFactory_var f(factory);
  BLXBody_var body;
  if (FAILED(BLXCreateBodyFromEntity(f, entity, body))) delete entity;
  return body;
}

BLXBody_var BareFacesBody(DRXGeoFactory* factory, KorBrFace* first, KorBrFace* second) {
  KorBtContainer* container = new KorBtContainer();
  container->add_member(first);
  container->add_member(second);
  DRXGeoFactory_var f(factory);
  BLXBody_var body;
  if (FAILED(BLXCreateBodyFromContainer(f, container, body))) KorBt_destroy_container(container);
  return body;
}

BLXBody_var CubeBody(DRXGeoFactory* factory) {
  KorCgEntity* entity = KorBrTest_make_unit_cube();
  DRXGeoFactory_var f(factory);
  BLXBody_var body;
  if (FAILED(BLXCreateBodyFromEntity(f, entity, body))) delete entity;
  return body;
}

int ShellCount(const BLXBody* body) {
  const KorBtContainer* container = BLXGetBodyContainer(body);
  int count = 0;
  if (container)
    for (KorCgEntity* member : *container)
      if (dynamic_cast<KorBrShell*>(member)) ++count;
  return count;
}

BLXISurfaceOffset2Operator_var CreateOperator(DRXGeoFactory* factory, DRXSoftwareConfiguration* configuration) {
  DRXTopData topData(configuration);
  DRXGeoFactory_var f(factory);
  BLXITopologicalOperator_var op;
  if (FAILED(BLXCreateTopologicalOperator(IID_BLXISurfaceOffset2Operator, op, f, &topData)) || !op) return nullptr;
  return BLXISurfaceOffset2Operator_var(op.get());
}

BLXITopologicalOperator_var Base(BLXISurfaceOffset2Operator* op) {
  return BLXITopologicalOperator_var(op);
}

Kor3dPoint ExactOffset(const KorCgSurface& surface, const KorUVPar& uv, double distance) {
  Kor3dPoint p;
  Kor3dVector du;
  Kor3dVector dv;
  surface.evaluate(uv, &p, &du, &dv);
  return p + (du * dv).normalized() * distance;
}

Measured MeasureDeviation(const KorCgSurface& result, const KorCgSurface& input, const KorUVPar& lo, const KorUVPar& hi,
                          const std::function<double(const KorUVPar&)>& distance, int n) {
  Measured m;
  m.deviation = -1.0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / (n - 1), lo.v() + (hi.v() - lo.v()) * j / (n - 1));
      const Kor3dPoint r = result.position(uv);
      const double d = r.distance(ExactOffset(input, uv, distance(uv)));
      if (d > m.deviation) {
        m.deviation = d;
        m.position = r;
      }
    }
  }
  return m;
}
}  // namespace SurfaceOffset2Test
