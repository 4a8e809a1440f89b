// The surface step of adjust: the pass over the surface edges with its
// safety net, which holds back a pass that leaves a shared edge worse than
// it found it or folds a surface.
#include "KorDMTopoSrfConnectInternal.h"

namespace {

// ---- the safety net of the surface pass: every shared edge next to a
// surface the pass may change is measured from the surfaces' own evaluation
// before and after the pass (at the record's samples), and every such
// surface's normals on a grid; a pass that leaves an
// edge worse than it found it, or folds a surface, is held back.

// The relative difference of the normal curvatures across an edge that still
// counts as continuous, and the slack of the comparison before/after in
// units of the targets.
constexpr double kGuardCurvature = 0.05;
constexpr double kGuardFactor = 1.05;
constexpr double kGuardSlack = 0.1;
// The grid of a surface's normals compared before and after the pass (16 x
// 16 steps: a fold next to a corner can lie between the points of a coarser
// one).
constexpr int kGuardGrid = 16;
constexpr int kCornerFoldGrid = 24;
// Gauss-Newton rounds of the closing step over the drawn-in neighbours.
constexpr int kNetworkRounds = 5;

// The figures of one edge in units of the targets (gap over the position
// tolerance, angle over the angle tolerance, curvature difference relative to
// the edge's largest curvature over kGuardCurvature).
struct GuardFigures {
  double gap = 0.0, angle = 0.0, curvature = 0.0;
  bool turned = false;  // the sides' normals more than a right angle off the required angle somewhere
};

struct GuardEdge {
  KorScEdge* edge = nullptr;
  const KorDMSrfCont* record = nullptr;
  KorCgSurface* s1 = nullptr;
  KorCgSurface* s2 = nullptr;
  GuardFigures before;
};

struct GuardSurface {
  KorDMObject* object = nullptr;
  KorCgControlPointSurface* surface = nullptr;
  std::unique_ptr<KorCgControlPointSurface> copy;
  std::vector<Kor3dVector> normals;  // Su x Sv on the grid before the pass
  bool restored = false;
};

KorCgControlPointSurface* srf_pass_surface(KorDMObject* object) {
  KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  auto* s = dynamic_cast<KorCgControlPointSurface*>(entity);
  if (!s) return nullptr;
  if (typeid(*s) != typeid(KorCgSplineSurface) && typeid(*s) != typeid(KorCgBezierSurface)) return nullptr;
  return s;
}

// Point, unit normal, unit edge direction and normal curvature across the
// edge of side `side` (1 and 3 run along u) at uv.
struct GuardPoint {
  Kor3dPoint p;
  Kor3dVector n, t;
  double k = 0.0;
  bool ok = false;
};

GuardPoint guard_point(const KorCgSurface& s, KorDM::SrfEdgeInfo side, const KorUVPar& uv) {
  GuardPoint g;
  KorCgSurfaceJet j;
  s.evaluate_jet(uv, j, 2);
  const Kor3dVector su = j.du(), sv = j.dv();
  g.p = j.position();
  g.n = su * sv;
  g.t = (side == 1 || side == 3) ? su : sv;
  if (!g.n.normalize() || !g.t.normalize()) return g;
  const Kor3dVector c = g.n * g.t;
  const double e = su % su, f = su % sv, h = sv % sv, det = e * h - f * f;
  if (!(det > 0.0)) return g;
  const double cu = c % su, cv = c % sv;
  const double a = (h * cu - f * cv) / det, b = (e * cv - f * cu) / det;
  g.k = a * a * (j.duu() % g.n) + 2.0 * a * b * (j.duv() % g.n) + b * b * (j.dvv() % g.n);
  g.ok = std::isfinite(g.k);
  return g;
}

// Moves uv on the natural side `side` of s (between the side's points lo
// and hi) to the point closest to p: Newton steps on the side's parameter.
void guard_closest_on_side(const KorCgSurface& s, KorDM::SrfEdgeInfo side, const Kor3dPoint& p, const KorUVPar& lo,
                           const KorUVPar& hi, KorUVPar& uv) {
  const bool along_u = side == 1 || side == 3;
  const double a = along_u ? std::min(lo.u(), hi.u()) : std::min(lo.v(), hi.v());
  const double b = along_u ? std::max(lo.u(), hi.u()) : std::max(lo.v(), hi.v());
  double t = along_u ? uv.u() : uv.v();
  for (int step = 0; step < 4; ++step) {
    KorCgSurfaceJet j;
    s.evaluate_jet(uv, j, 2);
    const Kor3dVector d = j.position() - p;
    const Kor3dVector dt = along_u ? j.du() : j.dv();
    const Kor3dVector dtt = along_u ? j.duu() : j.dvv();
    const double g = d % dt, h = dt % dt + d % dtt;
    if (!(h > 0.0)) break;
    const double next = std::clamp(t - g / h, a, b);
    const bool done = std::fabs(next - t) <= 1e-12 * (b - a);
    t = next;
    uv = along_u ? KorUVPar(t, uv.v()) : KorUVPar(uv.u(), t);
    if (done) break;
  }
}

GuardFigures guard_measure(const GuardEdge& e, double gap_tol, double angle_tol) {
  GuardFigures f;
  const KorArray<KorDMSrfContSingleData*>& samples = e.record->data.samples;
  double largest = 0.0, difference = 0.0;
  const std::size_t n = samples.size();
  // Evenly along the edge, twice as densely as the record's samples, each
  // side's parameter running between its ends (the record's pairs in between
  // may have been taken from a gap the change opened).
  if (n < 2 || !samples[0]->par1 || !samples[0]->par2 || !samples[n - 1]->par1 || !samples[n - 1]->par2) return f;
  const KorUVPar s1 = samples[0]->par1->get_uv(), e1 = samples[n - 1]->par1->get_uv();
  const KorUVPar s2 = samples[0]->par2->get_uv(), e2 = samples[n - 1]->par2->get_uv();
  const std::size_t count = 2 * n + 1;
  for (std::size_t m = 0; m < count; ++m) {
    const double t = static_cast<double>(m) / static_cast<double>(count - 1);
    const KorDMSrfContSingleData* a = samples[std::min(n - 1, static_cast<std::size_t>(t * static_cast<double>(n)))];
    const KorUVPar uv1(s1.u() + t * (e1.u() - s1.u()), s1.v() + t * (e1.v() - s1.v()));
    KorUVPar uv2(s2.u() + t * (e2.u() - s2.u()), s2.v() + t * (e2.v() - s2.v()));
    {
      KorCgSurfaceJet j1;
      e.s1->evaluate_jet(uv1, j1, 0);
      guard_closest_on_side(*e.s2, e.record->srf_edge_info2, j1.position(), s2, e2, uv2);
    }
    const GuardPoint p1 = guard_point(*e.s1, e.record->srf_edge_info1, uv1);
    const GuardPoint p2 = guard_point(*e.s2, e.record->srf_edge_info2, uv2);
    if (!p1.ok || !p2.ok) {
      // A collapsed normal is as bad as it gets.
      f.angle = std::max(f.angle, M_PI / angle_tol);
      f.turned = true;
      continue;
    }
    // The gap across the edge: the along-edge part of the difference is the
    // sides' different speeds, not a gap.
    const Kor3dVector d = p2.p - p1.p;
    f.gap = std::max(f.gap, (d - p1.t * (d % p1.t)).length() / gap_tol);
    const double required = std::atan2(std::fabs(a->sin_angle), a->cos_angle);
    const double angle = std::acos(std::clamp(p1.n % p2.n, -1.0, 1.0));
    f.angle = std::max(f.angle, std::fabs(angle - required) / angle_tol);
    if (std::fabs(angle - required) > 0.5 * M_PI) f.turned = true;
    const double k2 = (p1.n % p2.n) < 0.0 ? -p2.k : p2.k;
    largest = std::max({largest, std::fabs(p1.k), std::fabs(k2)});
    difference = std::max(difference, std::fabs(p1.k - k2));
  }
  if (largest > 1e-9) f.curvature = difference / largest / kGuardCurvature;
  // Only the levels the record asks for are held to: an edge joined for
  // position alone may open its angle.
  const KorDMContInfo& c = e.record->cont_info;
  if (c.pos_info < 2) f.gap = 0.0;
  if (c.tan_info < 2) {
    f.angle = 0.0;
    f.turned = false;
  }
  if (c.cur_info < 2) f.curvature = 0.0;
  return f;
}

// The levels build on one another: an edge that was open before the pass is
// held to its gap alone, one that was kinked to its gap and angle.
bool guard_worse(const GuardFigures& before, const GuardFigures& after) {
  const auto worse = [](double b, double a) { return a > std::max(b, 1.0) * kGuardFactor + kGuardSlack; };
  if (worse(before.gap, after.gap)) return true;
  // An open edge whose sides' normals turn against each other is folded
  // across it.
  if (before.gap > 1.0) return after.turned && !before.turned;
  if (worse(before.angle, after.angle)) return true;
  if (before.angle > 1.0) return false;
  return worse(before.curvature, after.curvature);
}

std::vector<Kor3dVector> guard_normals(const KorCgSurface& s) {
  std::vector<Kor3dVector> normals;
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int i = 0; i <= kGuardGrid; ++i)
    for (int j = 0; j <= kGuardGrid; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / kGuardGrid, lo.v() + (hi.v() - lo.v()) * j / kGuardGrid);
      KorCgSurfaceJet jet;
      s.evaluate_jet(uv, jet, 1);
      normals.push_back(jet.du() * jet.dv());
    }
  return normals;
}

// A normal turned over or its length collapsed to a thousandth.
bool guard_folded(const GuardSurface& g) {
  const std::vector<Kor3dVector> now = guard_normals(*g.surface);
  for (std::size_t k = 0; k < now.size() && k < g.normals.size(); ++k) {
    const double before = g.normals[k].length();
    if (!(before > 0.0)) continue;
    if (!((now[k] % g.normals[k]) > 0.0) || now[k].length() < 1e-3 * before) return true;
  }
  return false;
}

struct PassGuard {
  std::vector<GuardEdge> edges;
  std::vector<GuardSurface> surfaces;
  double gap_tol = 1e-6, angle_tol = 1e-3;
  bool active = false;

  GuardSurface* find(const KorCgSurface* s) {
    for (GuardSurface& g : surfaces)
      if (g.surface == s) return &g;
    return nullptr;
  }
  // Records the surfaces of the pass and the shared edges next to them; off
  // (nothing guarded) when a surface of the pass is of another kind.
  void start(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, double gap, double angle) {
    if (!mesh || info.second_slot()) return;
    gap_tol = gap > 0.0 ? gap : 1e-6;
    angle_tol = angle > 0.0 ? angle : 1e-3;
    for (const auto& entry : info.srf_objects) {
      KorCgControlPointSurface* s = srf_pass_surface(entry.first);
      if (!s) return;
      if (find(s)) continue;
      GuardSurface g;
      g.object = entry.first;
      g.surface = s;
      g.copy.reset(dynamic_cast<KorCgControlPointSurface*>(s->clone()));
      g.normals = guard_normals(*s);
      surfaces.push_back(std::move(g));
    }
    for (KorScMeshEdgeIterator it(mesh); !it.done(); it.next()) {
      const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(it.current_item());
      if (!r || !r->object1 || !r->object2 || r->data.samples.empty()) continue;
      if (!info.srf_objects.contains(r->object1) && !info.srf_objects.contains(r->object2)) continue;
      GuardEdge e;
      e.edge = it.current_item();
      e.record = r;
      e.s1 = dynamic_cast<KorCgSurface*>(r->object1->get_working_entity());
      e.s2 = dynamic_cast<KorCgSurface*>(r->object2->get_working_entity());
      if (!e.s1 || !e.s2 || r->srf_edge_info1 < 1 || r->srf_edge_info1 > 4 || r->srf_edge_info2 < 1 ||
          r->srf_edge_info2 > 4)
        continue;
      e.before = guard_measure(e, gap_tol, angle_tol);
      edges.push_back(e);
    }
    active = true;
  }
  // The surfaces of edges left worse and the surfaces folded.
  std::vector<GuardSurface*> offenders(GuardFigures& worst) {
    std::vector<GuardSurface*> out;
    const auto add = [&](GuardSurface* g) {
      if (g && !g->restored && std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    };
    for (const GuardEdge& e : edges) {
      const GuardFigures after = guard_measure(e, gap_tol, angle_tol);
      worst.gap = std::max(worst.gap, after.gap);
      worst.angle = std::max(worst.angle, after.angle);
      worst.curvature = std::max(worst.curvature, after.curvature);
      if (!guard_worse(e.before, after)) continue;
      add(find(e.s1));
      add(find(e.s2));
    }
    for (GuardSurface& g : surfaces)
      if (!g.restored && guard_folded(g)) add(&g);
    return out;
  }
  // How far the present surfaces are from the targets: the number of edges
  // off a level their records ask for (a folded surface counts as many as
  // all edges), then the largest figure.
  std::pair<int, double> score() const {
    int off = 0;
    double largest = 0.0;
    for (const GuardEdge& e : edges) {
      const GuardFigures f = guard_measure(e, gap_tol, angle_tol);
      const double m = std::max({f.gap, f.angle, f.curvature});
      if (m > 1.0 || f.turned) ++off;
      largest = std::max(largest, m);
    }
    for (const GuardSurface& g : surfaces)
      if (guard_folded(g)) off += static_cast<int>(edges.size()) + 1;
    return {off, largest};
  }
  static void restore(GuardSurface& g) {
    if (auto* spline = dynamic_cast<KorCgSplineSurface*>(g.surface))
      *spline = *dynamic_cast<const KorCgSplineSurface*>(g.copy.get());
    else if (auto* bezier = dynamic_cast<KorCgBezierSurface*>(g.surface))
      *bezier = *dynamic_cast<const KorCgBezierSurface*>(g.copy.get());
    g.restored = true;
  }
};

// Whether a surface's normal turned over or collapsed against another's
// somewhere on a grid finer than the safety net's (the corner step moves
// control points next to corners, where a fold can stay between the safety
// net's points).
bool srf_corners_folded(const KorCgSurface& before, const KorCgSurface& after) {
  const KorUVPar lo = after.uv_min(), hi = after.uv_max();
  for (int i = 0; i <= kCornerFoldGrid; ++i)
    for (int j = 0; j <= kCornerFoldGrid; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / kCornerFoldGrid,
                        lo.v() + (hi.v() - lo.v()) * j / kCornerFoldGrid);
      KorCgSurfaceJet a, b;
      before.evaluate_jet(uv, a, 1);
      after.evaluate_jet(uv, b, 1);
      const Kor3dVector na = a.du() * a.dv(), nb = b.du() * b.dv();
      if (!(na.length() > 0.0)) continue;
      if (!((na % nb) > 0.0) || nb.length() < 1e-3 * na.length()) return true;
    }
  return false;
}

// The corners of the drawn-in neighbours made exact: their points, tangent
// planes and curvature those of the pieces that hold there. The solve then
// settles the edges around them with those control points held; kept unless
// an edge comes out further off its levels than before, and tried a second
// time with more room next to the corners if so. False where the corners
// stay off (the surfaces are then as the pass had them before this step). (A
// pass that draws none in, as when pieces are joined to a plane, leaves its
// corners to the solve.)
bool srf_pass_exact_corners(KorScMesh* mesh, const KorDMTopoAdjustInfo& info, const PassGuard& guard) {
  if (!mesh || info.second_slot() || info.drawn_in_objects.is_empty()) return true;
  const std::pair<int, double> score = guard.active ? guard.score() : std::pair<int, double>(0, 0.0);
  // Nothing to do where every edge meets its levels and every corner is met.
  if (guard.active && score.first == 0 && kor_topo_detail::srf_network_corners_met(mesh, info)) return true;
  std::vector<std::pair<KorCgSplineSurface*, std::unique_ptr<KorCgSplineSurface>>> kept;
  for (const auto& entry : info.drawn_in_objects)
    if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
      kept.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool set = false;
    const auto corners = [&] {
      kor_topo_detail::SrfNetworkHeld held = kor_topo_detail::srf_network_corners(mesh, info, attempt);
      set = !held.empty();
      return held;
    };
    (void)kor_topo_detail::srf_network_close(mesh, info, kNetworkRounds, nullptr, corners);
    if (!set || !guard.active) return true;
    const std::pair<int, double> now = guard.score();
    // Against the surfaces as the pass found them.
    bool folded = false;
    for (const GuardSurface& g : guard.surfaces) folded = folded || srf_corners_folded(*g.copy, *g.surface);
    if (!folded && now.first <= score.first && now.second <= std::max(score.second, 1.0) * kGuardFactor) return true;
    for (auto& k : kept) *k.first = *k.second;
  }
  return kor_topo_detail::srf_network_corners_met(mesh, info);
}

}  // namespace

bool KorDMTopo::adjust_srf(const KorDMTopoAdjustInfo& info) {
  // The pass may not leave a shared edge worse than it found it nor fold a
  // surface: the surfaces that do so get their input back (first those of
  // the offending edges, then, as long as an edge stays worse, the whole pass)
  // and the pass answers false with a report of the level it reached.
  PassGuard guard;
  guard.start(surface_topo(), info, match_tolerance(0), match_tolerance(1));
  // The neighbours as they were before the pass, where the solve below
  // starts: the safety net's copies, or copies of their own without it.
  std::vector<std::pair<const KorDMObject*, std::unique_ptr<KorCgSplineSurface>>> own_copies;
  if (!guard.active && !info.second_slot())
    for (const auto& entry : info.drawn_in_objects)
      if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
        own_copies.emplace_back(entry.first, std::make_unique<KorCgSplineSurface>(*s));
  const auto before = [&](const KorDMObject* o) -> const KorCgSplineSurface* {
    if (!info.drawn_in_objects.contains(const_cast<KorDMObject*>(o))) return nullptr;
    for (const GuardSurface& g : guard.surfaces)
      if (g.object == o) return dynamic_cast<const KorCgSplineSurface*>(g.copy.get());
    for (const auto& c : own_copies)
      if (c.first == o) return c.second.get();
    return nullptr;
  };
  const bool result = adjust_srf_steps(info);
  // Where the edges' rows leave an edge off its levels, the drawn-in
  // neighbours are solved for together from where they started; the better
  // of the two results stays.
  const std::pair<int, double> rows_score =
      guard.active ? guard.score() : std::pair<int, double>(1, std::numeric_limits<double>::infinity());
  if (rows_score.first > 0) {
    std::vector<std::pair<KorCgSplineSurface*, std::unique_ptr<KorCgSplineSurface>>> rows_result;
    for (const auto& entry : info.drawn_in_objects)
      if (auto* s = entry.first ? dynamic_cast<KorCgSplineSurface*>(entry.first->get_working_entity()) : nullptr)
        rows_result.emplace_back(s, std::make_unique<KorCgSplineSurface>(*s));
    const bool moved = kor_topo_detail::srf_network_close(surface_topo(), info, kNetworkRounds, before);
    if (moved && guard.active && guard.score() > rows_score)
      for (auto& r : rows_result) *r.first = *r.second;
  }
  const bool corners = srf_pass_exact_corners(surface_topo(), info, guard);
  if (!guard.active) return result;
  GuardFigures reached;
  std::vector<GuardSurface*> offenders = guard.offenders(reached);
  if (offenders.empty()) {
    if (corners) return result;
    // The edges hold, but the pieces at a corner do not share its point and
    // normal exactly: reported, and the pass answers false.
    double point = 0.0, normal = 0.0;
    kor_topo_detail::srf_network_corner_spread(surface_topo(), info, point, normal);
    qrt_soft_assertion(kSrfConnectSource, kAtPassCornersOff);
    char text[256];
    std::snprintf(text, sizeof text,
                  "surface pass: the corners could not be made exact without leaving an edge off its levels; "
                  "their points within %.3g, normals within %.3g rad\n",
                  point, normal);
    trace(text);
    return false;
  }
  int held = 0;
  for (int round = 0; round < 2 && !offenders.empty(); ++round) {
    for (GuardSurface* g : offenders) PassGuard::restore(*g);
    held += static_cast<int>(offenders.size());
    GuardFigures unused;
    offenders = guard.offenders(unused);
  }
  char text[256];
  if (offenders.empty()) {
    qrt_soft_assertion(kSrfConnectSource, kAtPassSurfacesHeld);
    std::snprintf(text, sizeof text,
                  "surface pass: %d surface(s) kept as they were; the pass reached gap %.3g, angle %.3g rad, "
                  "curvature %.3g\n",
                  held, reached.gap * guard.gap_tol, reached.angle * guard.angle_tol,
                  reached.curvature * kGuardCurvature);
  } else {
    for (GuardSurface& g : guard.surfaces)
      if (!g.restored) PassGuard::restore(g);
    qrt_soft_assertion(kSrfConnectSource, kAtPassReverted);
    std::snprintf(text, sizeof text,
                  "surface pass undone: it reached gap %.3g, angle %.3g rad, curvature %.3g and left an edge "
                  "worse or a surface folded\n",
                  reached.gap * guard.gap_tol, reached.angle * guard.angle_tol, reached.curvature * kGuardCurvature);
  }
  trace(text);
  return false;
}

bool KorDMTopo::adjust_srf_steps(const KorDMTopoAdjustInfo& info) {
  // The corners first, then the edges (which read the corners), then the
  // objects' adjusters impose the edges' rows. An outer edge that requires
  // nothing of its side leaves that side no rows to impose; its rows matter
  // only when another edge of the same side stripe imposes rows through it,
  // so it is adjusted after the others and only then (the edges of a pass do
  // not read one another's records).
  const bool second_slot = info.second_slot();
  for (const auto& entry : info.srf_vertices) adjust_srf_vertex(entry.first, second_slot);
  std::vector<KorScEdge*> deferred;
  for (const auto& entry : info.srf_edges) {
    if (srf_edge_imposes_nothing(entry.first, second_slot))
      deferred.push_back(entry.first);
    else
      adjust_srf_edge(entry.first, second_slot);
  }
  for (KorScEdge* edge : deferred)
    if (srf_stripe_takes_rows(edge, info)) adjust_srf_edge(edge, second_slot);
  bool result = true;
  for (const auto& entry : info.srf_objects) {
    // Only the neighbours drawn in may get knots: the objects the caller
    // changes keep their nets.
    auto* adjuster = entry.first ? dynamic_cast<KorDMSrfTopoAdjust*>(entry.first->get_topo_adjuster()) : nullptr;
    if (adjuster) adjuster->set_may_refine(info.drawn_in_objects.contains(entry.first));
    if (!adjust_object(entry.first, info.second_slot())) result = false;
    if (adjuster) adjuster->set_may_refine(false);
  }
  return result;
}
