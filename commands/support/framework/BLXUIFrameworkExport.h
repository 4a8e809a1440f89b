// Export mark of the product's interactive framework (stand-in).
#pragma once

#define BLX_UI_FRAMEWORK_API __attribute__((visibility("default")))
