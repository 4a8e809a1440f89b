// BLXIFillOperator: operation interface of the fill operation
// (interface identifier IID_BLXIFillOperator, component CLSID_BLXFactoryAccessKorFill;
// served by the operator module BLXCLAKorFill), and its tie template
// TIEBLXIFillOperator. 38 methods.
//
// Units: MaxGap and the point deviations in millimetres; MaxKink, MinKink and
// the angle deviations in radians. Run() answers 0 on success (then GetResult
// gives the fill body, trimmed to the boundary loop when Trim is non-zero);
// 2 no usable boundary or factory, 3 a result still held, 4 missing
// parameters, 5 or 21 to 33 a boundary or setting the fill refuses or a fill it
// cannot make (the error's message says which and why), 6 a result that could
// not be built (BLXITopologicalOperator.h).
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_TOP_ITF_API BLXIFillOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIFillOperator)

 public:
  // 1 one surface on the reference and the projection base, 2 several
  // surfaces around star points, any other value one surface on the
  // projection base.
  enum FillType : int { ProjectionBaseFill = 0, ReferenceFill = 1, MultipleSurfaceFill = 2 };
  // 1 results parametrised by arc length, any other value over [0, 1].
  enum DomainMode : int { UnitDomain = 0, ArcLengthDomain = 1 };

  virtual FillType GetFillType() = 0;
  virtual void SetFillType(FillType type) = 0;
  virtual DomainMode GetDomainMode() = 0;
  virtual void SetDomainMode(DomainMode mode) = 0;
  virtual BLXBody_var& GetCurves() = 0;
  virtual void SetCurves(const BLXBody_var& curves) = 0;
  virtual double GetMaxGap() = 0;
  virtual void SetMaxGap(double gap) = 0;
  virtual double GetMaxKink() = 0;
  virtual void SetMaxKink(double kink) = 0;
  virtual BLXBody_var& GetReference() = 0;
  virtual void SetReference(const BLXBody_var& reference) = 0;
  virtual unsigned char GetTrim() = 0;
  virtual void SetTrim(unsigned char trim) = 0;
  virtual double GetMinKink() = 0;
  virtual void SetMinKink(double kink) = 0;
  virtual DRXListValBLXBody_var& GetProjBase() = 0;
  virtual void SetProjBase(const DRXListValBLXBody_var& bodies) = 0;
  virtual int GetOrder() = 0;
  virtual void SetOrder(int order) = 0;
  virtual double GetEdgeInfluence() = 0;
  virtual void SetEdgeInfluence(double influence) = 0;
  virtual double GetFlatness() = 0;
  virtual void SetFlatness(double flatness) = 0;
  virtual void GetStarPositions(DRXListValDRXMathPoint& positions) = 0;
  virtual void SetStarPositions(const DRXListValDRXMathPoint& positions) = 0;
  virtual void GetStarPlanes(DRXListValDRXMathPlane& planes) = 0;
  virtual void SetStarPlanes(const DRXListValDRXMathPlane& planes) = 0;
  virtual double GetScalingFactor() = 0;
  virtual void SetScalingFactor(double factor) = 0;
  virtual void GetStarNormals(DRXListValDRXMathVector& normals) = 0;
  virtual void SetStarNormals(const DRXListValDRXMathVector& normals) = 0;
  // Codes 0 G0, 1 G1, 2 G2, with the positions that assign them to curves.
  virtual void GetRequiredContinuities(DRXRawCollint& codes, DRXListValDRXMathPoint& positions) = 0;
  virtual void SetRequiredContinuities(const DRXRawCollint& codes, const DRXListValDRXMathPoint& positions) = 0;
  // Per boundary curve, the continuity reached: -1 none (not even G0), 0 G0,
  // 1 G1, 2 G2, within the approximation tolerances. Empty after a run that
  // stopped before the fill was computed; a failed fill reports no
  // continuity.
  virtual void GetContinuityStates(DRXRawCollint& states) = 0;
  virtual void SetContinuityStates(const DRXRawCollint& states) = 0;
  // The largest deviation (-1.0 when none was measured), filling the values and their positions:
  // the point deviation is the gap to the boundary in mm, the angle deviation the normal angle to
  // the neighbouring surface in radians.
  virtual double GetPointDeviation(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
  virtual double GetAngleDeviation(DRXRawColldouble& values, DRXListValDRXMathPoint& positions) = 0;
};
DRX_DECLARE_HANDLE(BLXIFillOperator)

template <class Impl>
class TIEBLXIFillOperator : public DRXExtension<BLXIFillOperator> {
 public:
  using DRXExtension<BLXIFillOperator>::DRXExtension;

  FillType GetFillType() override { return Impl_()->GetFillType(); }
  void SetFillType(FillType t) override { Impl_()->SetFillType(t); }
  DomainMode GetDomainMode() override { return Impl_()->GetDomainMode(); }
  void SetDomainMode(DomainMode m) override { Impl_()->SetDomainMode(m); }
  BLXBody_var& GetCurves() override { return Impl_()->GetCurves(); }
  void SetCurves(const BLXBody_var& c) override { Impl_()->SetCurves(c); }
  double GetMaxGap() override { return Impl_()->GetMaxGap(); }
  void SetMaxGap(double g) override { Impl_()->SetMaxGap(g); }
  double GetMaxKink() override { return Impl_()->GetMaxKink(); }
  void SetMaxKink(double k) override { Impl_()->SetMaxKink(k); }
  BLXBody_var& GetReference() override { return Impl_()->GetReference(); }
  void SetReference(const BLXBody_var& r) override { Impl_()->SetReference(r); }
  unsigned char GetTrim() override { return Impl_()->GetTrim(); }
  void SetTrim(unsigned char t) override { Impl_()->SetTrim(t); }
  double GetMinKink() override { return Impl_()->GetMinKink(); }
  void SetMinKink(double k) override { Impl_()->SetMinKink(k); }
  DRXListValBLXBody_var& GetProjBase() override { return Impl_()->GetProjBase(); }
  void SetProjBase(const DRXListValBLXBody_var& b) override { Impl_()->SetProjBase(b); }
  int GetOrder() override { return Impl_()->GetOrder(); }
  void SetOrder(int o) override { Impl_()->SetOrder(o); }
  double GetEdgeInfluence() override { return Impl_()->GetEdgeInfluence(); }
  void SetEdgeInfluence(double i) override { Impl_()->SetEdgeInfluence(i); }
  double GetFlatness() override { return Impl_()->GetFlatness(); }
  void SetFlatness(double f) override { Impl_()->SetFlatness(f); }
  void GetStarPositions(DRXListValDRXMathPoint& p) override { Impl_()->GetStarPositions(p); }
  void SetStarPositions(const DRXListValDRXMathPoint& p) override { Impl_()->SetStarPositions(p); }
  void GetStarPlanes(DRXListValDRXMathPlane& p) override { Impl_()->GetStarPlanes(p); }
  void SetStarPlanes(const DRXListValDRXMathPlane& p) override { Impl_()->SetStarPlanes(p); }
  double GetScalingFactor() override { return Impl_()->GetScalingFactor(); }
  void SetScalingFactor(double s) override { Impl_()->SetScalingFactor(s); }
  void GetStarNormals(DRXListValDRXMathVector& n) override { Impl_()->GetStarNormals(n); }
  void SetStarNormals(const DRXListValDRXMathVector& n) override { Impl_()->SetStarNormals(n); }
  void GetRequiredContinuities(DRXRawCollint& c, DRXListValDRXMathPoint& p) override {
    Impl_()->GetRequiredContinuities(c, p);
  }
  void SetRequiredContinuities(const DRXRawCollint& c, const DRXListValDRXMathPoint& p) override {
    Impl_()->SetRequiredContinuities(c, p);
  }
  void GetContinuityStates(DRXRawCollint& s) override { Impl_()->GetContinuityStates(s); }
  void SetContinuityStates(const DRXRawCollint& s) override { Impl_()->SetContinuityStates(s); }
  double GetPointDeviation(DRXRawColldouble& v, DRXListValDRXMathPoint& p) override {
    return Impl_()->GetPointDeviation(v, p);
  }
  double GetAngleDeviation(DRXRawColldouble& v, DRXListValDRXMathPoint& p) override {
    return Impl_()->GetAngleDeviation(v, p);
  }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
