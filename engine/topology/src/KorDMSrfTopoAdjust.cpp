// The surface adjusters: faces and stripes of a surface or trimmed face, the
// alignment of an untrimmed surface's boundary rows to its stripes and the
// displacement fit of a trimmed face.
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMApprox.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMStripe.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorGtSurfaceEdgeAlign.h"
#include "KorMatrix.h"
#include "KorSb.h"
#include "KorSbQrtBSpline.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSrfAdjustOtherKind = 1871;
constexpr int kAtSurfaceAdjustNotSurface = 1893;
constexpr int kAtReplaceFaceNoAttribute = 1929;
constexpr int kAtReplaceFaceCreateFailed = 1946;
constexpr int kAtAlignRefused = 2011;
constexpr int kAtAlignNoControlPoints = 2017;
constexpr int kAtFaceAdjustNotFace = 2163;
constexpr int kAtFaceFitFailed = 2288;

// The displacement fit of a trimmed face: the most refinements of a net too
// coarse for its rows, the most poles a direction may reach by them, and the
// most samples between two of a stripe's own.
constexpr int kFaceFitRefinements = 3;
constexpr std::size_t kFaceFitMostPoles = 24;
constexpr int kFaceFitMostBetween = 24;
constexpr double kFaceFitTolerance = KorDMSrfTopoAdjustFace::kFitTolerance;
// The largest turn of a face's normal a displacement may give it anywhere
// inside the face (60 degrees), checked on a grid of this many spans.
constexpr double kFaceFitMostTurn = 1.0471975511965976;
constexpr int kFaceFitTurnGrid = 16;
// The largest angle between the rows' tangent plane and the fit's where the
// fit takes the rows' positions alone (between their samples).
constexpr double kFaceFitMostWaver = KorDMSrfTopoAdjustFace::kFitMostWaver;
constexpr double kFaceFitSmoothing[] = {1e-6, 1e-9};

constexpr const char* kSrfAdjustSource = "kordmtopo_utils";

// The slot's surface: a face gives its surface.
KorCgSurface* adjust_slot_surface(const KorDMObject* object, bool second_slot) {
  if (!object) return nullptr;
  KorCgEntity* entity = second_slot ? object->get_stored_entity() : object->get_working_entity();
  if (KorBrFace* face = KorBrFace::cast(entity)) return face->geometry();
  return dynamic_cast<KorCgSurface*>(entity);
}

// The affine map s = a q + b from a stripe's strip parameter q to its side
// parameter s, when every sample lies on one (a side of one edge, or of
// edges whose rows join without a kink in the parameter).
bool adjust_strip_map(const KorDMStripe& stripe, double& a, double& b) {
  const KorArray<double>& s = stripe.sample_params();
  const KorArray<double>& q = stripe.sample_strip_params();
  const std::size_t n = s.size();
  if (n < 2 || q.size() != n || q[n - 1] == q[0]) return false;
  a = (s[n - 1] - s[0]) / (q[n - 1] - q[0]);
  b = s[0] - a * q[0];
  const double tol = 1e-9 * std::fabs(s[n - 1] - s[0]);
  for (std::size_t i = 0; i < n; ++i)
    if (!(std::fabs(a * q[i] + b - s[i]) <= tol)) return false;
  return a != 0.0 && std::isfinite(a) && std::isfinite(b);
}

void adjust_refine_to(KorCgSplineSurface& surface, int direction, const KorSbQrtBSpline& target, double tol);

// With `refine`, refines the surface along one direction (0 u, 1 v) so that
// its basis holds the row curves of the stripes on the two sides along it
// (the geometry stays as it is); with fewer than `least` coefficients the
// longest spans are halved until it has them (the rows that the sides across
// this direction impose then leave free control points between them). Then
// gives the sides with rows twice the samples of the basis, with their strip
// parameters: between samples of the basis's own density the least-squares
// alignment leaves the rows free to wave. Sides whose rows do not map
// affinely onto the side keep the surface and the samples as they are in
// that direction.
void adjust_refine_direction(KorCgSplineSurface& surface, KorDMStripe* stripes[2], int direction,
                             KorArray<double>& samples, KorArray<double> strip_params[2], std::size_t least,
                             bool refine) {
  const KorSbQrtBSpline& own = direction == 0 ? surface.basis_u() : surface.basis_v();
  KorSbQrtBSpline target = own;
  double maps[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  bool any = false;
  for (int k = 0; k < 2; ++k) {
    const KorDMStripe* stripe = stripes[k];
    if (!stripe || stripe->highest_row() < 0) continue;
    if (!adjust_strip_map(*stripe, maps[k][0], maps[k][1])) return;
    const auto* row = dynamic_cast<const KorCgControlPointCurve*>(stripe->curve(0));
    if (!row || row->is_rational()) return;
    KorSbQrtBSpline mapped = row->basis();
    if (!mapped.is_valid() || !mapped.is_clamped()) return;
    const double a = maps[k][0], b = maps[k][1];
    double from = a * mapped.start_param() + b, to = a * mapped.end_param() + b;
    if (a < 0.0) {
      mapped.reverse();
      std::swap(from, to);
    }
    if (!mapped.reparametrize(from, to).ok()) return;
    KorSbQrtBSpline both;
    if (!kor_topo_detail::union_basis(target, mapped, both)) return;
    target = both;
    any = true;
  }
  if (!any) return;
  const double tol = 1e-7 * (own.end_param() - own.start_param());
  kor_topo_detail::halve_spans(target, least);
  if (refine && !target.equals(own, tol)) adjust_refine_to(surface, direction, target, tol);
  const KorSbQrtBSpline& basis = direction == 0 ? surface.basis_u() : surface.basis_v();
  KorArray<double> params;
  korsb_approx_param(basis, params, 2);
  for (int k = 0; k < 2; ++k) {
    if (!stripes[k] || stripes[k]->highest_row() < 0) continue;
    strip_params[k].clear();
    for (double t : params) strip_params[k].append((t - maps[k][1]) / maps[k][0]);
  }
  samples = params;
}

// Raises the degree of the surface along the direction and inserts the
// breakpoints it lacks of `target`; each step keeps the geometry.
void adjust_refine_to(KorCgSplineSurface& surface, int direction, const KorSbQrtBSpline& target, double tol) {
  const KorSbQrtBSpline& own = direction == 0 ? surface.basis_u() : surface.basis_v();
  const KorSurfaceParDir dir = direction == 0 ? KorDirU : KorDirV;
  KorCgSplineSurface& refined = surface;
  if (target.degree() > own.degree()) {
    const KorResult raised =
        direction == 0 ? refined.change_degree_u(target.degree()) : refined.change_degree_v(target.degree());
    if (!raised.ok()) return;
  }
  for (std::size_t i = 1; i + 1 < target.n_bp(); ++i) {
    const KorSbQrtBSpline& now = direction == 0 ? refined.basis_u() : refined.basis_v();
    const long at = now.find_bp(target.bp_val(i), tol);
    const double value = at >= 0 ? now.bp_val(static_cast<std::size_t>(at)) : target.bp_val(i);
    const int has = at >= 0 ? now.bp_mult(static_cast<std::size_t>(at)) : 0;
    if (has < target.bp_mult(i) && !refined.insert_bp(dir, value, target.bp_mult(i) - has).ok()) return;
  }
}

void link_cyclic(KorArray<KorDMStripe*>& stripes, std::size_t first, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k)
    stripes[first + k]->set_neighbours(stripes[first + (k + count - 1) % count], stripes[first + (k + 1) % count]);
}

}  // namespace

KorSbQrtBSpline* kor_topo_detail::face_boundary_row_basis(const KorCgEntity* entity) {
  const auto* curve = KorBrSurfaceCurve::cast(const_cast<KorCgEntity*>(entity));
  if (!curve || !curve->surface_ref() || curve->n_control_points() == 0) return nullptr;
  const KorSbQrtBSpline& own = curve->uv_curve().basis();
  if (!own.is_valid() || !own.is_clamped()) return nullptr;
  const std::unique_ptr<KorSbQrtBSpline> bu(base_u(curve->surface_ref())), bv(base_v(curve->surface_ref()));
  // The surface's spans the curve runs through, counted at every change.
  std::size_t crossed = 2;
  if (bu && bv) {
    const std::size_t steps = 64 * std::max<std::size_t>(own.n_bp(), 2);
    std::size_t last_u = 0, last_v = 0;
    for (std::size_t k = 0; k <= steps; ++k) {
      KorUVPar uv;
      curve->evaluate_uv(own.start_param() + (own.end_param() - own.start_param()) * k / steps, uv);
      if (!std::isfinite(uv.u()) || !std::isfinite(uv.v())) return nullptr;
      const std::size_t su = bu->segment(std::clamp(uv.u(), bu->start_param(), bu->end_param()), KorEvalFromRight);
      const std::size_t sv = bv->segment(std::clamp(uv.v(), bv->start_param(), bv->end_param()), KorEvalFromRight);
      if (k > 0) crossed += (su != last_u) + (sv != last_v);
      last_u = su;
      last_v = sv;
    }
  }
  const int degree = std::max(3, own.degree());
  KorArray<double> bps;
  KorArray<int> mults;
  for (std::size_t i = 0; i < own.n_bp(); ++i) {
    bps.append(own.bp_val(i));
    const bool end = i == 0 || i + 1 == own.n_bp();
    mults.append(end ? degree + 1 : std::min(degree, own.bp_mult(i) + degree - own.degree()));
  }
  auto* basis = new KorSbQrtBSpline(degree, bps, mults);
  if (!basis->is_valid()) {
    delete basis;
    return nullptr;
  }
  halve_spans(*basis, std::max<std::size_t>(8, 2 * crossed) + static_cast<std::size_t>(degree));
  return basis;
}

// ---- base ----------------------------------------------------------------------------------

KorDMSrfTopoAdjust::KorDMSrfTopoAdjust(KorDMObject* object) : KorDMTopoAdjust(object) {
  if (!object || !object->is_gen_surface()) qrt_soft_assertion(kSrfAdjustSource, kAtSrfAdjustOtherKind);
}

KorDMSrfTopoAdjust::~KorDMSrfTopoAdjust() {
  delete_stripes();
}

void KorDMSrfTopoAdjust::delete_stripes() {
  for (KorDMStripe* s : stripes_) delete s;
  stripes_.clear();
}

void KorDMSrfTopoAdjust::set_view_info(KorDiDraw* view, KorDM::ViewLevel level) {
  view_ = view;
  view_level_ = level;
  for (KorDMStripe* s : stripes_)
    if (s) s->set_view_info(view, level);
}

void KorDMSrfTopoAdjust::update_stripes(bool second_slot) {
  for (KorDMStripe* s : stripes_)
    if (s) s->update(second_slot);
}

bool KorDMSrfTopoAdjust::replace_face(KorScMesh* mesh, KorScFace*& face, KorArray<KorScVertex*>& vertices) {
  const auto* attribute = face ? dynamic_cast<const KorDMSrfObjectAttrib*>(face->attribute()) : nullptr;
  if (!attribute) qrt_soft_assertion(kSrfAdjustSource, kAtReplaceFaceNoAttribute);
  std::size_t at = faces_.size();
  for (std::size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i] == face) {
      at = i;
      break;
    }
  if (at == faces_.size() || !face) return false;
  if (mesh) {
    // One step: a refused cycle leaves the old face (and its attribute) in place.
    KorScFace* fresh = mesh->replace_face(face, vertices);
    if (!fresh) {
      qrt_soft_assertion(kSrfAdjustSource, kAtReplaceFaceCreateFailed);
      return false;
    }
    face = fresh;
  } else if (attribute) {
    auto* copy = new KorDMSrfObjectAttrib(*attribute);
    if (!face->set_attribute(copy)) delete copy;
  }
  faces_[at] = face;
  return true;
}

bool KorDMSrfTopoAdjust::update_surface(KorCgSurface* surface) {
  KorGtSurfaceEdgeStrips in;
  KorArray<double> strip_params[4];
  KorArray<double> samples_u, samples_v;
  int level = -1;
  for (KorDMStripe* s : stripes_) {
    if (!s || s->side() < 1 || s->side() > 4) continue;
    const int k = s->side() - 1;
    in.strips[k] = s;
    strip_params[k] = s->sample_strip_params();
    if (k % 2 == 0)
      samples_u = s->sample_params();
    else
      samples_v = s->sample_params();
    level = std::max(level, s->highest_row());
  }
  if (level < 0) return true;
  auto* cp = dynamic_cast<KorCgControlPointSurface*>(surface);
  if (!cp || cp->n_control_points() == 0) {
    qrt_soft_assertion(kSrfAdjustSource, kAtAlignNoControlPoints);
    return false;
  }
  // Rows on a finer basis than the surface's (the union with a neighbour's)
  // are taken by refining the surface first.
  if (auto* spline = dynamic_cast<KorCgSplineSurface*>(surface)) {
    KorDMStripe* along_u[2] = {nullptr, nullptr};
    KorDMStripe* along_v[2] = {nullptr, nullptr};
    for (KorDMStripe* s : stripes_) {
      if (!s || s->side() < 1 || s->side() > 4) continue;
      (s->side() % 2 == 1 ? along_u : along_v)[(s->side() - 1) / 2] = s;
    }
    KorArray<double> u_params[2] = {strip_params[0], strip_params[2]};
    KorArray<double> v_params[2] = {strip_params[1], strip_params[3]};
    // Rows 0..h behind a side take h + 1 rows of control points; two opposite
    // sides with rows need one more row between them. Along a side with
    // curvature rows, the sides it meets at its corners claim up to h + 1
    // control points at each end: its rows need one more between them.
    const auto across = [](const KorDMStripe* a, const KorDMStripe* b) -> std::size_t {
      const int ha = a ? a->highest_row() : -1, hb = b ? b->highest_row() : -1;
      return ha >= 1 && hb >= 1 ? static_cast<std::size_t>(ha + hb + 3) : 0;
    };
    const auto along = [](const KorDMStripe* a, const KorDMStripe* b) -> std::size_t {
      const int h = std::max(a ? a->highest_row() : -1, b ? b->highest_row() : -1);
      return h >= 2 ? std::max(static_cast<std::size_t>(2 * h + 3), kor_topo_detail::kCurvatureRowCoefficients) : 0;
    };
    const std::size_t least_u = std::max(across(along_v[0], along_v[1]), along(along_u[0], along_u[1]));
    const std::size_t least_v = std::max(across(along_u[0], along_u[1]), along(along_v[0], along_v[1]));
    adjust_refine_direction(*spline, along_u, 0, samples_u, u_params, least_u, may_refine_);
    adjust_refine_direction(*spline, along_v, 1, samples_v, v_params, least_v, may_refine_);
    strip_params[0] = u_params[0];
    strip_params[2] = u_params[1];
    strip_params[1] = v_params[0];
    strip_params[3] = v_params[1];
  }
  for (int k = 0; k < 4; ++k) in.strip_params[k] = &strip_params[k];
  in.samples_u = &samples_u;
  in.samples_v = &samples_v;
  const std::size_t nu = cp->n_control_points_u(), nv = cp->n_control_points_v();
  KorMatrix<Kor3dPoint> points(nu, nv);
  KorMatrix<double> weights(nu, nv);
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j) {
      points(i, j) = cp->control_point(i, j);
      weights(i, j) = cp->weight(i, j);
    }
  const KorSbQrtBSpline& bu = cp->basis_u();
  const KorSbQrtBSpline& bv = cp->basis_v();
  const KorResult result = KorGt_align_surface_edge_up_to(points, weights, bu, bv, in, level);
  if (!result.ok()) {
    // A refused alignment leaves the surface as it was.
    qrt_soft_assertion(kSrfAdjustSource, kAtAlignRefused);
    return false;
  }
  for (std::size_t i = 0; i < nu; ++i)
    for (std::size_t j = 0; j < nv; ++j) (void)cp->set_control_point(i, j, points(i, j));
  return true;
}

// ---- untrimmed surface -----------------------------------------------------------------------

KorDMSrfTopoAdjustSurface::KorDMSrfTopoAdjustSurface(KorDMObject* object, KorScFace* face, KorDiDraw* view,
                                                     KorDM::ViewLevel level)
    : KorDMSrfTopoAdjust(object) {
  faces_.append(face);
  if (!object || !object->is_surface()) qrt_soft_assertion(kSrfAdjustSource, kAtSurfaceAdjustNotSurface);
  reinit(view, level);
}

void KorDMSrfTopoAdjustSurface::reinit(KorDiDraw* view, KorDM::ViewLevel level) {
  delete_stripes();
  view_ = view;
  view_level_ = level;
  for (int s = 1; s <= 4; ++s) stripes_.append(new KorDMStripe(faces_[0], get_object(), s, nullptr, view, level));
  link_cyclic(stripes_, 0, 4);
}

bool KorDMSrfTopoAdjustSurface::update_object(bool second_slot) {
  update_stripes(second_slot);
  return update_surface(adjust_slot_surface(get_object(), second_slot));
}

// ---- trimmed face ----------------------------------------------------------------------------

KorDMSrfTopoAdjustFace::KorDMSrfTopoAdjustFace(KorDMObject* object, const KorArray<KorScFace*>& faces, KorDiDraw* view,
                                               KorDM::ViewLevel level)
    : KorDMSrfTopoAdjust(object) {
  faces_ = faces;
  if (!object || !object->is_face()) qrt_soft_assertion(kSrfAdjustSource, kAtFaceAdjustNotFace);
  reinit(view, level);
}

KorDMSrfTopoAdjustFace::~KorDMSrfTopoAdjustFace() {
  delete work_surface_;
  delete reference_surface_;
  delete approx_;
}

void KorDMSrfTopoAdjustFace::reinit(KorDiDraw* view, KorDM::ViewLevel level) {
  initialised_ = false;
  delete work_surface_;
  delete reference_surface_;
  delete approx_;
  work_surface_ = nullptr;
  reference_surface_ = nullptr;
  approx_ = nullptr;
  delete_stripes();
  view_ = view;
  view_level_ = level;
  for (KorScFace* face : faces_) {
    const auto* attribute = face ? dynamic_cast<const KorDMSrfObjectAttrib*>(face->attribute()) : nullptr;
    if (!attribute || attribute->get_srf_crv_obj().empty()) continue;
    const std::size_t first = stripes_.size();
    for (KorDMObject* curve : attribute->get_srf_crv_obj())
      stripes_.append(new KorDMStripe(face, get_object(), 5, curve, view, level));
    link_cyclic(stripes_, first, stripes_.size() - first);
  }
}

void KorDMSrfTopoAdjustFace::reset(bool keep_reference) {
  delete reference_surface_;
  reference_surface_ = nullptr;
  if (keep_reference && get_object()) {
    const KorCgSurface* surface = adjust_slot_surface(get_object(), false);
    if (surface) reference_surface_ = surface->clone();
  }
}

void KorDMSrfTopoAdjustFace::init() {
  initialised_ = true;
  delete work_surface_;
  const KorCgSurface* surface = adjust_slot_surface(get_object(), false);
  work_surface_ = surface ? static_cast<KorCgSurface*>(surface->clone()) : nullptr;
  struct Entry {
    double key;
    int stripe, index;
    KorUVPar uv;
  };
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < stripes_.size(); ++i) {
    const KorArray<KorUVPar>& uvs = stripes_[i]->sample_uvs();
    for (std::size_t j = 0; j < uvs.size(); ++j)
      entries.push_back({uvs[j].u(), static_cast<int>(i), static_cast<int>(j), uvs[j]});
  }
  // Ordered by u; equal keys keep the stripe order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  // A closed boundary curve is sampled at both ends of its range, and
  // neighbouring stripes share their corner: one point would then be asked
  // for two (slightly) different offsets and no fit could meet both. Only
  // the first sample at a uv point stays.
  std::vector<Entry> unique;
  for (const Entry& e : entries) {
    bool seen = false;
    for (auto it = unique.rbegin(); it != unique.rend() && e.key - it->key <= 1e-12; ++it)
      if (KorDMTopoUVDistance(it->uv, e.uv) <= 1e-12) seen = true;
    if (!seen) unique.push_back(e);
  }
  entries.swap(unique);
  const std::size_t n = entries.size();
  sample_stripe_.clear();
  sample_index_.clear();
  sample_uvs_.clear();
  for (const Entry& e : entries) {
    sample_stripe_.append(e.stripe);
    sample_index_.append(e.index);
    sample_uvs_.append(e.uv.u());
    sample_uvs_.append(e.uv.v());
  }
  sample_offsets_.set_size(n, Kor3dPoint());
  sample_active_.set_size(n, false);
  delete approx_;
  approx_ = new KorDMApprox();
}

bool KorDMSrfTopoAdjustFace::update_object(bool second_slot) {
  update_stripes(second_slot);
  if (!initialised_) init();
  bool boundary_rows = false;
  for (const KorDMStripe* s : stripes_)
    if (s->side() == 5 && s->highest_row() >= 0) boundary_rows = true;
  KorDMObject* object = get_object();
  KorCgSurface* surface = adjust_slot_surface(object, second_slot);
  if (!object || !surface) return false;
  if (!boundary_rows) {
    (void)update_surface(surface);
    return true;
  }
  // Stripes whose rows this face leads on every edge of the pass hold the
  // face's own boundary: the face keeps its shape there (the rows only
  // repeat it, up to their refit). A face that leads all its rows keeps its
  // surface as it is.
  const std::size_t slot = second_slot ? 1 : 0;
  std::vector<bool> follows(stripes_.size(), false);
  bool any_follows = false;
  for (std::size_t i = 0; i < stripes_.size(); ++i) {
    follows[i] = stripes_[i]->highest_row() >= 0 && face_stripe_follows(*stripes_[i], slot);
    any_follows = any_follows || follows[i];
  }
  if (!any_follows) return true;
  auto* target = dynamic_cast<KorCgControlPointSurface*>(surface);
  if (!target || !work_surface_ ||
      !(reference_surface_ ? dynamic_cast<KorCgControlPointSurface*>(reference_surface_) : target)) {
    // A surface without spline bases cannot take a displacement: it stays,
    // and the face has not followed its rows.
    qrt_soft_assertion(kSrfAdjustSource, kAtFaceFitFailed);
    return false;
  }
  // The displacement is fitted on the working copy's net and added to the
  // reference's control points one by one: all three must share one net.
  if (!share_net(target)) {
    qrt_soft_assertion(kSrfAdjustSource, kAtFaceFitFailed);
    return false;
  }
  const KorBrFace* face = KorBrFace::cast(second_slot ? object->get_stored_entity() : object->get_working_entity());
  // A net too coarse for the rows is refined (the geometry kept) when the
  // pass allows it, and the fit tried again.
  for (int round = 0;; ++round) {
    if (fit_displacement(target, follows, face, true)) return true;
    if (!may_refine_ || round >= kFaceFitRefinements || !refine_for_fit(target)) break;
  }
  // The rows' tangent planes between their samples can waver more than the
  // tolerance allows: the last net then takes the positions there only.
  if (fit_displacement(target, follows, face, false)) return true;
  // A refused fit leaves the face as it was: it has not followed.
  qrt_soft_assertion(kSrfAdjustSource, kAtFaceFitFailed);
  return false;
}

bool KorDMSrfTopoAdjustFace::face_stripe_follows(const KorDMStripe& stripe, std::size_t slot) const {
  // The face leads a stripe only where every edge of it joins another face
  // or surface in this pass and the face leads the positions there (as the
  // edge step decides: the lead of the pass, or the face's side held and the
  // other's not). Rows on free edges and on edges to a coordinate system are
  // conditions the face follows.
  const KorArray<KorScEdge*>& edges = stripe.edges();
  if (edges.empty()) return true;
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const KorDMSrfCont* r = kor_topo_detail::srf_edge_record(edges[k]);
    if (!r || !r->object1 || !r->object2 || slot >= r->mod_info.size() || !r->mod_info[slot].active) return true;
    const bool first = k < stripe.object_is_first().size() && stripe.object_is_first()[k];
    const KorDMObject* other_object = first ? r->object2 : r->object1;
    if (is_coord_sys(other_object->get_working_entity())) return true;
    const KorArray<bool>& own = first ? r->cont_info.fixed1 : r->cont_info.fixed2;
    const KorArray<bool>& other = first ? r->cont_info.fixed2 : r->cont_info.fixed1;
    const bool own_fixed = !own.empty() && own[0], other_fixed = !other.empty() && other[0];
    const bool leads = r->mod_info[slot].lead == (first ? 2 : 3) || (own_fixed && !other_fixed);
    if (!leads) return true;
  }
  return false;
}

namespace {

// The uv of a stripe's boundary at its own sample parameter s, and its
// derivative by s.
bool face_stripe_uv(const KorDMStripe& stripe, double s, KorUVPar& uv, KorUVVec* d = nullptr) {
  const KorDMObject* edge_object = stripe.edge_object();
  const auto* curve = edge_object ? KorBrSurfaceCurve::cast(edge_object->get_working_entity()) : nullptr;
  if (!curve || !curve->surface_ref()) return false;
  if (stripe.side() == 5) {
    curve->evaluate_uv(s, uv, d);
    return std::isfinite(uv.u()) && std::isfinite(uv.v());
  }
  const KorUVPar lo = curve->surface_ref()->uv_min(), hi = curve->surface_ref()->uv_max();
  const int side = stripe.side();
  uv = side == 1   ? KorUVPar(s, lo.v())
       : side == 2 ? KorUVPar(hi.u(), s)
       : side == 3 ? KorUVPar(s, hi.v())
                   : KorUVPar(lo.u(), s);
  if (d) *d = side == 1 || side == 3 ? KorUVVec(1.0, 0.0) : KorUVVec(0.0, 1.0);
  return true;
}

// The smallest nonzero span of a basis.
double face_smallest_span(const KorSbQrtBSpline& basis) {
  double smallest = basis.end_param() - basis.start_param();
  for (std::size_t i = 1; i < basis.n_bp(); ++i) {
    const double span = basis.bp_val(i) - basis.bp_val(i - 1);
    if (span > 0.0) smallest = std::min(smallest, span);
  }
  return smallest;
}

// The uv derivative by the strip parameter at sample j of a stripe (from
// its neighbour on the same mesh edge, where the map is affine) or between
// samples j and j + 1 at the boundary's parameter s.
KorUVVec face_strip_along(const KorDMStripe* t, std::size_t j, double s) {
  const KorArray<double>& params = t->sample_params();
  const KorArray<double>& strip = t->sample_strip_params();
  const KorArray<int>& edge = t->sample_edge();
  const std::size_t n = std::min({params.size(), strip.size(), edge.size()});
  std::size_t a = j, b = j + 1;
  if (b >= n || edge[a] != edge[b]) {
    if (j == 0 || j >= n || edge[j - 1] != edge[j]) return KorUVVec(0.0, 0.0);
    a = j - 1;
    b = j;
  }
  const double rate = (strip[b] - strip[a]) / (params[b] - params[a]);
  KorUVPar uv;
  KorUVVec d(0.0, 0.0);
  if (!(std::fabs(rate) > 0.0) || !std::isfinite(rate) || !face_stripe_uv(*t, s, uv, &d)) return KorUVVec(0.0, 0.0);
  return KorUVVec(d.u() / rate, d.v() / rate);
}

// A displacement that meets the rows by folding the face or turning its
// normal somewhere inside it by more than kFaceFitMostTurn (a net too
// coarse for the rows bends through) is no fit.
bool face_fit_distorted(const KorBrFace* face, const KorCgControlPointSurface* reference,
                        const KorCgSurface* work_surface, std::uint64_t lo_u, std::uint64_t hi_u, std::uint64_t lo_v,
                        std::uint64_t hi_v, std::size_t nu, std::size_t nv) {
  if (!face) return false;
  std::unique_ptr<KorCgControlPointSurface> candidate(
      static_cast<KorCgControlPointSurface*>(static_cast<const KorCgSurface*>(reference)->clone()));
  const auto* displacement = static_cast<const KorCgControlPointSurface*>(work_surface);
  for (std::uint64_t i = lo_u; i <= hi_u && i < nu; ++i)
    for (std::uint64_t j = lo_v; j <= hi_v && j < nv; ++j)
      (void)candidate->set_control_point(i, j,
                                         reference->control_point(i, j) + displacement->control_point(i, j).vector());
  const KorUVPar lo = candidate->uv_min(), hi = candidate->uv_max();
  for (int i = 0; i <= kFaceFitTurnGrid; ++i)
    for (int j = 0; j <= kFaceFitTurnGrid; ++j) {
      const KorUVPar uv(lo.u() + (hi.u() - lo.u()) * i / kFaceFitTurnGrid,
                        lo.v() + (hi.v() - lo.v()) * j / kFaceFitTurnGrid);
      if (!face->param_in_face(uv)) continue;
      Kor3dPoint p;
      Kor3dVector ru, rv, cu, cv;
      reference->evaluate(uv, &p, &ru, &rv);
      candidate->evaluate(uv, &p, &cu, &cv);
      const Kor3dVector before = ru * rv, after = cu * cv;
      if (!(after.length() >= 1e-3 * before.length()) || !((before % after) > 0.0) ||
          before.angle(after) > kFaceFitMostTurn)
        return true;
    }
  return false;
}

// Where only positions join between the samples, the fit's tangent plane
// may leave the rows' there by kFaceFitMostWaver at most.
// `planes` holds the conditions without their rows' tangent plane (those
// before `n` count).
bool face_fit_wavers(const std::vector<std::pair<std::size_t, Kor3dVector>>& planes, const KorArray<double>& uvs,
                     const KorCgControlPointSurface* reference, const KorCgSurface* work_surface, std::size_t n) {
  for (const auto& [k, normal] : planes) {
    if (k >= n) continue;
    const KorUVPar uv(uvs[2 * k], uvs[2 * k + 1]);
    Kor3dPoint p;
    Kor3dVector ru, rv, du, dv;
    reference->evaluate(uv, &p, &ru, &rv);
    work_surface->evaluate(uv, &p, &du, &dv);
    const Kor3dVector n_fit = (ru + du) * (rv + dv);
    if (!(n_fit.length() > 0.0)) return true;
    const double angle = n_fit.angle(normal);
    if (!(std::min(angle, M_PI - angle) <= kFaceFitMostWaver)) return true;
  }
  return false;
}

// The fitted displacement's jet at condition k (from inside the net at its far ends).
void face_fit_jet_at(const KorCgSurface* work_surface, const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv,
                     const KorArray<double>& uvs, std::size_t k, KorCgSurfaceJet& jet) {
  const KorUVPar uv(uvs[2 * k], uvs[2 * k + 1]);
  work_surface->evaluate_jet(uv, jet, 1, uv.u() >= bu.end_param() ? KorEvalFromLeft : KorEvalFromRight,
                             uv.v() >= bv.end_param() ? KorEvalFromLeft : KorEvalFromRight);
}

// Whether the fitted displacement misses a condition from the samples
// between the stripes' own (those from `base_samples`, `base_du` and
// `base_dv` on) by more than the fit's tolerance.
bool face_fit_strays(const KorCgSurface* work_surface, const KorSbQrtBSpline& bu, const KorSbQrtBSpline& bv,
                     const KorArray<bool>& active, const KorArray<double>& uvs, const KorArray<Kor3dPoint>& offsets,
                     std::size_t base_samples, const KorArray<Kor3dVector>& du_offsets, const KorArray<int>& du_samples,
                     std::size_t base_du, const KorArray<Kor3dVector>& dv_offsets, const KorArray<int>& dv_samples,
                     std::size_t base_dv) {
  KorCgSurfaceJet jet;
  for (std::size_t k = base_samples; k < active.size(); ++k) {
    if (!active[k]) continue;
    face_fit_jet_at(work_surface, bu, bv, uvs, k, jet);
    if (!(jet.position().distance(offsets[k]) <= kFaceFitTolerance)) return true;
  }
  for (std::size_t k = base_du; k < du_samples.size(); ++k) {
    face_fit_jet_at(work_surface, bu, bv, uvs, static_cast<std::size_t>(du_samples[k]), jet);
    if (!((jet.du() - du_offsets[k]).length() <= kFaceFitTolerance)) return true;
  }
  for (std::size_t k = base_dv; k < dv_samples.size(); ++k) {
    face_fit_jet_at(work_surface, bu, bv, uvs, static_cast<std::size_t>(dv_samples[k]), jet);
    if (!((jet.dv() - dv_offsets[k]).length() <= kFaceFitTolerance)) return true;
  }
  return false;
}

}  // namespace

bool KorDMSrfTopoAdjustFace::fit_displacement(KorCgControlPointSurface* target, const std::vector<bool>& follows,
                                              const KorBrFace* face, bool tangents_between) {
  const auto* reference =
      dynamic_cast<const KorCgControlPointSurface*>(reference_surface_ ? reference_surface_ : target);
  if (!reference) return false;
  const KorSbQrtBSpline& bu = target->basis_u();
  const KorSbQrtBSpline& bv = target->basis_v();
  const std::size_t nu = target->n_control_points_u(), nv = target->n_control_points_v();
  std::uint64_t lo_u = nu - 1, hi_u = 0, lo_v = nv - 1, hi_v = 0;
  du_offsets_.clear();
  du_samples_.clear();
  dv_offsets_.clear();
  dv_samples_.clear();
  // The conditions of the fit: the stripes' samples (the tables of init),
  // then samples between them along the rows the face follows, dense
  // enough that the displacement cannot stray between them (every span of
  // the net that the boundary crosses gets several).
  KorArray<bool> active;
  KorArray<double> uvs;
  KorArray<Kor3dPoint> offsets;
  // One condition at uv p from stripe t at strip parameter sp (rows r).
  std::vector<std::pair<std::size_t, Kor3dVector>> planes;  // conditions k without their rows' tangent plane
  // `along`: the uv derivative of the boundary by the strip parameter at p
  // (zero where unknown).
  const auto condition = [&](const KorDMStripe* t, const KorUVPar& p, double sp, const KorUVVec& along, bool follow,
                             bool fill, std::size_t k, bool tangent = true) {
    const int r = tangent ? t->highest_row() : std::min(t->highest_row(), 0);
    Kor3dPoint offset;
    bool on = false;
    if (r < 0) {
      on = t->predecessor()->highest_row() < 0 && t->successor()->highest_row() < 0;
    } else if (!follow) {
      // Led by this face: it stays, with its tangent plane where rows hold one.
      on = true;
      if (r >= 1) {
        du_offsets_.append(Kor3dVector());
        du_samples_.append(static_cast<int>(k));
        dv_offsets_.append(Kor3dVector());
        dv_samples_.append(static_cast<int>(k));
      }
    } else {
      KorCgSurfaceJet jet;
      Kor3dVector normal;
      // Positions alone where the rows hold a tangent plane: the plane is
      // kept to check the fit against.
      if (!tangent && t->highest_row() >= 1 && t->evaluate_surface_jet(sp, 1, jet, &normal))
        planes.emplace_back(k, normal);
      if (t->evaluate_surface_jet(sp, r >= 1 ? 1 : 0, jet, &normal)) {
        Kor3dPoint rp;
        Kor3dVector ru, rv;
        reference->evaluate(p, &rp, &ru, &rv);
        offset = Kor3dPoint(jet.position() - rp);
        on = true;
        if (r >= 1) {
          auto turned = [&](const Kor3dVector& d) {
            Kor3dVector in_plane = (normal * d) * normal;
            const double len = in_plane.length();
            return len > 0.0 ? in_plane * (d.length() / len) : d;
          };
          Kor3dVector su = turned(ru), sv = turned(rv);
          // Along the boundary the derivative is the row's own (the row's
          // positions fix it); across it the reference's cross derivative
          // turned into the row's tangent plane. Turning the u and v
          // derivatives each on their own asks for an along derivative the
          // positions contradict wherever the boundary stretched.
          const double au = along.u(), av = along.v(), det = au * au + av * av;
          if (det > 0.0 && std::isfinite(det)) {
            const Kor3dVector da = jet.du(), db = turned(rv * au - ru * av);
            su = (da * au - db * av) / det;
            sv = (da * av + db * au) / det;
          }
          du_offsets_.append(su - ru);
          du_samples_.append(static_cast<int>(k));
          dv_offsets_.append(sv - rv);
          dv_samples_.append(static_cast<int>(k));
        }
      }
    }
    if (!fill) {
      sample_offsets_[k] = offset;
      sample_active_[k] = on;
    }
    active.append(on);
    uvs.append(p.u());
    uvs.append(p.v());
    offsets.append(offset);
    if (on) {
      std::uint64_t a = 0, b = 0;
      get_index_range(bu, p.u(), r >= 1, a, b);
      lo_u = std::min(lo_u, a);
      hi_u = std::max(hi_u, b);
      get_index_range(bv, p.v(), r >= 1, a, b);
      lo_v = std::min(lo_v, a);
      hi_v = std::max(hi_v, b);
    }
  };
  for (std::size_t k = 0; k < sample_stripe_.size(); ++k) {
    const std::size_t i = static_cast<std::size_t>(sample_stripe_[k]);
    const KorDMStripe* t = stripes_[i];
    const std::size_t j = static_cast<std::size_t>(sample_index_[k]);
    const double sp = j < t->sample_strip_params().size() ? t->sample_strip_params()[j] : 0.0;
    const double s = j < t->sample_params().size() ? t->sample_params()[j] : 0.0;
    condition(t, KorUVPar(sample_uvs_[2 * k], sample_uvs_[2 * k + 1]), sp, face_strip_along(t, j, s), follows[i], false,
              k);
  }
  // A corner shared with a stripe without rows kept that stripe's sample
  // (init keeps one sample per point): the rows' stripe takes its end
  // sample back there, else the corner would lose the rows' tangent plane.
  for (std::size_t i = 0; i < stripes_.size(); ++i) {
    const KorDMStripe* t = stripes_[i];
    const std::size_t n = std::min(t->sample_uvs().size(), t->sample_strip_params().size());
    if (!follows[i] || n == 0) continue;
    for (std::size_t j : {std::size_t{0}, n - 1}) {
      bool kept = false, other_rows = false;
      for (std::size_t k = 0; k < sample_stripe_.size(); ++k) {
        if (KorDMTopoUVDistance(KorUVPar(sample_uvs_[2 * k], sample_uvs_[2 * k + 1]), t->sample_uvs()[j]) > 1e-12)
          continue;
        const std::size_t other = static_cast<std::size_t>(sample_stripe_[k]);
        if (other == i && static_cast<std::size_t>(sample_index_[k]) == j) kept = true;
        if (other != i && stripes_[other]->highest_row() >= 0) other_rows = true;
      }
      if (kept || other_rows) continue;
      const double s = j < t->sample_params().size() ? t->sample_params()[j] : 0.0;
      condition(t, t->sample_uvs()[j], t->sample_strip_params()[j], face_strip_along(t, j, s), true, true,
                active.size());
    }
  }
  const std::size_t base_samples = active.size(), base_du = du_samples_.size(), base_dv = dv_samples_.size();
  const double step = 0.05 * std::min(face_smallest_span(bu), face_smallest_span(bv));
  for (std::size_t i = 0; i < stripes_.size(); ++i) {
    const KorDMStripe* t = stripes_[i];
    if (!follows[i]) continue;
    const KorArray<KorUVPar>& at = t->sample_uvs();
    const KorArray<double>& params = t->sample_params();
    const KorArray<double>& strip = t->sample_strip_params();
    const KorArray<int>& edge = t->sample_edge();
    for (std::size_t j = 0; j + 1 < at.size() && j + 1 < strip.size() && j + 1 < params.size(); ++j) {
      // Between samples on one mesh edge the strip parameter runs affinely
      // with the boundary's own.
      if (edge[j] != edge[j + 1]) continue;
      const int count = std::clamp(static_cast<int>(std::ceil(KorDMTopoUVDistance(at[j], at[j + 1]) / step)), 10,
                                   kFaceFitMostBetween);
      for (int m = 1; m <= count; ++m) {
        const double a = static_cast<double>(m) / (count + 1);
        const double s = (1.0 - a) * params[j] + a * params[j + 1];
        KorUVPar p;
        if (!face_stripe_uv(*t, s, p)) continue;
        condition(t, p, (1.0 - a) * strip[j] + a * strip[j + 1], face_strip_along(t, j, s), true, true, active.size(),
                  tangents_between);
      }
    }
  }
  // A smooth displacement (the net's second differences weighted in): the
  // smallest norm alone lets constraints that barely reach a control point
  // throw it far off. The lightest weight that still meets the tolerance
  // after a heavier one missed it. First on the stripes' own samples; the
  // samples between them join only where that fit strays from the rows
  // (more conditions than the net meets exactly make the fit a compromise
  // that also moves, by a little, what the own samples hold).
  const auto fit = [&](std::size_t n, std::size_t n_du, std::size_t n_dv) {
    if (!approx_) return false;
    KorArray<bool> a;
    KorArray<double> at;
    KorArray<Kor3dPoint> o;
    KorArray<Kor3dVector> du, dv;
    KorArray<int> du_at, dv_at;
    for (std::size_t k = 0; k < n; ++k) {
      a.append(active[k]);
      at.append(uvs[2 * k]);
      at.append(uvs[2 * k + 1]);
      o.append(offsets[k]);
    }
    for (std::size_t k = 0; k < n_du; ++k) {
      du.append(du_offsets_[k]);
      du_at.append(du_samples_[k]);
    }
    for (std::size_t k = 0; k < n_dv; ++k) {
      dv.append(dv_offsets_[k]);
      dv_at.append(dv_samples_[k]);
    }
    for (double weight : kFaceFitSmoothing)
      if (approx_->surface(work_surface_, a, nullptr, at, o, du, du_at, dv, dv_at, kFaceFitTolerance, nullptr,
                           weight) &&
          !face_fit_distorted(face, reference, work_surface_, lo_u, hi_u, lo_v, hi_v, nu, nv) &&
          !face_fit_wavers(planes, uvs, reference, work_surface_, n))
        return true;
    return false;
  };
  bool fitted = fit(base_samples, base_du, base_dv) &&
                !face_fit_strays(work_surface_, bu, bv, active, uvs, offsets, base_samples, du_offsets_, du_samples_,
                                 base_du, dv_offsets_, dv_samples_, base_dv);
  if (!fitted && active.size() > base_samples) fitted = fit(active.size(), du_samples_.size(), dv_samples_.size());
  if (!fitted) return false;
  const auto* displacement = static_cast<const KorCgControlPointSurface*>(work_surface_);
  for (std::uint64_t i = lo_u; i <= hi_u && i < nu; ++i)
    for (std::uint64_t j = lo_v; j <= hi_v && j < nv; ++j)
      (void)target->set_control_point(i, j,
                                      reference->control_point(i, j) + displacement->control_point(i, j).vector());
  return true;
}

bool KorDMSrfTopoAdjustFace::share_net(KorCgControlPointSurface* target) {
  auto* reference = dynamic_cast<KorCgControlPointSurface*>(reference_surface_);
  const auto same = [](const KorCgControlPointSurface* a, const KorCgSurface* b) {
    const auto* other = dynamic_cast<const KorCgControlPointSurface*>(b);
    return a && other && a->basis_u() == other->basis_u() && a->basis_v() == other->basis_v();
  };
  // (A drag starts a drawn-in face from its copy before every pass; a pass
  // before may have refined the reference and the working copy.)
  if (reference && !same(target, reference)) {
    auto* spline = dynamic_cast<KorCgSplineSurface*>(target);
    auto* reference_spline = dynamic_cast<KorCgSplineSurface*>(reference);
    if (!spline || !reference_spline || spline->is_rational() != reference_spline->is_rational()) return false;
    for (int direction = 0; direction < 2; ++direction) {
      // Each takes the other's breakpoints (copies: the refinement changes the bases).
      const KorSbQrtBSpline of_reference = direction == 0 ? reference_spline->basis_u() : reference_spline->basis_v();
      const double tol = 1e-12 * std::max(1.0, of_reference.end_param() - of_reference.start_param());
      adjust_refine_to(*spline, direction, of_reference, tol);
      const KorSbQrtBSpline of_target = direction == 0 ? spline->basis_u() : spline->basis_v();
      adjust_refine_to(*reference_spline, direction, of_target, tol);
    }
    if (!same(target, reference)) return false;
  }
  if (!same(target, work_surface_)) {
    delete work_surface_;
    work_surface_ = static_cast<KorCgSurface*>(static_cast<KorCgSurface*>(target)->clone());
  }
  return true;
}

bool KorDMSrfTopoAdjustFace::refine_for_fit(KorCgControlPointSurface* target) {
  auto* spline = dynamic_cast<KorCgSplineSurface*>(target);
  auto* reference = dynamic_cast<KorCgSplineSurface*>(reference_surface_);
  if (!spline || (reference_surface_ && !reference)) return false;
  if (spline->n_control_points_u() > kFaceFitMostPoles || spline->n_control_points_v() > kFaceFitMostPoles)
    return false;
  // Every span halved in both directions, on the reference too (both keep
  // their geometry and share the net's indices).
  for (int direction = 0; direction < 2; ++direction) {
    const KorSbQrtBSpline basis = direction == 0 ? spline->basis_u() : spline->basis_v();
    const KorSurfaceParDir dir = direction == 0 ? KorDirU : KorDirV;
    for (std::size_t i = 1; i < basis.n_bp(); ++i) {
      const double a = basis.bp_val(i - 1), b = basis.bp_val(i);
      if (!(b > a)) continue;
      if (!spline->insert_bp(dir, 0.5 * (a + b), 1).ok()) return false;
      if (reference && !reference->insert_bp(dir, 0.5 * (a + b), 1).ok()) return false;
    }
  }
  delete work_surface_;
  work_surface_ = static_cast<KorCgSurface*>(spline->clone());
  return true;
}
