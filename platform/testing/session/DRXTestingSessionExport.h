// Export mark of the designer-session driver.
#pragma once

#define DRX_TESTING_SESSION_API __attribute__((visibility("default")))
