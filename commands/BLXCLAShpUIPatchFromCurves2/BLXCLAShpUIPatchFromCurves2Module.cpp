// The patch-from-curves command module: loading it loads the command library,
// which registers the creator of "BLXCLAShapePatchFromCurves2Cmd". It serves a
// plain component under its own class identifier so that the module
// dictionary lists it. The module calls no name of the library: the build
// links the library explicitly (blx_plugin NEEDED), so that loading the module
// loads it.
#include "DRXComponentRuntime.h"

#define DRX_GUID(name, text) DRX_GUID_DEFINE(name, text)
#include "BLXCLAShpUIPatchFromCurves2Identifiers.def"
#undef DRX_GUID

namespace {

class PfcCommandModuleServer : public DRXBaseUnknown {
 public:
  PfcCommandModuleServer() = default;
};

}  // namespace

extern "C" DRX_MODULE_EXPORT HRESULT DRXDllGetClassObject(const CLSID& clsid, const IID& iid, void** out) {
  return DRXServeClassObject<DRXClassFactoryOf<PfcCommandModuleServer>>(clsid, CLSID_BLXCLAShpUIPatchFromCurves2, iid,
                                                                        out);
}
