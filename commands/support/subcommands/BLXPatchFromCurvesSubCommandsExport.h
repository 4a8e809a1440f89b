// Export mark of the patch-from-curves sub-commands library.
#pragma once

#define BLX_PFC_SUBCOMMANDS_API __attribute__((visibility("default")))
