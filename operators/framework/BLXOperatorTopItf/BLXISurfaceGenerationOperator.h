// BLXISurfaceGenerationOperator: operation interface of the surface generation operation
// (interface identifier IID_BLXISurfaceGenerationOperator, component CLSID_BLXFactoryAccessKorSurfaceGeneration;
// served by the operator module BLXCLAKorSurfaceGeneration), and its tie template
// TIEBLXISurfaceGenerationOperator, the view that forwards every method to the same-named
// method of the operator object. Twenty-eight methods: a getter and a setter for each input.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

// Carries the settings of a surface generation from a caller to the operator object that does the
// work. The caller holds the abstract interface and fills it through the setters, without needing
// the operator's own class; the tie view derives from the interface, passes each call on to that
// object and declares no fields itself. The settings therefore belong to the operator object, and
// two views of one object reach the same values. The order of the pure virtual methods is part of
// the binary contract between callers and operator modules, so existing methods must keep their
// place.
class BLX_OPERATOR_TOP_ITF_API BLXISurfaceGenerationOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceGenerationOperator)

 public:
  // 1 an automatic patch over all points in a plane, 2 a patch over a
  // polygonal region; any other value generates nothing.
  enum GenerationTypeValues : int { AutomaticPatch = 1, RegionPatch = 2 };
  // Representation of the result: 1 Bezier, 2 B-spline, 3 tessellated mesh.
  enum SurfaceTypeValues : int { Bezier = 1, BSpline = 2, Mesh = 3 };

  // The getter hands out a modifiable reference, so a caller can change the list in place without
  // going through SetObjects. Code in an operator cannot rely on the setter to notice a change.
  virtual DRXListValBLXBody_var& GetObjects() = 0;
  virtual void SetObjects(const DRXListValBLXBody_var& objects) = 0;
  virtual BLXISurfaceGenerationOperator::GenerationTypeValues GetGenerationType() = 0;
  // The enumeration has a fixed int base, so a value that is not listed, such as 3, can still be
  // passed and reaches the operator unchanged.
  virtual void SetGenerationType(BLXISurfaceGenerationOperator::GenerationTypeValues type) = 0;
  virtual BLXISurfaceGenerationOperator::SurfaceTypeValues GetSurfaceType() = 0;
  virtual void SetSurfaceType(BLXISurfaceGenerationOperator::SurfaceTypeValues type) = 0;
  virtual int GetOrder() = 0;
  virtual void SetOrder(int order) = 0;
  virtual int GetSegments() = 0;
  virtual void SetSegments(int segments) = 0;
  virtual unsigned char GetDoSmoothing() = 0;
  virtual void SetDoSmoothing(unsigned char flag) = 0;
  virtual double GetSmoothingFactor() = 0;
  virtual void SetSmoothingFactor(double factor) = 0;
  virtual double GetTolerance() = 0;
  virtual void SetTolerance(double tolerance) = 0;
  virtual unsigned char GetUseRelativeTolerance() = 0;
  virtual void SetUseRelativeTolerance(unsigned char flag) = 0;
  virtual int GetRelativeTolerance() = 0;
  // The relative tolerance is a whole number, whereas the plain tolerance is a double. A
  // fractional argument loses its fraction in the implicit conversion: SetRelativeTolerance(0.5)
  // passes 0.
  virtual void SetRelativeTolerance(int tolerance) = 0;
  virtual const DRXListValDRXMathPoint& GetPlanePositions() = 0;
  // Setter and getter differ in form for the three geometry lists: the setter takes a pointer to a
  // modifiable list, the getter lends a read-only reference. A reference has no null state, so a
  // getter cannot report a missing list as null.
  virtual void SetPlanePositions(DRXListValDRXMathPoint* positions) = 0;
  virtual const DRXListValDRXMathVector& GetPlaneVectors() = 0;
  virtual void SetPlaneVectors(DRXListValDRXMathVector* vectors) = 0;
  virtual const DRXListValDRXMathPoint& GetRegionPoints() = 0;
  virtual void SetRegionPoints(DRXListValDRXMathPoint* points) = 0;
  virtual unsigned char GetProjectInPlane() = 0;
  virtual void SetProjectInPlane(unsigned char flag) = 0;
};
DRX_DECLARE_HANDLE(BLXISurfaceGenerationOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXISurfaceGenerationOperator : public DRXExtension<BLXISurfaceGenerationOperator> {
 public:
  using DRXExtension<BLXISurfaceGenerationOperator>::DRXExtension;

  // The forwarded names and signatures are what the template demands of Impl. Impl need not derive
  // from the interface, but a method it lacks is a compile error once the view is instantiated.
  DRXListValBLXBody_var& GetObjects() override { return Impl_()->GetObjects(); }
  void SetObjects(const DRXListValBLXBody_var& objects) override { Impl_()->SetObjects(objects); }
  BLXISurfaceGenerationOperator::GenerationTypeValues GetGenerationType() override {
    return Impl_()->GetGenerationType();
  }
  void SetGenerationType(BLXISurfaceGenerationOperator::GenerationTypeValues type) override {
    Impl_()->SetGenerationType(type);
  }
  BLXISurfaceGenerationOperator::SurfaceTypeValues GetSurfaceType() override { return Impl_()->GetSurfaceType(); }
  void SetSurfaceType(BLXISurfaceGenerationOperator::SurfaceTypeValues type) override { Impl_()->SetSurfaceType(type); }
  int GetOrder() override { return Impl_()->GetOrder(); }
  void SetOrder(int order) override { Impl_()->SetOrder(order); }
  int GetSegments() override { return Impl_()->GetSegments(); }
  void SetSegments(int segments) override { Impl_()->SetSegments(segments); }
  unsigned char GetDoSmoothing() override { return Impl_()->GetDoSmoothing(); }
  void SetDoSmoothing(unsigned char flag) override { Impl_()->SetDoSmoothing(flag); }
  double GetSmoothingFactor() override { return Impl_()->GetSmoothingFactor(); }
  void SetSmoothingFactor(double factor) override { Impl_()->SetSmoothingFactor(factor); }
  double GetTolerance() override { return Impl_()->GetTolerance(); }
  void SetTolerance(double tolerance) override { Impl_()->SetTolerance(tolerance); }
  unsigned char GetUseRelativeTolerance() override { return Impl_()->GetUseRelativeTolerance(); }
  void SetUseRelativeTolerance(unsigned char flag) override { Impl_()->SetUseRelativeTolerance(flag); }
  int GetRelativeTolerance() override { return Impl_()->GetRelativeTolerance(); }
  void SetRelativeTolerance(int tolerance) override { Impl_()->SetRelativeTolerance(tolerance); }
  // Impl's getter has to return a reference to a list that outlives the call. If it returned the
  // list by value, the reference passed on here would refer to a temporary that is gone when the
  // caller reads it.
  const DRXListValDRXMathPoint& GetPlanePositions() override { return Impl_()->GetPlanePositions(); }
  void SetPlanePositions(DRXListValDRXMathPoint* positions) override { Impl_()->SetPlanePositions(positions); }
  const DRXListValDRXMathVector& GetPlaneVectors() override { return Impl_()->GetPlaneVectors(); }
  void SetPlaneVectors(DRXListValDRXMathVector* vectors) override { Impl_()->SetPlaneVectors(vectors); }
  const DRXListValDRXMathPoint& GetRegionPoints() override { return Impl_()->GetRegionPoints(); }
  void SetRegionPoints(DRXListValDRXMathPoint* points) override { Impl_()->SetRegionPoints(points); }
  unsigned char GetProjectInPlane() override { return Impl_()->GetProjectInPlane(); }
  void SetProjectInPlane(unsigned char flag) override { Impl_()->SetProjectInPlane(flag); }

 private:
  // The cast is not checked at run time, so the view must be created on an object that really is
  // an Impl; with another class every forwarded call would be undefined behaviour.
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
