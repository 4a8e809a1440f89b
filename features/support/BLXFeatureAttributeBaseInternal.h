// What the parts of the feature framework's attribute access share: checks
// of numbers and list types, the width of mathematical values, and the copy of
// a stored value with its knowledge parameters.
#pragma once

#include "BLXFeatureAttributeBase.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BLXCkeParmAttributeServices.h"
#include "BLXErrors.h"
#include "BLXFeaturePropertyBase.h"

namespace {
inline bool Finite(const std::vector<double>& values) {
  return std::all_of(values.begin(), values.end(), [](double d) { return std::isfinite(d); });
}

inline bool IsList(BLXAttrDefType type) {
  switch (type) {
    case BLXAttrDefType::BoolList:
    case BLXAttrDefType::IntList:
    case BLXAttrDefType::DoubleList:
    case BLXAttrDefType::StringList:
    case BLXAttrDefType::SpecObjList:
    case BLXAttrDefType::ParmList:
    case BLXAttrDefType::MathList:
      return true;
    default:
      return false;
  }
}

inline int MathWidth(const BLXAttributeDefData* record) {
  auto* math = dynamic_cast<const BLXMathAttributeDefData*>(record);
  return math && math->GetMathType() == 3 ? 9 : 3;
}

inline DRXCkeParmFactory* FactoryOf(DRXSpecObject* spec) {
  return BLXCkeParmAttributeAcc::RetrieveParmFactory(spec);
}

// A stored value copied for another feature (parameters copied, not shared).
inline DRXAttrValue CopyValue(const DRXAttrValue& value, DRXCkeParmFactory* factory) {
  DRXAttrValue copy = value;
  for (DRXCkeParm_var& p : copy.parms) p = DRXAdopt(BLXCkeParmAttributeAcc::CopyCkeParm(factory, p, false));
  return copy;
}
}  // namespace
