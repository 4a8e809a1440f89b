// KorGtHeadImpactOperator: ball contact test against every triangle and the
// signed principal curvature at touched vertices.
#include "KorGtHeadImpactOperator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "KelCgDist.h"
#include "KorAnalysisCurvature.h"
#include "KorAnalysisSpatial.h"
#include "KorBrFace.h"
#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "ScTesselationFactory.h"

namespace {
bool positive(double v) {
  return v > 0.0 && std::isfinite(v);
}

// Each face is split as a fan from vertex 0: a quad gives (0,1,2) and (0,2,3), and a face with
// fewer than three vertices adds nothing.
void add_mesh_triangles(const KorScMesh* mesh, kor_analysis::TriangleTree& tree) {
  KorScMeshFaceIterator faces(mesh);
  for (faces.reset(); !faces.done(); faces.next()) {
    const KorScFace* f = faces.current_item();
    for (std::size_t i = 1; i + 1 < f->n_vertices(); ++i)
      tree.add(f->vertex(0)->point(), f->vertex(i)->point(), f->vertex(i + 1)->point());
  }
}

// The face's normal at uv, reversed for orientation 1 and for `inverted`.
bool face_side(const KorBrFace* face, bool inverted) {
  // Orientation 1 and `inverted` cancel out, so with both set the surface normal is kept as it is.
  return (face->orientation() == 1) != inverted;
}
}  // namespace

void KorGtHeadImpactOperator::add_input_surface(const KorBrFace* face, KorScMesh* mesh, bool inverted) {
  inputs_.push_back({face, mesh, inverted});
}

void KorGtHeadImpactOperator::add_separate_surface(const KorBrFace* face, double distance, bool inverted) {
  separate_.push_back({face, distance, inverted});
}

void KorGtHeadImpactOperator::add_individual_surface(const KorBrFace* face, double distance, bool inverted) {
  individual_.push_back({face, distance, inverted});
}

void KorGtHeadImpactOperator::clear() {
  inputs_.clear();
  separate_.clear();
  individual_.clear();
  sharp_ = 0;
}

// All inputs are checked and the whole triangle tree is built before the first attribute is
// written, so a failed run leaves the input meshes unmarked. The tree is filled once and then
// queried for each input vertex with a ball resting on it.
KorResult KorGtHeadImpactOperator::perform_operation() {
  // Reset ahead of the checks, so a failed run does not report the count of an earlier one.
  sharp_ = 0;
  if (inputs_.empty()) return KorResult::failure("KorGtHeadImpactOperator: no input surface");
  if (!positive(ball_radius_)) return KorResult::failure("KorGtHeadImpactOperator: the ball radius must be above 0");
  if (!positive(mesh_tolerance_))
    return KorResult::failure("KorGtHeadImpactOperator: the mesh tolerance must be above 0");
  // The negated comparison also refuses a NaN bound; equal bounds pass.
  if (!(range_low_ <= range_high_)) return KorResult::failure("KorGtHeadImpactOperator: empty curvature range");
  for (const Input& in : inputs_)
    if (!in.face || !in.face->geometry() || !in.mesh)
      return KorResult::failure("KorGtHeadImpactOperator: an input without face, surface or mesh");
  for (const auto* list : {&separate_, &individual_})
    for (const Other& o : *list)
      if (!o.face || !o.face->geometry() || !std::isfinite(o.distance))
        return KorResult::failure(
            "KorGtHeadImpactOperator: a separate or individual face without surface or "
            "with a distance that is not a number");

  // Every triangle the ball must keep clear of.
  kor_analysis::TriangleTree tree;
  for (const Input& in : inputs_) add_mesh_triangles(in.mesh, tree);
  for (const Other& o : separate_) {
    ScTesselationFactory tessellator(nullptr);
    tessellator.set_tesselation_by_absolute_tolerance(mesh_tolerance_);
    std::unique_ptr<KorScMesh> mesh(tessellator.tesselate_as_mesh(o.face));
    if (!mesh) return KorResult::failure("KorGtHeadImpactOperator: a separate face cannot be tessellated");
    const bool flip = face_side(o.face, o.inverted);
    KorScMeshVertexIterator vertices(mesh.get());
    for (vertices.reset(); !vertices.done(); vertices.next()) {
      KorScVertex* v = vertices.current_item();
      Kor3dVector n;
      // A vertex without a normal stays on the unshifted surface while its neighbours move.
      if (!o.face->geometry()->normal(v->uv(), n)) continue;
      v->set_geometry(v->point() + n * (flip ? -o.distance : o.distance));
    }
    // Added only after the shift, so the tree holds the offset layer and not the bare face.
    add_mesh_triangles(mesh.get(), tree);
  }
  tree.build();

  // A curvature radius of 5 gives a limit of 0.2. With 0 or less the limit is HUGE_VAL, which
  // nothing exceeds, so no vertex counts as sharp.
  const double sharp_limit = curvature_radius_ > 0.0 ? 1.0 / curvature_radius_ : HUGE_VAL;
  for (const Input& in : inputs_) {
    const KorCgSurface* surface = in.face->geometry();
    const bool flip = face_side(in.face, in.inverted);
    KorScMeshVertexIterator vertices(in.mesh);
    for (vertices.reset(); !vertices.done(); vertices.next()) {
      KorScVertex* v = vertices.current_item();
      kor_analysis::Curvature c;
      double value = 0.0;
      if (kor_analysis::principal_curvatures(*surface, v->uv(), flip, c)) {
        // On an individual face the head meets the layer's outer side.
        double layer = 0.0;
        // The first matching face supplies the layer, so the order of adding decides where
        // individual faces overlap.
        for (const Other& o : individual_) {
          KorUVPar uv;
          double d = 0.0;
          if (KelCgSrfDistPt(o.face->geometry(), v->point(), mesh_tolerance_ * 1e-3, uv, d).ok() &&
              d <= mesh_tolerance_ && o.face->param_in_face(uv)) {
            layer = o.distance;
            break;
          }
        }
        const double radius = ball_radius_ + layer;
        const Kor3dPoint centre = v->point() + c.normal * radius;
        // The vertex's own triangles lie about one radius from the centre and would block every
        // contact without this slack. With radius 50 and tolerance 0.1, only triangles within 49.9
        // do.
        if (!tree.any_within(centre, radius - mesh_tolerance_)) {
          // Curvature of the layer's outer side: k1 = 0.01 under a layer of 10 gives 0.01 / 1.1,
          // so a radius of 100 becomes 110.
          value = layer != 0.0 ? c.k1 / (1.0 + layer * c.k1) : c.k1;
          value = std::clamp(value, range_low_, range_high_);
          // The test uses the clamped value, so a range_high_ at or below the limit keeps the
          // count at 0.
          if (value > sharp_limit) ++sharp_;
        }
      }
      // Untouched vertices get 0 as well, even if the range excludes 0. An attribute the vertex
      // refuses is still owned here and must be deleted.
      auto* attribute = new KorScDoubleAttrib(value);
      if (!v->set_attribute(attribute)) delete attribute;
    }
  }
  return KorResult();
}
