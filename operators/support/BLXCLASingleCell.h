// BLXCLASingleCell: the input/output class of the single-cell operator: the
// support body, the reference body with its use flag, the trim mode, the
// continuity, the maximal iterations, the approximate-support flag, and the
// support and boundary deviations (maximum, values, positions). Defaults: no
// bodies, use 0, trim 0, continuity 1, iterations 4, approximate support 1,
// deviations -1.0 with empty lists.
#pragma once

#include "BLXBody.h"
#include "BLXISingleCellOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLASingleCell : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLASingleCell)
 public:
  using TrimMode = BLXISingleCellOperator::TrimMode;
  using Continuity = BLXISingleCellOperator::Continuity;

  ~BLXCLASingleCell() override;

  BLXBody_var& GetSupport() { return support_; }
  void SetSupport(BLXBody_var& support) { support_ = support; }
  BLXBody_var& GetReference(unsigned char& use) {
    use = useReference_;
    return reference_;
  }
  void SetReference(unsigned char use, BLXBody_var& reference) {
    useReference_ = use;
    reference_ = reference;
  }
  TrimMode GetTrimMode() const { return trim_; }
  void SetTrimMode(TrimMode mode) { trim_ = mode; }
  Continuity GetContinuity() const { return continuity_; }
  void SetContinuity(Continuity continuity) { continuity_ = continuity; }
  int GetMaximalIterations() const { return iterations_; }
  void SetMaximalIterations(int iterations) { iterations_ = iterations; }
  unsigned char GetApproximateSupport() const { return approximate_; }
  void SetApproximateSupport(unsigned char value) { approximate_ = value; }

  double GetDeviationSupport(DRXRawColldouble& values, DRXListValDRXMathPoint& points) const {
    values = supportValues_;
    points = supportPoints_;
    return supportMax_;
  }
  void SetDeviationSupport(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& points) {
    supportMax_ = maximum;
    supportValues_ = values;
    supportPoints_ = points;
  }
  double GetDeviationBoundary(DRXRawColldouble& values, DRXListValDRXMathPoint& points) const {
    values = boundaryValues_;
    points = boundaryPoints_;
    return boundaryMax_;
  }
  void SetDeviationBoundary(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& points) {
    boundaryMax_ = maximum;
    boundaryValues_ = values;
    boundaryPoints_ = points;
  }

  // Input test: 0, or 2 when the maximal iterations are negative.
  int Check() const { return iterations_ < 0 ? BLXOperatorState::UnusableInput : BLXOperatorState::Success; }

 protected:
  BLXCLASingleCell();

 private:
  BLXBody_var support_;
  BLXBody_var reference_;
  unsigned char useReference_ = 0;
  TrimMode trim_ = BLXISingleCellOperator::NoTrim;
  Continuity continuity_ = BLXISingleCellOperator::TangentContinuity;
  int iterations_ = 4;
  unsigned char approximate_ = 1;
  double supportMax_ = -1.0, boundaryMax_ = -1.0;
  DRXRawColldouble supportValues_, boundaryValues_;
  DRXListValDRXMathPoint supportPoints_, boundaryPoints_;
};
