// Export mark of the BLXCLAShpMdlSurfaceOffset2 library (hidden visibility:
// only declarations marked BLX_SHP_MDL_SURFACE_OFFSET2_API are seen by others).
#pragma once

#define BLX_SHP_MDL_SURFACE_OFFSET2_API __attribute__((visibility("default")))
