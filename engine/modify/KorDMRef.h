// KorDMRef (first cut): the global modeller a modifier embeds. It holds no
// references yet; the reference kinds and the deformation come with global
// modelling.
#pragma once

#include "BLXbasicsExport.h"

class BLX_BASICS_API KorDMRef {
 public:
  KorDMRef() = default;
  // Number of references the modeller follows (none in this cut).
  int n_references() const { return 0; }
};
