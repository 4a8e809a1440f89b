// BLXCLATriTangentFillet: the input/output class of the tri-tangent fillet
// operator: the body lists of support 1, support 2 and the limit with their
// change lists, the trim, offset, extend and match flags, the face
// limitation, the continuity (GkValue), the minimum radius, the segment
// type (Parametrization) with its tolerance (Simplification), the
// stored-only settings (FeatureModeling, UseInternalParametrization,
// SamePointTolerance) and the outputs: the largest deviation, the deviation
// values and positions and the arc planes.
// Defaults: empty body and change lists, flags 0, GkValue 1 (G1),
// Parametrization 0, FaceLimitation 0, Offset 0.0, MinRadius 0.0,
// Simplification 0.001, SamePointTolerance 0.001, LargestDeviation -1.0,
// no output lists.
// The list setters of the outputs take the list over: the caller's pointer
// is cleared and the list held before is deleted (handing back the list
// already held keeps it).
// Check() refuses a non-finite Offset, MinRadius or Simplification with 2 and
// tests nothing about the bodies (the run's shell collection judges them).
#pragma once

#include <memory>

#include "BLXBody.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLATriTangentFillet : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLATriTangentFillet)
 public:
  ~BLXCLATriTangentFillet() override;

  DRXListValBLXBody_var& GetSupport1List() { return support1_; }
  void SetSupport1List(const DRXListValBLXBody_var& bodies) { support1_ = bodies; }
  DRXListValBLXBody_var& GetSupport2List() { return support2_; }
  void SetSupport2List(const DRXListValBLXBody_var& bodies) { support2_ = bodies; }
  DRXListValBLXBody_var& GetLimitList() { return limit_; }
  void SetLimitList(const DRXListValBLXBody_var& bodies) { limit_ = bodies; }
  DRXRawCollint& GetChangeSupport1() { return change1_; }
  void SetChangeSupport1(const DRXRawCollint& flags) { change1_ = flags; }
  DRXRawCollint& GetChangeSupport2() { return change2_; }
  void SetChangeSupport2(const DRXRawCollint& flags) { change2_ = flags; }
  DRXRawCollint& GetChangeLimit() { return changeLimit_; }
  void SetChangeLimit(const DRXRawCollint& flags) { changeLimit_ = flags; }
  unsigned char GetTrimSupport1() const { return trim1_; }
  void SetTrimSupport1(unsigned char flag) { trim1_ = flag; }
  unsigned char GetTrimSupport2() const { return trim2_; }
  void SetTrimSupport2(unsigned char flag) { trim2_ = flag; }
  unsigned char GetUseOffset() const { return useOffset_; }
  void SetUseOffset(unsigned char flag) { useOffset_ = flag; }
  unsigned char GetExtrapolate1() const { return extrapolate1_; }
  void SetExtrapolate1(unsigned char flag) { extrapolate1_ = flag; }
  unsigned char GetExtrapolate2() const { return extrapolate2_; }
  void SetExtrapolate2(unsigned char flag) { extrapolate2_ = flag; }
  unsigned char GetMatchEnd1() const { return matchEnd1_; }
  void SetMatchEnd1(unsigned char flag) { matchEnd1_ = flag; }
  unsigned char GetMatchEnd2() const { return matchEnd2_; }
  void SetMatchEnd2(unsigned char flag) { matchEnd2_ = flag; }
  unsigned char GetFeatureModeling() const { return featureModeling_; }
  void SetFeatureModeling(unsigned char flag) { featureModeling_ = flag; }
  unsigned char GetUseInternalParametrization() const { return internalParametrization_; }
  void SetUseInternalParametrization(unsigned char flag) { internalParametrization_ = flag; }
  unsigned char GetUseMinRadius() const { return useMinRadius_; }
  void SetUseMinRadius(unsigned char flag) { useMinRadius_ = flag; }
  int GetGkValue() const { return gkValue_; }
  void SetGkValue(int value) { gkValue_ = value; }
  int GetParametrization() const { return parametrization_; }
  void SetParametrization(int value) { parametrization_ = value; }
  int GetFaceLimitation() const { return faceLimitation_; }
  void SetFaceLimitation(int value) { faceLimitation_ = value; }
  double GetOffset() const { return offset_; }
  void SetOffset(double value) { offset_ = value; }
  double GetMinRadius() const { return minRadius_; }
  void SetMinRadius(double value) { minRadius_ = value; }
  double GetSimplification() const { return simplification_; }
  void SetSimplification(double value) { simplification_ = value; }
  double GetSamePointTolerance() const { return samePointTolerance_; }
  void SetSamePointTolerance(double value) { samePointTolerance_ = value; }
  double GetLargestDeviation() const { return largestDeviation_; }
  void SetLargestDeviation(double value) { largestDeviation_ = value; }
  DRXRawColldouble* GetDeviationList() const { return deviations_.get(); }
  void SetDeviationList(DRXRawColldouble*& list);
  DRXListValDRXMathPoint* GetDeviationPositionList() const { return positions_.get(); }
  void SetDeviationPositionList(DRXListValDRXMathPoint*& list);
  DRXListValDRXMathPlane* GetArcPlanes() const { return planes_.get(); }
  void SetArcPlanes(DRXListValDRXMathPlane*& list);

  // 0, or 2 for a non-finite Offset, MinRadius or Simplification.
  int Check() const;

 protected:
  BLXCLATriTangentFillet();

 private:
  DRXListValBLXBody_var support1_, support2_, limit_;
  DRXRawCollint change1_, change2_, changeLimit_;
  unsigned char trim1_ = 0, trim2_ = 0, useOffset_ = 0, extrapolate1_ = 0, extrapolate2_ = 0, matchEnd1_ = 0,
                matchEnd2_ = 0, featureModeling_ = 0, internalParametrization_ = 0, useMinRadius_ = 0;
  int gkValue_ = 1, parametrization_ = 0, faceLimitation_ = 0;
  double offset_ = 0.0, minRadius_ = 0.0, simplification_ = 0.001, samePointTolerance_ = 0.001;
  double largestDeviation_ = -1.0;
  std::unique_ptr<DRXRawColldouble> deviations_;
  std::unique_ptr<DRXListValDRXMathPoint> positions_;
  std::unique_ptr<DRXListValDRXMathPlane> planes_;
};
