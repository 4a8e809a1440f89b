// BLXCLAAdjust: the input/output class of the adjust operator: the bodies to
// move, the location pairs (fitting and image points, each a body holding
// one vertex), the kinds of motion allowed and compensation, and the input
// test before a run (Check).
#pragma once

#include "BLXBody.h"
#include "BLXIAdjustOperator.h"
#include "BLXOperatorStates.h"
#include "BLXOperatorSupportExport.h"
#include "BLXTopOperator.h"
#include "DRXCollections.h"

class BLX_OPERATOR_SUPPORT_API BLXCLAAdjust : public BLXTopOperator {
  DRX_DECLARE_CLASS(BLXCLAAdjust)
 public:
  ~BLXCLAAdjust() override;

  // The bodies to move. Default empty.
  DRXListValBLXBody_var& GetBodiesToAdjust() { return bodies_; }
  void SetBodiesToAdjust(const DRXListValBLXBody_var& bodies) { bodies_ = bodies; }
  // The location pairs: entry i of both lists forms pair i. Default empty.
  void SetLocationsToAdjust(const DRXListValBLXBody_var& fitting, const DRXListValBLXBody_var& image) {
    fitting_ = fitting;
    image_ = image;
  }
  DRXListValBLXBody_var& GetLocationFittingPointsToAdjust() { return fitting_; }
  DRXListValBLXBody_var& GetLocationImagePointsToAdjust() { return image_; }
  // Each flag counts as set only when it is exactly 1. Default 0.
  void SetTranslationFlag(unsigned char flag) { translation_ = flag; }
  unsigned char GetTranslationFlag() { return translation_; }
  void SetRotationFlag(unsigned char flag) { rotation_ = flag; }
  unsigned char GetRotationFlag() { return rotation_; }
  void SetScaleFlag(unsigned char flag) { scale_ = flag; }
  unsigned char GetScaleFlag() { return scale_; }
  void SetCompensationFlag(unsigned char flag) { compensation_ = flag; }
  unsigned char GetCompensationFlag() { return compensation_; }

  // 0; 2 (BLXOperatorState::UnusableInput) when the image list is shorter
  // than the fitting list (the pairs are read by index).
  int Check() const;

 protected:
  BLXCLAAdjust();

 private:
  DRXListValBLXBody_var bodies_;
  DRXListValBLXBody_var fitting_;
  DRXListValBLXBody_var image_;
  unsigned char translation_ = 0;
  unsigned char rotation_ = 0;
  unsigned char scale_ = 0;
  unsigned char compensation_ = 0;
};
