// Export macro of the multi-selection extension library.
#pragma once

#define BLX_GSM_MULTISEL_EXTENSION_API __attribute__((visibility("default")))
