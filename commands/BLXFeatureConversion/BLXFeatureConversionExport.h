// Export mark of the feature-conversion library.
#pragma once

#define BLX_FEATURE_CONVERSION_API __attribute__((visibility("default")))
