// Operator reflections: the option lookup by name and the reflection base.
#include "KorUtlOperatorReflection.h"

#include <cstring>

std::size_t KorUtl_option_index(const char* name, const KorUtlOptionEntry* table, std::size_t n) {
  if (!name || !table) return n + 1;
  for (std::size_t i = 0; i < n; ++i)
    if (table[i].name && std::strcmp(name, table[i].name) == 0) return i;
  return n + 1;
}

KorUtlOperatorReflection::~KorUtlOperatorReflection() = default;
