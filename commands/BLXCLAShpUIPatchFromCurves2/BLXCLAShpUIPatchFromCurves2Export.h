// Export mark of the patch-from-curves command library.
#pragma once

#define BLX_PFC_COMMAND_API __attribute__((visibility("default")))
