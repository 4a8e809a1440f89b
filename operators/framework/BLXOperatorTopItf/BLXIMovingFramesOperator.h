// BLXIMovingFramesOperator: operation interface of the moving frames operation
// (interface identifier IID_BLXIMovingFramesOperator, component CLSID_BLXFactoryAccessKorMovingFrames;
// served by the operator module BLXCLAKorMovingFrames), and its tie template
// TIEBLXIMovingFramesOperator. 44 methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"

// Declares the settings of a moving frames run as pure virtual getters and setters, with a tie
// template that exposes an operator object through them. The caller sets the spine, then the
// inputs that the chosen frame type, alignment and coupling call for. No method here starts the
// run, so these calls only prepare it. The interface and the tie hold no data of their own: each
// tie override calls the same-named method of the Impl object, where the settings live. Callers
// reach the methods by virtual table slot, so changing the declaration order breaks modules that
// are not rebuilt with it.
class BLX_OPERATOR_TOP_ITF_API BLXIMovingFramesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIMovingFramesOperator)

 public:
  // 0 x axis along a fixed direction, 2 toward the second curve, 3 along the
  // alignment surfaces' normal; any other value rotation-minimising frames.
  enum MovingFrameType : int {
    // The enum has a fixed int base, so a cast from any int is well defined and an unlisted value
    // can reach the operator. A 7, for example, counts as rotation-minimising frames (1), not as
    // the zero value.
    FixedDirectionFrames = 0,
    RotationMinimisingFrames = 1,
    SecondCurveFrames = 2,
    AlignSurfaceFrames = 3
  };
  // 1 between the two parameters, 2 extended past the curve's ends; any
  // other value the whole curve.
  enum TrimMode : int { WholeCurve = 0, BetweenParameters = 1, ExtendedPastEnds = 2 };
  // 1 the alignment direction before the alignment surfaces.
  enum Priority : int { SurfacePriority = 0, DirectionPriority = 1 };
  // 1 the alignment gives the frames' y axis instead of their x axis.
  enum Alignment : int { AlignXAxis = 0, AlignYAxis = 1 };
  // 1 results parametrised by arc length, any other value over [0, 1].
  enum DomainMode : int { UnitDomain = 0, ArcLengthDomain = 1 };
  // Selects the coupling settings of the run.
  enum CouplingMode : int { CouplingLinear = 0, CouplingC1 = 1, CouplingC2 = 2, CouplingPoints = 3 };

  virtual double GetMaxGap() = 0;
  virtual void SetMaxGap(double gap) = 0;
  virtual double GetMinKink() = 0;
  virtual void SetMinKink(double kink) = 0;
  virtual MovingFrameType GetMovingFrameType() = 0;
  virtual void SetMovingFrameType(MovingFrameType type) = 0;
  // Body and parameters come back together through the three references, so the caller needs a
  // handle and two doubles ready before the call.
  virtual void GetSpine(BLXBody_var& spine, double& first, double& second) = 0;
  virtual void SetSpine(const BLXBody_var& spine, double first, double second) = 0;
  // The trim mode is set apart from the spine's parameters, and both are needed to cut the curve.
  // With parameters 0.2 and 0.8, mode 1 takes the part between them, while mode 0 still takes the
  // whole curve.
  virtual TrimMode GetSpineTrimMode() = 0;
  virtual void SetSpineTrimMode(TrimMode mode) = 0;
  // Returns a non-const reference to a handle, so an assignment through it replaces the operator's
  // plane without a call to SetPlane. An implementation has to return something that outlives the
  // call, such as a member, not a local.
  virtual BLXBody_var& GetPlane() = 0;
  virtual void SetPlane(const BLXBody_var& plane) = 0;
  virtual void GetSecondCurve(BLXBody_var& curve, double& first, double& second) = 0;
  virtual void SetSecondCurve(const BLXBody_var& curve, double first, double second) = 0;
  virtual TrimMode GetSecondCurveTrimMode() = 0;
  virtual void SetSecondCurveTrimMode(TrimMode mode) = 0;
  // The list itself is handed out, not a copy: elements appended or removed through the reference
  // change the list the implementation returned.
  virtual DRXListValBLXBody_var& GetAlignSurface() = 0;
  virtual void SetAlignSurface(const DRXListValBLXBody_var& surfaces) = 0;
  // Matters when both alignment surfaces and an alignment direction are given, as it settles which
  // of them is considered first.
  virtual Priority GetPriority() = 0;
  virtual void SetPriority(Priority priority) = 0;
  virtual Alignment GetAlignment() = 0;
  virtual void SetAlignment(Alignment alignment) = 0;
  virtual BLXBody_var& GetAlignmentDirection() = 0;
  virtual void SetAlignmentDirection(const BLXBody_var& direction) = 0;
  // The flags are unsigned char, so a 2 arrives as 2, where bool would have turned it into 1. The
  // three getters come before the three setters here, unlike the getter and setter pairs above;
  // keep that order, since it fixes the slots.
  virtual unsigned char GetDisableFlipXAxis() = 0;
  virtual unsigned char GetDisableFlipYAxis() = 0;
  virtual unsigned char GetDisableFlipZAxis() = 0;
  virtual void SetDisableFlipXAxis(unsigned char disable) = 0;
  virtual void SetDisableFlipYAxis(unsigned char disable) = 0;
  virtual void SetDisableFlipZAxis(unsigned char disable) = 0;
  // Flip and disable-flip are separate settings for each axis, so a caller can set both for the
  // same one. The interface gives no rule between them; that is left to the operator.
  virtual unsigned char GetFlipXAxis() = 0;
  virtual unsigned char GetFlipYAxis() = 0;
  virtual unsigned char GetFlipZAxis() = 0;
  virtual void SetFlipXAxis(unsigned char flip) = 0;
  virtual void SetFlipYAxis(unsigned char flip) = 0;
  virtual void SetFlipZAxis(unsigned char flip) = 0;
  // For a result curve of length 50, mode 1 gives a parameter interval 50 long, while mode 0 gives
  // 0 to 1 whatever the length.
  virtual DomainMode GetDomainMode() = 0;
  virtual void SetDomainMode(DomainMode mode) = 0;
  // Coupling needs its own switch because the mode has no value for off: 0 already means
  // CouplingLinear.
  virtual unsigned char GetCouplingEnabled() = 0;
  virtual void SetCouplingEnabled(unsigned char enabled) = 0;
  virtual DRXListValBLXBody_var& GetCouplingVertices() = 0;
  virtual void SetCouplingVertices(const DRXListValBLXBody_var& vertices) = 0;
  virtual CouplingMode GetCouplingMode() = 0;
  virtual void SetCouplingMode(CouplingMode mode) = 0;
};
DRX_DECLARE_HANDLE(BLXIMovingFramesOperator)

template <class Impl>
class TIEBLXIMovingFramesOperator : public DRXExtension<BLXIMovingFramesOperator> {
 public:
  using DRXExtension<BLXIMovingFramesOperator>::DRXExtension;

  double GetMaxGap() override { return Impl_()->GetMaxGap(); }
  void SetMaxGap(double g) override { Impl_()->SetMaxGap(g); }
  double GetMinKink() override { return Impl_()->GetMinKink(); }
  void SetMinKink(double k) override { Impl_()->SetMinKink(k); }
  // The enum names are found without qualification because the base class does not depend on Impl.
  // Impl has to return the enum itself, as an int does not convert to it implicitly; its setter
  // could take an int, since that conversion is implicit.
  MovingFrameType GetMovingFrameType() override { return Impl_()->GetMovingFrameType(); }
  void SetMovingFrameType(MovingFrameType t) override { Impl_()->SetMovingFrameType(t); }
  // The caller's references are passed straight on, so Impl writes into the caller's variables and
  // the tie keeps no copy.
  void GetSpine(BLXBody_var& s, double& a, double& b) override { Impl_()->GetSpine(s, a, b); }
  void SetSpine(const BLXBody_var& s, double a, double b) override { Impl_()->SetSpine(s, a, b); }
  TrimMode GetSpineTrimMode() override { return Impl_()->GetSpineTrimMode(); }
  void SetSpineTrimMode(TrimMode m) override { Impl_()->SetSpineTrimMode(m); }
  // Impl has to return an lvalue handle here. One returned by value could not bind to the
  // non-const reference, and the instantiation would fail to compile.
  BLXBody_var& GetPlane() override { return Impl_()->GetPlane(); }
  void SetPlane(const BLXBody_var& p) override { Impl_()->SetPlane(p); }
  void GetSecondCurve(BLXBody_var& c, double& a, double& b) override { Impl_()->GetSecondCurve(c, a, b); }
  void SetSecondCurve(const BLXBody_var& c, double a, double b) override { Impl_()->SetSecondCurve(c, a, b); }
  TrimMode GetSecondCurveTrimMode() override { return Impl_()->GetSecondCurveTrimMode(); }
  void SetSecondCurveTrimMode(TrimMode m) override { Impl_()->SetSecondCurveTrimMode(m); }
  DRXListValBLXBody_var& GetAlignSurface() override { return Impl_()->GetAlignSurface(); }
  void SetAlignSurface(const DRXListValBLXBody_var& s) override { Impl_()->SetAlignSurface(s); }
  Priority GetPriority() override { return Impl_()->GetPriority(); }
  void SetPriority(Priority p) override { Impl_()->SetPriority(p); }
  Alignment GetAlignment() override { return Impl_()->GetAlignment(); }
  void SetAlignment(Alignment a) override { Impl_()->SetAlignment(a); }
  BLXBody_var& GetAlignmentDirection() override { return Impl_()->GetAlignmentDirection(); }
  void SetAlignmentDirection(const BLXBody_var& d) override { Impl_()->SetAlignmentDirection(d); }
  unsigned char GetDisableFlipXAxis() override { return Impl_()->GetDisableFlipXAxis(); }
  unsigned char GetDisableFlipYAxis() override { return Impl_()->GetDisableFlipYAxis(); }
  unsigned char GetDisableFlipZAxis() override { return Impl_()->GetDisableFlipZAxis(); }
  void SetDisableFlipXAxis(unsigned char d) override { Impl_()->SetDisableFlipXAxis(d); }
  void SetDisableFlipYAxis(unsigned char d) override { Impl_()->SetDisableFlipYAxis(d); }
  void SetDisableFlipZAxis(unsigned char d) override { Impl_()->SetDisableFlipZAxis(d); }
  unsigned char GetFlipXAxis() override { return Impl_()->GetFlipXAxis(); }
  unsigned char GetFlipYAxis() override { return Impl_()->GetFlipYAxis(); }
  unsigned char GetFlipZAxis() override { return Impl_()->GetFlipZAxis(); }
  void SetFlipXAxis(unsigned char f) override { Impl_()->SetFlipXAxis(f); }
  void SetFlipYAxis(unsigned char f) override { Impl_()->SetFlipYAxis(f); }
  void SetFlipZAxis(unsigned char f) override { Impl_()->SetFlipZAxis(f); }
  DomainMode GetDomainMode() override { return Impl_()->GetDomainMode(); }
  void SetDomainMode(DomainMode m) override { Impl_()->SetDomainMode(m); }
  unsigned char GetCouplingEnabled() override { return Impl_()->GetCouplingEnabled(); }
  void SetCouplingEnabled(unsigned char e) override { Impl_()->SetCouplingEnabled(e); }
  DRXListValBLXBody_var& GetCouplingVertices() override { return Impl_()->GetCouplingVertices(); }
  void SetCouplingVertices(const DRXListValBLXBody_var& v) override { Impl_()->SetCouplingVertices(v); }
  CouplingMode GetCouplingMode() override { return Impl_()->GetCouplingMode(); }
  void SetCouplingMode(CouplingMode m) override { Impl_()->SetCouplingMode(m); }

 private:
  // The cast is unchecked, so the tie must be attached to an object that really is an Impl. The
  // pointer is fetched again on each call instead of being cached.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
