// BLXOperatorResultQualities: what an approximated result achieved (G0 and G1
// deviation, orders and segment counts, curve reparametrization), and the
// check of those values against the caller's approximation limits.
#ifndef BLXOperatorResultQualities_H
#define BLXOperatorResultQualities_H

#include "BLXApproximationParameters.h"
#include "DRXCollections.h"
#include "DRXUnicodeString.h"

class BLXOperatorResultQualities {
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
  bool GetCheckDeviationEnabled() const { return _checkDeviation; }
  void SetCheckDeviationEnabled(bool value) { _checkDeviation = value; }
  double GetResultDeviation() const { return _resultDeviation; }
  void SetResultDeviation(double value) {
    _resultDeviation = value;
    _checkDeviation = true;
  }

  bool GetCheckG1DeviationEnabled() const { return _checkG1Deviation; }
  void SetCheckG1DeviationEnabled(bool value) { _checkG1Deviation = value; }
  double GetResultG1Deviation() const { return _resultG1Deviation; }
  void SetResultG1Deviation(double value) {
    _resultG1Deviation = value;
    _checkG1Deviation = true;
  }

  bool GetCheckMinOrderUEnabled() const { return _checkMinOrderU; }
  void SetCheckMinOrderUEnabled(bool value) { _checkMinOrderU = value; }
  int GetResultMinOrderU() const { return _resultMinOrderU; }
  void SetResultMinOrderU(int value) {
    _resultMinOrderU = value;
    _checkMinOrderU = true;
  }

  bool GetCheckMinOrderVEnabled() const { return _checkMinOrderV; }
  void SetCheckMinOrderVEnabled(bool value) { _checkMinOrderV = value; }
  int GetResultMinOrderV() const { return _resultMinOrderV; }
  void SetResultMinOrderV(int value) {
    _resultMinOrderV = value;
    _checkMinOrderV = true;
  }

  bool GetCheckMaxOrderUEnabled() const { return _checkMaxOrderU; }
  void SetCheckMaxOrderUEnabled(bool value) { _checkMaxOrderU = value; }
  int GetResultMaxOrderU() const { return _resultMaxOrderU; }
  void SetResultMaxOrderU(int value) {
    _resultMaxOrderU = value;
    _checkMaxOrderU = true;
  }

  bool GetCheckMaxOrderVEnabled() const { return _checkMaxOrderV; }
  void SetCheckMaxOrderVEnabled(bool value) { _checkMaxOrderV = value; }
  int GetResultMaxOrderV() const { return _resultMaxOrderV; }
  void SetResultMaxOrderV(int value) {
    _resultMaxOrderV = value;
    _checkMaxOrderV = true;
  }

  bool GetCheckMinSegmentsUEnabled() const { return _checkMinSegmentsU; }
  void SetCheckMinSegmentsUEnabled(bool value) { _checkMinSegmentsU = value; }
  int GetResultMinNumOfSegmentsU() const { return _resultMinSegmentsU; }
  void SetResultMinNumOfSegmentsU(int value) {
    _resultMinSegmentsU = value;
    _checkMinSegmentsU = true;
  }

  bool GetCheckMinSegmentsVEnabled() const { return _checkMinSegmentsV; }
  void SetCheckMinSegmentsVEnabled(bool value) { _checkMinSegmentsV = value; }
  int GetResultMinNumOfSegmentsV() const { return _resultMinSegmentsV; }
  void SetResultMinNumOfSegmentsV(int value) {
    _resultMinSegmentsV = value;
    _checkMinSegmentsV = true;
  }

  bool GetCheckMaxSegmentsUEnabled() const { return _checkMaxSegmentsU; }
  void SetCheckMaxSegmentsUEnabled(bool value) { _checkMaxSegmentsU = value; }
  int GetResultMaxNumOfSegmentsU() const { return _resultMaxSegmentsU; }
  void SetResultMaxNumOfSegmentsU(int value) {
    _resultMaxSegmentsU = value;
    _checkMaxSegmentsU = true;
  }

  bool GetCheckMaxSegmentsVEnabled() const { return _checkMaxSegmentsV; }
  void SetCheckMaxSegmentsVEnabled(bool value) { _checkMaxSegmentsV = value; }
  int GetResultMaxNumOfSegmentsV() const { return _resultMaxSegmentsV; }
  void SetResultMaxNumOfSegmentsV(int value) {
    _resultMaxSegmentsV = value;
    _checkMaxSegmentsV = true;
  }

  bool GetCheckCurveReparametrizationEnabled() const { return _checkCurveReparametrization; }
  void SetCheckCurveReparametrizationEnabled(bool value) { _checkCurveReparametrization = value; }
  bool GetCurveReparametrization() const { return _curveReparametrization; }
  void SetCurveReparametrization(bool value) {
    _curveReparametrization = value;
    _checkCurveReparametrization = true;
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
  bool _checkDeviation;
  double _resultDeviation;
  bool _checkG1Deviation;
  double _resultG1Deviation;
  bool _checkMinOrderU;
  int _resultMinOrderU;
  bool _checkMinOrderV;
  int _resultMinOrderV;
  bool _checkMaxOrderU;
  int _resultMaxOrderU;
  bool _checkMaxOrderV;
  int _resultMaxOrderV;
  bool _checkMinSegmentsU;
  int _resultMinSegmentsU;
  bool _checkMinSegmentsV;
  int _resultMinSegmentsV;
  bool _checkMaxSegmentsU;
  int _resultMaxSegmentsU;
  bool _checkMaxSegmentsV;
  int _resultMaxSegmentsV;
  bool _checkCurveReparametrization;
  bool _curveReparametrization;
};

#endif
