// BLXIInvertOperator: operation interface of the invert operation
// (interface identifier IID_BLXIInvertOperator, component CLSID_BLXFactoryAccessKorInvert;
// served by the operator module BLXCLAKorInvert), and its tie template
// TIEBLXIInvertOperator, the view that forwards every method to the
// same-named method of the operator object. Fifteen methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"

class DRXTopData;

class BLX_OPERATOR_TOP_ITF_API BLXIInvertOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIInvertOperator)

 public:
  // Invert mode, 0 to 19.
  using InvertMode = int;

  // The objects to invert (1-based).
  virtual void SetObjects(const DRXListValBLXBody_var& bodies) = 0;
  virtual DRXListValBLXBody_var& GetObjects() = 0;
  virtual void SetMode(InvertMode mode) = 0;
  virtual InvertMode GetMode() = 0;
  // The reference that picks a cell (modes 16, 17 and 18).
  virtual void SetReference(const BLXBody_var& body) = 0;
  virtual BLXBody_var& GetReference() = 0;
  virtual void SetGapTolerance(double tolerance) = 0;
  virtual double GetGapTolerance() = 0;
  // Datum mode: each object inverted on its own, one result body and journal each.
  virtual void SetDatumMode(unsigned char datum) = 0;
  virtual unsigned char GetDatumMode() = 0;
  // One shell for modes 16 to 18 outside datum mode.
  virtual void SetForceSingleDomain(unsigned char single) = 0;
  virtual unsigned char ForceSingleDomain() = 0;
  // Number of input containers, changed entities, first and second region count.
  virtual void GetCounts(int& containers, int& changed, int& first, int& second) = 0;
  // Datum mode: the number of result bodies.
  virtual int GetNumberOfResults() = 0;
  // Datum mode: result index (1-based): its number, body and the operator's top data.
  virtual void GetResultData(int index, int& number, BLXBody_var& body, DRXTopData*& topData) = 0;
};
DRX_DECLARE_HANDLE(BLXIInvertOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXIInvertOperator : public DRXExtension<BLXIInvertOperator> {
 public:
  using DRXExtension<BLXIInvertOperator>::DRXExtension;

  void SetObjects(const DRXListValBLXBody_var& bodies) override { Impl_()->SetObjects(bodies); }
  DRXListValBLXBody_var& GetObjects() override { return Impl_()->GetObjects(); }
  void SetMode(InvertMode mode) override { Impl_()->SetMode(mode); }
  InvertMode GetMode() override { return Impl_()->GetMode(); }
  void SetReference(const BLXBody_var& body) override { Impl_()->SetReference(body); }
  BLXBody_var& GetReference() override { return Impl_()->GetReference(); }
  void SetGapTolerance(double tolerance) override { Impl_()->SetGapTolerance(tolerance); }
  double GetGapTolerance() override { return Impl_()->GetGapTolerance(); }
  void SetDatumMode(unsigned char datum) override { Impl_()->SetDatumMode(datum); }
  unsigned char GetDatumMode() override { return Impl_()->GetDatumMode(); }
  void SetForceSingleDomain(unsigned char single) override { Impl_()->SetForceSingleDomain(single); }
  unsigned char ForceSingleDomain() override { return Impl_()->ForceSingleDomain(); }
  void GetCounts(int& containers, int& changed, int& first, int& second) override {
    Impl_()->GetCounts(containers, changed, first, second);
  }
  int GetNumberOfResults() override { return Impl_()->GetNumberOfResults(); }
  void GetResultData(int index, int& number, BLXBody_var& body, DRXTopData*& topData) override {
    Impl_()->GetResultData(index, number, body, topData);
  }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
