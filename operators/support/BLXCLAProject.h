// BLXCLAProject: the input/output class of the project operator: the curve
// body (may be empty), the point bodies, the support bodies, the direction
// (0 normals, 1 vector, 2 direction element) with its vector and element, the
// extrapolation values, the basic-surface flag, the domain, the adapt mode,
// the maximum distance with its flag, and the outputs (maximum deviation,
// deviation values and positions, segment count, begin and end positions).
// Defaults: no bodies, direction 0, vector (0, 0, 1), extrapolation 0, flags
// 0, domain 0, adapt mode 0, maximum distance 0.0, maximum deviation -1.0,
// segment count 0, empty lists.
//
// BLXCopy::DoubleArray copies a kernel array of doubles into a host list.
// BLXMapReparametrizationParameters maps the product's reparametrization
// parameters onto the kernel's parameter mapping.
#pragma once

#include "BLXBody.h"
#include "BLXIProjectOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXReparametrizationParameters.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"
#include "KorArray.h"

struct KorApParameterMappingParameters;

class BLX_OPERATOR_SUPPORT_API BLXCopy {
 public:
  // The target becomes a copy of the source, element i at position i + 1.
  static void DoubleArray(const KorArray<double>& source, DRXRawColldouble& target);
};

BLX_OPERATOR_SUPPORT_API void BLXMapReparametrizationParameters(const BLXReparametrizationParameters& parameters,
                                                                KorApParameterMappingParameters& mapping);

class BLX_OPERATOR_SUPPORT_API BLXCLAProject : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAProject)
 public:
  ~BLXCLAProject() override;

  BLXBody_var& GetElement() { return element_; }
  void SetElement(BLXBody_var& element) { element_ = element; }
  DRXListValBLXBody_var& GetPoint() { return points_; }
  void SetPoint(const DRXListValBLXBody_var& points) { points_ = points; }
  DRXListValBLXBody_var& GetSupport() { return supports_; }
  void SetSupport(const DRXListValBLXBody_var& supports) { supports_ = supports; }
  int GetProjDirection() const { return direction_; }
  void SetProjDirection(int direction) { direction_ = direction; }
  DRXMathVector GetVector() const { return vector_; }
  void SetVector(const DRXMathVector& vector) { vector_ = vector; }
  BLXBody_var& GetDirection() { return directionElement_; }
  void SetDirection(BLXBody_var& direction) { directionElement_ = direction; }
  int GetExtrapolationStart() const { return extrapolationStart_; }
  void SetExtrapolationStart(int value) { extrapolationStart_ = value; }
  int GetExtrapolationEnd() const { return extrapolationEnd_; }
  void SetExtrapolationEnd(int value) { extrapolationEnd_ = value; }
  unsigned char GetBasicSurface() const { return basicSurface_; }
  void SetBasicSurface(unsigned char value) { basicSurface_ = value; }
  int GetDomain() const { return domain_; }
  void SetDomain(int domain) { domain_ = domain; }
  int GetAdaptMode() const { return adaptMode_; }
  void SetAdaptMode(int mode) { adaptMode_ = mode; }
  unsigned char GetUseMaxDist() const { return useMaxDist_; }
  void SetUseMaxDist(unsigned char value) { useMaxDist_ = value; }
  double GetMaxDist() const { return maxDist_; }
  void SetMaxDist(double distance) { maxDist_ = distance; }

  double GetMaxDeviation() const { return maxDeviation_; }
  void SetMaxDeviation(double deviation) { maxDeviation_ = deviation; }
  DRXRawColldouble& GetDeviationValues() { return deviationValues_; }
  void SetDeviationValues(const DRXRawColldouble& values) { deviationValues_ = values; }
  DRXListValDRXMathPoint& GetDeviationPositions() { return deviationPositions_; }
  void SetDeviationPositions(const DRXListValDRXMathPoint& positions) { deviationPositions_ = positions; }
  int GetMaxNoOfSeg() const { return maxNoOfSeg_; }
  void SetMaxNoOfSeg(int count) { maxNoOfSeg_ = count; }
  DRXListValDRXMathPoint& GetBeginPositions() { return begins_; }
  void SetBeginPositions(const DRXListValDRXMathPoint& positions) { begins_ = positions; }
  DRXListValDRXMathPoint& GetEndPositions() { return ends_; }
  void SetEndPositions(const DRXListValDRXMathPoint& positions) { ends_ = positions; }

  // Input test: 0, or 2 when the vector of direction 1 is zero or not finite,
  // or the maximum distance in use is negative or not finite.
  int Check() const;

 protected:
  BLXCLAProject();

 private:
  BLXBody_var element_;
  DRXListValBLXBody_var points_;
  DRXListValBLXBody_var supports_;
  int direction_ = 0;
  DRXMathVector vector_{0.0, 0.0, 1.0};
  BLXBody_var directionElement_;
  int extrapolationStart_ = 0, extrapolationEnd_ = 0;
  unsigned char basicSurface_ = 0;
  int domain_ = 0, adaptMode_ = 0;
  unsigned char useMaxDist_ = 0;
  double maxDist_ = 0.0;
  double maxDeviation_ = -1.0;
  DRXRawColldouble deviationValues_;
  DRXListValDRXMathPoint deviationPositions_;
  int maxNoOfSeg_ = 0;
  DRXListValDRXMathPoint begins_, ends_;
};
