// BLXCLAShadowBorder: the input/output class of the shadow-border operator.
// It holds the bodies to trace, the view directions with their draft angles,
// the trace settings (method, face treatment, invert-normal switch,
// tolerances), the settings kept without use (viewpoint distance and list,
// deviation switch) and the outputs (largest deviation, one deviation and
// position per traced body), with their defaults, and tests the inputs
// before a run (Check).
//
// The view-direction, draft-angle and viewpoint lists are the caller's: the
// class keeps the pointers and never deletes them.
#pragma once

#include "BLXBody.h"
#include "BLXIShadowBorderOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAShadowBorder : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAShadowBorder)
 public:
  using ViewpointDistance = BLXIShadowBorderOperator::ViewpointDistance;
  using TraceMethod = BLXIShadowBorderOperator::TraceMethod;
  using FaceTreatment = BLXIShadowBorderOperator::FaceTreatment;

  ~BLXCLAShadowBorder() override;

  // Default: empty.
  DRXListValBLXBody_var& GetSurfaceList() { return surfaces_; }
  void SetSurfaceList(const DRXListValBLXBody_var& bodies) { surfaces_ = bodies; }
  // Default 0 (infinite viewpoint); kept only.
  ViewpointDistance GetViewpointDistance() const { return viewpointDistance_; }
  void SetViewpointDistance(ViewpointDistance distance) { viewpointDistance_ = distance; }
  // Default 0: the faces are traced.
  TraceMethod GetTraceMethod() const { return traceMethod_; }
  void SetTraceMethod(TraceMethod method) { traceMethod_ = method; }
  // Default 0: the trimmed faces are traced.
  FaceTreatment GetFaceTreatment() const { return faceTreatment_; }
  void SetFaceTreatment(FaceTreatment treatment) { faceTreatment_ = treatment; }
  // Default 0.
  unsigned char GetInvertNormal() const { return invertNormal_; }
  void SetInvertNormal(unsigned char invert) { invertNormal_ = invert; }
  // Default 1; kept only.
  unsigned char GetCalculateDeviationList() const { return calculateDeviations_; }
  void SetCalculateDeviationList(unsigned char calculate) { calculateDeviations_ = calculate; }
  // Default null; kept only.
  DRXListValDRXMathPoint* GetViewpointList() const { return viewpoints_; }
  void SetViewpointList(DRXListValDRXMathPoint* points) { viewpoints_ = points; }
  // Default null.
  DRXListPtrDRXMathVector* GetViewdirectionList() const { return directions_; }
  void SetViewdirectionList(DRXListPtrDRXMathVector* directions) { directions_ = directions; }
  // Default null.
  DRXRawColldouble* GetDraftangleList() const { return draftAngles_; }
  void SetDraftangleList(DRXRawColldouble* angles) { draftAngles_ = angles; }
  // Defaults 0.01 (mesh creation), 0.01 (trace length), 0.1 radians (trace angle).
  double GetMeshCreationTolerance() const { return meshTolerance_; }
  void SetMeshCreationTolerance(double tolerance) { meshTolerance_ = tolerance; }
  double GetTraceLengthTolerance() const { return lengthTolerance_; }
  void SetTraceLengthTolerance(double tolerance) { lengthTolerance_ = tolerance; }
  double GetTraceAngleTolerance() const { return angleTolerance_; }
  void SetTraceAngleTolerance(double tolerance) { angleTolerance_ = tolerance; }

  // Outputs, written by a successful run. Defaults 0.0 and empty lists.
  double GetLargestDeviation() const { return largestDeviation_; }
  void SetLargestDeviation(double deviation) { largestDeviation_ = deviation; }
  const DRXRawColldouble& GetDeviationList() const { return deviations_; }
  void SetDeviationList(const DRXRawColldouble& deviations) { deviations_ = deviations; }
  const DRXListValDRXMathPoint& GetDeviationPositionList() const { return positions_; }
  void SetDeviationPositionList(const DRXListValDRXMathPoint& positions) { positions_ = positions; }

  // Input test of a run: 0 when the inputs can be traced, otherwise 2
  // (BLXOperatorState::UnusableInput) when
  //   - a body of the surface list is missing or was disposed of;
  //   - both lists are given and the draft-angle list holds fewer values
  //     than there are view directions (the run would read past its end);
  //   - a view direction is missing, zero or not finite (its normalisation
  //     would give no direction), or a draft angle is not finite;
  //   - the trace length or angle tolerance is not above 0 (or NaN);
  //   - trace method 1 and the mesh creation tolerance is not above 0 (or NaN).
  int Check() const;

 protected:
  BLXCLAShadowBorder();

 private:
  DRXListValBLXBody_var surfaces_;
  ViewpointDistance viewpointDistance_;
  TraceMethod traceMethod_;
  FaceTreatment faceTreatment_;
  unsigned char invertNormal_;
  unsigned char calculateDeviations_;
  DRXListValDRXMathPoint* viewpoints_;
  DRXListPtrDRXMathVector* directions_;
  DRXRawColldouble* draftAngles_;
  double meshTolerance_;
  double lengthTolerance_;
  double angleTolerance_;
  double largestDeviation_;
  DRXRawColldouble deviations_;
  DRXListValDRXMathPoint positions_;
};
