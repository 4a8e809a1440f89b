// KorDMGeometryFaceFactory: gives a face object a new underlying surface.
// The face's boundary curves keep their uv definition and follow the new
// surface; the face object keeps its previous face as an undo version. With
// take_over the factory owns the surface: on success the caller's pointer is
// cleared and the surface deleted (its definition went to the face).
// Refused (kordmgeometryfacefactory report, face and pointer unchanged): no
// face object, no surface, a surface that does not cover the uv box of the
// face's boundary, a surface that evaluates to non-finite points, or a failed
// replacement.
#pragma once

#include "BLXbasicsExport.h"

class KorCgSurface;
class KorDMObject;

class BLX_BASICS_API KorDMGeometryFaceFactory {
 public:
  KorDMGeometryFaceFactory(KorDMObject* face, KorCgSurface*& surface, bool take_over);
  KorDMGeometryFaceFactory(const KorDMGeometryFaceFactory&) = delete;
  KorDMGeometryFaceFactory& operator=(const KorDMGeometryFaceFactory&) = delete;

  // Whether the face now has the surface.
  bool replaced() const { return replaced_; }

 private:
  bool replaced_ = false;
};
