// B-spline curve and surface records and point sets: one-block allocation,
// golden texts, the writers' limits, the body readers' rules and
// diagnostics, and point-set parameters.
#include <cmath>
#include <cstring>
#include <vector>

#include "BLIXutlTestSupport.h"
#include "KorAssertionRecorder.h"

using namespace xtest;

namespace {

// Curve records built from plain values (the values of the golden files).
struct CurveData {
  // Order is the degree plus one, so a full knot vector holds poles plus order entries: 7 poles of
  // order 4 need 11 knots.
  short order;
  // Three doubles a pole, x y z, not yet multiplied by the weight; make_curve does that when it
  // fills the record.
  std::vector<double> poles;  // Cartesian
  // Must hold exactly poles plus order values, since make_curve copies the whole vector into an
  // array that alloc_curve sized from those two numbers.
  std::vector<double> knots;
  std::vector<double> weights;  // empty: polynomial
};

// The interior knot 0.625 stands twice, at indices 5 and 6. BodyDiagnostics spoils the first of
// them and so expects knot[5] in its message.
const CurveData kPoly = {
    4,
    {0.0, 0.0, 0.0, 1.0, 2.0, 0.5, 2.0, -1.0, 1.0, 3.5, 0.25, -0.125, 4.0, 4.0, 4.0, 5.0, 1e-3, 2.0, 6.0, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0, 0.25, 0.625, 0.625, 2.0, 2.0, 2.0, 2.0},
    {}};
// Weight 2.0 at index 2 is the one that WeightLimit lowers. No other weight here has that value,
// so searching the weights for its text finds the right line.
const CurveData kRational = {3,
                             {1.0, 0.0, 0.0, 1.0, 1.0, 0.0, 0.0, 1.0, 0.5, -1.0, 1.0, 0.25, -1.0, 0.0, 0.0},
                             {0.0, 0.0, 0.0, 1.5, 1.5, 3.0, 3.0, 3.0},
                             {1.0, 0.5, 2.0, 0.75, 1.0}};

// Builds a record in the given memory; the caller releases it with one Free. A rational record
// stores its poles already multiplied by their weights: pole 1 is (1, 1, 0) with weight 0.5 and is
// stored as (0.5, 0.5, 0).
KorXBspCurve* make_curve(KorMemory& memory, const CurveData& d) {
  const long n = static_cast<long>(d.poles.size() / 3);
  KorXBspCurve* c = nullptr;
  EXPECT_EQ(Access::alloc_curve(&memory, n, d.order, d.weights.empty() ? 0 : 1, &c), 1);
  // The allocator leaves this flag at 0, so it is set by hand.
  c->non_uniform = 1;
  for (long i = 0; i < n; ++i) {
    const double w = d.weights.empty() ? 1.0 : d.weights[i];
    for (int k = 0; k < 3; ++k) c->poles[3 * i + k] = d.poles[3 * i + k] * w;
    // A polynomial record has a null weights pointer, so nothing may be stored through it.
    if (!d.weights.empty()) c->weights[i] = w;
  }
  std::copy(d.knots.begin(), d.knots.end(), c->knots);
  return c;
}

// The golden surface: u order 2, v order 3, 3 x 4 poles.
KorXBspSurface* make_surface(KorMemory& memory) {
  KorXBspSurface* s = nullptr;
  // 3 poles of order 2 give 5 u knots and 4 poles of order 3 give 7 v knots, which are the lengths
  // copied below.
  EXPECT_EQ(Access::alloc_surface(&memory, 3, 4, 2, 3, 0, &s), 1);
  s->u_non_uniform = s->v_non_uniform = 1;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) {
      // The u index runs fastest: pole (i, j) starts at double 3 * (j * 3 + i). For i = 2, j = 1
      // that is offset 15, and the pole is about (1, 0.25, 0.12), since (2 + 2) % 3 = 1 gives 0.1
      // and the product term adds 0.02.
      double* p = s->poles + 3 * (j * 3 + i);
      p[0] = 0.5 * i;
      p[1] = 0.25 * j;
      p[2] = 0.1 * ((i + 2 * j) % 3) + 0.01 * i * j;
    }
  const double uk[] = {0.0, 0.0, 0.5, 1.0, 1.0};
  const double vk[] = {0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0};
  std::copy(uk, uk + 5, s->u_knots);
  std::copy(vk, vk + 7, s->v_knots);
  return s;
}

// A 2 x 2 surface of order 2 both ways, with poles stored weighted as in make_curve: the second,
// (1, 0, 0.5) with weight 3, is stored as (3, 0, 1.5).
KorXBspSurface* make_rational_surface(KorMemory& memory) {
  KorXBspSurface* s = nullptr;
  EXPECT_EQ(Access::alloc_surface(&memory, 2, 2, 2, 2, 1, &s), 1);
  s->u_non_uniform = s->v_non_uniform = 1;
  const double p[] = {0.0, 0.0, 0.0, 1.0, 0.0, 0.5, 0.0, 1.0, 0.25, 1.0, 1.0, 1.0};
  const double w[] = {1.0, 3.0, 0.25, 1.0};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; k < 3; ++k) s->poles[3 * i + k] = p[3 * i + k] * w[i];
    s->weights[i] = w[i];
  }
  // Both directions have 2 poles of order 2 and so 4 knots, which lets one array serve for u and
  // v.
  const double k[] = {0.0, 0.0, 1.0, 1.0};
  std::copy(k, k + 4, s->u_knots);
  std::copy(k, k + 4, s->v_knots);
  return s;
}

// Returns whatever the writer put in the file, even when it failed, and asserts nothing itself. A
// caller that wants the outcome passes a result pointer; this lets the same helper serve the
// golden texts and the refused records.
template <class Record>
std::string written(const Record* r, KorResult* result = nullptr) {
  KorAssertionRecorder quiet;  // unregistered surface records report
  TempFile f;
  const KorResult res = Access::write(f.get(), r);
  if (result) *result = res;
  return f.text();
}

// The type of the out pointer selects the curve or the surface reader. Memory comes from the
// caller, so a test can count what is still allocated after a failed read.
template <class Record>
KorResult read_text(const std::string& text, CountingMemory& memory, Record** out) {
  TextStream in(text);
  return Access::read(in.get(), &memory, out);
}

// Compares bits, not values: 0.0 and -0.0 differ here although == calls them equal. Both arrays
// must hold at least n doubles.
bool same(const double* a, const double* b, std::size_t n) {
  return std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Header and closing line with no body between them: what the writer leaves for a curve whose body
// it refuses.
const std::string kEmptyCurve = "bspcurv{\nversion 0\nattrib 0\n}bspcurv\n";

}  // namespace

// The arrays lie behind the struct in the same block, in the order poles, knots, weights, so one
// Free releases the record and everything it points to.
TEST(BsplineAllocation, OneBlockWithItsArrays) {
  CountingMemory memory;
  KorXBspCurve* c = nullptr;
  ASSERT_EQ(Access::alloc_curve(&memory, 5, 3, 1, &c), 1);
  EXPECT_EQ(memory.live(), 1u);
  const char* block = reinterpret_cast<const char*>(c);
  EXPECT_EQ(reinterpret_cast<const char*>(c->poles), block + sizeof(KorXBspCurve));
  // 5 poles take 15 doubles, and 5 poles of order 3 need 8 knots, which puts the weights 8 doubles
  // after the knots.
  EXPECT_EQ(c->knots, c->poles + 15);
  EXPECT_EQ(c->weights, c->knots + 8);
  EXPECT_EQ(c->num_knots, 8);
  EXPECT_EQ(c->rational, 1);
  EXPECT_EQ(c->surface_index, 0);
  EXPECT_EQ(c->mapped, nullptr);
  // One sum covers four flags: one of them left at 1 would make it nonzero.
  EXPECT_EQ(c->periodic + c->non_uniform + c->planar + c->phy_closed, 0);
  memory.Free(c);

  KorXBspCurve* p = nullptr;
  ASSERT_EQ(Access::alloc_curve(&memory, 2, 2, 0, &p), 1);
  // Without the rational flag there is no weights array, and the null pointer tells users of the
  // record so.
  EXPECT_EQ(p->weights, nullptr);
  EXPECT_EQ(p->rational, 0);
  memory.Free(p);

  KorXBspSurface* s = nullptr;
  ASSERT_EQ(Access::alloc_surface(&memory, 3, 4, 2, 3, 1, &s), 1);
  // 3 x 4 poles take 36 doubles; then come 3 + 2 = 5 u knots, 4 + 3 = 7 v knots and the weights.
  // Unlike the curve's flags, pos_orient and on_off start at 1.
  EXPECT_EQ(s->u_knots, s->poles + 36);
  EXPECT_EQ(s->v_knots, s->u_knots + 5);
  EXPECT_EQ(s->weights, s->v_knots + 7);
  EXPECT_EQ(s->u_num_knots, 5);
  EXPECT_EQ(s->v_num_knots, 7);
  EXPECT_EQ(s->pos_orient, 1);
  EXPECT_EQ(s->on_off, 1);
  EXPECT_EQ(s->num_boundaries, 0);
  EXPECT_EQ(s->mapped, nullptr);
  memory.Free(s);
  EXPECT_EQ(memory.live(), 0u);
}

TEST(BsplineAllocation, RefusedCounts) {
  CountingMemory memory;
  // Only an address to compare with. It is never dereferenced; being non-null, it shows whether a
  // refused call wrote to the out pointer.
  KorXBspCurve* marker = reinterpret_cast<KorXBspCurve*>(&memory);
  // The rows break one rule each: fewer than 2 poles, order below 2, fewer poles than the order, a
  // negative count, and counts too large. 2147483647 is the largest 32-bit int, so adding order 2
  // for the knots would already pass it.
  struct CurveCase {
    long n;
    short order;
  } curves[] = {{1, 2}, {2, 1}, {3, 4}, {-5, 2}, {2147483647L, 2}, {4000000000L, 2}};
  for (const CurveCase& k : curves) {
    KorXBspCurve* c = marker;
    EXPECT_EQ(Access::alloc_curve(&memory, k.n, k.order, 0, &c), 0) << k.n << " " << k.order;
    EXPECT_EQ(c, marker);  // untouched
  }
  KorXBspCurve* c = nullptr;
  EXPECT_EQ(Access::alloc_curve(nullptr, 4, 2, 0, &c), 0);
  EXPECT_EQ(Access::alloc_curve(&memory, 4, 2, 0, nullptr), 0);
  // The same rules apply to each direction separately; {4, 3, 2, 4} fails only because 3 v poles
  // are fewer than order 4. In the last row each count fits 32 bits, but their product is 4e18
  // poles, whose bytes at 24 a pole exceed 64 bits.
  struct SurfaceCase {
    long nu, nv;
    short uo, vo;
  } surfaces[] = {{1, 4, 2, 2}, {4, 1, 2, 2},           {4, 4, 1, 2},
                  {4, 3, 2, 4}, {3000000000L, 4, 2, 2}, {2000000000L, 2000000000L, 2, 2}};
  for (const SurfaceCase& k : surfaces) {
    KorXBspSurface* s = nullptr;
    EXPECT_EQ(Access::alloc_surface(&memory, k.nu, k.nv, k.uo, k.vo, 1, &s), 0) << k.nu << " " << k.nv;
    EXPECT_EQ(s, nullptr);
  }
  // Counts requests rather than live blocks, so it also proves that the counts are refused before
  // memory is asked for, not after an allocation that is then freed.
  EXPECT_EQ(memory.allocations(), 0u);
}

TEST(BsplineRecords, WritersMatchTheGoldenTexts) {
  CountingMemory memory;
  KorXBspCurve* poly = make_curve(memory, kPoly);
  KorXBspCurve* rat = make_curve(memory, kRational);
  KorXBspSurface* surf = make_surface(memory);
  KorXBspSurface* rsurf = make_rational_surface(memory);
  EXPECT_EQ(written(poly), golden("bspcurv_poly.txt"));
  EXPECT_EQ(written(rat), golden("bspcurv_rational.txt"));
  EXPECT_EQ(written(surf), golden("bspsurf.txt"));
  EXPECT_EQ(written(rsurf), golden("bspsurf_rational.txt"));
  // The cast to void* lets records of two types share one loop; Free needs just the start of the
  // block.
  for (void* r :
       {static_cast<void*>(poly), static_cast<void*>(rat), static_cast<void*>(surf), static_cast<void*>(rsurf)})
    memory.Free(r);
}

// Writes each record, reads the text back and compares the doubles bit for bit. This holds only
// while the writer prints enough digits to restore a double exactly, so a shorter number format
// would fail here.
TEST(BsplineRecords, ReadersGiveTheRecordsBackExactly) {
  CountingMemory memory;
  for (const CurveData* d : {&kPoly, &kRational}) {
    KorXBspCurve* expected = make_curve(memory, *d);
    KorXBspCurve* back = nullptr;
    const KorResult r = read_text(written(expected), memory, &back);
    // Must be an ASSERT: back is dereferenced below and stays null when the read fails.
    ASSERT_TRUE(r.ok()) << r.message().c_str();
    EXPECT_EQ(back->order, expected->order);
    EXPECT_EQ(back->num_poles, expected->num_poles);
    EXPECT_EQ(back->num_knots, expected->num_knots);
    EXPECT_EQ(back->non_uniform, 1);
    EXPECT_EQ(back->rational, expected->rational);
    EXPECT_TRUE(same(back->poles, expected->poles, 3 * expected->num_poles));
    EXPECT_TRUE(same(back->knots, expected->knots, expected->num_knots));
    if (expected->rational) {
      EXPECT_TRUE(same(back->weights, expected->weights, expected->num_poles));
    } else {
      EXPECT_EQ(back->weights, nullptr);
    }
    memory.Free(back);
    memory.Free(expected);
  }
  for (bool rational : {false, true}) {
    KorXBspSurface* expected = rational ? make_rational_surface(memory) : make_surface(memory);
    KorXBspSurface* back = nullptr;
    const KorResult r = read_text(written(expected), memory, &back);
    ASSERT_TRUE(r.ok()) << r.message().c_str();
    // The number of doubles in the poles, three a pole, so n / 3 is the number of weights: 12 and
    // 4 for the rational surface.
    const std::size_t n = 3 * expected->u_num_poles * expected->v_num_poles;
    EXPECT_TRUE(same(back->poles, expected->poles, n));
    EXPECT_TRUE(same(back->u_knots, expected->u_knots, expected->u_num_knots));
    EXPECT_TRUE(same(back->v_knots, expected->v_knots, expected->v_num_knots));
    if (rational) {
      EXPECT_TRUE(same(back->weights, expected->weights, n / 3));
    }
    EXPECT_EQ(back->pos_orient, 1);
    EXPECT_EQ(back->on_off, 1);
    memory.Free(back);
    memory.Free(expected);
  }
  EXPECT_EQ(memory.live(), 0u);
}

// Each case takes a sound rational curve and spoils one field. The writer must report failure and
// still leave a closed record without body lines, never a half-written one. The reader then
// refuses that text and returns no record.
TEST(BsplineRecords, RecordsThatFailTheBodyChecksAreWrittenEmpty) {
  CountingMemory memory;
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*spoil)(KorXBspCurve*);
  } cases[] = {
      {"1,000,001 poles", [](KorXBspCurve* c) { c->num_poles = 1000001; }},
      {"knot count", [](KorXBspCurve* c) { c->num_knots = 10; }},
      {"rational without weights", [](KorXBspCurve* c) { c->weights = nullptr; }},
      {"num_boundaries above 10000", [](KorXBspCurve* c) { c->surface_index = 10001; }},
      {"negative num_boundaries", [](KorXBspCurve* c) { c->surface_index = -1; }},
      {"order 1", [](KorXBspCurve* c) { c->order = 1; }},
      {"not finite", [](KorXBspCurve* c) { c->knots[3] = std::nan(""); }},
      {"weight the readers refuse", [](KorXBspCurve* c) { c->weights[2] = 0.0009; }},
      {"unweighted pole beyond the doubles",
       [](KorXBspCurve* c) {
         // 0.01 is above the smallest weight allowed, so the weight itself passes. The stored pole
         // divided by it is 1e307 / 0.01 = 1e309, beyond the largest double of about 1.8e308, so
         // the unweighted pole cannot be written.
         c->weights[1] = 0.01;
         c->poles[3] = 1e307;
       }},
  };
  for (const Case& k : cases) {
    // A new record for every case, so that one spoiled field never hides the effect of the next.
    KorXBspCurve* c = make_curve(memory, kRational);
    k.spoil(c);
    KorResult result;
    const std::string text = written(c, &result);
    EXPECT_TRUE(result.failed()) << k.what;
    EXPECT_EQ(text, kEmptyCurve) << k.what;
    memory.Free(c);
    // Reading that record fails in the body.
    StderrCapture err;
    KorXBspCurve* back = nullptr;
    const KorResult r = read_text(text, memory, &back);
    EXPECT_EQ(r.message(), "--e: failed reading : bspcurv") << k.what;
    EXPECT_EQ(back, nullptr);
  }
  KorXBspSurface* s = make_surface(memory);
  // A surface may not have even one boundary, whereas the curve cases above test a limit of 10000
  // for the value in surface_index.
  s->num_boundaries = 1;
  KorResult result;
  EXPECT_EQ(written(s, &result), "bspsurf{\nversion 0\nattrib 0\n}bspsurf\n");
  EXPECT_TRUE(result.failed());
  memory.Free(s);
  EXPECT_EQ(memory.live(), 0u);
}

TEST(BsplineRecords, NamedRecordsAndNullArguments) {
  CountingMemory memory;
  KorXBspCurve* c = make_curve(memory, kPoly);
  TempFile f;
  EXPECT_TRUE(Access::write(f.get(), c, "rail one").ok());
  // The blank in the name is written as an underscore.
  EXPECT_EQ(lines_of(f.text())[0], "bspcurv(rail_one){\n");
  EXPECT_TRUE(Access::write(nullptr, c).failed());
  // The cast gives the null pointer a type, which picks the curve writer.
  EXPECT_TRUE(Access::write(f.get(), static_cast<const KorXBspCurve*>(nullptr)).failed());
  // Starts out non-null so that the checks below can tell a pointer left alone from one set to
  // null. Neither back nor sback owns anything; c is freed once, at the end.
  KorXBspCurve* back = reinterpret_cast<KorXBspCurve*>(c);
  TextStream in(f.text());
  EXPECT_TRUE(Access::read(in.get(), nullptr, &back).failed());
  EXPECT_EQ(back, c);  // the curve reader tests its arguments first
  KorXBspSurface* sback = reinterpret_cast<KorXBspSurface*>(c);
  EXPECT_TRUE(Access::read(in.get(), nullptr, &sback).failed());
  EXPECT_EQ(sback, nullptr);  // the surface reader sets the pointer first
  memory.Free(c);
}

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
TEST(BsplineRecords, WeightedAndUnweightedRationalFiles) {
  CountingMemory memory;
  const std::string with_block = golden("bspcurv_rational.txt");
  // Without the "unweighted poles" block the file holds unweighted poles,
  // which the reader multiplies by the weights.
  std::string without = with_block;
  // The block runs up to the "rational 1" line; erasing it leaves a single list of poles after the
  // count.
  const std::size_t from = without.find("unweighted poles\n");
  const std::size_t to = without.find("rational 1\n");
  without.erase(from, to - from);
  // 12 is the length of "num_poles 5" with its newline, so this is where the first pole line
  // starts.
  const std::size_t poles_at = without.find("num_poles 5\n") + 12;
  // Searched again because the erase above moved this line forward.
  const std::size_t poles_end = without.find("rational 1\n");
  std::string unweighted;
  for (std::size_t i = 0; i < 5; ++i)
    unweighted += " " + e17(kRational.poles[3 * i]) + " " + e17(kRational.poles[3 * i + 1]) + " " +
                  e17(kRational.poles[3 * i + 2]) + "\n";
  without.replace(poles_at, poles_end - poles_at, unweighted);
  // Both forms must give the same weighted poles. Pole 2 is (0, 1, 0.5) with weight 2, so either
  // text yields (0, 2, 1).
  for (const std::string& text : {with_block, without}) {
    KorXBspCurve* c = nullptr;
    ASSERT_TRUE(read_text(text, memory, &c).ok());
    for (int i = 0; i < 5; ++i)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(c->poles[3 * i + k], kRational.poles[3 * i + k] * kRational.weights[i]) << i << " " << k;
    memory.Free(c);
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// g++ 12 at -O2 and above takes the string building below for a copy of an
// impossible length (a known false positive of libstdc++'s inlined string
// code): silenced where it arises.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif
// The lower limit for a weight is inclusive: 0.0009 is refused and 0.001 is accepted. The index in
// the diagnostic counts from 0, so the third weight is weight[2].
TEST(BsplineRecords, WeightLimit) {
  CountingMemory memory;
  const std::string text = golden("bspcurv_rational.txt");
  // Weight 2 (the third) becomes 0.0009: refused with its diagnostic.
  const std::string third = " " + e17(2.0) + "\n";
  // The search for the weight starts here, behind the poles, so a pole line ending in the same
  // number cannot be replaced by mistake.
  const std::size_t weights_at = text.find("rational 1\n");
  std::string low = text;
  low.replace(low.find(third, weights_at), third.size(), " " + e17(0.0009) + "\n");
  {
    StderrCapture err;
    KorXBspCurve* c = nullptr;
    const KorResult r = read_text(low, memory, &c);
    EXPECT_EQ(r.message(), "--e: failed reading : bspcurv");
    EXPECT_EQ(std::string(KorXUtilities::last_diagnostic()), "--failed, weight[2] lower to 0.001000\n");
    EXPECT_EQ(err.text(), "");  // nothing on the error stream
  }
  std::string exact = text;
  exact.replace(exact.find(third, weights_at), third.size(), " 0.001\n");
  KorXBspCurve* c = nullptr;
  EXPECT_TRUE(read_text(exact, memory, &c).ok());
  memory.Free(c);
  EXPECT_EQ(memory.live(), 0u);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Each case changes one line of a sound file or cuts it short. The result carries just a general
// message, and last_diagnostic names the line or value at fault. Counts must agree: 7 poles of
// order 4 need exactly 11 knots, so 12 fails. Indices count from 0, so a text that ends before the
// third pole fails at pole 2.
TEST(BsplineRecords, BodyDiagnostics) {
  const std::string poly = golden("bspcurv_poly.txt");
  const std::string surf = golden("bspsurf.txt");
  struct Case {
    const char* what;
    std::string text;
    bool surface;
    const char* diagnostic;
  } cases[] = {
      {"order 1", edited(poly, "order 4\n", "order 1\n"), false, "--invalid order = 1\n"},
      {"3 poles of order 4", edited(poly, "num_poles 7\n", "num_poles 3\n"), false, "--invalid num_poles = 3\n"},
      {"periodic line with a blank", edited(poly, "periodic 0\n", " periodic 0\n"), false, "--failed at periodic\n"},
      {"missing rational", edited(poly, "rational 0\n", "rationale 0\n"), false,
       "--failed, missing unweighted/rational\n"},
      {"knot count", edited(poly, "num_knots 11\n", "num_knots 12\n"), false, "--failed at num_knots\n"},
      {"ends in the poles", poly.substr(0, poly.find(" 2.00000000000000000e+00 -1")), false, "--failed at pole 2\n"},
      {"bad knot", edited(poly, " 6.25000000000000000e-01\n", " x\n"), false, "--failed at knot[5]\n"},
      {"u order 1", edited(surf, "u_order 2\n", "u_order 1\n"), true, "--invalid u_order = 1\n"},
      {"v order 0", edited(surf, "v_order 3\n", "v_order 0\n"), true, "--invalid v_order = 0\n"},
      {"u poles", edited(surf, "u_num_poles 3\n", "u_num_poles 1\n"), true, "--invalid u_num_poles = 1\n"},
      {"v poles", edited(surf, "v_num_poles 4\n", "v_num_poles 2\n"), true, "--invalid v_num_poles = 2\n"},
      {"u knots", edited(surf, "u_num_knots 5\n", "u_num_knots 4\n"), true, "--failed at u_num_knots\n"},
      {"v knots", edited(surf, "v_num_knots 7\n", "v_num_knots 8\n"), true, "--failed at v_num_knots\n"},
      {"bad v knot", edited(surf, "v_num_knots 7\n 0.00000000000000000e+00\n", "v_num_knots 7\n zero\n"), true,
       "--failed at v_knot[0]\n"},
      {"boundaries", edited(surf, "num_boundaries 0\n", "num_boundaries 1\n"), true,
       "--failed, num_boundaries is not 0\n"},
  };
  for (const Case& k : cases) {
    // One counter for each case, so the check for live blocks at the end of the loop body points
    // to the case that leaked.
    CountingMemory memory;
    StderrCapture err;
    KorResult r;
    if (k.surface) {
      KorXBspSurface* s = nullptr;
      r = read_text(k.text, memory, &s);
      EXPECT_EQ(s, nullptr) << k.what;
    } else {
      KorXBspCurve* c = nullptr;
      r = read_text(k.text, memory, &c);
      EXPECT_EQ(c, nullptr) << k.what;
    }
    EXPECT_EQ(r.message(), k.surface ? "--e: failed reading : bspsurf" : "--e: failed reading : bspcurv") << k.what;
    EXPECT_EQ(std::string(KorXUtilities::last_diagnostic()), k.diagnostic) << k.what;
    EXPECT_EQ(err.text(), "") << k.what;  // nothing on the error stream
    EXPECT_EQ(memory.live(), 0u) << k.what;
  }
}

// Two keywords fill the same field. A report is made when keyword and value disagree, that is for
// surface_index with 0 and num_boundaries with anything but 0; the value is stored and the read
// succeeds all the same.
TEST(BsplineRecords, SurfaceIndexLine) {
  const std::string poly = golden("bspcurv_poly.txt");
  struct Case {
    const char* line;
    short stored;
    bool reported;
  } cases[] = {{"surface_index 3\n", 3, false},
               {"surface_index 0\n", 0, true},
               {"num_boundaries 2\n", 2, true},
               {"num_boundaries 0\n", 0, false}};
  for (const Case& k : cases) {
    // Created anew in each round so that its count starts at 0.
    KorAssertionRecorder recorder;
    CountingMemory memory;
    KorXBspCurve* c = nullptr;
    ASSERT_TRUE(read_text(edited(poly, "num_boundaries 0\n", k.line), memory, &c).ok()) << k.line;
    EXPECT_EQ(c->surface_index, k.stored) << k.line;
    EXPECT_EQ(recorder.count(), k.reported ? 1u : 0u) << k.line;
    if (k.reported) {
      EXPECT_EQ(recorder.records()[0].stem, "utl_xutilities");
    }
    memory.Free(c);
  }
  // A last line that is neither fails.
  StderrCapture err;
  CountingMemory memory;
  KorXBspCurve* c = nullptr;
  EXPECT_TRUE(read_text(edited(poly, "num_boundaries 0\n", "boundaries 0\n"), memory, &c).failed());
  EXPECT_EQ(memory.live(), 0u);
}

// Each edit changes a flag in one direction only, so u and v differ afterwards. If the reader
// stored a value in the other direction's field, these checks would show it; with equal flags they
// could not.
TEST(BsplineRecords, SurfaceFlagsKeepTheirOwnFields) {
  std::string text = edited(golden("bspsurf.txt"), "v_periodic 0\n", "v_periodic 1\n");
  text = edited(text, "u_non_uniform 1\n", "u_non_uniform 0\n");
  text = edited(text, "v_phy_closed 0\n", "v_phy_closed 1\n");
  CountingMemory memory;
  KorXBspSurface* s = nullptr;
  ASSERT_TRUE(read_text(text, memory, &s).ok());
  EXPECT_EQ(s->u_periodic, 0);
  EXPECT_EQ(s->v_periodic, 1);
  EXPECT_EQ(s->u_non_uniform, 0);
  EXPECT_EQ(s->v_non_uniform, 1);
  EXPECT_EQ(s->u_phy_closed, 0);
  EXPECT_EQ(s->v_phy_closed, 1);
  memory.Free(s);
}

// One point inserted in each of the two spans makes 3 + 2 * 1 = 5 poles. At order 2 that needs 7
// knots: the five parameters with the first and the last repeated.
TEST(PointSets, ExampleWithOneInsertedPoint) {
  CountingMemory memory;
  TextStream in(golden("pset.txt"));
  KorXBspCurve* c = nullptr;
  ASSERT_TRUE(Access::read_pointset(in.get(), &memory, 1, &c).ok());
  // The counts are asserted because the comparisons below read 15 and 7 doubles from the record.
  ASSERT_EQ(c->num_poles, 5);
  ASSERT_EQ(c->num_knots, 7);
  EXPECT_EQ(c->order, 2);
  EXPECT_EQ(c->rational, 0);
  EXPECT_EQ(c->weights, nullptr);
  const double poles[] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 1, 0, 2, 2, 0};
  const double knots[] = {0, 0, 0.5, 1, 1.5, 2, 2};
  EXPECT_TRUE(same(c->poles, poles, 15));
  EXPECT_TRUE(same(c->knots, knots, 7));
  EXPECT_EQ(c->phy_closed, 0);
  memory.Free(c);
}

// Without insertion the knots follow the chord lengths: spans of 5 and 1 give the parameters 0, 5,
// 6. Two points inserted in a span of length 3 give 0, 1/3, 2/3, 1. Closure needs equal end
// points: a gap of 1e-300 counts as open, though its square would underflow to 0.
TEST(PointSets, InsertCountsAndClosure) {
  struct Case {
    const char* what;
    std::string points;
    int insert;
    int poles;
    short closed;
    // Left empty where the knots are not checked; the loop below runs over this list, not over the
    // record's knots.
    std::vector<double> knots;
  } cases[] = {
      {"no insertion", "n_points 3\n0 0 0\n3 4 0\n3 4 1\n", 0, 3, 0, {0, 0, 5, 6, 6}},
      {"negative insert counts as 0", "n_points 2\n0 0 0\n1 0 0\n", -4, 2, 0, {0, 0, 1, 1}},
      {"closed polygon", "n_points 4\n0 0 0\n1 0 0\n1 1 0\n0 0 0\n", 0, 4, 1, {}},
      {"misses closure by a little", "n_points 4\n0 0 0\n1 0 0\n1 1 0\n0 0 1e-300\n", 0, 4, 0, {}},
      {"two inserted", "n_points 2\n0 0 0\n3 0 0\n", 2, 4, 0, {0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1}},
  };
  for (const Case& k : cases) {
    CountingMemory memory;
    TextStream in("pset{\nversion 0\nattrib 0\n" + k.points + "}pset\n");
    KorXBspCurve* c = nullptr;
    const KorResult r = Access::read_pointset(in.get(), &memory, k.insert, &c);
    ASSERT_TRUE(r.ok()) << k.what << " " << r.message().c_str();
    EXPECT_EQ(c->num_poles, k.poles) << k.what;
    EXPECT_EQ(c->phy_closed, k.closed) << k.what;
    for (std::size_t i = 0; i < k.knots.size(); ++i) EXPECT_NEAR(c->knots[i], k.knots[i], 1e-15) << k.what << i;
    memory.Free(c);
  }
}

// Limits and malformed lines. The pole limit also counts inserted points: 3 points with 499999 in
// each of 2 spans make 1000001 poles, one too many. The case with 1000001 points has no point
// lines, so its diagnostic shows that the count is refused before points are read.
TEST(PointSets, Failures) {
  struct Case {
    const char* what;
    std::string body;
    int insert;
    const char* diagnostic;
    const char* message;
  } cases[] = {
      {"one point", "n_points 1\n0 0 0\n", 0, "--number of points < 2\n", "--e: failed reading : pset"},
      {"too many points", "n_points 1000001\n", 0, "--invalid n_points = 1000001\n", "--e: failed reading : pset"},
      {"insert too large", "n_points 3\n0 0 0\n1 1 1\n2 2 2\n", 499999, "--invalid insert = 499999\n",
       "--e: failed reading : pset"},
      {"short point line", "n_points 2\n0 0 0\n1 1\n", 0, "--failed at point 1\n", "--e: failed reading : pset"},
      {"not a number", "n_points 2\n0 0 0\n1 one 1\n", 0, "--failed at point 1\n", "--e: failed reading : pset"},
      {"NaN", "n_points 2\n0 0 nan\n1 1 1\n", 0, "--failed at point 0\n", "--e: failed reading : pset"},
      {"count line with a blank", " n_points 2\n0 0 0\n1 1 1\n", 0, "--failed at n_points\n",
       "--e: failed reading : pset"},
  };
  for (const Case& k : cases) {
    CountingMemory memory;
    StderrCapture err;
    TextStream in("pset{\nversion 0\nattrib 0\n" + k.body + "}pset\n");
    KorXBspCurve* c = nullptr;
    const KorResult r = Access::read_pointset(in.get(), &memory, k.insert, &c);
    EXPECT_EQ(r.message(), k.message) << k.what;
    EXPECT_EQ(std::string(KorXUtilities::last_diagnostic()), k.diagnostic) << k.what;
    EXPECT_EQ(err.text(), "") << k.what;  // nothing on the error stream
    EXPECT_EQ(c, nullptr) << k.what;
    // The cases that fail at a point line also check that whatever was allocated by then has been
    // released.
    EXPECT_EQ(memory.live(), 0u) << k.what;
  }
}
