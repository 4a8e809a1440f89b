// Registration of the multi-selection extension on the host type "GSMMultiSel":
// the matrix configuration with extension kind 2 (one object per
// multi-selection keeping its data), the other extensions with kind 4.
#include "BLXGSMMultiSelExtension.h"

#include "BLXFeatureModelFrame.h"

namespace {
constexpr const char* kMultiSelType = "GSMMultiSel";

// Ties each interface to the function that creates its extension for the host type. The result is
// always true and exists only so that the call can initialise a variable.
bool RegisterAll() {
  using Access = BLXEGSMMultiSelAttributeAccess;
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIAttributeAccess, BLXCreateExtension<Access>);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIApproximation,
                              BLXCreateExtension<BLXComponentKeyView<BLXIApproximation>>);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXICellRestructuring,
                              BLXCreateExtension<BLXComponentKeyView<BLXICellRestructuring>>);
  // This one passes a creation function of its own instead of an instance of BLXCreateExtension.
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIApproximationAccess, BLXCreateGeomApproximationAccess);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIDeviation, BLXCreateExtension<BLXEGSMMultiSelDeviation>);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIMatrixConfiguration,
                              BLXCreateExtension<BLXEGSMMultiSelMatrixConfiguration>);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIPropertyAccess, BLXCreateExtension<BLXEGSMMultiSelPropertyAccess>);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIResultDescription,
                              BLXCreateExtension<BLXEGSMMultiSelResultDescription>);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXISelection, BLXCreateExtension<BLXEGSMMultiSelSelection>);
  BLXRegisterFeatureExtension(kMultiSelType, IID_BLXIGSMMultiSelVariantManager,
                              BLXCreateExtension<BLXEGSMMultiSelVariantManager>);
  return true;
}
// Initialising this constant is what runs the registration, when the module's static objects are
// set up. The order between source files is not fixed by the language, so RegisterAll must not
// depend on dynamically initialised globals of other files. Removing the constant as unread would
// leave the host type without these extensions.
const bool g_registered = RegisterAll();
}  // namespace
