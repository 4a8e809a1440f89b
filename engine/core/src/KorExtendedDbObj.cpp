// KorExtendedDbObj: type identity, clone and the display-attribute passing.
#include "KorExtendedDbObj.h"

#include "KorAssert.h"
#include "KorBrFace.h"
#include "KorCgBezierCurve.h"
#include "KorCgBezierSurface.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPolygon.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorDaGa.h"
#include "KorScMesh.h"

namespace {

// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtClone = 79;
constexpr int kAtRemoveFailed = 95;
constexpr int kAtNoEntityAttribute = 108;
constexpr int kAtSetFailed = 124;
constexpr int kAtConversionFailed = 128;
constexpr int kAtNotConvertible = 179;

constexpr const char* kExtendedDbObjSource = "korextendeddbobj";

}  // namespace

// The base has no way to copy itself: it reports the call and returns null, so callers must expect
// null.
KorDynObj* KorExtendedDbObj::clone() const {
  qrt_soft_assertion(kExtendedDbObjSource, kAtClone);
  return nullptr;
}

// Replaces the target's display attribute with the source's, converted if the entity types differ.
// The target's own attribute is removed first, so a source without one leaves the target without
// one, and that counts as success.
KorResult KorExtendedDbObj::passing_attributes(const KorDbItemKey* source, const KorDbItemKey* target) {
  KorResult result = KorResult::success();
  if (has_display_attribute(target)) {
    result = remove_display_attribute(target);
    if (!result.ok()) {
      qrt_soft_assertion(kExtendedDbObjSource, kAtRemoveFailed);
      return result;
    }
  }
  if (!has_display_attribute(source)) return result;
  KorDynObj* fetched = nullptr;
  result = get_display_attribute(source, fetched, true);
  if (result.ok() && fetched && fetched->isA(KorDaGaEntityAttrib::type_id())) {
    KorAttrib* converted = nullptr;
    const KorDynObj* to_pass = fetched;
    // The same entity type takes the fetched attribute as it is; only a different type needs a
    // converted one.
    if (!same_type(source, get_type_id(target))) {
      converted = convert_display_attribute(dynamic_cast<const KorDaGaEntityAttrib*>(fetched), target);
      to_pass = converted;
    }
    if (!to_pass) {
      qrt_soft_assertion(kExtendedDbObjSource, kAtConversionFailed);
      result.set_code(KorResult::Error);
    } else {
      // Both the fetched and the converted attribute are deleted below, so set_display_attribute()
      // must not hold on to the pointer it gets.
      result = set_display_attribute(target, to_pass);
      if (!result.ok()) qrt_soft_assertion(kExtendedDbObjSource, kAtSetFailed);
    }
    // The comparison guards against deleting one object twice, should the conversion ever hand
    // back its input.
    if (converted && converted != fetched) delete converted;
    delete fetched;
    return result;
  }
  qrt_soft_assertion(kExtendedDbObjSource, kAtNoEntityAttribute);
  delete fetched;
  return result;
}

// Makes a new attribute of the kind that suits the target's type; the caller owns it. Curve
// attributes go only to curves, surface attributes to surfaces, faces and meshes. A null attribute
// or a mismatched pair is reported and gives null.
KorAttrib* KorExtendedDbObj::convert_display_attribute(const KorDaGaEntityAttrib* attribute,
                                                       const KorDbItemKey* target) {
  auto is = [this, target](const KorString* type_name) { return same_type(target, type_name); };
  if (attribute) {
    const auto* curve = dynamic_cast<const KorDaGaCurveAttrib*>(attribute);
    if (curve && is(KorCgCurve::type_id())) {
      KorDaGaCurveAttrib* made = nullptr;
      // A curve type that none of these tests names leaves made null. That is not reported here;
      // passing_attributes() reports it as a failed conversion.
      if (is(KorCgPolygon::type_id()))
        made = new KorDaGaPolygonAttrib();
      else if (is(KorCgLine::type_id()) || is(KorCgEllipse::type_id()) || is(KorCgBezierCurve::type_id()) ||
               is(KorCgSplineCurve::type_id()))
        made = new KorDaGaSplineCurveAttrib();
      // The qualified call assigns only the KorDaGaCurveAttrib part, so whatever the derived class
      // adds keeps the values from its constructor.
      if (made) made->KorDaGaCurveAttrib::operator=(*curve);
      return made;
    }
    const auto* surface = dynamic_cast<const KorDaGaSurfaceAttrib*>(attribute);
    if (surface && (is(KorCgSurface::type_id()) || is(KorBrFace::type_id()) || is(KorScMesh::type_id()))) {
      KorDaGaSurfaceAttrib* made = nullptr;
      if (is(KorBrFace::type_id()))
        made = new KorDaGaFaceAttrib();
      else if (is(KorScMesh::type_id()))
        made = new KorDaGaScanAttrib();
      else if (is(KorCgBezierSurface::type_id()) || is(KorCgSplineSurface::type_id()))
        made = new KorDaGaSplineSurfaceAttrib();
      // As for curves, only the shared surface part is taken over.
      if (made) made->KorDaGaSurfaceAttrib::operator=(*surface);
      return made;
    }
  }
  qrt_soft_assertion(kExtendedDbObjSource, kAtNotConvertible);
  return nullptr;
}
