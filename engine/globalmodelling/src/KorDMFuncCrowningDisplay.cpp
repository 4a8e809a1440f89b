// KorDMFuncCrowning display: labels of the vector lengths and of the
// displacements reached, the deviation colouring of every crowned object
// against what the function recorded of it (a mesh's own vertices, the
// tessellation of a surface or face, the polygon of a curve or a polygon's
// points), and the preview of the automatic reference patch.
#include <cmath>
#include <cstdio>
#include <memory>

#include "KorAssert.h"
#include "KorCgPolygon.h"
#include "KorDMFuncCrowning.h"
#include "KorDMFuncCrowningData.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorHashMap.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCrownDisplayOtherKind = 1561;
// Reported by draw_preview when no display attribute can be set up for the reference patch.
constexpr int kAtCrownPreviewAttrib = 1625;

constexpr const char* kCrowningDisplaySource = "kordmfunccrowning";

// Displacements up to this length get no label.
constexpr double kCrownLabelThreshold = 0.001;
// Label styles (colour, point size, line width): vector lengths and
// displacements in different colours; the deviation polyline dashed, the
// coloured mesh shaded with its facets.
constexpr int kCrownLengthLabelColour = 22;
constexpr int kCrownDisplacementLabelColour = 14;

// Three decimals after a leading blank, so 2.5 becomes " 2.500"; snprintf cuts text that would
// overflow the buffer.
KorString crown_label(double length) {
  char text[64];
  std::snprintf(text, sizeof text, " %-4.3lf", length);
  return KorString(text);
}

// A display mesh over a kernel mesh: its vertices in iteration order and its
// faces' vertex cycles.
KorDiMesh crown_display_mesh(const KorScMesh& mesh, KorScHashMap<const KorScVertex*, int>& index) {
  KorDiMesh result;
  for (KorScMeshVertexIterator it(&mesh); !it.done(); it.next()) {
    // The size before the append is the slot the vertex is about to take (0 for the first), so the
    // index has to be entered before its position is appended.
    index.enter(it.current_item(), static_cast<int>(result.positions.size()));
    result.positions.append(it.current_item()->point());
  }
  for (KorScMeshFaceIterator it(&mesh); !it.done(); it.next()) {
    const KorScFace* face = it.current_item();
    KorArray<int> cycle;
    for (std::size_t i = 0; i < face->n_vertices(); ++i) {
      const int* at = index.find(face->vertex(i));
      // A vertex missing from the index is left out of the cycle, and a cycle left with fewer than
      // three corners is dropped below, so a stored face refers only to existing positions.
      if (at) cycle.append(*at);
    }
    if (cycle.size() >= 3) result.faces.append(cycle);
  }
  return result;
}

}  // namespace

// ---- labels ------------------------------------------------------------------------------------

void KorDMFuncCrowning::draw_labels(KorDiDraw* view) {
  const LocalData& d = *data();
  // Remembered so that clear_display can later take the labels out of the view they were drawn in.
  label_view_ = view;
  KorArray<Kor3dPoint> points[2];
  KorArray<KorString> strings[2];
  for (const VectorInfo* info : d.vector_infos) {
    // Slot 0 holds the prescribed lengths at the vectors' own points and is filled even when the
    // crowning is not applied; slot 1 holds the displacements reached.
    points[0].append(info->point);
    strings[0].append(crown_label(info->vector.length()));
  }
  if (d.apply) {
    for (const VectorInfo* info : d.vector_infos) {
      if (!info->object || !info->object->is_valid() || !info->par) continue;
      const KorCgEntity* entity = info->object->get_working_entity();
      Kor3dPoint position;
      // Evaluating the stored parameter on the object's working entity tells where the vector's
      // point lies now; its distance from info->point is the displacement reached.
      if (!entity || !info->par->evaluate(*entity, position)) continue;
      const double distance = (position - info->point).length();
      // Written as a negated comparison so that a NaN distance is skipped as well as a small one.
      if (!(distance > kCrownLabelThreshold)) continue;
      points[1].append(position);
      strings[1].append(crown_label(distance));
    }
  }
  const int colours[2] = {kCrownLengthLabelColour, kCrownDisplacementLabelColour};
  for (int k = 0; k < 2; ++k) {
    // An empty slot must still clear its key, otherwise old labels would stay on screen, such as
    // the displacements after apply is switched off.
    if (points[k].is_empty()) {
      KorDMUtils_view3(view, label_keys_[k]);
      continue;
    }
    KorDi3dStringArrayItem item(points[k], strings[k]);
    if (KorDMUtils_view1(view, label_attribs_[k], &item))
      if (auto* attribute = dynamic_cast<KorDaGaAttrib*>(label_attribs_[k]))
        attribute->set_style(colours[k], 1, attribute->line_width());
    KorDMUtils_view2(view, label_attribs_[k], label_keys_[k], &item);
  }
}

// ---- deviation colouring -----------------------------------------------------------------------

void KorDMFuncCrowning::draw_deviation(KorDiDraw* view, KorDMObject* object, ObjectInfo& record) {
  // The values below are negated distances, so they fall in the lower half of this symmetric
  // range: a vertex that moved by 0.3 gets -0.3, an unmoved one 0.
  const KorInterval range(-deviation_range_, deviation_range_);
  const KorCgEntity* current = object->get_working_entity();
  std::unique_ptr<KorDiItem> item;
  bool polyline = false;
  if (object->is_mesh()) {
    const auto* mesh = dynamic_cast<const KorScMesh*>(current);
    if (mesh) {
      KorScHashMap<const KorScVertex*, int> index;
      KorDiMesh shown = crown_display_mesh(*mesh, index);
      shown.values.resize(shown.positions.size());
      for (const auto& [vertex, i] : index) {
        // The lookup is by vertex address, so it matches only vertices of the mesh that was
        // recorded; one without a record counts as undisplaced and gets 0.
        const Kor3dPoint* recorded = record.vertex_positions.find(vertex);
        shown.values[static_cast<std::size_t>(i)] =
            recorded ? -(shown.positions[static_cast<std::size_t>(i)] - *recorded).length() : 0.0;
      }
      item = std::make_unique<KorDiColoredMeshItem>(shown, 0, range);
    }
  } else if (object->is_gen_surface()) {
    // The recorded tessellation, every vertex moved to its (u, v) on the
    // current entity.
    if (record.tessellation && current) {
      KorScHashMap<const KorScVertex*, int> index;
      // Faces and vertex numbering come from the recorded tessellation; only the positions are
      // replaced below, so the drawn facets keep their connectivity.
      KorDiMesh shown = crown_display_mesh(*record.tessellation, index);
      shown.values.resize(shown.positions.size());
      bool complete = true;
      for (const auto& [vertex, i] : index) {
        KorDMSurfacePar* const* par = record.vertex_parameters.find(vertex);
        const Kor3dPoint* recorded = record.vertex_positions.find(vertex);
        Kor3dPoint moved;
        // One vertex that cannot be evaluated gives up the whole item, since a mix of moved and
        // recorded positions would show a false shape. The item then stays null and the old
        // display is removed further down.
        if (!par || !*par || !recorded || !(*par)->evaluate(*current, moved)) {
          complete = false;
          break;
        }
        shown.positions[static_cast<std::size_t>(i)] = moved;
        shown.values[static_cast<std::size_t>(i)] = -(moved - *recorded).length();
      }
      if (complete) item = std::make_unique<KorDiColoredMeshItem>(shown, 0, range);
    }
  } else if (object->is_curve()) {
    // Parameter i belongs to recorded point i, so lists of different length cannot be compared and
    // nothing is drawn.
    if (current && record.polygon_points && record.curve_parameters &&
        record.curve_parameters->size() == record.polygon_points->size()) {
      KorArray<Kor3dPoint> points;
      KorArray<double> values;
      for (std::size_t i = 0; i < record.curve_parameters->size(); ++i) {
        Kor3dPoint moved;
        // Stopping early leaves fewer points than parameters, which the size check after the loop
        // uses to reject the incomplete polyline.
        if (!(*record.curve_parameters)[i] || !(*record.curve_parameters)[i]->evaluate(*current, moved)) break;
        points.append(moved);
        values.append(-(moved - (*record.polygon_points)[i]).length());
      }
      if (points.size() == record.curve_parameters->size()) {
        item = std::make_unique<KorDiColoredPolylineItem>(points, values, range);
        polyline = true;
      }
    }
  } else if (object->is_polygon()) {
    const auto* polygon = dynamic_cast<const KorCgPolygon*>(current);
    if (polygon && record.polygon_points) {
      KorArray<Kor3dPoint> points;
      KorArray<double> values;
      // Points are paired by position and only the common part is shown: with 5 points now and 4
      // recorded, the fifth is left out.
      for (std::size_t i = 0; i < polygon->n_points() && i < record.polygon_points->size(); ++i) {
        points.append(polygon->get_point(i));
        values.append(-(points[i] - (*record.polygon_points)[i]).length());
      }
      item = std::make_unique<KorDiColoredPolylineItem>(points, values, range);
      polyline = true;
    }
  } else {
    qrt_soft_assertion(kCrowningDisplaySource, kAtCrownDisplayOtherKind);
  }
  // Reached without an item for an unsupported kind, missing records or a failed evaluation. The
  // earlier display is removed from the view it was drawn in, or from the current one if none was
  // recorded yet.
  if (!item || !item->is_valid()) {
    KorDMUtils_view3(record.view ? record.view : view, record.display_key);
    record.view = view;
    return;
  }
  if (KorDMUtils_view1(view, record.display_attrib, item.get()))
    if (auto* attribute = dynamic_cast<KorDaGaAttrib*>(record.display_attrib)) {
      if (polyline)
        attribute->set_style(1, 1, 3);
      else
        attribute->set_style(3, 3, attribute->line_width());
    }
  // For polylines the number of points goes to the journal, if get_dbf supplies one.
  if (polyline)
    if (KorJournal* journal = get_dbf()) *journal << static_cast<long>(item->points().size()) << korEndExpr;
  KorDMUtils_view2(view, record.display_attrib, record.display_key, item.get());
  // Kept with the display key, because later removals in draw and above look up the view here.
  record.view = view;
}

// ---- draw --------------------------------------------------------------------------------------

void KorDMFuncCrowning::clear_display() {
  for (int k = 0; k < 2; ++k) {
    // The labels leave the view before their attributes are deleted. Resetting the pointers to
    // null makes a repeated call harmless and lets draw_preview set up its attribute again. The
    // deviation items of the object records are not touched here.
    if (label_keys_[k]) KorDMUtils_view3(label_view_, label_keys_[k]);
    delete label_attribs_[k];
    label_attribs_[k] = nullptr;
  }
  delete reference_attrib_;
  reference_attrib_ = nullptr;
}

// Brings the crowning up to date, then refreshes labels and deviation colours in the modifier's
// view. Without a modifier or view nothing is drawn or removed; an invalid function has its labels
// and deviation items removed instead.
void KorDMFuncCrowning::draw() {
  const bool valid = is_valid();
  if (valid) init_crowning();
  KorDiDraw* view = crowning_modifier_ ? crowning_modifier_->get_view() : nullptr;
  if (!view) return;
  LocalData* d = data();
  // The modifier is known to be non-null here, since view could only come from it.
  if (valid && d && d->tmp_object) d->tmp_object->set_view_level(crowning_modifier_->get_view_level());
  if (!valid || !d) {
    // Hidden data: every item goes.
    for (int k = 0; k < 2; ++k) KorDMUtils_view3(view, label_keys_[k]);
    if (d)
      for (auto& [object, holder] : d->geometry_info)
        if (ObjectInfo* record = holder ? holder->get() : nullptr; record && record->display_key)
          KorDMUtils_view3(record->view, record->display_key);
    return;
  }
  draw_labels(view);
  // Colouring needs at least one vector, the deviation switch and a nonzero view level. If one is
  // lacking, the loop below removes each record's item, so switching the option off takes effect
  // at the next draw.
  const bool colour = !d->vector_infos.is_empty() && show_deviation_ && get_view_level() != 0;
  for (auto& [object, holder] : d->geometry_info) {
    ObjectInfo* record = holder ? holder->get() : nullptr;
    if (!record) continue;
    if (colour && object->is_valid()) {
      draw_deviation(view, object, *record);
    } else {
      KorDMUtils_view3(record->view ? record->view : view, record->display_key);
      record->view = view;
    }
  }
}

// Shows or hides the automatic reference patch. It acts only while that patch is the reference in
// use; with any other reference object it returns without changing the display.
void KorDMFuncCrowning::draw_preview() {
  init_crowning();
  if (!crowning_modifier_ || !data()) return;
  KorDMObject* patch = data()->tmp_object;
  if (!patch || patch != data()->ref_object) return;
  KorDiDraw* view = crowning_modifier_->get_view();
  // The attribute is set up once, when the preview is first wanted, and reused until clear_display
  // deletes it. A failure is reported but does not stop the calls below.
  if (show_reference_ && !reference_attrib_) {
    if (!KorDMUtils_view1(view, reference_attrib_, patch->get_working_entity())) {
      qrt_soft_assertion(kCrowningDisplaySource, kAtCrownPreviewAttrib);
    } else if (auto* attribute = dynamic_cast<KorDaGaAttrib*>(reference_attrib_)) {
      attribute->set_style(20, 1, 1);
    }
  }
  patch->set_view_level(crowning_modifier_->get_view_level());
  // Also called with show_reference_ false, so that switching the preview off reaches the patch.
  patch->set_view_mode(show_reference_, reference_attrib_, nullptr, nullptr);
}
