// KorDMFuncCrowning: records of the objects, the vector list, the parameters,
// the preparation of the reference and system (init_crowning), the steps and
// the undo slots of the crowning function.
#include "KorDMFuncCrowning.h"

#include <cmath>
#include <memory>

#include "KelCg.h"
#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgEntity.h"
#include "KorCgPolygon.h"
#include "KorDMCrowningLinks.h"
#include "KorDMFuncCrowningData.h"
#include "KorDMFuncGenerate.h"
#include "KorDMGeometry.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMPick.h"
#include "KorDMRef.h"
#include "KorDMUtils.h"
#include "KorScElements.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtCrownClearNullHolder = 316;
constexpr int kAtCrownDeleteInvalid = 423;
constexpr int kAtCrownDeleteTmpRef = 442;
constexpr int kAtCrownPrepareNoData = 479;
constexpr int kAtCrownReloadNoData = 488;
constexpr int kAtCrownNoModifier = 547;
constexpr int kAtCrownBadVectorInput = 640;
constexpr int kAtCrownNoPick = 655;
constexpr int kAtCrownFaceWeights = 690;
constexpr int kAtCrownDuplicateFoot = 709;
constexpr int kAtCrownVectorIndex = 745;
constexpr int kAtCrownRemoveIndex = 766;
constexpr int kAtCrownResetFailed = 847;
constexpr int kAtCrownTooManyRefs = 893;
constexpr int kAtCrownRemoveTmpRef = 897;
constexpr int kAtCrownAutoPatchInPlane = 957;
constexpr int kAtCrownAutoPatchFitted = 960;
constexpr int kAtCrownPropertyLeft = 972;
constexpr int kAtCrownEntityLeft = 973;
constexpr int kAtCrownAddTmpRef = 979;
constexpr int kAtCrownAttachSet = 981;
constexpr int kAtCrownNoAutoReference = 985;
constexpr int kAtCrownLocalSetUsed = 995;
constexpr int kAtCrownNotOneRef = 1002;
constexpr int kAtCrownVectorsWithoutRef = 1009;
constexpr int kAtCrownCloneFailed = 1171;
constexpr int kAtCrownTessellation = 1182;

// Tessellation of recorded surfaces: 8 per mille of the box diagonal.
constexpr double kCrownTessellationTolerance = 0.008;

// Paired with one of the kAt positions in the soft assertions below, so a log entry is identified
// by source name and position together.
constexpr const char* kCrowningSource = "kordmfunccrowning";

// One NaN or infinite component is enough to fail. Points are tested by passing their difference
// from the origin, as define_vector does.
bool crown_finite(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// The links of the global modeller's references to the crowning function
// (KorDMCrowningLinks.h), installed when the library loads.
[[maybe_unused]] const bool kCrowningLinksInstalled = [] {
  // The slots are captureless lambdas that forward to the member of the same name, so a change to
  // one of those signatures has to be made in the link table as well.
  kordm_crowning::Links links;
  links.add_object = [](KorDMFuncCrowning& crowning, KorDMObject* object, bool flag) {
    return crowning.add_object(object, flag);
  };
  links.remove_object = [](KorDMFuncCrowning& crowning, KorDMObject* object, bool flag) {
    return crowning.remove_object(object, flag);
  };
  links.add_ref_object = [](KorDMFuncCrowning& crowning, KorDMObject* object) {
    return crowning.add_ref_object(object);
  };
  links.remove_ref_object = [](KorDMFuncCrowning& crowning, KorDMObject* object) {
    return crowning.remove_ref_object(object);
  };
  links.object_is_modified = [](KorDMFuncCrowning& crowning, KorDMObject* object, KorDM::ModificationType type) {
    return crowning.object_is_modified(object, type);
  };
  links.ref_object_is_modified = [](KorDMFuncCrowning& crowning, KorDMObject* object, KorDM::ModificationType type) {
    return crowning.ref_object_is_modified(object, type);
  };
  links.recompute_relation = [](KorDMFuncCrowning& crowning) { return crowning.recompute_relation(); };
  links.reset_object = [](KorDMFuncCrowning& crowning, KorDMObject* object) { return crowning.reset_object(object); };
  links.get_ref_position = [](KorDMFuncCrowning& crowning, const KorDMPar* par, Kor3dPoint& point) {
    return crowning.get_ref_position(par, point);
  };
  kordm_crowning::install(links);
  return true;
}();

}  // namespace

// ---- records -----------------------------------------------------------------------------------

KorDMFuncCrowning::VectorInfo::~VectorInfo() {
  // The entry is the sole owner of its parameter, which is why entries cannot be copied and
  // LocalData::clone gives the new entry a clone of par.
  delete par;
}

KorDMFuncCrowning::ObjectInfo::~ObjectInfo() {
  delete recorded_geometry;
  // The item is taken out of the view by its key while the attribute still exists; the attribute
  // is deleted afterwards.
  if (display_key) KorDMUtils_view3(view, display_key);
  delete display_attrib;
  // The map owns its parameters but not its keys, which are vertices of the tessellation. The
  // parameters therefore go first, and the vertex keys must not be followed once the tessellation
  // is deleted.
  for (auto& entry : vertex_parameters) delete entry.second;
  delete tessellation;
  delete polygon_points;
  if (curve_parameters)
    for (KorDMCurvePar* par : *curve_parameters) delete par;
  delete curve_parameters;
}

KorDMFuncCrowning::LocalData::~LocalData() {
  clear();
}

void KorDMFuncCrowning::LocalData::clear() {
  // Vector entries belong to this version alone and are deleted outright. A geometry_info entry is
  // a heap-allocated holder: deleting it gives up one reference, and the record lives on while a
  // holder in another version still refers to it. Parameters, mode and the object pointers keep
  // their values.
  for (VectorInfo* info : vector_infos) delete info;
  vector_infos.clear();
  for (auto& entry : geometry_info) {
    if (!entry.second) qrt_soft_assertion(kCrowningSource, kAtCrownClearNullHolder);
    delete entry.second;
  }
  geometry_info.clear();
}

KorDMFuncCrowning::LocalData* KorDMFuncCrowning::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner);
  // Without contents the new version has no vectors, no records and default parameters;
  // delete_object asks for such a version.
  if (!copy_contents) return copy;
  copy->shape = shape;
  copy->border = border;
  copy->transition = transition;
  copy->apply = apply;
  for (const VectorInfo* info : vector_infos) {
    // Entries are copied in depth because set_vector and define_vector change them in place.
    // Sharing them would let an edit in the current version alter the versions kept for undo.
    auto* entry = new VectorInfo;
    entry->point = info->point;
    entry->vector = info->vector;
    entry->object = info->object;
    entry->par = info->par ? info->par->clone() : nullptr;
    copy->vector_infos.append(entry);
  }
  copy->ref_object = ref_object;
  copy->tmp_object = tmp_object;
  copy->init_crowning_mode = init_crowning_mode;
  // Records are shared, not copied: the new holder adds a reference to the same ObjectInfo, so a
  // new version does not duplicate recorded geometry or tessellations. A record must therefore not
  // be altered as if it belonged to one version.
  for (const auto& [object, holder] : geometry_info)
    copy->geometry_info.enter(object, holder ? new ObjectHolder(*holder) : nullptr);
  copy->parameter_array = parameter_array;
  copy->index_array = index_array;
  copy->boundary_case_u = boundary_case_u;
  copy->boundary_case_v = boundary_case_v;
  copy->matrix = matrix;
  copy->matinv = matinv;
  copy->coeff = coeff;
  copy->field_axes = field_axes;
  copy->axes_shape = axes_shape;
  return copy;
}

// ---- construction ------------------------------------------------------------------------------

KorDMFuncCrowning::KorDMFuncCrowning(KorDMModify* modifier)
    : crowning_modifier_(modifier), local_(new LocalData(this)), versions_(local_, this, false) {
  // The modifier is attached before the first add_object, since recording an object already goes
  // through prepare_for_modification and the version handling. Without a modifier the function
  // stays empty, and define_vector and init_crowning return early.
  attach_modifier(modifier);
  if (!modifier) return;
  if (const auto* objects = modifier->get_objects(1))
    for (const auto& entry : *objects) add_object(entry.first, true);
}

KorDMFuncCrowning::~KorDMFuncCrowning() {
  // The function unregisters itself before its members go. Both registrations are compared with
  // this first, because another function may have taken the place in the meantime and must stay
  // attached.
  clear_display();
  if (crowning_modifier_) {
    KorDMRef& modeller = crowning_modifier_->get_glob_modeller();
    if (modeller.get_crowning() == this) modeller.detach_crowning();
    if (crowning_modifier_->get_static_function() == this) crowning_modifier_->detach_static_function();
    // The automatic reference leaves the modifier while it is still there.
    if (set_ && crowning_modifier_->has_object_set(set_.get())) set_->detach_from_modifier(crowning_modifier_);
  }
}

int KorDMFuncCrowning::n_vectors() const {
  return data() ? static_cast<int>(data()->vector_infos.size()) : 0;
}
int KorDMFuncCrowning::init_crowning_mode() const {
  return data() ? data()->init_crowning_mode : 0;
}
KorDMObject* KorDMFuncCrowning::ref_object() const {
  return data() ? data()->ref_object : nullptr;
}
const KorDMFuncCrowning::ObjectInfo* KorDMFuncCrowning::get_object_info(const KorDMObject* object) const {
  // The cast is needed because the map is keyed by non-const pointers; the object itself is not
  // changed.
  ObjectHolder* const* holder = data() ? data()->geometry_info.find(const_cast<KorDMObject*>(object)) : nullptr;
  return holder && *holder ? (*holder)->get() : nullptr;
}
bool KorDMFuncCrowning::has_record(const KorDMObject* object) const {
  // Tests for the entry alone, so an entry with a null holder counts here while get_object_info
  // returns null for it.
  return data() && data()->geometry_info.contains(const_cast<KorDMObject*>(object));
}

void KorDMFuncCrowning::raise_mode(int mode) {
  // The mode can go up here but not down, so a pending rebuild with restoring is not weakened by a
  // smaller request: raise_mode(1) turns 0 into 1 but leaves 2 as it is.
  if (data()->init_crowning_mode < mode) data()->init_crowning_mode = mode;
}

// ---- object records ----------------------------------------------------------------------------

bool KorDMFuncCrowning::add_object(KorDMObject* object, bool flag) {
  // An object is recorded once. A repeated call returns false and keeps the first record, so
  // geometry deformed since then does not replace the recorded state; object_is_modified removes
  // the record first when it wants a new one.
  if (!object || !data() || data()->geometry_info.contains(object)) return false;
  prepare_for_modification(true);
  auto* info = new ObjectInfo;
  const KorCgEntity* entity = object->get_working_entity();
  // A clone, because the working entity is what the modeller deforms, while the record has to keep
  // the shape from before.
  info->recorded_geometry = entity ? entity->clone() : nullptr;
  if (!info->recorded_geometry) qrt_soft_assertion(kCrowningSource, kAtCrownCloneFailed);
  // For a mesh object the positions below are keyed by the vertices of its own working mesh, not
  // by those of the clone. define_vector relies on this when it looks up the vertices of a picked
  // mesh parameter.
  const KorScMesh* mesh = object->is_mesh() ? dynamic_cast<const KorScMesh*>(entity) : nullptr;
  if (entity && object->is_gen_surface()) {
    // A mesh whose vertices carry their (u, v): uv generation on, tolerance
    // relative to the box diagonal.
    ScTesselationFactory factory(nullptr);
    factory.set_uv_attribute_generation(true);
    // With a box diagonal of 500, the factor 0.008 gives a tolerance of 4.
    factory.set_tesselation_mode(2, kCrownTessellationTolerance);
    info->tessellation = factory.tesselate_as_mesh(entity);
    if (!info->tessellation) qrt_soft_assertion(kCrowningSource, kAtCrownTessellation);
    mesh = info->tessellation;
  }
  if (mesh) {
    // Mesh objects and tessellated surfaces share this loop. Parameters are stored for a
    // tessellation only, as its vertices were generated with (u, v) values.
    KorScMeshVertexIterator it(mesh);
    for (it.reset(); !it.done(); it.next()) {
      const KorScVertex* v = it.current_item();
      info->vertex_positions.enter(v, v->point());
      if (info->tessellation) info->vertex_parameters.enter(v, new KorDMSurfacePar(v->uv()));
    }
  }
  if (object->is_curve()) {
    if (const auto* curve = dynamic_cast<const KorCgCurve*>(entity)) {
      info->polygon_points = new KorArray<Kor3dPoint>;
      info->curve_parameters = new KorArray<KorDMCurvePar*>;
      KorArray<double> params;
      // The two arrays run in parallel: curve_parameters[i] is the parameter of polygon_points[i],
      // so neither may be reordered or shortened alone.
      KelCgCrvApproxPlgn(curve, 1, *info->polygon_points, params);
      for (double t : params) info->curve_parameters->append(new KorDMCurvePar(t));
    }
  } else if (object->is_polygon()) {
    if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity))
      info->polygon_points = new KorArray<Kor3dPoint>(polygon->points());
  }
  data()->geometry_info.enter(object, new ObjectHolder(info));
  // The two pointers are equal when the reference is the automatic one or when both are null. Only
  // then does the reference depend on the recorded objects and need rebuilding; with a reference
  // supplied by the modifier, tmp_object is null, ref_object is not, and the mode stays.
  if (data()->tmp_object == data()->ref_object) raise_mode(flag ? 2 : 1);
  return true;
}

bool KorDMFuncCrowning::remove_object(KorDMObject* object, bool flag) {
  if (!object || !data() || !data()->geometry_info.contains(object)) return false;
  prepare_for_modification(true);
  LocalData& d = *data();
  // release takes the holder out of the map and deleting it drops this version's reference, so an
  // older version that shares the record can still bring it back by undo.
  delete d.geometry_info.release(object);
  if (d.tmp_object == d.ref_object) raise_mode(flag ? 2 : 1);
  // With flag set the object really leaves, and its vectors go with it. object_is_modified passes
  // false, because there the object is merely recorded anew and its vectors must survive.
  if (flag) {
    KorArray<VectorInfo*> kept;
    for (VectorInfo* info : d.vector_infos) {
      if (info->object == object)
        delete info;
      else
        kept.append(info);
    }
    // Order is kept but indices close up: with vectors on A, B, A, removing A leaves the vector of
    // B at index 0. Indices held by a caller are no longer valid after this.
    d.vector_infos = kept;
    raise_mode(2);
  }
  return true;
}

bool KorDMFuncCrowning::object_is_modified(KorDMObject* object, KorDM::ModificationType type) {
  // A real change makes the present geometry the new recorded state. The false flags keep the
  // vectors and ask for mode 1 at most, so this change alone does not cause the next rebuild to
  // put older geometry back. Type 0 leaves the record alone.
  if (type != 0) {
    remove_object(object, false);
    add_object(object, false);
  }
  return true;
}

bool KorDMFuncCrowning::restore_recorded_geometry(KorDMObject* object) {
  ObjectHolder* const* holder = data()->geometry_info.find(object);
  const ObjectInfo* record = holder && *holder ? (*holder)->get() : nullptr;
  if (!record || !record->recorded_geometry) return false;
  // The object is given a copy: updating a face tells the function of every
  // edge it changes, and a notification may record the object anew, which
  // frees the recorded geometry while the update still walks its edges.
  const std::unique_ptr<KorCgEntity> restored(record->recorded_geometry->clone());
  if (!restored || object->update_geometry(restored.get(), false) == KorDMGeometry::Refused)
    qrt_soft_assertion(kCrowningSource, kAtCrownResetFailed);
  return true;
}

bool KorDMFuncCrowning::reset_object(KorDMObject* object) {
  if (!object) {
    qrt_soft_assertion(kCrowningSource, kAtCrownResetFailed);
    return false;
  }
  if (!has_record(object)) return false;
  restore_recorded_geometry(object);
  return true;
}

bool KorDMFuncCrowning::add_ref_object(KorDMObject* object) {
  // The automatic reference is skipped: its own arrival or departure must not mark the system as
  // outdated again. This works because init_crowning sets tmp_object before it adds the reference
  // to the set and resets it after the removal. In mode 2 there is nothing left to raise, so no
  // new version is requested.
  if (data() && object != data()->tmp_object && data()->init_crowning_mode != 2) {
    prepare_for_modification(true);
    data()->init_crowning_mode = 2;
  }
  return true;
}

bool KorDMFuncCrowning::remove_ref_object(KorDMObject* object) {
  // Arrival and departure have the same effect: the reference has to be chosen again at the next
  // init_crowning.
  return add_ref_object(object);
}

bool KorDMFuncCrowning::ref_object_is_modified(KorDMObject* object, KorDM::ModificationType type) {
  if (type == 0 || !data()) return true;
  // Another object's change does not touch the system; the result merely tells whether a full
  // rebuild is already pending.
  if (object != data()->ref_object) return data()->init_crowning_mode == 2;
  prepare_for_modification(true);
  data()->init_crowning_mode = 2;
  return true;
}

// ---- vectors -----------------------------------------------------------------------------------

bool KorDMFuncCrowning::pick_vector_point(KorDMObject*& object, Kor3dPoint& point, KorDMPar*& par) const {
  // The modifier's geometry pick, restricted to the given object.
  par = nullptr;
  KorDMPick* pick = crowning_modifier_->get_pick(1);
  if (!pick) return false;
  // A null object means no filter, so the pick covers the modifier's objects to modify; otherwise
  // the map holds the one object allowed.
  KorScHashMap<KorDMObject*, int> filter;
  if (object) filter.enter(object, 0);
  std::unique_ptr<KorDMPickPT> hit(pick->pick_point(point, 0, nullptr, object ? &filter : nullptr, nullptr));
  if (!hit || !hit->get_object() || !hit->get_par()) return false;
  object = hit->get_object();
  point = hit->get_position();
  // The hit is destroyed on return, so the parameter is cloned and the caller owns the clone.
  // define_vector deletes it on its refusal paths or hands it to the vector entry.
  par = hit->get_par()->clone();
  return true;
}

bool KorDMFuncCrowning::define_vector(int index, KorDMObject* object, const Kor3dPoint& point, double length,
                                      Kor3dPoint& foot, Kor3dDirection& direction) {
  if (!crowning_modifier_ || !data()) return false;
  if (!crown_finite(point - Kor3dPoint()) || !std::isfinite(length)) {
    qrt_soft_assertion(kCrowningSource, kAtCrownBadVectorInput);
    return false;
  }
  Kor3dPoint picked = point;
  KorDMPar* par = nullptr;
  if (!pick_vector_point(object, picked, par) || !object || !par) {
    qrt_soft_assertion(kCrowningSource, kAtCrownNoPick);
    delete par;
    return false;
  }
  ObjectHolder* const* holder = data()->geometry_info.find(object);
  const ObjectInfo* record = holder && *holder ? (*holder)->get() : nullptr;
  // The foot point is taken from the recorded shape, so an object without a record cannot carry a
  // vector.
  if (!record) {
    qrt_soft_assertion(kCrowningSource, kAtCrownNoPick);
    delete par;
    return false;
  }
  // Position and direction on the current entity.
  const KorCgEntity* entity = object->get_working_entity();
  Kor3dPoint position;
  bool evaluated = entity && par->evaluate(*entity, position);
  // Only a surface parameter supplies a normal here. For other kinds direction keeps the value it
  // came in with, unless the object has moved away from its foot point (below). A failed
  // evaluation or a zero normal gives the z direction.
  if (evaluated && par->kind() == KorDMPar::Surface) {
    Kor3dVector normal;
    evaluated = static_cast<const KorDMSurfacePar*>(par)->srf_evaluate(*entity, &position, &normal, nullptr, nullptr) &&
                !normal.geom_zero(0.0);
    if (evaluated) direction = Kor3dDirection(normal);
  }
  if (!evaluated) direction = Kor3dDirection::z_dir();
  // Foot point on the recorded geometry.
  Kor3dPoint foot_point;
  // A mesh parameter is evaluated by hand: its weights are applied to the recorded vertex
  // positions instead of the current ones. On an edge with weights 0.25 and 0.75 and recorded ends
  // (0, 0, 0) and (4, 0, 0) the foot point is (3, 0, 0).
  if (par->kind() == KorDMPar::Mesh) {
    const auto* mesh_par = static_cast<const KorDMMeshPar*>(par);
    const KorArray<double>& w = mesh_par->get_weights();
    Kor3dVector sum;
    bool known = true;
    auto recorded = [&](const KorScVertex* v) {
      const Kor3dPoint* p = record->vertex_positions.find(v);
      if (!p) known = false;
      return p ? *p - Kor3dPoint() : Kor3dVector();
    };
    if (mesh_par->get_face()) {
      const KorScFace* face = mesh_par->get_face();
      if (face->n_vertices() != w.size()) {
        qrt_soft_assertion(kCrowningSource, kAtCrownFaceWeights);
        delete par;
        return false;
      }
      for (std::size_t i = 0; i < w.size(); ++i) sum = sum + w[i] * recorded(face->vertex(i));
    } else if (mesh_par->get_edge() && w.size() == 2) {
      for (int i = 0; i < 2; ++i) sum = sum + w[i] * recorded(mesh_par->get_edge()->vertex(i));
    } else {
      sum = recorded(mesh_par->get_vertex());
    }
    // A single vertex missing from the record makes the sum meaningless, so the current position
    // is used instead.
    if (!known) sum = position - Kor3dPoint();
    foot_point = Kor3dPoint() + sum;
  } else if (!record->recorded_geometry || !par->evaluate(*record->recorded_geometry, foot_point)) {
    foot_point = position;
  }
  // On an already deformed object the direction runs from the recorded foot point to the present
  // position. With foot (0, 0, 0) and position (0, 0, 5) it is z, while the stored length is still
  // the argument, not 5.
  if (evaluated && !foot_point.geom_equal(position)) direction = Kor3dDirection(position - foot_point);
  // Foot points must differ.
  LocalData& d0 = *data();
  // Two vectors with the same foot point would share one reference parameter and give the
  // interpolation system two equal rows, so it could not be inverted. The entry being replaced is
  // skipped, which allows a vector to be redefined where it stands.
  for (std::size_t i = 0; i < d0.vector_infos.size(); ++i) {
    if (static_cast<int>(i) == index) continue;
    if (d0.vector_infos[i]->point.geom_equal(foot_point)) {
      qrt_soft_assertion(kCrowningSource, kAtCrownDuplicateFoot);
      delete par;
      return false;
    }
  }
  // Requested after the last refusal, so a rejected call leaves no new version. The call may
  // replace local_, hence d is fetched afresh and d0 must not be used from here on.
  prepare_for_modification(true);
  LocalData& d = *data();
  VectorInfo* entry = nullptr;
  // With three vectors, index 3 or -1 appends the new one as index 3, while 0 to 2 overwrite an
  // entry and free its old parameter.
  if (index < 0 || index >= static_cast<int>(d.vector_infos.size())) {
    entry = new VectorInfo;
    d.vector_infos.append(entry);
  } else {
    entry = d.vector_infos[static_cast<std::size_t>(index)];
    delete entry->par;
  }
  entry->point = foot_point;
  entry->vector = length * direction;
  entry->object = object;
  entry->par = par;
  // The system is not solved here. The new foot point needs a new reference, which the next
  // init_crowning builds from the restored objects.
  d.init_crowning_mode = 2;
  foot = foot_point;
  return true;
}

bool KorDMFuncCrowning::set_vector(int index, const Kor3dDirection& direction, double length) {
  if (!data() || index < 0 || index >= n_vectors()) {
    qrt_soft_assertion(kCrowningSource, kAtCrownVectorIndex);
    return false;
  }
  if (!std::isfinite(length) || !crown_finite(direction.vector())) {
    qrt_soft_assertion(kCrowningSource, kAtCrownBadVectorInput);
    return false;
  }
  prepare_for_modification(true);
  data()->vector_infos[static_cast<std::size_t>(index)]->vector = length * direction;
  // The matrix depends on the foot points and parameters, not on the vectors, so in mode 0 the
  // existing inverse is enough to get new coefficients. With a rebuild pending the inverse is out
  // of date and the whole preparation runs.
  if (data()->init_crowning_mode != 0)
    init_crowning();
  else
    adjust_crowning();
  return true;
}

void KorDMFuncCrowning::remove_vector(int index) {
  if (!data() || index < 0 || index >= n_vectors()) {
    qrt_soft_assertion(kCrowningSource, kAtCrownRemoveIndex);
    return;
  }
  prepare_for_modification(true);
  LocalData& d = *data();
  // The entry is freed before its slot is removed, and later vectors move down by one index.
  // Matrix and coefficients still describe the old list until init_crowning runs.
  delete d.vector_infos[static_cast<std::size_t>(index)];
  d.vector_infos.remove(static_cast<std::size_t>(index));
  d.init_crowning_mode = 2;
}

void KorDMFuncCrowning::get_data(double& shape, double& border, int& transition, bool& apply,
                                 KorArray<Kor3dPoint>& points, KorArray<Kor3dVector>& vectors) const {
  // Without data the arguments keep the values the caller gave them.
  if (!data()) return;
  shape = data()->shape;
  border = data()->border;
  transition = data()->transition;
  apply = data()->apply;
  for (const VectorInfo* info : data()->vector_infos) {
    points.append(info->point);
    vectors.append(info->vector);
  }
}

// ---- parameters --------------------------------------------------------------------------------

bool KorDMFuncCrowning::set_parameter(bool show_deviation, bool show_reference, double deviation_range, int transition,
                                      bool apply, double border, double shape, KorDMControl* control) {
  if (crowning_modifier_)
    crowning_modifier_->get_glob_modeller().attach_crowning(this);
  else
    qrt_soft_assertion(kCrowningSource, kAtCrownNoModifier);
  control_ = control;
  if (!data()) return false;
  bool changed = false;
  // Compared before clamping: a value outside its range (NaN included) is a
  // change every time.
  if (transition != data()->transition || !(border == data()->border) || !(shape == data()->shape)) {
    prepare_for_modification(true);
    LocalData& d = *data();
    // The clamped value is what gets stored: a border of 0.7 is kept as 0.5, so passing 0.7 again
    // differs from 0.5 and solves the system once more.
    d.transition = transition < 1 ? 1 : (transition > 3 ? 3 : transition);
    d.border = std::isnan(border) ? 0.0 : (border < 0.0 ? 0.0 : (border > 0.5 ? 0.5 : border));
    d.shape = std::isnan(shape) ? 0.0 : (shape < 0.0 ? 0.0 : (shape > 3.0 ? 3.0 : shape));
    // These parameters shape the basis functions, so new coefficients alone would not do.
    // recompute_relation returns at once while the mode is not 0, so a pending rebuild has to go
    // through init_crowning, which ends with the same call.
    if (d.init_crowning_mode != 0)
      init_crowning();
    else
      recompute_relation();
    changed = true;
  }
  // Display settings are plain members outside LocalData, so they need no new version and undo
  // does not bring them back.
  if (show_deviation != show_deviation_ || !(deviation_range == deviation_range_)) {
    show_deviation_ = show_deviation;
    deviation_range_ = deviation_range;
    changed = true;
  }
  if (apply != data()->apply) {
    prepare_for_modification(true);
    data()->apply = apply;
    // Switching apply leaves the matrix as it is; in mode 0 adjust_crowning just sets the
    // coefficients to zero or computes them from the inverse again.
    if (data()->init_crowning_mode != 0)
      init_crowning();
    else
      adjust_crowning();
    changed = true;
  }
  // Showing the reference does not alter the result, so it redraws the preview without setting
  // changed.
  if (show_reference != show_reference_) {
    show_reference_ = show_reference;
    draw_preview();
  }
  return changed;
}

// ---- reference and system ----------------------------------------------------------------------

void KorDMFuncCrowning::init_crowning() {
  if (!crowning_modifier_ || !data()) return;
  // Nothing to do when the state is current and either a reference exists or no vector needs one.
  // Mode 0 with vectors but no reference goes on and tries to make one.
  if (data()->init_crowning_mode == 0 && (data()->ref_object || data()->vector_infos.is_empty())) return;
  KorDMModify& modifier = *crowning_modifier_;
  auto n_references = [&modifier]() {
    const auto* refs = modifier.get_objects(2);
    return refs ? refs->size() : std::size_t{0};
  };
  // Two are still acceptable at this point: a reference supplied from outside and the automatic
  // one, which is removed next.
  if (n_references() > 2) qrt_soft_assertion(kCrowningSource, kAtCrownTooManyRefs);
  // The previous automatic reference goes (the set lets it go).
  if (KorDMObject* tmp = data()->tmp_object) {
    // Done while tmp_object still points to the reference, so that add_ref_object and
    // remove_ref_object ignore it. The count taken afterwards no longer includes the automatic
    // reference.
    if (!set_ || !set_->remove_object(tmp, true, true)) qrt_soft_assertion(kCrowningSource, kAtCrownRemoveTmpRef);
  }
  prepare_for_modification(true);
  data()->tmp_object = nullptr;
  data()->ref_object = nullptr;
  if (n_references() == 0) {
    // Mode 2 returns the objects to their recorded shape first, so that the new patch is not
    // fitted to geometry the crowning has already deformed. Mode 1 leaves the present geometry in
    // place.
    if (data()->init_crowning_mode == 2)
      for (const auto& entry : data()->geometry_info) restore_recorded_geometry(entry.first);
    if (!data()->vector_infos.is_empty()) {
      KorCgEntity* entity = make_auto_reference();
      // Giving up here leaves both reference pointers null and the mode unchanged, so the next
      // call gets past the early return and tries again.
      if (!entity) {
        qrt_soft_assertion(kCrowningSource, kAtCrownNoAutoReference);
        return;
      }
      // The object is expected to take the entity over and null the pointer, which the next check
      // confirms; set_property is checked in the same way.
      auto* reference = new KorDMObject(entity, modifier.get_cache());
      if (entity) qrt_soft_assertion(kCrowningSource, kAtCrownEntityLeft);
      KorDMProperty* property = new KorDMProperty(1);
      reference->set_property(property);
      if (property) {
        qrt_soft_assertion(kCrowningSource, kAtCrownPropertyLeft);
        delete property;
      }
      reference->attach_view(modifier.get_view());
      reference->set_view_level(modifier.get_view_level());
      // Must be set before the reference enters the set, so that the function recognises it as its
      // own and does not raise the mode again.
      data()->tmp_object = reference;
      data()->ref_object = reference;
      // The function's own set takes the control last given to set_parameter
      // so that the object is shown as the session shows its objects.
      if (!set_) set_ = std::make_unique<KorDMObjectSet>(control_, -1, 0);
      if (!set_->add_object(reference, true, false)) qrt_soft_assertion(kCrowningSource, kAtCrownAddTmpRef);
      if (!modifier.has_object_set(set_.get()) && !set_->attach_to_modifier(&modifier, 2))
        qrt_soft_assertion(kCrowningSource, kAtCrownAttachSet);
    }
  } else {
    if (n_references() != 1) qrt_soft_assertion(kCrowningSource, kAtCrownNotOneRef);
    // If several references are present, the first one in the map is used.
    data()->ref_object = modifier.get_objects(2)->begin()->first;
  }
  if (!data()->vector_infos.is_empty() && n_references() != 1)
    qrt_soft_assertion(kCrowningSource, kAtCrownVectorsWithoutRef);
  // Has to come before recompute_relation, which does nothing while the mode is not 0.
  data()->init_crowning_mode = 0;
  recompute_relation();
}

KorCgEntity* KorDMFuncCrowning::make_auto_reference() {
  KorDMModify& modifier = *crowning_modifier_;
  KorDMObjectSet local_set(nullptr, -1, 0);
  KorDMFuncGenerate generator;
  generator.set_parameter(&local_set, 1, 2, false, 1, 0.01, 0.0);
  // The generator stands in as the modifier's static function while it makes the patch. It is a
  // local object, so this function must be attached again before the method returns.
  modifier.attach_static_function(&generator);
  // The plane through the mean foot point, normal to the mean vector, over
  // the vectors that do not lie on curves; without such a vector (or when
  // they cancel) the generator fits its own plane.
  Kor3dVector mean_point, mean_vector;
  int count = 0;
  for (const VectorInfo* info : data()->vector_infos) {
    if (info->object && info->object->is_gen_curve()) continue;
    // Points and vectors are summed first. Feet (0, 0, 0) and (2, 0, 0) with vectors (0, 0, 1) and
    // (0, 0, 3) give the plane through (1, 0, 0) with normal z. The vector sum is not divided, as
    // only its direction counts; (0, 0, 1) and (0, 0, -1) cancel and lead to the fitted plane.
    mean_point = mean_point + (info->point - Kor3dPoint());
    mean_vector = mean_vector + info->vector;
    ++count;
  }
  KorCgEntity* entity = nullptr;
  if (count > 0 && !mean_vector.geom_zero(0.0) && crown_finite(mean_vector)) {
    const Kor3dPlane plane(Kor3dPoint() + mean_point * (1.0 / count), Kor3dDirection(mean_vector));
    if (!generator.generate_auto_patch(&plane, entity)) qrt_soft_assertion(kCrowningSource, kAtCrownAutoPatchInPlane);
  } else if (!generator.generate_auto_patch(nullptr, entity)) {
    qrt_soft_assertion(kCrowningSource, kAtCrownAutoPatchFitted);
  }
  modifier.attach_static_function(this);
  // The patch comes back through entity, so the set lent to the generator is expected to remain
  // empty.
  if (local_set.n_objects() != 0) qrt_soft_assertion(kCrowningSource, kAtCrownLocalSetUsed);
  return entity;
}

// ---- steps -------------------------------------------------------------------------------------

bool KorDMFuncCrowning::init(bool& run_global_modeller, bool& references) {
  run_global_modeller = true;
  references = true;
  bool& flag = gm_is_active();
  // The previous value is kept for exit to put back, so init and exit have to be called in pairs;
  // a second init without an exit would overwrite it.
  saved_global_flag_ = flag;
  flag = true;
  init_crowning();
  // Type 0 is what ref_object_is_modified ignores, so this notification does not undo the mode 0
  // just reached.
  if (data() && data()->ref_object) data()->ref_object->is_modified(0, false);
  return true;
}

bool KorDMFuncCrowning::doit(bool) {
  // Nothing is deformed here: init has asked for the global modeller to run, and that obtains the
  // displaced reference positions through the get_ref_position link.
  return true;
}

bool KorDMFuncCrowning::exit() {
  gm_is_active() = saved_global_flag_;
  return true;
}

// ---- undo slots --------------------------------------------------------------------------------

bool KorDMFuncCrowning::prepare_for_modification(bool keep_contents) {
  KorDMData* before = local_;
  // local_ may now point to another version, so references and entry pointers taken from data()
  // earlier must be fetched again. The result tells whether that happened.
  local_ = static_cast<LocalData*>(versions_.prepare_for_modification(keep_contents, get_cache()));
  if (!local_) qrt_soft_assertion(kCrowningSource, kAtCrownPrepareNoData);
  return local_ != before;
}

bool KorDMFuncCrowning::reload_current_data() {
  local_ = static_cast<LocalData*>(versions_.current());
  if (!local_) qrt_soft_assertion(kCrowningSource, kAtCrownReloadNoData);
  const bool base = KorDMFunc::reload_current_data();
  return local_ != nullptr && base;
}

bool KorDMFuncCrowning::enable_undo(int code, int depth) {
  local_ = static_cast<LocalData*>(versions_.enable_undo(code, depth));
  const bool base = KorDMFunc::enable_undo(code, depth);
  // The set holding the automatic reference follows the same undo codes as the local data;
  // otherwise tmp_object could name an object the set does not hold in that state.
  if (set_) set_->enable_undo(code, depth);
  return base && local_ != nullptr;
}

bool KorDMFuncCrowning::undo_redo(int code) {
  const KorDMData* before = local_;
  local_ = static_cast<LocalData*>(versions_.undo_redo(code));
  const bool base = KorDMFunc::undo_redo(code);
  if (set_) set_->undo_redo(code);
  // Drawn last, when the local data, the base class and the set have all reached the same state.
  draw();
  return base || local_ != before;
}

void KorDMFuncCrowning::delete_object() {
  if (!is_valid()) qrt_soft_assertion(kCrowningSource, kAtCrownDeleteInvalid);
  if (data() && data()->tmp_object) {
    // The automatic reference leaves the set while tmp_object still identifies it; the pointers
    // are nulled afterwards in a version prepared for modification.
    if (!set_ || !set_->remove_object(data()->tmp_object, true, true))
      qrt_soft_assertion(kCrowningSource, kAtCrownDeleteTmpRef);
    prepare_for_modification(true);
    data()->tmp_object = nullptr;
    data()->ref_object = nullptr;
  }
  KorDMFunc::delete_object();
  // A version without contents is requested, then cleared and marked inactive. Inactive data makes
  // is_valid false, while an earlier version kept for undo retains its vectors and records.
  prepare_for_modification(false);
  if (local_) {
    local_->clear();
    local_->set_active(false);
  }
  if (crowning_modifier_) crowning_modifier_->get_glob_modeller().detach_crowning();
  draw();
}

bool KorDMFuncCrowning::is_physically_deletable() const {
  // An inactive function may still be revived by undo while more than one version exists, so it
  // can be freed only when the inactive version is the last one.
  return !local_ || (!local_->is_active() && versions_.count() == 1);
}

bool KorDMFuncCrowning::is_valid() const {
  return local_ && local_->is_active();
}
