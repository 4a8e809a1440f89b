// Shapes for the pick-context tests: a bicubic 6 x 5 control grid, a cubic
// curve, a polygon and a small triangulated scan mesh.
#pragma once

#include <cmath>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorSbQrtBSpline.h"
#include "KorSc.h"

// A bicubic spline surface with 6 x 5 control points: control point (i, j)
// at (2i + 0.3 j, 1.5 j, z(i, j)) with a gentle, uneven z, over [0, 1]^2.
inline KorCgSplineSurface* pick_test_grid(double shift = 0.0) {
  const KorSbQrtBSpline basis_u(3, KorInterval(0.0, 1.0), 4, 1);
  const KorSbQrtBSpline basis_v(3, KorInterval(0.0, 1.0), 3, 1);
  KorArray<Kor3dPoint> points;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 6; ++i)
      points.append(Kor3dPoint(2.0 * i + 0.3 * j + shift, 1.5 * j, 0.4 * std::sin(0.9 * i + 0.4 * j)));
  return new KorCgSplineSurface(basis_u, basis_v, points, nullptr, true);
}

// A cubic spline curve with 6 control points in the plane z = 5 (x from 0 to 10).
inline KorCgSplineCurve* pick_test_cubic(double z = 5.0) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 4, 1);
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < 6; ++i) points.append(Kor3dPoint(2.0 * i, 8.0 + (i % 2 ? 1.0 : -1.0), z));
  return new KorCgSplineCurve(basis, points);
}

// A polygon of five points in the plane z = -3.
inline KorCgPolygon* pick_test_polygon() {
  return new KorCgPolygon(KorArray<Kor3dPoint>{Kor3dPoint(0, -5, -3), Kor3dPoint(2, -4, -3), Kor3dPoint(4, -5.5, -3),
                                               Kor3dPoint(6, -4.5, -3), Kor3dPoint(8, -5, -3)});
}

// A scan of a tilted 4 x 4 vertex patch near x = 20 split into triangles.
inline KorScScan* pick_test_scan() {
  auto* scan = new KorScScan;
  KorArray<KorScVertex*> v;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) v.append(scan->create_vertex(Kor3dPoint(20.0 + i, j, 0.25 * i + 0.1 * j * j)));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      KorScVertex* a = v[4 * i + j];
      KorScVertex* b = v[4 * (i + 1) + j];
      KorScVertex* c = v[4 * (i + 1) + j + 1];
      KorScVertex* d = v[4 * i + j + 1];
      scan->create_face(KorArray<KorScVertex*>{a, b, c});
      scan->create_face(KorArray<KorScVertex*>{a, c, d});
    }
  return scan;
}

template <class T>
KorDMObject* pick_test_object(T* entity, KorCMCache* cache = nullptr) {
  KorCgEntity* e = entity;
  return new KorDMObject(e, cache);
}
