// Export mark of the BLXCkeParmAttributeServices library (hidden visibility:
// only declarations marked BLX_CKE_PARM_SERVICES_API are seen by others).
#pragma once

#define BLX_CKE_PARM_SERVICES_API __attribute__((visibility("default")))
