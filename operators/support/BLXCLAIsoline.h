// BLXCLAIsoline: the input/output class of the isoline operator: the bodies
// whose faces get isolines, the isoline type (0 U isolines of constant V, 1 V
// isolines of constant U, 2 both), counts or a relative distribution step,
// relative ranges in U and V, the range flag, and settings kept for callers
// only (attachment point and its flag, distribution type, result relative
// parameters). Defaults: no bodies, type 0, counts 1, ranges [0, 1], step
// 0.1, flags 0, distribution type 0, result parameters 0.
//
// BLXIsolineDistributionCount is the number of isolines of a distribution:
// the quotient (end - start) / step is rounded to the nearest whole number
// when it lies within 1e-9 of it (so that 0.1 to 0.7 in steps of 0.2 counts
// four, not three), then truncated toward zero, plus one; never below 0.
#pragma once

#include "BLXBody.h"
#include "BLXIIsolineOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"

BLX_OPERATOR_SUPPORT_API int BLXIsolineDistributionCount(double start, double end, double step);

class BLX_OPERATOR_SUPPORT_API BLXCLAIsoline : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAIsoline)
 public:
  // Counts and distributions above this many isolines per face are refused.
  static constexpr int MaxIsolines = 10000;

  ~BLXCLAIsoline() override;

  DRXListValBLXBody_var& GetInputElements() { return elements_; }
  void SetInputElements(const DRXListValBLXBody_var& elements) { elements_ = elements; }
  BLXBody_var& GetAttachmentPoint() { return attachment_; }
  void SetAttachmentPoint(BLXBody_var& point) { attachment_ = point; }
  int GetIsolineType() const { return type_; }
  void SetIsolineType(int type) { type_ = type; }
  int GetDistributionType() const { return distributionType_; }
  void SetDistributionType(int type) { distributionType_ = type; }
  int GetNumberU() const { return numberU_; }
  void SetNumberU(int number) { numberU_ = number; }
  int GetNumberV() const { return numberV_; }
  void SetNumberV(int number) { numberV_ = number; }
  double GetRelParamUStart() const { return uStart_; }
  void SetRelParamUStart(double value) { uStart_ = value; }
  double GetRelParamUEnd() const { return uEnd_; }
  void SetRelParamUEnd(double value) { uEnd_ = value; }
  double GetRelParamVStart() const { return vStart_; }
  void SetRelParamVStart(double value) { vStart_ = value; }
  double GetRelParamVEnd() const { return vEnd_; }
  void SetRelParamVEnd(double value) { vEnd_ = value; }
  double GetDistributionParam() const { return step_; }
  void SetDistributionParam(double value) { step_ = value; }
  double GetResultRelParamU() const { return resultU_; }
  void SetResultRelParamU(double value) { resultU_ = value; }
  double GetResultRelParamV() const { return resultV_; }
  void SetResultRelParamV(double value) { resultV_ = value; }
  unsigned char GetUseRange() const { return useRange_; }
  void SetUseRange(unsigned char value) { useRange_ = value; }
  unsigned char GetUseDistribution() const { return useDistribution_; }
  void SetUseDistribution(unsigned char value) { useDistribution_ = value; }
  unsigned char GetUseAttachmentPoint() const { return useAttachment_; }
  void SetUseAttachmentPoint(unsigned char value) { useAttachment_ = value; }

  // Input test: 0, or 2 when a relative parameter is not finite, with a
  // distribution the step is not above 0 or not finite or the distribution
  // counts more than MaxIsolines, or without one a count above MaxIsolines.
  int Check() const;

 protected:
  BLXCLAIsoline();

 private:
  DRXListValBLXBody_var elements_;
  BLXBody_var attachment_;
  int type_ = 0;
  int distributionType_ = 0;
  int numberU_ = 1;
  int numberV_ = 1;
  double uStart_ = 0.0, uEnd_ = 1.0, vStart_ = 0.0, vEnd_ = 1.0;
  double step_ = 0.1;
  double resultU_ = 0.0, resultV_ = 0.0;
  unsigned char useRange_ = 0, useDistribution_ = 0, useAttachment_ = 0;
};
