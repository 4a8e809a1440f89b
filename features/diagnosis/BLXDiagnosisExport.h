// Export macro of the diagnosis framework.
#pragma once

#define BLX_DIAGNOSIS_API __attribute__((visibility("default")))
