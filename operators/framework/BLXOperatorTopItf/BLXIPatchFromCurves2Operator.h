// BLXIPatchFromCurves2Operator: operation interface of the patch-from-curves
// operation, second generation (interface identifier
// IID_BLXIPatchFromCurves2Operator, component
// CLSID_BLXFactoryAccessKorPatchFromCurves2; served by the operator module
// BLXCLAKorPatchFromCurves2), and its tie template
// TIEBLXIPatchFromCurves2Operator. Edge and corner indices run 0 to 3 (edges 1
// to 4; corner k is where edge k+1 starts). 36 methods: 24 inputs, then the 12
// results of the last run.
#pragma once

#include <utility>

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class DRXMathPoint;

class BLX_OPERATOR_TOP_ITF_API BLXIPatchFromCurves2Operator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromCurves2Operator)

 public:
  // Edges: the body of each edge's curve (edges 1 and 2 required) and its supports (1-based list).
  virtual void SetEdgeBody(int index, BLXBody_var& body) = 0;
  virtual BLXBody_var& GetEdgeBody(int index) = 0;
  virtual void SetSupportBodies(int index, DRXListValBLXBody_var& bodies) = 0;
  virtual DRXListValBLXBody_var& GetSupportBodies(int index) = 0;
  // Per edge: project onto the supports, linear run-out, arc-length reparametrization (non-zero = on),
  // and the transition toward the supports (0 position, 1 tangent, 2 curvature).
  virtual void SetProject(int index, unsigned char value) = 0;
  virtual unsigned char GetProject(int index) = 0;
  virtual void SetLinear(int index, unsigned char value) = 0;
  virtual unsigned char GetLinear(int index) = 0;
  virtual void SetReparam(int index, unsigned char value) = 0;
  virtual unsigned char GetReparam(int index) = 0;
  virtual void SetTransition(int index, int transition) = 0;
  virtual int GetTransition(int index) = 0;
  // Corner tolerances (gap length, angle in radians), adapt flag, formula alignment.
  virtual void SetGap(double gap) = 0;
  virtual double GetGap() = 0;
  virtual void SetAngle(double angle) = 0;
  virtual double GetAngle() = 0;
  virtual void SetAdapt(unsigned char adapt) = 0;
  virtual unsigned char GetAdapt() = 0;
  virtual void SetFormulaAlignment(int alignment) = 0;
  virtual int GetFormulaAlignment() = 0;
  // Alternative solutions.
  virtual void SetNextAlternative(unsigned char next) = 0;
  virtual unsigned char GetNextAlternative() = 0;
  virtual int GetAlternative() = 0;
  virtual void SetAlternative(int alternative) = 0;
  // Results per edge: G0..G3 deviations (G2 in percent) and their positions.
  virtual double GetG0DeviationEdge(int index) = 0;
  virtual double GetG1DeviationEdge(int index) = 0;
  virtual double GetG2DeviationEdge(int index) = 0;
  virtual double GetG3DeviationEdge(int index) = 0;
  virtual DRXMathPoint GetG0DeviationPositionEdge(int index) = 0;
  virtual DRXMathPoint GetG1DeviationPositionEdge(int index) = 0;
  virtual DRXMathPoint GetG2DeviationPositionEdge(int index) = 0;
  virtual DRXMathPoint GetG3DeviationPositionEdge(int index) = 0;
  // Results per corner: G0, G1 and T1 (in percent) deviations and the corner point.
  virtual double GetG0DeviationCorner(int index) = 0;
  virtual double GetG1DeviationCorner(int index) = 0;
  virtual double GetT1DeviationCorner(int index) = 0;
  virtual DRXMathPoint GetPositionCorner(int index) = 0;
};
DRX_DECLARE_HANDLE(BLXIPatchFromCurves2Operator)

// The operation-interface view of an operator object of class Impl. The
// translation unit that instantiates it includes DRXMath.h.
template <class Impl>
class TIEBLXIPatchFromCurves2Operator : public DRXExtension<BLXIPatchFromCurves2Operator> {
 public:
  using DRXExtension<BLXIPatchFromCurves2Operator>::DRXExtension;
  using Point = decltype(std::declval<Impl&>().GetPositionCorner(0));

  void SetEdgeBody(int i, BLXBody_var& body) override { Impl_()->SetEdgeBody(i, body); }
  BLXBody_var& GetEdgeBody(int i) override { return Impl_()->GetEdgeBody(i); }
  void SetSupportBodies(int i, DRXListValBLXBody_var& bodies) override { Impl_()->SetSupportBodies(i, bodies); }
  DRXListValBLXBody_var& GetSupportBodies(int i) override { return Impl_()->GetSupportBodies(i); }
  void SetProject(int i, unsigned char v) override { Impl_()->SetProject(i, v); }
  unsigned char GetProject(int i) override { return Impl_()->GetProject(i); }
  void SetLinear(int i, unsigned char v) override { Impl_()->SetLinear(i, v); }
  unsigned char GetLinear(int i) override { return Impl_()->GetLinear(i); }
  void SetReparam(int i, unsigned char v) override { Impl_()->SetReparam(i, v); }
  unsigned char GetReparam(int i) override { return Impl_()->GetReparam(i); }
  void SetTransition(int i, int t) override { Impl_()->SetTransition(i, t); }
  int GetTransition(int i) override { return Impl_()->GetTransition(i); }
  void SetGap(double v) override { Impl_()->SetGap(v); }
  double GetGap() override { return Impl_()->GetGap(); }
  void SetAngle(double v) override { Impl_()->SetAngle(v); }
  double GetAngle() override { return Impl_()->GetAngle(); }
  void SetAdapt(unsigned char v) override { Impl_()->SetAdapt(v); }
  unsigned char GetAdapt() override { return Impl_()->GetAdapt(); }
  void SetFormulaAlignment(int v) override { Impl_()->SetFormulaAlignment(v); }
  int GetFormulaAlignment() override { return Impl_()->GetFormulaAlignment(); }
  void SetNextAlternative(unsigned char v) override { Impl_()->SetNextAlternative(v); }
  unsigned char GetNextAlternative() override { return Impl_()->GetNextAlternative(); }
  int GetAlternative() override { return Impl_()->GetAlternative(); }
  void SetAlternative(int v) override { Impl_()->SetAlternative(v); }
  double GetG0DeviationEdge(int i) override { return Impl_()->GetG0DeviationEdge(i); }
  double GetG1DeviationEdge(int i) override { return Impl_()->GetG1DeviationEdge(i); }
  double GetG2DeviationEdge(int i) override { return Impl_()->GetG2DeviationEdge(i); }
  double GetG3DeviationEdge(int i) override { return Impl_()->GetG3DeviationEdge(i); }
  Point GetG0DeviationPositionEdge(int i) override { return Impl_()->GetG0DeviationPositionEdge(i); }
  Point GetG1DeviationPositionEdge(int i) override { return Impl_()->GetG1DeviationPositionEdge(i); }
  Point GetG2DeviationPositionEdge(int i) override { return Impl_()->GetG2DeviationPositionEdge(i); }
  Point GetG3DeviationPositionEdge(int i) override { return Impl_()->GetG3DeviationPositionEdge(i); }
  double GetG0DeviationCorner(int i) override { return Impl_()->GetG0DeviationCorner(i); }
  double GetG1DeviationCorner(int i) override { return Impl_()->GetG1DeviationCorner(i); }
  double GetT1DeviationCorner(int i) override { return Impl_()->GetT1DeviationCorner(i); }
  Point GetPositionCorner(int i) override { return Impl_()->GetPositionCorner(i); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
