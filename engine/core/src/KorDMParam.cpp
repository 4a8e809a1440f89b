// Topology parameter records: Topo, TopoFix and TopoConnect with their
// writers, readers and conversions.
#include "KorDMParam.h"

#include <cmath>

#include "KorAssert.h"
#include "KorCgPolygon.h"
#include "KorDMObject.h"
#include "KorDMParamRecord.h"
#include "KorDMTopoAdjustInfo.h"
#include "KorDMTopoLinks.h"
#include "KorDbItemKey.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtTopoLength = 310;
constexpr int kAtTopoVersion = 313;
constexpr int kAtFixNoObject = 1452;
constexpr int kAtFixOtherKind = 1483;
constexpr int kAtFixLength = 1502;
constexpr int kAtFixVersion = 1505;
constexpr int kAtConnectNoOther = 1573;
constexpr int kAtConnectNoObject = 1656;
// The digit is the record version: convert_attribute() picks the refusal and length positions by
// it, so logs tell which layout failed.
constexpr int kAtConnectRefused1 = 1768;
constexpr int kAtConnectLength1 = 1779;
constexpr int kAtConnectRefused2 = 1890;
constexpr int kAtConnectLength2 = 1901;
constexpr int kAtConnectVersion = 1904;

constexpr const char* kDMParamSource = "kordmparam";

bool all_finite(const KorArray<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Turns a stored code outside its range into 0 instead of refusing the record: with limits 1 and
// 5, a 7 becomes 0 and a 5 stays.
int in_range_or_zero(int value, int low, int high) {
  return value >= low && value <= high ? value : 0;
}

// Writes seven doubles in the order read_par() expects; both must change together. The partial
// mark is not among them and travels in the integer array.
void write_par(const KorDMTopoConnectPar& par, KorArray<double>& doubles) {
  doubles.append(par.end_param());
  doubles.append(par.edge_param().u());
  doubles.append(par.edge_param().v());
  doubles.append(par.edge_restriction_param1().u());
  doubles.append(par.edge_restriction_param1().v());
  doubles.append(par.edge_restriction_param2().u());
  doubles.append(par.edge_restriction_param2().v());
}

// Reads d[at] to d[at + 6] without a length check, so the caller has to make sure that seven
// values are there.
KorDMTopoConnectPar read_par(const KorArray<double>& d, std::size_t at, bool partial) {
  KorDMTopoConnectPar par(d[at]);
  par.set_edge_param(KorUVPar(d[at + 1], d[at + 2]));
  par.set_partial(partial);
  par.set_edge_restriction_params(KorUVPar(d[at + 3], d[at + 4]), KorUVPar(d[at + 5], d[at + 6]));
  return par;
}

}  // namespace

namespace KorDMParam {

// ---- Topo ---------------------------------------------------------------------------------

Topo::Topo(KorDM::ObjectType object_type_in, bool topology_on_in, bool vertex_option_in, bool display_switch_in,
           double t1_distance, double t1_angle, double t1_ratio, double t1_angle2, double t2_distance, double t2_angle,
           double t2_ratio, double t2_angle2, bool flag1, bool flag2, bool flag3, bool flag4, int value1, int value2,
           int value3, int value4)
    : object_type(object_type_in),
      topology_on(topology_on_in),
      vertex_option(vertex_option_in),
      display_switch(display_switch_in),
      tolerances_1{t1_distance, t1_angle, t1_ratio, t1_angle2},
      tolerances_2{t2_distance, t2_angle, t2_ratio, t2_angle2},
      display_flags{flag1, flag2, flag3, flag4},
      display_values{value1, value2, value3, value4} {}

Topo::Topo() = default;

KorDynObj* Topo::clone() const {
  return new Topo(object_type, topology_on, vertex_option, display_switch, tolerances_1[0], tolerances_1[1],
                  tolerances_1[2], tolerances_1[3], tolerances_2[0], tolerances_2[1], tolerances_2[2], tolerances_2[3],
                  display_flags[0], display_flags[1], display_flags[2], display_flags[3], display_values[0],
                  display_values[1], display_values[2], display_values[3]);
}

// The fourth flag, value and pair of tolerances follow the first three instead of sitting beside
// them, so a record without them keeps the same positions. After the three head integers the flags
// are at 7 to 9, the values at 10 to 12 and the late pair at 13 and 14; the late tolerances are
// doubles 6 and 7.
bool Topo::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(object_type);
  ints.append(topology_on ? 1 : 0);
  ints.append(vertex_option ? 1 : 0);
  ints.append(display_switch ? 1 : 0);
  for (int i = 0; i < 3; ++i) ints.append(display_flags[i] ? 1 : 0);
  for (int i = 0; i < 3; ++i) ints.append(display_values[i]);
  ints.append(display_flags[3] ? 1 : 0);
  ints.append(display_values[3]);
  for (int i = 0; i < 3; ++i) doubles.append(tolerances_1[i]);
  for (int i = 0; i < 3; ++i) doubles.append(tolerances_2[i]);
  doubles.append(tolerances_1[3]);
  doubles.append(tolerances_2[3]);
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

// Another record kind yields null without a report, whereas a wrong version or length is reported.
// All tests come before the allocation, so a refusal has nothing to free; on success the caller
// receives a new record.
KorGeneralAttribute* Topo::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                         const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 3) return nullptr;
  if (ints[1] != version_) {
    qrt_soft_assertion(kDMParamSource, kAtTopoVersion);
    return nullptr;
  }
  // Tolerances that are not finite are refused like a short record.
  if (ints[2] < 0 || ints.size() < 13 || doubles.size() < 6 || !all_finite(doubles)) {
    qrt_soft_assertion(kDMParamSource, kAtTopoLength);
    return nullptr;
  }
  auto* record = new Topo();
  // An object type outside 1 to 3 does not refuse the record but is stored as 0.
  record->object_type = in_range_or_zero(ints[3], 1, 3);
  record->topology_on = ints[4] != 0;
  record->vertex_option = ints[5] != 0;
  record->display_switch = ints[6] != 0;
  for (int i = 0; i < 3; ++i) {
    record->display_flags[i] = ints[7 + static_cast<std::size_t>(i)] != 0;
    record->display_values[i] = ints[10 + static_cast<std::size_t>(i)];
    record->tolerances_1[i] = doubles[static_cast<std::size_t>(i)];
    record->tolerances_2[i] = doubles[3 + static_cast<std::size_t>(i)];
  }
  // Thirteen integers and six doubles make a complete basic record. The fourth entries are read
  // only if the sub-version is above 0 and both arrays reach them; otherwise they keep the
  // defaults of a new record.
  if (ints[2] > 0 && ints.size() >= 15 && doubles.size() >= 8) {
    record->display_flags[3] = ints[13] != 0;
    record->display_values[3] = ints[14];
    record->tolerances_1[3] = doubles[6];
    record->tolerances_2[3] = doubles[7];
  }
  record->attach_item_keys(keys);
  return record;
}

// ---- TopoFix ---------------------------------------------------------------------------------

TopoFix::TopoFix(KorDMObject* object_in, const KorDMPar* parameter_in, KorArray<double> values_in,
                 KorArray<bool> fixed_in)
    : parameter(parameter_in ? parameter_in->clone() : nullptr),
      values(std::move(values_in)),
      fixed(std::move(fixed_in)),
      object(object_in) {
  // Brings the flags to the four entries that convert_attribute() writes by index.
  fixed.set_size(4, false);
}

TopoFix::TopoFix() {
  fixed.set_size(4, false);
}

TopoFix::~TopoFix() {
  delete parameter;
}

// Passing parameter on is enough, because the constructor clones it; the two records then delete
// different objects.
KorDynObj* TopoFix::clone() const {
  return new TopoFix(object, parameter, values, fixed);
}

bool TopoFix::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  // Four flags are written whatever the array's size, with 0 for entries it lacks, so the values
  // after them keep their positions.
  for (std::size_t i = 0; i < 4; ++i) ints.append(i < fixed.size() && fixed[i] ? 1 : 0);
  for (double v : values) doubles.append(v);
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

// Checks only the record kind and keeps the raw arrays. Version, length and finiteness wait for
// convert_attribute(), since the number of doubles needed depends on the object, which is not
// known yet.
KorGeneralAttribute* TopoFix::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                            const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 11) return nullptr;
  auto* record = new TopoFix();
  record->stored_ints = ints;
  record->stored_doubles = doubles;
  record->attach_item_keys(keys);
  return record;
}

// Second half of reading: turns the stored arrays into a parameter that fits the object's kind and
// hands it to the topology, if one is given. The version is tested first, so ints[2] is known to
// exist when the length is judged.
bool TopoFix::convert_attribute(KorDMObject* object_in, KorDMTopo* topology) {
  object = object_in;
  if (!object) {
    qrt_soft_assertion(kDMParamSource, kAtFixNoObject);
    return false;
  }
  fixed.set_size(4, false);
  const KorArray<int>& ints = stored_ints;
  const KorArray<double>& d = stored_doubles;
  if (ints.size() < 3 || ints[1] != version_) {
    qrt_soft_assertion(kDMParamSource, kAtFixVersion);
    return false;
  }
  const bool curve_like = object->is_gen_curve();
  // A curve-like object has one parameter and anything else is expected to have two, so a single
  // stored double is enough for a curve but too short for a surface.
  const std::size_t needed = curve_like ? 1 : 2;
  // A polygon reads any value other than 0.0 (not-a-number included) as its
  // last point; curve and surface parameters must be finite.
  const bool finite = object->is_polygon() || (std::isfinite(d.size() > 0 ? d[0] : 0.0) &&
                                               (needed < 2 || std::isfinite(d.size() > 1 ? d[1] : 0.0)));
  // Six integers are the three of the head plus three flags; a fourth flag is optional.
  if (ints[2] < 0 || ints.size() < 6 || d.size() < needed || !finite) {
    qrt_soft_assertion(kDMParamSource, kAtFixLength);
    return false;
  }
  if (object->is_polygon()) {
    const auto* polygon = static_cast<const KorCgPolygon*>(object->get_working_entity());
    // The count is made signed before 1 is taken off, so an empty polygon gives -1 instead of a
    // huge unsigned number. With 5 points a stored 1.0 selects index 4; with one point or none the
    // index is 0.
    const int last = static_cast<int>(polygon->n_points()) - 1;
    delete parameter;
    parameter = new KorDMPolygonPar(d[0] == 0.0 ? 0 : (last > 0 ? last : 0));
  } else if (object->is_curve()) {
    // The record owns its parameter, so each branch frees the former one before replacing it.
    delete parameter;
    parameter = new KorDMCurvePar(d[0]);
  } else if (object->is_gen_surface()) {
    delete parameter;
    parameter = new KorDMSurfacePar(KorUVPar(d[0], d[1]));
  } else {
    qrt_soft_assertion(kDMParamSource, kAtFixOtherKind);
  }
  for (std::size_t i = 0; i < 3; ++i) fixed[i] = ints[3 + i] != 0;
  // The fourth flag counts only with sub-version 1 or higher and a seventh integer; a shorter
  // record leaves it false.
  fixed[3] = ints[2] >= 1 && ints.size() >= 7 && ints[6] != 0;
  // An object of no known kind may arrive here without a parameter, hence the test before the
  // dereference.
  if (topology && parameter) kordm_topo::fix_modify(topology, object, *parameter, fixed, false);
  return false;
}

// ---- TopoConnect -----------------------------------------------------------------------------

TopoConnect::TopoConnect(KorDMObject* object_in, KorDMObject* other_in, KorDMTopoConnectPar par1,
                         KorDMTopoConnectPar par2, bool connect_option_in, KorDM::PosInfo pos_in,
                         const Kor3dVector& vector_in, KorDM::TanInfo tan_in, double tan_value_in,
                         KorDM::CurInfo cur_in, KorDM::TorInfo tor_in)
    : other_object(other_in),
      connect_par_1(par1),
      connect_par_2(par2),
      connect_option(connect_option_in),
      pos_info(pos_in),
      vector(vector_in),
      tan_info(tan_in),
      tan_value(tan_value_in),
      cur_info(cur_in),
      tor_info(tor_in),
      object(object_in) {}

TopoConnect::TopoConnect() = default;

KorDynObj* TopoConnect::clone() const {
  return new TopoConnect(object, other_object, connect_par_1, connect_par_2, connect_option, pos_info, vector, tan_info,
                         tan_value, cur_info, tor_info);
}

// Writes one of two layouts, depending on whether the other object yields a coordinate system. A
// frame takes 12 doubles and no partial mark; a second parameter takes 7 doubles and one mark.
// With 7 doubles before and 4 after, that makes 23 or 18, which are the lengths
// convert_attribute() asks for.
bool TopoConnect::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  if (!other_object) {
    // Nothing to write the second side from: the arrays stay as they are.
    qrt_soft_assertion(kDMParamSource, kAtConnectNoOther);
    return false;
  }
  // Asked before the head is written, because the answer decides the layout of everything after
  // the first parameter.
  Kor3dCoordSys frame;
  const bool to_frame = other_object->get_coord_sys(frame);
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  write_par(connect_par_1, doubles);
  if (to_frame) {
    const Kor3dPoint& o = frame.origin();
    doubles.append(o.x());
    doubles.append(o.y());
    doubles.append(o.z());
    for (int a = 0; a < 3; ++a) {
      const Kor3dVector axis = frame.axis(a);
      doubles.append(axis.x());
      doubles.append(axis.y());
      doubles.append(axis.z());
    }
  } else {
    write_par(connect_par_2, doubles);
  }
  doubles.append(vector.x());
  doubles.append(vector.y());
  doubles.append(vector.z());
  doubles.append(tan_value);
  ints.append(connect_par_1.partial() ? 1 : 0);
  if (!to_frame) ints.append(connect_par_2.partial() ? 1 : 0);
  ints.append(pos_info);
  ints.append(tan_info);
  ints.append(cur_info);
  ints.append(tor_info);
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

// Like TopoFix, this keeps the raw arrays and leaves their checking to convert_attribute(),
// because the expected lengths depend on whether another object is passed.
KorGeneralAttribute* TopoConnect::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                                const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 12) return nullptr;
  auto* record = new TopoConnect();
  record->stored_ints = ints;
  record->stored_doubles = doubles;
  record->attach_item_keys(keys);
  return record;
}

// Here other decides how the arrays are read: null means that a frame was stored, an object means
// that a second parameter was. The caller has to pass null for exactly the records written with a
// frame.
bool TopoConnect::convert_attribute(KorDMObject* object_in, KorDMObject* other, KorDMTopo* topology) {
  object = object_in;
  other_object = other;
  if (!object) {
    qrt_soft_assertion(kDMParamSource, kAtConnectNoObject);
    return false;
  }
  const KorArray<int>& ints = stored_ints;
  const KorArray<double>& d = stored_doubles;
  // Fewer than three integers give version 0, which is refused just below, so ints[1] and ints[2]
  // are not read from a short array.
  const int version = ints.size() >= 3 ? ints[1] : 0;
  const int length_line = version == 1 ? kAtConnectLength1 : kAtConnectLength2;
  if (version != 1 && version != 2) {
    qrt_soft_assertion(kDMParamSource, kAtConnectVersion);
    return false;
  }
  // These are the highest indices read, hence the comparison with <= below. Version 2 with another
  // object needs index 8, so nine integers: three of the head, two marks and four codes. Version 1
  // stores one code less.
  const std::size_t more_ints = (other ? 7u : 6u) + (version == 2 ? 1u : 0u);
  const std::size_t more_doubles = other ? 17u : 22u;
  if (ints[2] < 0 || ints.size() <= more_ints || d.size() <= more_doubles || !all_finite(d)) {
    qrt_soft_assertion(kDMParamSource, length_line);
    return false;
  }
  // Everything is read into locals first: a refused frame leaves the record
  // at its defaults, never half read.
  const KorDMTopoConnectPar par1 = read_par(d, 0, ints[3] != 0);
  // Starts from the present value, because a record with a frame has no second parameter to read.
  KorDMTopoConnectPar par2 = connect_par_2;
  // Positions behind two parameters and two marks: 7 + 7 doubles and 3 + 2 integers. The frame
  // branch moves them to 7 + 12 = 19 and 3 + 1 = 4.
  std::size_t next_double = 14;
  std::size_t next_int = 5;
  KorDMObject* frame_object = nullptr;
  if (!other) {
    const Kor3dCoordSys frame(Kor3dPoint(d[7], d[8], d[9]), Kor3dVector(d[10], d[11], d[12]),
                              Kor3dVector(d[13], d[14], d[15]), Kor3dVector(d[16], d[17], d[18]));
    auto* entity = new KorDMCoordSys(frame);
    if (!entity->is_valid()) {
      // A degenerate frame is refused like a short record.
      delete entity;
      qrt_soft_assertion(kDMParamSource, length_line);
      return false;
    }
    KorCgEntity* taken = entity;
    // Wraps the frame in a temporary object, so that connect_single() gets another object in both
    // layouts.
    frame_object = new KorDMObject(taken, nullptr);
    KorDMProperty* property = new KorDMProperty(1);
    frame_object->set_property(property);
    other_object = frame_object;
    next_double = 19;
    next_int = 4;
  } else {
    par2 = read_par(d, 7, ints[4] != 0);
  }
  connect_par_1 = par1;
  connect_par_2 = par2;
  pos_info = in_range_or_zero(ints[next_int], 1, 5);
  vector = Kor3dVector(d[next_double], d[next_double + 1], d[next_double + 2]);
  tan_info = in_range_or_zero(ints[next_int + 1], 1, 6);
  tan_value = d[next_double + 3];
  if (version == 2) {
    cur_info = in_range_or_zero(ints[next_int + 2], 1, 4);
    tor_info = in_range_or_zero(ints[next_int + 3], 1, 4);
  } else {
    // Version 1 has a single code here: 0 becomes 1, 1 becomes 2 and anything else 0. It holds
    // nothing for tor_info, which is set to 1.
    const int code = ints[next_int + 2];
    cur_info = code == 0 ? 1 : (code == 1 ? 2 : 0);
    tor_info = 1;
  }
  bool connected = false;
  if (topology) {
    KorDMTopoAdjustInfo* info = nullptr;
    KorArray<KorDMObject*> touched;
    connected = kordm_topo::connect_single(topology, object, other_object, connect_par_1, connect_par_2, true, pos_info,
                                           vector, tan_info, tan_value, cur_info, tor_info, info, touched);
    delete info;
  }
  // Also reached without a topology, since connected then stays false; the report does not tell
  // the two cases apart.
  if (!connected) qrt_soft_assertion(kDMParamSource, version == 1 ? kAtConnectRefused1 : kAtConnectRefused2);
  // The temporary object ends with this call, so other_object is cleared to keep the record from
  // pointing at it.
  if (frame_object) {
    frame_object->delete_object(false);
    other_object = nullptr;
  }
  return false;
}

}  // namespace KorDMParam
