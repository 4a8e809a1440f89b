// The border computation of one body called directly: a direction that
// fails takes its own wires and curves with it and the earlier directions'
// wires are deleted too (nothing leaks: the sanitizer build checks), null
// lists give no wire, the chaining tolerance decides closing, and a closed
// wire starts on the first edge of the lowest-indexed entity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "BLXAssertionRecorder.h"
#include "BLXShadowBorderComputation.h"
#include "BLXShadowBorderParameters.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgPolygon.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorCgTestQuadrics.h"
#include "KorGtOperatorResultQualities.h"
#include "KorInterval.h"

namespace {
struct ComputationRun {
  KorArray<KorBrWire*> wires;
  KorArray<double> deviations;
  KorArray<Kor3dPoint> positions;
  KorGtOperatorResultQualities qualities;
  ~ComputationRun() {
    for (KorBrWire* w : wires) delete w;
  }
};

TEST(ShadowBorderComputation, FailedDirectionLeavesNoWireAndNothingLeaks) {
  BLXAssertionRecorder hooks;
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  DRXMathVector up(0, 0, 1), side(1, 0, 0);
  DRXListPtrDRXMathVector directions;
  directions.Append(&up);
  directions.Append(&side);
  DRXRawColldouble drafts;
  drafts.Append(0.0);
  drafts.Append(std::nan(""));  // the second direction cannot be traced
  BLXShadowBorderParameters parameters;
  ComputationRun run;
  const KorResult r =
      ComputeShadowBorderWires(entities, &directions, &drafts, 0.01, 0.1, 0, BLXApproximationParameters(), parameters,
                               signs, run.wires, run.deviations, run.positions, run.qualities, nullptr, nullptr);
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(run.wires.size(), 0u);
}

TEST(ShadowBorderComputation, NullListsGiveNoWire) {
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  BLXShadowBorderParameters parameters;
  ComputationRun run;
  EXPECT_TRUE(ComputeShadowBorderWires(entities, nullptr, nullptr, 0.01, 0.1, 0, BLXApproximationParameters(),
                                       parameters, signs, run.wires, run.deviations, run.positions, run.qualities,
                                       nullptr, nullptr)
                  .normal());
  EXPECT_EQ(run.wires.size(), 0u);
}

TEST(ShadowBorderComputation, TwoDirectionsGiveTheirWiresInDirectionOrder) {
  std::unique_ptr<KorBrFace> face(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  DRXMathVector up(0, 0, 1), side(1, 0, 0);
  DRXListPtrDRXMathVector directions;
  directions.Append(&up);
  directions.Append(&side);
  DRXRawColldouble drafts;
  drafts.Append(0.0);
  drafts.Append(0.0);
  BLXShadowBorderParameters parameters;
  ComputationRun run;
  ASSERT_TRUE(ComputeShadowBorderWires(entities, &directions, &drafts, 0.01, 0.1, 0, BLXApproximationParameters(),
                                       parameters, signs, run.wires, run.deviations, run.positions, run.qualities,
                                       nullptr, nullptr)
                  .ok());
  ASSERT_EQ(run.wires.size(), 2u);
  // The first lies in z = 0, the second in x = 0.
  const Kor3dPoint a = run.wires[0]->edge(0)->geometry()->position(0.5);
  const Kor3dPoint b = run.wires[1]->edge(0)->geometry()->position(0.5);
  EXPECT_NEAR(a.z(), 0.0, 1e-9);
  EXPECT_NEAR(b.x(), 0.0, 1e-9);
}

// A closed quadrilateral wire whose edges come from the given entities (three
// coincident planar squares, each its own trace entity). The corners sit at
// known surface parameters, so the expected start vertex follows from the
// construction: on the first edge whose entity comes first, the corner with
// the smaller u.
struct StartVertexCase {
  const char* name;
  int entityOfEdge[4];
  int expectedCorner;  // index into the corner table
};

void PrintTo(const StartVertexCase& c, std::ostream* os) {
  *os << c.name;
}

class ShadowBorderStartVertex : public ::testing::TestWithParam<StartVertexCase> {};

TEST_P(ShadowBorderStartVertex, ClosedWireStartsOnTheFirstEdgeOfTheLowestEntityAtTheSmallerU) {
  const StartVertexCase& c = GetParam();
  // Corner k at surface parameters (u, v); edge k runs from corner k to k + 1.
  const KorUVPar corners[4] = {KorUVPar(0.1, 0.05), KorUVPar(0.9, 0.5), KorUVPar(0.8, 0.1), KorUVPar(0.2, 0.9)};
  std::unique_ptr<KorBrFace> faces[3] = {std::unique_ptr<KorBrFace>(KorBrTest_make_planar_square(4.0)),
                                         std::unique_ptr<KorBrFace>(KorBrTest_make_planar_square(4.0)),
                                         std::unique_ptr<KorBrFace>(KorBrTest_make_planar_square(4.0))};
  KorArray<KorCgEntity*> entities{faces[0].get(), faces[1].get(), faces[2].get()};
  const KorCgSurface* plane = faces[0]->geometry();
  BLXShadowBorderCurveMap map;
  KorArray<KorBrEdge*> edges;
  KorBrEdge* previous = nullptr;
  for (int k = 0; k < 4; ++k) {
    KorArray<Kor3dPoint> points{plane->position(corners[k]), plane->position(corners[(k + 1) % 4])};
    KorCgCurve* curve = new KorCgPolygon(points);
    KorBrEdge* edge = MakeEdgeFromCurve(previous, curve, false, k == 3 ? edges[0]->start_vertex() : nullptr);
    ASSERT_NE(edge, nullptr);
    map.insert(edge->geometry(), entities[c.entityOfEdge[k]]);
    edges.append(edge);
    previous = edge;
  }
  std::unique_ptr<KorBrWire> wire(new KorBrWire(edges, 0.01, KorBrWire::Closed));
  ASSERT_EQ(wire->edge(3)->end_vertex(), wire->edge(0)->start_vertex());
  const KorBrVertex* start = FindClosedWireStartVertex(wire.get(), entities, map);
  ASSERT_NE(start, nullptr);
  EXPECT_LT(start->geometry().distance(plane->position(corners[c.expectedCorner])), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShadowBorderStartVertex,
    ::testing::Values(
        StartVertexCase{"Entities2100", {2, 1, 0, 0}, 3},   // third edge: corner 3 (u 0.2) before 2 (u 0.8)
        StartVertexCase{"Entities0012", {0, 0, 1, 2}, 0},   // first edge: corner 0 (u 0.1)
        StartVertexCase{"Entities2121", {2, 1, 2, 1}, 2}),  // second edge: corner 2 (u 0.8) before 1 (u 0.9)
    [](const ::testing::TestParamInfo<StartVertexCase>& info) { return std::string(info.param.name); });

// The silhouette of a sphere of radius 10 along (0, 0, 1) is the equator; on
// a sphere surface cut open by a thin slice in longitude it is one traced
// curve whose ends lie `gap` apart (measured on the surface, not taken from
// the tracing). The chaining tolerance is 0.1 with CloseWires, else ten point
// tolerances (1e-5).
struct GapCase {
  const char* name;
  unsigned char closeWires;
  bool closed;
};

void PrintTo(const GapCase& c, std::ostream* os) {
  *os << c.name;
}

class ShadowBorderGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(ShadowBorderGap, ChainEndingAFewHundredthsFromItsStart) {
  const GapCase& c = GetParam();
  const double gap = 0.05;
  KorCgSplineSurface* sphere = KorCgTest_make_sphere(Kor3dPoint(), 10.0);
  // The longitude parameter at which the equator point lies `gap` from the
  // seam point (bisection on the chord; u runs over [0, 4]).
  const Kor3dPoint seam = sphere->position(KorUVPar(0.0, 1.0));
  double lo = 0.0, hi = 0.1;
  for (int i = 0; i < 100; ++i) {
    const double mid = 0.5 * (lo + hi);
    (sphere->position(KorUVPar(mid, 1.0)).distance(seam) < gap ? lo : hi) = mid;
  }
  ASSERT_TRUE(sphere->trim_extend(KorInterval(lo, 4.0), KorInterval(0.0, 2.0)).ok());
  const Kor3dPoint cutStart = sphere->position(KorUVPar(lo, 1.0));
  const Kor3dPoint cutEnd = sphere->position(KorUVPar(4.0, 1.0));
  ASSERT_NEAR(cutStart.distance(cutEnd), gap, 1e-9);

  std::unique_ptr<KorBrFace> face(new KorBrFace(sphere, true));
  KorArray<KorCgEntity*> entities{face.get()};
  KorArray<int> signs{1};
  DRXMathVector up(0, 0, 1);
  DRXListPtrDRXMathVector directions;
  directions.Append(&up);
  DRXRawColldouble drafts;
  drafts.Append(0.0);
  BLXShadowBorderParameters parameters;
  parameters.CloseWires = c.closeWires;
  ComputationRun run;
  ASSERT_TRUE(ComputeShadowBorderWires(entities, &directions, &drafts, 0.001, 0.01, 1, BLXApproximationParameters(),
                                       parameters, signs, run.wires, run.deviations, run.positions, run.qualities,
                                       nullptr, nullptr)
                  .ok());
  ASSERT_EQ(run.wires.size(), 1u);
  const KorBrWire* wire = run.wires[0];
  ASSERT_GT(wire->n_edges(), 0u);
  const KorBrVertex* first = wire->is_forward(0) ? wire->edge(0)->start_vertex() : wire->edge(0)->end_vertex();
  const std::size_t last = wire->n_edges() - 1;
  const KorBrVertex* end = wire->is_forward(last) ? wire->edge(last)->end_vertex() : wire->edge(last)->start_vertex();
  if (c.closed) {
    EXPECT_EQ(wire->shape(), KorBrWire::Closed);
    EXPECT_EQ(first, end);
    EXPECT_GE(wire->vertex_tolerance(), gap - 0.002);
    // The joined vertex sits at the middle of the gap; some vertex of the
    // wire lies there (the wire may start elsewhere after rotation).
    const Kor3dPoint middle = (cutStart + cutEnd) * 0.5;
    double nearest = 1e300;
    for (std::size_t k = 0; k < wire->n_edges(); ++k)
      nearest = std::min(nearest, wire->edge(k)->start_vertex()->geometry().distance(middle));
    EXPECT_LT(nearest, 0.002);
  } else {
    EXPECT_NE(wire->shape(), KorBrWire::Closed);
    EXPECT_NE(first, end);
    EXPECT_NEAR(first->geometry().distance(end->geometry()), gap, 0.002);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowBorderGap,
                         ::testing::Values(GapCase{"CloseWiresCloses", 1, true},
                                           GapCase{"WithoutItStaysOpen", 0, false}),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return std::string(info.param.name); });

// Approximation per stored version, on two spheres (radius 10 and 5, one
// entity each) seen along (0, 0, 1): stored version 0 approximates every
// traced curve of each entity (one deviation entry per curve, that is per
// edge of the chained wires), later versions every chained wire (one entry
// per wire). Every approximated point stays within the reported largest
// deviation of its equator.
struct PerVersionCase {
  const char* name;
  unsigned char perEntity;
  unsigned char perWire;
  bool entryPerEdge;  // else one entry per wire
};

void PrintTo(const PerVersionCase& c, std::ostream* os) {
  *os << c.name;
}

class ShadowBorderApproximationPerVersion : public ::testing::TestWithParam<PerVersionCase> {};

TEST_P(ShadowBorderApproximationPerVersion, DeviationEntriesFollowWhatWasApproximated) {
  const PerVersionCase& c = GetParam();
  const double tolerance = 0.05;
  std::unique_ptr<KorBrFace> large(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 10.0), true));
  std::unique_ptr<KorBrFace> small(new KorBrFace(KorCgTest_make_sphere(Kor3dPoint(), 5.0), true));
  KorArray<KorCgEntity*> entities{large.get(), small.get()};
  KorArray<int> signs{1, 1};
  DRXMathVector up(0, 0, 1);
  DRXListPtrDRXMathVector directions;
  directions.Append(&up);
  DRXRawColldouble drafts;
  drafts.Append(0.0);
  BLXShadowBorderParameters parameters;
  parameters.ApproximateCurvesPerFace = c.perEntity;
  parameters.ApproximateWires = c.perWire;
  parameters.CloseWires = 0;
  BLXApproximationParameters approximation;
  approximation.SetApproxEnabled(true);
  approximation.SetToleranceEnabled(true);
  approximation.SetTolerance(tolerance);
  approximation.SetMaxOrderU(6);
  ComputationRun run;
  ASSERT_TRUE(ComputeShadowBorderWires(entities, &directions, &drafts, 0.001, 0.01, 0, approximation, parameters, signs,
                                       run.wires, run.deviations, run.positions, run.qualities, nullptr, nullptr)
                  .ok());
  ASSERT_GE(run.wires.size(), 2u);
  std::size_t edges = 0;
  for (const KorBrWire* wire : run.wires) edges += wire->n_edges();
  EXPECT_EQ(run.deviations.size(), c.entryPerEdge ? edges : run.wires.size());
  ASSERT_EQ(run.positions.size(), run.deviations.size());
  double largest = 0.0;
  for (double d : run.deviations) {
    EXPECT_GT(d, 0.0);
    EXPECT_LE(d, tolerance);
    largest = std::max(largest, d);
  }
  // Independent: the distance of the approximated curves from the equators.
  for (const KorBrWire* wire : run.wires)
    for (std::size_t k = 0; k < wire->n_edges(); ++k) {
      const KorBrEdge* edge = wire->edge(k);
      for (int i = 0; i <= 200; ++i) {
        const Kor3dPoint p =
            edge->geometry()->position(edge->start_param() + (edge->end_param() - edge->start_param()) * i / 200.0);
        const double rho = std::hypot(p.x(), p.y());
        const double off = std::min(std::hypot(rho - 10.0, p.z()), std::hypot(rho - 5.0, p.z()));
        EXPECT_LE(off, largest + 0.002);
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ShadowBorderApproximationPerVersion,
                         ::testing::Values(PerVersionCase{"Stored0CurvesPerEntity", 1, 0, true},
                                           PerVersionCase{"Stored1Wires", 0, 1, false}),
                         [](const ::testing::TestParamInfo<PerVersionCase>& info) {
                           return std::string(info.param.name);
                         });
}  // namespace
