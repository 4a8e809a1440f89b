// KorScScan: a scan mesh. Besides the mesh structure it keeps its measured
// points as scan lines: ordered runs of vertices, one per add_scan_line call.
// Triangulation and other mesh operators work on the vertices as on any mesh;
// the scan lines keep the order in which the points were measured.
#pragma once

#include <cstddef>

#include "KorArray.h"
#include "KorMeshExport.h"
#include "KorScMesh.h"

class KOR_MESH_API KorScScan : public KorScMesh {
  KOR_DECLARE_TYPE(KorScScan, KorScMesh)
 public:
  KorScScan() = default;
  KorScScan* clone() const override;

  // Adds one scan line: one new vertex per point, in order, and no edges.
  // The created vertices are appended to `vertices` when given. Refused
  // (nothing added) for an empty point list and for a point with a
  // coordinate that is not finite.
  KorResult add_scan_line(const KorArray<Kor3dPoint>& points, KorArray<KorScVertex*>* vertices = nullptr);

  // Removes every element and every scan line.
  void clear() override;

  std::size_t n_scan_lines() const { return lines_.size(); }
  // The vertices of scan line i in measured order (an empty list for an index
  // beyond the lines). A vertex removed from the mesh leaves its line; a line
  // that loses all its vertices stays, empty, so that line indices are kept.
  const KorArray<KorScVertex*>& scan_line(std::size_t i) const;
  // Index of the scan line holding the vertex, -1 when none does.
  long scan_line_of(const KorScVertex* vertex) const;

 protected:
  KorScMesh* new_empty() const override { return new KorScScan(); }
  // Copies the scan lines onto the copied vertices (clone and duplicate);
  // lines of which no vertex was copied, empty ones included, are dropped.
  void copy_extra(const KorScMesh& source, const KorScVertexMap& vertex_map) override;
  void vertex_removing(KorScVertex* vertex) override;

 private:
  KorArray<KorArray<KorScVertex*>> lines_;
};
