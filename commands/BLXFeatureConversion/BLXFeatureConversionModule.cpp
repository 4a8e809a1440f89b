// The feature-conversion command module: loading it loads the conversion
// library, which registers the creator of "BLXFeatureConversionCmd". It serves
// a plain component under its own class identifier so that the module
// dictionary lists it. The module calls no name of the library: the build
// links the library explicitly (blx_plugin NEEDED), so that loading the module
// loads it.
#include "DRXComponentRuntime.h"

#define DRX_GUID(name, text) DRX_GUID_DEFINE(name, text)
#include "BLXFeatureConversionIdentifiers.def"
#undef DRX_GUID

namespace {

class ConversionCommandModuleServer : public DRXBaseUnknown {
 public:
  ConversionCommandModuleServer() = default;
};

}  // namespace

extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<ConversionCommandModuleServer>>(clsid, CLSID_BLXFeatureConversion, iid,
                                                                               out);
}
