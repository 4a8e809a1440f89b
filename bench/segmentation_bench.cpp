// Benchmark of the segmentation function (one core): a cubic spline of 1,000
// segments split into separate objects at 100 parameters, run by a modifier as
// its static function. Two cases: the 100 parameters in one break segment
// (divided into 101 pieces), and the 100 parameters spread along the spline
// (every tenth segment is long enough to be cut once by a spacing). Each
// iteration works on a fresh curve object; making it and dropping the pieces
// are outside the timed part.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "KorArray.h"
#include "KorCgSplineCurve.h"
#include "KorDMControl.h"
#include "KorDMFuncSegment.h"
#include "KorDMModify.h"
#include "KorDMObject.h"
#include "KorDMObjectSet.h"
#include "KorDMOutput.h"
#include "KorSbQrtBSpline.h"

namespace {

constexpr int kBenchSegments = 1000;

// A cubic spline of 1,000 uniform segments through the given control points (1,003 of them).
KorCgSplineCurve* bench_spline(const KorArray<Kor3dPoint>& points) {
  const KorSbQrtBSpline basis(3, KorInterval(0.0, 1.0), static_cast<std::size_t>(kBenchSegments + 1), 1);
  return new KorCgSplineCurve(basis, points);
}

// Times the split that `set_up` asks for on a fresh copy of `original` in each iteration.
template <typename SetUp>
void bench_split(benchmark::State& state, const KorCgSplineCurve& original, SetUp set_up) {
  KorDMControl control;
  KorDMModify modifier(control.get_proj_base());
  KorDMObjectSet objects(&control, 1, 1);
  objects.attach_to_modifier(&modifier, 1);
  KorDMFuncSegment function;
  modifier.attach_static_function(&function);
  std::size_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    KorCgEntity* entity = original.clone();
    auto* object = new KorDMObject(entity, nullptr);
    objects.add_object(object, false, false);
    set_up(function, object, objects);
    state.ResumeTiming();
    KorDMOutput output;
    benchmark::DoNotOptimize(modifier.apply_static_function(Kor3dDirection::z_dir(), output));
    state.PauseTiming();
    pieces = function.new_objects().size() + 1;
    KorArray<KorDMObject*> made;
    function.get_new_objects(made, &objects, false);
    for (std::size_t i = 0; i < made.size(); ++i) objects.remove_object(made[i], false, false);
    objects.remove_object(object, false, false);
    state.ResumeTiming();
  }
  state.counters["pieces"] = static_cast<double>(pieces);
}

void BM_SplitSplineOf1000SegmentsAt100Parameters(benchmark::State& state) {
  KorArray<Kor3dPoint> points;
  for (int i = 0; i < kBenchSegments + 3; ++i) {
    const double s = i / (kBenchSegments + 2.0);
    points.append(Kor3dPoint(100.0 * s, std::sin(40.0 * s), 0.3 * std::cos(25.0 * s)));
  }
  const std::unique_ptr<KorCgSplineCurve> original(bench_spline(points));
  // A point in the break segment [0.5, 0.501].
  const Kor3dPoint at = original->position(0.5005);
  bench_split(state, *original, [&](KorDMFuncSegment& function, KorDMObject* object, KorDMObjectSet&) {
    function.set_insertion(object, at, KorCg::C2, true, 101);
  });
}
BENCHMARK(BM_SplitSplineOf1000SegmentsAt100Parameters)->Unit(benchmark::kMillisecond);

// Control points one unit apart along x, except a step of 30 before every
// tenth point: the segment that the step sits in is about 20 long, its two
// neighbours about 6, all others about 1. A spacing of 15 cuts each long
// segment once and nothing else: 100 cuts, one per ten segments.
void BM_SplitSplineOf1000SegmentsAt100SpreadParameters(benchmark::State& state) {
  KorArray<Kor3dPoint> points;
  double x = 0.0;
  for (int i = 0; i < kBenchSegments + 3; ++i) {
    if (i % 10 == 5) x += 29.0;
    x += 1.0;
    points.append(Kor3dPoint(x, 0.05 * std::sin(0.7 * i), 0.0));
  }
  const std::unique_ptr<KorCgSplineCurve> original(bench_spline(points));
  bench_split(state, *original, [](KorDMFuncSegment& function, KorDMObject*, KorDMObjectSet& objects) {
    function.set_insertion(&objects, true, false, false, KorCg::C2, true, 15.0);
  });
}
BENCHMARK(BM_SplitSplineOf1000SegmentsAt100SpreadParameters)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
