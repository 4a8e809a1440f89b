// Access to the process environment.
#pragma once

#include "DRXHostExport.h"

// The value of the variable `name`, or null when it is not set (a variable set
// to the empty text is present and answers ""). The pointer stays valid until
// the variable is changed.
DRX_HOST_API const char* DRXGetEnv(const char* name);

// "NAME=value" sets NAME to value; "NAME=" removes NAME. Answers 0, or -1 for a
// null text, a text without '=' or an empty or malformed name (nothing changes).
DRX_HOST_API int DRXPutEnv(const char* assignment);
