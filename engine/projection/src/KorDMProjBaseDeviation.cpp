// KorDMProjBase: the deviation of one object from the projection objects,
// sample by sample, stored in the object's diagnosis and drawn.
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgPolygon.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiag.h"
#include "KorDMProjDiagOptions.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

constexpr const char* kProjDeviationSource = "kordmprojbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtDeviationCurveEvaluation = 3893;
constexpr int kAtDeviationEvaluation = 3963;

// The area-weighted normal of the faces around a mesh vertex (its stored
// normal when it has one); zero for a vertex without faces.
Kor3dVector projdev_vertex_normal(const KorScVertex* vertex) {
  if (vertex->has_normal()) return vertex->normal().vector();
  Kor3dVector sum(0, 0, 0);
  KorArray<const KorScFace*> seen;
  for (const KorScEdge* edge : vertex->adj_edges()) {
    for (std::size_t f = 0; f < edge->n_adj_faces(); ++f) {
      const KorScFace* face = edge->adj_face(f);
      if (!face || seen.find(face) >= 0) continue;
      seen.append(face);
      // Newell's area vector of the face's cycle.
      Kor3dVector area(0, 0, 0);
      for (std::size_t i = 0; i < face->n_vertices(); ++i) {
        const Kor3dPoint& a = face->vertex(i)->point();
        const Kor3dPoint& b = face->vertex(i + 1)->point();
        area = area + Kor3dVector((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                                  (a.x() - b.x()) * (a.y() + b.y()));
      }
      sum = sum + area;
    }
  }
  return sum;
}

// Evaluates a sample: its point and the direction that signs its distance,
// by kind of parameter: a curve's tangent, a polygon's segment onwards (the
// last point: the segment before it), a surface's normal and a mesh vertex's
// normal. False when the point cannot be evaluated; the direction is then
// zero.
bool projdev_evaluate(const KorDMPar* par, const KorCgEntity& entity, Kor3dPoint& point, Kor3dVector& direction) {
  direction = Kor3dVector(0, 0, 0);
  if (!par || !par->evaluate(entity, point)) return false;
  switch (par->kind()) {
    case KorDMPar::Curve:
      if (const auto* curve = dynamic_cast<const KorCgCurve*>(&entity))
        direction = curve->derivative(static_cast<const KorDMCurvePar*>(par)->get_param(), 1);
      break;
    case KorDMPar::Polygon:
      if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(&entity)) {
        const auto i = static_cast<std::size_t>(static_cast<const KorDMPolygonPar*>(par)->get_index());
        const std::size_t n = polygon->n_points();
        if (n >= 2 && i + 1 < n)
          direction = polygon->points()[i + 1] - polygon->points()[i];
        else if (n >= 2 && i < n)
          direction = polygon->points()[i] - polygon->points()[i - 1];
      }
      break;
    case KorDMPar::Surface:
      static_cast<const KorDMSurfacePar*>(par)->srf_evaluate(entity, nullptr, &direction, nullptr, nullptr);
      break;
    case KorDMPar::Mesh:
      if (const KorScVertex* vertex = static_cast<const KorDMMeshPar*>(par)->get_vertex())
        direction = projdev_vertex_normal(vertex);
      break;
  }
  return true;
}

// |P - S|, negative when P lies against the direction. A projection square
// to the direction (a closest point seen along a curve's tangent) counts as
// positive: rounding must not decide the sign.
double projdev_signed_distance(const Kor3dPoint& sample, const Kor3dPoint& projected, const Kor3dVector& direction) {
  const Kor3dVector d = projected - sample;
  const double length = d.length();
  const double dot = d.dot(direction);
  return dot < -1e-9 * length * direction.length() ? -length : length;
}

}  // namespace

bool KorDMProjBase::compute_deviation(KorDMObject* obj, const KorDMProjDiagOptions& options) {
  KorDMProjDiag* diagnosis = obj ? obj->get_proj_diag() : nullptr;
  if (!diagnosis) return false;
  const bool f0 = options.flags.size() > 0 && options.flags[0];
  const bool f1 = options.flags.size() > 1 && options.flags[1];
  if (!diagnosis->get_activity() || (!f0 && !f1)) {
    diagnosis->draw(options, view_, view_level_);
    return false;
  }
  print_string(journal_, debug_, "in: KorDMProjBase::compute_deviation", 1);
  construct_projectors();
  diagnosis->update(obj, options.discretization);

  KorCgEntity* entity = obj->get_working_entity();
  if (auto* face = dynamic_cast<KorBrFace*>(entity)) entity = face->geometry();
  const int type = get_current_projection_type();
  const int n = diagnosis->get_number_points();
  bool computed = false;
  if (entity && type == 1 && obj->is_gen_curve()) {
    computed = true;
    for (int i = 0; i < n; ++i) {
      Kor3dPoint sample;
      Kor3dVector direction;
      if (!projdev_evaluate(diagnosis->get_parameter(i), *entity, sample, direction))
        qrt_soft_assertion(kProjDeviationSource, kAtDeviationCurveEvaluation);
      Kor3dPoint projected = sample;
      bool found = false;
      bool accepted = false;
      double distance = 0.0;
      if (curve_projector_) {
        KelCgProjPoint* hit = nullptr;
        const KorResult r = curve_projector_->project_point(sample, hit, nullptr);
        std::unique_ptr<KelCgProjPoint> owned(hit);
        if (hit) {
          projected = hit->position();
          found = true;
          accepted = r.ok();
          distance = projdev_signed_distance(sample, projected, direction);
        }
      }
      // The feature lines, when in use, take the sample when nothing was
      // found on the curves or when they are strictly nearer.
      Kor3dPoint feature;
      if (data() && feature_line_used() && feature_line_hit(sample, feature, false) &&
          (!found || sample.distance(feature) < std::fabs(distance))) {
        projected = feature;
        found = true;
        accepted = true;
        distance = projdev_signed_distance(sample, projected, direction);
      }
      if (!accepted) {
        projected = sample;
        distance = 0.0;
        found = false;
      }
      diagnosis->set_proj_information(i, sample, projected, distance, found);
    }
  } else if (entity && (type == 2 || type == 3)) {
    computed = true;
    KorDMFastOps* search = type == 2 ? &surface_search_ : (mesh_box_object_ ? &mesh_box_search_ : nullptr);
    for (int i = 0; i < n; ++i) {
      Kor3dPoint sample;
      Kor3dVector direction;
      if (!projdev_evaluate(diagnosis->get_parameter(i), *entity, sample, direction))
        qrt_soft_assertion(kProjDeviationSource, kAtDeviationEvaluation);
      KorResult result;
      KorDMGeometry* found = nullptr;
      KorDMPar* par = nullptr;
      Kor3dVector offset;
      if (search) search->find_closest_point(sample, result, found, par, offset, 1, nullptr, nullptr);
      delete par;
      if (search && found && result.ok()) {
        const Kor3dPoint projected = sample + offset;
        diagnosis->set_proj_information(i, sample, projected, projdev_signed_distance(sample, projected, direction),
                                        true);
      } else {
        diagnosis->set_proj_information(i, sample, sample, 0.0, false);
      }
    }
  }
  diagnosis->draw(options, view_, view_level_);
  return computed;
}
