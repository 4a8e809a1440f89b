// BLXITriTangentFilletOperator: operation interface of the tri-tangent fillet
// operation (interface identifier IID_BLXITriTangentFilletOperator, component
// CLSID_BLXFactoryAccessKorTriTangentFillet; served by the operator module
// BLXCLAKorTriTangentFillet), and its tie template
// TIEBLXITriTangentFilletOperator. 54 methods, a getter and a setter for each
// setting in slot order. The setters of the three list outputs take the list
// over (the caller's pointer is cleared) and delete the list held before.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Carries the inputs and outputs of a tri-tangent fillet between a caller and an operator through
// pure virtual pairs, which compute and check nothing here. The tie template turns each interface
// call into a call of the same name on the implementation class, with arguments and results passed
// on unchanged. The tie adds no data members, so the settings live in the implementation. Compiled
// callers reach a virtual method by its place in the declaration order, so after inserting,
// removing or moving one, callers and implementations must be rebuilt together.
class BLX_OPERATOR_TOP_ITF_API BLXITriTangentFilletOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXITriTangentFilletOperator)

 public:
  // The reference is not const, so a caller can edit the list it refers to in place. An
  // implementation that returns its own member here cannot count on SetSupport1List as the only
  // place where that list changes.
  virtual DRXListValBLXBody_var& GetSupport1List() = 0;
  // The argument is only borrowed and may be a temporary, so an implementation that needs the
  // bodies after the call has to copy the list.
  virtual void SetSupport1List(const DRXListValBLXBody_var& bodies) = 0;
  virtual DRXListValBLXBody_var& GetSupport2List() = 0;
  virtual void SetSupport2List(const DRXListValBLXBody_var& bodies) = 0;
  virtual DRXListValBLXBody_var& GetLimitList() = 0;
  virtual void SetLimitList(const DRXListValBLXBody_var& bodies) = 0;
  // The flags travel as a separate integer list, and nothing in the interface ties its length to
  // that of a body list. Like the body lists, it is handed out by a writable reference.
  virtual DRXRawCollint& GetChangeSupport1() = 0;
  virtual void SetChangeSupport1(const DRXRawCollint& flags) = 0;
  virtual DRXRawCollint& GetChangeSupport2() = 0;
  virtual void SetChangeSupport2(const DRXRawCollint& flags) = 0;
  virtual DRXRawCollint& GetChangeLimit() = 0;
  virtual void SetChangeLimit(const DRXRawCollint& flags) = 0;
  // The flags are bytes, not bool, so a value is not reduced to 0 or 1 on the way: 2 arrives as 2.
  // A wider integer is cut to its low eight bits, so 256 arrives as 0; pass the result of a
  // comparison rather than a masked integer.
  virtual unsigned char GetTrimSupport1() = 0;
  virtual void SetTrimSupport1(unsigned char flag) = 0;
  virtual unsigned char GetTrimSupport2() = 0;
  virtual void SetTrimSupport2(unsigned char flag) = 0;
  virtual unsigned char GetUseOffset() = 0;
  virtual void SetUseOffset(unsigned char flag) = 0;
  virtual unsigned char GetExtrapolate1() = 0;
  virtual void SetExtrapolate1(unsigned char flag) = 0;
  virtual unsigned char GetExtrapolate2() = 0;
  virtual void SetExtrapolate2(unsigned char flag) = 0;
  virtual unsigned char GetMatchEnd1() = 0;
  virtual void SetMatchEnd1(unsigned char flag) = 0;
  virtual unsigned char GetMatchEnd2() = 0;
  virtual void SetMatchEnd2(unsigned char flag) = 0;
  virtual unsigned char GetFeatureModeling() = 0;
  virtual void SetFeatureModeling(unsigned char flag) = 0;
  virtual unsigned char GetUseInternalParametrization() = 0;
  virtual void SetUseInternalParametrization(unsigned char flag) = 0;
  virtual unsigned char GetUseMinRadius() = 0;
  virtual void SetUseMinRadius(unsigned char flag) = 0;
  // A plain int, so the compiler accepts any number here, and the tie hands it on without a range
  // check.
  virtual int GetGkValue() = 0;
  virtual void SetGkValue(int value) = 0;
  virtual int GetParametrization() = 0;
  virtual void SetParametrization(int value) = 0;
  virtual int GetFaceLimitation() = 0;
  virtual void SetFaceLimitation(int value) = 0;
  virtual double GetOffset() = 0;
  // Sets the value alone. The tie does not touch the UseOffset flag, which has its own setter, and
  // the same holds for SetMinRadius and the UseMinRadius flag.
  virtual void SetOffset(double value) = 0;
  virtual double GetMinRadius() = 0;
  virtual void SetMinRadius(double value) = 0;
  virtual double GetSimplification() = 0;
  virtual void SetSimplification(double value) = 0;
  virtual double GetSamePointTolerance() = 0;
  virtual void SetSamePointTolerance(double value) = 0;
  virtual double GetLargestDeviation() = 0;
  virtual void SetLargestDeviation(double value) = 0;
  // A plain pointer can be null, so test it before use. Since the setter deletes the list held
  // before, a pointer kept from this call must not be used after the next SetDeviationList.
  virtual DRXRawColldouble* GetDeviationList() = 0;
  // The parameter is a reference to a pointer so that the caller's own variable can be cleared. It
  // therefore needs a named, non-const pointer variable: a literal nullptr or the direct result of
  // new does not compile. The list must come from new, because it is later deleted.
  virtual void SetDeviationList(DRXRawColldouble*& list) = 0;
  virtual DRXListValDRXMathPoint* GetDeviationPositionList() = 0;
  virtual void SetDeviationPositionList(DRXListValDRXMathPoint*& list) = 0;
  virtual DRXListValDRXMathPlane* GetArcPlanes() = 0;
  virtual void SetArcPlanes(DRXListValDRXMathPlane*& list) = 0;
};
DRX_DECLARE_HANDLE(BLXITriTangentFilletOperator)

template <class Impl>
class TIEBLXITriTangentFilletOperator : public DRXExtension<BLXITriTangentFilletOperator> {
 public:
  using DRXExtension<BLXITriTangentFilletOperator>::DRXExtension;

  // Returns the implementation's reference itself, not a copy, so edits made through the interface
  // reach the same list that the implementation handed out.
  DRXListValBLXBody_var& GetSupport1List() override { return Impl_()->GetSupport1List(); }
  void SetSupport1List(const DRXListValBLXBody_var& bodies) override { Impl_()->SetSupport1List(bodies); }
  DRXListValBLXBody_var& GetSupport2List() override { return Impl_()->GetSupport2List(); }
  void SetSupport2List(const DRXListValBLXBody_var& bodies) override { Impl_()->SetSupport2List(bodies); }
  DRXListValBLXBody_var& GetLimitList() override { return Impl_()->GetLimitList(); }
  void SetLimitList(const DRXListValBLXBody_var& bodies) override { Impl_()->SetLimitList(bodies); }
  DRXRawCollint& GetChangeSupport1() override { return Impl_()->GetChangeSupport1(); }
  void SetChangeSupport1(const DRXRawCollint& flags) override { Impl_()->SetChangeSupport1(flags); }
  DRXRawCollint& GetChangeSupport2() override { return Impl_()->GetChangeSupport2(); }
  void SetChangeSupport2(const DRXRawCollint& flags) override { Impl_()->SetChangeSupport2(flags); }
  DRXRawCollint& GetChangeLimit() override { return Impl_()->GetChangeLimit(); }
  void SetChangeLimit(const DRXRawCollint& flags) override { Impl_()->SetChangeLimit(flags); }
  unsigned char GetTrimSupport1() override { return Impl_()->GetTrimSupport1(); }
  void SetTrimSupport1(unsigned char flag) override { Impl_()->SetTrimSupport1(flag); }
  unsigned char GetTrimSupport2() override { return Impl_()->GetTrimSupport2(); }
  void SetTrimSupport2(unsigned char flag) override { Impl_()->SetTrimSupport2(flag); }
  unsigned char GetUseOffset() override { return Impl_()->GetUseOffset(); }
  void SetUseOffset(unsigned char flag) override { Impl_()->SetUseOffset(flag); }
  unsigned char GetExtrapolate1() override { return Impl_()->GetExtrapolate1(); }
  void SetExtrapolate1(unsigned char flag) override { Impl_()->SetExtrapolate1(flag); }
  unsigned char GetExtrapolate2() override { return Impl_()->GetExtrapolate2(); }
  void SetExtrapolate2(unsigned char flag) override { Impl_()->SetExtrapolate2(flag); }
  unsigned char GetMatchEnd1() override { return Impl_()->GetMatchEnd1(); }
  void SetMatchEnd1(unsigned char flag) override { Impl_()->SetMatchEnd1(flag); }
  unsigned char GetMatchEnd2() override { return Impl_()->GetMatchEnd2(); }
  void SetMatchEnd2(unsigned char flag) override { Impl_()->SetMatchEnd2(flag); }
  unsigned char GetFeatureModeling() override { return Impl_()->GetFeatureModeling(); }
  void SetFeatureModeling(unsigned char flag) override { Impl_()->SetFeatureModeling(flag); }
  unsigned char GetUseInternalParametrization() override { return Impl_()->GetUseInternalParametrization(); }
  void SetUseInternalParametrization(unsigned char flag) override { Impl_()->SetUseInternalParametrization(flag); }
  unsigned char GetUseMinRadius() override { return Impl_()->GetUseMinRadius(); }
  void SetUseMinRadius(unsigned char flag) override { Impl_()->SetUseMinRadius(flag); }
  int GetGkValue() override { return Impl_()->GetGkValue(); }
  void SetGkValue(int value) override { Impl_()->SetGkValue(value); }
  int GetParametrization() override { return Impl_()->GetParametrization(); }
  void SetParametrization(int value) override { Impl_()->SetParametrization(value); }
  int GetFaceLimitation() override { return Impl_()->GetFaceLimitation(); }
  void SetFaceLimitation(int value) override { Impl_()->SetFaceLimitation(value); }
  double GetOffset() override { return Impl_()->GetOffset(); }
  void SetOffset(double value) override { Impl_()->SetOffset(value); }
  double GetMinRadius() override { return Impl_()->GetMinRadius(); }
  void SetMinRadius(double value) override { Impl_()->SetMinRadius(value); }
  double GetSimplification() override { return Impl_()->GetSimplification(); }
  void SetSimplification(double value) override { Impl_()->SetSimplification(value); }
  double GetSamePointTolerance() override { return Impl_()->GetSamePointTolerance(); }
  void SetSamePointTolerance(double value) override { Impl_()->SetSamePointTolerance(value); }
  double GetLargestDeviation() override { return Impl_()->GetLargestDeviation(); }
  void SetLargestDeviation(double value) override { Impl_()->SetLargestDeviation(value); }
  DRXRawColldouble* GetDeviationList() override { return Impl_()->GetDeviationList(); }
  // The pointer is forwarded as a reference, so a clearing done in the implementation reaches the
  // caller's variable. With a by-value parameter in between, the caller would keep a pointer to a
  // list it no longer owns and could delete it a second time.
  void SetDeviationList(DRXRawColldouble*& list) override { Impl_()->SetDeviationList(list); }
  DRXListValDRXMathPoint* GetDeviationPositionList() override { return Impl_()->GetDeviationPositionList(); }
  void SetDeviationPositionList(DRXListValDRXMathPoint*& list) override { Impl_()->SetDeviationPositionList(list); }
  DRXListValDRXMathPlane* GetArcPlanes() override { return Impl_()->GetArcPlanes(); }
  void SetArcPlanes(DRXListValDRXMathPlane*& list) override { Impl_()->SetArcPlanes(list); }

 private:
  // The object is fetched anew on each call and cast without a run-time check, so the tie may only
  // be attached to an object that really is an Impl. Impl need not derive from the interface: its
  // methods are found by name at compile time, and a missing one stops the build.
  // GetExtendedObject is found without this-> because the base class does not depend on Impl.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
