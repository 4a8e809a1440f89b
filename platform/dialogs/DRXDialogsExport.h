// Export mark of the DRXDialogs library.
#pragma once

#define DRX_DIALOGS_API __attribute__((visibility("default")))
