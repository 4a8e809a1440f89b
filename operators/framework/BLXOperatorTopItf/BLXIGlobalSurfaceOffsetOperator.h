// BLXIGlobalSurfaceOffsetOperator: operation interface of the global surface offset operation
// (interface identifier IID_BLXIGlobalSurfaceOffsetOperator, component CLSID_BLXFactoryAccessKorGlobalSurfaceOffset;
// served by the operator module BLXCLAKorGlobalSurfaceOffset), and its tie template
// TIEBLXIGlobalSurfaceOffsetOperator, the view that forwards every method to the
// operator object.
//
// Lists: the direction list stays the caller's; the output lists belong to
// the operator (a setter takes the list over, the getters lend them).
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Contract through which a client configures a surface offset and reads back its deviation
// results, with no state of its own at this level. A call on the interface lands in the tie, which
// fetches the extended object, casts it to Impl and calls the method of the same name there, so
// values and lists live in the operator object. Inputs are set first; the output setters share the
// interface, which lets results be stored through the same view. The declaration order of the
// virtual methods fixes their slots, so inserting or moving one means rebuilding the callers and
// the serving module together.
class BLX_OPERATOR_TOP_ITF_API BLXIGlobalSurfaceOffsetOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIGlobalSurfaceOffsetOperator)

 public:
  // The bodies whose shells are offset.
  virtual DRXListValBLXBody_var& GetSurfaceList() = 0;
  // The list comes in as const, but the getter hands out a modifiable reference, so a caller can
  // also change the bodies without passing through this setter. Code that must react to a changed
  // list cannot rely on this call alone.
  virtual void SetSurfaceList(const DRXListValBLXBody_var& surfaces) = 0;
  virtual double GetG0ToleranceLength() = 0;
  virtual void SetG0ToleranceLength(double length) = 0;
  // Flat-limit angle of the transitions.
  virtual double GetG1ToleranceAngle() = 0;
  virtual void SetG1ToleranceAngle(double angle) = 0;
  // One entry per body: negative flips the body's shells.
  virtual DRXRawCollint* GetChangeOffsetDirectionList() = 0;
  // Only the pointer is passed on at this level, so the caller keeps the list alive for as long as
  // the operator may read it. With three bodies, entries 1, -1, 1 flip the shells of the second
  // body only.
  virtual void SetChangeOffsetDirectionList(DRXRawCollint* directions) = 0;
  virtual unsigned char GetCreateSideSurfaces() = 0;
  // Flags travel as unsigned char, not bool, so a value such as 2 reaches the operator unchanged
  // instead of being normalised to 1.
  virtual void SetCreateSideSurfaces(unsigned char create) = 0;
  virtual double GetOffsetDistance() = 0;
  virtual void SetOffsetDistance(double distance) = 0;
  virtual unsigned char GetSpecificApproximationFlag() = 0;
  virtual void SetSpecificApproximationFlag(unsigned char flag) = 0;
  virtual int GetResultConstraint() = 0;
  virtual void SetResultConstraint(int constraint) = 0;
  virtual double GetApproximationToleranceLength() = 0;
  virtual void SetApproximationToleranceLength(double length) = 0;
  virtual int GetApproximationPriorityValue() = 0;
  virtual void SetApproximationPriorityValue(int priority) = 0;
  virtual int GetDeltaOrder() = 0;
  virtual void SetDeltaOrder(int delta) = 0;
  virtual unsigned char GetCalculateDeviationList() = 0;
  virtual void SetCalculateDeviationList(unsigned char flag) = 0;
  // Outputs.
  virtual double GetLargestDeviation() = 0;
  virtual void SetLargestDeviation(double deviation) = 0;
  virtual DRXRawColldouble* GetDeviationList() = 0;
  // Because ownership moves with this call, pass a list created for the purpose: not one on the
  // stack, not one the caller deletes later, and not one already handed to another setter.
  virtual void SetDeviationList(DRXRawColldouble* list) = 0;
  virtual DRXListValDRXMathPoint* GetDeviationPositionList() = 0;
  virtual void SetDeviationPositionList(DRXListValDRXMathPoint* list) = 0;
  // Largest gap (first) and normal angle (second); 1 when present.
  virtual unsigned char GetLargestEdgeDeviation(double& first, double& second) = 0;
  virtual void SetLargestEdgeDeviation(double first, double second) = 0;
  // Both arguments are references to pointers, so the call can redirect the caller's own
  // variables. Pass pointers that own nothing, test the return value before using them, and do not
  // delete the lists they receive, since these are only lent.
  virtual unsigned char GetEdgeDeviationList(DRXRawColldouble*& first, DRXRawColldouble*& second) = 0;
  virtual void SetEdgeDeviationList(DRXRawColldouble* first, DRXRawColldouble* second) = 0;
  virtual unsigned char GetEdgeDeviationPositionList(DRXListValDRXMathPoint*& first,
                                                     DRXListValDRXMathPoint*& second) = 0;
  virtual void SetEdgeDeviationPositionList(DRXListValDRXMathPoint* first, DRXListValDRXMathPoint* second) = 0;
};
DRX_DECLARE_HANDLE(BLXIGlobalSurfaceOffsetOperator)

template <class Impl>
class TIEBLXIGlobalSurfaceOffsetOperator : public DRXExtension<BLXIGlobalSurfaceOffsetOperator> {
 public:
  using DRXExtension<BLXIGlobalSurfaceOffsetOperator>::DRXExtension;

  // Impl need not derive from the interface; its methods are matched by name when the template is
  // instantiated, so a missing or incompatible one fails to compile. Here it must return a
  // reference to a list that outlives the call, since a temporary cannot bind to this return type.
  DRXListValBLXBody_var& GetSurfaceList() override { return Impl_()->GetSurfaceList(); }
  void SetSurfaceList(const DRXListValBLXBody_var& surfaces) override { Impl_()->SetSurfaceList(surfaces); }
  double GetG0ToleranceLength() override { return Impl_()->GetG0ToleranceLength(); }
  void SetG0ToleranceLength(double length) override { Impl_()->SetG0ToleranceLength(length); }
  double GetG1ToleranceAngle() override { return Impl_()->GetG1ToleranceAngle(); }
  void SetG1ToleranceAngle(double angle) override { Impl_()->SetG1ToleranceAngle(angle); }
  DRXRawCollint* GetChangeOffsetDirectionList() override { return Impl_()->GetChangeOffsetDirectionList(); }
  void SetChangeOffsetDirectionList(DRXRawCollint* directions) override {
    Impl_()->SetChangeOffsetDirectionList(directions);
  }
  unsigned char GetCreateSideSurfaces() override { return Impl_()->GetCreateSideSurfaces(); }
  void SetCreateSideSurfaces(unsigned char create) override { Impl_()->SetCreateSideSurfaces(create); }
  double GetOffsetDistance() override { return Impl_()->GetOffsetDistance(); }
  void SetOffsetDistance(double distance) override { Impl_()->SetOffsetDistance(distance); }
  unsigned char GetSpecificApproximationFlag() override { return Impl_()->GetSpecificApproximationFlag(); }
  void SetSpecificApproximationFlag(unsigned char flag) override { Impl_()->SetSpecificApproximationFlag(flag); }
  int GetResultConstraint() override { return Impl_()->GetResultConstraint(); }
  void SetResultConstraint(int constraint) override { Impl_()->SetResultConstraint(constraint); }
  double GetApproximationToleranceLength() override { return Impl_()->GetApproximationToleranceLength(); }
  void SetApproximationToleranceLength(double length) override { Impl_()->SetApproximationToleranceLength(length); }
  int GetApproximationPriorityValue() override { return Impl_()->GetApproximationPriorityValue(); }
  void SetApproximationPriorityValue(int priority) override { Impl_()->SetApproximationPriorityValue(priority); }
  int GetDeltaOrder() override { return Impl_()->GetDeltaOrder(); }
  void SetDeltaOrder(int delta) override { Impl_()->SetDeltaOrder(delta); }
  unsigned char GetCalculateDeviationList() override { return Impl_()->GetCalculateDeviationList(); }
  void SetCalculateDeviationList(unsigned char flag) override { Impl_()->SetCalculateDeviationList(flag); }
  double GetLargestDeviation() override { return Impl_()->GetLargestDeviation(); }
  void SetLargestDeviation(double deviation) override { Impl_()->SetLargestDeviation(deviation); }
  DRXRawColldouble* GetDeviationList() override { return Impl_()->GetDeviationList(); }
  void SetDeviationList(DRXRawColldouble* list) override { Impl_()->SetDeviationList(list); }
  DRXListValDRXMathPoint* GetDeviationPositionList() override { return Impl_()->GetDeviationPositionList(); }
  void SetDeviationPositionList(DRXListValDRXMathPoint* list) override { Impl_()->SetDeviationPositionList(list); }
  // The caller's two variables go straight through by reference, so whatever the operator writes,
  // or leaves unwritten, is what the caller sees.
  unsigned char GetLargestEdgeDeviation(double& first, double& second) override {
    return Impl_()->GetLargestEdgeDeviation(first, second);
  }
  void SetLargestEdgeDeviation(double first, double second) override {
    Impl_()->SetLargestEdgeDeviation(first, second);
  }
  unsigned char GetEdgeDeviationList(DRXRawColldouble*& first, DRXRawColldouble*& second) override {
    return Impl_()->GetEdgeDeviationList(first, second);
  }
  void SetEdgeDeviationList(DRXRawColldouble* first, DRXRawColldouble* second) override {
    Impl_()->SetEdgeDeviationList(first, second);
  }
  unsigned char GetEdgeDeviationPositionList(DRXListValDRXMathPoint*& first, DRXListValDRXMathPoint*& second) override {
    return Impl_()->GetEdgeDeviationPositionList(first, second);
  }
  void SetEdgeDeviationPositionList(DRXListValDRXMathPoint* first, DRXListValDRXMathPoint* second) override {
    Impl_()->SetEdgeDeviationPositionList(first, second);
  }

 private:
  // The object is looked up again on each call, so the tie keeps no second pointer that could go
  // stale. The static_cast has no run-time check and the result is not tested for null: the tie
  // may only extend a live object that really is an Impl.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
