// Selection and feature-line records: SelectionInfo, KPSelectionInfo,
// RegionSelection and FeatureLine with their writers, readers and
// conversions.
#include <cmath>
#include <cstdint>
#include <utility>

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorDMParamRecord.h"
#include "KorDbItemKey.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSelectionLength = 905;
constexpr int kAtSelectionVersion = 908;
constexpr int kAtKPOtherKind = 1000;
constexpr int kAtKPNoObject = 1035;
constexpr int kAtKPLength = 1085;
constexpr int kAtKPVersion = 1088;
constexpr int kAtRegionNoMesh = 1199;
constexpr int kAtRegionLength = 1236;
constexpr int kAtRegionVersion = 1239;
constexpr int kAtFeatureLength = 1340;
constexpr int kAtFeatureVersion = 1343;

constexpr const char* kParamSelectionSource = "kordmparam";

// Both bounds are inclusive. With the range 1 to 3, a stored 3 is kept and a 4 becomes 0.
int in_range_else_zero(int value, int low, int high) {
  return value >= low && value <= high ? value : 0;
}

// Gives null for a missing object, for one that is not a mesh and for a working entity of another
// class, so callers need only one test.
const KorScMesh* mesh_of(const KorDMObject* object) {
  return object && object->is_mesh() ? dynamic_cast<const KorScMesh*>(object->get_working_entity()) : nullptr;
}

// Index ranges of an object's key points: (count, second count); the second
// is 0 for one-index kinds.
struct KPRange {
  // Stays 0 for an entity of no handled kind, which puts every stored index out of range.
  long long first = 0;
  long long second = 0;
};

// The object must not be null. The casts are tried in order and the first match decides how key
// points are counted.
KPRange kp_range(const KorDMObject* object) {
  KPRange r;
  const KorCgEntity* e = object->get_working_entity();
  // A face is replaced by its geometry, so that the surface underneath is what gets counted.
  if (const auto* face = dynamic_cast<const KorBrFace*>(e)) e = face->geometry();
  if (const auto* polygon = dynamic_cast<const KorCgPolygon*>(e)) {
    r.first = static_cast<long long>(polygon->n_points());
  } else if (const auto* sc = KorBrSurfaceCurve::cast(e)) {
    r.first = static_cast<long long>(sc->n_control_points());
  } else if (const auto* curve = dynamic_cast<const KorCgControlPointCurve*>(e)) {
    r.first = static_cast<long long>(curve->n_control_points());
  } else if (const auto* surface = dynamic_cast<const KorCgControlPointSurface*>(e)) {
    // Only a control point surface fills both counts, one for each parameter direction, since its
    // key points need two indexes.
    r.first = static_cast<long long>(surface->n_control_points_u());
    r.second = static_cast<long long>(surface->n_control_points_v());
  } else if (const auto* mesh = dynamic_cast<const KorScMesh*>(e)) {
    r.first = static_cast<long long>(mesh->n_vertices());
  }
  return r;
}

}  // namespace

namespace KorDMParam {

// ---- SelectionInfo -------------------------------------------------------------------------------

SelectionInfo::SelectionInfo(int selection_index_in, KorDMProperty::Type property_type_in, Kor3dPlane plane_in,
                             KorDM::ModelMode model_mode_in)
    : selection_index(selection_index_in),
      property_type(property_type_in),
      plane(std::move(plane_in)),
      model_mode(model_mode_in) {}

KorDynObj* SelectionInfo::clone() const {
  return new SelectionInfo(selection_index, property_type, plane, model_mode);
}

// Ints 3 to 5 hold the selection index, property type and model mode. The plane is stored as
// origin in doubles 0 to 2 and normal in 3 to 5.
bool SelectionInfo::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(selection_index);
  ints.append(property_type);
  ints.append(model_mode);
  doubles.append(plane.origin().x());
  doubles.append(plane.origin().y());
  doubles.append(plane.origin().z());
  doubles.append(plane.normal().x());
  doubles.append(plane.normal().y());
  doubles.append(plane.normal().z());
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

KorGeneralAttribute* SelectionInfo::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                                  const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 7) return nullptr;
  if (ints[1] != version_) {
    qrt_soft_assertion(kParamSelectionSource, kAtSelectionVersion);
    return nullptr;
  }
  // Starts as the length test, so the loop never indexes a short array, and it stops at the first
  // value that is not finite.
  bool finite = doubles.size() >= 6;
  for (std::size_t i = 0; finite && i < 6; ++i) finite = std::isfinite(doubles[i]);
  // The normal is looked at only once the doubles are known to be present and finite, because the
  // tests run from left to right. A zero normal cannot define a plane.
  if (ints[2] < 0 || ints.size() < 6 || !finite || (doubles[3] == 0.0 && doubles[4] == 0.0 && doubles[5] == 0.0)) {
    qrt_soft_assertion(kParamSelectionSource, kAtSelectionLength);
    return nullptr;
  }
  auto* record = new SelectionInfo();
  record->selection_index = ints[3];
  // A property type or model mode out of range does not reject the record; it is replaced by 0 and
  // the rest is still used.
  record->property_type = in_range_else_zero(ints[4], 1, 3);
  record->model_mode = in_range_else_zero(ints[5], 1, 2);
  record->plane =
      Kor3dPlane(Kor3dPoint(doubles[0], doubles[1], doubles[2]), Kor3dDirection(doubles[3], doubles[4], doubles[5]));
  record->attach_item_keys(keys);
  return record;
}

// ---- KPSelectionInfo -----------------------------------------------------------------------------

KPSelectionInfo::KPSelectionInfo(const KorDMObject* object_in, KorArray<KorDMKP*> key_points_in) : object(object_in) {
  // The record keeps clones of its own, so the caller's key points remain the caller's. A null
  // entry stays null and keeps its place in the list.
  for (const KorDMKP* kp : key_points_in) key_points.append(kp ? kp->clone() : nullptr);
  key_points_in.clear();
}

// Only the key points are owned. The object is merely referred to and must not be deleted here.
KPSelectionInfo::~KPSelectionInfo() {
  for (KorDMKP* kp : key_points) delete kp;
}

// Passing the list as it stands is enough, because the constructor clones every key point.
KorDynObj* KPSelectionInfo::clone() const {
  return new KPSelectionInfo(object, key_points);
}

// Int 3 holds the number of key points and the indexes follow from int 4. Nothing stored says how
// many ints a key point takes; the reading side learns that from the object.
bool KPSelectionInfo::map_attribute(KorArray<int>& ints, KorArray<double>& doubles,
                                    KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(static_cast<int>(key_points.size()));
  const KorScMesh* mesh = mesh_of(object);
  for (const KorDMKP* kp : key_points) {
    const KorDMKP::Kind kind = kp ? kp->kind() : static_cast<KorDMKP::Kind>(0);
    if (kind == KorDMKP::Polygon || kind == KorDMKP::Curve) {
      ints.append(kp->get_index());
    } else if (kind == KorDMKP::Surface) {
      // The two indexes of a surface point stand side by side, so that point k is found at ints 4
      // + 2k and 5 + 2k.
      ints.append(kp->get_index());
      ints.append(kp->get_index2());
    } else if (kind == KorDMKP::Mesh && mesh && kp->get_index() >= 0 &&
               static_cast<std::size_t>(kp->get_index()) < mesh->n_vertices()) {
      // Mesh key points are numbered in the mesh's vertex order already.
      ints.append(kp->get_index());
    } else {
      qrt_soft_assertion(kParamSelectionSource, kAtKPOtherKind);
    }
  }
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

// Keeps the raw ints only. Whether a key point takes one index or two depends on the object, which
// is not known yet, so convert_attribute must be called afterwards to check the version and build
// the key points.
KorGeneralAttribute* KPSelectionInfo::map_attribute(const KorArray<int>& ints, const KorArray<double>&,
                                                    const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 8) return nullptr;
  auto* record = new KPSelectionInfo();
  record->stored_ints = ints;
  record->attach_item_keys(keys);
  return record;
}

// Second half of reading: checks the kept ints against the object and builds the key points. All
// checks come before the old key points are touched, so a refused record keeps its previous ones,
// though the object pointer has already been replaced.
bool KPSelectionInfo::convert_attribute(const KorDMObject* object_in) {
  object = object_in;
  if (!object) {
    qrt_soft_assertion(kParamSelectionSource, kAtKPNoObject);
    return false;
  }
  const KorArray<int>& s = stored_ints;
  // The size test also covers a record that was not made by the reader and has no stored ints.
  if (s.size() < 2 || s[1] != version_) {
    qrt_soft_assertion(kParamSelectionSource, kAtKPVersion);
    return false;
  }
  const bool two = object->is_gen_surface();
  // Ints per key point: two for a surface, one for every other kind.
  const long long per = two ? 2 : 1;
  const long long n = s.size() >= 4 ? s[3] : -1;
  // Computed in long long, so a huge stored count cannot overflow. Three surface points need 4 + 3
  // * 2 = 10 ints; extra ones at the end are allowed.
  if (s[2] < 0 || s.size() < 4 || n < 0 || 4 + n * per > static_cast<long long>(s.size())) {
    qrt_soft_assertion(kParamSelectionSource, kAtKPLength);
    return false;
  }
  // Every stored index must address a key point of the object.
  const KPRange range = kp_range(object);
  for (long long k = 0; k < n; ++k) {
    const long long a = s[static_cast<std::size_t>(4 + k * per)];
    const long long b = two ? s[static_cast<std::size_t>(5 + k * per)] : 0;
    // For a surface with 4 by 3 control points, the first index may be 0 to 3 and the second 0 to
    // 2. For other kinds b is a constant 0 and its upper bound is not tested.
    if (a < 0 || a >= range.first || b < 0 || (two && b >= range.second)) {
      qrt_soft_assertion(kParamSelectionSource, kAtKPLength);
      return false;
    }
  }
  // From here on nothing can be refused, so the old key points can be given up.
  for (KorDMKP* kp : key_points) delete kp;
  key_points.clear();
  for (long long k = 0; k < n; ++k) {
    const int a = s[static_cast<std::size_t>(4 + k * per)];
    // The class has to suit the kind of object: two indexes for a surface, then polygon and mesh,
    // with curve as the remaining case.
    if (two)
      key_points.append(new KorDMSurfaceKP(a, s[static_cast<std::size_t>(5 + k * per)]));
    else if (object->is_polygon())
      key_points.append(new KorDMPolygonKP(a));
    else if (object->is_mesh())
      key_points.append(new KorDMMeshKP(a));
    else
      key_points.append(new KorDMCurveKP(a));
  }
  return true;
}

// ---- RegionSelection --------------------------------------------------------------------------------

RegionSelection::RegionSelection(KorDMObject* object_in) : object(object_in) {}

// The clone refers to the same object, and neither record owns it.
KorDynObj* RegionSelection::clone() const {
  return new RegionSelection(object);
}

// The selection lives in the mesh, not in this record, so what is written is the state of the mesh
// at the time of the call. Without a mesh no count or positions are written.
bool RegionSelection::map_attribute(KorArray<int>& ints, KorArray<double>& doubles,
                                    KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  if (const KorScMesh* mesh = mesh_of(object)) {
    ints.append(static_cast<int>(mesh->n_selected_vertices()));
    // The selected vertices come as pointers, which mean nothing once stored, so each is
    // translated to its place in the full vertex iteration.
    KorScHashMap<const KorScVertex*, int> positions;
    int n = 0;
    // This numbering is the contract with convert_attribute, which lists the vertices with the
    // same full iteration; the two must stay alike.
    for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) positions.enter(it.current_item(), n++);
    // Dereferencing the lookup relies on the first pass having entered every vertex that this pass
    // visits.
    for (KorScMeshVertexIterator it(mesh, true); !it.done(); it.next()) ints.append(*positions.find(it.current_item()));
  }
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

// Only the type is checked here. The positions can be resolved only against a mesh, so the ints
// are kept until convert_attribute receives one.
KorGeneralAttribute* RegionSelection::map_attribute(const KorArray<int>& ints, const KorArray<double>&,
                                                    const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 9) return nullptr;
  auto* record = new RegionSelection();
  record->stored_ints = ints;
  record->attach_item_keys(keys);
  return record;
}

// Applies the stored positions by selecting vertices in the mesh of the given object; the record
// itself gains nothing but the object pointer.
bool RegionSelection::convert_attribute(KorDMObject* object_in) {
  object = object_in;
  if (!object || !object->is_mesh()) {
    qrt_soft_assertion(kParamSelectionSource, kAtRegionNoMesh);
    return false;
  }
  const KorArray<int>& s = stored_ints;
  if (s.size() < 2 || s[1] != version_) {
    qrt_soft_assertion(kParamSelectionSource, kAtRegionVersion);
    return false;
  }
  // The sum is formed in long long so that it cannot overflow. A count of 2 needs at least 6 ints.
  // A negative count passes this test and is caught below.
  if (s[2] < 0 || s.size() < 4 || 4 + static_cast<long long>(s[3]) > static_cast<long long>(s.size())) {
    qrt_soft_assertion(kParamSelectionSource, kAtRegionLength);
    return false;
  }
  auto* mesh = dynamic_cast<KorScMesh*>(object->get_working_entity());
  const int n = s[3];
  // An empty selection ends here without a report, since there is nothing to select.
  if (n <= 0 || !mesh) return false;
  KorArray<KorScVertex*> vertices;
  // Collects the vertices in iteration order so that a stored position can be used directly as an
  // index.
  for (KorScMeshVertexIterator it(mesh); !it.done(); it.next()) vertices.append(it.current_item());
  // All positions are checked before the first vertex is selected, so a bad one leaves the mesh as
  // it was.
  for (int k = 0; k < n; ++k) {
    const int at = s[static_cast<std::size_t>(4 + k)];
    if (at < 0 || static_cast<std::size_t>(at) >= vertices.size()) {
      qrt_soft_assertion(kParamSelectionSource, kAtRegionLength);
      return false;
    }
  }
  // Vertices are only added to the selection; none is deselected here.
  for (int k = 0; k < n; ++k) mesh->select(vertices[static_cast<std::size_t>(s[static_cast<std::size_t>(4 + k)])]);
  return false;
}

// ---- FeatureLine ------------------------------------------------------------------------------------

FeatureLine::FeatureLine(int pair_count_in, KorArray<Kor3dPoint> points_in) : pair_count(pair_count_in) {
  // Each pair has two points, so 3 pairs give 6. A negative count is treated as no points, which
  // also keeps it from turning into a huge unsigned number.
  const std::size_t n = pair_count > 0 ? 2 * static_cast<std::size_t>(pair_count) : 0;
  // Missing points are filled with default ones and surplus ones are ignored, so the list length
  // always matches the pair count.
  for (std::size_t i = 0; i < n; ++i) points.append(i < points_in.size() ? points_in[i] : Kor3dPoint());
  points_in.clear();
}

KorDynObj* FeatureLine::clone() const {
  return new FeatureLine(pair_count, points);
}

bool FeatureLine::map_attribute(KorArray<int>& ints, KorArray<double>& doubles, KorArray<KorDbItemKey*>& keys) const {
  kor_dm_param_detail::write_record_head(get_type(), version_, sub_version_, ints, doubles, keys);
  ints.append(pair_count);
  const std::size_t n = pair_count > 0 ? 2 * static_cast<std::size_t>(pair_count) : 0;
  // Two pairs give 4 points and 12 doubles. The second test keeps the loop inside the list should
  // it hold fewer points than the count promises.
  for (std::size_t i = 0; i < n && i < points.size(); ++i) {
    doubles.append(points[i].x());
    doubles.append(points[i].y());
    doubles.append(points[i].z());
  }
  KorGeneralAttribute::map_attribute(ints, doubles, keys);
  return true;
}

KorGeneralAttribute* FeatureLine::map_attribute(const KorArray<int>& ints, const KorArray<double>& doubles,
                                                const KorArray<const KorDbItemKey*>& keys) {
  if (ints.size() < 3 || ints[0] != 10) return nullptr;
  if (ints[1] != version_) {
    qrt_soft_assertion(kParamSelectionSource, kAtFeatureVersion);
    return nullptr;
  }
  // Held in 64 bits because it is multiplied by 6 below, which could overflow an int. The -1 for a
  // missing count makes the next test refuse the record.
  const std::int64_t count = ints.size() >= 4 ? ints[3] : -1;
  // A pair takes two points of three coordinates, hence 6 doubles: a count of 2 needs 12, and any
  // beyond that are ignored.
  if (ints[2] < 0 || ints.size() < 4 || count < 0 || 6 * count > static_cast<std::int64_t>(doubles.size())) {
    qrt_soft_assertion(kParamSelectionSource, kAtFeatureLength);
    return nullptr;
  }
  auto* record = new FeatureLine();
  record->pair_count = static_cast<int>(count);
  // The list gets its full length first and is then filled by index, point i from doubles 3i to 3i
  // + 2; point 3, for example, uses 9 to 11. A count of 0 leaves it empty.
  record->points.set_size(2 * static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < record->points.size(); ++i)
    record->points[i] = Kor3dPoint(doubles[3 * i], doubles[3 * i + 1], doubles[3 * i + 2]);
  record->attach_item_keys(keys);
  return record;
}

}  // namespace KorDMParam
