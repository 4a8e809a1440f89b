// BLXCLASweep: the input/output class of the sweep operator: sweep type,
// domain mode, guide and second guide with their two relative parameters,
// moving frames, profile, profiles plane, attach point, attach direction and
// touch point each with its use flag, attach and touch surfaces, adjust type,
// minimum kink, the approximation settings (shape, spine and profile
// segmentation) and the stored-only settings (minimum segmentations and
// orders with their links, tolerance and its use flag), and the four
// deviations (maximum, values, positions; written by the operator through the
// protected setters).
// Defaults: sweep type 1, domain mode 0, no bodies, parameters 0.0 and 1.0,
// flags 0, adjust 0, MinKink 0.0, shape and segmentations 0, minimum
// segmentations 1, minimal orders 3, links 0, tolerance 0.001 unused,
// deviations -1.0 with empty lists.
#pragma once

#include "BLXBody.h"
#include "BLXISweepOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Holds the settings of a sweep between the caller, who writes them through public setters, and
// the derived operator, which reads them and writes the deviations back. The setters store what
// they get without testing it or adjusting related settings, so the reader has to judge ranges and
// combinations. Inputs that belong together, such as a guide with its two parameters or a body
// with its use flag, travel in one call. Deviations can be read publicly but written only by
// derived classes.
class BLX_OPERATOR_SUPPORT_API BLXCLASweep : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLASweep)
 public:
  using SweepType = BLXISweepOperator::SweepType;
  using DomainMode = BLXISweepOperator::DomainMode;
  using AdjustType = BLXISweepOperator::AdjustType;
  using ShapeType = BLXISweepOperator::ShapeType;
  using SegmentationType = BLXISweepOperator::SegmentationType;

  ~BLXCLASweep() override;

  DomainMode GetDomainMode() const { return domainMode_; }
  void SetDomainMode(DomainMode mode) { domainMode_ = mode; }
  double GetMinKink() const { return minKink_; }
  void SetMinKink(double kink) { minKink_ = kink; }
  SweepType GetSweepType() const { return type_; }
  void SetSweepType(SweepType type) { type_ = type; }
  // Writes all three outputs whether or not a guide is set. Without one the caller gets a null
  // body with the parameters 0.0 and 1.0.
  void GetGuide(BLXBody_var& guide, double& first, double& second) const {
    guide = guide_;
    first = guideFirst_;
    second = guideSecond_;
  }
  // Replaces the body and both parameters together, so changing only the guide means passing the
  // old parameters again. The two are kept in the order given: 0.8 and 0.2 are neither swapped nor
  // limited to 0..1.
  void SetGuide(const BLXBody_var& guide, double first, double second) {
    guide_ = guide;
    guideFirst_ = first;
    guideSecond_ = second;
  }
  // Returns the member itself, not a copy: assigning through the reference changes the input just
  // as the setter does. This is why the getter is not const.
  BLXBody_var& GetProfile() { return profile_; }
  void SetProfile(const BLXBody_var& profile) { profile_ = profile; }
  BLXBody_var& GetProfilesPlane() { return plane_; }
  void SetProfilesPlane(const BLXBody_var& plane) { plane_ = plane; }
  // The flag and the body are independent. A flag of 1 can come with a null body, and a body can
  // be stored with the flag at 0, so a reader has to look at both.
  void GetAttachPoint(unsigned char& use, BLXBody_var& point) const {
    use = useAttachPoint_;
    point = attachPoint_;
  }
  // Storing a body does not switch its use on; the flag has to be passed with it. The attach
  // direction and the touch point work the same way.
  void SetAttachPoint(unsigned char use, const BLXBody_var& point) {
    useAttachPoint_ = use;
    attachPoint_ = point;
  }
  void GetAttachDirection(unsigned char& use, BLXBody_var& direction) const {
    use = useAttachDirection_;
    direction = attachDirection_;
  }
  void SetAttachDirection(unsigned char use, const BLXBody_var& direction) {
    useAttachDirection_ = use;
    attachDirection_ = direction;
  }
  void GetTouchPoint(unsigned char& use, BLXBody_var& point) const {
    use = useTouchPoint_;
    point = touchPoint_;
  }
  void SetTouchPoint(unsigned char use, const BLXBody_var& point) {
    useTouchPoint_ = use;
    touchPoint_ = point;
  }
  // Lends the stored list for reading and changing, so entries added through the reference become
  // part of the input without a setter call.
  DRXListValBLXBody_var& GetAttachSurfs() { return attachSurfs_; }
  void SetAttachSurfs(const DRXListValBLXBody_var& surfaces) { attachSurfs_ = surfaces; }
  // The second guide has its own parameter pair; setting the first guide leaves this one
  // untouched.
  void GetGuide2(BLXBody_var& guide, double& first, double& second) const {
    guide = guide2_;
    first = guide2First_;
    second = guide2Second_;
  }
  void SetGuide2(const BLXBody_var& guide, double first, double second) {
    guide2_ = guide;
    guide2First_ = first;
    guide2Second_ = second;
  }
  DRXListValBLXBody_var& GetTouchSurfs() { return touchSurfs_; }
  void SetTouchSurfs(const DRXListValBLXBody_var& surfaces) { touchSurfs_ = surfaces; }
  AdjustType GetAdjust() const { return adjust_; }
  void SetAdjust(AdjustType adjust) { adjust_ = adjust; }
  void SetMovingFrames(const BLXBody_var& frames) { frames_ = frames; }
  BLXBody_var& GetMovingFrames() { return frames_; }
  // The four deviation getters fill the caller's lists and return the maximum, which may be the
  // unset mark -1.0. Test it before using the lists.
  double GetDeviationGuide(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const;
  double GetDeviationProfile(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const;
  double GetDeviationGuide2(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const;
  double GetDeviationSurface(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const;
  SegmentationType GetSpineSegmentationType() const { return spineSegmentation_; }
  void SetSpineSegmentationType(SegmentationType type) { spineSegmentation_ = type; }
  SegmentationType GetProfileSegmentationType() const { return profileSegmentation_; }
  void SetProfileSegmentationType(SegmentationType type) { profileSegmentation_ = type; }
  int GetMinSegmentationU() const { return minSegmentationU_; }
  void SetMinSegmentationU(int segments) { minSegmentationU_ = segments; }
  int GetMinSegmentationV() const { return minSegmentationV_; }
  void SetMinSegmentationV(int segments) { minSegmentationV_ = segments; }
  // The link is only stored and does not tie the two counts together: with the link at 1,
  // SetMinSegmentationU(4) still leaves V at its default of 1.
  void SetMinSegmentationLink(unsigned char link) { segmentationLink_ = link; }
  unsigned char GetMinSegmentationLink() const { return segmentationLink_; }
  ShapeType GetShapeType() const { return shape_; }
  void SetShapeType(ShapeType type) { shape_ = type; }
  unsigned char GetUseTolerance() const { return useTolerance_; }
  // Flag and tolerance are set separately. SetTolerance(0.01) leaves the flag at 0, and clearing
  // the flag keeps the tolerance value.
  void SetUseTolerance(unsigned char use) { useTolerance_ = use; }
  double GetTolerance() const { return tolerance_; }
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }
  int GetMinimalOrderU() const { return minimalOrderU_; }
  void SetMinimalOrderU(int order) { minimalOrderU_ = order; }
  int GetMinimalOrderV() const { return minimalOrderV_; }
  void SetMinimalOrderV(int order) { minimalOrderV_ = order; }
  // As with the segmentation link, neither order follows the other; a caller who wants them equal
  // sets both.
  void SetMinimalOrderLink(unsigned char link) { orderLink_ = link; }
  unsigned char GetMinimalOrderLink() const { return orderLink_; }

 protected:
  // Protected, so code outside the class and its derived classes cannot construct one directly.
  BLXCLASweep();

  // One deviation result. The start value -1.0 keeps a result that was never written apart from a
  // written one whose maximum is 0.0. The setters fill the members by position, so reordering them
  // means changing those setters too.
  struct Deviation {
    double maximum = -1.0;
    DRXRawColldouble values;
    DRXListValDRXMathPoint positions;
  };
  // Nothing in this class resets a result: when an object is run again, a deviation that the new
  // run does not set still shows the earlier values.
  void SetDeviationProfile(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);
  void SetDeviationGuide(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);
  void SetDeviationGuide2(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);
  void SetDeviationSurface(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);

 private:
  SweepType type_ = BLXISweepOperator::GuideSweep;
  DomainMode domainMode_ = BLXISweepOperator::UnitDomain;
  BLXBody_var guide_, guide2_, frames_, profile_, plane_, attachPoint_, attachDirection_, touchPoint_;
  // These defaults hold only until the first SetGuide or SetGuide2 call, since each of these
  // overwrites its pair.
  double guideFirst_ = 0.0, guideSecond_ = 1.0, guide2First_ = 0.0, guide2Second_ = 1.0;
  unsigned char useAttachPoint_ = 0, useAttachDirection_ = 0, useTouchPoint_ = 0;
  DRXListValBLXBody_var attachSurfs_, touchSurfs_;
  AdjustType adjust_ = BLXISweepOperator::NoAdjust;
  double minKink_ = 0.0;
  SegmentationType spineSegmentation_ = BLXISweepOperator::DefaultSegmentation;
  SegmentationType profileSegmentation_ = BLXISweepOperator::DefaultSegmentation;
  int minSegmentationU_ = 1, minSegmentationV_ = 1, minimalOrderU_ = 3, minimalOrderV_ = 3;
  unsigned char segmentationLink_ = 0, orderLink_ = 0, useTolerance_ = 0;
  ShapeType shape_ = BLXISweepOperator::DefaultShape;
  double tolerance_ = 0.001;
  Deviation profileDeviation_, guideDeviation_, guide2Deviation_, surfaceDeviation_;
};
