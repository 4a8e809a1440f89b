// The segmentation function: copying and setup of its requests (segmentation,
// trimming, polygon refinement and filtering), the trimming of surfaces and
// the run over the objects with the new objects it hands over.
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
#include "KorDMSessionLinks.h"
#include "KorDMTopoUtils.h"
#include "KorDMUtils.h"
#include "KorSbQrt1Spline.h"
#include "KorSbQrt2Spline.h"
#include "KorStPointFilterOperator.h"

#include "KorDMFuncSegmentInternal.h"

// ---- the segmentation function

KorDMFuncSegment::KorDMFuncSegment() = default;

// copy_from overwrites the owning pointers without freeing them first, which suits an object that
// has just been constructed. The assignment operator has to free its own before it makes the same
// call.
KorDMFuncSegment::KorDMFuncSegment(const KorDMFuncSegment& other) : KorDMFunc(other) {
  copy_from(other);
}

// Releases what this function holds before it takes over the other's setup. The self check is
// needed because the side and the polyline are deleted first, so assigning a function to itself
// would otherwise clone freed memory.
KorDMFuncSegment& KorDMFuncSegment::operator=(const KorDMFuncSegment& other) {
  if (this == &other) return *this;
  KorDMFunc::operator=(other);
  drop_new_objects();
  for (const auto& entry : object_adjust_infos_) delete entry.second;
  object_adjust_infos_.clear();
  delete trim_side_;
  trim_side_ = nullptr;
  delete trim_polyline_;
  trim_polyline_ = nullptr;
  copy_from(other);
  return *this;
}

// Copies the request but not the outcome of a run: new objects, the split face and the adjust
// infos are left out. object_ and object_set_ are copied as plain pointers, while the side and the
// polyline are duplicated because each function deletes its own.
void KorDMFuncSegment::copy_from(const KorDMFuncSegment& other) {
  object_ = other.object_;
  object_set_ = other.object_set_;
  use_curves_ = other.use_curves_;
  use_surfaces_ = other.use_surfaces_;
  use_faces_ = other.use_faces_;
  trim_side_ = other.trim_side_ ? other.trim_side_->clone() : nullptr;
  points_ = other.points_;
  trim_direction_ = other.trim_direction_;
  trim_polyline_ = other.trim_polyline_ ? new KorArray<KorUVPar>(*other.trim_polyline_) : nullptr;
  reapprox_trimming_ = other.reapprox_trimming_;
  configured_ = other.configured_;
  insertion_ = other.insertion_;
  keep_one_side_ = other.keep_one_side_;
  polygon_refine_ = other.polygon_refine_;
  polygon_filter_ = other.polygon_filter_;
  continuity_ = other.continuity_;
  segment_count_ = other.segment_count_;
  spacing_ = other.spacing_;
  split_ = other.split_;
  polygon_distance_ = other.polygon_distance_;
  use_removal_tolerance_ = other.use_removal_tolerance_;
  removal_tolerance_ = other.removal_tolerance_;
  // The copy has not run yet, so doit returns false on it until its own init has changed
  // something.
  has_modified_ = false;
}

// Ends new objects that were not handed over and frees the adjust infos, the side and the
// polyline. object_ and object_set_ are merely cleared, since this function does not own them.
KorDMFuncSegment::~KorDMFuncSegment() {
  drop_new_objects();
  for (const auto& entry : object_adjust_infos_) delete entry.second;
  object_adjust_infos_.clear();
  delete trim_side_;
  trim_side_ = nullptr;
  delete trim_polyline_;
  trim_polyline_ = nullptr;
  object_ = nullptr;
  object_set_ = nullptr;
}

void KorDMFuncSegment::drop_new_objects() {
  // Created objects that were never handed over belong to nobody else.
  // Half-edges made by a split stay with their face.
  for (std::size_t i = 0; i < new_objects_.size(); ++i)
    if (!new_objects_[i]->is_surface_curve()) new_objects_[i]->delete_object(false);
  new_objects_.clear();
  // Forgetting the face is enough to undo a split: the cut was made in a working copy, so the face
  // itself still has its old geometry.
  split_face_ = nullptr;
}

// Each setter calls this before its checks, so a refused request leaves configured_ false and init
// turns it down. The spacing, the counts, the tolerance and the trim side keep their old values;
// the side has no effect while keep_one_side_ is false.
void KorDMFuncSegment::reset_for_setup() {
  drop_new_objects();
  object_ = nullptr;
  object_set_ = nullptr;
  points_.clear();
  reapprox_trimming_ = false;
  configured_ = false;
  insertion_ = false;
  keep_one_side_ = false;
  polygon_refine_ = false;
  polygon_filter_ = false;
  split_ = false;
  has_modified_ = false;
}

// Sets up an insertion over a whole set, limited to the chosen kinds of objects. The target is
// object_set_, object_ stays null, and init uses that to pick the loop over the set.
void KorDMFuncSegment::set_insertion(KorDMObjectSet* set, bool curves, bool surfaces, bool faces,
                                     KorCg::TransitionQuality quality, bool split, double spacing) {
  reset_for_setup();
  if (!set) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentNoSet);
    return;
  }
  if (!curves && !surfaces && !faces) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentNoKinds);
    return;
  }
  // Written as a negated comparison so that NaN is refused along with zero and negative values;
  // infinity needs the separate test.
  if (!(spacing > 0.0) || !std::isfinite(spacing)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_set_ = set;
  use_curves_ = curves;
  use_surfaces_ = surfaces;
  use_faces_ = faces;
  continuity_ = segment_continuity_of(quality);
  split_ = split;
  spacing_ = spacing;
  // A count of -1 goes with a spacing: both setters that take a spacing store it.
  segment_count_ = -1;
  insertion_ = true;
  configured_ = true;
}

void KorDMFuncSegment::set_insertion(KorDMObject* object, const Kor3dPoint& point, KorCg::TransitionQuality quality,
                                     bool split, int count) {
  reset_for_setup();
  // A count of -1 relies on the spacing_ of an earlier setup, which reset_for_setup leaves in
  // place, so it passes only when that value is positive. A count of 3 passes whatever the
  // spacing, and -2 is refused.
  if (!object || count < -1 || (count == -1 && !(spacing_ > 0.0)) || !segment_point_finite(point)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  segment_count_ = count;
  continuity_ = segment_continuity_of(quality);
  split_ = split;
  points_.append(point);
  insertion_ = true;
  configured_ = true;
}

void KorDMFuncSegment::set_insertion(KorDMObject* object, const Kor3dPoint& point, KorCg::TransitionQuality quality,
                                     bool split, double spacing) {
  reset_for_setup();
  if (!object || !(spacing > 0.0) || !std::isfinite(spacing) || !segment_point_finite(point)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  segment_count_ = -1;
  spacing_ = spacing;
  continuity_ = segment_continuity_of(quality);
  split_ = split;
  points_.append(point);
  insertion_ = true;
  configured_ = true;
}

// Expresses trimming as an insertion that splits and then keeps one side, so the change methods
// need no separate mode for it. The side is cloned and the caller keeps its own. With a null side,
// curves, surfaces and polygons fall through to the full split, whereas trim_face refuses.
void KorDMFuncSegment::set_trimming(KorDMObject* object, const KorArray<Kor3dPoint>& points, const KorDMPar* side) {
  reset_for_setup();
  delete trim_side_;
  trim_side_ = nullptr;
  if (!object || !segment_points_finite(points)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  points_ = points;
  trim_side_ = side ? side->clone() : nullptr;
  segment_count_ = 0;
  continuity_ = 0;
  insertion_ = true;
  split_ = true;
  keep_one_side_ = true;
  configured_ = true;
}

// Removal is the mode in which insertion_ stays false, as reset_for_setup left it; there is no
// flag of its own.
void KorDMFuncSegment::set_removal(KorDMObject* object, bool use_tolerance, double tolerance,
                                   const KorArray<Kor3dPoint>& points) {
  reset_for_setup();
  // The tolerance has to be finite only when it is going to be used. Otherwise the removal calls
  // get a null pointer in its place and the stored number is not read.
  if (!object || !segment_points_finite(points) || (use_tolerance && !std::isfinite(tolerance))) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  use_removal_tolerance_ = use_tolerance;
  // The sign is dropped, so -0.01 and 0.01 request the same removal.
  removal_tolerance_ = std::fabs(tolerance);
  points_ = points;
  configured_ = true;
}

void KorDMFuncSegment::set_polygon_refine(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points) {
  set_polygon_thinning(object, distance, points, kAtSegmentNotPolygon, polygon_refine_);
}

// Common setup of refinement and filtering. `mode` refers to the member flag of the wanted
// operation; it is set after the checks, and since reset_for_setup cleared both flags, the two
// modes cannot be on together.
void KorDMFuncSegment::set_polygon_thinning(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points,
                                            int not_polygon_report, bool& mode) {
  reset_for_setup();
  if (!object || !object->is_polygon()) {
    qrt_soft_assertion(kSegmentSource, not_polygon_report);
    return;
  }
  if (!(distance > 0.0) || !std::isfinite(distance) || !segment_points_finite(points)) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentBadSetup);
    return;
  }
  object_ = object;
  polygon_distance_ = distance;
  points_ = points;
  mode = true;
  configured_ = true;
}

// Takes the polyline over from the caller at once and clears the caller's pointer, also when the
// request is then refused. F is the coordinate that runs along the polyline and G the one being
// cut; with direction 1, G is u and F is v.
void KorDMFuncSegment::set_reapprox_trimming(KorDMObject* object, KorSurfaceParConst direction,
                                             KorArray<KorUVPar>*& polyline, bool both_sides, const KorDMPar* side) {
  reset_for_setup();
  delete trim_polyline_;
  trim_polyline_ = polyline;
  polyline = nullptr;
  delete trim_side_;
  trim_side_ = nullptr;
  if (!object || !object->is_surface()) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimNotSurface);
    return;
  }
  if (!trim_polyline_ || trim_polyline_->size() == 0) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimNoPolyline);
    return;
  }
  // Stored ahead of the checks because they already read the polyline's F in this direction. A
  // value other than 0 or 1 is stored as 0 here but refused through `sound`.
  trim_direction_ = direction == 1 ? 1 : 0;
  const KorArray<KorUVPar>& line = *trim_polyline_;
  bool sound = (direction == 0 || direction == 1) && line.size() >= 2;
  for (std::size_t i = 0; sound && i < line.size(); ++i) {
    sound = std::isfinite(line[i].u()) && std::isfinite(line[i].v());
    // F must rise strictly from point to point: this gives one cut for each F and keeps the
    // divisor in trim_cut above zero. F values 0, 0.5, 1 pass, while 0, 0.5, 0.5 are refused.
    if (sound && i > 0) sound = trim_f(line[i]) > trim_f(line[i - 1]);
  }
  const auto* surface = dynamic_cast<const KorCgSurface*>(object->get_working_entity());
  if (sound && surface) {
    // The polyline spans the running range, so that every sample gets its cut.
    const double lo = trim_f(surface->uv_min());
    const double hi = trim_f(surface->uv_max());
    sound = trim_f(line[0]) <= lo && trim_f(line[line.size() - 1]) >= hi;
  }
  // Keeping one side needs a surface parameter that tells which one; when both sides are kept, the
  // side may be null.
  if (!sound || (!both_sides && !dynamic_cast<const KorDMSurfacePar*>(side))) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimBadPolyline);
    return;
  }
  object_ = object;
  trim_side_ = side ? side->clone() : nullptr;
  keep_one_side_ = !both_sides;
  segment_count_ = 0;
  continuity_ = 0;
  reapprox_trimming_ = true;
  configured_ = true;
}

// Finds the G of the cut at a given F by linear interpolation between neighbouring polyline
// points. Between (F 0, G 0.2) and (F 1, G 0.6), F = 0.25 gives t = 0.25 and G = 0.15 + 0.15 =
// 0.3. Outside the polyline's range it returns false and leaves g alone.
bool KorDMFuncSegment::trim_cut(double f, double& g) const {
  const KorArray<KorUVPar>& line = *trim_polyline_;
  for (std::size_t k = 0; k + 1 < line.size(); ++k) {
    const double f0 = trim_f(line[k]);
    const double f1 = trim_f(line[k + 1]);
    if (f0 <= f && f <= f1) {
      const double t = (f - f0) / (f1 - f0);
      g = (1.0 - t) * trim_g(line[k]) + t * trim_g(line[k + 1]);
      return true;
    }
  }
  return false;
}

// Trims along a curved cut by fitting: the surface is reshaped so that its border follows the
// polyline, instead of being divided at an isoline. The kept part goes into the object; when both
// parts are wanted, the upper one becomes a new object. fit_deviation_ ends up as the largest
// deviation over the fitted parts.
bool KorDMFuncSegment::trim_surface() {
  drop_new_objects();
  fit_deviation_ = 0.0;
  const auto* surface = dynamic_cast<const KorCgSurface*>(object_->get_working_entity());
  bool keep_lower = false;
  if (keep_one_side_) {
    const auto* side = dynamic_cast<const KorDMSurfacePar*>(trim_side_);
    double g = 0.0;
    // The side is compared with the cut at its own F. With the cut at G = 0.4, a side at G = 0.1
    // keeps the lower part; a side exactly on the cut keeps the upper one.
    if (side && trim_cut(trim_f(side->get_uv()), g))
      keep_lower = g > trim_g(side->get_uv());
    else
      qrt_soft_assertion(kSegmentSource, kAtSegmentTrimSideOff);
  }
  const bool make_lower = !keep_one_side_ || keep_lower;
  const bool make_upper = !keep_one_side_ || !keep_lower;
  KorDMApprox approx;
  // Fits a clone of `part` to targets computed per sample of the part. The deviation counts both the
  // samples and the side `boundary_g` that follows the cut, measured densely along F against its targets.
  auto fit_part = [&](const KorCgSurface& part, double boundary_g, auto target_of) -> KorCgSurface* {
    KorCgEntity* sample_entity = part.clone();
    // A temporary object around a clone supplies the sampling, so the discretization of the real
    // object is not involved. It is ended again below, whether or not the fit worked.
    auto* sampler = new KorDMObject(sample_entity, nullptr);
    const KorDMDiscretization* samples = sampler->get_discretization(1);
    KorCgSurface* fitted = nullptr;
    if (samples && samples->n_points() > 0) {
      KorArray<Kor3dPoint> targets;
      bool all = true;
      for (std::size_t i = 0; all && i < samples->n_points(); ++i) {
        const auto* par = dynamic_cast<const KorDMSurfacePar*>(samples->par(i));
        Kor3dPoint target;
        // One sample without a target makes the whole fit fail. The targets must match the samples
        // index by index, because the approximation gets both lists side by side.
        all = par && target_of(par->get_uv(), target);
        targets.append(target);
      }
      fitted = part.clone();
      if (!all || !approx.surface(fitted, samples->ints(), samples->reals(), targets)) {
        delete fitted;
        fitted = nullptr;
      } else {
        fit_deviation_ = std::fmax(fit_deviation_, approx.get_deviation());
        const double f0 = trim_f(part.uv_min());
        const double f1 = trim_f(part.uv_max());
        // The loop includes both ends of the F range, so the corners of the new border are
        // measured too.
        for (int k = 0; k <= kTrimBoundarySamples; ++k) {
          const KorUVPar uv = trim_uv(f0 + (f1 - f0) * k / kTrimBoundarySamples, boundary_g);
          Kor3dPoint target;
          if (target_of(uv, target)) fit_deviation_ = std::fmax(fit_deviation_, fitted->position(uv).distance(target));
        }
      }
    }
    sampler->delete_object(false);
    if (!fitted) qrt_soft_assertion(kSegmentSource, kAtSegmentTrimFitFailed);
    return fitted;
  };
  KorCgSurface* lower = nullptr;
  KorCgSurface* upper = nullptr;
  if (dynamic_cast<const KorCgBezierSurface*>(surface)) {
    // A Bezier surface has no inner breaks, so its whole G range is squeezed below the cut. With
    // the cut at c = 0.4, G = 0.5 takes its target from 0.2 and G = 1 from 0.4, which puts the
    // upper border on the cut.
    if (make_lower)
      lower = fit_part(*surface, trim_g(surface->uv_max()), [&](const KorUVPar& uv, Kor3dPoint& target) {
        double c = 0.0;
        if (!trim_cut(trim_f(uv), c)) return false;
        target = surface->position(trim_uv(trim_f(uv), c * trim_g(uv)));
        return true;
      });
    // The mirrored mapping for the part above the cut: with c = 0.4, G = 0 takes its target from
    // 0.4, G = 0.5 from 0.7, and G = 1 stays at 1.
    if (make_upper)
      upper = fit_part(*surface, trim_g(surface->uv_min()), [&](const KorUVPar& uv, Kor3dPoint& target) {
        double c = 0.0;
        if (!trim_cut(trim_f(uv), c)) return false;
        target = surface->position(trim_uv(trim_f(uv), 1.0 - (1.0 - trim_g(uv)) * (1.0 - c)));
        return true;
      });
  } else if (const auto* spline = dynamic_cast<const KorCgSplineSurface*>(surface)) {
    KorArray<double> breaks;
    const KorSbQrt2Spline& map = spline->spl2_map();
    const std::size_t nb = trim_direction_ == 1 ? map.n_bp_u() : map.n_bp_v();
    for (std::size_t i = 0; i < nb; ++i) breaks.append(trim_direction_ == 1 ? map.bp_val_u(i) : map.bp_val_v(i));
    const KorArray<KorUVPar>& line = *trim_polyline_;
    // lo and hi are the extremes of the cut in G. Checking the polyline's points is enough, since
    // trim_cut interpolates linearly between them.
    double lo = trim_g(line[0]);
    double hi = lo;
    for (std::size_t i = 1; i < line.size(); ++i) {
      lo = std::fmin(lo, trim_g(line[i]));
      hi = std::fmax(hi, trim_g(line[i]));
    }
    std::size_t b = 0;
    // b becomes the last inner break at or below lo, or 0 when there is none, and c below the
    // first break at or above hi. For breaks 0, 1, 2, 3 and a cut from 1.2 to 1.7, b = 1 and c =
    // 2. A cut from 0.8 to 1.2 gives 0 and 2, which is refused as wider than one segment.
    for (std::size_t i = nb - 1; i-- > 1;)
      if (breaks[i] <= lo) {
        b = i;
        break;
      }
    std::size_t c = nb - 1;
    for (std::size_t i = 1; i < nb; ++i)
      if (breaks[i] >= hi) {
        c = i;
        break;
      }
    if (c != b + 1 || !(lo > breaks[0]) || !(hi < breaks[nb - 1])) {
      // The cut must lie inside one break segment: refused, geometry unchanged.
      qrt_soft_assertion(kSegmentSource, kAtSegmentTrimBand);
      return false;
    }
    const double gb = breaks[b];
    const double gc = breaks[c];
    const KorUVPar uv_lo = surface->uv_min();
    const KorUVPar uv_hi = surface->uv_max();
    // Cuts out the part up to the far break of the band and re-fits it, so just the segment that
    // holds the cut is reshaped. Both parts contain the band between gb and gc: the lower one ends
    // at gc, the upper one starts at gb.
    auto band_fit = [&](bool lower_part) -> KorCgSurface* {
      const KorUVPar a = lower_part ? uv_lo : trim_uv(trim_f(uv_lo), gb);
      const KorUVPar z = lower_part ? trim_uv(trim_f(uv_hi), gc) : uv_hi;
      std::unique_ptr<KorCgSurface> part(segment_surface_piece(surface, a, z));
      if (!part) return nullptr;
      const KorCgSurface* p = part.get();
      return fit_part(*p, lower_part ? gc : gb, [&](const KorUVPar& uv, Kor3dPoint& target) {
        const double g = trim_g(uv);
        // Outside the band the target is the part's own position, which holds the fit to the old
        // shape there.
        if (g < gb || g > gc) {
          target = p->position(uv);
          return true;
        }
        double cut = 0.0;
        if (!trim_cut(trim_f(uv), cut)) return false;
        // Squeezes the band onto its share of the cut. With gb = 1, gc = 2 and the cut at 1.4, G =
        // 1.5 maps to 1.2 in the lower part and to 1.7 in the upper one. The band's other border
        // maps to itself, so the band joins the unchanged region without a jump.
        const double mapped =
            lower_part ? gb + (cut - gb) * (g - gb) / (gc - gb) : gc - (gc - cut) * (gc - g) / (gc - gb);
        target = p->position(trim_uv(trim_f(uv), mapped));
        return true;
      });
    };
    if (make_lower) lower = band_fit(true);
    if (make_upper) upper = band_fit(false);
  } else {
    qrt_soft_assertion(kSegmentSource, kAtSegmentTrimOther);
    object_->delete_discretization();
    return false;
  }
  if ((make_lower && !lower) || (make_upper && !upper)) {
    // A failed re-fit leaves the geometry as it was.
    delete lower;
    delete upper;
    return false;
  }
  KorCgSurface* kept = make_lower ? lower : upper;
  if (object_->update_geometry(kept, false) == KorDMGeometry::Refused)
    qrt_soft_assertion(kSegmentSource, kAtSegmentUpdateRefused);
  delete kept;
  if (make_lower && make_upper) {
    KorCgEntity* piece = upper;
    auto* made = new KorDMObject(piece, get_cache());
    KorDMObject::copy_all_attributes(object_, made, true);
    new_objects_.append(made);
  }
  return true;
}

void KorDMFuncSegment::set_polygon_filter(KorDMObject* object, double distance, const KorArray<Kor3dPoint>& points) {
  set_polygon_thinning(object, distance, points, kAtSegmentFilterNotPolygon, polygon_filter_);
}

// Works out the parameters for one object and applies them. When there are none to apply, the
// object is not even prepared for modification. The parameters belong to this method and are
// deleted whatever the outcome.
bool KorDMFuncSegment::segment_object(KorDMObject* object, KorArray<KorDMObject*>& modified) {
  KorArray<KorDMPar*> parameters;
  bool changed = false;
  if (compute_segment_parameters(object, points_, insertion_, split_, polygon_refine_ || polygon_filter_,
                                 segment_count_, spacing_, parameters)) {
    object->prepare_for_geometry_modification();
    object->is_modified(1, false);
    changed = change_segmentation(object, parameters);
    // A face that was split or trimmed keeps its old geometry, so it is not listed as modified;
    // its pieces reach the list through new_objects_ in init.
    if (changed && split_face_ != object) modified.append(object);
  }
  for (std::size_t i = 0; i < parameters.size(); ++i) delete parameters[i];
  return changed;
}

// The geometry is already changed here; doit later runs only the adjustment that this method
// prepares. The order is therefore a setter, init, doit, and then get_new_objects for the
// hand-over.
bool KorDMFuncSegment::init(bool& first, bool& references) {
  first = false;
  auto* modifier = const_cast<KorDMModify*>(get_modifier());
  KorDM::ObjectType type = 0;
  if (modifier && object_) {
    // A half-edge is classified by the face it lies in.
    KorDMObject* face = object_->is_surface_curve() ? object_->get_mother_face() : nullptr;
    type = (face ? face : object_)->get_object_type(modifier);
  } else if (modifier && object_set_) {
    type = object_set_->get_object_type(modifier);
  }
  references = type == 2;
  has_modified_ = false;
  if (!modifier || !configured_) return false;
  drop_new_objects();
  KorArray<KorDMObject*> modified;
  if (object_) {
    if (!object_->is_surface_curve()) {
      const KorScHashMap<KorDMObject*, void*>* objects = modifier->get_objects(type);
      // The object must be known to the modifier under its type. Half-edges skip this test.
      if (!objects || !objects->contains(object_)) return false;
    }
    if (reapprox_trimming_) {
      object_->prepare_for_geometry_modification();
      object_->is_modified(1, false);
      if (trim_surface()) modified.append(object_);
    } else {
      segment_object(object_, modified);
    }
  } else if (object_set_) {
    // The candidates are collected before the first one is changed, so the iterator is finished
    // and deleted by the time segmenting starts.
    KorArray<KorDMObject*> taken;
    KorScHashMapIterator<KorDMObject*, int>* it = object_set_->get_object_iterator();
    for (; it && !it->done(); it->next()) {
      KorDMObject* candidate = it->key();
      // Faces are passed over when splitting: split_face_ can remember a single face for the later
      // replacement, so face splits go through the setters for one object.
      if ((candidate->is_gen_curve() && use_curves_) || (candidate->is_surface() && use_surfaces_) ||
          (candidate->is_face() && use_faces_ && !split_))
        taken.append(candidate);
    }
    delete it;
    for (std::size_t i = 0; i < taken.size(); ++i) segment_object(taken[i], modified);
  }
  // New objects join the list so that the adjustment is prepared for them as well.
  for (std::size_t i = 0; i < new_objects_.size(); ++i) modified.append(new_objects_[i]);
  KorDMTopo* topo = modifier->get_topo(references ? 2 : 1);
  if (topo)
    prepare_adjust_aux(false, true, true, true, modified, *topo, adjust_info_, object_adjust_infos_, nullptr, nullptr);
  has_modified_ = modified.size() > 0;
  if (!has_modified_) qrt_soft_assertion(kSegmentSource, kAtSegmentNothingChanged);
  return has_modified_;
}

// Applies the adjustment prepared by init, with the infos stored there. Without a topology there
// is nothing to adjust and the call still succeeds.
bool KorDMFuncSegment::doit(bool references) {
  const KorDMModify* modifier = get_modifier();
  if (!has_modified_ || !modifier) return false;
  if (KorDMTopo* topo = modifier->get_topo(references ? 2 : 1)) adjust_aux(*topo, adjust_info_, object_adjust_infos_);
  return true;
}

// Lists the new objects and passes them on to the set, and to the database when `store` is given.
// Without a set they are listed but stay with this function, which ends them at its next setup or
// run.
void KorDMFuncSegment::get_new_objects(KorArray<KorDMObject*>& out, KorDMObjectSet* set, bool store) {
  if (&out != &new_objects_) out = new_objects_;
  if (new_objects_.size() == 0) return;
  if (!set) {
    qrt_soft_assertion(kSegmentSource, kAtSegmentNewObjectsNoSet);
    return;
  }
  KorExtendedDbObj* db = store ? kordm_session::db_obj(set->get_control()) : nullptr;
  if (KorDMObject* face = split_face_) {
    // The pieces take the split face's place.
    split_face_ = nullptr;
    // Removal from the set may end the face, so object_ must not keep pointing at it. Without a
    // target the request is no longer configured, and another init returns false until a new
    // setup.
    if (object_ == face) object_ = nullptr;
    configured_ = configured_ && object_ != nullptr;
    // The database entry goes first, while the face is certain to exist.
    if (db && face->get_db_item_key(true) && !face->remove_from_db())
      qrt_soft_assertion(kSegmentSource, kAtSegmentFaceRemoveDb);
    if (set->is_member(face) && !set->remove_object(face, true, true))
      qrt_soft_assertion(kSegmentSource, kAtSegmentFaceRemoveSet);
  }
  // Splitting one edge at two values creates two half-edges in the same face; this list makes sure
  // that the face is handed over once.
  KorArray<KorDMObject*> faces_done;
  for (std::size_t i = 0; i < new_objects_.size(); ++i) {
    KorDMObject* created = new_objects_[i];
    if (created->is_surface_curve()) {
      // A new half-edge: its face stands in for it, once.
      KorDMObject* face = created->get_mother_face();
      if (face && faces_done.find(face) < 0) {
        faces_done.append(face);
        hand_over_face(face, set, db);
      }
      continue;
    }
    // Pieces share the sets of the object they came from; only others join here.
    if (!set->is_member(created) && !set->add_object(created, true, true))
      qrt_soft_assertion(kSegmentSource, kAtSegmentAddObject);
    if (db && !created->store_in_db(db, false)) qrt_soft_assertion(kSegmentSource, kAtSegmentStoreObject);
  }
  // With the list empty, drop_new_objects no longer ends the objects that were handed over.
  new_objects_.clear();
}
