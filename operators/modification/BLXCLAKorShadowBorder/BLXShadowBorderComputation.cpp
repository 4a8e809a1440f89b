// The shadow-border computation of one body: trace entities, tracing,
// chaining, closing, approximation, merging and orientation of the wires.
#include "BLXShadowBorderComputation.h"

#include <cmath>
#include <memory>
#include <vector>

#include "BLXAssertion.h"
#include "BLXMapApproximationOptions.h"
#include "BLXShadowBorderParameters.h"
#include "KelCgFit.h"
#include "KelCgSrfDirAngle.h"
#include "Kor3dResObj.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorBtWireApproximationOperator.h"
#include "KorBtWires.h"
#include "KorCgDistance.h"
#include "KorCgPolygon.h"
#include "KorCgSortedCurvesIterator.h"
#include "KorCgSurface.h"
#include "KorGtApproximateSurfaceCurve.h"
#include "KorGtOperatorResultQualities.h"
#include "KorObjectDependency.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {
// Turns the entities of one body into oriented border wires, one view direction at a time. Shells
// are first flattened into faces or meshes with one sign each; the main computation then traces
// them, chains the curves, builds, closes and approximates the wires, and finally merges and
// orients them. A map from curve address to source entity runs through all of this: steps that
// replace or delete a mapped curve must update it, because the start vertex choice, the
// orientation and the dependency records look up their source there. Wires pass to the caller only
// when the whole computation has not failed.
constexpr const char* kSource = "BLXShadowBorderComputation";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtNoMesh = 120;
constexpr int kAtSignsDiffer = 131;
constexpr int kAtTraceApproximationFailed = 260;
constexpr int kAtNoCurveForEdge = 330;
constexpr int kAtNoStartVertex = 371;
constexpr int kAtGapTooWide = 390;
constexpr int kAtCurveNotMapped = 412;
constexpr int kAtVertexWithoutGeometry = 470;
constexpr int kAtOnlyMeshes = 466;
constexpr int kAtNullWire = 500;
constexpr int kAtWireMemberNotAWire = 531;
constexpr int kAtTargetWithoutCurve = 556;
constexpr int kAtSampleEdgeWithoutCurve = 600;
constexpr int kAtSampleSpread = 640;
constexpr int kAtOrientNoEdge = 650;
constexpr int kAtOrientNoEntity = 655;
constexpr int kAtOrientNoSurface = 660;
constexpr int kAtTraceFailed = 700;

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kChainAngleLimit = 2.96706;

// Null stands for a curve without an entry; callers take it as an unknown source.
const KorCgEntity* EntityOf(const BLXShadowBorderCurveMap& map, const KorCgCurve* curve) {
  const KorCgEntity* const* found = map.find(curve);
  return found ? *found : nullptr;
}

// The first entry for an address wins and a later call does not overwrite it. An entry must
// therefore be removed before its curve is deleted, or a new curve at the same address would
// inherit the old source.
void MapCurve(BLXShadowBorderCurveMap& map, const KorCgCurve* curve, const KorCgEntity* entity) {
  if (curve && !map.contains(curve)) map.insert(curve, entity);
}

// A space curve for a wire edge in place of a curve on a surface: the polygon
// through the space points of its uv control points (degree 1), else its
// space image within the tolerance. Null when it cannot be made.
KorCgCurve* SpaceCurveOf(const KorBrSurfaceCurve* curve, double tolerance) {
  // A curve of degree 1 passes through its control points, so their images on the surface are the
  // corners of the polygon. Between the corners the polygon is straight in space, and the
  // tolerance plays no part.
  if (curve->degree() == 1) {
    KorArray<Kor3dPoint> points;
    for (std::size_t i = 0; i < curve->n_control_points(); ++i)
      points.append(curve->surface_ref()->position(curve->control_point(i)));
    // With fewer than two points there is no segment; the caller then keeps the curve on the
    // surface.
    return points.size() >= 2 ? new KorCgPolygon(points) : nullptr;
  }
  KorCgCurve* space = nullptr;
  if (KorBrUtils::KorBrSurfaceCurve_Get3dCurve(curve, curve->range(), tolerance, space).failed()) {
    delete space;
    return nullptr;
  }
  return space;
}

// The reference surface of an entity and whether its normal is reversed.
const KorCgSurface* ReferenceSurface(const KorCgEntity* entity, bool& flipped) {
  flipped = false;
  if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) {
    // Only a face that belongs to a shell can be flipped; a bare surface or a face without a shell
    // keeps the surface's own normal.
    flipped = face->shell() && face->reversed_to_shell_normal();
    return face->geometry();
  }
  return dynamic_cast<const KorCgSurface*>(entity);
}
}  // namespace

void PrepareTraceEntities(const KorArray<KorCgEntity*>& extracted, int traceMethod, bool invertNormal,
                          double meshCreationTolerance, KorArray<int>& signs, KorBtContainer* temporary,
                          KorArray<KorCgEntity*>& traceEntities, KorObjectDependency* recorder) {
  // Signs and trace entities are appended in step, so that index i in one belongs to index i in
  // the other. A face takes its sign from its orientation in the shell, and a mesh found directly
  // gets 1. Other kinds of entity add nothing to either array. Neither array is cleared first.
  for (KorCgEntity* entity : extracted) {
    if (!entity) continue;
    if (auto* shell = dynamic_cast<KorBrShell*>(entity)) {
      for (std::size_t i = 0; i < shell->n_faces(); ++i) {
        KorBrFace* face = shell->face(i);
        if (!face) continue;
        // The sign goes in before it is decided whether the face or a mesh is traced, so each path
        // below must leave exactly one entity behind.
        signs.append(face->orientation_to_shell() < 0 ? -1 : 1);
        if (traceMethod != 1) {
          traceEntities.append(face);
          continue;
        }
        ScTesselationFactory tessellator(nullptr);
        tessellator.set_tesselation_by_absolute_tolerance(meshCreationTolerance);
        tessellator.set_uv_attribute_generation(true);
        tessellator.set_normal_generation(true);
        // A face that fills its surface's natural boundary is meshed from the surface itself, and
        // the turning of normals below is then skipped.
        const bool natural = face->natural_boundary() && face->geometry();
        KorScMesh* mesh =
            natural ? tessellator.tesselate_as_mesh(face->geometry()) : tessellator.tesselate_as_mesh(face);
        if (!mesh) {
          BLXSoftAssertion(kSource, kAtNoMesh);
          // Falling back to the face keeps the sign and entity counts equal, and the body is still
          // traced in full.
          traceEntities.append(face);
          continue;
        }
        if (!natural && face->orientation() == 1) {
          // Back to the surface's own normal (see the header).
          KorScMeshVertexIterator vertices(mesh);
          for (vertices.reset(); !vertices.done(); vertices.next()) {
            KorScVertex* v = vertices.current_item();
            if (v->has_normal()) v->set_normal(-v->normal());
          }
        }
        if (recorder) recorder->record_dependency(face, mesh, KorObjectDependency::Representation);
        // Appended before the container is asked to own the mesh; on a refusal the entry is taken
        // back and the face put in its place, so there is still one entity for this sign.
        traceEntities.append(mesh);
        if (!temporary || temporary->add_member(mesh).failed()) {
          // Nobody would own the mesh: trace the face instead.
          traceEntities.remove(traceEntities.size() - 1);
          delete mesh;
          traceEntities.append(face);
        }
      }
    } else if (auto* mesh = dynamic_cast<KorScMesh*>(entity)) {
      traceEntities.append(mesh);
      signs.append(1);
    }
  }
  // A mismatch is only reported. The tracing takes 1 for an entity that has no sign.
  if (signs.size() != traceEntities.size()) BLXSoftAssertion(kSource, kAtSignsDiffer);
  if (invertNormal)
    for (int& sign : signs) sign = -sign;
}

void CollectTraceCurves(const KorArray<KorCgCurve*>& spaceCurves, const KorArray<KorBrSurfaceCurve*>& surfaceCurves,
                        KorArray<KorCgCurve*>& curves) {
  // New curves go behind the ones already present, so an index noted by the caller beforehand
  // marks the first curve of this entity. The array holds the same pointers, not copies of the
  // curves.
  curves.reserve(curves.size() + spaceCurves.size() + surfaceCurves.size());
  for (KorCgCurve* c : spaceCurves) curves.append(c);
  for (KorBrSurfaceCurve* c : surfaceCurves) curves.append(c);
}

KorResult ApproximateTraceCurve(const KorCgCurve* curve, double tolerance, int maxOrderU, KorArray<double>& deviations,
                                KorArray<Kor3dPoint>& positions, KorCgCurve*& newCurve) {
  // Only a null input gives an error. A curve that is neither a polygon nor a curve on a surface,
  // and one whose approximation fails, both return a normal result with a null new curve, so the
  // caller must test the pointer as well as the result.
  newCurve = nullptr;
  if (!curve) return KorResult(KorResult::Error, "ApproximateTraceCurve: no curve");
  // The order is one more than the degree: an order of 6 gives degree 5, and the lower bound
  // passed for a surface curve is then 2.
  const int degree = maxOrderU - 1;
  KorResult inner;
  double deviation = 0.0, param = 0.0;
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(curve)) {
    // The tolerance argument does not reach this branch; it applies to curves on a surface only.
    inner = KorGt_approximate_polygon(polygon->points(), degree, newCurve, 0.1, deviation, param);
  } else if (const auto* surfaceCurve = dynamic_cast<const KorBrSurfaceCurve*>(curve)) {
    double angle = 0.0;
    inner = KorGt_approximate_surface_curve(surfaceCurve, std::min(degree, 2), degree, tolerance, 5, newCurve,
                                            deviation, angle, param, nullptr, 0, false, 1e-6);
  } else {
    return KorResult();
  }
  if (inner.failed()) {
    // A partly made curve must not leak, and the null pointer tells the caller to keep the curve
    // it has.
    delete newCurve;
    newCurve = nullptr;
    return KorResult();
  }
  if (newCurve) {
    // Appended as a pair, because the run later reads the position with the index of the largest
    // deviation.
    deviations.append(deviation);
    positions.append(newCurve->position(param));
  }
  return KorResult();
}

KorResult ApproximateTraceCurves(double tolerance, int maxOrderU, std::size_t start, KorArray<KorCgCurve*>& curves,
                                 KorArray<double>& deviations, KorArray<Kor3dPoint>& positions) {
  // Replaces curves in place from the start index on and leaves those of earlier entities alone. A
  // curve without an approximation is reported and kept, so one refusal does not lose a piece of
  // the border, and the returned result is normal in any case.
  for (std::size_t i = start; i < curves.size(); ++i) {
    if (!curves[i]) continue;
    KorCgCurve* made = nullptr;
    KorResult r = ApproximateTraceCurve(curves[i], tolerance, maxOrderU, deviations, positions, made);
    if (r.failed() || !made) {
      BLXSoftAssertion(kSource, kAtTraceApproximationFailed);
      delete made;
      continue;
    }
    // The deleted address has no map entry yet, because the caller maps the curves of an entity
    // only after this step.
    delete curves[i];
    curves[i] = made;
  }
  return KorResult();
}

KorBrEdge* MakeEdgeFromCurve(KorBrEdge* previous, KorCgCurve*& curve, bool reversed, KorBrVertex* firstVertex) {
  // Builds one edge and takes over the curve. Without a curve there is no edge; the caller then
  // has no previous edge either, so the next one starts from a vertex of its own.
  if (!curve) {
    BLXSoftAssertion(kSource, kAtNoCurveForEdge);
    return nullptr;
  }
  const double tol = Kor3dResObj::same_point_tol();
  KorBrVertex* start = nullptr;
  if (previous) {
    // Sharing the vertex joins consecutive edges even when their curves end a small distance
    // apart.
    start = previous->end_vertex();
  } else {
    // For a reversed link the wire enters the curve at its end, so the two end points change roles
    // here and again for the end vertex.
    const Kor3dPoint p = reversed ? curve->end_position() : curve->start_position();
    start = firstVertex && firstVertex->geometry_attached() && firstVertex->geometry().geom_equal(p)
                ? firstVertex
                : new KorBrVertex(p, tol);
  }
  const Kor3dPoint q = reversed ? curve->start_position() : curve->end_position();
  // An edge that comes back to the first vertex takes that vertex itself. The very first edge has
  // none to compare with, so a single closed curve gets two vertices at one place, which the
  // closing step later joins.
  KorBrVertex* end = firstVertex && firstVertex->geometry_attached() && firstVertex->geometry().geom_equal(q)
                         ? firstVertex
                         : new KorBrVertex(q, tol);
  auto* edge = new KorBrEdge();
  edge->set_geometry_reversed_from_edge(reversed);
  edge->attach_geometry(curve, curve->range());
  // The edge holds the curve from here on; clearing the caller's pointer keeps it from being used
  // or deleted a second time.
  curve = nullptr;
  // The flag names the end of the edge: false for the start, true for the end.
  edge->attach_vertex(start, false);
  edge->attach_vertex(end, true);
  edge->set_degenerated(false);
  return edge;
}

KorBrVertex* FindClosedWireStartVertex(const KorBrWire* wire, const KorArray<KorCgEntity*>& traceEntities,
                                       const BLXShadowBorderCurveMap& map) {
  // Picks a start that does not depend on where the chaining began: first the edge whose source
  // comes earliest among the trace entities, then the end of that edge with the smaller surface
  // parameters. Null when no edge has a usable source surface or neither vertex can be projected
  // onto it.
  if (!wire) return nullptr;
  std::size_t chosen = traceEntities.size();
  const KorBrEdge* candidate = nullptr;
  const KorCgSurface* reference = nullptr;
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    const KorBrEdge* edge = wire->edge(k);
    if (!edge) continue;
    if (!map.contains(edge->geometry())) {
      BLXSoftAssertion(kSource, kAtCurveNotMapped);
      continue;
    }
    const KorCgEntity* entity = EntityOf(map, edge->geometry());
    // The bound shrinks with each find. For edges from entities 4, 1 and 3 the choice goes from 4
    // to 1, and 3 is no longer looked at. Among edges of the same entity the first one stays.
    for (std::size_t i = 0; i < chosen; ++i) {
      if (traceEntities[i] != entity) continue;
      candidate = edge;
      chosen = i;
      if (const auto* surface = dynamic_cast<const KorCgSurface*>(entity))
        reference = surface;
      else if (const auto* face = dynamic_cast<const KorBrFace*>(entity))
        reference = face->geometry();
      break;
    }
  }
  if (!candidate || !reference) {
    BLXSoftAssertion(kSource, kAtOnlyMeshes);
    return nullptr;
  }
  KorBrVertex* taken = nullptr;
  KorUVPar best;
  for (KorBrVertex* vertex : {candidate->start_vertex(), candidate->end_vertex()}) {
    if (!vertex || !vertex->geometry_attached()) {
      BLXSoftAssertion(kSource, kAtVertexWithoutGeometry);
      continue;
    }
    KorUVPar uv;
    // A vertex that cannot be projected drops out, and the other one may still be taken.
    if (KorCg_distance(vertex->geometry(), reference, 0.01, uv).failed()) continue;
    // The smaller u wins, and v decides only when u is exactly equal: (0.2, 0.9) goes before (0.5,
    // 0.1).
    if (!taken || uv.u() < best.u() || (uv.u() == best.u() && uv.v() < best.v())) {
      taken = vertex;
      best = uv;
    }
  }
  return taken;
}

KorResult ApproximateBorderWire(KorBrWire* wire, KorBrWire*& newWire, const BLXApproximationParameters& approximation,
                                KorArray<double>& deviations, KorArray<Kor3dPoint>& positions,
                                KorGtOperatorResultQualities& qualities, BLXShadowBorderCurveMap& map,
                                KorBtContainer* temporary, bool qualifyCopyTargets) {
  // The input wire is only lent to the operator and stays with the caller; a new wire is handed
  // out without an owner, and the caller must take it. On failure the new wire is null and the map
  // is unchanged.
  newWire = nullptr;
  if (!wire) {
    BLXSoftAssertion(kSource, kAtNullWire);
    return KorResult(KorResult::Error, "ApproximateBorderWire: no wire");
  }
  // Noted before the operation, because the map knows the edges by the curves they have now and
  // the transfer below needs those addresses.
  std::vector<KorBrEdge*> oldEdges;
  std::vector<const KorCgCurve*> oldCurves;
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    oldEdges.push_back(wire->edge(k));
    oldCurves.push_back(wire->edge(k) ? wire->edge(k)->geometry() : nullptr);
  }
  KorBrContainer local;
  local.add_member(wire);
  KorBrTopologicalObjDependency dependency;
  KorBtWireApproximationOperator op(nullptr, nullptr, 0.02, 0.026, 0.1, KorGt::SHAPE_BIASED, 5, 0.005, 0.2);
  op.set_input_container(&local);
  op.set_dependency_recorder(&dependency);
  op.set_qualify_copy_targets_flag(qualifyCopyTargets);
  BLXMapApproximationOptions(approximation, op.approximation_options(), 0);
  KorResult result = op.perform_operation();
  if (temporary) op.get_temporary_objects(temporary);
  // The caller keeps the wire: take it out of the local container without deleting it.
  wire->add_ref();
  local.remove_member(wire);
  wire->remove_ref();
  if (!result.failed()) {
    KorBrContainer* made = op.get_result_container();
    KorBrWire* found = made && made->size() == 1 ? dynamic_cast<KorBrWire*>(made->member(0)) : nullptr;
    if (made && made->size() == 1 && !found) BLXSoftAssertion(kSource, kAtWireMemberNotAWire);
    // The caller swaps one wire for one wire, so an empty result or one with several members
    // counts as an error.
    if (!found) {
      if (made) made->clear();
      return KorResult(KorResult::Error, "ApproximateBorderWire: no single wire");
    }
    newWire = found;
    // The same bracket of references as for the input wire carries the result out of its
    // container.
    newWire->add_ref();
    made->remove_member(newWire);
    newWire->remove_ref();
    deviations.append(op.get_resulting_max_deviation(newWire));
    positions.append(op.get_resulting_max_dev_position_on_result_wire(newWire));
    qualities = op.get_result_qualities();
  }
  if (newWire) {
    // Passes the source of each old edge on to the curves that replace it: when an edge from face
    // F becomes two edges, both new curves are mapped to F. The entries of the old curves stay
    // until the caller removes them together with the old wire.
    for (std::size_t i = 0; i < oldEdges.size(); ++i) {
      const KorCgEntity* entity = EntityOf(map, oldCurves[i]);
      if (!entity) continue;
      // An edge that lives on in the new wire may have another curve by now, so its present curve
      // is mapped rather than the noted one.
      if (newWire->index_of(oldEdges[i]) >= 0) {
        if (!oldEdges[i]->geometry()) BLXSoftAssertion(kSource, kAtTargetWithoutCurve);
        // A null curve, just reported, is ignored by the mapping.
        MapCurve(map, oldEdges[i]->geometry(), entity);
        continue;
      }
      KorArray<const KorObject*> targets;
      dependency.get_target_objects(oldEdges[i], targets);
      for (const KorObject* target : targets) {
        const auto* edge = dynamic_cast<const KorBrEdge*>(target);
        if (!edge || !edge->geometry()) {
          BLXSoftAssertion(kSource, kAtTargetWithoutCurve);
          continue;
        }
        MapCurve(map, edge->geometry(), entity);
      }
    }
  }
  return result;
}

void SampleWire(const KorBrWire* wire, KorArray<Kor3dPoint>& points, KorArray<const KorBrEdge*>& edges,
                KorArray<double>& parameters) {
  // Fills three arrays in step: point, edge and curve parameter. Each usable edge gives its start,
  // the point at one sixth and the middle, so a parameter range from 0 to 6 is sampled at 0, 1 and
  // 3.
  if (!wire) return;
  const KorBrEdge* last = nullptr;
  for (std::size_t k = 0; k < wire->n_edges(); ++k) {
    const KorBrEdge* edge = wire->edge(k);
    if (!edge || !edge->geometry()) {
      BLXSoftAssertion(kSource, kAtSampleEdgeWithoutCurve);
      continue;
    }
    const KorCgCurve* curve = edge->geometry();
    const double ts = edge->start_param(), te = edge->end_param();
    Kor3dPoint start = curve->position(ts);
    // The vertex goes before the curve end, because closing a wire can move a vertex to the middle
    // of a gap while the curve stays where it is.
    if (edge->start_vertex() && edge->start_vertex()->geometry_attached()) start = edge->start_vertex()->geometry();
    points.append(start);
    edges.append(edge);
    parameters.append(ts);
    for (double f : {1.0 / 6.0, 0.5}) {
      const double t = ts + (te - ts) * f;
      points.append(curve->position(t));
      edges.append(edge);
      parameters.append(t);
    }
    last = edge;
  }
  // On a closed wire the last end is the start already sampled. Two edges therefore give six
  // points when closed and seven when open.
  if (last && wire->shape() != KorBrWire::Closed) {
    Kor3dPoint end = last->geometry()->position(last->end_param());
    if (last->end_vertex() && last->end_vertex()->geometry_attached()) end = last->end_vertex()->geometry();
    points.append(end);
    edges.append(last);
    parameters.append(last->end_param());
  }
}

void ReverseBorderWire(KorBrWire* wire) {
  if (!wire) return;
  // Kept because the wire is emptied and filled again below; the shape is put back at the end.
  const KorBrWire::WireShape shape = wire->shape();
  std::vector<KorBrEdge*> edges;
  for (std::size_t k = 0; k < wire->n_edges(); ++k) edges.push_back(wire->edge(k));
  // Every edge turned around and the order reversed: each edge then runs
  // forward in the wire, so that the senses cannot be read either way (a
  // closed wire of one or two edges), and a closed wire keeps its start vertex.
  for (KorBrEdge* e : edges) e->add_ref();
  for (KorBrEdge* e : edges) wire->remove_edge(e);
  for (auto it = edges.rbegin(); it != edges.rend(); ++it) {
    KorBrEdge* e = *it;
    KorBrVertex* start = e->start_vertex();
    KorBrVertex* end = e->end_vertex();
    // Attaching the end vertex at the start replaces the start vertex there, so both are held
    // until the exchange is complete.
    if (start) start->add_ref();
    if (end) end->add_ref();
    e->attach_vertex(end, false);
    e->attach_vertex(start, true);
    if (start) start->remove_ref();
    if (end) end->remove_ref();
    // The curve itself is not touched, so the flag must change with the vertices. Edges A to B and
    // B to C come out as C to B and B to A.
    e->set_geometry_reversed_from_edge(!e->geometry_reversed_from_edge());
    wire->add_edge(e);
    e->remove_ref();
  }
  wire->set_shape(shape);
}

void OrientBorderWire(KorBrWire* wire, const BLXShadowBorderCurveMap& map, const Kor3dVector& direction) {
  // Decides the sense at one sample, the lowest along the view direction, by comparing the curve's
  // tangent there with the cross product of view direction and surface normal. Whenever the source
  // surface cannot be found, the wire keeps the sense it has.
  if (!wire) return;
  const Kor3dVector d = direction.normalized();
  const Kor3dVector o = Kor3d_orthogonal_vector(d).normalized();
  KorArray<Kor3dPoint> points;
  KorArray<const KorBrEdge*> edges;
  KorArray<double> parameters;
  SampleWire(wire, points, edges, parameters);
  if (points.is_empty()) return;
  const double bound = 10.0 * Kor3dResObj::same_point_tol();
  auto lowest = [&](const Kor3dVector& axis, double& spread) {
    std::size_t best = 0;
    double low = points[0].vector() % axis, high = low;
    for (std::size_t i = 1; i < points.size(); ++i) {
      const double value = points[i].vector() % axis;
      // The strict comparison keeps the first of several equally low samples, so the choice is
      // repeatable.
      if (value < low) {
        low = value;
        best = i;
      }
      high = std::max(high, value);
    }
    spread = high - low;
    return best;
  };
  double spread = 0.0;
  std::size_t at = lowest(d, spread);
  // A wire that lies flat across the view direction has no meaningful lowest point along it, so
  // the height is taken along a perpendicular axis instead. If that is flat too, this is reported
  // and the sample found is used all the same.
  if (spread < bound) {
    at = lowest(o, spread);
    if (!(spread > bound)) BLXSoftAssertion(kSource, kAtSampleSpread);
  }
  const KorBrEdge* edge = edges[at];
  if (!edge) {
    BLXSoftAssertion(kSource, kAtOrientNoEdge);
    return;
  }
  const KorCgCurve* curve = edge->geometry();
  // The lookup goes by curve address, which is why each replaced curve has to be mapped before
  // this point.
  const KorCgEntity* entity = curve ? EntityOf(map, curve) : nullptr;
  if (!entity) {
    BLXSoftAssertion(kSource, kAtOrientNoEntity);
    return;
  }
  bool flipped = false;
  const KorCgSurface* surface = ReferenceSurface(entity, flipped);
  if (!surface) {
    BLXSoftAssertion(kSource, kAtOrientNoSurface);
    return;
  }
  const bool forward = KorBr_is_forward_edge(edge, wire);
  // True when the curve's parameter runs with the wire. A forward edge with a reversed curve runs
  // against it, while a backward edge with a reversed curve runs with it again.
  const bool alongWire = forward ? !edge->geometry_reversed_from_edge() : edge->geometry_reversed_from_edge();
  const double t = parameters[at];
  const Kor3dVector tangent = curve->direction(t);
  KorUVPar uv;
  // Gives the surface parameters at the sample, which the normal needs; without them the wire
  // stays as it is.
  if (KorCg_distance(points[at], surface, Kor3dResObj::same_point_tol(), uv).failed()) return;
  Kor3dVector normal = surface->normal(uv);
  if (flipped) normal = -normal;
  // When the normal is nearly parallel to the view direction, their cross product gets short and
  // its direction unreliable: for unit vectors at 0.9 its length is about 0.44. Beyond that limit
  // the perpendicular axis takes the place of the view direction.
  const Kor3dVector reference = std::fabs(d % normal) > 0.9 ? o * normal : d * normal;
  const double k = tangent % reference;
  // The wire is right when the tangent, seen along the wire, agrees with the reference. With k =
  // 0.7 a curve running with the wire keeps it, and one running against it has it reversed.
  if ((alongWire && k >= 0.0) || (!alongWire && k < 0.0)) return;
  ReverseBorderWire(wire);
}

namespace {
// Must run before the wire is deleted, because it reads the addresses from the wire's edges and
// those addresses become free afterwards.
void ForgetCurvesOf(BLXShadowBorderCurveMap& map, const KorBrWire* wire) {
  for (std::size_t k = 0; wire && k < wire->n_edges(); ++k)
    if (wire->edge(k)) map.remove(wire->edge(k)->geometry());
}

// One wire from one chain of the sorted-curves iterator; null when no edge
// came of it.
KorBrWire* WireFromChain(KorCgSortedCurvesIterator::LinkIterator links, double chainTolerance,
                         BLXShadowBorderCurveMap& map, double lengthTolerance) {
  auto* wire = new KorBrWire(Kor3dResObj::same_point_tol());
  wire->set_vertex_tolerance(chainTolerance);
  KorBrEdge* previous = nullptr;
  KorBrVertex* first = nullptr;
  for (links.reset(); !links.done(); links.next()) {
    KorCgCurve* curve = links.curve();
    if (curve) {
      const KorCgEntity* entity = EntityOf(map, curve);
      if (const auto* onSurface = dynamic_cast<const KorBrSurfaceCurve*>(curve)) {
        KorCgCurve* space = SpaceCurveOf(onSurface, 0.1 * lengthTolerance);
        if (space) {
          // The entity was looked up before the old entry goes, so the source passes over to the
          // space curve.
          MapCurve(map, space, entity);
          // The chain's curves are ours once taken; a freed address must not
          // keep its entry (a later curve may come to live there).
          map.remove(curve);
          delete curve;
          curve = space;
        }
      }
    }
    KorBrEdge* edge = MakeEdgeFromCurve(previous, curve, links.reversed(), first);
    if (edge) {
      // The later edges get this vertex to compare their ends with, which lets the last one close
      // the wire exactly.
      if (!previous) first = edge->start_vertex();
      wire->add_edge(edge);
    }
    previous = edge;
  }
  // A chain that gave no edge comes back as a wire without edges; the caller tests the edge count
  // before it reads the first or last edge, and deletes such a wire.
  return wire;
}
}  // namespace

KorResult ComputeShadowBorderWires(const KorArray<KorCgEntity*>& traceEntities, DRXListPtrDRXMathVector* directions,
                                   DRXRawColldouble* draftAngles, double traceLengthTolerance,
                                   double traceAngleTolerance, int faceTreatment,
                                   const BLXApproximationParameters& approximation,
                                   const BLXShadowBorderParameters& parameters, const KorArray<int>& signs,
                                   KorArray<KorBrWire*>& wires, KorArray<double>& deviations,
                                   KorArray<Kor3dPoint>& positions, KorGtOperatorResultQualities& qualities,
                                   KorBtContainer* temporary, KorObjectDependency* recorder) {
  KorResult result;
  // The wires start empty, while deviations and positions are only appended to. Without a
  // direction list or a draft angle list the result is normal and there are no wires.
  wires.set_size(0);
  BLXShadowBorderCurveMap map;
  if (!directions || !draftAngles) return result;
  const bool perFace = parameters.ApproximateCurvesPerFace != 0;
  const bool perWire = parameters.ApproximateWires != 0;
  const bool spaceCurves = parameters.SurfaceTraceAsSpaceCurves != 0;
  const bool angleLimit = parameters.ChainAngleLimit != 0;
  const bool reverseDraft = parameters.ReverseDraftAngle != 0;
  const bool qualify = parameters.QualifyCopyTargets != 0;
  const bool closeWires = parameters.CloseWires != 0;
  // One value serves chaining, closing, merging and the vertex tolerance of new wires, so a gap
  // that chaining accepts is judged alike by the later steps.
  const double chainTolerance = closeWires ? 0.1 : 10.0 * Kor3dResObj::same_point_tol();
  const int n = directions->Size();
  // Lives until the method returns, so these curves are freed on each way out, after the last use
  // of the map.
  std::vector<std::unique_ptr<KorCgCurve>> orphans;  // chained curves that no edge took
  // The lists count from 1, and direction and draft angle are read with the same index, so the
  // angle list needs at least as many entries as the direction list.
  for (int g = 1; g <= n && !result.failed(); ++g) {
    KorArray<KorBrWire*> directionWires;
    const DRXMathVector* vector = (*directions)[g];
    // Normalized as a copy; the caller's list keeps its vectors.
    DRXMathVector unit = vector ? *vector : DRXMathVector();
    if (unit.Normalize() != 0) {
      // Refused by the input check; a list changed behind it gives no border here.
      result = KorResult(KorResult::Error, "ComputeShadowBorderWires: a view direction without direction");
      break;
    }
    const Kor3dVector d(unit.GetX(), unit.GetY(), unit.GetZ());
    const double s = reverseDraft ? -1.0 : 1.0;
    const double a = (*draftAngles)[g];

    KorArray<KorCgCurve*> curves;
    for (std::size_t i = 0; i < traceEntities.size() && !result.failed(); ++i) {
      // Marks where this entity's curves begin, so that the approximation and mapping below leave
      // those of earlier entities alone.
      const std::size_t j = curves.size();
      const KorCgEntity* entity = traceEntities[i];
      const KorObject* traced = entity;
      bool wantSpace = true, wantSurface = false;
      if (const auto* face = dynamic_cast<const KorBrFace*>(entity)) {
        // With treatment 1 the whole surface is traced in place of the trimmed face, and a flag
        // chooses between space curves and curves on the surface. Otherwise the face itself is
        // traced and gives curves on the surface. Entities that are not faces keep the defaults
        // and give space curves.
        if (faceTreatment == 1) {
          if (face->geometry()) traced = face->geometry();
          wantSpace = spaceCurves;
          wantSurface = !spaceCurves;
        } else {
          wantSpace = false;
          wantSurface = true;
        }
      }
      KorArray<KorCgCurve*> space;
      KorArray<KorBrSurfaceCurve*> onSurface;
      const int sign = i < signs.size() ? signs[i] : 1;
      // Without a draft angle this is a right angle, which gives the silhouette. With a = 0.1 and
      // sign 1 it is about 1.471. A sign of -1 or the reversed draft gives about 1.671, and both
      // together cancel out to 1.471 again.
      const double angle = kHalfPi - sign * s * a;
      const KorResult traceResult =
          KelCgSrfDirAngle(traced, Kor3dDirection(d), angle, traceAngleTolerance, traceLengthTolerance,
                           wantSpace ? &space : nullptr, wantSurface ? &onSurface : nullptr, nullptr, nullptr, 3);
      if (traceResult.failed()) {
        BLXSoftAssertion(kSource, kAtTraceFailed);
        result = traceResult;
      }
      // Also done after a failed trace, so that curves already made are in the list that the
      // cleanup below goes through.
      CollectTraceCurves(space, onSurface, curves);
      if (!result.failed() && approximation.GetApproxEnabled() && perFace) {
        const double tolerance =
            approximation.GetToleranceEnabled() ? approximation.GetTolerance() : Kor3dResObj::same_point_tol();
        result = ApproximateTraceCurves(tolerance, approximation.GetMaxOrderU(), j, curves, deviations, positions);
      }
      // Comes after the approximation per face, so that the map holds the curves that are left and
      // not the ones just deleted.
      for (std::size_t k = j; k < curves.size(); ++k) MapCurve(map, curves[k], entity);
    }

    // Chain.
    const double limit = kChainAngleLimit;
    // The angle limit is passed only when its flag is set; a null pointer stands for no limit.
    KorCgSortedCurvesIterator chains(curves, &chainTolerance, angleLimit ? &limit : nullptr, 0, 0);
    std::vector<bool> taken(curves.size(), false);
    for (chains.reset(); !result.failed() && !chains.done(); chains.next()) {
      // Marked before the wire is built, because building may delete a curve on a surface and put
      // a space curve in its place. A marked curve belongs to its chain and must not be deleted
      // again below.
      for (auto links = chains.links(); !links.done(); links.next())
        for (std::size_t k = 0; k < curves.size(); ++k)
          if (curves[k] == links.curve()) taken[k] = true;
      KorBrWire* wire = WireFromChain(chains.links(), chainTolerance, map, traceLengthTolerance);
      // Closing.
      KorBrEdge* last = wire->n_edges() ? wire->edge(wire->n_edges() - 1) : nullptr;
      KorBrVertex* firstVertex = wire->n_edges() ? wire->edge(0)->start_vertex() : nullptr;
      if (last && firstVertex && last->end_vertex() && firstVertex->geometry_attached() &&
          last->end_vertex()->geometry_attached()) {
        const Kor3dPoint p1 = firstVertex->geometry(), p2 = last->end_vertex()->geometry();
        const double gap = p1.distance(p2);
        // Closes a small gap by sharing one vertex and placing it halfway: ends at 0 and 0.06 meet
        // at 0.03 when the tolerance is 0.1. A wire whose last edge already took the first vertex
        // has gap 0 and passes through here as well.
        if (gap < chainTolerance) {
          last->detach_vertex(true);
          last->attach_vertex(firstVertex, true);
          firstVertex->set_geometry((p1 + p2) * 0.5);
          wire->set_shape(KorBrWire::Closed);
          // The tolerance is only ever raised, so that the wire still covers the gap that was
          // bridged.
          if (wire->vertex_tolerance() < gap) wire->set_vertex_tolerance(gap);
          if (closeWires) {
            // Needs the map entries of the present curves, so it comes before the approximation
            // replaces them.
            KorBrVertex* startVertex = FindClosedWireStartVertex(wire, traceEntities, map);
            if (!startVertex) BLXSoftAssertion(kSource, kAtNoStartVertex);
            KorBr_rotate_closed_wire(wire, startVertex);
            wire->set_shape(KorBrWire::Closed);
          }
        }
      }
      // Approximation.
      if (approximation.GetApproxEnabled() && perWire) {
        KorBrWire* made = nullptr;
        result =
            ApproximateBorderWire(wire, made, approximation, deviations, positions, qualities, map, temporary, qualify);
        // The approximation can return an open wire for a closed one, which is closed again here.
        // This reads the shape of the old wire, so it has to come before that wire is deleted.
        if (made && closeWires && wire->shape() == KorBrWire::Closed && made->start_vertex() != made->end_vertex()) {
          KorBrVertex* a0 = made->start_vertex();
          KorBrVertex* a1 = made->end_vertex();
          KorBrEdge* lastEdge = made->edge(made->n_edges() - 1);
          if (a0 && a1 && a0->geometry_attached() && a1->geometry_attached() && lastEdge) {
            const Kor3dPoint p1 = a0->geometry(), p2 = a1->geometry();
            const double gap = p1.distance(p2);
            if (gap >= chainTolerance) {
              BLXSoftAssertion(kSource, kAtGapTooWide);
            } else {
              // The flag picks the end of the last edge that touches the wire's end. On an edge
              // running against the wire that is its start vertex, and the flag is then false.
              lastEdge->attach_vertex(a0, lastEdge->end_vertex() == a1);
              a0->set_geometry((p1 + p2) * 0.5);
              made->set_shape(KorBrWire::Closed);
              if (made->vertex_tolerance() < gap) made->set_vertex_tolerance(gap);
            }
          }
        }
        // First the map entries, then the wire: after the deletion the addresses could not be
        // read, and a later curve could come to live at one of them.
        ForgetCurvesOf(map, wire);
        delete wire;
        wire = made;
      }
      // After a failed approximation the wire is null and falls through to the delete below, which
      // does nothing for null.
      if (!result.failed() && wire && wire->n_edges() > 0) {
        directionWires.append(wire);
        const KorBrEdge* e0 = wire->edge(0);
        const KorBrEdge* en = wire->edge(wire->n_edges() - 1);
        // Judged by the vertices themselves, since a closed wire shares one vertex between its
        // first and last edge.
        const bool open = en->end_vertex() != e0->start_vertex();
        for (std::size_t k = 0; k < wire->n_edges(); ++k) {
          KorBrEdge* edge = wire->edge(k);
          if (!edge) continue;
          const KorCgEntity* source = EntityOf(map, edge->geometry());
          if (!source) {
            BLXSoftAssertion(kSource, kAtCurveNotMapped);
            // The first trace entity stands in, so that the edge still gets a recorded source.
            source = traceEntities.is_empty() ? nullptr : traceEntities[0];
          }
          if (!recorder) continue;
          const int qualifierStart = 1, qualifierEnd = 2;
          // Only an open wire has free ends. Its first vertex is recorded with qualifier 1 and its
          // last with 2; the vertices between and those of a closed wire get no record here.
          if (k == 0 && open)
            recorder->record_dependency(source, edge->start_vertex(), KorObjectDependency::Generation, &qualifierStart);
          recorder->record_dependency(source, edge, KorObjectDependency::Generation);
          if (k + 1 == wire->n_edges() && open)
            recorder->record_dependency(source, edge->end_vertex(), KorObjectDependency::Generation, &qualifierEnd);
        }
      } else {
        delete wire;
      }
    }
    // Curves of chains not built (after a failure) are deleted with the list.
    for (std::size_t k = 0; k < curves.size(); ++k)
      if (!taken[k]) {
        // Also runs after success, for curves that the iterator left out of the chains. The entry
        // goes from the map at once, the curve itself when the method returns.
        map.remove(curves[k]);
        orphans.emplace_back(curves[k]);
      }
    if (result.failed()) {
      // The direction's wires were not handed on: they go here.
      for (KorBrWire* wire : directionWires) delete wire;
      break;
    }

    // Merge and orient.
    KorBt_merge_wires(chainTolerance, false, directionWires, recorder);
    for (KorBrWire* wire : directionWires) {
      // The shape must be current before the orientation, whose sampling adds the last end point
      // only for a wire that is not closed.
      wire->evaluate_shape(false);
      OrientBorderWire(wire, map, d);
    }
    for (KorBrWire* wire : directionWires) wires.append(wire);
  }
  // All or nothing: a failure in a later direction also deletes the wires of the earlier ones, so
  // the caller never has to free a partial result. Deviations already appended stay in their
  // lists.
  if (result.failed()) {
    for (KorBrWire* wire : wires) delete wire;
    wires.set_size(0);
  }
  return result;
}
