// KorBtWireApproximationOperator: each wire of the input container as a wire
// of fewer, smooth edges within the approximation tolerance.
//
// Settings (the KorGtOperator groups): the model resolution is the shortest
// run that gets an edge of its own (shorter runs join the run before them);
// the bend angle is the largest tangent turn at a vertex across which two
// edges are approximated as one run (a larger turn keeps the vertex); the
// largest gap is the largest distance between the end of one edge and the
// start of the next (a larger gap fails the operation); the tolerance is the
// approximation options' effective tolerance; the degree is the largest
// order of curves (approximation order (1, 0)) minus one, else of surfaces in
// u (2, 0), else 3. The mode, continuity and precision are kept as given.
//
// Per wire: the edges are sampled in wire order (polygons give their own
// points; other curves a polygon within a tenth of the tolerance), cut into
// runs at the kept vertices, and every run is fitted by
// KorGt_approximate_polygon. The new wire has one edge per run (vertices
// shared between neighbours; a closed wire stays closed, its first vertex
// where the old one started). The deviation of a result wire is the largest
// distance measured between its curves and the old wire's samples (both
// ways), with the point of the result where it lies.
//
// Records: with a recorder, (old edge -> each new edge its samples went to,
// type 2 Generation). Result qualities: the largest deviation (G0), the
// orders and segment counts of the new curves (given for u and repeated for
// v). Temporary objects: the sample polygons of the runs, handed to a
// container on request (get_temporary_objects).
//
// Failures: no input container, a gap above the largest gap, a fit that
// fails. The result container then holds nothing.
#pragma once

#include <vector>

#include "Kor3d.h"
#include "KorAnalysisExport.h"
#include "KorArray.h"
#include "KorGt.h"
#include "KorGtOperator.h"
#include "KorGtOperatorResultQualities.h"

class KorBrContainer;
class KorBrWire;
class KorCgEntity;
class KorObjectDependency;

class KOR_ANALYSIS_API KorBtWireApproximationOperator : public KorGtOperator {
 public:
  // input and recorder are not owned; transition quality: KorCg::TransitionQuality.
  KorBtWireApproximationOperator(KorBrContainer* input, KorObjectDependency* recorder, double model_resolution,
                                 double bend_angle, double max_gap, KorGt::OperatorMode mode, int transition_quality,
                                 double tolerance, double precision);
  ~KorBtWireApproximationOperator() override;
  KorBtWireApproximationOperator(const KorBtWireApproximationOperator&) = delete;
  KorBtWireApproximationOperator& operator=(const KorBtWireApproximationOperator&) = delete;

  void set_input_container(KorBrContainer* input) { input_ = input; }
  void set_dependency_recorder(KorObjectDependency* recorder) { recorder_ = recorder; }
  // Kept for the callers that copy targets; the approximation makes new
  // wires either way.
  void set_qualify_copy_targets_flag(bool flag) { qualify_ = flag; }
  bool get_qualify_copy_targets_flag() const { return qualify_; }

  void clear() override;
  KorResult perform_operation() override;

  // The new wires, one per input wire in input order (owned by the operator
  // until taken out).
  KorBrContainer* get_result_container() const { return result_; }
  // Largest measured deviation of a result wire and the point of the result
  // where it lies (-1 and the origin for a wire not made here).
  double get_resulting_max_deviation(const KorBrWire* wire) const;
  Kor3dPoint get_resulting_max_dev_position_on_result_wire(const KorBrWire* wire) const;
  const KorGtOperatorResultQualities& get_result_qualities() const { return qualities_; }
  // Hands the temporary objects to the container (which takes them over).
  void get_temporary_objects(KorBrContainer* container);

 private:
  struct WireResult {
    const KorBrWire* wire;
    double deviation;
    Kor3dPoint position;
  };
  KorResult approximate(const KorBrWire* wire, KorBrWire*& result, double& deviation, Kor3dPoint& position);

  KorBrContainer* input_;
  KorObjectDependency* recorder_;
  [[maybe_unused]] int transition_quality_;
  bool qualify_ = false;
  KorBrContainer* result_;  // owned
  std::vector<WireResult> results_;
  std::vector<KorCgEntity*> temporary_;  // owned until handed over
  KorGtOperatorResultQualities qualities_;
  int min_order_ = -1, max_order_ = -1, min_segments_ = -1, max_segments_ = -1;
};
