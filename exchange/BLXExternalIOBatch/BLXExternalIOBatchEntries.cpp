// The entries the host batch framework finds by name: batchmain and GetBatchFrame.
#include <new>

#include "BLXBatchConverter.h"
#include "BLXBatchDataExchangeDlg.h"
#include "DRXHostExport.h"

namespace {
// The product's model files follow the exchange options in the process that loads this module.
const bool optionsInstalled = (BLXBatchInstallExchangeOptions(), true);
}  // namespace

extern "C" DRX_MODULE_EXPORT int batchmain() {
  return BLXBatchMain();
}

extern "C" DRX_MODULE_EXPORT DRXBatchFrame* GetBatchFrame(DRXDialog* parent, const DRXString& name) {
  return new (std::nothrow) BLXBatchDataExchangeDlg(parent, name);
}
