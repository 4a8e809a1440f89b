// BLXCLAFill: the input/output class of the fill operator: fill type, domain
// mode, the boundary curves, the reference, the projection base, gap and kink
// limits, trim, the star data of the multiple-surface fill (positions, planes,
// scaling factor, normals), the required continuities with their positions,
// the continuity states and the point and angle deviations (maximum, values,
// positions; written by the operator through the protected setters).
// Defaults: fill type 0, domain mode 0, no bodies, MaxGap 0.1, MaxKink 0.5
// rad, MinKink 0.0, trim 1, order 4, edge influence 1.0, flatness 0.0,
// scaling factor 1.0, empty lists, deviations -1.0.
// The two deviation getters are the class's own virtual operations.
#pragma once

#include "BLXBody.h"
#include "BLXIFillOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAFill : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAFill)
 public:
  using FillType = BLXIFillOperator::FillType;
  using DomainMode = BLXIFillOperator::DomainMode;

  ~BLXCLAFill() override;

  FillType GetFillType() const { return fillType_; }
  void SetFillType(FillType type) { fillType_ = type; }
  DomainMode GetDomainMode() const { return domainMode_; }
  void SetDomainMode(DomainMode mode) { domainMode_ = mode; }
  BLXBody_var& GetCurves() { return curves_; }
  void SetCurves(const BLXBody_var& curves) { curves_ = curves; }
  double GetMaxGap() const { return maxGap_; }
  void SetMaxGap(double gap) { maxGap_ = gap; }
  double GetMaxKink() const { return maxKink_; }
  void SetMaxKink(double kink) { maxKink_ = kink; }
  BLXBody_var& GetReference() { return reference_; }
  void SetReference(const BLXBody_var& reference) { reference_ = reference; }
  unsigned char GetTrim() const { return trim_; }
  void SetTrim(unsigned char trim) { trim_ = trim; }
  double GetMinKink() const { return minKink_; }
  void SetMinKink(double kink) { minKink_ = kink; }
  DRXListValBLXBody_var& GetProjBase() { return projBase_; }
  void SetProjBase(const DRXListValBLXBody_var& bodies) { projBase_ = bodies; }
  int GetOrder() const { return order_; }
  void SetOrder(int order) { order_ = order; }
  double GetEdgeInfluence() const { return edgeInfluence_; }
  void SetEdgeInfluence(double influence) { edgeInfluence_ = influence; }
  double GetFlatness() const { return flatness_; }
  void SetFlatness(double flatness) { flatness_ = flatness; }
  void GetStarPositions(DRXListValDRXMathPoint& positions) const { positions = starPositions_; }
  void SetStarPositions(const DRXListValDRXMathPoint& positions) { starPositions_ = positions; }
  void GetStarPlanes(DRXListValDRXMathPlane& planes) const { planes = starPlanes_; }
  void SetStarPlanes(const DRXListValDRXMathPlane& planes) { starPlanes_ = planes; }
  double GetScalingFactor() const { return scaling_; }
  void SetScalingFactor(double factor) { scaling_ = factor; }
  void GetStarNormals(DRXListValDRXMathVector& normals) const { normals = starNormals_; }
  void SetStarNormals(const DRXListValDRXMathVector& normals) { starNormals_ = normals; }
  void GetRequiredContinuities(DRXRawCollint& codes, DRXListValDRXMathPoint& positions) const {
    codes = codes_;
    positions = codePositions_;
  }
  void SetRequiredContinuities(const DRXRawCollint& codes, const DRXListValDRXMathPoint& positions) {
    codes_ = codes;
    codePositions_ = positions;
  }
  void GetContinuityStates(DRXRawCollint& states) const { states = states_; }
  void SetContinuityStates(const DRXRawCollint& states) { states_ = states; }

  virtual double GetPointDeviation(DRXRawColldouble& values, DRXListValDRXMathPoint& positions);
  virtual double GetAngleDeviation(DRXRawColldouble& values, DRXListValDRXMathPoint& positions);

 protected:
  BLXCLAFill();
  void SetPointDeviation(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);
  void SetAngleDeviation(double maximum, const DRXRawColldouble& values, const DRXListValDRXMathPoint& positions);

 private:
  FillType fillType_ = BLXIFillOperator::ProjectionBaseFill;
  DomainMode domainMode_ = BLXIFillOperator::UnitDomain;
  BLXBody_var curves_;
  BLXBody_var reference_;
  DRXListValBLXBody_var projBase_;
  double maxGap_ = 0.1, maxKink_ = 0.5, minKink_ = 0.0;
  unsigned char trim_ = 1;
  int order_ = 4;
  double edgeInfluence_ = 1.0, flatness_ = 0.0, scaling_ = 1.0;
  DRXListValDRXMathPoint starPositions_;
  DRXListValDRXMathPlane starPlanes_;
  DRXListValDRXMathVector starNormals_;
  DRXRawCollint codes_;
  DRXListValDRXMathPoint codePositions_;
  DRXRawCollint states_;
  double pointMax_ = -1.0, angleMax_ = -1.0;
  DRXRawColldouble pointValues_, angleValues_;
  DRXListValDRXMathPoint pointPositions_, anglePositions_;
};
