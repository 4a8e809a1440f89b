// Quick surfacing: the function's own display in the modifier's view at view
// level 2: the knots, the knot normals, the connections, the face outlines
// shrunk about their centres and the directions in which the connections
// leave their knots. At any other level, or without valid data, the items
// leave the view.
#include <cstddef>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssert.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsShowKnotsAdd = 4477;
constexpr int kAtQsShowKnotsUpdate = 4479;
constexpr int kAtQsShowNormalsAdd = 4519;
constexpr int kAtQsShowNormalsUpdate = 4521;
constexpr int kAtQsShowConnectionsAdd = 4568;
constexpr int kAtQsShowConnectionsUpdate = 4570;
constexpr int kAtQsShowFaceEmpty = 4605;
constexpr int kAtQsShowFacesAdd = 4626;
constexpr int kAtQsShowFacesUpdate = 4628;
constexpr int kAtQsShowEndsAdd = 4676;
constexpr int kAtQsShowEndsUpdate = 4678;

// The five items: knots, normals, connections, face outlines, end directions.
constexpr std::size_t kQsShowItems = 5;

// How each item is drawn and where its failures are reported.
struct QsShowItem {
  bool directions;  // a direction array (else a point array)
  int mode;         // representation mode of a point array
  int appearance[3];
  int add_line;
  int update_line;
};

constexpr QsShowItem kQsShowTable[kQsShowItems] = {
    {false, KorDiPoints, {20, 2, 2}, kAtQsShowKnotsAdd, kAtQsShowKnotsUpdate},
    {true, KorDiPoints, {20, 1, 2}, kAtQsShowNormalsAdd, kAtQsShowNormalsUpdate},
    {false, KorDiSegments, {20, 1, 2}, kAtQsShowConnectionsAdd, kAtQsShowConnectionsUpdate},
    {false, KorDiSegments, {21, 1, 2}, kAtQsShowFacesAdd, kAtQsShowFacesUpdate},
    {true, KorDiPoints, {25, 1, 2}, kAtQsShowEndsAdd, kAtQsShowEndsUpdate},
};

// Drawn length of the direction items.
constexpr double kQsShowDirectionLength = 0.1;
// Face outlines are drawn at this share of their size about their centroid.
constexpr double kQsShowFaceShrink = 0.9;

}  // namespace

void KorDMFuncQuickSurfacing::draw() {
  if (!get_modifier()) return;
  KorDiDraw* view = get_view();
  if (!view) return;
  const bool shown = is_valid() && get_view_level() == 2;

  KorArray<Kor3dPoint> points;
  KorArray<Kor3dVector> directions;
  for (std::size_t k = 0; k < kQsShowItems; ++k) {
    points.set_size(0);
    directions.set_size(0);
    if (shown) {
      switch (k) {
        case 0:
          for (const Knot* knot : knots())
            if (knot) points.append(knot->point);
          break;
        case 1:
          for (const Knot* knot : knots()) {
            if (!knot || knot->inner) continue;
            points.append(knot->point);
            directions.append(knot->normal.vector());
          }
          break;
        case 2:
          for (const auto& entry : connections()) {
            if (!entry.second) continue;
            for (const Connection* c : *entry.second) {
              if (!c) continue;
              for (std::size_t i = 1; i < c->points.size(); ++i) {
                points.append(c->points[i - 1]);
                points.append(c->points[i]);
              }
            }
          }
          break;
        case 3:
          for (const Face* face : faces()) {
            if (!face) continue;
            const std::size_t first = points.size();
            Kor3dVector sum;
            for (const KorArray<Kor3dPoint>& piece : face->piece_points) {
              for (const Kor3dPoint& p : piece) {
                points.append(p);
                sum += p.vector();
              }
            }
            const std::size_t count = points.size() - first;
            if (count == 0) {
              qrt_soft_assertion(kAssertSource, kAtQsShowFaceEmpty);
              continue;
            }
            const Kor3dPoint centre(sum / static_cast<double>(count));
            for (std::size_t i = first; i < points.size(); ++i)
              points[i] = centre + (points[i] - centre) * kQsShowFaceShrink;
          }
          break;
        default:
          for (const auto& entry : connections()) {
            if (!entry.second) continue;
            for (const Connection* c : *entry.second) {
              if (!c || !c->start || !c->end) continue;
              points.append(c->start->point);
              directions.append(c->start_dir.vector());
              points.append(c->end->point);
              directions.append(-c->end_dir.vector());
            }
          }
          break;
      }
    }

    KorDiItemKey*& key = display_items_[k];
    if (points.empty()) {
      KorDMUtils_view3(view, key);
      continue;
    }
    const QsShowItem& look = kQsShowTable[k];
    KorDi3dPointArrayItem point_item(points, look.mode);
    KorDi3dDirectionArrayItem direction_item(points, directions, kQsShowDirectionLength);
    const KorDiItem* item = look.directions ? static_cast<const KorDiItem*>(&direction_item) : &point_item;

    KorAttrib*& attribute = display_attributes_[k];
    if (!attribute) {
      attribute = view->create_attribute(item);
      if (auto* settings = dynamic_cast<KorDaGaAttrib*>(attribute))
        for (std::size_t f = 0; f < 3; ++f) settings->set_appearance(f, look.appearance[f]);
    }
    if (!key && !view->add_item(key, item, attribute)) qrt_soft_assertion(kAssertSource, look.add_line);
    if (!view->update_item(key, item)) qrt_soft_assertion(kAssertSource, look.update_line);
  }
}
