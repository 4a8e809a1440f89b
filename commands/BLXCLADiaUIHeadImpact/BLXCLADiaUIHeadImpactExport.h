// Export macro of the head-impact command library.
#pragma once

#define BLX_HEAD_IMPACT_COMMAND_API __attribute__((visibility("default")))
