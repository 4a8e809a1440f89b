// BLXIAssembleShellsOperator: operation interface of the assemble shells operation
// (interface identifier IID_BLXIAssembleShellsOperator, component CLSID_BLXFactoryAccessKorAssembleShells;
// served by the operator module BLXCLAKorAssembleShells), and its tie
// template TIEBLXIAssembleShellsOperator, the view that forwards every method
// to the same-named method of the operator object. Twenty-two methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Carries the parameters and results of a shell assembly between a caller and the operator object
// behind an abstract interface. A caller fills in the bodies, resolution and non-manifold flags,
// starts the operation by other means, as no run method is declared here, and then reads the
// outputs from the same object. The tie declares no data of its own: a call enters through the
// virtual method, goes through Impl_() and ends in the operator object, which supplies the state.
// Separately compiled callers and modules must agree on the order of the virtual methods, so
// inserting or moving one means rebuilding both sides.
class BLX_OPERATOR_TOP_ITF_API BLXIAssembleShellsOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAssembleShellsOperator)

 public:
  // The input bodies, in order.
  virtual DRXListValBLXBody_var& GetSurfaces() = 0;
  virtual void SetSurfaces(const DRXListValBLXBody_var& bodies) = 0;
  // Input: the model resolution; output: the one the kernel used.
  virtual void SetModelResolution(double resolution) = 0;
  // One value serves both directions, so after a run this may differ from what was set. A caller
  // that needs its own resolution again has to keep a copy.
  virtual double GetModelResolution() = 0;
  virtual void SetEdgesNonManifoldPermitted(unsigned char permitted) = 0;
  virtual unsigned char GetEdgesNonManifoldPermitted() = 0;
  virtual void SetVerticesNonManifoldPermitted(unsigned char permitted) = 0;
  virtual unsigned char GetVerticesNonManifoldPermitted() = 0;
  // Held only.
  virtual void SetNumberOfCheckPoints(int count) = 0;
  virtual int GetNumberOfCheckPoints() = 0;
  // Outputs.
  virtual void SetNumberOfResultShells(int count) = 0;
  virtual int GetNumberOfResultShells() = 0;
  virtual void SetShellNormalFootPoints(const DRXListValDRXMathPoint& points) = 0;
  virtual DRXListValDRXMathPoint& GetShellNormalFootPoints() = 0;
  virtual void SetShellNormalDirections(const DRXListValDRXMathDirection& directions) = 0;
  // Foot points and directions are two lists, and nothing in the interface ties their lengths
  // together; compare the sizes before walking both with one index.
  virtual DRXListValDRXMathDirection& GetShellNormalDirections() = 0;
  virtual void SetNonManifoldPositions(const DRXListValDRXMathPoint& points) = 0;
  virtual DRXListValDRXMathPoint& GetNonManifoldPositions() = 0;
  // Takes the same type as SetInputSpecIndices, so exchanging the two calls still compiles.
  virtual void SetInputSpecIndicesPointer(const DRXRawCollint& pointer) = 0;
  virtual void SetInputSpecIndices(const DRXRawCollint& indices) = 0;
  virtual DRXRawCollint& GetInputSpecIndicesPointer() = 0;
  virtual DRXRawCollint& GetInputSpecIndices() = 0;
};
DRX_DECLARE_HANDLE(BLXIAssembleShellsOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXIAssembleShellsOperator : public DRXExtension<BLXIAssembleShellsOperator> {
 public:
  using DRXExtension<BLXIAssembleShellsOperator>::DRXExtension;

  // The operator's method has to return a reference too. If it returned the list by value this
  // would not compile, because a non-const reference cannot bind to a temporary.
  DRXListValBLXBody_var& GetSurfaces() override { return Impl_()->GetSurfaces(); }
  void SetSurfaces(const DRXListValBLXBody_var& bodies) override { Impl_()->SetSurfaces(bodies); }
  // Impl is matched by method name and needs no common base with this interface. A missing method
  // shows up as a compile error when the tie is instantiated for that class.
  void SetModelResolution(double resolution) override { Impl_()->SetModelResolution(resolution); }
  double GetModelResolution() override { return Impl_()->GetModelResolution(); }
  void SetEdgesNonManifoldPermitted(unsigned char permitted) override {
    Impl_()->SetEdgesNonManifoldPermitted(permitted);
  }
  unsigned char GetEdgesNonManifoldPermitted() override { return Impl_()->GetEdgesNonManifoldPermitted(); }
  void SetVerticesNonManifoldPermitted(unsigned char permitted) override {
    Impl_()->SetVerticesNonManifoldPermitted(permitted);
  }
  unsigned char GetVerticesNonManifoldPermitted() override { return Impl_()->GetVerticesNonManifoldPermitted(); }
  void SetNumberOfCheckPoints(int count) override { Impl_()->SetNumberOfCheckPoints(count); }
  int GetNumberOfCheckPoints() override { return Impl_()->GetNumberOfCheckPoints(); }
  void SetNumberOfResultShells(int count) override { Impl_()->SetNumberOfResultShells(count); }
  int GetNumberOfResultShells() override { return Impl_()->GetNumberOfResultShells(); }
  void SetShellNormalFootPoints(const DRXListValDRXMathPoint& points) override {
    Impl_()->SetShellNormalFootPoints(points);
  }
  DRXListValDRXMathPoint& GetShellNormalFootPoints() override { return Impl_()->GetShellNormalFootPoints(); }
  void SetShellNormalDirections(const DRXListValDRXMathDirection& directions) override {
    Impl_()->SetShellNormalDirections(directions);
  }
  DRXListValDRXMathDirection& GetShellNormalDirections() override { return Impl_()->GetShellNormalDirections(); }
  void SetNonManifoldPositions(const DRXListValDRXMathPoint& points) override {
    Impl_()->SetNonManifoldPositions(points);
  }
  DRXListValDRXMathPoint& GetNonManifoldPositions() override { return Impl_()->GetNonManifoldPositions(); }
  void SetInputSpecIndicesPointer(const DRXRawCollint& pointer) override {
    Impl_()->SetInputSpecIndicesPointer(pointer);
  }
  void SetInputSpecIndices(const DRXRawCollint& indices) override { Impl_()->SetInputSpecIndices(indices); }
  DRXRawCollint& GetInputSpecIndicesPointer() override { return Impl_()->GetInputSpecIndicesPointer(); }
  DRXRawCollint& GetInputSpecIndices() override { return Impl_()->GetInputSpecIndices(); }

 private:
  // The cast is unchecked, so the tie must be attached to an object that really is an Impl;
  // another class would give undefined behaviour. The base class does not depend on Impl, which is
  // why GetExtendedObject() is found without this->.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
