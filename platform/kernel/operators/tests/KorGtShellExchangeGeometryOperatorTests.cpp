// Exchanging the surfaces of a two-face shell: the topology stays (same
// edges and vertices), the shared edge runs between the two new faces and the
// vertices move; a gap above the edge or vertex tolerance fails and leaves
// the shell as it was; relations for faces of other shells and a missing
// shell fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrTestShapes.h"
#include "KorBrVertex.h"
#include "KorCgSplineSurface.h"
#include "KorGtShellExchangeGeometryOperator.h"

namespace {
// Flat bicubic patch over x in [x0, x1], y in [0, 4], z = 0.
KorCgSplineSurface* ExchangePatch(double x0, double x1) {
  // Degree 3 with both end knots fourfold leaves no inner knot: four coefficients per direction, a
  // single Bezier piece.
  const KorSbQrtBSpline b(3, {0.0, 1.0}, {4, 4});
  // The x index runs fastest. Poles at even thirds make the map affine: for x0 = 5 and x1 = 10
  // they sit at x = 5, 6.67, 8.33 and 10.
  KorArray<Kor3dPoint> poles;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) poles.push_back(Kor3dPoint(x0 + (x1 - x0) * i / 3.0, 4.0 * j / 3.0, 0.0));
  return new KorCgSplineSurface(b, b, poles, nullptr, true);
}

// The two patches have the same poles along x = 5, so the shell can join them there into one edge
// used by both faces.
std::unique_ptr<KorBrShell> ExchangeShell() {
  KorArray<KorBrFace*> faces{new KorBrFace(ExchangePatch(0, 5), true), new KorBrFace(ExchangePatch(5, 10), true)};
  KorBrShell* shell = nullptr;
  EXPECT_TRUE(KorBr_CreateShell(faces, shell).ok());
  return std::unique_ptr<KorBrShell>(shell);
}

// The face's surface lifted by dz.
KorCgSurface* Lifted(const KorBrFace* face, double dz) {
  // A copy is moved, never the face's own surface; the failure cases rely on that when they look
  // for the old surface at z = 0.
  KorCgSurface* s = face->geometry()->clone();
  EXPECT_TRUE(s->transform(Kor3dTransform::translation(Kor3dVector(0, 0, dz))).ok());
  return s;
}

// Tells the seam from the border by its use count: a border edge has one use, the seam two. Null
// means the faces were not joined.
const KorBrEdge* SharedEdge(const KorBrShell& shell) {
  KorArray<KorBrEdge*> edges;
  shell.get_edges(edges);
  for (const KorBrEdge* e : edges)
    if (shell.n_uses(e) == 2) return e;
  return nullptr;
}

// One row of the table. The patches are flat and lifted by constants, so the gap between them is
// |liftB - liftA| everywhere along the seam.
struct ExchangeCase {
  const char* name;
  double liftA, liftB;
  // Separate limits let a case trip one check while the other stays wide open.
  double maxEdge, maxVertex;
  const char* failure;  // part of the message, null for success
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the raw bytes.
void PrintTo(const ExchangeCase& c, std::ostream* os) {
  *os << c.name;
}

class ExchangeTable : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(ExchangeTable, TheTopologyStaysAndTheGeometryFollowsOrNothingChanges) {
  const ExchangeCase& c = GetParam();
  std::unique_ptr<KorBrShell> shell = ExchangeShell();
  // Pointers are kept, not copies, so the later comparison proves that the same edge and vertex
  // objects survive, in the same order.
  KorArray<KorBrEdge*> edgesBefore;
  KorArray<KorBrVertex*> verticesBefore;
  shell->get_edges(edgesBefore);
  shell->get_vertices(verticesBefore);
  const KorCgSurface* surfaceA = shell->face(0)->geometry();
  KorGtShellExchangeGeometryOperator exchange(nullptr, c.maxEdge, c.maxVertex);
  exchange.set_shell(shell.get());
  ASSERT_TRUE(exchange.add_face_surface_relation(shell->face(0), Lifted(shell->face(0), c.liftA)).ok());
  ASSERT_TRUE(exchange.add_face_surface_relation(shell->face(1), Lifted(shell->face(1), c.liftB)).ok());
  // The result is only stored here, because the checks on the gap and on the topology apply to
  // failing cases as well.
  const KorResult result = exchange.perform_operation();
  // Lifts of 0.1 and 0.11 must report 0.01 even when that gap makes the operation fail.
  EXPECT_NEAR(exchange.get_max_edge_gap(), std::fabs(c.liftB - c.liftA), 1e-9);

  KorArray<KorBrEdge*> edgesAfter;
  KorArray<KorBrVertex*> verticesAfter;
  shell->get_edges(edgesAfter);
  shell->get_vertices(verticesAfter);
  EXPECT_EQ(edgesAfter, edgesBefore);
  EXPECT_EQ(verticesAfter, verticesBefore);
  const KorBrEdge* shared = SharedEdge(*shell);
  ASSERT_NE(shared, nullptr);
  // Height of the seam at the middle of its parameter range: 0 before the exchange.
  const double mid = shared->geometry()->position(0.5 * (shared->range().start() + shared->range().end())).z();
  if (c.failure) {
    ASSERT_TRUE(result.failed());
    EXPECT_NE(std::string(result.message().c_str()).find(c.failure), std::string::npos) << result.message().c_str();
    EXPECT_EQ(shell->face(0)->geometry(), surfaceA);
    // Exact comparison: geometry that was left alone still has the zero it was built with, so no
    // rounding is allowed for.
    EXPECT_EQ(mid, 0.0);
    for (const KorBrVertex* v : verticesAfter) EXPECT_EQ(v->geometry().z(), 0.0);
    return;
  }
  ASSERT_TRUE(result.ok()) << result.message().c_str();
  // A successful run uses up the relations; the operator starts empty for the next exchange.
  EXPECT_EQ(exchange.n_relations(), 0u);
  // The shared edge runs midway between the two faces, the vertices hold their ends.
  EXPECT_NEAR(mid, 0.5 * (c.liftA + c.liftB), 1e-6);
  // With lifts 0.1 and 0.1004 the edge runs at 0.1002, which is 0.0002 from either face, so its
  // tolerance must reach at least that half gap.
  EXPECT_GE(shared->check_tolerance(), 0.5 * std::fabs(c.liftB - c.liftA) - 1e-12);
  for (const KorBrVertex* v : verticesAfter) {
    const double x = v->geometry().x();
    // Vertices lie at x = 0, 5 and 10, so the bounds 4 and 6 separate them: outer ones follow
    // their own face, those on the seam take the mean height.
    const double expected = x < 4.0 ? c.liftA : (x > 6.0 ? c.liftB : 0.5 * (c.liftA + c.liftB));
    EXPECT_NEAR(v->geometry().z(), expected, 1e-9);
  }
  for (std::size_t i = 0; i < shell->n_faces(); ++i)
    EXPECT_TRUE(shell->face(i)->check_validity().ok()) << shell->face(i)->check_validity().message().c_str();
}

// The gaps are 0, 0.0004, 0.01 and 0.01. The last two rows swap the limits 1e-3 and 1.0, so the
// same gap fails once at the edge and once at the vertex.
INSTANTIATE_TEST_SUITE_P(Table, ExchangeTable,
                         ::testing::Values(ExchangeCase{"BothLifted", 0.1, 0.1, 1e-6, 1e-6, nullptr},
                                           ExchangeCase{"GapWithinTheTolerance", 0.1, 0.1004, 1e-3, 1e-3, nullptr},
                                           ExchangeCase{"EdgeGapTooLarge", 0.1, 0.11, 1e-3, 1.0, "edge gap"},
                                           ExchangeCase{"VertexGapTooLarge", 0.1, 0.11, 1.0, 1e-3, "vertex gap"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KorGtShellExchangeGeometry, RelationsOutsideTheShellAndAMissingShellFail) {
  std::unique_ptr<KorBrShell> shell = ExchangeShell();
  std::unique_ptr<KorBrShell> other = ExchangeShell();
  KorGtShellExchangeGeometryOperator exchange(nullptr, 1e-3, 1e-3);
  // No shell has been set yet.
  EXPECT_TRUE(exchange.perform_operation().failed());
  exchange.set_shell(shell.get());
  EXPECT_TRUE(exchange.add_face_surface_relation(nullptr, Lifted(shell->face(0), 0.1)).failed());
  // A null face is refused when it is added, but a face of another shell is accepted here;
  // membership is checked only when the operation runs.
  EXPECT_TRUE(exchange.add_face_surface_relation(other->face(0), Lifted(other->face(0), 0.1)).ok());
  EXPECT_TRUE(exchange.perform_operation().failed());
  // The failed run keeps the shell; clear() below drops both the shell and the relations, which is
  // why the shell is set again afterwards.
  EXPECT_EQ(exchange.shell(), shell.get());
  exchange.clear();
  EXPECT_EQ(exchange.n_relations(), 0u);
  EXPECT_EQ(exchange.shell(), nullptr);
  // Nothing to exchange: nothing changes.
  exchange.set_shell(shell.get());
  EXPECT_TRUE(exchange.perform_operation().ok());
}
}  // namespace
