// KorDMObject: display of a modelled object: the main item (its entity with
// the main attribute) and the background item (a face's surface, a
// half-edge object's curve), view, view level and view mode, passed on from
// a face to its topology and half-edge objects.
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorDMObject.h"
#include "KorDMTopoLinks.h"
#include "KorDMUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtVisibleWithoutAttribute = 1431;

constexpr const char* kDMObjectDisplaySource = "kordmobject";

}  // namespace

void KorDMObject::clear_display() {
  if (!view_) return;
  KorDMUtils_view3(view_, main_item_);
  KorDMUtils_view3(view_, background_item_);
}

// The main item and the background item are shown or taken off independently. with_topology keeps
// the topology from being drawn repeatedly: a face with four edges draws it once and then its four
// half-edge objects with false.
void KorDMObject::draw(bool with_topology) {
  if (!view_) return;
  if (!is_valid()) {
    clear_display();
    return;
  }
  const KorDMObject_Data* data = object_data();
  KorCgEntity* stored = get_stored_entity();
  // All four conditions must hold; view level 0 takes the item off even if the object is visible.
  if (data->visible && main_attribute_ && stored && view_level_ != 0)
    KorDMUtils_view2(view_, main_attribute_, main_item_, stored);
  else
    KorDMUtils_view3(view_, main_item_);

  const KorDMFaceStructure* structure = face_structure();
  const bool has_info = structure && !structure->face_info.empty();
  if (has_info && data->visible && background_visible_ && stored && view_level_ != 0) {
    // Face info with a topology belongs to a face, which shows its surface as background; without
    // one it belongs to a half-edge object, whose background item is its own curve.
    if (structure->face_topo) {
      KorBrFace* face = KorBrFace::cast(stored);
      if (face && face->geometry())
        KorDMUtils_view2(view_, face_background_attribute_, background_item_, face->geometry());
    } else {
      KorDMUtils_view2(view_, half_edge_background_attribute_, background_item_, stored);
    }
  } else {
    KorDMUtils_view3(view_, background_item_);
  }

  if (structure && structure->face_topo) {
    if (with_topology) kordm_topo::draw(structure->face_topo);
    for (KorDMObject* half_edge : structure->face_info)
      if (half_edge) half_edge->draw(false);
  } else if (with_topology && is_half_edge()) {
    KorDMObject* face = get_mother_face();
    if (face && face->is_valid() && face->get_face_topo()) kordm_topo::draw(face->get_face_topo());
  }
}

void KorDMObject::attach_view(KorDiDraw* view) {
  // The items were put into the old view and must be taken off before view_ changes, since the old
  // view cannot be reached through it afterwards.
  if (view != view_ && view_) {
    KorDMUtils_view3(view_, main_item_);
    KorDMUtils_view3(view_, background_item_);
  }
  view_ = view;
  draw(true);
  const KorDMFaceStructure* structure = face_structure();
  if (structure && structure->face_topo) {
    kordm_topo::attach_view(structure->face_topo, view);
    for (KorDMObject* half_edge : structure->face_info)
      if (half_edge) half_edge->attach_view(view);
  }
}

void KorDMObject::set_view_level(KorDM::ViewLevel level) {
  if (level == view_level_) return;
  view_level_ = level;
  draw(true);
  const KorDMFaceStructure* structure = face_structure();
  if (structure && structure->face_topo) {
    // Outside modeling mode 2 the topology keeps the level it has: in mode 1 a change to level 3
    // reaches the half-edge objects only. generate_face_info and set_bg_visibility give it level 0
    // in those modes.
    if (get_modeling_mode() == 2) kordm_topo::set_view_level(structure->face_topo, level);
    for (KorDMObject* half_edge : structure->face_info)
      if (half_edge) half_edge->set_view_level(level);
  }
}

void KorDMObject::set_view_mode(bool visible, KorAttrib* main, KorAttrib* face_background,
                                KorAttrib* half_edge_background) {
  if (view_) KorDMUtils_view3(view_, main_item_);
  const KorDMObject_Data* data = object_data();
  // Visibility is part of the object's data, so it is changed through object_data_for_mod and only
  // when the value differs; the attributes are plain members.
  if (data && data->visible != visible) {
    if (KorDMObject_Data* own = object_data_for_mod()) own->visible = visible;
  }
  main_attribute_ = main;
  face_background_attribute_ = face_background;
  half_edge_background_attribute_ = half_edge_background;
  if (visible && !main && !face_background && !half_edge_background)
    qrt_soft_assertion(kDMObjectDisplaySource, kAtVisibleWithoutAttribute);
  const KorDMFaceStructure* structure = face_structure();
  // Half-edge objects get no main attribute, so their curve appears only as the background item.
  if (is_valid() && structure && structure->face_topo)
    for (KorDMObject* half_edge : structure->face_info)
      if (half_edge) half_edge->set_view_mode(visible, nullptr, nullptr, half_edge_background);
  draw(true);
}

void KorDMObject::get_view_mode(bool& visible, KorAttrib*& main, KorAttrib*& face_background,
                                KorAttrib*& half_edge_background) const {
  const KorDMObject_Data* data = object_data();
  visible = data && data->visible;
  main = main_attribute_;
  face_background = face_background_attribute_;
  half_edge_background = half_edge_background_attribute_;
}

// With a topology the background is allowed in every mode but 0, without one only in mode 2. In
// mode 1 a trimmed face may thus show its surface while its topology is at level 0.
void KorDMObject::set_bg_visibility() {
  if (!is_valid() || !(is_face() || is_surface_curve())) return;
  const KorDMFaceStructure* structure = face_structure();
  const KorDM::ModelMode mode = get_modeling_mode();
  if (structure && structure->face_topo) {
    kordm_topo::set_view_level(structure->face_topo, mode == 2 ? view_level_ : 0);
    background_visible_ = mode != 0;
  } else {
    background_visible_ = mode == 2;
  }
  // The old item goes at once; a later draw puts it up again if the new setting allows it.
  if (view_) KorDMUtils_view3(view_, background_item_);
}
