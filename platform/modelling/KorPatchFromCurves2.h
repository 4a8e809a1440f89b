// KorPatchFromCurves2: one face spanned by up to four edges, each edge
// optionally supported by surfaces it is to meet with a transition (0
// position, 1 tangent plane, 2 curvature), built by the transfinite core
// (KorGtTransfinitePatch).
//
// Edges: edge containers 1 and 2 are required, 3 and 4 optional (edge 4 only
// with edge 3). An edge container's first curve-bearing member gives the
// curve: a curve, an edge (its curve over its range, in its sense) or a wire
// of one edge. Support containers give surfaces: surfaces themselves, the
// surfaces of faces and of every face of shells; other members (wires, points)
// support nothing. Project puts the edge onto its supports (closest points,
// refitted), reparam runs it by arc length, linear keeps the plain
// (ruled) run-out across it: its supports then only give the measurement.
//
// input_consistent orders the edges into a loop (each edge turned so that it
// starts where the previous one ends), measures the corners and answers false
// with the first of these codes (n = 0..3, the edge or corner index):
//   10+n  edge n+1 is given without a curve
//   20+n  its curve is degenerate (shorter than the point tolerance)
//   30+n  the gap after edge n+1 (to the start of the next edge) is above the
//         gap tolerance
//   40+n  the boundary turns at corner n by less than the angle tolerance
//   50    the edges form no single loop (edge 4 without edge 3, the boundary
//         touches itself away from its corners)
//   60+n  a transition above 0 on edge n+1 without support
//   70+n  edge n+1 (not projected) lies farther than the gap tolerance from
//         its supports
//   80+n  with approximation on and adapt off: the gap at corner n is within
//         the gap tolerance but above the G0 length tolerance
//   90+n  likewise the support normals' angle at corner n against the G1
//         angle tolerance (within the angle tolerance)
// Corner k is where edge k+1 starts (corner 0 joins edge 4, or the closing
// side, to edge 1). It always writes the corner G0 (gap), G1 (support normal
// angle where both edges have supports and transitions) and T1 (twist
// mismatch) deviations and the corner points. The alternative (0..3, 0..1
// with two edges) picks the corner the patch starts at; with next-alternative
// it steps to the next one.
//
// make_result builds the face (natural boundary, in a shell of its own) into
// the result container, records a generation from every edge and support
// entity to the face, and measures each edge against its curve (G0) and its
// supports (G1 angle, G2 relative, G3 angle), with positions. An edge with a
// transition (not linear) whose measured G1 angle exceeds the approximation
// parameters' G1 angle tolerance, or G2 (transition 2) their G2 relative
// tolerance (in percent), is built once more on a fit eight times finer
// (unless it misses by more than ten times the tolerance: then the
// interpolant itself misses); if it still misses, make_result fails (the deviations stay written) and no face
// is kept: such a result is never handed out as a success. Two edges span the
// translational surface, which reaches no transition.
//
// Failure switch (tests): set_next_consistency_failure(code) makes the next
// input_consistent answer false with that code.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorBaseOperator.h"
#include "KorModellingExport.h"
#include "KorResult.h"

class KorCgCurve;
class KorCgEntity;
class KorCgSplineSurface;
class KorCgSurface;
struct KorGtPatchSide;

class KOR_MODELLING_API KorPatchFromCurves2 : public KorBaseOperator {
 public:
  KorPatchFromCurves2(int level, int mode, KorObjectDependency* recorder, KorBtContainer* result,
                      KorBtContainer* temporary, KorBtContainer* edge1, KorBtContainer* edge2, KorBtContainer* edge3,
                      KorBtContainer* edge4, KorBtContainer* support1, KorBtContainer* support2,
                      KorBtContainer* support3, KorBtContainer* support4);
  ~KorPatchFromCurves2() override;

  // Gap (length) and angle (radians) tolerances of the corners; the last two are kept.
  void set_tolerance(double gap, double angle, double reserved1, double reserved2);
  double gap_tolerance() const { return gap_; }
  double angle_tolerance() const { return angle_; }
  void set_new_journaling(bool value) { new_journaling_ = value; }
  bool new_journaling() const { return new_journaling_; }
  void set_formula_depth(int depth) { formula_depth_ = depth; }
  int formula_depth() const { return formula_depth_; }
  void set_reparam(const bool reparam[4]);
  const bool* reparam() const { return reparam_; }
  void set_twist(bool value) { twist_ = value; }
  bool twist() const { return twist_; }
  void set_crown(bool value) { crown_ = value; }
  bool crown() const { return crown_; }

  bool input_consistent(const int transitions[4], const bool project[4], const bool linear[4], bool adapt,
                        double corner_g0[4], double corner_g1[4], double corner_t1[4], Kor3dPoint corners[4],
                        int& alternative, bool next_alternative, int& error);

  KorResult make_result(double g0[4], double g1[4], double g2[4], double g3[4], Kor3dPoint p0[4], Kor3dPoint p1[4],
                        Kor3dPoint p2[4], Kor3dPoint p3[4]);

  // The surface of the last result (owned by its face), null before.
  const KorCgSurface* result_surface() const { return surface_; }
  // The support surfaces the operator found for edge i (0..3), in container order.
  const std::vector<const KorCgSurface*>& supports(int edge) const;

  static void set_next_consistency_failure(int code);

 private:
  struct Edge;
  bool Prepare(const int transitions[4], const bool project[4], const bool linear[4], int& error);

  KorBtContainer* edges_[4];
  KorBtContainer* supportContainers_[4];
  double gap_ = 1e-3;
  double angle_ = 0.0174533;
  bool new_journaling_ = true;
  int formula_depth_ = 0;
  bool reparam_[4] = {false, false, false, false};
  bool twist_ = false;
  bool crown_ = false;
  int alternative_ = 0;
  bool consistent_ = false;
  std::vector<std::unique_ptr<Edge>> loop_;
  const KorCgSurface* surface_ = nullptr;
};
