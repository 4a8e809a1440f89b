// BLXIDiagFlatRegionDiscOperator: operation interface of the diag flat region disc operation
// (interface identifier IID_BLXIDiagFlatRegionDiscOperator, component CLSID_BLXFactoryAccessKorDiagFlatRegionDisc;
// served by the operator module BLXCLAKorDiagFlatRegionDisc), and its tie template
// TIEBLXIDiagFlatRegionDiscOperator, the view that forwards every method to the same-named
// method of the operator object.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Passes the geometry, measures and angle results of a flat region check with a disc to and from
// an operator object. The tie turns a virtual call on the interface into a direct call on Impl and
// declares no data members, so two ties on one operator object reach the same values. Bodies and
// the angle collection come back as references, whereas points, directions and numbers come back
// by value, which decides whether a caller can edit a result in place or has to call the setter.
class BLX_OPERATOR_TOP_ITF_API BLXIDiagFlatRegionDiscOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagFlatRegionDiscOperator)

 public:
  // Returns the handle itself by reference, so assigning to the result replaces the handle the
  // operator's getter exposes, without a call to SetDisc.
  virtual BLXBody_var& GetDisc() = 0;
  virtual void SetDisc(const BLXBody_var& value) = 0;
  virtual BLXBody_var& GetShell() = 0;
  virtual void SetShell(const BLXBody_var& value) = 0;
  virtual DRXRawColldouble& GetVertexFlatAngles() = 0;
  // The parameter is a non-const reference, so a temporary or a const collection is refused by the
  // compiler and the operator is free to modify the caller's collection.
  virtual void SetVertexFlatAngles(DRXRawColldouble& value) = 0;
  // The point is a copy. Changing its coordinates leaves the operator as it was until the point is
  // passed to SetDiscCenter.
  virtual DRXMathPoint GetDiscCenter() = 0;
  virtual void SetDiscCenter(const DRXMathPoint& value) = 0;
  virtual DRXMathDirection GetDirection() = 0;
  virtual void SetDirection(const DRXMathDirection& value) = 0;
  // Has the same type as GetDirection but is a separate value with its own setter, so a mix-up of
  // the two compiles.
  virtual DRXMathDirection GetDiscNormal() = 0;
  virtual void SetDiscNormal(const DRXMathDirection& value) = 0;
  virtual double GetDiscRadius() = 0;
  virtual void SetDiscRadius(double value) = 0;
  virtual double GetDistance() = 0;
  virtual void SetDistance(double value) = 0;
  virtual double GetMaxDistance() = 0;
  // Neither this declaration nor the tie compares the value with the one given to SetDistance.
  virtual void SetMaxDistance(double value) = 0;
  virtual int GetIsoStepsU() = 0;
  // A floating-point argument is truncated on conversion to int, so 2.9 arrives as 2.
  virtual void SetIsoStepsU(int value) = 0;
  virtual int GetIsoStepsV() = 0;
  virtual void SetIsoStepsV(int value) = 0;
};
DRX_DECLARE_HANDLE(BLXIDiagFlatRegionDiscOperator)

template <class Impl>
class TIEBLXIDiagFlatRegionDiscOperator : public DRXExtension<BLXIDiagFlatRegionDiscOperator> {
 public:
  using DRXExtension<BLXIDiagFlatRegionDiscOperator>::DRXExtension;

  BLXBody_var& GetDisc() override { return Impl_()->GetDisc(); }
  void SetDisc(const BLXBody_var& value) override { Impl_()->SetDisc(value); }
  BLXBody_var& GetShell() override { return Impl_()->GetShell(); }
  void SetShell(const BLXBody_var& value) override { Impl_()->SetShell(value); }
  DRXRawColldouble& GetVertexFlatAngles() override { return Impl_()->GetVertexFlatAngles(); }
  // The collection goes on as the same object, not a copy, which is why the operator's method may
  // take it by non-const reference as well.
  void SetVertexFlatAngles(DRXRawColldouble& value) override { Impl_()->SetVertexFlatAngles(value); }
  DRXMathPoint GetDiscCenter() override { return Impl_()->GetDiscCenter(); }
  void SetDiscCenter(const DRXMathPoint& value) override { Impl_()->SetDiscCenter(value); }
  DRXMathDirection GetDirection() override { return Impl_()->GetDirection(); }
  void SetDirection(const DRXMathDirection& value) override { Impl_()->SetDirection(value); }
  DRXMathDirection GetDiscNormal() override { return Impl_()->GetDiscNormal(); }
  void SetDiscNormal(const DRXMathDirection& value) override { Impl_()->SetDiscNormal(value); }
  double GetDiscRadius() override { return Impl_()->GetDiscRadius(); }
  void SetDiscRadius(double value) override { Impl_()->SetDiscRadius(value); }
  double GetDistance() override { return Impl_()->GetDistance(); }
  void SetDistance(double value) override { Impl_()->SetDistance(value); }
  double GetMaxDistance() override { return Impl_()->GetMaxDistance(); }
  void SetMaxDistance(double value) override { Impl_()->SetMaxDistance(value); }
  int GetIsoStepsU() override { return Impl_()->GetIsoStepsU(); }
  void SetIsoStepsU(int value) override { Impl_()->SetIsoStepsU(value); }
  int GetIsoStepsV() override { return Impl_()->GetIsoStepsV(); }
  void SetIsoStepsV(int value) override { Impl_()->SetIsoStepsV(value); }

 private:
  // A const method can still hand out a non-const Impl, because constness of the tie does not
  // extend to the object it refers to. The attached object must be an Impl, as static_cast makes
  // no check at run time.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
