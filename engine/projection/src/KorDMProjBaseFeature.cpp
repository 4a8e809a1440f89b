// KorDMProjBase: mesh feature lines (boundary, sharp bend, curvature,
// highlight and split line), their thresholds taken from picks on the scans,
// explicit edges, the feature-line object the projections search, and the
// drawing of the lines and of the curvature colours.
#include <algorithm>
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorDMObject.h"
#include "KorDMPickInfo.h"
#include "KorDMProjBase.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorScAttrib.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScScan.h"

namespace {

constexpr const char* kProjFeatureSource = "kordmprojbase";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFeatureNoPickedEdge = 1211;
constexpr int kAtFeatureNegativeCurvature = 1269;
constexpr int kAtFeatureCurvatureRangeReversed = 1270;
constexpr int kAtFeatureRadiusRangeReversed = 1309;
constexpr int kAtFeatureRadiusBelowRange = 1339;
constexpr int kAtFeatureRadiusAboveRange = 1340;
constexpr int kAtFeatureNoExplicitEdges = 1476;
constexpr int kAtFeatureBadDirection = 1477;
constexpr int kAtFeatureColourRangeReversed = 1754;
constexpr int kAtFeatureColourItemNotAdded = 1779;
constexpr int kAtFeatureColourItemNotUpdated = 1781;

constexpr double kFeaturePi = 3.141592653589793;
// Curvature value standing for "no radius" (a radius that is not positive).
constexpr double kFeatureNoRadius = 10000000.0;

// A direction the highlight and split-line values can be computed from.
bool projfeat_usable_direction(const Kor3dDirection& direction) {
  // The finite test comes first because an infinite length would pass the comparison with zero; a
  // NaN component gives a NaN length and is refused as well.
  const double length = direction.vector().length();
  return std::isfinite(length) && length > 0.0;
}

// The curvature value 2 / r^2 of a radius (sphere of radius r).
double projfeat_curvature_of(double radius) {
  // Radius 2 gives 2 / 4 = 0.5, and a smaller radius gives a larger value. Zero, negative and NaN
  // radii fail the comparison and get the constant, which puts them at the sharp end of the scale.
  return radius > 0.0 ? 2.0 / (radius * radius) : kFeatureNoRadius;
}

// The radius of a curvature value k1^2 + k2^2.
double projfeat_radius_of(double curvature) {
  // Undoes projfeat_curvature_of: 0.5 gives sqrt(4) = 2. Here the constant stands for the opposite
  // extreme, since a flat spot of curvature 0 gets a very large radius.
  return curvature > 0.0 ? std::sqrt(2.0 / curvature) : kFeatureNoRadius;
}

// The vertex of a pick's key point (null for another kind of key point).
KorScVertex* projfeat_vertex(const KorDMKP* key_point) {
  // A null key point is fine here, because dynamic_cast passes null through.
  const auto* mesh_key_point = dynamic_cast<const KorDMMeshKP*>(key_point);
  return mesh_key_point ? mesh_key_point->get_vertex() : nullptr;
}

// The weighted sum of the key points' vertex values (vertices without a
// double value count nothing).
double projfeat_weighted_value(const KorDMPickKP& pick) {
  // Interpolates the feature value at the picked place: weights 0.5, 0.3 and 0.2 on vertex values
  // 1, 2 and 3 give 0.5 + 0.6 + 0.6 = 1.7. The weights are not renormalised when a vertex is left
  // out, so its share simply counts as zero.
  double sum = 0.0;
  const KorArray<KorDMKP*>& key_points = pick.get_vertices();
  for (std::size_t i = 0; i < key_points.size() && i < pick.get_values().size(); ++i) {
    const KorScVertex* vertex = projfeat_vertex(key_points[i]);
    const KorScDoubleAttrib* value = vertex ? KorScDoubleAttrib::cast(vertex->attribute()) : nullptr;
    if (value) sum += pick.get_values()[i] * value->value();
  }
  return sum;
}

}  // namespace

// ---- feature values and extraction ---------------------------------------------------------------

KorArray<KorDMObject*> KorDMProjBase::feature_scan_objects() const {
  // The filter checks that the working entity really is a KorScMesh, and the callers rely on that
  // when they static_cast it without a test. Without projection objects the list is empty and
  // their loops do nothing.
  KorArray<KorDMObject*> meshes;
  const KorScHashMap<KorDMObject*, void*>* objects = get_proj_objects();
  if (!objects) return meshes;
  for (const auto& entry : *objects)
    if (entry.first && entry.first->is_mesh() && dynamic_cast<KorScMesh*>(entry.first->get_working_entity()))
      meshes.append(entry.first);
  return meshes;
}

// Prepares the values of one feature kind on each scan mesh. This is separate from the extraction
// so that a caller can try another threshold with init false; the extraction then works from what
// the last preparation left on the meshes.
void KorDMProjBase::feature_line_init(KorScMeshConstOp::FeatureType kind, const Kor3dDirection* direction) {
  for (KorDMObject* object : feature_scan_objects()) {
    KorScMeshConstOp op(static_cast<KorScMesh*>(object->get_working_entity()));
    op.init_feature_lines(kind, direction);
  }
}

// Gathers the lines of all scan meshes into one edge list and one feature mesh. The old lines are
// dropped only once a first mesh turns up, so without scan meshes they stay and are just redrawn.
void KorDMProjBase::scan_feature_line_imp(KorScMeshConstOp::FeatureType kind, double threshold) {
  bool first = true;
  for (KorDMObject* object : feature_scan_objects()) {
    if (first) {
      // Freed without a redraw, since the drawing follows once at the end; a redraw here would
      // also switch off the curvature colours that the curvature kind has just asked for.
      scan_feature_line_free(false);
      // Needed even after the free, which starts a modification only when lines were in use.
      prepare_for_modification(true);
      feature_line_used() = true;
      feature_mesh() = new KorScMesh1();
      first = false;
    }
    KorArray<KorScEdge*> edges;
    KorScMeshConstOp op(static_cast<KorScMesh*>(object->get_working_entity()));
    op.extract_feature_lines(kind, threshold, edges, feature_mesh().get(), false, nullptr);
    feature_edges().append(edges);
  }
  draw_feature_line();
}

// ---- the kinds --------------------------------------------------------------------------------------

void KorDMProjBase::scan_feature_line_boundary(bool init) {
  // Turning the flag off makes the next drawing drop the coloured meshes, which belong to the
  // curvature kind alone.
  curvature_display_ = false;
  if (init) feature_line_init(KorScMeshConstOp::FeatureBoundary, nullptr);
  scan_feature_line_imp(KorScMeshConstOp::FeatureBoundary, 0.0);
}

// Without a pick the angle is an input; with one it is an output read from the picked edge. Either
// way the clamped value is written back. A false return means that no new lines were extracted,
// though init may already have replaced the values on the meshes.
bool KorDMProjBase::scan_feature_line_sharp_bend(bool init, bool pick, const Kor3dLine& line, double pick_distance,
                                                 double& angle) {
  curvature_display_ = false;
  if (init) feature_line_init(KorScMeshConstOp::FeatureSharpBend, nullptr);
  if (pick) {
    KorDMPickKP* picked = nullptr;
    scan_feature_line_pick(line, pick_distance, picked);
    if (!picked) return false;
    // The pick belongs to this method from here on, and the holder frees it on the early return
    // below too.
    std::unique_ptr<KorDMPickKP> owned(picked);
    // The heaviest key point and the next heaviest give the edge.
    picked->set_mode(1);
    // One key point alone means that the pick names no edge to read an angle from.
    if (picked->get_vertices().size() < 2) return false;
    KorScVertex* first = projfeat_vertex(picked->get_vertices()[0]);
    KorScEdge* edge = first ? first->find_adj_edge(projfeat_vertex(picked->get_vertices()[1])) : nullptr;
    if (!edge) qrt_soft_assertion(kProjFeatureSource, kAtFeatureNoPickedEdge);
    const KorScDoubleAttrib* value = edge ? KorScDoubleAttrib::cast(edge->attribute()) : nullptr;
    // A missing edge or an edge without a double value gives angle 0, and the extraction still
    // runs with that threshold.
    angle = value ? value->value() : 0.0;
  }
  // An angle that is not a number leaves the lines as they were.
  if (std::isnan(angle)) return false;
  // Clamping has to follow the NaN test, because std::clamp would hand a NaN through. An angle of
  // 4.0 becomes pi and -0.2 becomes 0.
  angle = std::clamp(angle, 0.0, kFeaturePi);
  scan_feature_line_imp(KorScMeshConstOp::FeatureSharpBend, angle);
  return true;
}

bool KorDMProjBase::scan_feature_line_highlight(bool init, bool pick, const Kor3dLine& line, double pick_distance,
                                                const Kor3dDirection& direction, double& angle) {
  // Values of another direction would be read as this one's: refused.
  if (init && !projfeat_usable_direction(direction)) {
    // The refusal comes before any state changes, so the lines, the colours and the stored values
    // all stay. With init false the direction is not looked at.
    qrt_soft_assertion(kProjFeatureSource, kAtFeatureBadDirection);
    return false;
  }
  curvature_display_ = false;
  if (init) feature_line_init(KorScMeshConstOp::FeatureHighlight, &direction);
  if (pick) {
    KorDMPickKP* picked = nullptr;
    scan_feature_line_pick(line, pick_distance, picked);
    if (!picked) return false;
    // Highlight values sit on vertices, not on edges as for the sharp bend, so the angle at the
    // pick is interpolated between the key points.
    angle = projfeat_weighted_value(*picked);
    delete picked;
  }
  if (std::isnan(angle)) return false;
  angle = std::clamp(angle, 0.0, kFeaturePi);
  scan_feature_line_imp(KorScMeshConstOp::FeatureHighlight, angle);
  return true;
}

void KorDMProjBase::scan_feature_line_split_line(bool init, const Kor3dDirection& direction, double value) {
  if (init && !projfeat_usable_direction(direction)) {
    qrt_soft_assertion(kProjFeatureSource, kAtFeatureBadDirection);
    return;
  }
  curvature_display_ = false;
  if (init) feature_line_init(KorScMeshConstOp::FeatureSplitLine, &direction);
  // Unlike the highlight angle, the value is passed on unclamped, so negative values reach the
  // extraction as they are.
  scan_feature_line_imp(KorScMeshConstOp::FeatureSplitLine, value);
}

// Without a pick the three radii are inputs and the range becomes the colouring range. With a pick
// they are outputs: the range comes from the curvatures of the meshes and the radius from the
// picked place. Radius and curvature run in opposite directions, so each conversion swaps the
// ends.
bool KorDMProjBase::scan_feature_line_curvature(bool init, bool pick, const Kor3dLine& line, double pick_distance,
                                                double& radius, double& radius_min, double& radius_max) {
  // A colouring range given upside down, or radii that are not numbers,
  // leave everything as it was.
  if (!pick && (std::isnan(radius) || std::isnan(radius_min) || std::isnan(radius_max) || radius_max < radius_min)) {
    // Equal ends are accepted. Picks skip this test because they overwrite the radii.
    qrt_soft_assertion(kProjFeatureSource, kAtFeatureRadiusRangeReversed);
    return false;
  }
  curvature_display_ = true;
  if (init) {
    bool first = true;
    for (KorDMObject* object : feature_scan_objects()) {
      KorScMeshConstOp op(static_cast<KorScMesh*>(object->get_working_entity()));
      op.init_feature_lines(KorScMeshConstOp::FeatureCurvature, nullptr);
      double min = 0.0, max = 0.0;
      // A mesh that cannot give a range is left out. If none can, the range of an earlier
      // preparation stays in force.
      if (!op.get_feature_curvature_range(min, max).ok()) continue;
      if (min < 0.0) qrt_soft_assertion(kProjFeatureSource, kAtFeatureNegativeCurvature);
      if (max < min) qrt_soft_assertion(kProjFeatureSource, kAtFeatureCurvatureRangeReversed);
      if (first) {
        curvature_min_ = min;
        curvature_max_ = max;
        first = false;
      } else {
        // The range covers all the meshes: 0.1 to 2 and 0.5 to 8 together give 0.1 to 8.
        curvature_min_ = std::min(curvature_min_, min);
        curvature_max_ = std::max(curvature_max_, max);
      }
    }
  }
  if (pick) {
    KorDMPickKP* picked = nullptr;
    scan_feature_line_pick(line, pick_distance, picked);
    // A range derived from a pick is positive, so -1 cannot match it and the next drawing
    // recolours the meshes even when the radii come out the same as before.
    radius_low_drawn_ = -1.0;
    radius_high_drawn_ = -1.0;
    if (!picked) return false;
    const double c = projfeat_weighted_value(*picked);
    delete picked;
    // The largest curvature gives the smallest radius: a range of 0.02 to 8 becomes radii 0.5 to
    // 10.
    radius_min = radius_low_ = projfeat_radius_of(curvature_max_);
    radius_max = projfeat_radius_of(curvature_min_);
    if (radius_max < radius_min) qrt_soft_assertion(kProjFeatureSource, kAtFeatureRadiusRangeReversed);
    // A flat spot has no usable radius. The negated test also catches NaN, and by now radius_min
    // and radius_max have been handed back.
    if (!(c > 0.0)) return false;
    double r = std::sqrt(2.0 / c);
    r = std::min(r, radius_max);
    // The lower limit is applied last, so r is at least radius_low_ and the upper end computed
    // below cannot fall under it.
    r = std::max(r, radius_low_);
    radius = r;
    // Puts the picked radius in the middle of the colouring range: low 1 and radius 3 give high 5.
    // This end can lie beyond the radius_max handed back.
    radius_high_ = 2.0 * r - radius_low_;
  } else {
    radius_low_ = radius_min;
    radius_high_ = radius_max;
    // A radius outside the colouring range is reported but still used for the extraction.
    if (radius < radius_low_) qrt_soft_assertion(kProjFeatureSource, kAtFeatureRadiusBelowRange);
    if (radius > radius_high_) qrt_soft_assertion(kProjFeatureSource, kAtFeatureRadiusAboveRange);
  }
  // The extraction compares curvatures, so the radius is converted first: radius 2 becomes
  // threshold 0.5.
  scan_feature_line_imp(KorScMeshConstOp::FeatureCurvature, projfeat_curvature_of(radius));
  return true;
}

// Takes edges chosen by the caller in place of an extraction. Only their pointers are stored and
// no feature mesh is made, so the edges must live as long as these lines are in use. An empty list
// leaves the current lines alone.
void KorDMProjBase::scan_feature_line_explicit(const KorArray<KorScEdge*>& edges) {
  curvature_display_ = false;
  if (edges.empty()) {
    qrt_soft_assertion(kProjFeatureSource, kAtFeatureNoExplicitEdges);
    return;
  }
  scan_feature_line_free(false);
  // A new version first, so that the previous one keeps its lines.
  prepare_for_modification(true);
  feature_edges() = edges;
  feature_line_used() = true;
  draw_feature_line();
}

void KorDMProjBase::scan_feature_line_free(bool redraw) {
  // Taken out of the search before its geometry changes; ready_feature_line_search enters it again
  // when it is next needed.
  feature_line_search_.remove_object(feature_line_object_);
  // The object's scan is emptied (only when it holds something: every change
  // of the projection objects frees the lines).
  if (feature_line_object_ && feature_line_object_->is_valid()) {
    const auto* scan = dynamic_cast<const KorScMesh*>(feature_line_object_->get_working_entity());
    if (scan && scan->n_vertices() > 0) {
      const KorScScan empty;
      feature_line_object_->update_geometry(&empty, false);
    }
  }
  if (data() && feature_line_used()) {
    prepare_for_modification(true);
    feature_line_used() = false;
    // Clearing this makes the next search rebuild the object from the new edges instead of
    // measuring the old ones.
    feature_object_prepared() = false;
    feature_edges().clear();
    feature_mesh().reset();
  }
  if (redraw) {
    curvature_display_ = false;
    draw_feature_line();
  }
}

bool KorDMProjBase::feature_lines_in_use() const {
  return data() && feature_line_used();
}

const KorArray<KorScEdge*>* KorDMProjBase::get_feature_edges() const {
  // The pointer leads into the current data, so it should not be kept across a change of the
  // lines. The list is also returned when no lines are in use.
  return data() ? &feature_edges() : nullptr;
}

// ---- the feature-line object ---------------------------------------------------------------------

void KorDMProjBase::prepare_feature_line_object() {
  KorScScan scan;
  KorScVertexMap copies;
  // Copies each vertex once, so that edges meeting at a vertex still meet in the copy: edges AB
  // and BC give three vertices and two edges, not four vertices.
  auto copy_of = [&copies, &scan](KorScVertex* v) {
    KorScVertex* c = copies.retrieve(v);
    if (!c) {
      c = scan.create_vertex(v->point());
      copies.enter(v, c);
    }
    return c;
  };
  for (KorScEdge* edge : feature_edges()) {
    if (!edge || !edge->start_vertex()) continue;
    KorScVertex* a = copy_of(edge->start_vertex());
    // An edge without an end vertex still leaves its start vertex in the scan as a lone point.
    if (edge->end_vertex()) scan.create_edge(a, copy_of(edge->end_vertex()));
  }
  // The object is made at the first preparation (a session that never uses
  // feature lines holds none).
  if (!feature_line_object_) {
    KorCgEntity* lines = new KorScScan();
    feature_line_object_ = new KorDMObject(lines, cache_);
  }
  feature_line_object_->update_geometry(&scan, false);
  prepare_for_modification(true);
  feature_object_prepared() = true;
}

// Must run before each use of feature_line_search_: it rebuilds the object after a change of the
// lines and enters it if it is absent. When both are already in order it does nothing.
void KorDMProjBase::ready_feature_line_search() {
  if (!feature_object_prepared()) {
    prepare_for_modification(true);
    prepare_feature_line_object();
    // Without this removal the test below would find the object still entered and skip adding it
    // again.
    feature_line_search_.remove_object(feature_line_object_);
  }
  // Entered afresh after a preparation, so that the search measures the new
  // scan.
  if (!feature_line_search_.contains(feature_line_object_)) feature_line_search_.add_object(feature_line_object_, 3);
}

KorDMObject* KorDMProjBase::get_feature_line_object() const {
  if (!data() || !feature_line_used()) return nullptr;
  // The object is built lazily, at the first use after an extraction.
  const_cast<KorDMProjBase*>(this)->ready_feature_line_search();
  return feature_line_object_;
}

// Finds the place on the feature lines for a point: along the projection direction when the caller
// asks for it and a direction is set, otherwise the closest one. On false, hit is left untouched.
bool KorDMProjBase::feature_line_hit(const Kor3dPoint& point, Kor3dPoint& hit, bool along) {
  if (!data() || !feature_line_used()) return false;
  ready_feature_line_search();
  KorResult result;
  KorDMGeometry* object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  if (along && along_direction_)
    feature_line_search_.intersect_with_a_line(point, projection_direction_.vector(), result, object, par, offset, 0,
                                               nullptr, nullptr, true);
  else
    feature_line_search_.find_closest_point(point, result, object, par, offset, 0, nullptr, nullptr);
  // The search hands over the parameter, which is not needed here, so it is deleted before the
  // failure test can return.
  delete par;
  if (result.failed() || !object) return false;
  // The search answers with an offset from the point, not a position: point (1, 0, 0) with offset
  // (0, 2, 0) gives (1, 2, 0).
  hit = point + offset;
  return true;
}

// ---- picks -----------------------------------------------------------------------------------------

void KorDMProjBase::scan_feature_line_pick(const Kor3dLine& line, double pick_distance, KorDMPickKP*& pick) {
  // Set first so that each early return below leaves null, which is how the callers recognise a
  // miss.
  pick = nullptr;
  if (n_meshes_in_projector() == 0 || line.is_degenerate()) return;
  const KorArray<int> types{KorDMFastOps::kPickSurfacesAndMeshes};
  KorResult result;
  KorDMGeometry* hit_object = nullptr;
  KorDMPar* par = nullptr;
  Kor3dVector offset;
  surface_search_.intersect_with_a_line(line.origin(), line.vector(), result, hit_object, par, offset, 0, &types,
                                        nullptr, true);
  std::unique_ptr<KorDMPar> owned(par);
  auto* object = dynamic_cast<KorDMObject*>(hit_object);
  if (result.failed() || !par || !object) return;
  const Kor3dPoint hit = line.origin() + offset;
  // Written as a negated comparison so that a NaN distance counts as a miss too.
  if (!(line.distance(hit) <= pick_distance)) return;
  scan_pick_core(object, scan_hit_place(object, par, hit), pick);
}

// ---- drawing ---------------------------------------------------------------------------------------

void KorDMProjBase::clear_feature_display() {
  // A key the view refuses (its item gone already) is deleted by its holder.
  for (KorDiItemKey*& key : feature_keys_) {
    if (key && !(view_ && view_->remove_item(key))) delete key;
    key = nullptr;
  }
  // Slot 0 belongs to the line item and the later slots to one coloured mesh each. Slot 0 must
  // exist even when empty, because draw_feature_line reads it without a size check.
  feature_keys_.set_size(1);
  radius_low_drawn_ = -1.0;
  radius_high_drawn_ = -1.0;
}

void KorDMProjBase::draw_feature_line() {
  // The lines, as segments.
  KorArray<Kor3dPoint> points;
  if (view_level_ != 0 && is_valid() && feature_line_used())
    for (const KorScEdge* edge : feature_edges()) {
      // Points go in as pairs, so an edge lacking either end is skipped whole; a single point
      // would shift the pairing of all later segments.
      if (!edge || !edge->start_vertex() || !edge->end_vertex()) continue;
      points.append(edge->start_vertex()->point());
      points.append(edge->end_vertex()->point());
    }
  if (!points.empty() && view_) {
    KorDi3dPointArrayItem item(points, 1);
    if (KorDMUtils_view1(view_, feature_attributes_[0], &item))
      if (auto* attribute = dynamic_cast<KorDaGaAttrib*>(feature_attributes_[0]))
        attribute->set_settings(0, {0, 10, 1, 2});
    KorDMUtils_view2(view_, feature_attributes_[0], feature_keys_[0], &item);
  } else if (feature_keys_[0]) {
    KorDMUtils_view3(view_, feature_keys_[0]);
  }

  // The curvature colours of the scan meshes, redrawn only when the radius
  // range changed since the last drawing.
  KorArray<KorDMObject*> meshes;
  if (view_level_ == 2 && curvature_display_) {
    // Returning here keeps the coloured items as they are. A size of 1 means that none exist yet,
    // so they are drawn whatever the radii.
    if (feature_keys_.size() > 1 && radius_low_ == radius_low_drawn_ && radius_high_ == radius_high_drawn_) return;
    radius_low_drawn_ = radius_low_;
    radius_high_drawn_ = radius_high_;
    meshes = feature_scan_objects();
  }
  // One slot per mesh plus the line slot: three meshes need four. When colours are off the mesh
  // list is empty and this shrinks the array back to the line slot.
  while (feature_keys_.size() > meshes.size() + 1) {
    KorDiItemKey*& key = feature_keys_[feature_keys_.size() - 1];
    if (key) KorDMUtils_view3(view_, key);
    delete key;  // a key of a view that is gone
    feature_keys_.set_size(feature_keys_.size() - 1);
  }
  while (feature_keys_.size() < meshes.size() + 1) feature_keys_.append(nullptr);
  if (meshes.empty()) return;
  // The ends swap again: radii 1 to 5 give curvatures 0.08 to 2.
  const double c_low = projfeat_curvature_of(radius_high_);
  const double c_high = projfeat_curvature_of(radius_low_);
  if (c_high < c_low) qrt_soft_assertion(kProjFeatureSource, kAtFeatureColourRangeReversed);
  for (std::size_t j = 0; j < meshes.size(); ++j) {
    KorDiColoredMeshItem item(static_cast<const KorScMesh*>(meshes[j]->get_working_entity()), 0,
                              KorInterval(c_low, c_high));
    // One attribute serves all the coloured meshes and is made with the first item that needs it.
    if (!feature_attributes_[1] && view_) {
      feature_attributes_[1] = view_->create_attribute(&item);
      if (auto* attribute = dynamic_cast<KorDaGaAttrib*>(feature_attributes_[1])) attribute->set_settings(0, {3, 3});
    }
    // A reference, so that a key set by add_item lands in the slot and the next drawing finds it.
    KorDiItemKey*& key = feature_keys_[j + 1];
    if (!key && (!view_ || !view_->add_item(key, &item, feature_attributes_[1])))
      qrt_soft_assertion(kProjFeatureSource, kAtFeatureColourItemNotAdded);
    // Runs for existing items as well, which would otherwise keep the colours of the previous
    // radius range.
    if (!view_ || !view_->update_item(key, &item))
      qrt_soft_assertion(kProjFeatureSource, kAtFeatureColourItemNotUpdated);
  }
}
