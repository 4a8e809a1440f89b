// BLXIPatchFromPatchesOperator: operation interface of the patch from patches operation
// (interface identifier IID_BLXIPatchFromPatchesOperator, component CLSID_BLXFactoryAccessKorPatchFromPatches;
// served by the operator module BLXCLAKorPatchFromPatches), and its tie
// template TIEBLXIPatchFromPatchesOperator. 24 methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXMath.h"

// Carries the inputs and deviation figures of a patch built from other patches: a body of prepare
// surfaces, four corner patches, two tolerances, an extension factor, and a deviation with its
// position for both surface and boundary. The tie passes each call to the same-named method of the
// Impl object, which holds the values, so all views of one operator object see the same state.
// Each value has a getter followed by its setter, and that order fixes the virtual table slots.
class BLX_OPERATOR_TOP_ITF_API BLXIPatchFromPatchesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromPatchesOperator)

 public:
  virtual BLXBody_var& GetPrepareSurfaces() = 0;
  virtual void SetPrepareSurfaces(const BLXBody_var& body) = 0;
  // The corners are four separate pairs instead of one indexed method, so there is no index to
  // range-check, but a loop over the corners has to name each method.
  virtual BLXBody_var& GetPatchCorner1() = 0;
  virtual void SetPatchCorner1(const BLXBody_var& body) = 0;
  virtual BLXBody_var& GetPatchCorner2() = 0;
  virtual void SetPatchCorner2(const BLXBody_var& body) = 0;
  virtual BLXBody_var& GetPatchCorner3() = 0;
  virtual void SetPatchCorner3(const BLXBody_var& body) = 0;
  virtual BLXBody_var& GetPatchCorner4() = 0;
  virtual void SetPatchCorner4(const BLXBody_var& body) = 0;
  // G0 is continuity of position, so its tolerance is a length; G1 is continuity of tangent, so
  // its tolerance is an angle. Both are plain doubles, and the compiler will not notice if they
  // are swapped.
  virtual double GetG0ToleranceLength() = 0;
  virtual void SetG0ToleranceLength(double value) = 0;
  virtual double GetG1ToleranceAngle() = 0;
  virtual void SetG1ToleranceAngle(double value) = 0;
  virtual int GetG0ExtensionFactor() = 0;
  // The factor is an int, so a caller's 1.5 is cut to 1 by the implicit conversion.
  virtual void SetG0ExtensionFactor(int value) = 0;
  // The deviations and their positions have setters just like the inputs, so the interface does
  // not make them read-only for a caller.
  virtual double GetDeviationSurface() = 0;
  virtual void SetDeviationSurface(double value) = 0;
  virtual double GetDeviationBoundary() = 0;
  virtual void SetDeviationBoundary(double value) = 0;
  virtual const DRXMathPoint& GetDeviationPositionSurface() = 0;
  virtual void SetDeviationPositionSurface(const DRXMathPoint& position) = 0;
  virtual const DRXMathPoint& GetDeviationPositionBoundary() = 0;
  virtual void SetDeviationPositionBoundary(const DRXMathPoint& position) = 0;
};
DRX_DECLARE_HANDLE(BLXIPatchFromPatchesOperator)

template <class Impl>
class TIEBLXIPatchFromPatchesOperator : public DRXExtension<BLXIPatchFromPatchesOperator> {
 public:
  using DRXExtension<BLXIPatchFromPatchesOperator>::DRXExtension;

  BLXBody_var& GetPrepareSurfaces() override { return Impl_()->GetPrepareSurfaces(); }
  void SetPrepareSurfaces(const BLXBody_var& b) override { Impl_()->SetPrepareSurfaces(b); }
  BLXBody_var& GetPatchCorner1() override { return Impl_()->GetPatchCorner1(); }
  void SetPatchCorner1(const BLXBody_var& b) override { Impl_()->SetPatchCorner1(b); }
  BLXBody_var& GetPatchCorner2() override { return Impl_()->GetPatchCorner2(); }
  void SetPatchCorner2(const BLXBody_var& b) override { Impl_()->SetPatchCorner2(b); }
  BLXBody_var& GetPatchCorner3() override { return Impl_()->GetPatchCorner3(); }
  void SetPatchCorner3(const BLXBody_var& b) override { Impl_()->SetPatchCorner3(b); }
  BLXBody_var& GetPatchCorner4() override { return Impl_()->GetPatchCorner4(); }
  void SetPatchCorner4(const BLXBody_var& b) override { Impl_()->SetPatchCorner4(b); }
  double GetG0ToleranceLength() override { return Impl_()->GetG0ToleranceLength(); }
  void SetG0ToleranceLength(double v) override { Impl_()->SetG0ToleranceLength(v); }
  double GetG1ToleranceAngle() override { return Impl_()->GetG1ToleranceAngle(); }
  void SetG1ToleranceAngle(double v) override { Impl_()->SetG1ToleranceAngle(v); }
  int GetG0ExtensionFactor() override { return Impl_()->GetG0ExtensionFactor(); }
  void SetG0ExtensionFactor(int v) override { Impl_()->SetG0ExtensionFactor(v); }
  double GetDeviationSurface() override { return Impl_()->GetDeviationSurface(); }
  void SetDeviationSurface(double v) override { Impl_()->SetDeviationSurface(v); }
  double GetDeviationBoundary() override { return Impl_()->GetDeviationBoundary(); }
  void SetDeviationBoundary(double v) override { Impl_()->SetDeviationBoundary(v); }
  // Impl must return a reference to a stored point. A point returned by value would bind to a
  // temporary that is gone when this method returns, and the compiler may give no more than a
  // warning.
  const DRXMathPoint& GetDeviationPositionSurface() override { return Impl_()->GetDeviationPositionSurface(); }
  void SetDeviationPositionSurface(const DRXMathPoint& p) override { Impl_()->SetDeviationPositionSurface(p); }
  const DRXMathPoint& GetDeviationPositionBoundary() override { return Impl_()->GetDeviationPositionBoundary(); }
  void SetDeviationPositionBoundary(const DRXMathPoint& p) override { Impl_()->SetDeviationPositionBoundary(p); }

 private:
  // GetExtendedObject supplies the operator object, and static_cast trusts that its class is Impl
  // without a run-time test.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
