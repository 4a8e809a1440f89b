// BLXISweepOperator: operation interface of the sweep operation
// (interface identifier IID_BLXISweepOperator, component CLSID_BLXFactoryAccessKorSweep;
// served by the operator module BLXCLAKorSweep), and its tie template
// TIEBLXISweepOperator. 52 methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Gives a caller one abstract surface for describing a sweep and reading back how far the result
// deviates. The caller chooses the sweep type, then supplies the guide, profile and the attach or
// touch constraints that type requires; segmentation, order and tolerance settings refine the
// request. The tie view forwards each call to the operator object and declares no fields, so the
// settings live in that object and are shared by its views. Neither class checks that the
// constraints match the chosen type. Callers and operator modules both depend on the order of the
// virtual methods, so it must not change.
class BLX_OPERATOR_TOP_ITF_API BLXISweepOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISweepOperator)

 public:
  // 0 through profiles without guide; 1 to 9 along the guide with the
  // constraints each type requires (1, 2 none; 3 touch point; 4 touch
  // surfaces; 5 both; 6, 7 attach direction and surfaces; 8 also touch
  // surfaces; 9 all).
  enum SweepType : int {
    // The one type that works without a guide; the types from 1 to 9 run along the body given to
    // SetGuide.
    ProfilesSweep = 0,
    GuideSweep = 1,
    SecondGuideSweep = 2,
    TouchPointSweep = 3,
    TouchSurfaceSweep = 4,
    // Combines the needs of types 3 and 4, so both SetTouchPoint and SetTouchSurfs have to supply
    // their input.
    TouchPointAndSurfaceSweep = 5,
    AttachSweep = 6,
    AttachSecondSweep = 7,
    // Needs three inputs: the attach direction, the attach surfaces and the touch surfaces, given
    // through SetAttachDirection, SetAttachSurfs and SetTouchSurfs.
    AttachTouchSurfaceSweep = 8,
    // Adds the touch point to the three inputs of type 8, so SetTouchPoint is needed as well.
    FullSweep = 9
  };
  // 1 results parametrised by arc length, any other value over [0, 1].
  enum DomainMode : int { UnitDomain = 0, ArcLengthDomain = 1 };
  // 2 keeps the profiles in the profiles plane.
  enum AdjustType : int { NoAdjust = 0, AdjustToFrames = 1, AdjustToProfilesPlane = 2 };
  enum ShapeType : int { DefaultShape = 0, ExactShape = 1 };
  enum SegmentationType : int { DefaultSegmentation = 0, UniformSegmentation = 1 };

  virtual DomainMode GetDomainMode() = 0;
  // Since any value other than 1 means the [0, 1] domain, an unlisted mode such as 5 selects the
  // same parametrisation as UnitDomain.
  virtual void SetDomainMode(DomainMode mode) = 0;
  virtual double GetMinKink() = 0;
  virtual void SetMinKink(double kink) = 0;
  virtual SweepType GetSweepType() = 0;
  virtual void SetSweepType(SweepType type) = 0;
  // The guide body and its two numbers travel as one group. The caller provides three variables to
  // receive them, and the setter takes all three, so changing one number means passing the other
  // two again.
  virtual void GetGuide(BLXBody_var& guide, double& first, double& second) = 0;
  virtual void SetGuide(const BLXBody_var& guide, double first, double second) = 0;
  virtual BLXBody_var& GetProfile() = 0;
  virtual void SetProfile(const BLXBody_var& profile) = 0;
  virtual BLXBody_var& GetProfilesPlane() = 0;
  virtual void SetProfilesPlane(const BLXBody_var& plane) = 0;
  // The use flag travels with the body for the attach point, attach direction and touch point. A
  // caller that wants to switch such a constraint on or off has to pass a body argument in the
  // same call.
  virtual void GetAttachPoint(unsigned char& use, BLXBody_var& point) = 0;
  virtual void SetAttachPoint(unsigned char use, const BLXBody_var& point) = 0;
  virtual void GetAttachDirection(unsigned char& use, BLXBody_var& direction) = 0;
  virtual void SetAttachDirection(unsigned char use, const BLXBody_var& direction) = 0;
  virtual void GetTouchPoint(unsigned char& use, BLXBody_var& point) = 0;
  virtual void SetTouchPoint(unsigned char use, const BLXBody_var& point) = 0;
  // The returned list is modifiable, so a caller can add or remove surfaces in place without
  // calling SetAttachSurfs. The same holds for GetTouchSurfs.
  virtual DRXListValBLXBody_var& GetAttachSurfs() = 0;
  virtual void SetAttachSurfs(const DRXListValBLXBody_var& surfaces) = 0;
  virtual void GetGuide2(BLXBody_var& guide, double& first, double& second) = 0;
  virtual void SetGuide2(const BLXBody_var& guide, double first, double second) = 0;
  virtual DRXListValBLXBody_var& GetTouchSurfs() = 0;
  virtual void SetTouchSurfs(const DRXListValBLXBody_var& surfaces) = 0;
  virtual AdjustType GetAdjust() = 0;
  virtual void SetAdjust(AdjustType adjust) = 0;
  // The setter comes before the getter here, unlike the other pairs. Swapping them for uniformity
  // would exchange two virtual slots, and a caller built against the old order would reach the
  // wrong method.
  virtual void SetMovingFrames(const BLXBody_var& frames) = 0;
  virtual BLXBody_var& GetMovingFrames() = 0;
  // The four deviation queries are results and have no setter. Each returns a number directly and
  // also takes two lists by reference, which the caller creates and keeps; both lists must exist
  // before the call.
  virtual double GetDeviationGuide(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
  virtual double GetDeviationProfile(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
  virtual double GetDeviationGuide2(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
  virtual double GetDeviationSurface(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
  virtual SegmentationType GetSpineSegmentationType() = 0;
  virtual void SetSpineSegmentationType(SegmentationType type) = 0;
  virtual SegmentationType GetProfileSegmentationType() = 0;
  virtual void SetProfileSegmentationType(SegmentationType type) = 0;
  virtual int GetMinSegmentationU() = 0;
  virtual void SetMinSegmentationU(int segments) = 0;
  virtual int GetMinSegmentationV() = 0;
  virtual void SetMinSegmentationV(int segments) = 0;
  // The link flag can be set but not read back through this interface, so a caller that needs its
  // state later has to remember it. SetMinimalOrderLink works the same way.
  virtual void SetMinSegmentationLink(unsigned char link) = 0;
  virtual ShapeType GetShapeType() = 0;
  virtual void SetShapeType(ShapeType type) = 0;
  virtual unsigned char GetUseTolerance() = 0;
  // The flag and the tolerance value are separate calls, and the view does not derive one from the
  // other. A caller that wants its own tolerance has to set both.
  virtual void SetUseTolerance(unsigned char use) = 0;
  virtual double GetTolerance() = 0;
  virtual void SetTolerance(double tolerance) = 0;
  virtual int GetMinimalOrderU() = 0;
  virtual void SetMinimalOrderU(int order) = 0;
  virtual int GetMinimalOrderV() = 0;
  virtual void SetMinimalOrderV(int order) = 0;
  // This is the last slot of the interface. A new method belongs after it, so that the slots
  // before it keep their positions, and operator modules must then be rebuilt to provide it.
  virtual void SetMinimalOrderLink(unsigned char link) = 0;
};
DRX_DECLARE_HANDLE(BLXISweepOperator)

template <class Impl>
class TIEBLXISweepOperator : public DRXExtension<BLXISweepOperator> {
 public:
  using DRXExtension<BLXISweepOperator>::DRXExtension;

  // The nested enumeration names need no qualification here: the base class does not depend on
  // Impl, so the compiler finds them when it reads the template.
  DomainMode GetDomainMode() override { return Impl_()->GetDomainMode(); }
  void SetDomainMode(DomainMode mode) override { Impl_()->SetDomainMode(mode); }
  double GetMinKink() override { return Impl_()->GetMinKink(); }
  void SetMinKink(double kink) override { Impl_()->SetMinKink(kink); }
  SweepType GetSweepType() override { return Impl_()->GetSweepType(); }
  void SetSweepType(SweepType type) override { Impl_()->SetSweepType(type); }
  // The caller's own variables are handed through by reference, so Impl writes straight into them
  // and nothing is copied back here.
  void GetGuide(BLXBody_var& guide, double& first, double& second) override { Impl_()->GetGuide(guide, first, second); }
  void SetGuide(const BLXBody_var& guide, double first, double second) override {
    Impl_()->SetGuide(guide, first, second);
  }
  // Impl has to return a reference to a handle it keeps. A getter that returned the handle by
  // value would not compile, because a temporary cannot bind to this modifiable reference.
  BLXBody_var& GetProfile() override { return Impl_()->GetProfile(); }
  void SetProfile(const BLXBody_var& profile) override { Impl_()->SetProfile(profile); }
  BLXBody_var& GetProfilesPlane() override { return Impl_()->GetProfilesPlane(); }
  void SetProfilesPlane(const BLXBody_var& plane) override { Impl_()->SetProfilesPlane(plane); }
  void GetAttachPoint(unsigned char& use, BLXBody_var& point) override { Impl_()->GetAttachPoint(use, point); }
  void SetAttachPoint(unsigned char use, const BLXBody_var& point) override { Impl_()->SetAttachPoint(use, point); }
  void GetAttachDirection(unsigned char& use, BLXBody_var& direction) override {
    Impl_()->GetAttachDirection(use, direction);
  }
  void SetAttachDirection(unsigned char use, const BLXBody_var& direction) override {
    Impl_()->SetAttachDirection(use, direction);
  }
  void GetTouchPoint(unsigned char& use, BLXBody_var& point) override { Impl_()->GetTouchPoint(use, point); }
  void SetTouchPoint(unsigned char use, const BLXBody_var& point) override { Impl_()->SetTouchPoint(use, point); }
  DRXListValBLXBody_var& GetAttachSurfs() override { return Impl_()->GetAttachSurfs(); }
  void SetAttachSurfs(const DRXListValBLXBody_var& surfaces) override { Impl_()->SetAttachSurfs(surfaces); }
  void GetGuide2(BLXBody_var& guide, double& first, double& second) override {
    Impl_()->GetGuide2(guide, first, second);
  }
  void SetGuide2(const BLXBody_var& guide, double first, double second) override {
    Impl_()->SetGuide2(guide, first, second);
  }
  DRXListValBLXBody_var& GetTouchSurfs() override { return Impl_()->GetTouchSurfs(); }
  void SetTouchSurfs(const DRXListValBLXBody_var& surfaces) override { Impl_()->SetTouchSurfs(surfaces); }
  AdjustType GetAdjust() override { return Impl_()->GetAdjust(); }
  void SetAdjust(AdjustType adjust) override { Impl_()->SetAdjust(adjust); }
  void SetMovingFrames(const BLXBody_var& frames) override { Impl_()->SetMovingFrames(frames); }
  BLXBody_var& GetMovingFrames() override { return Impl_()->GetMovingFrames(); }
  // The caller's lists go to Impl as they are. The view does not empty them first, so whether old
  // entries remain is decided by Impl.
  double GetDeviationGuide(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) override {
    return Impl_()->GetDeviationGuide(values, positions);
  }
  double GetDeviationProfile(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) override {
    return Impl_()->GetDeviationProfile(values, positions);
  }
  double GetDeviationGuide2(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) override {
    return Impl_()->GetDeviationGuide2(values, positions);
  }
  double GetDeviationSurface(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) override {
    return Impl_()->GetDeviationSurface(values, positions);
  }
  SegmentationType GetSpineSegmentationType() override { return Impl_()->GetSpineSegmentationType(); }
  void SetSpineSegmentationType(SegmentationType type) override { Impl_()->SetSpineSegmentationType(type); }
  SegmentationType GetProfileSegmentationType() override { return Impl_()->GetProfileSegmentationType(); }
  void SetProfileSegmentationType(SegmentationType type) override { Impl_()->SetProfileSegmentationType(type); }
  int GetMinSegmentationU() override { return Impl_()->GetMinSegmentationU(); }
  void SetMinSegmentationU(int segments) override { Impl_()->SetMinSegmentationU(segments); }
  int GetMinSegmentationV() override { return Impl_()->GetMinSegmentationV(); }
  void SetMinSegmentationV(int segments) override { Impl_()->SetMinSegmentationV(segments); }
  void SetMinSegmentationLink(unsigned char link) override { Impl_()->SetMinSegmentationLink(link); }
  ShapeType GetShapeType() override { return Impl_()->GetShapeType(); }
  void SetShapeType(ShapeType type) override { Impl_()->SetShapeType(type); }
  unsigned char GetUseTolerance() override { return Impl_()->GetUseTolerance(); }
  void SetUseTolerance(unsigned char use) override { Impl_()->SetUseTolerance(use); }
  double GetTolerance() override { return Impl_()->GetTolerance(); }
  void SetTolerance(double tolerance) override { Impl_()->SetTolerance(tolerance); }
  int GetMinimalOrderU() override { return Impl_()->GetMinimalOrderU(); }
  void SetMinimalOrderU(int order) override { Impl_()->SetMinimalOrderU(order); }
  int GetMinimalOrderV() override { return Impl_()->GetMinimalOrderV(); }
  void SetMinimalOrderV(int order) override { Impl_()->SetMinimalOrderV(order); }
  void SetMinimalOrderLink(unsigned char link) override { Impl_()->SetMinimalOrderLink(link); }

 private:
  // GetExtendedObject gives the object this view was created on, and the cast to Impl is
  // unchecked. Creating the view on an object of another class would make each forwarded call
  // undefined behaviour.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
