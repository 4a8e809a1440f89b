// Marks of the host-to-kernel mapping on kernel objects.
#include "BLXUtlMappingAdjustments.h"

#include "KorCgEntity.h"

namespace {
// A mark: a shared attribute that follows copies; one type per kind.
template <int Kind>
class BLXMappingMark : public KorAttrib {
 public:
  // Each instantiation has its own static string, and the address of that string is the identity
  // of the mark. The text only tells the two kinds apart for a reader.
  static const KorString* type_id() {
    static const KorString id(Kind == 0 ? "BLXVerticesExchangedMark" : "BLXUVExchangedMark");
    return &id;
  }
  // Compares addresses, not text: a string of equal content made elsewhere does not match here, so
  // lookups must pass type_id().
  bool isA(const KorString* type_name) const override { return type_name == type_id() || KorAttrib::isA(type_name); }
  KorDynObj* clone() const override { return new BLXMappingMark(*this); }
  bool propagate() const override { return true; }
};
using BLXVerticesExchangedMark = BLXMappingMark<0>;
using BLXUVExchangedMark = BLXMappingMark<1>;

template <class Mark>
bool HasMark(const KorCgEntity* object) {
  // The mark holds no value; its presence alone means true, and a null object reads as unmarked.
  return object && object->find_attrib(Mark::type_id()) != nullptr;
}

// Removes existing marks before adding one, so setting twice still leaves a single mark and a
// later clear needs no count. Clearing an unmarked object changes nothing and still returns true.
template <class Mark>
bool SetMark(KorCgEntity* object, bool on) {
  if (!object) return false;
  while (KorAttrib* mark = object->find_attrib(Mark::type_id())) object->remove_attrib(mark);
  if (on) object->add_attrib(new Mark);
  return true;
}
}  // namespace

bool BLXUtlMappingAdjustments::get_vertices_exchanged_from_object(const KorCgEntity* object) {
  return HasMark<BLXVerticesExchangedMark>(object);
}

bool BLXUtlMappingAdjustments::set_vertices_exchanged_to_object(KorCgEntity* object, bool exchanged) {
  return SetMark<BLXVerticesExchangedMark>(object, exchanged);
}

bool BLXUtlMappingAdjustments::get_uv_exchanged_from_object(const KorCgEntity* object) {
  return HasMark<BLXUVExchangedMark>(object);
}

bool BLXUtlMappingAdjustments::set_uv_exchanged_to_object(KorCgEntity* object, bool exchanged) {
  return SetMark<BLXUVExchangedMark>(object, exchanged);
}
