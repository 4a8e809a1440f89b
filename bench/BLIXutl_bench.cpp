// Benchmarks of the exchange format (one core): writing and reading 10,000
// rational cubic spline curves (16 poles each) and 200 bicubic 20 x 20 spline
// surfaces through the kernel-level entry points (mapping, record text,
// reading, mapping back), the same at record level, blocks handed out by the
// record pool, and a container with a sewn shell of 100 bicubic 20 x 20 faces
// (writing, reading the records, mapping the shell, and all three together).
// Text goes to and comes from memory streams, so that the figures are those
// of the format, not of a disk. Counters: "MB" per second (10^6 bytes of
// record text) and "allocs" per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "KorBrContainer.h"
#include "KorBrFace.h"
#include "KorBrOperations.h"
#include "KorBrShell.h"
#include "KorCgSplineCurve.h"
#include "KorCgSplineSurface.h"
#include "KorIgrMap.h"
#include "KorMemory.h"
#include "KorSbQrtBSpline.h"
#include "KorXTransObj.h"
#include "KorXUtilities.h"

// Record-level access for the benchmark (the record writers and readers are
// private to the exchange utilities).
struct KorXUtilitiesTestAccess {
  // The overloads differ only in the record type, so the template record_round can call write and
  // read by one name and let the compiler pick the curve or the surface routine.
  static KorResult write(FILE* f, const KorXBspCurve* r) { return KorXUtilities::write_KorXBspCurve(f, r, nullptr); }
  static KorResult write(FILE* f, const KorXBspSurface* r) {
    return KorXUtilities::write_KorXBspSurface(f, r, nullptr);
  }
  static KorResult read(FILE* f, KorMemory* m, KorXBspCurve** r) { return KorXUtilities::read_KorXBspCurve(f, m, r); }
  static KorResult read(FILE* f, KorMemory* m, KorXBspSurface** r) {
    return KorXUtilities::read_KorXBspSurface(f, m, r);
  }
};
using Access = KorXUtilitiesTestAccess;

namespace {

constexpr int kCurves = 10000;
constexpr int kCurvePoles = 16;
constexpr int kSurfaces = 200;
constexpr int kSurfacePoles = 20;

// One deleter serves curves and surfaces alike, because it deletes through the common base
// KorCgEntity.
struct Deleter {
  void operator()(KorCgEntity* e) const { delete e; }
};
template <class T>
using Owned = std::unique_ptr<T, Deleter>;

// Rational cubic curves with non-uniform knots (fixed seed).
const std::vector<Owned<KorCgSplineCurve>>& curves() {
  // The immediately called lambda fills this static on the first call, and later calls return the
  // same objects. Each benchmark makes its first call ahead of its timed loop, so the generation
  // is not measured.
  static const std::vector<Owned<KorCgSplineCurve>> all = [] {
    std::mt19937 gen(20240611);
    std::uniform_real_distribution<double> coord(-100.0, 100.0), weight(0.5, 2.0), step(0.5, 1.5);
    std::vector<Owned<KorCgSplineCurve>> out;
    for (int c = 0; c < kCurves; ++c) {
      KorArray<double> bps;
      KorArray<int> mults;
      double t = 0.0;
      // 14 breakpoints, the two outer ones of multiplicity 4 and the 12 inner ones simple, give 2
      // * 4 + 12 = 20 knots, which is what 16 poles of degree 3 need (16 + 3 + 1). Changing the
      // count or the multiplicities changes the number of poles.
      for (int i = 0; i < kCurvePoles - 2; ++i) {
        bps.append(t);
        mults.append(i == 0 || i == kCurvePoles - 3 ? 4 : 1);
        // The step is drawn from 0.5 to 1.5 and added after the append, so the first breakpoint is
        // 0 and the sequence is strictly increasing.
        t += step(gen);
      }
      const KorSbQrtBSpline basis(3, bps, mults);
      KorArray<Kor3dPoint> pts;
      KorArray<double> w;
      // The loop bound comes from the basis and not from kCurvePoles, so poles and weights match
      // the knots whatever the constants are.
      for (std::size_t i = 0; i < basis.n_coeff(); ++i) {
        pts.append(Kor3dPoint(coord(gen), coord(gen), coord(gen)));
        w.append(weight(gen));
      }
      out.emplace_back(new KorCgSplineCurve(basis, pts, &w));
    }
    return out;
  }();
  return all;
}

// Bicubic 20 x 20 surfaces on uniform clamped knots (fixed seed).
const std::vector<Owned<KorCgSplineSurface>>& surfaces() {
  static const std::vector<Owned<KorCgSplineSurface>> all = [] {
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    // 18 breakpoints make 17 spans, and 17 + 3 gives the 20 poles per direction that the loops
    // below append.
    const KorSbQrtBSpline b(3, KorInterval(0.0, 1.0), kSurfacePoles - 2, 1);
    std::vector<Owned<KorCgSplineSurface>> out;
    for (int s = 0; s < kSurfaces; ++s) {
      KorArray<Kor3dPoint> pts;
      // The index i, which drives x, runs fastest in the pole array, and both directions share the
      // basis b.
      for (int j = 0; j < kSurfacePoles; ++j)
        for (int i = 0; i < kSurfacePoles; ++i) {
          const double x = i / (kSurfacePoles - 1.0), y = j / (kSurfacePoles - 1.0);
          // The noise moves only x and y, while the height is taken from the undisturbed grid
          // position. The surface number s shifts the phase of the sine, so the surfaces differ in
          // shape as well as in noise.
          pts.append(Kor3dPoint(x + noise(gen), y + noise(gen), 0.2 * std::sin(3.0 * x + s) * std::cos(2.0 * y)));
        }
      out.emplace_back(new KorCgSplineSurface(b, b, pts, nullptr, true));
    }
    return out;
  }();
  return all;
}

// A memory stream over a buffer large enough for the text.
struct Sink {
  // The stream from open() writes straight into this buffer and does not own it, so a Sink must
  // outlive its stream. Each open() starts again at the first byte, which lets one allocation
  // serve all iterations.
  std::vector<char> buffer;
  explicit Sink(std::size_t size) : buffer(size) {}
  FILE* open() { return fmemopen(buffer.data(), buffer.size(), "w"); }
};

// Runs the given writer on a growing memory stream and returns what it wrote. This gives the
// reference text, whose length is not known beforehand, whereas the timed loops use a Sink of
// fixed size.
template <class Write>
std::string text_of(Write write) {
  char* data = nullptr;
  std::size_t size = 0;
  FILE* f = open_memstream(&data, &size);
  write(f);
  // The stream must be closed before data and size are used, because open_memstream brings them up
  // to date only on a flush or close. The buffer then belongs to the caller and is released with
  // free.
  std::fclose(f);
  std::string text(data, size);
  std::free(data);
  return text;
}

// Takes the bytes of one iteration and must be called after the timed loop, when iterations() is
// final. With 2,000,000 bytes, 50 iterations and 4 seconds, the total is 100 MB and the counter
// shows 25.
void rate(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["MB"] =
      benchmark::Counter(static_cast<double>(bytes) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

const std::string& curve_text() {
  static const std::string text = text_of([](FILE* f) {
    // The timed passes over the kernel objects also call clear() before their first object, so
    // this reference text is made in the same way as theirs.
    KorXUtilities::clear();
    for (const auto& c : curves()) KorXUtilities::write_KorCgCurve(f, c.get());
  });
  return text;
}

const std::string& surface_text() {
  static const std::string text = text_of([](FILE* f) {
    KorXUtilities::clear();
    for (const auto& s : surfaces()) KorXUtilities::write_KorCgSurface(f, s.get());
  });
  return text;
}

// ---- kernel objects to text and back

void BM_WriteCurves(benchmark::State& state) {
  // Asking for the text here builds the curves and the text before timing starts, and tells how
  // large the sink has to be.
  const std::size_t bytes = curve_text().size();
  // A memory stream cannot grow past its buffer, so the 4096 extra bytes leave room beyond the
  // reference length, also for the terminating null byte that the stream may add.
  Sink sink(bytes + 4096);
  for (auto _ : state) {
    KorXUtilities::clear();
    FILE* f = sink.open();
    for (const auto& c : curves())
      if (KorXUtilities::write_KorCgCurve(f, c.get()).failed()) state.SkipWithError("write failed");
    // Closing flushes what is still buffered in the stream, so it belongs inside the timed part.
    std::fclose(f);
  }
  rate(state, bytes);
}

void BM_ReadCurves(benchmark::State& state) {
  // A private copy, since fmemopen takes a pointer to non-const memory. Mode "r" leaves the text
  // unchanged, so every iteration reads the same bytes from the start.
  std::string text = curve_text();
  for (auto _ : state) {
    KorXUtilities::clear();
    FILE* f = fmemopen(text.data(), text.size(), "r");
    // The reader is called exactly as often as the writer was in curve_text(), so both loops have
    // to use the same count.
    for (int i = 0; i < kCurves; ++i) {
      KorCgCurve* c = nullptr;
      if (KorXUtilities::read_KorCgCurve(f, c).failed()) state.SkipWithError("read failed");
      // The curve read belongs to the caller. Its deletion lies inside the loop and therefore
      // counts in the reading time.
      delete c;
    }
    std::fclose(f);
  }
  rate(state, text.size());
}

void BM_WriteSurfaces(benchmark::State& state) {
  const std::size_t bytes = surface_text().size();
  Sink sink(bytes + 4096);
  for (auto _ : state) {
    KorXUtilities::clear();
    FILE* f = sink.open();
    for (const auto& s : surfaces())
      if (KorXUtilities::write_KorCgSurface(f, s.get()).failed()) state.SkipWithError("write failed");
    std::fclose(f);
  }
  rate(state, bytes);
}

void BM_ReadSurfaces(benchmark::State& state) {
  std::string text = surface_text();
  for (auto _ : state) {
    KorXUtilities::clear();
    FILE* f = fmemopen(text.data(), text.size(), "r");
    for (int i = 0; i < kSurfaces; ++i) {
      KorCgSurface* s = nullptr;
      if (KorXUtilities::read_KorCgSurface(f, s).failed()) state.SkipWithError("read failed");
      delete s;
    }
    std::fclose(f);
  }
  rate(state, text.size());
}

// ---- records to text and back (no kernel objects)

template <class Record, class Kernel>
void record_round(benchmark::State& state, const std::vector<Owned<Kernel>>& objects, bool write) {
  KorXUtilities::clear();
  KorMalloc memory;
  std::vector<Record*> records;
  for (const auto& o : objects) {
    Record* r = nullptr;
    KorIgrMap::map_entity(&memory, o.get(), &r, false);
    records.push_back(r);
  }
  std::string text = text_of([&](FILE* f) {
    for (Record* r : records) Access::write(f, r);
  });
  Sink sink(text.size() + 4096);
  for (auto _ : state) {
    if (write) {
      FILE* f = sink.open();
      for (Record* r : records) Access::write(f, r);
      std::fclose(f);
    } else {
      // Each iteration reads into a pool of its own, so records do not pile up from one iteration
      // to the next and none is freed singly. Setting up and destroying the pool is part of the
      // measured time.
      KorAlloc pool(0, stderr);
      FILE* f = fmemopen(text.data(), text.size(), "r");
      for (std::size_t i = 0; i < records.size(); ++i) {
        Record* r = nullptr;
        if (Access::read(f, &pool, &r).failed()) state.SkipWithError("read failed");
      }
      std::fclose(f);
    }
  }
  rate(state, text.size());
  KorXUtilities::clear();
  // The mapped records came from this KorMalloc and go back to it one by one, after the timed
  // loop.
  for (Record* r : records) memory.Free(r);
}

void BM_WriteCurveRecords(benchmark::State& state) {
  // Only the record type is named, as the kernel type is deduced from the argument. Evaluating
  // curves() here also keeps its first-time construction out of the loop.
  record_round<KorXBspCurve>(state, curves(), true);
}
void BM_ReadCurveRecords(benchmark::State& state) {
  record_round<KorXBspCurve>(state, curves(), false);
}
void BM_WriteSurfaceRecords(benchmark::State& state) {
  record_round<KorXBspSurface>(state, surfaces(), true);
}
void BM_ReadSurfaceRecords(benchmark::State& state) {
  record_round<KorXBspSurface>(state, surfaces(), false);
}

// ---- the record pool

void BM_PoolAllocations(benchmark::State& state) {
  constexpr int kBlocks = 100000;
  KorAlloc pool(0, nullptr);
  // The blocks are requested through the base class KorMemory, the same interface through which
  // the record readers receive their pool.
  KorMemory* memory = &pool;
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      // The sizes cycle through 24 to 87 bytes: i = 0 asks for 24, i = 63 for 87 and i = 64 for 24
      // again. One iteration requests about 5.5 million bytes in total.
      void* p = memory->Alloc(static_cast<std::size_t>(24 + (i & 63)));
      benchmark::DoNotOptimize(p);
    }
    // No block is freed singly, so the pool is emptied between iterations to keep it from growing,
    // with the clock stopped so that only Alloc is measured.
    state.PauseTiming();
    pool.SetEmpty();
    state.ResumeTiming();
  }
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(kBlocks) * state.iterations(), benchmark::Counter::kIsRate);
}

// ---- a container with a sewn shell of 100 bicubic faces of 20 x 20 poles:
// a 10 x 10 grid of unit patches of z = 0.3 sin(x) sin(y), poles at the
// Greville abscissae, so that neighbouring patches share their boundary poles
// exactly and the sewing merges their edges.
KorBrFace* grid_face(int i, int j) {
  constexpr int kPoles = 20;
  KorArray<double> bps;
  KorArray<int> mults;
  // 18 breakpoints from 0 to 17 with fourfold ends give 8 + 16 = 24 knots, matching 20 poles of
  // degree 3.
  for (int k = 0; k <= kPoles - 3; ++k) {
    bps.append(k);
    mults.append(k == 0 || k == kPoles - 3 ? 4 : 1);
  }
  const KorSbQrtBSpline basis(3, bps, mults);
  std::vector<double> knots;
  for (std::size_t k = 0; k < bps.size(); ++k)
    for (int m = 0; m < mults[k]; ++m) knots.push_back(bps[k]);
  std::vector<double> greville(kPoles);
  // Each value is the mean of the three inner knots of a pole, scaled from [0, 17] to [0, 1]. Pole
  // 0 gives 0, pole 1 gives (0 + 0 + 1) / 3 / 17, about 0.0196, and pole 19 gives exactly 1.
  for (int k = 0; k < kPoles; ++k) greville[k] = (knots[k + 1] + knots[k + 2] + knots[k + 3]) / 3.0 / (kPoles - 3);
  KorArray<Kor3dPoint> points;
  for (int b = 0; b < kPoles; ++b)
    for (int a = 0; a < kPoles; ++a) {
      // Because the last abscissa is exactly 1 and the first exactly 0, face i ends at x = i + 1
      // and face i + 1 begins at the same number. The height depends only on x and y, so it agrees
      // there too.
      const double x = i + greville[a], y = j + greville[b];
      points.append(Kor3dPoint(x, y, 0.3 * std::sin(x) * std::sin(y)));
    }
  return new KorBrFace(new KorCgSplineSurface(basis, basis, points, nullptr, true), true);
}

struct GridContainer {
  KorBrContainer container;
  std::string text;
  GridContainer() {
    KorArray<KorBrFace*> faces;
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) faces.append(grid_face(i, j));
    KorBrShell* shell = nullptr;
    if (KorBr_CreateShell(faces, shell).failed() || !shell) std::abort();
    container.add_member(shell);
    // The text can be made only after the shell has joined the container, since write() saves the
    // container as it stands.
    text = write();
  }
  std::string write() const {
    KorMap<KorString, KorArray<KorString>> header;
    KorArray<KorString> lines;
    lines.append(KorString("grid of 100 bicubic faces"));
    header.enter(KorString("Operator"), lines);
    // The container goes through a temporary file that is read back into a string, so benchmarks
    // calling write() measure that path as well.
    FILE* f = std::tmpfile();
    KorXUtilities::clear();
    if (!KorXUtilities::write_KorBrContainer(f, &container, &header).ok()) std::abort();
    // After writing, the position is the length of the text. The rewind below is also what permits
    // the change from writing to reading on the same stream.
    const long size = std::ftell(f);
    std::string out(static_cast<std::size_t>(size), '\0');
    std::rewind(f);
    if (std::fread(out.data(), 1, out.size(), f) != out.size()) std::abort();
    std::fclose(f);
    return out;
  }
};

// One container is built on first use, sewing included, and shared unchanged by the container
// benchmarks, which fetch it before their loops.
const GridContainer& grid() {
  static const GridContainer g;
  return g;
}

void BM_ContainerWrite(benchmark::State& state) {
  const GridContainer& g = grid();
  for (auto _ : state) benchmark::DoNotOptimize(g.write().size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.text.size()));
}

// Reading the records only.
void BM_ContainerReadRecords(benchmark::State& state) {
  const GridContainer& g = grid();
  for (auto _ : state) {
    FILE* f = fmemopen(const_cast<char*>(g.text.data()), g.text.size(), "r");
    KorXUtilities::clear();
    // The pool is declared before x, which holds its address, so x is destroyed first.
    KorAlloc pool(0, stderr);
    const KorXIoOptions options{2, 1, 1, nullptr, 1.0};
    KorXTransObj x(&pool, &options);
    if (!x.read_from_file(f, 0, nullptr).ok()) std::abort();
    benchmark::DoNotOptimize(x.number_of_objects());
    std::fclose(f);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g.text.size()));
}

// Mapping the shell (its records read once).
void BM_ContainerMapShell(benchmark::State& state) {
  const GridContainer& g = grid();
  FILE* f = fmemopen(const_cast<char*>(g.text.data()), g.text.size(), "r");
  KorXUtilities::clear();
  KorAlloc pool(0, stderr);
  const KorXIoOptions options{2, 1, 1, nullptr, 1.0};
  KorXTransObj x(&pool, &options);
  if (!x.read_from_file(f, 0, nullptr).ok()) std::abort();
  // The file can be closed already, because the loop works only on the records held by x and its
  // pool.
  std::fclose(f);
  for (auto _ : state) {
    KorCgEntity* e = nullptr;
    if (!x.get_KorCgEntity(1, e).ok()) std::abort();
    // Every iteration maps the same records into a new entity, and deleting it is part of the
    // time.
    delete e;
  }
}

// Write, read and map together, as a saved operator's model travels.
void BM_ContainerRoundTrip(benchmark::State& state) {
  const GridContainer& g = grid();
  for (auto _ : state) {
    const std::string text = g.write();
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    KorXUtilities::clear();
    KorMap<KorString, KorArray<KorString>> header;
    KorBrContainer* back = nullptr;
    // The container was given one shell, so exactly one member has to come back.
    if (!KorXUtilities::read_KorBrContainer(f, back, &header).ok() || !back || back->size() != 1) std::abort();
    std::fclose(f);
    KorBr_destroy_container(back);
  }
}

}  // namespace

// An iteration handles a whole set of objects, hence milliseconds as the unit.
BENCHMARK(BM_WriteCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSurfaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSurfaces)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteCurveRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCurveRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSurfaceRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSurfaceRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoolAllocations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerReadRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerMapShell)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerRoundTrip)->Unit(benchmark::kMillisecond);

// The macro defines main, so this source has to be built as a program of its own.
BENCHMARK_MAIN();
