// Line, plane and ellipse records and text blocks of the exchange format.
#include <cmath>
#include <cstring>
#include <string>

#include "Kor3dVector.h"
#include "KorMemory.h"
#include "KorXFrame.h"
#include "KorXUtilities.h"

using namespace korx;

namespace {

// The writers call this before they create their TextWriter, so a record with an infinity or NaN
// is refused with nothing of it written. Such a value could not be read back, since parse_double
// refuses it.
bool finite_all(const double* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

KorResult not_finite(int type) {
  return fail_message(std::string("--e: not a finite number : ") + xtype_name(type) + "\n");
}

// Ends each writer. The value lines report nothing themselves, so a failed write becomes known
// only here, once the buffered text has been drained and flushed.
KorResult finish(TextWriter& out, int type) {
  if (out.finish()) return KorResult();
  return fail_message(std::string("--e: write error : ") + xtype_name(type) + "\n");
}

// The keyword must be the word that the matching reader passes to read_field, and the count must
// agree too: a number too many is refused by read_end.
void value_line(TextWriter& out, const char* keyword, const double* values, int count) {
  out.put(keyword);
  out.reals(values, count);
  out.put('\n');
}

// Reads one simple record: frame, the record from the pool, its value lines
// (body, which also reads the closing token). The record goes back to the
// pool on failure.
template <class Record, class Body>
KorResult read_simple(FILE* file, KorMemory* memory, Record** out, int type, Body body) {
  // With a null argument the caller's pointer is left as it was; past this check it is null unless
  // the whole record was read and accepted.
  if (!file || !memory || !out) return KorResult::failure();
  *out = nullptr;
  TextReader in(file);
  KorResult r = find_opening(in, type);
  if (r.ok()) r = read_version_and_attrib(in, type);
  if (r.failed()) return r;
  auto* rec = static_cast<Record*>(memory->Alloc(sizeof(Record)));
  if (!rec) return fail_message(std::string("--e: allocation failed : ") + xtype_name(type) + "\n");
  // Fields that the body does not read stay zero. The line reader depends on this: without a
  // "range" line, bounded remains 0.
  std::memset(static_cast<void*>(rec), 0, sizeof(Record));
  r = body(in, rec);
  // The body may fail after filling part of the record, so it is given back here and the caller
  // has nothing to free.
  if (r.failed()) {
    memory->Free(rec);
    return r;
  }
  *out = rec;
  return r;
}

// The text after the first "}" of the line is "text".
bool closes_text_block(const std::string& line) {
  // Only the first brace counts: "abc}text" closes the block, but "a}b}text" does not, because
  // "b}text" follows its first brace. Trailing blanks also prevent a match.
  const std::size_t brace = line.find('}');
  return brace != std::string::npos && line.compare(brace + 1, std::string::npos, "text") == 0;
}

// Both axes of positive length and not parallel: the test the kernel's
// validity checks make.
bool spans_plane(const double* a, const double* b) {
  // The length of the cross product is zero when either vector is zero or both are parallel, as
  // for (1,0,0) and (2,0,0). The comparison is exact, without a tolerance.
  const Kor3dVector u(a[0], a[1], a[2]), v(b[0], b[1], b[2]);
  return (u * v).length() > 0.0;
}
bool has_length(const double* a) {
  return Kor3dVector(a[0], a[1], a[2]).length() > 0.0;
}
// Equal ends are refused as well, so a range such as 2 2 is invalid.
bool increasing(const double* range) {
  return range[1] > range[0];
}

}  // namespace

KorResult KorXUtilities::write_KorXLine(FILE* file, const KorXLine* line, const char* name) {
  if (!file || !line) return KorResult::failure();
  // The range is checked only for a bounded line, as it is not written otherwise and may hold
  // anything.
  if (!finite_all(line->start_point, 3) || !finite_all(line->vector, 3) ||
      (line->bounded && !finite_all(line->range, 2)))
    return not_finite(KorXIoLine);
  TextWriter out(file);
  write_opening(out, KorXIoLine, name);
  value_line(out, "start_point", line->start_point, 3);
  value_line(out, "vector", line->vector, 3);
  // No flag is written for bounded: the presence of this line is what tells the reader to set it.
  if (line->bounded) value_line(out, "range", line->range, 2);
  write_closing(out, KorXIoLine);
  return finish(out, KorXIoLine);
}

KorResult KorXUtilities::write_KorXPlane(FILE* file, const KorXPlane* plane, const char* name) {
  if (!file || !plane) return KorResult::failure();
  if (!finite_all(plane->root_point, 3) || !finite_all(plane->u_dir, 3) || !finite_all(plane->v_dir, 3) ||
      !finite_all(plane->u_range, 2) || !finite_all(plane->v_range, 2))
    return not_finite(KorXIoPlane);
  TextWriter out(file);
  write_opening(out, KorXIoPlane, name);
  value_line(out, "root_point", plane->root_point, 3);
  value_line(out, "u_dir", plane->u_dir, 3);
  value_line(out, "v_dir", plane->v_dir, 3);
  value_line(out, "u_range", plane->u_range, 2);
  value_line(out, "v_range", plane->v_range, 2);
  write_closing(out, KorXIoPlane);
  return finish(out, KorXIoPlane);
}

KorResult KorXUtilities::write_KorXEllipse(FILE* file, const KorXEllipse* e, const char* name) {
  if (!file || !e) return KorResult::failure();
  if (!finite_all(e->center, 3) || !finite_all(e->normal, 3) || !finite_all(e->axis1, 3) || !finite_all(e->axis2, 3) ||
      !finite_all(&e->ratio, 1) || !finite_all(e->range, 2))
    return not_finite(KorXIoEllipse);
  TextWriter out(file);
  write_opening(out, KorXIoEllipse, name);
  value_line(out, "center", e->center, 3);
  value_line(out, "normal", e->normal, 3);
  value_line(out, "axis1", e->axis1, 3);
  value_line(out, "axis2", e->axis2, 3);
  value_line(out, "ratio", &e->ratio, 1);
  value_line(out, "range", e->range, 2);
  write_closing(out, KorXIoEllipse);
  return finish(out, KorXIoEllipse);
}

KorResult KorXUtilities::read_KorXLine(FILE* file, KorMemory* memory, KorXLine** line) {
  return read_simple(file, memory, line, KorXIoLine, [](TextReader& in, KorXLine* rec) {
    KorResult r = read_field(in, KorXIoLine, "start_point", rec->start_point, 3);
    if (r.ok()) r = read_field(in, KorXIoLine, "vector", rec->vector, 3);
    bool ranged = false;
    // After "vector" either the closing token or "range" may follow. In the second case read_end
    // has already taken the keyword, so the numbers are fetched with read_values_after; read_field
    // would look for the keyword again.
    if (r.ok()) r = read_end(in, KorXIoLine, "vector", "range", &ranged);
    if (r.ok() && ranged) {
      r = read_values_after(in, KorXIoLine, "range", rec->range, 2);
      rec->bounded = 1;
      if (r.ok()) r = read_end(in, KorXIoLine, "range");
    }
    // The values are judged after the closing token was read, so an error in the layout is
    // reported before an unusable value.
    if (r.ok() && !has_length(rec->vector)) r = invalid_field(KorXIoLine, "vector");
    if (r.ok() && rec->bounded && !increasing(rec->range)) r = invalid_field(KorXIoLine, "range");
    return r;
  });
}

KorResult KorXUtilities::read_KorXPlane(FILE* file, KorMemory* memory, KorXPlane** plane) {
  return read_simple(file, memory, plane, KorXIoPlane, [](TextReader& in, KorXPlane* rec) {
    KorResult r = read_field(in, KorXIoPlane, "root_point", rec->root_point, 3);
    if (r.ok()) r = read_field(in, KorXIoPlane, "u_dir", rec->u_dir, 3);
    if (r.ok()) r = read_field(in, KorXIoPlane, "v_dir", rec->v_dir, 3);
    if (r.ok()) r = read_field(in, KorXIoPlane, "u_range", rec->u_range, 2);
    if (r.ok()) r = read_field(in, KorXIoPlane, "v_range", rec->v_range, 2);
    if (r.ok()) r = read_end(in, KorXIoPlane, "v_range");
    // u_dir is tested first because a zero u_dir also fails spans_plane, and the message would
    // then name v_dir. Once u_dir has length, a failure there does lie with v_dir, which is either
    // zero or parallel to it.
    if (r.ok() && !has_length(rec->u_dir)) r = invalid_field(KorXIoPlane, "u_dir");
    if (r.ok() && !spans_plane(rec->u_dir, rec->v_dir)) r = invalid_field(KorXIoPlane, "v_dir");
    if (r.ok() && !increasing(rec->u_range)) r = invalid_field(KorXIoPlane, "u_range");
    if (r.ok() && !increasing(rec->v_range)) r = invalid_field(KorXIoPlane, "v_range");
    return r;
  });
}

KorResult KorXUtilities::read_KorXEllipse(FILE* file, KorMemory* memory, KorXEllipse** ellipse) {
  return read_simple(file, memory, ellipse, KorXIoEllipse, [](TextReader& in, KorXEllipse* rec) {
    KorResult r = read_field(in, KorXIoEllipse, "center", rec->center, 3);
    if (r.ok()) r = read_field(in, KorXIoEllipse, "normal", rec->normal, 3);
    if (r.ok()) r = read_field(in, KorXIoEllipse, "axis1", rec->axis1, 3);
    if (r.ok()) r = read_field(in, KorXIoEllipse, "axis2", rec->axis2, 3);
    if (r.ok()) r = read_field(in, KorXIoEllipse, "ratio", &rec->ratio, 1);
    if (r.ok()) r = read_field(in, KorXIoEllipse, "range", rec->range, 2);
    if (r.ok()) r = read_end(in, KorXIoEllipse, "range");
    // As with the plane, axis1 must be tested before the pair, so that the message names the axis
    // at fault.
    if (r.ok() && !increasing(rec->range)) r = invalid_field(KorXIoEllipse, "range");
    if (r.ok() && !has_length(rec->axis1)) r = invalid_field(KorXIoEllipse, "axis1");
    if (r.ok() && !spans_plane(rec->axis1, rec->axis2)) r = invalid_field(KorXIoEllipse, "axis2");
    return r;
  });
}

KorResult KorXUtilities::write_KorText(FILE* file, const KorString& name, const KorArray<KorString>& lines) {
  if (!file) return KorResult::failure();
  // All lines are checked before the first output, so one bad line leaves the file without a
  // partial block. Refused are lines that read_KorText could not return unchanged: too long for
  // its limit, broken or cut at a line end character, or taken for the closing line.
  for (const KorString& line : lines) {
    const std::string& text = line.str();
    if (text.size() > kMaxTextLine || text.find_first_of("\r\n") != std::string::npos || closes_text_block(text))
      return fail_message("--e: text line cannot be written : " + text.substr(0, 64) + "\n");
  }
  TextWriter out(file);
  out.put(xtype_name(KorXIoText));
  if (!name.null()) {
    out.put('(');
    // The opening must stay a single token, because the reader looks only at the first token of a
    // line. White space is therefore replaced, and the name "my note" comes back as "my_note".
    out.put(token_name(KorXIoText, name.c_str()));
    out.put(')');
  }
  out.put("{\n");
  for (const KorString& line : lines) {
    out.put(line.view());
    out.put('\n');
  }
  write_closing(out, KorXIoText);
  return finish(out, KorXIoText);
}

// Lines are appended to what the array already holds, and those read before a failure stay in it.
// The name is cleared at once, even if no block is found.
KorResult KorXUtilities::read_KorText(FILE* file, KorString& name, KorArray<KorString>& lines) {
  name.clear();
  if (!file) return KorResult::failure();
  TextReader in(file);
  char token[kFrameToken];
  for (;;) {
    std::size_t length = 0;
    const TextReader::Status s = in.token(token, sizeof(token), length);
    if (s == TextReader::kEnd) return did_not_find_opening(KorXIoText);
    // Only the first token of a line can open a block.
    in.skip_line();
    // A separate string is needed because xtype_from_keyword can fill the name for a token that
    // opens another type; the caller's name changes only on a match.
    KorString found;
    if (s == TextReader::kOk && xtype_from_keyword(token, length, &found) == KorXIoText) {
      name = found;
      break;
    }
  }
  std::string line;
  for (;;) {
    const TextReader::Status s = in.line(line, kMaxTextLine);
    if (s == TextReader::kEnd) return did_not_find_closing(KorXIoText);
    if (s == TextReader::kTooLong) return fail_message("--e: line too long\n");
    // Removes the carriage return of a CR LF line end. This must come before the closing test,
    // since "}text" followed by a carriage return would not match and the block would run on to
    // the end of the file.
    const std::size_t cr = line.rfind('\r');
    if (cr != std::string::npos) line.resize(cr);
    if (closes_text_block(line)) return KorResult();
    lines.append(KorString(line));
  }
}
