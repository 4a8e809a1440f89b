// KorDMFuncPatchGenerate: parameters and their record, the four-corner patch
// through the generation function, the face trimmed by boundary curves, the
// static steps and the undo slots.
#include "KorDMFuncPatchGenerate.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KelCg.h"
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCurvedDiagnosisResult.h"
#include "KorDMFuncGenerate.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMSessionLinks.h"
#include "KorGtTrimFaceByCurves.h"
#include "KorSSIResult.h"
#include "KorSectionsResult.h"

namespace {

constexpr const char* kPatchGenSource = "kordmfuncpatchgenerate";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtPatchGenDeleteInvalid = 158;
constexpr int kAtPatchGenPrepareNoData = 189;
constexpr int kAtPatchGenReloadNoData = 198;
constexpr int kAtPatchGenNoSet = 223;
constexpr int kAtPatchGenBadTolerance = 224;
constexpr int kAtPatchGenOtherSetOrMode = 252;
constexpr int kAtPatchGenPointsNotMode1 = 301;
constexpr int kAtPatchGenPointsRefused = 310;
constexpr int kAtPatchGenFaceRefused = 365;
constexpr int kAtPatchGenStoreFailed = 398;
constexpr int kAtPatchGenNotFourPoints = 408;
constexpr int kAtPatchGenPostProcessFailed = 431;
constexpr int kAtPatchGenNoFaceOrBoundary = 438;
constexpr int kAtPatchGenNoCurve = 464;
constexpr int kAtPatchGenTrimFailed = 573;
constexpr int kAtPatchGenInitSetType = 593;
constexpr int kAtPatchGenRecordShort = 658;

// Orders and representations the function makes.
constexpr int kPatchGenMinOrder = 2;
constexpr int kPatchGenMaxOrder = 16;
// Tolerance of the trim: new loop pieces lie on their curves within the
// first value; curve ends reach the face's boundary over at most the second.
constexpr double kPatchGenTrimTolerance = 0.001;
constexpr double kPatchGenTrimExtension = 0.5;
// A trim direction is used only when its squared length exceeds this.
constexpr double kPatchGenMinSqDirection = 0.5;
// Tolerance of the numerical surface comparison and of the space curve of a
// directed edge.
constexpr double kPatchGenSurfaceEqualTol = 1e-9;
constexpr double kPatchGenEdgeCurveTol = 0.001;
// Corners closer to a line than this share of the patch size span no area.
constexpr double kPatchGenFlatShare = 1e-9;

int patch_gen_clamp(int value, int lo, int hi) {
  return value < lo ? lo : (value > hi ? hi : value);
}

bool patch_gen_finite(const Kor3dPoint& p) {
  return std::isfinite(p.x()) && std::isfinite(p.y()) && std::isfinite(p.z());
}

bool patch_gen_finite_direction(const Kor3dDirection& d) {
  return std::isfinite(d.x()) && std::isfinite(d.y()) && std::isfinite(d.z());
}

// Twice the area the bilinear patch C0, C1, C2, C3 spans (its two triangles
// C0 C1 C2 and C3 C2 C1), against its size.
bool patch_gen_spans_area(const KorArray<Kor3dPoint>& c) {
  const double size = std::max({c[0].distance(c[3]), c[1].distance(c[2]), c[0].distance(c[1]), c[0].distance(c[2])});
  const double area = ((c[1] - c[0]) * (c[2] - c[0])).length() + ((c[2] - c[3]) * (c[1] - c[3])).length();
  return size > 0.0 && area > kPatchGenFlatShare * size * size;
}

// The curve that stands for a boundary object in the trim; a copy made here
// (set onto the face's surface, or a directed edge's space curve) goes to
// `made` and is deleted by the caller.
KorCgCurve* patch_gen_trim_curve(KorDMObject* object, const KorCgSurface* surface, std::unique_ptr<KorCgCurve>& made) {
  if (object->is_surface_curve()) {
    if (const KorBrDirEdge* diredge = object->get_related_dir_edge()) {
      KorCgCurve* curve = nullptr;
      if (KorBr_get_curve3d_from_diredge(diredge, kPatchGenEdgeCurveTol, curve).ok() && curve) {
        made.reset(curve);
        return curve;
      }
      delete curve;
    }
  }
  KorCgEntity* entity = object->get_working_entity();
  auto* diagnosis = dynamic_cast<KorCurvedDiagnosisResult*>(entity);
  if (object->is_surface_curve() || diagnosis) {
    // The candidates: the surface curve itself, the curve of a section, the
    // two curves of a surface intersection.
    KorBrSurfaceCurve* candidates[2] = {nullptr, nullptr};
    if (auto* ssi = dynamic_cast<KorSSIResult*>(entity)) {
      candidates[0] = ssi->get_surface_curve(0);
      candidates[1] = ssi->get_surface_curve(1);
    } else if (auto* sections = dynamic_cast<KorSectionsResult*>(entity)) {
      candidates[0] = sections->get_surface_curve();
    } else {
      candidates[0] = dynamic_cast<KorBrSurfaceCurve*>(entity);
    }
    // The first on the face's surface; one on another surface object that
    // equals it numerically is put onto the face's surface.
    for (KorBrSurfaceCurve* candidate : candidates) {
      const KorCgSurface* own = candidate ? candidate->surface_ref() : nullptr;
      if (!own || !KelCgSrfNumEqual(own, surface, kPatchGenSurfaceEqualTol)) continue;
      if (own == surface) return candidate;
      KorBrSurfaceCurve* copy = candidate->clone();
      copy->set_surface_ref(surface);
      made.reset(copy);
      return copy;
    }
    if (diagnosis && diagnosis->get_curve()) return diagnosis->get_curve();
  }
  return dynamic_cast<KorCgCurve*>(entity);
}

}  // namespace

// ---- parameter record ----------------------------------------------------------------

bool KorDMFuncPatchGenerateParameter::set_data(const KorArray<int>& ints1, const KorArray<double>& doubles1,
                                               const KorArray<int>& ints2, const KorArray<double>& doubles2) {
  (void)ints1;
  (void)doubles1;
  if (ints2.size() < 6 || doubles2.empty() || !std::isfinite(doubles2[0])) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenRecordShort);
    return false;
  }
  object_type = ints2[0];
  order = ints2[1];
  mode = ints2[2];
  rep_type = ints2[3];
  use_relative_tolerance = ints2[4] != 0;
  relative_tolerance = ints2[5];
  tolerance = doubles2[0];
  return true;
}

bool KorDMFuncPatchGenerateParameter::get_data(KorArray<int>& ints1, KorArray<double>& doubles1, KorArray<int>& ints2,
                                               KorArray<double>& doubles2) const {
  ints1.clear();
  doubles1.clear();
  ints2.clear();
  doubles2.clear();
  ints2.append(object_type);
  ints2.append(order);
  ints2.append(mode);
  ints2.append(rep_type);
  ints2.append(use_relative_tolerance ? 1 : 0);
  ints2.append(relative_tolerance);
  doubles2.append(tolerance);
  return true;
}

// ---- local data ------------------------------------------------------------------------

KorDMFuncPatchGenerate::LocalData* KorDMFuncPatchGenerate::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner);
  if (!copy_contents) return copy;
  copy->order = order;
  copy->rep_type = rep_type;
  copy->points = points;
  copy->new_patches = new_patches;
  return copy;
}

// ---- life cycle --------------------------------------------------------------------------

KorDMFuncPatchGenerate::KorDMFuncPatchGenerate() : data_(new LocalData(this)), data_set_(data_, this, false) {}

KorDMFuncPatchGenerate::~KorDMFuncPatchGenerate() {
  delete face_;
  object_set_ = nullptr;
}

int KorDMFuncPatchGenerate::order() const {
  return data_ ? data_->order : 0;
}
int KorDMFuncPatchGenerate::rep_type() const {
  return data_ ? data_->rep_type : 0;
}
const KorArray<Kor3dPoint>& KorDMFuncPatchGenerate::points() const {
  static const KorArray<Kor3dPoint> none;
  return data_ ? data_->points : none;
}
const KorArray<KorDMObject*>& KorDMFuncPatchGenerate::new_patches() const {
  static const KorArray<KorDMObject*> none;
  return data_ ? data_->new_patches : none;
}

// ---- parameters --------------------------------------------------------------------------

bool KorDMFuncPatchGenerate::set_parameter(KorDMFuncPatchGenerateParameter& parameter) {
  if (!parameter.object_set) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenNoSet);
    return false;
  }
  parameter.rep_type = patch_gen_clamp(parameter.rep_type, 1, 3);
  parameter.order = patch_gen_clamp(parameter.order, kPatchGenMinOrder, kPatchGenMaxOrder);
  parameter.mode = patch_gen_clamp(parameter.mode, 1, 2);
  if (!std::isfinite(parameter.tolerance)) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenBadTolerance);
    return false;
  }
  bool changed = false;
  if (has_parameters_) {
    if (parameter.object_set != object_set_ || parameter.mode != mode_) {
      qrt_soft_assertion(kPatchGenSource, kAtPatchGenOtherSetOrMode);
      return false;
    }
    changed = parameter.order != order() || parameter.rep_type != rep_type() ||
              parameter.use_relative_tolerance != use_relative_tolerance_ ||
              parameter.relative_tolerance != relative_tolerance_ || parameter.tolerance != tolerance_;
  } else {
    has_parameters_ = true;
  }
  object_set_ = parameter.object_set;
  // The order and the representation are undoable.
  if (data_ && (data_->order != parameter.order || data_->rep_type != parameter.rep_type))
    prepare_for_modification(true);
  if (data_) {
    data_->order = parameter.order;
    data_->rep_type = parameter.rep_type;
  }
  mode_ = parameter.mode;
  use_relative_tolerance_ = parameter.use_relative_tolerance;
  relative_tolerance_ = parameter.relative_tolerance;
  tolerance_ = parameter.tolerance;
  return changed;
}

void KorDMFuncPatchGenerate::get_parameter(KorDMFuncPatchGenerateParameter& parameter) const {
  parameter.object_set = object_set_;
  if (object_set_) parameter.object_type = object_set_->get_object_type(const_cast<KorDMModify*>(get_modifier()));
  parameter.order = order();
  parameter.mode = mode_;
  parameter.rep_type = rep_type();
  parameter.use_relative_tolerance = use_relative_tolerance_;
  parameter.relative_tolerance = relative_tolerance_;
  parameter.tolerance = tolerance_;
}

// ---- mode 1: four-corner patch ---------------------------------------------------------

bool KorDMFuncPatchGenerate::set_points(const KorArray<Kor3dPoint>& points, const Kor3dDirection& dir1,
                                        const Kor3dDirection& dir2) {
  if (mode_ != 1) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenPointsNotMode1);
    return false;
  }
  const std::size_t n = points.size();
  bool refused = n < 2 || n > 4;
  for (std::size_t i = 0; !refused && i < n; ++i) refused = !patch_gen_finite(points[i]);
  KorArray<Kor3dPoint> corners;
  if (!refused) {
    corners.set_size(4);
    corners[0] = points[0];
    if (n == 2) {
      // The diagonal C0-C3; the sides run along the two directions, lifted
      // by half the diagonal's rise along their normal.
      // Both directions are unit (or null): parallel ones give no normal.
      Kor3dVector normal = dir1 * dir2;
      refused =
          !std::isfinite(normal.sq_length()) || normal.length() <= Kor3dResObj::same_angle_tol() || !normal.normalize();
      if (!refused) {
        corners[3] = points[1];
        const Kor3dVector d = points[1] - points[0];
        const Kor3dVector lift = normal * (0.5 * (normal % d));
        corners[1] = points[0] + dir1.vector() * (dir1 % d) + lift;
        corners[2] = points[0] + dir2.vector() * (dir2 % d) + lift;
      }
    } else if (n == 3) {
      corners[1] = points[1];
      corners[3] = points[2];
      corners[2] = points[0] + (points[2] - points[1]);
    } else {
      corners[1] = points[1];
      corners[3] = points[2];
      corners[2] = points[3];
    }
    refused = refused || !patch_gen_spans_area(corners);
  }
  if (refused) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenPointsRefused);
    return false;
  }
  prepare_for_modification(true);
  if (!data_) return false;
  data_->points = corners;
  generate_patch();
  return true;
}

void KorDMFuncPatchGenerate::generate_patch() {
  if (!data_ || data_->points.size() != 4) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenNotFourPoints);
    return;
  }
  KorCgEntity* patch = new KorCgBezierSurface(1, 1, data_->points, nullptr, false);
  KorDMFuncGenerate generation;
  // Linked to this function's modifier (not run by it) so that the patch
  // object is versioned under the modifier's cache: a patch that new corners
  // replace then stays for undo instead of being destroyed.
  generation.attach_modifier(get_modifier());
  generation.set_parameter(object_set_, data_->rep_type, data_->order, use_relative_tolerance_, relative_tolerance_,
                           tolerance_, 0.0);
  if (!generation.post_process(patch)) {
    delete patch;  // a refused patch that was not taken over
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenPostProcessFailed);
    return;
  }
  initialize();
  if (KorDMObject* object = generation.get_new_object(false, nullptr)) data_->new_patches.append(object);
}

void KorDMFuncPatchGenerate::remove_new_patches_from_set() {
  if (!object_set_ || !data_) return;
  const KorArray<KorDMObject*> patches = data_->new_patches;
  for (KorDMObject* object : patches) object_set_->remove_object(object, true, true);
}

void KorDMFuncPatchGenerate::initialize() {
  remove_new_patches_from_set();
  prepare_for_modification(true);
  if (data_) data_->new_patches.clear();
}

// ---- mode 2: face generation -------------------------------------------------------------

bool KorDMFuncPatchGenerate::set_face_generation(KorDMObject* object, KorUVPar par,
                                                 const KorArray<KorDMObject*>& boundary,
                                                 const Kor3dDirection& direction) {
  if (mode_ != 2 || !boundary_objects_.empty() || face_ || !object || !(object->is_surface() || object->is_face()) ||
      !std::isfinite(par.u()) || !std::isfinite(par.v()) || !patch_gen_finite_direction(direction)) {
    // A non-finite direction is refused: an infinite one would reach the
    // trim's projection, a NaN one would silently fall back to closest points.
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenFaceRefused);
    return false;
  }
  face_par_ = par;
  boundary_objects_ = boundary;
  const KorCgEntity* geometry = object->get_working_entity();
  if (object->is_face())
    face_ = static_cast<const KorBrFace*>(geometry)->clone();
  else
    face_ = new KorBrFace(static_cast<const KorCgSurface*>(geometry)->clone(), true);
  return generate_face(direction);
}

bool KorDMFuncPatchGenerate::generate_face(const Kor3dDirection& direction) {
  if (!face_ || boundary_objects_.empty()) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenNoFaceOrBoundary);
    return false;
  }
  int n_cuts = 0;
  KorBrFace_Trim_Options options;
  options.set(0, face_par_, 0.0, true, false, 0, 0.0, &n_cuts, false, true, false, false);
  KorArray<KorCgCurve*> curves;
  std::vector<std::unique_ptr<KorCgCurve>> made;
  for (KorDMObject* object : boundary_objects_) {
    // Diagnosis results (sections, surface intersections) carry their curves.
    if (!object || !(object->is_gen_curve() || dynamic_cast<KorCurvedDiagnosisResult*>(object->get_working_entity()))) {
      qrt_soft_assertion(kPatchGenSource, kAtPatchGenNoCurve);
      continue;  // a missing curve is left out of the trim
    }
    std::unique_ptr<KorCgCurve> copy;
    KorCgCurve* curve = patch_gen_trim_curve(object, face_->geometry(), copy);
    if (!curve) {
      qrt_soft_assertion(kPatchGenSource, kAtPatchGenNoCurve);
      continue;
    }
    curves.append(curve);
    if (copy) made.push_back(std::move(copy));
  }
  const Kor3dVector along = direction.vector();
  const bool directed = along.sq_length() > kPatchGenMinSqDirection;
  KorArray<KorBrFace*> faces;
  const KorResult result = KorGt_trim_face_by_curves(curves, face_, directed ? &along : nullptr, kPatchGenTrimTolerance,
                                                     kPatchGenTrimExtension, options, faces);
  if (result.failed() || faces.empty()) {
    qrt_soft_assertion(kPatchGenSource, kAtPatchGenTrimFailed);
    for (KorBrFace* face : faces) delete face;
    return false;
  }
  remove_new_patches_from_set();
  prepare_for_modification(true);
  if (!data_) {
    for (KorBrFace* face : faces) delete face;
    return false;
  }
  data_->new_patches.clear();
  for (KorBrFace* face : faces) {
    KorCgEntity* entity = face;
    auto* object = new KorDMObject(entity, get_cache());
    data_->new_patches.append(object);
    if (object_set_) object_set_->add_object(object, true, true);
  }
  return true;
}

// ---- result ------------------------------------------------------------------------------

const KorArray<KorDMObject*>& KorDMFuncPatchGenerate::get_new_surfaces(bool store) {
  const KorDMControl* control = object_set_ ? object_set_->get_control() : nullptr;
  if (has_parameters_ && store && control && data_) {
    for (KorDMObject* object : data_->new_patches)
      if (!object->store_in_db(kordm_session::db_obj(control), true))
        qrt_soft_assertion(kPatchGenSource, kAtPatchGenStoreFailed);
  }
  return new_patches();
}

// ---- static steps ------------------------------------------------------------------------

bool KorDMFuncPatchGenerate::init(bool& run_global_modeller, bool& references) {
  run_global_modeller = false;
  const KorDM::ObjectType type =
      object_set_ ? object_set_->get_object_type(const_cast<KorDMModify*>(get_modifier())) : 0;
  if (!object_set_ || (type != 1 && type != 2)) qrt_soft_assertion(kPatchGenSource, kAtPatchGenInitSetType);
  if (object_set_) references = type == 2;
  if (mode_ != 1 || !data_) return false;
  for (KorDMObject* object : data_->new_patches) object->is_modified(0, false);
  return !data_->new_patches.empty();
}

bool KorDMFuncPatchGenerate::doit(bool references) {
  (void)references;
  return mode_ == 1 && !new_patches().empty();
}

bool KorDMFuncPatchGenerate::exit() {
  return mode_ == 1 && !new_patches().empty();
}

// ---- undo slots --------------------------------------------------------------------------

bool KorDMFuncPatchGenerate::prepare_for_modification(bool keep_contents) {
  KorDMFunc::prepare_for_modification(keep_contents);
  const LocalData* before = data_;
  data_ = static_cast<LocalData*>(data_set_.prepare_for_modification(keep_contents, get_cache()));
  if (!data_) qrt_soft_assertion(kPatchGenSource, kAtPatchGenPrepareNoData);
  return data_ != before;
}

bool KorDMFuncPatchGenerate::reload_current_data() {
  KorDMFunc::reload_current_data();
  data_ = static_cast<LocalData*>(data_set_.current());
  if (!data_) qrt_soft_assertion(kPatchGenSource, kAtPatchGenReloadNoData);
  return data_ != nullptr;
}

bool KorDMFuncPatchGenerate::enable_undo(int code, int depth) {
  const bool base = KorDMFunc::enable_undo(code, depth);
  data_ = static_cast<LocalData*>(data_set_.enable_undo(code, depth));
  return base && data_ != nullptr;
}

bool KorDMFuncPatchGenerate::undo_redo(int code) {
  const LocalData* before = data_;
  const bool base = KorDMFunc::undo_redo(code);
  data_ = static_cast<LocalData*>(data_set_.undo_redo(code));
  return base || (data_ && data_ != before);
}

void KorDMFuncPatchGenerate::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kPatchGenSource, kAtPatchGenDeleteInvalid);
  KorDMFunc::delete_object();
  prepare_for_modification(false);
  if (!data_) return;
  data_->clear();
  data_->set_active(false);
}

bool KorDMFuncPatchGenerate::is_physically_deletable() const {
  return KorDMFunc::is_physically_deletable() && (!data_ || (!data_->is_active() && data_set_.count() == 1));
}

bool KorDMFuncPatchGenerate::is_valid() const {
  return data_ && data_->is_active();
}
