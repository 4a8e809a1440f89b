// Access to the process environment.
#include "DRXEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <string>

// Passes reads and changes on to the process environment, turning away null or empty names first.
const char* DRXGetEnv(const char* name) {
  if (!name || !*name) return nullptr;
  return std::getenv(name);
}

int DRXPutEnv(const char* assignment) {
  if (!assignment) return -1;
  const char* eq = std::strchr(assignment, '=');
  if (!eq || eq == assignment) return -1;
  // The first '=' divides the text: "A=B=C" sets A to "B=C".
  const std::string name(assignment, static_cast<std::size_t>(eq - assignment));
  const char* value = eq + 1;
  if (*value == '\0') return ::unsetenv(name.c_str()) == 0 ? 0 : -1;
  return ::setenv(name.c_str(), value, 1) == 0 ? 0 : -1;
}
