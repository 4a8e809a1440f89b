// Mesh attributes: type names, casts and the attribute factory.
#include "KorScAttrib.h"

#include "KorScElements.h"

KOR_DEFINE_TYPE(KorScAttrib);
KOR_DEFINE_TYPE(KorScDoubleAttrib);
KOR_DEFINE_TYPE(KorScIntAttrib);

KorScAttrib::~KorScAttrib() {
  if (holder_) const_cast<KorScElement*>(holder_)->attribute_ = nullptr;
}

// The casts check the dynamic type, so that an attribute of another class
// that merely reports the same kind is never taken for a value attribute.
KorScDoubleAttrib* KorScDoubleAttrib::cast(KorScAttrib* attribute) {
  return dynamic_cast<KorScDoubleAttrib*>(attribute);
}

const KorScDoubleAttrib* KorScDoubleAttrib::cast(const KorScAttrib* attribute) {
  return dynamic_cast<const KorScDoubleAttrib*>(attribute);
}

KorScIntAttrib* KorScIntAttrib::cast(KorScAttrib* attribute) {
  return dynamic_cast<KorScIntAttrib*>(attribute);
}

const KorScIntAttrib* KorScIntAttrib::cast(const KorScAttrib* attribute) {
  return dynamic_cast<const KorScIntAttrib*>(attribute);
}

KorScAttrib* KorScAttribFactory::generate(int kind) {
  switch (kind) {
    case ScAttribDouble:
      return new KorScDoubleAttrib(0.0);
    case ScAttribInt:
      return new KorScIntAttrib(0);
    default:
      return nullptr;
  }
}
