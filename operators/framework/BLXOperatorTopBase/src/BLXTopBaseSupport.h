// Private helpers of the operator base library: the assertion hook, pi, the
// parts shared by the versioned components (the row of a version table, the
// switch setters) and the common end of a component's adaptation (its
// localization).
#pragma once

#include "BLXAssertion.h"
#include "DRXHostTypes.h"

#include <cstddef>

class BLXOperatorComponentParameters;
class BLXOperatorComponentParametersLocalization;

namespace BLXTopBase {
// The host mathematics' pi.
inline constexpr double Pi = 3.14159265358979323846;

// Reports the fixed report position `reportAt` of `source` (see the kAt*
// constants of the callers) to the product's assertion hook.
inline void Assert(const char* source, int reportAt) {
  BLXSoftAssertion(source, reportAt);
}

// The row of a component's version table (one row per version, the head
// version last) for the stored version `stored`, -1 meaning the head version.
// A version outside the table is reported at `reportAt` and gives null.
template <class Row, std::size_t N>
const Row* VersionTableRow(const Row (&table)[N], short stored, const char* source, int reportAt) {
  const int version = stored == -1 ? static_cast<int>(N) - 1 : stored;
  if (version < 0 || version >= static_cast<int>(N)) {
    Assert(source, reportAt);
    return nullptr;
  }
  return &table[version];
}

// After a component has set the switches of its version: without own
// parameters or without a localization there is nothing more to do; otherwise
// the localization must derive from the localization base of the component's
// type and adapts the component further. A localization of another class is
// reported at `reportAt` and fails.
template <class LocalizationBase, class Component>
HRESULT Localize(Component* component, BLXOperatorComponentParametersLocalization* localization,
                 const BLXOperatorComponentParameters* ownParameters, const char* source, int reportAt) {
  if (!ownParameters || !localization) return S_OK;
  auto* typed = dynamic_cast<LocalizationBase*>(localization);
  if (!typed) {
    Assert(source, reportAt);
    return E_FAIL;
  }
  return typed->Localize(component, ownParameters);
}
}  // namespace BLXTopBase

// Defines the setter Class::Name(), which sets Member to Value and marks the
// component changed.
#define BLX_TOPBASE_SWITCH(Class, Name, Member, Value) \
  void Class::Name() {                                 \
    Member = Value;                                    \
    ParameterHasBeenChanged();                         \
  }
