// BLXIPatchFromCurvesOperator: operation interface of the first-generation
// patch-from-curves operation (interface identifier
// IID_BLXIPatchFromCurvesOperator, component
// CLSID_BLXFactoryAccessKorPatchFromCurves; served by the operator module
// BLXCLAKorPatchFromCurves), and its tie template TIEBLXIPatchFromCurvesOperator.
// Edge indices run 1 to 4. 20 methods: 12 inputs, 8 results.
#pragma once

#include <utility>

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"

class DRXMathPoint;

class BLX_OPERATOR_TOP_ITF_API BLXIPatchFromCurvesOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIPatchFromCurvesOperator)

 public:
  // The body of the boundary curves.
  virtual BLXBody_var& GetCurves() = 0;
  virtual void SetCurves(BLXBody_var& curves) = 0;
  // Continuity transition of edge 1..4 (1 position, 2 tangent, 3 curvature).
  virtual int GetTransition(int edge) = 0;
  virtual void SetTransition(int edge, int transition) = 0;
  virtual double GetGap() = 0;
  virtual void SetGap(double gap) = 0;
  virtual double GetAngle() = 0;
  virtual void SetAngle(double angle) = 0;
  virtual unsigned char GetAdapt() = 0;
  virtual void SetAdapt(unsigned char adapt) = 0;
  virtual int GetAlternative() = 0;
  virtual void SetAlternative(int alternative) = 0;
  // Results per edge 1..4: G0..G3 deviations (G2 in percent) and their positions.
  virtual double GetG0DeviationEdge(int edge) = 0;
  virtual double GetG1DeviationEdge(int edge) = 0;
  virtual double GetG2DeviationEdge(int edge) = 0;
  virtual double GetG3DeviationEdge(int edge) = 0;
  virtual DRXMathPoint GetG0DeviationPositionEdge(int edge) = 0;
  virtual DRXMathPoint GetG1DeviationPositionEdge(int edge) = 0;
  virtual DRXMathPoint GetG2DeviationPositionEdge(int edge) = 0;
  virtual DRXMathPoint GetG3DeviationPositionEdge(int edge) = 0;
};
DRX_DECLARE_HANDLE(BLXIPatchFromCurvesOperator)

// The operation-interface view of an operator object of class Impl. The
// translation unit that instantiates it includes DRXMath.h.
template <class Impl>
class TIEBLXIPatchFromCurvesOperator : public DRXExtension<BLXIPatchFromCurvesOperator> {
 public:
  using DRXExtension<BLXIPatchFromCurvesOperator>::DRXExtension;
  using Point = decltype(std::declval<Impl&>().GetG0DeviationPositionEdge(1));

  BLXBody_var& GetCurves() override { return Impl_()->GetCurves(); }
  void SetCurves(BLXBody_var& curves) override { Impl_()->SetCurves(curves); }
  int GetTransition(int e) override { return Impl_()->GetTransition(e); }
  void SetTransition(int e, int t) override { Impl_()->SetTransition(e, t); }
  double GetGap() override { return Impl_()->GetGap(); }
  void SetGap(double v) override { Impl_()->SetGap(v); }
  double GetAngle() override { return Impl_()->GetAngle(); }
  void SetAngle(double v) override { Impl_()->SetAngle(v); }
  unsigned char GetAdapt() override { return Impl_()->GetAdapt(); }
  void SetAdapt(unsigned char v) override { Impl_()->SetAdapt(v); }
  int GetAlternative() override { return Impl_()->GetAlternative(); }
  void SetAlternative(int v) override { Impl_()->SetAlternative(v); }
  double GetG0DeviationEdge(int e) override { return Impl_()->GetG0DeviationEdge(e); }
  double GetG1DeviationEdge(int e) override { return Impl_()->GetG1DeviationEdge(e); }
  double GetG2DeviationEdge(int e) override { return Impl_()->GetG2DeviationEdge(e); }
  double GetG3DeviationEdge(int e) override { return Impl_()->GetG3DeviationEdge(e); }
  Point GetG0DeviationPositionEdge(int e) override { return Impl_()->GetG0DeviationPositionEdge(e); }
  Point GetG1DeviationPositionEdge(int e) override { return Impl_()->GetG1DeviationPositionEdge(e); }
  Point GetG2DeviationPositionEdge(int e) override { return Impl_()->GetG2DeviationPositionEdge(e); }
  Point GetG3DeviationPositionEdge(int e) override { return Impl_()->GetG3DeviationPositionEdge(e); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
