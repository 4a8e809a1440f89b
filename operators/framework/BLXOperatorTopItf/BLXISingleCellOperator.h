// BLXISingleCellOperator: operation interface of the single-cell operation
// (interface identifier IID_BLXISingleCellOperator, component
// CLSID_BLXFactoryAccessKorSingleCell; served by the operator module
// BLXCLAKorSingleCell), and its tie template TIEBLXISingleCellOperator. 14 methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Declares the contract by which a caller sets the inputs of a single-cell operation and reads
// back its deviations, without knowing the operator's class. The interface holds no data: the tie
// template below implements it by passing each call to an Impl object, where the settings and
// results are kept. Impl need not derive from the interface, but it must offer methods that can be
// called with the same names and arguments. Nothing declared here starts the computation.
class BLX_OPERATOR_TOP_ITF_API BLXISingleCellOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISingleCellOperator)

 public:
  // 1 trims the result; any other value does not.
  enum TrimMode : int { NoTrim = 0, Trim = 1 };
  // 0 position, 1 tangent continuity; other values count as 1.
  enum Continuity : int { PositionContinuity = 0, TangentContinuity = 1 };

  // Returns a reference, so an implementation needs a body handle that outlives the call, not a
  // temporary.
  virtual BLXBody_var& GetSupport() = 0;
  virtual void SetSupport(BLXBody_var& support) = 0;
  // Gives two results: the body as return value and the flag through use, which the caller must
  // supply.
  virtual BLXBody_var& GetReference(unsigned char& use) = 0;
  virtual void SetReference(unsigned char use, BLXBody_var& reference) = 0;
  virtual TrimMode GetTrimMode() = 0;
  virtual void SetTrimMode(TrimMode mode) = 0;
  virtual Continuity GetContinuity() = 0;
  virtual void SetContinuity(Continuity continuity) = 0;
  virtual int GetMaximalIterations() = 0;
  virtual void SetMaximalIterations(int iterations) = 0;
  virtual unsigned char GetApproximateSupport() = 0;
  virtual void SetApproximateSupport(unsigned char value) = 0;
  // The largest deviation, filling the values and their positions.
  virtual double GetDeviationSupport(DRXRawColldouble& values, DRXListValDRXMathPoint& points) = 0;
  virtual double GetDeviationBoundary(DRXRawColldouble& values, DRXListValDRXMathPoint& points) = 0;
};
DRX_DECLARE_HANDLE(BLXISingleCellOperator)

template <class Impl>
class TIEBLXISingleCellOperator : public DRXExtension<BLXISingleCellOperator> {
 public:
  using DRXExtension<BLXISingleCellOperator>::DRXExtension;

  BLXBody_var& GetSupport() override { return Impl_()->GetSupport(); }
  void SetSupport(BLXBody_var& s) override { Impl_()->SetSupport(s); }
  BLXBody_var& GetReference(unsigned char& use) override { return Impl_()->GetReference(use); }
  void SetReference(unsigned char use, BLXBody_var& r) override { Impl_()->SetReference(use, r); }
  // TrimMode is found unqualified because the base class does not depend on Impl. Impl must return
  // this enum type, since a plain int would not convert to it implicitly.
  TrimMode GetTrimMode() override { return Impl_()->GetTrimMode(); }
  void SetTrimMode(TrimMode m) override { Impl_()->SetTrimMode(m); }
  Continuity GetContinuity() override { return Impl_()->GetContinuity(); }
  void SetContinuity(Continuity c) override { Impl_()->SetContinuity(c); }
  int GetMaximalIterations() override { return Impl_()->GetMaximalIterations(); }
  void SetMaximalIterations(int i) override { Impl_()->SetMaximalIterations(i); }
  unsigned char GetApproximateSupport() override { return Impl_()->GetApproximateSupport(); }
  void SetApproximateSupport(unsigned char v) override { Impl_()->SetApproximateSupport(v); }
  double GetDeviationSupport(DRXRawColldouble& v, DRXListValDRXMathPoint& p) override {
    return Impl_()->GetDeviationSupport(v, p);
  }
  double GetDeviationBoundary(DRXRawColldouble& v, DRXListValDRXMathPoint& p) override {
    return Impl_()->GetDeviationBoundary(v, p);
  }

 private:
  // The cast has no run-time check, so the tie must only extend an object that really is an Impl.
  // The object is fetched again on each call.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
