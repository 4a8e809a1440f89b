// The move function's display: four items in the modifier's view (the picked
// point, the addressed key points, the direction key points of move mode 2
// and a label with the distance moved or the angle turned), and the
// ownership of the pick and key points they show.
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <system_error>

#include "KorAssert.h"
#include "KorCgEntity.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMPickInfo.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorString.h"

namespace {

constexpr const char* kMoveDisplaySource = "kordmfuncmove";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMoveDisplaySizes = 1502;
constexpr int kAtMoveDisplayClearRemove = 1507;
// Per slot 0..3: the view refused to add, to update or to remove the item.
constexpr int kAtMoveDisplayAdd[4] = {1577, 1623, 1670, 1740};
constexpr int kAtMoveDisplayUpdate[4] = {1580, 1627, 1674, 1744};
constexpr int kAtMoveDisplayRemove[4] = {1585, 1632, 1679, 1749};
constexpr std::size_t kMoveDisplaySlots = 4;

// Styles of the slots: the picked point, the label's colour and the colour
// of the direction key points.
constexpr int kMovePickColour = 22;
constexpr int kMovePickPointSize = 3;
constexpr int kMovePickLineWidth = 2;
constexpr int kMoveTangentColour = 14;
constexpr int kMoveLabelColour = 7;

// A label's number: four decimals, a point as decimal separator whatever the
// process locale, at least four characters wide (left-aligned).
std::string move_label_number(double value) {
  char digits[64];
  const std::to_chars_result written =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
  std::string out = written.ec == std::errc() ? std::string(digits, written.ptr) : std::string("nan");
  if (out.size() < 4) out.resize(4, ' ');
  return out;
}

// A pick whose object is gone shows nothing.
const KorDMPickInfo* move_live_pick(const KorDMPickInfo* pick) {
  return pick && pick->get_object() && pick->get_object()->is_valid() ? pick : nullptr;
}

}  // namespace

// ---- the shown pick and key points -------------------------------------------------------------

void KorDMFuncMove::set_init_pick(KorDMPickInfo* pick) {
  if (pick == init_pick_) return;
  delete init_pick_;
  init_pick_ = pick;
}

void KorDMFuncMove::set_shown_kps(KorArray<KorDMKP*> pick_kps, KorArray<KorDMKP*> tangent_kps) {
  clear_selection_kps();
  pick_kps_ = std::move(pick_kps);
  tangent_kps_ = std::move(tangent_kps);
}

// ---- drawing -----------------------------------------------------------------------------------

void KorDMFuncMove::show_slot(std::size_t slot, const KorObject* item, int colour, int point_size, int line_width) {
  KorDiDraw* view = get_view();
  if (!view) return;
  if (!item) {
    if (display_keys_[slot]) {
      if (!view->remove_item(display_keys_[slot])) {
        qrt_soft_assertion(kMoveDisplaySource, kAtMoveDisplayRemove[slot]);
        delete display_keys_[slot];
      }
      display_keys_[slot] = nullptr;
    }
    return;
  }
  const bool created = display_attribs_[slot] == nullptr;
  if (created) display_attribs_[slot] = view->create_attribute(item);
  auto* style = dynamic_cast<KorDaGaAttrib*>(display_attribs_[slot]);
  // The picked point's style is set once; the others follow the function's
  // settings at every draw. A label has no line width of its own.
  if (style && (slot != 0 || created)) {
    style->set_appearance(0, colour);
    style->set_appearance(1, point_size);
    if (line_width >= 0) style->set_appearance(2, line_width);
  }
  if (!display_keys_[slot]) {
    if (!view->add_item(display_keys_[slot], item, display_attribs_[slot]))
      qrt_soft_assertion(kMoveDisplaySource, kAtMoveDisplayAdd[slot]);
  } else if (slot == 0 ? !view->update_item(display_keys_[slot], item)
                       : !view->update_item(display_keys_[slot], item, display_attribs_[slot])) {
    qrt_soft_assertion(kMoveDisplaySource, kAtMoveDisplayUpdate[slot]);
  }
}

void KorDMFuncMove::draw() {
  const KorDMModify* modifier = get_modifier();
  if (!modifier || modifier->get_view_level() == 0 || !modifier->get_view()) {
    clear_display();
    return;
  }
  if (display_keys_.empty()) {
    display_attribs_ = KorArray<KorAttrib*>(kMoveDisplaySlots, nullptr);
    display_keys_ = KorArray<KorDiItemKey*>(kMoveDisplaySlots, nullptr);
  }
  const KorDMPickInfo* pick = move_live_pick(data_ ? data_->pick_ref : nullptr);
  const KorCgEntity* stored = pick ? pick->get_object()->get_stored_entity() : nullptr;

  // Slot 0: the picked point.
  if (pick && show_pick_) {
    display_points_ = KorArray<Kor3dPoint>(1, pick->geometry(true));
    const KorDi3dPointArrayItem item(display_points_, KorDiPoints);
    show_slot(0, &item, kMovePickColour, kMovePickPointSize, kMovePickLineWidth);
  } else {
    show_slot(0, nullptr, 0, 0, 0);
  }

  // Slots 1 and 2: the addressed key points as a polyline, the direction key
  // points as segments.
  auto show_kps = [&](std::size_t slot, const KorArray<KorDMKP*>& kps, int mode, int colour) {
    if (!pick || !show_pick_ || kps.empty() || !stored) {
      show_slot(slot, nullptr, 0, 0, 0);
      return;
    }
    display_points_.clear();
    for (const KorDMKP* kp : kps)
      if (kp) display_points_.append(kp->geometry(*stored));
    const KorDi3dPointArrayItem item(display_points_, mode);
    show_slot(slot, &item, colour, 1, kp_line_width_);
  };
  show_kps(1, pick_kps_, KorDiPolyline, kp_colour_);
  show_kps(2, tangent_kps_, KorDiSegments, kMoveTangentColour);

  // Slot 3: the distance moved, or the angle turned within half a turn.
  const KorDMPickInfo* labelled = init_pick_ && move_live_pick(init_pick_) ? init_pick_ : pick;
  if (show_label_ && labelled) {
    const Kor3dPoint position = labelled->geometry(true);
    std::string text;
    if (move_mode_ == 6) {
      const Kor3dVector v = position - rotation_center_;
      const double degrees = std::fabs(std::atan2(v % rotation_e2_, v % rotation_e1_)) * 180.0 / std::numbers::pi;
      text = " Ang:" + move_label_number(degrees);
    } else {
      text = " 3D:" + move_label_number(position.distance(labelled->get_original_point()));
    }
    display_points_ = KorArray<Kor3dPoint>(1, position);
    const KorDi3dStringArrayItem item(display_points_, KorArray<KorString>(1, KorString(text)));
    show_slot(3, &item, kMoveLabelColour, 1, -1);
  } else {
    show_slot(3, nullptr, 0, 0, 0);
  }
}

void KorDMFuncMove::clear_display() {
  if (display_attribs_.size() != display_keys_.size()) qrt_soft_assertion(kMoveDisplaySource, kAtMoveDisplaySizes);
  // The view is asked for only when there is an item to take out.
  KorDiDraw* view = nullptr;
  bool asked = false;
  for (KorDiItemKey*& key : display_keys_) {
    if (!key) continue;
    if (!asked) {
      view = get_view();
      asked = true;
    }
    // A key the view does not take back (or whose view is gone) is deleted here.
    if (!view || !view->remove_item(key)) {
      if (view) qrt_soft_assertion(kMoveDisplaySource, kAtMoveDisplayClearRemove);
      delete key;
    }
    key = nullptr;
  }
  for (KorAttrib* attribute : display_attribs_) delete attribute;
  display_attribs_.clear();
  display_keys_.clear();
}
