// Export macro of the patch-from-curves feature model.
#pragma once

#define BLX_SHP_MDL_PATCH_FROM_CURVES2_API __attribute__((visibility("default")))
