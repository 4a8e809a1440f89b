// BLXIRefitOperator: operation interface of the refit operation
// (interface identifier IID_BLXIRefitOperator, component CLSID_BLXFactoryAccessKorRefit;
// served by the operator module BLXCLAKorRefit), and its tie template
// TIEBLXIRefitOperator, the view that forwards every method to the
// same-named method of the operator object. Sixteen getter and setter pairs,
// getter first.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_TOP_ITF_API BLXIRefitOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIRefitOperator)

 public:
  // The bodies whose shells are refitted.
  virtual DRXListValBLXBody_var& GetListObjects() = 0;
  virtual void SetListObjects(const DRXListValBLXBody_var& bodies) = 0;
  // The supports: each body is one projection target.
  virtual DRXListValBLXBody_var& GetListSupport() = 0;
  virtual void SetListSupport(const DRXListValBLXBody_var& bodies) = 0;
  // The boundary edges whose continuities are given.
  virtual DRXListValBLXBody_var& GetBoundaryEdges() = 0;
  virtual void SetBoundaryEdges(const DRXListValBLXBody_var& bodies) = 0;
  // 0 normal projection, 1 view direction, 2 direction of a curve or plane.
  virtual int GetProjectionType() = 0;
  virtual void SetProjectionType(int type) = 0;
  // Kept only.
  virtual int GetRefitType() = 0;
  virtual void SetRefitType(int type) = 0;
  // Projection type 2: the curve or plane.
  virtual BLXBody_var& GetProjectionDir() = 0;
  virtual void SetProjectionDir(const BLXBody_var& body) = 0;
  // Projection type 1: the view direction.
  virtual DRXMathVector GetViewDirection() = 0;
  virtual void SetViewDirection(const DRXMathVector& direction) = 0;
  // Non-zero: projections farther than the maximum distance are dropped.
  virtual unsigned char GetUseMaxDist() = 0;
  virtual void SetUseMaxDist(unsigned char use) = 0;
  virtual double GetMaxDistValue() = 0;
  virtual void SetMaxDistValue(double distance) = 0;
  // Non-zero: the shells keep their topology and get the new geometry.
  virtual unsigned char GetTopoCreationEnabled() = 0;
  virtual void SetTopoCreationEnabled(unsigned char enabled) = 0;
  // Non-zero: each face's surface is cropped to the face before fitting.
  virtual unsigned char GetUseCropResult() = 0;
  virtual void SetUseCropResult(unsigned char use) = 0;
  // Non-zero: boundary conditions from the edge continuities.
  virtual unsigned char GetUseEdgeContinuities() = 0;
  virtual void SetUseEdgeContinuities(unsigned char use) = 0;
  // One continuity code per boundary edge, in the order of the boundary-edge entities.
  virtual DRXRawCollint& GetEdgeContinuities() = 0;
  virtual void SetEdgeContinuities(const DRXRawCollint& codes) = 0;
  // Output: the largest deviation from the supports and where it is.
  virtual double GetSupportDevValue() = 0;
  virtual void SetSupportDevValue(double value) = 0;
  virtual DRXMathPoint GetSupportDevPosition() = 0;
  virtual void SetSupportDevPosition(const DRXMathPoint& position) = 0;
  // Edge and vertex tolerance of the topology-keeping geometry exchange.
  virtual double GetModelResolution() = 0;
  virtual void SetModelResolution(double resolution) = 0;
};
DRX_DECLARE_HANDLE(BLXIRefitOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXIRefitOperator : public DRXExtension<BLXIRefitOperator> {
 public:
  using DRXExtension<BLXIRefitOperator>::DRXExtension;

  DRXListValBLXBody_var& GetListObjects() override { return Impl_()->GetListObjects(); }
  void SetListObjects(const DRXListValBLXBody_var& bodies) override { Impl_()->SetListObjects(bodies); }
  DRXListValBLXBody_var& GetListSupport() override { return Impl_()->GetListSupport(); }
  void SetListSupport(const DRXListValBLXBody_var& bodies) override { Impl_()->SetListSupport(bodies); }
  DRXListValBLXBody_var& GetBoundaryEdges() override { return Impl_()->GetBoundaryEdges(); }
  void SetBoundaryEdges(const DRXListValBLXBody_var& bodies) override { Impl_()->SetBoundaryEdges(bodies); }
  int GetProjectionType() override { return Impl_()->GetProjectionType(); }
  void SetProjectionType(int type) override { Impl_()->SetProjectionType(type); }
  int GetRefitType() override { return Impl_()->GetRefitType(); }
  void SetRefitType(int type) override { Impl_()->SetRefitType(type); }
  BLXBody_var& GetProjectionDir() override { return Impl_()->GetProjectionDir(); }
  void SetProjectionDir(const BLXBody_var& body) override { Impl_()->SetProjectionDir(body); }
  DRXMathVector GetViewDirection() override { return Impl_()->GetViewDirection(); }
  void SetViewDirection(const DRXMathVector& direction) override { Impl_()->SetViewDirection(direction); }
  unsigned char GetUseMaxDist() override { return Impl_()->GetUseMaxDist(); }
  void SetUseMaxDist(unsigned char use) override { Impl_()->SetUseMaxDist(use); }
  double GetMaxDistValue() override { return Impl_()->GetMaxDistValue(); }
  void SetMaxDistValue(double distance) override { Impl_()->SetMaxDistValue(distance); }
  unsigned char GetTopoCreationEnabled() override { return Impl_()->GetTopoCreationEnabled(); }
  void SetTopoCreationEnabled(unsigned char enabled) override { Impl_()->SetTopoCreationEnabled(enabled); }
  unsigned char GetUseCropResult() override { return Impl_()->GetUseCropResult(); }
  void SetUseCropResult(unsigned char use) override { Impl_()->SetUseCropResult(use); }
  unsigned char GetUseEdgeContinuities() override { return Impl_()->GetUseEdgeContinuities(); }
  void SetUseEdgeContinuities(unsigned char use) override { Impl_()->SetUseEdgeContinuities(use); }
  DRXRawCollint& GetEdgeContinuities() override { return Impl_()->GetEdgeContinuities(); }
  void SetEdgeContinuities(const DRXRawCollint& codes) override { Impl_()->SetEdgeContinuities(codes); }
  double GetSupportDevValue() override { return Impl_()->GetSupportDevValue(); }
  void SetSupportDevValue(double value) override { Impl_()->SetSupportDevValue(value); }
  DRXMathPoint GetSupportDevPosition() override { return Impl_()->GetSupportDevPosition(); }
  void SetSupportDevPosition(const DRXMathPoint& position) override { Impl_()->SetSupportDevPosition(position); }
  double GetModelResolution() override { return Impl_()->GetModelResolution(); }
  void SetModelResolution(double resolution) override { Impl_()->SetModelResolution(resolution); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
