// BLXCLAOvercrowning: the input/output class of the overcrowning operator:
// the objects to crown, the crowning reference, the crowning positions and
// vectors (parallel lists, written back after a successful run), the crowning
// value (kept, not used by the run), the border value, transition and shape
// that shape the crowning, the minimum order of the crowned objects, and the
// input test before a run (Check).
#pragma once

#include "BLXBody.h"
#include "BLXIOvercrowningOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAOvercrowning : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAOvercrowning)
 public:
  ~BLXCLAOvercrowning() override;

  // The objects to crown. Default empty.
  DRXListValBLXBody_var& GetObjects() { return objects_; }
  void SetObjects(const DRXListValBLXBody_var& objects) { objects_ = objects; }
  // The crowning reference. Default none.
  BLXBody_var& GetReference() { return reference_; }
  void SetReference(const BLXBody_var& reference) { reference_ = reference; }
  // One position per vector. Default empty.
  DRXListValDRXMathPoint& GetCrowningPositions() { return positions_; }
  void SetCrowningPositions(const DRXListValDRXMathPoint& positions) { positions_ = positions; }
  // The crowning vectors, parallel to the positions. Default empty.
  DRXListValDRXMathVector& GetCrowningVectors() { return vectors_; }
  void SetCrowningVectors(const DRXListValDRXMathVector& vectors) { vectors_ = vectors; }
  // Default 10.0; kept for the caller only.
  double GetCrowningValue() { return crowningValue_; }
  void SetCrowningValue(double value) { crowningValue_ = value; }
  // Default 0.1.
  double GetBorderValue() { return borderValue_; }
  void SetBorderValue(double value) { borderValue_ = value; }
  // Default 0.
  int GetBorderTransition() { return borderTransition_; }
  void SetBorderTransition(int transition) { borderTransition_ = transition; }
  // Default 1.0.
  double GetShape() { return shape_; }
  void SetShape(double shape) { shape_ = shape; }
  // Default 2 (orders are left as they are).
  int GetMinOrder() { return minOrder_; }
  void SetMinOrder(int order) { minOrder_ = order; }

  // 0, or 2 (BLXOperatorState::UnusableInput) when the input cannot be
  // crowned: no reference (the objects are copied only on the reference's
  // way, so nothing would be crowned), positions and vectors of different
  // lengths, a position or vector that is not finite, a border value or shape
  // that is not finite, a minimum order above the kernel's highest order.
  int Check() const;

 protected:
  BLXCLAOvercrowning();

 private:
  DRXListValBLXBody_var objects_;
  BLXBody_var reference_;
  DRXListValDRXMathPoint positions_;
  DRXListValDRXMathVector vectors_;
  double crowningValue_;
  double borderValue_;
  int borderTransition_;
  double shape_;
  int minOrder_;
};
