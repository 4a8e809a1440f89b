// Edge stripes: the chain of a side's mesh edges, its sampling and the rows
// joined from the side curves of the chain's records.
#include "KorDMStripe.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KorAssert.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgCurve.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMTopoAttribs.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorSb.h"
#include "KorSbQrtBSpline.h"
#include "KorScElements.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtStripeNoEdge = 2611;
constexpr int kAtStripeNoObject = 2640;
constexpr int kAtStripeFaceSide = 2648;
constexpr int kAtStripeNoEdgeObject = 2652;
constexpr int kAtStripeOtherObject = 2671;
constexpr int kAtStripeUpdateNoEdge = 2702;
constexpr int kAtStripeMissingRow = 2716;
constexpr int kAtStripeRowRefused = 2722;
constexpr int kAtStripeNoBaseCurve = 2737;
constexpr int kAtStripeDisplaySlots = 2781;

constexpr const char* kStripeSource = "kordmtopo_utils";

KorDMSrfCont* stripe_record(const KorScEdge* edge) {
  return kor_topo_detail::srf_edge_record(edge);
}

}  // namespace

// Works in stages: collect the side's edges, put them in chain order, orient them, find the corner
// parameters, then sample the side's basis and assign each sample to an edge. An early return
// leaves the later arrays empty. Nothing is joined or drawn here; update() does that.
KorDMStripe::KorDMStripe(KorScFace* face, const KorDMObject* object, KorDM::SrfEdgeInfo side,
                         const KorDMObject* edge_object, KorDiDraw* view, KorDM::ViewLevel level)
    : object_(object), edge_object_(edge_object), side_(side), view_(view), view_level_(level) {
  // Chain: the face's edges whose record names this side.
  const std::size_t n_face_edges = face ? face->n_vertices() : 0;
  // A face polygon has as many edges as vertices, so the vertex count also bounds edge().
  for (std::size_t i = 0; i < n_face_edges; ++i) {
    KorScEdge* edge = face->edge(i);
    const KorDMSrfCont* r = stripe_record(edge);
    if (!r) continue;
    const bool first = r->object1 == object && r->srf_edge_info1 == side && r->edge_object1 == edge_object;
    const bool second = r->object2 == object && r->srf_edge_info2 == side && r->edge_object2 == edge_object;
    if (!first && !second) continue;
    edges_.append(edge);
    object_is_first_.append(r->object1 == object);
  }
  const std::size_t n = edges_.size();
  if (n == 0) {
    // Without edges there are no corners to read: the stripe stays empty.
    qrt_soft_assertion(kStripeSource, kAtStripeNoEdge);
    return;
  }
  // The chain may wrap around the walk's start: begin after the gap.
  for (std::size_t k = 1; k < n; ++k) {
    // Two neighbours in the list that share no vertex mark the gap. With six face edges of which
    // 0, 4 and 5 lie on the side, the gap is found at k = 1 and the rotation gives 4, 5, 0.
    const KorScEdge* a = edges_[k - 1];
    const KorScEdge* b = edges_[k];
    if (!a->has_vertex(b->start_vertex()) && !a->has_vertex(b->end_vertex())) {
      KorArray<KorScEdge*> e;
      KorArray<bool> f;
      for (std::size_t i = 0; i < n; ++i) {
        e.append(edges_[(i + k) % n]);
        f.append(object_is_first_[(i + k) % n]);
      }
      // Both arrays are indexed by the same k later on, so they must be rotated together.
      edges_ = e;
      object_is_first_ = f;
      break;
    }
  }
  // An edge is reversed when it runs against the chain. The first is judged by its successor, the
  // others by their predecessor; a lone edge counts as forward. For edges A-B, C-B, C-D only the
  // second is reversed, because A-B does not contain its start C.
  for (std::size_t k = 0; k < n; ++k) {
    bool r = false;
    if (k == 0)
      r = n >= 2 && !edges_[1]->has_vertex(edges_[0]->end_vertex());
    else
      r = !edges_[k - 1]->has_vertex(edges_[k]->start_vertex());
    reversed_.append(r);
  }
  // Corners and their parameters.
  KorArray<KorUVPar> uv;
  // Corner k is where edge k is entered, so n edges need n + 1 corners; the last one is where the
  // final edge is left.
  for (std::size_t k = 0; k < n; ++k)
    uv.append(KorDMTopoGetUVPar(object, reversed_[k] ? edges_[k]->end_vertex() : edges_[k]->start_vertex()));
  uv.append(KorDMTopoGetUVPar(object, reversed_[n - 1] ? edges_[n - 1]->start_vertex() : edges_[n - 1]->end_vertex()));
  KorArray<double> p;
  p.resize(n + 1);
  // Edge k covers p[k] to p[k + 1]. An inner corner is written twice, as the end of one edge and
  // then as the start of the next.
  for (std::size_t k = 0; k < n; ++k) KorDMTopoFindParRange(uv[k], uv[k + 1], side_, edge_object, p[k], p[k + 1]);
  // The side's basis.
  std::unique_ptr<KorSbQrtBSpline> basis;
  const KorBrSurfaceCurve* curve = nullptr;
  if (!object) {
    qrt_soft_assertion(kStripeSource, kAtStripeNoObject);
    return;
  }
  if (object->is_surface()) {
    const KorCgEntity* surface = object->get_working_entity();
    // Sides 1 and 3 run along u, the others along v, so the samples are values of that one surface
    // parameter.
    basis.reset(side_ == 1 || side_ == 3 ? base_u(surface) : base_v(surface));
  } else if (object->is_face()) {
    if (side_ != 5) qrt_soft_assertion(kStripeSource, kAtStripeFaceSide);
    if (!edge_object) {
      qrt_soft_assertion(kStripeSource, kAtStripeNoEdgeObject);
      return;
    }
    curve = KorBrSurfaceCurve::cast(edge_object->get_working_entity());
    const KorCgSurface* surface = curve ? curve->surface_ref() : nullptr;
    if (!curve || !surface) {
      qrt_soft_assertion(kStripeSource, kAtStripeNoEdgeObject);
      return;
    }
    int d = 0;
    bool rev = false;
    if (curve->is_natural_boundary(d, rev) && d >= 1 && d <= 4) {
      // The chain covers the whole side when its end corners reach both
      // ends of the range, whichever way the chain runs.
      const bool along_u = d == 1 || d == 3;
      const double a = std::min(along_u ? uv[0].u() : uv[0].v(), along_u ? uv[n].u() : uv[n].v());
      const double b = std::max(along_u ? uv[0].u() : uv[0].v(), along_u ? uv[n].u() : uv[n].v());
      const double lo = along_u ? surface->uv_min().u() : surface->uv_min().v();
      const double hi = along_u ? surface->uv_max().u() : surface->uv_max().v();
      const KorUVVec par_tol = surface->same_par_tol();
      const double tol = along_u ? par_tol.u() : par_tol.v();
      // From here on side_ may differ from the side passed in. With a range of 0 to 1, a chain
      // running from 1 down to 0 qualifies, while one that stops at 0.6 keeps side 5 and is
      // sampled on the boundary curve.
      if (std::fabs(a - lo) < tol && std::fabs(b - hi) < tol) side_ = d;
    }
    if (side_ >= 1 && side_ <= 4) {
      const bool along_u = side_ == 1 || side_ == 3;
      basis.reset(along_u ? base_u(surface) : base_v(surface));
      // The samples will now be surface u or v values, so p is taken again from the corners.
      // Values found for the boundary curve would be on another scale and would assign samples to
      // the wrong edges.
      for (std::size_t k = 0; k <= n; ++k) p[k] = along_u ? uv[k].u() : uv[k].v();
    } else {
      basis.reset(base_3d(curve, 0.0, 0.0));
    }
  } else {
    qrt_soft_assertion(kStripeSource, kAtStripeOtherObject);
    return;
  }
  // Without a basis the chain is kept but has no samples; update() can still join its rows.
  if (!basis) return;
  korsb_approx_param(*basis, sample_params_, 1);
  const std::size_t m = sample_params_.size();
  // For a plain surface sample_uvs_ stays empty.
  if (object->is_face() && curve) {
    // A face's samples stay on its boundary curve even when the side became
    // a natural one: the curve gives the uv.
    for (std::size_t i = 0; i < m; ++i) {
      KorUVPar at;
      if (side_ == 5) {
        curve->evaluate_uv(sample_params_[i], at);
      } else {
        // On a natural side one coordinate is the sample and the other is fixed at the surface's
        // limit: sample 0.3 on side 2 gives (u max, 0.3).
        const KorUVPar lo = curve->surface_ref()->uv_min(), hi = curve->surface_ref()->uv_max();
        const double s = sample_params_[i];
        at = side_ == 1   ? KorUVPar(s, lo.v())
             : side_ == 2 ? KorUVPar(hi.u(), s)
             : side_ == 3 ? KorUVPar(s, hi.v())
                          : KorUVPar(lo.u(), s);
      }
      sample_uvs_.append(at);
    }
  }
  for (std::size_t i = 0; i < m; ++i) {
    int edge = 0;
    double local = 0.0;
    for (std::size_t k = 0; k < n; ++k) {
      edge = static_cast<int>(k);
      // The span is negative when the parameter falls along the chain, and the division still
      // works: from 1.0 to 0.5, sample 0.75 gives -0.25 / -0.5 = 0.5. Edges of zero span are
      // passed over to avoid dividing by zero. A sample on a shared corner goes to the earlier
      // edge with local value 1.
      const double span = p[k + 1] - p[k];
      local = span != 0.0 ? (sample_params_[i] - p[k]) / span : -1.0;
      if (span != 0.0 && local >= 0.0 && local <= 1.0) break;
    }
    sample_edge_.append(edge);
    sample_local_.append(local);
    // Placeholder until update() knows the parameters of the joined rows.
    sample_strip_params_.append(0.0);
  }
}

// The display attributes and items are not copied. Each stripe deletes its own attributes in
// clear_display(), so shared pointers would be deleted twice.
KorDMStripe::KorDMStripe(const KorDMStripe& other)
    : KorXgBezierSurfaceStrip(other),
      object_(other.object_),
      edge_object_(other.edge_object_),
      predecessor_(other.predecessor_),
      successor_(other.successor_),
      edges_(other.edges_),
      object_is_first_(other.object_is_first_),
      reversed_(other.reversed_),
      sample_params_(other.sample_params_),
      sample_uvs_(other.sample_uvs_),
      side_(other.side_),
      sample_edge_(other.sample_edge_),
      sample_local_(other.sample_local_),
      sample_strip_params_(other.sample_strip_params_),
      view_(other.view_),
      view_level_(other.view_level_) {}

KorDMStripe::~KorDMStripe() {
  // Uses view_, so a view that is still set must outlive the stripe.
  clear_display();
}

void KorDMStripe::set_view_info(KorDiDraw* view, KorDM::ViewLevel level) {
  // Items of the former view go with it.
  if (view != view_) clear_display();
  view_ = view;
  view_level_ = level;
  // Zero rows means that every row takes the removal branch, so rows stay hidden until the next
  // update() draws them.
  draw(0);
}

int KorDMStripe::n_shown_rows() const {
  int n = 0;
  for (const KorDiItemKey* key : display_items_) n += key != nullptr;
  return n;
}

// Rows that fail any of the display conditions are removed, so a call with fewer rows also takes
// down the surplus ones from an earlier call.
void KorDMStripe::draw(int rows) {
  if (!view_) return;
  if (display_attributes_.empty()) {
    display_attributes_.set_size(4, nullptr);
    display_items_.set_size(4, nullptr);
  }
  for (int i = 0; i < kMaxRows; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    KorCgCurve* row = const_cast<KorCgCurve*>(curve(i));
    if (view_level_ == 2 && i < rows && i <= highest_row() && row) {
      if (KorDMUtils_view1(view_, display_attributes_[k], row)) {
        // Row i in colour 16 + 10 i.
        if (auto* a = dynamic_cast<KorDaGaAttrib*>(display_attributes_[k])) a->set_appearance(0, 16 + 10 * i);
      }
      KorDMUtils_view2(view_, display_attributes_[k], display_items_[k], row);
    } else {
      KorDMUtils_view3(view_, display_items_[k]);
    }
  }
}

void KorDMStripe::clear_display() {
  if (display_attributes_.size() != display_items_.size()) qrt_soft_assertion(kStripeSource, kAtStripeDisplaySlots);
  for (std::size_t k = 0; k < display_items_.size(); ++k) {
    if (view_)
      KorDMUtils_view3(view_, display_items_[k]);
    else
      display_items_[k] = nullptr;  // a key without its view is not ours to free
  }
  // The attributes go last, after the items drawn with them.
  for (KorAttrib* a : display_attributes_) delete a;
  display_attributes_.clear();
  display_items_.clear();
}

// Joins, for each row, the curves held in the edges' records into one curve along the chain, then
// maps the samples onto the joined parameter range. It can be called again whenever the records'
// curves change.
void KorDMStripe::update(bool second_slot) {
  const std::size_t n = edges_.size();
  if (n == 0) {
    qrt_soft_assertion(kStripeSource, kAtStripeUpdateNoEdge);
    return;
  }
  int rows = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const KorDMSrfCont* r = stripe_record(edges_[k]);
    if (!r) continue;
    // The edge with the most finished rows sets the count; an edge that has fewer is reported
    // below and that row is skipped.
    rows = std::max(rows, object_is_first_[k] ? r->work_data.level_done1 : r->work_data.level_done2);
  }
  rows = std::min(rows, kMaxRows);
  KorArray<double> q;
  for (int j = 0; j < rows; ++j) {
    KorArray<KorCgCurve*> curves;
    bool complete = true;
    for (std::size_t k = 0; k < n; ++k) {
      KorDMSrfCont* r = stripe_record(edges_[k]);
      // The object may be on either half of an edge's record, and object_is_first_ picks the half
      // to read.
      KorCgCurve* c = r ? (object_is_first_[k] ? r->get_crvs1(j, second_slot) : r->get_crvs2(j, second_slot)) : nullptr;
      if (!c) {
        qrt_soft_assertion(kStripeSource, kAtStripeMissingRow);
        complete = false;
        break;
      }
      curves.append(c);
    }
    if (!complete) continue;
    KorCgCurve* joined = KorDMTopoGetCurveFromCurves(curves, reversed_, q);
    if (!set_curve(j, joined).ok()) qrt_soft_assertion(kStripeSource, kAtStripeRowRefused);
    if (joined) {
      // Refused: the joined curve is still the caller's.
      delete joined;
    }
  }
  if (rows >= 1 && rows <= kMaxRows) {
    // Counts only the unbroken run from row 0: if rows 0 and 2 exist but row 1 does not, the
    // highest is 0; without row 0 it is -1.
    int highest = -1;
    while (highest + 1 < rows && curve(highest + 1)) ++highest;
    (void)set_highest_row(highest);
  }
  // q must hold one value per corner, or q[e + 1] would be read past its end.
  if (rows > 0 && q.size() == n + 1) {
    for (std::size_t i = 0; i < sample_edge_.size(); ++i) {
      const std::size_t e = static_cast<std::size_t>(sample_edge_[i]);
      const double l = sample_local_[i];
      // Linear blend between the edge's two corners: q = 0, 0.4, 1 with edge 1 and local 0.25
      // gives 0.75 * 0.4 + 0.25 * 1 = 0.55.
      sample_strip_params_[i] = (1.0 - l) * q[e] + l * q[e + 1];
    }
    if (!base_curve_eval()) qrt_soft_assertion(kStripeSource, kAtStripeNoBaseCurve);
  }
  // Rows built from the second slot are not shown; the display keeps what it had.
  if (!second_slot) draw(rows);
}
