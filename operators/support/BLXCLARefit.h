// BLXCLARefit: the input/output class of the refit operator: its inputs and
// outputs with their defaults (the comments give them), and the input test
// before a run (Check).
#pragma once

#include "BLXBody.h"
#include "BLXIRefitOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLARefit : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLARefit)
 public:
  // Edge and vertex tolerance of the geometry exchange when none is set.
  static constexpr double kDefaultModelResolution = 0.001;

  ~BLXCLARefit() override;

  // The bodies whose shells are refitted. Default empty.
  DRXListValBLXBody_var& GetListObjects() { return objects_; }
  void SetListObjects(const DRXListValBLXBody_var& bodies) { objects_ = bodies; }
  // The supports, one projection target each. Default empty.
  DRXListValBLXBody_var& GetListSupport() { return supports_; }
  void SetListSupport(const DRXListValBLXBody_var& bodies) { supports_ = bodies; }
  // The boundary edges whose continuities are given. Default empty.
  DRXListValBLXBody_var& GetBoundaryEdges() { return edges_; }
  void SetBoundaryEdges(const DRXListValBLXBody_var& bodies) { edges_ = bodies; }
  // 0 normal projection (default), 1 view direction, 2 direction of a curve or plane.
  int GetProjectionType() { return projectionType_; }
  void SetProjectionType(int type) { projectionType_ = type; }
  // Kept only. Default 0.
  int GetRefitType() { return refitType_; }
  void SetRefitType(int type) { refitType_ = type; }
  // Projection type 2: the curve or plane. Default null.
  BLXBody_var& GetProjectionDir() { return projectionDir_; }
  void SetProjectionDir(const BLXBody_var& body) { projectionDir_ = body; }
  // Projection type 1: the view direction (a zero vector projects along x). Default zero.
  DRXMathVector GetViewDirection() { return viewDirection_; }
  void SetViewDirection(const DRXMathVector& direction) { viewDirection_ = direction; }
  // Non-zero: projections farther than the maximum distance are dropped. Default 0.
  unsigned char GetUseMaxDist() { return useMaxDist_; }
  void SetUseMaxDist(unsigned char use) { useMaxDist_ = use; }
  // Default 0.
  double GetMaxDistValue() { return maxDist_; }
  void SetMaxDistValue(double distance) { maxDist_ = distance; }
  // Non-zero: the shells keep their topology. Default 0.
  unsigned char GetTopoCreationEnabled() { return topoCreation_; }
  void SetTopoCreationEnabled(unsigned char enabled) { topoCreation_ = enabled; }
  // Non-zero: each face's surface is cropped to the face first. Default 0.
  unsigned char GetUseCropResult() { return useCrop_; }
  void SetUseCropResult(unsigned char use) { useCrop_ = use; }
  // Non-zero: boundary conditions from the edge continuities. Default 0.
  unsigned char GetUseEdgeContinuities() { return useContinuities_; }
  void SetUseEdgeContinuities(unsigned char use) { useContinuities_ = use; }
  // One code per boundary-edge entity (1 position, 2 tangent, 3 curvature,
  // 4 change of curvature, anything else none). Default empty.
  DRXRawCollint& GetEdgeContinuities() { return continuities_; }
  void SetEdgeContinuities(const DRXRawCollint& codes) { continuities_ = codes; }
  // Output: the largest deviation from the supports (raised by a run, never
  // lowered) and its position. Default 0 at the origin.
  double GetSupportDevValue() { return supportDev_; }
  void SetSupportDevValue(double value) { supportDev_ = value; }
  DRXMathPoint GetSupportDevPosition() { return supportDevPosition_; }
  void SetSupportDevPosition(const DRXMathPoint& position) { supportDevPosition_ = position; }
  // Default kDefaultModelResolution.
  double GetModelResolution() { return modelResolution_; }
  void SetModelResolution(double resolution) { modelResolution_ = resolution; }

  // 0; 1 (BLXOperatorState::NoInput) without objects or without supports;
  // 2 for a projection type outside 0..2, a view direction that is not
  // finite, a maximum distance that is negative or not finite, a model
  // resolution that is negative or not finite.
  int Check() const;

 protected:
  BLXCLARefit();

 private:
  DRXListValBLXBody_var objects_;
  DRXListValBLXBody_var supports_;
  DRXListValBLXBody_var edges_;
  int projectionType_ = 0;
  int refitType_ = 0;
  BLXBody_var projectionDir_;
  DRXMathVector viewDirection_;
  unsigned char useMaxDist_ = 0;
  double maxDist_ = 0.0;
  unsigned char topoCreation_ = 0;
  unsigned char useCrop_ = 0;
  unsigned char useContinuities_ = 0;
  DRXRawCollint continuities_;
  double supportDev_ = 0.0;
  DRXMathPoint supportDevPosition_;
  double modelResolution_ = kDefaultModelResolution;
};
