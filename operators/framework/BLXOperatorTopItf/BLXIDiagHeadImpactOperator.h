// BLXIDiagHeadImpactOperator: operation interface of the diag head impact operation
// (interface identifier IID_BLXIDiagHeadImpactOperator, component CLSID_BLXFactoryAccessKorDiagHeadImpact;
// served by the operator module BLXCLAKorDiagHeadImpact), and its tie template
// TIEBLXIDiagHeadImpactOperator, the view that forwards every method to the same-named
// method of the operator object.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Hands bodies, measures and flags for a head impact check to an operator object and returns
// curvatures, foot points and the ignored face count. Beside the main object there are two further
// groups, separate and individual, which have their own body list, enable flag, parameter
// collection and normal inversion flags. The groups are parallel in type, so the compiler cannot
// tell when a value meant for one is given to the other. The tie sends a call on to the same-named
// method of Impl and neither links the members of a group nor checks their sizes.
class BLX_OPERATOR_TOP_ITF_API BLXIDiagHeadImpactOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagHeadImpactOperator)

 public:
  virtual void SetObject(const BLXBody_var& value) = 0;
  // With the Windows headers in a Unicode build, GetObject is a macro that expands to GetObjectW,
  // so a call spelled GetObject() reaches this method there but fails to compile elsewhere.
  // Spelling out GetObjectW works in both cases. The setter has no such suffix.
  virtual BLXBody_var& GetObjectW() = 0;
  // The list is const here, unlike the parameter and flag collections below, so a temporary list
  // may be passed.
  virtual void SetSeparateObjects(const DRXListValBLXBody_var& value) = 0;
  virtual DRXListValBLXBody_var& GetSeparateObjects() = 0;
  virtual void SetIndividualObjects(const DRXListValBLXBody_var& value) = 0;
  virtual DRXListValBLXBody_var& GetIndividualObjects() = 0;
  // The flag is a byte, not a bool. An int argument is reduced modulo 256, so 256 arrives as 0 and
  // 2 arrives as 2; pass 0 or 1 to avoid surprises.
  virtual void SetLengthEnabled(unsigned char value) = 0;
  virtual unsigned char GetLengthEnabled() = 0;
  // Enabling the group and filling it are separate steps: the tie does not derive this flag from
  // the list or the parameters.
  virtual void SetSeparateParamEnabled(unsigned char value) = 0;
  virtual unsigned char GetSeparateParamEnabled() = 0;
  virtual void SetIndividualParamEnabled(unsigned char value) = 0;
  virtual unsigned char GetIndividualParamEnabled() = 0;
  // The five measures from here to the curvature range are plain doubles, so the compiler does not
  // notice when two of them are exchanged.
  virtual void SetLength(double value) = 0;
  virtual double GetLength() = 0;
  virtual void SetTolerance(double value) = 0;
  virtual double GetTolerance() = 0;
  virtual void SetRadius(double value) = 0;
  virtual double GetRadius() = 0;
  virtual void SetCurvatureRadius(double value) = 0;
  virtual double GetCurvatureRadius() = 0;
  virtual void SetCurvatureRange(double value) = 0;
  virtual double GetCurvatureRange() = 0;
  // Takes a non-const reference, so the caller needs a named, modifiable collection. The interface
  // does not state how the entries line up with the separate objects and makes no size check.
  virtual void SetSeparateParams(DRXRawColldouble& value) = 0;
  virtual DRXRawColldouble& GetSeparateParams() = 0;
  virtual void SetIndividualParams(DRXRawColldouble& value) = 0;
  virtual DRXRawColldouble& GetIndividualParams() = 0;
  virtual DRXRawColldouble& GetVertexCurvatures() = 0;
  virtual void SetVertexCurvatures(DRXRawColldouble& value) = 0;
  virtual DRXRawCollint& GetVertexCurvaturesPerMesh() = 0;
  virtual void SetVertexCurvaturesPerMesh(DRXRawCollint& value) = 0;
  virtual DRXRawCollint& GetInvertNormalFlags() = 0;
  // Three collections of inversion flags share one type: this one, the individual one and the
  // separate one. The name of the called method is what keeps them apart.
  virtual void SetInvertNormalFlags(DRXRawCollint& value) = 0;
  virtual DRXRawCollint& GetInvertIndividualNormalFlags() = 0;
  virtual void SetInvertIndividualNormalFlags(DRXRawCollint& value) = 0;
  virtual DRXRawCollint& GetInvertSeparateNormalFlags() = 0;
  virtual void SetInvertSeparateNormalFlags(DRXRawCollint& value) = 0;
  virtual DRXListValDRXMathPoint& GetShellNormalFootPoints() = 0;
  // Takes a non-const list, whereas the method of the same name in BLXIAssembleShellsOperator
  // takes a const one. An operator class serving this interface can accept either form, but
  // callers here cannot pass a const list.
  virtual void SetShellNormalFootPoints(DRXListValDRXMathPoint& value) = 0;
  // Can be read but not set through this interface, unlike the curvatures and foot points, which
  // have setters.
  virtual int GetNumberOfIgnoredFaces() = 0;
};
DRX_DECLARE_HANDLE(BLXIDiagHeadImpactOperator)

template <class Impl>
class TIEBLXIDiagHeadImpactOperator : public DRXExtension<BLXIDiagHeadImpactOperator> {
 public:
  using DRXExtension<BLXIDiagHeadImpactOperator>::DRXExtension;

  void SetObject(const BLXBody_var& value) override { Impl_()->SetObject(value); }
  // The macro rewrites the declaration, the override and the call alike when the Windows headers
  // come first. Since the suffix is written out, the names agree whatever the order of includes.
  BLXBody_var& GetObjectW() override { return Impl_()->GetObjectW(); }
  void SetSeparateObjects(const DRXListValBLXBody_var& value) override { Impl_()->SetSeparateObjects(value); }
  DRXListValBLXBody_var& GetSeparateObjects() override { return Impl_()->GetSeparateObjects(); }
  void SetIndividualObjects(const DRXListValBLXBody_var& value) override { Impl_()->SetIndividualObjects(value); }
  DRXListValBLXBody_var& GetIndividualObjects() override { return Impl_()->GetIndividualObjects(); }
  // The byte goes on unchanged and is not reduced to 0 or 1, so the operator sees the value the
  // caller gave.
  void SetLengthEnabled(unsigned char value) override { Impl_()->SetLengthEnabled(value); }
  unsigned char GetLengthEnabled() override { return Impl_()->GetLengthEnabled(); }
  void SetSeparateParamEnabled(unsigned char value) override { Impl_()->SetSeparateParamEnabled(value); }
  unsigned char GetSeparateParamEnabled() override { return Impl_()->GetSeparateParamEnabled(); }
  void SetIndividualParamEnabled(unsigned char value) override { Impl_()->SetIndividualParamEnabled(value); }
  unsigned char GetIndividualParamEnabled() override { return Impl_()->GetIndividualParamEnabled(); }
  void SetLength(double value) override { Impl_()->SetLength(value); }
  double GetLength() override { return Impl_()->GetLength(); }
  void SetTolerance(double value) override { Impl_()->SetTolerance(value); }
  double GetTolerance() override { return Impl_()->GetTolerance(); }
  void SetRadius(double value) override { Impl_()->SetRadius(value); }
  double GetRadius() override { return Impl_()->GetRadius(); }
  void SetCurvatureRadius(double value) override { Impl_()->SetCurvatureRadius(value); }
  double GetCurvatureRadius() override { return Impl_()->GetCurvatureRadius(); }
  void SetCurvatureRange(double value) override { Impl_()->SetCurvatureRange(value); }
  double GetCurvatureRange() override { return Impl_()->GetCurvatureRange(); }
  // A const version of this parameter would no longer match the interface, and override turns such
  // a mismatch into a compile error instead of a new, unrelated method. Change both declarations
  // together.
  void SetSeparateParams(DRXRawColldouble& value) override { Impl_()->SetSeparateParams(value); }
  DRXRawColldouble& GetSeparateParams() override { return Impl_()->GetSeparateParams(); }
  void SetIndividualParams(DRXRawColldouble& value) override { Impl_()->SetIndividualParams(value); }
  DRXRawColldouble& GetIndividualParams() override { return Impl_()->GetIndividualParams(); }
  DRXRawColldouble& GetVertexCurvatures() override { return Impl_()->GetVertexCurvatures(); }
  void SetVertexCurvatures(DRXRawColldouble& value) override { Impl_()->SetVertexCurvatures(value); }
  DRXRawCollint& GetVertexCurvaturesPerMesh() override { return Impl_()->GetVertexCurvaturesPerMesh(); }
  void SetVertexCurvaturesPerMesh(DRXRawCollint& value) override { Impl_()->SetVertexCurvaturesPerMesh(value); }
  DRXRawCollint& GetInvertNormalFlags() override { return Impl_()->GetInvertNormalFlags(); }
  void SetInvertNormalFlags(DRXRawCollint& value) override { Impl_()->SetInvertNormalFlags(value); }
  DRXRawCollint& GetInvertIndividualNormalFlags() override { return Impl_()->GetInvertIndividualNormalFlags(); }
  // The order of the group names in this file is not uniform: objects and parameters list separate
  // before individual, while the inversion flags list individual first. Check the name when adding
  // or copying a line.
  void SetInvertIndividualNormalFlags(DRXRawCollint& value) override { Impl_()->SetInvertIndividualNormalFlags(value); }
  DRXRawCollint& GetInvertSeparateNormalFlags() override { return Impl_()->GetInvertSeparateNormalFlags(); }
  void SetInvertSeparateNormalFlags(DRXRawCollint& value) override { Impl_()->SetInvertSeparateNormalFlags(value); }
  DRXListValDRXMathPoint& GetShellNormalFootPoints() override { return Impl_()->GetShellNormalFootPoints(); }
  void SetShellNormalFootPoints(DRXListValDRXMathPoint& value) override { Impl_()->SetShellNormalFootPoints(value); }
  int GetNumberOfIgnoredFaces() override { return Impl_()->GetNumberOfIgnoredFaces(); }

 private:
  // Every forwarding method above goes through this one cast, so the rule that the extended object
  // must be an Impl, and must still exist during the call, applies to them all.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
