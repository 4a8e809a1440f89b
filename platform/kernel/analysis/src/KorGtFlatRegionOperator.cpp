// KorGtFlatRegionOperator: flat angles within a ball, scaled curvatures, and
// the projection of a disc onto the faces.
#include "KorGtFlatRegionOperator.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KelCgDist.h"
#include "KorAnalysisCurvature.h"
#include "KorAnalysisSpatial.h"
#include "KorBrFace.h"
#include "KorScAttrib.h"
#include "KorScIterators.h"
#include "KorScMesh.h"

namespace {
// The attribute is deleted here only when the vertex refuses it; otherwise the vertex holds it.
void put_value(KorScVertex* v, double value) {
  auto* attribute = new KorScDoubleAttrib(value);
  if (!v->set_attribute(attribute)) delete attribute;
}

// Infinity passes: an infinite curvature radius, for one, makes flat_angles write 0 throughout.
bool not_negative(double v) {
  return v >= 0.0 && !std::isnan(v);
}
}  // namespace

void KorGtFlatRegionOperator::add_input_surface(const KorBrFace* face, KorScMesh* mesh) {
  // Only the pointers are stored, so face and mesh must stay alive until perform_operation has
  // run.
  inputs_.push_back({face, mesh});
}

void KorGtFlatRegionOperator::set_input_disc(const Kor3dPoint& centre, double radius, KorScMesh* mesh) {
  disc_centre_ = centre;
  disc_radius_ = radius;
  disc_mesh_ = mesh;
}

// Drops inputs and results, but the type, ball radius, tolerances and the disc's centre and radius
// keep their values.
void KorGtFlatRegionOperator::clear() {
  inputs_.clear();
  disc_mesh_ = nullptr;
  max_distance_ = 0.0;
  min_direction_ = Kor3dVector();
}

// Checks the settings and dispatches by type: 0 writes flat angles, 1 scaled curvatures, 2
// projects the disc. Results are reset first, so a failed run doesn't show those of the run
// before. Type 2 needs no mesh on its inputs and returns before the ball radius is checked.
KorResult KorGtFlatRegionOperator::perform_operation() {
  max_distance_ = 0.0;
  min_direction_ = Kor3dVector();
  if (type_ < 0 || type_ > 2) return KorResult::failure("KorGtFlatRegionOperator: unknown flat-region type");
  for (const Input& in : inputs_)
    if (!in.face || !in.face->geometry() || (type_ != 2 && !in.mesh))
      return KorResult::failure("KorGtFlatRegionOperator: an input without face, surface or mesh");
  if (type_ == 2) return disc();
  if (inputs_.empty()) return KorResult::failure("KorGtFlatRegionOperator: no input surface");
  if (!(ball_radius_ > 0.0) || !std::isfinite(ball_radius_))
    return KorResult::failure("KorGtFlatRegionOperator: the ball radius must be above 0");
  if (!not_negative(curvature_radius_) || !not_negative(zero_tolerance_))
    return KorResult::failure("KorGtFlatRegionOperator: negative curvature radius or zero-curvature tolerance");
  return type_ == 0 ? flat_angles() : curvatures();
}

// Gathers the vertices of all inputs before comparing any, so that neighbours across different
// faces count as well.
KorResult KorGtFlatRegionOperator::flat_angles() {
  // Every vertex with its face's normal.
  std::vector<Kor3dPoint> points;
  std::vector<Kor3dVector> normals;
  std::vector<KorScVertex*> vertices;
  for (const Input& in : inputs_) {
    const bool flip = in.face->orientation() == 1;
    KorScMeshVertexIterator it(in.mesh);
    for (it.reset(); !it.done(); it.next()) {
      KorScVertex* v = it.current_item();
      kor_analysis::Curvature c;
      Kor3dVector n;
      // The surface's own normal comes first, the mesh normal second; a vertex with neither keeps
      // a zero vector, which the angle test below leaves out.
      if (kor_analysis::principal_curvatures(*in.face->geometry(), v->uv(), flip, c))
        n = c.normal;
      else if (v->has_normal())
        n = v->normal().vector();
      points.push_back(v->point());
      normals.push_back(n);
      vertices.push_back(v);
    }
  }
  // The grid's cells are counted in integers: a vertex outside the model
  // space is refused before any is counted.
  Kor3dBBox box;
  for (const Kor3dPoint& p : points) {
    if (p.out_of_range())
      return KorResult::failure("KorGtFlatRegionOperator: a mesh vertex lies outside the model space");
    box.add(p);
  }
  // The cell has a lower bound so that a tiny ball can't split a wide model into too many cells: a
  // diagonal of 1000 gives at least 0.001. The search itself still uses the ball radius.
  const double cell = std::max(ball_radius_, box.diagonal().length() * 1e-6);
  if (!kor_analysis::PointGrid::fits(points, cell))
    return KorResult::failure("KorGtFlatRegionOperator: the meshes are too wide for the ball radius");
  const kor_analysis::PointGrid grid(points, cell);
  std::vector<int> near;
  for (std::size_t i = 0; i < points.size(); ++i) {
    grid.within(points[i], ball_radius_, near);
    // The largest angle is the smallest cosine (unit normals): one arc
    // cosine per vertex instead of one angle per neighbour.
    double cosine = 1.0, height = 0.0;
    const Kor3dVector& n = normals[i];
    const bool unit = n.sq_length() > 0.0;
    for (int j : near) {
      // Height of the neighbour above or below the tangent plane at this vertex.
      height = std::max(height, std::fabs((points[j] - points[i]) % n));
      if (unit && normals[j].sq_length() > 0.0) cosine = std::min(cosine, n % normals[j]);
    }
    // If all neighbours lie within curvature_radius_ of the tangent plane, the vertex counts as
    // flat whatever their normals say. The clamp keeps rounding just past 1 from turning the arc
    // cosine into NaN.
    put_value(vertices[i], height <= curvature_radius_ ? 0.0 : std::acos(std::clamp(cosine, -1.0, 1.0)));
  }
  return KorResult();
}

// Writes the ball radius times the absolute value of k1: radius 2 and curvature 0.1 give 0.2.
// Values under the zero tolerance, and vertices where no curvature can be computed, get 0.
KorResult KorGtFlatRegionOperator::curvatures() {
  for (const Input& in : inputs_) {
    KorScMeshVertexIterator it(in.mesh);
    for (it.reset(); !it.done(); it.next()) {
      KorScVertex* v = it.current_item();
      kor_analysis::Curvature c;
      double value = 0.0;
      if (kor_analysis::principal_curvatures(*in.face->geometry(), v->uv(), in.face->orientation() == 1, c)) {
        const double k = std::fabs(c.k1);
        value = k < zero_tolerance_ ? 0.0 : ball_radius_ * k;
      }
      put_value(v, value);
    }
  }
  return KorResult();
}

// Projects each disc vertex along its normal onto the nearest face and writes the angle between
// the two normals. Vertices without a normal or a hit get no value, unlike in the other two types.
KorResult KorGtFlatRegionOperator::disc() {
  if (!disc_mesh_) return KorResult::failure("KorGtFlatRegionOperator: no disc");
  // The nearest point of the faces on the line through p along n, either way.
  struct Hit {
    const KorBrFace* face = nullptr;
    KorUVPar uv;
    double distance = HUGE_VAL;
  };
  auto project = [&](const Kor3dPoint& p, const Kor3dVector& n) {
    Hit best;
    for (const Input& in : inputs_) {
      KorArray<KelCgLineSrfHit> hits;
      if (KelCgSrfIntersectLine(in.face->geometry(), Kor3dLine(p, n), 1e-9, hits).failed()) continue;
      for (const KelCgLineSrfHit& h : hits) {
        // The line parameter counts in lengths of n, so it is scaled to a true distance; the
        // absolute value admits hits on either side.
        const double d = std::fabs(h.s) * n.length();
        // The surface can reach beyond the face, so a hit counts only inside the face's own
        // region.
        if (d < best.distance && in.face->param_in_face(h.uv)) {
          best.distance = d;
          best.face = in.face;
          best.uv = h.uv;
        }
      }
    }
    return best;
  };
  Kor3dVector disc_normal;
  KorScMeshVertexIterator it(disc_mesh_);
  for (it.reset(); !it.done(); it.next()) {
    KorScVertex* v = it.current_item();
    if (!v->has_normal()) continue;
    const Kor3dVector n = v->normal().vector();
    // The first non-zero vertex normal stands for the whole disc when its centre is projected
    // below.
    if (disc_normal.sq_length() == 0.0) disc_normal = n;
    const Hit hit = project(v->point(), n);
    if (!hit.face) continue;
    // Recorded before the face normal is asked for, so a hit counts towards the distance even
    // where no angle can be written.
    max_distance_ = std::max(max_distance_, hit.distance);
    Kor3dVector face_normal;
    if (!hit.face->geometry()->normal(hit.uv, face_normal)) continue;
    // The absolute value ignores which way the face normal points, so angles run from 0 to a
    // quarter turn.
    put_value(v, std::acos(std::clamp(std::fabs(face_normal % n), 0.0, 1.0)));
  }
  // The direction stays zero when no vertex had a normal or the line through the centre misses the
  // faces.
  if (disc_normal.sq_length() > 0.0) {
    const Hit centre = project(disc_centre_, disc_normal);
    kor_analysis::Curvature c;
    if (centre.face && kor_analysis::principal_curvatures(*centre.face->geometry(), centre.uv, false, c))
      min_direction_ = c.d2;
  }
  return KorResult();
}
