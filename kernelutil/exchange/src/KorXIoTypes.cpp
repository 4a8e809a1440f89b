// Keyword table of the exchange format and the token recognisers.
#include "KorXIoTypes.h"

#include <cstring>
#include <string_view>

namespace {

// The position in this table is the type number, so a new word must keep the order in step with
// the type constants. Order also settles shortened keywords: "bsp{" gives bspsurf, which stands
// before bspcurv.
const char* const kKeywords[KorXIoNumTypes] = {
    "unknown", "body",    "shell",      "face",   "boundary", "loop",         "dedge",    "edge",
    "vertex",  "plane",   "cone",       "sphere", "torus",    "bspsurf",      "line",     "ellipse",
    "arc",     "bspcurv", "point",      "transf", "trimsurf", "trimboundary", "trimloop", "trimdedge",
    "pset",    "group",   "attrib_def", "attrib", "wire",     "wireedge",     "text"};

}  // namespace

const char* xtype_name(int type) {
  return type >= 0 && type < KorXIoNumTypes ? kKeywords[type] : kKeywords[0];
}

const char* name_bracket(int i) {
  return i == 0 ? "(" : ")";
}

const char* block_brace(int i) {
  return i == 0 ? "{" : "}";
}

// The name runs from the first "(" to the last ")", so it may itself hold brackets: "line(a(b)){"
// gives the keyword "line" and the name "a(b)". The name is stored before the keyword is looked
// up, so a result of 0 can still leave it filled.
int xtype_from_keyword(const char* token, std::size_t length, KorString* name) {
  if (name) name->clear();
  if (!token) return 0;
  const std::string_view t(token, length);
  const std::size_t brace = t.find('{');
  if (brace == std::string_view::npos) return 0;
  std::size_t keyword_end = brace;
  const std::size_t open = t.find('(');
  if (open != std::string_view::npos) {
    const std::size_t close = t.rfind(')');
    if (close != std::string_view::npos && close > open) {
      keyword_end = open;
      if (name && close > open + 1) *name = KorString(t.substr(open + 1, close - open - 1));
    }
  }
  const std::string_view keyword = t.substr(0, keyword_end);
  if (keyword.empty()) return 0;
  // Starts at 1 so that "unknown" is never matched.
  for (int type = 1; type < KorXIoNumTypes; ++type) {
    const std::string_view k(kKeywords[type]);
    if (k.starts_with(keyword)) return type;
  }
  return 0;
}

int xtype_from_keyword(const char* token, KorString& name) {
  return xtype_from_keyword(token, token ? std::strlen(token) : 0, &name);
}

// Unlike an opening keyword, the word after the first "}" must match in full: "}line" is accepted,
// while "}lin" and a bare "}" give 0.
int xtype_from_closing(const char* token, std::size_t length) {
  if (!token) return 0;
  const std::string_view t(token, length);
  const std::size_t brace = t.find('}');
  if (brace == std::string_view::npos) return 0;
  const std::string_view rest = t.substr(brace + 1);
  for (int type = 1; type < KorXIoNumTypes; ++type)
    if (rest == kKeywords[type]) return type;
  return 0;
}

int xtype_from_closing(const char* token) {
  return xtype_from_closing(token, token ? std::strlen(token) : 0);
}
