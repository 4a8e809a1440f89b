// B-spline curve and surface records and the point-set record: one-block
// allocation, the body writers with their limits, and the body readers with
// their diagnostics on the standard error stream.
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "KorAssert.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorXFrame.h"
#include "KorXRecordAccess.h"
#include "KorXUtilities.h"

using namespace korx;

namespace {

const char* const kSource = "blixutl.m/src/utl_xutilities";
// Lines of the soft assertions of this unit.
constexpr int kSurfaceIndexBelow1 = 611;
constexpr int kBoundariesNot0 = 612;

// Upper limit for surface_index in curve_body_ok.
constexpr int kMaxCurveBoundaries = 10000;
// Smallest weight the readers accept.
constexpr double kMinWeight = 0.001;

// The diagnostic line of the last body that failed (last_diagnostic).
thread_local char g_last_diagnostic[600] = "";

// One diagnostic line, kept for last_diagnostic (integers only; reals are
// formatted by the caller in the "C" syntax).
void diag(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Replaces the previous message and cuts a longer one at 599 characters plus the terminator.
  std::vsnprintf(g_last_diagnostic, sizeof(g_last_diagnostic), format, args);
  va_end(args);
}

// How a body read ended.
enum class Body { kOk, kFailed, kTooLong };

// Keeps an over-long token apart from other number errors, because the public readers answer it
// with token_too_long() and not with the general failure message.
Body from(Num n) {
  return n == Num::kTooLong ? Body::kTooLong : Body::kFailed;
}

// Rounds the record size up to 8 so that the doubles placed right behind the record are aligned; a
// 100-byte record would put them at 104.
std::size_t header_size(std::size_t header) {
  return (header + 7) & ~static_cast<std::size_t>(7);
}

bool finite_all(const double* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Weights the readers accept, and unweighted poles (pole / weight, written
// in their own block) that stay finite.
bool weights_readable(const double* poles, const double* w, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // The negated comparison also rejects NaN, for which >= is false, and isfinite then stops
    // infinity. With the weight at least 0.001, the division below cannot be by zero.
    if (!(w[i] >= kMinWeight) || !std::isfinite(w[i])) return false;
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(poles[3 * i + k] / w[i])) return false;
  }
  return true;
}

void flag_line(TextWriter& out, const char* keyword, short flag) {
  out.line(keyword, flag ? 1 : 0);
}

// Pole lines, then for a rational record the "unweighted poles" block.
void pole_lines(TextWriter& out, const double* poles, const double* weights, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out.reals(poles + 3 * i, 3);
    out.put('\n');
  }
  if (!weights) return;
  out.put("unweighted poles\n");
  for (std::size_t i = 0; i < n; ++i) {
    // The stored poles already contain their weight, so dividing recovers the plain point: (4, 2,
    // 0) with weight 2 is written as (2, 1, 0). The body checks have ruled out zero weights before
    // this runs.
    const double p[3] = {poles[3 * i] / weights[i], poles[3 * i + 1] / weights[i], poles[3 * i + 2] / weights[i]};
    out.reals(p, 3);
    out.put('\n');
  }
}

void number_lines(TextWriter& out, const double* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    out.real(values[i]);
    out.put('\n');
  }
}

// Decides whether write_curve_body may run. The counts are checked before the arrays because they
// set how far the arrays are read: 4 poles of order 4 must come with 8 knots. Weights matter only
// when rational is set.
bool curve_body_ok(const KorXBspCurve* c) {
  if (c->order < 2 || c->num_poles < c->order || c->num_poles > kMaxCurvePoles) return false;
  if (c->rational && !c->weights) return false;
  if (c->num_knots != c->num_poles + c->order) return false;
  if (c->surface_index < 0 || c->surface_index > kMaxCurveBoundaries) return false;
  // Beyond the format's own checks: what the readers would refuse.
  const std::size_t n = static_cast<std::size_t>(c->num_poles);
  if (!c->poles || !c->knots || !finite_all(c->poles, 3 * n) || !finite_all(c->knots, n + c->order)) return false;
  return !c->rational || weights_readable(c->poles, c->weights, n);
}

bool surface_body_ok(const KorXBspSurface* s) {
  if (s->u_order < 2 || s->v_order < 2 || s->u_num_poles < s->u_order || s->v_num_poles < s->v_order) return false;
  // Multiplied as long long because two int counts can overflow: 50000 by 50000 is 2500000000,
  // above the largest 32-bit int.
  const long long n = static_cast<long long>(s->u_num_poles) * s->v_num_poles;
  if (n > kMaxSurfacePoles) return false;
  if (s->rational && !s->weights) return false;
  if (s->u_num_knots != s->u_num_poles + s->u_order || s->v_num_knots != s->v_num_poles + s->v_order) return false;
  // read_surface_body fails on a count other than 0, so such a surface is refused before it is
  // written.
  if (s->num_boundaries != 0) return false;
  const std::size_t count = static_cast<std::size_t>(n);
  if (!s->poles || !s->u_knots || !s->v_knots || !finite_all(s->poles, 3 * count) ||
      !finite_all(s->u_knots, static_cast<std::size_t>(s->u_num_knots)) ||
      !finite_all(s->v_knots, static_cast<std::size_t>(s->v_num_knots)))
    return false;
  // Runs last, when the pole count and both arrays have passed their checks.
  return !s->rational || weights_readable(s->poles, s->weights, count);
}

// The order of the lines is the format: read_curve_body expects the same keywords in the same
// sequence. The caller must have passed the record through curve_body_ok, since counts and
// pointers are used here unchecked.
void write_curve_body(TextWriter& out, const KorXBspCurve* c) {
  const std::size_t n = static_cast<std::size_t>(c->num_poles);
  out.put("BScurve\n");
  out.line("order", c->order);
  flag_line(out, "periodic", c->periodic);
  flag_line(out, "non_uniform", c->non_uniform);
  out.line("num_poles", c->num_poles);
  // Weights are passed on only for a rational curve, so a weights pointer left in a non-rational
  // record does not produce an "unweighted poles" block.
  pole_lines(out, c->poles, c->rational ? c->weights : nullptr, n);
  flag_line(out, "rational", c->rational);
  if (c->rational) number_lines(out, c->weights, n);
  out.line("num_knots", c->num_knots);
  number_lines(out, c->knots, static_cast<std::size_t>(c->num_knots));
  flag_line(out, "planar", c->planar);
  flag_line(out, "phy_closed", c->phy_closed);
  // The last line has two forms: index 0 becomes "num_boundaries 0", index 12 becomes
  // "surface_index 12". The reader accepts either keyword and puts the number in surface_index.
  out.line(c->surface_index < 1 ? "num_boundaries" : "surface_index", c->surface_index);
}

// Same pattern as the curve body, with both directions given. u_num_poles times v_num_poles poles
// follow in array order, and the knots come as two counted lists, u before v.
void write_surface_body(TextWriter& out, const KorXBspSurface* s) {
  const std::size_t n = static_cast<std::size_t>(s->u_num_poles) * static_cast<std::size_t>(s->v_num_poles);
  out.put("BSsurface\n");
  out.line("u_order", s->u_order);
  out.line("v_order", s->v_order);
  flag_line(out, "u_periodic", s->u_periodic);
  flag_line(out, "v_periodic", s->v_periodic);
  flag_line(out, "u_non_uniform", s->u_non_uniform);
  flag_line(out, "v_non_uniform", s->v_non_uniform);
  out.line("u_num_poles", s->u_num_poles);
  out.line("v_num_poles", s->v_num_poles);
  pole_lines(out, s->poles, s->rational ? s->weights : nullptr, n);
  flag_line(out, "rational", s->rational);
  if (s->rational) number_lines(out, s->weights, n);
  out.line("u_num_knots", s->u_num_knots);
  number_lines(out, s->u_knots, static_cast<std::size_t>(s->u_num_knots));
  out.line("v_num_knots", s->v_num_knots);
  number_lines(out, s->v_knots, static_cast<std::size_t>(s->v_num_knots));
  flag_line(out, "planar", s->planar);
  flag_line(out, "u_phy_closed", s->u_phy_closed);
  flag_line(out, "v_phy_closed", s->v_phy_closed);
  flag_line(out, "pos_orient", s->pos_orient);
  flag_line(out, "on_off", s->on_off);
  out.line("num_boundaries", s->num_boundaries);
}

// A stream error takes precedence over a refused record, so a full disk is not reported as invalid
// data. out.finish() is called in both cases.
KorResult finish(TextWriter& out, int type, bool body) {
  if (!out.finish()) return fail_message(std::string("--e: write error : ") + xtype_name(type) + "\n");
  if (!body) return fail_message(std::string("--e: invalid record : ") + xtype_name(type) + "\n");
  return KorResult();
}

// ---- body readers

// "keyword %hd" (or %ld, %d) at the current position: the keyword must begin
// here; the number may follow after white space.
template <class T>
Body keyed_value(TextReader& in, const char* keyword, T& value) {
  char token[kBodyToken];
  if (!in.literal(keyword)) {
    diag("--failed at %s\n", keyword);
    return Body::kFailed;
  }
  const Num r = read_integer(in, value, token, sizeof(token));
  if (r == Num::kOk) return Body::kOk;
  diag("--failed at %s\n", keyword);
  return from(r);
}

// The rest of the line after a value must be blank: a value there would
// otherwise be dropped unseen ("--failed, extra value after %s").
Body line_end(TextReader& in, const char* after) {
  bool extra = false;
  // Reads through the newline, so the next keyed_value starts on the first character of the
  // following line. The end of the file counts as the end of the line.
  for (int c = in.get(); c != EOF && c != '\n'; c = in.get())
    if (!is_space(c)) extra = true;
  if (!extra) return Body::kOk;
  diag("--failed, extra value after %s\n", after);
  return Body::kFailed;
}

// Reads count numbers; on a failure the diagnostic names the element
// (index / group) with `what` ("--failed at pole %ld\n" and the like).
Body read_numbers(TextReader& in, double* out, std::size_t count, std::size_t group, const char* what) {
  char token[kBodyToken];
  for (std::size_t i = 0; i < count; ++i) {
    const Num r = read_double(in, out[i], token, sizeof(token));
    if (r != Num::kOk) {
      // The format in what must hold exactly one %ld. Elements count from 0: with group 3, a
      // failure at i = 7 is reported as pole 2.
      diag(what, static_cast<long>(i / group));
      return from(r);
    }
  }
  return Body::kOk;
}

// The "unweighted poles" block or the "rational" line, then the weights.
// Poles are multiplied by their weights when the file holds unweighted poles
// only. Returns with the rational flag and weights set.
Body read_weights(TextReader& in, double* poles, double* weights, std::size_t n, short& rational) {
  char token[kBodyToken];
  std::size_t length = 0;
  const TextReader::Status s = in.token(token, sizeof(token), length);
  if (s == TextReader::kTooLong) return Body::kTooLong;
  bool weighted = false;
  short flag = 0;
  if (s == TextReader::kOk && std::strcmp(token, "unweighted") == 0) {
    // Set when the block is present, which means the poles read earlier already contain their
    // weights and must not be multiplied again.
    weighted = true;
    in.skip_line();
    if (n > SIZE_MAX / 3) return Body::kFailed;
    // Discarded: the weighted poles above are kept exactly.
    double scratch;
    for (std::size_t i = 0; i < 3 * n; ++i) {
      const Num r = read_double(in, scratch, token, sizeof(token));
      if (r != Num::kOk) {
        diag("--failed at weighted pole %ld\n", static_cast<long>(i / 3));
        return from(r);
      }
    }
    // The rest of the last pole line has to be consumed first, because keyed_value expects
    // "rational" right at the current position.
    const Body end = line_end(in, "unweighted poles");
    if (end != Body::kOk) return end;
    const Body b = keyed_value(in, "rational", flag);
    if (b != Body::kOk) return b;
  } else if (s == TextReader::kOk && std::strcmp(token, "rational") == 0) {
    const Num r = read_integer(in, flag, token, sizeof(token));
    if (r != Num::kOk) {
      diag("--failed at rational\n");
      return from(r);
    }
  } else {
    diag("--failed, missing unweighted/rational\n");
    return Body::kFailed;
  }
  // Other nonzero values in the file become 1. For 0 the function returns with the weights array
  // unread.
  rational = flag ? 1 : 0;
  if (!rational) return Body::kOk;
  for (std::size_t i = 0; i < n; ++i) {
    const Num r = read_double(in, weights[i], token, sizeof(token));
    if (r != Num::kOk) {
      diag("--failed at weight[%ld]\n", static_cast<long>(i));
      return from(r);
    }
    if (weights[i] < kMinWeight) {
      diag("--failed, weight[%ld] lower to %s\n", static_cast<long>(i), format_fixed6(kMinWeight).c_str());
      return Body::kFailed;
    }
    // Without the block the file held plain points, so the weight is multiplied in: (2, 1, 0) with
    // weight 2 is stored as (4, 2, 0), the form pole_lines expects.
    if (!weighted)
      for (int k = 0; k < 3; ++k) poles[3 * i + k] *= weights[i];
  }
  return Body::kOk;
}

Body read_knots(TextReader& in, const char* keyword, long expected, double* knots, const char* what,
                const char* diag_count) {
  long count = 0;
  const Body b = keyed_value(in, keyword, count);
  if (b != Body::kOk) return b;
  // The knot array was sized for the expected count, so a different count must stop the read
  // before a value is stored.
  if (count != expected) {
    diag("%s", diag_count);
    return Body::kFailed;
  }
  return read_numbers(in, knots, static_cast<std::size_t>(count), 1, what);
}

// Tokens until one equals the word.
Body find_word(TextReader& in, const char* word) {
  char token[kBodyToken];
  for (;;) {
    std::size_t length = 0;
    const TextReader::Status s = in.token(token, sizeof(token), length);
    if (s == TextReader::kEnd) {
      diag("--failed, missing %s\n", word);
      return Body::kFailed;
    }
    if (s == TextReader::kTooLong) return Body::kTooLong;
    // Whole tokens are compared, so "order" does not match "u_order". Tokens in front of the word,
    // such as the "BScurve" heading, are skipped.
    if (std::strcmp(token, word) == 0) return Body::kOk;
  }
}

// Header fields go into locals first, because the block can be allocated only once order and pole
// count are known and checked. After that the first error is carried in b past the remaining steps
// to the single Free at the end. On success the caller owns the record; on failure *out stays
// null.
Body read_curve_body(TextReader& in, KorMemory* memory, KorXBspCurve** out) {
  *out = nullptr;
  Body b = find_word(in, "order");
  if (b != Body::kOk) return b;
  char token[kBodyToken];
  short order = 0, periodic = 0, non_uniform = 0;
  const Num r = read_integer(in, order, token, sizeof(token));
  if (r != Num::kOk) {
    diag("--failed at order\n");
    return from(r);
  }
  if (order < 2) {
    diag("--invalid order = %d\n", order);
    return Body::kFailed;
  }
  // Closing each header line before the next keyword catches a stray second value, so "order 4 5"
  // fails instead of losing the 5.
  if ((b = line_end(in, "order")) != Body::kOk) return b;
  long n = 0;
  if ((b = keyed_value(in, "periodic", periodic)) != Body::kOk) return b;
  if ((b = line_end(in, "periodic")) != Body::kOk) return b;
  if ((b = keyed_value(in, "non_uniform", non_uniform)) != Body::kOk) return b;
  if ((b = line_end(in, "non_uniform")) != Body::kOk) return b;
  if ((b = keyed_value(in, "num_poles", n)) != Body::kOk) return b;
  // Checked before the allocation, so a bad count in the file cannot ask for a huge block. The
  // lower limit is the order, the same rule curve_body_ok applies.
  if (n < order || n > kMaxCurvePoles) {
    diag("--invalid num_poles = %ld\n", n);
    return Body::kFailed;
  }
  KorXBspCurve* c = nullptr;
  // The rational line comes after the poles in the file, so room for weights is requested in
  // advance with the argument 1.
  if (!KorXRecordAccess::alloc_curve(memory, n, order, 1, &c)) {
    diag("--curve allocation failed\n");
    return Body::kFailed;
  }
  c->periodic = periodic;
  c->non_uniform = non_uniform;
  const std::size_t count = static_cast<std::size_t>(n);
  short surface_index = 0;
  std::string line;
  b = read_numbers(in, c->poles, 3 * count, 3, "--failed at pole %ld\n");
  if (b == Body::kOk) b = read_weights(in, c->poles, c->weights, count, c->rational);
  if (b == Body::kOk) {
    // The weights space stays part of the block; only the pointer is cleared, so that rational and
    // weights agree.
    if (!c->rational) c->weights = nullptr;
    b = line_end(in, c->rational ? "weights" : "rational");
  }
  if (b == Body::kOk)
    b = read_knots(in, "num_knots", n + order, c->knots, "--failed at knot[%ld]\n", "--failed at num_knots\n");
  if (b == Body::kOk) b = line_end(in, "knots");
  if (b == Body::kOk) b = keyed_value(in, "planar", c->planar);
  if (b == Body::kOk) b = line_end(in, "planar");
  if (b == Body::kOk) b = keyed_value(in, "phy_closed", c->phy_closed);
  if (b == Body::kOk) b = line_end(in, "phy_closed");
  if (b == Body::kOk) {
    // The last line: "num_boundaries %hd" or "surface_index %hd".
    const TextReader::Status s = in.line(line, kFrameToken - 1);
    if (s == TextReader::kTooLong) {
      b = Body::kTooLong;
    } else {
      const bool boundaries = line.rfind("num_boundaries", 0) == 0;
      const bool index = !boundaries && line.rfind("surface_index", 0) == 0;
      std::string_view rest(line);
      // 14 and 13 are the lengths of the two keywords. With neither keyword the rest becomes
      // empty, so end is 0 and the test below fails. For "surface_index 12" the rest is "12", and
      // end and after are both 2.
      rest.remove_prefix(boundaries ? 14 : index ? 13 : rest.size());
      while (!rest.empty() && is_space(static_cast<unsigned char>(rest.front()))) rest.remove_prefix(1);
      std::size_t end = 0;
      while (end < rest.size() && !is_space(static_cast<unsigned char>(rest[end]))) ++end;
      std::size_t after = end;
      while (after < rest.size() && is_space(static_cast<unsigned char>(rest[after]))) ++after;
      if (s != TextReader::kOk || !(boundaries || index) || end == 0 ||
          parse_integer(rest.substr(0, end), surface_index) != Num::kOk) {
        diag("--failed at num_boundaries\n");
        // Also taken for a number that does not fit a short, since surface_index is parsed as one.
        b = Body::kFailed;
      } else if (after < rest.size()) {
        diag("--failed, extra value after %s\n", boundaries ? "num_boundaries" : "surface_index");
        b = Body::kFailed;
      } else {
        if (index && surface_index < 1) qrt_soft_assertion(kSource, kSurfaceIndexBelow1);
        if (boundaries && surface_index != 0) qrt_soft_assertion(kSource, kBoundariesNot0);
        c->surface_index = surface_index;
      }
    }
  }
  if (b != Body::kOk) {
    // Poles, knots and weights live in the same block as the record, so this one call gives up
    // everything.
    memory->Free(c);
    return b;
  }
  c->mapped = nullptr;
  c->reserved = nullptr;
  *out = c;
  return Body::kOk;
}

// Follows read_curve_body: orders and counts into locals, checks, one allocation, then the arrays
// with the first error carried in b. Up to the allocation a failure can return directly, as there
// is nothing to free yet.
Body read_surface_body(TextReader& in, KorMemory* memory, KorXBspSurface** out) {
  *out = nullptr;
  Body b = find_word(in, "u_order");
  if (b != Body::kOk) return b;
  char token[kBodyToken];
  short u_order = 0, v_order = 0, flags[4] = {0, 0, 0, 0};
  const Num r = read_integer(in, u_order, token, sizeof(token));
  if (r != Num::kOk) {
    diag("--failed at u_order\n");
    return from(r);
  }
  if (u_order < 2) {
    diag("--invalid u_order = %d\n", u_order);
    return Body::kFailed;
  }
  if ((b = line_end(in, "u_order")) != Body::kOk) return b;
  if ((b = keyed_value(in, "v_order", v_order)) != Body::kOk) return b;
  if (v_order < 2) {
    diag("--invalid v_order = %d\n", v_order);
    return Body::kFailed;
  }
  const char* flag_names[4] = {"u_periodic", "v_periodic", "u_non_uniform", "v_non_uniform"};
  const char* previous = "v_order";
  // Each pass first finishes the line of the previous keyword, so an extra value is reported under
  // the keyword it follows. The line of the last flag is closed after the loop.
  for (int i = 0; i < 4; ++i) {
    if ((b = line_end(in, previous)) != Body::kOk) return b;
    if ((b = keyed_value(in, flag_names[i], flags[i])) != Body::kOk) return b;
    previous = flag_names[i];
  }
  long nu = 0, nv = 0;
  if ((b = line_end(in, previous)) != Body::kOk) return b;
  if ((b = keyed_value(in, "u_num_poles", nu)) != Body::kOk) return b;
  if (nu < u_order || nu > kMaxSurfacePoles) {
    diag("--invalid u_num_poles = %ld\n", nu);
    return Body::kFailed;
  }
  if ((b = line_end(in, "u_num_poles")) != Body::kOk) return b;
  if ((b = keyed_value(in, "v_num_poles", nv)) != Body::kOk) return b;
  // Each count is limited on its own before the product is formed, and the product is taken as
  // long long because long may have 32 bits.
  if (nv < v_order || nv > kMaxSurfacePoles || static_cast<long long>(nu) * nv > kMaxSurfacePoles) {
    diag("--invalid v_num_poles = %ld\n", nv);
    return Body::kFailed;
  }
  KorXBspSurface* s = nullptr;
  if (!KorXRecordAccess::alloc_surface(memory, nu, nv, u_order, v_order, 1, &s)) {
    diag("--surf allocation failed\n");
    return Body::kFailed;
  }
  // The index order must match flag_names above.
  s->u_periodic = flags[0];
  s->v_periodic = flags[1];
  s->u_non_uniform = flags[2];
  s->v_non_uniform = flags[3];
  const std::size_t count = static_cast<std::size_t>(nu) * static_cast<std::size_t>(nv);
  b = read_numbers(in, s->poles, 3 * count, 3, "--failed at pole %ld\n");
  if (b == Body::kOk) b = read_weights(in, s->poles, s->weights, count, s->rational);
  if (b == Body::kOk) {
    // As for the curve, space for weights was requested before the flag was known; the pointer is
    // dropped when the surface is not rational.
    if (!s->rational) s->weights = nullptr;
    b = line_end(in, s->rational ? "weights" : "rational");
  }
  if (b == Body::kOk)
    b = read_knots(in, "u_num_knots", nu + u_order, s->u_knots, "--failed at u_knot[%ld]\n",
                   "--failed at u_num_knots\n");
  if (b == Body::kOk) b = line_end(in, "u_knots");
  if (b == Body::kOk)
    b = read_knots(in, "v_num_knots", nv + v_order, s->v_knots, "--failed at v_knot[%ld]\n",
                   "--failed at v_num_knots\n");
  const char* tail_names[6] = {"planar", "u_phy_closed", "v_phy_closed", "pos_orient", "on_off", "num_boundaries"};
  // Pairs with tail_names by index; the values go straight into the record, which exists by now.
  short* tail[6] = {&s->planar, &s->u_phy_closed, &s->v_phy_closed, &s->pos_orient, &s->on_off, &s->num_boundaries};
  const char* before = "v_knots";
  // The loop stops at the first error, leaving b for the cleanup below. It leaves the line of
  // num_boundaries open, which the next step closes.
  for (int i = 0; i < 6 && b == Body::kOk; ++i) {
    b = line_end(in, before);
    if (b == Body::kOk) b = keyed_value(in, tail_names[i], *tail[i]);
    before = tail_names[i];
  }
  if (b == Body::kOk) b = line_end(in, "num_boundaries");
  // Boundary data is not read here, so a surface that announces some is refused.
  if (b == Body::kOk && s->num_boundaries != 0) {
    diag("--failed, num_boundaries is not 0\n");
    b = Body::kFailed;
  }
  if (b != Body::kOk) {
    memory->Free(s);
    return b;
  }
  s->mapped = nullptr;
  s->reserved = nullptr;
  *out = s;
  return Body::kOk;
}

// Frame, body, closing token of a B-spline record.
template <class Record, class Reader>
KorResult read_bspline(FILE* file, KorMemory* memory, Record** out, int type, Reader body) {
  // Cleared first, so that last_diagnostic does not show the message of an earlier record when
  // this one fails in the frame or succeeds.
  g_last_diagnostic[0] = '\0';
  TextReader in(file);
  KorResult r = find_opening(in, type);
  if (r.ok()) r = read_version_and_attrib(in, type);
  if (r.failed()) return r;
  Record* rec = nullptr;
  // The body reader frees its own block when it fails, so rec is null on the two returns below and
  // there is nothing to release.
  const Body b = body(in, memory, &rec);
  if (b == Body::kTooLong) return token_too_long();
  if (b != Body::kOk) return fail_message(std::string("--e: failed reading : ") + xtype_name(type));
  const char* last = "num_boundaries";
  if constexpr (std::is_same_v<Record, KorXBspCurve>) {
    // Names the line the body ended with, using the same test on surface_index as
    // write_curve_body.
    if (rec->surface_index > 0) last = "surface_index";
  }
  r = read_end(in, type, last);
  if (r.failed()) {
    // From here on the record belongs to this function: a bad closing part means it must be freed,
    // and *out is set only when the whole frame was read.
    memory->Free(rec);
    return r;
  }
  *out = rec;
  return r;
}

}  // namespace

// ---- allocation

short KorXUtilities::alloc_KorXBspCurve(KorMemory* memory, long num_poles, short order, short rational,
                                        KorXBspCurve** curve) {
  if (!memory || !curve || num_poles < 2 || order < 2 || num_poles < order) return 0;
  // num_knots is num_poles + order and is kept as an int, so the sum must not pass INT_MAX.
  if (num_poles > INT_MAX - order) return 0;
  const std::size_t n = static_cast<std::size_t>(num_poles);
  // Layout behind the header: 3n pole coordinates, n + order knots, then n weights if rational.
  // For 4 poles of order 4 that is 12 + 8 + 4 = 24 doubles. One block means one Free for the whole
  // record.
  const std::size_t doubles = 3 * n + n + static_cast<std::size_t>(order) + (rational ? n : 0);
  const std::size_t header = header_size(sizeof(KorXBspCurve));
  *curve = nullptr;
  void* block = memory->Alloc(header + doubles * sizeof(double));
  if (!block) return 0;
  auto* c = static_cast<KorXBspCurve*>(block);
  // Only the record itself is zeroed; poles, knots and weights hold undefined values until the
  // caller fills them.
  std::memset(c, 0, sizeof(KorXBspCurve));
  double* data = reinterpret_cast<double*>(static_cast<char*>(block) + header);
  c->order = order;
  c->num_poles = static_cast<int>(num_poles);
  c->num_knots = static_cast<int>(num_poles) + order;
  c->poles = data;
  c->knots = data + 3 * n;
  c->rational = rational ? 1 : 0;
  // The weights start right behind the last knot, so num_knots must be set before this line.
  c->weights = rational ? c->knots + c->num_knots : nullptr;
  *curve = c;
  return 1;
}

short KorXUtilities::alloc_KorXBspSurface(KorMemory* memory, long u_num_poles, long v_num_poles, short u_order,
                                          short v_order, short rational, KorXBspSurface** surface) {
  if (!memory || !surface || u_num_poles < 2 || v_num_poles < 2 || u_order < 2 || v_order < 2 ||
      u_num_poles < u_order || v_num_poles < v_order)
    return 0;
  if (u_num_poles > INT_MAX - u_order || v_num_poles > INT_MAX - v_order) return 0;
  const std::size_t nu = static_cast<std::size_t>(u_num_poles), nv = static_cast<std::size_t>(v_num_poles);
  const std::size_t header = header_size(sizeof(KorXBspSurface));
  // (3 + 1) doubles per pole plus the knots must fit a block size.
  const std::size_t max_doubles = (SIZE_MAX - header) / sizeof(double);
  // Dividing instead of multiplying keeps the test itself from overflowing. Once it passes, 4 * nu
  // * nv is at most max_doubles, so the subtraction two lines on cannot go below zero. nv is at
  // least 2 here.
  if (nu > max_doubles / 4 / nv) return 0;
  const std::size_t n = nu * nv;
  const std::size_t knots = nu + u_order + nv + v_order;
  if (knots > max_doubles - 4 * n) return 0;
  // For 4 by 5 poles with orders 4 and 3, rational: 60 pole values, 8 + 8 knots and 20 weights
  // make 96 doubles. The u knots then start at 60, the v knots at 68 and the weights at 76.
  const std::size_t doubles = 3 * n + knots + (rational ? n : 0);
  *surface = nullptr;
  void* block = memory->Alloc(header + doubles * sizeof(double));
  if (!block) return 0;
  auto* s = static_cast<KorXBspSurface*>(block);
  std::memset(s, 0, sizeof(KorXBspSurface));
  double* data = reinterpret_cast<double*>(static_cast<char*>(block) + header);
  s->u_order = u_order;
  s->v_order = v_order;
  s->u_num_poles = static_cast<int>(u_num_poles);
  s->v_num_poles = static_cast<int>(v_num_poles);
  s->u_num_knots = static_cast<int>(u_num_poles) + u_order;
  s->v_num_knots = static_cast<int>(v_num_poles) + v_order;
  s->poles = data;
  s->u_knots = data + 3 * n;
  s->v_knots = s->u_knots + s->u_num_knots;
  s->rational = rational ? 1 : 0;
  s->weights = rational ? s->v_knots + s->v_num_knots : nullptr;
  // These two flags start at 1; the other flags stay 0 from the memset. A reader overwrites them
  // with the values in the file.
  s->pos_orient = 1;
  s->on_off = 1;
  *surface = s;
  return 1;
}

// ---- writers

KorResult KorXUtilities::write_KorXBspCurve(FILE* file, const KorXBspCurve* curve, const char* name) {
  if (!file || !curve) return KorResult::failure();
  TextWriter out(file);
  write_opening(out, KorXIoBspCurve, name);
  // A refused curve still gets its opening and closing, so the frame stays complete in the stream,
  // and finish() then reports the invalid record.
  const bool body = curve_body_ok(curve);
  if (body) write_curve_body(out, curve);
  write_closing(out, KorXIoBspCurve);
  return finish(out, KorXIoBspCurve, body);
}

KorResult KorXUtilities::write_KorXBspSurface(FILE* file, const KorXBspSurface* surface, const char* name) {
  if (!file || !surface) return KorResult::failure();
  // Checked before the opening is written, because registration depends on the result and comes
  // first.
  const bool body = surface_body_ok(surface);
  // Only a surface whose record can be read back gets an index: the readers
  // count indices over the surface records they read.
  if (body) register_surface(KorIgrMap::korcg_surface(surface));
  TextWriter out(file);
  write_opening(out, KorXIoBspSurface, name);
  if (body) write_surface_body(out, surface);
  write_closing(out, KorXIoBspSurface);
  return finish(out, KorXIoBspSurface, body);
}

// ---- readers

KorResult KorXUtilities::read_KorXBspCurve(FILE* file, KorMemory* memory, KorXBspCurve** curve) {
  if (!curve || !file || !memory) return KorResult::failure();
  *curve = nullptr;
  // The body reader is passed as a function; read_bspline handles the frame around it and sets
  // *curve on success only.
  return read_bspline(file, memory, curve, KorXIoBspCurve, read_curve_body);
}

const char* KorXUtilities::last_diagnostic() {
  // The buffer belongs to the calling thread and is overwritten by that thread's next read, so
  // copy the text to keep it. It is empty after a read that succeeded.
  return g_last_diagnostic;
}

KorResult KorXUtilities::read_KorXBspSurface(FILE* file, KorMemory* memory, KorXBspSurface** surface) {
  // Cleared before the other arguments are checked, so the caller finds null after every failure.
  if (surface) *surface = nullptr;
  if (!surface || !file || !memory) return KorResult::failure();
  return read_bspline(file, memory, surface, KorXIoBspSurface, read_surface_body);
}

// Turns a point list into a curve of order 2, that is straight segments through the points, with
// insert extra poles spaced evenly on each segment. The caller gets the record only after the
// closing part has been read; later failures free it first.
KorResult KorXUtilities::read_KorXBspCurve_as_pointset(FILE* file, KorMemory* memory, int insert,
                                                       KorXBspCurve** curve) {
  if (curve) *curve = nullptr;
  if (!curve || !file || !memory) return KorResult::failure();
  const int type = KorXIoPointSet;
  // Built once for the many failure returns below; diag() supplies the detail for each.
  const KorResult failed = fail_message(std::string("--e: failed reading : ") + xtype_name(type));
  g_last_diagnostic[0] = '\0';
  TextReader in(file);
  KorResult r = find_opening(in, type);
  if (r.ok()) r = read_version_and_attrib(in, type);
  if (r.failed()) return r;
  // The next keyword must begin at the current position, so the attribute line has to be finished
  // here. The B-spline bodies search for their first word instead.
  if (line_end(in, "attrib") != Body::kOk) return failed;
  long n = 0;
  const Body b = keyed_value(in, "n_points", n);
  if (b == Body::kTooLong) return token_too_long();
  if (b != Body::kOk) return failed;
  // At least one segment is needed, and n - 1 is used as a divisor further down.
  if (n < 2) {
    diag("--number of points < 2\n");
    return failed;
  }
  // A negative insert counts as 0, which gives one pole per point.
  const long k = insert > 0 ? insert : 0;
  if (n > kMaxCurvePoles) {
    diag("--invalid n_points = %ld\n", n);
    return failed;
  }
  // n + (n - 1) * k poles within the curve limit (no overflow: n <= 1e6).
  if (k > (kMaxCurvePoles - n) / (n - 1)) {
    diag("--invalid insert = %ld\n", k);
    return failed;
  }
  // 3 points with k = 1 give 3 + 2 * 1 = 5 poles and, at order 2, 7 knots.
  const long poles = n + (n - 1) * k;
  if (line_end(in, "n_points") != Body::kOk) return failed;
  KorXBspCurve* c = nullptr;
  if (!alloc_KorXBspCurve(memory, poles, 2, 0, &c)) {
    diag("--curve allocation failed\n");
    return failed;
  }
  c->periodic = 0;
  c->non_uniform = 1;
  // The first knot is doubled: pole p gets its parameter in knots[p + 1], and the first point
  // stores 0 in knots[1].
  c->knots[0] = 0.0;
  char token[kBodyToken];
  double previous[3] = {0.0, 0.0, 0.0};
  double t = 0.0;
  long p = 0;  // next pole
  for (long j = 0; j < n; ++j) {
    double point[3];
    for (int i = 0; i < 3; ++i) {
      const Num num = read_double(in, point[i], token, sizeof(token));
      if (num != Num::kOk) {
        // Freed before either return, since both the over-long token and the plain failure leave
        // the function.
        memory->Free(c);
        if (num == Num::kTooLong) return token_too_long();
        diag("--failed at point %ld\n", j);
        return failed;
      }
    }
    if (j > 0) {
      const double d[3] = {point[0] - previous[0], point[1] - previous[1], point[2] - previous[2]};
      // Segment length divided by k + 1, and this is the step t takes for the whole segment. With
      // k = 1, points (0,0,0), (2,0,0) and (2,4,0) give s = 1 and then 2, so t ends at 3.
      const double s = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / static_cast<double>(k + 1);
      for (long i = 1; i <= k; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(k + 1);
        for (int m = 0; m < 3; ++m) c->poles[3 * p + m] = previous[m] + f * d[m];
        // f runs over the inner fractions i / (k + 1), so pole and knot advance together. In the
        // same example the poles in between are (1,0,0) and (2,2,0), with knots 0.5 and 2.
        c->knots[p + 1] = t + f * s;
        ++p;
      }
      // Advanced after the inner poles, which still need the parameter at the start of the
      // segment.
      t += s;
    }
    for (int m = 0; m < 3; ++m) c->poles[3 * p + m] = point[m];
    c->knots[p + 1] = t;
    ++p;
    for (int m = 0; m < 3; ++m) previous[m] = point[m];
  }
  // p now equals the pole count, so this fills the last of the poles + 2 knots by repeating the
  // end parameter. The example ends with 0, 0, 0.5, 1, 2, 3, 3.
  c->knots[p + 1] = t;
  c->planar = 0;
  c->surface_index = 0;
  const double* last = c->poles + 3 * (poles - 1);
  // Compared exactly, without a tolerance: the curve counts as closed only if the last point
  // repeats the first one's values.
  c->phy_closed = (c->poles[0] == last[0] && c->poles[1] == last[1] && c->poles[2] == last[2]) ? 1 : 0;
  r = read_end(in, type, "points");
  if (r.failed()) {
    memory->Free(c);
    return r;
  }
  *curve = c;
  return r;
}
