// KorXTransObj, writing: the records of the lists as text, the top-level
// objects each with the sub-level records they use.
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

namespace {

// True when the text reads back as exactly v.
bool reads_back(const char* first, const char* last, double v) {
  // The whole text must be consumed and the value must compare equal. A NaN compares unequal even
  // to itself, so it fails this test and the callers fall through to their shortest form.
  double back = 0.0;
  const auto r = std::from_chars(first, last, back);
  return r.ec == std::errc() && r.ptr == last && back == v;
}

// Right-aligned in 20 columns.
void column(std::string& out, const char* text, std::size_t n) {
  // Text of 20 characters or more goes out unpadded and uncut, so the column width is a minimum
  // only. "0.500000000000000" has 17 characters and gets three leading spaces.
  if (n < 20) out.append(20 - n, ' ');
  out.append(text, n);
}

// "%20.15f" when that text reads back as the same double; otherwise the
// shortest exact text (fixed, or exponent form where fixed would not fit a
// token), so that vertices, ranges and tolerances come back bit for bit.
void fixed(std::string& out, double v) {
  // The largest double has 309 digits before the point, so sign, point and 15 decimals still fit
  // in 400 characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 15);
  // 0.1 passes here as "0.100000000000000". One third does not, because "0.333333333333333" reads
  // back as a different double, so it goes on to the shortest fixed form, "0.3333333333333333".
  if (r.ec == std::errc() && reads_back(buf, r.ptr, v)) return column(out, buf, static_cast<std::size_t>(r.ptr - buf));
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  // A value such as 1e-70 would need 72 characters in this form, so it drops to the exponent form
  // and becomes "1e-70".
  if (r.ec == std::errc() && r.ptr - buf <= 64) return column(out, buf, static_cast<std::size_t>(r.ptr - buf));
  r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  column(out, buf, static_cast<std::size_t>(r.ptr - buf));
}

// "%20.15e" when that text reads back as the same double, else the shortest
// exact exponent form.
void expo(std::string& out, double v) {
  // Fifteen decimals give 16 significant digits, while a double may need 17. The sum 0.1 + 0.2 is
  // such a case and comes out as "3.0000000000000004e-01" from the second conversion.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 15);
  if (!reads_back(buf, r.ptr, v)) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  column(out, buf, static_cast<std::size_t>(r.ptr - buf));
}

void integer(std::string& out, long long v) {
  out += std::to_string(v);
}

}  // namespace

// ---------------------------------------------------------------- writing

namespace {

// Decides which half of write_object handles an entry: these types are formatted here through
// topology_fields, the rest go to the KorXUtilities writers or to the default branch.
bool is_topology(int t) {
  return t == KorXIoShell || t == KorXIoFace || t == KorXIoBoundary || t == KorXIoLoop || t == KorXIoDirEdge ||
         t == KorXIoEdge || t == KorXIoVertex || t == KorXIoWire || t == KorXIoWireEdge;
}
// Types that, as top-level objects, carry their sub-level records inside their own braces and are
// written without a "#" number. Boundaries, loops, directed edges and edges are topology too, but
// keep their number.
bool has_run(int t) {
  return t == KorXIoShell || t == KorXIoFace || t == KorXIoVertex || t == KorXIoWire || t == KorXIoWireEdge;
}

// The fields of a topology record after its opening token.
void topology_fields(std::string& s, bool top, const KorXIoObj& e, int base) {
  // Record references are stored as numbers over the whole list; r turns each into one relative to
  // the base of the current top-level object. Counts and versions must not go through it.
  auto r = [base](int n) { return KorXTransObj::relative_seq(base, n); };
  auto ints = [&s](std::initializer_list<long long> v) {
    for (long long x : v) {
      integer(s, x);
      s += ' ';
    }
  };
  switch (e.type) {
    case KorXIoShell: {
      const auto* x = static_cast<const KorXShell*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), x->n_faces, r(x->first_face)});
      s += KorXTransObj::char_from_shell_shape(x->shape);
      s += ' ';
      expo(s, x->vertex_tolerance);
      s += ' ';
      expo(s, x->edge_tolerance);
      s += ' ';
      break;
    }
    case KorXIoFace: {
      const auto* x = static_cast<const KorXFace*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), x->n_boundaries, r(x->first_boundary), x->reserved,
            r(x->reserved_ref2), r(x->surface)});
      s += KorXTransObj::char_from_boolean(x->reversed_to_shell_normal, top);
      s += ' ';
      s += KorXTransObj::char_from_boolean(x->natural_boundary, false);
      s += ' ';
      break;
    }
    case KorXIoBoundary: {
      const auto* x = static_cast<const KorXBoundary*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), r(x->loop1), r(x->loop2)});
      break;
    }
    case KorXIoLoop: {
      const auto* x = static_cast<const KorXLoop*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), x->n_diredges, r(x->first_diredge)});
      break;
    }
    case KorXIoDirEdge: {
      const auto* x = static_cast<const KorXDirEdge*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner)});
      s += KorXTransObj::char_from_boolean(x->reversed_from_loop, x->owner < 0);
      s += ' ';
      ints({r(x->next), r(x->reserved_ref2), r(x->reserved_ref3), r(x->edge)});
      s += KorXTransObj::char_from_boolean(x->reversed_from_edge, x->edge < 0);
      s += ' ';
      ints({r(x->next_around_edge), r(x->curve)});
      // Written without ints, because a line break follows here in place of the space that ints
      // appends.
      integer(s, r(x->dig_curve));
      s += '\n';
      fixed(s, x->range_start);
      s += ' ';
      fixed(s, x->range_end);
      s += ' ';
      break;
    }
    case KorXIoEdge: {
      const auto* x = static_cast<const KorXEdge*>(e.record);
      ints({x->version, r(x->reserved_ref), x->n_diredges, r(x->first_diredge), r(x->curve), r(x->start_vertex),
            r(x->end_vertex)});
      s += KorXTransObj::char_from_boolean(x->degenerated, false);
      s += '\n';
      fixed(s, x->range_start);
      s += ' ';
      fixed(s, x->range_end);
      s += ' ';
      fixed(s, x->tolerance);
      s += ' ';
      break;
    }
    case KorXIoVertex: {
      const auto* x = static_cast<const KorXVertex*>(e.record);
      // The edge list can be written only when it exists and its entries have been turned into
      // numbers; otherwise the count goes out as 0 and the list line is left out, so count and
      // list agree.
      const bool listed = x->edges && x->edges_numbered;
      // A vertex standing alone at top level is expected to have no edges, one below another
      // object at least one numbered edge. A mismatch is only reported by the soft assertion, and
      // writing goes on.
      if (top ? listed || x->n_edges != 0 : !listed || x->n_edges < 1)
        qrt_soft_assertion(kXTransObjSource, kAtVertexEdges);
      integer(s, x->version);
      s += ' ';
      integer(s, r(x->reserved_ref));
      s += ' ';
      integer(s, listed ? x->n_edges : 0);
      s += '\n';
      if (listed) {
        for (int k = 0; k < x->n_edges; ++k) {
          integer(s, r(static_cast<int>(x->edges[k])));
          s += ' ';
        }
        s += '\n';
      }
      fixed(s, x->point[0]);
      s += ' ';
      fixed(s, x->point[1]);
      s += ' ';
      fixed(s, x->point[2]);
      s += '\n';
      fixed(s, x->tolerance);
      s += ' ';
      break;
    }
    case KorXIoWire: {
      const auto* x = static_cast<const KorXWire*>(e.record);
      ints({x->version, r(x->reserved_ref), r(x->owner), r(x->next), x->n_edges, r(x->first_edge)});
      s += KorXTransObj::char_from_wire_shape(x->shape);
      s += ' ';
      expo(s, x->vertex_tolerance);
      break;
    }
    case KorXIoWireEdge: {
      const auto* x = static_cast<const KorXWireEdge*>(e.record);
      ints(
          {x->version, r(x->reserved_ref), r(x->owner), r(x->next), r(x->curve), r(x->start_vertex), r(x->end_vertex)});
      s += KorXTransObj::char_from_boolean(x->degenerated, false);
      s += '\n';
      fixed(s, x->range_start);
      s += ' ';
      fixed(s, x->range_end);
      s += ' ';
      fixed(s, x->tolerance);
      s += ' ';
      break;
    }
    default:
      break;
  }
}

bool put(FILE* file, const std::string& s) {
  return std::fwrite(s.data(), 1, s.size(), file) == s.size();
}

}  // namespace

// Writes one entry and, for a top-level topology object, the n_sub records that start at
// list[base]. It calls itself for those with top set to false, so the recursion is one level deep
// and sub-level entries do not descend again.
KorXIoReturn KorXTransObj::write_object(FILE* file, bool top, KorXIoObj* entry, KorXIoObj* list, int n_sub, int base) {
  if (!entry || !file) return KorXIoNoRecord;
  std::string s;
  if (top) s += '\n';
  const int type = entry->type;
  KorXIoReturn result = KorXIoDone;
  if (is_topology(type)) {
    // A topology entry without a record produces no block and still counts as done. For the
    // geometry types further down, a missing record gives KorXIoGeometryWrite instead.
    if (!entry->record) {
      put(file, s);
      std::fflush(file);
      return KorXIoDone;
    }
    // Sub-level records need the number because other records refer to them by it.
    if (!top || !has_run(type)) {
      s += '#';
      integer(s, relative_seq(base, entry->seq));
      s += ' ';
    }
    s += xtype_name(type);
    // White space in a name would split the opening token: it goes in as "_".
    if (entry->name) {
      s += '(';
      s += korx::token_name(type, entry->name);
      s += ')';
    }
    s += "{ ";
    topology_fields(s, top, *entry, base);
    // A top-level entity closes on a line of its own, after its sub-level
    // records (a lone vertex has none).
    if (top && has_run(type)) {
      // The text so far has to reach the file before the loop, since each nested call writes
      // straight to the file. The cleared string then collects only the closing part.
      s += '\n';
      put(file, s);
      s.clear();
      for (int i = 0; i < n_sub; ++i) {
        const KorXIoReturn sub = write_object(file, false, &list[base + i], list, n_sub, base);
        // A failing sub-level record is reported; the block is still closed so
        // that the text stays readable around it.
        if (sub != KorXIoDone && result == KorXIoDone) result = sub;
      }
    }
    s += '}';
    s += xtype_name(type);
    s += '\n';
    if (!put(file, s)) result = KorXIoGeometryWrite;
    std::fflush(file);
    return result;
  }
  KorResult r;
  switch (type) {
    case KorXIoPlane:
    case KorXIoBspSurface:
    case KorXIoLine:
    case KorXIoEllipse:
    case KorXIoBspCurve:
      if (!top) {
        s += '#';
        integer(s, relative_seq(base, entry->seq));
        s += '\n';
      }
      // The number line must be in the file before the geometry writer adds its own block to the
      // same file.
      put(file, s);
      if (!entry->record) {
        r = KorResult::failure();
      } else if (type == KorXIoPlane) {
        r = KorXUtilities::write_KorXPlane(file, static_cast<KorXPlane*>(entry->record), entry->name);
      } else if (type == KorXIoBspSurface) {
        r = KorXUtilities::write_KorXBspSurface(file, static_cast<KorXBspSurface*>(entry->record), entry->name);
      } else if (type == KorXIoLine) {
        r = KorXUtilities::write_KorXLine(file, static_cast<KorXLine*>(entry->record), entry->name);
      } else if (type == KorXIoEllipse) {
        r = KorXUtilities::write_KorXEllipse(file, static_cast<KorXEllipse*>(entry->record), entry->name);
      } else {
        r = KorXUtilities::write_KorXBspCurve(file, static_cast<KorXBspCurve*>(entry->record), entry->name);
      }
      if (!r.ok()) result = KorXIoGeometryWrite;
      break;
    case KorXIoTrimSurface:
      // Trimmed surfaces are expected at top level only. Below it the assertion reports them, and
      // the block is written without a "#" number.
      if (!top) qrt_soft_assertion(kXTransObjSource, kAtSubLevelTrim);
      put(file, s);
      s.clear();
      if (!entry->record ||
          !KorXUtilities::write_KorXTrimSurface(file, static_cast<KorXTrimSurface*>(entry->record)).ok())
        result = KorXIoGeometryWrite;
      break;
    default:
      qrt_soft_assertion(kXTransObjSource, kAtUnknownWrite);
      put(file, s);
      break;
  }
  std::fflush(file);
  return result;
}

KorXIoReturn KorXTransObj::write_to_file(FILE* file) {
  if (!ready(2) || !file) return KorXIoNotReady;
  if (top_.count == 0) return KorXIoNotReady;
  KorXIoReturn result = KorXIoDone;
  char line[160];
  // Both lists are used from index 1, which is why the loop runs up to and including count.
  for (int i = 1; i <= top_.count; ++i) {
    KorXIoObj& e = top_.entries[i];
    const int base = e.seq;
    // The sub-level records of an object run from its seq up to the seq of the next top-level
    // object, or to the end of the sub-level list for the last one. With seqs 1 and 8 and 12
    // sub-level records, the first object has 7 and the second 13 - 8 = 5.
    const int n_sub = (i < top_.count ? top_.entries[i + 1].seq : sub_.count + 1) - base;
    // Only entries in state 1 are written. Others leave a "---" line in the output file itself,
    // and the loop goes on, so one bad entry does not stop the rest; the final result is then
    // KorXIoWriteSkipped.
    if (e.state != 1) {
      std::snprintf(line, sizeof line, "---erroneous object state %d, skipping top no. %d out of %d\n", e.state, i,
                    top_.count);
      std::fputs(line, file);
      result = KorXIoWriteSkipped;
      continue;
    }
    switch (e.type) {
      case KorXIoShell:
      case KorXIoFace:
      case KorXIoVertex:
      case KorXIoPlane:
      case KorXIoBspSurface:
      case KorXIoLine:
      case KorXIoEllipse:
      case KorXIoBspCurve:
      case KorXIoTrimSurface:
      case KorXIoWire:
      case KorXIoWireEdge:
        if (write_object(file, true, &e, sub_.entries, n_sub, base) != KorXIoDone) {
          std::snprintf(line, sizeof line, "---error writing top no. %d (type=%d) out of %d\n", i, e.type, top_.count);
          std::fputs(line, file);
          result = KorXIoWriteSkipped;
        }
        break;
      // Boundaries, loops, directed edges and edges land here as well: they are valid only as
      // sub-level records.
      default:
        std::snprintf(line, sizeof line, "---erroneous top object type %d, skipping top no. %d out of %d\n", e.type, i,
                      top_.count);
        std::fputs(line, file);
        result = KorXIoWriteSkipped;
        break;
    }
  }
  std::fflush(file);
  return result;
}
