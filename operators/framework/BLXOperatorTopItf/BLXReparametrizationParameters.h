// BLXReparametrizationParameters: how curves of an approximated result are
// reparametrized (part of the approximation parameters of every operator).
#pragma once

#include "BLXOperatorTopItfExport.h"

// Holds a small set of reparametrization settings as a plain value that can be copied freely. The
// setters store what they are given and the getters return it unchanged, with no checks and no
// links between fields. The five enumeration names are all aliases of int, so the compiler does
// not notice when a value meant for one setting is passed to another.
class BLX_OPERATOR_TOP_ITF_API BLXReparametrizationParameters {
 public:
  // Enumerations are handed on to the kernel's approximation unchanged.
  using ReparametrizationMode = int;
  using Continuity = int;
  using Algorithm = int;
  using MappingType = int;
  using ParameterType = int;

  BLXReparametrizationParameters() = default;
  BLXReparametrizationParameters(const BLXReparametrizationParameters&) = default;
  BLXReparametrizationParameters& operator=(const BLXReparametrizationParameters&) = default;
  // Virtual, so that deleting a derived object through a pointer to this class is well defined.
  virtual ~BLXReparametrizationParameters();

  ReparametrizationMode GetReparametrizationMode() const { return reparametrizationMode_; }
  void SetReparametrizationMode(ReparametrizationMode mode) { reparametrizationMode_ = mode; }
  bool GetEachDiscontIsAFixPoint() const { return eachDiscontIsAFixPoint_; }
  void SetEachDiscontIsAFixPoint(bool value) { eachDiscontIsAFixPoint_ = value; }
  double GetApproxTol() const { return approxTol_; }
  // Stored as given: a negative or NaN tolerance is not refused here.
  void SetApproxTol(double tolerance) { approxTol_ = tolerance; }
  Continuity GetContinuity() const { return continuity_; }
  void SetContinuity(Continuity continuity) { continuity_ = continuity; }
  Algorithm GetAlgorithm() const { return algorithm_; }
  void SetAlgorithm(Algorithm algorithm) { algorithm_ = algorithm; }
  MappingType GetMappingType() const { return mappingType_; }
  void SetMappingType(MappingType type) { mappingType_ = type; }
  ParameterType GetParameterType() const { return parameterType_; }
  void SetParameterType(ParameterType type) { parameterType_ = type; }

 private:
  // The initialisers are the only source of the defaults, and the defaulted copy operations pick
  // up a new field by themselves.
  ReparametrizationMode reparametrizationMode_ = 0;
  bool eachDiscontIsAFixPoint_ = true;
  double approxTol_ = 0.0;
  Continuity continuity_ = 0;
  Algorithm algorithm_ = 1;
  MappingType mappingType_ = 0;
  ParameterType parameterType_ = 0;
};
