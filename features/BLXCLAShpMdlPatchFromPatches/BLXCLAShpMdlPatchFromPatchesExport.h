// Export macro of the patch-from-patches feature model.
#pragma once

#define BLX_SHP_MDL_PATCH_FROM_PATCHES_API __attribute__((visibility("default")))
