// BLXISurfaceConversionOperator: operation interface of the surface conversion operation
// (interface identifier IID_BLXISurfaceConversionOperator, component CLSID_BLXFactoryAccessKorSurfaceConversion;
// served by the operator module BLXCLAKorSurfaceConversion), and its tie template
// TIEBLXISurfaceConversionOperator, the view that forwards every method to the
// operator object. Four getter and setter pairs, getter first.
//
// Lists: the output lists belong to the operator (a setter takes the list
// over, the getters lend them).
#pragma once

#include "BLXBody.h"
#include "BLXOperatorIdentifiers.h"
#include "BLXOperatorTopItfExport.h"
#include "DRXBaseUnknown.h"
#include "DRXCollections.h"
#include "DRXMath.h"

class BLX_OPERATOR_TOP_ITF_API BLXISurfaceConversionOperator : public DRXBaseUnknown {
  DRX_DECLARE_INTERFACE(BLXISurfaceConversionOperator)

 public:
  // The body whose shells are converted.
  virtual BLXBody_var& GetPrepareSurfaces() = 0;
  virtual void SetPrepareSurfaces(const BLXBody_var& body) = 0;
  virtual double GetModelResolution() = 0;
  virtual void SetModelResolution(double resolution) = 0;
  // Outputs: the largest deviation and its position (one entry each).
  virtual DRXRawColldouble* GetDeviationList() = 0;
  virtual void SetDeviationList(DRXRawColldouble* list) = 0;
  virtual DRXListValDRXMathPoint* GetDeviationPositionList() = 0;
  virtual void SetDeviationPositionList(DRXListValDRXMathPoint* list) = 0;
};
DRX_DECLARE_HANDLE(BLXISurfaceConversionOperator)

template <class Impl>
class TIEBLXISurfaceConversionOperator : public DRXExtension<BLXISurfaceConversionOperator> {
 public:
  using DRXExtension<BLXISurfaceConversionOperator>::DRXExtension;

  BLXBody_var& GetPrepareSurfaces() override { return Impl_()->GetPrepareSurfaces(); }
  void SetPrepareSurfaces(const BLXBody_var& body) override { Impl_()->SetPrepareSurfaces(body); }
  double GetModelResolution() override { return Impl_()->GetModelResolution(); }
  void SetModelResolution(double resolution) override { Impl_()->SetModelResolution(resolution); }
  DRXRawColldouble* GetDeviationList() override { return Impl_()->GetDeviationList(); }
  void SetDeviationList(DRXRawColldouble* list) override { Impl_()->SetDeviationList(list); }
  DRXListValDRXMathPoint* GetDeviationPositionList() override { return Impl_()->GetDeviationPositionList(); }
  void SetDeviationPositionList(DRXListValDRXMathPoint* list) override { Impl_()->SetDeviationPositionList(list); }

 private:
  Impl* Impl_() const { return static_cast<Impl*>(GetExtendedObject()); }
};
