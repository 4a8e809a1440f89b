// Quick surfacing: the continuity connections between the surfaces of the
// two faces along a shared connection. Each face covers its side of the
// connection with a sequence of surface edges; the two sequences of
// breakpoints are merged into common pieces, one continuity connection each.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "KorAssert.h"
#include "KorCgSurface.h"
#include "KorDMFuncQuickSurfacing.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoParams.h"

namespace {

// Samples of every joined piece at which the joins are measured, spread
// over it up to near its ends.
constexpr int kQsContJoinSamples = 20;
// Projection steps that find the point of the other face's edge nearest to
// a sample.
constexpr int kQsContFootSteps = 4;
// The corners of the unit square in the order the sides of a four-sided
// face's surface run through them.
const KorUVPar kQsContSideCorners[4] = {KorUVPar(0.0, 0.0), KorUVPar(1.0, 0.0), KorUVPar(1.0, 1.0), KorUVPar(0.0, 1.0)};

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtQsContObjectsUnequal = 2950;
constexpr int kAtQsContUvsUnequal = 2951;
constexpr int kAtQsContUvsNotTwice = 2953;
constexpr int kAtQsContConnectFailed = 2970;
constexpr int kAtQsContNotInFace = 3006;
constexpr int kAtQsContEmptyExtent = 3011;
constexpr int kAtQsContEndsUnequal = 3238;
constexpr int kAtQsContUvsTwice = 3239;

// Breakpoints closer than this (along the part of the connection not yet
// merged) count as one.
constexpr double kQsContMergeTolerance = 0.01;
// Pieces whose end lies this close to the previous end have no length.
constexpr double kQsContZeroPiece = 1e-12;

// The pieces of a connection on one face: objects, two uv points per piece,
// and the end of every piece along the connection.
struct QsTopoPieces {
  KorArray<KorDMObject*> objects;
  KorArray<KorUVPar> uvs;
  KorArray<double> ends;
};

// Snaps a side position onto a cut value that lies within 0.005.
double qsc_snap(double x, double cut) {
  return std::fabs(x - cut) < 0.005 ? cut : x;
}

// Drops pieces of no length (an end that does not pass the previous one);
// the last end becomes exactly 1.
void qsc_drop_zero_pieces(QsTopoPieces& pieces) {
  double previous = 0.0;
  std::size_t k = 0;
  while (k < pieces.ends.size() && k < pieces.objects.size() && 2 * k + 1 < pieces.uvs.size()) {
    if (!(pieces.ends[k] - previous > kQsContZeroPiece)) {
      pieces.ends.remove(k);
      pieces.objects.remove(k);
      pieces.uvs.remove(2 * k, 2);
      continue;
    }
    previous = pieces.ends[k];
    ++k;
  }
  if (!pieces.ends.empty()) pieces.ends.last() = 1.0;
}

// Re-expresses ends[from..] relative to the breakpoint `at`: the rest of the
// connection then runs from 0 to 1 again.
void qsc_reexpress(KorArray<double>& ends, std::size_t from, double at) {
  if (ends.empty()) return;
  const double span = ends.last() - at;
  for (std::size_t k = from; k < ends.size(); ++k) ends[k] = span > 0.0 ? (ends[k] - at) / span : 1.0;
}

// Cuts piece d of `pieces` at the fraction o of its length: the piece is
// listed twice, the first ending and the second starting at the cut.
void qsc_cut_piece(QsTopoPieces& pieces, std::size_t d, double o) {
  if (d >= pieces.objects.size() || 2 * d + 1 >= pieces.uvs.size()) return;
  const KorUVPar w = KorUVPar::interpolate(pieces.uvs[2 * d], pieces.uvs[2 * d + 1], o);
  pieces.objects.insert(d + 1, pieces.objects[d]);
  pieces.uvs.insert(2 * d + 1, w);
  pieces.uvs.insert(2 * d + 1, w);
}

// The point and the normal (not normalised) of a surface at a point of its
// unit square.
Kor3dVector qsc_normal(const KorCgSurface& surface, const KorUVPar& unit, Kor3dPoint& p) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  Kor3dVector du, dv;
  surface.evaluate(KorUVPar(lo.u() + (hi.u() - lo.u()) * unit.u(), lo.v() + (hi.v() - lo.v()) * unit.v()), &p, &du,
                   &dv);
  return du * dv;
}

}  // namespace

double KorDMFuncQuickSurfacing::edge_foot(const KorCgSurface& surface, const KorUVPar& from, const KorUVPar& to,
                                          const Kor3dPoint& p, double guess) {
  const KorUVPar lo = surface.uv_min(), hi = surface.uv_max();
  const double su = (hi.u() - lo.u()) * (to.u() - from.u()), sv = (hi.v() - lo.v()) * (to.v() - from.v());
  double s = guess;
  for (int step = 0; step < kQsContFootSteps; ++step) {
    const KorUVPar unit = KorUVPar::interpolate(from, to, s);
    Kor3dPoint at;
    Kor3dVector du, dv;
    surface.evaluate(KorUVPar(lo.u() + (hi.u() - lo.u()) * unit.u(), lo.v() + (hi.v() - lo.v()) * unit.v()), &at, &du,
                     &dv);
    const Kor3dVector d = du * su + dv * sv;
    const double length2 = d.sq_length();
    if (!(length2 > 0.0)) break;
    const double next = std::clamp(s + ((p - at) % d) / length2, 0.0, 1.0);
    if (!std::isfinite(next)) break;
    s = next;
  }
  return s;
}

void KorDMFuncQuickSurfacing::record_edge_fractions(const KorDMObject* object,
                                                    const KorArray<Kor3dPoint>* const boundaries[4],
                                                    const KorArray<double>* const pars[4], int n_edges) {
  const auto* surface = object ? dynamic_cast<const KorCgSurface*>(object->get_working_entity()) : nullptr;
  if (!surface) return;
  EdgeFractions fractions;
  for (int e = 0; e < n_edges && e < 4; ++e) {
    const KorArray<Kor3dPoint>* points = boundaries[e];
    const KorArray<double>* chord = pars[e];
    if (!points || !chord || points->size() != chord->size() || chord->size() < 2) return;
    const KorUVPar from = kQsContSideCorners[e], to = kQsContSideCorners[(e + 1) % 4];
    double previous = 0.0;
    for (std::size_t j = 0; j < chord->size(); ++j) {
      double along =
          j == 0 ? 0.0 : (j + 1 == chord->size() ? 1.0 : edge_foot(*surface, from, to, (*points)[j], (*chord)[j]));
      // The points keep their order along the edge.
      along = std::fmax(along, previous);
      previous = along;
      fractions.chord[e].append((*chord)[j]);
      fractions.along[e].append(along);
    }
  }
  edge_fractions_[object] = fractions;
}

void KorDMFuncQuickSurfacing::follow_edge_fractions(const KorArray<KorDMObject*>& objects,
                                                    KorArray<KorUVPar>& uvs) const {
  for (std::size_t k = 0; k < objects.size() && 2 * k + 1 < uvs.size(); ++k) {
    const auto found = edge_fractions_.find(objects[k]);
    if (found == edge_fractions_.end()) continue;
    const EdgeFractions& fractions = found->second;
    for (KorUVPar* uv : {&uvs[2 * k], &uvs[2 * k + 1]}) {
      // The edge the point lies on and its position x along it (a corner
      // stays where it is).
      std::size_t e = 4;
      double x = 0.0;
      if (uv->v() == 0.0) {
        e = 0;
        x = uv->u();
      } else if (uv->u() == 1.0) {
        e = 1;
        x = uv->v();
      } else if (uv->v() == 1.0) {
        e = 2;
        x = 1.0 - uv->u();
      } else if (uv->u() == 0.0) {
        e = 3;
        x = 1.0 - uv->v();
      }
      if (e == 4 || !(x > 0.0 && x < 1.0)) continue;
      const KorArray<double>& chord = fractions.chord[e];
      const KorArray<double>& along = fractions.along[e];
      if (chord.size() < 2 || along.size() != chord.size()) continue;
      std::size_t j = 1;
      while (j + 1 < chord.size() && chord[j] < x) ++j;
      const double span = chord[j] - chord[j - 1];
      const double w = span > 0.0 ? std::clamp((x - chord[j - 1]) / span, 0.0, 1.0) : 0.0;
      const double y = along[j - 1] + (along[j] - along[j - 1]) * w;
      *uv = KorUVPar::interpolate(kQsContSideCorners[e], kQsContSideCorners[(e + 1) % 4], y);
    }
  }
}

void KorDMFuncQuickSurfacing::compute_topo_info(Face* face, Connection* c, KorArray<KorDMObject*>& objects,
                                                KorArray<KorUVPar>& uvs, KorArray<double>& ends) {
  if (!face) return;
  objects.resize(0);
  uvs.resize(0);
  ends.resize(0);

  const std::size_t n = face->sides.size();
  std::size_t s = n;
  std::size_t j = 0;
  for (std::size_t k = 0; k < n && s == n; ++k) {
    const KorArray<Connection*>* side = face->sides[k];
    if (!side) continue;
    for (std::size_t x = 0; x < side->size(); ++x) {
      if ((*side)[x] == c) {
        s = k;
        j = x;
        break;
      }
    }
  }
  if (s == n) {
    qrt_soft_assertion(kAssertSource, kAtQsContNotInFace);
    return;
  }
  if (s >= face->side_pars.size() || j + 1 >= face->side_pars[s].size() || s >= face->side_reversed.size() ||
      !face->side_reversed[s] || j >= face->side_reversed[s]->size()) {
    qrt_soft_assertion(kAssertSource, kAtQsContNotInFace);
    return;
  }
  double a = face->side_pars[s][j];
  double b = face->side_pars[s][j + 1];
  if (!(b > a)) qrt_soft_assertion(kAssertSource, kAtQsContEmptyExtent);
  const bool r = (*face->side_reversed[s])[j];

  // The ranges of the side, each on one surface with its map from the
  // position x along the side to the surface's unit square.
  struct Range {
    double from;
    double to;
    std::size_t surface;
    KorUVPar (*map)(double);
  };
  KorArray<Range> ranges;
  if (n == 4) {
    static constexpr KorUVPar (*side_maps[4])(double) = {
        [](double x) { return KorUVPar(x, 0.0); }, [](double x) { return KorUVPar(1.0, x); },
        [](double x) { return KorUVPar(1.0 - x, 1.0); }, [](double x) { return KorUVPar(0.0, 1.0 - x); }};
    ranges.append(Range{0.0, 1.0, 0, side_maps[s]});
  } else if (n == 2) {
    for (double* x : {&a, &b}) {
      const double snapped = qsc_snap(*x, 1.0 / 3.0);
      *x = snapped == *x ? qsc_snap(*x, 2.0 / 3.0) : snapped;
    }
    ranges.append(Range{0.0, 1.0 / 3.0, 3 - 2 * s, [](double x) { return KorUVPar(1.0, 3.0 * x); }});
    ranges.append(Range{1.0 / 3.0, 2.0 / 3.0, 2 * s, [](double x) { return KorUVPar(3.0 * x - 1.0, 0.0); }});
    ranges.append(Range{2.0 / 3.0, 1.0, 2 * s + 1, [](double x) { return KorUVPar(3.0 * x - 2.0, 0.0); }});
  } else {
    a = qsc_snap(a, 0.5);
    b = qsc_snap(b, 0.5);
    ranges.append(Range{0.0, 0.5, (s + n - 1) % n, [](double x) { return KorUVPar(1.0, 2.0 * x); }});
    ranges.append(Range{0.5, 1.0, s, [](double x) { return KorUVPar(2.0 * x - 1.0, 0.0); }});
  }

  // The range a stretch beginning at x lies in (a cut value begins the next
  // range).
  auto range_of = [&ranges](double x) {
    for (std::size_t k = 0; k + 1 < ranges.size(); ++k)
      if (x < ranges[k].to) return k;
    return ranges.size() - 1;
  };

  // The cut values strictly inside (a, b), increasing.
  KorArray<double> cuts;
  for (std::size_t k = 0; k + 1 < ranges.size(); ++k)
    if (a < ranges[k].to && ranges[k].to < b) cuts.append(ranges[k].to);

  // The stretches along the side in increasing x, then in the order along
  // the connection.
  KorArray<double> bounds;
  bounds.append(a);
  for (double cut : cuts) bounds.append(cut);
  bounds.append(b);
  const std::size_t n_pieces = bounds.size() - 1;
  for (std::size_t q = 0; q < n_pieces; ++q) {
    const std::size_t k = r ? n_pieces - 1 - q : q;
    const double lo = bounds[k];
    const double hi = bounds[k + 1];
    const Range& range = ranges[range_of(lo)];
    KorDMObject* object = range.surface < face->surfaces.size() ? face->surfaces[range.surface] : nullptr;
    objects.append(object);
    if (r) {
      uvs.append(range.map(hi));
      uvs.append(range.map(lo));
    } else {
      uvs.append(range.map(lo));
      uvs.append(range.map(hi));
    }
    if (q + 1 < n_pieces) {
      const double cut = r ? lo : hi;
      ends.append(r ? (b - cut) / (b - a) : (cut - a) / (b - a));
    }
  }
  ends.append(1.0);

  if (ends.size() != objects.size()) qrt_soft_assertion(kAssertSource, kAtQsContEndsUnequal);
  if (uvs.size() != 2 * objects.size()) qrt_soft_assertion(kAssertSource, kAtQsContUvsTwice);
}

void KorDMFuncQuickSurfacing::merge_topo_info(KorArray<KorDMObject*>& objects_a, KorArray<KorUVPar>& uvs_a,
                                              KorArray<double>& ends_a, KorArray<KorDMObject*>& objects_b,
                                              KorArray<KorUVPar>& uvs_b, KorArray<double>& ends_b) {
  QsTopoPieces pa{objects_a, uvs_a, ends_a};
  QsTopoPieces pb{objects_b, uvs_b, ends_b};
  qsc_drop_zero_pieces(pa);
  qsc_drop_zero_pieces(pb);

  // Both lists of ends give positions within the part of the connection not
  // yet merged, which starts at 0. The merge stops when either list ends.
  std::size_t ca = 0;
  std::size_t cb = 0;
  std::size_t d = 0;
  while (ca < pa.ends.size() && cb < pb.ends.size()) {
    const double ea = pa.ends[ca];
    const double eb = pb.ends[cb];
    if (ea < eb - kQsContMergeTolerance) {
      // A's breakpoint comes first: B's piece d is cut there.
      qsc_cut_piece(pb, d, ea / eb);
      qsc_reexpress(pa.ends, ca + 1, ea);
      qsc_reexpress(pb.ends, cb, ea);
      ++ca;
    } else if (eb < ea - kQsContMergeTolerance) {
      qsc_cut_piece(pa, d, eb / ea);
      qsc_reexpress(pb.ends, cb + 1, eb);
      qsc_reexpress(pa.ends, ca, eb);
      ++cb;
    } else {
      qsc_reexpress(pa.ends, ca + 1, ea);
      qsc_reexpress(pb.ends, cb + 1, eb);
      ++ca;
      ++cb;
    }
    ++d;
  }

  if (pa.objects.size() != pb.objects.size()) qrt_soft_assertion(kAssertSource, kAtQsContObjectsUnequal);
  if (pa.uvs.size() != pb.uvs.size()) qrt_soft_assertion(kAssertSource, kAtQsContUvsUnequal);
  if (pa.uvs.size() != 2 * pa.objects.size()) qrt_soft_assertion(kAssertSource, kAtQsContUvsNotTwice);
  objects_a = pa.objects;
  uvs_a = pa.uvs;
  ends_a = pa.ends;
  objects_b = pb.objects;
  uvs_b = pb.uvs;
  ends_b = pb.ends;
}

void KorDMFuncQuickSurfacing::set_single_topology(Connection* c) {
  if (!c || !c->face1 || !c->face2 || c->face1->sides.size() < 2 || c->face2->sides.size() < 2) return;

  QsTopoPieces pa;
  QsTopoPieces pb;
  compute_topo_info(c->face1, c, pa.objects, pa.uvs, pa.ends);
  compute_topo_info(c->face2, c, pb.objects, pb.uvs, pb.ends);
  merge_topo_info(pa.objects, pa.uvs, pa.ends, pb.objects, pb.uvs, pb.ends);
  follow_edge_fractions(pa.objects, pa.uvs);
  follow_edge_fractions(pb.objects, pb.uvs);

  // Only the pieces both sides hold are joined.
  std::size_t count = pa.objects.size() < pb.objects.size() ? pa.objects.size() : pb.objects.size();
  while (count > 0 && (2 * count > pa.uvs.size() || 2 * count > pb.uvs.size())) --count;
  for (std::size_t k = 0; k < count; ++k) {
    KorDMTopoConnectPar at_a(pa.uvs[2 * k], pa.uvs[2 * k + 1]);
    KorDMTopoConnectPar at_b(pb.uvs[2 * k], pb.uvs[2 * k + 1]);
    KorDMTopoAdjustInfo* info = nullptr;
    KorArray<KorDMObject*> involved;
    const bool done =
        topo_ && topo_->connect_single(pa.objects[k], pb.objects[k], at_a, at_b, true, 2, Kor3dVector(0.0, 0.0, 0.0),
                                       tangent_info_, 0.0, 1, 1, info, involved);
    delete info;
    if (!done) qrt_soft_assertion(kAssertSource, kAtQsContConnectFailed);
  }
}

void KorDMFuncQuickSurfacing::largest_join_deviation(double& largest, double& largest_gap, bool nearest) {
  largest = 0.0;
  largest_gap = 0.0;
  for (KorArray<Connection*>* list : ordered_connections()) {
    for (Connection* c : *list) {
      if (!c || !c->face1 || !c->face2 || c->face1->sides.size() < 2 || c->face2->sides.size() < 2) continue;
      QsTopoPieces pa;
      QsTopoPieces pb;
      compute_topo_info(c->face1, c, pa.objects, pa.uvs, pa.ends);
      compute_topo_info(c->face2, c, pb.objects, pb.uvs, pb.ends);
      merge_topo_info(pa.objects, pa.uvs, pa.ends, pb.objects, pb.uvs, pb.ends);
      follow_edge_fractions(pa.objects, pa.uvs);
      follow_edge_fractions(pb.objects, pb.uvs);
      const std::size_t count = std::min({pa.objects.size(), pb.objects.size(), pa.uvs.size() / 2, pb.uvs.size() / 2});
      for (std::size_t k = 0; k < count; ++k) {
        const auto* sa =
            pa.objects[k] ? dynamic_cast<const KorCgSurface*>(pa.objects[k]->get_working_entity()) : nullptr;
        const auto* sb =
            pb.objects[k] ? dynamic_cast<const KorCgSurface*>(pb.objects[k]->get_working_entity()) : nullptr;
        if (!sa || !sb) continue;
        // With `nearest`, each sample of the first face's edge is compared
        // with the nearest point of the second's; a sample whose nearest
        // point falls beyond the end of the second face's piece lies
        // against its next piece, which is sampled for itself.
        for (int sample = 0; sample < kQsContJoinSamples; ++sample) {
          const double t = (sample + 0.5) / kQsContJoinSamples;
          Kor3dPoint pa_at, pb_at;
          const Kor3dVector na = qsc_normal(*sa, KorUVPar::interpolate(pa.uvs[2 * k], pa.uvs[2 * k + 1], t), pa_at);
          const double s = nearest ? edge_foot(*sb, pb.uvs[2 * k], pb.uvs[2 * k + 1], pa_at, t) : t;
          if ((s <= 0.0 && k > 0) || (s >= 1.0 && k + 1 < count)) continue;
          const Kor3dVector nb = qsc_normal(*sb, KorUVPar::interpolate(pb.uvs[2 * k], pb.uvs[2 * k + 1], s), pb_at);
          largest_gap = std::fmax(largest_gap, pa_at.distance(pb_at));
          const double la = na.length(), lb = nb.length();
          if (!(la > 0.0) || !(lb > 0.0)) {
            largest = INFINITY;
            continue;
          }
          const double cosine = std::fabs(na % nb) / (la * lb);
          largest = std::fmax(largest, std::acos(std::fmin(1.0, cosine)));
        }
      }
    }
  }
}

KorArray<KorArray<KorDMFuncQuickSurfacing::Connection*>*> KorDMFuncQuickSurfacing::ordered_connections() const {
  std::vector<std::pair<const Knot*, KorArray<Connection*>*>> entries;
  for (const auto& entry : connections())
    if (entry.second) entries.emplace_back(entry.first, entry.second);
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    const long sa = a.first ? a.first->serial : -1, sb = b.first ? b.first->serial : -1;
    return sa < sb;
  });
  KorArray<KorArray<Connection*>*> lists;
  for (const auto& entry : entries) lists.append(entry.second);
  return lists;
}

void KorDMFuncQuickSurfacing::set_topology() {
  for (KorArray<Connection*>* list : ordered_connections())
    for (Connection* c : *list) set_single_topology(c);
}
