// BLXUtlHX2ToQrtMap: host topology (domains and cells of a body,
// DRXTopology.h) to new kernel entities, by a directive on a geometry factory.
//
// Choices callers rely on:
// - map_domain gives a new copy of the domain's shell or wire; map_cell a new
//   copy of the cell's face (with the directive's stand-alone-face flag, the
//   face in a shell of its own) or edge. A face copy keeps the face's
//   orientation flag. The caller owns the new entity (delete it).
// - `mapped`, when given, receives the new entity's cells in cell order (the
//   faces of a shell, the edges of a wire, or the face or edge itself).
// - The stand-in maps geometry exactly, so faces bounded along iso-parameter
//   lines stay so whatever the iso-curve flag says; the flag is kept for the
//   callers' directive.
// - Failure (entity null, `mapped` untouched): a directive without geometry
//   factory, a null domain or cell, or one whose kernel entity is of another
//   kind.
#pragma once

#include "BLXBody.h"
#include "BLXInspectExport.h"
#include "KorArray.h"
#include "KorResult.h"

class DRXCell;
class DRXDomain;
class KorBrFace;
class KorBrShell;
class KorCgEntity;

class BLX_INSPECT_API BLXUtlHX2ToQrtDirective {
 public:
  explicit BLXUtlHX2ToQrtDirective(const DRXGeoFactory_var& factory) : factory_(factory) {}
  const DRXGeoFactory_var& factory() const noexcept { return factory_; }
  void set_try_to_keep_iso_curves(bool keep) noexcept { keepIsoCurves_ = keep; }
  bool try_to_keep_iso_curves() const noexcept { return keepIsoCurves_; }
  void set_stand_alone_face_as_shell(bool asShell) noexcept { faceAsShell_ = asShell; }
  bool stand_alone_face_as_shell() const noexcept { return faceAsShell_; }

 private:
  DRXGeoFactory_var factory_;
  bool keepIsoCurves_ = false;
  bool faceAsShell_ = true;
};

class BLX_INSPECT_API BLXUtlHX2ToQrtMap {
 public:
  static KorResult map_domain(const BLXUtlHX2ToQrtDirective& directive, const DRXDomain* domain, KorCgEntity*& entity,
                              KorArray<KorCgEntity*>* mapped);
  static KorResult map_cell(const BLXUtlHX2ToQrtDirective& directive, const DRXCell* cell, KorCgEntity*& entity,
                            KorArray<KorCgEntity*>* mapped);
  // A copy of the face in a new shell of its own, the face's orientation
  // flag kept; null when the shell cannot be made.
  static KorBrShell* face_copy_as_shell(const KorBrFace* face);
};
