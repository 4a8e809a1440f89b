// BLXISmoothingOperator: operation interface of the smoothing operation
// (interface identifier IID_BLXISmoothingOperator, component CLSID_BLXFactoryAccessKorSmoothing;
// served by the operator module BLXCLAKorSmoothing), and its tie template
// TIEBLXISmoothingOperator, the view that forwards every method to the
// same-named method of the operator object.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class DRXMathPoint;

class BLX_OPERATOR_TOP_ITF_API BLXISmoothingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISmoothingOperator)

 public:
  // Takes a copy of the one face or edge of the body to smooth; the state code.
  virtual int PrepareEntity() = 0;
  // Lets the prepared entity go; 0.
  virtual int ReleaseEntity() = 0;

  virtual void SetBodyToSmooth(BLXBody_var& body) = 0;
  virtual BLXBody_var& GetBodyToSmooth() = 0;
  virtual void SetSmoothingFactor(double factor) = 0;
  virtual double GetSmoothingFactor() = 0;
  virtual void SetBlendFactor(double factor) = 0;
  virtual double GetBlendFactor() = 0;
  // 0 both parameter directions, 1 u only, 2 v only.
  virtual void SetSmoothingDirection(int direction) = 0;
  virtual int GetSmoothingDirection() = 0;
  // 1 bending, 2 change of bending, any other value both.
  virtual void SetQualityCriterion(int criterion) = 0;
  virtual int GetQualityCriterion() = 0;
  // Index 0: keep the sample parameters; index 1: add a closest-point pass.
  virtual void SetParametrizationMethod(int index, unsigned char flag) = 0;
  virtual unsigned char GetParametrizationMethod(int index) = 0;
  // Face: transition code 0..4 of side 0..3 (v-min, u-min, v-max, u-max).
  virtual void SetEdgeTransition(int side, int code) = 0;
  virtual int GetEdgeTransition(int side) = 0;
  // Face: orders the surface is brought to first (0 keeps the degree).
  virtual void SetSurfaceOrders(int u, int v) = 0;
  virtual void GetSurfaceOrders(int& u, int& v) = 0;
  // Edge: transition code 0..4 of end 0 (start) and 1 (end).
  virtual void SetVertexTransition(int end, int code) = 0;
  virtual int GetVertexTransition(int end) = 0;
  // Edge: order the curve is brought to first (0 keeps the degree).
  virtual void SetCurveOrder(int order) = 0;
  virtual void GetCurveOrder(int& order) = 0;

  // The deviation of the last run that reached the kernel and where it is.
  virtual void GetDeviation(DRXMathPoint& position, double& value) = 0;
};
DRX_DECLARE_HANDLE(BLXISmoothingOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXISmoothingOperator : public DRXExtension<BLXISmoothingOperator> {
 public:
  using DRXExtension<BLXISmoothingOperator>::DRXExtension;

  int PrepareEntity() override { return Impl_()->PrepareEntity(); }
  int ReleaseEntity() override { return Impl_()->ReleaseEntity(); }
  void SetBodyToSmooth(BLXBody_var& body) override { Impl_()->SetBodyToSmooth(body); }
  BLXBody_var& GetBodyToSmooth() override { return Impl_()->GetBodyToSmooth(); }
  void SetSmoothingFactor(double factor) override { Impl_()->SetSmoothingFactor(factor); }
  double GetSmoothingFactor() override { return Impl_()->GetSmoothingFactor(); }
  void SetBlendFactor(double factor) override { Impl_()->SetBlendFactor(factor); }
  double GetBlendFactor() override { return Impl_()->GetBlendFactor(); }
  void SetSmoothingDirection(int direction) override { Impl_()->SetSmoothingDirection(direction); }
  int GetSmoothingDirection() override { return Impl_()->GetSmoothingDirection(); }
  void SetQualityCriterion(int criterion) override { Impl_()->SetQualityCriterion(criterion); }
  int GetQualityCriterion() override { return Impl_()->GetQualityCriterion(); }
  void SetParametrizationMethod(int index, unsigned char flag) override {
    Impl_()->SetParametrizationMethod(index, flag);
  }
  unsigned char GetParametrizationMethod(int index) override { return Impl_()->GetParametrizationMethod(index); }
  void SetEdgeTransition(int side, int code) override { Impl_()->SetEdgeTransition(side, code); }
  int GetEdgeTransition(int side) override { return Impl_()->GetEdgeTransition(side); }
  void SetSurfaceOrders(int u, int v) override { Impl_()->SetSurfaceOrders(u, v); }
  void GetSurfaceOrders(int& u, int& v) override { Impl_()->GetSurfaceOrders(u, v); }
  void SetVertexTransition(int end, int code) override { Impl_()->SetVertexTransition(end, code); }
  int GetVertexTransition(int end) override { return Impl_()->GetVertexTransition(end); }
  void SetCurveOrder(int order) override { Impl_()->SetCurveOrder(order); }
  void GetCurveOrder(int& order) override { Impl_()->GetCurveOrder(order); }
  void GetDeviation(DRXMathPoint& position, double& value) override { Impl_()->GetDeviation(position, value); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
