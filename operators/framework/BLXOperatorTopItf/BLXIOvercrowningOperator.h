// BLXIOvercrowningOperator: operation interface of the overcrowning operation
// (interface identifier IID_BLXIOvercrowningOperator, component CLSID_BLXFactoryAccessKorOvercrowning;
// served by the operator module BLXCLAKorOvercrowning), and its tie template
// TIEBLXIOvercrowningOperator, the view that forwards every method to the
// same-named method of the operator object. Eighteen methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_TOP_ITF_API BLXIOvercrowningOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIOvercrowningOperator)

 public:
  // The objects to crown (copied into the result; the bodies stay as they are).
  virtual DRXListValBLXBody_var& GetObjects() = 0;
  virtual void SetObjects(const DRXListValBLXBody_var& objects) = 0;
  // The crowning reference.
  virtual BLXBody_var& GetReference() = 0;
  virtual void SetReference(const BLXBody_var& reference) = 0;
  // One position per crowning vector; after a successful run the positions
  // the crowning accepted.
  virtual DRXListValDRXMathPoint& GetCrowningPositions() = 0;
  virtual void SetCrowningPositions(const DRXListValDRXMathPoint& positions) = 0;
  // The crowning vectors, parallel to the positions; after a successful run
  // the vectors the crowning accepted.
  virtual DRXListValDRXMathVector& GetCrowningVectors() = 0;
  virtual void SetCrowningVectors(const DRXListValDRXMathVector& vectors) = 0;
  // Kept for the caller; the run does not use it.
  virtual double GetCrowningValue() = 0;
  virtual void SetCrowningValue(double value) = 0;
  // Border value (used within 0 to 0.5), transition kind (1 to 3) and shape
  // value (0 to 3).
  virtual double GetBorderValue() = 0;
  virtual void SetBorderValue(double value) = 0;
  virtual int GetBorderTransition() = 0;
  virtual void SetBorderTransition(int transition) = 0;
  virtual double GetShape() = 0;
  virtual void SetShape(double shape) = 0;
  // Minimum order of the crowned objects; used only when above 2.
  virtual int GetMinOrder() = 0;
  virtual void SetMinOrder(int order) = 0;
};
DRX_DECLARE_HANDLE(BLXIOvercrowningOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXIOvercrowningOperator : public DRXExtension<BLXIOvercrowningOperator> {
 public:
  using DRXExtension<BLXIOvercrowningOperator>::DRXExtension;

  DRXListValBLXBody_var& GetObjects() override { return Impl_()->GetObjects(); }
  void SetObjects(const DRXListValBLXBody_var& objects) override { Impl_()->SetObjects(objects); }
  BLXBody_var& GetReference() override { return Impl_()->GetReference(); }
  void SetReference(const BLXBody_var& reference) override { Impl_()->SetReference(reference); }
  DRXListValDRXMathPoint& GetCrowningPositions() override { return Impl_()->GetCrowningPositions(); }
  void SetCrowningPositions(const DRXListValDRXMathPoint& positions) override {
    Impl_()->SetCrowningPositions(positions);
  }
  DRXListValDRXMathVector& GetCrowningVectors() override { return Impl_()->GetCrowningVectors(); }
  void SetCrowningVectors(const DRXListValDRXMathVector& vectors) override { Impl_()->SetCrowningVectors(vectors); }
  double GetCrowningValue() override { return Impl_()->GetCrowningValue(); }
  void SetCrowningValue(double value) override { Impl_()->SetCrowningValue(value); }
  double GetBorderValue() override { return Impl_()->GetBorderValue(); }
  void SetBorderValue(double value) override { Impl_()->SetBorderValue(value); }
  int GetBorderTransition() override { return Impl_()->GetBorderTransition(); }
  void SetBorderTransition(int transition) override { Impl_()->SetBorderTransition(transition); }
  double GetShape() override { return Impl_()->GetShape(); }
  void SetShape(double shape) override { Impl_()->SetShape(shape); }
  int GetMinOrder() override { return Impl_()->GetMinOrder(); }
  void SetMinOrder(int order) override { Impl_()->SetMinOrder(order); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
