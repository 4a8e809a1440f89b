// ScTesselationFactory and ScTriangleMesh: settings, the conversion of a
// surface or face into the meshing core's domain (uv box, trimming loops of
// surface curves, exact inside test), and the mesh with its uv and normals.
#include "ScTesselationFactory.h"

#include <cmath>
#include <limits>
#include <utility>

#include "KorBrDirEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrSurfaceCurve.h"
#include "KorCgSurface.h"
#include "KorJournal.h"
#include "KorScMesh.h"
#include "KorScScan.h"
#include "ScTriangulator.h"

// Turns a surface or face into a triangle mesh in three steps: the stored settings are checked,
// the entity is described as a uv domain, and the meshing core's raw triangles are copied into a
// ScTriangleMesh, with uv and normals if asked for. The other tessellation entry points all go
// through tesselate(entity, mesh); those for kernel meshes then copy its result with
// copy_to_kernel_mesh. Setters only store values, so a bad mode, step count or tolerance shows up
// at the next tessellation. The outcome is kept in last_, while the test failure switch is shared
// by all factories.
KOR_DEFINE_TYPE(ScTriangleMesh);

// ---- ScTriangleMesh

bool ScTriangleMesh::triangle(std::size_t t, int& a, int& b, int& c) const {
  if (t >= n_triangles()) return false;
  a = indices_[3 * t];
  b = indices_[3 * t + 1];
  c = indices_[3 * t + 2];
  return true;
}

// Half the length of the cross product of two edge vectors is a triangle's area: edges (2,0,0) and
// (0,1,0) give (0,0,2), so the area is 1. An empty mesh gives 0.
double ScTriangleMesh::area() const {
  double sum = 0.0;
  for (std::size_t t = 0; t < n_triangles(); ++t) {
    const Kor3dPoint& a = positions_[indices_[3 * t]];
    const Kor3dPoint& b = positions_[indices_[3 * t + 1]];
    const Kor3dPoint& c = positions_[indices_[3 * t + 2]];
    sum += 0.5 * ((b - a) * (c - a)).length();
  }
  return sum;
}

// Box of the vertices. It bounds the flat triangles too, but a curved surface may bulge out of it
// between vertices.
Kor3dBBox ScTriangleMesh::bbox() const {
  Kor3dBBox box;
  for (const Kor3dPoint& p : positions_) box.add(p);
  return box;
}

// The arrays are emptied together because has_uv and has_normals compare their sizes with the
// vertex count; leftovers could match a later mesh by chance.
void ScTriangleMesh::clear() {
  positions_.set_size(0);
  uvs_.set_size(0);
  normals_.set_size(0);
  indices_.set_size(0);
  deviation_ = 0.0;
}

// The indices are stored as given, so the caller must pass indices of existing vertices: area()
// and copy_to_kernel_mesh use them directly as subscripts. Their order sets the side the triangle
// faces.
void ScTriangleMesh::add_triangle(int a, int b, int c) {
  indices_.append(a);
  indices_.append(b);
  indices_.append(c);
}

// ---- the test switch

namespace {

// Number of coming tessellations that will still fail; tesselate counts it down.
int g_pending_failures = 0;

// Result handed out while failures are pending. As a function-local static it is built on first
// use, whatever the order of static initialisation.
KorResult& injected_result() {
  static KorResult result;
  return result;
}

bool finite_positive(double value) {
  return std::isfinite(value) && value > 0.0;
}

}  // namespace

void ScTesselationFactory::fail_next(int count, const KorResult& result) {
  // A negative count acts as 0, and a call with 0 cancels failures still pending.
  g_pending_failures = count < 0 ? 0 : count;
  KorResult r = result;
  // A switch that is to make calls fail never hands out a success.
  if (!r.failed())
    r = KorResult::failure(result.message().is_empty() ? KorString("tessellation refused by the test failure switch")
                                                       : result.message());
  injected_result() = r;
}

int ScTesselationFactory::pending_failures() {
  return g_pending_failures;
}

// ---- settings

ScTesselationFactory::ScTesselationFactory(KorJournal* journal) : journal_(journal) {}

void ScTesselationFactory::set_tesselation_by_absolute_tolerance(double tolerance) {
  mode_ = ByAbsoluteTolerance;
  tolerance_ = tolerance;
}

void ScTesselationFactory::set_tesselation_by_relative_tolerance(double tolerance) {
  mode_ = ByRelativeTolerance;
  tolerance_ = tolerance;
}

// The tolerance is left alone, so going back to a tolerance mode through tesselation_mode is a
// matter of passing a new value.
void ScTesselationFactory::set_tesselation_by_isoparameter(int steps_u, int steps_v) {
  mode_ = ByIsoparameter;
  steps_u_ = steps_u;
  steps_v_ = steps_v;
}

// An unknown mode is stored as it is and refused by tesselate. The value is used by the two
// tolerance modes and ignored otherwise.
void ScTesselationFactory::set_tesselation_mode(int mode, double value) {
  mode_ = mode;
  if (mode == ByAbsoluteTolerance || mode == ByRelativeTolerance) tolerance_ = value;
}

void ScTesselationFactory::set_edge_length(double length) {
  edge_length_ = length;
}

// ---- tessellation

namespace {

// The domain of a face: its uv box and its loops of surface-curve pieces.
KorResult face_domain(const KorBrFace& face, sc_detail::Domain& domain) {
  const KorCgSurface* surface = face.geometry();
  if (!surface) return KorResult::failure("the face has no surface");
  domain.surface = surface;
  // A natural boundary takes precedence even if the face also has boundaries. This branch leaves
  // the loops and the inside test unset, so the domain is the surface's whole uv box.
  if (face.natural_boundary() || face.n_boundaries() == 0) {
    if (face.n_boundaries() == 0 && !face.natural_boundary()) {
      return KorResult::failure("the face has neither boundaries nor a natural boundary");
    }
    domain.uv_min = surface->uv_min();
    domain.uv_max = surface->uv_max();
    return KorResult::success();
  }
  // For a trimmed face the box comes from the face's own uv ranges, not from the whole surface.
  KorInterval ur, vr;
  KorResult r = face.get_uv_ranges(ur, vr);
  if (r.failed()) return r;
  domain.uv_min = KorUVPar(ur.start(), vr.start());
  domain.uv_max = KorUVPar(ur.end(), vr.end());
  for (std::size_t b = 0; b < face.n_boundaries(); ++b) {
    const KorBrBoundary* boundary = face.boundary(b);
    // A null boundary is skipped, whereas a null or empty loop below fails the whole face.
    if (!boundary) continue;
    for (std::size_t l = 0; l < boundary->n_loops(); ++l) {
      const KorBrLoop* loop = boundary->loop(l);
      if (!loop || loop->n_diredges() == 0) return KorResult::failure("a loop of the face has no directed edges");
      std::vector<sc_detail::UvPiece> pieces;
      for (std::size_t k = 0; k < loop->n_diredges(); ++k) {
        const KorBrDirEdge* de = loop->diredge(k);
        // The curve is requested for this very surface, so its uv values are in the same
        // parameters as the domain box.
        const KorBrSurfaceCurve* curve = de ? de->geometry(surface) : nullptr;
        if (!curve) return KorResult::failure("a directed edge of the face has no curve on the face's surface");
        const KorInterval range = de->interval();
        if (range.is_empty() || !std::isfinite(range.start()) || !std::isfinite(range.end())) {
          return KorResult::failure("a directed edge of the face has an empty parameter interval");
        }
        sc_detail::UvPiece piece;
        piece.uv = [curve](double t) { return curve->uv(t); };
        // A reversed edge is walked backwards so that the pieces follow the loop's direction: an
        // interval [0, 2] then runs from t = 2 to t = 0.
        piece.t_start = de->reversed_from_loop() ? range.end() : range.start();
        piece.t_end = de->reversed_from_loop() ? range.start() : range.end();
        pieces.push_back(std::move(piece));
      }
      domain.loops.push_back(std::move(pieces));
    }
  }
  // Reached when every boundary was null or had no loops.
  if (domain.loops.empty()) return KorResult::failure("the face has no loops");
  const KorBrFace* f = &face;
  // The lambda keeps a plain pointer to the face, as the pieces do to their curves, so the domain
  // must not outlive the face.
  domain.inside = [f](const KorUVPar& uv) { return f->param_in_face(uv); };
  return KorResult::success();
}

}  // namespace

// The result is not returned here; after a null, last_result() holds the reason.
ScTriangleMesh* ScTesselationFactory::tesselate_triangles(const KorObject* entity) {
  ScTriangleMesh* mesh = nullptr;
  tesselate(entity, mesh);
  return mesh;
}

// Vertices are created in mesh order, so a triangle index directly selects its kernel vertex. On
// failure the copy stops at once, and what was already added stays in the target.
KorResult ScTesselationFactory::copy_to_kernel_mesh(const ScTriangleMesh& triangles, KorScMesh& target) {
  KorArray<KorScVertex*> vertices;
  vertices.reserve(triangles.n_vertices());
  for (std::size_t i = 0; i < triangles.n_vertices(); ++i) {
    KorResult r;
    KorScVertex* v = target.create_vertex(triangles.position(i), &r);
    if (!v) return r;
    if (triangles.has_uv()) v->set_uv(triangles.uv(i));
    if (triangles.has_normals()) v->set_normal(Kor3dDirection(triangles.normal(i)));
    vertices.append(v);
  }
  KorArray<KorScVertex*> cycle(3);
  for (std::size_t t = 0; t < triangles.n_triangles(); ++t) {
    int a, b, c;
    triangles.triangle(t, a, b, c);
    cycle[0] = vertices[a];
    cycle[1] = vertices[b];
    cycle[2] = vertices[c];
    KorResult r;
    if (!target.create_face(cycle, &r)) return r;
  }
  return KorResult::success();
}

namespace {

// Tessellates into a new kernel mesh of type M, with uv on every vertex.
template <class M>
M* tesselate_into(ScTesselationFactory& factory, const KorObject* entity) {
  // The uv setting is forced on because copy_to_kernel_mesh can only pass on uv that the triangle
  // mesh carries; the caller's setting is put back right after the call.
  const bool uv = factory.uv_attribute_generation();
  factory.set_uv_attribute_generation(true);
  ScTriangleMesh* triangles = nullptr;
  KorResult r = factory.tesselate(entity, triangles);
  factory.set_uv_attribute_generation(uv);
  if (!triangles) return nullptr;
  auto* mesh = new M;
  KorResult copied = ScTesselationFactory::copy_to_kernel_mesh(*triangles, *mesh);
  delete triangles;
  // A partly filled kernel mesh is deleted rather than returned.
  if (copied.failed()) {
    delete mesh;
    return nullptr;
  }
  return mesh;
}

}  // namespace

KorScScan* ScTesselationFactory::tesselate(const KorObject* entity) {
  KorScScan* mesh = tesselate_into<KorScScan>(*this, entity);
  // A null mesh with a good last_ means that the tessellation worked and the copy failed, so the
  // failure is recorded here.
  if (!mesh && last_.ok()) last_ = KorResult::failure("the tessellation could not be copied into a kernel mesh");
  return mesh;
}

KorScMesh* ScTesselationFactory::tesselate_as_mesh(const KorObject* entity) {
  KorScMesh* mesh = tesselate_into<KorScMesh1>(*this, entity);
  if (!mesh && last_.ok()) last_ = KorResult::failure("the tessellation could not be copied into a kernel mesh");
  return mesh;
}

KorResult ScTesselationFactory::tesselate(const KorObject* entity, ScTriangleMesh*& mesh) {
  // Cleared first, so every failure path below leaves the pointer null.
  mesh = nullptr;
  // Tested before the entity, so even a call with a null entity uses up one pending failure.
  if (g_pending_failures > 0) {
    --g_pending_failures;
    return last_ = injected_result();
  }
  if (!entity) return last_ = KorResult::failure("no entity to tessellate");

  // Settings.
  sc_detail::Settings settings;
  switch (mode_) {
    case ByIsoparameter:
      if (steps_u_ < 1 || steps_v_ < 1) {
        return last_ = KorResult::failure("isoparametric steps must be at least 1 in both directions");
      }
      // Counts grid points, not cells: 999 x 999 steps need 1,000,000 points and just fit the
      // default limit, while 1000 x 1000 need 1,002,001 and are refused.
      if (static_cast<double>(steps_u_ + 1) * static_cast<double>(steps_v_ + 1) > static_cast<double>(max_vertices_)) {
        return last_ = KorResult::failure("isoparametric grid has more points than the vertex limit");
      }
      settings.mode = 0;
      settings.iso_u = steps_u_;
      settings.iso_v = steps_v_;
      break;
    case ByAbsoluteTolerance:
    case ByRelativeTolerance:
      if (!finite_positive(tolerance_)) return last_ = KorResult::failure("tessellation tolerance must be above 0");
      // Both tolerance modes use the core's mode 1. For the relative one the value set here is
      // still a fraction, replaced further down once the entity's box is known.
      settings.mode = 1;
      settings.tolerance = tolerance_;
      break;
    default:
      return last_ = KorResult::failure("unknown tessellation mode");
  }
  // Unlike a bad tolerance, an edge length that is NaN, infinite, zero or negative is no error; it
  // becomes 0, meaning no limit.
  if (std::isnan(edge_length_) || edge_length_ == std::numeric_limits<double>::infinity()) {
    settings.edge_length = 0.0;
  } else {
    settings.edge_length = edge_length_ > 0.0 ? edge_length_ : 0.0;
  }
  if (max_vertices_ < 3) return last_ = KorResult::failure("vertex limit below 3");
  settings.max_vertices = max_vertices_;

  // Domain.
  sc_detail::Domain domain;
  const auto* face = dynamic_cast<const KorBrFace*>(entity);
  const auto* surface = dynamic_cast<const KorCgSurface*>(entity);
  if (face) {
    KorResult r = face_domain(*face, domain);
    if (r.failed()) return last_ = r;
  } else if (surface) {
    if (!surface->is_valid()) return last_ = KorResult::failure("the surface is not valid");
    domain.surface = surface;
    domain.uv_min = surface->uv_min();
    domain.uv_max = surface->uv_max();
  } else {
    return last_ = KorResult::failure(KorString("cannot tessellate a ") + entity->class_name() +
                                      ": neither a surface nor a face");
  }
  if (mode_ == ByRelativeTolerance) {
    // The casts bring face and surface to their common base, since both branches of the
    // conditional need one type.
    const Kor3dBBox box =
        static_cast<const KorCgEntity*>(face ? static_cast<const KorCgEntity*>(face) : surface)->bbox();
    const double diagonal = box.diagonal().length();
    if (!finite_positive(diagonal)) {
      return last_ = KorResult::failure("relative tolerance of an entity without extent");
    }
    // A value of 0.01 with a diagonal of 5 gives an absolute tolerance of 0.05.
    settings.tolerance = tolerance_ * diagonal;
  }

  sc_detail::RawMesh raw;
  KorResult r = sc_detail::triangulate(domain, settings, raw);
  if (r.failed()) return last_ = r;

  // The mesh.
  auto* out = new ScTriangleMesh;
  // Governs both the triangle order and the sign of the normals below; the two must change
  // together, or triangles would face away from their vertex normals.
  const bool reversed = face && face->reversed_to_shell_normal();
  for (const Kor3dPoint& p : raw.xyz) out->add_vertex(p);
  for (std::size_t t = 0; t + 2 < raw.triangles.size(); t += 3) {
    // Swapping the last two corners turns the triangle over: (4, 5, 6) becomes (4, 6, 5).
    if (reversed) {
      out->add_triangle(raw.triangles[t], raw.triangles[t + 2], raw.triangles[t + 1]);
    } else {
      out->add_triangle(raw.triangles[t], raw.triangles[t + 1], raw.triangles[t + 2]);
    }
  }
  if (uvs_) {
    KorArray<KorUVPar> uv;
    uv.reserve(raw.uv.size());
    for (const KorUVPar& p : raw.uv) uv.append(p);
    out->set_uvs(std::move(uv));
  }
  if (normals_) {
    KorArray<Kor3dVector> normals(raw.uv.size());
    KorArray<bool> missing(raw.uv.size(), false);
    bool any_missing = false;
    for (std::size_t i = 0; i < raw.uv.size(); ++i) {
      Kor3dVector n;
      // A normal that is refused or not finite only marks the vertex, to be filled in from its
      // triangles afterwards.
      if (domain.surface->normal(raw.uv[i], n) && std::isfinite(n.length())) {
        normals[i] = reversed ? -n : n;
      } else {
        missing[i] = true;
        any_missing = true;
      }
    }
    if (any_missing) {
      // Where the surface normal vanishes (a pole), the mean of the adjacent
      // triangle normals (already in the face's orientation).
      for (std::size_t t = 0; t < out->n_triangles(); ++t) {
        int a, b, c;
        out->triangle(t, a, b, c);
        // Left unnormalised, the cross product is twice the triangle's area long, so larger
        // triangles weigh more in the mean: areas 2 and 1 contribute lengths 4 and 2.
        const Kor3dVector tn = (out->position(b) - out->position(a)) * (out->position(c) - out->position(a));
        for (int v : {a, b, c}) {
          if (missing[v]) normals[v] += tn;
        }
      }
      for (std::size_t i = 0; i < normals.size(); ++i) {
        if (missing[i]) normals[i].normalize();
      }
    }
    out->set_normals(std::move(normals));
  }
  out->set_deviation(raw.deviation);
  if (journal_) {
    *journal_ << "ScTesselationFactory::tesselate " << entity->class_name() << ": " << out->n_vertices()
              << " vertices, " << out->n_triangles() << " triangles, deviation " << raw.deviation << korEndExpr;
  }
  mesh = out;
  // Failures have already returned, so r is a success or a warning, and a warning reaches the
  // caller together with the mesh.
  return last_ = r;
}
