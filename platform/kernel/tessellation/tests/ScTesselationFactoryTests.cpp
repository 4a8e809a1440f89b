// Tests of the tessellation of surfaces and faces: a trimmed face (a square
// with a circular hole, planar and curved) within the tolerance, vertices on
// the surface and inside the face, area convergence, isoparametric grids,
// normals and orientation, relative tolerance and edge length.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgSurface.h"
#include "KorJournalRecorder.h"
#include "KorScIterators.h"
#include "KorScMesh.h"
#include "KorScScan.h"
#include "ScTesselationFactory.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kHoleRadius = 0.25;

struct FaceDeleter {
  void operator()(KorBrFace* face) const { delete face; }
};
using FacePtr = std::unique_ptr<KorBrFace, FaceDeleter>;
using MeshPtr = std::unique_ptr<ScTriangleMesh>;

// The square with the hole on the curved bicubic surface of the fixtures
// (both over [0, 1]^2): a trimmed face on a curved surface.
FacePtr curved_face_with_hole() {
  FacePtr face(KorBrTest_make_square_with_hole(kHoleRadius));
  FacePtr bump(KorBrTest_make_bicubic_face());
  face->attach_geometry(bump->detach_geometry());
  return face;
}

// Largest distance between a mesh point and the surface point of the same
// (u, v), sampled at points of every triangle other than those the
// tessellation measures itself.
double sampled_deviation(const ScTriangleMesh& mesh, const KorCgSurfaceEval& surface) {
  static const double bary[][3] = {{0.1, 0.45, 0.45}, {0.45, 0.1, 0.45}, {0.45, 0.45, 0.1}, {0.2, 0.3, 0.5},
                                   {0.5, 0.2, 0.3},   {0.3, 0.5, 0.2},   {0.7, 0.2, 0.1},   {0.1, 0.7, 0.2},
                                   {0.2, 0.1, 0.7},   {0.4, 0.4, 0.2},   {0.05, 0.9, 0.05}, {0.35, 0.6, 0.05}};
  double worst = 0.0;
  for (std::size_t t = 0; t < mesh.n_triangles(); ++t) {
    int a, b, c;
    mesh.triangle(t, a, b, c);
    for (const auto& w : bary) {
      const KorUVPar uv(w[0] * mesh.uv(a).u() + w[1] * mesh.uv(b).u() + w[2] * mesh.uv(c).u(),
                        w[0] * mesh.uv(a).v() + w[1] * mesh.uv(b).v() + w[2] * mesh.uv(c).v());
      const Kor3dPoint p = Kor3dPoint(0, 0, 0) + mesh.position(a).vector() * w[0] + mesh.position(b).vector() * w[1] +
                           mesh.position(c).vector() * w[2];
      worst = std::max(worst, surface.position(uv).distance(p));
    }
  }
  return worst;
}

// Area of the surface over the face [0, 1]^2 minus the disk of the hole, by
// composite Simpson rules (the square in (u, v), the disk in polar form).
double reference_area(const KorCgSurfaceEval& s) {
  auto density = [&](double u, double v) {
    Kor3dVector du, dv;
    s.evaluate(KorUVPar(u, v), nullptr, &du, &dv);
    return (du * dv).length();
  };
  auto simpson_weight = [](int i, int n) { return (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0); };
  const int n = 200;
  double square = 0.0, disk = 0.0;
  for (int i = 0; i <= n; ++i) {
    for (int j = 0; j <= n; ++j) {
      const double w = simpson_weight(i, n) * simpson_weight(j, n);
      square += w * density(static_cast<double>(i) / n, static_cast<double>(j) / n);
      const double r = kHoleRadius * i / n, phi = 2.0 * kPi * j / n;
      disk += w * r * density(0.5 + r * std::cos(phi), 0.5 + r * std::sin(phi));
    }
  }
  square *= 1.0 / (9.0 * n * n);
  disk *= (kHoleRadius / n) * (2.0 * kPi / n) / 9.0;
  return square - disk;
}

// Checks that hold for every mesh of a face: vertices on the surface and in
// the face, uv and normals present, triangles facing the way of the normals.
void expect_sound_mesh(const ScTriangleMesh& mesh, const KorBrFace& face) {
  ASSERT_TRUE(mesh.has_uv());
  ASSERT_TRUE(mesh.has_normals());
  ASSERT_GT(mesh.n_triangles(), 0u);
  for (std::size_t i = 0; i < mesh.n_vertices(); ++i) {
    const KorUVPar& uv = mesh.uv(i);
    EXPECT_LE(mesh.position(i).distance(face.position(uv)), 1e-12) << "vertex " << i << " off the surface";
    EXPECT_TRUE(face.param_in_face(uv, nullptr, 1e-9))
        << "vertex " << i << " outside the face at (" << uv.u() << ", " << uv.v() << ")";
    Kor3dVector n;
    ASSERT_TRUE(face.oriented_normal(uv, n));
    EXPECT_NEAR((mesh.normal(i) - n).length(), 0.0, 1e-12);
  }
  for (std::size_t t = 0; t < mesh.n_triangles(); ++t) {
    int a, b, c;
    ASSERT_TRUE(mesh.triangle(t, a, b, c));
    ASSERT_TRUE(a != b && b != c && a != c);
    const Kor3dVector tn = (mesh.position(b) - mesh.position(a)) * (mesh.position(c) - mesh.position(a));
    ASSERT_GT(tn.length(), 0.0) << "degenerate triangle " << t;
    EXPECT_GT(tn % (mesh.normal(a) + mesh.normal(b) + mesh.normal(c)), 0.0) << "triangle " << t << " faces away";
  }
}

ScTesselationFactory factory_with(double tolerance) {
  ScTesselationFactory f;
  f.set_tesselation_by_absolute_tolerance(tolerance);
  f.set_uv_attribute_generation(true);
  f.set_normal_generation(true);
  return f;
}

TEST(ScTesselationFactory, PlanarSquareWithHoleWithinToleranceAndAreaConverges) {
  FacePtr face(KorBrTest_make_square_with_hole(kHoleRadius));
  const double exact = 1.0 - kPi * kHoleRadius * kHoleRadius;
  double previous_error = 1.0;
  for (double tolerance : {1e-2, 1e-3, 1e-4, 1e-5}) {
    ScTesselationFactory f = factory_with(tolerance);
    MeshPtr mesh(f.tesselate_triangles(face.get()));
    ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
    EXPECT_TRUE(f.last_result().normal());
    expect_sound_mesh(*mesh, *face);
    EXPECT_LE(mesh->deviation(), tolerance);
    EXPECT_LE(sampled_deviation(*mesh, *face), tolerance);
    // The hole is polygonised inside the circle: the mesh area exceeds the
    // exact area by less than the area between circle and chords (each chord
    // within the tolerance of its arc).
    const double error = mesh->area() - exact;
    EXPECT_GE(error, -1e-12);
    EXPECT_LE(error, 2.0 * kPi * kHoleRadius * tolerance) << tolerance;
    EXPECT_LT(error, previous_error) << tolerance;
    previous_error = error;
  }
  EXPECT_LT(previous_error, 1e-5);
}

TEST(ScTesselationFactory, CurvedTrimmedFaceWithinToleranceAndAreaConverges) {
  FacePtr face = curved_face_with_hole();
  const double exact = reference_area(*face);
  double previous_error = 1.0;
  for (double tolerance : {1e-2, 1e-3, 1e-4}) {
    ScTesselationFactory f = factory_with(tolerance);
    MeshPtr mesh(f.tesselate_triangles(face.get()));
    ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
    EXPECT_TRUE(f.last_result().normal()) << f.last_result().message().c_str();
    expect_sound_mesh(*mesh, *face);
    EXPECT_LE(mesh->deviation(), tolerance);
    EXPECT_LE(sampled_deviation(*mesh, *face), tolerance);
    const double error = std::fabs(mesh->area() - exact);
    EXPECT_LT(error, previous_error) << tolerance;
    previous_error = error;
  }
  EXPECT_LT(previous_error, 2e-4);
}

TEST(ScTesselationFactory, HoleBoundaryPointsLieOnTheCircle) {
  FacePtr face(KorBrTest_make_square_with_hole(kHoleRadius));
  ScTesselationFactory f = factory_with(1e-3);
  MeshPtr mesh(f.tesselate_triangles(face.get()));
  ASSERT_NE(mesh, nullptr);
  std::size_t on_circle = 0;
  for (std::size_t i = 0; i < mesh->n_vertices(); ++i) {
    const double r = std::hypot(mesh->uv(i).u() - 0.5, mesh->uv(i).v() - 0.5);
    EXPECT_GE(r, kHoleRadius - 1e-12);
    if (std::fabs(r - kHoleRadius) <= 1e-12) ++on_circle;
  }
  // A chord within 1e-3 of a circle of radius 0.25 spans at most about 0.18
  // radians: at least 35 points on the hole.
  EXPECT_GE(on_circle, 35u);
}

TEST(ScTesselationFactory, UntrimmedSurfaceAndNaturalFace) {
  FacePtr natural(KorBrTest_make_bicubic_face());
  const KorCgSurface* surface = natural->geometry();
  for (const KorObject* entity :
       {static_cast<const KorObject*>(surface), static_cast<const KorObject*>(natural.get())}) {
    ScTesselationFactory f = factory_with(1e-3);
    MeshPtr mesh(f.tesselate_triangles(entity));
    ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
    EXPECT_LE(sampled_deviation(*mesh, *surface), 1e-3);
    // The corners of the uv box are vertices.
    int corners = 0;
    for (std::size_t i = 0; i < mesh->n_vertices(); ++i) {
      const KorUVPar& uv = mesh->uv(i);
      const bool u_end = uv.u() == surface->uv_min().u() || uv.u() == surface->uv_max().u();
      const bool v_end = uv.v() == surface->uv_min().v() || uv.v() == surface->uv_max().v();
      corners += u_end && v_end;
    }
    EXPECT_EQ(corners, 4);
  }
}

struct IsoCase {
  int steps_u;
  int steps_v;
};

TEST(ScTesselationFactory, IsoparametricGridOfAnUntrimmedSurface) {
  FacePtr square(KorBrTest_make_planar_square(2.0));
  for (const IsoCase& c : {IsoCase{2, 8}, IsoCase{1, 1}, IsoCase{5, 3}}) {
    ScTesselationFactory f;
    f.set_tesselation_by_isoparameter(c.steps_u, c.steps_v);
    f.set_uv_attribute_generation(true);
    MeshPtr mesh(f.tesselate_triangles(square.get()));
    ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
    EXPECT_EQ(mesh->n_vertices(), static_cast<std::size_t>((c.steps_u + 1) * (c.steps_v + 1)));
    EXPECT_EQ(mesh->n_triangles(), static_cast<std::size_t>(2 * c.steps_u * c.steps_v));
    for (std::size_t i = 0; i < mesh->n_vertices(); ++i) {
      const double iu = mesh->uv(i).u() * c.steps_u, iv = mesh->uv(i).v() * c.steps_v;
      EXPECT_NEAR(iu, std::round(iu), 1e-12);
      EXPECT_NEAR(iv, std::round(iv), 1e-12);
    }
    EXPECT_NEAR(mesh->area(), 4.0, 1e-12);
  }
}

// Kernel meshes of a curved surface carry the (u, v) of every vertex, for
// the grid of 2 x 8 cells and for the coarsest relative tolerance alike.
TEST(ScTesselationFactory, KernelMeshVerticesOfASurfaceSitAtTheirUv) {
  FacePtr natural(KorBrTest_make_bicubic_face());
  const KorCgSurface* surface = natural->geometry();
  for (int setting = 0; setting < 2; ++setting) {
    ScTesselationFactory f(nullptr);
    if (setting == 0)
      f.set_tesselation_by_isoparameter(2, 8);
    else
      f.set_tesselation_mode(2, 8.0);
    std::unique_ptr<KorScScan> scan(f.tesselate(surface));
    ASSERT_NE(scan, nullptr) << f.last_result().message().c_str();
    if (setting == 0) {
      EXPECT_EQ(scan->n_vertices(), 27u);
    }
    EXPECT_GE(scan->n_vertices(), 4u);
    for (KorScMeshVertexIterator it(scan.get()); !it.done(); it.next()) {
      const KorScVertex* v = it.current_item();
      ASSERT_TRUE(v->has_uv());
      EXPECT_LE(v->point().distance(surface->position(v->uv())), 1e-12);
    }
  }
}

TEST(ScTesselationFactory, IsoparametricGridOfATrimmedFace) {
  FacePtr face(KorBrTest_make_square_with_hole(kHoleRadius));
  ScTesselationFactory f;
  f.set_tesselation_by_isoparameter(8, 8);
  f.set_uv_attribute_generation(true);
  f.set_normal_generation(true);
  MeshPtr mesh(f.tesselate_triangles(face.get()));
  ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
  expect_sound_mesh(*mesh, *face);
  // Grid points well inside the face are vertices; none lies in the hole.
  std::size_t grid_points = 0;
  for (std::size_t i = 0; i < mesh->n_vertices(); ++i) {
    const double iu = mesh->uv(i).u() * 8, iv = mesh->uv(i).v() * 8;
    if (std::fabs(iu - std::round(iu)) < 1e-12 && std::fabs(iv - std::round(iv)) < 1e-12) ++grid_points;
  }
  EXPECT_GE(grid_points, 60u);  // 81 grid points, 9 of them in or next to the hole
  // Boundary chords span at most one cell (1/8): the circle has at least
  // 2 pi 0.25 / 0.125 points.
  EXPECT_GE(mesh->n_vertices(), grid_points + 12);
}

TEST(ScTesselationFactory, OrientationOneReversesNormalsAndWinding) {
  FacePtr face = curved_face_with_hole();
  ScTesselationFactory f = factory_with(1e-3);
  MeshPtr forward(f.tesselate_triangles(face.get()));
  ASSERT_TRUE(face->set_orientation(1).ok());
  MeshPtr backward(f.tesselate_triangles(face.get()));
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(backward, nullptr);
  expect_sound_mesh(*backward, *face);
  ASSERT_EQ(forward->n_vertices(), backward->n_vertices());
  for (std::size_t i = 0; i < forward->n_vertices(); ++i) {
    EXPECT_NEAR((forward->normal(i) + backward->normal(i)).length(), 0.0, 1e-12);
  }
  // Face normal and surface normal point up (+z) for orientation 0.
  Kor3dVector n;
  ASSERT_TRUE(face->normal(KorUVPar(0.1, 0.1), n));
  EXPECT_GT(n.z(), 0.0);
  EXPECT_GT(forward->normal(0).z(), 0.0);
}

TEST(ScTesselationFactory, OnlyTheRequestedVertexDataIsGenerated) {
  FacePtr face(KorBrTest_make_planar_square());
  ScTesselationFactory f;
  f.set_tesselation_by_absolute_tolerance(0.1);
  MeshPtr bare(f.tesselate_triangles(face.get()));
  ASSERT_NE(bare, nullptr);
  EXPECT_FALSE(bare->has_uv());
  EXPECT_FALSE(bare->has_normals());
  f.set_uv_attribute_generation(true);
  MeshPtr with_uv(f.tesselate_triangles(face.get()));
  EXPECT_TRUE(with_uv->has_uv());
  EXPECT_FALSE(with_uv->has_normals());
}

TEST(ScTesselationFactory, RelativeToleranceScalesWithTheFace) {
  FacePtr face = curved_face_with_hole();
  const double diagonal = face->bbox().diagonal().length();
  ScTesselationFactory f;
  f.set_tesselation_mode(ScTesselationFactory::ByRelativeTolerance, 1e-3);
  f.set_uv_attribute_generation(true);
  EXPECT_EQ(f.tesselation_mode(), 2);
  MeshPtr mesh(f.tesselate_triangles(face.get()));
  ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
  EXPECT_LE(sampled_deviation(*mesh, *face), 1e-3 * diagonal);

  // The same relative tolerance on a face ten times larger gives the same
  // mesh topology.
  FacePtr small(KorBrTest_make_planar_square(1.0));
  FacePtr large(KorBrTest_make_planar_square(10.0));
  f.set_edge_length(0.0);
  MeshPtr a(f.tesselate_triangles(small.get()));
  MeshPtr b(f.tesselate_triangles(large.get()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->n_triangles(), b->n_triangles());
}

TEST(ScTesselationFactory, EdgeLengthLimitsEveryEdge) {
  FacePtr face(KorBrTest_make_square_with_hole(kHoleRadius));
  for (double length : {0.3, 0.05}) {
    ScTesselationFactory f = factory_with(0.01);
    f.set_edge_length(length);
    MeshPtr mesh(f.tesselate_triangles(face.get()));
    ASSERT_NE(mesh, nullptr);
    double longest = 0.0;
    for (std::size_t t = 0; t < mesh->n_triangles(); ++t) {
      int v[3];
      mesh->triangle(t, v[0], v[1], v[2]);
      for (int k = 0; k < 3; ++k)
        longest = std::max(longest, mesh->position(v[k]).distance(mesh->position(v[(k + 1) % 3])));
    }
    EXPECT_LE(longest, length);
    EXPECT_GT(longest, 0.4 * length);
    expect_sound_mesh(*mesh, *face);
  }
}

TEST(ScTesselationFactory, FacesOfTheUnitCubeCoverItsSurface) {
  std::unique_ptr<KorBrShell> cube(KorBrTest_make_unit_cube());
  ASSERT_EQ(cube->n_faces(), 6u);
  ScTesselationFactory f = factory_with(1e-3);
  double area = 0.0;
  Kor3dVector normal_sum;
  for (std::size_t i = 0; i < cube->n_faces(); ++i) {
    MeshPtr mesh(f.tesselate_triangles(cube->face(i)));
    ASSERT_NE(mesh, nullptr) << f.last_result().message().c_str();
    expect_sound_mesh(*mesh, *cube->face(i));
    area += mesh->area();
    // Outward normals: the face's normal points away from the cube's centre.
    const Kor3dPoint centre(0.5, 0.5, 0.5);
    EXPECT_GT(mesh->normal(0) % (mesh->position(0) - centre), 0.0) << "face " << i;
    normal_sum += mesh->normal(0);
  }
  EXPECT_NEAR(area, 6.0, 1e-12);
  EXPECT_NEAR(normal_sum.length(), 0.0, 1e-12);
}

TEST(ScTesselationFactory, JournalReceivesOneLinePerTessellation) {
  KorJournalRecorder journal;
  ScTesselationFactory f(&journal);
  f.set_tesselation_by_isoparameter(2, 8);
  FacePtr face(KorBrTest_make_planar_square());
  MeshPtr mesh(f.tesselate_triangles(face.get()));
  ASSERT_NE(mesh, nullptr);
  const auto lines = journal.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ScTesselationFactory::tesselate KorBrFace: 27 vertices, 32 triangles, deviation 0");
}

TEST(ScTesselationFactory, KernelMeshOfATrimmedFace) {
  FacePtr face(KorBrTest_make_square_with_hole(kHoleRadius));
  ScTesselationFactory f;
  f.set_tesselation_by_absolute_tolerance(1e-3);
  f.set_normal_generation(true);
  MeshPtr triangles(f.tesselate_triangles(face.get()));
  std::unique_ptr<KorScScan> scan(f.tesselate(face.get()));
  ASSERT_NE(triangles, nullptr);
  ASSERT_NE(scan, nullptr) << f.last_result().message().c_str();
  EXPECT_TRUE(scan->check().ok()) << scan->check().message().c_str();
  EXPECT_EQ(scan->n_vertices(), triangles->n_vertices());
  EXPECT_EQ(scan->n_faces(), triangles->n_triangles());
  // One face with one hole: V - E + F = 0, so every inner edge is shared.
  EXPECT_EQ(
      static_cast<long>(scan->n_vertices()) - static_cast<long>(scan->n_edges()) + static_cast<long>(scan->n_faces()),
      0);
  // Vertices in the same order, each with its (u, v) although uv generation
  // is off, and with its normal.
  std::size_t i = 0;
  for (KorScMeshVertexIterator it(scan.get()); !it.done(); it.next(), ++i) {
    KorScVertex* v = it.current_item();
    ASSERT_TRUE(v->has_uv());
    ASSERT_TRUE(v->has_normal());
    EXPECT_EQ(v->point(), triangles->position(i));
    EXPECT_LE(v->point().distance(face->position(v->uv())), 1e-12);
    EXPECT_TRUE(face->param_in_face(v->uv(), nullptr, 1e-9));
    EXPECT_NEAR(v->normal().z(), 1.0, 1e-12);
  }
  for (KorScMeshFaceIterator it(scan.get()); !it.done(); it.next()) EXPECT_EQ(it.current_item()->n_vertices(), 3u);

  f.set_normal_generation(false);
  std::unique_ptr<KorScMesh> plain(f.tesselate_as_mesh(face.get()));
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->isA(KorScMesh1::type_id()));
  EXPECT_FALSE(plain->first_vertex()->has_normal());
  EXPECT_TRUE(plain->first_vertex()->has_uv());
  EXPECT_FALSE(f.uv_attribute_generation());  // the setting is left as it was
}

TEST(ScTriangleMesh, CloneIsIndependent) {
  FacePtr face(KorBrTest_make_planar_square());
  ScTesselationFactory f = factory_with(0.1);
  MeshPtr mesh(f.tesselate_triangles(face.get()));
  ASSERT_NE(mesh, nullptr);
  MeshPtr copy(mesh->clone());
  EXPECT_EQ(copy->n_triangles(), mesh->n_triangles());
  EXPECT_EQ(copy->area(), mesh->area());
  mesh->clear();
  EXPECT_EQ(mesh->n_vertices(), 0u);
  EXPECT_GT(copy->n_vertices(), 0u);
  int a = -1, b = -1, c = -1;
  EXPECT_FALSE(copy->triangle(copy->n_triangles(), a, b, c));
  EXPECT_EQ(a, -1);
}

}  // namespace
