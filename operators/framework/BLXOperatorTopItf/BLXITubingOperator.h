// BLXITubingOperator: operation interface of the tubing operation
// (interface identifier IID_BLXITubingOperator, component CLSID_BLXFactoryAccessKorTubing;
// served by the operator module BLXCLAKorTubing), and its tie template
// TIEBLXITubingOperator. 30 methods.
#pragma once

#include <cstdint>

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Hands the guide, support surfaces, radius, angles and flags of a tubing operation to an
// operator, and brings back its auxiliary bodies, deviations and local plane. A call on the
// interface reaches the tie template, which repeats it on the implementation class with the same
// arguments and in the same order. Neither class stores or checks a value, so defaults and
// validation are up to the implementation. Unlike plain getter and setter pairs, some methods move
// several values at once through reference parameters.
class BLX_OPERATOR_TOP_ITF_API BLXITubingOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITubingOperator)

 public:
  // 1 results parametrised by arc length, any other value over [0, 1].
  enum DomainMode : int { UnitDomain = 0, ArcLengthDomain = 1 };
  // The additional curves and their auxiliary bodies: the axis, the start
  // and end sections, the trim curves at the support surfaces.
  enum AdditionalResult : int { Axis = 0, StartSection = 1, EndSection = 2, TrimCurves = 3 };

  virtual DomainMode GetDomainMode() = 0;
  virtual void SetDomainMode(DomainMode mode) = 0;
  // From here on the setter mostly comes before the getter, while the domain mode and the guide
  // have the getter first. The order fixes the virtual table, so do not sort it for looks.
  virtual void SetMinKink(double kink) = 0;
  virtual double GetMinKink() = 0;
  // The body and its two numbers come back together through the references, so the caller supplies
  // three variables and reads them after the call.
  virtual void GetGuide(BLXBody_var& guide, double& first, double& second) = 0;
  // Both numbers have the same type, so swapped arguments compile without a warning.
  virtual void SetGuide(const BLXBody_var& guide, double first, double second) = 0;
  virtual void SetSupportSurface(const DRXListValBLXBody_var& surfaces) = 0;
  virtual DRXListValBLXBody_var& GetSupportSurface() = 0;
  virtual void SetTubeRadius(double radius) = 0;
  virtual double GetTubeRadius() = 0;
  virtual void SetBlendFlag(unsigned char flag) = 0;
  virtual unsigned char GetBlendFlag() = 0;
  virtual void SetBlendDistance(double distance) = 0;
  virtual double GetBlendDistance() = 0;
  virtual void SetCenterFlag(unsigned char flag) = 0;
  virtual unsigned char GetCenterFlag() = 0;
  virtual void SetCloseFlag(unsigned char flag) = 0;
  virtual unsigned char GetCloseFlag() = 0;
  // Angles are in radians, as for every operator: a quarter turn is about 1.5708, not 90. Start
  // and end are set in one call, and their order is not checked here.
  virtual void SetArcAngles(double start, double end) = 0;
  virtual void GetArcAngles(double& start, double& end) = 0;
  // One call sets the flag of one kind, so switching on all four results takes four calls, with
  // kinds 0 to 3.
  virtual void SetAdditionalCurveCreationFlag(AdditionalResult kind, unsigned char flag) = 0;
  virtual unsigned char GetAdditionalCurveCreationFlag(AdditionalResult kind) = 0;
  virtual void SetMovingFrames(const BLXBody_var& frames) = 0;
  virtual BLXBody_var& GetMovingFrames() = 0;
  virtual void SetUseAuxiliaryBodies(unsigned char use) = 0;
  // The count is unsigned, so test it for 0 before subtracting: 0 - 1 wraps to
  // 18446744073709551615 and a loop up to count - 1 would run on almost without end.
  virtual std::uint64_t GetNumberOfAuxiliaryBodies() = 0;
  // Check the returned bool before using body. The index is unsigned too, so a -1 passed in
  // arrives as the largest 64-bit value.
  virtual bool GetAuxiliaryBody(std::uint64_t index, BLXBody_var& body) = 0;
  // One number comes back as the return value and the details through the two lists. The tie does
  // not empty the lists, so entries already in them reach the implementation.
  virtual double GetDeviationCircular(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
  virtual double GetDeviationReference(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
  // A pointer, unlike the references used for the bodies, can be null, so test it before reading
  // the plane.
  virtual const DRXMathPlane* GetLocalPlane() = 0;
};
DRX_DECLARE_HANDLE(BLXITubingOperator)

template <class Impl>
class TIEBLXITubingOperator : public DRXExtension<BLXITubingOperator> {
 public:
  using DRXExtension<BLXITubingOperator>::DRXExtension;

  // Impl must return the enumeration itself or a type that converts to it; a plain int does not
  // convert implicitly and stops the build.
  DomainMode GetDomainMode() override { return Impl_()->GetDomainMode(); }
  void SetDomainMode(DomainMode mode) override { Impl_()->SetDomainMode(mode); }
  void SetMinKink(double kink) override { Impl_()->SetMinKink(kink); }
  double GetMinKink() override { return Impl_()->GetMinKink(); }
  void GetGuide(BLXBody_var& guide, double& first, double& second) override { Impl_()->GetGuide(guide, first, second); }
  void SetGuide(const BLXBody_var& guide, double first, double second) override {
    Impl_()->SetGuide(guide, first, second);
  }
  void SetSupportSurface(const DRXListValBLXBody_var& surfaces) override { Impl_()->SetSupportSurface(surfaces); }
  DRXListValBLXBody_var& GetSupportSurface() override { return Impl_()->GetSupportSurface(); }
  void SetTubeRadius(double radius) override { Impl_()->SetTubeRadius(radius); }
  double GetTubeRadius() override { return Impl_()->GetTubeRadius(); }
  void SetBlendFlag(unsigned char flag) override { Impl_()->SetBlendFlag(flag); }
  unsigned char GetBlendFlag() override { return Impl_()->GetBlendFlag(); }
  void SetBlendDistance(double distance) override { Impl_()->SetBlendDistance(distance); }
  double GetBlendDistance() override { return Impl_()->GetBlendDistance(); }
  void SetCenterFlag(unsigned char flag) override { Impl_()->SetCenterFlag(flag); }
  unsigned char GetCenterFlag() override { return Impl_()->GetCenterFlag(); }
  void SetCloseFlag(unsigned char flag) override { Impl_()->SetCloseFlag(flag); }
  unsigned char GetCloseFlag() override { return Impl_()->GetCloseFlag(); }
  void SetArcAngles(double start, double end) override { Impl_()->SetArcAngles(start, end); }
  void GetArcAngles(double& start, double& end) override { Impl_()->GetArcAngles(start, end); }
  void SetAdditionalCurveCreationFlag(AdditionalResult kind, unsigned char flag) override {
    Impl_()->SetAdditionalCurveCreationFlag(kind, flag);
  }
  unsigned char GetAdditionalCurveCreationFlag(AdditionalResult kind) override {
    return Impl_()->GetAdditionalCurveCreationFlag(kind);
  }
  void SetMovingFrames(const BLXBody_var& frames) override { Impl_()->SetMovingFrames(frames); }
  BLXBody_var& GetMovingFrames() override { return Impl_()->GetMovingFrames(); }
  void SetUseAuxiliaryBodies(unsigned char use) override { Impl_()->SetUseAuxiliaryBodies(use); }
  std::uint64_t GetNumberOfAuxiliaryBodies() override { return Impl_()->GetNumberOfAuxiliaryBodies(); }
  bool GetAuxiliaryBody(std::uint64_t index, BLXBody_var& body) override {
    return Impl_()->GetAuxiliaryBody(index, body);
  }
  double GetDeviationCircular(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) override {
    return Impl_()->GetDeviationCircular(values, positions);
  }
  double GetDeviationReference(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) override {
    return Impl_()->GetDeviationReference(values, positions);
  }
  const DRXMathPlane* GetLocalPlane() override { return Impl_()->GetLocalPlane(); }

 private:
  // The cast is unchecked, so the extended object must really be an Impl. Nothing is cached, and
  // the object is asked for again on every call.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
