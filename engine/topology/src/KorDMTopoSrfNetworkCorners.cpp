// The corners of the closing step of the surface pass: the drawn-in
// neighbours' corner points, the first control points along their sides and
// (for curvature continuity) the second ones set from the corner's point,
// tangent plane and second fundamental form, so that the pieces meeting at a
// corner share its point and normal exactly and its curvature (a
// least-squares solve over the edges alone leaves each edge's linearised
// relation its own compromise there). The span next to such a corner is
// halved first (to a tenth of the range at most), so that the points held
// reach no further along the sides; the solve then settles the edges around
// them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <vector>

#include "KorCgJets.h"
#include "KorCgSplineSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoInternal.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// A corner parameter of a net lies on both ends of its ranges within this
// share of the range.
constexpr double kCornerAtEnd = 1e-9;
// A corner whose pieces agree to these (a tenth of the corners' targets) is
// met already.
constexpr double kCornerPointMet = 1e-10;
constexpr double kCornerNormalMet = 1e-7;
// The longest span next to a corner that is set, as a share of the range,
// and the most halvings that get it there: a first attempt on the nets as
// they are (halving the spans next to every corner at every pass leaves the
// rows along the edges in narrow spans, where the next pass's rows fold the
// nets), a second one with shorter spans and a third one with more room
// where the one before leaves an edge off its levels.
constexpr double kCornerEndSpan[3] = {1.0, 0.1, 1.0 / 32.0};
constexpr int kCornerSplits[3] = {0, 4, 6};
// An edge that asks for a required angle or an offset at a corner leaves
// that corner to the solve.
constexpr double kCornerPlainAngle = 1e-12;

// One piece at a corner: its object, surface and parameter there.
struct CornerMember {
  KorDMObject* object = nullptr;
  const KorCgSurface* surface = nullptr;
  KorUVPar uv;
  bool movable = false;
};

// The end of an edge's record at a corner (0 its first sample, 1 its last).
struct CornerEnd {
  const KorDMSrfCont* record = nullptr;
  int end = 0;
};

bool corner_movable(KorDMObject* o, const KorScHashMap<KorDMObject*, int>& movers) {
  // (A face is no spline surface.)
  if (!o || !movers.contains(o)) return false;
  const auto* s = dynamic_cast<const KorCgSplineSurface*>(o->get_working_entity());
  return s && !s->is_rational() && s->basis_u().is_clamped() && s->basis_v().is_clamped();
}

// The level every edge at a corner asks for there (0 none the step serves, 1
// position, 2 tangent plane, 3 curvature) and the pieces that meet there; 0 where an edge
// joins a plane or another kind of entity, or asks for an angle or an
// offset.
int corner_members(const std::vector<CornerEnd>& ends, const KorScHashMap<KorDMObject*, int>& movers,
                   std::vector<CornerMember>& members) {
  int level = 3;
  bool joined = false;
  for (const CornerEnd& c : ends) {
    const KorDMSrfCont* r = c.record;
    if (!r->object1 || !r->object2) continue;  // a free side binds nothing
    // (A side joined to a plane or to another kind of entity has a piece
    // that is no surface: the answer is 0 below.)
    const KorArray<KorDMSrfContSingleData*>& samples = r->data.samples;
    if (samples.empty()) return 0;
    const KorDMSrfContSingleData* s = c.end == 0 ? samples[0] : samples.last();
    // (Pieces whose normals face apart meet as well: the corner's normal and
    // form below are taken the same way round for all of them.)
    if (!s || !s->par1 || !s->par2 || s->offset.length() > 0.0 || std::fabs(s->sin_angle) > kCornerPlainAngle) return 0;
    const KorDMContInfo& info = r->cont_info;
    level = std::min(level, info.pos_info < 2 ? 0 : info.tan_info < 2 ? 1 : info.cur_info < 2 ? 2 : 3);
    joined = true;
    for (int k = 0; k < 2; ++k) {
      KorDMObject* o = k == 0 ? r->object1 : r->object2;
      const auto* surface = dynamic_cast<const KorCgSurface*>(o->get_working_entity());
      if (!surface) return 0;
      const KorUVPar uv = (k == 0 ? s->par1 : s->par2)->get_uv();
      bool known = false;
      for (const CornerMember& m : members)
        if (m.object == o) {
          // A piece that meets the corner twice, at two parameters, is left
          // to the solve.
          const KorUVPar lo = surface->uv_min(), hi = surface->uv_max();
          const double tol = 1e-7 * std::max(hi.u() - lo.u(), hi.v() - lo.v());
          if (std::fabs(m.uv.u() - uv.u()) > tol || std::fabs(m.uv.v() - uv.v()) > tol) return 0;
          known = true;
        }
      if (!known) members.push_back({o, surface, uv, corner_movable(o, movers)});
    }
  }
  return joined ? level : 0;
}

// The index of a net's corner at parameter t along one direction: 0 at the
// start of the range, n - 1 at its end; -1 elsewhere.
long corner_index(double t, double lo, double hi, std::size_t n) {
  const double tol = kCornerAtEnd * (hi - lo);
  if (std::fabs(t - lo) <= tol) return 0;
  if (std::fabs(t - hi) <= tol) return static_cast<long>(n) - 1;
  return -1;
}

// The second fundamental form at a corner in an orthonormal frame e1, e2 of
// its tangent plane (normal n): h[0] h[1] / h[1] h[2], from a piece's
// second derivatives; false where its tangents do not span the plane.
bool corner_form(const KorCgSurface& s, const KorUVPar& uv, const Kor3dVector& e1, const Kor3dVector& e2,
                 const Kor3dVector& n, double h[3]) {
  KorCgSurfaceJet j;
  s.evaluate_jet(uv, j, 2);
  // G maps uv steps onto frame coordinates; B = G^T H G.
  const double g11 = j.du() % e1, g21 = j.du() % e2, g12 = j.dv() % e1, g22 = j.dv() % e2;
  const double det = g11 * g22 - g12 * g21;
  if (!(std::fabs(det) > 1e-300)) return false;
  const double i11 = g22 / det, i12 = -g12 / det, i21 = -g21 / det, i22 = g11 / det;
  const double b11 = j.duu() % n, b12 = j.duv() % n, b22 = j.dvv() % n;
  // H = G^-T B G^-1.
  const double t11 = b11 * i11 + b12 * i21, t12 = b11 * i12 + b12 * i22;
  const double t21 = b12 * i11 + b22 * i21, t22 = b12 * i12 + b22 * i22;
  h[0] = i11 * t11 + i21 * t21;
  h[1] = i11 * t12 + i21 * t22;
  h[2] = i12 * t12 + i22 * t22;
  return std::isfinite(h[0]) && std::isfinite(h[1]) && std::isfinite(h[2]);
}

// Moves control point (a, b) of s along n so that the normal part of the
// second derivative `k` (0 uu, 1 uv, 2 vv) at uv becomes `target` (the
// derivative is affine in the point).
void corner_set_second(KorCgSplineSurface& s, std::size_t a, std::size_t b, const KorUVPar& uv, int k,
                       const Kor3dVector& n, double target) {
  const auto second = [&] {
    KorCgSurfaceJet j;
    s.evaluate_jet(uv, j, 2);
    return (k == 0 ? j.duu() : k == 1 ? j.duv() : j.dvv()) % n;
  };
  const Kor3dPoint p = s.control_point(a, b);
  const double now = second();
  (void)s.set_control_point(a, b, p + n);
  const double w = second() - now;
  (void)s.set_control_point(a, b, p);
  if (!(std::fabs(w) > 1e-300)) return;
  (void)s.set_control_point(a, b, p + n * ((target - now) / w));
}

// Halves the span of both directions next to the corner at uv until it is
// no longer than `share` of the range (`splits` times at most): the control
// points held there then reach no further along the piece's sides, which
// leaves the rest of them free to follow the edges' relations. A net split so
// once is not split again by the next pass. Whether a span was split.
bool corner_split_end_span(KorCgSplineSurface& s, const KorUVPar& uv, double share, int splits) {
  bool split = false;
  for (int dir = 0; dir < 2; ++dir)
    for (int k = 0; k < splits; ++k) {
      const KorSbQrtBSpline& b = dir == 0 ? s.basis_u() : s.basis_v();
      const double t = dir == 0 ? uv.u() : uv.v();
      const std::size_t n = b.n_bp();
      if (n < 2) break;
      const bool at_start = std::fabs(t - b.bp_val(0)) <= std::fabs(t - b.bp_val(n - 1));
      const double a = at_start ? b.bp_val(0) : b.bp_val(n - 2), c = at_start ? b.bp_val(1) : b.bp_val(n - 1);
      if (!(c - a > share * (b.bp_val(n - 1) - b.bp_val(0)))) break;
      if (!s.insert_bp(dir == 0 ? KorDirU : KorDirV, 0.5 * (a + c), 1).ok()) break;
      split = true;
    }
  return split;
}

// The records' ends at every vertex of the mesh, in the mesh's order.
std::vector<std::vector<CornerEnd>> corner_ends(KorScMesh* mesh) {
  std::vector<std::vector<CornerEnd>> out;
  std::map<const KorScVertex*, std::size_t> index;
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorScEdge* e = it.current_item();
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(e);
    if (!r) continue;
    for (int end = 0; end < 2; ++end) {
      const KorScVertex* v = e->vertex(end);
      if (!v) continue;
      const auto found = index.try_emplace(v, out.size());
      if (found.second) out.emplace_back();
      out[found.first->second].push_back({r, end});
    }
  }
  return out;
}

}  // namespace

namespace kor_topo_detail {

void srf_network_corner_spread(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, double& point, double& normal) {
  point = normal = 0.0;
  if (!mesh || info.second_slot()) return;
  const KorScHashMap<KorDMObject*, int>& movers =
      info.drawn_in_objects.is_empty() ? info.srf_objects : info.drawn_in_objects;
  for (const std::vector<CornerEnd>& ends : corner_ends(mesh)) {
    std::vector<CornerMember> members;
    const int level = corner_members(ends, movers, members);
    if (level == 0 || members.size() < 2) continue;
    if (std::none_of(members.begin(), members.end(), [](const CornerMember& m) { return m.movable; })) continue;
    KorCgSurfaceJet first;
    members[0].surface->evaluate_jet(members[0].uv, first, 1);
    const Kor3dVector n0 = first.du() * first.dv();
    for (std::size_t k = 1; k < members.size(); ++k) {
      KorCgSurfaceJet j;
      members[k].surface->evaluate_jet(members[k].uv, j, 1);
      point = std::max(point, j.position().distance(first.position()));
      const Kor3dVector n = j.du() * j.dv();
      // Orientation aside.
      if (level >= 2) normal = std::max(normal, std::min(n.angle(n0), n.angle(-n0)));
    }
  }
}

bool srf_network_corners_met(KorScMesh* mesh, const KorDMTopoAdjustInfo& info) {
  double point = 0.0, normal = 0.0;
  srf_network_corner_spread(mesh, info, point, normal);
  return point <= kCornerPointMet && normal <= kCornerNormalMet;
}

std::vector<SrfNetworkSharedCorner> srf_network_shared_corners(KorScMesh* mesh, const KorDMTopoAdjustInfo& info) {
  std::vector<SrfNetworkSharedCorner> shared;
  if (!mesh || info.second_slot() || !info.drawn_in_objects.is_empty()) return shared;
  // A pass that joins its surfaces to a plane moves them onto it, corners
  // and all.
  for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(it.current_item());
    if (!r || !r->object1 || !r->object2) continue;
    if ((r->object1->is_coord_sys() && info.srf_objects.contains(r->object2)) ||
        (r->object2->is_coord_sys() && info.srf_objects.contains(r->object1)))
      return shared;
  }
  for (const std::vector<CornerEnd>& ends : corner_ends(mesh)) {
    std::vector<CornerMember> members;
    // (Only a corner where every surface of the pass meets: corners the
    // caller's change reaches on the way are the pass's to close.)
    if (corner_members(ends, info.srf_objects, members) == 0 || members.size() < 2 ||
        members.size() != static_cast<std::size_t>(info.srf_objects.size()))
      continue;
    const Kor3dPoint first = members.front().surface->position(members.front().uv);
    if (std::any_of(members.begin(), members.end(), [&](const CornerMember& m) {
          return !(m.surface->position(m.uv).distance(first) <= kCornerPointMet);
        }))
      continue;
    for (const CornerMember& m : members) {
      if (!m.movable) continue;
      const KorUVPar lo = m.surface->uv_min(), hi = m.surface->uv_max();
      const long cu = corner_index(m.uv.u(), lo.u(), hi.u(), 2);
      const long cv = corner_index(m.uv.v(), lo.v(), hi.v(), 2);
      if (cu < 0 || cv < 0) continue;
      SrfNetworkSharedCorner c;
      c.object = m.object;
      c.u_end = cu != 0;
      c.v_end = cv != 0;
      c.point = m.surface->position(m.uv);
      shared.push_back(c);
    }
  }
  return shared;
}

SrfNetworkHeld srf_network_corners(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, int attempt) {
  SrfNetworkHeld held;
  if (!mesh || info.second_slot() || attempt < 0 || attempt > 2) return held;
  const KorScHashMap<KorDMObject*, int>& movers =
      info.drawn_in_objects.is_empty() ? info.srf_objects : info.drawn_in_objects;
  for (const std::vector<CornerEnd>& ends : corner_ends(mesh)) {
    std::vector<CornerMember> members;
    const int level = corner_members(ends, movers, members);
    if (level == 0 || members.size() < 2) continue;
    // The corner's point and normal: those of the pieces that hold there, or
    // of all pieces where every one moves.
    const bool any_fixed =
        std::any_of(members.begin(), members.end(), [](const CornerMember& m) { return !m.movable; });
    if (std::none_of(members.begin(), members.end(), [](const CornerMember& m) { return m.movable; })) continue;
    Kor3dVector point, normal;
    int count = 0;
    bool degenerate = false;
    for (const CornerMember& m : members) {
      if (any_fixed && m.movable) continue;
      KorCgSurfaceJet j;
      m.surface->evaluate_jet(m.uv, j, 1);
      Kor3dVector n = j.du() * j.dv();
      if (!n.normalize()) {
        degenerate = true;
        break;
      }
      if (count > 0 && (n % normal) < 0.0) n = -n;
      point = point + (j.position() - Kor3dPoint());
      normal = normal + n;
      ++count;
    }
    if (degenerate || count == 0 || !normal.normalize()) continue;
    const Kor3dPoint c = Kor3dPoint() + point * (1.0 / count);
    // The corner's second fundamental form, likewise (where the edges ask
    // for curvature continuity).
    Kor3dVector e1 = std::fabs(normal.x()) < 0.9 ? Kor3dVector(1, 0, 0) : Kor3dVector(0, 1, 0);
    e1 = e1 - normal * (e1 % normal);
    (void)e1.normalize();
    const Kor3dVector e2 = normal * e1;
    double form[3] = {0.0, 0.0, 0.0};
    int forms = 0;
    if (level >= 3)
      for (const CornerMember& m : members) {
        if (any_fixed && m.movable) continue;
        double h[3];
        if (!corner_form(*m.surface, m.uv, e1, e2, normal, h)) {
          forms = 0;
          break;
        }
        for (int k = 0; k < 3; ++k) form[k] += h[k];
        ++forms;
      }
    for (double& h : form) h = forms > 0 ? h / forms : 0.0;
    for (const CornerMember& m : members) {
      if (!m.movable) continue;
      auto* s = dynamic_cast<KorCgSplineSurface*>(m.object->get_working_entity());
      if (!s) continue;
      // Only a corner of the piece's own (not a point inside one of its
      // sides) is set.
      const long cu = corner_index(m.uv.u(), s->uv_min().u(), s->uv_max().u(), 2);
      const long cv = corner_index(m.uv.v(), s->uv_min().v(), s->uv_max().v(), 2);
      if (cu < 0 || cv < 0) {
        // A corner inside one of its sides (a T vertex): drawn by the solve.
        SrfNetworkCornerPoint p;
        p.object = m.object;
        p.uv = m.uv;
        p.point = c;
        p.normal = normal;
        p.tangent = level >= 2;
        held.points.push_back(p);
        continue;
      }
      if (corner_split_end_span(*s, m.uv, kCornerEndSpan[attempt], kCornerSplits[attempt])) held.split = true;
      const std::size_t nu = s->n_control_points_u(), nv = s->n_control_points_v();
      // The first control points along both sides belong to this corner
      // alone with four rows at least.
      if (nu < 4 || nv < 4) continue;
      const bool curvature = forms > 0 && nu >= 6 && nv >= 6;
      const std::size_t i = cu == 1 ? nu - 1 : 0, j = cv == 1 ? nv - 1 : 0;
      const std::size_t i1 = i == 0 ? 1 : nu - 2, j1 = j == 0 ? 1 : nv - 2;
      (void)s->set_control_point(i, j, c);
      SrfNetworkHeldCorner h;
      h.object = m.object;
      h.u_end = i != 0;
      h.v_end = j != 0;
      h.rows = level >= 2 ? 2 : 1;
      if (level < 2) {
        held.corners.push_back(h);
        continue;
      }
      for (const auto& [a, b] :
           {std::pair<std::size_t, std::size_t>(i1, j), std::pair<std::size_t, std::size_t>(i, j1)}) {
        const Kor3dPoint p = s->control_point(a, b);
        (void)s->set_control_point(a, b, p - normal * ((p - c) % normal));
      }
      if (!curvature) {
        held.corners.push_back(h);
        continue;
      }
      // The second row: the normal parts of the second derivatives those of
      // the corner's form on the piece's own tangents.
      KorCgSurfaceJet jet;
      s->evaluate_jet(m.uv, jet, 1);
      const double xu[2] = {jet.du() % e1, jet.du() % e2}, xv[2] = {jet.dv() % e1, jet.dv() % e2};
      const auto ii = [&](const double* x, const double* y) {
        return x[0] * (form[0] * y[0] + form[1] * y[1]) + x[1] * (form[1] * y[0] + form[2] * y[1]);
      };
      const std::size_t i2 = i == 0 ? 2 : nu - 3, j2 = j == 0 ? 2 : nv - 3;
      corner_set_second(*s, i2, j, m.uv, 0, normal, ii(xu, xu));
      corner_set_second(*s, i1, j1, m.uv, 1, normal, ii(xu, xv));
      corner_set_second(*s, i, j2, m.uv, 2, normal, ii(xv, xv));
      h.rows = 3;
      held.corners.push_back(h);
    }
  }
  return held;
}

}  // namespace kor_topo_detail
