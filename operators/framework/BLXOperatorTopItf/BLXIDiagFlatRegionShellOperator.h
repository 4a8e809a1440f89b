// BLXIDiagFlatRegionShellOperator: operation interface of the diag flat region shell operation
// (interface identifier IID_BLXIDiagFlatRegionShellOperator, component CLSID_BLXFactoryAccessKorDiagFlatRegionShell;
// served by the operator module BLXCLAKorDiagFlatRegionShell), and its tie template
// TIEBLXIDiagFlatRegionShellOperator, the view that forwards every method to the same-named
// method of the operator object.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Moves the settings of a flat region check on a shell to an operator object and brings back the
// angles and the number of ignored faces. Settings are given one by one, and the tie relays them
// singly without combining or checking them, so consistency between related values is a matter for
// the caller and the operator. The operator class must use this interface's own enum for the
// region type, which binds it to this header even though it need not derive from the interface.
class BLX_OPERATOR_TOP_ITF_API BLXIDiagFlatRegionShellOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIDiagFlatRegionShellOperator)

 public:
  // 1 selects the analysis' type 0, any other value its type 1; 0 also makes
  // the tessellation generate normals.
  enum FlatRegionTypeValues : int { FlatRegionType0 = 0, FlatRegionType1 = 1, FlatRegionType2 = 2 };

  virtual void SetShell(const BLXBody_var& value) = 0;
  virtual BLXBody_var& GetShell() = 0;
  // The reference gives access to the operator's own collection, so its contents may change when
  // the operator works again. Copy the values if they must outlast that.
  virtual DRXRawColldouble& GetVertexFlatAngles() = 0;
  virtual void SetVertexFlatAngles(DRXRawColldouble& value) = 0;
  virtual DRXRawCollint& GetVertexFlatAnglesPerMesh() = 0;
  // Set by its own call, apart from the angles; the tie does not compare the two collections.
  virtual void SetVertexFlatAnglesPerMesh(DRXRawCollint& value) = 0;
  virtual unsigned char GetTesselationLengthEnabled() = 0;
  // Separate from SetTesselationLength: the tie's setter for the length does not touch this flag,
  // and this one does not pass a length.
  virtual void SetTesselationLengthEnabled(unsigned char value) = 0;
  virtual BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues GetFlatRegionType() = 0;
  // The number in an enumerator's name is not the analysis type. FlatRegionType1 gives type 0,
  // while FlatRegionType0 and FlatRegionType2 both give type 1, and the last two differ in the
  // normals. As the enum has int as its fixed underlying type, a cast value such as 7 is also
  // valid and counts as "any other value".
  virtual void SetFlatRegionType(BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues value) = 0;
  virtual double GetTesselationLength() = 0;
  virtual void SetTesselationLength(double value) = 0;
  virtual double GetTolerance() = 0;
  virtual void SetTolerance(double value) = 0;
  virtual double GetLength() = 0;
  virtual void SetLength(double value) = 0;
  virtual double GetDistance() = 0;
  virtual void SetDistance(double value) = 0;
  // Has no setter, so through this interface the count can be read but not written.
  virtual int GetNumberOfIgnoredFaces() = 0;
};
DRX_DECLARE_HANDLE(BLXIDiagFlatRegionShellOperator)

template <class Impl>
class TIEBLXIDiagFlatRegionShellOperator : public DRXExtension<BLXIDiagFlatRegionShellOperator> {
 public:
  using DRXExtension<BLXIDiagFlatRegionShellOperator>::DRXExtension;

  void SetShell(const BLXBody_var& value) override { Impl_()->SetShell(value); }
  BLXBody_var& GetShell() override { return Impl_()->GetShell(); }
  DRXRawColldouble& GetVertexFlatAngles() override { return Impl_()->GetVertexFlatAngles(); }
  void SetVertexFlatAngles(DRXRawColldouble& value) override { Impl_()->SetVertexFlatAngles(value); }
  DRXRawCollint& GetVertexFlatAnglesPerMesh() override { return Impl_()->GetVertexFlatAnglesPerMesh(); }
  void SetVertexFlatAnglesPerMesh(DRXRawCollint& value) override { Impl_()->SetVertexFlatAnglesPerMesh(value); }
  unsigned char GetTesselationLengthEnabled() override { return Impl_()->GetTesselationLengthEnabled(); }
  void SetTesselationLengthEnabled(unsigned char value) override { Impl_()->SetTesselationLengthEnabled(value); }
  // The operator has to return the enum itself: a plain int does not convert to an enum implicitly
  // and would stop the build here.
  BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues GetFlatRegionType() override {
    return Impl_()->GetFlatRegionType();
  }
  // The opposite direction is looser, since an unscoped enum converts to int, so an operator
  // method that takes an int would be accepted.
  void SetFlatRegionType(BLXIDiagFlatRegionShellOperator::FlatRegionTypeValues value) override {
    Impl_()->SetFlatRegionType(value);
  }
  double GetTesselationLength() override { return Impl_()->GetTesselationLength(); }
  void SetTesselationLength(double value) override { Impl_()->SetTesselationLength(value); }
  double GetTolerance() override { return Impl_()->GetTolerance(); }
  void SetTolerance(double value) override { Impl_()->SetTolerance(value); }
  double GetLength() override { return Impl_()->GetLength(); }
  void SetLength(double value) override { Impl_()->SetLength(value); }
  double GetDistance() override { return Impl_()->GetDistance(); }
  void SetDistance(double value) override { Impl_()->SetDistance(value); }
  int GetNumberOfIgnoredFaces() override { return Impl_()->GetNumberOfIgnoredFaces(); }

 private:
  // Needs the full definition of Impl where it is instantiated, since static_cast can go down from
  // a base class only when it knows the derived one.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
