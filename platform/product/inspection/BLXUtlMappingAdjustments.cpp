// Marks of the host-to-kernel mapping on kernel objects.
#include "BLXUtlMappingAdjustments.h"

#include "KorCgEntity.h"

namespace {
// The vertices-exchanged mark: a shared attribute that follows copies.
class BLXVerticesExchangedMark : public KorAttrib {
 public:
  static const KorString* type_id() {
    static const KorString id("BLXVerticesExchangedMark");
    return &id;
  }
  bool isA(const KorString* type_name) const override { return type_name == type_id() || KorAttrib::isA(type_name); }
  KorDynObj* clone() const override { return new BLXVerticesExchangedMark(*this); }
  bool propagate() const override { return true; }
};
}  // namespace

bool BLXUtlMappingAdjustments::get_vertices_exchanged_from_object(const KorCgEntity* object) {
  return object && object->find_attrib(BLXVerticesExchangedMark::type_id()) != nullptr;
}

bool BLXUtlMappingAdjustments::set_vertices_exchanged_to_object(KorCgEntity* object, bool exchanged) {
  if (!object) return false;
  while (KorAttrib* mark = object->find_attrib(BLXVerticesExchangedMark::type_id())) object->remove_attrib(mark);
  if (exchanged) object->add_attrib(new BLXVerticesExchangedMark);
  return true;
}
