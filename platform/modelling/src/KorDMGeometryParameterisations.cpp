// The modelling-geometry layer's parameterisations, the directions of
// parameters and the parameters of key points.
#include "KorDMGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <typeinfo>
#include <utility>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgControlPointSurface.h"
#include "KorCgJets.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometryInternal.h"
#include "KorHashMap.h"
#include "KorJournal.h"
#include "KorSbQrtBSpline.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

// ---- parameterisations -------------------------------------------------------------------------

namespace {

// Derives spline bases from curves and surfaces, computes normals and tangents at a parameter, and
// turns key points into parameters. The curve and surface key points get a basis from base_3d,
// base_u or base_v, take the Greville abscissa at their index and wrap it in a new parameter
// object. Bases and parameters are handed out as raw pointers that the caller must delete, and
// null means that none could be made. The direction methods skip outputs passed as null and return
// false if a requested one could not be supplied.
KorSbQrtBSpline* linear_basis(double start, double end) {
  if (!(end > start) || !std::isfinite(start) || !std::isfinite(end)) return nullptr;
  // Doubled end knots give start, start, end, end, hence two coefficients whose Greville abscissae
  // are start and end.
  auto* basis = new KorSbQrtBSpline(1, {start, end}, {2, 2});
  if (basis->is_valid()) return basis;
  delete basis;
  return nullptr;
}

const KorCgSurface* surface_of_entity(const KorCgEntity* entity) {
  if (const KorCgSurface* surface = as_surface(entity)) return surface;
  if (const KorBrFace* face = KorBrFace::cast(const_cast<KorCgEntity*>(entity))) return face->geometry();
  return nullptr;
}

KorSbQrtBSpline* surface_base(const KorCgEntity* entity, bool u) {
  const KorCgSurface* surface = surface_of_entity(entity);
  if (!surface) return nullptr;
  // A control-point surface hands out a copy of its own basis, so coefficient indices match its
  // control points. Any other surface gets a two-coefficient linear basis over its range.
  if (const auto* control = dynamic_cast<const KorCgControlPointSurface*>(surface))
    return new KorSbQrtBSpline(u ? control->basis_u() : control->basis_v());
  const KorInterval range = u ? surface->range_u() : surface->range_v();
  return linear_basis(range.start(), range.end());
}

}  // namespace

bool is_control_point_curve(const KorCgEntity* entity) {
  return dynamic_cast<const KorCgControlPointCurve*>(entity) != nullptr;
}

KorSbQrtBSpline* base_u(const KorCgEntity* surface) {
  return surface_base(surface, true);
}

KorSbQrtBSpline* base_v(const KorCgEntity* surface) {
  return surface_base(surface, false);
}

// The two unnamed doubles have no effect. A surface curve yields the basis of its uv curve, and a
// curve of no listed kind gets a basis only if it has degree 1 and is not periodic.
KorSbQrtBSpline* base_3d(const KorCgEntity* curve, double, double) {
  if (const auto* surface_curve = KorBrSurfaceCurve::cast(curve))
    return surface_curve->n_control_points() ? new KorSbQrtBSpline(surface_curve->uv_curve().basis()) : nullptr;
  if (const auto* control = dynamic_cast<const KorCgControlPointCurve*>(curve))
    return control->is_valid() ? new KorSbQrtBSpline(control->basis()) : nullptr;
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve)) {
    const std::size_t n = polygon->n_points();
    if (n < 2) return nullptr;
    KorArray<double> bps;
    KorArray<int> mults;
    for (std::size_t i = 0; i < n; ++i) {
      bps.append(static_cast<double>(i));
      // The doubled ends make the coefficients match the points: three points give breakpoints 0,
      // 1, 2 with multiplicities 2, 1, 2, so five knots and three coefficients.
      mults.append(i == 0 || i + 1 == n ? 2 : 1);
    }
    return new KorSbQrtBSpline(1, bps, mults);
  }
  if (const auto* line = dynamic_cast<const KorCgCurve*>(curve))
    if (line->degree() == 1 && !line->periodic()) return linear_basis(line->start_param(), line->end_param());
  return nullptr;
}

// ---- directions of parameters, parameters of key points --------------------------------------

namespace {

// The Greville abscissa of coefficient i of a basis (null basis or index
// beyond it: false).
bool greville_of(const KorSbQrtBSpline* basis, int i, double& value) {
  if (!basis || i < 0 || static_cast<std::size_t>(i) >= basis->n_coeff()) return false;
  const int p = basis->degree();
  const double* knots = basis->knots();
  // Degree 0 has no knots to average, and the division by p below would be by zero.
  if (p <= 0) {
    value = knots[i];
    return std::isfinite(value);
  }
  double sum = 0.0;
  // Averages the p knots after knot i: for degree 2 and knots 0, 0, 0, 1, 1, 1, coefficient 1
  // gives (0 + 1) / 2 = 0.5.
  for (int k = 1; k <= p; ++k) sum += knots[i + k];
  value = sum / p;
  return std::isfinite(value);
}

bool unit_into(const Kor3dVector& v, Kor3dVector* out) {
  const double l = v.length();
  // The negated test also catches NaN; on failure *out keeps its old value.
  if (!(l > 0.0) || !std::isfinite(l)) return false;
  *out = v * (1.0 / l);
  return true;
}

}  // namespace

bool KorDMCurvePar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  const KorCgCurve* curve = as_curve(&entity);
  if (!curve || !std::isfinite(t_)) return false;
  if (tangent) *tangent = curve->derivative(t_, 1);
  // No normal is defined for a curve here, so requesting one returns false even though the tangent
  // has already been written.
  return normal == nullptr;
}

bool KorDMPolygonPar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(&entity);
  const std::size_t n = polygon ? polygon->n_points() : 0;
  if (n < 2 || index_ < 0 || static_cast<std::size_t>(index_) >= n) return false;
  // The last point has no segment after it and borrows the one before: of 4 points, index 3 uses
  // the direction from point 2 to point 3.
  const std::size_t i = std::min(static_cast<std::size_t>(index_), n - 2);
  if (tangent) *tangent = polygon->get_point(i + 1) - polygon->get_point(i);
  return normal == nullptr;
}

bool KorDMSurfacePar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  // The tangent is the first derivative in u, since it is passed in the place of xu.
  return srf_evaluate(entity, nullptr, normal, tangent, nullptr);
}

bool KorDMMeshPar::evaluate_directions(const KorCgEntity& entity, Kor3dVector* normal, Kor3dVector* tangent) const {
  const auto* mesh = dynamic_cast<const KorScMesh*>(&entity);
  if (!mesh || !mesh->contains(vertex_)) return false;
  bool ok = true;
  // A face takes precedence over an edge, and an edge over the bare vertex. The tangent is a plain
  // difference of two points, not a unit vector.
  if (tangent) {
    if (face_) {
      *tangent = face_->vertex(1)->point() - face_->vertex(0)->point();
    } else if (edge_) {
      *tangent = edge_->end_vertex()->point() - edge_->start_vertex()->point();
    } else if (const KorScEdge* first = vertex_->adj_edge(0)) {
      *tangent = first->other_vertex(vertex_)->point() - vertex_->point();
    } else {
      ok = false;
    }
  }
  if (normal) {
    Kor3dVector area;
    if (face_) {
      area = face_->area_vector();
    } else if (edge_) {
      // Area vectors are added before normalising, so larger faces weigh more. No faces, or faces
      // that cancel out, leave a zero sum that unit_into refuses.
      for (std::size_t i = 0; i < edge_->n_adj_faces(); ++i) area = area + edge_->adj_face(i)->area_vector();
    } else {
      for (KorScVertexAdjFaceIterator it(vertex_); !it.done(); it.next())
        area = area + it.current_item()->area_vector();
    }
    // unit_into must stand first: behind a false ok it would be skipped and the normal left
    // unwritten.
    ok = unit_into(area, normal) && ok;
  }
  return ok;
}

KorDMPar* KorDMCurveKP::parameter(const KorCgEntity& entity) const {
  const std::unique_ptr<KorSbQrtBSpline> basis(base_3d(&entity, 0.0, 0.0));
  double t = 0.0;
  // Polygons are refused although base_3d has a basis for them, because KorDMPolygonKP expresses
  // their parameters as a point index.
  if (dynamic_cast<const KorCgPolygon*>(&entity) || !greville_of(basis.get(), get_index(), t)) return nullptr;
  return new KorDMCurvePar(t);
}

KorDMPar* KorDMPolygonKP::parameter(const KorCgEntity& entity) const {
  const auto* p = dynamic_cast<const KorCgPolygon*>(&entity);
  if (!p || get_index() < 0 || static_cast<std::size_t>(get_index()) >= p->n_points()) return nullptr;
  return new KorDMPolygonPar(get_index());
}

KorDMPar* KorDMSurfaceKP::parameter(const KorCgEntity& entity) const {
  // Without this test a plain surface would pass, as base_u and base_v give it a linear basis
  // unrelated to any key point.
  if (!control_surface(entity)) return nullptr;
  const std::unique_ptr<KorSbQrtBSpline> bu(base_u(&entity)), bv(base_v(&entity));
  double u = 0.0, v = 0.0;
  if (!greville_of(bu.get(), get_index(), u) || !greville_of(bv.get(), get_index2(), v)) return nullptr;
  return new KorDMSurfacePar(KorUVPar(u, v));
}
