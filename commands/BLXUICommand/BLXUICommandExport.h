// Export mark of the BLXUICommand library.
#pragma once

#define BLX_UI_COMMAND_API __attribute__((visibility("default")))
