// KorDMTopo (first cut): objects and curve connections in versioned data,
// matching on real jets, connections, fixed levels and the opposite lookup.
#include "KorDMTopo.h"

#include <algorithm>
#include <cmath>

#include "KorAssert.h"
#include "KorBrCurveUpdate.h"
#include "KorCgCurve.h"
#include "KorCgJets.h"
#include "KorDMObject.h"
#include "KorDMTopoAdjust.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorGtCurveContinuity.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtAddOtherKind = 830;
constexpr int kAtConnectNullObject = 1086;
constexpr int kAtConnectInfoGiven = 1135;
constexpr int kAtTopoFixOtherKind = 1301;
constexpr int kAtOppositeBadObject = 1930;
constexpr int kAtMatchNotCurve = 2461;
constexpr int kAtMatchBadEnd = 2470;

constexpr const char* kDMTopoSource = "kordmtopo";

// Angle between two non-zero vectors in [0, pi].
double angle_between(const Kor3dVector& a, const Kor3dVector& b) {
  return std::atan2((a * b).length(), a % b);
}

bool parallel_either_way(const Kor3dVector& a, const Kor3dVector& b, double tolerance) {
  if (a.geom_zero() || b.geom_zero()) return false;
  return angle_between(a, b) <= tolerance || angle_between(a, -b) <= tolerance;
}

// What the matching reads at one curve end.
struct EndJet {
  bool ok = false;
  bool narrow_curve = false;
  Kor3dPoint p;
  Kor3dVector d;
  Kor3dVector k;
  Kor3dVector c;
  bool has_c = false;
};

}  // namespace

KorDMTopo_Data::KorDMTopo_Data(KorCMDataSet<KorDMTopo_Data>* set) : KorCMData(static_cast<KorDMTopo*>(set)) {}

KorDMTopo_Data::KorDMTopo_Data(const KorDMTopo_Data& source, bool copy_contents) : KorCMData(source.owner()) {
  if (!copy_contents) return;
  objects = source.objects;
  connections = source.connections;
}

void KorDMTopo_Data::print_debug(KorJournal& journal) const {
  KorCMGeneralData::print_debug(journal);
  journal << "            topology_data = " << static_cast<int>(objects.size()) << " objects, "
          << static_cast<int>(connections.size()) << " connections" << korEndExpr;
}

KorDMTopo::KorDMTopo(int kind, KorCMCache* cache) : KorCMDataSet<KorDMTopo_Data>(cache, false), kind_(kind) {}

bool KorDMTopo::contains(const KorDMObject* object) const {
  const KorDMTopo_Data* data = current_data();
  return data && data->objects.contains(const_cast<KorDMObject*>(object));
}

int KorDMTopo::n_objects() const {
  const KorDMTopo_Data* data = current_data();
  return data ? static_cast<int>(data->objects.size()) : 0;
}

bool KorDMTopo::add_object(KorDMObject* object, bool redraw) {
  if (!object || contains(object)) return false;
  KorDMTopo_Data* data = current_data_for_mod();
  if (!data) return false;
  data->objects.enter(object, 0);
  if (object->get_topo_adjuster()) object->remove_topo_adjuster();
  if (!object->is_gen_curve() && !object->is_gen_surface() && !object->is_mesh())
    qrt_soft_assertion(kDMTopoSource, kAtAddOtherKind);
  if (redraw) draw();
  return true;
}

bool KorDMTopo::remove_object(KorDMObject* object, bool redraw) {
  if (!object || !contains(object)) return false;
  KorDMTopo_Data* data = current_data_for_mod();
  data->objects.remove(object);
  KorArray<KorDMTopoConnection> kept;
  for (const KorDMTopoConnection& c : data->connections)
    if (c.object1 != object && c.object2 != object) kept.append(c);
  data->connections = kept;
  if (redraw) draw();
  return true;
}

void KorDMTopo::set_parameter(const KorDMParam::Topo& parameter) {
  parameter_ = parameter;
  has_parameter_ = true;
}

double KorDMTopo::tolerance(int index) const {
  double value = parameter_.tolerances_1[index];
  if (!(value > 0.0)) return 0.0;
  if (index == 1 || index == 3) value = std::min(value, M_PI / 2.0);
  if (index == 2) value = std::min(value, 1.0);
  return value;
}

KorDM::CrvParInfo KorDMTopo::end_of(const KorDMObject* object, double t) {
  const auto* curve = object ? dynamic_cast<const KorCgCurve*>(object->get_working_entity()) : nullptr;
  if (!std::isfinite(t)) return 0;
  if (!curve) return 2;
  return t <= 0.5 * (curve->start_param() + curve->end_param()) ? 2 : 3;
}

int KorDMTopo::find_connection(const KorDMObject* object, KorDM::CrvParInfo end) const {
  const KorDMTopo_Data* data = current_data();
  if (!data) return -1;
  for (std::size_t i = 0; i < data->connections.size(); ++i) {
    const KorDMTopoConnection& c = data->connections[i];
    if ((c.object1 == object && c.end1 == end) || (!c.to_plane && c.object2 == object && c.end2 == end))
      return static_cast<int>(i);
  }
  return -1;
}

int KorDMTopo::n_connections() const {
  const KorDMTopo_Data* data = current_data();
  return data ? static_cast<int>(data->connections.size()) : 0;
}

const KorDMTopoConnection* KorDMTopo::connection(int index) const {
  const KorDMTopo_Data* data = current_data();
  if (!data || index < 0 || static_cast<std::size_t>(index) >= data->connections.size()) return nullptr;
  return &data->connections[static_cast<std::size_t>(index)];
}

bool KorDMTopo::compute_matching(KorDMObject* object1, KorDMObject* object2, const KorDMTopoConnectPar& par1,
                                 const KorDMTopoConnectPar& par2, KorDM::PosInfo pos, KorDM::TanInfo tan,
                                 KorDM::CurInfo cur, KorDM::TorInfo tor, KorDM::PosInfo& pos_out,
                                 KorDM::TanInfo& tan_out, KorDM::CurInfo& cur_out, KorDM::TorInfo& tor_out) {
  pos_out = (pos == 1 || pos == 2) ? pos : 1;
  tan_out = (tan == 1 || tan == 2 || tan == 5) ? tan : 1;
  cur_out = (cur == 1 || cur == 2 || cur == 3) ? cur : 1;
  tor_out = (tor == 1 || tor == 2 || tor == 3) ? tor : 1;
  auto all_free = [&] { return pos_out == 1 && tan_out == 1 && cur_out == 1 && tor_out == 1; };
  if (all_free()) return false;
  // Surface connections come with the surface half of the manager.
  if (!object1 || !object2 || object1->is_gen_surface() || object2->is_gen_surface()) {
    pos_out = tan_out = cur_out = tor_out = 1;
    return false;
  }
  EndJet ends[2];
  const KorDMObject* objects[2] = {object1, object2};
  const double params[2] = {par1.end_param(), par2.end_param()};
  for (int s = 0; s < 2; ++s) {
    const auto* curve = dynamic_cast<const KorCgCurve*>(objects[s]->get_working_entity());
    if (!curve) {
      qrt_soft_assertion(kDMTopoSource, kAtMatchNotCurve);
      continue;
    }
    const KorDM::CrvParInfo end = end_of(objects[s], params[s]);
    if (end != 2 && end != 3) {
      qrt_soft_assertion(kDMTopoSource, kAtMatchBadEnd);
      pos_out = tan_out = cur_out = tor_out = 1;
      return false;
    }
    KorCgCurveJet jet;
    const double t = end == 2 ? curve->start_param() : curve->end_param();
    curve->evaluate_jet(t, end == 2 ? KorEvalFromRight : KorEvalFromLeft, jet, 3);
    EndJet& e = ends[s];
    e.ok = true;
    e.p = jet.position();
    e.d = jet.d1();
    e.narrow_curve = objects[s]->is_curve() && !e.d.geom_zero();
    if (e.narrow_curve) {
      e.k = jet.curvature_vector();
      e.has_c = KorGt_curvature_curve_tangent(jet, e.c);
    }
  }
  if (!ends[0].narrow_curve || !ends[1].narrow_curve) cur_out = tor_out = 1;
  if (all_free()) return false;
  if (!ends[0].ok || !ends[1].ok) {
    pos_out = tan_out = cur_out = tor_out = 1;
    return false;
  }
  if (pos_out == 2 && ends[0].p.distance(ends[1].p) > tolerance(0)) pos_out = 1;
  const bool parallel = parallel_either_way(ends[0].d, ends[1].d, tolerance(1));
  if ((tan_out == 2 || tan_out == 5) && !parallel) tan_out = 1;
  const double k1 = ends[0].k.length();
  const double k2 = ends[1].k.length();
  const bool curvature = parallel && (ends[0].k - ends[1].k).length() <= (k1 + k2) * tolerance(2);
  if ((cur_out == 2 || cur_out == 3) && !curvature) cur_out = 1;
  const bool torsion =
      curvature && ends[0].has_c && ends[1].has_c && parallel_either_way(ends[0].c, ends[1].c, tolerance(3));
  if ((tor_out == 2 || tor_out == 3) && !torsion) tor_out = 1;
  return !all_free();
}

bool KorDMTopo::connect_single(KorDMObject* object, KorDMObject* other, const KorDMTopoConnectPar& par,
                               const KorDMTopoConnectPar& other_par, bool both_move, KorDM::PosInfo pos,
                               const Kor3dVector& offset, KorDM::TanInfo tan, double tan_value, KorDM::CurInfo cur,
                               KorDM::TorInfo tor, KorDMTopoAdjustInfo*& info, KorArray<KorDMObject*>& objects) {
  (void)both_move;  // who moves is decided by the adjustment, which comes with the full manager
  if (info) {
    qrt_soft_assertion(kDMTopoSource, kAtConnectInfoGiven);
    return false;
  }
  if (!object) {
    qrt_soft_assertion(kDMTopoSource, kAtConnectNullObject);
    return false;
  }
  if (!has_parameter_) return false;
  // Surface connections come with the surface half of the manager.
  if (!object->is_gen_curve() || !other) return false;
  const bool to_plane = other->is_coord_sys();
  if (!to_plane && !other->is_gen_curve()) return false;
  Kor3dCoordSys frame;
  if (to_plane && !other->get_coord_sys(frame)) return false;
  // The topology keeps its own copy of the frame: a degenerate one would make
  // every later plane matching meaningless.
  if (to_plane && !KorDMCoordSys(frame).is_valid()) return false;
  const KorDM::CrvParInfo end1 = end_of(object, par.end_param());
  const KorDM::CrvParInfo end2 = to_plane ? 0 : end_of(other, other_par.end_param());
  if (end1 == 0 || (!to_plane && end2 == 0)) return false;
  if (!to_plane && object == other && end1 == end2) return false;
  if (!std::isfinite(tan_value) ||
      (pos == 3 && !(std::isfinite(offset.x()) && std::isfinite(offset.y()) && std::isfinite(offset.z()))))
    return false;

  KorDMTopo_Data* data = current_data_for_mod();
  if (!data) return false;
  // A curve end joins one partner: earlier connections of both ends go.
  KorArray<KorDMTopoConnection> kept;
  for (const KorDMTopoConnection& c : data->connections) {
    const bool at1 = (c.object1 == object && c.end1 == end1) || (!c.to_plane && c.object2 == object && c.end2 == end1);
    const bool at2 =
        !to_plane && ((c.object1 == other && c.end1 == end2) || (!c.to_plane && c.object2 == other && c.end2 == end2));
    if (!at1 && !at2) kept.append(c);
  }
  data->connections = kept;
  if (!(pos == 1 && tan == 1 && cur == 1 && tor == 1)) {
    KorDMTopoConnection c;
    c.object1 = object;
    c.end1 = end1;
    c.object2 = other;
    c.end2 = end2;
    c.to_plane = to_plane;
    c.frame = frame;
    c.levels.pos = pos;
    c.levels.tan = tan;
    c.levels.cur = cur;
    c.levels.tor = tor;
    c.tan_value = std::fabs(tan_value);
    if (to_plane) {
      c.offset = Kor3dVector();
    } else if (pos == 3) {
      c.offset = offset;
    } else {
      const auto* a = dynamic_cast<const KorCgCurve*>(object->get_working_entity());
      const auto* b = dynamic_cast<const KorCgCurve*>(other->get_working_entity());
      if (a && b) {
        const Kor3dPoint pa = end1 == 2 ? a->start_position() : a->end_position();
        const Kor3dPoint pb = end2 == 2 ? b->start_position() : b->end_position();
        c.offset = pb - pa;
      }
    }
    data->connections.append(c);
  }
  objects.clear();
  objects.append(object);
  if (!to_plane && other != object) objects.append(other);
  info = new KorDMTopoAdjustInfo(false);
  for (KorDMObject* touched : objects) info->crv_objects.enter(touched, 0);
  return true;
}

void KorDMTopo::fix_modify(KorDMObject* object, const KorDMPar& position, const KorArray<bool>& fixed,
                           bool surface_flag) {
  (void)surface_flag;
  if (!has_parameter_ || !object) return;
  if (!object->is_gen_curve()) {
    // Surfaces and faces are fixed by the surface half of the manager.
    if (!object->is_gen_surface()) qrt_soft_assertion(kDMTopoSource, kAtTopoFixOtherKind);
    return;
  }
  double t = 0.0;
  if (position.kind() == KorDMPar::Curve) t = static_cast<const KorDMCurvePar&>(position).get_param();
  if (position.kind() == KorDMPar::Polygon) t = static_cast<const KorDMPolygonPar&>(position).get_index();
  const KorDM::CrvParInfo end = end_of(object, t);
  if (end == 0) return;  // no curve end at a parameter that is not finite
  KorDMTopo_Data* data = current_data_for_mod();
  if (!data) return;
  int index = find_connection(object, end);
  if (index < 0) {
    KorDMTopoConnection single;
    single.object1 = object;
    single.end1 = end;
    single.levels.pos = single.levels.tan = single.levels.cur = single.levels.tor = 1;
    data->connections.append(single);
    index = static_cast<int>(data->connections.size()) - 1;
  }
  for (std::size_t i = 0; i < 4; ++i)
    data->connections[static_cast<std::size_t>(index)].levels.fixed[i] = i < fixed.size() && fixed[i];
}

bool KorDMTopo::get_crv_match_opposite(KorDMObject* object, KorDM::CrvParInfo end, KorDMObject*& other, KorDMPar*& par,
                                       bool second_flag) {
  if (!has_parameter_ || (second_flag && !parameter_.vertex_option)) {
    other = nullptr;
    par = nullptr;
    return false;
  }
  if (!object || !object->is_gen_curve() || !contains(object)) {
    qrt_soft_assertion(kDMTopoSource, kAtOppositeBadObject);
    return false;
  }
  other = nullptr;
  par = nullptr;
  const int index = find_connection(object, end);
  if (index < 0) return false;
  const KorDMTopoConnection& c = *connection(index);
  if (c.to_plane || !c.object2 || c.levels.pos < 2 || c.levels.fixed[0]) return false;
  const bool first_side = c.object1 == object && c.end1 == end;
  KorDMObject* partner = first_side ? c.object2 : c.object1;
  const KorDM::CrvParInfo partner_end = first_side ? c.end2 : c.end1;
  const auto* curve = dynamic_cast<const KorCgCurve*>(partner->get_working_entity());
  if (!curve) return false;
  other = partner;
  par = new KorDMCurvePar(partner_end == 2 ? curve->start_param() : curve->end_param());
  return true;
}

bool KorDMTopo::adjust(const KorDMTopoAdjustInfo& info) {
  (void)info;
  ++n_adjusts_;
  return true;
}

void KorDMTopo::objects_are_modified(const KorArray<KorDMObject*>& objects, bool flag) {
  (void)flag;
  if (objects.empty() || n_connections() == 0) return;
  for (KorDMObject* object : objects) {
    if (contains(object)) {
      prepare_for_modification(true);
      return;
    }
  }
}
