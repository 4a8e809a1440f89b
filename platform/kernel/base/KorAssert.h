// Kernel soft-assertion hook: a process-wide function pointer that the kernel
// and the engine call with (source, line) after a failed internal check. The
// caller carries on with a neutral result; nothing is thrown.
#pragma once

#include "KorBaseExport.h"

// Signature of the hook: `source` names the reporting source (a path, a file
// stem such as "korarray_i", or a class name), `line` the check's fixed report
// position within that source: a number that stored logs and tests rely on,
// kept as a named constant by the caller, not the line the check sits on.
using QrtAssertionHandler = void (*)(const char* source, int line);

// The installed hook, null when none is installed (the default).
extern KOR_BASE_API QrtAssertionHandler qrt_assertion_handler;

// Calls the hook when one is installed; does nothing otherwise.
KOR_BASE_API void qrt_soft_assertion(const char* source, int line);

// Reports (source, line) when `cond` is false; evaluates to `cond` as bool.
#define KOR_SOFT_CHECK(cond, source, line) ((cond) ? true : (qrt_soft_assertion((source), (line)), false))
