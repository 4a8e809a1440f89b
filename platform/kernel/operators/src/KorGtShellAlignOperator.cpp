// KorGtShellAlignOperator: alignment of spline faces at shared whole sides by
// moving control points, with the measured moves, gaps and angles.
#include "KorGtShellAlignOperator.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "KelCgDist.h"
#include "KorBr.h"
#include "KorBrOperations.h"
#include "KorBtCopyFactory.h"
#include "KorBtModelSupport.h"
#include "KorBtOperator.h"
#include "KorCgSplineSurface.h"

namespace {
// Samples per aligned edge when gaps and angles are measured.
constexpr int kMeasureSamples = 33;

// One side of a spline face's control net: the boundary row, the row next to
// it, and the scale of the cross derivative at the side (degree over the knot
// span next to the side).
struct NetSide {
  KorCgSplineSurface* surface = nullptr;
  int side = 0;  // 1 v = vmin, 2 u = umax, 3 v = vmax, 4 u = umin
  std::size_t count = 0;
  double cross_scale = 0.0;
  // (i, j) of row `row` (0 boundary, 1 next) at position k along the side.
  void index(int row, std::size_t k, std::size_t& i, std::size_t& j) const {
    const std::size_t nu = surface->n_control_points_u(), nv = surface->n_control_points_v();
    switch (side) {
      case 1:
        i = k, j = static_cast<std::size_t>(row);
        break;
      case 3:
        i = k, j = nv - 1 - static_cast<std::size_t>(row);
        break;
      case 4:
        i = static_cast<std::size_t>(row), j = k;
        break;
      default:
        i = nu - 1 - static_cast<std::size_t>(row), j = k;
        break;
    }
  }
  Kor3dPoint point(int row, std::size_t k) const {
    std::size_t i = 0, j = 0;
    index(row, k, i, j);
    return surface->control_point(i, j);
  }
  void set(int row, std::size_t k, const Kor3dPoint& p) {
    std::size_t i = 0, j = 0;
    index(row, k, i, j);
    surface->set_control_point(i, j, p);
  }
};

// The net side of the face that the directed edge runs along; false for a
// layout that alignment does not handle (trimmed or rational face, an edge
// on part of a side, a net too small).
bool net_side(const KorBrDirEdge* d, NetSide& out) {
  const KorBrFace* f = d->face();
  if (!f || !f->natural_boundary()) return false;
  auto* s = dynamic_cast<KorCgSplineSurface*>(f->geometry());
  const KorBrSurfaceCurve* c = d->surface_curve(0);
  if (!s || s->is_rational() || !c) return false;
  int side = 0;
  bool reversed = false;
  if (!c->is_natural_boundary(side, reversed)) return false;
  const bool along_u = side == 1 || side == 3;
  const KorSbQrtBSpline& cross = along_u ? s->basis_v() : s->basis_u();
  const std::size_t n_cross = along_u ? s->n_control_points_v() : s->n_control_points_u();
  if (n_cross < 2) return false;
  const double* t = cross.knots();
  const int p = cross.degree();
  const std::size_t n = n_cross;
  const bool at_start = side == 1 || side == 4;
  const double span = at_start ? t[p + 1] - t[1] : t[n + p - 1] - t[n - 1];
  if (!(span > 0.0)) return false;
  out.surface = s;
  out.side = side;
  out.count = along_u ? s->n_control_points_u() : s->n_control_points_v();
  out.cross_scale = p / span;
  return true;
}

// Largest gap and normal angle between the two faces along the edge.
void measure_edge(const KorBrDirEdge* a, const KorBrDirEdge* b, double& gap, double& angle) {
  const KorCgSurface* sa = a->face()->geometry();
  const KorCgSurface* sb = b->face()->geometry();
  for (int k = 0; k < kMeasureSamples; ++k) {
    const KorUVPar uva = a->surface_curve(0)->uv(a->interval().param(k / (kMeasureSamples - 1.0)));
    Kor3dPoint pa;
    Kor3dVector ua, va;
    sa->evaluate(uva, &pa, &ua, &va);
    KorUVPar uvb;
    double d = 0.0;
    if (KelCgSrfDistPt(sb, pa, 1e-12, uvb, d).failed()) continue;
    Kor3dPoint pb;
    Kor3dVector ub, vb;
    sb->evaluate(uvb, &pb, &ub, &vb);
    gap = std::max(gap, d);
    const Kor3dVector na = (ua * va).normalized(), nb = (ub * vb).normalized();
    angle = std::max(angle, std::acos(std::min(1.0, std::fabs(na % nb))));
  }
}
}  // namespace

KorGtShellAlignOperator::KorGtShellAlignOperator() = default;

KorGtShellAlignOperator::~KorGtShellAlignOperator() {
  release_copy();
}

void KorGtShellAlignOperator::release_copy() {
  korbt_detail::release(copy_);
  copy_ = nullptr;
  done_ = false;
  max_move_ = max_gap_ = max_angle_ = 0.0;
  n_aligned_ = 0;
}

void KorGtShellAlignOperator::set_shell(KorBrShell* shell, bool work_on_copy) {
  release_copy();
  shell_ = shell;
  work_on_copy_ = work_on_copy;
}

void KorGtShellAlignOperator::clear() {
  release_copy();
  shell_ = nullptr;
}

KorBrShell* KorGtShellAlignOperator::get_result_shell() const {
  if (!done_) return nullptr;
  return work_on_copy_ ? copy_ : shell_;
}

KorResult KorGtShellAlignOperator::get_input_model(KorBrContainer* container) const {
  return korbt_detail::copy_input(shell_, "Shell", container);
}

KorResult KorGtShellAlignOperator::get_result_model(KorBrContainer* container) const {
  return korbt_detail::add_result(get_result_shell(), container);
}

KorResult KorGtShellAlignOperator::perform_operation() {
  const bool keep_shell = shell_ != nullptr;
  release_copy();
  if (!keep_shell) return KorBtErr::make_result(2, KorBtErr::NoInput, "no shell to align");
  if (quality_ > KorCg::C1)
    return KorBtErr::make_result(
        2, KorBtErr::NotSupported,
        "alignment quality " + std::to_string(static_cast<int>(quality_)) + " is above C1 and is not handled");
  KorBrShell* work = shell_;
  if (work_on_copy_) {
    KorBtCopyFactory copier;
    copy_ = copier.make_copy(shell_);
    if (!copy_) return KorBtErr::make_result(2, KorBtErr::InvalidInput, "the shell cannot be copied");
    korbt_detail::hold(copy_);
    work = copy_;
  }
  done_ = true;
  if (quality_ == KorCg::DC) return KorResult();

  KorResult result;
  int skipped = 0;
  KorArray<KorBrFace*> changed;
  KorArray<KorBrEdge*> edges;
  work->get_edges(edges);
  KorArray<const KorBrEdge*> aligned;
  for (KorBrEdge* e : edges) {
    if (e->n_diredges() != 2) continue;
    const KorBrDirEdge* da = e->diredge(0);
    const KorBrDirEdge* db = e->diredge(1);
    if (da->face() == db->face()) continue;
    NetSide a, b;
    if (!net_side(da, a) || !net_side(db, b) || a.count != b.count || a.surface == b.surface) {
      ++skipped;
      continue;
    }
    // B's row may run the other way along the side.
    const std::size_t n = a.count;
    const bool flip = a.point(0, 0).distance(b.point(0, 0)) > a.point(0, 0).distance(b.point(0, n - 1));
    auto kb = [flip, n](std::size_t k) { return flip ? n - 1 - k : k; };
    KorArray<Kor3dPoint> mid;
    for (std::size_t k = 0; k < n; ++k) {
      const Kor3dPoint p = (a.point(0, k) + b.point(0, kb(k))) * 0.5;
      max_move_ = std::max({max_move_, p.distance(a.point(0, k)), p.distance(b.point(0, kb(k)))});
      a.set(0, k, p);
      b.set(0, kb(k), p);
      mid.append(p);
    }
    if (quality_ == KorCg::G1 || quality_ == KorCg::C1) {
      // Cross vectors into the edge from A and out of it into B become
      // parallel with one ratio: the mean length ratio (G1) or the ratio of
      // the parameter speeds (C1, so that the cross derivatives match).
      double la = 0.0, lb = 0.0;
      for (std::size_t k = 0; k < n; ++k) {
        la += (mid[k] - a.point(1, k)).length();
        lb += (b.point(1, kb(k)) - mid[k]).length();
      }
      const double ratio = quality_ == KorCg::C1 ? a.cross_scale / b.cross_scale : lb / std::max(la, 1e-300);
      if (!(ratio > 0.0) || !std::isfinite(ratio)) {
        ++skipped;
        continue;
      }
      for (std::size_t k = 0; k < n; ++k) {
        const Kor3dVector va = mid[k] - a.point(1, k);
        const Kor3dVector vb = b.point(1, kb(k)) - mid[k];
        const Kor3dVector m = (va * ratio + vb) * 0.5;
        const Kor3dPoint qa = mid[k] - m * (1.0 / ratio), qb = mid[k] + m;
        max_move_ = std::max({max_move_, qa.distance(a.point(1, k)), qb.distance(b.point(1, kb(k)))});
        a.set(1, k, qa);
        b.set(1, kb(k), qb);
      }
    }
    for (KorBrFace* f : {da->face(), db->face()})
      if (!changed.contains(f)) changed.append(f);
    aligned.append(e);
    ++n_aligned_;
  }
  // The edges and vertices follow the moved surfaces.
  for (KorBrFace* f : changed) KorBr_replace_geometry(f, f->geometry(), true);
  for (const KorBrEdge* e : aligned) measure_edge(e->diredge(0), e->diredge(1), max_gap_, max_angle_);
  if (skipped > 0)
    result.merge(KorBtErr::make_result(1, KorBtErr::NotSupported,
                                       std::to_string(skipped) + " shared edges in layouts alignment does not handle"));
  return result;
}
