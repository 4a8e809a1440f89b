// KorCgEntity: the base of every kernel curve, surface and polygon: the object
// model (type name, isA, clone), validity, bounding box and rigid or affine
// transformation.
#pragma once

#include "Kor3d.h"
#include "KorGeometryExport.h"
#include "KorObject.h"
#include "KorResult.h"

class KOR_GEOMETRY_API KorCgEntity : public KorObject {
  KOR_DECLARE_TYPE(KorCgEntity, KorObject)
 public:
  KorCgEntity() = default;
  KorCgEntity(const KorCgEntity&) = default;
  KorCgEntity& operator=(const KorCgEntity&) = default;
  ~KorCgEntity() override = default;

  // A new heap copy owned by the caller.
  KorCgEntity* clone() const override = 0;
  // Whether the entity holds a usable definition.
  virtual bool is_valid() const = 0;
  // Axis-aligned box holding the entity (the box of the control points for
  // control-point geometry, which contains the shape).
  virtual Kor3dBBox bbox() const = 0;
  // Applies the transformation to the definition (exact for every entity kind
  // except an ellipse under a non-similarity, which fails).
  virtual KorResult transform(const Kor3dTransform& transformation) = 0;
};
