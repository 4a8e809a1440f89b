// The head-impact command module: loading it loads the command library, which
// registers the creator of "BLXCLADiagHeadImpactCmd". It serves a plain
// component under its own class identifier so that the module dictionary
// lists it. The module calls no name of the library: the build links the
// library explicitly (blx_plugin NEEDED), so that loading the module loads it.
#include "DRXComponentRuntime.h"

#define DRX_GUID(name, text) DRX_GUID_DEFINE(name, text)
#include "BLXCLADiaUIHeadImpactIdentifiers.def"
#undef DRX_GUID

namespace {

class HeadImpactCommandModuleServer : public DRXBaseUnknown {
 public:
  HeadImpactCommandModuleServer() = default;
};

}  // namespace

extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<HeadImpactCommandModuleServer>>(clsid, CLSID_BLXCLADiaUIHeadImpact, iid,
                                                                               out);
}
