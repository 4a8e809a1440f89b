// Private helpers of the operator base library: the assertion hook, pi, and the
// common end of a component's adaptation (its localization).
#ifndef BLXTopBaseSupport_H
#define BLXTopBaseSupport_H

#include "BLXAssertion.h"
#include "DRXHostTypes.h"

class BLXOperatorComponentParameters;
class BLXOperatorComponentParametersLocalization;

namespace BLXTopBase
{
// The host mathematics' pi.
inline constexpr double Pi = 3.14159265358979323846;

inline void Assert(const char* source, int line)
{
  BLXSoftAssertion(source, line);
}

// After a component has set the switches of its version: without own
// parameters or without a localization there is nothing more to do; otherwise
// the localization must derive from the localization base of the component's
// type and adapts the component further. A localization of another class is
// reported at `line` and fails.
template <class LocalizationBase, class Component>
HRESULT Localize(Component* component, BLXOperatorComponentParametersLocalization* localization,
                 const BLXOperatorComponentParameters* ownParameters, const char* source, int line)
{
  if (!ownParameters || !localization)
    return S_OK;
  auto* typed = dynamic_cast<LocalizationBase*>(localization);
  if (!typed)
  {
    Assert(source, line);
    return E_FAIL;
  }
  return typed->Localize(component, ownParameters);
}
} // namespace BLXTopBase

#endif
