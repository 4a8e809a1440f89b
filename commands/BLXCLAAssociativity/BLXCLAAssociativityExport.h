// Export mark of the BLXCLAAssociativity library.
#pragma once

#define BLX_CLA_ASSOCIATIVITY_API __attribute__((visibility("default")))
