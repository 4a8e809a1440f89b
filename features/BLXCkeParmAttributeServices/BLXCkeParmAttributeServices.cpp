// Knowledge-parameter attribute services: access, ranges and visibility.
#include "BLXCkeParmAttributeServices.h"

#include <cmath>
#include <string>

#include "BLXAssertion.h"
#include "DRXMsgCatalog.h"
#include "DRXPartModel.h"

namespace {
// Soft assertions in this code are reported under this name together with one of the positions
// below, so the pair identifies the place.
constexpr const char* kSource = "BLXCkeParmAttributeServices";
// Fixed report positions: identifiers that stored logs and tests rely on, not line numbers; never renumber them.
constexpr int kAtUnknownKind = 212;
constexpr int kAtRangeNotApplied = 236;
constexpr int kAtNullParameter = 301;
constexpr int kAtUnknownSetter = 388;
constexpr int kAtHiddenWriteFailed = 452;
constexpr int kAtHiddenListWriteFailed = 497;

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kCatalogue = "BLXParmFeatureAttributes";

// An object that is no parameter gives an empty reference, so callers test the result and not the
// object they passed in.
DRXCkeParm_var AsParm(DRXBaseUnknown* object) {
  return object ? DRXCkeParm_var(object) : DRXCkeParm_var();
}

// Translates a bound mode to the code of the manipulator: 3 for inclusive, 4 for exclusive and 0
// for no bound. HasARestrictedRange relies on 0 meaning free.
int RangeCode(int mode) {
  return mode == BLX_InclusiveBound ? 3 : mode == BLX_ExclusiveBound ? 4 : 0;
}

DRXCkeParmFactory* FeatureFactory(BLXIAttributeAccess* feature) {
  return feature ? BLXCkeParmAttributeAcc::RetrieveParmFactory(feature->GetImpl()) : nullptr;
}
}  // namespace

// ---- access

HRESULT BLXCkeParmAttributeAcc::IsParmOfGivenType(DRXBaseUnknown* parameter, int kind) {
  DRXCkeParm_var p = AsParm(parameter);
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  if (!p || !d || !p->GetType()) return E_FAIL;
  const DRXCkeType* type = p->GetType();
  bool yes = false;
  switch (kind) {
    case BLX_ParmLength:
      yes = type->IsAKindOf(d->GetLengthType());
      break;
    case BLX_ParmAngle:
      yes = type->IsAKindOf(d->GetAngleType());
      break;
    case BLX_ParmReal: {
      const DRXCkeType* dimensionless = d->FindMagnitude("DIMENSIONLESS");
      // Two types count as real: the dimensionless magnitude, which CreateCkeParm uses, and the
      // plain real type.
      yes = (dimensionless && type->IsAKindOf(dimensionless)) || type->IsAKindOf(d->GetRealType());
      break;
    }
    case BLX_ParmArea: {
      const DRXCkeType* area = d->FindMagnitude("AREA");
      yes = area && type->IsAKindOf(area);
      break;
    }
    default:
      break;
  }
  return yes ? S_OK : E_FAIL;
}

// Goes from the spec object through its container and model to the factory. The result is null as
// soon as one link is missing, also for an object that is no spec object.
DRXCkeParmFactory* BLXCkeParmAttributeAcc::RetrieveParmFactory(DRXBaseUnknown* specObject) {
  auto* object = specObject ? dynamic_cast<DRXSpecObject*>(specObject->GetImpl()) : nullptr;
  DRXSpecObject* container = object ? object->GetContainer() : nullptr;
  return container && container->GetModel() ? container->GetModel()->GetParmFactory() : nullptr;
}

// Gives the value in the units used by the attribute calls, which ChangeCkeParm and the range
// check compare against. On failure the output is left untouched.
HRESULT BLXCkeParmAttributeAcc::ConvertParmToDouble(DRXBaseUnknown* parameter, double& value) {
  DRXCkeParm_var p = AsParm(parameter);
  if (!p || !p->GetType() || !DRXCkeParmDictionary::Get()) return E_FAIL;
  if (IsParmOfGivenType(p, BLX_ParmLength) == S_OK)
    value = p->GetLengthValue();
  else if (IsParmOfGivenType(p, BLX_ParmArea) == S_OK)
    value = p->GetLengthValue() * 1.0e6;
  else
    value = p->GetRealValue();
  return S_OK;
}

// Returns 1 when the parameter already has the value to within DRXEpsilon, S_OK after a write and
// E_FAIL otherwise. Callers can thus tell a real change from none.
HRESULT BLXCkeParmAttributeAcc::ChangeCkeParm(DRXBaseUnknown* parameter, double value, int kind) {
  DRXCkeParm_var p = AsParm(parameter);
  double current = 0.0;
  // A value that is not a number would pass the comparison below, since such comparisons are
  // false, and would reach the parameter. It is refused here.
  if (!p || !std::isfinite(value) || FAILED(ConvertParmToDouble(p, current))) return E_FAIL;
  if (std::fabs(current - value) < DRXEpsilon) return 1;
  // Lengths and areas are scaled to the stored unit, so a length of 2.5 is written as 0.0025.
  // Other kinds are written as they are. CreateCkeParm uses the same factors, and the two must
  // stay in step.
  const double stored = kind == BLX_ParmLength ? value * 0.001 : kind == BLX_ParmArea ? value * 0.000001 : value;
  return FAILED(p->SetValue(stored)) ? E_FAIL : S_OK;
}

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
DRXCkeParm* BLXCkeParmAttributeAcc::CreateCkeParm(DRXCkeParmFactory* factory, const char* attributeName, double value,
                                                  int kind, int listIndex, const BLXCkeParmRangeDefData* range) {
  if (!factory) return nullptr;
  std::string name =
      DRXMsgCatalog::BuildMessage(kCatalogue, attributeName ? attributeName : "", nullptr, 0, nullptr).str();
  // List elements are numbered from 1: index 3 adds ".3" to the name. An index of 0 or less means
  // a single parameter without a number.
  if (listIndex > 0) name += "." + std::to_string(listIndex);
  const DRXCkeParmDictionary* d = DRXCkeParmDictionary::Get();
  DRXCkeParm* created = nullptr;
  switch (kind) {
    case BLX_ParmLength:
      created = factory->CreateLength(name, value * 0.001);
      break;
    case BLX_ParmAngle:
      created = factory->CreateAngle(name, value);
      break;
    case BLX_ParmReal:
      // The magnitude comes from the dictionary, so without one no real or area parameter is
      // created and the result is null.
      created = d ? factory->CreateDimension(name, value, d->FindMagnitude("DIMENSIONLESS")) : nullptr;
      break;
    case BLX_ParmArea:
      created = d ? factory->CreateDimension(name, value * 0.000001, d->FindMagnitude("AREA")) : nullptr;
      break;
    default:
      BLXSoftAssertion(kSource, kAtUnknownKind);
      return nullptr;
  }
  // A range that cannot be applied is reported, but the parameter is still returned, without the
  // full range asked for.
  if (created && range &&
      FAILED(BLXCkeParmAttributeRange::SetCkeParmRange(
          factory, created, range->lowerRestrictionMode(), range->lower_bound(), range->upperRestrictionMode(),
          range->upper_bound(), range->has_stepwise_increment(), range->stepwise_increment())))
    BLXSoftAssertion(kSource, kAtRangeNotApplied);
  return created;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Copies the parameter together with its range and current step. The result is passed on with its
// reference, so the caller has to adopt it, as ChangeCkeParmVisibilityCore does.
DRXCkeParm* BLXCkeParmAttributeAcc::CopyCkeParm(DRXCkeParmFactory* factory, DRXBaseUnknown* parameter, bool flag) {
  DRXCkeParm_var source = AsParm(parameter);
  if (!source || !factory) return nullptr;
  DRXCkeParm_var copy = DRXAdopt(factory->Copy(source, flag));
  if (!copy) return nullptr;
  if (DRXCkeParmManipulator* from = source->GetManipulator()) {
    // A copy may arrive without a manipulator and gets one here. Creation can report success and
    // still leave none, as for a parameter that is also a spec object, so the pointer is fetched
    // again and checked.
    if (!copy->GetManipulator()) BLXCkeParmAttributeRange::CreateParmManipulator(factory, copy);
    DRXCkeParmManipulator* to = copy->GetManipulator();
    // Without a manipulator the range would be lost, so no copy is given at all. The smart
    // reference releases the one already made.
    if (!to) return nullptr;
    double low, high;
    int lowCode, highCode;
    // The range is passed on in the manipulator's own units and codes. Going through
    // SetCkeParmRange would convert angle bounds a second time.
    from->GetRange(low, lowCode, high, highCode);
    to->SetRange(low, lowCode, high, highCode);
    if (from->HasStep()) to->SetCurrentStep(from->GetCurrentStep());
  }
  return copy.Detach();
}

// ---- ranges

HRESULT BLXCkeParmAttributeRange::CreateParmManipulator(DRXCkeParmFactory* factory, DRXCkeParm* parameter) {
  if (!factory) return E_FAIL;
  if (!parameter) return S_OK;
  if (dynamic_cast<DRXSpecObject*>(parameter->GetImpl())) {
    // A parameter that is also a spec object keeps no manipulator of its own.
    parameter->SetManipulator(nullptr);
    return S_OK;
  }
  DRXCkeParmManipulator_var manipulator = DRXAdopt(factory->CreateManipulator());
  if (manipulator) parameter->SetManipulator(manipulator);
  return S_OK;
}

bool BLXCkeParmAttributeRange::HasARestrictedRange(DRXCkeParm* parameter) {
  if (!parameter) {
    BLXSoftAssertion(kSource, kAtNullParameter);
    return false;
  }
  DRXCkeParmManipulator* m = parameter->GetManipulator();
  if (!m) return false;
  double low, high;
  int lowCode, highCode;
  m->GetRange(low, lowCode, high, highCode);
  // One bound is enough to count as restricted. A step without bounds does not count.
  return lowCode != 0 || highCode != 0;
}

// Applies bounds and step independently: without a bound mode the present range stays as it is,
// and without a step the present steps stay. A missing manipulator is created first, which needs a
// factory.
HRESULT BLXCkeParmAttributeRange::SetCkeParmRange(DRXCkeParmFactory* factory, DRXCkeParm* parameter, int lowMode,
                                                  double low, int highMode, double high, bool hasStep, double step) {
  if (!parameter) return E_FAIL;
  DRXCkeParmManipulator* m = parameter->GetManipulator();
  // Remembered before one is created, because the step rule below treats a new manipulator
  // differently from one already in use.
  const bool existed = m != nullptr;
  if (!m) {
    CreateParmManipulator(factory, parameter);
    m = parameter->GetManipulator();
  }
  if (!m) return E_FAIL;
  if (lowMode != BLX_NoBound || highMode != BLX_NoBound) {
    if (BLXCkeParmAttributeAcc::IsParmOfGivenType(parameter, BLX_ParmAngle) == S_OK) {
      // Angle bounds arrive in radians and are handed over in degrees, so a bound of pi / 2
      // becomes 90.
      low *= 360.0 / (2.0 * kPi);
      high *= 360.0 / (2.0 * kPi);
    }
    if (FAILED(m->SetRange(low, RangeCode(lowMode), high, RangeCode(highMode)))) return E_FAIL;
  }
  // A step already in the list is not set again, which leaves both the list and the current step
  // alone.
  if (hasStep && (!m->HasStep() || !m->HasStepInList(step))) {
    const double remembered = m->GetCurrentStep();
    if (FAILED(m->SetStep(step))) return E_FAIL;
    // Adding a step to a manipulator already in use must not change the step in effect, so the
    // earlier one is selected again. With a new manipulator or a single step there is no earlier
    // choice to keep.
    if (existed && m->GetSteps().size() > 1) m->SetCurrentStep(remembered);
  }
  return S_OK;
}

// Moves the value into the new range first and sets the range afterwards, so that the range is not
// put on a value lying outside it. If the value cannot be written, the range stays unchanged.
HRESULT BLXCkeParmAttributeRange::ChangeCkeParmRange(BLXIAttributeAccess* feature, int index, const GUID* component,
                                                     int kind, const BLXCkeParmRangeDefData& range) {
  if (!feature) return E_FAIL;
  DRXCkeParm_var parameter;
  HRESULT hr = feature->GetParmAttrib(index, parameter, component, false);
  if (FAILED(hr)) return hr;
  const int lowMode = range.lowerRestrictionMode(), highMode = range.upperRestrictionMode();
  if (lowMode != BLX_NoBound || highMode != BLX_NoBound) {
    double value = 0.0;
    hr = BLXCkeParmAttributeAcc::ConvertParmToDouble(parameter, value);
    if (FAILED(hr)) return hr;
    const double low = range.lower_bound(), high = range.upper_bound();
    // Both numbers must be finite as soon as one side is bounded, even the number of the free
    // side. The check comes before the value is touched.
    if (!std::isfinite(low) || !std::isfinite(high)) return E_FAIL;
    const double before = value;
    // The value moves to the nearest one allowed. With inclusive bounds 0 and 10, 12 becomes 10;
    // with an exclusive lower bound 0, the value 0 becomes DRXEpsilon. The upper bound is applied
    // last and wins if the two contradict: low 5 and high 3 turn 4 into 5 and then into 3.
    if (lowMode == BLX_InclusiveBound && low > value) value = low;
    if (lowMode == BLX_ExclusiveBound && low >= value) value = low + DRXEpsilon;
    if (highMode == BLX_InclusiveBound && value > high) value = high;
    if (highMode == BLX_ExclusiveBound && value >= high) value = high - DRXEpsilon;
    // An unchanged value is not written, which spares the feature a needless attribute change. The
    // exact comparison works because the value is either untouched or replaced.
    if (value != before) {
      switch (kind) {
        case BLX_ParmLength:
          hr = feature->SetParmLengthAttrib(index, value, component);
          break;
        case BLX_ParmAngle:
          hr = feature->SetParmAngleAttrib(index, value, component);
          break;
        case BLX_ParmReal:
          hr = feature->SetParmRealAttrib(index, value, component);
          break;
        case BLX_ParmArea:
          hr = feature->SetParmAreaAttrib(index, value, component);
          break;
        default:
          BLXSoftAssertion(kSource, kAtUnknownSetter);
          break;
      }
      if (FAILED(hr)) return hr;
    }
  }
  // The attribute may hold a new parameter after the write.
  if (FAILED(feature->GetParmAttrib(index, parameter, component, false))) return E_FAIL;
  return SetCkeParmRange(FeatureFactory(feature), parameter, lowMode, range.lower_bound(), highMode,
                         range.upper_bound(), range.has_stepwise_increment(), range.stepwise_increment());
}

// Sets the range alone and does not move the value into it. The parameter must already have a
// manipulator: one that is no spec object yields no factory to create it with, and one that is a
// spec object is given none.
HRESULT BLXCkeParmAttributeRange::ChangeCkeParmRange(DRXCkeParm* parameter, const BLXCkeParmRangeDefData& range) {
  if (!parameter) return E_FAIL;
  return SetCkeParmRange(BLXCkeParmAttributeAcc::RetrieveParmFactory(parameter), parameter,
                         range.lowerRestrictionMode(), range.lower_bound(), range.upperRestrictionMode(),
                         range.upper_bound(), range.has_stepwise_increment(), range.stepwise_increment());
}

// ---- visibility

HRESULT BLXCkeParmAttributeVis::ChangeCkeParmVisibilityCore(BLXIAttributeAccess* feature, DRXCkeParm_var& parameter,
                                                            bool show) {
  if (!parameter) return 1;
  const bool visible = !parameter->IsHidden();
  if (visible == show) return 1;
  if (!show) {
    // Hidden parameters are copies; without a copy nothing is hidden.
    DRXCkeParm_var copy = DRXAdopt(BLXCkeParmAttributeAcc::CopyCkeParm(FeatureFactory(feature), parameter, false));
    if (!copy) return 1;
    parameter = copy;
  }
  parameter->SetHidden(!show);
  return S_OK;
}

HRESULT BLXCkeParmAttributeVis::ChangeCkeParmVisibility(BLXIAttributeAccess* feature, int index, const GUID* component,
                                                        bool show) {
  DRXCkeParm_var parameter;
  if (!feature || FAILED(feature->GetParmAttrib(index, parameter, component, false))) return 1;
  const HRESULT core = ChangeCkeParmVisibilityCore(feature, parameter, show);
  // Only hiding produced a new object, so only then is the attribute written. Without this the
  // feature would keep its visible parameter.
  if (core == S_OK && !show && FAILED(feature->SetParmAttribAsCopy(index, parameter, component, true)))
    BLXSoftAssertion(kSource, kAtHiddenWriteFailed);
  return core == S_OK ? S_OK : 1;
}

// The mode decides for each position whether it is shown. With three parameters and
// BLX_ShowFirstAndLast, the first and third are shown and the second is hidden. A mode not named
// in the conditions hides them all.
HRESULT BLXCkeParmAttributeVis::ChangeListOfCkeParmVisibility(BLXIAttributeAccess* feature, int listIndex,
                                                              const GUID* component, int mode) {
  if (!feature) return E_FAIL;
  BLXListOfParm list;
  HRESULT hr = feature->GetListOfParmAttrib(listIndex, list, component, false);
  if (FAILED(hr)) return hr;
  const int n = static_cast<int>(list.size());
  bool hid = false;
  HRESULT status = S_OK;
  for (int i = 1; i <= n; ++i) {
    bool show = false;
    if (i == 1)
      show = mode == BLX_ShowFirst || mode == BLX_ShowFirstAndLast || mode == BLX_ShowAll ||
             (mode == BLX_ShowLast && n == 1);
    else if (i == n)
      show = mode == BLX_ShowLast || mode == BLX_ShowFirstAndLast || mode == BLX_ShowAll;
    else
      show = mode == BLX_ShowAll;
    status = ChangeCkeParmVisibilityCore(feature, list[i - 1], show);
    if (FAILED(status)) return status;
    // Hiding put a copy into the local list. One such element is enough to require writing the
    // whole list back, whereas shown ones were changed in place.
    if (status == S_OK && !show) hid = true;
  }
  if (hid) {
    if (FAILED(feature->SetListOfParmAttribAsCopy(listIndex, list, component, true)))
      BLXSoftAssertion(kSource, kAtHiddenListWriteFailed);
    return S_OK;
  }
  return status;
}
