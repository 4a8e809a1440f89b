// The record vocabulary: keywords, brackets, opening and closing tokens.
#include <gtest/gtest.h>

#include <string>

#include "KorXIoTypes.h"

// Ties numeric record types to the text format in both directions: a type gives its keyword, an
// opening token gives a type and a name, a closing token gives a type. Opening keywords may be
// shortened, closing ones must be complete, and 0 is the answer for anything not recognised.
TEST(ExchangeVocabulary, KeywordTable) {
  const char* expected[] = {"unknown",      "body",     "shell",     "face",    "boundary", "loop",       "dedge",
                            "edge",         "vertex",   "plane",     "cone",    "sphere",   "torus",      "bspsurf",
                            "line",         "ellipse",  "arc",       "bspcurv", "point",    "transf",     "trimsurf",
                            "trimboundary", "trimloop", "trimdedge", "pset",    "group",    "attrib_def", "attrib",
                            "wire",         "wireedge", "text"};
  // Stops the test on a size mismatch, since the loop below would then read past the end of
  // expected. The 31 entries make 0 to 30 the valid types.
  ASSERT_EQ(sizeof(expected) / sizeof(expected[0]), static_cast<std::size_t>(KorXIoNumTypes));
  for (int t = 0; t < KorXIoNumTypes; ++t) EXPECT_STREQ(xtype_name(t), expected[t]) << t;
  EXPECT_STREQ(xtype_name(KorXIoBspCurve), "bspcurv");
  EXPECT_STREQ(xtype_name(-1), "unknown");
  EXPECT_STREQ(xtype_name(31), "unknown");
  EXPECT_STREQ(name_bracket(0), "(");
  EXPECT_STREQ(name_bracket(1), ")");
  EXPECT_STREQ(block_brace(0), "{");
  EXPECT_STREQ(block_brace(1), "}");
}

// The keyword part matches as a prefix and the lowest type wins: "t{" fits torus, transf, trimsurf
// and text, and gives 12. The name runs from the first "(" to the last ")", so "face(a(b)){"
// yields "a(b)".
TEST(ExchangeVocabulary, OpeningTokens) {
  struct Case {
    const char* token;
    int type;
    const char* name;
  } cases[] = {
      {"face{", 3, ""},     {"face(a(b)){", 3, "a(b)"},
      {"wire{", 28, ""},    {"wireedge{", 29, ""},
      {"sh{", 2, ""},       {"b{", 1, ""},
      {"bs{", 13, ""},  // bspsurf comes before bspcurv
      {"bspc{", 17, ""},    {"line(x_axis){", 14, "x_axis"},
      {"line(){", 14, ""},  {"text(Operator){", 30, "Operator"},
      {"t{", 12, ""},  // torus before trimsurf and text
      {"te{", 30, ""},      {"face", 0, ""},
      {"{", 0, ""},         {"(name){", 0, "name"},
      {"faces{", 0, ""},    {"x{", 0, ""},
      {"line(abc{", 0, ""},  // no closing bracket: the keyword part is "line(abc"
      {"line)x({", 0, ""},   // ")" before "(" is no name
      {"face{junk", 3, ""}, {"}face", 0, ""},
  };
  for (const Case& k : cases) {
    // The old content shows that the name is overwritten even when the token has none or no type
    // is found.
    KorString name("stale");
    EXPECT_EQ(xtype_from_keyword(k.token, name), k.type) << k.token;
    EXPECT_EQ(name, k.name) << k.token;
  }
  KorString name;
  EXPECT_EQ(xtype_from_keyword(nullptr, name), 0);
}

// What follows the first "}" has to be the whole keyword: "x}face" gives 3, but "}}face" leaves
// "}face" and gives 0.
TEST(ExchangeVocabulary, ClosingTokens) {
  struct Case {
    const char* token;
    int type;
  } cases[] = {
      {"}face", 3},      {"}fac", 0},   {"x}face", 3}, {"}face}", 0},    {"face", 0},     {"}", 0}, {"}text", 30},
      {"}wireedge", 29}, {"}wire", 28}, {"}}face", 0}, {"}bspcurv", 17}, {"}unknown", 0},  // only types 1 to 30 close
  };
  for (const Case& k : cases) EXPECT_EQ(xtype_from_closing(k.token), k.type) << k.token;
  EXPECT_EQ(xtype_from_closing(nullptr), 0);
}
