// Attributes of the topology's mesh elements.
#include "KorDMTopoAttribs.h"

#include "KorAssert.h"
#include "KorDMObject.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtSurfaceAttribNotSurface = 88;
constexpr int kAtFaceAttribNotFace = 97;
constexpr int kAtFaceAttribNoCurves = 99;

constexpr const char* kTopoAttribsSource = "kordmtopoattribs";

}  // namespace

KorDMCrvObjectAttrib::~KorDMCrvObjectAttrib() {
  object1_ = nullptr;
  object2_ = nullptr;
}

KorDMSrfObjectAttrib::KorDMSrfObjectAttrib(KorDMObject* object) : object_(object) {
  if (!object || !object->is_surface()) qrt_soft_assertion(kTopoAttribsSource, kAtSurfaceAttribNotSurface);
}

KorDMSrfObjectAttrib::KorDMSrfObjectAttrib(KorDMObject* object, const KorArray<KorDMObject*>& srf_crv_objects)
    : srf_crv_objects_(srf_crv_objects), object_(object) {
  if (!object || !object->is_face()) qrt_soft_assertion(kTopoAttribsSource, kAtFaceAttribNotFace);
  if (srf_crv_objects.empty()) qrt_soft_assertion(kTopoAttribsSource, kAtFaceAttribNoCurves);
}
