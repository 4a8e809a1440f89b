// The product's soft assertion hook.
//
// Internal inconsistencies of the product code are reported to
// blx_assertion_handler, when one is installed, with the name of the reporting
// source and the check's fixed report position (a number that stored logs and
// tests rely on, kept as a named constant by the caller, not a line number);
// the code then carries on with a neutral result.
#pragma once

#include "BLXProductServicesExport.h"

// Called with (source, line) when set; null by default.
extern BLX_PRODUCT_SERVICES_API void (*blx_assertion_handler)(const char* source, int line);

// Reports to the hook when one is installed.
inline void BLXSoftAssertion(const char* source, int line) {
  if (blx_assertion_handler) blx_assertion_handler(source, line);
}
