// Export macro of the preparation features (BLXFeaturePrepare).
#pragma once

#define BLX_FEATURE_PREPARE_API __attribute__((visibility("default")))
