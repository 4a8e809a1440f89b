// BLXISurfaceOffset2Operator: operation interface of the surface offset2 operation
// (interface identifier IID_BLXISurfaceOffset2Operator, component CLSID_BLXFactoryAccessKorSurfaceOffset2;
// served by the operator module BLXCLAKorSurfaceOffset2), and its tie template
// TIEBLXISurfaceOffset2Operator, the view that forwards every method to the
// same-named method of the operator object.
//
// Distances are in millimetres. The offset side: with invert flag 0 a face is
// offset along its own normal, that is along the surface normal (Su x Sv) of
// its surface when the face's orientation flag is 0 and against it when the
// flag is 1; invert flag 1 offsets to the other side. Run() answers 0 on
// success (then GetResult gives the offset body and the deviation outputs are
// set); 2 refused inputs, 3 a result still held, 4 missing parameters, 6 an
// offset that cannot be made (it would fold over itself, collapse, turn inside
// out or leave the model space: the error's message says which), 21 to 31 a
// violated result quality (BLXITopologicalOperator.h).
#pragma once

#include <utility>

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class DRXMathPoint;

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceOffset2Operator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceOffset2Operator)

 public:
  // 1 constant offset, 2 variable offset. The type is open: callers may pass any
  // other value, which the run refuses with state 2.
  enum OffsetType : int { ConstantOffset = 1, VariableOffset = 2 };

  // The body to offset: it must hold a shell of exactly one face.
  virtual BLXBody_var& GetSurface() = 0;
  virtual void SetSurface(BLXBody_var& surface) = 0;

  virtual OffsetType GetOffsetType() = 0;
  virtual void SetOffsetType(OffsetType type) = 0;

  // Constant offset: one distance; only an invert flag of exactly 1 inverts.
  virtual double GetOffsetDistanceConstant() = 0;
  virtual void SetOffsetDistanceConstant(double distance) = 0;
  virtual unsigned char GetOffsetInvertFlagConstant() = 0;
  virtual void SetOffsetInvertFlagConstant(unsigned char invert) = 0;

  // Variable offset: bodies holding a wire along the face's U and V directions;
  // together they fix the order of the four corner distances.
  virtual BLXBody_var& GetBoundaryUDirection() = 0;
  virtual void SetBoundaryUDirection(BLXBody_var& body) = 0;
  virtual BLXBody_var& GetBoundaryVDirection() = 0;
  virtual void SetBoundaryVDirection(BLXBody_var& body) = 0;

  // Variable offset: distance and invert flag per corner (only 1 inverts).
  virtual double GetOffsetDistanceVariable1() = 0;
  virtual void SetOffsetDistanceVariable1(double distance) = 0;
  virtual unsigned char GetOffsetInvertFlagVariable1() = 0;
  virtual void SetOffsetInvertFlagVariable1(unsigned char invert) = 0;
  virtual double GetOffsetDistanceVariable2() = 0;
  virtual void SetOffsetDistanceVariable2(double distance) = 0;
  virtual unsigned char GetOffsetInvertFlagVariable2() = 0;
  virtual void SetOffsetInvertFlagVariable2(unsigned char invert) = 0;
  virtual double GetOffsetDistanceVariable3() = 0;
  virtual void SetOffsetDistanceVariable3(double distance) = 0;
  virtual unsigned char GetOffsetInvertFlagVariable3() = 0;
  virtual void SetOffsetInvertFlagVariable3(unsigned char invert) = 0;
  virtual double GetOffsetDistanceVariable4() = 0;
  virtual void SetOffsetDistanceVariable4(double distance) = 0;
  virtual unsigned char GetOffsetInvertFlagVariable4() = 0;
  virtual void SetOffsetInvertFlagVariable4(unsigned char invert) = 0;

  // Variable offset: non-zero offsets the face's underlying surface, zero the
  // trimmed face.
  virtual unsigned char GetUseBasicSurfaceForVariableOffset() = 0;
  virtual void SetUseBasicSurfaceForVariableOffset(unsigned char useBasicSurface) = 0;

  // Outputs of a successful run: the largest distance (mm) of the offset
  // surface from the exact offset and the model point (mm) where it occurs. A
  // failed run leaves them as they were.
  virtual double GetDeviationValue() = 0;
  virtual void SetDeviationValue(double deviation) = 0;
  virtual DRXMathPoint GetDeviationPosition() = 0;
  virtual void SetDeviationPosition(const DRXMathPoint& position) = 0;
};
DRX_DECLARE_HANDLE(BLXISurfaceOffset2Operator)

// The operation-interface view of an operator object of class Impl: counting
// and QueryInterface go to the object (DRXExtension), every method to Impl's
// same-named method. The translation unit that instantiates it includes the
// declaration of DRXMathPoint (DRXMath.h).
template <class Impl>
class TIEBLXISurfaceOffset2Operator : public DRXExtension<BLXISurfaceOffset2Operator> {
 public:
  using DRXExtension<BLXISurfaceOffset2Operator>::DRXExtension;

  BLXBody_var& GetSurface() override { return Impl_()->GetSurface(); }
  void SetSurface(BLXBody_var& surface) override { Impl_()->SetSurface(surface); }
  OffsetType GetOffsetType() override { return Impl_()->GetOffsetType(); }
  void SetOffsetType(OffsetType type) override { Impl_()->SetOffsetType(type); }
  double GetOffsetDistanceConstant() override { return Impl_()->GetOffsetDistanceConstant(); }
  void SetOffsetDistanceConstant(double distance) override { Impl_()->SetOffsetDistanceConstant(distance); }
  unsigned char GetOffsetInvertFlagConstant() override { return Impl_()->GetOffsetInvertFlagConstant(); }
  void SetOffsetInvertFlagConstant(unsigned char invert) override { Impl_()->SetOffsetInvertFlagConstant(invert); }
  BLXBody_var& GetBoundaryUDirection() override { return Impl_()->GetBoundaryUDirection(); }
  void SetBoundaryUDirection(BLXBody_var& body) override { Impl_()->SetBoundaryUDirection(body); }
  BLXBody_var& GetBoundaryVDirection() override { return Impl_()->GetBoundaryVDirection(); }
  void SetBoundaryVDirection(BLXBody_var& body) override { Impl_()->SetBoundaryVDirection(body); }
  double GetOffsetDistanceVariable1() override { return Impl_()->GetOffsetDistanceVariable1(); }
  void SetOffsetDistanceVariable1(double distance) override { Impl_()->SetOffsetDistanceVariable1(distance); }
  unsigned char GetOffsetInvertFlagVariable1() override { return Impl_()->GetOffsetInvertFlagVariable1(); }
  void SetOffsetInvertFlagVariable1(unsigned char invert) override { Impl_()->SetOffsetInvertFlagVariable1(invert); }
  double GetOffsetDistanceVariable2() override { return Impl_()->GetOffsetDistanceVariable2(); }
  void SetOffsetDistanceVariable2(double distance) override { Impl_()->SetOffsetDistanceVariable2(distance); }
  unsigned char GetOffsetInvertFlagVariable2() override { return Impl_()->GetOffsetInvertFlagVariable2(); }
  void SetOffsetInvertFlagVariable2(unsigned char invert) override { Impl_()->SetOffsetInvertFlagVariable2(invert); }
  double GetOffsetDistanceVariable3() override { return Impl_()->GetOffsetDistanceVariable3(); }
  void SetOffsetDistanceVariable3(double distance) override { Impl_()->SetOffsetDistanceVariable3(distance); }
  unsigned char GetOffsetInvertFlagVariable3() override { return Impl_()->GetOffsetInvertFlagVariable3(); }
  void SetOffsetInvertFlagVariable3(unsigned char invert) override { Impl_()->SetOffsetInvertFlagVariable3(invert); }
  double GetOffsetDistanceVariable4() override { return Impl_()->GetOffsetDistanceVariable4(); }
  void SetOffsetDistanceVariable4(double distance) override { Impl_()->SetOffsetDistanceVariable4(distance); }
  unsigned char GetOffsetInvertFlagVariable4() override { return Impl_()->GetOffsetInvertFlagVariable4(); }
  void SetOffsetInvertFlagVariable4(unsigned char invert) override { Impl_()->SetOffsetInvertFlagVariable4(invert); }
  unsigned char GetUseBasicSurfaceForVariableOffset() override {
    return Impl_()->GetUseBasicSurfaceForVariableOffset();
  }
  void SetUseBasicSurfaceForVariableOffset(unsigned char useBasicSurface) override {
    Impl_()->SetUseBasicSurfaceForVariableOffset(useBasicSurface);
  }
  double GetDeviationValue() override { return Impl_()->GetDeviationValue(); }
  void SetDeviationValue(double deviation) override { Impl_()->SetDeviationValue(deviation); }
  // Spelled through Impl so that DRXMathPoint need only be complete where the
  // view is instantiated.
  auto GetDeviationPosition() -> decltype(std::declval<Impl&>().GetDeviationPosition()) override {
    return Impl_()->GetDeviationPosition();
  }
  void SetDeviationPosition(const DRXMathPoint& position) override { Impl_()->SetDeviationPosition(position); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
