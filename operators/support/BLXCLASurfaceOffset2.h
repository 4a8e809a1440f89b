// BLXCLASurfaceOffset2: the input/output class of the surface-offset operator.
// It holds the inputs (the body to offset, the offset type, the constant
// distance and invert flag, the two boundary bodies and the four corner
// distances and invert flags of a variable offset, the basic-surface switch)
// and the outputs (deviation value and position) with their defaults, and
// tests the inputs before a run (Check).
//
// Every operator input/output class BLXCLA<Op> is written the same way: it
// derives from BLXTopOperator, its constructor sets the defaults, plain
// accessor pairs read and write the values (body setters keep a reference to
// the caller's body; they are not hand-overs), outputs have public setters
// that the operator's run calls, and Check() answers 0 or a state code of
// BLXOperatorStates.h. The operator plug-in BLXCLAKor<Op> derives from it and
// adds GetOperatorId, Run and its components.
#pragma once

#include "BLXBody.h"
#include "BLXISurfaceOffset2Operator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLASurfaceOffset2 : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLASurfaceOffset2)
 public:
  using OffsetType = BLXISurfaceOffset2Operator::OffsetType;

  ~BLXCLASurfaceOffset2() override;

  // The body to offset: it must hold a shell with exactly one face. Default null.
  BLXBody_var& GetSurface() { return surface_; }
  void SetSurface(BLXBody_var& surface) { surface_ = surface; }

  // 1 constant offset, 2 variable offset; any other value is kept and refused
  // by Check. Default 1.
  OffsetType GetOffsetType() const { return offsetType_; }
  void SetOffsetType(OffsetType type) { offsetType_ = type; }

  // Constant offset. Default distance 1.0, invert flag 0; only the flag value
  // 1 inverts.
  double GetOffsetDistanceConstant() const { return distanceConstant_; }
  void SetOffsetDistanceConstant(double distance) { distanceConstant_ = distance; }
  unsigned char GetOffsetInvertFlagConstant() const { return invertConstant_; }
  void SetOffsetInvertFlagConstant(unsigned char invert) { invertConstant_ = invert; }

  // Variable offset: bodies holding a wire along the face's U and V
  // directions; together they fix the order of the corner distances. Default null.
  BLXBody_var& GetBoundaryUDirection() { return boundaryU_; }
  void SetBoundaryUDirection(BLXBody_var& body) { boundaryU_ = body; }
  BLXBody_var& GetBoundaryVDirection() { return boundaryV_; }
  void SetBoundaryVDirection(BLXBody_var& body) { boundaryV_ = body; }

  // Variable offset: distance (default 1.0) and invert flag (default 0; only 1
  // inverts) of corner k = 1..4.
  double GetOffsetDistanceVariable1() const { return distanceVariable_[0]; }
  void SetOffsetDistanceVariable1(double distance) { distanceVariable_[0] = distance; }
  unsigned char GetOffsetInvertFlagVariable1() const { return invertVariable_[0]; }
  void SetOffsetInvertFlagVariable1(unsigned char invert) { invertVariable_[0] = invert; }
  double GetOffsetDistanceVariable2() const { return distanceVariable_[1]; }
  void SetOffsetDistanceVariable2(double distance) { distanceVariable_[1] = distance; }
  unsigned char GetOffsetInvertFlagVariable2() const { return invertVariable_[1]; }
  void SetOffsetInvertFlagVariable2(unsigned char invert) { invertVariable_[1] = invert; }
  double GetOffsetDistanceVariable3() const { return distanceVariable_[2]; }
  void SetOffsetDistanceVariable3(double distance) { distanceVariable_[2] = distance; }
  unsigned char GetOffsetInvertFlagVariable3() const { return invertVariable_[2]; }
  void SetOffsetInvertFlagVariable3(unsigned char invert) { invertVariable_[2] = invert; }
  double GetOffsetDistanceVariable4() const { return distanceVariable_[3]; }
  void SetOffsetDistanceVariable4(double distance) { distanceVariable_[3] = distance; }
  unsigned char GetOffsetInvertFlagVariable4() const { return invertVariable_[3]; }
  void SetOffsetInvertFlagVariable4(unsigned char invert) { invertVariable_[3] = invert; }

  // The same by corner number k = 1..4; any other k reports to the product
  // assertion hook and reads 0.0 / 0.
  double GetOffsetDistanceVariable(int k) const;
  unsigned char GetOffsetInvertFlagVariable(int k) const;

  // Variable offset: non-zero offsets the face's underlying (basic) surface,
  // zero the trimmed face. Default 0.
  virtual unsigned char GetUseBasicSurfaceForVariableOffset() const { return useBasicSurface_; }
  virtual void SetUseBasicSurfaceForVariableOffset(unsigned char useBasicSurface) {
    useBasicSurface_ = useBasicSurface;
  }

  // Outputs, written by a successful run: the deviation of the offset surface
  // from the exact offset (default 0.0) and where it occurs (default origin).
  double GetDeviationValue() const { return deviationValue_; }
  void SetDeviationValue(double deviation) { deviationValue_ = deviation; }
  DRXMathPoint GetDeviationPosition() const { return deviationPosition_; }
  void SetDeviationPosition(const DRXMathPoint& position) { deviationPosition_ = position; }

  // Input test of a run: 0 when the inputs can be offset, otherwise 2
  // (BLXOperatorState::UnusableInput) when
  //   - the surface body is missing or was disposed of;
  //   - the offset type is neither 1 nor 2;
  //   - type 1 and the constant distance is not finite;
  //   - type 2 and a boundary body is missing or was disposed of, or one of
  //     the four distances is not finite.
  // The shapes held by the bodies are the run's to test.
  int Check() const;

 protected:
  BLXCLASurfaceOffset2();

 private:
  BLXBody_var surface_;
  OffsetType offsetType_;
  double distanceConstant_;
  unsigned char invertConstant_;
  BLXBody_var boundaryU_;
  BLXBody_var boundaryV_;
  double distanceVariable_[4];
  unsigned char invertVariable_[4];
  unsigned char useBasicSurface_;
  double deviationValue_;
  DRXMathPoint deviationPosition_;
};
