// BLXCLATubing: the input/output class of the tubing operator: guide with its
// two relative parameters, moving frames, support surfaces, radius, arc
// angles (start, end; radians), close, blend and centre flags, blend
// distance, the additional-curve flags by kind (0 to 3), domain mode,
// minimum kink, the use of auxiliary bodies (protected getter), and the
// outputs: circular and reference deviations (maximum, values, positions)
// and the local plane (null when none), written through protected setters.
// Defaults: no bodies, parameters 0.0 and 1.0, radius 1.0, angles 0.0 and
// 0.0 (a full turn), flags 0, blend distance 0.0, domain mode 0, MinKink 0.0,
// deviations -1.0 with empty lists, no local plane.
#pragma once

#include <memory>

#include "BLXBody.h"
#include "BLXITubingOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLATubing : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLATubing)
 public:
  using DomainMode = BLXITubingOperator::DomainMode;
  using AdditionalResult = BLXITubingOperator::AdditionalResult;

  ~BLXCLATubing() override;

  DomainMode GetDomainMode() const { return domainMode_; }
  void SetDomainMode(DomainMode mode) { domainMode_ = mode; }
  void SetMinKink(double kink) { minKink_ = kink; }
  double GetMinKink() const { return minKink_; }
  void GetGuide(BLXBody_var& guide, double& first, double& second) const {
    guide = guide_;
    first = first_;
    second = second_;
  }
  void SetGuide(const BLXBody_var& guide, double first, double second) {
    guide_ = guide;
    first_ = first;
    second_ = second;
  }
  void SetSupportSurface(const DRXListValBLXBody_var& surfaces) { supports_ = surfaces; }
  DRXListValBLXBody_var& GetSupportSurface() { return supports_; }
  void SetTubeRadius(double radius) { radius_ = radius; }
  double GetTubeRadius() const { return radius_; }
  void SetBlendFlag(unsigned char flag) { blend_ = flag; }
  unsigned char GetBlendFlag() const { return blend_; }
  void SetBlendDistance(double distance) { blendDistance_ = distance; }
  double GetBlendDistance() const { return blendDistance_; }
  void SetCenterFlag(unsigned char flag) { center_ = flag; }
  unsigned char GetCenterFlag() const { return center_; }
  void SetCloseFlag(unsigned char flag) { close_ = flag; }
  unsigned char GetCloseFlag() const { return close_; }
  void SetArcAngles(double start, double end) {
    start_ = start;
    end_ = end;
  }
  void GetArcAngles(double& start, double& end) const {
    start = start_;
    end = end_;
  }
  // Kinds outside 0..3 are ignored (getter: 0).
  void SetAdditionalCurveCreationFlag(AdditionalResult kind, unsigned char flag);
  unsigned char GetAdditionalCurveCreationFlag(AdditionalResult kind) const;
  void SetMovingFrames(const BLXBody_var& frames) { frames_ = frames; }
  BLXBody_var& GetMovingFrames() { return frames_; }
  void SetUseAuxiliaryBodies(unsigned char use) { useAuxiliary_ = use; }
  double GetDeviationCircular(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const;
  double GetDeviationReference(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) const;
  const DRXMathPlane* GetLocalPlane() const { return localPlane_.get(); }

 protected:
  BLXCLATubing();
  unsigned char GetUseAuxiliaryBodies() const { return useAuxiliary_; }
  void SetDeviationCircular(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);
  void SetDeviationReference(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);
  // Null clears it.
  void SetLocalPlane(const DRXMathPlane* plane);

 private:
  struct Deviation {
    double maximum = -1.0;
    DRXRawColldouble values;
    DRXListValDRXMathPoint positions;
  };
  DomainMode domainMode_ = BLXITubingOperator::UnitDomain;
  BLXBody_var guide_, frames_;
  double first_ = 0.0, second_ = 1.0;
  DRXListValBLXBody_var supports_;
  double radius_ = 1.0, blendDistance_ = 0.0, start_ = 0.0, end_ = 0.0, minKink_ = 0.0;
  unsigned char blend_ = 0, center_ = 0, close_ = 0, useAuxiliary_ = 0;
  unsigned char additional_[4] = {0, 0, 0, 0};
  Deviation circular_, reference_;
  std::unique_ptr<DRXMathPlane> localPlane_;
};
