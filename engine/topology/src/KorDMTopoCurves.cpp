// Side curves of a surface continuity record (the Bezier rows across the
// edge, fitted on the side's edge basis), cutting a curve to a parameter
// interval and joining the curves of consecutive edges.
#include <algorithm>
#include <memory>
#include <vector>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgBezierCurve.h"
#include "KorCgSplineCurve.h"
#include "KorCgSurface.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMSrfCont.h"
#include "KorDMTopoParams.h"
#include "KorSbQrtBSpline.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSideRowOutside = 2502;
constexpr int kAtSideRow0NoSamples = 2519;
constexpr int kAtSideEvalFailed = 2547;
constexpr int kAtSideFitFailed = 2561;
constexpr int kAtSideNothingToBuild = 2570;
constexpr int kAtJoinNotControlPoints = 2630;

constexpr const char* kTopoCurvesSource = "kordmtopo_utils";

// The entity of the slot; a face's surface for a face.
const KorCgEntity* side_entity(const KorDMObject* object, bool second_slot) {
  // The second slot reads the stored entity and the first slot the working one. A null object
  // gives null, which the builder below treats as nothing to evaluate.
  if (!object) return nullptr;
  const KorCgEntity* entity = second_slot ? object->get_stored_entity() : object->get_working_entity();
  if (const KorBrFace* face = KorBrFace::cast(entity)) return face;
  return entity;
}

// Gathers what differs between the two sides so that one builder serves both. The flag first
// selects t1, par1 and cross_dir1 of a sample rather than t2, par2 and cross_dir2. The pointer
// curves leads to the record's own array, whose entries own the curves.
struct SideView {
  const KorDMObject* object;
  KorDM::SrfEdgeInfo edge;
  const KorSbQrtBSpline* basis;
  KorArray<KorCgCurve*>* curves;
  bool first;
};

// Row 0 is the edge itself and rows 1 to 3 are the Bezier control rows counted away from it. The
// result stays in the record's array, so a caller must not delete it, and a later call for the
// same row may replace it.
KorCgCurve* build_side_curve(KorDMSrfCont& record, const SideView& side, int row, bool second_slot) {
  if (row < 0 || row > 3) {
    qrt_soft_assertion(kTopoCurvesSource, kAtSideRowOutside);
    return nullptr;
  }
  KorCgCurve*& stored = (*side.curves)[static_cast<std::size_t>(row)];
  const std::size_t slot = second_slot ? 1 : 0;
  // While the slot's modification is active, the curve built earlier is handed back as it is, or
  // null when there is none.
  if (slot < record.mod_info.size() && record.mod_info[slot].active) return stored;
  const KorArray<KorDMSrfContSingleData*>& samples = record.data.samples;
  const std::size_t n = samples.size();
  const KorCgEntity* entity = side_entity(side.object, second_slot);
  if (row == 0 && side.object && side.object->is_surface() && entity) {
    delete stored;
    stored = KorDMTopoGetEdgeCurve(*static_cast<const KorCgSurface*>(entity), side.edge);
    if (stored && n > 0) {
      // The samples may run against the edge parameter, so a can exceed b. KorDMTopoGetCurvePart
      // sorts the two for the cut and then reverses the curve.
      const double a = side.first ? samples[0]->t1 : samples[0]->t2;
      const double b = side.first ? samples[n - 1]->t1 : samples[n - 1]->t2;
      KorDMTopoGetCurvePart(stored, a, b);
    } else {
      qrt_soft_assertion(kTopoCurvesSource, kAtSideRow0NoSamples);
    }
    return stored;
  }
  // This test comes before the old curve is deleted, so a refusal returns the previous curve of
  // the row, if there was one.
  if (!side.object || !entity || !side.object->is_gen_surface() || n == 0 || !side.basis) {
    qrt_soft_assertion(kTopoCurvesSource, kAtSideNothingToBuild);
    return stored;
  }
  KorArray<double> x;
  KorArray<Kor3dPoint> points;
  const double s0 = side.first ? samples[0]->t1 : samples[0]->t2;
  const double s1 = side.first ? samples[n - 1]->t1 : samples[n - 1]->t2;
  for (std::size_t i = 0; i < n; ++i) {
    const KorDMSrfContSingleData* s = samples[i];
    const double si = side.first ? s->t1 : s->t2;
    // The fit gets rising parameters even when the samples fall: with side parameters 5, 4, 2 the
    // mirrored values are 2, 3, 5. The points keep the sample order.
    x.append(s0 <= s1 ? si : s1 + s0 - si);
    const KorDMSurfacePar* par = side.first ? s->par1 : s->par2;
    const KorUVVec& d = side.first ? s->cross_dir1 : s->cross_dir2;
    Kor3dPoint p;
    Kor3dVector xu, xv, xuu, xuv, xvv, xuuu, xuuv, xuvv, xvvv;
    bool ok = par != nullptr;
    if (ok && row == 0) ok = par->evaluate(*entity, p);
    if (ok && row > 0) {
      ok = par->srf_evaluate(*entity, &p, nullptr, &xu, &xv, &xuu, &xuv, &xvv, &xuuu, &xuuv, &xuvv, &xvvv);
      // srf_evaluate answers false where only the normal vanishes: the partials are written.
      if (!ok) ok = par->evaluate(*entity, p);
    }
    if (!ok) qrt_soft_assertion(kTopoCurvesSource, kAtSideEvalFailed);
    const Kor3dVector d1 = get_dx(d, xu, xv);
    const Kor3dVector d2 = get_d2x(d, d, xuu, xuv, xvv);
    const Kor3dVector d3 = get_d3x(d, d, d, xuuu, xuuv, xuvv, xvvv);
    // The derivatives at the edge become control points of a cubic Bezier curve. In one dimension,
    // with p = 0, d1 = 3, d2 = 6 and d3 = 6, rows 1 to 3 give 1, 3 and 7, and 7 is also the Taylor
    // sum 3 + 3 + 1 at parameter 1.
    switch (row) {
      case 1:
        p += d1 / 3.0;
        break;
      case 2:
        p += d1 * (2.0 / 3.0) + d2 / 6.0;
        break;
      case 3:
        p += d1 + d2 * 0.5 + d3 / 6.0;
        break;
      default:
        break;
    }
    points.append(p);
  }
  // The workspace cpt belongs to the class, not to this record, so it is resized for the basis in
  // use. The points put in here are placeholders until the fit has run.
  KorDMSrfCont::cpt.set_size(side.basis->n_coeff(), Kor3dPoint());
  delete stored;
  stored = new KorCgSplineCurve(*side.basis, KorDMSrfCont::cpt);
  if (!KorDMSrfCont::approx.curve(stored, x, points)) qrt_soft_assertion(kTopoCurvesSource, kAtSideFitFailed);
  return stored;
}

}  // namespace

KorCgCurve* KorDMSrfCont::get_crvs1(int row, bool second_slot) {
  return build_side_curve(*this, {object1, srf_edge_info1, data.edge_basis1, &work_data.side_curves1, true}, row,
                          second_slot);
}

KorCgCurve* KorDMSrfCont::get_crvs2(int row, bool second_slot) {
  return build_side_curve(*this, {object2, srf_edge_info2, data.edge_basis2, &work_data.side_curves2, false}, row,
                          second_slot);
}

// The pointer is passed by reference because a Bezier curve is replaced by a new spline and
// deleted. Other copies of the old pointer must not be used afterwards.
void KorDMTopoGetCurvePart(KorCgCurve*& curve, double a, double b) {
  if (!curve) return;
  (void)curve->trim_extend(KorInterval(std::min(a, b), std::max(a, b)));
  if (a > b) (void)curve->reverse();
  if (auto* bezier = dynamic_cast<KorCgBezierCurve*>(curve)) {
    KorArray<Kor3dPoint> points;
    KorArray<double> weights;
    bezier->get_control_points(points);
    bezier->get_weights(weights);
    const int d = bezier->degree();
    // One span with full end multiplicity is the Bezier form, so the control points carry over
    // unchanged while the interval becomes the requested one. For degree 3 the multiplicities 4
    // and 4 make 8 knots, which leaves 8 - 3 - 1 = 4 control points.
    const KorSbQrtBSpline basis(d, {std::min(a, b), std::max(a, b)}, {d + 1, d + 1});
    KorCgCurve* spline = new KorCgSplineCurve(basis, points, bezier->is_rational() ? &weights : nullptr);
    delete curve;
    curve = spline;
  }
}

// Works on clones, so the input curves stay as they are and the caller owns the result. An empty
// list or a null entry gives null before params is touched. Otherwise params receives n + 1
// values, the ends of the pieces on the joined curve.
KorCgCurve* KorDMTopoGetCurveFromCurves(const KorArray<KorCgCurve*>& curves, const KorArray<bool>& reversed,
                                        KorArray<double>& params) {
  const std::size_t n = curves.size();
  if (n == 0) return nullptr;
  for (std::size_t j = 0; j < n; ++j)
    if (!curves[j]) return nullptr;
  params.set_size(n + 1, 0.0);
  if (n == 1) {
    params[0] = curves[0]->start_param();
    params[1] = curves[0]->end_param();
    KorCgCurve* copy = curves[0]->clone();
    if (reversed.size() > 0 && reversed[0]) {
      (void)copy->reverse();
      // The ends are read again because reversing may change the parameter interval.
      params[0] = copy->start_param();
      params[1] = copy->end_param();
    }
    return copy;
  }
  int d = 0;
  // A spline has a single degree, so the lower pieces are raised to the highest one.
  for (std::size_t j = 0; j < n; ++j) d = std::max(d, curves[j]->degree());
  std::vector<std::unique_ptr<KorCgControlPointCurve>> copies;
  for (std::size_t j = 0; j < n; ++j) {
    auto* c = dynamic_cast<KorCgControlPointCurve*>(curves[j]->clone());
    if (!c) {
      qrt_soft_assertion(kTopoCurvesSource, kAtJoinNotControlPoints);
      return nullptr;
    }
    copies.emplace_back(c);
    if (j < reversed.size() && reversed[j]) (void)c->reverse();
    if (c->degree() < d) (void)c->change_degree(d);
    // The results of the calls above are ignored, so the degree is checked here. Periodic pieces
    // are refused because the join needs first and last control points that are the ends of the
    // piece.
    if (c->degree() != d || c->periodic()) {
      qrt_soft_assertion(kTopoCurvesSource, kAtJoinNotControlPoints);
      return nullptr;
    }
  }
  KorArray<Kor3dPoint> p;
  KorArray<double> w;
  KorArray<double> v;
  KorArray<int> m;
  bool rational = false;
  for (std::size_t j = 0; j < n; ++j) {
    const KorCgControlPointCurve& c = *copies[j];
    KorArray<Kor3dPoint> pj;
    KorArray<double> wj;
    KorArray<double> vj;
    KorArray<int> mj;
    c.get_control_points(pj);
    // A plain curve's points weigh 1, so that it joins a rational one.
    if (c.is_rational())
      c.get_weights(wj);
    else
      wj.set_size(pj.size(), 1.0);
    c.basis().get_bp(vj, mj);
    rational = rational || c.is_rational();
    if (j == 0) {
      p = pj;
      w = wj;
      v = vj;
      m = mj;
      params[0] = v[0];
      params[1] = v.last();
      continue;
    }
    // Both pieces have a control point at the seam. One is kept, halfway between the two, which
    // closes a small gap: ends at 2 and 4 meet at 3.
    p.last() = pj[0] * 0.5 + p.last() * 0.5;
    // Multiplying all weights of a piece by one factor does not change its shape, so the piece is
    // scaled to agree at the seam. If the joined weights end in 2 and the next are 0.5, 1, 1, the
    // factor 4 makes them 2, 4, 4, and the first is dropped with its point.
    const double scale = w.last() / wj[0];
    for (std::size_t k = 1; k < pj.size(); ++k) {
      p.append(pj[k]);
      w.append(wj[k] * scale);
    }
    // The seam knot loses one multiplicity for the dropped control point. Two cubic spans with 4,
    // 4 each become 4, 3, 4: 11 knots and 7 control points.
    m.last() = d;
    for (std::size_t k = 1; k < mj.size(); ++k) m.append(mj[k]);
    // Adds span lengths rather than raw knots, so the pieces follow each other without a jump:
    // after a last knot of 1, the knots 5, 6, 8 become 2 and 4.
    for (std::size_t k = 1; k < vj.size(); ++k) v.append(v.last() + vj[k] - vj[k - 1]);
    params[j + 1] = v.last();
  }
  const KorSbQrtBSpline basis(d, v, m);
  return new KorCgSplineCurve(basis, p, rational ? &w : nullptr);
}
