// KorDMTopo continuity display: marker texts at the connections and the
// eight deviation items of connections whose measured deviation exceeds the
// display tolerance; the view operations; the measurement of a curve joint.
#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorCgJets.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMTopo.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorGtCurveContinuity.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

using namespace kor_topo_detail;

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMarkerEvaluate = 2088;
constexpr int kAtClearMarkerRefused = 2130;
constexpr int kAtClearDeviationRefused = 2138;
constexpr int kAtClearEdgeLists = 2146;
constexpr int kAtClearEdgeRefused = 2150;
constexpr int kAtMeasurePlanes = 2201;
constexpr int kAtMeasurePosition = 2215;
constexpr int kAtMeasureTangent = 2226;
constexpr int kAtMeasureCurvature = 2234;
constexpr int kAtMeasureTorsion = 2242;
constexpr int kAtMeasureSrfPosition = 2251;
constexpr int kAtMeasureSrfTangent = 2252;
constexpr int kAtMeasureSrfCurvature = 2253;
constexpr int kAtMeasureSrfTorsion = 2254;

constexpr const char* kTopoDisplaySource = "kordmtopo";

void display_report(int at) {
  qrt_soft_assertion(kTopoDisplaySource, at);
}

// The mirror image of a jet in the x-y plane of a frame.
KorCgCurveJet display_mirror(const KorCgCurveJet& jet, const Kor3dCoordSys& frame) {
  // A frame without a usable z axis falls back to the global z direction, so the reflection still
  // has a unit normal.
  Kor3dVector z = frame.z_axis();
  if (!z.normalize()) z = Kor3dVector(0, 0, 1);
  // Reverses the part along z and keeps the rest: with z = (0, 0, 1) the vector (1, 2, 3) becomes
  // (1, 2, -3).
  auto flip = [&z](const Kor3dVector& d) { return d - (2.0 * (d % z)) * z; };
  // A point is reflected by its distance from the frame's origin, unlike the derivatives. With the
  // origin at height 1, a point at height 3 goes to -1.
  const Kor3dPoint p = jet.position() + (-2.0 * ((jet.position() - frame.origin()) % z)) * z;
  return KorCgCurveJet(p, flip(jet.d1()), flip(jet.d2()), flip(jet.d3()));
}

// Removes a display item (a refusal is reported) and deletes its attribute.
void display_drop(KorDiDraw* view, KorAttrib*& attribute, KorDiItemKey*& key, int at) {
  // The item leaves the view before its attribute is deleted. Both references are null afterwards,
  // so a second call has nothing left to do.
  if (view && key && !view->remove_item(key)) display_report(at);
  delete attribute;
  attribute = nullptr;
  key = nullptr;
}

// The cross-boundary curve of a set as a jet: the cubic's derivatives at
// the boundary point from its first three inner control-point offsets.
KorCgCurveJet display_set_jet(const KorDMSet& set) {
  // Inverts the offsets written by compute_set: offsets 1, 3, 7 give back the derivatives 3, 6 and
  // 6.
  return KorCgCurveJet(set.point, set.offset1 * 3.0, (set.offset2 - set.offset1 * 2.0) * 6.0,
                       (set.offset3 - set.offset2 * 3.0 + set.offset1 * 3.0) * 6.0);
}

// The mirror image of a set in the x-y plane of a frame.
KorDMSet display_mirror_set(const KorDMSet& set, const Kor3dCoordSys& frame) {
  Kor3dVector z = frame.z_axis();
  if (!z.normalize()) z = Kor3dVector(0, 0, 1);
  auto flip = [&z](const Kor3dVector& d) { return d - (2.0 * (d % z)) * z; };
  KorDMSet m;
  // The point is reflected relative to the origin, while offsets and normal are directions and are
  // only flipped. The mirrored set thus describes the mirrored cubic.
  m.point = set.point + (-2.0 * ((set.point - frame.origin()) % z)) * z;
  m.offset1 = flip(set.offset1);
  m.offset2 = flip(set.offset2);
  m.offset3 = flip(set.offset3);
  m.normal = Kor3dDirection(flip(Kor3dVector(set.normal)));
  return m;
}

// The angle between the lines of two normals (0..pi/2); with a required
// angle, its distance from the nearer orientation.
double display_normal_deviation(const Kor3dDirection& n1, const Kor3dDirection& n2, const double* required) {
  // Without a required angle, normals 170 degrees apart deviate by 10, because orientation does
  // not matter. With 30 degrees required and 160 measured, the flipped normal stands at 20, so the
  // deviation is again 10.
  const double angle = KorGt_G1_deviation(Kor3dVector(n1), Kor3dVector(n2));
  if (!required) return std::min(angle, M_PI - angle);
  return std::min(std::abs(angle - *required), std::abs(M_PI - angle - *required));
}

}  // namespace

// Measures one curve joint on four levels: position, tangent, curvature and torsion. A deviation
// means something only where its flag in measured is true. The two points returned are side 1 and
// the point it is compared with. Without object1 no level is measured and points is left alone.
void KorDMTopoMeasureCrvCont(KorDMCrvCont& record, KorArray<bool>& measured, KorArray<double>& deviations,
                             KorArray<Kor3dPoint>& points) {
  measured.set_size(4, false);
  // The caller passes the same arrays for one joint after another, so the flags of the previous
  // joint are reset explicitly.
  for (std::size_t i = 0; i < 4; ++i) measured[i] = false;
  deviations.set_size(4, 0.0);
  if (!record.object1) return;
  const KorDMJet& fj = record.data.fixed_jet;
  // The frozen jet stands in for the other side on levels held fixed.
  const KorCgCurveJet f(fj.position, fj.d1, fj.d2, fj.d3);
  const KorCgEntity* e1 = topo_slot_entity(record.object1, true);
  const KorCgEntity* e2 = record.object2 ? topo_slot_entity(record.object2, true) : nullptr;
  KorCgCurveJet a, b;
  // The limit decides from which side the derivatives are taken, which matters where the curve has
  // a break at this parameter.
  auto jet_of = [](const KorCgEntity* entity, const KorDMPar* par, KorDM::CrvParInfo end) {
    KorDMJet jet;
    compute_jet(entity, par_value(par), end == 2 ? KorEvalFromRight : KorEvalFromLeft, jet);
    return KorCgCurveJet(jet.position, jet.d1, jet.d2, jet.d3);
  };
  if (is_gen_curve(e1)) a = jet_of(e1, record.data.par1, record.crv_par_info1);
  if (is_coord_sys(e1) && (!e2 || is_coord_sys(e2))) display_report(kAtMeasurePlanes);
  // A coordinate system has no jet of its own, so it receives the mirror image of the curve
  // opposite. The deviations then measure how far the curve is from meeting its own reflection.
  // The curve's jet must be computed before it is mirrored.
  if (e2) {
    if (is_gen_curve(e2))
      b = jet_of(e2, record.data.par2, record.crv_par_info2);
    else if (is_coord_sys(e2))
      b = display_mirror(a, static_cast<const KorDMCoordSys*>(e2)->get_coord_sys());
    if (is_coord_sys(e1)) a = display_mirror(b, static_cast<const KorDMCoordSys*>(e1)->get_coord_sys());
  }
  // Starts as the other side's point. On a level compared with the frozen jet it is replaced by
  // the frozen position, unless a lower level has already been measured and so settled the point.
  Kor3dPoint q = b.position();
  const KorArray<bool>& fixed = record.cont_info.fixed1;
  const bool plane_side = !e2 || is_coord_sys(e2);
  // Case 1 compares side 1 with the frozen jet, and only if the level is fixed. The other listed
  // cases compare the two sides, with cases 3 and 4 allowing for the stored offset.
  switch (record.cont_info.pos_info) {
    case 1:
      if (fixed[0]) {
        if (!plane_side) display_report(kAtMeasurePosition);
        q = f.position();
        deviations[0] = KorGt_G0_deviation(f, a);
        measured[0] = true;
      }
      break;
    case 2:
    case 5:
      if (!e2) display_report(kAtMeasurePosition);
      deviations[0] = KorGt_G0_deviation(a, b);
      measured[0] = true;
      break;
    case 3:
    case 4:
      if (!e2) display_report(kAtMeasurePosition);
      deviations[0] = KorGt_G0_deviation(a, b, &record.data.offset);
      measured[0] = true;
      break;
    default:
      display_report(kAtMeasurePosition);
  }
  switch (record.cont_info.tan_info) {
    case 1:
      if (fixed[1]) {
        // When the position was measured against the other side, its point stays, so the drawn
        // pair matches the lowest measured level.
        if (!measured[0]) q = f.position();
        deviations[1] = KorGt_G1_deviation(f, a);
        measured[1] = true;
      }
      break;
    case 2:
    case 5:
    case 6:
      deviations[1] = KorGt_G1_deviation(a, b);
      measured[1] = true;
      break;
    case 3:
    case 4:
      // Rounding can push a cosine slightly past 1, where acos would give NaN; the clamp prevents
      // that.
      deviations[1] = KorGt_G1_deviation(a, b, std::acos(std::clamp(record.data.cos_angle, -1.0, 1.0)));
      measured[1] = true;
      break;
    default:
      display_report(kAtMeasureTangent);
  }
  switch (record.cont_info.cur_info) {
    case 1:
      if (fixed[2]) {
        if (!measured[0] && !measured[1]) q = f.position();
        deviations[2] = KorGt_G2_deviation(f, a, 0);
        measured[2] = true;
      }
      break;
    case 2:
    case 3:
    case 4:
      deviations[2] = KorGt_G2_deviation(a, b, 0);
      measured[2] = true;
      break;
    default:
      display_report(kAtMeasureCurvature);
  }
  switch (record.cont_info.tor_info) {
    case 1:
      if (fixed[3]) {
        if (!measured[0] && !measured[1] && !measured[2]) q = f.position();
        deviations[3] = KorGt_G3_deviation(f, a, 0);
        measured[3] = true;
      }
      break;
    case 2:
    case 3:
    case 4:
      deviations[3] = KorGt_G3_deviation(a, b, 0);
      measured[3] = true;
      break;
    default:
      display_report(kAtMeasureTorsion);
  }
  points.set_size(2);
  points[0] = a.position();
  points[1] = q;
}

void KorDMTopo::attach_view(KorDiDraw* view) {
  trace("in: KorDMTopo::attach_view");
  if (view == view_) return;
  // The display is cleared while view_ still names the old view, because the items have to be
  // removed from the view that holds them. Drawing afterwards creates them in the new one.
  clear_display();
  view_ = view;
  draw();
  set_debug_view_info();
}

void KorDMTopo::set_view_level(KorDM::ViewLevel level) {
  trace("in: KorDMTopo::set_view_level");
  if (level == view_level_) return;
  view_level_ = level;
  draw();
  set_debug_view_info();
}

// Passes the current view and level to the adjusters of the surface faces, so it has to run after
// both members are set. Faces without an object, or with an adjuster of another type, are skipped.
void KorDMTopo::set_debug_view_info() {
  trace("in: KorDMTopo::set_debug_view_info");
  if (!is_valid() || !surface_topo()) return;
  for (KorScMeshFaceIterator it(surface_topo()); !it.done(); it.next()) {
    const auto* attribute = dynamic_cast<const KorDMSrfObjectAttrib*>(it.current_item()->attribute());
    KorDMObject* object = attribute ? attribute->object() : nullptr;
    auto* adjuster = object ? dynamic_cast<KorDMSrfTopoAdjust*>(object->get_topo_adjuster()) : nullptr;
    if (adjuster) adjuster->set_view_info(view_, view_level_);
  }
}

// Measures an edge over its samples and keeps the worst deviation of each level; -1 with a false
// flag marks a level that was not measured. Entries 2 * i and 2 * i + 1 of points hold the pair of
// sample i, a layout that the ladder in KorDMTopo::draw relies on.
void KorDMTopoMeasureSrfCont(KorDMSrfCont& record, KorArray<bool>& measured, KorArray<double>& deviations,
                             KorArray<Kor3dPoint>& points) {
  measured.set_size(4, false);
  deviations.set_size(4, -1.0);
  for (std::size_t i = 0; i < 4; ++i) {
    measured[i] = false;
    deviations[i] = -1.0;
  }
  if (!record.object1) return;
  const std::size_t n = record.data.samples.size();
  points.set_size(2 * n, Kor3dPoint());
  const KorCgEntity* e1 = topo_slot_entity(record.object1, true);
  const KorCgEntity* e2 = record.object2 ? topo_slot_entity(record.object2, true) : nullptr;
  const bool plane1 = is_coord_sys(e1), plane2 = is_coord_sys(e2);
  const KorArray<bool>& fixed1 = record.cont_info.fixed1;
  const KorArray<bool>& fixed2 = record.cont_info.fixed2;
  // A missing entry counts as not fixed, so a short or empty list is allowed.
  const auto is_fixed = [](const KorArray<bool>& f, std::size_t k) { return k < f.size() && f[k]; };
  const auto side_fixed = [&is_fixed](const KorArray<bool>& f) {
    return is_fixed(f, 0) || is_fixed(f, 1) || is_fixed(f, 2) || is_fixed(f, 3);
  };
  // Starting from -1, even a deviation of exactly 0 replaces the start value, and larger values of
  // later samples replace smaller ones.
  const auto raise = [&](std::size_t level, double value) {
    deviations[level] = std::max(deviations[level], value);
    measured[level] = true;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const KorDMSrfContSingleData* s = record.data.samples[i];
    if (!s) continue;
    KorDMSet s1, s2;
    if (e1 && !plane1 && s->par1) compute_set(e1, s->par1->get_uv(), s->cross_dir1, s1);
    if (e2 && !plane2 && s->par2) compute_set(e2, s->par2->get_uv(), s->cross_dir2, s2);
    // Each mirroring needs a real surface on the other side, so at most one of these two lines
    // takes effect, and its source set has been computed just above.
    if (plane2 && e1 && !plane1) s2 = display_mirror_set(s1, static_cast<const KorDMCoordSys*>(e2)->get_coord_sys());
    if (plane1 && e2 && !plane2) s1 = display_mirror_set(s2, static_cast<const KorDMCoordSys*>(e1)->get_coord_sys());
    const KorCgCurveJet j1 = display_set_jet(s1), j2 = display_set_jet(s2);
    const KorCgCurveJet f1 = display_set_jet(s->fix_set1);
    // Without a second frozen set this is an empty jet; the comparisons below check has_f2 before
    // they use it.
    const KorCgCurveJet f2 = s->fix_set2 ? display_set_jet(*s->fix_set2) : KorCgCurveJet();
    const bool has2 = e2 != nullptr;
    const bool has_f2 = s->fix_set2 != nullptr;
    const double angle = std::acos(std::clamp(s->cos_angle, -1.0, 1.0));
    switch (record.cont_info.pos_info) {
      case 1:
        if (is_fixed(fixed1, 0)) raise(0, KorGt_G0_deviation(f1, j1));
        if (is_fixed(fixed2, 0)) {
          if (!has2 || !has_f2)
            display_report(kAtMeasureSrfPosition);
          else
            raise(0, KorGt_G0_deviation(f2, j2));
        }
        break;
      case 2:
      case 5:
      case 3:
      case 4: {
        // Only cases 3 and 4 carry an offset between the sides; cases 2 and 5 compare the points
        // directly.
        const Kor3dVector* offset =
            record.cont_info.pos_info >= 3 && record.cont_info.pos_info <= 4 ? &s->offset : nullptr;
        if (!has2) {
          display_report(kAtMeasureSrfPosition);
        } else if (is_fixed(fixed1, 0)) {
          // With side 1 frozen, both sides are compared with the frozen set and the larger
          // deviation counts. Two sides that moved away together would agree with each other and
          // yet show up here.
          raise(0, std::max(KorGt_G0_deviation(f1, j2, offset), KorGt_G0_deviation(f1, j1)));
        } else {
          raise(0, KorGt_G0_deviation(j1, j2, offset));
        }
        break;
      }
      default:
        display_report(kAtMeasureSrfPosition);
    }
    switch (record.cont_info.tan_info) {
      case 1:
        // Normals are compared as lines here, so sides with opposite orientation do not deviate.
        if (is_fixed(fixed1, 1)) raise(1, display_normal_deviation(s->fix_set1.normal, s1.normal, nullptr));
        if (is_fixed(fixed2, 1) && has2 && has_f2)
          raise(1, display_normal_deviation(s->fix_set2->normal, s2.normal, nullptr));
        break;
      case 2:
        if (has2) raise(1, display_normal_deviation(s1.normal, s2.normal, nullptr));
        break;
      case 3:
      case 4:
        if (has2) raise(1, display_normal_deviation(s1.normal, s2.normal, &angle));
        break;
      case 5:
      case 6:
        // These cases compare the first derivatives across the boundary instead of the normals.
        // Two sides can share a tangent plane and still differ in this direction.
        if (has2) raise(1, KorGt_G1_deviation(j1, j2));
        break;
      default:
        display_report(kAtMeasureSrfTangent);
    }
    switch (record.cont_info.cur_info) {
      case 1:
        if (is_fixed(fixed1, 2)) raise(2, KorGt_G2_deviation(f1, j1, 0));
        if (is_fixed(fixed2, 2) && has2 && has_f2) raise(2, KorGt_G2_deviation(f2, j2, 0));
        break;
      case 2:
      case 3:
      case 4:
        if (has2) raise(2, KorGt_G2_deviation(j1, j2, 0));
        break;
      default:
        display_report(kAtMeasureSrfCurvature);
    }
    switch (record.cont_info.tor_info) {
      case 1:
        if (is_fixed(fixed1, 3)) raise(3, KorGt_G3_deviation(f1, j1, 0));
        if (is_fixed(fixed2, 3) && has2 && has_f2) raise(3, KorGt_G3_deviation(f2, j2, 0));
        break;
      case 2:
      case 3:
      case 4:
        if (has2) raise(3, KorGt_G3_deviation(j1, j2, 0));
        break;
      default:
        display_report(kAtMeasureSrfTorsion);
    }
    // A free edge shows the frozen point in place of the missing side.
    points[2 * i] = s1.point;
    // On a free edge with nothing fixed both points of the pair coincide, so the rung has no
    // length.
    points[2 * i + 1] = has2 ? s2.point : (side_fixed(fixed1) ? s->fix_set1.point : s1.point);
  }
}

// Rebuilds the markers first and the deviation items second, from the current state of the
// topology. Without a view or parameters it does nothing, and with an invalid topology it removes
// what is shown.
void KorDMTopo::draw() {
  trace("in: KorDMTopo::draw");
  if (!view_ || !parameters_set_) return;
  if (!is_valid()) {
    clear_display();
    return;
  }
  const bool shown = view_level_ != 0;
  // The first deviation list doubles as storage for the marker positions. The marker item must
  // therefore be handed to the view before the lists are cleared for the deviations further down.
  KorArray<Kor3dPoint>& markers = deviation_points_[0];
  markers.clear();
  marker_texts_.clear();
  KorScMesh* mesh = curve_topo();
  if (show_markers_ && shown && mesh) {
    for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
      const KorDMCrvCont* r = vertex_record(it.current_item());
      if (!r) continue;
      KorString text;
      KorDMTopoGetContMarker(*r, text);
      if (text.is_empty()) continue;
      Kor3dPoint p;
      const KorCgEntity* entity = topo_slot_entity(r->object1, true);
      if (r->object1 && r->data.par1 && (!entity || !r->data.par1->evaluate(*entity, p)))
        display_report(kAtMarkerEvaluate);
      // Points and texts are appended together, also after a reported failure, so that a text
      // keeps the same index as its point.
      markers.append(p);
      marker_texts_.append(text);
    }
  }
  // Connected surface edges: the marker sits at the middle sample on side 1.
  if (show_markers_ && shown && surface_topo()) {
    for (KorScMeshEdgeIterator it(surface_topo()); !it.done(); it.next()) {
      KorScEdge* edge = it.current_item();
      const KorDMSrfCont* r = srf_edge_record(edge);
      if (!r || !is_connected_edge(edge) || r->data.samples.is_empty()) continue;
      KorString text;
      KorDMTopoGetContMarker(*r, text);
      if (text.is_empty()) continue;
      // Five samples give index 2 and two samples give index 1; the empty list was skipped above.
      const KorDMSrfContSingleData* mid = r->data.samples[r->data.samples.size() / 2];
      Kor3dPoint p;
      const KorCgEntity* entity = topo_slot_entity(r->object1, true);
      if (!mid || !mid->par1 || !entity || !mid->par1->evaluate(*entity, p)) display_report(kAtMarkerEvaluate);
      markers.append(p);
      marker_texts_.append(text);
    }
  }
  if (show_markers_ && shown && !markers.empty()) {
    KorDi3dStringArrayItem item(markers, marker_texts_);
    if (KorDMUtils_view1(view_, marker_attrib_, &item)) {
      if (auto* a = dynamic_cast<KorDaGaAttrib*>(marker_attrib_)) {
        a->set_appearance(1, 2);
        a->set_appearance(0, marker_colour_);
      }
    }
    KorDMUtils_view2(view_, marker_attrib_, marker_key_, &item);
  } else {
    // Takes the branch for hidden or missing markers as well, so that a marker item of an earlier
    // call does not stay in the view.
    KorDMUtils_view3(view_, marker_key_);
  }
  const bool deviating =
      shown && (show_deviations_[0] || show_deviations_[1] || show_deviations_[2] || show_deviations_[3]);
  // From here on the lists hold deviations; this also empties the first one, which held the marker
  // positions.
  for (KorArray<Kor3dPoint>& list : deviation_points_) list.clear();
  clear_surface_edges_display();
  if (deviating && surface_topo()) {
    KorArray<bool> measured;
    KorArray<double> deviations;
    KorArray<Kor3dPoint> points;
    for (KorScMeshEdgeIterator it(surface_topo()); !it.done(); it.next()) {
      KorDMSrfCont* r = srf_edge_record(it.current_item());
      if (!r) continue;
      KorDMTopoMeasureSrfCont(*r, measured, deviations, points);
      for (std::size_t level = 0; level < 4; ++level) {
        // The comparison is negated, so a NaN deviation is skipped like one within the tolerance.
        if (!show_deviations_[level] || !measured[level] || !(deviations[level] > display_tolerances_[level])) continue;
        // The ladder: the rungs, then both boundary polylines segment by segment.
        KorArray<Kor3dPoint>& ladder = deviation_points_[2 * level + 1];
        // The points come in pairs, one pair for each sample. Three samples append 6 points for
        // the rungs and 8 for the two boundary lines, which makes 7 segments in all.
        const std::size_t n = points.size() / 2;
        for (const Kor3dPoint& q : points) ladder.append(q);
        // Starts at the second sample because a segment needs a predecessor; a single sample
        // yields just its rung.
        for (std::size_t i = 1; i < n; ++i) {
          ladder.append(points[2 * (i - 1)]);
          ladder.append(points[2 * i]);
          ladder.append(points[2 * (i - 1) + 1]);
          ladder.append(points[2 * i + 1]);
        }
        // An edge is shown once, at the lowest displayed level that exceeds its tolerance; higher
        // levels of the same edge are not drawn.
        break;
      }
    }
  }
  if (deviating && mesh) {
    KorArray<bool> measured;
    KorArray<double> deviations;
    KorArray<Kor3dPoint> points;
    for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
      KorDMCrvCont* r = vertex_record(it.current_item());
      if (!r) continue;
      KorDMTopoMeasureCrvCont(*r, measured, deviations, points);
      for (std::size_t level = 0; level < 4; ++level) {
        if (!show_deviations_[level] || !measured[level] || !(deviations[level] > display_tolerances_[level])) continue;
        // A level owns two neighbouring lists, for example 2 and 3 for level 1. A joint enters
        // both, whereas the ladder of a surface edge goes into the odd one alone.
        for (std::size_t k = 2 * level; k <= 2 * level + 1; ++k) {
          deviation_points_[k].append(points[0]);
          deviation_points_[k].append(points[1]);
        }
        // As with the edges, the first level found ends the search for this joint.
        break;
      }
    }
  }
  static constexpr int kSecondSetting[2] = {3, 1};
  static constexpr int kThirdSetting[2] = {2, 4};
  // The index k carries two facts: k / 2 is the level, which selects the colour, and k % 2 is the
  // form of the item, which selects the other two settings.
  for (std::size_t k = 0; k < 8; ++k) {
    if (deviating && !deviation_points_[k].empty()) {
      KorDi3dPointArrayItem item(deviation_points_[k], static_cast<int>(k % 2));
      if (KorDMUtils_view1(view_, deviation_attribs_[k], &item)) {
        if (auto* a = dynamic_cast<KorDaGaAttrib*>(deviation_attribs_[k]))
          a->set_style(deviation_colours_[k / 2], kSecondSetting[k % 2], kThirdSetting[k % 2]);
      }
      KorDMUtils_view2(view_, deviation_attribs_[k], deviation_keys_[k], &item);
    } else {
      // An empty list removes the item of an earlier call, so a connection that now meets its
      // tolerance disappears from the view.
      KorDMUtils_view3(view_, deviation_keys_[k]);
    }
  }
}

// Uses the current view_, so it must run before that member changes. The lists of points and texts
// are kept, since draw clears them itself.
void KorDMTopo::clear_display() {
  display_drop(view_, marker_attrib_, marker_key_, kAtClearMarkerRefused);
  for (std::size_t k = 0; k < deviation_attribs_.size(); ++k)
    display_drop(view_, deviation_attribs_[k], deviation_keys_[k], kAtClearDeviationRefused);
  clear_surface_edges_display();
}

// Attributes and keys belong together by index. If the lists differ in length, this is reported
// and only the common part is dropped. The lists keep their length with null entries, so calling
// this again does no harm.
void KorDMTopo::clear_surface_edges_display() {
  if (edge_attribs_.size() != edge_keys_.size()) display_report(kAtClearEdgeLists);
  const std::size_t n = std::min(edge_attribs_.size(), edge_keys_.size());
  for (std::size_t i = 0; i < n; ++i) display_drop(view_, edge_attribs_[i], edge_keys_[i], kAtClearEdgeRefused);
}
