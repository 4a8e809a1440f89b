// KorBtChessboardShellApproximationOperator: the faces of the added shells
// and of the added surfaces regrouped into chessboards, each approximated as
// one result shell of cells with common boundaries; and KorBt_merge_result_shells,
// which sews result shells that share whole sides.
//
// Grouping: a cell is a face bounded by its surface's whole parameter box.
// Two cells meet when a whole side of one coincides with a whole side of the
// other (ends, middle and quarter points within the model resolution, in
// either direction); two faces of added shells meet only where they also use
// one edge (a shell says which of its faces belong together, so that a
// repeat on added surfaces can regroup what a shell left unsewn). The cells reached from one another by meeting sides
// form a chessboard when they can be laid out on a rectangular grid with one
// parametrisation frame (every cell placed once, every pair of grid
// neighbours meeting); each chessboard gives one result shell. Cells of a
// group that is no chessboard, and faces that are no cells (trimmed inside
// their surface), give one result shell each.
//
// Approximation of a chessboard: every cell turned (u and v exchanged or
// reversed) into the grid's frame; a cell whose surface already meets the
// options keeps its geometry exactly (orders raised and knots inserted only,
// both exact), any other becomes a non-rational B-spline within the options
// (a plane exactly, other surfaces fitted on their own parametrisation; on a
// board of several cells to half the tolerance, leaving room for the join).
// Then the cells of the grid get one degree per direction, every column of
// cells one knot vector in u and every row one in v, so that neighbouring
// cells run on one basis along their common side; the boundary rows of two
// neighbours become one (the row of a kept cell wins) and, with tangent
// continuity kept, the next rows are turned onto one line through it (common
// tangent planes, G1). Every cell is then placed on its square of the grid
// ([i, i + 1] x [j, j + 1] in the grid's frame); when the options enable cell
// fusion (any cell fusion type but KorAp::DisableCellFusion) the cells of a
// board become one surface over the whole grid (the nets side by side, the
// joins breakpoints of full multiplicity: exact). With split into single
// segments every cell (or the fused surface) is cut into its polynomial
// segments, each one face. The faces are sewn into the
// result shell within the model resolution and turned to the input's side.
// A face that is no cell is approximated in place (its trimming kept).
//
// Measured: per result shell the largest distance between each input face
// and its result faces at the same place of the face's parameter box (a
// grid of kCellSamples per direction, or four per result segment when that
// is more, up to 129), which bounds the distance of the result from the
// input; and the point of the input and of the result there.
// Qualities: the orders and segment counts of every result face and that
// deviation.
//
// Ownership: added shells and surfaces are read, never owned. The result
// shells belong to the operator until get_result_shell hands one over (the
// slot is then empty) or the next run or clear() releases them.
//
// Failures (KorBtErr numbers): nothing added (NoInput), a face without a
// surface (InvalidInput), an approximation or a shell that cannot be made
// (GeometryFailed, TopologyFailed); nothing is kept from a failed run.
#pragma once

#include <memory>
#include <vector>

#include "Kor3d.h"
#include "KorArray.h"
#include "KorBtOperator.h"
#include "KorCg.h"
#include "KorGtOperatorResultQualities.h"
#include "KorOperatorsExport.h"

class KorBrContainer;
class KorBrFace;
class KorBrShell;
class KorCgSplineSurface;

class KOR_OPERATORS_API KorBtChessboardShellApproximationOperator : public KorBtOperator {
 public:
  // Recorder (not owned), model resolution, bend angle, tolerance, geometry
  // continuity, whether tangent continuity is kept along the common sides,
  // and whether cells that already meet the options are approximated again.
  KorBtChessboardShellApproximationOperator(KorObjectDependency* recorder = nullptr, double model_resolution = 0.001,
                                            double bend_angle = 0.026, double tolerance = 0.1,
                                            KorCg::TransitionQuality continuity = KorCg::G2,
                                            bool keep_tangent_continuity = true, bool approximate_every_cell = false);
  KorBtChessboardShellApproximationOperator(const KorBtChessboardShellApproximationOperator&) = delete;
  KorBtChessboardShellApproximationOperator& operator=(const KorBtChessboardShellApproximationOperator&) = delete;
  ~KorBtChessboardShellApproximationOperator() override;

  // Every face of the shell joins the inputs (read, not owned); null or a
  // face already added changes nothing.
  void add_shell(KorBrShell* shell);
  // One face joins the inputs (read, not owned).
  void add_surface(KorBrFace* face);
  void set_split_into_single_segments(bool split) { split_ = split; }
  bool get_split_into_single_segments() const { return split_; }
  bool get_keep_tangent_continuity() const { return tangent_; }
  bool get_approximate_every_cell() const { return every_cell_; }

  // Forgets the inputs and releases the result shells not handed over.
  void clear() override;
  KorResult perform_operation() override;

  int n_result_shells() const { return static_cast<int>(results_.size()); }
  // Hands result shell i over (the caller owns it; the slot is empty
  // afterwards); null outside the range or when already handed over.
  KorBrShell* get_result_shell(int i);
  // The largest measured deviation of result shell i, the input point and
  // the result point there; -1 outside the range.
  double get_maximum_deviation(int i, Kor3dPoint& point, Kor3dPoint& position) const;
  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }

  // Samples per direction and input face of the deviation measurement (at
  // least).
  static constexpr int kCellSamples = 33;

 private:
  struct Result {
    KorBrShell* shell = nullptr;
    double deviation = 0.0;
    Kor3dPoint point, position;
  };
  void release_results();
  // The steps of perform_operation, over the state of one run.
  struct Run;
  KorResult approximate_in_place(Run& run, std::size_t first);
  KorResult approximate_board(Run& run, const std::vector<int>& cell_of, int bi, int bj);
  KorResult fit_board(Run& run, const std::vector<int>& cell_of, int bi, int bj,
                      std::vector<std::unique_ptr<KorCgSplineSurface>>& surf);
  KorResult make_board_shell(Run& run, const std::vector<int>& cell_of, int bi, int bj,
                             std::vector<std::unique_ptr<KorCgSplineSurface>>& surf,
                             std::unique_ptr<KorCgSplineSurface>& fused, Result& one);

  KorArray<KorBrFace*> faces_;
  std::vector<bool> from_shell_;  // per face: added with its shell
  bool split_ = false;
  bool tangent_ = true;
  bool every_cell_ = false;
  std::vector<Result> results_;
  KorGtOperatorResultQualities qualities_;
};

// Sews the result shells that share whole sides (edges whose curves agree
// within the resolution) into as few shells as the sides allow (shell
// reassembly in shell-merge mode, on copies of the faces). On success the
// sewn shells are appended to `merged` (owned by the caller), the inputs go
// into the temporary container (deleted when there is none) and `shells` is
// emptied. On failure nothing changes. Failure for fewer than two shells, a
// null shell, or a resolution that is not positive.
KOR_OPERATORS_API KorResult KorBt_merge_result_shells(KorArray<KorBrShell*>& shells, KorArray<KorBrShell*>& merged,
                                                      KorObjectDependency* recorder, KorBrContainer* temporary,
                                                      double resolution = 0.001);
