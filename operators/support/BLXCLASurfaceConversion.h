// BLXCLASurfaceConversion: the input/output class of the surface-conversion
// operator. Inputs: the body whose shells are converted and the model
// resolution. Outputs of a run: the largest deviation and its position, one
// value each in their lists.
//
// Ownership: the output lists belong to the operator: a setter takes the list
// handed to it over and deletes the one held before (unless it is the same);
// the getters lend them. The lists go with the operator.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_SUPPORT_API BLXCLASurfaceConversion : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLASurfaceConversion)
 public:
  ~BLXCLASurfaceConversion() override;

  // Inputs (defaults in brackets).
  BLXBody_var& GetPrepareSurfaces() { return body_; }  // [null]
  void SetPrepareSurfaces(const BLXBody_var& body) { body_ = body; }
  double GetModelResolution() const { return resolution_; }  // [0.0]
  void SetModelResolution(double resolution) { resolution_ = resolution; }
  // The resolution a run works with: the model resolution, or 0 when it is
  // negative or not finite.
  double GetUsableModelResolution() const;

  // Outputs of a run that reaches its result body. [null]
  DRXRawColldouble* GetDeviationList() const { return deviations_; }
  void SetDeviationList(DRXRawColldouble* list);
  DRXListValDRXMathPoint* GetDeviationPositionList() const { return positions_; }
  void SetDeviationPositionList(DRXListValDRXMathPoint* list);

  // Input test of a run: 0, or 2 (BLXOperatorState::UnusableInput) when the
  // body is missing or was disposed of. A model resolution that is negative
  // or not finite is no refusal: the run takes it as 0.
  int Check() const;

 protected:
  BLXCLASurfaceConversion();

 private:
  BLXBody_var body_;
  double resolution_ = 0.0;
  DRXRawColldouble* deviations_ = nullptr;
  DRXListValDRXMathPoint* positions_ = nullptr;
};
