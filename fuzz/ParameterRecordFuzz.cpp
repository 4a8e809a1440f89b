// Fuzz target of the engine's persistent parameter records: the input is a
// record's stored arrays (layout in BLXFuzzRecordInput.h), read by the
// record's reader and by the registry. A record read directly must be written
// and read again, and the second writing must give the arrays of the first,
// bit for bit (a stored setting is never lost or changed by being loaded).
// Records read in two steps are converted onto objects of every kind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "BLXFuzzRecordInput.h"
#include "BLXFuzzSupport.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDMObject.h"
#include "KorDMParam.h"
#include "KorGeneralAttribute.h"
#include "KorSb.h"
#include "KorScMesh.h"

namespace {

bool same_bits(const KorArray<double>& a, const KorArray<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0) return false;
  return true;
}

// Read, write, read, write: both readings succeed and both writings agree.
void reread(const char* name, KorGeneralAttribute* read) {
  if (!read) return;
  std::unique_ptr<KorGeneralAttribute> first(read);
  KorArray<int> ints;
  KorArray<double> doubles;
  KorArray<KorDbItemKey*> keys;
  if (!first->map_attribute(ints, doubles, keys)) blx_fuzz::broken(name, "a record read cannot be written");
  const KorArray<const KorDbItemKey*> no_keys;
  std::unique_ptr<KorGeneralAttribute> second(
      blx_fuzz::read_record(blx_fuzz::record_reader(name), ints, doubles, no_keys));
  if (!second) blx_fuzz::broken(name, "a written record does not read back");
  KorArray<int> ints2;
  KorArray<double> doubles2;
  if (!second->map_attribute(ints2, doubles2, keys)) blx_fuzz::broken(name, "a record read back cannot be written");
  if (!(ints2 == ints) || !same_bits(doubles2, doubles))
    blx_fuzz::broken(name, "a record written, read and written again changes its arrays");
}

// One object of each kind the two-step records are converted onto: a spline
// curve, a spline surface, a polygon and a mesh, made once and kept for the
// life of the process (reachable to the end, so no leak).
const std::vector<KorDMObject*>& conversion_objects() {
  static const std::vector<KorDMObject*>* objects = [] {
    auto* made = new std::vector<KorDMObject*>();
    const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 3, 1);
    KorArray<Kor3dPoint> row, net;
    for (std::size_t i = 0; i < basis.n_coeff(); ++i) row.append(Kor3dPoint(static_cast<double>(i), 0.0, 0.0));
    for (std::size_t j = 0; j < basis.n_coeff(); ++j)
      for (std::size_t i = 0; i < basis.n_coeff(); ++i)
        net.append(Kor3dPoint(static_cast<double>(i), static_cast<double>(j), 0.1 * static_cast<double>(i * j)));
    KorCgEntity* curve = new KorCgSplineCurve(basis, row);
    KorCgEntity* surface = new KorCgSplineSurface(basis, basis, net, nullptr, true);
    KorCgEntity* polygon = new KorCgPolygon(row);
    auto* mesh = new KorScMesh1();
    KorArray<KorScVertex*> v;
    for (int i = 0; i < 5; ++i) v.append(mesh->create_vertex(Kor3dPoint(i, i % 2, 0)));
    mesh->create_face(KorArray<KorScVertex*>{v[0], v[1], v[2]});
    mesh->create_face(KorArray<KorScVertex*>{v[2], v[3], v[4]});
    KorCgEntity* mesh_entity = mesh;
    for (KorCgEntity* e : {curve, surface, polygon, mesh_entity}) made->push_back(new KorDMObject(e, nullptr));
    return made;
  }();
  return *objects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  blx_fuzz::RecordInput input;
  if (!blx_fuzz::decode_record_input(data, size, input)) return 0;
  const KorArray<const KorDbItemKey*> no_keys;
  const blx_fuzz::RecordReader& reader = blx_fuzz::record_readers()[input.reader % blx_fuzz::record_readers().size()];
  KorDMObject* object = conversion_objects()[input.object % conversion_objects().size()];
  KorGeneralAttribute* read = reader.read(input.ints, input.doubles, no_keys);
  switch (reader.kind) {
    case blx_fuzz::RecordKind::Direct:
      reread(reader.name, read);
      break;
    case blx_fuzz::RecordKind::TopoFix: {
      std::unique_ptr<KorDMParam::TopoFix> record(static_cast<KorDMParam::TopoFix*>(read));
      if (record) record->convert_attribute(object, nullptr);
      break;
    }
    case blx_fuzz::RecordKind::KPSelection: {
      std::unique_ptr<KorDMParam::KPSelectionInfo> record(static_cast<KorDMParam::KPSelectionInfo*>(read));
      if (record) record->convert_attribute(object);
      break;
    }
    case blx_fuzz::RecordKind::RegionSelection: {
      std::unique_ptr<KorDMParam::RegionSelection> record(static_cast<KorDMParam::RegionSelection*>(read));
      if (record) record->convert_attribute(object);
      break;
    }
    case blx_fuzz::RecordKind::ReadOnly:
      delete read;
      break;
  }
  // The registry's dispatch by category and stored type.
  for (KorGeneralAttributeCategory category = 0; category <= 2; ++category)
    delete KorGeneralAttributeMap::map_attribute(category, input.ints, input.doubles, no_keys);
  return 0;
}
