// Export mark of the BLXExternalIOOptions library.
#pragma once

#define BLX_EXTERNAL_I_O_OPTIONS_API __attribute__((visibility("default")))
