// Quick surfacing: knot normals oriented along a spanning tree of the most
// reliable connections, the faces traced as closed walks over consistent
// connections (sides between corners, boundary pieces and inner lines for
// the surface construction), and the fallback that covers a degenerate
// network with a single four-sided face.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "KelCgFit.h"
#include "Kor3d.h"
#include "KorArray.h"
#include "KorAssert.h"
#include "KorCgSplineSurface.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMProjBase.h"
#include "KorHeap.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsNormalFewLinks = 2315;
constexpr int kAtQsNormalFewPoints = 2328;
constexpr int kAtQsNormalNoStartGroup = 2361;
constexpr int kAtQsNormalNoEndGroup = 2362;
constexpr int kAtQsNormalCycleFlipped = 2370;
constexpr int kAtQsNormalGroupsLeft = 2392;
constexpr int kAtQsFaceInconsistent = 2497;
constexpr int kAtQsFaceEndsApart = 2523;
constexpr int kAtQsFaceThirdFace = 2595;
constexpr int kAtQsFaceZeroSide = 2643;
constexpr int kAtQsFaceInteriorProjection = 2678;
constexpr int kAtQsFaceCentreProjection = 2716;
constexpr int kAtQsSpecialNoArrangement = 3259;
constexpr int kAtQsSingleFaceKnotCount = 3649;
constexpr int kAtQsSingleFaceLinkCount = 3664;
constexpr int kAtQsSingleFaceNotLinked = 3678;
constexpr int kAtQsSingleFaceNotAdded = 3716;

using QsFaceKnot = KorDMFuncQuickSurfacing::Knot;
using QsFaceConnection = KorDMFuncQuickSurfacing::Connection;
using QsFaceFace = KorDMFuncQuickSurfacing::Face;

// Orientation priority of a connection: straight connections between knots
// whose normals agree come first (2 is the largest value).
double qsface_priority(const QsFaceConnection* c) {
  const double ab = c->start_dir % c->end_dir;
  const double sigma = ab > 0.0 ? 1.0 : -1.0;
  const double mn = c->start->normal % c->end->normal;
  return sigma * ab * ab + mn * mn;
}

// The knot where the walk enters connection `c` (reversed: from its end) and
// the knot where it leaves it.
QsFaceKnot* qsface_walk_begin(const QsFaceConnection* c, bool reversed) {
  return reversed ? c->end : c->start;
}
QsFaceKnot* qsface_walk_end(const QsFaceConnection* c, bool reversed) {
  return reversed ? c->start : c->end;
}

// Takes the face off the connections it was linked to, so that no connection
// keeps a pointer to a face that is about to go.
void qsface_unlink(QsFaceFace* face) {
  for (KorArray<QsFaceConnection*>* side : face->sides) {
    if (!side) continue;
    for (QsFaceConnection* c : *side) {
      if (!c) continue;
      if (c->face2 == face) c->face2 = nullptr;
      if (c->face1 == face) {
        c->face1 = c->face2;
        c->face2 = nullptr;
      }
    }
  }
}

// 3. The walk began its first side at the start whether or not the start
// is a corner: a straight continuation there merges the last side into
// the first. `source` names the reports.
void qsface_merge_straight_start(QsFaceFace* face, double corner_angle, const char* source) {
  if (face->sides.size() > 1) {
    const QsFaceConnection* c_last = face->sides.last()->last();
    const bool last_reversed = face->side_reversed.last()->last();
    const QsFaceConnection* c_first = face->sides.first()->first();
    const bool first_reversed = face->side_reversed.first()->first();
    QsFaceKnot* at = qsface_walk_end(c_last, last_reversed);
    if (at != qsface_walk_begin(c_first, first_reversed)) qrt_soft_assertion(source, kAtQsFaceEndsApart);
    const Kor3dVector a = at == c_last->end ? c_last->end_dir.vector() : -c_last->start_dir.vector();
    const Kor3dVector b = at == c_first->start ? c_first->start_dir.vector() : -c_first->end_dir.vector();
    const Kor3dVector n = at ? at->normal.vector() : Kor3dVector(0.0, 0.0, 1.0);
    const Kor3dVector y = (n * a).normalized();
    const Kor3dVector x = (y * n).normalized();
    const double bx = b % x;
    const double by = b % y;
    const double s = std::sqrt(bx * bx + by * by);
    if (s != 0.0 && std::acos(std::clamp(bx / s, -1.0, 1.0)) < corner_angle) {
      KorArray<QsFaceConnection*>* merged = face->sides.last();
      KorArray<bool>* merged_flags = face->side_reversed.last();
      face->sides.remove_last();
      face->side_reversed.remove_last();
      merged->append(*face->sides.first());
      merged_flags->append(*face->side_reversed.first());
      delete face->sides.first();
      delete face->side_reversed.first();
      face->sides.first() = merged;
      face->side_reversed.first() = merged_flags;
    }
  }
}

// 5. Each side's polyline with the positions of its connection ends. False
// when a side has no length (or one that is not a number): the face cannot
// be cut into pieces.
bool qsface_side_polylines(QsFaceFace* face, std::size_t n) {
  face->piece_points.set_size(n == 4 ? 4 : (n == 2 ? 6 : 2 * n));
  face->side_pars.set_size(n);
  for (std::size_t s = 0; s < n; ++s) {
    const std::size_t k = n == 4 ? s : (n == 2 ? 3 * s : 2 * s);
    KorArray<Kor3dPoint>& piece = face->piece_points[k];
    KorArray<double>& pars = face->side_pars[s];
    piece.set_size(0);
    pars.set_size(0);
    pars.append(0.0);
    const KorArray<QsFaceConnection*>& side = *face->sides[s];
    const KorArray<bool>& flags = *face->side_reversed[s];
    for (std::size_t i = 0; i < side.size(); ++i) {
      pars.append(pars.last());
      const KorArray<Kor3dPoint>& points = side[i]->points;
      const bool backwards = i < flags.size() && flags[i];
      const bool skip_first = !piece.empty();
      for (std::size_t m = skip_first ? 1 : 0; m < points.size(); ++m) {
        const Kor3dPoint& p = points[backwards ? points.size() - 1 - m : m];
        if (!piece.empty()) pars.last() += p.distance(piece.last());
        piece.append(p);
      }
    }
    // A side without length (or with a length that is not a number) cannot
    // be cut into pieces.
    const double length = pars.last();
    if (!(length > 0.0) || !std::isfinite(length)) {
      return false;
    }
    for (std::size_t i = 1; i + 1 < pars.size(); ++i) pars[i] /= length;
    pars.last() = 1.0;
  }
  return true;
}

}  // namespace

// ---- knot normals --------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::compute_normals() {
  // Every knot that is not inner starts a group of its own; the groups are
  // merged along the connections, most reliable first.
  KorArray<KorArray<Knot*>*> groups;
  for (Knot* knot : knots()) {
    if (!knot) continue;
    if (knot->inner) {
      knot->group = nullptr;
      continue;
    }
    auto* group = new KorArray<Knot*>;
    group->append(knot);
    knot->group = group;
    groups.append(group);

    // The tangent cross at the knot: the point and the point moved both ways
    // along every leaving direction.
    KorArray<Kor3dPoint> points;
    points.append(knot->point);
    if (knot->links.size() > 1) {
      for (const Connection* c : knot->links) {
        if (!c) continue;
        const Kor3dVector d = c->start == knot ? c->start_dir.vector() : c->end_dir.vector();
        points.append(knot->point + d);
        points.append(knot->point - d);
      }
    } else {
      qrt_soft_assertion(kAssertSource, kAtQsNormalFewLinks);
    }
    if (points.size() < 3) {
      knot->normal = Kor3dDirection::z_dir();
      qrt_soft_assertion(kAssertSource, kAtQsNormalFewPoints);
    } else {
      knot->normal = Kor3d_fit_plane_to_points(points, false).normal;
    }
  }

  KorPriQueue<Connection*, double> queue(true);
  for (KorArray<Connection*>* list : ordered_connections())
    for (Connection* c : *list)
      if (c && c->start && c->end) queue.insert(c, qsface_priority(c));

  Connection* c = nullptr;
  while (queue.remove_top(&c)) {
    KorArray<Knot*>* gs = c->start->group;
    KorArray<Knot*>* ge = c->end->group;
    if (!gs) qrt_soft_assertion(kAssertSource, kAtQsNormalNoStartGroup);
    if (!ge) qrt_soft_assertion(kAssertSource, kAtQsNormalNoEndGroup);
    if (!gs || !ge) continue;
    const bool flip = align_connection(c);
    if (gs == ge) {
      // The connection closes a cycle: the orientation found so far stays.
      c->consistent = !flip;
      if (flip) qrt_soft_assertion(kAssertSource, kAtQsNormalCycleFlipped);
      continue;
    }
    c->consistent = true;
    for (Knot* k : *ge) {
      gs->append(k);
      k->group = gs;
      if (flip) k->normal.reverse();
    }
    const long at = groups.find(ge);
    if (at >= 0) groups.remove(static_cast<std::size_t>(at));
    delete ge;
  }

  if (groups.size() != 1) qrt_soft_assertion(kAssertSource, kAtQsNormalGroupsLeft);
  for (KorArray<Knot*>* group : groups) delete group;
  // The groups are gone: no knot keeps a pointer to one.
  for (Knot* knot : knots())
    if (knot) knot->group = nullptr;
}

// ---- faces ---------------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::compute_faces() {
  // Every flag starts false, also those a walk over an earlier state left set.
  for (Knot* knot : knots())
    if (knot) knot->link_used = KorArray<bool>(knot->links.size(), false);
  for (Knot* knot : knots()) {
    if (!knot) continue;
    for (std::size_t j = 0; j < knot->links.size(); ++j)
      if (j < knot->link_used.size() && !knot->link_used[j]) compute_face(knot, static_cast<int>(j));
  }
}

void KorDMFuncQuickSurfacing::compute_face(Knot* start, int link) {
  if (!start || link < 0) return;

  // 1. Walk, one side per pass: a side ends at a corner.
  Knot* knot = start;
  int l = link;
  bool all_consistent = true;
  bool taken = false;
  Face* face = nullptr;
  while (l >= 0) {
    auto* chain = new KorArray<Connection*>;
    auto* reversed = new KorArray<bool>;
    while (l >= 0) {
      if (!knot) {
        l = -1;
        break;
      }
      if (taken && knot == start) {
        l = -1;
        break;
      }
      if (static_cast<std::size_t>(l) >= knot->links.size() || !knot->links[static_cast<std::size_t>(l)]) {
        l = -1;
        break;
      }
      Connection* c = knot->links[static_cast<std::size_t>(l)];
      chain->append(c);
      reversed->append(knot == c->end);
      if (!c->consistent) all_consistent = false;
      taken = true;
      if (find_next_knot(knot, l)) break;
    }
    if (chain->empty()) {
      delete chain;
      delete reversed;
    } else {
      if (!face) face = new Face;
      face->sides.append(chain);
      face->side_reversed.append(reversed);
    }
  }

  // 2. Acceptance: a closed walk along consistent connections only.
  if (!face) return;
  if (knot != start || !all_consistent) {
    delete face;
    if (!all_consistent) qrt_soft_assertion(kAssertSource, kAtQsFaceInconsistent);
    return;
  }
  faces().append(face);

  // 3. The walk began its first side at the start whether or not the start
  // is a corner: a straight continuation there merges the last side into
  // the first.
  qsface_merge_straight_start(face, corner_angle_, kAssertSource);

  // A loop without a corner gets no pieces.
  const std::size_t n = face->sides.size();
  if (n < 2) return;

  // A face that cannot be cut into pieces is dropped after the report, with
  // no pieces and no surfaces.
  auto drop_face = [&]() {
    qrt_soft_assertion(kAssertSource, kAtQsFaceZeroSide);
    qsface_unlink(face);
    faces().remove_last();
    delete face;
  };

  // 4. Link the face to its connections.
  for (const KorArray<Connection*>* side : face->sides) {
    for (Connection* c : *side) {
      if (!c->face1)
        c->face1 = face;
      else if (!c->face2)
        c->face2 = face;
      else
        qrt_soft_assertion(kAssertSource, kAtQsFaceThirdFace);
    }
  }

  // 5. Each side's polyline with the positions of its connection ends.
  if (!qsface_side_polylines(face, n)) {
    drop_face();
    return;
  }

  // 6. Pieces and inner lines by the number of sides.
  if (n == 2) {
    for (std::size_t s = 0; s < 2; ++s) {
      split_point_set(face->piece_points[3 * s], face->piece_points[3 * s + 1], 1.0 / 3.0);
      split_point_set(face->piece_points[3 * s + 1], face->piece_points[3 * s + 2], 0.5);
    }
    const KorArray<Kor3dPoint>& middle0 = face->piece_points[1];
    const KorArray<Kor3dPoint>& middle1 = face->piece_points[4];
    if (middle0.empty() || middle1.empty()) {
      drop_face();
      return;
    }
    const Kor3dPoint a1 = middle0.first(), a2 = middle0.last();
    const Kor3dPoint b1 = middle1.first(), b2 = middle1.last();
    Kor3dPoint q0 = Kor3dPoint(0.35 * a1.vector() + 0.15 * a2.vector() + 0.15 * b1.vector() + 0.35 * b2.vector());
    Kor3dPoint q1 = Kor3dPoint(0.15 * a1.vector() + 0.35 * a2.vector() + 0.35 * b1.vector() + 0.15 * b2.vector());
    if (proj_base_) {
      for (Kor3dPoint* q : {&q0, &q1}) {
        Kor3dPoint projected;
        if (proj_base_->project_point(*q, projected))
          *q = projected;
        else
          qrt_soft_assertion(kAssertSource, kAtQsFaceInteriorProjection);
      }
    }
    face->inner_points.set_size(5);
    face->inner_points[0] = KorArray<Kor3dPoint>{a1, q0};
    face->inner_points[1] = KorArray<Kor3dPoint>{a2, q1};
    face->inner_points[2] = KorArray<Kor3dPoint>{b1, q1};
    face->inner_points[3] = KorArray<Kor3dPoint>{b2, q0};
    face->inner_points[4] = KorArray<Kor3dPoint>{q0, q1};
  } else if (n != 4) {
    Kor3dVector sum;
    for (std::size_t s = 0; s < n; ++s) {
      split_point_set(face->piece_points[2 * s], face->piece_points[2 * s + 1], 0.5);
      if (face->piece_points[2 * s + 1].empty()) {
        drop_face();
        return;
      }
      sum += face->piece_points[2 * s].last().vector() * (1.0 / static_cast<double>(n));
    }
    Kor3dPoint centre(sum);
    if (proj_base_) {
      Kor3dPoint projected;
      if (proj_base_->project_point(centre, projected))
        centre = projected;
      else
        qrt_soft_assertion(kAssertSource, kAtQsFaceCentreProjection);
    }
    face->inner_points.set_size(n);
    for (std::size_t s = 0; s < n; ++s)
      face->inner_points[s] = KorArray<Kor3dPoint>{face->piece_points[2 * s + 1].first(), centre};
  }

  // 7. Refine against the projection objects and parameterise.
  face->piece_pars.set_size(face->piece_points.size());
  for (std::size_t k = 0; k < face->piece_points.size(); ++k) {
    refine_point_set(face->piece_points[k], nullptr);
    compute_parameters(face->piece_points[k], face->piece_pars[k]);
  }
  face->inner_pars.set_size(face->inner_points.size());
  for (std::size_t k = 0; k < face->inner_points.size(); ++k) {
    refine_point_set(face->inner_points[k], nullptr);
    compute_parameters(face->inner_points[k], face->inner_pars[k]);
  }
}

// ---- the fallback --------------------------------------------------------------------------------

void KorDMFuncQuickSurfacing::compute_special_face() {
  clear_structure();
  compute_all_knots(false);
  compute_connections();
  for (Knot* knot : knots())
    if (knot) knot->normal = Kor3dDirection::z_dir();
  if (!compute_special_connections()) qrt_soft_assertion(kAssertSource, kAtQsSpecialNoArrangement);
}

void KorDMFuncQuickSurfacing::create_single_face(const KorArray<Knot*>& corners) {
  // Four corners in cycle order are needed to index the sides at all.
  if (corners.size() != 4) {
    qrt_soft_assertion(kAssertSource, kAtQsSingleFaceKnotCount);
    return;
  }
  auto* face = new Face;
  face->piece_points.set_size(4);
  face->piece_pars.set_size(4);
  for (std::size_t i = 0; i < 4; ++i) {
    Knot* knot = corners[i];
    Knot* next = corners[(i + 1) % 4];
    if (!knot || knot->links.size() != 2) qrt_soft_assertion(kAssertSource, kAtQsSingleFaceLinkCount);
    const Connection* link = nullptr;
    if (knot && next) {
      for (const Connection* c : knot->links) {
        if (c && (c->start == next || c->end == next)) {
          link = c;
          break;
        }
      }
    }
    if (!link) {
      qrt_soft_assertion(kAssertSource, kAtQsSingleFaceNotLinked);
      delete face;
      return;
    }
    KorArray<Kor3dPoint>& piece = face->piece_points[i];
    piece = link->points;
    if (link->start != knot) piece.reverse();
    refine_point_set(piece, nullptr);
    compute_parameters(piece, face->piece_pars[i]);
  }
  faces().append(face);

  // A bilinear surface over the four corners stands for the face until the
  // surfaces are fitted.
  if (face->piece_points[0].empty() || face->piece_points[2].empty()) {
    qrt_soft_assertion(kAssertSource, kAtQsSingleFaceNotAdded);
    return;
  }
  const KorArray<Kor3dPoint> net{face->piece_points[0].first(), face->piece_points[0].last(),
                                 face->piece_points[2].last(), face->piece_points[2].first()};
  KorCgEntity* surface = new KorCgBezierSurface(1, 1, net, nullptr, true);
  auto* object = new KorDMObject(surface, get_cache());
  if (!object_set_ || !object_set_->add_object(object, false, true)) {
    // Nobody would own an object outside the set.
    qrt_soft_assertion(kAssertSource, kAtQsSingleFaceNotAdded);
    object->delete_object(false);
    return;
  }
  face->surfaces.append(object);
  // Tracked like every other new surface, so that the fitted surfaces replace it.
  new_surfaces().append(object);
}
