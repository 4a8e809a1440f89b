// BLXCLAGlobalSurfaceOffset: the input/output class of the global
// surface-offset operator. Inputs: the surface bodies whose shells are
// offset, the distance, the transition tolerances, the per-body direction
// list, the side-surface switch and the approximation settings. Outputs: the
// largest deviation and the per-shell deviation lists with their positions,
// and the two kinds of edge deviations.
//
// Ownership: the direction list stays the caller's (the class keeps the
// pointer and never deletes it). The output lists belong to the operator: a
// setter takes the list handed to it over and deletes the one held before
// (unless it is the same); the getters lend them. The lists go with the
// operator.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAGlobalSurfaceOffset : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAGlobalSurfaceOffset)
 public:
  ~BLXCLAGlobalSurfaceOffset() override;

  // Inputs (defaults in brackets).
  DRXListValBLXBody_var& GetSurfaceList() { return surfaces_; }  // [empty]
  void SetSurfaceList(const DRXListValBLXBody_var& surfaces) { surfaces_ = surfaces; }
  double GetG0ToleranceLength() const { return g0_; }  // [0.005], not read by the run
  void SetG0ToleranceLength(double length) { g0_ = length; }
  double GetG1ToleranceAngle() const { return g1_; }  // [0.00873] kernel flat-limit angle
  void SetG1ToleranceAngle(double angle) { g1_ = angle; }
  // One entry per surface body in list order: negative flips that body's
  // shells. Missing entries (a null or short list) mean no flip. [null]
  DRXRawCollint* GetChangeOffsetDirectionList() const { return directions_; }
  void SetChangeOffsetDirectionList(DRXRawCollint* directions) { directions_ = directions; }
  unsigned char GetCreateSideSurfaces() const { return sides_; }  // [0]
  void SetCreateSideSurfaces(unsigned char create) { sides_ = create; }
  double GetOffsetDistance() const { return distance_; }  // [1.0]
  void SetOffsetDistance(double distance) { distance_ = distance; }
  unsigned char GetSpecificApproximationFlag() const { return specific_; }  // [1]
  void SetSpecificApproximationFlag(unsigned char flag) { specific_ = flag; }
  int GetResultConstraint() const { return constraint_; }  // [1]
  void SetResultConstraint(int constraint) { constraint_ = constraint; }
  double GetApproximationToleranceLength() const { return approxTolerance_; }  // [0.01]
  void SetApproximationToleranceLength(double length) { approxTolerance_ = length; }
  int GetApproximationPriorityValue() const { return priority_; }  // [0], not read by the run
  void SetApproximationPriorityValue(int priority) { priority_ = priority; }
  int GetDeltaOrder() const { return deltaOrder_; }  // [2]
  void SetDeltaOrder(int delta) { deltaOrder_ = delta; }
  unsigned char GetCalculateDeviationList() const { return calculate_; }  // [1], not read by the run
  void SetCalculateDeviationList(unsigned char flag) { calculate_ = flag; }

  // Outputs of a successful run.
  double GetLargestDeviation() const { return largest_; }  // [0.0]
  void SetLargestDeviation(double deviation) { largest_ = deviation; }
  DRXRawColldouble* GetDeviationList() const { return deviations_; }  // [null]
  void SetDeviationList(DRXRawColldouble* list);
  DRXListValDRXMathPoint* GetDeviationPositionList() const { return positions_; }  // [null]
  void SetDeviationPositionList(DRXListValDRXMathPoint* list);
  // The getters answer 1 once edge deviations were set, else 0 (outputs
  // unchanged then). Edge deviations start at -1.0.
  unsigned char GetLargestEdgeDeviation(double& first, double& second) const;
  void SetLargestEdgeDeviation(double first, double second);
  unsigned char GetEdgeDeviationList(DRXRawColldouble*& first, DRXRawColldouble*& second) const;
  void SetEdgeDeviationList(DRXRawColldouble* first, DRXRawColldouble* second);
  unsigned char GetEdgeDeviationPositionList(DRXListValDRXMathPoint*& first, DRXListValDRXMathPoint*& second) const;
  void SetEdgeDeviationPositionList(DRXListValDRXMathPoint* first, DRXListValDRXMathPoint* second);

  // Input test of a run: 0, or 2 (BLXOperatorState::UnusableInput) when the
  // surface list is empty or holds a null or disposed body; the distance or
  // the G1 angle is not finite; or, with the specific approximation flag
  // set, the delta order is negative or above the kernel's largest order, or
  // the approximation tolerance length is not finite.
  int Check() const;

 protected:
  BLXCLAGlobalSurfaceOffset();

 private:
  DRXListValBLXBody_var surfaces_;
  double g0_;
  double g1_;
  DRXRawCollint* directions_;
  unsigned char sides_;
  double distance_;
  int constraint_;
  double approxTolerance_;
  int priority_;
  int deltaOrder_;
  unsigned char calculate_;
  unsigned char specific_;
  double largest_ = 0.0;
  DRXRawColldouble* deviations_ = nullptr;
  DRXListValDRXMathPoint* positions_ = nullptr;
  bool edgesSet_ = false;
  double largestEdge_[2] = {-1.0, -1.0};
  DRXRawColldouble* edgeDeviations_[2] = {nullptr, nullptr};
  DRXListValDRXMathPoint* edgePositions_[2] = {nullptr, nullptr};
};
