// Export mark of the BLXInspect library (the inspection framework). Built with
// hidden visibility: only declarations marked BLX_INSPECT_API are seen by
// other libraries.
#pragma once

#define BLX_INSPECT_API __attribute__((visibility("default")))
