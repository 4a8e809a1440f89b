// KorDMObject: the face-info build of a trimmed face: one half-edge object
// per directed edge (edge curves trimmed to their edges, Bezier edge curves
// turned into spline edge curves) and the face's own topology connecting
// consecutive edges of every loop.
#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrOperations.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoLinks.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtFaceInfoPreconditions = 649;
constexpr int kAtSplineReplaceFailed = 731;
constexpr int kAtExtractFailed = 740;
constexpr int kAtPartStartOff = 745;
constexpr int kAtPartEndOff = 747;
constexpr int kAtHalfEdgeEntityOff = 767;
constexpr int kAtRebuildCountOff = 788;
constexpr int kAtEdgeObjectMissing = 821;
constexpr int kAtSuccessorObjectMissing = 822;
constexpr int kAtMatchingFailed = 841;
constexpr int kAtConnectFailed = 852;
constexpr int kAtFacePropertyNotTaken = 867;
constexpr int kAtFaceInvalid = 869;

constexpr const char* kDMObjectFaceSource = "kordmobject";

// Sets the process-wide versioning switch for a scope, restoring it after.
class FaceNoVersionsScope {
 public:
  // The earlier value is saved before the switch is set, so scopes can be nested: an inner one
  // that found true leaves true.
  FaceNoVersionsScope() : was_(KorDMDataSet::prepare_for_modification_disabled_) {
    KorDMDataSet::prepare_for_modification_disabled_ = true;
  }
  ~FaceNoVersionsScope() { KorDMDataSet::prepare_for_modification_disabled_ = was_; }

 private:
  bool was_;
};

// The directed edges of a face in face-info order.
void face_info_order(const KorBrFace* face, KorArray<KorBrLoop*>& loops) {
  for (std::size_t b = 0; b < face->n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face->boundary(b);
    if (!boundary) continue;
    // Loop 1 before loop 2, boundary by boundary, is the order in which the half-edge objects are
    // filled in. The database code walks the edges in the same order and pairs them by position,
    // so the two must change together.
    if (boundary->loop1()) loops.append(boundary->loop1());
    if (boundary->loop2()) loops.append(boundary->loop2());
  }
}

// Trims the edge curve to its directed edge; a Bezier curve that must be
// cut first becomes a spline edge curve.
void trim_edge_curve(KorBrDirEdge* diredge) {
  KorBrSurfaceCurve* curve = diredge->geometry();
  if (!curve) return;
  const KorInterval range = diredge->range();
  const double a = curve->start_param();
  const double b = curve->end_param();
  // A curve that lies within the edge's range is left alone. For a range of 0.2 to 0.8, a curve
  // from 0.3 to 0.7 returns here, while one from 0 to 1 is cut to 0.2 to 0.8.
  if (a >= range.start() && b <= range.end()) return;
  // The cut goes to the overlap of both and not beyond the curve: a range of 0.2 to 1.5 on a curve
  // from 0 to 1 gives 0.2 to 1.
  const KorInterval narrowed(std::max(range.start(), a), std::min(range.end(), b));
  if (is_bezier_surface_curve(curve)) {
    KorArray<KorUVPar> points;
    KorArray<double> weights;
    bool has_weights = false;
    KorSbQrtBSpline basis;
    if (KorGt_get_curve_data(curve, points, weights, has_weights, basis).ok()) {
      auto* spline = new KorBrSplSurfaceCurve(curve->surface_ref(), basis, points, has_weights ? &weights : nullptr,
                                              KorBrSrfCrvNoIso, false);
      // The directed edge takes the spline over in every case.
      if (!KorBr_replace_geometry(diredge, spline, narrowed, true).ok())
        qrt_soft_assertion(kDMObjectFaceSource, kAtSplineReplaceFailed);
    } else {
      qrt_soft_assertion(kDMObjectFaceSource, kAtSplineReplaceFailed);
    }
    // The replacement may have put the spline in place of the old curve, so the pointer is read
    // again before it is used.
    curve = diredge->geometry();
  }
  KorBrSurfaceCurve* part = nullptr;
  if (!KorBrUtils::KorBrSurfaceCurve_ExtractCurveRange(curve, narrowed, part).ok()) {
    qrt_soft_assertion(kDMObjectFaceSource, kAtExtractFailed);
    return;
  }
  if (!part) return;
  const double tolerance = part->same_par_tol();
  if (std::fabs(part->start_param() - narrowed.start()) > tolerance)
    qrt_soft_assertion(kDMObjectFaceSource, kAtPartStartOff);
  if (std::fabs(part->end_param() - narrowed.end()) > tolerance) qrt_soft_assertion(kDMObjectFaceSource, kAtPartEndOff);
  // The cut shape is copied into the edge's existing curve object, so the edge keeps the same
  // curve pointer and the part can be deleted.
  update_qrt_curve_from_qrt_curve(curve, part, false);
  delete part;
}

}  // namespace

// Runs in two ways. With an empty face info it trims the edge curves and makes a half-edge object
// for each directed edge; with existing half-edge objects it only puts them into a new topology. A
// second pass then connects each edge with its successor. The face must not have a topology yet.
void KorDMObject::generate_face_info() {
  KorBrFace* face = KorBrFace::cast(get_working_entity());
  const KorDMFaceStructure* existing = face_structure();
  if (!face || !existing || existing->face_topo) {
    qrt_soft_assertion(kDMObjectFaceSource, kAtFaceInfoPreconditions);
    return;
  }
  const bool first = existing->face_info.empty();
  KorDMObject_Data* data = first ? object_data_for_mod() : current_data_mutable();
  // object_data_for_mod may return other data than existing points into, so the structure to write
  // to is fetched again from data.
  KorDMFaceStructure* structure = data->face_structure.get();

  KorDMTopo* topo = kordm_topo::create(24, get_cache());
  structure->face_topo = topo;
  kordm_topo::attach_view(topo, view_);
  kordm_topo::set_view_level(topo, get_modeling_mode() == 2 ? view_level_ : 0);
  kordm_topo::set_parameter(topo, KorDMParam::Topo(0, true, true, false, 0.01, 0.0175, 0.1, 0.0175, 0.01, 0.0175, 0.1,
                                                   0.0175, false, false, false, false, 28, 24, 11, 19));

  KorArray<KorBrLoop*> loops;
  face_info_order(face, loops);
  KorScHashMap<const KorBrSurfaceCurve*, KorDMObject*> by_curve;
  std::size_t next = 0;
  bool complete = true;
  for (KorBrLoop* loop : loops) {
    for (std::size_t k = 0; k < loop->n_diredges() && complete; ++k) {
      KorBrDirEdge* diredge = loop->diredge(k);
      KorDMObject* half_edge = nullptr;
      if (first) {
        // Trimming comes before the curve is read, since a Bezier curve may be replaced by another
        // object there and the half-edge object must hold the final one.
        trim_edge_curve(diredge);
        KorBrSurfaceCurve* curve = diredge->geometry();
        KorCgEntity* entity = curve;
        {
          // Versioning is off while the new object is set up, so these first settings open no
          // versions of their own.
          FaceNoVersionsScope no_versions;
          half_edge = new KorDMObject(entity, get_cache());
          half_edge->set_half_edge(true);
          KorDMObject_Data* own = half_edge->current_data_mutable();
          own->related_dir_edge = diredge;
          // The half-edge object's list holds just its mother face;
          // prepare_for_geometry_modification checks for exactly one entry.
          own->face_structure->face_info.append(this);
          if (half_edge->get_working_entity() != curve) qrt_soft_assertion(kDMObjectFaceSource, kAtHalfEdgeEntityOff);
          half_edge->attach_view(view_);
          half_edge->set_view_level(view_level_);
          half_edge->set_view_mode(data->visible, nullptr, nullptr, half_edge_background_attribute_);
          half_edge->draw(true);
        }
        structure->face_info.append(half_edge);
      } else {
        if (next >= structure->face_info.size()) {
          // More edges than half-edge objects: stop instead of reading past the list.
          qrt_soft_assertion(kDMObjectFaceSource, kAtRebuildCountOff);
          complete = false;
          break;
        }
        half_edge = structure->face_info[next];
      }
      ++next;
      kordm_topo::add_object(topo, half_edge, false);
      // Entered under the curve as it is after trimming, because the connecting pass looks the
      // objects up by the same pointer.
      by_curve.enter(diredge->geometry(), half_edge);
    }
  }
  if (!first && complete && next != structure->face_info.size())
    qrt_soft_assertion(kDMObjectFaceSource, kAtRebuildCountOff);

  // Trimming may have changed or replaced edge curves, so values cached from before are dropped,
  // here and for each loop, edge and curve below.
  face->invalidate_cache();
  for (std::size_t b = 0; b < face->n_boundaries(); ++b)
    if (face->boundary(b)) face->boundary(b)->invalidate_cache();
  for (KorBrLoop* loop : loops) {
    loop->invalidate_cache();
    const std::size_t n = loop->n_diredges();
    for (std::size_t k = 0; k < n; ++k) {
      KorBrDirEdge* diredge = loop->diredge(k);
      // The modulo closes the loop: with four edges, edge 3 is followed by edge 0, and a single
      // edge is followed by itself.
      KorBrDirEdge* successor = loop->diredge((k + 1) % n);
      if (!diredge || !successor) continue;
      diredge->invalidate_cache();
      if (diredge->geometry()) diredge->geometry()->invalidate_cache();
      KorDMObject* object = by_curve.retrieve(diredge->geometry());
      KorDMObject* next_object = by_curve.retrieve(successor->geometry());
      if (!object) qrt_soft_assertion(kDMObjectFaceSource, kAtEdgeObjectMissing);
      if (!next_object) qrt_soft_assertion(kDMObjectFaceSource, kAtSuccessorObjectMissing);
      if (!object || !next_object) continue;
      KorDMTopoConnectPar end_par(diredge->loop_end_param());
      KorDMTopoConnectPar start_par(successor->loop_start_param());
      // The four values start at 1 and go to compute_matching; tan, cur and tor are then passed on
      // to connect_single, which is tried even after a failed matching.
      KorDM::PosInfo pos = 1;
      KorDM::TanInfo tan = 1;
      KorDM::CurInfo cur = 1;
      KorDM::TorInfo tor = 1;
      if (!kordm_topo::compute_matching(topo, object, next_object, end_par, start_par, 2, 2, 2, 2, pos, tan, cur, tor))
        qrt_soft_assertion(kDMObjectFaceSource, kAtMatchingFailed);
      KorDMTopoAdjustInfo* info = nullptr;
      KorArray<KorDMObject*> touched;
      if (!kordm_topo::connect_single(topo, object, next_object, end_par, start_par, true, 2, Kor3dVector(), tan, 0.0,
                                      cur, tor, info, touched))
        qrt_soft_assertion(kDMObjectFaceSource, kAtConnectFailed);
      delete info;
    }
  }

  if (first) {
    set_modeling_mode(get_modeling_mode());
    // A copy is offered because set_property sets the pointer to null when it takes the property
    // over; one still set afterwards was not taken and is deleted here.
    KorDMProperty* property = get_property() ? get_property()->clone() : nullptr;
    set_property(property);
    if (property) {
      qrt_soft_assertion(kDMObjectFaceSource, kAtFacePropertyNotTaken);
      delete property;
    }
    // The check runs only if an assertion handler is there to receive its report.
    if (qrt_assertion_handler && !face->check_validity().ok()) qrt_soft_assertion(kDMObjectFaceSource, kAtFaceInvalid);
  }
}
