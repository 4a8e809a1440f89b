// BLXIAdjustOperator: operation interface of the adjust operation
// (interface identifier IID_BLXIAdjustOperator, component CLSID_BLXFactoryAccessKorAdjust;
// served by the operator module BLXCLAKorAdjust), and its tie template
// TIEBLXIAdjustOperator, the view that forwards every method to the
// same-named method of the operator object. Thirteen methods.
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"

class BLX_OPERATOR_TOP_ITF_API BLXIAdjustOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXIAdjustOperator)

 public:
  // The bodies to move.
  virtual void SetBodiesToAdjust(const DRXListValBLXBody_var& bodies) = 0;
  virtual DRXListValBLXBody_var& GetBodiesToAdjust() = 0;
  // The location pairs: fitting and image points, each a body of one vertex.
  virtual void SetLocationsToAdjust(const DRXListValBLXBody_var& fitting, const DRXListValBLXBody_var& image) = 0;
  virtual DRXListValBLXBody_var& GetLocationFittingPointsToAdjust() = 0;
  virtual DRXListValBLXBody_var& GetLocationImagePointsToAdjust() = 0;
  // Motion kinds allowed and compensation: set only when exactly 1.
  virtual void SetTranslationFlag(unsigned char flag) = 0;
  virtual unsigned char GetTranslationFlag() = 0;
  virtual void SetRotationFlag(unsigned char flag) = 0;
  virtual unsigned char GetRotationFlag() = 0;
  virtual void SetScaleFlag(unsigned char flag) = 0;
  virtual unsigned char GetScaleFlag() = 0;
  virtual void SetCompensationFlag(unsigned char flag) = 0;
  virtual unsigned char GetCompensationFlag() = 0;
};
DRX_DECLARE_HANDLE(BLXIAdjustOperator)

// The operation-interface view of an operator object of class Impl.
template <class Impl>
class TIEBLXIAdjustOperator : public DRXExtension<BLXIAdjustOperator> {
 public:
  using DRXExtension<BLXIAdjustOperator>::DRXExtension;

  void SetBodiesToAdjust(const DRXListValBLXBody_var& bodies) override { Impl_()->SetBodiesToAdjust(bodies); }
  DRXListValBLXBody_var& GetBodiesToAdjust() override { return Impl_()->GetBodiesToAdjust(); }
  void SetLocationsToAdjust(const DRXListValBLXBody_var& fitting, const DRXListValBLXBody_var& image) override {
    Impl_()->SetLocationsToAdjust(fitting, image);
  }
  DRXListValBLXBody_var& GetLocationFittingPointsToAdjust() override {
    return Impl_()->GetLocationFittingPointsToAdjust();
  }
  DRXListValBLXBody_var& GetLocationImagePointsToAdjust() override { return Impl_()->GetLocationImagePointsToAdjust(); }
  void SetTranslationFlag(unsigned char flag) override { Impl_()->SetTranslationFlag(flag); }
  unsigned char GetTranslationFlag() override { return Impl_()->GetTranslationFlag(); }
  void SetRotationFlag(unsigned char flag) override { Impl_()->SetRotationFlag(flag); }
  unsigned char GetRotationFlag() override { return Impl_()->GetRotationFlag(); }
  void SetScaleFlag(unsigned char flag) override { Impl_()->SetScaleFlag(flag); }
  unsigned char GetScaleFlag() override { return Impl_()->GetScaleFlag(); }
  void SetCompensationFlag(unsigned char flag) override { Impl_()->SetCompensationFlag(flag); }
  unsigned char GetCompensationFlag() override { return Impl_()->GetCompensationFlag(); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
