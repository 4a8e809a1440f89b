// Trimmed-face records: release, the "trimsurf" writer (with its
// "trimboundary", "trimloop" and "trimdedge" blocks) and the readers.
#include <cstring>
#include <string>

#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorXFrame.h"
#include "KorXIoTypes.h"
#include "KorXRecords.h"
#include "KorXText.h"
#include "KorXUtilities.h"

using korx::Num;
using korx::TextReader;
using korx::TextWriter;

namespace {

// Counts that size allocations above this are refused.
constexpr int kMaxCount = 1000000;

// Returns null when the allocation fails. The zero fill matters to the readers: each pointer in a
// new record or array starts as null, so the free functions can release a half-read record at any
// point.
template <class T>
T* zeroed(KorMemory* memory, std::size_t count = 1) {
  void* p = memory->Alloc(sizeof(T) * count);
  if (p) std::memset(p, 0, sizeof(T) * count);
  return static_cast<T*>(p);
}

KorResult invalid(const std::string& text) {
  return korx::fail_message("--e: invalid : " + text + "\n");
}

// A keyword token, then integers or reals (each its own token).
struct Keyed {
  // Shared with the readers of nested records, which continue in the same file where this one
  // stopped.
  FILE* file;
  // Block type named in the failure reports; it does not affect how tokens are read.
  int type;
  // Last keyword read. It stays available after numbers() so that callers can quote it in their
  // own error messages.
  char keyword[korx::kFrameToken] = {};
  char token[korx::kBodyToken] = {};

  // Reads the next token into keyword, replacing the previous one. Callers also use it for type
  // names such as "bspcurv", which are plain tokens without numbers after them.
  KorResult word() {
    TextReader in(file);
    std::size_t len = 0;
    switch (in.token(keyword, sizeof keyword, len)) {
      case TextReader::kEnd:
        return korx::did_not_find_closing(type);
      case TextReader::kTooLong:
        return korx::token_too_long();
      case TextReader::kOk:
        break;
    }
    return KorResult();
  }
  template <class T>
  KorResult numbers(T* values, int n) {
    // The keyword is read but not compared with an expected one, so the meaning of the values
    // comes from the order of the calls. That order has to match the writers exactly.
    KorResult r = word();
    // Stops at the first token that fails; values read before it are already stored, so callers
    // must look at the result before using the array.
    for (int i = 0; r.ok() && i < n; ++i) {
      TextReader in(file);
      Num why = Num::kOk;
      if constexpr (std::is_same_v<T, double>)
        why = korx::read_double(in, values[i], token, sizeof token);
      else
        why = korx::read_integer(in, values[i], token, sizeof token);
      if (why != Num::kOk) r = korx::number_failure(why, type, keyword, token);
    }
    return r;
  }
};

// Finds the opening token of the block and then consumes the version and attributes, which leaves
// the file at the first keyword of the body.
KorResult opening(FILE* file, int type) {
  TextReader in(file);
  KorResult r = korx::find_opening(in, type);
  if (r.ok()) r = korx::read_version_and_attrib(in, type);
  return r;
}

KorResult closing(FILE* file, int type) {
  TextReader in(file);
  return korx::find_closing(in, type);
}

}  // namespace

// ---------------------------------------------------------------- release

void KorXUtilities::free_KorXTrimDirEdge(KorMemory* memory, KorXTrimDirEdge* edge) {
  // Null is accepted, so the loops over edge arrays may pass slots that a failed read never
  // filled.
  if (!memory || !edge) return;
  if (edge->curve_2d) memory->Free(edge->curve_2d);
  if (edge->curve_2d_digitized) memory->Free(edge->curve_2d_digitized);
  if (edge->curve_3d) memory->Free(edge->curve_3d);
  memory->Free(edge);
}

// Releases the edges first, then the array holding them, then the loop. A null loop is normal
// here: it is how an empty loop is kept in a surface.
void KorXUtilities::free_KorXTrimLoop(KorMemory* memory, KorXTrimLoop* loop) {
  if (!memory || !loop) return;
  if (loop->diredges) {
    for (int i = 0; i < loop->n_diredges; ++i) free_KorXTrimDirEdge(memory, loop->diredges[i]);
    memory->Free(loop->diredges);
  }
  memory->Free(loop);
}

void KorXUtilities::free_KorXTrimSurface(KorMemory* memory, KorXTrimSurface* surface) {
  if (!memory || !surface) return;
  if (surface->surface) {
    // The record has to be dropped from KorIgrMap while its address is still valid, before the
    // memory goes back. Only B-spline surfaces need this step; planes are just freed.
    if (surface->surface_type == KorXIoBspSurface)
      KorIgrMap::forget_record(static_cast<KorXBspSurface*>(surface->surface));
    memory->Free(surface->surface);
  }
  if (surface->boundaries) {
    // Each boundary owns two consecutive slots, 2 * b and 2 * b + 1, so three boundaries mean six
    // loops to release. Either slot may be null.
    for (int i = 0; i < 2 * surface->n_boundaries; ++i) free_KorXTrimLoop(memory, surface->boundaries[i]);
    memory->Free(surface->boundaries);
  }
  if (surface->nonboundary_diredges) {
    for (int i = 0; i < surface->n_nonboundary_diredges; ++i)
      free_KorXTrimDirEdge(memory, surface->nonboundary_diredges[i]);
    memory->Free(surface->nonboundary_diredges);
  }
  memory->Free(surface);
}

// ---------------------------------------------------------------- writers

namespace {
// Closes a block that a failing writer opened, so that readers can resume
// after it; the failure stays.
KorResult closed_failure(FILE* file, int type, KorResult r) {
  TextWriter out(file);
  korx::write_closing(out, type);
  out.finish();
  // The result of writing the closing token is not reported, because the caller is already
  // failing. An r that is ok is turned into a failure, so this function cannot return success.
  return r.ok() ? KorResult::failure() : r;
}
}  // namespace

// Owns the closing token of the block: write_dedge_body opens it and leaves it open on success and
// on failure alike, and both paths here close it.
KorResult KorXUtilities::write_KorXTrimDirEdge(FILE* file, const KorXTrimDirEdge* e) {
  if (!file || !e) return KorResult::failure();
  const KorResult r = write_dedge_body(file, e);
  if (!r.ok()) return closed_failure(file, KorXIoTrimDirEdge, r);
  TextWriter out(file);
  korx::write_closing(out, KorXIoTrimDirEdge);
  return out.finish() ? KorResult() : KorResult::failure();
}

// Writes the opening token and all fields in the order in which read_KorXTrimDirEdge takes them.
// The text between two curve records has its own TextWriter, finished and checked before the curve
// writer gets the file.
KorResult KorXUtilities::write_dedge_body(FILE* file, const KorXTrimDirEdge* e) {
  {
    TextWriter out(file);
    korx::write_opening(out, KorXIoTrimDirEdge, nullptr);
    out.put("start");
    out.reals(e->start, 3);
    out.put("\nend  ");
    out.reals(e->end, 3);
    out.put("\nstart_uv");
    out.reals(e->start_uv, 2);
    out.put("\nend_uv  ");
    out.reals(e->end_uv, 2);
    out.put('\n');
    out.line("reverse_to_edge", e->reverse_to_edge ? 1 : 0);
    out.line("reverse_to_loop", e->reverse_to_loop ? 1 : 0);
    const double range[2] = {e->range.start(), e->range.end()};
    out.put("range");
    out.reals(range, 2);
    out.put('\n');
    if (e->curve_2d_type == KorXIoBspCurve && e->curve_2d) out.put("curve_2d_type bspcurv\n");
    if (!out.finish()) return KorResult::failure();
  }
  // The 2D curve is mandatory. This test comes after the fields are out, so the caller closes a
  // block that has its opening token and stops short of the curve.
  if (e->curve_2d_type != KorXIoBspCurve || !e->curve_2d) return KorResult::failure();
  KorResult r = write_KorXBspCurve(file, e->curve_2d, nullptr);
  if (!r.ok()) return r;
  {
    TextWriter out(file);
    // The number tells the reader what follows: 0 for no digitized curve, 1 for the curve alone, 2
    // for a tolerance line and then the curve. A digitized curve with dig_tol 0.001 gives 2, one
    // with dig_tol 0 gives 1.
    if (!e->curve_2d_digitized) {
      out.put("curve_2d_digitized 0\n");
    } else if (e->dig_tol > 0.0) {
      out.put("curve_2d_digitized 2\ndig_tol");
      out.real(e->dig_tol);
      out.put('\n');
    } else {
      out.put("curve_2d_digitized 1\n");
    }
    if (!out.finish()) return KorResult::failure();
  }
  if (e->curve_2d_digitized) {
    r = write_KorXBspCurve(file, e->curve_2d_digitized, nullptr);
    if (!r.ok()) return r;
  }
  {
    TextWriter out(file);
    // A type of 0 means that the edge has no 3D part, and the one line "curve_3d 0" stands for all
    // the edge fields.
    if (e->curve_3d_type == 0) {
      out.put("curve_3d 0\n");
    } else {
      out.put("curve_3d 1\nedge_start");
      out.reals(e->edge_start, 3);
      out.put("\nedge_end  ");
      out.reals(e->edge_end, 3);
      out.put("\ntolerance");
      out.real(e->tolerance);
      out.put('\n');
      out.line("degenerate", e->degenerate ? 1 : 0);
      const double range[2] = {e->edge_range.start(), e->edge_range.end()};
      out.put("edge_range");
      out.reals(range, 2);
      out.put('\n');
      if (e->curve_3d_type == KorXIoBspCurve && e->curve_3d) out.put("curve_3d_type bspcurv\n");
    }
    if (!out.finish()) return KorResult::failure();
  }
  if (e->curve_3d_type != 0) {
    // A nonzero type has already promised a curve through "curve_3d 1", so a missing curve or
    // another type is a failure.
    if (e->curve_3d_type != KorXIoBspCurve || !e->curve_3d) return KorResult::failure();
    r = write_KorXBspCurve(file, e->curve_3d, nullptr);
    if (!r.ok()) return r;
  }
  return KorResult();
}

KorResult KorXUtilities::write_KorXTrimSurface(FILE* file, const KorXTrimSurface* s) {
  if (!file || !s) return KorResult::failure();
  {
    TextWriter out(file);
    korx::write_opening(out, KorXIoTrimSurface, nullptr);
    // The type name is written only when there is a surface to follow it. With no surface, or one
    // of another type, r below stays a failure and the block is closed right after its opening.
    if (s->surface && s->surface_type == KorXIoPlane) out.put("surface_type plane\n");
    if (s->surface && s->surface_type == KorXIoBspSurface) out.put("surface_type bspsurf\n");
    if (!out.finish()) return KorResult::failure();
  }
  KorResult r = KorResult::failure();
  if (s->surface && s->surface_type == KorXIoPlane)
    r = write_KorXPlane(file, static_cast<KorXPlane*>(s->surface), nullptr);
  else if (s->surface && s->surface_type == KorXIoBspSurface)
    r = write_KorXBspSurface(file, static_cast<KorXBspSurface*>(s->surface), nullptr);
  // If the surface could not be written, boundaries and further edges are skipped, and control
  // goes to the closing token at the end, which is written in either case before r is returned.
  if (r.ok()) {
    {
      TextWriter out(file);
      out.line("reverse", s->reverse ? 1 : 0);
      out.line("n_boundaries", s->n_boundaries);
      if (!out.finish()) return KorResult::failure();
    }
    for (int b = 0; b < s->n_boundaries; ++b) {
      {
        TextWriter out(file);
        // Boundaries, loops and edges are numbered from 1 in the text and from 0 in the arrays.
        out.line("boundary", b + 1);
        korx::write_opening(out, KorXIoTrimBoundary, nullptr);
        if (!out.finish()) return KorResult::failure();
      }
      for (int l = 0; l < 2; ++l) {
        // Both loops of a boundary are written, also when a slot or the whole array is null. Such
        // a loop becomes a block with "n_diredges 0", which read_KorXTrimLoop turns back into a
        // null pointer.
        const KorXTrimLoop* loop = s->boundaries ? s->boundaries[2 * b + l] : nullptr;
        const int n = loop ? loop->n_diredges : 0;
        {
          TextWriter out(file);
          korx::write_opening(out, KorXIoTrimLoop, nullptr);
          out.line("n_diredges", n);
          if (!out.finish()) return KorResult::failure();
        }
        for (int j = 0; j < n; ++j) {
          {
            TextWriter out(file);
            // The three numbers are boundary, loop and edge. The first edge in the second loop of
            // boundary 3 has "3 2 1".
            out.put("boundary_loop_diredge ");
            out.integer(b + 1);
            out.put(' ');
            out.integer(l + 1);
            out.put(' ');
            out.integer(j + 1);
            out.put('\n');
            if (!out.finish()) return KorResult::failure();
          }
          if (loop->diredges && loop->diredges[j]) {
            const KorResult e = write_KorXTrimDirEdge(file, loop->diredges[j]);
            if (!e.ok()) {
              // The edge has closed its own block, so the blocks still open are closed from the
              // inside out: loop, boundary, surface. The error of the edge is what the caller
              // gets.
              closed_failure(file, KorXIoTrimLoop, e);
              closed_failure(file, KorXIoTrimBoundary, e);
              return closed_failure(file, KorXIoTrimSurface, e);
            }
          }
        }
        TextWriter out(file);
        korx::write_closing(out, KorXIoTrimLoop);
        if (!out.finish()) return KorResult::failure();
      }
      TextWriter out(file);
      korx::write_closing(out, KorXIoTrimBoundary);
      if (!out.finish()) return KorResult::failure();
    }
    {
      TextWriter out(file);
      out.line("n_nonboundary_diredges", s->n_nonboundary_diredges);
      if (!out.finish()) return KorResult::failure();
    }
    for (int i = 0; i < s->n_nonboundary_diredges; ++i) {
      {
        TextWriter out(file);
        out.line("nonboundary_diredge", i + 1);
        if (!out.finish()) return KorResult::failure();
      }
      if (s->nonboundary_diredges && s->nonboundary_diredges[i]) {
        const KorResult e = write_KorXTrimDirEdge(file, s->nonboundary_diredges[i]);
        // No boundary or loop is open at this point, so only the surface block needs closing.
        if (!e.ok()) return closed_failure(file, KorXIoTrimSurface, e);
      }
    }
  }
  TextWriter out(file);
  korx::write_closing(out, KorXIoTrimSurface);
  if (!out.finish()) return KorResult::failure();
  return r;
}

// ---------------------------------------------------------------- readers

namespace {

// "bspcurv" as the type name after a keyword, then the record.
KorResult typed_curve(FILE* file, KorMemory* memory, int type, KorXBspCurve** out,
                      KorResult (*reader)(FILE*, KorMemory*, KorXBspCurve**)) {
  Keyed k{file, type};
  // The first word is the keyword, such as "curve_2d_type"; the second overwrites it with the type
  // name, which is the one compared.
  KorResult r = k.word();
  if (!r.ok()) return r;
  r = k.word();
  if (!r.ok()) return r;
  if (std::strcmp(k.keyword, "bspcurv") != 0)
    return korx::fail_message(std::string("--e: unknown type: ") + k.keyword + "\n");
  return reader(file, memory, out);
}

}  // namespace

// Gives typed_curve a reader for B-spline curves with the signature that it expects.
struct KorXTrimAccess {
  static KorResult read_curve(FILE* f, KorMemory* m, KorXBspCurve** out) {
    return KorXUtilities::read_KorXBspCurve(f, m, out);
  }
};

// Reads the fields in the order of write_dedge_body. Each step runs only while r is ok, so the
// first error skips the rest and leads to the single release at the end; *out stays null unless
// the whole block was read.
KorResult KorXUtilities::read_KorXTrimDirEdge(FILE* file, KorMemory* memory, KorXTrimDirEdge** out) {
  if (!file || !memory || !out) return KorResult::failure();
  *out = nullptr;
  KorResult r = opening(file, KorXIoTrimDirEdge);
  if (!r.ok()) return r;
  KorXTrimDirEdge* e = zeroed<KorXTrimDirEdge>(memory);
  if (!e) return KorResult::failure();
  Keyed k{file, KorXIoTrimDirEdge};
  // Ranges and flags are read into plain numbers first and moved to the record only once all of
  // them have been read.
  double range[2] = {0, 0};
  int flags[2] = {0, 0};
  r = k.numbers(e->start, 3);
  if (r.ok()) r = k.numbers(e->end, 3);
  if (r.ok()) r = k.numbers(e->start_uv, 2);
  if (r.ok()) r = k.numbers(e->end_uv, 2);
  if (r.ok()) r = k.numbers(&flags[0], 1);
  if (r.ok()) r = k.numbers(&flags[1], 1);
  if (r.ok()) r = k.numbers(range, 2);
  if (r.ok()) {
    e->reverse_to_edge = flags[0] != 0;
    e->reverse_to_loop = flags[1] != 0;
    e->range = KorInterval(range[0], range[1]);
    r = typed_curve(file, memory, KorXIoTrimDirEdge, &e->curve_2d, KorXTrimAccess::read_curve);
    // The type is set only after its curve was read, so a nonzero type goes with a curve that came
    // through whole.
    if (r.ok()) e->curve_2d_type = KorXIoBspCurve;
  }
  int level = 0;
  if (r.ok()) r = k.numbers(&level, 1);
  // The levels are those of the writer: 0 no digitized curve, 1 curve, 2 tolerance and curve.
  // Anything else is refused here, since the number decides what is read next.
  if (r.ok() && (level < 0 || level > 2)) r = invalid(std::string(k.keyword) + " " + std::to_string(level));
  if (r.ok() && level == 2) {
    double tol = 0.0;
    r = k.numbers(&tol, 1);
    // The one place in this reader where the keyword itself is checked. Writing the test as !(tol
    // > 0.0) refuses NaN along with zero and negative values.
    if (r.ok() && (std::strcmp(k.keyword, "dig_tol") != 0 || !(tol > 0.0))) {
      char buf[80];
      std::snprintf(buf, sizeof buf, "%f", tol);
      r = invalid(std::string(k.keyword) + " " + buf);
    }
    e->dig_tol = tol;
  }
  if (r.ok() && level >= 1) r = read_KorXBspCurve(file, memory, &e->curve_2d_digitized);
  int with_edge = 0;
  if (r.ok()) r = k.numbers(&with_edge, 1);
  // Like the level above, this number selects the fields that follow, so only 0 and 1 are
  // accepted.
  if (r.ok() && with_edge != 0 && with_edge != 1) r = invalid(std::string(k.keyword) + " " + std::to_string(with_edge));
  if (r.ok() && with_edge == 1) {
    int degenerate = 0;
    double edge_range[2] = {0, 0};
    r = k.numbers(e->edge_start, 3);
    if (r.ok()) r = k.numbers(e->edge_end, 3);
    if (r.ok()) r = k.numbers(&e->tolerance, 1);
    if (r.ok()) r = k.numbers(&degenerate, 1);
    if (r.ok()) r = k.numbers(edge_range, 2);
    if (r.ok()) {
      e->degenerate = degenerate != 0;
      e->edge_range = KorInterval(edge_range[0], edge_range[1]);
      r = typed_curve(file, memory, KorXIoTrimDirEdge, &e->curve_3d, KorXTrimAccess::read_curve);
      if (r.ok()) e->curve_3d_type = KorXIoBspCurve;
    }
  }
  if (r.ok()) r = closing(file, KorXIoTrimDirEdge);
  // Covers every failure since the record was allocated. The record began as zeros, so curves that
  // were not reached are null and are skipped by the release.
  if (!r.ok()) {
    free_KorXTrimDirEdge(memory, e);
    return r;
  }
  *out = e;
  return r;
}

// Success with *out still null means an empty loop: for a count of 0 no record is made, though the
// closing token is still required.
KorResult KorXUtilities::read_KorXTrimLoop(FILE* file, KorMemory* memory, KorXTrimLoop** out) {
  if (!file || !memory || !out) return KorResult::failure();
  *out = nullptr;
  KorResult r = opening(file, KorXIoTrimLoop);
  if (!r.ok()) return r;
  Keyed k{file, KorXIoTrimLoop};
  int n = 0;
  r = k.numbers(&n, 1);
  // The count is checked before it sizes an allocation. Nothing has been allocated yet, so the
  // return below has nothing to release.
  if (r.ok() && (n < 0 || n > kMaxCount)) r = invalid(std::string(k.keyword) + " " + std::to_string(n));
  if (!r.ok()) return r;
  KorXTrimLoop* loop = nullptr;
  if (n > 0) {
    loop = zeroed<KorXTrimLoop>(memory);
    if (!loop) return KorResult::failure();
    loop->diredges = zeroed<KorXTrimDirEdge*>(memory, static_cast<std::size_t>(n));
    if (!loop->diredges) {
      memory->Free(loop);
      return KorResult::failure();
    }
    // Set only once the array exists, because free_KorXTrimLoop walks this many slots. Slots not
    // yet read are null and do no harm there.
    loop->n_diredges = n;
    for (int i = 0; r.ok() && i < n; ++i) {
      int numbers[3] = {0, 0, 0};
      r = k.numbers(numbers, 3);
      // Only the edge number is compared, and it must count up from 1. The boundary and loop
      // numbers serve the error message, since this function is not told which loop it is reading.
      if (r.ok() && numbers[2] != i + 1)
        r = invalid(std::string(k.keyword) + " " + std::to_string(numbers[0]) + " " + std::to_string(numbers[1]) + " " +
                    std::to_string(numbers[2]));
      if (r.ok()) r = read_KorXTrimDirEdge(file, memory, &loop->diredges[i]);
    }
  }
  if (r.ok()) r = closing(file, KorXIoTrimLoop);
  if (!r.ok()) {
    free_KorXTrimLoop(memory, loop);
    return r;
  }
  *out = loop;
  return r;
}

KorResult KorXUtilities::read_KorXTrimSurface(FILE* file, KorMemory* memory, KorXTrimSurface** out) {
  if (!file || !memory || !out) return KorResult::failure();
  *out = nullptr;
  KorResult r = opening(file, KorXIoTrimSurface);
  if (!r.ok()) return r;
  KorXTrimSurface* s = zeroed<KorXTrimSurface>(memory);
  if (!s) return KorResult::failure();
  Keyed k{file, KorXIoTrimSurface};
  // Skips the keyword "surface_type" and leaves the type name in k.keyword.
  r = k.word();
  if (r.ok()) r = k.word();
  if (r.ok()) {
    if (std::strcmp(k.keyword, "bspsurf") == 0) {
      KorXBspSurface* x = nullptr;
      r = read_KorXBspSurface(file, memory, &x);
      // The pointer and its type are stored before r is looked at, so the release at the end
      // treats the surface according to its type.
      s->surface = x;
      s->surface_type = KorXIoBspSurface;
    } else if (std::strcmp(k.keyword, "plane") == 0) {
      KorXPlane* x = nullptr;
      r = read_KorXPlane(file, memory, &x);
      s->surface = x;
      s->surface_type = KorXIoPlane;
    } else {
      r = korx::fail_message(std::string("--e: unknown type: ") + k.keyword + "\n");
    }
  }
  int values[2] = {0, 0};
  if (r.ok()) r = k.numbers(&values[0], 1);
  if (r.ok()) r = k.numbers(&values[1], 1);
  if (r.ok() && (values[1] < 0 || values[1] > kMaxCount))
    r = invalid(std::string(k.keyword) + " " + std::to_string(values[1]));
  if (r.ok()) {
    s->reverse = values[0] != 0;
    if (values[1] >= 1) {
      // Two slots for each boundary, all null at first. With the largest accepted count this is
      // two million pointers.
      s->boundaries = zeroed<KorXTrimLoop*>(memory, 2 * static_cast<std::size_t>(values[1]));
      if (!s->boundaries)
        r = KorResult::failure();
      else
        s->n_boundaries = values[1];
    }
  }
  for (int b = 0; r.ok() && b < s->n_boundaries; ++b) {
    int number = 0;
    r = k.numbers(&number, 1);
    // The numbers must run 1, 2, 3 without gaps, so a lost or repeated boundary is noticed at its
    // first line.
    if (r.ok() && number != b + 1) r = invalid(std::string(k.keyword) + " " + std::to_string(number));
    if (r.ok()) r = opening(file, KorXIoTrimBoundary);
    // The two loops have no keyword of their own; their order within the boundary block decides
    // the slot. An empty one leaves its slot null.
    if (r.ok()) r = read_KorXTrimLoop(file, memory, &s->boundaries[2 * b]);
    if (r.ok()) r = read_KorXTrimLoop(file, memory, &s->boundaries[2 * b + 1]);
    if (r.ok()) r = closing(file, KorXIoTrimBoundary);
  }
  int n_other = 0;
  if (r.ok()) r = k.numbers(&n_other, 1);
  if (r.ok() && (n_other < 0 || n_other > kMaxCount))
    r = invalid(std::string(k.keyword) + " " + std::to_string(n_other));
  if (r.ok() && n_other > 0) {
    s->nonboundary_diredges = zeroed<KorXTrimDirEdge*>(memory, static_cast<std::size_t>(n_other));
    if (!s->nonboundary_diredges)
      r = KorResult::failure();
    else
      s->n_nonboundary_diredges = n_other;
    // If the array could not be allocated, r is already a failure and the loop does not start.
    for (int i = 0; r.ok() && i < n_other; ++i) {
      int number = 0;
      r = k.numbers(&number, 1);
      if (r.ok() && number != i + 1) r = invalid(std::string(k.keyword) + " " + std::to_string(number));
      if (r.ok()) r = read_KorXTrimDirEdge(file, memory, &s->nonboundary_diredges[i]);
    }
  }
  if (r.ok()) r = closing(file, KorXIoTrimSurface);
  // One release for all failures after the allocation: it frees the surface, the loops and the
  // edges read so far, and the caller gets the first error with *out null.
  if (!r.ok()) {
    free_KorXTrimSurface(memory, s);
    return r;
  }
  *out = s;
  return r;
}
