// KorXTransObj, reading: the text of the records read back into the lists,
// top-level objects with their sub-level records, checked as they come.
#include "KorXTransObj.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include <memory>
#include "Kor3dResObj.h"
#include "KorAssert.h"
#include "KorBrDirEdge.h"
#include "KorBrEdge.h"
#include "KorBrFace.h"
#include "KorBrLoop.h"
#include "KorBrShell.h"
#include "KorBrSurfaceCurve.h"
#include "KorBrUtils.h"
#include "KorBrVertex.h"
#include "KorBrWire.h"
#include "KorCgCurve.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorCgSurface.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorXFrame.h"
#include "KorXRecords.h"
#include "KorXText.h"
#include "KorXTransObjInternal.h"
#include "KorXUtilities.h"

// ---------------------------------------------------------------- reading

namespace {

using korx::Num;
using korx::TextReader;

// One token of the text (a short-lived reader: its look-ahead goes back into
// the stream, so that positions taken between tokens are exact).
TextReader::Status next_token(FILE* file, char* buf, std::size_t& len) {
  TextReader in(file);
  return in.token(buf, korx::kFrameToken, len);
}

// Reads the fields of one record and remembers the first failure. After that, later reads and
// checks do nothing, so read_topology can list the fields in text order and test the result once
// at the end. Fields that are not reached keep the values they were given at the start.
struct FieldReader {
  FILE* file;
  int type;
  KorResult result;
  char buf[korx::kFrameToken];

  bool ok() const { return result.ok(); }
  // The type of the field chooses the reader: a double is read as a real number, anything else as
  // an integer. The token stays in buf, where the failure message can quote it.
  template <class T>
  void number(T& value) {
    if (!ok()) return;
    TextReader in(file);
    Num n = Num::kOk;
    if constexpr (std::is_same_v<T, double>)
      n = korx::read_double(in, value, buf, sizeof buf);
    else
      n = korx::read_integer(in, value, buf, sizeof buf);
    if (n != Num::kOk) result = korx::number_failure(n, type, xtype_name(type), buf);
  }
  void numbers(std::initializer_list<int*> fields) {
    for (int* f : fields) number(*f);
  }
  // Reads a one-letter code. It returns 0 on failure, so callers test ok() before they interpret
  // the character; otherwise the 0 would be reported as an invalid code and hide the real cause.
  char code() {
    if (!ok()) return 0;
    std::size_t len = 0;
    const TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd)
      result = korx::did_not_find_closing(type);
    else if (s != TextReader::kOk)
      result = korx::token_too_long();
    return ok() ? buf[0] : 0;
  }
  void flag(bool& value) {
    const char c = code();
    if (ok() && KorXTransObj::boolean_from_char(c, value) != KorXIoDone)
      fail(std::string("--e: invalid flag in ") + xtype_name(type) + ": " + buf + "\n");
  }
  // Only the first failure is kept, since later ones are usually consequences of it.
  void fail(const std::string& message) {
    if (ok()) result = korx::fail_message(message);
  }
  // May be called without testing ok() first: after a failed read the fields hold defaults, and a
  // complaint about them would be misleading.
  void check(bool condition, const char* what) {
    if (ok() && !condition) fail(std::string("--e: invalid ") + xtype_name(type) + ": " + what + "\n");
  }
};

// Turns the token into the type it closes and compares that, so one function serves all record
// types.
bool is_closing_of(const char* buf, std::size_t len, int type) {
  return xtype_from_closing(buf, len) == type;
}

// Reads tokens until the closing token of `type`. Meeting the closing token
// of the enclosing top-level entity first fails and marks it closed.
KorResult scan_to_closing(FILE* file, int type, int top_type, bool& closed) {
  char buf[korx::kFrameToken];
  for (;;) {
    std::size_t len = 0;
    const TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd) return korx::did_not_find_closing(type);
    // A token too long for the buffer cannot be a closing token, so it is passed over rather than
    // treated as a failure.
    if (s != TextReader::kOk) continue;
    if (is_closing_of(buf, len, type)) return KorResult();
    // Compared only if the two types differ; for a top-level record the test above has already
    // dealt with this token. A caller that finds closed set must not scan again, as it would run
    // into the next entity.
    if (top_type != type && is_closing_of(buf, len, top_type)) {
      closed = true;
      return korx::did_not_find_closing(type);
    }
  }
}

// A lone vertex has no sub-level records: its closing token must follow its
// numbers. Any other token is left in the text for the next entity (closed
// is set, so that nothing is scanned past it).
KorResult expect_closing(FILE* file, int type, bool& closed) {
  char buf[korx::kFrameToken];
  // The position is taken before the token is read, so a token that belongs to the next entity can
  // be put back by seeking to it.
  const long pos = std::ftell(file);
  std::size_t len = 0;
  const TextReader::Status s = next_token(file, buf, len);
  if (s == TextReader::kOk && is_closing_of(buf, len, type)) return KorResult();
  closed = true;
  // At the end of the file there is no token to put back, and without a valid position no seek is
  // possible.
  if (pos >= 0 && s != TextReader::kEnd) std::fseek(file, pos, SEEK_SET);
  return korx::did_not_find_closing(type);
}

// Line records without a range (files written before lines carried one)
// stand for [0, 1]; an edge of such a file may use the line beyond it. The
// range becomes the smallest one holding [0, 1] and every edge's range on the
// line, so that the edges stay inside their curve and the line keeps its
// points.
void widen_unbounded_lines(KorXIoObj* list, int first, int last) {
  for (int i = first; i <= last; ++i) {
    double start = 0.0, end = 0.0;
    int curve = -1;
    if (list[i].type == KorXIoEdge && list[i].record) {
      const auto* e = static_cast<const KorXEdge*>(list[i].record);
      curve = e->curve;
      start = e->range_start;
      end = e->range_end;
    } else if (list[i].type == KorXIoWireEdge && list[i].record) {
      const auto* e = static_cast<const KorXWireEdge*>(list[i].record);
      curve = e->curve;
      start = e->range_start;
      end = e->range_end;
    } else {
      continue;
    }
    // Skips edges without a curve, references outside this entity, and curves that are not lines.
    // The range test has to come first, because it protects the list access after it.
    if (curve < first || curve > last || list[curve].type != KorXIoLine || !list[curve].record) continue;
    auto* line = static_cast<KorXLine*>(list[curve].record);
    // The line came with a range of its own, which is left alone.
    if (line->bounded == 1) continue;
    if (line->bounded == 0) {  // the first edge on it: start from [0, 1]
      line->range[0] = 0.0;
      line->range[1] = 1.0;
      // A separate mark is needed until all edges have been seen. If the line were set to 1 here,
      // the second edge on it would be skipped and its range ignored.
      line->bounded = 2;
    }
    line->range[0] = std::min(line->range[0], start);
    line->range[1] = std::max(line->range[1], end);
  }
  // The marks are settled only now. A line that no edge refers to still has bounded 0 and is left
  // without a range.
  for (int i = first; i <= last; ++i)
    if (list[i].type == KorXIoLine && list[i].record && static_cast<KorXLine*>(list[i].record)->bounded == 2)
      static_cast<KorXLine*>(list[i].record)->bounded = 1;
}

// One record read by the reader of its type; the record is handed out even
// when the reader fails, so that the caller frees what was built.
template <class R>
KorResult read_record(KorResult (*reader)(FILE*, KorMemory*, R**), FILE* file, KorMemory* memory, void*& record) {
  R* x = nullptr;
  const KorResult r = reader(file, memory, &x);
  record = x;
  return r;
}

}  // namespace

// These readers take in the whole record including its keyword, so the callers in this file first
// seek back to where the keyword starts. read_topology, in contrast, goes on after the keyword.
KorResult KorXTransObj::read_geometry_record(FILE* file, int type, KorMemory* memory, void*& record) {
  switch (type) {
    case KorXIoPlane:
      return read_record(&KorXUtilities::read_KorXPlane, file, memory, record);
    case KorXIoBspSurface:
      return read_record(&KorXUtilities::read_KorXBspSurface, file, memory, record);
    case KorXIoBspCurve:
      return read_record(&KorXUtilities::read_KorXBspCurve, file, memory, record);
    case KorXIoLine:
      return read_record(&KorXUtilities::read_KorXLine, file, memory, record);
    case KorXIoTrimSurface:
      return read_record(&KorXUtilities::read_KorXTrimSurface, file, memory, record);
    // The callers in this file pass only geometry types, so the one that arrives here is the
    // ellipse.
    default:
      return read_record(&KorXUtilities::read_KorXEllipse, file, memory, record);
  }
}

// Reads a topology record in three steps: the fields in text order, the checks with the conversion
// of references, and then the ending. For a top-level record the ending usually includes all its
// sub-level records. On success the caller owns record; on failure everything built here is freed
// and record is null. Sub-level records already added to the list stay there.
KorResult KorXTransObj::read_topology(FILE* file, int type, bool top, void*& record, int base, int top_type,
                                      bool& closed) {
  record = nullptr;
  if (!memory_) return KorResult::failure();
  FieldReader in{file, type, KorResult(), {}};
  // References in the text count from the entity's own first sub-level record, while the list may
  // already hold those of earlier entities. This converts them with base, the position where this
  // entity's sub-level records begin.
  auto a = [base](int& n) { n = absolute_seq(base, n); };
  // A sub-level record ends at its own closing token. A top-level one is normally followed by
  // sub-level records; the cases below that have none set scan, so that read_sub_level_entities is
  // not called and does not fail for want of records.
  bool scan = !top;  // how the record ends
  void* rec = nullptr;
  std::int64_t* edges = nullptr;
  int version = 0;
  switch (type) {
    case KorXIoShell: {
      auto* x = new_record<KorXShell>();
      if (!x) return KorResult::failure();
      *x = KorXShell{0, -1, -1, -1, 0, -1, 0, 0.0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->n_faces, &x->first_face});
      // The shape is written as a letter between the numbers, so it has to be read exactly here.
      const char c = in.code();
      if (in.ok() && shell_shape_from_char(c, x->shape) != KorXIoDone) in.fail("--e: invalid shell shape\n");
      in.number(x->vertex_tolerance);
      in.number(x->edge_tolerance);
      version = x->version;
      // Checks on references look at the numbers as they stand in the text, so they have to come
      // before the conversion to list positions.
      in.check(x->owner == -1, "owner");
      in.check(x->vertex_tolerance >= 0.0 && x->edge_tolerance >= 0.0, "tolerance");
      in.check(x->n_faces >= 0 && x->n_faces <= m_nMaxCount, "face count");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->first_face}) a(*f);
      // A shell without faces has no sub-level records and goes straight to its closing token.
      if (x->n_faces < 1) scan = true;
      break;
    }
    case KorXIoFace: {
      auto* x = new_record<KorXFace>();
      if (!x) return KorResult::failure();
      *x = KorXFace{0, -1, -1, -1, 0, -1, 0, -1, -1, false, false, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->n_boundaries, &x->first_boundary,
                  &x->reserved, &x->reserved_ref2, &x->surface});
      in.flag(x->reversed_to_shell_normal);
      in.flag(x->natural_boundary);
      version = x->version;
      // A face needs at least one boundary, the same rule that make_xface applies when collecting.
      in.check(x->n_boundaries > 0 && x->n_boundaries <= m_nMaxCount, "boundary count");
      in.check(x->reserved == 0, "reserved field");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->first_boundary, &x->reserved_ref2, &x->surface}) a(*f);
      break;
    }
    case KorXIoBoundary: {
      auto* x = new_record<KorXBoundary>();
      if (!x) return KorResult::failure();
      *x = KorXBoundary{0, -1, -1, -1, -1, -1, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->loop1, &x->loop2});
      version = x->version;
      // The owner of a boundary is converted like the other references, although it names the
      // record above it and not one below.
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->loop1, &x->loop2}) a(*f);
      break;
    }
    case KorXIoLoop: {
      auto* x = new_record<KorXLoop>();
      if (!x) return KorResult::failure();
      *x = KorXLoop{0, -1, -1, 0, -1, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->n_diredges, &x->first_diredge});
      version = x->version;
      in.check(x->n_diredges >= 0 && x->n_diredges <= m_nMaxCount, "directed-edge count");
      for (int* f : {&x->reserved_ref, &x->owner, &x->first_diredge}) a(*f);
      break;
    }
    case KorXIoDirEdge: {
      auto* x = new_record<KorXDirEdge>();
      if (!x) return KorResult::failure();
      *x = KorXDirEdge{0, -1, -1, false, -1, -1, -1, -1, false, -1, -1, -1, 0.0, 0.0, nullptr};
      rec = x;
      // The flags stand between the numbers in the text, so the fields are read in groups.
      // Changing the order would make a letter be read as a number.
      in.numbers({&x->version, &x->reserved_ref, &x->owner});
      in.flag(x->reversed_from_loop);
      in.numbers({&x->next, &x->reserved_ref2, &x->reserved_ref3, &x->edge});
      in.flag(x->reversed_from_edge);
      in.numbers({&x->next_around_edge, &x->curve, &x->dig_curve});
      in.number(x->range_start);
      in.number(x->range_end);
      version = x->version;
      // Equal ends are accepted. A NaN in either end fails, because every comparison with it is
      // false.
      in.check(x->range_start <= x->range_end, "range");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->reserved_ref2, &x->reserved_ref3, &x->edge,
                     &x->next_around_edge, &x->curve, &x->dig_curve})
        a(*f);
      break;
    }
    case KorXIoEdge: {
      auto* x = new_record<KorXEdge>();
      if (!x) return KorResult::failure();
      *x = KorXEdge{0, -1, 0, -1, -1, -1, -1, false, 0.0, 0.0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->n_diredges, &x->first_diredge, &x->curve, &x->start_vertex,
                  &x->end_vertex});
      in.flag(x->degenerated);
      in.number(x->range_start);
      in.number(x->range_end);
      in.number(x->tolerance);
      version = x->version;
      in.check(x->range_start <= x->range_end, "range");
      in.check(x->tolerance >= 0.0, "tolerance");
      // Zero is accepted on reading, although make_xedge refuses to collect an edge without
      // directed edges.
      in.check(x->n_diredges >= 0 && x->n_diredges <= m_nMaxCount, "directed-edge count");
      for (int* f : {&x->reserved_ref, &x->first_diredge, &x->curve, &x->start_vertex, &x->end_vertex}) a(*f);
      break;
    }
    case KorXIoVertex: {
      auto* x = new_record<KorXVertex>();
      if (!x) return KorResult::failure();
      *x = KorXVertex{0, -1, 0, {0.0, 0.0, 0.0}, 0.0, false, nullptr, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->n_edges});
      // Has to come before the allocation, because the size of the array is taken from this
      // number. If the check fails, ok() is false and neither the allocation nor the loop runs.
      in.check(x->n_edges >= 0 && x->n_edges <= m_nMaxCount, "edge count");
      if (in.ok() && x->n_edges > 0) {
        // A second pointer to the array is kept outside the switch, so that the common failure
        // path can free it whichever field fails later.
        edges = static_cast<std::int64_t*>(memory_->Alloc(sizeof(std::int64_t) * static_cast<std::size_t>(x->n_edges)));
        if (!edges) in.fail("--e: no memory for the edges of a vertex\n");
        for (int k = 0; in.ok() && k < x->n_edges; ++k) {
          int e = 0;
          in.number(e);
          // The text already holds edge numbers and not addresses, so each one needs only the same
          // conversion as the other references.
          edges[k] = absolute_seq(base, e);
        }
        x->edges = edges;
      }
      for (double& d : x->point) in.number(d);
      in.number(x->tolerance);
      version = x->version;
      in.check(x->tolerance >= 0.0, "tolerance");
      a(x->reserved_ref);
      if (top) scan = false;
      break;
    }
    case KorXIoWire: {
      auto* x = new_record<KorXWire>();
      if (!x) return KorResult::failure();
      *x = KorXWire{0, -1, -1, -1, 0, -1, 0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->n_edges, &x->first_edge});
      const char c = in.code();
      if (in.ok() && wire_shape_from_char(c, x->shape) != KorXIoDone) in.fail("--e: invalid wire shape\n");
      in.number(x->vertex_tolerance);
      version = x->version;
      in.check(x->owner == -1, "owner");
      // Unlike a shell, a wire must have at least one edge.
      in.check(x->n_edges > 0 && x->n_edges <= m_nMaxCount, "edge count");
      in.check(x->vertex_tolerance >= 0.0, "tolerance");
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->first_edge}) a(*f);
      break;
    }
    case KorXIoWireEdge: {
      auto* x = new_record<KorXWireEdge>();
      if (!x) return KorResult::failure();
      *x = KorXWireEdge{0, -1, -1, -1, -1, -1, -1, false, 0.0, 0.0, 0.0, nullptr};
      rec = x;
      in.numbers({&x->version, &x->reserved_ref, &x->owner, &x->next, &x->curve, &x->start_vertex, &x->end_vertex});
      in.flag(x->degenerated);
      in.number(x->range_start);
      in.number(x->range_end);
      in.number(x->tolerance);
      version = x->version;
      in.check(x->range_start <= x->range_end, "range");
      in.check(x->tolerance >= 0.0, "tolerance");
      // A lone edge with neither curve nor vertices has no sub-level records.
      if (top && x->curve < 0 && x->start_vertex < 0 && x->end_vertex < 0) scan = true;
      for (int* f : {&x->reserved_ref, &x->owner, &x->next, &x->curve, &x->start_vertex, &x->end_vertex}) a(*f);
      break;
    }
    default:
      return korx::fail_message(std::string("--e: not a topology record: ") + xtype_name(type) + "\n");
  }
  // Tested once for all types, after the fields. Only version 0 is accepted, and an earlier read
  // failure takes precedence over this message.
  in.check(version == 0, "version");
  if (in.ok()) {
    if (scan)
      in.result = scan_to_closing(file, type, top_type, closed);
    else if (top && type == KorXIoVertex)
      in.result = expect_closing(file, type, closed);
    else if (top) {
      // Records below the top level do not come this way, so the nesting stops after one level.
      in.result = read_sub_level_entities(file, base, type, closed);
      if (in.ok() && !closed) in.result = korx::did_not_find_closing(type);
    }
  }
  // record was set to null at the start and is still null here, so the caller has nothing to free.
  if (!in.ok()) {
    if (edges) memory_->Free(edges);
    memory_->Free(rec);
    return in.result;
  }
  record = rec;
  return in.result;
}

// Reads pairs of a number token such as #12 and a record until the closing token of the top-level
// entity. Each record goes to the end of the sub list, so its position follows from its order in
// the text. On failure closed tells the caller whether the entity's closing token has been used
// up.
KorResult KorXTransObj::read_sub_level_entities(FILE* file, int base, int top_type, bool& closed) {
  closed = false;
  char buf[korx::kFrameToken];
  int n_read = 0;
  for (;;) {
    std::size_t len = 0;
    TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd) return korx::did_not_find_closing(top_type);
    int number = 0;
    // A lone # is too short to carry a number. Whatever is not a number token has to be the
    // closing token of the entity, or the read fails.
    if (s != TextReader::kOk || len < 2 || buf[0] != '#' ||
        korx::parse_integer(std::string_view(buf + 1, len - 1), number) != Num::kOk) {
      // The candidate closing token.
      if (s == TextReader::kOk && is_closing_of(buf, len, top_type)) {
        closed = true;
        // An entity that comes here must have at least one sub-level record. Closed is already
        // set, so the caller does not search for the closing token again.
        if (n_read == 0)
          return korx::fail_message(std::string("--e: no sub-level records in ") + xtype_name(top_type) + "\n");
        return KorResult();
      }
      return korx::did_not_find_closing(top_type);
    }
    // Remembers where the keyword starts, because the geometry readers want to read it themselves.
    const long pos = std::ftell(file);
    if (pos < 0) {
      log("---error getting file position\n");
      return korx::fail_message("---error getting file position\n");
    }
    s = next_token(file, buf, len);
    if (s == TextReader::kEnd) return korx::did_not_find_closing(top_type);
    if (s != TextReader::kOk) return korx::token_too_long();
    KorString name;
    const int type = xtype_from_keyword(buf, len, &name);
    void* record = nullptr;
    KorResult r;
    switch (type) {
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoVertex:
      case KorXIoWireEdge:
      case KorXIoBoundary:
      case KorXIoLoop:
      case KorXIoDirEdge:
      case KorXIoEdge:
        // If this record lacks its own closing token, the scan may meet that of the top-level
        // entity and set closed, which goes back to read_from_file through the same flag.
        r = read_topology(file, type, false, record, base, top_type, closed);
        break;
      case KorXIoPlane:
      case KorXIoBspSurface:
      case KorXIoBspCurve:
      case KorXIoLine:
      case KorXIoEllipse:
        if (std::fseek(file, pos, SEEK_SET) != 0) return korx::fail_message("---error getting file position\n");
        r = read_geometry_record(file, type, memory_, record);
        break;
      // Wires and trimmed surfaces occur at top level only, so they are refused here along with
      // unknown keywords.
      default:
        r = korx::fail_message(std::string("--e: unexpected sub-level record: ") + buf + "\n");
        break;
    }
    // A geometry reader can hand out a record and still fail, so both results are tested. Success
    // without a record also counts as a failure, since the list would otherwise get an empty entry
    // that other records refer to.
    if (!r.ok() || !record) {
      if (record) memory_->Free(record);
      return r.ok() ? KorResult::failure() : r;
    }
    int position = 0;
    if (add_to_list(static_cast<KorXIoObjType>(type), record, name.empty() ? nullptr : name.c_str(), position) !=
        KorXIoDone) {
      // free_record works on a list entry, so the record is wrapped in a temporary one. Its type
      // tells which record is to be released.
      KorXIoObj tmp{static_cast<KorXIoObjType>(type), record, nullptr, 1, 0};
      free_record(tmp);
      return korx::fail_message("--e: the record list cannot grow\n");
    }
    ++n_read;
  }
}

// Reads entities one after another into an empty object, up to limit, where 0 means no limit. A
// failed entity does not end the reading: it is logged, the text is searched for a place to go on,
// and the first failure is kept for the final result.
KorResult KorXTransObj::read_from_file(FILE* file, int limit, KorMap<KorString, KorArray<KorString>>* texts) {
  if (!ready(1) || top_.count != 0 || limit < 0 || !file) return KorResult::failure();
  int n = 0;
  int failed_n = 0;
  KorResult failed;
  KorResult result;
  char buf[korx::kFrameToken];
  char line[200];
  for (;;) {
    // Taken before each token, so that geometry and text readers can be sent back to the start of
    // the keyword.
    const long pos = std::ftell(file);
    if (pos < 0) {
      log("---error getting file position\n");
      result = korx::fail_message("---error getting file position\n");
      break;
    }
    std::size_t len = 0;
    const TextReader::Status s = next_token(file, buf, len);
    if (s == TextReader::kEnd) break;
    // A token that is too long cannot be a keyword and is skipped, like the unknown words in the
    // default case.
    if (s != TextReader::kOk) continue;
    KorString name;
    const int type = xtype_from_keyword(buf, len, &name);
    const char* name_ptr = name.empty() ? nullptr : name.c_str();
    KorResult r;
    bool entity = true;
    switch (type) {
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoVertex:
      case KorXIoWire:
      case KorXIoWireEdge: {
        ++n;
        // The first position that the sub-level records of this entity will take. It is fixed
        // before reading, because references are converted with it while the list grows.
        const int base = sub_.count + 1;
        void* record = nullptr;
        bool closed = false;
        r = read_topology(file, type, true, record, base, type, closed);
        // Lines are widened only after the whole entity has been read, because an edge may come
        // before or after its line in the text. For an entity without sub-level records the range
        // is empty and nothing happens.
        if (r.ok()) widen_unbounded_lines(sub_.entries, base, sub_.count);
        // An entry is added even if reading failed, then without a record. This keeps the top list
        // in step with n, so the number in an error message is also the position in the list.
        if (!add_to_top_list(static_cast<KorXIoObjType>(type), record, name_ptr, base)) {
          KorXIoObj tmp{static_cast<KorXIoObjType>(type), record, nullptr, 1, 0};
          free_record(tmp);
          r = korx::fail_message("--e: the record list cannot grow\n");
        }
        // Resume after the failed entity's own closing token, so that its
        // sub-level records do not read as entities of their own.
        if (!r.ok() && !closed) {
          bool ignored = false;
          // Both types are the same here, so the flag is not set. The result is not used either,
          // because the failure has already been recorded in r.
          scan_to_closing(file, type, type, ignored);
        }
        break;
      }
      case KorXIoPlane:
      case KorXIoBspSurface:
      case KorXIoLine:
      case KorXIoEllipse:
      case KorXIoTrimSurface:
      case KorXIoBspCurve: {
        if (std::fseek(file, pos, SEEK_SET) != 0) {
          log("---error getting file position\n");
          result = korx::fail_message("---error getting file position\n");
          return result;
        }
        ++n;
        void* record = nullptr;
        r = read_geometry_record(file, type, memory_, record);
        // Geometry has no sub-level records, so the position passed is the next free one and the
        // sub list stays as it is.
        if (!add_to_top_list(static_cast<KorXIoObjType>(type), record, name_ptr, sub_.count + 1)) {
          KorXIoObj tmp{static_cast<KorXIoObjType>(type), record, nullptr, 1, 0};
          free_record(tmp);
          r = korx::fail_message("--e: the record list cannot grow\n");
        }
        // A failed trimmed surface: resume after its own closing token, so
        // that its nested curve records do not read as entities.
        if (!r.ok() && type == KorXIoTrimSurface) {
          bool ignored = false;
          scan_to_closing(file, type, type, ignored);
        }
        break;
      }
      case KorXIoText: {
        entity = false;
        if (std::fseek(file, pos, SEEK_SET) != 0) {
          log("---error getting file position\n");
          return korx::fail_message("---error getting file position\n");
        }
        KorString block_name;
        KorArray<KorString> lines;
        // The block is read even when no map was given, so that the file moves past its lines and
        // they are not searched for keywords.
        r = KorXUtilities::read_KorText(file, block_name, lines);
        if (r.ok() && texts) {
          // Lines of blocks with the same name are collected in one array, in the order of the
          // file.
          KorArray<KorString>& target = (*texts)[block_name];
          for (const KorString& l : lines) target.append(l);
        }
        if (!r.ok()) {
          std::snprintf(line, sizeof line, "---error reading top level entity %d of type %s\n", n, "text");
          log(line);
          result = r;
        }
        // A text block is not an entity: it adds no entry, does not raise n and does not count
        // towards the limit.
        continue;
      }
      default:
        continue;
    }
    if (!r.ok()) {
      if (failed_n == 0) {
        failed_n = n;
        failed = r;
      }
      std::snprintf(line, sizeof line, "---error reading top level entity %d of type %s\n", n, xtype_name(type));
      log(line);
    }
    result = r;
    (void)entity;
    // Failed entities count towards the limit too, since n is raised before they are read.
    if (limit > 0 && n == limit) break;
  }
  // Needed because result holds the outcome of the latest entity, so a good last one would hide an
  // earlier failure. If entity 2 of 3 fails, result is fine after the third, and the failure of
  // entity 2 is put back with its number in the message. If the last entity failed, its own
  // message stays.
  if (result.ok() && failed_n != 0) {
    result = failed;
    char text[80];
    std::snprintf(text, sizeof text, "--e: failed reading top entity : %d\n", failed_n);
    result.set_message(KorString(text));
  }
  return result;
}
