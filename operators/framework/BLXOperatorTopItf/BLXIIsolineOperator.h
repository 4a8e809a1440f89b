// BLXIIsolineOperator: operation interface of the isoline operation
// (interface identifier IID_BLXIIsolineOperator, component
// CLSID_BLXFactoryAccessKorIsoline; served by the operator module
// BLXCLAKorIsoline), and its tie template TIEBLXIIsolineOperator. 32 methods:
// getter and setter pairs, getter first.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

// Carries the settings of an isoline computation, and the resulting relative parameters, between a
// client and the operator object that holds them. The interface is purely abstract; its tie turns
// each virtual call into a call of the same-named method on the extended object, adding no checks,
// defaults or conversions. Validation and any link between settings are therefore up to the Impl
// class. Since callers reach methods by their virtual slot, the declaration order is part of the
// contract.
class BLX_OPERATOR_TOP_ITF_API BLXIIsolineOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIIsolineOperator)

 public:
  virtual DRXListValBLXBody_var& GetInputElements() = 0;
  virtual void SetInputElements(const DRXListValBLXBody_var& elements) = 0;
  virtual BLXBody_var& GetAttachmentPoint() = 0;
  // Unlike the element list, the point is taken by non-const reference, so a temporary is not
  // accepted: the caller needs a named BLXBody_var, and the implementation is able to change it.
  virtual void SetAttachmentPoint(BLXBody_var& point) = 0;
  // 0 U isolines (constant V), 1 V isolines (constant U), 2 both.
  virtual int GetIsolineType() = 0;
  // The type is a plain int, so the compiler does not confine it to 0, 1 and 2; another value
  // reaches the operator as it is.
  virtual void SetIsolineType(int type) = 0;
  virtual int GetDistributionType() = 0;
  virtual void SetDistributionType(int type) = 0;
  virtual int GetNumberU() = 0;
  virtual void SetNumberU(int number) = 0;
  virtual int GetNumberV() = 0;
  virtual void SetNumberV(int number) = 0;
  virtual double GetRelParamUStart() = 0;
  // Start and end arrive in separate calls, so a range can be briefly reversed. Moving 0.0 to 0.2
  // up to 0.5 to 0.8, start first, passes through 0.5 to 0.2; an order test belongs after both
  // calls, not inside one setter.
  virtual void SetRelParamUStart(double value) = 0;
  virtual double GetRelParamUEnd() = 0;
  virtual void SetRelParamUEnd(double value) = 0;
  virtual double GetRelParamVStart() = 0;
  virtual void SetRelParamVStart(double value) = 0;
  virtual double GetRelParamVEnd() = 0;
  virtual void SetRelParamVEnd(double value) = 0;
  virtual double GetDistributionParam() = 0;
  virtual void SetDistributionParam(double value) = 0;
  virtual double GetResultRelParamU() = 0;
  virtual void SetResultRelParamU(double value) = 0;
  virtual double GetResultRelParamV() = 0;
  virtual void SetResultRelParamV(double value) = 0;
  virtual unsigned char GetUseRange() = 0;
  // The switch is separate from the values it goes with: the tie does not raise it when a range
  // parameter is set, so a client sets both unless the Impl class links them.
  virtual void SetUseRange(unsigned char value) = 0;
  virtual unsigned char GetUseDistribution() = 0;
  virtual void SetUseDistribution(unsigned char value) = 0;
  virtual unsigned char GetUseAttachmentPoint() = 0;
  virtual void SetUseAttachmentPoint(unsigned char value) = 0;
};
DRX_DECLARE_HANDLE(BLXIIsolineOperator)

template <class Impl>
class TIEBLXIIsolineOperator : public DRXExtension<BLXIIsolineOperator> {
 public:
  using DRXExtension<BLXIIsolineOperator>::DRXExtension;

  DRXListValBLXBody_var& GetInputElements() override { return Impl_()->GetInputElements(); }
  void SetInputElements(const DRXListValBLXBody_var& e) override { Impl_()->SetInputElements(e); }
  BLXBody_var& GetAttachmentPoint() override { return Impl_()->GetAttachmentPoint(); }
  // The reference is handed on without a copy, so a change made by the Impl method shows in the
  // caller's own variable.
  void SetAttachmentPoint(BLXBody_var& p) override { Impl_()->SetAttachmentPoint(p); }
  int GetIsolineType() override { return Impl_()->GetIsolineType(); }
  void SetIsolineType(int v) override { Impl_()->SetIsolineType(v); }
  int GetDistributionType() override { return Impl_()->GetDistributionType(); }
  void SetDistributionType(int v) override { Impl_()->SetDistributionType(v); }
  int GetNumberU() override { return Impl_()->GetNumberU(); }
  void SetNumberU(int v) override { Impl_()->SetNumberU(v); }
  int GetNumberV() override { return Impl_()->GetNumberV(); }
  void SetNumberV(int v) override { Impl_()->SetNumberV(v); }
  double GetRelParamUStart() override { return Impl_()->GetRelParamUStart(); }
  void SetRelParamUStart(double v) override { Impl_()->SetRelParamUStart(v); }
  double GetRelParamUEnd() override { return Impl_()->GetRelParamUEnd(); }
  void SetRelParamUEnd(double v) override { Impl_()->SetRelParamUEnd(v); }
  double GetRelParamVStart() override { return Impl_()->GetRelParamVStart(); }
  void SetRelParamVStart(double v) override { Impl_()->SetRelParamVStart(v); }
  double GetRelParamVEnd() override { return Impl_()->GetRelParamVEnd(); }
  void SetRelParamVEnd(double v) override { Impl_()->SetRelParamVEnd(v); }
  double GetDistributionParam() override { return Impl_()->GetDistributionParam(); }
  void SetDistributionParam(double v) override { Impl_()->SetDistributionParam(v); }
  double GetResultRelParamU() override { return Impl_()->GetResultRelParamU(); }
  void SetResultRelParamU(double v) override { Impl_()->SetResultRelParamU(v); }
  double GetResultRelParamV() override { return Impl_()->GetResultRelParamV(); }
  void SetResultRelParamV(double v) override { Impl_()->SetResultRelParamV(v); }
  unsigned char GetUseRange() override { return Impl_()->GetUseRange(); }
  void SetUseRange(unsigned char v) override { Impl_()->SetUseRange(v); }
  unsigned char GetUseDistribution() override { return Impl_()->GetUseDistribution(); }
  void SetUseDistribution(unsigned char v) override { Impl_()->SetUseDistribution(v); }
  unsigned char GetUseAttachmentPoint() override { return Impl_()->GetUseAttachmentPoint(); }
  void SetUseAttachmentPoint(unsigned char v) override { Impl_()->SetUseAttachmentPoint(v); }

 private:
  // Works only if the tie extends an object of exactly the class Impl or one derived from it,
  // because the static_cast is unchecked. The object must also be attached before the first
  // forwarded call, as no null test follows.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
