// BLXIProjectOperator: operation interface of the project operation
// (interface identifier IID_BLXIProjectOperator, component
// CLSID_BLXFactoryAccessKorProject; served by the operator module
// BLXCLAKorProject), and its tie template TIEBLXIProjectOperator. 32 methods:
// 13 getter and setter pairs (getter first), then 6 result getters.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Describes a projection run: the element and points to project, the supports to project onto, and
// the settings for direction, extrapolation, domain and distance limit. The caller fills these
// through the setters, and after the run reads deviations, segment count and begin and end
// positions from getters that have no setters. The tie adds no logic or storage; it hands each
// call to the Impl object, so inputs and results both live there.
class BLX_OPERATOR_TOP_ITF_API BLXIProjectOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIProjectOperator)

 public:
  virtual BLXBody_var& GetElement() = 0;
  // Takes a non-const reference, so the caller needs a named handle and cannot pass a temporary.
  // SetPoint and SetSupport take const references and accept one.
  virtual void SetElement(BLXBody_var& element) = 0;
  virtual DRXListValBLXBody_var& GetPoint() = 0;
  virtual void SetPoint(const DRXListValBLXBody_var& points) = 0;
  virtual DRXListValBLXBody_var& GetSupport() = 0;
  virtual void SetSupport(const DRXListValBLXBody_var& supports) = 0;
  // 0 along the support normals, 1 along the vector, 2 along the direction element.
  virtual int GetProjDirection() = 0;
  // The argument is a plain int, so the compiler does not restrict it to 0 to 2. Mode 1 also needs
  // SetVector and mode 2 SetDirection, while mode 0 takes its directions from the supports.
  virtual void SetProjDirection(int direction) = 0;
  // Returned by value: changing the result leaves the operator's vector as it was, so a new vector
  // has to go through SetVector.
  virtual DRXMathVector GetVector() = 0;
  virtual void SetVector(const DRXMathVector& vector) = 0;
  virtual BLXBody_var& GetDirection() = 0;
  virtual void SetDirection(BLXBody_var& direction) = 0;
  virtual int GetExtrapolationStart() = 0;
  virtual void SetExtrapolationStart(int value) = 0;
  virtual int GetExtrapolationEnd() = 0;
  virtual void SetExtrapolationEnd(int value) = 0;
  virtual unsigned char GetBasicSurface() = 0;
  virtual void SetBasicSurface(unsigned char value) = 0;
  virtual int GetDomain() = 0;
  virtual void SetDomain(int domain) = 0;
  virtual int GetAdaptMode() = 0;
  virtual void SetAdaptMode(int mode) = 0;
  // With the switch apart from the distance, a limit such as 5.0 can stay stored while the flag is
  // 0, and no special distance has to stand for no limit.
  virtual unsigned char GetUseMaxDist() = 0;
  virtual void SetUseMaxDist(unsigned char value) = 0;
  virtual double GetMaxDist() = 0;
  virtual void SetMaxDist(double distance) = 0;
  // Results of the last run.
  virtual double GetMaxDeviation() = 0;
  // Values and positions are fetched in two calls. Read or copy both before another run, or
  // figures of one run may be matched with positions of the next.
  virtual DRXRawColldouble& GetDeviationValues() = 0;
  virtual DRXListValDRXMathPoint& GetDeviationPositions() = 0;
  virtual int GetMaxNoOfSeg() = 0;
  virtual DRXListValDRXMathPoint& GetBeginPositions() = 0;
  virtual DRXListValDRXMathPoint& GetEndPositions() = 0;
};
DRX_DECLARE_HANDLE(BLXIProjectOperator)

template <class Impl>
class TIEBLXIProjectOperator : public DRXExtension<BLXIProjectOperator> {
 public:
  using DRXExtension<BLXIProjectOperator>::DRXExtension;

  BLXBody_var& GetElement() override { return Impl_()->GetElement(); }
  void SetElement(BLXBody_var& e) override { Impl_()->SetElement(e); }
  DRXListValBLXBody_var& GetPoint() override { return Impl_()->GetPoint(); }
  void SetPoint(const DRXListValBLXBody_var& p) override { Impl_()->SetPoint(p); }
  DRXListValBLXBody_var& GetSupport() override { return Impl_()->GetSupport(); }
  void SetSupport(const DRXListValBLXBody_var& s) override { Impl_()->SetSupport(s); }
  int GetProjDirection() override { return Impl_()->GetProjDirection(); }
  void SetProjDirection(int v) override { Impl_()->SetProjDirection(v); }
  // Impl may return its vector by value or by reference here, since the tie returns a copy either
  // way.
  DRXMathVector GetVector() override { return Impl_()->GetVector(); }
  void SetVector(const DRXMathVector& v) override { Impl_()->SetVector(v); }
  BLXBody_var& GetDirection() override { return Impl_()->GetDirection(); }
  void SetDirection(BLXBody_var& d) override { Impl_()->SetDirection(d); }
  int GetExtrapolationStart() override { return Impl_()->GetExtrapolationStart(); }
  void SetExtrapolationStart(int v) override { Impl_()->SetExtrapolationStart(v); }
  int GetExtrapolationEnd() override { return Impl_()->GetExtrapolationEnd(); }
  void SetExtrapolationEnd(int v) override { Impl_()->SetExtrapolationEnd(v); }
  unsigned char GetBasicSurface() override { return Impl_()->GetBasicSurface(); }
  void SetBasicSurface(unsigned char v) override { Impl_()->SetBasicSurface(v); }
  int GetDomain() override { return Impl_()->GetDomain(); }
  void SetDomain(int v) override { Impl_()->SetDomain(v); }
  int GetAdaptMode() override { return Impl_()->GetAdaptMode(); }
  void SetAdaptMode(int v) override { Impl_()->SetAdaptMode(v); }
  unsigned char GetUseMaxDist() override { return Impl_()->GetUseMaxDist(); }
  void SetUseMaxDist(unsigned char v) override { Impl_()->SetUseMaxDist(v); }
  double GetMaxDist() override { return Impl_()->GetMaxDist(); }
  void SetMaxDist(double v) override { Impl_()->SetMaxDist(v); }
  double GetMaxDeviation() override { return Impl_()->GetMaxDeviation(); }
  // The reference leads to Impl's own collection, so it must not be used after the operator object
  // is gone.
  DRXRawColldouble& GetDeviationValues() override { return Impl_()->GetDeviationValues(); }
  DRXListValDRXMathPoint& GetDeviationPositions() override { return Impl_()->GetDeviationPositions(); }
  int GetMaxNoOfSeg() override { return Impl_()->GetMaxNoOfSeg(); }
  DRXListValDRXMathPoint& GetBeginPositions() override { return Impl_()->GetBeginPositions(); }
  DRXListValDRXMathPoint& GetEndPositions() override { return Impl_()->GetEndPositions(); }

 private:
  // A const method that returns a non-const pointer: constness of the tie does not extend to the
  // operator object, which the setters have to change.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
