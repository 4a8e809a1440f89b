// The record frame of the exchange format (private to BLIXutl): writing the
// opening, version, attribute and closing lines, and reading them back with
// the readers' messages.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "KorResult.h"
#include "KorXIoTypes.h"
#include "KorXText.h"

namespace korx {

// Token buffers: 256 bytes in the frame (255 characters), 512 in the bodies.
constexpr std::size_t kFrameToken = 256;
constexpr std::size_t kBodyToken = 512;
// Text-block lines are read whole up to this many characters.
constexpr std::size_t kMaxTextLine = 65536;
// The writers' limits on pole counts.
constexpr long kMaxCurvePoles = 1000000;
constexpr long long kMaxSurfacePoles = 100000000;

// The messages of the readers.
KorResult fail_message(const std::string& message);
KorResult did_not_find_opening(int type);  // "--e: did not find: " type "{" "\n"
KorResult did_not_find_closing(int type);  // "--e: did not find: " "}" type "\n"
KorResult token_too_long();                // "--e: token too long\n"
// A number that did not convert: the message names the keyword and the token.
// kEnd gives the closing-token message of the type (the text ended inside
// the record).
KorResult number_failure(Num why, int type, const char* keyword, const char* token);

// The name as it goes into the opening token of `type`: white space turned
// into "_", cut at a character boundary so that the token keeps to 255
// characters.
std::string token_name(int type, const char* name);

// Opening line ("%s{" or "%s(%s){"), "version 0" and "attrib 0".
void write_opening(TextWriter& out, int type, const char* name);
// "}" keyword.
void write_closing(TextWriter& out, int type);

// Steps of a record reader. Each returns success or the failure with its
// message.
// Reads tokens until an opening token of the type; other tokens (too long
// ones included) are skipped.
KorResult find_opening(TextReader& in, int type);
// "version 0" and "attrib 0": the keywords must be these words, the counts 0.
KorResult read_version_and_attrib(TextReader& in, int type);
// Reads tokens until the closing token of the type.
KorResult find_closing(TextReader& in, int type);
// A keyword token and `count` reals ("%s%lf..."); keyword (if not null)
// receives the keyword read (kFrameToken bytes).
KorResult read_values(TextReader& in, int type, double* values, int count, char* keyword = nullptr);
// `count` reals of the value line whose keyword `key` was read.
KorResult read_values_after(TextReader& in, int type, const char* key, double* values, int count);
// A value line whose keyword must be `field`: "--e: expected <field> in
// <type> : <token>" otherwise.
KorResult read_field(TextReader& in, int type, const char* field, double* values, int count);
// The token after the last value line `field` must be the record's closing
// token. An opening token or another record's closing token means the
// closing token is missing; anything else (an extra number, a misspelled
// field) is refused with "--e: unexpected value after <field> in <type> :
// <token>". When `optional` is given and the token equals it, nothing is
// refused: `*found` is set and the caller reads that line.
KorResult read_end(TextReader& in, int type, const char* field, const char* optional = nullptr, bool* found = nullptr);
// "--e: invalid <type>: <field>" for a record whose values give no valid
// kernel object.
KorResult invalid_field(int type, const char* field);

}  // namespace korx
