// Tests of the vertex grid (radius and nearest queries against brute force,
// frames, plane grids) and of region selections (box, view polygon, flags).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KorMeshTestSupport.h"
#include "KorSc.h"
#include "KorScIterators.h"
#include "KorScRegionSelection.h"
#include "KorScVertexGrid.h"

namespace {

// Fixture giving each test its own mesh of 500 vertices: 400 spread over a cube of side 10 and 100
// crowded into a cube of side 0.5 inside it, so that both sparse and dense regions are queried.
// The fixed seed makes a failure repeatable.
class KorScVertexGridQueries : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<double> spread(0.0, 10.0), cluster(4.0, 4.5);
    for (int i = 0; i < 400; ++i) mesh.create_vertex(Kor3dPoint(spread(random), spread(random), spread(random)));
    for (int i = 0; i < 100; ++i) mesh.create_vertex(Kor3dPoint(cluster(random), cluster(random), cluster(random)));
  }
  // Vertices within the radius by brute force, in mesh order; `plane`
  // measures in the x-y plane of `to_grid`.
  KorArray<KorScVertex*> brute(const Kor3dPoint& centre, double radius, const Kor3dTransform& to_grid,
                               bool plane = false) const {
    KorArray<KorScVertex*> out;
    KorScMeshVertexIterator it(&mesh);
    for (it.reset(); !it.done(); it.next()) {
      // Only the vertex is transformed, so `centre` must already be in grid coordinates.
      const Kor3dPoint p = to_grid.apply(it.current_item()->geometry());
      const double d = plane ? std::hypot(p.x() - centre.x(), p.y() - centre.y()) : p.distance(centre);
      // The radius is inclusive. Appending in walk order matters as well, because the tests
      // compare whole arrays and a grid returning the right vertices in another order would fail.
      if (d <= radius) out.append(it.current_item());
    }
    return out;
  }
  KorScMesh1 mesh{0};
};

TEST_F(KorScVertexGridQueries, RadiusQueriesMatchBruteForceInMeshOrder) {
  KorScMeshVertexIterator all(&mesh);
  KorScVertexGrid grid(3, mesh.bbox(), all, mesh.n_vertices(), 2.0, nullptr);
  EXPECT_FALSE(grid.has_transform());
  EXPECT_EQ(grid.n_vertices(), 500u);
  const Kor3dTransform identity;
  // The centres lie in the dense cluster, at a corner of the spread, near one side, and twice
  // outside. From (30, 30, 30) a radius of 2.5 reaches nothing, while 40 passes the near corner
  // (10, 10, 10), about 34.6 away, but not the far one at the origin, about 52 away.
  for (const Kor3dPoint& c : {Kor3dPoint(4.2, 4.2, 4.2), Kor3dPoint(0, 0, 0), Kor3dPoint(9.9, 2, 5),
                              Kor3dPoint(-3, 5, 5), Kor3dPoint(30, 30, 30)})
    for (double r : {0.0, 0.3, 1.0, 2.5, 40.0}) {
      KorArray<KorScVertex*> found;
      grid.find_vertices(c, r, found);
      EXPECT_EQ(found, brute(c, r, identity)) << c.x() << " " << r;
    }
  // A vertex exactly at the radius counts.
  KorScVertex* first = mesh.first_vertex();
  KorArray<KorScVertex*> at_edge;
  grid.find_vertices(first->geometry() + Kor3dVector(1.25, 0, 0), 1.25, at_edge);
  EXPECT_TRUE(at_edge.contains(first));
  KorArray<KorScVertex*> none;
  // A negative or NaN radius must match nothing. Both queries share one array, so the single check
  // below covers the two.
  grid.find_vertices(Kor3dPoint(5, 5, 5), -1.0, none);
  grid.find_vertices(Kor3dPoint(5, 5, 5), std::nan(""), none);
  EXPECT_TRUE(none.is_empty());
}

TEST_F(KorScVertexGridQueries, ClosestMatchesBruteForce) {
  KorScMeshVertexIterator all(&mesh);
  KorScVertexGrid grid(3, mesh.bbox(), all, mesh.n_vertices());
  for (const Kor3dPoint& p : {Kor3dPoint(4.2, 4.3, 4.4), Kor3dPoint(0.1, 9.9, 0.2), Kor3dPoint(-50, 3, 3)}) {
    KorScVertex* best = nullptr;
    double best_d = 0.0;
    KorScMeshVertexIterator it(&mesh);
    for (it.reset(); !it.done(); it.next()) {
      const double d = it.current_item()->geometry().distance(p);
      // The strict comparison keeps the earliest vertex in mesh order on a tie. The result is
      // compared by pointer, so the grid has to settle ties the same way.
      if (!best || d < best_d) {
        best = it.current_item();
        best_d = d;
      }
    }
    EXPECT_EQ(grid.find_closest(p), best);
  }
}

TEST_F(KorScVertexGridQueries, FrameAndPlaneGrid) {
  // The frame's axes are the model's z, x and y, with the origin at (5, 5, 5). In it the model
  // point (4.1, 4.4, 4.3) reads (-0.7, -0.9, -0.6). It only turns and shifts, so distances are
  // unchanged.
  const Kor3dCoordSys frame(Kor3dPoint(5, 5, 5), Kor3dVector(0, 0, 1), Kor3dVector(1, 0, 0), Kor3dVector(0, 1, 0));
  KorScMeshVertexIterator all(&mesh);
  KorScVertexGrid framed(3, mesh.bbox(), all, mesh.n_vertices(), 2.0, &frame);
  ASSERT_TRUE(framed.has_transform());
  const Kor3dPoint model_centre(4.1, 4.4, 4.3);
  // Queries on a framed grid take their centre in grid coordinates, so a model point has to pass
  // through transform() first.
  const Kor3dPoint centre = framed.transform().apply(model_centre);
  KorArray<KorScVertex*> found;
  framed.find_vertices(centre, 0.8, found);
  EXPECT_EQ(found, brute(centre, 0.8, framed.transform()));
  // Two empty arrays would also compare equal, so this makes sure that the comparison above had
  // something to compare.
  EXPECT_FALSE(found.is_empty());

  // With two dimensions, distance is measured in the frame's x-y plane alone and depth is ignored,
  // so a query collects a column of vertices. The walk `all` is handed over a second time without
  // a reset here, so building a grid must not depend on where the walk stands.
  KorScVertexGrid columns(2, mesh.bbox(), all, mesh.n_vertices(), 2.0, &frame);
  KorArray<KorScVertex*> column;
  columns.find_vertices(centre, 0.5, column);
  EXPECT_EQ(column, brute(centre, 0.5, columns.transform(), true));
  EXPECT_GT(column.size(), found.size() / 4);
}

TEST(KorScVertexGrid, BuiltPositionsAndEmptyGrids) {
  KorScMesh1 mesh(0);
  KorScVertex* a = mesh.create_vertex(Kor3dPoint(1, 1, 1));
  KorScVertex* b = mesh.create_vertex(Kor3dPoint(1, 1, 1));  // all points equal: a one-cell grid
  KorScMeshVertexIterator all(&mesh);
  // The count and the 0.0 are both zero although the mesh has two vertices, and the box has no
  // extent. The grid must still hold both vertices.
  KorScVertexGrid grid(3, mesh.bbox(), all, 0, 0.0, nullptr);
  a->set_geometry(Kor3dPoint(8, 8, 8));     // found where it was when the grid was built
  mesh.create_vertex(Kor3dPoint(1, 1, 1));  // added later: not found
  KorArray<KorScVertex*> found;
  grid.find_vertices(Kor3dPoint(1, 1, 1), 0.0, found);
  EXPECT_EQ(found, (KorArray<KorScVertex*>{a, b}));
  // Both vertices were built in at (1, 1, 1) and are equally far away; the first in mesh order is
  // returned.
  EXPECT_EQ(grid.find_closest(Kor3dPoint(9, 9, 9)), a);

  KorScMesh1 empty(0);
  // The temporary iterator is gone once this statement ends, so the queries below work only if the
  // grid keeps no reference to it.
  KorScVertexGrid void_grid(3, empty.bbox(), KorScMeshVertexIterator(&empty), 0);  // from a temporary walk
  found.clear();
  void_grid.find_vertices(Kor3dPoint(), 100.0, found);
  EXPECT_TRUE(found.is_empty());
  EXPECT_EQ(void_grid.find_closest(Kor3dPoint()), nullptr);
}

TEST(KorScRegionSelection, EverythingAndBox) {
  const KorScRegionSelection everything;
  EXPECT_TRUE(everything.is_selected(Kor3dPoint(1e5, -3, 2)));
  // The last flag inverts the selection, and the inverse of everything is nothing.
  EXPECT_FALSE(everything.is_selected(Kor3dPoint(0, 0, 0), true, true));
  // A point with a NaN coordinate is refused even by the selection that takes everything.
  EXPECT_FALSE(everything.is_selected(Kor3dPoint(std::nan(""), 0, 0)));

  const KorScRegionSelection box(Kor3dBBox(Kor3dPoint(0, 0, 0), Kor3dPoint(2, 2, 2)));
  // The third row lies 1e-9 beyond the face at x = 2 and still counts as on the border, so the
  // border has a small tolerance; 2.1 is clearly outside it.
  const struct {
    Kor3dPoint p;
    bool with_border;
    bool without_border;
  } cases[] = {{Kor3dPoint(1, 1, 1), true, true},
               {Kor3dPoint(2, 1, 1), true, false},
               {Kor3dPoint(2 + 1e-9, 1, 1), true, false},
               {Kor3dPoint(2.1, 1, 1), false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(box.is_selected(c.p, true, false), c.with_border) << c.p.x();
    EXPECT_EQ(box.is_selected(c.p, false, false), c.without_border) << c.p.x();
    // Inverting with the border included gives the exact complement: a border point counts as
    // inside and is therefore not picked.
    EXPECT_EQ(box.is_selected(c.p, true, true), !c.with_border) << c.p.x();
  }
}

TEST(KorScRegionSelection, ViewPolygonPicksAlongTheViewDirection) {
  // Looking along -x at the y-z plane through (3, 0, 0): an L-shaped lasso.
  const Kor3dCoordSys view(Kor3dPoint(3, 0, 0), Kor3dVector(0, 1, 0), Kor3dVector(0, 0, 1), Kor3dVector(1, 0, 0));
  // Polygon coordinates are taken along the view's first two axes, here model y and z. The lasso
  // is the square from 0 to 2 without its quarter above 1 in both, so (0, 1.5, 1.5) falls in the
  // notch and (0, 1.0, 1.5) on the edge from (1, 1) to (1, 2).
  const KorArray<KorUVPar> lasso{KorUVPar(0, 0), KorUVPar(2, 0), KorUVPar(2, 1),
                                 KorUVPar(1, 1), KorUVPar(1, 2), KorUVPar(0, 2)};
  const KorScRegionSelection region(view, lasso);
  EXPECT_TRUE(region.is_selected(Kor3dPoint(-100, 0.5, 1.5)));  // any depth
  EXPECT_TRUE(region.is_selected(Kor3dPoint(7, 1.5, 0.5)));
  EXPECT_FALSE(region.is_selected(Kor3dPoint(0, 1.5, 1.5)));              // in the notch
  EXPECT_TRUE(region.is_selected(Kor3dPoint(0, 1.0, 1.5), true, false));  // on the border
  EXPECT_FALSE(region.is_selected(Kor3dPoint(0, 1.0, 1.5), false, false));

  // Two corners enclose no area, so nothing is selected, not even the point halfway between them.
  const KorScRegionSelection too_small(view, KorArray<KorUVPar>{KorUVPar(0, 0), KorUVPar(1, 1)});
  EXPECT_FALSE(too_small.is_selected(Kor3dPoint(0, 0.5, 0.5)));
}

TEST(KorScRegionSelection, VerticesAndFacetsWithFlags) {
  KorScMesh1 mesh(0);
  KorArray<KorScVertex*> v = build_grid(mesh, 3, 1);  // vertices x = 0..3, y = 0, 1
  // Only the box face at x = 2 passes through mesh vertices, so the border flag decides about
  // those two alone.
  const KorScRegionSelection region(Kor3dBBox(Kor3dPoint(-1, -1, -1), Kor3dPoint(2, 2, 1)));
  KorScMeshVertexIterator vertices(&mesh);
  KorList<KorScVertex*> picked;
  region.select_vertices(vertices, picked, true, false);
  EXPECT_EQ(picked.size(), 6u);  // x = 0, 1, 2 (x = 2 on the border)
  picked.clear();
  region.select_vertices(vertices, picked, false, false);
  EXPECT_EQ(picked.size(), 4u);
  picked.clear();
  // Inverted with the border included, this leaves the two vertices at x = 3, the complement of
  // the six picked first.
  region.select_vertices(vertices, picked, true, true);
  EXPECT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[0], v[3]);

  KorScMeshFaceIterator faces(&mesh);
  KorList<KorScFace*> whole, touched, outside;
  // For facets the first flag decides whether partly covered ones count. The cells over x = 0..1
  // and 1..2 are whole, even with corners on the border. The cell over 2..3 meets the box only at
  // x = 2, so it is added when touching is enough, and it is also the one left when whole cells
  // are inverted.
  region.select_facets(faces, whole, false, false);
  region.select_facets(faces, touched, true, false);
  region.select_facets(faces, outside, false, true);
  EXPECT_EQ(whole.size(), 2u);
  EXPECT_EQ(touched.size(), 3u);
  EXPECT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0]->vertex(1), v[3]);
}

}  // namespace
