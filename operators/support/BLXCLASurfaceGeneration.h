// BLXCLASurfaceGeneration: the input/output class of the surface-generation
// operator: the bodies the surface passes through, the kind of generation
// (automatic patch in a plane, region patch), the representation and order
// of the result, the fitting tolerances and smoothing, the plane positions
// and vectors, the region polygon, and the input test before a run (Check).
#pragma once

#include "BLXBody.h"
#include "BLXISurfaceGenerationOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLASurfaceGeneration : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLASurfaceGeneration)
 public:
  ~BLXCLASurfaceGeneration() override;

  // The bodies whose geometry the surface passes through. Default empty.
  DRXListValBLXBody_var& GetObjects() { return objects_; }
  void SetObjects(const DRXListValBLXBody_var& objects) { objects_ = objects; }
  // Default 1 (automatic patch).
  BLXISurfaceGenerationOperator::GenerationTypeValues GetGenerationType() { return generationType_; }
  void SetGenerationType(BLXISurfaceGenerationOperator::GenerationTypeValues type) { generationType_ = type; }
  // Default 1 (Bezier).
  BLXISurfaceGenerationOperator::SurfaceTypeValues GetSurfaceType() { return surfaceType_; }
  void SetSurfaceType(BLXISurfaceGenerationOperator::SurfaceTypeValues type) { surfaceType_ = type; }
  // Order of the result (degree + 1). Default 2.
  int GetOrder() { return order_; }
  void SetOrder(int order) { order_ = order; }
  // Kept for the interface; the generation does not use it. Default 1.
  int GetSegments() { return segments_; }
  void SetSegments(int segments) { segments_ = segments; }
  // Smoothing on for any non-zero value. Default 0.
  unsigned char GetDoSmoothing() { return doSmoothing_; }
  void SetDoSmoothing(unsigned char flag) { doSmoothing_ = flag; }
  // Smoothing weight, used only with smoothing on. Default 0.0.
  double GetSmoothingFactor() { return smoothingFactor_; }
  void SetSmoothingFactor(double factor) { smoothingFactor_ = factor; }
  // Absolute fitting tolerance. Default 0.1.
  double GetTolerance() { return tolerance_; }
  void SetTolerance(double tolerance) { tolerance_ = tolerance; }
  // The relative tolerance counts only when this flag is exactly 1. Default 0.
  unsigned char GetUseRelativeTolerance() { return useRelativeTolerance_; }
  void SetUseRelativeTolerance(unsigned char flag) { useRelativeTolerance_ = flag; }
  // Default 1.
  int GetRelativeTolerance() { return relativeTolerance_; }
  void SetRelativeTolerance(int tolerance) { relativeTolerance_ = tolerance; }
  // The list setters copy the list they are given (the caller keeps it); a
  // null pointer empties the list. Default empty.
  const DRXListValDRXMathPoint& GetPlanePositions() { return planePositions_; }
  void SetPlanePositions(DRXListValDRXMathPoint* positions);
  const DRXListValDRXMathVector& GetPlaneVectors() { return planeVectors_; }
  void SetPlaneVectors(DRXListValDRXMathVector* vectors);
  const DRXListValDRXMathPoint& GetRegionPoints() { return regionPoints_; }
  void SetRegionPoints(DRXListValDRXMathPoint* points);
  // Projection into the region's plane counts only when exactly 1. Default 0.
  unsigned char GetProjectInPlane() { return projectInPlane_; }
  void SetProjectInPlane(unsigned char flag) { projectInPlane_ = flag; }

  // 0 when the inputs can be handed to the generation, else 2
  // (BLXOperatorState::UnusableInput): an order below 2 or above the
  // kernel's highest order; a tolerance that is not finite or negative; a
  // smoothing factor that is not finite or negative while smoothing is on; a
  // plane position, plane vector or region point that is not finite; for a
  // region patch, no plane position, no plane vector or a first plane vector
  // of length zero (the region's plane needs both).
  int Check() const;

 protected:
  BLXCLASurfaceGeneration();

 private:
  DRXListValBLXBody_var objects_;
  BLXISurfaceGenerationOperator::GenerationTypeValues generationType_ = BLXISurfaceGenerationOperator::AutomaticPatch;
  BLXISurfaceGenerationOperator::SurfaceTypeValues surfaceType_ = BLXISurfaceGenerationOperator::Bezier;
  int order_ = 2;
  int segments_ = 1;
  unsigned char doSmoothing_ = 0;
  double smoothingFactor_ = 0.0;
  double tolerance_ = 0.1;
  unsigned char useRelativeTolerance_ = 0;
  int relativeTolerance_ = 1;
  DRXListValDRXMathPoint planePositions_;
  DRXListValDRXMathVector planeVectors_;
  DRXListValDRXMathPoint regionPoints_;
  unsigned char projectInPlane_ = 0;
};
