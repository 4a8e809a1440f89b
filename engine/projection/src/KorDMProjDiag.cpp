// Projection diagnoses: common data and read-out, sampling of curves,
// polygons, surfaces, faces and scan meshes, undo slots, and the drawing of
// every kind into a view.
#include "KorDMProjDiag.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgCurve.h"
#include "KorCgPolygon.h"
#include "KorDMGeometry.h"
#include "KorDMObject.h"
#include "KorDMProjDiagOptions.h"
#include "KorDMUtils.h"
#include "KorDaGa.h"
#include "KorDiDraw.h"
#include "KorDiItem.h"
#include "KorSbQrtBSpline.h"
#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScScan.h"
#include "ScTesselationFactory.h"

namespace {

// Holds the samples of a projected curve, surface or scan mesh with their deviations, and draws
// them into a view. Data shared by the kinds sits in one version store and data of the kind in a
// second, so undo and deletion act on both. An update compares the object with what was sampled
// before and, if it differs, starts a sampling, prepares the kind's version, fills the parameters
// and resizes the result arrays. Results are then entered by sample index, and drawing starts with
// the common part, whose scaled points and distances the kinds reuse.
constexpr const char* kProjDiagSource = "kordmprojdiag";
constexpr const char* kProjDiagReadSource = "kordmprojdiag_i";

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtDiagCommonDeleteInvalid = 140;
constexpr int kAtDiagCommonNoVersion = 169;
constexpr int kAtDiagCommonReloadNoVersion = 178;
constexpr int kAtDiagSampleLengths = 236;
constexpr int kAtDiagSlotLengths = 417;
constexpr int kAtDiagCurveDeleteInvalid = 504;
constexpr int kAtDiagCurveNoVersion = 535;
constexpr int kAtDiagCurveReloadNoVersion = 544;
constexpr int kAtDiagCurveWrongKind = 674;
constexpr int kAtDiagSurfaceCloneWithContent = 1032;
constexpr int kAtDiagSurfaceDeleteInvalid = 1081;
constexpr int kAtDiagSurfaceNoVersion = 1112;
constexpr int kAtDiagSurfaceReloadNoVersion = 1121;
constexpr int kAtDiagSurfaceWrongKind = 1147;
constexpr int kAtDiagSurfaceVertexNoValue = 1365;
constexpr int kAtDiagSurfaceNoColoredMesh = 1386;
constexpr int kAtDiagMeshCloneWithContent = 1421;
constexpr int kAtDiagMeshDeleteInvalid = 1461;
constexpr int kAtDiagMeshNoVersion = 1492;
constexpr int kAtDiagMeshReloadNoVersion = 1501;
constexpr int kAtDiagMeshWrongKind = 1527;
constexpr int kAtDiagMeshVertexNoValue = 1639;
constexpr int kAtDiagMeshNoColoredMesh = 1660;
// The six range reports from here on are raised under kProjDiagReadSource, the others under
// kProjDiagSource.
constexpr int kAtDiagParameterOutOfRange = 110;
constexpr int kAtDiagOrigPointOutOfRange = 117;
constexpr int kAtDiagDistanceOutOfRange = 124;
constexpr int kAtDiagProjPointOutOfRange = 128;
constexpr int kAtDiagProjectedOutOfRange = 129;
constexpr int kAtDiagSetInfoOutOfRange = 136;

// Slots of the items.
constexpr std::size_t kDiagCommonSlots = 4;
// Slots 0 to 3 are the common ones, 4 and 5 the plain and coloured polylines, 6 to 8 the gaps, 9
// to 11 the overlaps, 12 and 13 the normal discontinuities.
constexpr std::size_t kDiagCurveSlots = 14;
// After the common four: 4 is the isoparametric grid, 5 the coloured mesh.
constexpr std::size_t kDiagSurfaceSlots = 6;
constexpr std::size_t kDiagMeshSlots = 5;
// Parameters closer than this in u or v lie on one isoparametric line.
constexpr double kDiagIsoTolerance = 1e-4;

// The point accessors return references, so a bad index needs an object that outlives the call.
const Kor3dPoint& projdiag_origin() {
  static const Kor3dPoint origin;
  return origin;
}

bool projdiag_in(int i, std::size_t n) {
  return i >= 0 && static_cast<std::size_t>(i) < n;
}

// An option list that is too short reads as switched off instead of being read past its end.
bool projdiag_flag(const KorDMProjDiagOptions& options, std::size_t k) {
  return k < options.flags.size() && options.flags[k];
}

// A missing entry reads as 0. For entry 2, the scale in draw_imp, that puts the projected points
// back on their originals.
double projdiag_value(const KorDMProjDiagOptions& options, std::size_t k) {
  return k < options.values.size() ? options.values[k] : 0.0;
}

// Deletes a basis and nulls the pointer.
void projdiag_drop(KorSbQrtBSpline*& basis) {
  delete basis;
  basis = nullptr;
}

// A missing basis on either side counts as a difference, which makes the updates sample anew.
bool projdiag_same_basis(const KorSbQrtBSpline* a, const KorSbQrtBSpline* b) {
  return a && b && *a == *b;
}

}  // namespace

// ---- Info and common data ------------------------------------------------------------------------------

KorDMProjDiag::Info::~Info() {
  // The parameters belong to Info; pointers got through get_parameter must not be deleted and end
  // with it.
  for (KorDMPar* p : parameters) delete p;
}

KorDMProjDiag::LocalData* KorDMProjDiag::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner);
  if (copy_contents) {
    copy->discretization = discretization;
    copy->max_error = max_error;
    copy->par_info = par_info;
    copy->active = active;
    copy->orig_points = orig_points;
    copy->proj_points = proj_points;
    copy->dists = dists;
    copy->projected = projected;
  }
  return copy;
}

// max_grid needs two points from the start because draw_imp assigns to [0] and [1] directly.
KorDMProjDiag::KorDMProjDiag() : common_(new LocalData(this), this, false) {
  if (max_grid.size() != 2) max_grid.set_size(2);
}

KorDMProjDiag::~KorDMProjDiag() {
  // With no view the keys and attributes are freed without asking a view to remove anything.
  clear_display(nullptr);
  ptarr.clear();
  tmp_proj_points.clear();
  strarr.clear();
  tmp_dists.clear();
}

// Returns whether another version became current, not whether one exists. Callers that write
// afterwards therefore test common() themselves.
bool KorDMProjDiag::prepare_common(bool with_content) {
  const KorDMData* before = common_.current();
  const KorDMData* after = common_.prepare_for_modification(with_content);
  if (!after) qrt_soft_assertion(kProjDiagSource, kAtDiagCommonNoVersion);
  return after && after != before;
}

// Begins a sampling with an empty Info that the caller fills. The result arrays keep their former
// length until resize_samples runs, so that call belongs after the parameters are complete.
// Returns null when there is no common version.
KorDMProjDiag::Info* KorDMProjDiag::start_sampling(int n) {
  prepare_common(true);
  if (!common()) return nullptr;
  discretization() = n;
  auto* info = new Info();
  par_info() = info;
  return info;
}

// After a new sampling: one unprojected sample per parameter. Values of the
// former samples belong to other parameters and are not carried over.
void KorDMProjDiag::resize_samples() {
  if (!common()) return;
  const std::size_t n = par_info() ? par_info()->parameters.size() : 0;
  orig_points().clear();
  proj_points().clear();
  dists().clear();
  projected().clear();
  orig_points().set_size(n);
  proj_points().set_size(n);
  dists().set_size(n, 0.0);
  // With all flags false, draw_imp shows nothing until set_proj_information marks a sample as
  // projected.
  projected().set_size(n, false);
}

bool KorDMProjDiag::get_activity() const {
  return common() && common()->active;
}

void KorDMProjDiag::set_activity(bool on) {
  prepare_common(true);
  if (common()) active() = on;
}

// The parameter list defines the number of samples; without a common version or an Info it is 0,
// which also keeps get_parameter from reading a missing Info.
int KorDMProjDiag::get_number_points() const {
  return common() && common()->par_info ? static_cast<int>(common()->par_info->parameters.size()) : 0;
}

int KorDMProjDiag::get_discretization() const {
  return common() ? common()->discretization : -1;
}

KorDMPar* KorDMProjDiag::get_parameter(int i) const {
  if (!projdiag_in(i, static_cast<std::size_t>(get_number_points()))) {
    qrt_soft_assertion(kProjDiagReadSource, kAtDiagParameterOutOfRange);
    return nullptr;
  }
  return par_info()->parameters[static_cast<std::size_t>(i)];
}

const Kor3dPoint& KorDMProjDiag::get_orig_point(int i) const {
  if (!common() || !projdiag_in(i, orig_points().size())) {
    qrt_soft_assertion(kProjDiagReadSource, kAtDiagOrigPointOutOfRange);
    return projdiag_origin();
  }
  return orig_points()[static_cast<std::size_t>(i)];
}

const Kor3dPoint& KorDMProjDiag::get_proj_point(int i) const {
  if (!common() || !projdiag_in(i, proj_points().size())) {
    qrt_soft_assertion(kProjDiagReadSource, kAtDiagProjPointOutOfRange);
    return projdiag_origin();
  }
  return proj_points()[static_cast<std::size_t>(i)];
}

double KorDMProjDiag::get_distance(int i) const {
  if (!common() || !projdiag_in(i, dists().size())) {
    qrt_soft_assertion(kProjDiagReadSource, kAtDiagDistanceOutOfRange);
    return 0.0;
  }
  return dists()[static_cast<std::size_t>(i)];
}

bool KorDMProjDiag::is_projected(int i) const {
  if (!common() || !projdiag_in(i, projected().size())) {
    qrt_soft_assertion(kProjDiagReadSource, kAtDiagProjectedOutOfRange);
    return false;
  }
  return projected()[static_cast<std::size_t>(i)];
}

void KorDMProjDiag::set_proj_information(int i, const Kor3dPoint& orig, const Kor3dPoint& proj, double dist,
                                         bool found) {
  // Checked before the version is prepared, so a bad index changes nothing.
  if (!projdiag_in(i, static_cast<std::size_t>(get_number_points()))) {
    qrt_soft_assertion(kProjDiagReadSource, kAtDiagSetInfoOutOfRange);
    return;
  }
  prepare_common(true);
  const auto k = static_cast<std::size_t>(i);
  // The arrays follow the parameters; a shorter one (never expected) is not
  // written past its end.
  if (k < orig_points().size()) orig_points()[k] = orig;
  if (k < proj_points().size()) proj_points()[k] = proj;
  if (k < dists().size()) dists()[k] = dist;
  if (k < projected().size()) projected()[k] = found;
}

double KorDMProjDiag::get_max_error() const {
  return common() ? common()->max_error : 0.0;
}

// Resets the largest deviation alone; the samples and their results stay.
void KorDMProjDiag::reset() {
  prepare_common(true);
  if (common()) max_error() = 0.0;
}

// ---- undo slots ----------------------------------------------------------------------------------------

bool KorDMProjDiag::enable_undo(int code, int depth) {
  const bool a = common_.enable_undo(code, depth) != nullptr;
  // Both stores are called before the results are combined; a direct && would skip the second once
  // the first failed and leave the two out of step.
  const bool b = kind_versions().enable_undo(code, depth) != nullptr;
  return a && b;
}

// True when at least one store moved to a different existing version, so a step that touched just
// the common data counts too.
bool KorDMProjDiag::undo_redo(int code) {
  const KorDMData* common_before = common_.current();
  const KorDMData* kind_before = kind_versions().current();
  const KorDMData* common_after = common_.undo_redo(code);
  const KorDMData* kind_after = kind_versions().undo_redo(code);
  return (common_after && common_after != common_before) || (kind_after && kind_after != kind_before);
}

// Does for the kind's store what prepare_common does for the common one. The report number comes
// from the derived class.
bool KorDMProjDiag::prepare_for_modification(bool with_content) {
  const KorDMData* before = kind_versions().current();
  const KorDMData* after = kind_versions().prepare_for_modification(with_content);
  if (!after) qrt_soft_assertion(kProjDiagSource, slot_reports().no_version);
  return after && after != before;
}

bool KorDMProjDiag::reload_current_data() {
  const bool kind_ok = kind_versions().current() != nullptr;
  if (!kind_ok) qrt_soft_assertion(kProjDiagSource, slot_reports().reload_no_version);
  const bool common_ok = common_.current() != nullptr;
  if (!common_ok) qrt_soft_assertion(kProjDiagSource, kAtDiagCommonReloadNoVersion);
  return kind_ok && common_ok;
}

bool KorDMProjDiag::is_valid() const {
  const KorDMData* d = kind_versions().current();
  return d && d->is_active();
}

// An inactive object must stay while its store holds further versions, since an undo may still
// return to one of them.
bool KorDMProjDiag::is_physically_deletable() const {
  const KorDMData* d = kind_versions().current();
  return !d || (!d->is_active() && kind_versions().count() == 1);
}

// An object that is already invalid is reported for both stores, and the clearing goes on
// regardless. Content is not asked for in the prepared versions because they are emptied at once.
void KorDMProjDiag::delete_object() {
  if (!is_valid()) {
    qrt_soft_assertion(kProjDiagSource, slot_reports().delete_invalid);
    qrt_soft_assertion(kProjDiagSource, kAtDiagCommonDeleteInvalid);
  }
  if (KorDMData* d = common_.prepare_for_modification(false)) {
    d->clear();
    d->set_active(false);
  }
  if (KorDMData* d = kind_versions().prepare_for_modification(false)) {
    d->clear();
    d->set_active(false);
  }
}

// ---- sampling of mesh vertices -------------------------------------------------------------------------

void KorDMProjDiag::sample_vertices(Info* info, KorScMesh* mesh, KorScHashMap<KorScVertex*, int>& vertex_map,
                                    bool surface_uv) {
  vertex_map.clear();
  if (!info || !mesh) return;
  info->parameters.clear();
  info->parameters.reserve(mesh->n_vertices());
  int j = 0;
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
    KorScVertex* vertex = it.current_item();
    if (!vertex) continue;
    // The number advances for real vertices only, so it matches the position of the parameter
    // appended next.
    vertex_map.enter(vertex, j++);
    if (surface_uv)
      info->parameters.append(new KorDMSurfacePar(vertex->uv()));
    else
      info->parameters.append(new KorDMMeshPar(vertex));
    KorScAttrib* value = KorScAttribFactory::generate(8);
    // A vertex that refuses the attribute does not take it over, so it is freed here.
    if (!vertex->set_attribute(value)) delete value;
  }
}

// ---- curve kind ----------------------------------------------------------------------------------------

KorDMCurveProjDiag::LocalData::~LocalData() {
  delete base;
}

KorDMCurveProjDiag::LocalData* KorDMCurveProjDiag::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner);
  if (copy_contents) {
    copy->gap = gap;
    copy->overlap = overlap;
    copy->nor_dis = nor_dis;
    copy->n_pts = n_pts;
    // Each version deletes its basis, so the copy needs one of its own; sharing the pointer would
    // free it twice.
    copy->base = base ? new KorSbQrtBSpline(*base) : nullptr;
  }
  return copy;
}

void KorDMCurveProjDiag::LocalData::clear() {
  projdiag_drop(base);
}

KorDMCurveProjDiag::KorDMCurveProjDiag() : versions_(new LocalData(this), this, false) {}

KorDMProjDiag::SlotReports KorDMCurveProjDiag::slot_reports() const {
  return {kAtDiagCurveDeleteInvalid, kAtDiagCurveNoVersion, kAtDiagCurveReloadNoVersion};
}

// Empties the gap, overlap and normal lists, which describe transitions of one particular
// projection.
void KorDMCurveProjDiag::reset_curve_part() {
  prepare_for_modification(true);
  if (!data()) return;
  data()->gap.clear();
  data()->overlap.clear();
  data()->nor_dis.clear();
}

void KorDMCurveProjDiag::reset() {
  KorDMProjDiag::reset();
  reset_curve_part();
}

// Points are expected in pairs, the end of one string and then the start of the next; show_pairs
// joins entries 2k and 2k + 1.
void KorDMCurveProjDiag::append_to_gap(const Kor3dPoint& point) {
  prepare_for_modification(true);
  if (data()) data()->gap.append(point);
}

void KorDMCurveProjDiag::append_to_overlap(const Kor3dPoint& point) {
  prepare_for_modification(true);
  if (data()) data()->overlap.append(point);
}

void KorDMCurveProjDiag::append_to_nor_dis(const Kor3dPoint& point) {
  prepare_for_modification(true);
  if (data()) data()->nor_dis.append(point);
}

// Resamples when the object differs from what was sampled. Curves are compared by basis and by n,
// polygons by their number of points. An unchanged object keeps its samples and results.
void KorDMCurveProjDiag::update(KorDMObject* object, int n) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  const auto* polygon = dynamic_cast<const KorCgPolygon*>(entity);
  const auto* curve = polygon ? nullptr : dynamic_cast<const KorCgCurve*>(entity);
  if (curve) {
    // Must be worked out before start_sampling, which overwrites the stored discretization with n.
    const bool rebuild = !(n == get_discretization() && data() && data()->base);
    KorSbQrtBSpline* basis = base_3d(curve, 0.0, 0.0);
    if (!rebuild) {
      // Same geometry and same n: the fresh basis served the comparison alone and is freed.
      if (projdiag_same_basis(basis, data()->base)) {
        delete basis;
        return;
      }
      reset_curve_part();
    }
    Info* info = start_sampling(n);
    prepare_for_modification(false);
    if (data()) {
      // The prepared version may be the former one reused in place, so an old basis can still be
      // there.
      delete data()->base;
      data()->base = basis;
    } else {
      delete basis;
    }
    if (info) {
      // Parameters accumulate span after span from the start parameter.
      double t = curve->start_param();
      info->parameters.append(new KorDMCurvePar(t));
      const std::size_t m = curve->n_discont(3);
      // n = 1 would divide by zero in the step, and fewer than two breaks give no span; the start
      // parameter is then the single sample.
      if (m >= 2 && n >= 2) {
        for (std::size_t k = 0; k + 1 < m; ++k) {
          // Breaks 0, 1, 3 with n = 3 give steps 0.5 and 1, hence the parameters 0, 0.5, 1, 2, 3.
          const double step = (curve->discont(k + 1, 3) - curve->discont(k, 3)) / (n - 1);
          for (int s = 0; s < n - 1; ++s) {
            t += step;
            info->parameters.append(new KorDMCurvePar(t));
          }
        }
      }
    }
  } else if (polygon) {
    const int count = static_cast<int>(polygon->n_points());
    const int stored = data() ? data()->n_pts : 0;
    // A stored count of 0 means no polygon has been sampled yet. The count alone decides, so moved
    // points with the same count keep the samples.
    if (stored != 0 && stored == count) return;
    if (stored != 0) reset_curve_part();
    // A polygon is sampled at its own points, so n is ignored and the former discretization is
    // kept.
    Info* info = start_sampling(get_discretization());
    prepare_for_modification(false);
    if (data()) data()->n_pts = count;
    if (info)
      for (int i = 0; i < count; ++i) info->parameters.append(new KorDMPolygonPar(i, nullptr));
  } else {
    qrt_soft_assertion(kProjDiagSource, kAtDiagCurveWrongKind);
    // An unsupported object gets an empty sampling, so nothing of the former one remains to be
    // drawn.
    start_sampling(get_discretization());
    prepare_for_modification(false);
  }
  resize_samples();
}

// ---- surface kind --------------------------------------------------------------------------------------

KorDMSurfaceProjDiag::LocalData::~LocalData() {
  clear();
}

KorDMSurfaceProjDiag::LocalData* KorDMSurfaceProjDiag::LocalData::clone(bool copy_contents) const {
  // The tessellation and bases have one owner: a version with content is
  // never made; asked for, the new version starts empty.
  if (copy_contents) qrt_soft_assertion(kProjDiagSource, kAtDiagSurfaceCloneWithContent);
  return new LocalData(owner);
}

// The edges and map entries point into the tessellation, so they are emptied along with it.
void KorDMSurfaceProjDiag::LocalData::clear() {
  delete mesh;
  mesh = nullptr;
  grid_edges.clear();
  vertex_map.clear();
  projdiag_drop(base_u);
  projdiag_drop(base_v);
}

KorDMSurfaceProjDiag::KorDMSurfaceProjDiag() : versions_(new LocalData(this), this, false) {}

KorDMProjDiag::SlotReports KorDMSurfaceProjDiag::slot_reports() const {
  return {kAtDiagSurfaceDeleteInvalid, kAtDiagSurfaceNoVersion, kAtDiagSurfaceReloadNoVersion};
}

// Tessellates the surface or face and samples it at the mesh vertices. The bases in u and v, n and
// the modelling mode decide whether the present tessellation still fits.
void KorDMSurfaceProjDiag::update(KorDMObject* object, int n) {
  KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  const bool face = is_face(entity);
  if (!face && !is_surface(entity)) {
    start_sampling(-1);
    qrt_soft_assertion(kProjDiagSource, kAtDiagSurfaceWrongKind);
    return;
  }
  const KorDM::ModelMode mode = face ? object->get_modeling_mode() : 0;
  // The bases are taken from the surface under a face, since the face itself is just a trimmed
  // part of it.
  KorCgEntity* surface = face ? static_cast<KorBrFace*>(entity)->geometry() : entity;
  const LocalData* d = data();
  const bool rebuild = !(d && n == get_discretization() && mode == d->model_mode && d->base_u && d->base_v && d->mesh);
  KorSbQrtBSpline* bu = base_u(surface);
  KorSbQrtBSpline* bv = base_v(surface);
  // rebuild is true when d is null, so d can be read here. Equal bases in both directions leave
  // samples and results as they are.
  if (!rebuild && projdiag_same_basis(bu, d->base_u) && projdiag_same_basis(bv, d->base_v)) {
    delete bu;
    delete bv;
    return;
  }
  Info* info = start_sampling(n);
  prepare_for_modification(false);
  // Fetched again because preparing may have made another version current, and d would then point
  // to the former one.
  LocalData* own = data();
  // No version can take the new bases over, so they are freed here.
  if (!own) {
    delete bu;
    delete bv;
    resize_samples();
    return;
  }
  // A fresh version may still hold the parts of the one it replaced in place.
  delete own->mesh;
  own->mesh = nullptr;
  own->grid_edges.clear();
  own->vertex_map.clear();
  delete own->base_u;
  delete own->base_v;
  own->base_u = bu;
  own->base_v = bv;
  own->model_mode = mode;
  if (mode == 2) {
    // Modelled per half-edge: no samples, and none of the old ones stay to
    // be drawn.
    resize_samples();
    return;
  }
  ScTesselationFactory factory(nullptr);
  factory.set_tesselation_by_isoparameter(n, n);
  // A face in mode 0 is tessellated with its trimming; in the other modes that get here its whole
  // underlying surface is used.
  own->mesh = factory.tesselate(face && mode != 0 ? surface : entity);
  if (!own->mesh) {
    resize_samples();
    return;
  }
  for (KorScMeshEdgeIterator it(own->mesh); !it.done(); it.next()) {
    KorScEdge* edge = it.current_item();
    if (!edge) continue;
    const KorUVPar& a = edge->start_vertex()->uv();
    const KorUVPar& b = edge->end_vertex()->uv();
    // Keeps boundary edges and those along a line of constant u or v, so the drawing shows a grid
    // without triangle diagonals. From (0,0) to (0.5,0) stays because v is equal; (0,0) to
    // (0.5,0.5) goes unless it is a boundary.
    if (edge->is_boundary() || std::fabs(a.u() - b.u()) < kDiagIsoTolerance ||
        std::fabs(a.v() - b.v()) < kDiagIsoTolerance)
      own->grid_edges.append(edge);
  }
  sample_vertices(info, own->mesh, own->vertex_map, true);
  resize_samples();
}

// ---- mesh kind -----------------------------------------------------------------------------------------

KorDMMeshProjDiag::LocalData* KorDMMeshProjDiag::LocalData::clone(bool copy_contents) const {
  auto* copy = new LocalData(owner);
  if (copy_contents) {
    qrt_soft_assertion(kProjDiagSource, kAtDiagMeshCloneWithContent);
    // Unlike the surface kind, content is copied after the report. The mesh belongs to the object
    // and is not deleted here, so two versions may point to it.
    copy->mesh = mesh;
    copy->object = object;
    copy->mesh_identity = mesh_identity;
    copy->n_vertices = n_vertices;
    copy->vertex_map = vertex_map;
  }
  return copy;
}

KorDMMeshProjDiag::KorDMMeshProjDiag() : versions_(new LocalData(this), this, false) {}

KorDMProjDiag::SlotReports KorDMMeshProjDiag::slot_reports() const {
  return {kAtDiagMeshDeleteInvalid, kAtDiagMeshNoVersion, kAtDiagMeshReloadNoVersion};
}

KorScMesh* KorDMMeshProjDiag::live_mesh() const {
  const LocalData* d = data();
  if (!d || !d->mesh || !d->object) return nullptr;
  // Only the object's current mesh is ever read: a mesh it gave up may be
  // freed already, and a new one may even sit at the same address.
  auto* current = dynamic_cast<KorScMesh*>(d->object->get_working_entity());
  // d->mesh is not null at this point, so equal pointers also prove current non-null before it is
  // read. Identity and vertex count then tell a new or edited mesh from the sampled one.
  if (current != d->mesh || current->identity() != d->mesh_identity || current->n_vertices() != d->n_vertices)
    return nullptr;
  return current;
}

// A null object is accepted and leaves an empty sampling; an object whose entity is not a scan
// mesh is reported.
void KorDMMeshProjDiag::update(KorDMObject* object, int n) {
  KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  auto* mesh = dynamic_cast<KorScMesh*>(entity);
  if (object && !mesh) {
    start_sampling(-1);
    qrt_soft_assertion(kProjDiagSource, kAtDiagMeshWrongKind);
    return;
  }
  // A scan mesh is sampled once; a mesh the object took since (an edit, an
  // undo) is sampled anew.
  if (data() && data()->mesh && data()->object == object && live_mesh()) return;
  Info* info = start_sampling(n);
  prepare_for_modification(false);
  LocalData* own = data();
  if (!own) {
    resize_samples();
    return;
  }
  own->mesh = mesh;
  own->object = object;
  // Identity and vertex count are stored with the pointer because live_mesh compares all three
  // before it lets the mesh be read.
  own->mesh_identity = mesh ? mesh->identity() : 0;
  own->n_vertices = mesh ? mesh->n_vertices() : 0;
  own->vertex_map.clear();
  if (mesh) sample_vertices(info, mesh, own->vertex_map, false);
  resize_samples();
}

// ---- display -------------------------------------------------------------------------------------------

KorString KorDMProjDiag::format_label(const char* prefix, double value) {
  char digits[64];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value, std::chars_format::fixed, 4);
  std::string text(prefix ? prefix : "");
  std::string number(digits, result.ec == std::errc() ? result.ptr : digits);
  while (number.size() < 4) number.push_back(' ');
  text += number;
  return KorString(text.c_str());
}

void KorDMProjDiag::ensure_slots(std::size_t n) {
  // draw_imp creates four slots, so five or more show that the kind's slots were already added.
  // Growing fills the new places with null.
  if (item_keys_.size() >= 5 && attributes_.size() >= 5) return;
  if (item_keys_.size() < n) item_keys_.set_size(n, nullptr);
  if (attributes_.size() < n) attributes_.set_size(n, nullptr);
}

// Shows an item in its slot. A negative colour, size or width leaves that part of the appearance
// alone, as the labels do for the line width. The appearance is set only when view1 returns true,
// while view2 runs either way.
void KorDMProjDiag::show_slot(std::size_t slot, KorDiDraw* view, KorObject* item, int colour, int point_size,
                              int line_width) {
  if (slot >= attributes_.size() || slot >= item_keys_.size()) return;
  if (KorDMUtils_view1(view, attributes_[slot], item)) {
    if (auto* style = dynamic_cast<KorDaGaAttrib*>(attributes_[slot])) {
      if (colour >= 0) style->set_appearance(0, colour);
      if (point_size >= 0) style->set_appearance(1, point_size);
      if (line_width >= 0) style->set_appearance(2, line_width);
    }
  }
  KorDMUtils_view2(view, attributes_[slot], item_keys_[slot], item);
}

void KorDMProjDiag::hide_slot(std::size_t slot, KorDiDraw* view) {
  if (slot < item_keys_.size() && item_keys_[slot]) KorDMUtils_view3(view, item_keys_[slot]);
}

// Draws the part common to all kinds and prepares tmp_proj_points, tmp_dists and visible for them,
// so their draw methods must call it first.
void KorDMProjDiag::draw_imp(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) {
  if (!view) return;
  visible = get_activity() && level != 0;
  if (item_keys_.empty()) {
    item_keys_.set_size(kDiagCommonSlots, nullptr);
    attributes_.set_size(kDiagCommonSlots, nullptr);
  }
  const double scale = projdiag_value(options, 2);
  double max_err = -1.0;
  if (visible) {
    visible = false;
    // The shortest array sets the number of samples, so arrays of unequal length are reported but
    // not read past their end.
    const std::size_t n = std::min({orig_points().size(), proj_points().size(), dists().size(), projected().size()});
    if (proj_points().size() != dists().size() || orig_points().size() != n || proj_points().size() != n ||
        projected().size() != n)
      qrt_soft_assertion(kProjDiagSource, kAtDiagSampleLengths);
    tmp_proj_points.set_size(n);
    tmp_dists.set_size(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Kor3dPoint& orig = orig_points()[i];
      // visible first meant that display was asked for; now it also needs at least one projected
      // sample, even one beyond the limit.
      if (projected()[i]) visible = true;
      // A sample that missed, or lies beyond the limit, collapses onto its original point with
      // distance 0. With distances 0.2, -0.5, 0.9 and limit 0.6 the third is dropped, and max_err
      // ends at 0.5.
      if (!projected()[i] || (options.use_limit && std::fabs(dists()[i]) > options.limit)) {
        tmp_proj_points[i] = orig;
        tmp_dists[i] = 0.0;
        if (max_err < 0.0) {
          max_err = 0.0;
          max_grid[0] = orig;
          max_grid[1] = orig;
        }
        continue;
      }
      const Kor3dPoint& proj = proj_points()[i];
      // Stretches the offset from the original point by scale so that small deviations can be
      // seen: from 1 to 1.5 at scale 10 lands at 10 * 1.5 - 9 * 1 = 6. The stored distance stays
      // unscaled.
      tmp_proj_points[i] = scale == 1.0 ? proj
                                        : Kor3dPoint(scale * proj.x() + (1.0 - scale) * orig.x(),
                                                     scale * proj.y() + (1.0 - scale) * orig.y(),
                                                     scale * proj.z() + (1.0 - scale) * orig.z());
      tmp_dists[i] = dists()[i];
      if (std::fabs(tmp_dists[i]) > max_err) {
        max_err = std::fabs(tmp_dists[i]);
        max_grid[0] = orig;
        max_grid[1] = tmp_proj_points[i];
      }
    }
    // Written without a new version: the largest deviation follows the
    // display, not the undo history.
    if (common()) max_error() = max_err;
  }
  const bool f0 = projdiag_flag(options, 0);
  const bool f1 = projdiag_flag(options, 1);
  const bool f5 = projdiag_flag(options, 5);
  // f0 asks for the largest deviation, f1 for the full display, and f5 switches the full display
  // from lines to colours.
  const bool has_max = visible && f0 && max_err >= 0.0;

  if (has_max && !f1) {
    KorDi3dPointArrayItem line(max_grid, KorDiSegments);
    show_slot(0, view, &line, 13, 1, 1);
  } else {
    hide_slot(0, view);
  }
  if (has_max) {
    ptarr.clear();
    ptarr.append(max_grid[0]);
    // In the full display the moved end is left out, so the original point alone is marked.
    if (!f1) ptarr.append(max_grid[1]);
    KorDi3dPointArrayItem marker(ptarr, KorDiPoints);
    show_slot(1, view, &marker, 16, 5, 1);
    ptarr.clear();
    ptarr.append(max_grid[0]);
    strarr.clear();
    strarr.append(format_label(" 3D:", max_err));
    KorDi3dStringArrayItem label(ptarr, strarr);
    show_slot(2, view, &label, 7, 1, -1);
  } else {
    hide_slot(1, view);
    hide_slot(2, view);
  }
  if (visible && f1 && !f5) {
    ptarr.clear();
    // tmp_proj_points has the length of the shortest sample array, so the index is also valid for
    // the original points.
    for (std::size_t i = 0; i < tmp_proj_points.size(); ++i) {
      ptarr.append(tmp_proj_points[i]);
      ptarr.append(orig_points()[i]);
    }
    KorDi3dPointArrayItem needles(ptarr, KorDiSegments);
    show_slot(3, view, &needles, 13, 1, 1);
  } else {
    hide_slot(3, view);
  }
}

// Uses three slots in a row: joining segments, end points and labels. All three are hidden
// together when the condition fails, otherwise old items would stay in the view.
void KorDMProjDiag::show_pairs(std::size_t slot, bool condition, const KorArray<Kor3dPoint>& pairs, KorDiDraw* view,
                               int colour, const char* prefix) {
  if (!condition) {
    for (std::size_t s = slot; s < slot + 3; ++s) hide_slot(s, view);
    return;
  }
  KorDi3dPointArrayItem segments(pairs, KorDiSegments);
  show_slot(slot, view, &segments, colour, 1, 1);
  KorDi3dPointArrayItem ends(pairs, KorDiPoints);
  show_slot(slot + 1, view, &ends, colour, 5, 1);
  strarr.clear();
  ptarr.clear();
  // An unpaired last point gets no label.
  for (std::size_t k = 0; 2 * k + 1 < pairs.size(); ++k) {
    const Kor3dPoint& a = pairs[2 * k];
    const Kor3dPoint& b = pairs[2 * k + 1];
    strarr.append(format_label(prefix, a.distance(b)));
    // The label with the pair's distance sits at its midpoint.
    ptarr.append(Kor3dPoint(0.5 * b.x() + 0.5 * a.x(), 0.5 * b.y() + 0.5 * a.y(), 0.5 * b.z() + 0.5 * a.z()));
  }
  if (ptarr.empty()) {
    hide_slot(slot + 2, view);
    return;
  }
  KorDi3dStringArrayItem labels(ptarr, strarr);
  show_slot(slot + 2, view, &labels, colour, 1, -1);
}

// Writes the sample distances into the vertex attributes and shows the mesh coloured by them.
// attributes_ and item_keys_ are indexed unchecked, so ensure_slots must have run for this slot.
void KorDMProjDiag::show_colored_mesh(std::size_t slot, KorDiDraw* view, KorScMesh* mesh,
                                      const KorScHashMap<KorScVertex*, int>& vertex_map,
                                      const KorDMProjDiagOptions& options, bool move_vertices, int no_attribute_report,
                                      int no_item_report) {
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) {
    KorScVertex* vertex = it.current_item();
    int j = -1;
    if (!vertex || !vertex_map.retrieve(vertex, j) || j < 0) continue;
    const auto k = static_cast<std::size_t>(j);
    // Moving is meant for the surface kind's own tessellation, whose vertices go to the original
    // sample points. The scan mesh is the object's own and is drawn where it stands.
    if (move_vertices && k < orig_points().size()) vertex->set_geometry(orig_points()[k]);
    auto* value = dynamic_cast<KorScDoubleAttrib*>(vertex->attribute());
    if (!value) {
      qrt_soft_assertion(kProjDiagSource, no_attribute_report);
      continue;
    }
    value->set_value(k < dists().size() ? dists()[k] : 0.0);
  }
  const double tol = projdiag_value(options, 3);
  // Without colour levels the colours run over the symmetric range from -tol to tol. The nothrow
  // form returns null when memory runs out, which is tested next.
  std::unique_ptr<KorDiColoredMeshItem> item(
      options.color_levels.empty() ? new (std::nothrow) KorDiColoredMeshItem(mesh, 0, KorInterval(-tol, tol))
                                   : new (std::nothrow) KorDiColoredMeshItem(mesh, 1, options.color_levels));
  if (!item) {
    qrt_soft_assertion(kProjDiagSource, no_item_report);
    return;
  }
  KorDMUtils_view1(view, attributes_[slot], item.get());
  KorDMUtils_view2(view, attributes_[slot], item_keys_[slot], item.get());
}

// Frees all display items and leaves both arrays empty, so the next draw_imp creates the slots
// afresh.
void KorDMProjDiag::clear_display(KorDiDraw* view) {
  if (attributes_.size() != item_keys_.size()) qrt_soft_assertion(kProjDiagSource, kAtDiagSlotLengths);
  // Every key and every attribute goes, whichever array is longer.
  for (std::size_t s = 0; s < item_keys_.size(); ++s) {
    KorDiItemKey*& key = item_keys_[s];
    if (!key) continue;
    if (view) KorDMUtils_view3(view, key);
    // Without a view, or when the view refused the key (another view's):
    // the key is freed all the same.
    delete key;
    key = nullptr;
  }
  for (KorAttrib* attribute : attributes_) delete attribute;
  attributes_.clear();
  item_keys_.clear();
}

void KorDMCurveProjDiag::draw(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) {
  // Sets visible and the temporary arrays that the slots below read.
  draw_imp(options, view, level);
  if (!view) return;
  ensure_slots(kDiagCurveSlots);
  const bool f1 = projdiag_flag(options, 1);
  const bool f5 = projdiag_flag(options, 5);
  if (visible && f1 && !f5) {
    KorDi3dPointArrayItem polyline(tmp_proj_points, KorDiPolyline);
    show_slot(4, view, &polyline, 16, 1, 1);
  } else {
    hide_slot(4, view);
  }
  if (visible && f1 && f5) {
    const double tol = projdiag_value(options, 3);
    const std::size_t n = tmp_dists.size();
    KorArray<Kor3dPoint> points(orig_points());
    // The coloured polyline pairs points with distances, so the points are cut to the number of
    // distances.
    points.set_size(std::min(points.size(), n));
    KorDiColoredPolylineItem coloured(points, tmp_dists, KorInterval(-tol, tol));
    show_slot(5, view, &coloured, 1, 1, 3);
  } else {
    hide_slot(5, view);
  }
  const LocalData* d = data();
  // Gives the references below something lasting to bind to when there is no version.
  static const KorArray<Kor3dPoint> none;
  const KorArray<Kor3dPoint>& gap = d ? d->gap : none;
  const KorArray<Kor3dPoint>& overlap = d ? d->overlap : none;
  const KorArray<Kor3dPoint>& nor_dis = d ? d->nor_dis : none;
  // The transitions do not depend on visible, so they appear even when no sample was projected.
  show_pairs(6, projdiag_flag(options, 2) && !gap.empty(), gap, view, 22, " G:");
  show_pairs(9, projdiag_flag(options, 3) && !overlap.empty(), overlap, view, 7, " O:");
  if (projdiag_flag(options, 4) && !nor_dis.empty()) {
    KorDi3dPointArrayItem points(nor_dis, KorDiPoints);
    show_slot(12, view, &points, 1, 5, 1);
    strarr.clear();
    for (std::size_t k = 0; k < nor_dis.size(); ++k) strarr.append(KorString(" N"));
    KorDi3dStringArrayItem labels(nor_dis, strarr);
    show_slot(13, view, &labels, 1, 1, -1);
  } else {
    hide_slot(12, view);
    hide_slot(13, view);
  }
}

void KorDMSurfaceProjDiag::draw(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) {
  draw_imp(options, view, level);
  if (!view) return;
  const LocalData* d = data();
  // The common slots are already drawn; a missing tessellation, as in mode 2, hides just the grid
  // and the coloured mesh.
  visible = visible && d && d->mesh;
  ensure_slots(kDiagSurfaceSlots);
  const bool f1 = projdiag_flag(options, 1);
  const bool f5 = projdiag_flag(options, 5);
  if (visible && f1 && !f5) {
    ptarr.clear();
    for (KorScEdge* edge : d->grid_edges) {
      int a = -1;
      int b = -1;
      if (!d->vertex_map.retrieve(edge->start_vertex(), a) || !d->vertex_map.retrieve(edge->end_vertex(), b)) continue;
      const auto ka = static_cast<std::size_t>(a);
      const auto kb = static_cast<std::size_t>(b);
      // Passing this test also covers the original points, which are at least as many while
      // visible is true.
      if (ka >= tmp_proj_points.size() || kb >= tmp_proj_points.size()) continue;
      ptarr.append(tmp_proj_points[ka]);
      ptarr.append(tmp_proj_points[kb]);
      // Each edge adds two segments, one between the projected ends and one between the original
      // ends.
      ptarr.append(orig_points()[ka]);
      ptarr.append(orig_points()[kb]);
    }
    KorDi3dPointArrayItem grid(ptarr, KorDiSegments);
    show_slot(4, view, &grid, 16, 1, 1);
  } else {
    hide_slot(4, view);
  }
  if (visible && f1 && f5)
    show_colored_mesh(5, view, d->mesh, d->vertex_map, options, true, kAtDiagSurfaceVertexNoValue,
                      kAtDiagSurfaceNoColoredMesh);
  else
    hide_slot(5, view);
}

void KorDMMeshProjDiag::draw(const KorDMProjDiagOptions& options, KorDiDraw* view, KorDM::ViewLevel level) {
  draw_imp(options, view, level);
  if (!view) return;
  const LocalData* d = data();
  // Null when the object has taken another mesh since the sampling, whose vertices the map would
  // not know. A result that is not null also means d is not null, so d->vertex_map can be read
  // below.
  KorScMesh* mesh = live_mesh();
  visible = visible && mesh;
  ensure_slots(kDiagMeshSlots);
  if (visible && projdiag_flag(options, 1) && projdiag_flag(options, 5))
    show_colored_mesh(4, view, mesh, d->vertex_map, options, false, kAtDiagMeshVertexNoValue, kAtDiagMeshNoColoredMesh);
  else
    hide_slot(4, view);
}
