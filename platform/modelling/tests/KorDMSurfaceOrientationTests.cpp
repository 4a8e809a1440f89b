// Tests of map_surface_orientation_according_to_edges: every placement and
// running sense of the two wires on a planar and on a curved face, wires of
// several edges, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"
#include "KorDMSurfaceOrientation.h"
#include "KorGt.h"

namespace {

// A shell holding one face, and wires made from curves (owned).
struct FaceAndWires {
  std::unique_ptr<KorBrShell> shell;
  std::vector<std::unique_ptr<KorBrWire>> wires;

  explicit FaceAndWires(KorBrFace* face) {
    KorBrShell* raw = nullptr;
    EXPECT_TRUE(KorBr_CreateShell(face, raw).ok());
    shell.reset(raw);
  }
  const KorBrFace& face() const { return *shell->face(0); }
  // A wire through the points (straight edges from each to the next).
  KorBrWire* polyline(std::initializer_list<Kor3dPoint> points) {
    KorArray<KorCgCurve*> curves;
    const Kor3dPoint* prev = nullptr;
    for (const Kor3dPoint& p : points) {
      if (prev) curves.append(new KorCgLine(*prev, p - *prev, KorInterval(0.0, 1.0)));
      prev = &p;
    }
    return take(curves);
  }
  // A wire along the face's surface from corner slot a to corner slot b
  // (neighbours), as `pieces` isoparametric pieces.
  KorBrWire* side(int a, int b, int pieces = 1) {
    const KorCgSurface& s = *face().geometry();
    const KorUVPar pa = KorGt::corner_parameter(a, lo(), hi()), pb = KorGt::corner_parameter(b, lo(), hi());
    KorArray<KorCgCurve*> curves;
    for (int k = 0; k < pieces; ++k) {
      // Sampled as a fine polyline of lines, so that the running sense follows a -> b.
      const int n = 16;
      for (int i = 0; i < n; ++i) {
        const double t0 = (k + double(i) / n) / pieces, t1 = (k + double(i + 1) / n) / pieces;
        const Kor3dPoint p0 = s.position(KorUVPar::interpolate(pa, pb, t0));
        const Kor3dPoint p1 = s.position(KorUVPar::interpolate(pa, pb, t1));
        curves.append(new KorCgLine(p0, p1 - p0, KorInterval(0.0, 1.0)));
      }
    }
    return take(curves);
  }
  KorUVPar lo() const {
    KorInterval u, v;
    face().get_uv_ranges(u, v);
    return KorUVPar(u.start(), v.start());
  }
  KorUVPar hi() const {
    KorInterval u, v;
    face().get_uv_ranges(u, v);
    return KorUVPar(u.end(), v.end());
  }

 private:
  KorBrWire* take(KorArray<KorCgCurve*>& curves) {
    KorArray<KorBrWire*> made;
    EXPECT_TRUE(KorBr_CreateWires(curves, made, 1e-6, 0).ok());
    EXPECT_EQ(made.size(), 1u);
    for (std::size_t i = 0; i < made.size(); ++i) wires.emplace_back(made[i]);
    return made.size() ? made[0] : nullptr;
  }
};

// The corner slots next to slot c, and the one opposite.
int next_slot(int c) {
  return (c + 1) % 4;
}
int prev_slot(int c) {
  return (c + 3) % 4;
}

// Every placement: common corner c (4), which neighbour the U wire goes to
// (2), and the running sense of each wire (2 x 2).
void check_all_placements(FaceAndWires& setup, int pieces) {
  for (int c = 0; c < 4; ++c)
    for (int u_to_next = 0; u_to_next < 2; ++u_to_next)
      for (int u_rev = 0; u_rev < 2; ++u_rev)
        for (int v_rev = 0; v_rev < 2; ++v_rev) {
          const int ue = u_to_next ? next_slot(c) : prev_slot(c);
          const int ve = u_to_next ? prev_slot(c) : next_slot(c);
          KorBrWire* u = u_rev ? setup.side(ue, c, pieces) : setup.side(c, ue, pieces);
          KorBrWire* v = v_rev ? setup.side(ve, c, pieces) : setup.side(c, ve, pieces);
          int idx[4] = {9, 9, 9, 9};
          const KorResult r = map_surface_orientation_according_to_edges(setup.shell.get(), u, v, idx);
          SCOPED_TRACE(testing::Message() << "corner " << c << " u->" << ue << " rev " << u_rev << v_rev);
          EXPECT_TRUE(r.normal()) << r.message().c_str();
          EXPECT_EQ(idx[0], c);
          EXPECT_EQ(idx[1], ue);
          EXPECT_EQ(idx[2], ve);
          EXPECT_EQ(idx[3], (c + 2) % 4);
        }
}

TEST(SurfaceOrientation, PlanarFaceAllPlacements) {
  FaceAndWires setup(KorBrTest_make_planar_square(10.0));
  check_all_placements(setup, 1);
}

TEST(SurfaceOrientation, CurvedFaceWiresOfSeveralEdges) {
  FaceAndWires setup(KorBrTest_make_bicubic_face());
  check_all_placements(setup, 3);
}

TEST(SurfaceOrientation, KernelCornerOrderOnTheSquare) {
  // The square [0, 10]^2 in z = 0 with u along x and v along y: slot 0 at the
  // origin, 1 at (0, 10), 2 at (10, 10), 3 at (10, 0).
  FaceAndWires setup(KorBrTest_make_planar_square(10.0));
  struct Case {
    Kor3dPoint u_from, u_to, v_from, v_to;
    int expected[4];
  } cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {0, 10, 0}, {0, 3, 1, 2}},
      {{10, 10, 0}, {0, 10, 0}, {10, 0, 0}, {10, 10, 0}, {2, 1, 3, 0}},
      {{0, 10, 0}, {0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {1, 0, 2, 3}},
  };
  for (const Case& c : cases) {
    KorBrWire* u = setup.polyline({c.u_from, c.u_to});
    KorBrWire* v = setup.polyline({c.v_from, c.v_to});
    int idx[4];
    ASSERT_TRUE(map_surface_orientation_according_to_edges(setup.shell.get(), u, v, idx).normal());
    EXPECT_TRUE(std::equal(idx, idx + 4, c.expected));
  }
}

TEST(SurfaceOrientation, WireLeavingItsSideIsAWarning) {
  FaceAndWires setup(KorBrTest_make_planar_square(10.0));
  KorBrWire* u = setup.polyline({{0, 0, 0}, {5, 4, 0}, {10, 0, 0}});
  KorBrWire* v = setup.polyline({{0, 0, 0}, {0, 10, 0}});
  int idx[4];
  const KorResult r = map_surface_orientation_according_to_edges(setup.shell.get(), u, v, idx);
  EXPECT_TRUE(r.is_warning());
  EXPECT_EQ(idx[0], 0);
  EXPECT_EQ(idx[1], 3);
  EXPECT_EQ(idx[2], 1);
  EXPECT_EQ(idx[3], 2);
}

TEST(SurfaceOrientation, RefusalsLeaveEveryIndexUnset) {
  FaceAndWires setup(KorBrTest_make_planar_square(10.0));
  KorBrWire* side_u = setup.polyline({{0, 0, 0}, {10, 0, 0}});
  KorBrWire* side_v = setup.polyline({{0, 0, 0}, {0, 10, 0}});
  KorBrWire* opposite = setup.polyline({{0, 10, 0}, {10, 10, 0}});
  KorBrWire* inner = setup.polyline({{2, 2, 0}, {8, 2, 0}});
  KorBrWire* diagonal = setup.polyline({{0, 0, 0}, {10, 10, 0}});
  KorBrWire* half = setup.polyline({{0, 0, 0}, {5, 0, 0}});
  KorBrWire* near_miss = setup.polyline({{0, 0, 0.01}, {10, 0, 0}});
  KorBrShell empty_shell;
  KorBrWire empty_wire;
  struct Case {
    const char* name;
    const KorBrShell* shell;
    const KorBrWire* u;
    const KorBrWire* v;
  } cases[] = {
      {"no shell", nullptr, side_u, side_v},
      {"shell without face", &empty_shell, side_u, side_v},
      {"no U wire", setup.shell.get(), nullptr, side_v},
      {"no V wire", setup.shell.get(), side_u, nullptr},
      {"wire without edges", setup.shell.get(), &empty_wire, side_v},
      {"wires on opposite sides", setup.shell.get(), side_u, opposite},
      {"same side twice", setup.shell.get(), side_u, side_u},
      {"wire inside the face", setup.shell.get(), inner, side_v},
      {"diagonal wire", setup.shell.get(), diagonal, side_v},
      {"wire ending mid-side", setup.shell.get(), half, side_v},
      {"end beyond the corner tolerance", setup.shell.get(), near_miss, side_v},
  };
  for (const Case& c : cases) {
    int idx[4] = {7, 7, 7, 7};
    const KorResult r = map_surface_orientation_according_to_edges(c.shell, c.u, c.v, idx);
    EXPECT_TRUE(r.failed()) << c.name;
    EXPECT_FALSE(r.message().is_empty()) << c.name;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(idx[k], -1) << c.name;
  }
  EXPECT_TRUE(map_surface_orientation_according_to_edges(setup.shell.get(), side_u, side_v, nullptr).failed());
}

}  // namespace
