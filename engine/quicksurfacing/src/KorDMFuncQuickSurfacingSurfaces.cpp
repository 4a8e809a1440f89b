// Quick surfacing: the four-sided surfaces of each face, fitted to the
// face's boundary pieces and inner lines (the boundary curves share one basis
// and the control net is their discrete Coons patch), the continuity
// connections inside a face, and the adjust passes over all new surfaces.
#include <cmath>
#include <cstddef>
#include <utility>

#include "KorAssert.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMParam.h"
#include "KorDMProjBase.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoParams.h"
#include "KorInterval.h"
#include "KorMap.h"
#include "KorSbQrtBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsSrfRemoveOld = 3731;
constexpr int kAtQsSrfAdjust = 3780;
constexpr int kAtQsSrfNullFace = 3792;
constexpr int kAtQsSrfTooFewSides = 3803;
constexpr int kAtQsSrfUpdateMiddle = 3837;
constexpr int kAtQsSrfAddMiddle = 3857;
constexpr int kAtQsSrfUpdateCorner = 3874;
constexpr int kAtQsSrfAddCorner = 3894;
constexpr int kAtQsSrfJoinMiddles = 3920;
constexpr int kAtQsSrfJoinMiddleCorner = 3937;
constexpr int kAtQsSrfJoinCornerMiddle = 3951;
constexpr int kAtQsSrfUpdateOther = 3978;
constexpr int kAtQsSrfAddOther = 3996;
constexpr int kAtQsSrfJoinOther = 4023;
constexpr int kAtQsSrfUpdateFour = 4047;
constexpr int kAtQsSrfAddFour = 4065;
constexpr int kAtQsSrfFitNotTaken = 4169;
// The four boundary fits give no usable control net (a curve missing, of
// another count, not finite, or collapsed to a point): the object keeps the
// geometry it had.
constexpr int kAtQsSrfNoNet = 4172;
// A face whose boundary lists do not hold what its side count needs.
constexpr int kAtQsSrfMissingPieces = 4173;
// The adjustment folded the faces (took an edge far off its curve) and
// neither the fitted surfaces nor the adjusted ones with their edges put back
// join the faces within the tolerances: the better of the two is kept.
constexpr int kAtQsSrfAdjustLeftCurves = 4174;
// A tangent build whose surfaces, built on the shared tangent planes and
// then readjusted, still do not join within the tolerances.
constexpr int kAtQsSrfPlanesMissed = 4175;

// The distance below which an adjusted edge still lies on its curve, when
// the topology manager gives no position tolerance of its own.
constexpr double kQsSrfEdgeTolerance = 1e-3;
// An adjustment that takes an edge more than this many position tolerances
// farther off its curve than the fit has folded the face rather than traded
// some position for tangency.
constexpr double kQsSrfFoldMargin = 100.0;
// The angle below which the faces' normals agree, when the topology
// manager gives no angle tolerance of its own.
constexpr double kQsSrfAngleTolerance = 1e-2;
// The joins are sampled at a few points of every piece: ones that come
// within this share of the tolerances at the samples may pass beyond them
// between, and are reported as missed.
constexpr double kQsSrfHeldShare = 0.9;
// Samples of an edge checked after the adjustment.
constexpr int kQsSrfEdgeChecks = 24;
// The share of the position tolerance that a smoothed network curve may
// lie off its points (the rest is left to the fits of the faces' pieces).
constexpr double kQsSrfSmoothingShare = 0.8;

// One surface of a face: the polylines of its four boundaries, the two points
// of each of the initial bilinear surface's rows, and its report positions.
struct QsSurfaceLayout {
  const KorArray<Kor3dPoint>* points[4] = {nullptr, nullptr, nullptr, nullptr};
  const KorArray<double>* pars[4] = {nullptr, nullptr, nullptr, nullptr};
  bool reversed[4] = {false, false, false, false};
  bool inner[4] = {false, false, false, false};  // an inner line, not a piece of the network
  Kor3dPoint corners[4];                         // (0, 0), (1, 0), (0, 1), (1, 1)
  int at_update = 0;
  int at_add = 0;
};

// The edges of a face's surfaces that lie on the network's curves (not on
// inner lines), by surface index, as corner fractions (u0, v0) -> (u1, v1)
// of the unit square: all four of a four-sided face; v = 0 of a middle
// surface and v = 0, u = 1 of a corner surface of a two-sided face; v = 0 and
// u = 1 of every corner surface of any other face.
struct QssEdge {
  double u0, v0, u1, v1;
};
constexpr QssEdge kQssEdges[4] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 0, 0}};

int qss_n_boundary_edges(std::size_t n_surfaces, std::size_t index) {
  if (n_surfaces == 1) return 4;
  if (n_surfaces == 4 && index % 2 == 0) return 1;
  return 2;
}

// Points of an edge of a surface at evenly spaced fractions.
void qss_edge_points(const KorCgSurface& surface, const QssEdge& edge, int segments, KorArray<Kor3dPoint>& points) {
  points.resize(0);
  const Kor3dPoint lo(surface.uv_min().u(), surface.uv_min().v(), 0.0);
  const double du = surface.uv_max().u() - lo.x(), dv = surface.uv_max().v() - lo.y();
  for (int k = 0; k <= segments; ++k) {
    const double t = static_cast<double>(k) / segments;
    const double fu = edge.u0 + (edge.u1 - edge.u0) * t, fv = edge.v0 + (edge.v1 - edge.v0) * t;
    points.append(surface.position(KorUVPar(lo.x() + du * fu, lo.y() + dv * fv)));
  }
}

// The distance of a point from a polyline.
double qss_polyline_distance(const KorArray<Kor3dPoint>& polyline, const Kor3dPoint& p) {
  double best = INFINITY;
  for (std::size_t i = 0; i + 1 < polyline.size(); ++i) {
    const Kor3dVector v = polyline[i + 1] - polyline[i];
    const double length2 = v.sq_length();
    double t = length2 > 0.0 ? ((p - polyline[i]) % v) / length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    best = std::fmin(best, p.distance(polyline[i] + v * t));
  }
  return best;
}

// The control points (u index, v index) of edge e at position k along it and
// of the row next to it inside the net.
void qss_edge_indices(int e, std::size_t k, std::size_t nu, std::size_t nv, std::size_t& ei, std::size_t& ej,
                      std::size_t& ii, std::size_t& ij) {
  switch (e) {
    case 0:
      ei = ii = k;
      ej = 0;
      ij = 1;
      break;
    case 1:
      ei = nu - 1;
      ii = nu - 2;
      ej = ij = k;
      break;
    case 2:
      ei = ii = k;
      ej = nv - 1;
      ij = nv - 2;
      break;
    default:
      ei = 0;
      ii = 1;
      ej = ij = k;
      break;
  }
}

// The adjusted net with its edges on the network's curves put back onto the
// fitted ones, each moving the row next to it along (so that the adjusted
// cross derivative stays); null when the nets differ in structure.
KorCgControlPointSurface* qss_repaired(const KorCgSurface* fitted_surface, const KorCgSurface* adjusted_surface,
                                       int n_edges) {
  const auto* fitted = dynamic_cast<const KorCgControlPointSurface*>(fitted_surface);
  const auto* adjusted = dynamic_cast<const KorCgControlPointSurface*>(adjusted_surface);
  if (!fitted || !adjusted) return nullptr;
  const std::size_t nu = adjusted->n_control_points_u(), nv = adjusted->n_control_points_v();
  if (nu < 2 || nv < 2 || fitted->n_control_points_u() != nu || fitted->n_control_points_v() != nv) return nullptr;
  auto* repaired = dynamic_cast<KorCgControlPointSurface*>(adjusted->clone());
  if (!repaired) return nullptr;
  KorArray<Kor3dVector> shift;
  KorArray<int> count;
  for (std::size_t k = 0; k < nu * nv; ++k) {
    shift.append(Kor3dVector(0.0, 0.0, 0.0));
    count.append(0);
  }
  for (int e = 0; e < n_edges; ++e) {
    const std::size_t n = e % 2 == 0 ? nu : nv;
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t ei = 0, ej = 0, ii = 0, ij = 0;
      qss_edge_indices(e, k, nu, nv, ei, ej, ii, ij);
      shift[ii * nv + ij] = shift[ii * nv + ij] + (fitted->control_point(ei, ej) - adjusted->control_point(ei, ej));
      ++count[ii * nv + ij];
    }
  }
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j)
      if (count[i * nv + j] > 0)
        repaired->set_control_point(i, j,
                                    adjusted->control_point(i, j) + shift[i * nv + j] * (1.0 / count[i * nv + j]));
  for (int e = 0; e < n_edges; ++e) {
    const std::size_t n = e % 2 == 0 ? nu : nv;
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t ei = 0, ej = 0, ii = 0, ij = 0;
      qss_edge_indices(e, k, nu, nv, ei, ej, ii, ij);
      repaired->set_control_point(ei, ej, fitted->control_point(ei, ej));
    }
  }
  return repaired;
}

// All points in one plane, within a relative 1e-12 of their extent.
bool qss_coplanar(const KorArray<Kor3dPoint>& points) {
  if (points.size() < 3) return true;
  const Kor3dPoint origin = points[0];
  double extent = 0.0;
  std::size_t far = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double d = points[i].distance(origin);
    if (d > extent) {
      extent = d;
      far = i;
    }
  }
  if (!(extent > 0.0)) return true;
  const Kor3dVector axis = points[far] - origin;
  Kor3dVector normal(0.0, 0.0, 0.0);
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Kor3dVector n = axis * (points[i] - origin);
    if (n.length() > normal.length()) normal = n;
  }
  const double length = normal.length();
  if (!(length > 1e-12 * extent * extent)) return true;
  for (const Kor3dPoint& p : points)
    if (!(std::fabs((p - origin) % normal) / length <= 1e-12 * extent)) return false;
  return true;
}

bool qss_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

// The control points of a fitted boundary curve; false when the object holds
// no control-point curve.
bool qss_curve_points(KorDMObject* object, KorArray<Kor3dPoint>& points, Kor3dPoint& start) {
  points.resize(0);
  const auto* curve = object ? dynamic_cast<const KorCgControlPointCurve*>(object->get_working_entity()) : nullptr;
  if (!curve || !curve->is_valid()) return false;
  curve->get_control_points(points);
  start = curve->start_position();
  return true;
}

// The fitted geometry, the number of its edges on the network's curves and
// the face's pieces of those curves, kept to check the adjustment against.
struct QssKept {
  KorDMObject* object;
  KorCgEntity* entity;
  int n_edges;
  const KorDMFuncQuickSurfacing::Face* face;
};

// The fitted surfaces of the faces, kept aside (the entities are copies the
// caller frees).
KorArray<QssKept> qss_keep_fitted(const KorArray<KorDMFuncQuickSurfacing::Face*>& faces) {
  KorArray<QssKept> kept;
  for (KorDMFuncQuickSurfacing::Face* face : faces) {
    if (!face) continue;
    for (std::size_t i = 0; i < face->surfaces.size(); ++i) {
      KorDMObject* object = face->surfaces[i];
      const auto* surface = object ? dynamic_cast<const KorCgSurface*>(object->get_working_entity()) : nullptr;
      if (!surface) continue;
      kept.append(QssKept{object, surface->clone(), qss_n_boundary_edges(face->surfaces.size(), i), face});
    }
  }
  return kept;
}

// A fit whose control points all lie in one plane (a planar network).
bool qss_planar_fit(const KorArray<QssKept>& kept) {
  bool planar = !kept.empty();
  {
    KorArray<Kor3dPoint> all;
    for (const QssKept& k : kept) {
      const auto* net = dynamic_cast<const KorCgControlPointSurface*>(k.entity);
      if (!net) {
        planar = false;
        break;
      }
      for (std::size_t i = 0; i < net->n_control_points_u(); ++i)
        for (std::size_t j = 0; j < net->n_control_points_v(); ++j) all.append(net->control_point(i, j));
    }
    if (planar) planar = qss_coplanar(all);
  }
  return planar;
}

// The adjustment has taken an edge off its curve when it moved it farther
// from the face's pieces than the fit left it by more than the tolerance.
double qss_off_curves(const KorDMFuncQuickSurfacing::Face& face, const KorCgSurface& surface, int e) {
  KorArray<Kor3dPoint> now;
  qss_edge_points(surface, kQssEdges[e], kQsSrfEdgeChecks, now);
  // The box of every piece: a piece whose box lies farther than the nearest
  // distance found so far is not searched.
  const std::size_t n = face.piece_points.size();
  KorArray<Kor3dPoint> lo, hi;
  for (const KorArray<Kor3dPoint>& piece : face.piece_points) {
    Kor3dPoint a = piece.empty() ? Kor3dPoint(0.0, 0.0, 0.0) : piece.first(), b = a;
    for (const Kor3dPoint& q : piece) {
      a = Kor3dPoint(std::fmin(a.x(), q.x()), std::fmin(a.y(), q.y()), std::fmin(a.z(), q.z()));
      b = Kor3dPoint(std::fmax(b.x(), q.x()), std::fmax(b.y(), q.y()), std::fmax(b.z(), q.z()));
    }
    lo.append(a);
    hi.append(b);
  }
  double off = 0.0;
  std::size_t last = 0;
  for (const Kor3dPoint& p : now) {
    double best = n > 0 ? qss_polyline_distance(face.piece_points[last], p) : INFINITY;
    for (std::size_t k = 0; k < n; ++k) {
      if (k == last) continue;
      const double dx = std::fmax(0.0, std::fmax(lo[k].x() - p.x(), p.x() - hi[k].x()));
      const double dy = std::fmax(0.0, std::fmax(lo[k].y() - p.y(), p.y() - hi[k].y()));
      const double dz = std::fmax(0.0, std::fmax(lo[k].z() - p.z(), p.z() - hi[k].z()));
      if (dx * dx + dy * dy + dz * dz >= best * best) continue;
      const double d = qss_polyline_distance(face.piece_points[k], p);
      if (d < best) {
        best = d;
        last = k;
      }
    }
    off = std::isnan(best) ? best : std::fmax(off, best);
  }
  return off;
}

// How far the present surfaces' edges lie from their curves at most
// (infinite when a distance is not a number).
double qss_off_network(const KorArray<QssKept>& kept) {
  double off = 0.0;
  for (const QssKept& k : kept) {
    const auto* surface = dynamic_cast<const KorCgSurface*>(k.object->get_working_entity());
    if (!surface) continue;
    for (int e = 0; e < k.n_edges; ++e) {
      const double d = qss_off_curves(*k.face, *surface, e);
      off = std::isnan(d) ? INFINITY : std::fmax(off, d);
    }
  }
  return off;
}

// How much farther than the fit the present surfaces' edges lie from their
// curves (infinite when a distance is not a number).
double qss_moved_off_curves(const KorArray<QssKept>& kept) {
  double moved = 0.0;
  for (const QssKept& k : kept) {
    const auto* surface = dynamic_cast<const KorCgSurface*>(k.object->get_working_entity());
    const auto* fitted = dynamic_cast<const KorCgSurface*>(k.entity);
    if (!surface || !fitted) continue;
    for (int e = 0; e < k.n_edges; ++e) {
      const double more = qss_off_curves(*k.face, *surface, e) - qss_off_curves(*k.face, *fitted, e);
      moved = std::isnan(more) ? INFINITY : std::fmax(moved, more);
    }
  }
  return moved;
}

// Holds (or lets go again) the edges of the faces' surfaces that lie on the
// network's curves in position for the topology manager's readjustment: the
// curves are the boundary conditions of the surfaces, and the readjustment
// may only turn the rows next to them. Unheld, it moved free edges and the
// edges at knots where a curve ends inside another face's edge by several
// hundredths to meet the planes there. Inner lines stay free. The corners
// are refreshed so that they follow the edges' flags. The flags are cleared
// after the adjustment: the surfaces are the user's to move afterwards.
void qss_hold_network_edges(KorDMTopo* topo, const KorArray<QssKept>& kept, const KorArray<KorDMObject*>& objects,
                            bool hold) {
  if (!topo || kept.empty()) return;
  if (hold) {
    for (int e = 0; e < 4; ++e) {
      KorMap<KorDMObject*, KorDM::SrfEdgeInfo> edges;
      for (const QssKept& k : kept)
        if (e < k.n_edges) edges.enter(k.object, static_cast<KorDM::SrfEdgeInfo>(e + 1));
      if (edges.size() > 0) topo->fix_all(edges, KorArray<bool>{true, false, false, false});
    }
  } else {
    // Value 0 with every flag clear: every edge of the object.
    KorMap<KorDMObject*, KorDM::SrfEdgeInfo> whole;
    for (const QssKept& k : kept) whole.enter(k.object, 0);
    topo->fix_all(whole, KorArray<bool>{false, false, false, false});
  }
  topo->objects_are_modified(objects, true);
}

// The surfaces and inner lines built on shared planes given back to the faces.
void qss_restore_built(const KorArray<KorDMFuncQuickSurfacing::Face*>& faces, const KorArray<KorCgEntity*>& built,
                       const KorArray<KorArray<KorArray<Kor3dPoint>>>& built_points,
                       const KorArray<KorArray<KorArray<double>>>& built_pars) {
  std::size_t at = 0;
  for (const KorDMFuncQuickSurfacing::Face* face : faces)
    for (KorDMObject* object : face->surfaces) {
      KorCgEntity* entity = at < built.size() ? built[at] : nullptr;
      ++at;
      if (object && entity) object->update_geometry(entity, false);
    }
  for (std::size_t k = 0; k < faces.size() && k < built_points.size(); ++k) {
    faces[k]->inner_points = built_points[k];
    faces[k]->inner_pars = built_pars[k];
  }
}

}  // namespace

void KorDMFuncQuickSurfacing::compute_surfaces(bool full) {
  prepare_for_modification(true);
  edge_fractions_.clear();

  if (full) {
    const KorArray<KorDMObject*> old_surfaces = new_surfaces();
    new_surfaces().resize(0);
    for (KorDMObject* object : old_surfaces) {
      if (object_set_ && object_set_->is_member(object)) {
        if (object_set_->remove_object(object, false, true)) continue;
      }
      qrt_soft_assertion(kAssertSource, kAtQsSrfRemoveOld);
      // An object that no set holds would never end otherwise.
      if (object && KorDMObject::is_registered(object) && object->is_valid() && object->n_object_sets() == 0)
        object->delete_object(false);
    }
  }

  const KorDMModify* modifier = get_modifier();
  proj_base_ = nullptr;
  if (object_set_ && modifier) {
    const KorDM::ObjectType type = object_set_->get_object_type();
    if ((type != 1 || modifier->project_geometry()) && (type != 2 || modifier->project_reference()))
      proj_base_ = modifier->get_proj_base();
  }
  KorDMParam::Proj saved;
  if (proj_base_) {
    proj_base_->get_parameter(saved);
    proj_base_->set_parameter(KorDMParam::Proj(2, false, false, 0.0, smoothing_factor(), saved.object_option, false,
                                               saved.show_regions, saved.region_value_1, saved.region_value_2,
                                               saved.region_value_3, 5, Kor3dDirection::z_dir()));
  }

  double tolerance = kQsSrfEdgeTolerance;
  double angle_tolerance = kQsSrfAngleTolerance;
  if (topo_) {
    const KorDMParam::Topo given = topo_->get_parameter();
    if (given.tolerances_1[0] > 0.0 && std::isfinite(given.tolerances_1[0])) tolerance = given.tolerances_1[0];
    if (given.tolerances_1[1] > 0.0 && std::isfinite(given.tolerances_1[1])) angle_tolerance = given.tolerances_1[1];
  }

  // The joins (along the curves between faces and the inner lines of each
  // face) as a multiple of the tolerances: 1 or less is within them.
  auto join_score = [&](bool nearest) {
    double angle = INFINITY, gap = INFINITY, inner_angle = INFINITY, inner_gap = INFINITY;
    largest_join_deviation(angle, gap, nearest);
    largest_inner_deviation(inner_angle, inner_gap);
    return std::fmax(std::fmax(angle, inner_angle) / angle_tolerance, std::fmax(gap, inner_gap) / tolerance);
  };

  // A tangent build gives neighbouring surfaces shared tangent planes along
  // the curves and inner lines between them. The straight inner lines are
  // kept for the readjusted build.
  KorArray<KorArray<KorArray<Kor3dPoint>>> straight_points;
  KorArray<KorArray<KorArray<double>>> straight_pars;
  for (const Face* face : faces()) {
    straight_points.append(face ? face->inner_points : KorArray<KorArray<Kor3dPoint>>());
    straight_pars.append(face ? face->inner_pars : KorArray<KorArray<double>>());
  }
  // The smoothing of each network curve, made once for the faces on both
  // sides of it, so that their edges along it coincide.
  NetworkShifts shifts;
  compute_network_shifts(shifts, kQsSrfSmoothingShare * tolerance);
  const NetworkShifts* shifted = shifts.empty() ? nullptr : &shifts;
  TangentPlanes planes;
  const bool by_planes = compute_tangent_planes(planes, shifted);

  // compute_surface may add objects to the list; iterate over a copy.
  const KorArray<Face*> face_list = faces();
  for (Face* face : face_list) compute_surface(face, full, by_planes ? &planes : nullptr, shifted);

  // Surfaces built on shared planes that join within the tolerances are
  // kept as built: the readjustment has nothing to bring together. Where
  // the nets cannot hold the planes within the tolerances (faces curved too
  // strongly for the surfaces' degree, boundary curves smoothed apart), the
  // built geometry is kept aside and the faces are fitted and readjusted as
  // without planes; the better of the two stays.
  bool joined_as_built = false;
  double built_score = INFINITY;
  KorArray<KorCgEntity*> built;
  KorArray<KorArray<KorArray<Kor3dPoint>>> built_points;
  KorArray<KorArray<KorArray<double>>> built_pars;
  if (by_planes) {
    // The joins are measured at the nearest points of the faces' edges (a
    // face's side fitted at its own parameters and another's halves at
    // theirs do not run alike along the curve).
    built_score = join_score(true);
    joined_as_built = built_score <= 1.0;
    if (!joined_as_built) {
      for (const Face* face : faces())
        for (KorDMObject* object : face->surfaces) {
          const auto* surface = object ? dynamic_cast<const KorCgSurface*>(object->get_working_entity()) : nullptr;
          built.append(surface ? surface->clone() : nullptr);
        }
      for (std::size_t k = 0; k < faces().size() && k < straight_points.size(); ++k) {
        built_points.append(faces()[k]->inner_points);
        built_pars.append(faces()[k]->inner_pars);
        faces()[k]->inner_points = straight_points[k];
        faces()[k]->inner_pars = straight_pars[k];
      }
      for (Face* face : face_list) compute_surface(face, false, nullptr, shifted);
    }
  }

  if (proj_base_) proj_base_->set_parameter(saved);

  if (full) {
    for (KorArray<Connection*>* list : ordered_connections())
      for (Connection* c : *list) set_single_topology(c);
  }

  KorArray<QssKept> kept = qss_keep_fitted(faces());

  // A fit whose control points all lie in one plane (a planar network).
  const bool planar = qss_planar_fit(kept);

  if (!joined_as_built) {
    KorDMTopoAdjustInfo info(false);
    qss_hold_network_edges(topo_, kept, new_surfaces(), true);
    if (topo_) topo_->prepare_adjust(new_surfaces(), true, true, info, nullptr);
    for (int pass = 0; pass < adjust_passes_; ++pass) {
      if (!topo_ || !topo_->adjust(info)) qrt_soft_assertion(kAssertSource, kAtQsSrfAdjust);
    }
    qss_hold_network_edges(topo_, kept, new_surfaces(), false);
  }

  // An adjustment that takes an edge off its curve is not kept: every
  // surface goes back to its fitted geometry (which meets the curves), so
  // that the faces still cover the network.
  const double excess = qss_moved_off_curves(kept);
  const bool left = !(excess <= tolerance);
  if (left) {
    // Three candidates: the adjusted surfaces (A), the adjusted ones with
    // their edges put back onto the fitted ones and the rows next to them
    // moved along (B), the fitted ones (C); B and C keep every edge on its
    // curve. A planar fit is tangent everywhere already: C. B when its faces
    // join along their shared connections within the tolerances. A
    // otherwise (it trades some position for tangency), unless it took an
    // edge so far off its curve that it folded the faces: then the one of
    // B and C that joins them better.
    KorArray<KorCgEntity*> adjusted;
    KorArray<KorCgEntity*> repaired;
    bool complete = true;
    for (const QssKept& k : kept) {
      const auto* now = dynamic_cast<const KorCgSurface*>(k.object->get_working_entity());
      adjusted.append(now ? now->clone() : nullptr);
      KorCgControlPointSurface* r = qss_repaired(dynamic_cast<const KorCgSurface*>(k.entity), now, k.n_edges);
      complete = complete && r && now;
      repaired.append(r);
    }
    double angle[3] = {INFINITY, INFINITY, INFINITY};
    double gap[3] = {INFINITY, INFINITY, INFINITY};
    auto apply = [&](int candidate) {
      for (std::size_t i = 0; i < kept.size(); ++i) {
        const KorCgEntity* entity = candidate == 0 ? adjusted[i] : (candidate == 1 ? repaired[i] : kept[i].entity);
        if (entity) kept[i].object->update_geometry(entity, false);
      }
    };
    largest_join_deviation(angle[0], gap[0]);
    if (complete) {
      apply(1);
      largest_join_deviation(angle[1], gap[1]);
    }
    apply(2);
    largest_join_deviation(angle[2], gap[2]);
    auto joined = [&](int candidate) { return angle[candidate] <= angle_tolerance && gap[candidate] <= tolerance; };
    auto score = [&](int candidate) {
      return std::fmax(angle[candidate] / angle_tolerance, gap[candidate] / tolerance);
    };
    int chosen = 0;
    if (planar) {
      chosen = 2;
    } else if (complete && joined(1)) {
      chosen = 1;
    } else if (!(excess <= kQsSrfFoldMargin * tolerance)) {
      chosen = complete && score(1) < score(2) ? 1 : 2;
    }
    if (chosen != 2) apply(chosen);
    // A folded adjustment replaced by surfaces that do not join within the
    // tolerances: the faces miss the tangency asked for.
    if (chosen != 0 && !joined(chosen)) qrt_soft_assertion(kAssertSource, kAtQsSrfAdjustLeftCurves);
    for (KorCgEntity* r : repaired) delete r;
    for (KorCgEntity* a : adjusted) delete a;
  }
  // Planes the nets could not hold within the tolerances (faces curved too
  // strongly for the surfaces' degree, boundary curves smoothed apart): the
  // built surfaces (every edge where its curve's fit is) stay where they
  // miss the tolerances less than the readjusted ones (edges moved off
  // their curves count in position tolerances). Both are measured alike,
  // at the nearest points of the faces' edges: the readjustment holds the
  // edges on the curves, and a comparison at corresponding parameters
  // counted the built faces' different runs along a curve as gaps. Joins
  // outside the tolerances are reported, and so are edges left off their
  // curves.
  if (by_planes) {
    double final_score = built_score;
    if (!joined_as_built) {
      const double moved = qss_moved_off_curves(kept);
      const double score = join_score(true);
      const bool take_built = built_score < std::fmax(score, moved / tolerance);
      if (take_built) qss_restore_built(faces(), built, built_points, built_pars);
      final_score = take_built ? built_score : score;
    }
    if (!(final_score <= kQsSrfHeldShare) || !(qss_off_network(kept) <= kQsSrfHeldShare * tolerance))
      qrt_soft_assertion(kAssertSource, kAtQsSrfPlanesMissed);
  }
  for (KorCgEntity* entity : built) delete entity;
  for (const QssKept& k : kept) delete k.entity;

  if (full) convert_objects();
}

void KorDMFuncQuickSurfacing::compute_surface(Face* face, bool full, const TangentPlanes* planes,
                                              const NetworkShifts* shifts) {
  if (!face) {
    qrt_soft_assertion(kAssertSource, kAtQsSrfNullFace);
    return;
  }
  if (full) face->surfaces.resize(0);

  const std::size_t n = face->sides.empty() ? face->piece_points.size() : face->sides.size();
  if (n < 2) {
    qrt_soft_assertion(kAssertSource, kAtQsSrfTooFewSides);
    return;
  }

  // What the side count needs of the boundary lists; a face without them
  // (a side of zero length, a fallback face missing pieces) gets no surface.
  const std::size_t n_pieces = n == 4 ? 4 : (n == 2 ? 6 : 2 * n);
  const std::size_t n_inner = n == 4 ? 0 : (n == 2 ? 5 : n);
  bool complete = face->piece_points.size() >= n_pieces && face->piece_pars.size() >= n_pieces &&
                  face->inner_points.size() >= n_inner && face->inner_pars.size() >= n_inner;
  for (std::size_t k = 0; complete && k < n_pieces; ++k)
    complete = !face->piece_points[k].empty() && face->piece_points[k].size() == face->piece_pars[k].size();
  for (std::size_t k = 0; complete && k < n_inner; ++k)
    complete = !face->inner_points[k].empty() && face->inner_points[k].size() == face->inner_pars[k].size();
  if (!complete) {
    qrt_soft_assertion(kAssertSource, kAtQsSrfMissingPieces);
    return;
  }

  auto piece = [face](QsSurfaceLayout& layout, int boundary, std::size_t k, bool reversed) {
    layout.points[boundary] = &face->piece_points[k];
    layout.pars[boundary] = &face->piece_pars[k];
    layout.reversed[boundary] = reversed;
  };
  auto inner = [face](QsSurfaceLayout& layout, int boundary, std::size_t k, bool reversed) {
    layout.points[boundary] = &face->inner_points[k];
    layout.pars[boundary] = &face->inner_pars[k];
    layout.reversed[boundary] = reversed;
    layout.inner[boundary] = true;
  };

  // The surfaces in the order of the face's `surfaces` list.
  KorArray<QsSurfaceLayout> layouts;
  if (n == 4) {
    QsSurfaceLayout layout;
    for (int b = 0; b < 4; ++b) piece(layout, b, static_cast<std::size_t>(b), false);
    layout.corners[0] = face->piece_points[0].first();
    layout.corners[1] = face->piece_points[0].last();
    layout.corners[2] = face->piece_points[2].last();
    layout.corners[3] = face->piece_points[2].first();
    layout.at_update = kAtQsSrfUpdateFour;
    layout.at_add = kAtQsSrfAddFour;
    layouts.append(layout);
  } else if (n == 2) {
    for (std::size_t t = 0; t < 2; ++t) {
      QsSurfaceLayout middle;
      piece(middle, 0, 3 * t + 1, false);
      inner(middle, 1, 2 * t + 1, false);
      inner(middle, 2, 4, t == 0);
      inner(middle, 3, 2 * t, true);
      middle.corners[0] = face->piece_points[3 * t + 1].first();
      middle.corners[1] = face->piece_points[3 * t + 1].last();
      middle.corners[2] = t == 0 ? face->inner_points[4].first() : face->inner_points[4].last();
      middle.corners[3] = t == 0 ? face->inner_points[4].last() : face->inner_points[4].first();
      middle.at_update = kAtQsSrfUpdateMiddle;
      middle.at_add = kAtQsSrfAddMiddle;
      layouts.append(middle);

      QsSurfaceLayout corner;
      piece(corner, 0, 3 * t + 2, false);
      piece(corner, 1, (3 * t + 3) % 6, false);
      inner(corner, 2, 2 - 2 * t, false);
      inner(corner, 3, 2 * t + 1, true);
      // Inner line 2 - 2t runs from (1, 1) at the face's edge to (0, 1) in
      // the middle: its last point is the corner (0, 1).
      corner.corners[0] = face->piece_points[3 * t + 2].first();
      corner.corners[1] = face->piece_points[3 * t + 2].last();
      corner.corners[2] = face->inner_points[2 - 2 * t].last();
      corner.corners[3] = face->inner_points[2 - 2 * t].first();
      corner.at_update = kAtQsSrfUpdateCorner;
      corner.at_add = kAtQsSrfAddCorner;
      layouts.append(corner);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      QsSurfaceLayout layout;
      piece(layout, 0, 2 * i + 1, false);
      piece(layout, 1, 2 * j, false);
      inner(layout, 2, j, false);
      inner(layout, 3, i, true);
      layout.corners[0] = face->piece_points[2 * i + 1].first();
      layout.corners[1] = face->piece_points[2 * i + 1].last();
      layout.corners[2] = face->inner_points[j].last();
      layout.corners[3] = face->inner_points[j].first();
      layout.at_update = kAtQsSrfUpdateOther;
      layout.at_add = kAtQsSrfAddOther;
      layouts.append(layout);
    }
  }

  const KorDMModify* modifier = get_modifier();
  for (std::size_t index = 0; index < layouts.size(); ++index) {
    const QsSurfaceLayout& layout = layouts[index];
    KorArray<Kor3dPoint> corners;
    for (const Kor3dPoint& p : layout.corners) corners.append(p);
    KorCgEntity* initial = new KorCgBezierSurface(1, 1, corners, nullptr, true);

    KorDMObject* object = nullptr;
    if (full) {
      object = new KorDMObject(initial, modifier ? modifier->get_cache() : nullptr);
      face->surfaces.append(object);
    } else {
      // An object that has ended since (or a list that is shorter) is not
      // touched.
      if (index < face->surfaces.size() && KorDMObject::is_registered(face->surfaces[index]) &&
          face->surfaces[index]->is_valid())
        object = face->surfaces[index];
      if (!object || object->update_geometry(initial, false) == KorDMGeometry::Refused)
        qrt_soft_assertion(kAssertSource, layout.at_update);
      delete initial;
    }

    KorArray<bool> reversed;
    for (bool flag : layout.reversed) reversed.append(flag);
    // The inner lines of a tangent build are smooth cubics in the shared
    // planes already: smoothing would turn them out of those planes. Pieces
    // of the network are smoothed already where they are shifted.
    KorArray<bool> unsmoothed;
    for (bool flag : layout.inner) unsmoothed.append((planes && flag) || (shifts && !flag));
    KorArray<bool> own;
    for (bool flag : layout.inner) own.append(!flag && fits_at_own_parameters(face));
    KorArray<Kor3dPoint> moved[4];
    const KorArray<Kor3dPoint>* fit[4] = {layout.points[0], layout.points[1], layout.points[2], layout.points[3]};
    if (shifts) {
      for (int b = 0; b < 4; ++b) {
        moved[b] = shifted_points(*face, *layout.points[b], *shifts, !layout.inner[b]);
        fit[b] = &moved[b];
      }
    }
    if (object) {
      compute_object(object, *fit[0], *layout.pars[0], *fit[1], *layout.pars[1], *fit[2], *layout.pars[2], *fit[3],
                     *layout.pars[3], reversed, &unsmoothed, &own);
      if (planes) impose_tangent_planes(object, layout.points, *planes);
      if (fits_at_own_parameters(face)) record_edge_fractions(object, fit, layout.pars, n == 4 ? 4 : 2);
    }

    if (full) {
      if (!object_set_ || !object_set_->add_object(object, false, true))
        qrt_soft_assertion(kAssertSource, layout.at_add);
      new_surfaces().append(object);
    }
  }

  if (!full || n == 4) return;

  // Continuity inside the face, at uv points of each surface's unit square.
  KorArray<KorDMObject*> joined;
  auto join = [this, face, &joined](std::size_t a, const KorUVPar& at_a, std::size_t b, const KorUVPar& at_b, int at) {
    KorDMTopoConnectPar par_a(at_a);
    KorDMTopoConnectPar par_b(at_b);
    KorDMTopoAdjustInfo* info = nullptr;
    const bool done = topo_ && a < face->surfaces.size() && b < face->surfaces.size() &&
                      topo_->connect_single(face->surfaces[a], face->surfaces[b], par_a, par_b, true, 2,
                                            Kor3dVector(0.0, 0.0, 0.0), tangent_info_, 0.0, 1, 1, info, joined);
    delete info;
    if (!done) qrt_soft_assertion(kAssertSource, at);
  };
  if (n == 2) {
    join(0, KorUVPar(0.5, 1.0), 2, KorUVPar(0.5, 1.0), kAtQsSrfJoinMiddles);
    for (std::size_t t = 0; t < 2; ++t) {
      join(2 * t, KorUVPar(1.0, 0.5), 2 * t + 1, KorUVPar(0.0, 0.5), kAtQsSrfJoinMiddleCorner);
      join(2 * t + 1, KorUVPar(0.5, 1.0), 2 - 2 * t, KorUVPar(0.0, 0.5), kAtQsSrfJoinCornerMiddle);
    }
  } else {
    for (std::size_t i = 0; i < n; ++i) join(i, KorUVPar(0.5, 1.0), (i + 1) % n, KorUVPar(0.0, 0.5), kAtQsSrfJoinOther);
  }
}

void KorDMFuncQuickSurfacing::compute_object(KorDMObject* object, const KorArray<Kor3dPoint>& p1,
                                             const KorArray<double>& t1, const KorArray<Kor3dPoint>& p2,
                                             const KorArray<double>& t2, const KorArray<Kor3dPoint>& p3,
                                             const KorArray<double>& t3, const KorArray<Kor3dPoint>& p4,
                                             const KorArray<double>& t4, const KorArray<bool>& reversed,
                                             const KorArray<bool>* unsmoothed, const KorArray<bool>* own_parameters) {
  const KorArray<Kor3dPoint>* points[4] = {&p1, &p2, &p3, &p4};
  const KorArray<double>* pars[4] = {&t1, &t2, &t3, &t4};
  KorDMObject* curves[4] = {nullptr, nullptr, nullptr, nullptr};
  KorSbBSpline* basis = nullptr;
  for (std::size_t k = 0; k < 4; ++k)
    compute_approximating_curve(*points[k], *pars[k], k < reversed.size() && reversed[k], curves[k], basis,
                                !(unsmoothed && k < unsmoothed->size() && (*unsmoothed)[k]),
                                own_parameters && k < own_parameters->size() && (*own_parameters)[k]);

  // The curves run around the surface, so their starts are the corners
  // (0, 0), (1, 0), (1, 1) and (0, 1). Curves 3 and 4 are then taken the
  // other way round (the control points of a turned curve are its own in
  // reverse order), so that curves 1 and 3 run with u, curves 2 and 4 with v.
  KorArray<Kor3dPoint> control[4];
  Kor3dPoint starts[4];
  bool usable = true;
  for (std::size_t k = 0; k < 4; ++k) {
    usable = qss_curve_points(curves[k], control[k], starts[k]) && usable;
    if (k >= 2) {
      const std::size_t count = control[k].size();
      for (std::size_t x = 0; x < count / 2; ++x) std::swap(control[k][x], control[k][count - 1 - x]);
    }
  }

  const std::size_t m = control[0].size();
  if (m < 2) usable = false;
  for (std::size_t k = 0; k < 4 && usable; ++k) {
    usable = control[k].size() == m && qss_finite(starts[k]);
    double extent = 0.0;
    for (const Kor3dPoint& p : control[k]) {
      if (!qss_finite(p)) usable = false;
      extent = std::fmax(extent, p.distance(control[k][0]));
    }
    // A curve collapsed to one point while its polyline is not: the fit did
    // not take place.
    const KorArray<Kor3dPoint>& line = *points[k];
    if (usable && extent == 0.0 && line.size() >= 2 && line.last().distance(line.first()) > 0.0) usable = false;
  }

  KorCgEntity* surface = nullptr;
  if (usable) {
    const Kor3dPoint& c1 = starts[0];
    const Kor3dPoint& c2 = starts[1];
    const Kor3dPoint& c3 = starts[2];
    const Kor3dPoint& c4 = starts[3];
    KorArray<Kor3dPoint> net;
    net.reserve(m * m);
    const double last = static_cast<double>(m - 1);
    for (std::size_t i = 0; i < m; ++i) {
      const double r = static_cast<double>(i) / last;
      for (std::size_t j = 0; j < m; ++j) {
        const double s = static_cast<double>(j) / last;
        const Kor3dPoint ruled =
            (1.0 - s) * control[0][i] + s * control[2][i] + (1.0 - r) * control[3][j] + r * control[1][j];
        const Kor3dPoint bilinear = (1.0 - s) * ((1.0 - r) * c1 + r * c2) + s * ((1.0 - r) * c4 + r * c3);
        net.append(Kor3dPoint(ruled - bilinear));
      }
    }
    if (rep_type() == 1) {
      surface = new KorCgBezierSurface(static_cast<int>(m - 1), static_cast<int>(m - 1), net, nullptr, false);
    } else if (basis) {
      auto* spline = new KorCgSplineSurface(*basis, *basis, net, nullptr, false);
      // The continuity connections address each surface by its unit square.
      const KorUVPar lo = spline->uv_min();
      const KorUVPar hi = spline->uv_max();
      if (spline->is_valid() && (lo.u() != 0.0 || lo.v() != 0.0 || hi.u() != 1.0 || hi.v() != 1.0))
        spline->reparametrize(KorInterval(0.0, 1.0), KorInterval(0.0, 1.0));
      surface = spline;
    }
    const auto* control_surface = dynamic_cast<const KorCgControlPointSurface*>(surface);
    if (!control_surface || !control_surface->is_valid()) usable = false;
  }

  for (KorDMObject* curve : curves)
    if (curve) curve->delete_object(false);
  delete basis;

  if (!usable) {
    // The object keeps the geometry it had (its initial bilinear surface).
    qrt_soft_assertion(kAssertSource, kAtQsSrfNoNet);
    delete surface;
    return;
  }

  if (!object || object->update_geometry(surface, false) == KorDMGeometry::Refused)
    qrt_soft_assertion(kAssertSource, kAtQsSrfFitNotTaken);
  delete surface;

  if (proj_base_ && object) proj_base_->project_object(object, KorDMProjDiagOptions(), nullptr);
}
