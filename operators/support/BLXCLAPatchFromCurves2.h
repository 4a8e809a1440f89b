// BLXCLAPatchFromCurves2: the input/output class of the patch-from-curves
// operator, second generation: up to four edge bodies with their support
// lists and per-edge flags (project, linear, reparam) and transitions, the
// corner gap and angle tolerances, the adapt flag, the formula alignment and
// the alternative. Edge index 0 to 3 stands for edges 1 to 4; any other index
// is reported to the product assertion hook and reads nothing (a null body,
// an empty list, 0), writes nothing.
//
// Defaults: no bodies, empty support lists, flags 0, transitions 0, gap
// 0.001, angle 0.0174533 (one degree), adapt 0, formula alignment 0, next
// alternative 0, alternative 0.
//
// The twelve result getters after the frame's operations are virtual: the
// plug-in answers them from its own result fields. Here they answer -1.0 (and
// the origin for positions): nothing has been measured.
#pragma once

#include "BLXBody.h"
#include "BLXIPatchFromCurves2Operator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAPatchFromCurves2 : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAPatchFromCurves2)
 public:
  ~BLXCLAPatchFromCurves2() override;

  void SetEdgeBody(int index, BLXBody_var& body);
  BLXBody_var& GetEdgeBody(int index);
  void SetSupportBodies(int index, DRXListValBLXBody_var& bodies);
  DRXListValBLXBody_var& GetSupportBodies(int index);
  void SetProject(int index, unsigned char value);
  unsigned char GetProject(int index) const;
  void SetLinear(int index, unsigned char value);
  unsigned char GetLinear(int index) const;
  void SetReparam(int index, unsigned char value);
  unsigned char GetReparam(int index) const;
  void SetTransition(int index, int transition);
  int GetTransition(int index) const;

  void SetGap(double gap) { gap_ = gap; }
  double GetGap() const { return gap_; }
  void SetAngle(double angle) { angle_ = angle; }
  double GetAngle() const { return angle_; }
  void SetAdapt(unsigned char adapt) { adapt_ = adapt; }
  unsigned char GetAdapt() const { return adapt_; }
  void SetFormulaAlignment(int alignment) { formulaAlignment_ = alignment; }
  int GetFormulaAlignment() const { return formulaAlignment_; }
  void SetNextAlternative(unsigned char next) { nextAlternative_ = next; }
  unsigned char GetNextAlternative() const { return nextAlternative_; }
  int GetAlternative() const { return alternative_; }
  void SetAlternative(int alternative) { alternative_ = alternative; }

  // Results of the last run (see above).
  virtual double GetG0DeviationEdge(int index);
  virtual double GetG1DeviationEdge(int index);
  virtual double GetG2DeviationEdge(int index);
  virtual double GetG3DeviationEdge(int index);
  virtual DRXMathPoint GetG0DeviationPositionEdge(int index);
  virtual DRXMathPoint GetG1DeviationPositionEdge(int index);
  virtual DRXMathPoint GetG2DeviationPositionEdge(int index);
  virtual DRXMathPoint GetG3DeviationPositionEdge(int index);
  virtual double GetG0DeviationCorner(int index);
  virtual double GetG1DeviationCorner(int index);
  virtual double GetT1DeviationCorner(int index);
  virtual DRXMathPoint GetPositionCorner(int index);

  // Input test: 0, or 2 when the gap or the angle is negative or not finite,
  // or a transition lies outside 0..2.
  int Check() const;

 protected:
  BLXCLAPatchFromCurves2();
  // Whether index is 0..3; otherwise reported at `reportAt`.
  bool IndexOk(int index, int reportAt) const;

 private:
  BLXBody_var edges_[4];
  DRXListValBLXBody_var supports_[4];
  unsigned char project_[4] = {0, 0, 0, 0};
  unsigned char linear_[4] = {0, 0, 0, 0};
  unsigned char reparam_[4] = {0, 0, 0, 0};
  int transition_[4] = {0, 0, 0, 0};
  double gap_ = 0.001;
  double angle_ = 0.0174533;
  unsigned char adapt_ = 0;
  int formulaAlignment_ = 0;
  unsigned char nextAlternative_ = 0;
  int alternative_ = 0;
  // What an index outside 0..3 reads and writes: emptied on every such access.
  BLXBody_var scratchBody_;
  DRXListValBLXBody_var scratchList_;
};
