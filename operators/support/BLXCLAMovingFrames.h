// BLXCLAMovingFrames: the input/output class of the moving-frames operator:
// frame type, spine and second curve with their two relative parameters and
// trim modes, plane, alignment surfaces and direction, priority and
// alignment, axis flips and their disable switches, domain mode, coupling
// (enabled, vertices, mode), gap and kink limits.
// Defaults: frame type 1, no bodies, parameters 0.0 and 1.0, trim modes 0,
// priority and alignment 0, flips and disable switches 0, domain mode 0,
// coupling disabled with mode 0, MaxGap 0.1, MinKink 0.0.
// Check() refuses non-finite numbers only (state 2); a missing second curve
// or any frame type passes.
#pragma once

#include "BLXBody.h"
#include "BLXIMovingFramesOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"

// Holds the input of one moving-frames run as plain state between a caller and the operator.
// Setters store what they are given without testing it, so a bad number stays unnoticed until
// Check() is called, and nothing here calls it. Spine and second curve travel as a body with two
// parameters in one call, while their trim modes are set apart. Bodies and lists are handed out by
// reference, so a caller can change the stored member through a getter.
class BLX_OPERATOR_SUPPORT_API BLXCLAMovingFrames : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAMovingFrames)
 public:
  using MovingFrameType = BLXIMovingFramesOperator::MovingFrameType;
  using TrimMode = BLXIMovingFramesOperator::TrimMode;
  using Priority = BLXIMovingFramesOperator::Priority;
  using Alignment = BLXIMovingFramesOperator::Alignment;
  using DomainMode = BLXIMovingFramesOperator::DomainMode;
  using CouplingMode = BLXIMovingFramesOperator::CouplingMode;

  ~BLXCLAMovingFrames() override;

  // MaxGap -0.1 with spine parameters 1.0 and 0.0 passes, because sign and order are not tested; a
  // caller that depends on them has to test them itself.
  int Check() const;

  double GetMaxGap() const { return maxGap_; }
  void SetMaxGap(double gap) { maxGap_ = gap; }
  double GetMinKink() const { return minKink_; }
  void SetMinKink(double kink) { minKink_ = kink; }
  MovingFrameType GetMovingFrameType() const { return type_; }
  void SetMovingFrameType(MovingFrameType type) { type_ = type; }
  void GetSpine(BLXBody_var& spine, double& first, double& second) const {
    spine = spine_;
    first = spineFirst_;
    second = spineSecond_;
  }
  // Replaces body and both parameters together, so changing one parameter means passing the other
  // two values again; the trim mode keeps its earlier value.
  void SetSpine(const BLXBody_var& spine, double first, double second) {
    spine_ = spine;
    spineFirst_ = first;
    spineSecond_ = second;
  }
  TrimMode GetSpineTrimMode() const { return spineTrim_; }
  void SetSpineTrimMode(TrimMode mode) { spineTrim_ = mode; }
  // Not const, since the returned reference is the member itself: assigning to it has the same
  // effect as SetPlane(), and it must not outlive this object.
  BLXBody_var& GetPlane() { return plane_; }
  void SetPlane(const BLXBody_var& plane) { plane_ = plane; }
  void GetSecondCurve(BLXBody_var& curve, double& first, double& second) const {
    curve = second_;
    first = secondFirst_;
    second = secondSecond_;
  }
  void SetSecondCurve(const BLXBody_var& curve, double first, double second) {
    second_ = curve;
    secondFirst_ = first;
    secondSecond_ = second;
  }
  TrimMode GetSecondCurveTrimMode() const { return secondTrim_; }
  void SetSecondCurveTrimMode(TrimMode mode) { secondTrim_ = mode; }
  DRXListValBLXBody_var& GetAlignSurface() { return alignSurfaces_; }
  void SetAlignSurface(const DRXListValBLXBody_var& surfaces) { alignSurfaces_ = surfaces; }
  Priority GetPriority() const { return priority_; }
  void SetPriority(Priority priority) { priority_ = priority; }
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment alignment) { alignment_ = alignment; }
  BLXBody_var& GetAlignmentDirection() { return direction_; }
  void SetAlignmentDirection(const BLXBody_var& direction) { direction_ = direction; }
  // In both flag arrays slot 0 is X, 1 is Y and 2 is Z; getters and setters must keep to the same
  // slots.
  unsigned char GetDisableFlipXAxis() const { return disableFlip_[0]; }
  unsigned char GetDisableFlipYAxis() const { return disableFlip_[1]; }
  unsigned char GetDisableFlipZAxis() const { return disableFlip_[2]; }
  void SetDisableFlipXAxis(unsigned char d) { disableFlip_[0] = d; }
  void SetDisableFlipYAxis(unsigned char d) { disableFlip_[1] = d; }
  void SetDisableFlipZAxis(unsigned char d) { disableFlip_[2] = d; }
  unsigned char GetFlipXAxis() const { return flip_[0]; }
  unsigned char GetFlipYAxis() const { return flip_[1]; }
  unsigned char GetFlipZAxis() const { return flip_[2]; }
  // The byte is stored as given, so 2 reads back as 2; setting a flip neither reads nor clears the
  // disable switch of the same axis.
  void SetFlipXAxis(unsigned char f) { flip_[0] = f; }
  void SetFlipYAxis(unsigned char f) { flip_[1] = f; }
  void SetFlipZAxis(unsigned char f) { flip_[2] = f; }
  DomainMode GetDomainMode() const { return domainMode_; }
  void SetDomainMode(DomainMode mode) { domainMode_ = mode; }
  unsigned char GetCouplingEnabled() const { return couplingEnabled_; }
  // Switching coupling off leaves vertices and mode stored, so switching it on again finds them
  // unchanged.
  void SetCouplingEnabled(unsigned char enabled) { couplingEnabled_ = enabled; }
  DRXListValBLXBody_var& GetCouplingVertices() { return couplingVertices_; }
  void SetCouplingVertices(const DRXListValBLXBody_var& vertices) { couplingVertices_ = vertices; }
  CouplingMode GetCouplingMode() const { return couplingMode_; }
  void SetCouplingMode(CouplingMode mode) { couplingMode_ = mode; }

 protected:
  BLXCLAMovingFrames();

 private:
  MovingFrameType type_ = BLXIMovingFramesOperator::RotationMinimisingFrames;
  BLXBody_var spine_, plane_, second_, direction_;
  // All four, like the gap and kink limits, are read by Check(); a new floating-point field must
  // be added to its list by hand, or NaN in it goes through.
  double spineFirst_ = 0.0, spineSecond_ = 1.0, secondFirst_ = 0.0, secondSecond_ = 1.0;
  TrimMode spineTrim_ = BLXIMovingFramesOperator::WholeCurve, secondTrim_ = BLXIMovingFramesOperator::WholeCurve;
  DRXListValBLXBody_var alignSurfaces_, couplingVertices_;
  Priority priority_ = BLXIMovingFramesOperator::SurfacePriority;
  Alignment alignment_ = BLXIMovingFramesOperator::AlignXAxis;
  unsigned char disableFlip_[3] = {0, 0, 0}, flip_[3] = {0, 0, 0};
  DomainMode domainMode_ = BLXIMovingFramesOperator::UnitDomain;
  unsigned char couplingEnabled_ = 0;
  CouplingMode couplingMode_ = BLXIMovingFramesOperator::CouplingLinear;
  double maxGap_ = 0.1, minKink_ = 0.0;
};
