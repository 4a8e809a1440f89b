// Skinning a grid of section points into one B-spline surface.
#include "KorBtSkin.h"

#include <algorithm>

#include "KelCgFit.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorSbQrtBSpline.h"

namespace {
// Interpolates each column k of across[i][k] over the sections i (cubic, or
// linear for two sections; point i at i / (n - 1)); with weights the columns
// are interpolated in homogeneous coordinates.
KorCgSplineSurface* korbt_skin_columns(const std::vector<std::vector<Kor3dPoint>>& across,
                                       const std::vector<std::vector<double>>* weights,
                                       const KorSbQrtBSpline& basis_v) {
  const int n_u = static_cast<int>(across.size());
  if (n_u < 2) return nullptr;
  const int du = n_u == 2 ? 1 : std::min(3, n_u - 1);
  KorSbQrtBSpline basis_u;
  const std::size_t n_k = across[0].size();
  std::vector<std::vector<Kor3dPoint>> net(n_k);
  std::vector<std::vector<double>> net_w(weights ? n_k : 0);
  auto interpolate = [&](const KorArray<Kor3dPoint>& column, std::vector<Kor3dPoint>& out, bool keep_basis) {
    KorCgSplineCurve* c = nullptr;
    if (KelCgCrvConvertPolygonToSpline(column, c, du).failed()) return false;
    KorArray<Kor3dPoint> poles;
    c->get_control_points(poles);
    out.assign(poles.begin(), poles.end());
    if (keep_basis) basis_u = KorSbQrtBSpline(c->basis());
    delete c;
    return true;
  };
  for (std::size_t k = 0; k < n_k; ++k) {
    KorArray<Kor3dPoint> column, column_w;
    for (int i = 0; i < n_u; ++i) {
      if (across[i].size() != n_k) return nullptr;
      const double w = weights ? (*weights)[i][k] : 1.0;
      column.append(Kor3dPoint(across[i][k].vector() * w));
      if (weights) column_w.append(Kor3dPoint(w, 0.0, 0.0));
    }
    if (!interpolate(column, net[k], k == 0)) return nullptr;
    if (weights) {
      std::vector<Kor3dPoint> w;
      if (!interpolate(column_w, w, false)) return nullptr;
      for (std::size_t i = 0; i < w.size(); ++i) {
        if (!(w[i].x() > 0.0)) return nullptr;
        net_w[k].push_back(w[i].x());
        net[k][i] = Kor3dPoint(net[k][i].vector() / w[i].x());
      }
    }
  }
  KorArray<Kor3dPoint> points;  // u fastest
  KorArray<double> point_weights;
  for (std::size_t k = 0; k < n_k; ++k) {
    for (const Kor3dPoint& p : net[k]) points.append(p);
    if (weights)
      for (double w : net_w[k]) point_weights.append(w);
  }
  auto* surface = new KorCgSplineSurface();
  if (surface->set(basis_u, basis_v, points, weights ? &point_weights : nullptr, true).failed()) {
    delete surface;
    return nullptr;
  }
  return surface;
}
}  // namespace

KorCgSplineSurface* korbt_skin(const std::vector<Kor3dPoint>& q, int n_u, int n_v) {
  if (n_u < 2 || n_v < 2 || q.size() != static_cast<std::size_t>(n_u) * static_cast<std::size_t>(n_v)) return nullptr;
  const int dv = std::min(3, n_v - 1);
  std::vector<std::vector<Kor3dPoint>> across(n_u);
  KorSbQrtBSpline basis_v;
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
  return korbt_skin_columns(across, nullptr, basis_v);
}

KorCgSplineSurface* korbt_skin_sections(const std::vector<Kor3dPoint>& poles, const std::vector<double>* weights,
                                        int n_u, const KorSbQrtBSpline& basis_v) {
  if (n_u < 2 || !basis_v.is_valid()) return nullptr;
  const std::size_t n_k = basis_v.n_coeff();
  if (poles.size() != n_k * static_cast<std::size_t>(n_u) || (weights && weights->size() != poles.size()))
    return nullptr;
  std::vector<std::vector<Kor3dPoint>> across(n_u);
  std::vector<std::vector<double>> across_w(weights ? n_u : 0);
  for (int i = 0; i < n_u; ++i) {
    across[i].assign(poles.begin() + i * n_k, poles.begin() + (i + 1) * n_k);
    if (weights) across_w[i].assign(weights->begin() + i * n_k, weights->begin() + (i + 1) * n_k);
  }
  return korbt_skin_columns(across, weights ? &across_w : nullptr, basis_v);
}
