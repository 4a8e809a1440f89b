// KorStMeshRemovalOperator: removes vertices from a mesh with what hangs on
// them.
//
// Every face that runs over one of the vertices goes (with the edges that no
// remaining face uses), then every remaining edge attached to one of them,
// then the vertices themselves. Other vertices stay, also those that the
// removal leaves without edges. Vertices that are null, of another mesh or
// given twice are passed over (each one counted in n_skipped). Refused
// (Error, mesh unchanged): no mesh.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorProjectionExport.h"
#include "KorResult.h"
#include "KorScMesh.h"

class KOR_PROJECTION_API KorStMeshRemovalOperator {
 public:
  explicit KorStMeshRemovalOperator(KorScMesh* mesh) : mesh_(mesh) {}

  // The vertices to remove (replacing an earlier definition).
  void define_removal_vertices(const KorScVertexSet& vertices);
  void define_removal_vertices(const KorArray<KorScVertex*>& vertices);
  KorResult perform_operation();

  // What the last operation removed and passed over.
  std::size_t n_removed_vertices() const { return n_vertices_; }
  std::size_t n_removed_faces() const { return n_faces_; }
  std::size_t n_skipped() const { return n_skipped_; }

 private:
  KorScMesh* mesh_;
  KorArray<KorScVertex*> vertices_;
  std::size_t n_vertices_ = 0;
  std::size_t n_faces_ = 0;
  std::size_t n_skipped_ = 0;
};
