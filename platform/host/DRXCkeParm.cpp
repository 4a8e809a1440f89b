// The host's knowledge parameters, their dictionary, manipulators and factories.
#include "DRXCkeParm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

// Builds parameters from one process-wide dictionary of types. The factory methods take a type
// from that dictionary, or from their caller or source parameter, and pass it to Make, which
// refuses a missing type or a non-finite value. A parameter keeps only a pointer to its type, so
// types are compared by address, and the unit readings fetch the dictionary again to choose a
// scale. One-shot failure switches are shared by all these paths, and whichever call reads a
// switch first uses it up.
#define DRX_GUID(name, text) DRX_HOST_API DRX_GUID_DEFINE(name, text)
#include "DRXCkeParmIdentifiers.def"
#undef DRX_GUID

DRX_IMPLEMENT_INTERFACE_CLASS(DRXCkeParm, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE_CLASS(DRXCkeParmFactory, DRXBaseUnknown)
DRX_IMPLEMENT_INTERFACE_CLASS(DRXCkeParmManipulator, DRXBaseUnknown)

namespace {
// Indexed by the enumerator's value, so Count has to stay the last enumerator.
bool g_fail[static_cast<int>(DRXCkeFailPoint::Count)] = {};

// Reading a switch also clears it, so call this once per attempt and only where a failure can
// really be reported.
bool Failing(DRXCkeFailPoint point) {
  bool& flag = g_fail[static_cast<int>(point)];
  const bool failing = flag;
  flag = false;
  return failing;
}

constexpr double kPi = 3.14159265358979323846;
}  // namespace

void DRXCkeFailNext(DRXCkeFailPoint point) {
  g_fail[static_cast<int>(point)] = true;
}
void DRXCkeClearFailures() {
  for (bool& flag : g_fail) flag = false;
}

// ---- types and dictionary

bool DRXCkeType::IsAKindOf(const DRXCkeType* other) const noexcept {
  // Walks from this type up through its bases by address; a null `other` matches nothing, because
  // the loop stops before comparing null.
  for (const DRXCkeType* t = this; t; t = t->base_)
    if (t == other) return true;
  return false;
}

DRXCkeParmDictionary::DRXCkeParmDictionary()
    : real_("Real", nullptr),
      length_("Length", nullptr),
      angle_("Angle", nullptr),
      magnitude_("Magnitude", nullptr),
      dimensionless_("DIMENSIONLESS", &magnitude_),
      area_("AREA", &magnitude_) {}

DRXCkeParmDictionary* DRXCkeParmDictionary::Get() {
  static DRXCkeParmDictionary dictionary;
  // The readings of a parameter also come through here, so GetLengthValue or GetValueText can use
  // up an armed Dictionary failure before a factory does.
  return Failing(DRXCkeFailPoint::Dictionary) ? nullptr : &dictionary;
}

// Finds only the two concrete magnitudes: "Magnitude" itself gives null here, while FindType finds
// it. The match is case-sensitive.
const DRXCkeType* DRXCkeParmDictionary::FindMagnitude(const char* name) const noexcept {
  if (!name) return nullptr;
  if (dimensionless_.GetName() == name) return &dimensionless_;
  if (area_.GetName() == name) return &area_;
  return nullptr;
}

const DRXCkeType* DRXCkeParmDictionary::FindType(const std::string& name) const noexcept {
  for (const DRXCkeType* t : {&real_, &length_, &angle_, &magnitude_, &dimensionless_, &area_})
    if (t->GetName() == name) return t;
  return nullptr;
}

// ---- manipulator

HRESULT DRXCkeParmManipulator::SetRange(double low, int lowCode, double high, int highCode) {
  // Both bounds are tested before the first assignment, so a refusal never leaves half of a new
  // range.
  if (!std::isfinite(low) || !std::isfinite(high)) return E_FAIL;
  low_ = low;
  high_ = high;
  lowCode_ = lowCode;
  highCode_ = highCode;
  return S_OK;
}

void DRXCkeParmManipulator::GetRange(double& low, int& lowCode, double& high, int& highCode) const {
  low = low_;
  lowCode = lowCode_;
  high = high_;
  highCode = highCode_;
}

bool DRXCkeParmManipulator::HasStepInList(double step) const noexcept {
  // Compares exactly, without DRXEpsilon: 0.1 + 0.2 and 0.3 count as two different steps.
  return std::find(steps_.begin(), steps_.end(), step) != steps_.end();
}

HRESULT DRXCkeParmManipulator::SetStep(double step) {
  if (!std::isfinite(step)) return E_FAIL;
  // Steps keep the order in which they were first added; choosing a listed one again only moves
  // the current step.
  if (!HasStepInList(step)) steps_.push_back(step);
  current_ = step;
  return S_OK;
}

// ---- parameter

DRXCkeParm::DRXCkeParm(const DRXCkeType* type, std::string name, double value)
    : type_(type), name_(std::move(name)), value_(value) {}

HRESULT DRXCkeParm::SetValue(double value) {
  if (!std::isfinite(value)) return E_FAIL;
  value_ = value;
  return S_OK;
}

double DRXCkeParm::GetLengthValue() const noexcept {
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  // A length of 0.025 reads as 25; without a dictionary or a type the stored value comes back
  // unscaled.
  return d && type_ && type_->IsAKindOf(d->GetLengthType()) ? value_ * 1000.0 : value_;
}

// Scales by type, then prints six significant digits: a length of 1.2345678 gives "1234.57mm", an
// angle of pi/2 "90deg" and an area of 0.0001 "100mm2". Without a dictionary the stored value is
// printed with no unit.
std::string DRXCkeParm::GetValueText() const {
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  double shown = value_;
  const char* unit = "";
  if (d && type_) {
    if (type_->IsAKindOf(d->GetLengthType())) {
      shown = value_ * 1000.0;
      unit = "mm";
    } else if (type_->IsAKindOf(d->GetAngleType())) {
      shown = value_ * 180.0 / kPi;
      unit = "deg";
    } else if (type_ == d->FindMagnitude("AREA")) {
      shown = value_ * 1.0e6;
      unit = "mm2";
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "%g%s", shown, unit);
  return text;
}

// ---- factories

namespace {
DRXCkeParm* Make(const DRXCkeType* type, const std::string& name, double value) {
  // The switch is read last, so a call refused for its type or value leaves an armed CreateParm
  // failure for the next valid one.
  if (!type || !std::isfinite(value) || Failing(DRXCkeFailPoint::CreateParm)) return nullptr;
  return new (std::nothrow) DRXCkeParm(type, name, value);
}
}  // namespace

DRXCkeParm* DRXCkeParmFactory::CreateLength(const std::string& name, double metres) {
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  return d ? Make(d->GetLengthType(), name, metres) : nullptr;
}

DRXCkeParm* DRXCkeParmFactory::CreateAngle(const std::string& name, double radians) {
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  return d ? Make(d->GetAngleType(), name, radians) : nullptr;
}

DRXCkeParm* DRXCkeParmFactory::CreateReal(const std::string& name, double value) {
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  return d ? Make(d->GetRealType(), name, value) : nullptr;
}

DRXCkeParm* DRXCkeParmFactory::CreateDimension(const std::string& name, double value, const DRXCkeType* magnitude) {
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  // IsAKindOf accepts the magnitude type itself too, but refuses length, angle and real types.
  if (!d || !magnitude || !magnitude->IsAKindOf(d->GetMagnitudeType())) return nullptr;
  return Make(magnitude, name, value);
}

DRXCkeParm* DRXCkeParmFactory::CreateOfType(const std::string& typeName, const std::string& name, double value) {
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  // An unknown name makes FindType answer null, which Make turns into a null parameter.
  return d ? Make(d->FindType(typeName), name, value) : nullptr;
}

DRXCkeParmManipulator* DRXCkeParmFactory::CreateManipulator() {
  if (Failing(DRXCkeFailPoint::CreateManipulator)) return nullptr;
  return new (std::nothrow) DRXCkeParmManipulator();
}

DRXCkeParm* DRXCkeParmFactory::Copy(const DRXCkeParm* parameter, bool /*flag*/) {
  if (!parameter) return nullptr;
  // The type comes from the source, so no dictionary is needed, but an armed CreateParm failure
  // applies to copies as well.
  DRXCkeParm* copy = Make(parameter->GetType(), parameter->GetName(), parameter->GetValue());
  if (copy) copy->SetHidden(parameter->IsHidden());
  return copy;
}

DRXCkeParmFactory* DRXGetVolatileParmFactory() {
  static DRXCkeParmFactory* factory = new DRXCkeParmFactory();  // lives for the process
  // The factory exists before the switch is read, so a failure costs one answer and the next call
  // returns the same pointer.
  return Failing(DRXCkeFailPoint::VolatileFactory) ? nullptr : factory;
}
