// The patch-from-curves operator of the modelling layer.
#include "KorPatchFromCurves2.h"

#include <algorithm>
#include <cmath>

#include "KelCg.h"
#include "KelCgDist.h"
#include "KorApFit.h"
#include "KorBrContainer.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorBrWire.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorFailureSwitch.h"
#include "KorGtBoundaryContinuity.h"
#include "KorGtTransfinitePatch.h"
#include "KorObjectDependency.h"
#include "KorSbQrtBSpline.h"

namespace {
// Builds one spline surface across two, three or four boundary curves, with optional tangent or
// curvature transitions to support surfaces, and hands it out as a shell holding one face.
// input_consistent has to succeed first: through Prepare it turns the input containers into loop_,
// a list of edges oriented head to tail, then checks corners, gaps and supports and stores the
// chosen alternative. make_result reads that stored state, builds the patch, measures it along the
// edges and refuses it when a requested transition is missed. Input problems come back as error
// codes, where a base plus k names the edge or corner concerned.
KorFailureSwitch<int> g_patch2_consistency_failure;  // armed with a non-zero error code

// The curve an edge container gives (a new curve owned by the caller), and the entity it came from.
KorCgCurve* CurveOf(const KorBtContainer* container, const KorCgEntity*& source) {
  // Members are tried in order and the first one that yields a curve wins. source is the container
  // member itself, so for a wire it is the wire and not its edge; it stays null when nothing is
  // found.
  source = nullptr;
  if (!container) return nullptr;
  for (KorCgEntity* member : *container) {
    if (auto* curve = dynamic_cast<KorCgCurve*>(member)) {
      source = member;
      return curve->clone();
    }
    const KorBrEdge* edge = dynamic_cast<KorBrEdge*>(member);
    // A wire stands for its edge only when it has exactly one; a longer wire is passed over, not
    // joined.
    if (auto* wire = dynamic_cast<KorBrWire*>(member); wire && wire->n_edges() == 1) edge = wire->edge(0);
    if (edge && edge->geometry()) {
      KorCgCurve* piece = nullptr;
      // The curve is cut to the range of the edge, since the geometry beneath can reach further.
      // If that fails, the next member gets its turn.
      if (KelCgCurveParamTrafo(edge->geometry(), edge->range().start(), edge->range().end(), piece).failed()) continue;
      // After the cut the piece runs as its geometry does; turning it here makes start and end
      // agree with the edge.
      if (edge->geometry_reversed_from_edge()) piece->reverse();
      source = member;
      return piece;
    }
  }
  return nullptr;
}

// Fills out with borrowed pointers, so the entities in the container must outlive every use of the
// list. Faces and shells contribute the surfaces beneath them, untrimmed.
void SurfacesOf(const KorBtContainer* container, std::vector<const KorCgSurface*>& out) {
  out.clear();
  if (!container) return;
  for (KorCgEntity* member : *container) {
    if (auto* surface = dynamic_cast<KorCgSurface*>(member)) {
      out.push_back(surface);
    } else if (auto* face = dynamic_cast<KorBrFace*>(member)) {
      if (face->geometry()) out.push_back(face->geometry());
    } else if (auto* shell = dynamic_cast<KorBrShell*>(member)) {
      for (std::size_t k = 0; k < shell->n_faces(); ++k)
        if (shell->face(k) && shell->face(k)->geometry()) out.push_back(shell->face(k)->geometry());
    }
  }
  // A surface reached twice (the same face listed by two bodies) counts once.
  std::vector<const KorCgSurface*> unique;
  for (const KorCgSurface* s : out)
    if (std::find(unique.begin(), unique.end(), s) == unique.end()) unique.push_back(s);
  out.swap(unique);
}

// Returns the distance to the nearest support, or -1 when there is none or no closest point could
// be computed, so callers must test for a negative value. foot and normal may be null; when set,
// both belong to that nearest support.
double DistanceToSupports(const std::vector<const KorCgSurface*>& supports, const Kor3dPoint& p, Kor3dPoint* foot,
                          Kor3dVector* normal) {
  double best = -1.0;
  for (const KorCgSurface* s : supports) {
    KorUVPar uv;
    double d = 0.0;
    Kor3dPoint f;
    if (KelCgSrfDistPt(s, p, 0.0, uv, d, &f).failed()) continue;
    if (best < 0.0 || d < best) {
      best = d;
      if (foot) *foot = f;
      if (normal) s->normal(uv, *normal);
    }
  }
  return best;
}

// The curve projected onto the supports: 33 closest points refitted by a cubic spline of 8 segments.
KorCgCurve* Projected(const KorCgCurve& curve, const std::vector<const KorCgSurface*>& supports) {
  const int n = 33;
  KorApCurveData data;
  for (int i = 0; i < n; ++i) {
    const double t = curve.start_param() + (curve.end_param() - curve.start_param()) * i / (n - 1);
    Kor3dPoint foot;
    // One sample without a foot point gives up the whole projection, because a fit over the
    // remaining samples could drift off the supports in the hole.
    if (DistanceToSupports(supports, curve.position(t), &foot, nullptr) < 0.0) return nullptr;
    // Parameters are spread evenly over [0, 1], so the projected curve does not keep the parameter
    // range of the original.
    data.add_point(static_cast<double>(i) / (n - 1), foot);
  }
  // 9 breakpoints make 8 cubic segments and 8 + 3 = 11 coefficients, which the 33 samples
  // overdetermine.
  KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), 9, 1);
  KorSbQrt1Spline spline(basis, 3);
  if (korap_fit_curve(spline, data).failed()) return nullptr;
  auto* result = new KorCgSplineCurve();
  if (result->set_spl1_map(new KorSbQrt1Spline(spline)).failed()) {
    delete result;
    return nullptr;
  }
  return result;
}

double Length(const KorCgCurve& curve) {
  double length = 0.0;
  // A failed measurement counts as length zero, which makes Prepare refuse the curve as too short.
  if (KelCgCrvArcLength(&curve, curve.start_param(), curve.end_param(), length).failed()) return 0.0;
  return length;
}

// Smallest distance between two curves sampled away from their ends.
double Apart(const KorCgCurve& a, const KorCgCurve& b) {
  // Compares 15 x 15 interior samples. The ends are left out because the first and third of three
  // edges may rightly meet at a corner. The result is a sampled distance, so it can be larger than
  // the true one.
  double best = -1.0;
  for (int i = 1; i < 16; ++i)
    for (int j = 1; j < 16; ++j) {
      const Kor3dPoint p = a.position(a.start_param() + (a.end_param() - a.start_param()) * i / 16.0);
      const Kor3dPoint q = b.position(b.start_param() + (b.end_param() - b.start_param()) * j / 16.0);
      const double d = p.distance(q);
      if (best < 0.0 || d < best) best = d;
    }
  return best;
}
}  // namespace

struct KorPatchFromCurves2::Edge {
  // The input slot, 0 to 3. It can differ from the position in loop_ when a slot is empty, and
  // results for the caller are stored under it.
  int index = 0;
  const KorCgEntity* source = nullptr;
  std::unique_ptr<KorCgCurve> curve;
  // Orientation is kept as a flag and the curve itself is left alone. Code that needs boundary
  // order must go through Start, End and the tangents, not through the curve's own ends.
  bool reversed = false;
  std::vector<const KorCgSurface*> supports;
  int transition = 0;
  bool linear = false;
  Kor3dPoint Start() const { return reversed ? curve->end_position() : curve->start_position(); }
  Kor3dPoint End() const { return reversed ? curve->start_position() : curve->end_position(); }
  Kor3dVector StartTangent() const {
    // Walking a reversed curve starts at its parameter end and points against its direction. There
    // the direction is taken from the left, the side on which the curve exists.
    return reversed ? -curve->direction(curve->end_param(), KorEvalFromLeft) : curve->direction(curve->start_param());
  }
  Kor3dVector EndTangent() const {
    return reversed ? -curve->direction(curve->start_param()) : curve->direction(curve->end_param(), KorEvalFromLeft);
  }
};

KorPatchFromCurves2::KorPatchFromCurves2(int level, int mode, KorObjectDependency* recorder, KorBtContainer* result,
                                         KorBtContainer* temporary, KorBtContainer* edge1, KorBtContainer* edge2,
                                         KorBtContainer* edge3, KorBtContainer* edge4, KorBtContainer* support1,
                                         KorBtContainer* support2, KorBtContainer* support3, KorBtContainer* support4)
    : KorBaseOperator(level, mode, recorder, result, temporary),
      edges_{edge1, edge2, edge3, edge4},
      supportContainers_{support1, support2, support3, support4} {}

KorPatchFromCurves2::~KorPatchFromCurves2() = default;

// gap bounds both the distance between neighbouring edges at a corner and the distance of an edge
// from its supports. angle is the smallest turn that still counts as a corner, in radians.
void KorPatchFromCurves2::set_tolerance(double gap, double angle, double, double) {
  gap_ = gap;
  angle_ = angle;
}

void KorPatchFromCurves2::set_reparam(const bool reparam[4]) {
  // A null array switches the option off for all four edges.
  for (int k = 0; k < 4; ++k) reparam_[k] = reparam ? reparam[k] : false;
}

void KorPatchFromCurves2::set_next_consistency_failure(int code) {
  if (code != 0)
    g_patch2_consistency_failure.arm(code);
  else
    g_patch2_consistency_failure.disarm();
}

// Looks up by input slot, not by place in the loop. The returned reference points into loop_, so
// another input_consistent call invalidates it; a slot without an edge gives an empty list.
const std::vector<const KorCgSurface*>& KorPatchFromCurves2::supports(int edge) const {
  static const std::vector<const KorCgSurface*> none;
  for (const auto& e : loop_)
    if (e->index == edge) return e->supports;
  return none;
}

// Fills loop_ and orients it. On failure loop_ may be partly filled, which is harmless as long as
// consistent_ stays false.
bool KorPatchFromCurves2::Prepare(const int transitions[4], const bool project[4], const bool linear[4], int& error) {
  loop_.clear();
  // The fourth edge needs the third, otherwise the order of the sides would have a hole.
  if (!edges_[2] && edges_[3]) {
    error = 50;
    return false;
  }
  for (int k = 0; k < 4; ++k) {
    if (!edges_[k]) continue;
    auto edge = std::make_unique<Edge>();
    edge->index = k;
    edge->curve.reset(CurveOf(edges_[k], edge->source));
    if (!edge->curve) {
      error = 10 + k;
      return false;
    }
    // Written as a negated comparison so that a length that is not a number is refused as well.
    if (!edge->curve->is_valid() || !(Length(*edge->curve) > Kor3dResObj::same_point_tol())) {
      error = 20 + k;
      return false;
    }
    SurfacesOf(supportContainers_[k], edge->supports);
    // Requests are forced into 0 to 2: 0 asks for position only, 1 also for tangency, 2 also for
    // curvature.
    edge->transition = transitions ? std::clamp(transitions[k], 0, 2) : 0;
    edge->linear = linear && linear[k];
    if (edge->transition > 0 && edge->supports.empty()) {
      error = 60 + k;
      return false;
    }
    // The projected curve replaces the original before orientation, so corners, gaps and the final
    // patch all see it.
    if (project && project[k] && !edge->supports.empty()) {
      KorCgCurve* onto = Projected(*edge->curve, edge->supports);
      if (onto) edge->curve.reset(onto);
    }
    loop_.push_back(std::move(edge));
  }
  if (loop_.size() < 2) {
    error = 50;
    return false;
  }
  // Boundary order: edge 1 turned toward edge 2, each later edge starting where the previous one ends.
  Edge& first = *loop_[0];
  Edge& second = *loop_[1];
  // keep and turn are the distances from the end and from the start of edge 1 to the nearer end of
  // edge 2. With edge 1 from (0,0,0) to (1,0,0) and edge 2 from (0,0,0) to (0,1,0), keep is 1 and
  // turn is 0, so edge 1 is reversed and ends at the shared origin. A tie leaves it as it is.
  const double keep = std::min(first.curve->end_position().distance(second.curve->start_position()),
                               first.curve->end_position().distance(second.curve->end_position()));
  const double turn = std::min(first.curve->start_position().distance(second.curve->start_position()),
                               first.curve->start_position().distance(second.curve->end_position()));
  first.reversed = turn < keep;
  for (std::size_t k = 1; k < loop_.size(); ++k) {
    Edge& e = *loop_[k];
    // End() already respects the flag of the previous edge, so the edges must be oriented in
    // rising order.
    const Kor3dPoint end = loop_[k - 1]->End();
    e.reversed = e.curve->end_position().distance(end) < e.curve->start_position().distance(end);
  }
  // Edges off their supports.
  for (const auto& e : loop_) {
    if (e->supports.empty() || (project && project[e->index])) continue;
    // Nine samples, both ends included, must lie within gap_ of the nearest support.
    for (int i = 0; i <= 8; ++i) {
      const double t = e->curve->start_param() + (e->curve->end_param() - e->curve->start_param()) * i / 8.0;
      if (DistanceToSupports(e->supports, e->curve->position(t), nullptr, nullptr) > gap_) {
        error = 70 + e->index;
        return false;
      }
    }
  }
  return true;
}

bool KorPatchFromCurves2::input_consistent(const int transitions[4], const bool project[4], const bool linear[4],
                                           bool adapt, double corner_g0[4], double corner_g1[4], double corner_t1[4],
                                           Kor3dPoint corners[4], int& alternative, bool next_alternative, int& error) {
  // Cleared first, so that an early return leaves make_result refusing to run on old or half
  // prepared state.
  consistent_ = false;
  error = 0;
  for (int k = 0; k < 4; ++k) {
    corner_g0[k] = corner_g1[k] = corner_t1[k] = 0.0;
    corners[k] = Kor3dPoint();
  }
  if (const std::optional<int> injected = g_patch2_consistency_failure.take()) {
    error = *injected;
    return false;
  }
  if (!Prepare(transitions, project, linear, error)) return false;
  const int n = static_cast<int>(loop_.size());

  // Corners: corner k is where the k-th side of the boundary starts; three edges close with a straight side.
  struct Corner {
    // in and tin describe the boundary arriving at the corner, out and tout the boundary leaving
    // it. before and after are null where no input edge lies on that side, which switches off the
    // normal comparison there.
    Kor3dPoint in, out;
    Kor3dVector tin, tout;
    const Edge* before = nullptr;
    const Edge* after = nullptr;
  };
  Corner c[4];
  for (int k = 0; k < n; ++k) {
    const Edge& after = *loop_[k];
    c[k].after = &after;
    c[k].out = after.Start();
    c[k].tout = after.StartTangent();
    if (k > 0) {
      c[k].before = loop_[k - 1].get();
      c[k].in = c[k].before->End();
      c[k].tin = c[k].before->EndTangent();
    }
  }
  const int n_corners = n == 2 ? 2 : 4;
  if (n == 2) {
    // Open boundary: corner 0 at the start of edge 1 and the far corner where edge 2 ends do not join.
    c[0].in = c[0].out;
    // Equal ends give corner 0 a gap of zero and a position at the start of edge 1.
    c[0].tin = c[0].tout;
  } else if (n == 3) {
    const Kor3dPoint a = loop_[2]->End(), b = loop_[0]->Start();
    // When the third edge already ends where the first begins, this vector has no usable
    // direction; the corner test below therefore leaves out corners 3 and 0 in that case.
    Kor3dVector straight = b - a;
    straight.normalize();
    c[3].in = c[3].out = a;
    c[3].tin = loop_[2]->EndTangent();
    c[3].tout = straight;
    c[3].before = loop_[2].get();
    c[0].in = c[0].out = b;
    c[0].tin = straight;
  } else {
    c[0].before = loop_[3].get();
    c[0].in = loop_[3]->End();
    c[0].tin = loop_[3]->EndTangent();
  }
  for (int k = 0; k < 4; ++k) {
    corner_g0[k] = k < n_corners ? c[k].in.distance(c[k].out) : 0.0;
    // The reported corner is the midpoint between the two ends that should meet.
    corners[k] =
        k < n_corners ? Kor3dPoint() + 0.5 * ((c[k].in - Kor3dPoint()) + (c[k].out - Kor3dPoint())) : Kor3dPoint();
  }
  // Gaps: after edge j+1 lies corner (j+1) of the boundary.
  for (int j = 0; j < n; ++j) {
    if ((n == 2 && j == 1) || (n == 3 && j == 2)) continue;  // open end, or closed by the straight side
    // Side j ends at corner j + 1, and the remainder brings the last of four sides back to corner
    // 0.
    if (corner_g0[(j + 1) % 4] > gap_) {
      error = 30 + j;
      return false;
    }
  }
  // Corners that do not turn.
  for (int k = 0; k < n_corners; ++k) {
    if (n == 2 && k == 0) continue;
    if (n == 3 && c[3].in.distance(c[0].out) <= gap_ && (k == 3 || k == 0)) continue;  // a three-sided patch
    // The angle is 0 where the boundary runs straight on and a quarter turn at a square corner.
    // Too small a value means that two sides form one smooth line there, which leaves no corner
    // for the patch.
    const double angle = c[k].tin.angle(c[k].tout);
    if (angle < angle_) {
      error = 40 + k;
      return false;
    }
  }
  // One loop: edges that are not neighbours stay apart.
  for (int a = 0; a < n; ++a)
    for (int b = a + 2; b < n; ++b) {
      // The first and the last of four edges are neighbours across corner 0; only pairs 0-2 and
      // 1-3 are compared.
      if (n == 4 && a == 0 && b == 3) continue;
      if (Apart(*loop_[a]->curve, *loop_[b]->curve) <= gap_) {
        error = 50;
        return false;
      }
    }
  // Support normals at the corners.
  for (int k = 0; k < n_corners; ++k) {
    const Edge* before = c[k].before;
    const Edge* after = c[k].after;
    if (!before || !after || before->transition < 1 || after->transition < 1) continue;
    Kor3dVector na, nb;
    if (DistanceToSupports(before->supports, c[k].in, nullptr, &na) < 0.0 ||
        DistanceToSupports(after->supports, c[k].out, nullptr, &nb) < 0.0)
      continue;
    // The absolute value ignores which way each normal points, so (0,0,1) against (0,0,-1) gives
    // an angle of 0. The clamp keeps rounding just above 1 from turning the arc cosine into a
    // value that is not a number.
    const double cosine = std::clamp(std::fabs(na % nb), 0.0, 1.0);
    corner_g1[k] = std::acos(cosine);
  }
  // Twist mismatch from the transfinite core.
  if (n > 2) {
    std::vector<std::unique_ptr<KorCgCurve>> keep;
    KorGtTransfiniteInterpolant interpolant;
    std::vector<KorGtPatchSide> sides;
    for (const auto& e : loop_) {
      KorGtPatchSide side;
      side.curve = e->curve.get();
      side.reversed = e->reversed;
      // A linear edge enters without supports and without a transition, exactly as in make_result,
      // so the twist is judged on the same sides.
      side.supports = e->linear ? std::vector<const KorCgSurface*>() : e->supports;
      side.transition = e->linear ? 0 : e->transition;
      sides.push_back(side);
    }
    // If the interpolant cannot be set up, the twist values stay zero and the input is still
    // accepted.
    if (interpolant.set(sides, 0).ok())
      for (int k = 0; k < 4; ++k) corner_t1[k] = interpolant.corner_t1(k);
  }
  // The approximation tolerances are enforced only when the caller does not let the input be
  // adapted.
  for (int k = 0; k < n_corners && !adapt && approximation_enabled(); ++k) {
    const double g0 = approximation_parameters().get_G0_length_tolerance();
    const double g1 = approximation_parameters().get_G1_angle_tolerance();
    if (corner_g0[k] > g0) {
      error = 80 + k;
      return false;
    }
    if (corner_g1[k] > g1 && corner_g1[k] <= angle_) {
      error = 90 + k;
      return false;
    }
  }
  const int count = n == 2 ? 2 : 4;
  // alternative is read and written back. Out of range values become 0 before the step, so -1 with
  // next_alternative gives 1, and 3 of 4 wraps round to 0.
  if (alternative < 0 || alternative >= count) alternative = 0;
  if (next_alternative) alternative = (alternative + 1) % count;
  alternative_ = alternative;
  consistent_ = true;
  return true;
}

// All eight arrays are indexed by input slot: g0 to g3 hold the largest deviation of order 0 to 3
// and p0 to p3 where it occurs. Entries that are not measured stay zero.
KorResult KorPatchFromCurves2::make_result(double g0[4], double g1[4], double g2[4], double g3[4], Kor3dPoint p0[4],
                                           Kor3dPoint p1[4], Kor3dPoint p2[4], Kor3dPoint p3[4]) {
  double* dev[4] = {g0, g1, g2, g3};
  Kor3dPoint* pos[4] = {p0, p1, p2, p3};
  for (int o = 0; o < 4; ++o)
    for (int k = 0; k < 4; ++k) {
      dev[o][k] = 0.0;
      pos[o][k] = Kor3dPoint();
    }
  qualities_.clear();
  surface_ = nullptr;
  if (!consistent_ || loop_.empty()) return KorResult::failure("patch from curves: the input was not checked");
  std::vector<KorGtPatchSide> sides;
  for (const auto& e : loop_) {
    KorGtPatchSide side;
    side.curve = e->curve.get();
    side.reversed = e->reversed;
    side.arc_length = reparam_[e->index];
    side.supports = e->linear ? std::vector<const KorCgSurface*>() : e->supports;
    side.transition = e->linear ? 0 : e->transition;
    sides.push_back(side);
  }
  // Built to half the result tolerance, then measured along every edge. A G1 or G2 edge that misses
  // its tolerance (the approximation's G1 angle, G2 relative tolerance) is built once more on a finer
  // fit; a result that still misses it is refused rather than handed out as a success.
  const int n = static_cast<int>(loop_.size());
  const double g1_limit = approximation_parameters().get_G1_angle_tolerance();
  // The relative tolerance is a percentage; the measured deviation is compared as a fraction.
  const double g2_limit = approximation_parameters().get_G2_relative_tolerance() / 100.0;
  std::unique_ptr<KorCgSplineSurface> surface;
  KorGtTransfiniteReport report;
  KorResult patched;
  double worstG1 = 0.0;
  bool anyG1 = false;
  int missed = -1;  // the edge whose transition is not reached, -1 for none
  // With a result tolerance of 0.01 the first fit runs to 0.005 and the second to 0.005 * 0.125 =
  // 0.000625.
  double fit_tolerance = result_tolerance() * 0.5;
  for (int attempt = 0; attempt < 2; ++attempt) {
    KorCgSplineSurface* built = nullptr;
    patched = korgt_transfinite_patch(sides, alternative_, fit_tolerance, built, &report);
    if (patched.failed()) return patched;
    surface.reset(built);
    // Values of the first attempt are wiped, so that a measurement failing on the second cannot
    // leave old numbers behind.
    for (int o = 0; o < 4; ++o)
      for (int k = 0; k < 4; ++k) {
        dev[o][k] = 0.0;
        pos[o][k] = Kor3dPoint();
      }
    worstG1 = 0.0;
    anyG1 = false;
    missed = -1;
    // Edge measurements: patch side j carries edge (j + alternative) mod n for three and four edges.
    for (int j = 0; j < (n == 2 ? 2 : n); ++j) {
      int side = j;
      int edge = j;
      if (n == 2) {
        side = alternative_ == 1 ? (j == 0 ? 3 : 0) : (j == 0 ? 0 : 1);
      } else {
        // The shift is modulo 4 for three edges too. With alternative 1, edge 0 gives -1 % 4 = -1
        // in C++, and adding 4 before the second remainder makes it side 3.
        side = ((j - alternative_) % 4 + 4) % 4;
      }
      const Edge& e = *loop_[edge];
      KorGtBoundaryContinuity m;
      if (korgt_measure_boundary_distance(*surface, side, *e.curve, 17, m).ok()) {
        g0[e.index] = m.deviation[0];
        p0[e.index] = m.position[0];
      }
      // Without supports there is nothing to compare derivatives with, so only the distance is
      // reported.
      if (e.supports.empty()) continue;
      KorGtBoundaryContinuity s;
      if (korgt_measure_boundary_continuity(*surface, side, e.supports.data(), static_cast<int>(e.supports.size()), 17,
                                            3, s)
              .ok()) {
        for (int o = 1; o < 4; ++o) {
          dev[o][e.index] = std::max(0.0, s.deviation[o]);
          pos[o][e.index] = s.position[o];
        }
        if (e.transition >= 1) {
          worstG1 = std::max(worstG1, dev[1][e.index]);
          anyG1 = true;
          // Linear edges are measured and count towards worstG1, but they cannot cause a refusal.
          // The first edge that misses is kept.
          if (!e.linear && missed < 0 &&
              (dev[1][e.index] > g1_limit || (e.transition >= 2 && dev[2][e.index] > g2_limit)))
            missed = e.index;
        }
      }
    }
    // A finer fit helps a result near its tolerance; one far beyond it misses in the transfinite
    // interpolant itself.
    if (missed < 0 || dev[1][missed] > 10.0 * g1_limit || dev[2][missed] > 10.0 * g2_limit) break;
    fit_tolerance *= 0.125;
  }
  // The deviation arrays keep the measured values on this refusal, so the caller can see how far
  // off the edge was.
  if (missed >= 0) {
    surface_ = nullptr;
    return KorResult::failure(dev[1][missed] > g1_limit
                                  ? "patch from curves: an edge's tangent transition misses its angle tolerance"
                                  : "patch from curves: an edge's curvature transition misses its tolerance");
  }
  double worstG0 = report.fit_deviation;
  for (int k = 0; k < 4; ++k) worstG0 = std::max(worstG0, g0[k]);

  // Taken before release, because the face owns the surface from the next line on.
  const KorCgSurface* measured = surface.get();
  KorBrFace* face = new KorBrFace(surface.release(), true);
  KorBrShell* shell = nullptr;
  if (KorBr_CreateShell(face, shell).failed() || !shell) {
    delete face;
    return KorResult::failure("patch from curves: no shell for the face");
  }
  if (KorBtContainer* result = result_container()) {
    if (result->add_member(shell).failed()) {
      // Once the shell exists it is what has to be deleted, not the face.
      delete shell;
      return KorResult::failure("patch from curves: the result container refused the shell");
    }
  } else {
    delete shell;
    return KorResult::failure("patch from curves: no result container");
  }
  // Set only after the container has taken the shell, so surface_ is null after every failure. It
  // is a borrowed pointer into the handed out face.
  surface_ = measured;
  if (KorObjectDependency* recorder = dependency_recorder()) {
    for (const auto& e : loop_)
      if (e->source) recorder->record_dependency(e->source, face, KorObjectDependency::Generation);
  }
  // -1 as the angle says that no edge with a transition was measured, which differs from a
  // measured angle of zero.
  KorGtOperatorResultQualitiesServices::set_result_qualities_from_shell_not_possible(qualities_, measured, worstG0,
                                                                                     anyG1 ? worstG1 : -1.0);
  return patched;
}
