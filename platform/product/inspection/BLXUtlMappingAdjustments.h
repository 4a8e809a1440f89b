// BLXUtlMappingAdjustments: marks that the host-to-kernel mapping leaves on
// kernel objects it adjusted. The one mark kept today: an edge whose vertices
// the mapping exchanged, so that a reader of the edge's direction turns its
// geometry reversal back. The mark is an attribute of the object that follows
// it into copies.
#pragma once

#include "BLXInspectExport.h"

class KorCgEntity;

class BLX_INSPECT_API BLXUtlMappingAdjustments {
 public:
  static bool get_vertices_exchanged_from_object(const KorCgEntity* object);
  // Sets or clears the mark; false for a null object.
  static bool set_vertices_exchanged_to_object(KorCgEntity* object, bool exchanged);
  // A face whose u and v the mapping exchanged.
  static bool get_uv_exchanged_from_object(const KorCgEntity* object);
  static bool set_uv_exchanged_to_object(KorCgEntity* object, bool exchanged);
};
