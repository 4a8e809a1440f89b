// BLXOperatorResultQualities: what an approximated result achieved (G0 and G1
// deviation, orders and segment counts, curve reparametrization), and the
// check of those values against the caller's approximation limits.
#pragma once

#include "BLXApproximationParameters.h"
#include "BLXOperatorTopBaseExport.h"
#include "DRXCollections.h"
#include "DRXUnicodeString.h"

class BLX_OPERATOR_TOP_BASE_API BLXOperatorResultQualities {
 public:
  // Result-quality codes returned by check.
  enum Code : int {
    NoViolation = 0,
    G0DeviationAboveTolerance = 21,
    MinOrderUBelowLimit = 22,
    MinOrderVBelowLimit = 23,
    MaxOrderUAboveLimit = 24,
    MaxOrderVAboveLimit = 25,
    MinSegmentsUBelowLimit = 26,
    MinSegmentsVBelowLimit = 27,
    MaxSegmentsUAboveLimit = 28,
    MaxSegmentsVAboveLimit = 29,
    CurveReparametrizationMissing = 30,
    G1DeviationAboveTolerance = 31
  };

  BLXOperatorResultQualities();
  BLXOperatorResultQualities(const BLXOperatorResultQualities&) = default;
  BLXOperatorResultQualities& operator=(const BLXOperatorResultQualities&) = default;
  virtual ~BLXOperatorResultQualities();

  // Each setter of an achieved value also enables its check; the flag setters
  // set the flag alone.
  bool GetCheckDeviationEnabled() const { return checkDeviation_; }
  void SetCheckDeviationEnabled(bool value) { checkDeviation_ = value; }
  double GetResultDeviation() const { return resultDeviation_; }
  void SetResultDeviation(double value) {
    resultDeviation_ = value;
    checkDeviation_ = true;
  }

  bool GetCheckG1DeviationEnabled() const { return checkG1Deviation_; }
  void SetCheckG1DeviationEnabled(bool value) { checkG1Deviation_ = value; }
  double GetResultG1Deviation() const { return resultG1Deviation_; }
  void SetResultG1Deviation(double value) {
    resultG1Deviation_ = value;
    checkG1Deviation_ = true;
  }

  bool GetCheckMinOrderUEnabled() const { return checkMinOrderU_; }
  void SetCheckMinOrderUEnabled(bool value) { checkMinOrderU_ = value; }
  int GetResultMinOrderU() const { return resultMinOrderU_; }
  void SetResultMinOrderU(int value) {
    resultMinOrderU_ = value;
    checkMinOrderU_ = true;
  }

  bool GetCheckMinOrderVEnabled() const { return checkMinOrderV_; }
  void SetCheckMinOrderVEnabled(bool value) { checkMinOrderV_ = value; }
  int GetResultMinOrderV() const { return resultMinOrderV_; }
  void SetResultMinOrderV(int value) {
    resultMinOrderV_ = value;
    checkMinOrderV_ = true;
  }

  bool GetCheckMaxOrderUEnabled() const { return checkMaxOrderU_; }
  void SetCheckMaxOrderUEnabled(bool value) { checkMaxOrderU_ = value; }
  int GetResultMaxOrderU() const { return resultMaxOrderU_; }
  void SetResultMaxOrderU(int value) {
    resultMaxOrderU_ = value;
    checkMaxOrderU_ = true;
  }

  bool GetCheckMaxOrderVEnabled() const { return checkMaxOrderV_; }
  void SetCheckMaxOrderVEnabled(bool value) { checkMaxOrderV_ = value; }
  int GetResultMaxOrderV() const { return resultMaxOrderV_; }
  void SetResultMaxOrderV(int value) {
    resultMaxOrderV_ = value;
    checkMaxOrderV_ = true;
  }

  bool GetCheckMinSegmentsUEnabled() const { return checkMinSegmentsU_; }
  void SetCheckMinSegmentsUEnabled(bool value) { checkMinSegmentsU_ = value; }
  int GetResultMinNumOfSegmentsU() const { return resultMinSegmentsU_; }
  void SetResultMinNumOfSegmentsU(int value) {
    resultMinSegmentsU_ = value;
    checkMinSegmentsU_ = true;
  }

  bool GetCheckMinSegmentsVEnabled() const { return checkMinSegmentsV_; }
  void SetCheckMinSegmentsVEnabled(bool value) { checkMinSegmentsV_ = value; }
  int GetResultMinNumOfSegmentsV() const { return resultMinSegmentsV_; }
  void SetResultMinNumOfSegmentsV(int value) {
    resultMinSegmentsV_ = value;
    checkMinSegmentsV_ = true;
  }

  bool GetCheckMaxSegmentsUEnabled() const { return checkMaxSegmentsU_; }
  void SetCheckMaxSegmentsUEnabled(bool value) { checkMaxSegmentsU_ = value; }
  int GetResultMaxNumOfSegmentsU() const { return resultMaxSegmentsU_; }
  void SetResultMaxNumOfSegmentsU(int value) {
    resultMaxSegmentsU_ = value;
    checkMaxSegmentsU_ = true;
  }

  bool GetCheckMaxSegmentsVEnabled() const { return checkMaxSegmentsV_; }
  void SetCheckMaxSegmentsVEnabled(bool value) { checkMaxSegmentsV_ = value; }
  int GetResultMaxNumOfSegmentsV() const { return resultMaxSegmentsV_; }
  void SetResultMaxNumOfSegmentsV(int value) {
    resultMaxSegmentsV_ = value;
    checkMaxSegmentsV_ = true;
  }

  bool GetCheckCurveReparametrizationEnabled() const { return checkCurveReparametrization_; }
  void SetCheckCurveReparametrizationEnabled(bool value) { checkCurveReparametrization_ = value; }
  bool GetCurveReparametrization() const { return curveReparametrization_; }
  void SetCurveReparametrization(bool value) {
    curveReparametrization_ = value;
    checkCurveReparametrization_ = true;
  }

  // Compares the enabled checks with the limits and returns 0 or the code of
  // the first violation, in the order G0 deviation, G1 deviation, minimum and
  // maximum orders, minimum and maximum segments, curve reparametrization.
  // For the codes 21 to 29 and 31 the arguments become the limit and the
  // achieved value as display texts. A deviation equal to its tolerance, or a
  // NaN, never violates. An unset order or segment limit (negative, -1 by
  // default) is not checked. The limits are taken for modification because
  // reading their tolerance-control options synchronises them.
  int check(BLXApproximationParameters& limits, DRXListValDRXUnicodeString& arguments) const;

 private:
  bool checkDeviation_;
  double resultDeviation_;
  bool checkG1Deviation_;
  double resultG1Deviation_;
  bool checkMinOrderU_;
  int resultMinOrderU_;
  bool checkMinOrderV_;
  int resultMinOrderV_;
  bool checkMaxOrderU_;
  int resultMaxOrderU_;
  bool checkMaxOrderV_;
  int resultMaxOrderV_;
  bool checkMinSegmentsU_;
  int resultMinSegmentsU_;
  bool checkMinSegmentsV_;
  int resultMinSegmentsV_;
  bool checkMaxSegmentsU_;
  int resultMaxSegmentsU_;
  bool checkMaxSegmentsV_;
  int resultMaxSegmentsV_;
  bool checkCurveReparametrization_;
  bool curveReparametrization_;
};
