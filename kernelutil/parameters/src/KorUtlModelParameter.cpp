// Model item and collection parameters: the registry's creator of the ten
// model kinds and the kernel lookup they resolve through.
#include "KorUtlModelParameter.h"

#include <cstring>

#include "KorAssert.h"

namespace {
// Turns a type text into a new parameter for one of five model types, holding a single item or,
// with a trailing "[]", a collection. A leading part of a type name is enough, so the order of the
// tests decides which type an ambiguous text gets. Text that begins none of the names gives null.
const char* const kModelParameterSource = "blixutl.m/src/utl_model_parameter_t";

// True when `text` (n characters) is a leading part of `type_name`.
bool begins(const KorString* type_name, const char* text, std::size_t n) {
  return n <= type_name->length() && std::memcmp(type_name->data(), text, n) == 0;
}

template <class T>
KorUtlParameter* make(bool collection) {
  if (collection) return new KorUtlModelCollectionParameter<T>();
  return new KorUtlModelItemParameter<T>();
}
}  // namespace

KorUtlModelReference::KorUtlModelReference(KorString type)
    : KorUtlParameterObject(KorUtlParameter::model_reference, static_cast<KorString&&>(type)) {}

KorUtlModelReference::~KorUtlModelReference() = default;

KorUtlParameter* KorUtl_create_model_parameter(KorString type) {
  std::size_t n = type.length();
  // Empty text is a leading part of every name and would otherwise create a vertex parameter.
  if (n == 0) return nullptr;
  // Requiring more than two characters keeps a bare "[]" from shrinking to empty text, which would
  // match the first type.
  const bool collection = n > 2 && type.ends_with("[]");
  if (collection) n -= 2;
  // For a collection the text still has its brackets behind it, so the comparisons must rely on n
  // and not on a terminator.
  const char* text = type.data();
  if (begins(KorBrVertex::type_id(), text, n)) return make<KorBrVertex>(collection);
  if (begins(KorBrEdge::type_id(), text, n)) return make<KorBrEdge>(collection);
  if (begins(KorBrFace::type_id(), text, n)) return make<KorBrFace>(collection);
  if (begins(KorBrWire::type_id(), text, n)) return make<KorBrWire>(collection);
  if (begins(KorBrShell::type_id(), text, n)) return make<KorBrShell>(collection);
  return nullptr;
}

namespace kor_detail {
void korutl_model_report(int at) {
  qrt_soft_assertion(kModelParameterSource, at);
}

void korutl_model_extract(KorBrContainer* model, const KorString& reference, const KorString* type,
                          const KorCgEntity*& entity, KorArray<const KorCgEntity*>& entities) {
  KorBr_extract_from_container(model, reference, type, entity, entities);
}
}  // namespace kor_detail

void KorUtl_load_model_parameter() {}
