// Multi-object extrapolation: the edge table, its chains through the entity
// sorter, the followers with their leaders, and the step that moves them in
// order.
#include "KorDMMoveExtrapolationMulti.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "kelcg_sort_t.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMultiBadNeighbour = 1622;
constexpr int kAtMultiNeverPassed = 1737;
constexpr int kAtMultiLeader = 1763;

constexpr const char* kMultiSource = "kordmmove";

// One row per surface edge that may join a chain. Row 0 is meant for the picked surface with edge
// 0; neighbours follow with edges 1 to 4. The points are the surface positions of the two
// parameters, so rows can be matched in space although their parameter domains differ.
struct MultiEdgeEntry {
  KorDMObject* object;
  KorDM::SrfEdgeInfo edge;
  KorUVPar first, second;
  Kor3dPoint first_point, second_point;
};

// Faces give null here even when they lie on a surface, so they never enter the edge table.
const KorCgSurface* multi_surface_of(const KorDMObject* object) {
  if (!object || object->is_face()) return nullptr;
  return dynamic_cast<const KorCgSurface*>(object->get_working_entity());
}

}  // namespace

KorDMMoveExtrapolationMulti::KorDMMoveExtrapolationMulti(KorDMObject* moved, KorDMPar*& parameter, bool corner,
                                                         bool ratio, bool both,
                                                         const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& neighbours,
                                                         double tolerance)
    : KorDMMoveExtrapolation(moved, parameter, corner, ratio, both, 0) {
  // The sign of the tolerance is dropped, and a value that is not finite counts as 0, which the
  // same-point tolerance replaces further down.
  double tol = std::isfinite(tolerance) ? std::fabs(tolerance) : 0.0;
  KorArray<MultiEdgeEntry> table;
  const auto add_entry = [&](KorDMObject* owner, KorDM::SrfEdgeInfo edge_info, const KorCgSurface& surface,
                             const KorUVPar& f, const KorUVPar& g) {
    const MultiEdgeEntry entry{owner, edge_info, f, g, surface.position(f), surface.position(g)};
    // Half the shortest edge chord caps the tolerance, so the two ends of one edge can't both
    // match the same point. With a tolerance of 0.5 and a shortest chord of 0.4, 0.2 is used.
    tol = std::min(tol, 0.5 * entry.first_point.distance(entry.second_point));
    table.append(entry);
  };
  const auto* pick = dynamic_cast<const KorDMSurfacePar*>(par);
  const KorCgSurface* picked_surface = multi_surface_of(object);
  if (pick && picked_surface) {
    const KorUVPar mn = picked_surface->uv_min(), mx = picked_surface->uv_max();
    const double pu = pick->get_uv().u(), pv = pick->get_uv().v();
    KorUVPar f(pu, pv), g(pu, pv);
    // The picked edge is found by exact comparison with the domain limits. A pick at (umax, vmin)
    // meets this case and the next: f ends at (umin, vmin) and g at (umax, vmax), the far ends of
    // the two edges that meet in the corner. An interior pick leaves f and g equal.
    if (pv == mn.v()) {
      f.set_u(mn.u());
      g.set_u(mx.u());
    }
    if (pu == mx.u()) {
      f.set_v(mn.v());
      g.set_v(mx.v());
    }
    if (pv == mx.v()) {
      f.set_u(mx.u());
      g.set_u(mn.u());
    }
    if (pu == mn.u()) {
      f.set_v(mx.v());
      g.set_v(mn.v());
    }
    add_entry(object, 0, *picked_surface, f, g);
  }
  for (const auto& [neighbour, neighbour_edge] : neighbours) {
    if (!neighbour) {
      qrt_soft_assertion(kMultiSource, kAtMultiBadNeighbour);
      continue;
    }
    const KorCgSurface* surface = multi_surface_of(neighbour);
    if (neighbour == object || !surface || neighbour_edge < 1 || neighbour_edge > 4) continue;
    const KorUVPar mn = surface->uv_min(), mx = surface->uv_max();
    // Corner pairs as 0/1 factors for umin/umax and vmin/vmax, indexed by edge number: 1 is vmin,
    // 2 is umax, 3 is vmax, 4 is umin. Row 0 only fills the unused index.
    static const double corners[5][4] = {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 0, 1}};
    const double* c = corners[neighbour_edge];
    const auto corner_at = [&](double su, double sv) {
      return KorUVPar(su == 0 ? mn.u() : mx.u(), sv == 0 ? mn.v() : mx.v());
    };
    add_entry(neighbour, neighbour_edge, *surface, corner_at(c[0], c[1]), corner_at(c[2], c[3]));
  }
  tolerance_used = std::max(tol, Kor3dResObj::same_point_tol());
  // The chain walk below takes key 0 for the picked surface. If that surface gave no row, a
  // neighbour would stand first, so the constructor stops without followers.
  if (table.size() < 2 || table[0].edge != 0 || table[0].object != object) return;

  KorArray<int> keys;
  KorArray<Kor3dPoint> starts, ends;
  for (std::size_t i = 0; i < table.size(); ++i) {
    keys.append(static_cast<int>(i));
    starts.append(table[i].first_point);
    ends.append(table[i].second_point);
  }
  KorArray<kelcg_sort_t<int>::Chain> chains;
  sort_into_chains(keys, starts, ends, tolerance_used, chains);
  for (const kelcg_sort_t<int>::Chain& chain : chains) {
    bool holds_picked = false;
    for (const KelCgSortInfo<int>& link : chain) holds_picked = holds_picked || link.entity == 0;
    if (!holds_picked) continue;
    // Until the picked surface is passed, the later link of each pair leads the earlier one; after
    // it, the earlier leads. Prepending in the first part keeps leaders ahead of their followers:
    // the chain 4, 3, 0, 5 gives the followers 3, 4, 5 with the leaders 0, 3, 0.
    bool passed = chain[0].entity == 0;
    for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
      const MultiEdgeEntry& p = table[static_cast<std::size_t>(chain[k].entity)];
      const MultiEdgeEntry& n = table[static_cast<std::size_t>(chain[k + 1].entity)];
      // The shared corner: P's leading-out corner and N's leading-in corner.
      KorDMPar* on_p = new KorDMSurfacePar(chain[k].index == 1 ? p.first : p.second);
      // An index of 1 means the edge is run from its second corner to its first, so N is entered
      // at second and P is left at first.
      KorDMPar* on_n = new KorDMSurfacePar(chain[k + 1].index == 1 ? n.second : n.first);
      if (!passed) {
        followers.prepend(new KorDMMoveExtrapolation(p.object, on_p, corner, false, false, p.edge));
        leaders.prepend(n.object);
        leader_pars.prepend(on_n);
        passed = chain[k + 1].entity == 0;
      } else if (chain[k + 1].entity == 0) {
        // A ring back to the picked surface: no follower for it.
        delete on_p;
        delete on_n;
      } else {
        followers.append(new KorDMMoveExtrapolation(n.object, on_n, corner, false, false, n.edge));
        leaders.append(p.object);
        leader_pars.append(on_p);
      }
    }
    if (!passed) qrt_soft_assertion(kMultiSource, kAtMultiNeverPassed);
  }
}

// Followers and leader parameters are owned here; the leaders are plain pointers to objects and
// are not freed.
KorDMMoveExtrapolationMulti::~KorDMMoveExtrapolationMulti() {
  for (std::size_t i = 0; i < followers.size(); ++i) delete followers[i];
  for (std::size_t i = 0; i < leader_pars.size(); ++i) delete leader_pars[i];
}

const KorDMObject* KorDMMoveExtrapolationMulti::get_follower_object(std::size_t i) const {
  return i < followers.size() && followers[i] ? followers[i]->get_object() : nullptr;
}

void KorDMMoveExtrapolationMulti::modify(const Kor3dVector& displacement, double value, const KorArray<double>& ratios,
                                         KorDMFastOps* ops, Kor3dLine* pick_line) {
  // The picked object moves first, because the loop reads the leaders' new geometry. The list
  // order then lets each follower serve as leader for the next one outwards.
  KorDMMoveExtrapolation::modify(displacement, 0.0, ratios, ops, pick_line);
  for (std::size_t i = 0; i < followers.size(); ++i) {
    const KorCgEntity* leader_entity = i < leaders.size() ? working_entity(leaders[i]) : nullptr;
    const KorDMPar* at = i < leader_pars.size() ? leader_pars[i] : nullptr;
    Kor3dPoint corner_now;
    // Without a leader place the follower has no target: it is skipped.
    if (!at || !leader_entity || !at->evaluate(*leader_entity, corner_now)) {
      qrt_soft_assertion(kMultiSource, kAtMultiLeader);
      continue;
    }
    // The follower's displacement is measured from its own picked point to where the leader's
    // corner lies now, so the shared corner closes again whatever path the leader took.
    followers[i]->modify(corner_now - followers[i]->get_picked_point(), value, ratios, ops, pick_line);
  }
}
