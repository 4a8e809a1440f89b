// BLXCLAPatchFromCurves: the input/output class of the first-generation
// patch-from-curves operator: the body of the boundary curves, a transition
// per edge 1..4 (1 position, 2 tangent, 3 curvature; the kernel receives it
// minus 1), the gap and angle tolerances, the adapt flag and the alternative.
// An edge outside 1..4 is reported to the product assertion hook and reads 0,
// writes nothing. Defaults: no body, transitions 1, gap 0.001, angle
// 0.0174533 (one degree), adapt 0, alternative 0.
//
// The eight result getters are virtual: the plug-in answers them from its own
// fields; here they answer -1.0 (and the origin): nothing has been measured.
#pragma once

#include "BLXBody.h"
#include "BLXIPatchFromCurvesOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAPatchFromCurves : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAPatchFromCurves)
 public:
  ~BLXCLAPatchFromCurves() override;

  BLXBody_var& GetCurves() { return curves_; }
  void SetCurves(BLXBody_var& curves) { curves_ = curves; }
  int GetTransition(int edge) const;
  void SetTransition(int edge, int transition);
  double GetGap() const { return gap_; }
  void SetGap(double gap) { gap_ = gap; }
  double GetAngle() const { return angle_; }
  void SetAngle(double angle) { angle_ = angle; }
  unsigned char GetAdapt() const { return adapt_; }
  void SetAdapt(unsigned char adapt) { adapt_ = adapt; }
  int GetAlternative() const { return alternative_; }
  void SetAlternative(int alternative) { alternative_ = alternative; }

  virtual double GetG0DeviationEdge(int edge);
  virtual double GetG1DeviationEdge(int edge);
  virtual double GetG2DeviationEdge(int edge);
  virtual double GetG3DeviationEdge(int edge);
  virtual DRXMathPoint GetG0DeviationPositionEdge(int edge);
  virtual DRXMathPoint GetG1DeviationPositionEdge(int edge);
  virtual DRXMathPoint GetG2DeviationPositionEdge(int edge);
  virtual DRXMathPoint GetG3DeviationPositionEdge(int edge);

  // Input test: 0, or 2 when the curves body is missing or disposed of, the gap
  // or the angle is negative or not finite, or a transition lies outside 1..3.
  int Check() const;

 protected:
  BLXCLAPatchFromCurves();
  // Whether edge is 1..4; otherwise reported at `reportAt`.
  bool EdgeOk(int edge, int reportAt) const;

 private:
  BLXBody_var curves_;
  int transition_[4] = {1, 1, 1, 1};
  double gap_ = 0.001;
  double angle_ = 0.0174533;
  unsigned char adapt_ = 0;
  int alternative_ = 0;
};
