// The kernel's soft-assertion hook and its caller.
#include "KorAssert.h"

QrtAssertionHandler qrt_assertion_handler = nullptr;

void qrt_soft_assertion(const char* source, int line) {
  if (qrt_assertion_handler) qrt_assertion_handler(source ? source : "", line);
}
