// BLXIShadowBorderOperator: operation interface of the shadow border operation
// (interface identifier IID_BLXIShadowBorderOperator, component CLSID_BLXFactoryAccessKorShadowBorder;
// served by the operator module BLXCLAKorShadowBorder), and its tie template
// TIEBLXIShadowBorderOperator, the view that forwards every method to the
// same-named method of the operator object.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_TOP_ITF_API BLXIShadowBorderOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIShadowBorderOperator)

 public:
  // Kept only: the border is computed from the view directions alone.
  enum ViewpointDistance : int { InfiniteViewpoint = 0, FiniteViewpoint = 1 };
  // 1: every face is tessellated and its mesh traced; any other value: the
  // faces themselves.
  enum TraceMethod : int { TraceFaces = 0, TraceMeshes = 1 };
  // 1: a face is traced on its whole underlying surface; any other value: on
  // the trimmed face.
  enum FaceTreatment : int { TrimmedFace = 0, UnderlyingSurface = 1 };

  // The bodies whose shells and meshes are traced.
  virtual DRXListValBLXBody_var& GetSurfaceList() = 0;
  virtual void SetSurfaceList(const DRXListValBLXBody_var& bodies) = 0;
  virtual ViewpointDistance GetViewpointDistance() = 0;
  virtual void SetViewpointDistance(ViewpointDistance distance) = 0;
  virtual TraceMethod GetTraceMethod() = 0;
  virtual void SetTraceMethod(TraceMethod method) = 0;
  virtual FaceTreatment GetFaceTreatment() = 0;
  virtual void SetFaceTreatment(FaceTreatment treatment) = 0;
  // Non-zero: the other side of the surfaces faces the viewer.
  virtual unsigned char GetInvertNormal() = 0;
  virtual void SetInvertNormal(unsigned char invert) = 0;
  // Kept only: the deviation outputs are always computed.
  virtual unsigned char GetCalculateDeviationList() = 0;
  virtual void SetCalculateDeviationList(unsigned char calculate) = 0;
  // Whether the operator behaves as a new model's (false for older stored versions).
  virtual bool IsHeadBehaviourActive() = 0;
  // Kept only; not owned.
  virtual DRXListValDRXMathPoint* GetViewpointList() = 0;
  virtual void SetViewpointList(DRXListValDRXMathPoint* points) = 0;
  // The view directions (not owned; null: no border).
  virtual DRXListPtrDRXMathVector* GetViewdirectionList() = 0;
  virtual void SetViewdirectionList(DRXListPtrDRXMathVector* directions) = 0;
  // One draft angle in radians per view direction (not owned; null: no border).
  virtual DRXRawColldouble* GetDraftangleList() = 0;
  virtual void SetDraftangleList(DRXRawColldouble* angles) = 0;
  virtual double GetMeshCreationTolerance() = 0;
  virtual void SetMeshCreationTolerance(double tolerance) = 0;
  virtual double GetTraceLengthTolerance() = 0;
  virtual void SetTraceLengthTolerance(double tolerance) = 0;
  virtual double GetTraceAngleTolerance() = 0;
  virtual void SetTraceAngleTolerance(double tolerance) = 0;
  // Outputs of a successful run.
  virtual double GetLargestDeviation() = 0;
  virtual void SetLargestDeviation(double deviation) = 0;
  virtual const DRXRawColldouble& GetDeviationList() = 0;
  virtual void SetDeviationList(const DRXRawColldouble& deviations) = 0;
  virtual const DRXListValDRXMathPoint& GetDeviationPositionList() = 0;
  virtual void SetDeviationPositionList(const DRXListValDRXMathPoint& positions) = 0;
};
DRX_DECLARE_HANDLE(BLXIShadowBorderOperator)

template <class Impl>
class TIEBLXIShadowBorderOperator : public DRXExtension<BLXIShadowBorderOperator> {
 public:
  using DRXExtension<BLXIShadowBorderOperator>::DRXExtension;

  DRXListValBLXBody_var& GetSurfaceList() override { return Impl_()->GetSurfaceList(); }
  void SetSurfaceList(const DRXListValBLXBody_var& bodies) override { Impl_()->SetSurfaceList(bodies); }
  ViewpointDistance GetViewpointDistance() override { return Impl_()->GetViewpointDistance(); }
  void SetViewpointDistance(ViewpointDistance distance) override { Impl_()->SetViewpointDistance(distance); }
  TraceMethod GetTraceMethod() override { return Impl_()->GetTraceMethod(); }
  void SetTraceMethod(TraceMethod method) override { Impl_()->SetTraceMethod(method); }
  FaceTreatment GetFaceTreatment() override { return Impl_()->GetFaceTreatment(); }
  void SetFaceTreatment(FaceTreatment treatment) override { Impl_()->SetFaceTreatment(treatment); }
  unsigned char GetInvertNormal() override { return Impl_()->GetInvertNormal(); }
  void SetInvertNormal(unsigned char invert) override { Impl_()->SetInvertNormal(invert); }
  unsigned char GetCalculateDeviationList() override { return Impl_()->GetCalculateDeviationList(); }
  void SetCalculateDeviationList(unsigned char calculate) override { Impl_()->SetCalculateDeviationList(calculate); }
  bool IsHeadBehaviourActive() override { return Impl_()->IsHeadBehaviourActive(); }
  DRXListValDRXMathPoint* GetViewpointList() override { return Impl_()->GetViewpointList(); }
  void SetViewpointList(DRXListValDRXMathPoint* points) override { Impl_()->SetViewpointList(points); }
  DRXListPtrDRXMathVector* GetViewdirectionList() override { return Impl_()->GetViewdirectionList(); }
  void SetViewdirectionList(DRXListPtrDRXMathVector* directions) override { Impl_()->SetViewdirectionList(directions); }
  DRXRawColldouble* GetDraftangleList() override { return Impl_()->GetDraftangleList(); }
  void SetDraftangleList(DRXRawColldouble* angles) override { Impl_()->SetDraftangleList(angles); }
  double GetMeshCreationTolerance() override { return Impl_()->GetMeshCreationTolerance(); }
  void SetMeshCreationTolerance(double tolerance) override { Impl_()->SetMeshCreationTolerance(tolerance); }
  double GetTraceLengthTolerance() override { return Impl_()->GetTraceLengthTolerance(); }
  void SetTraceLengthTolerance(double tolerance) override { Impl_()->SetTraceLengthTolerance(tolerance); }
  double GetTraceAngleTolerance() override { return Impl_()->GetTraceAngleTolerance(); }
  void SetTraceAngleTolerance(double tolerance) override { Impl_()->SetTraceAngleTolerance(tolerance); }
  double GetLargestDeviation() override { return Impl_()->GetLargestDeviation(); }
  void SetLargestDeviation(double deviation) override { Impl_()->SetLargestDeviation(deviation); }
  const DRXRawColldouble& GetDeviationList() override { return Impl_()->GetDeviationList(); }
  void SetDeviationList(const DRXRawColldouble& deviations) override { Impl_()->SetDeviationList(deviations); }
  const DRXListValDRXMathPoint& GetDeviationPositionList() override { return Impl_()->GetDeviationPositionList(); }
  void SetDeviationPositionList(const DRXListValDRXMathPoint& positions) override {
    Impl_()->SetDeviationPositionList(positions);
  }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
