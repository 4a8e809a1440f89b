// KorDMProjBase: picks on scan meshes, the flat and the express (circular)
// selection of scan regions, and the adjustment of pick lines onto the
// projection objects.
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMMeshRegion.h"
#include "KorDMModifierLinks.h"
#include "KorDMObject.h"
#include "KorDMPickInfo.h"
#include "KorDMProjBase.h"
#include "KorScElements.h"
#include "KorScMesh.h"

namespace {

// Turns a pick line into a weighted place on a scan mesh and grows a region of the mesh from it. A
// line search answers a vertex, the faces around it refine the hit, and the resulting key points
// give the flat selection its seed and the express selection its centre. The flat selection
// finishes in one call; the express one runs as init, doit steps and exit, with
// express_region_changed_ carrying the outcome between them. Either way the projectors are dropped
// once a region has changed. A separate search over the surfaces shifts pick lines that miss.
constexpr const char* kScanPickSource = "kordmprojbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtProjFlatNotAMesh = 814;
constexpr int kAtProjFlatBadAngle = 815;
constexpr int kAtProjExpressNotAMesh = 914;
constexpr int kAtProjExpressBadRadius = 915;

// Closest point of triangle (a, b, c) to p as barycentric weights (wa, wb, wc);
// answers the distance.
double scanpick_triangle_weights(const Kor3dPoint& p, const Kor3dPoint& a, const Kor3dPoint& b, const Kor3dPoint& c,
                                 double w[3]) {
  // The dot products test the corner regions and the edges before the inside, so each later case
  // relies on the earlier ones having failed. With a=(0,0,0), b=(4,0,0), c=(0,4,0) and p=(1,-2,0),
  // d1=4, d3=-12 and vc=-128, so edge ab answers with t=4/16: weights (0.75, 0.25, 0), distance 2.
  const Kor3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab % ap, d2 = ac % ap;
  auto at = [&](double wa, double wb, double wc) {
    w[0] = wa;
    w[1] = wb;
    w[2] = wc;
    const Kor3dPoint q = a + ab * wb + ac * wc;
    return q.distance(p);
  };
  if (d1 <= 0.0 && d2 <= 0.0) return at(1, 0, 0);
  const Kor3dVector bp = p - b;
  const double d3 = ab % bp, d4 = ac % bp;
  if (d3 >= 0.0 && d4 <= d3) return at(0, 1, 0);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
    const double t = d1 / (d1 - d3);
    return at(1 - t, t, 0);
  }
  const Kor3dVector cp = p - c;
  const double d5 = ab % cp, d6 = ac % cp;
  if (d6 >= 0.0 && d5 <= d6) return at(0, 0, 1);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
    const double t = d2 / (d2 - d6);
    return at(1 - t, 0, t);
  }
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0) {
    const double t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return at(0, 1 - t, t);
  }
  // Here the closest point lies inside, and va, vb and vc are proportional to the corner weights.
  // In the same triangle p=(1,1,3) gives 128, 64 and 64, hence weights (0.5, 0.25, 0.25) and
  // distance 3.
  const double denom = va + vb + vc;
  // A zero or NaN sum cannot be divided by, so the first corner answers instead.
  if (!(std::fabs(denom) > 0.0)) return at(1, 0, 0);
  const double wb = vb / denom, wc = vc / denom;
  return at(1 - wb - wc, wb, wc);
}

// The place of `point` on the faces around `vertex`: the face (fanned from
// its first vertex) nearest to the point with one weight per face vertex; a
// vertex without faces is the place itself.
KorDMMeshPar* scanpick_place(KorScVertex* vertex, const Kor3dPoint& point) {
  KorScFace* best = nullptr;
  KorArray<double> best_weights;
  double best_distance = 0.0;
  for (KorScEdge* edge : vertex->adj_edges()) {
    for (std::size_t f = 0; f < edge->n_adj_faces(); ++f) {
      KorScFace* face = edge->adj_face(f);
      // Edges around a vertex share faces, so a face can come up again. The current best is
      // skipped; another repeated face changes nothing, because only a strictly smaller distance
      // replaces the best.
      if (face == best) continue;
      const std::size_t n = face->n_vertices();
      for (std::size_t i = 1; i + 1 < n; ++i) {
        double w[3];
        const double d = scanpick_triangle_weights(point, face->vertex(0)->point(), face->vertex(i)->point(),
                                                   face->vertex(i + 1)->point(), w);
        if (best && !(d < best_distance)) continue;
        best = face;
        best_distance = d;
        best_weights = KorArray<double>();
        // The weights cover the whole face, with zeros outside the winning triangle. In a quad hit
        // in its second triangle (i = 2), corners 0, 2 and 3 carry the weights and corner 1 stays
        // at 0.
        for (std::size_t k = 0; k < n; ++k) best_weights.append(0.0);
        best_weights[0] = w[0];
        best_weights[i] = w[1];
        best_weights[i + 1] = w[2];
      }
    }
  }
  return best ? new KorDMMeshPar(best, best_weights) : new KorDMMeshPar(vertex);
}

}  // namespace

void KorDMProjBase::sync_scan_pick_search() {
  // Rebuilds from nothing: whatever the last call entered is taken out first, so objects no longer
  // among the projection objects do not linger. Before the first pick the search is left empty,
  // and only objects it accepted are remembered for the next removal.
  for (KorDMObject* object : scan_picked_objects_) scan_pick_search_.remove_object(object);
  scan_picked_objects_.clear();
  const KorScHashMap<KorDMObject*, void*>* objects = get_proj_objects();
  if (!pick_prepared_ || !objects) return;
  for (const auto& entry : *objects)
    if (entry.first && entry.first->is_mesh() && scan_pick_search_.add_object(entry.first, 3))
      scan_picked_objects_.append(entry.first);
}

void KorDMProjBase::scan_pick_core(KorDMObject* object, KorDMPar* par, KorDMPickKP*& pick) {
  // Takes ownership of par, so every early return frees it. On those returns pick is left as the
  // caller set it, which is why callers start it at null.
  std::unique_ptr<KorDMPar> owned(par);
  const auto* place = dynamic_cast<const KorDMMeshPar*>(par);
  const auto* mesh = object ? dynamic_cast<const KorScMesh*>(object->get_working_entity()) : nullptr;
  if (!place || !mesh) return;
  const std::size_t n = place->n_weights();
  KorArray<KorScVertex*> vertices;
  // The number of weights tells what was hit: none or one a vertex, two an edge, more a face.
  if (n <= 1) {
    vertices.append(place->get_vertex());
  } else if (n == 2) {
    if (!place->get_edge()) return;
    vertices.append(place->get_edge()->start_vertex());
    vertices.append(place->get_edge()->end_vertex());
  } else {
    if (!place->get_face()) return;
    vertices = place->get_face()->vertices();
  }
  // All numbers are checked before the first key point is allocated, so a rejected vertex leaves
  // nothing to free.
  KorArray<int> numbers;
  for (KorScVertex* v : vertices) {
    const long number = mesh->vertex_number(v);
    if (number < 0) return;  // null or another mesh's vertex
    numbers.append(static_cast<int>(number));
  }
  KorArray<KorDMKP*> key_points;
  for (std::size_t i = 0; i < vertices.size(); ++i) key_points.append(new KorDMMeshKP(vertices[i], numbers[i]));
  pick = new KorDMPickKP(object, key_points, n > 0 ? place->get_weights() : KorArray<double>{1.0});
}

void KorDMProjBase::scan_region_pick(KorDMObject* object, const Kor3dLine& line, KorDMPickKP*& pick) {
  if (!object) return;
  if (!pick_prepared_) {
    pick_prepared_ = true;
    sync_scan_pick_search();
  }
  // Restricts the search to the given object, so other scans in front of it cannot take the hit.
  KorScHashMap<KorDMGeometry*, void*> only;
  only.enter(object, nullptr);
  KorResult result;
  KorDMGeometry* hit = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  scan_pick_search_.intersect_with_a_line(line.origin(), line.vector(), result, hit, par, offset, 0, nullptr, &only,
                                          true);
  std::unique_ptr<KorDMPar> found(par);
  // Only a true hit of the mesh counts.
  if (!result.normal() || hit != object) return;
  scan_pick_core(object, scan_hit_place(object, par, line.origin() + offset), pick);
}

// Reads the hit's index as a mesh vertex number and answers a new place owned by the caller,
// separate from the hit. Anything that does not lead to a vertex gives null, which scan_pick_core
// turns into no pick.
KorDMPar* KorDMProjBase::scan_hit_place(const KorDMObject* object, const KorDMPar* hit, const Kor3dPoint& point) const {
  const auto* mesh = object ? dynamic_cast<const KorScMesh*>(object->get_working_entity()) : nullptr;
  const auto* nearest = dynamic_cast<const KorDMPolygonPar*>(hit);
  KorScVertex* vertex = mesh && nearest && nearest->get_index() >= 0
                            ? mesh->vertex_by_number(std::size_t(nearest->get_index()))
                            : nullptr;
  return vertex ? scanpick_place(vertex, point) : nullptr;
}

void KorDMProjBase::scan_regions_changed(bool ask_modifier) {
  // The projectors go even when the modifier is not asked; project_object calls
  // construct_projectors before it projects.
  delete_projectors();
  if (!ask_modifier || !modifier_) return;
  ++n_diagnosis_requests_;
  kordm_modifier::recompute_proj_diag(modifier_, nullptr);
}

bool KorDMProjBase::scan_region_flat(KorDMObject* object, const Kor3dLine& line, double max_angle, bool add,
                                     bool replace) {
  if (!object || !object->is_mesh()) {
    qrt_soft_assertion(kScanPickSource, kAtProjFlatNotAMesh);
    return false;
  }
  KorDMPickKP* pick = nullptr;
  scan_region_pick(object, line, pick);
  if (!pick) return false;
  std::unique_ptr<KorDMPickKP> owned(pick);
  // The key point of largest weight first; a pick without key points has no seed.
  pick->set_mode(0);
  if (pick->get_vertices().is_empty() || pick->get_vertices()[0]->kind() != KorDMKP::Mesh) return false;
  // Copied by value because the key point goes away with the pick, while the seed is needed after
  // the clearing below.
  const KorDMMeshKP seed_kp = *static_cast<const KorDMMeshKP*>(pick->get_vertices()[0]);
  owned.reset();
  KorDMMeshRegion* region = get_mesh_region(object);
  if (!region) return false;
  // Checked before the feature line or the region is touched, so a negative or non-finite angle
  // leaves the selection as it was.
  if (!std::isfinite(max_angle) || max_angle < 0.0) {
    qrt_soft_assertion(kScanPickSource, kAtProjFlatBadAngle);
    return false;
  }
  // Feature lines were taken from the scans as they were: they go.
  scan_feature_line_free(false);
  if (replace) region->remove_region_mesh();
  // The clearing may have given the object a copy of its mesh: the seed is
  // read again, by number, on the mesh the object holds now.
  const KorCgEntity* entity = object->get_working_entity();
  KorScVertex* seed = entity ? seed_kp.vertex_on(*entity) : nullptr;
  bool changed = seed && region->flat_region(seed, max_angle, add);
  // Replacing counts as a change even if no new region grew from the seed.
  changed = changed || replace;
  if (replace)
    scan_region_free(object);
  else
    reenter_scan(object);
  if (!changed) return false;
  scan_regions_changed(true);
  return true;
}

bool KorDMProjBase::scan_region_express(KorDMObject* object, const Kor3dLine& line, double radius, bool first, bool add,
                                        bool clear_all) {
  // A new selection starts unchanged, even when its first step fails.
  if (first) express_region_changed_ = false;
  if (!object || !object->is_mesh()) {
    qrt_soft_assertion(kScanPickSource, kAtProjExpressNotAMesh);
    return false;
  }
  KorDMPickKP* pick = nullptr;
  scan_region_pick(object, line, pick);
  std::unique_ptr<KorDMPickKP> owned(pick);
  KorDMMeshRegion* region = get_mesh_region(object);
  if (!pick || !region) return false;
  if (!std::isfinite(radius) || radius < 0.0) {
    qrt_soft_assertion(kScanPickSource, kAtProjExpressBadRadius);
    return false;
  }
  // Only the first step drops the feature line. All checks lie above, so a failed step clears
  // nothing.
  if (first) scan_feature_line_free(false);
  bool changed = false;
  if (clear_all) {
    for (KorDMMeshRegion* r : current_regions()) {
      r->remove_region_mesh();
      changed = true;
    }
  }
  const Kor3dPoint centre = pick->geometry(false);
  owned.reset();
  if (region->circular_region(centre, radius, add)) changed = true;
  // Later steps accumulate: if the first step changes nothing, the second does and the third does
  // not, the third answers false but the flag stays true for the exit.
  express_region_changed_ = first ? changed : (express_region_changed_ || changed);
  return changed;
}

bool KorDMProjBase::scan_region_express_init(KorDMObject* object, const Kor3dLine& line, double radius, bool add,
                                             bool clear_all) {
  return scan_region_express(object, line, radius, true, add, clear_all);
}

void KorDMProjBase::scan_region_express_doit(KorDMObject* object, const Kor3dLine& line, double radius, bool add,
                                             bool clear_all) {
  // The step's answer is dropped here; its effect reaches the exit through
  // express_region_changed_.
  scan_region_express(object, line, radius, false, add, clear_all);
}

void KorDMProjBase::scan_region_express_exit(KorDMObject* object) {
  // The costly follow-up is done once for the whole selection instead of at each step, and not at
  // all if no step changed a region.
  if (!express_region_changed_) return;
  if (object) reenter_scan(object);
  scan_regions_changed(true);
}

void KorDMProjBase::adjust_pick_line(Kor3dLine& line) {
  if (!adjust_pick_line_ || get_current_projection_type() == 1) return;
  KorResult result;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  // With this switch on, a line that misses still answers an object and an offset, marked by a
  // Warning code. It is switched off right after the call because surface_search_ also serves the
  // projections.
  surface_search_.set_line_miss_answers(true);
  surface_search_.intersect_with_a_line(line.origin(), line.vector(), result, object, par, offset, 0, nullptr, nullptr,
                                        true);
  surface_search_.set_line_miss_answers(false);
  delete par;
  // Only a line that missed moves: through the nearest point, same direction.
  if (object && result.code() == KorResult::Warning) line = Kor3dLine(line.origin() + offset, line.vector());
}
