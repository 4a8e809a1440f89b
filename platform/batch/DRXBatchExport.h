// Export mark of the DRXBatch library.
#pragma once

#define DRX_BATCH_API __attribute__((visibility("default")))
