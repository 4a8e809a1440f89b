// Export mark of the BLXCommandDefinitions library.
#pragma once

#define BLX_COMMAND_DEFINITIONS_API __attribute__((visibility("default")))
