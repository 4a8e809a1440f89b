// Malformed input: every golden text cut short at every line and every byte,
// absurd counts, overlong tokens, numbers that are not numbers, not finite or
// out of range, decreasing knots, zero weights, versions and attribute
// counts, missing closing tokens, misspelled field names, extra values and
// values that give no valid kernel object. Each read fails with code 2 and a
// message, and gives back everything it took from its pool.
#include <functional>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"
#include "KorCgEllipse.h"
#include "KorCgLine.h"
#include "KorCgPlane.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorIgrMap.h"

using namespace xtest;

namespace {

// Reads the text with one reader and gives the record back; the result is
// the reader's.
using Reader = std::function<KorResult(FILE*, CountingMemory&)>;

// The returned lambda reads one record from the pool and gives it back at once, so whatever
// memory.live() still counts afterwards was left behind by the reader itself. Success and a
// non-null record must go together: a failure that hands out a record, or a success without one,
// is reported here for every text read this way. Free is also called after a failed read, with the
// null pointer then expected.
template <class Record>
Reader record_reader() {
  return [](FILE* f, CountingMemory& memory) {
    Record* r = nullptr;
    const KorResult result = Access::read(f, &memory, &r);
    EXPECT_EQ(result.ok(), r != nullptr);
    memory.Free(r);
    return result;
  };
}

// Unlike record_reader, this one does not compare the result with the pointer. It still frees the
// record, so callers can require live() to be 0 after good and bad reads alike.
Reader pointset_reader() {
  return [](FILE* f, CountingMemory& memory) {
    KorXBspCurve* r = nullptr;
    const KorResult result = Access::read_pointset(f, &memory, 1, &r);
    memory.Free(r);
    return result;
  };
}

// Texts are read into a KorString and an array and not into pool memory, so the pool parameter has
// no name and the callers' check that live() is 0 holds trivially for this reader.
Reader text_reader() {
  return [](FILE* f, CountingMemory&) {
    KorString name;
    KorArray<KorString> lines;
    return KorXUtilities::read_KorText(f, name, lines);
  };
}

// Pairs a golden text with the reader that must accept it. The file name does double duty as the
// label in failure messages.
struct GoldenReader {
  const char* file;
  Reader read;
};

// Three tests loop over this table: the whole read and both truncation tests. A golden text added
// here is therefore also cut at every line and every byte, so it has to be one that its reader
// accepts when complete. The vector is returned by value, and the range-for loops keep that
// temporary alive until they end.
std::vector<GoldenReader> golden_readers() {
  return {{"line.txt", record_reader<KorXLine>()},
          {"line_named.txt", record_reader<KorXLine>()},
          {"plane.txt", record_reader<KorXPlane>()},
          {"ellipse.txt", record_reader<KorXEllipse>()},
          {"bspcurv_poly.txt", record_reader<KorXBspCurve>()},
          {"bspcurv_rational.txt", record_reader<KorXBspCurve>()},
          {"bspsurf.txt", record_reader<KorXBspSurface>()},
          {"bspsurf_rational.txt", record_reader<KorXBspSurface>()},
          {"pset.txt", pointset_reader()},
          {"text.txt", text_reader()}};
}

// The stream lives only for this call, so a reader must finish with the FILE* before it returns.
// The pool comes from the caller, who can then inspect it after the read.
KorResult read_with(const Reader& read, const std::string& text, CountingMemory& memory) {
  TextStream in(text);
  return read(in.get(), memory);
}

// One text that must fail. The message is compared as a whole, including its final newline where
// there is one, and not just by its beginning as in the truncation tests.
struct Case {
  const char* what;
  std::string text;
  Reader read;
  std::string message;
};

// Each case gets a pool of its own, so a leaked block is charged to the case that caused it and
// cannot spill into the next. The checks are EXPECT and not ASSERT, so one wrong message does not
// hide the remaining cases. The capture only keeps the error stream apart here; its text is not
// checked.
void expect_failures(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    CountingMemory memory;
    StderrCapture err;
    const KorResult r = read_with(k.read, k.text, memory);
    EXPECT_EQ(r.code(), KorResult::Error) << k.what;
    EXPECT_EQ(r.message().str(), k.message) << k.what;
    EXPECT_EQ(memory.live(), 0u) << k.what;
  }
}

}  // namespace

// The baseline for the truncation tests: they demand failure for shortened texts, which would
// prove nothing if the complete text failed as well.
TEST(MalformedInput, EveryGoldenTextReadsWhole) {
  for (const GoldenReader& g : golden_readers()) {
    CountingMemory memory;
    const KorResult r = read_with(g.read, golden(g.file), memory);
    EXPECT_TRUE(r.ok()) << g.file << ": " << r.message().c_str();
    EXPECT_EQ(memory.live(), 0u);
  }
}

TEST(MalformedInput, TruncationAtEveryLine) {
  for (const GoldenReader& g : golden_readers()) {
    const std::vector<std::string> lines = lines_of(golden(g.file));
    std::string prefix;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      CountingMemory memory;
      StderrCapture err;
      const KorResult r = read_with(g.read, prefix, memory);
      EXPECT_EQ(r.code(), KorResult::Error) << g.file << " cut before line " << k;
      // rfind with position 0 can match only at the start, so this is a test for the prefix "--e:
      // ". The rest of the message depends on where the cut fell and is left open.
      EXPECT_EQ(r.message().str().rfind("--e: ", 0), 0u) << g.file << " cut before line " << k;
      EXPECT_EQ(memory.live(), 0u) << g.file << " cut before line " << k;
      // Appended after the read: moved to the top of the loop, the last round would see the
      // complete text, which reads well, and the expected failure would not come.
      prefix += lines[k];
    }
  }
}

// Cuts run from 0 to size - 2. A text ending in a newline is thus always short of at least one
// character of its closing line; dropping only the newline would leave the closing token whole.
// For a text of 10 bytes the prefixes have 0 to 8 bytes. Writing the bound as cut + 1 < size also
// avoids the unsigned wrap that size - 1 would give for an empty text.
TEST(MalformedInput, TruncationAtEveryByte) {
  for (const GoldenReader& g : golden_readers()) {
    const std::string text = golden(g.file);
    for (std::size_t cut = 0; cut + 1 < text.size(); ++cut) {
      CountingMemory memory;
      StderrCapture err;
      const KorResult r = read_with(g.read, text.substr(0, cut), memory);
      // ASSERT ends the test at the first bad cut. With EXPECT, one broken reader could report
      // again for nearly every byte of the text.
      ASSERT_EQ(r.code(), KorResult::Error) << g.file << " cut at " << cut;
      ASSERT_EQ(r.message().str().rfind("--e: ", 0), 0u) << g.file << " cut at " << cut;
      ASSERT_EQ(memory.live(), 0u) << g.file << " cut at " << cut;
    }
  }
}

TEST(MalformedInput, FrameVersionAttributesAndClosing) {
  const Reader line = record_reader<KorXLine>();
  const Reader curve = record_reader<KorXBspCurve>();
  const std::string l = golden("line.txt");
  const std::string c = golden("bspcurv_poly.txt");
  // The closing token named in a message is the one the reader wants, not the one it met: "}plane"
  // in a line record still gives "did not find: }line". The last case shows that a value is simply
  // the next token, across line ends: with the 0 removed after "version", the reader takes
  // "attrib" from the next line as the number and quotes it.
  expect_failures({
      {"version 1", edited(l, "version 0\n", "version 1\n"), line, "--e: version > 0 not yet supported : version 1\n"},
      {"version -1", edited(l, "version 0\n", "version -1\n"), line,
       "--e: version > 0 not yet supported : version -1\n"},
      {"attribute count 2", edited(l, "attrib 0\n", "attrib 2\n"), line, "--e: attributes not supported : attrib 2\n"},
      {"curve version 1", edited(c, "version 0\n", "version 1\n"), curve,
       "--e: version > 0 not yet supported : version 1\n"},
      {"curve attribute count 2", edited(c, "attrib 0\n", "attrib 2\n"), curve,
       "--e: attributes not supported : attrib 2\n"},
      {"missing closing", edited(l, "}line\n", ""), line, "--e: did not find: }line\n"},
      {"closing of another type", edited(l, "}line\n", "}plane\n"), line, "--e: did not find: }line\n"},
      {"missing curve closing", edited(c, "}bspcurv\n", ""), curve, "--e: did not find: }bspcurv\n"},
      {"no record", golden("plane.txt"), line, "--e: did not find: line{\n"},
      {"version without number", edited(l, "version 0\n", "version\n"), line, "--e: not a number : version attrib\n"},
  });
}

// The reader tells three kinds of bad number apart, and each message quotes the field and the
// token as written. "Not finite" is for spelled-out nan and inf, "out of range" for digits too
// large for the type (1e999 is above the double maximum of about 1.8e308), and "not a number" for
// tokens that are not wholly a decimal number. strtod would take 0x1p0 as 1 and stop after 1.5 in
// "1.5x"; here both are refused.
TEST(MalformedInput, NumbersThatAreNotFiniteNumbers) {
  const Reader line = record_reader<KorXLine>();
  const Reader ellipse = record_reader<KorXEllipse>();
  const std::string l = golden("line.txt");
  // The golden spelling of 1, with 17 digits after the point. The edits search for this exact
  // text, so a change in the writer's number format means changing these strings as well.
  const std::string one = "1.00000000000000000e+00";
  expect_failures({
      {"NaN", edited(l, one, "nan"), line, "--e: not a finite number : start_point nan\n"},
      {"infinity", edited(l, one, "inf"), line, "--e: not a finite number : start_point inf\n"},
      {"minus infinity", edited(l, one, "-infinity"), line, "--e: not a finite number : start_point -infinity\n"},
      {"overflowing real", edited(l, one, "1e999"), line, "--e: number out of range : start_point 1e999\n"},
      {"partly a number", edited(l, one, "1.5x"), line, "--e: not a number : start_point 1.5x\n"},
      {"two numbers only", edited(l, " 1.00000000000000006e-01\nvector", "\nvector"), line,
       "--e: not a number : start_point vector\n"},
      {"hexadecimal", edited(l, one, "0x1p0"), line, "--e: not a number : start_point 0x1p0\n"},
      {"comma decimal", edited(l, one, "1,5"), line, "--e: not a number : start_point 1,5\n"},
      {"ratio NaN", edited(golden("ellipse.txt"), "ratio 5.00000000000000000e-01", "ratio NAN"), ellipse,
       "--e: not a finite number : ratio NAN\n"},
      {"integer overflow", edited(l, "version 0\n", "version 99999999999\n"), line,
       "--e: number out of range : version 99999999999\n"},
  });
  // A leading plus sign is a number, as for the C library.
  CountingMemory memory;
  EXPECT_TRUE(read_with(line, edited(l, one, "+1.0"), memory).ok());
}

// Here the frame lines are good and a number inside the spline body is bad. The record message
// then names only the record type; which field failed is not part of it. The integer cases 40000,
// 99999, 70000 and 32768 are all above 32767, the largest signed 16-bit value, the last by just
// one. The pole count of twenty nines does not even fit in 64 bits.
TEST(MalformedInput, BodyNumbers) {
  const Reader curve = record_reader<KorXBspCurve>();
  const Reader surface = record_reader<KorXBspSurface>();
  const std::string c = golden("bspcurv_poly.txt");
  const std::string s = golden("bspsurf.txt");
  // These two messages have no trailing newline, unlike the frame messages. The comparison is
  // exact, so adding one would make every case below fail.
  const std::string failed_curve = "--e: failed reading : bspcurv";
  const std::string failed_surface = "--e: failed reading : bspsurf";
  expect_failures({
      {"NaN pole", edited(c, " 1.00000000000000000e+00 2.0", " nan 2.0"), curve, failed_curve},
      {"infinite knot", edited(c, " 2.50000000000000000e-01\n", " inf\n"), curve, failed_curve},
      {"order overflow", edited(c, "order 4\n", "order 40000\n"), curve, failed_curve},
      {"flag overflow", edited(c, "planar 0\n", "planar 99999\n"), curve, failed_curve},
      {"surface index overflow", edited(c, "num_boundaries 0\n", "surface_index 70000\n"), curve, failed_curve},
      {"pole count overflow", edited(c, "num_poles 7\n", "num_poles 99999999999999999999\n"), curve, failed_curve},
      {"partial flag", edited(c, "periodic 0\n", "periodic 0x\n"), curve, failed_curve},
      {"zero weight",
       edited(golden("bspcurv_rational.txt"), "rational 1\n 1.00000000000000000e+00\n", "rational 1\n 0.0\n"), curve,
       failed_curve},
      {"surface NaN knot", edited(s, "u_num_knots 5\n 0.00000000000000000e+00", "u_num_knots 5\n nan"), surface,
       failed_surface},
      {"surface flag overflow", edited(s, "on_off 1\n", "on_off 32768\n"), surface, failed_surface},
  });
}

// Counts that parse as numbers but must not be believed. 4294967303 is 2^32 + 7: cut down to 32
// bits it would become 7, the right count for this curve, and the text would read without
// complaint, so the range has to be checked before narrowing. In the product case 100000 u poles
// pass on their own and the v count is the one reported, because 100000 * 100000 is 10^10 poles.
TEST(MalformedInput, AbsurdCounts) {
  const Reader curve = record_reader<KorXBspCurve>();
  const Reader surface = record_reader<KorXBspSurface>();
  const std::string c = golden("bspcurv_poly.txt");
  const std::string s = golden("bspsurf.txt");
  // No message is stored, since it follows from is_surface, which also selects the reader. The
  // diagnostic is the detail that the record message leaves out: the field and the refused value.
  struct Count {
    const char* what;
    std::string text;
    bool is_surface;
    const char* diagnostic;
  } cases[] = {
      {"negative poles", edited(c, "num_poles 7\n", "num_poles -5\n"), false, "--invalid num_poles = -5\n"},
      {"poles above the limit", edited(c, "num_poles 7\n", "num_poles 1000001\n"), false,
       "--invalid num_poles = 1000001\n"},
      {"poles beyond 32 bits", edited(c, "num_poles 7\n", "num_poles 4294967303\n"), false,
       "--invalid num_poles = 4294967303\n"},
      {"u poles above the limit", edited(s, "u_num_poles 3\n", "u_num_poles 100000001\n"), true,
       "--invalid u_num_poles = 100000001\n"},
      {"pole product above the limit",
       edited(edited(s, "u_num_poles 3\n", "u_num_poles 100000\n"), "v_num_poles 4\n", "v_num_poles 100000\n"), true,
       "--invalid v_num_poles = 100000\n"},
      {"negative v poles", edited(s, "v_num_poles 4\n", "v_num_poles -4\n"), true, "--invalid v_num_poles = -4\n"},
  };
  for (const Count& k : cases) {
    CountingMemory memory;
    StderrCapture err;
    const KorResult r = read_with(k.is_surface ? surface : curve, k.text, memory);
    EXPECT_EQ(r.message(), k.is_surface ? "--e: failed reading : bspsurf" : "--e: failed reading : bspcurv") << k.what;
    // last_diagnostic() is shared state and not part of the result, so it has to be read before
    // another read can replace it.
    EXPECT_EQ(std::string(KorXUtilities::last_diagnostic()), k.diagnostic) << k.what;
    EXPECT_EQ(err.text(), "") << k.what;  // nothing on the error stream
    // Refused before anything was allocated.
    EXPECT_EQ(memory.allocations(), 0u) << k.what;
  }
}

// The limit depends on the place: 255 characters in the frame and in simple records, 511 in a
// spline body. long256 is one over the first limit; digits300 and digits600 have 300 and 600
// characters counting the leading "1.". The overlong numbers have harmless values (1, or 0 for the
// version), so only their length can make them fail. In the body even a keyword search stops at an
// overlong token.
TEST(MalformedInput, OverlongTokens) {
  const Reader line = record_reader<KorXLine>();
  const Reader curve = record_reader<KorXBspCurve>();
  const std::string l = golden("line.txt");
  const std::string c = golden("bspcurv_poly.txt");
  const std::string long256(256, 'k');
  const std::string digits300 = "1." + std::string(298, '0');
  const std::string digits600 = "1." + std::string(598, '0');
  const std::string too_long = "--e: token too long\n";
  expect_failures({
      {"keyword", edited(l, "start_point", long256), line, too_long},
      {"number", edited(l, "1.00000000000000000e+00", digits300), line, too_long},
      {"version", edited(l, "version 0", "version 0" + std::string(300, '0')), line, too_long},
      {"before the closing", edited(l, "}line\n", long256 + "\n}line\n"), line, too_long},
      {"body pole", edited(c, " 1.00000000000000000e+00 2.0", " " + digits600 + " 2.0"), curve, too_long},
      {"body keyword search", edited(c, "BScurve", std::string(600, 'B')), curve, too_long},
  });
  // Tokens of up to 255 characters (511 in a body) are read.
  CountingMemory memory;
  // Two characters "1." and 253 zeros make 255, the longest token accepted here. The body case
  // below does the same with 2 + 509 = 511.
  EXPECT_TRUE(read_with(line, edited(l, "1.00000000000000000e+00", "1." + std::string(253, '0')), memory).ok());
  EXPECT_TRUE(
      read_with(curve, edited(c, " 1.00000000000000000e+00 2.0", " 1." + std::string(509, '0') + " 2.0"), memory).ok());
  // An overlong token before the record is skipped like any other.
  EXPECT_TRUE(read_with(line, std::string(5000, 'z') + "\n" + l, memory).ok());
  // One pool served all three good reads, so 0 here means that each record was given back.
  EXPECT_EQ(memory.live(), 0u);
}

// Leaves the text reader out. Each case builds a good record in memory, spoils one field and hands
// it to the mapping, so the mapping has to find the error without help from the reader. The cases
// are captureless lambdas, which convert to the plain function pointer in Spoil.
TEST(MalformedInput, MappingsRefuseBadSplineRecords) {
  KorMalloc memory;
  struct Spoil {
    const char* what;
    void (*spoil)(KorXBspCurve*);
  } cases[] = {
      {"decreasing knots", [](KorXBspCurve* c) { c->knots[4] = 0.7; }},
      {"knot count", [](KorXBspCurve* c) { c->num_knots = 9; }},
      {"NaN knot", [](KorXBspCurve* c) { c->knots[5] = std::nan(""); }},
      {"start not clamped", [](KorXBspCurve* c) { c->knots[3] = 0.1; }},
      {"end not clamped", [](KorXBspCurve* c) { c->knots[7] = 1.9; }},
      {"zero weight", [](KorXBspCurve* c) { c->weights[1] = 0.0; }},
      {"negative weight", [](KorXBspCurve* c) { c->weights[4] = -1.0; }},
      {"infinite pole", [](KorXBspCurve* c) { c->poles[4] = INFINITY; }},
      {"missing weights", [](KorXBspCurve* c) { c->weights = nullptr; }},
      {"order above the poles", [](KorXBspCurve* c) { c->order = 8; }},
      {"absurd pole count", [](KorXBspCurve* c) { c->num_poles = 2147483647; }},
  };
  // Each spoiler breaks one rule and leaves its neighbours intact. Knot 4 = 0.7 exceeds knot 5 =
  // 0.625. Knot 3 = 0.1 and knot 7 = 1.9 keep the order but spoil the fourfold end knots. Nine
  // knots contradict 7 poles + order 4 = 11, and order 8 needs more than 7 poles. With 2147483647
  // poles, adding the order would overflow a 32-bit int, and the arrays are far too short to be
  // walked by that count.
  for (const Spoil& k : cases) {
    KorXBspCurve* rec = nullptr;
    // Seven poles of order 4 set the sizes of the loops below: 7 + 4 = 11 knots, 7 * 3 = 21
    // coordinates and 7 weights. Changing these arguments means changing the loop bounds too.
    ASSERT_EQ(Access::alloc_curve(&memory, 7, 4, 1, &rec), 1);
    const double knots[] = {0, 0, 0, 0, 0.25, 0.625, 0.625, 2, 2, 2, 2};
    for (int i = 0; i < 11; ++i) rec->knots[i] = knots[i];
    for (int i = 0; i < 21; ++i) rec->poles[i] = 0.1 * i;
    for (int i = 0; i < 7; ++i) rec->weights[i] = 1.0 + 0.1 * i;
    k.spoil(rec);
    // Null at the start of every case. The mapping refuses an output that is already set, and such
    // a refusal would look like the expected failure.
    KorCgCurve* curve = nullptr;
    const KorResult r = KorIgrMap::map_entity(rec, curve, nullptr);
    EXPECT_EQ(r.code(), KorResult::Error) << k.what;
    EXPECT_EQ(r.message().str().rfind("--e: cannot map : ", 0), 0u) << k.what;
    EXPECT_EQ(curve, nullptr) << k.what;
    // The mapping only reads the record; it stays the test's to release, also after a spoiler has
    // set its weights pointer to null.
    memory.Free(rec);
  }
  // The same checks guard the surface mapping.
  KorXBspSurface* s = nullptr;
  // Two poles of order 2 in each direction: 2 + 2 = 4 knots per direction, 4 weights and 4 * 3 =
  // 12 coordinates.
  ASSERT_EQ(Access::alloc_surface(&memory, 2, 2, 2, 2, 1, &s), 1);
  const double k4[] = {0, 0, 1, 1};
  for (int i = 0; i < 4; ++i) {
    s->u_knots[i] = k4[i];
    // Gives 1, 1, 0, 0. The v knots are the only fault in the record at this point.
    s->v_knots[i] = k4[3 - i];  // decreasing
    s->weights[i] = 1.0;
  }
  for (int i = 0; i < 12; ++i) s->poles[i] = i;
  KorCgSurface* surface = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(s, surface).failed());
  EXPECT_EQ(surface, nullptr);
  // The record is repaired one fault at a time: good knots with a zero weight must still be
  // refused, and with that weight restored it must map. The final success shows that the two
  // refusals came from the planted faults and not from something else in the record.
  for (int i = 0; i < 4; ++i) s->v_knots[i] = k4[i];
  s->weights[3] = 0.0;
  EXPECT_TRUE(KorIgrMap::map_entity(s, surface).failed());
  s->weights[3] = 1.0;
  EXPECT_TRUE(KorIgrMap::map_entity(s, surface).ok());
  // The mapped surface belongs to the caller, apart from the record, which goes back to its own
  // allocator.
  delete surface;
  memory.Free(s);
}

// The two faults are caught at different stages. A decreasing knot is a valid number, so the
// record is read and the mapping refuses it with "cannot map". A zero weight is refused while the
// body is read, so the message is the reader's and the reason is in the diagnostic.
TEST(MalformedInput, EntryPointsReportDecreasingKnotsAndZeroWeights) {
  KorXUtilities::clear();
  // The knot 0.25 becomes 9.0, which is larger than the knots after it.
  const std::string decreasing = edited(golden("bspcurv_poly.txt"), " 2.50000000000000000e-01\n", " 9.0\n");
  TextStream in(decreasing);
  KorCgCurve* curve = nullptr;
  const KorResult r = KorXUtilities::read_KorCgCurve(in.get(), curve);
  EXPECT_EQ(r.message(), "--e: cannot map : the knots decrease\n");
  EXPECT_EQ(curve, nullptr);
  StderrCapture err;
  const std::string zero =
      edited(golden("bspsurf_rational.txt"), "rational 1\n 1.00000000000000000e+00\n", "rational 1\n 0.0\n");
  TextStream sin(zero);
  KorCgSurface* surface = nullptr;
  EXPECT_EQ(KorXUtilities::read_KorCgSurface(sin.get(), surface).message(), "--e: failed reading : bspsurf");
  EXPECT_EQ(surface, nullptr);
  // The reader's bound is 0.001 and not 0: small positive weights are refused as well.
  EXPECT_EQ(std::string(KorXUtilities::last_diagnostic()), "--failed, weight[0] lower to 0.001000\n");
  EXPECT_EQ(err.text(), "");  // nothing on the error stream
}

// Simple records report a wrong field in the message itself, with field, record type and offending
// token. The expected texts also show which fields are optional. A line may end after its vector,
// so a misspelled "range" there is an unexpected value after vector, while an ellipse must have
// its range, so a stray 0.7 is reported as a missing "range".
TEST(MalformedInput, SimpleRecordsNameTheFieldThatIsWrong) {
  const Reader line = record_reader<KorXLine>();
  const Reader plane = record_reader<KorXPlane>();
  const Reader ellipse = record_reader<KorXEllipse>();
  const Reader curve = record_reader<KorXBspCurve>();
  const std::string l = golden("line.txt");
  const std::string p = golden("plane.txt");
  const std::string e = golden("ellipse.txt");
  const std::string zero3 = " 0.0 0.0 0.0\n";
  // Has to equal the golden vector values character for character. It starts with a blank and ends
  // with the newline, which the extra-number case below cuts off so that 4.0 lands on the same
  // line.
  const std::string vector_values = " 0.00000000000000000e+00 3.25000000000000000e+00 -9.99999999999999955e-08\n";
  // The golden line has no range, so one is added after the vector for the cases that misspell,
  // extend, invert or empty it.
  const std::string ranged = edited(l, vector_values, vector_values + "range 0.0 2.0\n");
  // For the geometric cases a range must strictly increase, so 1.0 1.0 fails like 2.0 0.0. Two
  // axes must span a plane: v_dir -3 0 0 is refused because it points opposite to the u axis,
  // although neither vector is zero. When two axes are parallel, the message names the second.
  expect_failures({
      // Misspelled keywords.
      {"version keyword", edited(l, "version 0", "Version 0"), line, "--e: expected version in line : Version\n"},
      {"attrib keyword", edited(l, "attrib 0", "atTrib 0"), line, "--e: expected attrib in line : atTrib\n"},
      {"curve attrib keyword", edited(golden("bspcurv_poly.txt"), "attrib 0", "atTrib 0"), curve,
       "--e: expected attrib in bspcurv : atTrib\n"},
      {"start_point keyword", edited(l, "start_point", "startpoint"), line,
       "--e: expected start_point in line : startpoint\n"},
      {"vector keyword", edited(l, "vector", "vektor"), line, "--e: expected vector in line : vektor\n"},
      {"range keyword of a line", edited(ranged, "range", "rnage"), line,
       "--e: unexpected value after vector in line : rnage\n"},
      {"u_range keyword", edited(p, "u_range", "urange"), plane, "--e: expected u_range in plane : urange\n"},
      {"ratio keyword", edited(e, "ratio", "rangeatio"), ellipse, "--e: expected ratio in ellipse : rangeatio\n"},
      // Extra numbers and tokens.
      {"extra number after the vector",
       edited(l, vector_values, vector_values.substr(0, vector_values.size() - 1) + " 4.0\n"), line,
       "--e: unexpected value after vector in line : 4.0\n"},
      {"extra number on the start point", edited(l, "1.00000000000000006e-01\n", "1.00000000000000006e-01 7\n"), line,
       "--e: expected vector in line : 7\n"},
      {"extra number after a line's range", edited(ranged, "range 0.0 2.0\n", "range 0.0 2.0 3.0\n"), line,
       "--e: unexpected value after range in line : 3.0\n"},
      {"extra tokens before the closing", edited(l, "}line\n", "extra tokens here\n}line\n"), line,
       "--e: unexpected value after vector in line : extra\n"},
      {"extra number after v_range", edited(p, "7.50000000000000000e-01\n", "7.50000000000000000e-01 1\n"), plane,
       "--e: unexpected value after v_range in plane : 1\n"},
      {"extra number on the ratio line", edited(e, "ratio 5.00000000000000000e-01", "ratio 0.5 0.7"), ellipse,
       "--e: expected range in ellipse : 0.7\n"},
      {"extra number after the range", edited(e, "3.14159265358979312e+00\n", "3.14159265358979312e+00 6\n"), ellipse,
       "--e: unexpected value after range in ellipse : 6\n"},
      // Values that give no valid kernel object.
      {"line without direction", edited(l, " " + vector_values.substr(1), zero3), line, "--e: invalid line: vector\n"},
      {"inverted line range", edited(ranged, "range 0.0 2.0", "range 2.0 0.0"), line, "--e: invalid line: range\n"},
      {"empty line range", edited(ranged, "range 0.0 2.0", "range 1.0 1.0"), line, "--e: invalid line: range\n"},
      {"plane without u axis", edited(p, "u_dir 1.00000000000000000e+00", "u_dir 0.0"), plane,
       "--e: invalid plane: u_dir\n"},
      {"plane with parallel axes",
       edited(p, "v_dir 0.00000000000000000e+00 5.99999999999999978e-01 8.00000000000000044e-01", "v_dir -3 0 0"),
       plane, "--e: invalid plane: v_dir\n"},
      {"plane without v axis",
       edited(p, "v_dir 0.00000000000000000e+00 5.99999999999999978e-01 8.00000000000000044e-01", "v_dir 0 0 0"), plane,
       "--e: invalid plane: v_dir\n"},
      {"inverted u range", edited(p, "u_range -1.00000000000000000e+00 2.00000000000000000e+00", "u_range 2 -1"), plane,
       "--e: invalid plane: u_range\n"},
      {"empty v range", edited(p, "v_range 0.00000000000000000e+00 7.50000000000000000e-01", "v_range 0.5 0.5"), plane,
       "--e: invalid plane: v_range\n"},
      {"inverted ellipse range",
       edited(e, "range 0.00000000000000000e+00 3.14159265358979312e+00", "range 3.14159265358979312e+00 0"), ellipse,
       "--e: invalid ellipse: range\n"},
      {"empty ellipse range", edited(e, "range 0.00000000000000000e+00 3.14159265358979312e+00", "range 1 1"), ellipse,
       "--e: invalid ellipse: range\n"},
      {"ellipse without first axis", edited(e, "axis1 2.00000000000000000e+00", "axis1 0.0"), ellipse,
       "--e: invalid ellipse: axis1\n"},
      {"ellipse without second axis", edited(e, "axis2 0.00000000000000000e+00 1.00000000000000000e+00", "axis2 0 0"),
       ellipse, "--e: invalid ellipse: axis2\n"},
      {"ellipse with parallel axes",
       edited(e, "axis2 0.00000000000000000e+00 1.00000000000000000e+00 0.00000000000000000e+00", "axis2 -1 0 0"),
       ellipse, "--e: invalid ellipse: axis2\n"},
  });
}

// The same faults must be refused on each route to a kernel object: the entry point for one
// geometry type, the general read_KorCgEntity, and a mapping called directly on a record that
// never was text. On the two reading routes the record reader's message has to arrive unchanged.
TEST(MalformedInput, DegenerateSimpleRecordsAreRefusedByEveryReader) {
  // The single-geometry entry points and the transfer object answer with the
  // record reader's failure and build nothing.
  const std::string bad_ellipse = edited(golden("ellipse.txt"), "axis2 0.00000000000000000e+00 1.00000000000000000e+00",
                                         "axis2 2.00000000000000000e+00 0.00000000000000000e+00");
  TextStream in(bad_ellipse);
  KorCgEllipse* e = nullptr;
  EXPECT_EQ(KorXUtilities::read_KorCgEllipse(in.get(), e).message(), "--e: invalid ellipse: axis2\n");
  EXPECT_EQ(e, nullptr);
  TextStream lin(edited(golden("line.txt"),
                        "vector 0.00000000000000000e+00 3.25000000000000000e+00 -9.99999999999999955e-08",
                        "vector 0 0 0"));
  KorCgLine* l = nullptr;
  EXPECT_EQ(KorXUtilities::read_KorCgLine(lin.get(), l).message(), "--e: invalid line: vector\n");
  EXPECT_EQ(l, nullptr);
  const std::string parallel =
      edited(golden("plane.txt"), "v_dir 0.00000000000000000e+00 5.99999999999999978e-01 8.00000000000000044e-01",
             "v_dir 1 0 0");
  TextStream pin(parallel);
  // The general reader is not told that the record is a plane; it still has to give the plane's
  // own message.
  KorCgEntity* entity = nullptr;
  KorAssertionRecorder recorder;
  EXPECT_EQ(KorXUtilities::read_KorCgEntity(pin.get(), entity).message(), "--e: invalid plane: v_dir\n");
  EXPECT_EQ(entity, nullptr);
  // Records built in memory: the mappings refuse what gives no valid object.
  KorXLine line{{0, 0, 0}, {0, 0, 0}, {0, 1}, 1};
  KorCgLine* mapped_line = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(&line, mapped_line).failed());
  // The direction becomes good and the range turns into [0, -1], so this second refusal can come
  // only from the range. The first came from the zero vector with a good range.
  line.vector[0] = 1;
  line.range[1] = -1;
  EXPECT_TRUE(KorIgrMap::map_entity(&line, mapped_line).failed());
  EXPECT_EQ(mapped_line, nullptr);
  // The third and fourth vectors, (1, 0, 0) and (2, 0, 0), are parallel while the range [0, 1] is
  // good.
  KorXEllipse ellipse{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}, 2, {0, 1}};
  KorCgEllipse* mapped_ellipse = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(&ellipse, mapped_ellipse).failed());
  EXPECT_EQ(mapped_ellipse, nullptr);
  // The axes are at right angles and the u range is [0, 1]; only the v range [1, 1] is empty.
  KorXPlane flat{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1}, {1, 1}};
  KorCgPlane* mapped_plane = nullptr;
  EXPECT_TRUE(KorIgrMap::map_entity(&flat, mapped_plane).failed());
  EXPECT_EQ(mapped_plane, nullptr);
}

// An extra value is caught in one of two places. On the line of a body field the body reader
// stops, the message is the general "failed reading" and the diagnostic names the field. Past the
// last value of the body, the check for the closing token finds it and the message itself names
// the token. An extra number on the last point's line belongs to the second kind.
TEST(MalformedInput, ExtraValuesInSplineAndPointSetRecords) {
  const Reader curve = record_reader<KorXBspCurve>();
  const Reader surface = record_reader<KorXBspSurface>();
  const Reader pointset = pointset_reader();
  const std::string c = golden("bspcurv_poly.txt");
  const std::string r = golden("bspcurv_rational.txt");
  const std::string s = golden("bspsurf.txt");
  const std::string p = golden("pset.txt");
  struct Extra {
    const char* what;
    std::string text;
    Reader read;
    std::string message;
    // Left empty where the message already tells everything; the loop then does not look at the
    // diagnostic.
    std::string diagnostic;
  } cases[] = {
      {"after the order", edited(c, "order 4\n", "order 4 5\n"), curve, "--e: failed reading : bspcurv",
       "--failed, extra value after order\n"},
      {"after a knot", edited(c, " 2.00000000000000000e+00\nplanar", " 2.00000000000000000e+00 9\nplanar"), curve,
       "--e: failed reading : bspcurv", "--failed, extra value after knots\n"},
      {"after a weight", edited(r, " 1.00000000000000000e+00\nnum_knots", " 1.00000000000000000e+00 2\nnum_knots"),
       curve, "--e: failed reading : bspcurv", "--failed, extra value after weights\n"},
      {"after the rational flag", edited(c, "rational 0\n", "rational 0 0\n"), curve, "--e: failed reading : bspcurv",
       "--failed, extra value after rational\n"},
      {"after num_boundaries", edited(c, "num_boundaries 0\n", "num_boundaries 0 3\n"), curve,
       "--e: failed reading : bspcurv", "--failed, extra value after num_boundaries\n"},
      {"before the curve's closing", edited(c, "}bspcurv", "7\n}bspcurv"), curve,
       "--e: unexpected value after num_boundaries in bspcurv : 7\n", ""},
      {"after a surface flag", edited(s, "on_off 1\n", "on_off 1 1\n"), surface, "--e: failed reading : bspsurf",
       "--failed, extra value after on_off\n"},
      {"after the surface's last line", edited(s, "num_boundaries 0\n", "num_boundaries 0 0\n"), surface,
       "--e: failed reading : bspsurf", "--failed, extra value after num_boundaries\n"},
      {"before the surface's closing", edited(s, "}bspsurf", "0\n}bspsurf"), surface,
       "--e: unexpected value after num_boundaries in bspsurf : 0\n", ""},
      {"after the point count", edited(p, "n_points 3\n", "n_points 3 4\n"), pointset, "--e: failed reading : pset",
       "--failed, extra value after n_points\n"},
      {"after the last point", edited(p, " 2.0 2.0 0.0\n}pset", " 2.0 2.0 0.0 1\n}pset"), pointset,
       "--e: unexpected value after points in pset : 1\n", ""},
  };
  for (const Extra& k : cases) {
    CountingMemory memory;
    StderrCapture err;
    const KorResult result = read_with(k.read, k.text, memory);
    EXPECT_EQ(result.code(), KorResult::Error) << k.what;
    EXPECT_EQ(result.message().str(), k.message) << k.what;
    // The details are kept for last_diagnostic() and must not be printed as well.
    EXPECT_EQ(err.text(), "") << k.what;
    if (!k.diagnostic.empty()) EXPECT_EQ(std::string(KorXUtilities::last_diagnostic()), k.diagnostic) << k.what;
    EXPECT_EQ(memory.live(), 0u) << k.what;
  }
}
