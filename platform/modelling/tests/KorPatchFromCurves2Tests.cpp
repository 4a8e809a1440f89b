// The modelling layer's patch from curves: the consistency codes from real
// input (one case per code group), the corner values it writes, the
// alternatives, the result face with its dependency records and edge
// deviations confirmed by the test library's own measurement, and the
// failure switch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorCgLine.h"
#include "KorCgSurface.h"
#include "KorCgTestContinuity.h"
#include "KorObjectDependency.h"
#include "KorPatchFromCurves.h"
#include "KorPatchFromCurves2.h"

namespace {
// A model of containers for one run: four edge and four support containers, result and temporary.
struct PatchModel {
  // Edges start as null, meaning no edge given, while the supports are present but empty from the
  // start. Both arrays are plain pointers into owned, where slots 0 to 3 hold the edges and 4 to 7
  // the supports.
  KorBtContainer* edges[4] = {nullptr, nullptr, nullptr, nullptr};
  KorBtContainer* supports[4];
  KorBtContainer result, temporary;
  KorObjectDependency recorder;
  std::unique_ptr<KorBtContainer> owned[8];

  PatchModel() {
    for (int k = 0; k < 4; ++k) {
      owned[4 + k] = std::make_unique<KorBtContainer>();
      supports[k] = owned[4 + k].get();
    }
  }
  // Replaces the container of slot k and destroys the former one, so it has to be called before
  // Make, which passes on the pointers of that moment. A null entity gives an empty container,
  // which is not the same as a null edge.
  void Edge(int k, KorCgEntity* entity) {
    owned[k] = std::make_unique<KorBtContainer>();
    if (entity) owned[k]->add_member(entity);
    edges[k] = owned[k].get();
  }
  // The operator works on this model's containers and recorder, so the model must outlive it. The
  // default angle of 0.0174533 rad is about one degree.
  std::unique_ptr<KorPatchFromCurves2> Make(double gap = 1e-3, double angle = 0.0174533) {
    auto op = std::make_unique<KorPatchFromCurves2>(1, 3, &recorder, &result, &temporary, edges[0], edges[1], edges[2],
                                                    edges[3], supports[0], supports[1], supports[2], supports[3]);
    op->set_tolerance(gap, angle, 0.0, 0.0);
    return op;
  }
};

// The second argument is the full span from a to b, not a unit direction: its length sets how long
// the line is. The caller takes ownership, normally by passing it to Edge or add_member.
KorCgLine* Line(const Kor3dPoint& a, const Kor3dPoint& b) {
  return new KorCgLine(a, b - a);
}

// The square (0,0)-(2,0)-(2,2)-(0,2) in z = 0, with optional changes per case.
void Square(PatchModel& m, int edges = 4) {
  const Kor3dPoint p[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  // The modulo closes the loop: edge 3 runs from p[3] back to p[0]. With edges = 0 nothing is set
  // and the case supplies its own.
  for (int k = 0; k < edges; ++k) m.Edge(k, Line(p[k], p[(k + 1) % 4]));
}

struct Outcome {
  bool ok;
  int error;
  double g0[4], g1[4], t1[4];
  Kor3dPoint corners[4];
  int alternative;
};

// Runs the consistency check and gathers its output. Null transitions stand for none on all four
// edges. The alternative goes in as the request and comes back as the value the operator settled
// on.
Outcome Check(KorPatchFromCurves2& op, const int transitions[4] = nullptr, bool adapt = true, int alternative = 0,
              bool next = false) {
  static const int none[4] = {0, 0, 0, 0};
  const bool off[4] = {false, false, false, false};
  Outcome o{};
  o.alternative = alternative;
  o.ok = op.input_consistent(transitions ? transitions : none, off, off, adapt, o.g0, o.g1, o.t1, o.corners,
                             o.alternative, next, o.error);
  return o;
}

TEST(PatchFromCurves2Kernel, SquareIsConsistentAndGivesItsPlane) {
  PatchModel m;
  Square(m);
  auto op = m.Make();
  const Outcome o = Check(*op);
  ASSERT_TRUE(o.ok) << o.error;
  // Exact comparison works because the coordinates are small integers, which doubles represent
  // without rounding.
  EXPECT_EQ(o.corners[0].distance(Kor3dPoint(0, 0, 0)), 0.0);
  EXPECT_EQ(o.corners[2].distance(Kor3dPoint(2, 2, 0)), 0.0);
  double g0[4], g1[4], g2[4], g3[4];
  Kor3dPoint p0[4], p1[4], p2[4], p3[4];
  ASSERT_TRUE(op->make_result(g0, g1, g2, g3, p0, p1, p2, p3).ok());
  ASSERT_EQ(m.result.size(), 1u);
  auto* shell = dynamic_cast<KorBrShell*>(m.result.member(0));
  ASSERT_NE(shell, nullptr);
  ASSERT_EQ(shell->n_faces(), 1u);
  const KorCgSurface* s = shell->face(0)->geometry();
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 6; ++j) EXPECT_NEAR(s->position(KorUVPar(i / 6.0, j / 6.0)).z(), 0.0, 1e-9);
  for (int k = 0; k < 4; ++k) {
    EXPECT_LT(g0[k], 1e-9);
    const auto* line = static_cast<const KorCgLine*>(m.edges[k]->member(0));
    // Measures the boundary independently of g0, so a wrong deviation reported by the operator
    // cannot hide a wrong face.
    EXPECT_LT(KorCgTest_boundary_distance(*s, k, *line, 9), 1e-9);
  }
  // One generation record per edge, each toward the face.
  ASSERT_EQ(m.recorder.n_records(), 4u);
  for (std::size_t r = 0; r < 4; ++r) {
    EXPECT_EQ(m.recorder.record(r).target, shell->face(0));
    EXPECT_EQ(m.recorder.record(r).type, KorObjectDependency::Generation);
  }
}

// The name selects the branch in the test, so it must match a string there exactly; a misspelt one
// would run with no edges at all. A name containing "approximation" also switches the
// approximation on.
struct CodeCase {
  const char* name;
  int expected;
};

// Googletest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << c.name;
}

class PatchFromCurves2Codes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(PatchFromCurves2Codes, RealInputGivesTheCode) {
  const std::string name = GetParam().name;
  PatchModel m;
  int transitions[4] = {0, 0, 0, 0};
  bool adapt = true;
  std::unique_ptr<KorPatchFromCurves2> op;
  std::unique_ptr<KorBrFace> keep;
  if (name == "edge without curve") {
    Square(m);
    m.Edge(2, new KorCgPlane());
  } else if (name == "degenerate curve") {
    Square(m);
    // This line also stops 2 short of the next edge's start, yet 21 is expected and not the gap
    // code, so the degenerate curve has to be reported first.
    m.Edge(1, new KorCgLine(Kor3dPoint(2, 0, 0), Kor3dVector(1e-9, 0, 0)));
  } else if (name == "gap") {
    Square(m);
    m.Edge(1, Line(Kor3dPoint(2.1, 0, 0), Kor3dPoint(2, 2, 0)));
  } else if (name == "straight corner") {
    Square(m, 0);
    // Edges 0 and 1 both run along x and meet at (1,0,0) without a turn. The fourth edge stays
    // null.
    m.Edge(0, Line(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)));
    m.Edge(1, Line(Kor3dPoint(1, 0, 0), Kor3dPoint(2, 0, 0)));
    m.Edge(2, Line(Kor3dPoint(2, 0, 0), Kor3dPoint(1, 2, 0)));
  } else if (name == "edge 4 without edge 3") {
    Square(m);
    // Only the pointer is cleared; the container remains owned by the model.
    m.edges[2] = nullptr;
  } else if (name == "boundary touches itself") {
    // A bow tie: edges 1 and 3 cross.
    m.Edge(0, Line(Kor3dPoint(0, 0, 0), Kor3dPoint(2, 2, 0)));
    // The corners chain exactly, so the crossing at (1,1,0) is the one thing wrong here.
    m.Edge(1, Line(Kor3dPoint(2, 2, 0), Kor3dPoint(2, 0, 0)));
    m.Edge(2, Line(Kor3dPoint(2, 0, 0), Kor3dPoint(0, 2, 0)));
    m.Edge(3, Line(Kor3dPoint(0, 2, 0), Kor3dPoint(0, 0, 0)));
  } else if (name == "transition without support") {
    Square(m);
    transitions[3] = 1;
  } else if (name == "edge off its support") {
    Square(m);
    transitions[0] = 1;
    // The plane lies at z = 1 and the edge at z = 0, far beyond the gap of 1e-3.
    m.supports[0]->add_member(new KorCgPlane(Kor3dPoint(0, 0, 1), Kor3dVector(2, 0, 0), Kor3dVector(0, -2, 0)));
  } else if (name == "corner gap above the approximation tolerance") {
    Square(m);
    // The gap of 0.0005 passes the general tolerance of 1e-3 but exceeds the approximation's 1e-4
    // set below.
    m.Edge(2, Line(Kor3dPoint(2, 2.0005, 0), Kor3dPoint(0, 2, 0)));
    adapt = false;
  } else if (name == "corner angle above the approximation tolerance") {
    // Two supports meeting at corner 1 with normals 0.01 rad apart.
    Square(m);
    // Each edge lies in its own support and 0.01 rad is under the general angle tolerance, so the
    // earlier checks pass and the approximation's limit decides.
    transitions[0] = transitions[1] = 1;
    m.supports[0]->add_member(new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, -1, 0)));
    m.supports[1]->add_member(
        new KorCgPlane(Kor3dPoint(2, 0, 0), Kor3dVector(std::cos(0.01), 0, std::sin(0.01)), Kor3dVector(0, 2, 0)));
    adapt = false;
  }
  // Made after the branches, because they replace or clear the edge pointers that Make hands over.
  op = m.Make();
  if (name.find("approximation") != std::string::npos) {
    KorAp2MApproximationParameters a;
    a.set_G0_length_tolerance(1e-4);  // below the gap of the case
    op->set_approximation_parameters(a);
    op->set_approximation_enabled(true);
  }
  const Outcome o = Check(*op, transitions, adapt);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, GetParam().expected);
}

// In several rows the last digit is the zero-based place of the trouble: 12 for edge slot 2, 63
// for transitions[3], 82 for corner 2. The gap row does not follow this, as its gap is at corner 1
// and the code is 30.
INSTANTIATE_TEST_SUITE_P(Table, PatchFromCurves2Codes,
                         ::testing::Values(CodeCase{"edge without curve", 12}, CodeCase{"degenerate curve", 21},
                                           CodeCase{"gap", 30}, CodeCase{"straight corner", 41},
                                           CodeCase{"edge 4 without edge 3", 50},
                                           CodeCase{"boundary touches itself", 50},
                                           CodeCase{"transition without support", 63},
                                           CodeCase{"edge off its support", 70},
                                           CodeCase{"corner gap above the approximation tolerance", 82},
                                           CodeCase{"corner angle above the approximation tolerance", 91}));

TEST(PatchFromCurves2Kernel, CornerValuesAndAlternatives) {
  PatchModel m;
  Square(m);
  m.Edge(2, Line(Kor3dPoint(2, 2.0004, 0), Kor3dPoint(0, 2, 0)));
  auto op = m.Make();
  // The request steps on by one when next is set: 2 becomes 3, and 3 wraps to 0. Without next, the
  // out-of-range 17 falls back to 0.
  Outcome o = Check(*op, nullptr, true, 2, true);
  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_NEAR(o.g0[2], 0.0004, 1e-12);  // corner 2: where edge 3 starts
  EXPECT_EQ(o.g0[0], 0.0);
  EXPECT_EQ(o.alternative, 3);
  o = Check(*op, nullptr, true, 3, true);
  EXPECT_EQ(o.alternative, 0);
  o = Check(*op, nullptr, true, 17, false);
  EXPECT_EQ(o.alternative, 0);
}

TEST(PatchFromCurves2Kernel, SupportListedTwiceCountsOnce) {
  PatchModel m;
  Square(m);
  auto* plane = new KorCgPlane(Kor3dPoint(0, 0, 0), Kor3dVector(2, 0, 0), Kor3dVector(0, -1, 0));
  // The clone gives the face a surface of its own, so the plane is not owned twice. Equal geometry
  // in separate objects is not merged, hence two supports below.
  auto* face = new KorBrFace(plane->clone(), true);
  m.supports[0]->add_member(plane);
  m.supports[0]->add_member(face);  // another entity, its own surface
  auto op = m.Make();
  const int transitions[4] = {1, 0, 0, 0};
  ASSERT_TRUE(Check(*op, transitions).ok);
  EXPECT_EQ(op->supports(0).size(), 2u);
}

TEST(PatchFromCurves2Kernel, FailureSwitchGivesTheCodeOnce) {
  PatchModel m;
  Square(m);
  auto op = m.Make();
  // A static switch that affects the next check of whichever operator runs it. That check uses it
  // up, so the second one passes on unchanged input.
  KorPatchFromCurves2::set_next_consistency_failure(14);
  Outcome o = Check(*op);
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.error, 14);
  o = Check(*op);
  EXPECT_TRUE(o.ok);
}

TEST(PatchFromCurvesKernel, SortsOneContainerIntoALoopAndGivesTheSameSurface) {
  PatchModel m;
  Square(m);
  auto second = m.Make();
  ASSERT_TRUE(Check(*second).ok);
  double g0[4], g1[4], g2[4], g3[4];
  Kor3dPoint p0[4], p1[4], p2[4], p3[4];
  ASSERT_TRUE(second->make_result(g0, g1, g2, g3, p0, p1, p2, p3).ok());

  // The same lines, shuffled and partly reversed, in one container.
  KorBtContainer curves, result, temporary;
  // Relative to the square these are edge 2, edge 0, edge 3 reversed and edge 1 reversed. The
  // check has to reorder and turn them before make_result can give the other operator's surface.
  curves.add_member(Line(Kor3dPoint(2, 2, 0), Kor3dPoint(0, 2, 0)));
  curves.add_member(Line(Kor3dPoint(0, 0, 0), Kor3dPoint(2, 0, 0)));
  curves.add_member(Line(Kor3dPoint(0, 0, 0), Kor3dPoint(0, 2, 0)));
  curves.add_member(Line(Kor3dPoint(2, 2, 0), Kor3dPoint(2, 0, 0)));
  KorPatchFromCurves first(1, 3, nullptr, &result, &temporary, &curves, 1e-3, 0.0174533);
  ASSERT_TRUE(first.input_consistent(false, true));
  const int transitions[4] = {0, 1, 2, 0};
  ASSERT_TRUE(
      first.make_result(transitions, true, 0, 0, g0, g1, g2, g3, p0, p1, p2, p3, KorGt_DevSurface, false, true, false)
          .ok());
  EXPECT_EQ(first.transitions()[2], 2);
  ASSERT_NE(first.result_surface(), nullptr);
  EXPECT_LT(KorCgTest_surface_distance(*first.result_surface(), *second->result_surface(), 7), 1e-9);

  // Curves that do not chain.
  KorBtContainer apart;
  apart.add_member(Line(Kor3dPoint(0, 0, 0), Kor3dPoint(1, 0, 0)));
  apart.add_member(Line(Kor3dPoint(5, 5, 0), Kor3dPoint(6, 5, 0)));
  KorPatchFromCurves broken(1, 3, nullptr, &result, &temporary, &apart, 1e-3, 0.0174533);
  EXPECT_FALSE(broken.input_consistent(false, true));
}
}  // namespace
