// The curve-generation function's display: the point sets and the express
// preview curves in the view of the attached modifier.
#include "KorAssert.h"
#include "KorCgSplineCurve.h"
#include "KorDMFuncCurveGenerate.h"
#include "KorDMSessionLinks.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorString.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCrvShowNoAttrib = 2470;
constexpr int kAtCrvShowPointsAdd = 2490;
constexpr int kAtCrvShowPointsUpdate = 2495;
constexpr int kAtCrvShowSecondAdd = 2515;
constexpr int kAtCrvShowSecondUpdate = 2520;
constexpr int kAtCrvShowNoPreviewAttrib = 2531;
constexpr int kAtCrvShowLineAdd = 2547;
constexpr int kAtCrvShowLineUpdate = 2549;
constexpr int kAtCrvShowSegmentAdd = 2568;
constexpr int kAtCrvShowSegmentUpdate = 2570;

// Point-set colour when the session has no curve display attribute.
constexpr int kCrvShowDefaultColour = 10;

const KorAttrib* crvshow_curve_attrib() {
  const KorString type_name("KorCgCurve");
  return kordm_session::display_attrib(&type_name);
}

// Shows `object` with `attribute` under `key`: added when the key is empty,
// then updated; each failure is reported and the other steps go on.
void crvshow_item(KorDiDraw* view, KorDiItemKey*& key, const KorObject* object, const KorAttrib* attribute,
                  const char* source, int add_line, int update_line) {
  if (!key && !view->add_item(key, object, attribute)) qrt_soft_assertion(source, add_line);
  if (key && !view->update_item(key, object, attribute)) qrt_soft_assertion(source, update_line);
  if (!key) qrt_soft_assertion(source, update_line);
}

}  // namespace

void KorDMFuncCurveGenerate::draw() {
  if (!parameters_set_ || !get_view()) return;
  KorDiDraw* view = get_view();
  const bool valid = is_valid();
  const bool second = show_points_ && valid && crv_mode_ > 2 && rep_type() != 3 && !new_curves().empty();
  const bool single =
      valid && !second && point_infos().size() == 1 && point_infos()[0] && point_infos()[0]->points.size() == 1;

  // Keys 2j and 2j + 1 belong to point set j.
  if (second) {
    const std::size_t wanted = 2 * point_infos().size();
    while (point_item_keys_.size() > wanted) {
      KorDMUtils_view3(view, point_item_keys_.last());
      point_item_keys_.resize(point_item_keys_.size() - 1);
    }
    while (point_item_keys_.size() < wanted) point_item_keys_.append(nullptr);
  } else {
    for (std::size_t i = single ? 1 : 0; i < point_item_keys_.size(); ++i) KorDMUtils_view3(view, point_item_keys_[i]);
    point_item_keys_.set_size(single ? 2 : 0, nullptr);
  }

  if (second || single) {
    for (std::size_t j = 0; j < point_infos().size(); ++j) {
      const KorAttrib* curve_attrib = crvshow_curve_attrib();
      int colour = kCrvShowDefaultColour;
      if (const auto* attrib = dynamic_cast<const KorDaGaAttrib*>(curve_attrib))
        colour = attrib->appearance(0);
      else
        qrt_soft_assertion(kAssertSource, kAtCrvShowNoAttrib);
      const int modes[2] = {0, 2};
      for (int r = 0; r < (second ? 2 : 1); ++r) {
        KorDi3dPointArrayItem item(point_infos()[j]->points, modes[r]);
        KorAttrib*& attribute = display_attribs_[static_cast<std::size_t>(r)];
        if (!attribute) attribute = view->create_attribute(&item);
        if (auto* settings = dynamic_cast<KorDaGaAttrib*>(attribute)) {
          settings->set_appearance(0, colour);
          settings->set_appearance(1, 2);
          settings->set_appearance(2, 1);
          settings->set_field(0, 0);
        }
        crvshow_item(view, point_item_keys_[2 * j + static_cast<std::size_t>(r)], &item, attribute, kAssertSource,
                     r == 0 ? kAtCrvShowPointsAdd : kAtCrvShowSecondAdd,
                     r == 0 ? kAtCrvShowPointsUpdate : kAtCrvShowSecondUpdate);
      }
    }
  }

  // The previews need the session's curve attribute to borrow their look from.
  const auto* curve_attrib = dynamic_cast<const KorDaGaAttrib*>(crvshow_curve_attrib());
  if (!curve_attrib) qrt_soft_assertion(kAssertSource, kAtCrvShowNoPreviewAttrib);
  const KorCgBezierCurve* previews[2] = {preview_line_, preview_segment_};
  const int colours[2] = {10, 15};
  const int add_lines[2] = {kAtCrvShowLineAdd, kAtCrvShowSegmentAdd};
  const int update_lines[2] = {kAtCrvShowLineUpdate, kAtCrvShowSegmentUpdate};
  for (std::size_t p = 0; p < 2; ++p) {
    KorDiItemKey*& key = preview_item_keys_[p];
    if (!previews[p] || !curve_attrib) {
      KorDMUtils_view3(view, key);
      continue;
    }
    KorAttrib*& attribute = display_attribs_[2 + p];
    if (!attribute) attribute = static_cast<KorAttrib*>(curve_attrib->clone());
    if (auto* settings = dynamic_cast<KorDaGaAttrib*>(attribute)) {
      settings->set_appearance(0, colours[p]);
      settings->set_appearance(1, curve_attrib->appearance(1));
      settings->set_appearance(2, curve_attrib->appearance(2));
    }
    crvshow_item(view, key, previews[p], attribute, kAssertSource, add_lines[p], update_lines[p]);
  }
}
