// Text form of GUIDs and the host's own identifier table.
#include "DRXGuid.h"

#include <cstdio>

// Defines the host's identifiers from its table and converts GUIDs to and from text at run time.
// The export mark lands on the extern declaration that DRX_GUID_DEFINE writes first, and the
// definition after it keeps that visibility.
#define DRX_GUID(name, text) DRX_HOST_API DRX_GUID_DEFINE(name, text)
#include "DRXHostIdentifiers.def"
#undef DRX_GUID

namespace drx_detail {
void GuidTextIsMalformed() {}
}  // namespace drx_detail

bool DRXGuidParse(std::string_view text, GUID& out) noexcept {
  GUID g{};
  if (!drx_detail::ParseGuid(text, g)) return false;
  out = g;
  return true;
}

std::string DRXGuidToText(const GUID& g) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2), static_cast<unsigned>(g.Data3),
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  // 32 hex digits and 4 hyphens make 36 characters.
  return std::string(buffer, 36);
}
