// The product's soft assertion hook.
#include "BLXAssertion.h"

void (*blx_assertion_handler)(const char* source, int line) = nullptr;
