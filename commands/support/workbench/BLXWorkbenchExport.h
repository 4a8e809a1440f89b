// Export mark of the product workbench (stand-in).
#pragma once

#define BLX_WORKBENCH_API __attribute__((visibility("default")))
