// The move function's step guard: after every drag step (the move applied
// and the topology readjusted) every surface the drag moves is checked for a
// fold: a normal turned against the surface's previous accepted state, a
// point where Su x Sv collapses, or a shared side whose two surfaces' normals
// no longer face the way they did at init; and for the shared sides, a gap
// wider than at the last accepted step (a readjustment that refused its pass
// leaves the dragged piece apart from its neighbours). A step that would fold
// or open a shared side is cut back to the largest part of it that does not
// (by bisection of the step between the last accepted displacement and the
// asked one), reported, and the drag goes on from there: neither is ever left
// as a result.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrFace.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorDMFuncMove.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMTopo.h"
#include "KorDMTopoUtils.h"

namespace {

constexpr const char* kMoveGuardSource = "kordmfuncmove";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtMoveStepCutBack = 3301;
constexpr int kAtMoveStepRestore = 3302;

// |Su x Sv| below this share of |Su| |Sv| counts as collapsed.
constexpr double kGuardCollapse = 1e-4;
// A step may turn a normal by at most 60 degrees (the cosine): a fold
// narrower than the samples turns the normals beside it further than that.
constexpr double kGuardTurn = 0.5;
// Neighbouring samples whose normals differ by more than about 14 degrees
// (the cosine) are refined by kGuardRefine - 1 points between them.
constexpr double kGuardSmooth = 0.97;
constexpr int kGuardRefine = 8;
// Bisection steps of a cut-back step (the step is found to 1/64 of its length).
constexpr int kGuardBisections = 6;
// Absolute part of the distance within which two sides coincide.
constexpr double kGuardSideAbsolute = 1e-9;
// A shared side may open by at most this share of the smaller surface's size
// beyond its gap at the last accepted step.
constexpr double kGuardGapGrowth = 1e-7;

KorCgSurface* move_guard_surface(const KorDMObject* object) {
  if (!object || !object->is_valid()) return nullptr;
  KorCgEntity* entity = object->get_working_entity();
  if (KorBrFace* face = KorBrFace::cast(entity)) return dynamic_cast<KorCgSurface*>(face->geometry());
  return dynamic_cast<KorCgSurface*>(entity);
}

// The uv of side `side` (0 v-min, 1 u-max, 2 v-max, 3 u-min) at fraction r.
KorUVPar guard_side_uv(const KorCgSurface& s, int side, double r) {
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  const double u = lo.u() + (hi.u() - lo.u()) * r, v = lo.v() + (hi.v() - lo.v()) * r;
  switch (side) {
    case 0:
      return KorUVPar(u, lo.v());
    case 1:
      return KorUVPar(hi.u(), v);
    case 2:
      return KorUVPar(u, hi.v());
    default:
      return KorUVPar(lo.u(), v);
  }
}

// Su x Sv at uv (zero where it collapses).
Kor3dVector guard_normal(const KorCgSurface& s, const KorUVPar& uv) {
  Kor3dPoint p;
  Kor3dVector su, sv;
  s.evaluate(uv, &p, &su, &sv);
  const Kor3dVector cross = su * sv;
  const double size = su.length() * sv.length();
  if (!(cross.length() > kGuardCollapse * size) || !std::isfinite(size)) return Kor3dVector();
  return cross / cross.length();
}

}  // namespace

struct KorDMFuncMove::StepGuard {
  // A moved surface and its normals on an m x m grid at the last accepted step.
  struct Piece {
    KorDMObject* object = nullptr;
    int m = 0;
    std::vector<Kor3dVector> normals;
    // The surface at the accepted step, and at the best part of a step being cut back.
    std::unique_ptr<KorCgSurface> accepted, candidate;
  };
  // Two sides that coincide at init, with the sign of their normals' product then.
  struct Pair {
    std::size_t a = 0, b = 0;
    int side_a = 0, side_b = 0, samples = 0;
    bool reversed = false;
    double sign = 1.0;
    // The widest distance between the sides at the last accepted step, and
    // how much more a step may open them.
    double gap = 0.0, slack = 0.0;
  };
  std::vector<Piece> pieces;
  std::vector<Pair> pairs;
  Kor3dVector accepted_diff;
  double accepted_offset = 0.0;
  bool active = false;
  double last_fraction = 1.0;
  int cut_backs = 0;
};

namespace {

void guard_sample(const KorCgSurface& s, int m, std::vector<Kor3dVector>& normals) {
  normals.assign(static_cast<std::size_t>(m * m), Kor3dVector());
  const KorUVPar lo = s.uv_min(), hi = s.uv_max();
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / (m - 1), lo.v() + (hi.v() - lo.v()) * j / (m - 1));
      normals[static_cast<std::size_t>(j * m + i)] = guard_normal(s, uv);
    }
}

std::unique_ptr<KorCgSurface> guard_copy(const KorCgSurface* s) {
  return std::unique_ptr<KorCgSurface>(s ? dynamic_cast<KorCgSurface*>(s->clone()) : nullptr);
}

// The widest distance between two sides at `samples` points along them.
double guard_side_gap(const KorCgSurface& sa, int side_a, const KorCgSurface& sb, int side_b, int samples,
                      bool reversed) {
  double gap = 0.0;
  for (int k = 0; k < samples; ++k) {
    const double r = k / (samples - 1.0);
    gap = std::max(gap, sa.position(guard_side_uv(sa, side_a, r))
                            .distance(sb.position(guard_side_uv(sb, side_b, reversed ? 1.0 - r : r))));
  }
  return gap;
}

}  // namespace

void KorDMFuncMove::StepGuardDeleter::operator()(StepGuard* guard) const {
  delete guard;
}

void KorDMFuncMove::start_step_guard(const KorArray<KorDMObject*>& moved) {
  if (!guard_) guard_.reset(new StepGuard);
  StepGuard& g = *guard_;
  g = StepGuard();
  // The surfaces the step may change: the moved ones, and every surface of
  // the object set (the readjustment may reach beyond the neighbours it
  // draws in, along the free sides of the pieces it changes).
  KorArray<KorDMObject*> objects = moved;
  if (const KorDMModify* modifier = get_modifier())
    if (const auto* set = modifier->get_objects(object_type_))
      for (const auto& entry : *set) objects.append(entry.first);
  for (KorDMObject* object : objects) {
    const KorCgSurface* s = move_guard_surface(object);
    if (!s) continue;
    if (std::any_of(g.pieces.begin(), g.pieces.end(),
                    [object](const StepGuard::Piece& p) { return p.object == object; }))
      continue;
    StepGuard::Piece piece;
    piece.object = object;
    // Two samples per row of the net (up to 16 rows), at least 13.
    std::size_t rows = 4;
    if (const auto* net = dynamic_cast<const KorCgControlPointSurface*>(s))
      rows = std::max(net->n_control_points_u(), net->n_control_points_v());
    piece.m = static_cast<int>(std::clamp<std::size_t>(2 * rows + 1, 13, 33));
    guard_sample(*s, piece.m, piece.normals);
    piece.accepted = guard_copy(s);
    g.pieces.push_back(std::move(piece));
  }
  // Sides that coincide (ends and middle within a thousandth of the smaller
  // surface's size), and how their normals face each other.
  for (std::size_t a = 0; a < g.pieces.size(); ++a)
    for (std::size_t b = a + 1; b < g.pieces.size(); ++b) {
      const KorCgSurface& sa = *move_guard_surface(g.pieces[a].object);
      const KorCgSurface& sb = *move_guard_surface(g.pieces[b].object);
      const double tol =
          1e-3 * std::min(sa.bbox().diagonal().length(), sb.bbox().diagonal().length()) + kGuardSideAbsolute;
      for (int side_a = 0; side_a < 4; ++side_a)
        for (int side_b = 0; side_b < 4; ++side_b) {
          auto at_a = [&](double r) { return sa.position(guard_side_uv(sa, side_a, r)); };
          auto at_b = [&](double r) { return sb.position(guard_side_uv(sb, side_b, r)); };
          bool reversed = false;
          if (at_a(0.0).distance(at_b(0.0)) <= tol && at_a(1.0).distance(at_b(1.0)) <= tol)
            reversed = false;
          else if (at_a(0.0).distance(at_b(1.0)) <= tol && at_a(1.0).distance(at_b(0.0)) <= tol)
            reversed = true;
          else
            continue;
          if (at_a(0.5).distance(at_b(0.5)) > tol || at_a(0.0).distance(at_a(1.0)) <= tol) continue;
          const int samples = std::max(g.pieces[a].m, g.pieces[b].m);
          double sum = 0.0;
          for (int k = 0; k < samples; ++k) {
            const double r = k / (samples - 1.0);
            sum += guard_normal(sa, guard_side_uv(sa, side_a, r)) %
                   guard_normal(sb, guard_side_uv(sb, side_b, reversed ? 1.0 - r : r));
          }
          if (std::fabs(sum) < 0.5 * samples) continue;
          const double gap = guard_side_gap(sa, side_a, sb, side_b, samples, reversed);
          const double slack = kGuardGapGrowth * (tol - kGuardSideAbsolute) / 1e-3 + kGuardSideAbsolute;
          g.pairs.push_back(
              StepGuard::Pair{a, b, side_a, side_b, samples, reversed, sum > 0.0 ? 1.0 : -1.0, gap, slack});
        }
    }
  g.active = true;
}

bool KorDMFuncMove::step_folds() const {
  if (!guard_ || !guard_->active) return false;
  const StepGuard& g = *guard_;
  // Whole turns of a rotation may turn a surface over without a fold: only
  // collapse and the sides are checked then.
  const bool own_orientation = move_mode_ != 6;
  std::vector<Kor3dVector> now;
  for (const StepGuard::Piece& piece : g.pieces) {
    const KorCgSurface* s = move_guard_surface(piece.object);
    if (!s) continue;
    guard_sample(*s, piece.m, now);
    for (std::size_t k = 0; k < now.size(); ++k) {
      if (piece.normals[k].geom_zero()) continue;  // collapsed before: not this step's doing
      if (now[k].geom_zero()) return true;
      if (own_orientation && now[k] % piece.normals[k] <= kGuardTurn) return true;
    }
    // Where the normal turns fast between two samples, the samples say
    // little of the points between them: those are checked as well, against
    // the accepted surface at the same place.
    const KorCgSurface* before = piece.accepted.get();
    if (!before) continue;
    const KorUVPar lo = s->uv_min(), hi = s->uv_max();
    const int m = piece.m;
    auto uv_at = [&](double i, double j) {
      return KorUVPar(lo.u() + (hi.u() - lo.u()) * i / (m - 1), lo.v() + (hi.v() - lo.v()) * j / (m - 1));
    };
    for (int j = 0; j < m; ++j)
      for (int i = 0; i < m; ++i)
        for (int dir = 0; dir < 2; ++dir) {
          const int i2 = i + (dir == 0 ? 1 : 0), j2 = j + (dir == 1 ? 1 : 0);
          if (i2 >= m || j2 >= m) continue;
          const Kor3dVector& a = now[static_cast<std::size_t>(j * m + i)];
          const Kor3dVector& b = now[static_cast<std::size_t>(j2 * m + i2)];
          if (a % b > kGuardSmooth) continue;
          for (int k = 1; k < kGuardRefine; ++k) {
            const double f = k / static_cast<double>(kGuardRefine);
            const KorUVPar uv = uv_at(i + f * (i2 - i), j + f * (j2 - j));
            const Kor3dVector was = guard_normal(*before, uv);
            if (was.geom_zero()) continue;
            const Kor3dVector n = guard_normal(*s, uv);
            if (n.geom_zero() || (own_orientation && n % was <= kGuardTurn)) return true;
          }
        }
  }
  for (const StepGuard::Pair& pair : g.pairs) {
    const KorCgSurface* sa = move_guard_surface(g.pieces[pair.a].object);
    const KorCgSurface* sb = move_guard_surface(g.pieces[pair.b].object);
    if (!sa || !sb) continue;
    for (int k = 0; k < pair.samples; ++k) {
      const double r = k / (pair.samples - 1.0);
      const double facing = guard_normal(*sa, guard_side_uv(*sa, pair.side_a, r)) %
                            guard_normal(*sb, guard_side_uv(*sb, pair.side_b, pair.reversed ? 1.0 - r : r));
      if (facing * pair.sign <= kGuardTurn) return true;
    }
    if (guard_side_gap(*sa, pair.side_a, *sb, pair.side_b, pair.samples, pair.reversed) > pair.gap + pair.slack)
      return true;
  }
  return false;
}

void KorDMFuncMove::accept_step() {
  if (!guard_ || !guard_->active) return;
  StepGuard& g = *guard_;
  g.accepted_diff = data_->diff;
  g.accepted_offset = data_->offset;
  for (StepGuard::Piece& piece : g.pieces)
    if (const KorCgSurface* s = move_guard_surface(piece.object)) {
      guard_sample(*s, piece.m, piece.normals);
      piece.accepted = guard_copy(s);
    }
  for (StepGuard::Pair& pair : g.pairs) {
    const KorCgSurface* sa = move_guard_surface(g.pieces[pair.a].object);
    const KorCgSurface* sb = move_guard_surface(g.pieces[pair.b].object);
    if (sa && sb) pair.gap = guard_side_gap(*sa, pair.side_a, *sb, pair.side_b, pair.samples, pair.reversed);
  }
}

void KorDMFuncMove::guarded_adjust(bool references) {
  KorDMTopo* topo = topo_for(references);
  auto readjust = [&]() {
    if (topo) adjust_aux(*topo, adjust_info_, object_adjust_infos_);
  };
  readjust();
  if (!guard_ || !guard_->active) return;
  StepGuard& g = *guard_;
  g.last_fraction = 1.0;
  if (!step_folds()) {
    accept_step();
    return;
  }
  // The largest part of the step from the accepted displacement that does
  // not fold, found by bisection. The readjustment need not give the same
  // result twice for the same displacement (it starts from the geometry it
  // finds), so the geometry of the best part checked is kept as it was
  // checked and put back at the end; without one, the accepted step is.
  const Kor3dVector asked_diff = data_->diff;
  const double asked_offset = data_->offset;
  auto set_part = [&](double t) {
    data_->diff = g.accepted_diff + (asked_diff - g.accepted_diff) * t;
    data_->offset = g.accepted_offset + (asked_offset - g.accepted_offset) * t;
  };
  double held = 0.0, folded = 1.0;
  for (int k = 0; k < kGuardBisections; ++k) {
    const double t = 0.5 * (held + folded);
    set_part(t);
    apply_modification();
    readjust();
    if (step_folds()) {
      folded = t;
      continue;
    }
    held = t;
    for (StepGuard::Piece& piece : g.pieces) piece.candidate = guard_copy(move_guard_surface(piece.object));
  }
  set_part(held);
  for (StepGuard::Piece& piece : g.pieces) {
    KorCgSurface* s = move_guard_surface(piece.object);
    const KorCgSurface* kept = held > 0.0 ? piece.candidate.get() : piece.accepted.get();
    if (s && kept && update_qrt_surface_from_qrt_surface(s, kept, false).failed())
      qrt_soft_assertion(kMoveGuardSource, kAtMoveStepRestore);
    piece.candidate.reset();
  }
  if (move_mode_ == 6) last_angle_ = data_->offset;
  g.last_fraction = held;
  ++g.cut_backs;
  qrt_soft_assertion(kMoveGuardSource, kAtMoveStepCutBack);
  accept_step();
}

double KorDMFuncMove::last_step_fraction() const {
  return guard_ ? guard_->last_fraction : 1.0;
}

int KorDMFuncMove::cut_back_steps() const {
  return guard_ ? guard_->cut_backs : 0;
}
