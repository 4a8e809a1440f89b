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
#include "BLXTopOperator.h"
#include "DRXMath.h"

class BLXCLASurfaceOffset2 : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLASurfaceOffset2)
 public:
  using OffsetType = BLXISurfaceOffset2Operator::OffsetType;

  ~BLXCLASurfaceOffset2() override;

  // The body to offset: it must hold a shell with exactly one face. Default null.
  BLXBody_var& GetSurface() { return _surface; }
  void SetSurface(BLXBody_var& surface) { _surface = surface; }

  // 1 constant offset, 2 variable offset; any other value is kept and refused
  // by Check. Default 1.
  OffsetType GetOffsetType() const { return _offsetType; }
  void SetOffsetType(OffsetType type) { _offsetType = type; }

  // Constant offset. Default distance 1.0, invert flag 0; only the flag value
  // 1 inverts.
  double GetOffsetDistanceConstant() const { return _distanceConstant; }
  void SetOffsetDistanceConstant(double distance) { _distanceConstant = distance; }
  unsigned char GetOffsetInvertFlagConstant() const { return _invertConstant; }
  void SetOffsetInvertFlagConstant(unsigned char invert) { _invertConstant = invert; }

  // Variable offset: bodies holding a wire along the face's U and V
  // directions; together they fix the order of the corner distances. Default null.
  BLXBody_var& GetBoundaryUDirection() { return _boundaryU; }
  void SetBoundaryUDirection(BLXBody_var& body) { _boundaryU = body; }
  BLXBody_var& GetBoundaryVDirection() { return _boundaryV; }
  void SetBoundaryVDirection(BLXBody_var& body) { _boundaryV = body; }

  // Variable offset: distance (default 1.0) and invert flag (default 0; only 1
  // inverts) of corner k = 1..4.
  double GetOffsetDistanceVariable1() const { return _distanceVariable[0]; }
  void SetOffsetDistanceVariable1(double distance) { _distanceVariable[0] = distance; }
  unsigned char GetOffsetInvertFlagVariable1() const { return _invertVariable[0]; }
  void SetOffsetInvertFlagVariable1(unsigned char invert) { _invertVariable[0] = invert; }
  double GetOffsetDistanceVariable2() const { return _distanceVariable[1]; }
  void SetOffsetDistanceVariable2(double distance) { _distanceVariable[1] = distance; }
  unsigned char GetOffsetInvertFlagVariable2() const { return _invertVariable[1]; }
  void SetOffsetInvertFlagVariable2(unsigned char invert) { _invertVariable[1] = invert; }
  double GetOffsetDistanceVariable3() const { return _distanceVariable[2]; }
  void SetOffsetDistanceVariable3(double distance) { _distanceVariable[2] = distance; }
  unsigned char GetOffsetInvertFlagVariable3() const { return _invertVariable[2]; }
  void SetOffsetInvertFlagVariable3(unsigned char invert) { _invertVariable[2] = invert; }
  double GetOffsetDistanceVariable4() const { return _distanceVariable[3]; }
  void SetOffsetDistanceVariable4(double distance) { _distanceVariable[3] = distance; }
  unsigned char GetOffsetInvertFlagVariable4() const { return _invertVariable[3]; }
  void SetOffsetInvertFlagVariable4(unsigned char invert) { _invertVariable[3] = invert; }

  // The same by corner number k = 1..4; any other k reports to the product
  // assertion hook and reads 0.0 / 0.
  double GetOffsetDistanceVariable(int k) const;
  unsigned char GetOffsetInvertFlagVariable(int k) const;

  // Variable offset: non-zero offsets the face's underlying (basic) surface,
  // zero the trimmed face. Default 0.
  virtual unsigned char GetUseBasicSurfaceForVariableOffset() const { return _useBasicSurface; }
  virtual void SetUseBasicSurfaceForVariableOffset(unsigned char useBasicSurface) {
    _useBasicSurface = useBasicSurface;
  }

  // Outputs, written by a successful run: the deviation of the offset surface
  // from the exact offset (default 0.0) and where it occurs (default origin).
  double GetDeviationValue() const { return _deviationValue; }
  void SetDeviationValue(double deviation) { _deviationValue = deviation; }
  DRXMathPoint GetDeviationPosition() const { return _deviationPosition; }
  void SetDeviationPosition(const DRXMathPoint& position) { _deviationPosition = position; }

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
  BLXBody_var _surface;
  OffsetType _offsetType;
  double _distanceConstant;
  unsigned char _invertConstant;
  BLXBody_var _boundaryU;
  BLXBody_var _boundaryV;
  double _distanceVariable[4];
  unsigned char _invertVariable[4];
  unsigned char _useBasicSurface;
  double _deviationValue;
  DRXMathPoint _deviationPosition;
};
