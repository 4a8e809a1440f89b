// KorDMFaceFactory: the four face edits (replace a half-edge's curve, split a
// half-edge, split a face along an isoline, re-parameterise a face).
#include "KorDMFaceFactory.h"

#include <cmath>
#include <utility>

#include "KelCg.h"
#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrFaceSplit.h"
#include "KorBrOperations.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorCgBezierSurface.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoLinks.h"
#include "KorDMUtils.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtReplaceRefused = 101;
constexpr int kAtReplaceOtherSurface = 110;
constexpr int kAtReplaceFailed = 118;
constexpr int kAtReplaceEntitiesDiffer = 120;
constexpr int kAtSplitNotListed = 154;
constexpr int kAtSplitNoTopo = 172;
constexpr int kAtSplitNoMatch = 184;
constexpr int kAtSplitResetFailed = 197;
constexpr int kAtSplitNoEdge = 207;
constexpr int kAtSplitFailed = 214;
constexpr int kAtSplitNoSecond = 215;
constexpr int kAtSplitOwnGeometry = 223;
constexpr int kAtSplitExtractFirst = 231;
constexpr int kAtSplitExtractSecond = 249;
constexpr int kAtSplitEntitiesDiffer = 266;
constexpr int kAtSplitOrderForward = 297;
constexpr int kAtSplitOrderReversed = 303;
constexpr int kAtSplitConnectPieces = 324;
constexpr int kAtSplitConnectOpposite = 340;
constexpr int kAtFaceNoPieces = 398;
constexpr int kAtReparamRefused = 446;
constexpr int kAtReparamOtherCurve = 501;
constexpr int kAtReparamFailed = 527;
constexpr int kAtEntities = 535;

constexpr const char* kDMFaceFactorySource = "kordmfacefactory";

// Sets the process-wide versioning switch for a scope, restoring it after.
class FaceFactoryNoVersionsScope {
 public:
  // The earlier value is remembered rather than assumed false, so nested scopes work: an inner one
  // leaves the switch on for the outer one.
  FaceFactoryNoVersionsScope() : was_(KorDMDataSet::prepare_for_modification_disabled_) {
    KorDMDataSet::prepare_for_modification_disabled_ = true;
  }
  ~FaceFactoryNoVersionsScope() { KorDMDataSet::prepare_for_modification_disabled_ = was_; }

 private:
  bool was_;
};

// Cuts the edge's surface curve to the edge's interval in place.
void trim_to_interval(KorBrDirEdge* edge, int failure_line) {
  KorBrSurfaceCurve* curve = edge->surface_curve(0);
  KorBrSurfaceCurve* piece = nullptr;
  if (!curve || !KorBrUtils::KorBrSurfaceCurve_ExtractCurveRange(curve, edge->interval(), piece).ok()) {
    qrt_soft_assertion(kDMFaceFactorySource, failure_line);
    delete piece;
    return;
  }
  // Success without a piece leaves both the curve and the interval as they are.
  if (!piece) return;
  // The curve object is rewritten in place, so pointers to it stay valid, and the piece is only a
  // source to be deleted afterwards.
  update_qrt_curve_from_qrt_curve(curve, piece, false);
  // The interval follows the curve as updated: a Bezier curve takes the piece over [0, 1].
  edge->set_interval(KorInterval(curve->start_param(), curve->end_param()));
  delete piece;
}

// Joins parameter ta on a to parameter tb on b. The adjust info is deleted here, while the touched
// objects belong to others and are merely dropped from the list.
bool connect(KorDMTopo* topo, KorDMObject* a, KorDMObject* b, double ta, double tb, KorDM::PosInfo pos) {
  KorDMTopoAdjustInfo* info = nullptr;
  KorArray<KorDMObject*> touched;
  KorDMTopoConnectPar at_a(ta);
  KorDMTopoConnectPar at_b(tb);
  const bool done =
      kordm_topo::connect_single(topo, a, b, at_a, at_b, false, pos, Kor3dVector(), 1, 0.0, 1, 1, info, touched);
  delete info;
  for (auto& object : touched) object = nullptr;
  touched.set_size(0);
  return done;
}

}  // namespace

KorDMFaceFactory::~KorDMFaceFactory() {
  delete iterator_;
}

KorDynIterator<KorCgEntity>& KorDMFaceFactory::entities() {
  qrt_soft_assertion(kDMFaceFactorySource, kAtEntities);
  return *iterator_;
}

// ---- replace the curve of a half-edge ----------------------------------------------------------

KorDMFaceFactory::KorDMFaceFactory(KorDMObject* half_edge, KorBrSurfaceCurve*& curve, bool flag)
    : iterator_(new KorDynListIterator<KorCgEntity>(entities_, KorCgEntity::type_id())) {
  // On this refusal, and when no directed edge is found below, the curve is not taken over and the
  // pointer stays with the caller.
  if (!half_edge || !half_edge->is_surface_curve()) {
    qrt_soft_assertion(kDMFaceFactorySource, kAtReplaceRefused);
    return;
  }
  half_edge->prepare_for_geometry_modification();
  KorBrDirEdge* edge = const_cast<KorBrDirEdge*>(half_edge->get_related_dir_edge());
  // This comparison only serves the report, so it is skipped when no handler is installed. A curve
  // on another surface is reported but still put in.
  if (qrt_assertion_handler) {
    const KorBrSurfaceCurve* own = edge ? edge->surface_curve(0) : nullptr;
    if (!curve || !own || own->surface_ref() != curve->surface_ref())
      qrt_soft_assertion(kDMFaceFactorySource, kAtReplaceOtherSurface);
  }
  if (!edge) return;
  // The directed edge takes the curve over in every case.
  if (!KorBr_replace_geometry(edge, curve, edge->interval(), flag).ok())
    qrt_soft_assertion(kDMFaceFactorySource, kAtReplaceFailed);
  if (half_edge->get_working_entity() != half_edge->get_stored_entity())
    qrt_soft_assertion(kDMFaceFactorySource, kAtReplaceEntitiesDiffer);
  // The edge now holds a different curve, so the object's geometry must be bound to it again, and
  // the discretisation taken from the old curve must go.
  if (KorDMGeometry_Data* data = half_edge->KorDMGeometry::current_data_for_mod())
    data->bind_entity(edge->surface_curve(0), false);
  half_edge->delete_discretization();
  // The edge owns the curve from here on; clearing the caller's pointer prevents a second delete.
  curve = nullptr;
}

// ---- split a half-edge --------------------------------------------------------------------------------

KorDMFaceFactory::KorDMFaceFactory(KorDMObject* half_edge, double t, KorDMObject*& new_half_edge)
    : iterator_(new KorDynListIterator<KorCgEntity>(entities_, KorCgEntity::type_id())) {
  split_half_edge(half_edge, t, new_half_edge);
}

// Splits in a fixed order: renew the face's structure, reconnect the old end, split and trim the
// edge, wrap the second part in a new object, list it in the face, then connect both parts. The
// result stays null until the new object exists, so an early return hands out nothing.
void KorDMFaceFactory::split_half_edge(KorDMObject* half_edge, double t, KorDMObject*& new_half_edge) {
  new_half_edge = nullptr;
  if (!half_edge || !half_edge->is_surface_curve() || !half_edge->is_half_edge()) return;
  KorDMObject* face = half_edge->get_mother_face();
  if (!face) return;
  const KorArray<KorDMObject*>& listed = face->get_half_edges();
  const long position = listed.find(half_edge);
  if (position < 0) {
    // Nothing changes for a half-edge its face does not list.
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitNotListed);
    return;
  }
  // Both ends are excluded: on the interval 0 to 2, t = 1 passes while 0, 2 and NaN are refused. A
  // half-edge without a directed edge passes here and is stopped further down.
  const KorBrDirEdge* before = half_edge->get_related_dir_edge();
  if (before && !(std::isfinite(t) && t > before->interval().start() && t < before->interval().end())) {
    // A parameter outside the edge is refused before anything changes.
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitFailed);
    return;
  }
  // The position is kept as a number because `listed` may refer to the structure that is replaced
  // below.
  const auto b = static_cast<std::size_t>(position);

  face->KorCMDataSet<KorDMObject_Data>::prepare_for_modification(true);
  face->prepare_for_geometry_modification();
  {
    KorDMObject_Data* data = face->current_data_mutable();
    // The face gets a structure of its own with the same half-edge list, so that inserting the new
    // piece does not alter a structure an older version still holds.
    auto* structure = new KorDMFaceStructure(face);
    KorDMFaceStructure* previous = data->face_structure.get();
    structure->face_info = previous->face_info;
    // A structure no older version keeps would end its half-edge objects with
    // it: they carry on in the new one, only the old face topology goes.
    if (previous->n_refs() == 1) previous->face_info.clear();
    // This assignment may release the last reference to `previous`, so its list has to be copied
    // and cleared before.
    data->face_structure = structure;
    face->generate_face_info();
  }

  // Fetched again after the preparation, since `before` was read from the earlier state. The
  // direction is noted before the split because it decides on which side the new piece is listed.
  KorBrDirEdge* edge = const_cast<KorBrDirEdge*>(half_edge->get_related_dir_edge());
  const bool reversed = edge && edge->reversed_from_loop();
  KorDMTopo* topo = face->get_face_topo();
  if (!topo) {
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitNoTopo);
    return;
  }
  KorDMObject* opposite = nullptr;
  KorDMPar* opposite_par = nullptr;
  if (!kordm_topo::get_crv_match_opposite(topo, half_edge, 3, opposite, opposite_par, false))
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitNoMatch);
  // The parameter is read before its holder is deleted. It is needed twice, for the reconnection
  // here and for joining the new piece to the same neighbour at the end; without a curve parameter
  // it is 0.
  const auto* curve_par = dynamic_cast<const KorDMCurvePar*>(opposite_par);
  const double t_opposite = curve_par ? curve_par->get_param() : 0.0;
  delete opposite_par;
  // This has to happen before the split, while end_param() is still the old end of the half-edge.
  // After trimming it would give the split point.
  const auto* own_curve = dynamic_cast<const KorCgCurve*>(half_edge->get_working_entity());
  if (opposite && own_curve && !connect(topo, half_edge, opposite, own_curve->end_param(), t_opposite, 1))
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitResetFailed);

  if (!edge) {
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitNoEdge);
    return;
  }
  KorBrDirEdge* second = nullptr;
  if (!split_diredge(edge, t, second).ok()) {
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitFailed);
    return;
  }
  if (!second) {
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitNoSecond);
    return;
  }
  // Trimming rewrites a curve in place, and after the split both edges may refer to the same one.
  // The first edge therefore gets its own clone. With an interval 0 to 2 split at 0.5, cutting a
  // shared curve to 0 to 0.5 would destroy the part from 0.5 to 2 that the second edge needs.
  if (!KorBr_replace_geometry(edge, edge->surface_curve(0)->clone(), edge->interval(), false).ok())
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitOwnGeometry);
  trim_to_interval(edge, kAtSplitExtractFirst);
  trim_to_interval(second, kAtSplitExtractSecond);

  if (half_edge->get_working_entity() != half_edge->get_stored_entity())
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitEntitiesDiffer);
  // The object must point to the edge's cloned and shortened curve, not the one it held before the
  // split.
  if (KorDMGeometry_Data* data = half_edge->KorDMGeometry::current_data_for_mod())
    data->bind_entity(edge->surface_curve(0), false);
  half_edge->delete_discretization();

  KorDMObject* piece = nullptr;
  {
    // Versioning is off while the new object is filled, so its links are written straight into its
    // first data.
    FaceFactoryNoVersionsScope no_versions;
    KorCgEntity* entity = second->surface_curve(0);
    piece = new KorDMObject(entity, face->get_cache());
    piece->set_half_edge(true);
    KorDMObject_Data* own = piece->current_data_mutable();
    own->related_dir_edge = second;
    // In a half-edge's structure this list holds the face it belongs to, whereas in a face's
    // structure it holds the half-edges.
    own->face_structure->face_info.append(face);
  }
  KorDMObject::copy_all_attributes(half_edge, piece, false);
  new_half_edge = piece;

  // The list follows the loop, so the second part comes after the first, or before it when the
  // edge runs against the loop. With h0, h1, h2 and h1 split, the result is h0, h1, piece, h2, or
  // h0, piece, h1, h2 when reversed.
  KorArray<KorDMObject*>& info = face->current_data_mutable()->face_structure->face_info;
  info.insert(reversed ? b : b + 1, piece);
  const std::size_t n = info.size();
  // The neighbour at the old end must now stand next to the piece. For b = 1 and n = 4, that is
  // index 3 forward and index 0 reversed; the modulo closes the loop at the list's ends.
  if (opposite) {
    if (!reversed && info[(b + 2) % n] != opposite) qrt_soft_assertion(kDMFaceFactorySource, kAtSplitOrderForward);
    if (reversed && info[(b + n - 1) % n] != opposite) qrt_soft_assertion(kDMFaceFactorySource, kAtSplitOrderReversed);
  }

  // The topology must know the piece before anything can be connected to it, and must learn that
  // the half-edge has become shorter.
  kordm_topo::add_object(topo, piece, false);
  kordm_topo::objects_are_modified(topo, KorArray<KorDMObject*>{half_edge}, false);
  const auto* first_curve = edge->surface_curve(0);
  const auto* second_curve = second->surface_curve(0);
  if (!connect(topo, half_edge, piece, first_curve->end_param(), second_curve->start_param(), 2))
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitConnectPieces);
  // The old neighbour now meets the end of the piece instead of the end of the half-edge; without
  // a neighbour there is nothing to join.
  if (opposite && !connect(topo, piece, opposite, second_curve->end_param(), t_opposite, 2))
    qrt_soft_assertion(kDMFaceFactorySource, kAtSplitConnectOpposite);
}

// ---- split a face along an isoline ------------------------------------------------------------------------

KorDMFaceFactory::KorDMFaceFactory(KorDMObject* face, const KorUVPar& uv, KorArray<KorDMObject*>& first,
                                   KorArray<KorDMObject*>& second)
    : iterator_(new KorDynListIterator<KorCgEntity>(entities_, KorCgEntity::type_id())) {
  split_face(face, uv, first, second);
}

void KorDMFaceFactory::split_face(KorDMObject* face_object, const KorUVPar& uv, KorArray<KorDMObject*>& first,
                                  KorArray<KorDMObject*>& second) {
  first.set_size(0);
  second.set_size(0);
  if (!face_object || !face_object->is_face()) return;
  face_object->prepare_for_geometry_modification();
  KorBrFace* face = KorBrFace::cast(face_object->get_working_entity());
  if (!face || !face->geometry()) return;
  const KorUVPar lo = face->geometry()->uv_min();
  const KorUVPar hi = face->geometry()->uv_max();
  const KorUVVec resolution = KorBrFace_uv_resolution(*face);
  // At most one line is used, and u takes precedence. With a range of 0 to 1 and a resolution of
  // 0.01, uv = (0.4, 0.5) splits at u = 0.4, while (0.005, 0.5) is too close to the u border and
  // splits at v = 0.5. If neither fits, the list stays empty and the face is not split.
  KorArray<KorGtIsoline> isolines;
  if (lo.u() + resolution.u() < uv.u() && uv.u() < hi.u() - resolution.u())
    isolines.append(KorGtIsoline{0, uv.u()});
  else if (lo.v() + resolution.v() < uv.v() && uv.v() < hi.v() - resolution.v())
    isolines.append(KorGtIsoline{1, uv.v()});
  KorArray<KorBrFace*> pieces;
  if (!isolines.empty()) KorGt_split_face_at_isolines(face, isolines, pieces, false, true);
  if (pieces.empty()) {
    // Nothing was split: the face stays as it is.
    qrt_soft_assertion(kDMFaceFactorySource, kAtFaceNoPieces);
    return;
  }
  // Each piece becomes an object in the same cache as the face and takes over its attributes.
  for (KorBrFace* piece : pieces) {
    KorCgEntity* entity = piece;
    auto* object = new KorDMObject(entity, face_object->get_cache());
    KorDMObject::copy_all_attributes(face_object, object, true);
    const KorUVPar piece_lo = piece->geometry()->uv_min();
    const KorUVVec piece_resolution = KorBrFace_uv_resolution(*piece);
    // A piece whose lower corner lies on the split line is the upper one. For a split at u = 0.4
    // on a range from 0, the piece starting at 0 goes to `first` and the one starting at 0.4 to
    // `second`.
    const bool on_line = std::fabs(piece_lo.u() - uv.u()) < piece_resolution.u() ||
                         std::fabs(piece_lo.v() - uv.v()) < piece_resolution.v();
    (on_line ? second : first).append(object);
  }
  // The original object is removed only when it has no database item key; otherwise it stays
  // beside its pieces.
  if (!face_object->get_db_item_key(true)) {
    // The sets are collected first because removing the object from a set can change the very
    // table being walked.
    KorArray<KorDMObjectSet*> sets;
    if (const KorDMObject_Data* data = face_object->object_data())
      for (const auto& entry : data->object_sets) sets.append(entry.first);
    // The last set's removal ends the object; it is not touched after that.
    const bool in_sets = !sets.empty();
    for (KorDMObjectSet* set : sets) set->remove_object(face_object, false, true);
    if (!in_sets) face_object->delete_object(false);
  }
}

// ---- re-parameterise a face ---------------------------------------------------------------------------

KorDMFaceFactory::KorDMFaceFactory(KorDMObject* face, KorArray<KorDMObject*>& modified)
    : iterator_(new KorDynListIterator<KorCgEntity>(entities_, KorCgEntity::type_id())) {
  reparameterise(face, modified);
}

void KorDMFaceFactory::reparameterise(KorDMObject* face_object, KorArray<KorDMObject*>& modified) {
  if (!face_object || !face_object->is_face()) {
    qrt_soft_assertion(kDMFaceFactorySource, kAtReparamRefused);
    return;
  }
  face_object->prepare_for_geometry_modification();
  KorBrFace* face = KorBrFace::cast(face_object->get_working_entity());
  KorCgSurface* surface = face ? face->geometry() : nullptr;
  // These zeros remain if the boundary yields no points, since get_parameter_range then leaves its
  // arguments alone.
  KorUVPar lo(0.0, 0.0);
  KorUVPar hi(0.0, 0.0);
  get_parameter_range(face_object, lo, hi);
  KorCgSurface* result = nullptr;
  // A failure ends here, before any curve or surface has been rewritten.
  if (!surface || !KelCgSurfaceParamTrafo(surface, lo, hi, result).ok() || !result) {
    qrt_soft_assertion(kDMFaceFactorySource, kAtReparamFailed);
    delete result;
    return;
  }
  // A Bezier surface has the fixed range 0 to 1, so once it is cut to the box, the boundary curves
  // must be mapped from lo..hi to 0..1 as well. With lo.u = 0.2 and hi.u = 0.7, a point at u =
  // 0.45 moves to 0.5. Other surfaces leave their curves untouched.
  if (dynamic_cast<const KorCgBezierSurface*>(surface)) {
    const double du = hi.u() - lo.u();
    const double dv = hi.v() - lo.v();
    for (KorDMObject* half_edge : face_object->get_half_edges()) {
      if (!half_edge) continue;
      // Listed before the curve type is checked, so a half-edge whose curve is refused also
      // appears in `modified`.
      modified.append(half_edge);
      auto* curve = KorBrSurfaceCurve::cast(half_edge->get_working_entity());
      const bool known = curve && (is_bezier_surface_curve(curve) || is_spline_surface_curve(curve));
      if (!known) {
        qrt_soft_assertion(kDMFaceFactorySource, kAtReparamOtherCurve);
        continue;
      }
      // Moving the control points is enough: shifting and scaling them does the same to the whole
      // Bezier or spline curve, so weights and breakpoints can stay.
      for (std::size_t j = 0; j < curve->n_control_points(); ++j) {
        const KorUVPar p = curve->control_point(j);
        const KorDMCurveKP key_point(static_cast<int>(j));
        key_point.set_geometry(*curve, Kor3dPoint((p.u() - lo.u()) / du, (p.v() - lo.v()) / dv, 0.0));
      }
      half_edge->delete_discretization();
    }
  }
  // The surface is rewritten in place, so the face keeps its surface object and the temporary
  // result can be deleted.
  update_qrt_surface_from_qrt_surface(surface, result, false);
  delete result;
  face->invalidate_cache();
  // The face comes after its half-edges in the list, and is drawn and announced only once surface
  // and curves agree again.
  modified.append(face_object);
  face_object->draw(true);
  face_object->is_modified(2, true);
}
