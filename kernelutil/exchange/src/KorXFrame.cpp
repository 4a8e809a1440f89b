// The record frame of the exchange format: opening, version, attribute and
// closing lines, the name in the opening token, and the readers' messages.
#include "KorXFrame.h"

#include <cstring>

namespace korx {

// Frames each record of the exchange format as text: a keyword with an optional name and an
// opening brace, version and attribute lines, the values, and a closing brace with the keyword.
// Readers go through it in that order: find_opening, read_version_and_attrib, the value readers,
// then read_end or find_closing. They take tokens one after another from a TextReader and never
// step back, so the order of calls must follow the order of the text. Each failure carries a
// message that names the record type or the offending token.
KorResult fail_message(const std::string& message) {
  return KorResult::failure(KorString(message));
}

KorResult did_not_find_opening(int type) {
  return fail_message(std::string("--e: did not find: ") + xtype_name(type) + "{\n");
}

KorResult did_not_find_closing(int type) {
  return fail_message(std::string("--e: did not find: }") + xtype_name(type) + "\n");
}

KorResult token_too_long() {
  return fail_message("--e: token too long\n");
}

// Turns the outcome of a number read into a result. kOk gives success, and running out of input is
// reported as a missing closing, since the record was still open. Keyword and token may be null
// and then print as empty.
KorResult number_failure(Num why, int type, const char* keyword, const char* token) {
  const std::string what = std::string(keyword ? keyword : "") + " " + (token ? token : "") + "\n";
  switch (why) {
    case Num::kOk:
      break;
    case Num::kEnd:
      return did_not_find_closing(type);
    case Num::kTooLong:
      return token_too_long();
    case Num::kNotNumber:
      return fail_message("--e: not a number : " + what);
    case Num::kNotFinite:
      return fail_message("--e: not a finite number : " + what);
    case Num::kOutOfRange:
      return fail_message("--e: number out of range : " + what);
  }
  return KorResult();
}

// Makes a name fit the opening token. White space becomes an underscore because find_opening
// compares one token at a time, and a blank would split it.
std::string token_name(int type, const char* name) {
  std::string out(name ? name : "");
  for (char& c : out)
    if (is_space(static_cast<unsigned char>(c))) c = '_';
  // keyword "(" name ")" "{" within 255 characters
  const std::size_t room = kFrameToken - 1 - std::strlen(xtype_name(type)) - 3;
  // With a keyword of 10 characters, 255 - 10 - 3 leaves 242 bytes for the name; a longer one is
  // cut.
  if (out.size() > room) {
    std::size_t cut = room;
    // Do not split a UTF-8 sequence: step back over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    // The byte at the cut is dropped too, so a character that straddles the limit goes as a whole.
    out.resize(cut);
  }
  return out;
}

// A null name omits the parentheses, while an empty one still writes them. The version and attrib
// values must stay 0, the only ones read_version_and_attrib accepts.
void write_opening(TextWriter& out, int type, const char* name) {
  out.put(xtype_name(type));
  if (name) {
    out.put('(');
    out.put(token_name(type, name));
    out.put(')');
  }
  out.put("{\nversion 0\nattrib 0\n");
}

void write_closing(TextWriter& out, int type) {
  out.put('}');
  out.put(xtype_name(type));
  out.put('\n');
}

// Skips everything up to the opening of the wanted type, including other records and overlong
// tokens. Only the end of input fails.
KorResult find_opening(TextReader& in, int type) {
  char token[kFrameToken];
  for (;;) {
    std::size_t length = 0;
    const TextReader::Status s = in.token(token, sizeof(token), length);
    if (s == TextReader::kEnd) return did_not_find_opening(type);
    if (s == TextReader::kOk && xtype_from_keyword(token, length, nullptr) == type) return KorResult();
  }
}

namespace {

KorResult expected_field(int type, const char* field, const char* token) {
  return fail_message(std::string("--e: expected ") + field + " in " + xtype_name(type) + " : " + token + "\n");
}

// Reads one keyword and its integer, which must be 0. With field "version", the line "version 1"
// fails with failure_text followed by "version 1".
KorResult read_count_line(TextReader& in, int type, const char* field, const char* failure_text) {
  char keyword[kFrameToken];
  char value[kFrameToken];
  std::size_t length = 0;
  const TextReader::Status s = in.token(keyword, sizeof(keyword), length);
  if (s == TextReader::kEnd) return did_not_find_closing(type);
  if (s == TextReader::kTooLong) return token_too_long();
  if (std::strcmp(keyword, field) != 0) return expected_field(type, field, keyword);
  int n = 0;
  const Num r = read_integer(in, n, value, sizeof(value));
  if (r != Num::kOk) return number_failure(r, type, keyword, value);
  if (n != 0) return fail_message(std::string(failure_text) + keyword + " " + std::to_string(n) + "\n");
  return KorResult();
}

}  // namespace

KorResult read_version_and_attrib(TextReader& in, int type) {
  KorResult r = read_count_line(in, type, "version", "--e: version > 0 not yet supported : ");
  if (r.failed()) return r;
  return read_count_line(in, type, "attrib", "--e: attributes not supported : ");
}

// Skips values and closings of other types until the closing of this type. An overlong token is an
// error here, whereas find_opening passes over it.
KorResult find_closing(TextReader& in, int type) {
  char token[kFrameToken];
  for (;;) {
    std::size_t length = 0;
    const TextReader::Status s = in.token(token, sizeof(token), length);
    if (s == TextReader::kEnd) return did_not_find_closing(type);
    if (s == TextReader::kTooLong) return token_too_long();
    if (xtype_from_closing(token, length) == type) return KorResult();
  }
}

// Reads count numbers whose keyword has already been consumed; key serves only for the messages.
// On failure the values before the bad one have already been stored.
KorResult read_values_after(TextReader& in, int type, const char* key, double* values, int count) {
  char token[kFrameToken];
  for (int i = 0; i < count; ++i) {
    const Num r = read_double(in, values[i], token, sizeof(token));
    if (r != Num::kOk) return number_failure(r, type, key, token);
  }
  return KorResult();
}

// Accepts whatever keyword comes next and hands it back for the caller to judge. A non-null
// keyword must have room for kFrameToken characters, as that size is passed to the token reader.
KorResult read_values(TextReader& in, int type, double* values, int count, char* keyword) {
  char own[kFrameToken];
  char* key = keyword ? keyword : own;
  std::size_t length = 0;
  const TextReader::Status s = in.token(key, kFrameToken, length);
  if (s == TextReader::kEnd) return did_not_find_closing(type);
  if (s == TextReader::kTooLong) return token_too_long();
  return read_values_after(in, type, key, values, count);
}

KorResult read_field(TextReader& in, int type, const char* field, double* values, int count) {
  char keyword[kFrameToken];
  // A count of 0 reads just the keyword, so the values are not touched until the keyword has been
  // checked.
  KorResult r = read_values(in, type, values, 0, keyword);
  if (r.failed()) return r;
  if (std::strcmp(keyword, field) != 0) return expected_field(type, field, keyword);
  return read_values_after(in, type, keyword, values, count);
}

// Expects the record to end after field, or to go on with the optional keyword. Success with found
// false means the closing was consumed; with found true the record is still open and the caller
// reads on.
KorResult read_end(TextReader& in, int type, const char* field, const char* optional, bool* found) {
  if (found) *found = false;
  char token[kFrameToken];
  std::size_t length = 0;
  const TextReader::Status s = in.token(token, sizeof(token), length);
  if (s == TextReader::kEnd) return did_not_find_closing(type);
  if (s == TextReader::kTooLong) return token_too_long();
  if (xtype_from_closing(token, length) == type) return KorResult();
  // The optional keyword is honoured only if found is given too, since the caller could not tell
  // the two successes apart without it.
  if (optional && found && std::strcmp(token, optional) == 0) {
    *found = true;
    return KorResult();
  }
  // Another record's opening or closing means this one was never closed. Any other token is a
  // surplus value, such as a fourth number after a field of three.
  if (xtype_from_closing(token, length) != 0 || xtype_from_keyword(token, length, nullptr) != 0)
    return did_not_find_closing(type);
  return fail_message(std::string("--e: unexpected value after ") + field + " in " + xtype_name(type) + " : " + token +
                      "\n");
}

KorResult invalid_field(int type, const char* field) {
  return fail_message(std::string("--e: invalid ") + xtype_name(type) + ": " + field + "\n");
}

}  // namespace korx
