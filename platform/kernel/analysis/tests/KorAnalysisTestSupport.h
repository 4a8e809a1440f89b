// Shared helpers of the analysis tests: a face over an exact test surface with
// its tessellation, and the double value an analysis left on a mesh vertex.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "KorBrFace.h"
#include "KorScAttrib.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace analysis_test {

struct Meshed {
  std::unique_ptr<KorBrFace> face;
  std::unique_ptr<KorScMesh> mesh;
};

// The face owns the surface; an edge length of 0 leaves the edges unbounded.
inline Meshed MeshOfFace(KorCgSurface* surface, double tolerance, double edge_length = 0.0,
                         bool uv_attributes = false) {
  Meshed m;
  m.face.reset(new KorBrFace(surface, true));
  ScTesselationFactory tessellator;
  tessellator.set_tesselation_by_absolute_tolerance(tolerance);
  if (edge_length > 0.0) tessellator.set_edge_length(edge_length);
  tessellator.set_normal_generation(true);
  tessellator.set_uv_attribute_generation(uv_attributes);
  m.mesh.reset(tessellator.tesselate_as_mesh(m.face.get()));
  return m;
}

inline double ValueOf(const KorScVertex* v) {
  const KorScDoubleAttrib* a = KorScDoubleAttrib::cast(v->attribute());
  EXPECT_NE(a, nullptr);
  return a ? a->value() : std::nan("");
}

}  // namespace analysis_test
