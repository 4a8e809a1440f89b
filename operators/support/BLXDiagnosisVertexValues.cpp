// The vertex-output walk of the mesh diagnoses.
#include "BLXDiagnosisVertexValues.h"

#include <cmath>
#include <unordered_set>

#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

// Flattens the values found on mesh vertices into one list, with an optional count per mesh. The
// list first grows by the mesh's vertex count, then the face walk fills it. The write position
// runs on across meshes and moves only on a write: if a first mesh of 4 vertices yields 3 values,
// the next mesh starts at position 4.
void BLXCollectVertexValues(const std::vector<KorScMesh*>& meshes, bool absolute, DRXRawColldouble& values,
                            DRXRawCollint* counts) {
  values.RemoveAll();
  if (counts) counts->RemoveAll();
  int position = 1;
  for (const KorScMesh* mesh : meshes) {
    const int n = mesh ? static_cast<int>(mesh->n_vertices()) : 0;
    values.Resize(values.Size() + n);
    if (mesh) {
      std::unordered_set<const KorScVertex*> met;
      KorScMeshFaceIterator faces(mesh, false);
      for (faces.reset(); !faces.done(); faces.next()) {
        KorScFaceVertexIterator vertices(faces.current_item(), nullptr, 1);
        for (vertices.reset(); !vertices.done(); vertices.next()) {
          const KorScVertex* v = vertices.current_item();
          // Faces share vertices, so only the first meeting counts; the set starts empty for each
          // mesh.
          if (!met.insert(v).second) continue;
          const KorScDoubleAttrib* value = KorScDoubleAttrib::cast(v->attribute());
          if (!value) continue;
          values.Set(position++, absolute ? std::fabs(value->value()) : value->value());
        }
      }
    }
    if (counts) counts->Append(n);
  }
}
