// The corner step of the surface adjust pass: every surface at a touched
// surface-mesh vertex is re-read, and the corner positions, normals, edge
// tangents and second- and third-order forms are made consistent with the
// continuity of the connections meeting there, honouring fixed data, the
// leading entries of the pass and symmetry planes. Only the corner record
// changes; the edge step imposes it on the surfaces.
#include <cmath>
#include <utility>
#include <vector>

#include "KorAssert.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCorner.h"
#include "KorDMTopo.h"
#include "KorDMTopoDiffGeom.h"
#include "KorDMTopoInternal.h"
#include "KorScElements.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSrfVertexCounts = 7931;
constexpr int kAtSrfVertexNotPlane = 7932;
// Raised for a chain of two or more entries held between two different symmetry planes; neither
// plane is then imposed on it.
constexpr int kAtSrfVertexTwoPlanesChain = 7933;
constexpr int kAtSrfVertexOffPlane = 7934;
constexpr int kAtSrfVertexScrew = 7935;
constexpr int kAtSrfVertexParallelPlanes = 7936;
constexpr int kAtSrfVertexParallelTangents = 7937;
constexpr int kAtSrfVertexDegenerate = 7938;

constexpr const char* kSrfVertexSource = "kordmtoposrf";
// Tangents turned by less than this (rad) have kept their direction.
constexpr double kSrfVertexTurned = 1e-12;

void vertex_report(int position) {
  qrt_soft_assertion(kSrfVertexSource, position);
}

bool vertex_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// A null object counts as no plane, so an entry that has data but no object is handled as a
// surface by vertex_surface_entry.
bool vertex_plane(KorDMObject* o) {
  return o && o->is_coord_sys();
}

// Chains of consecutive entries whose connections are of one kind, found by
// the cyclic scan starting at n (indices never negative).
template <typename Kind>
std::vector<std::pair<int, int>> vertex_chains(KorDMSrfCorner& c, int n, Kind kind) {
  auto in = [&](int k) {
    KorDMCornerContData* d = c(k);
    return d && kind(*d);
  };
  // Connection k joins entries k and k+1. The first chain may reach back below n, and m remembers
  // its start so the scan ends before meeting the same entries one turn later. With n = 4 and only
  // connection 3 of the wanted kind, the chains are 3..4, 5..5 and 6..6: an unconnected entry
  // forms a chain of its own. If every connection matches, the single chain is n..2n-1, never
  // longer than n entries.
  std::vector<std::pair<int, int>> chains;
  int m = n;
  for (int s = n; s < m + n;) {
    int b = s;
    while (b + 1 < s + n && in(b)) ++b;
    int a = s;
    while (a - 1 > b - n && in(a - 1)) --a;
    chains.emplace_back(a, b);
    if (a < m) m = a;
    s = b + 1;
  }
  return chains;
}

// Returns the leading entries in the chain's own running indices, ascending, so front() is the one
// nearest a. A reference list too short for the slot counts as not leading.
std::vector<int> vertex_leading(KorDMSrfCorner& c, int a, int b, bool second_slot) {
  std::vector<int> l;
  const std::size_t s = second_slot ? 1 : 0;
  for (int j = a; j <= b; ++j)
    if (KorDMCornerObjData* d = c[j]; d && d->reference.size() > s && d->reference[s]) l.push_back(j);
  return l;
}

Kor3dVector vertex_project(const Kor3dVector& v, const Kor3dVector& nc) {
  return v - (v % nc) * nc;
}

// The normal the tangents define (d2 x d1 when reversed); null when parallel.
Kor3dVector vertex_tangent_normal(const KorDMCornerObjData& d) {
  return (d.reversed ? d.d2 * d.d1 : d.d1 * d.d2).normalized();
}

// Keeps the full length and the sense of v rather than projecting it: (3, 0, 4) with nc = (0, 0,
// 1) becomes (0, 0, 5). A v square to nc goes to the positive side.
void vertex_turn_onto(Kor3dVector& v, const Kor3dVector& nc) {
  v = (v % nc >= 0.0 ? v.length() : -v.length()) * nc;
}

Kor3dVector vertex_aligned(const Kor3dVector& u, const Kor3dVector& w) {
  return u % w < 0.0 ? -u : u;
}

// Normals turned from entry k over the chain a..b, each about its shared edge.
void vertex_propagate(KorDMSrfCorner& c, int a, int b, int k) {
  // Walks outwards from k, each entry taking its normal from the neighbour just settled. A fixed
  // normal is left alone and becomes the starting point for the entries beyond it. The shared edge
  // is d2 of the lower entry and d1 of the upper one; which of the two serves as axis depends on
  // whether the entry's other tangent is free.
  for (int j = k + 1; j <= b; ++j) {
    KorDMCornerObjData* d = c[j];
    KorDMCornerObjData* p = c[j - 1];
    if (!d || !p || d->normal_fixed) continue;
    const Kor3dVector axis = !d->d2_fixed && !d->d2_dir_fixed ? d->d1 : p->d2;
    Kor3dDirection nn = d->normal;
    if (!KorDMTopoScrewNormal(c(j - 1)->cos_angle, c(j - 1)->sin_angle, p->normal, nn, axis))
      vertex_report(kAtSrfVertexScrew);
    d->apply_normal_change(d->normal, nn);
  }
  // The same walk towards a. The connection's angle is stored from lower to upper entry, so the
  // sine changes sign here.
  for (int j = k - 1; j >= a; --j) {
    KorDMCornerObjData* d = c[j];
    KorDMCornerObjData* p = c[j + 1];
    if (!d || !p || d->normal_fixed) continue;
    const Kor3dVector axis = !d->d1_fixed && !d->d1_dir_fixed ? d->d2 : p->d1;
    Kor3dDirection nn = d->normal;
    if (!KorDMTopoScrewNormal(c(j)->cos_angle, -c(j)->sin_angle, p->normal, nn, axis)) vertex_report(kAtSrfVertexScrew);
    d->apply_normal_change(d->normal, nn);
  }
}

// Coordinates of x in the basis (a, b) seen along nref; false for a
// degenerate basis.
bool vertex_coords(const Kor3dVector& x, const Kor3dVector& a, const Kor3dVector& b, const Kor3dVector& nref,
                   KorUVVec& out) {
  // Cramer's rule for x = alpha * a + beta * b, measured with triple products so that a part of x
  // along nref drops out. With a = (2, 0, 0), b = (0, 1, 0), nref = (0, 0, 1) and x = (4, 3, 0),
  // det is 2, alpha 4 / 2 = 2 and beta 6 / 2 = 3.
  const double det = (a * b) % nref;
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  const double alpha = ((x * b) % nref) / det;
  const double beta = ((a * x) % nref) / det;
  if (!std::isfinite(alpha) || !std::isfinite(beta)) return false;
  out = KorUVVec(alpha, beta);
  return true;
}

// Steps 5 to 8 of the corner step: symmetry corrections of derivatives, edge
// tangents, and common second- and third-order forms.
void vertex_symmetry(KorDMSrfCorner& c, int n) {
  // Looks at each connection between an entry and a symmetry plane. With the surface before the
  // plane, the edge lying in the plane is its direction 2 and direction 1 crosses it; with the
  // plane first the roles swap. The three corrections run in this order because the last one uses
  // the tangents and the normal left by the first two.
  for (int i = 0; i < n; ++i) {
    const bool surface_first = c[i] && !vertex_plane(c.obj(i)) && vertex_plane(c.obj(i + 1)) && c[i + 1];
    const bool plane_first = vertex_plane(c.obj(i)) && c[i] && c[i + 1];
    if (!surface_first && !plane_first) continue;
    KorDMCornerContData& cont = *c(i);
    KorDMCornerObjData& d = surface_first ? *c[i] : *c[i + 1];
    const Kor3dVector nc = (surface_first ? c[i + 1] : c[i])->normal.vector();
    // The edge curve has to stay in the plane, so its first, second and third derivatives lose
    // their part along the plane normal.
    if (cont.pos_info == 5) {
      for (Kor3dVector* v : surface_first ? std::vector<Kor3dVector*>{&d.d2, &d.d22, &d.d222}
                                          : std::vector<Kor3dVector*>{&d.d1, &d.d11, &d.d111})
        *v = vertex_project(*v, nc);
    }
    // The cross tangent and its derivatives along the edge must stand square to the plane. Turning
    // d1 or d2 changes the tangent plane, so the normal is computed again from the tangents; if
    // they are parallel the old normal stays.
    if (cont.tan_info == 6) {
      for (Kor3dVector* v : surface_first ? std::vector<Kor3dVector*>{&d.d1, &d.d12, &d.d122}
                                          : std::vector<Kor3dVector*>{&d.d2, &d.d12, &d.d112})
        vertex_turn_onto(*v, nc);
      const Kor3dVector t = vertex_tangent_normal(d);
      if (t.geom_zero() || !vertex_finite(t))
        vertex_report(kAtSrfVertexParallelTangents);
      else
        d.normal = Kor3dDirection(t);
    }
    if (cont.tor_info == 4) {
      const Kor3dVector& a = d.d1;
      const Kor3dVector& b = d.d2;
      const double e = a % a, f = a % b, g = b % b;
      // r is the inverse of the Gram determinant of the tangents; it is not finite when they are
      // parallel, and the third-order correction is then left out for this connection.
      const double r = 1.0 / (g * e - f * f);
      if (!std::isfinite(r)) {
        vertex_report(kAtSrfVertexDegenerate);
        continue;
      }
      // Dual basis of the tangents: w1 % a = 1 and w1 % b = 0, and the reverse for w2. Their
      // products with d11 or d22 therefore give the tangential coefficients of that second
      // derivative. For e = 4, f = 0, g = 1 this yields w1 = a / 4 and w2 = b.
      const Kor3dVector w1 = r * (g * a - f * b), w2 = r * (e * b - f * a);
      const Kor3dVector nn = d.normal.vector();
      if (surface_first) {
        const Kor3dVector v = 3.0 * ((w1 % d.d11) * d.d11 + (w2 % d.d11) * d.d12);
        // Only the part along the normal is replaced, by that of v; the tangential part of d111
        // stays as it was.
        d.d111 -= ((d.d111 - v) % nn) * nn;
      } else {
        const Kor3dVector v = 3.0 * ((w2 % d.d22) * d.d22 + (w1 % d.d22) * d.d12);
        d.d222 -= ((d.d222 - v) % nn) * nn;
      }
    }
  }
}

bool vertex_leads(const KorDMCornerObjData* d, bool second_slot) {
  const std::size_t s = second_slot ? 1 : 0;
  return d && d->reference.size() > s && d->reference[s];
}

// `report`: a degenerate pair is reported (the derivative step), or passed
// over quietly (the alignment ahead of the tangent planes, which the
// derivative step repeats).
void vertex_edge_tangents(KorDMSrfCorner& c, int n, bool second_slot, bool report) {
  bool degenerate = false;
  // Each turn handles the edge between entries i+1 and i+2, seen as d1->d2 and d2->d1. The outer
  // neighbours d0 and d3 take part only where their connection has tan_info 5, whose curves run on
  // through the vertex. Entries are changed in place, so later turns see the directions set by
  // earlier ones.
  for (int i = 0; i < n; ++i) {
    KorDMCornerObjData* d0 = c[i];
    KorDMCornerObjData* d1 = c[i + 1];
    KorDMCornerObjData* d2 = c[i + 2];
    KorDMCornerObjData* d3 = c[i + 3];
    if (!d1 || !d2) continue;
    const bool cont0 = c(i)->tan_info == 5 && d0;
    const bool cont2 = c(i + 2)->tan_info == 5 && d3;
    const bool l0 = vertex_leads(d0, second_slot), l1 = vertex_leads(d1, second_slot);
    const bool l2 = vertex_leads(d2, second_slot), l3 = vertex_leads(d3, second_slot);
    const bool free12 = !d1->d2_fixed && !d1->d2_dir_fixed;
    const bool free21 = !d2->d1_fixed && !d2->d1_dir_fixed;
    const int pos = c(i + 1)->pos_info;
    if (pos == 2 || pos == 3) {
      // Choice of the common direction e. A fixed tangent of d0 comes first; with both sides free,
      // a fixed tangent of d3 follows, then the sum of the leading tangents; with only one side
      // free, the other side's tangent is taken. Tangents from d0 and d3 are flipped where needed,
      // since a curve continuing through the vertex may point the opposite way.
      Kor3dVector e(0, 0, 0);
      if (cont0 && (d0->d1_fixed || d0->d1_dir_fixed)) {
        e = vertex_aligned(d0->d1, d1->d2);
      } else if (free12 && free21) {
        if (cont2 && (d3->d2_fixed || d3->d2_dir_fixed)) {
          e = vertex_aligned(d3->d2, d2->d1);
        } else {
          if (cont0 && l0) e += vertex_aligned(d0->d1, d1->d2);
          if (l1) e += d1->d2;
          if (l2) e += d2->d1;
          if (cont2 && l3) e += vertex_aligned(d3->d2, d2->d1);
        }
      } else if (free12) {
        e = d2->d1;
      } else {
        e = d1->d2;
      }
      // Reached when nothing leads or the chosen tangents cancel: all available tangents are then
      // summed, longer ones weighing more.
      if (e.geom_zero()) {
        e = d1->d2 + d2->d1;
        if (cont0) e += vertex_aligned(d0->d1, d1->d2);
        if (cont2) e += vertex_aligned(d3->d2, d2->d1);
      }
      // The ratio is the length of d2->d1 over that of d1->d2. It is divided by below, so a zero
      // or non-finite value counts as degenerate and the pair keeps its tangents.
      const double r = c(i + 1)->length_ratio;
      if (!e.normalize() || !vertex_finite(e) || !(std::fabs(r) > 0.0) || !std::isfinite(r)) {
        degenerate = true;
        continue;
      }
      if (l1 && !l2) {
        d1->d2 = d1->d2.length() * e;
        d2->d1 = r * d1->d2;
      } else if (l2 && !l1) {
        d2->d1 = d2->d1.length() * e;
        d1->d2 = d2->d1 / r;
      } else {
        // Neither side, or both, lead: the lengths are averaged on the scale of d2->d1. With r = 2
        // and lengths 3 for d1->d2 and 4 for d2->d1, the mean is (4 + 2 * 3) / 2 = 5, giving 5 and
        // 2.5, again in the ratio 2.
        d2->d1 = ((d2->d1.length() + r * d1->d2.length()) / 2.0) * e;
        d1->d2 = d2->d1 / r;
      }
      continue;
    }
    // Boundary curves continuing each other through the vertex.
    auto settle = [&](Kor3dVector& own, bool own_leads, Kor3dVector& other, bool other_leads) {
      // Only directions are matched here: each vector keeps its length and the sense it had
      // relative to the other, so two curves leaving the vertex in opposite ways stay opposite. A
      // sole leader gives its direction to the other vector; otherwise both take the mean
      // direction.
      if (other_leads && !own_leads) {
        own = (other % own >= 0.0 ? own.length() : -own.length()) * other.normalized();
      } else if (own_leads && !other_leads) {
        other = (other % own >= 0.0 ? other.length() : -other.length()) * own.normalized();
      } else {
        Kor3dVector m = own + vertex_aligned(other, own);
        if (!m.normalize()) return;
        own = own.length() * m;
        other = (other % own >= 0.0 ? other.length() : -other.length()) * m;
      }
    };
    if (cont0 && free12) settle(d1->d2, l1, d0->d1, l0);
    if (cont2 && free21) settle(d2->d1, l2, d3->d2, l3);
  }
  if (degenerate && report) vertex_report(kAtSrfVertexDegenerate);
}

// Second (order 2) or third (order 3) fundamental forms of a chain made
// common; only components along the reference normal change.
void vertex_common_form(KorDMSrfCorner& c, int n, bool second_slot, int order) {
  auto chains =
      order == 2 ? vertex_chains(c, n, [](const KorDMCornerContData& d) { return d.tan_info == 2 || d.tan_info == 5; })
                 : vertex_chains(c, n, [](const KorDMCornerContData& d) { return d.cur_info == 2 || d.cur_info == 3; });
  bool degenerate = false;
  // Coefficients: (L, M, N) or (P, Q, R, S).
  using Form = std::vector<double>;
  auto form_of = [&](const KorDMCornerObjData* d, const Kor3dVector& nref) {
    Form f(order == 2 ? 3 : 4, 0.0);
    if (order == 2)
      get_2ndFF(d, nref, f[0], f[1], f[2]);
    else
      get_3rdFF(d, nref, f[0], f[1], f[2], f[3]);
    return f;
  };
  // The form along (x, y) as its coefficient list in the other basis.
  auto form_in = [&](const KorUVVec& x, const KorUVVec& y, const Form& f) {
    if (order == 2)
      return Form{get_F2(x, x, f[0], f[1], f[2]), get_F2(x, y, f[0], f[1], f[2]), get_F2(y, y, f[0], f[1], f[2])};
    return Form{get_F3(x, x, x, f[0], f[1], f[2], f[3]), get_F3(x, x, y, f[0], f[1], f[2], f[3]),
                get_F3(x, y, y, f[0], f[1], f[2], f[3]), get_F3(y, y, y, f[0], f[1], f[2], f[3])};
  };
  for (const auto& chain : chains) {
    const int a = chain.first, b = chain.second;
    // Chains of one or two entries are left as they are; a common form is sought from three
    // entries on.
    if (b - a < 2 || !c[a]) continue;
    auto all_fixed = [&](const KorDMCornerObjData* d) {
      return order == 2 ? d->d11_fixed && d->d12_fixed && d->d22_fixed
                        : d->d111_fixed && d->d112_fixed && d->d122_fixed && d->d222_fixed;
    };
    std::vector<int> fixed;
    for (int j = a; j <= b; ++j)
      if (c[j] && all_fixed(c[j])) fixed.push_back(j);
    const std::vector<int> l = vertex_leading(c, a, b, second_slot);
    // The target form is written in the tangents of entry r: the first wholly fixed entry if there
    // is one, else the first leading entry, else the start of the chain. A wholly fixed entry
    // dictates the form alone; without one, the leading entries, or the whole chain when none
    // lead, are averaged.
    const int r = !fixed.empty() ? fixed.front() : l.empty() ? a : l.front();
    if (!c[r]) continue;
    // One reference normal serves the whole chain, so forms of entries whose own normals point to
    // the other side can still be added and compared.
    const Kor3dVector ra = c[r]->d1, rb = c[r]->d2, nref = c[r]->normal.vector();
    Form target = form_of(c[r], nref);
    bool ok = true;
    if (fixed.empty()) {
      std::vector<int> others;
      if (l.empty())
        for (int j = a + 1; j <= b; ++j) others.push_back(j);
      else
        others.assign(l.begin() + 1, l.end());
      for (int j : others) {
        if (!c[j]) continue;
        KorUVVec x, y;
        // The reference tangents are expressed in entry j's tangents, because the coefficients
        // depend on the basis. If ra is twice c[j]'s d1, its x is (2, 0) and the entry contributes
        // 4 * L, not L, to the first coefficient.
        if (!vertex_coords(ra, c[j]->d1, c[j]->d2, nref, x) || !vertex_coords(rb, c[j]->d1, c[j]->d2, nref, y)) {
          ok = false;
          break;
        }
        const Form add = form_in(x, y, form_of(c[j], nref));
        for (std::size_t k = 0; k < target.size(); ++k) target[k] += add[k];
      }
      const double count = l.empty() ? b - a + 1 : static_cast<double>(l.size());
      for (double& t : target) t /= count;
    }
    if (!ok) {
      degenerate = true;
      continue;
    }
    // Changes are collected first and applied only once the whole chain has succeeded; a
    // degenerate basis or a non-finite difference leaves every entry of the chain untouched.
    std::vector<std::pair<KorDMCornerObjData*, Form>> changes;
    for (int j = a; j <= b && ok; ++j) {
      KorDMCornerObjData* d = c[j];
      // The sole source of the target already has that form. When several leading entries were
      // averaged, they are changed as well.
      if (!d || (!fixed.empty() && j == r) || (fixed.empty() && l.size() == 1 && j == l.front())) continue;
      KorUVVec x1, x2;
      if (!vertex_coords(d->d1, ra, rb, nref, x1) || !vertex_coords(d->d2, ra, rb, nref, x2)) {
        ok = false;
        break;
      }
      const Form want = form_in(x1, x2, target);
      const Form have = form_of(d, nref);
      Form delta(want.size());
      for (std::size_t k = 0; k < want.size(); ++k) {
        // The coefficients are components along nref, so adding this difference times nref to the
        // derivative moves the coefficient from have to want and leaves the tangential part alone.
        delta[k] = want[k] - have[k];
        if (!std::isfinite(delta[k])) ok = false;
      }
      changes.emplace_back(d, delta);
    }
    if (!ok) {
      degenerate = true;
      continue;
    }
    for (auto& [d, delta] : changes) {
      if (order == 2) {
        if (!d->d11_fixed) d->d11 += delta[0] * nref;
        if (!d->d12_fixed) d->d12 += delta[1] * nref;
        if (!d->d22_fixed) d->d22 += delta[2] * nref;
      } else {
        if (!d->d111_fixed) d->d111 += delta[0] * nref;
        if (!d->d112_fixed) d->d112 += delta[1] * nref;
        if (!d->d122_fixed) d->d122 += delta[2] * nref;
        if (!d->d222_fixed) d->d222 += delta[3] * nref;
      }
    }
  }
  if (degenerate) vertex_report(kAtSrfVertexDegenerate);
}

// The forms come last because they are expressed in the tangents d1 and d2, which the first two
// calls may still turn or rescale.
void vertex_derivatives(KorDMSrfCorner& c, int n, bool second_slot) {
  vertex_symmetry(c, n);
  vertex_edge_tangents(c, n, second_slot, true);
  vertex_common_form(c, n, second_slot, 2);
  vertex_common_form(c, n, second_slot, 3);
}

// Whether entry i of the corner is a surface's (not missing, not a plane's).
bool vertex_surface_entry(KorDMSrfCorner& c, int i) {
  return c[i] && !vertex_plane(c.obj(i));
}

// The plane of a coordinate-system neighbour (reported when it is none).
bool vertex_plane_of(KorDMSrfCorner& c, int k, Kor3dVector& nc, Kor3dPoint& oc) {
  // A neighbour that is no plane is reported but still supplies its normal and position; false
  // means only that the entry has no data.
  if (!vertex_plane(c.obj(k))) vertex_report(kAtSrfVertexNotPlane);
  if (!c[k]) return false;
  nc = c[k]->normal.vector();
  oc = c[k]->position;
  return true;
}

// Step 1: re-evaluation. An entry whose slot holds no entity keeps its data.
// `own` takes each surface entry's own normal.
void vertex_reevaluate(KorDMSrfCorner& c, int n, bool second_slot, std::vector<Kor3dDirection>& own) {
  for (int i = 0; i < n; ++i) {
    if (!vertex_surface_entry(c, i)) continue;
    KorDMCornerObjData& d = *c[i];
    // Stored before the early exits, so an entry that cannot be evaluated still has a normal for
    // step 3.
    own[i] = d.normal;
    const auto* par = dynamic_cast<const KorDMSurfacePar*>(d.par);
    const KorCgEntity* entity = kor_topo_detail::topo_slot_entity(d.object, second_slot);
    if (!par || !entity) continue;
    Kor3dPoint p = d.position;
    Kor3dVector nn, xu, xv, xuu, xuv, xvv, xuuu, xuuv, xuvv, xvvv;
    const bool evaluated = par->srf_evaluate(*entity, &p, &nn, &xu, &xv, &xuu, &xuv, &xvv, &xuuu, &xuuv, &xuvv, &xvvv);
    // A parameter the surface cannot evaluate writes nothing: the entry keeps
    // its data rather than taking zero derivatives; nothing non-finite enters.
    bool usable = evaluated || !(xu == Kor3dVector(0, 0, 0) && xv == Kor3dVector(0, 0, 0));
    for (const Kor3dVector& x : {p.vector(), xu, xv, xuu, xuv, xvv, xuuu, xuuv, xuvv, xvvv})
      usable = usable && vertex_finite(x);
    if (!usable) continue;
    if (!nn.geom_zero() && vertex_finite(nn)) own[i] = Kor3dDirection(nn);
    const Kor3dVector t1 = get_dx(d.dir1, xu, xv);
    const Kor3dVector t2 = get_dx(d.dir2, xu, xv);
    if (!d.pos_fixed) d.position = p;
    // A tangent with fixed direction takes only its length from the surface. Fixed values are
    // skipped one by one, so an entry can mix imposed and freshly read derivatives.
    if (!d.d1_fixed) d.d1 = d.d1_dir_fixed ? t1.length() * d.d1.normalized() : t1;
    if (!d.d2_fixed) d.d2 = d.d2_dir_fixed ? t2.length() * d.d2.normalized() : t2;
    if (!d.d11_fixed) d.d11 = get_d2x(d.dir1, d.dir1, xuu, xuv, xvv);
    if (!d.d12_fixed) d.d12 = get_d2x(d.dir1, d.dir2, xuu, xuv, xvv);
    if (!d.d22_fixed) d.d22 = get_d2x(d.dir2, d.dir2, xuu, xuv, xvv);
    if (!d.d111_fixed) d.d111 = get_d3x(d.dir1, d.dir1, d.dir1, xuuu, xuuv, xuvv, xvvv);
    if (!d.d112_fixed) d.d112 = get_d3x(d.dir1, d.dir1, d.dir2, xuuu, xuuv, xuvv, xvvv);
    if (!d.d122_fixed) d.d122 = get_d3x(d.dir1, d.dir2, d.dir2, xuuu, xuuv, xuvv, xvvv);
    if (!d.d222_fixed) d.d222 = get_d3x(d.dir2, d.dir2, d.dir2, xuuu, xuuv, xuvv, xvvv);
  }
}

// Step 2: positions.
void vertex_positions(KorDMSrfCorner& c, int n, bool second_slot) {
  for (const auto& chain :
       vertex_chains(c, n, [](const KorDMCornerContData& d) { return d.pos_info >= 2 && d.pos_info <= 4; })) {
    const int a = chain.first, b = chain.second;
    // Only the first entry of the chain is asked: if it is not a surface's or its position is
    // fixed, the whole chain stays in place.
    if (!vertex_surface_entry(c, a) || c[a]->pos_fixed) continue;
    auto pos = [&](int k) -> Kor3dPoint& { return c[k]->position; };
    bool whole = true;
    for (int k = a; k <= b; ++k) whole = whole && c[k];
    if (a < b && whole) {
      const std::vector<int> l = vertex_leading(c, a, b, second_slot);
      // Position k brought back to entry `from` by taking off the offsets in between, so that
      // positions of different entries can be averaged at one place.
      auto carried_back = [&](int from, int k) {
        Kor3dVector v = pos(k).vector();
        for (int j = from; j < k; ++j) v -= c(j)->offset;
        return v;
      };
      const int l0 = l.empty() ? a : l.front();
      // A single leading entry keeps its position. Otherwise the mean is placed at l0 and the
      // offsets are laid out from there: with x values 0 and 1.2 and an offset of 1, the second
      // counts as 0.2, the mean is 0.1, and the entries end at 0.1 and 1.1.
      if (l.size() != 1) {
        Kor3dVector sum(0, 0, 0);
        if (l.empty())
          for (int k = a; k <= b; ++k) sum += carried_back(a, k);
        else
          for (int k : l) sum += carried_back(l0, k);
        const double count = l.empty() ? b - a + 1 : static_cast<double>(l.size());
        pos(l0) = Kor3dPoint(0, 0, 0) + sum / count;
      }
      for (int k = l0 + 1; k <= b; ++k) pos(k) = pos(k - 1) + c(k - 1)->offset;
      for (int k = l0 - 1; k >= a; --k) pos(k) = pos(k + 1) - c(k)->offset;
    }
    Kor3dVector nc1, nc2;
    Kor3dPoint o1, o2;
    // Moves all entries by the same vector, so the offsets just established survive the move onto
    // a plane.
    auto shift = [&](const Kor3dVector& v) {
      for (int k = a; k <= b; ++k)
        if (c[k]) pos(k) -= v;
    };
    const bool before = c(a - 1)->pos_info == 5;
    const bool after = c(b)->pos_info == 5;
    if (before && after) {
      const bool p1 = vertex_plane_of(c, a - 1, nc1, o1);
      const bool p2 = vertex_plane_of(c, b + 1, nc2, o2);
      if (!p1 || !p2) continue;
      if (c.obj(a - 1) == c.obj(b + 1)) {
        // The chain starts and ends on the same plane. The shift brings entry a onto it; entry b
        // follows only if the offsets between them add up to a vector in the plane, hence the
        // check.
        shift(((pos(a) - o1) % nc1) * nc1);
        if (c[b] && !(pos(b) - o1).orthogonal(nc1)) vertex_report(kAtSrfVertexOffPlane);
      } else if (a == b) {
        const double d1 = (pos(a) - o1) % nc1, d2 = (pos(a) - o2) % nc2, cc = nc1 % nc2;
        const double den = 1.0 - cc * cc;
        if (!(std::fabs(den) > 1e-12)) {
          vertex_report(kAtSrfVertexParallelPlanes);
          pos(a) -= d1 * nc1;
        } else {
          // Moves the point onto both planes within the span of their normals, which is the
          // shortest such move. The factors x and y solve x + cc * y = d1 and cc * x + y = d2: for
          // cc = 0.5, d1 = 1, d2 = 2 they are 0 and 2. Nearly parallel planes make den vanish, and
          // then only the first plane is met.
          pos(a) -= ((d1 - cc * d2) / den) * nc1 + ((d2 - cc * d1) / den) * nc2;
        }
      } else {
        vertex_report(kAtSrfVertexTwoPlanesChain);
      }
    } else if (before) {
      if (vertex_plane_of(c, a - 1, nc1, o1)) shift(((pos(a) - o1) % nc1) * nc1);
    } else if (after) {
      if (vertex_plane_of(c, b + 1, nc1, o1) && c[b]) shift(((pos(b) - o1) % nc1) * nc1);
    }
  }
}

// Step 3: normals from tangents.
void vertex_normals_from_tangents(KorDMSrfCorner& c, int n, const std::vector<Kor3dDirection>& own) {
  for (int i = 0; i < n; ++i) {
    if (!vertex_surface_entry(c, i)) continue;
    KorDMCornerObjData& d = *c[i];
    if (d.normal_fixed) {
      // The derivatives were just read from the surface, so the change starts from the surface's
      // own normal, not from the stored one. The same holds for the free entries below.
      d.apply_normal_change(own[i], d.normal);
      continue;
    }
    const Kor3dVector t = vertex_tangent_normal(d);
    if (t.geom_zero() || !vertex_finite(t)) {
      vertex_report(kAtSrfVertexParallelTangents);
      d.normal = own[i];
      continue;
    }
    d.apply_normal_change(own[i], Kor3dDirection(t));
  }
}

// Step 4 turns the normals about the edge tangents two entries share:
// these are first given one direction (as the derivative step does again
// at the end), and an entry whose tangents turned so takes its normal from
// them anew, so that surfaces whose edges do not yet meet tangentially at
// the vertex get normals square to one common axis.
void vertex_turn_normals(KorDMSrfCorner& c, int n, bool second_slot) {
  // Copies of the tangents, needed to tell afterwards which entries the alignment has turned.
  std::vector<std::pair<Kor3dVector, Kor3dVector>> before(n);
  for (int i = 0; i < n; ++i)
    if (vertex_surface_entry(c, i)) before[i] = {c[i]->d1, c[i]->d2};
  vertex_edge_tangents(c, n, second_slot, false);
  for (int i = 0; i < n; ++i) {
    if (!vertex_surface_entry(c, i) || c[i]->normal_fixed) continue;
    KorDMCornerObjData& d = *c[i];
    // Entries whose tangents kept their direction keep the normal of step 3; pure length changes
    // do not matter, as the normal depends on directions only.
    if (d.d1.angle(before[i].first) <= kSrfVertexTurned && d.d2.angle(before[i].second) <= kSrfVertexTurned) continue;
    const Kor3dVector t = vertex_tangent_normal(d);
    if (!t.geom_zero() && vertex_finite(t)) d.normal = Kor3dDirection(t);
  }
}

// Step 4: tangent planes.
void vertex_tangent_planes(KorDMSrfCorner& c, int n, bool second_slot) {
  for (const auto& chain :
       vertex_chains(c, n, [](const KorDMCornerContData& d) { return d.tan_info >= 2 && d.tan_info <= 5; })) {
    const int a = chain.first, b = chain.second;
    if (!vertex_surface_entry(c, a)) continue;
    std::vector<int> f;
    for (int j = a; j <= b; ++j)
      if (c[j] && c[j]->normal_fixed) f.push_back(j);
    std::vector<int> l = vertex_leading(c, a, b, second_slot);
    // A surface square to a symmetry plane has its normal lying in that plane, so the normal is
    // projected into it. A normal parallel to nc leaves nothing to project and stays.
    auto onto_plane = [&](int j, const Kor3dVector& nc) {
      if (!c[j]) return;
      const Kor3dVector q = vertex_project(c[j]->normal.vector(), nc);
      if (!q.geom_zero()) c[j]->apply_normal_change(c[j]->normal, Kor3dDirection(q));
    };
    Kor3dVector nc1, nc2;
    Kor3dPoint o1, o2;
    const bool before = c(a - 1)->tan_info == 6;
    const bool after = c(b)->tan_info == 6;
    if (before && after) {
      const bool p1 = vertex_plane_of(c, a - 1, nc1, o1);
      const bool p2 = vertex_plane_of(c, b + 1, nc2, o2);
      if (p1 && p2) {
        if (c.obj(a - 1) == c.obj(b + 1)) {
          for (int j = a; j <= b; ++j) onto_plane(j, nc1);
        } else if (a == b) {
          // Square to both planes means the normal runs along their intersection line; of its two
          // senses the one nearer the present normal is taken, so the surface is not flipped.
          Kor3dVector q = (nc1 * nc2).normalized();
          if (q.geom_zero()) {
            vertex_report(kAtSrfVertexParallelPlanes);
            onto_plane(a, nc1);
          } else {
            if (q % c[a]->normal.vector() < 0.0) q = -q;
            c[a]->apply_normal_change(c[a]->normal, Kor3dDirection(q));
          }
        } else {
          vertex_report(kAtSrfVertexTwoPlanesChain);
        }
      }
    } else if (before) {
      if (vertex_plane_of(c, a - 1, nc1, o1)) onto_plane(a, nc1);
      // The entry at the plane becomes the only source for the chain; otherwise averaging or
      // turning from another entry would undo the correction just made.
      l.assign(1, a);
    } else if (after) {
      if (vertex_plane_of(c, b + 1, nc1, o1)) onto_plane(b, nc1);
      l.assign(1, b);
    }
    if (a == b) continue;
    // A fixed normal outranks the leading entries and the planes: the chain is turned from the
    // first fixed one.
    if (!f.empty()) {
      vertex_propagate(c, a, b, f.front());
    } else if (l.size() == 1) {
      vertex_propagate(c, a, b, l.front());
    } else if (b == a + 1) {
      if (!c[a] || !c[b]) continue;
      // Two entries without a single source: both normals are adjusted together about their shared
      // edge, d2 of a and d1 of b.
      Kor3dDirection n1 = c[a]->normal, n2 = c[b]->normal;
      if (!KorDMTopoScrewNormals(c(a)->cos_angle, c(a)->sin_angle, n1, c[a]->d2, n2, c[b]->d1))
        vertex_report(kAtSrfVertexScrew);
      c[a]->apply_normal_change(c[a]->normal, n1);
      c[b]->apply_normal_change(c[b]->normal, n2);
    } else {
      bool plain = true;
      for (int k = a; k < b; ++k) plain = plain && (c(k)->tan_info == 2 || c(k)->tan_info == 5);
      if (plain) {
        std::vector<int> sum_of = l;
        if (sum_of.empty())
          for (int j = a; j <= b; ++j) sum_of.push_back(j);
        Kor3dVector s(0, 0, 0);
        // Each normal is added with the sign that agrees with the sum so far, so (0, 0, 1) and (0,
        // 0, -1) give (0, 0, 2) instead of cancelling. Each entry later takes s or -s, whichever
        // lies on its own side.
        for (int j : sum_of)
          if (c[j]) s += (s % c[j]->normal.vector() >= 0.0 ? 1.0 : -1.0) * c[j]->normal.vector();
        s.normalize();
        if (s.geom_zero()) continue;
        for (int j = a; j <= b; ++j)
          if (c[j]) c[j]->apply_normal_change(c[j]->normal, Kor3dDirection(s % c[j]->normal.vector() >= 0.0 ? s : -s));
      } else {
        // Some connection prescribes an angle, so one common normal will not do. Starting from the
        // middle keeps the walk to either end short: for a = 4 and b = 7 it starts at 5, and of
        // three leading entries the second is used.
        vertex_propagate(c, a, b, l.empty() ? (a + b) / 2 : l[l.size() / 2]);
      }
    }
  }
}

}  // namespace

void KorDMTopo::adjust_srf_vertex(KorScVertex* vertex, bool second_slot) {
  KorDMSrfCorner* corner = kor_topo_detail::srf_vertex_corner(vertex);
  if (!corner) return;
  KorDMSrfCorner& c = *corner;
  const int n = static_cast<int>(c.n_objects());
  // The corner is cyclic, with one connection after each entry, so the two counts must agree;
  // nothing has been changed yet when this returns.
  if (n != static_cast<int>(c.n_conts()) || n < 2) {
    vertex_report(kAtSrfVertexCounts);
    return;
  }
  // The steps below dereference connections without testing them, so a missing one has to stop the
  // pass here.
  for (int k = 0; k < n; ++k)
    if (!c(k)) {
      vertex_report(kAtSrfVertexCounts);
      return;
    }

  // Step 1: re-evaluation. An entry whose slot holds no entity keeps its data.
  std::vector<Kor3dDirection> own(n);
  vertex_reevaluate(c, n, second_slot, own);

  // Step 2: positions.
  vertex_positions(c, n, second_slot);

  // Step 3: normals from tangents.
  vertex_normals_from_tangents(c, n, own);

  // Step 4, first: the normals turned about the edge tangents two entries share.
  vertex_turn_normals(c, n, second_slot);

  // Step 4: tangent planes.
  vertex_tangent_planes(c, n, second_slot);

  vertex_derivatives(c, n, second_slot);
}
