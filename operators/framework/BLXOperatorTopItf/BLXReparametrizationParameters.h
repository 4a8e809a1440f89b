// BLXReparametrizationParameters: how curves of an approximated result are
// reparametrized (part of the approximation parameters of every operator).
#ifndef BLXReparametrizationParameters_H
#define BLXReparametrizationParameters_H

class BLXReparametrizationParameters {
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
  virtual ~BLXReparametrizationParameters();

  ReparametrizationMode GetReparametrizationMode() const { return _reparametrizationMode; }
  void SetReparametrizationMode(ReparametrizationMode mode) { _reparametrizationMode = mode; }
  bool GetEachDiscontIsAFixPoint() const { return _eachDiscontIsAFixPoint; }
  void SetEachDiscontIsAFixPoint(bool value) { _eachDiscontIsAFixPoint = value; }
  double GetApproxTol() const { return _approxTol; }
  void SetApproxTol(double tolerance) { _approxTol = tolerance; }
  Continuity GetContinuity() const { return _continuity; }
  void SetContinuity(Continuity continuity) { _continuity = continuity; }
  Algorithm GetAlgorithm() const { return _algorithm; }
  void SetAlgorithm(Algorithm algorithm) { _algorithm = algorithm; }
  MappingType GetMappingType() const { return _mappingType; }
  void SetMappingType(MappingType type) { _mappingType = type; }
  ParameterType GetParameterType() const { return _parameterType; }
  void SetParameterType(ParameterType type) { _parameterType = type; }

 private:
  ReparametrizationMode _reparametrizationMode = 0;
  bool _eachDiscontIsAFixPoint = true;
  double _approxTol = 0.0;
  Continuity _continuity = 0;
  Algorithm _algorithm = 1;
  MappingType _mappingType = 0;
  ParameterType _parameterType = 0;
};

#endif
