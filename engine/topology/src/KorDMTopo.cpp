// KorDMTopo: versioned data, parameters, membership and the dispatch of the
// connect, fix, measure and adjust operations to the curve half.
#include "KorDMTopo.h"

#include <cmath>
#include <vector>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoInternal.h"
#include "KorDMTopoParams.h"
#include "KorJournal.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtAddOtherKind = 830;
constexpr int kAtRemoveOtherKind = 872;
constexpr int kAtMatchNullFirst = 905;
constexpr int kAtMatchNullSecond = 907;
constexpr int kAtMatchOtherKinds = 925;
constexpr int kAtConnectNullObject = 1086;
constexpr int kAtConnectNotFinite = 1094;
constexpr int kAtConnectGeometryNotFinite = 1097;
constexpr int kAtConnectInfoGiven = 1135;
constexpr int kAtConnectSrfInfoGiven = 1163;
constexpr int kAtConnectOtherKinds = 1190;
constexpr int kAtFixAllFlagCount = 1245;
constexpr int kAtFixModifyFlagCount = 1290;
constexpr int kAtTopoFixOtherKind = 1301;
constexpr int kAtDrawnInWithoutPermission = 1392;
constexpr int kAtAdjustCrvFailed = 1431;
constexpr int kAtAdjustGeometryNotFinite = 1437;

constexpr const char* kDMTopoSource = "kordmtopo";

// Clamps one tolerance of a set by its position; not a number counts as 0.
double clamped_tolerance(int index, double value) {
  if (!(value > 0.0)) return 0.0;
  if ((index == 1 || index == 3) && value > M_PI / 2.0) return M_PI / 2.0;
  if (index == 2 && value > 1.0) return 1.0;
  return value;
}

bool finite_vector(const Kor3dVector& v) {
  return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Whether an object's geometry can take part in a connection or an
// adjustment pass: a spline surface (a face's own surface) or spline curve
// must be valid and all its coefficients (control points, weights) finite.
// An empty spline (what a surface or curve given a control point that is no
// number becomes) or coefficients that are no number would spread through
// every neighbour the pass moves. Other geometry is not judged here.
bool topo_geometry_finite(const KorDMObject* object) {
  const KorCgEntity* entity = object ? object->get_working_entity() : nullptr;
  if (const KorBrFace* face = entity ? KorBrFace::cast(entity) : nullptr) entity = face->geometry();
  auto all_finite = [](const std::vector<double>& coeffs) {
    for (double c : coeffs)
      if (!std::isfinite(c)) return false;
    return true;
  };
  if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(entity))
    return surface->is_valid() && all_finite(surface->spl2_map().coeffs());
  if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(entity))
    return curve->is_valid() && all_finite(curve->spl1_map().coeffs());
  return true;
}

// Whether every object of an adjustment pass has usable geometry.
bool topo_pass_finite(const KorDMTopoAdjustInfo& info) {
  for (const auto* objects : {&info.srf_objects, &info.crv_objects, &info.drawn_in_objects})
    for (const auto& entry : *objects)
      if (!topo_geometry_finite(entry.first)) return false;
  return true;
}

// Two frames whose z axes are parallel and whose origins lie in one plane across them.
bool coplanar_frames(const Kor3dCoordSys& a, const Kor3dCoordSys& b) {
  const Kor3dVector za = a.z_axis();
  const Kor3dVector zb = b.z_axis();
  const double la = za.length();
  const double lb = zb.length();
  if (!(la > 0.0) || !(lb > 0.0)) return false;
  if ((za * zb).length() > 1e-12 * la * lb) return false;
  const Kor3dVector d = b.origin() - a.origin();
  return std::fabs(d % za) <= 1e-12 * la * (1.0 + d.length());
}

}  // namespace

// ---- data versions ---------------------------------------------------------------

KorDMTopo_Data::KorDMTopo_Data(KorCMDataSet<KorDMTopo_Data>* set) : KorCMData(static_cast<KorDMTopo*>(set)) {}

KorDMTopo_Data::KorDMTopo_Data(const KorDMTopo_Data& other, bool deep) : KorCMData(other.owner()) {
  if (!deep) return;
  for (const auto& entry : other.objects) objects.enter(entry.first, 0);
  auto& source = const_cast<KorDMTopo_Data&>(other);
  if (source.curve_mesh) {
    KorScMesh* copy = nullptr;
    KorDMTopo::copy_crv_structure(source.curve_mesh, copy);
    curve_mesh = source.curve_mesh;
    source.curve_mesh = copy;
  }
  if (source.surface_mesh) {
    // The copy continues as the current mesh (its faces get the objects'
    // fresh adjusters); this version keeps the mesh `other` had.
    const KorDMTopo* topo = static_cast<const KorDMTopo*>(other.owner());
    KorScMesh* copy = nullptr;
    KorDMTopo::copy_srf_structure(source.surface_mesh, copy, topo ? topo->get_view() : nullptr,
                                  topo ? topo->get_view_level() : 1);
    surface_mesh = source.surface_mesh;
    source.surface_mesh = copy;
  }
}

KorDMTopo_Data::~KorDMTopo_Data() {
  delete curve_mesh;
  delete surface_mesh;
}

void KorDMTopo_Data::print_debug(KorJournal& journal) const {
  KorCMGeneralData::print_debug(journal);
  journal << "            data  = ..." << korEndExpr;
}

// ---- construction and lifecycle --------------------------------------------------------

KorDMTopo::KorDMTopo(int marker_colour, KorCMCache* cache)
    : KorCMDataSet<KorDMTopo_Data>(cache, false), marker_colour_(marker_colour) {
  deviation_attribs_.set_size(8, nullptr);
  deviation_keys_.set_size(8, nullptr);
}

KorDMTopo::~KorDMTopo() {
  delete_coord_systems();
  clear_display();
  journal_ = nullptr;
  view_ = nullptr;
}

void KorDMTopo::delete_coord_systems() {
  const KorScHashMap<KorDMObject*, int> owned = coord_systems_;
  coord_systems_.clear();
  for (const auto& entry : owned) entry.first->delete_object(false);
}

void KorDMTopo::delete_object(bool keep) {
  clear_display();
  KorCMDataSet<KorDMTopo_Data>::delete_object(keep);
}

void KorDMTopo::undo_redo_call_back() {
  draw();
}

// ---- parameters -----------------------------------------------------------------------

void KorDMTopo::set_parameter(const KorDMParam::Topo& p) {
  keep_continuity_ = p.topology_on;
  align_control_points_ = p.vertex_option;
  for (int i = 0; i < 4; ++i) match_tolerances_[i] = clamped_tolerance(i, p.tolerances_1[i]);
  bool changed = !parameters_set_ || show_markers_ != p.display_switch;
  show_markers_ = p.display_switch;
  for (int i = 0; i < 4; ++i) {
    const double value = p.tolerances_2[i];
    // A NaN on either side counts as different.
    if (!parameters_set_ || !(display_tolerances_[i] == value)) {
      display_tolerances_[i] = clamped_tolerance(i, value);
      changed = true;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (!parameters_set_ || show_deviations_[i] != p.display_flags[i]) {
      show_deviations_[i] = p.display_flags[i];
      changed = true;
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (!parameters_set_ || deviation_colours_[i] != p.display_values[i]) {
      // New colours need new attributes: the display is rebuilt.
      clear_display();
      deviation_colours_[i] = p.display_values[i];
      changed = true;
    }
  }
  parameters_set_ = true;
  if (changed) draw();
}

void KorDMTopo::get_parameter(KorDMParam::Topo& p) const {
  p.topology_on = keep_continuity_;
  p.vertex_option = align_control_points_;
  p.display_switch = show_markers_;
  for (int i = 0; i < 4; ++i) {
    p.tolerances_1[i] = match_tolerances_[i];
    p.tolerances_2[i] = display_tolerances_[i];
    p.display_flags[i] = show_deviations_[i];
    p.display_values[i] = deviation_colours_[i];
  }
}

// ---- current version ---------------------------------------------------------------------

KorScHashMap<KorDMObject*, int>& KorDMTopo::objects() const {
  return data()->objects;
}
KorScMesh*& KorDMTopo::curve_topo() const {
  return data()->curve_mesh;
}
KorScMesh*& KorDMTopo::surface_topo() const {
  return data()->surface_mesh;
}

bool KorDMTopo::contains(const KorDMObject* obj) const {
  const KorDMTopo_Data* d = current_data();
  return d && d->objects.contains(const_cast<KorDMObject*>(obj));
}

int KorDMTopo::n_objects() const {
  const KorDMTopo_Data* d = current_data();
  return d ? static_cast<int>(d->objects.size()) : 0;
}

bool KorDMTopo::meshes_built() const {
  const KorDMTopo_Data* d = current_data();
  return d && d->curve_mesh && d->surface_mesh;
}

void KorDMTopo::build_meshes() {
  if (meshes_built()) return;
  connect_all_crv(1, 1, 1, 1, nullptr);
  // The surface mesh comes with the curve mesh and holds every surface and
  // trimmed face of the topology.
  if (!surface_topo()) {
    surface_topo() = new KorScMesh1(0);
    KorArray<KorDMObject*> surfaces;
    for (const auto& entry : objects())
      if (entry.first && entry.first->is_gen_surface()) surfaces.append(entry.first);
    for (KorDMObject* obj : surfaces) add_srf_object(obj);
  }
}

// ---- membership -----------------------------------------------------------------------------

bool KorDMTopo::add_object(KorDMObject* obj, bool redraw) {
  // A null object would be entered and later dereferenced by every walk.
  if (!obj || contains(obj)) return false;
  prepare_for_modification(true);
  objects().enter(obj, 0);
  obj->remove_topo_adjuster();
  if (meshes_built()) {
    if (obj->is_gen_curve())
      add_crv_object(obj);
    else if (obj->is_gen_surface())
      add_srf_object(obj);
    else if (!obj->is_mesh())
      qrt_soft_assertion(kDMTopoSource, kAtAddOtherKind);
  }
  if (redraw) draw();
  return true;
}

bool KorDMTopo::remove_object(KorDMObject* obj, bool redraw) {
  if (!obj || !contains(obj)) return false;
  prepare_for_modification(true);
  objects().remove(obj);
  if (meshes_built()) {
    if (obj->is_gen_curve())
      remove_crv_object(obj);
    else if (obj->is_gen_surface())
      remove_srf_object(obj);
    else if (!obj->is_mesh())
      qrt_soft_assertion(kDMTopoSource, kAtRemoveOtherKind);
  }
  obj->remove_topo_adjuster();
  if (redraw && !obj->is_mesh()) draw();
  return true;
}

void KorDMTopo::objects_are_modified(const KorArray<KorDMObject*>& objects, bool second_slot) {
  if (objects.empty() || !meshes_built()) return;
  prepare_for_modification(true);
  objects_are_modified_crv(objects);
  objects_are_modified_srf(objects, second_slot);
}

bool KorDMTopo::adjust_object(KorDMObject* obj, bool second_slot) {
  if (!obj) return false;
  const int kind = kor_topo_detail::property_kind(obj);
  if (kind == 1 || kind == 2) return true;
  KorDMTopoAdjust* adjuster = obj->get_topo_adjuster();
  if (!adjuster) return false;
  return adjuster->update_object(second_slot);
}

// ---- connection, fixing and adjustment ------------------------------------------------------

bool KorDMTopo::compute_matching(KorDMObject* obj, KorDMObject* other, const KorDMTopoConnectPar& par1,
                                 const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan,
                                 KorDM::CurInfo cur, KorDM::TorInfo tor, KorDM::PosInfo& pos_out,
                                 KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out, KorDM::TorInfo& tor_out) {
  if (!parameters_set_) return false;
  if (!obj) qrt_soft_assertion(kDMTopoSource, kAtMatchNullFirst);
  if (!other) qrt_soft_assertion(kDMTopoSource, kAtMatchNullSecond);
  if (!obj || !other) return false;
  if (obj->is_gen_curve() && other->is_gen_curve()) {
    const KorDM::CrvParInfo end1 = KorDMTopoGetCrvParInfo(obj, par1.end_param());
    const KorDM::CrvParInfo end2 = KorDMTopoGetCrvParInfo(other, par2.end_param());
    return compute_matching_crv(obj, other, end1, end2, pos, tan, cur, tor, pos_out, tan_out, cur_out, tor_out);
  }
  if (!(obj->is_gen_surface() && other->is_gen_surface())) {
    qrt_soft_assertion(kDMTopoSource, kAtMatchOtherKinds);
    pos_out = tan_out = cur_out = tor_out = 1;
    return false;
  }
  KorDMTopoConnectPar p1 = par1, p2 = par2;
  return compute_surface_matching(obj, other, p1, p2, pos, tan, cur, tor, match_tolerances_[0], match_tolerances_[1],
                                  match_tolerances_[2], match_tolerances_[3], 3, pos_out, tan_out, cur_out, tor_out);
}

void KorDMTopo::connect_all(KorDM::PosInfo pos, KorDM::TanInfo tan, KorDM::CurInfo cur, KorDM::TorInfo tor,
                            const KorArray<KorDMObject*>* objects) {
  if (!parameters_set_) return;
  prepare_for_modification(true);
  const bool existed = meshes_built();
  build_meshes();
  connect_all_crv(pos, tan, cur, tor, objects);
  connect_all_srf(pos, tan, cur, tor, objects, existed);
}

bool KorDMTopo::connect_single(KorDMObject* obj, KorDMObject* other, KorDMTopoConnectPar& par1,
                               KorDMTopoConnectPar& par2, bool both_move, KorDM::PosInfo pos, const Kor3dVector& offset,
                               KorDM::TanInfo tan, double angle, KorDM::CurInfo cur, KorDM::TorInfo tor,
                               KorDMTopoAdjustInfo*& info, KorArray<KorDMObject*>& objects) {
  if (!parameters_set_) return false;
  if (!obj) {
    qrt_soft_assertion(kDMTopoSource, kAtConnectNullObject);
    return false;
  }
  const bool curve_pair = obj->is_gen_curve() && (!other || other->is_gen_curve() || other->is_coord_sys());
  const bool surface_pair = obj->is_gen_surface() && (!other || other->is_gen_surface() || other->is_coord_sys());
  // An info handed in would be overwritten and lost to its owner.
  if (info && (curve_pair || surface_pair)) {
    qrt_soft_assertion(kDMTopoSource, curve_pair ? kAtConnectInfoGiven : kAtConnectSrfInfoGiven);
    return false;
  }
  if (other == obj && !obj->is_gen_curve()) return false;
  if ((pos == 3 && !finite_vector(offset)) || (tan == 3 && !std::isfinite(angle))) {
    qrt_soft_assertion(kDMTopoSource, kAtConnectNotFinite);
    return false;
  }
  if (!curve_pair && !surface_pair) {
    qrt_soft_assertion(kDMTopoSource, kAtConnectOtherKinds);
    return false;
  }
  // Geometry that is empty or no number cannot be matched: refused before
  // anything of the topology changes.
  if (!topo_geometry_finite(obj) || (other && !other->is_coord_sys() && !topo_geometry_finite(other))) {
    qrt_soft_assertion(kDMTopoSource, kAtConnectGeometryNotFinite);
    return false;
  }
  prepare_for_modification(true);
  build_meshes();

  // Coordinate systems: the topology keeps a copy of its own, one per plane.
  if (other && other->is_coord_sys()) {
    Kor3dCoordSys frame;
    other->get_coord_sys(frame);
    KorDMObject* known = nullptr;
    for (const auto& entry : coord_systems_) {
      Kor3dCoordSys k;
      if (entry.first->get_coord_sys(k) && coplanar_frames(k, frame)) {
        known = entry.first;
        break;
      }
    }
    if (!known) {
      KorCgEntity* entity = other->get_working_entity() ? other->get_working_entity()->clone() : nullptr;
      if (!entity) return false;
      known = new KorDMObject(entity, nullptr);
      if (const KorDMProperty* property = other->get_property()) {
        KorDMProperty* copy = property->clone();
        known->set_property(copy);
      }
      coord_systems_.enter(known, 0);
    }
    other = known;
  }

  info = new KorDMTopoAdjustInfo(false);
  if (surface_pair) {
    // The surface half fills the objects around the connection and prepares
    // their adjustment.
    objects.clear();
    const bool connected =
        connect_single_srf(obj, other, par1, par2, pos, offset, tan, angle, cur, tor, both_move, info, &objects);
    if (!connected || (pos == 1 && tan == 1 && cur == 1 && tor == 1)) {
      delete info;
      info = nullptr;
    }
    return connected;
  }
  const KorDM::CrvParInfo end1 = KorDMTopoGetCrvParInfo(obj, par1.end_param());
  const KorDM::CrvParInfo end2 = other && other->is_gen_curve() ? KorDMTopoGetCrvParInfo(other, par2.end_param()) : 0;
  const bool result =
      connect_single_crv(obj, other, end1, end2, pos, offset, tan, angle, cur, tor, both_move, info, &objects);
  if (!result || (pos == 1 && tan == 1 && cur == 1 && tor == 1)) {
    delete info;
    info = nullptr;
  }
  return result;
}

void KorDMTopo::fix_all(const KorMap<KorDMObject*, KorDM::SrfEdgeInfo>& edges, const KorArray<bool>& fixed) {
  if (!parameters_set_) return;
  if (fixed.size() != 4) {
    qrt_soft_assertion(kDMTopoSource, kAtFixAllFlagCount);
    return;
  }
  prepare_for_modification(true);
  build_meshes();
  fix_all_crv(edges, fixed);
  fix_all_srf(edges, fixed);
}

void KorDMTopo::fix_modify(KorDMObject* obj, const KorDMPar& par, const KorArray<bool>& fixed, bool whole_side) {
  if (!parameters_set_) return;
  // Every fixing reads four flags; another length would be read past its end.
  if (fixed.size() != 4) {
    qrt_soft_assertion(kDMTopoSource, kAtFixModifyFlagCount);
    return;
  }
  if (!obj || (!obj->is_gen_curve() && !obj->is_gen_surface())) {
    qrt_soft_assertion(kDMTopoSource, kAtTopoFixOtherKind);
    return;
  }
  prepare_for_modification(true);
  build_meshes();
  if (!obj->is_gen_curve()) {
    const auto* uv = dynamic_cast<const KorDMSurfacePar*>(&par);
    if (uv) fix_modify_srf(obj, uv->get_uv(), fixed, whole_side);
    return;
  }
  const double t = kor_topo_detail::par_value(&par);
  if (!std::isfinite(t)) return;
  fix_modify_crv(obj, t, fixed);
}

void KorDMTopo::prepare_adjust(const KorArray<KorDMObject*>& objects, bool second_slot, bool modify_neighbours,
                               KorDMTopoAdjustInfo& info, KorDMObject* driver) {
  prepare_for_modification(true);
  info.reset(second_slot);
  if (!parameters_set_ || !keep_continuity_) return;
  for (const auto& entry : this->objects())
    if (KorDMTopoAdjust* adjuster = entry.first->get_topo_adjuster()) adjuster->reset_copy(second_slot);
  if (curve_topo()) prepare_adjust_crv(objects, modify_neighbours, info, driver);
  if (surface_topo()) prepare_adjust_srf(objects, modify_neighbours, info, driver);
  if (!modify_neighbours && !info.drawn_in_objects.empty())
    qrt_soft_assertion(kDMTopoSource, kAtDrawnInWithoutPermission);
  for (const auto& entry : info.drawn_in_objects)
    if (KorDMTopoAdjust* adjuster = entry.first->get_topo_adjuster()) adjuster->generate_copy(second_slot);
}

bool KorDMTopo::adjust(const KorDMTopoAdjustInfo& info) {
  ++n_adjusts_;
  if (info.crv_objects.empty() && info.srf_objects.empty()) return true;
  // A pass over geometry that is empty or no number would move its
  // neighbours by it: refused, nothing moved.
  if (!topo_pass_finite(info)) {
    qrt_soft_assertion(kDMTopoSource, kAtAdjustGeometryNotFinite);
    return false;
  }
  // (The neighbours as the pass finds them, before their working copies
  // restore them: the surface pass tells a fold from a turn the neighbour
  // had already taken by them.)
  srf_pass_found_.clear();
  for (const auto& entry : info.drawn_in_objects) {
    const KorCgEntity* found = entry.first ? entry.first->get_working_entity() : nullptr;
    if (dynamic_cast<const KorCgControlPointSurface*>(found) && !info.second_slot())
      srf_pass_found_.emplace_back(entry.first, found->clone());
    if (KorDMTopoAdjust* adjuster = entry.first->get_topo_adjuster()) adjuster->update_from_copy(info.second_slot());
  }
  bool result = true;
  // The surface step always runs before the curves.
  if (surface_topo() && !info.srf_objects.empty()) result = adjust_srf(info);
  if (curve_topo() && !adjust_crv(info)) {
    qrt_soft_assertion(kDMTopoSource, kAtAdjustCrvFailed);
    result = false;
  }
  srf_pass_found_.clear();
  // Never a success with geometry the pass left without a finite value.
  if (result && !topo_pass_finite(info)) {
    qrt_soft_assertion(kDMTopoSource, kAtAdjustGeometryNotFinite);
    result = false;
  }
  return result;
}

void KorDMTopo::trace(const char* text) const {
  print_string(journal_, trace_level_, text, 1);
}
