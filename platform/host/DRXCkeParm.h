// The host's knowledge parameters: typed, named values with units, an optional
// manipulator (range and steps) and a hidden state, the parameter dictionary
// of types and magnitudes, and the factories that make them (one per part, and
// a volatile one for values that belong to no part).
//
// Choices callers rely on:
// - Values are held in SI units: lengths in m, angles in rad, areas in m²;
//   dimensionless reals as given.
// - The length reading (GetLengthValue) of a length parameter is its value in
//   mm; of any other parameter the stored value. The real reading
//   (GetRealValue) is always the stored value.
// - Value text: "%g" of the value in display units followed by the unit:
//   lengths "mm", angles "deg", areas "mm2"; other reals no unit ("C" locale).
// - Non-finite values are refused (SetValue answers E_FAIL, the value stays;
//   factories make no parameter).
// - DRXEpsilon, the tolerance of equal values in system units, is 1e-10.
// - DRXFunctionEpsilon, the tolerance under which two abscissae of a function
//   of one variable count as one (curve parameters given as relative lengths
//   in [0, 1], for example), is 1e-9.
// - Manipulator range codes: 0 no bound, 3 a bound the value may reach, 4 a
//   bound the value stays away from; other codes are held as given.
#pragma once

#include <string>
#include <vector>

#include "DRXBaseUnknown.h"
#include "DRXHostExport.h"

#define DRX_GUID(name, text) DRX_HOST_API DRX_GUID_DECLARE(name, text)
#include "DRXCkeParmIdentifiers.def"
#undef DRX_GUID

inline constexpr double DRXEpsilon = 1.0e-10;
inline constexpr double DRXFunctionEpsilon = 1.0e-9;

// A type of the dictionary: a name and the type it is a kind of.
class DRX_HOST_API DRXCkeType {
 public:
  DRXCkeType(std::string name, const DRXCkeType* base) : name_(std::move(name)), base_(base) {}
  const std::string& GetName() const noexcept { return name_; }
  // True for this type and every type derived from it.
  bool IsAKindOf(const DRXCkeType* other) const noexcept;

 private:
  std::string name_;
  const DRXCkeType* base_;
};

// The parameter dictionary: the real, length and angle types, and the
// magnitudes ("DIMENSIONLESS", "AREA") as kinds of the magnitude type.
class DRX_HOST_API DRXCkeParmDictionary {
 public:
  // The process's dictionary; null while the test switch takes it away.
  static DRXCkeParmDictionary* Get();
  const DRXCkeType* GetRealType() const noexcept { return &real_; }
  const DRXCkeType* GetLengthType() const noexcept { return &length_; }
  const DRXCkeType* GetAngleType() const noexcept { return &angle_; }
  const DRXCkeType* GetMagnitudeType() const noexcept { return &magnitude_; }
  // The magnitude of that name, or null.
  const DRXCkeType* FindMagnitude(const char* name) const noexcept;
  // The type of that name (any of the above), or null.
  const DRXCkeType* FindType(const std::string& name) const noexcept;

 private:
  DRXCkeParmDictionary();
  DRXCkeType real_, length_, angle_, magnitude_, dimensionless_, area_;
};

// Range and steps of a parameter.
class DRX_HOST_API DRXCkeParmManipulator : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXCkeParmManipulator)
 public:
  DRXCkeParmManipulator() = default;
  // Refused (E_FAIL, unchanged) for non-finite bounds.
  HRESULT SetRange(double low, int lowCode, double high, int highCode);
  void GetRange(double& low, int& lowCode, double& high, int& highCode) const;
  // Adds a step to the list (when missing) and makes it the current step;
  // refused for a non-finite step.
  HRESULT SetStep(double step);
  // Makes a step the current one (added to the list when missing).
  HRESULT SetCurrentStep(double step) { return SetStep(step); }
  bool HasStep() const noexcept { return !steps_.empty(); }
  double GetCurrentStep() const noexcept { return current_; }
  const std::vector<double>& GetSteps() const noexcept { return steps_; }
  bool HasStepInList(double step) const noexcept;

 private:
  double low_ = 0.0, high_ = 0.0;
  int lowCode_ = 0, highCode_ = 0;
  std::vector<double> steps_;
  double current_ = 0.0;
};
DRX_DECLARE_HANDLE(DRXCkeParmManipulator)

class DRX_HOST_API DRXCkeParm : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXCkeParm)
 public:
  DRXCkeParm(const DRXCkeType* type, std::string name, double value);
  const DRXCkeType* GetType() const noexcept { return type_; }
  const std::string& GetName() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  double GetValue() const noexcept { return value_; }
  // E_FAIL (value unchanged) for a non-finite value.
  HRESULT SetValue(double value);
  double GetLengthValue() const noexcept;
  double GetRealValue() const noexcept { return value_; }
  std::string GetValueText() const;
  bool IsHidden() const noexcept { return hidden_; }
  void SetHidden(bool hidden) noexcept { hidden_ = hidden; }
  DRXCkeParmManipulator* GetManipulator() const noexcept { return manipulator_.get(); }
  void SetManipulator(DRXCkeParmManipulator* manipulator) { manipulator_ = manipulator; }

 private:
  const DRXCkeType* type_;
  std::string name_;
  double value_;
  bool hidden_ = false;
  DRXCkeParmManipulator_var manipulator_;
};
DRX_DECLARE_HANDLE(DRXCkeParm)

class DRX_HOST_API DRXCkeParmFactory : public DRXBaseUnknown {
  DRX_DECLARE_CLASS(DRXCkeParmFactory)
 public:
  DRXCkeParmFactory() = default;
  // New parameters (one reference for the caller) or null: no dictionary, a
  // non-finite value, a null magnitude, or the test switch.
  DRXCkeParm* CreateLength(const std::string& name, double metres);
  DRXCkeParm* CreateAngle(const std::string& name, double radians);
  DRXCkeParm* CreateReal(const std::string& name, double value);
  DRXCkeParm* CreateDimension(const std::string& name, double value, const DRXCkeType* magnitude);
  // A parameter of a named type (as written in files), or null.
  DRXCkeParm* CreateOfType(const std::string& typeName, const std::string& name, double value);
  DRXCkeParmManipulator* CreateManipulator();
  // A copy of value, type, name and hidden state (no manipulator); `flag` is
  // accepted for the host's signature.
  DRXCkeParm* Copy(const DRXCkeParm* parameter, bool flag);
};
DRX_DECLARE_HANDLE(DRXCkeParmFactory)

// The volatile factory (for values that belong to no part), or null while the
// test switch says so (no reference for the caller).
DRX_HOST_API DRXCkeParmFactory* DRXGetVolatileParmFactory();

// Test switches: the next call at the point fails once.
enum class DRXCkeFailPoint { VolatileFactory, CreateParm, CreateManipulator, Dictionary, Count };
DRX_HOST_API void DRXCkeFailNext(DRXCkeFailPoint point);
DRX_HOST_API void DRXCkeClearFailures();
