// Export mark of the BLXParameterListHandler library (hidden visibility:
// only declarations marked BLX_PARAMETER_LIST_HANDLER_API are seen by others).
#pragma once

#define BLX_PARAMETER_LIST_HANDLER_API __attribute__((visibility("default")))
