// The segmentation function's changes of geometry: knots of curves and
// surfaces inserted or removed, faces split or trimmed, edges split, and the
// hand-over of created faces and half-edges.
#include "KorDMFuncSegment.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

#include "KelCg.h"
#include "KelCgDist.h"
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMFaceFactory.h"
#include "KorDMGeometry.h"
#include "KorDMGeometryFaceFactory.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMPick.h"
#include "KorDMRef.h"
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"
#include "KorStPointFilterOperator.h"

#include "KorDMFuncSegmentInternal.h"

// Applies computed segment parameters to an object's geometry, choosing the method by the kind of
// geometry. Polygons, curves and surfaces are changed as copies: `result` replaces the object's
// own geometry and the entities in `created` become new objects. Faces and half-edges are changed
// through face factories, which work on whole objects. A split or trimmed face stays untouched
// while its pieces wait in new_objects_, with split_face_ naming the face they replace. Within
// each method, insertion_, split_ and keep_one_side_ tell apart removal, insertion, splitting and
// trimming.
bool KorDMFuncSegment::change_segmentation(KorDMObject* object, KorArray<KorDMPar*>& parameters) {
  if (!object) return false;
  KorCgEntity* entity = object->get_working_entity();
  KorArray<KorCgEntity*> created;
  KorCgEntity* result = nullptr;
  bool handled = false;
  if (object->is_face()) {
    const auto* face = dynamic_cast<const KorBrFace*>(entity);
    const auto* surface = face ? dynamic_cast<const KorCgControlPointSurface*>(face->geometry()) : nullptr;
    if (!surface) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
      return false;
    }
    if (insertion_ && split_ && keep_one_side_) return trim_face(object, surface, parameters);
    if (insertion_ && split_) return split_face(object, surface, parameters);
    return change_face(object, surface, parameters);
  }
  if (object->is_surface_curve()) return change_edge(object, parameters);
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity)) {
    handled = change_polygon(polygon, parameters, created, result);
  } else if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(entity)) {
    handled = change_curve(object, curve, parameters, created, result);
  } else if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(entity)) {
    handled = change_surface(object, surface, parameters, created, result);
  } else {
    qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
  }
  // A split can fail after some pieces were already made, so both the result and the collected
  // pieces are freed here. The object keeps its geometry.
  if (!handled) {
    delete result;
    segment_delete_entities(created);
    return false;
  }
  if (result) {
    if (object->update_geometry(result, false) == KorDMGeometry::Refused)
      qrt_soft_assertion(kSegmentSource, kAtSegmentUpdateRefused);
    delete result;
  } else {
    // Success without a result means that the geometry stays, as when change_surface gets a trim
    // without cut values; just the discretization is dropped.
    object->delete_discretization();
  }
  // The first piece of a split polygon lives on in the object itself through `result`; these
  // further pieces get objects of their own, with the attributes copied from it.
  for (std::size_t i = 0; i < created.size(); ++i) {
    KorCgEntity* piece = created[i];
    auto* made = new KorDMObject(piece, get_cache());
    KorDMObject::copy_all_attributes(object, made, true);
    new_objects_.append(made);
  }
  return true;
}

// Knot insertion or removal in a face's surface: the face takes the changed surface over, its boundary stays.
bool KorDMFuncSegment::change_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters) {
  // A split or trim would need several faces, while this method can put just one changed surface
  // back into the face.
  if (keep_one_side_ || split_) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
    return false;
  }
  KorArray<KorCgEntity*> created;
  KorCgEntity* result = nullptr;
  if (!change_surface(object, surface, parameters, created, result)) {
    delete result;
    segment_delete_entities(created);
    return false;
  }
  // With the split flag off, change_surface delivers its outcome through `result`, so nothing from
  // this list is needed.
  segment_delete_entities(created);
  KorCgSurface* changed = dynamic_cast<KorCgSurface*>(result);
  if (!changed) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceNotSurface);
    delete result;
    return false;
  }
  bool replaced = false;
  {
    // The factory works within its own scope and clears `changed` when it takes the surface. A
    // pointer that is still set afterwards was not taken and has to be freed here.
    KorDMGeometryFaceFactory factory(object, changed, true);
    replaced = factory.replaced();
  }
  if (changed) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceNotTaken);
    delete changed;
  }
  return replaced;
}

// Splits a face along the isolines at the cut values (v values when there are any, else u values). The face
// object itself is left as it is: a working copy outside every set is cut, and the pieces become new objects
// that get_new_objects puts in place of the face.
bool KorDMFuncSegment::split_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters) {
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  KorArray<double> values[2];
  segment_surface_values(lo, hi, parameters, values);
  if (values[0].size() > 0 && values[1].size() > 0) qrt_soft_assertion(kSegmentSource, kAtSegmentFaceBothDirections);
  // Index 0 holds the u values and index 1 the v values. One direction is cut per call; when both
  // have values this is reported and v is used, whereas trim_face prefers u.
  const int dir = values[1].size() > 0 ? 1 : 0;
  const KorArray<double>& cuts = values[dir];
  if (cuts.size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceSplitEmpty);
    return false;
  }
  // The cuts end the face object they are applied to, so they are made on a copy and the caller's
  // face survives a failure.
  KorDMObject* working = face_working_copy(object);
  KorArray<KorDMObject*> current{working};
  KorArray<KorDMObject*> pieces;
  // Each cut is applied to the faces left over from the one before. With two cuts, the near pieces
  // of the first are finished, and its far pieces go on to meet the second.
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    KorArray<KorDMObject*> next;
    for (std::size_t f = 0; f < current.size(); ++f) {
      const KorBrFace* face = KorBrFace::cast(current[f]->get_working_entity());
      // The coordinate that is not cut is set to the end of the piece's own range; the end of the
      // whole surface stands in when the piece has no geometry.
      const KorUVPar top = face && face->geometry() ? face->geometry()->uv_max() : hi;
      const KorUVPar at = dir == 0 ? KorUVPar(cuts[k], top.v()) : KorUVPar(top.u(), cuts[k]);
      KorArray<KorDMObject*> near_pieces;
      KorArray<KorDMObject*> far_pieces;
      // A face outside every set that is cut ends; one that does not reach the cut stays for the next.
      { KorDMFaceFactory factory(current[f], at, near_pieces, far_pieces); }
      if (near_pieces.size() + far_pieces.size() == 0) {
        next.append(current[f]);
        continue;
      }
      for (std::size_t i = 0; i < near_pieces.size(); ++i) pieces.append(near_pieces[i]);
      for (std::size_t i = 0; i < far_pieces.size(); ++i) next.append(far_pieces[i]);
    }
    current = next;
  }
  for (std::size_t i = 0; i < current.size(); ++i) pieces.append(current[i]);
  if (pieces.size() == 1 && pieces[0] == working) {
    // Nothing was cut.
    working->delete_object(false);
    return false;
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) new_objects_.append(pieces[i]);
  // Tells get_new_objects which face the pieces replace, and segment_object that this face is not
  // to be listed as modified.
  split_face_ = object;
  return true;
}

// Inserts or removes knots for both curves and half-edges. The pointer is taken by reference and
// may be replaced, so callers must go on with, or delete, the pointer as it stands after the call.
bool KorDMFuncSegment::change_curve_knots(KorCgCurve*& curve, const KorArray<double>& values) const {
  if (!insertion_) {
    // A null tolerance pointer tells the removal that none was requested.
    if (KelCgCrvRemoveKnots(curve, values, use_removal_tolerance_ ? &removal_tolerance_ : nullptr).failed()) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentRemoveKnots);
      return false;
    }
    return true;
  }
  // The insertion expects one continuity per value, so the same setting is repeated for each.
  KorArray<int> continuities;
  for (std::size_t i = 0; i < values.size(); ++i) continuities.append(continuity_);
  if (KelCgCrvInsertKnots(curve, values, continuities, 0.1).failed()) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentInsertKnots);
    return false;
  }
  return true;
}

// Works on a copy for insertion and removal, cuts out one interval for a trim and produces a row
// of pieces for a split. Parameters that are not curve parameters are skipped. The sort matters
// for the split, which walks the values from start to end.
bool KorDMFuncSegment::change_curve(KorDMObject*, const KorCgCurve* curve, KorArray<KorDMPar*>& parameters,
                                    KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  KorArray<double> values;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (const auto* par = dynamic_cast<const KorDMCurvePar*>(parameters[i])) values.append(par->get_param());
  segment_sort(values);
  if (!insertion_ || !split_) {
    KorCgCurve* copy = curve->clone();
    if (!change_curve_knots(copy, values)) {
      // The object keeps its geometry and is not reported changed.
      delete copy;
      return false;
    }
    // Removing knots can leave a curve without inner knots, so a simpler Bezier form is tried
    // after a removal and not after an insertion.
    if (!insertion_) {
      convert_if_possible_to_bezier(copy);
      normalize_if_possible(copy);
    }
    result = copy;
    return true;
  }
  const auto* side = dynamic_cast<const KorDMCurvePar*>(trim_side_);
  if (keep_one_side_ && side) {
    const double s = side->get_param();
    double lo = curve->start_param();
    double hi = curve->end_param();
    // Narrows the range to the nearest values on either side of s. On a curve from 0 to 1 with
    // values 0.2, 0.5 and 0.8, a side at 0.6 keeps the interval from 0.5 to 0.8. Without a value
    // on one side, the curve's own end is kept there.
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] <= s && values[i] > lo) lo = values[i];
      if (values[i] >= s && values[i] < hi) hi = values[i];
    }
    result = segment_curve_piece(curve, lo, hi);
    if (!result) qrt_soft_assertion(kSegmentSource, kAtSegmentPieceFailed);
    return result != nullptr;
  }
  // The end parameter closes the last piece: values 0.3 and 0.7 on a curve from 0 to 1 give the
  // pieces 0 to 0.3, 0.3 to 0.7 and 0.7 to 1.
  values.append(curve->end_param());
  double lo = curve->start_param();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // On a failure, the pieces made so far stay in `created` and `result`, and change_segmentation
    // frees them.
    if (!segment_keep_piece(segment_curve_piece(curve, lo, values[i]), created, result)) return false;
    lo = values[i];
  }
  return true;
}

// Handles removal, insertion, trimming and splitting in that order, each with its own return. The
// cut values are kept per direction, u at index 0 and v at index 1. The surface passed in is
// const; changes go into clones or newly cut pieces.
bool KorDMFuncSegment::change_surface(KorDMObject*, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters,
                                      KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  KorArray<double> values[2];
  segment_surface_values(lo, hi, parameters, values);
  if (!insertion_) {
    KorCgSurface* copy = surface->clone();
    if (KelCgSrfRemoveKnots(copy, values, use_removal_tolerance_ ? &removal_tolerance_ : nullptr).failed()) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceRemoveKnots);
      delete copy;
      return false;
    }
    convert_if_possible_to_bezier(copy);
    result = copy;
    return true;
  }
  if (!split_) {
    KorCgSurface* copy = surface->clone();
    KorArray<int> continuities[2];
    // The insertion wants a continuity for each value in each direction, so these lists must have
    // the same lengths as the value lists.
    for (int d = 0; d < 2; ++d)
      for (std::size_t i = 0; i < values[d].size(); ++i) continuities[d].append(continuity_);
    const double snap[2] = {0.1, 0.1};
    if (KelCgSrfInsertKnots(copy, values, continuities, snap).failed()) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentInsertKnots);
      delete copy;
      return false;
    }
    result = copy;
    return true;
  }
  const auto* side = dynamic_cast<const KorDMSurfacePar*>(trim_side_);
  if (keep_one_side_ && side) {
    if (values[0].size() > 0 && values[1].size() > 0) qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceTrimBoth);
    // Nothing to cut is not an error for a trim: `result` stays null and the caller leaves the
    // geometry alone.
    if (values[0].size() == 0 && values[1].size() == 0) return true;
    const KorUVPar s = side->get_uv();
    KorUVPar a = lo;
    KorUVPar b = hi;
    if (values[0].size() > 0) {
      // A trim cuts once, at the first u value, or at the first v value when there is no u value.
      // With the cut at u = 0.5, a side at u = 0.2 keeps the range up to 0.5, and a side at 0.5 or
      // above keeps the rest.
      const double c = values[0][0];
      if (s.u() < c)
        b = KorUVPar(c, hi.v());
      else
        a = KorUVPar(c, lo.v());
    } else {
      const double c = values[1][0];
      if (s.v() < c)
        b = KorUVPar(hi.u(), c);
      else
        a = KorUVPar(lo.u(), c);
    }
    result = segment_surface_piece(surface, a, b);
    if (!result) qrt_soft_assertion(kSegmentSource, kAtSegmentPieceFailed);
    return result != nullptr;
  }
  if (values[0].size() == 0 && values[1].size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceSplitEmpty);
    return false;
  }
  // The pieces form a grid, so both directions need ascending values closed by the end of the
  // range. One u value and two v values give two by three, that is six pieces. A direction without
  // values contributes a single strip over its full range.
  for (int d = 0; d < 2; ++d) segment_sort(values[d]);
  values[0].append(hi.u());
  values[1].append(hi.v());
  double ulo = lo.u();
  for (std::size_t i = 0; i < values[0].size(); ++i) {
    // v starts again at the lower end for each strip in u.
    double vlo = lo.v();
    for (std::size_t j = 0; j < values[1].size(); ++j) {
      if (!segment_keep_piece(segment_surface_piece(surface, KorUVPar(ulo, vlo), KorUVPar(values[0][i], values[1][j])),
                              created, result))
        return false;
      vlo = values[1][j];
    }
    ulo = values[0][i];
  }
  return true;
}

// Covers thinning, removal, insertion, trimming and splitting of a polygon. A position is a point
// index plus a fraction towards the next point: index 2 with fraction 0.5 lies halfway between
// points 2 and 3, and fraction 0 is point 2 itself.
bool KorDMFuncSegment::change_polygon(const KorCgPolygon* polygon, KorArray<KorDMPar*>& parameters,
                                      KorArray<KorCgEntity*>& created, KorCgEntity*& result) {
  KorArray<const KorDMPolygonPar*> entries;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (const auto* par = dynamic_cast<const KorDMPolygonPar*>(parameters[i])) entries.append(par);
  // Puts the entries into ascending order, on which the range, the insertion and the cuts below
  // rely. The entries stay owned by `parameters`; just the pointers are swapped.
  for (std::size_t i = 0; i < entries.size(); ++i)
    for (std::size_t j = i + 1; j < entries.size(); ++j)
      if (entries[j]->get_param() < entries[i]->get_param()) std::swap(entries[i], entries[j]);
  const KorArray<Kor3dPoint>& pts = polygon->points();
  const std::size_t n = pts.size();
  auto position_of = [polygon](const KorDMPolygonPar* entry, Kor3dPoint& at) { return entry->evaluate(*polygon, at); };

  if (polygon_refine_ || polygon_filter_) {
    std::size_t first = 0;
    std::size_t last = n - 1;
    // Two or more entries limit the work to a part of the polygon; with fewer, the whole polygon
    // is taken. In a polygon of eight points, entries at index 1 and at index 4 with fraction 0.5
    // give points 1 to 5, because the segment after point 4 is touched. With fraction 0, the range
    // would end at point 4.
    if (entries.size() >= 2) {
      first = static_cast<std::size_t>(entries[0]->get_index());
      const KorDMPolygonPar* back = entries[entries.size() - 1];
      last = static_cast<std::size_t>(back->get_index()) + (back->get_fraction() != 0.0 ? 1 : 0);
      if (last > n - 1) last = n - 1;
    }
    KorArray<Kor3dPoint> range;
    for (std::size_t i = first; i <= last; ++i) range.append(pts[i]);
    if (polygon_refine_) {
      refine_point_list(polygon_distance_, range);
    } else {
      KorStPointFilterOperator filter(range);
      filter.set_mode(1);
      // The filter's tolerance is half of its deviation: a distance of 0.2 gives 0.1 and 0.2.
      filter.set_tolerance(0.5 * polygon_distance_);
      filter.set_deviation(polygon_distance_);
      if (filter.perform_operation().failed()) {
        qrt_soft_assertion(kSegmentSource, kAtSegmentFilterFailed);
        return false;
      }
      range = filter.get_points();
    }
    // Points outside the range go back unchanged before and after the processed ones, so the rest
    // of the polygon keeps its shape.
    KorArray<Kor3dPoint> all;
    for (std::size_t i = 0; i < first; ++i) all.append(pts[i]);
    all.append(range);
    for (std::size_t i = last + 1; i < n; ++i) all.append(pts[i]);
    result = new KorCgPolygon(all);
    return true;
  }
  // Removal works on whole points: just the index of an entry counts and its fraction is ignored.
  if (!insertion_) {
    auto* copy = polygon->clone();
    KorArray<int> indices;
    for (std::size_t i = 0; i < entries.size(); ++i) indices.append(entries[i]->get_index());
    copy->remove_points(indices);
    result = copy;
    return true;
  }
  if (!split_) {
    auto* copy = polygon->clone();
    // Runs from the last entry to the first so that an insertion does not shift the indices still
    // to come. Entries at index 1 and 3 are inserted at places 4 and then 2. Two entries in the
    // same segment also end up in order, since the smaller one is put in front of the larger.
    for (std::size_t k = entries.size(); k-- > 0;) {
      Kor3dPoint at;
      // The position is evaluated on the original polygon; the copy already has additional points,
      // and the entries' indices no longer fit it.
      if (!position_of(entries[k], at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonInsertEval);
      copy->add_point(at, nullptr, static_cast<std::size_t>(entries[k]->get_index()) + 1);
    }
    result = copy;
    return true;
  }
  const auto* side = dynamic_cast<const KorDMPolygonPar*>(trim_side_);
  if (keep_one_side_ && side) {
    const double s = side->get_param();
    const KorDMPolygonPar* r = nullptr;
    const KorDMPolygonPar* f = nullptr;
    // r ends up as the last entry at or before the side and f as the first one at or after it. A
    // missing one means that the piece runs to that end of the polygon.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i]->get_param() <= s) r = entries[i];
      if (!f && entries[i]->get_param() >= s) f = entries[i];
    }
    KorArray<Kor3dPoint> piece;
    Kor3dPoint at;
    if (r) {
      if (!position_of(r, at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonTrimLow);
      piece.append(at);
    }
    const long from = r ? r->get_index() + 1L : 0L;
    // Signed arithmetic is needed because `to` becomes -1 when the upper cut lies exactly on point
    // 0.
    long to = static_cast<long>(n) - 1;
    // The point at the cut's index belongs to the piece if the cut lies beyond it. At index 4 with
    // fraction 0.5, point 4 is still added; with fraction 0, the loop stops at point 3 because the
    // evaluated cut position supplies point 4, which would otherwise appear twice.
    if (f) to = f->get_fraction() != 0.0 ? f->get_index() : f->get_index() - 1L;
    for (long i = std::max(from, 0L); i <= to && i < static_cast<long>(n); ++i)
      piece.append(pts[static_cast<std::size_t>(i)]);
    if (f) {
      if (!position_of(f, at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonTrimHigh);
      piece.append(at);
    }
    result = new KorCgPolygon(piece);
    return true;
  }
  if (entries.size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonSplitEmpty);
    return false;
  }
  // Each cut position is used twice, as the end of one piece and the start of the next, so
  // neighbouring pieces meet in the same point.
  KorArray<Kor3dPoint> positions;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Kor3dPoint at;
    if (!position_of(entries[i], at)) qrt_soft_assertion(kSegmentSource, kAtSegmentPolygonSplitEval);
    positions.append(at);
  }
  KorArray<Kor3dPoint> piece;
  const std::size_t first_index = static_cast<std::size_t>(entries[0]->get_index());
  for (std::size_t i = 0; i < first_index && i < n; ++i) piece.append(pts[i]);
  // With a cut at index 2 and fraction 0.5, the first piece holds points 0, 1 and 2 and then the
  // cut. With fraction 0, it holds points 0 and 1 and then the cut, which is point 2 itself.
  if (entries[0]->get_fraction() > 0.0) piece.append(pts[first_index]);
  piece.append(positions[0]);
  result = new KorCgPolygon(piece);
  // Builds the pieces between two cuts. Cuts at index 1 with fraction 0.5 and at index 3 with
  // fraction 0 give the first cut, point 2 and the second cut.
  for (std::size_t j = 1; j < entries.size(); ++j) {
    piece.clear();
    piece.append(positions[j - 1]);
    const std::size_t a = static_cast<std::size_t>(entries[j - 1]->get_index()) + 1;
    const std::size_t b = static_cast<std::size_t>(entries[j]->get_index());
    for (std::size_t i = a; i < b && i < n; ++i) piece.append(pts[i]);
    if (entries[j]->get_fraction() > 0.0 && b < n) piece.append(pts[b]);
    piece.append(positions[j]);
    created.append(new KorCgPolygon(piece));
  }
  // The last piece starts at the last cut and takes the points after its index: in a polygon of
  // five points cut at index 3, that is the cut followed by point 4.
  piece.clear();
  piece.append(positions[positions.size() - 1]);
  for (std::size_t i = static_cast<std::size_t>(entries[entries.size() - 1]->get_index()) + 1; i < n; ++i)
    piece.append(pts[i]);
  created.append(new KorCgPolygon(piece));
  return true;
}

// Clones the face's working geometry into a new object that is in no set. The caller has to see to
// its end: the cut uses it up, or the caller deletes it when nothing was cut.
KorDMObject* KorDMFuncSegment::face_working_copy(KorDMObject* object) const {
  KorCgEntity* entity = object->get_working_entity()->clone();
  auto* working = new KorDMObject(entity, get_cache());
  KorDMObject::copy_all_attributes(object, working, false);
  return working;
}

// Trims a face to the side of one isoline that holds the side parameter: the face is cut at the first u value (the
// first v value without one) and the pieces on the other side are dropped. The face object itself stays as it is;
// get_new_objects puts the kept pieces in its place.
bool KorDMFuncSegment::trim_face(KorDMObject* object, const KorCgSurface* surface, KorArray<KorDMPar*>& parameters) {
  const auto* side = dynamic_cast<const KorDMSurfacePar*>(trim_side_);
  // A face needs a side to be trimmed; unlike curves and surfaces, it does not fall back to
  // keeping all pieces.
  if (!side) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimSide);
    return false;
  }
  const KorUVPar lo = surface->uv_min();
  const KorUVPar hi = surface->uv_max();
  KorArray<double> values[2];
  segment_surface_values(lo, hi, parameters, values);
  if (values[0].size() > 0 && values[1].size() > 0) qrt_soft_assertion(kSegmentSource, kAtSegmentSurfaceTrimBoth);
  if (values[0].size() == 0 && values[1].size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimNothing);
    return false;
  }
  const int dir = values[0].size() > 0 ? 0 : 1;
  const double cut = values[dir][0];
  const auto along = [dir](const KorUVPar& uv) { return dir == 0 ? uv.u() : uv.v(); };
  // A side exactly on the cut counts as the high side. The pieces are compared below in the same
  // way, so the two decisions agree.
  const bool keep_low = along(side->get_uv()) < cut;
  KorDMObject* working = face_working_copy(object);
  KorArray<KorDMObject*> near_pieces;
  KorArray<KorDMObject*> far_pieces;
  {
    const KorUVPar at = dir == 0 ? KorUVPar(cut, hi.v()) : KorUVPar(hi.u(), cut);
    KorDMFaceFactory factory(working, at, near_pieces, far_pieces);
  }
  KorArray<KorDMObject*> pieces = near_pieces;
  pieces.append(far_pieces);
  // No pieces means that the cut missed the face. The working copy is then still there and has to
  // be ended here.
  if (pieces.size() == 0) {
    working->delete_object(false);
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimNothing);
    return false;
  }
  // Each piece's side is measured: a point inside it, projected onto the face's surface.
  KorArray<KorDMObject*> kept;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const KorBrFace* face = KorBrFace::cast(pieces[i]->get_working_entity());
    KorUVPar inside;
    KorUVPar on_surface;
    double distance = 0.0;
    // The cut is a value in the parameters of `surface`, so a point inside the piece is carried
    // over by its position in space instead of comparing the piece's own parameters. A piece whose
    // side cannot be determined is dropped.
    const bool placed =
        face && face->geometry() && KorBrUtils::KorBrFace_GetInsideUv(face, inside).ok() &&
        KelCgSrfDistPt(surface, face->geometry()->position(inside), Kor3dResObj::same_point_tol(), on_surface, distance)
            .ok();
    if (placed && (along(on_surface) < cut) == keep_low)
      kept.append(pieces[i]);
    else
      pieces[i]->delete_object(false);
  }
  // Nothing was added to new_objects_ or split_face_ so far, so the face simply stays as it is.
  if (kept.size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceTrimNothing);
    return false;
  }
  for (std::size_t i = 0; i < kept.size(); ++i) new_objects_.append(kept[i]);
  split_face_ = object;
  return true;
}

// Knot insertion, knot removal and splits of a face's edge (a half-edge object). Knots change on a plain curve in
// the scaled parameter plane; the result goes back onto the face's surface and the directed edge takes it.
bool KorDMFuncSegment::change_edge(KorDMObject* object, KorArray<KorDMPar*>& parameters) {
  auto* edge_curve = KorBrSurfaceCurve::cast(object->get_working_entity());
  if (!edge_curve || !(is_bezier_surface_curve(edge_curve) || is_spline_surface_curve(edge_curve))) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentOtherGeometry);
    return false;
  }
  KorArray<double> values;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (const auto* par = dynamic_cast<const KorDMCurvePar*>(parameters[i])) values.append(par->get_param());
  // split_half_edge needs ascending values, because it measures each one from the previous cut.
  segment_sort(values);
  if (insertion_ && split_) return split_half_edge(object, values);
  // The plain curve is scaled by 1000 and scaled back by 0.001 after the change: a coordinate of
  // 0.25 becomes 250 and then 0.25 again. The two factors must stay reciprocal, or the edge would
  // move on its surface.
  KorCgCurve* plain = convert_surface_curve(edge_curve, true, nullptr, 1000.0);
  if (!plain) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeConvert);
    return false;
  }
  if (!change_curve_knots(plain, values)) {
    delete plain;
    return false;
  }
  if (!insertion_) segment_simplify_edge_curve(plain);
  KorCgCurve* back = convert_surface_curve(plain, true, const_cast<KorCgSurface*>(edge_curve->surface_ref()), 0.001);
  delete plain;
  // `given` and `back` are the same curve under two types, so just one of them may be deleted.
  KorBrSurfaceCurve* given = KorBrSurfaceCurve::cast(back);
  if (!given) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeConvert);
    delete back;
    return false;
  }
  { KorDMFaceFactory factory(object, given, true); }
  // The factory clears the pointer when it takes the curve, so one that is still set means a
  // refusal and remains to be freed here.
  if (given) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeNotTaken);
    delete given;
    return false;
  }
  // The old samples belong to the curve before the change.
  object->delete_discretization();
  return true;
}

// Splits a half-edge at the values (ascending, in the parameters of its curve before the split). Each cut goes to the
// half-edge that holds the rest of the curve, at the rest's own parameter for the value.
bool KorDMFuncSegment::split_half_edge(KorDMObject* object, const KorArray<double>& values) {
  const auto* whole = KorBrSurfaceCurve::cast(object->get_working_entity());
  // The range and the end point are read before the first cut, because the object's own curve
  // changes with the cuts while the values still refer to the whole one.
  const double start = whole->start_param();
  const double end = whole->end_param();
  const KorUVPar end_uv = whole->uv(end);
  KorDMObject* rest = object;
  double previous = start;
  std::size_t made = 0;
  for (std::size_t j = 0; j < values.size(); ++j) {
    const double value = values[j];
    // Skips values at or beyond the ends and repeated ones, which would give an empty piece. In
    // the range 0 to 1, the values 0, 0.4, 0.4 and 1 lead to a single cut at 0.4.
    if (!(value > previous && value < end)) continue;
    const auto* rest_curve = KorBrSurfaceCurve::cast(rest->get_working_entity());
    const double a = rest_curve->start_param();
    const double b = rest_curve->end_param();
    // Carries the value over to the rest's own range by proportion, so it does not matter whether
    // a cut renumbers the parameters. For a whole of 0 to 1 cut at 0.25, the value 0.5 lies a
    // third into the rest: t is 0.5 if the rest runs from 0.25 to 1, and 0.333 if it runs from 0
    // to 1.
    const double t = a + (value - previous) / (end - previous) * (b - a);
    KorDMObject* piece = nullptr;
    { KorDMFaceFactory factory(rest, t, piece); }
    // A failed cut ends the loop, but earlier cuts stay and still count as a change.
    if (!piece) {
      qrt_soft_assertion(kSegmentSource, kAtSegmentEdgeSplit);
      break;
    }
    add_created_half_edge(piece);
    ++made;
    // The rest is the half-edge whose curve still ends where the whole one did.
    const auto* piece_curve = KorBrSurfaceCurve::cast(piece->get_working_entity());
    // The curve is fetched again after the cut, since the factory has shortened this half-edge.
    const auto* kept_curve = KorBrSurfaceCurve::cast(rest->get_working_entity());
    const double piece_gap = (piece_curve->uv(piece_curve->end_param()) - end_uv).length();
    const double kept_gap = (kept_curve->uv(kept_curve->end_param()) - end_uv).length();
    // Later values lie towards the end of the original curve, so the half-edge that reaches this
    // end is the one to cut next.
    if (piece_gap < kept_gap) rest = piece;
    previous = value;
  }
  return made > 0;
}

// Makes a new half-edge known to the modifier's pick and, for type 1, to its modeller, and records
// it. get_new_objects later hands over its face in its place, and drop_new_objects leaves it
// alone.
void KorDMFuncSegment::add_created_half_edge(KorDMObject* half_edge) {
  if (auto* modifier = const_cast<KorDMModify*>(get_modifier())) {
    const KorDM::ObjectType type = half_edge->get_object_type(modifier);
    if (KorDMPick* pick = modifier->get_pick(type)) pick->add_object(half_edge, false);
    if (type == 1) modifier->get_glob_modeller().add_object(half_edge, false);
  }
  new_objects_.append(half_edge);
}

// Takes the face out of the set and the database and puts it back, so that both register its
// changed layout. `db` is null when storing was not requested, which skips the database steps.
void KorDMFuncSegment::hand_over_face(KorDMObject* face, KorDMObjectSet* set, KorExtendedDbObj* db) {
  // A second set holds the face while it is out of `set` (leaving its last set would end it).
  KorDMObjectSet holder(set->get_control(), -1, 0);
  holder.add_object(face, false, false);
  if (db && face->get_db_item_key(true)) {
    if (!face->remove_from_db()) qrt_soft_assertion(kSegmentSource, kAtSegmentFaceReaddDb);
    // Stored afresh under new keys: its layout changed.
    KorDbItemKey* none = nullptr;
    // Clears the old key while keeping the database object, so that store_in_db below does not
    // meet the key of the removed entry.
    face->set_db_item_key(face->get_db_obj(), none);
  }
  if (set->is_member(face) && !set->remove_object(face, true, true))
    qrt_soft_assertion(kSegmentSource, kAtSegmentFaceReaddSet);
  if (!set->add_object(face, true, true)) qrt_soft_assertion(kSegmentSource, kAtSegmentAddObject);
  if (db && !face->store_in_db(db, false)) qrt_soft_assertion(kSegmentSource, kAtSegmentStoreObject);
  // The holder lets go last, after the face has been added to `set` again.
  holder.remove_object(face, false, false);
}
