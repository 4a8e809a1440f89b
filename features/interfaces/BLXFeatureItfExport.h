// Export macro of the feature framework's interfaces (BLXFeatureItf).
#pragma once

#define BLX_FEATURE_ITF_API __attribute__((visibility("default")))
