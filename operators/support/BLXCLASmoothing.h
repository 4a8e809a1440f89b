// BLXCLASmoothing: the input/output class of the smoothing operator. It holds
// the body whose one face or edge is smoothed, the smoothing settings, the
// transition codes and orders of faces and edges, with their defaults, and
// tests them before a preparation or a run (Check). PrepareEntity,
// ReleaseEntity and GetDeviation are the operator's to override (here they
// prepare nothing and report zero).
#pragma once

#include "BLXBody.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLASmoothing : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLASmoothing)
 public:
  // Highest order (degree + 1) the kernel takes.
  static constexpr int kMaxOrder = 26;
  // Transition codes 0..4 (0 free, 1 position, 2 tangent, 3 curvature, 4 change of curvature).
  static constexpr int kMaxTransition = 4;

  ~BLXCLASmoothing() override;

  // Default null.
  void SetBodyToSmooth(BLXBody_var& body) { body_ = body; }
  BLXBody_var& GetBodyToSmooth() { return body_; }
  // Relative weight of the fairing; default 0.5.
  void SetSmoothingFactor(double factor) { smoothing_ = factor; }
  double GetSmoothingFactor() const { return smoothing_; }
  // How far the result goes from the original towards the faired geometry; default 1.0.
  void SetBlendFactor(double factor) { blend_ = factor; }
  double GetBlendFactor() const { return blend_; }
  // 0 both directions (default), 1 u only, 2 v only.
  void SetSmoothingDirection(int direction) { direction_ = direction; }
  int GetSmoothingDirection() const { return direction_; }
  // 1 bending (default), 2 change of bending, any other value both.
  void SetQualityCriterion(int criterion) { criterion_ = criterion; }
  int GetQualityCriterion() const { return criterion_; }
  // Index 0 (default 1) and 1 (default 0); other indices are not stored
  // (assertion) and read 0.
  void SetParametrizationMethod(int index, unsigned char flag);
  unsigned char GetParametrizationMethod(int index) const;
  // Face sides 0..3, default 1 (the boundary stays); other sides are not
  // stored (assertion) and read 0.
  void SetEdgeTransition(int side, int code);
  int GetEdgeTransition(int side) const;
  // Default (0, 0): the degrees stay.
  void SetSurfaceOrders(int u, int v) {
    orderU_ = u;
    orderV_ = v;
  }
  void GetSurfaceOrders(int& u, int& v) const {
    u = orderU_;
    v = orderV_;
  }
  // Edge ends 0 and 1, default 1; other ends as for the sides.
  void SetVertexTransition(int end, int code);
  int GetVertexTransition(int end) const;
  // Default 0: the degree stays.
  void SetCurveOrder(int order) { curveOrder_ = order; }
  void GetCurveOrder(int& order) const { order = curveOrder_; }

  virtual int PrepareEntity();
  virtual int ReleaseEntity();
  virtual void GetDeviation(DRXMathPoint& position, double& value);

  // 0, or 2 (BLXOperatorState::UnusableInput) when the body is missing or was
  // disposed of, a factor is not finite, the direction lies outside 0..2, a
  // transition code outside 0..4, or an order is negative, 1 or above kMaxOrder.
  int Check() const;

 protected:
  BLXCLASmoothing();

 private:
  BLXBody_var body_;
  double smoothing_;
  double blend_;
  int direction_;
  int criterion_;
  unsigned char methods_[2];
  int sides_[4];
  int orderU_;
  int orderV_;
  int ends_[2];
  int curveOrder_;
};
