// Export macro of the feature framework (BLXFeatureSupport).
#pragma once

#define BLX_FEATURE_SUPPORT_API __attribute__((visibility("default")))
