// BLXCLAInvert: the input/output class of the invert operator: the objects,
// the invert mode, the reference that picks a cell, the gap tolerance, datum
// mode, the one-shell request and the four output counts.
#pragma once

#include "BLXBody.h"
#include "BLXIInvertOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAInvert : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAInvert)
 public:
  ~BLXCLAInvert() override;

  // The objects to invert (1-based). Default empty.
  DRXListValBLXBody_var& GetObjects() { return objects_; }
  void SetObjects(const DRXListValBLXBody_var& bodies) { objects_ = bodies; }
  // Invert mode 0..19. Default 0.
  BLXIInvertOperator::InvertMode GetMode() { return mode_; }
  void SetMode(BLXIInvertOperator::InvertMode mode) { mode_ = mode; }
  // The reference that picks a cell (modes 16, 17, 18). Default null.
  BLXBody_var& GetReference() { return reference_; }
  void SetReference(const BLXBody_var& body) { reference_ = body; }
  // Gap tolerance of the kernel. Default 0.
  double GetGapTolerance() { return gapTolerance_; }
  void SetGapTolerance(double tolerance) { gapTolerance_ = tolerance; }
  // Read as a flag. Default 0.
  unsigned char GetDatumMode() { return datumMode_; }
  void SetDatumMode(unsigned char datum) { datumMode_ = datum; }
  // Read as a flag: one shell (modes 16 to 18 outside datum mode). Default 0.
  unsigned char ForceSingleDomain() { return singleDomain_; }
  void SetForceSingleDomain(unsigned char single) { singleDomain_ = single; }
  // Output: number of input containers, number of changed entities, first
  // and second region count. Default all 0.
  void GetCounts(int& containers, int& changed, int& first, int& second) {
    containers = counts_[0];
    changed = counts_[1];
    first = counts_[2];
    second = counts_[3];
  }

 protected:
  BLXCLAInvert();
  void SetCounts(int containers, int changed, int first, int second) {
    counts_[0] = containers;
    counts_[1] = changed;
    counts_[2] = first;
    counts_[3] = second;
  }

 private:
  DRXListValBLXBody_var objects_;
  BLXIInvertOperator::InvertMode mode_ = 0;
  BLXBody_var reference_;
  double gapTolerance_ = 0.0;
  unsigned char datumMode_ = 0;
  unsigned char singleDomain_ = 0;
  int counts_[4] = {0, 0, 0, 0};
};
