// Skinning a grid of section points into one B-spline surface.
#include "KorBtSkin.h"

#include <algorithm>

#include "KelCgFit.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

KorCgSplineSurface* korbt_skin(const std::vector<Kor3dPoint>& q, int n_u, int n_v) {
  if (n_u < 2 || n_v < 2 || q.size() != static_cast<std::size_t>(n_u) * static_cast<std::size_t>(n_v)) return nullptr;
  const int dv = std::min(3, n_v - 1);
  const int du = n_u == 2 ? 1 : std::min(3, n_u - 1);
  std::vector<std::vector<Kor3dPoint>> across(n_u);
  KorSbQrtBSpline basis_v, basis_u;
  for (int i = 0; i < n_u; ++i) {
    KorArray<Kor3dPoint> row;
    for (int j = 0; j < n_v; ++j) row.append(q[i * n_v + j]);
    KorCgSplineCurve* c = nullptr;
    if (KelCgCrvConvertPolygonToSpline(row, c, dv).failed()) return nullptr;
    KorArray<Kor3dPoint> poles;
    c->get_control_points(poles);
    across[i].assign(poles.begin(), poles.end());
    if (i == 0) basis_v = KorSbQrtBSpline(c->basis());
    delete c;
  }
  const std::size_t n_k = across[0].size();
  std::vector<std::vector<Kor3dPoint>> net(n_k);
  for (std::size_t k = 0; k < n_k; ++k) {
    KorArray<Kor3dPoint> column;
    for (int i = 0; i < n_u; ++i) column.append(across[i][k]);
    KorCgSplineCurve* c = nullptr;
    if (KelCgCrvConvertPolygonToSpline(column, c, du).failed()) return nullptr;
    KorArray<Kor3dPoint> poles;
    c->get_control_points(poles);
    net[k].assign(poles.begin(), poles.end());
    if (k == 0) basis_u = KorSbQrtBSpline(c->basis());
    delete c;
  }
  KorArray<Kor3dPoint> points;  // u fastest
  for (std::size_t k = 0; k < n_k; ++k)
    for (const Kor3dPoint& p : net[k]) points.append(p);
  auto* surface = new KorCgSplineSurface();
  if (surface->set(basis_u, basis_v, points, nullptr, true).failed()) {
    delete surface;
    return nullptr;
  }
  return surface;
}
